// The object finders walk the layers in their order and each layer's objects
// in theirs, reject an object by its bounding rectangle and then test it by
// its type; hits grow the caller's array with the object and, by the mode,
// the groups above it.
#include "engine/editing/object_finders.h"

#include "engine/editing/handle_list.h"
#include "engine/editing/hit_tests.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_transforms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_set>

// Takes the region within r of the segment in two parts: a disc round each end, then the band
// beside the edge between them. Both limits count as hits. With a (0,0), b (10,0), p (5,3) and r
// 3, the ends are 5.8 away, but across is 30 / 10 = 3 and along is 5, so the answer is true.
bool EdgeWithinDistance(MAP_COORDPT a, MAP_COORDPT b, MAP_COORDPT p, double r)
{
    // Converted before subtracting, since the difference of two 32-bit coordinates can overflow an
    // int32_t.
    const double ax = double(p.x) - a.x, ay = double(p.y) - a.y;
    const double bx = double(p.x) - b.x, by = double(p.y) - b.y;
    if (std::hypot(ax, ay) <= r || std::hypot(bx, by) <= r)
        return true;
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double length = std::hypot(ex, ey);
    // An edge with equal ends has been settled by the end tests; going on would divide by zero.
    if (length == 0)
        return false;
    const double across = std::fabs(ax * ey - ay * ex) / length;
    // The distance from a to the foot of the perpendicular, in map units. A foot outside 0..length
    // means an end is the nearest place, and the ends have already failed: for the edge
    // (0,0)-(10,0), p (12,0) and r 1, across is 0 but along is 12, so it is no hit.
    const double along = (ax * ex + ay * ey) / length;
    return across <= r && along >= 0 && along <= length;
}

namespace {

constexpr int32_t kGrowth = 500;

// An object whose stored rectangle is not valid never counts as enclosed.
bool enclosedIn(const MAP_COORDRECT &outer, const MAP_COORDRECT &inner)
{
    return ValidRect(inner) && RectHoldsRect(outer, inner);
}

// Straight-line distance with the limit included: (3,4) is near (0,0) for r 5.
bool near(MAP_COORDPT a, MAP_COORDPT p, double r)
{
    return std::hypot(double(a.x) - p.x, double(a.y) - p.y) <= r;
}

// Gathers the result of one query. A query function calls walk for the candidates, tests each by
// its type and passes the hits to add, which appends them in walk order. The array belongs to the
// finder until release, so an exception on the way frees it. The record must have a kernel, which
// documentOf checks beforehand.
class Finder {
public:
    Finder(const _WNDRES *rec, int mode) : rec_(rec), kernel_(rec->kernel), mode_(mode)
    {
        found_ = std::make_unique<CMapObjArr>();
        found_->SetSize(0, kGrowth);
    }

    // The objects of the layers whose rectangle meets the area, in order;
    // visit answers whether an object is hit and may stop the walk.
    template <class Visit>
    void walk(const MAP_COORDRECT &area, Visit visit)
    {
        const OBJHANDLE root = GetRootOBJKern(kernel_, rec_->rootObject, CLASS_LAYERS);
        int32_t lp = -1;
        // A position of -1 starts the scan at the first reference, and GetReference moves it on
        // with each call.
        for (OBJHANDLE layer = GetReference(kernel_, root, REF_LAYER_MEMBER, &lp); layer;
             layer = GetReference(kernel_, root, REF_LAYER_MEMBER, &lp)) {
            // The layer's stored rectangle is tested first, so an object in a layer whose
            // rectangle misses the area is not looked at, whatever its own rectangle says.
            if (GetOBJectClassID(kernel_, layer) != CLASS_LAYER ||
                !RectsMeet(StoredBoundRect(kernel_, layer), area))
                continue;
            // Starts again at -1 for each layer. Every object that passes goes to visit, which
            // adds its own hits; nothing visit returns is used.
            int32_t op = -1;
            for (OBJHANDLE h = GetReference(kernel_, layer, REF_LAYER_MEMBER, &op); h;
                 h = GetReference(kernel_, layer, REF_LAYER_MEMBER, &op))
                // Groups are reached by climbing from their members.
                if (!(GetOBJectClassID(kernel_, h) & CLASSBIT_LIST) &&
                    RectsMeet(StoredBoundRect(kernel_, h), area))
                    visit(h, StoredBoundRect(kernel_, h));
        }
    }

