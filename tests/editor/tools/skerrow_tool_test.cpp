// The "Skerrow" tab and the device connection dialog: desktop and device
// modes, the title and name checks, the map sets copied to the desktop
// folder or onto the emulated device and registered there in their order,
// a short copy that is not registered, the surveyor utility's button, and
// the dialog's tries against a device that never answers.
#include "editor/tools/tool_order.h"
#include "tests/editor/exchange/device_fixture.h"
#include "tests/editor/exchange/exchange_fixture.h"

#include "tests/editor/shell/support/message_hook.h"
#include "tests/editor/shell/tools/tools_fixture.h"

#include "editor/exchange/mobile_link_form.h"
#include "editor/tools/skerrow_tool.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/shell_routines.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Writes each set as "<set>.gdb" in the store's "Skerrow Database" folder,
// and the map's set with a raster folder, as the datastore lays them out:
// named by the set's letters in the file system's spelling.
class RecordingWriter : public TSKWSetWriter {
public:
    RecordingWriter(std::string folder, std::vector<std::string> &calls, const bool &refuseMap)
        : folder_(std::move(folder)), calls_(calls), refuseMap_(refuseMap)
    {
    }
    bool WriteMap(const std::string &setName, TPMap &, bool outlineOnly,
                  const std::function<void(int)> &progress) override
    {
        calls_.push_back("map " + setName + (outlineOnly ? " outline" : ""));
        if (refuseMap_)
            return false;
        progress(100);
        EmulatedDevice::WriteFile(folder_ + Windows1252ToPath(setName + " Rasters") + "/tile.jpg",
                                  "tile of " + setName);
        return Write(setName);
    }
    bool WriteSurvey(const std::string &setName, TPMap &, const std::string &templateFile) override
    {
        calls_.push_back("survey " + setName + " " + fs::path(templateFile).filename().string());
        return Write(setName);
    }

private:
    bool Write(const std::string &setName)
    {
        const std::string file = folder_ + Windows1252ToPath(setName) + ".gdb";
        if (fs::exists(file))
            return false;
        EmulatedDevice::WriteFile(file, std::string(5000, 'm') + setName);
        return true;
    }
    std::string folder_;
    std::vector<std::string> &calls_;
    const bool &refuseMap_;
};

class SkerrowToolTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (IsSkipped())
            return;
        setenv(kEditorFoldersVariable, folders.path().toLocal8Bit().constData(), 1);
        TRegLink(HKEY_CLASSES_ROOT, "\\SkerrowExgAuto.DataStore\\CLSID")
            .WriteString("", "{AEAEBEF6-144E-11D4-8A02-0080AD50748A}");
        Global().SetOption(kOptionMobileDesktopLow, false);
        Global().SetOption(kOptionMobileDesktopHigh, false);
        TSkerrowTool::SetWriterFactory([this](const std::string &data) {
            return std::make_unique<RecordingWriter>(data + "Skerrow Database/", calls, refuseMap);
        });
        const std::string surveys = Global().DocumentsFolder() + "Surveys/";
        EmulatedDevice::WriteFile(surveys + "b.txt", "[Survey]\nTitle=Hedges\n");
        EmulatedDevice::WriteFile(surveys + "a.txt", "[Survey]\nTitle=Trees\n");
        EmulatedDevice::WriteFile(surveys + "c.txt", "[Survey]\nNo title here\n");
        EmulatedDevice::WriteFile(surveys + "d.txt", "Title=Not a survey\n");
        // The tool is made with the manager, before the folders above were
        // moved: it reads them again here.
        mgr = std::make_unique<TToolMgr>(Catalogue(), ToolCreationOrder());
        mgr->SetMap(map.get());
        tab = std::make_unique<TToolTab>();
        tab->resize(260, 700);
        ASSERT_NE(mgr->AttachTab(kSkerrowToolId, tab.get()), nullptr);
        mgr->ActivateUITools(kSkerrowToolId);
        ASSERT_TRUE(Tool().UIBuilt());
    }
    void TearDown() override
    {
        if (dialogHooked)
            SetFileDialogHook(oldDialogHook);
        TSkerrowTool::SetWriterFactory({});
        TRegLink(HKEY_CLASSES_ROOT, "\\SkerrowExgAuto.DataStore").DeleteKey();
        Global().SetOption(kOptionMobileDesktopLow, false);
        Global().SetOption(kOptionMobileDesktopHigh, false);
        ToolsTest::TearDown();
        tab.reset();
        unsetenv(kEditorFoldersVariable);
    }
    TSkerrowTool &Tool() { return dynamic_cast<TSkerrowTool &>(*mgr->FindTool(kSkerrowToolId)); }
    bool Enabled(uint8_t id)
    {
        bool owned = false;
        const bool enabled = Tool().GetState(id, owned);
        EXPECT_TRUE(owned) << int(id);
        return enabled;
    }
    void UseDesktop(bool on)
    {
        if (Tool().DesktopBox()->isChecked() != on)
            Tool().DesktopBox()->click();
    }
    void Select(const std::vector<int> &rows)
    {
        Tool().Templates()->clearSelection();
        for (int r : rows)
            Tool().Templates()->item(r)->setSelected(true);
    }
    bool Write(const std::string &title)
    {
        Tool().TitleEdit()->setText(QString::fromStdString(title));
        return Tool().WriteSKWFile();
    }
    std::string Status() const
    {
        return const_cast<SkerrowToolTest *>(this)->Tool().StatusLabel()->text().toStdString();
    }
    std::string Message() { return Tool().MessageLabel()->text().toStdString(); }
    std::string Staged(const std::string &name) { return Tool().StagingFolder() + name; }
    // Turns on choosing the folder and answers the save dialog: the first
    // refusals times with Cancel, then with a file in the folder given back;
    // the paths the dialog offered go to offered.
    std::string ChooseFolder(size_t refusals)
    {
        Tool().ChooseFolderBox()->click();
        EXPECT_TRUE(Global().GetOption(kOptionMobileDesktopHigh));
        const std::string chosen = folders.path().toStdString() + "/chosen/";
        fs::create_directories(chosen);
        oldDialogHook =
            SetFileDialogHook([=, this](const FileDialogRequest &r) -> std::optional<std::string> {
                offered.push_back(r.initialPath);
                if (offered.size() <= refusals)
                    return std::nullopt;
                return chosen + "whatever.gdb";
            });
        dialogHooked = true;
        return chosen;
    }

    QTemporaryDir folders;
    EmulatedDevice device;
    std::vector<std::string> calls;
    bool refuseMap = false; // the writer fails on the map's own set
    std::vector<std::string> offered;
    FileDialogHook oldDialogHook;
    bool dialogHooked = false;
    std::unique_ptr<TToolTab> tab;
};

