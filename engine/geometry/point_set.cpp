/*
 * Reads and edits the vertices of polygon and polyline objects: boxes, lookups, ends, edges and
 * single-vertex moves. Point access starts in LockPointSet, which checks the class and fills a
 * PointSetAccess with the record stride and a count that fits the data. Index lookups test the
 * object's bounding box before they scan, so SetOfLinesegmentSetPoint updates that box with the
 * vertex it writes. ObjectSetVertexWhole builds on both to move the repeated vertices of a polygon
 * together.
 */
#include "engine/geometry/point_set.h"

#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"

#include <algorithm>
#include <cstdlib>

bool IsPointSetClass(uint16_t classId) { return classId == CLASS_POLYGON || classId == CLASS_POLYLINE; }

// Keeps the copy in this access and the stored field in step and refreshes the stored capacity
// from room. Points and bounding box stay untouched, so a caller that changes the points sets the
// box itself.
void PointSetAccess::setCount(uint32_t n)
{
    count = n;
    StoreField<uint32_t>(fixed, PS_COUNT, n);
    StoreField<uint32_t>(fixed, PS_CAPACITY, room);
}

// On failure the access keeps its earlier contents, so callers use it only after a true result.
bool LockPointSet(OBJectKernel *kernel, OBJHANDLE object, PointSetAccess &access)
{
    if (!kernel || !object || !IsPointSetClass(GetOBJectClassID(kernel, object)))
        return false;
    char *fixed = GraphHeadLock(kernel, object, PS_FIXED_SIZE);
    if (!fixed)
        return false;
    access.fixed = fixed;
    access.data = DataSpaceBegin(fixed);
    // The low flag bit makes each point record 4 bytes longer than its two 32-bit coordinates.
    access.stride = (LoadField<uint16_t>(fixed, PS_ZFLAGS) & 1) ? 12 : 8;
    access.room = DataSpaceSize(kernel, object) / access.stride;
    // A stored count beyond the data is cut: 100 data bytes at stride 12 give room for 8 points,
    // so a count of 10 reads as 8.
    access.count = std::min(LoadField<uint32_t>(fixed, PS_COUNT), access.room);
    return true;
}

MAP_COORDRECT PointSetBounds(const PointSetAccess &access)
{
    if (access.count == 0)
        return kEmptyBoundRect;
    // From the first point: the empty rectangle's starting maximum lies
    // above the smallest coordinate.
    const MAP_COORDPT first = access.at(0);
    MAP_COORDRECT r{first.x, first.y, first.x, first.y};
    for (uint32_t i = 1; i < access.count; ++i) {
        const MAP_COORDPT p = access.at(i);
        r.x1 = std::min(r.x1, p.x);
        r.y1 = std::min(r.y1, p.y);
        r.x2 = std::max(r.x2, p.x);
        r.y2 = std::max(r.y2, p.y);
    }
    return r;
}

// Works the box out from the points and does not store it in the object. On failure the rectangle
// is left as it was.
MAP_COORDRECT *SetOfLinesegmentCalculateBR(OBJectKernel *kernel, OBJHANDLE object, MAP_COORDRECT *rect)
{
    PointSetAccess a;
    if (!rect || !LockPointSet(kernel, object, a))
        return nullptr;
    *rect = PointSetBounds(a);
    return rect;
}

// Drops the result, so a caller that must notice a failure presets the rectangle or calls
// SetOfLinesegmentCalculateBR.
void PointSetBoundRect(OBJectKernel *kernel, OBJHANDLE object, MAP_COORDRECT *rect)
{
    SetOfLinesegmentCalculateBR(kernel, object, rect);
}

// -1 means no point set could be locked; an empty one gives 0.
int32_t SetOfLinesegmentPointsCount(OBJectKernel *kernel, OBJHANDLE object)
{
    PointSetAccess a;
    return LockPointSet(kernel, object, a) ? int32_t(std::min<uint32_t>(a.count, INT32_MAX)) : -1;
}

