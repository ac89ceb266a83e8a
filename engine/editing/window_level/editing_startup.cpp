/*
 * Fills the tables through which lower code reaches page, nail and measuring functions, and gives
 * a window record its page. The startup and kernel-service functions let the view floor enter its
 * part first and then add their own, so an entry set here replaces one the view floor put in the
 * same place.
 */
#include "engine/editing/window_level/editing_startup.h"

#include "engine/editing/display_pass.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/window_level/page.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/view/viewrecord/view_startup.h"
#include "engine/view/viewrecord/window_record_life.h"

void EditingFloorStartup()
{
    ViewFloorStartup();
    EnterGraphClassProc(CLASS_PAGE, PageProc);
    EnterGraphClassProc(CLASS_NAIL, NailClassProc);
}

void EditingFloorKernelServices(KernelUpperServices *services)
{
    ViewFloorKernelServices(services);
    services->pageUpdate = [](HWND window) { PageUpdateInWindow(window); };
    services->polygonArea = PolygonAreaInUnits;
    services->pointSetLength = SetOfLinesegmentMeasuredLength;
}

ViewWindowServices EditingWindowServices()
{
    ViewWindowServices s = WndResVertexBitmapServices();
    // A change of the view waits for the drawing to stop, so that no pass
    // reads the view (or writes the vertex bitmap) half-changed, and leaves
    // the event clear for the next paint.
    s.stopDrawing = [](HWND hwnd) { StopAndWaitDrawing(GetWndRes(hwnd)); };
    // PageGetOrgExtInWindow answers 1 for a null pointer before it looks for a page. Asking for
    // the page first keeps a window without one from answering true.
    s.pageOrgExt = [](HWND hwnd, MAP_COORDPT *origin, MAP_COORDPT *extent) {
        return PageGetFromWindow(hwnd) && PageGetOrgExtInWindow(hwnd, origin, extent);
    };
    s.pageSetOrgExt = [](HWND hwnd, const MAP_COORDPT *origin, const MAP_COORDPT *extent) {
        return PageSetOrgExtInWindow(hwnd, origin, extent) != 0;
    };
    return s;
}

int WndResAttachPage(_WNDRES *rec)
{
    if (!rec || !rec->hWnd || !PageCreate(rec->kernel, rec->rootObject))
        return 0;
    // PageCreate may return a page that already exists, whose origin and extension are then
    // overwritten. They are set before the update because PageUpdateInWindow replaces an extension
    // that is not positive by the paper's size and can mark the map modified.
    const MAP_COORDPT origin{0, 0}, extension{100000, 200000};
    PageSetOrgExtInWindow(rec->hWnd, &origin, &extension);
    PageUpdateInWindow(rec->hWnd);
    return 1;
}
