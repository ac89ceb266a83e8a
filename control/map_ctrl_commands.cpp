// Command: the one entry through which the host selects the control's tools
// and runs its one-shot map commands, with the tool changes it reports and
// the view and selection helpers the commands share.
#include "control/map_ctrl.h"
#include "engine/presentation/legend/legend_wizard.h"
#include "engine/polygon/arcs/circle_dialog.h"
#include "engine/presentation/wizard_pages.h"
#include "engine/polygon/buffer/buffer_commands.h"
#include "engine/polygon/cutting/cutting_tools.h"
#include "engine/view/raster/raster_object.h"
#include "engine/window/dialogs/layers_dialog.h"
#include "engine/window/printing/print_map.h"

#include "engine/editing/operations/line_length.h"
#include "engine/editing/operations/polygon_boolean.h"
#include "engine/editing/operations/polygon_building.h"
#include "engine/editing/operations/reducing_dialog.h"
#include "engine/editing/tools/grouping.h"
#include "engine/editing/tools/map_expert_dialog.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/transformation_dialog.h"
#include "engine/kernel/dialogs/object_browser.h"
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/view/dialogs/projections_dialog.h"
#include "engine/view/dialogs/text_dialogs.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/page_setup/page_set.h"
#include "engine/window/dialogs/identifier_dialog.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/clipboard.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "engine/window/clipboard/clipboard_copy.h"
#include "engine/window/clipboard/clipboard_paste.h"
#include "engine/window/page_copy.h"
#include "engine/presentation/grid/sample_csv.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>
#include <utility>

namespace {

// The tools whose change from one to another is reported.
constexpr int32_t kToolTable[] = {422, 401, 402, 403, 404, 467, 423, 475, 474, 416, 408, 405, 406, 407,
                                  455, 425, 424, 450, 451, 452, 458, 409, 410, 411, 470, 472, 476};

bool InToolTable(int32_t id)
{
    return std::find(std::begin(kToolTable), std::end(kToolTable), id) != std::end(kToolTable);
}

// The numbers between 400 and 476 that name no command: Command answers 0
// for them.
constexpr int32_t kNotCommands[] = {417, 437, 438, 439, 440, 442, 443, 450,
                                    451, 452, 453, 454, 456, 457, 468};

// Whether Command runs something for the number.
bool IsCommand(int32_t id)
{
    if (id == mCmdRastersManagement || id == mCmdCentrePage)
        return true;
    return id >= mCmdDeselect && id <= mCmdPastePage &&
           std::find(std::begin(kNotCommands), std::end(kNotCommands), id) == std::end(kNotCommands);
}

} // namespace

// --- Tool state --------------------------------------------------------------

void CMapCtrl::UpdateToolState(int32_t id)
{
    if (InToolTable(m_nCurrentTool) && InToolTable(id))
        FireCommandStateChanged(m_nCurrentTool, mc_CommandFlagNotActive);
    FireCommandStateChanged(id, mc_CommandFlagActive);
}

void CMapCtrl::FireCommandNotActive(int32_t id) { FireCommandStateChanged(id, mc_CommandFlagNotActive); }

int32_t CMapCtrl::EndTool(int32_t force)
{
    if (force == 0 && GetEndsAfterOneOperation(m_nCurrentTool) != 1)
        return 0;
    FireCommandStateChanged(m_nCurrentTool, mc_CommandFlagNotActive);
    m_nCurrentTool = mCmdDeselect;
    SetToolCursor();
    return 1;
}

int32_t CMapCtrl::CancelOperation(WPARAM, POINT)
{
    // The tool's own part (control/tools/) erases what the operation drew
    // and lets the mouse go.
    CancelToolOperation();
    m_nOperationState = 0;
    EndTool(0);
    return 0;
}

void CMapCtrl::SetToolCursor()
{
    int n = -1;
    switch (m_nCurrentTool) {
    case 400:
    case 409:
        n = 1;
        break;
    case 401:
        n = 4;
        break;
    case 402:
        n = 5;
        break;
    case 403:
    case 404:
    case 467:
        n = 6;
        break;
    case 405:
    case 406:
    case 407:
    case 410:
    case 411:
    case 455:
        n = 15;
        break;
    case 408:
        n = m_nOperationState == 0 ? 1 : 8;
        break;
    case 416:
        n = (m_nOperationState == 6 || m_nOperationState == 13) ? 14 : 1;
        break;
    case 422:
        n = m_nOperationState == 0 ? 19 : 20;
        break;
    case 423:
    case 424:
        n = 9;
        break;
    case 425:
        n = 10;
        break;
    case 450:
    case 451:
    case 458:
        n = 16;
        break;
    case 470:
        n = 17;
        break;
    case 474:
        n = m_nOperationState == 2 ? 22 : 21;
        break;
    case 475:
        n = 18;
        break;
    default:
        return;
    }
    ShowEngineCursor(n);
}

