// The converter service: the dialog form, the named form and its result
// codes, over stub converters that log their calls.
#include "engine/window/converters/converter_service.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/window/converters/converter_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"
#include "tests/engine/window/converters/converter_fixture.h"
#include "tests/engine/window/window_fixture.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

class ConverterServiceTest : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        AttachedMapWindowTest::SetUp();
        conv.Install("full", "full.cnv");
        conv.Install("plain", "plain.cnv");
        conv.Install("noentry", "noentry.cnv");
        for (ConverterKind k : {ConverterKind::Import, ConverterKind::Export}) {
            ConverterFolders::Register(k, "PLAIN", "Plain files,*.pla,plain.cnv");
            ConverterFolders::Register(k, "FULL", "Full files,*.ful,full.cnv");
        }
    }
    void TearDown() override
    {
        SetModalDialogHook(previousHook);
        AttachedMapWindowTest::TearDown();
    }
    // Answers the converter dialog: picks the file type and the files, or
    // cancels it (no files).
    void answerDialog(size_t type, std::vector<std::string> files)
    {
        previousHook = SetModalDialogHook([type, files](QDialog &dialog, int) {
            auto *converterDialog = dynamic_cast<ConverterFileDialog *>(&dialog);
            if (!converterDialog || files.empty())
                return int(IDCANCEL);
            converterDialog->Model().SelectType(type);
            converterDialog->Model().SetFileNames(files);
            return int(IDOK);
        });
    }
    std::string map() const { return "map=" + std::to_string(window); }
    static std::vector<int32_t> Corners(const MAP_COORDRECT &r) { return {r.x1, r.y1, r.x2, r.y2}; }
    // The page's corners as the document keeps them.
    std::vector<int32_t> PageCorners(OBJHANDLE page)
    {
        MAP_COORDRECT r{0, 0, 0, 0};
        SendOBJectMessage(rec.kernel, 0, page, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return Corners(r);
    }

    ConverterFolders conv;
    ModalDialogHook previousHook;
};

TEST_F(ConverterServiceTest, NamedImportResultCodes)
{
    const std::string longName(200, 'F');
    const struct {
        const char *name;
        const char *file;
        int showDialog;
        long code;
    } cases[] = {
        {"", "a.ful", 0, CONVERT_NO_NAME},      {nullptr, "a.ful", 0, CONVERT_NO_NAME},
        {"FULL", "", 0, CONVERT_NO_FILE},       {"FULL", nullptr, 1, CONVERT_NO_FILE},
        {"full", "a.ful", 0, CONVERT_UNKNOWN},  {"NOENTRY", "a.ful", 0, CONVERT_UNKNOWN},
        {"OTHER", "a.ful", 1, CONVERT_UNKNOWN}, {longName.c_str(), "a.ful", 0, CONVERT_UNKNOWN},
    };
    // Only the over-long name has something to tell; the service reports
    // it and shows nothing itself.
    for (const auto &c : cases) {
        const std::string name = c.name ? c.name : "null";
        // A report left from before is emptied when there is nothing to tell.
        FailureReport failure{"before", std::nullopt, MB_OK};
        EXPECT_EQ(ImportServiceEx(window, c.name, c.file, c.showDialog, &failure), c.code) << name;
        if (c.name != longName.c_str()) {
            EXPECT_FALSE(failure) << name << ": " << failure.text;
            continue;
        }
        EXPECT_EQ(failure.caption, "Gorm Import");
        EXPECT_EQ(failure.text.rfind("Wrong file name or file format", 0), 0u) << failure.text;
        EXPECT_EQ(failure.style, UINT(MB_OK));
    }
    EXPECT_TRUE(conv.Calls().empty()) << "no converter was called";
    EXPECT_TRUE(conv.messages.empty());
}

