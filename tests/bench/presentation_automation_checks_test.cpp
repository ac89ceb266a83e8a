// The presentation automation benchmark's checks against planted faults:
// an object's value, polygon or class wrong, an object missing or doubled,
// a second undo step; a payload cut short, changed or read wrongly by the
// plain loop.
#include "bench/presentation_automation/presentation_automation_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using presentation_automation_bench::Made;
using presentation_automation_bench::Present;
using presentation_automation_bench::Written;

// Each entry is x, y and the value written for the polygon there. The value 1 occurs twice, so a
// value alone does not tell which polygon an object belongs to; the position does.
const std::vector<Written> kWritten = {{0, 0, 0}, {100, 0, 1}, {0, 100, 2}, {100, 100, 1}};

// The objects made from kWritten, in the order given: values 0 and 1 in the
// first class, 2 in the second.
Made Objects(int steps = 1)
{
    // An object's fields are x, y, value, class colour and hatch, in that order. The entry {0,
    // 100, 2} becomes {0, 100, 2, 65280, 0}, while values 0 and 1 get the colour 255.
    Made m;
    for (const Written &w : kWritten)
        m.objects.push_back({w[0], w[1], w[2], w[2] < 2 ? 255.0 : 65280.0, 0});
    m.undoSteps = steps;
    return m;
}

TEST(PresentationAutomationChecks, TheTrueResultsPass)
{
    Made reordered = Objects();
    std::swap(reordered.objects[0], reordered.objects[3]); // the order does not count
    bench::Verdict v = presentation_automation_bench::CheckRanges(reordered, Objects(), kWritten);
    EXPECT_TRUE(v.passed) << v.why;
    // The payload itself holds a line end and the text #End, and must still pass when all three
    // strings are equal.
    const std::string served = "SendData 2\r\nab#End";
    v = presentation_automation_bench::CheckFeature(served, served, served);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(PresentationAutomationChecks, PlantedFaultsInTheRangesFail)
{
    // Builds a fresh true result and overwrites one field of one object, so every row made with it
    // carries a single fault. Field 0 is x, 2 the value, 3 the colour and 4 the hatch.
    const auto changed = [](int object, int field, double to) {
        Made m = Objects();
        m.objects[size_t(object)][size_t(field)] = to;
        return m;
    };
    Made lost = Objects();
    lost.objects.pop_back();
    Made doubled = Objects();
    doubled.objects.push_back(doubled.objects[1]);
    Made swapped = Objects(); // two polygons' values traded
    // Objects 0 and 2 trade the values 0 and 2 but keep their places and colours. The set of
    // values stays the same, so values must be compared polygon by polygon.
    std::swap(swapped.objects[0][2], swapped.objects[2][2]);
    struct Planted {
        const char *fault;
        Made ours, engine;
    };
    // Most faults are on one side only. Where both sides hold the value 5 for a polygon written
    // with 1, they agree with each other, and only the comparison with kWritten can fail them.
    // Undo steps of 2 and of 0 both fail, as exactly one is expected.
    const Planted planted[] = {
        {"a value off by one by dispatch", changed(1, 2, 2), Objects()},
        {"a value off by one by the engine", Objects(), changed(1, 2, 2)},
        {"the same wrong value on both sides", changed(3, 2, 5), changed(3, 2, 5)},
        {"an object on another polygon", changed(2, 0, 200), Objects()},
        {"another class colour", changed(0, 3, 16711680), Objects()},
        {"another hatch", changed(0, 4, 1), Objects()},
        {"two polygons' values traded", swapped, Objects()},
        {"an object missing", lost, Objects()},
        {"an object made twice", doubled, Objects()},
        {"two undo steps by dispatch", Objects(2), Objects()},
        {"no undo step by the engine", Objects(), Objects(0)},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(presentation_automation_bench::CheckRanges(p.ours, p.engine, kWritten).passed)
            << p.fault;
    // Both sides agree with the empty input and have their one undo step, yet this must fail: a
    // run that made nothing proves nothing.
    EXPECT_FALSE(presentation_automation_bench::CheckRanges(Made{{}, 1}, Made{{}, 1}, {}).passed)
        << "nothing written or made";
}

TEST(PresentationAutomationChecks, PlantedFaultsInTheFeatureFail)
{
    // The changed copy keeps all 1000 bytes and differs only at index 500, which a comparison of
    // lengths would miss. The shorter one is a true prefix of 999 bytes.
    const std::string served(1000, 'x');
    std::string changed = served;
    changed[500] = 'y';
    const std::string shorter = served.substr(0, 999);
    struct Planted {
        const char *fault;
        std::string client, plain;
    };
    // When client and plain loop both stop at 999 bytes they equal each other, so each has to be
    // held against what was served.
    const Planted planted[] = {
        {"the client's payload cut short", shorter, served},
        {"a byte of the client's changed", changed, served},
        {"the client's payload with the trailer", served + "#End", served},
        {"the plain loop cut short, as the client", shorter, shorter},
        {"nothing read by either", "", ""},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(presentation_automation_bench::CheckFeature(p.client, p.plain, served).passed)
            << p.fault;
    // Three empty strings are equal, but an empty payload must not count as a pass.
    EXPECT_FALSE(presentation_automation_bench::CheckFeature("", "", "").passed) << "nothing served";
}

} // namespace
