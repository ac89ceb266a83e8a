// Texts shown whole on the program's screen: the status bar's panels (the
// National Grid reference at the window's right edge among them), the
// Transform, Identifiers, Text, Shapes and Macros tabs and the About box. The program's read-out
// names every label, check box, radio button, push button and list column
// of a shown window whose visible part is smaller than its text needs
// ("cut" lines); there must be none.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

namespace {

class TextRoom : public VelkastScenario {};

TEST_F(TextRoom, StatusPanelsTabsAndTheAboutBoxShowTheirTextsWhole)
{
    // A field in London (centimetres of the National Grid), which the view
    // shows.
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{53000000, 18000000}, {53100000, 18000000}, {53100000, 18100000}}, true);
    });
    Start({file});

    // The pointer over the map: its grid reference in the last panel.
    MoveTo(MapPoint(150, 150));
    MoveTo(MapPoint(160, 160));
    const ReadOut pointed = WaitFor("the grid reference shown", [](const ReadOut &r) {
        return !r.Status(8).isEmpty() && !r.Status(3).isEmpty();
    });
    Screenshot("status");
    EXPECT_EQ(pointed.Cuts(), "") << "grid reference " << pointed.Status(8).toStdString();

    ChooseMenu("Tools", "Transform");
    const ReadOut transform = WaitFor("the Transform tab", [](const ReadOut &r) {
        return r.Button("Move and/or re-scale map").has_value();
    });
    Screenshot("transform");
    EXPECT_EQ(transform.Cuts(), "");

    ClickButton("Manage Object Identifiers");
    const ReadOut identifiers = WaitFor("the Identifiers tab", [](const ReadOut &r) {
        return r.Button("Apply identifier updates").has_value();
    });
    Screenshot("identifiers");
    EXPECT_EQ(identifiers.Cuts(), "");

    // The Text and Shapes tabs from their tool-bar buttons, the Macros tab
    // from the Office menu (shown in the office mode, Pause).
    ClickButton("Add or modify text labels");
    const ReadOut text = WaitFor("the Text tab", [](const ReadOut &r) {
        return r.Button("Create new text item").has_value() && r.Button("Move Text to new position");
    });
    Screenshot("text");
    EXPECT_EQ(text.Cuts(), "");
    ClickButton("Draw measured lines, boxes and circles");
    const ReadOut shapes = WaitFor("the Shapes tab", [](const ReadOut &r) {
        return r.Button("Click map to draw shape").has_value() && r.Button("Set exact line details");
    });
    Screenshot("shapes");
    EXPECT_EQ(shapes.Cuts(), "");
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "Run Macro");
    const ReadOut macros = WaitFor("the Macros tab", [](const ReadOut &r) {
        return r.PushButton("Browse ...").has_value() && r.PushButton("Run Macro").has_value();
    });
    Screenshot("macros");
    EXPECT_EQ(macros.Cuts(), "");

    DialogsExpected = true;
    ChooseMenu("Help", "About");
    const ReadOut about = WaitForDialog("Vorn Technology");
    Screenshot("about");
    EXPECT_EQ(about.Cuts(), "");
    AnswerDialog("OK");
    WaitFor("the About box closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

} // namespace
