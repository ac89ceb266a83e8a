#include "engine/window/engine_startup.h"

#include "engine/editing/upper_services.h"
#include "engine/editing/window_level/editing_startup.h"
#include "engine/kernel/upper_services.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/presentation/presentation_startup.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/wndres.h"

#include <mutex>

void EngineStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EditingFloorStartup();
        PresentationFloorStartup();
        KernelUpperServices services;
        EditingFloorKernelServices(&services);
        PresentationKernelServices(&services);
        services.defaultSettings = RunDefaultSettingsSheet;
        SetKernelUpperServices(services);
        EditingUpperServices editing;
        PresentationEditingServices(&editing);
        editing.cutObjectsByCutter = CutObjectsByCutter;
        SetEditingUpperServices(editing);
        WndResInstallViewServices();
    });
}

namespace {

const bool started = (EngineStartup(), true);

} // namespace
