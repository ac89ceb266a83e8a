/*
 * Gives a map window its page set-up block and page object, then keeps the sheet's direction
 * matched to the page. The block hangs on the window record as a global memory handle, which is
 * locked only while it is rewritten.
 */
#include "engine/window/page_setup/window_page_setup.h"

#include "engine/editing/window_level/editing_startup.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/page_setup/page_set.h"
#include "engine/window/printing/printer_helpers.h"
#include "platform/global_memory.h"
#include "platform/printers.h"

#include <cstring>

void WindowPageSetupCreate(_WNDRES *rec)
{
    if (!rec)
        return;
    rec->pageSetup = GlobalAlloc(GHND, sizeof(VPSetup));
    if (rec->pageSetup)
        VP_Default(rec->pageSetup, rec->devMode, rec->devNames, rec->statics);
}

int WindowPageAttach(_WNDRES *rec)
{
    if (!WndResAttachPage(rec))
        return 0;
    // The registry's page values win over the start values.
    CPageSet pageSet(rec, 0, 0, 0);
    // The page already exists here, so a page set that fails still counts as attached; only the
    // registry values are skipped.
    if (pageSet.Failed())
        return 1;
    pageSet.InitPageDataFromRegistry();
    pageSet.Apply();
    return 1;
}

int WindowPageSetupFollowPage(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    const OBJHANDLE page = PageGetFromWindow(window);
    PageRecord shape{};
    VPSetup setup{};
    if (!rec || !page || !PageRead(rec->kernel, page, &shape) || !VPSetupRead(window, &setup))
        return 0;
    const int32_t way = PageShapeOrientation(shape);
    const int32_t sheet = VPSetupShapeOrientation(setup);
    // Zero on either side leaves no direction to compare, so nothing turns.
    if (way == 0 || sheet == 0 || way == sheet)
        return 0;
    const VPSetup turned = VPSetupTurned(setup);
    void *block = GlobalLock(rec->pageSetup);
    if (!block)
        return 0;
    std::memcpy(block, &turned, sizeof turned);
    GlobalUnlock(rec->pageSetup);
    // The block is already turned by now: a missing or too small printer mode is skipped, and the
    // result is still 1.
    if (rec->devMode && GlobalSize(rec->devMode) >= sizeof(DEVMODEA)) {
        if (auto *dm = static_cast<DEVMODEA *>(GlobalLock(rec->devMode))) {
            dm->dmOrientation = int16_t(turned.orientation);
            GlobalUnlock(rec->devMode);
        }
    }
    return 1;
}
