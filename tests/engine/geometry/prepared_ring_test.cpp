// The prepared ring answers every point as the plain walk of the ring does:
// points on vertices, on horizontal and slanted edges, on the heights where
// its bands meet, and anywhere else, for rings of every shape the walk sees.
#include "engine/geometry/prepared_ring.h"
#include "engine/geometry/ring_walk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<MAP_COORDPT>;

// The reference answer the prepared ring is held to. The lambda hands the walk its points by
// index, so the ring is read in place.
int Walk(const Ring &ring, const MAP_COORDPT &p)
{
    // Fewer than three points enclose nothing, the same answer the prepared ring must give for
    // them.
    if (ring.size() < 3)
        return 0;
    return ring_walk::RingContains(uint32_t(ring.size()), p, [&](uint32_t k) { return ring[k]; });
}

// A ring about the origin with vertices at equal angles and random distances from inner to outer.
// The wider that span, the more jagged the edges. The fixed seed repeats the same ring on each
// run.
Ring Star(int vertices, int32_t inner, int32_t outer, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> radius(inner, outer);
    Ring ring;
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2 * M_PI * i / vertices;
        const double r = radius(random);
        ring.push_back(
            {int32_t(std::lround(r * std::cos(angle))), int32_t(std::lround(r * std::sin(angle)))});
    }
    return ring;
}

// Points that sit on the ring's own features, and random ones about it.
std::vector<MAP_COORDPT> Probes(const Ring &ring, uint32_t seed)
{
    std::vector<MAP_COORDPT> probes;
    // The extent below starts from ring[0], which an empty ring does not have.
    if (ring.empty())
        return probes;
    int64_t x1 = ring[0].x, y1 = ring[0].y, x2 = x1, y2 = y1;
    for (size_t k = 0; k < ring.size(); ++k) {
        // The modulo makes the last edge run back to the first vertex.
        const MAP_COORDPT s = ring[k], e = ring[(k + 1) % ring.size()];
        probes.push_back(s);
        // The sum is taken in 64 bits because two coordinates near the limit overflow 32. The
        // halves are truncated, so on a slanted edge the probe may fall just beside it:
        // (0,0)-(5,4) gives (2,2).
        probes.push_back({int32_t((int64_t(s.x) + e.x) / 2), int32_t((int64_t(s.y) + e.y) / 2)});
        // Beside the vertex, at its height: where the ray passes through it.
        probes.push_back({int32_t(std::min<int64_t>(INT32_MAX, int64_t(s.x) + 1)), s.y});
        // Clamped, so a vertex at the lowest coordinate does not wrap round to the highest.
        probes.push_back({int32_t(std::max<int64_t>(INT32_MIN, int64_t(s.x) - 1)), s.y});
        x1 = std::min<int64_t>(x1, s.x), x2 = std::max<int64_t>(x2, s.x);
        y1 = std::min<int64_t>(y1, s.y), y2 = std::max<int64_t>(y2, s.y);
    }
    std::mt19937 random(seed);
    // The random points reach a tenth of the extent beyond the ring, so some fall outside. At
    // least 1 is kept for a ring without width or height: the ring at (5,5) is probed from 4 to 6.
    const int64_t wx = std::max<int64_t>(1, (x2 - x1) / 10), wy = std::max<int64_t>(1, (y2 - y1) / 10);
    std::uniform_int_distribution<int64_t> x(std::max<int64_t>(INT32_MIN, x1 - wx),
                                             std::min<int64_t>(INT32_MAX, x2 + wx));
    std::uniform_int_distribution<int64_t> y(std::max<int64_t>(INT32_MIN, y1 - wy),
                                             std::min<int64_t>(INT32_MAX, y2 + wy));
    for (int i = 0; i < 3000; ++i)
        probes.push_back({int32_t(x(random)), int32_t(y(random))});
    // Every height of a small ring, to meet each band's edges.
    if (y2 - y1 <= 200)
        for (int64_t h = y1 - 1; h <= y2 + 1; ++h)
            for (int64_t w = x1 - 1; w <= x2 + 1; w += std::max<int64_t>(1, (x2 - x1) / 50))
                probes.push_back({int32_t(w), int32_t(h)});
    return probes;
}

