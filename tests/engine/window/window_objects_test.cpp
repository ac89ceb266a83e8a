/*
 * Exercises the functions that act on a map window and its objects through handles, then compares
 * their answers with what the kernel, the window record or the getters report afterwards. Tests on
 * the shared fixture use its window, kernel handle and layer, and add objects to them as they
 * need; the rectangle, height-range and trace tests need no window. Where undo matters, a change
 * is made, closed as a step with Undo_SetNewStep and only then reverted, so that order must stay.
 * Out parameters often start at a value the call should not leave there, which shows whether it
 * wrote them. Repaint tests empty the window's pending update region before each call, so what is
 * pending afterwards belongs to that call.
 */
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/identifiers.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_shapes.h"
#include "engine/view/text/window_text.h"
#include "engine/window/window_stubs.h"
#include "engine/window/page_setup/page_set.h"
#include "engine/window/undo_window.h"
#include "engine/geometry/point_set.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/window_view.h"
#include "tests/engine/window/window_functions_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <string>
#include <cstring>
#include <limits>

namespace {

using WindowObjectsFnTest = WindowFunctionsTest;

// Follows one polygon from its layer and bounds to its deletion, with handle 0, a null pointer and
// a null window tried beside the valid calls. The answer for handle 0 depends on the function: no
// layer for map_object_layer_Get, but the whole map for map_object_boundrect_Get.
TEST_F(WindowObjectsFnTest, LayerBoundsAndDeletion)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    EXPECT_EQ(map_object_layer_Get(window, a), layer);
    EXPECT_EQ(map_object_layer_Get(window, 0), 0u);
    const MAP_COORDRECT r{10, 20, 30, 40};
    // The rectangle is set on the polygon alone, so the layer must then recalculate its own from
    // its members. This comes before the whole-map query below, which is expected to take in the
    // polygon.
    SendOBJectMessage(kernel, a, a, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
    SendOBJectMessage(kernel, layer, layer, 0, GRM_CALCBOUNDRECT, 0, 0);
    MAP_COORDRECT got{};
    EXPECT_EQ(map_object_boundrect_Get(window, a, &got), 1);
    EXPECT_EQ(got.x1, 10);
    EXPECT_EQ(got.y2, 40);
    EXPECT_EQ(map_object_boundrect_Get(window, 0, &got), 1) << "the whole map";
    // Only containment is checked here: the map's rectangle may be larger than this polygon's, as
    // other things in the map can add to it.
    EXPECT_LE(got.x1, 10);
    EXPECT_GE(got.y2, 40);
    EXPECT_EQ(map_object_boundrect_Get(window, a, nullptr), 0);
    EXPECT_EQ(map_object_boundrect_Get(HWND(0), a, &got), 0);

    // The same list is passed twice. The first call frees the polygon and takes it out of the
    // layer's members; the second meets a handle with no object behind it and still answers 1. A
    // null list with a count of 1 is what gives 0.
    const OBJHANDLE gone[] = {a};
    EXPECT_EQ(map_objects_Delete(window, gone, 1, 0), 1);
    EXPECT_EQ(GetOBJectClassID(kernel, a), 0);
    EXPECT_TRUE(children(layer, REF_LAYER_MEMBER).empty());
    EXPECT_EQ(map_objects_Delete(window, gone, 1, 0), 1) << "a freed handle is skipped";
    EXPECT_EQ(map_objects_Delete(window, nullptr, 1, 0), 0);
}

// An object the user discarded is kept, hidden, for the undo: the members
// that delete, move or copy objects pass over it, so that undoing the
// discard brings it back as it was, and nothing is made from it meanwhile.
TEST_F(WindowObjectsFnTest, DiscardedObjectsAreNeitherDeletedMovedNorCopied)
{
    // The middle point, {300, 400}, is later used for the hit test. It is a vertex of the line
    // itself, so a miss there comes from the line being discarded and not from the distance.
    const MAP_COORDPT points[] = {{100, 200}, {300, 400}, {500, 200}};
    OBJHANDLE gone = 0;
    ASSERT_EQ(map_polyline_Create(window, &gone, points, 3, 0), 1);
    const OBJHANDLE kept = make(CLASS_POLYGON, layer);
    // The deletion goes through the undo functions and is closed as its own step. That is what
    // leaves the object discarded but still held, and what lets the single Undo_Undo further down
    // bring it back.
    ASSERT_EQ(Undo_DeleteOBJect(kernel, gone), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    // Counted after the discard, so that the comparison after the copy measures the copy alone.
    const size_t members = children(layer, REF_LAYER_MEMBER).size();
    OBJHANDLE found[2] = {};
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t hits = -1;
    EXPECT_EQ(map_get_ContainPoint(window, &points[1], &hits, found, 2), 0) << "a discarded line is not hit";
    EXPECT_EQ(hits, 0);

    // Move and copy answer differently when they pass over everything: 0 for the move, 1 for the
    // copy. The copy's result therefore says nothing about whether an object was made, and the
    // unchanged list entry and member count are checked instead.
    OBJHANDLE list[] = {gone};
    EXPECT_EQ(map_objects_Move(window, list, 1, 7, 9, 0), 0) << "nothing moved";
    EXPECT_EQ(map_objects_Copy(window, list, 1, 7, 9, 0), 1);
    EXPECT_EQ(list[0], gone) << "no copy made";
    EXPECT_EQ(children(layer, REF_LAYER_MEMBER).size(), members);
    EXPECT_EQ(map_objects_Delete(window, list, 1, 0), 1);
    // A class id other than 0 means the kernel still has the object, although the deletion just
    // answered 1. Had it been freed here, the undo below would have nothing to restore.
    EXPECT_NE(GetOBJectClassID(kernel, gone), 0) << "still held for the undo";

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(IsOBJectInDocument(kernel, gone), 1);
    int32_t total = 0;
    // Room for four points while the line has three: the result is the number of points read, so
    // an extra point would show as 4.
    MAP_COORDPT back[4] = {};
    ASSERT_EQ(map_polyline_Get(window, gone, &total, back, 4), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(back[i].x == points[i].x && back[i].y == points[i].y) << i;
    // A live object among them is still handled.
    OBJHANDLE both[] = {gone, kept};
    // The handle that was passed over while discarded is live again after the undo, so this time
    // the same call frees it together with the other polygon.
    EXPECT_EQ(map_objects_Delete(window, both, 2, 0), 1);
    EXPECT_EQ(GetOBJectClassID(kernel, gone), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, kept), 0);
}

// Every member that writes into an object through its handle leaves a
// discarded object as it was: undoing the discard gives it back unchanged,
// without identifier, extra block or heights it did not have.
TEST_F(WindowObjectsFnTest, WritersLeaveADiscardedObjectAsItWas)
{
    // The corners run up the left side and back down the right, clockwise with Y upwards. The
    // order matters to the m_PolygonClockDirection case: asking for direction 1 has to change the
    // points once the polygon is live, or the last check of the loop fails.
    const MAP_COORDPT square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const MAP3D_COORDPT raised[] = {{1, 2, 3}, {4, 5, 6}};
    const uint32_t value = 7;
    // These makers give each case an object of its own, so nothing written in one case carries
    // over into the state compared in the next. The checks inside them are EXPECT and not ASSERT,
    // because ASSERT returns without a value and cannot stand in a lambda that returns a handle.
    const auto polygon = [&] {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polygon_Create(window, &h, square, 4, 0), 1);
        return h;
    };
    const auto text = [&] {
        OBJHANDLE h = 0;
        const MAP_COORDPT at{50, 60};
        EXPECT_EQ(map_text_Create(window, &h, "Kept", &at, "Arial", 12, 0, 0x123456, 0, 0, 0, 0), 1);
        return h;
    };
    // Builds on the plain polygon, since deleting an extra block can change the state only if
    // there is one to begin with.
    const auto withExtra = [&] {
        const OBJHANDLE h = polygon();
        EXPECT_EQ(map_object_extradata_Set(window, h, nullptr, &value, "abc", 3, 0), 1);
        return h;
    };
    // What a host can read of the object.
    const auto state = [&](OBJHANDLE h) {
        std::string out;
        int32_t total = 0;
        MAP3D_COORDPT points[8] = {};
        // Asked of texts as well as polygons. A result of 0 or less adds no points, so one
        // description serves both kinds and each getter contributes what it finds.
        const int32_t n = map3d_poly_Get(window, h, &total, points, 8);
        for (int32_t i = 0; i < n; ++i)
            out += std::to_string(points[i].x) + "," + std::to_string(points[i].y) + "," +
                   std::to_string(points[i].z) + ";";
        char buffer[64] = {};
        uint32_t length = 0;
        MAP_COORDPT at{};
        COLORREF colour = 0;
        if (map_text_Get(window, h, &length, buffer, sizeof buffer, &at, nullptr, 0, nullptr, nullptr,
                         &colour, nullptr, nullptr, nullptr))
            out += std::string(buffer) + "@" + std::to_string(at.x) + "," + std::to_string(at.y) + "/" +
                   std::to_string(colour);
        uint32_t extraValue = 0;
        if (map_object_extradata_Get(window, h, nullptr, &extraValue, nullptr, nullptr))
            out += " extra " + std::to_string(extraValue);
        // Only the presence of an identifier is recorded, not its value. That is enough because
        // the objects made here are given none, so map_object_id_Set turns the 0 into 1.
        out += " id " + std::to_string(GetID(kernel, h) != 0);
        // Catches a writer that gives heights to a flat object even when X and Y stay the same;
        // the text part above reads only X and Y, so for texts this flag is the sign of a height.
        out += " 3d " + std::to_string(map3d_is_object_3d(window, h));
        out += " layer " + std::to_string(map_object_layer_Get(window, h));
        return out;
    };
    const MAP_COORDPT moved[] = {{5, 5}, {9, 9}};
    const MAP_COORDPT movedTo{99, 99};
    // A case pairs a maker with a writer and the answer expected while the object is discarded.
    // That answer is 0 except for m_PolygonClockDirection, which answers 1 then and must also
    // answer non-zero on a live polygon. Its result cannot tell the two situations apart, so the
    // comparison of states has to. A new writer belongs here with values that differ from what its
    // maker sets.
    const struct Case {
        const char *name;
        std::function<OBJHANDLE()> make;
        std::function<int(OBJHANDLE)> write;
        int refused;
    } cases[] = {
        {"map_polygon_Set", polygon, [&](OBJHANDLE h) { return map_polygon_Set(window, h, moved, 2, 0); }, 0},
        {"Poly_Set", polygon, [&](OBJHANDLE h) { return Poly_Set(window, &h, moved, 2, 0, CLASS_POLYGON); },
         0},
        {"map3d_polygon_Set", polygon,
         [&](OBJHANDLE h) { return map3d_polygon_Set(window, h, raised, 2, 0); }, 0},
        {"map3d_poly_Set", polygon, [&](OBJHANDLE h) { return map3d_poly_Set(window, h, raised, 2, 0); }, 0},
        {"m_PolygonClockDirection", polygon,
         [&](OBJHANDLE h) { return m_PolygonClockDirection(window, h, 1); }, 1},
        {"map_object_id_Set", polygon,
         [&](OBJHANDLE h) { return map_object_id_Set(window, h, "A1", "Name", 1, 1, 0); }, 0},
        {"map_object_extradata_Set", polygon,
         [&](OBJHANDLE h) { return map_object_extradata_Set(window, h, nullptr, &value, "xyz", 3, 0); }, 0},
        {"map_object_extradata_Delete", withExtra,
         [&](OBJHANDLE h) { return map_object_extradata_Delete(window, h, 0); }, 0},
        {"map_text_Set", text,
         [&](OBJHANDLE h) {
             return map_text_Set(window, h, "Changed", &movedTo, nullptr, 20, 0, 0xFF, 0, 0, 0, 0);
         },
         0},
        {"map_text_SetEx", text,
         [&](OBJHANDLE h) {
             return map_text_SetEx(window, h, "Changed", &movedTo, nullptr, 20, 0, 0xFF, 0, 0, 0, 0, 0, 1);
         },
         0},
        {"map3d_text_Set", text,
         [&](OBJHANDLE h) {
             // The only text writer here given a height; X and Y change as well, so the object's
             // state differs in more than one respect once it is live.
             const MAP3D_COORDPT at{99, 99, 5};
             return map3d_text_Set(window, h, "Changed", &at, nullptr, 20, 0, 0xFF, 0, 0, 0, 0);
         },
         0},
    };
    for (const Case &c : cases) {
        const OBJHANDLE h = c.make();
        ASSERT_NE(h, 0u) << c.name;
        // Taken while the object is still live, because the description after the undo has to be
        // compared with the object as it was before the discard.
        const std::string before = state(h);
        // The discard is closed as a step before the write is tried. The single undo after the
        // write then reverts the discard, and any trace the write left on the hidden object would
        // show in the state.
        ASSERT_EQ(Undo_DeleteOBJect(kernel, h), 1) << c.name;
        ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1) << c.name;
        EXPECT_EQ(c.write(h), c.refused) << c.name;
        ASSERT_EQ(Undo_Undo(kernel), 1) << c.name;
        EXPECT_EQ(state(h), before) << c.name;
        // Still written once it is back in the map.
        EXPECT_NE(c.write(h), 0) << c.name << " on the object given back";
        // The control for the checks above: the very same call must succeed and change the state
        // on a live object. Without it, a writer that did nothing at all, or a description blind
        // to its effect, would pass.
        EXPECT_NE(state(h), before) << c.name << " on the object given back";
    }
}

