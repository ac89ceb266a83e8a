/*
 * Turns stored point sets into lengths, signed areas and bounding cubes, and works out the page
 * zoom of a window. Object lengths lock the points, find the view through the object's window and
 * build one Measure from it, which fixes for the whole line whether edges count as plane,
 * great-circle or projected distances. Plane edges take a faster block path whose sum matches the
 * edge-by-edge one. Areas never consult the view: they are summed in integers from the map points
 * and rounded at the end.
 */
#include "engine/editing/set_geometry.h"

#include "engine/geometry/ring_bridges.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/text/text_object.h"
#include "engine/editing/window_level/page.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/desktop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// True only for a known angular unit with a positive factor. On false the output is left
// untouched, so a Measure keeps its factor of 1.0.
bool angular(int unitId, double *factor)
{
    const tagUnitInfo *u = FindUnitInfo(unitId);
    if (!u || !(u->kind & UNIT_ANGLE) || u->factor <= 0)
        return false;
    if (factor)
        *factor = u->factor;
    return true;
}

double planeSquared(MAP_COORDPT a, MAP_COORDPT b)
{
    // Differences of 33 bits square without overflow in doubles.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

double plane(MAP_COORDPT a, MAP_COORDPT b) { return std::sqrt(planeSquared(a, b)); }

// Dividing by f turns stored coordinates into degrees. The spherical law of cosines then gives the
// angle between the points, and the radius turns it into metres: two points on the equator one
// degree apart come out at about 111195.
double greatCircle(MAP_COORDPT a, MAP_COORDPT b, double f)
{
    constexpr double degree = 0.017453292522222223;
    double lonA = a.x / f, latA = a.y / f, lonB = b.x / f, latB = b.y / f;
    if (latA > 90)
        latA -= 180;
    if (latB > 90)
        latB -= 180;
    double dl = std::fabs(lonA - lonB), k = 1.0;
    // A longitude difference above 180 is measured at 179.9 degrees and the result stretched by k.
    // On the equator a difference of 270 gives k = 1.5 and an arc of 269.85 degrees.
    if (dl > 180) {
        k = dl / 180;
        dl = 179.9;
    }
    // Rounding can lift the cosine of a tiny angle above 1.
    const double cosine =
        std::clamp(std::cos(dl * degree) * std::cos(latA * degree) * std::cos(latB * degree) +
                       std::sin(latA * degree) * std::sin(latB * degree),
                   -1.0, 1.0);
    const double c = std::acos(cosine) / degree;
    return c * kLengthEarthRadius * 3.141592654 / 180 * k;
}

const PresentationManager *viewOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec ? rec->displayView : nullptr;
}

// How a view measures: decided once per line, not per edge. Map points in
// a length unit are ground lengths as they stand, whatever system the view
// shows them in (a polygon's area is taken from them the same way); only
// angles go through the projection to become lengths.
struct Measure {
    enum Kind { Plane, GreatCircle, Projected } kind = Plane;
    double factor = 1.0;
    const PresentationManager *view = nullptr;

    // Stays Plane without a view or with a base unit that is no angle. With an angular base, an
    // angular transformed unit selects GreatCircle; otherwise Projected needs the library, its
    // instance data and both directions, and lacking one of them the measure falls back to Plane.
    // The view pointer is only borrowed and must outlive the Measure.
    explicit Measure(const PresentationManager *v) : view(v)
    {
        if (!view || !angular(view->projection.baseUnit, &factor))
            return;
        if (angular(view->projection.transformedUnit, nullptr))
            kind = GreatCircle;
        else if (view->projection.hLib && view->projection.hInstanceData && view->projection.Forward &&
                 view->projection.Backward)
            kind = Projected;
    }

    double operator()(MAP_COORDPT a, MAP_COORDPT b) const
    {
        switch (kind) {
        case GreatCircle:
            return greatCircle(a, b, factor);
        case Projected: {
            MAP_COORDPT in[2] = {a, b}, out[2];
            // Both ends must convert; otherwise this one edge counts with its plane distance in
            // map units.
            if (PM_MapToWorld(view, in, out, 2) == 2)
                return plane(out[0], out[1]);
            return plane(a, b);
        }
        case Plane:
            break;
        }
        return plane(a, b);
    }
};

