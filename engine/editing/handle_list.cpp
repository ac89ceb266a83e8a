/*
 * Builds growing arrays of object handles in movable global memory and fills them with map objects
 * found by position or geometry. Most searches walk the layers tree recursively, offer selectable
 * objects to a visitor and append the hits through a Collector, which remembers a failed append
 * until the search can undo its work. Enclosing and touching tests reduce an object to a ring or
 * chain of points and compare edges. The user mark on objects is state shared by the searches and
 * the filter: it means "leave this one out" and has to be cleared again before a collection
 * returns. The search for nearest polylines stands apart and ranks the members of one list by
 * their end points.
 */
#include "engine/editing/handle_list.h"

#include "engine/geometry/integer_math.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_queries.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- the list block ---------------------------------------------------------

HGLOBAL HandleListNew() { return GlobalAlloc(GHND, kHandleListInitialBytes); }

// Returns the new count, or 0 on failure with the count unchanged. A null list is created here but
// the count is not reset, so it has to be 0 at that point, or the handle lands behind unused zero
// entries.
uint32_t HandleListAppend(OBJHANDLE handle, HGLOBAL *list, uint32_t *count)
{
    if (!list || !count)
        return 0;
    if (!*list) {
        *list = HandleListNew();
        if (!*list)
            return 0;
    }
    // Counted in 64 bits so that neither the increment nor the multiplication by four bytes per
    // handle can wrap.
    const uint64_t n = uint64_t(*count) + 1;
    // The block's own size is the capacity; no separate capacity is stored. Each growth adds
    // kHandleListInitialBytes beyond the need, so that the next appends find room without
    // reallocating.
    if (n * 4 > GlobalSize(*list)) {
        if (n * 4 + kHandleListInitialBytes > UINT32_MAX)
            return 0;
        // A failed reallocation leaves the old block valid, so the caller's handle is replaced
        // only after success. The block can move, so pointers from an earlier lock must not be
        // kept across an append.
        const HGLOBAL grown = GlobalReAlloc(*list, size_t(n * 4 + kHandleListInitialBytes), GMEM_MOVEABLE);
        if (!grown)
            return 0;
        *list = grown;
    }
    auto *handles = static_cast<OBJHANDLE *>(GlobalLock(*list));
    if (!handles)
        return 0;
    handles[n - 1] = handle;
    GlobalUnlock(*list);
    *count = uint32_t(n);
    return *count;
}

// Yields 0 for an index at or past the count, and also when the block is too small for the count
// it is given: index 3 needs 16 bytes.
OBJHANDLE HandleListAt(HGLOBAL list, uint32_t count, uint32_t index)
{
    if (!list || index >= count || (uint64_t(index) + 1) * 4 > GlobalSize(list))
        return 0;
    const auto *handles = static_cast<const OBJHANDLE *>(GlobalLock(list));
    if (!handles)
        return 0;
    const OBJHANDLE h = handles[index];
    GlobalUnlock(list);
    return h;
}

// ---- shapes -------------------------------------------------------------------

