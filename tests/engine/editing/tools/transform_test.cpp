/*
 * Tests the transformation arithmetic first and then the operations that apply it to objects in a
 * map. The arithmetic tests call the folding, rotating, scaling and projecting functions directly,
 * with values at the edge of 32 bits among them. The object tests go through TransformSelection,
 * which works on the current selection, or DoOperations2, which takes a list of handles. Both can
 * record undo data but leave the step open, so a test that wants to undo a change closes the step
 * itself.
 */
#include "engine/editing/tools/transform.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "tests/engine/editing/tools/tools_fixture.h"

#include <algorithm>

#include <cmath>

namespace {

using Points = std::vector<MAP_COORDPT>;

// Whole turns are dropped and the sign is kept: 725 - 2 x 360 = 5, and -725 gives -5. A multiple
// of 360 other than zero stays a full turn instead of becoming 0, so 720 gives 360. For 1e12 the
// remainder is 280, and NaN counts as no turn.
TEST(TransformArithmetic, AnglesFoldIntoOneTurn)
{
    const std::pair<double, double> cases[] = {
        {725, 5}, {-725, -5}, {360, 360}, {-360, -360}, {720, 360}, {0, 0}, {1e12, std::fmod(1e12, 360.0)}};
    for (const auto &[in, out] : cases)
        EXPECT_NEAR(FoldAngle(in), out, 1e-6) << in;
    EXPECT_EQ(FoldAngle(std::nan("")), 0.0);
}

// Halving (5, -5) gives (2.5, -2.5), which rounds to (3, -3); rounding halves upwards would give
// -2 for the second value.
TEST(TransformArithmetic, PointsRoundHalfAwayFromZeroAndStayIn32Bits)
{
    const MAP_COORDPT centre{0, 0};
    MAP_COORDPT p[2] = {{5, -5}, {1, 1}};
    ASSERT_EQ(GeomOperRotScal(&centre, p, 2, 0.0, 1.0, 0.5, 0.5, 0, 0), 1);
    EXPECT_EQ(p[0], (MAP_COORDPT{3, -3}));
    EXPECT_EQ(p[1], (MAP_COORDPT{1, 1}));
    // A point that would leave 32 bits leaves all points as they were.
    MAP_COORDPT far[2] = {{1, 1}, {2000000000, 0}};
    // Doubling 2000000000 gives 4000000000, above the limit of 2147483647. The first point would
    // have fitted as (2, 2) yet stays (1, 1), so no result may be written before all points are
    // known to fit.
    EXPECT_EQ(GeomOperRotScal(&centre, far, 2, 0.0, 1.0, 2.0, 2.0, 0, 0), 0);
    EXPECT_EQ(far[0], (MAP_COORDPT{1, 1}));
    EXPECT_EQ(far[1], (MAP_COORDPT{2000000000, 0}));
    // With no points nothing can overflow, so the same scales succeed.
    EXPECT_EQ(GeomOperRotScal(&centre, far, 0, 0.0, 1.0, 2.0, 2.0, 0, 0), 1);
}

// Angles run from the direction centre to reference towards the given point, and scales are the
// ratio of the two distances from the centre. Exactly opposite the reference the angle reads -180,
// not 180.
TEST(TransformArithmetic, ReadOutsAboutACentre)
{
    const MAP_COORDPT c{0, 0}, r{100, 0};
    EXPECT_EQ(AngleAboutCentre(c, r, {50, 0}), 0.0);
    EXPECT_NEAR(AngleAboutCentre(c, r, {-50, 0}), -180.0, 1e-4);
    EXPECT_NEAR(AngleAboutCentre(c, r, {0, 50}), 90.0, 1e-4);
    EXPECT_NEAR(AngleAboutCentre(c, r, {0, -50}), -90.0, 1e-4);
    // A reference on the centre gives neither direction nor length, so the neutral values come
    // back: angle 0 and scale 1.
    EXPECT_EQ(AngleAboutCentre(c, c, {0, 50}), 0.0);
    EXPECT_EQ(ScaleAboutCentre(c, c, {10, 10}), 1.0);
    // A point on the centre would mean scale 0; it reads as 1 instead.
    EXPECT_EQ(ScaleAboutCentre(c, r, c), 1.0);
    EXPECT_EQ(ScaleAboutCentre(c, r, {0, 250}), 2.5);
    MAP_COORDPT onCircle{};
    // Only the direction of (0, 7) counts: the radius of 100 comes from the reference, so the
    // point lands on (0, 100).
    EXPECT_NEAR(PointOnCircle(c, r, {0, 7}, &onCircle), 90.0, 1e-4);
    EXPECT_EQ(onCircle, (MAP_COORDPT{0, 100}));
    // Projection on the axis: vertical, zero-length and slanted axes.
    EXPECT_EQ(ProjectionOnAxis({10, 0}, {10, 100}, {55, 40}), (MAP_COORDPT{10, 40}));
    // An axis of no length has no direction, and the point comes back as it was.
    EXPECT_EQ(ProjectionOnAxis({10, 10}, {10, 10}, {55, 40}), (MAP_COORDPT{55, 40}));
    EXPECT_EQ(ProjectionOnAxis({0, 0}, {100, 100}, {100, 0}), (MAP_COORDPT{50, 50}));
    EXPECT_EQ(ProjectionOnAxis({0, 0}, {100, 0}, {30, 70}), (MAP_COORDPT{30, 0}));
    // Far out on the plane the perpendicular's second point lies beyond it;
    // the foot is still the exact one, and one beyond the plane stays on its
    // edge.
    EXPECT_EQ(ProjectionOnAxis({0, 0}, {1000000000, 2000000000}, {-2000000000, 0}),
              (MAP_COORDPT{-400000000, -800000000}));
    // The products 2000000000 x 2000000000 cancel out, so the foot is the axis's first point.
    EXPECT_EQ(ProjectionOnAxis({0, 0}, {2000000000, -2000000000}, {2000000000, 2000000000}),
              (MAP_COORDPT{0, 0}));
    // The foot may lie far beyond the two points given: they fix a line, not a segment.
    EXPECT_EQ(ProjectionOnAxis({0, 0}, {1, 1}, {2147483647, 2147483647}),
              (MAP_COORDPT{2147483647, 2147483647}));
    // The axis spans 4294967294 units in x, too many for a signed 32-bit difference, and the
    // square of that, about 1.8e19, is too large for a signed 64-bit one. The exact foot lies just
    // under half a unit beyond the second point and rounds to it.
    EXPECT_EQ(ProjectionOnAxis({-2147483647, 0}, {2147483647, 1}, {2147483647, 2147483647}),
              (MAP_COORDPT{2147483647, 1}));
}

// Adds makers and readers for the kinds of object that do not transform point by point: legends
// and rasters, held as a rectangle, and texts, held with a size and a rotation.
class TransformTest : public ToolsTest {
protected:
    void select(std::vector<OBJHANDLE> hs) { SetSelection(window, hs.data(), uint32_t(hs.size()), 0, 0); }
    // Puts the object into the active layer before giving it its rectangle through the same kind
    // of message that rectOf reads it with. The rectangle is a copy, because the message needs its
    // address.
    OBJHANDLE rectangleObject(uint16_t cls, MAP_COORDRECT r)
    {
        const OBJHANDLE h = CreateOBJect(kernel(), cls);
        const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
        EXPECT_NE(InsertLayerRef(kernel(), h, GetActiveLayer(kernel(), layers)), OBJ_INVALID);
        SendOBJectMessage(kernel(), h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        return h;
    }
    MAP_COORDRECT rectOf(OBJHANDLE h)
    {
        MAP_COORDRECT r{};
        SendOBJectMessage(kernel(), h, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return r;
    }
    // The rotation is in tenths of a degree, while the operations take their angle in degrees.
    OBJHANDLE text(int16_t size, int32_t rotation)
    {
        OBJHANDLE t = 0;
        const MAP_COORDPT at{1000, 1000};
        EXPECT_EQ(map_text_CreateEx(window, &t, "Text", &at, "Arial", size, 0, 0, 0, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(TextObjectRotationSet(kernel(), t, rotation), 1);
        return t;
    }
    // Reads the size straight from the object's stored data, so it relies on the layout of
    // TextObjectData.
    int16_t sizeOf(OBJHANDLE t)
    {
        return LoadField<int16_t>(OBJectLock(kernel(), t), offsetof(TextObjectData, size));
    }
};

// A quarter turn about (1000, 1000) takes an offset (x, y) to (-y, x): the corner (2000, 1500) has
// offset (1000, 500), which becomes (-500, 1000), that is (500, 2000). The scales of 0 passed here
// count as 1.
TEST_F(TransformTest, RotatingTheSelectionIsUndoneAsOneStep)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 1500}});
    const OBJHANDLE l = polyline({{1000, 1000}, {1000, 2000}});
    select({p, l});
    expectUndoRule([&] {
        ASSERT_EQ(TransformSelection(window, 1000, 1000, 0, 0, 0.0, 0.0, 90.0, 1), 1);
        Undo_SetNewStep(window, kernel(), UNDO_OP_TRANSFORMATIONS);
    });
    EXPECT_EQ(points(p), (Points{{1000, 1000}, {1000, 2000}, {500, 2000}}));
    EXPECT_EQ(bound(p), (MAP_COORDRECT{500, 1000, 1000, 2000}));
    EXPECT_EQ(points(l), (Points{{1000, 1000}, {0, 1000}}));
}

// Both set operations hand the changed area to the window while they still
// show the wait cursor, which is gone once they return.
TEST_F(TransformTest, TheSetOperationsShowTheWaitCursorWhileTheyRun)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 1500}});
    select({p});
    std::vector<bool> busy;
    // The hook runs whenever the window is told of a changed area, and notes whether the wait
    // cursor was showing at that moment.
    SetWindowPaintHook(window, [&](HWND, const RECT &) { busy.push_back(WaitCursor::Showing()); });
    const struct {
        const char *what;
        std::function<int()> run;
    } operations[] = {
        {"the selection", [&] { return TransformSelection(window, 1000, 1000, 10, 0, 1.0, 1.0, 0.0, 0); }},
        {"a list",
         [&] {
             return DoOperations2(window, &p, 1, {1000, 1000}, 0, 10, 0, 1.0, 1.0, 0.0, 0.0, 0);
         }},
    };
    for (const auto &o : operations) {
        busy.clear();
        EXPECT_EQ(o.run(), 1) << o.what;
        // Without a single notification the count of false entries below would be zero and prove
        // nothing.
        ASSERT_FALSE(busy.empty()) << o.what << ": the window heard of no change";
        EXPECT_EQ(std::count(busy.begin(), busy.end(), false), 0) << o.what;
        EXPECT_FALSE(WaitCursor::Showing()) << o.what;
    }
    // The hook refers to the local list, so it has to go before that list does.
    SetWindowPaintHook(window, {});
    // The selection moved by 10 in x and the list by 10 in y, so each operation took effect
    // exactly once.
    EXPECT_EQ(points(p), (Points{{1010, 1010}, {2010, 1010}, {2010, 1510}}));
}

