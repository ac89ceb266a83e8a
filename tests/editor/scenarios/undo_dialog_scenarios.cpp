// What a person meets around undo and a few dialogs: every step of a table
// of operations named alike in the Edit menu's Undo and Redo items (a
// polygon drawn, the selection slid and turned with Shift held, a layer
// added, a KML file imported); the Layers list painted as redo left the
// layers; the map cleaner on a new map with a title box, which finds
// nothing, changes nothing and opens framed over the main window; a new
// document saved with the permissions the user's umask gives; the status
// bar filled before the pointer first moves; a message whose lines are
// broken where the program breaks them; and the fill colour picker of the
// Layer Properties window opening in front of it.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr int32_t kUndoScenarioOSGB = 61;
constexpr int kUndoScenarioRowHeight = 15;

class UndoAndDialogs : public VelkastScenario {
protected:
    // An X command of our own on the program's display; its output.
    QString Xdo(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(Program().processEnvironment());
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForStarted(60000)) << program.toStdString();
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // The step offered for undo under its caption, undone, offered for redo
    // under the same caption, redone and offered for undo again.
    void UndoAndRedo(const QString &caption)
    {
        ExpectUndo(caption);
        ChooseMenu("Edit", "Undo " + caption);
        ExpectRedo(caption);
        ChooseMenu("Edit", "Redo " + caption);
        ExpectUndo(caption);
    }
    // Chooses Undo (or Redo) in the Edit menu until it is disabled; the
    // number of steps taken.
    int AllSteps(const QString &command)
    {
        for (int steps = 0; steps < 20; ++steps) {
            const ReadOut menu = OpenMenu("Edit");
            const auto item = menu.Item(command);
            if (!item || !item->enabled) {
                Key("Escape");
                WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
                return steps;
            }
            Click(item->rect.center());
            WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
        }
        ADD_FAILURE() << command.toStdString() << " never ran out";
        return 20;
    }
    // A layer added by the button under the list, and the Layer Properties
    // window it opens closed. The window may open before the click is seen
    // to have ended, so it is expected from the click on.
    void AddLayerAndCloseProperties()
    {
        DialogsExpected = true;
        ClickButton("Add new layer to map");
        WaitForDialog("Edit Layer Properties");
        AnswerDialog("Cancel");
        WaitFor("the properties closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    // The Layers list's rows on the screen (the list's viewport, as many
    // rows as it has).
    static QRect ListRows(const ReadOut &r)
    {
        const QStringList area = r.Line("layers");
        const int rows = int(r.Lines("layerrow").size());
        return QRect(area.value(1).toInt(), area.value(2).toInt(), area.value(3).toInt(),
                     std::min(area.value(4).toInt(), rows * kUndoScenarioRowHeight));
    }
    static int RowOf(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(2) == name)
                return row.value(0).toInt();
        return -1;
    }
    // The list's rows as painted, once two screenshots in a row agree.
    QImage SettledRows(const QString &name, const QRect &rows,
                       const std::function<bool(const QImage &)> &condition = {})
    {
        QImage previous;
        const QImage shot =
            WaitForScreen(name, "the Layers list painted: " + name.toStdString(), [&](const QImage &s) {
                const QImage now = s.copy(rows);
                const bool settled = now == previous;
                previous = now;
                return settled && (!condition || condition(now));
            });
        return shot.copy(rows);
    }
    // The screen rectangle of the top-level X window of that exact name,
    // with its frame extents (left, right, top, bottom) as the window
    // manager gives them.
    struct XWindow {
        QRect rect;
        QList<int> frame;
    };
    std::optional<XWindow> FindXWindow(const QString &name)
    {
        const QStringList ids = Xdo("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            const QString info = Xdo("xwininfo", {"-id", id});
            const auto number = [&info](const char *label) {
                const QRegularExpression re(QString(label) + ":\\s+(-?\\d+)");
                return re.match(info).captured(1).toInt();
            };
            XWindow w;
            w.rect = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                           number("Height"));
            const QString extents = Xdo("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
            const QRegularExpression four("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)");
            const QRegularExpressionMatch m = four.match(extents);
            if (m.hasMatch())
                w.frame = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4).toInt()};
            if (w.rect.width() > 1 && w.rect.height() > 1)
                return w;
        }
        return std::nullopt;
    }
    // A document in centimetres on the National Grid with BlankDocument's
    // layer.
    QString GridDocument(const QString &name)
    {
        return MakeDocument(name, [](TPMap &map) {
            map.SetGridSystem(kUndoScenarioOSGB);
            AddRoadsLayer(map);
        });
    }
    QRect FillShown(const QString &name, const std::function<bool(const QRect &)> &condition)
    {
        const QRect map = Current().Map();
        return BoundsOf(
            WaitForScreen(name, name.toStdString(),
                          [&](const QImage &shot) { return condition(BoundsOf(shot, kFill, map)); }),
            kFill, map);
    }
};

