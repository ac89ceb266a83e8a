/*
 * Answers questions about a window's document by walking either the kernel's handles or the
 * references held by a root object such as the selection list or the layers. The handle queries
 * choose between these two walks by the mask's selection bits and then filter with CheckType.
 * Selection walks share one flattened order, built anew for each call, so stepping, listing and
 * counting agree on sequence and duplicates. Nothing is cached between calls, and a window without
 * a kernel yields zero or an empty list.
 */
#include "engine/window/window_queries.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"

#include <algorithm>
#include <vector>

namespace {

OBJectKernel *kernelOf(const _WNDRES *window) { return window ? window->kernel : nullptr; }

// A non-zero answer proves that the window and its kernel exist, so callers that have tested the
// root may use the kernel without a test of its own.
OBJHANDLE rootOf(const _WNDRES *window, uint16_t classId)
{
    OBJectKernel *kernel = kernelOf(window);
    return kernel ? GetRootOBJKern(kernel, window->rootObject, classId) : 0;
}

// An object taken out by undo or deletion can still be referred to, so a class alone does not make
// it part of the document.
bool inDocument(OBJectKernel *kernel, OBJHANDLE h)
{
    return GetOBJectClassID(kernel, h) != 0 && !IsUndoneObj(kernel, h) && !IsOBJectDeleted(kernel, h);
}

// The selection in selection order: the selection list's targets in slot
// order, each selected group followed (when deep) by its members depth
// first. Each object comes once, so that "the next after X" is always
// defined, and a group cycle of a damaged document ends the descent.
std::vector<OBJHANDLE> selectionOrder(OBJectKernel *kernel, OBJHANDLE selList, bool deep)
{
    std::vector<OBJHANDLE> order;
    // One mark per handle, indexed by the handle itself; the extra slot is for 0, which means no
    // object. take refuses a handle beyond the end instead of growing the table.
    std::vector<uint8_t> seen(size_t(KernGiveAllObjectsAmount(kernel)) + 1, 0);
    auto take = [&](OBJHANDLE h) {
        if (!h || h >= seen.size() || seen[h] || !inDocument(kernel, h))
            return false;
        seen[h] = 1;
        order.push_back(h);
        return true;
    };
    struct Frame {
        OBJHANDLE group;
        int32_t pos;
    };
    // GetReference advances the position it is given, so starting at -1 and passing the same
    // variable again visits the slots in turn.
    int32_t pos = -1;
    for (OBJHANDLE s = GetReference(kernel, selList, REF_SELECTED, &pos); s;
         s = GetReference(kernel, selList, REF_SELECTED, &pos)) {
        // A group already taken as a member of an earlier group fails take here and is not
        // descended into twice. With G holding A and B, a deep selection of G, A gives G, A, B.
        if (!take(s) || !deep || GetOBJectClassID(kernel, s) != CLASS_GROUP)
            continue;
        // The descent keeps its own stack, so deeply nested groups do not use up the call stack.
        std::vector<Frame> stack{{s, -1}};
        while (!stack.empty()) {
            // The position lives in the frame, so a group resumes after a nested one is finished.
            // The push below may move the frames, which is why this reference is fetched anew in
            // each round and not used after the push.
            Frame &top = stack.back();
            const OBJHANDLE m = GetReference(kernel, top.group, REF_GROUP_MEMBER, &top.pos);
            if (!m || top.pos < 0) {
                stack.pop_back();
                continue;
            }
            if (take(m) && GetOBJectClassID(kernel, m) == CLASS_GROUP)
                stack.push_back({m, -1});
        }
    }
    return order;
}

// Calls f for each target in slot order until f returns false.
template <class F>
void forEachTarget(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, F f)
{
    int32_t pos = -1;
    for (OBJHANDLE t = GetReference(kernel, holder, id, &pos); t; t = GetReference(kernel, holder, id, &pos))
        if (!f(t))
            return;
}

int32_t countRefs(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id)
{
    // This test comes before the kernel is used, so callers may pass the results of kernelOf and
    // rootOf unchecked: without a kernel the root is 0 too.
    if (!holder)
        return 0;
    const uint32_t n = GetNumberOfReferencesFrom(kernel, holder, id);
    return n == OBJ_INVALID ? 0 : int32_t(n);
}

} // namespace

OBJHANDLE GetNextHandle(_WNDRES *window, OBJHANDLE after, ObjTypeMask mask)
{
    if (mask & OTM_SELECTION)
        return GetNextHandleSel(window, after, mask);
    OBJectKernel *kernel = kernelOf(window);
    if (!kernel)
        return 0;
    // The walk resumes from the handle itself, so `after` need not match the mask.
    OBJHANDLE h = after;
    while ((h = KernelGetNextHandle(kernel, h)) != 0)
        if (CheckType(kernel, h, mask))
            return h;
    return 0;
}

