#include "engine/editing/window_level/window_identifiers.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"

int map_object_id_Set(HWND window, OBJHANDLE object, const char *code, const char *name, int showCode,
                      int showName, int undo)
{
    const _WNDRES *rec = GetWndRes(window);
    // A discarded object takes no identifier: its texts would be new
    // objects of the map tied to an object that is gone from it.
    if (!window || !object || !rec || !rec->kernel || !IsOBJectInDocument(rec->kernel, object))
        return 0;
    const OBJHANDLE id = SetID(rec->kernel, GetRootOBJect(window, CLASS_IDSLIST),
                               GetRootOBJect(window, CLASS_LAYERS), GetRootOBJect(window, CLASS_GROUPS),
                               window, object, code, name, showCode, showName, nullptr, undo);
    return id ? 1 : 0;
}
