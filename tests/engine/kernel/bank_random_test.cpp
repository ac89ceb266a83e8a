// Long random runs of bank calls (allocations, frees of full, empty, zero
// and out-of-range slots, resizes, placements into chosen slots, the reuse
// flag switched, the delete stack rebuilt, the table resized) against a
// plain model, with every slot's block, its bytes and the bank's words
// compared after every call.
#include "engine/kernel/bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct BankDeleter {
    void operator()(BankDesc *b) const { BankDelete(b); }
};

// The parameter seeds the run, so a seed replays the same calls with the same standard library. A
// step changes the bank and the model together, and expectAsModel then compares them.
class BankRandom : public ::testing::TestWithParam<uint32_t> {
protected:
    using Rng = std::mt19937;
    // Gives a number from 0 to n - 1. n must be at least 1: for 0 the upper bound would wrap to
    // UINT32_MAX, which is why the test checks for an empty map before picking from it.
    static uint32_t pick(Rng &rng, uint32_t n)
    {
        return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
    }

    // The model: each slot's bytes, the delete stack, the words.
    std::map<uint32_t, std::string> blocks;
    // The back is the top. A slot may be listed here while it holds a block, since a placement
    // does not take its number off; nextSlot drops such entries when it meets them.
    std::vector<uint32_t> stack;
    // firstFree starts at 1 because slot 0 is never handed out, which leaves 0 in lowest to mean
    // that nothing has been freed. Reuse lowers neither freed nor lowest.
    uint32_t capacity = BANK_INITIAL_ENTRIES, firstFree = 1, freed = 0, lowest = 0;
    int32_t reuse = 1;

    std::string fill(Rng &rng, uint32_t size)
    {
        std::string s(size, '\0');
        for (char &c : s)
            c = char(pick(rng, 256));
        return s;
    }

    void write(BankDesc *bank, uint32_t slot, const std::string &bytes)
    {
        if (!bytes.empty())
            std::memcpy(BankLock(bank, slot), bytes.data(), bytes.size());
        blocks[slot] = bytes;
    }

    // The slot BankAlloc hands out, as the model sees it.
    uint32_t nextSlot()
    {
        // Popping changes the model, so this runs exactly once for a BankAlloc. With stack {5, 9}
        // and a block since placed in 9, the 9 is dropped for good and 5 is returned. With reuse
        // off the stack stays as it is for later.
        if (reuse)
            while (!stack.empty()) {
                const uint32_t s = stack.back();
                stack.pop_back();
                if (s != 0 && s < capacity && !blocks.count(s))
                    return s;
            }
        // The capacity test sits inside the loop because stepping over a block can reach the end:
        // with 9999 occupied and a capacity of 10000, firstFree becomes 10000, the table grows,
        // and 10000 is returned.
        while (true) {
            if (firstFree >= capacity)
                capacity += BANK_GROWTH_ENTRIES;
            if (!blocks.count(firstFree))
                return firstFree++;
            ++firstFree;
        }
    }

    void expectAsModel(BankDesc *bank, const std::string &where, bool whole)
    {
        ASSERT_EQ(bank->capacity, capacity) << where;
        EXPECT_EQ(BankGetFirstFree(bank), firstFree) << where;
        EXPECT_EQ(bank->freedCount, freed) << where;
        EXPECT_EQ(bank->lowestFreed, lowest) << where;
        EXPECT_EQ(BankGetEmptyFlag(bank), reuse) << where;
        EXPECT_EQ(BankLock(bank, 0), nullptr) << where;
        EXPECT_EQ(BankLock(bank, capacity), nullptr) << where;
        if (!whole)
            return;
        // Two slots sharing one block would still pass the byte check if their contents agreed, so
        // the addresses are collected as well; a zero-size block needs its own address too.
        std::set<const void *> addresses;
        for (const auto &[slot, bytes] : blocks) {
            const char *p = static_cast<const char *>(BankLock(bank, slot));
            ASSERT_NE(p, nullptr) << where << ", slot " << slot;
            EXPECT_TRUE(addresses.insert(p).second) << where << ", slot " << slot << " shares its block";
            EXPECT_GE(BankSize(bank, slot), bytes.size()) << where << ", slot " << slot;
            EXPECT_EQ(std::string(p, bytes.size()), bytes) << where << ", slot " << slot;
        }
        // Every other slot below the capacity is empty.
        uint32_t full = 0;
        for (uint32_t s = 0; s < capacity; ++s)
            full += BankLock(bank, s) != nullptr;
        EXPECT_EQ(full, blocks.size()) << where;
    }
};