TEST(PreparedRing, AnswersAsTheWalkOfTheRing)
{
    // Ten units short of the limit leave room for probes outside the ring that still fit the
    // coordinates.
    const int32_t big = INT32_MAX - 10;
    const struct {
        std::string name;
        Ring ring;
    } cases[] = {
        {"square", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}},
        {"notched, with horizontal edges",
         {{0, 0}, {0, 10}, {5, 10}, {5, 4}, {10, 4}, {10, 10}, {15, 10}, {15, 0}}},
        {"closing point repeated", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
        {"repeated vertices and a spike back",
         {{0, 0}, {0, 0}, {0, 50}, {30, 50}, {30, 80}, {30, 50}, {60, 50}, {60, 0}}},
        {"crossing itself", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}},
        {"one point thrice", {{5, 5}, {5, 5}, {5, 5}}},
        {"flat", {{0, 0}, {50, 0}, {100, 0}}},
        {"at the limits of the coordinates", {{-big, -big}, {-big, big}, {big, big}, {big, -big}}},
        {"spiky star", Star(1000, 500000, 1000000, 1)},
        {"round star", Star(2000, 999000, 1000000, 2)},
        {"star across the limits", Star(300, 1000000000, 2100000000, 3)},
        {"small star", Star(40, 20, 60, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedRing prepared(c.ring.data(), uint32_t(c.ring.size()));
        int inside = 0, differing = 0;
        for (const MAP_COORDPT &p : Probes(c.ring, 7)) {
            const int want = Walk(c.ring, p);
            // The walk's answers are added up to show below that the probes reached the inside at
            // all; two tests that always answer 0 would otherwise agree.
            inside += want;
            // Each difference is counted, but only the first five are printed, as one fault can
            // show at thousands of probes.
            if (prepared.Contains(p) != want && ++differing <= 5)
                ADD_FAILURE() << "(" << p.x << ", " << p.y << "): " << prepared.Contains(p) << ", the walk "
                              << want;
        }
        EXPECT_EQ(differing, 0);
        // This holds for the flat ring and the single point too, so points on the boundary count
        // as inside.
        if (c.ring.size() >= 3)
            EXPECT_GT(inside, 0) << "the probes never met the inside: the case shows nothing";
    }
}

TEST(PreparedRing, ABoundLimitsTheInsideAndTooFewPointsHaveNone)
{
    const Ring square{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const MAP_COORDRECT half{0, 0, 50, 100};
    // The bound cuts the square to its left half. Its own edge still belongs to the inside: x = 50
    // is in, x = 51 is out although the square reaches to 100.
    const PreparedRing limited(square.data(), 4, &half);
    for (const MAP_COORDPT p :
         {MAP_COORDPT{25, 50}, MAP_COORDPT{50, 50}, MAP_COORDPT{0, 0}, MAP_COORDPT{50, 100}})
        EXPECT_EQ(limited.Contains(p), 1) << p.x << " " << p.y;
    for (const MAP_COORDPT p : {MAP_COORDPT{51, 50}, MAP_COORDPT{75, 50}, MAP_COORDPT{-1, 50}})
        EXPECT_EQ(limited.Contains(p), 0) << p.x << " " << p.y;
    const MAP_COORDRECT apart{200, 200, 300, 300};
    // The point lies within the bound but not in the square, so a bound can only take away from
    // the inside, never add to it.
    EXPECT_EQ(PreparedRing(square.data(), 4, &apart).Contains({250, 250}), 0);
    EXPECT_TRUE(PreparedRing(square.data(), 2).Empty());
    EXPECT_EQ(PreparedRing(square.data(), 2).Contains({1, 1}), 0);
    // A count without points is treated as an empty ring instead of being read.
    EXPECT_EQ(PreparedRing(nullptr, 4).Contains({1, 1}), 0);
    EXPECT_EQ(PreparedRing().Contains({0, 0}), 0);
}

} // namespace
