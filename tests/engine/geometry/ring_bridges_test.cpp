#include "engine/geometry/ring_bridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<MAP_COORDPT>;

std::string text(const Ring &r)
{
    std::string s;
    for (const MAP_COORDPT &p : r)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

std::string text(const std::vector<Ring> &rings)
{
    std::string s;
    for (const Ring &r : rings)
        s += "[" + text(r) + "]";
    return s;
}

// The same ring whatever point it starts at.
std::vector<Ring> rotations(const Ring &r)
{
    std::vector<Ring> all;
    for (size_t k = 0; k < r.size(); ++k) {
        Ring turned(r.begin() + long(k), r.end());
        turned.insert(turned.end(), r.begin(), r.begin() + long(k));
        all.push_back(std::move(turned));
    }
    return all;
}

bool sameCycle(const Ring &a, const Ring &b)
{
    const std::vector<Ring> all = rotations(b);
    return std::any_of(all.begin(), all.end(), [&](const Ring &r) {
        return std::equal(
            a.begin(), a.end(), r.begin(), r.end(),
            [](const MAP_COORDPT &p, const MAP_COORDPT &q) { return p.x == q.x && p.y == q.y; });
    });
}

// Each expected ring found once among the rings, whatever its start.
void expectRings(const std::vector<Ring> &got, const std::vector<Ring> &expected)
{
    ASSERT_EQ(got.size(), expected.size()) << text(got);
    for (const Ring &e : expected)
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const Ring &g) { return sameCycle(g, e); }), 1)
            << text(e) << " in " << text(got);
}

const Ring kOuter{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const Ring kHole{{25, 25}, {25, 75}, {75, 75}, {75, 25}};
const Ring kSecondHole{{80, 80}, {80, 90}, {90, 90}, {90, 80}};
// The square with the hole hung on its first corner by a diagonal bridge.
const Ring kHoled{{0, 0},   {25, 25}, {25, 75}, {75, 75},   {75, 25},
                  {25, 25}, {0, 0},   {100, 0}, {100, 100}, {0, 100}};
// The ring of the view's example, whose bridge (5,10)-(5,6) closes it.
const Ring kExample{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 6},  {4, 6},
                    {4, 4}, {6, 4},  {6, 6},   {5, 6},  {5, 10}, {0, 10}};

} // namespace

TEST(RingBridges, BridgesAreTheEdgesWalkedBothWays)
{
    struct Case {
        const char *name;
        Ring ring;
        std::vector<size_t> bridges;
    } cases[] = {
        {"a square", kOuter, {}},
        {"a diagonal bridge", kHoled, {0, 5}},
        {"a bridge on the closing edge", kExample, {3, 9}},
        {"a repeated point is no bridge", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}}, {}},
        {"a ring of two points", {{0, 0}, {1, 1}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<bool> got = RingBridgeEdges(c.ring);
        ASSERT_EQ(got.size(), c.ring.size());
        std::vector<size_t> at;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i])
                at.push_back(i);
        EXPECT_EQ(at, c.bridges);
    }
}

TEST(RingBridges, ARingIsSplitIntoTheRingsItJoins)
{
    struct Case {
        const char *name;
        Ring ring;
        std::vector<Ring> rings;
    } cases[] = {
        {"no bridge", kOuter, {kOuter}},
        {"one hole", kHoled, {kOuter, kHole}},
        {"the view's example",
         kExample,
         {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}, {{5, 6}, {4, 6}, {4, 4}, {6, 4}, {6, 6}}}},
        // A bridge of two edges through a point between the rings.
        {"a bridge through a middle point",
         {{0, 0},
          {10, 10},
          {25, 25},
          {25, 75},
          {75, 75},
          {75, 25},
          {25, 25},
          {10, 10},
          {0, 0},
          {100, 0},
          {100, 100},
          {0, 100}},
         {kOuter, kHole}},
        {"a spike is left out", {{0, 0}, {100, 0}, {150, 50}, {100, 0}, {100, 100}, {0, 100}}, {kOuter}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Wherever the stored ring starts, even inside a hole.
        for (const Ring &start : rotations(c.ring)) {
            SCOPED_TRACE(text(start));
            expectRings(SplitRingAtBridges(start), c.rings);
        }
    }
    EXPECT_TRUE(SplitRingAtBridges(Ring{}).empty());
}

TEST(RingBridges, HolesJoinTheirRingAndSplitOffAgain)
{
    const Ring island{{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    const Ring apart{{200, 0}, {300, 0}, {300, 100}};
    // Closing points repeated as files give them are taken off.
    Ring closedHole = kHole;
    closedHole.push_back(kHole.front());
    const std::vector<Ring> joined = JoinHolesByBridges({kOuter, closedHole, kSecondHole, island, apart});
    // The outer ring with its two holes; the island in the hole is a polygon
    // of its own, as is the ring apart.
    ASSERT_EQ(joined.size(), 3u) << text(joined);
    expectRings(SplitRingAtBridges(joined[0]), {kOuter, kHole, kSecondHole});
    expectRings({joined[1]}, {island});
    expectRings({joined[2]}, {apart});
    // Each hole hangs by one bridge, walked both ways, on the nearest
    // vertex of what was joined before it.
    const std::vector<bool> bridges = RingBridgeEdges(joined[0]);
    EXPECT_EQ(std::count(bridges.begin(), bridges.end(), true), 4);
    EXPECT_TRUE(JoinHolesByBridges({{{0, 0}, {1, 1}}}).empty()) << "a ring of two points";
}
