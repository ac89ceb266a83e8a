// The Skerrow tab as a person uses it, against the emulated hand-held
// device (a folder of the scenario standing for the device, reached
// through "RAPI.DLL" beside the program): the tab opened by the shortcut
// the user gave it, the connection dialog trying a device that never answers and
// closed at once, and desktop mode, where the device is not asked for;
// then the current document and a survey template written as map sets,
// sent to the device, which registers them, and to the desktop store, and
// read back with sqlite3.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/tpmap.h"

#include "platform/rapi.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class MobileGis : public VelkastScenario {
protected:
    QString Device() const { return Dir() + "/device"; }
    // The desktop store, holding the database a desktop installation makes;
    // its folder.
    QString MakeDesktopStore()
    {
        const QString store = Dir() + "/folders/documents/Skerrow Database";
        EXPECT_TRUE(QDir().mkpath(store));
        QFile database(store + "/Database.gdb");
        EXPECT_TRUE(database.open(QIODevice::WriteOnly));
        return store;
    }
    // The emulated device for the program: a storage card, and its state
    // ("" answers, "timeout" never does).
    void UseDevice(const QString &state)
    {
        ASSERT_TRUE(QDir().mkpath(Device() + "/SD Card"));
        QFile marker(Device() + "/SD Card/" + kStorageCardMarker);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        ExtraEnvironment.insert(kDeviceFolderVariable, Device());
        if (state.isEmpty())
            ExtraEnvironment.remove(kDeviceStateVariable);
        else
            ExtraEnvironment.insert(kDeviceStateVariable, state);
    }
    // The tab's button is not on the lite tool bar: the user has given it
    // the shortcut Ctrl+9. Start with it stored.
    void StartWithShortcut(const QStringList &arguments)
    {
        char name[8];
        std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '9');
        StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(137))}});
        Start(arguments);
    }
    // Opens the tab by its shortcut and waits for its buttons.
    ReadOut OpenTab()
    {
        Key("ctrl+9");
        return WaitFor("the Skerrow tab", [](const ReadOut &r) {
            return r.Button("Connect to mobile").has_value() &&
                   r.Button("Build Skerrow datasets").has_value() &&
                   r.Button("Open Quarrow utility").has_value() && !r.Button("Open Quarrow utility")->enabled;
        });
    }
    // Opens a document of a polygon and a line on a Roads layer, opens the
    // tab and waits until the device answers; returns the tab.
    ReadOut StartConnected()
    {
        const QString file = MakeDocument("farm.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
            AddFigure(map, layer, {{30000, 0}, {50000, 20000}}, false);
        });
        StartWithShortcut({file});
        const ReadOut tab = OpenTab();
        WaitFor("the device answering: Connect disabled", [](const ReadOut &r) {
            return !r.Button("Connect to mobile")->enabled && !r.Button("Build Skerrow datasets")->enabled;
        });
        return tab;
    }
    // A point of the tab, from its top-left corner (editor/exchange/
    // skerrow_tool.cpp lays it out): the Quarrow button spans the tab and
    // the Connect button sits 24 pixels below the tab's top.
    static QPoint OnTab(const ReadOut &r, int x, int y)
    {
        return {r.Button("Open Quarrow utility")->rect.left() + x,
                r.Button("Connect to mobile")->rect.top() - 24 + y};
    }
    static constexpr int kDesktopBoxY = 102;
    // The first line of the template list, and the title edit just above
    // the Write button.
    static QPoint FirstTemplate(const ReadOut &r) { return OnTab(r, 40, 198); }
    static QPoint TitleEdit(const ReadOut &r)
    {
        const QRect write = r.Button("Build Skerrow datasets")->rect;
        return {write.left() - 60, write.top() - 12 - 6};
    }
    // What sqlite3 prints for the query on the database.
    static QString Sqlite(const QString &database, const QString &query)
    {
        QProcess p;
        p.start("sqlite3", {database, query});
        EXPECT_TRUE(p.waitForFinished(kGuardMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Checks a written map set from outside: a sound database with the
    // document's two figures in the classes of its layer.
    static void CheckMapSet(const QString &database)
    {
        ASSERT_TRUE(QFile::exists(database)) << database.toStdString();
        EXPECT_EQ(Sqlite(database, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(
            Sqlite(database, "SELECT name FROM feature_classes WHERE name LIKE 'Roads - %' ORDER BY name"),
            "Roads - Areas\nRoads - Lines");
        EXPECT_EQ(Sqlite(database, "SELECT count(*) FROM features"), "2");
    }
    // The survey template the program ships, in the user's "Surveys" folder
    // (linked there from a shared folder when asked).
    void InstallTemplate(bool linked = false)
    {
        const QString surveys = Dir() + "/folders/documents/Vorn Technology/Orvane/Surveys";
        const QString shipped = QStringLiteral(MAP_SOURCE_DIR) + "/resources/surveys/Tree Survey.txt";
        ASSERT_TRUE(QDir().mkpath(surveys));
        if (!linked) {
            ASSERT_TRUE(QFile::copy(shipped, surveys + "/Tree Survey.txt"));
            return;
        }
        const QString shared = Dir() + "/shared";
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(QFile::copy(shipped, shared + "/Tree Survey.txt"));
        ASSERT_TRUE(QFile::link(shared + "/Tree Survey.txt", surveys + "/Tree Survey.txt"));
    }
    // Chooses the first template, types the title and presses Write.
    void WriteSets(const ReadOut &tab, const QString &title)
    {
        Click(FirstTemplate(tab));
        WaitFor("a template chosen",
                [](const ReadOut &r) { return r.Button("Build Skerrow datasets")->enabled; });
        Click(TitleEdit(tab));
        Key("ctrl+a");
        Type(title);
        WaitFor("the title typed", [&title](const ReadOut &r) { return r.FocusText() == title; });
        Write();
    }
    // Presses Write and waits until the write has ended, as the program's
    // trace log says: its last message then shows on the tab.
    void Write()
    {
        const QString log = Dir() + "/folders/state/Vorn Technology/Orvane/Orvane.log";
        const auto ended = [&log] { return FileBytes(log).count("Exit  : SKWTool.WriteFile()"); };
        const qsizetype before = ended();
        ClickButton("Build Skerrow datasets");
        WaitUntil("the write ended", [&] { return ended() > before; });
    }
};

TEST_F(MobileGis, TheConnectionDialogTriesADeviceThatNeverAnswersAndClosesAtOnce)
{
    UseDevice("timeout");
    StartWithShortcut({BlankDocument()});
    const ReadOut tab = OpenTab();
    WaitFor("Connect enabled and Write disabled: no device answers", [](const ReadOut &r) {
        return r.Button("Connect to mobile")->enabled && !r.Button("Build Skerrow datasets")->enabled;
    });
    Screenshot("not-connected");

    DialogsExpected = true;
    ClickButton("Connect to mobile");
    WaitForDialog("Connect to Skerrow Mobile ...");
    Screenshot("trying");
    AnswerDialog("Close");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // Desktop mode: the device is not asked for.
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("Connect disabled in desktop mode",
            [](const ReadOut &r) { return !r.Button("Connect to mobile")->enabled; });
    Screenshot("desktop-mode");
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("Connect enabled again", [](const ReadOut &r) { return r.Button("Connect to mobile")->enabled; });
    EXPECT_FALSE(QFile::exists(Device() + "/" + kDeviceLogName)) << "nothing was registered";
}

TEST_F(MobileGis, TheDocumentAndASurveyGoToTheDeviceAndToTheDesktopStore)
{
    UseDevice("");
    InstallTemplate();
    const QString desktopStore = MakeDesktopStore();
    const ReadOut tab = StartConnected();
    Screenshot("connected");

    WriteSets(tab, "Farm");
    const QString log = Device() + "/" + kDeviceLogName;
    const QString store = "\\SD Card\\Skerrow Database\\";
    const QByteArray registered = ("NewMapView Farm\nAddMapDatabase " + store +
                                   "Farm Tree Survey.gdb\nAddMapDatabase " + store + "Farm.gdb\n")
                                      .toUtf8();
    WaitUntil("the sets registered on the device", [&] { return FileBytes(log) == registered; });
    Screenshot("finished");
    const QString onDevice = Device() + "/SD Card/Skerrow Database/";
    CheckMapSet(onDevice + "Farm.gdb");
    EXPECT_EQ(Sqlite(onDevice + "Farm Tree Survey.gdb", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Sqlite(onDevice + "Farm Tree Survey.gdb", "SELECT name FROM feature_classes"), "Tree Survey");
    EXPECT_EQ(FileBytes(onDevice + "Farm.gdb"),
              FileBytes(Dir() + "/folders/state/Vorn Technology/Orvane/Skerrow Database/Farm.gdb"));

    // Desktop mode: the sets go to the desktop store, not to the device.
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("desktop mode", [](const ReadOut &r) { return !r.Button("Connect to mobile")->enabled; });
    Click(TitleEdit(tab));
    Key("ctrl+a");
    Type("Yard");
    WaitFor("the title typed", [](const ReadOut &r) { return r.FocusText() == "Yard"; });
    Write();
    WaitUntil("the sets in the desktop store", [&] {
        return QFile::exists(desktopStore + "/Yard.gdb") &&
               QFile::exists(desktopStore + "/Yard Tree Survey.gdb");
    });
    Screenshot("desktop-finished");
    CheckMapSet(desktopStore + "/Yard.gdb");
    EXPECT_EQ(FileBytes(log), registered) << "the device was not used";
    EXPECT_FALSE(QFile::exists(onDevice + "Yard.gdb"));
}

// A template linked into the "Surveys" folder is offered and written as a
// copied one is.
TEST_F(MobileGis, ATemplateLinkedIntoTheSurveysFolderIsWritten)
{
    UseDevice("");
    InstallTemplate(true);
    const ReadOut tab = StartConnected();
    WriteSets(tab, "Farm");
    const QString store = "\\SD Card\\Skerrow Database\\";
    const QByteArray registered = ("NewMapView Farm\nAddMapDatabase " + store +
                                   "Farm Tree Survey.gdb\nAddMapDatabase " + store + "Farm.gdb\n")
                                      .toUtf8();
    const QString log = Device() + "/" + kDeviceLogName;
    WaitUntil("the sets registered on the device", [&] { return FileBytes(log) == registered; });
    EXPECT_EQ(Sqlite(Device() + "/SD Card/Skerrow Database/Farm Tree Survey.gdb",
                     "SELECT name FROM feature_classes"),
              "Tree Survey");
}

// A title beyond ASCII: the sets written under it reach the device under
// the title's letters and are registered there; in desktop mode they reach
// the desktop store under the letters in UTF-8, and the title is then taken.
TEST_F(MobileGis, ASetTitledBeyondAsciiReachesTheDevice)
{
    UseDevice("");
    InstallTemplate();
    const QString desktopStore = MakeDesktopStore();
    const ReadOut tab = StartConnected();
    // Pasted: the test display's keyboard has no key for the last letter.
    const QString title = QString::fromUtf8("Caf\u00e9");
    Click(FirstTemplate(tab));
    WaitFor("a template chosen",
            [](const ReadOut &r) { return r.Button("Build Skerrow datasets")->enabled; });
    SetClipboardText(title.toUtf8());
    Click(TitleEdit(tab));
    Key("ctrl+a");
    Key("ctrl+v");
    WaitFor("the title typed", [&title](const ReadOut &r) { return r.FocusText() == title; });
    Write();
    const QString store = "\\SD Card\\Skerrow Database\\";
    const QByteArray registered = ("NewMapView " + title + "\nAddMapDatabase " + store + title +
                                   " Tree Survey.gdb\nAddMapDatabase " + store + title + ".gdb\n")
                                      .toUtf8();
    const QString log = Device() + "/" + kDeviceLogName;
    WaitUntil("the sets registered on the device", [&] { return FileBytes(log) == registered; });
    const QString onDevice = Device() + "/SD Card/Skerrow Database/";
    CheckMapSet(onDevice + title + ".gdb");
    EXPECT_EQ(Sqlite(onDevice + title + " Tree Survey.gdb", "SELECT name FROM feature_classes"),
              "Tree Survey");

    // Desktop mode, the same title and template.
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("desktop mode", [](const ReadOut &r) { return !r.Button("Connect to mobile")->enabled; });
    Write();
    WaitUntil("the sets in the desktop store", [&] {
        return QFile::exists(desktopStore + "/" + title + ".gdb") &&
               QFile::exists(desktopStore + "/" + title + " Tree Survey.gdb");
    });
    CheckMapSet(desktopStore + "/" + title + ".gdb");
    EXPECT_EQ(FileBytes(log), registered) << "the device was not used";
    // Every name in the desktop store reads as UTF-8.
    for (const QString &name : QDir(desktopStore).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << name.toStdString();

    // Written once, the title is taken on the desktop.
    DialogsExpected = true;
    ClickButton("Build Skerrow datasets");
    WaitForDialog("\"" + title + "\" is already in the database.");
    AnswerDialog("OK");
    WaitFor("the message closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

} // namespace