// One extra block is taken through writing, partial reading, shortening, a change of value alone
// and deletion. The size argument works both ways in the getter: it holds the room in the buffer
// on entry and a byte count on return.
TEST_F(WindowObjectsFnTest, ExtraDataRoundTripsAndIsCutToTheBuffer)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const uint16_t type = 7;
    const uint32_t value = 0xDEADBEEF;
    const char data[] = "0123456789";
    EXPECT_EQ(map_object_extradata_Get(window, a, nullptr, nullptr, nullptr, nullptr), 0) << "no block yet";
    // The size given is that of the array, terminator included: ten digits and a zero byte make
    // 11, and 11 is what the query below must report.
    ASSERT_EQ(map_object_extradata_Set(window, a, &type, &value, data, sizeof data, 0), 1);
    uint16_t t = 0;
    uint32_t v = 0;
    // With no buffer passed, a size of 0 asks for the full length and copies nothing.
    uint32_t size = 0;
    EXPECT_EQ(map_object_extradata_Get(window, a, &t, &v, nullptr, &size), 1);
    EXPECT_EQ(t, 7);
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_EQ(size, sizeof data) << "the size of the data written";
    // One byte longer than the size passed, and filled with a marker. Of the 11 bytes held, 4 are
    // copied and reported, and the fifth must still be 'x'.
    char small[5];
    std::memset(small, 'x', sizeof small);
    size = 4;
    EXPECT_EQ(map_object_extradata_Get(window, a, nullptr, nullptr, small, &size), 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(small, "0123x", 5), 0) << "no byte past the size asked for";

    // Shorter data written over longer reads back alone, at its own size.
    ASSERT_EQ(map_object_extradata_Set(window, a, nullptr, nullptr, "ab", 2, 0), 1);
    // Has the room of the first, longer data. After the two-byte write it must read 'a', 'b' and
    // nine markers: a getter that used the old length would overwrite some of those with remaining
    // digits.
    char whole[sizeof data];
    std::memset(whole, 'x', sizeof whole);
    size = sizeof whole;
    EXPECT_EQ(map_object_extradata_Get(window, a, nullptr, nullptr, whole, &size), 1);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::string(whole, sizeof whole), std::string("abxxxxxxxxx", sizeof whole));
    size = 0;
    EXPECT_EQ(map_object_extradata_Get(window, a, nullptr, nullptr, nullptr, &size), 1);
    EXPECT_EQ(size, 2u) << "the size of the data held now";

    // Each part of a block is written only if its pointer is given. Here just the value is, so it
    // becomes 5 while type 7 and the two bytes written before stay in place.
    const uint32_t other = 5;
    ASSERT_EQ(map_object_extradata_Set(window, a, nullptr, &other, nullptr, 0, 0), 1);
    EXPECT_EQ(map_object_extradata_Get(window, a, &t, &v, nullptr, nullptr), 1);
    EXPECT_EQ(t, 7) << "the same block";
    EXPECT_EQ(v, 5u);
    size = 0;
    EXPECT_EQ(map_object_extradata_Get(window, a, nullptr, nullptr, nullptr, &size), 1);
    EXPECT_EQ(size, 2u) << "no data given: the data kept";
    // The second deletion finds no block and answers 0, so the result tells whether anything was
    // removed.
    EXPECT_EQ(map_object_extradata_Delete(window, a, 0), 1);
    EXPECT_EQ(map_object_extradata_Delete(window, a, 0), 0);
    EXPECT_EQ(map_object_extradata_Set(window, 0, &type, &value, data, 4, 0), 0);
    EXPECT_EQ(map_object_extradata_Set(HWND(0), a, &type, &value, data, 4, 0), 0);
}

