// The main window over a map control: start-up order, the first document,
// the settings upgrade, status panels, units, enabled states, shortcuts and
// the keypad, tool tabs, closing, drops, launchers and stored values of the
// wrong kind.
#include "tests/editor/shell/support/scoped_variable.h"

#include "editor/shell/catalogue/shortcuts.h"
#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/catalogue/tool_panels.h"
#include "editor/shell/geo/cartesian.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/geodesy.h"
#include "editor/main/main_form.h"
#include "editor/main/main_rules.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/dialogs/options.h"
#include "editor/shell/layers/layer_list.h"
#include "editor/main/install_checks.h"
#include "editor/exchange/dxf_forms.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/recent_file_menu.h"
#include "editor/shell/support/save_dialog.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/shell/tools/copy_paste_tool.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/shell/tools/undo_redo_tools.h"
#include "editor/tools/map_cleaner.h"
#include "editor/tools/streets_tool.h"
#include "editor_build_folders.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/editor/shell/map/page_fixture.h"
#include "tests/support/race_checker.h"
#include "tests/support/saved_map_difference.h"

#include "platform/input_turns.h"
#include "platform/clipboard.h"
#include "platform/event.h"
#include "platform/file_dialog.h"
#include "platform/hold_point.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QAction>
#include <cctype>
#include <QApplication>
#include <cstdio>
#include <QDir>
#include <QLineEdit>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QMouseEvent>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

class MainWindowTest : public ::testing::TestWithParam<ControlKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setenv("MAP_REGISTRY_DIR", Path("registry").c_str(), 1);
        setenv("MAP_PROFILE_DIR", Path("profiles").c_str(), 1);
        setenv(kEditorFoldersVariable, Path("folders").c_str(), 1);
        const std::string why = RegisterControl(GetParam());
        if (!why.empty())
            GTEST_SKIP() << why;
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return boxAnswer;
        });
        previousDialog = SetFileDialogHook([this](const FileDialogRequest &) -> std::optional<std::string> {
            ++fileDialogs;
            return fileAnswer;
        });
        previousSave = SetSaveDialogHook([this](const SaveDialogRequest &) -> std::optional<std::string> {
            ++saveDialogs;
            return std::nullopt;
        });
        previousLaunch = SetShellLaunchHook([this](const ShellLaunch &l) {
            launches.push_back(l);
            return true;
        });
        // The page template new maps open.
        const std::string common = Path("folders/common/") + kEditorFolderTail;
        std::filesystem::create_directories(common);
        MakeDocument("folders/common/" + std::string(kEditorFolderTail) + "P.mpd");
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        main.reset();
        SetMessageBoxHook(previousBox);
        SetFileDialogHook(previousDialog);
        SetShellLaunchHook(previousLaunch);
        SetSaveDialogHook(previousSave);
        SetModalDialogHook({});
        Global().SetOfficeMode(false);
        unsetenv(kEditorFoldersVariable);
        unsetenv("MAP_PROFILE_DIR");
        unsetenv("MAP_REGISTRY_DIR");
    }

    std::string Path(const std::string &name) const
    {
        return (dir.path() + "/" + name.c_str()).toStdString();
    }

    // The frame only, as the program body makes it.
    TfrmMain &Create(std::vector<std::string> arguments = {})
    {
        main = std::make_unique<TfrmMain>(std::move(arguments));
        main->CreateForms();
        main->Documents().ControlClass = ClassOf(GetParam());
        main->CtrlHeld = [this] { return ctrlHeld; };
        return *main;
    }
    // The frame and the start-up timer's work.
    TfrmMain &Start(std::vector<std::string> arguments = {})
    {
        Create(std::move(arguments));
        main->DelayedInit();
        return *main;
    }

    // A text box on the window, shown and made active, given the focus;
    // null where the platform gives it none (the window then owns the box).
    static QLineEdit *FocusedTextBox(TfrmMain &m)
    {
        m.show();
        QApplication::setActiveWindow(&m);
        auto *box = new QLineEdit(&m);
        box->show();
        box->setFocus();
        QApplication::processEvents();
        return QApplication::focusWidget() == box ? box : nullptr;
    }

    // A document of the control, written by the control.
    std::string MakeDocument(const std::string &name)
    {
        QWidget tab;
        TPMap map(&tab, ClassOf(GetParam()));
        const std::string file = Path(name);
        EXPECT_TRUE(map.Save(file)) << file;
        return file;
    }
    std::string ActiveDocument() const
    {
        TMapTab *tab = main->MapPages().ActiveTab();
        return tab ? tab->Info().FullName : "<no tab>";
    }
    std::string Boxes() const
    {
        std::string all;
        for (const std::string &b : boxes)
            all += "[" + b + "] ";
        return all;
    }
    std::string Panel(int index) const { return ToWindows1252(main->StatusPanel(index)->text()); }
    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction *a : main->menuBar()->actions())
            titles << a->text();
        return titles;
    }
    QMenu *MenuNamed(const QString &title) const
    {
        for (QAction *a : main->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    std::vector<uint8_t> ItemIds(QMenu *menu) const
    {
        std::vector<uint8_t> ids;
        for (QAction *a : menu->actions())
            ids.push_back(a->isSeparator() ? 0 : ToolIdOf(a));
        return ids;
    }
    TToolItem *Item(QMenu *menu, uint8_t id) const
    {
        for (QAction *a : menu->actions())
            if (auto *item = dynamic_cast<TToolItem *>(a); item && item->Id == id)
                return item;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> main;
    bool ctrlHeld = false;
    int boxAnswer = IDNO;
    std::vector<std::string> boxes;
    int fileDialogs = 0;
    std::optional<std::string> fileAnswer; // what the open dialogs choose
    std::vector<ShellLaunch> launches;
    int saveDialogs = 0;
    SaveDialogHook previousSave;
    MessageBoxHook previousBox;
    FileDialogHook previousDialog;
    ShellLaunchHook previousLaunch;
};

// Where the real control adds nothing to what is tested.
class MainWindowFakeTest : public MainWindowTest {};

// --- Start-up ---

TEST_P(MainWindowTest, FrameFirstThenTheTimersWork)
{
    TfrmMain &m = Create();
    // The frame: busy, no menus, no document, nothing written yet.
    EXPECT_TRUE(m.IsBusy());
    EXPECT_TRUE(MenuTitles().isEmpty());
    EXPECT_EQ(m.MapPages().TabCount(), 0);
    ASSERT_NE(m.StartupTimer(), nullptr);
    EXPECT_TRUE(m.StartupTimer()->isActive());
    EXPECT_TRUE(m.StartupTimer()->isSingleShot());
    EXPECT_EQ(m.StartupTimer()->interval(), 1000);
    EXPECT_EQ(Global().ToolbarsKey().GetString("Toolbar0", "<none>"), "<none>");
    EXPECT_EQ(Global().EngineSettingsKey().GetInteger("Calculate Parts of Dividing Polygon Area", -1), -1);
    EXPECT_LT(m.StartupPauseMs(), 0);

    Global().SetOption(kOptionDeleteAfterCombine, true);
    Global().SetOption(kOptionDeleteAfterOverlap, false);
    m.DelayedInit();

    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ(m.StartupTimer(), nullptr);
    EXPECT_GE(m.StartupPauseMs(), 0);
    EXPECT_EQ(MenuTitles(), QStringList({"File", "Edit", "View", "Tasks", "Objects", "Draw", "Tools", "Units",
                                         "Options", "Office", "Help"}));
    EXPECT_FALSE(MenuNamed("Office")->menuAction()->isVisible());
    // The Edit and Tasks menus from the catalogue strings written at start.
    std::vector<uint8_t> edit;
    for (int p : CataloguePositionsOfString("191A001B1E001C1D2223", 0))
        edit.push_back(TfrmButtons::ToolOfIndex(p));
    EXPECT_EQ(ItemIds(MenuNamed("Edit")), edit);
    std::vector<uint8_t> tasks;
    for (int p : CataloguePositionsOfString("292A302C2B24", 0))
        tasks.push_back(TfrmButtons::ToolOfIndex(p));
    EXPECT_EQ(ItemIds(MenuNamed("Tasks")), tasks);
    EXPECT_EQ(ItemIds(MenuNamed("Objects")).front(), 166);

    const std::string toolbar0 = Global().ToolbarsKey().GetString("Toolbar0", "");
    EXPECT_EQ(toolbar0.substr(0, 2), "01");
    ASSERT_NE(m.MainLitePanel(), nullptr);
    EXPECT_TRUE(m.MainLitePanel()->isVisibleTo(&m));
    const std::vector<int> positions = CataloguePositionsOfString(toolbar0, 2);
    EXPECT_EQ(m.MainLitePanel()->findChildren<TToolBtnLite *>().size(),
              qsizetype(std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0; })));
    EXPECT_EQ(Global().MenusKey().GetString("Import", ""), "0E1011141569121367");
    EXPECT_EQ(Global().AppKey().GetInteger("Variant", 0), 9);

    const TRegLink &engine = Global().EngineSettingsKey();
    EXPECT_EQ(engine.GetInteger("Calculate Parts of Dividing Polygon Area", -1), 1);
    EXPECT_EQ(engine.GetInteger("Delete First Polygon After Complement", -1), 0);
    EXPECT_EQ(engine.GetInteger("Delete Polygons After Xor", -1), 0);
    EXPECT_EQ(engine.GetInteger("Delete Polygons After Union", -1), 1);
    EXPECT_EQ(engine.GetInteger("Delete Polygons After Intersection", -1), 0);

    // A new map, untitled, in one tab; the caption names no file.
    EXPECT_EQ(m.MapPages().TabCount(), 1);
    EXPECT_NE(m.CurrentMap(), nullptr);
    EXPECT_EQ(ActiveDocument(), "");
    EXPECT_EQ(m.windowTitle(), "Orvane Standard   ");
    EXPECT_EQ(m.TakeStartupIdentifier(), "");
}

// The start-up called directly while its timer falls due: what it runs
// first lets events through (a trace line does), and the timer must not
// run the start-up a second time inside the first.
TEST_P(MainWindowFakeTest, TheStartUpRunsOnceWhenItsTimerFallsDueWhileItRuns)
{
    TfrmMain &m = Create();
    ASSERT_NE(m.StartupTimer(), nullptr);
    m.StartupTimer()->start(0);
    m.DelayedInit();
    EXPECT_EQ(m.StartupTimer(), nullptr);
    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ(m.MapPages().TabCount(), 1) << "one new map, from one start-up";
}

