// The benchmark harness: the order of the runs, a failed check that keeps
// the ratio out of the table and the exit status, and the checker's rules.
#include "bench/support/bench_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The harness's printed output, kept in memory.
struct CapturedOutput {
    // Members are initialised in the order declared, so text and size must stand before file:
    // open_memstream is given their addresses and writes through them later. For the same reason
    // an object must stay where it was made and not be copied.
    char *text = nullptr;
    size_t size = 0;
    std::FILE *file = open_memstream(&text, &size);
    ~CapturedOutput()
    {
        // Closing comes first, since fclose still writes to the buffer and updates text; the
        // buffer open_memstream allocated is then the caller's to free.
        if (file)
            std::fclose(file);
        std::free(text);
    }
    std::string Text()
    {
        // text and size are only up to date after a flush or a close, so without this the string
        // could miss the latest output.
        std::fflush(file);
        return std::string(text, size);
    }
};

TEST(BenchHarness, AlternatesOursAndTheReferenceAfterOneWarmUpEach)
{
    // Declared before the harness, here and in the other tests, so that it is destroyed after it
    // and the stream outlives the harness that was given it.
    CapturedOutput out;
    bench::Harness harness("order", 0, nullptr, out.file);
    harness.SetRounds(3);
    // With no least time to fill, a round calls each side once; otherwise these tiny lambdas would
    // be repeated and the order string would grow with the machine's speed.
    harness.SetMinRunSeconds(0);
    std::string order;
    int checks = 0;
    harness.Run({"alternating", [&] { order += 'o'; }, [&] { order += 'r'; },
                 [&] {
                     ++checks;
                     order += 'c';
                     return bench::Verdict{};
                 },
                 2.0});
    // Read as "or" for the warm-up, "c" for the check on its results, "or" three times for the
    // rounds, and a last "c" on what the rounds left behind.
    EXPECT_EQ(order, "orcorororc");
    EXPECT_EQ(checks, 2);
    ASSERT_EQ(harness.Rows().size(), 1u);
    EXPECT_TRUE(harness.Rows()[0].passed);
    EXPECT_EQ(harness.Rows()[0].rounds, 3);
    EXPECT_EQ(harness.Finish(), 0);
    EXPECT_NE(out.Text().find("alternating"), std::string::npos);
}

TEST(BenchHarness, PreparesEveryRunOfEachSideUntimed)
{
    CapturedOutput out;
    bench::Harness harness("prepare", 0, nullptr, out.file);
    harness.SetRounds(2);
    harness.SetMinRunSeconds(0);
    std::string order;
    bench::Case c{"prepared", [&] { order += 'o'; }, [&] { order += 'r'; }, [] { return bench::Verdict{}; }};
    c.prepareOurs = [&] { order += 'P'; };
    c.prepareReference = [&] { order += 'Q'; };
    harness.Run(c);
    // Three groups, one for the warm-up and two for the rounds. Each preparation comes directly
    // before its own side's run, so P never stands in front of r.
    EXPECT_EQ(order, "PoQrPoQrPoQr");
}

TEST(BenchHarness, RunsThatTimeThemselvesGiveTheirOwnSeconds)
{
    CapturedOutput out;
    bench::Harness harness("measured", 0, nullptr, out.file);
    harness.SetRounds(3);
    harness.SetMinRunSeconds(0);
    // Ours takes 6 s (the warm-up) and 3 s in turn, the reference 2 s: the
    // rounds' ratios are 1.5, 3 and 1.5, their median 1.5; the times'
    // medians 3 and 2.
    double next = 3;
    // The two plain run functions stay empty; oursMeasured and referenceMeasured, set below, take
    // their place and return seconds instead of being timed.
    bench::Case c{"self-timed", {}, {}, [] { return bench::Verdict{}; }, 2.0};
    // Starting from 3, the first call returns 6, then 3, 6 and 3. The quotients 3 / 2 and 6 / 2
    // are exact in binary, which is why the results can be compared with EXPECT_EQ.
    c.oursMeasured = [&next] {
        next = next == 6 ? 3 : 6;
        return next;
    };
    c.referenceMeasured = [] { return 2.0; };
    harness.Run(c);
    ASSERT_EQ(harness.Rows().size(), 1u);
    const bench::Row &r = harness.Rows()[0];
    EXPECT_TRUE(r.hasReference);
    EXPECT_EQ(r.ratio, 1.5);
    EXPECT_EQ(r.oursSeconds, 3);
    EXPECT_EQ(r.referenceSeconds, 2);
    EXPECT_TRUE(r.Met());
}