// The plane length of the edges from point `from` to point `to`. The
// square roots of a block of edges are taken two at a time, then added
// one by one in order: the same sum, bit for bit, as edge by edge, but the
// roots no longer wait for each other.
double planeEdgesLength(const PointSetAccess &a, uint32_t from, uint32_t to)
{
    double sum = 0.0;
    if (from >= to)
        return sum;
    constexpr uint32_t kBlock = 8;
    // The aligned SSE2 loads and stores below need the 16-byte alignment.
    alignas(16) double squares[kBlock], roots[kBlock];
    MAP_COORDPT p = a.at(from);
    uint32_t i = from;
    // The unsigned difference cannot wrap, because i moves on by a block only while a whole block
    // remains. Edges 0 to 19 run as two blocks of eight, and the loop after them adds the last
    // three.
    for (; to - i >= kBlock; i += kBlock) {
        for (uint32_t k = 0; k < kBlock; ++k) {
            const MAP_COORDPT q = a.at(i + k + 1);
            squares[k] = planeSquared(p, q);
            p = q;
        }
#if defined(__SSE2__)
        for (uint32_t k = 0; k < kBlock; k += 2)
            _mm_store_pd(roots + k, _mm_sqrt_pd(_mm_load_pd(squares + k)));
#else
        for (uint32_t k = 0; k < kBlock; ++k)
            roots[k] = std::sqrt(squares[k]);
#endif
        for (uint32_t k = 0; k < kBlock; ++k)
            sum += roots[k];
    }
    for (; i < to; ++i) {
        const MAP_COORDPT q = a.at(i + 1);
        sum += plane(p, q);
        p = q;
    }
    return sum;
}

double edgesLength(OBJectKernel *kernel, OBJHANDLE object, uint32_t from, uint32_t to, bool closing)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, object, a) || a.count == 0)
        return 0.0;
    const Measure measure(viewOf(GetOBJectWnd(kernel, object)));
    double sum = 0.0;
    // An open line of n points has n - 1 edges, so a caller may pass the point count itself: 5
    // points give edges 0 to 3. The empty set has returned already, so count - 1 cannot wrap.
    to = std::min(to, a.count - 1);
    if (measure.kind == Measure::Plane) {
        sum = planeEdgesLength(a, from, to);
    } else {
        for (uint32_t i = from; i < to; ++i)
            sum += measure(a.at(i), a.at(i + 1));
    }
    // The edge back to the first point is added apart from the range. A single point has none,
    // while two points count their edge there and back.
    if (closing && a.count > 1)
        sum += measure(a.at(a.count - 1), a.at(0));
    return sum;
}

} // namespace

double SetOfLineLength(HWND window, MAP_COORDPT a, MAP_COORDPT b)
{
    return Measure(window ? viewOf(window) : nullptr)(a, b);
}

double SetOfLinesegmentLength(OBJectKernel *kernel, OBJHANDLE object, int closed)
{
    const int32_t n = SetOfLinesegmentPointsCount(kernel, object);
    if (n <= 0)
        return 0.0;
    return edgesLength(kernel, object, 0, uint32_t(n), closed != 0);
}

double SetOfLinesegmentMeasuredLength(OBJectKernel *kernel, OBJHANDLE object, int closed)
{
    if (!closed)
        return SetOfLinesegmentLength(kernel, object, 0);
    PointSetAccess a;
    if (!LockPointSet(kernel, object, a) || a.count == 0)
        return 0.0;
    std::vector<MAP_COORDPT> ring(a.count);
    for (uint32_t i = 0; i < a.count; ++i)
        ring[i] = a.at(i);
    // Entry i flags the edge from point i to the next one, the last entry being the edge back to
    // point 0.
    const std::vector<bool> bridge = RingBridgeEdges(ring);
    if (std::find(bridge.begin(), bridge.end(), true) == bridge.end())
        return SetOfLinesegmentLength(kernel, object, 1);
    const Measure measure(viewOf(GetOBJectWnd(kernel, object)));
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i)
        if (!bridge[i])
            sum += measure(ring[i], ring[(i + 1) % ring.size()]);
    return sum;
}

