/*
 * Sends messages to graphical objects and compares the answers, the bytes of the objects and the
 * window messages that follow with values worked out by hand. The tests on GraphTest get a new
 * document with one layer, build point sets and lists in it, change them and then ask the lists
 * above what they now keep. An object put on a layer reports upward through the layer to the list
 * of layers, so one change is often checked at two levels. Changed points need a fixed order: read
 * the old rectangle, store the new points, then send GRM_INVALIDATE with the old rectangle.
 */
#include "graph_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_services.h"
#include "platform/global_memory.h"
#include "platform/global_memory_refusal.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace graphtest;

namespace {

// Sub comes last here so that it can default to 0, while SendOBJectMessage takes it ahead of the
// message number.
LRESULT send(OBJectKernel *k, OBJHANDLE to, uint16_t msg, WPARAM w = 0, LPARAM l = 0, uint16_t sub = 0)
{
    return SendOBJectMessage(k, 0, to, sub, msg, w, l);
}

std::string describe(OBJectKernel *k, OBJHANDLE h)
{
    const HGLOBAL mem = HGLOBAL(send(k, h, GRM_DESCRIBE));
    if (!mem)
        return "<none>";
    std::string s(static_cast<const char *>(GlobalLock(mem)));
    GlobalUnlock(mem);
    // Counts the text, its terminating zero and the spare bytes: a text of 100 characters needs a
    // block of at least 221. The size has to be asked before the block is freed.
    EXPECT_GE(GlobalSize(mem), s.size() + 1 + 120) << "the block keeps 120 bytes to spare";
    GlobalFree(mem);
    return s;
}

} // namespace

TEST_F(GraphTest, NewObjectsStartWithTheHeadDefaults)
{
    const OBJHANDLE poly = CreateOBJect(kernel, CLASS_POLYGON);
    const char *p = OBJectLock(kernel, poly);
    // The head is read straight from the locked object, not through messages, so a default answer
    // of the class procedure can't hide a wrong stored value.
    EXPECT_EQ(LoadField<_COORDRECT>(p, GOH_BOUND), kEmptyBoundRect);
    EXPECT_EQ(LoadField<uint16_t>(p, GOH_FLAGS), 7);
    EXPECT_EQ(LoadField<int32_t>(p, GOH_SELPOINT), INT32_MAX);
    EXPECT_EQ(LoadField<uint32_t>(p, PS_COUNT), 0u);

    const OBJHANDLE group = CreateOBJect(kernel, CLASS_GROUP);
    EXPECT_EQ(LoadField<int32_t>(OBJectLock(kernel, group), GOH_SELSLOT), -1);

    // Lists too small for the head keep their reference slots intact.
    const OBJHANDLE ids = CreateOBJect(kernel, CLASS_IDSLIST);
    const OBJHANDLE id = CreateOBJect(kernel, CLASS_ID);
    putOn(ids, id, REF_IDLIST_MEMBER);
    // Both messages store into the head of a graphical object. Had either written into this small
    // list, the reference read back below could have lost its handle or its id.
    send(kernel, ids, GRM_SETBOUNDRECT, 0, LPARAM(&kEmptyWorldRect));
    send(kernel, ids, GRM_SETFLAGS, 0xFFFF, 0xFFFF);
    EXPECT_EQ(GetNthReferenced(kernel, ids, 0), id);
    EXPECT_EQ(GetNthReferenceID(kernel, ids, 0), REF_IDLIST_MEMBER);
}

