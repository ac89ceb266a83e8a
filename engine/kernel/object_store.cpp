/*
 * Keeps a kernel's objects as blocks in its bank, reached by handle, and counts them by state. A
 * block starts with a head that records where the reference slots and the data space begin;
 * resizing moves these borders and keeps the head in step. Creation, deletion and data resizing
 * send messages to the object's class, whose procedure may change or free the object, so heads are
 * fetched again after such calls. The same changes are counted process-wide, per kernel and per
 * class, and the live numbers are derived from those counters.
 */
#include "engine/kernel/object_store.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/visible_error.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/raster_images.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/references.h"
#include "platform/diagnostics.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

// The bits in which select the counters: COUNT_OBJECTS for the total, and the object flags
// OBJF_DELETED and OBJF_UNDOCOPY for their own counts, so a caller can pass masked head flags
// directly. With classOnly the process and kernel totals stay untouched and only the two per-class
// records move.
void AdjustObjectCounters(OBJectKernel *kernel, uint32_t classIndex, uint16_t which, bool up, uint32_t n,
                          bool classOnly)
{
    auto step = [&](uint32_t &objects, uint32_t &deleted, uint32_t &undoCopies) {
        // Counting down stops at zero: taking 3 from 2 gives 0, not a wrapped unsigned value.
        auto move = [&](uint32_t &v) { v = up ? v + n : v - std::min(v, n); };
        if (which & COUNT_OBJECTS)
            move(objects);
        if (which & OBJF_DELETED)
            move(deleted);
        if (which & OBJF_UNDOCOPY)
            move(undoCopies);
    };
    if (!classOnly) {
        OBJectGlobalCounters &g = GlobalObjectCounters();
        step(g.objects, g.deleted, g.undoCopies);
        step(kernel->objects, kernel->deleted, kernel->undoCopies);
    }
    if (OBJectClassDescr *d = ClassDescrByIndex(classIndex))
        step(d->objects, d->deleted, d->undoCopies);
    if (classIndex < OBJ_MAX_CLASSES) {
        OBJectClassDescrKernel &e = kernel->classes[classIndex];
        step(e.objects, e.deleted, e.undoCopies);
    }
}

