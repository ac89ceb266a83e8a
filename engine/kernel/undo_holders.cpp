#include "engine/kernel/undo_holders.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/store_upkeep.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr uint16_t kGone = OBJF_UNDODELETED | OBJF_UNDOCOPY | OBJF_DELETED;

// The reference filter that passes every link of an even id.
constexpr uint16_t kEvenLinks = REF_FILTER_BITS | REF_FILTER_DIRECTION;

bool live(OBJectKernel *kernel, OBJHANDLE h)
{
    const OBJectHead *head = h ? HeadLock(kernel, h) : nullptr;
    return head && !(head->flags & kGone);
}

// The document's root: the lowest live AllOBJects object. The roots are made
// first, so the walk ends after a few slots; it never depends on links that
// a deletion can cut.
OBJHANDLE kernelRoot(OBJectKernel *kernel)
{
    const BankDesc *bank = kernel->bank;
    const uint32_t end = std::min(bank->firstFree, bank->capacity);
    for (OBJHANDLE h = 1; h < end; ++h)
        if (live(kernel, h) && GetOBJectClassID(kernel, h) == CLASS_ALLOBJECTS)
            return h;
    return 0;
}

OBJHANDLE selectionListOf(OBJectKernel *kernel)
{
    const OBJHANDLE root = kernelRoot(kernel);
    return root ? FirstReferenceOfClass(kernel, root, REF_ROOT, CLASS_SELLIST) : 0;
}

// Classes whose selected number is not a slot of theirs (their procedures
// keep it out of the default's reach).
bool selectedIsNumber(uint16_t cls)
{
    return cls == CLASS_GROUPS || cls == CLASS_ASPECT || cls == CLASS_GROUP;
}

OBJHANDLE targetAt(OBJectKernel *kernel, OBJHANDLE holder, int32_t slot)
{
    uint16_t id = 0;
    OBJHANDLE t = 0;
    return slot >= 0 && GetRef(kernel, holder, &id, &t, slot) ? t : 0;
}

// The slot of the holder that names the target through a forward link; -1
// when none does.
int32_t slotOf(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target)
{
    uint16_t id = 0;
    OBJHANDLE t = 0;
    for (int32_t n = 0; GetRef(kernel, holder, &id, &t, n); ++n)
        if (t == target && (id & 1))
            return n;
    return -1;
}

// Offset in the fixed data of a root's active slot, 0 for other classes.
size_t activeOffset(uint16_t cls)
{
    if (cls == CLASS_LAYERS)
        return offsetof(Layers, activeSlot);
    if (cls == CLASS_GROUPS)
        return offsetof(Groups, activeSlot);
    return 0;
}

UndoHolderState stateOf(OBJectKernel *kernel, OBJHANDLE h)
{
    UndoHolderState s{};
    const char *p = GraphHeadLock(kernel, h, GOH_LIST_SIZE);
    if (!p)
        return s;
    s.holder = h;
    InitZB(&s.heights);
    SendOBJectMessage(kernel, h, h, 0, GRM_GETZRANGE, 0, LPARAM(&s.heights));
    const uint16_t cls = GetOBJectClassID(kernel, h);
    const int32_t selected = LoadField<int32_t>(p, GOH_SELSLOT);
    s.point = LoadField<_COORDPT>(p, GOH_SELPOINT);
    if (cls == CLASS_SELLIST) {
        s.selected = selected == -1 ? 0 : uint32_t(selected);
        if (GraphHeadLock(kernel, h, SELLIST_FIXED_SIZE))
            s.active = LoadField<uint32_t>(p, offsetof(SelList, lastDeselected));
        return s;
    }
    s.selected = selectedIsNumber(cls) ? uint32_t(selected) : targetAt(kernel, h, selected);
    if (const size_t at = activeOffset(cls); at && GraphHeadLock(kernel, h, uint32_t(at + 4)))
        s.active = targetAt(kernel, h, LoadField<int32_t>(p, at));
    return s;
}