TEST_F(GraphTest, DefaultAnswersOfTheGraphicalMessages)
{
    // The polygon is on the layer and the polyline on none, which is what separates the answers
    // about visibility and selection below.
    const OBJHANDLE poly = makePointSet(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 5}});
    const OBJHANDLE lone = makePointSet(CLASS_POLYLINE, {{1, 1}, {2, 2}});
    putOn(layer, poly);
    _COORDPT pt{9, 9};
    double value = 0;
    // The rows run from top to bottom on the same objects, so their order matters: the masked read
    // of the flags expects the starting value 7 and must stay ahead of the row that changes them.
    // For GRM_SETFLAGS w is the mask and l the new bits: 7 without the bits of 0x0009 is 6, and
    // adding 0x0008 gives 0x000E.
    struct Case {
        const char *what;
        OBJHANDLE to;
        uint16_t msg;
        WPARAM w;
        LPARAM l;
        uint16_t sub;
        LRESULT result;
    } cases[] = {
        {"selected of a non-list", poly, GRM_GETSELECTED, 0, 0, 0, -2},
        {"selected of an empty list", layers, GRM_GETSELECTED, 0, 0, 0, -1},
        {"visible through its layer", poly, GRM_GETVISIBLE, 0, 0, 0, 1},
        {"visible from its layer", lone, GRM_GETVISIBLE, 0, 0, REF_LAYER_MEMBER, 1},
        {"visible without layer", lone, GRM_GETVISIBLE, 0, 0, 0, 0},
        {"selectable without layer", lone, GRM_GETSELECTABLE, 0, 0, 0, 0},
        {"a list is visible", layer, GRM_GETVISIBLE, 0, 0, 0, 1},
        {"flags masked", poly, GRM_GETFLAGS, 0x0005, 0, 0, 5},
        {"flags set", poly, GRM_SETFLAGS, 0x0009, 0x0008, 0, 0x000E},
        // 24 bytes of points in a reserve of 16: the block grew by 16.
        {"data space of a point set", poly, GRM_GETMAXDATASPACE, 0, 0, 0, 32},
        {"line options", poly, GRM_GETLINEOPTIONS, 0, 0, 0, 0},
        {"anchor", poly, GRM_GETANCHOR, 0, LPARAM(&pt), 0, 0},
        {"value", poly, GRM_GETVALUE, 3, LPARAM(&value), 0, 0},
        {"unhandled number", poly, 0x4006, 0, 0, 0, 0},
        {"above the range", poly, 0x4043, 0, 0, 0, 0},
        {"undo list visible", undo, GRM_GETVISIBLE, 0, 0, 0, 1},
        {"nail selectable", CreateOBJect(kernel, CLASS_NAIL), GRM_GETSELECTABLE, 0, 0, 0, 1},
        {"presentation selectable", CreateOBJect(kernel, CLASS_PRESENT), GRM_GETSELECTABLE, 0, 0, 0, 1},
        {"height object", CreateOBJect(kernel, CLASS_ZOBJ), GRM_GETVISIBLE, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(send(kernel, c.to, c.msg, c.w, c.l, c.sub), c.result) << c.what;
    // The point began as (9, 9) and the value as 0, so these results show that the default answers
    // write through the pointer and don't leave the caller's variable alone.
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    EXPECT_EQ(value, DBL_MAX);

    // The shown flag hides an object whatever its layer says.
    send(kernel, poly, GRM_SETFLAGS, GF_SHOWN, 0);
    EXPECT_EQ(send(kernel, poly, GRM_GETVISIBLE), 0);
    // Hiding changes only the visibility: the layer still makes the object selectable.
    EXPECT_EQ(send(kernel, poly, GRM_GETSELECTABLE), 1);
}

TEST_F(GraphTest, BoundRectanglesPropagateUpTheTree)
{
    // The two rectangles overlap without one holding the other: (0, 0, 10, 10) and (5, 5, 20, 8)
    // unite to (0, 0, 20, 10), with three sides from a and the right one from b.
    const OBJHANDLE a = makePointSet(CLASS_POLYGON, {{0, 0}, {10, 10}});
    const OBJHANDLE b = makePointSet(CLASS_POLYGON, {{5, 5}, {20, 8}});
    putOn(layer, a);
    EXPECT_EQ(bound(layer), (_COORDRECT{0, 0, 10, 10}));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, 0, 10, 10}));
    putOn(layer, b);
    EXPECT_EQ(bound(layer), (_COORDRECT{0, 0, 20, 10}));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, 0, 20, 10}));

    // A member that moved outward widens the holders; one that moved in from
    // a border makes them recompute.
    _COORDRECT prev = bound(b);
    setPoints(b, {{5, 5}, {30, -4}});
    send(kernel, b, GRM_INVALIDATE, 0, LPARAM(&prev));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, -4, 30, 10}));
    prev = bound(b);
    // The object leaves the top border at -4 and the right one at 30, both of which it alone had
    // set. Widening can't undo that, so the result has to come from the members again: (5, 5, 6,
    // 6) lies inside a, and (0, 0, 10, 10) is left.
    setPoints(b, {{5, 5}, {6, 6}});
    send(kernel, b, GRM_INVALIDATE, 0, LPARAM(&prev));
    EXPECT_EQ(bound(layer), (_COORDRECT{0, 0, 10, 10}));
    EXPECT_EQ(bound(layers), (_COORDRECT{0, 0, 10, 10}));

    // Removing the object that held the left edge shrinks the layer.
    ASSERT_GE(OBJectDelete(kernel, a), 0);
    EXPECT_EQ(bound(layer), (_COORDRECT{5, 5, 6, 6}));
    EXPECT_EQ(bound(layers), (_COORDRECT{5, 5, 6, 6}));

    // A group follows its members and tells the window.
    const OBJHANDLE group = CreateOBJect(kernel, CLASS_GROUP);
    // The new group hangs under the first member of the groups root, and b becomes its member
    // while staying on the layer. One change of b therefore has two holders to reach.
    putOn(FirstReference(kernel, groups, REF_GROUP_MEMBER, nullptr), group, REF_GROUP_MEMBER);
    putOn(group, b, REF_GROUP_MEMBER);
    EXPECT_EQ(bound(group), (_COORDRECT{5, 5, 6, 6}));
    // Drops the messages that building the group caused, so that the count below covers the one
    // GRM_INVALIDATE alone.
    windowMessages.clear();
    prev = bound(b);
    setPoints(b, {{-1, 5}, {6, 6}});
    send(kernel, b, GRM_INVALIDATE, 0, LPARAM(&prev));
    EXPECT_EQ(bound(group), (_COORDRECT{-1, 5, 6, 6}));
    int listChanged = 0;
    for (const WindowMessage &m : windowMessages)
        listChanged += m.msg == MAPN_LISTCHANGED && (m.lParam == LPARAM(group) || m.lParam == LPARAM(b));
    EXPECT_EQ(listChanged, 2) << "the object and its group";

    // Recomputing from scratch gives the same answer.
    send(kernel, layer, GRM_CALCBOUNDRECT, 0, 0, REF_LAYER_MEMBER);
    // Only b is left on the layer, so its rectangle is the whole answer.
    EXPECT_EQ(bound(layer), (_COORDRECT{-1, 5, 6, 6}));
}

