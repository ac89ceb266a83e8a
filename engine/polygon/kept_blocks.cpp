#include "engine/polygon/kept_blocks.h"

#include <bit>
#include <new>

#include "platform/large_block.h"

namespace {

// Blocks come in powers of two from 4 KB: a block handed back fits every
// later request of its class.
constexpr std::size_t kSmallestClass = 12;
constexpr std::size_t kClasses = 64;
// Blocks of 2 MB and more are mapped on their own with the advice for huge
// pages: their first touch costs a page fault per 2 MB instead of per 4 KB
// (some 25 us each on a busy machine, more than the work on the memory).
constexpr std::size_t kMappedClass = 21;

void *NewBlock(std::size_t c)
{
    if (c < kMappedClass)
        return ::operator new(std::size_t(1) << c);
    void *block = MapHugePageBlock(std::size_t(1) << c);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FreeBlock(void *block, std::size_t c)
{
    if (c < kMappedClass)
        ::operator delete(block);
    else
        UnmapHugePageBlock(block, std::size_t(1) << c);
}

struct SpareBlock {
    SpareBlock *next;
};

std::size_t ClassOf(std::size_t bytes)
{
    const std::size_t rounded =
        std::bit_ceil(bytes < (std::size_t(1) << kSmallestClass) ? std::size_t(1) << kSmallestClass : bytes);
    return std::size_t(std::countr_zero(rounded));
}

class KeptBlocks final : public std::pmr::memory_resource {
public:
    std::size_t KeptBytes() const { return _keptBytes; }
    void NextOperation() { _operation++; }
    void EnterOperation()
    {
        NextOperation();
        _scopes++;
    }
    // Blocks beyond kKeptBlockBytes go back, the largest first.
    void LeaveOperation()
    {
        if (--_scopes > 0)
            return;
        for (std::size_t c = kClasses; c-- > 0 && _keptBytes > kKeptBlockBytes;)
            while (_spare[c] && _keptBytes > kKeptBlockBytes) {
                SpareBlock *block = _spare[c];
                _spare[c] = block->next;
                _keptBytes -= std::size_t(1) << c;
                FreeBlock(block, c);
            }
    }

    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks &) = delete;
    KeptBlocks &operator=(const KeptBlocks &) = delete;
    ~KeptBlocks() override
    {
        for (std::size_t c = 0; c < kClasses; c++)
            while (SpareBlock *block = _spare[c]) {
                _spare[c] = block->next;
                FreeBlock(block, c);
            }
    }

private:
    void *do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (alignment > alignof(std::max_align_t))
            throw std::bad_alloc();
        const std::size_t c = ClassOf(bytes);
        _lastAsked[c] = _operation;
        if (SpareBlock *block = _spare[c]) {
            _spare[c] = block->next;
            _keptBytes -= std::size_t(1) << c;
            return block;
        }
        return NewBlock(c);
    }

    void do_deallocate(void *pointer, std::size_t bytes, std::size_t) override
    {
        const std::size_t c = ClassOf(bytes);
        const std::size_t size = std::size_t(1) << c;
        const std::size_t bound = _scopes > 0 ? kOperationKeptBlockBytes : kKeptBlockBytes;
        // Kept blocks of a larger class that this operation has not asked
        // for give way: a large operation leaves the bound filled with large
        // blocks, which the small operations after it never ask for, and
        // their small blocks would otherwise go back to the heap every time
        // (and come back as fresh pages, a page fault each).
        for (std::size_t larger = kClasses - 1; larger > c && _keptBytes + size > bound; larger--)
            while (_spare[larger] && _lastAsked[larger] != _operation && _keptBytes + size > bound) {
                SpareBlock *block = _spare[larger];
                _spare[larger] = block->next;
                _keptBytes -= std::size_t(1) << larger;
                FreeBlock(block, larger);
            }
        if (_keptBytes + size > bound) {
            FreeBlock(pointer, c);
            return;
        }
        auto *block = static_cast<SpareBlock *>(pointer);
        block->next = _spare[c];
        _spare[c] = block;
        _keptBytes += size;
    }

    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override
    {
        return this == &other;
    }

    SpareBlock *_spare[kClasses] = {};
    std::size_t _keptBytes = 0;
    // The operation count when each class was last asked for.
    std::size_t _lastAsked[kClasses] = {};
    std::size_t _operation = 0;
    int _scopes = 0; // KeptBlocksOperation scopes open on the thread
};

} // namespace

namespace {

KeptBlocks &ThreadBlocks()
{
    thread_local KeptBlocks blocks;
    return blocks;
}

} // namespace

std::pmr::memory_resource *ThreadKeptBlocks() { return &ThreadBlocks(); }

std::size_t ThreadKeptBlockBytes() { return ThreadBlocks().KeptBytes(); }

void StartKeptBlocksOperation() { ThreadBlocks().NextOperation(); }

KeptBlocksOperation::KeptBlocksOperation() { ThreadBlocks().EnterOperation(); }

KeptBlocksOperation::~KeptBlocksOperation() { ThreadBlocks().LeaveOperation(); }

namespace {

// Small requests from the heap, large ones from the thread's kept blocks.
class LargeFromKeptBlocks final : public std::pmr::memory_resource {
    void *do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        return bytes >= kLargeStepRequest ? ThreadBlocks().allocate(bytes, alignment)
                                          : std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void *pointer, std::size_t bytes, std::size_t alignment) override
    {
        if (bytes >= kLargeStepRequest)
            ThreadBlocks().deallocate(pointer, bytes, alignment);
        else
            std::pmr::new_delete_resource()->deallocate(pointer, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override
    {
        return this == &other;
    }
};

} // namespace

std::pmr::memory_resource *LargeStepMemory()
{
    static LargeFromKeptBlocks memory;
    return &memory;
}