// The setter returns the flag it replaces, so a caller can put it back later. Writing the opposite
// of the current flag makes the old and new values differ, and a setter that returned the new one
// would fail.
TEST_F(WindowObjectsFnTest, TakeFromEmptyGivesThePreviousFlag)
{
    const int32_t was = map_TakeFromEmpyGet(window);
    EXPECT_EQ(map_TakeFromEmpySet(window, !was), was);
    EXPECT_EQ(map_TakeFromEmpyGet(window), !was ? 1 : 0);
    EXPECT_EQ(map_TakeFromEmpyGet(HWND(0)), 0);
}

// Edges belong to a rectangle: two that share only the corner {10, 10} meet, and their common part
// is that single point. With a gap of one, from 10 to 11, the answer is 0 and the result is set to
// zeros.
TEST(WindowRectangles, IntersectGivesTheCommonPart)
{
    const struct {
        MAP_COORDRECT a, b, out;
        int meet;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, 1},
        {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}, 1},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        // Filled with nines, which appear in no expected result, so the case without a meeting
        // also proves that the output is written.
        MAP_COORDRECT out{9, 9, 9, 9};
        EXPECT_EQ(map_rect_Intersect(&out, &c.a, &c.b), c.meet);
        EXPECT_EQ(std::memcmp(&out, &c.out, sizeof out), 0);
    }
}

