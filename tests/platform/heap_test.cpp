#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

bool allZero(const void *p, size_t n)
{
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

TEST(Heap, ZeroFilledAllocationAndExactSize)
{
    HANDLE h = HeapCreate(HEAP_NO_SERIALIZE, 1024, 0);
    ASSERT_NE(h, nullptr);
    for (size_t size : {size_t(0), size_t(1), size_t(28), size_t(1000), size_t(65537)}) {
        void *p = HeapAlloc(h, HEAP_ZERO_MEMORY, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(HeapSize(h, 0, p), size);
        EXPECT_TRUE(allZero(p, size)) << size;
    }
    EXPECT_TRUE(HeapDestroy(h)); // frees every block: ASan reports a leak otherwise
}

TEST(Heap, GrowthKeepsContentAndZeroesTheAddedPart)
{
    HANDLE h = HeapCreate(0, 0, 0);
    auto *p = static_cast<unsigned char *>(HeapAlloc(h, HEAP_ZERO_MEMORY, 16));
    std::memset(p, 0xAB, 16);
    auto *q = static_cast<unsigned char *>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 4096));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(HeapSize(h, 0, q), 4096u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(q[i], 0xAB);
    EXPECT_TRUE(allZero(q + 16, 4096 - 16));
    q = static_cast<unsigned char *>(HeapReAlloc(h, HEAP_ZERO_MEMORY, q, 8));
    EXPECT_EQ(HeapSize(h, 0, q), 8u);
    EXPECT_EQ(q[7], 0xAB);
    EXPECT_TRUE(HeapFree(h, 0, q));
    HeapDestroy(h);
}

TEST(Heap, MaximumSizeRefusesAndLeavesBlocksAlone)
{
    HANDLE h = HeapCreate(0, 0, 100);
    void *a = HeapAlloc(h, HEAP_ZERO_MEMORY, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(h, HEAP_ZERO_MEMORY, 60), nullptr);
    EXPECT_EQ(HeapReAlloc(h, HEAP_ZERO_MEMORY, a, 200), nullptr);
    EXPECT_EQ(HeapSize(h, 0, a), 60u);
    HeapDestroy(h);
}

TEST(Heap, BadArgumentsFail)
{
    HANDLE h = HeapCreate(0, 0, 0);
    HANDLE other = HeapCreate(0, 0, 0);
    void *p = HeapAlloc(h, 0, 10);
    EXPECT_EQ(HeapAlloc(nullptr, 0, 10), nullptr);
    EXPECT_EQ(HeapSize(nullptr, 0, p), size_t(-1));
    EXPECT_EQ(HeapSize(other, 0, p), size_t(-1));
    EXPECT_FALSE(HeapFree(other, 0, p)); // a block of another heap is refused
    EXPECT_EQ(HeapReAlloc(h, 0, nullptr, 10), nullptr);
    EXPECT_FALSE(HeapDestroy(nullptr));
    HeapDestroy(other);
    HeapDestroy(h);
}

// Packed blocks are carved from shared runs: each keeps its own bytes
// whatever its neighbours do, and is an ordinary block to the other calls.
TEST(Heap, PackedBlocksAreOrdinaryBlocks)
{
    HANDLE h = HeapCreate(0, 0, 0);
    const size_t sizes[] = {0, 1, 15, 16, 17, 288, 4095, 4096, 4097, 70000};
    std::vector<unsigned char *> blocks;
    // Enough blocks for several runs, filled with a byte of their own.
    for (int round = 0; round < 100; ++round) {
        for (size_t size : sizes) {
            auto *p = static_cast<unsigned char *>(HeapAllocPacked(h, HEAP_ZERO_MEMORY, size));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            EXPECT_EQ(HeapSize(h, 0, p), size);
            EXPECT_TRUE(allZero(p, size)) << size;
            std::memset(p, int(blocks.size() % 251), size);
            blocks.push_back(p);
        }
    }
    const auto holds = [](const unsigned char *p, size_t size, size_t i) {
        for (size_t k = 0; k < size; ++k)
            if (p[k] != i % 251)
                return false;
        return true;
    };
    // Every other block goes, every fourth one grows or shrinks and moves.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t size = sizes[i % std::size(sizes)];
        if (i % 2) {
            EXPECT_TRUE(HeapFree(h, 0, blocks[i]));
            blocks[i] = nullptr;
        } else if (i % 4 == 0) {
            const size_t now = i % 8 ? size / 2 : size + 100;
            auto *q = static_cast<unsigned char *>(HeapReAlloc(h, HEAP_ZERO_MEMORY, blocks[i], now));
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(HeapSize(h, 0, q), now);
            EXPECT_TRUE(holds(q, std::min(size, now), i)) << i;
            EXPECT_TRUE(allZero(q + std::min(size, now), now - std::min(size, now))) << i;
            std::memset(q, int(i % 251), now);
            blocks[i] = q;
        }
    }
    for (size_t i = 0; i < blocks.size(); i += 2) {
        const size_t size = sizes[i % std::size(sizes)];
        const size_t now = i % 4 ? size : i % 8 ? size / 2 : size + 100;
        EXPECT_TRUE(holds(blocks[i], now, i)) << i;
    }
    HANDLE other = HeapCreate(0, 0, 0);
    EXPECT_EQ(HeapSize(other, 0, blocks[0]), size_t(-1));
    EXPECT_FALSE(HeapFree(other, 0, blocks[0]));
    HeapDestroy(other);
    // The rest goes with the heap: ASan reports a leak or a use after free
    // when a run is freed too late or too early.
    EXPECT_TRUE(HeapDestroy(h));
    // A heap made afterwards takes the runs left: its blocks are clean too.
    h = HeapCreate(0, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        auto *p = static_cast<unsigned char *>(HeapAllocPacked(h, HEAP_ZERO_MEMORY, 300));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(allZero(p, 300));
        std::memset(p, 0x5A, 300);
    }
    HeapDestroy(h);
}

