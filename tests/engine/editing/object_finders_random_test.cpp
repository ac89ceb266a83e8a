// The object finders against GEOS over random polygons and polylines: an
// object found by a rectangle meets it, one found near a point lies within
// the tolerance, and every object GEOS puts there is found.
#include "engine/editing/object_finders.h"

#include "engine/kernel/object_store.h"
#include "engine/editing/window_level/page.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/geos_context.h"

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Places up to 30 random triangles and polylines in a shown window, mirrors each as a GEOS
// geometry, and compares the finders' answers to 300 queries with the distances GEOS measures.
// Objects and shapes sit in parallel vectors, so one index names the same object in both. Odd
// rounds ask by rectangle and even ones by point and tolerance; both reduce to a set of handles
// that must equal the expected set. One seeded generator feeds all of it, so adding or reordering
// a draw changes every later case.
class FinderRandomTest : public EditingTest {
protected:
    // Takes ownership of the finder's array. A null array and an empty one both give an empty set,
    // and the window's page is dropped because no shape is built for it.
    std::set<OBJHANDLE> take(CMapObjArr *array)
    {
        std::unique_ptr<CMapObjArr> owned(array);
        std::set<OBJHANDLE> out;
        if (owned)
            for (int32_t i = 0; i < owned->GetSize(); ++i)
                if (owned->GetAt(i) != PageGetFromWindow(window))
                    out.insert(owned->GetAt(i));
        return out;
    }
    GEOSGeometry *shape(OBJHANDLE h)
    {
        GEOSContextHandle_t c = geos.ctx();
        std::vector<MAP_COORDPT> pts = points(h);
        const bool area = GetOBJectClassID(kernel(), h) == CLASS_POLYGON;
        // A GEOS ring must end on the point it starts from: a, b, c becomes a, b, c, a.
        if (area)
            pts.push_back(pts.front());
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(c, unsigned(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i)
            GEOSCoordSeq_setXY_r(c, seq, unsigned(i), pts[i].x, pts[i].y);
        // The GEOS creators take over the sequence and the ring, so the caller destroys only the
        // geometry returned.
        return area ? GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0)
                    : GEOSGeom_createLineString_r(c, seq);
    }
    GEOSGeometry *box(MAP_COORDRECT r)
    {
        return GEOSGeom_createRectangle_r(geos.ctx(), r.x1, r.y1, r.x2, r.y2);
    }
    // The points of the objects found or expected but not both.
    std::string describe(const std::set<OBJHANDLE> &a, const std::set<OBJHANDLE> &b)
    {
        std::string out;
        // An object held by just one set is met once over the two passes, so it is listed once;
        // equal sets give an empty string.
        for (const std::set<OBJHANDLE> *s : {&a, &b})
            for (OBJHANDLE h : *s)
                if (!a.count(h) || !b.count(h)) {
                    out += "\n" + std::to_string(h) +
                           (GetOBJectClassID(kernel(), h) == CLASS_POLYGON ? " polygon" : " polyline");
                    for (const MAP_COORDPT &p : points(h))
                        out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
                }
        return out;
    }
    GeosContext geos;
};

} // namespace

TEST_F(FinderRandomTest, RandomQueriesFindWhatGeosPutsThere)
{
    showWorld({0, 0, 4000, 3000});
    std::mt19937 rng(5109);
    auto pick = [&](uint32_t n) { return int32_t(rng() % n); };
    GEOSContextHandle_t c = geos.ctx();
    std::vector<OBJHANDLE> objects;
    std::vector<GEOSGeometry *> shapes;
    for (int k = 0; k < 30; ++k) {
        // Triangles (simple) and lines of a few points.
        std::vector<MAP_COORDPT> pts;
        // Odd k gives a polyline of 2 to 5 points, even k a triangle.
        const int n = k % 2 ? 2 + pick(4) : 3;
        for (int i = 0; i < n; ++i)
            pts.push_back({pick(4000), pick(3000)});
        // Equal cross products mean collinear corners: (0,0), (10,10), (20,20) gives 10*20 ==
        // 20*10. Skipping before either push keeps the two vectors in step.
        if (k % 2 == 0 && (int64_t(pts[1].x - pts[0].x) * (pts[2].y - pts[0].y) ==
                           int64_t(pts[2].x - pts[0].x) * (pts[1].y - pts[0].y)))
            continue; // no area
        objects.push_back(k % 2 ? polyline(pts) : polygon(pts));
        shapes.push_back(shape(objects.back()));
    }
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::set<OBJHANDLE> expected;
        std::set<OBJHANDLE> found;
        std::string query;
        if (round % 2) {
            // Width and height run from 0 to 599, so the corners are in order, but the rectangle
            // may shrink to a line or point.
            const int32_t x = pick(4000), y = pick(3000);
            MAP_COORDRECT r{x, y, x + pick(600), y + pick(600)};
            query = ("rectangle " + std::to_string(r.x1) + "," + std::to_string(r.y1) + "," +
                     std::to_string(r.x2) + "," + std::to_string(r.y2));
            GEOSGeometry *b = box(r);
            found = take(GetObjByMap(window, &r, 0, 1));
            for (size_t i = 0; i < objects.size(); ++i) {
                double d = 0;
                GEOSDistance_r(c, shapes[i], b, &d);
                // Crossings are found in whole map units: an object that
                // passes the rectangle by less than a unit may be taken.
                if (d == 0)
                    expected.insert(objects[i]);
                else if (d < 1)
                    found.erase(objects[i]);
            }
            GEOSGeom_destroy_r(c, b);
        } else {
            const MAP_COORDPT p{pick(4000), pick(3000)};
            // At tolerance 0 an object through the point has distance 0 and is left out as
            // borderline, so such a round checks only that no others are found.
            const double tolerance = pick(200);
            query = ("point " + std::to_string(p.x) + "," + std::to_string(p.y) + " within " +
                     std::to_string(tolerance));
            GEOSGeometry *at = GEOSGeom_createPointFromXY_r(c, p.x, p.y);
            for (size_t i = 0; i < objects.size(); ++i) {
                double d = 0;
                GEOSDistance_r(c, shapes[i], at, &d);
                // A distance a hair from the tolerance is left out: the two
                // computations may round it either way.
                if (std::fabs(d - tolerance) < 1e-6)
                    continue;
                if (d <= tolerance)
                    expected.insert(objects[i]);
            }
            GEOSGeom_destroy_r(c, at);
            found = take(GetObjByMap(window, p, tolerance, 0, 1));
            // Borderline objects never entered the expected set, so they must leave the found one
            // too: with tolerance 50 and distance 50, the object counts in neither.
            for (size_t i = 0; i < objects.size(); ++i) {
                double d = 0;
                GEOSGeometry *pt = GEOSGeom_createPointFromXY_r(c, p.x, p.y);
                GEOSDistance_r(c, shapes[i], pt, &d);
                GEOSGeom_destroy_r(c, pt);
                if (std::fabs(d - tolerance) < 1e-6)
                    found.erase(objects[i]);
            }
        }
        EXPECT_EQ(found, expected) << query << describe(found, expected);
    }
    // The shapes serve every round and are freed only here, while their context still exists.
    for (GEOSGeometry *g : shapes)
        GEOSGeom_destroy_r(c, g);
}
