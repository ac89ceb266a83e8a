// The engine's start-up makes one record of every service the kernel, the
// view floor and the editing floor ask of the floors above them, checks it
// whole and enters it: none is left to answer "nothing" in a program of the
// whole engine, and a record with an empty entry is refused whole.
#include "engine/editing/upper_services.h"
#include "engine/kernel/dialogs/map_save_dialog.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_window.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/visible_error.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/doctor/polygon_doctor.h"
#include "engine/presentation/pres_failure.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/engine_startup.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(EngineStartup, EntersEveryServiceTheFloorsBelowAskOfTheFloorsAbove)
{
    const EngineServiceParts &services = EngineStartup();
    EXPECT_EQ(MissingEngineServices(EngineServicesOfAllFloors()), std::vector<std::string>{});
    EXPECT_EQ(PM_MissingWindowServices(*services.view), std::vector<std::string>{});
    // No entry in force is still the one that stops an engine not started.
    const KernelUpperServices &kernel = *services.kernel, kernelBefore = KernelServicesNotStarted();
    const std::pair<bool, const char *> kernelEntries[] = {
        {kernel.viewProjectionGet != kernelBefore.viewProjectionGet, "view projection get"},
        {kernel.viewProjectionSet != kernelBefore.viewProjectionSet, "view projection set"},
        {kernel.polygonArea != kernelBefore.polygonArea, "polygon area"},
        {kernel.pointSetLength != kernelBefore.pointSetLength, "point-set length"},
        {kernel.identifierTextCreate != kernelBefore.identifierTextCreate, "identifier text create"},
        {kernel.identifierTextGet != kernelBefore.identifierTextGet, "identifier text get"},
        {kernel.identifierTextSet != kernelBefore.identifierTextSet, "identifier text set"},
        {kernel.defaultSettings != kernelBefore.defaultSettings, "default settings"},
        {kernel.pageUpdate != kernelBefore.pageUpdate, "page update"},
        {kernel.polygonBoundChanged != kernelBefore.polygonBoundChanged, "polygon bound changed"},
        {kernel.storeDeleted != kernelBefore.storeDeleted, "store deleted"},
    };
    EXPECT_EQ(UnenteredServices(kernelEntries), std::vector<std::string>{});
    const EditingUpperServices &editing = *services.editing, editingBefore = EditingServicesNotStarted();
    const std::pair<bool, const char *> editingEntries[] = {
        {editing.presObjectDrawnAlone != editingBefore.presObjectDrawnAlone, "presentation drawn alone"},
        {editing.presObjectDisplay != editingBefore.presObjectDisplay, "presentation display"},
        {editing.legendDisplay != editingBefore.legendDisplay, "legend display"},
        {editing.presObjectMove != editingBefore.presObjectMove, "presentation move"},
        {editing.presObjectMoveFits != editingBefore.presObjectMoveFits, "presentation move fits"},
        {editing.legendMove != editingBefore.legendMove, "legend move"},
        {editing.presKindsOf != editingBefore.presKindsOf, "presentation kinds"},
        {editing.presRangesObjectStyle != editingBefore.presRangesObjectStyle, "ranges style"},
        {editing.presDotDensityDisplay != editingBefore.presDotDensityDisplay, "dot density display"},
        {editing.cutObjectsByCutter != editingBefore.cutObjectsByCutter, "cut by cutter"},
    };
    EXPECT_EQ(UnenteredServices(editingEntries), std::vector<std::string>{});
    EXPECT_EQ(TextPresentationStyleProc(), &PresRangesObjectStyle);
}

TEST(EngineStartup, RefusesARecordWithAnEmptyEntryAndEntersNothingOfIt)
{
    EngineStartup();
    const struct {
        const char *name;
        void (*empty)(EngineServices &);
    } cases[] = {
        {"page update", [](EngineServices &s) { s.kernel.pageUpdate = nullptr; }},
        {"polygon area", [](EngineServices &s) { s.kernel.polygonArea = nullptr; }},
        {"store deleted", [](EngineServices &s) { s.kernel.storeDeleted = nullptr; }},
        {"stop drawing", [](EngineServices &s) { s.view.stopDrawing = nullptr; }},
        {"view page origin and extent set", [](EngineServices &s) { s.view.pageSetOrgExt = nullptr; }},
        {"legend move", [](EngineServices &s) { s.editing.legendMove = nullptr; }},
        {"cut by cutter", [](EngineServices &s) { s.editing.cutObjectsByCutter = nullptr; }},
        {"polygon doctor ask", [](EngineServices &s) { s.boxes.polygonDoctorAsk = nullptr; }},
        {"internal error box show", [](EngineServices &s) { s.internalErrorBoxShow = nullptr; }},
        {"map save dialog", [](EngineServices &s) { s.boxes.mapSaveDialog = nullptr; }},
    };
    for (const auto &c : cases) {
        EngineServices record = EngineServicesOfAllFloors();
        c.empty(record);
        EXPECT_EQ(InstallEngineServices(record), std::vector<std::string>{c.name});
    }
}