TEST_F(TransformTest, AnglesAndScalesOfTheBadInputList)
{
    struct Case {
        double scale, angle;
        Points expected;
        int result;
    };
    // About (0, 0): the square (100, 0) (200, 0) (200, 100).
    const Case cases[] = {
        {0.0, 725.0, {{100, 9}, {199, 17}, {191, 117}}, 1},
        {0.0, -725.0, {{100, -9}, {199, -17}, {208, 82}}, 1},
        {0.0, 360.0, {{100, 0}, {200, 0}, {200, 100}}, 1},
        {-1.0, 0.0, {{-100, 0}, {-200, 0}, {-200, -100}}, 1},
        {1e12, 0.0, {{100, 0}, {200, 0}, {200, 100}}, 0},
    };
    // A scale of 0 counts as 1 and 725 degrees as 5, which takes (200, 0) to about (199.2, 17.4),
    // rounded to (199, 17). Scale 1e12 would leave 32 bits, so the call returns 0 and the polygon
    // keeps its points.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        SCOPED_TRACE(c.scale);
        const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
        select({p});
        EXPECT_EQ(TransformSelection(window, 0, 0, 0, 0, c.scale, c.scale, c.angle, 1), c.result);
        EXPECT_EQ(points(p), c.expected);
        OBJectDelete(kernel(), p);
    }
    // An empty selection is a success with nothing to do; only the missing window fails.
    select({});
    EXPECT_EQ(TransformSelection(window, 0, 0, 5, 5, 2.0, 2.0, 10.0, 1), 1);
    EXPECT_EQ(TransformSelection(0, 0, 0, 5, 5, 2.0, 2.0, 10.0, 1), 0);
}