namespace {

// A thematic symbol's presentation type, after its graphical head; the pie
// chart, scaled symbol and text kinds stand on the map as a box.
constexpr size_t kPresentType = 28;
constexpr uint16_t kFirstBoxedPresentation = 1028, kLastBoxedPresentation = 1030;

// Objects whose edges are the ring of their bounding rectangle.
bool isRingObject(OBJectKernel *kernel, OBJHANDLE h)
{
    const uint16_t cls = GetOBJectClassID(kernel, h);
    if (cls == CLASS_TEXT || cls == CLASS_LEGEND || cls == CLASS_BITMAP)
        return true;
    if (cls != CLASS_PRESENT)
        return false;
    const OBJectHead *head = HeadLock(kernel, h);
    const char *fixed = OBJectLock(kernel, h);
    // The references have to begin after the two-byte type at offset 28; in a shorter object the
    // type would be read from beyond its fixed part.
    if (!head || !fixed || head->refOffset < OBJ_HEAD_SIZE + kPresentType + 2)
        return false;
    const uint16_t type = LoadField<uint16_t>(fixed, kPresentType);
    return type >= kFirstBoxedPresentation && type <= kLastBoxedPresentation;
}

// Shared borders count as inside; an invalid rectangle on either side gives false.
bool rectInside(const MAP_COORDRECT &inner, const MAP_COORDRECT &outer)
{
    return ValidRect(inner) && ValidRect(outer) && inner.x1 >= outer.x1 && inner.x2 <= outer.x2 &&
           inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// The edges of an object as a point list: a point set's own points, or the
// bounding ring of a text, legend, raster or boxed presentation.
struct Shape {
    std::vector<MAP_COORDPT> points;
    // The last point joins the first by an implied edge; the first point is not repeated in the
    // list.
    bool closed = false;
    // True for the object's own points, false for the ring made from a bounding rectangle. The
    // enclosing and touching rules differ by it.
    bool pointSet = false;
    MAP_COORDRECT rect = kEmptyBoundRect;
    uint16_t cls = 0;
};

// False for an object that has neither points of its own nor a valid box; the class is filled in
// even then.
bool shapeOf(OBJectKernel *kernel, OBJHANDLE h, Shape &s)
{
    s.cls = GetOBJectClassID(kernel, h);
    PointSetAccess a;
    if (LockPointSet(kernel, h, a)) {
        s.pointSet = true;
        s.closed = s.cls == CLASS_POLYGON;
        s.rect = a.bound();
        s.points.resize(a.count);
        for (uint32_t i = 0; i < a.count; ++i)
            s.points[i] = a.at(i);
        return true;
    }
    if (!isRingObject(kernel, h))
        return false;
    s.rect = StoredBoundRect(kernel, h);
    if (!ValidRect(s.rect))
        return false;
    const MAP_COORDRECT &r = s.rect;
    s.points = {{r.x1, r.y2}, {r.x2, r.y2}, {r.x2, r.y1}, {r.x1, r.y1}};
    s.closed = true;
    return true;
}

// Four points make four edges when closed and three when open. Fewer than two points make none, so
// such a shape crosses nothing.
size_t edgeCount(const Shape &s)
{
    const size_t n = s.points.size();
    if (n < 2)
        return 0;
    return s.closed ? n : n - 1;
}

MAP_COORDRECT edgeRect(const MAP_COORDPT &p, const MAP_COORDPT &q)
{
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// Some edge of a crosses or touches some edge of b.
bool edgesCross(const Shape &a, const Shape &b)
{
    const size_t na = edgeCount(a), nb = edgeCount(b);
    const size_t pa = a.points.size(), pb = b.points.size();
    for (size_t i = 0; i < na; ++i) {
        // The modulo matters only for closed shapes, where the last edge returns to point 0; an
        // open shape stops one edge earlier.
        const MAP_COORDPT &p1 = a.points[i], &p2 = a.points[(i + 1) % pa];
        const MAP_COORDRECT ra = edgeRect(p1, p2);
        // An edge that misses the whole bounding rectangle of b skips the inner loop, which keeps
        // large pairs from costing every edge against every edge.
        if (!RectsMeet(ra, b.rect))
            continue;
        for (size_t j = 0; j < nb; ++j) {
            const MAP_COORDPT &p3 = b.points[j], &p4 = b.points[(j + 1) % pb];
            if (RectsMeet(ra, edgeRect(p3, p4)) && LineSegmentsIntersect(&p1, &p2, &p3, &p4))
                return true;
        }
    }
    return false;
}

// The cheap tests run first. One point is enough for the ring test: if no edge of the candidate
// crosses the container, all of it lies on the same side as its first point.
bool enclosedShape(const Shape &container, const Shape &candidate)
{
    if (candidate.points.empty() || !rectInside(candidate.rect, container.rect))
        return false;
    if (!PointRingContainsPoint(container.points.data(), uint32_t(container.points.size()),
                                &candidate.points.front()))
        return false;
    return !edgesCross(candidate, container);
}

} // namespace

// Gives 1 when an edge of the polygon or polyline meets the rectangle. With crossing set, edges
// lying wholly inside do not count, so an object contained in the rectangle gives 0. A single
// point has no edges and gives 0 too.
int SetOfLinesegmentMeetsRect(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDRECT *rect, int crossing)
{
    PointSetAccess a;
    if (!rect || !ValidRect(*rect) || !LockPointSet(kernel, object, a) || a.count == 0)
        return 0;
    const MAP_COORDRECT r = *rect;
    // Each bit names a side the point lies beyond: 1 and 2 for x, 4 and 8 for y. Code 0 means
    // inside or on the border.
    const auto code = [&r](const MAP_COORDPT &p) {
        return (p.x < r.x1 ? 1 : 0) | (p.x > r.x2 ? 2 : 0) | (p.y < r.y1 ? 4 : 0) | (p.y > r.y2 ? 8 : 0);
    };
    const uint32_t n = a.count;
    const uint32_t edges = n < 2 ? 0 : (GetOBJectClassID(kernel, object) == CLASS_POLYGON ? n : n - 1);
    for (uint32_t i = 0; i < edges; ++i) {
        const MAP_COORDPT p = a.at(i), q = a.at((i + 1) % n);
        const int c1 = code(p), c2 = code(q);
        // Both ends lie beyond the same side, so the edge cannot reach the rectangle.
        if (c1 & c2)
            continue;
        if (c1 == 0 || c2 == 0) {
            if (crossing && c1 == 0 && c2 == 0)
                continue;
            return 1;
        }
        // One end lies beyond each of two opposite sides while both are within range on the other
        // axis, so the edge runs right through.
        if ((c1 | c2) == 3 || (c1 | c2) == 12)
            return 1;
        // Widened before subtracting, as the difference of two far apart coordinates may not fit
        // 32 bits.
        const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
        // Both ends are outside here, so an edge that meets the rectangle enters it through a side
        // p lies beyond; testing p's sides is enough. dx cannot be 0, since q is not beyond the
        // same side. With the rectangle 0..10 on both axes, p (-4,2) and q (8,14), side 0 gives y
        // = 2 + 4*12/12 = 6, which is a hit.
        if (c1 & 3) {
            const int64_t side = (c1 & 1) ? r.x1 : r.x2;
            const int64_t y = p.y + MulDiv64(side - p.x, dy, dx);
            if (y >= r.y1 && y <= r.y2)
                return 1;
        }
        // The same with the axes swapped. A p beyond a corner has bits of both axes and gets both
        // tests.
        if (c1 & 12) {
            const int64_t side = (c1 & 4) ? r.y1 : r.y2;
            const int64_t x = p.x + MulDiv64(side - p.y, dx, dy);
            if (x >= r.x1 && x <= r.x2)
                return 1;
        }
    }
    return 0;
}

int ObjectEnclosedBy(OBJectKernel *kernel, OBJHANDLE container, OBJHANDLE candidate)
{
    if (!kernel || !container || container == candidate)
        return 0;
    Shape c, x;
    if (!shapeOf(kernel, container, c) || !shapeOf(kernel, candidate, x))
        return 0;
    // A polyline encloses nothing, and a polygon encloses only polygons and polylines. A boxed
    // container takes any candidate that has a shape. collectByObject applies the same rule in its
    // walk.
    if (c.pointSet && (c.cls != CLASS_POLYGON || !x.pointSet))
        return 0;
    return enclosedShape(c, x) ? 1 : 0;
}

int ObjectTouches(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE candidate)
{
    if (!kernel || !object || object == candidate)
        return 0;
    const MAP_COORDRECT ro = StoredBoundRect(kernel, object), rc = StoredBoundRect(kernel, candidate);
    if (!RectsMeet(ro, rc))
        return 0;
    Shape o, x;
    const bool haveO = shapeOf(kernel, object, o), haveX = shapeOf(kernel, candidate, x);
    // Edges decide when the object has points of its own. A candidate without a shape is
    // represented by its bounding rectangle, which the object's edges have to cross, not merely
    // lie within.
    if (haveO && o.pointSet) {
        if (haveX)
            return edgesCross(x, o) ? 1 : 0;
        return SetOfLinesegmentMeetsRect(kernel, object, &rc, 1);
    }
    if (haveO && haveX && x.pointSet)
        return edgesCross(x, o) ? 1 : 0;
    // Without a point set to compare edges with, the meeting rectangles tested above are the
    // answer, so a box lying inside another box touches it.
    return 1;
}

// ---- collections ----------------------------------------------------------------

namespace {

struct Collector {
    OBJectKernel *kernel;
    HGLOBAL *list;
    uint32_t *count;
    // Stays set after the first failed append and turns later adds into no-ops. The walk still
    // runs to its end; the caller checks this afterwards and discards the result.
    bool failed = false;

    void add(OBJHANDLE h)
    {
        if (!failed && !HandleListAppend(h, list, count))
            failed = true;
    }
};

// A new empty list in *list; false without memory.
bool startList(HGLOBAL *list, uint32_t *count)
{
    *count = 0;
    *list = HandleListNew();
    return *list != 0;
}

// Clears the caller's handle as well, so that the freed block cannot be used or freed again
// through it.
void dropList(HGLOBAL *list)
{
    GlobalFree(*list);
    *list = 0;
}

bool selectable(OBJectKernel *kernel, OBJHANDLE h)
{
    return SendOBJectMessage(kernel, h, h, 0, GRM_GETSELECTABLE, 0, 0) != 0;
}

// Calls visit for every selectable object below the list (lists entered when
// enter says so), stopping at the depth bound.
template <typename Enter, typename Visit>
void walk(OBJectKernel *kernel, OBJHANDLE list, int depth, Enter enter, Visit visit)
{
    // Bounds the recursion, so a group that contains itself cannot recurse forever.
    if (depth >= kMaxSetDepth)
        return;
    const uint16_t ref = SetMemberReference(GetOBJectClassID(kernel, list));
    int32_t pos = -1;
    for (OBJHANDLE m = GetReference(kernel, list, ref, &pos); m; m = GetReference(kernel, list, ref, &pos)) {
        // Tested before descending, so a list that is not selectable hides everything below it.
        if (!selectable(kernel, m))
            continue;
        if (IsList(kernel, m)) {
            if (enter(m))
                walk(kernel, m, depth + 1, enter, visit);
        } else {
            visit(m);
        }
    }
}

OBJHANDLE layersRoot(const _WNDRES *rec)
{
    return GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS);
}

bool passes(OBJectKernel *kernel, OBJHANDLE h, uint32_t flags)
{
    const uint16_t cls = GetOBJectClassID(kernel, h);
    const uint32_t types = flags & 0x0F00;
    // No type bit and all four type bits both mean no restriction. Otherwise only the four classes
    // named here can be refused: with just the polygon bit set, polylines, texts and legends are
    // dropped while rasters still pass.
    if (types && types != 0x0F00) {
        if ((cls == CLASS_POLYLINE && !(types & COLLECT_POLYLINES)) ||
            (cls == CLASS_POLYGON && !(types & COLLECT_POLYGONS)) ||
            (cls == CLASS_TEXT && !(types & COLLECT_TEXTS)) ||
            (cls == CLASS_LEGEND && !(types & COLLECT_LEGENDS)))
            return false;
    }
    if ((flags & COLLECT_WITH_ID) && !FirstReference(kernel, h, REF_ID, nullptr))
        return false;
    // Texts are exempt; any other object needs at least one of the two back references.
    if ((flags & COLLECT_ID_LINKS) && cls != CLASS_TEXT &&
        !FirstReference(kernel, h, REF_ID_TEXT1_BACK, nullptr) &&
        !FirstReference(kernel, h, REF_ID_TEXT2_BACK, nullptr))
        return false;
    const uint32_t marks = flags & (COLLECT_FLAG8 | COLLECT_NO_FLAG8);
    // Asking for both marks, or for neither, asks nothing; only a single bit makes the flag count.
    if (marks == COLLECT_FLAG8 || marks == COLLECT_NO_FLAG8) {
        const bool flag8 = SendOBJectMessage(kernel, h, h, 0, GRM_GETFLAGS, GF_SELECTED, 0) != 0;
        if (flag8 != (marks == COLLECT_FLAG8))
            return false;
    }
    return true;
}

// Drops visited objects, duplicates and objects the flags refuse; keeps the
// order.
void filterList(OBJectKernel *kernel, HGLOBAL list, uint32_t *count, uint32_t flags)
{
    auto *handles = static_cast<OBJHANDLE *>(GlobalLock(list));
    if (!handles)
        return;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < *count; ++i) {
        const OBJHANDLE h = handles[i];
        // The mark serves two ends: objects marked here earlier are duplicates, and objects marked
        // by the caller beforehand are unwanted. For A, B, A the second A is already marked,
        // leaving A, B and a count of 2.
        if (!GetOBJectClassID(kernel, h) || GetOBJectFlag(kernel, h, OBJF_USERMARK) ||
            !passes(kernel, h, flags))
            continue;
        SetOBJectFlag(kernel, h, OBJF_USERMARK, 1);
        // Compacts in place; kept never exceeds i, so no unread handle is overwritten.
        handles[kept++] = h;
    }
    // Clears only the marks set above. Objects the caller had marked were never kept, so their
    // marks survive for the caller to clear.
    for (uint32_t i = 0; i < kept; ++i)
        SetOBJectFlag(kernel, handles[i], OBJF_USERMARK, 0);
    GlobalUnlock(list);
    *count = kept;
}

void collectByObject(const _WNDRES *rec, OBJHANDLE object, uint32_t flags, Collector &out)
{
    OBJectKernel *kernel = rec->kernel;
    const MAP_COORDRECT ro = StoredBoundRect(kernel, object);
    // A list whose bounding rectangle misses the object's is skipped with all its members, so this
    // relies on the stored rectangles of lists covering their contents.
    const auto enter = [&](OBJHANDLE l) { return RectsMeet(StoredBoundRect(kernel, l), ro); };
    if (flags & COLLECT_ENCLOSED) {
        Shape c;
        // Only a polygon or a boxed object has an inside; for a polyline the enclosing search adds
        // nothing.
        const bool usable = shapeOf(kernel, object, c) && (!c.pointSet || c.cls == CLASS_POLYGON);
        if (usable)
            walk(kernel, layersRoot(rec), 0, enter, [&](OBJHANDLE m) {
                if (m == object || GetOBJectFlag(kernel, m, OBJF_USERMARK))
                    return;
                const uint16_t cls = GetOBJectClassID(kernel, m);
                if (c.pointSet && !IsPointSetClass(cls))
                    return;
                Shape x;
                if (shapeOf(kernel, m, x) && enclosedShape(c, x))
                    out.add(m);
            });
    }
    // With both flags a polygon's two searches do not overlap: enclosure demands that no edges
    // cross, while touching demands that some do.
    if (flags & COLLECT_CROSSING)
        walk(kernel, layersRoot(rec), 0, enter, [&](OBJHANDLE m) {
            if (m != object && !GetOBJectFlag(kernel, m, OBJF_USERMARK) && ObjectTouches(kernel, object, m))
                out.add(m);
        });
}

bool suitable(OBJectKernel *kernel, OBJHANDLE object, bool touching)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    return cls == CLASS_POLYGON || (touching && cls == CLASS_POLYLINE) || isRingObject(kernel, object);
}

