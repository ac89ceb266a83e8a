// The polygon doctor: cleans a polygon of repeated points (zero-length
// edges) and back loops (an edge followed by its own reverse) without
// asking, and asks whether to delete a polygon left with too few points.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "engine/kernel/upper_boxes.h"
#include "platform/types.h"

// The doctor shows no box: it asks the box of its window's record of
// services (EngineBoxServices::polygonDoctorAsk, a Yes/No box over the
// window when the engine started). A record without one answers No and the
// polygon stays.

extern "C" {

// 0 when *polygon is 0, not a polygon or cannot be read; else 1, also when
// the answer to the question was to delete the polygon (*polygon is then set
// to 0). The deletion marks the map modified and records no undo.
int PolygonDoctor(OBJHANDLE *polygon, HWND window);

} // extern "C"

// The same on a working copy of the user's polygon: the question names the
// polygon it stands for (its layer number and identifiers), which the copy,
// outside every layer and without identifiers, cannot tell.
int PolygonDoctorOnCopy(OBJHANDLE *copy, HWND window, OBJHANDLE original);