// Rotations stay within -1800 to 1800, both ends included: 1750 + 900 = 2650, less 3600 is -950.
// The size follows the second scale and is held between 1 and 32767, so 10 x 0.01 and 10 x -2 both
// end at 1.
TEST_F(TransformTest, TextsTurnInTenthsAndKeepASize)
{
    struct Case {
        int16_t size;
        int32_t rotation;
        double scale, angle;
        int16_t sizeAfter;
        int32_t rotationAfter;
    };
    const Case cases[] = {
        {10, 1750, 1.0, 90.0, 10, -950},
        {10, 0, 0.01, 0.0, 1, 0},
        {10, 0, 1e6, 0.0, 32767, 0},
        {10, 0, -2.0, 0.0, 1, 0},
        {10, -1700, 1.0, -20.5, 10, 1695},
        {10, 100, 1.0, 725.0, 10, 150},
        // A half turn stays on the side the sum lands on.
        {10, 1800, 1.0, -360.0, 10, -1800},
        {10, -1800, 1.0, 360.0, 10, 1800},
        {10, 900, 1.0, 450.0, 10, 1800},
    };
    for (const Case &c : cases) {
        const OBJHANDLE t = text(c.size, c.rotation);
        const OBJHANDLE handles[] = {t};
        EXPECT_EQ(DoOperations2(window, handles, 1, {0, 0}, 0, 0, 0, 1.0, c.scale, 0.0, c.angle, 0), 1);
        int32_t rotation = 0;
        TextObjectRotationGet(kernel(), t, &rotation);
        EXPECT_EQ(rotation, c.rotationAfter) << c.rotation << " + " << c.angle;
        EXPECT_EQ(sizeOf(t), c.sizeAfter) << c.size << " x " << c.scale;
        OBJectDelete(kernel(), t);
    }
}

