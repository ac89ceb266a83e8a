#include "engine/window/clipboard/clipboard_copy.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/window/clipboard/clipboard_images.h"
#include "engine/window/clipboard/clipboard_paste.h"
#include "engine/window/clipboard/map_clip_data.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"

#include <QScopeGuard>

#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool isSelectionCopy(unsigned command) { return command == COPY_CUT || command == COPY_SELECTION; }

// Every selected object, and every member of a selected group at any depth,
// still holds an object.
bool selectionExists(OBJectKernel *kernel, OBJHANDLE list)
{
    std::vector<OBJHANDLE> pending = ReferenceTargets(kernel, list, REF_SELECTED);
    std::unordered_set<OBJHANDLE> seen;
    while (!pending.empty()) {
        const OBJHANDLE h = pending.back();
        pending.pop_back();
        if (!CheckIfObjectExists(kernel, h) || IsUndoneObj(kernel, h))
            return false;
        if (GetOBJectClassID(kernel, h) == CLASS_GROUP && seen.insert(h).second)
            for (OBJHANDLE member : ReferenceTargets(kernel, h, REF_GROUP_MEMBER))
                pending.push_back(member);
    }
    return true;
}

// Moves the history to the copy's step and back again: steps forward when
// the copy lies ahead (it was undone since), back when it lies behind.
class CopyUndoPosition {
public:
    CopyUndoPosition(OBJectKernel *kernel, int target) : kernel_(kernel), target_(target)
    {
        before_ = Undo_GetPositionCurStep(kernel);
        int ok = 0;
        if (before_ < target)
            steps_ = GoToSavedRedo(kernel, target, &ok);
        else if (before_ > target)
            steps_ = GoToSavedUndo(kernel, target, &ok);
        reached_ = Undo_GetPositionCurStep(kernel) == target;
    }
    ~CopyUndoPosition()
    {
        for (int i = 0; i < steps_; ++i) {
            if (before_ <= target_)
                Undo_Undo(kernel_);
            else
                Undo_Redo(kernel_);
        }
    }
    CopyUndoPosition(const CopyUndoPosition &) = delete;
    CopyUndoPosition &operator=(const CopyUndoPosition &) = delete;
    bool reached() const { return reached_; }

private:
    OBJectKernel *kernel_;
    int target_;
    int before_ = 0;
    int steps_ = 0;
    bool reached_ = false;
};

// The saved selection in the selection list's slot for the time of a
// rendering, as a copy in the store's own memory: the native writer settles
// the list's slots and may resize it, which a block of other memory does
// not survive. The present block goes back at the end.
class SavedSelection {
public:
    SavedSelection(OBJectKernel *kernel, OBJHANDLE list, const void *saved) : kernel_(kernel), list_(list)
    {
        present_ = LendSelListCopy(kernel, list, saved);
    }
    ~SavedSelection() { ReturnSelList(kernel_, list_, present_); }
    bool lent() const { return present_ != nullptr; }
    SavedSelection(const SavedSelection &) = delete;
    SavedSelection &operator=(const SavedSelection &) = delete;

private:
    OBJectKernel *kernel_;
    OBJHANDLE list_;
    void *present_ = nullptr;
};

// The pictures draw what is marked drawn-as-selected, and the marks follow
// the present selection, not the copied one standing in for it: while a
// picture of a selection copy is made, the copied objects (and the members
// of copied groups at any depth) carry the mark and nothing else does. Each
// changed mark is put back at the end.
class CopiedSelectionMarks {
public:
    CopiedSelectionMarks(OBJectKernel *kernel, OBJHANDLE list) : kernel_(kernel)
    {
        std::unordered_set<OBJHANDLE> copied;
        std::vector<OBJHANDLE> pending = ReferenceTargets(kernel, list, REF_SELECTED);
        std::unordered_set<OBJHANDLE> seen;
        while (!pending.empty()) {
            const OBJHANDLE h = pending.back();
            pending.pop_back();
            if (!seen.insert(h).second)
                continue;
            if (docmodel::IsListObject(kernel, h))
                for (OBJHANDLE member : ReferenceTargets(kernel, h, REF_GROUP_MEMBER))
                    pending.push_back(member);
            else
                copied.insert(h);
        }
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h)) {
            if (docmodel::IsListObject(kernel, h))
                continue;
            const bool marked = (docmodel::GraphFlags(kernel, h) & GF_DRAWNSELECTED) != 0;
            if (marked != copied.contains(h)) {
                docmodel::SetGraphFlags(kernel, h, GF_DRAWNSELECTED, !marked);
                changed_.push_back({h, marked});
            }
        }
    }
    ~CopiedSelectionMarks()
    {
        for (const auto &[h, marked] : changed_)
            docmodel::SetGraphFlags(kernel_, h, GF_DRAWNSELECTED, marked);
    }
    CopiedSelectionMarks(const CopiedSelectionMarks &) = delete;
    CopiedSelectionMarks &operator=(const CopiedSelectionMarks &) = delete;

