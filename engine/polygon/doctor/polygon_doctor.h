// The polygon doctor: cleans a polygon of repeated points (zero-length
// edges) and back loops (an edge followed by its own reverse) without
// asking, and asks whether to delete a polygon left with too few points.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/message_box.h"
#include "platform/types.h"

#include <functional>
#include <string>

// The question before a polygon left with too few points goes, asked in
// the middle of the work (a cut): the box that asks it, over the window.
struct PolygonDoctorQuestion {
    HWND window = 0;
    std::string text; // the polygon's points, layer, identifiers, rectangle, "DELETE IT?"
    const char *caption = "Doctor";
    UINT style = MB_YESNO;
};
// The answer: true deletes the polygon.
using PolygonDoctorAsk = std::function<bool(const PolygonDoctorQuestion &question)>;

// The doctor shows no box: the user-interface floor above enters who
// answers (the window floor enters the box when the engine loads). With
// nobody entered the answer is No and the polygon stays.
// Returns the one entered before; an empty one removes it.
PolygonDoctorAsk SetPolygonDoctorAsk(PolygonDoctorAsk ask);

extern "C" {

// 0 when *polygon is 0, not a polygon or cannot be read; else 1, also when
// the answer to the question (SetPolygonDoctorAsk) was to delete the
// polygon (*polygon is then set to 0). The
// deletion marks the map modified and records no undo.
int PolygonDoctor(OBJHANDLE *polygon, HWND window);

} // extern "C"