TEST_F(GraphTest, LargestDataSpaceFollowsTheMembers)
{
    const OBJHANDLE a = makePointSet(CLASS_POLYLINE, {{0, 0}});
    putOn(layer, a);
    const LRESULT small = send(kernel, a, GRM_GETMAXDATASPACE);
    EXPECT_EQ(send(kernel, layer, GRM_GETMAXDATASPACE), small);
    // The size given is a change in bytes, not a new total: 1000 makes the object grow and -900
    // takes most of that back.
    ASSERT_NE(ReSizeOBJect(kernel, a, 1000), 0u);
    const LRESULT big = send(kernel, a, GRM_GETMAXDATASPACE);
    EXPECT_GT(big, small);
    EXPECT_EQ(send(kernel, layer, GRM_GETMAXDATASPACE), big);
    EXPECT_EQ(send(kernel, layers, GRM_GETMAXDATASPACE), big);
    ASSERT_NE(ReSizeOBJect(kernel, a, -900), 0u);
    // Compares with the member's own answer instead of a number, so the test doesn't depend on how
    // much of its reserve an object keeps when it shrinks.
    EXPECT_EQ(send(kernel, layers, GRM_GETMAXDATASPACE), send(kernel, a, GRM_GETMAXDATASPACE));
}

TEST_F(GraphTest, SelectionClimbsLayerAndLayers)
{
    const OBJHANDLE a = makePointSet(CLASS_POLYGON, {{0, 0}});
    const OBJHANDLE b = makePointSet(CLASS_POLYGON, {{1, 1}});
    putOn(layer, a);
    putOn(layer, b);
    _COORDPT pt{7, 8};
    // The message goes to the member alone. The layer then answers the slot of the member, the
    // list of layers answers the slot of the layer, and the point travels along to be read back
    // from the layer.
    send(kernel, b, GRM_SETSELECTED, WPARAM(-1), LPARAM(&pt));
    const int32_t slotOfB = FindReference(kernel, layer, REF_LAYER_MEMBER, b);
    _COORDPT out{0, 0};
    EXPECT_EQ(send(kernel, layer, GRM_GETSELECTED, 0, LPARAM(&out)), slotOfB);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(send(kernel, layers, GRM_GETSELECTED), FindReference(kernel, layers, REF_LAYER_MEMBER, layer));
    // Removing a member in front of the selected one moves the selection down.
    ASSERT_GE(OBJectDelete(kernel, a), 0);
    // The selection is kept as a slot, not as a handle, so a reference removed ahead of it must
    // lower the number by one for it to go on naming b.
    EXPECT_EQ(send(kernel, layer, GRM_GETSELECTED), slotOfB - 1);
    send(kernel, b, GRM_CLEARSELECTED);
    EXPECT_EQ(send(kernel, layer, GRM_GETSELECTED), -1);
}

