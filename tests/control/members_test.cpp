// The members of IMap through dispatch: opening and saving documents,
// properties, conversions, units and zoom, and what bad input gets.
#include "control_fixture.h"

#include "control/automation/krt_selection.h"

#include "control/automation/krt_projection.h"
#include "control/krt_geometry.h"
#include "engine/kernel/dialogs/map_save_dialog.h"
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/undo.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/page.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/converters/converter_dialog.h"
#include "engine/window/converters/converter_service.h"
#include "engine/window/image_export/image_export.h"
#include "platform/wait_cursor.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/global_memory.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"
#include "tests/engine/window/converters/converter_fixture.h"
#include "tests/support/saved_map_difference.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <functional>
#include <tuple>

namespace {

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Members : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (HasFatalFailure())
            return;
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        previousDialog = SetFileDialogHook([this](const FileDialogRequest &) { return dialogAnswer; });
    }
    void TearDown() override
    {
        SetMessageBoxHook(previousBox);
        SetFileDialogHook(previousDialog);
        ControlTest::TearDown();
    }
    // A document of two polygons written by the engine itself.
    std::string Fixture(const QString &name)
    {
        const OBJHANDLE a = Polygon({{0, 0}, {1000, 0}, {1000, 800}});
        const OBJHANDLE b = Polygon({{2000, 2000}, {2500, 2000}, {2500, 2600}, {2000, 2600}});
        EXPECT_TRUE(a && b);
        const std::string path = (dir.path() + "/" + name).toStdString();
        EXPECT_EQ(MapSave(hwnd(), path.c_str()), 1);
        return path;
    }

    QTemporaryDir dir;
    std::vector<std::string> boxes;
    std::optional<std::string> dialogAnswer;
    MessageBoxHook previousBox;
    FileDialogHook previousDialog;
};

TEST_F(Members, OpenThenSaveGivesTheEnginesOwnBytes)
{
    const std::string original = Fixture("original.mpd");
    ASSERT_EQ(Call("Close").lVal, 1);
    EXPECT_EQ(Call("Open", {VariantFromString(original)}).lVal, 1);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), original);
    const std::string copy = (dir.path() + "/copy.mpd").toStdString();
    EXPECT_EQ(Call("SAVE", {VariantFromString(copy)}).lVal, 1);
    EXPECT_EQ(Bytes(QString::fromStdString(copy)), Bytes(QString::fromStdString(original)));
    EXPECT_FALSE(Get("IsModified").boolVal);
}

// A document just read holds no unsaved change, whatever the one it
// replaces held: a host that asks IsModified before closing must not ask to
// save what was only opened (a failed open keeps the document and its mark,
// below).
TEST_F(Members, AnOpenedDocumentIsNotMarkedModified)
{
    const std::string original = Fixture("original.mpd");
    const struct {
        const char *what;
        std::function<void()> open;
    } cases[] = {
        {"Open", [&] { EXPECT_EQ(Call("Open", {VariantFromString(original)}).lVal, 1); }},
        {"FileName", [&] { EXPECT_EQ(Put("FileName", VariantFromString(original)), S_OK); }},
    };
    for (const auto &c : cases) {
        Polygon({{5000, 5000}, {6000, 5000}, {6000, 6000}});
        ASSERT_EQ(Put("IsModified", VariantFromBool(true)), S_OK);
        c.open();
        EXPECT_FALSE(Get("IsModified").boolVal) << c.what << ": the document just read reads modified";
        EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), original) << c.what;
    }
}

