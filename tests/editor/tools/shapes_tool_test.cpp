// The Shapes tab: its parameters, dimensions and labels computed without
// widgets; lines, boxes and circles drawn through the tab (offscreen) and
// measured by GEOS; the selected object edited; every change one undo step
// that Undo takes back byte for byte; bad input refused with a message.
#include "tab_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/tools/shapes_tool.h"
#include "tests/support/map_groups.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <geos_c.h>
#include <set>

namespace {

// Parse splits a stored string at the bars and checks it field by field, and Join writes the
// result back, so comparing Join's output shows which fields survived and which took their
// defaults.
TEST(ShapeParms, DamagedValuesTakeDefaultsFieldByField)
{
    // In the second row the missing fields are filled from the defaults. In the third, "ab", "x"
    // and "2,5" are replaced while the fields around them stay. In the fourth, 64 does not fit the
    // six option bits (63 at most) and becomes "00", the negative bearing stays, and the eighth
    // field is dropped.
    const std::pair<const char *, const char *> cases[] = {
        {"00|25|90|25|10|25|24", "00|25|90|25|10|25|24"},
        {"12|30|45", "12|30|45|25|10|25|24"},
        {"ab|x|90|2,5|10|25|24", "00|25|90|25|10|25|24"},
        {"64|1.5|-30|3|4|5|6|7", "00|1.5|-30|3|4|5|6"},
        {"", "00|25|90|25|10|25|24"},
    };
    for (auto [value, expected] : cases) {
        TShapeParms p;
        p.Parse(value);
        EXPECT_EQ(p.Join(), expected) << value;
    }
    // Field 0 packs the three shapes' options, two bits each: the line's lowest, then the box's,
    // then the circle's. Here that is 1 + 12 + 32, so "45".
    TShapeParms p;
    p.SetOption(skBox, 3);
    p.SetOption(skCircle, 2);
    p.SetOption(skLine, 1);
    EXPECT_EQ(p.Field(0), std::to_string(1 | 3 << 2 | 2 << 4));
    EXPECT_EQ(p.Option(skBox), 3);
    // Setting 0 has to clear the box's two bits as well as set new ones: 45 becomes 33, which
    // still holds 1 for the line and 2 for the circle. An update that just ORs the new option in
    // would leave 3 here.
    p.SetOption(skBox, 0);
    EXPECT_EQ(p.Option(skBox), 0);
    EXPECT_EQ(p.Option(skCircle), 2) << "other bits kept";

    // A separator typed into a dimension does not split its field when the
    // parameters are stored: the other shapes' values stay in their places.
    TShapeParms typed;
    // Stored as it stands, this field would give 00|1|2|90|25|10|30|24. Field 2 would then read
    // "2", field 5 "10" and field 6 "30", and the last value would fall off the end.
    typed.SetField(1, "1|2");
    typed.SetField(5, "30");
    TShapeParms read;
    read.Parse(typed.Join());
    EXPECT_EQ(read.Field(1), "25") << "the damaged field takes its default";
    EXPECT_EQ(read.Field(2), "90");
    EXPECT_EQ(read.Field(5), "30");
    EXPECT_EQ(read.Field(6), "24");
}

// ReadDimension turns typed text into the number the shape functions take, or returns nothing and
// fills in the error. For a circle's first dimension the result is the radius, whichever
// measurement was typed.
TEST(ShapeModel, DimensionsAreReadTurnedAndRefused)
{
    // "which" is 0 for the first dimension and 1 for the second. "measure" matters for the
    // circle's first one: 0 radius, 1 diameter, 2 circumference, 3 area.
    struct Case {
        int shape, which, measure;
        const char *text;
        double value; // < -1000: refused
    };
    const double no = -9999;
    // Bearings are brought into one turn: -30 gives 330 and 400 gives 40. A diameter of 10 gives a
    // radius of 5, and a circumference of 62.83 divided by two pi gives 10. A segment count must
    // be large enough to enclose an area, so 2 is refused, and 100000 is refused as too many.
    const Case cases[] = {
        {skLine, 1, 0, "-30", 330},     {skLine, 1, 0, "400", 40},
        {skLine, 1, 0, "90", 90},       {skLine, 0, 0, "25", 25},
        {skCircle, 0, 1, "10", 5},      {skCircle, 0, 2, "62.8318530718", 10},
        {skCircle, 0, 3, "-4", no},     {skCircle, 0, 0, "0", no},
        {skCircle, 1, 0, "0", no},      {skCircle, 1, 0, "2", no},
        {skCircle, 1, 0, "100000", no}, {skCircle, 1, 0, "24", 24},
        {skBox, 0, 0, "-", no},         {skBox, 0, 0, "+", no},
        {skBox, 0, 0, ".", no},         {skBox, 0, 0, "2,5", no},
        {skBox, 0, 0, "", no},          {skBox, 1, 0, "-3", no},
        {skLine, 0, 0, "1e40", no},     {skLine, 0, 0, "99999999999", no},
    };
    for (const Case &c : cases) {
        std::string error;
        const std::optional<double> v =
            TShapeModel::ReadDimension(c.shape, c.which, c.measure, c.text, "Width (m) :", error);
        if (c.value < -1000) {
            EXPECT_FALSE(v) << c.text;
            // Finding the text at position 0 makes this a "starts with" check, so the explanation
            // after the first sentence may vary. The caption goes in as "Width (m) :" and the
            // message quotes it without the space and colon. The same caption is passed for each
            // row, so the message names the width even for a bearing.
            EXPECT_EQ(error.rfind(
                          std::string("\"") + c.text + "\" is not an acceptable value for \"Width (m)\".", 0),
                      0u)
                << error;
        } else {
            ASSERT_TRUE(v) << c.text << " " << error;
            EXPECT_NEAR(*v, c.value, 1e-6) << c.text;
        }
    }
    std::string error;
    const std::optional<double> r = TShapeModel::ReadDimension(skCircle, 0, 3, "100", "Area (sq m) :", error);
    ASSERT_TRUE(r);
    // The radius for 100 square metres is the root of 100 / pi, about 5.6419 m. That is 564 in map
    // units of a hundredth of a metre.
    EXPECT_EQ(std::nearbyint(*r * 100), 564);
    TShapeModel::ReadDimension(skBox, 0, 0, "2,5", "Width (m) :", error);
    EXPECT_EQ(error,
              "\"2,5\" is not an acceptable value for \"Width (m)\".\r\rDimensions can contain only digits "
              "and a decimal point.");
}

// The shape functions take lengths in metres and return points in hundredths of a metre, as 32-bit
// integers. A result that does not fit comes back empty instead of wrapping round.
TEST(ShapeModel, ShapesLabelsAndLineUpdates)
{
    // Bearings count from the y axis towards the x axis: 90 moves 25 m along x, which is 2500
    // units, and 0 moves 10 m along y, from 100 to 1100.
    EXPECT_EQ(TShapeModel::LineEnd(0, 0, 25, 90), TPoint(2500, 0));
    EXPECT_EQ(TShapeModel::LineEnd(100, 100, 10, 0), TPoint(100, 1100));
    EXPECT_FALSE(TShapeModel::LineEnd(2147483000, 0, 25, 90)) << "past the 32-bit range";
    const std::optional<TPoly> box = TShapeModel::Box(0, 0, 25, 10);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->Closed);
    // Point 2 lies diagonally across from the starting corner, so it checks the width and the
    // height together.
    EXPECT_EQ(box->Points.Items()[2], TPoint(2500, 1000));
    const std::optional<TPoly> circle = TShapeModel::Circle(1000, 2000, 25, 24);
    ASSERT_TRUE(circle);
    // A circle of 24 segments has 24 points, without the first repeated at the end. Point 0 lies
    // straight along x from the centre: 1000 + 2500 = 3500.
    EXPECT_EQ(circle->Count(), 24);
    EXPECT_EQ(circle->Get(0), TPoint(3500, 2000));