TEST_P(SkerrowToolTest, DesktopModeWritesIntoTheDesktopDatabase)
{
    EXPECT_EQ(Status(), "Connected");
    UseDesktop(true);
    EXPECT_EQ(Status(), "Desktop Mode");
    EXPECT_TRUE(Global().GetOption(kOptionMobileDesktopLow));
    EXPECT_TRUE(Tool().ChooseFolderBox()->isEnabled());
    EXPECT_FALSE(Enabled(kSkerrowConnectId));
    // Only the templates with a title are listed, by file name.
    ASSERT_EQ(Tool().Templates()->count(), 2);
    EXPECT_EQ(Tool().Templates()->item(0)->text(), "Trees");
    EXPECT_EQ(Tool().Templates()->item(1)->text(), "Hedges");
    EXPECT_FALSE(Enabled(kSkerrowWriteId));
    Select({0, 1});
    EXPECT_TRUE(Enabled(kSkerrowWriteId));

    MessageRecorder boxes;
    // Without the mobile GIS's own database on this PC nothing is written.
    EXPECT_FALSE(Write("Farm"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The Skerrow database is not in the expected location.\n\n"
                              "Check that Skerrow is installed on this PC.");
    EXPECT_TRUE(calls.empty());

    const std::string desktop = Tool().DesktopDatabaseFolder();
    EXPECT_EQ(desktop, folders.path().toStdString() + "/documents/Skerrow Database/");
    EmulatedDevice::WriteFile(desktop + "Database.gdb", "");
    EXPECT_TRUE(Write("Farm"));
    EXPECT_EQ(boxes.texts.size(), 1u);
    const std::vector<std::string> expected{"map Farm outline", "survey Farm Trees a.txt",
                                            "survey Farm Hedges b.txt"};
    EXPECT_EQ(calls, expected);
    for (const char *file : {"Farm.gdb", "Farm Trees.gdb", "Farm Hedges.gdb", "Farm Rasters/tile.jpg"})
        EXPECT_EQ(RunTool({"cmp", Staged(file), desktop + file}), "") << file;
    EXPECT_EQ(Message(), "Finished");
    EXPECT_EQ(device.Log(), ""); // the device is not used in desktop mode

    // The name is now taken on the desktop.
    EXPECT_FALSE(Write("Farm"));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1],
              "\"Farm\" is already in the database.\n\nPlease remove it or use a different title.");

    // Choosing the folder: the sets go where the user points, or nowhere.
    const std::string chosen = ChooseFolder(1);
    EXPECT_TRUE(Write("Yard"));
    EXPECT_FALSE(fs::exists(chosen + "Yard.gdb"));
    EXPECT_FALSE(fs::exists(desktop + "Yard.gdb"));
    EXPECT_TRUE(Write("Field"));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(fs::path(offered[1]).filename(), "Field");
    EXPECT_EQ(EmulatedDevice::ReadFile(chosen + "Field Trees.gdb"),
              EmulatedDevice::ReadFile(Staged("Field Trees.gdb")));
    EXPECT_TRUE(fs::exists(chosen + "Field Rasters/tile.jpg"));
    EXPECT_FALSE(fs::exists(chosen + "Farm.gdb")); // the staging folder is emptied by every write
}

// The desktop copy takes the sets by the start of their names; letters that
// a file-name pattern would read as a pattern are plain letters of a title.
TEST_P(SkerrowToolTest, DesktopCopyTakesTitlesWithPatternLetters)
{
    UseDesktop(true);
    const std::string desktop = Tool().DesktopDatabaseFolder();
    EmulatedDevice::WriteFile(desktop + "Database.gdb", "");
    Select({0});
    for (const std::string title : {"Farm [2]", "Plot [a-z] east", "Yard {old}", "Lane [!x]"}) {
        MessageRecorder boxes;
        ASSERT_TRUE(Write(title)) << title;
        EXPECT_TRUE(boxes.texts.empty()) << title;
        const std::vector<std::string> files{title + ".gdb", title + " Trees.gdb",
                                             title + " Rasters/tile.jpg"};
        for (const std::string &file : files) {
            ASSERT_TRUE(fs::exists(Staged(file))) << file;
            EXPECT_EQ(RunTool({"cmp", Staged(file), desktop + file}), "") << file;
        }
        EXPECT_EQ(Message(), "Finished") << title;
    }
}

// A raster tile that cannot be copied to the desktop is told, the copy ends
// there, and the write does not say it finished.
TEST_P(SkerrowToolTest, ADesktopTileNotCopiedIsToldAndTheWriteIsNotFinished)
{
    UseDesktop(true);
    const std::string desktop = Tool().DesktopDatabaseFolder();
    EmulatedDevice::WriteFile(desktop + "Database.gdb", "");
    Select({0});
    // A folder stands where the tile would go, older than the tile.
    const fs::path blocked = desktop + "Farm Rasters/tile.jpg";
    fs::create_directories(blocked);
    fs::last_write_time(blocked, fs::last_write_time(blocked) - std::chrono::hours(24 * 365));
    MessageRecorder boxes;
    EXPECT_TRUE(Write("Farm")) << "the map sets are written";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Unable to copy \"tile.jpg\" to ", 0), 0u) << boxes.texts[0];
    EXPECT_EQ(Message(), "Copy incomplete");
}

