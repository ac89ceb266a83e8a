/*
 * Checks the GlobalAlloc family through its handles: a block is allocated, locked to get its
 * address, unlocked before it may be resized, and freed. Blocks held elsewhere in the process may
 * count too, so GlobalBlockCount is compared with its value at the start of a test.
 */
#include "platform/global_memory.h"
#include "platform/global_memory_refusal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, AllocLockResizeFree)
{
    const size_t before = GlobalBlockCount();
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto *p = static_cast<char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), 0u) << "a locked block must not move";
    // False is the good answer here: GlobalUnlock returns whether the block is still locked, and
    // the one lock taken is now gone.
    EXPECT_FALSE(GlobalUnlock(h));
    ASSERT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
    p = static_cast<char *>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    // GHND asked for zeroed memory at the start; the 90 bytes added by the resize must be zero
    // too.
    for (int i = 10; i < 100; ++i)
        ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalBlockCount(), before + 1);
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(GlobalMemory, HandlesAre32BitIdsAndStaleOnesFail)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, 0u);
    EXPECT_NE(GlobalLock(h), nullptr) << "an empty block still has an address";
    GlobalUnlock(h);
    GlobalFree(h);
    for (HGLOBAL bad : {HGLOBAL(0), h, HGLOBAL(0xFFFFFFFF)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr) << bad;
        EXPECT_EQ(GlobalSize(bad), 0u) << bad;
        // GlobalFree reports failure by giving the handle back, so for handle 0 failure and
        // success look alike.
        EXPECT_EQ(GlobalFree(bad), bad) << bad;
        EXPECT_EQ(GlobalReAlloc(bad, 10, 0), 0u) << bad;
        EXPECT_FALSE(GlobalUnlock(bad)) << bad;
    }
}

// A refusal entered by a test stands for a machine out of memory, for the
// sizes it names only; removed, every size is had again.
TEST(GlobalMemory, AnEnteredRefusalFailsTheSizesItNames)
{
    const size_t before = GlobalBlockCount();
    // The result tells whether a refusal was already in place: false here, true when the empty one
    // removes it.
    EXPECT_FALSE(SetGlobalAllocRefusalForTesting([](size_t bytes) { return bytes >= 4096; }));
    EXPECT_EQ(GlobalAlloc(GHND, 4096), 0u);
    const HGLOBAL small = GlobalAlloc(GHND, 100);
    EXPECT_NE(small, 0u);
    EXPECT_EQ(GlobalBlockCount(), before + 1);
    EXPECT_TRUE(SetGlobalAllocRefusalForTesting({}));
    const HGLOBAL large = GlobalAlloc(GHND, 4096);
    EXPECT_NE(large, 0u);
    GlobalFree(small);
    GlobalFree(large);
    EXPECT_EQ(GlobalBlockCount(), before);
}

} // namespace
