// What the deletion benchmark checks of each layer it deletes from: every
// deletion took, the layer lists the members left in their order with the
// largest data space of theirs, and Undo gives back the whole layer in its
// order with its largest data space.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace deletion_bench {

// The layer as one run of deletions left it, and after its Undo.
struct LayerState {
    std::vector<uint32_t> members; // in the layer's order
    uint32_t storedLargest = 0;    // the layer's own figure of its largest data space
    uint32_t largest = 0;          // the largest data space of its members
};
struct DeletionRun {
    int64_t deleted = 0; // deletions that took
    LayerState afterDeletion;
    int undone = 0; // what Undo returned
    LayerState afterUndo;
};

// What a run on the layer must leave.
struct Expected {
    int64_t deleted = 0;
    std::vector<uint32_t> left, all;
};

inline void CompareLayer(bench::Checker &c, const std::string &what, const LayerState &got,
                         const std::vector<uint32_t> &expected)
{
    c.Equal(what + ": members", int64_t(got.members.size()), int64_t(expected.size()));
    for (size_t i = 0; i < got.members.size() && i < expected.size(); ++i)
        if (got.members[i] != expected[i]) {
            c.Fail(what + ": member " + std::to_string(i) + " is object " + std::to_string(got.members[i]) +
                   ", not " + std::to_string(expected[i]));
            break;
        }
    c.Equal(what + ": the layer's largest data space", got.storedLargest, got.largest);
}

inline void CompareRun(bench::Checker &c, const std::string &layer, const DeletionRun &run,
                       const Expected &expected)
{
    c.Equal(layer + ": deletions that took", run.deleted, expected.deleted);
    CompareLayer(c, layer + " after the deletions", run.afterDeletion, expected.left);
    c.Equal(layer + ": Undo", run.undone, 1);
    CompareLayer(c, layer + " after Undo", run.afterUndo, expected.all);
}

// The big layer's run and the small layer's, each against what it must leave.
inline bench::Verdict CheckDeletions(const DeletionRun &big, const Expected &bigExpected,
                                     const DeletionRun &small, const Expected &smallExpected)
{
    bench::Checker c;
    CompareRun(c, "big layer", big, bigExpected);
    CompareRun(c, "small layer", small, smallExpected);
    return c.Result();
}

} // namespace deletion_bench