// A title beyond ASCII names files in the file system's spelling: they are
// copied to the desktop, found there as taken, and offered by that name; a
// set the datastore once named by the title's Windows-1252 bytes is taken too.
TEST_P(SkerrowToolTest, DesktopModeTakesTitlesBeyondAscii)
{
    UseDesktop(true);
    const std::string desktop = Tool().DesktopDatabaseFolder();
    EmulatedDevice::WriteFile(desktop + "Database.gdb", "");
    // Qt cannot name that file to remove it with the test's folder.
    const std::string oldSet = desktop + "Cr\xEApe.gdb";
    EmulatedDevice::WriteFile(oldSet, "an old set");
    const std::shared_ptr<void> removeOldSet(nullptr, [&](void *) { fs::remove(oldSet); });
    Select({0});
    struct Case {
        std::string title; // as typed (UTF-8)
        std::string text;  // as the messages quote it (Windows-1252)
        bool taken;        // on the desktop before the write
    };
    const Case cases[] = {
        {"Farm", "Farm", false},
        {"Caf\u00e9", "Caf\xE9", false},
        {"\u20ac Plot \u2013 north", "\x80 Plot \x96 north", false},
        {"Cr\u00eape", "Cr\xEApe", true},
    };
    const std::string takenText =
        "\" is already in the database.\n\nPlease remove it or use a different title.";
    for (const Case &c : cases) {
        MessageRecorder boxes;
        calls.clear();
        if (c.taken) {
            EXPECT_FALSE(Write(c.title)) << c.title;
            ASSERT_EQ(boxes.texts.size(), 1u) << c.title;
            EXPECT_EQ(boxes.texts[0], "\"" + c.text + takenText) << c.title;
            EXPECT_TRUE(calls.empty()) << c.title;
            EXPECT_EQ(EmulatedDevice::ReadFile(oldSet), "an old set") << c.title;
            continue;
        }
        ASSERT_TRUE(Write(c.title)) << c.title;
        EXPECT_TRUE(boxes.texts.empty()) << c.title;
        EXPECT_EQ(Message(), "Finished") << c.title;
        for (const std::string file : {".gdb", " Trees.gdb", " Rasters/tile.jpg"}) {
            const std::string onDisk = c.title + file;
            ASSERT_TRUE(fs::exists(Staged(onDisk))) << onDisk;
            EXPECT_EQ(RunTool({"cmp", Staged(onDisk), desktop + onDisk}), "") << onDisk;
        }
        // Written once, the title is taken on the desktop.
        EXPECT_FALSE(Write(c.title)) << c.title;
        ASSERT_EQ(boxes.texts.size(), 1u) << c.title;
        EXPECT_EQ(boxes.texts[0], "\"" + c.text + takenText) << c.title;
    }

    // Choosing the folder: the dialog offers the title in the file system's
    // spelling, and the sets go there under it.
    const std::string chosen = ChooseFolder(0);
    MessageRecorder boxes;
    EXPECT_TRUE(Write("Caf\u00e9 2"));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(offered, std::vector<std::string>{desktop + "Caf\u00e9 2"});
    EXPECT_EQ(RunTool({"cmp", Staged("Caf\u00e9 2 Trees.gdb"), chosen + "Caf\u00e9 2 Trees.gdb"}), "");
    EXPECT_TRUE(fs::exists(chosen + "Caf\u00e9 2 Rasters/tile.jpg"));
}

