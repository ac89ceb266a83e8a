// What a new user meets in the main window: a right click on the tool bar
// customises its panels, and Escape on the catalogue form ends that; the
// Layers list shows at once what Undo and Redo, clicked on the tool bar, did
// to a layer's name and colour; the layer legend shows a layer of areas as a
// box in its fill and outline and a layer of markers by its marker.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QColor>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kShellRowHeight = 15;
constexpr QRgb kCustomiseSilver = qRgb(192, 192, 192);

class ShellWindow : public VelkastScenario {
protected:
    static std::vector<int> IdsOf(const std::vector<ReadOut::Control> &bar)
    {
        std::vector<int> ids;
        for (const ReadOut::Control &c : bar)
            ids.push_back(c.id);
        return ids;
    }
    // A point of the bar's own face, right of its last button.
    static QPoint FaceOf(const std::vector<ReadOut::Control> &bar)
    {
        return {bar.back().rect.right() + 8, bar.back().rect.center().y()};
    }
    static bool CatalogueShown(const ReadOut &r)
    {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title.contains("Customise Toolbars"))
                return true;
        return false;
    }
    void RightClickFace(const QPoint &face, bool customising)
    {
        Click(face, 3);
        WaitFor(customising ? "the catalogue form shown" : "the catalogue form gone",
                [customising](const ReadOut &r) { return CatalogueShown(r) == customising; });
    }

    // A right click on the fixed bar's face: customising starts, with the
    // same buttons on the (lower) standard panel. The read-out showing it.
    ReadOut StartCustomising(const std::vector<ReadOut::Control> &fixed)
    {
        DialogsExpected = true;
        RightClickFace(FaceOf(fixed), true);
        return WaitFor("the standard panel with the same buttons", [&fixed](const ReadOut &r) {
            const std::vector<ReadOut::Control> bar = MainToolBar(r);
            return IdsOf(bar) == IdsOf(fixed) && bar.front().rect.height() < fixed.front().rect.height();
        });
    }

    // Opens the properties window of the layer named at the row's point and
    // chooses red in its line colour's picker; the window stays open with
    // the change pending.
    void MakeLineRed(const QPoint &name)
    {
        DialogsExpected = true;
        const ReadOut properties = OpenProperties(name);
        // The line colour's button is the first without a caption.
        std::optional<QPoint> lineSwatch;
        for (const QStringList &b : properties.Lines("dbutton"))
            if (!lineSwatch && b.value(0).isEmpty())
                lineSwatch =
                    QRect(b.value(1).toInt(), b.value(2).toInt(), b.value(3).toInt(), b.value(4).toInt())
                        .center();
        ASSERT_TRUE(lineSwatch.has_value()) << properties.Text().toStdString();
        Click(*lineSwatch);
        WaitForDialog("Select Color");
        // The picker's colour by name: its "HTML" edit is the line edit whose
        // text is a "#" colour; Tab walks to it.
        for (int tabs = 0; tabs < 30 && !Current().FocusText().startsWith('#'); ++tabs) {
            const int64_t keys = Current().Keys();
            Key("Tab");
            WaitFor("the Tab taken", [keys](const ReadOut &out) { return out.Keys() > keys; });
        }
        ASSERT_TRUE(Current().FocusText().startsWith('#')) << Current().Text().toStdString();
        Key("ctrl+a");
        Type("#ff0000");
        WaitFor("the colour typed", [](const ReadOut &out) { return out.FocusText() == "#ff0000"; });
        AnswerDialog("OK");
        WaitFor("the picker closed", [](const ReadOut &out) {
            for (const ReadOut::Dialog &d : out.Dialogs())
                if (d.title.contains("Select Color"))
                    return false;
            return true;
        });
    }
    // The properties window of the layer named at the row's point, from the
    // list's menu.
    ReadOut OpenProperties(const QPoint &name)
    {
        Click(name, 3);
        WaitFor("the list's menu", [](const ReadOut &out) { return out.Item("Properties").has_value(); });
        ClickItem("Properties");
        return WaitForDialog("Edit Layer Properties");
    }
    // The point of a row's layer name in the Layers list.
    static QPoint NameAt(const ReadOut &r, int row)
    {
        const QStringList area = r.Line("layers");
        return {area.value(1).toInt() + 54 + 25, area.value(2).toInt() + row * kShellRowHeight + 7};
    }
    static int RowOf(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(2) == name)
                return row.value(0).toInt();
        return -1;
    }
    // What the list's paints put on the screen: text, line and fill colour
    // of each row, when every row was painted whole.
    static std::optional<std::vector<QStringList>> Painted(const ReadOut &r)
    {
        std::vector<QStringList> rows;
        for (const QStringList &row : r.Lines("paintedrow")) {
            if (row.value(1) != "whole")
                return std::nullopt;
            rows.push_back({row.value(2), row.value(3), row.value(4)});
        }
        return rows;
    }
    // The rows as the model has them, in the same form.
    static std::vector<QStringList> Rows(const ReadOut &r)
    {
        std::vector<QStringList> rows;
        for (const QStringList &row : r.Lines("layerrow"))
            rows.push_back({row.value(2), row.value(4), row.value(5)});
        return rows;
    }
    // Clicks the main bar's button of the tool until it is disabled; the
    // number of clicks. The bar lies above the Layers list, so nothing
    // repaints the list but the list itself.
    int ClickUntilDisabled(int id)
    {
        for (int clicks = 0; clicks < 20; ++clicks) {
            const ReadOut r = Current();
            std::optional<ReadOut::Control> button;
            for (const ReadOut::Control &c : MainToolBar(r))
                if (c.id == id)
                    button = c;
            if (!button) {
                ADD_FAILURE() << "no button of tool " << id;
                return clicks;
            }
            if (!button->enabled)
                return clicks;
            const int64_t done = r.CommandsDone();
            Click(button->rect.center());
            WaitFor("the command done", [done](const ReadOut &now) { return now.CommandsDone() > done; });
        }
        ADD_FAILURE() << "tool " << id << " never ran out";
        return 20;
    }
    static int CountOn(const Document &d, const QString &layer, int type)
    {
        return int(std::count_if(d.objects.begin(), d.objects.end(), [&](const DocumentObject &o) {
            return o.layer == layer && o.type == type;
        }));
    }
};

