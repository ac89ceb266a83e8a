#include "engine/kernel/references.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Slot count and the first slot of the closing run of member links.
struct MemberTail {
    uint32_t held = 0;
    uint32_t tail = 0;
};

// Where a long holder's slots stand by target, so that a link is found
// without reading the slots before it. Every slot the holder had when the
// index was made, and every slot appended since, has a number (its place
// in that sequence); a removed slot's number goes out of use. A Fenwick
// tree counts the numbers in use, which turns a number into its slot (the
// numbers in use before it) and a slot into its number. The numbers of one
// target are chained in slot order. Numbers are left free before the first
// slot and after the last, where most links are added. An insertion where
// no number is free between its neighbours spreads the numbers about it
// over a range with room (the range doubles until one is at most three
// quarters full, so links added one after another at one place cost a few
// moves each); where no range has room, the index is dropped and the next
// look-up makes it again, with more numbers.
// How a slot's link must match the id looked for.
enum class SlotMatch { SameLink, Exact, AnyLink };

bool slotMatches(uint16_t slotId, uint16_t id, SlotMatch match)
{
    return match == SlotMatch::AnyLink ||
           (match == SlotMatch::Exact ? slotId == id : ((slotId ^ id) & REF_IDMASK) == 0);
}

class SlotIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr int32_t kStale = -2;

    uint32_t held() const { return held_; }

    void build(const OBJectRef *refs, uint32_t n)
    {
        // Room before the first slot as well as after the last: holders
        // that put new links first grow at the front.
        const uint32_t front = n / 2 + 16;
        const uint32_t capacity = front + n + n / 2 + 16;
        tree_.assign(size_t(capacity) + 1, 0);
        for (uint32_t i = front + 1; i <= front + n; ++i)
            tree_[i] += 1;
        for (uint32_t i = 1; i <= capacity; ++i)
            if (const uint32_t j = i + (i & (~i + 1)); j <= capacity)
                tree_[j] += tree_[i];
        next_.assign(capacity, kNone);
        prev_.assign(capacity, kNone);
        target_.assign(capacity, 0);
        inUse_.assign(capacity, false);
        for (uint32_t i = 0; i < n; ++i) {
            target_[front + i] = refs[i].target;
            inUse_[front + i] = true;
        }
        first_.clear();
        first_.reserve(n);
        gone_.clear();
        for (uint32_t i = n; i-- > 0;) {
            const uint32_t number = front + i;
            const auto [it, fresh] = first_.try_emplace(refs[i].target, number);
            if (!fresh) {
                next_[number] = it->second;
                prev_[it->second] = number;
                it->second = number;
            }
        }
        held_ = n;
        used_ = front + n;
        lastInserted_ = kNone;
    }

    // The first slot from `from` on naming the target by a link that
    // matches the id; -1 when none, kStale when a slot the index names holds
    // something else.
    template <class Slots>
    int32_t find(const Slots &refs, OBJHANDLE target, uint16_t id, SlotMatch match, uint32_t from) const
    {
        const auto it = first_.find(target);
        if (it == first_.end())
            return -1;
        for (uint32_t number = it->second; number != kNone; number = next_[number]) {
            const uint32_t slot = slotOf(number);
            if (slot < from)
                continue;
            if (slot >= held_ || refs[slot].target != target)
                return kStale;
            if (slotMatches(refs[slot].id, id, match))
                return int32_t(slot);
        }
        return -1;
    }

    // Slot `slot`, which named the target, was removed; false when the
    // index does not fit.
    bool removed(uint32_t slot, OBJHANDLE target)
    {
        if (slot >= held_)
            return false;
        const uint32_t number = numberAt(slot);
        const auto it = first_.find(target);
        if (number >= used_ || it == first_.end() || (prev_[number] == kNone && it->second != number))
            return false;
        if (prev_[number] == kNone) {
            if (next_[number] == kNone)
                first_.erase(it);
            else
                it->second = next_[number];
        } else {
            next_[prev_[number]] = next_[number];
        }
        if (next_[number] != kNone)
            prev_[next_[number]] = prev_[number];
        next_[number] = prev_[number] = kNone;
        lastInserted_ = kNone;
        inUse_[number] = false;
        target_[number] = 0;
        gone_[target] = number;
        add(number, ~uint32_t(0));
        --held_;
        return true;
    }

    // A slot naming the target was inserted at the slot; false when the
    // index cannot take it: no number is free between those of its
    // neighbours (a slot put back where one was removed finds the removed
    // one's number free), or none is left after the last.
    bool inserted(uint32_t slot, OBJHANDLE target)
    {
        if (slot > held_)
            return false;
        // The numbers free between the neighbours: [lowest, after).
        const auto neighbours = [&] {
            return std::pair{slot > 0 ? numberAt(slot - 1) + 1 : 0, slot < held_ ? numberAt(slot) : used_};
        };
        auto [lowest, after] = neighbours();
        if (after == lowest && !(slot == held_ && used_ < capacity())) {
            if (!spreadAround(after))
                return false;
            std::tie(lowest, after) = neighbours();
        }
        // A target put back where it was removed (as undo does) takes its
        // number again, so that those put back around it find theirs.
        const auto gone = gone_.find(target);
        uint32_t number;
        if (gone != gone_.end() && gone->second >= lowest && gone->second < after && !inUse_[gone->second])
            number = gone->second;
        else if (slot == held_ && used_ < capacity())
            number = used_++;
        else if (after > lowest)
            // Links added one after another (or each before the last) use
            // up the free numbers one by one, others halve them.
            number = lastInserted_ != kNone && slot == lastInserted_ + 1 ? lowest
                     : slot == 0 || slot == lastInserted_                ? after - 1
                                                                         : lowest + (after - lowest) / 2;
        else
            return false;
        lastInserted_ = slot;
        if (gone != gone_.end())
            gone_.erase(gone);
        add(number, 1);
        inUse_[number] = true;
        target_[number] = target;
        ++held_;
        const auto [it, fresh] = first_.try_emplace(target, number);
        if (fresh)
            return true;
        // The target's numbers stay in slot order.
        uint32_t before = kNone;
        uint32_t at = it->second;
        while (at != kNone && at < number) {
            before = at;
            at = next_[at];
        }
        next_[number] = at;
        prev_[number] = before;
        if (at != kNone)
            prev_[at] = number;
        if (before == kNone)
            it->second = number;
        else
            next_[before] = number;
        return true;
    }

private:
    uint32_t capacity() const { return uint32_t(next_.size()); }

    // Spreads the numbers in use around `centre` over the smallest range
    // about it that is at most three quarters full, leaving half of its
    // free numbers where a slot goes in before the first of them at or after
    // `centre` (more are likely to follow it there) and the rest evenly
    // between the others; false when even the whole range is too full.
    bool spreadAround(uint32_t centre)
    {
        const uint32_t all = capacity();
        for (uint32_t width = 32;; width *= 2) {
            const uint32_t w = std::min(width, all);
            const uint32_t lo = std::min(centre > w / 2 ? centre - w / 2 : 0, all - w);
            const uint32_t count = slotOf(lo + w) - slotOf(lo);
            if ((uint64_t(count) + 1) * 4 <= uint64_t(w) * 3) {
                spread(lo, lo + w, centre, count);
                return true;
            }
            if (w == all)
                return false;
        }
    }

    // The `count` numbers in use in [lo, hi), in the same order, with a gap
    // before the first at or after `centre`.
    void spread(uint32_t lo, uint32_t hi, uint32_t centre, uint32_t count)
    {
        std::vector<uint32_t> old;
        old.reserve(count);
        for (uint32_t number = lo; number < hi; ++number)
            if (inUse_[number])
                old.push_back(number);
        const size_t free = size_t(std::lower_bound(old.begin(), old.end(), centre) - old.begin());
        const uint32_t gap = std::max<uint32_t>(1, (hi - lo - count) / 2);
        const uint64_t rest = hi - lo - gap;
        std::vector<uint32_t> fresh(old.size());
        for (size_t j = 0; j < old.size(); ++j)
            fresh[j] = lo + uint32_t((2 * j + 1) * rest / (2 * uint64_t(count))) + (j < free ? 0 : gap);
        // Nothing overtakes anything: those that go down go first, from the
        // lowest, then those that go up, from the highest.
        for (size_t j = 0; j < old.size(); ++j)
            if (fresh[j] < old[j])
                moveNumber(old[j], fresh[j]);
        for (size_t j = old.size(); j-- > 0;)
            if (fresh[j] > old[j])
                moveNumber(old[j], fresh[j]);
        if (!fresh.empty())
            used_ = std::max(used_, fresh.back() + 1);
    }

    // The slot numbered `from` takes the free number `to`; no number in use
    // lies between them, so every chain keeps its order.
    void moveNumber(uint32_t from, uint32_t to)
    {
        add(from, ~uint32_t(0));
        add(to, 1);
        target_[to] = target_[from];
        inUse_[to] = true;
        next_[to] = next_[from];
        prev_[to] = prev_[from];
        if (prev_[to] != kNone)
            next_[prev_[to]] = to;
        else
            first_[target_[to]] = to;
        if (next_[to] != kNone)
            prev_[next_[to]] = to;
        next_[from] = prev_[from] = kNone;
        target_[from] = 0;
        inUse_[from] = false;
    }

    void add(uint32_t number, uint32_t delta)
    {
        for (uint32_t i = number + 1; i <= capacity(); i += i & (~i + 1))
            tree_[i] += delta;
    }

    // The numbers in use before the number: its slot.
    uint32_t slotOf(uint32_t number) const
    {
        uint32_t sum = 0;
        for (uint32_t i = number; i > 0; i -= i & (~i + 1))
            sum += tree_[i];
        return sum;
    }

    // The number of the slot: the (slot + 1)th number in use.
    uint32_t numberAt(uint32_t slot) const
    {
        uint32_t at = 0;
        uint32_t left = slot + 1;
        uint32_t stride = 1;
        while (stride * 2 <= capacity())
            stride *= 2;
        for (; stride; stride /= 2)
            if (at + stride <= capacity() && tree_[at + stride] < left) {
                at += stride;
                left -= tree_[at];
            }
        return at;
    }

    uint32_t held_ = 0;
    uint32_t used_ = 0;
    uint32_t lastInserted_ = kNone; // the slot of the last insertion
    std::vector<uint32_t> tree_;    // 1-based
    std::vector<uint32_t> next_, prev_;
    std::vector<OBJHANDLE> target_; // of each number in use
    std::vector<bool> inUse_;
    std::unordered_map<OBJHANDLE, uint32_t> first_;
    std::unordered_map<OBJHANDLE, uint32_t> gone_; // the last number of each target removed
};

} // namespace