    struct Label {
        TPoint a, b;
        double scale;
        int32_t escapement, size;
        const char *text;
    };
    // Escapement is the text's angle in tenths of a degree: a line straight up gives 900, one
    // falling at 45 degrees gives -450. The size follows the page scale and not the length, as the
    // rows at 2500 show. In the row of 999960 units, 9999.6 m rounds up to five digits before the
    // point, and the text changes to the exponent form.
    const Label labels[] = {
        {{0, 0}, {0, 1000}, 1250, 900, 7, "10.0m"},
        {{0, 1000}, {1000, 0}, 2500, -450, 3, "14.1m"},
        {{0, 0}, {2500, 0}, 2500, 0, 3, "25.0m"},
        {{0, 0}, {2000000000, 0}, 500, 0, 12, "2.000E+07m"},
        // four significant digits: whole metres from a thousand on
        {{0, 0}, {123456, 0}, 2500, 0, 3, "1235.0m"},
        {{0, 0}, {99940, 0}, 2500, 0, 3, "999.4m"},
        {{0, 0}, {999960, 0}, 2500, 0, 3, "1.000E+04m"},
        // an exact half metre goes to the even whole metre, as below a
        // thousand an exact half of the last decimal does
        {{0, 0}, {123450, 0}, 2500, 0, 3, "1234.0m"},
        {{0, 0}, {123550, 0}, 2500, 0, 3, "1236.0m"},
        {{0, 0}, {12325, 0}, 2500, 0, 3, "123.2m"},
    };
    for (const Label &l : labels) {
        const TDimensionLabel d = TShapeModel::DimensionLabel(l.a, l.b, l.scale);
        EXPECT_EQ(d.Escapement, l.escapement) << l.text;
        EXPECT_EQ(d.Size, l.size) << l.text;
        EXPECT_EQ(d.Text, l.text);
        // Each end is halved before the addition because the sum of two large coordinates can pass
        // the 32-bit range. Adding first would overflow for two ends near 2000000000.
        EXPECT_EQ(d.X, l.a.x / 2 + l.b.x / 2);
    }

    TPoly line;
    line.AddXY(0, 0);
    line.AddXY(300, 400);
    line.AddXY(600, 0);
    // The length is the straight distance from the first point to the last, not the path along the
    // nodes. Here it grows from 600 to 1200 units in the same direction, so the end moves from
    // (600, 0) to (1200, 0).
    const std::optional<TPoly> longer = TShapeModel::UpdateLine(line, 1200);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->Get(0), TPoint(0, 0));
    EXPECT_EQ(longer->Get(1), TPoint(300, 400)) << "only the last point moves";
    EXPECT_EQ(longer->Get(2), TPoint(1200, 0));
    TPoly loop = line;
    loop.AddXY(0, 0);
    EXPECT_FALSE(TShapeModel::UpdateLine(loop, 1000)) << "a closed loop has no first-to-last distance";

    // The last argument chooses what moves: false shifts just the vertex at the given point, true
    // shifts the whole object. Here (300, 400) moves by (5, -5) and its neighbours stay.
    const std::optional<TPoly> node = TShapeModel::Relocate(line, TPoint(300, 400), 5, -5, false);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Get(1), TPoint(305, 395));
    EXPECT_EQ(node->Get(0), TPoint(0, 0));
    // The picked point itself would land at 2147483647, which still fits, but the other vertices
    // would pass the range. The whole move is refused, not just the points that do not fit.
    EXPECT_FALSE(TShapeModel::Relocate(line, TPoint(0, 0), 2147483647, 0, true));
    // From one end of the coordinates to the other: a shift wider than 32
    // bits to a place within them.
    TPoly far(false);
    far.AddXY(INT32_MIN + 10, 0);
    far.AddXY(INT32_MIN + 110, 0);
    // The shift is 4294967085, too wide for 32 bits, though both resulting points fit. The cast to
    // 64 bits has to come before the subtraction, or the test's own arithmetic would overflow.
    const std::optional<TPoly> across = TShapeModel::Relocate(
        far, TPoint(INT32_MIN + 10, 0), int64_t(INT32_MAX) - 200 - (INT32_MIN + 10), 0, true);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->Get(0), TPoint(INT32_MAX - 200, 0));
    EXPECT_EQ(across->Get(1), TPoint(INT32_MAX - 100, 0));
}

