#include "engine/editing/tools/node_tools.h"

#include "engine/editing/beep.h"
#include "engine/editing/hit_tests.h"
#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/editing/upper_services.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/kernel/global_memory_helpers.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <vector>

namespace {

bool same(const MAP3D_COORDPT &a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }
bool same(const MAP3D_COORDPT &a, const MAP3D_COORDPT &b) { return a.x == b.x && a.y == b.y; }

// The window record with its store and view; null when the window has none.
_WNDRES *usable(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    return rec && rec->kernel && rec->displayView ? rec : nullptr;
}

void deleteObject(OBJectKernel *kernel, OBJHANDLE object, bool undo)
{
    if (undo)
        Undo_DeleteTree(kernel, object);
    else
        DeleteTree(kernel, object, REF_FILTER_FORWARD);
}

// Whether the vertex stands at two places of the ring that are not next to
// each other (repeated points in a row count as one place): the ends of a
// hole's bridge, a corner where the ring touches itself. No one place of
// such a vertex can go alone: taking one away opened the bridge into a
// wedge (a notch cut from the polygon, the hole keeping its corner) or
// joined the ring's two loops across a triangle.
bool standsApart(const HeightPoints &ring, MAP_COORDPT vertex)
{
    const size_t n = ring.points.size();
    size_t starts = 0;
    for (size_t i = 0; i < n; ++i)
        if (same(ring.points[i], vertex) && !same(ring.points[(i + n - 1) % n], vertex))
            ++starts;
    return starts > 1;
}

// The group that holds the object (an aspect is none), 0 when none.
OBJHANDLE groupOf(OBJectKernel *kernel, OBJHANDLE object)
{
    const OBJHANDLE parent = GroupParentGet(kernel, object);
    return GetOBJectClassID(kernel, parent) == CLASS_GROUP ? parent : 0;
}

// A group that the tool's deletions left without members goes too, and so
// does each enclosing group it leaves empty in turn: an empty group can be
// neither selected nor drawn, and the map's check counts it as damage.
void dropEmptiedGroups(OBJectKernel *kernel, OBJHANDLE group, bool undo)
{
    for (int depth = 0; depth < kMaxSetDepth; ++depth) {
        int32_t pos = -1;
        if (!group || GetOBJectClassID(kernel, group) != CLASS_GROUP || !IsOBJectInDocument(kernel, group) ||
            (GroupFlagsGet(kernel, group) & GROUPF_LAYERGROUP) ||
            FirstReference(kernel, group, REF_GROUP_MEMBER, &pos))
            return;
        const OBJHANDLE parent = GroupParentGet(kernel, group);
        deleteObject(kernel, group, undo);
        group = parent;
    }
}

// Concatenation of two vertex lists that share an end point (the table of
// the join): empty when they share none. The result carries heights when
// both lists do; the shared vertex keeps a's.
HeightPoints concatenate(const HeightPoints &a, const HeightPoints &b)
{
    if (a.points.empty() || b.points.empty())
        return {};
    // The ends tried in turn: a is reversed when its front is shared, b when
    // its back is.
    for (const auto &[aFront, bBack] :
         {std::pair{true, false}, {false, true}, {false, false}, {true, true}}) {
        if (!same(aFront ? a.points.front() : a.points.back(), bBack ? b.points.back() : b.points.front()))
            continue;
        HeightPoints out;
        out.heights = a.heights && b.heights;
        out.points = aFront ? std::vector<MAP3D_COORDPT>(a.points.rbegin(), a.points.rend()) : a.points;
        if (bBack)
            out.points.insert(out.points.end(), b.points.rbegin() + 1, b.points.rend());
        else
            out.points.insert(out.points.end(), b.points.begin() + 1, b.points.end());
        return out;
    }
    return {};
}

OBJHANDLE lastSelected(OBJectKernel *kernel, OBJHANDLE list)
{
    int32_t pos = -1;
    return list ? LastReference(kernel, list, REF_SELECTED, &pos) : 0;
}

bool isSelected(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    return list && FindReference(kernel, list, REF_SELECTED, object) >= 0;
}

void finishTool(HWND window, const MAP_COORDRECT &before)
{
    InvalidateGraphRect(window, &before, 1);
    RecomputeSelectionMeasures(window);
    SetMapModified(window);
}

} // namespace

