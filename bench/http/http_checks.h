// What the HTTP benchmark compares: the bodies of our fetches against the
// curl program's output of the same fetches (its answers one after
// another in one file).
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace http_bench {

// curl's output holds `fetches` answers of one size, all alike, each a PNG
// of at least `leastBytes`; each body of ours is that answer.
inline bench::Verdict CheckFetches(const std::vector<std::string> &ours, std::string_view curlOutput,
                                   int fetches, size_t leastBytes)
{
    bench::Checker c;
    c.Equal("our fetches", int64_t(ours.size()), fetches);
    if (fetches <= 0 || curlOutput.size() % size_t(fetches) != 0) {
        c.Fail("curl's output of " + std::to_string(curlOutput.size()) + " bytes is not " +
               std::to_string(fetches) + " answers of one size");
        return c.Result();
    }
    const size_t size = curlOutput.size() / size_t(fetches);
    const std::string_view first = curlOutput.substr(0, size);
    c.True("curl's answers are shorter than " + std::to_string(leastBytes) + " bytes", size >= leastBytes);
    c.True("curl's answer is not a PNG", first.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8));
    int64_t curlDiffering = 0;
    for (int i = 1; i < fetches; ++i)
        curlDiffering += curlOutput.substr(size * size_t(i), size) != first;
    c.Equal("curl's answers that differ from its first", curlDiffering, 0);
    int64_t oursDiffering = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        if (ours[i] != first) {
            if (!oursDiffering)
                c.Fail("our fetch " + std::to_string(i + 1) + " (" + std::to_string(ours[i].size()) +
                       " bytes) differs from curl's answer (" + std::to_string(size) + " bytes)");
            ++oursDiffering;
        }
    c.Equal("our fetches that differ from curl's answer", oursDiffering, 0);
    return c.Result();
}

} // namespace http_bench
