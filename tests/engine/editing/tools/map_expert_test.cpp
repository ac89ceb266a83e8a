/*
 * Runs the map's repair functions on small maps with known damage and checks what they report and
 * what they leave behind. A test typically builds objects through the fixture, breaks something on
 * purpose, calls one expert function, and compares the report text, the problem bits and the
 * surviving objects. The shared helpers read a layer's members in reference order and walk the
 * whole kernel to see that links and their pairs agree. Further tests check that handles survive,
 * that the modified mark follows real repairs, and that layer rectangles stay tight.
 */
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/tools/map_expert.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/view/text/window_text.h"

#include <algorithm>

namespace {

using Points = std::vector<MAP_COORDPT>;

class MapExpertTest : public ToolsTest {
protected:
    // Looked up anew at each call instead of being stored, so the tests hold no handle from before
    // a repair.
    OBJHANDLE layers() { return GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS); }
    OBJHANDLE activeLayer() { return GetActiveLayer(kernel(), layers()); }
    // Collects the targets of one kind of reference in list order. The walk starts at -1, and pos
    // carries the place from one call to the next. For a layer this order is the drawing order,
    // which the sorting test compares.
    std::vector<OBJHANDLE> members(OBJHANDLE holder, uint16_t id)
    {
        std::vector<OBJHANDLE> out;
        int32_t pos = -1;
        for (OBJHANDLE h = FirstReference(kernel(), holder, id, &pos); h;
             h = GetReference(kernel(), holder, id, &pos))
            out.push_back(h);
        return out;
    }
    // Every reference of every object leads to a live object of a known
    // class, with a known id, and its pair answers it.
    void expectEveryReferenceChecks()
    {
        for (OBJHANDLE h = KernelGetNextHandle(kernel(), 0); h; h = KernelGetNextHandle(kernel(), h)) {
            uint16_t id = 0;
            OBJHANDLE t = 0;
            // The slots are read from 0 until GetRef finds none, so references of any kind are
            // covered, not just layer members.
            for (int32_t slot = 0; GetRef(kernel(), h, &id, &t, slot); ++slot) {
                EXPECT_EQ(IsOBJValid(kernel(), t), 1) << h << " -> " << t;
                EXPECT_EQ(IsRefValid(id), 1) << std::hex << id;
                // The two halves of a paired reference have ids that differ in the lowest bit, so
                // id ^ 1 turns either into the other. The target must hold the partner id leading
                // back to h; a negative index means the back link is missing.
                if (id & REF_PAIRED) {
                    EXPECT_GE(FindReference(kernel(), t, uint16_t(id ^ 1), h), 0) << h << " -> " << t;
                }
            }
        }
    }
    // The point-set object of the active layer with exactly these points.
    OBJHANDLE findByPoints(const Points &pts)
    {
        // The comparison is exact, order of points included, and 0 means no such object. It finds
        // an object by its shape, without relying on its handle.
        for (OBJHANDLE h : members(activeLayer(), REF_LAYER_MEMBER))
            if (points(h) == pts)
                return h;
        return 0;
    }
};

TEST_F(MapExpertTest, PolygonsAndPolylinesReport)
{
    const MAP_COORDPT a{0, 0}, b{100, 0}, c{100, 100};
    // The doubled a is dropped and so is the closing a, which leaves a, b, c: a corrected polygon.
    polygon({a, a, b, c, a});
    // Three points before correction, but a and b alone once the closing a is dropped. That is too
    // few for a polygon, so it is removed.
    polygon({a, b, a});
    // A single point makes no line, so this polyline is removed; the next one loses its second b
    // and is kept as a, b, c.
    polyline({a});
    polyline({a, b, b, c});
    polygon({a, b, c});
    uint32_t problems = 0;
    std::string report;
    ASSERT_EQ(PolygonsPolylinesExpert(window, &report, &problems), 1);
    // The totals count objects as found, removed ones included: three polygons are one corrected,
    // one removed and one sound, and two polylines are one corrected and one removed. The text is
    // compared whole, its spelling too.
    EXPECT_EQ(report, "POLYGONS/POLYLINES REPORT:\nNo. Polygons: 3.\nNo. removed polygones: 1.\n"
                      "No. corrected polygones: 1.\nNo. Polylines: 2.\nNo. removed polylines: 1.\n"
                      "No. corrected polylines: 1.\nPROBLEMS FOUND:\n"
                      "To few points in polygons, after corrections.\n"
                      "Zero-length segments in polygons noticed.\nTo few points in polylines.\n"
                      "Zero-length segments in polylines noticed.");
    // Four bits for the four lines under PROBLEMS FOUND. The polygon bit is the one for too few
    // points after corrections, because {a, b, a} had three points to begin with.
    EXPECT_EQ(problems, EXPERT_FEW_POLYGON_POINTS_AFTER | EXPERT_POLYGON_ZERO_SEGMENTS |
                            EXPERT_FEW_POLYLINE_POINTS | EXPERT_POLYLINE_ZERO_SEGMENTS);
    std::vector<Points> left;
    for (OBJHANDLE h : members(activeLayer(), REF_LAYER_MEMBER))
        left.push_back(points(h));
    // The survivors are the corrected polygon, the corrected polyline and the untouched polygon,
    // all three ending up with the same points.
    EXPECT_EQ(left, (std::vector<Points>{{a, b, c}, {a, b, c}, {a, b, c}}));
    expectEveryReferenceChecks();
}

