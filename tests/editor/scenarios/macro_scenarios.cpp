// A macro as a person runs one: the Macros tab opened from the Office menu, a
// macro file chosen in its file dialog, its lines listed with the rejected
// one marked, and Run Macro pressed. The macro recolours the document's
// layer (fill and line) and makes a new one; the result is seen on the
// screen and read back from the saved document.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "tests/support/map_groups.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <tuple>

namespace {

using Macros = MacrosTabScenario;

TEST_F(Macros, AMacroChosenInTheTabRecoloursALayerAndMakesAnother)
{
    constexpr QRgb kGreen = qRgb(0x00, 0xC0, 0x40);
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, kUnitCentimetre);
        map.Control().UnitsSet(2, kUnitCentimetre);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
    });
    const QString macro = Dir() + "/recolour.mac";
    // Colours are 0xBBGGRR: 40C000 is kGreen.
    WriteMacro(macro, "! green roads and a layer for rivers\n"
                      "SetLayer( Roads )\n"
                      "setlayerfill(0040C000)\n"
                      "setlayerline(00FF0000)\n"
                      "recolour(everything)\n"
                      "setlayer(Rivers)\n");
    Start({file});
    const QRect map = Current().Map();
    WaitForScreen("before", "the roads in their own fill",
                  [&](const QImage &shot) { return CountNear(shot, kFill, map) > 400; });

    const ReadOut tab = OpenMacrosTab();
    EXPECT_EQ(tab.CurrentToolTab(), "Macros") << "the tab's own caption, not the menu item's";
    EXPECT_FALSE(tab.PushButton("Run Macro")->enabled) << "nothing loaded yet";
    // The file's name and the status are only shown: their boxes stand on
    // the light grey of a button's face, not the white of a box to type in.
    std::vector<QPoint> probes;
    for (const char *name : {"edtMacroFile", "edtMacroStatus"}) {
        const std::vector<QRect> boxes = tab.Edits(name);
        ASSERT_EQ(boxes.size(), 1u) << name;
        probes.push_back(QPoint(boxes[0].right() - 6, boxes[0].center().y()));
    }
    WaitForScreen("tab", "the read-only boxes on a button's face", [&](const QImage &shot) {
        for (const QPoint &inside : probes) {
            const QColor c = shot.pixelColor(inside);
            if (c.red() != c.green() || c.green() != c.blue() || c.red() < 200 || c.red() > 250)
                return false;
        }
        return true;
    });
    LoadAndRunMacro(tab, macro);
    WaitForScreen("after", "the roads filled green", [&](const QImage &shot) {
        return CountNear(shot, kGreen, map) > 400 && CountNear(shot, kFill, map) == 0;
    });

    SaveDocument(file);
    QWidget host;
    TPMap saved(&host);
    ASSERT_TRUE(saved.Open(file.toStdString()));
    const IKrtObject roads = saved.GetLayerByName("Roads");
    ASSERT_TRUE(roads);
    EXPECT_EQ(roads.Layer().FillColor(), 0x40C000);
    EXPECT_FALSE(roads.Layer().NoFillColor());
    // Its line: blue, one pixel wide whatever the map's units.
    const IKrtLineStyle line = roads.Layer().LineStyle();
    EXPECT_EQ(line.Color(), 0xFF0000);
    EXPECT_EQ(line.Width(), 1);
    EXPECT_FALSE(line.WidthInUnits());
    EXPECT_TRUE(saved.GetLayerByName("Rivers")) << "the line after the rejected one ran";
}

// A group chosen by its identifier goes to another layer with every member,
// those of the group inside it too, and both groups stay as they were.
TEST_F(Macros, MoveSelectionToTakesTheMembersOfAGroupChosenAsAWhole)
{
    const QString file = MakeDocument("grouped.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        const IKrtObject square =
            AddFigure(map, roads, {{1000, 1000}, {1006, 1000}, {1006, 1006}, {1000, 1006}}, true);
        const IKrtObject line = AddFigure(map, roads, {{1000, 1008}, {1010, 1008}}, false);
        const IKrtObject inner = AddNamedGroup(map, "Inner", {square});
        const IKrtObject outer = AddNamedGroup(map, "Outer", {line, inner});
        outer.PutPrimaryID("OUT");
    });
    // Each line's and polygon's layer, group and the group around that.
    using Place = std::tuple<int32_t, std::string, std::string, std::string>;
    const auto places = [](const QString &document) {
        std::vector<Place> out;
        ForEachObject(document, [&out](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolyline && o.ObjectType() != otPolygon)
                return;
            const IKrtObject group = map.GetObject(o.hGroup());
            const IKrtObject around = group ? map.GetObject(group.hGroup()) : IKrtObject();
            out.emplace_back(o.ObjectType(), map.LayerName(o.hLayer()), group ? group.Group().Name() : "",
                             around ? around.Group().Name() : "");
        });
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(places(file), (std::vector<Place>{{otPolyline, "Roads", "Outer", ""},
                                                {otPolygon, "Roads", "Inner", "Outer"}}));
    const QString macro = Dir() + "/move.mac";
    WriteMacro(macro, "setlayer(Rivers)\n"
                      "selectid(OUT)\n"
                      "moveselectionto(Rivers)\n");
    Start({file});
    LoadAndRunMacro(OpenMacrosTab(), macro);
    ExpectUndo("Move to Layer");
    SaveDocument(file);
    EXPECT_EQ(places(file), (std::vector<Place>{{otPolyline, "Rivers", "Outer", ""},
                                                {otPolygon, "Rivers", "Inner", "Outer"}}));
}