// Only for a list created by the current call. Success with nothing found is reported as 1 with a
// count of 0 and a null list, so the caller has nothing to free. A negative result from
// AddEnclosingGroups leaves the filtered count as it was.
int finishOwned(OBJectKernel *kernel, HGLOBAL *list, uint32_t *count, uint32_t flags)
{
    if (*count) {
        filterList(kernel, *list, count, flags);
        int32_t n = int32_t(*count);
        if (n > 0 && AddEnclosingGroups(kernel, list, &n, 1, 1) >= 0)
            *count = uint32_t(std::max(n, 0));
    }
    if (*count == 0)
        dropList(list);
    return 1;
}

} // namespace

// A null *list asks for a new list, which is filtered and gets its enclosing groups and then
// belongs to the caller. With an existing list, *count has to hold its length, and hits are
// appended as found: duplicates stay, and the flags' type, ID and mark tests are not applied.
// Finding nothing still returns 1, as does a null where.
int ObjectListCollect(HWND window, int mode, const void *where, uint32_t flags, uint32_t *count,
                      HGLOBAL *list)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !count || !list)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const bool owned = *list == 0;
    const uint32_t before = owned ? 0 : *count;
    if (owned && !startList(list, count))
        return 0;
    Collector out{kernel, list, count};
    const OBJHANDLE layers = layersRoot(rec);
    switch (mode) {
    case COLLECT_ALL:
        walk(
            kernel, layers, 0, [](OBJHANDLE) { return true; }, [&](OBJHANDLE m) { out.add(m); });
        break;
    case COLLECT_AT_POINT: {
        if (!where)
            break;
        const MAP_COORDPT pt = *static_cast<const MAP_COORDPT *>(where);
        // The point as a rectangle of no extent, so the rectangle test can prune lists and objects
        // before the exact test.
        const MAP_COORDRECT at{pt.x, pt.y, pt.x, pt.y};
        walk(
            kernel, layers, 0, [&](OBJHANDLE l) { return RectsMeet(StoredBoundRect(kernel, l), at); },
            [&](OBJHANDLE m) {
                if (!IsPointSetClass(GetOBJectClassID(kernel, m)) ||
                    !RectsMeet(StoredBoundRect(kernel, m), at))
                    return;
                const bool hit = (flags & COLLECT_ENDPOINT) ? SetOfLinesegmentIsEndPoint(kernel, m, &pt) != 0
                                                            : SetOfLinesegmentOwnsPoint(kernel, m, &pt) >= 0;
                if (hit)
                    out.add(m);
            });
        break;
    }
    case COLLECT_IN_RECT:
        if (where && (flags & (COLLECT_ENCLOSED | COLLECT_CROSSING)))
            SetOfObjectsSelectByRect(kernel, layers, 0, static_cast<const MAP_COORDRECT *>(where), nullptr,
                                     (flags & COLLECT_ENCLOSED) != 0, (flags & COLLECT_CROSSING) != 0, list,
                                     count);
        break;
    case COLLECT_BY_OBJECT:
        if (where) {
            const OBJHANDLE object = *static_cast<const OBJHANDLE *>(where);
            const uint16_t cls = GetOBJectClassID(kernel, object);
            // Only polygons and polylines collect here; for a text or another boxed object the
            // result is empty.
            if (IsPointSetClass(cls))
                collectByObject(rec, object, flags, out);
        }
        break;
    default:
        break;
    }
    if (out.failed) {
        // A list made here is freed. A caller's list stays, though growth may have moved it, and
        // the restored count hides the handles already appended.
        if (owned)
            dropList(list);
        *count = before;
        return 0;
    }
    if (owned)
        return finishOwned(kernel, list, count, flags);
    return 1;
}