namespace {

constexpr uint32_t kInitialHeap = 1048576;
constexpr uint16_t kHiddenFlags = OBJF_UNDODELETED | OBJF_UNDOCOPY;
// Wider than kHiddenFlags by OBJF_DELETED, which marks an object that was deleted while others
// still refer to it.
constexpr uint16_t kNotInDocument = OBJF_UNDODELETED | OBJF_UNDOCOPY | OBJF_DELETED;

// One switch for the whole process. It governs the message box only; the report is made either
// way.
bool g_internalErrorMessages = true;

// The pointer leads into the bank's block, so it must be fetched again after anything that may
// reallocate or free that block.
inline OBJectHead *headOf(OBJectKernel *kernel, OBJHANDLE handle)
{
    if (!kernel)
        return nullptr;
    return static_cast<OBJectHead *>(BankLock(kernel->bank, handle));
}

// Frees an object's block and takes it out of the counters. The history
// frees only what it keeps hidden; an object of the document freed
// outside it may still be named by its records, and its handle waits
// (BankFreeOutsideHistory).
void freeObject(OBJectKernel *kernel, OBJHANDLE handle, const OBJectHead *head)
{
    // Class and flags are copied out first, because the head lies inside the block that is about
    // to be freed.
    const uint32_t classIndex = head->classIndex;
    const uint16_t flags = head->flags;
    DropSlotRecords(kernel, handle);
    const int freed = (flags & kHiddenFlags) ? BankFree(kernel->bank, handle)
                                             : BankFreeOutsideHistory(kernel->bank, handle);
    if (!freed)
        return;
    // A deleted object leaves the total and the deleted count together, so the live number stays
    // the same: 10 objects with 2 deleted are 8 live, and after the free 9 with 1 are still 8.
    AdjustObjectCounters(kernel, classIndex, COUNT_OBJECTS | (flags & (OBJF_DELETED | OBJF_UNDOCOPY)), false);
}

uint32_t count(const OBJectClassDescrKernel &e)
{
    // The subtraction is done in signed 64 bits: 5 objects, 4 deleted and 2 undo copies give -1
    // and so 0, where unsigned arithmetic would wrap.
    const int64_t n = int64_t(e.objects) - e.deleted - e.undoCopies;
    return n > 0 ? uint32_t(n) : 0;
}

// Resizes the block; dataSpace selects which area changes (see
// ReSizeOBJExported).
OBJHANDLE resize(OBJectKernel *kernel, OBJHANDLE handle, int32_t delta, bool dataSpace)
{
    // Called before the head is fetched, so the pointer and the sizes read below are those this
    // call leaves behind.
    SettleSlots(kernel, handle);
    OBJectHead *head = headOf(kernel, handle);
    if (!head)
        return 0;
    const int64_t oldSize = head->size;
    const int64_t dataSize = std::max<int64_t>(0, oldSize - int64_t(head->dataOffset));
    const int64_t newSize =
        ResizedBlockSize(head, head->size, head->dataOffset, head->refsHeld, delta, dataSpace);
    if (newSize > 0x7FFFFFF0) {
        KernelInternalError("Unable to allocate memory");
        return 0;
    }
    const int64_t change = newSize - oldSize;
    // A small delta can vanish in the rounding; then nothing is reallocated and no message goes
    // out.
    if (change == 0)
        return handle;

    char *base = reinterpret_cast<char *>(head);
    const uint32_t dataOffset = head->dataOffset;
    // When the reference area shrinks, the data must slide down before the reallocation cuts off
    // the tail. With the data at 80, 32 bytes long, and a change of -16, it moves to 64 and the
    // block is then cut from 112 to 96.
    if (!dataSpace && change < 0)
        std::memmove(base + dataOffset + change, base + dataOffset, size_t(dataSize));
    if (!BankReAlloc(kernel->bank, handle, uint32_t(newSize))) {
        if (!dataSpace && change < 0) // put the data space back where it was
            std::memmove(base + dataOffset, base + dataOffset + change, size_t(dataSize));
        KernelInternalError("Unable to allocate memory");
        return 0;
    }
    // The reallocation may have moved the block, so the earlier head and base can no longer be
    // used.
    head = headOf(kernel, handle);
    base = reinterpret_cast<char *>(head);
    head->size = uint32_t(newSize);
    if (!dataSpace) {
        head->dataOffset = uint32_t(int64_t(dataOffset) + change);
        if (change > 0) {
            // Growing works in the opposite order, as the data can move up only once the room
            // exists. The gap is then cleared, so the new slots do not show leftover data bytes.
            std::memmove(base + head->dataOffset, base + dataOffset, size_t(dataSize));
            std::memset(base + dataOffset, 0, size_t(change));
        }
    } else {
        // Sent last, when the head already holds the new size. The message carries the real change
        // in bytes after rounding, which may differ from the requested delta.
        SendOBJectMessage(kernel, handle, handle, 0, OBJM_RESIZED, 0, LPARAM(change));
    }
    return handle;
}

} // namespace

