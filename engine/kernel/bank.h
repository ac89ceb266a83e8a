// Bank allocator: numbered, zero-filled memory blocks in a private heap. A
// block's number (its slot) is the handle by which the object store names an
// object; it stays the same when the block is resized and moves.
#pragma once

#include "engine/kernel/kernel_types.h"

#include <set>
#include <unordered_set>
#include <vector>

// How a list's block was laid out on one side of an undo step: its size and
// where its data space starts, which the links undo and redo take out and
// put back move.
struct BankUndoLayout {
    uint32_t holder;
    uint32_t size;
    uint32_t dataOffset;
};

// The layouts one step keeps, by the index of the step's first record.
struct BankUndoLayouts {
    uint32_t step;
    std::vector<BankUndoLayout> layouts;
};

inline constexpr uint32_t BANK_INITIAL_ENTRIES = 10000;
inline constexpr uint32_t BANK_GROWTH_ENTRIES = 10000;

struct BankDesc {
    HANDLE heap;
    // The five words the map file stores of a bank, in this order.
    uint32_t capacity;    // entries of the slot table
    uint32_t firstFree;   // lowest slot never handed out
    uint32_t freedCount;  // successful BankFree calls
    uint32_t lowestFreed; // lowest slot ever freed; 0 while none was
    int32_t reuseFlag;    // take slots from the delete stack first
    void **slots;         // capacity entries in the heap; 0 = empty slot
    // Entries the table's memory holds; the capacity grows by 10,000 at a
    // time, but the memory by doubling, so that a million objects do not
    // copy the table a hundred times.
    uint32_t tableEntries;
    // The undo history's record list and words (kept here, owned there).
    std::vector<void *> undoRecords;
    uint32_t undoPosition;
    uint32_t undoEnd;
    uint32_t undoResetNext;
    // For each step that has any: the layouts of the lists it re-links, as
    // they are on the side of the step the history is not at now.
    std::vector<BankUndoLayouts> undoLayouts;
    // The index of the first record of the step being recorded.
    uint32_t undoStepStart;
    // The layouts of the lists whose slot arrays grew or shrank since the
    // last step was closed, as they were before: a list that a new object
    // was linked into before the object was recorded gets its layout back
    // when the step is undone.
    std::vector<BankUndoLayout> undoPendingLayouts;
    // The steps to redo that the first record of the step being recorded
    // took out of the list, with their layouts, and the position they
    // followed: a step closed with content frees them, and dropping all its
    // records again gives them back.
    std::vector<void *> undoSetAside;
    std::vector<BankUndoLayouts> undoSetAsideLayouts;
    uint32_t undoSetAsideAt;
    // Undo or redo is replaying a step: its re-linking notes no layouts.
    bool undoReplaying;
    // Records were freed since the window's clipboard check last ran: the
    // highest step index whose state the history can still give back (-1:
    // none but the start's). A step closed after the records were freed
    // runs the check, so a copy saved later never meets the note.
    bool undoCutNoted;
    int64_t undoCutKeptLast;
    // Delete stack: entries [0, delStackDepth) are live, the top at depth - 1;
    // delStack.size() is its high-water mark.
    uint32_t delStackDepth;
    std::vector<uint32_t> delStack;
    // The handles the undo history's records name, since it was last reset
    // (a record freed leaves its handle here).
    std::unordered_set<uint32_t> undoNamed;
    // Slots of objects freed outside the history while it named them: a
    // handle handed out again would let the history's records take another
    // object for the freed one. They go to the delete stack when the
    // history is reset.
    std::set<uint32_t> heldSlots;
};
static_assert(offsetof(BankDesc, reuseFlag) - offsetof(BankDesc, capacity) == 16,
              "the stored bank words are contiguous");

BankDesc *BankNew(uint32_t initialHeapSize);
OBJHANDLE BankAlloc(BankDesc *bank, uint32_t size);
OBJHANDLE BankAllocInPos(BankDesc *bank, uint32_t size, OBJHANDLE slot, int overwrite);
// BankAllocInPos into an empty slot, for a caller that fills many whole
// blocks at once (the map reader): the block is not cleared, and small ones
// are packed with their neighbours (HeapAllocPacked).
OBJHANDLE BankAllocInPosUncleared(BankDesc *bank, uint32_t size, OBJHANDLE slot);
// About `bytes` of such blocks follow (a document's size), at most `blocks`
// of them: see HeapReserve.
void BankReserve(BankDesc *bank, uint64_t bytes, uint64_t blocks);
// One bounds test and one table read: the object store's hot path.
void *BankLock(const BankDesc *bank, OBJHANDLE slot);
OBJHANDLE BankReAlloc(BankDesc *bank, OBJHANDLE slot, uint32_t newSize);
int BankFree(BankDesc *bank, OBJHANDLE slot);
// BankFree for an object freed outside the undo history: a slot the
// history names is held back, not handed out again, until
// BankReleaseHeldSlots.
int BankFreeOutsideHistory(BankDesc *bank, OBJHANDLE slot);
// The history names the handle from now on (see undoNamed).
void BankNoteUndoNamed(BankDesc *bank, OBJHANDLE slot);
// The history was reset: it names nothing, and the slots held back for it
// can be handed out again.
void BankReleaseHeldSlots(BankDesc *bank);
int BankDelete(BankDesc *bank);
OBJHANDLE BankHandle(const BankDesc *bank, const void *block);
uint32_t BankSize(const BankDesc *bank, OBJHANDLE slot);
int BankSetMaxEntries(BankDesc *bank, uint32_t n);
int32_t BankSetEmptyFlag(BankDesc *bank, int32_t flag);
int32_t BankGetEmptyFlag(const BankDesc *bank);
int BankSetDelStack(BankDesc *bank);
uint32_t BankGetFirstFree(const BankDesc *bank);
