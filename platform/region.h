// Regions in device pixels: polygons, rectangles and their combinations.
// A region keeps its shape, not its pixels, so it costs the same at any
// size; its pixels are worked out where they are needed (painting, point
// tests, a context's clip). PaintRgn fills the pixels of the region with
// the context's brush through its raster operation; SelectClipRgn makes it
// the clip of a raster context (an image, a window's surface, a memory
// bitmap, a printer page), outside which no drawing call changes a pixel.
// Regions are deleted with DeleteObject.
#pragma once

#include "platform/polygon_scan.h" // ALTERNATE, WINDING
#include "platform/types.h"

// 0 for null points, fewer than 3 points or an unknown fill mode. A pixel
// belongs to the polygon by the rule of polygon_scan.h.
HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode);
// FALSE for a bad context or region.
BOOL PaintRgn(HDC dc, HRGN region);

// Region kinds answered by CombineRgn and SelectClipRgn: NULLREGION for a
// region whose box is empty, SIMPLEREGION for a rectangle, COMPLEXREGION
// otherwise. The box is exact for polygons, rectangles and their unions; an
// intersection or difference has a box that may be larger than its pixels.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// A rectangular region; the corners may come in any order. Like GDI's, the
// right and bottom edges are outside.
HRGN CreateRectRgn(int left, int top, int right, int bottom);

// CombineRgn modes.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
// Makes dest the combination of the two sources (RGN_COPY: a copy of the
// first; the second is not read). dest may be one of the sources; the
// sources may be deleted afterwards. Answers the kind of dest,
// RGN_ERROR for a bad region or mode, dest then unchanged.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
// Whether the pixel (x, y) belongs to the region; FALSE for a bad region.
BOOL PtInRegion(HRGN region, int x, int y);

// Makes a copy of the region the clip of the context (0: no clip) until
// another is selected; the region may be deleted afterwards. A window's
// context (window_dc.h) loses its clip at GetDC. Answers the region's kind
// (NULLREGION with region 0), RGN_ERROR for a bad context or region, the
// clip then unchanged.
int SelectClipRgn(HDC dc, HRGN region);
// Makes region (an existing one) a copy of the context's clip: 1, or 0 when
// the context has none (region unchanged); -1 for a bad context or region.
int GetClipRgn(HDC dc, HRGN region);
