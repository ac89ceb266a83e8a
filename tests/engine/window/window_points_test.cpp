/*
 * Drives the window-level calls that make, read, move, copy, search, group and undo objects made
 * of points, with and without heights, and compares what they answer with what the object store
 * holds afterwards. The tests share the fixture's window, kernel, layer and window record, and
 * make their own objects in that layer. Results are checked from two sides: through the getters,
 * and through the bounding rectangles, height ranges, member lists and update region that a write
 * should change or leave alone. Many steps build on the state left by the step before, so the
 * order inside a test matters.
 */
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/undo.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_shapes.h"
#include "engine/window/undo_window.h"
#include "platform/diagnostics.h"
#include "platform/global_memory.h"
#include "tests/engine/window/window_functions_fixture.h"

#include <algorithm>
#include <functional>
#include <cstdint>
#include <vector>

namespace {

using WindowPointsTest = WindowFunctionsTest;

// The corners run up the left side first, which gives the positive area that the orientation tests
// call clockwise. For square(0, 0, 10) the points are (0,0), (0,10), (10,10), (10,0), and the
// indices checked in the tests rely on that order. The sums are not checked, so x + side and y +
// side must fit in 32 bits.
std::vector<MAP_COORDPT> square(int32_t x, int32_t y, int32_t side)
{
    return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
}

// The range starts out empty, with low above high, and the object gets its address in the message.
// An object without heights therefore shows as low greater than high, which is how the tests
// recognise an empty range.
Z_BOUNDS rangeOf(OBJectKernel *kernel, OBJHANDLE object)
{
    Z_BOUNDS r;
    InitZB(&r);
    SendOBJectMessage(kernel, object, object, 0, GRM_GETZRANGE, 0, LPARAM(&r));
    return r;
}

// Takes plain polylines and polygons through creation, capacity-limited reading and the refusals:
// bad counts, a null array, the wrong class, and counts too large to store. A refused call has to
// answer 0, clear the handle it was given and leave the layer's member list as it was.
TEST_F(WindowPointsTest, PlainPointObjectsAreMadeReadAndRefused)
{
    // The second point has the larger x but the smaller y, so the bounding rectangle mixes both
    // points: x from 1 to 30 and y from -4 to 2.
    const MAP_COORDPT two[] = {{1, 2}, {30, -4}};
    // The handle starts at 9 so that the 0 checked after the refused call can only have been
    // written by it.
    OBJHANDLE line = 9;
    EXPECT_EQ(map_polyline_Create(window, &line, two, 0, 0), 0);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(map_polyline_Create(window, &line, nullptr, 2, 0), 0);
    EXPECT_TRUE(children(layer, REF_LAYER_MEMBER).empty()) << "nothing made";
    ASSERT_EQ(map_polyline_Create(window, &line, two, 2, 0), 1);
    MAP_COORDRECT r{};
    map_object_boundrect_Get(window, line, &r);
    EXPECT_EQ(r.x1, 1);
    EXPECT_EQ(r.y1, -4);
    EXPECT_EQ(r.x2, 30);
    EXPECT_EQ(r.y2, 2);

    const auto sq = square(0, 0, 10);
    OBJHANDLE polygon = 0;
    ASSERT_EQ(map_polygon_Create(window, &polygon, sq.data(), 4, 0), 1);
    int32_t total = 0;
    // Zeroed so that an unwanted write shows. The square's third point has x 10, so a 0 in
    // out[2].x proves that copying stopped at the capacity of 2, while the total still tells 4.
    MAP_COORDPT out[4] = {};
    EXPECT_EQ(map_polygon_Get(window, polygon, &total, nullptr, 10), 4) << "null array with a capacity";
    EXPECT_EQ(total, 4);
    EXPECT_EQ(map_polygon_Get(window, polygon, &total, out, 2), 2);
    EXPECT_EQ(out[1].y, 10);
    EXPECT_EQ(out[2].x, 0) << "no point past the capacity";
    EXPECT_EQ(map_polygon_Get(window, line, &total, out, 4), 0) << "a polyline is not a polygon";
    EXPECT_EQ(map_polyline_Set(window, polygon, two, 2, 0), 0);

    // Poly_Set writes points only into polygons and polylines.
    OBJHANDLE text = 0;
    map_text_Create(window, &text, "t", &two[0], nullptr, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0);
    ASSERT_NE(text, 0u);
    // Poly_Set takes its handle by address: one that is not 0 names the object to write, and 0
    // asks for a new object of the given class. The cases below refuse a text and a layer as
    // targets, and text as a class for a new object.
    OBJHANDLE target = text;
    EXPECT_EQ(Poly_Set(window, &target, two, 2, 0, CLASS_POLYGON), 0);
    OBJHANDLE fresh = 0;
    EXPECT_EQ(Poly_Set(window, &fresh, two, 2, 0, CLASS_TEXT), 0);
    EXPECT_EQ(fresh, 0u);
    target = layer;
    EXPECT_EQ(Poly_Set(window, &target, two, 2, 0, CLASS_POLYLINE), 0);
    EXPECT_EQ(Poly_Set(window, &fresh, two, 2, 0, CLASS_POLYLINE), 1);
    EXPECT_NE(fresh, 0u);
    EXPECT_EQ(map_polyline_Create(window, &line, two, 0x7FFFFFFF, 0), 0) << "a count beyond any data space";
    // A count whose bytes pass the first check but not the store's: the
    // object made for them goes again, and none is answered.
    const std::vector<OBJHANDLE> members = children(layer, REF_LAYER_MEMBER);
    // The failures provoked below may be reported as internal errors, so the sink is silenced for
    // their duration. The previous one has to be put back afterwards, or later tests would lose
    // their reports.
    const InternalErrorSink previous = SetInternalErrorSink([](std::string_view) {});
    for (const uint16_t cls : {CLASS_POLYLINE, CLASS_POLYGON}) {
        OBJHANDLE none = 0;
        // INT32_MAX / 8 is 268435455, and at 8 bytes a point that makes 2147483640 bytes, only 7
        // short of the largest signed 32-bit number. The product itself does not overflow, but
        // nothing is left for much else in the block. The array holds just two points, so the
        // refusal must come before the points are copied.
        EXPECT_EQ(Poly_Set(window, &none, two, INT32_MAX / 8, 0, cls), 0) << cls;
        EXPECT_EQ(none, 0u) << "no object answered";
        OBJHANDLE made = 9;
        EXPECT_EQ(map_polygon_Create(window, &made, two, INT32_MAX / 8, 0), 0);
        EXPECT_EQ(made, 0u);
        const int code = cls == CLASS_POLYGON ? OTC_POLYGON : OTC_POLYLINE;
        EXPECT_EQ(OBJECT_Set(window, 1, 0, 0, code, 0, nullptr, INT32_MAX / 8, two, 0, 0, 0, 0, 0, 0), 0u)
            << "the generic setter tells the failure";
        EXPECT_EQ(children(layer, REF_LAYER_MEMBER), members) << "no empty object left in the layer";
    }
    // The same count is aimed at an existing object, with type code 0 because the handle already
    // tells the class. The setter must fail before it touches the record, as the points read back
    // below show.
    EXPECT_EQ(OBJECT_Set(window, 1, 0, fresh, 0, 0, nullptr, INT32_MAX / 8, two, 0, 0, 0, 0, 0, 0), 0u);
    SetInternalErrorSink(previous);
    MAP_COORDPT kept[2] = {};
    EXPECT_EQ(map_polyline_Get(window, fresh, &total, kept, 2), 2)
        << "a line given such points keeps its own";
    EXPECT_EQ(kept[1].x, 30);

    // A record that claims more points than its data space holds is read
    // only as far as the data goes.
    StoreField<uint32_t>(OBJectLock(kernel, polygon), PS_COUNT, 1000000);
    // The stored count now says 1000000. Both the returned number and the total must come out as
    // 4, the number of points the data really has room for.
    MAP_COORDPT many[8] = {};
    EXPECT_EQ(map_polygon_Get(window, polygon, &total, many, 8), 4);
    EXPECT_EQ(total, 4);
}

// Follows one polygon with heights from creation through a move, a change of direction and a
// return to plain points. After the steps that change heights, the ranges of the layer and of the
// root above it are checked too, since a change must travel up both levels.
TEST_F(WindowPointsTest, HeightsEndToEnd)
{
    const MAP3D_COORDPT pts[] = {{0, 0, 5}, {0, 10, 7}, {10, 10, 9}, {10, 0, 11}};
    OBJHANDLE polygon = 0;
    ASSERT_EQ(map3d_polygon_Create(window, &polygon, pts, 4, 0), 1);
    EXPECT_EQ(map3d_is_object_3d(window, polygon), 1);
    // The stored records are 12 bytes and the wanted points 8, so x and y must be picked out
    // record by record. Copied as one block, the numbers 0,0,5,0,10,7,10,10,9,10,0,11 would pair
    // up so that flat[3] became (10,10). The y of 0 checked below rules that out.
    MAP_COORDPT flat[4] = {};
    EXPECT_EQ(map_polygon_Get(window, polygon, nullptr, flat, 4), 4);
    EXPECT_EQ(flat[2].x, 10);
    EXPECT_EQ(flat[3].y, 0) << "x and y of 12-byte points";
    MAP3D_COORDPT back[4] = {};
    EXPECT_EQ(map3d_polygon_Get(window, polygon, nullptr, back, 4), 4);
    EXPECT_EQ(back[3].z, 11);
    EXPECT_EQ(rangeOf(kernel, polygon).low, 5);
    EXPECT_EQ(rangeOf(kernel, layer).high, 11) << "the layer's range widens";
    EXPECT_EQ(rangeOf(kernel, layers).high, 11) << "and so does the root's above it";

    // Moving keeps each z.
    EXPECT_EQ(map_objects_Move(window, &polygon, 1, 3, 4, 0), 1);
    EXPECT_EQ(map3d_polygon_Get(window, polygon, nullptr, back, 4), 4);
    EXPECT_EQ(back[0].x, 3);
    EXPECT_EQ(back[0].y, 4);
    EXPECT_EQ(back[0].z, 5);
    EXPECT_EQ(back[3].z, 11);

    // Orienting reverses whole records: each z stays with its point.
    ASSERT_EQ(m_PolygonClockDirection(window, polygon, 1), 1);
    // After the move the points were (3,4,5), (3,14,7), (13,14,9), (13,4,11). The ring is
    // clockwise and the flag 1 wants the opposite, so the order is reversed and the record
    // (13,4,11) comes first.
    EXPECT_EQ(map3d_polygon_Get(window, polygon, nullptr, back, 4), 4);
    EXPECT_EQ(back[0].z, 11);
    EXPECT_EQ(back[0].x, 13);
    EXPECT_EQ(back[3].z, 5);
    EXPECT_EQ(back[3].x, 3);

    // Plain points drop the heights; the containers' ranges shrink.
    const MAP3D_COORDPT low[] = {{50, 50, 1}, {60, 50, 2}};
    OBJHANDLE other = 0;
    // This line spans heights 1 to 2. While the polygon has heights the layer reaches 11, and once
    // the polygon turns plain this line alone sets the upper end, which gives the 2 expected of
    // the layer and the root.
    ASSERT_EQ(map3d_polyline_Create(window, &other, low, 2, 0), 1);
    const auto sq = square(0, 0, 10);
    ASSERT_EQ(map_polygon_Set(window, polygon, sq.data(), 4, 0), 1);
    EXPECT_EQ(map3d_is_object_3d(window, polygon), 0);
    EXPECT_GT(rangeOf(kernel, polygon).low, rangeOf(kernel, polygon).high) << "an empty range";
    EXPECT_EQ(rangeOf(kernel, layer).high, 2);
    // The layer tells the root the end it had, so the root shrinks as well.
    EXPECT_EQ(rangeOf(kernel, layers).high, 2);
    // The array still holds the heights of the earlier read, 9 at index 1, so a 0 there shows that
    // the getter writes z for plain points rather than leaving it out.
    EXPECT_EQ(map3d_polygon_Get(window, polygon, nullptr, back, 4), 4);
    EXPECT_EQ(back[1].y, 10);
    EXPECT_EQ(back[1].z, 0) << "z 0 for plain points";
    EXPECT_EQ(map3d_polygon_Set(window, other, pts, 4, 0), 0) << "a polyline";
    EXPECT_EQ(map3d_poly_Set(window, layer, pts, 4, 0), 0);
}

// Points with heights the store cannot hold make nothing, answer no object
// and leave an object given them as it was.
TEST_F(WindowPointsTest, PointsWithHeightsTheStoreCannotHoldLeaveNothing)
{
    const MAP3D_COORDPT two[] = {{1, 2, 3}, {30, -4, 5}};
    OBJHANDLE line = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &line, two, 2, 0), 1);
    const std::vector<OBJHANDLE> members = children(layer, REF_LAYER_MEMBER);
    const Z_BOUNDS layerRange = rangeOf(kernel, layer);
    const InternalErrorSink previous = SetInternalErrorSink([](std::string_view) {});
    // Points with heights take 12 bytes, so this count of 178956970 needs 2147483640 bytes. That
    // still fits a signed 32-bit number, which leaves it to the store to refuse.
    constexpr int32_t kTooMany = INT32_MAX / 12;
    const struct {
        const char *what;
        std::function<int(OBJHANDLE *)> call;
    } cases[] = {
        {"polyline", [&](OBJHANDLE *h) { return map3d_polyline_Create(window, h, two, kTooMany, 1); }},
        {"polygon", [&](OBJHANDLE *h) { return map3d_polygon_Create(window, h, two, kTooMany, 0); }},
    };
    for (const auto &c : cases) {
        OBJHANDLE made = 9;
        // With the whole window validated first, an update region found after the call can only
        // come from that call.
        ValidateRect(window, nullptr);
        EXPECT_EQ(c.call(&made), 0) << c.what;
        EXPECT_EQ(made, 0u) << c.what << ": no object answered";
        EXPECT_EQ(children(layer, REF_LAYER_MEMBER), members)
            << c.what << ": no empty object left in the layer";
        RECT pending{};
        EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE)) << c.what << ": nothing painted";
    }
    ValidateRect(window, nullptr);
    EXPECT_EQ(map3d_polyline_Set(window, line, two, kTooMany, 0), 0);
    SetInternalErrorSink(previous);
    MAP3D_COORDPT back[2] = {};
    EXPECT_EQ(map3d_polyline_Get(window, line, nullptr, back, 2), 2);
    EXPECT_EQ(back[1].z, 5) << "the line keeps its points";
    // The line's top height is 5 and nothing else has heights, so the layer's upper end stays at 5
    // only if the refused write left the range alone.
    EXPECT_EQ(rangeOf(kernel, layer).high, layerRange.high);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE)) << "a refused setter paints nothing";
}

