#include "engine/editing/operations/polygon_orientation.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/message_box.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<FailureReport> Orient(HWND window, bool clockwise)
{
    std::vector<FailureReport> notes;
    const MapDoc doc(window);
    if (!doc)
        return notes;
    UndoStepScope step(window);
    for (OBJHANDLE h : SelectedObjects(window)) {
        if (doc.classOf(h) != CLASS_POLYGON)
            continue;
        // The points with their heights, which the reversal keeps with them.
        HeightPoints ring = PointsWithHeights(window, h, CLASS_POLYGON);
        if (ring.points.empty())
            continue;
        std::vector<MAP_COORDPT> points;
        points.reserve(ring.points.size());
        for (const MAP3D_COORDPT &p : ring.points)
            points.push_back({p.x, p.y});
        // A ring of no area counts as counter-clockwise.
        const bool isClockwise = SetOfLinesegmentArea(uint32_t(points.size()), points.data()) > 0.0;
        const char *text;
        if (isClockwise == clockwise) {
            text = clockwise ? "POLYGON IS CLOCKWISE.!\n" : "POLYGON IS COUNTERCLOCKWISE.!\n";
        } else {
            const HeightPoints before = ring;
            std::reverse(ring.points.begin(), ring.points.end());
            // A flat ring that reads the same backwards is reported as set,
            // but nothing is written: no step and no modified mark.
            const auto same = [](const MAP3D_COORDPT &a, const MAP3D_COORDPT &b) {
                return a.x == b.x && a.y == b.y && a.z == b.z;
            };
            if (!std::equal(ring.points.begin(), ring.points.end(), before.points.begin(),
                            before.points.end(), same)) {
                Undo_ChangeObject(doc.kernel, h);
                WritePointsWithHeights(window, &h, CLASS_POLYGON, ring);
            }
            text = clockwise ? "SETTING CLOCKWISTE.!\n" : "SETTINTG COUNTERCLOCKWISE.!\n";
        }
        notes.push_back({text, "Information !", MB_ICONINFORMATION});
    }
    // The reversals are recorded, so that undo and the modified mark (and
    // with it the question to save) know of them.
    step.Close(kUndoTransformations);
    return notes;
}

} // namespace

std::vector<FailureReport> SetSelPolygonsClockwise(HWND window) { return Orient(window, true); }

std::vector<FailureReport> SetSelPolygonsCounterClockwise(HWND window) { return Orient(window, false); }
