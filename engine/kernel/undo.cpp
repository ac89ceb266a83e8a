#include "engine/kernel/undo.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/raster_images.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo_holders.h"
#include "engine/kernel/window_record.h"
#include "platform/clipboard.h"
#include "platform/diagnostics.h"
#include "platform/global_memory.h"
#include "platform/heap.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Tree walks of damaged data must not exhaust the stack.
constexpr int kMaxTreeDepth = 4096;

BankDesc *bankOf(OBJectKernel *kernel) { return kernel ? kernel->bank : nullptr; }

OBJectHead *headOf(OBJectKernel *kernel, OBJHANDLE h) { return h ? HeadLock(kernel, h) : nullptr; }

bool isHidden(const OBJectHead *head) { return head && (head->flags & UNDO_HIDDEN_FLAGS); }

// ---------------------------------------------------------------------------
// Counters. The store raises none of the undo-copy counters; the history
// keeps them equal to the objects flagged 0x4000, so that the object counts
// (objects - deleted - undo copies) leave hidden objects and copies out.

void setHiddenFlags(OBJectKernel *kernel, OBJHANDLE h, bool hidden)
{
    OBJectHead *head = headOf(kernel, h);
    if (!head)
        return;
    const bool wasCopy = head->flags & OBJF_UNDOCOPY;
    head->flags =
        hidden ? uint16_t(head->flags | UNDO_HIDDEN_FLAGS) : uint16_t(head->flags & ~UNDO_HIDDEN_FLAGS);
    if (wasCopy != hidden)
        AdjustObjectCounters(kernel, head->classIndex, OBJF_UNDOCOPY, hidden);
}

// ---------------------------------------------------------------------------
// Reference slots of one object, read out before anything changes them.

std::vector<OBJectRef> slotsOf(OBJectKernel *kernel, OBJHANDLE h)
{
    std::vector<OBJectRef> out;
    uint16_t id = 0;
    OBJHANDLE target = 0;
    for (int32_t n = 0; GetRef(kernel, h, &id, &target, n); ++n)
        out.push_back(OBJectRef{target, id, 0});
    return out;
}

// Hiding takes the object's links out of its targets but leaves its own
// slots, so that showing it can put the links back.
void hideObject(OBJectKernel *kernel, OBJHANDLE h)
{
    if (!headOf(kernel, h))
        return;
    for (const OBJectRef &ref : slotsOf(kernel, h)) {
        if (!(ref.id & REF_PAIRED) || !headOf(kernel, ref.target))
            continue;
        const int32_t back = FindExactRef(kernel, ref.target, uint16_t(ref.id ^ 1), h, 0);
        if (back >= 0)
            RemRef(kernel, ref.target, back);
    }
    setHiddenFlags(kernel, h, true);
}

// The slots that hideObject takes out of the object's targets, in its order,
// each where it stands when it goes. The targets' slots are searched where
// they are: a slot already counted as gone is passed over, and those before
// it move its position down.
std::vector<UndoBackSlot> backSlotsOf(OBJectKernel *kernel, OBJHANDLE h)
{
    std::vector<UndoBackSlot> out;
    std::vector<std::pair<OBJHANDLE, std::vector<int32_t>>> gone; // each target's slots taken so far
    for (const OBJectRef &ref : slotsOf(kernel, h)) {
        if (!(ref.id & REF_PAIRED) || !headOf(kernel, ref.target))
            continue;
        auto list =
            std::find_if(gone.begin(), gone.end(), [&](const auto &l) { return l.first == ref.target; });
        if (list == gone.end())
            list = gone.insert(gone.end(), {ref.target, {}});
        const uint16_t back = uint16_t(ref.id ^ 1);
        std::vector<int32_t> &taken = list->second;
        int32_t at = FindExactRef(kernel, ref.target, back, h, 0);
        while (at >= 0 && std::find(taken.begin(), taken.end(), at) != taken.end())
            at = FindExactRef(kernel, ref.target, back, h, at + 1);
        if (at < 0)
            continue;
        const auto before = std::count_if(taken.begin(), taken.end(), [at](int32_t t) { return t < at; });
        out.push_back(UndoBackSlot{ref.target, back, 0, int32_t(at - before)});
        taken.push_back(at);
    }
    return out;
}

bool canHoldAgain(OBJectKernel *kernel, OBJHANDLE target)
{
    const OBJectHead *t = headOf(kernel, target);
    return t && !(t->flags & OBJF_DELETED);
}

// The flags go first, so that the targets' procedures see a live member
// when its link comes back. Links whose slots were kept go back there, last
// taken first; the others are appended and the target's ordering mode
// decides where the object lands.
void showObject(OBJectKernel *kernel, OBJHANDLE h, const UndoBackSlot *kept = nullptr, size_t keptCount = 0)
{
    if (!headOf(kernel, h))
        return;
    setHiddenFlags(kernel, h, false);
    std::vector<OBJectRef> links = slotsOf(kernel, h);
    std::vector<bool> done(links.size(), false);
    for (size_t k = keptCount; k-- > 0;) {
        const UndoBackSlot &s = kept[k];
        size_t i = 0;
        while (i < links.size() && (done[i] || links[i].target != s.holder ||
                                    uint16_t(links[i].id ^ 1) != s.id || !(s.id & REF_PAIRED)))
            ++i;
        if (i == links.size())
            continue;
        done[i] = true;
        if (canHoldAgain(kernel, s.holder))
            InsRef(kernel, s.holder, s.id, h, s.position);
    }
    for (size_t i = 0; i < links.size(); ++i) {
        if (done[i] || !(links[i].id & REF_PAIRED) || !canHoldAgain(kernel, links[i].target))
            continue;
        InsRef(kernel, links[i].target, uint16_t(links[i].id ^ 1), h, -1);
    }
}

// Drops a hidden object for good. Its own slots still count in their
// targets, so the targets' incoming counts go down first (a target deleted
// while referenced goes with its last reference, as RemRef does it). An
// object that something still references becomes "deleted while
// referenced" and goes with its last reference.
void finalFree(OBJectKernel *kernel, OBJHANDLE h)
{
    if (!isHidden(headOf(kernel, h)))
        return;
    SettleSlots(kernel, h);
    OBJectHead *head = headOf(kernel, h);
    RasterObjectReleaseImages(kernel, h);
    for (const OBJectRef &ref : slotsOf(kernel, h)) {
        if (ref.target == h)
            continue;
        OBJectHead *t = headOf(kernel, ref.target);
        if (!t)
            continue;
        if (t->refsIncoming)
            --t->refsIncoming;
        if (t->refsIncoming == 0 && (t->flags & OBJF_DELETED))
            KillOBJect(kernel, ref.target);
    }
    head = headOf(kernel, h);
    if (!head)
        return;
    if (head->refsIncoming == 0) {
        KillOBJect(kernel, h);
        return;
    }
    // The slots no longer count anywhere: clear them so that nothing lowers
    // the targets a second time.
    std::memset(reinterpret_cast<char *>(head) + head->refOffset, 0, size_t(head->refsHeld) * 8);
    head->refsHeld = 0;
    ForgetMemberTail(kernel, h);
    setHiddenFlags(kernel, h, false);
    head = headOf(kernel, h);
    if (!(head->flags & OBJF_DELETED)) {
        head->flags |= OBJF_DELETED;
        AdjustObjectCounters(kernel, head->classIndex, OBJF_DELETED, true);
    }
}

// Frees a saved copy. Its slots never counted in their targets. A raster
// copy lets go of the images it shares with the live object (or that only
// it still names).
void freeCopy(OBJectKernel *kernel, OBJHANDLE copy)
{
    if (!isHidden(headOf(kernel, copy)))
        return;
    RasterObjectReleaseImages(kernel, copy);
    KillOBJect(kernel, copy);
}

// Moves the incoming counts of every target of the object's slots, when a
// block with other slots takes the object's place.
void countSlots(OBJectKernel *kernel, OBJHANDLE h, bool up)
{
    for (const OBJectRef &ref : slotsOf(kernel, h))
        if (OBJectHead *t = headOf(kernel, ref.target); t && ref.target != h) {
            if (up)
                ++t->refsIncoming;
            else if (t->refsIncoming)
                --t->refsIncoming;
        }
}

// Whether two blocks hold the same: every byte but the hidden flags and the
// incoming count, which stay with the handle.
bool sameContent(const OBJectHead *a, const OBJectHead *b)
{
    if (a->size != b->size || a->size < sizeof(OBJectHead))
        return false;
    OBJectHead ha = *a;
    OBJectHead hb = *b;
    ha.flags = uint16_t(ha.flags & ~UNDO_HIDDEN_FLAGS);
    hb.flags = uint16_t(hb.flags & ~UNDO_HIDDEN_FLAGS);
    ha.refsIncoming = hb.refsIncoming = 0;
    return std::memcmp(&ha, &hb, sizeof ha) == 0 &&
           std::memcmp(a + 1, b + 1, a->size - sizeof(OBJectHead)) == 0;
}

