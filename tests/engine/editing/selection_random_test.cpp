// Random sequences of the selection walks (select an object, unselect,
// select by rectangle, move what is selected) over polygons and polylines
// of one layer. After each call the selection list holds no object twice
// and its rectangle, the layer's and the layers root's are exactly those of
// their members; the objects a rectangle lists are the ones GEOS finds
// meeting it (or, enclosed, whose envelopes it covers), leaving out the
// shapes that pass within a unit of the rectangle's border, where the
// engine's truncated crossings decide.
#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Applies a seeded run of random selection calls to twelve shapes and checks the engine's state
// after each one. The helpers turn engine objects and rectangles into GEOS geometries, which serve
// as the independent answer when a round only queries a rectangle. State carries over from round
// to round, so selections and moves pile up and later queries see the moved shapes.
class SelectionRandomTest : public EditingTest {
protected:
    // Reads the object's points anew on each call, so earlier moves are included. A polygon gets
    // one extra coordinate, and the index wraps to make it equal the first, since GEOS wants a
    // closed ring: three points are written as 0, 1, 2, 0. The caller must destroy the result.
    GEOSGeometry *shape(OBJHANDLE h, bool isPolygon)
    {
        const std::vector<MAP_COORDPT> p = points(h);
        const size_t n = p.size() + (isPolygon ? 1 : 0);
        GEOSContextHandle_t g = geos.ctx();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(g, unsigned(n), 2);
        for (size_t i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(g, s, unsigned(i), p[i % p.size()].x, p[i % p.size()].y);
        return isPolygon ? GEOSGeom_createPolygon_r(g, GEOSGeom_createLinearRing_r(g, s), nullptr, 0)
                         : GEOSGeom_createLineString_r(g, s);
    }
    GEOSGeometry *box(const MAP_COORDRECT &r)
    {
        return GEOSGeom_createRectangle_r(geos.ctx(), r.x1, r.y1, r.x2, r.y2);
    }

    GeosContext geos;
};

} // namespace