void restoreState(OBJectKernel *kernel, const UndoHolderState &s)
{
    if (!live(kernel, s.holder) || !GraphHeadLock(kernel, s.holder, GOH_LIST_SIZE))
        return;
    Z_BOUNDS heights;
    InitZB(&heights);
    SendOBJectMessage(kernel, s.holder, s.holder, 0, GRM_GETZRANGE, 0, LPARAM(&heights));
    if (heights.low != s.heights.low || heights.high != s.heights.high)
        SendOBJectMessage(kernel, s.holder, s.holder, 0, GRM_SETZRANGE, 0, LPARAM(&s.heights));
    const uint16_t cls = GetOBJectClassID(kernel, s.holder);
    if (cls == CLASS_SELLIST) {
        // The current object may be a member of a selected group.
        const bool member = s.selected && live(kernel, s.selected);
        const bool lastLive = s.active == 0 || live(kernel, s.active);
        char *p = GraphHeadLock(kernel, s.holder, SELLIST_FIXED_SIZE);
        if (!p)
            return;
        if (member || s.selected == 0) {
            StoreField<int32_t>(p, GOH_SELSLOT, member ? int32_t(s.selected) : -1);
            StoreField(p, GOH_SELPOINT, s.point);
        }
        if (lastLive)
            StoreField<uint32_t>(p, offsetof(SelList, lastDeselected), s.active);
        return;
    }
    const bool number = selectedIsNumber(cls);
    const int32_t selected = number       ? int32_t(s.selected)
                             : s.selected ? slotOf(kernel, s.holder, s.selected)
                                          : -1;
    if (number || selected >= 0 || s.selected == 0) {
        char *p = GraphHeadLock(kernel, s.holder, GOH_LIST_SIZE);
        StoreField<int32_t>(p, GOH_SELSLOT, selected);
        StoreField(p, GOH_SELPOINT, s.point);
    }
    if (const size_t at = activeOffset(cls); at && s.active) {
        const int32_t slot = slotOf(kernel, s.holder, s.active);
        if (char *p = GraphHeadLock(kernel, s.holder, uint32_t(at + 4)); p && slot >= 0)
            StoreField<int32_t>(p, at, slot);
    }
}

std::vector<std::pair<uint16_t, OBJHANDLE>> linksOf(OBJectKernel *kernel, OBJHANDLE h)
{
    std::vector<std::pair<uint16_t, OBJHANDLE>> out;
    uint16_t id = 0;
    OBJHANDLE t = 0;
    for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
        if (id & REF_PAIRED)
            out.emplace_back(id, t);
    return out;
}

// The ids of the holder's two-way links to the target, in slot order: a
// list of many members answers from its index instead of reading them all.
std::vector<uint16_t> linksTo(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE target)
{
    std::vector<uint16_t> out;
    for (int32_t at = FindTargetSlot(kernel, holder, target, 0); at >= 0;
         at = FindTargetSlot(kernel, holder, target, at + 1))
        if (const uint16_t id = GetNthReferenceID(kernel, holder, at); id & REF_PAIRED)
            out.push_back(id);
    return out;
}

void removeLinks(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target, int count)
{
    for (int k = 0; k < count; ++k) {
        const int32_t slot = FindReference(kernel, holder, id, target);
        if (slot < 0 || RemRef(kernel, holder, slot) == OBJ_INVALID)
            return;
    }
}

// Lists of the layer and group trees: Layers, layers, Groups, aspects,
// groups and districts.
bool inTree(OBJectKernel *kernel, OBJHANDLE h)
{
    return (GetOBJectClassID(kernel, h) & (CLASSBIT_LAYERTREE | CLASSBIT_GROUPTREE)) != 0;
}

// How many lists of the trees lie above the object, through the first link
// to its layer or group (bounded, for damaged data).
int treeDepth(OBJectKernel *kernel, OBJHANDLE h)
{
    int depth = 0;
    for (OBJHANDLE p = h; p && depth < 4096; ++depth) {
        OBJHANDLE up = 0;
        uint16_t id = 0;
        OBJHANDLE t = 0;
        for (int32_t n = 0; !up && GetRef(kernel, p, &id, &t, n); ++n)
            if ((id == REF_GROUP_PARENT || id == REF_LAYER_BACK) && inTree(kernel, t))
                up = t;
        p = up;
    }
    return depth;
}

// Whether the selection list holds the object or one of the groups above
// it (bounded, for damaged data).
bool selectedOrUnder(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object, bool &itself)
{
    itself = FindReference(kernel, list, REF_SELECTED, object) >= 0;
    int depth = 0;
    for (OBJHANDLE p = object; p && depth < 4096; ++depth) {
        if (FindReference(kernel, list, REF_SELECTED, p) >= 0)
            return true;
        p = FirstReference(kernel, p, REF_GROUP_PARENT, nullptr);
        if (p && GetOBJectClassID(kernel, p) != CLASS_GROUP)
            p = 0;
    }
    return false;
}

