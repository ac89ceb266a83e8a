// The Transform tab: the picked point, the scale factor and the raster
// placement computed without widgets; the whole document moved and scaled
// through the tab (offscreen) in one undo step that Undo takes back byte
// for byte; the grid label; bad input refused before anything changes; the
// selection scaled and turned about the centre of its box.
#include "tab_fixture.h"

#include "editor/tools/transform_tool.h"
#include "tests/support/map_groups.h"

#include <QImage>
#include <QLineEdit>

#include <set>

namespace {

// Exercises the Transform tool at two levels. This first test calls the model's functions with
// plain numbers and needs no document. The others run once per control kind and work through the
// tab: mouse events set the pick, typed text fills the edits, GetState tells whether a command is
// enabled and ToolClick runs it. Objects may be rebuilt under new handles, so results are found
// again by identifier, by type or as sorted vertex lists. Where the control is not the fake one,
// many tests also call Undo and compare the saved bytes.
TEST(TransformModel, PickedPointFactorRasterAndRange)
{
    // The text carries whole units with two decimals while a TPoint counts hundredths, so 1000.00
    // becomes 100000 and -0.05 becomes -5.
    EXPECT_EQ(TTransformModel::PickedPoint("1000.00 : 2000.00"), TPoint(100000, 200000));
    EXPECT_EQ(TTransformModel::PickedPoint("-0.05 : 3"), TPoint(-5, 300));
    // Both halves must be numbers around a colon: the rows cover empty text, no separator, a bad
    // first half, a missing second half and a decimal comma.
    for (const char *bad : {"", "1000.00", "x : 1", "1 : ", "2,5 : 1"})
        EXPECT_FALSE(TTransformModel::PickedPoint(bad)) << bad;

    // The required length is in metres and the present one in hundredths: 100 m against 5000,
    // which is 50 m, gives 2. A present length of zero gives 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(TTransformModel::ScaleFactor(100, 5000), 2.0);
    EXPECT_DOUBLE_EQ(TTransformModel::ScaleFactor(100, 0), 1.0);
    // A factor close to 1 counts as exactly 1, so 1.005 and 0.995 scale nothing, while 1.02 passes
    // through unchanged.
    const std::pair<double, double> effective[] = {{1.005, 1}, {0.995, 1}, {1.02, 1.02}, {0.5, 0.5}, {2, 2}};
    for (auto [f, e] : effective)
        EXPECT_DOUBLE_EQ(TTransformModel::Effective(f), e) << f;

    struct Case {
        TRasterPlacement from;
        int32_t px, py;
        double f;
        int32_t dx, dy;
        TRasterPlacement to;
    };
    // Each row scales the origin about (px, py) and then adds the shift. In the second row x is
    // 500 + (1000 - 500) * 2 + 10 = 1510 and y is 500 + (2000 - 500) * 2 - 10 = 3490; the raster's
    // scale is multiplied by the factor alone.
    const Case cases[] = {
        {{1000, 2000, 1}, 0, 0, 2, 0, 0, {2000, 4000, 2}},
        {{1000, 2000, 0.3}, 500, 500, 2, 10, -10, {1510, 3490, 0.6}},
        // A scale below 0.5 stays a real number; an old document's 0 does
        // not divide.
        {{1000, 2000, 0.2}, 0, 0, 0.5, 0, 0, {500, 1000, 0.1}},
        {{1000, 2000, 0}, 0, 0, 3, 0, 0, {3000, 6000, 0}},
    };
    for (const Case &c : cases) {
        const std::optional<TRasterPlacement> to =
            TTransformModel::Raster(c.from, c.px, c.py, c.f, c.dx, c.dy);
        // The optional is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(to);
        EXPECT_EQ(to->OriginX, c.to.OriginX);
        EXPECT_EQ(to->OriginY, c.to.OriginY);
        EXPECT_DOUBLE_EQ(to->Scale, c.to.Scale);
    }
    // Doubling 2000000000 gives 4000000000, more than an int32_t holds, and the answer is an empty
    // optional and not a wrapped origin.
    EXPECT_FALSE(TTransformModel::Raster({2000000000, 0, 1}, 0, 0, 2, 0, 0));

    const TBounds b{{-1000, -1000}, {1000, 1000}};
    // The corners at 1000 decide: times 1000 they reach 1000000 and fit, times 3000000 they reach
    // 3000000000 and do not. In the last call the shift alone carries 1000 to 2147484000, which is
    // 353 past the largest int32_t.
    EXPECT_TRUE(TTransformModel::Fits(b, 0, 0, 1000, 0, 0));
    EXPECT_FALSE(TTransformModel::Fits(b, 0, 0, 3000000, 0, 0));
    EXPECT_FALSE(TTransformModel::Fits(b, 0, 0, 1, 2147483000, 0));
}

class TransformTest : public TabTest<TTransformTool, kTransformToolId> {
protected:
    TTransformTool &Tool() { return TheTool(); }
    // Picks the point shown as 1000 : 2000, aims it at (1100, 2050) and
    // transforms the map, which must pass without a box.
    void MoveThePickedPointQuietly()
    {
        // The pick is at 1000 : 2000 and the target at 1100 : 2050, a shift of 100 m and 50 m, so
        // callers expect +10000 and +5000 in map units.
        map->MouseEvent(100000, 200000, 513, 0);
        Type(Tool().Easting(), "1100");
        Type(Tool().Northing(), "2050");
        // The recorder has to exist before the click, as it can report only the boxes raised
        // during its lifetime.
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kTransformMapId);
        EXPECT_TRUE(boxes.texts.empty());
    }
    // Gathers the vertices of lines and polygons, leaving out texts, rasters and groups.
    // Rebuilding may change the order in which the map lists its objects, so the result is sorted
    // by first vertex. Shapes with the same first vertex would have no settled order, so a test
    // that compares these lists must start each shape at a different point.
    std::vector<std::vector<TPoint>> Shapes() const
    {
        std::vector<std::vector<TPoint>> all;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            if (o.ObjectType() == otPolyline || o.ObjectType() == otPolygon)
                all.push_back(Vertices(o));
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
            return std::make_pair(a[0].x, a[0].y) < std::make_pair(b[0].x, b[0].y);
        });
        return all;
    }
    // Computes the expected vertices on its own: scale about (px, py), round to a whole unit, then
    // add the shift. With pick 1000 and factor 2, an x of 6000 becomes 1000 + 5000 * 2 = 11000.
    // The list is not sorted again, which suits a positive factor applied to all shapes alike,
    // since that keeps their order.
    static std::vector<std::vector<TPoint>> Mapped(std::vector<std::vector<TPoint>> shapes, double f,
                                                   int32_t px, int32_t py, int32_t dx, int32_t dy)
    {
        for (auto &s : shapes)
            for (TPoint &p : s)
                p = TPoint(int32_t(std::nearbyint(px + (p.x - px) * f)) + dx,
                           int32_t(std::nearbyint(py + (p.y - py) * f)) + dy);
        return shapes;
    }
    // A factor of 1 selects a different set of expectations: the objects, the modified mark and
    // the undo code must all stay as they were.
    void CheckScale(const char *length, bool pick, double factor);
    // A raster's scale 1:N as images are placed: one that a factor below 1
    // leaves a whole number, which is how the map file keeps it.
    static constexpr double kRasterScale = 10000;
    // Writes a small picture into the test directory, adds it, and then sets origin and scale by
    // hand, so the tests start from known numbers whatever placement AddRaster gave it. A second
    // call writes over the same picture file.
    IKrtObject Raster(int32_t x, int32_t y)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath("r.png");
        EXPECT_TRUE(image.save(path));
        const IKrtRaster r = IKrtRaster::New();
        r.PutFileName(path.toStdString());
        const IKrtObject o = map->AddRaster(r);
        EXPECT_TRUE(o);
        const IKrtRaster placed = o.Raster();
        placed.PutOriginX(x);
        placed.PutOriginY(y);
        placed.PutDouble("RasterScale", kRasterScale);
        // The changed placement takes effect on the object by being put back into it.
        o.PutRaster(placed);
        return o;
    }
};

