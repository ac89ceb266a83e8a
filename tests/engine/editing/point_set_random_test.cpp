// Random sequences of the point-set primitives (replace a point, insert a
// vertex into an edge, remove a vertex, append a segment, move) over
// polygons and polylines of one layer, coordinates at the ends of the
// 32-bit plane among them. After each call: a refused call changed no
// point; a done one changed the count by what it does; every object's
// rectangle holds its points; the layer's and the layers root's rectangles
// are exactly those of their members (none keeps a rectangle a point has
// left); and, for simple polygons, the containment test agrees with GEOS
// off the boundary.
#include "engine/geometry/line_segment.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "platform/beep.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Adds to the editing fixture a consistency check for one object and a GEOS context, which serves
// as an independent judge of containment.
class PointSetRandomTest : public EditingTest {
protected:
    // "" when every point lies in the object's rectangle and the count fits.
    std::string badObject(OBJHANDLE h)
    {
        PointSetAccess a;
        if (!LockPointSet(kernel(), h, a))
            return "not a point set";
        std::ostringstream out;
        const MAP_COORDRECT r = a.bound();
        for (uint32_t i = 0; i < a.count; ++i) {
            const MAP_COORDPT p = a.at(i);
            if (p.x < r.x1 || p.x > r.x2 || p.y < r.y1 || p.y > r.y2)
                out << "point " << i << " " << p << " outside " << r << " ";
        }
        // A point without heights takes 8 bytes, so count <= capacity <= space / 8 must hold, or
        // the points would run past the object's data.
        const uint32_t capacity = LoadField<uint32_t>(a.fixed, PS_CAPACITY);
        const uint32_t count = LoadField<uint32_t>(a.fixed, PS_COUNT);
        if (count > capacity || capacity > DataSpaceSize(kernel(), h) / 8)
            out << "count " << count << " capacity " << capacity << " space " << DataSpaceSize(kernel(), h);
        return out.str();
    }

    GeosContext geos;
};

} // namespace

