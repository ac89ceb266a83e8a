// The one way the benchmarks time our code against a reference.
//
// A case is a pair of runs, ours and the reference's, on inputs built
// before either clock starts, and a check of the results the last run of
// each left behind. The harness
// 1. runs each side once to warm up (caches, lazy set-up, page cache);
// 2. checks the results: a failed check prints why, the case gets no
//    times and no ratio, and the program exits with 1;
// 3. times `rounds` rounds, each of one run of ours followed by one run of
//    the reference (ours, reference, ours, reference, ...), so that a load
//    on the machine weighs on both sides of every round; a side whose run
//    is too short to time is repeated within its turn (each side as often
//    as its own warm-up run asks; its time per run counts);
// 4. checks the results again (the last round's);
// 5. prints one table at the end: the case, the medians of our and of the
//    reference's times per run, the median of the rounds' ratios
//    ours / reference, the target (the largest ratio allowed) and whether
//    it was met.
// Ratios are always our time over the reference's: a target "at least 50
// times faster than the loop" is the target ratio 0.02. The "reference"
// may be ours as well, on a smaller input: the ratio is then our time's
// growth, measured with both sizes under the same load (SetSideNames names
// the two sides in the output).
//
// The checks are plain functions of the two results (each benchmark keeps
// its own in a header of its folder), so that the tests of the benchmarks
// can hand them a planted fault and see them fail.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Reads the whole numbers after a label from a line a measuring process
// printed ("tally 3 40 ..."), locale-free; false unless the line starts with
// the label and holds every number.
template <typename... Numbers>
bool ReadLabelledNumbers(std::string_view line, std::string_view label, Numbers &...numbers)
{
    if (line.substr(0, label.size()) != label)
        return false;
    const char *at = line.data() + label.size();
    const char *end = line.data() + line.size();
    const auto next = [&](auto &number) {
        while (at < end && *at == ' ')
            ++at;
        const auto [stop, error] = std::from_chars(at, end, number);
        at = stop;
        return error == std::errc();
    };
    return (next(numbers) && ...);
}

// What a check found: passed, or the first difference it saw.
struct Verdict {
    bool passed = true;
    std::string why;
};

