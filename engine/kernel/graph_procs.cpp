// The procedures of the graphical family: the default procedure that keeps
// bound rectangles and the largest data space up to date along the
// reference tree, the AllOBJects and Undo list procedures and the
// BlockList order.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/graph_window.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/selection_measures.h"

#include "platform/window.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

using docmodel::GraphFlags;

namespace {

// Messages climb and fan out along references, and a damaged document can
// link objects in a cycle: nested deliveries deeper than any real tree stop.
constexpr int kMaxNesting = 256;
// Depth of the DefGraphOBjectProc calls active on this thread. Only NestingGuard changes it, so it
// is back at 0 when the outermost call returns.
thread_local int t_nesting = 0;

// The kernel whose undo replays a step on this thread (see
// SetListUpkeepDeferred).
thread_local const OBJectKernel *t_upkeepDeferred = nullptr;

// The constructor counts the call even when it refuses it, and the destructor always takes it
// back: the 257th nested call gets ok false, and leaving it brings the count back to 256. A copy
// would count down twice for one count up, hence the deleted copies.
struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++t_nesting <= kMaxNesting) {}
    ~NestingGuard() { --t_nesting; }
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;
};

bool isList(uint16_t cls) { return (cls & CLASSBIT_LIST) != 0; }

// The Undo list keeps a list's head (selected member, largest data space)
// though its class id has no list bit.
bool keepsMembers(uint16_t cls) { return isList(cls) || cls == CLASS_UNDO; }

bool isPointSet(uint16_t cls) { return cls == CLASS_POLYGON || cls == CLASS_POLYLINE; }

// The insert and remove handlers test this and leave the bound, the selection and the largest data
// space of such a copy as they are.
bool isUndoCopy(OBJectKernel *kernel, OBJHANDLE h) { return GetOBJectFlag(kernel, h, OBJF_UNDOCOPY) != 0; }

// Reads the head directly, without a message, so it gives what is stored now; askBound lets the
// object's own procedure answer instead. An unreadable object or a class without room for the head
// counts as having no rectangle.
_COORDRECT storedBound(OBJectKernel *kernel, OBJHANDLE h)
{
    const char *p = GraphHeadLock(kernel, h, GOH_SIZE);
    return p ? LoadField<_COORDRECT>(p, GOH_BOUND) : kEmptyBoundRect;
}

void storeFlags(OBJectKernel *kernel, OBJHANDLE h, uint16_t flags)
{
    if (char *p = GraphHeadLock(kernel, h, GOH_SIZE))
        StoreField(p, GOH_FLAGS, flags);
}

void storePoint(OBJectKernel *kernel, OBJHANDLE h, const _COORDPT &pt)
{
    if (char *p = GraphHeadLock(kernel, h, GOH_SIZE))
        StoreField(p, GOH_SELPOINT, pt);
}

// Asks for the longer list head: a class that ends after the common part gives -1, the same as a
// list with nothing selected.
int32_t storedSlot(OBJectKernel *kernel, OBJHANDLE h)
{
    const char *p = GraphHeadLock(kernel, h, GOH_LIST_SIZE);
    return p ? LoadField<int32_t>(p, GOH_SELSLOT) : -1;
}

void storeSlot(OBJectKernel *kernel, OBJHANDLE h, int32_t slot)
{
    if (char *p = GraphHeadLock(kernel, h, GOH_LIST_SIZE))
        StoreField(p, GOH_SELSLOT, slot);
}

uint32_t storedMax(OBJectKernel *kernel, OBJHANDLE h)
{
    const char *p = GraphHeadLock(kernel, h, GOH_LIST_SIZE);
    return p ? LoadField<uint32_t>(p, GOH_MAXDATA) : 0;
}

// The rectangle starts empty, so a member whose procedure leaves it alone adds nothing to its
// list's bound.
_COORDRECT askBound(OBJectKernel *kernel, OBJHANDLE from, OBJHANDLE member)
{
    _COORDRECT r = kEmptyBoundRect;
    SendOBJectMessage(kernel, from, member, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

// With the default procedure a list answers with its stored largest and a drawable with the size
// of its own data space, so nested lists need no walk of their subtrees here.
uint32_t askMax(OBJectKernel *kernel, OBJHANDLE from, OBJHANDLE member)
{
    return uint32_t(SendOBJectMessage(kernel, from, member, 0, GRM_GETMAXDATASPACE, 0, 0));
}

// Stores a new rectangle through the object's own procedure (a layer passes
// it on to its linked layers) and tells the holders what it was.
void replaceBound(OBJectKernel *kernel, OBJHANDLE h, const _COORDRECT &now, const _COORDRECT &prev)
{
    // The store must come before the message to the holders: their GRM_CHILDBOUNDRECT handler asks
    // this object for its new rectangle. The old one travels along because it can no longer be
    // read from the head.
    SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&now));
    PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_CHILDBOUNDRECT, 0, LPARAM(&prev));
}

// Only grows the bound; a bound that may shrink needs recomputeBound. When SumBoundRect returns 0
// nothing is stored and no holder is told, which ends the climb up the tree.
void widenBound(OBJectKernel *kernel, OBJHANDLE h, const _COORDRECT &member)
{
    const _COORDRECT prev = storedBound(kernel, h);
    _COORDRECT now = prev;
    if (SumBoundRect(&now, &member))
        replaceBound(kernel, h, now, prev);
}

// Declared ahead because recomputeBound needs it before ListWideningTable is defined.
void forgetWidening(OBJectKernel *kernel, OBJHANDLE list);

// Builds the bound from nothing by asking each member found through the filter, so its cost grows
// with the member count. A class that keeps no members ends with the empty rectangle. The record
// of the latest widening is dropped first, as the bound it describes is being replaced.
void recomputeBound(OBJectKernel *kernel, OBJHANDLE h, uint16_t filter)
{
    forgetWidening(kernel, h);
    _COORDRECT now = kEmptyBoundRect;
    if (keepsMembers(GetOBJectClassID(kernel, h))) {
        int32_t pos = -1;
        for (OBJHANDLE m = GetReference(kernel, h, filter, &pos); m;
             m = GetReference(kernel, h, filter, &pos)) {
            const _COORDRECT r = askBound(kernel, h, m);
            SumBoundRect(&now, &r);
        }
    }
    const _COORDRECT prev = storedBound(kernel, h);
    // Holders hear of it only when the result differs, so an unchanged list stops the climb.
    if (!SameRect(now, prev))
        replaceBound(kernel, h, now, prev);
}

void replaceMax(OBJectKernel *kernel, OBJHANDLE h, uint32_t now, uint32_t prev)
{
    // Same order as in replaceBound: holders ask for the new value while they handle the message,
    // and compare the former one with their own largest to see whether they lost it.
    SendOBJectMessage(kernel, h, h, 0, GRM_SETDATASPACE, 0, LPARAM(now));
    PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_DATASPACECHANGED, 0, LPARAM(prev));
}

