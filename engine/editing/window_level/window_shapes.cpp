/*
 * Makes ellipses and circles as polygons, turns a polygon's ring to a wanted direction, and finds
 * objects by place: those under a point, and those enclosed by or touching given ones. The search
 * for a point descends recursively from the layers root and prunes by bounding rectangle before it
 * makes the exact test of each class. The search around objects puts them into a temporary group,
 * lets the collector work on that group and deletes it again. Each of these functions works on the
 * document that MapDoc finds for the window, except LegendContainsPoint, which takes the kernel
 * itself.
 */
#include "engine/editing/window_level/window_shapes.h"

#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/geometry/integer_math.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/object_wrappers.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/kernel/put_if_asked.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Short of the full circle by about 0.0000001 radians. More digits would move rounded points of
// very large ellipses.
constexpr double kTwoPi = 6.2831852;
constexpr double kDegree = 0.017453292222222222;

bool fits32(double v) { return std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX; }

// Swaps from both ends towards the middle, so an odd count leaves the middle point in place. The
// start index 0 for an empty set keeps count - 1 from wrapping round.
void reverse(const PointSetAccess &access)
{
    // Whole records: a height moves with its point.
    for (uint32_t i = 0, j = access.count ? access.count - 1 : 0; i < j; ++i, --j) {
        const MAP_COORDPT a = access.at(i), b = access.at(j);
        const int32_t za = access.z(i), zb = access.z(j);
        access.put(i, b);
        access.put(j, a);
        access.putZ(i, zb);
        access.putZ(j, za);
    }
}

// State of one search, shared by all levels of the recursion: the hits found so far and the number
// of members visited.
struct ContainSearch {
    OBJectKernel *kernel;
    MAP_COORDPT point;
    OBJHANDLE *out;
    int32_t capacity;
    int64_t hits = 0;
    uint64_t steps = 0;
    uint64_t limit;

    // Counts on after the array is full, so the caller learns how many objects there are and can
    // ask again with more room.
    void hit(OBJHANDLE object)
    {
        if (out && hits < capacity)
            out[hits] = object;
        ++hits;
    }

    // Tests the members of one container and calls itself for members that are lists. A container
    // that is not selectable hides everything below it, and a list is never a hit itself, just its
    // members are.
    void search(OBJHANDLE container, int depth)
    {
        if (depth > 64 || !SendOBJectMessage(kernel, container, container, 0, GRM_GETSELECTABLE, 0, 0))
            return;
        int32_t pos = -1;
        while (OBJHANDLE child = GetReference(kernel, container, REF_LAYER_MEMBER, &pos)) {
            // Steps are counted over the whole search, so membership links that form a ring end it
            // here, at the latest after as many visits as the document has objects plus one.
            if (++steps > limit)
                return;
            const MAP_COORDRECT r = ObjectBoundRect(kernel, child);
            // For a list this skips the whole subtree, so its rectangle has to cover its members.
            if (!GraphRectContainsPoint(&r, point.x, point.y))
                continue;
            const uint16_t cls = GetOBJectClassID(kernel, child);
            if (IsListClass(cls)) {
                search(child, depth + 1);
                continue;
            }
            if (!SendOBJectMessage(kernel, child, child, 0, GRM_GETSELECTABLE, 0, 0))
                continue;
            bool inside = false;
            switch (cls) {
            case CLASS_POLYGON:
                inside = PolygonContainsPoint(kernel, child, &point) != 0;
                break;
            case CLASS_POLYLINE:
                inside = SetOfLinesegmentOwnsPoint(kernel, child, &point) >= 0;
                break;
            case CLASS_TEXT:
                inside = true; // its rectangle holds the point
                break;
            case CLASS_LEGEND:
                // Polygons, polylines, texts and legends only: the drawn
                // results of a presentation belong to the objects they were
                // drawn for.
                inside = LegendContainsPoint(kernel, child, point.x, point.y) != 0;
                break;
            default:
                break;
            }
            if (inside)
                hit(child);
        }
    }
};