int32_t CMapCtrl::SelectionCount()
{
    int32_t count = 0;
    map_selection_Get(m_hWnd, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    return count;
}

// --- Command -------------------------------------------------------------------

int32_t CMapCtrl::Command(int32_t id)
{
    if (m_nOperationState != 0) {
        if (id == mCmdDeselect) {
            CancelOperation(0, POINT{0, 0});
            return 1;
        }
        // Any other command ends the operation first, as the loss of the
        // focus does: a tool chosen while a figure is drawn must not leave the
        // figure's tool running under the new one. A number that names no
        // command is taken and leaves the operation running.
        if (!IsCommand(id))
            return 1;
        FinishOperation();
    }
    if (id == mCmdRastersManagement) {
        RastersManagement(m_pWndRes, 1);
        return 1;
    }
    if (id == mCmdCentrePage) {
        UpdateToolState(id);
        CentrePageOnView();
        FireCommandNotActive(id);
        return 1;
    }
    if (id < mCmdDeselect || id > mCmdPastePage)
        return 0;

    auto tool = [&](bool cursor) {
        UpdateToolState(id);
        m_nCurrentTool = id;
        if (cursor)
            SetToolCursor();
    };
    auto oneShot = [&](auto &&run) {
        UpdateToolState(id);
        run();
        FireCommandNotActive(id);
    };
    auto count = [&] { FireSelectionChanged(SelectionCount()); };
    auto clearSelection = [&] {
        SetWaitCursor(true);
        StopDrawingThread();
        if (map_selection_Clear(m_hWnd, 0))
            FireSelectionChanged(0);
        SetWaitCursor(false);
    };
    // A command that runs at once when the selection allows, and otherwise
    // becomes the tool for the next click.
    auto selectionOrTool = [&](int result) {
        if (result == 0) {
            m_nCurrentTool = id;
            SetToolCursor();
        } else {
            count();
            FireCommandNotActive(id);
        }
    };

    switch (id) {
    case mCmdDeselect:
        UpdateToolState(id);
        m_nCurrentTool = mCmdDeselect;
        SetToolCursor();
        clearSelection();
        FireCommandNotActive(id);
        return 1;
    case mCmdZoomIn:
    case mCmdZoomOut:
    case mCmdPolyline:
    case mCmdPolygon:
    case mCmdNail:
    case mCmdRectangle:
    case mCmdExtended1:
    case mCmdPasteHere:
    case mCmdArrow:
        tool(true);
        return 1;
    case mCmdNodeDrag:
    case mCmdNodePlane:
    case mCmdObjectMove:
        tool(false);
        return 1;
    case mCmdPolygonUnion:
    case mCmdPolygonIntersection:
    case mCmdPolygonComplement:
    case mCmdPolygonXOR:
        UpdateToolState(id);
        StopDrawingThread();
        selectionOrTool(SelectedPolygonsLogicalOper(m_hWnd, id));
        return 1;
    case mCmdNodeCut: {
        UpdateToolState(id);
        StopDrawingThread();
        const int result = PerformMultiselectCut(m_hWnd);
        if (result != 0) {
            FailureReport failure;
            MultiselectCutReporting(m_hWnd, &failure);
            ShowFailure(m_hWnd, failure);
        }
        selectionOrTool(result);
        return 1;
    }
    case mCmdNodeJoin: {
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        UpdateToolState(id);
        StopDrawingThread();
        selectionOrTool(shift ? SelectedPolylinesJoinExt(m_hWnd) : SelectedPolylinesJoin(m_hWnd));
        return 1;
    }
    case mCmdMultiselectionGroup:
        oneShot([&] { GroupSelection(); });
        return 1;
    case mCmdMultiselectionUngroup:
        oneShot([&] { UngroupSelection(); });
        return 1;
    case mCmdMultiselectionMoveToLayer:
        oneShot([&] {
            StopDrawingThread();
            // Objects that changed layers have no undo records: the history
            // before them no longer fits and goes. Nothing moved, it stays.
            if (MoveSelectionToLayer())
                map_UndoReset(m_hWnd);
        });
        return 1;
    case mCmdObjectCopy:
        oneShot([&] {
            FailureReport failure;
            DstrEditCopy(m_hWnd, 202, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdObjectIdentification:
        oneShot([&] { IdDlgSettings(m_hWnd); });
        return 1;
    case mCmdObjectDiscard:
        oneShot([&] {
            DeleteSelection();
            FireSelectionChanged(0);
        });
        return 1;
    case mCmdSelectEnclosed:
        oneShot([&] {
            StopDrawingThread();
            map_select_enclosed(m_hWnd);
        });
        return 1;
    case mCmdSelectNeighbours:
        oneShot([&] {
            StopDrawingThread();
            map_select_neighbours(m_hWnd);
        });
        return 1;
    case mCmdPan:
        UpdateToolState(id);
        m_nCurrentTool = id;
        PointsClear(m_hWnd);
        SetToolCursor();
        return 1;
    case mCmdText:
    case mCmdLegend:
    case mCmdCircle: {
        // The engine's redefinition of the kind comes first; when it does
        // nothing the tool is taken.
        StopDrawingThread();
        int (*redefine)(HWND) = id == mCmdText     ? ReDefTextObj
                                : id == mCmdLegend ? ReDefLegend
                                                   : ::ReDefCircle;
        if (!redefine(m_hWnd))
            tool(true);
        return 1;
    }
    case mCmdTransformation:
        oneShot([&] {
            StopDrawingThread();
            Transformation(m_hWnd);
        });
        return 1;
    case mCmdReducing:
        StopDrawingThread();
        ReduceDlg(m_hWnd);
        return 1;
    case mCmdLayersSetup:
        oneShot([&] { LayersSetup(); });
        return 1;
    case mCmdPageSetup:
        oneShot([&] {
            StopDrawingThread();
            PageSetupShowDlg(m_hWnd, 0);
        });
        return 1;
    case mCmdPrinterSetup:
        oneShot([&] {
            FailureReport failure;
            PrinterSetup(m_hWnd, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdProjectionSetup:
        oneShot([&] {
            StopDrawingThread();
            if (m_pView && (ProjMan_SelectProjection(&m_pView->projection, m_hWnd) & 1))
                ViewAllObjects(1);
            if (m_pView)
                PM_ScaleWordToDisplayUpdate(m_pView, m_hWnd);
            FireDisplayScaleChanged();
        });
        return 1;
    case mCmdViewAllObjects:
        oneShot([&] { ViewAllObjects(0); });
        return 1;
    case mCmdViewPage:
        oneShot([&] { ViewPage(); });
        return 1;
    case mCmdViewSelectedObjects:
        oneShot([&] { ViewSelectedObjects(); });
        return 1;
    case mCmdViewRefresh:
        oneShot([&] { ViewRefresh(); });
        return 1;
    case mCmdObjectBrowser:
        oneShot([&] {
            StopDrawingThread();
            if (m_pWndRes && m_pWndRes->kernel)
                OBJectWalk(m_pWndRes->kernel, m_hWnd, GetRootOBJect(m_hWnd, 0x4020));
        });
        return 1;
    case mCmdPresentation:
        oneShot([&] {
            StopDrawingThread();
            PresentationWizard(m_hWnd);
        });
        return 1;
    case mCmdPrint:
        oneShot([&] {
            StopDrawingThread();
            FailureReport failure;
            PrintMap(m_hWnd, 1, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdSettingsDialog:
        oneShot([&] {
            StopDrawingThread();
            DoGormDefaultSettings(m_pWndRes);
        });
        return 1;
    case mCmdObjectCut:
        oneShot([&] {
            StopDrawingThread();
            FailureReport failure;
            DstrEditCopy(m_hWnd, 201, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdObjectCopyAll:
        oneShot([&] {
            FailureReport failure;
            DstrEditCopy(m_hWnd, 203, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdCopyAllSecondMode:
        oneShot([&] {
            FailureReport failure;
            DstrEditCopy(m_hWnd, 210, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdObjectPaste:
        oneShot([&] {
            StopDrawingThread();
            // What the clipboard holds now: map objects go to where they
            // were copied from; text of another program, without them,
            // becomes a text object at the view's corner, as Paste Special
            // makes it.
            const UINT objects = RegisterClipboardFormatA(kNativeClipboardFormat);
            const bool hasObjects = objects && IsClipboardFormatAvailable(objects);
            FailureReport failure;
            if (!hasObjects && IsClipboardFormatAvailable(CF_TEXT) && OpenClipboard(m_hWnd)) {
                Text_Paste(m_hWnd, 1, MAP_COORDPT{}, &failure);
                CloseClipboard();
                ShowFailure(m_hWnd, failure);
                return;
            }
            DstrEditPaste(m_hWnd, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdPasteSpecial: {
        StopDrawingThread();
        FailureReport failure;
        const int choice = int(DstrEditPasteSpecial(m_hWnd, &failure));
        ShowFailure(m_hWnd, failure);
        const int32_t tools[] = {0, mCmdPasteText, mCmdPasteBitmap, mCmdPasteHere};
        if (choice >= 1 && choice <= 3) {
            UpdateToolState(tools[choice]);
            m_nCurrentTool = tools[choice];
            SetToolCursor();
        }
        return 1;
    }
    case mCmdUndo:
    case mCmdUndoList:
    case mCmdRedo:
    case mCmdRedoList:
        oneShot([&] {
            // Not while a host's grouped step is open: the records it has
            // made so far would go back with the step before it, and its
            // end would then close them as a step of their own.
            if (!m_pWndRes || m_pWndRes->undoEnabled != 1)
                return;
            StopDrawingThread();
            if (id == mCmdUndo)
                map_Undo(m_hWnd);
            else if (id == mCmdUndoList)
                Undo_UndoShowStepsList(m_hWnd);
            else if (id == mCmdRedo)
                map_Redo(m_hWnd);
            else
                Undo_RedoShowStepsList(m_hWnd);
            count();
        });
        return 1;
    case mCmdBuffering:
        oneShot([&] {
            StopDrawingThread();
            ::map_create_buffer(m_hWnd);
        });
        return 1;
    case mCmdTestDataSheet:
        oneShot([&] {
            if (FailureReport failure; !genCSVfile(m_hWnd, &failure))
                ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdMapExpert:
        UpdateToolState(id);
        StopDrawingThread();
        MapExpert(m_hWnd);
        FireCommandNotActive(id);
        RastersManagement(m_pWndRes, 1);
        return 1;
    case mCmdConvertPolygon:
        oneShot([&] {
            StopDrawingThread();
            FailureReport failure;
            ClosePolygonsReporting(m_hWnd, &failure);
            ShowFailure(m_hWnd, failure);
        });
        return 1;
    case mCmdFitPage:
        oneShot([&] { FitPageToSelection(); });
        return 1;
    case mCmdDeselectObjects:
        oneShot([&] { clearSelection(); });
        return 1;
    case mCmdDeselectTool:
        if (m_nCurrentTool != mCmdDeselect) {
            UpdateToolState(id);
            m_nCurrentTool = mCmdDeselect;
            SetToolCursor();
        } else {
            clearSelection();
        }
        FireCommandNotActive(id);
        return 1;
    case mCmdPastePage:
        StopDrawingThread();
        PastePage(m_hWnd);
        FireSelectionChanged(0);
        return 1;
    default:
        // The numbers of kNotCommands.
        return 0;
    }
}

// --- View and selection helpers ----------------------------------------------------

void CMapCtrl::ViewRefresh() { FullRepaint(); }

// Half the widest pen of the visible layers, in pixels and in map units (a
// layer's width counts in map units when its line option bit 0 is set).
CMapCtrl::PenMargins CMapCtrl::WidestPens() const
{
    PenMargins half;
    if (!m_pWndRes || !m_pWndRes->kernel)
        return half;
    OBJectKernel *kernel = m_pWndRes->kernel;
    const OBJHANDLE root = GetRootOBJect(m_hWnd, CLASS_LAYERS);
    int32_t pos = -1;
    for (OBJHANDLE layer = root ? FirstReference(kernel, root, REF_LAYER_MEMBER, &pos) : 0; layer;
         layer = GetReference(kernel, root, REF_LAYER_MEMBER, &pos)) {
        int32_t width = 0;
        uint16_t display = 0, options = 0;
        map_layer_Get(m_hWnd, layer, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      &width, &display, &options);
        if (!(display & LDF_VISIBLE) || width <= 0)
            continue;
        int32_t &kind = (options & 1) ? half.mapUnits : half.pixels;
        kind = std::max(kind, std::min(width, 1 << 20) / 2 + 1);
    }
    return half;
}

// Shows the map rectangle (sides of no length widened by 2 units), as the
// view's whole extent too when asked, then the scroll bars, the picture and
// the scale event follow. The rectangle shows wholly, with the widest pen
// and the selection marks inside the window: a margin of pixels stays free
// on every side. When the scroll bars come or go the client area changes,
// and the rectangle is fitted again to what remains.
void CMapCtrl::ShowMapRect(MAP_COORDRECT rect, bool asAllObjects, bool fitPage)
{
    constexpr int kMarkPixels = 6; // vertex and end marks, arrow heads
    StopDrawingThread();
    if (rect.x1 == rect.x2)
        WorldRectInflate(&rect, 2, 0);
    if (rect.y1 == rect.y2)
        WorldRectInflate(&rect, 0, 2);
    if (asAllObjects)
        PM_SetAllObjectsRect(m_pView, m_hWnd, &rect);
    const PenMargins pens = WidestPens();
    for (int attempt = 0; attempt < 3; ++attempt) {
        PM_SetWorldRectWithin(m_pView, m_hWnd, &rect, kMarkPixels + pens.pixels, pens.mapUnits);
        const RECT fitted = m_pView->displayRect;
        SyncScrollBars();
        if (std::memcmp(&fitted, &m_pView->displayRect, sizeof fitted) == 0)
            break;
    }
    if (fitPage)
        PageFitToAllObjects(m_hWnd);
    ViewRefresh();
    FireDisplayScaleChanged();
}

// The window's page object and its page rectangle; false without them.
bool CMapCtrl::PageRect(OBJHANDLE *page, MAP_COORDRECT *rect) const
{
    *page = PageGetFromWindow(m_hWnd);
    if (!*page || !m_pView || !m_pWndRes || !m_pWndRes->kernel)
        return false;
    PageRecord record{};
    if (!PageRead(m_pWndRes->kernel, *page, &record))
        return false;
    *rect = record.page;
    return true;
}

void CMapCtrl::ViewAllObjects(int fitPage)
{
    MAP_COORDRECT all{};
    if (!m_pView || !map_object_boundrect_Get(m_hWnd, 0, &all))
        return;
    if (all.x1 > all.x2) {
        ViewPage();
        return;
    }
    ShowMapRect(all, true, fitPage != 0);
}

void CMapCtrl::ViewPage()
{
    OBJHANDLE page = 0;
    MAP_COORDRECT rect{};
    if (PageRect(&page, &rect))
        ShowMapRect(rect, false, false);
}

void CMapCtrl::ViewSelectedObjects()
{
    int32_t count = 0;
    MAP_COORDRECT bounds{};
    map_selection_Get(m_hWnd, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &bounds, 0);
    if (count > 0 && m_pView)
        ShowMapRect(bounds, true, false);
}

void CMapCtrl::CentrePageOnView()
{
    OBJHANDLE page = 0;
    MAP_COORDRECT rect{};
    if (!PageRect(&page, &rect))
        return;
    StopDrawingThread();
    const MAP_COORDRECT &w = m_pView->worldRect;
    const int64_t dx = (int64_t(w.x1) + w.x2) / 2 - (int64_t(rect.x1) + rect.x2) / 2;
    const int64_t dy = (int64_t(w.y1) + w.y2) / 2 - (int64_t(rect.y1) + rect.y2) / 2;
    // The page is saved with the document: a page that moved is a change
    // to save, as the editor's own centring marks it.
    // The centres can be nearly the whole coordinate range apart, more than
    // one 32-bit shift holds (narrowed, it wrapped round and sent the page
    // the other way): the page moves in two halves, each of which fits.
    const int64_t hx = dx / 2, hy = dy / 2;
    int moved = 0;
    if (dx != 0 || dy != 0)
        for (const auto &[sx, sy] : {std::pair{hx, hy}, std::pair{dx - hx, dy - hy}})
            if (PageMoveOrigin(m_pWndRes->kernel, page, int32_t(sx), int32_t(sy)))
                moved = 1;
    if (moved)
        m_pWndRes->flags |= WNDRES_MODIFIED;
    ViewPage();
}

void CMapCtrl::FitPageToSelection()
{
    StopDrawingThread();
    const int selectedOnly = SelectionCount() > 0 ? 1 : 0;
    const OBJHANDLE page = PageGetFromWindow(m_hWnd);
    if (!page || !m_pWndRes || !m_pWndRes->kernel)
        return;
    MAP_COORDRECT before{2147483647, 2147483647, -2147483647, -2147483647};
    SendOBJectMessage(m_pWndRes->kernel, 0, page, 0, GRM_GETBOUNDRECT, 0, LPARAM(&before));
    CPageSet set(m_pWndRes, 1, 225, 1);
    if (set.Failed())
        return;
    set.FitToObjects(selectedOnly, 1, 0, 0);
    // The fitted page is also the start's page set-up: a settings file that
    // cannot keep it is told, as the Page Setup dialog tells it.
    TellIfSettingsNotKept(set.Apply(), m_hWnd, "Page Setup");
    MAP_COORDRECT after = before;
    SendOBJectMessage(m_pWndRes->kernel, 0, page, 0, GRM_GETBOUNDRECT, 0, LPARAM(&after));
    if (WorldRectIsValid(&before))
        InvalidateGraphRect(m_hWnd, &before, 1);
    if (WorldRectIsValid(&after))
        InvalidateGraphRect(m_hWnd, &after, 1);
}

void CMapCtrl::LayersSetup()
{
    StopDrawingThread();
    const OBJHANDLE old = GetRootOBJect(m_hWnd, CLASS_LAYERS);
    const OBJHANDLE root = LayersDlg(m_hWnd, old);
    if (!root || root == old)
        return;
    SetRootOBJect(m_hWnd, root);
    // The dialog records where its changes lie: only that area is redrawn,
    // and nothing when no line changed.
    if (m_pWndRes && m_pWndRes->kernel)
        if (const char *data = OBJectLock(m_pWndRes->kernel, root)) {
            MAP_COORDRECT area;
            std::memcpy(&area, data + offsetof(Layers, clipRect), sizeof area);
            if (LoadField<int32_t>(data, offsetof(Layers, changedFrom)) < 32767 && WorldRectIsValid(&area))
                InvalidateGraphRect(m_hWnd, &area, 1);
        }
    map_UndoReset(m_hWnd);
    if (m_pWndRes)
        m_pWndRes->flags |= WNDRES_MODIFIED;
    ResetLayerGroups(m_pWndRes);
}

void CMapCtrl::DeleteSelection()
{
    // Nothing selected: nothing to delete and no change to save.
    if (!m_pWndRes || !m_pWndRes->kernel || SelectionCount() == 0)
        return;
    SetWaitCursor(true);
    StopDrawingThread();
    OBJectKernel *kernel = m_pWndRes->kernel;
    const OBJHANDLE selection = GetRootOBJect(m_hWnd, CLASS_SELLIST);
    const OBJHANDLE layersRoot = GetRootOBJect(m_hWnd, CLASS_LAYERS);
    // The page and its nail are no objects to delete: without them the map
    // has no page to set up, print or show. A selected object that is one of
    // them, or a group holding one, leaves the selection whole and stays;
    // the other selected objects go, groups with all their members. With
    // nothing else selected nothing is deleted.
    if (selection) {
        std::vector<OBJHANDLE> chosen;
        int32_t pos = -1;
        for (OBJHANDLE h = FirstReference(kernel, selection, REF_SELECTED, &pos); h;
             h = GetReference(kernel, selection, REF_SELECTED, &pos))
            chosen.push_back(h);
        bool kept = false;
        for (const OBJHANDLE h : chosen)
            if (HoldsPageObject(kernel, h)) {
                // The page layer itself is no object the selection's own
                // removal takes.
                if (!map_RemoveFromSel(m_pWndRes, h)) {
                    RemoveReference(kernel, selection, REF_SELECTED, h);
                    SendOBJectMessage(kernel, selection, selection, 0, GRM_CALCBOUNDRECT, 0, 0);
                }
                kept = true;
            }
        if (kept && SelectionCount() == 0) {
            SetWaitCursor(false);
            return;
        }
    }
    MAP_COORDRECT bound{2147483647, 2147483647, -2147483647, -2147483647};
    if (selection)
        SendOBJectMessage(kernel, 0, selection, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    // Flag 4 is off on every object while the deletion runs.
    auto setFlag4 = [&](LPARAM value) {
        int32_t pos = -1;
        for (OBJHANDLE layer = FirstReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos); layer;
             layer = GetReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos))
            PropagateOBJectMessage(kernel, layer, REF_LAYER_MEMBER, GRM_SETFLAGS, 4, value);
    };
    // The objects that carry flag 4 now, so that the deleted ones keep it
    // and come back with undo as they went.
    std::vector<OBJHANDLE> flagged;
    if (layersRoot) {
        int32_t pos = -1;
        for (OBJHANDLE layer = FirstReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos); layer;
             layer = GetReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos)) {
            int32_t at = -1;
            for (OBJHANDLE o = FirstReference(kernel, layer, REF_LAYER_MEMBER, &at); o;
                 o = GetReference(kernel, layer, REF_LAYER_MEMBER, &at))
                if (SendOBJectMessage(kernel, o, o, 0, GRM_GETFLAGS, 4, 0))
                    flagged.push_back(o);
        }
        setFlag4(0);
    }
    if (selection) {
        Undo_DeleteRootTree(kernel, selection);
        Undo_SetNewStep(m_hWnd, kernel, 100);
    }
    if (layersRoot)
        setFlag4(0xFFFF);
    for (OBJHANDLE o : flagged)
        SendOBJectMessage(kernel, o, o, 0, GRM_SETFLAGS, 4, 0xFFFF);
    m_pWndRes->flags |= WNDRES_MODIFIED;
    if (WorldRectIsValid(&bound))
        InvalidateGraphRect(m_hWnd, &bound, 1);
    SetWaitCursor(false);
}

void CMapCtrl::GroupSelection()
{
    SetWaitCursor(true);
    StopDrawingThread();
    m_nCurrentTool = mCmdMultiselectionGroup;
    Tool_Group(m_hWnd, 1);
    m_nCurrentTool = mCmdDeselect;
    SetToolCursor();
    FireSelectionChanged(SelectionCount());
    SetWaitCursor(false);
}

void CMapCtrl::UngroupSelection()
{
    SetWaitCursor(true);
    StopDrawingThread();
    m_nCurrentTool = mCmdMultiselectionUngroup;
    Tool_UnGroup(m_hWnd, 1);
    m_nCurrentTool = mCmdDeselect;
    SetToolCursor();
    FireSelectionChanged(SelectionCount());
    SetWaitCursor(false);
}

bool CMapCtrl::MoveSelectionToLayer()
{
    bool moved = false;
    SetWaitCursor(true);
    const OBJHANDLE layer = map_layer_Search(m_hWnd, -1, nullptr);
    int32_t count = 0;
    MAP_COORDRECT bounds{};
    map_selection_Get(m_hWnd, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &bounds, 1);
    if (layer && count > 0) {
        std::vector<OBJHANDLE> handles(static_cast<size_t>(count));
        int32_t got = 0;
        map_selection_Get(m_hWnd, &got, handles.data(), count, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, 1);
        handles.resize(size_t(std::clamp(got, 0, count)));
        // The page and its nail stay in the page layer: taken out of it the
        // page is lost to the map. Nothing goes into the page layer either.
        OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
        std::erase_if(handles,
                      [&](OBJHANDLE h) { return IsPageLayer(kernel, map_object_layer_Get(m_hWnd, h)) != 0; });
        if (IsPageLayer(kernel, layer))
            handles.clear();
        got = int32_t(handles.size());
        // The layer only gains members (objects already in it stay where
        // they are): its members before and after tell whether any moved.
        const auto members = [&] {
            int32_t n = 0;
            map_layer_Get(m_hWnd, layer, &n, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
            std::vector<OBJHANDLE> held(size_t(std::max(n, 0)));
            int32_t copied = 0;
            if (n > 0)
                map_layer_Get(m_hWnd, layer, &copied, held.data(), n, nullptr, nullptr, 0, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
            return held;
        };
        const std::vector<OBJHANDLE> before = members();
        if (got > 0)
            map_layer_Set(m_hWnd, layer, handles.data(), got, -1, nullptr, COLORREF(-1), -1, -1, -1, 7,
                          0xFFFF, 0, 0);
        moved = members() != before;
        if (moved && WorldRectIsValid(&bounds))
            InvalidateGraphRect(m_hWnd, &bounds, 1);
        if (moved && m_pWndRes)
            m_pWndRes->flags |= WNDRES_MODIFIED;
    }
    SetWaitCursor(false);
    return moved;
}
