// The region sweep's cost as it is asked of its caller: on many rings a
// guess from a sample comes first, and it must stay near the exact cost,
// so that it declines only rings the exact cost would decline too.
#include <gtest/gtest.h>

#include <cmath>
#include <memory_resource>
#include <random>
#include <string>
#include <vector>

#include "engine/polygon/region_sweep.h"

namespace {

using Rings = std::vector<std::vector<LPoint>>;

// A star of n spikes around one centre, radii alternating.
std::vector<LPoint> Star(int n, double outer, double inner, double cx, double cy, double turn)
{
    std::vector<LPoint> ring;
    for (int i = 0; i < 2 * n; i++) {
        const double a = turn + M_PI * i / n, r = i % 2 ? inner : outer;
        ring.emplace_back(std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a)));
    }
    return ring;
}

Rings Squares(int side)
{
    Rings rings;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) {
            const double x = i * 100, y = j * 100;
            rings.push_back({{x, y}, {x, y + 60}, {x + 60, y + 60}, {x + 60, y}});
        }
    return rings;
}

Rings RandomRings(int count, int points, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, 1e6), step(-3000, 3000);
    Rings rings;
    for (int r = 0; r < count; r++) {
        const double x = std::round(place(random)), y = std::round(place(random));
        std::vector<LPoint> ring;
        for (int k = 0; k < points; k++)
            ring.emplace_back(std::round(x + step(random)), std::round(y + step(random)));
        rings.push_back(ring);
    }
    return rings;
}

struct Asked {
    std::vector<SweepCost> costs;
    SweepOutcome outcome;
};

// The costs the sweep asks about: the guess answered yes, so that the
// exact cost follows it, and the exact cost no, so that nothing is swept.
Asked CostsOf(const Rings &rings)
{
    std::vector<SweepRing> swept;
    for (size_t i = 0; i < rings.size(); i++)
        swept.push_back({rings[i], int(i % 2)});
    Asked asked;
    std::pmr::vector<ResultSegment> boundary;
    asked.outcome = SweepRegionBoundary(
        swept, RegionRule::UNION,
        [&](const SweepCost &cost) {
            asked.costs.push_back(cost);
            return asked.costs.size() == 1;
        },
        &boundary);
    return asked;
}

TEST(RegionCostTest, TheSampledGuessStaysNearTheExactCost)
{
    const struct {
        std::string what;
        Rings rings;
    } cases[] = {
        {"squares", Squares(200)},
        {"random rings", RandomRings(2000, 40, 7)},
        {"two crossing stars", {Star(20000, 1e6, 2e5, 0, 0, 0), Star(20000, 1e6, 2e5, 3e5, 1e5, 0.01)}},
        {"stars around one centre", {Star(40000, 1e7, 9e6, 0, 0, 0), Star(40000, 1e7, 9e6, 0, 0, 1e-5)}},
    };
    for (const auto &c : cases) {
        const Asked asked = CostsOf(c.rings);
        ASSERT_EQ(asked.costs.size(), 2u) << c.what << ": a guess, then the exact cost";
        const SweepCost &guess = asked.costs[0], &exact = asked.costs[1];
        EXPECT_NEAR(double(guess.edges), double(exact.edges), 0.05 * double(exact.edges)) << c.what;
        // The guess is asked as a quarter of itself: declined only where
        // even that is too much.
        EXPECT_GT(4.0 * double(guess.cuts), 0.5 * double(exact.cuts)) << c.what;
        EXPECT_LT(4.0 * double(guess.cuts), 2.0 * double(exact.cuts)) << c.what;
    }
    const Asked few = CostsOf(Squares(20));
    EXPECT_EQ(few.costs.size(), 1u) << "few rings are costed exactly at once";
}

// Declining from the guess leaves nothing swept and asks no more.
TEST(RegionCostTest, AGuessDeclinedEndsTheSweepBeforeItBegins)
{
    const std::vector<LPoint> star = Star(40000, 1e7, 9e6, 0, 0, 0);
    const SweepRing rings[] = {{star, 0}};
    int asked = 0;
    std::pmr::vector<ResultSegment> boundary;
    EXPECT_EQ(SweepRegionBoundary(
                  rings, RegionRule::UNION,
                  [&](const SweepCost &) {
                      asked++;
                      return false;
                  },
                  &boundary),
              SweepOutcome::NOT_PAYING);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boundary.empty());
}

} // namespace