// Exchanges the object's block with its saved copy. The number of
// references that point at the object does not change with its content, so
// the incoming count stays with the handle; the targets count the slots of
// the block that is now the object's. Whether the two held anything
// different.
bool exchangeBlocks(OBJectKernel *kernel, OBJHANDLE h, OBJHANDLE copy)
{
    BankDesc *bank = bankOf(kernel);
    if (!headOf(kernel, h) || !headOf(kernel, copy) || h == copy)
        return false;
    // The blocks change places whole: neither may keep holes behind.
    SettleSlots(kernel, h);
    SettleSlots(kernel, copy);
    const bool differ = !sameContent(headOf(kernel, h), headOf(kernel, copy));
    _COORDRECT old;
    old.x1 = old.y1 = old.x2 = old.y2 = 0;
    SendOBJectMessage(kernel, 0, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&old));
    countSlots(kernel, h, false);
    const LRESULT largest = SendOBJectMessage(kernel, 0, h, 0, GRM_GETMAXDATASPACE, 0, 0);
    const uint32_t incoming = headOf(kernel, h)->refsIncoming;
    std::swap(bank->slots[h], bank->slots[copy]);
    ForgetMemberTail(kernel, h);
    ForgetMemberTail(kernel, copy);
    OBJectHead *now = headOf(kernel, h);
    OBJectHead *saved = headOf(kernel, copy);
    now->refsIncoming = incoming;
    saved->refsIncoming = 0;
    now->flags = uint16_t(now->flags & ~UNDO_HIDDEN_FLAGS);
    saved->flags = uint16_t(saved->flags | UNDO_HIDDEN_FLAGS);
    countSlots(kernel, h, true);
    ResortSortedHoldersOf(kernel, h);
    // The holders keep the largest data space below them.
    if (SendOBJectMessage(kernel, 0, h, 0, GRM_GETMAXDATASPACE, 0, 0) != largest)
        PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_DATASPACECHANGED, 0, largest);
    SendOBJectMessage(kernel, 0, h, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    return differ;
}

// The layouts of lists: a list that loses a link and gets it back (or the
// other way round) may end with its slot array grown or shrunk by another
// amount, its data space moved. Each step keeps the layouts of the lists it
// re-links on the side the history is not at, and gives them back when it
// gets there, so that undo and redo give back the blocks byte for byte.

// The layout of a list, unless one of it is noted already. The selection
// list is no part of the history.
void noteLayout(OBJectKernel *kernel, std::vector<BankUndoLayout> &layouts, OBJHANDLE holder)
{
    const OBJectHead *head = headOf(kernel, holder);
    if (!head || isHidden(head) || !(GetOBJectClassID(kernel, holder) & CLASSBIT_LIST) ||
        GetOBJectClassID(kernel, holder) == CLASS_SELLIST)
        return;
    for (const BankUndoLayout &l : layouts)
        if (l.holder == holder)
            return;
    // The layout as removing its links one by one would have left it, also
    // while holes of removed links wait to be closed up.
    uint32_t size = head->size;
    uint32_t dataOffset = head->dataOffset;
    SettledSlotLayout(kernel, holder, &size, &dataOffset);
    layouts.push_back(BankUndoLayout{holder, size, dataOffset});
}

// The layouts of the lists that hold the object through its two-way links.
void noteLinkedLayouts(OBJectKernel *kernel, std::vector<BankUndoLayout> &layouts, OBJHANDLE h)
{
    for (const OBJectRef &ref : slotsOf(kernel, h))
        if ((ref.id & REF_PAIRED) && ref.target != h)
            noteLayout(kernel, layouts, ref.target);
}

// Gives the list the layout when it holds what the layout was noted with:
// the same data space, and room for the links it holds. The data space
// moves; the slots it leaves or gains are empty. A named group's slot area
// need not be a whole number of slots.
void restoreLayout(OBJectKernel *kernel, const BankUndoLayout &l)
{
    SettleSlots(kernel, l.holder);
    OBJectHead *head = headOf(kernel, l.holder);
    if (!head || isHidden(head) || (head->size == l.size && head->dataOffset == l.dataOffset))
        return;
    const uint32_t dataSize = head->size - head->dataOffset;
    if (l.size < l.dataOffset || l.size - l.dataOffset != dataSize || l.dataOffset < head->refOffset ||
        (l.dataOffset - head->refOffset) / 8 < head->refsHeld)
        return;
    BankDesc *bank = bankOf(kernel);
    const uint32_t oldOffset = head->dataOffset;
    const uint32_t usedEnd = head->refOffset + 8 * head->refsHeld;
    // The data space moves from one offset to another, the slots before it
    // left empty.
    auto moveData = [&](uint32_t from, uint32_t to) {
        char *base = reinterpret_cast<char *>(headOf(kernel, l.holder));
        std::memmove(base + to, base + from, dataSize);
        std::memset(base + usedEnd, 0, to - usedEnd);
    };
    // A block grows before the data space moves out, and shrinks after it
    // moved in.
    const bool grows = l.size > head->size;
    if (grows && !BankReAlloc(bank, l.holder, l.size))
        return;
    moveData(oldOffset, l.dataOffset);
    if (!grows && !BankReAlloc(bank, l.holder, l.size)) {
        // The block keeps its size: the data space goes back.
        moveData(l.dataOffset, oldOffset);
        return;
    }
    head = headOf(kernel, l.holder);
    // The slots stay where they are, and so do the kernel's records of them.
    head->size = l.size;
    head->dataOffset = l.dataOffset;
}

// What one step's undo or redo touched, for the work that follows the whole
// step: links of exchanged blocks, the lists that hold what changed, and
// the layouts of the lists it re-links as they were before.
struct StepWork {
    std::vector<std::pair<OBJHANDLE, OBJHANDLE>> exchanged; // object, its other block
    std::unordered_set<OBJHANDLE> exchangedObjects;         // the firsts of exchanged
    std::vector<UndoHolder> holders;
    std::vector<BankUndoLayout> layouts;
    std::vector<OBJHANDLE> shown; // objects the step showed again
    // The height range of each exchanged object before its first exchange
    // in the step: what its holders' ranges were made from.
    std::vector<std::pair<OBJHANDLE, Z_BOUNDS>> heightsBefore;
    // Exchanged lists that the step re-linked after their exchange: the
    // block they got back is not the one they end with.
    std::unordered_set<OBJHANDLE> relinkedSinceExchange;
    // Whether a record changed the document: an object hidden or shown, a
    // block exchanged for one that differs.
    bool acted = false;
};

// A list's block given back whole by an exchange.
void noteExchanged(StepWork &work, OBJHANDLE h, OBJHANDLE copy)
{
    work.exchanged.emplace_back(h, copy);
    work.exchangedObjects.insert(h);
    work.relinkedSinceExchange.erase(h);
}

// The lists the object is linked with are about to gain or lose its links:
// their layouts as they are now, and those given back whole by an exchange
// earlier in the step are re-linked from now on.
void noteRelinking(OBJectKernel *kernel, StepWork &work, OBJHANDLE h)
{
    noteLinkedLayouts(kernel, work.layouts, h);
    for (const OBJectRef &ref : slotsOf(kernel, h)) {
        if (!(ref.id & REF_PAIRED) || ref.target == h)
            continue;
        if (work.exchangedObjects.contains(ref.target))
            work.relinkedSinceExchange.insert(ref.target);
    }
}

// After the step: the lists it re-links take the layouts the step keeps for
// this side of it, and the step keeps those of the side it left. A list
// whose block an exchange gave back is whole already, unless the step
// re-linked it after the exchange: a step that changes a list and then adds
// or deletes one of its members (a grouping) gets back, on its undo, the
// saved block in which the member's link was still taken out, and its redo
// puts the link back into a block whose slot array the removal shrank.
std::vector<BankUndoLayout> *layoutsOf(BankDesc *bank, uint32_t step, bool make)
{
    for (BankUndoLayouts &k : bank->undoLayouts)
        if (k.step == step)
            return &k.layouts;
    if (!make)
        return nullptr;
    bank->undoLayouts.push_back(BankUndoLayouts{step, {}});
    return &bank->undoLayouts.back().layouts;
}

void dropLayoutsFrom(BankDesc *bank, uint32_t step)
{
    std::erase_if(bank->undoLayouts, [step](const BankUndoLayouts &k) { return k.step >= step; });
}

// A step being closed keeps, for its undo, the layouts its lists had before
// their slot arrays first grew or shrank in it, where its records noted
// none of its own.
void keepPendingLayouts(OBJectKernel *kernel, uint32_t step)
{
    BankDesc *bank = bankOf(kernel);
    std::vector<BankUndoLayout> pending;
    pending.swap(bank->undoPendingLayouts);
    if (pending.empty())
        return;
    try {
        std::vector<BankUndoLayout> &kept = *layoutsOf(bank, step, true);
        for (const BankUndoLayout &l : pending)
            if (std::none_of(kept.begin(), kept.end(),
                             [&](const BankUndoLayout &k) { return k.holder == l.holder; }))
                kept.push_back(l);
    } catch (const std::bad_alloc &) {
        // The lists keep the layouts undo leaves them.
    }
}

// Replaying a step re-links lists; what it changes is noted by the step's
// own work, not as a change of the step being recorded.
struct ReplayingSteps {
    BankDesc *bank;
    bool was;
    explicit ReplayingSteps(BankDesc *b) : bank(b), was(b && b->undoReplaying)
    {
        if (bank)
            bank->undoReplaying = true;
    }
    ~ReplayingSteps()
    {
        if (bank)
            bank->undoReplaying = was;
    }
    ReplayingSteps(const ReplayingSteps &) = delete;
    ReplayingSteps &operator=(const ReplayingSteps &) = delete;
};