namespace {

// The records of every kernel. The drawing thread walks a document while
// the main thread reads it too, and both may make records: one lock.
// A member link taken out of a long holder leaves a hole where it stood
// instead of closing up the slots behind it, which would move half of a big
// layer's slots for each member deleted. The holes are closed up, in one
// pass, before anything else reads or writes the holder's slots: every
// reader finds the slots as closing up one by one would have left them, and
// nothing stored ever holds a hole. Until then the holder's slot count
// still counts its holes (zeroed slots), and the positions that the removal
// path hands out and receives are those of the slots closed up. The slot
// array shrinks as it would have shrunk one removal at a time: its layout
// is noted for the history at the removal that would have shrunk it, and
// the block shrinks when the holes are closed up by a writer or by a
// settling of the whole document (a new undo step, undo, redo, saving,
// copying), never under a reader, which may hold the block's address.
struct SlotHoles {
    std::vector<uint32_t> at; // the holes, ascending
    // The block's size and data offset after the removals one by one.
    uint32_t size = 0;
    uint32_t dataOffset = 0;
    bool shrinks = false; // they differ from the block's
};

struct HolderRecords {
    std::unordered_map<OBJHANDLE, MemberTail> tails;
    std::unordered_map<OBJHANDLE, SlotIndex> indexes;
    std::unordered_map<OBJHANDLE, SlotHoles> holes;
};

// The number of hole records of every kernel: none, and no reader looks.
std::atomic<uint32_t> g_slotHoleRecords{0};

void dropHoleRecords(HolderRecords &table)
{
    g_slotHoleRecords.fetch_sub(uint32_t(table.holes.size()), std::memory_order_relaxed);
    table.holes.clear();
}

struct MemberTailTables {
    std::mutex lock;
    std::unordered_map<const OBJectKernel *, HolderRecords> kernels;
    // The last kernel asked for, so that a run of changes to one document
    // looks up its table once.
    const OBJectKernel *lastKernel = nullptr;
    HolderRecords *lastTable = nullptr;

    HolderRecords *find(const OBJectKernel *kernel, bool make)
    {
        if (kernel == lastKernel && lastTable)
            return lastTable;
        auto it = kernels.find(kernel);
        if (it == kernels.end()) {
            if (!make)
                return nullptr;
            it = kernels.emplace(kernel, HolderRecords{}).first;
        }
        lastKernel = kernel;
        lastTable = &it->second;
        return lastTable;
    }
    void drop(const OBJectKernel *kernel)
    {
        if (const auto it = kernels.find(kernel); it != kernels.end())
            dropHoleRecords(it->second);
        kernels.erase(kernel);
        lastKernel = nullptr;
        lastTable = nullptr;
    }
};

MemberTailTables &memberTails()
{
    static MemberTailTables *tables = new MemberTailTables; // outlives the exit handlers
    return *tables;
}

// The kernel's records, under the tables' lock while this lives; null when
// the kernel has none and none is to be made.
struct LockedRecords {
    std::lock_guard<std::mutex> guard{memberTails().lock};
    HolderRecords *const records;
    LockedRecords(const OBJectKernel *kernel, bool make) : records(memberTails().find(kernel, make)) {}
    explicit operator bool() const { return records != nullptr; }
    HolderRecords *operator->() const { return records; }
    HolderRecords &operator*() const { return *records; }
};

constexpr int32_t kInvalid = int32_t(OBJ_INVALID);

// Recursive tree operations stop descending at this depth: real trees are a
// handful of levels deep, and damaged data must not exhaust the stack.
constexpr int kMaxTreeDepth = 4096;

// A holder whose reference area is consistent with its block; anything else
// (a damaged head) is treated as a bad handle so that no slot is read
// outside the block. Its holes, if any, are left as they are.
OBJectHead *checkedHead(OBJectKernel *kernel, OBJHANDLE handle)
{
    OBJectHead *head = HeadLock(kernel, handle);
    if (!head)
        return nullptr;
    if (head->refOffset < OBJ_HEAD_SIZE || (head->refOffset & 3) || head->refOffset > head->dataOffset ||
        head->dataOffset > head->size || head->refsHeld > (head->dataOffset - head->refOffset) / 8)
        return nullptr;
    return head;
}

OBJectRef *refsOf(OBJectHead *head)
{
    return reinterpret_cast<OBJectRef *>(reinterpret_cast<char *>(head) + head->refOffset);
}

uint32_t capacityOf(const OBJectHead *head) { return (head->dataOffset - head->refOffset) / 8; }

// The record of the holder's holes; null when it has none. The record stays
// where it is until the holder is closed up or forgotten; the slots'
// removals and look-ups run on one thread.
SlotHoles *holesOf(OBJectKernel *kernel, OBJHANDLE holder)
{
    if (!kernel || g_slotHoleRecords.load(std::memory_order_relaxed) == 0)
        return nullptr;
    const LockedRecords table(kernel, false);
    if (!table)
        return nullptr;
    const auto it = table->holes.find(holder);
    return it == table->holes.end() ? nullptr : &it->second;
}

// The slot where slot `slot` of the holder closed up stands among its holes.
uint32_t slotAmongHoles(const std::vector<uint32_t> &holes, uint32_t slot)
{
    size_t lo = 0, hi = holes.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (holes[mid] - mid <= slot)
            lo = mid + 1;
        else
            hi = mid;
    }
    return slot + uint32_t(lo);
}

// The slots of a holder with holes, read as if closed up.
struct SlotsAroundHoles {
    const OBJectRef *refs;
    const std::vector<uint32_t> *holes;
    const OBJectRef &operator[](uint32_t slot) const { return refs[slotAmongHoles(*holes, slot)]; }
};

// Closes up the holder's holes in one pass; the slot array keeps its
// capacity. Holes that no longer fit the holder (its slots were written
// around the reference functions) are dropped.
void closeHolesOf(OBJectKernel *kernel, OBJHANDLE holder, SlotHoles &holes)
{
    OBJectHead *head = checkedHead(kernel, holder);
    if (head && !holes.at.empty() && holes.at.back() < head->refsHeld) {
        OBJectRef *refs = refsOf(head);
        const uint32_t held = head->refsHeld;
        uint32_t to = holes.at.front();
        for (size_t k = 0; k < holes.at.size(); ++k) {
            const uint32_t from = holes.at[k] + 1;
            const uint32_t end = k + 1 < holes.at.size() ? holes.at[k + 1] : held;
            if (end > from) {
                std::memmove(refs + to, refs + from, size_t(end - from) * sizeof(OBJectRef));
                to += end - from;
            }
        }
        std::fill(refs + to, refs + held, OBJectRef{});
        head->refsHeld = to;
    }
    holes.at.clear();
}

constexpr uint32_t kNoShrink = UINT32_MAX;

// Closes up the holder's holes; the block does not move. The record goes
// when no shrink waits, or when `withShrink` takes the shrink along: then
// the block size that it leaves, else kNoShrink.
uint32_t closeUpRecord(OBJectKernel *kernel, OBJHANDLE holder, bool withShrink)
{
    if (!kernel || g_slotHoleRecords.load(std::memory_order_relaxed) == 0)
        return kNoShrink;
    const LockedRecords table(kernel, false);
    if (!table)
        return kNoShrink;
    const auto it = table->holes.find(holder);
    if (it == table->holes.end())
        return kNoShrink;
    closeHolesOf(kernel, holder, it->second);
    const uint32_t size = it->second.shrinks ? it->second.size : kNoShrink;
    if (it->second.shrinks && !withShrink)
        return kNoShrink;
    table->holes.erase(it);
    g_slotHoleRecords.fetch_sub(1, std::memory_order_relaxed);
    return size;
}

// Closes up the holder's holes; the block does not move, so that a reader
// that holds its address may read on. A shrink that is due waits for a
// writer.
void closeUpHoles(OBJectKernel *kernel, OBJHANDLE holder) { closeUpRecord(kernel, holder, false); }

// Closes up the holder's holes and gives its block the size that the
// removals one by one would have left: one resize that lands there (on the
// floor of its slots and data space when that is where they ended).
void settleHolder(OBJectKernel *kernel, OBJHANDLE holder)
{
    const uint32_t size = closeUpRecord(kernel, holder, true);
    const OBJectHead *head = size != kNoShrink ? checkedHead(kernel, holder) : nullptr;
    if (!head || size >= head->size)
        return;
    auto lands = [&](int64_t delta) {
        return ResizedBlockSize(head, head->size, head->dataOffset, head->refsHeld, int32_t(delta), false) ==
               int64_t(size);
    };
    const int64_t delta = int64_t(size) - int64_t(head->size);
    if (lands(delta))
        ReSizeOBJExported(kernel, holder, int32_t(delta), 0);
    else if (lands(-int64_t(head->size)))
        ReSizeOBJExported(kernel, holder, -int32_t(head->size), 0);
}

