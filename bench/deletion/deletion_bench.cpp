// Undoable deletion of 1000 polylines (4 to 20 points, so that many share
// the largest data space) from one layer of 10^4 and of 10^5 of them, in
// one undo step, against the same deletion from a layer of 10^3 (all of
// its members): a deletion must not cost much more in a big layer (target:
// at most twice the small layer's, for 10^5; 10^4 has no target). A
// removal leaves a hole in the layer's slots, closed up in one pass when
// the layer is next read in order or written.
// Timed, by processor time, what the user pays for the command: the
// deletions, the closing of their step and the closing-up of the layer's
// holes (which the editor's next redraw or save would do); before each
// run, untimed, the last run's step is checked and undone and a new step
// opened. Checked
// after the warm-up and the last round, for both layers: every deletion
// took, the layer lists the members left in their order with the largest
// data space of theirs, and Undo gives back the whole layer in its order
// (deletion_checks.h).
// Run: build/<config>/bench/deletion/deletion [--rounds=N] [--filter=TEXT]
#include "bench/deletion/deletion_checks.h"
#include "bench/support/bench_harness.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_window.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/window.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kDeleted = 1000;
constexpr uint16_t kOpenCode = 9;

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
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    ~Document()
    {
        DestroyWindow(window);
        KernelDelete(record.kernel);
    }

    std::vector<uint32_t> Members() const
    {
        std::vector<uint32_t> out;
        int32_t pos = -1;
        for (OBJHANDLE t = FirstReference(record.kernel, layer, REF_LAYER_MEMBER, &pos); t;
             t = GetReference(record.kernel, layer, REF_LAYER_MEMBER, &pos))
            out.push_back(t);
        return out;
    }

    deletion_bench::LayerState State() const
    {
        deletion_bench::LayerState s;
        s.members = Members();
        for (const uint32_t h : s.members)
            s.largest = std::max(s.largest, DataSpaceSize(record.kernel, h));
        s.storedLargest = uint32_t(SendOBJectMessage(record.kernel, 0, layer, 0, GRM_GETMAXDATASPACE, 0, 0));
        return s;
    }
};

// One layer, the members a run deletes, what the run must leave and what
// the last run left.
struct Side {
    std::unique_ptr<Document> doc;
    std::vector<OBJHANDLE> doomed;
    deletion_bench::Expected expected;
    deletion_bench::DeletionRun last;
    bool pending = false; // a run's step not yet closed and undone

    explicit Side(int size) : doc(std::make_unique<Document>(size))
    {
        const std::vector<uint32_t> all = doc->Members();
        doomed.assign(all.begin(), all.end());
        std::shuffle(doomed.begin(), doomed.end(), std::mt19937(7));
        doomed.resize(std::min<size_t>(kDeleted, doomed.size()));
        const std::unordered_set<OBJHANDLE> gone(doomed.begin(), doomed.end());
        expected.deleted = int64_t(doomed.size());
        expected.all = all;
        for (const uint32_t h : all)
            if (!gone.count(h))
                expected.left.push_back(h);
    }

    // Timed: the deletions of one step, the step closed and the layer's
    // holes closed up.
    void Delete()
    {
        OBJectKernel *k = doc->record.kernel;
        int64_t deleted = 0;
        for (const OBJHANDLE h : doomed)
            deleted += Undo_DeleteOBJect(k, h);
        Undo_SetNewStep(doc->window, k, UNDO_OP_DELETE);
        SettleSlots(k, doc->layer);
        last.deleted = deleted;
        pending = true;
    }
    // Untimed: reads the layer the last run left, undoes its step and
    // reads the layer again.
    void CloseAndUndo()
    {
        if (!pending)
            return;
        OBJectKernel *k = doc->record.kernel;
        last.afterDeletion = doc->State();
        last.undone = Undo_Undo(k);
        last.afterUndo = doc->State();
        pending = false;
    }
    void Prepare()
    {
        CloseAndUndo();
        Undo_SetNewStep(doc->window, doc->record.kernel, kOpenCode);
    }
};

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("deletion: per deletion, the big layer's processor time / the 10^3 layer's", argc,
                           argv);
    if (harness.BadArguments())
        return 1;
    Side small(1000);
    for (const auto &[size, label, target] :
         {std::tuple{10000, "10^4", 0.0}, std::tuple{100000, "10^5", 2.0}}) {
        const std::string name = std::string("1000 deletions from ") + label + " / from 10^3";
        if (!harness.Wanted(name))
            continue;
        Side big(size);
        bench::Case c{name, [&] { big.Delete(); }, [&] { small.Delete(); },
                      [&] {
                          big.CloseAndUndo();
                          small.CloseAndUndo();
                          return deletion_bench::CheckDeletions(big.last, big.expected, small.last,
                                                                small.expected);
                      },
                      target};
        c.prepareOurs = [&] { big.Prepare(); };
        c.prepareReference = [&] { small.Prepare(); };
        harness.Run(c);
    }
    return harness.Finish();
}