// A file that is no document of this version goes to the reader of older
// documents ("mpd4.cnv", here found in the current folder). The document
// it reads has its page, placed and set up as the reader says. A read that
// fails keeps the open document with its page, page set-up and printer
// paper as they were, though the reader wrote to them before it gave up.
TEST_F(Members, TheReaderOfOlderDocumentsPlacesThePageOfWhatItReads)
{
    ConverterFolders conv;
    conv.Install("mpd4", "mpd4.cnv");
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(conv.Modules())));
    const auto back = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
    const auto olderDocument = [&](const char *file) {
        const QString path = dir.path() + "/" + file;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("An older map document.\n");
        return path.toStdString();
    };
    const auto bytesOf = [](HGLOBAL block) {
        std::vector<char> bytes;
        if (const auto *p = static_cast<const char *>(block ? GlobalLock(block) : nullptr)) {
            bytes.assign(p, p + GlobalSize(block));
            GlobalUnlock(block);
        }
        return bytes;
    };
    const auto pageOf = [&] {
        PageRecord record{};
        const OBJHANDLE page = PageGetFromWindow(hwnd());
        EXPECT_NE(page, 0u) << "the document has a page";
        EXPECT_TRUE(page == 0 || PageRead(ctl->wndRes()->kernel, page, &record));
        return std::vector<int32_t>{record.origin.x, record.origin.y, record.extension.x, record.extension.y};
    };

    ASSERT_EQ(Call("Open", {VariantFromString(Fixture("original.mpd"))}).lVal, 1);
    const OBJectKernel *kernel = ctl->wndRes()->kernel;
    const std::vector<char> setup = bytesOf(ctl->wndRes()->pageSetup);
    const std::vector<char> printer = bytesOf(ctl->wndRes()->devMode);
    const std::vector<int32_t> page = pageOf();
    ASSERT_FALSE(setup.empty());

    EXPECT_EQ(Call("Open", {VariantFromString(olderDocument("refused.mpd"))}).lVal, 0);
    EXPECT_EQ(ctl->wndRes()->kernel, kernel) << "the document stays";
    EXPECT_EQ(bytesOf(ctl->wndRes()->pageSetup), setup) << "with its page set-up";
    EXPECT_EQ(bytesOf(ctl->wndRes()->devMode), printer) << "and its printer's paper";
    EXPECT_EQ(pageOf(), page);

    EXPECT_EQ(Call("Open", {VariantFromString(olderDocument("older.mpd"))}).lVal, 1);
    EXPECT_NE(ctl->wndRes()->kernel, kernel);
    EXPECT_EQ(pageOf(), (std::vector<int32_t>{1000, 2000, 27940, 21590})) << "placed by the reader";
    VPSetup read{};
    ASSERT_TRUE(VPSetupRead(hwnd(), &read));
    EXPECT_STREQ(read.paperName, "Letter");
    EXPECT_EQ((std::vector<int32_t>{read.paperWidth, read.paperHeight, read.leftMargin, read.paperNumber,
                                    read.orientation}),
              (std::vector<int32_t>{2159, 2794, 100, 1, VP_ORIENT_LANDSCAPE}));
}

TEST_F(Members, AFailedOpenKeepsTheDocument)
{
    const std::string original = Fixture("original.mpd");
    ASSERT_EQ(Call("Open", {VariantFromString(original)}).lVal, 1);
    ASSERT_EQ(Put("IsModified", VariantFromBool(true)), S_OK);
    const OBJectKernel *kernel = ctl->wndRes()->kernel;

    QFile damaged(dir.path() + "/damaged.mpd");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(Bytes(QString::fromStdString(original)).left(150));
    damaged.close();
    QFile text(dir.path() + "/notes.mpd");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are notes, not a map document.\n");
    text.close();
    // A damaged document or a missing file is not read (0); only a file that
    // does not begin as a document of this version goes to the reader of
    // older documents, which does not ship (-1). None shows a box: the
    // caller says why.
    struct Case {
        std::string name;
        int32_t result;
    };
    const Case cases[] = {
        {(dir.path() + "/damaged.mpd").toStdString(), 0},
        {(dir.path() + "/missing.mpd").toStdString(), 0},
        {(dir.path() + "/notes.mpd").toStdString(), -1},
    };
    for (const Case &c : cases) {
        boxes.clear();
        EXPECT_EQ(Call("Open", {VariantFromString(c.name)}).lVal, c.result) << c.name;
        EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes[0]);
        EXPECT_EQ(ctl->wndRes()->kernel, kernel) << "the document stays";
        EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), original);
        EXPECT_TRUE(Get("IsModified").boolVal);
    }
    // Through the FileName property too.
    EXPECT_EQ(Put("FileName", VariantFromString(cases[1].name)), S_OK);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), original);
    EXPECT_EQ(ctl->wndRes()->kernel, kernel);
}

// The engine only reports why a save wrote nothing; the control shows it
// over its window, to the user and to scripts alike, and returns 0.
TEST_F(Members, AFailedSaveShowsTheReasonOverTheMap)
{
    Fixture("original.mpd");
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    const std::string missing = (dir.path() + "/missing/a.mpd").toStdString();
    const int32_t result = Call("Save", {VariantFromString(missing)}).lVal;
    SetMessageBoxHook(previous);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, hwnd());
    EXPECT_EQ(shown[0].text, FileErrorText(FileOperation::Create, ENOENT, missing));
    EXPECT_NE(shown[0].text.find(missing), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("No such file"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));

    // A cancelled dialog is no failure: nothing to show.
    dialogAnswer.reset();
    boxes.clear();
    EXPECT_EQ(Call("Save", {VariantFromString("")}).lVal, 0);
    EXPECT_TRUE(boxes.empty());
}