int64_t ResizedBlockSize(const OBJectHead *head, uint32_t size, uint32_t dataOffset, uint32_t refsHeld,
                         int32_t delta, bool dataSpace)
{
    int64_t d = delta;
    // Growth rounds up to 8 and shrinking rounds toward zero, then the total rounds up to 16. From
    // size 96, a delta of 5 gives 112, -5 leaves 96 and -20 gives 80.
    d = d >= 0 ? (d + 7) & ~int64_t(7) : -((-d) & ~int64_t(7));
    const int64_t newSize = std::max<int64_t>(0, (int64_t(size) + d + 15) & ~int64_t(15));
    int64_t minimum = 0;
    // A block may not fall below its class size plus 8 bytes for each held reference beyond the
    // class's own slots: 96 bytes with 4 slots and 6 references held needs 112.
    if (const OBJectClassDescr *cls = ClassDescrByIndex(head->classIndex))
        minimum = int64_t(cls->blockSize) + 8 * std::max<int64_t>(0, int64_t(refsHeld) - int64_t(cls->slots));
    // Neither the held references nor, in the reference form, the data
    // space may be cut off.
    const int64_t dataSize = std::max<int64_t>(0, int64_t(size) - int64_t(dataOffset));
    if (dataSpace)
        minimum = std::max<int64_t>(minimum, dataOffset);
    else
        minimum = std::max<int64_t>(minimum, int64_t(head->refOffset) + 8 * int64_t(refsHeld) + dataSize);
    // The minimum is not rounded, so when it wins the result need not be a multiple of 16.
    return std::max(newSize, minimum);
}

void KernelInternalError(const char *text) { ReportInternalError(text); }

void KernelBadHandleError(OBJHANDLE handle)
{
    char text[64];
    std::snprintf(text, sizeof text, "Unlegal handle %4X (%5u)", handle, handle);
    ReportInternalError(text);
}

namespace {

// Entered once when the engine loads; read from any thread.
struct BoxShow {
    std::mutex mutex;
    InternalErrorBoxShow show;
};

// A local static is built on first use, so the setter can be called during static initialization,
// and the language makes that first use thread-safe.
BoxShow &boxShow()
{
    static BoxShow b;
    return b;
}

} // namespace

// Returns the previous function, so a caller can put it back later. An empty one turns the boxes
// off.
InternalErrorBoxShow SetInternalErrorBoxShow(InternalErrorBoxShow show)
{
    BoxShow &b = boxShow();
    const std::lock_guard lock(b.mutex);
    return std::exchange(b.show, std::move(show));
}

// The function is copied under the lock and called after the lock is released, so it may itself
// call SetInternalErrorBoxShow without blocking on the mutex.
void HandInternalErrorBox(HWND owner, const FailureReport &box)
{
    InternalErrorBoxShow show;
    {
        BoxShow &b = boxShow();
        const std::lock_guard lock(b.mutex);
        show = b.show;
    }
    if (show)
        show(owner, box);
}

void KernelVisibleInternalError(const char *text)
{
    ReportInternalError(text);
    if (!g_internalErrorMessages)
        return;
    std::string shown = text;
    // Control characters, line breaks and tabs included, are left out of the box text only. Taking
    // the character as unsigned keeps bytes from 0x80 up from counting as negative and being
    // dropped.
    std::erase_if(shown, [](unsigned char c) { return c < 0x20; });
    HandInternalErrorBox(0, {shown, std::string(), MB_OK | MB_ICONSTOP});
}

void EnableInternalErrorMessages() { g_internalErrorMessages = true; }
void DisableInternalErrorMessages() { g_internalErrorMessages = false; }
int GetStateInternalErrorMessages() { return g_internalErrorMessages ? 1 : 0; }

// ---------------------------------------------------------------------------
// Kernel

OBJectKernel *KernelNew() { return KernelNew(EngineServicesNotStarted()); }

OBJectKernel *KernelNew(const EngineServiceParts &services)
{
    auto *kernel = new (std::nothrow) OBJectKernel{};
    if (!kernel)
        return nullptr;
    // Only the address is kept, so the services must outlive the kernel.
    kernel->upper = &services;
    // A kernel made where a deleted one stood starts without its records.
    MemberTailsDestroy(kernel);
    kernel->bank = BankNew(kInitialHeap);
    if (!kernel->bank) {
        delete kernel;
        return nullptr;
    }
    return kernel;
}

