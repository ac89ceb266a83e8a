#include "engine/kernel/upper_services.h"

#include <cstdio>
#include <cstdlib>

namespace {

KernelUpperServices &services()
{
    static KernelUpperServices s = KernelServicesNotStarted();
    return s;
}

} // namespace

KernelUpperServices KernelServicesNotStarted()
{
    KernelUpperServices s;
    s.pageUpdate = [](HWND) {};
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
    std::abort();
}

std::vector<std::string> SetKernelUpperServices(const KernelUpperServices &s)
{
    std::vector<std::string> missing = MissingKernelUpperServices(s);
    if (missing.empty())
        services() = s;
    return missing;
}

KernelUpperServices GetKernelUpperServices() { return services(); }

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
    std::vector<std::string> missing;
    for (const auto &[entered, name] : entries)
        if (!entered)
            missing.emplace_back(name);
    return missing;
}

void UpperPageUpdate(HWND window) { services().pageUpdate(window); }

int UpperViewProjectionGet(PresentationManager *view, PM_InitStructTag *out)
{
    return services().viewProjectionGet(view, out);
}

int UpperViewProjectionSet(PresentationManager *view, const PM_InitStructTag *in)
{
    return services().viewProjectionSet(view, in);
}

OBJHANDLE UpperIdentifierTextCreate(HWND window, const char *string, const _COORDPT *anchor, const char *face,
                                    int32_t size, int style, uint16_t flags)
{
    return services().identifierTextCreate(window, string, anchor, face, size, style, flags);
}

int UpperIdentifierTextGet(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    return services().identifierTextGet(kernel, text, buffer, size);
}

int UpperIdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string)
{
    return services().identifierTextSet(kernel, window, text, string);
}

void UpperPolygonBoundChanged(OBJectKernel *kernel, OBJHANDLE polygon)
{
    services().polygonBoundChanged(kernel, polygon);
}

void UpperStoreDeleted(OBJectKernel *kernel) { services().storeDeleted(kernel); }

double UpperPolygonArea(OBJectKernel *kernel, OBJHANDLE polygon)
{
    return services().polygonArea(kernel, polygon);
}

double UpperPointSetLength(OBJectKernel *kernel, OBJHANDLE object, int closed)
{
    return services().pointSetLength(kernel, object, closed);
}

int UpperDefaultSettings(_WNDRES *record) { return services().defaultSettings(record); }
