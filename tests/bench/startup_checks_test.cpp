// The start-up benchmark's checks against planted faults: a read-out that
// shows no painted map, another document or none, or that was cut short; a
// start that failed.
#include "bench/startup/startup_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// As the editor writes it at its first paint.
const std::string kTrue = "serial\t7\n"
                          "title\tOrvane Standard   /tmp/x/fixture.mpd\n"
                          "painted\t1\n"
                          "tabs\t0\t-1\n"
                          "end\n";

std::string Replaced(const std::string &from, const std::string &to)
{
    std::string text = kTrue;
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(StartupChecks, TheReadOutMustShowTheFixturesMapPainted)
{
    const bench::Verdict truth = startup_bench::CheckReadout(kTrue, "fixture.mpd");
    EXPECT_TRUE(truth.passed) << truth.why;
    struct Planted {
        const char *fault;
        std::string readout;
    };
    const Planted planted[] = {
        {"not painted", Replaced("painted\t1", "painted\t0")},
        {"another document", Replaced("/tmp/x/fixture.mpd", "Map1")},
        {"no caption", Replaced("title\tOrvane Standard   /tmp/x/fixture.mpd\n", "")},
        {"cut short", Replaced("end\n", "")},
        {"empty", ""},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(startup_bench::CheckReadout(p.readout, "fixture.mpd").passed) << p.fault;
}

TEST(StartupChecks, EveryStartMustSucceed)
{
    EXPECT_TRUE(startup_bench::CheckStarts({12, 0, 12, 0}).passed);
    EXPECT_FALSE(startup_bench::CheckStarts({12, 1, 12, 0}).passed);
    EXPECT_FALSE(startup_bench::CheckStarts({12, 0, 12, 1}).passed);
    EXPECT_FALSE(startup_bench::CheckStarts({0, 0, 12, 0}).passed);
    EXPECT_FALSE(startup_bench::CheckStarts({12, 0, 0, 0}).passed);
}

} // namespace