// Points at the smallest coordinate or height lie below the empty
// rectangle's and range's starting maximum: an object made of them spans
// exactly them.
TEST_F(WindowPointsTest, PointsAtTheSmallestValuesAreBoundedExactly)
{
    const MAP_COORDPT flat[] = {{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN + 5}};
    OBJHANDLE line = 0;
    ASSERT_EQ(map_polyline_Create(window, &line, flat, 2, 0), 1);
    EXPECT_EQ(ObjectBoundRect(kernel, line), (MAP_COORDRECT{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN + 5}));

    // Both points are the same, so the rectangle has no extent and the range has equal ends. Such
    // an object must still count as having bounds and heights, not as empty.
    const MAP3D_COORDPT deep[] = {{INT32_MIN, 0, INT32_MIN}, {INT32_MIN, 0, INT32_MIN}};
    OBJHANDLE low = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &low, deep, 2, 0), 1);
    EXPECT_EQ(ObjectBoundRect(kernel, low), (MAP_COORDRECT{INT32_MIN, 0, INT32_MIN, 0}));
    EXPECT_EQ(rangeOf(kernel, low).low, INT32_MIN);
    EXPECT_EQ(rangeOf(kernel, low).high, INT32_MIN);
    EXPECT_EQ(rangeOf(kernel, layer).low, INT32_MIN) << "the layer widens to it";

    // The generic setter is given the same two plain points and has to arrive at the same
    // rectangle as map_polyline_Create did.
    const OBJHANDLE generic =
        OBJECT_Set(window, 1, 0, 0, OTC_POLYLINE, 0, nullptr, 2, flat, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(generic, 0u);
    EXPECT_EQ(ObjectBoundRect(kernel, generic),
              (MAP_COORDRECT{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN + 5}));

    Z_BOUNDS r;
    InitZB(&r);
    // The first value put into an empty range has to set both ends. If a value that lowers the low
    // end were not also compared with the high end, the range would stay half empty. The sum of
    // two ranges below has to meet the same rule.
    EXPECT_EQ(z_ToBounds(&r, INT32_MIN), 1);
    EXPECT_EQ(r.low, INT32_MIN);
    EXPECT_EQ(r.high, INT32_MIN);
    InitZB(&r);
    const Z_BOUNDS bottom{INT32_MIN, INT32_MIN};
    EXPECT_EQ(z_SumBounds(&r, &bottom), 1);
    EXPECT_EQ(r.high, INT32_MIN);
}