// Deleting a null kernel also counts as success. The objects are not deleted one by one here:
// their blocks go with the bank, and their numbers are taken off the process-wide counters in
// bulk.
int KernelDelete(OBJectKernel *kernel)
{
    if (!kernel)
        return 1;
    // Comes first, while the bank and its objects still exist.
    UpperStoreDeleted(kernel);
    // The process-wide counters must not keep counting the objects that go
    // with this kernel.
    OBJectGlobalCounters &g = GlobalObjectCounters();
    for (uint32_t i = 0; i < OBJ_MAX_CLASSES; ++i) {
        const OBJectClassDescrKernel &e = kernel->classes[i];
        if (OBJectClassDescr *d = ClassDescrByIndex(i)) {
            d->objects -= std::min(d->objects, e.objects);
            d->deleted -= std::min(d->deleted, e.deleted);
            d->undoCopies -= std::min(d->undoCopies, e.undoCopies);
        }
    }
    g.objects -= std::min(g.objects, kernel->objects);
    g.deleted -= std::min(g.deleted, kernel->deleted);
    g.undoCopies -= std::min(g.undoCopies, kernel->undoCopies);
    BankDelete(kernel->bank);
    RasterImagesDestroy(kernel);
    ListWideningsDestroy(kernel);
    MemberTailsDestroy(kernel);
    delete kernel;
    return 1;
}

int32_t KernelSetEmptyFlag(OBJectKernel *kernel, int32_t flag)
{
    return kernel ? BankSetEmptyFlag(kernel->bank, flag) : 0;
}

int32_t KernGetEmptyFlag(OBJectKernel *kernel) { return kernel ? BankGetEmptyFlag(kernel->bank) : 0; }

// Taken from the bank's first free position and not from the counters, so it serves as a bound on
// handles rather than as a number of objects.
uint32_t KernGiveAllObjectsAmount(OBJectKernel *kernel)
{
    return kernel ? BankGetFirstFree(kernel->bank) : 0;
}

// Counts by visiting the heads, so the cost grows with the bank. Objects marked deleted but still
// referred to are included, although KernelGetNextHandle skips them; a walk can therefore yield
// fewer handles than this number.
uint32_t KernelGetHandlesCount(OBJectKernel *kernel)
{
    if (!kernel)
        return 0;
    const uint32_t end = std::min(kernel->bank->firstFree, kernel->bank->capacity);
    uint32_t n = 0;
    for (uint32_t h = 1; h < end; ++h)
        if (const OBJectHead *head = headOf(kernel, h); head && !(head->flags & kHiddenFlags))
            ++n;
    return n;
}

// Start with 0 and pass each result back in until 0 returns: with live objects 3 and 7 the calls
// give 3, 7, 0.
OBJHANDLE KernelGetNextHandle(OBJectKernel *kernel, OBJHANDLE handle)
{
    if (!kernel)
        return 0;
    const uint32_t end = std::min(kernel->bank->firstFree, kernel->bank->capacity);
    // The 64-bit index keeps the largest handle plus one from wrapping to 0 and starting the walk
    // over.
    for (uint64_t h = uint64_t(handle) + 1; h < end; ++h)
        if (const OBJectHead *head = headOf(kernel, OBJHANDLE(h)); head && !(head->flags & kNotInDocument))
            return OBJHANDLE(h);
    return 0;
}

// ---------------------------------------------------------------------------
// Objects