// A registered name is compared in capitals of every Windows-1252 letter, as
// the control passes it: "M\xE9t\xE9o" is found as "M\xC9T\xC9O" whatever
// the locale, and only that way (a name given is never folded itself).
TEST_F(ConverterServiceTest, RegisteredNamesInCapitalsBeyondAscii)
{
    ConverterFolders::Register(ConverterKind::Import, "M\xE9t\xE9o", "Weather files,*.pla,plain.cnv");
    const struct {
        const char *name;
        long code;
    } cases[] = {
        {"M\xC9T\xC9O", CONVERT_DONE},
        {"M\xE9T\xE9O", CONVERT_UNKNOWN},
        {"M\xE9t\xE9o", CONVERT_UNKNOWN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportServiceEx(window, c.name, "one.pla", 0), c.code) << c.name;
}

TEST_F(ConverterServiceTest, NamedImportCallsTheConverterAndItsOptionsFirst)
{
    EXPECT_EQ(ImportServiceEx(window, "PLAIN", "one.pla", 1), CONVERT_DONE);
    EXPECT_EQ(ImportServiceEx(window, "FULL", "two.ful", 0), CONVERT_DONE);
    EXPECT_EQ(ImportServiceEx(window, "FULL", "three.ful", 1), CONVERT_DONE);
    const std::vector<std::string> expected = {
        "import one.pla " + map() + " sheet=0 shared=none",
        "import two.ful " + map() + " sheet=0 shared=none",
        "import options dialog=no " + map() + " buffer=three.ful size=4096",
        "import picked.dat " + map() + " sheet=0 shared=none",
    };
    EXPECT_EQ(conv.Calls(), expected);
}

TEST_F(ConverterServiceTest, AFileTakenByNameMarksTheMapModified)
{
    // With or without the options asked first, an import brings the map
    // new content; an export leaves it as it was.
    for (int showDialog : {0, 1}) {
        rec.flags = 0;
        EXPECT_EQ(ExportServiceEx(window, "FULL", "out.ful", showDialog), CONVERT_DONE);
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0) << "export, dialog " << showDialog;
        EXPECT_EQ(ImportServiceEx(window, "FULL", "in.ful", showDialog), CONVERT_DONE);
        EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "import, dialog " << showDialog;
    }
}

// A file the converter takes but that holds no objects brought nothing: the
// map is not marked and the page stays where it stood, whichever form asked;
// a file that brings objects marks the map and fits the page to them.
TEST_F(ConverterServiceTest, AFileTakenWithoutObjectsLeavesTheMapAlone)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const std::vector<int32_t> before = PageCorners(page);
    const struct {
        const char *how;
        std::function<bool()> import;
    } cases[] = {
        {"by name", [&] { return ImportServiceEx(window, "PLAIN", "empty.pla", 0) == CONVERT_DONE; }},
        {"by name, with the dialog asked",
         [&] { return ImportServiceEx(window, "PLAIN", "empty.pla", 1) == CONVERT_DONE; }},
        {"in the dialog",
         [&] {
             answerDialog(1, {"empty1.ful", "empty2.ful"});
             return ImportService(window, 0) == 1;
         }},
    };
    for (const auto &c : cases) {
        rec.flags = 0;
        EXPECT_TRUE(c.import()) << c.how << ": the converter took the file";
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0) << c.how;
        EXPECT_EQ(PageCorners(page), before) << c.how;
    }
    EXPECT_EQ(ImportServiceEx(window, "PLAIN", "one.pla", 0), CONVERT_DONE);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    EXPECT_NE(PageCorners(page), before) << "the page fits the triangle";
}