TEST_P(MainWindowTest, TheCommandLineNamesTheFirstDocument)
{
    const std::string one = MakeDocument("one.mpd");
    const std::string two = MakeDocument("two.mpd");
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        std::string opened;
    };
    const Case cases[] = {
        {"laterWins", {one, "id=Plot 7", two}, two}, {"mpdEarlierNotTaken", {one, two + ".mpd"}, one},
        {"missingFile", {Path("gone.mpd")}, ""},     {"folderNamed", {Path("") + "folder.mpd"}, ""},
        {"damaged", {Path("damaged.mpd")}, ""},
    };
    std::filesystem::create_directory(Path("folder.mpd"));
    {
        QFile damaged(QString::fromStdString(Path("damaged.mpd")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("MPD\0\x01 this is no map document");
    }
    for (const Case &c : cases) {
        Start(c.arguments);
        EXPECT_EQ(main->MapPages().TabCount(), 1) << c.name;
        EXPECT_EQ(ActiveDocument(), c.opened) << c.name;
        main.reset();
    }
}

TEST_P(MainWindowTest, ReloadingTheLastMapGivesWayToCtrl)
{
    const std::string last = MakeDocument("last.mpd");
    const std::string named = MakeDocument("named.mpd");
    struct Case {
        const char *name;
        bool reload;
        bool ctrl;
        std::vector<std::string> arguments;
        std::string opened;
    };
    const Case cases[] = {
        {"reload", true, false, {}, last},
        {"ctrlHeld", true, true, {}, ""},
        {"noReload", false, false, {}, ""},
        {"commandLineWithCtrl", true, true, {named}, named},
    };
    for (const Case &c : cases) {
        TRegLink(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\ORVPro\\Recent").WriteString("File0", last);
        Global().SetOption(kOptionReloadLastMap, c.reload);
        ctrlHeld = c.ctrl;
        Start(c.arguments);
        EXPECT_EQ(ActiveDocument(), c.opened) << c.name;
        main.reset();
    }
}

TEST_P(MainWindowTest, OldToolbarsAreDroppedByVersion)
{
    struct Case {
        const char *name;
        std::function<void()> store;
        bool kept;
    };
    const Case cases[] = {
        {"5.45", [] { Global().AppKey().WriteString("Version", "Version 5.45"); }, false},
        {"5.46", [] { Global().AppKey().WriteString("Version", "Version 5.46"); }, true},
        {"missing", [] { Global().AppKey().DeleteValue("Version"); }, false},
        {"notText", [] { Global().AppKey().WriteInteger("Version", 561); }, false},
        {"garbage", [] { Global().AppKey().WriteString("Version", "Version x"); }, false},
    };
    for (const Case &c : cases) {
        c.store();
        Global().ToolbarsKey().WriteString("Toolbar1", "00191A");
        Start();
        EXPECT_EQ(Global().ToolbarsKey().GetString("Toolbar1", "") == "00191A", c.kept) << c.name;
        EXPECT_EQ(Global().AppKey().GetString("Version", ""), "Version 5.61") << c.name;
        main.reset();
    }
}

// --- Status bar ---

TEST_P(MainWindowTest, DistanceAndBearingFromTheLastPress)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    auto mouse = [&](int32_t x, int32_t y, int32_t event) {
        map->SetMouseArgs(x, y, event, 0);
        map->FireEvent(meMouse);
    };
    mouse(5000, 7000, 513);
    EXPECT_EQ(Panel(6), "");
    // A new map is given the default grid (OSGB) by the installation checks.
    EXPECT_EQ(Panel(3), "OSGB 50.00 : 70.00");
    mouse(5300, 7000, 512);
    EXPECT_EQ(Panel(6), "3.0 m : 90\xB0");
    mouse(5000, 7300, 512);
    EXPECT_EQ(Panel(6), "3.0 m : 0\xB0");
    mouse(5000, 7000 + 1000000, 512);
    EXPECT_EQ(Panel(6), "");
    // A new press moves the reference.
    mouse(6000, 7000, 513);
    mouse(5700, 7000, 512);
    EXPECT_EQ(Panel(6), "3.0 m : 270\xB0");
}

// The pointer's latitude and longitude and its National Grid reference on
// an OSGB map; the degree texts read back to the pointer.
TEST_P(MainWindowTest, LatitudeLongitudeAndGridReferenceOfThePointer)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    map->SetGridSystem(61);
    ASSERT_EQ(map->GridSystem(), 61);
    for (int bit : {kOptionShowGridReference, kOptionShowLatLong, kOptionDegreesMinutesSeconds})
        Global().SetOption(bit, true);
    const int32_t x = 53012345, y = 18098765; // centimetres: TQ 301 809
    map->SetMouseArgs(x, y, 512, 0);
    map->FireEvent(meMouse);
    EXPECT_EQ(Panel(8), "TQ301809");
    const std::string text = Panel(3);
    const size_t colon = text.find(" : ");
    ASSERT_NE(colon, std::string::npos) << text;
    ASSERT_EQ(text[0], 'N') << text;
    ASSERT_EQ(text[colon + 3], 'W') << text;
    const double lat = ParseDegrees(text.substr(0, colon));
    const double lon = ParseDegrees(text.substr(colon + 3));
    TGeoLib geo;
    double e = 0, n = 0;
    ASSERT_TRUE(geo.LatLonToGrid(61, lon, lat, e, n));
    EXPECT_NEAR(e, x / 100.0, 0.05) << text; // a thousandth of a second is 3 cm
    EXPECT_NEAR(n, y / 100.0, 0.05) << text;
    // Decimal degrees without bit 10; metres and no reference without bits
    // 2 and 1, and on a map of another grid.
    Global().SetOption(kOptionDegreesMinutesSeconds, false);
    map->FireEvent(meMouse);
    double decLat = 0, decLon = 0;
    ASSERT_EQ(std::sscanf(Panel(3).c_str(), "%lf : %lf", &decLat, &decLon), 2) << Panel(3);
    EXPECT_NEAR(decLat, lat, 1e-6);
    EXPECT_NEAR(decLon, lon, 1e-6);
    EXPECT_EQ(Panel(3).find(','), std::string::npos);
    Global().SetOption(kOptionShowLatLong, false);
    Global().SetOption(kOptionShowGridReference, false);
    map->FireEvent(meMouse);
    EXPECT_EQ(Panel(3), "OSGB 530123.45 : 180987.65");
    EXPECT_EQ(Panel(8), "");
}

// Applying the Options dialog shows its changes at once, while the dialog
// is still open: in the status bar and on the active tool tab.
TEST_P(MainWindowTest, OptionsAppliedShowAtOnceInTheStatusBarAndTheToolTab)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    map->SetGridSystem(61);
    Global().SetOption(kOptionShowGridReference, false);
    map->SetMouseArgs(53012345, 18098765, 512, 0); // TQ 301 809
    map->FireEvent(meMouse);
    ASSERT_EQ(Panel(8), "");
    // The street gazetteer's tab open: its list follows the bilingual
    // option.
    m.InvokeTool(kStreetsToolId);
    std::string shownOnApply = "(not applied)";
    size_t refreshesOnApply = 0;
    const auto refreshes = [] {
        const std::vector<std::string> &lines = Global().Tracer()->Model().Lines();
        return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
            return line.find("TStreetsTool.Refresh()") != std::string::npos;
        }));
    };
    SetModalDialogHook([&](QDialog &d, int) {
        auto *options = dynamic_cast<TfrmOptions *>(&d);
        if (!options)
            return int(IDCANCEL);
        TOptionsModel &model = options->Model();
        model.Current = opGeneral;
        model.Activate();
        model.BoxOf(kOptionShowGridReference)->Checked = true;
        model.ValueChanged();
        const size_t before = refreshes();
        EXPECT_TRUE(model.Apply());
        shownOnApply = Panel(8);
        refreshesOnApply = refreshes() - before;
        return int(IDCANCEL);
    });
    m.InvokeTool(65);
    SetModalDialogHook({});
    EXPECT_EQ(shownOnApply, "TQ301809");
    EXPECT_EQ(refreshesOnApply, 1u) << "the active tool tab refreshed";
}

// Tool 14 shows the grid-system dialog with Cancel; a document without grid
// opened with option bit 18 shows it without. OK writes the choice, Cancel
// nothing.
TEST_P(MainWindowTest, TheGridSystemDialogFromTheCommandAndForADocumentWithoutGrid)
{
    TfrmMain &m = Start();
    Global().SettingsKey().WriteInteger("Default Grid ID", 61);
    struct Seen {
        bool shown = false, cancel = false;
        QString title;
    };
    // When the dialog shows: what it shows, then ITM and the button.
    struct Answer : QObject {
        Seen &seen;
        bool ok;
        Answer(Seen &s, bool o) : seen(s), ok(o) { qApp->installEventFilter(this); }
        ~Answer() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *form = dynamic_cast<TfrmCartesian *>(watched);
            if (form && event->type() == QEvent::Show && !seen.shown) {
                seen.shown = true;
                seen.cancel = !form->cmdCancel->isHidden();
                seen.title = form->windowTitle();
                QTimer::singleShot(0, form, [form, ok = ok] {
                    form->rdoITM->setChecked(true);
                    (ok ? form->cmdOk : form->cmdCancel)->click();
                });
            }
            return false;
        }
    };
    Global().SetOption(kOptionChooseGridSystem, false);
    Seen cancelled;
    {
        Answer answer(cancelled, false);
        m.InvokeTool(14);
    }
    EXPECT_TRUE(cancelled.shown);
    EXPECT_TRUE(cancelled.cancel);
    EXPECT_EQ(cancelled.title, "Default Cartesian Grid System");
    EXPECT_EQ(Global().SettingsKey().GetInteger("Default Grid ID", -1), 61) << "Cancel writes nothing";

    Global().SetOption(kOptionChooseGridSystem, true);
    const std::string file = MakeDocument("no grid.mpd");
    Seen chosen;
    {
        Answer answer(chosen, true);
        m.Documents().InstallMap(file);
    }
    EXPECT_TRUE(chosen.shown);
    EXPECT_FALSE(chosen.cancel);
    EXPECT_EQ(chosen.title, "Choose Cartesian Grid System");
    EXPECT_EQ(Global().SettingsKey().GetInteger("Default Grid ID", -1), 62);
    Global().SetOption(kOptionChooseGridSystem, false);
}

TEST_P(MainWindowFakeTest, UnitsFromTheSettingsAndTheMenu)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetUnits(kLengthUnitKind), 4);
    EXPECT_EQ(map->GetUnits(kAreaUnitKind), 29);
    EXPECT_TRUE(Item(m.UnitsMenu(), 40)->isChecked());
    EXPECT_TRUE(Item(m.UnitsMenu(), 47)->isChecked());
    EXPECT_FALSE(Item(m.UnitsMenu(), 38)->isChecked());

    m.InvokeTool(38); // feet
    m.InvokeTool(43); // square feet
    EXPECT_EQ(Global().SettingsKey().GetInteger("Units", 0), 12 + 24 * 256);
    EXPECT_TRUE(Item(m.UnitsMenu(), 38)->isChecked());
    EXPECT_TRUE(Item(m.UnitsMenu(), 43)->isChecked());
    EXPECT_FALSE(Item(m.UnitsMenu(), 40)->isChecked());
}

// --- Enabled states ---

TEST_P(MainWindowFakeTest, EnabledStatesFollowTheMap)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    for (uint8_t id : {10, 11, 12, 13, 23, 37, 160})
        EXPECT_TRUE(m.IsCommandEnabled(id)) << int(id);
    EXPECT_FALSE(m.IsCommandEnabled(0));

    // Read-only: save is off, save as stays on; the menu item follows.
    map->ReadOnly = true;
    m.SetButtonStates();
    EXPECT_FALSE(m.IsCommandEnabled(12));
    EXPECT_TRUE(m.IsCommandEnabled(13));
    EXPECT_FALSE(Item(MenuNamed("File"), 12)->isEnabled());
    EXPECT_TRUE(Item(MenuNamed("File"), 13)->isEnabled());
    map->ReadOnly = false;

    // 159 waits for saved layer states; all invisible saves them.
    EXPECT_FALSE(m.IsCommandEnabled(159));
    m.InvokeTool(155);
    EXPECT_TRUE(m.IsCommandEnabled(159));

    // Without a map.
    ASSERT_TRUE(m.Documents().CloseMap(""));
    EXPECT_EQ(m.CurrentMap(), nullptr);
    for (uint8_t id : {12, 13, 23, 28, 48, 159, 160})
        EXPECT_FALSE(m.IsCommandEnabled(id)) << int(id);
    for (uint8_t id : {2, 10, 11, 37})
        EXPECT_TRUE(m.IsCommandEnabled(id)) << int(id);
    m.SetButtonStates();
    EXPECT_FALSE(Item(MenuNamed("File"), 13)->isEnabled());
    EXPECT_TRUE(Item(MenuNamed("File"), 10)->isEnabled());
}

// What Undo and Redo change shows in the Layers list at once: a layer added
// by the list's button, renamed and coloured, everything undone and redone;
// the list's paints show each state, with nothing else to repaint the list.
TEST_P(MainWindowTest, TheLayersListFollowsUndoAndRedoAtOnce)
{
    if (GetParam() != ControlKind::Real)
        GTEST_SKIP() << "the undo history is the map control's";
    TfrmMain &m = Start();
    ASSERT_NE(m.CurrentMap(), nullptr);
    m.show();
    TLayerList &list = m.LayerList();
    TLayerListModel &model = list.Model();
    // The name and line colour of each row the list painted last.
    const auto painted = [&list] {
        std::vector<std::pair<std::string, int32_t>> rows;
        for (const TLayerList::TPaintedRow &row : list.PaintedRows())
            rows.emplace_back(row.Partial ? std::string("?") : row.Look.Text, row.Look.LineColour);
        return rows;
    };
    const auto rows = [&model] {
        std::vector<std::pair<std::string, int32_t>> all;
        for (int i = 0; i < model.RowCount(); ++i) {
            const TLayerRowLook look = model.LookOf(i);
            all.emplace_back(look.Text, look.LineColour);
        }
        return all;
    };
    // Events are handled until the paints show the rows; the bound keeps a
    // lost paint from hanging the test.
    const auto paintedAsRows = [&] {
        QElapsedTimer clock;
        clock.start();
        while (painted() != rows() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return painted() == rows();
    };
    ASSERT_TRUE(paintedAsRows());
    const auto before = painted();

    m.InvokeTool(160);
    const int row = model.Focused() >= 0 ? model.Focused() : model.SelectedRows().front();
    model.SelectOnly(row);
    model.SetFocused(row);
    model.EndRename("Streets");
    TLayerPropertyValue red;
    red.Id = lpLineColour;
    red.Colour = 0x0000FF;
    model.ApplyProperty(red);
    ASSERT_TRUE(paintedAsRows());
    const auto changed = painted();
    ASSERT_NE(std::find(changed.begin(), changed.end(), std::make_pair(std::string("Streets"), 0x0000FF)),
              changed.end());

    int undone = 0;
    for (; undone < 10 && m.IsCommandEnabled(kUndoToolId); ++undone)
        m.InvokeTool(kUndoToolId);
    EXPECT_GE(undone, 3);
    EXPECT_TRUE(paintedAsRows());
    EXPECT_EQ(painted(), before);
    int redone = 0;
    for (; redone < 10 && m.IsCommandEnabled(kRedoToolId); ++redone)
        m.InvokeTool(kRedoToolId);
    EXPECT_EQ(redone, undone);
    EXPECT_EQ(rows(), changed);
    EXPECT_TRUE(paintedAsRows()) << "the redone name and colour painted";
    EXPECT_EQ(painted(), changed);
}

TEST_P(MainWindowFakeTest, LayerCommandsReachTheLayerList)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    // The bulk commands leave the active layer, the page outline and
    // private layers alone.
    auto visibleLayers = [&] {
        int visible = 0;
        TMapEnumerator layers(map->Control().MapLayers());
        for (IKrtObject o = layers.Next(); o; o = layers.Next()) {
            const IKrtLayer l = o.Layer();
            const std::string name = l.Name();
            if (!l.Active() && l.Number() != kPageOutlineLayer && !(name.size() && name[0] == '_'))
                visible += l.Visible() ? 1 : 0;
        }
        return visible;
    };
    auto rowTexts = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < m.LayerList().Model().RowCount(); ++i)
            texts.push_back(m.LayerList().Model().LookOf(i).Text);
        return texts;
    };
    const int rows = m.LayerList().Model().RowCount();
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    const int visible = visibleLayers();
    m.InvokeTool(160);
    EXPECT_EQ(m.LayerList().Model().RowCount(), rows + 1);
    const auto texts = rowTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "New Layer"), texts.end());
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    m.InvokeTool(155);
    EXPECT_EQ(visibleLayers(), 0);
    m.InvokeTool(159);
    EXPECT_EQ(visibleLayers(), visible + 1);

    // Purging the empty layers asks first, and No keeps them.
    const int empty = map->PurgeEmptyLayers(false);
    ASSERT_GE(empty, 1);
    const std::string question = empty == 1 ? std::string("One layer will be removed.")
                                            : std::to_string(empty) + " layers will be removed.";
    boxAnswer = IDNO;
    map->SetModified(false);
    m.InvokeTool(163);
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], question);
    EXPECT_EQ(map->PurgeEmptyLayers(false), empty);
    EXPECT_FALSE(map->IsModified());
    // Yes removes them, and the map is modified: closing asks to save.
    boxAnswer = IDYES;
    m.InvokeTool(163);
    EXPECT_EQ(map->PurgeEmptyLayers(false), 0);
    EXPECT_TRUE(map->IsModified());
    boxes.clear();
    m.InvokeTool(163);
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], "There are no removable empty layers.");
}