// A member whose old range is not given may have narrowed: its container
// works its range out again from all its members.
TEST_F(WindowPointsTest, AMemberWithoutItsOldRangeHasItsContainerRecomputed)
{
    const MAP3D_COORDPT low[] = {{0, 0, 1}, {10, 0, 5}};
    const MAP3D_COORDPT high[] = {{0, 10, 1}, {10, 10, 10}};
    OBJHANDLE a = 0, b = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &a, low, 2, 0), 1);
    ASSERT_EQ(map3d_polyline_Create(window, &b, high, 2, 0), 1);
    ASSERT_EQ(rangeOf(kernel, layer).high, 10);
    // Only the stored range of b is replaced here and its points stay as they are. The container
    // hears of it through the separate z_UpdateBounds call. With a at 1 to 5 and b now at 1 to 3,
    // the recomputed layer is 1 to 5.
    const Z_BOUNDS narrowed{1, 3};
    SendOBJectMessage(kernel, b, b, 0, GRM_SETZRANGE, 0, LPARAM(&narrowed));
    z_UpdateBounds(kernel, b, layer, uint16_t(REF_LAYER_MEMBER ^ 1), nullptr);
    EXPECT_EQ(rangeOf(kernel, layer).low, 1);
    EXPECT_EQ(rangeOf(kernel, layer).high, 5) << "the highest member's top, not the old one";
    // With its old range given, a member that grows widens the container.
    const Z_BOUNDS grown{1, 7}, before = narrowed;
    // The member goes from 1..3 to 1..7 and the other one still covers 1..5, so the layer's upper
    // end rises to 7 and its lower end stays at 1.
    SendOBJectMessage(kernel, b, b, 0, GRM_SETZRANGE, 0, LPARAM(&grown));
    z_UpdateBounds(kernel, b, layer, uint16_t(REF_LAYER_MEMBER ^ 1), &before);
    EXPECT_EQ(rangeOf(kernel, layer).low, 1);
    EXPECT_EQ(rangeOf(kernel, layer).high, 7);
}