TEST_F(ShellWindow, TheLegendShowsAreasAsABoxAndPointsByTheirMarker)
{
    // Fields: an area filled white and outlined green; Wells: two markers,
    // the layer filled white too; Paths: a line. Their objects lie off the
    // page, so what shows there in their colours is the legend.
    constexpr QRgb kFieldsOutline = qRgb(0x00, 0xAA, 0x00);
    const QString file = MakeDocument("legend.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, kUnitCentimetre);
        map.Control().UnitsSet(2, kUnitCentimetre);
        map.SetPageScale(1250);
        AddRoadsLayer(map);
        const IKrtObject fields = map.NewLayer("Fields", 101);
        map.SetLayerFill(fields, 0xFFFFFF, 0, 1);
        map.SetLayerLineStyle(fields, 0, 3, 0x00AA00, 1);
        AddFigure(map, fields, {{900000, 900000}, {905000, 900000}, {905000, 904000}}, true);
        const IKrtObject wells = map.NewLayer("Wells", 102);
        map.SetLayerFill(wells, 0xFFFFFF, 0, 1);
        map.SetLayerLineStyle(wells, 0, 1, 0xFF0000, 1);
        map.NewSymbol('H', 910000, 900000, 10, wells);
        map.NewSymbol('H', 912000, 900000, 10, wells);
        const IKrtObject paths = map.NewLayer("Paths", 103);
        map.SetLayerLineStyle(paths, 0, 3, 0x0080E0, 1);
        AddFigure(map, paths, {{900000, 910000}, {915000, 910000}}, false);
    });
    Start({file});
    ChooseLegendLayers(3); // Fields, Wells and Paths, after Roads
    ClickButton("Draw Legend block");
    WaitFor("the legend drawn", [](const ReadOut &r) { return r.Button("Remove Legend from map")->enabled; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(CountOn(saved, "_LgndLabels", otText), 3);
    EXPECT_EQ(CountOn(saved, "_Lgnd2", otPolygon), 1) << "Fields' key: a box";
    EXPECT_EQ(CountOn(saved, "_Lgnd2", otPolyline), 0);
    EXPECT_EQ(CountOn(saved, "_Lgnd3", otText), 1) << "Wells' key: its marker";
    EXPECT_EQ(CountOn(saved, "_Lgnd3", otPolyline), 0);
    EXPECT_EQ(CountOn(saved, "_Lgnd4", otPolyline), 1) << "Paths' key: a line";
    // The box in Fields' outline colour, in the page's lower left.
    ClickButton("Zoom to show whole page");
    const QRect map = Current().Map();
    const QRect lowerLeft(map.left(), map.center().y(), map.width() / 2, map.height() / 2);
    WaitForScreen("legend", "Fields' box outlined in green in the page's lower left",
                  [&](const QImage &shot) { return CountNear(shot, kFieldsOutline, lowerLeft, 16) > 10; });
}

TEST_F(ShellWindow, ARightClickOnTheToolBarCustomisesItsPanels)
{
    const QString file = BlankDocument();
    Start({file});
    const std::vector<ReadOut::Control> fixed = MainToolBar(Current());
    ASSERT_GE(fixed.size(), 2u);

    // A right click on the bar's face: the standard panels with the same
    // buttons, in silver, and the catalogue form to drag from.
    const ReadOut customising = StartCustomising(fixed);
    const std::vector<ReadOut::Control> standard = MainToolBar(customising);
    const QPoint face = FaceOf(standard);
    WaitForScreen("customising", "the tool bar in silver",
                  [&face](const QImage &s) { return s.pixel(face) == kCustomiseSilver; });

    // A right click again: customising ends, the bar back in its colour.
    RightClickFace(face, false);
    DialogsExpected = false;
    WaitForScreen("customised", "the tool bar in its colour again",
                  [&face](const QImage &s) { return s.pixel(face) != kCustomiseSilver; });

    // The next start keeps the standard panels, and a right click on them
    // customises again.
    Quit();
    Start({file});
    const std::vector<ReadOut::Control> again = MainToolBar(Current());
    EXPECT_EQ(IdsOf(again), IdsOf(fixed));
    DialogsExpected = true;
    RightClickFace(FaceOf(again), true);
    RightClickFace(FaceOf(again), false);
    DialogsExpected = false;
}

// While customising, a button dragged onto another goes before it, and one
// dragged onto the catalogue form's red "Button Disposal" panel leaves the
// bar; the arrangement is what the next start shows.
TEST_F(ShellWindow, ButtonsDraggedWhileCustomisingMoveOrLeaveTheBarForGood)
{
    const QString file = BlankDocument();
    Start({file});
    const std::vector<ReadOut::Control> fixed = MainToolBar(Current());
    ASSERT_GE(fixed.size(), 4u);

    const ReadOut customising = StartCustomising(fixed);
    const std::vector<ReadOut::Control> standard = MainToolBar(customising);

    // The first button dropped on the third: it goes between the second
    // and the third.
    std::vector<int> expected = IdsOf(standard);
    std::swap(expected[0], expected[1]);
    Drag(standard[0].rect.center(), standard[2].rect.center());
    const ReadOut moved = WaitFor("the first button moved before the third", [&expected](const ReadOut &r) {
        return IdsOf(MainToolBar(r)) == expected;
    });
    const std::vector<ReadOut::Control> rearranged = MainToolBar(moved);
    EXPECT_EQ(rearranged[0].rect.left(), standard[0].rect.left()) << "the gap it left is closed";

    // The fourth button dropped on the disposal panel: gone, and the
    // buttons after it close up.
    QRect form;
    for (const ReadOut::Dialog &d : moved.Dialogs())
        if (d.title.contains("Customise Toolbars"))
            form = d.rect;
    ASSERT_FALSE(form.isEmpty()) << moved.Text().toStdString();
    QRect disposal;
    WaitForScreen("catalogue", "the red disposal panel on the catalogue form", [&](const QImage &shot) {
        disposal = BoundsOf(shot, qRgb(255, 0, 0), form, 8);
        return disposal.width() > 40 && disposal.height() > 20;
    });
    const int removed = expected[3];
    const QRect fifth = rearranged[4].rect;
    expected.erase(expected.begin() + 3);
    Drag(rearranged[3].rect.center(), disposal.center());
    const ReadOut disposed = WaitFor("the fourth button gone from the bar", [&expected](const ReadOut &r) {
        return IdsOf(MainToolBar(r)) == expected;
    });
    EXPECT_LT(MainToolBar(disposed)[3].rect.left(), fifth.left()) << "tool " << removed << "'s gap is closed";

    RightClickFace(FaceOf(MainToolBar(disposed)), false);
    DialogsExpected = false;

    Quit();
    Start({file});
    EXPECT_EQ(IdsOf(MainToolBar(Current())), expected);
}

// While customising, a glyph dragged from the catalogue form past the bar's
// last button adds its tool there: the fifth glyph of the form's first
// page is Print View's, which the bar lacks.
TEST_F(ShellWindow, AGlyphDraggedFromTheCatalogueFormAddsItsToolAtTheBarsEnd)
{
    constexpr int kPrintView = 17;
    const QString file = BlankDocument();
    Start({file});
    const std::vector<ReadOut::Control> fixed = MainToolBar(Current());
    ASSERT_FALSE(fixed.empty());

    const ReadOut customising = StartCustomising(fixed);
    const std::vector<ReadOut::Control> standard = MainToolBar(customising);
    std::vector<int> expected = IdsOf(standard);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), kPrintView), 0);
    expected.push_back(kPrintView);

    // The glyphs stand in one column of the form, without captions, one
    // above the other in the order of their numbers.
    QRect form;
    for (const ReadOut::Dialog &d : customising.Dialogs())
        if (d.title.contains("Customise Toolbars"))
            form = d.rect;
    ASSERT_FALSE(form.isEmpty());
    std::map<int, std::vector<QRect>> columns;
    for (const QStringList &b : customising.Lines("dbutton")) {
        const QRect rect(b.value(1).toInt(), b.value(2).toInt(), b.value(3).toInt(), b.value(4).toInt());
        if (b.value(0).isEmpty() && form.contains(rect))
            columns[rect.left()].push_back(rect);
    }
    const auto column = std::max_element(columns.begin(), columns.end(), [](const auto &a, const auto &b) {
        return a.second.size() < b.second.size();
    });
    ASSERT_NE(column, columns.end());
    std::vector<QRect> glyphs = column->second;
    ASSERT_GE(glyphs.size(), 5u) << customising.Text().toStdString();
    std::sort(glyphs.begin(), glyphs.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });

    const QRect last = standard.back().rect;
    Drag(glyphs[4].center(), QPoint(last.right() + 20, last.center().y()));
    const ReadOut added = WaitFor("Print View at the bar's end", [&expected](const ReadOut &r) {
        return IdsOf(MainToolBar(r)) == expected;
    });
    const ReadOut::Control printView = MainToolBar(added).back();
    EXPECT_EQ(printView.text, "Print current view");
    EXPECT_GT(printView.rect.left(), last.right());

    RightClickFace(QPoint(printView.rect.right() + 20, printView.rect.center().y()), false);
    DialogsExpected = false;
    Quit();
    Start({file});
    EXPECT_EQ(IdsOf(MainToolBar(Current())), expected);
}