TEST_P(SkerrowToolTest, TitlesAndNamesAreChecked)
{
    UseDesktop(true);
    EmulatedDevice::WriteFile(Tool().DesktopDatabaseFolder() + "Database.gdb", "");
    Select({0});
    struct Case {
        std::string title;
        bool written;
        std::string message;
    };
    const std::string tooLong = "The title must not exceed 31 characters.";
    const Case cases[] = {
        {std::string(31, 'a'), true, ""},
        {std::string(32, 'b'), false, "Please enter a title for this map set.\n" + tooLong},
        {"", false, "Please enter a title for this map set.\n" + tooLong},
        {"a/b", false, "\"a/b\""},
        {"a\\b", false, "\"a\\b\""},
        {"a*", false, "\"a*\""},
        {"a?", false, "\"a?\""},
        {"C:", false, "\"C:\""},
        {"up..", false, "\"up..\""},
        {"tab\there", false, "\"tab\there\""},
    };
    for (const Case &c : cases) {
        MessageRecorder boxes;
        calls.clear();
        EXPECT_EQ(Write(c.title), c.written) << c.title;
        if (c.written) {
            EXPECT_TRUE(boxes.texts.empty()) << c.title;
            EXPECT_EQ(calls.size(), 2u) << c.title;
            continue;
        }
        ASSERT_EQ(boxes.texts.size(), 1u) << c.title;
        EXPECT_EQ(boxes.texts[0].substr(0, c.message.size()), c.message) << c.title;
        EXPECT_TRUE(calls.empty()) << c.title;
    }
    // A template title that cannot be part of a set name stops the write
    // before anything is touched.
    const std::string surveys = Global().DocumentsFolder() + "Surveys/";
    EmulatedDevice::WriteFile(surveys + "e.txt", "[Survey]\nTitle=Bad/Title\n");
    Tool().ListSurveys();
    ASSERT_EQ(Tool().Templates()->count(), 3);
    Select({0, 2});
    MessageRecorder boxes;
    calls.clear();
    EXPECT_FALSE(Write("Good"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].substr(0, 22), "\"Good Bad/Title\" canno");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fs::exists(Staged(std::string(31, 'a') + ".gdb"))); // the last write's sets stay

    // Without a local data folder there is no staging folder to write in.
    Select({0});
    Tool().SetLocalDataFolder("");
    EXPECT_FALSE(Write("Nowhere"));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "There is no local data folder to write the map sets in.");
    EXPECT_TRUE(calls.empty());
}

TEST_P(SkerrowToolTest, DeviceModeCopiesAndRegistersInOrder)
{
    device.AddStorageCard("SD Card");
    EXPECT_EQ(Status(), "Connected");
    EXPECT_FALSE(Enabled(kSkerrowConnectId)); // a device answers
    EXPECT_FALSE(Enabled(kSkerrowWriteId));   // no template chosen
    Select({0, 1});
    EXPECT_TRUE(Enabled(kSkerrowWriteId));
    MessageRecorder boxes;
    EXPECT_TRUE(Write("Farm"));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Message(), "Finished");
    EXPECT_EQ(Tool().Progress()->value(), 100);
    const std::string store = "SD Card/Skerrow Database/";
    for (const char *file : {"Farm.gdb", "Farm Trees.gdb", "Farm Hedges.gdb", "Farm Rasters/tile.jpg"})
        EXPECT_EQ(RunTool({"cmp", Staged(file), (device.root / store / file).string()}), "") << file;
    EXPECT_EQ(device.Log(), "NewMapView Farm\n"
                            "AddMapDatabase \\SD Card\\Skerrow Database\\Farm Hedges.gdb\n"
                            "AddMapDatabase \\SD Card\\Skerrow Database\\Farm Trees.gdb\n"
                            "AddMapDatabase \\SD Card\\Skerrow Database\\Farm.gdb\n");

    // The device now holds the set: the name is taken.
    calls.clear();
    EXPECT_FALSE(Write("FARM"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].substr(0, 35), "\"FARM\" is already in the database.\n");
    EXPECT_TRUE(calls.empty());

    // A set the device cannot take whole is reported and not registered;
    // a short copy is known by its local file's name, whatever letters the
    // title has.
    struct ShortCase {
        std::string title; // as typed and on the device (UTF-8)
        std::string text;  // as the message quotes it (Windows-1252)
    };
    for (const ShortCase &c : {ShortCase{"Yard", "Yard"}, ShortCase{"Caf\u00e9", "Caf\xE9"}}) {
        MessageRecorder shortBoxes;
        fs::create_directories(device.root / store / (c.title + " Trees.gdb"));
        EXPECT_TRUE(Write(c.title)) << c.title;
        ASSERT_EQ(shortBoxes.texts.size(), 1u) << c.title;
        EXPECT_EQ(shortBoxes.texts[0],
                  "The copy to the device ended early. These map sets were not registered:\n" + c.text +
                      " Trees");
        EXPECT_EQ(Message(), "Copy incomplete") << c.title;
        EXPECT_EQ(RunTool({"cmp", Staged(c.title + " Hedges.gdb"),
                           (device.root / store / (c.title + " Hedges.gdb")).string()}),
                  "");
        const std::string log = device.Log();
        EXPECT_NE(log.find("AddMapDatabase \\SD Card\\Skerrow Database\\" + c.title + " Hedges.gdb\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find(c.title + " Trees"), std::string::npos) << log;
    }

    // A map set the writer could not write ends the write: no survey set,
    // nothing sent.
    refuseMap = true;
    calls.clear();
    const std::string logBefore = device.Log();
    EXPECT_FALSE(Write("Barn"));
    EXPECT_EQ(calls, std::vector<std::string>{"map Barn outline"});
    EXPECT_EQ(Message(), "Not written");
    EXPECT_EQ(device.Log(), logBefore);
    EXPECT_FALSE(device.Has(store + "Barn Trees.gdb"));
    refuseMap = false;

    // Without a device nothing is written and the user is told why.
    EmulatedDevice::SetState("none");
    Tool().ShowStatus();
    EXPECT_EQ(Status(), "Not Connected");
    EXPECT_TRUE(Enabled(kSkerrowConnectId));
    EXPECT_FALSE(Enabled(kSkerrowWriteId));
    calls.clear();
    EXPECT_FALSE(Write("Meadow"));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "The Skerrow database is not in the expected location.\n\n"
                              "Check that a mobile device is connected and that it has Skerrow installed.");
    EXPECT_TRUE(calls.empty());
    EmulatedDevice::SetState("");
}