// A block given back by the history carries the selected marks it had
// when it was saved; the selection, which the history does not keep, has
// the say: the object is marked selected while the list holds it, and
// drawn as selected while the list holds it or a group above it.
void markAsSelectionHasIt(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (!(cls < 0x100 || cls == CLASS_GROUP))
        return;
    bool itself = false;
    const bool drawn = selectedOrUnder(kernel, list, object, itself);
    docmodel::SetGraphFlags(kernel, object, GF_SELECTED, itself);
    if (!(cls & CLASSBIT_LIST))
        docmodel::SetGraphFlags(kernel, object, GF_DRAWNSELECTED, drawn);
}

// Whether a member of the list still has its largest data space, found
// before any member above it (fields not from its members): the walk ends
// at the first one.
bool largestStays(OBJectKernel *kernel, const UndoHolder &h)
{
    const char *p = GraphHeadLock(kernel, h.list, GOH_LIST_SIZE);
    if (!p)
        return false;
    const uint32_t largest = LoadField<uint32_t>(p, GOH_MAXDATA);
    int32_t pos = -1;
    for (OBJHANDLE m = GetReference(kernel, h.list, h.memberId, &pos); m;
         m = GetReference(kernel, h.list, h.memberId, &pos)) {
        const auto space = uint32_t(SendOBJectMessage(kernel, h.list, m, 0, GRM_GETMAXDATASPACE, 0, 0));
        if (space >= largest)
            return space == largest;
    }
    return false;
}

} // namespace

std::vector<UndoHolderState> UndoTakeHolderStates(OBJectKernel *kernel)
{
    std::vector<UndoHolderState> out;
    const OBJHANDLE root = kernel ? kernelRoot(kernel) : 0;
    if (!root)
        return out;
    std::set<OBJHANDLE> seen;
    auto add = [&](OBJHANDLE h) {
        if (seen.insert(h).second)
            if (const UndoHolderState s = stateOf(kernel, h); s.holder)
                out.push_back(s);
    };
    for (const OBJHANDLE top : ReferenceTargets(kernel, root, REF_ROOT)) {
        const uint16_t cls = GetOBJectClassID(kernel, top);
        if (!(cls & CLASSBIT_LIST) || cls == CLASS_UNDO)
            continue;
        add(top);
        if (cls == CLASS_SELLIST)
            continue;
        // The layers, aspects and layer groups under a root; groups keep
        // their fields in their own blocks, which the history records.
        for (const OBJHANDLE m : ReferenceTargets(kernel, top, REF_FILTER_LINK_FORWARD)) {
            const uint16_t mc = GetOBJectClassID(kernel, m);
            if ((mc & CLASSBIT_LIST) && mc != CLASS_GROUP && live(kernel, m))
                add(m);
        }
    }
    return out;
}

size_t UndoHolderTrailerSize(const std::vector<UndoHolderState> &states)
{
    return 4 + states.size() * sizeof(UndoHolderState);
}

void UndoWriteHolderTrailer(void *out, const std::vector<UndoHolderState> &states)
{
    auto *p = static_cast<char *>(out);
    StoreField<uint32_t>(p, 0, uint32_t(states.size()));
    if (!states.empty())
        std::memcpy(p + 4, states.data(), states.size() * sizeof(UndoHolderState));
}

std::vector<UndoHolderState> UndoReadHolderTrailer(const void *in, size_t size)
{
    if (!in || size < 4)
        return {};
    const auto *p = static_cast<const char *>(in);
    const size_t n = std::min<size_t>(LoadField<uint32_t>(p, 0), (size - 4) / sizeof(UndoHolderState));
    std::vector<UndoHolderState> out(n);
    if (n)
        std::memcpy(out.data(), p + 4, n * sizeof(UndoHolderState));
    return out;
}

void UndoRestoreHolderStates(OBJectKernel *kernel, const std::vector<UndoHolderState> &states)
{
    for (const UndoHolderState &s : states)
        restoreState(kernel, s);
}