// The tests below run once for each kind of map control given at the end of the file. The steps
// that call Undo or compare undo codes after a change are kept to the kinds that are not the fake.
class ShapesTest : public TabTest<TShapesTool, kShapesToolId> {
protected:
    TShapesTool &Tool() { return TheTool(); }
    // Arms Draw Shape and clicks the map at the point.
    void DrawAt(int32_t x, int32_t y)
    {
        // Arming reads the typed dimensions, and the click that follows gives the place.
        // Dimensions therefore have to be typed before this call, and a refusal can come from
        // either step.
        mgr->ToolClick(nullptr, kDrawShapeId);
        map->MouseEvent(x, y, 513, 0);
    }
};

// GEOS's length of the points as a line string (closed for a polygon).
double GeosLength(const std::vector<TPoint> &v, bool closed)
{
    // The lengths are taken by GEOS so that the drawn geometry is not checked with the same
    // arithmetic that made it. The context belongs to this call and is released before it returns.
    GEOSContextHandle_t ctx = GEOS_init_r();
    // A closed outline needs its first point once more at the end. The index below wraps round by
    // the point count to supply it, so a closed call needs at least one point.
    const unsigned n = unsigned(v.size() + (closed ? 1 : 0));
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx, n, 2);
    for (unsigned i = 0; i < n; ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, i, v[i % v.size()].x, v[i % v.size()].y);
    // The line string takes ownership of the coordinate sequence. Destroying the geometry frees
    // both, and freeing the sequence as well would be a double free.
    GEOSGeometry *g = GEOSGeom_createLineString_r(ctx, seq);
    double length = 0;
    GEOSLength_r(ctx, g, &length);
    GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
    return length;
}

// Each row types a shape's dimensions, draws it with a click and measures the vertices found in
// the map, so the whole path from edit box to stored object is covered.
TEST_P(ShapesTest, DrawnShapesMeasureWhatWasTyped)
{
    map->SetPageScale(1250);
    struct Case {
        int shape, option;
        const char *first, *second;
        int labels;
    };
    // The option means something different for each shape. For the line and the box it decides how
    // many dimension labels are drawn, as the last column tells; for the circle it chooses the
    // measurement, 0 being the radius and 3 the area.
    const Case cases[] = {
        {skLine, 1, "25", "90", 1}, {skLine, 0, "12.5", "-30", 0}, {skBox, 3, "25", "10", 2},
        {skBox, 2, "7", "3", 1},    {skCircle, 0, "25", "24", 0},  {skCircle, 3, "100", "12", 0},
    };
    int32_t x = 1000;
    for (const Case &c : cases) {
        Tool().SetShape(c.shape);
        Tool().SetOption(c.option);
        Type(Tool().First(), c.first);
        Type(Tool().Second(), c.second);
        // The handles already in the map are noted first, so that the new object can be told from
        // shapes left by earlier rows. Those rows are not undone with the fake control.
        const std::vector<IKrtObject> oldPolys = OfType(c.shape == skLine ? otPolyline : otPolygon);
        std::set<int32_t> old;
        for (const IKrtObject &o : oldPolys)
            old.insert(o.hObject());
        const size_t texts = OfType(otText).size();
        const std::string before = SavedSelecting({});
        DrawAt(x, 5000);
        IKrtObject drawn;
        int added = 0;
        for (const IKrtObject &o : OfType(c.shape == skLine ? otPolyline : otPolygon))
            if (!old.count(o.hObject())) {
                drawn = o;
                ++added;
            }
        ASSERT_EQ(added, 1) << c.first;
        EXPECT_EQ(OfType(otText).size(), texts + size_t(c.labels)) << c.first;
        const std::vector<TPoint> v = Vertices(drawn);
        const double first = std::stod(c.first);
        if (c.shape == skLine) {
            // Vertices are whole map units, so a slanted line or a circle's point can miss the
            // exact length by a fraction. One unit, a centimetre, is allowed for that.
            EXPECT_NEAR(GeosLength(v, false), first * 100, 1);
        } else if (c.shape == skBox) {
            ASSERT_EQ(v.size(), 4u);
            EXPECT_NEAR(GeosLength({v[0], v[1]}, false), first * 100, 1);
            EXPECT_NEAR(GeosLength({v[1], v[2]}, false), std::stod(c.second) * 100, 1);
        } else {
            // For the area option the typed 100 square metres becomes a radius of about 564.19
            // units. For the radius option metres are just turned into units.
            const double r = c.option == 3 ? std::sqrt(first / M_PI) * 100 : first * 100;
            EXPECT_EQ(v.size(), size_t(std::stoi(c.second)));
            for (const TPoint &p : v)
                EXPECT_NEAR(GeosLength({TPoint(x, 5000), p}, false), r, 1);
        }
        if (c.labels > 0) {
            const IKrtObject label = OfType(otText).back();
            // At the page scale of 1250 set above, the label size is 7, the same as in the first
            // row of the DimensionLabel table.
            EXPECT_EQ(label.Text().Size(), 7);
        }
        if (!IsFake()) {
            const int32_t codes[] = {10, 11, 12};
            EXPECT_EQ(map->NextUndoCode, codes[c.shape]);
            // A single Undo has to take back the shape together with its labels. For the first box
            // that is one polygon and two texts, so recording them as separate steps would leave
            // some behind and the bytes would differ.
            Undo();
            EXPECT_TRUE(SameBytes(SavedSelecting({}), before)) << c.first;
        }
        x += 10000;
    }
}

