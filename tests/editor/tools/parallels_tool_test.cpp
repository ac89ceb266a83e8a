// The Parallels tab: spacings read, parallels on the right of a line's
// direction and on the other side after Switch sides, strips with their
// ends, one-sided parallels against GEOS's offset curves, red-lining rings
// against GEOS's inward buffers, buffers post-processed only where the
// control made something, and every action that makes something one undo
// step (one that makes nothing leaves none and no modified mark); the tab
// following the selection.
#include "tab_fixture.h"

#include "editor/tools/parallels_tool.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>
#include <geos_c.h>
#include <numbers>

namespace {

// Spacings are typed in metres and come back as whole centimetres, so "0.25" gives 25. The same
// test holds the conversion of a red line's width from page to ground.
TEST(ParallelModel, SpacingsAreMetresOrRefusedWithTheText)
{
    // -1 marks a text that has to be refused. Blanks around a number are dropped, while a decimal
    // comma, an exponent, zero and negative numbers are not accepted. 99999999 m would be
    // 9999999900 cm, which does not fit an int32_t.
    const std::pair<const char *, int32_t> cases[] = {
        {"6.0", 600}, {"0.25", 25}, {" 12 ", 1200}, {"2,5", -1}, {"", -1},        {"-", -1},
        {"-3", -1},   {"0", -1},    {"1e3", -1},    {"abc", -1}, {"99999999", -1}};
    ExpectReadOrRefused(cases, TParallelModel::ReadSpacing, " is not an acceptable value.");
    // Millimetres on the page times the scale's denominator are millimetres on the ground, and a
    // tenth of that is centimetres: 4 * 1250 = 5000 mm = 500 cm.
    EXPECT_EQ(TParallelModel::LiningWidth(4, 1250), 500);
    EXPECT_EQ(TParallelModel::LiningWidth(1, 2500), 250);
    EXPECT_EQ(TParallelModel::LiningWidth(10, 500), 500);
}

// Checks the two building blocks without a map or a control: Parallel() offsets to the right of
// the drawing direction, and Enclose() joins one or two such parallels into a closed ring.
TEST(ParallelModel, ParallelsLieRightOfTheDirectionAndStripsCloseWithTheirEnds)
{
    const TPoly eastward = MakePolyline({{0, 0}, {10000, 0}});
    const TPoly p = TParallelModel::Parallel(eastward, 600);
    // y grows to the north, so the right of a line running east is the smaller y.
    EXPECT_EQ(p.Points.Items(), (std::vector<TPoint>{{0, -600}, {10000, -600}})) << "south of it";
    TPoly westward = eastward;
    westward.Reverse();
    // The same spacing now falls to the north because only the direction changed. The parallel
    // keeps the direction of its base, so its points come with the larger x first.
    EXPECT_EQ(TParallelModel::Parallel(westward, 600).Points.Items(),
              (std::vector<TPoint>{{10000, 600}, {0, 600}}));

    // min and max are the bounding box expected of the finished strip. Bounds are enough to tell
    // the ends apart, as each style lengthens the strip differently in x.
    struct Case {
        int ends;
        bool bothSides;
        TPoint min, max;
    };
    // A square end sticks out by half the strip's width. With both sides the strip is 1200 wide
    // and x runs from -600 to 10600; with one side it is 600 wide and x runs from -300 to 10300.
    // Flat ends add nothing.
    const Case cases[] = {
        {peSquare, true, {-600, -600}, {10600, 600}}, {peFlat, true, {0, -600}, {10000, 600}},
        {peSquare, false, {-300, -600}, {10300, 0}},  {peFlat, false, {0, -600}, {10000, 0}},
        {peRound, true, {-600, -600}, {10600, 600}},
    };
    for (const Case &c : cases) {
        TPoly base = eastward;
        TPoly p1 = TParallelModel::Parallel(base, 600);
        std::optional<TPoly> p2;
        // The second side is made by reversing the base and again going to its right. Enclose()
        // therefore gets the base in its reversed direction when there are two sides. With one
        // side p2 stays empty and the base itself is the strip's other long edge, hence a y of 0
        // in those cases.
        if (c.bothSides) {
            base.Reverse();
            p2 = TParallelModel::Parallel(base, 600);
        }
        const TPoly strip = TParallelModel::Enclose(p1, p2, base, c.ends);
        EXPECT_TRUE(strip.Closed);
        // The bounds start at the opposite extremes, so the first point replaces both of them.
        TPoint lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
        for (const TPoint &q : strip.Points.Items()) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        // A round end's arc of 150 degrees reaches the radius within a
        // fraction of it.
        const int32_t slack = c.ends == peRound ? 600 - int32_t(600 * std::cos(std::numbers::pi / 12)) : 0;
        // For round ends the slack is 600 - 579 = 21 units, from 600 * cos(15 degrees) = 579.55
        // cut to a whole number. Square and flat ends have a slack of 0 and must match exactly.
        EXPECT_NEAR(lo.x, c.min.x, slack) << c.ends << c.bothSides;
        EXPECT_NEAR(hi.x, c.max.x, slack) << c.ends << c.bothSides;
        // In y the long sides themselves set the bounds, so no slack is given, not even for round
        // ends.
        EXPECT_EQ(lo.y, c.min.y) << c.ends << c.bothSides;
        EXPECT_EQ(hi.y, c.max.y) << c.ends << c.bothSides;
        if (c.ends == peRound) {
            // The two long sides bring two points each and the two arcs five each, 14 in all. A
            // repeated closing point would make it 15 and fail.
            EXPECT_EQ(strip.Count(), 2 + 5 + 2 + 5) << "five arc points at each end";
        }
    }
}

// A line with turns under 90 degrees, every way round.
TPoly Fixture(int which)
{
    // The cases differ in direction and density, since an offset to the right depends on both. The
    // default stands for index 4, which the comparison with GEOS allows a wider tolerance.
    switch (which) {
    case 0:
        return MakePolyline({{0, 0}, {5000, 0}, {9000, 3000}, {12000, 2000}, {16000, 6000}});
    case 1:
        return MakePolyline({{0, 0}, {0, 4000}, {3000, 7000}, {7000, 7500}, {9000, 5000}, {13000, 4800}});
    case 2: {
        // 41 points 1000 units apart in x, over 14 radians of the sine, a little more than two
        // waves. Bends to the left and to the right both occur, so the offset lies inside some and
        // outside others.
        TPoly wave(false);
        for (int i = 0; i <= 40; ++i)
            wave.AddXY(i * 1000, int32_t(std::lround(3000 * std::sin(i * 0.35))));
        return wave;
    }
    case 3:
        // Drawn with x falling, so its right side is the larger y, opposite to the lines that run
        // east.
        return MakePolyline({{20000, 0}, {14000, 1000}, {9000, -2000}, {4000, -1500}, {0, 2500}});
    default: {
        // A wave with a short edge inside a bend, whose offset turns round
        // without crossing its neighbours.
        TPoly wave(false);
        // 61 points far from the origin, x from 1840000 to 1900000. Their step of 1000 in x is
        // less than the largest spacing tried, 1500, so inside a bend the offset can use up a
        // whole edge.
        for (int i = 1840; i <= 1900; ++i)
            wave.AddXY(i * 1000, int32_t(std::lround(3000 * std::sin(i * 0.35) + 800 * std::sin(i * 0.013))));
        return wave;
    }
    }
}

// Compares shapes, not vertex lists: the Hausdorff distance is how far one line strays from the
// other, so the two may place or count their points differently and still agree.
TEST(ParallelModel, OneSidedParallelsMatchGeosRightOffsetCurves)
{
    GeosRef ref;
    for (int which = 0; which < 5; ++which)
        for (int32_t spacing : {100, 600, 1500}) {
            const TPoly line = Fixture(which);
            const TPoly ours = TParallelModel::Parallel(line, spacing);
            GeosPtr source(ref, ref.Line(line));
            // GEOS takes a negative distance as the right side of the line, hence -spacing.
            // Corners are mitred up to a limit of 10 times the distance; the 8 segments per
            // quarter circle matter to round joins alone.
            GeosPtr reference(
                ref, GEOSOffsetCurve_r(ref.ctx(), source.get(), -spacing, 8, GEOSBUF_JOIN_MITRE, 10.0));
            GeosPtr drawn(ref, ref.Line(ours));
            // Starts far above the tolerance, so a distance that was not written could not pass
            // the check below.
            double hausdorff = 1e9;
            ASSERT_TRUE(GEOSHausdorffDistance_r(ref.ctx(), drawn.get(), reference.get(), &hausdorff));
            // Edges move by whole units and corners round to whole units:
            // on the dense wave's short edges that comes to a little over one.
            EXPECT_LE(hausdorff, which == 4 ? 1.5 : 1.0) << which << " " << spacing;
        }
}

// The area a ring encloses (a ring joined to its holes: less the holes),
// in square map units.
double RingArea(const TPoly &ring)
{
    // Shoelace formula. Where a ring is joined to its hole, the seam is walked once each way and
    // cancels out, and the hole, walked the other way round, is subtracted. An empty ring skips
    // the loop and gives 0.
    const std::vector<TPoint> &pts = ring.Points.Items();
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // The index wraps round, so the edge from the last point back to the first is counted
        // without the first point being repeated.
        const TPoint &a = pts[i], &b = pts[(i + 1) % pts.size()];
        // The products are taken as doubles: 40000 * 45000 is already 1800000000, and the sum of
        // two such terms would overflow an int32_t.
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    // The sum is twice the area and its sign depends on the ring's direction, so it is halved and
    // the sign dropped.
    return std::fabs(area) / 2;
}

// Runs the tool on a real tab and map from TabTest, with helpers for what the tests repeat: an
// action by its id, an object from points, and the objects on one layer.
class ParallelsTest : public TabTest<TParallelTool, kParallelToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be asked for
        // here before the map is touched.
        if (IsSkipped())
            return;
        // Fixes the scale the lining tests count with: a 4 mm line at 1 : 1250 is 5 m, or 500
        // units, on the ground.
        map->SetPageScale(1250);
    }
    void Click(uint8_t id) { mgr->ToolClick(nullptr, id); }
    // Takes closed rings as well as open lines: the TPoly's own closed state makes the object a
    // polygon or a polyline. A failed creation is reported, but the empty object is still
    // returned, so a test runs on.
    IKrtObject Line(const TPoly &poly)
    {
        const IKrtObject o = map->AddPolyGeometry(poly, IKrtObject());
        EXPECT_TRUE(o);
        return o;
    }
    std::vector<IKrtObject> OnLayer(const IKrtObject &layer)
    {
        std::vector<IKrtObject> found;
        // The layer objects are left out, so the result holds the drawn content alone. An empty
        // layer handle matches nothing and gives an empty list.
        for (const IKrtObject &o : ObjectsOf(*map))
            if (layer && o.hLayer() == layer.hObject() && o.ObjectType() != otLayer)
                found.push_back(o);
        return found;
    }
};