// ImportEx puts the name in capitals of every Windows-1252 letter before it
// asks the service, which compares the registered names in the same
// capitals: a converter registered as "M\xE9t\xE9o" is found by that name in
// any case. ExportEx passes its name as given.
TEST_F(Members, ImportExFindsARegisteredNameInAnyCaseBeyondAscii)
{
    ConverterFolders conv;
    conv.Install("plain", "plain.cnv");
    for (ConverterKind kind : {ConverterKind::Import, ConverterKind::Export})
        ConverterFolders::Register(kind, "M\xE9t\xE9o", "Weather files,*.pla,plain.cnv");
    const struct {
        const char *member, *name;
        int32_t code;
    } cases[] = {
        {"ImportEx", "m\xE9t\xE9o", CONVERT_DONE},    {"ImportEx", "M\xE9T\xE9O", CONVERT_DONE},
        {"ImportEx", "M\xC9T\xC9O", CONVERT_DONE},    {"ExportEx", "M\xC9T\xC9O", CONVERT_DONE},
        {"ExportEx", "m\xE9t\xE9o", CONVERT_UNKNOWN},
    };
    for (const auto &c : cases) {
        const std::string file = (dir.path() + "/one.pla").toStdString();
        EXPECT_EQ(
            Call(c.member, {VariantFromString(c.name), VariantFromString(file), VariantFromBool(false)}).lVal,
            c.code)
            << c.member << " " << c.name;
    }
}

// A file the converter takes but that holds no objects brings nothing,
// by name (ImportEx) or in the dialog (Import): the page is not fitted and
// the map is not marked; one that brings objects does both.
TEST_F(Members, ImportsOfAFileWithoutObjectsLeavePageAndMarkAlone)
{
    ConverterFolders conv;
    conv.Install("plain", "plain.cnv");
    ConverterFolders::Register(ConverterKind::Import, "PLAIN", "Plain files,*.pla,plain.cnv");
    Polygon({{900000, 900000}, {950000, 900000}, {950000, 950000}});
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    const auto pageBound = [&] {
        PageRecord record{};
        EXPECT_TRUE(PageRead(ctl->wndRes()->kernel, page, &record));
        return std::vector<int32_t>{record.bound.x1, record.bound.y1, record.bound.x2, record.bound.y2};
    };
    const std::vector<int32_t> before = pageBound();
    const auto import = [&](const char *file) {
        const std::string path = (dir.path() + "/" + file).toStdString();
        return Call("ImportEx", {VariantFromString("plain"), VariantFromString(path), VariantFromBool(false)})
            .lVal;
    };
    ctl->SetIsModified(false);
    EXPECT_EQ(import("empty.pla"), CONVERT_DONE);
    EXPECT_EQ(pageBound(), before);
    EXPECT_FALSE(ctl->wndRes()->flags & WNDRES_MODIFIED);
    // The same file chosen in the converter dialog of Import.
    SetModalDialogHook([&](QDialog &dialog, int) {
        auto *converterDialog = dynamic_cast<ConverterFileDialog *>(&dialog);
        if (!converterDialog)
            return int(IDCANCEL);
        converterDialog->Model().SelectType(0);
        converterDialog->Model().SetFileNames({(dir.path() + "/empty.pla").toStdString()});
        return int(IDOK);
    });
    ctl->Import(0);
    SetModalDialogHook({});
    EXPECT_EQ(pageBound(), before) << "Import";
    EXPECT_FALSE(ctl->wndRes()->flags & WNDRES_MODIFIED) << "Import";
    EXPECT_EQ(import("one.pla"), CONVERT_DONE);
    EXPECT_NE(pageBound(), before) << "the page fits the map's objects";
    EXPECT_TRUE(ctl->wndRes()->flags & WNDRES_MODIFIED);
}

// The objects a converter writes into the store are one undo step with the
// page fitted around them: the host's step when it opened one (closed with
// its own code), else one the control closes. Undo gives back the document
// byte for byte, Redo the imported one; objects a converter left behind
// before it refused its file go with the step too.
TEST_F(Members, AnImportByNameIsOneUndoStep)
{
    ConverterFolders conv;
    conv.Install("plain", "plain.cnv");
    ConverterFolders::Register(ConverterKind::Import, "PLAIN", "Plain files,*.pla,plain.cnv");
    Polygon({{900000, 900000}, {950000, 900000}, {950000, 950000}});
    const struct {
        const char *file;
        bool hostStep;
        int32_t code;
        uint16_t step; // the code Undo names
    } cases[] = {
        {"one.pla", false, CONVERT_DONE, UNDO_OP_PAGE_SETUP},
        {"one.pla", true, CONVERT_DONE, 46},
        {"halfrefused.pla", false, CONVERT_FAILED, UNDO_OP_PAGE_SETUP},
        {"halfrefused.pla", true, CONVERT_FAILED, 46},
    };
    int saves = 0;
    const auto saved = [&] { return SavedTo(dir.path() + QString("/saved%1.mpd").arg(++saves)); };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.hostStep ? " in the host's step" : ""));
        const QByteArray before = saved();
        const uint32_t objects = KernelGetHandlesCount(ctl->wndRes()->kernel);
        const int32_t steps = Undo_UndoStepsCount(hwnd());
        const auto undo = ComPtr<KrtUndoRedo>::Adopt(new KrtUndoRedo(ctl));
        if (c.hostStep)
            undo->BeginStep();
        const std::string path = (dir.path() + "/" + c.file).toStdString();
        EXPECT_EQ(
            Call("ImportEx", {VariantFromString("plain"), VariantFromString(path), VariantFromBool(false)})
                .lVal,
            c.code);
        if (c.hostStep) {
            EXPECT_EQ(Undo_UndoStepsCount(hwnd()), steps) << "no step of the control's own inside the host's";
            undo->EndStep(46);
        }
        ASSERT_GT(KernelGetHandlesCount(ctl->wndRes()->kernel), objects);
        ASSERT_EQ(Undo_UndoStepsCount(hwnd()), steps + 1);
        EXPECT_EQ(Undo_GetStepWithIndex(hwnd(), 0, 1), c.step);
        const QByteArray imported = saved();
        ctl->Command(mCmdUndo);
        EXPECT_EQ(KernelGetHandlesCount(ctl->wndRes()->kernel), objects);
        EXPECT_EQ(SavedMapDifference(before, saved()), "") << "Undo gives back the document as it was";
        ctl->Command(mCmdRedo);
        EXPECT_EQ(SavedMapDifference(imported, saved()), "") << "Redo gives back the import";
        ctl->Command(mCmdUndo);
    }
}