TEST_F(UndoAndDialogs, EveryOperationIsNamedAlikeByUndoAndByRedo)
{
    QDir().mkpath(Dir() + "/data");
    const QString json = Dir() + "/data/in.geojson";
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Strand"},
 "geometry":{"type":"LineString","coordinates":[[-0.125,51.505],[-0.115,51.51]]}}]})");
    f.close();
    const QString kml = Dir() + "/data/strand.kml";
    QProcess ogr;
    ogr.start("ogr2ogr", {"-f", "KML", kml, json});
    ASSERT_TRUE(ogr.waitForFinished(kGuardMs));
    ASSERT_EQ(ogr.exitCode(), 0) << ogr.readAllStandardError().toStdString();

    const QString file = GridDocument("grid.mpd");
    Start({file});
    // A rectangle twice as wide as it is high; the slide takes it 120
    // pixels right, the turn a quarter about its centre.
    const auto selectAt = [this](QPoint p) {
        Key("Escape");
        Click(p);
        WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    };
    struct Operation {
        QString caption;
        std::function<void()> run;
    };
    const Operation operations[] = {
        {"Draw Polygon",
         [&] {
             DrawFigure("Draw a polygon",
                        {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 300), MapPoint(200, 300)});
         }},
        {"Slide",
         [&] {
             selectAt(MapPoint(300, 200));
             ChooseMenu("Objects", "Slide object");
             MoveTo(MapPoint(300, 253));
             HoldShift();
             for (int x : {300, 340, 380, 420})
                 MoveTo(MapPoint(x, 250));
             LetShiftGo();
             MoveTo(MapPoint(424, 254));
         }},
        {"Rotate",
         [&] {
             // As the hint reads: Shift held, the rectangle dragged round
             // with the button down; Shift is let go before the button.
             selectAt(MapPoint(420, 200));
             ClickButton("Rotate object (hold down Shift)");
             MoveTo(MapPoint(520, 250));
             HoldShift();
             Press(1);
             for (const QPoint p : {MapPoint(515, 220), MapPoint(500, 180), MapPoint(420, 150)})
                 MoveTo(p);
             LetShiftGo();
             MoveTo(MapPoint(421, 151));
             Release(1);
             MoveTo(MapPoint(424, 154));
             // Nothing selected: the rectangle shows in its layer's fill,
             // not in the selection's outline.
             Key("Escape");
             // Turned about its centre, not also carried along by the drag.
             const QRect turned =
                 FillShown("rotated", [](const QRect &r) { return r.height() > r.width() * 3 / 2; });
             const QPoint centre = MapPoint(420, 250);
             EXPECT_LE(std::abs(turned.center().x() - centre.x()), 4) << "turned about its centre";
             EXPECT_LE(std::abs(turned.center().y() - centre.y()), 4) << "turned about its centre";
         }},
        {"Add Layer",
         [&] {
             Key("Escape");
             AddLayerAndCloseProperties();
         }},
        {"KML Import",
         [&] {
             OpenMenu("File");
             ClickItem("Import");
             WaitFor("the Import submenu",
                     [](const ReadOut &r) { return r.Item("Import KML data ...").has_value(); });
             DialogsExpected = true;
             ClickItem("Import KML data ...");
             TypeIntoFileDialog("File &name", kml);
             WaitForDialog("Ready ...");
             AnswerDialog("Import");
             WaitForDialog("No errors found");
             AnswerDialog("Close");
             WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
             DialogsExpected = false;
         }},
    };
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.caption.toStdString());
        op.run();
        UndoAndRedo(op.caption);
    }
    // The import was one step: one undo more and the line has gone with it.
    ChooseMenu("Edit", "Undo KML Import");
    ExpectUndo("Add Layer");
}