// The same "6.0" has to mean 6 m whatever a map unit is: 600 units of a centimetre, 6 of a metre,
// 6000 of a millimetre. With metre units "0.004" comes to less than one unit and cannot be drawn.
TEST_P(ParallelsTest, TheSpacingIsMetresInTheDocumentsUnits)
{
    const struct {
        int32_t unit;
        const char *typed;
        int32_t offset; // 0: refused
    } cases[] = {{3, "6.0", 600}, {4, "6.0", 6}, {2, "6.0", 6000}, {4, "0.004", 0}};
    for (const auto &c : cases) {
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        const IKrtObject source = Line(MakePolyline({{0, 0}, {10000, 0}}));
        DeselectAll();
        Select(source);
        TheTool().Spacing()->setText(c.typed);
        MessageRecorder messages;
        // Earlier passes leave their lines in the document, so the count is taken anew before each
        // click and compared, not expected as a fixed number.
        const size_t lines = OfType(otPolyline).size();
        Click(kDrawParallelId);
        if (c.offset == 0) {
            EXPECT_EQ(messages.texts.size(), 1u) << "a spacing under one unit is refused";
            EXPECT_EQ(OfType(otPolyline).size(), lines) << "nothing drawn";
            // There is no new parallel to look at after a refusal, and LastParallel() is not
            // consulted.
            continue;
        }
        const IKrtObject parallel = TheTool().LastParallel();
        ASSERT_TRUE(parallel) << c.unit;
        // The source's coordinates are units and stay the same under each setting; only the offset
        // changes.
        EXPECT_EQ(Vertices(parallel), (std::vector<TPoint>{{0, -c.offset}, {10000, -c.offset}})) << c.unit;
    }
}

