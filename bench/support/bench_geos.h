// GEOS as the outside judge of a result's geometry: rings of our result
// made into GEOS polygons, and whether they form a valid (multi)polygon.
// Header-only; the program links GEOS's C library.
#pragma once

#include "bench/support/bench_harness.h"
#include "tests/support/geos_context.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench {

using XY = std::pair<double, double>;
using XYRing = std::vector<XY>;

// Why GEOS finds the geometry invalid, in its words; empty when it is
// valid. A missing geometry is invalid.
inline std::string GeosInvalidity(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    if (!g)
        return "no geometry";
    if (GEOSisValid_r(h, g) == 1)
        return "";
    char *reason = GEOSisValidReason_r(h, g);
    std::string why = reason ? reason : "invalid";
    GEOSFree_r(h, reason);
    return why;
}

// Adds to c whether GEOS finds the geometry (made in context h) valid.
inline void CheckGeometryValid(Checker &c, const std::string &what, GEOSContextHandle_t h,
                               const GEOSGeometry *g)
{
    const std::string why = GeosInvalidity(h, g);
    if (!why.empty())
        c.Fail(what + " is not valid by GEOS: " + why);
}

// Twice the signed area of a ring (positive when anticlockwise), summed
// from its first point for precision far from the origin.
inline double TwiceSignedArea(const XYRing &ring)
{
    double twice = 0;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        twice += (ring[i].first - ring[0].first) * (ring[i + 1].second - ring[0].second) -
                 (ring[i + 1].first - ring[0].first) * (ring[i].second - ring[0].second);
    return twice;
}

// The area of pieces that are each one outline: the sum of their areas.
inline double PiecesArea(const std::vector<XYRing> &pieces)
{
    double area = 0;
    for (const XYRing &p : pieces)
        area += std::fabs(TwiceSignedArea(p)) / 2;
    return area;
}

// A GEOS context of its own (the tests' reference context) with what the
// benchmarks' checks ask of it.
class GeosJudge : public GeosContext {
public:
    GEOSContextHandle_t Handle() const { return ctx(); }

