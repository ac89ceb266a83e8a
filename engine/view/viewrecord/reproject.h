// Permanent conversion of a document into another coordinate system: every
// stored point goes through the screen view's Forward entry, in place.
#pragma once

#include "platform/types.h"

struct ProjectionTag;

// Converts the page and every object below the layers. 1 when done (also
// for a document without objects); 0 for a window without a record or when
// memory runs out. Objects the projection cannot convert whole (a point
// outside its domain) are counted into unconverted: point sets are cut
// short at that point; texts anchored outside, and rasters, legends and
// symbols placed partly outside, are left as they were.
int PM_ReprojectObjects(HWND window, int *unconverted = nullptr);
// Converts the page's origin and extent, when the window has a page.
void PM_ReprojectPage(HWND window);
// How many parts of the window's document the projection's Forward entry
// would not convert whole: objects with points it leaves out (a module
// stops at a point outside its domain), texts whose anchor, axis or
// screen-locked box it cannot place, rasters, legends and thematic symbols
// whose placement rectangle or anchor reaches outside, and the page.
// Nothing is changed. A permanent conversion of such a document would cut
// objects short, place them wrongly or leave them in the old system, with
// no way back.
int PM_ReprojectShortfalls(HWND window, ProjectionTag &projection);
