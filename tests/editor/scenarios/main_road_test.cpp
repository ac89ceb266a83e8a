// The editor's main road as a person drives it: drawing each figure of the
// tool bar, selecting, moving, deleting, undo and redo, copy and paste
// between tabs, zooms, saving and reopening, new maps, a damaged file.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include <QFile>

#include <cstdlib>

namespace {

// Whether the screen shows a closed outline through the corners: the
// layer's line colour or the selection's look (the page outline's red,
// within two pixels) all along each side.
bool OnOutline(const QImage &shot, const std::vector<QPoint> &corners)
{
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        for (int step = 1; step < 20; ++step) {
            const QPoint p = a + (b - a) * step / 20;
            const QRect around(p - QPoint(2, 2), QSize(5, 5));
            if (CountNear(shot, VelkastScenario::kSelection, around) == 0 &&
                CountNear(shot, VelkastScenario::kLine, around) == 0)
                return false;
        }
    }
    return true;
}

class MainRoad : public VelkastScenario {
protected:
    // Draws a square of the given side (pixels) with its top left corner
    // at dx, dy of the map window, and leaves nothing selected, so that it
    // shows with its layer's fill.
    void DrawSquare(int dx, int dy, int side)
    {
        DrawFigure("Draw a polygon", {MapPoint(dx, dy), MapPoint(dx + side, dy),
                                      MapPoint(dx + side, dy + side), MapPoint(dx, dy + side)});
        Deselect();
    }

    QString SelectionText() { return Current().Status(1); }

    // The fill's bounds on the screen, once it shows and has settled.
    QRect FillOnScreen(const QString &name, const std::function<bool(const QRect &)> &condition)
    {
        const QRect map = Current().Map();
        QRect bounds;
        WaitForScreen(name, "the fill as expected", [&](const QImage &shot) {
            bounds = BoundsOf(shot, kFill, map);
            return !bounds.isEmpty() && condition(bounds);
        });
        return bounds;
    }

    static constexpr int kSide = 160; // pixels of the squares the scenarios draw
};

TEST_F(MainRoad, DrawsEachFigureOfTheToolBar)
{
    const QString file = BlankDocument();
    Start({file});
    Screenshot("started");
    const std::vector<QPoint> polygon = {MapPoint(150, 150), MapPoint(150 + kSide, 150),
                                         MapPoint(150 + kSide, 150 + kSide), MapPoint(150, 150 + kSide)};
    DrawFigure("Draw a polygon", polygon);
    DrawFigure("Draw a polyline", {MapPoint(450, 150), MapPoint(600, 250), MapPoint(450, 350)});
    ChooseTool("Draw a rectangle");
    for (QPoint p : {MapPoint(150, 450), MapPoint(350, 450), MapPoint(350, 550)})
        Click(p);
    WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    WaitForScreen("drawn", "the three figures", [&](const QImage &shot) {
        return OnOutline(shot, polygon) && OnOutline(shot, {MapPoint(150, 450), MapPoint(350, 450),
                                                            MapPoint(350, 550), MapPoint(150, 550)});
    });
    // Deselected, the rectangle shows its layer's fill like the polygon:
    // the page outline's style is the selection's look only.
    Deselect();
    WaitForScreen("deselected", "both filled", [&](const QImage &shot) {
        const QRect map = Current().Map();
        return CountNear(shot, kFill, QRect(MapPoint(160, 160), MapPoint(300, 300)) & map) > 100 * 100 &&
               CountNear(shot, kFill, QRect(MapPoint(160, 460), MapPoint(340, 540)) & map) > 150 * 60 &&
               CountNear(shot, kSelection, map) == 0;
    });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 2) << "the polygon and the rectangle";
    EXPECT_EQ(saved.Count(otPolyline), 1);
    for (const DocumentObject &o : saved.objects) {
        EXPECT_EQ(o.layer, "Roads");
        if (o.type == otPolyline) {
            EXPECT_EQ(o.points.size(), 3u);
        }
    }
}