// A group's and a layer's height range is the union of what they hold:
// a member with heights that joins widens it, one that leaves at an end
// narrows it to the others, and members without heights add nothing.
TEST_F(WindowPointsTest, ContainersHoldTheHeightsOfTheirMembers)
{
    const MAP3D_COORDPT lowPoints[] = {{0, 0, 5}, {10, 0, 9}};
    const MAP3D_COORDPT highPoints[] = {{0, 10, 20}, {10, 10, 30}};
    OBJHANDLE low = 0, high = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &low, lowPoints, 2, 0), 1);
    ASSERT_EQ(map3d_polyline_Create(window, &high, highPoints, 2, 0), 1);
    // A line without heights joins the group together with the others and stays to the end. It
    // keeps the group from running out of members, so the empty range checked later comes from a
    // group that still holds something.
    const MAP_COORDPT flatPoints[] = {{0, 20}, {10, 20}};
    OBJHANDLE flat = 0;
    ASSERT_EQ(map_polyline_Create(window, &flat, flatPoints, 2, 0), 1);
    const OBJHANDLE group = GroupCreate(&rec, "g");
    ASSERT_NE(group, 0u);
    const OBJHANDLE other = CreateLayerOBJect(kernel, layers, 77, "other");
    ASSERT_NE(other, 0u);
    // The aspect holds other lists of the document too: its range is only
    // known to hold the group's.
    enum Check { EXACT, EMPTY, HOLDS };
    // One stage of the scenario: act changes the membership and must answer 1, then the range of
    // the container is read and compared in the way that check says. For EMPTY the two expected
    // heights are not used.
    struct Step {
        const char *what;
        std::function<int()> act;
        OBJHANDLE container;
        Check check;
        int32_t lowest, highest;
    };
    // The stages build on each other and cannot be reordered. The low line spans 5 to 9 and the
    // high one 20 to 30, so the group goes from 5..9 to 5..30, back to 5..9 and then to empty, as
    // the lines join and leave.
    const Step steps[] = {
        {"one without heights and one with join",
         [&] { return PutInGroup(kernel, flat, group) && PutInGroup(kernel, low, group); }, group, EXACT, 5,
         9},
        {"a higher one", [&] { return PutInGroup(kernel, high, group); }, group, EXACT, 5, 30},
        {"the aspect holds the group's", [] { return 1; }, aspect, HOLDS, 5, 30},
        {"the higher one leaves", [&] { return PutInGroup(kernel, high, aspect); }, group, EXACT, 5, 9},
        {"the lower one leaves", [&] { return PutInGroup(kernel, low, aspect); }, group, EMPTY, 0, 0},
        {"the aspect holds them itself", [] { return 1; }, aspect, HOLDS, 5, 30},
        {"a member moves to another layer",
         [&] {
             // The new layer takes the line before the old one gives it up, so a layer holds it
             // throughout. If the insertion fails, the && skips the removal and the line stays
             // where it was.
             return int(InsertLayerRef(kernel, high, other) != OBJ_INVALID &&
                        RemoveReference(kernel, layer, REF_LAYER_MEMBER, high) != OBJ_INVALID);
         },
         other, EXACT, 20, 30},
        {"the layer it left", [] { return 1; }, layer, EXACT, 5, 9},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // A stage that fails ends the test, because the ranges expected later assume that its
        // change of membership took place.
        ASSERT_EQ(s.act(), 1);
        const Z_BOUNDS r = rangeOf(kernel, s.container);
        switch (s.check) {
        case EXACT:
            EXPECT_EQ(r.low, s.lowest);
            EXPECT_EQ(r.high, s.highest);
            break;
        case EMPTY:
            EXPECT_GT(r.low, r.high) << r.low << ".." << r.high;
            break;
        case HOLDS:
            // Other content of the aspect may pull the low end further down, so only an upper
            // limit is set for it. The high end is still compared exactly.
            EXPECT_LE(r.low, s.lowest);
            EXPECT_EQ(r.high, s.highest);
            break;
        }
    }
}

