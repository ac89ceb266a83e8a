#include "platform/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace {

struct Heap;

// Every block carries this header in front of it: the heap keeps its blocks
// in a doubly linked list so that destroying it frees them all.
struct alignas(16) BlockHeader {
    BlockHeader *prev;
    BlockHeader *next;
    size_t size;
    // The heap of a block of its own; for a block carved from a run, the
    // run's address with the lowest bit set.
    uintptr_t owner;
};
static_assert(sizeof(BlockHeader) == 32);

// A run of memory that packed blocks are carved from, one after another; it
// is freed with its last block. The heap's current run holds one count of
// its own, so that it stays while blocks are still carved from it.
struct alignas(16) RunHead {
    Heap *heap;
    size_t live;
    size_t bytes; // kRunBytes from the system allocator; larger runs are mapped
};
static_assert(sizeof(RunHead) == 32);

// Runs of 64 KiB stay below the system allocator's threshold for mapping
// pages of their own.
constexpr size_t kRunBytes = size_t(64) << 10;
// A reserved run is mapped on its own, in whole huge pages where the system
// has them: a document of some hundred MB read into pages of 4 KiB takes a
// page fault for each, about as long as the reading itself.
constexpr size_t kHugePage = size_t(2) << 20;
// Larger packed blocks are allocated on their own: a run wastes at most this
// much at its end.
constexpr size_t kPackedMax = 4096;

struct Heap {
    BlockHeader anchor; // circular list sentinel
    size_t maximum;     // 0: growable
    size_t total;       // bytes in use, for the maximum
    RunHead *run;       // packed blocks are carved from here; null none yet
    char *runNext;      // its first byte not carved
    char *runEnd;
    size_t reserved; // bytes announced by HeapReserve for the next run
};

BlockHeader *headerOf(const void *block) { return static_cast<BlockHeader *>(const_cast<void *>(block)) - 1; }

bool carved(const BlockHeader *b) { return b->owner & 1; }

RunHead *runOf(const BlockHeader *b) { return reinterpret_cast<RunHead *>(b->owner & ~uintptr_t(1)); }

const Heap *ownerOf(const BlockHeader *b)
{
    return carved(b) ? runOf(b)->heap : reinterpret_cast<const Heap *>(b->owner);
}

bool mapped(const RunHead *r) { return r->bytes != kRunBytes; }

void freeRun(RunHead *r)
{
    if (mapped(r))
        munmap(r, r->bytes);
    else
        std::free(r);
}

// One block of the run fewer; the run, left with none, goes back to the
// system, or into emptied when given.
void dropRun(RunHead *r, std::vector<RunHead *> *emptied = nullptr)
{
    if (--r->live != 0)
        return;
    if (emptied)
        emptied->push_back(r);
    else
        freeRun(r);
}

// The runs a destroyed heap leaves for the packed blocks of the next heaps
// on the thread: a document read after another takes the memory of the last
// one instead of fresh pages from the system, which cost a page fault each,
// more than the reading itself (the system allocator gives the top of its
// memory back when large blocks are freed, unlike the small blocks of a heap
// without runs). Only the runs of the last heap destroyed with any are kept;
// a mapped run among them serves the next reservation it is large enough for.
struct SpareRuns {
    std::vector<RunHead *> runs;
    RunHead *mappedRun = nullptr;
    void replace(std::vector<RunHead *> &&emptied)
    {
        for (RunHead *r : runs)
            std::free(r);
        runs.clear();
        for (RunHead *r : emptied) {
            if (!mapped(r)) {
                runs.push_back(r);
            } else if (!mappedRun || mappedRun->bytes < r->bytes) {
                if (mappedRun)
                    munmap(mappedRun, mappedRun->bytes);
                mappedRun = r;
            } else {
                munmap(r, r->bytes);
            }
        }
    }
    ~SpareRuns()
    {
        replace({});
        if (mappedRun)
            munmap(mappedRun, mappedRun->bytes);
    }
};
thread_local SpareRuns spareRuns;

// A run of at least `bytes` in whole huge pages, aligned to one so that the
// system can back it with them; null when nothing could be mapped.
RunHead *mapRun(size_t bytes)
{
    if (RunHead *&spare = spareRuns.mappedRun; spare && spare->bytes >= bytes)
        return std::exchange(spare, nullptr);
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const uintptr_t tail = start + size + kHugePage - (aligned + size))
        munmap(reinterpret_cast<void *>(aligned + size), tail);
    auto *r = reinterpret_cast<RunHead *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(r, size, MADV_HUGEPAGE); // a hint: without huge pages it is pages as before
#endif
    r->bytes = size;
    return r;
}

RunHead *newRun(Heap *h)
{
    RunHead *r = nullptr;
    if (h->reserved > kRunBytes && (r = mapRun(h->reserved))) {
        h->reserved = 0;
        r->heap = h;
        r->live = 1;
        return r;
    }
    if (!spareRuns.runs.empty()) {
        r = spareRuns.runs.back();
        spareRuns.runs.pop_back();
    } else if (!(r = static_cast<RunHead *>(std::malloc(kRunBytes)))) {
        return nullptr;
    }
    *r = {h, 1, kRunBytes};
    return r;
}

// Gives the block's memory back: to the system, or to its run.
void release(BlockHeader *b)
{
    if (carved(b))
        dropRun(runOf(b));
    else
        std::free(b);
}