// Every call of a converter leaves the view showing the map as it now
// stands, also after a file it refused or that held no objects; the page,
// which the document keeps, follows only objects brought, and objects that
// a converter left in the map before it refused the file are brought.
TEST_F(ConverterServiceTest, EveryImportFitsTheViewAndObjectsBroughtFitThePage)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const std::vector<int32_t> unfitted = PageCorners(page);
    rec.flags = 0;
    EXPECT_EQ(ImportServiceEx(window, "PLAIN", "halfrefused.pla", 0), CONVERT_FAILED);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "the triangle left in the map is to be saved";
    const std::vector<int32_t> fittedPage = PageCorners(page);
    EXPECT_NE(fittedPage, unfitted) << "the page fits the triangle";
    const std::vector<int32_t> fitted = Corners(rec.displayView->allObjectsRect);

    const std::vector<int32_t> elsewhere{0, 0, 1, 1};
    rec.displayView->resizeMode = 1; // fit: the view shows all objects
    const struct {
        const char *how;
        std::function<void()> import;
    } cases[] = {
        {"refused, by name",
         [&] { EXPECT_EQ(ImportServiceEx(window, "PLAIN", "refused.pla", 0), CONVERT_FAILED); }},
        {"without objects, by name",
         [&] { EXPECT_EQ(ImportServiceEx(window, "PLAIN", "empty.pla", 0), CONVERT_DONE); }},
        {"refused, in the dialog",
         [&] {
             answerDialog(1, {"refused.ful"});
             EXPECT_EQ(ImportService(window, 0), 0);
         }},
        {"without objects, in the dialog",
         [&] {
             answerDialog(1, {"empty.ful"});
             EXPECT_EQ(ImportService(window, 0), 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        rec.flags = 0;
        rec.displayView->allObjectsRect = {0, 0, 1, 1};
        rec.displayView->worldRect = {0, 0, 1, 1};
        c.import();
        EXPECT_EQ(Corners(rec.displayView->allObjectsRect), fitted);
        EXPECT_NE(Corners(rec.displayView->worldRect), elsewhere);
        EXPECT_EQ(PageCorners(page), fittedPage);
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    }
}

// A converter chosen in the dialog that the settings cannot keep is told
// once the work is done, after what the work itself had to tell; the work
// goes on all the same.
TEST_F(ConverterServiceTest, AChoiceTheSettingsCannotKeepIsTold)
{
    const QString registry = QString::fromLocal8Bit(qgetenv("MAP_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg";
    // A folder where the registry's file should be: nothing can be written.
    ASSERT_TRUE(QFile::remove(registry) && QDir().mkpath(registry));
    const auto lost = [](const char *work) {
        return "The converter chosen could not be stored in the settings: the next " + std::string(work) +
               " will start at the converter stored before.";
    };
    FailureReport failure;
    answerDialog(1, {"a.ful"});
    EXPECT_EQ(ImportService(window, 0, &failure), 1);
    EXPECT_EQ(failure.text, lost("import"));
    EXPECT_EQ(failure.caption, "Gorm Import");
    answerDialog(1, {"out.ful"});
    EXPECT_EQ(ExportService(window, 0, &failure), 7);
    EXPECT_EQ(failure.text, lost("export"));
    EXPECT_EQ(failure.caption, "Gorm Export");
    const std::vector<std::string> calls = {"import a.ful " + map() + " sheet=0 shared=0",
                                            "export out.ful " + map() + " sheet=0"};
    ASSERT_EQ(conv.Calls().size(), 2u);
    EXPECT_EQ(conv.Calls()[0], calls[0]);
    EXPECT_EQ(conv.Calls()[1].rfind(calls[1], 0), 0u);

    // The module goes while the dialog is open: its message comes first.
    const std::string gone = conv.Modules() + "full.cnv";
    previousHook = SetModalDialogHook([&](QDialog &dialog, int) {
        auto *converterDialog = dynamic_cast<ConverterFileDialog *>(&dialog);
        if (!converterDialog)
            return int(IDCANCEL);
        converterDialog->Model().SelectType(1);
        converterDialog->Model().SetFileNames({"b.ful"});
        EXPECT_TRUE(QFile::remove(QString::fromStdString(gone)));
        return int(IDOK);
    });
    EXPECT_EQ(ImportService(window, 0, &failure), 0);
    EXPECT_EQ(failure.text, "No converter library loaded: \n" + gone + "\n\n" + lost("import"));
    EXPECT_EQ(failure.caption, "Gorm Import");
    EXPECT_TRUE(conv.messages.empty()) << "the caller shows it";
}

TEST_F(ConverterServiceTest, TheBusyCursorIsUpWhileAConverterRuns)
{
    EXPECT_EQ(ImportServiceEx(window, "PLAIN", "busy.pla", 0), CONVERT_DONE);
    EXPECT_EQ(ExportServiceEx(window, "PLAIN", "busy.out", 0), CONVERT_DONE);
    const std::string root = std::to_string(GetRootOBJect(window, CLASS_LAYERS));
    const std::vector<std::string> expected = {
        "import busy.pla " + map() + " sheet=0 shared=none busy=yes",
        "export busy.out " + map() + " sheet=0 root=" + root + " busy=yes",
    };
    EXPECT_EQ(conv.Calls(), expected);
    EXPECT_FALSE(WaitCursor::Showing()) << "the cursor is back once the converter is done";
}

TEST_F(ConverterServiceTest, NamedExportGivesTheLayersRoot)
{
    EXPECT_EQ(ExportServiceEx(window, "FULL", "out.ful", 1), CONVERT_DONE);
    const std::string root = std::to_string(GetRootOBJect(window, CLASS_LAYERS));
    ASSERT_EQ(conv.Calls().size(), 2u);
    EXPECT_EQ(conv.Calls()[0].rfind("export options dialog=no " + map() + " buffer=out.ful", 0), 0u);
    EXPECT_EQ(conv.Calls()[1], "export out.ful " + map() + " sheet=0 root=" + root);
}

TEST_F(ConverterServiceTest, DialogFormWithoutName)
{
    answerDialog(0, {});
    EXPECT_EQ(ImportServiceEx(window, "", "x", 1), CONVERT_DIALOG_FAILED) << "cancelled";
    answerDialog(0, {"x.pla"});
    EXPECT_EQ(ImportServiceEx(window, "", "", 1), CONVERT_DONE);
    EXPECT_EQ(conv.Calls(), std::vector<std::string>{"import x.pla " + map() + " sheet=0 shared=0"});
}

TEST_F(ConverterServiceTest, ImportDialogImportsEveryFileAndRemembersTheConverter)
{
    rec.flags = 0;
    answerDialog(1, {"a.ful", "/maps/http://server/b"});
    EXPECT_EQ(ImportService(window, 99), 1);
    const std::vector<std::string> expected = {
        "import a.ful " + map() + " sheet=99 shared=0",
        "import http://server/b " + map() + " sheet=99 shared=1",
    };
    EXPECT_EQ(conv.Calls(), expected);
    EXPECT_EQ(ConverterFolders::Current(ConverterKind::Import), "FULL");
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(ConverterServiceTest, AFileTheConverterRefusesIsNoImport)
{
    rec.flags = 0;
    EXPECT_EQ(ImportServiceEx(window, "PLAIN", "refused.pla", 0), CONVERT_FAILED);
    answerDialog(1, {"refused.ful", "b.ful"});
    EXPECT_EQ(ImportService(window, 0), 0);
    const std::vector<std::string> expected = {
        "import refused.pla " + map() + " sheet=0 shared=none",
        "import refused.ful " + map() + " sheet=0 shared=0",
    };
    EXPECT_EQ(conv.Calls(), expected) << "the dialog stops at the refused file";
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0) << "nothing was imported";
}

TEST_F(ConverterServiceTest, CancelledDialogsChangeNothing)
{
    rec.flags = 0;
    answerDialog(1, {});
    EXPECT_EQ(ImportService(window, 0), 0);
    EXPECT_EQ(ExportService(window, 0), 0);
    EXPECT_TRUE(conv.Calls().empty());
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
    EXPECT_EQ(ConverterFolders::Current(ConverterKind::Import), "");
}

TEST_F(ConverterServiceTest, ExportDialogGivesTheConvertersResult)
{
    answerDialog(1, {"out.ful"});
    EXPECT_EQ(ExportService(window, 5), 7);
    ASSERT_EQ(conv.Calls().size(), 1u);
    EXPECT_EQ(conv.Calls()[0].rfind("export out.ful " + map() + " sheet=5", 0), 0u);
    EXPECT_EQ(ConverterFolders::Current(ConverterKind::Export), "FULL");
}

TEST_F(ConverterServiceTest, NothingRegisteredIsTold)
{
    TempSettingsFolders empty; // a registry without converters
    FailureReport failure;
    EXPECT_EQ(ImportService(window, 0, &failure), 0);
    EXPECT_EQ(failure.caption, "Gorm Import");
    EXPECT_EQ(failure.text, "No imports registered\nUpdate your registry,\nor update your cnv files.");
    EXPECT_EQ(ExportService(window, 0, &failure), 0);
    EXPECT_EQ(failure.caption, "Gorm Export");
    EXPECT_EQ(failure.text, "No exports registered\nUpdate your registry,\nor update your cnv files.");
    EXPECT_TRUE(conv.messages.empty());
}

TEST_F(ConverterServiceTest, ModuleThatCannotBeLoadedIsTold)
{
    const std::string gone = conv.Modules() + "gone.cnv";
    FailureReport failure;
    EXPECT_EQ(ImportFileThroughConverter(window, "a", gone, 0, nullptr, &failure), 0);
    EXPECT_EQ(failure.caption, "Gorm Import");
    EXPECT_EQ(failure.text, "No converter library loaded: \n" + gone);
    EXPECT_EQ(ExportFileThroughConverter(window, "a", gone, 0, &failure), 0);
    EXPECT_EQ(failure.caption, "Gorm Export");
    EXPECT_EQ(failure.text, "No converter library loaded: \n" + gone);
    // A module path beyond ASCII (the file system's UTF-8) is told in the
    // box's own text, Windows-1252.
    const std::string accented = conv.Modules() + "gr\u00fcn.cnv";
    EXPECT_EQ(ImportFileThroughConverter(window, "a", accented, 0, nullptr, &failure), 0);
    EXPECT_EQ(failure.text, "No converter library loaded: \n" + conv.Modules() + "gr\xfcn.cnv");
    EXPECT_EQ(ExportFileThroughConverter(window, "a", accented, 0, &failure), 0);
    EXPECT_EQ(failure.text, "No converter library loaded: \n" + conv.Modules() + "gr\xfcn.cnv");
    EXPECT_TRUE(conv.messages.empty());
    // A module without the entry is loaded but not called: nothing to tell.
    EXPECT_EQ(ImportFileThroughConverter(window, "a", conv.Modules() + "noentry.cnv", 0, nullptr, &failure),
              0);
    EXPECT_FALSE(failure);
    failure.text = "before";
    EXPECT_EQ(ExportFileThroughConverter(window, "a", conv.Modules() + "noentry.cnv", 0, &failure), 0);
    EXPECT_FALSE(failure);
    EXPECT_TRUE(conv.Calls().empty());
}

} // namespace
