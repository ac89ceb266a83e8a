#include "engine/kernel/upper_services.h"

#include <atomic>
#include <cstdio>

namespace {

KernelUpperServices &services()
{
    static KernelUpperServices s;
    return s;
}

std::atomic<void (*)(const char *)> missHandler{nullptr};

} // namespace

void SetKernelUpperServices(const KernelUpperServices &s) { services() = s; }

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

void SetUpperServiceMissHandler(void (*handler)(const char *service)) { missHandler = handler; }

void ReportUpperServiceMiss(const char *service)
{
    if (const auto handler = missHandler.load())
        handler(service);
    else
        std::fprintf(stderr, "map kernel: the service \"%s\" of the floors above is not entered\n", service);
}

void UpperPageUpdate(HWND window)
{
    if (const auto f = services().pageUpdate)
        f(window);
}

int UpperViewProjectionGet(PresentationManager *view, PM_InitStructTag *out)
{
    const auto f = UpperServiceOrMiss(services().viewProjectionGet, "view projection get");
    return f ? f(view, out) : 0;
}

int UpperViewProjectionSet(PresentationManager *view, const PM_InitStructTag *in)
{
    const auto f = UpperServiceOrMiss(services().viewProjectionSet, "view projection set");
    return f ? f(view, in) : 0;
}

OBJHANDLE UpperIdentifierTextCreate(HWND window, const char *string, const _COORDPT *anchor, const char *face,
                                    int32_t size, int style, uint16_t flags)
{
    const auto f = UpperServiceOrMiss(services().identifierTextCreate, "identifier text create");
    return f ? f(window, string, anchor, face, size, style, flags) : 0;
}

int UpperIdentifierTextGet(OBJectKernel *kernel, OBJHANDLE text, char *buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    const auto f = UpperServiceOrMiss(services().identifierTextGet, "identifier text get");
    return f ? f(kernel, text, buffer, size) : 0;
}

int UpperIdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string)
{
    const auto f = UpperServiceOrMiss(services().identifierTextSet, "identifier text set");
    return f ? f(kernel, window, text, string) : 0;
}

void UpperPolygonBoundChanged(OBJectKernel *kernel, OBJHANDLE polygon)
{
    if (const auto f = services().polygonBoundChanged)
        f(kernel, polygon);
}

void UpperStoreDeleted(OBJectKernel *kernel)
{
    if (const auto f = services().storeDeleted)
        f(kernel);
}

double UpperPolygonArea(OBJectKernel *kernel, OBJHANDLE polygon)
{
    const auto f = UpperServiceOrMiss(services().polygonArea, "polygon area");
    return f ? f(kernel, polygon) : -1.0;
}

double UpperPointSetLength(OBJectKernel *kernel, OBJHANDLE object, int closed)
{
    const auto f = UpperServiceOrMiss(services().pointSetLength, "point-set length");
    return f ? f(kernel, object, closed) : 0.0;
}

int UpperDefaultSettings(_WNDRES *record)
{
    const auto f = UpperServiceOrMiss(services().defaultSettings, "default settings");
    return f ? f(record) : 0;
}
