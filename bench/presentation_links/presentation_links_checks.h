// What the presentation links benchmark compares: the rows of a column our
// reader gave against the rows the plain split of the same text gave, and
// both against the column the text was made from, row by row in order.
#pragma once

#include "bench/support/bench_harness.h"

#include <string>
#include <string_view>
#include <vector>

namespace presentation_links_bench {

// Where one list of rows first differs from another: "" when none does.
inline std::string RowDifference(const std::vector<std::string_view> &rows,
                                 const std::vector<std::string> &column)
{
    const size_t n = std::min(rows.size(), column.size());
    for (size_t i = 0; i < n; ++i)
        if (rows[i] != column[i])
            return "row " + std::to_string(i) + " is \"" + std::string(rows[i]) +
                   "\" where the column has \"" + column[i] + "\"";
    if (rows.size() != column.size())
        return std::to_string(rows.size()) + " rows where the column has " + std::to_string(column.size());
    return {};
}

inline bench::Verdict CheckColumn(const std::vector<std::string_view> &ours,
                                  const std::vector<std::string_view> &reference,
                                  const std::vector<std::string> &column)
{
    bench::Checker c;
    c.True("the column has no rows", !column.empty());
    if (const std::string d = RowDifference(reference, column); !d.empty())
        c.Fail("the plain split: " + d);
    if (const std::string d = RowDifference(ours, column); !d.empty())
        c.Fail("our reader: " + d);
    return c.Result();
}

} // namespace presentation_links_bench