// --- Keyboard ---

TEST_P(MainWindowFakeTest, ShortcutsReachEnabledCommandsAndAreConsumed)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    TShortcut save;
    save.Flags = kShortcutCtrl;
    save.Key = 'Q';
    Global().ToolbarsKey().WriteInteger(save.ValueName(), TfrmButtons::IndexOfTool(12));

    // Disabled (read-only): consumed, nothing runs.
    map->ReadOnly = true;
    EXPECT_EQ(m.FormKeyDown('Q', Qt::ControlModifier), 0);
    EXPECT_EQ(saveDialogs, 0);
    // Enabled: the untitled map's save asks for a file.
    map->ReadOnly = false;
    EXPECT_EQ(m.FormKeyDown('Q', Qt::ControlModifier), 0);
    EXPECT_EQ(saveDialogs, 1) << Boxes();

    // Stored values past the table or of the wrong kind.
    TShortcut far;
    far.Flags = kShortcutCtrl;
    far.Key = 'W';
    Global().ToolbarsKey().WriteInteger(far.ValueName(), 200);
    EXPECT_EQ(m.FormKeyDown('W', Qt::ControlModifier), 0);
    TShortcut text;
    text.Flags = kShortcutCtrl;
    text.Key = 'E';
    Global().ToolbarsKey().WriteString(text.ValueName(), "0C");
    EXPECT_EQ(m.FormKeyDown('E', Qt::ControlModifier), 'E');
    EXPECT_EQ(saveDialogs, 1) << Boxes();
    EXPECT_TRUE(boxes.empty()) << Boxes();

    // While busy every key passes untouched.
    m.SetProgressMode(true);
    m.ShowProgress(10);
    ASSERT_TRUE(m.IsBusy());
    EXPECT_EQ(m.FormKeyDown('Q', Qt::ControlModifier), 'Q');
    EXPECT_EQ(saveDialogs, 1) << Boxes();
    m.SetProgressMode(false);
}

TEST_P(MainWindowTest, CopyAndPasteBetweenTabsThroughTheEditMenusKeys)
{
    if (GetParam() == ControlKind::Fake)
        GTEST_SKIP() << "copying between maps is checked on the real control";
    TfrmMain &m = Start();
    TPMap *source = m.CurrentMap();
    ASSERT_NE(source, nullptr);
    QMenu *edit = MenuNamed("Edit");
    ASSERT_NE(edit, nullptr);
    m.SetButtonStates();
    EXPECT_FALSE(Item(edit, 54)->isEnabled()) << "nothing selected";
    EXPECT_FALSE(Item(edit, 55)->isEnabled()) << "nothing copied";

    for (int32_t x : {0, 500}) {
        const IKrtPoly p = IKrtPoly::New();
        p.Points().AddXY(x, 0);
        p.Points().AddXY(x + 200, 0);
        p.Points().AddXY(x + 200, 200);
        p.PutIsPolyline(false);
        source->AddPoly(p, IKrtObject()).PutIsSelected(true);
    }
    m.SetButtonStates();
    for (uint8_t id : {52, 54})
        EXPECT_TRUE(Item(edit, id)->isEnabled()) << int(id);
    // Ctrl+C, a default shortcut.
    EXPECT_EQ(m.FormKeyDown('C', Qt::ControlModifier), 0);

    m.InvokeTool(10); // a new map in a second tab
    TPMap *target = m.CurrentMap();
    ASSERT_NE(target, source);
    const int32_t before = target->Control().MapObjects().Count();
    for (uint8_t id : {55, 56})
        EXPECT_TRUE(Item(edit, id)->isEnabled()) << int(id);
    EXPECT_FALSE(Item(edit, 54)->isEnabled()) << "nothing is selected in the new map";
    // Ctrl+V pastes the first tab's objects here.
    EXPECT_EQ(m.FormKeyDown('V', Qt::ControlModifier), 0);
    EXPECT_EQ(target->Control().MapObjects().Count(), before + 2);
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowTest, UndoNamesTheActiveTabsStepsAndCtrlZUndoesThere)
{
    TfrmMain &m = Start();
    TPMap *first = m.CurrentMap();
    ASSERT_NE(first, nullptr);
    QMenu *edit = MenuNamed("Edit");
    ASSERT_NE(edit, nullptr);
    QAction *undo = edit->actions().value(0);
    ASSERT_NE(undo, nullptr);
    first->BeginUndoStep();
    const IKrtPoly p = IKrtPoly::New();
    p.Points().AddXY(0, 0);
    p.Points().AddXY(200, 200);
    p.PutIsPolyline(true);
    first->AddPoly(p, IKrtObject());
    first->EndUndoStep(3);
    m.SetButtonStates();
    EXPECT_EQ(undo->text().toStdString(), "&Undo Draw Polyline");
    EXPECT_TRUE(undo->isEnabled());
    const int32_t drawn = first->Control().MapObjects().Count();

    // While the new map is installed, its tab is current before the tools
    // have it: the window is busy, and Ctrl+Z then reaches no map.
    bool duringInstall = false, busy = false;
    int32_t afterKey = -1;
    QTimer probe; // at every turn of the event loop until the tab shows
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &m, [&] {
        if (m.MapPages().TabCount() != 2 || m.MapPages().currentIndex() != 1)
            return;
        probe.stop();
        duringInstall = true;
        busy = m.IsBusy();
        m.FormKeyDown('Z', Qt::ControlModifier);
        afterKey = first->Control().MapObjects().Count();
    });
    probe.start();
    m.InvokeTool(10); // a new map in a second tab
    probe.stop();
    ASSERT_TRUE(duringInstall) << "the installation lets the event loop run once its tab is current";
    EXPECT_TRUE(busy);
    EXPECT_EQ(afterKey, drawn);
    EXPECT_FALSE(m.IsBusy());
    TPMap *second = m.CurrentMap();
    ASSERT_NE(second, first);
    EXPECT_NE(undo->text().toStdString(), "&Undo Draw Polyline") << "another map's step";
    // Ctrl+Z in the new tab never reaches the first map.
    m.FormKeyDown('Z', Qt::ControlModifier);
    EXPECT_EQ(first->Control().MapObjects().Count(), drawn);

    m.MapPages().setCurrentIndex(0);
    ASSERT_EQ(m.CurrentMap(), first);
    EXPECT_EQ(undo->text().toStdString(), "&Undo Draw Polyline");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(m.FormKeyDown('Z', Qt::ControlModifier), 0);
    EXPECT_EQ(first->Control().MapObjects().Count(), drawn - 1);
    EXPECT_EQ(edit->actions().value(1)->text().toStdString(), "&Redo Draw Polyline");
    // Ctrl+Y draws it again.
    EXPECT_EQ(m.FormKeyDown('Y', Qt::ControlModifier), 0);
    EXPECT_EQ(first->Control().MapObjects().Count(), drawn);
}

// A text box of the window keeps the keys that edit its text; other
// shortcuts still reach their commands from it.
TEST_P(MainWindowTest, ATextBoxKeepsTheKeysThatEditItsText)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    QLineEdit *const box = FocusedTextBox(m);
    if (!box)
        GTEST_SKIP() << "the platform gives no focus to the box";
    QGuiApplication::clipboard()->setText("Hill Street");
    TShortcut save;
    save.Flags = kShortcutCtrl;
    save.Key = 'Q';
    Global().ToolbarsKey().WriteInteger(save.ValueName(), TfrmButtons::IndexOfTool(12));
    const int32_t before = map->Control().MapObjects().Count();
    const auto press = [box](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(box, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(box, &up);
        QApplication::processEvents();
    };
    press(Qt::Key_V);
    EXPECT_EQ(box->text().toStdString(), "Hill Street");
    EXPECT_EQ(map->Control().MapObjects().Count(), before) << "nothing pasted into the map";
    press(Qt::Key_A);
    EXPECT_EQ(box->selectedText().toStdString(), "Hill Street");
    press(Qt::Key_X);
    EXPECT_EQ(box->text().toStdString(), "");
    EXPECT_EQ(map->Control().MapObjects().Count(), before);
    // Ctrl+Q is no key of the box's: the untitled map's save asks for a file.
    press(Qt::Key_Q);
    EXPECT_EQ(saveDialogs, 1) << Boxes();
    delete box;
}

