/*
 * Checks the clipping of point lists to a rectangle, through the polyline and polygon clippers
 * themselves and through ClipPointBuffer, which picks between them by the source buffer's type
 * word. The table cases compare points, codes and runs with literal results. A run is a start
 * index and a point count, so a flat list holds twice as many numbers as the clipper reports runs.
 * The last test checks only invariants, on generated lists.
 */
#include "engine/view/clipping/point_clipping.h"
#include "tests/engine/view/clipping/clip_support.h"

#include <random>
#include <string>

namespace {

using Points = std::vector<MAP_COORDPT>;
using Pairs = std::vector<int32_t>;

constexpr MAP_COORDRECT kRect{0, 0, 10, 10};

// The arguments are item sizes in bytes: 8 for a point of two 32-bit coordinates, 4 for a run
// number, 1 for a code.
struct Outputs {
    ScopedBuffer clipped{8}, parts{4}, codes{1};
};

TEST(ClipPolyline, Runs)
{
    struct Case {
        const char *what;
        Points in;
        Points out;
        Pairs runs;
    };
    // Crossings are truncated to integers: the line from 3, -3 to 7, 17 meets y = 0 at x = 3.6 and
    // y = 10 at x = 5.6, giving 3 and 5. The diagonal touches the rectangle only at 0, 10 and is
    // still kept, as a run of two equal points. Re-entry starts a new run: 0, 2, 2, 2 is two
    // points from index 0, then two from index 2.
    const Case cases[] = {
        {"through", {{-10, 5}, {20, 5}}, {{0, 5}, {10, 5}}, {0, 2}},
        {"all inside", {{1, 1}, {5, 5}, {9, 1}}, {{1, 1}, {5, 5}, {9, 1}}, {0, 3}},
        {"leaves and re-enters",
         {{2, 2}, {2, 20}, {8, 20}, {8, 2}},
         {{2, 2}, {2, 10}, {8, 10}, {8, 2}},
         {0, 2, 2, 2}},
        {"starts outside, ends inside", {{-5, 4}, {5, 4}, {5, 6}}, {{0, 4}, {5, 4}, {5, 6}}, {0, 3}},
        {"all outside", {{-5, -5}, {-5, 20}, {20, 20}}, {}, {}},
        {"one point inside", {{3, 3}}, {{3, 3}}, {0, 1}},
        {"one point outside", {{30, 3}}, {}, {}},
        {"on the edges counts as inside", {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}, {0, 2}},
        {"vertical, truncated crossing", {{3, -3}, {7, 17}}, {{3, 0}, {5, 10}}, {0, 2}},
        {"diagonal cut off a corner", {{-2, 8}, {4, 14}}, {{0, 10}, {0, 10}}, {0, 2}},
        {"no points", {}, {}, {}},
    };
    for (const Case &c : cases) {
        ScopedBuffer src(8, POINTBUFFER_POLYLINE);
        src.fill(c.in);
        Outputs o;
        // Starts at -1 so that the cases without runs prove that the clipper writes the zero.
        int32_t runs = -1;
        const int32_t m = ClipPolyline(&src.b, int32_t(c.in.size()), &o.clipped.b, &o.parts.b, &kRect, &runs);
        EXPECT_EQ(o.clipped.points(m), c.out) << c.what;
        EXPECT_EQ(o.parts.parts(), c.runs) << c.what;
        EXPECT_EQ(runs, int32_t(c.runs.size() / 2)) << c.what;
    }
}

TEST(ClipPolygon, PointsCodesAndStrokedRuns)
{
    struct Case {
        const char *what;
        Points in;
        Points out;
        std::vector<uint8_t> codes;
        Pairs runs;
    };
    // In the first and last cases the output starts where the first input edge ends, not at the
    // first vertex, and repeats that point to close. The first case's edge from 5, 2 to 15, 2 is
    // cut at 10, 2; the side from there to 10, 8 lies on the clip edge, so the run 1, 4 begins at
    // index 1 and covers the other three sides.
    const Case cases[] = {
        {"closed along the clip edge, which is not stroked",
         {{5, 2}, {15, 2}, {15, 8}, {5, 8}, {5, 2}},
         {{10, 2}, {10, 8}, {5, 8}, {5, 2}, {10, 2}},
         {2, 1, 3, 3, 2},
         {1, 4}},
        {"larger than the rectangle on all sides: corners only, no run",
         {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}, {-5, -5}},
         {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}},
         {0, 0, 0, 0, 0},
         {}},
        {"inside: every vertex and the whole outline",
         {{2, 2}, {8, 2}, {8, 8}, {2, 2}},
         {{8, 2}, {8, 8}, {2, 2}, {8, 2}},
         {3, 3, 3, 3},
         {0, 4}},
    };
    for (const Case &c : cases) {
        ScopedBuffer src(8, POINTBUFFER_POLYGON);
        src.fill(c.in);
        Outputs o;
        int32_t runs = -1;
        const int32_t m =
            ClipPolygon(&src.b, int32_t(c.in.size()), &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, &runs);
        EXPECT_EQ(o.clipped.points(m), c.out) << c.what;
        EXPECT_EQ(o.codes.read<uint8_t>(m), c.codes) << c.what;
        EXPECT_EQ(o.parts.parts(), c.runs) << c.what;
        EXPECT_EQ(runs, int32_t(c.runs.size() / 2)) << c.what;
    }
}

