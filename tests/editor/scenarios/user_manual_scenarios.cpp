// The user manual's instructions, followed as a reader of it would, section
// by section, where no other scenario follows them already. Which scenario
// tries which instruction of the manual:
//
//   Opening a map
//     File, Open Map ...; a tab for each map     MainRoad.CopiesAndPastesIntoASecondTab
//     the tab's name and tip, the window's title UserManual.RecentMapsReopenAndATabClosesByItsPicture,
//                                                MainRoad.SavesClosesAndReopens
//     the last maps at the foot of File          UserManual.RecentMapsReopenAndATabClosesByItsPicture
//     a file that cannot be opened says why      MainRoad.RefusesADamagedFileWithAReason,
//                                                ImportFaults.ARefusedFileLeavesTheViewAndThePage
//     a damaged map's backup offered             UserManual.ADamagedMapOffersItsBackup
//   Starting a new map                           MainRoad.StartsANewMapWithTheFoldersMoved,
//                                                CommandFaults.AnUntitledMapIsAskedAboutByNameAnd...
//   Drawing
//     polyline and polygon: clicks, a double
//     click at the last corner                   MainRoad.DrawsEachFigureOfTheToolBar
//     the right button abandons the figure       UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//     rectangle: three clicks                    MainRoad.DrawsEachFigureOfTheToolBar
//     arrow: two clicks                          UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//     the active layer, chosen on the Layers tab UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//   Selecting
//     a click, a box                             MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//     a click on empty map keeps the selection;
//     Deselect clears it                         UserManual.AClickOnEmptyMapKeepsTheSelectionAndDeselectClearsIt
//     the status bar's layer and count           MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//   Changing objects
//     Move Object                                MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//     Move node                                  UserManual.ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage
//     Delete key, Delete Object                  MainRoad.SelectsByClickAndByBoxMovesAndDeletes,
//                                                ViewFaults.ASquareDrawnWithTheMouseMeasuresInMetresAndHectares
//     Copy and Paste between tabs                MainRoad.CopiesAndPastesIntoASecondTab,
//                                                InputFaults.CopyWithCtrlCAndPasteWithCtrlVIntoASecondTab
//   Undo and redo                                MainRoad.UndoesAndRedoesToTheStartAndBack,
//                                                UndoAndDialogs.EveryOperationIsNamedAlikeByUndoAndByRedo,
//                                                InputFaults.UndoBelongsToTheTabItIsChosenIn
//   Saving                                       MainRoad.SavesClosesAndReopens,
//                                                CommandFaults.AnUntitledMapIsAskedAboutByNameAnd...
//     closing a tab by its picture               UserManual.RecentMapsReopenAndATabClosesByItsPicture
//   Moving around the map
//     zoom in by a click and a box, the wheel    MainRoad.ZoomsByClickWheelAndBox
//     zoom out, pan, View Selection, View Page   UserManual.ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage
//     the arrow keys                             UserManual.AnArrowKeyMovesTheViewSideways
//     View All                                   ViewFaults.ViewAllShowsEveryObjectInsideTheWindow
//   Measuring
//     the pointer's position, length and area    ViewFaults.ASquareDrawnWithTheMouseMeasuresInMetresAndHectares
//     distance and bearing; the Units menu       UserManual.TheStatusBarMeasuresDistanceBearingAndInTheUnitsChosen
//   Customising the tool bar                     ShellWindow.ARightClickOnTheToolBarCustomisesItsPanels
//   When something goes wrong: User Manual       CommandFaults.TheUserManualOpensTheManualThatShipsWithTheProgram
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

// The glyph of the active layer's row on the Layers tab.
constexpr int kManualActiveGlyph = 1006;
// The height of a row of the Layers list, pixels.
constexpr int kManualRowHeight = 15;

// The leading number of a status panel's text.
double ManualNumber(const QString &panel) { return panel.trimmed().section(' ', 0, 0).toDouble(); }

class UserManual : public VelkastScenario {
protected:
    void Deselect()
    {
        ClickButton("Deselect tool and objects");
        WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    }

    // Opens a menu and closes it again: what the program did with the input
    // before has been done once the menu showed.
    void Settle(const QString &menu)
    {
        OpenMenu(menu);
        Key("Escape");
        WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    }

    // The bounds of what the layer shows (lines and fill) on the screen,
    // once they are as the condition wants them.
    QRect FillWhere(const QString &name, const std::function<bool(const QRect &)> &condition)
    {
        const QRect map = Current().Map();
        const QImage shot = WaitForScreen(name, "the figure as expected", [&](const QImage &s) {
            const QRect drawn = DrawnBounds(s, map);
            return !drawn.isEmpty() && condition(drawn);
        });
        return DrawnBounds(shot, map);
    }

