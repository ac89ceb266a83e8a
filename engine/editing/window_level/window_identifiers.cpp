#include "engine/editing/window_level/window_identifiers.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"

namespace {

// Where the code and name texts of the object's identifier stand.
_COORDRECT labelsOf(OBJectKernel *kernel, OBJHANDLE object)
{
    _COORDRECT r = kEmptyBoundRect;
    if (const OBJHANDLE id = GetID(kernel, object))
        for (const uint16_t link : {REF_ID_TEXT1, REF_ID_TEXT2})
            if (const OBJHANDLE text = docmodel::FirstTarget(kernel, id, link)) {
                const _COORDRECT t = ObjectBoundRect(kernel, text);
                SumBoundRect(&r, &t);
            }
    return r;
}

} // namespace

int map_object_id_Set(HWND window, OBJHANDLE object, const char *code, const char *name, int showCode,
                      int showName, int undo)
{
    const _WNDRES *rec = GetWndRes(window);
    // A discarded object takes no identifier: its texts would be new
    // objects of the map tied to an object that is gone from it.
    if (!window || !object || !rec || !rec->kernel || !IsOBJectInDocument(rec->kernel, object))
        return 0;
    // A label drawn anew shows itself, but where a longer or removed one
    // stood the window is painted again.
    const _COORDRECT before = labelsOf(rec->kernel, object);
    const OBJHANDLE id = SetID(rec->kernel, GetRootOBJect(window, CLASS_IDSLIST),
                               GetRootOBJect(window, CLASS_LAYERS), GetRootOBJect(window, CLASS_GROUPS),
                               window, object, code, name, showCode, showName, nullptr, undo);
    InvalidateGraphChange(window, before, labelsOf(rec->kernel, object));
    return id ? 1 : 0;
}
