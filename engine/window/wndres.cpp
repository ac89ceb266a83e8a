/*
 * Takes a window record through construction, attachment and destruction, in that order, leaving
 * the lower layer its share and adding start-up, page and display work around it.
 */
#include "engine/window/wndres.h"
#include "engine/editing/display_pass.h"

#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/editing_startup.h"
#include "engine/view/viewrecord/window_record_life.h"
#include "engine/window/engine_startup.h"
#include "engine/window/page_setup/window_page_setup.h"
#include "engine/editing/window_level/view_display.h"
#include "platform/gdi_objects.h"
#include "platform/module.h"

#include <cstring>
#include <mutex>
#include <string>

int WndRes_Constructor(_WNDRES *rec)
{
    if (!rec)
        return 0;
    WndResFill(rec, EngineStartup());
    WindowPageSetupCreate(rec);
    return 1;
}

int WndRes_AttachToWindow(_WNDRES *rec, HWND hwnd, int createPage)
{
    if (!WndResBind(rec, hwnd))
        return 0;
    if (createPage)
        WindowPageAttach(rec);
    PM_InitDisplaySettings(rec->displayView, hwnd);
    if (rec->textFont) {
        DeleteObject(rec->textFont);
        // Cleared so that the deleted font's handle is not used or deleted again.
        rec->textFont = 0;
    }
    return 1;
}

int WndRes_Destructor(_WNDRES *rec)
{
    if (!rec)
        return 0;
    // Drawing uses the record, so it must have ended before WndResFree releases the contents.
    StopAndWaitDrawing(rec);
    return WndResFree(rec);
}

DWORD GetMapDllFileName(char *buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const std::string path = ModulePathOf(reinterpret_cast<const void *>(&GetMapDllFileName));
    // The terminator must fit too: a 20-character path needs size 21, and with 20 the buffer stays
    // untouched.
    if (path.empty() || path.size() >= size)
        return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}
