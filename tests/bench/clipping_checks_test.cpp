// The clipping benchmark's checks: the true runs and polygon pass, planted
// faults fail (runs: one lost or split, a point moved beyond the
// tolerance, a point dropped; the plain loop's point missing from ours;
// the polygon: open, a point outside, a source vertex lost or out of
// order, an added point off the sides, the area changed).
#include "bench/clipping/clipping_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using clipping_bench::Point;
using clipping_bench::Runs;

const Runs kRuns{{{0, 5}, {3, 6}, {7, 7}, {10, 8.5}}, {{10, 2.25}, {4, 1}, {0, 3}}};

TEST(ClippingChecks, RunsWithinTheTolerancePass)
{
    Runs truncated = kRuns;
    truncated[0][3].second = 8;
    truncated[1][0].second = 2;
    bench::Verdict v = clipping_bench::CheckRuns(truncated, kRuns, 1);
    EXPECT_TRUE(v.passed) << v.why;
    // A repeated point counts once when asked.
    Runs repeated = kRuns;
    repeated[1].push_back(repeated[1].back());
    EXPECT_FALSE(clipping_bench::CheckRuns(repeated, kRuns, 1).passed);
    v = clipping_bench::CheckRuns(repeated, kRuns, 1, true);
    EXPECT_TRUE(v.passed) << v.why;
    v = clipping_bench::CheckInsideKept(kRuns, {{3, 6}, {7, 7}, {4, 1}});
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(ClippingChecks, PlantedRunFaultsFail)
{
    const std::pair<const char *, std::function<void(Runs &)>> planted[] = {
        {"a run lost", [](Runs &r) { r.pop_back(); }},
        {"a run split in two",
         [](Runs &r) {
             r.insert(r.begin() + 1, {r[0][2], r[0][3]});
             r[0].resize(2);
         }},
        {"a point moved by 1.5 units", [](Runs &r) { r[1][1].first += 1.5; }},
        {"a point dropped", [](Runs &r) { r[0].erase(r[0].begin() + 1); }},
        {"the runs in another order", [](Runs &r) { std::swap(r[0], r[1]); }},
        {"a run walked backwards", [](Runs &r) { std::reverse(r[1].begin(), r[1].end()); }},
    };
    for (const auto &[fault, plant] : planted) {
        Runs faulty = kRuns;
        plant(faulty);
        for (const bool once : {false, true})
            EXPECT_FALSE(clipping_bench::CheckRuns(faulty, kRuns, 1, once).passed) << fault;
    }
    EXPECT_FALSE(clipping_bench::CheckInsideKept(kRuns, {{3, 6}, {7, 7}, {4, 2}}).passed)
        << "a point not kept";
    EXPECT_FALSE(clipping_bench::CheckInsideKept(kRuns, {{7, 7}, {3, 6}, {4, 1}}).passed)
        << "the points in another order";
}

// A square ring clipped to the rectangle 0..10 x 0..10: entering on the
// left side at (0, 4), source vertices (4, 4), (5, 6) and (4, 8), leaving on the
// top side at (6, 10), round the corner (0, 10) and back: codes 1 (enters),
// 3 (source), 2 (leaves), 0 (added).
const clipping_bench::Rect kRect{0, 0, 10, 10};
const std::vector<Point> kPolygon{{0, 4}, {4, 4}, {5, 6}, {4, 8}, {6, 10}, {0, 10}, {0, 4}};
const std::vector<uint8_t> kCodes{1, 3, 3, 3, 2, 0, 1};
const std::vector<Point> kInside{{4, 4}, {5, 6}, {4, 8}};
constexpr uint8_t kSource = 3;

double AreaOf(const std::vector<Point> &ring) { return clipping_bench::TwiceArea(ring) / 2; }

TEST(ClippingChecks, TheTruePolygonPasses)
{
    bench::Verdict v =
        clipping_bench::CheckClippedPolygon(kPolygon, kCodes, kSource, kRect, kInside, AreaOf(kPolygon));
    EXPECT_TRUE(v.passed) << v.why;
    // The crossing (6, 10) truncated from (6.4, 10): within the bound.
    v = clipping_bench::CheckClippedPolygon(kPolygon, kCodes, kSource, kRect, kInside,
                                            AreaOf(kPolygon) + 0.7);
    EXPECT_TRUE(v.passed) << v.why;
    // The source vertices from another start round the ring.
    v = clipping_bench::CheckClippedPolygon(kPolygon, kCodes, kSource, kRect, {{5, 6}, {4, 8}, {4, 4}},
                                            AreaOf(kPolygon));
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(ClippingChecks, PlantedPolygonFaultsFail)
{
    using Plant = std::function<void(std::vector<Point> &, std::vector<uint8_t> &, double &)>;
    const std::pair<const char *, Plant> planted[] = {
        {"not closed",
         [](std::vector<Point> &p, std::vector<uint8_t> &c, double &) {
             p.pop_back();
             c.pop_back();
         }},
        {"a point outside",
         [](std::vector<Point> &p, std::vector<uint8_t> &, double &) {
             p[2] = {5, 11};
         }},
        {"a source vertex lost", [](std::vector<Point> &, std::vector<uint8_t> &c, double &) { c[2] = 0; }},
        {"source vertices in another order",
         [](std::vector<Point> &p, std::vector<uint8_t> &, double &) { std::swap(p[1], p[2]); }},
        {"a crossing off the sides",
         [](std::vector<Point> &p, std::vector<uint8_t> &, double &) {
             p[4] = {6, 9};
         }},
        {"the area off by far more than truncation",
         [](std::vector<Point> &, std::vector<uint8_t> &, double &area) { area += 10; }},
        {"a code missing", [](std::vector<Point> &, std::vector<uint8_t> &c, double &) { c.pop_back(); }},
    };
    for (const auto &[fault, plant] : planted) {
        std::vector<Point> polygon = kPolygon;
        std::vector<uint8_t> codes = kCodes;
        double area = AreaOf(kPolygon);
        plant(polygon, codes, area);
        EXPECT_FALSE(
            clipping_bench::CheckClippedPolygon(polygon, codes, kSource, kRect, kInside, area).passed)
            << fault;
    }
}

} // namespace
