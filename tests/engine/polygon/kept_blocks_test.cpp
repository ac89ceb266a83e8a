#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/polygon/kept_blocks.h"

namespace {

// Each case runs on a thread of its own: the kept blocks are the thread's,
// and the test thread's hold what earlier operations left.
template <class F>
void OnFreshThread(F f)
{
    std::thread thread(f);
    thread.join();
}

} // namespace

// A block handed back serves the next request of its size class, whatever
// the size asked within the class; blocks of other classes do not mix.
TEST(KeptBlocksTest, BlocksHandedBackServeTheNextRequestsOfTheirClass)
{
    OnFreshThread([] {
        std::pmr::memory_resource *blocks = ThreadKeptBlocks();
        struct Request {
            std::size_t first, second; // sizes of one class
        } const requests[] = {{100, 4096}, {5000, 8192}, {100000, 70000}, {3u << 20, (2u << 20) + 1}};
        std::vector<void *> given;
        for (const Request &r : requests) {
            void *block = blocks->allocate(r.first);
            std::memset(block, 0x5a, r.first);
            given.push_back(block);
        }
        EXPECT_EQ(ThreadKeptBlockBytes(), 0u);
        for (size_t i = 0; i < given.size(); i++)
            blocks->deallocate(given[i], requests[i].first);
        EXPECT_EQ(ThreadKeptBlockBytes(), 4096u + 8192u + (128u << 10) + (4u << 20));
        // Asked in the opposite order, by the class's other size.
        for (size_t i = given.size(); i-- > 0;) {
            void *block = blocks->allocate(requests[i].second);
            EXPECT_EQ(block, given[i]) << "request " << i;
            std::memset(block, 0xa5, requests[i].second);
            blocks->deallocate(block, requests[i].second);
        }
    });
}

// Blocks beyond kKeptBlockBytes go back to the heap: a thread keeps no more
// than that between operations however much one of them used.
TEST(KeptBlocksTest, KeepsNoMoreThanItsBound)
{
    OnFreshThread([] {
        std::pmr::memory_resource *blocks = ThreadKeptBlocks();
        const std::size_t size = kKeptBlockBytes / 2;
        std::vector<void *> given;
        for (int i = 0; i < 3; i++)
            given.push_back(blocks->allocate(size));
        for (void *block : given)
            blocks->deallocate(block, size);
        EXPECT_EQ(ThreadKeptBlockBytes(), kKeptBlockBytes);
        // The two kept come back, newest first.
        void *first = blocks->allocate(size);
        void *second = blocks->allocate(size);
        EXPECT_EQ(first, given[1]);
        EXPECT_EQ(second, given[0]);
        EXPECT_EQ(ThreadKeptBlockBytes(), 0u);
        blocks->deallocate(first, size);
        blocks->deallocate(second, size);
    });
}

// The arena of one step takes its memory from the blocks the step before
// gave back, and gives it back in turn when it goes.
TEST(KeptBlocksTest, ArenasOfSuccessiveStepsShareTheKeptBlocks)
{
    if (MAP_ADDRESS_SANITIZER)
        GTEST_SKIP() << "arenas are the plain heap under the address sanitizer";
    OnFreshThread([] {
        void *earlier = nullptr;
        for (int step = 0; step < 3; step++) {
            KeptArena arena;
            std::pmr::vector<int> numbers(arena.Memory());
            numbers.assign(50000, step);
            EXPECT_EQ(ThreadKeptBlockBytes(), 0u) << "step " << step;
            if (step > 0)
                EXPECT_EQ(static_cast<void *>(numbers.data()), earlier) << "step " << step;
            earlier = numbers.data();
        }
        EXPECT_GT(ThreadKeptBlockBytes(), 50000 * sizeof(int));
    });
}

// Blocks from 2 MB up start on a 2 MB boundary, where a huge page can back
// them, and stay kept like the others; a smaller one is heap memory.
TEST(KeptBlocksTest, LargeBlocksStartWhereAHugePageCanBackThem)
{
    OnFreshThread([] {
        std::pmr::memory_resource *blocks = ThreadKeptBlocks();
        constexpr std::size_t kHuge = std::size_t(2) << 20;
        for (std::size_t size : {kHuge, kHuge + 1}) {
            void *block = blocks->allocate(size);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHuge, 0u) << size;
            std::memset(block, 0x5a, size);
            blocks->deallocate(block, size);
            EXPECT_EQ(blocks->allocate(size), block) << size;
            blocks->deallocate(block, size);
        }
        EXPECT_EQ(ThreadKeptBlockBytes(), kHuge + 2 * kHuge);
    });
}