// The converter service reports why it did nothing; the control shows it
// over the map, once, with the service's caption, and returns its code.
TEST_F(Members, ConverterFailuresShowTheirBoxOverTheMap)
{
    const std::string longName(200, 'F');
    struct Case {
        const char *member;
        const char *caption;
    };
    for (const Case &c : {Case{"ImportEx", "Gorm Import"}, Case{"ExportEx", "Gorm Export"}}) {
        std::vector<MessageBoxRequest> shown;
        auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
            shown.push_back(r);
            return IDOK;
        });
        const int32_t result =
            Call(c.member, {VariantFromString(longName), VariantFromString("a.ful"), VariantFromBool(false)})
                .lVal;
        const int32_t unknown =
            Call(c.member, {VariantFromString("NOSUCH"), VariantFromString("a.ful"), VariantFromBool(false)})
                .lVal;
        SetMessageBoxHook(previous);
        EXPECT_EQ(result, CONVERT_UNKNOWN) << c.member;
        EXPECT_EQ(unknown, CONVERT_UNKNOWN) << c.member;
        ASSERT_EQ(shown.size(), 1u) << c.member << ": an unknown name is not told";
        EXPECT_EQ(shown[0].owner, hwnd());
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].text.rfind("Wrong file name or file format", 0), 0u) << shown[0].text;
        EXPECT_EQ(shown[0].type, UINT(MB_OK));
    }
}