// Collects around several objects at once and leaves those objects out of the result. Unlike
// ObjectListCollect it returns 0 when nothing is found, and it filters a caller's list as a whole,
// earlier entries included.
int ObjectsListCollect(HWND window, const OBJHANDLE *objects, uint32_t n, uint32_t flags, uint32_t *count,
                       HGLOBAL *list)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !count || !list || (n && !objects))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const bool owned = *list == 0;
    if (owned && !startList(list, count))
        return 0;
    // Marked before any search, so that collectByObject passes over the given objects even where
    // they touch or enclose each other.
    for (uint32_t i = 0; i < n; ++i)
        SetOBJectFlag(kernel, objects[i], OBJF_USERMARK, 1);
    Collector out{kernel, list, count};
    // Each object as mode 4 takes it: a polygon or a polyline collects, any
    // other object (a text, a box) nothing.
    for (uint32_t i = 0; i < n && !out.failed; ++i)
        if (IsPointSetClass(GetOBJectClassID(kernel, objects[i])))
            collectByObject(rec, objects[i], flags, out);
    // The given objects stay marked through the filter, which drops them.
    if (!out.failed && *count)
        filterList(kernel, *list, count, flags);
    // Reached on failure too. A return between the marking loop and this one would leave marks
    // behind, and later collections would silently skip those objects.
    for (uint32_t i = 0; i < n; ++i)
        SetOBJectFlag(kernel, objects[i], OBJF_USERMARK, 0);
    if (!out.failed && *count) {
        int32_t c = int32_t(*count);
        if (owned && AddEnclosingGroups(kernel, list, &c, 1, 1) >= 0)
            *count = uint32_t(std::max(c, 0));
    }
    if (out.failed || *count == 0) {
        if (owned) {
            dropList(list);
            *count = 0;
        }
        return 0;
    }
    return 1;
}