TEST(ClipPolygon, RunsFromCodes)
{
    struct Case {
        std::vector<uint8_t> codes;
        Pairs runs;
    };
    // The codes 1, 2 give no run by themselves but the run 0, 2 at the head of the six-code list,
    // so a short list's result cannot be read off a longer one.
    const Case cases[] = {
        {{3}, {}},          {{3, 3}, {0, 1}},       {{1, 1}, {0, 1}},
        {{0, 0}, {}},       {{1, 2}, {}},           {{1, 2, 0, 1, 3, 2}, {0, 2, 3, 3}},
        {{2, 0, 0, 2}, {}}, {{3, 3, 3, 3}, {0, 4}},
    };
    for (const Case &c : cases) {
        ScopedBuffer parts(4);
        const int32_t n = ClipRunsFromCodes(c.codes.data(), int32_t(c.codes.size()), &parts.b);
        EXPECT_EQ(parts.parts(), c.runs) << ::testing::PrintToString(c.codes);
        EXPECT_EQ(n, int32_t(c.runs.size() / 2));
    }
}

TEST(ClipPointBuffer, ChoosesByTypeWordAndRefusesOthers)
{
    // The same crossing line serves each type word, so only the word can change the result.
    const Points line{{-10, 5}, {20, 5}};
    for (uint32_t type : {POINTBUFFER_POLYLINE, POINTBUFFER_POLYGON, 0u, 3u, 0xFFFFu}) {
        ScopedBuffer src(8, type);
        src.fill(line);
        Outputs o;
        BufferSetValidNumber(&o.parts.b, 7); // left over from an earlier list
        const int32_t m = ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, 2);
        switch (type) {
        case POINTBUFFER_POLYLINE:
            EXPECT_EQ(m, 2);
            EXPECT_EQ(o.parts.parts(), (Pairs{0, 2}));
            break;
        case POINTBUFFER_POLYGON:
            // A two-point "polygon" that crosses: entry and exit, closed.
            EXPECT_EQ(o.clipped.points(m), (Points{{0, 5}, {10, 5}, {0, 5}}));
            break;
        // A refused type must also reset the run count: the 7 set above has to become zero, or an
        // earlier list's runs could be taken for this one's.
        default:
            EXPECT_EQ(m, 0) << type;
            EXPECT_EQ(BufferGetValidNumber(&o.parts.b), 0u) << type;
        }
    }
}

