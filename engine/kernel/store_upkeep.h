// Upkeep of the object store beside its blocks: the records the kernel
// keeps about its holders' slots, the move of one slot of a holder sorted by
// key, and a look at the open undo step.
//
// A long holder's slots end, as a rule, in a run of forward member links
// (the objects of a layer, the members of a group). The kernel keeps where
// that run begins, so that a walk for links that are no members (the links
// back to the holder's own holders, a layer's linked layers) stops there
// instead of reading every member. A long holder also has an index of its
// slots by target, made at its first look-up, so that finding one member's
// slot (to take it out, or to record where it stood) reads no other slot.
// The reference functions keep both records as they change slots; code that
// writes a holder's slots other than through them forgets the holder's
// records, or every record after a bulk change.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"

#include <cstdint>

void ForgetMemberTail(OBJectKernel *kernel, OBJHANDLE holder);
void ForgetMemberTails(OBJectKernel *kernel);
// Drops every record of the holder, holes included, without touching its
// block: for a block that is freed or that a new object takes.
void DropSlotRecords(OBJectKernel *kernel, OBJHANDLE holder);
// Frees the kernel's records (when the kernel goes).
void MemberTailsDestroy(OBJectKernel *kernel);

// Every object counter moves on four levels: all kernels, this kernel, the
// class over all kernels and the class in this kernel (classOnly: the two
// class levels alone); none goes below 0. `which` names the counters that
// move by n: COUNT_OBJECTS, and the deleted and undo copies by their flags
// (OBJF_DELETED, OBJF_UNDOCOPY), so that an object's flags name its own.
// COUNT_OBJECTS takes a bit no object flag uses (the mode bits 0x0007 are
// set in every head), so flags passed in cannot move the object count.
inline constexpr uint16_t COUNT_OBJECTS = 0x0400;
void AdjustObjectCounters(OBJectKernel *kernel, uint32_t classIndex, uint16_t which, bool up, uint32_t n = 1,
                          bool classOnly = false);

// A member link taken out of a long holder may leave a hole, closed up
// when the reference functions next read the holder (see references.cpp).
// Code that reads or writes a holder's slots straight in its block settles
// it first: its holes closed up and its slot array shrunk as removing the
// links one by one would have left it (the block may move). SettleAllSlots
// settles every holder of the kernel, for work on the whole document.
MAP_EXPORT void SettleSlots(OBJectKernel *kernel, OBJHANDLE holder);
void SettleAllSlots(OBJectKernel *kernel);
// The holder's slot count without its holes; 0 for a bad holder.
uint32_t HeldSlotCount(OBJectKernel *kernel, OBJHANDLE holder);
// The holder's block size and data offset as settling would leave them;
// false for a bad holder.
bool SettledSlotLayout(OBJectKernel *kernel, OBJHANDLE holder, uint32_t *size, uint32_t *dataOffset);

// HeldSlots for a walk that takes only the slots whose links pass the
// filter: without the closing run of member links when none of them passes.
const OBJectRef *HeldSlotsFor(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, uint32_t *count);

// A holder in key order but for its slot of the target, whose key changed:
// that slot moves to its place (behind the others of an equal key). A
// holder in no key order, or with more than one slot of the target, is
// sorted whole.
uint32_t ResortReference(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target);

// Whether the open undo step added the object among its latest `within`
// records (a look back that ends at the step's start). An object added by
// the step goes again when the step is undone, so a change that only moves
// it among its holder's members needs no copy of the holder.
bool Undo_AddedLately(OBJectKernel *kernel, OBJHANDLE handle, uint32_t within);

// While undo or redo replays the records of a step, the lists that its
// objects leave skip their own upkeep of bound and largest data space: the
// end of the step computes both once for every list the step touched.
void SetListUpkeepDeferred(OBJectKernel *kernel, bool deferred);