TEST(BenchHarness, OursOnTwoSizesMeetsTheSameLoadEachRoundAndIsNamedSo)
{
    CapturedOutput out;
    bench::Harness harness("growth", 0, nullptr, out.file);
    harness.SetRounds(3);
    harness.SetMinRunSeconds(0);
    // These names replace "ours" and "reference" in the printed lines and the table, as the
    // searches at the end of the test confirm.
    harness.SetSideNames("10n", "n");
    // The load changes between rounds (4, 1, 4, 1 from the warm-up on)
    // but not within one: the larger size takes 12 times the smaller in
    // every round, whatever the load.
    double load = 1;
    bench::Case c{"stars/10/union / 1", {}, {}, [] { return bench::Verdict{}; }, 18.0};
    // Ours sets the load and the reference only reads it, so this relies on ours running first in
    // each round. The rounds see loads 1, 4 and 1: ours takes 0.25, 1 and 0.25 s, with a median of
    // 250 ms, and the reference a twelfth of each, with a median of 20.83 ms. Dividing times from
    // different rounds could give 48 or 3 instead of 12.
    c.oursMeasured = [&load] {
        load = load == 1 ? 4 : 1;
        return 0.25 * load;
    };
    c.referenceMeasured = [&load] { return 0.25 / 12 * load; };
    harness.Run(c);
    ASSERT_EQ(harness.Rows().size(), 1u);
    const bench::Row &r = harness.Rows()[0];
    EXPECT_DOUBLE_EQ(r.ratio, 12);
    EXPECT_TRUE(r.Met());
    EXPECT_EQ(harness.Finish(), 0);
    const std::string text = out.Text();
    EXPECT_NE(text.find("stars/10/union / 1: 10n 250 ms, n 20.83 ms, ratio 12"), std::string::npos) << text;
    EXPECT_NE(text.find("10n ms         n ms"), std::string::npos) << text;
    EXPECT_EQ(text.find("ours"), std::string::npos) << text;
    EXPECT_EQ(text.find("reference"), std::string::npos) << text;
}

TEST(BenchHarness, EachSideIsRepeatedAsItsOwnWarmUpAsks)
{
    CapturedOutput out;
    bench::Harness harness("repeats", 0, nullptr, out.file);
    harness.SetRounds(2);
    // The repeats come from the warm-up's time: 1.0 / 0.25 gives 4 runs a round for ours, while
    // the reference's 2.0 s already exceeds the least time, so one run is enough.
    harness.SetMinRunSeconds(1.0);
    int oursRuns = 0, referenceRuns = 0;
    bench::Case c{"short and long", {}, {}, [] { return bench::Verdict{}; }};
    c.oursMeasured = [&oursRuns] {
        ++oursRuns;
        return 0.25;
    };
    c.referenceMeasured = [&referenceRuns] {
        ++referenceRuns;
        return 2.0;
    };
    harness.Run(c);
    const bench::Row &r = harness.Rows()[0];
    EXPECT_EQ(r.repeats, 4);
    EXPECT_EQ(r.referenceRepeats, 1);
    EXPECT_EQ(oursRuns, 1 + 2 * 4);
    EXPECT_EQ(referenceRuns, 1 + 2 * 1);
    // 0.25 / 2.0. Dividing the whole rounds' times instead, 4 * 0.25 against 2.0, would give 0.5.
    EXPECT_EQ(r.ratio, 0.125); // per run, whatever the repeats
}