// A reservation's blocks come from one mapped run, those past it from runs
// as before: each keeps its bytes while its neighbours go, the run goes with
// its last block (or the heap), and the next heap's reservation takes it
// back with its blocks cleared where asked.
TEST(Heap, ReservedBlocksAreOrdinaryBlocks)
{
    for (int heapRound = 0; heapRound < 2; ++heapRound) {
        SCOPED_TRACE(heapRound ? "the run left by the first heap" : "a fresh run");
        HANDLE h = HeapCreate(0, 0, 0);
        HeapReserve(h, size_t(3) << 20);
        std::vector<unsigned char *> blocks;
        // About 4.6 MB of blocks: past the reservation.
        for (size_t i = 0; i < 30000; ++i) {
            const size_t size = 1 + i % 250;
            auto *p = static_cast<unsigned char *>(HeapAllocPacked(h, HEAP_ZERO_MEMORY, size));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            ASSERT_TRUE(allZero(p, size)) << i;
            std::memset(p, int(i % 251), size);
            blocks.push_back(p);
        }
        const auto holds = [&](size_t i) {
            for (size_t k = 0; k < 1 + i % 250; ++k)
                if (blocks[i][k] != i % 251)
                    return false;
            return true;
        };
        for (size_t i = 1; i < blocks.size(); i += 2)
            ASSERT_TRUE(HeapFree(h, 0, blocks[i]));
        for (size_t i = 0; i < blocks.size(); i += 2)
            ASSERT_TRUE(holds(i)) << i;
        if (heapRound == 0) {
            // All but the last block go: the runs go with their last ones.
            for (size_t i = 0; i + 2 < blocks.size(); i += 2)
                ASSERT_TRUE(HeapFree(h, 0, blocks[i]));
            EXPECT_TRUE(holds(blocks.size() - 2));
        }
        EXPECT_TRUE(HeapDestroy(h));
    }
    // A reservation with only large blocks after it leaves nothing behind.
    HANDLE h = HeapCreate(0, 0, 0);
    HeapReserve(h, size_t(8) << 20);
    void *large = HeapAllocPacked(h, 0, 70000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(HeapSize(h, 0, large), 70000u);
    HeapReserve(nullptr, 100);
    EXPECT_TRUE(HeapDestroy(h));
}

// A reservation counts each block's header: blocks far smaller than their
// headers, as many as announced, still come one after another from the one
// run, none from runs past it.
TEST(Heap, ReservationHoldsTheBlocksAnnounced)
{
    HANDLE h = HeapCreate(0, 0, 0);
    const size_t count = 200000, size = 16;
    HeapReserve(h, count * size, count);
    std::vector<uintptr_t> at(count);
    for (size_t i = 0; i < count; ++i) {
        void *p = HeapAllocPacked(h, 0, size);
        ASSERT_NE(p, nullptr);
        at[i] = reinterpret_cast<uintptr_t>(p);
    }
    const uintptr_t step = at[1] - at[0];
    for (size_t i = 1; i < count; ++i)
        ASSERT_EQ(at[i] - at[i - 1], step) << i;
    EXPECT_TRUE(HeapDestroy(h));
}

TEST(Heap, PackedBlocksCountTowardsTheMaximum)
{
    HANDLE h = HeapCreate(0, 0, 100);
    void *a = HeapAllocPacked(h, 0, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAllocPacked(h, 0, 60), nullptr);
    EXPECT_EQ(HeapReAlloc(h, 0, a, 200), nullptr);
    EXPECT_EQ(HeapSize(h, 0, a), 60u);
    EXPECT_TRUE(HeapFree(h, 0, a));
    EXPECT_NE(HeapAllocPacked(h, 0, 100), nullptr);
    EXPECT_EQ(HeapAllocPacked(nullptr, 0, 10), nullptr);
    HeapDestroy(h);
}

} // namespace