TEST_F(MapExpertTest, IdentifiersGroupsAndTexts)
{
    const OBJHANDLE used = polygon({{0, 0}, {10, 0}, {0, 10}});
    const OBJHANDLE gone = polygon({{50, 50}, {60, 50}, {50, 60}});
    ASSERT_EQ(map_object_id_Set(window, used, "A1", "first", 0, 0, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, gone, "B2", "second", 0, 0, 0), 1);
    OBJectDelete(kernel(), gone); // leaves its identifier unused
    std::string report;
    ASSERT_EQ(IdentifiersExpert(window, &report), 1);
    // Both identifiers are counted before the unused one is deleted, so the total reads 2 although
    // one is left in the list.
    EXPECT_EQ(report,
              "IDENTIFIRES REPORT:\nNo. Ids.: 2.\nNo. Text1: 0\nNo. Text2: 0\nDELETED:\nNo. Ids.: 1.");
    EXPECT_EQ(members(GetRootOBJKern(kernel(), rec.rootObject, CLASS_IDSLIST), REF_IDLIST_MEMBER).size(), 1u);

    const OBJHANDLE l1 = polyline({{0, 0}, {10, 0}}), l2 = polyline({{0, 5}, {10, 5}});
    OBJHANDLE full = 0;
    const OBJHANDLE pair[] = {l1, l2};
    ASSERT_EQ(map_group_Create(window, &full, pair, 2, 0), 1);
    // Made directly in the layer without members, unlike the group above, which gets its two lines
    // at creation.
    const OBJHANDLE empty = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    ASSERT_NE(empty, 0u);
    uint32_t problems = 0;
    ASSERT_EQ(GroupsExpert(window, &report, &problems), 1);
    // The third group is the map's own layer group. It has no members either but is not counted as
    // unproper, so the empty group made here is the one that goes.
    EXPECT_EQ(
        report,
        "GROUPS REPORT:\nNo. Groups: 3.\nNo. unproper groups: 1.\nPROBLEMS FOUND:\nGroups without members.");
    EXPECT_EQ(problems, EXPERT_EMPTY_GROUPS);
    EXPECT_EQ(GetOBJectClassID(kernel(), full), CLASS_GROUP);
    // Class 0 means the handle no longer names an object.
    EXPECT_EQ(GetOBJectClassID(kernel(), empty), 0);

    // A map without texts is no failure: the answer is 1 with a count of 0. An unknown mode,
    // below, answers 0.
    ASSERT_EQ(TextsExpert(window, EXPERT_TEXTS_RECALCULATE, &report, &problems), 1);
    EXPECT_EQ(report, "TEXTS REPORT:\nNo. Texts: 0.");
    EXPECT_EQ(TextsExpert(window, 4, &report, &problems), 0) << "no such mode";
    expectEveryReferenceChecks();
}

