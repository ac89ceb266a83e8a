// GEOS as the outside reference of the polygon engine's results: polygon
// sets in, areas and distances out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/polygon_logical.h"
#include "tests/support/geos_context.h"

struct IntPoint {
    int64_t x, y;
};
using IntRing = std::vector<IntPoint>;
using RingSet = std::vector<IntRing>;

inline RingSet RingsOf(const PlgOpResult *set)
{
    RingSet rings;
    for (int32_t i = 0; i < set->numPolygons; i++) {
        IntRing ring;
        for (int32_t j = 0; j < set->polygons[i].numPoints; j++) {
            const PlgList &p = set->points[set->polygons[i].firstPoint + j];
            ring.push_back({p.x, p.y});
        }
        rings.push_back(ring);
    }
    return rings;
}

// A set in the entry's form; the arrays live as long as this object.
struct PlgSet {
    std::vector<PlgListWithNumPoints> polygons;
    std::vector<PlgList> points;
    PlgOpResult set{};
    explicit PlgSet(const RingSet &rings)
    {
        for (const IntRing &ring : rings) {
            polygons.push_back({int32_t(points.size()), int32_t(ring.size())});
            for (const IntPoint &p : ring)
                points.push_back({int32_t(p.x), int32_t(p.y)});
        }
        set = {polygons.data(), points.data(), int32_t(points.size()), int32_t(polygons.size())};
    }
    const PlgOpResult *get() const { return &set; }
};

// Twice the signed area of a ring (y up: negative for clockwise).
inline double SignedArea2(const IntRing &ring)
{
    // Relative to the first point, so that rings far from the origin keep
    // their precision.
    double sum = 0;
    if (ring.empty())
        return 0;
    const IntPoint o = ring[0];
    for (size_t i = 0; i < ring.size(); i++) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        sum += double(a.x - o.x) * double(b.y - o.y) - double(b.x - o.x) * double(a.y - o.y);
    }
    return sum;
}

// Area of a clockwise ring set as the engine means it: keyhole rings count
// their outer ring less their holes.
inline double ClockwiseArea(const RingSet &rings)
{
    double area = 0;
    for (const IntRing &ring : rings)
        area -= SignedArea2(ring) / 2;
    return area;
}

class Geos : public GeosContext {
public:
    // The region of a ring set: every ring made valid (a keyhole ring becomes
    // a polygon with a hole), then all united. Coordinates are shifted by
    // origin so that doubles keep their precision far from zero.
    GEOSGeometry *Region(const RingSet &rings, IntPoint origin = {0, 0}) const
    {
        std::vector<GEOSGeometry *> parts;
        for (const IntRing &ring : rings) {
            if (ring.size() < 3)
                continue;
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx(), uint32_t(ring.size() + 1), 2);
            for (size_t i = 0; i <= ring.size(); i++) {
                const IntPoint &p = ring[i % ring.size()];
                GEOSCoordSeq_setXY_r(ctx(), seq, uint32_t(i), double(p.x - origin.x), double(p.y - origin.y));
            }
            GEOSGeometry *shell = GEOSGeom_createLinearRing_r(ctx(), seq);
            GEOSGeometry *polygon = GEOSGeom_createPolygon_r(ctx(), shell, nullptr, 0);
            parts.push_back(GEOSMakeValid_r(ctx(), polygon));
            GEOSGeom_destroy_r(ctx(), polygon);
        }
        return UnionOf(parts);
    }

    // The union of the parts, which it takes and destroys.
    GEOSGeometry *UnionOf(std::vector<GEOSGeometry *> parts) const
    {
        GEOSGeometry *collection =
            GEOSGeom_createCollection_r(ctx(), GEOS_GEOMETRYCOLLECTION, parts.data(), uint32_t(parts.size()));
        GEOSGeometry *united = GEOSUnaryUnion_r(ctx(), collection);
        GEOSGeom_destroy_r(ctx(), collection);
        return united;
    }

    // GEOS's answer to a Boolean operation (PLG_UNION .. PLG_B_MINUS_A) on
    // two regions; null for any other operation.
    GEOSGeometry *Boolean(int code, const GEOSGeometry *a, const GEOSGeometry *b) const
    {
        switch (code) {
        case PLG_UNION:
            return GEOSUnion_r(ctx(), a, b);
        case PLG_INTERSECTION:
            return GEOSIntersection_r(ctx(), a, b);
        case PLG_EXCLUSIVE_OR:
            return GEOSSymDifference_r(ctx(), a, b);
        case PLG_A_MINUS_B:
            return GEOSDifference_r(ctx(), a, b);
        case PLG_B_MINUS_A:
            return GEOSDifference_r(ctx(), b, a);
        default:
            return nullptr;
        }
    }

    double SymDifferenceArea(const GEOSGeometry *a, const GEOSGeometry *b) const
    {
        GEOSGeometry *d = GEOSSymDifference_r(ctx(), a, b);
        const double area = Area(d);
        GEOSGeom_destroy_r(ctx(), d);
        return area;
    }
    double Hausdorff(const GEOSGeometry *a, const GEOSGeometry *b) const
    {
        double distance = 0;
        GEOSHausdorffDistanceDensify_r(ctx(), a, b, 0.05, &distance);
        return distance;
    }
};

