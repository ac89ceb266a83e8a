// Measures of point sets (segment and line lengths in ground units, the
// signed ring area, the bounding cube of an object with heights) and the
// walks that select, find and clear the selected element of an object set.
#pragma once

#include "engine/map_export.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/kernel_types.h"
#include "engine/kernel/object_store.h"

#include <algorithm>

// Earth radii of the ground measures: great-circle lengths and cell areas.
inline constexpr double kLengthEarthRadius = 6370997.0;
inline constexpr double kAreaEarthRadius = 6378137.0;

// The length of segment a-b: great-circle metres on a map whose units are
// angular, the projected distance when the view projects, else the plane
// distance. Without a window the plane distance.
MAP_EXPORT double SetOfLineLength(HWND window, MAP_COORDPT a, MAP_COORDPT b);
double SetOfLinesegmentLength(OBJectKernel *kernel, OBJHANDLE object, int closed);
// The length the map measures of an object (its selection measure): a
// closed object's rings without the bridges that join its holes to it,
// which are edges of the stored ring but no side of the area; an open one's
// edges.
double SetOfLinesegmentMeasuredLength(OBJectKernel *kernel, OBJHANDLE object, int closed);
// Edges a .. b - 1; 0 when a >= b, when there are no points or b >= count.
double SetOfLinesegmentPartLength(OBJectKernel *kernel, OBJHANDLE object, int32_t a, int32_t b);
// Half the sum of (x[i+1] - x[i]) (y[i+1] + y[i]) over the closed ring:
// positive for a clockwise ring. Exact sums, rounded once.
MAP_EXPORT double SetOfLinesegmentArea(uint32_t n, const MAP_COORDPT *points);
double PointSetArea(const PointSetAccess &access);
// The bounding cube from the (x, y, z) points (z is 0 for plain points);
// left empty without points; null when the object cannot be locked.
MAP3D_COORDCUBE *SetOfLinesegmentCalculate3dBR(OBJectKernel *kernel, OBJHANDLE object, MAP3D_COORDCUBE *cube);

struct PresentationManager;
// The page's zoom relative to the screen: the larger page extent over the
// smaller world side of the desktop, times the page zoom factor; -1 when
// the desktop cannot be read or the window has no page extent.
double GetCurZoom(HWND window, HDC dc, const PresentationManager *view);

// ---- selection walks ------------------------------------------------------

MAP_EXPORT int SetOfObjectsUnSelect(HWND window, OBJHANDLE set);
int SetOfObjectsGetSelected(OBJectKernel *kernel, OBJHANDLE *set, uint16_t *classId, int32_t *index,
                            OBJHANDLE *object, MAP_COORDPT *point, GraphDispl *attributes);
int SetOfObjectsSelectObject(HWND window, OBJHANDLE set, OBJHANDLE object, int32_t x, int32_t y, int keep);
int ObjectSelectAtPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point);
// Selects (when a selection list is given) and lists (when a handle list is
// given) the objects of the set in the rectangle; returns the selection list.
OBJHANDLE SetOfObjectsSelectByRect(OBJectKernel *kernel, OBJHANDLE set, OBJHANDLE selectionList,
                                   const MAP_COORDRECT *rect, const MAP_COORDPT *position, int enclosed,
                                   int crossing, HGLOBAL *list, uint32_t *count);
int ObjectInvalidate(HWND window, int unused, OBJHANDLE sender, OBJHANDLE object);
// A coordinate worked out in 64 bits, held within 32.
inline int32_t Saturated32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Whether the object is of a class with members.
inline bool IsList(OBJectKernel *kernel, OBJHANDLE h) { return GetOBJectClassID(kernel, h) & CLASSBIT_LIST; }
// A rectangle whose corners are in order (the empty bound rectangle is not).
inline bool ValidRect(const MAP_COORDRECT &r) { return r.x1 <= r.x2 && r.y1 <= r.y2; }
// Two valid rectangles that share a point, edges included.
inline bool RectsMeet(const MAP_COORDRECT &a, const MAP_COORDRECT &b)
{
    return ValidRect(a) && ValidRect(b) && a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}
// Whether the rectangle holds both corners of the inner one, edges included.
inline bool RectHoldsRect(const MAP_COORDRECT &outer, const MAP_COORDRECT &inner)
{
    return RectHolds(outer, {inner.x1, inner.y1}) && RectHolds(outer, {inner.x2, inner.y2});
}
// The rectangle with its corners in order.
inline MAP_COORDRECT NormalisedRect(const MAP_COORDRECT &r)
{
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}
// The bound rectangle kept in the object's graphical head; the empty bound
// rectangle when the head cannot be read.
inline MAP_COORDRECT StoredBoundRect(OBJectKernel *kernel, OBJHANDLE object)
{
    const char *p = GraphHeadLock(kernel, object, GOH_SIZE);
    return p ? LoadField<MAP_COORDRECT>(p, GOH_BOUND) : kEmptyBoundRect;
}

// The member reference of a list: the groups tree, the layers tree and the
// selection list have their own, other lists every forward reference.
uint16_t SetMemberReference(uint16_t listClass);
// The group's member at the given index among its members and that member's
// slot (-1 and 0 when there is none): a group's current element counts by
// index, and its member slots need not start at 0.
OBJHANDLE GroupMemberAtIndex(OBJectKernel *kernel, OBJHANDLE group, LRESULT index, int32_t *slot);
// Lists nested deeper than this are a damaged document (a cycle); walks stop.
inline constexpr int kMaxSetDepth = 64;