// Takes the generic pair through its ways of being addressed: by object handle, or by a type code
// when the handle is 0. Setting answers the object's handle, or 0 on refusal, while reading an
// object answers its type code.
TEST_F(WindowPointsTest, GenericSetterAndGetterByTypeCode)
{
    EXPECT_EQ(OBJECT_Set(window, 1, 0, 0, OTC_LAYER, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0), layer)
        << "the active layer, nothing made";
    EXPECT_EQ(OBJECT_Set(window, 1, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(OBJECT_Set(window, 1, 0, 0, OTC_ID, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0), 0u) << "a list";
    const auto sq = square(0, 0, 10);
    const OBJHANDLE polygon =
        OBJECT_Set(window, 1, 1, 0, OTC_POLYGON, 0, nullptr, 4, sq.data(), 0, 0, 0, 0, 0, 0);
    ASSERT_NE(polygon, 0u);
    EXPECT_EQ(map_object_layer_Get(window, polygon), layer);
    // The group is made straight from a list of children, here a single polygon, with no points
    // given. The polygon keeps its place in the layer and gains the group as a second holder.
    const OBJHANDLE group = OBJECT_Set(window, 1, 0, 0, OTC_GROUP, 1, &polygon, 0, nullptr, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(map_object_group_Get(window, polygon), group);

    int32_t childCount = 0;
    int32_t pointCount = 0;
    OBJHANDLE kids[2] = {};
    MAP_COORDPT pts[4] = {};
    EXPECT_EQ(OBJECT_Get(window, 2, 0, group, 0, &childCount, kids, &pointCount, pts, 0, 0, 0, 0, 0, 0),
              uint32_t(OTC_GROUP));
    EXPECT_EQ(childCount, 1);
    EXPECT_EQ(kids[0], polygon);
    // The point count goes in as the room in the array and comes out as the number delivered. With
    // 3 going in, the square's fourth point, whose x is 10, must not be written, so pts[3].x stays
    // 0.
    pointCount = 3;
    EXPECT_EQ(OBJECT_Get(window, 2, 0, polygon, 0, nullptr, nullptr, &pointCount, pts, 0, 0, 0, 0, 0, 0),
              uint32_t(OTC_POLYGON));
    EXPECT_EQ(pointCount, 3);
    EXPECT_EQ(pts[2].x, 10);
    EXPECT_EQ(pts[3].x, 0);
    // A count of 0 going in does not mean that there is no room: points are still delivered, so
    // the array must be large enough for them. With 3 instead of 2 as the second argument, the
    // polygon answers two points instead of four.
    pointCount = 0;
    EXPECT_EQ(OBJECT_Get(window, 3, 0, polygon, 0, nullptr, nullptr, &pointCount, pts, 0, 0, 0, 0, 0, 0),
              uint32_t(OTC_POLYGON));
    EXPECT_EQ(pointCount, 2);
    EXPECT_EQ(pts[1].x, 10);
    EXPECT_EQ(OBJECT_Get(window, 2, 0, 0, OTC_LAYER, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0),
              layer);
    EXPECT_EQ(OBJECT_Get(window, 13, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0), window);

    // Heights are read point by point.
    const MAP3D_COORDPT p3[] = {{1, 2, 3}, {4, 5, 6}};
    OBJHANDLE line = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &line, p3, 2, 0), 1);
    // The records hold 1,2,3,4,5,6. Copied as a block into points of two numbers, the second point
    // would read (3,4). The expected (4,5) shows that each z is skipped.
    pointCount = 0;
    EXPECT_EQ(OBJECT_Get(window, 2, 0, line, 0, nullptr, nullptr, &pointCount, pts, 0, 0, 0, 0, 0, 0),
              uint32_t(OTC_POLYLINE));
    EXPECT_EQ(pointCount, 2);
    EXPECT_EQ(pts[1].x, 4);
    EXPECT_EQ(pts[1].y, 5);
}

// Ellipses and circles are stored as polygons with a chosen number of corners. Checks where the
// corners fall, that three corners are enough, and that unusable sizes, counts and a null window
// answer 0.
TEST_F(WindowPointsTest, EllipsesAndCircles)
{
    const OBJHANDLE e = map_Ellipse_Create_AsPolygon(window, 0, 0, 10, 5, 4, 0.0);
    ASSERT_NE(e, 0u);
    MAP_COORDPT pts[4] = {};
    ASSERT_EQ(map_polygon_Get(window, e, nullptr, pts, 4), 4);
    // Four corners on radii 10 and 5 without rotation fall at quarter turns, starting on the
    // positive x axis. The comparison below allows a difference of 1 for rounding to whole
    // coordinates.
    const MAP_COORDPT want[] = {{10, 0}, {0, 5}, {-10, 0}, {0, -5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pts[i].x, want[i].x, 1);
        EXPECT_NEAR(pts[i].y, want[i].y, 1);
    }
    EXPECT_NE(map_Circle_Create_AsPolygon(window, 5, 5, 10, 3), 0u);
    const struct {
        int32_t r;
        uint32_t n;
    } refused[] = {{10, 2}, {0, 12}, {INT32_MAX, 8}, {10, 0}, {10, 0xFFFFFFFFu}};
    // The centre lies 5 short of the largest x, so a radius of 10 would reach 5 beyond the 32-bit
    // plane, and the largest radius far beyond it.
    for (const auto &c : refused)
        EXPECT_EQ(map_Circle_Create_AsPolygon(window, INT32_MAX - 5, 0, c.r, c.n), 0u) << c.r << " " << c.n;
    EXPECT_EQ(map_Circle_Create_AsPolygon(HWND(0), 0, 0, 10, 8), 0u);
}

// A clockwise ring (positive area) stays for the wanted flag 0; the other
// direction is reversed; the flag 1 gives the opposite.
TEST_F(WindowPointsTest, OrientationFollowsTheWantedFlag)
{
    // The second ring is the same square walked the other way round. With both flags this gives
    // four cases, two in which the ring already lies as wanted and two in which it must be
    // reversed.
    const std::vector<MAP_COORDPT> rings[] = {square(0, 0, 10), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    for (int flag : {0, 1})
        for (const auto &ring : rings) {
            OBJHANDLE polygon = 0;
            ASSERT_EQ(map_polygon_Create(window, &polygon, ring.data(), 4, 0), 1);
            ASSERT_EQ(m_PolygonClockDirection(window, polygon, flag), 1);
            MAP_COORDPT pts[4];
            map_polygon_Get(window, polygon, nullptr, pts, 4);
            const double area = SetOfLinesegmentArea(4, pts);
            // An area of exactly 0 fails for either flag, so a ring that collapsed while being
            // reversed would be noticed too.
            EXPECT_EQ(flag == 0 ? area > 0 : area < 0, true) << "flag " << flag;
            // Applies when the ring given already had the wanted direction, and then the order of
            // its points must be untouched. Reversed, the clockwise square would have x 10 at
            // index 1 instead of 0.
            if ((SetOfLinesegmentArea(4, ring.data()) > 0) == (flag == 0)) {
                EXPECT_EQ(pts[1].x, ring[1].x) << "already so: unchanged";
            }
        }
}

// The point (7,7) lies inside both squares, 0 to 10 and 5 to 15, and is also the first point of
// the line, so there are three hits. The count tells all of them while the return value tells how
// many were copied, which is 1 for a capacity of 1.
TEST_F(WindowPointsTest, ContainmentCountsAllAndCopiesToCapacity)
{
    const auto a = square(0, 0, 10), b = square(5, 5, 10);
    OBJHANDLE pa = 0, pb = 0, line = 0;
    map_polygon_Create(window, &pa, a.data(), 4, 0);
    map_polygon_Create(window, &pb, b.data(), 4, 0);
    const MAP_COORDPT seg[] = {{7, 7}, {40, 40}};
    map_polyline_Create(window, &line, seg, 2, 0);
    const MAP_COORDPT p{7, 7};
    int32_t count = 0;
    OBJHANDLE out[4] = {};
    EXPECT_EQ(map_get_ContainPoint(window, &p, &count, out, 1), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(map_get_ContainPoint(window, &p, &count, out, 4), 3);
    EXPECT_EQ(map_get_ContainPoint(window, &p, &count, nullptr, 4), 0);
    EXPECT_EQ(map_get_ContainPoint(window, nullptr, &count, out, 4), 0);
    const MAP_COORDPT outside{100, 100};
    EXPECT_EQ(map_get_ContainPoint(window, &outside, &count, out, 4), 0);
    EXPECT_EQ(count, 0);
}

// The large square spans 0 to 100, the small one at 10 to 15 lies wholly within it, and the one
// from 90 to 110 crosses its border. Enclosed must therefore find only the small one and
// Neighbours only the crossing one.
TEST_F(WindowPointsTest, EnclosedAndNeighbours)
{
    const auto big = square(0, 0, 100), small = square(10, 10, 5), across = square(90, 90, 20);
    OBJHANDLE pBig = 0, pSmall = 0, pAcross = 0;
    map_polygon_Create(window, &pBig, big.data(), 4, 0);
    map_polygon_Create(window, &pSmall, small.data(), 4, 0);
    map_polygon_Create(window, &pAcross, across.data(), 4, 0);
    int32_t found = 0;
    OBJHANDLE out[4] = {};
    EXPECT_EQ(map_get_Enclosed(window, &pBig, 1, &found, out, 4), 1);
    EXPECT_EQ(out[0], pSmall);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(map_get_Neighbours(window, &pBig, 1, &found, out, 4), 1);
    EXPECT_EQ(out[0], pAcross);
    // With a capacity of 0 the result pointer is taken as the place for a global memory handle
    // instead of an array. The call allocates the block, and the caller owns it and has to free
    // it.
    HGLOBAL block = 0;
    EXPECT_EQ(map_get_Enclosed(window, &pBig, 1, &found, &block, 0), 1);
    ASSERT_NE(block, HGLOBAL(0));
    GlobalFree(block);
    EXPECT_EQ(map_get_Enclosed(window, nullptr, 1, &found, out, 4), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, pBig), CLASS_POLYGON) << "the temporary group leaves it";

    // Discarded (kept, hidden, for its undo), the polygon encloses and
    // touches nothing; given back, it does again.
    ASSERT_EQ(Undo_DeleteOBJect(kernel, pBig), 1);
    // Closes the deletion as an undo step of its own, which the Undo_Undo below takes back as a
    // whole.
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    for (const auto collect : {map_get_Enclosed, map_get_Neighbours}) {
        // Starts at -1 so that the 0 checked below shows that the count is written even when
        // nothing is found.
        found = -1;
        EXPECT_EQ(collect(window, &pBig, 1, &found, out, 4), 0);
        EXPECT_EQ(found, 0);
    }
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(map_get_Enclosed(window, &pBig, 1, &found, out, 4), 1);
    EXPECT_EQ(out[0], pSmall);
}

// A zero shift means different things to the two calls: moving by nothing changes nothing and
// answers 0, while copying by nothing still makes a copy. The array given to the copy is input and
// output at once, its handles being replaced by those of the copies.
TEST_F(WindowPointsTest, MoveAndCopyWithAZeroShift)
{
    const auto sq = square(0, 0, 10);
    OBJHANDLE polygon = 0;
    map_polygon_Create(window, &polygon, sq.data(), 4, 0);
    EXPECT_EQ(map_objects_Move(window, &polygon, 1, 0, 0, 0), 0);
    OBJHANDLE copies[] = {polygon};
    EXPECT_EQ(map_objects_Copy(window, copies, 1, 0, 0, 0), 1);
    ASSERT_NE(copies[0], polygon);
    MAP_COORDPT pts[4];
    ASSERT_EQ(map_polygon_Get(window, copies[0], nullptr, pts, 4), 4);
    EXPECT_EQ(pts[2].x, 10) << "the copy lies on its original";
    EXPECT_EQ(map_object_layer_Get(window, copies[0]), layer);
    OBJHANDLE moved[] = {polygon};
    EXPECT_EQ(map_objects_Copy(window, moved, 1, 5, 0, 0), 1);
    map_polygon_Get(window, moved[0], nullptr, pts, 4);
    EXPECT_EQ(pts[2].x, 15);
    EXPECT_EQ(map_objects_Move(window, nullptr, 1, 1, 1, 0), 0);
    EXPECT_EQ(map_objects_Copy(HWND(0), moved, 1, 1, 1, 0), 0);
}

// A shift that would carry one object of the array off the 32-bit plane
// moves none of them and copies none: 0, the array as it was, nothing new
// in the layer, the map not marked. Without that object the shift goes.
TEST_F(WindowPointsTest, MoveAndCopyThatWouldLeaveThePlaneDoNothing)
{
    // The far square reaches from INT32_MAX - 20 to INT32_MAX - 10, so a shift of 100 would carry
    // it past the largest coordinate, while the near one could go to 100 without trouble.
    const auto near = square(0, 0, 10), far = square(INT32_MAX - 20, 0, 10);
    OBJHANDLE a = 0, b = 0;
    ASSERT_EQ(map_polygon_Create(window, &a, near.data(), 4, 0), 1);
    ASSERT_EQ(map_polygon_Create(window, &b, far.data(), 4, 0), 1);
    const auto pointsOf = [this](OBJHANDLE h) {
        std::vector<MAP_COORDPT> p(4);
        EXPECT_EQ(map_polygon_Get(window, h, nullptr, p.data(), 4), 4);
        return p;
    };
    const auto same = [](const std::vector<MAP_COORDPT> &x, const std::vector<MAP_COORDPT> &y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](MAP_COORDPT p, MAP_COORDPT q) { return p.x == q.x && p.y == q.y; });
    };
    const std::vector<MAP_COORDPT> aWas = pointsOf(a), bWas = pointsOf(b);
    const size_t members = children(layer, REF_LAYER_MEMBER).size();
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        // The mark is cleared first, so that finding it set after the call would mean that the
        // refused call had set it.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        // The object that could move stands first in the array. A call that shifted the objects
        // one by one, testing each on its turn, would have moved or copied this one before it met
        // the second, so the whole array has to be tested beforehand.
        OBJHANDLE both[] = {a, b};
        EXPECT_EQ(copy ? map_objects_Copy(window, both, 2, 100, 0, 0)
                       : map_objects_Move(window, both, 2, 100, 0, 0),
                  0);
        EXPECT_EQ(both[0], a);
        EXPECT_EQ(both[1], b);
        EXPECT_TRUE(same(pointsOf(a), aWas));
        EXPECT_TRUE(same(pointsOf(b), bWas));
        EXPECT_EQ(children(layer, REF_LAYER_MEMBER).size(), members);
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    }
    // The copy replaces only the entry in this array, and a itself stays at 0. That is why the
    // move after it, given a, also ends at 100.
    OBJHANDLE one[] = {a};
    EXPECT_EQ(map_objects_Copy(window, one, 1, 100, 0, 0), 1);
    EXPECT_NE(one[0], a);
    EXPECT_EQ(pointsOf(one[0])[0].x, 100);
    EXPECT_EQ(map_objects_Move(window, &a, 1, 100, 0, 0), 1);
    EXPECT_EQ(pointsOf(a)[0].x, 100);
}

