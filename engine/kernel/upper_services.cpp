/*
 * Routes the kernel's upward calls through a table of function pointers. Each Upper function picks
 * the table of the store or window record it is given, falls back to a built-in table when there
 * is none, and makes one indirect call without testing the entry for null. That works only while
 * tables are whole, which the two listing functions let a caller check beforehand. The built-in
 * table drops notices and ends the program for services that must answer.
 */
#include "engine/kernel/upper_services.h"
#include "engine/kernel/upper_boxes.h"
#include "engine/kernel/window_record.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The kernel's part of the record a store (or a window record) was given;
// with neither at hand, that of an engine not started.
const KernelUpperServices &servicesOf(const OBJectKernel *kernel)
{
    // The kernel part is dereferenced unchecked, so a record of services must never carry a null
    // one. With a null store, a page update does nothing, while a polygon area stops the program.
    return *(kernel ? kernel->services() : EngineServicesNotStarted()).kernel;
}

// One more case than for a store: a window record may exist while its services pointer is still
// null, and that too leads to the built-in table.
const KernelUpperServices &servicesOf(const _WNDRES *record)
{
    return *(record && record->services ? *record->services : EngineServicesNotStarted()).kernel;
}

} // namespace

const EngineBoxServices &BoxServicesOf(const EngineServiceParts *services)
{
    // Static, so the returned reference outlives the call. Its std::function entries are empty and
    // calling one throws std::bad_function_call, so callers test an entry before using it.
    static const EngineBoxServices none;
    return services && services->boxes ? *services->boxes : none;
}

const EngineServiceParts &EngineServicesNotStarted()
{
    // Both objects are built on the first call, the table before the record that keeps its
    // address. Only the kernel part is set; the editing, view and boxes parts stay null.
    static const KernelUpperServices kernel = KernelServicesNotStarted();
    static const EngineServiceParts parts{&kernel};
    return parts;
}

KernelUpperServices KernelServicesNotStarted()
{
    // All entries start null, so a service added to the struct needs a line here too, or the
    // built-in table would have a hole.
    KernelUpperServices s;
    s.pageUpdate = [](HWND) {};
    // The return type must be spelled out: the body returns nothing, so it would be deduced as
    // void and the lambda would not convert to the entry's pointer type. The lambdas must also
    // capture nothing for that conversion.
    s.viewProjectionGet = [](PresentationManager *, PM_InitStructTag *) -> int {
        EngineServiceNotStarted("view projection get");
    };
    s.viewProjectionSet = [](PresentationManager *, const PM_InitStructTag *) -> int {
        EngineServiceNotStarted("view projection set");
    };
    s.polygonArea = [](OBJectKernel *, OBJHANDLE) -> double { EngineServiceNotStarted("polygon area"); };
    s.pointSetLength = [](OBJectKernel *, OBJHANDLE, int) -> double {
        EngineServiceNotStarted("point-set length");
    };
    s.identifierTextCreate = [](HWND, const char *, const _COORDPT *, const char *, int32_t, int,
                                uint16_t) -> OBJHANDLE { EngineServiceNotStarted("identifier text create"); };
    s.identifierTextGet = [](OBJectKernel *, OBJHANDLE, char *, int) -> int {
        EngineServiceNotStarted("identifier text get");
    };
    s.identifierTextSet = [](OBJectKernel *, HWND, OBJHANDLE, const char *) -> int {
        EngineServiceNotStarted("identifier text set");
    };
    s.defaultSettings = [](_WNDRES *) -> int { EngineServiceNotStarted("default settings"); };
    s.polygonBoundChanged = [](OBJectKernel *, OBJHANDLE) {};
    s.storeDeleted = [](OBJectKernel *) {};
    return s;
}

void EngineServiceNotStarted(const char *service)
{
    std::fprintf(stderr, "map engine: the service \"%s\" was asked before the engine started\n", service);
    // abort runs no destructors or atexit handlers, so work not yet saved is lost.
    std::abort();
}

