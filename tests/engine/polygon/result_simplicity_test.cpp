#include <gtest/gtest.h>

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "engine/polygon/result_simplicity.h"

namespace {

using Rings = std::vector<std::vector<GridPoint>>;

bool Simple(const Rings &rings)
{
    std::vector<GridPoint> points;
    std::vector<size_t> sizes;
    for (const auto &ring : rings) {
        points.insert(points.end(), ring.begin(), ring.end());
        sizes.push_back(ring.size());
    }
    return RoundedRingsAreSimple(points, sizes, std::pmr::get_default_resource());
}

struct SimplicityCase {
    const char *name;
    Rings rings;
    bool simple;
};

// Clockwise rings (y up) and the faults a rounding of traced faces can
// leave: the fast sweep's result is taken only when the check passes.
const SimplicityCase kCases[] = {
    {"a square", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, true},
    {"two squares touching at a corner",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{10, 10}, {10, 20}, {20, 20}, {20, 10}}},
     true},
    {"a hole bridged to its shell",
     {{{0, 0}, {0, 10}, {5, 10}, {5, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 7}, {5, 7}, {5, 10}, {10, 10}, {10, 0}}},
     true},
    {"a bow tie crossing itself", {{{0, 0}, {0, 10}, {10, 0}, {10, 10}}}, false},
    {"two rings crossing",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{5, 5}, {5, 15}, {15, 15}, {15, 5}}},
     false},
    {"a vertex inside another ring's edge",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{10, 5}, {12, 8}, {14, 5}, {12, 2}}},
     false},
    {"a square with a repeated corner", {{{0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}}, true},
    {"a ring's last corner inside another's upright edge",
     {{{10, 0}, {10, 10}, {20, 10}, {20, 0}}, {{10, 5}, {7, 2}, {7, 8}}},
     false},
    {"edges overlapping from a common corner", {{{0, 0}, {10, 0}, {0, 10}, {20, 0}}}, false},
    {"an edge given three times", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{0, 0}, {10, 0}}}, false},
    {"a crossing met after every edge has started",
     {{{0, 0}, {20, 20}, {0, 20}, {20, 0}}, {{0, 10}, {2, 11}, {2, 9}}},
     false},
    {"a crossing off the grid", {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, false},
    {"two rings sharing an edge",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{10, 0}, {10, 10}, {20, 10}, {20, 0}}},
     false},
    {"two rings running the same way along an edge",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{0, 10}, {10, 10}, {5, 20}}},
     false},
    {"overlapping edges of two rings",
     {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{10, 5}, {10, 15}, {20, 15}, {20, 5}}},
     false},
    {"a bridge shared with another ring",
     {{{0, 0}, {0, 10}, {5, 10}, {5, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 7}, {5, 7}, {5, 10}, {10, 10}, {10, 0}},
      {{5, 10}, {5, 7}, {4, 9}}},
     false},
};

class ResultSimplicityTest : public ::testing::TestWithParam<SimplicityCase> {};

TEST_P(ResultSimplicityTest, TellsValidRoundedRingsFromFaultyOnes)
{
    EXPECT_EQ(Simple(GetParam().rings), GetParam().simple);
}

// The points are put in order by a key packed from their offsets (in
// digits of 11 bits) where those fit in 64 bits together, else by
// comparing them: the same rings enlarged (offsets of several digits) near
// the lower end of the coordinates' range, and there beside a square at
// the upper end (offsets of 35 bits each way), are judged alike.
TEST_P(ResultSimplicityTest, JudgesAlikeFarFromTheOriginAndAcrossTheWholeRange)
{
    constexpr int64_t kFar = int64_t(1) << 33, kScale = 40961;
    Rings moved = GetParam().rings;
    for (auto &ring : moved)
        for (GridPoint &p : ring)
            p = {p.x * kScale - kFar, p.y * kScale - kFar};
    EXPECT_EQ(Simple(moved), GetParam().simple);
    moved.push_back({{kFar - 10, kFar - 10}, {kFar - 10, kFar}, {kFar, kFar}, {kFar, kFar - 10}});
    EXPECT_EQ(Simple(moved), GetParam().simple);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultSimplicityTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SimplicityCase> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; c++)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// What the check notes above a point asked about, for the hole bridges:
// the first edge across the point's column above it (the place of the
// point it leaves in ring order, and its ends left to right), and the
// lowest ring point straight above.
struct CeilingCase {
    const char *name;
    Rings rings;
    uint32_t asked; // the point's place among all
    int64_t edge;
    GridPoint a, b;
    bool hasPoint;
    GridPoint point;
};