TEST_F(PointSetRandomTest, RandomEditsKeepEveryRectangleTight)
{
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(1518);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const int32_t ends[] = {kMin, kMin + 1, kMax, kMax - 1, 0, -1, 1};
    // One coordinate in six comes from the list of extremes; the others lie between -1000 and 999.
    auto coordinate = [&] { return pick(6) == 0 ? ends[pick(7)] : pick(2000) - 1000; };
    auto point = [&] { return MAP_COORDPT{coordinate(), coordinate()}; };

    std::vector<OBJHANDLE> objects;
    std::vector<bool> isPolygon;
    for (int k = 0; k < 4; ++k) {
        objects.push_back(polygon({{100 * k, 0}, {100 * k, 300}, {100 * k + 200, 300}, {100 * k + 200, 0}}));
        isPolygon.push_back(true);
        objects.push_back(polyline({{-100 * k, -50}, {-100 * k + 80, 40}, {-100 * k + 160, -50}}));
        isPolygon.push_back(false);
    }
    const OBJHANDLE layer = GetOBJectLayer(kernel(), objects[0]);
    const OBJHANDLE root = GetRootOBJect(window, CLASS_LAYERS);
    ASSERT_NE(layer, 0u);
    ASSERT_NE(root, 0u);
    // Refusing to take a vertex from a three-point polygon beeps, so the sound is silenced for the
    // run and the earlier sink is put back at the end.
    const BeepSink previous = SetBeepSink([](UINT) {});
    int done = 0, judged = 0;
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t k = size_t(pick(int(objects.size())));
        // A reference, because the calls that add points take the handle's address and may replace
        // it; the list must then hold the new one.
        OBJHANDLE &h = objects[k];
        const uint16_t cls = isPolygon[k] ? CLASS_POLYGON : CLASS_POLYLINE;
        const std::vector<MAP_COORDPT> before = points(h);
        const int n = int(before.size());
        // Removal must never leave a polygon with fewer than three points or a polyline with fewer
        // than two.
        ASSERT_GE(n, isPolygon[k] ? 3 : 2);
        // delta is the change in the number of points expected if the call succeeds; it is ignored
        // when the call refuses.
        int result = 0, delta = 0;
        switch (pick(5)) {
        case 0: { // replace a point
            const int i = pick(n);
            const MAP_COORDPT p = point();
            result = ObjectSetPoint(kernel(), h, &p, i, cls);
            ASSERT_EQ(result, 1);
            ASSERT_EQ(points(h)[size_t(i)], p);
            break;
        }
        case 1: { // a vertex into an edge
            // Keeps the shapes small. The continue goes on to the next round, so the checks after
            // the switch are skipped too.
            if (n > 40)
                continue;
            // A polygon has n edges, counting the one from its last point to its first; a polyline
            // has n - 1.
            const int i = pick(isPolygon[k] ? n : n - 1);
            const MAP_COORDPT a = before[size_t(i)], b = before[size_t((i + 1) % n)];
            // The sum is taken in 64 bits because two x values near the same end of the plane
            // would overflow 32.
            const MAP_COORDPT p = pick(2) ? point() : MAP_COORDPT{int32_t((int64_t(a.x) + b.x) / 2), a.y};
            const Linesegment old{a.x, a.y, b.x, b.y}, e1{a.x, a.y, p.x, p.y}, e2{p.x, p.y, b.x, b.y};
            result = ObjectExpand(kernel(), &h, &old, &e1, &e2, cls);
            delta = 1;
            break;
        }
        case 2: { // a vertex out, through the edges at it
            const MAP_COORDPT v = before[size_t(pick(n))];
            Linesegment e1{}, e2{}, merged{};
            const MAP_COORDPT none{};
            if (ObjectGetEdges(kernel(), h, &v, &none, &none, &e1, &e2, cls) == 0)
                continue;
            // The call returns 2 or 1 on success, depending on how many points remain; it becomes
            // 1 here so that done counts calls.
            result = SetOfLinesegmentRemoveVertex(kernel(), h, &e1, &e2, &merged, isPolygon[k]) ? 1 : 0;
            delta = -1;
            break;
        }
        case 3: { // a segment at an end of a polyline
            if (isPolygon[k] || n > 40)
                continue;
            const MAP_COORDPT end = pick(2) ? before.front() : before.back();
            const MAP_COORDPT p = point();
            // The shared end may be either point of the segment, so both directions are tried.
            const Linesegment s =
                pick(2) ? Linesegment{end.x, end.y, p.x, p.y} : Linesegment{p.x, p.y, end.x, end.y};
            // Join accepts either end of the polyline, while Add refuses its first point; a
            // refusal is allowed here and must only leave the points unchanged.
            result = pick(2) ? SetOfLinesegmentJoinLinesegment(kernel(), &h, &s)
                             : SetOfLinesegmentAddLinesegment(kernel(), &h, &s);
            delta = 1;
            break;
        }
        default: { // a move, refused whole when a point would leave the plane
            const int32_t dx = pick(4) ? pick(200) - 100 : ends[pick(7)];
            const int32_t dy = pick(4) ? pick(200) - 100 : ends[pick(7)];
            std::vector<MAP_COORDPT> shifted;
            bool fits = true;
            for (const MAP_COORDPT &q : before) {
                // Worked out in 64 bits to learn whether each point stays on the plane. The
                // narrowed values in shifted are compared only if all of them fit.
                const int64_t x = int64_t(q.x) + dx, y = int64_t(q.y) + dy;
                fits = fits && x >= kMin && x <= kMax && y >= kMin && y <= kMax;
                shifted.push_back({int32_t(x), int32_t(y)});
            }
            result = ObjectMove(kernel(), h, dx, dy, cls, 0);
            ASSERT_EQ(result, fits ? 1 : 0) << dx << ", " << dy;
            if (fits)
                ASSERT_EQ(points(h), shifted);
            break;
        }
        }
        const std::vector<MAP_COORDPT> after = points(h);
        if (result == 0)
            ASSERT_EQ(after, before) << "a refused call changed the points";
        else
            ASSERT_EQ(int(after.size()), n + delta);
        done += result;
        ASSERT_EQ(badObject(h), "");
        // Both the layer and the root above it are checked, since an edit has to reach the
        // rectangles at both levels.
        ASSERT_EQ(staleBound(layer, REF_LAYER_MEMBER), "") << "layer";
        ASSERT_EQ(staleBound(root, REF_LAYER_MEMBER), "") << "layers root";

        if (isPolygon[k] && after.size() >= 3) {
            GEOSContextHandle_t g = geos.ctx();
            // GEOS needs a closed ring, so the first point is repeated at the end through the
            // modulo index.
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(g, unsigned(after.size() + 1), 2);
            for (size_t i = 0; i <= after.size(); ++i)
                GEOSCoordSeq_setXY_r(g, seq, unsigned(i), after[i % after.size()].x,
                                     after[i % after.size()].y);
            // The ring takes over the sequence and the polygon takes over the ring, so destroying
            // shape frees all three.
            GEOSGeometry *shape =
                GEOSGeom_createPolygon_r(g, GEOSGeom_createLinearRing_r(g, seq), nullptr, 0);
            // Random edits can make a ring cross itself; GEOS is asked only about rings it finds
            // valid.
            if (GEOSisValid_r(g, shape) == 1) {
                const MAP_COORDRECT r = bound(h);
                for (int q = 0; q < 8; ++q) {
                    // A point on a grid of thousandths over the rectangle, edges included. The
                    // width can reach 2^32 - 1, so the product needs 64 bits.
                    const MAP_COORDPT p{int32_t(r.x1 + (int64_t(r.x2) - r.x1) * pick(1001) / 1000),
                                        int32_t(r.y1 + (int64_t(r.y2) - r.y1) * pick(1001) / 1000)};
                    GEOSCoordSequence *ps = GEOSCoordSeq_create_r(g, 1, 2);
                    GEOSCoordSeq_setXY_r(g, ps, 0, p.x, p.y);
                    GEOSGeometry *pt = GEOSGeom_createPoint_r(g, ps);
                    double distance = 0;
                    GEOSGeometry *boundary = GEOSBoundary_r(g, shape);
                    GEOSDistance_r(g, boundary, pt, &distance);
                    // Points on or close to the boundary are left out: GEOS never counts a
                    // boundary point as contained, while PolygonContainsPoint counts some of them.
                    if (distance > 1.0) {
                        ++judged;
                        EXPECT_EQ(PolygonContainsPoint(kernel(), h, &p),
                                  GEOSContains_r(g, shape, pt) == 1 ? 1 : 0)
                            << p << " in a polygon of " << after.size() << " points";
                    }
                    GEOSGeom_destroy_r(g, boundary);
                    GEOSGeom_destroy_r(g, pt);
                }
            }
            GEOSGeom_destroy_r(g, shape);
        }
    }
    SetBeepSink(previous);
    // Guards against a run that passes because nearly every call was refused or nearly every
    // polygon was skipped.
    EXPECT_GT(done, 500) << "the sequence did something";
    EXPECT_GT(judged, 200) << "GEOS judged enough points";
}