// A read-only box (a tab's status or file name, which takes the focus from
// a button disabled while it runs) has no text to undo, redo or paste into:
// those keys reach their commands from it, while a box to type in keeps
// them. Its text can still be selected and copied.
TEST_P(MainWindowTest, AReadOnlyBoxPassesTheKeysThatWouldChangeItsText)
{
    TfrmMain &m = Start();
    ASSERT_NE(m.CurrentMap(), nullptr);
    QLineEdit *const box = FocusedTextBox(m);
    if (!box)
        GTEST_SKIP() << "the platform gives no focus to the box";
    // The platform's own keys for the text commands.
    const auto first = [](QKeySequence::StandardKey k) { return QKeySequence::keyBindings(k).value(0)[0]; };
    const QKeyCombination undo = first(QKeySequence::Undo), redo = first(QKeySequence::Redo),
                          paste = first(QKeySequence::Paste), copy = first(QKeySequence::Copy);
    // Each of them saves here: the untitled map's save asks for a file.
    for (const QKeyCombination k : {undo, redo, paste, copy}) {
        TShortcut save;
        save.Flags = ShortcutFlagsOf(k.keyboardModifiers());
        save.Key = VirtualKeyOfKeyEvent(QKeyEvent(QEvent::KeyPress, k.key(), k.keyboardModifiers()));
        ASSERT_TRUE(Global().ToolbarsKey().WriteInteger(save.ValueName(), TfrmButtons::IndexOfTool(12)));
    }
    QGuiApplication::clipboard()->setText("Hill Street");
    const auto press = [box](QKeyCombination k) {
        QKeyEvent down(QEvent::KeyPress, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(box, &down);
        QKeyEvent up(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(box, &up);
        QApplication::processEvents();
    };
    const struct {
        bool readOnly;
        QKeyCombination key;
        bool reachesCommand;
    } cases[] = {
        {false, undo, false}, {false, redo, false}, {false, paste, false}, {false, copy, false},
        {true, undo, true},   {true, redo, true},   {true, paste, true},   {true, copy, false},
    };
    int expected = 0;
    for (const auto &c : cases) {
        const std::string text = c.readOnly ? "Elm Road" : "Ash Lane";
        box->setReadOnly(c.readOnly);
        box->setText(QString::fromStdString(text));
        box->selectAll();
        press(c.key);
        expected += c.reachesCommand ? 1 : 0;
        const std::string key = QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(saveDialogs, expected) << "read-only " << c.readOnly << ", " << key << Boxes();
        if (c.readOnly)
            EXPECT_EQ(box->text().toStdString(), text) << key;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Elm Road") << "the read-only box copied";
    delete box;
}

// Shift with a letter or a digit types into a text box even when it is a
// shortcut; the shortcut still runs its tool from elsewhere.
TEST_P(MainWindowTest, ATextBoxTypesTheCapitalsOfShiftShortcuts)
{
    TfrmMain &m = Start();
    ASSERT_NE(m.CurrentMap(), nullptr);
    QLineEdit *const box = FocusedTextBox(m);
    if (!box)
        GTEST_SKIP() << "the platform gives no focus to the box";
    // Shift+S and Shift+1 save: the untitled map's save asks for a file.
    for (const int key : {int('S'), int('1')}) {
        TShortcut save;
        save.Flags = kShortcutShift;
        save.Key = key;
        ASSERT_TRUE(Global().ToolbarsKey().WriteInteger(save.ValueName(), TfrmButtons::IndexOfTool(12)));
    }
    // The digit row's key 1 (scan code 10) with Shift gives "!".
    const auto type = [box](int key, quint32 scanCode, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ShiftModifier, scanCode, 0, 0, text);
        QApplication::sendEvent(box, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::ShiftModifier, scanCode, 0, 0, text);
        QApplication::sendEvent(box, &up);
        QApplication::processEvents();
    };
    type(Qt::Key_S, 0, "S");
    type(Qt::Key_Exclam, 10, "!");
    EXPECT_EQ(box->text().toStdString(), "S!");
    EXPECT_EQ(saveDialogs, 0) << Boxes();
    delete box;
    // Without a text box in the way the shortcut saves.
    EXPECT_EQ(m.FormKeyDown('S', Qt::ShiftModifier), 0);
    EXPECT_EQ(saveDialogs, 1) << Boxes();
}

TEST_P(MainWindowFakeTest, TheKeypadMovesTheViewOnlyWithTheMapFocused)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(m.FormKeyDown(98, Qt::KeypadModifier), 98);
    m.show();
    QApplication::setActiveWindow(&m);
    map->Widget()->setFocus();
    QApplication::processEvents();
    if (!map->MapFocused())
        GTEST_SKIP() << "the platform gives no focus to the map";
    const std::pair<int, int> cases[] = {{98, 40}, {100, 37}, {102, 39}, {104, 38}, {99, 99}};
    for (const auto &[keypad, result] : cases)
        EXPECT_EQ(m.FormKeyDown(keypad, Qt::KeypadModifier), result) << keypad;
    map->Command = 0;
    EXPECT_EQ(m.FormKeyDown(101, Qt::KeypadModifier), 0);
    EXPECT_EQ(map->Command, ToolIdToCommand(198));
}

// Holds every drawing pass of the real control at a hold point (before it
// draws, or once it has told its end) until the test lets passes go (for
// good) or the control stops the pass, and counts the passes waiting there.
class PassHold {
public:
    explicit PassHold(const char *point = kDrawingPassHoldPoint)
    {
        // The state is shared with the hook: a drawing thread may still be
        // in it (or about to enter it) when this object goes.
        auto state = state_;
        state->point = point;
        previous_ = SetHoldHookForTesting([state](const char *at, HANDLE stop) { state->Hold(at, stop); });
    }
    ~PassHold()
    {
        Release();
        SetHoldHookForTesting(previous_);
    }
    PassHold(const PassHold &) = delete;
    PassHold &operator=(const PassHold &) = delete;

    void Release()
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    int Waiting() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->waiting;
    }

private:
    struct State {
        void Hold(const char *at, HANDLE stop)
        {
            if (std::string_view(at) != point)
                return;
            std::unique_lock lock(mutex);
            ++waiting;
            // The control's stop event cannot wake this wait: it is looked
            // at between short waits, so that a stop is never kept waiting
            // long.
            while (!released && !(stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0))
                changed.wait_for(lock, std::chrono::milliseconds(5));
            --waiting;
        }

        std::string_view point;
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int waiting = 0;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    HoldHook previous_;
};

class FirstPaintTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (GetParam() != ControlKind::Real)
            GTEST_SKIP() << "the drawing thread is the real control's";
        test_support::KeepQtPoolToOneThreadWhenRaceChecked();
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without the page template the new map has no page: the view shows
        // all objects.
        std::filesystem::remove(Path("folders/common/" + std::string(kEditorFolderTail) + "P.mpd"));
        document = Path("heavy.mpd");
        // A document of many filled polygons, drawn by the control's
        // drawing thread; made once (every object added is traced, which
        // the windows of earlier tests make slow) and copied.
        static QTemporaryDir made;
        const QString kept = made.path() + "/heavy.mpd";
        if (!QFile::exists(kept)) {
            ASSERT_TRUE(made.isValid());
            QWidget tab;
            TPMap map(&tab, ClassOf(GetParam()));
            const IKrtObject layer = map.NewLayer("Fill", 100);
            map.SetLayerFill(layer, kFill, 0, 1);
            for (int i = 0; i < 400; ++i) {
                const IKrtPoly poly = IKrtPoly::New();
                const int32_t d = (i % 20) * 100;
                for (auto [x, y] :
                     {std::pair{d, d}, {100000 - d, d}, {100000 - d, 100000 - d}, {d, 100000 - d}})
                    poly.Points().AddXY(x, y);
                poly.PutIsPolyline(false);
                ASSERT_TRUE(map.AddPoly(poly, layer));
            }
            ASSERT_TRUE(map.Save(kept.toStdString()));
        }
        ASSERT_TRUE(QFile::copy(kept, QString::fromStdString(document)));
    }

    // The main window on the document, shown, after its start-up work.
    TfrmMain &StartShown()
    {
        TfrmMain &m = Create({document});
        m.resize(1020, 740);
        m.show();
        m.DelayedInit();
        return m;
    }
    // What the first painted map's report saw; the widget's picture is
    // taken as the report comes.
    std::function<void()> Reporter(TfrmMain &m)
    {
        return [this, &m] {
            ++reports;
            complete = m.CurrentMap()->PictureComplete();
            shown = m.CurrentMap()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
    }
    // Events are handled until `done` holds; the bound only keeps a lost
    // event from hanging the test.
    static bool HandleEventsUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }
    // The dark pixels of the picture the report saw: the polygons' outlines
    // (the surface is white before the drawing thread copies its picture,
    // at the end of its pass).
    int Drawn() const
    {
        int drawn = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                drawn += qGray(shown.pixel(x, y)) < 0x80 ? 1 : 0;
        return drawn;
    }

    static constexpr uint32_t kFill = 0xA01EC8; // 0x00BBGGRR
    std::string document;
    int reports = 0;
    bool complete = false;
    QImage shown;
};

TEST_P(FirstPaintTest, TheFirstPaintedMapIsReportedOnceItsPictureShows)
{
    TfrmMain &m = Create({document});
    m.WhenFirstMapPainted(Reporter(m));
    m.resize(1020, 740);
    m.show();
    m.DelayedInit();
    ASSERT_NE(m.CurrentMap(), nullptr);
    ASSERT_TRUE(HandleEventsUntil([&] { return reports > 0; })) << "the first painted map was reported";
    EXPECT_TRUE(complete);
    EXPECT_GT(Drawn(), 500);
    // Later paints report nothing more.
    m.CurrentMap()->Widget()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(reports, 1);
}

// The three events the report waits for, forced in each order: the report's
// hook is set, the map's widget paints, the drawing thread's pass finishes.
// Passes are held before they draw until the pass step, and the widget
// paints only at the paint step until the pass finished.
TEST_P(FirstPaintTest, TheFirstPaintedMapIsReportedOnceInEveryOrderOfItsEvents)
{
    enum Step { kHook, kPaint, kFinish };
    const char *const names[] = {"hook", "paint", "finish"};
    std::array<Step, 3> order = {kHook, kPaint, kFinish};
    do {
        const std::string trace =
            std::string(names[order[0]]) + ", " + names[order[1]] + ", " + names[order[2]];
        SCOPED_TRACE(trace);
        reports = 0;
        complete = false;
        shown = QImage();
        PassHold hold;
        TfrmMain &m = StartShown();
        ASSERT_NE(m.CurrentMap(), nullptr);
        QWidget *view = m.CurrentMap()->Widget();
        ASSERT_NE(view, nullptr);
        view->setUpdatesEnabled(false);
        // The pass that draws the map as the start-up left it waits.
        ASSERT_TRUE(HandleEventsUntil([&] { return hold.Waiting() > 0; })) << "a pass reached its hold point";
        bool finished = false;
        for (const Step step : order) {
            switch (step) {
            case kHook:
                m.WhenFirstMapPainted(Reporter(m));
                break;
            case kPaint:
                view->setUpdatesEnabled(true);
                view->repaint();
                break;
            case kFinish:
                hold.Release();
                ASSERT_TRUE(HandleEventsUntil([&] { return m.CurrentMap()->PictureComplete(); }))
                    << "the pass finished";
                finished = true;
                break;
            }
            if (!finished) {
                QApplication::processEvents();
                EXPECT_EQ(reports, 0) << "reported before the pass finished, after " << names[step];
            }
        }
        ASSERT_TRUE(HandleEventsUntil([&] { return reports > 0; })) << "the first painted map was reported";
        EXPECT_TRUE(complete);
        EXPECT_GT(Drawn(), 500);
        view->repaint();
        QApplication::processEvents();
        EXPECT_EQ(reports, 1);
        main.reset();
    } while (std::next_permutation(order.begin(), order.end()));
}

// The widget's paint that a pass's end sets off may come while the pass's
// thread has not yet returned: it is held there, having told its end.
TEST_P(FirstPaintTest, TheFirstPaintedMapIsReportedWhileThePassThreadEnds)
{
    PassHold hold(kDrawingPassEndHoldPoint);
    TfrmMain &m = Create({document});
    m.WhenFirstMapPainted(Reporter(m));
    m.resize(1020, 740);
    m.show();
    m.DelayedInit();
    ASSERT_TRUE(HandleEventsUntil([&] { return reports > 0; })) << "the first painted map was reported";
    EXPECT_TRUE(complete);
    EXPECT_GT(Drawn(), 500);
    main.reset(); // its passes end before the hold goes
}

INSTANTIATE_TEST_SUITE_P(Controls, FirstPaintTest, ::testing::ValuesIn(ControlKinds()), KindName);

// --- Tool tabs ---

TEST_P(MainWindowFakeTest, ToolTabsInMostRecentOrderUnderMaxTabs)
{
    TfrmMain &m = Start();
    QTabWidget &pages = m.ToolPages();
    Global().SettingsKey().WriteInteger("MaxTabs", 4);
    std::vector<TToolTab *> tabs;
    for (int i = 0; i < 4; ++i) {
        auto *tab = new TToolTab(&m);
        tab->Order = kNewTabOrder;
        pages.addTab(tab, QString::number(i));
        tabs.push_back(tab);
        m.ShowToolTab(kNewTabOrder);
        EXPECT_EQ(pages.currentWidget(), tab);
    }
    EXPECT_EQ(tabs[0]->Order, 4);
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(tabs[0])));
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(tabs[1])));
    m.ShowToolTab(4);
    EXPECT_EQ(pages.currentWidget(), tabs[0]);
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(tabs[0])));
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(tabs[1])));

    // Four pages present: a preset tab is refused.
    ASSERT_EQ(pages.count(), 5);
    m.PresetTab(142, false);
    EXPECT_EQ(pages.count(), 5);
    // A "MaxTabs" of the wrong kind counts as 4.
    Global().SettingsKey().WriteString("MaxTabs", "7");
    EXPECT_EQ(m.MaxTabs(), 4);
}

TEST_P(MainWindowFakeTest, ToolTabsShowTheirToolsTabCaptionsNotTheMenus)
{
    TfrmMain &m = Start();
    QTabWidget &pages = m.ToolPages();
    Global().SettingsKey().WriteInteger("MaxTabs", 4);
    ASSERT_LT(pages.count(), 3) << "room for two more tabs";
    // Preset at start-up and opened from a menu, each is named by its tool.
    m.PresetTab(129, false);
    EXPECT_EQ(pages.tabText(pages.count() - 1).toStdString(), "Markers");
    ASSERT_TRUE(m.OpenUITool(92));
    EXPECT_EQ(pages.tabText(pages.currentIndex()).toStdString(), "Legend");
    // Opened again, the same tab comes forward under the same caption.
    const int count = pages.count();
    ASSERT_TRUE(m.OpenUITool(129));
    EXPECT_EQ(pages.tabText(pages.currentIndex()).toStdString(), "Markers");
    EXPECT_EQ(pages.count(), count) << "no tab added";
}

// --- Closing and drops ---

TEST_P(MainWindowFakeTest, NoCloseWhileBusyAndAQuestionOnlyWhenModified)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    map->SetModified(true);
    m.SetProgressMode(true);
    m.ShowProgress(20);
    ASSERT_TRUE(m.IsBusy());
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_TRUE(boxes.empty()) << Boxes();
    EXPECT_EQ(m.MapPages().TabCount(), 1);

    m.SetProgressMode(false);
    boxAnswer = IDCANCEL;
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(m.MapPages().TabCount(), 1);

    map->SetModified(false);
    boxes.clear();
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_TRUE(boxes.empty()) << Boxes();
    EXPECT_EQ(m.MapPages().TabCount(), 0);
}

TEST_P(MainWindowFakeTest, DroppedDocumentsOpenUnlessBusy)
{
    const std::string file = MakeDocument("dropped.mpd");
    TfrmMain &m = Start();
    auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file)), QUrl("https://example.org/x.mpd")});
        return m.FilesDropped(data);
    };
    m.SetProgressMode(true);
    m.ShowProgress(0);
    EXPECT_FALSE(drop());
    EXPECT_EQ(m.MapPages().TabCount(), 1);
    m.SetProgressMode(false);
    EXPECT_TRUE(drop());
    EXPECT_EQ(m.MapPages().TabCount(), 2) << Boxes();
    EXPECT_EQ(ActiveDocument(), file);

    // A name beyond ASCII opens by the file system's own bytes.
    const std::string accented = MakeDocument("Caf\u00e9 \u2013 plan.mpd");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(accented))});
    EXPECT_TRUE(m.FilesDropped(data));
    EXPECT_EQ(m.MapPages().TabCount(), 3) << Boxes();
    EXPECT_EQ(ActiveDocument(), accented);
    EXPECT_TRUE(boxes.empty()) << Boxes();
    // The caption and the recent-file menu show the name as it is.
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Orvane Standard   ") + QString::fromStdString(accented));
    ASSERT_FALSE(m.RecentFiles().Items().empty());
    EXPECT_TRUE(
        m.RecentFiles().Items().front()->text().endsWith(QString::fromUtf8("Caf\u00e9 \u2013 plan.mpd")))
        << m.RecentFiles().Items().front()->text().toStdString();
}

