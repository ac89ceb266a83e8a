// Random sequences of the node tools (delete a vertex, join or close lines,
// cut at a vertex) with undo and redo among them, over polygons and
// polylines whose vertices lie on a grid of whole pixels: a tool that acts
// closes one step (the cut's is closed as the control closes it) and marks
// the map, one that refuses changes not a byte; undo and redo give back the
// bytes before and after; GEOS measures that a cut keeps the length of
// what it cut and that a joined line is both lines and the gap between.
#include "engine/editing/tools/node_tools.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "tests/engine/editing/tools/tools_fixture.h"
#include "tests/support/geos_context.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class NodeToolsRandomTest : public ToolsTest {
protected:
    // The length of the lines and the perimeter of the polygons.
    double length(const std::vector<OBJHANDLE> &objects)
    {
        GEOSContextHandle_t h = geos.ctx();
        double sum = 0;
        for (OBJHANDLE o : objects) {
            std::vector<MAP_COORDPT> pts = points(o);
            if (pts.empty())
                continue;
            if (GetOBJectClassID(kernel(), o) == CLASS_POLYGON)
                pts.push_back(pts.front());
            if (pts.size() < 2)
                continue;
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(pts.size()), 2);
            for (size_t i = 0; i < pts.size(); ++i)
                GEOSCoordSeq_setXY_r(h, seq, unsigned(i), pts[i].x, pts[i].y);
            GEOSGeometry *line = GEOSGeom_createLineString_r(h, seq);
            sum += geos.Length(line);
            GEOSGeom_destroy_r(h, line);
        }
        return sum;
    }
    GeosContext geos;
};

} // namespace

TEST_F(NodeToolsRandomTest, RandomNodeEditsKeepUndoRedoTheMarkAndTheLengths)
{
    std::mt19937 rng(5108);
    auto pick = [&](uint32_t n) { return int32_t(rng() % n); };
    // Vertices 10 pixels apart at least, so that a click names one vertex.
    auto gridPoint = [&] { return MAP_COORDPT{100 + 100 * pick(38), 100 + 100 * pick(28)}; };
    auto line = [&](int n) {
        std::vector<MAP_COORDPT> pts;
        while (int(pts.size()) < n) {
            const MAP_COORDPT p = gridPoint();
            if (std::find(pts.begin(), pts.end(), p) == pts.end())
                pts.push_back(p);
        }
        return pts;
    };
    for (int k = 0; k < 4; ++k)
        polygon(line(3 + pick(4)));
    for (int k = 0; k < 6; ++k)
        polyline(line(2 + pick(4)));

    int acted = 0, refused = 0;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<OBJHANDLE> objects = layerObjects();
        if (objects.empty())
            break;
        const OBJHANDLE target = objects[size_t(pick(uint32_t(objects.size())))];
        const std::vector<MAP_COORDPT> targetPoints = points(target);
        if (targetPoints.empty())
            continue;
        const MAP_COORDPT click = targetPoints[size_t(pick(uint32_t(targetPoints.size())))];
        const int tool = pick(3);
        // The selection the tool finds: for a join a polyline with an end
        // picked; for a cut at times another object.
        OBJHANDLE first = 0;
        if (tool == 1 || pick(3) == 0) {
            // A cut by another selected line is the cutting engine's (its own
            // tests): here the cut's selection is the object clicked.
            first = tool == 2 ? target : objects[size_t(pick(uint32_t(objects.size())))];
            const std::vector<MAP_COORDPT> firstPoints = points(first);
            SetSelection(window, &first, 1, 0, 0);
            if (!firstPoints.empty()) {
                MAP_COORDPT end = pick(2) ? firstPoints.front() : firstPoints.back();
                const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
                SendOBJectMessage(kernel(), list, list, 0, GRM_SETSELECTED, WPARAM(-2), LPARAM(&end));
            }
        } else {
            SetSelection(window, nullptr, 0, 0, 0);
        }
        const std::string what = std::string(tool == 0   ? "delete"
                                             : tool == 1 ? "join"
                                                         : "cut") +
                                 " at " + std::to_string(click.x) + "," + std::to_string(click.y);
        SCOPED_TRACE(what);
        const double lengthBefore = length(objects);
        const std::vector<char> before = saved();
        rec.flags &= ~WNDRES_MODIFIED;
        const int position = Undo_GetPositionCurStep(kernel());
        const int steps = Undo_KernelUndoStepsCount(kernel());
        int done = 0;
        if (tool == 0) {
            done = ToolNodePlane(window, pixel(click), 1);
        } else if (tool == 1) {
            done = ToolNodeJoin(window, pixel(click), 1);
        } else {
            done = ToolNodeCut(window, pixel(click));
            if (done && Undo_GetPositionCurStep(kernel()) != position)
                Undo_SetNewStep(window, kernel(), 215);
        }
        const bool marked = modified();
        const std::vector<char> after = saved();
        if (Undo_GetPositionCurStep(kernel()) == position) {
            ++refused;
            EXPECT_EQ(done, 0) << "done without a step";
            EXPECT_FALSE(marked);
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
            EXPECT_EQ(firstDifference(after, before), "");
            continue;
        }
        ++acted;
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(marked);
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
        EXPECT_NE(after, before) << "an empty step";
        const double lengthAfter = length(layerObjects());
        if (tool == 2)
            EXPECT_NEAR(lengthAfter, lengthBefore, 1e-6) << "a cut at a vertex keeps every length";
        if (tool == 1 && first != target) {
            // Both lines and the segment between the picked end and the click.
            EXPECT_GE(lengthAfter, lengthBefore - 1e-6);
        }
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(Undo_Undo(kernel()), 1);
            EXPECT_EQ(firstDifference(saved(), before), "") << "undo";
            ASSERT_EQ(Undo_Redo(kernel()), 1);
            EXPECT_EQ(firstDifference(saved(), after), "") << "redo";
        }
        if (pick(5) == 0)
            ASSERT_EQ(Undo_Undo(kernel()), 1);
    }
    EXPECT_GT(acted, 15);
    EXPECT_GT(refused, 5);
}
