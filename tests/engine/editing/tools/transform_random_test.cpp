// Random sequences of the Transformation command (and plain moves of the
// selection) over polygons, polylines, texts and groups, with values at the
// ends of their ranges among them: after each command the map changed in
// exactly one undo step with the modified mark, or stayed byte for byte
// without either; undo and redo give back the bytes before and after; GEOS
// measures every polygon's area against the scale applied.
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/transformation_model.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/view/text/window_text.h"
#include "tests/engine/editing/tools/tools_fixture.h"
#include "tests/support/geos_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds the two measures the area check needs: an area computed by GEOS, independent of the
// engine's own geometry, and a perimeter that bounds how far rounding may shift that area.
class TransformRandomTest : public ToolsTest {
protected:
    // The ring comes without a repeated last point and must not be empty, since indexes are taken
    // modulo its size. Running i up to and including the size adds the first point again, because
    // GEOS accepts only closed rings.
    double geosArea(const std::vector<MAP_COORDPT> &ring)
    {
        GEOSContextHandle_t h = geos.ctx();
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
        // The ring takes over the sequence and the polygon takes over the ring, so only the
        // polygon and its repaired copy are destroyed below.
        GEOSGeometry *g = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
        // A strong reduction can round a triangle's corners onto one line or point; the repaired
        // geometry still has an area to measure.
        GEOSGeometry *valid = GEOSMakeValid_r(h, g);
        const double area = geos.Area(valid);
        GEOSGeom_destroy_r(h, valid);
        GEOSGeom_destroy_r(h, g);
        return area;
    }
    static double perimeter(const std::vector<MAP_COORDPT> &ring)
    {
        double sum = 0;
        // Each coordinate is widened to double before the subtraction, so corners far apart cannot
        // overflow 32 bits.
        for (size_t i = 0; i < ring.size(); ++i)
            sum += std::hypot(double(ring[(i + 1) % ring.size()].x) - ring[i].x,
                              double(ring[(i + 1) % ring.size()].y) - ring[i].y);
        return sum;
    }
    GeosContext geos;
};

} // namespace