OBJHANDLE CreateOBJect(OBJectKernel *kernel, uint16_t classId)
{
    if (!kernel)
        return 0;
    const int classIndex = ClassIndexOf(classId);
    if (classIndex < 0) {
        KernelInternalError("Bad object class");
        return 0;
    }
    const OBJectClassDescr *cls = ClassDescrByIndex(uint32_t(classIndex));
    const OBJHANDLE handle = BankAlloc(kernel->bank, cls->blockSize);
    if (!handle) {
        KernelInternalError("Unable to allocate memory");
        return 0;
    }
    auto *head = static_cast<OBJectHead *>(BankLock(kernel->bank, handle));
    if (!head) {
        BankFree(kernel->bank, handle);
        KernelInternalError("Unable to allocate memory");
        return 0;
    }
    // Slot records filed under this handle number are dropped before the head is filled, so the
    // new object does not inherit them.
    DropSlotRecords(kernel, handle);
    head->classIndex = uint32_t(classIndex);
    head->size = cls->blockSize;
    head->flags = uint16_t(cls->mode | OBJF_CURRENTHEAD);
    // The slots end exactly where the data space begins. A block of 96 bytes with 4 slots and a
    // reserve of 16 has its slots at 48 and its data at 80.
    head->refOffset = uint16_t(cls->blockSize - 8 * cls->slots - cls->reserve);
    head->dataOffset = cls->blockSize - cls->reserve;
    AdjustObjectCounters(kernel, uint32_t(classIndex), COUNT_OBJECTS, true);
    // The descriptor is at hand: call its procedure without a second look-up.
    if (cls->proc)
        cls->proc(kernel, handle, handle, 0, OBJM_CREATE, WPARAM(classIndex), LPARAM(cls->blockSize));
    return handle;
}

// Returns -1 when there is no such object, 0 when it is gone, and otherwise the number of
// references that still point to it. In that last case the block stays, marked OBJF_DELETED, so
// that its handle still resolves for the objects naming it.
int32_t OBJectDelete(OBJectKernel *kernel, OBJHANDLE handle)
{
    OBJectHead *head = headOf(kernel, handle);
    if (!head)
        return -1;
    SendOBJectMessage(kernel, handle, handle, 0, OBJM_DELETING, 0, LPARAM(head->refsIncoming));
    // Last slot first; a slot that cannot be removed (a damaged target) ends
    // the loop instead of spinning on it.
    while ((head = headOf(kernel, handle)) && HeldSlotCount(kernel, handle) > 0) {
        const uint32_t before = HeldSlotCount(kernel, handle);
        RemoveNthReference(kernel, handle, int32_t(before - 1));
        head = headOf(kernel, handle);
        if (!head || HeldSlotCount(kernel, handle) >= before)
            break;
    }
    SettleSlots(kernel, handle);
    head = headOf(kernel, handle);
    if (!head)
        return 0;
    // The flag is tested first so that a second delete of the same object does not raise the
    // deleted counter again.
    if (head->refsIncoming && !(head->flags & OBJF_DELETED)) {
        head->flags |= OBJF_DELETED;
        AdjustObjectCounters(kernel, head->classIndex, OBJF_DELETED, true);
    }
    SendOBJectMessage(kernel, handle, handle, 0, OBJM_DELETED, 0, 0);
    head = headOf(kernel, handle);
    if (!head)
        return 0;
    // Read only after OBJM_DELETED, because the class procedure may have removed the last incoming
    // references in the meantime.
    const uint32_t incoming = head->refsIncoming;
    if (incoming == 0)
        freeObject(kernel, handle, head);
    // The clamp keeps a huge count from turning negative and being taken for the -1 of a missing
    // object.
    return int32_t(std::min<uint32_t>(incoming, INT32_MAX));
}

// Frees the block at once, without messages and without removing references in either direction.
// The result is 0 whether or not the object existed.
int32_t KillOBJect(OBJectKernel *kernel, OBJHANDLE handle)
{
    if (const OBJectHead *head = headOf(kernel, handle))
        freeObject(kernel, handle, head);
    return 0;
}

OBJHANDLE ReSizeOBJect(OBJectKernel *kernel, OBJHANDLE handle, int32_t delta)
{
    return resize(kernel, handle, delta, true);
}

// A nonzero flag resizes the data space at the end of the block; 0 resizes the reference area and
// shifts the data.
OBJHANDLE ReSizeOBJExported(OBJectKernel *kernel, OBJHANDLE handle, int32_t delta, int flag)
{
    return resize(kernel, handle, delta, flag != 0);
}