TEST_F(TransformTest, LegendsAndRastersMoveTheirFirstCorner)
{
    const OBJHANDLE legend = rectangleObject(CLASS_LEGEND, {100, 100, 300, 200});
    const OBJHANDLE raster = rectangleObject(CLASS_BITMAP, {100, 100, 300, 200});
    const OBJHANDLE both[] = {legend, raster};
    // About its own first corner a half turn keeps it.
    EXPECT_EQ(DoOperations2(window, both, 2, {100, 100}, 0, 0, 0, 1.0, 1.0, 0.0, 180.0, 0), 1);
    // The corner is the centre of the turn, so nothing moves; rotating all four corners would have
    // swung the rectangle to the other side.
    EXPECT_EQ(rectOf(legend), (MAP_COORDRECT{100, 100, 300, 200}));
    // About the origin the corner moves and the extent stays.
    EXPECT_EQ(DoOperations2(window, both, 2, {0, 0}, 0, 0, 0, 1.0, 1.0, 0.0, 180.0, 0), 1);
    // The corner (100, 100) goes to (-100, -100), and the extent of 200 by 100 is added to it
    // again.
    EXPECT_EQ(rectOf(raster), (MAP_COORDRECT{-100, -100, 100, 0}));
    // A mirroring scale leaves a rectangle in order.
    expectUndoRule([&] {
        EXPECT_EQ(DoOperations2(window, both, 2, {0, 0}, 0, 0, 0, -1.0, -2.0, 0.0, 0.0, 1), 1);
        Undo_SetNewStep(window, kernel(), UNDO_OP_TRANSFORMATIONS);
    });
    // The corner (-100, -100) becomes (100, 200), and the scaled extent of -200 by -200 puts the
    // other corner at (-100, 0). The sides are then swapped so that the smaller value comes first.
    EXPECT_EQ(rectOf(legend), (MAP_COORDRECT{-100, 0, 100, 200}));
    EXPECT_EQ(DoOperations2(window, both, 0, {0, 0}, 0, 0, 0, 1.0, 1.0, 0.0, 0.0, 0), 1);
}