void swapLayouts(OBJectKernel *kernel, uint32_t step, StepWork &work)
{
    BankDesc *bank = bankOf(kernel);
    if (std::vector<BankUndoLayout> *kept = layoutsOf(bank, step, false)) {
        for (const BankUndoLayout &l : *kept) {
            if (!work.exchangedObjects.contains(l.holder) || work.relinkedSinceExchange.contains(l.holder))
                restoreLayout(kernel, l);
        }
        kept->clear();
    }
    if (work.layouts.empty())
        return;
    try {
        *layoutsOf(bank, step, true) = std::move(work.layouts);
    } catch (const std::bad_alloc &) {
        // The lists keep the layouts they have.
    }
}

Z_BOUNDS heightRangeOf(OBJectKernel *kernel, OBJHANDLE h)
{
    Z_BOUNDS r;
    InitZB(&r);
    SendOBJectMessage(kernel, h, h, 0, GRM_GETZRANGE, 0, LPARAM(&r));
    return r;
}

void noteTouched(OBJectKernel *kernel, StepWork &work, OBJHANDLE h)
{
    UndoCollectHolders(kernel, h, work.holders);
}

// Links first (they may move members), then the lists' derived fields. The
// lists that either block of an exchanged object named, before and after its
// links are repaired, have seen the object come or go.
void finishStep(OBJectKernel *kernel, StepWork &work, const std::vector<UndoHolderState> *states)
{
    for (const auto &[h, other] : work.exchanged) {
        noteLinkedLayouts(kernel, work.layouts, h);
        noteLinkedLayouts(kernel, work.layouts, other);
        UndoCollectHolders(kernel, h, work.holders);
        UndoCollectHolders(kernel, other, work.holders);
        UndoRepairLinks(kernel, h, other);
        UndoCollectHolders(kernel, h, work.holders);
    }
    for (const auto &[h, other] : work.exchanged)
        UndoFollowSelection(kernel, h);
    for (const OBJHANDLE h : work.shown)
        UndoFollowSelection(kernel, h);
    UndoRecomputeHolders(kernel, work.holders);
    // An object whose height range the exchange changed tells its holders,
    // as the change itself did, so that their ranges follow it back.
    for (const auto &[h, before] : work.heightsBefore) {
        const Z_BOUNDS now = heightRangeOf(kernel, h);
        if (now.low != before.low || now.high != before.high)
            SendOBJectMessage(kernel, h, h, 0, GRM_ZCHANGED, 0, LPARAM(&before));
    }
    if (states)
        UndoRestoreHolderStates(kernel, *states);
    UndoCheckSelectionFields(kernel);
}

// ---------------------------------------------------------------------------
// The record list

uint16_t kindAt(const BankDesc *bank, uint32_t i)
{
    if (i >= bank->undoRecords.size())
        return 0;
    return UndoRecordKind(bank->undoRecords[i]);
}

uint16_t codeAt(const BankDesc *bank, uint32_t i)
{
    return static_cast<const UndoStepRecord *>(bank->undoRecords[i])->code;
}

// Records from the index on were freed: a state after the record before it
// can no longer be given back, nor, for -1, the start's.
void noteCut(BankDesc *bank, int64_t keptLast)
{
    bank->undoCutKeptLast = bank->undoCutNoted ? std::min(bank->undoCutKeptLast, keptLast) : keptLast;
    bank->undoCutNoted = true;
}

void resetHistory(OBJectKernel *kernel, HWND window)
{
    Undo_Reset(kernel);
    kernel->bank->undoResetNext = 0;
    Undo_ClipboardCheck(window, kernel);
}

void freeRedoRecords(OBJectKernel *kernel);
void freeSetAside(OBJectKernel *kernel);
void setAsideRedo(OBJectKernel *kernel);

// Steps 1 and 2 of every append of an object record.
void beforeObjectRecord(OBJectKernel *kernel, OBJHANDLE h)
{
    if (kernel->bank->undoResetNext)
        resetHistory(kernel, GetOBJectWnd(kernel, h));
    setAsideRedo(kernel);
}

void *allocRecord(BankDesc *bank, size_t size) { return HeapAlloc(bank->heap, HEAP_ZERO_MEMORY, size); }

// A record that carries the lists' selection fields behind its own bytes:
// the first record of a step (the state before it) and every marker (the
// state after it).
void *allocRecordWithStates(OBJectKernel *kernel, size_t size)
{
    const std::vector<UndoHolderState> states = UndoTakeHolderStates(kernel);
    char *r = static_cast<char *>(allocRecord(kernel->bank, size + UndoHolderTrailerSize(states)));
    if (r)
        UndoWriteHolderTrailer(r + size, states);
    return r;
}

bool opensStep(const BankDesc *bank);

// The first record of a step is allocated with the state before the step.
void *allocObjectRecord(OBJectKernel *kernel, size_t size)
{
    return opensStep(kernel->bank) ? allocRecordWithStates(kernel, size) : allocRecord(kernel->bank, size);
}

// The states that a record carries, given the size of its own fields.
std::vector<UndoHolderState> statesOf(const BankDesc *bank, const void *record, size_t size)
{
    const size_t total = record ? HeapSize(bank->heap, 0, record) : 0;
    if (total <= size)
        return {};
    return UndoReadHolderTrailer(static_cast<const char *>(record) + size, total - size);
}

size_t ownSize(const void *record)
{
    switch (UndoRecordKind(record)) {
    case UNDO_STEP:
        return sizeof(UndoStepRecord);
    case UNDO_CHANGED:
        return sizeof(UndoChangeRecord);
    case UNDO_ADDED:
    case UNDO_DELETED:
        return sizeof(UndoObjectRecord) +
               size_t(static_cast<const UndoObjectRecord *>(record)->backSlots) * sizeof(UndoBackSlot);
    default:
        return sizeof(UndoObjectRecord);
    }
}

// The record at the index keeps the lists' selection fields as they are now:
// the position the history leaves keeps the fields it had when it was left,
// selections made after the step was recorded included, so that coming back
// to it gives them again. A record that cannot grow keeps the fields it had.
void keepStatesIn(OBJectKernel *kernel, uint32_t index)
{
    BankDesc *bank = kernel->bank;
    void *record = bank->undoRecords[index];
    const size_t own = ownSize(record);
    const std::vector<UndoHolderState> states = UndoTakeHolderStates(kernel);
    const size_t size = own + UndoHolderTrailerSize(states);
    if (HeapSize(bank->heap, 0, record) != size) {
        void *resized = HeapReAlloc(bank->heap, HEAP_ZERO_MEMORY, record, size);
        if (!resized)
            return;
        bank->undoRecords[index] = record = resized;
    }
    UndoWriteHolderTrailer(static_cast<char *>(record) + own, states);
}

// Puts the record at the position; false (the record freed) when the list
// cannot grow.
bool pushRecord(BankDesc *bank, void *record)
{
    if (UndoRecordKind(record) != UNDO_STEP &&
        (bank->undoPosition == 0 || kindAt(bank, bank->undoPosition - 1) == UNDO_STEP))
        bank->undoStepStart = bank->undoPosition;
    try {
        bank->undoRecords.resize(bank->undoPosition);
        bank->undoRecords.push_back(record);
    } catch (const std::bad_alloc &) {
        HeapFree(bank->heap, 0, record);
        return false;
    }
    bank->undoEnd = ++bank->undoPosition;
    // The object the record names keeps its handle while the history may
    // replay the record, also when something frees it outside the history.
    switch (UndoRecordKind(record)) {
    case UNDO_ADDED:
    case UNDO_DELETED:
        BankNoteUndoNamed(bank, static_cast<const UndoObjectRecord *>(record)->handle);
        break;
    case UNDO_CHANGED:
        BankNoteUndoNamed(bank, static_cast<const UndoChangeRecord *>(record)->handle);
        break;
    default:
        break;
    }
    return true;
}

bool appendObjectRecord(OBJectKernel *kernel, uint16_t kind, OBJHANDLE h)
{
    BankDesc *bank = kernel->bank;
    auto *r = static_cast<UndoObjectRecord *>(allocObjectRecord(kernel, sizeof(UndoObjectRecord)));
    if (!r)
        return false;
    r->kind = kind;
    r->handle = h;
    return pushRecord(bank, r);
}

bool hasStep(const UndoStepInfo &s) { return s.index >= 0 && s.code != 0; }

bool opensStep(const BankDesc *bank)
{
    return bank->undoPosition == 0 || kindAt(bank, bank->undoPosition - 1) == UNDO_STEP;
}

void deleteTree(OBJectKernel *kernel, OBJHANDLE h, uint16_t childFilter, std::unordered_set<OBJHANDLE> &path);

// The subtrees under h's targets through the filter, last to first; the
// targets are taken first because the deletions change h's references.
void deleteChildren(OBJectKernel *kernel, OBJHANDLE h, uint16_t filter, uint16_t subtreeFilter,
                    std::unordered_set<OBJHANDLE> &path)
{
    const std::vector<OBJHANDLE> children = ReferenceTargets(kernel, h, filter);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!isHidden(headOf(kernel, *it)))
            deleteTree(kernel, *it, subtreeFilter, path);
}

