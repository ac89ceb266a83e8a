// A console reporter that also keeps each case's mean real time per
// iteration (seconds), for the ratio table a benchmark prints at its end.
#pragma once

#include <benchmark/benchmark.h>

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
