// DotRingRows against the walk of the ring it stands in for, point by
// point, on rings made to hit every rule: small random rings whose
// vertices, edges and crossings fall on whole points, rings with holes
// joined by a bridge, rings that touch themselves, and long slanted edges
// near the ends of the coordinate range.
#include "engine/geometry/point_set.h"
#include "engine/presentation/pres_dots_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<MAP_COORDPT>;

std::string describe(const Ring &ring)
{
    std::string s;
    for (const MAP_COORDPT &p : ring)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Every point of the rectangle, asked of one DotRingRows set up for rows
// lowest..highest (rows outside it walk the ring too).
int64_t mismatches(const Ring &ring, const MAP_COORDRECT &area, int32_t lowest, int32_t highest,
                   int64_t *insideCount = nullptr)
{
    DotRingRows rows;
    rows.Reset(ring.data(), uint32_t(ring.size()), lowest, highest, true);
    int64_t wrong = 0;
    for (int32_t y = area.y1; y <= area.y2; ++y)
        for (int32_t x = area.x1; x <= area.x2; ++x) {
            const MAP_COORDPT p{x, y};
            const bool walked = PointRingContainsPoint(ring.data(), uint32_t(ring.size()), &p) != 0;
            wrong += rows.Contains(p) != walked;
            if (insideCount)
                *insideCount += walked;
        }
    return wrong;
}

Ring square(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

} // namespace

TEST(DotRingRows, AgreeWithTheWalkOnEveryPointOfSmallRandomRings)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> coordinate(0, 12), size(3, 12);
    int64_t inside = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Ring ring(size_t(size(random)));
        for (MAP_COORDPT &p : ring)
            p = {coordinate(random) - 6, coordinate(random)};
        if (trial % 3 == 0)
            ring.push_back(ring.front()); // closed as stored
        if (trial % 5 == 0)
            ring.push_back(ring.back()); // a repeated point
        ASSERT_EQ(mismatches(ring, {-8, -2, 8, 14}, -1, 13, &inside), 0) << describe(ring);
    }
    EXPECT_GT(inside, 0);
}

TEST(DotRingRows, AgreeOnHolesSelfTouchingRingsAndDegenerateOnes)
{
    std::vector<std::pair<const char *, Ring>> rings = {
        {"square", square(0, 0, 10, 6)},
        // An outer square, a bridge in to a hole walked the other way, back
        // along the same bridge.
        {"hole on a bridge",
         {{0, 0},
          {20, 0},
          {20, 20},
          {0, 20},
          {0, 10},
          {5, 10},
          {5, 15},
          {15, 15},
          {15, 5},
          {5, 5},
          {5, 10},
          {0, 10}}},
        {"two holes",
         {{0, 0},
          {30, 0},
          {30, 12},
          {0, 12},
          {0, 6},
          {4, 6},
          {4, 9},
          {10, 9},
          {10, 3},
          {4, 3},
          {4, 6},
          {16, 6},
          {16, 9},
          {26, 9},
          {26, 3},
          {16, 3},
          {16, 6},
          {0, 6}}},
        // Two triangles meeting in one vertex, and two squares sharing an
        // edge part.
        {"figure of eight", {{0, 0}, {6, 6}, {12, 0}, {12, 12}, {6, 6}, {0, 12}}},
        {"touching squares", {{0, 0}, {5, 0}, {5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}, {0, 5}}},
        {"spike", {{0, 0}, {10, 0}, {10, 4}, {20, 4}, {10, 4}, {10, 8}, {0, 8}}},
        {"diamond", {{6, 0}, {12, 6}, {6, 12}, {0, 6}}},
        {"thin slant", {{0, 0}, {17, 5}, {0, 1}}},
        {"collinear", {{0, 0}, {5, 5}, {10, 10}}},
        {"a point", {{3, 3}, {3, 3}, {3, 3}}},
        {"horizontal line", {{0, 4}, {9, 4}, {4, 4}}},
    };
    // A comb of 15 upright teeth and one of 10 slanted ones: rows of more
    // spans than are looked through one by one.
    Ring comb = {{0, 0}, {30, 0}}, slantedComb = {{0, 0}, {30, 0}};
    for (int32_t x = 30; x > 0; x -= 2) {
        comb.insert(comb.end(), {{x, 20}, {x - 1, 20}, {x - 1, 2}, {x - 2, 2}});
        if (x % 3 == 0)
            slantedComb.insert(slantedComb.end(), {{x, 20}, {x - 2, 2}, {x - 3, 20}});
    }
    rings.emplace_back("comb", comb);
    rings.emplace_back("slanted comb", slantedComb);
    for (const auto &[name, ring] : rings) {
        int64_t inside = 0;
        // Rows kept for all, for part (the rest walk) and for none.
        EXPECT_EQ(mismatches(ring, {-3, -3, 33, 23}, -3, 23, &inside), 0) << name;
        EXPECT_EQ(mismatches(ring, {-3, -3, 33, 23}, 4, 7), 0) << name;
        EXPECT_EQ(mismatches(ring, {-3, -3, 33, 23}, 10, 9), 0) << name;
        EXPECT_GT(inside, 0) << name;
    }
}