// A caller's list may still name objects the user discarded (kept hidden
// for undo): they are passed over, so undoing the discard brings each back
// as it went, and the list works on them again once they are back.
TEST_F(TransformTest, DiscardedObjectsInTheListAreLeftAsTheyWent)
{
    const Points ring{{100, 0}, {200, 0}, {200, 100}};
    const OBJHANDLE p = polygon(ring);
    const OBJHANDLE legend = rectangleObject(CLASS_LEGEND, {100, 100, 300, 200});
    const OBJHANDLE both[] = {p, legend};
    for (const OBJHANDLE h : both)
        ASSERT_EQ(Undo_DeleteTree(kernel(), h), 1);
    Undo_SetNewStep(window, kernel(), 3);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), p));
    const std::vector<char> discarded = saved();
    // The shift, doubling and quarter turn would plainly show if they reached either object, and
    // both ways of calling are tried, with undo recording and without.
    for (const int undo : {0, 1}) {
        const int position = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(DoOperations2(window, both, 2, {0, 0}, 1000, 0, 0, 2.0, 2.0, 0.0, 90.0, undo), 1) << undo;
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position) << "nothing recorded, undo " << undo;
        EXPECT_EQ(firstDifference(saved(), discarded), "") << undo;
    }
    // This reaches the discard only because the calls above recorded nothing; a step of theirs
    // would have been undone in its place.
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(points(p), ring) << "back unchanged";
    EXPECT_EQ(rectOf(legend), (MAP_COORDRECT{100, 100, 300, 200}));
    EXPECT_EQ(DoOperations2(window, both, 2, {0, 0}, 1000, 0, 0, 1.0, 1.0, 0.0, 0.0, 0), 1);
    EXPECT_EQ(points(p), (Points{{1100, 0}, {1200, 0}, {1200, 100}})) << "moved once back";
    EXPECT_EQ(rectOf(legend), (MAP_COORDRECT{1100, 100, 1300, 200}));
}

TEST_F(TransformTest, ATurnThatMovesNothingRecordsNothing)
{
    // Objects whose points, corner, rotation and size all round back to
    // what they hold are left as they are: no undo record, so the caller
    // closes no step and the file keeps its bytes.
    const OBJHANDLE p = polygon({{1000, 1000}, {1010, 1000}, {1010, 1010}});
    const OBJHANDLE l = polyline({{1000, 1000}, {1000, 1005}});
    const OBJHANDLE legend = rectangleObject(CLASS_LEGEND, {1000, 1000, 1003, 1002});
    const OBJHANDLE t = text(10, 0);
    const struct {
        const char *name;
        std::vector<OBJHANDLE> objects;
        double scale, angle;
    } cases[] = {
        {"polygon and polyline, a hundredth of a degree", {p, l}, 1.0, 0.01},
        {"legend, a scale a millionth above 1", {legend}, 1.000001, 0.0},
        {"text on the centre, a hundredth of a degree", {t}, 1.0, 0.01},
    };
    // A hundredth of a degree moves a point 10 units away by about 0.002 units and is a tenth of a
    // text's smallest rotation step, while the legend's width of 3 grows to 3.000003. All of these
    // round back to the old values.
    for (const auto &c : cases) {
        // The selection is saved with the map, so it is set before the bytes to compare are taken.
        select(c.objects);
        const std::vector<char> before = saved();
        const int position = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(TransformSelection(window, 1000, 1000, 0, 0, c.scale, c.scale, c.angle, 1), 1) << c.name;
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position) << c.name;
        EXPECT_EQ(DoOperations2(window, c.objects.data(), c.objects.size(), {1000, 1000}, 0, 0, 0, c.scale,
                                c.scale, 0.0, c.angle, 1),
                  1)
            << c.name;
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position) << c.name;
        EXPECT_EQ(firstDifference(saved(), before), "") << c.name;
    }
    // A turn that does move a point is recorded.
    select({p});
    // At 10 degrees the corner (1010, 1000) goes to about (1009.8, 1001.7) and rounds to (1010,
    // 1002), a real change.
    const int position = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(TransformSelection(window, 1000, 1000, 0, 0, 1.0, 1.0, 10.0, 1), 1);
    EXPECT_NE(Undo_GetPositionCurStep(kernel()), position);
}

} // namespace