// Objects no root reaches are freed; one that links to a reachable object
// takes its link along, so the reachable one keeps no link to a freed one.
TEST_F(MapExpertTest, KernelFreesTheUnreachableInPairs)
{
    const Points kept{{0, 0}, {10, 0}, {0, 10}};
    const OBJHANDLE reachable = polygon(kept);
    // Created straight in the kernel and put into no layer, so no path from the root leads to it.
    const OBJHANDLE loose = CreateOBJect(kernel(), CLASS_POLYLINE);
    const OBJHANDLE holder = CreateOBJect(kernel(), CLASS_GROUP);
    // The link runs from the unreachable group to the reachable polygon, so it does not make the
    // group reachable. It does give the polygon a link back to its group, which must disappear
    // when the group is freed.
    ASSERT_NE(InsertRefInPos(kernel(), holder, REF_GROUP_MEMBER, reachable, -1, -1), OBJ_INVALID);
    ASSERT_NE(loose, 0u);
    polygon({{0, 0}, {100, 0}, {0, 100}});
    Undo_AddNew(kernel(), reachable);
    // Gives the kernel test a history to discard; the check after the run would prove nothing on
    // an empty one.
    Undo_SetNewStep(window, kernel(), 2);
    std::string report;
    ASSERT_EQ(KernelExpert(window, &report), 1);
    // The two killed objects are the loose polyline and the holding group.
    EXPECT_EQ(report, "KERNEL REPORT:\nNo. of killed objects: 2.\nKernel compressed successfully");
    EXPECT_FALSE(Undo_HasUndoStep(kernel()));
    const OBJHANDLE now = findByPoints(kept);
    ASSERT_NE(now, 0u);
    EXPECT_EQ(members(now, REF_GROUP_PARENT).size(), 0u);
    expectEveryReferenceChecks();
    // A second run must find nothing left to free, so the first one finished its work.
    ASSERT_EQ(KernelExpert(window, &report), 1);
    EXPECT_EQ(report, "KERNEL REPORT:\nNo. of killed objects: 0.\nKernel compressed successfully");
}

// A live object keeps its handle through the kernel test, so that whoever
// holds it (a host's object, a tool, the layer list) still names it, and a
// new object made afterwards takes none of them.
TEST_F(MapExpertTest, KernelKeepsTheHandlesOfLiveObjects)
{
    const Points gone{{0, 0}, {5, 0}, {0, 5}};
    const OBJHANDLE deleted = polygon(gone);
    std::vector<std::pair<OBJHANDLE, Points>> live;
    // Triangles with legs of 10, 20 and 30: different points for each, so a handle that came to
    // name another object would show.
    for (int32_t i = 1; i <= 3; ++i) {
        const Points pts{{0, 0}, {10 * i, 0}, {0, 10 * i}};
        live.push_back({polygon(pts), pts});
    }
    // The deleted polygon waits hidden for undo; the test's reset frees it,
    // leaving a hole below the others.
    ASSERT_NE(Undo_DeleteOBJect(kernel(), deleted), 0);
    // Closes the step, so the deleted polygon belongs to the history when the kernel test discards
    // it.
    Undo_SetNewStep(window, kernel(), 100);
    std::string report;
    ASSERT_EQ(KernelExpert(window, &report), 1);
    // The count is 0 because the hidden polygon goes with the history and is not counted among the
    // unreachable objects.
    EXPECT_EQ(report, "KERNEL REPORT:\nNo. of killed objects: 0.\nKernel compressed successfully");
    EXPECT_EQ(findByPoints(gone), 0u);
    for (const auto &[h, pts] : live) {
        EXPECT_EQ(GetOBJectClassID(kernel(), h), CLASS_POLYGON) << h;
        EXPECT_EQ(points(h), pts) << h;
    }
    // The new polyline may take the freed polygon's handle, but none that a live polygon still
    // uses.
    const OBJHANDLE fresh = polyline({{0, 0}, {1, 1}});
    for (const auto &[h, pts] : live)
        EXPECT_NE(fresh, h);
    expectEveryReferenceChecks();
}

TEST_F(MapExpertTest, ReferencesToFreedObjectsGo)
{
    const OBJHANDLE p = polygon({{0, 0}, {10, 0}, {0, 10}});
    const OBJHANDLE q = polygon({{50, 50}, {60, 50}, {50, 60}});
    // The block of q is freed under the layer's link to it.
    KillOBJect(kernel(), q);
    // A stray member of the layers root that is no layer.
    ASSERT_NE(InsertRefInPos(kernel(), layers(), REF_LAYER_MEMBER, p, -1, -1), OBJ_INVALID);
    std::string report;
    ASSERT_EQ(ReferencesExpert(window, &report), 1);
    // Taking out the two bad links does not count as correcting an object, so the report says 0.
    EXPECT_EQ(report, "REFERENCES REPORT:\nNo. of corrected object: 0");
    // The link to q is gone, while p keeps its place in its real layer although its stray link
    // from the layers root is removed.
    EXPECT_EQ(members(activeLayer(), REF_LAYER_MEMBER), std::vector<OBJHANDLE>{p});
    for (OBJHANDLE l : members(layers(), REF_LAYER_MEMBER))
        EXPECT_EQ(GetOBJectClassID(kernel(), l), CLASS_LAYER);
    expectEveryReferenceChecks();
}