// Depth-first deletion of a subtree: children last to first, then the node.
// The path holds the nodes above, so a cycle ends the descent.
void deleteTree(OBJectKernel *kernel, OBJHANDLE h, uint16_t childFilter, std::unordered_set<OBJHANDLE> &path)
{
    if (path.size() >= size_t(kMaxTreeDepth) || !path.insert(h).second)
        return;
    deleteChildren(kernel, h, childFilter, REF_FILTER_FORWARD, path);
    path.erase(h);
    Undo_DeleteOBJect(kernel, h);
}

// The groups that hold members of the layer, each once.
std::vector<OBJHANDLE> groupsOfMembers(OBJectKernel *kernel, OBJHANDLE layer)
{
    std::vector<OBJHANDLE> out;
    for (const OBJHANDLE m : ReferenceTargets(kernel, layer, REF_LAYER_MEMBER))
        if (const OBJHANDLE g = GroupParentGet(kernel, m);
            g && std::find(out.begin(), out.end(), g) == out.end())
            out.push_back(g);
    return out;
}

// A group of map objects that deletions left without members is deleted in
// the same step, and so is each enclosing group that it leaves empty in turn:
// a group with no member cannot be selected, grouped or drawn, and the
// document check counts it as damage. Layer groups may be empty.
void deleteEmptiedGroups(OBJectKernel *kernel, OBJHANDLE group)
{
    for (uint64_t climbed = 0; climbed < uint64_t(kMaxTreeDepth); ++climbed) {
        const OBJectHead *head = headOf(kernel, group);
        if (!head || isHidden(head) || (head->flags & OBJF_DELETED) ||
            GetOBJectClassID(kernel, group) != CLASS_GROUP ||
            (GroupFlagsGet(kernel, group) & GROUPF_LAYERGROUP))
            return;
        int32_t pos = -1;
        if (FirstReference(kernel, group, REF_GROUP_MEMBER, &pos))
            return;
        const OBJHANDLE parent = GroupParentGet(kernel, group);
        if (!Undo_DeleteOBJect(kernel, group))
            return;
        group = parent;
    }
}

// The lists that lost members to the deletions of the step being closed
// get their fields from their members once, as undo and redo give them: the
// links taken out one by one leave a list's rectangle or largest data space
// from its members only where a member touched them. A layer whose deleted
// members all left clear of its edges keeps its rectangle, and its largest
// data space unless one of them had it (a walk of all its members would
// cost a big layer more than the deletions); the trees above are computed
// all the same.
void recomputeAfterDeletions(OBJectKernel *kernel)
{
    const BankDesc *bank = kernel->bank;
    std::vector<std::pair<UndoHolder, uint8_t>> lists; // each with what it lost
    std::vector<UndoHolder> holders;
    for (uint32_t i = bank->undoPosition; i > 0 && kindAt(bank, i - 1) != UNDO_STEP; --i) {
        if (kindAt(bank, i - 1) != UNDO_DELETED)
            continue;
        const OBJHANDLE h = static_cast<const UndoObjectRecord *>(bank->undoRecords[i - 1])->handle;
        holders.clear();
        UndoCollectHolders(kernel, h, holders);
        for (const UndoHolder &l : holders) {
            auto at = std::find_if(lists.begin(), lists.end(), [&l](const auto &k) { return k.first == l; });
            if (at == lists.end())
                at = lists.insert(lists.end(),
                                  {l, UndoLayerOfItsOwn(kernel, l.list) ? kLayerLosesNone : kLayerLosesAll});
            if (at->second != kLayerLosesAll)
                at->second = uint8_t(at->second | UndoLayerLossWithout(kernel, l.list, h));
        }
    }
    std::vector<UndoHolder> all, whole, lostLargest;
    for (const auto &[l, loss] : lists)
        (loss == kLayerLosesAll ? all : loss == kLayerLosesNone ? whole : lostLargest).push_back(l);
    if (!lists.empty())
        UndoRecomputeHolders(kernel, all, whole, lostLargest);
}

} // namespace

uint16_t UndoRecordKind(const void *record)
{
    return record ? static_cast<const UndoStepRecord *>(record)->kind : 0;
}

// ---------------------------------------------------------------------------
// Recording

OBJHANDLE CreateUndoList(OBJectKernel *kernel) { return kernel ? CreateOBJect(kernel, CLASS_UNDO) : 0; }

void Undo_NoteListResize(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id)
{
    if (((id ^ REF_SELECTED_BACK) & REF_IDMASK) == 0)
        return;
    BankDesc *bank = bankOf(kernel);
    // A long operation without steps (an import) notes a bounded number.
    constexpr size_t kMostPending = 4096;
    if (!bank || bank->undoReplaying || bank->undoPendingLayouts.size() >= kMostPending)
        return;
    try {
        noteLayout(kernel, bank->undoPendingLayouts, holder);
    } catch (const std::bad_alloc &) {
    }
}

int Undo_SetNewStep(HWND window, OBJectKernel *kernel, uint16_t code)
{
    // Every list that lost members in the step closing gets the block that
    // removing them one by one gives (see references.cpp).
    SettleAllSlots(kernel);
    const _WNDRES *rec = GetWndRes(window);
    if (kernel && kernel->bank && (!rec || !rec->undoEnabled))
        kernel->bank->undoPendingLayouts.clear();
    if (!rec || !rec->undoEnabled || !kernel)
        return 0;
    BankDesc *bank = kernel->bank;
    if (bank->undoResetNext)
        resetHistory(kernel, window);
    if (bank->undoPosition > 0 && kindAt(bank, bank->undoPosition - 1) != UNDO_STEP)
        keepPendingLayouts(kernel, bank->undoStepStart);
    bank->undoPendingLayouts.clear();
    if (bank->undoPosition > 0) {
        // The step is closed: the steps it set aside can no longer come back.
        freeSetAside(kernel);
        Undo_FreeFromCur(kernel);
    }
    // A pending copy saved in a state that the steps freed took with them
    // can no longer be rendered.
    Undo_ClipboardCheck(window, kernel);
    if (bank->undoPosition > 0) {
        recomputeAfterDeletions(kernel);
        if (auto *r = static_cast<UndoStepRecord *>(allocRecordWithStates(kernel, sizeof(UndoStepRecord)))) {
            r->kind = UNDO_STEP;
            r->code = code;
            pushRecord(bank, r);
        }
    }
    Undo_SendCaptions(window, kernel);
    Undo_SendState(window, MAPN_ENABLE, MAPN_UNDO);
    Undo_SendState(window, MAPN_DISABLE, MAPN_REDO);
    return 1;
}

int Undo_AddNew(OBJectKernel *kernel, OBJHANDLE handle)
{
    if (!headOf(kernel, handle))
        return 0;
    beforeObjectRecord(kernel, handle);
    return appendObjectRecord(kernel, UNDO_ADDED, handle) ? 1 : 0;
}

int Undo_DeleteOBJect(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    if (!head || isHidden(head))
        return 0;
    beforeObjectRecord(kernel, handle);
    std::vector<UndoBackSlot> slots = backSlotsOf(kernel, handle);
    // More links than a record counts are put back at their holders' ends.
    if (slots.size() > UINT16_MAX)
        slots.clear();
    const size_t size = sizeof(UndoObjectRecord) + slots.size() * sizeof(UndoBackSlot);
    auto *r = static_cast<UndoObjectRecord *>(allocObjectRecord(kernel, size));
    if (!r)
        return 0;
    r->kind = UNDO_DELETED;
    r->backSlots = uint16_t(slots.size());
    r->handle = handle;
    if (!slots.empty())
        std::memcpy(reinterpret_cast<char *>(r) + sizeof *r, slots.data(),
                    slots.size() * sizeof(UndoBackSlot));
    if (!pushRecord(kernel->bank, r))
        return 0;
    // The lists it leaves, as they are before the step, for its undo.
    try {
        noteLinkedLayouts(kernel, *layoutsOf(kernel->bank, kernel->bank->undoStepStart, true), handle);
    } catch (const std::bad_alloc &) {
    }
    hideObject(kernel, handle);
    // The selection list may name the hidden object as the one last
    // deselected: a field that names no object of the document goes.
    UndoCheckSelectionFields(kernel);
    return 1;
}

int Undo_DeleteTree(OBJectKernel *kernel, OBJHANDLE handle)
{
    return Undo_DeleteTree2(kernel, handle, REF_FILTER_FORWARD);
}

int Undo_DeleteTree2(OBJectKernel *kernel, OBJHANDLE handle, uint16_t filter)
{
    if (!headOf(kernel, handle))
        return 0;
    // A layer's objects may be all that some groups hold.
    std::vector<OBJHANDLE> parents;
    if (GetOBJectClassID(kernel, handle) == CLASS_LAYER)
        parents = groupsOfMembers(kernel, handle);
    std::unordered_set<OBJHANDLE> path;
    deleteTree(kernel, handle, filter, path);
    for (const OBJHANDLE g : parents)
        deleteEmptiedGroups(kernel, g);
    return 1;
}

