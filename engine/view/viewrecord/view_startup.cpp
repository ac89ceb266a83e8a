/*
 * Connects the view's functions to the kernel through two independent entry points: one registers
 * class procedures and the clipper, the other writes function pointers into a service table that
 * the caller owns. Neither keeps any state of its own here.
 */
#include "engine/view/viewrecord/view_startup.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/view/clipping/point_clipping.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/text/identifier_texts.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"

void ViewFloorStartup()
{
    EnterGraphClassProc(CLASS_TEXT, TextProc);
    EnterGraphClassProc(CLASS_BITMAP, BitMapProc);
    InstallPointListClipper();
}

void ViewFloorKernelServices(KernelUpperServices *services)
{
    services->viewProjectionGet = PM_GetInitStruct;
    services->viewProjectionSet = PM_InitFromInitStruct;
    // A text in the window's active layer with the own colour 0 (black).
    services->identifierTextCreate = [](HWND window, const char *string, const _COORDPT *anchor,
                                        const char *face, int32_t size, int style, uint16_t flags) {
        // Starts at 0 because the result of map_text_Create is not looked at: a caller gets 0 when
        // no handle was stored.
        OBJHANDLE text = 0;
        map_text_Create(window, &text, string, anchor, face, size, style, 0, 0, 0, flags, 0);
        return text;
    };
    services->identifierTextGet = TextObjectTextGet;
    services->identifierTextSet = IdentifierTextSet;
}
