// The view floor's part of a map window record's life: filling the record
// (its views, object store, buffers, printer blocks, settings key), binding
// it to its window with the settings read, and freeing what it holds. The
// window floor (engine/window/wndres.h) adds the engine's start-up, the page
// set-up and the page, and stops a drawing pass before the record goes; the
// view floor's tests use these parts alone.
#pragma once

#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_zoom.h"

// Fills a fresh record: two views, a new object store with its root
// objects, buffers, the default printer's blocks, stop event and settings
// key (no page set-up block). The record and its store keep the services
// given, which outlive them. 1; 0 for a null record.
int WndResFill(_WNDRES *rec, const EngineServiceParts &services);
// Binds the record to its window: the window's user data, the pick record
// and the settings, the root object's window. 0 for a null window or a
// record that is already attached.
int WndResBind(_WNDRES *rec, HWND hwnd);
// (Re)reads the engine settings of the window; with refresh and a changed
// selection look the selection is repainted. 1.
int WndRes_InitFromRegistry(_WNDRES *rec, int refresh);
// Reads "Display Size X"/"Display Size Y" into the screen view, repairing
// missing or out-of-range texts.
void WndResLoadDisplaySize(_WNDRES *rec);
// Frees everything the record owns, not the record's own memory; a drawing
// pass must have stopped. 1; 0 for a null record.
int WndResFree(_WNDRES *rec);

// The window services that the view floor gives itself: the vertex bitmap
// resized and shifted with the window. The window floor adds the rest.
ViewWindowServices WndResVertexBitmapServices();
