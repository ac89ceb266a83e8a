/*
 * Checks the rings of chained records that the polygon cutter builds from map objects and keeps in
 * global memory blocks. A test makes rings through the fixture, passes them to insertion,
 * intersection or the start finder, and reads the result back as copied records. Insertion and
 * intersection take the handle by address, so a test stores the handle it gets back in the
 * fixture's list, from which the blocks are freed at the end. Shape equality is tested apart from
 * this, on polygon objects rather than rings.
 */
#include "engine/polygon/cutting/vertex_ring.h"

#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A copy of a ring's records (empty for a bad handle).
std::vector<PolygonVertexRecord> Records(HGLOBAL ring)
{
    // The lock lasts until the return, and the records are copied out, so a check holds no pointer
    // into a block that a later insertion may move.
    PolygonVertexRingLock lock(ring);
    std::vector<PolygonVertexRecord> out;
    if (lock.ring())
        out.assign(lock.ring()->records, lock.ring()->records + lock.ring()->count);
    return out;
}

std::vector<MAP_COORDPT> Starts(HGLOBAL ring)
{
    std::vector<MAP_COORDPT> out;
    for (const PolygonVertexRecord &r : Records(ring))
        out.push_back(r.start);
    return out;
}

// Every record ends where the next one starts, the last closing the ring.
void ExpectChained(HGLOBAL ring)
{
    // The index wraps at the end, so a ring of one record must end at its own start. An empty ring
    // passes with nothing compared.
    const std::vector<PolygonVertexRecord> r = Records(ring);
    for (size_t k = 0; k < r.size(); ++k)
        EXPECT_EQ(r[k].end, r[(k + 1) % r.size()].start) << "record " << k;
}

class VertexRingTest : public EditingTest {
protected:
    // Makes a ring and hands its block to the fixture. Handles are listed in order of creation,
    // which is how tests find the entry to refresh after an operation that took the handle by
    // address. A failed creation is reported here, but the test goes on with the handle it got.
    HGLOBAL ring(OBJHANDLE object, int orientation)
    {
        HGLOBAL h = 0;
        EXPECT_EQ(PolygonVertexRingCreate(kernel(), object, &h, orientation), 1);
        blocks.push_back(h);
        return h;
    }
    void TearDown() override
    {
        // A zero handle, as a failed creation leaves, owns no block and is skipped. The rings go
        // before the base fixture is torn down.
        for (HGLOBAL &h : blocks)
            if (h)
                GlobalFree(h);
        EditingTest::TearDown();
    }
    // Blocks still to be freed. An entry must hold the current handle of its ring, or the wrong
    // block would be freed.
    std::vector<HGLOBAL> blocks;
};

} // namespace