TEST_P(TransformTest, APickedPointMovesEveryObjectAndTheGridLabelBecomesNone)
{
    // A label other than 0 is needed at the start, or the later check that the transform cleared
    // it would prove nothing.
    map->SetGridSystem(61);
    Poly({{0, 0}, {5000, 0}}, true);
    const IKrtObject box = Poly({{1000, 1000}, {3000, 1000}, {3000, 2000}}, false);
    box.PutPrimaryID("PLOT1");
    const auto before = Shapes();
    // Reference bytes for the comparison after Undo. Both saves go through the same helper with
    // the same empty selection, so a difference comes from the document's content.
    const std::string saved = SavedSelecting({});
    // Without a pick, and with no selected line to give a length, there is nothing to transform.
    EXPECT_FALSE(mgr->GetState(kTransformMapId));
    // The picked point is only shown: its box stands on the button face.
    QLineEdit *current = Tool().Current();
    // The sample is taken near the right edge at mid height, away from where left-aligned text
    // would be drawn.
    EXPECT_EQ(ShownAt(current, current->width() - 6, current->height() / 2), ButtonFace());
    // Event 512 only makes the coordinate follow the pointer; 513 at the same place turns it into
    // a pick. The later 512 at (5, 5) must then leave the shown text alone.
    map->MouseEvent(100000, 200000, 512, 0);
    EXPECT_EQ(Tool().Current()->text().toStdString(), "1000.00 : 2000.00");
    map->MouseEvent(100000, 200000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    map->MouseEvent(5, 5, 512, 0);
    EXPECT_EQ(Tool().Current()->text().toStdString(), "1000.00 : 2000.00") << "the pick holds";
    Type(Tool().Easting(), "1100");
    Type(Tool().Northing(), "2050");
    ASSERT_TRUE(mgr->GetState(kTransformMapId));
    EXPECT_FALSE(mgr->GetState(kGridLabelId));
    mgr->ToolClick(nullptr, kTransformMapId);
    // Factor 1 and a shift of 10000 and 5000: the polygon's corner at (1000, 1000) has to arrive
    // at (11000, 6000).
    EXPECT_EQ(Shapes(), Mapped(before, 1, 0, 0, 10000, 5000));
    EXPECT_TRUE(map->FindObject("PLOT1")) << "identifiers carried over";
    EXPECT_EQ(map->Command, 432) << "all objects shown";
    EXPECT_EQ(map->GridSystem(), 0);
    EXPECT_TRUE(mgr->GetState(kGridLabelId));
    // A completed transform uses up the pick, so a second click cannot repeat the shift from the
    // old point.
    EXPECT_FALSE(Tool().Picked());
    if (IsFake())
        return;
    EXPECT_EQ(map->NextUndoCode, 39);
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({}), saved));
}

TEST_P(TransformTest, IdentifierLabelsGoWithTheirObjects)
{
    map->SetGridSystem(61);
    const IKrtObject box = Poly({{1000, 1000}, {3000, 1000}, {3000, 2000}}, false);
    box.SetPrimaryIDEx("PLOT1", true);
    box.SetSecondaryIDEx("Meadow", true);
    // A label is a text object of its own, reached through the handle its owner keeps. When the
    // owner is rebuilt, that link has to be made anew as well.
    const IKrtObject label = map->GetObject(box.GetHPrimaryID());
    ASSERT_TRUE(label);
    ASSERT_GT(box.GetHSecondaryID(), 0);
    const IKrtText look = label.Text();
    // Position, size and colour are copied into plain numbers now, because the label may be
    // replaced during the transform.
    const int32_t x = look.Position().x(), y = look.Position().y();
    const int32_t size = look.Size();
    const int32_t colour = look.Color();
    const std::string saved = SavedSelecting({});
    MoveThePickedPointQuietly();
    // Found by identifier, since the handle of the object drawn above may no longer lead anywhere.
    const IKrtObject moved = map->FindObject("PLOT1");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.SecondaryID(), "Meadow");
    const IKrtObject shown = map->GetObject(moved.GetHPrimaryID());
    ASSERT_TRUE(shown) << "the identifier's label is still shown";
    EXPECT_GT(moved.GetHSecondaryID(), 0) << "so is the description's";
    const IKrtText now = shown.Text();
    EXPECT_EQ(now.Position().x(), x + 10000);
    EXPECT_EQ(now.Position().y(), y + 5000);
    // With no length typed the factor is 1, so the label moves but keeps its size.
    EXPECT_EQ(now.Size(), size);
    EXPECT_EQ(now.Color(), colour);
    // Two texts in all shows that the old labels did not remain beside the new ones and that
    // neither was moved as a plain text besides.
    EXPECT_EQ(OfType(otText).size(), 2u) << "the two labels and nothing else";
    if (IsFake())
        return;
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({}), saved));
}