// The empty map's one group is its layer group, which the groups test
// keeps though it has no member.
TEST_F(MapExpertTest, AllTestsOnAnEmptyMap)
{
    std::string report;
    ASSERT_EQ(AllTestsExpert(window, &report), 1);
    // Seven reports joined by blank lines, in the order the tests run. References and layers are
    // not part of this run.
    EXPECT_EQ(report, "POLYGONS/POLYLINES REPORT:\nNo. Polygons: 0.\nNo. Polylines: 0.\n\n"
                      "IDENTIFIRES REPORT:\nNo. Ids.: 0.\nNo. Text1: 0\nNo. Text2: 0\n\n"
                      "TEXTS REPORT:\nNo. Texts: 0.\n\n"
                      "GROUPS REPORT:\nNo. Groups: 1.\n\n"
                      "KERNEL REPORT:\nNo. of killed objects: 0.\nKernel compressed successfully\n\n"
                      "BOUNDINGS REPORT:\nBounding Rectangles Propagated\n\n"
                      "DOUGHNUTS REPORT:\nNo. Non Doughnuts: 0.\nNo. Doughnuts & Unknown: 0.");
    // Many objects: the report is not cut.
    for (int i = 0; i < 300; ++i)
        polygon({{i, 0}, {i, 0}, {i + 10, 0}, {i, 10}});
    // Each of the 300 polygons starts with a doubled point, so the corrected count must be 300,
    // and the doughnut part must still follow at the end of the longer report.
    ASSERT_EQ(AllTestsExpert(window, &report), 1);
    EXPECT_NE(report.find("No. corrected polygones: 300."), std::string::npos);
    EXPECT_NE(report.find("DOUGHNUTS REPORT"), std::string::npos);
}

TEST_F(MapExpertTest, BoundsDoughnutsAndLayerFlags)
{
    const OBJHANDLE p = polygon({{0, 0}, {100, 0}, {0, 100}});
    MAP_COORDRECT wrong{5, 5, 6, 6};
    // Sets the stored rectangle directly and leaves the points alone, so the two disagree until
    // the bounds test works it out again.
    SendOBJectMessage(kernel(), p, p, 0, GRM_SETBOUNDRECT, 0, LPARAM(&wrong));
    SendOBJectMessage(kernel(), p, p, 0, GRM_SETFLAGS, GF_NOBRIDGE, GF_NOBRIDGE);
    polygon({{200, 200}, {300, 200}, {200, 300}});
    ASSERT_EQ(BoundExpert(window), 1);
    EXPECT_EQ(bound(p), (MAP_COORDRECT{0, 0, 100, 100}));
    MAP_COORDRECT layer{};
    SendOBJectMessage(kernel(), activeLayer(), activeLayer(), 0, GRM_GETBOUNDRECT, 0, LPARAM(&layer));
    // The union of 0 to 100 and 200 to 300 on both axes, so the layer's rectangle is renewed along
    // with its members'.
    EXPECT_EQ(layer, (MAP_COORDRECT{0, 0, 300, 300}));
    std::string report;
    ASSERT_EQ(DoghnutsExpert(window, &report), 1);
    // p is counted as a doughnut because of the flag set above; the second triangle never had it.
    // The run also takes the flag off p, as the next line shows.
    EXPECT_EQ(report, "DOUGHNUTS REPORT:\nNo. Non Doughnuts: 1.\nNo. Doughnuts & Unknown: 1.");
    EXPECT_EQ(SendOBJectMessage(kernel(), p, p, 0, GRM_GETFLAGS, GF_NOBRIDGE, 0), 0);

    char *l = OBJectLock(kernel(), activeLayer());
    // Clears the whole mask in the layer's block. The layers test must then report one layer and
    // put back the bit with value 8, the one checked here.
    StoreField<uint16_t>(l, offsetof(Layer, attrMask), 0);
    ASSERT_EQ(LayersExpert(window, &report), 1);
    EXPECT_EQ(report, "LAYERS REPORT:\nNo of layers without flag for setting colour: 1 (were set)");
    EXPECT_EQ(LoadField<uint16_t>(OBJectLock(kernel(), activeLayer()), offsetof(Layer, attrMask)) & 8, 8);
}

