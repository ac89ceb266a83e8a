// A console reporter that also keeps each case's mean real time per
// iteration (seconds), and the ratio table a benchmark prints at its end.
#pragma once

#include "bench/support/bench_check.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The ratio of two cases' times; 0 when either is missing.
    double Ratio(const std::string &numerator, const std::string &denominator) const
    {
        const auto n = times.find(numerator), d = times.find(denominator);
        return n == times.end() || d == times.end() || d->second <= 0 ? 0.0 : n->second / d->second;
    }
    std::map<std::string, double> times;
};

// One row of the ratio table: the numerator case's time over the
// denominator's, against the target, shown only when every comparison
// under topic matched the reference.
struct RatioRow {
    const char *name;
    const char *numerator;
    const char *denominator;
    const char *topic;
    const char *target;
};

// Prints the table, its first column `width` characters wide: a row's ratio,
// "-" when a case did not run, or "mismatch" when its results differed from
// the reference's.
inline void PrintRatioTable(const TimesReporter &times, int width, std::initializer_list<RatioRow> rows)
{
    std::printf("\n%-*s %10s %8s\n", width, "case", "ratio", "target");
    for (const RatioRow &r : rows) {
        const double ratio = times.Ratio(r.numerator, r.denominator);
        if (ratio <= 0)
            std::printf("%-*s %10s %8s\n", width, r.name, "-", r.target);
        else if (!ResultsMatched({r.topic}))
            std::printf("%-*s %10s %8s\n", width, r.name, "mismatch", r.target);
        else
            std::printf("%-*s %10.4g %8s\n", width, r.name, ratio, r.target);
    }
}

// The whole of a main that ends with a ratio table: the benchmarks asked for,
// afterRuns when given (comparisons made after the runs), the table, then the
// result checks' status.
inline int RunRatioBenchmarks(int argc, char **argv, int width, std::initializer_list<RatioRow> rows,
                              const std::function<void()> &afterRuns = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (afterRuns)
        afterRuns();
    PrintRatioTable(reporter, width, rows);
    benchmark::Shutdown();
    return ResultCheckStatus();
}