// Draw Shape waits for its click until another command is chosen: the
// click then belongs to that command and draws no shape.
TEST_P(ShapesTest, AnotherCommandEndsTheWaitForTheClick)
{
    // No shape is set in this test: a new tool draws a line, so counting polylines is enough to
    // notice a drawn shape.
    const size_t before = OfType(*map, otPolyline).size();
    mgr->ToolClick(nullptr, kDrawShapeId);
    // Arming itself gives the map a command, for the cursor. The tool must not take that change
    // for the user choosing something else, or it would disarm itself at once.
    ASSERT_TRUE(Tool().Active()) << "the drawing cursor's command does not end the wait";
    map->SetCommand(ToolIdToCommand(170));
    EXPECT_FALSE(Tool().Active());
    map->MouseEvent(1000, 1000, 513, 0);
    EXPECT_EQ(OfType(*map, otPolyline).size(), before) << "no shape drawn";
    // Ending the wait puts no Deselect command back here, because that would overwrite what the
    // user has just chosen.
    EXPECT_EQ(map->Command, ToolIdToCommand(170)) << "the chosen command stays";

    // The same click after arming again does draw, which shows that the missing shape above came
    // from the ended wait and not from a click that could not work.
    DrawAt(1000, 1000);
    EXPECT_EQ(OfType(*map, otPolyline).size(), before + 1) << "armed again, the click draws";
}

// Another document made current while Draw Shape waits ends the wait: the
// first document gets its Deselect command back in place of the drawing
// command, and a click in either draws no shape.
TEST_P(ShapesTest, AnotherDocumentEndsTheWaitForTheClick)
{
    // The widget is declared before the map that is built on it, so it is destroyed after it.
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    // Centimetre units on both make one metre 100 map units in this document too.
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    const size_t before = OfType(*map, otPolyline).size();
    mgr->ToolClick(nullptr, kDrawShapeId);
    ASSERT_TRUE(Tool().Active());
    ASSERT_EQ(map->Command, ToolIdToCommand(169)) << "the drawing command, for the cursor";
    mgr->SetMap(&other);
    EXPECT_FALSE(Tool().Active());
    EXPECT_EQ(map->Command, ToolIdToCommand(166)) << "the first document's Deselect back";
    other.MouseEvent(1000, 1000, 513, 0);
    EXPECT_TRUE(OfType(other, otPolyline).empty()) << "a shape drawn in the other document";
    // Coming back to the first document must not revive the wait, which the click below checks. It
    // also matters for lifetime: the manager was handed a pointer to a local map, which must not
    // stay current once the test ends.
    mgr->SetMap(map.get());
    map->MouseEvent(1000, 1000, 513, 0);
    EXPECT_EQ(OfType(*map, otPolyline).size(), before) << "a shape drawn in the first document";
}

// Draw Shape asked again with a dimension it refuses ends the wait it
// began before: the map gets its Deselect command back in place of the
// line command taken for the cursor, and its next click draws nothing.
TEST_P(ShapesTest, ARefusedDimensionEndsAnEarlierWait)
{
    const std::pair<int, const char *> cases[] = {{skLine, "x"}, {skBox, ""}, {skCircle, "-"}};
    for (auto [shape, text] : cases) {
        SCOPED_TRACE(text);
        Tool().SetShape(shape);
        // A good dimension first, so that there really is a wait to end. Without it the refusal
        // below would find nothing armed and the test would prove little.
        Type(Tool().First(), "25");
        mgr->ToolClick(nullptr, kDrawShapeId);
        ASSERT_TRUE(Tool().Active());
        ASSERT_EQ(map->Command, ToolIdToCommand(169));
        Type(Tool().First(), text);
        // The recorder starts after the successful arming, so the one message counted is the
        // refusal's.
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kDrawShapeId);
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_FALSE(Tool().Active());
        EXPECT_EQ(map->Command, ToolIdToCommand(166));
        map->MouseEvent(1000, 1000, 513, 0);
        // No row of this test succeeds in drawing, so the document can be checked for being empty
        // instead of comparing counts.
        EXPECT_TRUE(OfType(otPolyline).empty());
        EXPECT_TRUE(OfType(otPolygon).empty());
    }
}

// The parameters are written when Draw Shape is armed or an option is clicked, and read when a
// tool is constructed. Fields 3 and 4 hold the box's width and height.
TEST_P(ShapesTest, ParametersLiveInTheSettingsKey)
{
    // Both keys are cleared first, so that a value left by an earlier run cannot pass for one
    // written or read here.
    Global().SettingsKey().DeleteValue("Shape Parms");
    Global().AppKey().DeleteValue("Shape Parms");
    Tool().SetShape(skBox);
    Type(Tool().First(), "12");
    Type(Tool().Second(), "7");
    mgr->ToolClick(nullptr, kDrawShapeId); // arming saves the parameters
    map->MouseEvent(0, 0, 516, 0);
    const std::string stored = Global().SettingsKey().GetString("Shape Parms", "");
    EXPECT_EQ(stored, Tool().Parms().Join());
    EXPECT_EQ(Tool().Parms().Field(3), "12");
    EXPECT_EQ(Tool().Parms().Field(4), "7");
    // The default "none" comes back when the value does not exist, which shows that nothing was
    // written under the application's key.
    EXPECT_EQ(Global().AppKey().GetString("Shape Parms", "none"), "none");
    // The next start reads them back.
    TShapesTool next(*mgr, kShapesToolId);
    EXPECT_EQ(next.Parms().Join(), stored);

    // A separator typed into the box's width, stored by an option's click:
    // the next start finds every other value in its place.
    Type(Tool().First(), "1|2");
    // Choosing an option stores the parameters without arming, so the damaged width gets into the
    // registry although Draw Shape would refuse it.
    Tool().SetOption(1);
    TShapesTool after(*mgr, kShapesToolId);
    EXPECT_EQ(after.Parms().Field(3), "25") << "the damaged width takes its default";
    EXPECT_EQ(after.Parms().Field(4), "7");
    EXPECT_EQ(after.Parms().Field(6), Tool().Parms().Field(6));
}