// The writers of this interface announce a change with GRM_INVALIDATE, which
// tells the holders but paints nothing: each writer asks for the repaint of
// where the object stood and where it stands, and a refused call for none.
TEST_F(WindowPointsTest, WritersRepaintWhatTheyChange)
{
    const auto sq = square(0, 0, 10);
    const auto moved = square(500, 500, 20);
    const MAP_COORDPT two[] = {{1, 2}, {30, -4}};
    const MAP3D_COORDPT high[] = {{5, 5, 7}, {60, 9, 8}};
    const MAP3D_COORDPT highAnchor{700, 700, 3};
    const MAP_COORDPT anchor{40, 40};
    OBJHANDLE polygon = 0, line = 0, line3d = 0, text = 0;
    ASSERT_EQ(map_polygon_Create(window, &polygon, sq.data(), 4, 0), 1);
    ASSERT_EQ(map_polyline_Create(window, &line, two, 2, 0), 1);
    ASSERT_EQ(map3d_polyline_Create(window, &line3d, high, 2, 0), 1);
    ASSERT_EQ(map_text_Create(window, &text, "abc", &anchor, nullptr, 12, 0, 0xFFFFFFFF, 0, 0, 0, 0), 1);
    ASSERT_NE(text, 0u);
    // Poly_Set gets a handle of 0 and so makes a new line. The copying case starts from the
    // polygon's handle and has it replaced by that of the copy, which leaves the polygon variable
    // usable for the later cases.
    OBJHANDLE fresh = 0, copied = polygon;

    // A single flag serves for two expectations: a call that paints must also answer success, and
    // one that does not must answer 0. The cases run in order on the same objects, so the copy
    // made by 50 is taken from the polygon where the first case put it.
    const struct {
        const char *what;
        std::function<int()> call;
        bool paints;
    } cases[] = {
        {"polygon given new points", [&] { return map_polygon_Set(window, polygon, moved.data(), 4, 0); },
         true},
        {"polyline made by Poly_Set", [&] { return Poly_Set(window, &fresh, two, 2, 0, CLASS_POLYLINE); },
         true},
        {"polygon points refused for a polyline",
         [&] { return map_polygon_Set(window, line, moved.data(), 4, 0); }, false},
        {"points with heights", [&] { return map3d_polyline_Set(window, line3d, high, 2, 0); }, true},
        {"points written by OBJECT_Set",
         [&] { return OBJECT_Set(window, 1, 0, line, 0, 0, nullptr, 2, sq.data(), 0, 0, 0, 0, 0, 0) != 0; },
         true},
        {"objects moved", [&] { return map_objects_Move(window, &line, 1, 100, 100, 0); }, true},
        {"no shift moves nothing", [&] { return map_objects_Move(window, &line, 1, 0, 0, 0); }, false},
        {"objects copied aside", [&] { return map_objects_Copy(window, &copied, 1, 50, 0, 0); }, true},
        {"text set elsewhere",
         [&] {
             const MAP_COORDPT far{900, 900};
             return map_text_Set(window, text, "abc", &far, nullptr, 0, -1, 0xFFFFFFFF, 0, 0, 0, 0);
         },
         true},
        {"text set with its height",
         [&] {
             return map3d_text_Set(window, text, "xyz", &highAnchor, nullptr, 0, -1, 0xFFFFFFFF, 0, 0, 0, 0);
         },
         true},
        {"a polygon is no text",
         [&] { return map_text_Set(window, polygon, "abc", &anchor, nullptr, 0, -1, 0, 0, 0, 0, 0); }, false},
    };
    for (const auto &c : cases) {
        // Clears what creating the objects or the previous case left to be painted, so that the
        // update region belongs to the current call alone.
        ValidateRect(window, nullptr);
        const int done = c.call();
        EXPECT_EQ(done != 0, c.paints) << c.what;
        RECT pending{};
        EXPECT_EQ(GetUpdateRect(window, &pending, FALSE) != FALSE, c.paints) << c.what;
    }
}

