/*
 * Turns the map window's selection into flat handle lists, carries point arrays into and out of
 * polygons and polylines, and brackets an operation with its repaint and undo handling.
 * SelectionArea and UndoStepScope both take a snapshot in the constructor and use it in a later
 * call, so they must be constructed before the operation changes the document. The list and point
 * readers return copies, which stay usable while the objects behind them are edited.
 */
#include "engine/editing/operations/operation_support.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/editing/window_level/window_view.h"

#include <algorithm>
#include <unordered_set>

std::vector<OBJHANDLE> SelectedObjects(HWND window)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    return list ? ReferenceTargets(doc.kernel, list, REF_SELECTED) : std::vector<OBJHANDLE>{};
}

OBJHANDLE ParentGroup(const MapDoc &doc, OBJHANDLE object)
{
    int32_t pos = -1;
    const OBJHANDLE parent = GetReference(doc.kernel, object, REF_GROUP_PARENT, &pos);
    return doc.is(parent, CLASS_GROUP) ? parent : 0;
}

std::vector<OBJHANDLE> GroupLeaves(OBJectKernel *kernel, OBJHANDLE group)
{
    // The first call, without a buffer, gives the count that sizes the vector; the second fills
    // it, and its return value trims the vector to what was written.
    std::vector<OBJHANDLE> out(GetChildrenOBJS(kernel, group, REF_GROUP_MEMBER, 0, nullptr, 1));
    if (!out.empty())
        out.resize(GetChildrenOBJS(kernel, group, REF_GROUP_MEMBER, int32_t(out.size()), out.data(), 1));
    return out;
}

std::vector<OBJHANDLE> SelectedLeaves(HWND window)
{
    const MapDoc doc(window);
    std::vector<OBJHANDLE> out;
    std::unordered_set<OBJHANDLE> seen;
    for (OBJHANDLE h : SelectedObjects(window)) {
        const std::vector<OBJHANDLE> leaves =
            doc.classOf(h) == CLASS_GROUP ? GroupLeaves(doc.kernel, h) : std::vector<OBJHANDLE>{h};
        // insert().second is true at the first sight of a handle, so the first position wins: a
        // selection of a group holding A and B, followed by A itself, gives A, B.
        for (OBJHANDLE leaf : leaves)
            if (seen.insert(leaf).second)
                out.push_back(leaf);
    }
    return out;
}

bool SelectionBounds(HWND window, MAP_COORDRECT &rect)
{
    int32_t count = 0;
    // Written before the query, so the caller's old rectangle is lost even when the result is
    // false.
    rect = kEmptyBoundRect;
    if (!map_selection_Get(window, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &rect, 0))
        return false;
    return count > 0;
}

void InvalidateMapArea(HWND window, const MAP_COORDRECT &rect)
{
    // Both tests include equality: the rectangle of a single point or of a vertical line still
    // counts as holding something.
    if (rect.x1 <= rect.x2 && rect.y1 <= rect.y2)
        map_rect_Invalidate(window, &rect);
}

SelectionArea::SelectionArea(HWND window) : window_(window) { SelectionBounds(window, before_); }

void SelectionArea::Repaint() const
{
    MAP_COORDRECT after{};
    SelectionBounds(window_, after);
    // Two separate areas, not their union: after a move from x 0..10 to x 100..110 the strip
    // between them is not invalidated.
    InvalidateMapArea(window_, before_);
    InvalidateMapArea(window_, after);
}

int EngineSettingInt(const char *name, int missing)
{
    int value = 0;
    // A stored 0 is returned as 0; the default stands in when the read fails.
    return m_RegValueGet("Settings", name, &value) ? value : missing;
}

UndoStepScope::UndoStepScope(HWND window) : window_(window), kernel_(MapDoc(window).kernel)
{
    position_ = kernel_ ? Undo_GetPositionCurStep(kernel_) : 0;
}

bool UndoStepScope::moved() const { return kernel_ && Undo_GetPositionCurStep(kernel_) != position_; }

bool UndoStepScope::Close(uint16_t code)
{
    if (!moved())
        return false;
    Undo_SetNewStep(window_, kernel_, code);
    SetMapModified(window_);
    // Read again after the step is ended, so that a second Close without new records in between
    // returns false.
    position_ = Undo_GetPositionCurStep(kernel_);
    return true;
}

std::vector<MAP_COORDPT> PlainPoints(HWND window, OBJHANDLE object, uint16_t classId)
{
    // Any class other than CLASS_POLYGON is read as a polyline; the caller vouches for the class.
    const auto get = classId == CLASS_POLYGON ? map_polygon_Get : map_polyline_Get;
    int32_t total = 0;
    get(window, object, &total, nullptr, 0);
    std::vector<MAP_COORDPT> points(size_t(std::max(total, 0)));
    if (total > 0)
        points.resize(size_t(get(window, object, &total, points.data(), total)));
    return points;
}

HeightPoints PointsWithHeights(HWND window, OBJHANDLE object, uint16_t classId)
{
    const MapDoc doc(window);
    return doc.is(object, classId) ? PointSetHeightPoints(doc.kernel, object) : HeightPoints{};
}

int WritePointsWithHeights(HWND window, OBJHANDLE *object, uint16_t classId, const HeightPoints &points)
{
    if (!object || points.points.empty())
        return 0;
    const int32_t n = int32_t(points.points.size());
    const bool polygon = classId == CLASS_POLYGON;
    if (points.heights) {
        // A nonzero handle is overwritten in place; with 0 the create call receives the pointer to
        // store the new handle.
        if (*object)
            return (polygon ? map3d_polygon_Set : map3d_polyline_Set)(window, *object, points.points.data(),
                                                                      n, 0);
        return (polygon ? map3d_polygon_Create : map3d_polyline_Create)(window, object, points.points.data(),
                                                                        n, 0);
    }
    std::vector<MAP_COORDPT> plain;
    plain.reserve(points.points.size());
    for (const MAP3D_COORDPT &p : points.points)
        plain.push_back({p.x, p.y});
    if (*object)
        return (polygon ? map_polygon_Set : map_polyline_Set)(window, *object, plain.data(), n, 0);
    return (polygon ? map_polygon_Create : map_polyline_Create)(window, object, plain.data(), n, 0);
}

void SendProgress(HWND window, WPARAM kind, LPARAM value)
{
    SendMessageA(window, MAPN_PROGRESS, kind, value);
}
