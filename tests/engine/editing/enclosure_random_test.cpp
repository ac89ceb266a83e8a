// Random pairs of a polygon and a polygon or polyline, near the origin and
// near the ends of the 32-bit plane: an object is enclosed by a polygon
// when GEOS finds it inside without meeting the polygon's outline, and two
// objects touch when GEOS finds their outlines meeting.
#include "engine/editing/handle_list.h"
#include "engine/kernel/object_store.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

class EnclosureRandomTest : public EditingTest {
protected:
    // The object's outline (a polygon's ring closed) as a line string.
    GEOSGeometry *outline(const std::vector<MAP_COORDPT> &p, bool closed)
    {
        GEOSContextHandle_t g = geos.ctx();
        const size_t n = p.size() + (closed ? 1 : 0);
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(g, unsigned(n), 2);
        for (size_t i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(g, s, unsigned(i), p[i % p.size()].x, p[i % p.size()].y);
        return GEOSGeom_createLineString_r(g, s);
    }
    GEOSGeometry *area(const std::vector<MAP_COORDPT> &p)
    {
        GEOSContextHandle_t g = geos.ctx();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(g, unsigned(p.size() + 1), 2);
        for (size_t i = 0; i <= p.size(); ++i)
            GEOSCoordSeq_setXY_r(g, s, unsigned(i), p[i % p.size()].x, p[i % p.size()].y);
        return GEOSGeom_createPolygon_r(g, GEOSGeom_createLinearRing_r(g, s), nullptr, 0);
    }

    GeosContext geos;
};

// A simple ring: corners at rising angles about a centre, each at its own
// distance.
std::vector<MAP_COORDPT> star(std::mt19937 &rng, double cx, double cy, double size, int n)
{
    std::uniform_real_distribution<double> turn(0, 2 * M_PI), reach(0.2, 1.0);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double &a : angles)
        a = turn(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<MAP_COORDPT> ring;
    for (double a : angles) {
        const MAP_COORDPT p{int32_t(std::lround(cx + size * reach(rng) * std::cos(a))),
                            int32_t(std::lround(cy + size * reach(rng) * std::sin(a)))};
        if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y)
            ring.push_back(p);
    }
    return ring;
}

} // namespace

TEST_F(EnclosureRandomTest, EnclosedAndTouchingAsGeosFindsThem)
{
    std::mt19937 rng(2026);
    // Near the origin, and where the coordinates reach the plane's ends.
    const double centres[][2] = {{0, 0}, {2147483000.0 - 2000, -2147483000.0 + 2000}};
    int enclosed = 0, touching = 0, trials = 0;
    for (const auto &c : centres)
        for (int round = 0; round < 400; ++round) {
            std::uniform_real_distribution<double> offset(-600, 600);
            const std::vector<MAP_COORDPT> ring = star(rng, c[0], c[1], 1000, 3 + int(rng() % 9));
            const bool candidatePolygon = rng() % 2 == 0;
            std::vector<MAP_COORDPT> other = star(rng, c[0] + offset(rng), c[1] + offset(rng),
                                                  100 + double(rng() % 900), 3 + int(rng() % 6));
            if (!candidatePolygon)
                other.resize(2 + rng() % (other.size() - 1));
            // Some candidates share a corner or run along an edge of the ring.
            if (rng() % 8 == 0)
                other.front() = ring[rng() % ring.size()];
            if (ring.size() < 3 || (candidatePolygon && other.size() < 3) || other.size() < 2)
                continue;
            const OBJHANDLE container = polygon(ring);
            const OBJHANDLE candidate = candidatePolygon ? polygon(other) : polyline(other);

            GEOSContextHandle_t g = geos.ctx();
            GEOSGeometry *a = area(ring), *border = outline(ring, true),
                         *b = outline(other, candidatePolygon);
            GEOSGeometry *bArea = candidatePolygon ? area(other) : GEOSGeom_clone_r(g, b);
            const bool meets = GEOSIntersects_r(g, border, b) == 1;
            const bool inside = !meets && GEOSContains_r(g, a, bArea) == 1;
            std::ostringstream where;
            where << "round " << round << " centre " << c[0] << " "
                  << (candidatePolygon ? "polygon" : "line");
            EXPECT_EQ(ObjectEnclosedBy(kernel(), container, candidate) != 0, inside) << where.str();
            EXPECT_EQ(ObjectTouches(kernel(), container, candidate) != 0, meets) << where.str();
            EXPECT_EQ(ObjectTouches(kernel(), candidate, container) != 0, meets) << where.str();
            enclosed += inside;
            touching += meets;
            ++trials;
            for (GEOSGeometry *x : {a, border, b, bArea})
                GEOSGeom_destroy_r(g, x);
            OBJectDelete(kernel(), container);
            OBJectDelete(kernel(), candidate);
        }
    // The draws reach both answers often.
    EXPECT_GT(enclosed, trials / 20);
    EXPECT_GT(touching, trials / 5);
}