private:
    OBJectKernel *kernel_;
    std::vector<std::pair<OBJHANDLE, bool>> changed_;
};

uint32_t renderFormat(const MapDoc &doc, UINT format, OBJHANDLE set, int command, FailureReport *failure)
{
    const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat);
    // copyCommand is 0 while a renderer runs, so that nothing it calls takes
    // the window for a pending copy.
    const int32_t pending = std::exchange(doc.rec->copyCommand, 0);
    const auto restore = qScopeGuard([&] { doc.rec->copyCommand = pending; });
    if (native && format == native)
        return RenderNativeClipboardData(doc.window, command);
    switch (format) {
    case CF_TEXT: {
        FailureReport why;
        const HGLOBAL text = OBJectInfoText(doc.kernel, set, &why);
        if (!text)
            PutIfAsked(failure, why);
        return text;
    }
    case CF_BITMAP:
    case CF_ENHMETAFILE: {
        std::optional<CopiedSelectionMarks> marks;
        if (isSelectionCopy(unsigned(command)))
            marks.emplace(doc.kernel, set);
        return format == CF_BITMAP ? ClipboardBitmapOfSet(doc.window, set, command)
                                   : ClipboardPictureOfSet(doc.window, set, command);
    }
    default:
        return 0;
    }
}

void freeRendered(UINT format, uint32_t handle)
{
    if (format == CF_BITMAP)
        DeleteObject(handle);
    else
        GlobalFree(handle);
}

void clipboardBusy(FailureReport *failure)
{
    PutIfAsked(failure,
               {"Another window has the clipboard open.!\n", "Information !", MB_OK | MB_ICONINFORMATION});
}

} // namespace

HGLOBAL OBJectInfoText(OBJectKernel *kernel, OBJHANDLE object, FailureReport *failure)
{
    return GraphDescribe(kernel, object, failure);
}

bool DeleteSelectionForCut(HWND window)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    if (!list || !layers)
        return false;
    const WaitCursor wait;
    _COORDRECT bound = kEmptyBoundRect;
    SendOBJectMessage(doc.kernel, 0, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    // The page and its nail are no objects to delete: without them the map
    // has no page to set up, print or show. The copy holds them already;
    // they, and a group holding one of them whole, only leave the selection.
    bool keptPage = false;
    for (OBJHANDLE h : ReferenceTargets(doc.kernel, list, REF_SELECTED))
        if (HoldsPageObject(doc.kernel, h)) {
            RemoveReference(doc.kernel, list, REF_SELECTED, h);
            keptPage = true;
        }
    if (keptPage) {
        SendOBJectMessage(doc.kernel, list, list, 0, GRM_CALCBOUNDRECT, 0, 0);
        if (!FirstReference(doc.kernel, list, REF_SELECTED, nullptr)) {
            InvalidateGraphRect(window, &bound, 1);
            return false;
        }
    }
    PropagateOBJectMessage(doc.kernel, layers, REF_LAYER_MEMBER, GRM_SETFLAGS, 4, 0);
    Undo_DeleteRootTree(doc.kernel, list);
    Undo_SetNewStep(window, doc.kernel, UNDO_OP_CUT);
    PropagateOBJectMessage(doc.kernel, layers, REF_LAYER_MEMBER, GRM_SETFLAGS, 4, 0xFFFF);
    InvalidateGraphRect(window, &bound, 1);
    return true;
}

HGLOBAL RenderNativeClipboardData(HWND window, int command)
{
    MemoryFile stream;
    MapSaveToClipboard(window, stream, command); // a partial stream is refused by the reader
    return stream.Data().empty() ? 0 : stream.DetachToGlobal();
}

extern "C" {

long DstrEditCopy(HWND window, unsigned command) { return DstrEditCopy(window, command, nullptr); }

long DstrEditRenderCopy(HWND window, UINT format, long reserved)
{
    return DstrEditRenderCopy(window, format, reserved, nullptr);
}

} // extern "C"

long DstrEditCopy(HWND window, unsigned command, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc || (!isSelectionCopy(command) && command != COPY_MAP && command != COPY_PAGE))
        return 0;
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    const WaitCursor wait;
    // Nothing selected: the clipboard and the pending copy stay as they are.
    if (isSelectionCopy(command) && (!list || !FirstReference(doc.kernel, list, REF_SELECTED, nullptr)))
        return 1;
    if (!OpenClipboard(window)) {
        clipboardBusy(failure);
        return 0;
    }
    if (isSelectionCopy(command)) {
        if (!CopySelList(window, doc.kernel, list)) {
            CloseClipboard();
            return 0;
        }
        doc.rec->selCopyUndoPos = uint32_t(Undo_GetPositionCurStep(doc.kernel));
    }
    doc.rec->copyCommand = int32_t(command);
    EmptyClipboard();
    if (const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat))
        SetClipboardData(native, 0);
    for (UINT format : {CF_TEXT, CF_BITMAP, CF_ENHMETAFILE})
        SetClipboardData(format, 0);
    Enable_AllPasteButtons(window);
    CloseClipboard();

    if (command == COPY_CUT) {
        const bool deleted = DeleteSelectionForCut(window);
        int32_t selected = 0;
        map_selection_Get(window, &selected, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        SendMessageA(window, MAPN_SELCOUNT, WPARAM(selected), 0);
        if (deleted)
            doc.rec->flags |= WNDRES_MODIFIED;
    }
    return 1;
}