// Follows one parallel through drawing, undo, switching and undo again, comparing saved bytes so
// that anything left behind shows. It ends with a strip made of both sides.
TEST_P(ParallelsTest, ParallelsSwitchSidesAndEachStepUndoes)
{
    const IKrtObject source = Line(MakePolyline({{0, 0}, {10000, 0}}));
    TheTool().Spacing()->setText("6.0");
    // The same source handle is given here and after the undo, so that the two saved states can be
    // compared byte for byte.
    const std::string before = SavedSelecting({source.hObject()});
    EXPECT_TRUE(mgr->GetState(kDrawParallelId));
    EXPECT_FALSE(mgr->GetState(kSwitchSidesId));
    Click(kDrawParallelId);
    // 28 is the undo code of the parallel actions: drawing, switching sides and buffers alike. Red
    // lining has 29.
    EXPECT_EQ(map->NextUndoCode, 28);
    const IKrtObject south = TheTool().LastParallel();
    ASSERT_TRUE(south);
    EXPECT_EQ(Vertices(south), (std::vector<TPoint>{{0, -600}, {10000, -600}}));
    EXPECT_EQ(SelectedHandles(), std::vector<int32_t>{south.hObject()}) << "the parallel is selected";
    EXPECT_TRUE(mgr->GetState(kSwitchSidesId));
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({source.hObject()}), before));

    Click(kDrawParallelId);
    // Saved before the switch, with the south parallel named, as the state that one undo has to
    // bring back.
    const std::string drawn = SavedSelecting({TheTool().LastParallel().hObject()});
    Click(kSwitchSidesId);
    const IKrtObject north = TheTool().LastParallel();
    ASSERT_TRUE(north);
    // The points come in reverse order, as they do when the base line is reversed and the parallel
    // drawn to its right again.
    EXPECT_EQ(Vertices(north), (std::vector<TPoint>{{10000, 600}, {0, 600}}));
    EXPECT_EQ(OfType(otPolyline).size(), 2u) << "the south one went";
    EXPECT_EQ(map->NextUndoCode, 28);
    // Switching removes one line and draws another. If these were two steps, this single undo
    // would leave a different number of lines or the wrong one.
    Undo();
    EXPECT_EQ(OfType(otPolyline).size(), 2u);
    // The count is 2 with either parallel, so it cannot tell them apart; the saved bytes do. The
    // restored line is looked up afresh as the last polyline instead of through an older object.
    const std::vector<IKrtObject> lines = OfType(otPolyline);
    EXPECT_TRUE(SameBytes(SavedSelecting({lines.back().hObject()}), drawn)) << "one step";

    // Both sides into one strip with square ends.
    DeselectAll();
    Select(source);
    TheTool().SecondSide()->setChecked(true);
    TheTool().Enclose()->setChecked(true);
    TheTool().SetEnds(peSquare);
    // The strip is a polygon while the source and the parallels are polylines, so counting
    // polygons shows the strip alone.
    const size_t polygons = OfType(otPolygon).size();
    TraceLog trace;
    Click(kDrawParallelId);
    ASSERT_EQ(OfType(otPolygon).size(), polygons + 1);
    // Each side's parallel, then the strip, inside the line's drawing.
    std::vector<std::string> steps;
    // Keeps just the six enter and exit lines of interest, in the order they were traced; whatever
    // else is traced in between does not matter.
    for (const std::string &line : trace.Lines())
        for (const char *name :
             {"Entry : ParallelTool.DrawLine()", "Entry : ParallelTool.DrawParallelLine()",
              "Exit  : ParallelTool.DrawParallelLine()", "Entry : ParallelTool.EncloseLines()",
              "Exit  : ParallelTool.EncloseLines()", "Exit  : ParallelTool.DrawLine()"})
            if (line.find(name) != std::string::npos)
                steps.push_back(name);
    // The two parallels come one after the other, not nested, and EncloseLines() starts when both
    // are complete, since it needs both sides.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Entry : ParallelTool.DrawLine()", "Entry : ParallelTool.DrawParallelLine()",
                         "Exit  : ParallelTool.DrawParallelLine()", "Entry : ParallelTool.DrawParallelLine()",
                         "Exit  : ParallelTool.DrawParallelLine()", "Entry : ParallelTool.EncloseLines()",
                         "Exit  : ParallelTool.EncloseLines()", "Exit  : ParallelTool.DrawLine()"}));
    const TPoly strip = PolyOf(TheTool().LastParallel());
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const TPoint &p : strip.Points.Items()) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    // With 6 m on each side the strip is 1200 units wide, and square ends add half of that, 600,
    // beyond the line's 0 and 10000.
    EXPECT_EQ(lo, -600);
    EXPECT_EQ(hi, 10600);
}