// An empty range is kept inverted, its low end at the largest value and its high end at the
// negated largest, so the first height added replaces both. The results tell whether the range
// changed: adding 5 to an empty range answers 1, adding 5 again answers 0.
TEST(WindowHeightHelpers, RangesWidenOnlyWhenTheyChange)
{
    Z_BOUNDS r;
    z_InitBounds(&r);
    EXPECT_EQ(r.low, INT32_MAX);
    EXPECT_EQ(r.high, -INT32_MAX);
    EXPECT_EQ(z_ToBounds(&r, 5), 1);
    EXPECT_EQ(r.low, 5);
    EXPECT_EQ(r.high, 5);
    EXPECT_EQ(z_ToBounds(&r, 5), 0);
    // The second range is merged into the first. Merging an empty range changes nothing, and
    // merging {-7, 9} into an empty one gives exactly {-7, 9}, with no special case needed for
    // emptiness.
    const struct {
        Z_BOUNDS a, b, out;
        int changed;
    } sums[] = {
        {{1, 3}, {2, 2}, {1, 3}, 0},
        {{1, 3}, {0, 4}, {0, 4}, 1},
        {{1, 3}, {INT32_MAX, -INT32_MAX}, {1, 3}, 0},
        {{INT32_MAX, -INT32_MAX}, {-7, 9}, {-7, 9}, 1},
    };
    // Taken by value because the merge writes its result into the first range.
    for (auto c : sums) {
        EXPECT_EQ(z_SumBounds(&c.a, &c.b), c.changed);
        EXPECT_EQ(c.a.low, c.out.low);
        EXPECT_EQ(c.a.high, c.out.high);
    }
    MAP3D_COORDCUBE cube{};
    Init3dBoundRect(&cube);
    EXPECT_EQ(cube.zmin, INT32_MAX);
    EXPECT_EQ(cube.xmax, -INT32_MAX);
}

// The bits a caller passes are not stored in the same positions: 0x01 arrives in the display
// options as 0x02. Setting 0x3F cannot show this, since the six bits together give 0x3F on both
// sides, so a single bit is tried as well.
TEST_F(WindowObjectsFnTest, DisplayOptionsMapTheirBits)
{
    uint32_t bits = 0;
    ASSERT_EQ(map_presentation_Get(window, &bits), 1);
    EXPECT_EQ(bits, 0x38u) << "the value set when attached";
    EXPECT_EQ(map_presentation_Set(window, 0x3F), 1);
    map_presentation_Get(window, &bits);
    EXPECT_EQ(bits, 0x3Fu);
    EXPECT_EQ(rec.gui->displayOptions, 0x3F);
    map_presentation_Set(window, 0x01);
    EXPECT_EQ(rec.gui->displayOptions, 0x02);
    EXPECT_EQ(map_presentation_Set(HWND(0), 1), 0);
}

