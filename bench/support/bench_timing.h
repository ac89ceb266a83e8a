// Timing helpers for benchmarks that measure two things side by side.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

// Wall-clock seconds that f takes.
inline double SecondsOf(const std::function<void()> &f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds that the whole process (every thread) spends while f
// runs: the work itself, whatever time other programs of a loaded machine
// take from it. For code that waits on nothing.
inline double ProcessorSecondsOf(const std::function<void()> &f)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    f();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + 1e-9 * double(end.tv_nsec - start.tv_nsec);
}

// The median (the upper one of an even count); values must not be empty.
inline double MedianOf(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The median over the rounds of each round's ours / reference; both hold
// one time per round, and not none.
inline double MedianRatioOf(const std::vector<double> &ours, const std::vector<double> &reference)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        ratios.push_back(ours[i] / reference[i]);
    return MedianOf(ratios);
}

// Two things timed side by side in each round of state's loop, so that a
// load on the machine weighs on both: the median over the rounds of each
// round's ours / reference.
template <class State>
double SideBySideRatio(State &state, const std::function<void()> &reference,
                       const std::function<void()> &ours)
{
    std::vector<double> r, o;
    for ([[maybe_unused]] auto _ : state) {
        r.push_back(SecondsOf(reference));
        o.push_back(SecondsOf(ours));
    }
    return MedianRatioOf(o, r);
}

// Runs f once per round of state's loop, timing each by hand; the median.
template <class State>
double TimedMedian(State &state, const std::function<void()> &f)
{
    std::vector<double> times;
    for ([[maybe_unused]] auto _ : state) {
        const double seconds = SecondsOf(f);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    return MedianOf(times);
}
