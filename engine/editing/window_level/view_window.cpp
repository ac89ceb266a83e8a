/*
 * Resolves a map window to its record and passes the work on to view functions that know nothing
 * of that lookup. Some calls act on the window's own screen view, while the print set-ups and the
 * text conversion take the view from the caller and use the window only for its page or its
 * decimal character. A missing view, page or required pointer ends a call with 0 before anything
 * is changed.
 */
#include "engine/editing/window_level/view_window.h"

#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/unit_text.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/page.h"
#include "platform/window.h"

namespace {

// Null both for a window without a record and for a record that has no screen view yet, so callers
// need just one test.
PresentationManager *screenView(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    return rec ? rec->displayView : nullptr;
}

// The page rectangle and its printable area in world coordinates; false
// when the window has no page.
bool pageRects(HWND window, MAP_COORDRECT *page, MAP_COORDRECT *printable)
{
    _WNDRES *rec = GetWndRes(window);
    PageRecord record;
    // The record test comes first because the page is read through rec->kernel. Both outputs are
    // written only on success and must not be used after false.
    if (!rec || !PageRead(rec->kernel, PageGetFromWindow(window), &record))
        return false;
    *page = record.page;
    *printable = record.printable;
    return true;
}

} // namespace

int PM_InitFromVer4(HWND window, int baseKind, int baseUnit, int transformedKind, int transformedUnit,
                    int areaUnit, int lengthUnit, const char *modulePath, const char *parameterText)
{
    PresentationManager *view = screenView(window);
    if (!view)
        return 0;
    PM_InitFromVer4Values(view, baseKind, baseUnit, transformedKind, transformedUnit, areaUnit, lengthUnit,
                          modulePath, parameterText);
    return 1;
}

int PM_EraseBackground(HWND window, const RECT *rect)
{
    PresentationManager *view = screenView(window);
    if (!view || !rect)
        return 0;
    PM_UnionErasedRect(view, rect);
    // FALSE keeps the background from being erased again when the window repaints; the area was
    // added to the view's erased rectangle just before.
    InvalidateRect(window, rect, FALSE);
    return 1;
}

int ScaleSetFindPointInDistance(HWND window, _COORDPT start, _COORDPT *end, double distance)
{
    const PresentationManager *view = screenView(window);
    if (!view || !end)
        return 0;
    PM_FindPointInDistance(view, start, end, distance);
    return 1;
}

int PM_MeasureToText(HWND window, const PresentationManager *view, int unit, double value, char *text)
{
    const _WNDRES *rec = GetWndRes(window);
    // A window without a record does not stop the conversion: the text then gets a point as its
    // decimal character.
    return PM_MeasureToTextIn(view, unit, value, rec ? rec->decimalChar : '.', text);
}

int PM_SetForPrint(PresentationManager *view, HWND window, const RECT *target, const POINT *offset,
                   const RECT *)
{
    MAP_COORDRECT page, printable;
    if (!view || !pageRects(window, &page, &printable))
        return 0;
    return PM_SetForPrintPage(view, window, target, offset, &page, &printable);
}

int PM_SetForMultiPagePrint(PresentationManager *view, HWND window, const RECT *whole, const RECT *sheet,
                            const POINT *offset, int sheetNumber, int *sheetCount)
{
    MAP_COORDRECT page, printable;
    if (!view || !pageRects(window, &page, &printable))
        return 0;
    return PM_SetForMultiPagePrintPage(view, window, whole, sheet, offset, sheetNumber, sheetCount, &page,
                                       &printable);
}