// A 50 m line selected and its required length typed: every object scaled
// about the picked point or (0, 0), rasters with them.
void TransformTest::CheckScale(const char *length, bool pick, double factor)
{
    // From x 1000 to 6000 is 5000 units, or 50 m, the length against which the typed one is
    // measured.
    const IKrtObject line = Poly({{1000, 1000}, {6000, 1000}}, true);
    // This polygon is never selected; it shows that the line only supplies the factor and that the
    // whole map is scaled.
    Poly({{2000, 3000}, {4000, 3000}, {4000, 5000}}, false);
    Raster(1000, 2000);
    const auto before = Shapes();
    // The selection list keeps the last object taken out of it: the line,
    // as after the step and its Undo.
    Select(line);
    const std::string saved = IsFake() ? std::string() : SavedSelecting({});
    // Without a pick the transform is taken about the origin of the coordinates, so the expected
    // values use (0, 0).
    int32_t px = 0, py = 0;
    if (pick) {
        // The pick falls on the line's first vertex, which therefore stays in place while the
        // other end moves.
        map->MouseEvent(1000, 1000, 513, 0);
        px = py = 1000;
    }
    Select(line);
    // The tab reads the selected line when this event arrives, so it is fired by hand after
    // Select.
    map->FireEvent(meSelectionChanged);
    // The line runs due east. Bearings count clockwise from north, hence 90 degrees.
    EXPECT_EQ(Tool().Bearing()->text().toStdString(), "Bearing = 90\u00b0");
    Type(Tool().LineLength(), length);
    ASSERT_TRUE(mgr->GetState(kTransformMapId)) << length;
    // Cleared just before the click, so that a mark found afterwards can come only from the
    // transform.
    map->SetModified(false);
    const int32_t code = map->NextUndoCode;
    mgr->ToolClick(nullptr, kTransformMapId);
    EXPECT_EQ(Shapes(), Mapped(before, factor, px, py, 0, 0)) << length << " " << pick;
    if (factor == 1) {
        // Nothing to move or scale: the objects stay themselves, and a map
        // without a grid label has nothing to change.
        EXPECT_TRUE(map->GetObject(line.hObject())) << length;
        EXPECT_FALSE(map->IsModified()) << length;
        EXPECT_EQ(map->NextUndoCode, code) << length;
        EXPECT_EQ(map->Command, 432) << "all objects shown";
        EXPECT_FALSE(Tool().Picked());
        return;
    }
    int rasters = 0;
    TMapEnumerator e(map->Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.ObjectType() == otRaster) {
            ++rasters;
            // The raster scales about the same point as the shapes. With the pick at 1000 and
            // factor 2 its origin goes from (1000, 2000) to (1000, 3000); about the origin of the
            // coordinates it goes to (2000, 4000).
            EXPECT_EQ(o.Raster().OriginX(), int32_t(std::nearbyint(px + (1000 - px) * factor)));
            EXPECT_EQ(o.Raster().OriginY(), int32_t(std::nearbyint(py + (2000 - py) * factor)));
            EXPECT_NEAR(o.Raster().GetDouble("RasterScale"), kRasterScale * factor, 1e-9);
        }
    // The checks in the loop would pass unnoticed on a map without rasters, so the count is
    // checked too.
    EXPECT_EQ(rasters, 1);
    if (!IsFake()) {
        // One Undo gives back the shapes and the raster's placement and
        // scale.
        Undo();
        EXPECT_EQ(Shapes(), before);
        int placed = 0;
        TMapEnumerator after(map->Control().MapObjects());
        for (IKrtObject o = after.Next(); o; o = after.Next())
            if (o.ObjectType() == otRaster) {
                ++placed;
                EXPECT_EQ(o.Raster().OriginX(), 1000) << length << " " << pick;
                EXPECT_EQ(o.Raster().OriginY(), 2000) << length << " " << pick;
                // Compared exactly and not within a tolerance: Undo has to bring back the stored
                // number itself.
                EXPECT_EQ(o.Raster().GetDouble("RasterScale"), kRasterScale) << length << " " << pick;
            }
        EXPECT_EQ(placed, 1);
        EXPECT_TRUE(SameBytes(SavedSelecting({}), saved)) << length << " " << pick;
    }
}

// 100 m against 50 m is a factor of 2, so the line's far end goes from (6000, 1000) to (12000,
// 2000).
TEST_P(TransformTest, ALineTypedTwiceAsLongDoublesEverythingAboutTheOrigin) { CheckScale("100", false, 2); }
// The same factor about (1000, 1000) takes the far end to (11000, 1000).
TEST_P(TransformTest, ALineTypedTwiceAsLongDoublesEverythingAboutThePick) { CheckScale("100", true, 2); }
// 25 m against 50 m is 0.5, and the far end comes in to 1000 + 5000 * 0.5 = 3500.
TEST_P(TransformTest, ALineTypedHalfAsLongHalvesEverythingAboutThePick) { CheckScale("25", true, 0.5); }
// 50.4 m against 50 m is 1.008, near enough to 1 to be treated as no scaling at all.
TEST_P(TransformTest, ALengthWithinOnePercentScalesNothing) { CheckScale("50.4", false, 1); }