TEST_F(MapExpertTest, SortingTheDrawingOrder)
{
    // Areas past 32 bits sort by their true size.
    const OBJHANDLE big = polygon({{0, 0}, {100000, 0}, {100000, 100000}});
    const OBJHANDLE small = polygon({{0, 0}, {10, 0}, {10, 10}});
    // Its area is 1,800,000,000, while big has 5,000,000,000. Cut to 32 bits, big would come to
    // 705,032,704 and sort before middle, so the expected order shows that the full size is used.
    const OBJHANDLE middle = polygon({{0, 0}, {60000, 0}, {60000, 60000}});
    // A line has no area and comes first when sorting by area. Its four points against three for
    // each polygon put it last when sorting by points.
    const OBJHANDLE line4 = polyline({{5, 5}, {6, 6}, {7, 7}, {8, 8}});
    SortData sort{window, 1, EXPERT_SORT_AREA};
    ASSERT_EQ(SortExpertInt(window, &sort), 1);
    EXPECT_EQ(members(activeLayer(), REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{line4, small, middle, big}));
    // With 0 in the second field the largest comes first: big reaches out to x = 100000 and moves
    // to the front.
    sort = {window, 0, EXPERT_SORT_X};
    ASSERT_EQ(SortExpertInt(window, &sort), 1);
    EXPECT_EQ(members(activeLayer(), REF_LAYER_MEMBER).front(), big);
    sort = {window, 1, EXPERT_SORT_POINTS};
    ASSERT_EQ(SortExpertInt(window, &sort), 1);
    EXPECT_EQ(members(activeLayer(), REF_LAYER_MEMBER).back(), line4);
    expectEveryReferenceChecks();
    // Missing sort data and a missing window are both answered with 0.
    EXPECT_EQ(SortExpertInt(window, nullptr), 0);
    EXPECT_EQ(SortExpertInt(0, &sort), 0);
}

