/*
 * Builds a separate kernel from the selection of a window's document. Blocks are copied into the
 * new bank under the handles they had in the source, so references between copied objects stay
 * valid without translation. KernFromSel first copies the selection tree and the roots, then walks
 * the new bank and settles each slot whose target stayed behind: it fetches the target, redirects
 * the slot or drops it. Only after that are the incoming counts and class counters rebuilt from
 * what is there, and the handles packed together last.
 */
#include "engine/kernel/bank.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_file_internal.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/raster_images.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "platform/wait_cursor.h"

#include <cstring>
#include <vector>

namespace {

// Type word of a presentation object, and the types whose objects belong
// to the object they are drawn for.
constexpr size_t PRESENT_TYPE = 28;
constexpr uint16_t PRESENT_DOT_DENSITY = 1026;
constexpr uint16_t PRESENT_RANGES = 1027;

uint16_t classIdOf(const OBJectHead *head)
{
    const OBJectClassDescr *d = ClassDescrByIndex(head->classIndex);
    return d ? d->classId : 0;
}

// Null for an empty slot. The pointer holds only until the next copy or insertion in the bank, so
// callers lock again after one.
OBJectHead *bankHead(BankDesc *bank, OBJHANDLE h) { return static_cast<OBJectHead *>(BankLock(bank, h)); }

// Slots are 8 bytes each: with refOffset 60, slot 3 is read at byte 84. There is no range check,
// so i must be below refsHeld.
OBJectRef refAt(const OBJectHead *head, uint32_t i)
{
    return LoadField<OBJectRef>(head, head->refOffset + size_t(8) * i);
}

// Drops the marked slots (target 0) of an object, keeping the order of the
// rest, and gives the freed slot space back to the block.
void closeUpSlots(OBJectKernel *kernel, OBJHANDLE h)
{
    auto *head = HeadLock(kernel, h);
    if (!head)
        return;
    char *block = reinterpret_cast<char *>(head);
    // Slots A, 0, B become A, B and refsHeld goes from 3 to 2. kept never runs ahead of i, so no
    // slot is overwritten before it has been read.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < head->refsHeld; ++i) {
        if (const OBJectRef r = refAt(head, i); r.target != 0)
            StoreField(block, head->refOffset + size_t(8) * kept++, r);
    }
    const uint32_t dropped = head->refsHeld - kept;
    if (!dropped)
        return;
    for (uint32_t i = kept; i < head->refsHeld; ++i)
        StoreField(block, head->refOffset + size_t(8) * i, OBJectRef{});
    head->refsHeld = kept;
    ForgetMemberTail(kernel, h);
    // Comes last because resizing may move the block; head and block are not used after it.
    ReSizeOBJExported(kernel, h, -int32_t(8 * dropped), 0);
}

} // namespace

// KernFromSel takes this as the exclusive upper bound of the source's handles.
uint32_t GetFirstFree(OBJectKernel *kernel) { return kernel ? BankGetFirstFree(kernel->bank) : 0; }

// Copies one block to the same handle in the other bank and follows nothing. The head comes along
// unchanged, so its incoming count and its slots still describe the source kernel until
// KernFromSel corrects them.
int CopyToBank(OBJectKernel *kernel, OBJHANDLE handle, BankDesc *bank)
{
    SettleSlots(kernel, handle);
    const OBJectHead *head = HeadLock(kernel, handle);
    if (!head || !bank)
        return 0;
    if (!BankAllocInPos(bank, head->size, handle, 1))
        return 0;
    // The source may have moved if the banks share nothing; lock both again.
    head = HeadLock(kernel, handle);
    auto *block = static_cast<char *>(BankLock(bank, handle));
    std::memcpy(block, head, head->size);
    // Image ids name entries of the source kernel's table only.
    if (GetOBJectClassID(kernel, handle) == CLASS_BITMAP &&
        head->size >= OBJ_HEAD_SIZE + RASTER_HEADER_ID + 4)
        RasterBlockClearImageIds(block + OBJ_HEAD_SIZE);
    return 1;
}