// A plain text goes through the transform as the lines do: its anchor
// scaled about the pick, its size scaled, and its group kept with the
// rebuilt line.
TEST_P(TransformTest, TextsScaleWithTheMapAndKeepTheirGroups)
{
    // The line is both a member of the group and the measure for the factor: 50 m, later typed as
    // 100.
    const IKrtObject line = Poly({{1000, 1000}, {6000, 1000}}, true);
    const IKrtObject text = Text("Gate", 2000, 3000);
    ASSERT_TRUE(text);
    const int32_t size = text.Text().Size();
    const IKrtObject group = AddNamedGroup(*map, "Pair", {line, text});
    map->MouseEvent(1000, 1000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    Select(line);
    map->FireEvent(meSelectionChanged);
    Type(Tool().LineLength(), "100");
    ASSERT_TRUE(mgr->GetState(kTransformMapId));
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kTransformMapId);
    EXPECT_TRUE(boxes.texts.empty());
    const std::vector<IKrtObject> texts = OfType(otText);
    ASSERT_EQ(texts.size(), 1u);
    const IKrtText now = texts[0].Text();
    EXPECT_EQ(now.Text(), "Gate");
    // 1000 + (2000 - 1000) * 2 = 3000 across and 1000 + (3000 - 1000) * 2 = 5000 up.
    EXPECT_EQ(now.Position().x(), 3000);
    EXPECT_EQ(now.Position().y(), 5000);
    EXPECT_EQ(now.Size(), size * 2);
    // One group besides the root, holding the rebuilt line and text.
    std::vector<IKrtObject> groups;
    // The root group is listed among the groups too and has to be left out of the count.
    const int32_t root = map->GetRootGroup().hObject();
    for (const IKrtObject &o : OfType(otGroup))
        if (o.hObject() != root)
            groups.push_back(o);
    ASSERT_EQ(groups.size(), 1u);
    // The members are compared by type because their handles may be new. A multiset ignores their
    // order but would still show a doubled member.
    std::multiset<int32_t> members;
    TMapEnumerator e(map->GetGroupObjects(groups[0]));
    for (IKrtObject o = e.Next(); o; o = e.Next())
        members.insert(o.ObjectType());
    EXPECT_EQ(members, (std::multiset<int32_t>{otPolyline, otText}));
}

// A raster stays itself through the transform, and the label of its
// identifier moves with it.
TEST_P(TransformTest, ARastersLabelMovesWithIt)
{
    const IKrtObject raster = Raster(1000, 2000);
    raster.SetPrimaryIDEx("SHEET1", true);
    const IKrtObject label = map->GetObject(raster.GetHPrimaryID());
    ASSERT_TRUE(label);
    // Read before the transform, so the comparison below does not depend on the old label object.
    const int32_t x = label.Text().Position().x(), y = label.Text().Position().y();
    MoveThePickedPointQuietly();
    const IKrtObject moved = map->FindObject("SHEET1");
    ASSERT_TRUE(moved);
    // 1000 + 10000 and 2000 + 5000: the raster takes the same shift as the shapes would.
    EXPECT_EQ(moved.Raster().OriginX(), 11000);
    EXPECT_EQ(moved.Raster().OriginY(), 7000);
    const IKrtObject shown = map->GetObject(moved.GetHPrimaryID());
    ASSERT_TRUE(shown) << "the raster's label is still shown";
    EXPECT_EQ(shown.Text().Position().x(), x + 10000);
    EXPECT_EQ(shown.Text().Position().y(), y + 5000);
    EXPECT_EQ(OfType(otText).size(), 1u);
}

// A right click lets the pick go: the coordinate follows the pointer again
// and typed coordinates alone no longer enable the transform. The bearing
// is shown for a two-point line only.
TEST_P(TransformTest, ARightClickReleasesThePickAndTheBearingNeedsTwoPoints)
{
    map->MouseEvent(100000, 200000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    Type(Tool().Easting(), "1100");
    Type(Tool().Northing(), "2050");
    ASSERT_TRUE(mgr->GetState(kTransformMapId));
    // Event 516 is the right click. The target coordinates were typed before it, so the command
    // going disabled shows that they are not enough without a pick.
    map->MouseEvent(100000, 200000, 516, 0);
    EXPECT_FALSE(Tool().Picked());
    EXPECT_FALSE(mgr->GetState(kTransformMapId));
    map->MouseEvent(30000, 40000, 512, 0);
    EXPECT_EQ(Tool().Current()->text().toStdString(), "300.00 : 400.00");

    // Three points, so there is no single direction to show.
    const IKrtObject bent = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, true);
    const IKrtObject straight = Poly({{0, 0}, {0, 1000}}, true);
    Select(straight);
    map->FireEvent(meSelectionChanged);
    // The line runs from (0, 0) to (0, 1000), due north, which is bearing 0.
    EXPECT_EQ(Tool().Bearing()->text().toStdString(), "Bearing = 0\u00b0");
    // The straight line has to leave the selection first, so that the bent one is judged alone.
    DeselectAll();
    Select(bent);
    map->FireEvent(meSelectionChanged);
    EXPECT_TRUE(Tool().Bearing()->text().isEmpty());
}

// A required length of nothing or less would fold the map onto the pick or
// mirror it: the button stays disabled, and a click is refused unchanged.
TEST_P(TransformTest, ALengthNotAboveZeroIsRefused)
{
    const IKrtObject line = Poly({{1000, 1000}, {6000, 1000}}, true);
    const auto before = Shapes();
    Select(line);
    map->FireEvent(meSelectionChanged);
    for (const char *bad : {"0", "-50", "0.00"}) {
        MessageRecorder boxes;
        Type(Tool().LineLength(), bad);
        EXPECT_FALSE(mgr->GetState(kTransformMapId)) << bad;
        // ToolClick is called although the state is disabled, so the command has to check the
        // length itself and not rely on the button.
        mgr->ToolClick(nullptr, kTransformMapId);
        ASSERT_FALSE(boxes.texts.empty()) << bad;
        // The message quotes the text as typed: 0.00 is not shortened to 0.
        EXPECT_EQ(boxes.texts.back(), "\"" + std::string(bad) + "\" is not a length above zero.");
        EXPECT_EQ(Shapes(), before) << bad;
    }
}