// A repair is kept only by a save: it marks the map modified, so that
// closing the map asks for one. A test that finds nothing to repair, or a
// sorting that keeps the order, leaves the mark alone.
TEST_F(MapExpertTest, RepairsMarkTheMapModifiedAndNothingElseDoes)
{
    const MAP_COORDPT a{0, 0}, b{100, 0}, c{100, 100};
    polygon({{0, 0}, {1000, 0}, {1000, 1000}});
    polygon({a, b, c});
    polyline({a, b});
    const SortData byArea{window, 1, EXPERT_SORT_AREA};
    // Runs the repairs one after another, with sorting last. The first run brings the map into a
    // state where a second run has nothing to do, which is what the unmodified check rests on.
    const auto runAll = [&] {
        std::string report;
        uint32_t problems = 0;
        PolygonsPolylinesExpert(window, &report, &problems);
        IdentifiersExpert(window, &report);
        TextsExpert(window, EXPERT_TEXTS_RECALCULATE, &report, &problems);
        GroupsExpert(window, &report, &problems);
        KernelExpert(window, &report);
        BoundExpert(window);
        DoghnutsExpert(window, &report);
        ReferencesExpert(window, &report);
        LayersExpert(window, &report);
        SortExpertInt(window, &byArea);
    };
    runAll(); // repairs the fixture's own layer look and sorts
    EXPECT_TRUE(modified()) << "the first sorting changed the drawing order";
    // Clears the mark of the first run, so that whatever is seen next comes from the second.
    rec.flags = 0;
    runAll();
    EXPECT_FALSE(modified()) << "a sound map is left unmodified";

    // One kind of damage and the repair that puts it right, both run on the same map as the cases
    // before it.
    struct Case {
        const char *what;
        std::function<void()> damage;
        std::function<void()> repair;
    };
    const Case cases[] = {
        {"repeated points",
         [&] {
             polygon({a, a, b, c});
         },
         [&] { PolygonsPolylinesExpert(window, nullptr, nullptr); }},
        {"an unused identifier",
         [&] {
             const OBJHANDLE gone = polygon({a, b, c});
             // An ASSERT that fails inside a lambda leaves only that lambda; the loop below would
             // still go on to the repair.
             ASSERT_EQ(map_object_id_Set(window, gone, "B2", "second", 0, 0, 0), 1);
             OBJectDelete(kernel(), gone);
         },
         [&] { IdentifiersExpert(window, nullptr); }},
        {"an empty group", [&] { ASSERT_NE(ObjectCreateInActiveLayer(window, CLASS_GROUP), 0u); },
         [&] { GroupsExpert(window, nullptr, nullptr); }},
        {"a doughnut flag",
         [&] {
             const OBJHANDLE p = polygon({{0, 0}, {7, 0}, {7, 7}});
             SendOBJectMessage(kernel(), p, p, 0, GRM_SETFLAGS, GF_NOBRIDGE, GF_NOBRIDGE);
         },
         [&] {
             std::string report;
             DoghnutsExpert(window, &report);
         }},
        {"a wrong rectangle",
         [&] {
             const OBJHANDLE p = polygon({{0, 0}, {9, 0}, {9, 9}});
             MAP_COORDRECT wrong{1, 1, 2, 2};
             SendOBJectMessage(kernel(), p, p, 0, GRM_SETBOUNDRECT, 0, LPARAM(&wrong));
         },
         [&] { BoundExpert(window); }},
        {"a text's wrong rectangle",
         [&] {
             OBJHANDLE t = 0;
             ASSERT_EQ(map_text_CreateEx(window, &t, "Text", &a, "Arial", 10, 0, 0, 0, 0, 0, 0, 0, 0), 1);
             MAP_COORDRECT wrong{1, 1, 2, 2};
             SendOBJectMessage(kernel(), t, t, 0, GRM_SETBOUNDRECT, 0, LPARAM(&wrong));
         },
         [&] { TextsExpert(window, EXPERT_TEXTS_RECALCULATE, nullptr, nullptr); }},
        {"a new order",
         [&] {
             // A new polygon joins at the end of the drawing order, but its area of 12.5 belongs
             // before the larger ones, so sorting has to move it.
             polygon({{0, 0}, {5, 0}, {5, 5}});
         },
         [&] { SortExpertInt(window, &byArea); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.damage();
        // Cleared after the damage, since making objects can mark the map too; the mark checked
        // next must come from the repair.
        rec.flags = 0;
        k.repair();
        EXPECT_TRUE(modified());
        rec.flags = 0;
        // The same repair again on the map it has just put right must not set the mark a second
        // time.
        k.repair();
        EXPECT_FALSE(modified()) << "nothing left to repair";
    }
}

// A text's rectangle put right by the texts' repair takes its layer and the
// layers root with it: neither keeps the wrong, larger rectangle it left.
TEST_F(MapExpertTest, TextsRecalculatedLeaveTheirListsTight)
{
    polygon({{0, 0}, {50, 0}, {50, 50}});
    const MAP_COORDPT at{20, 20};
    OBJHANDLE t = 0;
    ASSERT_EQ(map_text_CreateEx(window, &t, "Text", &at, "Arial", 10, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    // Far larger than anything drawn here, so a list that merely grows its rectangle and never
    // shrinks it would keep these edges.
    MAP_COORDRECT wrong{-900000, -900000, 900000, 900000};
    SendOBJectMessage(kernel(), t, t, 0, GRM_SETBOUNDRECT, 0, LPARAM(&wrong));
    polygon({{60, 60}, {70, 60}, {70, 70}}); // the layer's latest change is another member's
    ASSERT_EQ(TextsExpert(window, EXPERT_TEXTS_RECALCULATE, nullptr, nullptr), 1);
    const OBJHANDLE layer = GetOBJectLayer(kernel(), t);
    // The layer comes first, then the layers root. Both hold their members under the same
    // reference id, so one loop serves for both.
    for (const OBJHANDLE list : {layer, GetRootOBJect(window, CLASS_LAYERS)}) {
        MAP_COORDRECT want;
        // Starts from an empty rectangle, so the sum holds nothing but what the members report
        // now.
        InitBoundRect(&want);
        for (const OBJHANDLE m : ReferenceTargets(kernel(), list, REF_LAYER_MEMBER)) {
            MAP_COORDRECT r{};
            SendOBJectMessage(kernel(), 0, m, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
            SumBoundRect(&want, &r);
        }
        MAP_COORDRECT now{};
        SendOBJectMessage(kernel(), 0, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&now));
        EXPECT_EQ(now, want) << (list == layer ? "layer" : "layers root");
        // The comparison above would also hold if a member and its list kept the same wrong
        // rectangle. This rules that out, because the wrong one ended at 900000.
        EXPECT_LT(now.x2, 900000);
    }
}

} // namespace