TEST(BenchHarness, ATimeThatIsNoMeasurementGivesNoRatioAndFails)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each side has one time for its warm-up and another for the rounds, so a bad value can appear
    // at either stage; why is the part of the message that tells which side and which stage it
    // was.
    struct Times {
        const char *name;
        double oursWarm, ours, referenceWarm, reference;
        const char *why;
    };
    const Times cases[] = {
        {"reference 0 throughout", 1, 1, 0, 0, "the reference's warm-up run's time per run is 0 s"},
        {"reference 0 in the rounds", 1, 1, 1, 0, "the reference's time per run is 0 s"},
        {"reference not a number", 1, 1, 1, nan, "the reference's time per run is nan s"},
        {"reference infinite", 1, 1, inf, inf, "the reference's warm-up run's time per run is inf s"},
        {"reference negative", 1, 1, 1, -1, "the reference's time per run is -1 s"},
        {"ours 0", 0, 0, 1, 1, "our warm-up run's time per run is 0 s"},
        {"ours not a number", 1, nan, 1, 1, "our time per run is nan s"},
    };
    for (const Times &t : cases) {
        SCOPED_TRACE(t.name);
        CapturedOutput out;
        bench::Harness harness("timing", 0, nullptr, out.file);
        harness.SetRounds(3);
        harness.SetMinRunSeconds(0);
        int oursRuns = 0, referenceRuns = 0;
        bench::Case c{t.name, {}, {}, [] { return bench::Verdict{}; }, 2.0};
        // The counter is read before it is raised: the first call sees 0 and returns the warm-up's
        // time, later calls the rounds' time.
        c.oursMeasured = [&] { return oursRuns++ ? t.ours : t.oursWarm; };
        c.referenceMeasured = [&] { return referenceRuns++ ? t.reference : t.referenceWarm; };
        harness.Run(c);
        ASSERT_EQ(harness.Rows().size(), 1u);
        const bench::Row &r = harness.Rows()[0];
        EXPECT_FALSE(r.passed);
        EXPECT_FALSE(r.Met());
        // 0 stands for no ratio here; passed and why tell it from a measured one.
        EXPECT_EQ(r.ratio, 0);
        EXPECT_NE(r.why.find(t.why), std::string::npos) << r.why;
        EXPECT_EQ(harness.Finish(), 1);
        const std::string text = out.Text();
        EXPECT_NE(text.find(std::string("NO RATIO ") + t.name + ": "), std::string::npos) << text;
        // The name's last appearance is its row in the table, after the NO RATIO line. The
        // searches below run from there to the end of the output, so a case name containing "met"
        // or "missed" would break them.
        const size_t row = text.rfind(t.name);
        ASSERT_NE(row, std::string::npos);
        EXPECT_NE(text.find("no ratio", row), std::string::npos) << text;
        EXPECT_EQ(text.find("met", row), std::string::npos) << text;
        EXPECT_EQ(text.find("missed", row), std::string::npos) << text;
    }
}

TEST(BenchHarness, AFailedCheckStopsTheTimingPrintsNoRatioAndFailsTheProgram)
{
    CapturedOutput out;
    bench::Harness harness("failing", 0, nullptr, out.file);
    harness.SetRounds(5);
    harness.SetMinRunSeconds(0);
    int oursRuns = 0, referenceRuns = 0;
    // The check compares constants and so fails at its first call, right after the warm-up. Both
    // counters must then stay at 1, although five rounds were asked for.
    harness.Run({"wrong result", [&] { ++oursRuns; }, [&] { ++referenceRuns; },
                 [] { return bench::Checker().Equal("points", 9, 10).Result(); }, 1.0});
    EXPECT_EQ(oursRuns, 1);
    EXPECT_EQ(referenceRuns, 1);
    EXPECT_EQ(harness.Finish(), 1);
    const std::string text = out.Text();
    EXPECT_NE(text.find("CHECK FAILED wrong result: points: 9 against the reference's 10"), std::string::npos)
        << text;
    const size_t row = text.rfind("wrong result");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(text.find("check failed", row), std::string::npos) << text;
    EXPECT_EQ(text.find("met", row), std::string::npos) << text;
    EXPECT_EQ(text.find("missed", row), std::string::npos) << text;
}

TEST(BenchHarness, AResultThatGoesWrongDuringTheRoundsFailsToo)
{
    CapturedOutput out;
    bench::Harness harness("drifting", 0, nullptr, out.file);
    harness.SetRounds(3);
    harness.SetMinRunSeconds(0);
    // One run after the warm-up satisfies the check; after the three rounds the count is 4 and the
    // second check fails. A pass before the timing is therefore not enough.
    int runs = 0;
    harness.Run({"drifts", [&] { ++runs; }, [] {},
                 [&] { return bench::Checker().True("ours ran more than twice", runs <= 2).Result(); }, 1.0});
    EXPECT_FALSE(harness.Rows()[0].passed);
    EXPECT_EQ(harness.Finish(), 1);
}

