// Objects of every kind as a person moves and inspects them: a polygon and a
// raster selected together and moved with the mouse, undone and redone; a
// copied raster laid down with Paste Here; the map expert opened from the
// Tools menu and the object browser (Diagnostics) from a key the user gave
// it; and the line-work import run on a DXF file of Ordnance Survey layer
// codes. Each is checked in the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {

// The raster's colour on the screen.
constexpr QRgb kFieldRasterColour = qRgb(100, 220, 100);

// The polygon and the raster side by side, 400 m by 300 m each, and a
// frame of lines around them that sets the view with room to move.
const std::vector<QPoint> kFieldPolygon = {{40000, 60000}, {80000, 60000}, {80000, 90000}, {40000, 90000}};
const QRect kFieldRaster(QPoint(120000, 60000), QPoint(160000, 90000));

class ObjectClasses : public VelkastScenario {
protected:
    QString FieldDocument()
    {
        return VelkastScenario::RasterDocument(
            "classes.mpd", PicturePng("field.png", kFieldRasterColour), kFieldRaster,
            QRect(QPoint(0, 0), QPoint(200000, 150000)),
            [](TPMap &map, const IKrtObject &layer) { AddFigure(map, layer, kFieldPolygon, true); });
    }
    // The polygon's points and every raster's rectangle in a saved document.
    struct Placed {
        std::vector<QPoint> polygon;
        std::vector<QRect> rasters;
    };
    static Placed PlacedIn(const QString &file)
    {
        Placed p;
        EXPECT_TRUE(ForEachObject(file, [&p](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() != otPolygon)
                return;
            const IKrtPoints points = o.Poly().Points();
            for (int32_t i = 0; i < points.Count(); ++i) {
                const IKrtPoint q = points.Item(i);
                p.polygon.emplace_back(q.x(), q.y());
            }
        }));
        for (const SavedRaster &r : SavedRasters(file))
            p.rasters.push_back(r.place);
        std::sort(p.rasters.begin(), p.rasters.end(),
                  [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        return p;
    }
    // Where the polygon's fill and the raster show on the screen.
    void FindShown(QRect &polygon, QRect &raster)
    {
        const QRect map = Current().Map().adjusted(2, 2, -16, -16);
        WaitForScreen("opened", "the polygon and the raster shown", [&](const QImage &shot) {
            polygon = BoundsOf(shot, kFill, map);
            raster = BoundsOf(shot, kFieldRasterColour, map);
            return polygon.width() > 20 && raster.width() > 20;
        });
    }
};

TEST_F(ObjectClasses, APolygonAndARasterMoveTogetherWithTheMouseAndUndoAndRedo)
{
    const QString file = FieldDocument();
    Start({file});
    QRect polygonShown, rasterShown;
    FindShown(polygonShown, rasterShown);
    const Placed start = PlacedIn(file);
    ASSERT_EQ(start.polygon.size(), kFieldPolygon.size());
    ASSERT_EQ(start.rasters.size(), 1u);

    // A box around both selects them.
    const QRect both = (polygonShown | rasterShown).adjusted(-12, -12, 12, 12);
    Drag(both.topLeft(), both.bottomRight());
    WaitFor("both selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });

    // Moved with the mouse: 60 pixels right and 40 down, from inside the
    // polygon.
    ChooseMenu("Objects", "Move Object");
    const QPoint from = polygonShown.center();
    Drag(from, from + QPoint(60, 40));
    ExpectUndo("Move");
    SaveDocument(file);
    const Placed moved = PlacedIn(file);
    ASSERT_EQ(moved.polygon.size(), start.polygon.size());
    ASSERT_EQ(moved.rasters.size(), 1u);
    const QPoint shift = moved.polygon[0] - start.polygon[0];
    EXPECT_GT(shift.x(), 0) << "to the east";
    EXPECT_LT(shift.y(), 0) << "to the south";
    for (size_t i = 0; i < start.polygon.size(); ++i)
        EXPECT_EQ(moved.polygon[i], start.polygon[i] + shift) << i;
    EXPECT_EQ(moved.rasters[0], start.rasters[0].translated(shift)) << "the raster moved with the polygon";
    WaitForScreen("moved", "the raster shown moved", [&](const QImage &shot) {
        const QRect r = BoundsOf(shot, kFieldRasterColour, Current().Map().adjusted(2, 2, -16, -16));
        return std::abs(r.left() - (rasterShown.left() + 60)) <= 3;
    });

    ChooseMenu("Edit", "Undo Move");
    SaveDocument(file);
    const Placed undone = PlacedIn(file);
    EXPECT_EQ(undone.polygon, start.polygon);
    EXPECT_EQ(undone.rasters, start.rasters) << "undo puts the raster back";

    ChooseMenu("Edit", "Redo Move");
    SaveDocument(file);
    const Placed redone = PlacedIn(file);
    EXPECT_EQ(redone.polygon, moved.polygon);
    EXPECT_EQ(redone.rasters, moved.rasters);
}

TEST_F(ObjectClasses, PasteHereLaysACopiedRasterWhereClicked)
{
    const QString file = FieldDocument();
    Start({file});
    QRect polygonShown, rasterShown;
    FindShown(polygonShown, rasterShown);
    const Placed start = PlacedIn(file);
    ASSERT_EQ(start.rasters.size(), 1u);
    Click(rasterShown.center());
    WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    Key("ctrl+c");
    WaitUntil("the copy made", [&] {
        const ReadOut edit = OpenMenu("Edit");
        Key("Escape");
        return edit.Item("Paste Here").has_value() && edit.Item("Paste Here")->enabled;
    });
    // Laid down 80 pixels below the original's centre.
    ChooseMenu("Edit", "Paste Here");
    Click(rasterShown.center() + QPoint(0, 80));
    WaitForScreen("pasted", "the copy shown below the raster", [&](const QImage &shot) {
        const QRect r = BoundsOf(shot, kFieldRasterColour, Current().Map().adjusted(2, 2, -16, -16));
        return r.bottom() >= rasterShown.bottom() + 70;
    });
    SaveDocument(file);
    const Placed saved = PlacedIn(file);
    ASSERT_EQ(saved.rasters.size(), 2u);
    std::vector<QRect> byHeight = saved.rasters;
    std::sort(byHeight.begin(), byHeight.end(),
              [](const QRect &a, const QRect &b) { return a.top() > b.top(); });
    EXPECT_EQ(byHeight[0], start.rasters[0]) << "the original stays";
    EXPECT_EQ(byHeight[1].size(), byHeight[0].size());
    // Straight below, to the map's size of a pixel or two (the click's
    // pixel is not the original's centre exactly).
    EXPECT_NEAR(byHeight[1].left(), byHeight[0].left(), 500) << "straight below";
    EXPECT_LT(byHeight[1].top(), byHeight[0].top() - 10000) << "the copy lies where it was laid down";
}

TEST_F(ObjectClasses, TheMapExpertAndTheObjectBrowserOpenAndClose)
{
    // The user's key for Diagnostics: Ctrl+8.
    char name[8];
    std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '8');
    StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(202))}});
    const QString file = FieldDocument();
    Start({file});

    const ReadOut tools = OpenMenu("Tools");
    ASSERT_TRUE(tools.Item("Map Expert").has_value());
    EXPECT_TRUE(tools.Item("Map Expert")->enabled);
    DialogsExpected = true;
    ClickItem("Map Expert");
    WaitForDialog("MAP Expert");
    Screenshot("map expert");
    AnswerDialog("Return");
    WaitFor("the map expert closed", [](const ReadOut &r) { return r.Dialogs().empty(); });

    Key("ctrl+8");
    WaitFor("the object browser", [](const ReadOut &r) { return r.DialogButton("Go Back...").has_value(); });
    Screenshot("object browser");
    AnswerDialog("Close");
    WaitFor("the object browser closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

// The map expert's polygon test run from its dialog: a polygon that repeats
// its points (A, A, B, C, A) is put right to A, B, C, and the report says
// so. Closing the expert discards the map's undo history (a line drawn
// before it can no longer be undone), and the saved map holds the repaired
// polygon beside the line.
TEST_F(ObjectClasses, TheMapExpertRepairsAPolygonThatRepeatsItsPoints)
{
    const std::vector<QPoint> repaired = {{100000, 100000}, {150000, 100000}, {150000, 150000}};
    const QString file = MakeDocument("repeats.mpd", [&repaired](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {repaired[0], repaired[0], repaired[1], repaired[2], repaired[0]}, true);
    });
    ASSERT_EQ(PlacedIn(file).polygon.size(), 5u) << "the repeated points as stored";
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 250), MapPoint(350, 250), MapPoint(550, 250)});
    ExpectUndo("Draw Polyline");

    DialogsExpected = true;
    OpenMenu("Tools");
    ClickItem("Map Expert");
    const ReadOut expert = WaitForDialog("MAP Expert");
    // The tests' buttons have no captions; the first is the polygons' test.
    const std::vector<QRect> tests = expert.DialogButtonsCaptioned(QString());
    ASSERT_GE(tests.size(), 11u) << "eleven tests and actions";
    Click(tests[0].center());
    const ReadOut report = WaitForDialog("Polygon/Polyline Expert");
    bool said = false;
    for (const ReadOut::Dialog &d : report.Dialogs()) {
        // The read-out writes each line break of a text as a backslash and n.
        const QString text = QString(d.text).replace("\\n", "\n");
        if (d.title == "Polygon/Polyline Expert")
            said = text.contains("No. Polygons: 1.\nNo. corrected polygones: 1.\nNo. Polylines: 1.") &&
                   text.endsWith("PROBLEMS FOUND:\nZero-length segments in polygons noticed.");
    }
    EXPECT_TRUE(said) << report.Text().toStdString();
    AnswerDialog("OK");
    AnswerDialog("Return");
    WaitFor("the map expert closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    const ReadOut edit = OpenMenu("Edit");
    const auto undo = edit.Item("Undo Draw Polyline");
    EXPECT_FALSE(undo && undo->enabled) << "the history went with the expert";
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    SaveDocument(file);
    EXPECT_EQ(PlacedIn(file).polygon, repaired);
    EXPECT_EQ(ReadDocument(file).Count(otPolyline), 1) << "the line drawn before the expert stays";
}