// checkedHead with the holder's holes closed up: what every reader sees.
OBJectHead *holderHead(OBJectKernel *kernel, OBJHANDLE handle)
{
    closeUpHoles(kernel, handle);
    return checkedHead(kernel, handle);
}

// Runs f(slot, ref) on the holder's slots from the last to the first, its
// head read again for each, as f may change the holder: a slot that f's
// changes took away is passed over, and the walk ends with the holder.
template <class F>
void eachSlotBackward(OBJectKernel *kernel, OBJHANDLE holder, F f)
{
    OBJectHead *head = holderHead(kernel, holder);
    for (int64_t i = head ? int64_t(head->refsHeld) - 1 : -1; i >= 0; --i) {
        head = holderHead(kernel, holder);
        if (!head)
            return;
        if (i < int64_t(head->refsHeld))
            f(int32_t(i), refsOf(head)[i]);
    }
}

bool sameLink(uint16_t a, uint16_t b) { return ((a ^ b) & REF_IDMASK) == 0; }

OBJectCompareProc compareOf(const OBJectHead *head)
{
    const OBJectClassDescr *d = ClassDescrByIndex(head->classIndex);
    return d ? d->compare : nullptr;
}

uint32_t classSlotsOf(const OBJectHead *head)
{
    const OBJectClassDescr *d = ClassDescrByIndex(head->classIndex);
    return d ? d->slots : 0;
}

// The first of the count slots from `from` on that names the target by a
// link that matches the id; -1 when none.
template <class Slots>
int32_t scanForSlot(const Slots &refs, uint32_t count, uint16_t id, OBJHANDLE target, SlotMatch match,
                    uint32_t from)
{
    for (uint32_t i = from; i < count; ++i)
        if (refs[i].target == target && slotMatches(refs[i].id, id, match))
            return int32_t(i);
    return -1;
}

// Holders with fewer slots are searched slot by slot. Builds with
// assertions index every holder of a few slots and check each answer of an
// index against a search of the slots, so that the tests try the index on
// every path that writes slots (objects that name only their layer or group
// go without one: an index for each would cost the tests' large documents
// more memory than they have).
#ifdef NDEBUG
constexpr uint32_t kSlotIndexFrom = 64;
#else
constexpr uint32_t kSlotIndexFrom = 4;
#endif

// scanForSlot over the holder's slots, through its index when it is long.
int32_t lookUpSlot(OBJectKernel *kernel, OBJHANDLE holder, OBJectHead *head, uint16_t id, OBJHANDLE target,
                   SlotMatch match, uint32_t from)
{
    const OBJectRef *refs = refsOf(head);
    // A holder with holes answers from its index, which counts the slots
    // closed up; one without an index that fits is closed up first.
    if (const SlotHoles *holes = holesOf(kernel, holder);
        holes && !holes->at.empty() && holes->at.back() < head->refsHeld) {
        const SlotsAroundHoles slots{refs, &holes->at};
        const uint32_t live = head->refsHeld - uint32_t(holes->at.size());
        int32_t slot = SlotIndex::kStale;
        {
            const LockedRecords table(kernel, true);
            auto &indexes = table->indexes;
            if (const auto it = indexes.find(holder); it != indexes.end() && it->second.held() == live)
                slot = it->second.find(slots, target, id, match, from);
        }
        if (slot != SlotIndex::kStale) {
            assert(slot == scanForSlot(slots, live, id, target, match, from) &&
                   "a holder's slot index is out of date");
            return slot;
        }
        closeUpHoles(kernel, holder);
    }
    const uint32_t held = head->refsHeld;
    if (held < kSlotIndexFrom || !kernel)
        return scanForSlot(refs, held, id, target, match, from);
    int32_t slot = -1;
    {
        const LockedRecords table(kernel, true);
        auto &indexes = table->indexes;
        try {
            const auto [it, fresh] = indexes.try_emplace(holder);
            SlotIndex &index = it->second;
            if (fresh || index.held() != held)
                index.build(refs, held);
            slot = index.find(refs, target, id, match, from);
            if (slot == SlotIndex::kStale) {
                index.build(refs, held);
                slot = index.find(refs, target, id, match, from);
            }
        } catch (const std::bad_alloc &) {
            indexes.erase(holder);
            slot = SlotIndex::kStale;
        }
    }
    if (slot == SlotIndex::kStale)
        return scanForSlot(refs, held, id, target, match, from);
    assert(slot == scanForSlot(refs, held, id, target, match, from) &&
           "a holder's slot index is out of date");
    return slot;
}

// Slot index of the first reference to target with the same link; -1 when
// none. Ignores the target's flags.
int32_t findSlot(OBJectKernel *kernel, OBJHANDLE holder, OBJectHead *head, uint16_t id, OBJHANDLE target)
{
    return lookUpSlot(kernel, holder, head, id, target, SlotMatch::SameLink, 0);
}

// The other side of a paired link is read whole only when it is short.
constexpr uint32_t kPairCountLimit = 64;

// findSlot for a paired link: when the target's slots name the holder back
// (with the partner link) exactly once more than the holder's slots that are
// already gone, the holder has one slot of the target, and it is looked for
// from the end, where the latest links stand. Anything else is looked for
// from the start.
int32_t findPairedSlot(OBJectKernel *kernel, OBJectHead *head, OBJHANDLE holder, uint16_t id,
                       OBJHANDLE target, uint32_t gone)
{
    // A long holder finds the slot through its index wherever it stands.
    if (head->refsHeld > std::max(kPairCountLimit, kSlotIndexFrom))
        return findSlot(kernel, holder, head, id, target);
    if ((id & REF_PAIRED) && target != holder) {
        const OBJectHead *th = holderHead(kernel, target);
        if (th && th->refsHeld <= kPairCountLimit) {
            uint32_t back = 0;
            const OBJectRef *t = refsOf(const_cast<OBJectHead *>(th));
            for (uint32_t i = 0; i < th->refsHeld; ++i)
                if (t[i].target == holder && sameLink(t[i].id, uint16_t(id ^ 1)))
                    ++back;
            if (back + gone == 1) {
                // A pair left half made (a link retagged between paired and
                // one-way ids) can break the count: the answer from the end
                // holds only when no earlier slot has the same link.
                const OBJectRef *refs = refsOf(head);
                int32_t last = -1;
                for (uint32_t i = head->refsHeld; i-- > 0;)
                    if (refs[i].target == target && sameLink(refs[i].id, id)) {
                        if (last >= 0) {
                            last = -1;
                            break;
                        }
                        last = int32_t(i);
                    }
                if (last >= 0)
                    return last;
            }
        }
    }
    return findSlot(kernel, holder, head, id, target);
}

// findSlot for a holder in mode 2: its slots are in ascending target order
// (an insertion out of order drops the mode), so a binary search finds the
// run of the target's slots.
int32_t findSortedByHandle(OBJectHead *head, uint16_t id, OBJHANDLE target)
{
    const OBJectRef *refs = refsOf(head);
    const OBJectRef *end = refs + head->refsHeld;
    const OBJectRef *it =
        std::lower_bound(refs, end, target, [](const OBJectRef &r, OBJHANDLE t) { return r.target < t; });
    for (; it != end && it->target == target; ++it)
        if (sameLink(it->id, id))
            return int32_t(it - refs);
    return -1;
}

// Holders with fewer slots are read whole: their walks are short anyway.
// Builds with assertions keep a record for every holder and check it at
// every use, so that the tests try the record on every path that writes
// slots.
#ifdef NDEBUG
constexpr uint32_t kMemberTailFrom = 32;
#else
constexpr uint32_t kMemberTailFrom = 0;
#endif

bool isMemberLink(uint16_t id) { return RefMatchesFilter(id, REF_FILTER_LINK_FORWARD); }

// True when no forward member link passes the filter.
bool passesNoMember(uint16_t filter)
{
    if (filter == 0)
        return false;
    if (!(filter & REF_FILTER_BITS))
        return !isMemberLink(uint16_t(filter & REF_IDMASK));
    return (filter & REF_FILTER_DIRECTION) && !(filter & 1);
}

// The first slot of the run of member links that closes the holder's
// slots: its slot count when the last slot is none.
uint32_t memberTail(OBJectKernel *kernel, OBJHANDLE holder, const OBJectHead *head)
{
    const uint32_t held = head->refsHeld;
    if (held < kMemberTailFrom)
        return held;
    const LockedRecords table(kernel, true);
    auto &holders = table->tails;
    const OBJectRef *refs = refsOf(const_cast<OBJectHead *>(head));
    if (const auto it = holders.find(holder);
        it != holders.end() && it->second.held == held && it->second.tail <= held) {
#ifndef NDEBUG
        for (uint32_t i = it->second.tail; i < held; ++i)
            assert(isMemberLink(refs[i].id) && "a holder's record of its member links is out of date");
#endif
        return it->second.tail;
    }
    uint32_t tail = held;
    while (tail > 0 && isMemberLink(refs[tail - 1].id))
        --tail;
    holders[holder] = MemberTail{held, tail};
    return tail;
}

