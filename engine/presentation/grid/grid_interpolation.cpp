#include "engine/presentation/grid/grid_interpolation.h"

#include "engine/kernel/put_if_asked.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

struct PositionKey {
    uint64_t x, y;
    bool operator==(const PositionKey &o) const { return x == o.x && y == o.y; }
};
struct PositionHash {
    size_t operator()(const PositionKey &k) const
    {
        return size_t(k.x * 0x9E3779B97F4A7C15ull ^ (k.y + (k.x >> 17)));
    }
};

// -0.0 and 0.0 compare equal, so they must share a key.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v + 0.0); }

// d^p with d multiplied by itself p - 1 times; a power below 1 counts as 1.
double PowerOf(double d, int32_t power)
{
    double r = d;
    for (int32_t k = 1; k < power; ++k)
        r *= d;
    return r;
}

// The weighted mean again for a sum that left the range of doubles (values
// near the largest double, or a weight 1 / d^p that overflowed): weights
// taken relative to the nearest sample's and values relative to the largest
// magnitude, so every term stays within 1. A weight that cannot be formed
// (d^p is 0 or subnormal) makes its sample the value, as a node on a sample
// does. The mean of finite values lies between them, and is kept there.
template <typename Counts>
double ScaledWeightedMean(const std::vector<GridSample> &samples, double x, double y, int32_t power,
                          Counts &&counts)
{
    double nearest = std::numeric_limits<double>::infinity(), largest = 0.0;
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (size_t k = 0; k < samples.size(); ++k) {
        if (!counts(k))
            continue;
        const GridSample &s = samples[k];
        const double d = std::hypot(s.x - x, s.y - y);
        if (!std::isfinite(1.0 / PowerOf(d, power)))
            return s.value;
        nearest = std::min(nearest, d);
        largest = std::max(largest, std::fabs(s.value));
        lowest = std::min(lowest, s.value);
        highest = std::max(highest, s.value);
    }
    if (!(largest > 0.0) || !std::isfinite(largest))
        return largest == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    double weighted = 0.0, weights = 0.0;
    for (size_t k = 0; k < samples.size(); ++k) {
        if (!counts(k))
            continue;
        const GridSample &s = samples[k];
        const double w = PowerOf(nearest / std::hypot(s.x - x, s.y - y), power);
        weighted += w * (s.value / largest);
        weights += w;
    }
    return std::clamp(weighted / weights * largest, lowest, highest);
}

} // namespace

std::optional<size_t> MergeDuplicates(std::vector<GridSample> &samples, int32_t mode, GridProgress *progress)
{
    struct Group {
        size_t first;
        double sum;
        size_t count;
    };
    std::unordered_map<PositionKey, size_t, PositionHash> index;
    std::vector<Group> groups;
    std::vector<size_t> groupOf(samples.size());
    index.reserve(samples.size());
    const int64_t total = int64_t(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto [it, added] =
            index.try_emplace(PositionKey{Bits(samples[i].x), Bits(samples[i].y)}, groups.size());
        if (added)
            groups.push_back(Group{i, samples[i].value, 1});
        else {
            groups[it->second].sum += samples[i].value;
            ++groups[it->second].count;
        }
        groupOf[i] = it->second;
        if (progress && (i & 0xFFF) == 0xFFF && !progress->Advance(int64_t(i), total))
            return std::nullopt;
    }
    // A mean whose sum overflowed (values near the largest double) is summed
    // over the values scaled down by a power of two at least their count (an
    // exact scaling), and scaled back after the division; finite values have
    // a finite mean. A sum that overflowed is summed so too, and scaled back
    // it is held at the largest double where it passes it: a sample that is
    // no number would fail the whole grid.
    const bool summing = mode != GRID_DUPLICATES_DISCARD;
    std::vector<double> scaled;
    const auto shiftOf = [](size_t count) { return int(std::ceil(std::log2(double(count)))); };
    for (size_t i = 0; summing && i < samples.size(); ++i) {
        const Group &g = groups[groupOf[i]];
        if (g.count < 2 || std::isfinite(g.sum))
            continue;
        if (scaled.empty())
            scaled.assign(groups.size(), 0.0);
        scaled[groupOf[i]] += std::ldexp(samples[i].value, -shiftOf(g.count));
    }
    constexpr double largest = std::numeric_limits<double>::max();
    const auto scaledMean = [&](size_t k) {
        const double mean = std::ldexp(scaled[k] / double(groups[k].count), shiftOf(groups[k].count));
        return std::isfinite(scaled[k]) ? std::clamp(mean, -largest, largest) : mean;
    };
    const auto scaledSum = [&](size_t k) {
        const double sum = std::ldexp(scaled[k], shiftOf(groups[k].count));
        return std::isfinite(scaled[k]) ? std::clamp(sum, -largest, largest) : sum;
    };
    std::vector<GridSample> kept;
    kept.reserve(groups.size());
    for (size_t k = 0; k < groups.size(); ++k) {
        const Group &g = groups[k];
        GridSample s = samples[g.first];
        if (g.count > 1) {
            switch (mode) {
            case GRID_DUPLICATES_DISCARD:
                break; // the first value stays
            case GRID_DUPLICATES_SUM:
                s.value = std::isfinite(g.sum) ? g.sum : scaledSum(k);
                break;
            default: // average, and don't care when merging is required
                s.value = std::isfinite(g.sum) ? g.sum / double(g.count) : scaledMean(k);
                break;
            }
        }
        kept.push_back(s);
    }
    samples.swap(kept);
    return samples.size();
}

