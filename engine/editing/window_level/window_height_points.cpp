/*
 * Writes, reads and copies the points of polylines and polygons together with a height for each
 * point. The window-level creators and setters share one worker: a null handle makes it create the
 * object in the active layer, an existing one has its points replaced. The worker passes the
 * points to PointSetWriteHeightPoints, which needs only a kernel and so also serves NewPointSetOf,
 * whose objects are linked nowhere. Both functions read the old rectangle before they write,
 * because the write replaces it.
 */
#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/kernel/put_if_asked.h"

#include <algorithm>

namespace {

// The worker behind the creators and setters of points with heights.
int pointWorker3d(HWND window, OBJHANDLE *io, const MAP3D_COORDPT *points, int32_t count, int undo,
                  uint16_t classId)
{
    const MapDoc doc(window);
    // The size is formed in 64 bits, so a huge count fails the test below instead of wrapping to a
    // small size; a negative count is taken as 0 before the cast could make it huge.
    const uint64_t bytes = uint64_t(count > 0 ? count : 0) * sizeof(MAP3D_COORDPT);
    if (!doc || !points || count <= 0 || bytes > INT32_MAX)
        return 0;
    OBJectKernel *kernel = doc.kernel;
    OBJHANDLE object = *io;
    const bool made = !object;
    if (object) {
        // A discarded object is kept for its undo as it was.
        if (!IsPointSetClass(doc.classOf(object)) || !IsOBJectInDocument(kernel, object))
            return 0;
    } else {
        object = ObjectCreateInActiveLayer(window, classId);
        if (!object)
            return 0;
    }
    if (undo)
        ToUndoAddNew(kernel, doc.root(CLASS_UNDO), object);
    // The window is painted again where the object stood and where it stands.
    const MAP_COORDRECT oldRect = ObjectBoundRect(kernel, object);
    if (!PointSetWriteHeightPoints(kernel, object, points, count)) {
        // An object made for the points goes again: it would stand in the
        // layer without points and without an undo record.
        if (made)
            OBJectDelete(kernel, object);
        return 0;
    }
    *io = object;
    InvalidateGraphChange(window, oldRect, ObjectBoundRect(kernel, object));
    return 1;
}

// A classId of 0 accepts a polyline or a polygon, another value only that class. *total receives
// the full count even when the array is shorter: 5 points with capacity 3 copy 3, return 3 and set
// *total to 5. When the class does not match, *total is left untouched.
int32_t pointReader3d(HWND window, OBJHANDLE object, uint16_t classId, int32_t *total, MAP3D_COORDPT *points,
                      int32_t capacity)
{
    const MapDoc doc(window);
    const uint16_t cls = doc.classOf(object);
    PointSetAccess access;
    if (!(classId ? cls == classId : IsPointSetClass(cls)) || !LockPointSet(doc.kernel, object, access))
        return 0;
    const uint32_t n = std::min<uint32_t>(access.count, capacity > 0 ? uint32_t(capacity) : 0);
    for (uint32_t i = 0; points && i < n; ++i) {
        const MAP_COORDPT p = access.at(i);
        points[i] = {p.x, p.y, access.z(i)};
    }
    PutIfAsked(total, int32_t(access.count));
    return int32_t(n);
}

int create3d(HWND window, OBJHANDLE *object, const MAP3D_COORDPT *points, int32_t count, int undo,
             uint16_t cls)
{
    PutIfAsked(object, 0);
    OBJHANDLE made = 0;
    const int result = pointWorker3d(window, &made, points, count, undo, cls);
    PutIfAsked(object, made);
    return result;
}

} // namespace

int PointSetWriteHeightPoints(OBJectKernel *kernel, OBJHANDLE object, const MAP3D_COORDPT *points,
                              int32_t count)
{
    const uint64_t bytes = uint64_t(count > 0 ? count : 0) * sizeof(MAP3D_COORDPT);
    if (!points || count <= 0 || bytes > INT32_MAX || !IsPointSetClass(GetOBJectClassID(kernel, object)))
        return 0;
    // The old rectangle and height range are taken while the old points still stand, for the
    // messages at the end. The range starts empty, so an object that does not fill it in reports
    // no old heights.
    MAP_COORDRECT oldRect = ObjectBoundRect(kernel, object);
    Z_BOUNDS oldRange;
    InitZB(&oldRange);
    SendOBJectMessage(kernel, object, object, 0, GRM_GETZRANGE, 0, LPARAM(&oldRange));
    if (TransferOBJectData(kernel, object, const_cast<MAP3D_COORDPT *>(points), uint32_t(bytes), 1) != bytes)
        return 0;
    char *p = OBJectLock(kernel, object);
    StoreField<uint16_t>(p, PS_ZFLAGS, uint16_t(LoadField<uint16_t>(p, PS_ZFLAGS) | 1u));
    PointSetAccess access;
    if (!LockPointSet(kernel, object, access))
        return 0;
    access.setCount(uint32_t(count));
    // The cube starts empty, with its minimums above its maximums, so that it holds nothing but
    // the new points. The points (0, 0, 5) and (10, 20, 8) give the rectangle 0, 0, 10, 20 and the
    // height range 5 to 8.
    MAP3D_COORDCUBE cube = kEmptyCube;
    SetOfLinesegmentCalculate3dBR(kernel, object, &cube);
    const MAP_COORDRECT rect{cube.xmin, cube.ymin, cube.xmax, cube.ymax};
    // The two SET messages carry the new values, GRM_INVALIDATE and GRM_ZCHANGED the old ones.
    // Each change is told after its new value is set, so a receiver can compare the old value with
    // the one in place.
    SendOBJectMessage(kernel, object, object, 0, GRM_SETBOUNDRECT, 0, LPARAM(&rect));
    SendOBJectMessage(kernel, object, object, 0, GRM_INVALIDATE, 0, LPARAM(&oldRect));
    const Z_BOUNDS range{cube.zmin, cube.zmax};
    SendOBJectMessage(kernel, object, object, 0, GRM_SETZRANGE, 0, LPARAM(&range));
    SendOBJectMessage(kernel, object, object, 0, GRM_ZCHANGED, 0, LPARAM(&oldRange));
    return 1;
}