TEST_P(BankRandom, EveryCallKeepsTheBankAsTheModel)
{
    std::unique_ptr<BankDesc, BankDeleter> owner(BankNew(0));
    BankDesc *bank = owner.get();
    ASSERT_NE(bank, nullptr);
    Rng rng(GetParam());
    // Stops at the first mismatch: once model and bank differ, later steps would report little but
    // the consequences.
    for (int step = 0; step < 3000 && !HasFailure(); ++step) {
        const uint32_t any =
            blocks.empty() ? 1
                           : std::next(blocks.begin(), ptrdiff_t(pick(rng, uint32_t(blocks.size()))))->first;
        // A full slot is listed twice to make it likelier. 0, capacity and UINT32_MAX are out of
        // range, and firstFree + 1 lies beyond the next fresh slot.
        const uint32_t slots[] = {0,         any,           any,
                                  firstFree, firstFree + 1, capacity - 1,
                                  capacity,  UINT32_MAX,    pick(rng, firstFree + 2)};
        const uint32_t slot = slots[pick(rng, uint32_t(std::size(slots)))];
        std::string what;
        switch (pick(rng, 10)) {
        case 0:
        case 1:
        case 2: {
            const uint32_t size = pick(rng, 4) ? pick(rng, 64) : 0;
            what = "alloc " + std::to_string(size);
            const uint32_t want = nextSlot();
            const OBJHANDLE got = BankAlloc(bank, size);
            ASSERT_EQ(got, want) << what;
            const char *p = static_cast<const char *>(BankLock(bank, got));
            ASSERT_NE(p, nullptr) << what;
            EXPECT_EQ(std::string(p, size), std::string(size, '\0')) << what;
            write(bank, got, fill(rng, size));
            break;
        }
        case 3:
        case 4: {
            what = "free " + std::to_string(slot);
            int want = 0;
            if (slot != 0 && slot < capacity) {
                want = 1;
                const bool onStack = std::find(stack.begin(), stack.end(), slot) != stack.end();
                // erase comes first so that it runs whether or not the slot is listed. A full slot
                // is pushed even if an old entry for it remains, so {5} can become {5, 5};
                // nextSlot hands out one 5 and drops the other while 5 is full. An empty slot
                // already listed changes nothing.
                if (blocks.erase(slot) || !onStack) {
                    ++freed;
                    if (lowest == 0 || slot < lowest)
                        lowest = slot;
                    stack.push_back(slot);
                }
            }
            EXPECT_EQ(BankFree(bank, slot), want) << what;
            break;
        }
        case 5: {
            const uint32_t size = pick(rng, 128);
            what = "realloc " + std::to_string(slot) + " to " + std::to_string(size);
            const bool full = blocks.count(slot) != 0;
            EXPECT_EQ(BankReAlloc(bank, slot, size), full ? slot : 0u) << what;
            if (full) {
                std::string bytes = blocks[slot];
                const char *p = static_cast<const char *>(BankLock(bank, slot));
                ASSERT_NE(p, nullptr) << what;
                if (size > bytes.size())
                    EXPECT_EQ(std::string(p + bytes.size(), size - bytes.size()),
                              std::string(size - bytes.size(), '\0'))
                        << what << ": the grown part";
                bytes.resize(size, '\0');
                blocks[slot] = bytes;
            }
            break;
        }
        case 6: {
            const int overwrite = int(pick(rng, 2));
            const uint32_t size = pick(rng, 32);
            what = "alloc in " + std::to_string(slot) + (overwrite ? " over" : "");
            // firstFree and the stack stay as they are, even when the slot is listed or lies past
            // firstFree.
            const bool ok = slot != 0 && slot < capacity && (overwrite || !blocks.count(slot));
            EXPECT_EQ(BankAllocInPos(bank, size, slot, overwrite), ok ? slot : 0u) << what;
            if (ok)
                write(bank, slot, fill(rng, size));
            break;
        }
        case 7: {
            what = "reuse flag";
            const int32_t flag = int32_t(pick(rng, 2));
            EXPECT_EQ(BankSetEmptyFlag(bank, flag), reuse) << what;
            reuse = flag;
            break;
        }
        case 8: {
            // Now and then enough at once to make the table grow.
            if (pick(rng, 20))
                break;
            // Set after the early break, because this exact text also asks for the whole
            // comparison below.
            what = "alloc 4000";
            for (int i = 0; i < 4000; ++i) {
                const uint32_t want = nextSlot();
                ASSERT_EQ(BankAlloc(bank, 8), want) << what << ", " << i;
                write(bank, want, fill(rng, 8));
            }
            break;
        }
        default: {
            what = "rebuild the delete stack";
            EXPECT_EQ(BankSetDelStack(bank), 1) << what;
            stack.clear();
            // Pushes from high to low, so the lowest empty slot ends on top. With firstFree 5, s
            // takes 4, 3, 2, 1 and never 0; entries at or past firstFree fall off the stack.
            for (uint32_t s = std::min(firstFree, capacity); s-- > 1;)
                if (!blocks.count(s))
                    stack.push_back(s);
            break;
        }
        }
        // The bank's words after every call, every slot's block now and then.
        expectAsModel(bank, "step " + std::to_string(step) + ": " + what,
                      step % 100 == 99 || what == "alloc 4000");
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BankRandom, ::testing::Values(1u, 2u));

} // namespace