long DstrEditRenderCopy(HWND window, UINT format, long, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc || doc.rec->copyCommand == 0)
        return 0;
    const int command = doc.rec->copyCommand;
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    const bool selection = isSelectionCopy(unsigned(command));
    const OBJHANDLE set = selection ? list : layers;
    if (!set || !layers)
        return 0;
    const WaitCursor wait;
    uint32_t rendered = 0;
    {
        std::optional<CopyUndoPosition> moved;
        std::optional<SavedSelection> saved;
        if (selection) {
            if (!doc.rec->selCopy)
                return 0;
            moved.emplace(doc.kernel, int32_t(doc.rec->selCopyUndoPos));
            if (!moved->reached())
                return 0;
            saved.emplace(doc.kernel, list, doc.rec->selCopy);
            if (!saved->lent() || !selectionExists(doc.kernel, list))
                return 0;
        }
        // The display pass's clip rectangle for the rendering, cleared at its
        // end whatever road it takes, so that the next paint draws the whole
        // window.
        _COORDRECT bound = kEmptyBoundRect;
        SendOBJectMessage(doc.kernel, 0, layers, 0, GRM_GETBOUNDRECT, 1, LPARAM(&bound));
        LayersClipRectSet(window, layers, &bound);
        const auto unclip = qScopeGuard([&] { LayersClipRectSet(window, layers, nullptr); });
        if (!selection || FirstReference(doc.kernel, set, REF_SELECTED, nullptr))
            rendered = renderFormat(doc, format, set, command, failure);
    }
    if (rendered && !SetClipboardData(format, rendered))
        freeRendered(format, rendered);
    if (selection) {
        _COORDRECT bound = kEmptyBoundRect;
        SendOBJectMessage(doc.kernel, 0, layers, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
        InvalidateGraphRect(window, &bound, 1);
    }
    return 1;
}

extern "C" int map_edit_Copy(HWND window, const OBJHANDLE *objects, unsigned long count,
                             unsigned long formatBits)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    if (count == 0 && objects)
        return 1; // nothing to copy
    const WaitCursor wait;
    if (!OpenClipboard(window)) {
        // The exported copy has no command above it in this library: it
        // shows its own reason, as callers of the engine's interface expect.
        FailureReport failure;
        clipboardBusy(&failure);
        ShowFailure(window, failure);
        return 0;
    }
    EmptyClipboard();
    doc.rec->copyCommand = 0; // the clipboard holds no delayed copy any more
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    std::vector<OBJHANDLE> set;
    OBJHANDLE described = 0;
    if (objects) {
        // A handle given again is the same object: copied twice, its data
        // would repeat a key, which the paste refuses whole.
        std::unordered_set<OBJHANDLE> given;
        for (unsigned long i = 0; i < count; ++i)
            if (CheckIfObjectExists(doc.kernel, objects[i]) && !IsUndoneObj(doc.kernel, objects[i]) &&
                given.insert(objects[i]).second)
                set.push_back(objects[i]);
    } else {
        const OBJHANDLE from = count == 0xFFFFFFFFul ? layers : list;
        const uint16_t id = from == layers ? REF_LAYER_MEMBER : REF_SELECTED;
        if (from) {
            set.resize(GetChildrenOBJS(doc.kernel, from, id, 0, nullptr, 1));
            set.resize(GetChildrenOBJS(doc.kernel, from, id, int32_t(set.size()), set.data(), 1));
        }
        described = from;
    }
    const unsigned long bits = formatBits ? formatBits : 0xF;
    if (bits & 1) {
        const std::vector<char> data = MapClipWrite(doc.kernel, set);
        const UINT format = RegisterClipboardFormatA(kMapClipboardFormat);
        if (!data.empty() && format) {
            MemoryFile block(data.data(), data.size());
            if (const HGLOBAL h = block.DetachToGlobal())
                SetClipboardData(format, h);
        }
    }
    if (bits & 2) {
        // Given objects are described as a selection of them: a temporary
        // list, so that several read as a multi-selection and one as itself.
        const OBJHANDLE given = objects ? CreateSelList(doc.kernel) : 0;
        if (given) {
            for (OBJHANDLE h : set)
                InsertRefInPos(doc.kernel, given, REF_SELECTED, h, -1, -1);
            described = given;
        }
        FailureReport failure;
        if (const HGLOBAL text = described ? OBJectInfoText(doc.kernel, described, &failure) : 0)
            SetClipboardData(CF_TEXT, text);
        else if (failure)
            ShowFailure(window, failure); // no command above, as for the busy clipboard
        if (given)
            OBJectDelete(doc.kernel, given);
    }
    CloseClipboard();
    return 1;
}