// Covers reading into buffers that are too short, reading chosen parts only, and the longest texts
// that can be stored. A null pointer leaves that part out of the answer.
TEST_F(WindowObjectsFnTest, ProjectionTextsAreCutToTheirBuffers)
{
    ASSERT_EQ(map_projection_Set(window, "abc", "p=1", 1, 2, 3, 4, 5, 6), 1);
    // The text "abc" needs 4 bytes with its terminator. At 4 it is read whole and the answer is 1;
    // at 3 only "a" comes back, and at 2 or 1 the text is empty, each with the answer 0. The
    // length reported is 3 in every case, so a caller can tell how much room to provide.
    const struct {
        int32_t size;
        const char *text;
        int result;
    } cases[] = {{4, "abc", 1}, {3, "a", 0}, {2, "", 0}, {1, "", 0}};
    for (const auto &c : cases) {
        // Filled with markers so that the byte just past the size passed can be checked: nothing
        // may be written there, not even a terminator.
        char module[8];
        std::memset(module, 'x', sizeof module);
        int32_t length = 0;
        EXPECT_EQ(map_projection_Get(window, module, &length, c.size, nullptr, nullptr, 0, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
                  c.result);
        EXPECT_STREQ(module, c.text);
        EXPECT_EQ(module[c.size], 'x');
        EXPECT_EQ(length, 3);
    }
    int32_t u[6] = {};
    char parameters[8];
    EXPECT_EQ(map_projection_Get(window, nullptr, nullptr, 0, parameters, nullptr, sizeof parameters, &u[0],
                                 &u[1], &u[2], &u[3], &u[4], &u[5]),
              1);
    EXPECT_STREQ(parameters, "p=1");
    EXPECT_EQ(u[0], 1);
    EXPECT_EQ(u[3], 4);
    EXPECT_EQ(u[5], 6);
    EXPECT_EQ(map_projection_Get(HWND(0), nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              0);

    // Texts longer than the stored projection's fields are refused whole,
    // not cut into another module's name or another projection.
    const std::string longModule(260, 'm'), longParameters(512, 'p');
    // Each call has one text that is too long, beside another text and six numbers that would fit.
    // Reading back "abc", "p=1" and 1 shows that no part is stored when one is refused.
    EXPECT_EQ(map_projection_Set(window, longModule.c_str(), "q=2", 7, 7, 7, 7, 7, 7), 0);
    EXPECT_EQ(map_projection_Set(window, "def", longParameters.c_str(), 7, 7, 7, 7, 7, 7), 0);
    char module[8] = {};
    EXPECT_EQ(map_projection_Get(window, module, nullptr, sizeof module, parameters, nullptr,
                                 sizeof parameters, &u[0], nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_STREQ(module, "abc");
    EXPECT_STREQ(parameters, "p=1");
    EXPECT_EQ(u[0], 1);
    // The longest texts accepted, 259 and 511 characters, each one below a length refused above.
    // Together the two pairs fix the limits exactly.
    const std::string fullModule(259, 'm'), fullParameters(511, 'p');
    EXPECT_EQ(map_projection_Set(window, fullModule.c_str(), fullParameters.c_str(), 1, 2, 3, 4, 5, 6), 1);
    int32_t moduleLength = 0, parametersLength = 0;
    map_projection_Get(window, nullptr, &moduleLength, 0, nullptr, &parametersLength, 0, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(moduleLength, 259);
    EXPECT_EQ(parametersLength, 511);
}

// Writes a full page set-up, reads it back, then tries scales that cannot be used. A scale of 0.0,
// a null pointer and a landscape value of -1 leave their parts as they are, which lets the later
// calls pass a scale alone.
TEST_F(WindowObjectsFnTest, PageSetUpRoundTripsAndBadScalesAreSkipped)
{
    const RECT margins{11, 12, 13, 14};
    const MAP_COORDPT origin{1000, 2000};
    ASSERT_EQ(map_page_Set(window, "Letter", 1, 1, 2159, 2794, &margins, &origin, 0.0), 1);
    // Too short for the name: three characters and the terminator fit, so "Letter" reads back as
    // "Let" while the call still answers 1.
    char name[4];
    int32_t number = 0, landscape = -5;
    uint16_t width = 0, height = 0;
    RECT m{};
    MAP_COORDPT at{};
    double scale = 0;
    ASSERT_EQ(map_page_Get(window, name, sizeof name, &number, &landscape, &width, &height, &m, &at, &scale),
              1);
    EXPECT_STREQ(name, "Let");
    EXPECT_EQ(number, 1);
    EXPECT_EQ(landscape, 1);
    EXPECT_EQ(width, 2159);
    EXPECT_EQ(height, 2794);
    EXPECT_EQ(m.left, 11);
    EXPECT_EQ(m.bottom, 14);
    // The point written and the point read are different corners. The setter places handle 6 of
    // the page at {1000, 2000}, while the getter returns the page's origin, so the point read is
    // compared with the page's own origin and not with the one passed in.
    MAP_COORDPT org{}, size{}, corner{};
    PageGetOrgExtInWindow(window, &org, &size);
    EXPECT_EQ(at.x, org.x);
    EXPECT_EQ(at.y, org.y);
    ASSERT_EQ(PageHandlePosition(kernel, PageGetFromWindow(window), 6, &corner), 1);
    EXPECT_EQ(corner.x, 1000) << "the page's handle 6 goes to the origin given";
    EXPECT_EQ(corner.y, 2000);

    MAP_COORDPT ext{}, org2{};
    PageGetOrgExtInWindow(window, &org2, &ext);
    // Negative, not a number, infinite, and so small that the paper's side divided by it lies far
    // outside 32 bits: 2794 / 1e-12 is about 2.8e15. Each call still answers 1, so the unchanged
    // width of the page is what shows that the scale was skipped.
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-12}) {
        ASSERT_EQ(map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, nullptr, bad), 1);
        MAP_COORDPT now{};
        PageGetOrgExtInWindow(window, &org2, &now);
        EXPECT_EQ(now.x, ext.x) << bad;
    }
    // Shows that the calls above left the page alone because of their values: the same arguments
    // with a usable scale do resize it.
    ASSERT_EQ(map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, nullptr, 0.01), 1);
    MAP_COORDPT scaled{};
    PageGetOrgExtInWindow(window, &org2, &scaled);
    EXPECT_GT(scaled.x, ext.x) << "a sound scale sizes the page";
    EXPECT_EQ(map_page_Set(HWND(0), "A4", 0, 0, 0, 0, nullptr, nullptr, 1.0), 0);
    EXPECT_EQ(map_page_Get(HWND(0), name, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
}

// A page's scale runs along the page's X axis, where the page set-up
// measures it: across a landscape page lies the paper's long side. A page
// sized by a scale in either orientation spans the paper's sides at that
// scale, reads back the same scale, and agrees with the page set-up.
TEST_F(WindowObjectsFnTest, PageScaleRunsAlongThePagesXAxisInEitherOrientation)
{
    // The paper is passed as 2100 by 2970 in both cases and only the orientation differs. At a
    // scale of 0.05 the portrait page is 2100 / 0.05 = 42000 wide and 59400 high, and the
    // landscape page the reverse.
    const struct {
        const char *what;
        int32_t landscape;
        int32_t across, up; // the paper's sides along the page's axes
    } cases[] = {{"portrait", 0, 2100, 2970}, {"landscape", 1, 2970, 2100}};
    const double set = 0.05;
    // Filled by the portrait case and used as a divisor by the landscape one, so portrait has to
    // stay first in the table.
    double portraitScale = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MAP_COORDPT origin{1000, 90000};
        ASSERT_EQ(map_page_Set(window, "A4", 9, c.landscape, 2100, 2970, nullptr, &origin, set), 1);
        MAP_COORDPT org{}, ext{};
        PageGetOrgExtInWindow(window, &org, &ext);
        // The tolerance of 2 map units leaves room for the page's corners being whole numbers.
        EXPECT_NEAR(ext.x, c.across / set, 2);
        EXPECT_NEAR(ext.y, c.up / set, 2);
        double scale = 0;
        int32_t landscape = -1;
        ASSERT_EQ(
            map_page_Get(window, nullptr, 0, nullptr, &landscape, nullptr, nullptr, nullptr, nullptr, &scale),
            1);
        EXPECT_EQ(landscape, c.landscape);
        ASSERT_GT(scale, 0);
        // Reads the same page through the page set-up, which states a scale as its denominator:
        // 0.05 there is about 20, so the product of the two must be 1.
        const CPageSet pageSet(&rec, 0, 0, 0);
        double denominator = 0;
        ASSERT_TRUE(pageSet.GetScale(&denominator));
        EXPECT_NEAR(scale * denominator, 1.0, 1e-9) << "the page set-up's scale, turned over";
        if (c.landscape)
            EXPECT_NEAR(scale / portraitScale, 1.0, 1e-4) << "the scale it was given either way";
        else
            portraitScale = scale;
    }
}

// The page's top-left corner (handle 6) placed from one end of the plane to
// the other: a shift wider than 32 bits, made whole (it was skipped). A
// corner the page cannot take, its origin (the lower-left corner) falling
// off the plane's bottom, is refused: 0, the set-up and the page as they
// were.
TEST_F(WindowObjectsFnTest, PageSetUpPlacesThePageAcrossThePlaneOrNotAtAll)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    MAP_COORDPT corner{};
    // The second corner lies 4194967285 units to the left of the first, more than a signed 32-bit
    // difference can hold. The first stays 100000000 short of the right end, which leaves room for
    // the page's width.
    for (const MAP_COORDPT to : {MAP_COORDPT{INT32_MAX - 100000000, 0}, MAP_COORDPT{INT32_MIN + 10, 0}}) {
        ASSERT_EQ(map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, &to, 0.0), 1);
        ASSERT_EQ(PageHandlePosition(kernel, page, 6, &corner), 1);
        EXPECT_EQ(corner.x, to.x);
        EXPECT_EQ(corner.y, to.y);
    }
    // Both pairs of records start zeroed before they are read, since they are later compared byte
    // by byte.
    PageRecord before{}, after{};
    VPSetup setupBefore{}, setupAfter{};
    ASSERT_TRUE(PageRead(kernel, page, &before));
    ASSERT_TRUE(VPSetupRead(window, &setupBefore));
    // The refusal below depends on this. The corner is placed 10 units above the lowest
    // coordinate, so a page higher than 10 has its bottom edge below what the plane can hold.
    ASSERT_GT(before.extension.y, 10);
    const RECT margins{300, 300, 300, 300};
    const MAP_COORDPT low{0, INT32_MIN + 10};
    // The name, orientation, paper and margins passed with the impossible corner are ones the page
    // could take. A function that stored them before checking the corner would be caught by the
    // comparison of both records.
    EXPECT_EQ(map_page_Set(window, "Letter", 7, 1, 2159, 2794, &margins, &low, 0.0), 0);
    ASSERT_TRUE(PageRead(kernel, page, &after));
    ASSERT_TRUE(VPSetupRead(window, &setupAfter));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the page as it was";
    EXPECT_EQ(std::memcmp(&setupBefore, &setupAfter, sizeof setupBefore), 0) << "the set-up as it was";
}