// The engine's Page Setup dialog, opened by the control's command from a
// macro, stands over the editor's window that shows the map it sets up.
TEST_F(Macros, ThePageSetupOfTheControlStandsOverTheEditorsWindow)
{
    const QString file = BlankDocument();
    const QString macro = Dir() + "/page.mac";
    WriteMacro(macro, "ocx(29)\n"); // the control's Page Setup command
    Start({file});
    const QString editor = Current().Title();
    LoadAndRunMacro(OpenMacrosTab(), macro, true);
    WaitForDialog("Page Setup");
    EXPECT_EQ(OwnerWindowTitle("Page Setup").toStdString(), editor.toStdString());
    AnswerDialog("Cancel");
    DialogsExpected = false;
}

// The control's other dialogs, opened by its commands from a macro, stand
// over the editor's window too: each is that window's transient.
TEST_F(Macros, TheControlsCommandDialogsStandOverTheEditorsWindow)
{
    const QString file = BlankDocument();
    Start({file});
    const QString editor = Current().Title();
    const ReadOut tab = OpenMacrosTab();
    struct Case {
        const char *command; // the control's command, from its first
        const char *title;
    } cases[] = {
        {"ocx(26)\n", "Transformation"},
        {"ocx(27)\n", "Reducing Points"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QString macro = Dir() + QStringLiteral("/command%1.mac").arg(++n);
        WriteMacro(macro, c.command);
        LoadAndRunMacro(tab, macro, true);
        WaitForDialog(QString::fromLatin1(c.title));
        EXPECT_EQ(OwnerWindowTitle(QString::fromLatin1(c.title)).toStdString(), editor.toStdString());
        AnswerDialog("Cancel");
        DialogsExpected = false;
    }
}

// The control's sample data command, run from a macro, asks where to write
// and, with the replacement of the file there confirmed, puts in its place
// the header and 600,000 lines of three fields named by column and row.
TEST_F(Macros, TheSampleDataCommandReplacesTheFileChosenForIt)
{
    const QString file = BlankDocument();
    const QString csv = Dir() + "/sample.csv";
    {
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file\n");
    }
    QByteArray expected = "code; country; inhabitants per square km\n";
    for (int r = 0; r < 600000; ++r)
        expected += QStringLiteral("C0R%1;C1R%1;C2R%1\n").arg(r).toLatin1();
    const QString macro = Dir() + "/sample.mac";
    WriteMacro(macro, "ocx(64)\n"); // the control's sample data command
    Start({file});
    LoadAndRunMacro(OpenMacrosTab(), macro, true);
    TypeIntoFileDialog("File &name", csv);
    WaitForDialog("already exists");
    AnswerDialog("Yes");
    // The file takes the old one's place only once whole.
    WaitUntil("the sample file written", [&] { return QFileInfo(csv).size() == expected.size(); });
    WaitFor("the command done", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    const QByteArray written = FileBytes(csv);
    EXPECT_TRUE(written.startsWith("code; country; inhabitants per square km\nC0R0;C1R0;C2R0\n"));
    EXPECT_TRUE(written.endsWith("C0R599999;C1R599999;C2R599999\n"));
    EXPECT_TRUE(written == expected) << "the lines between the first and the last";
}

// A macro's cut to a stencil is one step of the Edit menu, under the
// caption of the stencil tool's cut: one Undo brings back every piece the
// cut took away or changed. Ctrl+Z is pressed straight after the run, with
// the focus in the tab's status box, where the disabled Run Macro button
// left it.
TEST_F(Macros, OneUndoTakesBackAMacrosCutToAStencil)
{
    const QString file = MakeDocument("stencil.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, kUnitCentimetre);
        map.Control().UnitsSet(2, kUnitCentimetre);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}}, true).PutPrimaryID("Stencil");
        AddFigure(map, roads, {{-10000, 10000}, {30000, 10000}}, false);
        AddFigure(map, roads, {{40000, 40000}, {60000, 40000}}, false);
    });
    const QString macro = Dir() + "/stencil.mac";
    WriteMacro(macro, "cutstencil(Stencil)\n");
    Start({file});
    SaveDocument(file);
    const QByteArray before = FileBytes(file);
    const Document whole = ReadDocument(file);
    ASSERT_EQ(whole.Count(otPolyline), 2);

    LoadAndRunMacro(OpenMacrosTab(), macro);
    ExpectUndo("Cut");
    SaveDocument(file);
    const Document cut = ReadDocument(file);
    EXPECT_EQ(cut.Count(otPolygon), 1) << "the stencil stays";
    ASSERT_EQ(cut.Count(otPolyline), 1) << "the line outside went";
    for (const DocumentObject &o : cut.objects)
        for (const QPoint &p : o.points) {
            EXPECT_GE(p.x(), 0) << "the crossing line keeps its part inside";
            EXPECT_LE(p.x(), 20000) << "the crossing line keeps its part inside";
        }

    EXPECT_EQ(Current().FocusText().toStdString(), "** Finished **") << "the key goes to the status box";
    Key("ctrl+z");
    ExpectRedo("Cut");
    SaveDocument(file);
    EXPECT_TRUE(ReadDocument(file) == whole) << "every object back where it was";
    EXPECT_EQ(SavedDifference(FileBytes(file), before), "") << "one Undo brings the map back as it was";
}

} // namespace
