// The deletion benchmark's check against planted faults on either layer: a
// deletion that did not take, a member left behind or out of order, a
// stale largest data space, an Undo that failed or lost a member.
#include "bench/deletion/deletion_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using deletion_bench::DeletionRun;
using deletion_bench::Expected;

// Members 1..6 with data spaces 8..48; 2 and 5 deleted.
const Expected kExpected{2, {1, 3, 4, 6}, {1, 2, 3, 4, 5, 6}};

DeletionRun TrueRun()
{
    DeletionRun r;
    r.deleted = 2;
    r.afterDeletion = {{1, 3, 4, 6}, 48, 48};
    r.undone = 1;
    r.afterUndo = {{1, 2, 3, 4, 5, 6}, 48, 48};
    return r;
}

TEST(DeletionChecks, TheTrueRunsPass)
{
    const bench::Verdict v = deletion_bench::CheckDeletions(TrueRun(), kExpected, TrueRun(), kExpected);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(DeletionChecks, PlantedFaultsFail)
{
    const std::pair<const char *, std::function<void(DeletionRun &)>> planted[] = {
        {"a deletion that did not take", [](DeletionRun &r) { r.deleted = 1; }},
        {"a deleted member still listed",
         [](DeletionRun &r) {
             r.afterDeletion.members = {1, 3, 4, 5, 6};
         }},
        {"a member left out",
         [](DeletionRun &r) {
             r.afterDeletion.members = {1, 3, 6};
         }},
        {"the members left in another order",
         [](DeletionRun &r) {
             r.afterDeletion.members = {1, 4, 3, 6};
         }},
        {"a stale largest data space", [](DeletionRun &r) { r.afterDeletion.storedLargest = 56; }},
        {"Undo refused", [](DeletionRun &r) { r.undone = 0; }},
        {"a member lost by Undo",
         [](DeletionRun &r) {
             r.afterUndo.members = {1, 2, 3, 4, 6};
         }},
        {"Undo put a member back elsewhere",
         [](DeletionRun &r) { r.afterUndo.members = {1, 3, 4, 5, 6, 2}; }},
        {"a largest data space too small after Undo", [](DeletionRun &r) { r.afterUndo.storedLargest = 40; }},
    };
    for (const auto &[fault, plant] : planted) {
        DeletionRun faulty = TrueRun();
        plant(faulty);
        EXPECT_FALSE(deletion_bench::CheckDeletions(faulty, kExpected, TrueRun(), kExpected).passed)
            << fault << " in the big layer";
        EXPECT_FALSE(deletion_bench::CheckDeletions(TrueRun(), kExpected, faulty, kExpected).passed)
            << fault << " in the small layer";
    }
}

} // namespace