// Copies the object and what it reaches through forward references. The result is 0 only when the
// first object cannot be copied; a failure further down just leaves that target out, and the slot
// naming it is settled later by KernFromSel.
int CopyTree(OBJectKernel *kernel, OBJHANDLE handle, BankDesc *bank)
{
    if (!CopyToBank(kernel, handle, bank))
        return 0;
    // An explicit stack, and an object already in the destination is not
    // followed again: a damaged kernel with a cycle still ends.
    std::vector<OBJHANDLE> pending{handle};
    while (!pending.empty()) {
        const OBJHANDLE h = pending.back();
        pending.pop_back();
        const OBJectHead *head = HeadLock(kernel, h);
        if (!head)
            continue;
        // The slots are taken out first, because the copies made in the loop may move the block
        // that head points into.
        std::vector<OBJectRef> refs(head->refsHeld);
        for (uint32_t i = 0; i < head->refsHeld; ++i)
            refs[i] = refAt(head, i);
        for (const OBJectRef &r : refs) {
            if (r.target == 0 || r.id == REF_ID_TEXT1 || r.id == REF_ID_TEXT2)
                continue;
            // A legend takes the descriptor of its presentation, through a
            // back link, as a block: what the descriptor holds stays behind.
            if (r.id == REF_PRES_LEGEND_BACK) {
                CopyToBank(kernel, r.target, bank);
                continue;
            }
            // Odd ids lead forward: REF_SELECTED (0x8809) is followed, REF_LAYER_BACK (0x8802) is
            // not. Following back links would climb from a selected object to its layer and from
            // there to everything on it.
            if (!(r.id & 1))
                continue;
            if (r.id == REF_PRES_OBJECT) {
                const char *fixed = OBJectLock(kernel, r.target);
                const OBJectHead *th = HeadLock(kernel, r.target);
                // The type word must end before the reference slots begin: 28 + 28 + 2 = 58, so an
                // object with a smaller refOffset has no such word and is passed over.
                if (!fixed || th->refOffset < OBJ_HEAD_SIZE + PRESENT_TYPE + 2)
                    continue;
                const uint16_t type = LoadField<uint16_t>(fixed, PRESENT_TYPE);
                if (type != PRESENT_DOT_DENSITY && type != PRESENT_RANGES)
                    continue;
            }
            if (BankLock(bank, r.target))
                continue;
            if (CopyToBank(kernel, r.target, bank))
                pending.push_back(r.target);
        }
    }
    return 1;
}

