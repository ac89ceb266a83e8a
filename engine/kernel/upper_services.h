// What the kernel asks of the engine's floors above it. The kernel includes
// and links nothing of those floors: the engine's start-up (EngineStartup)
// makes the one record of the services of all floors
// (EngineServicesOfAllFloors), refuses it with any entry empty, and gives it
// to each map window record it fills, which makes its stores with it: a
// store keeps a pointer to the record (OBJectKernel::services), and the
// kernel asks the store at hand. The floors enter the class procedures of
// the objects they own through SetOBJectClassFN.
//
// Each service is a real upward need, on records and code that live above:
// the kernel reads and writes map files that hold view projections (the view
// record), sums measures that only the editing floor computes (ground
// measures through the view's transforms), keeps identifiers whose labels
// are text objects (the view floor's records, made in a window), opens the
// settings sheet of its start-up (a window dialog), and tells the floors
// above of a page to fit again, a polygon's new rectangle and a store's end.
// Everything else runs down (the page of a window is found by the kernel
// itself).
//
// Every record is whole. A store made without the engine (KernelNew() of a
// program of the floors below alone) has the record of an engine not
// started: the three notices (page update, polygon bound changed, store
// deleted) have no one to tell and are dropped, and a service that answers
// stops the program, naming it.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "engine/kernel/view_projection_record.h"
#include "platform/types.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

struct PresentationManager;
struct _WNDRES;
struct KernelUpperServices;
struct EditingUpperServices; // engine/editing/upper_services.h
struct ViewWindowServices;   // engine/view/viewrecord/view_zoom.h
struct EngineBoxServices;    // engine/kernel/upper_boxes.h

// One engine's services as the floors read them: each floor's part, made by
// whoever starts the engine and living as long as it. Stores and window
// records keep a pointer to it; each floor reads its own part of the record
// of the store at hand. The kernel's part is never null; a floor above
// whose part is null (a program of the floors below it alone) answers with
// its record of an engine not started; with no boxes, none is shown
// (BoxServicesOf).
struct EngineServiceParts {
    const KernelUpperServices *kernel = nullptr;
    const EditingUpperServices *editing = nullptr;
    const ViewWindowServices *view = nullptr;
    const EngineBoxServices *boxes = nullptr;
};

using IdentifierTextCreateProc = OBJHANDLE (*)(HWND window, const char *string, const _COORDPT *anchor,
                                               const char *face, int32_t size, int style, uint16_t flags);

struct KernelUpperServices {
    // Fits the window's page to its page set-up again.
    void (*pageUpdate)(HWND window) = nullptr;
    // The stored projection of a view: read from it, and given to it.
    int (*viewProjectionGet)(PresentationManager *view, PM_InitStructTag *out) = nullptr;
    int (*viewProjectionSet)(PresentationManager *view, const PM_InitStructTag *in) = nullptr;
    // Measures of point-set objects: a polygon's area in the map's area unit
    // (-1 on failure) and a line's length, its closing edge with closed.
    double (*polygonArea)(OBJectKernel *kernel, OBJHANDLE polygon) = nullptr;
    double (*pointSetLength)(OBJectKernel *kernel, OBJHANDLE object, int closed) = nullptr;
    // The text objects that show an identifier's code and name: made in the
    // window's active layer at the anchor (0 when none could be made), read
    // (strncpy semantics, at most size bytes) and given a new string (their
    // rectangle measured again in the window when one is given).
    IdentifierTextCreateProc identifierTextCreate = nullptr;
    int (*identifierTextGet)(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size) = nullptr;
    int (*identifierTextSet)(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string) = nullptr;
    // Runs the engine settings sheet of a window record: its modal result.
    int (*defaultSettings)(_WNDRES *record) = nullptr;
    // A polygon reported its rectangle to a holder: the presentations that
    // follow polygons take note (they act after the message has returned).
    void (*polygonBoundChanged)(OBJectKernel *kernel, OBJHANDLE polygon) = nullptr;
    // A store is about to be deleted: what the floors above keep of it goes.
    void (*storeDeleted)(OBJectKernel *kernel) = nullptr;
};

// The record of an engine not started, whole, living as long as the program:
// what KernelNew() gives its stores.
const EngineServiceParts &EngineServicesNotStarted();
// The kernel's part of the record of an engine not started. Its notices have no one to
// tell and do nothing; a service that answers (a measure, a projection, an
// identifier's text, the settings sheet) stops the program with its name on
// the error output (EngineServiceNotStarted): no answer of "nothing" can pass
// for a result.
KernelUpperServices KernelServicesNotStarted();
// Writes that the service was asked of an engine not started, then stops the
// program. The floors between the kernel and the window (the view's window
// services, the editing floor's services) stop here too before their start.
[[noreturn]] void EngineServiceNotStarted(const char *service);
// The names of a record's services that are empty, in order.
std::vector<std::string> MissingKernelUpperServices(const KernelUpperServices &services);
// The names of a hook table's entries that are not entered, in order.
std::vector<std::string> UnenteredServices(std::span<const std::pair<bool, const char *>> entries);

// The calls of the kernel, each to its entry in the record of the store at
// hand (of the window record's store for the window-level ones).
void UpperPageUpdate(OBJectKernel *kernel, HWND window);
int UpperViewProjectionGet(const _WNDRES *record, PresentationManager *view, PM_InitStructTag *out);
int UpperViewProjectionSet(const _WNDRES *record, PresentationManager *view, const PM_InitStructTag *in);
// A polygon's area in the map's area unit, -1 when it has none.
double UpperPolygonArea(OBJectKernel *kernel, OBJHANDLE polygon);
double UpperPointSetLength(OBJectKernel *kernel, OBJHANDLE object, int closed);
OBJHANDLE UpperIdentifierTextCreate(OBJectKernel *kernel, HWND window, const char *string,
                                    const _COORDPT *anchor, const char *face, int32_t size, int style,
                                    uint16_t flags);
// The buffer is emptied before the service fills it.
int UpperIdentifierTextGet(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size);
int UpperIdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string);
void UpperPolygonBoundChanged(OBJectKernel *kernel, OBJHANDLE polygon);
void UpperStoreDeleted(OBJectKernel *kernel);
// 0 without a record.
int UpperDefaultSettings(_WNDRES *record);
