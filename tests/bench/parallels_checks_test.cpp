// The parallels benchmark's check: lines within the tolerance pass in
// either direction; planted faults fail (a line offset too far, a corner
// cut, an end cut short, a lost line, a coordinate that is not a number).
#include "bench/parallels/parallels_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using parallels_bench::Line;

// A shallow zigzag (slopes of 0.3) and GEOS's curve a unit above it.
Line Zigzag(double dy)
{
    Line l;
    for (int i = 0; i <= 20; ++i)
        l.emplace_back(100.0 * i, (i % 2 ? 30.0 : 0.0) + dy);
    return l;
}

TEST(ParallelsChecks, LinesWithinTheToleranceInEitherDirectionPass)
{
    const Line reference = Zigzag(1);
    Line backwards = Zigzag(0);
    std::reverse(backwards.begin(), backwards.end());
    for (const Line &ours : {Zigzag(0), backwards}) {
        const bench::Verdict v = parallels_bench::CheckParallel(ours, reference, 1.5);
        EXPECT_TRUE(v.passed) << v.why;
    }
}

TEST(ParallelsChecks, PlantedFaultsFail)
{
    const std::pair<const char *, std::function<void(Line &)>> planted[] = {
        {"offset two units too far",
         [](Line &l) {
             for (auto &p : l)
                 p.second -= 2;
         }},
        {"a corner moved by five units", [](Line &l) { l[7].second += 5; }},
        {"the last edge lost", [](Line &l) { l.pop_back(); }},
        {"the last edge half as long",
         [](Line &l) {
             const auto &before = l[l.size() - 2];
             l.back() = {(before.first + l.back().first) / 2, (before.second + l.back().second) / 2};
         }},
        {"a line of one point", [](Line &l) { l.resize(1); }},
        {"no line", [](Line &l) { l.clear(); }},
        {"a coordinate that is not a number", [](Line &l) { l[3].first = std::nan(""); }},
    };
    for (const auto &[fault, plant] : planted) {
        Line ours = Zigzag(0);
        plant(ours);
        EXPECT_FALSE(parallels_bench::CheckParallel(ours, Zigzag(1), 1.5).passed) << fault << " (ours)";
        EXPECT_FALSE(parallels_bench::CheckParallel(Zigzag(1), ours, 1.5).passed) << fault << " (GEOS's)";
    }
}

} // namespace