// Here n is the new length of the data space, not a change to it. The size is set exactly, with no
// rounding and no OBJM_RESIZED: a data offset of 80 and n = 10 give a block of 90 bytes.
OBJHANDLE ReSizeOBJectData(OBJectKernel *kernel, OBJHANDLE handle, uint32_t n)
{
    OBJectHead *head = headOf(kernel, handle);
    if (!head)
        return 0;
    const uint64_t newSize = uint64_t(head->dataOffset) + n;
    if (newSize > 0x7FFFFFF0 || !BankReAlloc(kernel->bank, handle, uint32_t(newSize)))
        return 0;
    headOf(kernel, handle)->size = uint32_t(newSize);
    return handle;
}

// Points just past the head, at the fixed data. OBJectSpaceBegin, GetOBJectHandle and the
// DataSpace calls subtract the head size again, so they need exactly this address and not one
// further inside the block.
char *OBJectLock(OBJectKernel *kernel, OBJHANDLE handle)
{
    OBJectHead *head = headOf(kernel, handle);
    return head ? reinterpret_cast<char *>(head) + OBJ_HEAD_SIZE : nullptr;
}

OBJectHead *HeadLock(OBJectKernel *kernel, OBJHANDLE handle) { return headOf(kernel, handle); }

OBJectHead *OBJectSpaceBegin(char *fixedData)
{
    return fixedData ? reinterpret_cast<OBJectHead *>(fixedData - OBJ_HEAD_SIZE) : nullptr;
}

OBJHANDLE GetOBJectHandle(OBJectKernel *kernel, const char *fixedData)
{
    if (!kernel || !fixedData)
        return 0;
    return BankHandle(kernel->bank, fixedData - OBJ_HEAD_SIZE);
}

char *DataSpaceBegin(char *fixedData)
{
    OBJectHead *head = OBJectSpaceBegin(fixedData);
    return head ? reinterpret_cast<char *>(head) + head->dataOffset : nullptr;
}

// The address of the last byte, not one past it: with data at 80 in a block of 96 it is byte 95,
// and the length is 95 - 80 + 1 = 16. For an empty data space it lies one byte before the
// beginning.
char *DataSpaceEnd(char *fixedData)
{
    OBJectHead *head = OBJectSpaceBegin(fixedData);
    return head ? reinterpret_cast<char *>(head) + head->size - 1 : nullptr;
}

uint32_t DataSpaceSize(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    if (!head || head->size < head->dataOffset)
        return 0;
    return head->size - head->dataOffset;
}

uint32_t HeadDataOffset(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return head ? head->dataOffset : 0;
}

uint32_t HeadRefsOffset(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return head ? head->refOffset : 0;
}

// A bad handle gives OBJ_INVALID here, while the neighbouring size and offset calls give 0.
uint32_t GetOBJectSize(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return head ? head->size : OBJ_INVALID;
}

uint32_t OBJectSizeBank(OBJectKernel *kernel, OBJHANDLE handle)
{
    return kernel ? BankSize(kernel->bank, handle) : 0;
}

// A null buffer only asks for the size. Reading copies at most what is there and returns that
// number; writing enlarges the data space when needed but does not shrink it, so bytes beyond n
// keep their old content.
uint32_t TransferOBJectData(OBJectKernel *kernel, OBJHANDLE handle, void *buffer, uint32_t n, int write)
{
    if (!headOf(kernel, handle))
        return 0;
    const uint32_t size = DataSpaceSize(kernel, handle);
    if (!buffer)
        return size;
    if (!write) {
        const uint32_t count = std::min(n, size);
        std::memcpy(buffer, DataSpaceBegin(OBJectLock(kernel, handle)), count);
        return count;
    }
    if (size < n) {
        // The resize rounds, so the space may end up larger than n: writing 20 bytes over 16 in a
        // 96-byte block makes it 112, and the data space becomes 32.
        const uint64_t missing = uint64_t(n) - size;
        if (missing > INT32_MAX || !ReSizeOBJect(kernel, handle, int32_t(missing)))
            return 0;
        if (DataSpaceSize(kernel, handle) < n)
            return 0;
    }
    // The object is locked anew because the resize may have moved its block.
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, handle)), buffer, n);
    return n;
}