MAP_COORDPT *SetOfLinesegmentPointGet(OBJectKernel *kernel, OBJHANDLE object, int32_t index,
                                      MAP_COORDPT *point)
{
    PointSetAccess a;
    if (!point || !LockPointSet(kernel, object, a) || a.count == 0)
        return nullptr;
    // -1 stands for the last point; other negative indexes fail below. The count is known to be
    // above 0 here, so the subtraction cannot wrap.
    if (index == -1)
        index = int32_t(a.count - 1);
    if (index < 0 || uint32_t(index) >= a.count)
        return nullptr;
    *point = a.at(uint32_t(index));
    return point;
}

namespace {

// Inclusive, and nothing lies in an empty (inverted) rectangle.
bool inside(const MAP_COORDRECT &r, const MAP_COORDPT &p, int64_t margin)
{
    // The 64-bit margin widens the sums, so a box edge at the 32-bit limit does not overflow.
    return p.x >= r.x1 - margin && p.x <= r.x2 + margin && p.y >= r.y1 - margin && p.y <= r.y2 + margin;
}

int32_t vertexIndex(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point, int64_t margin)
{
    PointSetAccess a;
    // The box test spares the scan for points far off. It relies on the object's box being
    // current: a vertex outside it by more than the margin is not found.
    if (!point || !LockPointSet(kernel, object, a) || a.count == 0 || !inside(a.bound(), *point, margin))
        return -1;
    return SetOfLinesegmentFindPoint(a, point, 0);
}

} // namespace

// Returns the first exact match from start on; a negative start counts as 0. To find further
// copies of a point, call again with the last result plus 1.
int32_t SetOfLinesegmentFindPoint(const PointSetAccess &access, const MAP_COORDPT *point, int32_t start)
{
    if (!point || !access.fixed)
        return -1;
    for (uint32_t i = uint32_t(std::max(start, 0)); i < access.count; ++i) {
        const MAP_COORDPT p = access.at(i);
        if (p.x == point->x && p.y == point->y)
            return int32_t(i);
    }
    return -1;
}

int32_t SetOfLinesegmentPointIndex(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point)
{
    return vertexIndex(kernel, object, point, 0);
}

// The margin of 2 loosens only the box test. The match itself stays exact, so a point one unit
// beside a vertex still gives -1.
int32_t SetOfLinesegmentOwnsPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point)
{
    return vertexIndex(kernel, object, point, 2);
}

int SetOfLinesegmentIsEndPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point)
{
    PointSetAccess a;
    if (!point || !LockPointSet(kernel, object, a) || a.count == 0)
        return 0;
    const MAP_COORDPT f = a.at(0), l = a.at(a.count - 1);
    return CoordPtEqual(f, *point) || CoordPtEqual(l, *point);
}

int SetOfLinesegmentCommonEndPoint(OBJectKernel *kernel, OBJHANDLE a, OBJHANDLE b, MAP_COORDPT *point)
{
    PointSetAccess pa, pb;
    if (!LockPointSet(kernel, a, pa) || !LockPointSet(kernel, b, pb) || pa.count == 0 || pb.count == 0)
        return 0;
    // Pairs are tried in this order and the first match wins, so two lines that share both ends
    // report the first point of a.
    const MAP_COORDPT ends[4][2] = {{pa.at(0), pb.at(0)},
                                    {pa.at(0), pb.at(pb.count - 1)},
                                    {pa.at(pa.count - 1), pb.at(0)},
                                    {pa.at(pa.count - 1), pb.at(pb.count - 1)}};
    for (const auto &e : ends)
        if (CoordPtEqual(e[0], e[1])) {
            if (point)
                *point = e[0];
            return 1;
        }
    return 0;
}

// With fewer than two points the segment is left unchanged, and nothing tells the caller so.
void SetOfLinesegmentFirstLinesegment(OBJectKernel *kernel, OBJHANDLE object, Linesegment *segment)
{
    PointSetAccess a;
    if (!segment || !LockPointSet(kernel, object, a) || a.count < 2)
        return;
    const MAP_COORDPT p = a.at(0), q = a.at(1);
    LinesegmentPointsSet(segment, &p, &q);
}

