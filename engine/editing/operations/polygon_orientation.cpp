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
        int32_t total = 0;
        map_polygon_Get(window, h, &total, nullptr, 0);
        if (total <= 0)
            continue;
        std::vector<MAP_COORDPT> points(static_cast<size_t>(total));
        points.resize(size_t(map_polygon_Get(window, h, &total, points.data(), total)));
        // A ring of no area counts as counter-clockwise.
        const bool isClockwise = SetOfLinesegmentArea(uint32_t(points.size()), points.data()) > 0.0;
        const char *text;
        if (isClockwise == clockwise) {
            text = clockwise ? "POLYGON IS CLOCKWISE.!\n" : "POLYGON IS COUNTERCLOCKWISE.!\n";
        } else {
            const std::vector<MAP_COORDPT> before = points;
            std::reverse(points.begin(), points.end());
            // A flat ring that reads the same backwards is reported as set,
            // but nothing is written: no step and no modified mark.
            if (!std::equal(points.begin(), points.end(), before.begin(), before.end(), CoordPtEqual)) {
                Undo_ChangeObject(doc.kernel, h);
                map_polygon_Set(window, h, points.data(), int32_t(points.size()), 0);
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