// Each shape's captions, and the circle's first caption after each
// measurement, show their whole text and end 4 pixels left of their edit.
TEST_P(ShapesTest, DimensionCaptionsFollowTheShapeAndMeasurement)
{
    struct Case {
        int shape, option;
        const char *first, *second;
    };
    // From the short to the long texts and back: a caption keeps no size
    // of an earlier text.
    const Case cases[] = {
        {skLine, 0, "Line length (m) :", "Bearing :"},
        {skCircle, 0, "Radius (m) :", "Number of segments :"},
        {skCircle, 2, "Circumference (m) :", "Number of segments :"},
        {skCircle, 3, "Area (sq m) :", "Number of segments :"},
        {skBox, 0, "Width (m) :", "Height (m) :"},
        {skLine, 1, "Line length (m) :", "Bearing :"},
    };
    for (const Case &c : cases) {
        Tool().SetShape(c.shape);
        Tool().SetOption(c.option);
        const std::pair<QLabel *, QLineEdit *> rows[] = {{Tool().FirstCaption(), Tool().First()},
                                                         {Tool().SecondCaption(), Tool().Second()}};
        const char *const texts[] = {c.first, c.second};
        for (size_t i = 0; i < 2; ++i) {
            const auto [caption, edit] = rows[i];
            ASSERT_TRUE(caption && edit);
            EXPECT_EQ(caption->text().toStdString(), texts[i]);
            // The size hint is the room the current text needs. A caption still as wide as a
            // shorter earlier text would fail here, for example when "Radius (m) :" changes to
            // "Circumference (m) :".
            EXPECT_GE(caption->width(), caption->sizeHint().width()) << texts[i] << " is cut";
            // The right edge is fixed by the edit box, so a longer text has to grow to the left.
            // The check after this one makes sure that it does not run off the tab.
            EXPECT_EQ(caption->x() + caption->width() + 4, edit->x()) << texts[i];
            EXPECT_GE(caption->x(), 0) << texts[i];
        }
    }
}

// A bad dimension is refused when Draw Shape is armed, before a place is chosen. A place that
// takes the shape out of range can be found only at the click, and the last part covers that.
TEST_P(ShapesTest, BadDimensionsShowAMessageAndDrawNothing)
{
    const std::pair<int, const char *> cases[] = {
        {skLine, "-"}, {skLine, "+"}, {skBox, "."}, {skBox, "2,5"}, {skCircle, ""}, {skCircle, "0"},
    };
    for (auto [shape, text] : cases) {
        Tool().SetShape(shape);
        Type(Tool().First(), text);
        const size_t before = OfType(otPolyline).size() + OfType(otPolygon).size();
        // The focus is first put on the other edit, so that finding it on the refused one proves
        // that the tool moved it.
        Tool().Second()->setFocus();
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kDrawShapeId);
        map->MouseEvent(0, 0, 513, 0);
        ASSERT_EQ(boxes.texts.size(), 1u) << text;
        EXPECT_NE(boxes.texts[0].find("is not an acceptable value for"), std::string::npos);
        EXPECT_EQ(OfType(otPolyline).size() + OfType(otPolygon).size(), before) << text;
        // The tab's own focus widget is asked for because it is remembered even when the window is
        // not active, as can happen when the tests run offscreen.
        EXPECT_EQ(tab->focusWidget(), Tool().First()) << "the refused dimension takes the focus: " << text;
    }
    {
        // Told as typed, in Windows-1252 as the message box reads it.
        Tool().SetShape(skBox);
        Type(Tool().First(), "5\u00e9");
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kDrawShapeId);
        ASSERT_EQ(boxes.texts.size(), 1u);
        // The accented letter is typed as Unicode and expected as the single byte E9. The hex
        // escape ends at the backslash that follows; a hex digit directly after it would be taken
        // into the number.
        EXPECT_EQ(boxes.texts[0], "\"5\xE9\" is not an acceptable value for \"Width (m)\".\r\rDimensions can "
                                  "contain only digits and a decimal point.");
    }
    // The radius is valid from here on, so a refusal can come only from the segment count.
    Tool().SetShape(skCircle);
    Type(Tool().First(), "25");
    for (const char *segments : {"0", "2", "100000"}) {
        Type(Tool().Second(), segments);
        Tool().First()->setFocus();
        MessageRecorder boxes;
        DrawAt(0, 0);
        EXPECT_EQ(boxes.texts.size(), 1u) << segments;
        EXPECT_TRUE(OfType(otPolygon).empty()) << segments;
        EXPECT_EQ(tab->focusWidget(), Tool().Second()) << "the refused count takes the focus: " << segments;
    }
    Tool().SetShape(skLine);
    Type(Tool().First(), "25");
    Type(Tool().Second(), "90");
    MessageRecorder boxes;
    // These dimensions are fine, so arming says nothing and the one message comes from the click:
    // 2147483000 + 2500 is more than 2147483647.
    DrawAt(2147483000, 0);
    EXPECT_EQ(boxes.texts.size(), 1u) << "past the 32-bit range";
    EXPECT_TRUE(OfType(otPolyline).empty());
}

