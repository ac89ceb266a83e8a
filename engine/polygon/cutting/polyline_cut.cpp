/*
 * Cuts a polyline wherever it meets the edges of another outline and stores the parts as new
 * polylines. CutPolyline does the work for both public cuts: it reads the line with its heights
 * and the cutter's points, lets OutlineEdges turn the cutter into edges, has SplitPolylineAtEdges
 * compute the pieces as plain point lists, and only then creates objects and the handle list.
 * Nothing is created before the geometry is complete, and each creating step takes back its own
 * work when it fails. The point set and handle list helpers also serve the polygon cuts.
 */
#include "engine/polygon/cutting/polyline_cut.h"

#include "engine/editing/handle_list.h"
#include "engine/editing/operations/operation_support.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/polygon/cutting/vertex_ring.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Wide = __int128;

bool Same(MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }

// One point of the line after the crossings are worked in; crossing marks the points where one
// piece ends and the next begins. For a flat line z is 0 and is not passed on.
struct SplitEntry {
    MAP_COORDPT point;
    bool crossing;
    int32_t z = 0;
};

// The height at p on the segment from a (height za) to b (height zb), by
// p's place along it, rounded half away from zero.
int32_t HeightAlong(MAP_COORDPT a, int32_t za, MAP_COORDPT b, int32_t zb, MAP_COORDPT p)
{
    const Wide dx = Wide(b.x) - a.x, dy = Wide(b.y) - a.y;
    const Wide length = dx * dx + dy * dy;
    const Wide along = (Wide(p.x) - a.x) * dx + (Wide(p.y) - a.y) * dy;
    // Projects p on the segment, since a rounded crossing may lie slightly beside it; the clamp
    // keeps the height between za and zb. From (0,0) at 100 to (10,0) at 200, the point (3,0) has
    // t = 30 / 100 and gets 130. A segment of no length gives za.
    const double t = length > 0 ? std::clamp(double(along) / double(length), 0.0, 1.0) : 0.0;
    return int32_t(std::lround(double(za) + (double(zb) - double(za)) * t));
}

} // namespace

std::vector<Linesegment> OutlineEdges(const PointList &points, bool closed)
{
    std::vector<Linesegment> edges;
    const size_t n = points.size();
    // A ring of 4 points has 4 edges, an open line of 4 points has 3. The test for n keeps n - 1
    // from wrapping on an empty list. A ring that repeats its first point at the end gives no
    // extra edge, because Same drops it.
    const size_t last = closed ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < last && n > 1; ++i) {
        const MAP_COORDPT a = points[i], b = points[(i + 1) % n];
        if (!Same(a, b))
            edges.push_back({a.x, a.y, b.x, b.y});
    }
    return edges;
}