OBJHANDLE GetNextHandleSel(_WNDRES *window, OBJHANDLE after, ObjTypeMask mask)
{
    OBJectKernel *kernel = kernelOf(window);
    const OBJHANDLE selList = rootOf(window, CLASS_SELLIST);
    if (!selList)
        return 0;
    const std::vector<OBJHANDLE> order = selectionOrder(kernel, selList, (mask & OTM_SELECTED_DEEP) != 0);
    auto from = order.begin();
    // An object no longer in the selection order has no successor, so a caller that deselects the
    // current object while stepping gets 0 and its walk ends there.
    if (after) {
        from = std::find(order.begin(), order.end(), after);
        if (from == order.end())
            return 0;
        ++from;
    }
    const auto hit = std::find_if(from, order.end(), [&](OBJHANDLE h) { return CheckType(kernel, h, mask); });
    return hit == order.end() ? 0 : *hit;
}

std::vector<OBJHANDLE> GetHandlesList(_WNDRES *window, ObjTypeMask mask)
{
    std::vector<OBJHANDLE> out;
    OBJectKernel *kernel = kernelOf(window);
    if (!kernel)
        return out;
    if (mask & OTM_SELECTION) {
        if (const OBJHANDLE selList = rootOf(window, CLASS_SELLIST))
            for (const OBJHANDLE h : selectionOrder(kernel, selList, (mask & OTM_SELECTED_DEEP) != 0))
                if (CheckType(kernel, h, mask))
                    out.push_back(h);
        return out;
    }
    for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
        if (CheckType(kernel, h, mask))
            out.push_back(h);
    return out;
}

int32_t GetHandlesCount(_WNDRES *window, ObjTypeMask mask)
{
    if (mask & OTM_SELECTION)
        return GetHandlesCountSel(window, mask);
    OBJectKernel *kernel = kernelOf(window);
    if (!kernel)
        return 0;
    int32_t n = 0;
    for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
        n += CheckType(kernel, h, mask);
    return n;
}

int32_t GetHandlesCountSel(_WNDRES *window, ObjTypeMask mask)
{
    if (!(mask & OTM_SELECTION) || !window || !window->hWnd)
        return 0;
    OBJectKernel *kernel = kernelOf(window);
    const OBJHANDLE selList = rootOf(window, CLASS_SELLIST);
    if (!selList)
        return 0;
    int32_t n = 0;
    for (const OBJHANDLE h : selectionOrder(kernel, selList, (mask & OTM_SELECTED_DEEP) != 0))
        n += CheckType(kernel, h, mask);
    return n;
}

int32_t GetGroup(_WNDRES *window, OBJHANDLE group, CMapObjArr *array)
{
    OBJectKernel *kernel = kernelOf(window);
    if (!kernel)
        return 0;
    const int32_t n = countRefs(kernel, group, REF_GROUP_MEMBER);
    if (array && n > 0) {
        // Emptied first, so that entries from an earlier use do not stand before the members.
        array->SetSize(0, 100);
        forEachTarget(kernel, group, REF_GROUP_MEMBER, [&](OBJHANDLE m) {
            array->Add(m);
            return true;
        });
    }
    return n;
}

int32_t GetObjectsType(_WNDRES *window, uint16_t classId, CMapObjArr *array)
{
    OBJectKernel *kernel = kernelOf(window);
    if (!kernel)
        return 0;
    int32_t found = 0;
    for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h)) {
        if (classId != 0 && GetOBJectClassID(kernel, h) != classId)
            continue;
        ++found;
        if (array)
            array->Add(h);
    }
    // The array is not emptied beforehand: with 3 entries in it and 2 objects found the answer is
    // 5, and without an array it is 2.
    return array ? array->GetSize() : found;
}

int32_t GetLayersCount(_WNDRES *window)
{
    return countRefs(kernelOf(window), rootOf(window, CLASS_LAYERS), REF_LAYER_MEMBER);
}

OBJHANDLE GetNextLayer(_WNDRES *window, OBJHANDLE layer)
{
    OBJectKernel *kernel = kernelOf(window);
    const OBJHANDLE root = rootOf(window, CLASS_LAYERS);
    if (!root)
        return 0;
    OBJHANDLE next = 0;
    // For layer 0 the first target is taken at once. Otherwise the flag is set on meeting the
    // layer and the following target is the answer: among L1, L2, L3, asking for L2 gives L3, and
    // asking for L3 runs out and gives 0.
    bool passed = layer == 0;
    forEachTarget(kernel, root, REF_LAYER_MEMBER, [&](OBJHANDLE t) {
        if (passed) {
            next = t;
            return false;
        }
        passed = t == layer;
        return true;
    });
    return next;
}

int32_t GetIDsCount(_WNDRES *window)
{
    return countRefs(kernelOf(window), rootOf(window, CLASS_IDSLIST), REF_IDLIST_MEMBER);
}
