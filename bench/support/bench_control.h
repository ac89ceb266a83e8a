// The map control for the control's benchmarks.
#pragma once

#include "control/map_control_object.h"

// A map control object, shown at 640 x 480.
struct BenchControl {
    BenchControl();
    ComPtr<MapControl> object;
    CMapCtrl *ctl = nullptr;
};