int Undo_DeleteRootTree(OBJectKernel *kernel, OBJHANDLE root)
{
    return Undo_DeleteRootTree2(kernel, root, REF_FILTER_FORWARD);
}

int Undo_DeleteRootTree2(OBJectKernel *kernel, OBJHANDLE root, uint16_t filter)
{
    if (!headOf(kernel, root))
        return 0;
    // The root stays, but it is on the path: a child that leads back to it
    // is not deleted through it.
    std::unordered_set<OBJHANDLE> path{root};
    deleteChildren(kernel, root, filter, filter, path);
    return 1;
}

bool Undo_AddedLately(OBJectKernel *kernel, OBJHANDLE handle, uint32_t within)
{
    const BankDesc *bank = bankOf(kernel);
    // A history about to be reset keeps none of the step's records.
    if (!bank || !handle || bank->undoResetNext || bank->undoPosition != bank->undoEnd)
        return false;
    for (uint32_t i = bank->undoPosition, looked = 0; i-- > 0 && looked < within; ++looked) {
        const void *record = bank->undoRecords[i];
        const uint16_t kind = UndoRecordKind(record);
        if (kind == UNDO_STEP)
            return false;
        if (kind == UNDO_ADDED && static_cast<const UndoObjectRecord *>(record)->handle == handle)
            return true;
    }
    return false;
}

int Undo_ChangeObject(OBJectKernel *kernel, OBJHANDLE handle)
{
    if (!headOf(kernel, handle))
        return 0;
    beforeObjectRecord(kernel, handle);
    BankDesc *bank = kernel->bank;
    auto *r = static_cast<UndoChangeRecord *>(allocObjectRecord(kernel, sizeof(UndoChangeRecord)));
    if (!r)
        return 0;
    // The copy is of the block as its readers see it.
    SettleSlots(kernel, handle);
    const uint32_t size = headOf(kernel, handle)->size;
    const OBJHANDLE copy = BankAlloc(bank, size);
    ForgetMemberTail(kernel, copy);
    if (!copy || !BankLock(bank, copy)) {
        if (copy)
            BankFree(bank, copy);
        HeapFree(bank->heap, 0, r);
        return 0;
    }
    r->kind = UNDO_CHANGED;
    r->handle = handle;
    r->copy = copy;
    if (!pushRecord(bank, r)) {
        BankFree(bank, copy);
        return 0;
    }
    const OBJectHead *head = headOf(kernel, handle);
    auto *saved = static_cast<OBJectHead *>(BankLock(bank, copy));
    std::memcpy(saved, head, size);
    // The copy is an object of the store from now on; KillOBJect takes it
    // out of the same counters.
    saved->flags = uint16_t(saved->flags & ~UNDO_HIDDEN_FLAGS);
    AdjustObjectCounters(kernel, saved->classIndex, COUNT_OBJECTS | (saved->flags & OBJF_DELETED), true);
    setHiddenFlags(kernel, copy, true);
    // A raster's copy names the same images as the object: one more holder
    // each, so that neither frees them under the other.
    RasterObjectRetainImages(kernel, copy);
    return 1;
}

bool Undo_KeptInOpenStep(OBJectKernel *kernel, int index, OBJHANDLE handle)
{
    const BankDesc *bank = bankOf(kernel);
    // The open step runs from its first record to the position, with no
    // marker after it.
    if (!bank || index < 0 || bank->undoResetNext || uint32_t(index) >= bank->undoPosition ||
        uint32_t(index) < bank->undoStepStart || opensStep(bank))
        return false;
    const void *record = bank->undoRecords[size_t(index)];
    if (UndoRecordKind(record) != UNDO_CHANGED ||
        static_cast<const UndoChangeRecord *>(record)->handle != handle)
        return false;
    // An object added or deleted since links into the object's block or
    // out of it, and its undo and redo take those links out and put them
    // back where the block stands then, not in the copy: a later change of
    // the object needs a copy of its own, or redo replays the copy before the
    // addition and leaves the added object linked there.
    for (uint32_t i = uint32_t(index) + 1; i < bank->undoPosition; ++i)
        if (const uint16_t kind = UndoRecordKind(bank->undoRecords[i]);
            kind == UNDO_ADDED || kind == UNDO_DELETED)
            return false;
    return true;
}

int ToUndoTreeProc(OBJectKernel *, OBJHANDLE, uint16_t, int32_t *, void *, int32_t, int32_t, int)
{
    return 0;
}

int IsOBJectUndoCopy(OBJectKernel *kernel, OBJHANDLE handle)
{
    return GetOBJectFlag(kernel, handle, OBJF_UNDOCOPY) ? 1 : 0;
}

uint16_t IsOBJectUndoDeleted(OBJectKernel *kernel, OBJHANDLE handle)
{
    return GetOBJectFlag(kernel, handle, OBJF_UNDODELETED) ? 1 : 0;
}

int UndoUndo(OBJectKernel *, OBJHANDLE) { return 0; }

int ToUndoAddNew(OBJectKernel *, OBJHANDLE, OBJHANDLE) { return 0; }

LRESULT UndoProc(OBJectKernel *, OBJHANDLE, OBJHANDLE, uint16_t, uint16_t, WPARAM, LPARAM) { return 0; }

// ---------------------------------------------------------------------------
// Replaying

namespace {

// Keeps in the addition's record where the added object's links stand in
// their holders now, before undo takes them out, so that its redo puts them
// back there. The record's trailer of selection fields moves behind the
// slots. A record that cannot grow has its object's links appended by redo.
void keepBackSlots(OBJectKernel *kernel, uint32_t index, OBJHANDLE h)
{
    BankDesc *bank = kernel->bank;
    void *record = bank->undoRecords[index];
    std::vector<UndoBackSlot> slots = backSlotsOf(kernel, h);
    if (slots.size() > UINT16_MAX)
        slots.clear();
    const size_t own = ownSize(record);
    const std::vector<UndoHolderState> states = statesOf(bank, record, own);
    const size_t slotsSize = slots.size() * sizeof(UndoBackSlot);
    const size_t size = sizeof(UndoObjectRecord) + slotsSize + UndoHolderTrailerSize(states);
    if (HeapSize(bank->heap, 0, record) != size) {
        void *resized = HeapReAlloc(bank->heap, HEAP_ZERO_MEMORY, record, size);
        if (!resized) {
            static_cast<UndoObjectRecord *>(record)->backSlots = 0;
            if (own > sizeof(UndoObjectRecord))
                UndoWriteHolderTrailer(static_cast<char *>(record) + sizeof(UndoObjectRecord), states);
            return;
        }
        bank->undoRecords[index] = record = resized;
    }
    auto *r = static_cast<UndoObjectRecord *>(record);
    r->backSlots = uint16_t(slots.size());
    char *at = static_cast<char *>(record) + sizeof *r;
    if (slotsSize)
        std::memcpy(at, slots.data(), slotsSize);
    UndoWriteHolderTrailer(at + slotsSize, states);
}

// The lists that a replayed record's objects leave are computed once at the
// step's end (finishStep, with the holders the work noted).
struct DeferredListUpkeep {
    OBJectKernel *kernel;
    explicit DeferredListUpkeep(OBJectKernel *k) : kernel(k) { SetListUpkeepDeferred(kernel, true); }
    ~DeferredListUpkeep() { SetListUpkeepDeferred(kernel, false); }
    DeferredListUpkeep(const DeferredListUpkeep &) = delete;
    DeferredListUpkeep &operator=(const DeferredListUpkeep &) = delete;
};

// Replays a record: undo takes an addition's object away and brings a
// deletion's back, redo the reverse; either exchanges a changed block with
// its copy. Undo first keeps, in the addition's record at the index, where
// the object's links stand.
void replayRecord(OBJectKernel *kernel, const void *record, StepWork &work, bool undo, uint32_t index)
{
    const DeferredListUpkeep deferred(kernel);
    const uint16_t kind = UndoRecordKind(record);
    if (kind == UNDO_CHANGED) {
        const auto *r = static_cast<const UndoChangeRecord *>(record);
        if (headOf(kernel, r->handle) && isHidden(headOf(kernel, r->copy))) {
            if (std::none_of(work.heightsBefore.begin(), work.heightsBefore.end(),
                             [&](const auto &k) { return k.first == r->handle; }))
                work.heightsBefore.emplace_back(r->handle, heightRangeOf(kernel, r->handle));
            if (exchangeBlocks(kernel, r->handle, r->copy))
                work.acted = true;
            noteExchanged(work, r->handle, r->copy);
        }
        return;
    }
    if (kind != UNDO_ADDED && kind != UNDO_DELETED)
        return;
    const auto *r = static_cast<const UndoObjectRecord *>(record);
    const OBJHANDLE h = r->handle;
    const OBJectHead *head = headOf(kernel, h);
    if ((kind == UNDO_ADDED) == undo) {
        if (!head || isHidden(head))
            return;
        if (undo)
            keepBackSlots(kernel, index, h);
        noteRelinking(kernel, work, h);
        hideObject(kernel, h);
        noteTouched(kernel, work, h);
        work.acted = true;
    } else if (isHidden(head)) {
        noteRelinking(kernel, work, h);
        // The record's kept slots stand behind its fields.
        showObject(kernel, h, reinterpret_cast<const UndoBackSlot *>(r + 1), r->backSlots);
        noteTouched(kernel, work, h);
        work.shown.push_back(h);
        work.acted = true;
    }
}

void *undoOne(OBJectKernel *kernel, StepWork &work)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank || bank->undoPosition == 0)
        return nullptr;
    const uint32_t index = bank->undoPosition - 1;
    const uint16_t kind = UndoRecordKind(bank->undoRecords[index]);
    if (kind == UNDO_STEP)
        return bank->undoRecords[index];
    // A changed block is exchanged with the position moved over its record.
    if (kind == UNDO_CHANGED)
        bank->undoPosition = index;
    replayRecord(kernel, bank->undoRecords[index], work, true, index);
    bank->undoPosition = index;
    // The record may have moved.
    return bank->undoRecords[index];
}

