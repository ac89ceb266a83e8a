// A map window of the tests' pictures: w x h pixels showing
// map units 0..w by 0..h at one unit per pixel.
#pragma once

#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/kernel/window_record.h"
#include "platform/window.h"

// The view alone, for a window of that size already.
inline void SetUnitViewOnly(_WNDRES &rec, int w, int h)
{
    PresentationManager *v = rec.displayView;
    v->scale = 1.0;
    v->inverseScale = 1.0;
    v->worldRect = MAP_COORDRECT{0, 0, w, h};
    v->displayRect = RECT{0, 0, w, h};
    v->clipFlag = 0;
    v->scaleDenominator = 5000;
    VertexBitmapResize(&rec, RECT{0, 0, w, h});
}

inline void SetUnitView(_WNDRES &rec, HWND window, int w, int h)
{
    SetClientSize(window, w, h);
    SetUnitViewOnly(rec, w, h);
}