// While the tool bars are customised every button is enabled, to be
// dragged, Paste too though nothing was copied; when customising ends each
// shows its command's state again: Copy with an object selected, Paste
// greyed.
TEST_F(ShellWindow, ButtonsBeingCustomisedStayEnabledAndShowTheirStatesAfterwards)
{
    constexpr int kCopy = 54, kPaste = 55;
    const QString file = MakeDocument("field.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
        AddFigure(map, layer, {{60000, 30000}, {80000, 30000}, {80000, 40000}, {60000, 40000}}, true);
    });
    Start({file});
    const auto enabled = [](const std::vector<ReadOut::Control> &bar, int id) -> std::optional<bool> {
        for (const ReadOut::Control &c : bar)
            if (c.id == id)
                return c.enabled;
        return std::nullopt;
    };
    const auto copyButNoPaste = [&](const ReadOut &r) {
        const std::vector<ReadOut::Control> bar = MainToolBar(r);
        return enabled(bar, kCopy) == std::optional<bool>(true) &&
               enabled(bar, kPaste) == std::optional<bool>(false);
    };
    std::vector<QPointF> fields;
    const QRect map = Current().Map();
    WaitForScreen("fields", "the two fields drawn", [&](const QImage &shot) {
        fields = PatchCentres(shot, kFill, map, 50);
        return fields.size() == 2;
    });
    Click(fields[0].toPoint());
    const std::vector<ReadOut::Control> fixed = MainToolBar(WaitFor("the field selected", copyButNoPaste));

    const ReadOut customising = StartCustomising(fixed);
    for (const ReadOut::Control &c : MainToolBar(customising))
        EXPECT_TRUE(c.enabled) << "tool " << c.id << " greyed while customising";

    RightClickFace(FaceOf(MainToolBar(customising)), false);
    DialogsExpected = false;
    WaitFor("Copy enabled and Paste greyed again", copyButNoPaste);
}

