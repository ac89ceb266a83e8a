/*
 * Reads a map window's record from its user data; marking the document modified and setting the
 * notification target both go through that lookup, while the root search works on a store
 * directly.
 */
#include "engine/kernel/window_record.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "platform/window.h"

_WNDRES *GetWndRes(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto *rec = reinterpret_cast<_WNDRES *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // A record detached for re-attachment (hWnd cleared) is not the
    // window's until it is attached again.
    return rec && rec->hWnd == hwnd ? rec : nullptr;
}

void SetMapModified(HWND window)
{
    if (_WNDRES *rec = window ? GetWndRes(window) : nullptr)
        rec->flags |= WNDRES_MODIFIED;
}

OBJHANDLE GetRootOBJKern(OBJectKernel *kernel, OBJHANDLE rootObject, uint16_t classId)
{
    if (!kernel || !rootObject)
        return 0;
    // Bit 0x1000 is tested first, so a class with both bits becomes the Layers class; 0x4020 has
    // neither and reaches the next test unchanged.
    if (classId & 0x1000)
        classId = CLASS_LAYERS;
    else if (classId & 0x2000)
        classId = CLASS_GROUPS;
    if (classId == CLASS_ALLOBJECTS)
        return rootObject;
    return FirstReferenceOfClass(kernel, rootObject, REF_ROOT, classId);
}

UINT map_notification_Set(HWND window, HWND target, UINT message)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec)
        return 0;
    // Packed before the fields are overwritten: message 0x0401 with target 0x51234 gives
    // 0x04011234.
    const UINT previous = (rec->notifyMsg << 16) | (rec->notifyWnd & 0xFFFF);
    rec->notifyWnd = target;
    rec->notifyMsg = message;
    return previous;
}
