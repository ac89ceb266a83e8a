#include "engine/editing/upper_services.h"

#include "engine/kernel/upper_services.h"

namespace {

EditingUpperServices &services()
{
    static EditingUpperServices s;
    return s;
}

} // namespace

void SetEditingUpperServices(const EditingUpperServices &s) { services() = s; }

EditingUpperServices GetEditingUpperServices() { return services(); }

std::vector<std::string> MissingEditingUpperServices(const EditingUpperServices &s)
{
    const std::pair<bool, const char *> entries[] = {
        {s.presObjectDrawnAlone != nullptr, "presentation drawn alone"},
        {s.presObjectDisplay != nullptr, "presentation display"},
        {s.legendDisplay != nullptr, "legend display"},
        {s.presObjectMove != nullptr, "presentation move"},
        {s.legendMove != nullptr, "legend move"},
        {s.presKindsOf != nullptr, "presentation kinds"},
        {s.presRangesObjectStyle != nullptr, "ranges style"},
        {s.presDotDensityDisplay != nullptr, "dot density display"},
        {s.cutObjectsByCutter != nullptr, "cut by cutter"},
    };
    return UnenteredServices(entries);
}

bool UpperPresObjectDrawnAlone(OBJectKernel *kernel, OBJHANDLE present)
{
    const auto f = UpperServiceOrMiss(services().presObjectDrawnAlone, "presentation drawn alone");
    return f && f(kernel, present);
}

int UpperPresObjectDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode, GraphDispl *attributes)
{
    const auto f = UpperServiceOrMiss(services().presObjectDisplay, "presentation display");
    return f ? f(window, dc, present, mode, attributes) : 0;
}

int UpperLegendDisplay(HWND window, HDC dc, OBJHANDLE legend, uint16_t flags, uint16_t word)
{
    const auto f = UpperServiceOrMiss(services().legendDisplay, "legend display");
    return f ? f(window, dc, legend, flags, word) : 0;
}

int UpperPresObjectMove(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy)
{
    const auto f = UpperServiceOrMiss(services().presObjectMove, "presentation move");
    return f ? f(kernel, present, dx, dy) : 0;
}

int UpperLegendMove(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy)
{
    const auto f = UpperServiceOrMiss(services().legendMove, "legend move");
    return f ? f(kernel, legend, dx, dy) : 0;
}

PresKindsCarried UpperPresKindsOf(OBJectKernel *kernel, OBJHANDLE object)
{
    const auto f = UpperServiceOrMiss(services().presKindsOf, "presentation kinds");
    return f ? f(kernel, object) : PresKindsCarried{};
}

int UpperPresRangesObjectStyle(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record)
{
    const auto f = UpperServiceOrMiss(services().presRangesObjectStyle, "ranges style");
    return f ? f(kernel, object, record) : 0;
}

void UpperPresDotDensityDisplay(HWND window, HDC dc, uint16_t mode, OBJHANDLE polygon,
                                const MAP_COORDPT *points, int32_t count, const MAP_COORDPT *clipped,
                                int32_t clippedCount)
{
    if (const auto f = UpperServiceOrMiss(services().presDotDensityDisplay, "dot density display"))
        f(window, dc, mode, polygon, points, count, clipped, clippedCount);
}

int UpperCutObjectsByCutter(HWND window, int mode, OBJHANDLE *object, OBJHANDLE *cutter, HGLOBAL *list1,
                            uint32_t *count1, HGLOBAL *list2, uint32_t *count2, int unused)
{
    const auto f = UpperServiceOrMiss(services().cutObjectsByCutter, "cut by cutter");
    return f ? f(window, mode, object, cutter, list1, count1, list2, count2, unused) : 0;
}