int PolylineToPolygon(OBJectKernel *kernel, OBJHANDLE polyline, OBJHANDLE *polygon)
{
    if (!polygon || GetOBJectClassID(kernel, polyline) != CLASS_POLYLINE)
        return 0;
    HeightPoints p = PointSetHeightPoints(kernel, polyline);
    if (p.points.size() >= 2 && same(p.points.front(), p.points.back()))
        p.points.pop_back();
    if (p.points.size() < 3)
        return 0;
    *polygon = NewPointSetOf(kernel, CLASS_POLYGON, p);
    return *polygon ? 1 : 0;
}

int PolygonOpenAtVertex(OBJectKernel *kernel, OBJHANDLE polygon, const MAP_COORDPT *vertex,
                        OBJHANDLE *polyline)
{
    if (!vertex || !polyline || GetOBJectClassID(kernel, polygon) != CLASS_POLYGON)
        return 0;
    const HeightPoints p = PointSetHeightPoints(kernel, polygon);
    const auto at = std::find_if(p.points.begin(), p.points.end(),
                                 [&](const MAP3D_COORDPT &q) { return same(q, *vertex); });
    if (at == p.points.end())
        return 0;
    HeightPoints ring{{at, p.points.end()}, p.heights};
    ring.points.insert(ring.points.end(), p.points.begin(), at + 1);
    *polyline = NewPointSetOf(kernel, CLASS_POLYLINE, ring);
    return *polyline ? 1 : 0;
}

int PolylineSplitAtVertex(OBJectKernel *kernel, OBJHANDLE polyline, const MAP_COORDPT *vertex,
                          OBJHANDLE *first, OBJHANDLE *second)
{
    if (!vertex || !first || !second || GetOBJectClassID(kernel, polyline) != CLASS_POLYLINE)
        return 0;
    const HeightPoints p = PointSetHeightPoints(kernel, polyline);
    // The first place of the vertex inside the line, with another point
    // before it and after it: a line that passes through its end point
    // again is cut where it passes, and no piece is the vertex alone.
    const auto other = [&](const MAP3D_COORDPT &q) { return !same(q, *vertex); };
    const auto firstOther = std::find_if(p.points.begin(), p.points.end(), other);
    const auto lastOther = std::find_if(p.points.rbegin(), p.points.rend(), other);
    if (firstOther == p.points.end())
        return 0;
    const auto end = lastOther.base() - 1;
    const auto at = std::find_if(firstOther, end, [&](const MAP3D_COORDPT &q) { return same(q, *vertex); });
    if (at == end)
        return 0;
    *first = NewPointSetOf(kernel, CLASS_POLYLINE, HeightPoints{{p.points.begin(), at + 1}, p.heights});
    *second =
        *first ? NewPointSetOf(kernel, CLASS_POLYLINE, HeightPoints{{at, p.points.end()}, p.heights}) : 0;
    if (!*second) {
        if (*first)
            OBJectDelete(kernel, *first);
        *first = 0;
        return 0;
    }
    return 1;
}

int PolylinesConcatenate(OBJectKernel *kernel, OBJHANDLE a, OBJHANDLE b, OBJHANDLE *result)
{
    if (!result || GetOBJectClassID(kernel, a) != CLASS_POLYLINE ||
        GetOBJectClassID(kernel, b) != CLASS_POLYLINE)
        return 0;
    const HeightPoints joined = concatenate(PointSetHeightPoints(kernel, a), PointSetHeightPoints(kernel, b));
    if (joined.points.size() < 2)
        return 0;
    *result = NewPointSetOf(kernel, CLASS_POLYLINE, joined);
    return *result ? 1 : 0;
}

int ToolNodePlane(HWND window, POINT windowPoint, int undo)
{
    _WNDRES *rec = usable(window);
    if (!rec)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    OBJHANDLE set = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
    MAP_COORDPT vertex{};
    OBJHANDLE object = 0;
    int32_t index = -1;
    if (!SetOfObjectsFindVertex(kernel, &set, rec->displayView, &windowPoint, &vertex, &object, &index, 1))
        return 0;
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (cls != CLASS_POLYGON && cls != CLASS_POLYLINE)
        return 0;
    if (cls == CLASS_POLYGON && standsApart(PointSetHeightPoints(kernel, object), vertex)) {
        EditingBeep();
        return 0;
    }
    Linesegment edge1{}, edge2{};
    if (!ObjectGetEdges(kernel, object, &vertex, &vertex, &vertex, &edge1, &edge2, cls))
        return 0;
    const MAP_COORDRECT before = ObjectBoundRect(kernel, object);
    const int position = Undo_GetPositionCurStep(kernel);
    if (undo)
        Undo_ChangeObject(kernel, object);
    Linesegment joined{};
    if (!SetOfLinesegmentRemoveVertex(kernel, object, &edge1, &edge2, &joined, cls == CLASS_POLYGON)) {
        // Nothing went: the step and the modified mark would only tell of a
        // change that did not happen.
        if (undo)
            UndoDropRecordsSince(kernel, position);
        return 0;
    }
    if (undo)
        Undo_SetNewStep(window, kernel, UNDO_OP_DELETING_NODE);
    finishTool(window, before);
    return 1;
}