// The record of a holder whose slots were `held` before a change, for
// updating (under the lock); none (and the record forgotten) when it no
// longer fits.
MemberTail *tailToUpdate(HolderRecords *table, OBJHANDLE holder, uint32_t held)
{
    if (!table)
        return nullptr;
    auto &holders = table->tails;
    const auto it = holders.find(holder);
    if (it == holders.end())
        return nullptr;
    if (it->second.held != held || it->second.tail > held) {
        holders.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The holder's slot index, kept or dropped after a change of slots that
// were `held` before it; update tells whether the change fits the index.
template <class Update>
void indexChanged(HolderRecords *table, OBJHANDLE holder, uint32_t held, Update update)
{
    if (!table)
        return;
    const auto it = table->indexes.find(holder);
    if (it != table->indexes.end() && (it->second.held() != held || !update(it->second)))
        table->indexes.erase(it);
}

void tailInserted(OBJectKernel *kernel, OBJHANDLE holder, uint32_t held, uint32_t pos, uint16_t id,
                  OBJHANDLE target)
{
    const std::lock_guard<std::mutex> guard(memberTails().lock);
    HolderRecords *table = memberTails().find(kernel, false);
    indexChanged(table, holder, held, [&](SlotIndex &index) { return index.inserted(pos, target); });
    MemberTail *t = tailToUpdate(table, holder, held);
    if (!t)
        return;
    if (pos < t->tail)
        ++t->tail;
    else if (!isMemberLink(id))
        t->tail = pos + 1;
    t->held = held + 1;
}

void tailRemoved(OBJectKernel *kernel, OBJHANDLE holder, uint32_t held, uint32_t n, OBJHANDLE target)
{
    const std::lock_guard<std::mutex> guard(memberTails().lock);
    HolderRecords *table = memberTails().find(kernel, false);
    indexChanged(table, holder, held, [&](SlotIndex &index) { return index.removed(n, target); });
    MemberTail *t = tailToUpdate(table, holder, held);
    if (!t)
        return;
    if (n < t->tail)
        --t->tail;
    t->held = held - 1;
}

// The first slot from `from` on, stepping by `step` (1 or -1), whose link
// passes the filter: its target, and its index in *pos (`missing` there when
// no slot matches). A forward walk ends before `end` when one is given.
OBJHANDLE scanReferences(OBJectHead *head, int64_t from, int step, uint16_t filter, int32_t *pos,
                         int32_t missing, int64_t end = -1)
{
    const OBJectRef *refs = refsOf(head);
    if (end < 0 || end > int64_t(head->refsHeld))
        end = head->refsHeld;
    for (int64_t i = from; i >= 0 && i < end; i += step)
        if (RefMatchesFilter(refs[i].id, filter)) {
            if (pos)
                *pos = int32_t(i);
            return refs[i].target;
        }
    if (pos)
        *pos = missing;
    return 0;
}

// The holder's references whose links pass the filter, copied out so that
// the caller may change the holder while it walks them.
std::vector<OBJectRef> matchingReferences(OBJectHead *head, uint16_t filter)
{
    std::vector<OBJectRef> matching;
    const OBJectRef *refs = refsOf(head);
    for (uint32_t i = 0; i < head->refsHeld; ++i)
        if (RefMatchesFilter(refs[i].id, filter))
            matching.push_back(refs[i]);
    return matching;
}

// Comparison of two slots of a holder (ordering checks and sorting).
int compareSlots(OBJectKernel *kernel, OBJectCompareProc compare, const OBJectRef *a, const OBJectRef *b)
{
    if (a->target == 0)
        return -2;
    if (b->target == 0)
        return 2;
    if (!compare)
        return 0;
    const int r = compare(kernel, a->id, a->target, b->id, b->target);
    if (r == OBJ_COMPARE_EQUALKEYS)
        return a < b ? -1 : 1;
    return r;
}

// The nodes of the current path of a walk: a child already on it closes a
// cycle (damaged data) and is not descended into.
struct PathGuard {
    std::unordered_set<OBJHANDLE> onPath;
    int depth = 0;

    bool enter(OBJHANDLE node)
    {
        if (depth >= kMaxTreeDepth || !onPath.insert(node).second)
            return false;
        ++depth;
        return true;
    }
    void leave(OBJHANDLE node)
    {
        onPath.erase(node);
        --depth;
    }
};

// Shrinks the slot array after the removal of a link of the id when enough
// of it is free.
bool shrinkSlots(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return false;
    const uint32_t capacity = capacityOf(head);
    const uint32_t keep = std::max(head->refsHeld, classSlotsOf(head));
    if (capacity <= 1 || keep >= capacity)
        return true;
    const uint32_t free = capacity - keep;
    if (free <= capacity / 4 + 1)
        return true;
    Undo_NoteListResize(kernel, holder, id);
    return ReSizeOBJExported(kernel, holder, -int32_t(8 * free), 0) != 0;
}

// Grows a full slot array by a quarter and one slot for a link of the id,
// its layout noted for the history first; false for a bad holder or when it
// cannot grow.
bool roomForOneSlot(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id)
{
    const OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return false;
    if (head->refsHeld != capacityOf(head))
        return true;
    const int32_t growth = int32_t(8 * (head->refsHeld / 4 + 1));
    Undo_NoteListResize(kernel, holder, id);
    return ReSizeOBJExported(kernel, holder, growth, 0) != 0;
}

uint32_t insertOne(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t requested,
                   bool notifyTarget)
{
    const OBJectHead *targetHead = HeadLock(kernel, target);
    if (!targetHead) {
        KernelBadHandleError(target);
        return OBJ_INVALID;
    }
    if (targetHead->flags & OBJF_DELETED) {
        KernelInternalError("You can't add reference to deleted object");
        return OBJ_INVALID;
    }
    settleHolder(kernel, holder);
    OBJectHead *head = holderHead(kernel, holder);
    if (!head) {
        KernelBadHandleError(holder);
        return OBJ_INVALID;
    }
    // A deleted object goes with the last link to it, without giving back
    // links of its own: one made now would leave its target counting a
    // holder that no longer exists (and a paired one would name it).
    if (head->flags & OBJF_DELETED) {
        KernelInternalError("You can't add reference to deleted object");
        return OBJ_INVALID;
    }
    const uint16_t mode = head->flags & OBJF_MODEMASK;
    int32_t pos;
    if (mode == OBJ_INSERTFIRST) {
        pos = 0;
    } else if (mode == OBJ_SORTEDHANDLE) {
        if (findSortedByHandle(head, id, target) >= 0)
            return OBJ_INVALID;
        pos = int32_t(head->refsHeld);
    } else if (mode == OBJ_SORTEDKEY) {
        const int32_t found = FindKey(kernel, holder, id, target);
        if (found >= 0 || found == kInvalid)
            return OBJ_INVALID;
        pos = ~found;
    } else {
        pos = requested;
    }

    if (!roomForOneSlot(kernel, holder, id))
        return OBJ_INVALID;

    OBJectHead *th = HeadLock(kernel, target);
    ++th->refsIncoming;
    if (notifyTarget) {
        SendOBJectMessage(kernel, holder, target, id, OBJM_REFERENCED, 0, LPARAM(th->refsIncoming));
        // The target's procedure may have changed the holder: look again.
        if (!roomForOneSlot(kernel, holder, id)) {
            if (OBJectHead *t = HeadLock(kernel, target); t && t->refsIncoming)
                --t->refsIncoming;
            return OBJ_INVALID;
        }
    }
    head = holderHead(kernel, holder);
    const uint32_t held = head->refsHeld;
    if (pos < 0 || uint32_t(pos) > held)
        pos = int32_t(held);
    OBJectRef *refs = refsOf(head);
    std::move_backward(refs + pos, refs + held, refs + held + 1);
    refs[pos] = OBJectRef{target, id, 0};
    tailInserted(kernel, holder, held, uint32_t(pos), id, target);

    if (held > 0) {
        bool outOfOrder = false;
        if (mode == OBJ_SORTEDHANDLE) {
            outOfOrder = (pos > 0 && target < refs[pos - 1].target) ||
                         (uint32_t(pos) < held && target > refs[pos + 1].target);
        } else if (mode == OBJ_SORTEDKEY) {
            if (OBJectCompareProc compare = compareOf(head)) {
                // Copies in slot order: the compare procedure is outside code
                // and equal keys are ordered by position.
                const OBJectRef trio[3] = {pos > 0 ? refs[pos - 1] : OBJectRef{}, refs[pos],
                                           uint32_t(pos) < held ? refs[pos + 1] : OBJectRef{}};
                outOfOrder = (pos > 0 && compareSlots(kernel, compare, &trio[1], &trio[0]) < 0) ||
                             (uint32_t(pos) < held && compareSlots(kernel, compare, &trio[1], &trio[2]) > 0);
                head = holderHead(kernel, holder);
                if (!head)
                    return OBJ_INVALID;
            }
        }
        if (outOfOrder)
            head->flags = uint16_t(head->flags & ~OBJF_MODEMASK);
    }
    ++head->refsHeld;
    SendOBJectMessage(kernel, target, holder, id, OBJM_REFINSERTED, 0, LPARAM(pos));
    return uint32_t(pos);
}

// Member links taken out of holders with at least this many slots leave
// holes. Builds with assertions do so from a few slots on, so that the tests
// meet holes on every path that reads or writes slots.
#ifdef NDEBUG
constexpr uint32_t kSlotHolesFrom = 64;
#else
constexpr uint32_t kSlotHolesFrom = 4;
#endif
// A holder closes up when its holes reach this many: finding a hole's place
// among them costs a move of the later ones.
constexpr size_t kMostSlotHoles = 4096;

// The holder's slot count as its readers see it: without its holes.
uint32_t liveSlots(OBJectKernel *kernel, OBJHANDLE holder, const OBJectHead *head)
{
    const SlotHoles *holes = holesOf(kernel, holder);
    const uint32_t gaps = holes ? uint32_t(holes->at.size()) : 0;
    return head->refsHeld >= gaps ? head->refsHeld - gaps : 0;
}

// Slot n (closed up) of the holder, which has holes or not.
uint32_t slotInBlock(OBJectKernel *kernel, OBJHANDLE holder, uint32_t n)
{
    const SlotHoles *holes = holesOf(kernel, holder);
    return holes ? slotAmongHoles(holes->at, n) : n;
}

// Takes slot n (closed up) of the holder out by leaving a hole there, and
// keeps the capacity that closing up would have left.
void leaveHole(OBJectKernel *kernel, OBJHANDLE holder, OBJectHead *head, uint32_t n, uint32_t held,
               const OBJectRef &ref)
{
    bool shrinks = false;
    uint32_t size = 0, dataOffset = 0;
    {
        const LockedRecords table(kernel, true);
        auto &holes = table->holes;
        const auto [it, fresh] = holes.try_emplace(holder);
        SlotHoles &record = it->second;
        if (fresh) {
            g_slotHoleRecords.fetch_add(1, std::memory_order_relaxed);
            record.size = head->size;
            record.dataOffset = head->dataOffset;
        }
        const uint32_t at = slotAmongHoles(record.at, n);
        record.at.insert(std::upper_bound(record.at.begin(), record.at.end(), at), at);
        refsOf(head)[at] = OBJectRef{};
        // shrinkSlots on the block as the removals one by one leave it.
        const uint32_t capacity = (record.dataOffset - head->refOffset) / 8;
        const uint32_t keep = std::max(held - 1, classSlotsOf(head));
        shrinks = capacity > 1 && keep < capacity && capacity - keep > capacity / 4 + 1;
        if (shrinks) {
            const int64_t resized = ResizedBlockSize(head, record.size, record.dataOffset, held - 1,
                                                     -int32_t(8 * (capacity - keep)), false);
            if (resized <= 0x7FFFFFF0) {
                size = uint32_t(resized);
                dataOffset = uint32_t(int64_t(record.dataOffset) + resized - int64_t(record.size));
            } else {
                shrinks = false;
            }
        }
    }
    tailRemoved(kernel, holder, held, n, ref.target);
    if (shrinks) {
        // The layout before the shrink, for the history, as closing up
        // would have noted it.
        Undo_NoteListResize(kernel, holder, ref.id);
        if (SlotHoles *record = holesOf(kernel, holder)) {
            record->size = size;
            record->dataOffset = dataOffset;
            record->shrinks = true;
        }
    }
    if (SlotHoles *record = holesOf(kernel, holder); record && record->at.size() >= kMostSlotHoles)
        closeUpHoles(kernel, holder);
}

// Takes slot n of the holder out by closing up the slots behind it, and
// shrinks the slot array when enough of it is free.
bool closeSlot(OBJectKernel *kernel, OBJHANDLE holder, uint32_t n, const OBJectRef &ref)
{
    settleHolder(kernel, holder);
    OBJectHead *head = checkedHead(kernel, holder);
    if (!head || n >= head->refsHeld)
        return false;
    OBJectRef *refs = refsOf(head);
    std::move(refs + n + 1, refs + head->refsHeld, refs + n);
    tailRemoved(kernel, holder, head->refsHeld, n, ref.target);
    --head->refsHeld;
    refs[head->refsHeld] = OBJectRef{};
    return shrinkSlots(kernel, holder, ref.id);
}

// Removes slot n of the holder only; full (messages, the target's count and
// the freeing of a deleted target) makes it RemRef, else RRRemRef. A member
// link of a long holder leaves a hole; anything else closes the holder up
// first.
uint32_t removeOne(OBJectKernel *kernel, OBJHANDLE holder, int32_t n, bool full)
{
    OBJectHead *head = checkedHead(kernel, holder);
    if (!head) {
        KernelBadHandleError(holder);
        return OBJ_INVALID;
    }
    uint32_t held = liveSlots(kernel, holder, head);
    if (n < 0 || uint32_t(n) >= held) {
        KernelVisibleInternalError("Unlegal reference number");
        return OBJ_INVALID;
    }
    const OBJectRef ref = refsOf(head)[slotInBlock(kernel, holder, uint32_t(n))];
    const bool hole = kernel && held >= kSlotHolesFrom && isMemberLink(ref.id);
    bool killTarget = false;
    if (full && ref.target != 0) {
        OBJectHead *th = HeadLock(kernel, ref.target);
        if (!th) {
            KernelBadHandleError(ref.target);
            return OBJ_INVALID;
        }
        if (th->refsIncoming)
            --th->refsIncoming;
        SendOBJectMessage(kernel, holder, ref.target, ref.id, OBJM_UNREFERENCED, 0, LPARAM(th->refsIncoming));
        th = HeadLock(kernel, ref.target);
        killTarget = th && th->refsIncoming == 0 && (th->flags & OBJF_DELETED);
        head = checkedHead(kernel, holder);
        if (!head)
            return OBJ_INVALID;
        // The target's procedure may have moved the slot.
        held = liveSlots(kernel, holder, head);
        const OBJectRef *now =
            uint32_t(n) < held ? &refsOf(head)[slotInBlock(kernel, holder, uint32_t(n))] : nullptr;
        if (!now || now->target != ref.target || now->id != ref.id)
            n = lookUpSlot(kernel, holder, head, ref.id, ref.target, SlotMatch::SameLink, 0);
        if (n < 0)
            return held;
    }
    if (hole)
        leaveHole(kernel, holder, head, uint32_t(n), held, ref);
    else if (!closeSlot(kernel, holder, uint32_t(n), ref))
        return OBJ_INVALID;
    if (full) {
        SendOBJectMessage(kernel, ref.target, holder, ref.id, OBJM_REFREMOVED, 0, LPARAM(n));
        if (killTarget) {
            const OBJectHead *th = HeadLock(kernel, ref.target);
            if (th && th->refsIncoming == 0 && (th->flags & OBJF_DELETED))
                KillOBJect(kernel, ref.target);
        }
    }
    head = checkedHead(kernel, holder);
    return head ? liveSlots(kernel, holder, head) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Insertion and removal

uint32_t InsRef(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t pos)
{
    return insertOne(kernel, holder, id, target, pos, true);
}

uint32_t InsRef2(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t pos)
{
    return insertOne(kernel, holder, id, target, pos, false);
}

uint32_t InsertRefInPos(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target,
                        int32_t holderPos, int32_t targetPos)
{
    const uint32_t slot = InsRef(kernel, holder, id, target, holderPos);
    if (slot == OBJ_INVALID || !(id & REF_PAIRED))
        return slot;
    if (InsRef(kernel, target, uint16_t(id ^ 1), holder, targetPos) != OBJ_INVALID)
        return slot;
    // The target refused the other side (a holder kept in order that has
    // it already): half a pair would outlive its removal by either side,
    // so the holder's side goes again and nothing is linked.
    int32_t made = int32_t(slot);
    if (GetNthReferenced(kernel, holder, made) != target || GetNthReferenceID(kernel, holder, made) != id)
        made = FindExactRef(kernel, holder, id, target, 0);
    if (made >= 0)
        RemRef(kernel, holder, made);
    return OBJ_INVALID;
}

uint32_t RemRef(OBJectKernel *kernel, OBJHANDLE holder, int32_t n)
{
    return removeOne(kernel, holder, n, true);
}

uint32_t RemoveNthReference(OBJectKernel *kernel, OBJHANDLE holder, int32_t n)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head) {
        KernelBadHandleError(holder);
        return OBJ_INVALID;
    }
    OBJectRef ref{};
    if (n >= 0 && uint32_t(n) < head->refsHeld)
        ref = refsOf(head)[n];
    const uint32_t left = RemRef(kernel, holder, n);
    if (left == OBJ_INVALID || !(ref.id & REF_PAIRED) || ref.target == 0)
        return left;
    OBJectHead *th = holderHead(kernel, ref.target);
    // The holder's slot is gone already.
    const int32_t partner = th ? findPairedSlot(kernel, th, ref.target, uint16_t(ref.id ^ 1), holder, 1) : -1;
    if (partner < 0) {
        KernelInternalError("Back-reference not found");
        return OBJ_INVALID;
    }
    RemRef(kernel, ref.target, partner);
    // Removing the back link may have freed a holder that was deleted while
    // referenced.
    head = holderHead(kernel, holder);
    return head ? head->refsHeld : 0;
}

uint32_t RemoveReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target)
{
    const int32_t slot = FindReference(kernel, holder, id, target);
    if (slot == kInvalid)
        return OBJ_INVALID;
    if (slot < 0) {
        OBJectHead *head = holderHead(kernel, holder);
        if (head && uint32_t(~slot) >= head->refsHeld)
            KernelInternalError("Reference not found");
        return OBJ_INVALID;
    }
    return RemoveNthReference(kernel, holder, slot);
}

