/*
 * Routes calls from the editing code to function pointers held in a store's services record. Each
 * Upper call asks EditingServicesOf for the record of the kernel it was given and hands its
 * arguments to one entry there. A kernel that is null or has no editing part gets a shared record
 * whose entries stop the program. The calls do not test an entry for null, so a record has to be
 * whole before a kernel carries it; MissingEditingUpperServices names the gaps.
 */
#include "engine/editing/upper_services.h"

#include "engine/kernel/upper_services.h"

// The kernel's part is returned by reference, not copied, so the reference is good only while that
// part lives. The fallback is built once, on the first call, and stays until the program ends.
const EditingUpperServices &EditingServicesOf(const OBJectKernel *kernel)
{
    static const EditingUpperServices notStarted = EditingServicesNotStarted();
    const EditingUpperServices *part = kernel ? kernel->services().editing : nullptr;
    return part ? *part : notStarted;
}

// The lambdas capture nothing, so each converts to a plain function pointer. Those with a result
// type have no return statement: they rely on EngineServiceNotStarted not coming back. An entry
// added to the struct needs a lambda here too, or it stays null and a call reaches a null pointer
// instead of naming its service.
EditingUpperServices EditingServicesNotStarted()
{
    EditingUpperServices s;
    s.presObjectDrawnAlone = [](OBJectKernel *, OBJHANDLE) -> bool {
        EngineServiceNotStarted("presentation drawn alone");
    };
    s.presObjectDisplay = [](HWND, HDC, OBJHANDLE, uint16_t, GraphDispl *) -> int {
        EngineServiceNotStarted("presentation display");
    };
    s.legendDisplay = [](HWND, HDC, OBJHANDLE, uint16_t, uint16_t) -> int {
        EngineServiceNotStarted("legend display");
    };
    s.presObjectMove = [](OBJectKernel *, OBJHANDLE, int32_t, int32_t) -> int {
        EngineServiceNotStarted("presentation move");
    };
    s.presObjectMoveFits = [](OBJectKernel *, OBJHANDLE, int32_t, int32_t) -> int {
        EngineServiceNotStarted("presentation move fits");
    };
    s.legendMove = [](OBJectKernel *, OBJHANDLE, int32_t, int32_t) -> int {
        EngineServiceNotStarted("legend move");
    };
    s.presKindsOf = [](OBJectKernel *, OBJHANDLE) -> PresKindsCarried {
        EngineServiceNotStarted("presentation kinds");
    };
    s.presRangesObjectStyle = [](OBJectKernel *, OBJHANDLE, GraphDispl *) -> int {
        EngineServiceNotStarted("ranges style");
    };
    s.presDotDensityDisplay = [](HWND, HDC, uint16_t, OBJHANDLE, const MAP_COORDPT *, int32_t,
                                 const MAP_COORDPT *,
                                 int32_t) { EngineServiceNotStarted("dot density display"); };
    s.cutObjectsByCutter = [](HWND, int, OBJHANDLE *, OBJHANDLE *, HGLOBAL *, uint32_t *, HGLOBAL *,
                              uint32_t *, int) -> int { EngineServiceNotStarted("cut by cutter"); };
    return s;
}

std::vector<std::string> MissingEditingUpperServices(const EditingUpperServices &s)
{
    // Each flag is true when the entry is set. A default-made record gives ten false flags, while
    // one from EditingServicesNotStarted gives none and so counts as complete. A service left out
    // of this table would go unreported.
    const std::pair<bool, const char *> entries[] = {
        {s.presObjectDrawnAlone != nullptr, "presentation drawn alone"},
        {s.presObjectDisplay != nullptr, "presentation display"},
        {s.legendDisplay != nullptr, "legend display"},
        {s.presObjectMove != nullptr, "presentation move"},
        {s.presObjectMoveFits != nullptr, "presentation move fits"},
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
    return EditingServicesOf(kernel).presObjectDrawnAlone(kernel, present);
}

// The kernel serves only to choose the record, since the entry receives the window instead. The
// two must belong together, or one store's entry would draw in another store's window.
int UpperPresObjectDisplay(OBJectKernel *kernel, HWND window, HDC dc, OBJHANDLE present, uint16_t mode,
                           GraphDispl *attributes)
{
    return EditingServicesOf(kernel).presObjectDisplay(window, dc, present, mode, attributes);
}

int UpperLegendDisplay(OBJectKernel *kernel, HWND window, HDC dc, OBJHANDLE legend, uint16_t flags,
                       uint16_t word)
{
    return EditingServicesOf(kernel).legendDisplay(window, dc, legend, flags, word);
}

int UpperPresObjectMove(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy)
{
    return EditingServicesOf(kernel).presObjectMove(kernel, present, dx, dy);
}

int UpperPresObjectMoveFits(OBJectKernel *kernel, OBJHANDLE present, int32_t dx, int32_t dy)
{
    return EditingServicesOf(kernel).presObjectMoveFits(kernel, present, dx, dy);
}

int UpperLegendMove(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy)
{
    return EditingServicesOf(kernel).legendMove(kernel, legend, dx, dy);
}

PresKindsCarried UpperPresKindsOf(OBJectKernel *kernel, OBJHANDLE object)
{
    return EditingServicesOf(kernel).presKindsOf(kernel, object);
}

int UpperPresRangesObjectStyle(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record)
{
    return EditingServicesOf(kernel).presRangesObjectStyle(kernel, object, record);
}

void UpperPresDotDensityDisplay(OBJectKernel *kernel, HWND window, HDC dc, uint16_t mode, OBJHANDLE polygon,
                                const MAP_COORDPT *points, int32_t count, const MAP_COORDPT *clipped,
                                int32_t clippedCount)
{
    EditingServicesOf(kernel).presDotDensityDisplay(window, dc, mode, polygon, points, count, clipped,
                                                    clippedCount);
}

// The handles, lists and counts go through as the caller's own pointers, so whatever the entry
// writes there reaches the caller directly.
int UpperCutObjectsByCutter(OBJectKernel *kernel, HWND window, int mode, OBJHANDLE *object, OBJHANDLE *cutter,
                            HGLOBAL *list1, uint32_t *count1, HGLOBAL *list2, uint32_t *count2, int unused)
{
    return EditingServicesOf(kernel).cutObjectsByCutter(window, mode, object, cutter, list1, count1, list2,
                                                        count2, unused);
}