void *redoOne(OBJectKernel *kernel, StepWork &work)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank || bank->undoPosition == 0 || bank->undoPosition > bank->undoEnd)
        return nullptr;
    void *record = bank->undoRecords[bank->undoPosition - 1];
    if (UndoRecordKind(record) == UNDO_STEP)
        return record;
    replayRecord(kernel, record, work, false, 0);
    // The last record of the branch was redone: the position stays at the
    // end.
    if (bank->undoPosition >= bank->undoEnd)
        return nullptr;
    ++bank->undoPosition;
    return bank->undoRecords[bank->undoPosition - 1];
}

// Frees a record: the object that a record of kind `gone` names goes for
// good, and the copy of a changed block with it.
void freeRecord(OBJectKernel *kernel, void *record, uint16_t gone)
{
    if (UndoRecordKind(record) == gone)
        finalFree(kernel, static_cast<const UndoObjectRecord *>(record)->handle);
    else if (UndoRecordKind(record) == UNDO_CHANGED)
        freeCopy(kernel, static_cast<const UndoChangeRecord *>(record)->copy);
    if (record)
        HeapFree(kernel->bank->heap, 0, record);
}

// Frees the records from `from` up to `end` (within the history).
uint32_t freeRecords(OBJectKernel *kernel, uint32_t from, uint32_t end, uint16_t gone)
{
    BankDesc *bank = kernel->bank;
    end = std::min<uint32_t>(end, uint32_t(bank->undoRecords.size()));
    for (uint32_t i = from; i < end; ++i) {
        freeRecord(kernel, bank->undoRecords[i], gone);
        bank->undoRecords[i] = nullptr;
    }
    return end;
}

// The records after the position: the redo branch.
void freeRedoRecords(OBJectKernel *kernel)
{
    BankDesc *bank = kernel->bank;
    // Records of the open step past where it set steps to redo aside hold
    // no state a copy was saved in, and those steps may yet come back.
    const bool openStepOnly = !bank->undoSetAside.empty() && bank->undoPosition >= bank->undoSetAsideAt;
    const uint32_t end = freeRecords(kernel, bank->undoPosition, bank->undoEnd, UNDO_ADDED);
    if (end > bank->undoPosition && !openStepOnly)
        noteCut(bank, int64_t(bank->undoPosition) - 1);
    bank->undoRecords.resize(std::min<size_t>(bank->undoPosition, bank->undoRecords.size()));
    bank->undoEnd = bank->undoPosition;
    dropLayoutsFrom(bank, bank->undoPosition);
    if (end > bank->undoPosition)
        UndoCheckSelectionFields(kernel);
}

// The redo branch set aside by the step being recorded goes for good.
void freeSetAside(OBJectKernel *kernel)
{
    BankDesc *bank = kernel->bank;
    if (bank->undoSetAside.empty())
        return;
    std::vector<void *> records;
    records.swap(bank->undoSetAside);
    bank->undoSetAsideLayouts.clear();
    noteCut(bank, int64_t(bank->undoSetAsideAt) - 1);
    for (void *record : records)
        freeRecord(kernel, record, UNDO_ADDED);
    UndoCheckSelectionFields(kernel);
}

// The first record of a step takes the redo branch out of the list but
// keeps it: the step may yet come to nothing. Only one branch is kept; one
// left behind by a step replayed while another was recorded goes at once.
void setAsideRedo(OBJectKernel *kernel)
{
    BankDesc *bank = kernel->bank;
    const uint32_t at = bank->undoPosition;
    if (at >= bank->undoEnd)
        return;
    if (!bank->undoSetAside.empty()) {
        freeRedoRecords(kernel);
        return;
    }
    const uint32_t end = std::min<uint32_t>(bank->undoEnd, uint32_t(bank->undoRecords.size()));
    try {
        std::vector<void *> records(bank->undoRecords.begin() + at, bank->undoRecords.begin() + end);
        std::vector<BankUndoLayouts> layouts;
        for (const BankUndoLayouts &k : bank->undoLayouts)
            if (k.step >= at)
                layouts.push_back(k);
        bank->undoSetAside = std::move(records);
        bank->undoSetAsideLayouts = std::move(layouts);
    } catch (const std::bad_alloc &) {
        freeRedoRecords(kernel);
        return;
    }
    bank->undoSetAsideAt = at;
    bank->undoRecords.resize(at);
    bank->undoEnd = at;
    dropLayoutsFrom(bank, at);
}

// The records of the step being recorded are gone: the redo branch it set
// aside comes back when the history stands where it was taken out, and goes
// for good otherwise.
void settleSetAside(OBJectKernel *kernel)
{
    BankDesc *bank = kernel->bank;
    if (bank->undoSetAside.empty())
        return;
    if (bank->undoPosition != bank->undoSetAsideAt || bank->undoEnd != bank->undoPosition ||
        bank->undoRecords.size() != bank->undoPosition) {
        freeSetAside(kernel);
        return;
    }
    try {
        bank->undoRecords.insert(bank->undoRecords.end(), bank->undoSetAside.begin(),
                                 bank->undoSetAside.end());
        bank->undoLayouts.insert(bank->undoLayouts.end(), bank->undoSetAsideLayouts.begin(),
                                 bank->undoSetAsideLayouts.end());
    } catch (const std::bad_alloc &) {
        bank->undoRecords.resize(bank->undoPosition);
        dropLayoutsFrom(bank, bank->undoPosition);
        freeSetAside(kernel);
        return;
    }
    bank->undoEnd = uint32_t(bank->undoRecords.size());
    bank->undoSetAside.clear();
    bank->undoSetAsideLayouts.clear();
}

// The first step marker from record i on, by `dir`, while i stays in
// [lo, end); an empty slot ends the search.
UndoStepInfo stepFrom(const BankDesc *bank, int64_t i, int64_t lo, int64_t end, int dir)
{
    for (; bank && i >= lo && i < end; i += dir) {
        const uint16_t kind = kindAt(bank, uint32_t(i));
        if (kind == 0)
            break;
        if (kind == UNDO_STEP)
            return {codeAt(bank, uint32_t(i)), int32_t(i)};
    }
    return {0, -1};
}

// The blocks that the end of a step's replay writes besides its records'
// objects, as they stand before it: the lists whose fields it gives back,
// the selection list, the lists whose layouts it gives back, and the
// exchanged objects and everything they link with. Taken only when no
// record changed anything, to tell whether the end did.
class EndOfStepBlocks {
public:
    EndOfStepBlocks(OBJectKernel *kernel, const StepWork &work, const std::vector<UndoHolderState> &states,
                    uint32_t step)
        : kernel_(kernel)
    {
        std::unordered_set<OBJHANDLE> handles;
        for (const UndoHolderState &s : states)
            handles.insert(s.holder);
        if (const OBJHANDLE list = UndoSelectionList(kernel))
            handles.insert(list);
        if (const std::vector<BankUndoLayout> *kept = layoutsOf(bankOf(kernel), step, false))
            for (const BankUndoLayout &l : *kept)
                handles.insert(l.holder);
        for (const auto &[h, other] : work.exchanged)
            for (const OBJHANDLE block : {h, other}) {
                handles.insert(block);
                for (const OBJectRef &ref : slotsOf(kernel, block))
                    handles.insert(ref.target);
            }
        for (const OBJHANDLE h : handles)
            blocks_.emplace_back(h, bytesOf(h));
    }

    bool changed() const
    {
        return std::any_of(blocks_.begin(), blocks_.end(),
                           [this](const auto &b) { return bytesOf(b.first) != b.second; });
    }

private:
    std::string bytesOf(OBJHANDLE h) const
    {
        const OBJectHead *head = headOf(kernel_, h);
        return head ? std::string(reinterpret_cast<const char *>(head), head->size) : std::string();
    }

    OBJectKernel *kernel_;
    std::vector<std::pair<OBJHANDLE, std::string>> blocks_;
};

} // namespace

void *Undo_One(OBJectKernel *kernel)
{
    const ReplayingSteps replaying(bankOf(kernel));
    StepWork work;
    void *record = undoOne(kernel, work);
    if (record)
        finishStep(kernel, work, nullptr);
    return record;
}

void *Redo_One(OBJectKernel *kernel)
{
    const ReplayingSteps replaying(bankOf(kernel));
    StepWork work;
    void *record = redoOne(kernel, work);
    finishStep(kernel, work, nullptr);
    return record;
}