// The largest data space of the list's members, stored and told to its
// holders when it changed. After a loss (a member at the list's largest
// left it or shrank) the stored largest is never below a member's while the
// list keeps it up to date, so the first other member that still has it
// ends the search and the largest stays. A member found above it first (a
// document stored otherwise) makes the walk go to the end.
void recomputeMax(OBJectKernel *kernel, OBJHANDLE h, uint16_t filter, bool afterLoss = false)
{
    const uint32_t prev = storedMax(kernel, h);
    uint32_t now = 0;
    bool above = false;
    int32_t pos = -1;
    for (OBJHANDLE m = GetReference(kernel, h, filter, &pos); m; m = GetReference(kernel, h, filter, &pos)) {
        const uint32_t v = askMax(kernel, h, m);
        // Stored 500 and members 200, 500, 300 after a loss: the walk ends at the 500 and nothing
        // is sent. With only 200 and 300 left it runs to the end, stores 300 and gives the holders
        // 500 as the former value.
        if (afterLoss && v == prev && !above)
            return;
        above = above || v > prev;
        now = std::max(now, v);
    }
    if (now != prev)
        replaceMax(kernel, h, now, prev);
}

// The member links of a list, from the id a member's message travelled by.
uint16_t memberFilter(uint16_t subCode) { return subCode ? uint16_t(subCode ^ 1) : REF_FILTER_LINK_FORWARD; }

void notifyFor(OBJectKernel *kernel, OBJHANDLE receiver, OBJHANDLE sender, WPARAM code, OBJHANDLE object,
               bool onlyLiveWindow)
{
    // While a link is being made or undone the receiver may not yet (or no
    // longer) reach its document; the holder still does.
    HWND wnd = GetOBJectWnd(kernel, receiver);
    if (!wnd)
        wnd = GetOBJectWnd(kernel, sender);
    // Callers set onlyLiveWindow when a link is being taken away, so a handle whose window is
    // already gone gets no notification.
    if (!wnd || (onlyLiveWindow && !IsWindow(wnd)))
        return;
    GraphNotifyWindow(wnd, code, object);
}

void onCreate(OBJectKernel *kernel, OBJHANDLE h, bool list)
{
    char *p = GraphHeadLock(kernel, h, GOH_SIZE);
    if (!p)
        return;
    // The last 8 bytes of the initial head go only to classes that keep members and have room for
    // them. In other classes those offsets hold their own data: in a point set, for example,
    // PS_COUNT lies at 32, where a list keeps its largest data space.
    std::memcpy(p, &kInitialGraphHead,
                list && GraphHeadLock(kernel, h, GOH_LIST_SIZE) ? GOH_LIST_SIZE : GOH_SIZE);
}

// Compares only the bits under REF_IDMASK, so an Id link is recognised whatever its remaining bits
// are.
bool isIdLink(uint16_t id) { return (id & REF_IDMASK) == (REF_ID & REF_IDMASK); }

bool isMemberLinkFamily(uint16_t id) { return (id & 0x0800) || (id & 0x4000); }

// A member appended to a list and taken out again straight away (a new
// object created in the active layer and moved into another) would make
// every removal that touches the list's edge walk all the other members.
// The list's bound and largest data space before its latest member came
// answer that walk as long as nothing else changed the list since: same
// member count, same bound, the member's own bound as recorded.
struct Widening {
    // The member whose arrival or latest change this record describes; for any other member the
    // record is of no use.
    OBJHANDLE member = 0;
    // The list's HeldSlotCount with the member in it. A different count later means that something
    // else joined or left.
    uint32_t refsHeld = 0;
    // The member's rectangle when the record was made. If it differs at removal, the record is not
    // used.
    _COORDRECT memberBound = kEmptyBoundRect;
    // The list's bound without the member, which becomes the bound again when the member leaves.
    _COORDRECT before = kEmptyBoundRect;
    // The list's bound with the member. It must still equal the stored bound, or something else
    // has changed the list since.
    _COORDRECT after = kEmptyBoundRect;
    uint32_t beforeMax = 0;
};

} // namespace

// Holds one record per list, keyed by the list's handle; a newer widening replaces the older. The
// type stands outside the unnamed namespace because kernel->widenings points to it.
struct ListWideningTable {
    std::unordered_map<OBJHANDLE, Widening> lists;
};

void SetListUpkeepDeferred(OBJectKernel *kernel, bool deferred)
{
    // There is one pointer per thread, so calls do not nest: a second kernel replaces the first,
    // and false clears the setting whichever kernel is passed. While it is set, memberRemoved
    // skips the bound and largest of that kernel's lists.
    t_upkeepDeferred = deferred ? kernel : nullptr;
}

void ListWideningsDestroy(OBJectKernel *kernel)
{
    if (!kernel)
        return;
    delete kernel->widenings;
    // Cleared so that a second call finds nothing to free and a later noteWidening starts a new
    // table.
    kernel->widenings = nullptr;
}

