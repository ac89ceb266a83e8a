/*
 * Creates, overwrites and reads the point sets of a map window, and links objects into layers,
 * groups and the selection. The create and set calls pass through pointWorker, while OBJECT_Set
 * first resolves a handle or type code and adds children; both write points with writePlainPoints,
 * then store the new bounding rectangle and invalidate the old and new areas. Reading goes through
 * pointReader or OBJECT_Get. Nothing is held here between calls: each entry point reaches the
 * map's object store through the window handle. The writers refuse objects discarded for undo; the
 * readers do not test for them.
 */
#include "engine/editing/window_level/window_points.h"

#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/object_wrappers.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/kernel/put_if_asked.h"

#include <algorithm>
#include <vector>

namespace {

// Writes count plain points over the object's points. An object that had
// heights loses them: its height bit and range are cleared and its
// containers told, so that no later read takes 8-byte points for 12-byte
// ones.
bool writePlainPoints(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *points, uint32_t count)
{
    const uint64_t bytes = uint64_t(count) * sizeof(MAP_COORDPT);
    // The byte count is formed in 64 bits so that it cannot wrap. With 8-byte points 268,435,455
    // of them fit (2,147,483,640 bytes) and one more is refused.
    if (bytes > INT32_MAX)
        return false;
    // The old height range and the 3D state have to be read before the write, because the stores
    // below erase both and the GRM_ZCHANGED message still needs them.
    Z_BOUNDS oldRange;
    InitZB(&oldRange);
    SendOBJectMessage(kernel, object, object, 0, GRM_GETZRANGE, 0, LPARAM(&oldRange));
    const bool hadHeights = IsObject3d(kernel, object) != 0;
    if (TransferOBJectData(kernel, object, const_cast<MAP_COORDPT *>(points), uint32_t(bytes), 1) != bytes)
        return false;
    char *p = OBJectLock(kernel, object);
    if (!p)
        return false;
    // Only bit 0, the height bit, is cleared; the other flag bits keep their values.
    StoreField<uint16_t>(p, PS_ZFLAGS, uint16_t(LoadField<uint16_t>(p, PS_ZFLAGS) & ~1u));
    Z_BOUNDS empty;
    InitZB(&empty);
    StoreField(p, PS_ZRANGE, empty);
    PointSetAccess access;
    if (!LockPointSet(kernel, object, access))
        return false;
    access.setCount(count);
    // An object that was plain already has no height change to report. The message carries the
    // range from before the write, since the object itself now holds an empty one.
    if (hadHeights)
        SendOBJectMessage(kernel, object, object, 0, GRM_ZCHANGED, 0, LPARAM(&oldRange));
    return true;
}

// The point worker behind every plain-point creator and setter.
int pointWorker(HWND window, OBJHANDLE *io, const MAP_COORDPT *points, int32_t count, uint16_t classId)
{
    const MapDoc doc(window);
    // The size test of writePlainPoints is repeated here so that an impossible count is refused
    // before an object is created. A count of zero is refused too, so this route cannot empty a
    // point set.
    if (!doc || !points || count <= 0 || uint64_t(count) * sizeof(MAP_COORDPT) > INT32_MAX)
        return 0;
    // *io chooses the route: 0 makes an object of classId, while any other handle is written in
    // place and classId is ignored. The caller must pass a valid io.
    OBJHANDLE object = *io;
    const bool made = !object;
    if (object) {
        // A discarded object is kept for its undo as it was: nothing is
        // written into it.
        if (!IsPointSetClass(doc.classOf(object)) || !IsOBJectInDocument(doc.kernel, object))
            return 0;
    } else {
        if (!IsPointSetClass(classId))
            return 0;
        object = ObjectCreateInActiveLayer(window, classId);
        if (!object)
            return 0;
    }
    // Taken before the write, because the area the old points covered has to be invalidated as
    // well as the new one.
    const MAP_COORDRECT old = ObjectBoundRect(doc.kernel, object);
    if (!writePlainPoints(doc.kernel, object, points, uint32_t(count))) {
        // An object made for the points goes again: it would stand in the
        // layer without points and without an undo record.
        if (made)
            OBJectDelete(doc.kernel, object);
        return 0;
    }
    // The handle is handed out only once the points are stored, so after a failure *io is still 0.
    if (made)
        *io = object;
    // The rectangle is recomputed from the object after the write and then sent to it; the
    // invalidations follow, so they run with the new bounds in place.
    MAP_COORDRECT r = kEmptyBoundRect;
    SetOfLinesegmentCalculateBR(doc.kernel, object, &r);
    SendOBJectMessage(doc.kernel, object, object, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
    SendOBJectMessage(doc.kernel, object, object, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    InvalidateGraphChange(window, old, r);
    return 1;
}

// Returns the number of points that fit the capacity, and *total receives the full number. With 10
// points stored and a capacity of 4, four are copied, the result is 4 and *total is 10. A capacity
// of zero or less gives 0 but still fills *total. When the handle has another class, *total is
// left untouched.
int32_t pointReader(HWND window, OBJHANDLE object, uint16_t classId, int32_t *total, MAP_COORDPT *points,
                    int32_t capacity)
{
    const MapDoc doc(window);
    PointSetAccess access;
    if (!doc.is(object, classId) || !LockPointSet(doc.kernel, object, access))
        return 0;
    const uint32_t n = std::min<uint32_t>(access.count, capacity > 0 ? uint32_t(capacity) : 0);
    // With a null array nothing is copied, yet the result is still the number that would have
    // fitted.
    for (uint32_t i = 0; points && i < n; ++i)
        points[i] = access.at(i);
    PutIfAsked(total, int32_t(access.count));
    return int32_t(n);
}

uint16_t classOfCode(int code)
{
    // The type code is the index into this table, so the order of the entries must follow the OTC_
    // values. Code 0 and codes outside the range give class 0, which callers take as no class.
    static constexpr uint16_t kClasses[] = {
        0,           CLASS_LAYERS,  CLASS_SELLIST,  CLASS_IDSLIST, CLASS_GROUPS, CLASS_LAYER,
        CLASS_GROUP, CLASS_POLYGON, CLASS_POLYLINE, CLASS_TEXT,    CLASS_LEGEND, CLASS_ID};
    return code > 0 && code <= OTC_ID ? kClasses[code] : 0;
}

// The inverse of classOfCode, searched through the same table so that the two cannot disagree. A
// class that the table lacks gives 0.
int codeOfClass(uint16_t cls)
{
    for (int code = OTC_LAYERS; code <= OTC_ID; ++code)
        if (classOfCode(code) == cls)
            return code;
    return 0;
}

// The existing object a type code stands for without a handle.
OBJHANDLE existingOf(const MapDoc &doc, int code)
{
    switch (code) {
    case OTC_LAYERS:
    case OTC_SELECTION:
    case OTC_IDLIST:
        return doc.root(classOfCode(code));
    // The groups code stands for the active aspect under the groups root, not for the root itself,
    // so children given with this code are checked against the class of that aspect.
    case OTC_GROUPS: {
        const OBJHANDLE root = doc.root(CLASS_GROUPS);
        return root ? GetActiveAspect(doc.kernel, root) : 0;
    }
    case OTC_LAYER: {
        const OBJHANDLE root = doc.root(CLASS_LAYERS);
        return root ? GetActiveLayer(doc.kernel, root) : 0;
    }
    default:
        return 0;
    }
}

// Takes the object out of its containers of the kind.
void leaveContainer(OBJectKernel *kernel, OBJHANDLE object, uint16_t kind)
{
    int32_t pos = -1;
    // Flipping the lowest bit of a link kind gives its opposite direction, so this looks from the
    // member to its holder. A failed removal ends the loop, which would otherwise find the same
    // holder again without end.
    while (OBJHANDLE holder = GetReference(kernel, object, uint16_t(kind ^ 1), &pos)) {
        if (RemoveReference(kernel, holder, kind, object) == OBJ_INVALID)
            break;
        // The search starts afresh after each removal, as the position found belonged to the list
        // before it changed.
        pos = -1;
    }
}

// The containment rules: which child class each container accepts. Groups are named explicitly
// beside the test for list classes because a group may hold groups but no other list object.
// Classes not named here accept nothing.
bool takesChild(uint16_t container, uint16_t child)
{
    switch (container) {
    case CLASS_LAYERS:
        return child == CLASS_LAYER;
    case CLASS_LAYER:
        return !IsListClass(child);
    case CLASS_GROUPS:
        return child == CLASS_ASPECT;
    case CLASS_ASPECT:
        return child == CLASS_GROUP;
    case CLASS_GROUP:
    case CLASS_SELLIST:
        return child == CLASS_GROUP || !IsListClass(child);
    default:
        return false;
    }
}

// Links the children that are allowed and silently passes over the others, so one bad handle does
// not stop the rest and the caller gets no count of those skipped.
void addChildren(const MapDoc &doc, OBJHANDLE object, const OBJHANDLE *children, int32_t count)
{
    OBJectKernel *kernel = doc.kernel;
    const uint16_t cls = doc.classOf(object);
    const uint16_t kind = (cls & CLASSBIT_LAYERTREE)   ? REF_LAYER_MEMBER
                          : (cls & CLASSBIT_GROUPTREE) ? REF_GROUP_MEMBER
                                                       : 0;
    for (int32_t i = 0; i < count; ++i) {
        const OBJHANDLE child = children[i];
        const uint16_t childClass = doc.classOf(child);
        // An object discarded for undo keeps its links for the undo: a new
        // link would break them, and undo would not bring it back whole.
        if (!childClass || child == object || !takesChild(cls, childClass) ||
            !IsOBJectInDocument(kernel, child))
            continue;
        // Selecting goes through the selection's own function and leaves the child's layer and
        // group links alone, so it must branch off before leaveContainer.
        if (cls == CLASS_SELLIST) {
            SelectNextGroupLevel(kernel, object, child, nullptr);
            continue;
        }
        if (cls == CLASS_GROUP && childClass == CLASS_GROUP) {
            // No group goes into itself or into a group inside it.
            bool loop = false;
            // The climb from the container through its parents is bounded by the number of
            // objects, so it ends even if the stored parents already form a ring. If A holds B and
            // B holds C, adding A to C climbs C, B, A, meets the child and skips it.
            const uint64_t limit = uint64_t(KernGiveAllObjectsAmount(kernel)) + 1;
            OBJHANDLE g = object;
            for (uint64_t step = 0; g && step < limit && !loop; ++step) {
                loop = g == child;
                g = GroupParentGet(kernel, g);
            }
            if (loop)
                continue;
        }
        // The page and its nail stay in the page layer: the map keeps its
        // page.
        if (cls == CLASS_LAYER && !IsPageLayer(kernel, object) &&
            IsPageLayer(kernel, GetOBJectLayer(kernel, child)))
            continue;
        // Leaving the old container first keeps a child in one container of the kind: adding it
        // moves it, and a child listed twice still ends up with one link.
        leaveContainer(kernel, child, kind);
        InsertRefInPos(kernel, object, kind, child, -1, -1);
    }
}

// Makes an object for a class code and returns it already placed in the map, or 0 with nothing
// left behind.
OBJHANDLE createForCode(const MapDoc &doc, uint16_t cls)
{
    OBJectKernel *kernel = doc.kernel;
    if (cls == CLASS_LAYER) {
        const OBJHANDLE root = doc.root(CLASS_LAYERS);
        return root ? CreateLayerOBJect(kernel, root, -1, "") : 0;
    }
    if (cls == CLASS_GROUP)
        return CreateGroupWnd(doc.window);
    const OBJHANDLE object = CreateOBJect(kernel, cls);
    if (!object)
        return 0;
    // An object that is not a list must belong to a layer. Without an active layer, or when the
    // link fails, it is deleted again rather than left outside the layer tree.
    if (!IsListClass(cls)) {
        const OBJHANDLE root = doc.root(CLASS_LAYERS);
        const OBJHANDLE layer = root ? GetActiveLayer(kernel, root) : 0;
        if (!layer || InsertLayerRef(kernel, object, layer) == OBJ_INVALID) {
            OBJectDelete(kernel, object);
            return 0;
        }
    }
    return object;
}

// A new plain point set; *object is what was made (0 for nothing).
int createPointSet(HWND window, OBJHANDLE *object, const MAP_COORDPT *points, int32_t count, uint16_t classId)
{
    // pointWorker fills this only on success, so a failed creation sets the caller's handle to 0
    // instead of leaving an old value in it.
    OBJHANDLE made = 0;
    const int result = pointWorker(window, &made, points, count, classId);
    PutIfAsked(object, made);
    return result;
}

} // namespace

extern "C" {

int map_polyline_Create(HWND window, OBJHANDLE *object, const MAP_COORDPT *points, int32_t count, int)
{
    return createPointSet(window, object, points, count, CLASS_POLYLINE);
}

int map_polygon_Create(HWND window, OBJHANDLE *object, const MAP_COORDPT *points, int32_t count, int)
{
    return createPointSet(window, object, points, count, CLASS_POLYGON);
}

int map_polyline_Set(HWND window, OBJHANDLE object, const MAP_COORDPT *points, int32_t count, int)
{
    if (!MapDoc(window).is(object, CLASS_POLYLINE))
        return 0;
    // The handle is known to be a polyline here, so pointWorker takes its overwrite route and
    // leaves this local copy of the handle unchanged.
    return pointWorker(window, &object, points, count, CLASS_POLYLINE);
}

int map_polygon_Set(HWND window, OBJHANDLE object, const MAP_COORDPT *points, int32_t count, int)
{
    if (!MapDoc(window).is(object, CLASS_POLYGON))
        return 0;
    return pointWorker(window, &object, points, count, CLASS_POLYGON);
}

// The general form: *object of 0 creates a point set of classId and receives its handle, while an
// existing handle may be of any point set class, whatever classId says.
int Poly_Set(HWND window, OBJHANDLE *object, const MAP_COORDPT *points, int32_t count, int, uint16_t classId)
{
    if (!object)
        return 0;
    return pointWorker(window, object, points, count, classId);
}

int32_t map_polyline_Get(HWND window, OBJHANDLE object, int32_t *total, MAP_COORDPT *points, int32_t capacity)
{
    return pointReader(window, object, CLASS_POLYLINE, total, points, capacity);
}

int32_t map_polygon_Get(HWND window, OBJHANDLE object, int32_t *total, MAP_COORDPT *points, int32_t capacity)
{
    return pointReader(window, object, CLASS_POLYGON, total, points, capacity);
}

OBJHANDLE OBJECT_Set(HWND window, int mode, uint32_t flags, OBJHANDLE object, int typeCode,
                     int32_t childCount, const OBJHANDLE *children, int32_t pointCount,
                     const MAP_COORDPT *points, int, int, int, int, int, int)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    // Mode 1 writes. Any other mode only checks the handle and, with flag bit 0 set, redraws the
    // object.
    if (mode == 1) {
        bool made = false;
        if (!object) {
            const uint16_t cls = classOfCode(typeCode);
            if (!cls)
                return 0;
            // Without a handle, a code for a root, the active aspect or the active layer resolves
            // to the object already there. Codes such as polygon or group have no such object and
            // lead to a new one.
            object = existingOf(doc, typeCode);
            if (!object) {
                // Of the list classes only a group may be made on demand; when another one is
                // absent the call fails.
                if (IsListClass(cls) && cls != CLASS_GROUP)
                    return 0;
                object = createForCode(doc, cls);
                if (!object)
                    return 0;
                made = true;
            }
        } else if (!doc.classOf(object) || !IsOBJectInDocument(doc.kernel, object)) {
            // A discarded object is gone from the map: nothing is written
            // into it.
            return 0;
        }
        if (children && childCount > 0)
            addChildren(doc, object, children, childCount);
        // Points given for an object that is not a point set are ignored, and the call still
        // succeeds.
        if (points && pointCount > 0 && IsPointSetClass(doc.classOf(object))) {
            const MAP_COORDRECT before = ObjectBoundRect(doc.kernel, object);
            if (!writePlainPoints(doc.kernel, object, points, uint32_t(pointCount))) {
                // Points the store cannot hold are a failure: an object
                // made for them goes again, one given keeps its points.
                if (made)
                    OBJectDelete(doc.kernel, object);
                return 0;
            }
            // The bounds are built from the caller's points, which are the ones just stored.
            MAP_COORDRECT r;
            InitBoundRect(&r);
            for (int32_t i = 0; i < pointCount; ++i)
                PtToBoundRect(&r, &points[i]);
            SendOBJectMessage(doc.kernel, object, object, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
            SendOBJectMessage(doc.kernel, object, object, 0, GRM_INVALIDATE, 0, 0);
            InvalidateGraphChange(window, before, r);
        }
    } else if (!doc.classOf(object)) {
        return 0;
    }
    if (flags & 1) {
        const MAP_COORDRECT r = ObjectBoundRect(doc.kernel, object);
        InvalidateGraphRect(window, &r, 1);
    }
    return object;
}

// The result depends on how the object was named: a given handle returns its type code, while a
// type code returns the handle found. Query 2 also reads children and points, query 3 the corners
// of the bounding rectangle; other queries below 13 return the result alone.
uint32_t OBJECT_Get(HWND window, int query, uint32_t flags, OBJHANDLE object, int typeCode,
                    int32_t *childCount, OBJHANDLE *children, int32_t *pointCount, MAP_COORDPT *points, int,
                    int, int, int, int, int)
{
    // These queries answer with the window handle itself, before the map is looked at.
    if (query >= 13)
        return window;
    const MapDoc doc(window);
    if (!doc)
        return 0;
    uint32_t result = 0;
    if (object) {
        const uint16_t cls = doc.classOf(object);
        if (!cls)
            return 0;
        result = uint32_t(codeOfClass(cls));
    } else {
        object = existingOf(doc, typeCode);
        if (!object)
            return 0;
        result = object;
    }
    const uint16_t cls = doc.classOf(object);
    if (query == 2) {
        if (childCount) {
            // *childCount is the capacity on entry and the number delivered on return. Without an
            // array the capacity passed on is 0 and the call only counts.
            const int32_t capacity = children && *childCount > 0 ? *childCount : INT32_MAX;
            // Each container class keeps its members under its own link kind. For a class without
            // one, *childCount stays as it was.
            const uint16_t kind = (cls & CLASSBIT_LAYERTREE)   ? REF_LAYER_MEMBER
                                  : (cls & CLASSBIT_GROUPTREE) ? REF_GROUP_MEMBER
                                  : cls == CLASS_SELLIST       ? REF_FILTER_LINK_FORWARD
                                  : cls == CLASS_IDSLIST       ? REF_IDLIST_MEMBER
                                                               : 0;
            if (kind) {
                const uint32_t all = GetChildrenOBJS(doc.kernel, object, kind, children ? capacity : 0,
                                                     children, int(flags & 1));
                *childCount = int32_t(children ? std::min<uint32_t>(all, uint32_t(capacity)) : all);
            }
        }
        PointSetAccess access;
        if (!IsPointSetClass(cls) || !LockPointSet(doc.kernel, object, access))
            return result;
        if (pointCount) {
            // Works like the child count: with 12 points and *pointCount of 5, five are copied and
            // 5 is returned in it. A null array yields the full 12.
            const uint32_t capacity = points && *pointCount > 0 ? uint32_t(*pointCount) : UINT32_MAX;
            const uint32_t n = std::min(access.count, capacity);
            for (uint32_t i = 0; points && i < n; ++i)
                points[i] = access.at(i);
            *pointCount = int32_t(n);
        }
    } else if (query == 3) {
        const MAP_COORDRECT r = ObjectBoundRect(doc.kernel, object);
        const MAP_COORDPT corners[2] = {{r.x1, r.y1}, {r.x2, r.y2}};
        // Both corners are written unless *pointCount is 1, so an array passed with any other
        // value needs room for two points.
        int32_t n = 2;
        if (points && pointCount && *pointCount > 0 && *pointCount <= 2)
            n = *pointCount;
        for (int32_t i = 0; points && i < n; ++i)
            points[i] = corners[i];
        // Reports the two corners that exist, even when only one was copied.
        PutIfAsked(pointCount, 2);
    }
    return result;
}

} // extern "C"