// The last parallel belongs to the document it was drawn in: in another
// made current, with one line selected there, Switch sides is greyed and
// leaves both documents alone; the parallel's own document keeps it.
TEST_P(ParallelsTest, SwitchSidesStaysWithTheDocumentOfTheParallel)
{
    const IKrtObject source = Line(MakePolyline({{0, 0}, {10000, 0}}));
    TheTool().Spacing()->setText("6.0");
    DeselectAll();
    Select(source);
    Click(kDrawParallelId);
    const IKrtObject south = TheTool().LastParallel();
    ASSERT_TRUE(south);
    ASSERT_TRUE(mgr->GetState(kSwitchSidesId));
    const std::string drawn = SavedSelecting({south.hObject()});

    // Declared before the map that uses it, so the map is destroyed first and the widget outlives
    // it.
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    other.SetPageScale(1250);
    const IKrtObject layer = other.NewLayer("Other", 100);
    other.SetActiveLayer(layer);
    const IKrtObject line = other.AddPolyGeometry(MakePolyline({{0, 5000}, {10000, 5000}}), layer);
    ASSERT_TRUE(line);
    line.PutIsSelected(true);
    other.UpdateSelectionTypes();
    // Building the document marked it as modified; the mark is cleared so that a later one can
    // come only from the tool.
    other.SetModified(false);
    mgr->SetMap(&other);
    EXPECT_FALSE(mgr->GetState(kSwitchSidesId)) << "the parallel of the other document";
    // Called on the tool directly, past the greyed button, so SwitchSide() itself has to notice
    // that the parallel is in another document.
    TheTool().SwitchSide();
    // The global OfType() takes the map to look in; the fixture's own one, which would hide it
    // here, is used for the fixture's map.
    EXPECT_EQ(::OfType(other, otPolyline).size(), 1u) << "nothing drawn in the other document";
    EXPECT_FALSE(other.IsModified());
    // The manager has to be given the fixture's map back before the local one goes out of scope,
    // or it would keep a pointer to a destroyed map.
    mgr->SetMap(map.get());
    // An object that has been deleted answers otNone, so this asks whether the handle still stands
    // for something.
    EXPECT_TRUE(south.ObjectType() != otNone) << "the parallel is still in its document";
    EXPECT_TRUE(SameBytes(SavedSelecting({south.hObject()}), drawn));
}

TEST_P(ParallelsTest, BadSpacingsAreToldAndDrawNothing)
{
    const IKrtObject source = Line(MakePolyline({{0, 0}, {10000, 0}}));
    Select(source);
    // What was typed is told in Windows-1252, as the message box reads it.
    const struct {
        QString typed;
        // An e with an acute accent is the single byte E9 in Windows-1252 but two bytes in UTF-8,
        // so a message passed on as UTF-8 would not match.
        std::string told;
    } cases[] = {{"", ""}, {"-", "-"}, {"2,5", "2,5"}, {QString::fromUtf8("5\u00e9"), "5\xE9"}};
    for (const auto &c : cases) {
        const std::string before = SavedSelecting({source.hObject()});
        TheTool().Spacing()->setText(c.typed);
        auto *lining = tab->findChild<QSpinBox *>("spnLiningWidth");
        ASSERT_NE(lining, nullptr);
        // The focus is first put on another field; otherwise the later check would also pass if
        // the refusal did not move it.
        lining->setFocus();
        ASSERT_EQ(tab->focusWidget(), lining);
        // Made anew in each pass, so the count of one message belongs to this text alone.
        MessageRecorder messages;
        Click(kDrawParallelId);
        ASSERT_EQ(messages.texts.size(), 1u) << c.told;
        EXPECT_EQ(messages.texts[0], "\"" + c.told + "\" is not an acceptable value.");
        EXPECT_EQ(tab->focusWidget(), TheTool().Spacing())
            << "the refused spacing takes the focus: " << c.told;
        EXPECT_TRUE(SameBytes(SavedSelecting({source.hObject()}), before)) << c.told;
    }
}