// Steps the index first, then reads the edge from that point to the next. Start with -1 for edge
// 0, or with 0 after SetOfLinesegmentFirstLinesegment. Five points give edges 0 to 3, then 0 is
// returned; the closing edge from last to first is not visited.
int SetOfLinesegmentNextLinesegment(OBJectKernel *kernel, OBJHANDLE object, int32_t *index,
                                    Linesegment *segment)
{
    PointSetAccess a;
    if (!index || !LockPointSet(kernel, object, a))
        return 0;
    const int64_t i = int64_t(*index) + 1;
    *index = int32_t(std::min<int64_t>(i, INT32_MAX));
    // The signed 64-bit count makes an empty set compare against -1 instead of a huge unsigned
    // value.
    if (i < 0 || i >= int64_t(a.count) - 1)
        return 0;
    const MAP_COORDPT p = a.at(uint32_t(i)), q = a.at(uint32_t(i + 1));
    if (segment)
        LinesegmentPointsSet(segment, &p, &q);
    return 1;
}

// Tests each axis by itself, so the reach is a square: with tolerance 2, (0,0) and (2,2) are near,
// (0,0) and (3,0) are not. Equal points are near even with a negative tolerance.
int CoordPtNear(MAP_COORDPT a, MAP_COORDPT b, int32_t tolerance)
{
    if (CoordPtEqual(a, b))
        return 1;
    return std::llabs(int64_t(a.x) - b.x) <= tolerance && std::llabs(int64_t(a.y) - b.y) <= tolerance;
}

// Tests the handle for non-zero only; neither the kernel nor the object's class is looked at.
int PolylineHandleValid(OBJectKernel *, OBJHANDLE object) { return object != 0; }

// ---- edges at a point -------------------------------------------------------

int SetOfLinesegmentGetEdges(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point,
                             const MAP_COORDPT *near1, const MAP_COORDPT *near2, Linesegment *edge1,
                             Linesegment *edge2)
{
    // Results: 2 at an inner vertex, 1 at the first or last vertex, 3 at an edge's midpoint, 0 for
    // none. Both edges run from the neighbour to the point, so their second end is the shared one.
    PointSetAccess a;
    if (!point || !edge1 || !edge2 || !LockPointSet(kernel, object, a) || a.count < 2)
        return 0;
    const uint32_t n = a.count;
    const int32_t found = SetOfLinesegmentOwnsPoint(kernel, object, point);
    if (found >= 0) {
        const uint32_t i = uint32_t(found);
        const MAP_COORDPT v = a.at(i);
        MAP_COORDPT p1, p2;
        int result = 1;
        if (i > 0 && i < n - 1) {
            p1 = a.at(i - 1);
            p2 = a.at(i + 1);
            result = 2;
        } else if (i == n - 1) {
            // At an end vertex edge1 takes the stored neighbour and edge2 wraps round to the
            // opposite end of the list, for polylines as well.
            p1 = a.at(n - 2);
            p2 = a.at(0);
        } else {
            p1 = a.at(1);
            p2 = a.at(n - 1);
        }
        LinesegmentPointsSet(edge1, &p1, &v);
        LinesegmentPointsSet(edge2, &p2, &v);
        return result;
    }
    if (!near1 && !near2)
        return 0;
    // The near point closer to the click (Chebyshev distance; the second on a
    // tie).
    auto distance = [&](const MAP_COORDPT *q) {
        return std::max(std::llabs(int64_t(q->x) - point->x), std::llabs(int64_t(q->y) - point->y));
    };
    // The null cases come first because distance reads through its argument.
    const MAP_COORDPT *chosen = !near1                              ? near2
                                : !near2                            ? near1
                                : distance(near1) < distance(near2) ? near1
                                                                    : near2;
    for (uint32_t j = 0; j < n; ++j) {
        // The modulo adds the closing edge: with 4 points, j = 3 pairs point 3 with point 0.
        const MAP_COORDPT p = a.at(j), q = a.at((j + 1) % n);
        const Linesegment e{p.x, p.y, q.x, q.y};
        MAP_COORDPT mid;
        LinesegmentMedian(&e, &mid);
        // The chosen point must equal the truncated midpoint exactly: the edge (0,0)-(5,0) matches
        // (2,0) only.
        if (CoordPtEqual(mid, *chosen)) {
            LinesegmentPointsSet(edge1, &p, chosen);
            LinesegmentPointsSet(edge2, &q, chosen);
            return 3;
        }
    }
    return 0;
}

