// The cutting tools driven by random selections of random star-shaped
// polygons and random polylines: after every command the map either changed
// in exactly one undo step with the modified mark, or stayed byte for byte
// as it was without a step or a mark; undo and redo give back the bytes
// before and after; GEOS judges the pieces (they cover what was cut, and a
// polyline's pieces keep its length).
#include "engine/polygon/cutting/cutting_tools.h"

#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_children.h"
#include "tests/engine/polygon/cutting/tiling_check.h"
#include "tests/engine/polygon/polygon_command_fixture.h"
#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class CuttingToolsRandomTest : public PolygonCommandTest {
protected:
    std::vector<OBJHANDLE> layerObjects()
    {
        const OBJHANDLE layer =
            GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
        int32_t count = 0;
        CHILDREN_Get(window, layer, &count, nullptr, 0, 1);
        std::vector<OBJHANDLE> out(size_t(std::max(count, 0)));
        if (count > 0)
            CHILDREN_Get(window, layer, &count, out.data(), count, 1);
        return out;
    }

    // A star-shaped polygon (simple by construction) around a random centre.
    Ring star(std::mt19937 &rng)
    {
        std::uniform_int_distribution<int> centre(100, 900), radius(20, 300), corners(3, 9);
        const int cx = centre(rng), cy = centre(rng), n = corners(rng);
        Ring ring;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            const double r = radius(rng);
            const MAP_COORDPT p{int32_t(std::lround(cx + r * std::cos(a))),
                                int32_t(std::lround(cy + r * std::sin(a)))};
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y)
                ring.push_back(p);
        }
        return ring;
    }
    Ring line(std::mt19937 &rng)
    {
        std::uniform_int_distribution<int> coordinate(0, 1000), count(2, 5);
        Ring points;
        const int n = count(rng);
        for (int k = 0; k < n; ++k)
            points.push_back({coordinate(rng), coordinate(rng)});
        return points;
    }

    // The area of the polygons and the length of the polylines among the
    // objects, and GEOS's union of the polygons.
    struct Measure {
        double area = 0, length = 0, unionArea = 0;
    };
    Measure measure(const std::vector<OBJHANDLE> &objects)
    {
        GeosContext geos;
        GEOSContextHandle_t h = geos.ctx();
        Measure m;
        std::vector<GEOSGeometry *> parts;
        for (OBJHANDLE object : objects) {
            const Ring ring = points(object);
            if (GetOBJectClassID(kernel(), object) == CLASS_POLYGON) {
                GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(ring.size() + 1), 2);
                for (size_t i = 0; i <= ring.size(); ++i)
                    GEOSCoordSeq_setXY_r(h, seq, unsigned(i), ring[i % ring.size()].x,
                                         ring[i % ring.size()].y);
                GEOSGeometry *g =
                    GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
                GEOSGeometry *valid = GEOSMakeValid_r(h, g);
                GEOSGeom_destroy_r(h, g);
                m.area += geos.Area(valid);
                parts.push_back(valid);
            } else {
                for (size_t i = 1; i < ring.size(); ++i)
                    m.length +=
                        std::hypot(double(ring[i].x) - ring[i - 1].x, double(ring[i].y) - ring[i - 1].y);
            }
        }
        if (!parts.empty()) {
            GEOSGeometry *all =
                GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(), unsigned(parts.size()));
            GEOSGeometry *united = GEOSUnaryUnion_r(h, all);
            m.unionArea = geos.Area(united);
            GEOSGeom_destroy_r(h, united);
            GEOSGeom_destroy_r(h, all);
        }
        return m;
    }
};

} // namespace