TEST_F(GraphTest, UndoListKeepsTheWholeSelectedHandle)
{
    _COORDPT pt{3, 4};
    // The handle needs more than 16 bits: cut to a word, 0x12345 would come back as 0x2345.
    send(kernel, undo, GRM_SETSELECTED, WPARAM(0x12345), LPARAM(&pt));
    _COORDPT out{0, 0};
    EXPECT_EQ(send(kernel, undo, GRM_GETSELECTED, 0, LPARAM(&out)), 0x12345);
    EXPECT_EQ(out.y, 4);
    EXPECT_EQ(LoadField<_COORDRECT>(OBJectLock(kernel, undo), UNDO_RECT), kEmptyBoundRect);
    send(kernel, undo, GRM_CLEARSELECTED);
    EXPECT_EQ(send(kernel, undo, GRM_GETSELECTED), -1);
    // After the clearing there is no selected object left, and the message is expected to answer
    // 0.
    EXPECT_EQ(send(kernel, undo, GRM_SETSELECTEDREF), 0);

    char line[128] = {};
    EXPECT_EQ(send(kernel, undo, OBJM_INFOLINE, 0, LPARAM(line)), 1);
    EXPECT_EQ(std::string(line).rfind("Selected OBJect / point: \t", 0), 0u);
    EXPECT_EQ(send(kernel, undo, OBJM_INFOLINE, 1, LPARAM(line)), 1);
    EXPECT_STREQ(line, "-- GRAPHICAL OBJECT INFORMATIONS -----------");
}

TEST_F(GraphTest, InfoLinesOfTheDefaultProcedure)
{
    const OBJHANDLE poly = makePointSet(CLASS_POLYGON, {{-5, 2}, {100, 7}});
    char line[128];
    std::vector<std::string> lines;
    // An answer of 1 means that the line was filled, and any other ends the listing. The limit on
    // n keeps a procedure that never stops answering 1 from hanging the test.
    for (WPARAM n = 0; send(kernel, poly, OBJM_INFOLINE, n, LPARAM(line)) == 1 && n < 20; ++n)
        lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Bound.Rect: \t\t((    -5,     2), (   100,     7))");
    EXPECT_EQ(lines[2], "Graph. Flags:\t\t   7");
    EXPECT_EQ(lines[3], "");
    // A list object: the layer's own procedure adds lines of its own, so the
    // family's default procedure is asked directly.
    lines.clear();
    for (WPARAM n = 0;
         DefGraphOBjectProc(kernel, layer, layer, 0, OBJM_INFOLINE, n, LPARAM(line)) == 1 && n < 20; ++n)
        lines.emplace_back(line);
    // Two lines more than the point set gave. The data space line shows 0 because nothing has been
    // put on the layer.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Max. data space: \t\t       0");
}

namespace {

// Stand-ins for the layer and identifier procedures: the layer fills a red
// line colour where the record has none, the identifier gives a width.
LRESULT redLayer(OBJectKernel *k, OBJHANDLE s, OBJHANDLE r, uint16_t sub, uint16_t m, WPARAM w, LPARAM l)
{
    if (m == GRM_GETATTRIBUTES) {
        // The fields are the mask of those that are set, then line colour, line style, line width,
        // fill colour, fill pattern and line options.
        GraphDispl mine{GD_LINECOLOR, RGB(255, 0, 0), 0, 0, 0, 0, 0};
        auto *rec = reinterpret_cast<GraphDispl *>(l);
        // The first record given to MergeGraphAttributes wins where both have a field. A nonzero w
        // thus lets this layer override what is in the record, and 0 lets it fill gaps only. The
        // record is input and output at once.
        return w ? MergeGraphAttributes(&mine, rec, rec) : MergeGraphAttributes(rec, &mine, rec);
    }
    return DefGraphOBjectProc(k, s, r, sub, m, w, l);
}

// Answers 0 to everything but the attribute question and passes nothing on to a default procedure.
// Its blue line colour collides on purpose with the red of redLayer, while the width is its own.
LRESULT widthId(OBJectKernel *, OBJHANDLE, OBJHANDLE, uint16_t, uint16_t m, WPARAM w, LPARAM l)
{
    if (m != GRM_GETATTRIBUTES)
        return 0;
    GraphDispl mine{GD_LINEWIDTH | GD_LINECOLOR, RGB(0, 0, 255), 0, 7, 0, 0, 0x02};
    auto *rec = reinterpret_cast<GraphDispl *>(l);
    return w ? MergeGraphAttributes(&mine, rec, rec) : MergeGraphAttributes(rec, &mine, rec);
}

} // namespace

