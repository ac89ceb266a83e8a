// The bridge between the typed automation objects (KrtPoly, KrtText,
// KrtRaster, KrtLayer, KrtGroup, KrtLegend) and the engine objects they
// stand for: creation when an object is added to a collection, update when
// one is written back, read-back into a new object, deletion and moves.
// Every operation works on the map the control shows now; those that change
// it stop the control's drawing thread first.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/automation_dispatch.h"

#include <cstdint>

class CMapCtrl;
class KrtPresentation;

// Type numbers of automation objects (the type library's MapObjectTypes,
// the same as the engine's object type codes).
enum AutomationObjectTypes : int {
    kObjectTypeNone = 0,
    kObjectTypePolyline = 1,
    kObjectTypePolygon = 2,
    kObjectTypeText = 3,
    kObjectTypeLegend = 4,
    kObjectTypeRaster = 5,
    kObjectTypePage = 6,
    kObjectTypeNail = 7,
    kObjectTypePresentation = 8,
    kObjectTypeLayer = 17,
    kObjectTypeGroup = 33,
};

// The type of a typed automation object: 1 (KrtPoly, for polygons too), 3,
// 4, 5, 8, 17 or 33; 0 for anything else (null, a KrtObject, a collection,
// a point, an object of another library).
int AutomationObjectType(IDispatch *object);
// The engine handle the object holds (its hObject); 0 for type 0.
OBJHANDLE AutomationObjectHandle(IDispatch *object);
// True when the object was read from (or added to) a map other than the one
// the control shows now: another control's, or a document this control has
// since closed. Its handle names an object of that map, not of this one.
// Free-standing objects and objects of other classes belong to none.
bool OfAnotherMap(CMapCtrl &control, IDispatch *object);

// Creates the engine object a free-standing automation object describes,
// records it as one undo step and binds the object to the map (handle,
// layer, map). The new handle, or 0 when nothing was made. Throws the
// dispatch error 1003 for a polyline of fewer than two or a polygon of
// fewer than three points (nothing changed), and passes the engine's
// raster errors (1050 to 1052) through.
OBJHANDLE KrtObjectFromAutomation(CMapCtrl &control, IDispatch *object);
// Writes the object into the engine object its own hObject names. The
// handle written, or 0. The same errors as creation, and "Bad OLE type"
// (1000, nothing written) for an object of another map.
OBJHANDLE KrtObjectUpdateEngine(CMapCtrl &control, IDispatch *object);
// A new automation object of the engine object's type with its values, one
// reference for the caller; null for types the bridge does not read.
IDispatch *KrtObjectReadEngine(CMapCtrl &control, OBJHANDLE object);
// Deletes the object: a layer with its contents as undo step 102, others
// without an undo step of the bridge's own. Always 0.
int KrtObjectDeleteEngine(CMapCtrl &control, OBJHANDLE object);
// Moves the object by (dx, dy) map units; the engine's result.
int KrtObjectMoveEngine(CMapCtrl &control, OBJHANDLE object, int32_t dx, int32_t dy);

// Presentations (type 8). Creation makes the descriptor of the object's
// kind with an engine column for each data column, filled from the
// column's values (keyed by the identifier or X column) or its spreadsheet
// column, writes the settings and makes the presentation, recorded as one
// undo step 7 with the whole window repainted: the new descriptor handle,
// also stored in hObject; 0 (hObject left 0, no step) when the object is
// no presentation of this library, its type is none of 2 to 7 or the make
// yields nothing.
OBJHANDLE CreateEnginePresentation(CMapCtrl &control, IDispatch *object);
// Writes the settings into the descriptor hObject names (a grid is then
// recomputed); the map is marked changed and repainted. hObject, or 0 when
// the object is no presentation or names no descriptor.
OBJHANDLE UpdateEnginePresentation(CMapCtrl &control, IDispatch *object);
// The kind's settings into the descriptor's type block and, for pies and
// texts, into the blocks of the data columns found by name. Nothing for a
// descriptor of another kind. True when a value written differed from the
// one held (a range set named is always taken as a change).
bool WritePresentationSettings(CMapCtrl &control, KrtPresentation &presentation);
// A new KrtPresentation for the descriptor (one reference): kind, name,
// the settings its type block holds and a column for each engine column
// (after an "ID" column when any reads automation values); null for a
// handle that is no descriptor.
IDispatch *ReadEnginePresentation(CMapCtrl &control, OBJHANDLE descriptor);

// Invalidates the object's bounding rectangle (4 pixels wider) in the
// control's window. Always 0.
int InvalidateObject(CMapCtrl &control, OBJHANDLE object);
// Moves an object into a layer, the layer's look kept (its preview flag
// cleared); the engine's result.
int MoveObjectToLayer(CMapCtrl &control, OBJHANDLE object, OBJHANDLE layer);
// Sets the map's modified bit.
void MarkMapModified(CMapCtrl &control);
// Whether the handle names an object that the user discarded (kept hidden
// in the store for undo, or deleted): to a host it is gone, and nothing is
// written through it.
bool DiscardedObject(CMapCtrl &control, OBJHANDLE object);