// Checks the ring by its area against a reference from GEOS, and that layer and ring go together
// in one undo.
TEST_P(ParallelsTest, RedLiningIsARingOfThePrintedWidthInsideThePolygon)
{
    const TPoly shape = MakeRing({{0, 0}, {40000, 0}, {40000, 30000}, {20000, 45000}, {0, 30000}});
    const IKrtObject polygon = Line(shape);
    const std::string before = SavedSelecting({polygon.hObject()});
    TraceLog trace;
    EXPECT_TRUE(mgr->GetState(kDrawLiningId));
    Click(kDrawLiningId);
    EXPECT_TRUE(trace.Has("Lining = 5 metres")) << "4 mm at 1:1250";
    // Five vertices are far below the limit for simplifying, so the outline has to reach the
    // buffer as drawn.
    EXPECT_FALSE(trace.Has("Vertices reduced to 5"));
    EXPECT_EQ(map->NextUndoCode, 29);
    const IKrtObject layer = TheTool().GetLayer(0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer.Layer().Number(), 67328);
    EXPECT_EQ(layer.Layer().Name(), "Red Lining");
    const std::vector<IKrtObject> rings = OnLayer(layer);
    if (IsFake()) {
        // The fake control buffers nothing: nothing is post-processed and
        // the polygon stays.
        EXPECT_TRUE(rings.empty());
        EXPECT_TRUE(map->GetObject(polygon.hObject()));
    } else {
        ASSERT_EQ(rings.size(), 1u);
        GeosRef ref;
        GeosPtr g(ref, ref.Polygon(shape));
        GeosPtr inward(ref, GEOSBuffer_r(ref.ctx(), g.get(), -500, 8));
        // The lining is the strip between the outline and the outline moved 500 units inward, so
        // its area is the difference of the two.
        const double expected = ref.Area(g.get()) - ref.Area(inward.get());
        // One per cent leaves room for coordinates in whole units and for corners built
        // differently from those of GEOS.
        EXPECT_NEAR(RingArea(PolyOf(rings[0])), expected, expected * 0.01);
    }
    // The saved state dates from before the layer existed, so this single undo has to take back
    // the new layer as well as the ring.
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({polygon.hObject()}), before));
}

// At 1 : 1 a red line 4 mm wide on the page is 0.4 cm on the ground, less
// than a map unit: the lining is told and nothing changes, the polygon
// stays selected; 10 mm makes a map unit and draws.
TEST_P(ParallelsTest, ARedLineNarrowerThanAMapUnitIsToldAndChangesNothing)
{
    const TPoly shape = MakeRing({{0, 0}, {40000, 0}, {40000, 30000}, {0, 30000}});
    const IKrtObject polygon = Line(shape);
    map->SetPageScale(1);
    // Everything below depends on the scale being 1; had the map kept the fixture's 1250, the
    // lining would simply be drawn.
    ASSERT_EQ(map->GetPageScale(), 1);
    const std::string before = SavedSelecting({polygon.hObject()});
    map->SetModified(false);
    const int32_t code = map->NextUndoCode;
    {
        // The block ends this recorder before the next one is made, so the second click's messages
        // are counted on their own.
        MessageRecorder messages;
        Click(kDrawLiningId);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "A red line 4 mm wide on the page is less than a map unit at the page's "
                                     "scale: nothing has been drawn.");
    }
    EXPECT_TRUE(polygon.IsSelected()) << "the polygon is left selected";
    EXPECT_FALSE(TheTool().GetLayer(0)) << "no layer made";
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(map->NextUndoCode, code);
    EXPECT_TRUE(SameBytes(SavedSelecting({polygon.hObject()}), before));
    // 10 mm at 1 : 1 is 1 cm, exactly one map unit, so this is the narrowest line that is
    // accepted.
    tab->findChild<QSpinBox *>("spnLiningWidth")->setValue(10);
    MessageRecorder messages;
    Click(kDrawLiningId);
    EXPECT_TRUE(messages.texts.empty());
    // The layer is what both kinds of control can show; the fake one makes no ring to look for.
    EXPECT_TRUE(TheTool().GetLayer(0)) << "the lining's layer made";
}

TEST_P(ParallelsTest, LargeOutlinesAreSimplifiedBeforeRedLining)
{
    // The limit lies between these two: 2000 vertices are still left alone, 2500 are reduced. On a
    // radius of 100000 units even 2500 points are about 251 units apart, so rounding merges none
    // of them.
    for (int vertices : {2000, 2500}) {
        TPoly circle(true);
        for (int i = 0; i < vertices; ++i) {
            const double a = 2 * std::numbers::pi * i / vertices;
            circle.AddXY(int32_t(std::lround(100000 * std::cos(a))),
                         int32_t(std::lround(100000 * std::sin(a))));
        }
        const IKrtObject polygon = Line(circle);
        // The circle and lining of the pass before are still in the map and must not be part of
        // this selection.
        DeselectAll();
        Select(polygon);
        TraceLog trace;
        Click(kDrawLiningId);
        EXPECT_TRUE(trace.Has("Target object has = " + std::to_string(vertices) + " vertices"));
        bool reduced = false;
        for (const std::string &line : trace.Lines())
            reduced = reduced || line.find("Vertices reduced to ") != std::string::npos;
        // Checks whether a reduction took place, not to how many vertices.
        EXPECT_EQ(reduced, vertices > 2000) << vertices;
    }
}

// A post-processing left waiting after an empty buffer would take the next selection for its
// result and delete it. The test makes that next selection and looks whether the objects survive.
TEST_P(ParallelsTest, ABufferThatMakesNothingLeavesTheUsersSelection)
{
    const IKrtObject polygon = Line(MakeRing({{0, 0}, {8000, 0}, {8000, 8000}, {0, 8000}}));
    const IKrtObject other = Line(MakePolyline({{20000, 0}, {30000, 0}}));
    Select(polygon);
    TheTool().Enclose()->setChecked(true);
    // A spacing the control makes nothing of, inside a small polygon.
    TheTool().Spacing()->setText(IsFake() ? "6.0" : "500");
    const std::multiset<std::string> objects = Summary(*map);
    Click(kDrawParallelId);
    // The user's next selection is not post-processed away.
    DeselectAll();
    Select(other);
    // Sends the change of selection by hand, the moment at which a leftover post-processing would
    // act.
    map->SelectionChanged(1);
    EXPECT_TRUE(map->GetObject(other.hObject()));
    EXPECT_TRUE(map->GetObject(polygon.hObject()));
    if (IsFake()) {
        EXPECT_EQ(Summary(*map), objects) << "the temporary object went, once";
    }
}

