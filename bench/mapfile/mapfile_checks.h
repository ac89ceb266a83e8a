// What the map document benchmark compares: the polylines of a document
// read back against those it was saved with, and the bytes a plain file
// moved against the document's size.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>

namespace mapfile_bench {

// The polylines of a kernel.
using Fingerprint = bench::ShapeTally;

inline bench::Verdict CheckDocument(const Fingerprint &read, const Fingerprint &saved)
{
    return read.Compare("polylines read", saved);
}

// A plain file moved as many bytes as the document has, and so did ours.
inline bench::Verdict CheckBytes(int64_t ours, int64_t plain, int64_t document)
{
    bench::Checker c;
    c.Equal("bytes of ours", ours, document).Equal("bytes of the plain file", plain, document);
    return c.Result();
}

} // namespace mapfile_bench