TEST_F(SelectionRandomTest, RandomSelectionsKeepTheListsTightAndMeetWhatGeosMeets)
{
    std::mt19937 rng(1519);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    std::vector<OBJHANDLE> objects;
    std::vector<bool> isPolygon;
    for (int k = 0; k < 12; ++k) {
        const int32_t x = pick(1000), y = pick(1000);
        if (k % 2) {
            objects.push_back(
                polyline({{x, y}, {x + pick(300) - 150, y + pick(300) - 150}, {x + pick(200), y}}));
            isPolygon.push_back(false);
        } else {
            // The added 10 keeps the triangle from collapsing: with all picks 0 it is still (0,0),
            // (0,10), (10,10).
            objects.push_back(
                polygon({{x, y}, {x, y + 10 + pick(300)}, {x + 10 + pick(300), y + 10 + pick(300)}}));
            isPolygon.push_back(true);
        }
    }
    const OBJHANDLE layer = GetOBJectLayer(kernel(), objects[0]);
    ASSERT_NE(layer, 0u);
    int judged = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t k = size_t(pick(int(objects.size())));
        MAP_COORDRECT r{pick(1400) - 200, pick(1400) - 200, 0, 0};
        // The second corner is never less than the first, but a pick of 0 leaves the rectangle
        // without width or height.
        r.x2 = r.x1 + pick(600);
        r.y2 = r.y1 + pick(600);
        switch (pick(5)) {
        case 0:
            SetOfObjectsSelectObject(window, layers, objects[k], 0, 0, pick(2));
            break;
        case 1:
            SetOfObjectsUnSelect(window, layers);
            break;
        case 2:
            SetOfObjectsSelectByRect(kernel(), layers, selection, &r, nullptr, pick(2), pick(2), nullptr,
                                     nullptr);
            break;
        case 3: // a selected object moved, as a drag of the selection does
            // Each object gets its own offset of -20 to 20 on both axes, so the bounds of the list
            // and the layer may have to shrink as well as grow.
            for (OBJHANDLE h : ReferenceTargets(kernel(), selection, REF_SELECTED))
                ObjectMove(kernel(), h, pick(41) - 20, pick(41) - 20, GetOBJectClassID(kernel(), h), 0);
            break;
        default: {
            const int enclosed = pick(2);
            HGLOBAL list = 0;
            uint32_t count = 0;
            // With 0 for the selection, the hits come back through list and count; the handles
            // must be read before the memory is freed below.
            SetOfObjectsSelectByRect(kernel(), layers, 0, &r, nullptr, enclosed, 0, &list, &count);
            std::set<OBJHANDLE> listed;
            for (uint32_t i = 0; i < count; ++i)
                listed.insert(HandleListAt(list, count, i));
            if (list)
                GlobalFree(list);
            EXPECT_EQ(listed.size(), size_t(count)) << "no object listed twice";
            GEOSContextHandle_t g = geos.ctx();
            GEOSGeometry *b = box(r);
            GEOSGeometry *border = GEOSBoundary_r(g, b);
            for (size_t i = 0; i < objects.size(); ++i) {
                GEOSGeometry *s = shape(objects[i], isPolygon[i]);
                bool want = false;
                bool clear = true;
                if (enclosed) {
                    GEOSGeometry *env = GEOSEnvelope_r(g, s);
                    // Covers accepts an envelope that touches the border from inside. The
                    // comparison with 1 matters because GEOS answers 2 on an error.
                    want = GEOSCovers_r(g, b, env) == 1;
                    GEOSGeom_destroy_r(g, env);
                } else {
                    want = GEOSIntersects_r(g, s, b) == 1;
                    // A polygon is measured by its outline because its inside counts as part of
                    // it: a rectangle deep within a large polygon would otherwise be at distance 0
                    // and be left out, though the answer is plain.
                    GEOSGeometry *outline = isPolygon[i] ? GEOSBoundary_r(g, s) : nullptr;
                    double distance = 0;
                    GEOSDistance_r(g, outline ? outline : s, border, &distance);
                    clear = distance >= 1.0;
                    if (outline)
                        GEOSGeom_destroy_r(g, outline);
                }
                // Enclosed queries leave this true, so they judge every object.
                if (clear) {
                    ++judged;
                    EXPECT_EQ(listed.count(objects[i]) == 1, want)
                        << (isPolygon[i] ? "polygon " : "polyline ") << i << " and " << r
                        << (enclosed ? " enclosed" : " meeting");
                }
                GEOSGeom_destroy_r(g, s);
            }
            GEOSGeom_destroy_r(g, border);
            GEOSGeom_destroy_r(g, b);
            break;
        }
        }
        const std::vector<OBJHANDLE> selected = ReferenceTargets(kernel(), selection, REF_SELECTED);
        // These checks stop the test at the first failure, since later rounds would build on a
        // broken state.
        ASSERT_EQ(std::set<OBJHANDLE>(selected.begin(), selected.end()).size(), selected.size())
            << "an object selected twice";
        // The count is expected to stop at 2: five selected objects must answer 2, one must answer
        // 1.
        ASSERT_EQ(std::min<int>(int(selected.size()), 2), GetNumberOfSelected(kernel(), selection));
        ASSERT_EQ(staleBound(selection, REF_SELECTED), "") << "selection list";
        ASSERT_EQ(staleBound(layer, REF_LAYER_MEMBER), "") << "layer";
        ASSERT_EQ(staleBound(layers, REF_LAYER_MEMBER), "") << "layers root";
    }
    // Keeps the test from passing with most comparisons skipped. About one round in five is a
    // query, so 600 rounds give some 120 queries of twelve objects, or 1440 comparisons before the
    // unclear ones are left out.
    EXPECT_GT(judged, 1000) << "GEOS judged enough objects";
}
