#include "engine/polygon/kept_blocks.h"

#include <bit>
#include <new>

namespace {

// Blocks come in powers of two from 4 KB: a block handed back fits every
// later request of its class.
constexpr std::size_t kSmallestClass = 12;
constexpr std::size_t kClasses = 64;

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

    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks &) = delete;
    KeptBlocks &operator=(const KeptBlocks &) = delete;
    ~KeptBlocks() override
    {
        for (SpareBlock *&head : _spare)
            while (SpareBlock *block = head) {
                head = block->next;
                ::operator delete(block);
            }
    }

private:
    void *do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (alignment > alignof(std::max_align_t))
            throw std::bad_alloc();
        const std::size_t c = ClassOf(bytes);
        if (SpareBlock *block = _spare[c]) {
            _spare[c] = block->next;
            _keptBytes -= std::size_t(1) << c;
            return block;
        }
        return ::operator new(std::size_t(1) << c);
    }

    void do_deallocate(void *pointer, std::size_t bytes, std::size_t) override
    {
        const std::size_t c = ClassOf(bytes);
        const std::size_t size = std::size_t(1) << c;
        if (_keptBytes + size > kKeptBlockBytes) {
            ::operator delete(pointer);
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
