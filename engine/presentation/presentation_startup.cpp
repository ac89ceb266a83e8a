/*
 * Passes the addresses of presentation functions down, one to the text code and the rest into two
 * caller-owned tables, which must not be null as they are written unchecked.
 */
#include "engine/presentation/presentation_startup.h"

#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/text/text_object.h"

void PresentationFloorStartup() { TextSetPresentationStyleProc(PresRangesObjectStyle); }

void PresentationKernelServices(KernelUpperServices *services)
{
    services->polygonBoundChanged = GridPolygonChanged;
    services->storeDeleted = GridEnginesRelease;
}

void PresentationEditingServices(EditingUpperServices *services)
{
    services->presObjectDrawnAlone = PresObjectDrawnAlone;
    services->presObjectDisplay = PresObjectDisplay;
    services->legendDisplay = LegendDisplay;
    services->presObjectMove = PresObjectMove;
    // Answers for presObjectMove whether a shift stays inside the 32-bit coordinates, so the two
    // must agree on which kinds move.
    services->presObjectMoveFits = PresObjectMoveFits;
    services->legendMove = LegendMove;
    services->presKindsOf = PresKindsOf;
    // Also entered by PresentationFloorStartup, so a replacement must change both places.
    services->presRangesObjectStyle = PresRangesObjectStyle;
    services->presDotDensityDisplay = PresDotDensityDisplay;
}