// Collects the comparisons of one check; the first failure is the
// verdict's reason, later ones are added to it.
class Checker {
public:
    // |ours - reference| <= absolute + relative * |reference| (false for NaN).
    Checker &Near(const std::string &what, double ours, double reference, double absolute,
                  double relative = 0)
    {
        const double allowed = absolute + relative * std::fabs(reference);
        if (!(std::fabs(ours - reference) <= allowed)) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "%s: %.17g against the reference's %.17g (allowed difference %.3g)", what.c_str(),
                          ours, reference, allowed);
            Fail(text);
        }
        return *this;
    }
    Checker &Equal(const std::string &what, int64_t ours, int64_t reference)
    {
        if (ours != reference)
            Fail(what + ": " + std::to_string(ours) + " against the reference's " +
                 std::to_string(reference));
        return *this;
    }
    // A figure of our result alone that must hold.
    Checker &True(const std::string &what, bool holds)
    {
        if (!holds)
            Fail(what);
        return *this;
    }
    // At most `allowed` of `total` items may differ.
    Checker &AtMost(const std::string &what, double differing, double allowed)
    {
        if (!(differing <= allowed)) {
            char text[400];
            std::snprintf(text, sizeof text, "%s: %.6g, allowed at most %.6g", what.c_str(), differing,
                          allowed);
            Fail(text);
        }
        return *this;
    }
    // Two lists of records (a few numbers each, such as an item's first and
    // last points) hold the same records whatever their order: every record
    // of ours is matched to an unmatched one of the reference's whose
    // numbers are all within `absolute` of its own. Names the first record
    // left without a partner.
    template <size_t N>
    Checker &SameRecords(const std::string &what, std::vector<std::array<double, N>> ours,
                         std::vector<std::array<double, N>> reference, double absolute)
    {
        static_assert(N > 0);
        for (const auto *list : {&ours, &reference})
            for (const std::array<double, N> &record : *list)
                for (const double v : record)
                    if (!std::isfinite(v)) {
                        Fail(what + (list == &ours ? ": a number of ours" : ": a number of the reference's") +
                             " is not finite");
                        return *this;
                    }
        Equal(what + " (records)", int64_t(ours.size()), int64_t(reference.size()));
        std::sort(ours.begin(), ours.end());
        std::sort(reference.begin(), reference.end());
        std::vector<bool> taken(reference.size(), false);
        for (const std::array<double, N> &record : ours) {
            // Candidates: the reference's records whose first number is near.
            auto at = std::lower_bound(reference.begin(), reference.end(), record[0] - absolute,
                                       [](const std::array<double, N> &r, double v) { return r[0] < v; });
            bool matched = false;
            for (; at != reference.end() && at->at(0) <= record[0] + absolute && !matched; ++at) {
                const size_t index = size_t(at - reference.begin());
                if (taken[index])
                    continue;
                bool near = true;
                for (size_t k = 0; k < N && near; ++k)
                    near = std::fabs(record[k] - (*at)[k]) <= absolute;
                if (near)
                    taken[index] = matched = true;
            }
            if (!matched) {
                std::string text = what + ": our record (";
                for (size_t k = 0; k < N; ++k) {
                    char number[40];
                    std::snprintf(number, sizeof number, k ? ", %.17g" : "%.17g", record[k]);
                    text += number;
                }
                char allowed[60];
                std::snprintf(allowed, sizeof allowed, ") has no partner in the reference's within %.3g",
                              absolute);
                text += allowed;
                // The reference's record nearest in the first number.
                auto nearest =
                    std::lower_bound(reference.begin(), reference.end(), record[0],
                                     [](const std::array<double, N> &r, double v) { return r[0] < v; });
                if (nearest == reference.end() && !reference.empty())
                    --nearest;
                if (nearest != reference.end()) {
                    text += "; nearest there (";
                    for (size_t k = 0; k < N; ++k) {
                        char number[40];
                        std::snprintf(number, sizeof number, k ? ", %.17g" : "%.17g", (*nearest)[k]);
                        text += number;
                    }
                    text += ")";
                }
                Fail(text);
                break;
            }
        }
        return *this;
    }
    void Fail(const std::string &why)
    {
        if (verdict_.passed)
            verdict_.why = why;
        else
            verdict_.why += "; " + why;
        verdict_.passed = false;
    }
    Verdict Result() const { return verdict_; }
    bool Passed() const { return verdict_.passed; }

private:
    Verdict verdict_;
};

// Shapes (polylines, polygons) given as x, y pairs of whole numbers:
// their number, their points, the sums of the points' coordinates and a
// sum over the shapes of a hash of each one's points in their order (a
// point moved within a shape, an x traded for a y or coordinates traded
// between shapes show even where the sums stay). The order of the shapes
// does not count.
struct ShapeTally {
    int64_t shapes = 0, points = 0, xs = 0, ys = 0;
    uint64_t hash = 0;

    // The tally of shapes each given as x, y pairs.
    static ShapeTally Of(const std::vector<std::vector<int32_t>> &shapes)
    {
        ShapeTally t;
        for (const std::vector<int32_t> &xy : shapes)
            t.Add(xy.data(), uint32_t(xy.size() / 2));
        return t;
    }

    void Add(const int32_t *xy, uint32_t n)
    {
        ++shapes;
        points += n;
        uint64_t h = 14695981039346656037ull;
        for (uint32_t i = 0; i < n; ++i) {
            xs += xy[2 * i];
            ys += xy[2 * i + 1];
            for (const int32_t v : {xy[2 * i], xy[2 * i + 1]})
                h = (h ^ uint32_t(v)) * 1099511628211ull;
        }
        hash += h;
    }
    // Ours against the shapes expected (`what`: "polylines read").
    Verdict Compare(const std::string &what, const ShapeTally &expected) const
    {
        Checker c;
        c.Equal(what, shapes, expected.shapes)
            .Equal(what + ": points", points, expected.points)
            .Equal(what + ": sum of x", xs, expected.xs)
            .Equal(what + ": sum of y", ys, expected.ys)
            .True(what + ": the points differ from those expected (in order or place)",
                  hash == expected.hash);
        return c.Result();
    }
};