// Marks a polygon as having no bridge, writes points to it through one of the setters and expects
// the mark to be gone. A mark that stayed would make the display skip the test and miss a hole in
// the new points.
TEST_F(WindowPointsTest, PointWritersLetTheDisplayLookForBridgesAgain)
{
    // A polygon the display found without a hole's bridge carries a flag
    // that spares it the test; points written anew may hold a bridge.
    const auto sq = square(0, 0, 10);
    // One ring describes a square of 100 with a hole from 40 to 60. It leaves the border at
    // (50,100), goes down to (50,60), walks round the hole and returns by the same two points, so
    // that edge is passed twice and forms the bridge.
    const std::vector<MAP_COORDPT> holed{{0, 0},   {100, 0}, {100, 100}, {50, 100}, {50, 60},  {40, 60},
                                         {40, 40}, {60, 40}, {60, 60},   {50, 60},  {50, 100}, {0, 100}};
    // These points hold no bridge and are later written again unchanged. The mark must go even
    // then, since the setters are expected to clear it on a write without regard to what the
    // points are.
    const MAP3D_COORDPT high[] = {{0, 0, 1}, {0, 9, 1}, {9, 9, 1}, {9, 0, 1}};
    OBJHANDLE polygon = 0, polygon3d = 0;
    ASSERT_EQ(map_polygon_Create(window, &polygon, sq.data(), 4, 0), 1);
    ASSERT_EQ(map3d_polygon_Create(window, &polygon3d, high, 4, 0), 1);
    const auto flagged = [&](OBJHANDLE h) {
        return SendOBJectMessage(kernel, h, h, 0, GRM_GETFLAGS, GF_NOBRIDGE, 0) != 0;
    };
    const struct {
        const char *what;
        OBJHANDLE object;
        std::function<int()> call;
    } cases[] = {
        {"map_polygon_Set", polygon,
         [&] { return map_polygon_Set(window, polygon, holed.data(), int32_t(holed.size()), 0); }},
        {"Poly_Set", polygon,
         [&] {
             // Poly_Set takes the handle by address, so a local copy is passed and the captured
             // variable stays out of its reach.
             OBJHANDLE h = polygon;
             return Poly_Set(window, &h, holed.data(), int32_t(holed.size()), 0, CLASS_POLYGON);
         }},
        {"map3d_polygon_Set", polygon3d, [&] { return map3d_polygon_Set(window, polygon3d, high, 4, 0); }},
    };
    for (const auto &c : cases) {
        // The mark is set by hand in place of a display pass and then confirmed, so a missing mark
        // afterwards must be the setter's doing.
        SendOBJectMessage(kernel, c.object, c.object, 0, GRM_SETFLAGS, GF_NOBRIDGE, 0xFFFF);
        ASSERT_TRUE(flagged(c.object)) << c.what;
        ASSERT_NE(c.call(), 0) << c.what;
        EXPECT_FALSE(flagged(c.object)) << c.what;
    }
}

} // namespace

