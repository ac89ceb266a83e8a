// What the GML benchmark compares: what the reader met in the file and
// what the outside reader counted, against what the file was written with.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <string>

namespace gml_bench {

// Features, vertices and start and end tags, the sum of the features'
// numbers and the sums of the vertices' x and of their y in centimetres.
struct Tally {
    int64_t features = 0, vertices = 0, tags = 0, xs = 0, ys = 0;
    uint64_t ids = 0;
};

// The reader read the file, met every tag, gave every feature with its
// number and every vertex where it was written, and its peak memory above
// its start stayed within `allowedMB`; the outside reader counted every
// feature.
inline bench::Verdict CheckScan(bool read, const Tally &ours, int64_t outsideFeatures, const Tally &written,
                                double peakMBAboveStart, double allowedMB)
{
    bench::Checker c;
    c.True("the reader failed on the file", read)
        .Equal("tags", ours.tags, written.tags)
        .Equal("features", ours.features, written.features)
        .Equal("vertices", ours.vertices, written.vertices)
        .Equal("sum of the vertices' x in centimetres", ours.xs, written.xs)
        .Equal("sum of the vertices' y in centimetres", ours.ys, written.ys)
        .True("the sum of the features' numbers differs from that written", ours.ids == written.ids)
        .AtMost("peak memory above the start in MB", peakMBAboveStart, allowedMB)
        .Equal("features the outside reader counted", outsideFeatures, written.features);
    return c.Result();
}

} // namespace gml_bench