void UndoRepairLinks(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE otherBlock)
{
    if (!live(kernel, object))
        return;
    const OBJHANDLE list = selectionListOf(kernel);
    // The partners: everything either block links with, and the selection
    // list, which may hold the object without either block knowing.
    std::set<OBJHANDLE> partners;
    const std::vector<std::pair<uint16_t, OBJHANDLE>> own = linksOf(kernel, object);
    for (const auto &[id, t] : own)
        partners.insert(t);
    if (otherBlock && HeadLock(kernel, otherBlock))
        for (const auto &[id, t] : linksOf(kernel, otherBlock))
            partners.insert(t);
    if (list)
        partners.insert(list);
    partners.erase(object);
    for (const OBJHANDLE t : partners) {
        if (!live(kernel, t))
            continue;
        // Every paired id between the two, from the object's side.
        const std::vector<uint16_t> toPartner = linksTo(kernel, object, t);
        const std::vector<uint16_t> fromPartner = linksTo(kernel, t, object);
        std::set<uint16_t> ids(toPartner.begin(), toPartner.end());
        for (const uint16_t id : fromPartner)
            ids.insert(uint16_t(id ^ 1));
        for (const uint16_t id : ids) {
            const auto mine = int(std::count(toPartner.begin(), toPartner.end(), id));
            const auto theirs = int(std::count(fromPartner.begin(), fromPartner.end(), uint16_t(id ^ 1)));
            if (mine == theirs)
                continue;
            if (t == list && id == REF_SELECTED_BACK) {
                // The selection list decides: the object follows it.
                if (theirs > mine) {
                    for (int k = mine; k < theirs; ++k)
                        InsRef(kernel, object, REF_SELECTED_BACK, list, -1);
                    docmodel::SetGraphFlags(kernel, object, GF_SELECTED, true);
                } else {
                    removeLinks(kernel, object, REF_SELECTED_BACK, list, mine - theirs);
                    docmodel::SetGraphFlags(kernel, object, GF_SELECTED | GF_DRAWNSELECTED, false);
                }
            } else if (mine > theirs) {
                // The block decides: its partners link back to it again.
                for (int k = theirs; k < mine; ++k)
                    InsRef(kernel, t, uint16_t(id ^ 1), object, -1);
            } else {
                removeLinks(kernel, t, uint16_t(id ^ 1), object, theirs - mine);
            }
        }
    }
    if (list)
        markAsSelectionHasIt(kernel, list, object);
    // The selection list given back: what it took in or let go follows it.
    if (object == list)
        for (const OBJHANDLE t : partners)
            UndoFollowSelection(kernel, t);
}

void UndoFollowSelection(OBJectKernel *kernel, OBJHANDLE object)
{
    if (const OBJHANDLE list = live(kernel, object) ? selectionListOf(kernel) : 0) {
        markAsSelectionHasIt(kernel, list, object);
        // The leaves of a group shown again are drawn as its selection has it.
        std::vector<OBJHANDLE> todo{object};
        for (size_t i = 0; i < todo.size() && i < 100000; ++i)
            for (OBJHANDLE m : docmodel::RefTargets(kernel, todo[i], REF_GROUP_MEMBER)) {
                markAsSelectionHasIt(kernel, list, m);
                todo.push_back(m);
            }
    }
}