// Collects around the objects referenced through selector, not the objects themselves: as the
// given objects of ObjectsListCollect, they are marked and filtered out.
int ObjectChildrenListCollect(HWND window, OBJHANDLE object, uint16_t selector, uint32_t flags,
                              uint32_t *count, HGLOBAL *list)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !GetOBJectClassID(rec->kernel, object))
        return 0;
    // Copied out first, so the reference walk is finished before any collecting starts.
    std::vector<OBJHANDLE> children;
    int32_t pos = -1;
    for (OBJHANDLE c = GetReference(rec->kernel, object, selector, &pos); c;
         c = GetReference(rec->kernel, object, selector, &pos))
        children.push_back(c);
    return ObjectsListCollect(window, children.data(), uint32_t(children.size()), flags, count, list);
}

namespace {

// Always starts a new list: a handle already in *list is overwritten, neither extended nor freed.
// An unsuitable object gives 0; a suitable one without hits gives 1 with a null list. No enclosing
// groups are added.
int collectFor(HWND window, OBJHANDLE object, uint32_t *count, HGLOBAL *list, bool touching)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !count || !list || !suitable(rec->kernel, object, touching) ||
        !startList(list, count))
        return 0;
    Collector out{rec->kernel, list, count};
    collectByObject(rec, object, touching ? COLLECT_CROSSING : COLLECT_ENCLOSED, out);
    if (out.failed) {
        dropList(list);
        *count = 0;
        return 0;
    }
    // With flags 0 the filter only drops duplicates, marked objects and handles without a class.
    if (*count)
        filterList(rec->kernel, *list, count, 0);
    if (*count == 0)
        dropList(list);
    return 1;
}

} // namespace