int ToolNodeJoin(HWND window, POINT windowPoint, int undo)
{
    _WNDRES *rec = usable(window);
    if (!rec)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    const OBJHANDLE first = lastSelected(kernel, list);
    if (GetOBJectClassID(kernel, first) != CLASS_POLYLINE)
        return 0;
    OBJHANDLE layer = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
    MAP_COORDPT vertex{};
    OBJHANDLE second = 0;
    int32_t index = -1;
    if (!SetOfObjectsFindVertex(kernel, &layer, rec->displayView, &windowPoint, &vertex, &second, &index,
                                0) ||
        GetOBJectClassID(kernel, second) != CLASS_POLYLINE)
        return 0;
    if (!IsLayer(kernel, layer))
        layer = GetOBJectLayer(kernel, second);

    OBJHANDLE made = 0;
    uint16_t code = 0;
    std::vector<OBJHANDLE> gone;
    // The first polyline is recorded as it is before it goes.
    const int position = Undo_GetPositionCurStep(kernel);
    if (undo) {
        UndoRecordSelection(window);
        Undo_ChangeObject(kernel, first);
    }
    if (second != first) {
        MAP_COORDPT picked{};
        SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(&picked));
        HeightPoints a = PointSetHeightPoints(kernel, first);
        const HeightPoints b = PointSetHeightPoints(kernel, second);
        const bool pickedFirst = a.points.size() >= 2 && same(a.points.front(), picked);
        const bool pickedLast = a.points.size() >= 2 && same(a.points.back(), picked);
        if ((!pickedFirst && !pickedLast) || b.points.size() < 2 ||
            !(same(b.points.front(), vertex) || same(b.points.back(), vertex))) {
            UndoDropRecordsSince(kernel, position);
            return 0;
        }
        // The bridge from the picked end to the clicked end, unless they
        // already meet.
        // (The bridge's far end is the second polyline's end vertex, with
        // its height.)
        if (!CoordPtEqual(picked, vertex)) {
            const MAP3D_COORDPT end = same(b.points.front(), vertex) ? b.points.front() : b.points.back();
            if (pickedLast)
                a.points.push_back(end);
            else
                a.points.insert(a.points.begin(), end);
        }
        const HeightPoints joined = concatenate(a, b);
        if (joined.points.size() < 2 || !(made = NewPointSetOf(kernel, CLASS_POLYLINE, joined))) {
            UndoDropRecordsSince(kernel, position);
            return 0;
        }
        // The later one in drawing order first: undo shows hidden objects
        // again by appending them to their layer, in the reverse order of
        // the records.
        const OBJHANDLE firstLayer = GetOBJectLayer(kernel, first),
                        secondLayer = GetOBJectLayer(kernel, second);
        const bool firstIsLater =
            firstLayer == secondLayer && FindReference(kernel, firstLayer, REF_LAYER_MEMBER, first) >
                                             FindReference(kernel, secondLayer, REF_LAYER_MEMBER, second);
        gone = {firstIsLater ? first : second, firstIsLater ? second : first};
        code = UNDO_OP_JOINING_POLYLINES;
    } else {
        if (!PolylineToPolygon(kernel, first, &made)) {
            UndoDropRecordsSince(kernel, position);
            return 0;
        }
        gone = {first};
        code = UNDO_OP_POLYLINE_TO_POLYGON;
    }
    // The new object takes the place of the old ones in their group (the
    // second polyline's, whose layer it joins, else the first's); a group
    // left without members goes.
    const OBJHANDLE home = groupOf(kernel, second) ? groupOf(kernel, second) : groupOf(kernel, first);
    std::vector<OBJHANDLE> leftGroups;
    for (const OBJHANDLE h : gone)
        leftGroups.push_back(groupOf(kernel, h));
    for (const OBJHANDLE h : gone)
        deleteObject(kernel, h, undo);
    InsertLayerRef(kernel, made, layer);
    if (undo)
        Undo_AddNew(kernel, made);
    if (home)
        PutInGroup(kernel, made, home);
    for (const OBJHANDLE g : leftGroups)
        dropEmptiedGroups(kernel, g, undo);
    SetSelection(window, &made, 1, 1, 1);
    if (undo)
        Undo_SetNewStep(window, kernel, code);
    const MAP_COORDRECT r = ObjectBoundRect(kernel, made);
    finishTool(window, r);
    return 1;
}

