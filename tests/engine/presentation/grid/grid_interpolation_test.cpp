#include "engine/presentation/grid/grid_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Samples at the corners of a 100 x 100 square.
const std::vector<GridSample> kSquare = {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}, {100, 100, 5}};

std::vector<GridSample> RandomSamples(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, 1000.0), val(1.0, 50.0);
    std::vector<GridSample> s(n);
    for (GridSample &g : s)
        g = {pos(rng), pos(rng), val(rng)};
    return s;
}

// The elimination as one fresh Gaussian elimination per unit column.
std::vector<double> InvertColumnByColumn(const std::vector<double> &a0, size_t n)
{
    std::vector<double> inverse(n * n);
    for (size_t c = 0; c < n; ++c) {
        std::vector<double> a = a0, b(n, 0.0), x(n);
        b[c] = 1.0;
        for (size_t k = 0; k + 1 < n; ++k) {
            size_t r = k;
            for (size_t i = k + 1; i < n; ++i)
                if (std::fabs(a[i * n + k]) > std::fabs(a[r * n + k]))
                    r = i;
            if (r != k) {
                for (size_t j = k; j < n; ++j)
                    std::swap(a[k * n + j], a[r * n + j]);
                std::swap(b[k], b[r]);
            }
            if (a[k * n + k] == 0.0)
                return {};
            for (size_t i = k + 1; i < n; ++i) {
                const double f = a[i * n + k] / a[k * n + k];
                for (size_t j = k; j < n; ++j)
                    a[i * n + j] -= f * a[k * n + j];
                b[i] -= f * b[k];
            }
        }
        for (size_t k = n; k-- > 0;) {
            double sum = 0.0;
            for (size_t j = k + 1; j < n; ++j)
                sum += a[k * n + j] * x[j];
            x[k] = (b[k] - sum) / a[k * n + k];
        }
        for (size_t r = 0; r < n; ++r)
            inverse[r * n + c] = x[r];
    }
    return inverse;
}

// The weights w = K^-1 g of a node, g from planar node distances.
std::vector<double> NodeWeights(const std::vector<double> &inverse, const std::vector<GridSample> &s,
                                int32_t model, double range, double x, double y)
{
    const size_t n = s.size(), order = n + 1;
    std::vector<double> g(order, 1.0), w(order, 0.0);
    for (size_t i = 0; i < n; ++i)
        g[i] = Variogram(model, std::hypot(s[i].x - x, s[i].y - y), range);
    for (size_t r = 0; r < order; ++r)
        for (size_t c = 0; c < order; ++c)
            w[r] += inverse[r * order + c] * g[c];
    return w;
}

// The neighbourhood search as a plain loop over growing rectangles.
double LimitedByLoop(const std::vector<GridSample> &s, double x, double y, int32_t power, size_t limit,
                     double dx, double dy, int32_t columns, int32_t rows)
{
    std::vector<size_t> listed;
    for (double hw = dx, hh = dy; hw < columns * dx && hh < rows * dy; hw += dx, hh += dy) {
        listed.clear();
        for (size_t k = 0; k < s.size(); ++k)
            if (std::fabs(s[k].x - x) <= hw && std::fabs(s[k].y - y) <= hh)
                listed.push_back(k);
        if (listed.size() >= limit)
            break;
        listed.clear();
    }
    if (listed.empty())
        return 0.0;
    double num = 0.0, den = 0.0;
    for (size_t k : listed) {
        const double d = std::sqrt((s[k].x - x) * (s[k].x - x) + (s[k].y - y) * (s[k].y - y));
        if (d < 1e-8)
            return s[k].value;
        double dp = d;
        for (int32_t p = 1; p < power; ++p)
            dp *= d;
        const double w = 1.0 / dp;
        num += w * s[k].value;
        den += w;
    }
    return num / den;
}

class StopAfter : public GridProgress {
public:
    explicit StopAfter(int calls) : left_(calls) {}
    bool Advance(int64_t done, int64_t total) override
    {
        EXPECT_LE(done, total);
        return left_-- > 0;
    }
    int left_;
};

} // namespace