uint32_t RRRemRef(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target, uint16_t id)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return OBJ_INVALID;
    const int32_t slot = findSlot(kernel, holder, head, id, target);
    if (slot < 0)
        return OBJ_INVALID;
    return removeOne(kernel, holder, slot, false);
}

void PurgeDeletedRefs(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter)
{
    eachSlotBackward(kernel, holder, [&](int32_t i, const OBJectRef ref) {
        const OBJectHead *th = RefMatchesFilter(ref.id, filter) ? HeadLock(kernel, ref.target) : nullptr;
        if (th && (th->flags & OBJF_DELETED))
            RemoveNthReference(kernel, holder, i);
    });
}

// ---------------------------------------------------------------------------
// Access by slot

OBJHANDLE GetNthReferenced(OBJectKernel *kernel, OBJHANDLE holder, int32_t n)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || n < 0 || uint32_t(n) >= head->refsHeld)
        return 0;
    return refsOf(head)[n].target;
}

uint16_t GetNthReferenceID(OBJectKernel *kernel, OBJHANDLE holder, int32_t n)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || n < 0 || uint32_t(n) >= head->refsHeld)
        return 0;
    return refsOf(head)[n].id;
}

int GetRef(OBJectKernel *kernel, OBJHANDLE holder, uint16_t *id, OBJHANDLE *target, int32_t n)
{
    if (id)
        *id = 0;
    if (target)
        *target = 0;
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || n < 0 || uint32_t(n) >= head->refsHeld)
        return 0;
    const uint64_t slotEnd = uint64_t(head->refOffset) + 8 * uint64_t(n) + 8;
    if (slotEnd > head->dataOffset || slotEnd > OBJectSizeBank(kernel, holder))
        return 0;
    const OBJectRef &ref = refsOf(head)[n];
    if (id)
        *id = ref.id;
    if (target)
        *target = ref.target;
    return 1;
}