// The picked point typed as it stands moves nothing: the objects stay
// themselves; the grid label still becomes none, in one step.
TEST_P(TransformTest, APointTypedAsItStandsOnlyClearsTheGridLabel)
{
    map->SetGridSystem(61);
    const IKrtObject line = Poly({{0, 0}, {5000, 0}}, true);
    const auto before = Shapes();
    map->MouseEvent(100000, 200000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    // Written without decimals on purpose: 1000 and 1000.00 are the same position, so the shift is
    // zero although the texts differ.
    Type(Tool().Easting(), "1000");
    Type(Tool().Northing(), "2000.00");
    ASSERT_TRUE(mgr->GetState(kTransformMapId));
    // Cleared here so that the mark found later stems from the grid label, the one thing this
    // transform changes.
    map->SetModified(false);
    mgr->ToolClick(nullptr, kTransformMapId);
    EXPECT_EQ(Shapes(), before);
    EXPECT_TRUE(map->GetObject(line.hObject())) << "not rebuilt";
    EXPECT_EQ(map->GridSystem(), 0);
    EXPECT_TRUE(map->IsModified());
    if (IsFake())
        return;
    EXPECT_EQ(map->NextUndoCode, 39);
    Undo();
    // The label was the whole content of the step, so Undo has to bring back 61.
    EXPECT_EQ(map->GridSystem(), 61);
}

// A point picked on one document is that document's: another made current
// lets its own click pick, and Transform map there does not move its
// objects from the first document's point.
TEST_P(TransformTest, AnotherDocumentMadeCurrentReleasesThePick)
{
    map->MouseEvent(100000, 200000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    // Declared before the map that uses it, so it is destroyed after that map.
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    mgr->SetMap(&other);
    EXPECT_FALSE(Tool().Picked()) << "the first document's point held on";
    other.MouseEvent(30000, 40000, 513, 0);
    ASSERT_TRUE(Tool().Picked());
    EXPECT_EQ(Tool().Current()->text().toStdString(), "300.00 : 400.00");
    // The first document is made current again before the local one is destroyed, so the manager
    // is not left with a map that is gone. The second document's pick must not carry over either.
    mgr->SetMap(map.get());
    EXPECT_FALSE(Tool().Picked());
}

// A pick at one end of the coordinates and a position typed at the other is
// a shift wider than 32 bits: the objects land inside the coordinates, and
// the map is transformed, shapes and rasters arriving where they were sent.
TEST_P(TransformTest, AShiftAcrossTheWholeRangeTakesTheObjectsThere)
{
    struct Case {
        const char *what;
        int32_t px, py;                 // the picked point
        const char *easting, *northing; // where it goes
        int64_t dx, dy;
    };
    // Each shift is 4000000000 units, more than an int32_t holds, yet both ends lie within it. The
    // typed 20000000 m is 2000000000 units, and the pick is at the same distance on the other side
    // of zero.
    const Case cases[] = {
        {"left to right", -2000000000, 0, "20000000", "0", 4000000000, 0},
        {"top to bottom", 0, 2000000000, "0", "-20000000", 0, -4000000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the shapes and rasters of the round before, whose presence would upset the lists
        // and the raster count.
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otPolyline || o.ObjectType() == otPolygon || o.ObjectType() == otRaster)
                map->DeleteObject(o);
        Poly({{c.px, c.py}, {c.px + 5000, c.py}}, true);
        Poly({{c.px + 1000, c.py + 1000}, {c.px + 3000, c.py + 1000}, {c.px + 3000, c.py + 2000}}, false);
        const IKrtObject raster = Raster(c.px + 500, c.py - 500);
        const auto before = Shapes();
        const IKrtRaster was = raster.Raster();
        // Kept as numbers, since the raster is changed where it stands.
        const int32_t rx = was.OriginX(), ry = was.OriginY();
        map->MouseEvent(c.px, c.py, 513, 0);
        ASSERT_TRUE(Tool().Picked());
        Type(Tool().Easting(), c.easting);
        Type(Tool().Northing(), c.northing);
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kTransformMapId);
        EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
        auto expected = before;
        // The sum is formed in 64 bits and narrowed afterwards. The far end of the first line goes
        // from -1999995000 to 2000005000, which fits again.
        for (auto &shape : expected)
            for (TPoint &p : shape)
                p = TPoint(int32_t(p.x + c.dx), int32_t(p.y + c.dy));
        EXPECT_EQ(Shapes(), expected);
        const std::vector<IKrtObject> rasters = OfType(otRaster);
        ASSERT_EQ(rasters.size(), 1u);
        // Widened before adding for the same reason; in 32 bits the expected value itself would
        // overflow.
        EXPECT_EQ(rasters[0].Raster().OriginX(), int64_t(rx) + c.dx);
        EXPECT_EQ(rasters[0].Raster().OriginY(), int64_t(ry) + c.dy);
    }
}

TEST_P(TransformTest, GridLabelQuestionAndBadInput)
{
    // No grid layer: no question, nothing changes.
    {
        // The recorder would answer Yes to a question, so a false result with no text recorded
        // means that none was asked.
        MessageRecorder boxes(IDYES);
        EXPECT_FALSE(Tool().SetGridLabel(255));
        EXPECT_TRUE(boxes.texts.empty());
    }
    map->SetGridSystem(0);
    // The list counts from 0 and the zones from 1: index 29 is Zone 30, and grid system 30 is what
    // the map receives below.
    Tool().GridCombo()->setCurrentIndex(29);
    {
        // Answered No: the label stays, and no undo step nor modified mark
        // is left behind.
        MessageRecorder boxes(IDNO);
        map->SetModified(false);
        // The number of undo steps is read from the real control only; for the fake one a zero
        // stands in and is not compared.
        const int32_t steps = IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount");
        mgr->ToolClick(nullptr, kGridLabelId);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find(" Zone 30\"."), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(map->GridSystem(), 0);
        EXPECT_FALSE(map->IsModified());
        if (!IsFake())
            EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
    }
    {
        MessageRecorder boxes(IDYES);
        map->SetModified(false);
        mgr->ToolClick(nullptr, kGridLabelId);
        EXPECT_EQ(map->GridSystem(), 30);
        EXPECT_TRUE(map->IsModified()) << "the grid label is saved with the document";
        EXPECT_TRUE(map->GetLayerByNumber(130590));
    }

    Poly({{1000, 1000}, {6000, 1000}}, true);
    const auto before = Shapes();
    // A valid pick is in place and the northing below is valid too, so the easting alone decides
    // whether the command is enabled.
    map->MouseEvent(0, 0, 513, 0);
    // Signs and a point without digits, a decimal comma and an empty box all have to count as no
    // number.
    for (const char *bad : {"-", "+", ".", "2,5", ""}) {
        MessageRecorder boxes;
        Type(Tool().Easting(), bad);
        Type(Tool().Northing(), "5");
        EXPECT_FALSE(mgr->GetState(kTransformMapId)) << bad;
        mgr->ToolClick(nullptr, kTransformMapId);
        EXPECT_EQ(Shapes(), before) << bad;
    }
    {
        // Told as typed, in Windows-1252 as the message box reads it.
        MessageRecorder boxes;
        Type(Tool().Easting(), "2\u00e9");
        // The complaint comes from typing alone, with no click. More than one box may appear, so
        // the loop requires the same text of them all.
        ASSERT_FALSE(boxes.texts.empty());
        for (const std::string &text : boxes.texts)
            EXPECT_EQ(text, "\"2\xE9\" is not a numeric value.");
    }
    // Past the 32-bit range: refused before any change.
    MessageRecorder boxes;
    // 21474800 m is 2147480000 units, which still fits. The line's end at 6000 would land on
    // 2147486000, which is 2353 too far, so the limit is tested on the objects and not just on the
    // typed value.
    Type(Tool().Easting(), "21474800");
    Type(Tool().Northing(), "0");
    mgr->ToolClick(nullptr, kTransformMapId);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.back().find("cannot be transformed"), std::string::npos);
    EXPECT_EQ(Shapes(), before);
}

