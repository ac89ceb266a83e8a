// Point-in-polygon, polygon area in ground units and ring corners.
#include "engine/geometry/integer_math.h"
#include "engine/geometry/point_set.h"
#include "engine/geometry/ring_walk.h"
#include "engine/editing/set_geometry.h"

#include "engine/kernel/graph_classes.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Null pointers and rings of fewer than three points give 0. The lambda feeds a plain array to the
// same ring walk that PolygonContainsPoint uses, so both treat points on an edge alike.
int PointRingContainsPoint(const MAP_COORDPT *points, uint32_t n, const MAP_COORDPT *point)
{
    if (!points || !point || n < 3)
        return 0;
    return ring_walk::RingContains(n, *point, [points](uint32_t k) { return points[k]; });
}

int PolygonContainsPoint(OBJectKernel *kernel, OBJHANDLE polygon, const MAP_COORDPT *point)
{
    PointSetAccess a;
    if (!point || !LockPointSet(kernel, polygon, a) || a.count < 3)
        return 0;
    const MAP_COORDRECT r = a.bound();
    // The rectangle's own edges pass this test, so a point lying on them is still decided by the
    // ring walk.
    if (point->x < r.x1 || point->x > r.x2 || point->y < r.y1 || point->y > r.y2)
        return 0;
    return ring_walk::RingContains(a.count, *point, [&a](uint32_t k) { return a.at(k); });
}

PreparedRing PolygonPrepared(OBJectKernel *kernel, OBJHANDLE polygon)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, polygon, a) || a.count < 3)
        return {};
    std::vector<MAP_COORDPT> ring(a.count);
    for (uint32_t i = 0; i < a.count; ++i)
        ring[i] = a.at(i);
    const MAP_COORDRECT r = a.bound();
    return PreparedRing(ring.data(), a.count, &r);
}

// Gives -1 when the set or the window's view can't be reached; a computed area is never negative,
// because its sign is dropped.
double PolygonAreaInUnits(OBJectKernel *kernel, OBJHANDLE polygon)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, polygon, a))
        return -1.0;
    const _WNDRES *rec = GetWndRes(GetOBJectWnd(kernel, polygon));
    if (!rec || !rec->displayView)
        return -1.0;
    const double area = std::fabs(PointSetArea(a));
    const PresentationManager *view = rec->displayView;
    if (view->projection.baseKind != UNIT_ANGLE)
        return area;
    // The points are in the map's base unit: its factor turns them into
    // degrees. A view shown in metres keeps angular points all the same.
    const auto angular = [](int id) {
        // The factor must be above zero because the area is divided by it below.
        const tagUnitInfo *u = FindUnitInfo(id);
        return u && (u->kind & UNIT_ANGLE) && u->factor > 0 ? u : nullptr;
    };
    const tagUnitInfo *unit = angular(view->projection.baseUnit);
    if (!unit)
        unit = angular(view->projection.transformedUnit);
    if (!unit)
        return area;
    const double f = unit->factor, radian = M_PI / 180.0, earth = 6378137.0;
    const MAP_COORDRECT r = a.bound();
    // Widened before adding, since two large 32-bit coordinates could overflow.
    const double mid = double((int64_t(r.y1) + r.y2) / 2);
    // An area holds two coordinates, so it is divided by the factor twice; the cosine of the
    // middle latitude narrows the east-west extent. With a factor of 1000000, a one-degree square
    // centred on the equator has area 1e12 and gives about 1.24e10 square metres.
    return std::cos(mid / f * radian) * (area / f * radian / f * radian) * earth * earth;
}

// Picks the smallest x, then the smallest y; among equal points the first index stays.
int32_t PointArrayLowestIndex(const MAP_COORDPT *points, int32_t n)
{
    if (!points || n < 1)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
        if (points[i].x < points[best].x || (points[i].x == points[best].x && points[i].y < points[best].y))
            best = i;
    return best;
}

// Passes over vertices in a straight run. From index 0 of (0,0), (5,0), (10,0), (10,10), stepping
// forward, vertex 1 has determinant 0 and vertex 2 has 50, so 2 is returned.
int32_t PointRingNextCorner(const MAP_COORDPT *points, int32_t index, int32_t n, int32_t step)
{
    if (!points || n <= 0)
        return -1;
    if (index < 0 || index >= n)
        return -1;
    if (n == 1)
        return index;
    step = step < 0 ? -1 : 1;
    // The remainder of a negative number is negative, hence the added n: -1 with n = 4 becomes 3.
    const auto wrap = [n](int64_t i) { return int32_t(((i % n) + n) % n); };
    int32_t j = index;
    for (int32_t walked = 0; walked < n; ++walked) {
        const int32_t k = wrap(int64_t(j) + step), next = wrap(int64_t(k) + step);
        const int64_t ax = int64_t(points[k].x) - points[j].x, ay = int64_t(points[k].y) - points[j].y;
        const int64_t bx = int64_t(points[next].x) - points[k].x, by = int64_t(points[next].y) - points[k].y;
        if (DetSgn64(ax, ay, bx, by) != 0)
            return k;
        j = k;
        if (j == index)
            break;
    }
    // No turn was found all the way round, so the start is returned.
    return index;
}
