// Undoable deletion of 1000 polylines (4 to 20 points, so that many share
// the largest data space) from one layer of 10^3, 10^4 and 10^5 of them, in
// one undo step: the time per deletion at each size, and the ratio of the
// largest layer's to the smallest's, which shows how much a deletion costs
// more in a big layer (no target; a removal leaves a hole in the layer's
// slots, closed up in one pass when the layer is next read in order or
// written, here when the step closes). Outside the timed part every run is
// checked: the layer lists the polylines left in their order, its largest
// data space is the largest of theirs, and Undo gives back the whole layer
// in its order. The ratio is printed only when they all match.
// Run: build/<config>/bench/deletion/deletion
#include "bench/support/bench_check.h"
#include "bench/support/bench_timing.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_window.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kDeleted = 1000;
constexpr const char *kTopic = "deletion";

std::map<int64_t, double> g_perDeletion; // seconds, by layer size

struct Document {
    HWND window = 0;
    _WNDRES record;
    OBJHANDLE layer = 0;

    explicit Document(int size)
    {
        InitGraphClasses(0);
        window = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        record.kernel = KernelNew();
        record.undoEnabled = 1;
        AttachWndRes(window, &record);
        OBJHANDLE layers = 0;
        SetRootOBJect(window,
                      CreateRootOBJects(record.kernel, window, &layers, nullptr, nullptr, nullptr, nullptr));
        OBJectKernel *k = record.kernel;
        layer = CreateLayerOBJect(k, layers, 1, "Lines");
        std::mt19937 random(20261212);
        std::uniform_int_distribution<int> points(4, 20);
        for (int i = 0; i < size; ++i) {
            const OBJHANDLE h = CreateOBJect(k, CLASS_POLYLINE);
            const int n = points(random);
            ReSizeOBJectData(k, h, uint32_t(n * 8));
            char *fixed = OBJectLock(k, h);
            StoreField<uint32_t>(fixed, PS_COUNT, uint32_t(n));
            char *data = DataSpaceBegin(fixed);
            for (int p = 0; p < n; ++p) {
                StoreField<int32_t>(data, size_t(p) * 8, i + p);
                StoreField<int32_t>(data, size_t(p) * 8 + 4, i - p);
            }
            // The points' rectangle, as the editor stores it with them.
            const _COORDRECT bound{i, i - n + 1, i + n - 1, i};
            SendOBJectMessage(k, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bound));
            InsertRefInPos(k, layer, REF_LAYER_MEMBER, h, -1, -1);
        }
    }

    ~Document()
    {
        DestroyWindow(window);
        KernelDelete(record.kernel);
    }

    std::vector<OBJHANDLE> members() const
    {
        std::vector<OBJHANDLE> out;
        int32_t pos = -1;
        for (OBJHANDLE t = FirstReference(record.kernel, layer, REF_LAYER_MEMBER, &pos); t;
             t = GetReference(record.kernel, layer, REF_LAYER_MEMBER, &pos))
            out.push_back(t);
        return out;
    }

    // The layer's stored largest data space against its members'.
    void checkLargest(benchmark::State &state, const std::vector<OBJHANDLE> &members) const
    {
        uint32_t largest = 0;
        for (OBJHANDLE h : members)
            largest = std::max(largest, DataSpaceSize(record.kernel, h));
        const auto stored = SendOBJectMessage(record.kernel, 0, layer, 0, GRM_GETMAXDATASPACE, 0, 0);
        CheckResult(&state, kTopic, "largest data space of the layer", double(stored), largest);
    }
};

// Whether the two lists hold the same handles in the same order: the
// number of places where they differ, or the difference of their lengths.
double Differences(const std::vector<OBJHANDLE> &a, const std::vector<OBJHANDLE> &b)
{
    if (a.size() != b.size())
        return double(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) + 1e9;
    double n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

void BM_UndoableDeletion(benchmark::State &state)
{
    const int size = int(state.range(0));
    Document doc(size);
    OBJectKernel *k = doc.record.kernel;
    const std::vector<OBJHANDLE> all = doc.members();
    std::vector<OBJHANDLE> doomed = all;
    std::shuffle(doomed.begin(), doomed.end(), std::mt19937(7));
    doomed.resize(std::min<size_t>(kDeleted, doomed.size()));
    const std::unordered_set<OBJHANDLE> gone(doomed.begin(), doomed.end());
    std::vector<OBJHANDLE> left;
    for (OBJHANDLE h : all)
        if (!gone.count(h))
            left.push_back(h);
    std::vector<double> times;
    for (auto _ : state) {
        Undo_SetNewStep(doc.window, k, 9);
        const double seconds = SecondsOf([&] {
            for (OBJHANDLE h : doomed)
                Undo_DeleteOBJect(k, h);
        });
        state.SetIterationTime(seconds);
        times.push_back(seconds / double(doomed.size()));
        Undo_SetNewStep(doc.window, k, UNDO_OP_DELETE);
        CheckResult(&state, kTopic, "layer members out of place after the deletions",
                    Differences(doc.members(), left), 0);
        doc.checkLargest(state, left);
        CheckResult(&state, kTopic, "Undo", Undo_Undo(k), 1);
        CheckResult(&state, kTopic, "layer members out of place after Undo", Differences(doc.members(), all),
                    0);
        doc.checkLargest(state, all);
    }
    g_perDeletion[size] = MedianOf(times);
    state.counters["us_per_deletion"] = g_perDeletion[size] * 1e6;
}

BENCHMARK(BM_UndoableDeletion)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto small = g_perDeletion.find(1000), big = g_perDeletion.find(100000);
    if (ResultsMatched({kTopic}) && small != g_perDeletion.end() && big != g_perDeletion.end() &&
        small->second > 0)
        std::printf("deletion from 10^5 / from 10^3 members, per deletion: %.2f (no target)\n",
                    big->second / small->second);
    return ResultCheckStatus();
}
