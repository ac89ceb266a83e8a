// Painting the map of a window: the visible objects that are not selected,
// then the selection with its marks, limited to the map area under a window
// rectangle and stopped half-way by the window's stop event; the repaint of
// the whole map; and the right-button click on the map.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/window_record.h"
#include "platform/types.h"

// 1 when drawn to the end, -1 when the stop event ended the drawing (the
// selection is then not drawn), 0 without a record, context or Layers root,
// or when the drawn set is not visible. With selectionOnly only the
// selected objects are drawn. The display pass is limited to the map area
// under rect (cut to what the window displays); that limit is this call's
// own: one left by another rendering does not narrow it and is back as it
// was when the call ends.
MAP_EXPORT long OnDstrPaint(_WNDRES *rec, HDC dc, const RECT *rect, int selectionOnly);
// The same on paper: what is selected is drawn as the map shows it on its
// layers, never in the selection's look or with its marks; with
// selectionOnly the selected objects alone.
long OnDstrPrintPaint(_WNDRES *rec, HDC dc, const RECT *rect, int selectionOnly);

// The map area whose objects the drawing of a window rectangle must take
// (ordered): the area under the rectangle in the window's display view,
// widened by how far a drawing reaches past its objects' bound rectangles
// (half the widest pen of the layers and identifiers, the selection marks
// around the vertices, and a pixel of rounding).
MAP_COORDRECT ReachedMapArea(_WNDRES *rec, const RECT &window);

// The right button on the map: a click on the nail shows the nail's popup
// menu. Raster objects, which answer it with a dialog, have no such
// handling yet. Always 1.
MAP_EXPORT long OnDstrRBD(HWND window, POINT point);