namespace {

void forgetWidening(OBJectKernel *kernel, OBJHANDLE list)
{
    if (kernel->widenings)
        kernel->widenings->lists.erase(list);
}

// Taking a record removes it, whether or not it proves usable. A caller that finds it still true
// has to put it back, as the GRM_CHILDBOUNDRECT and GRM_DATASPACECHANGED handlers do.
std::optional<Widening> takeWidening(OBJectKernel *kernel, OBJHANDLE list)
{
    if (!kernel->widenings)
        return std::nullopt;
    const auto it = kernel->widenings->lists.find(list);
    if (it == kernel->widenings->lists.end())
        return std::nullopt;
    // Copied out before the erase, which ends the life of the element that the iterator points to.
    const Widening w = it->second;
    kernel->widenings->lists.erase(it);
    return w;
}

void noteWidening(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE member, const _COORDRECT &memberBound,
                  const _COORDRECT &before, uint32_t beforeMax)
{
    const OBJectHead *head = HeadLock(kernel, list);
    if (!head)
        return;
    // The table is only a shortcut. When it cannot be allocated no record is made, and removals
    // fall back to walking the members.
    if (!kernel->widenings)
        kernel->widenings = new (std::nothrow) ListWideningTable;
    if (!kernel->widenings)
        return;
    // Call this after the list's bound has been brought up to date: the stored bound read here
    // becomes the record's after rectangle.
    kernel->widenings->lists[list] = Widening{member, HeldSlotCount(kernel, list), memberBound,
                                              before, storedBound(kernel, list),   beforeMax};
}

// The record of the list's latest widening, taken; kept in hand only when
// it still holds for the member at the list's present member count.
std::optional<Widening> widenedBy(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE member, uint32_t refsHeld)
{
    const std::optional<Widening> w = takeWidening(kernel, list);
    // Member, count and bound must all match. A record that fails is already out of the table, so
    // a stale one cannot be tried again.
    if (!w || w->member != member || w->refsHeld != refsHeld ||
        !SameRect(w->after, storedBound(kernel, list)))
        return std::nullopt;
    return w;
}

void memberInserted(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE member)
{
    // The list's former bound and largest are read before anything is widened. A list spanning x 0
    // to 10 that gains a member spanning 8 to 20 is stored as 0 to 20, while the record keeps 0 to
    // 10 for the member's removal.
    const _COORDRECT m = askBound(kernel, list, member);
    const _COORDRECT before = storedBound(kernel, list);
    const uint32_t prev = storedMax(kernel, list);
    widenBound(kernel, list, m);
    const uint32_t mm = askMax(kernel, list, member);
    if (mm > prev)
        replaceMax(kernel, list, mm, prev);
    // Noted even when the member widened nothing: its removal can then also skip the walk.
    noteWidening(kernel, list, member, m, before, prev);
}

// The layer and group trees keep the height range of what they hold.
bool keepsHeights(uint16_t cls) { return (cls & (CLASSBIT_LAYERTREE | CLASSBIT_GROUPTREE)) != 0; }

// Brings the list's bound and largest data space down after a member has left. It tries the
// widening record first, and walks the remaining members only when the one that left could have
// set an edge or the largest. A missing or dead member leaves nothing to compare with, so only the
// record is dropped.
void memberRemoved(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE member, uint16_t id)
{
    // The step's end computes the lists that undo collects; the Undo list
    // is none of them.
    if (!member || !GetOBJectClassID(kernel, member) ||
        (t_upkeepDeferred == kernel && isList(GetOBJectClassID(kernel, list)))) {
        forgetWidening(kernel, list);
        return;
    }
    const _COORDRECT m = askBound(kernel, list, member);
    const _COORDRECT r = storedBound(kernel, list);
    // The member has left: the list held one more when it was recorded.
    std::optional<Widening> w = widenedBy(kernel, list, member, HeldSlotCount(kernel, list) + 1);
    // A member that changed while in the list may have moved the list's bound too, so its recorded
    // rectangle has to match the present one.
    if (w && !SameRect(w->memberBound, m))
        w.reset();
    if (w) {
        if (!SameRect(w->before, r))
            replaceBound(kernel, list, w->before, r);
    } else if (m.x1 == r.x1 || m.y1 == r.y1 || m.x2 == r.x2 || m.y2 == r.y2) {
        // Reached only when the member shared an edge with the list. With a list spanning x 0 to
        // 100 and y 0 to 80, a member spanning 10 to 50 and 10 to 80 shares y2 and forces the
        // walk; one ending at 50 in both directions cannot have set the bound.
        recomputeBound(kernel, list, id);
    }
    const uint32_t mm = askMax(kernel, list, member);
    const uint32_t mine = storedMax(kernel, list);
    // Only a member whose size equals the stored largest can lower it by leaving. A size of 0
    // never raised it, so nothing needs doing then.
    if (mm != 0 && mm == mine) {
        if (!w)
            recomputeMax(kernel, list, id, true);
        else if (w->beforeMax != mine)
            replaceMax(kernel, list, w->beforeMax, mine);
    }
}

// Writes one line of the object's description and returns 1; an index past the last line, a
// missing buffer or an unreadable head gives 0.
int infoLine(OBJectKernel *kernel, OBJHANDLE h, WPARAM line, char *buffer)
{
    if (!buffer)
        return 0;
    const char *p = GraphHeadLock(kernel, h, GOH_SIZE);
    if (!p)
        return 0;
    // The Undo list shows its selection on a line of its own, ahead of
    // these: only classes with the list bit add theirs.
    const bool list =
        isList(GetOBJectClassID(kernel, h)) && GraphHeadLock(kernel, h, GOH_LIST_SIZE) != nullptr;
    const _COORDRECT r = LoadField<_COORDRECT>(p, GOH_BOUND);
    const _COORDPT pt = LoadField<_COORDPT>(p, GOH_SELPOINT);
    // The browser's line buffer holds 128 characters.
    constexpr size_t room = 128;
    const size_t blank = list ? 5 : 3;
    if (line == 0)
        std::snprintf(buffer, room, "-- GRAPHICAL OBJECT INFORMATIONS -----------");
    else if (line == 1)
        std::snprintf(buffer, room,
                      "Bound.Rect: \t\t((%6" PRId32 ",%6" PRId32 "), (%6" PRId32 ",%6" PRId32 "))", r.x1,
                      r.y1, r.x2, r.y2);
    else if (line == 2)
        std::snprintf(buffer, room, "Graph. Flags:\t\t%4X", unsigned(LoadField<uint16_t>(p, GOH_FLAGS)));
    else if (list && line == 3)
        std::snprintf(buffer, room, "Selected OBJect / point: \t%6" PRId32 " / (%6" PRId32 ",%6" PRId32 ")",
                      LoadField<int32_t>(p, GOH_SELSLOT), pt.x, pt.y);
    else if (list && line == 4)
        std::snprintf(buffer, room, "Max. data space: \t\t%8" PRIu32, LoadField<uint32_t>(p, GOH_MAXDATA));
    else if (line == blank)
        buffer[0] = 0;
    else
        return 0;
    return 1;
}

// ---- heights --------------------------------------------------------------

struct PointLayout {
    uint32_t count = 0;
    uint32_t stride = 8;
};

// The points of a point set that fit its data space.
PointLayout pointLayout(OBJectKernel *kernel, OBJHANDLE h)
{
    // An unreadable record gives a count of 0, so loops over the points do nothing.
    const char *p = GraphHeadLock(kernel, h, PS_FIXED_SIZE);
    if (!p)
        return {};
    PointLayout l;
    l.stride = (LoadField<uint16_t>(p, PS_ZFLAGS) & 1) ? 12 : 8;
    // The stored count is not relied on alone: a count of 10 with 96 bytes of data and 12 bytes
    // per point gives 8, so no caller reads past the data space.
    const uint64_t fit = DataSpaceSize(kernel, h) / l.stride;
    l.count = uint32_t(std::min<uint64_t>(LoadField<uint32_t>(p, PS_COUNT), fit));
    return l;
}

// Offset of the height range in a record; 0 when the class keeps none.
size_t zRangeOffset(uint16_t cls)
{
    if (isPointSet(cls))
        return PS_ZRANGE;
    if (cls == CLASS_TEXT)
        return 184;
    if (cls == CLASS_BITMAP || cls == CLASS_PAGE || cls == CLASS_NAIL)
        return 32;
    // Offset 40 equals PS_ZRANGE, so a caller that must tell lists from point sets has to look at
    // the class too, as GRM_GETZRANGE does.
    if ((cls & (CLASSBIT_LAYERTREE | CLASSBIT_GROUPTREE)) || cls == CLASS_SELLIST || cls == CLASS_UNDO)
        return 40;
    return 0;
}

LRESULT getZ(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, WPARAM n)
{
    if (!IsObject3d(kernel, h))
        return 0;
    if (isPointSet(cls)) {
        const PointLayout l = pointLayout(kernel, h);
        if (l.stride != 12 || n >= l.count)
            return 0;
        const char *fixed = OBJectLock(kernel, h);
        // The height follows x and y in each 12-byte point: point 2 has its height at 2 * 12 + 8 =
        // 32.
        return LoadField<int32_t>(DataSpaceBegin(const_cast<char *>(fixed)), n * 12 + 8);
    }
    const char *p = OBJectLock(kernel, h);
    if (cls == CLASS_TEXT)
        return LoadField<int32_t>(p, 192);
    if (cls == CLASS_BITMAP || cls == CLASS_NAIL)
        return LoadField<int32_t>(p, 40);
    return 0;
}

void widenStoredRange(char *p, size_t offset, int32_t z)
{
    Z_BOUNDS range = LoadField<Z_BOUNDS>(p, offset);
    z_ToBounds(&range, z);
    StoreField(p, offset, range);
}

// Stores one height and widens the object's height range by it. A point set that had none is first
// converted from 8 to 12 bytes per point, with 0 as the height of every point. Returns 1 when the
// height was stored and 0 when the class, the index or the space does not allow it.
LRESULT setZ(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, WPARAM n, int32_t z)
{
    if (isPointSet(cls)) {
        PointLayout l = pointLayout(kernel, h);
        // pointLayout gives no points both for an empty set and for an unreadable object; this
        // test tells the two apart before anything is written.
        if (!GraphHeadLock(kernel, h, PS_FIXED_SIZE))
            return 0;
        if (l.stride == 8) {
            // Room for a height per point, then the points spread from the
            // last to the first so that none is overwritten before it moves.
            const uint64_t need = uint64_t(l.count) * 12;
            const uint32_t have = DataSpaceSize(kernel, h);
            // Three points need 36 bytes where 24 were enough, so the block grows by 12. The
            // growth is capped because ReSizeOBJect takes a signed 32-bit amount.
            if (need > have && !ReSizeOBJect(kernel, h, int32_t(std::min<uint64_t>(need - have, INT32_MAX))))
                return 0;
            // Locked again after the resize, so that no pointer is carried across a change of the
            // block's size.
            char *fixed = OBJectLock(kernel, h);
            char *data = DataSpaceBegin(fixed);
            for (uint32_t i = l.count; i-- > 0;) {
                // Of three points, the last moves from offset 16 to 24, the middle one from 8 to
                // 12, and the first stays. Going upwards, the middle one would land on bytes 12 to
                // 19 and destroy the start of the last. The point is copied out first because its
                // old and new places can overlap.
                const _COORDPT pt = LoadField<_COORDPT>(data, size_t(i) * 8);
                StoreField(data, size_t(i) * 12, pt);
                StoreField<int32_t>(data, size_t(i) * 12 + 8, 0);
            }
            // The height bit is set only once the points are spread out, since pointLayout takes
            // the stride from it. The count is then stored as limited by pointLayout, so that it
            // matches the points that were moved.
            StoreField<uint16_t>(fixed, PS_ZFLAGS, uint16_t(LoadField<uint16_t>(fixed, PS_ZFLAGS) | 1));
            StoreField<uint32_t>(fixed, PS_COUNT, l.count);
            l.stride = 12;
        }
        if (n >= l.count)
            return 0;
        char *fixed = OBJectLock(kernel, h);
        StoreField<int32_t>(DataSpaceBegin(fixed), n * 12 + 8, z);
        widenStoredRange(fixed, PS_ZRANGE, z);
        return 1;
    }
    if (cls == CLASS_BITMAP || cls == CLASS_NAIL || cls == CLASS_TEXT) {
        const bool text = cls == CLASS_TEXT;
        // The height is the last field written, at 192 in a text and at 40 in the others, so the
        // record has to reach 4 bytes further. The range offsets below must agree with
        // zRangeOffset.
        char *p = GraphHeadLock(kernel, h, text ? 196 : 44);
        if (!p)
            return 0;
        const size_t zAt = text ? 192 : 40, bitAt = text ? 180 : 28, rangeAt = text ? 184 : 32;
        StoreField<int32_t>(p, zAt, z);
        StoreField<uint8_t>(p, bitAt, uint8_t(LoadField<uint8_t>(p, bitAt) | 1));
        widenStoredRange(p, rangeAt, z);
        return 1;
    }
    return 0;
}

LRESULT findZ(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, const _COORDPT *pt)
{
    if (!pt || !isPointSet(cls))
        return 0;
    const PointLayout l = pointLayout(kernel, h);
    if (l.stride != 12)
        return 0;
    const char *data = DataSpaceBegin(OBJectLock(kernel, h));
    // Takes the first point with exactly these coordinates. A result of 0 can mean no such point
    // or a height of 0.
    for (uint32_t i = 0; i < l.count; ++i)
        if (CoordPtEqual(LoadField<_COORDPT>(data, size_t(i) * 12), *pt))
            return LoadField<int32_t>(data, size_t(i) * 12 + 8);
    return 0;
}

// ---- measures -------------------------------------------------------------

// Objects on the current fan-out path of GRM_SUMMEASURE: a cycle of forward
// links in a damaged document must not add an object into itself again.
thread_local std::vector<OBJHANDLE> t_measurePath;

void sumMeasure(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, WPARAM wParam, double *total)
{
    // This is the path from the first object down to this one, not a list of all objects visited:
    // a cycle stops here, but an object reached through two separate branches is added twice.
    if (std::find(t_measurePath.begin(), t_measurePath.end(), h) != t_measurePath.end())
        return;
    // The low byte is the kind and the bits above choose the classes: 0x8001 asks for the area of
    // every kind of object, 0x4002 for the length of polygons only.
    const uint32_t kind = wParam & 0xFF;
    const bool all = wParam & SUMMEASURE_ALL;
    const bool polygons = all || (wParam & SUMMEASURE_POLYGONS);
    if (kind == SUMMEASURE_AREA) {
        if (cls == CLASS_POLYGON && polygons) {
            const double a = UpperPolygonArea(kernel, h);
            // UpperPolygonArea's -1.0 is treated as no area and must not be taken off the total.
            if (a != -1.0)
                *total += a;
        } else if (all && (cls == CLASS_LEGEND || cls == CLASS_BITMAP || cls == CLASS_PAGE)) {
            // The sides are computed in 64 bits: from -2000000000 to 2000000000 is 4000000000,
            // more than a 32-bit coordinate can hold.
            const _COORDRECT r = storedBound(kernel, h);
            *total += double(std::llabs(int64_t(r.x2) - r.x1)) * double(std::llabs(int64_t(r.y2) - r.y1));
        }
    } else if (kind == SUMMEASURE_LENGTH) {
        if (cls == CLASS_POLYGON && polygons)
            *total += UpperPointSetLength(kernel, h, 1);
        else if (cls == CLASS_POLYLINE && all)
            *total += UpperPointSetLength(kernel, h, 0);
    }
    // The object stays on the path just while its forward links are served, so every push needs
    // its pop after the fan-out.
    t_measurePath.push_back(h);
    PropagateOBJectMessage(kernel, h, REF_FILTER_FORWARD, GRM_SUMMEASURE, wParam, LPARAM(total));
    t_measurePath.pop_back();
}

// ---- selection ------------------------------------------------------------

void setSelected(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, WPARAM wParam, LPARAM lParam)
{
    const int32_t slot = int32_t(wParam);
    const auto *pt = reinterpret_cast<const _COORDPT *>(lParam);
    if (pt)
        storePoint(kernel, h, *pt);
    if (isList(cls)) {
        // A slot of -2 changes the selected point but keeps the selected member; -1 means no
        // member.
        if (slot != -2)
            storeSlot(kernel, h, slot);
        // In the layer and group trees the selected member gets the point too, so that it and its
        // list agree.
        if ((cls & (CLASSBIT_LAYERTREE | CLASSBIT_GROUPTREE)) && pt && slot >= 0)
            storePoint(kernel, GetNthReferenced(kernel, h, slot), *pt);
    }
    // The holding layer cannot use this list's slot number. Its GRM_SETSELECTEDREF handler looks
    // up the sender's slot among its own members and selects that, and so the selection climbs.
    SendOneOBJectMessage(kernel, h, 0, REF_LAYER_BACK, GRM_SETSELECTEDREF, wParam, lParam);
}

LRESULT visibility(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, uint16_t subCode, uint16_t message,
                   bool testFlag)
{
    // GRM_GETVISIBLE comes with testFlag set and needs GF_SHOWN on the object itself;
    // GRM_GETSELECTABLE skips this test.
    if (testFlag && !(GraphFlags(kernel, h) & GF_SHOWN))
        return 0;
    // A list, or an object asked over its layer's member link, answers for itself. Any other
    // drawable passes the question to its layer, and without a layer the answer is 0.
    if (subCode == REF_LAYER_MEMBER || isList(cls))
        return 1;
    const OBJHANDLE layer = FirstReferenceOfClass(kernel, h, REF_LAYER_BACK, CLASS_LAYER);
    return layer ? SendOBJectMessage(kernel, h, layer, REF_LAYER_BACK, message, 0, 0) : 0;
}

LRESULT getAttributes(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls, uint16_t subCode, WPARAM wParam,
                      GraphDispl *record)
{
    if (!record)
        return 0;
    // Drawables first let their group write over the record (wParam 1) and their layer fill what
    // is still unset (wParam 0). The subCode tests keep the question from going back to the holder
    // it came from.
    if (!isList(cls)) {
        if (subCode != REF_GROUP_MEMBER)
            SendOneOBJectMessage(kernel, h, 0, REF_GROUP_PARENT, GRM_GETATTRIBUTES, 1, LPARAM(record));
        if (subCode != REF_LAYER_MEMBER)
            SendOneOBJectMessage(kernel, h, 0, REF_LAYER_BACK, GRM_GETATTRIBUTES, 0, LPARAM(record));
    } else if (cls != CLASS_GROUP) {
        return record->mask;
    }
    // Starts with an empty mask, so an object without an Id adds no attributes. The Id's answer is
    // gathered apart and then goes over the record when wParam is set, or under it otherwise.
    GraphDispl fromId{};
    SendOneOBJectMessage(kernel, h, 0, REF_ID, GRM_GETATTRIBUTES, 1, LPARAM(&fromId));
    return MergeOwnGraphAttributes(&fromId, record, wParam != 0);
}

} // namespace