TEST_P(ParallelsTest, ABorderAreaJoinsThePolygonAndItsOuterBuffer)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control buffers nothing";
    const TPoly square = MakeRing({{0, 0}, {8000, 0}, {8000, 8000}, {0, 8000}});
    const IKrtObject polygon = Line(square);
    Select(polygon);
    TheTool().SecondSide()->setChecked(true);
    TheTool().Enclose()->setChecked(true);
    TheTool().Spacing()->setText("10");
    const std::string before = SavedSelecting({polygon.hObject()});
    const size_t polygons = OfType(otPolygon).size();
    Click(kDrawParallelId);
    EXPECT_EQ(map->NextUndoCode, 28);
    // One more polygon means that the original stayed and the outer buffer did not remain beside
    // the ring as a second new object.
    ASSERT_EQ(OfType(otPolygon).size(), polygons + 1) << "one border ring beside the polygon";
    GeosRef ref;
    GeosPtr g(ref, ref.Polygon(square));
    GeosPtr outward(
        ref, GEOSBufferWithStyle_r(ref.ctx(), g.get(), 1000, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 10));
    // The outer square is 10000 wide and the polygon 8000, so the ring has 100000000 - 64000000 =
    // 36000000 square units. Rounded corners would lack about 858000 of that, more than the one
    // per cent allowed, so the corners must be mitred.
    const double expected = ref.Area(outward.get()) - ref.Area(g.get());
    const std::vector<IKrtObject> selected = Selected();
    // The finished ring must be the sole selected object, which is also how the test finds it.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_NEAR(RingArea(PolyOf(selected[0])), expected, expected * 0.01);
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting({polygon.hObject()}), before));
}

// Another map made current while the border area is post-processed (a tab
// clicked during its trace line): the area is finished in its own map, and
// the other map neither loses objects of the same handles nor gets the ring;
// the tool is on the other map once the command is done.
TEST_P(ParallelsTest, ATabClickedDuringTheBorderAreaLeavesItInItsOwnMap)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control buffers nothing";
    const IKrtObject polygon = Line(MakeRing({{0, 0}, {8000, 0}, {8000, 8000}, {0, 8000}}));
    Select(polygon);
    TheTool().SecondSide()->setChecked(true);
    TheTool().Enclose()->setChecked(true);
    TheTool().Spacing()->setText("10");
    const size_t polygons = OfType(otPolygon).size();

    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.SetPageScale(1250);
    const IKrtObject layer = other.NewLayer("Other", 100);
    other.SetActiveLayer(layer);
    // A dozen polygons, so that handles used in the first map are likely to exist here too; a
    // deletion by handle in the wrong map would then change the summary.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(other.AddPolyGeometry(MakeRing({{0, 0}, {100, 0}, {100, 100}}), layer));
    other.SetModified(false);
    const std::multiset<std::string> othersObjects = Summary(other);

    TraceLog trace;
    bool switched = false;
    // The pump runs while a trace line is written, which puts the change of map in the middle of
    // the command, right at the line of PostProcess().
    Global().Tracer()->Model().SetMessagePump([&] {
        const std::vector<std::string> &lines = trace.Lines();
        if (!switched && !lines.empty() &&
            lines.back().find("ParallelTool.PostProcess()") != std::string::npos) {
            // Set before SetMap(), so that trace lines written during the change cannot start it a
            // second time.
            switched = true;
            mgr->SetMap(&other);
        }
    });
    Click(kDrawParallelId);
    // The pump refers to local variables and has to go before they do. It is removed ahead of the
    // ASSERT, which may leave the function early.
    Global().Tracer()->Model().SetMessagePump({});
    ASSERT_TRUE(switched);
    EXPECT_EQ(Summary(other), othersObjects) << "nothing deleted or drawn in the other map";
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(OfType(otPolygon).size(), polygons + 1) << "one border ring beside the polygon";
    EXPECT_EQ(TheTool().Map(), &other) << "the tool follows the current map afterwards";
    mgr->SetMap(map.get());
}

