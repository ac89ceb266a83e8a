/*
 * Answers the engine's exported window-level calls, most of them with a constant and without
 * looking at their arguments. The rest check or repack what they are given and pass it to kernel
 * or platform functions. The legend calls meet in one helper, and the link and paste calls in
 * another that differs only by a mode number. The print, legend, link and tool box calls return a
 * fixed number whatever those functions do, so a caller cannot read success from it. Printing
 * builds a temporary kernel object, which makes the order of its steps matter.
 */
#include "engine/window/window_stubs.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/plugin_menus.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/unimplemented.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "platform/menu.h"
#include "platform/window.h"

#include <cstring>
#include <string>

namespace {

int nothingZero() { return 0; }
int nothingOne() { return 1; }

// The handle stays local and the result of LegendGet is dropped, so the set, get and delete calls
// all end here without touching the caller's legend data.
int legendStub(HWND window)
{
    void *legend = nullptr;
    LegendGet(window, &legend, 0);
    return 0;
}

// "application|topic!item" in at most 127 characters, as the paste-special
// service takes a link.
int pasteSpecial(HWND window, LONG mode, const char *application, const char *topic, const char *item)
{
    // A null part counts as empty but both separators stay, so "app" with null topic and item
    // gives "app|!".
    std::string text =
        std::string(application ? application : "") + '|' + (topic ? topic : "") + '!' + (item ? item : "");
    // The cut takes the end of the joined text, so the item loses characters first. With parts of
    // 60, 40 and 50 characters the text is 152 long, and only 25 characters of the item remain.
    if (text.size() > 127)
        text.resize(127);
    // The length passed includes the terminating null, so it is at most 128.
    DstrEditPasteSpecial(window, mode, text.data(), int(text.size() + 1));
    return 1;
}

} // namespace

