// Validity of a polygon set in the engine's own form, judged by GEOS.
//
// The engine hands out closed clockwise rings (y up) without holes of their
// own: a hole is joined to the ring around it by a bridge, two coincident
// edges of opposite direction. The check takes every ring apart at its
// bridges and at the points where it touches itself, sorts the loops into
// shells (clockwise) and holes, puts each hole into the smallest shell that
// covers it and asks GEOS whether the polygons are valid. A loop of no area
// (a spike, a there-and-back pair that bridges nothing) is a fault of its
// own. Finally the rings' areas must add up to the area GEOS covers.
//
// Needs GEOS (geos_c) linked into the test program.
#pragma once

#include "tests/support/geos_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/polygon/polygon_logical.h"

namespace polygon_validity {

struct Point {
    int64_t x, y;
    auto operator<=>(const Point &) const = default;
};
using Loop = std::vector<Point>;

// Twice the signed area, counter-clockwise positive, exact.
inline __int128 Area2(const Loop &loop)
{
    __int128 sum = 0;
    for (size_t i = 0; i < loop.size(); i++) {
        const Point &a = loop[i], &b = loop[(i + 1) % loop.size()];
        sum += __int128(a.x) * b.y - __int128(b.x) * a.y;
    }
    return sum;
}

// Takes a ring apart wherever its walk comes back to a point it has
// passed: the part walked since then is a loop of its own. A two-point loop
// is a bridge when a loop was taken off at its far end (the hole it leads
// to), otherwise a spike; answers false for a spike. The bridges' ends go
// to bridges when asked for.
inline bool SplitRing(const Loop &ring, std::vector<Loop> *loops,
                      std::vector<std::pair<Point, Point>> *bridges = nullptr)
{
    std::vector<Point> stack;
    std::vector<bool> closedAt;
    std::map<Point, size_t> position;
    for (const Point &v : ring) {
        auto it = position.find(v);
        if (it == position.end()) {
            position.emplace(v, stack.size());
            stack.push_back(v);
            closedAt.push_back(false);
            continue;
        }
        const size_t k = it->second;
        Loop loop(stack.begin() + long(k), stack.end());
        if (loop.size() == 2 && !closedAt[k + 1])
            return false;
        if (loop.size() == 2 && bridges)
            bridges->push_back({loop[0], loop[1]});
        if (loop.size() >= 3)
            loops->push_back(std::move(loop));
        for (size_t j = k + 1; j < stack.size(); j++)
            position.erase(stack[j]);
        stack.resize(k + 1);
        closedAt.resize(k + 1);
        closedAt[k] = true;
    }
    if (stack.size() == 2 && !closedAt[1])
        return false;
    if (stack.size() >= 3)
        loops->push_back(std::move(stack));
    return true;
}

// Whether the segments a-b and c-d cross at a point inside both (exact).
inline bool ProperlyCross(const Point &a, const Point &b, const Point &c, const Point &d)
{
    const auto side = [](const Point &p, const Point &q, const Point &r) {
        const __int128 v = __int128(q.x - p.x) * (r.y - p.y) - __int128(q.y - p.y) * (r.x - p.x);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    return s1 * s2 < 0 && s3 * s4 < 0;
}

// Judges with a GEOS context of its own.
class Checker : GeosContext {
public:
    // "" for a valid set, otherwise what is wrong with it.
    std::string Problem(const PlgOpResult *set)
    {
        std::vector<Loop> rings;
        for (int32_t i = 0; i < set->numPolygons; i++) {
            Loop ring;
            for (int32_t j = 0; j < set->polygons[i].numPoints; j++) {
                const PlgList &p = set->points[set->polygons[i].firstPoint + j];
                ring.push_back({p.x, p.y});
            }
            rings.push_back(std::move(ring));
        }
        return Problem(rings);
    }

    std::string Problem(const std::vector<Loop> &rings)
    {
        if (rings.empty())
            return "";
        _origin = rings[0].empty() ? Point{0, 0} : rings[0][0];
        __int128 ringArea2 = 0;
        std::vector<Loop> shells, holes;
        std::vector<std::pair<Point, Point>> bridges;
        for (size_t r = 0; r < rings.size(); r++) {
            const Loop &ring = rings[r];
            const std::string which = "ring " + std::to_string(r) + ": ";
            if (ring.size() < 3)
                return which + "fewer than three points";
            for (size_t i = 0; i < ring.size(); i++)
                if (ring[i] == ring[(i + 1) % ring.size()])
                    return which + "repeated point " + Text(ring[i]);
            const __int128 area = Area2(ring);
            if (area >= 0)
                return which + "not clockwise";
            ringArea2 += area;
            std::vector<Loop> loops;
            if (!SplitRing(ring, &loops, &bridges))
                return which + "a spike";
            for (const Loop &loop : loops) {
                const __int128 a = Area2(loop);
                if (a == 0)
                    return which + "a loop without area at " + Text(loop[0]);
                (a < 0 ? shells : holes).push_back(loop);
            }
        }
        // The bridges are no part of the polygons GEOS judges: an edge they
        // cross is looked for here.
        for (const auto &[a, b] : bridges)
            for (const Loop &ring : rings)
                for (size_t i = 0; i < ring.size(); i++)
                    if (ProperlyCross(a, b, ring[i], ring[(i + 1) % ring.size()]))
                        return "the bridge " + Text(a) + "-" + Text(b) + " crosses the edge " +
                               Text(ring[i]) + "-" + Text(ring[(i + 1) % ring.size()]);
        // Smallest shells first, so that a hole goes to the one nearest it.
        std::sort(shells.begin(), shells.end(),
                  [](const Loop &a, const Loop &b) { return Area2(a) > Area2(b); });
        std::vector<GEOSGeometry *> shellPolygons;
        std::vector<const GEOSPreparedGeometry *> prepared;
        for (const Loop &shell : shells) {
            shellPolygons.push_back(Polygon(shell, {}));
            prepared.push_back(GEOSPrepare_r(ctx(), shellPolygons.back()));
        }
        std::vector<std::vector<const Loop *>> holesOf(shells.size());
        std::string problem;
        for (const Loop &hole : holes) {
            GEOSGeometry *h = Polygon(hole, {});
            size_t found = shells.size();
            for (size_t s = 0; s < shells.size() && found == shells.size(); s++)
                if (GEOSPreparedCovers_r(ctx(), prepared[s], h) == 1)
                    found = s;
            GEOSGeom_destroy_r(ctx(), h);
            if (found == shells.size()) {
                problem = "a hole outside every shell at " + Text(hole[0]);
                break;
            }
            holesOf[found].push_back(&hole);
        }
        for (const GEOSPreparedGeometry *g : prepared)
            GEOSPreparedGeom_destroy_r(ctx(), g);
        for (GEOSGeometry *g : shellPolygons)
            GEOSGeom_destroy_r(ctx(), g);
        if (!problem.empty())
            return problem;

        std::vector<GEOSGeometry *> polygons;
        for (size_t s = 0; s < shells.size(); s++)
            polygons.push_back(Polygon(shells[s], holesOf[s]));
        GEOSGeometry *all =
            GEOSGeom_createCollection_r(ctx(), GEOS_MULTIPOLYGON, polygons.data(), uint32_t(polygons.size()));
        if (GEOSisValid_r(ctx(), all) != 1) {
            char *reason = GEOSisValidReason_r(ctx(), all);
            problem = std::string("not valid: ") + reason + " (shifted by " + Text(_origin) + ")";
            GEOSFree_r(ctx(), reason);
        } else {
            double covered = 0;
            GEOSArea_r(ctx(), all, &covered);
            const double rings2 = -double(ringArea2) / 2;
            if (std::fabs(covered - rings2) > 1e-9 * std::fabs(covered) + 1e-6)
                problem = "ring areas " + std::to_string(rings2) + " but covered " + std::to_string(covered);
        }
        GEOSGeom_destroy_r(ctx(), all);
        return problem;
    }

private:
    static std::string Text(const Point &p)
    {
        return "(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")";
    }

    GEOSGeometry *Ring(const Loop &loop) const
    {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx(), uint32_t(loop.size() + 1), 2);
        for (size_t i = 0; i <= loop.size(); i++) {
            const Point &p = loop[i % loop.size()];
            GEOSCoordSeq_setXY_r(ctx(), seq, uint32_t(i), double(p.x - _origin.x), double(p.y - _origin.y));
        }
        return GEOSGeom_createLinearRing_r(ctx(), seq);
    }

    GEOSGeometry *Polygon(const Loop &shell, const std::vector<const Loop *> &holes) const
    {
        std::vector<GEOSGeometry *> inner;
        for (const Loop *hole : holes)
            inner.push_back(Ring(*hole));
        return GEOSGeom_createPolygon_r(ctx(), Ring(shell), inner.data(), uint32_t(inner.size()));
    }

    Point _origin{0, 0};
};

} // namespace polygon_validity
