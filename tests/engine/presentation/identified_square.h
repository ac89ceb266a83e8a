// A polygon of the tests of presentations: a square of 100 map units with
// its lower left corner at (x, 0), in the active layer, carrying the
// identifier code id (none for a null id).
#pragma once

#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"

#include <gtest/gtest.h>

inline OBJHANDLE IdentifiedSquare(HWND window, int32_t x, const char *id)
{
    MAP_COORDPT pts[4] = {{x, 0}, {x + 100, 0}, {x + 100, 100}, {x, 100}};
    OBJHANDLE h = 0;
    EXPECT_EQ(map_polygon_Create(window, &h, pts, 4, 0), 1);
    if (id) {
        EXPECT_EQ(map_object_id_Set(window, h, id, "", 0, 0, 0), 1);
    }
    return h;
}