char *GraphHeadLock(OBJectKernel *kernel, OBJHANDLE object, uint32_t need)
{
    if (!kernel || !object)
        return nullptr;
    const OBJectClassDescr *d = GetOBJectClassDescr(kernel, object);
    // The need counts bytes of class data only, while fixedEnd also covers the object head, so the
    // head's size is added. The test uses the class description and reads nothing from the record.
    if (!d || d->fixedEnd < OBJ_HEAD_SIZE + need)
        return nullptr;
    return OBJectLock(kernel, object);
}

char *ClassRecordLock(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, uint32_t need)
{
    if (!object || GetOBJectClassID(kernel, object) != classId)
        return nullptr;
    return GraphHeadLock(kernel, object, need);
}

uint32_t MergeGraphAttributes(const GraphDispl *a, const GraphDispl *b, GraphDispl *c)
{
    if (!a || !b || !c)
        return 0;
    // Both sources are copied first because c may be one of them, and writing its fields would
    // change what later picks read.
    const GraphDispl A = *a, B = *b;
    auto pick = [&](uint32_t bit, auto GraphDispl::*field) {
        if (A.mask & bit)
            c->*field = A.*field;
        else if (B.mask & bit)
            c->*field = B.*field;
    };
    pick(GD_LINECOLOR, &GraphDispl::lineColor);
    pick(GD_LINESTYLE, &GraphDispl::lineStyle);
    pick(GD_LINEWIDTH, &GraphDispl::lineWidth);
    pick(GD_FILLCOLOR, &GraphDispl::fillColor);
    pick(GD_FILLPATTERN, &GraphDispl::fillPattern);
    c->lineOptions = uint8_t(A.lineOptions | B.lineOptions);
    // With a.mask 0x01 and b.mask 0x05 the line colour comes from a, the line width from b, and
    // the mask becomes 0x05.
    c->mask = (A.mask | B.mask) & 0xFF;
    return c->mask;
}