// An empty result also stands for a wrong class or a failed lock. NewPointSetOf refuses an empty
// list, so a failed read handed to it makes no object.
HeightPoints PointSetHeightPoints(OBJectKernel *kernel, OBJHANDLE object)
{
    HeightPoints out;
    PointSetAccess access;
    if (!IsPointSetClass(GetOBJectClassID(kernel, object)) || !LockPointSet(kernel, object, access))
        return out;
    out.heights = access.stride == 12;
    out.points.reserve(access.count);
    for (uint32_t i = 0; i < access.count; ++i) {
        const MAP_COORDPT p = access.at(i);
        out.points.push_back({p.x, p.y, access.z(i)});
    }
    return out;
}

OBJHANDLE NewPointSetOf(OBJectKernel *kernel, uint16_t classId, const HeightPoints &points)
{
    if (!IsPointSetClass(classId) || points.points.empty())
        return 0;
    OBJHANDLE h = CreateOBJect(kernel, classId);
    if (!h)
        return 0;
    bool written = false;
    if (points.heights) {
        written = PointSetWriteHeightPoints(kernel, h, points.points.data(), int32_t(points.points.size()));
    } else {
        // Without heights the z values are dropped and the plain writer is used:
        // PointSetWriteHeightPoints would set the height flag and turn a flat object into one that
        // carries heights of 0.
        std::vector<MAP_COORDPT> plain;
        plain.reserve(points.points.size());
        for (const MAP3D_COORDPT &p : points.points)
            plain.push_back({p.x, p.y});
        written = PointSetReplacePoints(kernel, &h, plain.data(), uint32_t(plain.size()));
    }
    if (!written) {
        OBJectDelete(kernel, h);
        return 0;
    }
    return h;
}

extern "C" {

int map3d_polyline_Create(HWND window, OBJHANDLE *object, const MAP3D_COORDPT *points, int32_t count,
                          int undo)
{
    return create3d(window, object, points, count, undo, CLASS_POLYLINE);
}

int map3d_polygon_Create(HWND window, OBJHANDLE *object, const MAP3D_COORDPT *points, int32_t count, int undo)
{
    return create3d(window, object, points, count, undo, CLASS_POLYGON);
}

// The class is tested here because the worker takes either class and would answer a null handle by
// making a new polyline.
int map3d_polyline_Set(HWND window, OBJHANDLE object, const MAP3D_COORDPT *points, int32_t count, int undo)
{
    if (!MapDoc(window).is(object, CLASS_POLYLINE))
        return 0;
    return pointWorker3d(window, &object, points, count, undo, CLASS_POLYLINE);
}

int map3d_polygon_Set(HWND window, OBJHANDLE object, const MAP3D_COORDPT *points, int32_t count, int undo)
{
    if (!MapDoc(window).is(object, CLASS_POLYGON))
        return 0;
    return pointWorker3d(window, &object, points, count, undo, CLASS_POLYGON);
}

// Either class will do, but a handle of another kind stops here, so the worker only replaces
// points and never creates.
int map3d_poly_Set(HWND window, OBJHANDLE object, const MAP3D_COORDPT *points, int32_t count, int undo)
{
    const uint16_t cls = MapDoc(window).classOf(object);
    if (!IsPointSetClass(cls))
        return 0;
    return pointWorker3d(window, &object, points, count, undo, cls);
}

int32_t map3d_polyline_Get(HWND window, OBJHANDLE object, int32_t *total, MAP3D_COORDPT *points,
                           int32_t capacity)
{
    return pointReader3d(window, object, CLASS_POLYLINE, total, points, capacity);
}

int32_t map3d_polygon_Get(HWND window, OBJHANDLE object, int32_t *total, MAP3D_COORDPT *points,
                          int32_t capacity)
{
    return pointReader3d(window, object, CLASS_POLYGON, total, points, capacity);
}

int32_t map3d_poly_Get(HWND window, OBJHANDLE object, int32_t *total, MAP3D_COORDPT *points, int32_t capacity)
{
    return pointReader3d(window, object, 0, total, points, capacity);
}

} // extern "C"