    static int LayerRow(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(1) == "layer" && row.value(2) == name)
                return row.value(0).toInt();
        return -1;
    }

    static int LayerGlyph(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(1) == "layer" && row.value(2) == name)
                return row.value(3).toInt();
        return 0;
    }
};

// Drawing: a polygon whose corners were clicked is abandoned by a right
// click, which also puts the tool away; a double click at the last corner
// makes one; an arrow takes two clicks; and what is drawn goes on the layer
// made active on the Layers tab.
TEST_F(UserManual, ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext)
{
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        map.NewLayer("Rivers", 101);
        AddRoadsLayer(map); // active
    });
    Start({file});

    ChooseTool("Draw a polygon");
    for (QPoint p : {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300)})
        Click(p);
    Click(MapPoint(150, 300), 3);
    WaitFor("the polygon tool put away", [](const ReadOut &r) {
        const auto polygon = r.Button("Draw a polygon");
        return polygon && !polygon->checked;
    });
    Settle("Edit");
    EXPECT_FALSE(Current().Status(1).contains('(')) << "nothing made: " << Current().Status(1).toStdString();

    DrawFigure("Draw a polygon", {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300)});
    WaitFor("the triangle on Roads", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Deselect();

    // The arrow: from the first click to the second, its head at the first.
    ChooseMenu("Draw", "Arrow");
    Click(MapPoint(400, 400));
    Click(MapPoint(600, 400));
    Settle("Edit");

    // Rivers made the active layer: a double click on its row's pictures.
    ReadOut r = WaitFor("the Rivers row", [](const ReadOut &out) { return LayerRow(out, "Rivers") >= 0; });
    const QStringList area = r.Line("layers");
    const QPoint rivers(area.value(1).toInt() + 8,
                        area.value(2).toInt() + LayerRow(r, "Rivers") * kManualRowHeight + 7);
    DoubleClick(rivers);
    WaitFor("Rivers active",
            [](const ReadOut &out) { return LayerGlyph(out, "Rivers") == kManualActiveGlyph; });
    DrawFigure("Draw a polyline", {MapPoint(150, 500), MapPoint(300, 600)});
    WaitFor("the line on Rivers", [](const ReadOut &out) { return out.Status(1) == "Rivers (1)"; });
    Deselect();

    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 1) << "the abandoned figure is not made";
    int arrows = 0, lines = 0;
    for (const DocumentObject &o : saved.objects) {
        if (o.type == otPolygon) {
            EXPECT_EQ(o.points.size(), 3u) << "the triangle of the double click";
            EXPECT_EQ(o.layer, "Roads");
        } else if (o.type == otPolyline && o.points.size() == 5) {
            ++arrows;
            EXPECT_EQ(o.layer, "Roads");
            // The head at the first click: the line's second point.
            EXPECT_LT(o.points[1].x(), o.points[0].x()) << "drawn from the first click to the second";
        } else if (o.type == otPolyline) {
            ++lines;
            EXPECT_EQ(o.points.size(), 2u);
            EXPECT_EQ(o.layer, "Rivers") << "on the layer made active";
        }
    }
    EXPECT_EQ(arrows, 1);
    EXPECT_EQ(lines, 1);
}

// Selecting: a click on an empty part of the map leaves the selection as it
// is; choosing Deselect clears it.
TEST_F(UserManual, AClickOnEmptyMapKeepsTheSelectionAndDeselectClearsIt)
{
    Start({BlankDocument()});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});
    Deselect();
    Click(MapPoint(225, 150));
    WaitFor("selected by a click", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Click(MapPoint(600, 500));
    Settle("Objects");
    EXPECT_EQ(Current().Status(1), "Roads (1)") << "a click on empty map selects nothing else";
    ChooseMenu("Objects", "Deselect");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
}

