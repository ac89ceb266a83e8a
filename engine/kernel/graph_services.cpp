/*
 * Keeps the height ranges of containers in step with the members they hold, and answers messages
 * for nails, presentations and height objects. A range is read from an object with GRM_GETZRANGE
 * and written with GRM_SETZRANGE; when a container's range changes, GRM_UPDATEZBOUNDS carries the
 * range it had before to its holders. The entry points differ in what happened to a member: it
 * changed, joined or left. They widen the stored range where that is enough and otherwise have
 * z_CalculateBounds work it out from the references. The link must already be made, or already be
 * gone, when that happens.
 */
#include "engine/kernel/graph_services.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/unimplemented.h"

#include <algorithm>
#include <cmath>

// Low above high is the mark of an empty range; the other functions test for that order, not for
// these two values.
void InitZB(Z_BOUNDS *range)
{
    if (range)
        *range = {INT32_MAX, -INT32_MAX};
}

// Returns 1 when the range changed: (2, 5) with z = 7 becomes (2, 7) and gives 1, while z = 3
// leaves it alone and gives 0. A null range also gives 0.
int z_ToBounds(Z_BOUNDS *range, int32_t z)
{
    if (!range)
        return 0;
    // An empty range starts at the height itself: its starting maximum
    // lies above the smallest height.
    if (range->low > range->high) {
        *range = {z, z};
        return 1;
    }
    int changed = 0;
    if (z < range->low) {
        range->low = z;
        changed = 1;
    }
    if (z > range->high) {
        range->high = z;
        changed = 1;
    }
    return changed;
}

int IsObject3d(OBJectKernel *kernel, OBJHANDLE object)
{
    const uint16_t cls = kernel ? GetOBJectClassID(kernel, object) : 0;
    // The offset of the height flags; none for the other classes.
    const size_t at = cls == CLASS_POLYGON || cls == CLASS_POLYLINE                   ? PS_ZFLAGS
                      : cls == CLASS_TEXT                                             ? 180
                      : cls == CLASS_BITMAP || cls == CLASS_PAGE || cls == CLASS_NAIL ? 28
                                                                                      : 0;
    if (at == 0)
        return 0;
    // The lock asks for one byte more than the offset so that the flag byte itself is covered: 181
    // bytes for a text, whose flags are at 180.
    const char *p = GraphHeadLock(kernel, object, uint32_t(at + 1));
    return p && (LoadField<uint8_t>(p, at) & 1);
}

namespace {

// The range starts out empty, so an object that leaves the message unanswered yields an empty
// range, which unite then skips.
Z_BOUNDS askRange(OBJectKernel *kernel, OBJHANDLE from, OBJHANDLE object)
{
    Z_BOUNDS r;
    InitZB(&r);
    SendOBJectMessage(kernel, from, object, 0, GRM_GETZRANGE, 0, LPARAM(&r));
    return r;
}

// An empty b has to be skipped, or its starting bounds would be taken in as real heights.
// Otherwise (2, 5) with (4, 9) gives (2, 9).
void unite(Z_BOUNDS &a, const Z_BOUNDS &b)
{
    if (b.low <= b.high) {
        z_ToBounds(&a, b.low);
        z_ToBounds(&a, b.high);
    }
}

bool sameRange(const Z_BOUNDS &a, const Z_BOUNDS &b) { return a.low == b.low && a.high == b.high; }

// Every layer and group starts with the range (0, 0), worked out from no
// member: a member with other heights has the container's range worked out
// from all it holds, so that a 0 no member has stays out. Members all at 0
// leave it as it is. The range worked out holds the member, so it is (0, 0)
// again only when every member is at 0.
bool untouchedFor(const Z_BOUNDS &container, const Z_BOUNDS &member)
{
    // For a container at (0, 0) and a member at (5, 8) this is true: plain widening would give (0,
    // 8), working it out from the members can give (5, 8).
    return container.low == 0 && container.high == 0 && member.low <= member.high &&
           !(member.low == 0 && member.high == 0);
}

void storeRange(OBJectKernel *kernel, OBJHANDLE object, const Z_BOUNDS &r)
{
    SendOBJectMessage(kernel, object, object, 0, GRM_SETZRANGE, 0, LPARAM(&r));
}

} // namespace

void z_CalculateBounds(OBJectKernel *kernel, OBJHANDLE object, uint16_t filter, uint16_t upFilter)
{
    if (!kernel || !GetOBJectClassID(kernel, object))
        return;
    Z_BOUNDS now;
    InitZB(&now);
    for (const OBJHANDLE t : ReferenceTargets(kernel, object, filter))
        unite(now, askRange(kernel, object, t));
    // The old range is read before the new one is stored, because the holders need it to tell
    // whether this object defined one of their ends. An unchanged range ends the spread here.
    const Z_BOUNDS prev = askRange(kernel, object, object);
    if (sameRange(now, prev))
        return;
    // Stored before the holders are told: z_UpdateBounds asks the sender for its range and has to
    // get the new one.
    storeRange(kernel, object, now);
    z_UpdateChildrenBounds(kernel, object, upFilter, &prev);
}