    // Adds the hit by the mode; groupTaken says whether a group of the climb
    // counts (the climb stops at the first that does not).
    template <class GroupTest = bool (*)(OBJHANDLE)>
    void add(
        OBJHANDLE h, GroupTest groupTaken = [](OBJHANDLE) { return true; })
    {
        // For the outermost group mode the object is held back, as only the end of the climb tells
        // what to add.
        if (mode_ != FINDER_OUTERMOST_GROUP)
            found_->Add(h);
        if (mode_ == FINDER_OBJECTS)
            return;
        OBJHANDLE outermost = h;
        OBJHANDLE g = h;
        // The depth limit ends the climb even if the group links should form a ring.
        for (int depth = 0; depth < kMaxSetDepth; ++depth) {
            g = FirstReferenceOfClass(kernel_, g, REF_GROUP_PARENT, CLASS_GROUP);
            // Groups further out are not tried once one is refused, so the groups taken form an
            // unbroken chain from the object.
            if (!g || !groupTaken(g))
                break;
            outermost = g;
            // The insertion succeeds only the first time, so a group with three hit members is
            // listed once, behind the first of them.
            if (mode_ == FINDER_OBJECTS_AND_GROUPS && groups_.insert(g).second)
                found_->Add(g);
        }
        // With no group taken, outermost is still the object itself, so a loose object is added in
        // its own right. Two hits in the same outermost group give one entry.
        if (mode_ == FINDER_OUTERMOST_GROUP && groups_.insert(outermost).second)
            found_->Add(outermost);
    }

    OBJectKernel *kernel() const { return kernel_; }
    // Ownership passes to the caller and the finder is left without an array, so nothing may be
    // added afterwards.
    CMapObjArr *release() { return found_.release(); }

private:
    const _WNDRES *rec_;
    OBJectKernel *kernel_;
    int mode_;
    std::unique_ptr<CMapObjArr> found_;
    std::unordered_set<OBJHANDLE> groups_;
};

const _WNDRES *documentOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec && rec->kernel ? rec : nullptr;
}

// Relies on the modes being numbered in one run with these two at its ends.
bool validMode(int mode) { return mode >= FINDER_OBJECTS && mode <= FINDER_OBJECTS_AND_GROUPS; }

void pointQuery(Finder &finder, MAP_COORDPT p)
{
    OBJectKernel *kernel = finder.kernel();
    // The area is a rectangle without extent, so walk passes on just the objects whose stored
    // rectangle holds the point.
    finder.walk({p.x, p.y, p.x, p.y}, [&](OBJHANDLE h, const MAP_COORDRECT &) {
        bool hit = false;
        switch (GetOBJectClassID(kernel, h)) {
        case CLASS_POLYLINE:
            // The answer is an index, so 0 is a hit and only a negative number is a miss.
            hit = SetOfLinesegmentOwnsPoint(kernel, h, &p) >= 0;
            break;
        case CLASS_POLYGON:
            hit = PolygonContainsPoint(kernel, h, &p) != 0;
            break;
        case CLASS_TEXT:
        case CLASS_PAGE:
        case CLASS_NAIL:
            hit = true; // their rectangle holds the point
            break;
        default:
            break; // legends, rasters and presentations are not found by a point
        }
        if (hit)
            finder.add(h);
    });
}

void rectQuery(Finder &finder, const MAP_COORDRECT &rect, bool enclosed)
{
    OBJectKernel *kernel = finder.kernel();
    // For an enclosed query the climb ends at the first group that sticks out of the rectangle;
    // otherwise each group above a hit is taken.
    auto groupTaken = [&](OBJHANDLE g) { return !enclosed || enclosedIn(rect, StoredBoundRect(kernel, g)); };
    finder.walk(rect, [&](OBJHANDLE h, const MAP_COORDRECT &bound) {
        bool hit;
        if (enclosed) {
            hit = enclosedIn(rect, bound);
        } else {
            switch (GetOBJectClassID(kernel, h)) {
            case CLASS_POLYLINE:
                // Meeting rectangles are not enough here: a bent line may pass round the query.
                // The 0 lets edges lying wholly inside count too.
                hit = SetOfLinesegmentMeetsRect(kernel, h, &rect, 0) != 0;
                break;
            case CLASS_POLYGON: {
                // If no edge meets the rectangle, the polygon lies either clear of it or all round
                // it, so one corner decides. For a square 0..100 and a query 40..60 no edge meets,
                // but the corner (40,40) is inside, so it is a hit.
                const MAP_COORDPT corner{rect.x1, rect.y1};
                hit = SetOfLinesegmentMeetsRect(kernel, h, &rect, 0) ||
                      PolygonContainsPoint(kernel, h, &corner);
                break;
            }
            default:
                hit = true; // its rectangle meets the query
                break;
            }
        }
        if (hit)
            finder.add(h, groupTaken);
    });
}

} // namespace