void ForgetMemberTail(OBJectKernel *kernel, OBJHANDLE holder)
{
    // Holes left behind would show as empty slots: they close up (a shrink
    // that is due still waits for a writer).
    closeUpHoles(kernel, holder);
    if (const LockedRecords table(kernel, false); table) {
        table->tails.erase(holder);
        table->indexes.erase(holder);
    }
}

void DropSlotRecords(OBJectKernel *kernel, OBJHANDLE holder)
{
    if (const LockedRecords table(kernel, false); table) {
        table->tails.erase(holder);
        table->indexes.erase(holder);
        if (table->holes.erase(holder))
            g_slotHoleRecords.fetch_sub(1, std::memory_order_relaxed);
    }
}

void ForgetMemberTails(OBJectKernel *kernel)
{
    SettleAllSlots(kernel);
    if (const LockedRecords table(kernel, false); table) {
        table->tails.clear();
        table->indexes.clear();
        dropHoleRecords(*table);
    }
}

void SettleSlots(OBJectKernel *kernel, OBJHANDLE holder) { settleHolder(kernel, holder); }

void SettleAllSlots(OBJectKernel *kernel)
{
    if (!kernel || g_slotHoleRecords.load(std::memory_order_relaxed) == 0)
        return;
    std::vector<OBJHANDLE> holders;
    if (const LockedRecords table(kernel, false); table)
        for (const auto &[holder, holes] : table->holes)
            holders.push_back(holder);
    // In handle order, so that the blocks that shrink do so in the same
    // order on every run.
    std::sort(holders.begin(), holders.end());
    for (const OBJHANDLE holder : holders)
        settleHolder(kernel, holder);
}

uint32_t HeldSlotCount(OBJectKernel *kernel, OBJHANDLE holder)
{
    const OBJectHead *head = checkedHead(kernel, holder);
    return head ? liveSlots(kernel, holder, head) : 0;
}

bool SettledSlotLayout(OBJectKernel *kernel, OBJHANDLE holder, uint32_t *size, uint32_t *dataOffset)
{
    const OBJectHead *head = checkedHead(kernel, holder);
    if (!head)
        return false;
    const SlotHoles *holes = holesOf(kernel, holder);
    const bool shrinks = holes && holes->shrinks;
    *size = shrinks ? holes->size : head->size;
    *dataOffset = shrinks ? holes->dataOffset : head->dataOffset;
    return true;
}

void MemberTailsDestroy(OBJectKernel *kernel)
{
    const std::lock_guard<std::mutex> guard(memberTails().lock);
    memberTails().drop(kernel);
}

const OBJectRef *HeldSlotsFor(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, uint32_t *count)
{
    const OBJectRef *refs = HeldSlots(kernel, holder, count);
    if (refs && passesNoMember(filter))
        *count = std::min(*count, memberTail(kernel, holder, holderHead(kernel, holder)));
    return refs;
}

const OBJectRef *HeldSlots(OBJectKernel *kernel, OBJHANDLE holder, uint32_t *count)
{
    *count = 0;
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return nullptr;
    const uint64_t end = std::min<uint64_t>(head->dataOffset, OBJectSizeBank(kernel, holder));
    const uint64_t fit = end > head->refOffset ? (end - head->refOffset) / 8 : 0;
    *count = uint32_t(std::min<uint64_t>(head->refsHeld, fit));
    return refsOf(head);
}

namespace {

// A look-up among the slots that lie inside the holder's block: through the
// index when they are all of its slots.
int32_t findHeldSlot(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, SlotMatch match,
                     int32_t from)
{
    // All the slots of a holder with holes lie inside its block: the index
    // answers without closing them up.
    if (OBJectHead *head = checkedHead(kernel, holder);
        head && from >= 0 && holesOf(kernel, holder) &&
        uint64_t(head->refOffset) + 8 * uint64_t(head->refsHeld) <=
            std::min<uint64_t>(head->dataOffset, OBJectSizeBank(kernel, holder)))
        return lookUpSlot(kernel, holder, head, id, target, match, uint32_t(from));
    uint32_t count = 0;
    const OBJectRef *refs = HeldSlots(kernel, holder, &count);
    if (!refs || from < 0)
        return -1;
    OBJectHead *head = holderHead(kernel, holder);
    if (count == head->refsHeld)
        return lookUpSlot(kernel, holder, head, id, target, match, uint32_t(from));
    return scanForSlot(refs, count, id, target, match, uint32_t(from));
}

} // namespace

int32_t FindExactRef(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, int32_t from)
{
    return findHeldSlot(kernel, holder, id, target, SlotMatch::Exact, from);
}

int32_t FindTargetSlot(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target, int32_t from)
{
    return findHeldSlot(kernel, holder, 0, target, SlotMatch::AnyLink, from);
}

uint16_t SetNthReferenceID(OBJectKernel *kernel, OBJHANDLE holder, int32_t n, uint16_t id)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || n < 0 || uint32_t(n) >= head->refsHeld)
        return 0;
    OBJectRef &ref = refsOf(head)[n];
    const uint16_t previous = ref.id;
    ref.id = id;
    ForgetMemberTail(kernel, holder);
    ForgetMemberTail(kernel, ref.target);
    // Changing between paired and unpaired ids leaves the other side alone.
    if ((previous & REF_PAIRED) && (id & REF_PAIRED) && ref.target) {
        if (OBJectHead *th = holderHead(kernel, ref.target)) {
            const int32_t partner = findSlot(kernel, ref.target, th, uint16_t(previous ^ 1), holder);
            if (partner >= 0)
                refsOf(th)[partner].id = uint16_t(id ^ 1);
        }
    }
    return previous;
}

uint32_t ChangeReferencesID(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, uint16_t id)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return OBJ_INVALID;
    uint32_t changed = 0;
    for (uint32_t i = 0; (head = holderHead(kernel, holder)) && i < head->refsHeld; ++i)
        if (RefMatchesFilter(refsOf(head)[i].id, filter)) {
            SetNthReferenceID(kernel, holder, int32_t(i), id);
            ++changed;
        }
    return changed;
}

uint32_t SetNumberOfReferencesFrom(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, uint16_t n)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return OBJ_INVALID;
    if (id != 0)
        return 0;
    // A count beyond the slot array would make every later access read past
    // it.
    if (n > capacityOf(head))
        return OBJ_INVALID;
    head->refsHeld = n;
    ForgetMemberTail(kernel, holder);
    return 0;
}

uint32_t GetNumberOfReferencesFrom(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return filter == 0 ? OBJ_INVALID : 0;
    if (filter == 0)
        return head->refsHeld;
    const OBJectRef *refs = refsOf(head);
    return uint32_t(std::count_if(refs, refs + head->refsHeld,
                                  [filter](const OBJectRef &r) { return RefMatchesFilter(r.id, filter); }));
}

uint32_t GetNumberOfReferencesTo(OBJectKernel *kernel, OBJHANDLE object)
{
    const OBJectHead *head = HeadLock(kernel, object);
    return head ? head->refsIncoming : OBJ_INVALID;
}

// ---------------------------------------------------------------------------
// Enumeration

namespace {

// A walk over a holder with holes, from slot `from` (as the slots stand
// closed up) on: scanReferences without closing them up, so that a walk
// that stops early (for the next member with the largest data space, or up
// the holders to the document's window) costs no pass over the holder. A
// walk for links that are no members ends before the closing run of member
// links (memberTail): *end is its start, counted closed up, when the
// holder's record of it fits, and the holes are closed up otherwise. Null
// when the holder has no holes or they are to be closed up.
const std::vector<uint32_t> *holesToWalk(OBJectKernel *kernel, OBJHANDLE holder, const OBJectHead *head,
                                         uint16_t filter, uint32_t *end)
{
    if (!head)
        return nullptr;
    const SlotHoles *holes = holesOf(kernel, holder);
    if (!holes || holes->at.empty() || holes->at.back() >= head->refsHeld)
        return nullptr;
    const uint32_t live = head->refsHeld - uint32_t(holes->at.size());
    *end = live;
    if (!passesNoMember(filter))
        return &holes->at;
    const LockedRecords table(kernel, false);
    if (!table)
        return nullptr;
    const auto it = table->tails.find(holder);
    if (it == table->tails.end() || it->second.held != live || it->second.tail > live)
        return nullptr;
    *end = it->second.tail;
    return &holes->at;
}

OBJHANDLE scanAroundHoles(OBJectHead *head, const std::vector<uint32_t> &holes, uint32_t from, uint32_t end,
                          uint16_t filter, int32_t *pos, int32_t missing)
{
    const OBJectRef *refs = refsOf(head);
    uint32_t i = slotAmongHoles(holes, from);
    size_t k = size_t(std::lower_bound(holes.begin(), holes.end(), i) - holes.begin());
    for (; i < head->refsHeld && i - uint32_t(k) < end; ++i) {
        if (k < holes.size() && holes[k] == i) {
            ++k;
            continue;
        }
        if (RefMatchesFilter(refs[i].id, filter)) {
            if (pos)
                *pos = int32_t(i - uint32_t(k));
            return refs[i].target;
        }
    }
    if (pos)
        *pos = missing;
    return 0;
}

// The first slot after slot `last` (as the slots stand closed up) whose
// link passes the filter, `missing` in *pos when none follows.
OBJHANDLE referenceAfter(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, int64_t last, int32_t *pos,
                         int32_t missing)
{
    uint32_t stop = 0;
    if (OBJectHead *head = checkedHead(kernel, holder))
        if (const std::vector<uint32_t> *holes = holesToWalk(kernel, holder, head, filter, &stop)) {
            if (last >= int64_t(head->refsHeld) - int64_t(holes->size()) - 1)
                return 0;
            return scanAroundHoles(head, *holes, uint32_t(std::max<int64_t>(last, -1) + 1), stop, filter, pos,
                                   missing);
        }
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || last >= int64_t(head->refsHeld) - 1)
        return 0;
    const int64_t end = passesNoMember(filter) ? int64_t(memberTail(kernel, holder, head)) : -1;
    return scanReferences(head, std::max<int64_t>(last, -1) + 1, 1, filter, pos, missing, end);
}

} // namespace