TEST_P(ShapesTest, UpdateLineAndRelocationKeepIdentifiersInOneStep)
{
    // The ends lie 600 units apart, so the line's length counts as 6 m although its path through
    // the middle node is longer.
    const IKrtObject line = Poly({{0, 0}, {300, 400}, {600, 0}}, true);
    line.PutPrimaryID("ROAD7");
    line.PutSecondaryID("High Street");
    Select(line);
    map->FireEvent(meSelectionChanged);
    EXPECT_EQ(Tool().Info()->text().toStdString(), " Line : 3 nodes. Select a node ...");
    const std::string before = SavedSelecting({line.hObject()});
    Type(Tool().LineLength(), "12");
    ASSERT_TRUE(mgr->GetState(kUpdateLineId));
    mgr->ToolClick(nullptr, kUpdateLineId);
    std::vector<IKrtObject> lines = OfType(otPolyline);
    ASSERT_EQ(lines.size(), 1u);
    // Typing 12 m doubles the distance between the ends: the last point goes from 600 to 1200 and
    // the middle node stays where it was.
    EXPECT_EQ(Vertices(lines[0]), (std::vector<TPoint>{{0, 0}, {300, 400}, {1200, 0}}));
    EXPECT_EQ(lines[0].PrimaryID(), "ROAD7");
    EXPECT_EQ(lines[0].SecondaryID(), "High Street");
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 16);
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting({line.hObject()}), before));
    }

    // A closed loop: refused with a message, nothing changed.
    DeselectAll();
    const IKrtObject loop = Poly({{0, 5000}, {500, 5000}, {500, 5500}, {0, 5000}}, true);
    Select(loop);
    map->FireEvent(meSelectionChanged);
    Type(Tool().LineLength(), "10");
    const size_t count = OfType(otPolyline).size();
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kUpdateLineId);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(OfType(otPolyline).size(), count);
    // The loop's first and last points coincide, so there is no direction in which to move the
    // end. The last vertex still being at (0, 5000) shows that the refusal came before any change.
    EXPECT_EQ(Vertices(loop).back(), TPoint(0, 5000));

    // A length or coordinate that cannot be read is told, changes nothing
    // and takes the focus.
    Type(Tool().LineLength(), "1x");
    // The focus starts on an edit that has nothing wrong with it, so the check below sees a real
    // move to the length.
    Tool().Easting()->setFocus();
    {
        MessageRecorder refused;
        mgr->ToolClick(nullptr, kUpdateLineId);
        EXPECT_EQ(refused.texts.size(), 1u);
        EXPECT_EQ(tab->focusWidget(), Tool().LineLength());
        EXPECT_EQ(OfType(otPolyline).size(), count);
    }

    // Relocate a picked vertex: a click on it, then typed coordinates.
    map->MouseEvent(500, 5500, 513, 0);
    // Picking a vertex writes its position into the coordinate boxes in metres with two decimals,
    // so 500 units show as "5.00".
    ASSERT_TRUE(Tool().VertexPicked());
    EXPECT_EQ(Tool().Easting()->text().toStdString(), "5.00");
    Type(Tool().Easting(), "6");
    Type(Tool().Northing(), "99999999999");
    // The easting is good and holds the focus, while the northing is too large. The focus has to
    // go to the box that is at fault, not simply to the first one.
    Tool().Easting()->setFocus();
    {
        MessageRecorder refused;
        mgr->ToolClick(nullptr, kRelocateNodeId);
        EXPECT_EQ(refused.texts.size(), 1u);
        EXPECT_EQ(tab->focusWidget(), Tool().Northing());
        EXPECT_EQ(Vertices(loop).back(), TPoint(0, 5000));
        ASSERT_TRUE(Tool().VertexPicked()) << "the pick stays for the corrected coordinates";
    }
    Type(Tool().Easting(), "6");
    Type(Tool().Northing(), "56");
    ASSERT_TRUE(mgr->GetState(kRelocateNodeId));
    mgr->ToolClick(nullptr, kRelocateNodeId);
    // The relocated line is looked for by its vertices, since rebuilding may give it another
    // handle than the one in "loop". The typed 6 and 56 m put the picked vertex at (600, 5600).
    bool found = false;
    for (const IKrtObject &o : OfType(otPolyline))
        if (Vertices(o) == std::vector<TPoint>{{0, 5000}, {500, 5000}, {600, 5600}, {0, 5000}})
            found = true;
    EXPECT_TRUE(found);
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 14);
    }
}