// An export that writes no file raises its reason to the caller, whatever
// the writer (a converter module that is missing or fails is no exception);
// a BMP the engine cannot create shows the engine's reason over the map as
// well, once. A folder that can be written gets the file, no box and no error.
TEST_F(Members, ARasterExportThatWritesNothingTellsTheCaller)
{
    Polygon({{0, 0}, {1000, 0}, {1000, 800}});
    auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
    rect->left = 0;
    rect->top = 0;
    rect->right = 1000;
    rect->bottom = 800;
    auto options = ComPtr<KrtExportParameters>::Adopt(new KrtExportParameters);
    auto exportTo = [&](const QString &file, int16_t type) {
        const std::string path = file.toStdString();
        HRESULT hr = S_OK;
        EXCEPINFO info{};
        const std::vector<Variant> args = {VariantFromDispatch(rect.get()),
                                           VariantFromString(path),
                                           VariantFromShort(50),
                                           VariantFromShort(50),
                                           VariantFromShort(type),
                                           VariantFromDispatch(options.get())};
        CallByName(disp(), "ExportRasterRect", DISPATCH_METHOD, args, &hr, &info);
        const std::string raised = hr == DISP_E_EXCEPTION ? BstrToWindows1252(info.bstrDescription) : "";
        EXPECT_TRUE(hr == S_OK || (hr == DISP_E_EXCEPTION && info.scode == E_FAIL)) << path << ": " << hr;
        ClearExcepInfo(&info);
        return raised;
    };
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    for (const int16_t type : {kExportBmp, kExportJpeg, kExportTiff, kExportPng, kExportGif}) {
        SCOPED_TRACE(type);
        const QString missing = dir.path() + "/missing/x." + QString::number(type);
        EXPECT_EQ(exportTo(missing, type),
                  "The image \"" + missing.toStdString() + "\" could not be written.");
        EXPECT_FALSE(QFile::exists(missing));
        EXPECT_EQ(shown.size(), 1u) << "only the engine's own BMP writer has a box";
    }
    EXPECT_EQ(exportTo(dir.path() + "/x.bmp", kExportBmp), "");
    EXPECT_EQ(exportTo(dir.path() + "/x.any", 5), "") << "a type outside the five writes nothing, as ever";
    SetMessageBoxHook(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, hwnd());
    EXPECT_EQ(shown[0].text, "ERROR CREATE BMP FILE.!\n");
    EXPECT_EQ(shown[0].caption, "Information !");
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(QFile::exists(dir.path() + "/x.bmp"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.any"));
}

// A copy or a buffer run that could not do its work raises an automation
// error with the reason; one that did raises nothing.
TEST_F(Members, ACopyOrBufferThatMakesNothingTellsTheCaller)
{
    Polygon({{0, 0}, {1000, 0}, {1000, 800}});
    const auto raised = [&](const char *member, const std::vector<Variant> &args) {
        HRESULT hr = S_OK;
        EXCEPINFO info{};
        CallByName(disp(), member, DISPATCH_METHOD, args, &hr, &info);
        const std::string text = hr == DISP_E_EXCEPTION ? BstrToWindows1252(info.bstrDescription) : "";
        EXPECT_TRUE(hr == S_OK || (hr == DISP_E_EXCEPTION && info.scode == E_FAIL)) << member << ": " << hr;
        ClearExcepInfo(&info);
        return text;
    };
    const auto copy = [&](int32_t right, int32_t bottom) {
        auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
        rect->left = 0;
        rect->top = 0;
        rect->right = right;
        rect->bottom = bottom;
        return raised("CopyToClipboard",
                      {VariantFromDispatch(rect.get()), VariantFromShort(100), VariantFromShort(80)});
    };
    EXPECT_EQ(copy(1000, 800), "");
    EXPECT_EQ(copy(0, 0), "The map could not be copied to the clipboard.")
        << "an empty rectangle draws nothing";
    // Held open by another window: the clipboard keeps what it had.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(copy(1000, 800), "The map could not be copied to the clipboard.");
    CloseClipboard();

    const auto buffer = [&](int32_t size) {
        return raised("Buffering",
                      {VariantFromLong(size), VariantFromLong(10), VariantFromLong(0), VariantFromLong(0),
                       VariantFromLong(1), VariantFromLong(15), VariantFromLong(0)});
    };
    const OBJHANDLE edge = Polyline({{2147483000, 0}, {2147483600, 500}});
    map_selection_Set(editing(), &edge, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    EXPECT_EQ(
        buffer(10000000),
        "The buffer zone of 1 object was not made: it would reach beyond the range of map coordinates.");
    const OBJHANDLE inner = Polyline({{10000, 10000}, {10500, 10500}});
    map_selection_Set(editing(), &inner, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    EXPECT_EQ(buffer(100), "") << "a zone within the plane is made";
    EXPECT_NE(FirstSelected(), inner) << "the new zone is selected";
}

// Fitting the page also stores the page set-up for the next start: a
// settings file that cannot keep it is told in one box over the map, and
// the page is fitted all the same.
TEST_F(Members, AFittedPageTheSettingsFileCannotKeepIsTold)
{
    const OBJHANDLE square = Polygon({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}});
    map_selection_Set(editing(), &square, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    const QString file = QString::fromLocal8Bit(qgetenv("MAP_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg";
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    boxes.clear();
    EXPECT_EQ(ctl->Command(mCmdFitPage), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{kSettingsNotKept});
    ASSERT_TRUE(QDir(file).removeRecursively());
    boxes.clear();
    EXPECT_EQ(ctl->Command(mCmdFitPage), 1);
    EXPECT_TRUE(boxes.empty()) << "a file that can be written keeps the page set-up without a word";
}

// Save without a name asks for one in the map file's save form: the whole
// map, or with its Save Selection box ticked the selection alone.
TEST_F(Members, SaveWithoutANameAsksAndTheBoxSavesTheSelection)
{
    Fixture("original.mpd");
    bool tick = false;
    std::string chosen;
    int asked = 0;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) -> int {
        ++asked;
        auto *files = dynamic_cast<QFileDialog *>(&d);
        auto *box = DialogItemAs<QCheckBox>(&d, IDC_SAVE_SELECTION);
        if (!files || !box) {
            ADD_FAILURE() << "not the map file's save form";
            return IDCANCEL;
        }
        files->selectFile(QString::fromStdString(chosen));
        box->setChecked(tick);
        return IDOK;
    });
    chosen = (dir.path() + "/whole.mpd").toStdString();
    EXPECT_EQ(Call("Save", {VariantFromString("")}).lVal, 1) << "the map";
    tick = true;
    chosen = (dir.path() + "/part.mpd").toStdString();
    // The selection's own document is built under the wait cursor.
    const int waitCursors = WaitCursor::TimesShown();
    EXPECT_EQ(Call("Save", {VariantFromString("")}).lVal, 2) << "the selection";
    EXPECT_GT(WaitCursor::TimesShown(), waitCursors);
    EXPECT_FALSE(WaitCursor::Showing()) << "and the cursor is put back";
    SetModalDialogHook(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFile::exists(dir.path() + "/whole.mpd"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/part.mpd"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Members, OpenWithoutANameAsksAndACancelChangesNothing)
{
    const std::string original = Fixture("original.mpd");
    const OBJectKernel *kernel = ctl->wndRes()->kernel;
    dialogAnswer.reset();
    EXPECT_EQ(Call("Open", {VariantFromString("")}).lVal, 0);
    EXPECT_EQ(Call("Open", {Variant()}).lVal, 0);
    EXPECT_EQ(ctl->wndRes()->kernel, kernel);
    dialogAnswer = original;
    EXPECT_EQ(Call("Open", {VariantFromString("")}).lVal, 1);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), original);
}

TEST_F(Members, ALongFileNameIsKeptWhole)
{
    const QString folder = dir.path() + "/" + QString(120, 'd');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = folder + "/" + QString(200 - folder.size() - 5, 'f') + ".mpd";
    ASSERT_EQ(name.size(), 200);
    const std::string path = Fixture(name.mid(dir.path().size() + 1));
    ASSERT_EQ(Call("Open", {VariantFromString(path)}).lVal, 1);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), path);
    EXPECT_EQ(Call("Save", {VariantFromString(BstrToWindows1252(Get("FileName").bstrVal))}).lVal, 1);
    EXPECT_TRUE(QFile::exists(name));
}

// FileName names the file the document was last opened from or saved to,
// whether a name was given or chosen in the save form.
TEST_F(Members, FileNameFollowsTheLastSave)
{
    const std::string original = Fixture("original.mpd");
    ASSERT_EQ(Call("Open", {VariantFromString(original)}).lVal, 1);
    const std::string copy = (dir.path() + "/copy.mpd").toStdString();
    ASSERT_EQ(Call("Save", {VariantFromString(copy)}).lVal, 1);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), copy);

    const std::string chosen = (dir.path() + "/chosen.mpd").toStdString();
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) -> int {
        auto *files = dynamic_cast<QFileDialog *>(&d);
        if (!files)
            return IDCANCEL;
        files->selectFile(QString::fromStdString(chosen));
        return IDOK;
    });
    EXPECT_EQ(Call("Save", {VariantFromString("")}).lVal, 1);
    SetModalDialogHook(previous);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), chosen);

    // A failed save leaves the name as it was.
    EXPECT_EQ(Call("Save", {VariantFromString((dir.path() + "/missing/x.mpd").toStdString())}).lVal, 0);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), chosen);

    ASSERT_EQ(Call("Close").lVal, 1);
    EXPECT_EQ(BstrToWindows1252(Get("FileName").bstrVal), "");
}