TEST_F(MainRoad, SelectsByClickAndByBoxMovesAndDeletes)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});
    DrawFigure("Draw a polygon",
               {MapPoint(400, 150), MapPoint(550, 150), MapPoint(550, 300), MapPoint(400, 300)});
    Deselect();
    // A click on the first one's edge selects it alone.
    Click(MapPoint(225, 150));
    WaitFor("one selected by a click", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Deselect();
    // A box around both selects both.
    Drag(MapPoint(100, 100), MapPoint(600, 350));
    WaitFor("both selected by a box", [](const ReadOut &r) { return r.Status(1) == "Roads (2)"; });
    Screenshot("box-selected");
    SaveDocument(file);
    const Document drawn = ReadDocument(file);
    ASSERT_EQ(drawn.Count(otPolygon), 2);

    // Move: the move tool drags the selection 100 pixels to the right.
    ChooseTool("Move Object");
    Drag(MapPoint(225, 150), MapPoint(325, 150));
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otPolygon), 2);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GT(moved.objects[i].bounds.left(), drawn.objects[i].bounds.left()) << "moved right";
        EXPECT_EQ(moved.objects[i].bounds.width(), drawn.objects[i].bounds.width());
        EXPECT_EQ(moved.objects[i].bounds.top(), drawn.objects[i].bounds.top()) << "not up or down";
    }
    Screenshot("moved");

    // Delete the selection with the Delete key.
    Key("Delete");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).objects.size(), 0u);
}

TEST_F(MainRoad, UndoesAndRedoesToTheStartAndBack)
{
    const QString file = BlankDocument();
    Start({file});
    // Saved bytes at each point: before anything, after one and two figures.
    std::vector<QByteArray> states;
    ChooseMenu("File", "Save");
    WaitUntil("the first save", [&] { return !FileBytes(file).isEmpty(); });
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});
    Deselect();
    DrawFigure("Draw a polyline", {MapPoint(400, 150), MapPoint(550, 300)});
    Deselect();
    SaveDocument(file);
    const QByteArray drawn = FileBytes(file);
    const Document drawnDocument = ReadDocument(file);
    // Undo twice: back to the start.
    ChooseMenu("Edit", "Undo");
    ChooseMenu("Edit", "Undo");
    Deselect(); // the selection is saved with the document
    SaveDocument(file);
    const Document start = ReadDocument(file);
    EXPECT_EQ(start.objects.size(), 0u);
    const QByteArray undone = FileBytes(file);
    // Redo twice: forward again to the same document.
    ChooseMenu("Edit", "Redo");
    ChooseMenu("Edit", "Redo");
    Deselect();
    SaveDocument(file);
    const Document redone = ReadDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), drawn), "") << "redone to the same bytes";
    EXPECT_EQ(redone, drawnDocument) << "redone to the same objects";
    EXPECT_EQ(redone.Count(otPolygon), 1);
    EXPECT_EQ(redone.Count(otPolyline), 1);
    // And back once more with the keys.
    Key("ctrl+z");
    Key("ctrl+z");
    Deselect();
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), undone), "") << "undone by the keys to the same bytes";
    Screenshot("undone");
}

TEST_F(MainRoad, SavesClosesAndReopens)
{
    const QString file = BlankDocument();
    Start({file});
    const std::vector<QPoint> corners = {MapPoint(150, 150), MapPoint(150 + kSide, 150),
                                         MapPoint(150 + kSide, 150 + kSide), MapPoint(150, 150 + kSide)};
    DrawFigure("Draw a polygon", corners);
    Deselect();
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    Quit();
    Start({file});
    WaitForScreen("reopened", "the saved polygon", [&](const QImage &shot) {
        return CountNear(shot, kFill, Current().Map()) > (kSide - 10) * (kSide - 10);
    });
    EXPECT_TRUE(Current().Title().contains("blank.mpd"));
    Quit();
    EXPECT_EQ(ReadDocument(file), saved) << "closing without a change keeps the document";
}