void UndoCollectHolders(OBJectKernel *kernel, OBJHANDLE object, std::vector<UndoHolder> &holders)
{
    // Links back have even ids: a list's closing run of member links, the
    // most of a big layer's slots, holds none of them.
    uint32_t held = 0;
    const OBJectRef *refs = HeldSlotsFor(kernel, object, kEvenLinks, &held);
    for (uint32_t n = 0; refs && n < held; ++n) {
        const uint16_t id = refs[n].id;
        const OBJHANDLE t = refs[n].target;
        const UndoHolder holder{t, uint16_t(id ^ 1)};
        if ((id & REF_PAIRED) && !(id & 1) && (GetOBJectClassID(kernel, t) & CLASSBIT_LIST) &&
            std::find(holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back(holder);
    }
}

void UndoRecomputeHolders(OBJectKernel *kernel, const std::vector<UndoHolder> &holders,
                          const std::vector<UndoHolder> &whole, const std::vector<UndoHolder> &lostLargest)
{
    // The layer and group trees above the lists hold their fields too (a
    // layer's in the Layers root, a group's in its parent group and aspect);
    // each list is computed after the lists it holds, from the deepest up.
    std::vector<UndoHolder> all;
    auto add = [&](const UndoHolder &h) {
        if (live(kernel, h.list) && std::find(all.begin(), all.end(), h) == all.end())
            all.push_back(h);
    };
    for (const std::vector<UndoHolder> *lists : {&holders, &whole, &lostLargest})
        for (const UndoHolder &h : *lists)
            add(h);
    for (size_t i = 0; i < all.size(); ++i)
        if (inTree(kernel, all[i].list)) {
            std::vector<UndoHolder> above;
            UndoCollectHolders(kernel, all[i].list, above);
            for (const UndoHolder &h : above)
                if (inTree(kernel, h.list))
                    add(h);
        }
    std::vector<std::pair<int, UndoHolder>> byDepth;
    for (const UndoHolder &h : all)
        byDepth.emplace_back(treeDepth(kernel, h.list), h);
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, h] : byDepth) {
        auto in = [&list = h](const std::vector<UndoHolder> &v) {
            return std::find(v.begin(), v.end(), list) != v.end();
        };
        // The three lists part the lists that lost members; the trees above
        // them are in none and computed whole.
        if (in(whole))
            continue;
        if (in(lostLargest)) {
            if (!largestStays(kernel, h))
                SendOBJectMessage(kernel, 0, h.list, h.memberId, GRM_CALCMAXDATASPACE, 0, 0);
            continue;
        }
        SendOBJectMessage(kernel, 0, h.list, h.memberId, GRM_CALCBOUNDRECT, 0, 0);
        SendOBJectMessage(kernel, 0, h.list, h.memberId, GRM_CALCMAXDATASPACE, 0, 0);
    }
}

bool UndoLayerOfItsOwn(OBJectKernel *kernel, OBJHANDLE layer)
{
    if (GetOBJectClassID(kernel, layer) != CLASS_LAYER || !live(kernel, layer))
        return false;
    // The links between layers, either way, stand before the layer's
    // closing run of members.
    uint32_t held = 0;
    const OBJectRef *refs = HeldSlotsFor(kernel, layer, REF_LAYER_LINK & REF_IDMASK, &held);
    for (uint32_t i = 0; i < held; ++i)
        if (refs[i].target && ((refs[i].id | 1) & REF_IDMASK) == (REF_LAYER_LINK & REF_IDMASK))
            return false;
    return true;
}

UndoLayerLoss UndoLayerLossWithout(OBJectKernel *kernel, OBJHANDLE layer, OBJHANDLE member)
{
    const char *p = GraphHeadLock(kernel, layer, GOH_LIST_SIZE);
    if (!p)
        return kLayerLosesAll;
    const _COORDRECT r = LoadField<_COORDRECT>(p, GOH_BOUND);
    const uint32_t largest = LoadField<uint32_t>(p, GOH_MAXDATA);
    _COORDRECT m = kEmptyBoundRect;
    SendOBJectMessage(kernel, layer, member, 0, GRM_GETBOUNDRECT, 0, LPARAM(&m));
    const uint32_t space = uint32_t(SendOBJectMessage(kernel, layer, member, 0, GRM_GETMAXDATASPACE, 0, 0));
    // A member without points counts in no rectangle.
    const bool noArea = m.x1 > m.x2 || m.y1 > m.y2;
    if (!noArea && !(m.x1 > r.x1 && m.y1 > r.y1 && m.x2 < r.x2 && m.y2 < r.y2))
        return kLayerLosesAll;
    if (space > largest)
        return kLayerLosesAll; // fields not from its members
    return space != 0 && space == largest ? kLayerLosesLargest : kLayerLosesNone;
}

void UndoCheckSelectionFields(OBJectKernel *kernel)
{
    const OBJHANDLE list = kernel ? selectionListOf(kernel) : 0;
    char *p = list ? GraphHeadLock(kernel, list, SELLIST_FIXED_SIZE) : nullptr;
    if (!p)
        return;
    const int32_t current = LoadField<int32_t>(p, GOH_SELSLOT);
    if (current != -1 && (current <= 0 || !live(kernel, OBJHANDLE(current))))
        StoreField<int32_t>(p, GOH_SELSLOT, -1);
    const uint32_t last = LoadField<uint32_t>(p, offsetof(SelList, lastDeselected));
    if (last && !live(kernel, last))
        StoreField<uint32_t>(p, offsetof(SelList, lastDeselected), 0);
}

OBJHANDLE UndoSelectionList(OBJectKernel *kernel) { return kernel ? selectionListOf(kernel) : 0; }