void link(Heap *h, BlockHeader *b, uintptr_t owner)
{
    b->owner = owner;
    b->next = h->anchor.next;
    b->prev = &h->anchor;
    h->anchor.next->prev = b;
    h->anchor.next = b;
}

void unlink(BlockHeader *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

bool fits(const Heap *h, size_t oldSize, size_t newSize)
{
    if (h->maximum == 0)
        return true;
    return h->total - oldSize + newSize <= h->maximum;
}

} // namespace

HANDLE HeapCreate(DWORD, size_t, size_t maximumSize)
{
    auto *h = new (std::nothrow) Heap{};
    if (!h)
        return nullptr;
    h->anchor.prev = h->anchor.next = &h->anchor;
    h->maximum = maximumSize;
    return h;
}

BOOL HeapDestroy(HANDLE heap)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h)
        return FALSE;
    BlockHeader *b = h->anchor.next;
    std::vector<RunHead *> emptied;
    while (b != &h->anchor) {
        BlockHeader *next = b->next;
        if (carved(b))
            dropRun(runOf(b), &emptied);
        else
            std::free(b);
        b = next;
    }
    if (h->run)
        dropRun(h->run, &emptied);
    if (!emptied.empty())
        spareRuns.replace(std::move(emptied));
    delete h;
    return TRUE;
}

void *HeapAlloc(HANDLE heap, DWORD flags, size_t bytes)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h || bytes > SIZE_MAX - sizeof(BlockHeader) || !fits(h, 0, bytes))
        return nullptr;
    void *raw = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                           : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw)
        return nullptr;
    auto *b = static_cast<BlockHeader *>(raw);
    b->size = bytes;
    link(h, b, reinterpret_cast<uintptr_t>(h));
    h->total += bytes;
    return b + 1;
}

void *HeapAllocPacked(HANDLE heap, DWORD flags, size_t bytes)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h || bytes > kPackedMax)
        return HeapAlloc(heap, flags, bytes);
    if (!fits(h, 0, bytes))
        return nullptr;
    // Rounded up so that every block keeps the alignment of its header.
    const size_t need = sizeof(BlockHeader) + ((bytes + 15) & ~size_t(15));
    if (size_t(h->runEnd - h->runNext) < need) {
        RunHead *r = newRun(h);
        if (!r)
            return nullptr;
        if (h->run)
            dropRun(h->run);
        h->run = r;
        h->runNext = reinterpret_cast<char *>(r + 1);
        h->runEnd = reinterpret_cast<char *>(r) + r->bytes;
    }
    auto *b = reinterpret_cast<BlockHeader *>(h->runNext);
    h->runNext += need;
    ++h->run->live;
    b->size = bytes;
    link(h, b, reinterpret_cast<uintptr_t>(h->run) | 1);
    h->total += bytes;
    if (flags & HEAP_ZERO_MEMORY)
        std::memset(b + 1, 0, bytes);
    return b + 1;
}

void HeapReserve(HANDLE heap, size_t bytes, size_t blocks)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h)
        return;
    constexpr size_t perBlock = sizeof(BlockHeader) + 15;
    // Sizes no mapping could have are left as they are: mapping them fails.
    constexpr size_t bound = SIZE_MAX / 4;
    h->reserved = bytes < bound && blocks < bound / perBlock ? bytes + blocks * perBlock : bytes;
    // The current run's rest is left: the next packed block starts the
    // reserved run.
    h->runNext = h->runEnd;
}

void *HeapReAlloc(HANDLE heap, DWORD flags, void *block, size_t bytes)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h || !block || bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    BlockHeader *b = headerOf(block);
    if (ownerOf(b) != h)
        return nullptr;
    const size_t oldSize = b->size;
    if (!fits(h, oldSize, bytes))
        return nullptr;
    // realloc moves the header with the data, so the list is re-linked
    // through the neighbours afterwards. A carved block moves to a block of
    // its own.
    BlockHeader *prev = b->prev;
    BlockHeader *next = b->next;
    BlockHeader *nb = nullptr;
    if (carved(b)) {
        nb = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + bytes));
        if (!nb)
            return nullptr;
        std::memcpy(nb + 1, b + 1, std::min(oldSize, bytes));
        nb->owner = reinterpret_cast<uintptr_t>(h);
        release(b);
    } else {
        nb = static_cast<BlockHeader *>(std::realloc(b, sizeof(BlockHeader) + bytes));
        if (!nb)
            return nullptr;
    }
    nb->prev = prev;
    nb->next = next;
    prev->next = nb;
    next->prev = nb;
    nb->size = bytes;
    h->total = h->total - oldSize + bytes;
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
        std::memset(reinterpret_cast<char *>(nb + 1) + oldSize, 0, bytes - oldSize);
    return nb + 1;
}

BOOL HeapFree(HANDLE heap, DWORD, void *block)
{
    auto *h = static_cast<Heap *>(heap);
    if (!h)
        return FALSE;
    if (!block)
        return TRUE;
    BlockHeader *b = headerOf(block);
    if (ownerOf(b) != h)
        return FALSE;
    unlink(b);
    h->total -= b->size;
    release(b);
    return TRUE;
}

size_t HeapSize(HANDLE heap, DWORD, const void *block)
{
    if (!heap || !block)
        return size_t(-1);
    const BlockHeader *b = headerOf(block);
    if (ownerOf(b) != heap)
        return size_t(-1);
    return b->size;
}
