// Memory for steps of an operation that fill many short-lived arrays (the
// rounding of a result): blocks that the thread keeps from one operation to
// the next. Fresh heap pages cost a page fault each on their first touch,
// and the arrays of a large result span hundreds of them; blocks handed
// back are kept by size class, up to kKeptBlockBytes per thread, and given
// out again to the next request of their class.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

#include "platform/address_sanitizer.h"

inline constexpr std::size_t kKeptBlockBytes = std::size_t(8) << 20;

// The calling thread's kept blocks, and the bytes they hold while unused.
// Blocks from 2 MB up are mapped with the advice for huge pages.
std::pmr::memory_resource *ThreadKeptBlocks();
std::size_t ThreadKeptBlockBytes();
// Marks the start of an operation on the calling thread. A block handed
// back when the bound is reached displaces kept blocks of larger classes
// that no request since the mark has asked for (those of an earlier, larger
// operation), instead of going back to the heap.
void StartKeptBlocksOperation();

// Within an operation the thread keeps the blocks handed back up to
// kOperationKeptBlockBytes: a large operation hands back and asks again for
// blocks of the same classes from step to step (each sweep's arrays, each
// round's), which would otherwise be mapped afresh, and the system clears
// every fresh page (on 10^6 edges more time than the work on them). What is
// beyond kKeptBlockBytes goes back when the operation ends. Starts an
// operation as StartKeptBlocksOperation does; scopes may nest.
inline constexpr std::size_t kOperationKeptBlockBytes = std::size_t(1) << 30;
class KeptBlocksOperation {
public:
    KeptBlocksOperation();
    ~KeptBlocksOperation();
    KeptBlocksOperation(const KeptBlocksOperation &) = delete;
    KeptBlocksOperation &operator=(const KeptBlocksOperation &) = delete;
};

// Requests from this size up go to the kept blocks in a large step.
inline constexpr std::size_t kLargeStepRequest = std::size_t(1) << 20;
// The memory of a step too large for an arena: the plain heap, which reuses
// what the step frees, for small arrays, and the calling thread's kept
// blocks for large ones (their class holds any request of it, so they are
// reused as well, and they come in huge pages).
std::pmr::memory_resource *LargeStepMemory();

// An allocator for the arrays of a step over the whole input that are
// filled once and read in passes (the sweeps of snap rounding): the large
// ones from the thread's kept blocks, in huge pages, instead of the heap's
// fresh 4 KB pages (on 10^6 edges half a million page faults a run, and a
// miss of the address cache on nearly every random read); the plain heap
// under the address sanitizer. Stateless, so that the arrays are used as
// any vector; they must be freed on the thread that made them.
template <class T>
struct StepAllocator {
    using value_type = T;
    StepAllocator() = default;
    template <class U>
    StepAllocator(const StepAllocator<U> &)
    {
    }
    static std::pmr::memory_resource *Memory()
    {
        return MAP_ADDRESS_SANITIZER ? std::pmr::new_delete_resource() : LargeStepMemory();
    }
    T *allocate(std::size_t n) { return static_cast<T *>(Memory()->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T *p, std::size_t n) { Memory()->deallocate(p, n * sizeof(T), alignof(T)); }
    friend bool operator==(const StepAllocator &, const StepAllocator &) { return true; }
};

template <class T>
using StepVector = std::vector<T, StepAllocator<T>>;

// Memory for arrays that come and go with a step and grow as it goes: the
// thread's kept blocks (the plain heap under the address sanitizer).
inline std::pmr::memory_resource *KeptMemory()
{
    return MAP_ADDRESS_SANITIZER ? std::pmr::new_delete_resource() : ThreadKeptBlocks();
}

// The working memory of one step: an arena over the thread's kept blocks,
// which get them back when the arena goes. An arena reuses nothing before
// it goes, so a step whose arrays would outgrow the kept blocks (small
// false) takes LargeStepMemory, which reuses what the step frees; every
// step under the address sanitizer takes the plain heap, so that a stale
// pointer is reported.
class KeptArena {
public:
    explicit KeptArena(bool small = true) : _small(small), _arena(kFirstBuffer, ThreadKeptBlocks()) {}
    KeptArena(const KeptArena &) = delete;
    KeptArena &operator=(const KeptArena &) = delete;

    std::pmr::memory_resource *Memory()
    {
        if (MAP_ADDRESS_SANITIZER)
            return std::pmr::new_delete_resource();
        return _small ? &_arena : LargeStepMemory();
    }

private:
    static constexpr std::size_t kFirstBuffer = std::size_t(64) << 10;
    bool _small;
    std::pmr::monotonic_buffer_resource _arena;
};