TEST_F(VertexRingTest, CreationOrientsFromTheLeftmostVertexAndCollapsesRepeats)
{
    struct Case {
        const char *name;
        std::vector<MAP_COORDPT> points;
        int orientation;
        std::vector<MAP_COORDPT> starts;
    };
    // The start is the first point in input order with the smallest x; y does not break ties, so
    // (0,10) listed before (0,0) stays first. The direction is then set from there: the square
    // (10,0) (0,0) (0,10) (10,10) asked for positive area starts at (0,0) and runs backwards
    // through the input, next to (10,0).
    const std::vector<Case> cases = {
        {"clockwise square asked counter-clockwise",
         {{10, 0}, {0, 0}, {0, 10}, {10, 10}},
         RING_POSITIVE_AREA,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"clockwise square kept clockwise",
         {{10, 0}, {0, 0}, {0, 10}, {10, 10}},
         RING_NEGATIVE_AREA,
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {"first of equal minima, closing point dropped",
         {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
         RING_POSITIVE_AREA,
         {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
        {"a run of equal points is one record",
         {{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 0}},
         RING_POSITIVE_AREA,
         {{0, 0}, {5, 0}, {5, 5}}},
        {"all points equal", {{3, 3}, {3, 3}, {3, 3}}, RING_POSITIVE_AREA, {{3, 3}}},
        // No turn at the start vertex: backwards for either code.
        {"straight at the start, asked counter-clockwise",
         {{0, 0}, {10, 0}, {20, 0}},
         RING_POSITIVE_AREA,
         {{0, 0}, {20, 0}, {10, 0}}},
        {"straight at the start, asked clockwise",
         {{0, 0}, {10, 0}, {20, 0}},
         RING_NEGATIVE_AREA,
         {{0, 0}, {20, 0}, {10, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HGLOBAL h = ring(polygon(c.points), c.orientation);
        EXPECT_EQ(Starts(h), c.starts);
        ExpectChained(h);
        {
            // Room for two records more than the object has points, also
            // where points collapsed.
            PolygonVertexRingLock lock(h);
            // Capacity counts input points, not records: the six points with a run of equal ones
            // give three records in a block with room for eight.
            ASSERT_NE(lock.ring(), nullptr);
            EXPECT_EQ(lock.ring()->capacity, int32_t(c.points.size()) + 2);
        }
        // A new ring has met no other ring and had no edge split, so it carries neither links nor
        // origins.
        for (const PolygonVertexRecord &r : Records(h)) {
            EXPECT_EQ(r.link, RING_NO_CROSSING);
            EXPECT_EQ(r.hasOrigin, 0);
        }
    }
}

TEST_F(VertexRingTest, BadInputFailsCleanly)
{
    // Starts non-zero so that the check below proves a failed creation clears the handle. The zero
    // handle then serves as the missing ring in the calls that follow.
    HGLOBAL h = HGLOBAL(1);
    EXPECT_EQ(PolygonVertexRingCreate(kernel(), 0, &h, RING_POSITIVE_AREA), 0);
    EXPECT_EQ(h, HGLOBAL(0));
    EXPECT_EQ(PolygonVertexRingCreate(kernel(), 0xFFFFF, &h, RING_POSITIVE_AREA), 0);
    EXPECT_EQ(PolygonVertexRingInsert(&h, 0, {1, 1}, nullptr), 0);
    HGLOBAL other = ring(polygon({{0, 0}, {10, 0}, {0, 10}}), RING_POSITIVE_AREA);
    // The triangle has records 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(PolygonVertexRingInsert(&other, 3, {1, 1}, nullptr), 0);
    EXPECT_EQ(PolygonVertexRingInsert(&other, -1, {1, 1}, nullptr), 0);
    EXPECT_EQ(PolygonVertexRingsIntersect(&h, &other, 1), 0);
    // A ring cannot be intersected with itself, and the refusal counts as no crossings.
    EXPECT_EQ(PolygonVertexRingsIntersect(&other, &other, 1), 0);
    int which = 0;
    EXPECT_EQ(PolygonVertexRingsContainment(kernel(), other, 0, 0, 0, RING_START_UNLINKED, 0, &which, 2), -1);
    // It was set to 0 above, so 1 shows that the search writes it even when it finds no start.
    EXPECT_EQ(which, 1);
    // An empty object gives an empty ring that the other operations accept.
    HGLOBAL empty = ring(polygon({}), RING_POSITIVE_AREA);
    EXPECT_TRUE(Records(empty).empty());
    EXPECT_EQ(PolygonVertexRingsIntersect(&empty, &other, 1), 0);
}

TEST_F(VertexRingTest, InsertionGrowsTheBlockAndKeepsTheChain)
{
    HGLOBAL h = ring(polygon({{0, 0}, {100, 0}, {100, 100}}), RING_POSITIVE_AREA);
    const Linesegment origin{0, 0, 100, 0};
    // Each step splits the record made by the one before: the first turns (0,0)-(100,0) into
    // (0,0)-(1,0) and (1,0)-(100,0), the second splits that last part at (2,0). Three points give
    // room for five records, so 23 cannot fit without growth.
    for (int k = 1; k <= 20; ++k)
        ASSERT_EQ(PolygonVertexRingInsert(&h, k - 1, {k, 0}, &origin), 1);
    // Growth may have replaced the handle, and the fixture must free the current one.
    blocks.back() = h;
    const std::vector<PolygonVertexRecord> r = Records(h);
    ASSERT_EQ(r.size(), 23u);
    ExpectChained(h);
    // Twenty splits leave 21 records on the first edge, 0 to 20. Both halves of a split carry the
    // origin segment; record 21, from (100,0), was not touched.
    for (int k = 0; k <= 20; ++k) {
        EXPECT_EQ(r[size_t(k)].hasOrigin, 1);
        EXPECT_EQ(r[size_t(k)].origin, origin);
    }
    EXPECT_EQ(r[21].hasOrigin, 0);
}

TEST_F(VertexRingTest, CrossingsAreInsertedIntoBothRingsAndLinked)
{
    struct Case {
        const char *name;
        std::vector<MAP_COORDPT> a, b;
        int found;
        size_t recordsA, recordsB;
        // Last in the struct, so that cases content with the default can leave it out.
        int orientationB = RING_POSITIVE_AREA;
    };
    // A crossing inside an edge adds a record to that ring, while one at an existing vertex adds
    // none. The two squares cross at (10,5) and (5,10), so each grows from 4 to 6; the triangles
    // sharing (10,10) stay at 3. In the third case the zigzag meets the bottom edge of A at x =
    // 10, about 13, about 17 and 20, which makes 4 + 4 and 5 + 4 records.
    const std::vector<Case> cases = {
        {"two squares crossing twice",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{5, 5}, {15, 5}, {15, 15}, {5, 15}},
         2,
         6,
         6},
        {"outlines meeting at a common vertex",
         {{0, 0}, {10, 0}, {10, 10}},
         {{10, 10}, {20, 10}, {20, 20}},
         1,
         3,
         3},
        {"one edge crossed twice",
         {{0, 0}, {30, 0}, {30, 30}, {0, 30}},
         {{10, -10}, {20, -10}, {20, 10}, {15, -5}, {10, 10}},
         4,
         8,
         9},
        // B's last and first records both cross A's first edge: the crossing
        // found on B's last record must not hide the one on its first.
        {"an edge crossed by both ends of the other ring",
         {{0, 0}, {30, 0}, {30, 30}, {0, 30}},
         {{2, -10}, {20, 10}, {10, 20}, {4, 10}},
         2,
         6,
         6},
        {"an edge crossed by both ends of the other ring, the other way round",
         {{0, 0}, {30, 0}, {30, 30}, {0, 30}},
         {{2, -10}, {20, 10}, {10, 20}, {4, 10}},
         2,
         6,
         6,
         RING_NEGATIVE_AREA},
        {"apart", {{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}, 0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL a = ring(polygon(c.a), RING_POSITIVE_AREA);
        HGLOBAL b = ring(polygon(c.b), c.orientationB);
        EXPECT_EQ(PolygonVertexRingsIntersect(&a, &b, 1), c.found);
        // The two rings made last belong to this case. Their handles may have changed while
        // records were inserted.
        blocks[blocks.size() - 2] = a;
        blocks.back() = b;
        EXPECT_EQ(Records(a).size(), c.recordsA);
        EXPECT_EQ(Records(b).size(), c.recordsB);
        ExpectChained(a);
        ExpectChained(b);
        // A link names the record of the other ring that starts at this end.
        const std::vector<PolygonVertexRecord> ra = Records(a), rb = Records(b);
        // Links are checked in both directions, as each ring holds indices into the other.
        // Negative values are codes, not indices, and are passed over.
        for (const auto &[from, to] : {std::pair{&ra, &rb}, std::pair{&rb, &ra}})
            for (const PolygonVertexRecord &r : *from)
                if (r.link >= 0) {
                    ASSERT_LT(size_t(r.link), to->size());
                    EXPECT_EQ(r.end, (*to)[size_t(r.link)].start);
                }
        // Every point where the outlines cross is linked from both sides.
        size_t linkedA = 0;
        for (const PolygonVertexRecord &r : ra)
            linkedA += r.link >= 0;
        EXPECT_EQ(linkedA, size_t(c.found));
    }
}

TEST_F(VertexRingTest, StartFinderSkipsLinkedAndVisitedRecords)
{
    HGLOBAL a = ring(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), RING_POSITIVE_AREA);
    HGLOBAL b = ring(polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), RING_POSITIVE_AREA);
    int which = 0;
    // Before the intersection the rings share no point and hold no links, so there is nowhere to
    // start.
    EXPECT_EQ(PolygonVertexRingsContainment(kernel(), a, b, 0, 0, RING_START_UNLINKED, 0, &which, 2), -1);
    ASSERT_EQ(PolygonVertexRingsIntersect(&a, &b, 1), 2);
    blocks[0] = a;
    blocks[1] = b;
    // Ring a now runs (0,0) (10,0) (10,5) (10,10) (5,10) (0,10), and the records ending at the
    // crossings (10,5) and (5,10) are linked. The start wanted is a record without a link.
    const int32_t first =
        PolygonVertexRingsContainment(kernel(), a, b, 0, 0, RING_START_UNLINKED, 0, &which, 2);
    ASSERT_GE(first, 0);
    const PolygonVertexRecord r = Records(a)[size_t(first)];
    EXPECT_EQ(r.link, RING_NO_CROSSING);
    {
        PolygonVertexRingLock lock(b);
        // The start found also lies on b's side, unlike the corner (0,0), which leaves the records
        // beginning at (10,5) or (5,10).
        EXPECT_EQ(PolygonVertexRingFindPoint(lock.ring(), r.start.x, r.start.y), 1);
        EXPECT_EQ(PolygonVertexRingFindPoint(lock.ring(), 0, 0), 0);
    }
    {
        PolygonVertexRingLock lock(a);
        // Marks the record as a walk along the ring would, so the next search has to pass over it.
        lock.ring()->records[first].link = RING_VISITED;
    }
    const int32_t next =
        PolygonVertexRingsContainment(kernel(), a, b, 0, 0, RING_START_NOT_VISITED, 0, &which, 2);
    EXPECT_GE(next, 0);
    EXPECT_NE(next, first);
}

TEST_F(VertexRingTest, ShapeEqualityIgnoresStartDirectionAndCollinearPoints)
{
    const OBJHANDLE square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        const char *name;
        std::vector<MAP_COORDPT> other;
        int equal;
    };
    const std::vector<Case> cases = {
        {"other start", {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 1},
        {"reversed", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, 1},
        {"extra collinear point", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"other corner", {{0, 0}, {10, 0}, {11, 10}, {0, 10}}, 0},
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 0},
        {"shifted", {{1, 0}, {11, 0}, {11, 10}, {1, 10}}, 0},
        {"all points equal", {{3, 3}, {3, 3}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetOfLinesegmentEqual(kernel(), square, polygon(c.other)), c.equal);
    }
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), square, square), 1);
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), square, 0), 0);
    // Two empty outlines are equal, whereas a missing object, as above, equals nothing.
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), polygon({}), polygon({})), 1);
    const OBJHANDLE dot = polygon({{3, 3}, {3, 3}});
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), dot, polygon({{3, 3}})), 1);

    // A ring that runs back along itself has that turn back as a corner,
    // though it is collinear with its neighbours: an L's outline with its
    // inner edge drawn on across the L (to (0,10)) and back is another
    // shape, and so is a longer line along the same way.
    const std::vector<MAP_COORDPT> ell = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    // Collinearity alone does not make a point redundant. Going from (20,10) to (10,10), the point
    // (15,10) lies on the way and drops out, but (0,10) lies beyond and the path turns back there,
    // so it stays. Repeating (0,10) must not hide that turn.
    const std::vector<Case> turning = {
        {"the same L with a point on an edge",
         {{0, 0}, {20, 0}, {20, 10}, {15, 10}, {10, 10}, {10, 20}, {0, 20}},
         1},
        {"the same L with a repeated point",
         {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 10}, {10, 20}, {0, 20}},
         1},
        {"an edge drawn on across and back",
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {10, 10}, {10, 20}, {0, 20}},
         0},
        {"across and back with the turn repeated",
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 10}, {10, 10}, {10, 20}, {0, 20}},
         0},
    };
    const OBJHANDLE lShape = polygon(ell);
    for (const Case &c : turning) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetOfLinesegmentEqual(kernel(), lShape, polygon(c.other)), c.equal);
        // Compared both ways round, since the result must not depend on which outline comes first.
        EXPECT_EQ(SetOfLinesegmentEqual(kernel(), polygon(c.other), lShape), c.equal);
    }
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), polygon({{0, 0}, {10, 0}}), polygon({{0, 0}, {20, 0}})), 0);
    EXPECT_EQ(SetOfLinesegmentEqual(kernel(), polygon({{0, 0}, {10, 0}}), polygon({{10, 0}, {5, 0}, {0, 0}})),
              1);
}

TEST_F(VertexRingTest, CoordinatesNearTheIntegerLimits)
{
    // The span from lo to hi is 4294967291, too wide for a signed 32-bit difference, and the
    // product of two such spans exceeds signed 64 bits. Orientation and crossing arithmetic must
    // cope with both.
    const int32_t lo = std::numeric_limits<int32_t>::min() + 2, hi = std::numeric_limits<int32_t>::max() - 2;
    HGLOBAL a = ring(polygon({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}), RING_POSITIVE_AREA);
    // A diamond inside the square whose tips at (hi,0) and (lo,0) touch the square's right and
    // left sides.
    HGLOBAL b = ring(polygon({{0, lo / 2}, {hi, 0}, {0, hi / 2}, {lo, 0}}), RING_NEGATIVE_AREA);
    EXPECT_EQ(Starts(a).front(), (MAP_COORDPT{lo, lo}));
    // The number of crossings is left open here; what counts is that the call does not fail and
    // that both chains stay closed.
    EXPECT_GE(PolygonVertexRingsIntersect(&a, &b, 1), 0);
    blocks[0] = a;
    blocks[1] = b;
    ExpectChained(a);
    ExpectChained(b);
}