// The page set by a host moves, resizes or takes new margins with no
// repaint of its own: the change message paints nothing. Each call that
// changes the page asks for the repaint of where it stood and where it
// stands, a refused or empty one for none.
TEST_F(WindowObjectsFnTest, PageWritersRepaintWhatTheyChange)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const MAP_COORDPT far{5000000, 7000000};
    const MAP_COORDPT low{0, INT32_MIN + 10};
    const RECT margins{300, 300, 300, 300}, narrow{5, 6, 7, 8};
    // The cases run on one page and build on each other, so their order matters. "nothing to
    // change" passes the corner set by the first case again, and counts as no change only because
    // sizing and new margins have left that corner where it was.
    const struct {
        const char *what;
        std::function<int()> call;
        bool paints;
    } cases[] = {
        {"origin moved", [&] { return map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, &far, 0.0); },
         true},
        {"sized by a scale",
         [&] { return map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, nullptr, 0.01); }, true},
        {"margins alone", [&] { return map_page_Set(window, nullptr, 0, -1, 0, 0, &narrow, nullptr, 0.0); },
         true},
        {"nothing to change", [&] { return map_page_Set(window, nullptr, 0, -1, 0, 0, nullptr, &far, 0.0); },
         false},
        {"a corner off the plane is refused",
         [&] { return map_page_Set(window, "Letter", 7, 1, 2159, 2794, &margins, &low, 0.0) != 0; }, false},
        {"version-4 record",
         [&] { return Page_InitFromVer4(window, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); },
         true},
    };
    for (const auto &c : cases) {
        PageRecord before{}, after{};
        ASSERT_TRUE(PageRead(kernel, page, &before));
        // Empties the update region, so a repaint asked for by an earlier case cannot be taken for
        // one of this case.
        ValidateRect(window, nullptr);
        const int done = c.call();
        ASSERT_TRUE(PageRead(kernel, page, &after));
        // The record is compared as well as the repaint, so a case marked as painting must really
        // have changed the page. A repaint without a change fails, and so does a change without a
        // repaint.
        const bool changed = std::memcmp(&before, &after, sizeof before) != 0;
        EXPECT_EQ(changed, c.paints) << c.what;
        RECT pending{};
        EXPECT_EQ(GetUpdateRect(window, &pending, FALSE) != FALSE, c.paints)
            << c.what << " (done " << done << ")";
    }
}