const CeilingCase kCeilingCases[] = {
    {"a hole's top under its shell's top edge",
     {{{0, 0}, {0, 20}, {20, 20}, {20, 0}}, {{8, 10}, {6, 5}, {12, 5}}},
     4,
     1,
     {0, 20},
     {20, 20},
     false,
     {}},
    {"a hole's top under a corner of its shell",
     {{{0, 0}, {0, 20}, {8, 15}, {20, 20}, {20, 0}}, {{8, 10}, {6, 5}, {12, 5}}},
     5,
     -1,
     {},
     {},
     true,
     {8, 15}},
    {"a ring's top under an edge run right to left",
     {{{0, 30}, {0, 40}, {20, 40}, {20, 30}}, {{5, 0}, {5, 10}, {15, 10}, {15, 0}}},
     5,
     3,
     {0, 30},
     {20, 30},
     false,
     {}},
    {"a ring's top under nothing", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, 1, -1, {}, {}, false, {}},
};

TEST(ResultSimplicityCeilingTest, NotesWhatLiesFirstAboveThePointsAsked)
{
    for (const CeilingCase &c : kCeilingCases) {
        SCOPED_TRACE(c.name);
        std::vector<GridPoint> points;
        std::vector<size_t> sizes;
        for (const auto &ring : c.rings) {
            points.insert(points.end(), ring.begin(), ring.end());
            sizes.push_back(ring.size());
        }
        const std::vector<uint32_t> asked{c.asked};
        std::vector<PointCeiling> ceilings(1);
        ceilings[0].edge = 99;
        ASSERT_TRUE(RoundedRingsAreSimple(points, sizes, std::pmr::get_default_resource(), asked, ceilings));
        const PointCeiling &noted = ceilings[0];
        EXPECT_EQ(noted.edge, c.edge);
        if (c.edge >= 0) {
            EXPECT_EQ(noted.a, c.a);
            EXPECT_EQ(noted.b, c.b);
        }
        EXPECT_EQ(noted.hasPoint, c.hasPoint);
        if (c.hasPoint)
            EXPECT_EQ(noted.point, c.point);
    }
}

} // namespace

// Asked about the rings' tops, the check also holds every hole inside the
// set and every shell outside the rest of it: just below a hole's top the
// set lies below an edge its ring runs left to right, or in a corner's
// sector that lies inside; just below a shell's top it does not. A hole
// beside its shell, or a shell inside another (a face rounding turned
// inside out), makes no valid set, though no edges cross.
TEST(ResultSimplicityCeilingTest, AskedAboutRingTopsItRefusesAFaceTurnedInsideOut)
{
    struct TopCase {
        const char *name;
        Rings rings;
        uint32_t top;
        bool valid;
    };
    const std::vector<GridPoint> square = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    const TopCase cases[] = {
        {"a hole under its shell's top edge", {square, {{8, 10}, {6, 5}, {12, 5}}}, 4, true},
        {"a hole under a corner of its shell",
         {{{0, 0}, {0, 20}, {8, 15}, {20, 20}, {20, 0}}, {{8, 10}, {6, 5}, {12, 5}}},
         5,
         true},
        {"a hole under nothing", {square, {{38, 10}, {36, 5}, {42, 5}}}, 4, false},
        {"a hole under a shell's bottom edge",
         {{{0, 30}, {0, 40}, {20, 40}, {20, 30}}, {{8, 10}, {6, 5}, {12, 5}}},
         4,
         false},
        {"a hole under a shell's lowest corner",
         {{{8, 30}, {0, 40}, {20, 40}}, {{8, 10}, {6, 5}, {12, 5}}},
         3,
         false},
        {"a shell under nothing", {square}, 1, true},
        {"a shell inside a shell", {square, {{5, 5}, {5, 10}, {10, 10}, {10, 5}}}, 5, false},
        {"an island in a hole",
         {square, {{4, 4}, {16, 4}, {16, 16}, {4, 16}}, {{8, 8}, {8, 12}, {12, 12}, {12, 8}}},
         9,
         true},
    };
    for (const TopCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GridPoint> points;
        std::vector<size_t> sizes;
        for (const auto &ring : c.rings) {
            points.insert(points.end(), ring.begin(), ring.end());
            sizes.push_back(ring.size());
        }
        const std::vector<uint32_t> asked{c.top};
        std::vector<PointCeiling> ceilings(1);
        EXPECT_EQ(
            RoundedRingsAreSimple(points, sizes, std::pmr::get_default_resource(), asked, ceilings, true),
            c.valid);
        EXPECT_TRUE(RoundedRingsAreSimple(points, sizes, std::pmr::get_default_resource(), asked, ceilings));
    }
}