// Handles messages for all classes of the family. When a link or a size changes, the list brings
// its own bound and largest data space up to date, then sends the former value to its holders as
// GRM_CHILDBOUNDRECT or GRM_DATASPACECHANGED. They come through here again and do the same, until
// a list finds its value unchanged. A bad receiver and a message not handled give 0.
LRESULT DefGraphOBjectProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                           uint16_t message, WPARAM wParam, LPARAM lParam)
{
    if (!kernel)
        return 0;
    const uint16_t cls = GetOBJectClassID(kernel, receiver);
    if (!cls)
        return 0;
    const NestingGuard guard;
    // A delivery that is too deep ends quietly with 0, which a caller cannot tell from an ordinary
    // answer of 0.
    if (!guard.ok)
        return 0;
    const bool list = isList(cls);
    const OBJHANDLE h = receiver;

    switch (message) {
    case OBJM_CREATE:
        onCreate(kernel, h, keepsMembers(cls));
        return 0;
    case OBJM_REFINSERTED:
        // GF_HASID follows the Id link: set here and cleared when the link is removed, so the flag
        // can stand for a search of the references.
        if (isIdLink(subCode))
            storeFlags(kernel, h, GraphFlags(kernel, h) | GF_HASID);
        if (keepsMembers(cls) && !isUndoCopy(kernel, h) && isMemberLinkFamily(subCode) && (subCode & 1)) {
            memberInserted(kernel, h, sender);
            if (keepsHeights(cls))
                z_MemberJoined(kernel, h, sender, subCode);
        }
        return 0;
    case OBJM_REFREMOVED:
        if (isIdLink(subCode))
            storeFlags(kernel, h, uint16_t(GraphFlags(kernel, h) & ~GF_HASID));
        if (keepsMembers(cls) && !isUndoCopy(kernel, h) && isMemberLinkFamily(subCode)) {
            const int32_t removed = int32_t(lParam);
            const int32_t selected = storedSlot(kernel, h);
            // Here lParam is the slot the link had. Later slots move down by one, so with member 5
            // selected and slot 2 removed the selection becomes 4. When the selected member itself
            // goes, the point is cleared and the holders are told.
            if (removed == selected) {
                storeSlot(kernel, h, -1);
                storePoint(kernel, h, kEmptyPoint);
                PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_CLEARSELECTED, 0, 0);
            } else if (selected >= 0 && removed < selected) {
                storeSlot(kernel, h, selected - 1);
            }
            if (subCode & 1) {
                memberRemoved(kernel, h, sender, subCode);
                if (keepsHeights(cls))
                    z_MemberLeft(kernel, h, sender, subCode);
            }
        }
        return 0;
    case OBJM_REFERENCED:
    case OBJM_UNREFERENCED: {
        const bool taken = message == OBJM_UNREFERENCED;
        if (subCode == REF_LAYER_MEMBER || (subCode == REF_GROUP_MEMBER && cls == CLASS_GROUP))
            notifyFor(kernel, h, sender, taken ? MAPNC_TAKEN_FROM : MAPNC_PUT_INTO, h, taken);
        else if (subCode == REF_GROUP_MEMBER)
            notifyFor(kernel, h, sender, MAPNC_GROUP_CHANGED, sender, taken);
        return 0;
    }
    case OBJM_RESIZED:
        if (!list) {
            // Here lParam is the change in size, and the holders need the size before it: 120
            // bytes after growing by 40 means 80. Lists are left out because their value comes
            // from their members, not from their own data space.
            const int64_t before = int64_t(DataSpaceSize(kernel, h)) - int64_t(lParam);
            PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_DATASPACECHANGED, 0,
                                   LPARAM(std::max<int64_t>(before, 0)));
        }
        return 0;
    case OBJM_INFOLINE:
        return infoLine(kernel, h, wParam, reinterpret_cast<char *>(lParam));
    case OBJM_PACKEDCOPY:
        // A copy starts out unselected. For a list with lParam above 0, the bound and largest are
        // computed anew from the members the copy holds.
        storeFlags(kernel, h, uint16_t(GraphFlags(kernel, h) & ~GF_SELECTED));
        if (lParam > 0 && list) {
            recomputeBound(kernel, h, REF_FILTER_LINK_FORWARD);
            recomputeMax(kernel, h, REF_FILTER_LINK_FORWARD);
        }
        return 0;

    case GRM_GETBOUNDRECT:
        if (lParam && GraphHeadLock(kernel, h, GOH_SIZE))
            *reinterpret_cast<_COORDRECT *>(lParam) = storedBound(kernel, h);
        return 0;
    case GRM_CALCBOUNDRECT:
        recomputeBound(kernel, h, subCode);
        return 0;
    case GRM_CHILDBOUNDRECT: {
        // A member's rectangle changed: the bound before the latest
        // widening stands for the others only when that member is the one
        // that changed and the list only grows with it.
        const std::optional<Widening> latest = keepsMembers(cls) ? takeWidening(kernel, h) : std::nullopt;
        // An object that undo hid keeps its links back, but its holders no
        // longer list it: its rectangle is none of theirs.
        if (!keepsMembers(cls) || !GraphHeadLock(kernel, h, GOH_SIZE) || IsUndoneObj(kernel, sender))
            return 0;
        if (GetOBJectClassID(kernel, sender) == CLASS_POLYGON)
            UpperPolygonBoundChanged(kernel, sender);
        const _COORDRECT before = storedBound(kernel, h);
        const _COORDRECT n = askBound(kernel, h, sender);
        const auto *prev = reinterpret_cast<const _COORDRECT *>(lParam);
        // Tells whether the member may have been holding an edge that it has now left. In a list
        // ending at x 100, a member going from 100 to 90 needs the full walk; going from 100 to
        // 120 or from 80 to 70 it does not, and widening is enough. Without the former rectangle
        // the walk is the only sure way.
        const bool movedInward = !prev || (prev->x1 == before.x1 && n.x1 > prev->x1) ||
                                 (prev->y1 == before.y1 && n.y1 > prev->y1) ||
                                 (prev->x2 == before.x2 && n.x2 < prev->x2) ||
                                 (prev->y2 == before.y2 && n.y2 < prev->y2);
        if (latest && latest->member == sender && latest->refsHeld == HeldSlotCount(kernel, h) &&
            SameRect(latest->after, before)) {
            // The others' bound is known: the list's is it with the member's.
            _COORDRECT now = latest->before;
            SumBoundRect(&now, &n);
            if (!SameRect(now, before))
                replaceBound(kernel, h, now, before);
            // Noted again with the member's new rectangle, so that repeated moves of the same
            // member keep avoiding the walk.
            noteWidening(kernel, h, sender, n, latest->before, latest->beforeMax);
        } else if (movedInward) {
            recomputeBound(kernel, h, memberFilter(subCode));
        } else {
            widenBound(kernel, h, n);
        }
        if (cls == CLASS_GROUP && !SameRect(before, storedBound(kernel, h)))
            if (const HWND wnd = GetOBJectWnd(kernel, h))
                SendMessageA(wnd, MAPN_LISTCHANGED, 0, LPARAM(h));
        return 0;
    }
    case GRM_SETBOUNDRECT:
        if (lParam)
            if (char *p = GraphHeadLock(kernel, h, GOH_SIZE)) {
                const _COORDRECT prev = LoadField<_COORDRECT>(p, GOH_BOUND);
                const _COORDRECT now = *reinterpret_cast<const _COORDRECT *>(lParam);
                // Stored before the holders are told, since they ask for the new bound while
                // handling the message.
                StoreField(p, GOH_BOUND, now);
                // A drawable told its new bound tells its layer and groups at
                // once, so that no caller that stops at this message leaves
                // them short of it. Lists tell their holders themselves when
                // they compute their bound; an object that undo hid or saved
                // is in no list.
                if (!keepsMembers(cls) && !SameRect(prev, now) && !IsUndoneObj(kernel, h))
                    PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_CHILDBOUNDRECT, 0,
                                           LPARAM(&prev));
            }
        return 0;
    case GRM_INVALIDATE:
        // A polygon whose points were rewritten may have gained a hole's
        // bridge: the display tests it again instead of stroking the bridge.
        if (cls == CLASS_POLYGON && (GraphFlags(kernel, h) & GF_NOBRIDGE))
            storeFlags(kernel, h, uint16_t(GraphFlags(kernel, h) & ~GF_NOBRIDGE));
        // A zero lParam reaches the holders as an unknown former rectangle and makes them walk
        // their members, unless their widening record covers the sender. The window is told
        // afterwards, when the bounds are up to date.
        PropagateOBJectMessage(kernel, h, REF_FILTER_LINK_BACK, GRM_CHILDBOUNDRECT, 0, lParam);
        if (const HWND wnd = GetOBJectWnd(kernel, h))
            SendMessageA(wnd, MAPN_LISTCHANGED, 0, LPARAM(h));
        SelectionMeasuresObjectInvalidated(kernel, h, reinterpret_cast<const _COORDRECT *>(lParam));
        return 0;
    case GRM_GETSELECTED: {
        // -2 says that the object is no list; -1 is a list with nothing selected, and then the
        // caller's point is left untouched.
        if (!list)
            return -2;
        const int32_t slot = storedSlot(kernel, h);
        if (lParam && slot != -1)
            if (const char *p = GraphHeadLock(kernel, h, GOH_SIZE))
                *reinterpret_cast<_COORDPT *>(lParam) = LoadField<_COORDPT>(p, GOH_SELPOINT);
        return slot;
    }
    case GRM_SETSELECTED:
        setSelected(kernel, h, cls, wParam, lParam);
        return 0;
    case GRM_CLEARSELECTED:
        storePoint(kernel, h, kEmptyPoint);
        if (list) {
            // A list outside the group tree with nothing selected ends the climb here; groups pass
            // the message on to their layer in any case.
            if (!(cls & CLASSBIT_GROUPTREE) && storedSlot(kernel, h) == -1)
                return 0;
            storeSlot(kernel, h, -1);
        }
        SendOneOBJectMessage(kernel, h, 0, REF_LAYER_BACK, GRM_CLEARSELECTED, wParam, lParam);
        return 0;
    case GRM_SETSELECTEDREF: {
        // Each list finds the sender among its own members, because a slot number from further
        // down means nothing here.
        const int32_t slot = FindReference(kernel, h, memberFilter(subCode), sender);
        if (slot < 0 || uint32_t(slot) == OBJ_INVALID)
            return 0;
        setSelected(kernel, h, cls, WPARAM(slot), lParam);
        return 0;
    }
    case GRM_SETVISIBLE:
    case GRM_SETSELECTABLE:
        return 0;
    case GRM_GETVISIBLE:
        return visibility(kernel, h, cls, subCode, message, true);
    case GRM_GETSELECTABLE:
        return visibility(kernel, h, cls, subCode, message, false);
    case GRM_GETFLAGS:
        return GraphFlags(kernel, h) & uint16_t(wParam);
    case GRM_SETFLAGS: {
        if (!GraphHeadLock(kernel, h, GOH_SIZE))
            return 0;
        const uint16_t mask = uint16_t(wParam);
        // Only bits in the mask change: flags 0x0007 with mask 0x1000 and lParam 0xFFFF become
        // 0x1007.
        const uint16_t flags = uint16_t((GraphFlags(kernel, h) & ~mask) | (mask & uint16_t(lParam)));
        storeFlags(kernel, h, flags);
        return flags;
    }
    case GRM_GETATTRIBUTES:
        return getAttributes(kernel, h, cls, subCode, wParam, reinterpret_cast<GraphDispl *>(lParam));
    case GRM_SETATTRIBUTES:
        SendOneOBJectMessage(kernel, h, 0, REF_ID, message, wParam, lParam);
        return 0;
    case GRM_GETVALUE:
        if (lParam) {
            // DBL_MAX stands for no value. It is copied as bytes, so the caller's address needs no
            // particular alignment.
            const double none = DBL_MAX;
            std::memcpy(reinterpret_cast<void *>(lParam), &none, sizeof none);
        }
        return 0;
    case GRM_SETVALUE:
        if (!list || (cls & CLASSBIT_GROUPTREE))
            SendOneOBJectMessage(kernel, h, 0, REF_ID, message, wParam, lParam);
        return 0;
    case GRM_GETMAXDATASPACE:
        return keepsMembers(cls) ? storedMax(kernel, h) : DataSpaceSize(kernel, h);
    case GRM_CALCMAXDATASPACE:
        if (keepsMembers(cls))
            recomputeMax(kernel, h, subCode);
        return 0;
    case GRM_DATASPACECHANGED: {
        if (!keepsMembers(cls) || !GraphHeadLock(kernel, h, GOH_LIST_SIZE) || IsUndoneObj(kernel, sender))
            return 0;
        // Another member's data space changing leaves the record of the
        // latest widening without the others' largest.
        if (const std::optional<Widening> latest = takeWidening(kernel, h);
            latest && latest->member == sender)
            kernel->widenings->lists[h] = *latest;
        const uint32_t before = uint32_t(lParam);
        const uint32_t now = askMax(kernel, h, sender);
        const uint32_t mine = storedMax(kernel, h);
        // With a largest of 500, a member going from 500 to 300 starts the walk for a loss, one
        // going to 800 replaces the largest at once, and one going from 200 to 400 changes
        // nothing.
        if (before == mine && now < mine)
            recomputeMax(kernel, h, memberFilter(subCode), true);
        else if (now > mine)
            replaceMax(kernel, h, now, mine);
        return 0;
    }
    case GRM_SETDATASPACE:
        if (keepsMembers(cls))
            if (char *p = GraphHeadLock(kernel, h, GOH_LIST_SIZE))
                StoreField(p, GOH_MAXDATA, uint32_t(lParam));
        return 0;
    case GRM_DESCRIBE:
        return LRESULT(GraphDescribe(kernel, h, nullptr));
    case GRM_GETANCHOR:
        if (lParam && GraphHeadLock(kernel, h, GOH_SIZE)) {
            const _COORDRECT r = storedBound(kernel, h);
            *reinterpret_cast<_COORDPT *>(lParam) = {r.x1, r.y1};
        }
        return 0;
    case GRM_REMOVED:
        notifyFor(kernel, h, 0, MAPNC_GROUP_CHANGED, h, false);
        return 0;
    case GRM_GETLINEOPTIONS:
        return 0;

    case GRM_ZCHANGED:
        z_UpdateChildrenBounds(kernel, h, REF_FILTER_LINK_BACK, reinterpret_cast<const Z_BOUNDS *>(lParam));
        return 1;
    case GRM_GETZRANGE: {
        auto *out = reinterpret_cast<Z_BOUNDS *>(lParam);
        InitZB(out);
        const size_t at = zRangeOffset(cls);
        // Lists give their stored range without the IsObject3d test that the other classes must
        // pass. The return value is the single height asked for through wParam, apart from the
        // range.
        const bool lists = at == 40 && !isPointSet(cls);
        if (out && at && (lists || IsObject3d(kernel, h)))
            if (const char *p = GraphHeadLock(kernel, h, uint32_t(at + sizeof(Z_BOUNDS))))
                *out = LoadField<Z_BOUNDS>(p, at);
        return getZ(kernel, h, cls, wParam);
    }
    case GRM_SETZRANGE: {
        const auto *in = reinterpret_cast<const Z_BOUNDS *>(lParam);
        const size_t at = zRangeOffset(cls);
        char *p = at ? GraphHeadLock(kernel, h, uint32_t(at + sizeof(Z_BOUNDS))) : nullptr;
        if (!in || !p || cls == CLASS_TEXT)
            return 0;
        StoreField(p, at, *in);
        if (isPointSet(cls))
            StoreField<uint16_t>(p, PS_ZFLAGS, uint16_t(LoadField<uint16_t>(p, PS_ZFLAGS) | 1));
        else if (cls == CLASS_BITMAP || cls == CLASS_PAGE || cls == CLASS_NAIL)
            StoreField<uint8_t>(p, 28, uint8_t(LoadField<uint8_t>(p, 28) | 1));
        return 1;
    }
    case GRM_CALCZBOUNDS:
        z_CalculateBounds(kernel, h, subCode, REF_FILTER_LINK_BACK);
        return 1;
    case GRM_UPDATEZBOUNDS:
        z_UpdateBounds(kernel, sender, h, subCode, reinterpret_cast<const Z_BOUNDS *>(lParam));
        return 1;
    case GRM_GETZ:
        return getZ(kernel, h, cls, wParam);
    case GRM_SETZ:
        return setZ(kernel, h, cls, wParam, int32_t(lParam));
    case GRM_FINDZ:
        return findZ(kernel, h, cls, reinterpret_cast<const _COORDPT *>(lParam));
    case GRM_SUMMEASURE:
        // lParam is the caller's accumulator; members add into it too.
        if (lParam)
            sumMeasure(kernel, h, cls, wParam, reinterpret_cast<double *>(lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT AllOBjectsProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                       uint16_t message, WPARAM wParam, LPARAM lParam)
{
    (void)sender, (void)subCode, (void)wParam, (void)lParam;
    // Nothing goes on to DefGraphOBjectProc: this record does not begin with a graphical head, and
    // its window handle lies where the default procedure would keep a bound.
    if (message != OBJM_CREATE && message != OBJM_RESTORED)
        return 0;
    char *p = GraphHeadLock(kernel, receiver, ALL_WINDOW + 4);
    if (!p)
        return 0;
    if (message == OBJM_CREATE)
        StoreField<uint32_t>(p, ALL_WORD0, 0);
    // A restored copy belongs to no window.
    StoreField<uint32_t>(p, ALL_WINDOW, 0);
    return 0;
}

namespace {

// 48 + 16 = 64 bytes, the whole Undo list record, so a lock with this need covers each field used
// below.
constexpr uint32_t UNDO_FIXED_NEED = UNDO_RECT + sizeof(_COORDRECT);

void undoSelect(OBJectKernel *kernel, OBJHANDLE h, int32_t selected, const _COORDPT *pt)
{
    char *p = GraphHeadLock(kernel, h, UNDO_FIXED_NEED);
    if (!p)
        return;
    // Without a point the former one stays, while the selected handle is always replaced and the
    // second rectangle always emptied.
    if (pt)
        StoreField(p, GOH_SELPOINT, *pt);
    StoreField(p, UNDO_SELECTED, selected);
    StoreField(p, UNDO_RECT, kEmptyBoundRect);
}

} // namespace

LRESULT UndoOBjectProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                       uint16_t message, WPARAM wParam, LPARAM lParam)
{
    if (!kernel || !GetOBJectClassID(kernel, receiver))
        return 0;
    const OBJHANDLE h = receiver;
    const bool undoLink = (subCode & 0x1000) || (subCode & 0x4000);
    switch (message) {
    case OBJM_REFINSERTED:
        if (!undoLink)
            break;
        if (!isUndoCopy(kernel, h))
            memberInserted(kernel, h, sender);
        return 0;
    case OBJM_REFREMOVED:
        if (!undoLink)
            break;
        if (!isUndoCopy(kernel, h)) {
            const char *p = GraphHeadLock(kernel, h, UNDO_FIXED_NEED);
            // The selection here is a handle, at the offset where lists keep a slot number. It is
            // compared with the object that left and never shifted, which is why this message must
            // not reach the default handler.
            if (p && sender && LoadField<int32_t>(p, UNDO_SELECTED) == int32_t(sender))
                undoSelect(kernel, h, -1, &kEmptyPoint);
            memberRemoved(kernel, h, sender, subCode);
        }
        return 0;
    case OBJM_INFOLINE: {
        if (wParam > 0)
            return DefGraphOBjectProc(kernel, sender, h, subCode, message, wParam - 1, lParam);
        char *buffer = reinterpret_cast<char *>(lParam);
        const char *p = GraphHeadLock(kernel, h, UNDO_FIXED_NEED);
        if (!buffer || !p)
            return 0;
        const int32_t selected = LoadField<int32_t>(p, UNDO_SELECTED);
        const _COORDPT pt = LoadField<_COORDPT>(p, GOH_SELPOINT);
        std::snprintf(buffer, 128,
                      "Selected OBJect / point: \t%4" PRIX32 " (%5" PRId32 ") / (%6" PRId32 ",%6" PRId32 ")",
                      uint32_t(selected), selected, pt.x, pt.y);
        return 1;
    }
    case GRM_GETSELECTED: {
        const char *p = GraphHeadLock(kernel, h, UNDO_FIXED_NEED);
        if (!p)
            return -1;
        const int32_t selected = LoadField<int32_t>(p, UNDO_SELECTED);
        if (selected != -1 && lParam)
            *reinterpret_cast<_COORDPT *>(lParam) = LoadField<_COORDPT>(p, GOH_SELPOINT);
        // The handle is widened as an unsigned number, so that one with its top bit set does not
        // come back negative in a 64-bit result.
        return selected == -1 ? LRESULT(-1) : LRESULT(uint32_t(selected));
    }
    case GRM_SETSELECTED:
        // The whole handle is kept: objects above 65535 are common.
        undoSelect(kernel, h, int32_t(uint32_t(wParam)), reinterpret_cast<const _COORDPT *>(lParam));
        return 0;
    case GRM_CLEARSELECTED:
        undoSelect(kernel, h, -1, &kEmptyPoint);
        return 0;
    case GRM_SETSELECTEDREF:
        return 0;
    case GRM_GETVISIBLE:
    case GRM_GETSELECTABLE:
        return 1;
    default:
        break;
    }
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

int CompareBlocks(OBJectKernel *kernel, uint16_t idA, OBJHANDLE a, uint16_t idB, OBJHANDLE b)
{
    (void)idA, (void)idB;
    // Results of -2 and 2 mean that the first or the second object could not be read; -1, 0 and 1
    // are the order.
    const char *pa = kernel ? OBJectLock(kernel, a) : nullptr;
    if (!pa)
        return -2;
    const char *pb = OBJectLock(kernel, b);
    if (!pb)
        return 2;
    const bool allA = GetOBJectClassID(kernel, a) == CLASS_ALLOBJECTS;
    const bool allB = GetOBJectClassID(kernel, b) == CLASS_ALLOBJECTS;
    // AllOBJects sort before every other class, so the key text is compared only when both are
    // AllOBJects.
    if (allA != allB)
        return allA ? -1 : 1;
    if (allA) {
        // The key text may lack its terminator in a damaged record: stop at
        // the end of the record.
        for (size_t i = ALL_KEY; i < ALL_FIXED_SIZE; ++i) {
            // Bytes compare as signed whatever the compiler's plain char is: 0xE9 counts as -23
            // and sorts before the letter A at 65. Changing this would change the order of keys
            // with such bytes.
            const auto ca = static_cast<signed char>(pa[i]);
            const auto cb = static_cast<signed char>(pb[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            if (ca == 0)
                break;
        }
        return 0;
    }
    // Other objects are ordered by handle, so two different ones never compare equal.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int SetVisible(OBJectKernel *kernel, OBJHANDLE node, uint16_t filter, int32_t *visitWord, void *user,
               int32_t reserved, int32_t siblingIndex, int last)
{
    (void)filter, (void)visitWord, (void)reserved, (void)siblingIndex, (void)last;
    // The 0xFFFF is cut down by the mask, so only GF_DRAWNSELECTED changes.
    if (!(GetOBJectClassID(kernel, node) & CLASSBIT_LIST))
        SendOBJectMessage(kernel, 0, node, 0, GRM_SETFLAGS, GF_DRAWNSELECTED, user ? 0xFFFF : 0);
    return 1;
}

MAP_COORDRECT ObjectBoundRect(OBJectKernel *kernel, OBJHANDLE object)
{
    MAP_COORDRECT r = kEmptyBoundRect;
    // The object is both sender and receiver, so its own class procedure answers, unlike
    // storedBound, which reads the head. The rectangle stays empty when the procedure writes
    // nothing.
    SendOBJectMessage(kernel, object, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}