// Changing objects, Move node: a corner of the selected area dragged to a
// new place. Moving around the map: Zoom out by a click, Pan Map by a
// drag, View Selection and View Page.
TEST_F(UserManual, ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage)
{
    const QString file = BlankDocument();
    Start({file});
    const int side = 100;
    DrawFigure("Draw a polygon", {MapPoint(300, 300), MapPoint(300 + side, 300),
                                  MapPoint(300 + side, 300 + side), MapPoint(300, 300 + side)});
    SaveDocument(file);
    const Document drawn = ReadDocument(file);
    ASSERT_EQ(drawn.Count(otPolygon), 1);

    // The south-east corner (lowest on the screen, rightmost) dragged 60
    // pixels right and 40 down.
    ChooseMenu("Draw", "Move node");
    Drag(MapPoint(300 + side, 300 + side), MapPoint(360 + side, 340 + side));
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otPolygon), 1);
    const DocumentObject &before = drawn.objects.front(), &after = moved.objects.front();
    ASSERT_EQ(after.points.size(), before.points.size());
    int changed = 0;
    for (size_t i = 0; i < before.points.size(); ++i)
        changed += before.points[i] != after.points[i];
    EXPECT_EQ(changed, 1) << "one corner moved";
    EXPECT_GT(after.bounds.right(), before.bounds.right()) << "to the east";
    EXPECT_EQ(after.bounds.left(), before.bounds.left());

    Deselect();
    // 160 pixels wide at its foot since the corner moved.
    const QRect start = FillWhere("start", [](const QRect &b) { return b.width() > 140; });

    ChooseMenu("View", "Zoom out");
    Click(start.center());
    const QRect out =
        FillWhere("zoomed-out", [&](const QRect &b) { return b.width() < start.width() * 3 / 4; });

    ChooseMenu("View", "Pan Map");
    const QPoint shift(120, 80);
    Drag(out.center(), out.center() + shift);
    const QRect panned = FillWhere("panned", [&](const QRect &b) {
        const QPoint d = b.center() - out.center() - shift;
        return std::abs(d.x()) <= 4 && std::abs(d.y()) <= 4 && std::abs(b.width() - out.width()) <= 2;
    });

    // Selected by a click on its west side, then shown filling the window.
    ClickButton("Deselect tool and objects");
    Click(QPoint(panned.left() + 6, panned.top() + panned.height() / 4));
    WaitFor("selected", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    ChooseMenu("View", "View Selection");
    Deselect();
    const QRect map = Current().Map();
    const QRect selection = FillWhere("view-selection", [&](const QRect &b) {
        return b.height() > map.height() * 3 / 5 || b.width() > map.width() * 3 / 5;
    });

    ChooseMenu("View", "View Page");
    FillWhere("view-page", [&](const QRect &b) { return b.width() < selection.width() / 2; });
}

// Moving around the map: an arrow key moves the view sideways once the map
// has the keyboard (a click on an empty part of it); Left shows what lies
// west, so the figure moves right on the screen, by the line step (a
// sixteenth of the scroll range) in whole bytes of the vertex bitmap.
TEST_F(UserManual, AnArrowKeyMovesTheViewSideways)
{
    Start({BlankDocument()});
    DrawFigure("Draw a polygon",
               {MapPoint(300, 300), MapPoint(400, 300), MapPoint(400, 400), MapPoint(300, 400)});
    Deselect();
    const QRect before = FillWhere("before", [](const QRect &b) { return b.width() > 90; });
    Click(MapPoint(600, 600));
    Key("Left");
    FillWhere("after", [&](const QRect &b) {
        const QPoint moved = b.center() - before.center();
        return moved.x() >= 8 && moved.x() % 8 == 0 && moved.y() == 0 && b.size() == before.size();
    });
}

// Measuring: the distance and bearing from the place last clicked to the
// pointer, and the Units menu's units in the length and area panels.
TEST_F(UserManual, TheStatusBarMeasuresDistanceBearingAndInTheUnitsChosen)
{
    Start({BlankDocument()});
    DrawFigure("Draw a polygon",
               {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400), MapPoint(200, 400)});
    const ReadOut metric = WaitFor("length and area", [](const ReadOut &r) {
        return r.Status(4).endsWith(" m") && !r.Status(5).isEmpty();
    });

    // Units: feet and acres.
    ChooseMenu("Units", "Feet");
    ChooseMenu("Units", "Acres");
    const ReadOut imperial = WaitFor("feet and acres", [&metric](const ReadOut &r) {
        return r.Status(4) != metric.Status(4) && r.Status(5) != metric.Status(5);
    });
    EXPECT_NEAR(ManualNumber(imperial.Status(4)), ManualNumber(metric.Status(4)) / 0.3048,
                ManualNumber(metric.Status(4)) / 0.3048 * 0.01)
        << metric.Status(4).toStdString() << " against " << imperial.Status(4).toStdString();
    EXPECT_NEAR(ManualNumber(imperial.Status(5)), ManualNumber(metric.Status(5)) * 2.4710538,
                ManualNumber(metric.Status(5)) * 2.4710538 * 0.02)
        << metric.Status(5).toStdString() << " against " << imperial.Status(5).toStdString();
    const ReadOut units = OpenMenu("Units");
    Key("Escape");
    for (const char *item : {"Feet", "Acres"}) {
        ASSERT_TRUE(units.Item(item)) << item;
        EXPECT_TRUE(units.Item(item)->checked) << item << " is ticked";
    }
    ASSERT_TRUE(units.Item("Metres"));
    EXPECT_FALSE(units.Item("Metres")->checked);

    // Distance and bearing: clicked at one place, the pointer moved east,
    // then north of it.
    Deselect();
    const QPoint at = MapPoint(600, 500);
    Click(at);
    static const QRegularExpression bearing(R"(^\s*(\d+\.\d) m : (\d+)°$)");
    MoveTo(at + QPoint(150, 0));
    const QString east = WaitForStatus(6, [](const QString &t) {
                             const QRegularExpressionMatch m = bearing.match(t);
                             return m.hasMatch() && m.captured(2) == "90";
                         }).Status(6);
    MoveTo(at + QPoint(0, -150));
    const QString north = WaitForStatus(6, [](const QString &t) {
                              const QRegularExpressionMatch m = bearing.match(t);
                              return m.hasMatch() && m.captured(2) == "0";
                          }).Status(6);
    EXPECT_GT(bearing.match(east).captured(1).toDouble(), 0.0) << east.toStdString();
    EXPECT_NEAR(bearing.match(east).captured(1).toDouble(), bearing.match(north).captured(1).toDouble(), 0.11)
        << "the same distance east and north: " << east.toStdString() << ", " << north.toStdString();
}