TEST_P(ParallelsTest, BuffersThatMakeNothingLeaveNoStepAndNoMark)
{
    // An 8 m square: 50 m inward and a 5 m lining inside leave nothing.
    const IKrtObject polygon = Line(MakeRing({{0, 0}, {800, 0}, {800, 800}, {0, 800}}));
    // The count of undo steps is read from the control. For the fake one it is always 0, so there
    // the checks on steps hold trivially and the modified mark and the objects carry the test.
    const auto steps = [&] { return IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *what;
        uint8_t id;
        bool enclose;
    } cases[] = {{"buffer inside", kDrawParallelId, false},
                 {"border area inside", kDrawParallelId, true},
                 {"red lining", kDrawLiningId, false}};
    // The lining's layer is made by the first lining, which keeps its step.
    DeselectAll();
    Select(polygon);
    map->SetModified(false);
    Click(kDrawLiningId);
    ASSERT_TRUE(TheTool().GetLayer(0));
    EXPECT_TRUE(map->IsModified()) << "the red lining layer was made";
    for (const auto &c : cases) {
        DeselectAll();
        Select(polygon);
        // For a polygon the first side means inside, where 5000 units from each edge of an 800
        // unit square leave no area.
        TheTool().FirstSide()->setChecked(true);
        TheTool().Enclose()->setChecked(c.enclose);
        TheTool().Spacing()->setText("50");
        const std::multiset<std::string> objects = Summary(*map);
        const int32_t before = steps();
        // Cleared last, just before the click, so that preparing the selection and the tab cannot
        // count as the action's mark.
        map->SetModified(false);
        Click(c.id);
        EXPECT_FALSE(map->IsModified()) << c.what;
        EXPECT_EQ(steps(), before) << c.what << ": no step that undoes nothing";
        EXPECT_EQ(Summary(*map), objects) << c.what;
        EXPECT_TRUE(map->GetObject(polygon.hObject())) << c.what;
    }
    if (IsFake())
        return; // the fake control buffers nothing
    // 1 m inside: a buffer made is one step.
    DeselectAll();
    Select(polygon);
    TheTool().Enclose()->setChecked(false);
    // 100 units from each edge leave a square of 600, so this time there is a result and a step to
    // record.
    TheTool().Spacing()->setText("1");
    const int32_t before = steps();
    map->SetModified(false);
    Click(kDrawParallelId);
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(map->NextUndoCode, 28);
}

// A parallel that would leave the coordinate range is refused as a whole:
// no step that undoes nothing, no mark, the line still selected.
TEST_P(ParallelsTest, AParallelPastTheCoordinateRangeLeavesNoStepAndNoMark)
{
    // 2000000 m are 200000000 units. South of y = -2000000000 that gives -2200000000, below the
    // int32_t minimum of -2147483648, while the north side at -1800000000 would fit. With both
    // sides asked for, the one that fits must not be drawn either.
    const IKrtObject source = Line(MakePolyline({{0, -2000000000}, {10000, -2000000000}}));
    const auto steps = [&] { return IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    for (const bool both : {false, true}) {
        DeselectAll();
        Select(source);
        TheTool().SecondSide()->setChecked(both);
        TheTool().Enclose()->setChecked(false);
        TheTool().Spacing()->setText("2000000");
        const std::string before = SavedSelecting({source.hObject()});
        const int32_t stepsBefore = steps();
        map->SetModified(false);
        MessageRecorder messages;
        Click(kDrawParallelId);
        // One message also when both sides are asked for, not one for each side.
        EXPECT_EQ(messages.texts.size(), 1u) << both;
        EXPECT_FALSE(map->IsModified()) << both;
        EXPECT_EQ(steps(), stepsBefore) << both;
        EXPECT_TRUE(SameBytes(SavedSelecting({source.hObject()}), before)) << both;
    }
    if (IsFake())
        return;
    // One side fits, the other does not: Switch sides keeps the parallel.
    const IKrtObject high = Line(MakePolyline({{0, 2100000000}, {10000, 2100000000}}));
    DeselectAll();
    Select(high);
    TheTool().SecondSide()->setChecked(false);
    // Qt leaves the checked button of an exclusive group checked when it is told
    // setChecked(false); checking the other one is what changes the choice.
    TheTool().FirstSide()->setChecked(true);
    // 1000000 m are 100000000 units: the south side lands on 2000000000 and fits, the north side
    // would be 2200000000, above the int32_t maximum of 2147483647.
    TheTool().Spacing()->setText("1000000");
    Click(kDrawParallelId);
    const IKrtObject south = TheTool().LastParallel();
    ASSERT_TRUE(south);
    EXPECT_EQ(Vertices(south), (std::vector<TPoint>{{0, 2000000000}, {10000, 2000000000}}));
    ASSERT_TRUE(mgr->GetState(kSwitchSidesId));
    const std::string drawn = SavedSelecting({south.hObject()});
    const int32_t stepsBefore = steps();
    map->SetModified(false);
    MessageRecorder messages;
    Click(kSwitchSidesId);
    EXPECT_EQ(messages.texts.size(), 1u);
    // Switching replaces the parallel, so the old one may go only if the new one can be made. Here
    // it cannot, and the old one has to remain, selected and known to the tool.
    EXPECT_NE(south.ObjectType(), otNone) << "the parallel stays";
    EXPECT_EQ(TheTool().LastParallel().hObject(), south.hObject());
    EXPECT_TRUE(south.IsSelected());
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_TRUE(SameBytes(SavedSelecting({south.hObject()}), drawn));
    // The base line is as it was: drawing again gives the same side.
    DeselectAll();
    Click(kDrawParallelId);
    EXPECT_EQ(Vertices(TheTool().LastParallel()),
              (std::vector<TPoint>{{0, 2000000000}, {10000, 2000000000}}));
}

// Buffers of several lines that the control cannot make leave no step;
// those it makes are one.
TEST_P(ParallelsTest, BuffersOfSeveralObjectsAreOneStepOrNone)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control buffers nothing";
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        int32_t y;
        // At y = 2140000000 a spacing of 100000000 units passes the int32_t maximum, so nothing
        // can be made. At y = 0 the spacing is 600 units and the buffers fit.
        bool made;
    } cases[] = {{2140000000, false}, {0, true}};
    for (const auto &c : cases) {
        const IKrtObject a = Line(MakePolyline({{0, c.y}, {10000, c.y}}));
        const IKrtObject b = Line(MakePolyline({{0, c.y + 1000}, {10000, c.y + 1000}}));
        DeselectAll();
        Select(a);
        Select(b);
        TheTool().Spacing()->setText(c.made ? "6" : "1000000");
        const int32_t before = steps();
        // Counts objects of every type, so the check does not depend on what kind of object the
        // buffers become.
        const int32_t count = map->Control().MapObjects().Count();
        map->SetModified(false);
        Click(kDrawParallelId);
        // Asks whether anything was added, not how much, since the number of buffers is not what
        // is tested.
        EXPECT_EQ(map->Control().MapObjects().Count() > count, c.made) << c.y;
        EXPECT_EQ(map->IsModified(), c.made) << c.y;
        EXPECT_EQ(steps(), before + (c.made ? 1 : 0)) << c.y;
        if (c.made)
            EXPECT_EQ(map->NextUndoCode, 28);
    }
}