TEST_F(Members, PropertiesReadBackAsDocumented)
{
    EXPECT_EQ(Put("Name", VariantFromString("Atlas")), S_OK);
    EXPECT_EQ(BstrToWindows1252(Get("Name").bstrVal), "");
    EXPECT_TRUE(ctl->IsControlModified());

    Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    ctl->Command(mCmdViewAllObjects);
    EXPECT_EQ(Put("OriginAlignment", VariantFromShort(4)), S_OK);
    const MAP_COORDRECT w = ctl->view()->worldRect;
    const int32_t x = Get("OriginX").lVal;
    const int32_t y = Get("OriginY").lVal;
    EXPECT_EQ(x, int32_t((int64_t(w.x1) + w.x2) / 2));
    EXPECT_EQ(y, int32_t((int64_t(w.y1) + w.y2) / 2));
    EXPECT_EQ(Put("OriginX", VariantFromLong(x)), S_OK);
    EXPECT_EQ(ctl->view()->worldRect.x1, w.x1) << "the same origin does not move the view";
    EXPECT_EQ(Put("OriginX", VariantFromLong(x + 100)), S_OK);
    EXPECT_EQ(ctl->view()->worldRect.x1, w.x1 + 100);
    // Alignments outside 0 to 8 take the left top corner.
    EXPECT_EQ(Put("OriginAlignment", VariantFromShort(11)), S_OK);
    EXPECT_EQ(Get("OriginX").lVal, ctl->view()->worldRect.x1);
    EXPECT_EQ(Get("OriginY").lVal, ctl->view()->worldRect.y2);

    for (int32_t which : {0, 5, -1})
        EXPECT_EQ(Call("UnitsGet", {VariantFromLong(which)}).lVal, 0) << which;
    Call("UnitsSet", {VariantFromLong(3), VariantFromLong(7)});
    EXPECT_EQ(Call("UnitsGet", {VariantFromLong(3)}).lVal, 7);
    EXPECT_EQ(ctl->view()->projection.lengthUnit, 7);

    EXPECT_EQ(Put("OffscreenDrawing", VariantFromBool(true)), S_OK);
    EXPECT_TRUE(Get("OffscreenDrawing").boolVal);
    EXPECT_EQ(Put("MapScale", VariantFromDouble(50000)), S_OK);
    EXPECT_NEAR(Get("MapScale").dblVal, 50000, 50) << "the engine fits the scale to whole pixels";
    EXPECT_EQ(sink->Of(EVENT_DISPLAYSCALECHANGED).back().args.at(0), Get("MapScale").dblVal);
}