// How a run is timed: the processor time of the whole process (every
// thread; what the work costs whatever else the machine runs), or the wall
// clock (for runs that wait on a disk, a display or another process).
enum class Clock { Processor, Wall };

inline double NowSeconds(Clock clock)
{
    if (clock == Clock::Wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The median (the mean of the middle two of an even count); 0 when empty.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// One comparison. `ours` and `reference` do the timed work and keep their
// results where `check` finds them; `prepareOurs` and `prepareReference`
// (when given) run before every run of their side, untimed (a fresh
// document, pages dropped from the cache). A case without a reference is
// timed alone and has no ratio.
struct Case {
    Case(std::string caseName, std::function<void()> oursRun, std::function<void()> referenceRun,
         std::function<Verdict()> checkResults, double targetRatio = 0, Clock timedBy = Clock::Processor)
        : name(std::move(caseName)), ours(std::move(oursRun)), reference(std::move(referenceRun)),
          check(std::move(checkResults)), target(targetRatio), clock(timedBy)
    {
    }
    std::string name;
    std::function<void()> ours;
    std::function<void()> reference;
    std::function<Verdict()> check;
    double target = 0; // the largest ratio ours / reference allowed; 0: no target
    Clock clock = Clock::Processor;
    std::function<void()> prepareOurs, prepareReference;
    // The reference's own result judged by the standard ours is checked
    // against (say, validity by GEOS): run once after the timed rounds,
    // when ours passed. A failure does not withhold the ratio or change the
    // verdict; the table shows it, so that a reference that skips work ours
    // does is seen beside its time.
    std::function<Verdict()> checkReference;
    // Runs that time themselves (another process's time less a wait it
    // reports): when set they are run instead of ours and reference, and
    // the seconds they return count instead of the clock's.
    std::function<double()> oursMeasured, referenceMeasured;
    int rounds = 0;            // 0: the harness's; --rounds and BENCH_ROUNDS win
    double minRunSeconds = -1; // below it a run is repeated; < 0: the harness's
};

// What became of a case, one row of the table.
struct Row {
    std::string name;
    bool checked = false; // its check ran
    bool passed = false;
    std::string why;
    std::string referenceFault; // what the reference's own result fell short of
    bool timingFailed = false;  // a time that is no measurement: `why` says which
    double oursSeconds = 0, referenceSeconds = 0, ratio = 0, target = 0;
    bool hasReference = false;
    int rounds = 0, repeats = 0, referenceRepeats = 0;
    bool Met() const { return passed && hasReference && target > 0 && ratio <= target; }
};

class Harness {
public:
    // Reads --rounds=N (timed rounds per case), --filter=TEXT (only cases
    // whose name contains it) and --min-run=SECONDS from the arguments;
    // BENCH_ROUNDS sets the rounds too. Unknown arguments are an error.
    Harness(std::string title, int argc = 0, char **argv = nullptr, std::FILE *out = stdout)
        : title_(std::move(title)), out_(out)
    {
        if (const char *env = std::getenv("BENCH_ROUNDS")) {
            rounds_ = std::max(1, std::atoi(env));
            roundsGiven_ = true;
        }
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("--rounds=", 0) == 0) {
                rounds_ = std::max(1, std::atoi(arg.c_str() + 9));
                roundsGiven_ = true;
            } else if (arg.rfind("--filter=", 0) == 0)
                filter_ = arg.substr(9);
            else if (arg.rfind("--min-run=", 0) == 0 &&
                     std::from_chars(arg.data() + 10, arg.data() + arg.size(), minRunSeconds_).ec ==
                         std::errc())
                minRunSeconds_ = std::max(0.0, minRunSeconds_);
            else {
                std::fprintf(stderr,
                             "%s: unknown argument %s (--rounds=N, --filter=TEXT, --min-run=SECONDS)\n",
                             title_.c_str(), arg.c_str());
                badArguments_ = true;
            }
        }
    }

    void SetRounds(int rounds) { rounds_ = std::max(1, rounds); }
    // What the two sides are called in the lines and the table ("ours" and
    // "reference" unless set): a table of our time on one size against our
    // time on another names them by their sizes.
    void SetSideNames(std::string ours, std::string reference)
    {
        oursName_ = std::move(ours);
        referenceName_ = std::move(reference);
    }
    void SetMinRunSeconds(double seconds) { minRunSeconds_ = seconds; }
    // Whether the case named would run under --filter (to skip building
    // its inputs).
    bool Wanted(const std::string &name) const
    {
        return filter_.empty() || name.find(filter_) != std::string::npos;
    }

    // Runs the case now (when wanted) and keeps its row for the table.
    void Run(const Case &c)
    {
        if (!Wanted(c.name))
            return;
        rows_.push_back(Measure(c));
        const Row &r = rows_.back();
        if (r.timingFailed)
            std::fprintf(out_, "NO RATIO %s: %s\n", r.name.c_str(), r.why.c_str());
        else if (!r.passed)
            std::fprintf(out_, "CHECK FAILED %s: %s\n", r.name.c_str(), r.why.c_str());
        else if (r.hasReference)
            std::fprintf(out_, "%s: %s %.4g ms, %s %.4g ms, ratio %.4g (%d rounds of %d and %d runs)\n",
                         r.name.c_str(), oursName_.c_str(), 1e3 * r.oursSeconds, referenceName_.c_str(),
                         1e3 * r.referenceSeconds, r.ratio, r.rounds, r.repeats, r.referenceRepeats);
        else
            std::fprintf(out_, "%s: %s %.4g ms (%d rounds of %d runs)\n", r.name.c_str(), oursName_.c_str(),
                         1e3 * r.oursSeconds, r.rounds, r.repeats);
        if (!r.referenceFault.empty())
            std::fprintf(out_, "REFERENCE RESULT FAULTY %s: %s\n", r.name.c_str(), r.referenceFault.c_str());
        std::fflush(out_);
    }

    // A case that could not be set up (an input that failed to build): it
    // counts as a failed check.
    void Fail(const std::string &name, const std::string &why)
    {
        if (!Wanted(name))
            return;
        Row r;
        r.name = name;
        r.why = why;
        rows_.push_back(r);
        std::fprintf(out_, "CHECK FAILED %s: %s\n", name.c_str(), why.c_str());
    }

    // Prints the table; 1 when an argument was wrong or a check failed, else 0.
    int Finish()
    {
        size_t width = 4;
        for (const Row &r : rows_)
            width = std::max(width, r.name.size());
        const int w = int(width);
        std::fprintf(out_, "\n%s\n%-*s %12s %12s %9s %8s  %s\n", title_.c_str(), w, "case",
                     (oursName_ + " ms").c_str(), (referenceName_ + " ms").c_str(), "ratio", "target",
                     "verdict");
        int failed = 0;
        for (const Row &r : rows_) {
            char target[32] = "none";
            if (r.target > 0)
                std::snprintf(target, sizeof target, "%.4g", r.target);
            if (!r.passed) {
                ++failed;
                std::fprintf(out_, "%-*s %12s %12s %9s %8s  %s\n", w, r.name.c_str(), "-", "-", "-", target,
                             r.timingFailed ? "no ratio: a time is not a measurement" : "check failed");
            } else if (!r.hasReference) {
                std::fprintf(out_, "%-*s %12.4g %12s %9s %8s  no %s\n", w, r.name.c_str(),
                             1e3 * r.oursSeconds, "-", "-", target, referenceName_.c_str());
            } else {
                const char *verdict = r.target <= 0 ? "no target" : r.Met() ? "met" : "missed";
                std::fprintf(out_, "%-*s %12.4g %12.4g %9.4g %8s  %s%s\n", w, r.name.c_str(),
                             1e3 * r.oursSeconds, 1e3 * r.referenceSeconds, r.ratio, target, verdict,
                             r.referenceFault.empty() ? "" : " (the reference's result is faulty)");
            }
        }
        if (failed)
            std::fprintf(out_,
                         "%d case(s) failed their check or their timing: their ratios are not reported\n",
                         failed);
        std::fflush(out_);
        return badArguments_ || failed ? 1 : 0;
    }

    const std::vector<Row> &Rows() const { return rows_; }
    bool BadArguments() const { return badArguments_; }

private:
    Row Measure(const Case &c) const
    {
        Row r;
        r.name = c.name;
        r.target = c.target;
        r.hasReference = bool(c.reference) || bool(c.referenceMeasured);
        const auto timed = [&c](const std::function<void()> &prepare, const std::function<void()> &run,
                                const std::function<double()> &measured, int repeats) {
            double total = 0;
            for (int i = 0; i < repeats; ++i) {
                if (prepare)
                    prepare();
                if (measured) {
                    total += measured();
                    continue;
                }
                const double start = NowSeconds(c.clock);
                run();
                total += NowSeconds(c.clock) - start;
            }
            return total;
        };
        const auto oursRun = [&](int repeats) {
            return timed(c.prepareOurs, c.ours, c.oursMeasured, repeats);
        };
        const auto referenceRun = [&](int repeats) {
            return timed(c.prepareReference, c.reference, c.referenceMeasured, repeats);
        };
        // Warm-up, then the check of what it made.
        const double warmOurs = oursRun(1);
        const double warmReference = r.hasReference ? referenceRun(1) : warmOurs;
        const auto check = [&r, &c] {
            r.checked = true;
            const Verdict v = c.check ? c.check() : Verdict{false, "the case has no check"};
            r.passed = v.passed;
            r.why = v.why;
            return v.passed;
        };
        if (!check())
            return r;
        // A time of 0 (or not a number) is no measurement: a ratio over it
        // would read as "met" (or be meaningless), so the case fails.
        const auto timeFault = [&r](const char *side, double seconds) {
            if (std::isfinite(seconds) && seconds > 0)
                return false;
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s time per run is %g s, not a measurement: the case has no ratio", side, seconds);
            r.passed = false;
            r.timingFailed = true;
            r.why = text;
            return true;
        };
        if (timeFault("our warm-up run's", warmOurs) ||
            (r.hasReference && timeFault("the reference's warm-up run's", warmReference)))
            return r;
        const double minRun = c.minRunSeconds >= 0 ? c.minRunSeconds : minRunSeconds_;
        const auto repeatsFor = [minRun](double warm) {
            return int(std::clamp(std::ceil(minRun / std::max(1e-9, warm)), 1.0, 1e6));
        };
        r.repeats = repeatsFor(warmOurs);
        r.referenceRepeats = repeatsFor(warmReference);
        r.rounds = c.rounds > 0 && !roundsGiven_ ? c.rounds : rounds_;
        std::vector<double> ours, reference, ratios;
        for (int round = 0; round < r.rounds; ++round) {
            ours.push_back(oursRun(r.repeats) / r.repeats);
            if (r.hasReference) {
                reference.push_back(referenceRun(r.referenceRepeats) / r.referenceRepeats);
                ratios.push_back(reference.back() > 0 ? ours.back() / reference.back() : 0);
            }
        }
        if (!check()) // the last round's results
            return r;
        for (const double seconds : ours)
            if (timeFault("our", seconds))
                return r;
        for (const double seconds : reference)
            if (timeFault("the reference's", seconds))
                return r;
        if (r.hasReference && c.checkReference) {
            const Verdict v = c.checkReference();
            if (!v.passed)
                r.referenceFault = v.why.empty() ? "its check failed" : v.why;
        }
        r.oursSeconds = Median(ours);
        r.referenceSeconds = Median(reference);
        r.ratio = Median(ratios);
        return r;
    }

    std::string title_;
    std::FILE *out_;
    std::string filter_;
    std::string oursName_ = "ours", referenceName_ = "reference";
    int rounds_ = 11;
    bool roundsGiven_ = false; // by --rounds or BENCH_ROUNDS, over a case's own
    double minRunSeconds_ = 0.02;
    bool badArguments_ = false;
    std::vector<Row> rows_;
};

} // namespace bench