    // A closed linear ring of the points (the first repeated at the end);
    // null when GEOS refuses it (fewer than three points).
    GEOSGeometry *LinearRing(const XYRing &ring) const
    {
        if (ring.size() < 3)
            return nullptr;
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(ctx(), unsigned(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx(), s, unsigned(i), ring[i % ring.size()].first,
                                 ring[i % ring.size()].second);
        return GEOSGeom_createLinearRing_r(ctx(), s);
    }

    // Why the pieces, each an outline without holes, are not valid pieces
    // of one area: a piece crosses itself or has fewer than three points,
    // or two pieces overlap (their union's area falls short of the sum of
    // theirs; pieces of a cut share sides, which a multipolygon may not,
    // so each piece is judged on its own). Empty when they are valid.
    std::string PiecesInvalidity(const std::vector<XYRing> &pieces) const
    {
        std::vector<GEOSGeometry *> polygons;
        std::string why;
        double sum = 0;
        for (size_t i = 0; i < pieces.size() && why.empty(); ++i) {
            GEOSGeometry *ring = LinearRing(pieces[i]);
            if (!ring) {
                why = "piece " + std::to_string(i) + " of " + std::to_string(pieces[i].size()) + " points";
                break;
            }
            polygons.push_back(GEOSGeom_createPolygon_r(ctx(), ring, nullptr, 0));
            if (const std::string invalid = GeosInvalidity(ctx(), polygons.back()); !invalid.empty())
                why = "piece " + std::to_string(i) + ": " + invalid;
            double area = 0;
            GEOSArea_r(ctx(), polygons.back(), &area);
            sum += area;
        }
        GEOSGeometry *all = GEOSGeom_createCollection_r(ctx(), GEOS_GEOMETRYCOLLECTION, polygons.data(),
                                                        unsigned(polygons.size()));
        if (why.empty() && !pieces.empty()) {
            GEOSGeometry *united = GEOSUnaryUnion_r(ctx(), all);
            double area = -1;
            if (!united || !GEOSArea_r(ctx(), united, &area))
                why = "GEOS could not unite the pieces";
            else if (!(area >= sum * (1 - 1e-9)))
                why = "pieces overlap: their union covers " + std::to_string(area) + " of their " +
                      std::to_string(sum);
            if (united)
                GEOSGeom_destroy_r(ctx(), united);
        }
        GEOSGeom_destroy_r(ctx(), all);
        return why;
    }

    // Why rings in the map's own form are not one valid multipolygon by
    // GEOS; empty when they are. The map's rings carry their holes joined
    // to the ring around them by bridges (a link walked there and back):
    // each ring is first cut into loops at its repeated vertices, loops of
    // fewer than three points (the bridges) dropped. Loops that turn as
    // `outerSign` (the sign of their twice signed area) are outlines, the
    // others holes, each placed in the outline that holds a point inside
    // it. A ring that crosses itself, overlapping outlines, a hole outside
    // every outline or crossing its outline are all reported.
    std::string BridgedRingsInvalidity(const std::vector<XYRing> &rings, int outerSign) const
    {
        std::vector<XYRing> shells, holes;
        for (const XYRing &ring : rings)
            for (XYRing &loop : LoopsOf(ring)) {
                const double twice = TwiceSignedArea(loop);
                if (twice == 0)
                    return "a loop of no area";
                ((twice > 0) == (outerSign > 0) ? shells : holes).push_back(std::move(loop));
            }
        if (shells.empty())
            return holes.empty() ? "" : "holes without an outline";
        // Each hole goes to the first outline that holds a point inside it:
        // outlines whose bounds hold the point are asked, each prepared once.
        struct Box {
            double x0, y0, x1, y1;
        };
        std::vector<Box> boxes;
        for (const XYRing &shell : shells) {
            Box b{shell[0].first, shell[0].second, shell[0].first, shell[0].second};
            for (const XY &p : shell)
                b = {std::min(b.x0, p.first), std::min(b.y0, p.second), std::max(b.x1, p.first),
                     std::max(b.y1, p.second)};
            boxes.push_back(b);
        }
        std::vector<GEOSGeometry *> shellPolygons(shells.size(), nullptr);
        std::vector<const GEOSPreparedGeometry *> prepared(shells.size(), nullptr);
        std::vector<std::vector<GEOSGeometry *>> holesOf(shells.size());
        std::string why;
        for (const XYRing &hole : holes) {
            GEOSGeometry *holePolygon = GEOSGeom_createPolygon_r(ctx(), LinearRing(hole), nullptr, 0);
            GEOSGeometry *inside = GEOSPointOnSurface_r(ctx(), holePolygon);
            GEOSGeom_destroy_r(ctx(), holePolygon);
            double x = 0, y = 0;
            const bool located =
                inside && GEOSGeomGetX_r(ctx(), inside, &x) == 1 && GEOSGeomGetY_r(ctx(), inside, &y) == 1;
            size_t owner = shells.size();
            for (size_t i = 0; located && i < shells.size() && owner == shells.size(); ++i) {
                if (x < boxes[i].x0 || x > boxes[i].x1 || y < boxes[i].y0 || y > boxes[i].y1)
                    continue;
                if (!prepared[i]) {
                    shellPolygons[i] = GEOSGeom_createPolygon_r(ctx(), LinearRing(shells[i]), nullptr, 0);
                    prepared[i] = GEOSPrepare_r(ctx(), shellPolygons[i]);
                }
                if (GEOSPreparedContains_r(ctx(), prepared[i], inside) == 1)
                    owner = i;
            }
            if (inside)
                GEOSGeom_destroy_r(ctx(), inside);
            if (owner == shells.size()) {
                why = "a hole outside every outline";
                break;
            }
            holesOf[owner].push_back(LinearRing(hole));
        }
        for (size_t i = 0; i < shells.size(); ++i)
            if (prepared[i]) {
                GEOSPreparedGeom_destroy_r(ctx(), prepared[i]);
                GEOSGeom_destroy_r(ctx(), shellPolygons[i]);
            }
        std::vector<GEOSGeometry *> polygons;
        for (size_t i = 0; i < shells.size(); ++i) {
            polygons.push_back(GEOSGeom_createPolygon_r(ctx(), LinearRing(shells[i]), holesOf[i].data(),
                                                        unsigned(holesOf[i].size())));
        }
        GEOSGeometry *all =
            GEOSGeom_createCollection_r(ctx(), GEOS_MULTIPOLYGON, polygons.data(), unsigned(polygons.size()));
        if (why.empty())
            why = GeosInvalidity(ctx(), all);
        GEOSGeom_destroy_r(ctx(), all);
        return why;
    }

    // A ring cut at its repeated vertices into simple loops; loops of fewer
    // than three points are dropped.
    static std::vector<XYRing> LoopsOf(const XYRing &ring)
    {
        struct Hash {
            size_t operator()(const XY &p) const
            {
                return std::hash<double>()(p.first) * 1000003u ^ std::hash<double>()(p.second);
            }
        };
        std::vector<XYRing> loops;
        XYRing path;
        std::unordered_map<XY, size_t, Hash> at; // where each point of the path lies in it
        for (size_t i = 0; i <= ring.size() && !ring.empty(); ++i) {
            const XY &p = ring[i % ring.size()];
            const auto seen = at.find(p);
            if (seen == at.end()) {
                if (i < ring.size()) {
                    at.emplace(p, path.size());
                    path.push_back(p);
                }
                continue;
            }
            const size_t start = seen->second;
            XYRing loop(path.begin() + long(start), path.end());
            for (size_t k = start + 1; k < path.size(); ++k)
                at.erase(path[k]);
            path.resize(start + 1);
            if (loop.size() >= 3)
                loops.push_back(std::move(loop));
        }
        if (path.size() >= 3)
            loops.push_back(std::move(path));
        return loops;
    }
};

// Adds to c whether GEOS finds rings in the map's form (holes bridged) one
// valid multipolygon.
inline void CheckBridgedRingsValid(Checker &c, const std::string &what, const std::vector<XYRing> &rings,
                                   int outerSign)
{
    const GeosJudge geos;
    const std::string why = geos.BridgedRingsInvalidity(rings, outerSign);
    if (!why.empty())
        c.Fail(what + " is not valid by GEOS: " + why);
}

// Adds to c whether GEOS finds the pieces one valid multipolygon.
inline void CheckPiecesValid(Checker &c, const std::string &what, const std::vector<XYRing> &pieces)
{
    const GeosJudge geos;
    const std::string why = geos.PiecesInvalidity(pieces);
    if (!why.empty())
        c.Fail(what + " is not valid by GEOS: " + why);
}

} // namespace bench