// --- Launchers and commands ---

TEST_P(MainWindowFakeTest, LaunchersRunTheirRegistryCommandElseSayWhy)
{
    TfrmMain &m = Start();
    m.InvokeTool(36);
    ASSERT_EQ(launches.size(), 1u);
    const ShellLaunch &open = launches[0];
    EXPECT_TRUE(open.program == Global().LocalDataFolder() ||
                std::find(open.arguments.begin(), open.arguments.end(), Global().LocalDataFolder()) !=
                    open.arguments.end());

    // Without a checker configured its command is off; asked anyway, it
    // says why.
    launches.clear();
    EXPECT_FALSE(m.IsCommandEnabled(63));
    m.CheckUpdates();
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], "Unable to launch Update Checker ().");
    EXPECT_TRUE(launches.empty());

    boxes.clear();
    Global().AppKey().WriteString("Update Program", "/bin/true");
    EXPECT_TRUE(m.IsCommandEnabled(63));
    m.CheckUpdates();
    EXPECT_TRUE(boxes.empty()) << Boxes();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "/bin/true");

    // A checker that is not where the setting says: its path is told as
    // the user wrote it, letters beyond ASCII included.
    launches.clear();
    Global().AppKey().WriteString("Update Program", Path("Mise \u00e0 jour/checker"));
    m.CheckUpdates();
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], "Unable to launch Update Checker (" +
                            PathToWindows1252(Path("Mise \u00e0 jour/checker")) + ").");
    EXPECT_NE(boxes[0].find("Mise \xE0 jour"), std::string::npos) << boxes[0];
    EXPECT_TRUE(launches.empty());
    boxes.clear();

    // The support form answers Cancel: nothing starts.
    launches.clear();
    m.VornSupport();
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(boxes.empty()) << Boxes();

    // The manual ships with the program: found whatever the folders, and
    // opened by the desktop's viewer.
    ASSERT_TRUE(m.IsCommandEnabled(61));
    m.InvokeTool(61);
    EXPECT_TRUE(boxes.empty()) << Boxes();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "xdg-open");
    ASSERT_EQ(launches[0].arguments.size(), 1u);
    const std::string manual = launches[0].arguments[0];
    EXPECT_EQ(manual, std::string(EDITOR_BUILD_COMMON_DATA_DIR) + kUserManualFile);
    QFile file(QString::fromStdString(manual));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char *topic :
         {"Opening a map", "Drawing", "Selecting", "Undo and redo", "Saving", "Measuring"})
        EXPECT_TRUE(html.contains(topic)) << topic;

    // A manual named in the settings that is not there: off, and asked
    // anyway, the message names it.
    launches.clear();
    Global().AppKey().WriteString("UserManual", "Gone.html");
    EXPECT_FALSE(m.IsCommandEnabled(61));
    m.UserManual();
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], "Unable to open User Manual (" + Global().CommonDataFolder() + "Gone.html).");
}

// Resetting the settings (tool 7, Ctrl+Shift+Home) deletes the editor's key
// on Yes only; a settings file that cannot be written is told, not passed
// over as a reset done.
TEST_P(MainWindowFakeTest, ResettingTheSettingsDeletesThemOrSaysWhyNot)
{
    TfrmMain &m = Start();
    const QString file = QString::fromStdString(Path("registry/HKEY_CURRENT_USER.reg"));
    const auto fileHasMarker = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("ResetMarker");
    };
    const std::string question = "You are about to reset all application settings to their original values.\r"
                                 "(This is not fully effective until Orvane is restarted).\r\r"
                                 "Is this what you want to do?";
    const std::string refused = "The application settings could not be reset: the settings file could not be "
                                "written.";
    struct Case {
        const char *name;
        int answer;
        bool writable;
        bool deleted;
    };
    const Case cases[] = {
        {"No keeps them", IDNO, true, false},
        {"Yes deletes them", IDYES, true, true},
        {"Yes with a settings file that cannot be written", IDYES, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Global().SettingsKey().WriteString("ResetMarker", "1"));
        ASSERT_TRUE(fileHasMarker());
        if (!c.writable)
            ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file)); // a folder where the file goes
        boxes.clear();
        boxAnswer = c.answer;
        m.InvokeTool(7);
        std::vector<std::string> expected{question};
        if (!c.writable)
            expected.push_back(refused);
        EXPECT_EQ(boxes, expected) << Boxes();
        if (c.writable) {
            EXPECT_EQ(fileHasMarker(), !c.deleted);
            EXPECT_EQ(Global().AppKey().KeyExists(), !c.deleted);
        } else {
            ASSERT_TRUE(QDir(file).removeRecursively());
        }
    }
}