namespace {

// A group held by another passes its members' heights up: the enclosing
// group widens with a member that rises, and narrows again when it sinks.
TEST_F(WindowPointsTest, NestedGroupsFollowTheHeightsOfTheirMembers)
{
    // The low line, 5 to 9, goes into the inner group. The mid line, 6 to 8, goes into the outer
    // group beside the inner one and lies within that range, so at first it has no influence on
    // the outer ends.
    const MAP3D_COORDPT lowPoints[] = {{0, 0, 5}, {10, 0, 9}};
    const MAP3D_COORDPT midPoints[] = {{0, 10, 6}, {10, 10, 8}};
    OBJHANDLE low = 0, mid = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &low, lowPoints, 2, 0), 1);
    ASSERT_EQ(map3d_polyline_Create(window, &mid, midPoints, 2, 0), 1);
    const OBJHANDLE inner = GroupCreate(&rec, "inner");
    const OBJHANDLE outer = GroupCreate(&rec, "outer");
    ASSERT_NE(inner, 0u);
    ASSERT_NE(outer, 0u);
    ASSERT_EQ(PutInGroup(kernel, low, inner), 1);
    ASSERT_EQ(PutInGroup(kernel, inner, outer), 1);
    ASSERT_EQ(PutInGroup(kernel, mid, outer), 1);
    // The helper is called for several stages, so a failure inside it reports the same place each
    // time. The traces set in the blocks below tell which stage it was.
    const auto expectRange = [&](OBJHANDLE container, int32_t lowest, int32_t highest) {
        const Z_BOUNDS r = rangeOf(kernel, container);
        EXPECT_EQ(r.low, lowest);
        EXPECT_EQ(r.high, highest);
    };
    {
        SCOPED_TRACE("as grouped");
        expectRange(inner, 5, 9);
        expectRange(outer, 5, 9);
    }
    const MAP3D_COORDPT risen[] = {{0, 0, 5}, {10, 0, 40}};
    ASSERT_EQ(map3d_polyline_Set(window, low, risen, 2, 0), 1);
    {
        SCOPED_TRACE("the member rose");
        expectRange(inner, 5, 40);
        expectRange(outer, 5, 40);
    }
    // Both heights become 7, so the inner group shrinks to 7..7. The outer group is the union of
    // that with the mid line's 6..8 and ends at 6..8, which shows that it is worked out from its
    // members and not copied from the inner group.
    const MAP3D_COORDPT sunk[] = {{0, 0, 7}, {10, 0, 7}};
    ASSERT_EQ(map3d_polyline_Set(window, low, sunk, 2, 0), 1);
    {
        SCOPED_TRACE("the member sank");
        expectRange(inner, 7, 7);
        expectRange(outer, 6, 8);
    }
}

// What Undo gives back of a line with heights, its containers' ranges
// follow: a change of its heights undone narrows the layer and the group
// back, a deletion undone widens them again.
TEST_F(WindowPointsTest, UndoneHeightsAreTheContainersRangesAgain)
{
    rec.undoEnabled = 1;
    // The line spans 5 to 9 and the other one 6 to 8, so as long as the line is there it alone
    // sets both ends of the layer. The group holds only the line, which is why both containers are
    // expected to show the same range.
    const MAP3D_COORDPT lowPoints[] = {{0, 0, 5}, {10, 0, 9}};
    const MAP3D_COORDPT otherPoints[] = {{0, 10, 6}, {10, 10, 8}};
    OBJHANDLE line = 0, other = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &line, lowPoints, 2, 0), 1);
    ASSERT_EQ(map3d_polyline_Create(window, &other, otherPoints, 2, 0), 1);
    const OBJHANDLE group = GroupCreate(&rec, "g");
    ASSERT_NE(group, 0u);
    ASSERT_EQ(PutInGroup(kernel, line, group), 1);
    const auto expectRanges = [&](int32_t layerLow, int32_t layerHigh, int32_t groupLow, int32_t groupHigh) {
        const Z_BOUNDS l = rangeOf(kernel, layer), g = rangeOf(kernel, group);
        EXPECT_EQ(l.low, layerLow);
        EXPECT_EQ(l.high, layerHigh);
        EXPECT_EQ(g.low, groupLow);
        EXPECT_EQ(g.high, groupHigh);
    };
    {
        SCOPED_TRACE("as made");
        expectRanges(5, 9, 5, 9);
    }

    const MAP3D_COORDPT risen[] = {{0, 0, 1}, {10, 0, 40}};
    // The line is handed to undo before its points are written, so that the old state can be kept.
    // Closing the step afterwards makes the whole change one unit for map_Undo and map_Redo.
    ASSERT_EQ(Undo_ChangeObject(kernel, line), 1);
    ASSERT_EQ(map3d_polyline_Set(window, line, risen, 2, 0), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_MOVING), 1);
    {
        SCOPED_TRACE("risen");
        expectRanges(1, 40, 1, 40);
    }
    ASSERT_EQ(map_Undo(window), 1);
    {
        SCOPED_TRACE("the change undone");
        expectRanges(5, 9, 5, 9);
    }
    ASSERT_EQ(map_Redo(window), 1);
    {
        SCOPED_TRACE("and redone");
        expectRanges(1, 40, 1, 40);
    }

    // The deletion is closed as its own step, so the single undo that follows brings the line back
    // with the redone heights 1 to 40 and not with the first ones.
    ASSERT_NE(Undo_DeleteTree(kernel, line), 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    ASSERT_FALSE(IsOBJectInDocument(kernel, line));
    {
        SCOPED_TRACE("deleted");
        // Without the line only the other one's heights remain in the layer, 6 to 8, so both ends
        // have to move inwards.
        const Z_BOUNDS l = rangeOf(kernel, layer);
        EXPECT_EQ(l.low, 6);
        EXPECT_EQ(l.high, 8);
    }
    ASSERT_EQ(map_Undo(window), 1);
    ASSERT_TRUE(IsOBJectInDocument(kernel, line));
    // The same handle is valid again after the undo, and the group holds exactly this one member:
    // the line is neither lost from it nor entered twice.
    EXPECT_EQ(children(group, REF_GROUP_MEMBER), std::vector<OBJHANDLE>{line});
    {
        // Only the line's presence in the layer is asked for, not its position among the members.
        const std::vector<OBJHANDLE> held = children(layer, REF_LAYER_MEMBER);
        EXPECT_NE(std::find(held.begin(), held.end(), line), held.end());
        Z_BOUNDS r = rangeOf(kernel, line);
        EXPECT_EQ(r.low, 1);
        EXPECT_EQ(r.high, 40);
    }
    {
        SCOPED_TRACE("the deletion undone");
        expectRanges(1, 40, 1, 40);
    }
}

} // namespace
