/*
 * Reorients polygons in place, combines objects into new polygons through the Boolean engine, and
 * builds the cut of one polygon by another on that. ObjectsTopologyRequest is the centre: it
 * gathers the objects, packs them into two operands, runs the engine and turns the rings of the
 * result into objects. CutPolygonByPolygon calls it twice, for the intersection and then the
 * difference, and collects both in one handle list that it deletes again on failure.
 * CutPolygonByPolygonOperation puts the PolygonsOverlap test in front of that. PolygonRecreate
 * stands apart and only rewrites the points of one object as a new polygon.
 */
#include "engine/polygon/cutting/polygon_overlay.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/polygon/cutting/cutting_tools.h"
#include "engine/polygon/cutting/polyline_cut.h"
#include "engine/polygon/cutting/vertex_ring.h"
#include "engine/polygon/polygon_logical.h"

#include <algorithm>
#include <memory>

namespace {

using Wide = __int128;

// Twice the signed area, counter-clockwise positive (y up), exact.
Wide SignedArea2(const PointSetAccess &access)
{
    // Shoelace sum, with the modulo closing the ring. The square (0,0), (2,0), (2,2), (0,2) gives
    // 0 + 4 + 4 + 0 = 8, twice its area of 4; the same points backwards give -8.
    Wide sum = 0;
    for (uint32_t i = 0; i < access.count; ++i) {
        const MAP_COORDPT a = access.at(i), b = access.at((i + 1) % access.count);
        sum += Wide(a.x) * b.y - Wide(b.x) * a.y;
    }
    return sum;
}

// Needs at least one point: the count is unsigned, so count - 1 would wrap round on an empty set.
// The caller asks for more than one.
void ReverseInPlace(const PointSetAccess &access)
{
    for (uint32_t i = 0, j = access.count - 1; i < j; ++i, --j) {
        const MAP_COORDPT p = access.at(i), q = access.at(j);
        const int32_t zp = access.z(i), zq = access.z(j);
        access.put(i, q);
        access.put(j, p);
        access.putZ(i, zq);
        access.putZ(j, zp);
    }
}

std::vector<OBJHANDLE> RequestObjects(HWND window, OBJHANDLE first, OBJHANDLE second, int mode,
                                      uint32_t flags)
{
    std::vector<OBJHANDLE> objects;
    // TOPOLOGY_OBJECTS_GIVEN wins when several flags are set, and without a known flag the list
    // stays empty. The order counts in the combining modes, where the first usable entry becomes
    // operand a.
    if (flags & TOPOLOGY_OBJECTS_GIVEN) {
        objects.push_back(first);
        if (mode == TOPOLOGY_COMBINE || mode == TOPOLOGY_COMBINE_PAIR)
            objects.push_back(second);
    } else if (flags & (TOPOLOGY_OBJECTS_SELECTED | TOPOLOGY_OBJECTS_SELECTED_AND_FIRST)) {
        objects = SelectionHandles(window, 1);
        if (flags & TOPOLOGY_OBJECTS_SELECTED_AND_FIRST)
            objects.push_back(first);
    }
    return objects;
}

// One operand of the Boolean engine: rings of map points.
struct Operand {
    std::vector<PlgList> points;
    std::vector<PlgListWithNumPoints> rings;

    void add(const PointList &ring)
    {
        // The ring is noted before its points go in, because points.size() is its start index at
        // that moment. Rings of 4 and then 3 points become {0, 4} and {4, 3}.
        rings.push_back({int32_t(points.size()), int32_t(ring.size())});
        for (const MAP_COORDPT &p : ring)
            points.push_back({p.x, p.y});
    }
    PlgOpResult set() { return {rings.data(), points.data(), int32_t(points.size()), int32_t(rings.size())}; }
};

} // namespace