// Undo and Redo put a moved polygon back and forth: the window repaints where
// it stood and where it stands, both ways.
TEST_F(WindowObjectsFnTest, UndoAndRedoOfAMoveRepaintBothPlaces)
{
    // The undo is run through the window's own functions here, with the view set to a known part
    // of the map, so that map positions can be turned into pixels and compared with what the
    // window has to redraw.
    ASSERT_NE(rec.displayView, nullptr);
    rec.undoEnabled = 1;
    MAP_COORDRECT shown{0, 0, 100000, 100000};
    ASSERT_EQ(PM_SetWorldRect(rec.displayView, window, &shown, 0), 1);
    RECT client{};
    GetClientRect(window, &client);
    ASSERT_GT(client.right, 0);
    // A map point a quarter and three quarters into the window.
    const auto mapAt = [&](double fx, double fy) {
        // Goes from pixels to map units, so the two places are inside the client area whatever its
        // size: in a window 400 pixels wide they lie at about pixels 100 and 300.
        const POINT w{int32_t(client.right * fx), int32_t(client.bottom * fy)};
        MAP_COORDPT m{};
        PM_WindowToMap(rec.displayView, &w, &m, 1);
        return m;
    };
    const MAP_COORDPT from = mapAt(0.25, 0.25), to = mapAt(0.75, 0.75);
    const MAP_COORDPT corners[] = {
        from, {from.x + 10, from.y}, {from.x + 10, from.y + 10}, {from.x, from.y + 10}};
    OBJHANDLE shape = 0;
    ASSERT_EQ(map_polygon_Create(window, &shape, corners, 4, 0), 1);
    // The bounds before and after the move are kept as the two places to look for. The move is
    // closed as a step, so the undo returns to the first and the redo to the second.
    const MAP_COORDRECT stood = ObjectBoundRect(kernel, shape);
    ASSERT_EQ(ObjectMove(kernel, shape, to.x - from.x, to.y - from.y, CLASS_POLYGON, 1), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_MOVING), 1);
    const MAP_COORDRECT stands = ObjectBoundRect(kernel, shape);
    ASSERT_NE(stood.x1, stands.x1);

    // The pixels of a map rectangle inside the client area.
    const auto pixels = [&](const MAP_COORDRECT &r) {
        // Left and right, and top and bottom, are put in order because the mapping may return them
        // swapped. One is added at the far edges since a RECT excludes them, which keeps a shape
        // that shrinks to a single pixel from becoming empty. The result is cut to the client
        // area, as an update region does not reach beyond it.
        RECT w{};
        PM_MapToWindowRect(rec.displayView, &r, &w);
        return RECT{std::max(std::min(w.left, w.right), client.left),
                    std::max(std::min(w.top, w.bottom), client.top),
                    std::min(std::max(w.left, w.right) + 1, client.right),
                    std::min(std::max(w.top, w.bottom) + 1, client.bottom)};
    };
    // Undo has to come first, as the redo needs something undone. Both directions expect both
    // places to be redrawn: the one left behind, to erase the shape, and the one it now occupies.
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        ValidateRect(window, nullptr);
        ASSERT_EQ(undo ? map_Undo(window) : map_Redo(window), 1);
        const MAP_COORDRECT now = ObjectBoundRect(kernel, shape);
        EXPECT_EQ(now.x1, undo ? stood.x1 : stands.x1);
        RECT pending{};
        // GetUpdateRect gives the smallest rectangle around the pending region. It must enclose
        // both places, so a repaint of just one of them is not enough.
        ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
        for (const MAP_COORDRECT &r : {stood, stands}) {
            const RECT p = pixels(r);
            // An empty rectangle could pass the containment check without proving anything, so
            // each place must cover at least one pixel.
            ASSERT_LT(p.left, p.right);
            ASSERT_LT(p.top, p.bottom);
            EXPECT_TRUE(p.left >= pending.left && p.top >= pending.top && p.right <= pending.right &&
                        p.bottom <= pending.bottom)
                << p.left << "," << p.top << " " << p.right << "," << p.bottom;
        }
    }
}

// The trace file is created by the first call and extended by the second, with nothing put between
// the texts: "one" and " two" read back as "one two", without a line end. A path in a directory
// that does not exist gives 0.
TEST(WindowTrace, TextIsAppended)
{
    QTemporaryDir dir;
    // The converted path is kept in a variable, because the pointer passed to the calls is only
    // good while the byte array exists.
    const QByteArray path = (dir.path() + "/trace.log").toLocal8Bit();
    EXPECT_EQ(TraceGorm(path.constData(), "one"), 1);
    EXPECT_EQ(TraceGorm(path.constData(), " two"), 1);
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one two"));
    EXPECT_EQ(TraceGorm((dir.path() + "/no/such/dir/x").toLocal8Bit().constData(), "x"), 0);
}

// A file that opens but takes nothing (a full device) reports the line as
// not written.
TEST(WindowTrace, ATextThatCannotBeWrittenIsReported)
{
    // On systems that have it, /dev/full can be opened but each write to it fails for want of
    // space. That separates a failed write from the failed open tested above; elsewhere the test
    // is skipped.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no full device here";
    EXPECT_EQ(TraceGorm("/dev/full", "line"), 0);
    EXPECT_EQ(TraceGorm("/dev/full", ""), 1) << "an empty text has nothing to lose";
}