TEST_P(SkerrowToolTest, ADeviceTakenAwayMidCopyIsReportedAndNothingIsRegistered)
{
    Select({0});
    // The device goes the first time a block of a map set reaches it (the
    // sets are larger than one block; the tile is smaller).
    const QMetaObject::Connection takeAway =
        QObject::connect(Tool().Progress(), &QProgressBar::valueChanged, [this](int value) {
            if (value > 0 && value < 100)
                fs::remove_all(device.root);
        });
    const int32_t objects = map->Control().MapObjects().Count();
    MessageRecorder boxes;
    EXPECT_TRUE(Write("Farm"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "The copy to the device ended early. These map sets were not registered:\nFarm\nFarm Trees");
    EXPECT_EQ(Message(), "Copy incomplete");
    EXPECT_FALSE(fs::exists(device.root));
    EXPECT_EQ(map->Control().MapObjects().Count(), objects);
    // The staged sets stay for the next try.
    EXPECT_TRUE(fs::exists(Staged("Farm.gdb")));
    EXPECT_TRUE(fs::exists(Staged("Farm Trees.gdb")));

    // The device comes back, empty, and the same title is sent again: the
    // copies that ended short the first time are no reason to refuse this
    // one, and the store folder the tiles go to is made before their own.
    QObject::disconnect(takeAway);
    fs::create_directories(device.root);
    boxes.texts.clear();
    EXPECT_TRUE(Write("Farm"));
    EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_EQ(Message(), "Finished");
    EXPECT_EQ(device.Log(), "NewMapView Farm\n"
                            "AddMapDatabase \\Skerrow Database\\Farm Trees.gdb\n"
                            "AddMapDatabase \\Skerrow Database\\Farm.gdb\n");
    EXPECT_EQ(device.Read("Skerrow Database/Farm Rasters/tile.jpg"), "tile of Farm");
}

// A template linked into the "Surveys" folder from elsewhere is listed by
// its title as a file of the folder is; a link to nothing lists nothing.
TEST_P(SkerrowToolTest, TemplatesLinkedIntoTheSurveysFolderAreListed)
{
    const std::string surveys = Global().DocumentsFolder() + "Surveys/";
    const std::string shared = folders.path().toStdString() + "/shared/";
    EmulatedDevice::WriteFile(shared + "ponds.txt", "[Survey]\nTitle=Ponds\n");
    fs::create_symlink(shared + "ponds.txt", surveys + "e.txt");
    fs::create_symlink(shared + "gone.txt", surveys + "f.txt");
    Tool().ListSurveys();
    std::vector<std::string> titles;
    for (int i = 0; i < Tool().Templates()->count(); ++i)
        titles.push_back(Tool().Templates()->item(i)->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Trees", "Hedges", "Ponds"}));
}

TEST_P(SkerrowToolTest, TheSurveyorUtilityNeedsItsProgram)
{
    const std::string folder = folders.path().toStdString() + "/program";
    Global().AppKey().WriteString("Path", folder);
    EXPECT_FALSE(Enabled(kSkerrowQuarrowId));
    EmulatedDevice::WriteFile(folder + "/Quarrow.exe", "");
    EXPECT_TRUE(Enabled(kSkerrowQuarrowId));
    std::vector<ShellLaunch> launched;
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launched.push_back(l);
        return true;
    });
    bool handled = false;
    Tool().ToolClick(nullptr, kSkerrowQuarrowId, handled);
    SetShellLaunchHook(old);
    Global().AppKey().DeleteValue("Path");
    EXPECT_TRUE(handled);
    ASSERT_EQ(launched.size(), 1u);
    const std::string all = launched[0].program + " " +
                            (launched[0].arguments.empty() ? std::string() : launched[0].arguments.back());
    EXPECT_NE(all.find(folder + "/Quarrow.exe"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Controls, SkerrowToolTest, ::testing::Values(ControlKind::Fake), KindName);

TEST(MobileLinkForm, ConnectsAtOnceWhenADeviceAnswers)
{
    EmulatedDevice device;
    ASSERT_TRUE(TRapiBinding::Shared().Loaded());
    TfrmMobileLink form;
    EXPECT_EQ(form.windowTitle(), "Connect to Skerrow Mobile ...");
    form.FormActivate();
    EXPECT_EQ(form.lblStatus->text(), "Connected");
    EXPECT_EQ(form.lblAdder->text(), "");
    EXPECT_FALSE(form.cmdConnect->isEnabled());
    EXPECT_EQ(form.Tries(), 0);
}

TEST(MobileLinkForm, TriesTwentySixTimesAgainstADeviceThatNeverAnswers)
{
    EmulatedDevice device;
    EmulatedDevice::SetState("timeout");
    TfrmMobileLink form;
    form.FormActivate();
    EXPECT_EQ(form.Tries(), TfrmMobileLink::kTries);
    EXPECT_EQ(form.pbrConnect->value(), 100);
    EXPECT_EQ(form.lblStatus->text(), "No connection");
    EXPECT_EQ(form.lblAdder->text(), "Check that the mobile PC is properly plugged in and is switched on. "
                                     "Click the \"Connect\" button to try again.");
    EXPECT_TRUE(form.cmdConnect->isEnabled());
}

// Shown again after an attempt that found no device, the dialog starts as
// it did the first time: nothing of that attempt shows and Connect is
// usable, until the new attempt says more.
TEST(MobileLinkForm, ShownAgainItStartsAsANewDialog)
{
    EmulatedDevice device;
    EmulatedDevice::SetState("none");
    TfrmMobileLink form;
    // The attempt of a show runs once the dialog is up; these checks come
    // before it.
    form.show();
    EXPECT_EQ(form.lblStatus->text(), "");
    form.FormActivate();
    ASSERT_EQ(form.lblStatus->text(), "No connection");
    ASSERT_FALSE(form.lblAdder->text().isEmpty());
    form.cmdClose->click();
    ASSERT_FALSE(form.isVisible());
    // A connected attempt leaves Connect unusable as well.
    form.cmdConnect->setEnabled(false);

    form.show();
    EXPECT_EQ(form.lblStatus->text(), "");
    EXPECT_EQ(form.lblAdder->text(), "");
    EXPECT_EQ(form.pbrConnect->value(), form.pbrConnect->minimum() - 1) << "no progress shown";
    EXPECT_TRUE(form.cmdConnect->isEnabled());
    form.cmdClose->click();
}

TEST(MobileLinkForm, CloseWhileTryingStopsAtOnce)
{
    EmulatedDevice device;
    EmulatedDevice::SetState("timeout");
    TfrmMobileLink form;
    form.show();
    // Close is clicked the first time the tries let pending events run.
    QTimer::singleShot(0, &form, [&] { form.cmdClose->click(); });
    form.FormActivate();
    EXPECT_LE(form.Tries(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.lblStatus->text(), "No connection");
    EXPECT_EQ(form.lblAdder->text(), "Click on \"Connect\" or \"Close\".");
    EXPECT_GT(TfrmMobileLink::Counter(), 98);
}

} // namespace
