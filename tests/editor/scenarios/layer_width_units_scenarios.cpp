// Two layers chosen together in the Layers list, one drawn in pixels and one
// in metres: their properties show neither width box until the user picks a
// unit, and the pixel width picked then goes to both layers without a word
// of complaint. That Ok is one undo step: one Undo gives both layers their
// own widths and units back.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <optional>

namespace {

std::optional<QPoint> LayerRow(const ReadOut &r, const QString &name)
{
    const QStringList list = r.Line("layers");
    for (const QStringList &line : r.Lines("layerrow"))
        if (line.value(2) == name)
            return QPoint(list.value(1).toInt() + 79, list.value(2).toInt() + line.value(0).toInt() * 15 + 7);
    return std::nullopt;
}

class LayerWidthUnits : public VelkastScenario {
protected:
    // The properties of the layers chosen, through the row's menu.
    ReadOut OpenProperties(QPoint row)
    {
        Click(row, 3);
        WaitFor("the list's menu", [](const ReadOut &out) { return out.Item("Properties").has_value(); });
        ClickItem("Properties");
        return WaitFor("the layer properties", [](const ReadOut &out) {
            return out.DialogEdit("txtName").has_value() && out.DialogButton("Pixels :").has_value();
        });
    }
};

TEST_F(LayerWidthUnits, AWidthForLayersOfBothUnitsWaitsForAUnit)
{
    const QString file = MakeDocument("units.mpd", [](TPMap &map) {
        AddRoadsLayer(map); // 3 pixels
        const IKrtObject rivers = map.NewLayer("Rivers", 0);
        map.SetLayerLineStyle(rivers, 0, 25, 0xFF0000, 0); // 0.25 metres
    });
    Start({file});
    const ReadOut r = Current();
    const std::optional<QPoint> roads = LayerRow(r, "Roads"), rivers = LayerRow(r, "Rivers");
    ASSERT_TRUE(roads && rivers) << r.Text().toStdString();
    Click(*roads);
    HoldKey("ctrl");
    Click(*rivers);
    LetKeyGo("ctrl");
    DialogsExpected = true;
    const ReadOut both = OpenProperties(*rivers);
    ASSERT_EQ(both.DialogEdit("txtName")->text, "Multi-value") << both.Text().toStdString();
    EXPECT_FALSE(both.DialogCombo("cboLineWidth").has_value()) << "a pixel width offered without its unit";
    EXPECT_FALSE(both.DialogEdit("txtLineWidth").has_value());

    // A radio button takes clicks on its mark and caption only, at its left.
    const QRect unit = both.DialogButton("Pixels :")->rect;
    Click(QPoint(unit.left() + 6, unit.center().y()));
    WaitFor("the pixel widths offered", [](const ReadOut &out) {
        return out.DialogCombo("cboLineWidth").has_value() && !out.DialogEdit("txtLineWidth").has_value();
    });
    // The list after the unit, by the keys.
    Key("Tab");
    for (int i = 0; i < 4; ++i)
        Key("Down");
    WaitFor("width 5 chosen", [](const ReadOut &out) {
        const std::optional<ReadOut::Control> width = out.DialogCombo("cboLineWidth");
        return width && width->text == "5";
    });
    AnswerDialog("Ok");
    WaitFor("the properties closed without a complaint",
            [](const ReadOut &out) { return out.Dialogs().empty(); });

    // Each layer alone now reads 5 pixels.
    for (const QPoint row : {*roads, *rivers}) {
        Click(row);
        const ReadOut one = OpenProperties(row);
        const std::optional<ReadOut::Control> width = one.DialogCombo("cboLineWidth");
        ASSERT_TRUE(width.has_value()) << one.Text().toStdString();
        EXPECT_EQ(width->text, "5");
        EXPECT_FALSE(one.DialogEdit("txtLineWidth").has_value());
        AnswerDialog("Cancel");
        WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    }
    DialogsExpected = false;
    Quit();
}

// The width and unit that one Ok gave two layers are one step: one Undo
// gives each layer its own width and unit back and leaves nothing more of
// the Ok to undo; Redo gives both the new width again.
TEST_F(LayerWidthUnits, OneUndoTakesBackAllThatOneOkGaveBothLayers)
{
    const QString file = MakeDocument("units_undo.mpd", [](TPMap &map) {
        AddRoadsLayer(map); // 3 pixels
        const IKrtObject rivers = map.NewLayer("Rivers", 0);
        map.SetLayerLineStyle(rivers, 0, 25, 0xFF0000, 0); // 0.25 metres
    });
    Start({file});
    const ReadOut r = Current();
    const std::optional<QPoint> roads = LayerRow(r, "Roads"), rivers = LayerRow(r, "Rivers");
    ASSERT_TRUE(roads && rivers) << r.Text().toStdString();
    Click(*roads);
    HoldKey("ctrl");
    Click(*rivers);
    LetKeyGo("ctrl");
    DialogsExpected = true;
    const ReadOut both = OpenProperties(*rivers);
    const QRect unit = both.DialogButton("Pixels :")->rect;
    Click(QPoint(unit.left() + 6, unit.center().y()));
    WaitFor("the pixel widths offered",
            [](const ReadOut &out) { return out.DialogCombo("cboLineWidth").has_value(); });
    Key("Tab");
    for (int i = 0; i < 4; ++i)
        Key("Down");
    WaitFor("width 5 chosen", [](const ReadOut &out) {
        const std::optional<ReadOut::Control> width = out.DialogCombo("cboLineWidth");
        return width && width->text == "5";
    });
    AnswerDialog("Ok");
    WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    DialogsExpected = false;

    ChooseMenu("Edit", "Undo Change Layer");
    ExpectRedo("Change Layer");
    const ReadOut edit = OpenMenu("Edit");
    const std::optional<ReadOut::Control> more = edit.Item("Undo Change Layer");
    EXPECT_FALSE(more && more->enabled) << "the Ok left more than one step";
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &out) { return out.Lines("item").empty(); });

    // Each layer alone reads what it had before the Ok.
    const auto widthOf = [this](QPoint row) {
        Click(row);
        DialogsExpected = true;
        const ReadOut one = OpenProperties(row);
        const std::optional<ReadOut::Control> pixels = one.DialogCombo("cboLineWidth");
        const std::optional<ReadOut::Control> metres = one.DialogEdit("txtLineWidth");
        const QString shown = pixels   ? pixels->text + " pixels"
                              : metres ? metres->text + " metres"
                                       : QString();
        AnswerDialog("Cancel");
        WaitFor("the properties closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
        DialogsExpected = false;
        return shown.toStdString();
    };
    EXPECT_EQ(widthOf(*roads), "3 pixels");
    EXPECT_EQ(widthOf(*rivers), "0.25 metres");

    ChooseMenu("Edit", "Redo Change Layer");
    ExpectUndo("Change Layer");
    EXPECT_EQ(widthOf(*roads), "5 pixels");
    EXPECT_EQ(widthOf(*rivers), "5 pixels");
    Quit();
}

} // namespace
