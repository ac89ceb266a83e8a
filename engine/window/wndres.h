// The life of a map window's record: filling it, binding it to its window,
// its settings and its vertex bitmap. The record itself is declared with the
// kernel (engine/kernel/window_record.h); the view floor fills, binds and
// frees what lies below the window (window_record_life.h), this floor adds
// the engine's start-up, the page set-up and the page.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/window_record_life.h"

// Fills a fresh record (after the engine's start-up): two views, a new
// object store with its root objects, buffers, page set-up block, stop
// event and settings key. 1.
MAP_EXPORT int WndRes_Constructor(_WNDRES *rec);
// Binds the record to its window and loads the settings, then (with
// createPage) makes the page and brings the display up to date; 0 for a
// null window or a record that is already attached.
MAP_EXPORT int WndRes_AttachToWindow(_WNDRES *rec, HWND hwnd, int createPage);
// Stops a drawing pass, then frees everything the record owns, not the
// record's own memory. 1.
MAP_EXPORT int WndRes_Destructor(_WNDRES *rec);

// Full path of the engine library; its length, 0 when it does not fit.
MAP_EXPORT DWORD GetMapDllFileName(char *buffer, DWORD size);