// An origin at either end of the 32-bit plane moves the view up to the
// plane's edge and keeps its size, in every alignment; the origin it had
// set again brings the view back as it was.
TEST_F(Members, AnOriginAtThePlanesEndKeepsTheViewsSize)
{
    Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    ctl->Command(mCmdViewAllObjects);
    const MAP_COORDRECT w = ctl->view()->worldRect;
    const int64_t width = int64_t(w.x2) - w.x1, height = int64_t(w.y2) - w.y1;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    for (const int16_t alignment : {0, 4, 8}) {
        for (const int32_t end : {INT32_MAX, INT32_MIN}) {
            SCOPED_TRACE(std::to_string(alignment) + " at " + std::to_string(end));
            EXPECT_EQ(Put("OriginAlignment", VariantFromShort(alignment)), S_OK);
            EXPECT_EQ(Put("OriginX", VariantFromLong(end)), S_OK);
            EXPECT_EQ(Put("OriginY", VariantFromLong(end)), S_OK);
            const MAP_COORDRECT moved = ctl->view()->worldRect;
            EXPECT_EQ(int64_t(moved.x2) - moved.x1, width);
            EXPECT_EQ(int64_t(moved.y2) - moved.y1, height);
            EXPECT_EQ(end > 0 ? moved.x2 : moved.x1, end) << "up to the plane's edge";
            EXPECT_EQ(end > 0 ? moved.y2 : moved.y1, end);
            EXPECT_EQ(Put("OriginAlignment", VariantFromShort(0)), S_OK);
            EXPECT_EQ(Put("OriginX", VariantFromLong(w.x1)), S_OK);
            EXPECT_EQ(Put("OriginY", VariantFromLong(w.y2)), S_OK);
            EXPECT_EQ(std::memcmp(&ctl->view()->worldRect, &w, sizeof w), 0) << "back as it was";
        }
    }
}

// A scale the view cannot take (none, below zero, not a number, one that
// would show less than a few units) leaves the view as it was: nothing is
// told and the control is not marked modified, as for the scale it has.
TEST_F(Members, AMapScaleTheViewRefusesChangesNothing)
{
    Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    ctl->Command(mCmdViewAllObjects);
    const double scale = Get("MapScale").dblVal;
    ASSERT_GT(scale, 0.0);
    const MAP_COORDRECT world = ctl->view()->worldRect;
    for (const double refused : {0.0, -5000.0, std::numeric_limits<double>::quiet_NaN(), 1e-9}) {
        SCOPED_TRACE(refused);
        ctl->SetModifiedFlag(false);
        const size_t told = sink->Of(EVENT_DISPLAYSCALECHANGED).size();
        EXPECT_EQ(Put("MapScale", VariantFromDouble(refused)), S_OK);
        EXPECT_EQ(Get("MapScale").dblVal, scale);
        EXPECT_EQ(std::memcmp(&ctl->view()->worldRect, &world, sizeof world), 0);
        EXPECT_EQ(sink->Of(EVENT_DISPLAYSCALECHANGED).size(), told);
        EXPECT_FALSE(ctl->IsControlModified());
    }
    // A scale it takes is still told and marks the control.
    ctl->SetModifiedFlag(false);
    EXPECT_EQ(Put("MapScale", VariantFromDouble(scale * 2)), S_OK);
    EXPECT_NE(Get("MapScale").dblVal, scale);
    EXPECT_EQ(sink->Of(EVENT_DISPLAYSCALECHANGED).back().args.at(0), Get("MapScale").dblVal);
    EXPECT_TRUE(ctl->IsControlModified());
}

TEST_F(Members, ConversionsWriteTheSecondObject)
{
    Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    ctl->Command(mCmdViewAllObjects);
    auto map = Point(500, 500);
    auto window = Point(0, 0);
    EXPECT_EQ(Call("MapToWindow", {Obj(map.get()), Obj(window.get())}).lVal, 1);
    auto back = Point(0, 0);
    EXPECT_EQ(Call("WindowToMap", {Obj(window.get()), Obj(back.get())}).lVal, 1);
    EXPECT_NEAR(back->x, 500, 5);
    EXPECT_NEAR(back->y, 500, 5);
    auto world = Point(0, 0);
    EXPECT_EQ(Call("MapToWorld", {Obj(map.get()), Obj(world.get())}).lVal, 1);
    EXPECT_EQ(world->x, 500) << "no projection: world is map";
    auto mapRect = Rect(0, 0, 1000, 1000);
    auto windowRect = Rect(0, 0, 0, 0);
    EXPECT_EQ(Call("MapToWindowRect", {Obj(mapRect.get()), Obj(windowRect.get())}).lVal, 1);
    EXPECT_LT(windowRect->left, windowRect->right);
    // A point where a rectangle belongs, and the other way round: nothing
    // is read or written.
    EXPECT_EQ(Call("MapToWindowRect", {Obj(map.get()), Obj(windowRect.get())}).lVal, 0);
    EXPECT_EQ(Call("MapToWindow", {Obj(mapRect.get()), Obj(window.get())}).lVal, 0);
    // No conversion fails: an empty or an inverted rectangle answers 1, and
    // without a projection map and world rectangles are the same four values.
    for (const auto &[l, t, r, b] : {std::array{0, 0, 0, 0}, std::array{1000, 900, 10, 20}})
        for (const char *name : {"MapToWorldRect", "WorldToMapRect"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(l));
            auto in = Rect(l, t, r, b);
            auto out = Rect(-7, -7, -7, -7);
            EXPECT_EQ(Call(name, {Obj(in.get()), Obj(out.get())}).lVal, 1);
            EXPECT_EQ((std::array{out->left, out->top, out->right, out->bottom}), (std::array{l, t, r, b}));
        }
}

