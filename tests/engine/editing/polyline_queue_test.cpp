/*
 * Drives the polyline queue through a window and checks the selection list that results. A test
 * builds polylines, puts the first into the selection with the point it was picked at, then calls
 * the add and remove functions. Results are read back by walking the list's references, by asking
 * it for the free end and by looking at the count notifications received. The free end ties the
 * steps together: a plain add looks for a polyline that meets it and moves it on, so the order of
 * the calls decides what is found next.
 */
#include "engine/editing/polyline_queue.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "tests/engine/editing/editing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

class PolylineQueueTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The base set-up runs first because the lookup goes through the kernel and root object
        // inherited from it.
        selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    }
    std::vector<WPARAM> counts() const { return receivedOf(MAPN_SELCOUNT); }

    // Selects an object as a click at the point would.
    void select(OBJHANDLE h, MAP_COORDPT at)
    {
        // The object enters the list before the message names it. The message carries the address
        // of the local point, which is valid only during this call.
        AddToSelectionWithoutRemoving(kernel(), selection, h);
        SendOBJectMessage(kernel(), selection, selection, 0, GRM_SETSELECTED, WPARAM(h), LPARAM(&at));
    }
    std::vector<OBJHANDLE> chain()
    {
        std::vector<OBJHANDLE> out;
        // The position starts at -1 and is handed back to each call, so the walk resumes after the
        // last reference found. A handle of 0 ends it, and an empty selection gives an empty
        // vector.
        int32_t pos = -1;
        for (OBJHANDLE h = GetReference(kernel(), selection, REF_SELECTED, &pos); h;
             h = GetReference(kernel(), selection, REF_SELECTED, &pos))
            out.push_back(h);
        return out;
    }
    MAP_COORDPT freeEnd()
    {
        MAP_COORDPT p{};
        SendOBJectMessage(kernel(), selection, selection, 0, GRM_GETSELECTED, 0, LPARAM(&p));
        return p;
    }

    OBJHANDLE selection = 0;
};

TEST_F(PolylineQueueTest, AddingAndRemovingCyclesThroughThreeCandidates)
{
    const OBJHANDLE start = polyline({{0, 0}, {10, 0}});
    // All three candidates have an end at (10, 0), and c2 has it as its last point, so both
    // storage directions are covered.
    const OBJHANDLE c1 = polyline({{10, 0}, {20, 5}});
    const OBJHANDLE c2 = polyline({{20, -5}, {10, 0}});
    const OBJHANDLE c3 = polyline({{10, 0}, {10, 10}});
    select(start, {9, 0}); // nearer the last point: the free end is (10, 0)
    // The expected order is that of creation. The fourth entry checks the wrap: after c3 has been
    // tried and removed, c1 comes round again.
    const std::vector<OBJHANDLE> expected{c1, c2, c3, c1};
    for (size_t i = 0; i < expected.size(); ++i) {
        AddPolylineToQueue(window);
        ASSERT_EQ(chain(), (std::vector<OBJHANDLE>{start, expected[i]})) << "step " << i;
        RemovePolylineFromQueue(window);
        ASSERT_EQ(chain(), (std::vector<OBJHANDLE>{start})) << "step " << i;
        EXPECT_EQ(freeEnd(), (MAP_COORDPT{10, 0})) << "the junction is the free end again";
    }
}

// A chain picked at an inner point of its last polyline goes on from the end
// on the point's side: the first end for a point in the first half of the
// points, the middle one of an odd count included, else the last end, which
// a point that is no vertex leads to as well.
TEST_F(PolylineQueueTest, AnInnerPointLeadsToTheEndOnItsSide)
{
    // With five points, (20, 0) is the middle one and leads to the first end, (0, 0). (30, 0) lies
    // in the second half and leads to (40, 0).
    const OBJHANDLE start = polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    const OBJHANDLE atFirst = polyline({{0, 0}, {0, 10}});
    const OBJHANDLE atLast = polyline({{40, 0}, {40, 10}});
    const struct {
        MAP_COORDPT picked;
        OBJHANDLE next;
    } cases[] = {
        {{10, 0}, atFirst},
        {{20, 0}, atFirst},
        {{30, 0}, atLast},
        {{25, 0}, atLast},
    };
    for (const auto &c : cases) {
        // Each case needs a fresh chain, since the polyline added by the case before would
        // otherwise be its last member.
        SelListClear(kernel(), selection);
        select(start, c.picked);
        AddPolylineToQueue(window);
        EXPECT_EQ(chain(), (std::vector<OBJHANDLE>{start, c.next})) << c.picked.x;
    }
}

