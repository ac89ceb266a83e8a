/*
 * Helps editing commands keep undo and selection data consistent: deletes an object with the
 * groups it would leave empty, records a selection with its layers, blanks handles in existing
 * records, and refreshes the selection's length and area. The functions do not call each other and
 * hold no state; they work on the kernel, its bank and the window record.
 */
#include "engine/editing/tools/undo_helpers.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/bank.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"

#include <algorithm>
#include <vector>

void UndoDropRecordsSince(OBJectKernel *kernel, int position) { Undo_DropSince(kernel, position); }

// Climbs from the object while its parent group has no other member, then deletes the topmost tree
// found. With object 5 alone in group 8, and 8 beside 9 in group 12, group 8 goes with 5 and 12
// stays.
int UndoDeleteLeavingNoEmptyGroup(OBJectKernel *kernel, OBJHANDLE object)
{
    OBJHANDLE gone = object;
    for (int depth = 0; depth < kMaxSetDepth; ++depth) {
        int32_t pos = -1;
        const OBJHANDLE group = GetReference(kernel, gone, REF_GROUP_PARENT, &pos);
        if (!group || GetOBJectClassID(kernel, group) != CLASS_GROUP)
            break;
        int32_t probe = -1;
        // The second call continues from the probe the first one left, so finding nothing more
        // proves a single member.
        const bool alone = GetReference(kernel, group, REF_GROUP_MEMBER, &probe) == gone &&
                           !GetReference(kernel, group, REF_GROUP_MEMBER, &probe);
        if (!alone)
            break;
        gone = group;
    }
    return Undo_DeleteTree(kernel, gone);
}

// Without a kernel or selection list the stored totals stay as they were.
void RecomputeSelectionMeasures(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    if (!list)
        return;
    double length = 0, area = 0;
    SendOBJectMessage(rec->kernel, list, list, REF_FILTER_FORWARD, GRM_SUMMEASURE,
                      SUMMEASURE_ALL | SUMMEASURE_LENGTH, LPARAM(&length));
    SendOBJectMessage(rec->kernel, list, list, REF_FILTER_FORWARD, GRM_SUMMEASURE,
                      SUMMEASURE_ALL | SUMMEASURE_AREA, LPARAM(&area));
    rec->selLength = length;
    rec->selArea = area;
}

void UndoForgetObject(OBJectKernel *kernel, OBJHANDLE object)
{
    if (!kernel || !kernel->bank || !object)
        return;
    for (void *record : kernel->bank->undoRecords) {
        const uint16_t kind = UndoRecordKind(record);
        // Only these two kinds are read as UndoObjectRecord. A matching record stays in the list
        // with handle 0.
        if (kind != UNDO_ADDED && kind != UNDO_DELETED)
            continue;
        auto *r = static_cast<UndoObjectRecord *>(record);
        if (r->handle == object)
            r->handle = 0;
    }
}

void UndoRecordSelection(HWND window)
{
    const MapDoc doc(window);
    if (!doc)
        return;
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    std::vector<OBJHANDLE> changed{layers, doc.root(CLASS_SELLIST), GetActiveLayer(doc.kernel, layers)};
    std::vector<OBJHANDLE> selected = SelectedObjects(window);
    const std::vector<OBJHANDLE> leaves = SelectedLeaves(window);
    selected.insert(selected.end(), leaves.begin(), leaves.end());
    for (OBJHANDLE h : selected) {
        changed.push_back(h);
        changed.push_back(GetOBJectLayer(doc.kernel, h));
    }
    // Objects can share a layer or stand in both lists; without this they would be recorded
    // repeatedly.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (OBJHANDLE h : changed)
        if (h)
            Undo_ChangeObject(doc.kernel, h);
}