TEST_P(TransformTest, TransformSelectionIsEnabledOnlyWithASelectionAndUsableInputs)
{
    const IKrtObject square = Poly({{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}, false);
    struct Case {
        const char *factor, *rotation;
        bool select, enabled;
    };
    // At least one of the two boxes must be filled, and neither may hold something unusable: a
    // good factor does not make up for the rotation x. The lower limit for the factor lies between
    // 0.05, refused, and 0.06, accepted.
    const Case cases[] = {
        {"", "", true, false},     {"2", "", true, true},       {"", "90", true, true},
        {"2", "", false, false},   {"0.05", "90", true, false}, {"-2", "", true, false},
        {"0.5", "x", true, false}, {"2,5", "", true, false},    {"0.06", "", true, true},
    };
    for (const Case &c : cases) {
        MessageRecorder boxes;
        // Each row starts with nothing selected, so that its select flag alone decides.
        DeselectAll();
        if (c.select)
            Select(square);
        Type(Tool().SelectionFactor(), c.factor);
        Type(Tool().SelectionRotation(), c.rotation);
        EXPECT_EQ(mgr->GetState(kTransformSelectionId), c.enabled) << c.factor << " / " << c.rotation;
    }
}

TEST_P(TransformTest, TheSelectionIsScaledAndTurnedClockwiseAboutTheCentreOfItsBox)
{
    const IKrtObject square = Poly({{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}, false);
    square.SetPrimaryIDEx("PLOT1", true);
    const IKrtObject label = map->GetObject(square.GetHPrimaryID());
    ASSERT_TRUE(label);
    const IKrtText look = label.Text();
    const int32_t labelSize = look.Size();
    const IKrtObject stays = Poly({{5000, 5000}, {6000, 5500}}, true);
    const std::vector<TPoint> staysAt = Vertices(stays);
    const std::vector<TPoint> start = Vertices(square);
    DeselectAll();
    Select(square);
    // The box comes from the control and is not worked out from the vertices, because the tool
    // turns about the centre of the selection's box.
    const TBounds box = FromKrtRect(map->Control().Selection().BoundingRectangle());
    // Each side is halved before adding, so the sum cannot overflow.
    const TPoint centre(box.Min.x / 2 + box.Max.x / 2, box.Min.y / 2 + box.Max.y / 2);
    const std::string saved = SavedSelecting({square.hObject()});
    // Selected again after the save, as the selection is what the command works on.
    Select(square);
    Type(Tool().SelectionFactor(), "2");
    Type(Tool().SelectionRotation(), "90");
    ASSERT_TRUE(mgr->GetState(kTransformSelectionId));
    // Confirms that the type is reported now, which gives the opposite answer after the click its
    // meaning.
    ASSERT_TRUE(map->SelectionHasType(otPolygon));
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kTransformSelectionId);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(map->SelectionHasType(otPolygon)) << "the selection's types follow its deletion";

    // A quarter turn clockwise takes (dx, dy) from the centre to (dy, -dx).
    std::vector<TPoint> expected;
    // With a centre at (1000, 500), the corner (0, 0) would go to 1000 + 2 * (0 - 500) = 0 and 500
    // - 2 * (0 - 1000) = 2500.
    for (const TPoint &p : start)
        expected.emplace_back(centre.x + 2 * (p.y - centre.y), centre.y - 2 * (p.x - centre.x));
    const IKrtObject turned = map->FindObject("PLOT1");
    ASSERT_TRUE(turned) << "the identifier goes with the object";
    // Here a new object takes the place of the original, unlike a raster, which keeps its own.
    EXPECT_NE(turned.hObject(), square.hObject());
    EXPECT_EQ(Vertices(turned), expected);
    EXPECT_EQ(OfType(otPolygon).size(), 1u) << "the original went";
    EXPECT_EQ(Vertices(stays), staysAt) << "an object not selected stays";
    const IKrtObject shown = map->GetObject(turned.GetHPrimaryID());
    ASSERT_TRUE(shown) << "the label is shown again";
    // The label grows with the factor, as other texts in the selection do.
    EXPECT_EQ(shown.Text().Size(), 2 * labelSize);
    if (IsFake())
        return;
    EXPECT_EQ(map->NextUndoCode, 39);
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({square.hObject()}), saved));
}

// A group chosen on its own inside another and transformed comes back in
// the group around it, with its name; one Undo gives the document back.
TEST_P(TransformTest, AGroupChosenInsideAnotherComesBackInsideIt)
{
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    polygon.PutPrimaryID("P1");
    const IKrtObject line = Poly({{0, 0}, {0, 2000}}, true);
    const IKrtObject other = Poly({{5000, 5000}, {6000, 5500}}, true);
    const IKrtObject inner = AddNamedGroup(*map, "Inner", {polygon, line});
    const IKrtObject outer = AddNamedGroup(*map, "Outer", {other});
    ASSERT_TRUE(inner && outer);
    // The member comes first and the group second. The check that follows makes sure the nesting
    // really exists before it is put to the test.
    map->AddToGroup(inner, outer);
    ASSERT_EQ(inner.hGroup(), outer.hObject());
    const std::vector<TPoint> start = Vertices(polygon);
    const std::string saved = SavedSelecting({inner.hObject()});
    Select(inner);
    Type(Tool().SelectionFactor(), "2");
    // A rotation of 0 is a usable entry and leaves just the scaling.
    Type(Tool().SelectionRotation(), "0");
    ASSERT_TRUE(mgr->GetState(kTransformSelectionId));
    mgr->ToolClick(nullptr, kTransformSelectionId);

    const IKrtObject scaled = map->FindObject("P1");
    ASSERT_TRUE(scaled);
    EXPECT_NE(Vertices(scaled), start) << "scaled";
    // The new inner group is reached upwards from the polygon, since its own handle may have
    // changed.
    const IKrtObject group = map->GetObject(scaled.hGroup());
    ASSERT_TRUE(group && group.ObjectType() == otGroup);
    EXPECT_EQ(group.Group().Name(), "Inner");
    EXPECT_EQ(group.Group().Objects().Count(), 2);
    EXPECT_EQ(group.hGroup(), outer.hObject()) << "the group left the one around it";
    // The other line and the inner group make two; a third member would mean that the old inner
    // group had stayed.
    EXPECT_EQ(outer.Group().Objects().Count(), 2) << "the group around it lost or gained a member";
    if (IsFake())
        return;
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({inner.hObject()}), saved));
}