// The manual or the folder of the log files with the desktop unable to show
// it: xdg-open (a stand-in on the path, as the real one ends when no browser
// or file manager is installed) ends with an error some time after the
// launch, and the user is told, with the path.
TEST_P(MainWindowFakeTest, TheManualOrLogFolderThatNoProgramCanShowIsToldWithItsPath)
{
    TfrmMain &m = Start();
    const std::string bin = Path("bin");
    std::filesystem::create_directories(bin);
    const std::string opener = bin + "/xdg-open";
    struct Case {
        const char *name;
        uint8_t tool; // 61 the manual, 36 the folder of the log files
        const char *script;
        std::string box; // empty: none
    };
    const std::string manual = std::string(EDITOR_BUILD_COMMON_DATA_DIR) + kUserManualFile;
    const char *const noProgram = "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    const Case cases[] = {
        {"no browser", 61, noProgram,
         "Unable to open User Manual (" + manual +
             "): no program to show it is installed (a web browser is needed)."},
        {"the viewer fails", 61, "exit 4\n",
         "Unable to open User Manual (" + manual + "): the program that shows it failed."},
        {"shown", 61, "exit 0\n", ""},
        {"no file manager", 36, noProgram,
         "Unable to open the folder of the log files (" + Global().LocalDataFolder() +
             "): no program to show it is installed (a file manager is needed)."},
        {"the folder shown", 36, "exit 0\n", ""},
    };
    const char *path = getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    SetShellLaunchHook({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream script(opener, std::ios::trunc);
            // The last line tells the test that it ran.
            script << "#!/bin/sh\n"
                   << "touch \"" << bin << "/ran\"\n"
                   << c.script;
        }
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        std::filesystem::remove(bin + "/ran");
        boxes.clear();
        m.InvokeTool(c.tool);
        // Until the stand-in has run and its end has been heard.
        QElapsedTimer clock;
        clock.start();
        const auto heard = [&] {
            if (!boxes.empty())
                return true;
            if (!std::filesystem::exists(bin + "/ran"))
                return false;
            for (const QProcess *p : m.findChildren<QProcess *>())
                if (p->state() != QProcess::NotRunning)
                    return false;
            return true;
        };
        while (!heard() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << Boxes();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << Boxes();
        EXPECT_EQ(boxes[0], c.box);
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_P(MainWindowFakeTest, CommandsWithoutAnActionAreDisabledEverywhere)
{
    TfrmMain &m = Start();
    // No menu or tool bar the editor builds holds a command without an
    // action, and the catalogue's index leaves them out, so no stored layout
    // can; the walk below still has to find them grey should one show, so
    // the main bar is laid out again with the two of them the catalogue has
    // a button for (the device link and Simplify) at its end.
    ASSERT_NE(m.MainLitePanel(), nullptr);
    std::vector<uint8_t> bar;
    for (TToolBtnLite *b : m.MainLitePanel()->findChildren<TToolBtnLite *>())
        bar.push_back(b->Id);
    for (uint8_t id : {9, 123}) {
        ASSERT_FALSE(IsToolBuilt(id)) << int(id);
        bar.push_back(id);
    }
    m.MainLitePanel()->AddButtons(bar);
    m.SetButtonStates();
    // Every menu item, tool button and lite button of a command without an
    // action is grey; the others follow their rules.
    int unbuilt = 0;
    for (QObject *o : m.findChildren<QObject *>()) {
        const uint8_t id = ToolIdOf(o);
        if (id == 0 || IsToolBuilt(id))
            continue;
        ++unbuilt;
        if (auto *action = dynamic_cast<QAction *>(o)) {
            EXPECT_FALSE(action->isEnabled()) << int(id) << " " << action->text().toStdString();
        } else if (auto *button = dynamic_cast<QWidget *>(o)) {
            EXPECT_FALSE(button->isEnabled()) << int(id);
        }
    }
    // The walk met the two buttons put on the bar.
    EXPECT_EQ(unbuilt, 2);
    QMenu *file = MenuNamed("File");
    EXPECT_TRUE(Item(file, 15)->isEnabled()) << "page setup";
    for (uint8_t id : {16, 17})
        EXPECT_TRUE(Item(file, id)->isEnabled()) << "printing, " << int(id);
    QMenu *import = Item(file, 18)->menu();
    ASSERT_NE(import, nullptr);
    for (uint8_t id : {20, 22, 24, 26})
        EXPECT_TRUE(Item(import, id)->isEnabled()) << "DXF, land-parcel, raster and CSV imports, " << int(id);
    EXPECT_TRUE(Item(import, 21)->isEnabled()) << "shapefile import";
    // The line-work import, Diagnostics and the map expert with a map open:
    // the commands, and their items wherever they show.
    for (uint8_t id : {27, 202, 216})
        EXPECT_TRUE(m.IsCommandEnabled(id)) << int(id);
    int expertItems = 0;
    for (QAction *a : m.findChildren<QAction *>())
        if (const uint8_t id = ToolIdOf(a); id == 202 || id == 216) {
            ++expertItems;
            EXPECT_TRUE(a->isEnabled()) << int(id) << " " << a->text().toStdString();
        }
    EXPECT_GT(expertItems, 0);
    EXPECT_TRUE(Item(import, 23)->isEnabled()) << "map document import";
    QMenu *exports = Item(file, 30)->menu();
    ASSERT_NE(exports, nullptr);
    for (uint8_t id : {31, 32, 33})
        EXPECT_TRUE(Item(exports, id)->isEnabled()) << "DXF, shapefile and raster exports, " << int(id);
    EXPECT_TRUE(Item(exports, 35)->isEnabled());
    EXPECT_TRUE(Item(MenuNamed("Options"), 65)->isEnabled()) << "options";
    EXPECT_TRUE(Item(MenuNamed("Help"), 64)->isEnabled()) << "about box";
    EXPECT_FALSE(Item(MenuNamed("Help"), 63)->isEnabled()) << "no update checker configured";
    EXPECT_TRUE(Item(MenuNamed("Help"), 61)->isEnabled()) << "the manual ships";

    // Neither a shortcut nor a direct call runs one; Ctrl+Shift+D names the
    // debug dialogue, which shows in debug mode only.
    const int dialogsBefore = fileDialogs;
    EXPECT_EQ(m.FormKeyDown('D', Qt::ControlModifier | Qt::ShiftModifier), 0);
    m.InvokeTool(9); // the device link
    EXPECT_EQ(fileDialogs, dialogsBefore);
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowFakeTest, MenuSeparatorsHaveNoCaption)
{
    Start();
    int separators = 0;
    for (QAction *top : main->menuBar()->actions())
        for (QAction *a : top->menu()->actions())
            if (a->isSeparator()) {
                ++separators;
                EXPECT_EQ(a->text(), "") << top->text().toStdString();
            }
    EXPECT_GT(separators, 5);
}

TEST_P(MainWindowFakeTest, ImportsAndExportsThatAreCancelledChangeNothing)
{
    TfrmMain &m = Start();
    const int32_t before = m.CurrentMap()->Control().MapObjects().Count();
    EXPECT_FALSE(m.Import("DXFLib"));
    EXPECT_EQ(fileDialogs, 1) << Boxes();
    EXPECT_FALSE(m.ImportKRT("MPD5"));
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_FALSE(m.Export("SHPLib"));
    EXPECT_FALSE(m.Import("NoSuchLib"));
    EXPECT_EQ(m.CurrentMap()->Control().MapObjects().Count(), before);
    EXPECT_EQ(Global().ConvertersKey().GetString("Current Export", ""), "");
    EXPECT_FALSE(m.ExportKRT("DXF"));
    EXPECT_EQ(Global().ConvertersKey().GetString("Current Export", ""), "DXF");
}

// --- Customising the tool bars ---

// A right click on the fixed main tool bar, on its face or on a button, turns
// to the standard panels with the same buttons and customises them; a right
// click on the panel ends it. The layout made is kept at the next start.
TEST_P(MainWindowFakeTest, ARightClickOnTheToolBarCustomisesIt)
{
    const auto rightClick = [](QWidget *w, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    };
    const auto idsOf = [](const std::vector<int> &positions) {
        std::vector<uint8_t> ids;
        for (int p : positions)
            ids.push_back(TfrmButtons::ToolOfIndex(p));
        return ids;
    };
    struct Case {
        const char *where;
        bool onAButton;
    };
    for (const Case c : {Case{"the bar's face", false}, Case{"a button", true}}) {
        SCOPED_TRACE(c.where);
        Global().ToolbarsKey().DeleteValue("Toolbar0");
        TfrmMain &m = Start();
        TToolPanelLite *lite = m.MainLitePanel();
        ASSERT_NE(lite, nullptr);
        ASSERT_TRUE(lite->isVisibleTo(&m));
        EXPECT_EQ(lite->toolTip().toStdString(), kCustomisePanelsHint);
        const std::string fixed = Global().ToolbarsKey().GetString("Toolbar0", "");
        ASSERT_EQ(fixed.substr(0, 2), "01");
        const QList<TToolBtnLite *> liteButtons = lite->findChildren<TToolBtnLite *>();
        ASSERT_FALSE(liteButtons.isEmpty());
        if (c.onAButton)
            rightClick(liteButtons.front(), liteButtons.front()->rect().center());
        else
            rightClick(lite, QPoint(lite->width() - 3, lite->height() / 2));

        ASSERT_NE(m.PanelMgr(), nullptr);
        EXPECT_TRUE(m.PanelMgr()->Customise());
        EXPECT_FALSE(lite->isVisibleTo(&m));
        TToolPanel *panel = m.MainPanel();
        ASSERT_TRUE(panel->isVisibleTo(&m));
        EXPECT_TRUE(panel->Customise());
        EXPECT_EQ(panel->toolTip(), "Right click to finish customising");
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(192, 192, 192));
        // The same buttons and dividers, now a standard panel's.
        const std::string standard = Global().ToolbarsKey().GetString("Toolbar0", "");
        EXPECT_EQ(standard, "00" + fixed.substr(2));
        std::vector<uint8_t> shown;
        for (QWidget *control : panel->Controls())
            shown.push_back(dynamic_cast<TToolBtn *>(control) ? static_cast<TToolBtn *>(control)->Id : 0);
        EXPECT_EQ(shown, idsOf(CataloguePositionsOfString(fixed, 2)));
        // The catalogue form to drag from.
        bool formShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            formShown = formShown || (w->isVisible() && w->windowTitle() == "Customise Toolbars");
        EXPECT_TRUE(formShown);

        // A button dropped on the disposal panel, then a right click on the
        // panel: customising ends and the layout is saved.
        panel->Remove(panel->Controls().front());
        rightClick(panel, QPoint(panel->width() - 3, panel->height() / 2));
        EXPECT_FALSE(m.PanelMgr()->Customise());
        EXPECT_FALSE(panel->Customise());
        const std::string saved = Global().ToolbarsKey().GetString("Toolbar0", "");
        EXPECT_EQ(saved, "00" + fixed.substr(4));

        // The next start keeps it and builds the standard panels.
        main.reset();
        TfrmMain &again = Start();
        EXPECT_EQ(Global().ToolbarsKey().GetString("Toolbar0", ""), saved);
        ASSERT_NE(again.PanelMgr(), nullptr);
        EXPECT_FALSE(again.MainLitePanel()->isVisibleTo(&again));
        EXPECT_EQ(again.MainPanel()->Controls().size(), shown.size() - 1);
        main.reset();
    }
}

// While the tool bars are customised every button stays enabled, so that it
// can be dragged, whatever its command does meanwhile; when customising
// ends each button shows its command's state, one dropped meanwhile too.
TEST_P(MainWindowFakeTest, CustomisedButtonsShowTheirCommandsStatesWhenCustomisingEnds)
{
    TfrmMain &m = Start();
    ASSERT_NE(m.CurrentMap(), nullptr);
    m.CustomiseToolBars();
    ASSERT_NE(m.PanelMgr(), nullptr);
    ASSERT_TRUE(m.PanelMgr()->Customise());
    TToolPanel *panel = m.MainPanel();
    // Copy has nothing selected to copy: its command is disabled.
    ASSERT_FALSE(m.IsCommandEnabled(54));
    auto *dropped = dynamic_cast<TToolBtn *>(panel->Append(54));
    ASSERT_NE(dropped, nullptr);
    m.SetButtonStates();
    const auto buttons = [panel] {
        std::vector<TToolBtn *> all;
        for (QWidget *control : panel->Controls())
            if (auto *button = dynamic_cast<TToolBtn *>(control))
                all.push_back(button);
        return all;
    };
    for (TToolBtn *button : buttons())
        EXPECT_TRUE(button->isEnabled()) << "tool " << int(button->Id) << " while customising";

    m.PanelMgr()->ToggleCustomise();
    int enabled = 0, disabled = 0;
    for (TToolBtn *button : buttons()) {
        EXPECT_EQ(button->isEnabled(), m.IsCommandEnabled(button->Id)) << "tool " << int(button->Id);
        ++(button->isEnabled() ? enabled : disabled);
    }
    EXPECT_FALSE(dropped->isEnabled());
    EXPECT_GT(enabled, 0);
    EXPECT_GT(disabled, 1);
}

// --- Stored strings of the wrong form ---

TEST_P(MainWindowFakeTest, BadStoredMenuAndToolbarStringsAreSkipped)
{
    TfrmMain &m = Create();
    Global().MenusKey().WriteString("Tasks", "ZZ29047F2");
    Global().MenusKey().WriteString("Edit", "1");
    Global().MenusKey().WriteString("Import", "G1");
    Global().ToolbarsKey().WriteString("Toolbar0", "01ZZ0708XY");
    m.BuildMenus();
    m.BuildToolBars();
    EXPECT_EQ(ItemIds(MenuNamed("Tasks")), (std::vector<uint8_t>{TfrmButtons::ToolOfIndex(0x29)}));
    EXPECT_TRUE(MenuNamed("Edit")->actions().isEmpty());
    ASSERT_NE(m.MainLitePanel(), nullptr);
    std::vector<uint8_t> ids;
    for (TToolBtnLite *b : m.MainLitePanel()->findChildren<TToolBtnLite *>())
        ids.push_back(b->Id);
    std::sort(ids.begin(), ids.end());
    std::vector<uint8_t> expected = {TfrmButtons::ToolOfIndex(7), TfrmButtons::ToolOfIndex(8)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

TEST_P(MainWindowFakeTest, StoredValuesOfTheWrongKindGiveTheDefaults)
{
    Global().SettingsKey().WriteString("Units", "7428");
    Global().SettingsKey().WriteString("Tabs", "96");
    Global().SettingsKey().WriteString("PanelWidth", "wide");
    TfrmMain &m = Start();
    ASSERT_NE(m.CurrentMap(), nullptr);
    EXPECT_EQ(m.CurrentMap()->GetUnits(kLengthUnitKind), 4);
    EXPECT_EQ(m.CurrentMap()->GetUnits(kAreaUnitKind), 29);
    EXPECT_EQ(m.ToolPages().count(), 1);
}

// An installed document as the main window opens it: the checks of the
// layers, the grid and the line styles, a raster moved into the raster
// library replaced on its layer, a missing one asked about, and nothing left
// to save; then the Options dialog's Page Setup and a shortcut it stores,
// used.
TEST_P(MainWindowTest, AnInstalledDocumentOpensAsTheChecksSay)
{
    if (GetParam() == ControlKind::Fake)
        GTEST_SKIP() << "the real control's documents are what users open";
    boxAnswer = IDYES;
    std::filesystem::create_directories(Path("pictures"));
    std::filesystem::create_directories(Path("library"));
    auto picture = [](const std::string &path) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        ASSERT_TRUE(img.save(QString::fromStdString(path), "PNG"));
    };
    const std::string file = Path("fixture.mpd");
    int32_t picturesLayerNumber = 0;
    {
        QWidget tab;
        TPMap map(&tab, kMapCtrlClsid);
        map.SetSectorValue(2, 5, "stored value");
        const IKrtObject pen = map.GetLayerByNumber(kPenParkingLayer);
        ASSERT_TRUE(pen);
        const IKrtLayer pl = pen.Layer();
        pl.PutName("Pen Parking"); // an ordinary blank
        pen.PutLayer(pl);
        if (!map.GetLayerByNumber(0))
            map.NewLayer("Zero", 0);
        map.NewLayer("_Internal", 65536 + 8 * 256 + 1);
        map.NewLayer("_Kept", 65536 + 4 * 256 + 7);
        const IKrtObject styled = map.NewLayer("Styled", 0);
        const IKrtLayer sl = styled.Layer();
        const IKrtLineStyle ls = sl.LineStyle();
        ls.PutStyle(30);
        sl.PutLineStyle(ls);
        styled.PutLayer(sl);
        const IKrtObject pictures = map.NewLayer("Pictures", 0);
        picturesLayerNumber = pictures.Layer().Number();
        for (const char *name : {"moved.png", "missing.png"}) {
            picture(Path("pictures/") + name);
            const IKrtRaster r = IKrtRaster::New();
            r.PutFileName(Path("pictures/") + name);
            ASSERT_TRUE(map.AddRasterOnLayer(r, pictures)) << name;
        }
        ASSERT_TRUE(map.Save(file));
    }
    std::filesystem::rename(Path("pictures/moved.png"), Path("library/moved.png"));
    std::filesystem::remove(Path("pictures/missing.png"));
    Global().AppKey().WriteString("RasterLib", Path("library"));

    Start({file});
    TPMap *map = main->CurrentMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->FileName, file);

    // The moved raster was replaced on its layer; the missing one asked.
    EXPECT_EQ(fileDialogs, 1);
    const auto asked = std::count_if(boxes.begin(), boxes.end(), [](const std::string &b) {
        return b.find("has been deleted, moved or renamed.") != std::string::npos;
    });
    EXPECT_EQ(asked, 1);
    std::vector<std::string> rasters;
    TMapEnumerator e(map->Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.ObjectType() == otRaster) {
            rasters.push_back(o.Raster().FileName());
            EXPECT_EQ(map->Control().MapLayers().Item(o.hLayer()).Layer().Number(), picturesLayerNumber);
        }
    std::sort(rasters.begin(), rasters.end());
    EXPECT_EQ(rasters, (std::vector<std::string>{Path("library/moved.png"), Path("pictures/missing.png")}));

    // The layers as the checks leave them.
    const IKrtObject pen = map->GetLayerByNumber(kPenParkingLayer);
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen.Layer().Name(), kPenParkingName);
    EXPECT_TRUE(map->GetLayerByName("Pen Parking")) << "the old layer 99 became a user layer";
    EXPECT_GE(map->GetLayerByName("Pen Parking").Layer().Number(), 100);
    EXPECT_TRUE(map->GetLayerByName("Raster Layer"));
    EXPECT_EQ(map->GetLayerByName("_Kept").Layer().Number(), 65536 + 4 * 256 + 7);
    EXPECT_EQ(map->GetLayerByName("Styled").Layer().LineStyle().Style(), 17);
    EXPECT_EQ(map->GetSectorValue(2, 5), "stored value");
    EXPECT_NE(map->GridSystem(), 255);
    EXPECT_FALSE(map->IsModified()) << "the installation leaves nothing to save";

    // The layer list shows no row without a name and the page outline by
    // its caption.
    TLayerListModel &list = main->LayerList().Model();
    for (int i = 0; i < list.RowCount(); ++i) {
        const std::string text = list.LookOf(i).Text;
        EXPECT_FALSE(text.empty()) << "row " << i;
        EXPECT_NE(text.find("__PAGE__"), 0u);
        EXPECT_EQ(text.find('\t'), std::string::npos) << text;
    }

    // Page Setup through tool 15: the dialog's Ok applies a new margin.
    SetModalDialogHook([](QDialog &d, int) {
        auto *options = dynamic_cast<TfrmOptions *>(&d);
        if (!options)
            return int(IDCANCEL);
        EXPECT_EQ(options->Model().Current, opPageSetup);
        options->Model().Page.Top = "2.50";
        options->Model().ValueChanged();
        EXPECT_TRUE(options->Model().Apply());
        return int(IDOK);
    });
    main->InvokeTool(15);
    EXPECT_EQ(map->GetPage().MarginTop() / 10, 25);

    // A shortcut stored on the Shortcuts page runs its tool: Ctrl+7 for Theme
    // Mode.
    SetModalDialogHook([](QDialog &d, int) {
        auto *options = dynamic_cast<TfrmOptions *>(&d);
        if (!options)
            return int(IDCANCEL);
        TOptionsModel &m = options->Model();
        m.Current = opShortcuts;
        m.Activate();
        m.SelectGroup(1); // the layer tools
        const auto it = std::find(m.Functions.begin(), m.Functions.end(), uint8_t(153));
        EXPECT_NE(it, m.Functions.end());
        m.SelectFunction(int(it - m.Functions.begin()));
        m.KeyPressed(Qt::ControlModifier, '7');
        EXPECT_TRUE(m.Apply());
        return int(IDOK);
    });
    main->InvokeTool(65);
    SetModalDialogHook({});
    ASSERT_EQ(main->LayerList().Mode(), 1);
    main->FormKeyDown('7', Qt::ControlModifier);
    EXPECT_EQ(main->LayerList().Mode(), 2);
}

