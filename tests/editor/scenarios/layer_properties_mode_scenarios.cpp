// The Layer Properties window stays on top of the main window. With a
// change pending in it, the user's shortcut for Range Mode (pressed over
// the map) closes it as its close box does: the question about saving
// shows in front of it, where its No can be clicked, and the list then
// shows the new mode with the window gone.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"

namespace {

TEST_F(VelkastScenario, AnotherModeAsksAboutThePendingLayerPropertiesInFrontOfThem)
{
    // Ctrl+3 for Range Mode.
    StoreShortcuts({{"K233", uint32_t(TfrmButtons::IndexOfTool(154))}});
    const QString file = BlankDocument();
    Start({file});
    DialogsExpected = true;
    ClickButton("Add new layer to map");
    const ReadOut properties = WaitForDialog("Edit Layer Properties");
    // A colour chosen for the line (the first of the two buttons without a
    // caption) is a change pending.
    const std::vector<QRect> swatches = properties.DialogButtonsCaptioned(QString());
    ASSERT_EQ(swatches.size(), 2u) << properties.Text().toStdString();
    Click(swatches[0].center());
    WaitForDialog("Select Color");
    AnswerDialog("OK");
    WaitFor("the colour picker closed", [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title.contains("Select Color"))
                return false;
        return r.DialogButton("Apply").has_value();
    });
    // The map takes the keyboard, the properties window stays open beside it.
    Click(MapPoint(40, 40));
    Key("ctrl+3");
    WaitForDialog("unsaved changes");
    AnswerDialog("No");
    // The list takes its mode before it builds the mode's rows: a heading
    // row shows them built.
    WaitFor("Range Mode without the properties window", [](const ReadOut &r) {
        bool headed = false;
        for (const QStringList &row : r.Lines("layerrow"))
            headed = headed || row.value(1) == "heading";
        return r.Dialogs().empty() && r.Line("layers").value(0).toInt() == 3 && headed;
    });
    DialogsExpected = false;
    Quit();
}

} // namespace