TEST(GridInverseDistance, HandValuesOnTheSquare)
{
    // 1/d weights at (25, 40): d = sqrt(2225), 85, 65, sqrt(9225).
    const double d[4] = {std::sqrt(2225.0), 85.0, 65.0, std::sqrt(9225.0)};
    double num = 0, den = 0;
    for (int k = 0; k < 4; ++k) {
        num += kSquare[size_t(k)].value / d[k];
        den += 1 / d[k];
    }
    struct Case {
        double x, y;
        int32_t power;
        double expected, tolerance;
    } cases[] = {
        {25, 40, 2, 2.12054, 5e-6},     {50, 50, 2, 2.75, 1e-12},      {100, 0, 2, 2.0, 0.0},
        {0, 100, 3, 3.0, 0.0},          {25, 40, 1, num / den, 1e-12}, {25, 40, 0, num / den, 1e-12},
        {25, 40, -4, num / den, 1e-12},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(InverseDistanceAll(kSquare, c.x, c.y, c.power), c.expected, c.tolerance)
            << c.x << "," << c.y << " p " << c.power;
    EXPECT_EQ(InverseDistanceAll({}, 3, 4, 2), 0.0);
}

TEST(GridInverseDistance, LimitedNeighbourhoodMatchesThePlainLoop)
{
    const std::vector<GridSample> s = RandomSamples(120, 7);
    struct Case {
        int32_t limit, power;
        double dx, dy;
        int32_t columns, rows;
    } cases[] = {{1, 2, 50, 50, 20, 20},   {5, 2, 25, 40, 40, 25},   {12, 3, 10, 10, 100, 100},
                 {119, 1, 50, 50, 20, 20}, {200, 2, 50, 50, 20, 20}, {8, 2, 100, 100, 3, 3}};
    for (const Case &c : cases) {
        NeighbourhoodSearch search(s, c.limit, c.dx, c.dy, c.columns, c.rows);
        for (int j = 0; j < c.rows; j += 3)
            for (int i = 0; i < c.columns; i += 3) {
                const double x = c.dx / 2 + i * c.dx, y = c.dy / 2 + j * c.dy;
                ASSERT_EQ(search.Value(x, y, c.power),
                          LimitedByLoop(s, x, y, c.power, size_t(c.limit), c.dx, c.dy, c.columns, c.rows))
                    << "limit " << c.limit << " node " << i << "," << j;
            }
    }
    // A node on a sample takes its value.
    NeighbourhoodSearch search(s, 3, 50, 50, 20, 20);
    EXPECT_EQ(search.Value(s[4].x, s[4].y, 2), s[4].value);
}

// Values near the largest double overflow the weighted sums; the mean of
// such samples still lies between them, over every sample and over a
// neighbourhood alike, and a weight that overflows gives its sample's value.
TEST(GridInverseDistance, ValuesNearTheLargestDoubleGiveAFiniteMean)
{
    constexpr double big = 1.7e308;
    const std::vector<GridSample> twoBig = {{0, 0, big}, {10, 0, big}, {0, 10, big}};
    const std::vector<GridSample> mixed = {{0, 0, big}, {10, 0, -big}, {0, 10, big}, {10, 10, -big}};
    const std::vector<GridSample> tiny = {{0, 0, 3.0}, {1e-60, 0, 5.0}, {10, 10, 7.0}};
    struct Case {
        const char *what;
        const std::vector<GridSample> *samples;
        double x, y;
        int32_t power;
        double lowest, highest; // the value lies within
    } cases[] = {
        // Half a unit from the first sample: its weight alone is above 1.
        {"all equal and huge", &twoBig, 0.3, 0.4, 2, big, big},
        {"all equal and huge, power 5", &twoBig, 0.3, 0.4, 5, big, big},
        {"huge of both signs", &mixed, 0.3, 0.4, 3, -big, big},
        {"huge of both signs, power 1", &mixed, 0.3, 0.4, 1, -big, big},
        // 1e-70 to the fifth is below the smallest double.
        {"a weight past the largest double", &tiny, 1e-70, 0, 5, 3.0, 3.0},
    };
    for (const Case &c : cases) {
        const double all = InverseDistanceAll(*c.samples, c.x, c.y, c.power);
        EXPECT_TRUE(std::isfinite(all)) << c.what << ": " << all;
        EXPECT_GE(all, c.lowest) << c.what;
        EXPECT_LE(all, c.highest) << c.what;
        NeighbourhoodSearch search(*c.samples, 2, 5, 5, 10, 10);
        const double near = search.Value(c.x, c.y, c.power);
        EXPECT_TRUE(std::isfinite(near)) << c.what << " (neighbourhood): " << near;
        EXPECT_GE(near, c.lowest) << c.what;
        EXPECT_LE(near, c.highest) << c.what;
    }
    // Mixed signs at the centre: equal weights, so the mean is 0.
    EXPECT_EQ(InverseDistanceAll(mixed, 5, 5, 2), 0.0);
}

TEST(GridDuplicates, MergedValueByMode)
{
    struct Case {
        int32_t mode;
        double expected;
    } cases[] = {{GRID_DUPLICATES_AVERAGE, 3},
                 {GRID_DUPLICATES_DISCARD, 2},
                 {GRID_DUPLICATES_DONT_CARE, 3},
                 {GRID_DUPLICATES_SUM, 6}};
    for (const Case &c : cases) {
        std::vector<GridSample> s = {{5, 5, 2}, {1, 1, 7}, {5, 5, 4}, {-0.0, 3, 9}, {0.0, 3, 9}};
        ASSERT_EQ(MergeDuplicates(s, c.mode, nullptr), std::optional<size_t>(3)) << c.mode;
        EXPECT_EQ(s[0].value, c.expected) << c.mode;
        EXPECT_EQ(s[1].x, 1);
        EXPECT_EQ(s[1].value, 7); // a sample without a twin keeps its value
        EXPECT_EQ(s[2].y, 3);
    }
}

namespace {

// Each case's values at one position, and a sample of 7 elsewhere, merged
// under the mode: one merged sample of the expected value (to 1e-15 of it),
// and the other keeping its 7.
struct MergeCase {
    std::vector<double> values;
    double expected;
};
void ExpectMergedAtOnePosition(int32_t mode, const std::vector<MergeCase> &cases)
{
    for (const MergeCase &c : cases) {
        std::vector<GridSample> s;
        for (double v : c.values)
            s.push_back({5, 5, v});
        s.push_back({1, 1, 7});
        ASSERT_EQ(MergeDuplicates(s, mode, nullptr), std::optional<size_t>(2));
        EXPECT_NEAR(s[0].value, c.expected, std::fabs(c.expected) * 1e-15) << mode << " " << c.values.size();
        EXPECT_EQ(s[1].value, 7);
    }
}

} // namespace

// Samples near the largest double at one position average to their mean,
// not to the infinity their sum overflows to.
TEST(GridDuplicates, AveragesNearTheLargestDoubleStayFinite)
{
    constexpr double big = std::numeric_limits<double>::max();
    ExpectMergedAtOnePosition(GRID_DUPLICATES_AVERAGE, {{{big, big}, big},
                                                        {{-big, -big, -big}, -big},
                                                        {{big, big, -big}, big / 3},
                                                        {{1e308, 1e308, 1e308, 1e308}, 1e308}});
}

// Samples near the largest double at one position, summed up, give their
// sum where it is a double and the largest double (of its sign) where it
// passes it: never the infinity that failed the whole grid.
TEST(GridDuplicates, SumsNearTheLargestDoubleStayFinite)
{
    constexpr double big = std::numeric_limits<double>::max();
    ExpectMergedAtOnePosition(GRID_DUPLICATES_SUM, {{{big, big}, big},
                                                    {{-big, -big, -big}, -big},
                                                    {{big, big, -big, -big}, 0},
                                                    {{1e308, 1e308, -1e308}, 1e308}});
}

TEST(GridKriging, HandValuesOnTheSquare)
{
    struct Case {
        int32_t model;
        double expected;
    } cases[] = {{GRID_VARIOGRAM_EXPONENTIAL, 2.182141},
                 {GRID_VARIOGRAM_GAUSSIAN, 1.911765},
                 {GRID_VARIOGRAM_SPHERICAL, 2.094687}};
    for (const Case &c : cases) {
        bool cancelled = true;
        const std::optional<KrigingEstimator> e =
            KrigingEstimator::Make(kSquare, c.model, nullptr, &cancelled);
        ASSERT_TRUE(e) << c.model;
        EXPECT_FALSE(cancelled);
        EXPECT_NEAR(e->Range(), 141.421, 5e-4);
        EXPECT_NEAR(e->Value(25, 40), c.expected, 5e-7) << c.model;
        // At a sample the estimate is the sample's value (no nugget).
        EXPECT_NEAR(e->Value(100, 100), 5.0, 1e-9) << c.model;
    }
}

TEST(GridKriging, InverseWeightsAndEstimates)
{
    // Without a nugget the gaussian system is ill-conditioned: it gets
    // well-spaced samples (a jittered lattice) and a looser bound.
    std::vector<GridSample> lattice;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-15.0, 15.0), val(1.0, 50.0);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            lattice.push_back({i * 200.0 + jitter(rng), j * 200.0 + jitter(rng), val(rng)});
    const std::vector<GridSample> scattered = RandomSamples(40, 11);
    struct Case {
        int32_t model;
        const std::vector<GridSample> *samples;
        double tolerance;
        // The variance sums (n + 1)^2 products of the inverse to a small
        // figure: the ill-conditioned gaussian system keeps fewer digits.
        double varianceTolerance;
    } cases[] = {{GRID_VARIOGRAM_EXPONENTIAL, &scattered, 1e-9, 1e-9},
                 {GRID_VARIOGRAM_SPHERICAL, &scattered, 1e-9, 1e-9},
                 {GRID_VARIOGRAM_GAUSSIAN, &lattice, 1e-6, 1e-5}};
    for (const Case &c : cases) {
        const std::vector<GridSample> &s = *c.samples;
        const int32_t model = c.model;
        const double range = SampleRange(s);
        const size_t order = s.size() + 1;
        const std::vector<double> k = KrigingMatrix(s, model, range);
        const std::vector<double> inverse = MatrixInvert(k, order, nullptr, nullptr);
        const std::vector<double> reference = InvertColumnByColumn(k, order);
        ASSERT_EQ(inverse.size(), order * order);
        ASSERT_EQ(reference.size(), order * order);
        double scale = 0.0;
        for (double v : reference)
            scale = std::max(scale, std::fabs(v));
        // Factored once, each column meets the same operations.
        for (size_t e = 0; e < inverse.size(); ++e)
            ASSERT_NEAR(inverse[e], reference[e], 1e-9 * scale) << "model " << model << " element " << e;
        for (size_t r = 0; r < order; ++r)
            for (size_t col = 0; col < order; ++col) {
                double sum = 0.0;
                for (size_t m = 0; m < order; ++m)
                    sum += k[r * order + m] * inverse[m * order + col];
                ASSERT_NEAR(sum, r == col ? 1.0 : 0.0, c.tolerance)
                    << "model " << model << " " << r << "," << col;
            }
        const std::optional<KrigingEstimator> est = KrigingEstimator::Make(s, model, nullptr, nullptr);
        const std::optional<KrigingEstimator> withVariance =
            KrigingEstimator::Make(s, model, nullptr, nullptr, true);
        ASSERT_TRUE(est);
        ASSERT_TRUE(withVariance);
        EXPECT_TRUE(std::isnan(est->Variance(10, 20))) << "made without the variance";
        for (const auto &[x, y] : std::vector<std::pair<double, double>>{{10, 20}, {500, 500}, {790, 3}}) {
            const std::vector<double> w = NodeWeights(inverse, s, model, range, x, y);
            // The variance from the node's own weights: sum w_i gamma_i + mu.
            double total = 0.0, estimate = 0.0, variance = w[s.size()];
            for (size_t i = 0; i < s.size(); ++i) {
                total += w[i];
                estimate += w[i] * s[i].value;
                variance += w[i] * Variogram(model, std::hypot(s[i].x - x, s[i].y - y), range);
            }
            EXPECT_NEAR(total, 1.0, c.tolerance) << model;
            EXPECT_NEAR(est->Value(x, y), std::max(estimate, 0.0), c.tolerance * std::fabs(estimate))
                << model;
            EXPECT_EQ(withVariance->Value(x, y), est->Value(x, y)) << model;
            EXPECT_GT(variance, -c.varianceTolerance) << model;
            EXPECT_NEAR(withVariance->Variance(x, y), variance, c.varianceTolerance)
                << model << " at " << x << "," << y;
        }
        // At a sample the variance is nought (no nugget).
        EXPECT_NEAR(withVariance->Variance(s[3].x, s[3].y), 0.0, c.varianceTolerance) << model;
    }
}

