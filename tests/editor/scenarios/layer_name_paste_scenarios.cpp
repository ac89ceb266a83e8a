// A layer's name pasted into its properties with a leading tab and a line
// break: a name beginning with a tab is the mark of the system's hidden
// layers, so the renamed layer went from the Layers list and from the
// saved document's lists. The dialog shows the blanks the name will have,
// the list keeps the row and the saved document holds the blanked name.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <optional>

namespace {

TEST_F(VelkastScenario, ANamePastedWithATabKeepsTheLayerListed)
{
    const QString file = MakeDocument("pasted.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{6000, 1000}, {9000, 3000}, {7000, 8000}}, false);
    });
    Start({file});
    const ReadOut r = Current();
    const std::optional<QPoint> roads = r.LayerRowAt("Roads");
    ASSERT_TRUE(roads.has_value()) << r.Text().toStdString();
    DialogsExpected = true;
    Click(*roads, 3);
    WaitFor("the list's menu", [](const ReadOut &out) { return out.Item("Properties").has_value(); });
    ClickItem("Properties");
    const ReadOut shown = WaitForDialog("Edit Layer Properties");
    // The dialog stands beside the window without the keyboard: a click on
    // its greyed Apply gives it the keyboard and changes nothing.
    ASSERT_TRUE(shown.DialogButton("Apply").has_value());
    Click(shown.DialogButton("Apply")->rect.center());
    WaitFor("the dialog's keyboard",
            [](const ReadOut &out) { return out.Line("focus").value(0) != "QTabBar"; });
    // Tab on to the name field (each key is taken before the next).
    for (int i = 0; i < 30 && Current().FocusText() != "Roads"; ++i)
        Key("Tab");
    ASSERT_EQ(Current().FocusText(), "Roads");
    SetClipboardText("\tRivers\nMain");
    Key("ctrl+a");
    Key("ctrl+v");
    WaitFor("the pasted name shown with blanks",
            [](const ReadOut &out) { return out.FocusText() == " Rivers Main"; });
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    DialogsExpected = false;
    WaitFor("the renamed layer listed",
            [](const ReadOut &out) { return out.LayerRowAt(" Rivers Main").has_value(); });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(saved.objects[0].layer, " Rivers Main");
    EXPECT_FALSE(Quit()) << "the saved document asked to be saved again";
}

} // namespace