// Enclosed (flag COLLECT_ENCLOSED) or neighbouring (COLLECT_CROSSING)
// objects of the given ones, through a temporary group holding them.
int32_t collectAround(HWND window, const OBJHANDLE *objects, int32_t count, int32_t *found, void *result,
                      int32_t capacity, uint32_t flag)
{
    // Set first, so that every early return leaves a count of 0.
    PutIfAsked(found, 0);
    const MapDoc doc(window);
    if (!doc || !objects || count <= 0)
        return 0;
    const OBJHANDLE group = CreateOBJect(doc.kernel, CLASS_GROUP);
    if (!group)
        return 0;
    // A discarded object is gone from the map (kept, hidden, for its undo):
    // it encloses and touches nothing, and its links stay as the undo keeps
    // them.
    for (int32_t i = 0; i < count; ++i)
        if (doc.classOf(objects[i]) && IsOBJectInDocument(doc.kernel, objects[i]))
            InsertRefInPos(doc.kernel, group, REF_GROUP_MEMBER, objects[i], -1, -1);
    uint32_t n = 0;
    HGLOBAL list = 0;
    ObjectChildrenListCollect(window, group, REF_FILTER_FORWARD, flag, &n, &list);
    // The group served just for the collecting and must not stay in the document; the handle list
    // is a block of its own and is still needed below.
    OBJectDelete(doc.kernel, group);
    PutIfAsked(found, int32_t(n));
    // Ownership of the block passes to the caller here. Without a result pointer nobody could free
    // it, so it is freed at once and just the number is returned.
    if (capacity == 0) {
        if (result)
            *static_cast<HGLOBAL *>(result) = list;
        else if (list)
            GlobalFree(list);
        return int32_t(n);
    }
    int32_t copied = 0;
    // A negative capacity copies nothing and gives 0, though *found still holds the full count.
    if (result && capacity > 0) {
        copied = int32_t(std::min<uint32_t>(n, uint32_t(capacity)));
        auto *out = static_cast<OBJHANDLE *>(result);
        for (int32_t i = 0; i < copied; ++i)
            out[i] = HandleListAt(list, n, uint32_t(i));
    }
    if (list)
        GlobalFree(list);
    return copied;
}

} // namespace