OBJHANDLE FirstReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, int32_t *pos)
{
    if (pos)
        *pos = 0;
    return referenceAfter(kernel, holder, filter, -1, pos, 0);
}

OBJHANDLE GetReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, int32_t *pos)
{
    return pos ? referenceAfter(kernel, holder, filter, *pos, pos, -1) : 0;
}

std::vector<OBJHANDLE> ReferenceTargets(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter)
{
    std::vector<OBJHANDLE> out;
    int32_t pos = -1;
    for (OBJHANDLE h = FirstReference(kernel, holder, filter, &pos); h;
         h = GetReference(kernel, holder, filter, &pos))
        out.push_back(h);
    return out;
}

OBJHANDLE LastReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, int32_t *pos)
{
    if (pos)
        *pos = -1;
    OBJectHead *head = holderHead(kernel, holder);
    return head ? scanReferences(head, int64_t(head->refsHeld) - 1, -1, filter, pos, -1) : 0;
}

OBJHANDLE PrevReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, int32_t *pos)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head || !pos)
        return 0;
    const int64_t start = *pos < 0 ? int64_t(head->refsHeld) : std::min<int64_t>(*pos, head->refsHeld);
    return scanReferences(head, start - 1, -1, filter, pos, -1);
}

OBJHANDLE FirstReferenceOfClass(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, uint16_t classId)
{
    int32_t pos = -1;
    for (OBJHANDLE t = GetReference(kernel, holder, filter, &pos); t;
         t = GetReference(kernel, holder, filter, &pos))
        if (GetOBJectClassID(kernel, t) == classId)
            return t;
    return 0;
}

// ---------------------------------------------------------------------------
// Look-ups

int32_t FindReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return kInvalid;
    const int32_t slot = findPairedSlot(kernel, head, holder, id, target, 0);
    if (slot < 0)
        return ~int32_t(head->refsHeld);
    const OBJectHead *th = HeadLock(kernel, target);
    if (!th)
        return kInvalid;
    return (th->flags & OBJF_DELETED) ? ~slot : slot;
}

int32_t FindKey(OBJectKernel *kernel, OBJHANDLE holder, uint16_t, OBJHANDLE key)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return kInvalid;
    const OBJectCompareProc compare = compareOf(head);
    // Comparison of slot i with the key; the procedure may not be trusted
    // to leave the holder where it was, so the slot is read afresh.
    auto cmp = [&](int64_t i) -> int {
        OBJectHead *h = holderHead(kernel, holder);
        if (!h || i >= int64_t(h->refsHeld))
            return 2;
        const OBJectRef ref = refsOf(h)[i];
        if (ref.target == 0)
            return -2;
        if (key == 0)
            return 2;
        if (!compare)
            return 0;
        const int r = compare(kernel, ref.id, ref.target, 0, key);
        return r == OBJ_COMPARE_EQUALKEYS ? -1 : r;
    };
    int64_t found = -1;
    if ((head->flags & OBJF_MODEMASK) == OBJ_SORTEDKEY && compare) {
        int64_t lo = 1, hi = head->refsHeld;
        while (lo <= hi) {
            const int64_t mid = (lo + hi) / 2;
            const int r = cmp(mid - 1);
            if (r == 0) {
                found = mid - 1;
                break;
            }
            if (r < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        if (found < 0)
            return ~int32_t(lo - 1);
    } else {
        for (int64_t i = 0; (head = holderHead(kernel, holder)) && i < int64_t(head->refsHeld); ++i)
            if (cmp(i) == 0) {
                found = i;
                break;
            }
        if (found < 0)
            return head ? ~int32_t(head->refsHeld) : kInvalid;
    }
    const OBJHANDLE target = GetNthReferenced(kernel, holder, int32_t(found));
    const OBJectHead *th = HeadLock(kernel, target);
    if (th && (th->flags & OBJF_DELETED)) {
        // A link to a deleted object goes when it is met; removing the last
        // one frees the object.
        RemoveNthReference(kernel, holder, int32_t(found));
        return ~int32_t(found);
    }
    return int32_t(found);
}

namespace {

OBJHANDLE treeMember(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, OBJHANDLE target, int32_t *pos,
                     PathGuard &guard)
{
    if (!guard.enter(node))
        return 0;
    OBJHANDLE result = 0;
    int32_t i = -1;
    while (OBJHANDLE child = GetReference(kernel, node, filter, &i)) {
        if (child == target) {
            if (pos)
                *pos = i;
            result = node;
            break;
        }
        if ((result = treeMember(kernel, child, filter, target, pos, guard)))
            break;
    }
    guard.leave(node);
    return result;
}

} // namespace

OBJHANDLE TreeMember(OBJectKernel *kernel, OBJHANDLE root, uint16_t filter, OBJHANDLE target, int32_t *pos)
{
    if (pos)
        *pos = -1;
    if (!holderHead(kernel, root))
        return 0;
    PathGuard guard;
    return treeMember(kernel, root, filter, target, pos, guard);
}

// ---------------------------------------------------------------------------
// Collections and walks

uint32_t GetChildrenOBJS(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, int32_t capacity,
                         OBJHANDLE *array, int leavesOnly)
{
    if (!holderHead(kernel, node))
        return 0;
    const uint32_t room = array && capacity > 0 ? uint32_t(capacity) : 0;
    uint32_t found = 0;
    auto emit = [&](OBJHANDLE h) {
        if (found < room)
            array[found] = h;
        ++found;
    };
    if (!leavesOnly) {
        int32_t i = -1;
        while (OBJHANDLE child = GetReference(kernel, node, filter, &i))
            emit(child);
        return found;
    }
    // Depth first with an explicit stack of (node, position); a child that
    // is already on the path closes a cycle and is left out.
    std::vector<std::pair<OBJHANDLE, int32_t>> stack{{node, -1}};
    std::unordered_set<OBJHANDLE> onPath{node};
    while (!stack.empty()) {
        auto &[current, i] = stack.back();
        const OBJHANDLE child = GetReference(kernel, current, filter, &i);
        if (!child) {
            onPath.erase(current);
            stack.pop_back();
            continue;
        }
        if (onPath.count(child))
            continue;
        int32_t probe = 0;
        if (FirstReference(kernel, child, filter, &probe) && stack.size() < size_t(kMaxTreeDepth)) {
            onPath.insert(child);
            stack.emplace_back(child, -1);
        } else {
            emit(child);
        }
    }
    return found;
}

uint32_t TraversTree(OBJectKernel *kernel, OBJHANDLE root, uint16_t filter, TraversTreeProc pre,
                     TraversTreeProc post, void *user)
{
    if (!holderHead(kernel, root))
        return 0;
    struct Frame {
        OBJHANDLE node;
        int32_t visit;
        int32_t reserved;
        int32_t sibling;
        int last;
        int32_t nextPos; // position of the child to visit next
        OBJHANDLE next;  // that child, looked up before the previous subtree ran
        int32_t childIndex;
    };
    std::vector<Frame> stack;
    std::unordered_set<OBJHANDLE> onPath;
    uint32_t visited = 0;

    auto enter = [&](OBJHANDLE node, int32_t reserved, int32_t sibling, int last) {
        ++visited;
        onPath.insert(node);
        stack.push_back(Frame{node, 0, reserved, sibling, last, -1, 0, 0});
        Frame &f = stack.back();
        f.next = FirstReference(kernel, node, filter, &f.nextPos);
        int descend = 1;
        if (pre)
            descend = pre(kernel, node, filter, &stack.back().visit, user, reserved, sibling, last);
        if (!descend || stack.size() > size_t(kMaxTreeDepth))
            stack.back().next = 0;
    };
    enter(root, -1, 0, 1);
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (!f.next) {
            const Frame done = f;
            if (post)
                post(kernel, done.node, filter, &stack.back().visit, user, done.reserved, done.sibling,
                     done.last);
            onPath.erase(done.node);
            stack.pop_back();
            continue;
        }
        const OBJHANDLE child = f.next;
        int32_t pos = f.nextPos;
        f.next = GetReference(kernel, f.node, filter, &pos);
        f.nextPos = pos;
        const int32_t sibling = f.childIndex++;
        const int last = f.next ? 0 : 1;
        // A child already on the path closes a cycle; a dangling one is no node.
        if (onPath.count(child) || !HeadLock(kernel, child))
            continue;
        enter(child, int32_t(stack.size()), sibling, last);
    }
    return visited;
}

uint32_t CopyReferences(OBJectKernel *kernel, OBJHANDLE destination, OBJHANDLE source, uint16_t filter)
{
    OBJectHead *head = holderHead(kernel, source);
    if (!head || !holderHead(kernel, destination))
        return OBJ_INVALID;
    uint32_t copied = 0;
    for (const OBJectRef &r : matchingReferences(head, filter))
        if (InsertRefInPos(kernel, destination, filter ? filter : r.id, r.target, -1, -1) != OBJ_INVALID)
            ++copied;
    return copied;
}

