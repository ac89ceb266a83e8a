// The snap rounding of random segments, judged by brute force over every
// pair: the pieces meet only at their ends (or lie on one another end to
// end), no piece meets the pixel (the square of the points that round to
// it) of an end it does not have, and each segment's pieces run from its
// first end to its last. The event sweep beneath it is held to the same
// crossings a test of every pair finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/polygon/segment_sweep.h"
#include "engine/polygon/snap_rounding.h"

namespace {

int Orientation(const GridPoint &a, const GridPoint &b, const GridPoint &c)
{
    const __int128 v = __int128(b.x - a.x) * (c.y - a.y) - __int128(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool Between(const GridPoint &a, const GridPoint &b, const GridPoint &p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the segment meets the pixel of h, the square of the points that
// round to it, [x - 1/2, x + 1/2) by [y - 1/2, y + 1/2): it enters the
// square (their boxes overlap with some width and the square's corners lie
// on both sides of the segment's line) or passes its lower left corner.
// At twice the scale the corners are whole.
bool MeetsPixel(const GridPoint &a, const GridPoint &b, const GridPoint &h)
{
    const GridPoint a2{2 * a.x, 2 * a.y}, b2{2 * b.x, 2 * b.y};
    const GridPoint lowerLeft{2 * h.x - 1, 2 * h.y - 1};
    if (Orientation(a2, b2, lowerLeft) == 0 && Between(a2, b2, lowerLeft))
        return true;
    if (std::max(a2.x, b2.x) <= 2 * h.x - 1 || std::min(a2.x, b2.x) >= 2 * h.x + 1 ||
        std::max(a2.y, b2.y) <= 2 * h.y - 1 || std::min(a2.y, b2.y) >= 2 * h.y + 1)
        return false;
    bool left = false, right = false;
    for (const int dx : {-1, 1})
        for (const int dy : {-1, 1}) {
            const int side = Orientation(a2, b2, {2 * h.x + dx, 2 * h.y + dy});
            left |= side > 0;
            right |= side < 0;
        }
    return left && right;
}

// What is wrong with two pieces ("" when nothing).
std::string PairProblem(const SnappedPiece &p, const SnappedPiece &q)
{
    const int o1 = Orientation(p.a, p.b, q.a), o2 = Orientation(p.a, p.b, q.b);
    const int o3 = Orientation(q.a, q.b, p.a), o4 = Orientation(q.a, q.b, p.b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return "cross";
    auto inside = [](const SnappedPiece &s, const GridPoint &c) {
        return c != s.a && c != s.b && Orientation(s.a, s.b, c) == 0 && Between(s.a, s.b, c);
    };
    if (inside(p, q.a) || inside(p, q.b) || inside(q, p.a) || inside(q, p.b))
        return "an end inside the other";
    return "";
}

struct Box {
    int count;
    int64_t width, height;
    int rounds;
    bool chained = false; // each segment starts where the one before ends, as along a ring
};

const Box kBoxes[] = {
    {12, 20, 20, 300},       // many segments through the same few pixels
    {30, 2000, 200, 100},    // flat crossings, long near-parallel edges
    {40, 10000, 1000, 50},   // crossings far from whole points
    {40, 40, 40, 150, true}, // rings' pieces, end to start, among crowded pixels
};

// Enough long segments that the sweep's line holds more of them at once
// than fit in one of its blocks, so that blocks split and empty.
const Box kCrowdedBoxes[] = {
    {400, 100000, 100000, 3},
    {300, 1000000, 2000, 3},
};

std::vector<IntSegment> RandomSegments(std::mt19937 &random, const Box &box)
{
    std::uniform_int_distribution<int64_t> x(0, box.width), y(0, box.height);
    std::vector<IntSegment> segments;
    for (int i = 0; i < box.count; i++) {
        const bool joined = box.chained && !segments.empty();
        const int64_t ax = joined ? segments.back().bx : x(random),
                      ay = joined ? segments.back().by : y(random);
        segments.push_back({ax, ay, x(random), y(random)});
    }
    return segments;
}

} // namespace

TEST(SnapRoundingTest, PiecesMeetOnlyAtTheirEndsAndPassNoOtherPixel)
{
    std::mt19937 random(20261215);
    int failures = 0;
    for (const Box &box : kBoxes)
        for (int round = 0; round < box.rounds && failures < 10; round++) {
            const std::vector<IntSegment> segments = RandomSegments(random, box);
            const StepVector<SnappedPiece> pieces = SnapRoundSegments(segments);
            std::set<GridPoint> ends;
            for (const SnappedPiece &p : pieces)
                ends.insert({p.a, p.b});
            const std::string context = std::to_string(box.count) + " segments in " +
                                        std::to_string(box.width) + " x " + std::to_string(box.height) +
                                        ", round " + std::to_string(round);
            for (size_t i = 0; i < pieces.size(); i++) {
                const SnappedPiece &p = pieces[i];
                EXPECT_NE(p.a, p.b) << context;
                for (size_t j = i + 1; j < pieces.size(); j++) {
                    const std::string problem = PairProblem(p, pieces[j]);
                    EXPECT_EQ(problem, "") << context << ": pieces " << i << " and " << j;
                    failures += !problem.empty();
                }
                for (const GridPoint &h : ends)
                    if (h != p.a && h != p.b && MeetsPixel(p.a, p.b, h)) {
                        ADD_FAILURE()
                            << context << ": piece " << i << " meets the pixel of " << h.x << " " << h.y;
                        failures++;
                    }
            }
            // Each segment's pieces make a walk from its first end to its
            // last (it may pass a point more than once): at every point as
            // many leave as arrive, but one more leaves the first end and
            // one more arrives at the last.
            std::vector<std::map<GridPoint, int>> balance(segments.size());
            for (const SnappedPiece &p : pieces) {
                balance[p.segment][p.a]++;
                balance[p.segment][p.b]--;
            }
            for (size_t s = 0; s < segments.size(); s++) {
                const IntSegment &segment = segments[s];
                const GridPoint first{segment.ax, segment.ay}, last{segment.bx, segment.by};
                std::map<GridPoint, int> expected;
                if (first != last) {
                    expected[first] = 1;
                    expected[last] = -1;
                }
                std::erase_if(balance[s], [](const auto &entry) { return entry.second == 0; });
                EXPECT_EQ(balance[s], expected) << context << ": segment " << s;
            }
        }
}

// Random segments with their ends in (x, y) order, none a single point
// (nor upright, when asked).
std::vector<IntSegment> SweepSegmentsOf(std::mt19937 &random, const Box &box, bool upright)
{
    std::vector<IntSegment> segments;
    for (IntSegment s : RandomSegments(random, box)) {
        if ((s.ax == s.bx && s.ay == s.by) || (!upright && s.ax == s.bx))
            continue;
        if (std::tie(s.bx, s.by) < std::tie(s.ax, s.ay)) {
            std::swap(s.ax, s.bx);
            std::swap(s.ay, s.by);
        }
        segments.push_back(s);
    }
    return segments;
}

std::vector<Box> SweepBoxes()
{
    std::vector<Box> boxes(std::begin(kBoxes), std::end(kBoxes));
    boxes.insert(boxes.end(), std::begin(kCrowdedBoxes), std::end(kCrowdedBoxes));
    return boxes;
}

TEST(SegmentSweepTest, FindsTheCrossingsEveryPairFinds)
{
    std::mt19937 random(7);
    for (const Box &box : SweepBoxes())
        for (int round = 0; round < box.rounds; round++) {
            const std::vector<IntSegment> segments = SweepSegmentsOf(random, box, true);
            // Pairs that cross inside both, by every pair.
            std::set<std::pair<uint32_t, uint32_t>> expected, found;
            for (uint32_t i = 0; i < segments.size(); i++)
                for (uint32_t j = i + 1; j < segments.size(); j++) {
                    ExactPoint at;
                    if (exact::ProperCrossing(segments[i], segments[j], &at))
                        expected.insert({i, j});
                }
            // Pairs the sweep hands over together at a point inside both.
            SweepSegments(segments, [&](const SegmentEvent &event) {
                for (const uint32_t i : event.through)
                    for (const uint32_t j : event.through) {
                        ExactPoint at;
                        if (i < j && exact::ProperCrossing(segments[i], segments[j], &at) &&
                            exact::Compare(at, event.point) == 0)
                            found.insert({i, j});
                    }
            });
            EXPECT_EQ(found, expected) << box.count << " segments, round " << round;
        }
}

// An event is marked as a segment's end exactly where some segment through
// it starts or ends (snap rounding lists those pixels once, from the ends).
TEST(SegmentSweepTest, MarksTheEventsAtSegmentsEnds)
{
    std::mt19937 random(5);
    for (const Box &box : SweepBoxes())
        for (int round = 0; round < box.rounds; round++) {
            const std::vector<IntSegment> segments = SweepSegmentsOf(random, box, true);
            size_t marked = 0, inside = 0;
            SweepSegments(segments, [&](const SegmentEvent &event) {
                bool end = false;
                for (const uint32_t s : event.through) {
                    const IntSegment &segment = segments[s];
                    for (const ExactPoint &e : {ExactPoint::Whole(segment.ax, segment.ay),
                                                ExactPoint::Whole(segment.bx, segment.by)})
                        end = end || exact::Compare(e, event.point) == 0;
                }
                EXPECT_EQ(event.atEnd, end) << box.count << " segments, round " << round << ", "
                                            << event.through.size() << " segments through the event";
                (event.atEnd ? marked : inside)++;
            });
            EXPECT_GT(marked, 0u);
            if (segments.size() > 20)
                EXPECT_GT(inside, 0u) << box.count << " segments, round " << round;
        }
}

// A tag given to a segment going on from an event is the one the next
// event finds below it while the line holds it there, until it is given
// another; a segment just come in has none yet.
TEST(SegmentSweepTest, KeepsTheTagsGivenAlongTheLine)
{
    std::mt19937 random(13);
    for (const Box &box : SweepBoxes())
        for (int round = 0; round < box.rounds; round++) {
            const std::vector<IntSegment> segments = SweepSegmentsOf(random, box, true);
            // Each segment's tag, counted up at every event it goes on from.
            std::vector<uint32_t> given(segments.size(), 0);
            uint32_t next = 0;
            size_t read = 0;
            SweepSegments(segments, [&](const SegmentEvent &event) {
                ASSERT_EQ(event.tags.size(), event.onwards.size());
                if (event.below >= 0) {
                    EXPECT_EQ(event.belowTag, given[size_t(event.below)])
                        << box.count << " segments, round " << round << ": segment " << event.below;
                    read += given[size_t(event.below)] != 0;
                }
                for (size_t i = 0; i < event.onwards.size(); i++) {
                    EXPECT_EQ(event.tags[i], given[event.onwards[i]]);
                    given[event.onwards[i]] = ++next;
                    event.tags[i] = next;
                }
            });
            if (segments.size() > 20)
                EXPECT_GT(read, 0u) << box.count << " segments, round " << round;
        }
}

// Every segment that passes a point's vertical (not ending on it) within
// reach of the point is found near it, and every one found at least
// reaches the vertical within reach.
TEST(SegmentSweepTest, FindsTheSegmentsNearEachPoint)
{
    std::mt19937 random(11);
    constexpr int64_t kReach = 3;
    for (const Box &box : SweepBoxes())
        for (int round = 0; round < box.rounds; round++) {
            const std::vector<IntSegment> segments = SweepSegmentsOf(random, box, false);
            // Points close to the segments: on them, rounded, and nudged.
            std::vector<GridPoint> points;
            std::uniform_int_distribution<int64_t> nudge(-kReach - 1, kReach + 1);
            for (const IntSegment &s : segments) {
                const int64_t x = (s.ax + s.bx) / 2;
                const int64_t y = s.ay + (s.by - s.ay) * (x - s.ax) / (s.bx - s.ax);
                points.push_back({x, y + nudge(random)});
            }
            std::sort(points.begin(), points.end());
            points.erase(std::unique(points.begin(), points.end()), points.end());
            // The sign of the segment's height on x less y, times its width.
            const auto above = [](const IntSegment &s, int64_t x, int64_t y) {
                const __int128 v = __int128(s.ay) * (s.bx - s.ax) + __int128(x - s.ax) * (s.by - s.ay) -
                                   __int128(y) * (s.bx - s.ax);
                return v > 0 ? 1 : v < 0 ? -1 : 0;
            };
            const auto withinReach = [&](const IntSegment &s, const GridPoint &q) {
                return above(s, q.x, q.y + kReach) <= 0 && above(s, q.x, q.y - kReach) >= 0;
            };
            std::set<std::pair<uint32_t, uint32_t>> expected, found;
            for (uint32_t p = 0; p < points.size(); p++)
                for (uint32_t s = 0; s < segments.size(); s++)
                    if (segments[s].ax < points[p].x && points[p].x < segments[s].bx &&
                        withinReach(segments[s], points[p]))
                        expected.insert({p, s});
            SweepSegmentsNear(segments, points, kReach, [&](uint32_t p, uint32_t s) {
                found.insert({p, s});
                const IntSegment &segment = segments[s];
                EXPECT_TRUE(segment.ax <= points[p].x && points[p].x <= segment.bx &&
                            withinReach(segment, points[p]))
                    << "segment " << s << " is not near point " << p;
            });
            for (const auto &pair : expected)
                EXPECT_TRUE(found.count(pair)) << box.count << " segments, round " << round << ": segment "
                                               << pair.second << " missed near point " << pair.first;
        }
}

// The side of a point is exact even where the differences of the
// coordinates outgrow 64 bits (a wrapped difference turns the sign).
TEST(ExactPointsTest, SideHoldsWhereDifferencesOutgrowSixtyFourBits)
{
    constexpr int64_t kFar = int64_t(1) << 62;
    struct Case {
        IntSegment segment;
        int64_t x, y;
        int side;
    };
    const Case cases[] = {
        {{-kFar, -kFar, kFar, kFar}, 0, 1, 1},
        {{-kFar, -kFar, kFar, kFar}, 0, -1, -1},
        {{-kFar, -kFar, kFar, kFar}, 5, 5, 0},
        {{-kFar, -kFar, kFar, kFar}, kFar / 2, kFar / 2 + 1, 1},
        {{0, 0, 1, 0}, kFar, -kFar - kFar / 2, -1},
        {{-kFar, 0, kFar, 1}, kFar - 1, kFar, 1},
        {{3, 7, 11, 8}, 19, 9, 0}, // small coordinates, one multiplication each
        {{3, 7, 11, 8}, 19, 8, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(exact::Side(c.segment, c.x, c.y), c.side) << c.x << " " << c.y;
        EXPECT_EQ(exact::Side(c.segment, ExactPoint::Whole(c.x, c.y)), c.side) << c.x << " " << c.y;
    }
}

// The sweep's sort of points agrees with the comparisons' on spans of
// every width: negative and positive, one coordinate the same throughout,
// spans that fill 64 bits together and spans that outgrow them.
TEST(SegmentSweepTest, SortsPointsAsTheComparisonsDo)
{
    struct Span {
        int64_t x0, x1, y0, y1;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    const Span spans[] = {
        {-1000, 1000, -1000, 1000}, // many equal points
        {-(int64_t(1) << 40), int64_t(1) << 40, -5, 5},
        {7, 7, kMin, kMax}, // y alone, over all 64 bits
        {kMin, kMax, 3, 3}, // x alone, over all 64 bits
        {-(int64_t(1) << 31), int64_t(1) << 31, -(int64_t(1) << 30), int64_t(1) << 31}, // 64 bits together
        {kMin / 2, kMax / 2, kMin / 2, kMax / 2}, // beyond 64 bits together
    };
    std::mt19937 random(3);
    for (const size_t count : {size_t(5000), size_t(20000)})
        for (const Span &span : spans) {
            std::uniform_int_distribution<int64_t> x(span.x0, span.x1), y(span.y0, span.y1);
            std::vector<GridPoint> points(count);
            for (GridPoint &p : points)
                p = {x(random), y(random)};
            std::vector<GridPoint> expected = points;
            std::sort(expected.begin(), expected.end());
            SortInSweepOrder(points);
            EXPECT_EQ(points, expected) << count << " points in x " << span.x0 << ".." << span.x1 << ", y "
                                        << span.y0 << ".." << span.y1;
        }
}
