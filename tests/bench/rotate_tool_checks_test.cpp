// The rotate tool benchmark's check against planted faults in the turned
// shapes.
#include "bench/rotate_tool/rotate_tool_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct TurnPoint {
    int32_t x, y;
};
using TurnShapes = std::vector<std::vector<TurnPoint>>;

// A triangle and a line of two points: the shapes differ in length, and both have vertices off the
// x axis.
const TurnShapes kStart = {{{10000, 0}, {0, 7000}, {-10000, 0}}, {{40000, 0}, {30000, 7000}}};
// Turned by 30 degrees about the origin, rounded.
const TurnShapes kTurned = {{{8660, 5000}, {-3500, 6062}, {-8660, -5000}}, {{34641, 20000}, {22481, 21062}}};

TEST(RotateToolChecks, TheSameTurnPassesWithinAUnitOfRounding)
{
    EXPECT_TRUE(rotate_tool_bench::CheckTurned(kTurned, kTurned, kStart, 1, 1000).passed);
    TurnShapes rounded = kTurned;
    // One unit is exactly the tolerance passed below, so the bound is inclusive; twoOff in the
    // next test is the first step beyond it.
    rounded[1][1].x += 1;
    EXPECT_TRUE(rotate_tool_bench::CheckTurned(rounded, kTurned, kStart, 1, 1000).passed);
}

TEST(RotateToolChecks, PlantedFaultsFail)
{
    TurnShapes twoOff = kTurned;
    twoOff[0][2].y -= 2;
    TurnShapes lostVertex = kTurned;
    lostVertex[1].pop_back();
    TurnShapes otherWay = kTurned; // turned by -30 degrees
    for (auto &shape : otherWay)
        for (TurnPoint &p : shape)
            p.y = -p.y;
    struct Planted {
        const char *fault;
        TurnShapes ours, reference;
    };
    // In the last case both sides agree to the unit, so comparing them with each other finds
    // nothing. Only the comparison with kStart can fail it, which is why the check is given the
    // shapes before the turn.
    const Planted planted[] = {
        {"a vertex two units off", twoOff, kTurned},      {"a vertex lost", lostVertex, kTurned},
        {"a polygon lost", {kTurned[0]}, kTurned},        {"turned the other way", otherWay, kTurned},
        {"neither side turned anything", kStart, kStart},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(rotate_tool_bench::CheckTurned(p.ours, p.reference, kStart, 1, 1000).passed) << p.fault;
}

} // namespace