uint16_t SetOBJectFlag(OBJectKernel *kernel, OBJHANDLE handle, uint16_t mask, int set)
{
    OBJectHead *head = headOf(kernel, handle);
    if (!head)
        return 0;
    // Bits outside OBJF_USERMARK are ignored, so callers cannot alter the deletion and undo
    // states, which the counters depend on. The return value is the whole flag word, not just the
    // masked part.
    mask &= OBJF_USERMARK;
    head->flags = set ? uint16_t(head->flags | mask) : uint16_t(head->flags & ~mask);
    return head->flags;
}

uint16_t GetOBJectFlag(OBJectKernel *kernel, OBJHANDLE handle, uint16_t mask)
{
    const OBJectHead *head = headOf(kernel, handle);
    return head ? uint16_t(head->flags & mask) : 0;
}

// A missing object counts as deleted here, but IsUndoneObj and IsOBJectInDocument both answer 0
// for it, so neither of those is the negation of the other.
int IsOBJectDeleted(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return (!head || (head->flags & OBJF_DELETED)) ? 1 : 0;
}

int IsUndoneObj(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return (head && (head->flags & kHiddenFlags)) ? 1 : 0;
}

int IsOBJectInDocument(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return (head && !(head->flags & kNotInDocument)) ? 1 : 0;
}

uint16_t GetOBJectClassID(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectClassDescr *d = GetOBJectClassDescr(kernel, handle);
    return d ? d->classId : 0;
}

OBJectClassDescr *GetOBJectClassDescr(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    return head ? ClassDescrByIndex(head->classIndex) : nullptr;
}

OBJectClassDescrKernel *GetOBJectClassDescrKernel(OBJectKernel *kernel, OBJHANDLE handle)
{
    const OBJectHead *head = headOf(kernel, handle);
    // The index is checked against the array's length before it is used, since it comes from the
    // object's own head.
    if (!head || head->classIndex >= OBJ_MAX_CLASSES)
        return nullptr;
    return &kernel->classes[head->classIndex];
}

OBJectClassDescrKernel *GetOBJectClassKernelDescr(OBJectKernel *kernel, OBJHANDLE handle)
{
    return GetOBJectClassDescrKernel(kernel, handle);
}

uint32_t GetNumberOfOBJectsKernel(OBJectKernel *kernel, uint16_t classId)
{
    if (!kernel)
        return 0;
    // The leading 0 only fills the record's first field, which count() does not read.
    if (classId == 0)
        return count({0, kernel->objects, kernel->deleted, kernel->undoCopies});
    const int index = ClassIndexOf(classId);
    return index < 0 ? 0 : count(kernel->classes[index]);
}

// Covers the objects of every kernel in the process, while GetNumberOfOBJectsKernel looks at one.
// Class 0 asks for the total over the classes, and an unknown class gives 0.
uint32_t GetNumberOfOBJects(uint16_t classId)
{
    if (classId == 0) {
        const OBJectGlobalCounters &g = GlobalObjectCounters();
        return count({0, g.objects, g.deleted, g.undoCopies});
    }
    const int index = ClassIndexOf(classId);
    if (index < 0)
        return 0;
    const OBJectClassDescr *d = ClassDescrByIndex(uint32_t(index));
    return count({0, d->objects, d->deleted, d->undoCopies});
}

int KernelTimerCompactBank() { return 0; }
int ReadGormIni(uint16_t, void *) { return 0; }