OBJectKernel *KernFromSel(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->rootObject)
        return nullptr;
    // Building the kernel walks every slot of the document.
    const WaitCursor wait;
    OBJectKernel *src = rec->kernel;
    const OBJHANDLE root = rec->rootObject;
    // The blocks are copied as their readers see them.
    SettleAllSlots(src);
    // The new bank gets the same handle range as the source, so that every object can keep its
    // number.
    const uint32_t n = GetFirstFree(src);
    const OBJHANDLE layersRoot = GetRootOBJKern(src, root, CLASS_LAYERS);
    const OBJHANDLE groupsRoot = GetRootOBJKern(src, root, CLASS_GROUPS);
    const OBJHANDLE selList = GetRootOBJKern(src, root, CLASS_SELLIST);
    const OBJHANDLE g = groupsRoot ? FirstReference(src, groupsRoot, REF_GROUP_MEMBER, nullptr) : 0;

    OBJectKernel *dst = KernelNew(src->services());
    if (!dst)
        return nullptr;
    BankDesc *bank = dst->bank;
    if (!BankSetMaxEntries(bank, n)) {
        KernelDelete(dst);
        return nullptr;
    }
    // The bound must cover all copied handles, since CompressKernelWithRoot looks only at slots
    // below firstFree.
    bank->firstFree = n;

    if (selList)
        CopyTree(src, selList, bank);
    CopyToBank(src, root, bank);
    const std::vector<OBJHANDLE> rootMembers = ReferenceTargets(src, root, REF_ROOT);
    for (auto it = rootMembers.rbegin(); it != rootMembers.rend(); ++it)
        CopyToBank(src, *it, bank);

    std::vector<OBJHANDLE> layerList, presList, columnList;
    std::vector<bool> listed(n, false);
    // The three lists share the listed marks, so a handle enters at most one of them and only
    // once; 0 and handles from n up are ignored.
    auto putOn = [&](std::vector<OBJHANDLE> &list, OBJHANDLE h) {
        if (h && h < n && !listed[h]) {
            listed[h] = true;
            list.push_back(h);
        }
    };
    if (g)
        CopyToBank(src, g, bank);
    const OBJHANDLE pageLayer = GetPageLayer(window);
    if (pageLayer)
        CopyToBank(src, pageLayer, bank);
    if (const OBJHANDLE page = MapFilePageObject(window, src))
        CopyToBank(src, page, bank);
    if (const OBJHANDLE layer0 = layersRoot ? FindLayer(src, layersRoot, 0, nullptr) : 0)
        if (CopyToBank(src, layer0, bank))
            putOn(layerList, layer0);

    auto present = [&](OBJHANDLE t) { return t != 0 && BankLock(bank, t) != nullptr; };
    // Walk: objects of the layer and presentation trees wait for their lists.
    for (OBJHANDLE h = 1; h < n; ++h) {
        OBJectHead *head = bankHead(bank, h);
        if (!head)
            continue;
        const uint16_t cls = classIdOf(head);
        if (cls == CLASS_LAYERS || cls == CLASS_LAYER) {
            putOn(layerList, h);
            continue;
        }
        if (cls == CLASS_PRESLIST || cls == CLASS_PRESDESCR) {
            putOn(presList, h);
            continue;
        }
        bool dropped = false;
        // A slot is only zeroed here and closed up after the loop, so i keeps naming the same slot
        // while the others are examined. A slot whose target is already 0 counts as not present
        // and goes too.
        for (uint32_t i = 0; i < head->refsHeld; ++i) {
            OBJectRef r = refAt(head, i);
            if (present(r.target))
                continue;
            if (r.id == REF_LAYER_BACK && CopyToBank(src, r.target, bank)) {
                // The fetched layer may have a lower handle than h, say 7 when the walk is at 40,
                // and would not be met again; the list ensures its own slots are still cleaned.
                putOn(layerList, r.target);
            } else if (r.id == REF_GROUP_PARENT && g && present(g)) {
                // An object whose group was not copied moves to the first group of the groups
                // root, which takes it as its last member.
                r.target = g;
                StoreField(head, head->refOffset + size_t(8) * i, r);
                ForgetMemberTail(dst, h);
                OBJectHead *gh = bankHead(bank, g);
                InsRef2(dst, g, REF_GROUP_MEMBER, h, int32_t(gh->refsHeld));
            } else if (r.id == REF_PRES_RESULT_BACK && CopyToBank(src, r.target, bank)) {
                putOn(presList, r.target);
            } else {
                StoreField(head, head->refOffset + size_t(8) * i, OBJectRef{});
                ForgetMemberTail(dst, h);
                dropped = true;
            }
            head = bankHead(bank, h); // copies and insertions may move blocks
        }
        if (dropped)
            closeUpSlots(dst, h);
    }
    // Drops the slots of listed objects whose targets were not copied, such as a layer's
    // unselected members. With columns given, missing column targets are fetched and listed
    // instead of dropped.
    auto keepPresent = [&](std::vector<OBJHANDLE> &list, std::vector<OBJHANDLE> *columns) {
        for (size_t k = 0; k < list.size(); ++k) {
            const OBJHANDLE h = list[k];
            OBJectHead *head = bankHead(bank, h);
            if (!head)
                continue;
            bool dropped = false;
            for (uint32_t i = 0; i < head->refsHeld; ++i) {
                const OBJectRef r = refAt(head, i);
                if (present(r.target))
                    continue;
                if (columns && r.id == REF_PRES_COLUMN && CopyToBank(src, r.target, bank)) {
                    putOn(*columns, r.target);
                    head = bankHead(bank, h);
                    continue;
                }
                StoreField(head, head->refOffset + size_t(8) * i, OBJectRef{});
                ForgetMemberTail(dst, h);
                dropped = true;
            }
            if (dropped)
                closeUpSlots(dst, h);
        }
    };
    keepPresent(layerList, nullptr);
    keepPresent(presList, &columnList);
    // Has to follow the presentation pass, which fills this list; no further objects are fetched
    // from here on.
    keepPresent(columnList, nullptr);

    // Every incoming count equals the slots of the new kernel that point at
    // the object; so do the kernel's counters.
    std::vector<uint32_t> incoming(n, 0);
    for (OBJHANDLE h = 1; h < n; ++h)
        if (const OBJectHead *head = bankHead(bank, h))
            for (uint32_t i = 0; i < head->refsHeld; ++i)
                if (const OBJHANDLE t = refAt(head, i).target; t < n)
                    ++incoming[t];
    // Clears everything from objects to the end of the record, so the pointers must stay declared
    // before that field and the counters after it.
    std::memset(&dst->objects, 0, sizeof(OBJectKernel) - offsetof(OBJectKernel, objects));
    for (OBJHANDLE h = 1; h < n; ++h) {
        OBJectHead *head = bankHead(bank, h);
        if (!head)
            continue;
        // The copied count still included holders left behind: an object with five references in
        // the source and two copied holders, one slot each, gets 2.
        head->refsIncoming = incoming[h];
        AdjustObjectCounters(dst, head->classIndex, COUNT_OBJECTS, true);
    }
    // Closes the gaps left by uncopied objects, moving the highest block into the lowest hole:
    // with handles 1, 4 and 9 in use, 9 becomes 2 and 4 becomes 3. Handles taken before this call
    // no longer name the same objects.
    CompressKernelWithRoot(dst, root);
    return dst;
}