double SetOfLinesegmentPartLength(OBJectKernel *kernel, OBJHANDLE object, int32_t a, int32_t b)
{
    const int32_t n = SetOfLinesegmentPointsCount(kernel, object);
    // Here b is a point index, so a = 2 and b = 5 add the edges 2-3, 3-4 and 4-5. The closing edge
    // is out of reach.
    if (n <= 0 || a < 0 || a >= b || b >= n)
        return 0.0;
    return edgesLength(kernel, object, uint32_t(a), uint32_t(b), false);
}

namespace {

// Sums twice the signed area and halves it once at the end. The square (0,0), (0,10), (10,10),
// (10,0) adds 0, 200, 0 and 0, which gives 100; the reverse order gives -100.
template <typename At>
double shoelace(uint32_t n, At at)
{
    if (n == 0)
        return 0.0;
    // Each term has 66 bits at most; a 128-bit sum of them is exact.
    __int128 sum = 0;
    MAP_COORDPT p = at(0);
    for (uint32_t i = 0; i < n; ++i) {
        // The last point pairs with the first, so the ring need not repeat its start. A repeated
        // start does no harm, since its extra term has zero width.
        const MAP_COORDPT q = at(i + 1 == n ? 0 : i + 1);
        // Widening comes before each operation: the difference and the sum can need 33 bits, and
        // their product more than 64.
        sum += __int128(int64_t(q.x) - p.x) * (int64_t(q.y) + p.y);
        p = q;
    }
    return double(sum) / 2.0;
}

} // namespace

double SetOfLinesegmentArea(uint32_t n, const MAP_COORDPT *points)
{
    if (!points)
        return 0.0;
    return shoelace(n, [points](uint32_t i) { return points[i]; });
}

double PointSetArea(const PointSetAccess &access)
{
    return shoelace(access.count, [&access](uint32_t i) { return access.at(i); });
}

MAP3D_COORDCUBE *SetOfLinesegmentCalculate3dBR(OBJectKernel *kernel, OBJHANDLE object, MAP3D_COORDCUBE *cube)
{
    PointSetAccess a;
    // On this failure the caller's cube keeps its old contents.
    if (!cube || !LockPointSet(kernel, object, a))
        return nullptr;
    *cube = kEmptyCube;
    // From the first point: the empty cube's starting maxima lie above the
    // smallest values.
    if (a.count > 0) {
        const MAP_COORDPT p = a.at(0);
        const int32_t z = a.z(0);
        *cube = {p.x, p.y, z, p.x, p.y, z};
    }
    for (uint32_t i = 1; i < a.count; ++i) {
        const MAP_COORDPT p = a.at(i);
        const int32_t z = a.z(i);
        cube->xmin = std::min(cube->xmin, p.x);
        cube->ymin = std::min(cube->ymin, p.y);
        cube->zmin = std::min(cube->zmin, z);
        cube->xmax = std::max(cube->xmax, p.x);
        cube->ymax = std::max(cube->ymax, p.y);
        cube->zmax = std::max(cube->zmax, z);
    }
    return cube;
}

double GetCurZoom(HWND window, HDC, const PresentationManager *view)
{
    if (!view)
        return -1.0;
    RECT desktop{};
    if (!GetWindowRect(GetDesktopWindow(), &desktop))
        return -1.0;
    MAP_COORDRECT world{};
    if (!PM_WindowToWorldRect(view, &desktop, &world))
        return -1.0;
    MAP_COORDPT origin{}, extension{0, 0};
    if (!PageGetOrgExtInWindow(window, &origin, &extension) || (extension.x == 0 && extension.y == 0))
        return -1.0;
    // The subtraction is done in doubles so that far corners cannot overflow, and the absolute
    // value allows for either axis running backwards.
    const double worldWidth = std::fabs(double(world.x2) - world.x1);
    const double worldHeight = std::fabs(double(world.y2) - world.y1);
    const double smaller = std::min(worldWidth, worldHeight);
    if (smaller <= 0)
        return -1.0;
    // A page extent of 200 by 300 on a desktop covering 1000 by 500 world units gives 300 / 500 =
    // 0.6 before the page's factor. The 64-bit cast keeps the absolute value of the smallest
    // 32-bit extent representable.
    return double(std::max(std::abs(int64_t(extension.x)), std::abs(int64_t(extension.y)))) / smaller *
           PageZoomFactorGet(window);
}
