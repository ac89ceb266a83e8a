// What the presentation automation benchmark compares:
// - the ranges presentation made by dispatch against the one the engine's
//   calls make: each one step of the undo history, and the objects each
//   made read back out of the kernel (the polygon an object stands on, the
//   value, the class colour and hatch) the same on both sides and equal to
//   the values written into the columns, polygon by polygon;
// - the payload of the map server client against the bytes a plain loop
//   read out of the same reply, and both against the payload served.
#pragma once

#include "bench/support/bench_harness.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace presentation_automation_bench {

// One presentation object read back: its polygon's lower left corner (x,
// y), its value, its class colour and hatch.
using Present = std::array<double, 5>;
// One row written: the polygon's corner (x, y) and the value given for it.
using Written = std::array<double, 3>;

// A presentation made by one side: its objects, and the steps it added to
// the undo history.
struct Made {
    std::vector<Present> objects;
    int64_t undoSteps = 0;
};

inline std::vector<Written> RowsOf(const std::vector<Present> &objects)
{
    std::vector<Written> rows;
    rows.reserve(objects.size());
    for (const Present &p : objects)
        rows.push_back({p[0], p[1], p[2]});
    return rows;
}

inline bench::Verdict CheckRanges(const Made &byDispatch, const Made &byEngine,
                                  const std::vector<Written> &written)
{
    bench::Checker c;
    c.True("nothing was written", !written.empty());
    c.Equal("undo steps added by dispatch", byDispatch.undoSteps, 1);
    c.Equal("undo steps added by the engine's calls", byEngine.undoSteps, 1);
    c.SameRecords("objects by the engine's calls read back against the values written",
                  RowsOf(byEngine.objects), written, 0);
    c.SameRecords("objects by dispatch read back against the values written", RowsOf(byDispatch.objects),
                  written, 0);
    c.SameRecords("objects by dispatch against those of the engine's calls (corner, value, colour, hatch)",
                  byDispatch.objects, byEngine.objects, 0);
    return c.Result();
}

// Where two byte strings first differ ("" when they are the same).
inline std::string FirstDifference(const std::string &a, const std::string &b)
{
    if (a == b)
        return {};
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) +
           ", first differing at byte " + std::to_string(at);
}

inline bench::Verdict CheckFeature(const std::string &client, const std::string &plain,
                                   const std::string &served)
{
    bench::Checker c;
    c.True("nothing was served", !served.empty());
    if (const std::string d = FirstDifference(plain, served); !d.empty())
        c.Fail("the plain read against the payload served: " + d);
    if (const std::string d = FirstDifference(client, plain); !d.empty())
        c.Fail("the client's payload against the plain read's: " + d);
    return c.Result();
}

} // namespace presentation_automation_bench