// The list is kept by hand: a new service without a row here would never be reported as missing. A
// default-made table yields all 11 names, and the built-in table yields none, so an empty result
// does not prove that the engine was started.
std::vector<std::string> MissingKernelUpperServices(const KernelUpperServices &s)
{
    const std::pair<bool, const char *> entries[] = {
        {s.pageUpdate != nullptr, "page update"},
        {s.viewProjectionGet != nullptr, "view projection get"},
        {s.viewProjectionSet != nullptr, "view projection set"},
        {s.polygonArea != nullptr, "polygon area"},
        {s.pointSetLength != nullptr, "point-set length"},
        {s.identifierTextCreate != nullptr, "identifier text create"},
        {s.identifierTextGet != nullptr, "identifier text get"},
        {s.identifierTextSet != nullptr, "identifier text set"},
        {s.defaultSettings != nullptr, "default settings"},
        {s.polygonBoundChanged != nullptr, "polygon bound changed"},
        {s.storeDeleted != nullptr, "store deleted"},
    };
    return UnenteredServices(entries);
}

std::vector<std::string> UnenteredServices(std::span<const std::pair<bool, const char *>> entries)
{
    // Names are copied into strings, so the result does not depend on the caller's array. Rows
    // {true, "a"}, {false, "b"} give just "b".
    std::vector<std::string> missing;
    for (const auto &[entered, name] : entries)
        if (!entered)
            missing.emplace_back(name);
    return missing;
}

// The store only selects the table; the service itself sees just the window.
void UpperPageUpdate(OBJectKernel *kernel, HWND window) { servicesOf(kernel).pageUpdate(window); }

int UpperViewProjectionGet(const _WNDRES *record, PresentationManager *view, PM_InitStructTag *out)
{
    return servicesOf(record).viewProjectionGet(view, out);
}

int UpperViewProjectionSet(const _WNDRES *record, PresentationManager *view, const PM_InitStructTag *in)
{
    return servicesOf(record).viewProjectionSet(view, in);
}

OBJHANDLE UpperIdentifierTextCreate(OBJectKernel *kernel, HWND window, const char *string,
                                    const _COORDPT *anchor, const char *face, int32_t size, int style,
                                    uint16_t flags)
{
    // As with the page update, the service is not given the store, unlike the two identifier text
    // calls below.
    return servicesOf(kernel).identifierTextCreate(window, string, anchor, face, size, style, flags);
}

int UpperIdentifierTextGet(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size)
{
    // A service that fails without writing thus leaves an empty string, not old bytes. A null
    // buffer or a size of 0 skips this and is still passed on.
    if (buffer && size > 0)
        buffer[0] = 0;
    return servicesOf(kernel).identifierTextGet(kernel, text, buffer, size);
}

int UpperIdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string)
{
    return servicesOf(kernel).identifierTextSet(kernel, window, text, string);
}

void UpperPolygonBoundChanged(OBJectKernel *kernel, OBJHANDLE polygon)
{
    servicesOf(kernel).polygonBoundChanged(kernel, polygon);
}

// Must be called while the store is still alive, since its services are read from it first.
void UpperStoreDeleted(OBJectKernel *kernel) { servicesOf(kernel).storeDeleted(kernel); }

double UpperPolygonArea(OBJectKernel *kernel, OBJHANDLE polygon)
{
    // The result is passed on as it is, so a caller that sums areas must test for -1 first: 12.5
    // plus a failure would give 11.5.
    return servicesOf(kernel).polygonArea(kernel, polygon);
}

double UpperPointSetLength(OBJectKernel *kernel, OBJHANDLE object, int closed)
{
    return servicesOf(kernel).pointSetLength(kernel, object, closed);
}

// The 0 covers only a null record; a record without services reaches the built-in table and stops
// the program.
int UpperDefaultSettings(_WNDRES *record)
{
    // Without a window record there is no sheet to run, in any engine.
    return record ? servicesOf(record).defaultSettings(record) : 0;
}