TEST(BenchHarness, AFaultyReferenceResultIsShownBesideItsRatio)
{
    CapturedOutput out;
    bench::Harness harness("reference judged", 0, nullptr, out.file);
    harness.SetRounds(3);
    harness.SetMinRunSeconds(0);
    std::string order;
    for (const bool faulty : {true, false}) {
        // The limit of 1e9 is so large that the ratio of these tiny lambdas meets it whatever the
        // timing noise, which leaves the reference's verdict as the only difference between the
        // two cases.
        bench::Case c{faulty ? "skips work" : "does the work", [&] { order += 'o'; }, [&] { order += 'r'; },
                      [] { return bench::Verdict{}; }, 1e9};
        c.checkReference = [&order, faulty] {
            order += 'j';
            return bench::Checker().True("a ring crosses itself", !faulty).Result();
        };
        harness.Run(c);
    }
    // Judged once, after the rounds; ours passed, so both ratios stand.
    EXPECT_EQ(order, "ororororjororororj");
    ASSERT_EQ(harness.Rows().size(), 2u);
    EXPECT_EQ(harness.Rows()[0].referenceFault, "a ring crosses itself");
    EXPECT_TRUE(harness.Rows()[0].Met());
    EXPECT_TRUE(harness.Rows()[1].referenceFault.empty());
    EXPECT_EQ(harness.Finish(), 0);
    const std::string text = out.Text();
    EXPECT_NE(text.find("REFERENCE RESULT FAULTY skips work: a ring crosses itself"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("REFERENCE RESULT FAULTY does the work"), std::string::npos) << text;
    const size_t faultyRow = text.rfind("skips work");
    const size_t soundRow = text.rfind("does the work");
    ASSERT_NE(faultyRow, std::string::npos);
    ASSERT_NE(soundRow, std::string::npos);
    // Each row is cut at its line end, so that the note on one case cannot be found in a search
    // meant for the other.
    const std::string faultyLine = text.substr(faultyRow, text.find('\n', faultyRow) - faultyRow);
    const std::string soundLine = text.substr(soundRow, text.find('\n', soundRow) - soundRow);
    EXPECT_NE(faultyLine.find("met (the reference's result is faulty)"), std::string::npos) << faultyLine;
    EXPECT_EQ(soundLine.find("faulty"), std::string::npos) << soundLine;
}

TEST(BenchHarness, ACaseWithoutACheckOrThatCouldNotBeBuiltFails)
{
    CapturedOutput out;
    bench::Harness harness("unchecked", 0, nullptr, out.file);
    harness.SetRounds(1);
    // The empty check makes this case fail even though both sides can run. Fail below adds a
    // failed row without running anything, so a missing input also shows in the table and the exit
    // status.
    harness.Run({"no check", [] {}, [] {}, {}});
    harness.Fail("no input", "the input file could not be written");
    ASSERT_EQ(harness.Rows().size(), 2u);
    EXPECT_FALSE(harness.Rows()[0].passed);
    EXPECT_FALSE(harness.Rows()[1].passed);
    EXPECT_EQ(harness.Finish(), 1);
}

TEST(BenchHarness, ReadsItsArgumentsAndRefusesUnknownOnes)
{
    CapturedOutput out;
    // Writable arrays, because the harness takes its arguments as main does, as char pointers, to
    // which string literals do not convert.
    char name[] = "bench", rounds[] = "--rounds=4", filter[] = "--filter=keep",
         wrong[] = "--benchmark_filter=x", badNumber[] = "--min-run=fast";
    char *good[] = {name, rounds, filter};
    bench::Harness harness("arguments", 3, good, out.file);
    EXPECT_FALSE(harness.BadArguments());
    EXPECT_TRUE(harness.Wanted("keep this"));
    EXPECT_FALSE(harness.Wanted("drop this"));
    harness.SetMinRunSeconds(0);
    int runs = 0;
    harness.Run({"drop this", [&] { ++runs; }, [] {}, [] { return bench::Verdict{}; }});
    harness.Run({"keep this", [&] { ++runs; }, [] {}, [] { return bench::Verdict{}; }});
    // Only "keep this" runs: one warm-up and the four rounds from the command line. The filtered
    // case adds nothing to the count.
    EXPECT_EQ(runs, 1 + 4);
    EXPECT_EQ(harness.Finish(), 0);

    // One argument has an unknown name, the other a known name with a value that is no number.
    // Either must make Finish return 1 even though no case was run.
    for (char *arg : {wrong, badNumber}) {
        char *bad[] = {name, arg};
        bench::Harness refusing("arguments", 2, bad, out.file);
        EXPECT_TRUE(refusing.BadArguments()) << arg;
        EXPECT_EQ(refusing.Finish(), 1) << arg;
    }
}

TEST(BenchHarness, ACasesOwnRoundsGiveWayToThoseAskedFor)
{
    CapturedOutput out;
    char name[] = "bench", rounds[] = "--rounds=2";
    char *asked[] = {name, rounds};
    for (const bool given : {false, true}) {
        // The argument count decides whether --rounds=2 is seen: with 1 the harness is only told
        // of the program's name, and the case's own 5 rounds hold.
        bench::Harness harness("rounds", given ? 2 : 1, asked, out.file);
        harness.SetMinRunSeconds(0);
        bench::Case c{"own rounds", [] {}, [] {}, [] { return bench::Verdict{}; }};
        c.rounds = 5;
        harness.Run(c);
        ASSERT_EQ(harness.Rows().size(), 1u);
        EXPECT_EQ(harness.Rows()[0].rounds, given ? 2 : 5) << (given ? "--rounds=2" : "no argument");
    }
}

TEST(BenchHarness, MedianOfOddAndEvenCounts)
{
    // The values are given unsorted. An even count takes the mean of the middle two, (2 + 3) / 2 =
    // 2.5, and an empty list gives 0.
    EXPECT_EQ(bench::Median({3, 1, 2}), 2);
    EXPECT_EQ(bench::Median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(bench::Median({}), 0);
}

TEST(BenchChecker, NearEqualTrueAndAtMost)
{
    struct Figure {
        const char *what;
        double ours, reference, absolute, relative;
        bool passes;
    };
    // The limits themselves pass: 2.5 is exactly 0.5 from 2.0, and 101 is one hundredth of the
    // reference from 100. The tolerance of 1e300 on the last two shows that NaN and infinity are
    // refused however much is allowed.
    const Figure figures[] = {
        {"exact", 2.0, 2.0, 0, 0, true},
        {"within absolute", 2.5, 2.0, 0.5, 0, true},
        {"beyond absolute", 2.6, 2.0, 0.5, 0, false},
        {"within relative", 101, 100, 0, 0.01, true},
        {"beyond relative", 102, 100, 0, 0.01, false},
        {"not a number", std::nan(""), 1, 1e300, 0, false},
        {"infinite", std::numeric_limits<double>::infinity(), 1, 1e300, 0, false},
    };
    for (const Figure &f : figures)
        EXPECT_EQ(bench::Checker().Near("x", f.ours, f.reference, f.absolute, f.relative).Passed(), f.passes)
            << f.what;
    EXPECT_TRUE(bench::Checker().Equal("n", 7, 7).Passed());
    EXPECT_FALSE(bench::Checker().Equal("n", 7, 8).Passed());
    EXPECT_FALSE(bench::Checker().True("holds", false).Passed());
    EXPECT_TRUE(bench::Checker().AtMost("pixels", 3, 3).Passed());
    EXPECT_FALSE(bench::Checker().AtMost("pixels", 4, 3).Passed());

    bench::Checker both;
    // The calls chain on one checker, and a failure does not end the chain: why has to name both.
    both.Equal("first", 1, 2).Equal("second", 3, 4);
    EXPECT_NE(both.Result().why.find("first"), std::string::npos);
    EXPECT_NE(both.Result().why.find("second"), std::string::npos);
}

TEST(BenchHarness, LabelledNumbersAreReadWholeOrNotAtAll)
{
    long long a = -1;
    uint64_t b = 0;
    // The second number is the largest a uint64_t holds, so reading it through a signed type would
    // not do.
    EXPECT_TRUE(bench::ReadLabelledNumbers("tally 12 18446744073709551615", "tally", a, b));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 18446744073709551615u);
    long c = -1;
    EXPECT_FALSE(bench::ReadLabelledNumbers("read 5", "tally", c)) << "another label";
    EXPECT_FALSE(bench::ReadLabelledNumbers("tally", "tally", c)) << "no number";
    EXPECT_FALSE(bench::ReadLabelledNumbers("tally 1,5", "tally", c, a)) << "a comma is no separator";
    // A refused line may still have changed the arguments: the 1 before the comma was already
    // stored in c. Only the returned value tells whether the numbers can be used.
    EXPECT_EQ(c, 1);
}

} // namespace
