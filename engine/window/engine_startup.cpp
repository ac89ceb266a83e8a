#include "engine/window/engine_startup.h"

#include "engine/editing/upper_services.h"
#include "engine/editing/window_level/editing_startup.h"
#include "engine/kernel/dialogs/map_save_dialog.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/visible_error.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/polygon/doctor/polygon_doctor.h"
#include "engine/presentation/pres_failure.h"
#include "engine/presentation/presentation_startup.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/window/font_list.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/wndres.h"

#include <mutex>

void EngineStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The screen's fonts, before the classes of the floors are entered.
        StartFontList();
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
        // The boxes the floors below hand up are shown as they come: a
        // grid's failure met on a notice over the map, the polygon doctor's
        // question over its window (its answer is the user's), the
        // projections' warnings and the internal-error boxes.
        SetPresNoticeFailureShow(
            [](HWND window, const FailureReport &report) { ShowFailure(window, report); });
        SetPolygonDoctorAsk([](const PolygonDoctorQuestion &q) {
            return MessageBoxA(q.window, q.text.c_str(), q.caption, q.style) == IDYES;
        });
        SetProjectionWarningHandler([](const FailureReport &warning) { ShowFailure(0, warning); });
        SetInternalErrorBoxShow([](HWND owner, const FailureReport &box) { ShowFailure(owner, box); });
        // The map file's save form with its "Save Selection" check box.
        SetMapSaveDialogHook(RunMapSaveDialog);
    });
}

namespace {

const bool started = (EngineStartup(), true);

} // namespace
