// What the mobile GIS benchmark compares: the rows of the map set the
// datastore saved against those the sqlite3 C API inserted.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>

namespace mobile_gis_bench {

// A file's rows (features and values) and a hash of every column of every
// row in the order of their ids.
struct Rows {
    int64_t rows = 0;
    uint64_t hash = 0;
};

// The same rows as the reference's, as many as were given.
inline bench::Verdict CheckStore(const Rows &ours, const Rows &reference, int64_t expected)
{
    bench::Checker c;
    c.Equal("rows", ours.rows, reference.rows)
        .Equal("rows given", ours.rows, expected)
        .True("the rows differ from the reference's (their hash)", ours.hash == reference.hash);
    return c.Result();
}

} // namespace mobile_gis_bench
