// The object store's hot operations on 10^6 objects and references, and
// object creation against plain malloc + memset of the same block size
// (target: at most 3 times), in alternating rounds. Every run starts from a
// store built before the clock starts. Checked: the objects made against
// the plain blocks (as many, each fixed part all zero bytes), and for each
// hot operation the calls that succeeded and the count the store gives
// afterwards.
// Run: build/<config>/bench/kernel/kernel [--rounds=N] [--filter=TEXT]
#include "bench/kernel/kernel_checks.h"
#include "bench/support/bench_harness.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The loops below use this both as the number of objects and as the last handle: they address the
// objects of a fresh store as handles 1 to kCount.
constexpr int kCount = 1000000;
constexpr uint16_t kPlain = 0x0101;    // fixed 52, 4 slots, reserve 16: 128-byte blocks
constexpr uint16_t kByHandle = 0x0102; // sorted by handle
constexpr uint16_t kByKey = 0x0103;    // sorted by key
// Size of the plain blocks on the malloc side. It has to match the block size of kPlain, or the
// creation ratio compares allocations of different sizes.
constexpr uint32_t kBlockSize = 128;

// Answers 0 to whatever the store sends, so the classes add no handler work of their own to the
// timings.
LRESULT quietProc(OBJectKernel *, OBJHANDLE, OBJHANDLE, uint16_t, uint16_t, WPARAM, LPARAM) { return 0; }

// Orders two objects by the 32-bit key that kernelWith stores at offset 0 of the fixed part. The
// keys are unsigned, so they are compared and not subtracted: 1 - 2 would wrap to 4294967295 and
// look greater. Both handles must be lockable, since the pointers are read unchecked.
int compareKeys(OBJectKernel *kernel, uint16_t, OBJHANDLE a, uint16_t, OBJHANDLE b)
{
    const uint32_t ka = LoadField<uint32_t>(OBJectLock(kernel, a), 0);
    const uint32_t kb = LoadField<uint32_t>(OBJectLock(kernel, b), 0);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

void registerClasses()
{
    // Registration takes no store, so once per process serves every store made later; both the
    // creation case and kernelWith may call this.
    static bool done = false;
    if (done)
        return;
    RegisterOBJectClass(kPlain, 52, 4, 16, nullptr, quietProc, OBJ_APPEND, "Plain");
    RegisterOBJectClass(kByHandle, 52, 4, 16, nullptr, quietProc, OBJ_SORTEDHANDLE, "ByHandle");
    RegisterOBJectClass(kByKey, 52, 4, 16, compareKeys, quietProc, OBJ_SORTEDKEY, "ByKey");
    done = true;
}

// Builds a store whose first n objects are plain ones. The caller owns the result and hands it to
// a KernelSlot.
OBJectKernel *kernelWith(int n)
{
    registerClasses();
    OBJectKernel *kernel = KernelNew();
    for (int i = 0; i < n; ++i) {
        const OBJHANDLE h = CreateOBJect(kernel, kPlain);
        // Keys rise together with handles (handle 1 gets key 0, handle 1000000 gets key 999999),
        // so linking by ascending handle also arrives in key order for the kByKey holder.
        StoreField<uint32_t>(OBJectLock(kernel, h), 0, uint32_t(i)); // ascending keys
    }
    return kernel;
}

// Must equal the fixed size given to registerClasses; a larger value would make MadeIn scan bytes
// beyond the fixed part.
constexpr uint32_t kFixedSize = 52;

// The objects of the plain class and those whose fixed part is not zero.
kernel_bench::Made MadeIn(OBJectKernel *kernel)
{
    kernel_bench::Made m;
    m.made = GetNumberOfOBJectsKernel(kernel, kPlain);
    // The walk starts from handle 0 and ends when 0 comes back. It does not filter by class, so
    // the store must hold plain objects only, as the one of the creation case does.
    for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h)) {
        const char *fixed = OBJectLock(kernel, h);
        // An object that cannot be locked counts as dirty, and the test comes first so that the
        // scan never starts from a null pointer.
        m.dirty += !fixed || std::any_of(fixed, fixed + kFixedSize, [](char c) { return c != 0; });
    }
    return m;
}