// Null means a missing rectangle, a window without a document, an unknown mode or exhausted
// memory; a query that finds nothing gives an empty array. The caller owns the array.
CMapObjArr *GetObjByMap(HWND window, const MAP_COORDRECT *rect, int enclosed, int mode)
{
    const _WNDRES *rec = documentOf(window);
    if (!rect || !rec || !validMode(mode))
        return nullptr;
    try {
        Finder finder(rec, mode);
        const MAP_COORDRECT r = NormalisedRect(*rect);
        // A rectangle shrunk to one point becomes a point query, and enclosed then plays no part.
        if (r.x1 == r.x2 && r.y1 == r.y2)
            pointQuery(finder, {r.x1, r.y1});
        else
            rectQuery(finder, r, enclosed != 0);
        return finder.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

namespace {

// Polylines: every vertex within r; polygons: every vertex but the last
// stored one. Fewer than 2 points never.
bool verticesWithin(OBJectKernel *kernel, OBJHANDLE h, MAP_COORDPT p, double r)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, h, a) || a.count < 2)
        return false;
    const uint32_t n = GetOBJectClassID(kernel, h) == CLASS_POLYGON ? a.count - 1 : a.count;
    for (uint32_t i = 0; i < n; ++i)
        if (!near(a.at(i), p, r))
            return false;
    return true;
}

// A polygon has as many edges as points, the index wrapping for the closing one: 4 points give
// 0-1, 1-2, 2-3 and 3-0, a polyline only the first three. The check for 2 points also keeps the
// unsigned count - 1 from wrapping.
bool edgeWithin(OBJectKernel *kernel, OBJHANDLE h, MAP_COORDPT p, double r)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, h, a) || a.count < 2)
        return false;
    const bool closed = GetOBJectClassID(kernel, h) == CLASS_POLYGON;
    const uint32_t edges = closed ? a.count : a.count - 1;
    for (uint32_t i = 0; i < edges; ++i)
        if (EdgeWithinDistance(a.at(i), a.at((i + 1) % a.count), p, r))
            return true;
    return false;
}

bool cornersWithin(const MAP_COORDRECT &b, MAP_COORDPT p, double r)
{
    return ValidRect(b) && near({b.x1, b.y1}, p, r) && near({b.x2, b.y2}, p, r);
}

// The rectangle's corners can lie outside the circle while the shape does not: a diamond with its
// vertices 10 from p has corners 14.1 away, yet passes for r 10 by its vertices. Other classes,
// nested groups included, can pass only by their rectangle.
bool memberWithin(OBJectKernel *kernel, OBJHANDLE m, MAP_COORDPT p, double r)
{
    if (cornersWithin(StoredBoundRect(kernel, m), p, r))
        return true;
    const uint16_t cls = GetOBJectClassID(kernel, m);
    return (cls == CLASS_POLYLINE || cls == CLASS_POLYGON) && verticesWithin(kernel, m, p, r);
}

// Passes by its own rectangle or, failing that, when each member passes; a group without members
// then fails.
bool groupWithin(OBJectKernel *kernel, OBJHANDLE g, MAP_COORDPT p, double r)
{
    if (cornersWithin(StoredBoundRect(kernel, g), p, r))
        return true;
    int32_t pos = -1;
    bool any = false;
    for (OBJHANDLE m = GetReference(kernel, g, REF_GROUP_MEMBER, &pos); m;
         m = GetReference(kernel, g, REF_GROUP_MEMBER, &pos)) {
        if (!memberWithin(kernel, m, p, r))
            return false;
        any = true;
    }
    return any;
}

} // namespace