std::vector<PointList> SplitPolylineAtEdges(const PointList &line, const std::vector<Linesegment> &edges,
                                            const HeightList *heights, std::vector<HeightList> *pieceHeights)
{
    if (pieceHeights)
        pieceHeights->clear();
    if (line.empty() || edges.empty())
        return {};
    // Heights count only when there is one for each point; otherwise the line is treated as flat
    // and each piece gets an empty height list.
    const bool withHeights = heights && heights->size() == line.size();
    const auto zAt = [&](size_t k) { return withHeights ? (*heights)[k] : 0; };
    std::vector<SplitEntry> split{{line.front(), false, zAt(0)}};
    // Tells a line that meets no edge (no pieces) from one met only at its first or last point,
    // which comes back as a single piece equal to the whole line.
    bool crossed = false;
    std::vector<MAP_COORDPT> crossings;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const MAP_COORDPT a = line[k], b = line[k + 1];
        // Crossings are gathered for each segment separately. A corner shared by two edges is
        // found twice but kept once, and sorting is needed because the edges come in outline
        // order, not in the order the line meets them.
        crossings.clear();
        if (!Same(a, b)) {
            const Linesegment s{a.x, a.y, b.x, b.y};
            for (const Linesegment &e : edges) {
                MAP_COORDPT p{};
                if (LinesegmentIntersection(&s, &e, &p) &&
                    std::none_of(crossings.begin(), crossings.end(),
                                 [&](MAP_COORDPT q) { return Same(p, q); }))
                    crossings.push_back(p);
            }
            // In order along the segment (its projection, exact in 128 bits).
            const Wide dx = Wide(b.x) - a.x, dy = Wide(b.y) - a.y;
            const auto along = [&](MAP_COORDPT p) { return (Wide(p.x) - a.x) * dx + (Wide(p.y) - a.y) * dy; };
            std::sort(crossings.begin(), crossings.end(),
                      [&](MAP_COORDPT p, MAP_COORDPT q) { return along(p) < along(q); });
        }
        for (const MAP_COORDPT &p : crossings) {
            crossed = true;
            // A crossing on the point just written (a vertex of the line on
            // the outline) splits there once.
            if (Same(split.back().point, p))
                split.back().crossing = true;
            else
                split.push_back(
                    {p, true, Same(p, b) ? zAt(k + 1) : HeightAlong(a, zAt(k), b, zAt(k + 1), p)});
        }
        // The end point is left out when a crossing has just written it. With no crossings it is
        // always written, so a vertex repeated in the line stays repeated in its piece.
        if (crossings.empty() || !Same(split.back().point, b))
            split.push_back({b, false, zAt(k + 1)});
    }
    if (!crossed)
        return {};
    std::vector<PointList> pieces;
    PointList piece;
    HeightList pieceZ;
    for (size_t i = 0; i < split.size(); ++i) {
        piece.push_back(split[i].point);
        pieceZ.push_back(split[i].z);
        // A line from (0,0) to (10,0) crossed at x = 4 and x = 7 gives the pieces 0 to 4, 4 to 7
        // and 7 to 10. Each closed piece hands its last point and height to the next; after a
        // crossing at the very end, the leftover single point is never stored.
        if (split[i].crossing || i + 1 == split.size()) {
            if (piece.size() > 1) {
                pieces.push_back(piece);
                if (pieceHeights)
                    pieceHeights->push_back(withHeights ? pieceZ : HeightList{});
            }
            piece = {split[i].point};
            pieceZ = {split[i].z};
        }
    }
    return pieces;
}

int HandleListToBlock(HGLOBAL *block, uint32_t *count, const OBJHANDLE *handles, uint32_t n)
{
    if (!block || !count)
        return 0;
    // The outs are not written for an empty list, so a caller that wants them zero clears them
    // first. Otherwise they are set only once all handles are in the block.
    if (n == 0)
        return 1;
    HGLOBAL list = 0;
    uint32_t made = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (!HandleListAppend(handles[i], &list, &made)) {
            if (list)
                GlobalFree(list);
            return 0;
        }
    *block = list;
    *count = made;
    return 1;
}

bool ReadPointSet(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, PointList &out)
{
    PointSetAccess access;
    // On failure out keeps its content. An object of the right class without points is a success
    // with an empty list, so callers that need points check for that themselves.
    if (!object || GetOBJectClassID(kernel, object) != classId || !LockPointSet(kernel, object, access))
        return false;
    out.clear();
    for (uint32_t i = 0; i < access.count; ++i)
        out.push_back(access.at(i));
    return true;
}

bool CreatePointSets(HWND window, uint16_t classId, const std::vector<PointList> &lists,
                     std::vector<OBJHANDLE> &made, const std::vector<HeightList> *heights)
{
    _WNDRES *rec = GetWndRes(window);
    const size_t first = made.size();
    for (size_t i = 0; i < lists.size(); ++i) {
        const PointList &points = lists[i];
        const HeightList *z = heights && i < heights->size() ? &(*heights)[i] : nullptr;
        HeightPoints write;
        write.heights = z && !z->empty() && z->size() == points.size();
        for (size_t k = 0; k < points.size(); ++k)
            write.points.push_back({points[k].x, points[k].y, write.heights ? (*z)[k] : 0});
        OBJHANDLE h = 0;
        if (!WritePointsWithHeights(window, &h, classId, write))
            h = 0;
        // Rolls back only what this call added: entries before first belong to the caller, who may
        // still need them. The window must have a record here, which the callers have checked
        // beforehand.
        if (!h) {
            for (size_t k = first; k < made.size(); ++k)
                OBJectDelete(rec->kernel, made[k]);
            made.resize(first);
            return false;
        }
        made.push_back(h);
    }
    return true;
}