void Undo_DropSince(OBJectKernel *kernel, int position)
{
    SettleAllSlots(kernel);
    BankDesc *bank = bankOf(kernel);
    if (!bank)
        return;
    const ReplayingSteps replaying(bank);
    StepWork work;
    while (Undo_GetPositionCurStep(kernel) > position && kindAt(bank, bank->undoPosition - 1) != UNDO_STEP)
        if (!undoOne(kernel, work))
            break;
    finishStep(kernel, work, nullptr);
    freeRedoRecords(kernel);
    settleSetAside(kernel);
}

// A step is undone as a whole; then the links of its exchanged blocks are
// made whole and the lists get back the fields they had before it, which
// its first record keeps. Its marker keeps the fields it leaves.
int Undo_Undo(OBJectKernel *kernel, bool *changed)
{
    PutIfAsked(changed, false);
    SettleAllSlots(kernel);
    BankDesc *bank = bankOf(kernel);
    if (!bank || bank->undoPosition == 0)
        return 0;
    const ReplayingSteps replaying(bank);
    bank->undoPendingLayouts.clear();
    // A step recorded up to here is left behind open: the steps it set aside
    // could no longer follow the position.
    freeSetAside(kernel);
    if (kindAt(bank, bank->undoPosition - 1) == UNDO_STEP) {
        keepStatesIn(kernel, bank->undoPosition - 1);
        --bank->undoPosition;
    }
    StepWork work;
    const void *first = nullptr;
    while (bank->undoPosition > 0 && kindAt(bank, bank->undoPosition - 1) != UNDO_STEP)
        first = undoOne(kernel, work);
    const std::vector<UndoHolderState> before =
        first ? statesOf(bank, first, ownSize(first)) : std::vector<UndoHolderState>{};
    std::optional<EndOfStepBlocks> end;
    if (changed && !work.acted)
        end.emplace(kernel, work, before, bank->undoPosition);
    finishStep(kernel, work, first ? &before : nullptr);
    swapLayouts(kernel, bank->undoPosition, work);
    PutIfAsked(changed, work.acted || (end && end->changed()));
    return 1;
}

// The mirror: the lists get the fields that the step's marker keeps, and the
// step's first record the fields it leaves.
int Undo_Redo(OBJectKernel *kernel, bool *changed)
{
    PutIfAsked(changed, false);
    SettleAllSlots(kernel);
    BankDesc *bank = bankOf(kernel);
    if (!bank || bank->undoPosition >= bank->undoEnd)
        return 0;
    const ReplayingSteps replaying(bank);
    bank->undoPendingLayouts.clear();
    if (kindAt(bank, bank->undoPosition) == UNDO_STEP) {
        ++bank->undoPosition;
        return 1;
    }
    keepStatesIn(kernel, bank->undoPosition);
    const uint32_t step = bank->undoPosition;
    ++bank->undoPosition;
    StepWork work;
    void *r = redoOne(kernel, work);
    while (r && UndoRecordKind(r) != UNDO_STEP)
        r = redoOne(kernel, work);
    const std::vector<UndoHolderState> after =
        r ? statesOf(bank, r, sizeof(UndoStepRecord)) : std::vector<UndoHolderState>{};
    std::optional<EndOfStepBlocks> end;
    if (changed && !work.acted)
        end.emplace(kernel, work, after, step);
    finishStep(kernel, work, r ? &after : nullptr);
    swapLayouts(kernel, step, work);
    PutIfAsked(changed, work.acted || (end && end->changed()));
    return 1;
}

int Undo_FreeFromCur(OBJectKernel *kernel)
{
    if (!bankOf(kernel))
        return 0;
    freeRedoRecords(kernel);
    settleSetAside(kernel);
    return 1;
}

int Undo_Reset(OBJectKernel *kernel)
{
    SettleAllSlots(kernel);
    BankDesc *bank = bankOf(kernel);
    if (!bank)
        return 0;
    // No step's state can be given back. A copy of the start's (an empty
    // history) is rendered from the document as it stands, as before.
    if (bank->undoPosition > 0 || bank->undoEnd > 0 || !bank->undoSetAside.empty())
        noteCut(bank, -1);
    freeSetAside(kernel);
    Undo_FreeFromCur(kernel);
    freeRecords(kernel, 0, bank->undoPosition, UNDO_DELETED);
    std::vector<void *>().swap(bank->undoRecords);
    bank->undoLayouts.clear();
    bank->undoPendingLayouts.clear();
    bank->undoPosition = bank->undoEnd = bank->undoStepStart = 0;
    BankReleaseHeldSlots(bank);
    UndoCheckSelectionFields(kernel);
    return 1;
}

int Undo_GetPositionCurStep(OBJectKernel *kernel)
{
    const BankDesc *bank = bankOf(kernel);
    return bank ? int(int64_t(bank->undoPosition) - 1) : -1;
}

uint32_t Undo_IsResetNextT(OBJectKernel *kernel)
{
    const BankDesc *bank = bankOf(kernel);
    return bank ? bank->undoResetNext : 0;
}

int Undo_SetResetNext(OBJectKernel *kernel, uint32_t flag)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank)
        return 0;
    bank->undoResetNext = flag;
    return 1;
}

int GoToSavedUndo(OBJectKernel *kernel, int stepIndex, int *out)
{
    int count = 0;
    UndoStepInfo cur = Undo_CurrentStep(kernel);
    int32_t i = hasStep(cur) ? cur.index : 0;
    while (hasStep(cur) && i != stepIndex) {
        if (!Undo_Undo(kernel))
            break;
        ++count;
        cur = Undo_CurrentStep(kernel);
        if (hasStep(cur))
            i = cur.index;
    }
    if (out)
        *out = 1;
    return count;
}

int GoToSavedRedo(OBJectKernel *kernel, int stepIndex, int *out)
{
    int count = 0;
    const UndoStepInfo cur = Undo_CurrentStep(kernel);
    int32_t i = hasStep(cur) ? cur.index : 0;
    UndoStepInfo next = Undo_NextRedoStep(kernel, i);
    while (hasStep(next)) {
        if (!Undo_Redo(kernel))
            break;
        ++count;
        const UndoStepInfo now = Undo_CurrentStep(kernel);
        i = hasStep(now) ? now.index : 0;
        if (i == stepIndex)
            break;
        next = Undo_NextRedoStep(kernel, i);
    }
    if (out)
        *out = 1;
    return count;
}

int CheckIfObjectExists(OBJectKernel *kernel, OBJHANDLE handle) { return headOf(kernel, handle) ? 1 : 0; }

void *ReplaceSelList(OBJectKernel *kernel, OBJHANDLE handle, void *block)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank || handle == 0 || handle >= bank->capacity)
        return nullptr;
    void *old = bank->slots[handle];
    bank->slots[handle] = block;
    ForgetMemberTail(kernel, handle);
    return old;
}

void *LendSelListCopy(OBJectKernel *kernel, OBJHANDLE handle, const void *saved)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank || !saved || handle == 0 || handle >= bank->capacity || !bank->slots[handle])
        return nullptr;
    // A block of the store's own heap: the store may resize or move it while
    // it stands in the slot, as it does any object's block.
    const size_t size = static_cast<const OBJectHead *>(saved)->size;
    if (size < sizeof(OBJectHead))
        return nullptr;
    void *copy = HeapAlloc(bank->heap, 0, size);
    if (!copy)
        return nullptr;
    std::memcpy(copy, saved, size);
    void *held = bank->slots[handle];
    bank->slots[handle] = copy;
    ForgetMemberTail(kernel, handle);
    return held;
}

void ReturnSelList(OBJectKernel *kernel, OBJHANDLE handle, void *held)
{
    BankDesc *bank = bankOf(kernel);
    if (!bank || !held || handle == 0 || handle >= bank->capacity)
        return;
    if (void *lent = bank->slots[handle]; lent && lent != held)
        HeapFree(bank->heap, 0, lent);
    bank->slots[handle] = held;
    ForgetMemberTail(kernel, handle);
}

int CopySelList(HWND window, OBJectKernel *kernel, OBJHANDLE handle)
{
    _WNDRES *rec = GetWndRes(window);
    const OBJectHead *head = headOf(kernel, handle);
    if (!rec || !head)
        return 0;
    const size_t size = OBJectSizeBank(kernel, handle);
    void *copy = std::malloc(size ? size : 1);
    if (!copy)
        return 0;
    std::memcpy(copy, head, size);
    if (rec->selCopy && rec->selCopy != BankLock(kernel->bank, handle))
        std::free(rec->selCopy);
    rec->selCopy = copy;
    return 1;
}

// ---------------------------------------------------------------------------
// Steps

UndoStepInfo Undo_CurrentStep(OBJectKernel *kernel)
{
    const BankDesc *bank = bankOf(kernel);
    if (!bank || bank->undoPosition == 0 || kindAt(bank, bank->undoPosition - 1) != UNDO_STEP)
        return {0, -1};
    return {codeAt(bank, bank->undoPosition - 1), int32_t(bank->undoPosition - 1)};
}

UndoStepInfo Undo_PreviousStep(OBJectKernel *kernel, int32_t before)
{
    const BankDesc *bank = bankOf(kernel);
    const int64_t size = bank ? int64_t(bank->undoRecords.size()) : 0;
    return stepFrom(bank, std::min<int64_t>(int64_t(before) - 1, size - 1), 1, size, -1);
}