TEST_F(GraphTest, AttributesMergeLayerAndIdentifier)
{
    // SetOBJectClassFN returns the procedure it replaces, which is kept so that the end of the
    // test can put it back.
    const OBJectClassProc oldLayer = SetOBJectClassFN(CLASS_LAYER, redLayer);
    const OBJectClassProc oldId = SetOBJectClassFN(CLASS_ID, widthId);
    const OBJHANDLE poly = makePointSet(CLASS_POLYGON, {{0, 0}});
    putOn(layer, poly);
    GraphDispl rec{};
    EXPECT_EQ(send(kernel, poly, GRM_GETATTRIBUTES, 1, LPARAM(&rec)), LRESULT(GD_LINECOLOR));
    EXPECT_EQ(rec.lineColor, RGB(255, 0, 0));

    const OBJHANDLE id = CreateOBJect(kernel, CLASS_ID);
    putOn(poly, id, REF_ID);
    // The test never sets this flag itself: putting in the REF_ID reference turns it on, and
    // removing the reference below turns it off.
    EXPECT_EQ(send(kernel, poly, GRM_GETFLAGS, GF_HASID), GF_HASID);
    // Asked as the drawing asks: the identifier's values win.
    rec = {};
    // The layer is asked first and the identifier after it. With 1 the later one overrides, so red
    // becomes blue; with 0 the earlier one stays, so red remains and the identifier adds just its
    // width of 7.
    EXPECT_EQ(send(kernel, poly, GRM_GETATTRIBUTES, 1, LPARAM(&rec)), LRESULT(GD_LINECOLOR | GD_LINEWIDTH));
    EXPECT_EQ(rec.lineColor, RGB(0, 0, 255));
    EXPECT_EQ(rec.lineWidth, 7u);
    EXPECT_EQ(rec.lineOptions, 0x02);
    // Asked with 0: what the layer gave wins over the identifier.
    rec = {};
    send(kernel, poly, GRM_GETATTRIBUTES, 0, LPARAM(&rec));
    EXPECT_EQ(rec.lineColor, RGB(255, 0, 0));
    EXPECT_EQ(rec.lineWidth, 7u);

    RemoveReference(kernel, poly, REF_ID, id);
    EXPECT_EQ(send(kernel, poly, GRM_GETFLAGS, GF_HASID), 0);
    SetOBJectClassFN(CLASS_LAYER, oldLayer);
    SetOBJectClassFN(CLASS_ID, oldId);
}

TEST(GraphAttributes, MergeTakesEachFieldFromTheFirstThatHasIt)
{
    // Both records have a line colour, only a has a fill pattern and only b has a line width. The
    // bit 0x100 in b belongs to no field, and the expected result drops it.
    const GraphDispl a{GD_LINECOLOR | GD_FILLPATTERN, 1, 0, 0, 0, 9, 0x01};
    const GraphDispl b{GD_LINECOLOR | GD_LINEWIDTH | 0x100, 2, 0, 5, 0, 0, 0x04};
    GraphDispl c{0, 3, 4, 6, 7, 8, 0};
    EXPECT_EQ(MergeGraphAttributes(&a, &b, &c), uint32_t(GD_LINECOLOR | GD_FILLPATTERN | GD_LINEWIDTH));
    EXPECT_EQ(c.lineColor, 1u);
    EXPECT_EQ(c.lineWidth, 5u);
    EXPECT_EQ(c.fillPattern, 9);
    EXPECT_EQ(c.lineStyle, 4) << "unset in both: kept";
    EXPECT_EQ(c.fillColor, 7u);
    // Line options are joined, not chosen: 0x01 from a and 0x04 from b give 0x05.
    EXPECT_EQ(c.lineOptions, 0x05);
    EXPECT_EQ(MergeGraphAttributes(nullptr, &b, &c), 0u);
}