// The geodetic library is traced as it is made, and the grid file found
// beside it is a note of its own.
TEST_P(MainWindowFakeTest, TheGridCorrectionFileFoundAtStartIsANote)
{
    // The editor's folders in a folder of the test's own: other tests read
    // the build's common data folder meanwhile.
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    const ScopedVariable moved(kEditorFoldersVariable, folders.path().toLocal8Bit().constData());
    const std::string common = Global().CommonDataFolder();
    ASSERT_FALSE(common.empty());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(common)));
    // An empty file is an incomplete one: the library keeps its coarse
    // correction, as without a file.
    ASSERT_TRUE(QFile(QString::fromStdString(PathJoin(common, "OSTN02.dat"))).open(QIODevice::WriteOnly));
    Start();
    ASSERT_NE(Global().Tracer(), nullptr);
    // The kind of a line is the last mark before its (indented) text.
    auto kindOf = [](const std::string &text) {
        for (const std::string &line : Global().Tracer()->Model().Lines()) {
            const size_t at = line.find(text);
            if (at == std::string::npos)
                continue;
            const size_t mark = line.find_last_not_of(' ', at - 1);
            return mark == std::string::npos ? '?' : line[mark];
        }
        return '-';
    };
    EXPECT_EQ(kindOf("OSTN02 data available"), '|');
    // A plain line: its last mark is the elapsed time's last digit.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(kindOf("Creating Geodetic Library"))));
}

INSTANTIATE_TEST_SUITE_P(Controls, MainWindowTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, MainWindowFakeTest, ::testing::Values(ControlKind::Fake), KindName);

} // namespace

namespace {

class MainWindowRealTest : public MainWindowTest {
protected:
    // New maps in centimetres at 1:2500, as the program's templates are.
    bool CentimetreTemplateWritten()
    {
        QWidget tab;
        TPMap page(&tab, ClassOf(GetParam()));
        page.Control().UnitsSet(1, 3);
        page.Control().UnitsSet(2, 3);
        page.SetPageScale(2500.0);
        return page.Save(Path("folders/common/") + kEditorFolderTail + "P.mpd");
    }
};
INSTANTIATE_TEST_SUITE_P(Real, MainWindowRealTest, ::testing::Values(ControlKind::Real), KindName);

// A press and release of the left button at a point of the map's window.
void ClickMap(TPMap &map, QPoint at)
{
    QWidget *w = map.Widget();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

TEST_P(MainWindowRealTest, SelectingAnObjectLeavesTheMapUnmodified)
{
    TfrmMain &m = Start();
    m.resize(1100, 800);
    m.show();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    QApplication::processEvents();
    // A polygon over the middle of the window.
    const IKrtPoint window = IKrtPoint::New(), a = IKrtPoint::New(), b = IKrtPoint::New();
    QWidget *w = map->Widget();
    const QPoint centre(w->width() / 2, w->height() / 2);
    window.Putx(centre.x() - 100);
    window.Puty(centre.y() - 100);
    map->Control().WindowToMap(window, a);
    window.Putx(centre.x() + 100);
    window.Puty(centre.y() + 100);
    map->Control().WindowToMap(window, b);
    const IKrtPoly poly = IKrtPoly::New();
    for (auto [x, y] : {std::pair{a.x(), a.y()}, {b.x(), a.y()}, {b.x(), b.y()}, {a.x(), b.y()}})
        poly.Points().AddXY(x, y);
    poly.PutIsPolyline(false);
    const IKrtObject added = map->AddPoly(poly, map->GetActiveLayer());
    ASSERT_TRUE(added);
    map->SetModified(false);
    map->SetModified(false);

    m.InvokeTool(166); // the selection tool
    ClickMap(*map, centre);
    QApplication::processEvents();
    EXPECT_EQ(map->SelectedCount(), 1);
    EXPECT_FALSE(map->IsModified());
    // A second click on it, and the tab's caption asks nothing on closing.
    ClickMap(*map, centre);
    QApplication::processEvents();
    EXPECT_FALSE(map->IsModified());
    EXPECT_TRUE(m.Documents().CloseMap(""));
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowRealTest, CopyPageCopiesThePrintableAreaIntoANewTab)
{
    ASSERT_TRUE(CentimetreTemplateWritten());
    TfrmMain &m = Start();
    TPMap *source = m.CurrentMap();
    ASSERT_NE(source, nullptr);
    const PageFixture f = BuildPageFixture(*source);
    ASSERT_TRUE(IsToolBuilt(59));
    ASSERT_TRUE(m.IsCommandEnabled(59));
    m.InvokeTool(59);
    TPMap *target = m.CurrentMap();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, source) << "the copy has a tab of its own";
    EXPECT_TRUE(target->IsModified()) << "closing the copy asks to save it";
    EXPECT_FALSE(m.InProgressMode());
    CheckPageCopy(*source, *target, f, GetParam());
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowRealTest, PurgeRemovesTheLayersOfTheMapItAskedAbout)
{
    // The question lets pending messages run: a click on another tab that
    // comes in then does not turn the purge onto that tab's map.
    TfrmMain &m = Start();
    TPMap *asked = m.CurrentMap();
    ASSERT_NE(asked, nullptr);
    ASSERT_TRUE(asked->NewLayer("Empty here", 0));
    m.Documents().InstallMap(MakeDocument("other.mpd"));
    TMapPageControl &pages = m.MapPages();
    ASSERT_EQ(pages.TabCount(), 2);
    TPMap *other = pages.Tab(1)->Info().Map();
    ASSERT_TRUE(other->NewLayer("Empty there", 0));
    pages.setCurrentIndex(0);
    ASSERT_EQ(m.CurrentMap(), asked);
    const int askedEmpty = asked->PurgeEmptyLayers(false), otherEmpty = other->PurgeEmptyLayers(false);
    ASSERT_GE(askedEmpty, 1);
    ASSERT_GE(otherEmpty, 1);
    const auto fixtureHook = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r.text);
        QMetaObject::invokeMethod(
            qApp, [&pages] { pages.setCurrentIndex(1); }, Qt::QueuedConnection);
        QApplication::processEvents();
        return IDYES;
    });
    m.PurgeLayers();
    SetMessageBoxHook(fixtureHook);
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(m.CurrentMap(), other) << "the click came in";
    EXPECT_EQ(asked->PurgeEmptyLayers(false), 0);
    EXPECT_EQ(other->PurgeEmptyLayers(false), otherEmpty) << "the other map keeps its layers";
}

// Purging several empty layers is one step of the layer removal: one Undo
// brings every layer back, saved as before, and one Redo takes them away
// again.
TEST_P(MainWindowRealTest, PurgingSeveralEmptyLayersIsOneUndoStep)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    for (const char *name : {"Empty North", "Empty South", "Empty West"})
        ASSERT_TRUE(map->NewLayer(name, 0));
    const int empty = map->PurgeEmptyLayers(false);
    ASSERT_GE(empty, 3);
    const auto saved = [map, this](const char *name) {
        const std::string file = Path(name);
        EXPECT_TRUE(map->Save(file)) << name;
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = saved("before.mpd");
    const auto steps = [map] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t stepsBefore = steps();

    boxAnswer = IDYES;
    m.InvokeTool(163);
    ASSERT_EQ(map->PurgeEmptyLayers(false), 0);
    EXPECT_EQ(steps(), stepsBefore + 1) << "one step for the whole purge";
    EXPECT_EQ(map->NextUndoCode, 102);
    const QByteArray purged = saved("purged.mpd");

    map->RunCommand(459);
    EXPECT_EQ(map->PurgeEmptyLayers(false), empty) << "every layer back";
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_EQ(map->NextRedoCode, 102);
    EXPECT_EQ(SavedMapDifference(saved("undone.mpd"), before), "");

    map->RunCommand(461);
    EXPECT_EQ(map->PurgeEmptyLayers(false), 0);
    EXPECT_EQ(SavedMapDifference(saved("redone.mpd"), purged), "");
}

// Posts a left press and release on the tab of the index, as a click
// waiting in the queue.
void PostTabClick(TMapPageControl &pages, int index)
{
    TMapTabBar &bar = pages.Bar();
    const QPoint at = bar.tabRect(index).center() + QPoint(bar.tabRect(index).width() / 4, 0);
    QApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at),
                                                  bar.mapToGlobal(QPointF(at)), Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                  bar.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                                                  Qt::NoModifier));
}

TEST_P(MainWindowRealTest, ACommandGoesOnWithItsMapWhileAClickOnAnotherTabWaits)
{
    // A command taken in its turn (as a tool button's) asks its question;
    // the click on another tab that comes meanwhile has its turn after it,
    // and the command acted on the map it came for.
    TfrmMain &m = Start();
    m.show();
    TPMap *asked = m.CurrentMap();
    ASSERT_NE(asked, nullptr);
    ASSERT_TRUE(asked->NewLayer("Empty here", 0));
    m.Documents().InstallMap(MakeDocument("other.mpd"));
    TMapPageControl &pages = m.MapPages();
    ASSERT_EQ(pages.TabCount(), 2);
    TPMap *other = pages.Tab(1)->Info().Map();
    ASSERT_TRUE(other->NewLayer("Empty there", 0));
    pages.setCurrentIndex(0);
    ASSERT_EQ(m.CurrentMap(), asked);
    const int otherEmpty = other->PurgeEmptyLayers(false);
    ASSERT_GE(otherEmpty, 1);
    TPMap *currentAtQuestion = nullptr;
    const auto fixtureHook = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r.text);
        PostTabClick(pages, 1);
        QApplication::processEvents();
        currentAtQuestion = m.CurrentMap();
        return IDYES;
    });
    HandleInputInTurn(&m, [&m] { m.InvokeTool(163); });
    SetMessageBoxHook(fixtureHook);
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(currentAtQuestion, asked) << "the click waited";
    EXPECT_EQ(asked->PurgeEmptyLayers(false), 0);
    EXPECT_EQ(other->PurgeEmptyLayers(false), otherEmpty) << "the other map keeps its layers";
    for (int i = 0; i < 100 && InputPending(&m); ++i)
        QApplication::processEvents();
    EXPECT_EQ(m.CurrentMap(), other) << "the click had its turn";
    EXPECT_EQ(pages.currentIndex(), 1);
}

TEST_P(MainWindowRealTest, ACommandWhoseMapChangedAtItsTraceLineIsDropped)
{
    // Outside the input's turns (a tab made current from the code) the map
    // may change at the command's first trace line: neither map is then
    // acted on.
    TfrmMain &m = Start();
    TPMap *asked = m.CurrentMap();
    ASSERT_NE(asked, nullptr);
    ASSERT_TRUE(asked->NewLayer("Empty here", 0));
    m.Documents().InstallMap(MakeDocument("other.mpd"));
    TMapPageControl &pages = m.MapPages();
    TPMap *other = pages.Tab(1)->Info().Map();
    ASSERT_TRUE(other->NewLayer("Empty there", 0));
    pages.setCurrentIndex(0);
    const int askedEmpty = asked->PurgeEmptyLayers(false), otherEmpty = other->PurgeEmptyLayers(false);
    boxAnswer = IDYES;
    // 163 purges the main window's map, 174 is a map command the tools
    // send to their map's control.
    for (const uint8_t id : {uint8_t(163), uint8_t(174)}) {
        pages.setCurrentIndex(0);
        ASSERT_EQ(m.CurrentMap(), asked);
        const int32_t askedCommand = asked->Command, otherCommand = other->Command;
        QMetaObject::invokeMethod(
            qApp, [&pages] { pages.setCurrentIndex(1); }, Qt::QueuedConnection);
        m.InvokeTool(id);
        EXPECT_EQ(m.CurrentMap(), other);
        EXPECT_TRUE(boxes.empty()) << Boxes();
        EXPECT_EQ(asked->PurgeEmptyLayers(false), askedEmpty);
        EXPECT_EQ(other->PurgeEmptyLayers(false), otherEmpty);
        EXPECT_EQ(asked->Command, askedCommand) << int(id);
        EXPECT_EQ(other->Command, otherCommand) << int(id);
    }
}

TEST_P(MainWindowRealTest, AnImportGoesIntoTheMapCurrentAtTheCommand)
{
    // The open dialog lets pending events run: a tab made current then
    // neither takes the objects nor has its view, page or cleaning changed.
    TfrmMain &m = Start();
    TPMap *asked = m.CurrentMap();
    ASSERT_NE(asked, nullptr);
    m.Documents().InstallMap(MakeDocument("other.mpd"));
    TMapPageControl &pages = m.MapPages();
    TPMap *other = pages.Tab(1)->Info().Map();
    pages.setCurrentIndex(0);
    ASSERT_EQ(m.CurrentMap(), asked);
    const std::string drawing = Path("one line.dxf");
    {
        QFile file(QString::fromStdString(drawing));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nroads\n10\n0\n20\n0\n11\n100\n21\n50\n"
                   "0\nENDSEC\n0\nEOF\n");
    }
    const int32_t askedObjects = asked->Control().MapObjects().Count(),
                  otherObjects = other->Control().MapObjects().Count();
    const auto fixtureDialog =
        SetFileDialogHook([&](const FileDialogRequest &) -> std::optional<std::string> {
            QMetaObject::invokeMethod(
                qApp, [&pages] { pages.setCurrentIndex(1); }, Qt::QueuedConnection);
            QApplication::processEvents();
            return drawing;
        });
    TfrmCleaner *cleaned = nullptr;
    SetModalDialogHook([&](QDialog &d, int) {
        if (auto *dxf = dynamic_cast<TfrmImportDXF *>(&d)) {
            dxf->cmdImportClick();
            return int(IDOK);
        }
        return int(IDCANCEL);
    });
    struct CloseCleaner : QObject {
        TfrmCleaner **seen;
        explicit CloseCleaner(TfrmCleaner **s) : seen(s) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *c = dynamic_cast<TfrmCleaner *>(o)) {
                    *seen = c;
                    QMetaObject::invokeMethod(c, &QDialog::reject, Qt::QueuedConnection);
                }
            return false;
        }
    } closer(&cleaned);
    qApp->installEventFilter(&closer);
    const bool imported = m.Import("DXFLib");
    qApp->removeEventFilter(&closer);
    SetModalDialogHook({});
    SetFileDialogHook(fixtureDialog);
    EXPECT_TRUE(imported) << Boxes();
    EXPECT_EQ(m.CurrentMap(), other) << "the tab was made current meanwhile";
    EXPECT_GT(asked->Control().MapObjects().Count(), askedObjects) << "the line went into the map asked";
    EXPECT_EQ(other->Control().MapObjects().Count(), otherObjects);
    EXPECT_FALSE(other->IsModified());
    if (cleaned)
        EXPECT_EQ(cleaned->Map(), asked) << "the cleaner ran over the map imported into";
}