double InverseDistanceAll(const std::vector<GridSample> &samples, double x, double y, int32_t power)
{
    double weighted = 0.0, weights = 0.0;
    for (const GridSample &s : samples) {
        const double d = std::sqrt((s.x - x) * (s.x - x) + (s.y - y) * (s.y - y));
        if (d == 0.0)
            return s.value;
        const double w = 1.0 / PowerOf(d, power);
        weighted += w * s.value;
        weights += w;
    }
    if (samples.empty())
        return 0.0;
    const double mean = weighted / weights;
    return std::isfinite(mean) ? mean : ScaledWeightedMean(samples, x, y, power, [](size_t) { return true; });
}

NeighbourhoodSearch::NeighbourhoodSearch(const std::vector<GridSample> &samples, int32_t limit, double dx,
                                         double dy, int32_t columns, int32_t rows)
    : samples_(samples), limit_(size_t(std::max(limit, 0)))
{
    // The rounds the search can make: the half sizes as repeated additions
    // give them, while both stay below the grid's size.
    const double width = columns * dx, height = rows * dy;
    for (double hw = dx, hh = dy; hw < width && hh < height; hw += dx, hh += dy) {
        halfWidth_.push_back(hw);
        halfHeight_.push_back(hh);
        if (halfWidth_.size() > (size_t(1) << 26))
            break; // a guard against a spacing too small to ever grow
    }
    round_.resize(samples.size());
}

double NeighbourhoodSearch::Value(double x, double y, int32_t power)
{
    const size_t rounds = halfWidth_.size();
    if (rounds == 0 || limit_ == 0)
        return 0.0;
    // The first round whose rectangle holds each sample (rounds when none),
    // and how many samples each round holds.
    std::vector<size_t> count(rounds + 1, 0);
    for (size_t k = 0; k < samples_.size(); ++k) {
        const double ax = std::fabs(samples_[k].x - x), ay = std::fabs(samples_[k].y - y);
        const auto w = std::lower_bound(halfWidth_.begin(), halfWidth_.end(), ax);
        const auto h = std::lower_bound(halfHeight_.begin(), halfHeight_.end(), ay);
        const size_t r = std::max(size_t(w - halfWidth_.begin()), size_t(h - halfHeight_.begin()));
        round_[k] = uint32_t(r);
        ++count[r];
    }
    size_t held = 0, round = rounds;
    for (size_t r = 0; r < rounds; ++r) {
        held += count[r];
        if (held >= limit_) {
            round = r;
            break;
        }
    }
    if (round == rounds)
        return 0.0;
    double weighted = 0.0, weights = 0.0;
    for (size_t k = 0; k < samples_.size(); ++k) {
        if (round_[k] > round)
            continue;
        const GridSample &s = samples_[k];
        const double d = std::sqrt((s.x - x) * (s.x - x) + (s.y - y) * (s.y - y));
        if (d < 1e-8)
            return s.value;
        const double w = 1.0 / PowerOf(d, power);
        weighted += w * s.value;
        weights += w;
    }
    const double mean = weighted / weights;
    return std::isfinite(mean)
               ? mean
               : ScaledWeightedMean(samples_, x, y, power, [&](size_t k) { return round_[k] <= round; });
}

double Variogram(int32_t model, double h, double range, double nugget)
{
    const double t = h / range;
    switch (model) {
    case GRID_VARIOGRAM_EXPONENTIAL:
        return nugget + (1 - nugget) * (1 - std::exp(-t));
    case GRID_VARIOGRAM_GAUSSIAN:
        return nugget + (1 - nugget) * (1 - std::exp(-3 * t * t));
    case GRID_VARIOGRAM_SPHERICAL:
        return h >= range ? 1.0 : nugget + (1 - nugget) * (1.5 * t - 0.5 * t * t * t);
    default:
        return 0.0;
    }
}

