// The editing tools of the map control: node drag (move a vertex, insert one
// by dragging an edge's midpoint, resize the page, a text or a raster by a
// corner), the one-click node tools (plane, cut, join) and the object move
// (with a live outline, turned and scaled about the nail when its switches
// say so; one polyline with the preview of the polygon parts it would cut).
#include "control/map_ctrl.h"

#include "engine/editing/hit_tests.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/selection_by_point.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/node_tools.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/window/page_setup/page_set.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/window/wndres.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The node flag of a selection by point: select down to the vertex.
constexpr WPARAM kNodeFlag = 0x1000;
// GRM_SUMMEASURE over the selection list: every member, sub-code 0xC001.
constexpr uint16_t kSumSubCode = 0xC001;
constexpr uint16_t kSelectionBoundSubCode = 0x8809;

MAP_COORDRECT BoundOf(OBJectKernel *kernel, OBJHANDLE object)
{
    MAP_COORDRECT r{};
    WorldRectInit(&r);
    if (kernel && object)
        SendOBJectMessage(kernel, 0, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

double SelectionMeasure(OBJectKernel *kernel, OBJHANDLE list, uint32_t selector)
{
    double sum = 0.0;
    if (kernel && list)
        SendOBJectMessage(kernel, 0, list, kSumSubCode, GRM_SUMMEASURE, selector, LPARAM(&sum));
    return sum;
}

// The selection list's selected object: the one whose vertex was picked
// last (its edges' midpoint marks are the list's two points); without one
// the first selected object; 0 when nothing is selected.
OBJHANDLE SelectedObjectOf(HWND window, OBJectKernel *kernel)
{
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    const LRESULT h = kernel && list ? SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, 0) : 0;
    if (h > 0 && h <= LRESULT(UINT32_MAX) && IsOBJectInDocument(kernel, OBJHANDLE(h)))
        return OBJHANDLE(h);
    int32_t count = 0;
    OBJHANDLE first = 0;
    map_selection_Get(window, &count, &first, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    return count > 0 ? first : 0;
}

MAP_COORDRECT Normalised(const MAP_COORDRECT &r)
{
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

} // namespace

bool CMapCtrl::OnVertex(POINT &point) const
{
    POINT seek = point;
    _COORDPT map{};
    if (!DisplayPointSeek(m_hWnd, &seek, &map))
        return false;
    // The tools look for the vertex a few pixels around the point they are
    // given; beyond them, on the drawn vertex the snap search found.
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    OBJHANDLE set = GetRootOBJect(m_hWnd, CLASS_LAYERS);
    OBJHANDLE object = 0;
    int32_t index = -1;
    MAP_COORDPT vertex{};
    if (!kernel || !SetOfObjectsFindVertex(kernel, &set, m_pView, &point, &vertex, &object, &index, 1))
        point = seek;
    return true;
}

// --- Node drag ---------------------------------------------------------------------

int32_t CMapCtrl::BeginNodeDrag(WPARAM, POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    if (!kernel || !m_pView)
        return 0;
    POINT seek = point;
    _COORDPT drawn{};
    if (!DisplayPointSeek(m_hWnd, &seek, &drawn)) {
        SelectAtPoint(kNodeFlag, point);
        return 0;
    }
    const OBJHANDLE list = GetRootOBJect(m_hWnd, CLASS_SELLIST);
    if (!CheckPointInRoot(m_hWnd, list, uint32_t(kNodeFlag), point))
        SelectAtPoint(kNodeFlag, point);

    OBJHANDLE set = GetRootOBJect(m_hWnd, CLASS_LAYERS);
    MAP_COORDPT vertex = drawn;
    OBJHANDLE object = 0;
    int32_t index = -1;
    MAP_COORDPT hint1{0, 0}, hint2{0, 0};
    bool found = SetOfObjectsFindVertex(kernel, &set, m_pView, &point, &vertex, &object, &index, 1) && object;
    // Not around the press: on the drawn vertex the snap search moved it
    // onto, which the radius setting lets lie further off.
    if (!found && (seek.x != point.x || seek.y != point.y)) {
        set = GetRootOBJect(m_hWnd, CLASS_LAYERS);
        object = 0;
        index = -1;
        found = SetOfObjectsFindVertex(kernel, &set, m_pView, &seek, &vertex, &object, &index, 1) && object;
    }
    if (!found) {
        // A midpoint mark: the selected object's edge next to its selected
        // vertex.
        vertex = drawn;
        object = SelectedObjectOf(m_hWnd, kernel);
        SelListPointsGet(m_hWnd, &hint1, &hint2);
        // The mark's pixel reads back a unit or so off the midpoint it
        // stands for: the midpoint itself is taken.
        for (const MAP_COORDPT &hint : {hint1, hint2}) {
            POINT at{};
            if (PM_MapToWindow(m_pView, &hint, &at, 1) == 1 && std::abs(at.x - seek.x) <= 1 &&
                std::abs(at.y - seek.y) <= 1)
                vertex = hint;
        }
    }
    if (!object)
        return 0;
    const uint16_t cls = GetOBJectClassID(kernel, object);
    switch (cls) {
    case CLASS_POLYGON:
    case CLASS_POLYLINE: {
        Linesegment e1{}, e2{};
        const int edges = ObjectGetEdges(kernel, object, &vertex, &hint1, &hint2, &e1, &e2, cls);
        if (edges == 0)
            return 0;
        m_nOperationState = edges == 3 ? 9 : 8;
        EditFigure &f = m_EditFigure;
        f.Clear();
        f.neighboursOnly = 1;
        f.points.push_back({e1.x1, e1.y1});
        if (edges > 1 || cls == CLASS_POLYGON) {
            f.points.push_back({e2.x1, e2.y1});
            f.joinsFirst = 1;
        }
        f.current = f.previous = vertex;
        f.closed = cls == CLASS_POLYGON;
        f.editedObject = object;
        f.vertexIndex = SetOfLinesegmentOwnsPoint(kernel, object, &vertex);
        f.ToolFigureLength(m_hWnd);
        f.restLength = SelectionMeasure(kernel, list, SUMMEASURE_ALL | SUMMEASURE_LENGTH) - f.length;
        f.ToolFigureLength(m_hWnd);
        if (cls == CLASS_POLYLINE) {
            f.areaWindows[0] = f.areaWindows[1] = f.areaWindows[2] = 0;
            if (f.ToolPolygonCutStep(m_hWnd, m_nOperationState) > 0)
                StartRestTimer();
            f.closed = 0;
            f.movedSinceTick = 0;
        } else {
            f.ToolFigureArea(m_hWnd);
            f.restArea = SelectionMeasure(kernel, list, SUMMEASURE_ALL | SUMMEASURE_AREA) - f.area;
            f.ToolFigureArea(m_hWnd);
        }
        figureLength = f.length;
        figureArea = f.area;
        break;
    }
    case CLASS_TEXT:
    case CLASS_PAGE:
    case CLASS_BITMAP:
        m_EditFigure.Clear();
        m_EditFigure.points.shrink_to_fit();
        m_EditFigure.editedObject = object;
        ResetRubberBand();
        m_RubberBand.startMap = vertex;
        m_RubberBand.current = BoundOf(kernel, object);
        m_EditFigure.current = vertex;
        m_nOperationState = cls == CLASS_TEXT ? 11 : cls == CLASS_PAGE ? 10 : 12;
        break;
    default:
        return 1;
    }
    m_EditFigure.UpdateAxisLocks(vertex);
    // Where the press took the vertex or corner: a release there is a
    // click, which changes nothing.
    m_RubberBand.startWindow = point;
    m_pressedVertex = vertex;
    CaptureMouse();
    SetToolCursor();
    return 0;
}

void CMapCtrl::NodeDragMoveStep(POINT point)
{
    EditFigure &f = m_EditFigure;
    const MAP_COORDPT p = f.LockedStep(SnappedPoint(point));
    f.previous = f.current;
    f.current = p;
    MeasureEditFigure();
    RepaintOverlay();
}

void CMapCtrl::ResizeMoveStep(POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    if (!kernel)
        return;
    const MAP_COORDPT p = SnappedPoint(point);
    OBJHANDLE object = m_EditFigure.editedObject;
    if (!object)
        object = SelectedObjectOf(m_hWnd, kernel);
    const MAP_COORDRECT bound = Normalised(BoundOf(kernel, object));
    const double width = double(int64_t(bound.x2) - bound.x1);
    const double height = double(int64_t(bound.y2) - bound.y1);
    // Without a width or a height there are no proportions to keep.
    if (width <= 0 || height <= 0)
        return;
    const double ratio = width / std::fabs(height);
    MAP_COORDRECT c = m_RubberBand.current;
    MAP_COORDPT &s = m_RubberBand.startMap;
    const bool leftMoves = c.x1 == s.x;
    const bool lowMoves = c.y1 == s.y;
    const int64_t fixedX = leftMoves ? c.x2 : c.x1;
    const int64_t fixedY = lowMoves ? c.y2 : c.y1;
    int64_t dx = std::llabs(int64_t(p.x) - fixedX);
    int64_t dy = std::llabs(int64_t(p.y) - fixedY);
    if (double(dx) > std::trunc(double(dy) * ratio))
        dy = int64_t(std::trunc(double(dx) / ratio));
    else
        dx = int64_t(std::trunc(double(dy) * ratio));
    const int32_t movingX = truncToInt32(double(leftMoves ? fixedX - dx : fixedX + dx));
    const int32_t movingY = truncToInt32(double(lowMoves ? fixedY - dy : fixedY + dy));
    if (leftMoves)
        c.x1 = movingX;
    else
        c.x2 = movingX;
    if (lowMoves)
        c.y1 = movingY;
    else
        c.y2 = movingY;
    s = {movingX, movingY};
    m_EditFigure.current = s;
    m_RubberBand.previous = m_RubberBand.current;
    m_RubberBand.current = c;
    RepaintOverlay();
}

void CMapCtrl::EndNodeDrag(WPARAM, POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    const int state = m_nOperationState;
    EditFigure &f = m_EditFigure;
    // A lost focus finishes where the figure shows the point.
    MAP_COORDPT p = f.current;
    if (!m_bFocusLossRelease) {
        if (state == 8 || state == 9) {
            p = f.LockedStep(SnappedPoint(point));
        } else {
            p = m_RubberBand.startMap;
        }
    }
    if (state == 8 || state == 9)
        InvalidateEditFigure(m_hWnd, 1, 4);
    if (m_RubberBand.view && state >= 10) {
        RECT w{};
        if (PM_MapToWindowRect(m_RubberBand.view, &m_RubberBand.current, &w)) {
            w = InflatedWindowRect(w, 2);
            InvalidateRect(m_hWnd, &w, TRUE);
        }
    }
    OBJHANDLE object = f.editedObject;
    const MAP_COORDRECT old = BoundOf(kernel, object);
    bool changed = false;
    if (kernel && object) {
        const uint16_t cls = GetOBJectClassID(kernel, object);
        const bool polygon = cls == CLASS_POLYGON;
        const MAP_COORDRECT r = Normalised(m_RubberBand.current);
        // A vertex, an edge or a corner let go where the press took it
        // changes nothing: no step and no change to save. That is the
        // press's pixel (its map point may round a unit off the vertex), the
        // vertex's own point, or a corner's rectangle that is still the
        // object's own (zoomed in, pixels beside the press are the same map
        // point).
        const MAP_COORDRECT was = Normalised(old);
        const bool sameRect = r.x1 == was.x1 && r.y1 == was.y1 && r.x2 == was.x2 && r.y2 == was.y2;
        const bool samePoint = p.x == m_pressedVertex.x && p.y == m_pressedVertex.y;
        const bool still = (state < 10 ? samePoint : sameRect) ||
                           (!m_bFocusLossRelease && point.x == m_RubberBand.startWindow.x &&
                            point.y == m_RubberBand.startWindow.y);
        // A vertex or edge the object no longer has (changed by the host
        // during the drag) leaves no copy behind to join the next step.
        const int recordsBefore = Undo_GetPositionCurStep(kernel);
        switch (still ? 0 : state) {
        case 8:
            Undo_ChangeObject(kernel, object);
            // A vertex that stands at several places of a polygon's ring (a
            // hole's bridge end) moves at all of them: the bridge stays shut.
            if (ObjectSetVertexWhole(kernel, object, &p, f.vertexIndex)) {
                Undo_SetNewStep(m_hWnd, kernel, polygon ? 220 : 222);
                changed = true;
            } else {
                Undo_DropSince(kernel, recordsBefore);
            }
            if (polygon)
                SendOBJectMessage(kernel, 0, object, 0, GRM_SETFLAGS, GF_NOBRIDGE, 0);
            break;
        case 9:
            if (f.points.size() >= 2) {
                const Linesegment edge{f.points[0].x, f.points[0].y, f.points[1].x, f.points[1].y};
                const Linesegment first{f.points[0].x, f.points[0].y, p.x, p.y};
                const Linesegment second{f.points[1].x, f.points[1].y, p.x, p.y};
                Undo_ChangeObject(kernel, object);
                if (ObjectExpand(kernel, &object, &edge, &first, &second, CLASS_POLYLINE)) {
                    Undo_SetNewStep(m_hWnd, kernel, polygon ? 221 : 223);
                    changed = true;
                } else {
                    Undo_DropSince(kernel, recordsBefore);
                }
            }
            break;
        case 10: {
            // The page never becomes narrower or lower than 5 units.
            const int32_t width = int32_t(std::max<int64_t>(int64_t(r.x2) - r.x1, 5));
            const int32_t height = int32_t(std::max<int64_t>(int64_t(r.y2) - r.y1, 5));
            Undo_ChangeObject(kernel, object);
            CPageSet page(m_pWndRes, 0, 0, 1);
            if (!page.Failed()) {
                page.SetXOrigin(r.x1);
                page.SetYOrigin(r.y1);
                page.SetXExtension(width);
                page.SetYExtension(height);
                page.Apply();
                Undo_SetNewStep(m_hWnd, kernel, 225);
                changed = true;
            } else {
                Undo_DropSince(kernel, recordsBefore);
            }
            break;
        }
        case 11:
            Undo_ChangeObject(kernel, object);
            TextObjectZoom(m_hWnd, object, &r);
            Undo_SetNewStep(m_hWnd, kernel, 224);
            changed = true;
            break;
        case 12:
            Undo_ChangeObject(kernel, object);
            SendOBJectMessage(kernel, 0, object, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
            SendOBJectMessage(kernel, 0, object, 0, GRM_INVALIDATE, 0, LPARAM(&old));
            Undo_SetNewStep(m_hWnd, kernel, 226);
            changed = true;
            break;
        default:
            break;
        }
        // The press of a vertex or edge drag may have shown the parts of the
        // polygons the line cuts: they go with the release, a still one too.
        if (state == 8 || state == 9) {
            StopRestTimer();
            f.ToolPolygonCutStep(m_hWnd, 0);
        }
        // A still release picks the vertex the press took; on an edge's
        // midpoint it keeps the vertex picked before, with its edges' marks.
        const bool keepPicked = still && state == 9;
        _COORDPT selected = still && state == 8 ? m_pressedVertex : p;
        if (!keepPicked)
            SendOBJectMessage(kernel, 0, object, 0, GRM_SETSELECTED, WPARAM(-2), LPARAM(&selected));
        MAP_COORDRECT both = BoundOf(kernel, object);
        SumBoundRect(&both, &old);
        InvalidateGraphRect(m_hWnd, &both, 1);
        const OBJHANDLE list = GetRootOBJect(m_hWnd, CLASS_SELLIST);
        if (list) {
            SendOBJectMessage(kernel, 0, list, kSelectionBoundSubCode, GRM_CALCBOUNDRECT, 0, 0);
            // The list's picked point is on this object: the list names it
            // as its current object with it (the host's SelectedPoint moves
            // that object's vertex, and searches step on from it).
            if (!keepPicked)
                SendOBJectMessage(kernel, 0, list, 0, GRM_SETSELECTED, WPARAM(object), LPARAM(&selected));
        }
        if (changed)
            m_pWndRes->flags |= WNDRES_MODIFIED;
        if (state == 8 || state == 9) {
            m_pWndRes->selLength = SelectionMeasure(kernel, list, SUMMEASURE_ALL | SUMMEASURE_LENGTH);
            m_pWndRes->selArea = SelectionMeasure(kernel, list, SUMMEASURE_ALL | SUMMEASURE_AREA);
        }
    }
    m_nOperationState = 0;
    f.Clear();
    figureLength = figureArea = 0.0;
    ResetRubberBand();
    UpdateWindow(m_hWnd);
    EndTool(0);
    SetToolCursor();
    ReleaseMouse();
}

// --- Node plane, cut and join ----------------------------------------------------------

int32_t CMapCtrl::NodePlaneClick(WPARAM, POINT point)
{
    POINT vertex = point;
    if (!OnVertex(vertex)) {
        SelectAtPoint(kNodeFlag, point);
        return 0;
    }
    if (!CheckPointInRoot(m_hWnd, GetRootOBJect(m_hWnd, CLASS_SELLIST), uint32_t(kNodeFlag), point))
        SelectAtPoint(kNodeFlag, point);
    if (ToolNodePlane(m_hWnd, vertex, 1))
        FireSelectionChanged(1);
    return 0;
}

int32_t CMapCtrl::NodeCutClick(WPARAM, POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    const int before = kernel ? Undo_GetPositionCurStep(kernel) : 0;
    bool cut = false;
    POINT vertex = point;
    if (OnVertex(vertex) && ToolNodeCut(m_hWnd, vertex)) {
        cut = true;
        FireSelectionChanged(1);
    }
    if (!cut)
        SelectAtPoint(kNodeFlag, point);
    if (kernel && Undo_GetPositionCurStep(kernel) != before)
        Undo_SetNewStep(m_hWnd, kernel, 215);
    m_nOperationState = 0;
    EndTool(0);
    return 1;
}

int32_t CMapCtrl::NodeJoinClick(WPARAM, POINT point)
{
    POINT vertex = point;
    if (!OnVertex(vertex))
        SelectAtPoint(kNodeFlag, point);
    else if (ToolNodeJoin(m_hWnd, vertex, 1))
        FireSelectionChanged(1);
    m_nOperationState = 0;
    EndTool(0);
    return 1;
}

// --- Object move ----------------------------------------------------------------------------

int32_t CMapCtrl::BeginObjectMove(WPARAM keys, POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    if (!kernel)
        return 1;
    const MAP_COORDPT s = SnappedPoint(point);
    const OBJHANDLE list = GetRootOBJect(m_hWnd, CLASS_SELLIST);
    // A press off the selection selects what lies there first; a press on
    // nothing moves nothing.
    bool hit = CheckPointInRoot(m_hWnd, list, uint32_t(keys), point) != 0;
    if (!hit)
        hit = SelectAtPoint(keys, point) >= 1 &&
              CheckPointInRoot(m_hWnd, GetRootOBJect(m_hWnd, CLASS_SELLIST), uint32_t(keys), point) != 0;
    if (!hit || !m_MovePreview.MovePreviewStart(m_hWnd, s)) {
        m_nOperationState = 0;
        EndTool(0);
        return 1;
    }
    m_nOperationState = 6;
    CaptureMouse();
    int32_t count = 0;
    OBJHANDLE only = 0;
    map_selection_Get(m_hWnd, &count, &only, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0);
    if (count == 1 && GetOBJectClassID(kernel, only) == CLASS_POLYLINE) {
        int32_t total = 0;
        map_polyline_Get(m_hWnd, only, &total, nullptr, 0);
        EditFigure &f = m_EditFigure;
        f.Clear();
        f.points.resize(size_t(std::max(total, 0)));
        if (total > 0)
            map_polyline_Get(m_hWnd, only, &total, f.points.data(), total);
        f.current = f.previous = s;
        f.closed = 0;
        f.wholePolyline = 1;
        f.movedSinceTick = 0;
        f.UpdateAxisLocks(s);
        m_nOperationState = 13;
        f.areaWindows[0] = f.areaWindows[1] = f.areaWindows[2] = 0;
        if (f.ToolPolygonCutStep(m_hWnd, 13) > 0)
            StartRestTimer();
    }
    SetToolCursor();
    return 1;
}

void CMapCtrl::ObjectMoveStep(POINT point)
{
    m_MovePreview.MovePreviewStep(SnappedPoint(point));
    // The map drawn again under the new outline takes the old one away.
    RepaintWhole();
}

void CMapCtrl::PolylineMoveStep(POINT point)
{
    EditFigure &f = m_EditFigure;
    const MAP_COORDPT p = f.LockedStep(SnappedPoint(point));
    if (p.x == f.current.x && p.y == f.current.y)
        return;
    const int64_t dx = int64_t(p.x) - f.current.x;
    const int64_t dy = int64_t(p.y) - f.current.y;
    f.current = p;
    m_MovePreview.MovePreviewStep(p);
    // The rest timer compares the cursor with the previous point: it is
    // left alone here.
    for (MAP_COORDPT &q : f.points)
        q = {truncToInt32(double(q.x + dx)), truncToInt32(double(q.y + dy))};
    RepaintWhole();
}

void CMapCtrl::MoveSelection(int32_t dx, int32_t dy)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    if (!kernel)
        return;
    TransformSelection(m_hWnd, 0, 0, dx, dy, 1.0, 1.0, 0.0, 1);
    // The page, the nail and the presentations standing at their anchors
    // (pies, scaled symbols, texts) are no figures the transform moves:
    // they are moved by the vector themselves, each recorded for undo. The page's
    // origin is in world units: dragged alone its outline gives the vector
    // in them; among other objects the map vector is taken into them.
    int32_t pageDx = dx, pageDy = dy;
    if (!m_MovePreview.pageMode && m_pView) {
        MAP_COORDPT from{}, to{};
        const MAP_COORDPT end{Saturated32(int64_t(m_MovePreview.start.x) + dx),
                              Saturated32(int64_t(m_MovePreview.start.y) + dy)};
        if (PM_MapToWorld(m_pView, &m_MovePreview.start, &from, 1) == 1 &&
            PM_MapToWorld(m_pView, &end, &to, 1) == 1) {
            pageDx = Saturated32(int64_t(to.x) - from.x);
            pageDy = Saturated32(int64_t(to.y) - from.y);
        }
    }
    // A selected group carries its members at every depth: those the
    // transform leaves are moved here too.
    const std::vector<OBJHANDLE> selected = SelectedLeaves(kernel, GetRootOBJect(m_hWnd, CLASS_SELLIST));
    for (const OBJHANDLE h : selected) {
        const uint16_t cls = GetOBJectClassID(kernel, h);
        if (cls == CLASS_PAGE)
            ObjectMove(kernel, h, pageDx, pageDy, cls, 1);
        else if (cls == CLASS_NAIL || (cls == CLASS_PRESENT && PresObjectMoves(kernel, h)))
            ObjectMove(kernel, h, dx, dy, cls, 1);
    }
}

int32_t CMapCtrl::EndObjectMove(WPARAM, POINT point)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    const int state = m_nOperationState;
    m_RubberBand.currentMap = m_bFocusLossRelease ? m_MovePreview.current : SnappedPoint(point);
    // Back to the idle paint first, so that the outline is not drawn again.
    m_nOperationState = 0;
    const OBJHANDLE list = GetRootOBJect(m_hWnd, CLASS_SELLIST);
    MAP_COORDRECT old{};
    WorldRectInit(&old);
    int32_t count = 0;
    map_selection_Get(m_hWnd, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &old, 0);
    bool leavesPlane = false;
    if (kernel && list && (m_MovePreview.moveX != 0 || m_MovePreview.moveY != 0)) {
        StopDrawingThread();
        const OBJHANDLE nail = GetNailOBJFromPage(m_hWnd);
        NailRecord n{};
        const bool turn =
            nail && NailRead(kernel, nail, &n) && !(n.moveOnly & 1) && (n.rotationFree || n.scalingFree);
        // Every object the operation changes is recorded for undo: without
        // a record nothing changed (a drag about the nail that ends at no
        // turn and a scale of 1, a selection nothing of which moves), so
        // no step is closed and the map keeps its mark.
        // A drag that would carry a selected object off the plane moves
        // nothing: moving the others alone would leave those behind.
        leavesPlane = turn ? !NailOperationsFit(m_hWnd)
                           : !SelectionShiftFits(m_hWnd, m_MovePreview.moveX, m_MovePreview.moveY);
        const int position = Undo_GetPositionCurStep(kernel);
        // A refused drag, straight or about the nail, leaves the nail as
        // the press found it: the drag wrote its points into it either way.
        if (leavesPlane)
            m_MovePreview.RestoreNail();
        else if (turn)
            DoNailOperations(m_hWnd, 1);
        else if (!leavesPlane)
            MoveSelection(m_MovePreview.moveX, m_MovePreview.moveY);
        if (Undo_GetPositionCurStep(kernel) != position) {
            Undo_SetNewStep(m_hWnd, kernel, turn ? UNDO_OP_NAIL_OPERATIONS : UNDO_OP_MOVING);
            m_pWndRes->flags |= WNDRES_MODIFIED;
        }
        InvalidateGraphRect(m_hWnd, &old, 1);
        SendOBJectMessage(kernel, 0, list, kSelectionBoundSubCode, GRM_CALCBOUNDRECT, 0, 0);
        MAP_COORDRECT now{};
        map_selection_Get(m_hWnd, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &now, 0);
        InvalidateGraphRect(m_hWnd, &now, 1);
    }
    if (state == 13) {
        StopRestTimer();
        m_EditFigure.ToolPolygonCutStep(m_hWnd, 0);
    }
    m_EditFigure.Clear();
    // The outline may reach beyond both rectangles (a turned one does).
    FullRepaint();
    UpdateWindow(m_hWnd);
    EndTool(0);
    SetToolCursor();
    ReleaseMouse();
    if (leavesPlane)
        MessageBoxA(m_hWnd,
                    "The selected objects cannot be moved so: they would leave the map's coordinate range.",
                    "KrtMap warning", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