CMapObjArr *GetObjByMap(HWND window, MAP_COORDPT point, double tolerance, int enclosed, int mode)
{
    const _WNDRES *rec = documentOf(window);
    if (!rec || !validMode(mode))
        return nullptr;
    try {
        Finder finder(rec, mode);
        // Written as a negation so that a NaN is caught along with negative values; both give an
        // empty array, not null.
        if (!(tolerance >= 0))
            return finder.release();
        OBJectKernel *kernel = rec->kernel;
        const double r = tolerance;
        // The search square, kept inside the coordinate range.
        auto clampTo = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
        // Rounded outwards so that the whole-number square covers the circle: x 100 with r 2.5
        // gives 97..103. The clamp comes before the cast because converting a double beyond the
        // int32_t range is undefined.
        const MAP_COORDRECT area{clampTo(std::floor(point.x - r)), clampTo(std::floor(point.y - r)),
                                 clampTo(std::ceil(point.x + r)), clampTo(std::ceil(point.y + r))};
        auto groupTaken = [&](OBJHANDLE g) { return !enclosed || groupWithin(kernel, g, point, r); };
        finder.walk(area, [&](OBJHANDLE h, const MAP_COORDRECT &bound) {
            // This counts for every class and for both settings of enclosed; texts, rasters and
            // the other classes without a case below can be hit in no other way.
            bool hit = cornersWithin(bound, point, r);
            if (!hit) {
                switch (GetOBJectClassID(kernel, h)) {
                case CLASS_POLYLINE:
                    hit = enclosed ? verticesWithin(kernel, h, point, r) : edgeWithin(kernel, h, point, r);
                    break;
                case CLASS_POLYGON:
                    // When not enclosed, a point inside the polygon is a hit however far the
                    // border is; edgeWithin adds the points just outside it.
                    hit = enclosed ? verticesWithin(kernel, h, point, r)
                                   : SetOfLinesegmentPointsCount(kernel, h) >= 2 &&
                                         (PolygonContainsPoint(kernel, h, &point) ||
                                          edgeWithin(kernel, h, point, r));
                    break;
                default:
                    break;
                }
            }
            if (hit)
                finder.add(h, groupTaken);
        });
        return finder.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

CMapObjArr *GetObjByDevice(HWND window, const RECT *rect, int enclosed, int mode, int margin)
{
    const _WNDRES *rec = documentOf(window);
    if (!rect || !rec || !rec->displayView || !validMode(mode))
        return nullptr;
    const PresentationManager *view = rec->displayView;
    try {
        const bool pixel = rect->left == rect->right && rect->top == rect->bottom;
        // A single pixel without a margin is a click: objects with a vertex or handle on that
        // pixel come first, then those the point query finds.
        if (pixel && margin < 1) {
            Finder finder(rec, mode);
            OBJectKernel *kernel = rec->kernel;
            const POINT p{rect->left, rect->top};
            // A point at the ends of the 32-bit range keeps its square inside it.
            const RECT square{Saturated32(int64_t(p.x) - 1), Saturated32(int64_t(p.y) - 1),
                              Saturated32(int64_t(p.x) + 1), Saturated32(int64_t(p.y) + 1)};
            MAP_COORDRECT area{};
            PM_WindowToMapRect(view, &square, &area);
            // The view may turn an axis round, and the rectangle tests in walk need ordered
            // corners.
            area = NormalisedRect(area);
            finder.walk(area, [&](OBJHANDLE h, const MAP_COORDRECT &) {
                MAP_COORDPT at{};
                // Radius 0 asks for the very pixel, where a negative one would take the view's
                // pick radius.
                if (ObjectVertexHit(kernel, h, view, p, 0, false, &at))
                    finder.add(h);
            });
            MAP_COORDPT m{};
            PM_WindowToMap(view, &p, &m, 1);
            pointQuery(finder, m);
            return finder.release();
        }
        // In 64 bits the sums below cannot overflow. A negative margin narrows the rectangle: left
        // 10 and right 14 with margin -3 give 13 and 11, which ends in an empty array.
        const int64_t w = margin;
        const RECT widened{Saturated32(std::min(rect->left, rect->right) - w),
                           Saturated32(std::min(rect->top, rect->bottom) - w),
                           Saturated32(std::max(rect->left, rect->right) + w),
                           Saturated32(std::max(rect->top, rect->bottom) + w)};
        // A margin that narrows the rectangle past nothing leaves no place
        // to find anything (turned inside out, it would be taken as another
        // rectangle about the same middle).
        if (widened.left > widened.right || widened.top > widened.bottom)
            return Finder(rec, mode).release();
        MAP_COORDRECT area{};
        if (!PM_WindowToMapRect(view, &widened, &area))
            return nullptr;
        // A pixel widened by a margin is a click with some slack, so touching the square is enough
        // and enclosed is dropped.
        return GetObjByMap(window, &area, pixel ? 0 : enclosed, mode);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
