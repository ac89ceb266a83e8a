// Making every selected polygon run clockwise or counter-clockwise (with y
// growing northwards) by reversing its points where needed. The reversals of
// one call are one undo step, "Transformations".
#pragma once

#include "engine/kernel/failure_report.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

inline constexpr uint16_t kUndoTransformations = 252;

// Each returns a note for each selected polygon, in the order of the
// selection: an information box that tells whether it was changed. The
// caller shows them one by one (ShowFailure) over the window.
std::vector<FailureReport> SetSelPolygonsClockwise(HWND window);
std::vector<FailureReport> SetSelPolygonsCounterClockwise(HWND window);