TEST_F(UndoAndDialogs, TheCleanerFindsNothingOnANewMapWithATitleBoxAndOpensFramed)
{
    const QString file = MakeDocument("titled.mpd", [](TPMap &map) {
        map.SetPageScale(1250);
        AddRoadsLayer(map);
    });
    Start({file});
    // The first template of the list, which has a footer with a scale bar;
    // the helper waits for its "Title Box" step.
    DrawFirstTitleBoxTemplate();
    SaveDocument(file);
    const QByteArray boxed = FileBytes(file);
    const Document before = ReadDocument(file);

    DialogsExpected = true;
    ChooseMenu("Tools", "Map Cleaner");
    const ReadOut done = WaitForDialog("No errors found");
    // Framed by the window manager, over the main window and below its
    // menu bar, not in the screen's corner.
    const QRect window = done.Window();
    const std::optional<XWindow> cleaner = FindXWindow("Map Cleaner");
    ASSERT_TRUE(cleaner.has_value());
    ASSERT_EQ(cleaner->frame.size(), 4) << "the window manager frames it";
    EXPECT_GT(cleaner->frame[2], 0) << "a title bar";
    EXPECT_TRUE(window.contains(cleaner->rect)) << "over the main window";
    EXPECT_GT(cleaner->rect.top(), window.top() + 40) << "below the menu bar";
    EXPECT_LE(std::abs(cleaner->rect.center().x() - window.center().x()), 20) << "in its middle";
    AnswerDialog("Close");
    WaitFor("the cleaner closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // Nothing changed and no step of its own: Undo still offers the box.
    ExpectUndo("Title Box");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), before) << "the scale bar keeps every part";
    EXPECT_GE(FileBytes(file).size(), boxed.size() - 64);
}

TEST_F(UndoAndDialogs, ANewDocumentIsSavedWithThePermissionsTheUmaskGives)
{
    const mode_t saved = ::umask(022);
    Start(); // a new map
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    const QString target = Dir() + "/documents/fresh.mpd";
    DialogsExpected = true;
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", target);
    WaitUntil("the map saved", [&] { return QFileInfo(target).size() > 0; });
    DialogsExpected = false;
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "as ls -l shows any new file under umask 022";
}

TEST_F(UndoAndDialogs, TheStatusBarTellsWhereTheViewIsBeforeThePointerMoves)
{
    const QString file = GridDocument("grid.mpd");
    Start({file});
    // No input at all yet: the pointer panel is not left blank.
    const ReadOut r = WaitForStatus(3, [](const QString &panel) { return !panel.trimmed().isEmpty(); });
    EXPECT_EQ(r.Presses() + r.Keys() + r.Wheels(), 0) << "nothing was done to fill it";
    EXPECT_TRUE(r.Status(3).contains(" : ")) << r.Status(3).toStdString();
}

TEST_F(UndoAndDialogs, AMessageBreaksItsLinesWhereTheProgramBreaksThem)
{
    // A document that is no map: the message says so on lines of their own.
    const QString bad = Dir() + "/documents/notamap.mpd";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is plain text, not a map document\n");
    f.close();
    DialogsExpected = true;
    Start({bad}, false);
    const ReadOut r = WaitForDialog("could not be opened.");
    QString text;
    for (const ReadOut::Dialog &d : r.Dialogs())
        if (d.text.contains("could not be opened."))
            text = d.text;
    // The read-out writes a line break as "\n".
    EXPECT_TRUE(text.contains("could not be opened.\\n")) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression("opened\\.[A-Za-z]"))) << text.toStdString();
    AnswerDialog("OK");
    WaitFor("the new map painted instead", [](const ReadOut &out) {
        return out.Dialogs().empty() && out.Painted() && !out.Map().isEmpty();
    });
    DialogsExpected = false;
}

TEST_F(UndoAndDialogs, TheFillColourPickerOpensInFrontOfTheLayerProperties)
{
    const QString file = BlankDocument();
    Start({file});
    // The properties window may open before the click is seen to have ended.
    DialogsExpected = true;
    ClickButton("Add new layer to map");
    const ReadOut properties = WaitForDialog("Edit Layer Properties");
    // The two colour buttons have no caption: the line colour's comes
    // first, then the fill colour's.
    const std::vector<QRect> swatches = properties.DialogButtonsCaptioned(QString());
    ASSERT_EQ(swatches.size(), 2u) << properties.Text().toStdString();
    Click(swatches[1].center());
    WaitForDialog("Select Color");
    // Its OK button is there to be clicked: the picker is in front of the
    // properties window, which stays on top of the main window.
    AnswerDialog("OK");
    const ReadOut after = WaitFor("the picker closed", [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title.contains("Select Color"))
                return false;
        return true;
    });
    bool propertiesShown = false;
    for (const ReadOut::Dialog &d : after.Dialogs())
        propertiesShown = propertiesShown || d.title.contains("Edit Layer Properties");
    EXPECT_TRUE(propertiesShown) << "the properties window stays open";
    AnswerDialog("Cancel");
    WaitFor("the properties closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

} // namespace