TEST(DotRingRows, AgreeOnLongSlantedEdgesNearTheCoordinateRangesEnds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> far(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> near(-200, 200);
    for (int trial = 0; trial < 200; ++trial) {
        // A ring with vertices anywhere in the range, asked on a window of
        // rows around a point its edges cross.
        Ring ring = {{far(random), far(random)},
                     {far(random), far(random)},
                     {far(random), far(random)},
                     {far(random), far(random)}};
        const MAP_COORDPT a = ring[size_t(trial % 4)], b = ring[size_t((trial + 1) % 4)];
        const int32_t cx = int32_t((int64_t(a.x) + b.x) / 2), cy = int32_t((int64_t(a.y) + b.y) / 2);
        const auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        const MAP_COORDRECT area{clamp(int64_t(cx) - 40), clamp(int64_t(cy) - 20), clamp(int64_t(cx) + 40),
                                 clamp(int64_t(cy) + 20)};
        ASSERT_EQ(mismatches(ring, area, area.y1, area.y2), 0) << describe(ring);
        ring.push_back({cx + near(random) % 2, cy});
        ASSERT_EQ(mismatches(ring, area, area.y1, area.y2), 0) << describe(ring);
    }
}

TEST(DotRingRows, AreKeptForDenseDotsOrUprightRingsAndAnswerAllTheSameWithout)
{
    // A slanted ring of 8 and of 4 edges, and rectangles.
    const Ring octagon = {{2, 0}, {4, 0}, {6, 2}, {6, 4}, {4, 6}, {2, 6}, {0, 4}, {0, 2}};
    const Ring diamond = {{6, 0}, {12, 6}, {6, 12}, {0, 6}};
    const Ring box = square(0, 0, 10, 100), notch = {{0, 0}, {9, 0}, {9, 5}, {4, 5}, {4, 9}, {0, 9}};
    const struct {
        const Ring *ring;
        int64_t rows, candidates;
        bool kept;
    } cases[] = {
        {&octagon, 10, 20, true},    {&octagon, 10, 19, false}, {&octagon, 0, 100, false},
        {&diamond, 10, 1000, false}, {&box, 9, 20, true},       {&box, 80, 20, true},
        {&box, 81, 20, false},       {&notch, 10, 2, true},     {&notch, 1000000, 20, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DotRingRows::WorthKeeping(c.ring->data(), uint32_t(c.ring->size()), c.rows, c.candidates),
                  c.kept)
            << describe(*c.ring) << ", " << c.rows << " rows, " << c.candidates << " candidates";

    // Without rows, or with more than are ever kept, the walk answers.
    const Ring ring = square(0, 0, 10, 1000000);
    for (const bool keep : {false, true}) {
        DotRingRows rows;
        rows.Reset(ring.data(), uint32_t(ring.size()), 0, 1000000, keep);
        for (const auto &[p, in] : std::vector<std::pair<MAP_COORDPT, bool>>{
                 {{5, 500000}, true}, {{10, 0}, true}, {{11, 7}, false}, {{-1, 999999}, false}})
            EXPECT_EQ(rows.Contains(p), in) << p.x << "," << p.y;
    }
}
