// What the map document benchmark compares: the polylines of a document
// read back against those it was saved with, and the bytes a plain file
// moved against the document's size.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>

namespace mapfile_bench {

// The polylines of a kernel: their number, their points, the sums of the
// points' coordinates and a sum over the polylines of a hash of each one's
// points in their order (so a point moved within a polyline, an x traded
// for a y or coordinates traded between polylines show even where the sums
// stay).
struct Fingerprint {
    int64_t polylines = 0, points = 0, xs = 0, ys = 0;
    uint64_t shapes = 0;

    // A polyline of n points given as x, y pairs.
    void AddPolyline(const int32_t *xy, uint32_t n)
    {
        ++polylines;
        points += n;
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t p = 0; p < n; ++p) {
            xs += xy[2 * p];
            ys += xy[2 * p + 1];
            for (const int32_t v : {xy[2 * p], xy[2 * p + 1]})
                hash = (hash ^ uint32_t(v)) * 1099511628211ull;
        }
        shapes += hash;
    }
};

inline bench::Verdict CheckDocument(const Fingerprint &read, const Fingerprint &saved)
{
    bench::Checker c;
    c.Equal("polylines read", read.polylines, saved.polylines)
        .Equal("points read", read.points, saved.points)
        .Equal("sum of x read", read.xs, saved.xs)
        .Equal("sum of y read", read.ys, saved.ys)
        .True("the polylines' points differ from those saved (in order or place)",
              read.shapes == saved.shapes);
    return c.Result();
}

// A plain file moved as many bytes as the document has, and so did ours.
inline bench::Verdict CheckBytes(int64_t ours, int64_t plain, int64_t document)
{
    bench::Checker c;
    c.Equal("bytes of ours", ours, document).Equal("bytes of the plain file", plain, document);
    return c.Result();
}

} // namespace mapfile_bench