// Opening and saving: a second map on a tab of its own, named by its file
// with the whole path as its tip; the tab closed by its picture; after a
// restart the last maps are at the foot of the File menu and open again.
TEST_F(UserManual, RecentMapsReopenAndATabClosesByItsPicture)
{
    const QString first = BlankDocument();
    const QString second = BlankDocument("second.mpd");
    Start({first});
    DialogsExpected = true;
    ChooseMenu("File", "Open Map");
    TypeIntoFileDialog("Open", second);
    ReadOut r = WaitFor("the second tab", [](const ReadOut &r) {
        return r.TabCount() == 2 && r.Dialogs().empty() && !r.Busy();
    });
    DialogsExpected = false;
    EXPECT_TRUE(r.TabCaption(r.CurrentTab()).contains("second.mpd"))
        << r.TabCaption(r.CurrentTab()).toStdString();
    EXPECT_EQ(r.TabTip(r.CurrentTab()), second);
    EXPECT_TRUE(r.Title().contains(second)) << r.Title().toStdString();

    // The active tab's picture, at its left.
    const QRect tab = r.TabRect(r.CurrentTab());
    Click(tab.topLeft() + QPoint(12, 12));
    r = WaitFor("one tab left", [](const ReadOut &out) { return out.TabCount() == 1; });
    EXPECT_TRUE(r.TabCaption(0).contains("blank.mpd")) << r.TabCaption(0).toStdString();
    Quit();

    Start({first});
    const ReadOut file = OpenMenu("File");
    std::optional<ReadOut::Control> recent;
    for (const QStringList &item : file.Lines("item"))
        if (item.value(1).contains("second.mpd"))
            recent = file.Item(item.value(1));
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &out) { return out.Lines("item").empty(); });
    ASSERT_TRUE(recent) << "second.mpd among the last maps:\n" << file.Text().toStdString();
    ChooseMenu("File", recent->text);
    r = WaitFor("second.mpd open again", [](const ReadOut &out) {
        return out.TabCount() == 2 && out.TabCaption(out.CurrentTab()).contains("second.mpd") && !out.Busy();
    });
    EXPECT_TRUE(r.Title().contains(second)) << r.Title().toStdString();
}

// Opening a map: a damaged document with a backup beside it offers the
// backup, which opens under the document's name; the damaged file is kept
// beside it as ".err".
TEST_F(UserManual, ADamagedMapOffersItsBackup)
{
    const QString file = BlankDocument("damaged.mpd");
    const QString backup = Dir() + "/documents/damaged.bak";
    ASSERT_TRUE(QFile::copy(file, backup));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is not a map document\n");
    }
    DialogsExpected = true;
    Start({file}, false);
    // A message may say why the file cannot be read before the question.
    for (int answered = 0;; ++answered) {
        const ReadOut r = WaitFor("a message", [](const ReadOut &out) {
            return !out.Dialogs().empty() && (out.DialogButton("Yes") || out.DialogButton("OK"));
        });
        if (r.Dialogs().front().text.contains("backup")) {
            AnswerDialog("Yes");
            break;
        }
        ASSERT_LT(answered, 2) << "no offer of the backup: " << r.Dialogs().front().text.toStdString();
        const QString text = r.Dialogs().front().text;
        AnswerDialog("OK");
        WaitFor("the message answered", [&text](const ReadOut &out) {
            return out.Dialogs().empty() || out.Dialogs().front().text != text;
        });
    }
    const ReadOut opened = WaitFor("the backup open", [](const ReadOut &out) {
        return out.Dialogs().empty() && out.Painted() && out.Title().contains("damaged.mpd") && !out.Busy();
    });
    DialogsExpected = false;
    EXPECT_TRUE(QFile::exists(Dir() + "/documents/damaged.err")) << "the damaged file kept";
    EXPECT_FALSE(QFile::exists(backup)) << "the backup took the document's name";
    EXPECT_TRUE(ReadDocument(file).opened) << "the document is the backup's map";
}

} // namespace