int ObjectEnclosedCollect(HWND window, OBJHANDLE object, uint32_t *count, HGLOBAL *list)
{
    // A polyline is refused with 0, as it has no inside.
    return collectFor(window, object, count, list, false);
}

int ObjectTouchingCollect(HWND window, OBJHANDLE object, uint32_t *count, HGLOBAL *list)
{
    return collectFor(window, object, count, list, true);
}

// ---- nearest polylines ------------------------------------------------------------

namespace {

bool holds(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, OBJHANDLE target)
{
    int32_t pos = -1;
    for (OBJHANDLE t = GetReference(kernel, holder, id, &pos); t; t = GetReference(kernel, holder, id, &pos))
        if (t == target)
            return true;
    return false;
}

} // namespace

// Appends up to five polylines in order of distance, measured to the nearer of their two end
// points and not to the line between. Only direct members of listObject count; groups among them
// are not entered. Returns 0 when none qualifies.
int CollectNearestPolylines(HWND window, const MAP_COORDPT *point, OBJHANDLE listObject, uint32_t *count,
                            HGLOBAL *list)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !point || !count || !list || !GetOBJectClassID(rec->kernel, listObject))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE selection = GetRootOBJKern(kernel, rec->rootObject, CLASS_SELLIST);
    struct Near {
        OBJHANDLE object;
        double distance;
        MAP_COORDPT end;
    };
    constexpr size_t kKept = 5;
    std::vector<Near> best;
    int32_t pos = -1;
    for (OBJHANDLE m = GetReference(kernel, listObject, REF_LAYER_MEMBER, &pos); m;
         m = GetReference(kernel, listObject, REF_LAYER_MEMBER, &pos)) {
        if (GetOBJectClassID(kernel, m) != CLASS_POLYLINE)
            continue;
        // Polylines already in the selection are passed over.
        if (selection && holds(kernel, m, REF_SELECTED_BACK, selection))
            continue;
        PointSetAccess a;
        if (!LockPointSet(kernel, m, a) || a.count == 0)
            continue;
        const MAP_COORDPT f = a.at(0), l = a.at(a.count - 1);
        // Worked in double, so that neither the differences nor their squares can overflow.
        const double df = std::hypot(double(f.x) - point->x, double(f.y) - point->y);
        const double dl = std::hypot(double(l.x) - point->x, double(l.y) - point->y);
        const Near rec2 = dl < df ? Near{m, dl, l} : Near{m, df, f};
        // Finds the first entry that is farther away, so equal distances keep the order of the
        // list: with 3, 5, 9 kept, another 5 goes before the 9.
        const auto at = std::upper_bound(best.begin(), best.end(), rec2.distance,
                                         [](double d, const Near &n) { return d < n.distance; });
        // Five are kept and none is farther, so the newcomer would be dropped at once.
        if (best.size() == kKept && at == best.end())
            continue;
        best.insert(at, rec2);
        // The insertion made six; the farthest goes.
        if (best.size() > kKept)
            best.pop_back();
    }
    if (best.empty())
        return 0;
    // Restored if an append fails, so the caller does not see a partial result.
    const uint32_t before = *count;
    for (const Near &n : best)
        if (!HandleListAppend(n.object, list, count)) {
            *count = before;
            return 0;
        }
    return 1;
}