TEST_F(TransformRandomTest, RandomTransformationsKeepUndoRedoTheMarkAndTheAreas)
{
    // The fixed seed and the plain modulo in pick give the same rounds on each run and with each
    // standard library, which the library's distributions would not promise. Adding or removing a
    // pick call changes all rounds after it.
    std::mt19937 rng(1217);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<OBJHANDLE> objects;
    for (int k = 0; k < 6; ++k) {
        const int x = 500 + pick(3000), y = 500 + pick(2000);
        objects.push_back(polygon({{x, y}, {x + 50 + pick(400), y}, {x + pick(300), y + 50 + pick(400)}}));
        objects.push_back(polyline({{x, y}, {x + pick(500), y + pick(500)}}));
    }
    OBJHANDLE text = 0;
    const MAP_COORDPT at{1500, 1500};
    ASSERT_EQ(map_text_CreateEx(window, &text, "Text", &at, "Arial", 12, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    objects.push_back(text);
    OBJHANDLE group = 0;
    // The first polygon and the first polyline belong to the group. They are never chosen by
    // themselves below and turn only when the group is selected.
    ASSERT_EQ(map_group_Create(window, &group, std::vector<OBJHANDLE>{objects[0], objects[1]}.data(), 2, 0),
              1);

    // The bounds given to pick further down (11 scales, 9 angles, 5 shifts) repeat the lengths of
    // these tables and must change with them.
    const double scales[] = {1.0,
                             0.0,
                             2.0,
                             0.5,
                             -1.0,
                             1e-9,
                             1e308,
                             -1e308,
                             1.0000001,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    const double angles[] = {
        0.0, 90.0, -45.0, 360.0, 725.0, 0.001, 1e12, -1e308, std::numeric_limits<double>::quiet_NaN()};
    const int32_t shifts[] = {0, 7, -300, 2000000000, std::numeric_limits<int32_t>::min()};
    int steps = 0, unchanged = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<OBJHANDLE> chosen;
        for (OBJHANDLE h : objects)
            if (pick(3) == 0 && h != objects[0] && h != objects[1])
                chosen.push_back(h);
        if (pick(2))
            chosen.push_back(group);
        SetSelection(window, chosen.data(), uint32_t(chosen.size()), 0, 0);

        TransformationValues v;
        v.centreX = pick(4000);
        v.centreY = pick(3000);
        // Two times in three the shift is small, from -100 to 99; otherwise it comes from the
        // table, whose extremes can push points out of 32 bits. Ordinary values prevail so that
        // enough rounds really change the map.
        v.shiftX = pick(3) ? int32_t(pick(200)) - 100 : shifts[pick(5)];
        v.shiftY = pick(3) ? int32_t(pick(200)) - 100 : shifts[pick(5)];
        v.scaleX = pick(2) ? 1.0 : scales[pick(11)];
        v.scaleY = pick(2) ? v.scaleX : scales[pick(11)];
        v.angle = pick(2) ? 0.0 : angles[pick(9)];
        v.rotateFree = pick(4) != 0;
        v.scaleFree = pick(4) != 0;
        const std::string what = "centre " + std::to_string(v.centreX) + "," + std::to_string(v.centreY) +
                                 " shift " + std::to_string(v.shiftX) + "," + std::to_string(v.shiftY) +
                                 " scale " + std::to_string(v.scaleX) + "," + std::to_string(v.scaleY) +
                                 " angle " + std::to_string(v.angle) + (v.rotateFree ? " R" : "") +
                                 (v.scaleFree ? " S" : "");
        SCOPED_TRACE(what);

        // Areas are taken from the points as they stand now, since earlier rounds have already
        // moved and scaled the polygons.
        std::map<OBJHANDLE, double> areaBefore;
        for (OBJHANDLE h : objects)
            if (GetOBJectClassID(kernel(), h) == CLASS_POLYGON)
                areaBefore[h] = geosArea(points(h));
        const std::vector<char> before = saved();
        // With the mark cleared and the undo position and step count noted, whatever differs
        // afterwards is this round's doing.
        rec.flags &= ~WNDRES_MODIFIED;
        const int position = Undo_GetPositionCurStep(kernel());
        const int count = Undo_KernelUndoStepsCount(kernel());
        const bool plainMove = pick(5) == 0;
        int done = 0;
        if (plainMove) {
            done = TransformSelection(window, 0, 0, v.shiftX, v.shiftY, 1.0, 1.0, 0.0, 1);
            // TransformSelection records its changes but leaves the step open and the mark unset,
            // so the test does both, and only if the position moved; otherwise it would create an
            // empty step. Apply is expected to do both itself.
            if (Undo_GetPositionCurStep(kernel()) != position) {
                Undo_SetNewStep(window, kernel(), 250);
                rec.flags |= WNDRES_MODIFIED;
            }
        } else {
            done = TransformationModel(window).Apply(v);
        }
        // Read before the map is saved, so that the save has no part in the answer.
        const bool marked = modified();
        const std::vector<char> after = saved();
        // An unmoved undo position means nothing was recorded, whether the values were refused or
        // had no effect. The round ends here because there is no step of its own to undo.
        if (Undo_GetPositionCurStep(kernel()) == position) {
            ++unchanged;
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), count);
            EXPECT_FALSE(marked);
            EXPECT_EQ(firstDifference(after, before), "");
            continue;
        }
        ++steps;
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), count + 1);
        EXPECT_TRUE(marked);
        EXPECT_NE(after, before) << "an empty step";

        // Every polygon turned keeps its area times the scales (within
        // what rounding each corner to whole units moves); the others keep
        // theirs.
        const double sx = plainMove || !v.scaleFree || v.scaleX == 0.0 ? 1.0 : v.scaleX;
        const double sy = plainMove || !v.scaleFree || v.scaleY == 0.0 ? 1.0 : v.scaleY;
        for (const auto &[h, area] : areaBefore) {
            // The first polygon is looked up through its group, as its own handle never enters the
            // chosen list.
            const bool turned = h == objects[0]
                                    ? std::find(chosen.begin(), chosen.end(), group) != chosen.end()
                                    : std::find(chosen.begin(), chosen.end(), h) != chosen.end();
            const std::vector<MAP_COORDPT> ring = points(h);
            // Rounding moves a corner by at most half a unit on each axis, about 0.71 in all, so
            // the area shifts by roughly 0.71 times the perimeter at most. The full perimeter plus
            // 1 leaves a little room.
            const double now = geosArea(ring);
            if (!turned)
                EXPECT_EQ(now, area) << "polygon " << h << " was not selected";
            else if (done == 1)
                EXPECT_NEAR(now, area * std::fabs(sx * sy), 1 + perimeter(ring)) << "polygon " << h;
        }
        // The second pass shows that a redo leaves the step fit to be undone again.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(Undo_Undo(kernel()), 1);
            EXPECT_EQ(firstDifference(saved(), before), "") << "undo";
            ASSERT_EQ(Undo_Redo(kernel()), 1);
            EXPECT_EQ(firstDifference(saved(), after), "") << "redo";
        }
        // Now and then the step is left undone for the next round.
        if (pick(4) == 0)
            ASSERT_EQ(Undo_Undo(kernel()), 1);
    }
    // Guards against a run that passes because nearly all rounds took the same branch.
    EXPECT_GT(steps, 20);
    EXPECT_GT(unchanged, 5);
}

// A layer rectangle that was merely extended would still cover the text's former place and come
// out larger than the text's own.
TEST_F(TransformRandomTest, ATurnedTextLeavesNoOldRectangleInItsLayer)
{
    // The text is the layer's only object: after each turn the layer's
    // rectangle is the text's, as undo and redo leave it.
    OBJHANDLE text = 0;
    const MAP_COORDPT at{1500, 1500};
    ASSERT_EQ(map_text_CreateEx(window, &text, "Text", &at, "Arial", 12, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    SetSelection(window, &text, 1, 0, 0);
    const OBJHANDLE layer = GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    auto rect = [&](OBJHANDLE h) {
        MAP_COORDRECT r{};
        SendOBJectMessage(kernel(), h, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return r;
    };
    // The centre lies well away from the text at (1500, 1500), so each turn also carries it to a
    // new place. The turns add up, as the undo check ends with a redo.
    for (const double angle : {5.0, 90.0, 45.0, -170.0}) {
        SCOPED_TRACE(angle);
        TransformationValues v;
        v.centreX = 2891;
        v.centreY = 1941;
        v.angle = angle;
        expectUndoRule([&] { ASSERT_EQ(TransformationModel(window).Apply(v), 1); });
        EXPECT_EQ(rect(layer), rect(text));
    }
}