TEST_F(CuttingToolsRandomTest, RandomCutsKeepUndoRedoTheMarkAndTheGeometry)
{
    std::mt19937 rng(20261217);
    int stepsMade = 0, unchanged = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A fresh map each round: remove what the last round left.
        Undo_Reset(kernel());
        for (OBJHANDLE h : layerObjects())
            OBJectDelete(kernel(), h);
        const uint32_t deleteAfter = round % 5 == 4 ? 0 : 1;
        ASSERT_EQ(rec.settingsKey->SetValue("Settings", "Delete Objects After Cliping", &deleteAfter, 0), 1);

        std::vector<OBJHANDLE> objects;
        const int count = 2 + int(rng() % 3);
        for (int k = 0; k < count; ++k)
            objects.push_back(rng() % 2 ? polygon(star(rng)) : polyline(line(rng)));
        const bool multi = rng() % 3 != 0;
        OBJHANDLE cutter = 0;
        std::vector<OBJHANDLE> chosen = objects;
        if (!multi) {
            cutter = chosen.back();
            chosen.pop_back();
        }
        select(chosen);
        std::string described = multi ? "multiple cut of" : "single cut of";
        for (OBJHANDLE h : objects) {
            described += h == cutter ? "\n by " : "\n ";
            described += GetOBJectClassID(kernel(), h) == CLASS_POLYGON ? "polygon" : "polyline";
            for (const MAP_COORDPT &p : points(h))
                described += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        SCOPED_TRACE(described);
        const Measure cut = measure(chosen);
        const Measure cutters = measure(multi ? chosen : std::vector<OBJHANDLE>{cutter});

        rec.flags &= ~WNDRES_MODIFIED;
        const std::vector<char> before = saved();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        const int position = Undo_GetPositionCurStep(kernel());
        ASSERT_EQ(multi ? ToolMultiselectCut(window) : ToolSingleCut(window, cutter), 1);
        if (!multi && Undo_GetPositionCurStep(kernel()) != position)
            Undo_SetNewStep(window, kernel(), UNDO_CODE_CLIP);
        // Saving clears the mark: read it first.
        const bool marked = rec.flags & WNDRES_MODIFIED;
        const std::vector<char> after = saved();

        if (Undo_GetPositionCurStep(kernel()) == position) {
            // Nothing separated: no step, no mark, the same bytes.
            ++unchanged;
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
            EXPECT_FALSE(marked);
            EXPECT_EQ(after, before);
            continue;
        }
        ++stepsMade;
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
        EXPECT_TRUE(marked);
        EXPECT_NE(after, before) << "a step that changed nothing";

        // The pieces, all selected, cover what was cut: in a multiple cut
        // every polygon is cut into its part outside the others and its
        // common parts, so the areas add up to each polygon's own area;
        // polylines keep their length. Rounding crossings to whole units
        // moves each edge by at most about one unit.
        const std::vector<OBJHANDLE> pieces = selected();
        const Measure made = measure(pieces);
        double perimeter = 0;
        for (OBJHANDLE h : pieces)
            if (GetOBJectClassID(kernel(), h) == CLASS_POLYGON) {
                const Ring ring = points(h);
                for (size_t i = 0; i < ring.size(); ++i)
                    perimeter += std::hypot(double(ring[(i + 1) % ring.size()].x) - ring[i].x,
                                            double(ring[(i + 1) % ring.size()].y) - ring[i].y);
            }
        const double tolerance = 1 + perimeter;
        EXPECT_NEAR(made.area, cut.area, tolerance);
        EXPECT_NEAR(made.unionArea, cut.unionArea, tolerance);
        EXPECT_NEAR(made.length, cut.length, 1 + 2.0 * double(pieces.size()));
        (void)cutters;

        // Undo and redo, twice, byte for byte.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(Undo_Undo(kernel()), 1);
            EXPECT_EQ(saved(), before);
            ASSERT_EQ(Undo_Redo(kernel()), 1);
            EXPECT_EQ(saved(), after);
        }
    }
    // The seed gives both kinds of rounds.
    EXPECT_GT(stepsMade, 10);
    EXPECT_GT(unchanged, 0);
}

TEST_F(CuttingToolsRandomTest, ALineCrossingItselfInsideAPolygonCutsItIntoFacesThatTileIt)
{
    // The line's loop closes inside the polygon: the crossing is a corner
    // of four pieces, none of which crosses itself.
    const Ring outline = {{473, 456}, {355, 472}, {339, 713}, {182, 613},
                          {123, 456}, {243, 360}, {339, 261}, {525, 270}};
    const OBJHANDLE shape = polygon(outline);
    const OBJHANDLE line = polyline({{6, 307}, {655, 575}, {1, 830}, {330, 218}});
    select({shape});
    ASSERT_EQ(ToolSingleCut(window, line), 1);
    std::vector<Ring> pieces;
    for (OBJHANDLE h : selected())
        pieces.push_back(points(h));
    EXPECT_EQ(pieces.size(), 5u);
    tiling_check::ExpectTiling(outline, pieces);
}

namespace {

// Lines that end inside the polygon, run on past a crossing of their own or
// close loops: the pieces still tile the polygon. The face search used to
// be led into the loose ends and lost the faces around them (a square cut
// by a line that stopped inside came back as a sliver of 637 units).
TEST_F(CuttingToolsRandomTest, LinesWithLooseEndsCutPolygonsIntoPiecesThatTileThem)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> coordinate(-200, 1200), count(2, 9);
    int separated = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Ring outline = round % 2 ? star(rng) : Ring{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
        Ring cutter;
        for (int k = count(rng); k > 0; --k)
            cutter.push_back({coordinate(rng), coordinate(rng)});
        const OBJHANDLE shape = polygon(outline);
        const OBJHANDLE line = polyline(cutter);
        select({shape});
        separated += ToolSingleCut(window, line);
        std::vector<Ring> pieces;
        for (OBJHANDLE h : selected())
            pieces.push_back(points(h));
        tiling_check::ExpectTiling(outline, pieces);
        if (HasFailure())
            return;
    }
    EXPECT_GT(separated, 50);
}

} // namespace
