// Many pixels of one colour set at once, for drawings of thousands of
// single-pixel dots.
#pragma once

#include "platform/types.h"

// SetPixel for each of count points in one colour (whatever the raster
// operation); the points outside the image are passed over. FALSE for a bad
// context.
BOOL SetPixels(HDC dc, const POINT *points, int count, COLORREF color);