// A store of its own, deleted with this or when replaced.
struct KernelSlot {
    OBJectKernel *kernel = nullptr;
    // Takes ownership of `fresh`, which must not be the store already held. The argument is built
    // before the old store is deleted, so during a replacement both exist at once.
    void Reset(OBJectKernel *fresh)
    {
        if (kernel)
            KernelDelete(kernel);
        kernel = fresh;
    }
    ~KernelSlot() { Reset(nullptr); }
};

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("kernel: our time / the plain loop's", argc, argv);
    if (harness.BadArguments())
        return 1;

    {
        KernelSlot slot;
        std::vector<void *> blocks;
        // Called from the preparation and after the last run, not from the timed loop, so the
        // blocks stay readable for the check and freeing them is not timed.
        const auto freeBlocks = [&blocks] {
            for (void *b : blocks)
                std::free(b);
            blocks.clear();
        };
        bench::Case creation{"creation / malloc + memset",
                             [&] {
                                 for (int i = 0; i < kCount; ++i)
                                     CreateOBJect(slot.kernel, kPlain);
                             },
                             [&] {
                                 for (int i = 0; i < kCount; ++i) {
                                     blocks.push_back(std::malloc(kBlockSize));
                                     std::memset(blocks.back(), 0, kBlockSize);
                                 }
                             },
                             [&] {
                                 kernel_bench::Made plain;
                                 plain.made = int64_t(blocks.size());
                                 for (void *b : blocks) {
                                     const char *bytes = static_cast<const char *>(b);
                                     // A plain block must be zero over all its 128 bytes, while
                                     // for an object only the 52 fixed bytes are examined.
                                     plain.dirty += !b || std::any_of(bytes, bytes + kBlockSize,
                                                                      [](char c) { return c != 0; });
                                 }
                                 return kernel_bench::CheckCreated(MadeIn(slot.kernel), plain, kCount);
                             },
                             3.0};
        creation.prepareOurs = [&] {
            // This case does not go through kernelWith, so the classes have to be registered here
            // before the timed loop creates objects.
            registerClasses();
            slot.Reset(KernelNew());
        };
        creation.prepareReference = [&] {
            freeBlocks();
            // Room for every pointer is reserved ahead, so push_back never reallocates inside the
            // timed loop.
            blocks.reserve(size_t(kCount));
        };
        harness.Run(creation);
        freeBlocks();
    }

    // The hot operations, timed alone: each run starts from a store of
    // 10^6 objects made beforehand (and, for removals, linked to a holder).
    struct Operation {
        // One row of the table below. `run` is the timed part and `count` reads the result
        // afterwards, receiving the number `run` left in its last argument. Both are plain
        // function pointers, so the lambdas given for them cannot capture anything.
        const char *name;
        uint16_t holderClass; // 0: no holder
        bool linkFirst;       // the holder links every object before the run
        void (*run)(OBJectKernel *, OBJHANDLE, int64_t &);
        const char *figure; // what the check counts afterwards
        int64_t (*count)(OBJectKernel *, OBJHANDLE, int64_t);
        int64_t expected;
    };
    // Serves both as the timed run of the insert rows and as the untimed linking ahead of the
    // remove rows.
    const auto insert = [](OBJectKernel *kernel, OBJHANDLE holder, int64_t &) {
        for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
            InsertRefInPos(kernel, holder, REF_LAYER_MEMBER, h, -1, -1);
    };
    const auto remove = [](OBJectKernel *kernel, OBJHANDLE holder, int64_t &) {
        // Goes from the last position down so that no remaining reference shifts. Counting up over
        // three references a, b, c would remove a, then c, then find nothing at position 2,
        // leaving b.
        for (int32_t n = kCount - 1; n >= 0; --n)
            RemoveNthReference(kernel, holder, n);
    };
    const auto links = [](OBJectKernel *kernel, OBJHANDLE holder, int64_t) {
        return int64_t(GetNumberOfReferencesFrom(kernel, holder, 0));
    };
    // For operations whose effect cannot be read from the store later: passes on what the run
    // itself counted.
    const auto returned = [](OBJectKernel *, OBJHANDLE, int64_t seen) { return seen; };
    const Operation operations[] = {
        {"lock", 0, false,
         [](OBJectKernel *kernel, OBJHANDLE, int64_t &seen) {
             // `seen` outlives a single run, so without this reset a second run would report
             // 2000000 locked objects.
             seen = 0;
             for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
                 seen += OBJectLock(kernel, h) != nullptr;
         },
         "objects locked", returned, kCount},
        {"resize", 0, false,
         [](OBJectKernel *kernel, OBJHANDLE, int64_t &) {
             for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
                 ReSizeOBJect(kernel, h, 40);
         },
         "objects grown by at least 40 bytes",
         [](OBJectKernel *kernel, OBJHANDLE, int64_t) {
             // Against a fresh object of the class (sizes are rounded up).
             const OBJHANDLE fresh = CreateOBJect(kernel, kPlain);
             // The yardstick is measured on a temporary object instead of being written as a
             // constant, so it follows the rounding of the class.
             const uint32_t grown = GetOBJectSize(kernel, fresh) + 40;
             OBJectDelete(kernel, fresh);
             int64_t n = 0;
             // The OBJ_INVALID test keeps a failed size query from passing as a very large object.
             for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
                 n += GetOBJectSize(kernel, h) >= grown && GetOBJectSize(kernel, h) != OBJ_INVALID;
             return n;
         },
         kCount},
        {"delete", 0, false,
         [](OBJectKernel *kernel, OBJHANDLE, int64_t &) {
             for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
                 OBJectDelete(kernel, h);
         },
         "objects deleted",
         [](OBJectKernel *kernel, OBJHANDLE, int64_t) {
             int64_t n = 0;
             for (OBJHANDLE h = 1; h <= OBJHANDLE(kCount); ++h)
                 n += IsOBJectDeleted(kernel, h) != 0;
             return n;
         },
         kCount},
        {"insert references, appended", kPlain, false, insert, "references held", links, kCount},
        {"remove references, appended", kPlain, true, remove, "references held", links, 0},
        {"insert references, sorted by handle", kByHandle, false, insert, "references held", links, kCount},
        {"remove references, sorted by handle", kByHandle, true, remove, "references held", links, 0},
        {"insert references, sorted by key", kByKey, false, insert, "references held", links, kCount},
        {"remove references, sorted by key", kByKey, true, remove, "references held", links, 0},
    };
    for (const Operation &op : operations) {
        if (!harness.Wanted(op.name))
            continue;
        KernelSlot slot;
        OBJHANDLE holder = 0;
        int64_t seen = 0;
        // The reference side is empty: these operations are timed without a counterpart, but their
        // counts are still checked.
        bench::Case c{op.name,
                      [&] { op.run(slot.kernel, holder, seen); },
                      {},
                      [&] {
                          return kernel_bench::CheckCount(op.name, op.figure,
                                                          op.count(slot.kernel, holder, seen), op.expected);
                      }};
        c.prepareOurs = [&] {
            slot.Reset(kernelWith(kCount));
            // The holder is created after the objects, so that they keep handles 1 to kCount and
            // the insert loop does not link the holder to itself. Its class decides how the
            // references are ordered.
            holder = op.holderClass ? CreateOBJect(slot.kernel, op.holderClass) : 0;
            int64_t unused = 0;
            if (op.linkFirst)
                insert(slot.kernel, holder, unused);
        };
        c.rounds = 5;
        harness.Run(c);
    }
    return harness.Finish();
}
