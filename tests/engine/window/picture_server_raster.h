// A picture-server raster for the tests of jobs that draw the map in their
// own view (a print, an image): its server is not there, so no picture
// comes, but every drawing sets the raster's rectangle to the view it is
// drawn in, and the tests read where it stands when the job has ended.
#pragma once

#include "engine/kernel/graph_object.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/window/window_rasters.h"
#include "platform/window.h"

#include <gtest/gtest.h>

// The raster at (x, y) with the size given, on the window's active layer;
// 0 when it cannot be made.
inline OBJHANDLE UnreachablePictureRaster(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    OBJHANDLE raster = 0;
    if (map_RasterCreate2(window, &raster, "http://127.0.0.1:1/pictures", "WMS", x, y, width, height, 1, 1, 0,
                          0, 0) != 1)
        return 0;
    return raster;
}

// The raster's rectangle is the window's client area in map units of the
// window's own (screen) view.
inline void ExpectInTheScreensView(HWND window, OBJHANDLE raster)
{
    const _WNDRES *rec = GetWndRes(window);
    ASSERT_TRUE(rec && rec->kernel && rec->displayView);
    RECT client{};
    GetClientRect(window, &client);
    MAP_COORDRECT screen{};
    PM_WindowToMapRect(rec->displayView, &client, &screen);
    _COORDRECT bound{};
    SendOBJectMessage(rec->kernel, 0, raster, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    EXPECT_EQ(bound.x1, screen.x1);
    EXPECT_EQ(bound.y1, screen.y1);
    EXPECT_EQ(bound.x2, screen.x2);
    EXPECT_EQ(bound.y2, screen.y2);
}