TEST(GridKriging, RefusedSystems)
{
    bool cancelled = true;
    // One sample: no system of two unknowns that can be solved.
    EXPECT_FALSE(KrigingEstimator::Make({{1, 1, 4}}, GRID_VARIOGRAM_EXPONENTIAL, nullptr, &cancelled));
    EXPECT_FALSE(cancelled);
    // A zero pivot: singular.
    EXPECT_TRUE(MatrixInvert({0, 0, 0, 0}, 2, nullptr, &cancelled).empty());
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(MatrixInvert({1, 2, 2, 4}, 2, nullptr, &cancelled).empty());
    // Singular to the precision of doubles: pivots that are rounding, not 0.
    EXPECT_TRUE(MatrixInvert({1, 1, 1, 1 + 1e-15}, 2, nullptr, &cancelled).empty());
    EXPECT_TRUE(MatrixInvert({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, nullptr, &cancelled).empty());
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(MatrixInvert({1, 1, 1, 1 + 1e-6}, 2, nullptr, &cancelled).size(), 4u) << "condition 4e6";
    // The sample limit.
    EXPECT_FALSE(KrigingEstimator::Make(std::vector<GridSample>(kKrigingSampleLimit, GridSample{0, 0, 1}),
                                        GRID_VARIOGRAM_EXPONENTIAL, nullptr, &cancelled));
    // Cancel during the inversion.
    StopAfter stop(1);
    EXPECT_FALSE(KrigingEstimator::Make(RandomSamples(200, 3), GRID_VARIOGRAM_SPHERICAL, &stop, &cancelled));
    EXPECT_TRUE(cancelled);
}

TEST(GridNodes, CentresCancelAndNonFiniteValues)
{
    const GridNodes g{100, 200, 10, 20, 3, 2};
    std::vector<double> values;
    double lowest = 0, highest = 0;
    std::vector<std::pair<double, double>> seen;
    ASSERT_EQ(GridFillNodes(g, values, &lowest, &highest, nullptr,
                            [&](double x, double y) {
                                seen.emplace_back(x, y);
                                return x + y;
                            }),
              GridFillResult::Done);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(seen.front(), (std::pair<double, double>(105, 210)));
    EXPECT_EQ(values[4], 115 + 230); // column 1 of row 1
    EXPECT_EQ(lowest, 315);
    EXPECT_EQ(highest, 125 + 230);

    StopAfter stop(0);
    EXPECT_EQ(GridFillNodes(g, values, &lowest, &highest, &stop, [](double, double) { return 1.0; }),
              GridFillResult::Cancelled);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(GridFillNodes(g, values, nullptr, nullptr, nullptr, [&](double, double) { return bad; }),
                  GridFillResult::NotFinite);
}