extern "C" {

int ToUndoAddOld(OBJectKernel *, OBJHANDLE, OBJHANDLE) { return nothingZero(); }
int ToUndoCopyOBJ(OBJectKernel *, OBJHANDLE, OBJHANDLE) { return nothingZero(); }
int ToUndoDelOBJ(OBJectKernel *, OBJHANDLE, OBJHANDLE) { return nothingZero(); }
int map_Export(HWND, const char *, int) { return nothingZero(); }
int map_Import(HWND, const char *, int) { return nothingZero(); }
int map_menu_Set(HWND, HMENU, int) { return nothingZero(); }

int map_block_Create(HWND, OBJHANDLE *, const OBJHANDLE *, int32_t, int) { return nothingOne(); }
int map_objects_Paint(HWND, const OBJHANDLE *, int32_t, int) { return nothingOne(); }
int map_presentation_Delete(HWND, OBJHANDLE, int) { return nothingOne(); }
int map_block_Insert(HWND, OBJHANDLE, const MAP_COORDPT *, int) { return 1; }

int map_undo_Undo(HWND, int) { return 0; }
int map_undo_Clear(HWND, int) { return 0; }
int map_Save(HWND, const char *, int) { return 1; }
int map_memory_Compact(HWND) { return 1; }

int map_toolbox_Load(HWND window, HWND parent, HWND *toolbox)
{
    ToolBoxCreate(window, parent, toolbox);
    return 0;
}
int map_toolbox_Destroy(HWND window, void *tools)
{
    ToolsDelete(tools, window);
    return 0;
}
int map_toolbox_Set(HWND window, HWND toolbox)
{
    MAP_SetToolbox(window, toolbox);
    return 0;
}

int map_presentation_Dot_Create(HWND, OBJHANDLE *, const void *, int) { return 0; }
int map_presentation_Symbol_Create(HWND, OBJHANDLE *, const void *, int) { return 0; }
int map_presentation_Symbol_Get(HWND, OBJHANDLE, void *, int) { return 0; }
int map_presentation_Pie_Create(HWND, OBJHANDLE *, const void *, int) { return 0; }
int map_presentation_Pie_Get(HWND, OBJHANDLE, void *, int) { return 0; }
int map_presentation_Ranges_Create(HWND, OBJHANDLE *, const void *, int) { return 0; }
int map_presentation_type_Get(HWND, OBJHANDLE) { return 0; }
int map_presentations_Get(HWND, int32_t *, OBJHANDLE *, int32_t) { return 0; }
int map_attribute_set_Take(HWND, const char *, int) { return 0; }
int map_presentation_Dot_Get(HWND, OBJHANDLE, void *, int) { return 0; }
int map_presentation_Text_Create(HWND, OBJHANDLE *, const void *, int) { return 0; }
int map_presentation_Text_Get(HWND, OBJHANDLE presentation, void *, int) { return presentation ? 1 : 0; }
int map_attribute_set_Remove(HWND, const char *) { return 0; }
// The answer is what UndoProc returns for a null window and zero arguments, narrowed to int; the
// caller's name and buffer are not used.
int map_attribute_set_Add(HWND, const char *, int) { return int(UndoProc(nullptr, 0, 0, 0, 0, 0, 0)); }
int map_attribute_set_List(HWND, char *, int32_t) { return int(UndoProc(nullptr, 0, 0, 0, 0, 0, 0)); }
int map_presentation_Ranges_Get(HWND, OBJHANDLE, void *, int)
{
    return int(UndoProc(nullptr, 0, 0, 0, 0, 0, 0));
}

void SetGormFrame(HWND) {}
void UndoClear(HWND) {}

// Returns 1 on every path, also when the window has no document or the list cannot be made and
// nothing is printed.
int map_objects_Print(HWND window, const OBJHANDLE *objects, int32_t count, HDC dc, UINT flags)
{
    const MapDoc doc(window);
    if (!doc)
        return 1;
    const OBJHANDLE list = CreateSelList(doc.kernel);
    if (!list)
        return 1;
    // A null array and an empty one differ: null selects the layers root, while a non-null array
    // with count 0 leaves the list empty and still goes to PrintPicture.
    if (objects) {
        // Handles for which the document finds no class are skipped, so a stale or zero handle
        // does not enter the list.
        for (int32_t i = 0; i < count; ++i)
            if (doc.classOf(objects[i]))
                InsertRefInPos(doc.kernel, list, REF_SELECTED, objects[i], -1, -1);
    } else if (const OBJHANDLE layers = doc.root(CLASS_LAYERS)) {
        InsertRefInPos(doc.kernel, list, REF_SELECTED, layers, -1, -1);
    }
    // The list handle travels as a number inside a pointer argument; it is not an address and must
    // not be dereferenced.
    PrintPicture(window, reinterpret_cast<void *>(uintptr_t(list)), dc, flags);
    // The list belongs to this call and is deleted only after PrintPicture has returned, because
    // printing works from it.
    OBJectDelete(doc.kernel, list);
    return 1;
}

int map_legend_Set(HWND window, const void *, int) { return legendStub(window); }
int map_legend_Get(HWND window, void *, int) { return legendStub(window); }
int map_legend_Delete(HWND window, int) { return legendStub(window); }

int map_data_Link(HWND window, const char *application, const char *topic, const char *item)
{
    return pasteSpecial(window, 3, application, topic, item);
}
int map_data_Paste(HWND window, const char *application, const char *topic, const char *item)
{
    return pasteSpecial(window, 2, application, topic, item);
}
int map_data_Unlink(HWND window)
{
    DDE_DoTerminate(window);
    return 0;
}

int m_AutoPolygonsOperation(HWND window, const OBJHANDLE *objects, int32_t count, void *buffer,
                            int32_t operation, int flags)
{
    // An operation needs at least two objects; fewer leave the buffer unused.
    if (!objects || count < 2)
        return 0;
    if (!buffer) {
        buffer = TDLL_CreateBuffer();
        if (!buffer)
            return 0;
    }
    // Processing works on what this step puts into the buffer, so a failure here ends the call.
    // The answer is 0 either way.
    if (!TDLL_PrepareObjects(window, buffer, const_cast<void **>(reinterpret_cast<void *const *>(objects)),
                             DWORD(count), flags, 0))
        return 0;
    TDLL_ProcessObjects(buffer, operation, 0, 0, 0, 0, 0, 0, 0);
    return 0;
}

HWND map_window_Create(HWND, int, int, int, int, int) { return 0; }
HWND map_mdi_child_Create(HWND, const char *, int) { return 0; }
HMENU map_menu_Load(HWND) { return 0; }

int map_menu_Get(HWND window, uint32_t *menuBar, uint32_t *menuPopup)
{
    // A null window is answered here and does not reach GetWndRes; without a record both outputs
    // stay unwritten.
    const _WNDRES *rec = window ? GetWndRes(window) : nullptr;
    if (!rec)
        return 0;
    PutIfAsked(menuBar, rec->menuBar);
    PutIfAsked(menuPopup, rec->menuPopup);
    return 1;
}

int map_window_Move(HWND window, int, int, int width, int height, int repaint)
{
    if (!IsWindow(window))
        return 0;
    const BOOL sized = SetClientSize(window, width, height);
    // Repainting follows only a successful resize. The whole client area is invalidated first,
    // since UpdateWindow paints only what is marked invalid.
    if (sized && repaint) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
    return sized ? 1 : 0;
}

int map_window_Destroy(HWND window) { return DestroyWindow(window) ? 1 : 0; }
int map_mdi_child_Destroy(HWND window) { return map_window_Destroy(window); }

int map_menu_Destroy(HMENU menu)
{
    if (!menu)
        return 0;
    // A null menu has already returned, so the plug-in modules are freed only together with a real
    // menu, and before it is destroyed.
    PlugInMenusFree();
    DestroyMenu(menu);
    return 1;
}

} // extern "C"