int ObjectGetEdges(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point, const MAP_COORDPT *near1,
                   const MAP_COORDPT *near2, Linesegment *edge1, Linesegment *edge2, uint16_t classId)
{
    // The caller's class is only an early filter; the object's own class is checked again when it
    // is locked.
    if (!IsPointSetClass(classId))
        return 0;
    return SetOfLinesegmentGetEdges(kernel, object, point, near1, near2, edge1, edge2);
}

// ---- replacing one point ------------------------------------------------------

int SetOfLinesegmentSetPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point, int32_t index)
{
    PointSetAccess a;
    if (!point || !LockPointSet(kernel, object, a) || a.count == 0 || index < 0 || uint32_t(index) >= a.count)
        return 0;
    const MAP_COORDRECT before = a.bound();
    const MAP_COORDPT old = a.at(uint32_t(index));
    a.put(uint32_t(index), *point);
    // Moving a point inwards off a box side may shrink the box, which only a full scan can tell.
    // With x from 0 to 10, moving x = 10 to 7 rescans, while moving it to 12 just extends the box.
    const bool inwards =
        (old.x == before.x1 && point->x > before.x1) || (old.x == before.x2 && point->x < before.x2) ||
        (old.y == before.y1 && point->y > before.y1) || (old.y == before.y2 && point->y < before.y2);
    MAP_COORDRECT now = before;
    if (inwards) {
        now = PointSetBounds(a);
    } else {
        MAP_COORDPT p = *point;
        PtToBoundRect(&now, &p);
    }
    a.setBound(now);
    // Sent after the new box is set, with the old one as parameter so that the area left behind
    // can be redrawn. The pointer is to a local and ends with this call.
    SendOBJectMessage(kernel, object, object, 0, GRM_INVALIDATE, 0, LPARAM(&before));
    return 1;
}

int ObjectSetPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point, int32_t index,
                   uint16_t classId)
{
    if (!IsPointSetClass(classId))
        return 0;
    return SetOfLinesegmentSetPoint(kernel, object, point, index);
}

// Moves one vertex; in a polygon the other vertices at the same old position follow. If points 0
// and 4 coincide, moving point 0 moves point 4 too and the ring stays closed.
int ObjectSetVertexWhole(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point, int32_t index)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    MAP_COORDPT was{};
    // The old position is read before it is overwritten, as the loop below searches for it.
    // Negative indexes are refused here because SetOfLinesegmentPointGet would take -1 as the last
    // point.
    if (!point || !IsPointSetClass(cls) || index < 0 ||
        !SetOfLinesegmentPointGet(kernel, object, index, &was) ||
        !SetOfLinesegmentSetPoint(kernel, object, point, index))
        return 0;
    // An unchanged position must leave here: the loop below would find the same vertex again and
    // not end.
    if (cls != CLASS_POLYGON || CoordPtEqual(was, *point))
        return 1;
    // Each pass replaces one copy of the old position, so the search runs out of matches.
    for (int32_t i = SetOfLinesegmentOwnsPoint(kernel, object, &was); i >= 0;
         i = SetOfLinesegmentOwnsPoint(kernel, object, &was))
        SetOfLinesegmentSetPoint(kernel, object, point, i);
    return 1;
}