// Fixes the answers callers get from functions whose result here does not depend on any work done,
// so that a change in one of them is noticed. Some answer 1 and others 0, and
// map_presentation_Text_Get depends on its handle: 0 for handle 0, 1 for the polygon.
TEST_F(WindowObjectsFnTest, StubsAnswerTheirFixedValues)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    OBJHANDLE out = 0;
    HWND toolbox = 0;
    // The calls are made while the table is being filled, from top to bottom, and the results are
    // compared afterwards. A wrong answer therefore does not keep the later functions from being
    // called.
    const struct {
        const char *name;
        int result;
        int expected;
    } cases[] = {
        {"ToUndoAddOld", ToUndoAddOld(kernel, 0, a), 0},
        {"ToUndoCopyOBJ", ToUndoCopyOBJ(kernel, 0, a), 0},
        {"ToUndoDelOBJ", ToUndoDelOBJ(kernel, 0, a), 0},
        {"map_Export", map_Export(window, "x", 0), 0},
        {"map_Import", map_Import(window, "x", 0), 0},
        {"map_menu_Set", map_menu_Set(window, 0, 0), 0},
        {"map_block_Create", map_block_Create(window, &out, &a, 1, 0), 1},
        {"map_objects_Paint", map_objects_Paint(window, &a, 1, 0), 1},
        {"map_presentation_Delete", map_presentation_Delete(window, a, 0), 1},
        {"map_block_Insert", map_block_Insert(window, a, nullptr, 0), 1},
        {"map_undo_Undo", map_undo_Undo(window, 1), 0},
        {"map_undo_Clear", map_undo_Clear(window, 0), 0},
        {"map_Save", map_Save(window, "x", 0), 1},
        {"map_memory_Compact", map_memory_Compact(window), 1},
        {"map_toolbox_Load", map_toolbox_Load(window, 0, &toolbox), 0},
        {"map_toolbox_Destroy", map_toolbox_Destroy(window, nullptr), 0},
        {"map_toolbox_Set", map_toolbox_Set(window, 0), 0},
        {"map_presentation_Dot_Create", map_presentation_Dot_Create(window, &out, nullptr, 0), 0},
        {"map_presentation_Symbol_Create", map_presentation_Symbol_Create(window, &out, nullptr, 0), 0},
        {"map_presentation_Symbol_Get", map_presentation_Symbol_Get(window, a, nullptr, 0), 0},
        {"map_presentation_Pie_Create", map_presentation_Pie_Create(window, &out, nullptr, 0), 0},
        {"map_presentation_Pie_Get", map_presentation_Pie_Get(window, a, nullptr, 0), 0},
        {"map_presentation_Ranges_Create", map_presentation_Ranges_Create(window, &out, nullptr, 0), 0},
        {"map_presentation_type_Get", map_presentation_type_Get(window, a), 0},
        {"map_presentations_Get", map_presentations_Get(window, nullptr, nullptr, 0), 0},
        {"map_attribute_set_Take", map_attribute_set_Take(window, "x", 0), 0},
        {"map_presentation_Dot_Get", map_presentation_Dot_Get(window, a, nullptr, 0), 0},
        {"map_presentation_Text_Create", map_presentation_Text_Create(window, &out, nullptr, 0), 0},
        {"map_presentation_Text_Get 0", map_presentation_Text_Get(window, 0, nullptr, 0), 0},
        {"map_presentation_Text_Get", map_presentation_Text_Get(window, a, nullptr, 0), 1},
        {"map_attribute_set_Remove", map_attribute_set_Remove(window, "x"), 0},
        {"map_attribute_set_Add", map_attribute_set_Add(window, "x", 0), 0},
        {"map_attribute_set_List", map_attribute_set_List(window, nullptr, 0), 0},
        {"map_presentation_Ranges_Get", map_presentation_Ranges_Get(window, a, nullptr, 0), 0},
        {"map_objects_Print", map_objects_Print(window, &a, 1, 0, 0), 1},
        {"map_objects_Print all", map_objects_Print(window, nullptr, 0, 0, 0), 1},
        {"map_legend_Set", map_legend_Set(window, nullptr, 0), 0},
        {"map_legend_Get", map_legend_Get(window, nullptr, 0), 0},
        {"map_legend_Delete", map_legend_Delete(window, 0), 0},
        {"map_data_Link", map_data_Link(window, std::string(200, 'a').c_str(), "t", "i"), 1},
        {"map_data_Paste", map_data_Paste(window, "a", nullptr, "i"), 1},
        {"map_data_Unlink", map_data_Unlink(window), 0},
        {"m_AutoPolygonsOperation 1", m_AutoPolygonsOperation(window, &a, 1, nullptr, 0, 0), 0},
        {"m_AutoPolygonsOperation 2",
         m_AutoPolygonsOperation(window, std::vector<OBJHANDLE>{a, a}.data(), 2, nullptr, 0, 0), 0},
        {"map_window_Create", int(map_window_Create(window, 0, 0, 10, 10, 0)), 0},
        {"map_mdi_child_Create", int(map_mdi_child_Create(window, "x", 0)), 0},
        {"map_menu_Load", int(map_menu_Load(window)), 0},
        {"map_menu_Destroy", map_menu_Destroy(0), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    // Both start at 9 so that values left unwritten are noticed unless the window record happens
    // to hold 9 too.
    uint32_t bar = 9, popup = 9;
    EXPECT_EQ(map_menu_Get(window, &bar, &popup), 1);
    EXPECT_EQ(bar, rec.menuBar);
    EXPECT_EQ(popup, rec.menuPopup);
    // The polygon's handle went through the paint, print, block and presentation calls above, and
    // the object must still exist after them.
    EXPECT_EQ(GetOBJectClassID(kernel, a), CLASS_POLYGON) << "the print list is gone, the object stays";
    // This call does act on the window: the client area must come out as wide as the 200 asked
    // for.
    EXPECT_EQ(map_window_Move(window, 0, 0, 200, 100, 1), 1);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 200);
}

} // namespace

namespace {

// A text placed with a height counts as a 3D object and sets the height range of its layer.
// Lowering the text must bring the range down with it and not merely extend it.
TEST_F(WindowObjectsFnTest, TextWithAHeightRoundTripsAndWidensItsLayer)
{
    const MAP3D_COORDPT at{10, 20, 30};
    OBJHANDLE text = 0;
    ASSERT_EQ(map3d_text_Create(window, &text, "Peak", &at, "Arial", 10, 0, 0xFFFFFFFF, 0, 0, 0, 0), 1);
    ASSERT_NE(text, 0u);
    EXPECT_EQ(map3d_is_object_3d(window, text), 1);
    MAP3D_COORDPT got{};
    char buffer[8];
    // The answer counts the terminator: "Peak" has four characters, so 5 is expected, and it fits
    // the buffer of 8.
    EXPECT_EQ(map3d_text_Get(window, text, nullptr, buffer, sizeof buffer, &got, nullptr, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
              5);
    EXPECT_STREQ(buffer, "Peak");
    EXPECT_EQ(got.x, 10);
    EXPECT_EQ(got.y, 20);
    EXPECT_EQ(got.z, 30);
    Z_BOUNDS range;
    // Starts the range empty, so the heights checked below have to come from the layer.
    InitZB(&range);
    SendOBJectMessage(kernel, layer, layer, 0, GRM_GETZRANGE, 0, LPARAM(&range));
    EXPECT_LE(range.low, 30);
    EXPECT_EQ(range.high, 30);

    const MAP3D_COORDPT lower{10, 20, -4};
    // Only the position is new: the text and the font are passed as null. The height goes from 30
    // to -4, the opposite direction to the widening seen at creation.
    ASSERT_EQ(map3d_text_Set(window, text, nullptr, &lower, nullptr, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0), 1);
    map3d_text_Get(window, text, nullptr, nullptr, 0, &got, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
    EXPECT_EQ(got.z, -4);
    // The range still holds 30 from the first query and is not emptied again. Both ends must come
    // back as -4, which shows that the message stores the layer's present range over what was
    // there.
    SendOBJectMessage(kernel, layer, layer, 0, GRM_GETZRANGE, 0, LPARAM(&range));
    EXPECT_EQ(range.low, -4);
    EXPECT_EQ(range.high, -4) << "the range follows the one text down";

    // The 3D text functions check the class of the object: a polygon is refused by the setter and
    // a layer by the getter, each with 0.
    EXPECT_EQ(map3d_text_Set(window, make(CLASS_POLYGON, layer), nullptr, &at, nullptr, 0, 0, 0, 0, 0, 0, 0),
              0);
    EXPECT_EQ(map3d_text_Get(window, layer, nullptr, nullptr, 0, &got, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              0);
    // The class alone does not make a text three-dimensional: one made without a height answers 0.
    EXPECT_EQ(map3d_is_object_3d(window, make(CLASS_TEXT, layer)), 0);
}

} // namespace