// The boxes the floors below no longer show themselves are shown by what the
// start-up enters, as they were: the projections' warnings with no owner,
// the polygon doctor's question over its window with the user's answer, and
// a grid's failure met on a notice over the map, an internal-error box over
// the window it names.
TEST(EngineStartup, EntersTheBoxesOfTheFloorsBelow)
{
    // The boxes asked with a store at hand go with the engine's record.
    const EngineServiceParts &services = EngineStartup();
    OBJectKernel *store = KernelNew(services);
    ASSERT_NE(store, nullptr);
    std::vector<MessageBoxRequest> shown;
    int answer = IDYES;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return answer;
    });
    EXPECT_EQ(ProjMan_Warning("Invalid Scale"), 1);
    ASSERT_NE(services.boxes, nullptr);
    const PolygonDoctorAsk ask = services.boxes->polygonDoctorAsk;
    ASSERT_TRUE(ask);
    PolygonDoctorQuestion question;
    question.window = HWND(7);
    question.text = "Polygon has only 2 points.\nDELETE IT?";
    const bool yes = ask(question);
    answer = IDNO;
    const bool no = ask(question);
    ShowPresNoticeFailure(store, HWND(9), {"Couldnot Inverse Matrix", std::nullopt, MB_OK | MB_ICONSTOP});
    ShowPresNoticeFailure(store, HWND(9), {});
    HandInternalErrorBox(HWND(5), {"WndRes_AttachToWindow: Internal Error lpGui=NULL", "MAP.DLL", MB_OK});
    SetMessageBoxHook(previous);
    KernelDelete(store);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].owner, HWND(0));
    EXPECT_EQ(shown[0].text, "Invalid Scale");
    EXPECT_EQ(shown[0].caption, "Projection Manager Warning");
    EXPECT_EQ(shown[0].type, UINT(MB_OK));
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(shown[i].owner, HWND(7));
        EXPECT_EQ(shown[i].text, question.text);
        EXPECT_EQ(shown[i].caption, "Doctor");
        EXPECT_EQ(shown[i].type, UINT(MB_YESNO));
    }
    EXPECT_EQ(shown[3].owner, HWND(9));
    EXPECT_EQ(shown[3].text, "Couldnot Inverse Matrix");
    EXPECT_EQ(shown[3].caption, "Error"); // the default caption
    EXPECT_EQ(shown[3].type, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(shown[4].owner, HWND(5));
    EXPECT_EQ(shown[4].text, "WndRes_AttachToWindow: Internal Error lpGui=NULL");
    EXPECT_EQ(shown[4].caption, "MAP.DLL");
    EXPECT_EQ(shown[4].type, UINT(MB_OK));
}

// A map saved without a name asks for one in the save form of the file
// dialog, with its "Save Selection" check box: the start-up enters that
// dialog for the map file's writer.
TEST(EngineStartup, EntersTheMapFilesSaveDialog)
{
    // The save form is the one of the window's record of services.
    _WNDRES record;
    record.services = &EngineStartup();
    const HWND window = CreateHeadlessWindow(nullptr);
    AttachWndRes(window, &record);
    int asked = 0;
    const std::string chosen = (std::filesystem::path(::testing::TempDir()) / "asked.mpd").string();
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        ++asked;
        EXPECT_EQ(dialog.objectName().toStdString(), kMapSaveDialogTemplate);
        if (auto *files = dynamic_cast<QFileDialog *>(&dialog))
            files->selectFile(QString::fromStdString(chosen));
        if (auto *box = DialogItemAs<QCheckBox>(&dialog, IDC_SAVE_SELECTION))
            box->click();
        return int(IDOK);
    });
    std::string name;
    int selectionOnly = 0;
    const int confirmed = GetMapFileNameDlg(window, 0, &name, &selectionOnly);
    SetModalDialogHook(previous);
    DestroyWindow(window);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(name, chosen);
    EXPECT_EQ(selectionOnly, 1);
}
