// What the layer list benchmark compares: the layers the list lists (plain
// layers and theme members) against those a plain read of the control
// finds, by name, and the rows the list shows.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace layer_list_bench {

// The names the list listed and the plain read found, in any order; the
// rows the list shows against the layers it listed.
inline bench::Verdict CheckListed(std::vector<std::string> listed, std::vector<std::string> read,
                                  int64_t rows, int64_t listedLayers)
{
    bench::Checker c;
    c.True("nothing listed", !read.empty());
    std::sort(listed.begin(), listed.end());
    std::sort(read.begin(), read.end());
    std::vector<std::string> missing, extra;
    std::set_difference(read.begin(), read.end(), listed.begin(), listed.end(), std::back_inserter(missing));
    std::set_difference(listed.begin(), listed.end(), read.begin(), read.end(), std::back_inserter(extra));
    if (!missing.empty())
        c.Fail(std::to_string(missing.size()) + " layers not listed, first \"" + missing[0] + "\"");
    if (!extra.empty())
        c.Fail(std::to_string(extra.size()) + " layers listed that the read did not find, first \"" +
               extra[0] + "\"");
    c.Equal("rows shown", rows, listedLayers);
    return c.Result();
}

} // namespace layer_list_bench