// Escape on the catalogue form closes it as its window's close box does:
// customising ends with it, the bar in its colour again, and the next right
// click starts customising anew.
TEST_F(ShellWindow, EscapeOnTheCatalogueFormEndsCustomising)
{
    Start({BlankDocument()});
    const std::vector<ReadOut::Control> fixed = MainToolBar(Current());
    ASSERT_GE(fixed.size(), 2u);
    const QPoint face = FaceOf(MainToolBar(StartCustomising(fixed)));
    WaitForScreen("before-escape", "the tool bar in silver",
                  [&face](const QImage &s) { return s.pixel(face) == kCustomiseSilver; });

    KeyboardTo("QDialog", "Customise Toolbars");
    Key("Escape");
    WaitFor("the catalogue form gone", [](const ReadOut &r) { return !CatalogueShown(r); });
    DialogsExpected = false;
    WaitForScreen("after-escape", "the tool bar in its colour again",
                  [&face](const QImage &s) { return s.pixel(face) != kCustomiseSilver; });

    DialogsExpected = true;
    RightClickFace(face, true);
    RightClickFace(face, false);
    DialogsExpected = false;
}

TEST_F(ShellWindow, TheLayersListShowsUndoneAndRedoneNamesAndColoursAtOnce)
{
    const QString file = BlankDocument();
    Start({file});
    ReadOut r = WaitFor("the Roads row", [](const ReadOut &out) { return RowOf(out, "Roads") >= 0; });
    const QStringList area = r.Line("layers");
    const QPoint list(area.value(1).toInt(), area.value(2).toInt());
    const auto nameAt = [&list](int row) {
        return QPoint(list.x() + 54 + 25, list.y() + row * kShellRowHeight + 7);
    };
    const std::vector<QStringList> before = Rows(r);

    // Renamed in place.
    DoubleClick(nameAt(RowOf(r, "Roads")));
    WaitFor("the rename editor", [](const ReadOut &out) { return out.FocusText() == "Roads"; });
    Key("ctrl+a");
    Type("Streets");
    Key("Return");
    r = WaitFor("the Streets row", [](const ReadOut &out) { return RowOf(out, "Streets") >= 0; });

    // Its line colour made red through the properties window.
    MakeLineRed(nameAt(RowOf(r, "Streets")));
    AnswerDialog("Ok");
    WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    DialogsExpected = false;
    // The red line colour (0x00BBGGRR) in the model's rows.
    const ReadOut changedOut = WaitFor("Streets in red", [](const ReadOut &out) {
        for (const QStringList &row : out.Lines("layerrow"))
            if (row.value(2) == "Streets")
                return row.value(4).toInt() == 0x0000FF;
        return false;
    });
    const std::vector<QStringList> changed = Rows(changedOut);
    WaitFor("the change painted", [&changed](const ReadOut &out) { return Painted(out) == changed; });

    // Undo all with the tool bar's button: the list paints the old name and
    // colour; Redo all: it paints the new ones, with nothing else having
    // to repaint it.
    EXPECT_GE(ClickUntilDisabled(50), 2);
    WaitFor("the old name and colour painted",
            [&before](const ReadOut &out) { return Rows(out) == before && Painted(out) == before; });
    EXPECT_GE(ClickUntilDisabled(51), 2);
    WaitFor("the model's rows as changed", [&changed](const ReadOut &out) { return Rows(out) == changed; });
    WaitFor("the new name and colour painted",
            [&changed](const ReadOut &out) { return Painted(out) == changed; });
}

