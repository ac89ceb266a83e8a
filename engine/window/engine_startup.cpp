/*
 * Gathers into one record the functions that lower floors call in upper ones, checks it for empty
 * entries and hands it out for the life of the program. EngineStartup drives the rest: it starts
 * the font list and the floors, has EngineServicesOfAllFloors fill the record, and passes it to
 * InstallEngineServices, which consults MissingEngineServices before entering the two process-wide
 * boxes. The outcome sits in function statics, so the sequence runs on the first call only.
 */
#include "engine/window/engine_startup.h"

#include "engine/editing/window_level/editing_startup.h"
#include "engine/kernel/dialogs/map_save_dialog.h"
#include "engine/kernel/failure_report.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/presentation/presentation_startup.h"
#include "engine/window/font_list.h"
#include "engine/window/settings/settings_sheet.h"
#include "engine/window/wndres.h"

#include <cstdio>
#include <cstdlib>

EngineServices EngineServicesOfAllFloors()
{
    EngineServices s;
    EditingFloorKernelServices(&s.kernel);
    PresentationKernelServices(&s.kernel);
    // Assigned after both floors have filled the kernel part, so this value stands whatever they
    // put there.
    s.kernel.defaultSettings = RunDefaultSettingsSheet;
    s.view = EditingWindowServices();
    PresentationEditingServices(&s.editing);
    s.editing.cutObjectsByCutter = CutObjectsByCutter;
    s.boxes.presNoticeFailureShow = [](HWND window, const FailureReport &report) {
        ShowFailure(window, report);
    };
    s.boxes.polygonDoctorAsk = [](const PolygonDoctorQuestion &q) {
        return MessageBoxA(q.window, q.text.c_str(), q.caption, q.style) == IDYES;
    };
    s.projectionWarning = [](const FailureReport &warning) { ShowFailure(0, warning); };
    s.internalErrorBoxShow = [](HWND owner, const FailureReport &box) { ShowFailure(owner, box); };
    s.boxes.mapSaveDialog = RunMapSaveDialog;
    return s;
}

std::vector<std::string> MissingEngineServices(const EngineServices &s)
{
    // The names come out in a fixed order: kernel, view, editing, then the boxes below.
    std::vector<std::string> missing = MissingKernelUpperServices(s.kernel);
    for (const std::vector<std::string> &part :
         {PM_MissingWindowServices(s.view), MissingEditingUpperServices(s.editing)})
        missing.insert(missing.end(), part.begin(), part.end());
    const std::pair<bool, const char *> boxes[] = {
        {bool(s.boxes.presNoticeFailureShow), "presentation notice failure show"},
        {bool(s.boxes.polygonDoctorAsk), "polygon doctor ask"},
        {bool(s.projectionWarning), "projection warning"},
        {bool(s.internalErrorBoxShow), "internal error box show"},
        {bool(s.boxes.mapSaveDialog), "map save dialog"},
    };
    const std::vector<std::string> unentered = UnenteredServices(boxes);
    missing.insert(missing.end(), unentered.begin(), unentered.end());
    return missing;
}

std::vector<std::string> InstallEngineServices(const EngineServices &s)
{
    std::vector<std::string> missing = MissingEngineServices(s);
    // All or nothing: this return comes before either handler is set, so an incomplete record
    // leaves the process-wide boxes as they were.
    if (!missing.empty())
        return missing;
    SetProjectionWarningHandler(s.projectionWarning);
    SetInternalErrorBoxShow(s.internalErrorBoxShow);
    return missing;
}

const EngineServiceParts &EngineStartup()
{
    // The record lives as long as the program: every store and window
    // record made with it keeps a pointer to it.
    static const EngineServices services = [] {
        // The screen's fonts, before the classes of the floors are entered.
        StartFontList();
        EditingFloorStartup();
        PresentationFloorStartup();
        EngineServices s = EngineServicesOfAllFloors();
        const std::vector<std::string> missing = InstallEngineServices(s);
        if (missing.empty())
            return s;
        for (const std::string &name : missing)
            std::fprintf(stderr, "map engine start-up: no service entered for \"%s\"\n", name.c_str());
        // The initialiser never finishes with an incomplete record, so no caller can receive one.
        std::abort();
    }();
    // Only addresses are stored: services is a static too, initialised earlier and therefore
    // destroyed later than this.
    static const EngineServiceParts parts{&services.kernel, &services.editing, &services.view,
                                          &services.boxes};
    return parts;
}