// A step too large for an arena keeps only its large arrays' blocks for the
// next one: its small arrays come from the heap (a small array in a block
// of at least 4 KB would waste most of it, and a large result has hundreds
// of thousands of them).
TEST(KeptBlocksTest, ALargeStepKeepsOnlyItsLargeArrays)
{
    if (MAP_ADDRESS_SANITIZER)
        GTEST_SKIP() << "steps take the plain heap under the address sanitizer";
    OnFreshThread([] {
        void *large = nullptr;
        for (int step = 0; step < 2; step++) {
            KeptArena arena(false);
            std::pmr::vector<std::pmr::vector<int>> rings(arena.Memory());
            for (int i = 0; i < 1000; i++)
                rings.emplace_back(10, i);
            std::pmr::vector<int> points(arena.Memory());
            points.assign(kLargeStepRequest / sizeof(int) + 1, step);
            if (step > 0)
                EXPECT_EQ(static_cast<void *>(points.data()), large);
            large = points.data();
        }
        // The large array's 2 MB class; the small arrays and the array of
        // rings (16 KB) are not kept.
        EXPECT_EQ(ThreadKeptBlockBytes(), std::size_t(2) << 20);
    });
}

// With the bound reached, a block handed back displaces kept blocks of
// larger classes that no request of the current operation asked for (an
// earlier, larger operation's), and goes back to the heap when there are
// none.
TEST(KeptBlocksTest, BlocksOfALaterOperationDisplaceLargeOnesItDoesNotAskFor)
{
    OnFreshThread([] {
        std::pmr::memory_resource *blocks = ThreadKeptBlocks();
        const std::size_t half = kKeptBlockBytes / 2;
        constexpr std::size_t kSmall = 4096;
        StartKeptBlocksOperation();
        void *large[2] = {blocks->allocate(half), blocks->allocate(half)};
        void *small = blocks->allocate(kSmall);
        for (void *block : large)
            blocks->deallocate(block, half);
        // The large blocks were asked for in this operation: they stay.
        blocks->deallocate(small, kSmall);
        EXPECT_EQ(ThreadKeptBlockBytes(), kKeptBlockBytes);

        // A later operation asking for one of them keeps both.
        StartKeptBlocksOperation();
        void *again = blocks->allocate(half);
        EXPECT_EQ(again, large[1]);
        small = blocks->allocate(kSmall);
        blocks->deallocate(again, half);
        blocks->deallocate(small, kSmall);
        EXPECT_EQ(ThreadKeptBlockBytes(), kKeptBlockBytes);

        // One that does not ask for them lets the newest go for its block.
        StartKeptBlocksOperation();
        small = blocks->allocate(kSmall);
        blocks->deallocate(small, kSmall);
        EXPECT_EQ(ThreadKeptBlockBytes(), half + kSmall);
        EXPECT_EQ(blocks->allocate(kSmall), small);
        EXPECT_EQ(blocks->allocate(half), large[0]);
        EXPECT_EQ(ThreadKeptBlockBytes(), 0u);
        blocks->deallocate(small, kSmall);
        blocks->deallocate(large[0], half);
    });
}

// Within an operation's scope the blocks handed back are kept beyond
// kKeptBlockBytes, and serve the operation's later requests of their class;
// when the outermost scope ends, what is beyond kKeptBlockBytes goes back,
// the largest classes first.
TEST(KeptBlocksTest, AnOperationKeepsItsBlocksUntilItEnds)
{
    OnFreshThread([] {
        std::pmr::memory_resource *blocks = ThreadKeptBlocks();
        const std::size_t size = kKeptBlockBytes / 2, small = 4096;
        {
            const KeptBlocksOperation outer;
            std::vector<void *> given;
            for (int i = 0; i < 4; i++)
                given.push_back(blocks->allocate(size));
            void *little = blocks->allocate(small);
            {
                const KeptBlocksOperation inner;
                for (void *block : given)
                    blocks->deallocate(block, size);
                blocks->deallocate(little, small);
            }
            // The inner scope's end leaves the outer one's blocks kept.
            EXPECT_EQ(ThreadKeptBlockBytes(), 4 * size + small);
            // Asked again, they come back, newest first.
            for (int i = 4; i-- > 0;)
                EXPECT_EQ(blocks->allocate(size), given[size_t(i)]) << "block " << i;
            EXPECT_EQ(ThreadKeptBlockBytes(), small);
            for (void *block : given)
                blocks->deallocate(block, size);
        }
        // Large blocks went back until the rest fit the bound: one stays,
        // with the small one.
        EXPECT_EQ(ThreadKeptBlockBytes(), size + small);
    });
}

// Arrays of a step's allocator hold what they are given and come back as
// blocks of the thread's, reused by the next array of their class.
TEST(KeptBlocksTest, StepArraysReuseTheThreadsBlocks)
{
    OnFreshThread([] {
        const KeptBlocksOperation operation;
        const std::size_t count = kLargeStepRequest / sizeof(int64_t) + 1;
        const void *earlier = nullptr;
        for (int64_t step = 0; step < 3; step++) {
            StepVector<int64_t> numbers(count, step);
            for (size_t i = 0; i < count; i += count / 7)
                EXPECT_EQ(numbers[i], step);
            if (step > 0 && !MAP_ADDRESS_SANITIZER)
                EXPECT_EQ(static_cast<const void *>(numbers.data()), earlier) << "step " << step;
            earlier = numbers.data();
        }
    });
}