TEST_F(ShellWindow, ADocumentNamedBeyondAsciiOpensFromTheCommandLine)
{
    // The path as the file system holds it, the way a file manager passes
    // it on: the document opens, named in the caption, the tab and the
    // recent-file list.
    const QString file = BlankDocument(QString::fromUtf8("Caf\u00e9 \u2013 plan.mpd"));
    Start({file});
    const ReadOut r = WaitFor("the document named in the caption",
                              [&](const ReadOut &out) { return out.Title().endsWith(file); });
    EXPECT_EQ(r.TabCaption(0).trimmed(), QString::fromUtf8("Caf\u00e9 \u2013 plan.mpd"));
    EXPECT_EQ(r.TabTip(0), file);
    const ReadOut menu = OpenMenu("File");
    bool listed = false;
    for (const QStringList &item : menu.Lines("item"))
        listed = listed || item.value(1).endsWith(QString::fromUtf8("Caf\u00e9 \u2013 plan.mpd"));
    EXPECT_TRUE(listed) << "in the recent-file list";
    Key("Escape");
}

// A document named with an "&": its tab shows the name as it stands and
// takes no Alt key from the window (Alt+D does not switch to "R&D.mpd").
TEST_F(ShellWindow, AnAmpersandInADocumentsNameTakesNoAltKey)
{
    const QString file = BlankDocument("R&D.mpd");
    Start({file});
    WaitFor("the document named in the caption",
            [&](const ReadOut &out) { return out.Title().endsWith(file); });
    ChooseMenu("File", "New Map");
    WaitFor("a second tab, current",
            [](const ReadOut &out) { return out.TabCount() == 2 && out.CurrentTab() == 1; });
    // The Shift after it is read once the Alt+D before it was handled.
    Key("alt+d shift");
    const ReadOut r = Current();
    EXPECT_EQ(r.CurrentTab(), 1) << "Alt+D switched to the tab of R&D.mpd";
    EXPECT_EQ(r.TabCaption(0).trimmed(), "R&D.mpd");
}