using GeosGeometry = GeosOwned;

// A random star-shaped ring around a centre, its corners at radius/4 to
// radius: simple by construction, with concave corners wherever the radius
// drops.
inline IntRing RandomStar(std::mt19937 &random, int64_t cx, int64_t cy, int vertices, int64_t radius)
{
    std::uniform_int_distribution<int64_t> r(radius / 4, radius);
    IntRing ring;
    for (int i = 0; i < vertices; i++) {
        const double angle = 2 * M_PI * i / vertices;
        const int64_t length = r(random);
        ring.push_back({cx + int64_t(std::lround(length * std::cos(angle))),
                        cy + int64_t(std::lround(length * std::sin(angle)))});
    }
    return ring;
}

// The correction distance and arc deviation set for a scope; the engine's
// parameters are restored after it.
class CorrectionParametersScope {
public:
    CorrectionParametersScope(double distance, double deviation) : _saved(GetEngineParameters())
    {
        GetEngineParameters().correctionDistance = distance;
        GetEngineParameters().correctionDeviation = deviation;
    }
    ~CorrectionParametersScope() { GetEngineParameters() = _saved; }
    CorrectionParametersScope(const CorrectionParametersScope &) = delete;
    CorrectionParametersScope &operator=(const CorrectionParametersScope &) = delete;

private:
    EngineParameters _saved;
};

// The way the engine turns each ring clockwise before it counts windings:
// of the edges that reach the greatest height, the one whose left end lies
// furthest right (from one left end, the one reaching further right), at its
// upper end; there the flatter of the two edges
// tells by the way it runs.
inline bool TurnedClockwise(const IntRing &ring)
{
    const size_t n = ring.size();
    size_t best = 0;
    for (size_t i = 0; i < n; i++) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % n], &c = ring[best], &d = ring[(best + 1) % n];
        const int64_t top = std::max(a.y, b.y), bestTop = std::max(c.y, d.y);
        const int64_t left = std::min(a.x, b.x), bestLeft = std::min(c.x, d.x);
        if (top > bestTop ||
            (top == bestTop &&
             (left > bestLeft || (left == bestLeft && std::max(a.x, b.x) > std::max(c.x, d.x)))))
            best = i;
    }
    const size_t t = ring[best].y >= ring[(best + 1) % n].y ? best : (best + 1) % n;
    const IntPoint &top = ring[t], &before = ring[(t + n - 1) % n], &after = ring[(t + 1) % n];
    auto flatness = [&](const IntPoint &o) {
        return o.x == top.x ? HUGE_VAL : std::fabs(double(o.y - top.y) / double(o.x - top.x));
    };
    const bool leaving = t == 0 ? !(flatness(before) < flatness(after)) : flatness(after) < flatness(before);
    return leaving ? !(top.x > after.x) : !(top.x < before.x);
}