// The sender is the member that changed, and previous is its range before the change. With the
// object at (0, 10), a member going from (3, 10) to (3, 7) may have held the upper end, so all
// members are asked again; one going from (3, 8) to (3, 12) just widens the object to (0, 12).
void z_UpdateBounds(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE object, uint16_t subCode,
                    const Z_BOUNDS *previous)
{
    if (!kernel || !GetOBJectClassID(kernel, object) || !GetOBJectClassID(kernel, sender))
        return;
    const Z_BOUNDS mine = askRange(kernel, object, object);
    const Z_BOUNDS member = askRange(kernel, object, sender);
    // Without the member's old range, an end it defined may have moved
    // inward unseen: the range is worked out again.
    const bool inward = !previous || (previous->low == mine.low && member.low > previous->low) ||
                        (previous->high == mine.high && member.high < previous->high) ||
                        untouchedFor(mine, member);
    if (inward) {
        // Flipping the lowest bit of subCode gives the filter that picks the members; a subCode of
        // 0 falls back to the general forward filter.
        z_CalculateBounds(kernel, object, subCode ? uint16_t(subCode ^ 1) : REF_FILTER_LINK_FORWARD,
                          REF_FILTER_LINK_BACK);
        return;
    }
    Z_BOUNDS now = mine;
    unite(now, member);
    if (sameRange(now, mine))
        return;
    storeRange(kernel, object, now);
    z_UpdateChildrenBounds(kernel, object, REF_FILTER_LINK_BACK, &mine);
}

void z_MemberJoined(OBJectKernel *kernel, OBJHANDLE container, OBJHANDLE member, uint16_t memberId)
{
    if (!kernel || !GetOBJectClassID(kernel, container) || !GetOBJectClassID(kernel, member))
        return;
    const Z_BOUNDS joined = askRange(kernel, container, member);
    if (joined.low > joined.high)
        return;
    const Z_BOUNDS mine = askRange(kernel, container, container);
    if (untouchedFor(mine, joined)) {
        // The members are read through the container's references, so the new member must be
        // linked before this call for its heights to count.
        z_CalculateBounds(kernel, container, memberId, REF_FILTER_LINK_BACK);
        return;
    }
    Z_BOUNDS now = mine;
    unite(now, joined);
    if (sameRange(now, mine))
        return;
    storeRange(kernel, container, now);
    z_UpdateChildrenBounds(kernel, container, REF_FILTER_LINK_BACK, &mine);
}

void z_MemberLeft(OBJectKernel *kernel, OBJHANDLE container, OBJHANDLE member, uint16_t memberId)
{
    if (!kernel || !GetOBJectClassID(kernel, container) || !GetOBJectClassID(kernel, member))
        return;
    const Z_BOUNDS left = askRange(kernel, container, member);
    if (left.low > left.high)
        return;
    const Z_BOUNDS mine = askRange(kernel, container, container);
    // A member strictly inside the container's range cannot have set an end: (3, 7) leaving (0,
    // 10) changes nothing, (0, 4) leaving it has the range worked out again.
    if (left.low <= mine.low || left.high >= mine.high)
        z_CalculateBounds(kernel, container, memberId, REF_FILTER_LINK_BACK);
}

LRESULT z_UpdateChildrenBounds(OBJectKernel *kernel, OBJHANDLE object, uint16_t filter, const Z_BOUNDS *range)
{
    if (!kernel || !object)
        return 0;
    return PropagateOBJectMessage(kernel, object, filter, GRM_UPDATEZBOUNDS, 0, LPARAM(range));
}

int CoordPtEqual(_COORDPT a, _COORDPT b) { return a.x == b.x && a.y == b.y; }

LRESULT NailProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                 uint16_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case GRM_GETSELECTABLE:
        return kernel && GetOBJectClassID(kernel, receiver) ? 1 : 0;
    case GRM_GETANCHOR:
        // The point is copied out only when the record and the target are both there; the answer
        // is 0 either way, so it does not tell the caller whether a point was written.
        if (const char *p = GraphHeadLock(kernel, receiver, NAIL_POINT + 8); p && lParam)
            *reinterpret_cast<_COORDPT *>(lParam) = LoadField<_COORDPT>(p, NAIL_POINT);
        return 0;
    case GRM_NAILSETPOINT:
        if (char *p = GraphHeadLock(kernel, receiver, NAIL_POINT + 8); p && lParam)
            StoreField(p, NAIL_POINT, *reinterpret_cast<const _COORDPT *>(lParam));
        return 0;
    // Answered here so that it does not reach the default procedure.
    case GRM_NAILRECALC:
        return 0;
    default:
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    }
}

LRESULT PresentationProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                         uint16_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == GRM_GETSELECTABLE)
        return kernel && GetOBJectClassID(kernel, receiver) ? 1 : 0;
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

LRESULT ZOBjectProc(OBJectKernel *, OBJHANDLE, OBJHANDLE, uint16_t, uint16_t, WPARAM, LPARAM)
{
    // Height objects have no behaviour of their own yet; the call is
    // reported to the debug viewer like the other unimplemented entries.
    return ReportUnimplemented("unsigned long __stdcall ZOBjectProc(void *,void *,unsigned short,unsigned "
                               "short,unsigned short,unsigned long)");
}

void FreeGraphClasses(HINSTANCE) {}