// The tab follows the selection: the side radios and the enclose box speak
// of a line or of a polygon, shown for one object only; the ends are open
// to a strip of a line, the corners to a polygon; the buttons' states.
TEST_P(ParallelsTest, TheTabFollowsTheSelection)
{
    const IKrtObject line = Line(MakePolyline({{0, 0}, {10000, 0}}));
    const IKrtObject polygon = Line(MakeRing({{0, 5000}, {8000, 5000}, {8000, 9000}, {0, 9000}}));
    const IKrtObject text = Text("Note", 20000, 20000);
    ASSERT_TRUE(text);
    QGroupBox *ends = nullptr, *corners = nullptr;
    // The group boxes are found by their titles, blanks included; a changed caption leaves the
    // pointer null and stops the test at the ASSERT below.
    for (QGroupBox *box : tab->findChildren<QGroupBox *>()) {
        if (box->title() == " Ends ")
            ends = box;
        else if (box->title() == " Corners ")
            corners = box;
    }
    ASSERT_TRUE(ends && corners);
    const struct {
        std::vector<IKrtObject> selected;
        bool both, enclose;
        const char *first, *second, *encloseCaption; // null: not looked at
        // Shown and enabled are kept apart because a text leaves the radios visible but greyed.
        // The ends open in the single row with a line, both sides and the enclosure together; the
        // corners wherever a polygon is selected, alone or with a line.
        bool radiosShown, radiosEnabled, encloseShown, endsEnabled, cornersEnabled;
        // The expected states of the three buttons. Lining needs a polygon, and with a line and a
        // polygon together drawing stays open while the third button closes.
        bool draw, lining, other;
    } cases[] = {
        // clang-format off
        {{}, false, false, nullptr, nullptr, nullptr,
         false, false, false, false, false, false, false, false},
        {{line}, false, false, "One side", "Both sides", "Enclose area (buffer) between lines",
         true, true, true, false, false, true, false, true},
        {{line}, true, false, "One side", "Both sides", "Enclose area (buffer) between lines",
         true, true, true, false, false, true, false, true},
        {{line}, true, true, "One side", "Both sides", "Enclose area (buffer) between lines",
         true, true, true, true, false, true, false, true},
        {{line}, false, true, "One side", "Both sides", "Enclose area (buffer) between lines",
         true, true, true, false, false, true, false, true},
        {{polygon}, true, true, "Draw inside", "Draw outside", "Create a closed border area (buffer)",
         true, true, true, false, true, true, true, true},
        {{text}, false, false, nullptr, nullptr, nullptr,
         true, false, false, false, false, false, false, false},
        {{line, polygon}, true, true, nullptr, nullptr, nullptr,
         false, false, false, false, true, true, false, false},
        // clang-format on
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        DeselectAll();
        for (const IKrtObject &o : c.selected)
            Select(o);
        // Both radios are set, because unchecking one of an exclusive pair has no effect by
        // itself. This comes after the selection, so the tab has to react to the options as well
        // as to the objects.
        TheTool().SecondSide()->setChecked(c.both);
        TheTool().FirstSide()->setChecked(!c.both);
        TheTool().Enclose()->setChecked(c.enclose);
        EXPECT_EQ(mgr->GetState(kDrawParallelId), c.draw) << i;
        EXPECT_EQ(mgr->GetState(kDrawLiningId), c.lining) << i;
        EXPECT_EQ(mgr->GetState(kParallelOtherId), c.other) << i;
        EXPECT_FALSE(mgr->GetState(kSwitchSidesId)) << i << ": no parallel drawn";
        if (c.first) {
            EXPECT_EQ(TheTool().FirstSide()->text().toStdString(), c.first) << i;
            EXPECT_EQ(TheTool().SecondSide()->text().toStdString(), c.second) << i;
            EXPECT_EQ(TheTool().Enclose()->text().toStdString(), c.encloseCaption) << i;
        }
        // isHidden() tells whether the widget itself was hidden; isVisible() would also be false
        // whenever the tab around it is not on screen.
        EXPECT_EQ(!TheTool().FirstSide()->isHidden(), c.radiosShown) << i;
        EXPECT_EQ(!TheTool().SecondSide()->isHidden(), c.radiosShown) << i;
        EXPECT_EQ(TheTool().FirstSide()->isEnabled(), c.radiosEnabled) << i;
        EXPECT_EQ(TheTool().SecondSide()->isEnabled(), c.radiosEnabled) << i;
        EXPECT_EQ(!TheTool().Enclose()->isHidden(), c.encloseShown) << i;
        EXPECT_EQ(ends->isEnabled(), c.endsEnabled) << i;
        EXPECT_EQ(corners->isEnabled(), c.cornersEnabled) << i;
    }
}

// Runs each TEST_P once for every kind of control, which is why the tests ask IsFake(); the
// ParallelModel tests need no control and run once.
INSTANTIATE_TEST_SUITE_P(Controls, ParallelsTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