TEST_F(MainRoad, ZoomsByClickWheelAndBox)
{
    Start({BlankDocument()});
    DrawSquare(300, 300, 100);
    // Each zoom is measured from the square shown whole before it: its fill
    // as high as it is wide.
    const auto square = [](const QRect &b) { return std::abs(b.width() - b.height()) <= 2; };
    const QRect first = FillOnScreen("start", [&](const QRect &b) { return square(b) && b.width() > 90; });
    const QPoint centre = first.center();

    ClickButton("Magnify view");
    Click(centre);
    const QRect clicked = FillOnScreen(
        "zoomed-by-click", [&](const QRect &b) { return square(b) && b.width() > first.width() * 3 / 2; });

    ClickButton("Deselect tool and objects");
    Wheel(clicked.center(), -2);
    const QRect wheeled = FillOnScreen(
        "zoomed-by-wheel", [&](const QRect &b) { return square(b) && b.width() < clicked.width() * 9 / 10; });

    ClickButton("Magnify view");
    const QRect box(wheeled.center() - QPoint(wheeled.width() / 4, wheeled.height() / 4), wheeled.size() / 2);
    Drag(box.topLeft(), box.bottomRight());
    FillOnScreen("zoomed-by-box", [&](const QRect &b) { return b.width() > wheeled.width() * 3 / 2; });
}

// Copy in one tab, paste in another that holds a second document.
TEST_F(MainRoad, CopiesAndPastesIntoASecondTab)
{
    const QString file = BlankDocument();
    const QString second = BlankDocument("second.mpd");
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});
    ClickButton("Copy selection and layer");
    // The copy is in the editor's own clipboard: Paste becomes enabled.
    WaitUntil("the copy made", [this] {
        const ReadOut edit = OpenMenu("Edit");
        Key("Escape");
        return edit.Item("Paste").has_value() && edit.Item("Paste")->enabled;
    });
    // The second document in a tab of its own, opened by its file name.
    DialogsExpected = true;
    ChooseMenu("File", "Open Map");
    TypeIntoFileDialog("Open", second);
    WaitFor("the second tab",
            [](const ReadOut &r) { return r.TabCount() == 2 && r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    ChooseMenu("Edit", "Paste");
    WaitFor("the pasted polygon selected", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Screenshot("pasted");
    SaveDocument(second);
    EXPECT_EQ(ReadDocument(second).Count(otPolygon), 1);
}

// The editor's folders where a desktop keeps them (no MAP_EDITOR_FOLDERS_DIR):
// a start without a document makes a new map from the page templates,
// with no message on the way.
TEST_F(MainRoad, StartsANewMapWithTheFoldersInPlace)
{
    MoveFolders = false;
    Start();
    Screenshot("new-map");
    EXPECT_EQ(Current().TabCount(), 1);
}

// The same with the folders moved.
TEST_F(MainRoad, StartsANewMapWithTheFoldersMoved)
{
    Start();
    Screenshot("new-map");
    EXPECT_EQ(Current().TabCount(), 1);
}

// A file that is not a map document: one message that names the file and
// says why, and the window does not keep another document's name.
TEST_F(MainRoad, RefusesADamagedFileWithAReason)
{
    const QString file = Dir() + "/documents/damaged.mpd";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a map document\n");
    }
    DialogsExpected = true;
    Start({file}, false);
    const ReadOut r = WaitFor("a message", [](const ReadOut &r) {
        return !r.Dialogs().empty() && r.DialogButton("OK").has_value();
    });
    const QRect ok = r.DialogButton("OK")->rect;
    WaitForScreen("message", "the message's button drawn",
                  [&ok](const QImage &shot) { return CountNear(shot, qRgb(0, 0, 0), ok, 96) > 10; });
    const ReadOut::Dialog message = r.Dialogs().front();
    EXPECT_TRUE(message.text.contains("damaged.mpd")) << "names the file: " << message.text.toStdString();
    EXPECT_FALSE(message.text.contains(".cnv")) << "names no converter: " << message.text.toStdString();
    AnswerDialog("OK");
    // One message is all, and the window shows no document of that name.
    const ReadOut after = WaitFor("the message answered", [&message](const ReadOut &r) {
        return r.Dialogs().empty() || r.Dialogs().front().text != message.text;
    });
    EXPECT_TRUE(after.Dialogs().empty())
        << "a second message: " << after.Dialogs().front().text.toStdString();
    EXPECT_FALSE(after.Title().contains("damaged.mpd")) << after.Title().toStdString();
}

} // namespace