TEST_F(ShellWindow, EscapeInTheLayerPropertiesDropsWhatWasChanged)
{
    const QString file = MakeDocument("two_layers.mpd", [](TPMap &map) {
        AddRoadsLayer(map);
        map.NewLayer("Rivers", 101);
    });
    Start({file});
    const ReadOut r = WaitFor("the Roads and Rivers rows", [](const ReadOut &out) {
        return RowOf(out, "Roads") >= 0 && RowOf(out, "Rivers") >= 0;
    });
    const std::vector<QStringList> before = Rows(r);

    // Roads' line colour chosen red, then Escape: the window closes.
    MakeLineRed(NameAt(r, RowOf(r, "Roads")));
    // The window is taken up again by a click on its face, left of its
    // buttons, as a user would.
    std::optional<QRect> ok;
    for (const QStringList &b : Current().Lines("dbutton"))
        if (b.value(0) == "Ok")
            ok = QRect(b.value(1).toInt(), b.value(2).toInt(), b.value(3).toInt(), b.value(4).toInt());
    ASSERT_TRUE(ok.has_value());
    Click(QPoint(ok->left() - 40, ok->center().y()));
    WaitFor("the properties window active",
            [](const ReadOut &out) { return out.Line("active").value(0) == "QDialog"; });
    Key("Escape");
    WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    // Rivers' properties confirmed at once: the red that was dropped
    // reaches neither layer.
    OpenProperties(NameAt(r, RowOf(r, "Rivers")));
    AnswerDialog("Ok");
    WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    DialogsExpected = false;
    WaitFor("the rows as they were", [&before](const ReadOut &out) { return Rows(out) == before; });
}

} // namespace