TEST_P(MainWindowRealTest, CopyPageCopiesIntoItsNewMapWhateverTabBecomesCurrent)
{
    // The command's trace lines and the making of the new map let pending
    // messages run: a click on another tab that was waiting makes that
    // tab's map current, and it is neither the page copied nor the place
    // for the copy.
    ASSERT_TRUE(CentimetreTemplateWritten());
    TfrmMain &m = Start();
    TPMap *source = m.CurrentMap();
    ASSERT_NE(source, nullptr);
    BuildPageFixture(*source);
    m.Documents().InstallMap(MakeDocument("other.mpd"));
    TMapPageControl &pages = m.MapPages();
    ASSERT_EQ(pages.TabCount(), 2);
    TPMap *other = pages.Tab(1)->Info().Map();
    const int32_t otherObjects = other->Control().MapObjects().Count();
    pages.setCurrentIndex(0);
    ASSERT_EQ(m.CurrentMap(), source);
    QMetaObject::invokeMethod(
        qApp, [&pages] { pages.setCurrentIndex(1); }, Qt::QueuedConnection);
    m.CopyPage();
    QApplication::processEvents();
    ASSERT_EQ(pages.TabCount(), 3);
    TPMap *copy = pages.Tab(2)->Info().Map();
    EXPECT_EQ(other->Control().MapObjects().Count(), otherObjects) << "nothing copied into the other map";
    EXPECT_FALSE(other->IsModified());
    EXPECT_GT(copy->Control().MapObjects().Count(), otherObjects) << "the copy went into the new map";
    EXPECT_TRUE(copy->IsModified());
    EXPECT_FALSE(m.InProgressMode());
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowRealTest, APageOnTheObjectsExtentMovesToTheViewAndStaysWithinTheCoordinates)
{
    TfrmMain &m = Start();
    m.resize(1100, 800);
    m.show();
    QApplication::processEvents();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    auto square = [map](int64_t left, int64_t bottom, int64_t side) {
        const IKrtPoly poly = IKrtPoly::New();
        for (auto [x, y] : {std::pair{left, bottom},
                            {left + side, bottom},
                            {left + side, bottom + side},
                            {left, bottom + side}})
            poly.Points().AddXY(int32_t(x), int32_t(y));
        poly.PutIsPolyline(false);
        return map->AddPoly(poly, map->GetActiveLayer());
    };
    auto pageOn = [map](int32_t x, int32_t y) {
        const IKrtPage page = map->GetPage();
        page.PutOriginX(x);
        page.PutOriginY(y);
        map->SetPage(page);
    };
    auto viewCentre = [map] {
        const TPoint c = map->ViewCentre();
        return std::pair<int64_t, int64_t>(c.x, c.y);
    };
    auto pageCentre = [map] {
        const IKrtPage page = map->GetPage();
        return std::pair<int64_t, int64_t>(int64_t(page.OriginX()) + page.Width() / 2,
                                           int64_t(page.OriginY()) + page.Height() / 2);
    };

    // A page of about 500 m across.
    map->SetPageScale(100000.0);
    ASSERT_GT(map->GetPage().Width(), 20000);

    // Placed by the user on none of the objects' edges: it stays.
    const IKrtObject first = square(1000000, 1000000, 400000);
    ASSERT_TRUE(first);
    map->SetCommand(mCmdViewAllObjects);
    QApplication::processEvents();
    pageOn(1000007, 1000011);
    m.RelocatePageOutline();
    EXPECT_EQ(map->GetPage().OriginX(), 1000007);
    EXPECT_EQ(map->GetPage().OriginY(), 1000011);
    // On the objects' left edge: the middle of the view (less the scroll
    // bars it shows, within a few pixels).
    pageOn(1000000, 1000011);
    m.RelocatePageOutline();
    const auto [vx, vy] = viewCentre();
    const auto [px, py] = pageCentre();
    const double pixel = std::abs(map->MapUnitsPerPixel());
    ASSERT_GT(pixel, 0);
    EXPECT_LE(double(std::abs(px - vx)), 12 * pixel);
    EXPECT_LE(double(std::abs(py - vy)), 12 * pixel);
    EXPECT_NE(map->GetPage().OriginX(), 1000000);

    // Objects at the lowest coordinates: the view's middle lies less than
    // half a page from the edge of the plane, and the page goes no further
    // than that edge (it does not come out at the other end).
    ASSERT_TRUE(map->DeleteObject(first));
    const IKrtObject low = square(int64_t(INT32_MIN) + 10, int64_t(INT32_MIN) + 10, 2000);
    ASSERT_TRUE(low);
    map->SetCommand(mCmdViewAllObjects);
    QApplication::processEvents();
    const IKrtRect bounds = map->Control().MapObjects().BoundingRectangle();
    pageOn(bounds.left(), bounds.top());
    m.RelocatePageOutline();
    const IKrtPage page = map->GetPage();
    EXPECT_LT(page.OriginX(), 0) << "the page came out at the other end of the plane";
    EXPECT_LT(page.OriginY(), 0) << "the page came out at the other end of the plane";
    EXPECT_LE(int64_t(page.OriginX()), int64_t(bounds.left()));
    EXPECT_LE(int64_t(page.OriginY()), int64_t(bounds.top()));
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_P(MainWindowRealTest, ImportsThatBringNothingLeaveThePageWhereItWas)
{
    TfrmMain &m = Start();
    m.resize(1100, 800);
    m.show();
    QApplication::processEvents();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    const IKrtPage before = map->GetPage();
    const std::pair<int32_t, int32_t> origin{before.OriginX(), before.OriginY()};
    // Cancelled, and refused by its dialog.
    const std::string notes = Path("notes.mpd");
    {
        QFile file(QString::fromStdString(notes));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n0\nEOF\n");
    }
    for (const std::optional<std::string> &chosen : {std::optional<std::string>(), std::optional(notes)}) {
        fileAnswer = chosen;
        EXPECT_FALSE(m.Import("DXFLib"));
        EXPECT_FALSE(m.Import("SHPLib"));
        // The map document converter refuses a file that is no document.
        EXPECT_FALSE(m.ImportKRT("MPD5"));
        const IKrtPage after = map->GetPage();
        EXPECT_EQ((std::pair<int32_t, int32_t>{after.OriginX(), after.OriginY()}), origin);
    }
    EXPECT_FALSE(map->IsModified());
}

// The DXF import takes the map's empty layers away with its own "Empty
// Layer", so a map of several empty layers holds fewer objects after an
// import that drew a line: the import still counts as one that brought
// something (the view shows all objects and the map cleaner follows).
TEST_P(MainWindowRealTest, AnImportThatPurgesMoreLayersThanItMakesStillCounts)
{
    TfrmMain &m = Start();
    TPMap *map = m.CurrentMap();
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < 4; ++i)
        map->NewLayer("Empty " + std::to_string(i), map->NextLayerNumber());
    const int32_t lines = [&] {
        int32_t n = 0;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            n += o.ObjectType() == otPolyline ? 1 : 0;
        return n;
    }();
    const int32_t objectsBefore = map->Control().MapObjects().Count();
    const std::string drawing = Path("one line.dxf");
    {
        QFile file(QString::fromStdString(drawing));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nroads\n10\n0\n20\n0\n11\n100\n21\n50\n"
                   "0\nENDSEC\n0\nEOF\n");
    }
    fileAnswer = drawing;
    bool cleaner = false;
    SetModalDialogHook([&](QDialog &d, int) {
        cleaner = cleaner || dynamic_cast<TfrmCleaner *>(&d);
        if (auto *dxf = dynamic_cast<TfrmImportDXF *>(&d)) {
            dxf->cmdImportClick();
            return int(IDOK);
        }
        return int(IDCANCEL);
    });
    // The cleaner shows itself: it is closed as soon as it is shown.
    struct CloseCleaner : QObject {
        bool shown = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *c = dynamic_cast<TfrmCleaner *>(o)) {
                    shown = true;
                    QMetaObject::invokeMethod(c, &QDialog::reject, Qt::QueuedConnection);
                }
            return false;
        }
    } closer;
    qApp->installEventFilter(&closer);
    const bool imported = m.Import("DXFLib");
    qApp->removeEventFilter(&closer);
    SetModalDialogHook({});
    cleaner = cleaner || closer.shown;
    EXPECT_LT(map->Control().MapObjects().Count(), objectsBefore) << "the empty layers were purged";
    int32_t after = 0;
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next())
        after += o.ObjectType() == otPolyline ? 1 : 0;
    ASSERT_EQ(after, lines + 1) << Boxes();
    EXPECT_TRUE(imported);
    EXPECT_TRUE(cleaner) << "the map cleaner follows the import";
}

TEST_P(MainWindowRealTest, StartsWithTheProgramsTemplatesWhereverTheFoldersAre)
{
    // The moved common data folder holds no template.
    std::filesystem::remove(Path("folders/common/" + std::string(kEditorFolderTail) + "P.mpd"));
    TfrmMain &m = Create();
    int reports = 0;
    m.WhenFirstMapPainted([&reports] { ++reports; });
    m.DelayedInit();
    EXPECT_TRUE(boxes.empty()) << Boxes();
    ASSERT_NE(m.CurrentMap(), nullptr);
    TPMap &map = *m.CurrentMap();
    EXPECT_TRUE(map.GetPage().IsPortrait());
    // One pen-parking layer, nothing to undo, nothing changed.
    int parking = 0;
    TMapEnumerator e(map.Control().MapLayers());
    for (IKrtObject layer = e.Next(); layer; layer = e.Next())
        parking += layer.Layer().Number() == 99 ? 1 : 0;
    EXPECT_EQ(parking, 1);
    EXPECT_FALSE(map.IsModified());
    EXPECT_FALSE(m.IsCommandEnabled(50))
        << "nothing to undo in a new map: " << MenuNamed("Edit")->actions().at(0)->text().toStdString();
}

TEST_P(MainWindowRealTest, ATemplateThatCannotBeReadMakesNoMapAndStartUpEnds)
{
    const std::string common = Path("folders/common/") + kEditorFolderTail;
    {
        QFile file(QString::fromStdString(common + "P.mpd"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a template");
    }
    TfrmMain &m = Create();
    int reports = 0;
    m.WhenFirstMapPainted([&reports] { ++reports; });
    m.DelayedInit();
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0],
              "The page template " + common +
                  "P.mpd of new maps could not be read.\r\rIt is not a map document. No new map was made.");
    EXPECT_EQ(m.MapPages().TabCount(), 0);
    EXPECT_EQ(m.CurrentMap(), nullptr);
    EXPECT_FALSE(m.IsBusy());
    // The start-up is reported done, so that a caller waiting for it ends.
    QElapsedTimer guard;
    guard.start();
    while (reports == 0 && guard.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(reports, 1);
}

TEST_P(MainWindowRealTest, AFileThatIsNoMapDocumentSaysWhyAndTheTitleFollowsTheActiveTab)
{
    const std::string good = MakeDocument("good.mpd");
    const std::string notes = Path("notes.mpd");
    {
        QFile file(QString::fromStdString(notes));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Shopping: bread, milk.\n");
    }
    // Named on the command line: the message, then a new map.
    TfrmMain &m = Start({notes});
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0], "Map file " + notes + " could not be opened.\r\rIt is not a map document.");
    ASSERT_EQ(m.MapPages().TabCount(), 1);
    EXPECT_EQ(ActiveDocument(), "");
    EXPECT_EQ(m.windowTitle(), "Orvane Standard   ");

    // Opened beside a document: that tab stays, and so does its title.
    boxes.clear();
    m.Documents().InstallMap(good);
    ASSERT_EQ(m.MapPages().TabCount(), 2);
    EXPECT_EQ(m.windowTitle().toStdString(), "Orvane Standard   " + good);
    TPMap *current = m.CurrentMap();
    m.Documents().InstallMap(notes);
    EXPECT_EQ(boxes, std::vector<std::string>{"Map file " + notes +
                                              " could not be opened.\r\rIt is not a map document."});
    EXPECT_EQ(m.MapPages().TabCount(), 2);
    EXPECT_EQ(m.CurrentMap(), current);
    EXPECT_EQ(ActiveDocument(), good);
    EXPECT_EQ(m.windowTitle().toStdString(), "Orvane Standard   " + good);
}

} // namespace