// The line-work file: three lines on Ordnance Survey feature codes, as
// ogrinfo -ro -al reads it: (412000 134000, 412100 134000) on G8010000,
// (412100 134000, 412100 134050) on G8010001, (412000 134050, 412100
// 134050) on G8030000.
TEST_F(ObjectClasses, TheLineWorkImportReadsADxfFile)
{
    // The user's key for the line-work import: Ctrl+7.
    char name[8];
    std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '7');
    StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(27))}});
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/landline.dxf";
    ASSERT_TRUE(QFile::copy(QString(MAP_TEST_DATA_DIR) + "/dxf/landline.dxf", dxf));
    const QString file = MakeDocument("linework.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        AddRoadsLayer(map);
    });
    Start({file});

    DialogsExpected = true;
    Key("ctrl+7");
    TypeIntoFileDialog("File &name", dxf);
    WaitFor("the import dialog", [](const ReadOut &r) { return r.DialogButton("Import").has_value(); });
    Screenshot("import dialog");
    AnswerDialog("Import");
    WaitForDialog("No errors found");
    AnswerDialog("Close");
    WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    SaveDocument(file);

    std::vector<std::vector<QPoint>> lines;
    ASSERT_TRUE(ForEachObject(file, [&lines](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() != otPolyline)
            return;
        const IKrtPoints points = o.Poly().Points();
        lines.emplace_back();
        for (int32_t i = 0; i < points.Count(); ++i)
            lines.back().emplace_back(points.Item(i).x(), points.Item(i).y());
    }));
    ASSERT_EQ(lines.size(), 3u);
    // The lines as ogrinfo reads them, in metres from the south-west
    // corner; the map's unit found from the first line's length.
    const std::vector<std::pair<QPoint, QPoint>> expected = {
        {{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}, {{0, 50}, {100, 50}}};
    QPoint corner(INT32_MAX, INT32_MAX);
    for (const auto &l : lines) {
        ASSERT_EQ(l.size(), 2u);
        for (const QPoint &p : l)
            corner = QPoint(std::min(corner.x(), p.x()), std::min(corner.y(), p.y()));
    }
    int32_t xs = INT32_MIN;
    for (const auto &l : lines)
        for (const QPoint &p : l)
            xs = std::max(xs, p.x());
    const int32_t unit = (xs - corner.x()) / 100;
    ASSERT_GT(unit, 0);
    for (const auto &[a, b] : expected) {
        const QPoint ma = corner + a * unit, mb = corner + b * unit;
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::vector<QPoint> &l) {
            return (l[0] == ma && l[1] == mb) || (l[0] == mb && l[1] == ma);
        });
        EXPECT_TRUE(found) << a.x() << "," << a.y() << " - " << b.x() << "," << b.y();
    }
}

} // namespace