// The winding number of the ring around p, counter-clockwise positive.
inline int Winding(const IntRing &ring, double px, double py)
{
    int w = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        const double side = double(b.x - a.x) * (py - double(a.y)) - (px - double(a.x)) * double(b.y - a.y);
        if (a.y <= py && py < b.y && side > 0)
            w++;
        else if (b.y <= py && py < a.y && side < 0)
            w--;
    }
    return w;
}

inline bool InOperationRegion(int code, bool a, bool b)
{
    switch (code) {
    case PLG_UNION:
        return a || b;
    case PLG_INTERSECTION:
        return a && b;
    case PLG_EXCLUSIVE_OR:
        return a != b;
    case PLG_A_MINUS_B:
        return a && !b;
    default:
        return b && !a;
    }
}

// The operation's region by the winding rule: GEOS nodes all edges and
// makes the faces; a face belongs to a group where the group's clockwise
// windings around a point inside it add up to more than zero (each ring
// turned clockwise first, as the engine does).
inline GEOSGeometry *WindingRuleRegion(const Geos &geos, const RingSet &a, const RingSet &b, int code)
{
    GEOSContextHandle_t h = geos.ctx();
    std::vector<GEOSGeometry *> lines;
    for (const RingSet *set : {&a, &b})
        for (const IntRing &ring : *set) {
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, uint32_t(ring.size() + 1), 2);
            for (size_t i = 0; i <= ring.size(); i++)
                GEOSCoordSeq_setXY_r(h, seq, uint32_t(i), double(ring[i % ring.size()].x),
                                     double(ring[i % ring.size()].y));
            lines.push_back(GEOSGeom_createLineString_r(h, seq));
        }
    GeosGeometry all(
        geos, GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), uint32_t(lines.size())));
    GeosGeometry noded(geos, GEOSUnaryUnion_r(h, all.get()));
    const GEOSGeometry *edges[] = {noded.get()};
    GeosGeometry faces(geos, GEOSPolygonize_r(h, edges, 1));
    auto count = [](const RingSet &set, double x, double y) {
        int w = 0;
        for (const IntRing &ring : set)
            w += (TurnedClockwise(ring) ? -1 : 1) * Winding(ring, x, y);
        return w;
    };
    std::vector<GEOSGeometry *> inside;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, faces.get()); i++) {
        const GEOSGeometry *face = GEOSGetGeometryN_r(h, faces.get(), i);
        GeosGeometry point(geos, GEOSPointOnSurface_r(h, face));
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, point.get(), &x);
        GEOSGeomGetY_r(h, point.get(), &y);
        if (InOperationRegion(code, count(a, x, y) > 0, count(b, x, y) > 0))
            inside.push_back(GEOSGeom_clone_r(h, face));
    }
    return geos.UnionOf(inside);
}

// A ring of minPoints to maxPoints points on the grid, without repeated
// points or a point where it turns straight back (the entry cleans those
// off first).
inline IntRing RandomGridRing(std::mt19937 &random, int cells, int64_t step, int minPoints, int maxPoints)
{
    std::uniform_int_distribution<int> cell(0, cells), size(minPoints, maxPoints);
    for (;;) {
        IntRing ring;
        for (int k = size(random); k > 0; k--)
            ring.push_back({cell(random) * step, cell(random) * step});
        bool clean = true;
        for (size_t i = 0; i < ring.size() && clean; i++) {
            const IntPoint &p = ring[i], &q = ring[(i + 1) % ring.size()], &r = ring[(i + 2) % ring.size()];
            const int64_t ux = p.x - q.x, uy = p.y - q.y, wx = r.x - q.x, wy = r.y - q.y;
            clean = (ux || uy) && !(ux * wy == uy * wx && ux * wx + uy * wy > 0);
        }
        if (clean)
            return ring;
    }
}