int ObjectsTopologyRequest(HWND window, OBJHANDLE first, OBJHANDLE second, std::vector<OBJHANDLE> *made,
                           int mode, int operation, uint32_t flags)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const std::vector<OBJHANDLE> objects = RequestObjects(window, first, second, mode, flags);

    if (mode == TOPOLOGY_COUNTER_CLOCKWISE || mode == TOPOLOGY_CLOCKWISE) {
        bool any = false;
        for (OBJHANDLE h : objects) {
            PointSetAccess access;
            if (!h || GetOBJectClassID(kernel, h) != CLASS_POLYGON || !LockPointSet(kernel, h, access))
                continue;
            // Set for a polygon that already runs the right way too, so the result tells that a
            // polygon took part, not that one was reversed. A ring of zero area has no orientation
            // and stays as it is.
            any = true;
            const Wide area = SignedArea2(access);
            if (access.count > 1 && (mode == TOPOLOGY_COUNTER_CLOCKWISE ? area < 0 : area > 0))
                ReverseInPlace(access);
        }
        return any ? 1 : 0;
    }
    if (mode != TOPOLOGY_COMBINE && mode != TOPOLOGY_COMBINE_PAIR)
        return 0;
    int code = 0;
    if (operation == TOPOLOGY_INTERSECTION)
        code = PLG_INTERSECTION;
    else if (operation == TOPOLOGY_DIFFERENCE)
        code = PLG_A_MINUS_B;
    else
        return 0;

    Operand a, b;
    size_t taking = 0;
    for (OBJHANDLE h : objects) {
        PointList points;
        if (ReadPointSet(kernel, h, CLASS_POLYLINE, points)) {
            // The loop below appends the inner points backwards: P0 P1 P2 P3 gains P2 and P1, and
            // the ring's closing edge leads back to P0. A line of two points gains nothing, as its
            // closing edge is already the way back.
            if (points.size() < 2)
                continue;
            // A polyline takes part as the ring that runs there and back.
            for (size_t k = points.size() - 1; k-- > 1;)
                points.push_back(points[k]);
        } else if (!ReadPointSet(kernel, h, CLASS_POLYGON, points) || points.size() < 2) {
            continue;
        }
        (taking++ == 0 ? a : b).add(points);
    }
    if (taking == 0)
        return 0;
    // These sets point into the vectors of a and b, so they are taken only after the last add,
    // which may move the storage. With a single object taking part, b is an empty operand.
    const PlgOpResult setA = a.set(), setB = b.set();
    PlgOpStatus status = PLG_OP_OK;
    const std::unique_ptr<PlgOpResult, void (*)(PlgOpResult *)> result(
        main_polygon_logical(&setA, &setB, code, &status), DeletePlgOpResult);
    // A partial answer is not the operation's answer: nothing is made.
    if (status != PLG_OP_OK || !result)
        return 0;
    std::vector<PointList> rings;
    for (int32_t r = 0; r < result->numPolygons; ++r) {
        const PlgListWithNumPoints &ring = result->polygons[r];
        PointList points;
        for (int32_t k = 0; k < ring.numPoints; ++k)
            points.push_back({result->points[ring.firstPoint + k].x, result->points[ring.firstPoint + k].y});
        if (points.size() >= 3)
            rings.push_back(std::move(points));
    }
    // A list of its own, so that *made grows only when every ring became an object. No rings at
    // all is still a success; CutPolygonByPolygon recognises an empty intersection by that.
    std::vector<OBJHANDLE> created;
    if (!CreatePointSets(window, CLASS_POLYGON, rings, created))
        return 0;
    if (made)
        made->insert(made->end(), created.begin(), created.end());
    return 1;
}