int ToolNodeCut(HWND window, POINT windowPoint)
{
    _WNDRES *rec = usable(window);
    if (!rec)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    MAP_COORDPT vertex{};
    OBJHANDLE object = 0, layer = 0;
    int32_t index = -1;
    OBJHANDLE set = list;
    // Found among the selection (a member of a group chosen as a whole
    // too), the object is a selected one: it is cut itself.
    bool amongSelected = false;
    if (list &&
        SetOfObjectsFindVertex(kernel, &set, rec->displayView, &windowPoint, &vertex, &object, &index, 0)) {
        layer = GetOBJectLayer(kernel, object);
        amongSelected = true;
    } else {
        set = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
        object = 0;
        if (!SetOfObjectsFindVertex(kernel, &set, rec->displayView, &windowPoint, &vertex, &object, &index,
                                    0))
            return 0;
        layer = IsLayer(kernel, set) ? set : GetOBJectLayer(kernel, object);
    }
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if ((cls != CLASS_POLYGON && cls != CLASS_POLYLINE) || !layer)
        return 0;

    if (!amongSelected && !isSelected(kernel, list, object) && GetNumberOfSelected(kernel, list) > 0) {
        // The selected line cuts the object; its pieces replace it.
        OBJHANDLE cutter = lastSelected(kernel, list);
        const uint16_t cutterClass = GetOBJectClassID(kernel, cutter);
        if (cutterClass != CLASS_POLYGON && cutterClass != CLASS_POLYLINE)
            return 0;
        const MAP_COORDRECT before = ObjectBoundRect(kernel, object);
        const OBJHANDLE home = groupOf(kernel, object);
        HGLOBAL pieces = 0, others = 0;
        uint32_t count = 0, otherCount = 0;
        OBJHANDLE cut = object;
        // The layer gains the pieces' links: its block is recorded as it
        // was, so that undo gives it back whole.
        const int position = Undo_GetPositionCurStep(kernel);
        UndoRecordSelection(window);
        Undo_ChangeObject(kernel, layer);
        const int done = UpperCutObjectsByCutter(kernel, window, 0, &cut, &cutter, &pieces, &count, &others,
                                                 &otherCount, 0);
        if (others)
            GlobalFree(others);
        if (!done || !pieces || count == 0) {
            if (pieces)
                GlobalFree(pieces);
            UndoDropRecordsSince(kernel, position);
            return 0;
        }
        if (const auto *h = static_cast<const OBJHANDLE *>(GlobalLock(pieces))) {
            for (uint32_t i = 0; i < count; ++i) {
                Undo_AddNew(kernel, h[i]);
                // The pieces take the object's place in its group.
                if (home)
                    PutInGroup(kernel, h[i], home);
            }
            GlobalUnlock(pieces);
        }
        GlobalFree(pieces);
        Undo_ChangeObject(kernel, object);
        Undo_DeleteTree(kernel, object);
        finishTool(window, before);
        return 1;
    }

    const MAP_COORDRECT before = ObjectBoundRect(kernel, object);
    OBJHANDLE piece = 0, rest = 0;
    if (cls == CLASS_POLYLINE) {
        if (!PolylineSplitAtVertex(kernel, object, &vertex, &piece, &rest))
            return 0;
    } else if (!PolygonOpenAtVertex(kernel, object, &vertex, &piece)) {
        return 0;
    }
    UndoRecordSelection(window);
    // The pieces take the object's place in its group.
    const OBJHANDLE home = groupOf(kernel, object);
    if (rest) {
        InsertLayerRef(kernel, rest, layer);
        Undo_AddNew(kernel, rest);
        if (home)
            PutInGroup(kernel, rest, home);
    }
    Undo_ChangeObject(kernel, object);
    InsertLayerRef(kernel, piece, layer);
    Undo_AddNew(kernel, piece);
    if (home)
        PutInGroup(kernel, piece, home);
    SetSelection(window, &piece, 1, 1, 1);
    Undo_DeleteTree(kernel, object);
    finishTool(window, before);
    return 1;
}