TEST(ClipPointBuffer, BadBuffersAndCounts)
{
    // A diamond through the rectangle's edges.
    const Points square{{-5, 5}, {5, -5}, {15, 5}, {5, 15}, {-5, 5}};
    for (uint32_t type : {POINTBUFFER_POLYLINE, POINTBUFFER_POLYGON}) {
        ScopedBuffer src(8, type);
        src.fill(square);
        Outputs o;
        ScopedBuffer wide(12), narrow(2);
        EXPECT_EQ(ClipPointBuffer(nullptr, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, 5), 0);
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, nullptr, 5), 0);
        EXPECT_EQ(ClipPointBuffer(&src.b, nullptr, &o.parts.b, &o.codes.b, &kRect, 5), 0);
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, nullptr, &o.codes.b, &kRect, 5), 0);
        EXPECT_EQ(ClipPointBuffer(&src.b, &wide.b, &o.parts.b, &o.codes.b, &kRect, 5), 0) << "12-byte items";
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &narrow.b, &o.codes.b, &kRect, 5), 0)
            << "2-byte parts";
        EXPECT_EQ(ClipPointBuffer(&src.b, &src.b, &o.parts.b, &o.codes.b, &kRect, 5), 0) << "in place";
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, -3), 0);
        // Here x1 = 10 exceeds x2 = 0, while the y range is in order.
        const MAP_COORDRECT inverted{10, 0, 0, 10};
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &inverted, 5), 0);
        EXPECT_EQ(BufferGetValidNumber(&o.parts.b), 0u);
        // A count beyond what the source holds reads only what is there.
        const int32_t all = ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, 5);
        const uint32_t held = BufferGetSize(&src.b);
        EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, 1 << 30),
                  ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &kRect, int32_t(held)));
        EXPECT_GT(all, 0);
    }
    // The polygon clipper needs its code buffer.
    ScopedBuffer src(8, POINTBUFFER_POLYGON);
    src.fill(square);
    Outputs o;
    EXPECT_EQ(ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, nullptr, &kRect, 5), 0);
}

// Every clipped point lies in the rectangle, runs lie within the output and
// follow one another, and coordinates at the 32-bit limits do not overflow.
TEST(ClipPointBuffer, RandomListsStayInTheRectangle)
{
    std::mt19937 rng(7);
    // The second rectangle starts at the lowest 32-bit x and is 648 units wide, so its left edge
    // has no representable point beyond it.
    const MAP_COORDRECT rects[] = {{-100, -100, 100, 100}, {INT32_MIN, -5, -2147483000, 5}};
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 200; ++round) {
        const MAP_COORDRECT &r = rects[round % 2];
        std::uniform_int_distribution<int32_t> near(-300, 300);
        Points in(2 + round % 40);
        // Every third round draws from the full 32-bit range, where the difference of two
        // coordinates may not fit in 32 bits. Other odd rounds add 0 to 600 to INT32_MIN, so x
        // cannot underflow and stays inside the second rectangle; there only y crosses an edge.
        for (MAP_COORDPT &p : in)
            p = round % 3 == 0 ? MAP_COORDPT{any(rng), any(rng)}
                               : MAP_COORDPT{round % 2 ? INT32_MIN + 300 + near(rng) : near(rng), near(rng)};
        // Rectangles alternate by round % 2 and types change every two rounds, so four successive
        // rounds pair both types with both rectangles.
        const uint32_t type = round % 4 < 2 ? POINTBUFFER_POLYLINE : POINTBUFFER_POLYGON;
        if (type == POINTBUFFER_POLYGON)
            in.push_back(in.front());
        ScopedBuffer src(8, type);
        src.fill(in);
        Outputs o;
        const int32_t m =
            ClipPointBuffer(&src.b, &o.clipped.b, &o.parts.b, &o.codes.b, &r, int32_t(in.size()));
        for (const MAP_COORDPT &p : o.clipped.points(m))
            ASSERT_TRUE(p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2) << p << " round " << round;
        const Pairs runs = o.parts.parts();
        // The index just past the previous run; the next run may start there but not before it.
        int32_t end = 0;
        for (size_t k = 0; k < runs.size(); k += 2) {
            ASSERT_GE(runs[k], end);
            ASSERT_GE(runs[k + 1], 1);
            end = runs[k] + runs[k + 1];
            ASSERT_LE(end, m);
        }
    }
}

} // namespace
