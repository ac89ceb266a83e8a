#include "engine/window/engine_startup.h"

#include "engine/editing/upper_services.h"
#include "engine/editing/window_level/editing_startup.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/upper_services.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/text/text_object.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/wndres.h"

#include <mutex>

void EngineStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EditingFloorStartup();
        TextSetPresentationStyleProc(PresRangesObjectStyle);
        KernelUpperServices services;
        EditingFloorKernelServices(&services);
        services.defaultSettings = RunDefaultSettingsSheet;
        services.polygonBoundChanged = GridPolygonChanged;
        services.storeDeleted = GridEnginesRelease;
        SetKernelUpperServices(services);
        EditingUpperServices editing;
        editing.presObjectDrawnAlone = PresObjectDrawnAlone;
        editing.presObjectDisplay = PresObjectDisplay;
        editing.legendDisplay = LegendDisplay;
        editing.presObjectMove = PresObjectMove;
        editing.legendMove = LegendMove;
        editing.presKindsOf = PresKindsOf;
        editing.presRangesObjectStyle = PresRangesObjectStyle;
        editing.presDotDensityDisplay = PresDotDensityDisplay;
        editing.cutObjectsByCutter = CutObjectsByCutter;
        SetEditingUpperServices(editing);
        WndResInstallViewServices();
    });
}

namespace {

const bool started = (EngineStartup(), true);

} // namespace