int PolygonsOverlap(HWND window, int, OBJHANDLE a, OBJHANDLE b)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !a || !b || SetOfLinesegmentEqual(rec->kernel, a, b))
        return 0;
    PointList pa, pb;
    if (!ReadPointSet(rec->kernel, a, CLASS_POLYGON, pa) ||
        !ReadPointSet(rec->kernel, b, CLASS_POLYGON, pb) || pb.empty())
        return 0;
    const std::vector<Linesegment> ea = OutlineEdges(pa, true), eb = OutlineEdges(pb, true);
    for (const Linesegment &s : ea)
        for (const Linesegment &t : eb) {
            MAP_COORDPT p{};
            if (LinesegmentIntersection(&s, &t, &p))
                return 1;
        }
    // No edges meet here, so b's outline lies wholly on one side of a's outline and one of its
    // points decides for all.
    return PolygonContainsPoint(rec->kernel, a, &pb.front()) ? 1 : 0;
}

int CutPolygonByPolygon(HWND window, int, OBJHANDLE a, OBJHANDLE b, HGLOBAL *list1, uint32_t *count1,
                        HGLOBAL *list2, uint32_t *count2, int *noOverlap)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !a || !b)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    if (GetOBJectClassID(kernel, a) != CLASS_POLYGON || GetOBJectClassID(kernel, b) != CLASS_POLYGON)
        return 0;
    if (list2 && count2) {
        *list2 = 0;
        *count2 = 0;
    }
    if (SetOfLinesegmentEqual(kernel, a, b))
        return 1;
    std::vector<OBJHANDLE> pieces;
    // Needed from the second request on: a failing request takes back its own polygons, but those
    // of the finished intersection are still in pieces.
    const auto fail = [&] {
        for (OBJHANDLE h : pieces)
            OBJectDelete(kernel, h);
        return 0;
    };
    if (!ObjectsTopologyRequest(window, a, b, &pieces, TOPOLOGY_COMBINE_PAIR, TOPOLOGY_INTERSECTION,
                                TOPOLOGY_OBJECTS_GIVEN))
        return fail();
    // Must come before the difference, which for polygons without common area would yield a itself
    // as a piece.
    if (pieces.empty()) {
        if (noOverlap)
            *noOverlap = 1;
        return 1;
    }
    if (!ObjectsTopologyRequest(window, a, b, &pieces, TOPOLOGY_COMBINE_PAIR, TOPOLOGY_DIFFERENCE,
                                TOPOLOGY_OBJECTS_GIVEN))
        return fail();
    if (list1 && count1 && !HandleListToBlock(list1, count1, pieces.data(), uint32_t(pieces.size())))
        return fail();
    return 1;
}

int CutPolygonByPolygonOperation(HWND window, OBJHANDLE *polygon, int, OBJHANDLE *cutter, int, HGLOBAL *list1,
                                 uint32_t *count1, HGLOBAL *list2, uint32_t *count2)
{
    if (!polygon || !cutter)
        return 0;
    // PolygonsOverlap gives 0 both for no overlap and for a window without a record; the second
    // look at the record tells success without pieces from failure.
    if (!PolygonsOverlap(window, 0, *polygon, *cutter))
        return GetWndRes(window) ? 1 : 0;
    int noOverlap = 0;
    return CutPolygonByPolygon(window, 0, *polygon, *cutter, list1, count1, list2, count2, &noOverlap);
}

int PolygonRecreate(HWND window, OBJHANDLE *object, int deleteOld)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !object || !*object)
        return 0;
    // Any point set gives its points (a polyline becomes its closed ring),
    // with their heights when it carries them.
    const HeightPoints read = PointSetHeightPoints(rec->kernel, *object);
    if (read.points.empty())
        return 0;
    PointList points;
    HeightList heights;
    for (const MAP3D_COORDPT &p : read.points) {
        points.push_back({p.x, p.y});
        if (read.heights)
            heights.push_back(p.z);
    }
    const std::vector<HeightList> pieceHeights{heights};
    std::vector<OBJHANDLE> made;
    if (!CreatePointSets(window, CLASS_POLYGON, {points}, made, &pieceHeights))
        return 0;
    // The old object goes only after the new one exists, so a failure leaves it and *object
    // untouched. One list was asked for, so made holds exactly one handle.
    if (deleteOld)
        OBJectDelete(rec->kernel, *object);
    *object = made.front();
    return 1;
}
