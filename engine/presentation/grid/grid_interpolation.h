// The numbers of a grid presentation: samples merged where they share a
// position, inverse-distance weighting over every sample or over a
// neighbourhood found by growing a search rectangle cell by cell, and
// ordinary kriging with one of three variogram models over a dense inverse
// of the kriging matrix.
//
// The long loops report their progress to a GridProgress, which also tells
// them when the user cancelled; the functions here show nothing themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct GridSample {
    double x;
    double y;
    double value;
};

inline constexpr int32_t GRID_DUPLICATES_AVERAGE = 0;
inline constexpr int32_t GRID_DUPLICATES_DISCARD = 1;
inline constexpr int32_t GRID_DUPLICATES_DONT_CARE = 2;
inline constexpr int32_t GRID_DUPLICATES_SUM = 3;

inline constexpr int32_t GRID_VARIOGRAM_EXPONENTIAL = 0;
inline constexpr int32_t GRID_VARIOGRAM_GAUSSIAN = 1;
inline constexpr int32_t GRID_VARIOGRAM_SPHERICAL = 2;

// Kriging refuses this many samples or more (after merging).
inline constexpr size_t kKrigingSampleLimit = 15001;

// Progress of a long loop: Advance(done, total) is called between steps and
// returns false when the loop is to stop (the user cancelled).
class GridProgress {
public:
    virtual ~GridProgress() = default;
    virtual bool Advance(int64_t done, int64_t total) = 0;
};

// Merges samples whose x and y are equal into the first of them, keeping
// the order of the first occurrences. The merged value: average (and don't
// care), the first value (discard all but one), or the sum (sum up).
// Returns the number kept; the vector is shrunk to it. Samples stay as they
// were when the progress asks to stop.
std::optional<size_t> MergeDuplicates(std::vector<GridSample> &samples, int32_t mode, GridProgress *progress);

// Inverse-distance weighting of the node (x, y): weights 1 / d^p, where a
// power below 1 counts as 1; a node on a sample takes its value. 0.0
// without samples. Finite samples give a finite value between them, also
// where the sums leave the range of doubles.
double InverseDistanceAll(const std::vector<GridSample> &samples, double x, double y, int32_t power);

// The limited neighbourhood: a search rectangle centred on the node, of
// half-width dx and half-height dy at first, grows by dx and dy until it
// holds at least `limit` samples or reaches columns x dx wide or rows x dy
// high (no samples then, 0.0); the listed samples are weighted as above,
// a sample closer than 1e-8 giving its value.
class NeighbourhoodSearch {
public:
    NeighbourhoodSearch(const std::vector<GridSample> &samples, int32_t limit, double dx, double dy,
                        int32_t columns, int32_t rows);
    double Value(double x, double y, int32_t power);

private:
    const std::vector<GridSample> &samples_;
    size_t limit_;
    std::vector<double> halfWidth_, halfHeight_; // the rectangle's rounds, as the search adds them up
    std::vector<uint32_t> round_;
};

double Variogram(int32_t model, double h, double range, double nugget = 0.0);

// The largest planar distance between two samples (0.0 for fewer than two).
double SampleRange(const std::vector<GridSample> &samples);

// The kriging matrix of order n + 1: variogram of the planar sample
// distances, bordered by ones and a zero corner.
std::vector<double> KrigingMatrix(const std::vector<GridSample> &samples, int32_t model, double range);

// The inverse of the square matrix a of order n by Gaussian elimination
// with partial pivoting: the matrix is factored once and every unit column
// meets the same row exchanges and eliminations in the same order, as a
// separate elimination per column would. Empty when a pivot or the last
// diagonal element is exactly 0.0, when the matrix is singular to the
// precision of doubles (its condition number, in the 1-norm, above 1e12),
// or when the progress asks to stop (*cancelled tells which).
std::vector<double> MatrixInvert(std::vector<double> a, size_t n, GridProgress *progress, bool *cancelled);

// Ordinary kriging over a prepared inverse: the estimate at a node is
// sum w_i v_i with w = K^-1 g, computed as lambda . g with lambda =
// K^-T [v; 0], so a node costs one pass over the samples. Each column of
// K^-1 is solved as MatrixInvert solves it and folded into lambda at once:
// the system needs the factored matrix and no second one.
class KrigingEstimator {
public:
    // Empty when the matrix is singular (also to the precision of doubles,
    // as MatrixInvert refuses it), when the weights do not give the
    // samples back at the samples (to a millionth of the largest value),
    // there are fewer than two or kKrigingSampleLimit samples or more, or
    // the progress stopped it. The samples must outlive the estimator.
    // withVariance keeps the system's inverse, (n + 1)^2 doubles more, for
    // Variance.
    static std::optional<KrigingEstimator> Make(const std::vector<GridSample> &samples, int32_t model,
                                                GridProgress *progress, bool *cancelled,
                                                bool withVariance = false);
    // The estimate, 0.0 when it is not above 0; NaN or infinite as computed.
    double Value(double x, double y) const;
    // The ordinary kriging variance at the point, g^T K^-1 g with g the
    // variograms to the samples bordered by 1 (0 at a sample, the sill's
    // scale far from them): n^2 operations a point, where Value takes n.
    // NaN for an estimator made without it. Not for two threads at once.
    double Variance(double x, double y) const;
    double Range() const { return range_; }

private:
    const std::vector<GridSample> *samples_ = nullptr;
    int32_t model_ = 0;
    double range_ = 0.0;
    std::vector<double> lambda_;
    std::vector<double> inverse_;         // K^-1, row by row; empty without the variance
    mutable std::vector<double> toPoint_; // g of the last Variance, kept for its memory
};

enum class GridFillResult { Done, Cancelled, NotFinite };

struct GridNodes {
    double left, bottom; // the extent's lowest corner
    double dx, dy;
    int32_t columns, rows;
};

// Fills columns x rows values at the cell centres, row by row from the
// lowest y; the value function is called once per node. lowest/highest
// take the extremes.
template <typename ValueOf>
GridFillResult GridFillNodes(const GridNodes &g, std::vector<double> &values, double *lowest, double *highest,
                             GridProgress *progress, ValueOf &&valueOf)
{
    const int64_t total = int64_t(g.columns) * g.rows;
    values.assign(size_t(total), 0.0);
    double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
    for (int32_t j = 0; j < g.rows; ++j) {
        const double y = g.bottom + g.dy / 2 + j * g.dy;
        double *row = values.data() + size_t(j) * size_t(g.columns);
        for (int32_t i = 0; i < g.columns; ++i) {
            const double v = valueOf(g.left + g.dx / 2 + i * g.dx, y);
            if (!(v - v == 0.0))
                return GridFillResult::NotFinite;
            row[i] = v;
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
        if (progress && !progress->Advance(int64_t(j + 1) * g.columns, total))
            return GridFillResult::Cancelled;
    }
    if (lowest)
        *lowest = lo;
    if (highest)
        *highest = hi;
    return GridFillResult::Done;
}
