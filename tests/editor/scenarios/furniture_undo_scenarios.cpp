// Page furniture drawn, undone and redone from the Edit menu: Undo gives
// the document's bytes as they were before the drawing, Redo the objects
// drawn (a title box from the shipped templates, a legend of the
// document's layer, a spot marker placed by a click).
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QRegularExpression>

namespace {

class FurnitureUndo : public VelkastScenario {
protected:
    // A document in centimetres at 1:1250 with BlankDocument's layer and a
    // line on it.
    QString Document()
    {
        return MakeDocument("furniture.mpd", [](TPMap &map) {
            map.Control().UnitsSet(1, kUnitCentimetre);
            map.Control().UnitsSet(2, kUnitCentimetre);
            map.SetPageScale(1250);
            const IKrtObject roads = AddRoadsLayer(map);
            AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 15000}}, false);
        });
    }
    // A saved document's bytes, its time of saving ("hh:mm:ss : Version")
    // left out.
    QByteArray Saved(const QString &file)
    {
        QString bytes = QString::fromLatin1(FileBytes(file));
        bytes.replace(QRegularExpression("\\d\\d:\\d\\d:\\d\\d : Version"), "hh:mm:ss : Version");
        return bytes.toLatin1();
    }
    // Saves, draws, saves; undoes, saves; redoes, saves: Undo gives the
    // document's bytes before the drawing, Redo those after it (a drawing
    // that zooms to what it drew moves the view, which Undo leaves where it
    // is: there the objects read back).
    void DrawUndoRedo(const QString &file, const QString &step, const std::function<void()> &draw,
                      bool zooms = false)
    {
        SaveDocument(file);
        const QByteArray without = Saved(file);
        const ::Document objectsWithout = ReadDocument(file);
        draw();
        ExpectUndo(step);
        SaveDocument(file);
        const QByteArray with = Saved(file);
        const ::Document objectsWith = ReadDocument(file);
        EXPECT_NE(objectsWith, objectsWithout) << "the drawing was saved";
        ChooseMenu("Edit", "Undo " + step);
        ExpectRedo(step);
        SaveDocument(file);
        if (!zooms)
            EXPECT_EQ(Saved(file), without) << "Undo " << step.toStdString();
        EXPECT_EQ(ReadDocument(file), objectsWithout) << "Undo " << step.toStdString();
        ChooseMenu("Edit", "Redo " + step);
        ExpectUndo(step);
        SaveDocument(file);
        if (!zooms)
            EXPECT_EQ(Saved(file), with) << "Redo " << step.toStdString();
        EXPECT_EQ(ReadDocument(file), objectsWith) << "Redo " << step.toStdString();
        EXPECT_FALSE(Quit()) << "saved as it stands";
    }
};

TEST_F(FurnitureUndo, ATitleBox)
{
    const QString file = Document();
    Start({file});
    DrawUndoRedo(
        file, "Title Box", [this] { DrawFirstTitleBoxTemplate(); }, true);
}

TEST_F(FurnitureUndo, ALegend)
{
    const QString file = Document();
    Start({file});
    DrawUndoRedo(file, "Legend", [this] {
        ChooseLegendLayers(0);
        ClickButton("Draw Legend block");
        WaitFor("the legend drawn",
                [](const ReadOut &r) { return r.Button("Remove Legend from map")->enabled; });
    });
}

TEST_F(FurnitureUndo, ASpotMarker)
{
    const QString file = Document();
    Start({file});
    DrawUndoRedo(file, "Marker", [this] {
        ClickButton("Manage spot markers");
        WaitFor("the Markers tab",
                [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
        ClickButton("Click map to draw markers");
        WaitFor("the draw button down",
                [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
        const int64_t releases = Current().Releases();
        Click(MapPoint(300, 250));
        WaitFor("the click taken", [releases](const ReadOut &r) { return r.Releases() > releases; });
        Click(MapPoint(500, 400), 3);
        WaitFor("the draw button up",
                [](const ReadOut &r) { return !r.Button("Click map to draw markers")->checked; });
    });
}

} // namespace