TEST_F(PolylineQueueTest, TheFreeEndMovesToTheFarEndAndTheCountIsReported)
{
    const OBJHANDLE start = polyline({{0, 0}, {10, 0}});
    // Stored with its far end first, so it joins by its last point and the free end must become
    // its first, (20, 5).
    const OBJHANDLE next = polyline({{20, 5}, {10, 0}});
    select(start, {10, 0});
    AddPolylineToQueue(window);
    EXPECT_EQ(chain(), (std::vector<OBJHANDLE>{start, next}));
    EXPECT_EQ(freeEnd(), (MAP_COORDPT{20, 5}));
    ASSERT_FALSE(counts().empty());
    EXPECT_EQ(counts().back(), 2u);
    AddPolylineToQueue(window); // nothing meets (20, 5)
    EXPECT_EQ(chain().size(), 2u);
}

TEST_F(PolylineQueueTest, NearestCandidatesKeepTheFreeEnd)
{
    const OBJHANDLE start = polyline({{0, 0}, {10, 0}});
    const OBJHANDLE far = polyline({{30, 0}, {40, 0}});
    // The gap from (10, 0) is 2 units here and 20 to the other line, which was created earlier, so
    // creation order alone would give the wrong answer.
    const OBJHANDLE near = polyline({{12, 0}, {20, 0}});
    select(start, {10, 0});
    AddNearestPolylineToQueue(window);
    EXPECT_EQ(chain(), (std::vector<OBJHANDLE>{start, near}));
    EXPECT_EQ(freeEnd(), (MAP_COORDPT{10, 0}));
    (void)far;
}

TEST_F(PolylineQueueTest, NothingHappensWithoutAPolylineAtTheEnd)
{
    const OBJHANDLE square = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    // This polyline does start at the picked corner, so it is the polygon as last member that
    // stops the add, not a lack of candidates.
    polyline({{0, 0}, {-10, 0}});
    select(square, {0, 0});
    AddPolylineToQueue(window);
    EXPECT_EQ(chain(), (std::vector<OBJHANDLE>{square}));
    EXPECT_TRUE(counts().empty());
    SelListClear(kernel(), selection);
    RemovePolylineFromQueue(window);
    EXPECT_TRUE(counts().empty()) << "an empty selection sends no notification";
    // A window of 0 must be tolerated: the test passes if both calls simply return.
    AddPolylineToQueue(0);
    RemovePolylineFromQueue(0);
}

// Random adds, nearest adds and removes on a grid of polylines: the chain
// never holds a polyline twice, every member knows it is selected, and
// after a plain add the free end is an end of the polyline just added.
TEST_F(PolylineQueueTest, RandomStepsOnAGridKeepTheChainWhole)
{
    std::vector<OBJHANDLE> lines;
    for (int32_t y = 0; y <= 30; y += 10)
        for (int32_t x = 0; x < 30; x += 10) {
            // The second push swaps the roles of x and y and stores its points in descending
            // order. The 12 horizontal and 12 vertical lines therefore join first to last, first
            // to first and last to last, and four of them meet at an inner node such as (10, 10).
            lines.push_back(polyline({{x, y}, {x + 10, y}}));
            lines.push_back(polyline({{y, x + 10}, {y, x}}));
        }
    select(lines[0], {1, 0});
    // The fixed seed repeats the same steps on each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(1217);
    for (int step = 0; step < 300; ++step) {
        const unsigned what = random() % 3;
        const size_t before = chain().size();
        if (what == 0)
            AddPolylineToQueue(window);
        else if (what == 1)
            AddNearestPolylineToQueue(window);
        else
            RemovePolylineFromQueue(window);
        // A remove may take the last member. A new start keeps the chain non-empty for the next
        // step and for the reads of its last member below.
        if (chain().empty())
            select(lines[random() % lines.size()], {5, 0});
        const std::vector<OBJHANDLE> members = chain();
        std::vector<OBJHANDLE> sorted = members;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "step " << step;
        for (OBJHANDLE h : members)
            ASSERT_NE(SendOBJectMessage(kernel(), h, h, 0, GRM_GETFLAGS, 0x0008, 0), 0) << "step " << step;
        // Only a plain add that lengthened the chain is judged: one that found nothing leaves the
        // free end alone, and a nearest add keeps it by design.
        if (what == 0 && members.size() > before) {
            MAP_COORDPT first{}, last{};
            ASSERT_NE(SetOfLinesegmentPointGet(kernel(), members.back(), 0, &first), nullptr);
            ASSERT_NE(SetOfLinesegmentPointGet(kernel(), members.back(), -1, &last), nullptr);
            const MAP_COORDPT end = freeEnd();
            EXPECT_TRUE(CoordPtEqual(end, first) || CoordPtEqual(end, last)) << "step " << step;
        }
    }
}