// A member of a group chosen alone and rebuilt by Update Line or Relocate
// Object stays a member: the group keeps its members, the new line among
// them in place of the old one.
TEST_P(ShapesTest, ARebuiltGroupMemberStaysInItsGroup)
{
    const IKrtObject line = Poly({{0, 0}, {300, 400}, {600, 0}}, true);
    const IKrtObject other = Poly({{0, 2000}, {500, 2000}}, true);
    const IKrtObject group = AddNamedGroup(*map, "Kerbs", {line, other});
    ASSERT_TRUE(group);
    // The identifier is what finds the line again after each rebuild; the handle from before may
    // no longer be the line's.
    line.PutPrimaryID("K1");
    const int32_t members = group.Group().Objects().Count();
    struct Case {
        const char *what;
        uint8_t id;
        std::vector<TPoint> after;
    };
    // The second row starts from the result of the first. The line already ends at 1200, and
    // moving the vertex at 0 to an easting of 1 m shifts every point by 100, which gives 1300.
    const Case cases[] = {{"update line", kUpdateLineId, {{0, 0}, {300, 400}, {1200, 0}}},
                          {"relocate object", kRelocateObjectId, {{100, 0}, {400, 400}, {1300, 0}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        const IKrtObject current = map->FindObject("K1");
        ASSERT_TRUE(current);
        Select(current);
        map->FireEvent(meSelectionChanged);
        if (c.id == kUpdateLineId) {
            Type(Tool().LineLength(), "12");
        } else {
            map->MouseEvent(0, 0, 513, 0);
            ASSERT_TRUE(Tool().VertexPicked());
            Type(Tool().Easting(), "1");
            Type(Tool().Northing(), "0");
        }
        ASSERT_TRUE(mgr->GetState(c.id));
        mgr->ToolClick(nullptr, c.id);
        const IKrtObject rebuilt = map->FindObject("K1");
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(Vertices(rebuilt), c.after);
        // Membership is checked from both sides: the line's own group handle here, and the group's
        // member count next. A rebuilt line added without the old one being removed would pass the
        // first check and fail the second.
        EXPECT_EQ(rebuilt.hGroup(), group.hObject()) << "the line is still a member";
        EXPECT_EQ(group.Group().Objects().Count(), members) << "no member lost or added";
        EXPECT_EQ(other.hGroup(), group.hObject());
    }
}

// The only member of a group (alone, or as the only member of a group inside
// another) rebuilt by Update Line or Relocate Object: the group it was in is
// the group it is in, with its name and place, and one Undo gives the
// document back as it was.
TEST_P(ShapesTest, TheOnlyMemberOfAGroupKeepsItsGroupWhenRebuilt)
{
    struct Case {
        const char *what;
        bool nested;
        uint8_t id;
        std::vector<TPoint> after;
    };
    // Each row starts with a new line here, so Relocate Object moves the original points: 0, 300
    // and 600 become 100, 400 and 700.
    const Case cases[] = {
        {"update line, plain group", false, kUpdateLineId, {{0, 0}, {300, 400}, {1200, 0}}},
        {"relocate object, plain group", false, kRelocateObjectId, {{100, 0}, {400, 400}, {700, 0}}},
        {"update line, nested group", true, kUpdateLineId, {{0, 0}, {300, 400}, {1200, 0}}},
        {"relocate object, nested group", true, kRelocateObjectId, {{100, 0}, {400, 400}, {700, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        // Lines of earlier rows are removed first. Otherwise a second "K1" would be in the map and
        // FindObject could return the wrong one.
        for (const IKrtObject &o : OfType(otPolyline))
            map->DeleteObject(o);
        const IKrtObject line = Poly({{0, 0}, {300, 400}, {600, 0}}, true);
        line.PutPrimaryID("K1");
        const IKrtObject group = AddNamedGroup(*map, "Kerb", {line});
        ASSERT_TRUE(group);
        IKrtObject outer;
        if (c.nested) {
            outer = AddNamedGroup(*map, "Street", {group});
            ASSERT_TRUE(outer);
            ASSERT_EQ(group.hGroup(), outer.hObject());
        }
        const std::string before = SavedSelecting({line.hObject()});
        Select(line);
        map->FireEvent(meSelectionChanged);
        if (c.id == kUpdateLineId) {
            Type(Tool().LineLength(), "12");
        } else {
            map->MouseEvent(0, 0, 513, 0);
            ASSERT_TRUE(Tool().VertexPicked());
            Type(Tool().Easting(), "1");
            Type(Tool().Northing(), "0");
        }
        ASSERT_TRUE(mgr->GetState(c.id));
        mgr->ToolClick(nullptr, c.id);
        const IKrtObject rebuilt = map->FindObject("K1");
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(Vertices(rebuilt), c.after);
        // The holder is reached from the rebuilt line rather than from the old group handle. With
        // a single member the group would stand empty if the old line left before the new one
        // joined, so the line could end up in no group or in a new one with the same name.
        const IKrtObject holder = map->GetObject(rebuilt.hGroup());
        ASSERT_TRUE(holder && holder.ObjectType() == otGroup) << "the line left every group";
        EXPECT_EQ(holder.hObject(), group.hObject()) << "the line is in another group";
        EXPECT_EQ(holder.Group().Name(), "Kerb");
        EXPECT_EQ(holder.Group().Objects().Count(), 1);
        if (c.nested)
            EXPECT_EQ(holder.hGroup(), outer.hObject()) << "the group left the group around it";
        if (!IsFake()) {
            // The comparison covers the whole saved document, so the group, its name and its
            // nesting have to come back along with the line, in a single step.
            Undo();
            EXPECT_TRUE(SameBytes(SavedSelecting({line.hObject()}), before));
        }
    }
}

// Coordinates or a length that the object already has change nothing: the
// object keeps its place in the map, no step is recorded and the document
// is not marked modified.
TEST_P(ShapesTest, EditsToWhatTheObjectAlreadyIsChangeNothing)
{
    const IKrtObject line = Poly({{0, 0}, {1200, 0}}, true);
    line.PutPrimaryID("FENCE2");
    const IKrtObject other = Poly({{5000, 5000}, {5600, 5000}, {5600, 5600}}, true);
    struct Case {
        const char *what;
        IKrtObject object;
        // An ASSERT inside one of these functions returns from that function only, so the checks
        // in the loop below still run after it fails.
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Update Line to the length the line has", line,
         [&] {
             EXPECT_EQ(Tool().LineLength()->text().toStdString(), "12.00");
             ASSERT_TRUE(mgr->GetState(kUpdateLineId));
             mgr->ToolClick(nullptr, kUpdateLineId);
         }},
        {"Relocate Node to the picked vertex", line,
         [&] {
             map->MouseEvent(1200, 0, 513, 0);
             ASSERT_TRUE(Tool().VertexPicked());
             ASSERT_TRUE(mgr->GetState(kRelocateNodeId));
             mgr->ToolClick(nullptr, kRelocateNodeId);
             // The pick is used up even when the vertex is already at the typed place, just as
             // after a real move.
             EXPECT_FALSE(Tool().VertexPicked());
         }},
        {"Relocate Object to the picked vertex", line,
         [&] {
             // Nothing is typed after the pick. The boxes hold the vertex's own coordinates, so
             // the shift works out as zero.
             map->MouseEvent(0, 0, 513, 0);
             ASSERT_TRUE(mgr->GetState(kRelocateObjectId));
             mgr->ToolClick(nullptr, kRelocateObjectId);
         }},
        {"Relocate Node picked on another object", other,
         [&] {
             DeselectAll();
             Select(line);
             map->FireEvent(meSelectionChanged);
             map->MouseEvent(0, 0, 513, 0);
             ASSERT_TRUE(Tool().VertexPicked());
             // A click on the other object: the selection moves to it in one
             // change, and the line's vertex is none of the other's.
             map->HoldEvent(meSelectionChanged);
             // While the event is held the tab is not told of the empty selection in between. It
             // hears of one change, with the other object already chosen, so the pick has to go
             // because that object lacks the vertex.
             DeselectAll();
             Select(other);
             map->HoldEvent(meNone);
             map->FireEvent(meSelectionChanged);
             EXPECT_FALSE(Tool().VertexPicked());
             Type(Tool().Easting(), "3");
             Type(Tool().Northing(), "4");
             EXPECT_FALSE(mgr->GetState(kRelocateNodeId));
             // The command is sent although its state is off, so the tool itself must do nothing
             // without a pick and cannot rely on a greyed button.
             mgr->ToolClick(nullptr, kRelocateNodeId);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        Select(c.object);
        map->FireEvent(meSelectionChanged);
        const std::vector<TPoint> vertices = Vertices(c.object);
        const int32_t code = map->NextUndoCode;
        // Making the objects has already marked the document modified. Clearing the mark here
        // means that finding it set afterwards can only be due to the action.
        map->SetModified(false);
        MessageRecorder boxes;
        c.act();
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_TRUE(map->GetObject(c.object.hObject())) << "the object itself is still there";
        EXPECT_EQ(Vertices(c.object), vertices);
        EXPECT_EQ(OfType(otPolyline).size(), 2u);
        EXPECT_FALSE(map->IsModified());
        EXPECT_EQ(map->NextUndoCode, code) << "no step";
    }
    EXPECT_EQ(line.PrimaryID(), "FENCE2");
}

// A vertex picked on one object belongs to it: when another object is
// chosen the pick goes, unless that object has the same vertex (a
// neighbour sharing it, or the same object chosen again). Relocate Object
// never moves an object by the offset of another object's vertex.
TEST_P(ShapesTest, AVertexPickedOnOneObjectGoesWhenAnObjectWithoutItIsChosen)
{
    const IKrtObject line = Poly({{0, 0}, {1200, 0}}, true);
    const IKrtObject apart = Poly({{5000, 5000}, {5600, 5000}, {5600, 5600}}, true);
    // This neighbour is a polygon, and its first vertex is the very point picked on the line,
    // (1200, 0).
    const IKrtObject sharing = Poly({{1200, 0}, {2000, 0}, {2000, 800}}, false);
    struct Case {
        const char *what;
        IKrtObject chosen;
        bool kept;
        std::vector<TPoint> after; // the chosen object's vertices after Relocate Object
    };
    // The picked vertex (1200, 0) is sent to (1300, 100), a shift of 100 both ways that is applied
    // to the whole chosen object. The row that moves the line itself comes last because, with the
    // fake control, nothing is undone between rows and the earlier ones need the line in its
    // place.
    const Case cases[] = {
        {"an object without the vertex", apart, false, {{5000, 5000}, {5600, 5000}, {5600, 5600}}},
        {"a neighbour sharing the vertex", sharing, true, {{1300, 100}, {2100, 100}, {2100, 900}}},
        {"the same object again", line, true, {{100, 100}, {1300, 100}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        Select(line);
        map->FireEvent(meSelectionChanged);
        map->MouseEvent(1200, 0, 513, 0);
        ASSERT_TRUE(Tool().VertexPicked());
        Type(Tool().Easting(), "13");
        Type(Tool().Northing(), "1");
        // The click on the other object moves the selection in one change.
        map->HoldEvent(meSelectionChanged);
        DeselectAll();
        Select(c.chosen);
        map->HoldEvent(meNone);
        map->FireEvent(meSelectionChanged);
        EXPECT_EQ(Tool().VertexPicked(), c.kept);
        // Relocate Object is enabled just when a pick is held, so the button's state follows the
        // vertex and not the text in the boxes.
        EXPECT_EQ(mgr->GetState(kRelocateObjectId), c.kept);
        if (!c.kept) {
            EXPECT_TRUE(Tool().Easting()->text().isEmpty()) << "no coordinates of the other object shown";
            EXPECT_TRUE(Tool().Northing()->text().isEmpty());
            // Coordinates typed now have no vertex to move to them.
            Type(Tool().Easting(), "13");
            Type(Tool().Northing(), "1");
            EXPECT_FALSE(mgr->GetState(kRelocateObjectId));
        }
        const int32_t code = map->NextUndoCode;
        const std::vector<TPoint> lineBefore = Vertices(line);
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kRelocateObjectId);
        EXPECT_TRUE(boxes.texts.empty());
        // The vertices of every line and polygon are gathered, because a moved object may have a
        // new handle. Three shapes in total shows that none was lost or left behind as a copy.
        std::vector<std::vector<TPoint>> shapes;
        for (const IKrtObject &o : OfType(otPolyline))
            shapes.push_back(Vertices(o));
        for (const IKrtObject &o : OfType(otPolygon))
            shapes.push_back(Vertices(o));
        EXPECT_EQ(shapes.size(), 3u);
        EXPECT_NE(std::find(shapes.begin(), shapes.end(), c.after), shapes.end()) << "the chosen object";
        // When another object was chosen, the line it was picked on must be untouched. In the last
        // row the line is the one that moves, so this check does not apply.
        if (c.chosen.hObject() != line.hObject())
            EXPECT_NE(std::find(shapes.begin(), shapes.end(), lineBefore), shapes.end()) << "the line";
        if (!IsFake()) {
            // The two truths are compared: the undo code stays the same exactly when the pick was
            // dropped and nothing moved.
            EXPECT_EQ(map->NextUndoCode == code, !c.kept) << "a step only for a move";
            if (c.kept)
                Undo();
        }
    }
}

// The labels that show an object's identifiers are text objects of their own. Rebuilding the
// object must give them back at the same offset from it, without leaving the old ones in the map.
TEST_P(ShapesTest, RebuiltObjectsShowTheirLabelsAgain)
{
    const IKrtObject box = Poly({{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}}, false);
    box.SetPrimaryIDEx("PLOT9", true);
    box.SetSecondaryIDEx("Orchard", true);
    const IKrtObject label = map->GetObject(box.GetHPrimaryID());
    ASSERT_TRUE(label);
    // The positions are read before the move, since the label's handle may not be valid once its
    // object has been rebuilt.
    const int32_t x = label.Text().Position().x(), y = label.Text().Position().y();
    const std::string before = SavedSelecting({box.hObject()});
    Select(box);
    map->FireEvent(meSelectionChanged);
    map->MouseEvent(1000, 1000, 513, 0);
    ASSERT_TRUE(Tool().VertexPicked());
    Type(Tool().Easting(), "15");
    Type(Tool().Northing(), "12");
    mgr->ToolClick(nullptr, kRelocateObjectId);
    const IKrtObject moved = map->FindObject("PLOT9");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.SecondaryID(), "Orchard");
    const IKrtObject shown = map->GetObject(moved.GetHPrimaryID());
    ASSERT_TRUE(shown) << "the identifier's label is shown again";
    EXPECT_GT(moved.GetHSecondaryID(), 0);
    // The corner goes from (1000, 1000) to the typed 15 and 12 m, which is (1500, 1200), so the
    // label has to shift by 500 and 200 as well.
    EXPECT_EQ(shown.Text().Position().x(), x + 500) << "moved with its object";
    EXPECT_EQ(shown.Text().Position().y(), y + 200);
    // Old labels left beside the new ones would make this three or four.
    EXPECT_EQ(OfType(otText).size(), 2u) << "the two labels and nothing else";
    if (!IsFake()) {
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting({box.hObject()}), before));
    }
}

// Each TEST_P above runs once for every kind that ControlKinds returns, with KindName giving the
// readable part of the test's name.
INSTANTIATE_TEST_SUITE_P(Controls, ShapesTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