UndoStepInfo Undo_NextRedoStep(OBJectKernel *kernel, int32_t after)
{
    const BankDesc *bank = bankOf(kernel);
    const int64_t end = bank ? std::min<int64_t>(bank->undoEnd, int64_t(bank->undoRecords.size())) : 0;
    return stepFrom(bank, std::max<int64_t>(int64_t(after) + 1, 0), 0, end, 1);
}

bool Undo_HasUndoStep(OBJectKernel *kernel) { return hasStep(Undo_CurrentStep(kernel)); }

bool Undo_HasRedoStep(OBJectKernel *kernel)
{
    return hasStep(Undo_NextRedoStep(kernel, Undo_GetPositionCurStep(kernel)));
}

int32_t Undo_KernelUndoStepsCount(OBJectKernel *kernel)
{
    UndoStepInfo s = Undo_CurrentStep(kernel);
    if (s.index < 0)
        return 0;
    int32_t n = 1;
    for (s = Undo_PreviousStep(kernel, s.index); s.index >= 0; s = Undo_PreviousStep(kernel, s.index))
        ++n;
    return n;
}

int32_t Undo_KernelRedoStepsCount(OBJectKernel *kernel)
{
    int32_t n = 0;
    for (UndoStepInfo s = Undo_NextRedoStep(kernel, Undo_GetPositionCurStep(kernel)); s.index >= 0;
         s = Undo_NextRedoStep(kernel, s.index))
        ++n;
    return n;
}

uint16_t Undo_KernelStepWithIndex(OBJectKernel *kernel, int32_t index, int undo)
{
    if (!kernel || index < 0)
        return 0;
    UndoStepInfo s =
        undo ? Undo_CurrentStep(kernel) : Undo_NextRedoStep(kernel, Undo_GetPositionCurStep(kernel));
    for (int32_t k = 0; k < index && s.index >= 0; ++k)
        s = undo ? Undo_PreviousStep(kernel, s.index) : Undo_NextRedoStep(kernel, s.index);
    return s.index >= 0 ? s.code : 0;
}

void GiveOperationHumanName(std::string *text, uint16_t code)
{
    if (text)
        *text = OperationHumanName(code);
}

std::string OperationHumanName(uint16_t code)
{
    struct Caption {
        uint16_t code;
        const char *text;
    };
    static constexpr Caption kCaptions[] = {
        {0, ""},
        {2, "Create Polygon"},
        {3, "Create Polyline"},
        {4, "Create Text"},
        {5, "Create Nail"},
        {6, "Create Legend"},
        {7, "Create Presentation"},
        {8, "Create Layer"},
        {9, "Create Group"},
        {10, "Create Group"},
        {11, "Create Raster Object"},
        {100, "Delete"},
        {101, "Delete Presentation"},
        {102, "Delete Layer"},
        {201, "Grouping"},
        {202, "Ungrouping"},
        {203, "Union"},
        {204, "Intersection"},
        {205, "Xor"},
        {211, "Deleting node"},
        {212, "Joining polylines"},
        {213, "Polyline to polygon"},
        {214, "Complement"},
        {215, "Clip"},
        {216, "Buffering"},
        {217, "Converting To Polygons"},
        {220, "Node dragging"},
        {221, "New node"},
        {222, "Node dragging"},
        {223, "New node"},
        {224, "Text move"},
        {225, "Dragging page"},
        {226, "Dragging raster"},
        {250, "Moving Objects"},
        {251, "Nail Operations"},
        {252, "Transformations"},
        {253, "Reducing"},
        {260, "Change identification"},
        {261, "Change Layer"},
        {280, "Page Setup"},
        {301, "Paste Text"},
        {302, "Paste Bitmap"},
        {305, "Cut"},
        {330, "Polyline continuing"},
        {331, "Setting polyline length"},
        {400, "Import from OS MasterMap file"},
    };
    for (const Caption &c : kCaptions)
        if (c.code == code)
            return c.text;
    return "Unrecognized Operation";
}

void Undo_SendCaptions(HWND window, OBJectKernel *kernel)
{
    if (!window)
        return;
    const bool deferred = Undo_IsResetNextT(kernel) != 0;
    const UndoStepInfo undo = Undo_CurrentStep(kernel);
    const UndoStepInfo redo = Undo_NextRedoStep(kernel, Undo_GetPositionCurStep(kernel));
    SendMessageA(window, MAPN_UNDOREDOCAPTION, MAPN_UNDO, deferred ? 0 : LPARAM(undo.code));
    SendMessageA(window, MAPN_UNDOREDOCAPTION, MAPN_REDO, deferred ? 0 : LPARAM(redo.code));
}

void Undo_SendState(HWND window, WPARAM enable, LPARAM command)
{
    if (window)
        SendMessageA(window, MAPN_UNDOREDOSTATE, enable, command);
}

void Undo_ClipboardCheck(HWND window, OBJectKernel *kernel)
{
    const _WNDRES *rec = GetWndRes(window);
    BankDesc *bank = bankOf(kernel);
    if (!rec || !bank)
        return;
    // The states the history can give back: up to the position, and not
    // past where records were freed since the last check.
    int64_t kept = Undo_GetPositionCurStep(kernel);
    if (bank->undoCutNoted)
        kept = std::min(kept, bank->undoCutKeptLast);
    bank->undoCutNoted = false;
    // Only a selection copy needs the history: a whole-map or page copy is
    // rendered from the map as it stands, and data put on the clipboard at
    // once needs nothing; neither is taken away by an edit.
    if (!HoldsSelectionCopy(*rec) || GetClipboardOwner() != window)
        return;
    // The position is saved as a signed step index (-1: before any record).
    const int64_t saved = int32_t(rec->selCopyUndoPos);
    if (saved <= kept)
        return;
    if (OpenClipboardRetry(window, UNDO_CLIPBOARD_ATTEMPTS, UNDO_CLIPBOARD_INTERVAL_MS)) {
        EmptyClipboard();
        CloseClipboard();
    } else {
        ReportInternalError("Undo: the clipboard stayed locked; its pending copy was not emptied");
    }
    Disable_AllPasteButtons(window);
}

OBJHANDLE Undo_ListSelectedGet(OBJectKernel *kernel, OBJHANDLE undoList)
{
    if (GetOBJectClassID(kernel, undoList) != CLASS_UNDO)
        return 0;
    const char *p = GraphHeadLock(kernel, undoList, UNDO_SELECTED + 4);
    if (!p)
        return 0;
    const int32_t selected = LoadField<int32_t>(p, UNDO_SELECTED);
    return selected == -1 ? 0 : OBJHANDLE(selected);
}

int Undo_RemapListSelected(OBJectKernel *kernel, OBJHANDLE undoList,
                           const std::function<OBJHANDLE(OBJHANDLE)> &newHandleOf)
{
    if (GetOBJectClassID(kernel, undoList) != CLASS_UNDO || !newHandleOf)
        return 0;
    char *p = GraphHeadLock(kernel, undoList, UNDO_SELECTED + 4);
    if (!p)
        return 0;
    const int32_t selected = LoadField<int32_t>(p, UNDO_SELECTED);
    if (selected == -1 || selected == 0)
        return 1;
    const OBJHANDLE now = newHandleOf(OBJHANDLE(selected));
    // A selected object that did not survive leaves no selection.
    StoreField<int32_t>(p, UNDO_SELECTED, now ? int32_t(now) : -1);
    return 1;
}

void Disable_AllPasteButtons(HWND window)
{
    if (window)
        SendMessageA(window, MAPN_PASTESTATE, MAPN_DISABLE, MAPN_PASTE_ALL);
}

// The history of a map window: the commands that reset it tell the window
// of its new captions and command states.
namespace {

OBJectKernel *windowKernel(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec ? rec->kernel : nullptr;
}

int setResetNext(HWND window, uint32_t flag)
{
    OBJectKernel *kernel = windowKernel(window);
    if (!kernel)
        return 0;
    Undo_SetResetNext(kernel, flag);
    Undo_SendCaptions(window, kernel);
    Undo_SendState(window, MAPN_DISABLE, MAPN_REDO);
    Undo_SendState(window, MAPN_DISABLE, MAPN_UNDO);
    return 1;
}

} // namespace

int map_UndoReset(HWND window)
{
    OBJectKernel *kernel = windowKernel(window);
    if (!kernel)
        return 0;
    Undo_Reset(kernel);
    // A pending selection copy was rendered from the history just freed.
    Undo_ClipboardCheck(window, kernel);
    Undo_SendCaptions(window, kernel);
    Undo_SendState(window, MAPN_ENABLE, MAPN_UNDO);
    if (!Undo_HasRedoStep(kernel))
        Undo_SendState(window, MAPN_DISABLE, MAPN_REDO);
    if (!Undo_HasUndoStep(kernel))
        Undo_SendState(window, MAPN_DISABLE, MAPN_UNDO);
    return 1;
}

int map_UndoReset_NextT(HWND window) { return setResetNext(window, 1); }

int map_UndoReset_NextTxxx(HWND window) { return setResetNext(window, 0); }
