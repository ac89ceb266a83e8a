// What the kernel asks of the engine's floors above it. The kernel includes
// and links nothing of those floors: the engine's start-up (EngineStartup)
// makes the record of the services of all floors (EngineServicesOfAllFloors),
// refuses it with any entry empty, and enters the kernel's part here; the
// floors enter the class procedures of the objects they own through
// SetOBJectClassFN.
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
// A service that answers and is not entered is a miss: the kernel reports it
// to the miss handler (tests make it a failure) or, with none, on the error
// output, and answers "nothing". The three notices (page update, polygon
// bound changed, store deleted) have no one to tell in a program without
// the floors above, and are dropped there. A program of the whole engine
// never misses: its start-up stops it when an entry is empty.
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

// Replaces the services (all at once, before any document is opened).
void SetKernelUpperServices(const KernelUpperServices &services);
// The services in force.
KernelUpperServices GetKernelUpperServices();
// The names of a record's services that are empty, in order.
std::vector<std::string> MissingKernelUpperServices(const KernelUpperServices &services);
// Called with the service's name whenever the kernel asks a service that
// answers (a measure, a projection, an identifier's text, the settings
// sheet) and none is entered; tests make it a failure, so that an answer of
// "nothing" never passes for a result. Null: the miss is written on the
// error output.
void SetUpperServiceMissHandler(void (*handler)(const char *service));
// Reports a miss as the kernel's own services do; the floors between the
// kernel and the window (the view's window services, the editing floor's
// services) report theirs here too.
void ReportUpperServiceMiss(const char *service);
// The service's entry, or a reported miss under its name when it has none.
template <class F>
F UpperServiceOrMiss(F f, const char *name)
{
    if (!f)
        ReportUpperServiceMiss(name);
    return f;
}
// The names of a hook table's entries that are not entered, in order.
std::vector<std::string> UnenteredServices(std::span<const std::pair<bool, const char *>> entries);

// The calls of the kernel; each reports a miss (not the three notices) and
// does nothing, or answers 0, while its service is not entered.
void UpperPageUpdate(HWND window);
int UpperViewProjectionGet(PresentationManager *view, PM_InitStructTag *out);
int UpperViewProjectionSet(PresentationManager *view, const PM_InitStructTag *in);
// -1 and 0 while the measures are not entered.
double UpperPolygonArea(OBJectKernel *kernel, OBJHANDLE polygon);
double UpperPointSetLength(OBJectKernel *kernel, OBJHANDLE object, int closed);
OBJHANDLE UpperIdentifierTextCreate(HWND window, const char *string, const _COORDPT *anchor, const char *face,
                                    int32_t size, int style, uint16_t flags);
// Without the service the buffer is left empty.
int UpperIdentifierTextGet(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size);
int UpperIdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string);
void UpperPolygonBoundChanged(OBJectKernel *kernel, OBJHANDLE polygon);
void UpperStoreDeleted(OBJectKernel *kernel);
// 0 (nothing shown, nothing changed) while the sheet is not entered.
int UpperDefaultSettings(_WNDRES *record);