TEST_P(TransformTest, ASelectedGroupTextAndRasterFollowTheSelectionTransform)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject b = Poly({{0, 0}, {0, 2000}}, true);
    const IKrtObject group = AddNamedGroup(*map, "Trees", {a, b});
    ASSERT_TRUE(group);
    group.PutPrimaryID("G1");
    const IKrtObject text = Text("Oak", 500, 500);
    const int32_t textSize = text.Text().Size();
    const IKrtObject raster = Raster(0, 0);
    const IKrtRaster placed = raster.Raster();
    DeselectAll();
    // All three are chosen together, so they share one box and scale about one centre.
    for (const IKrtObject &o : {group, text, raster})
        Select(o);
    const TBounds box = FromKrtRect(map->Control().Selection().BoundingRectangle());
    const TPoint centre(box.Min.x / 2 + box.Max.x / 2, box.Min.y / 2 + box.Max.y / 2);
    Type(Tool().SelectionFactor(), "3");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kTransformSelectionId);
    EXPECT_TRUE(boxes.texts.empty());

    std::vector<IKrtObject> groups = OfType(otGroup);
    // The root group is taken out of the list, leaving the groups made by the test.
    std::erase_if(groups, [&](const IKrtObject &o) { return o.hObject() == map->GetRootGroup().hObject(); });
    ASSERT_EQ(groups.size(), 1u) << "one group, the old one gone";
    EXPECT_EQ(groups[0].Group().Name(), "Trees");
    EXPECT_EQ(groups[0].PrimaryID(), "G1");
    // The expected place of a point tripled about the shared centre. The vertices, the text's
    // anchor and the raster's origin are all checked against it.
    const auto scaled = [&](TPoint p) {
        return TPoint(centre.x + 3 * (p.x - centre.x), centre.y + 3 * (p.y - centre.y));
    };
    const std::vector<IKrtObject> polygons = OfType(otPolygon), lines = OfType(otPolyline);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Vertices(polygons[0]),
              (std::vector<TPoint>{scaled({0, 0}), scaled({1000, 0}), scaled({1000, 1000})}));
    EXPECT_EQ(Vertices(lines[0]), (std::vector<TPoint>{scaled({0, 0}), scaled({0, 2000})}));
    for (const IKrtObject &o : {polygons[0], lines[0]})
        EXPECT_EQ(o.hGroup(), groups[0].hObject()) << "members of the new group";
    const std::vector<IKrtObject> texts = OfType(otText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text().Size(), 3 * textSize);
    EXPECT_EQ(texts[0].Text().Position().x(), scaled({500, 500}).x);
    EXPECT_EQ(texts[0].Text().Position().y(), scaled({500, 500}).y);
    const std::vector<IKrtObject> rasters = OfType(otRaster);
    ASSERT_EQ(rasters.size(), 1u) << "the raster is changed where it stands";
    const IKrtRaster now = rasters[0].Raster();
    EXPECT_EQ(now.OriginX(), scaled({placed.OriginX(), placed.OriginY()}).x);
    EXPECT_EQ(now.OriginY(), scaled({placed.OriginX(), placed.OriginY()}).y);
    EXPECT_DOUBLE_EQ(now.GetDouble("RasterScale"), 3 * kRasterScale);
    // A transform that did something leaves the raster unselected, in contrast to the last step of
    // this test, where nothing happens and it stays selected.
    EXPECT_FALSE(rasters[0].IsSelected());

    // A raster alone only turned: nothing it can do, no step and no mark.
    Select(rasters[0]);
    map->SetModified(false);
    Type(Tool().SelectionFactor(), "");
    Type(Tool().SelectionRotation(), "45");
    mgr->ToolClick(nullptr, kTransformSelectionId);
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(rasters[0].Raster().OriginX(), now.OriginX());
    EXPECT_TRUE(rasters[0].IsSelected());
}

TEST_P(TransformTest, ASelectionTransformThatWouldLeaveTheRangeChangesNothing)
{
    // The corners lie about 1000000 units from the centre; times 5000 that is 5000000000, well
    // past 2147483647.
    const IKrtObject square = Poly({{0, 0}, {2000000, 0}, {2000000, 1000}}, false);
    // A second object shows that the refusal covers the selection as a whole and that no part of
    // it is moved first.
    const IKrtObject line = Poly({{0, 0}, {10, 10}}, true);
    const std::vector<TPoint> squareAt = Vertices(square), lineAt = Vertices(line);
    DeselectAll();
    Select(square);
    Select(line);
    const std::string saved = SavedSelecting({square.hObject(), line.hObject()});
    Select(square);
    Select(line);
    Type(Tool().SelectionFactor(), "5000");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kTransformSelectionId);
    // One box for the whole selection, not one for each object.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "The selection cannot be transformed: its coordinates would leave the range of the map.");
    EXPECT_EQ(Vertices(square), squareAt);
    EXPECT_EQ(Vertices(line), lineAt);
    EXPECT_TRUE(SameBytes(SavedSelecting({square.hObject(), line.hObject()}), saved));
}