double SampleRange(const std::vector<GridSample> &samples)
{
    double largest = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j)
            largest = std::max(largest, std::hypot(samples[i].x - samples[j].x, samples[i].y - samples[j].y));
    return largest;
}

namespace {

// Element (i, j) of the kriging system of order n + 1: the variogram
// between samples i and j, bordered by ones and a zero corner.
double KrigingEntry(const std::vector<GridSample> &samples, int32_t model, double range, size_t i, size_t j)
{
    const size_t n = samples.size();
    if (i == n || j == n)
        return i == j ? 0.0 : 1.0;
    const double h = i == j ? 0.0
                            : std::sqrt((samples[i].x - samples[j].x) * (samples[i].x - samples[j].x) +
                                        (samples[i].y - samples[j].y) * (samples[i].y - samples[j].y));
    return Variogram(model, h, range);
}

} // namespace

std::vector<double> KrigingMatrix(const std::vector<GridSample> &samples, int32_t model, double range)
{
    const size_t order = samples.size() + 1;
    std::vector<double> k(order * order);
    for (size_t i = 0; i < order; ++i)
        for (size_t j = 0; j < order; ++j)
            k[i * order + j] = KrigingEntry(samples, model, range, i, j);
    return k;
}

namespace {

// The largest condition number (1-norm) of a system whose solution is
// used: its relative error stays below about kMaxCondition * 2.2e-16, a
// ten-thousandth. Beyond it the elimination runs, but what it gives is
// rounding: a system singular to the precision of doubles.
constexpr double kMaxCondition = 1e12;

// How far, relative to the largest sample value, the estimate at a sample
// may be from its value before the solution is refused.
constexpr double kKrigingResidual = 1e-6;

// Gaussian elimination with partial pivoting done once on a, then every
// unit column solved through it: column(c, x) receives column c of the
// inverse. false when a pivot or the last diagonal element is exactly 0.0,
// when the condition number ||a|| ||a^-1|| (1-norm, from the inverse's
// columns as they are solved) exceeds kMaxCondition, or when the progress
// asks to stop (*cancelled).
template <typename Column>
bool SolveUnitColumns(std::vector<double> &a, size_t n, GridProgress *progress, bool *cancelled,
                      Column &&column)
{
    PutIfAsked(cancelled, false);
    if (n == 0)
        return false;
    double norm = 0.0; // the largest column sum of |a|
    for (size_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += std::fabs(a[i * n + j]);
        norm = std::max(norm, sum);
    }
    if (!std::isfinite(norm))
        return false;
    // The multiplier of row i at step k stays in a[i][k]: rows are
    // exchanged from column k on only, so it keeps the place the row had
    // at that step.
    std::vector<size_t> pivotRow(n, 0);
    for (size_t k = 0; k + 1 < n; ++k) {
        size_t r = k;
        double largest = std::fabs(a[k * n + k]);
        for (size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > largest) {
                largest = std::fabs(a[i * n + k]);
                r = i;
            }
        pivotRow[k] = r;
        if (r != k)
            std::swap_ranges(a.begin() + long(k * n + k), a.begin() + long(k * n + n),
                             a.begin() + long(r * n + k));
        const double pivot = a[k * n + k];
        if (pivot == 0.0)
            return false;
        for (size_t i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / pivot;
            double *rowI = &a[i * n];
            const double *rowK = &a[k * n];
            for (size_t j = k + 1; j < n; ++j)
                rowI[j] -= f * rowK[j];
            rowI[k] = f;
        }
        if (progress && (k & 31) == 31 && !progress->Advance(int64_t(k), int64_t(2 * n))) {
            PutIfAsked(cancelled, true);
            return false;
        }
    }
    if (a[(n - 1) * n + n - 1] == 0.0)
        return false;
    std::vector<double> b(n), x(n);
    double inverseNorm = 0.0;
    for (size_t c = 0; c < n; ++c) {
        std::fill(b.begin(), b.end(), 0.0);
        b[c] = 1.0;
        for (size_t k = 0; k + 1 < n; ++k) {
            std::swap(b[k], b[pivotRow[k]]);
            const double bk = b[k];
            if (bk != 0.0)
                for (size_t i = k + 1; i < n; ++i)
                    b[i] -= a[i * n + k] * bk;
        }
        for (size_t k = n; k-- > 0;) {
            double sum = b[k];
            const double *rowK = &a[k * n];
            for (size_t j = k + 1; j < n; ++j)
                sum -= rowK[j] * x[j];
            x[k] = sum / rowK[k];
        }
        double columnSum = 0.0;
        for (double v : x)
            columnSum += std::fabs(v);
        inverseNorm = std::max(inverseNorm, columnSum);
        if (!(norm * inverseNorm <= kMaxCondition))
            return false; // also for a NaN
        column(c, x);
        if (progress && (c & 31) == 31 && !progress->Advance(int64_t(n + c), int64_t(2 * n))) {
            PutIfAsked(cancelled, true);
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<double> MatrixInvert(std::vector<double> a, size_t n, GridProgress *progress, bool *cancelled)
{
    std::vector<double> inverse(n * n);
    if (!SolveUnitColumns(a, n, progress, cancelled, [&](size_t c, const std::vector<double> &x) {
            for (size_t r = 0; r < n; ++r)
                inverse[r * n + c] = x[r];
        }))
        return {};
    return inverse;
}

std::optional<KrigingEstimator> KrigingEstimator::Make(const std::vector<GridSample> &samples, int32_t model,
                                                       GridProgress *progress, bool *cancelled,
                                                       bool withVariance)
{
    PutIfAsked(cancelled, false);
    if (samples.size() < 2 || samples.size() >= kKrigingSampleLimit)
        return std::nullopt;
    KrigingEstimator e;
    e.samples_ = &samples;
    e.model_ = model;
    e.range_ = SampleRange(samples);
    const size_t n = samples.size(), order = n + 1;
    // lambda = K^-T [v; 0]: element c is column c of K^-1 weighed by the
    // values, so the inverse is never held whole.
    // k is factored in place; the check below works its elements out
    // again rather than keep a copy, so the system costs one matrix.
    std::vector<double> k = KrigingMatrix(samples, model, e.range_);
    e.lambda_.assign(order, 0.0);
    if (withVariance) {
        e.inverse_.assign(order * order, 0.0);
        e.toPoint_.assign(order, 0.0);
    }
    if (!SolveUnitColumns(k, order, progress, cancelled, [&](size_t c, const std::vector<double> &x) {
            double sum = 0.0;
            for (size_t i = 0; i < n; ++i)
                sum += x[i] * samples[i].value;
            e.lambda_[c] = sum;
            // Column c of the symmetric inverse is its row c.
            if (withVariance)
                std::copy(x.begin(), x.end(), e.inverse_.begin() + long(c * order));
        }))
        return std::nullopt;
    // The weights must give the samples back: K^T lambda = [v; 0] (K is
    // symmetric), the estimate at each sample being its value.
    double scale = 0.0;
    for (const GridSample &g : samples)
        scale = std::max(scale, std::fabs(g.value));
    for (size_t i = 0; i < order; ++i) {
        double sum = 0.0;
        for (size_t j = 0; j < order; ++j)
            sum += KrigingEntry(samples, model, e.range_, i, j) * e.lambda_[j];
        const double expected = i < n ? samples[i].value : 0.0;
        if (!(std::fabs(sum - expected) <= kKrigingResidual * std::max(scale, 1.0)))
            return std::nullopt;
    }
    return e;
}

double KrigingEstimator::Variance(double x, double y) const
{
    const std::vector<GridSample> &s = *samples_;
    const size_t n = s.size(), order = n + 1;
    if (inverse_.size() != order * order)
        return std::numeric_limits<double>::quiet_NaN();
    double *g = toPoint_.data();
    for (size_t i = 0; i < n; ++i)
        g[i] =
            Variogram(model_, std::sqrt((s[i].x - x) * (s[i].x - x) + (s[i].y - y) * (s[i].y - y)), range_);
    g[n] = 1.0;
    // g^T K^-1 g over the upper triangle, the inverse being symmetric.
    double variance = 0.0;
    for (size_t i = 0; i < order; ++i) {
        const double *row = &inverse_[i * order];
        double off = 0.0;
        for (size_t j = i + 1; j < order; ++j)
            off += row[j] * g[j];
        variance += g[i] * (row[i] * g[i] + 2.0 * off);
    }
    return variance;
}

double KrigingEstimator::Value(double x, double y) const
{
    const std::vector<GridSample> &s = *samples_;
    const size_t n = s.size();
    double estimate = lambda_[n]; // times g[n] = 1
    for (size_t i = 0; i < n; ++i) {
        const double h = std::sqrt((s[i].x - x) * (s[i].x - x) + (s[i].y - y) * (s[i].y - y));
        estimate += lambda_[i] * Variogram(model_, h, range_);
    }
    // Not above 0 gives 0.0; NaN stays NaN for the caller to refuse.
    return estimate <= 0.0 ? 0.0 : estimate;
}
