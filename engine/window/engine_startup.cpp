#include "engine/window/engine_startup.h"

#include "engine/editing/set_geometry.h"
#include "engine/editing/upper_services.h"
#include "engine/editing/tools/nail.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/visible_error.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/polygon/doctor/polygon_doctor.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_failure.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/clipping/point_clipping.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/text/identifier_texts.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/wndres.h"

#include <mutex>

void EngineStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EnterGraphClassProc(CLASS_TEXT, TextProc);
        EnterGraphClassProc(CLASS_PAGE, PageProc);
        EnterGraphClassProc(CLASS_NAIL, NailClassProc);
        EnterGraphClassProc(CLASS_BITMAP, BitMapProc);
        TextSetPresentationStyleProc(PresRangesObjectStyle);
        KernelUpperServices services;
        services.pageUpdate = [](HWND window) { PageUpdateInWindow(window); };
        services.viewProjectionGet = PM_GetInitStruct;
        services.viewProjectionSet = PM_InitFromInitStruct;
        services.polygonArea = PolygonAreaInUnits;
        services.pointSetLength = SetOfLinesegmentLength;
        // A text in the window's active layer with the own colour 0 (black).
        services.identifierTextCreate = [](HWND window, const char *string, const _COORDPT *anchor,
                                           const char *face, int32_t size, int style, uint16_t flags) {
            OBJHANDLE text = 0;
            map_text_Create(window, &text, string, anchor, face, size, style, 0, 0, 0, flags, 0);
            return text;
        };
        services.identifierTextGet = TextObjectTextGet;
        services.identifierTextSet = IdentifierTextSet;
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
        InstallPointListClipper();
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
    });
}

namespace {

const bool started = (EngineStartup(), true);

} // namespace
