// What the kernel keeps about its holders' slots beside the blocks, and the
// move of one slot of a holder sorted by key.
//
// A long holder's slots end, as a rule, in a run of forward member links
// (the objects of a layer, the members of a group). The kernel keeps where
// that run begins, so that a walk for links that are no members (the links
// back to the holder's own holders, a layer's linked layers) stops there
// instead of reading every member. The reference functions keep the record
// as they change slots; code that writes a holder's slots other than through
// them forgets the holder's record, or every record after a bulk change.
#pragma once

#include "engine/kernel/kernel_types.h"

#include <cstdint>

void ForgetMemberTail(OBJectKernel *kernel, OBJHANDLE holder);
void ForgetMemberTails(OBJectKernel *kernel);
// Frees the kernel's records (when the kernel goes).
void MemberTailsDestroy(OBJectKernel *kernel);

// HeldSlots for a walk that takes only the slots whose links pass the
// filter: without the closing run of member links when none of them passes.
const OBJectRef *HeldSlotsFor(OBJectKernel *kernel, OBJHANDLE holder, uint16_t filter, uint32_t *count);

// A holder in key order but for its slot of the target, whose key changed:
// that slot moves to its place (behind the others of an equal key). A
// holder in no key order, or with more than one slot of the target, is
// sorted whole.
uint32_t ResortReference(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target);