extern "C" {

// Works in doubles and rounds each coordinate to the nearest whole number, halves upwards. The
// unrotated point is rounded first and turned about the centre afterwards: with centre (0, 0),
// radii 10 and 5 and a rotation of 90, the first point (10, 0) becomes (0, 10).
OBJHANDLE map_Ellipse_Create_AsPolygon(HWND window, int32_t x, int32_t y, int32_t radiusX, int32_t radiusY,
                                       uint32_t segments, double rotation)
{
    // More points than a polygon's data space can hold give no polygon.
    if (!MapDoc(window) || segments < 3 || !std::isfinite(rotation) ||
        uint64_t(segments) * sizeof(MAP_COORDPT) > uint64_t(INT32_MAX))
        return 0;
    std::vector<MAP_COORDPT> points;
    const double step = kTwoPi / segments;
    const double r = rotation * kDegree;
    const double cr = std::cos(r), sr = std::sin(r);
    for (uint32_t k = 0; k < segments; ++k) {
        const double a = k * step;
        double px = std::floor(x + std::cos(a) * radiusX + 0.5);
        double py = std::floor(y + std::sin(a) * radiusY + 0.5);
        if (rotation != 0.0) {
            const double rx = std::floor(cr * (px - x) - sr * (py - y) + x + 0.5);
            const double ry = std::floor(cr * (py - y) + sr * (px - x) + y + 0.5);
            px = rx;
            py = ry;
        }
        // Checked before the conversion, since turning a double outside the range into int32_t is
        // undefined.
        if (!fits32(px) || !fits32(py))
            return 0;
        const MAP_COORDPT p{int32_t(px), int32_t(py)};
        // Small radii round neighbouring angles to the same point: with radius 1 and 16 segments,
        // k = 0 and k = 1 both give (1, 0), and the second is dropped. With both radii 0 a single
        // point remains and no polygon is made.
        if (!points.empty() && points.back().x == p.x && points.back().y == p.y)
            continue;
        points.push_back(p);
    }
    if (points.size() < 3 || points.size() > size_t(INT32_MAX))
        return 0;
    OBJHANDLE polygon = 0;
    map_polygon_Create(window, &polygon, points.data(), int32_t(points.size()), 0);
    return polygon;
}

OBJHANDLE map_Circle_Create_AsPolygon(HWND window, int32_t x, int32_t y, int32_t radius, uint32_t segments)
{
    return map_Ellipse_Create_AsPolygon(window, x, y, radius, radius, segments, 0.0);
}

// Judges the direction by the turn at the leftmost vertex, which is an outer corner of the ring
// whatever its shape. For (0,0), (10,0), (10,10), (0,10) the steps there are (0,-10) and (10,0), a
// positive turn, so a wanted flag of 0 reverses the ring. The result is 1 also when nothing could
// be done.
int m_PolygonClockDirection(HWND window, OBJHANDLE polygon, int counterClockwise)
{
    const MapDoc doc(window);
    PointSetAccess access;
    if (!doc.is(polygon, CLASS_POLYGON) || !IsOBJectInDocument(doc.kernel, polygon) ||
        !LockPointSet(doc.kernel, polygon, access) || access.count < 3)
        return 1;
    const uint32_t n = access.count;
    uint32_t i = 0;
    for (uint32_t k = 1; k < n; ++k)
        if (access.at(k).x < access.at(i).x)
            i = k;
    const MAP_COORDPT L = access.at(i);
    const MAP_COORDPT P = access.at(i == 0 ? n - 1 : i - 1);
    const MAP_COORDPT N = access.at(i == n - 1 ? 0 : i + 1);
    // Widened to 64 bits before subtracting, because the difference of two 32-bit coordinates can
    // overflow.
    int s = DetSgn64(int64_t(L.x) - P.x, int64_t(L.y) - P.y, int64_t(N.x) - L.x, int64_t(N.y) - L.y);
    // No turn: both neighbours may lie on the vertical line through the leftmost point. Going down
    // that left side means counter-clockwise, going up clockwise; from (0,10) to (0,5) the
    // difference is -5, so s becomes 1.
    if (s == 0)
        s = int64_t(L.y) - P.y < 1 ? 1 : -1;
    if ((s > 0 && !counterClockwise) || (s < 0 && counterClockwise)) {
        reverse(access);
        const MAP_COORDRECT r = ObjectBoundRect(doc.kernel, polygon);
        SendOBJectMessage(doc.kernel, polygon, polygon, 0, GRM_INVALIDATE, 0, LPARAM(&r));
    }
    return 1;
}

int32_t map_get_ContainPoint(HWND window, const MAP_COORDPT *point, int32_t *count, OBJHANDLE *objects,
                             int32_t capacity)
{
    const MapDoc doc(window);
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    if (!layers || !point || !objects)
        return 0;
    // A negative capacity is taken as 0: everything is counted and nothing is written.
    ContainSearch search{doc.kernel, *point, objects, std::max(capacity, 0), 0, 0, 0};
    search.limit = uint64_t(KernGiveAllObjectsAmount(doc.kernel)) + 1;
    search.search(layers, 0);
    PutIfAsked(count, int32_t(std::min<int64_t>(search.hits, INT32_MAX)));
    return int32_t(std::min<int64_t>(search.hits, std::max(capacity, 0)));
}

int LegendContainsPoint(OBJectKernel *kernel, OBJHANDLE object, int32_t x, int32_t y)
{
    if (!kernel)
        return 0;
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (cls != CLASS_LEGEND && cls != CLASS_PRESENT)
        return 0;
    const MAP_COORDRECT r = ObjectBoundRect(kernel, object);
    return GraphRectContainsPoint(&r, x, y);
}

int32_t map_get_Enclosed(HWND window, const OBJHANDLE *objects, int32_t count, int32_t *found, void *result,
                         int32_t capacity)
{
    return collectAround(window, objects, count, found, result, capacity, COLLECT_ENCLOSED);
}

int32_t map_get_Neighbours(HWND window, const OBJHANDLE *objects, int32_t count, int32_t *found, void *result,
                           int32_t capacity)
{
    return collectAround(window, objects, count, found, result, capacity, COLLECT_CROSSING);
}

} // extern "C"