namespace {

// The common road of both polyline cuts.
int CutPolyline(HWND window, OBJHANDLE *polyline, OBJHANDLE *cutter, uint16_t cutterClass, HGLOBAL *list1,
                uint32_t *count1, HGLOBAL *list2, uint32_t *count2)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !polyline || !cutter)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    PointList line, outline;
    HeightList heights;
    if (GetOBJectClassID(kernel, *polyline) != CLASS_POLYLINE ||
        !ReadPointSet(kernel, *cutter, cutterClass, outline))
        return 0;
    // The line is read with its heights so that the pieces can carry them; the cutter above gives
    // only its plan points, as its heights play no part.
    const HeightPoints read = PointsWithHeights(window, *polyline, CLASS_POLYLINE);
    for (const MAP3D_COORDPT &p : read.points) {
        line.push_back({p.x, p.y});
        if (read.heights)
            heights.push_back(p.z);
    }
    // The outs say nothing of an earlier call, also when nothing is cut.
    for (auto [list, count] : {std::pair{list1, count1}, std::pair{list2, count2}})
        if (list && count) {
            *list = 0;
            *count = 0;
        }
    // Equal or degenerate outlines are a finished cut without pieces, not a failure, and the outs
    // are already zero by then.
    if (SetOfLinesegmentEqual(kernel, *polyline, *cutter) || SetOfLinesegmentDegenerate(kernel, *polyline) ||
        SetOfLinesegmentDegenerate(kernel, *cutter))
        return 1;
    std::vector<HeightList> pieceHeights;
    const std::vector<PointList> pieces = SplitPolylineAtEdges(
        line, OutlineEdges(outline, cutterClass == CLASS_POLYGON), &heights, &pieceHeights);
    if (pieces.empty())
        return 1;
    std::vector<OBJHANDLE> made;
    if (!CreatePointSets(window, CLASS_POLYLINE, pieces, made, &pieceHeights))
        return 0;
    // CreatePointSets has succeeded by now and no longer takes anything back, so a failing list
    // block means deleting the pieces here. Without list1 or count1 the pieces stay in the layer
    // and are not reported.
    if (list1 && count1 && !HandleListToBlock(list1, count1, made.data(), uint32_t(made.size()))) {
        for (OBJHANDLE h : made)
            OBJectDelete(kernel, h);
        return 0;
    }
    return 1;
}

} // namespace

int CutPolylineByPolygon(HWND window, OBJHANDLE *polyline, int, OBJHANDLE *polygon, int, HGLOBAL *list1,
                         uint32_t *count1, HGLOBAL *list2, uint32_t *count2)
{
    // The class also closes the outline, so the edge from the polygon's last point to its first
    // cuts as well.
    return CutPolyline(window, polyline, polygon, CLASS_POLYGON, list1, count1, list2, count2);
}

int CutPolylineByPolyline(HWND window, int, OBJHANDLE *polyline, int, OBJHANDLE *cutter, int, HGLOBAL *list1,
                          uint32_t *count1, HGLOBAL *list2, uint32_t *count2)
{
    // The cutter stays open, with no edge from its last point back to its first. The mode and
    // counts are ignored: one handle is read through each pointer.
    return CutPolyline(window, polyline, cutter, CLASS_POLYLINE, list1, count1, list2, count2);
}

int CutPolylineByPolylineOperation(HWND window, OBJHANDLE *polyline, int polylineCount, OBJHANDLE *cutter,
                                   int cutterCount, HGLOBAL *list1, uint32_t *count1, HGLOBAL *list2,
                                   uint32_t *count2)
{
    return CutPolylineByPolyline(window, 0, polyline, polylineCount, cutter, cutterCount, list1, count1,
                                 list2, count2);
}