TEST_F(GraphTest, SumMeasureAddsAreasAndLengthsOfMembers)
{
    // The square has area 100 and outline 40, the line from (0, 0) to (3, 4) has length 5, and the
    // page of 2 by 3 has area 6. So 106 is 100 + 6 and 45 is 40 + 5, while the sums of 100 and 40
    // come from the square alone.
    putOn(layer, makePointSet(CLASS_POLYGON, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    putOn(layer, makePointSet(CLASS_POLYLINE, {{0, 0}, {3, 4}}));
    const OBJHANDLE page = CreateOBJect(kernel, CLASS_PAGE);
    const _COORDRECT pr{0, 0, 2, 3};
    send(kernel, page, GRM_SETBOUNDRECT, 0, LPARAM(&pr));
    putOn(layer, page);
    struct Case {
        WPARAM w;
        double sum;
    } cases[] = {
        {0x8001, 106.0}, {0x4001, 100.0}, {0x0001, 0.0}, {0x8002, 45.0}, {0x4002, 40.0},
    };
    for (const Case &c : cases) {
        // Starts at 1 to show that the message adds to the caller's total and doesn't overwrite
        // it.
        double total = 1.0;
        send(kernel, layer, GRM_SUMMEASURE, c.w, LPARAM(&total));
        EXPECT_DOUBLE_EQ(total, 1.0 + c.sum) << std::hex << c.w;
    }
    EXPECT_EQ(send(kernel, layer, GRM_SUMMEASURE, 0x8001, 0), 0);

    // A cycle of forward links ends.
    const OBJHANDLE g1 = CreateOBJect(kernel, CLASS_GROUP);
    const OBJHANDLE g2 = CreateOBJect(kernel, CLASS_GROUP);
    putOn(g1, g2, REF_GROUP_MEMBER);
    putOn(g2, g1, REF_GROUP_MEMBER);
    putOn(g2, makePointSet(CLASS_POLYGON, {{0, 0}, {2, 0}, {2, 2}}), REF_GROUP_MEMBER);
    // The triangle has area 2. Reaching it again by way of g1 and g2 would give 4 or more, so the
    // total also shows that it is counted once.
    double total = 0;
    send(kernel, g1, GRM_SUMMEASURE, 0x8001, LPARAM(&total));
    EXPECT_DOUBLE_EQ(total, 2.0);
}

TEST_F(GraphTest, DescribeTexts)
{
    const OBJHANDLE line = makePointSet(CLASS_POLYLINE, {{0, 0}, {10, 0}});
    putOn(layer, line);
    EXPECT_EQ(describe(kernel, line),
              "ObjClass:Polyline;Id:;Layer:0;Bounding Rect: 0:0:10:0;Number of Points: 2 Points: 0:0,10:0");
    EXPECT_EQ(describe(kernel, selList), "NoSelection");

    const OBJHANDLE id = CreateOBJect(kernel, CLASS_ID);
    const char idText[] = "A1\tOak";
    // The size includes the terminating zero. The tab inside the text comes out as a colon in the
    // description, since "A1\tOak" is expected as "A1:Oak".
    TransferOBJectData(kernel, id, const_cast<char *>(idText), sizeof idText, 1);
    putOn(line, id, REF_ID);
    putOn(selList, line, REF_SELECTED);
    EXPECT_EQ(
        describe(kernel, selList),
        "ObjClass:Polyline;Id:A1:Oak;Layer:0;Bounding Rect: 0:0:10:0;Number of Points: 2 Points: 0:0,10:0");
    // With one member the selection list is described exactly like that member; the second one
    // switches it to the form for several objects.
    putOn(selList, makePointSet(CLASS_POLYGON, {{1, 1}}), REF_SELECTED);
    EXPECT_EQ(describe(kernel, selList).rfind("ObjClass:MultiSelection;Bounding Rect: ", 0), 0u);
    EXPECT_NE(describe(kernel, selList).find("MultiSelection:Id:A1:Oak;;"), std::string::npos);

    // A text of 2,046 bytes needs a bigger block than the first 2,048 bytes.
    const OBJHANDLE text = CreateOBJect(kernel, CLASS_TEXT);
    const std::string body(2046, 'x');
    TransferOBJectData(kernel, text, const_cast<char *>(body.c_str()), uint32_t(body.size() + 1), 1);
    // The length of the text is a field of its own at offset 172 and doesn't count the terminating
    // zero, while the transfer above does include it.
    StoreField<uint32_t>(OBJectLock(kernel, text), 172, uint32_t(body.size()));
    const std::string d = describe(kernel, text);
    EXPECT_EQ(d.rfind("ObjClass:Text;Id:;Bounding Rect: ", 0), 0u);
    // The 5 is the length of "Text:", so the comparison covers the label and the whole body up to
    // the very end and would show a cut text.
    EXPECT_EQ(d.substr(d.size() - body.size() - 5), "Text:" + body);
}

// A block that cannot be had gives none and is reported, not shown; the
// next description that is had clears the report.
TEST_F(GraphTest, DescribeWithoutMemoryReportsWhy)
{
    const OBJHANDLE line = makePointSet(CLASS_POLYLINE, {{0, 0}, {10, 0}});
    putOn(layer, line);
    const size_t blocks = GlobalBlockCount();
    // Refuses a block of any size until the previous rule is put back. The checks in between are
    // of the kind that carries on after a failure, so the rule is restored in either case.
    const GlobalAllocRefusal previous = SetGlobalAllocRefusalForTesting([](size_t) { return true; });
    // Filled beforehand, so the checks below can tell a report that was written from one that was
    // left alone.
    FailureReport failure{"left from before", std::nullopt, 0};
    EXPECT_EQ(GraphDescribe(kernel, line, &failure), 0u);
    EXPECT_EQ(send(kernel, line, GRM_DESCRIBE), 0);
    SetGlobalAllocRefusalForTesting(previous);
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(failure.text, "Memory allocation problem.");
    EXPECT_EQ(failure.caption, "Error");
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(describe(kernel, line).rfind("ObjClass:Polyline;", 0), 0u);
    const HGLOBAL text = GraphDescribe(kernel, line, &failure);
    EXPECT_NE(text, HGLOBAL(0));
    EXPECT_FALSE(failure) << "a block given: no report";
    GlobalFree(text);
}

TEST_F(GraphTest, DescribeOfBadObjectsGivesNoBlock)
{
    const size_t blocks = GlobalBlockCount();
    EXPECT_EQ(send(kernel, 0, GRM_DESCRIBE), 0);
    // The last argument may be null when the caller wants no report, as in both direct calls here.
    EXPECT_EQ(GraphDescribe(nullptr, layer, nullptr), 0u);
    EXPECT_EQ(GraphDescribe(kernel, 99999, nullptr), 0u);
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GraphTest, NotificationsCarryTheFullHandle)
{
    // From here on the second window gets each notification as this message number, with the kind
    // of event in wParam and the handle in lParam.
    ASSERT_EQ(map_notification_Set(window, target, WM_USER + 50), 0u) << "no previous target";
    // Push the next handles above 65535.
    for (int i = 0; i < 65536; ++i)
        ASSERT_NE(CreateOBJect(kernel, CLASS_EXTRA), 0u);
    const OBJHANDLE poly = makePointSet(CLASS_POLYGON, {{0, 0}});
    ASSERT_GT(poly, 0xFFFFu);
    putOn(layer, poly);
    // Reading the last element of an empty vector is undefined, so the test has to stop here if
    // nothing arrived.
    ASSERT_FALSE(notifications.empty());
    EXPECT_EQ(notifications.back().msg, WM_USER + 50);
    EXPECT_EQ(notifications.back().wParam, MAPNC_PUT_INTO);
    EXPECT_EQ(notifications.back().lParam, LPARAM(poly));
    send(kernel, poly, GRM_REMOVED);
    EXPECT_EQ(notifications.back().wParam, MAPNC_GROUP_CHANGED);
    EXPECT_EQ(notifications.back().lParam, LPARAM(poly));
    OBJectDelete(kernel, poly);
    EXPECT_EQ(notifications.back().wParam, MAPNC_TAKEN_FROM);
    EXPECT_EQ(notifications.back().lParam, LPARAM(poly));
}

TEST_F(GraphTest, HeightsTurnPointsIntoTriples)
{
    const OBJHANDLE line = makePointSet(CLASS_POLYLINE, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(IsObject3d(kernel, line), 0);
    // The point index goes in wParam and the height in lParam. The first height given changes the
    // storage of the whole object, not just of point 1.
    EXPECT_EQ(send(kernel, line, GRM_SETZ, 1, 50), 1);
    EXPECT_EQ(IsObject3d(kernel, line), 1);
    EXPECT_EQ(send(kernel, line, GRM_GETZ, 1), 50);
    EXPECT_EQ(send(kernel, line, GRM_GETZ, 0), 0);
    // Index 3 is one past the last of three points and answers 0, the same as a point at height 0.
    EXPECT_EQ(send(kernel, line, GRM_GETZ, 3), 0);
    const _COORDPT p{3, 4};
    EXPECT_EQ(send(kernel, line, GRM_FINDZ, 0, LPARAM(&p)), 50);
    const char *data = DataSpaceBegin(OBJectLock(kernel, line));
    // A point now takes 12 bytes instead of 8, so the third one starts at offset 24, where it had
    // been at 16.
    EXPECT_EQ(LoadField<int32_t>(data, 24), 5) << "third point x after conversion";
    EXPECT_EQ(LoadField<int32_t>(data, 28), 6);
    Z_BOUNDS range{0, 0};
    send(kernel, line, GRM_GETZRANGE, 0, LPARAM(&range));
    EXPECT_EQ(range.low, 0) << "the other points got height 0";
    EXPECT_EQ(range.high, 50);
    const OBJHANDLE flat = CreateOBJect(kernel, CLASS_POLYGON);
    send(kernel, flat, GRM_GETZRANGE, 0, LPARAM(&range));
    // Without points the range is turned round, low above high, so the first real height would
    // replace both ends. The variable still held 0 and 50, so the answer was written anew.
    EXPECT_EQ(range.low, INT32_MAX);
    EXPECT_EQ(range.high, -INT32_MAX);
}

// A list's bound and largest data space, whatever the order of members
// coming, changing and leaving, are those of the members it still holds.
TEST_F(GraphTest, ListBoundsFollowMembersComingAndGoing)
{
    using Points = std::vector<_COORDPT>;
    enum Op { Add, Move, Remove };
    struct Step {
        Op op;
        int member;
        Points points;
    };
    // The sets are chosen by the edges they touch: far widens the layer, inner touches no edge of
    // centre, corner holds the low corner alone, and many has nine points, 72 bytes, for a larger
    // data space.
    const Points centre{{0, 0}, {10, 10}};
    const Points far{{50, 50}, {60, 60}};
    const Points inner{{2, 2}, {3, 3}};
    const Points corner{{0, 0}, {1, 1}};
    const Points offset{{1, 1}, {10, 10}};
    const Points many{{-5, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    // clang-format off
    const Step steps[] = {
        {Add, 0, centre},
        {Add, 1, far},      // widens the layer ...
        {Remove, 1, {}},    // ... and leaves it straight away
        {Add, 2, {}},       // comes without points ...
        {Move, 2, far},     // ... gets them ...
        {Move, 2, inner},   // ... moves in from the edge ...
        {Move, 2, far},
        {Remove, 2, {}},    // ... and leaves
        {Add, 8, corner},   // holds the low corner
        {Move, 0, offset},
        {Add, 3, far},      // the latest member, then
        {Move, 0, inner},   // another shrinks away from every edge:
        {Remove, 3, {}},    // the layer is the others' alone
        {Remove, 8, {}},
        {Move, 0, centre},
        {Add, 4, far},      // two come,
        {Add, 5, inner},
        {Remove, 4, {}},    // the earlier leaves
        {Add, 6, many},     // a larger data space comes and goes
        {Remove, 6, {}},
        {Add, 7, inner},    // the latest, then another grows in data space:
        {Move, 5, many},
        {Remove, 7, {}},    // the larger stays
        {Remove, 5, {}},
        {Remove, 0, {}},    // empty again
    };
    // clang-format on
    std::map<int, OBJHANDLE> objects;
    // The members now on the layer, from which the expected values are built. A removed object
    // stays alive in objects but no longer counts.
    std::vector<int> held;
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << " member " << s.member);
        switch (s.op) {
        case Add:
            objects[s.member] = makePointSet(CLASS_POLYGON, s.points);
            putOn(layer, objects[s.member]);
            held.push_back(s.member);
            break;
        case Move: {
            const _COORDRECT prev = bound(objects[s.member]);
            setPoints(objects[s.member], s.points);
            send(kernel, objects[s.member], GRM_INVALIDATE, 0, LPARAM(&prev));
            break;
        }
        case Remove: {
            // Only the reference is taken away, by its slot, and the object is not deleted. The
            // slot is looked up each time because earlier removals shift the later ones.
            const int32_t slot = FindReference(kernel, layer, REF_LAYER_MEMBER, objects[s.member]);
            ASSERT_GE(slot, 0);
            ASSERT_NE(RemoveNthReference(kernel, layer, slot), OBJ_INVALID);
            std::erase(held, s.member);
            break;
        }
        }
        // Built afresh after each step from the members' own answers. When far leaves as member 3,
        // for instance, inner and corner remain and give (0, 0, 3, 3). With no member left, the
        // empty rectangle and a data space of 0 are expected.
        _COORDRECT expected = kEmptyBoundRect;
        LRESULT largest = 0;
        for (const int m : held) {
            const _COORDRECT r = bound(objects[m]);
            SumBoundRect(&expected, &r);
            largest = std::max(largest, send(kernel, objects[m], GRM_GETMAXDATASPACE));
        }
        EXPECT_EQ(bound(layer), expected);
        EXPECT_EQ(bound(layers), expected);
        EXPECT_EQ(send(kernel, layer, GRM_GETMAXDATASPACE), largest);
    }
}