TEST_F(Members, BadInputGetsADispatchErrorOrAPlainAnswer)
{
    auto point = Point(1, 2);
    struct Case {
        const char *name;
        std::vector<Variant> args;
        WORD flags;
        HRESULT hr;
    };
    VARIANT nowhere{};
    nowhere.vt = VT_BYREF | VT_I4;
    nowhere.plVal = nullptr;
    const Case cases[] = {
        {"UnitsGet", {VariantFromString("three")}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH},
        {"UnitsGet", {}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"UnitsGet", {VariantFromLong(1), VariantFromLong(2)}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"Command", {Obj(point.get())}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH},
        {"Command", {Variant(nowhere)}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH},
        {"NoSuchMember", {}, DISPATCH_METHOD, DISP_E_UNKNOWNNAME},
        {"UnitsGet", {VariantFromDouble(1e12)}, DISPATCH_METHOD, DISP_E_OVERFLOW},
    };
    for (const Case &c : cases) {
        HRESULT hr = S_OK;
        CallByName(disp(), c.name, c.flags, c.args, &hr);
        EXPECT_EQ(hr, c.hr) << c.name;
    }
    // argErr names the argument (last first).
    Variant args[2] = {VariantFromBool(true), VariantFromString("x")};
    DISPPARAMS params{args, nullptr, 2, 0};
    UINT argErr = 99;
    Variant result;
    EXPECT_EQ(disp()->Invoke(MapMember::UnitsSet, DISPATCH_METHOD, params, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u) << "the first argument, stored last";
    // A type nobody knows.
    VARIANT raw[2] = {};
    raw[0].vt = VT_BOOL;
    raw[1].vt = 0x77;
    DISPPARAMS rawParams{raw, nullptr, 2, 0};
    EXPECT_EQ(disp()->Invoke(MapMember::Zoom, DISPATCH_METHOD, rawParams, &result, nullptr, &argErr),
              DISP_E_BADVARTYPE);
    EXPECT_EQ(argErr, 1u);
    // Unknown dispids.
    for (DISPID id : {49, -600, 0}) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(disp()->Invoke(id, DISPATCH_PROPERTYGET, none, &result, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << id;
    }
    // Zoom with no rectangle object still zooms and answers 1; null and foreign
    // objects are no rectangles.
    EXPECT_EQ(Call("Zoom", {Variant(), VariantFromBool(true)}).lVal, 1);
    EXPECT_EQ(Call("Zoom", {Obj(nullptr), VariantFromBool(false)}).lVal, 1);
    EXPECT_EQ(Call("Zoom", {Obj(point.get()), VariantFromBool(false)}).lVal, 1);
    EXPECT_EQ(Call("WindowToMap", {Obj(nullptr), Obj(point.get())}).lVal, 0);
    EXPECT_EQ(Call("QueryByMapRect", {VariantFromLong(1), Obj(point.get()), VariantFromBool(true)}).lVal, 0);
}

// The control serves exactly the members of the contract that its hosts and
// the editor's fake control are written against: same names, same ids, same
// kinds, and no member of its own.
TEST(MemberTable, IsTheContracts)
{
    const auto table = MapControl::Table();
    EXPECT_TRUE(table->duplicates().empty());
    EXPECT_EQ(table->info().clsid, kMapCtrlClsid);
    EXPECT_EQ(table->info().progId, kMapCtrlProgId);
    using Row = std::tuple<std::string, DISPID, MemberKind>;
    std::vector<Row> served, contract;
    for (const MemberInfo &m : table->members())
        served.emplace_back(m.name, m.dispid, m.kind);
    for (const MapMember &m : kMapMembers)
        contract.emplace_back(std::string(m.name), m.id, m.kind);
    std::sort(served.begin(), served.end());
    std::sort(contract.begin(), contract.end());
    EXPECT_EQ(served, contract);
}

} // namespace
