// The kernel benchmark's checks against planted faults: an object not
// made, a block or object not zeroed, a count that is off by one.
#include "bench/kernel/kernel_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelChecks, CreationMustMakeEveryObjectZeroedOnBothSides)
{
    // The first number counts the objects made, the second those found not zeroed, so the truth
    // for 1000 objects is 1000 made and 0 left dirty.
    const kernel_bench::Made truth{1000, 0};
    EXPECT_TRUE(kernel_bench::CheckCreated(truth, truth, 1000).passed);
    struct Planted {
        const char *fault;
        kernel_bench::Made ours, plain;
    };
    // Each row spoils one number on one side and leaves the other side true, so the check has to
    // look at both sides and both numbers. The counts 999 and 1001 show that too many fails as
    // surely as too few.
    const Planted planted[] = {
        {"an object not made", {999, 0}, truth},     {"an object made too many", {1001, 0}, truth},
        {"an object not zeroed", {1000, 1}, truth},  {"a plain block not zeroed", truth, {1000, 1}},
        {"a plain block not made", truth, {999, 0}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(kernel_bench::CheckCreated(p.ours, p.plain, 1000).passed) << p.fault;
}

TEST(KernelChecks, AHotOperationMustLeaveItsCount)
{
    EXPECT_TRUE(kernel_bench::CheckCount("delete", "objects deleted", 1000000, 1000000).passed);
    // Zero is a valid end count when zero is expected.
    EXPECT_TRUE(kernel_bench::CheckCount("remove", "references held", 0, 0).passed);
    EXPECT_FALSE(kernel_bench::CheckCount("delete", "objects deleted", 999999, 1000000).passed);
    const bench::Verdict left = kernel_bench::CheckCount("remove", "references held", 1, 0);
    EXPECT_FALSE(left.passed);
    // The reason has to name the quantity that was counted, so that a failed run can be understood
    // from its message alone.
    EXPECT_NE(left.why.find("references held"), std::string::npos) << left.why;
}

} // namespace