uint32_t MoveReferences(OBJectKernel *kernel, OBJHANDLE destination, OBJHANDLE source, uint16_t filter)
{
    OBJectHead *head = holderHead(kernel, source);
    if (!head || !holderHead(kernel, destination))
        return OBJ_INVALID;
    if (destination == source)
        return 0;
    uint32_t moved = 0;
    for (const OBJectRef &r : matchingReferences(head, filter)) {
        if (InsertRefInPos(kernel, destination, filter ? filter : r.id, r.target, -1, -1) == OBJ_INVALID)
            continue;
        head = holderHead(kernel, source);
        if (!head)
            break;
        const int32_t slot = findSlot(kernel, source, head, r.id, r.target);
        if (slot >= 0)
            RemoveNthReference(kernel, source, slot);
        ++moved;
    }
    return moved;
}

uint32_t SortReferences(OBJectKernel *kernel, OBJHANDLE holder, uint16_t mode)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return 0;
    mode &= OBJF_MODEMASK;
    head->flags = uint16_t((head->flags & ~OBJF_MODEMASK) | mode);
    ForgetMemberTail(kernel, holder);
    const OBJectCompareProc compare = mode == OBJ_SORTEDKEY ? compareOf(head) : nullptr;
    const LPARAM compareParam = LPARAM(reinterpret_cast<uintptr_t>(compare));
    SendOBJectMessage(kernel, holder, holder, 0, OBJM_SORTING, mode, compareParam);
    head = holderHead(kernel, holder);
    if (!head || head->refsHeld == 0 || (mode == OBJ_SORTEDKEY && !compare) ||
        (mode != OBJ_SORTEDKEY && mode != OBJ_SORTEDHANDLE))
        return 0;
    const uint32_t n = head->refsHeld;
    if (mode == OBJ_SORTEDHANDLE) {
        OBJectRef *refs = refsOf(head);
        std::sort(refs, refs + n, [](const OBJectRef &a, const OBJectRef &b) {
            if (a.target != b.target)
                return a.target < b.target;
            return (a.id & REF_IDMASK) < (b.id & REF_IDMASK);
        });
    } else {
        // Quicksort over a copy with an explicit stack of ranges. The compare
        // procedure is outside code, so the partition never relies on it
        // being consistent to stay inside the range.
        std::vector<OBJectRef> v(refsOf(head), refsOf(head) + n);
        std::vector<std::pair<int64_t, int64_t>> ranges{{0, int64_t(n) - 1}};
        while (!ranges.empty()) {
            const auto [lo, hi] = ranges.back();
            ranges.pop_back();
            if (lo >= hi)
                continue;
            std::swap(v[size_t((lo + hi) / 2)], v[size_t(hi)]);
            int64_t store = lo;
            for (int64_t j = lo; j < hi; ++j)
                if (compareSlots(kernel, compare, &v[size_t(j)], &v[size_t(hi)]) < 0)
                    std::swap(v[size_t(j)], v[size_t(store++)]);
            std::swap(v[size_t(store)], v[size_t(hi)]);
            ranges.emplace_back(lo, store - 1);
            ranges.emplace_back(store + 1, hi);
        }
        head = holderHead(kernel, holder);
        if (!head || head->refsHeld != n)
            return 0;
        std::copy(v.begin(), v.end(), refsOf(head));
    }
    // What the procedures' walks and look-ups recorded while the sort ran
    // (told of it, or comparing) names the slots where they stood before.
    ForgetMemberTail(kernel, holder);
    SendOBJectMessage(kernel, holder, holder, 0, OBJM_SORTED, mode, compareParam);
    head = holderHead(kernel, holder);
    return head ? head->refsHeld : 0;
}

uint32_t ResortReference(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target)
{
    OBJectHead *head = holderHead(kernel, holder);
    if (!head)
        return 0;
    const OBJectCompareProc compare = compareOf(head);
    if ((head->flags & OBJF_MODEMASK) != OBJ_SORTEDKEY || !compare || !target)
        return SortReferences(kernel, holder, OBJ_SORTEDKEY);
    int32_t at = -1;
    for (uint32_t i = 0; i < head->refsHeld; ++i)
        if (refsOf(head)[i].target == target) {
            if (at >= 0)
                return SortReferences(kernel, holder, OBJ_SORTEDKEY);
            at = int32_t(i);
        }
    if (at < 0)
        return head->refsHeld;
    const LPARAM compareParam = LPARAM(reinterpret_cast<uintptr_t>(compare));
    SendOBJectMessage(kernel, holder, holder, 0, OBJM_SORTING, OBJ_SORTEDKEY, compareParam);
    head = holderHead(kernel, holder);
    if (!head || head->refsHeld == 0)
        return 0;
    // The others, in their order, over a copy: the compare procedure is
    // outside code. The moved slot goes behind the others of an equal key.
    std::vector<OBJectRef> v(refsOf(head), refsOf(head) + head->refsHeld);
    if (uint32_t(at) >= v.size() || v[size_t(at)].target != target)
        return SortReferences(kernel, holder, OBJ_SORTEDKEY);
    const OBJectRef moved = v[size_t(at)];
    v.erase(v.begin() + at);
    size_t lo = 0, hi = v.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (compareSlots(kernel, compare, &moved, &v[mid]) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == size_t(at)) {
        // The slot keeps its place (an undo puts back keys that sorted it
        // there): nothing is written, and the holder's records stay.
        SendOBJectMessage(kernel, holder, holder, 0, OBJM_SORTED, OBJ_SORTEDKEY, compareParam);
        head = holderHead(kernel, holder);
        return head ? head->refsHeld : 0;
    }
    v.insert(v.begin() + int64_t(lo), moved);
#ifndef NDEBUG
    for (size_t i = 1; i < v.size(); ++i)
        assert(compareSlots(kernel, compare, &v[i - 1], &v[i]) <= 0 && "a sorted holder was out of order");
#endif
    head = holderHead(kernel, holder);
    if (!head || head->refsHeld != v.size())
        return 0;
    std::copy(v.begin(), v.end(), refsOf(head));
    ForgetMemberTail(kernel, holder);
    SendOBJectMessage(kernel, holder, holder, 0, OBJM_SORTED, OBJ_SORTEDKEY, compareParam);
    head = holderHead(kernel, holder);
    return head ? head->refsHeld : 0;
}

// ---------------------------------------------------------------------------
// Tree deletion

namespace {

// Removes the node's matching links from the last to the first and runs
// onChild on each target once its link is gone.
template <class F>
void unlinkChildren(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, F onChild)
{
    int32_t pos = -1;
    while (OBJHANDLE child = LastReference(kernel, node, filter, &pos)) {
        const uint32_t before = GetNumberOfReferencesFrom(kernel, node, 0);
        RemoveNthReference(kernel, node, pos);
        const uint32_t after = GetNumberOfReferencesFrom(kernel, node, 0);
        onChild(child);
        if (after == OBJ_INVALID || after >= before)
            break; // the link could not be removed: stop rather than spin
    }
}

void deleteTree(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, PathGuard &guard)
{
    if (!guard.enter(node))
        return;
    unlinkChildren(kernel, node, filter, [&](OBJHANDLE child) {
        if (guard.onPath.count(child))
            return; // a link back to an ancestor: only the link goes
        deleteTree(kernel, child, filter, guard);
        OBJectDelete(kernel, child);
    });
    guard.leave(node);
}

void killTree(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, uint16_t classBits, PathGuard &guard)
{
    if (!guard.enter(node))
        return;
    eachSlotBackward(kernel, node, [&](int32_t, const OBJectRef ref) {
        if (RefMatchesFilter(ref.id, filter) && !guard.onPath.count(ref.target))
            killTree(kernel, ref.target, filter, classBits, guard);
    });
    guard.leave(node);
    if (!classBits || (GetOBJectClassID(kernel, node) & classBits))
        KillOBJect(kernel, node);
}

OBJHANDLE delEmpty(OBJectKernel *kernel, OBJHANDLE node, uint16_t classBits, uint16_t filter,
                   PathGuard &guard)
{
    if (!(GetOBJectClassID(kernel, node) & classBits))
        return node;
    if (!guard.enter(node))
        return node;
    eachSlotBackward(kernel, node, [&](int32_t, const OBJectRef ref) {
        if (RefMatchesFilter(ref.id, filter))
            delEmpty(kernel, ref.target, classBits, filter, guard);
    });
    guard.leave(node);
    int32_t pos = 0;
    if (HeadLock(kernel, node) && !FirstReference(kernel, node, filter, &pos)) {
        OBJectDelete(kernel, node);
        return 0;
    }
    return node;
}

} // namespace

int32_t DeleteTree(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter)
{
    if (!holderHead(kernel, node))
        return 1; // -(OBJectDelete's -1)
    PathGuard guard;
    deleteTree(kernel, node, filter, guard);
    return -OBJectDelete(kernel, node);
}

int32_t DeleteSubTree(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter)
{
    if (!holderHead(kernel, node))
        return 0;
    PathGuard guard;
    deleteTree(kernel, node, filter, guard);
    const OBJectHead *head = HeadLock(kernel, node);
    if (head && head->refsHeld == 0 && head->refsIncoming == 0)
        return -OBJectDelete(kernel, node);
    return 0;
}

int32_t KillTree(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, uint16_t classBits)
{
    if (!HeadLock(kernel, node))
        return 0;
    PathGuard guard;
    killTree(kernel, node, filter, classBits, guard);
    return 0;
}

OBJHANDLE DelEmptyTreeNodes(OBJectKernel *kernel, OBJHANDLE node, uint16_t classBits, uint16_t filter)
{
    if (!HeadLock(kernel, node))
        return 0;
    PathGuard guard;
    return delEmpty(kernel, node, classBits, filter, guard);
}
