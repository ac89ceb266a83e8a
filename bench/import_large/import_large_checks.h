// What the large-import benchmark compares: the parcels the import drew on
// the map against those OGR reads from ogr2ogr's conversion of the same
// file: their number, their holes, the sum of their areas and every ring's
// points in order (bench::ShapeTally).
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace import_large_bench {

// A set of parcels: each ring (outer rings and holes alike) as x, y pairs
// of map units (centimetres), without the closing point, starting at its
// lowest point (least y, then least x) and in its own direction; the sum
// of the parcels' areas in square metres, holes taken off.
struct Parcels {
    int64_t polygons = 0, holes = 0;
    double area = 0;
    std::vector<std::vector<int32_t>> rings;

    // A ring given as x, y pairs, possibly closed (the first point again at
    // the end), possibly starting elsewhere: kept in the form above.
    void AddRing(std::vector<int32_t> xy, bool hole)
    {
        size_t n = xy.size() / 2;
        if (n > 1 && xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1])
            xy.resize(2 * --n);
        size_t lowest = 0;
        for (size_t i = 1; i < n; ++i)
            if (xy[2 * i + 1] < xy[2 * lowest + 1] ||
                (xy[2 * i + 1] == xy[2 * lowest + 1] && xy[2 * i] < xy[2 * lowest]))
                lowest = i;
        std::rotate(xy.begin(), xy.begin() + long(2 * lowest), xy.end());
        holes += hole;
        rings.push_back(std::move(xy));
    }
};

// The area of a ring of x, y pairs in centimetres, in square metres
// (whatever its direction).
inline double RingArea(const std::vector<int32_t> &xy)
{
    const size_t n = xy.size() / 2;
    double twice = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        twice += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
    }
    return std::abs(twice) / 2 / 1e4;
}

// The import was accepted and drew `expected` parcels; ours and the
// reference's have as many parcels and holes, areas that sum alike (to a
// square centimetre a parcel) and the same rings, point for point.
inline bench::Verdict CheckImport(const Parcels &ours, const Parcels &reference, int64_t expected,
                                  bool accepted)
{
    bench::Checker c;
    c.True("the import was refused", accepted);
    c.Equal("the reference's parcels", reference.polygons, expected);
    c.Equal("parcels drawn", ours.polygons, reference.polygons);
    c.Equal("holes", ours.holes, reference.holes);
    c.Near("sum of the parcels' areas (square metres)", ours.area, reference.area,
           1e-4 * double(std::max<int64_t>(1, reference.polygons)));
    const bench::Verdict rings =
        bench::ShapeTally::Of(ours.rings).Compare("rings", bench::ShapeTally::Of(reference.rings));
    if (!rings.passed)
        c.Fail(rings.why);
    return c.Result();
}

} // namespace import_large_bench