// A group inside a group, and a group that holds a raster beside a line:
// each object is rebuilt or placed anew and stays where it was in the
// groups, the inner group inside the outer one and the raster with its
// line; the whole map and then the outer group chosen as a whole.
class NestedGroups {
public:
    // Keeps a reference to the map, which must outlive this object. Places reads the live document
    // at each call, so one instance serves before and after a transform.
    explicit NestedGroups(TPMap &map) : map_(map) {}
    // The group of the object's group, by name, for each shape: "outer/inner".
    std::multiset<std::string> Places() const
    {
        std::multiset<std::string> places;
        TMapEnumerator e(map_.Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            const int32_t type = o.ObjectType();
            // Groups appear as parts of a path and not as entries; texts and labels are left out.
            if (type != otPolyline && type != otPolygon && type != otRaster)
                continue;
            std::string place = std::to_string(type);
            // Climbs from the object to its outermost group and puts each name in front. The
            // square starts as its bare type, becomes Inner/type and then Outer/Inner/type.
            for (IKrtObject g = map_.GetObject(o.hGroup()); g && g.ObjectType() == otGroup;
                 g = map_.GetObject(g.hGroup())) {
                // Objects outside a named group belong to the root, whose name would otherwise
                // lead the paths.
                if (g.hObject() == map_.GetRootGroup().hObject())
                    break;
                place = g.Group().Name() + "/" + place;
            }
            places.insert(place);
        }
        return places;
    }

private:
    TPMap &map_;
};

TEST_P(TransformTest, NestedGroupsAndARasterInAGroupKeepTheirPlacesThroughEitherTransform)
{
    if (IsFake())
        GTEST_SKIP()
            << "the stand-in control has no Make Group command and keeps the members of a group it deletes";
    const IKrtObject line = Poly({{1000, 1000}, {6000, 1000}}, true);
    const IKrtObject square = Poly({{2000, 2000}, {3000, 2000}, {3000, 3000}}, false);
    const IKrtObject edge = Poly({{0, 0}, {0, 500}}, true);
    // Adds an empty group to the map first and then moves the members in, because AddToGroup needs
    // a group that already exists.
    const auto group = [&](const char *name, std::initializer_list<IKrtObject> members) {
        const IKrtGroup g = IKrtGroup::New();
        g.PutName(name);
        const IKrtObject made = map->AddObject(g);
        for (const IKrtObject &m : members)
            map->AddToGroup(m, made);
        return made;
    };
    // The inner group is made first, since it is handed to the outer one as a member.
    const IKrtObject inner = group("Inner", {square});
    const IKrtObject outer = group("Outer", {line, inner});
    outer.PutPrimaryID("OUT");
    // A raster joins a group through the control's Group command.
    const IKrtObject raster = Raster(500, 500);
    DeselectAll();
    Select(edge);
    Select(raster);
    map->SetCommand(ToolIdToCommand(178)); // Make Group
    // The command makes the group itself and returns no handle, so the group is found through its
    // member.
    const IKrtObject sheet = map->GetObject(raster.hGroup());
    ASSERT_TRUE(sheet) << "the raster and its edge grouped";
    const IKrtGroup named = sheet.Group();
    named.PutName("Sheet");
    sheet.PutGroup(named);
    const NestedGroups groups(*map);
    const std::multiset<std::string> places = {
        "Outer/" + std::to_string(otPolyline), "Outer/Inner/" + std::to_string(otPolygon),
        "Sheet/" + std::to_string(otPolyline), "Sheet/" + std::to_string(otRaster)};
    // Checks the starting arrangement; without it, equal paths later on could hide a setup that
    // never nested anything.
    ASSERT_EQ(groups.Places(), places);
    const auto before = Shapes();
    DeselectAll();
    const std::string saved = SavedSelecting({});

    MoveThePickedPointQuietly();
    // A nested shape can be reached both through its group and as an object of the map, and still
    // must be shifted a single time.
    EXPECT_EQ(Shapes(), Mapped(before, 1, 0, 0, 10000, 5000)) << "every shape moved once";
    EXPECT_EQ(groups.Places(), places) << "in the groups it was in";
    ASSERT_TRUE(map->FindObject("OUT"));
    EXPECT_EQ(map->FindObject("OUT").Group().Name(), "Outer");
    ASSERT_EQ(OfType(otRaster).size(), 1u);
    // 500 + 10000 = 10500.
    EXPECT_EQ(OfType(otRaster)[0].Raster().OriginX(), 10500);
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({}), saved)) << "one step takes it all back";

    // The outer group chosen as a whole and doubled: the inner group's
    // square doubles with the line, inside its group still.
    const auto back = Shapes();
    DeselectAll();
    // Looked up by identifier again, as the transform and its Undo may have replaced the group
    // made above.
    Select(map->FindObject("OUT"));
    const TBounds box = FromKrtRect(map->Control().Selection().BoundingRectangle());
    const std::string chosen = SavedSelecting({map->FindObject("OUT").hObject()});
    Select(map->FindObject("OUT"));
    Type(Tool().SelectionFactor(), "2");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kTransformSelectionId);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(groups.Places(), places);
    const int32_t cx = box.Min.x / 2 + box.Max.x / 2, cy = box.Min.y / 2 + box.Max.y / 2;
    std::vector<std::vector<TPoint>> expected;
    // The edge is recognised by its first vertex at (0, 0); it is in the Sheet group, outside the
    // selection, and so is expected unchanged.
    for (const auto &shape : back)
        expected.push_back(shape[0] == TPoint(0, 0) ? shape : Mapped({shape}, 2, cx, cy, 0, 0)[0]);
    // Only part of the shapes moved, so their order can change: about a centre near x 3500 the
    // line's start goes from 1000 to about -1500 and now sorts before the edge at 0.
    std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return std::make_pair(a[0].x, a[0].y) < std::make_pair(b[0].x, b[0].y);
    });
    EXPECT_EQ(Shapes(), expected) << "the line and the inner group's square doubled, the edge left";
    ASSERT_TRUE(map->FindObject("OUT"));
    EXPECT_EQ(map->FindObject("OUT").Group().Name(), "Outer");
    Undo();
    // The outer group is found again after Undo, and the same selection is used as for the
    // reference bytes.
    EXPECT_TRUE(SameBytes(SavedSelecting({map->FindObject("OUT").hObject()}), chosen));
}

// Runs the fixture's tests once for each control kind; the IsFake branches inside them decide
// which checks apply.
INSTANTIATE_TEST_SUITE_P(Controls, TransformTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
