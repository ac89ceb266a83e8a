// What the editing floor asks of the floors above it. The display pass draws
// presentation and legend objects, the painters give a polygon or polyline
// the look of its ranges and draw a polygon's dot density, a move of the
// selection moves legends and presentation objects, and the node tools cut
// an object by the selected line: that code lives with the presentations and
// the polygon operations, which stand on this floor: the engine's start-up
// (EngineStartup) puts them in its one record, checked whole, which every
// store it makes keeps (EngineServiceParts::editing); the editing floor asks
// the store at hand. It includes and links nothing of them.
//
// Every record is whole. A store without an editing part (made by a program
// of the editing floor and below that gave it none) answers every call by
// stopping the program, naming its service.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct GraphDispl;

// The kinds among an object's presentation objects that its painter draws
// with it.
struct PresKindsCarried {
    bool dots = false, ranges = false;
};

struct EditingUpperServices {
    // Whether a presentation object is drawn on its own (pies, symbols,
    // texts) rather than with its map object (dots, ranges).
    bool (*presObjectDrawnAlone)(OBJectKernel *kernel, OBJHANDLE present) = nullptr;
    // Draw a presentation object, a legend.
    int (*presObjectDisplay)(HWND window, HDC dc, OBJHANDLE present, uint16_t mode,
                             GraphDispl *attributes) = nullptr;
    int (*legendDisplay)(HWND window, HDC dc, OBJHANDLE legend, uint16_t flags, uint16_t word) = nullptr;
    // Move a presentation object, a legend, by map units.
    int (*presObjectMove)(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy) = nullptr;
    // Whether that move keeps the presentation object on the plane.
    int (*presObjectMoveFits)(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy) = nullptr;
    int (*legendMove)(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy) = nullptr;
    // The kinds of presentation an object carries, the look its ranges give
    // it, and the dots of a polygon's dot density (as PresDotDensityDisplay).
    PresKindsCarried (*presKindsOf)(OBJectKernel *kernel, OBJHANDLE object) = nullptr;
    int (*presRangesObjectStyle)(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record) = nullptr;
    void (*presDotDensityDisplay)(HWND window, HDC dc, uint16_t mode, OBJHANDLE polygon,
                                  const MAP_COORDPT *points, int32_t count, const MAP_COORDPT *clipped,
                                  int32_t clippedCount) = nullptr;
    // Cuts an object by a cutter (as CutObjectsByCutter).
    int (*cutObjectsByCutter)(HWND window, int mode, OBJHANDLE *object, OBJHANDLE *cutter, HGLOBAL *list1,
                              uint32_t *count1, HGLOBAL *list2, uint32_t *count2, int unused) = nullptr;
};

// The editing floor's services of a store: the part of its record, or
// without one, the record of an engine not started.
const EditingUpperServices &EditingServicesOf(const OBJectKernel *kernel);
// The record of an engine not started: each entry stops the program with its
// name on the error output (EngineServiceNotStarted).
EditingUpperServices EditingServicesNotStarted();
// The names of a record's services that are empty, in order.
std::vector<std::string> MissingEditingUpperServices(const EditingUpperServices &services);

// The calls of the editing floor, each to its entry in the record of the
// store at hand (the window's store for those made in a window).
bool UpperPresObjectDrawnAlone(OBJectKernel *kernel, OBJHANDLE present);
int UpperPresObjectDisplay(OBJectKernel *kernel, HWND window, HDC dc, OBJHANDLE present, uint16_t mode,
                           GraphDispl *attributes);
int UpperLegendDisplay(OBJectKernel *kernel, HWND window, HDC dc, OBJHANDLE legend, uint16_t flags,
                       uint16_t word);
int UpperPresObjectMove(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy);
int UpperPresObjectMoveFits(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy);
int UpperLegendMove(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy);
PresKindsCarried UpperPresKindsOf(OBJectKernel *kernel, OBJHANDLE object);
int UpperPresRangesObjectStyle(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record);
void UpperPresDotDensityDisplay(OBJectKernel *kernel, HWND window, HDC dc, uint16_t mode, OBJHANDLE polygon,
                                const MAP_COORDPT *points, int32_t count, const MAP_COORDPT *clipped,
                                int32_t clippedCount);
int UpperCutObjectsByCutter(OBJectKernel *kernel, HWND window, int mode, OBJHANDLE *object, OBJHANDLE *cutter,
                            HGLOBAL *list1, uint32_t *count1, HGLOBAL *list2, uint32_t *count2, int unused);
