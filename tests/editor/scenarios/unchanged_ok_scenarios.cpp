// Dialogs confirmed without a change: a saved document opened, the dialogs
// of its page, the options, the grid system and the transformation opened
// and closed with OK, and the program closed. Nothing asks to save and the file keeps its bytes.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

TEST_F(VelkastScenario, DialogsConfirmedUnchangedLeaveTheDocumentAsSaved)
{
    const QString file = MakeDocument("kept.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}, true);
        AddFigure(map, layer, {{6000, 1000}, {9000, 3000}, {7000, 8000}}, false);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    // Each dialog opened by its menu item (or, for the Transformation,
    // from the Transform tab the item shows), then confirmed with OK.
    struct Case {
        const char *menu, *item, *button, *dialog, *ok;
    } cases[] = {
        {"File", "Page Setup", nullptr, "Orvane Options", "Ok"},
        {"Options", "Options", nullptr, "Orvane Options", "Ok"},
        {"Options", "Grid System", nullptr, "Default Cartesian Grid System", "OK"},
        {"Tools", "Transform", "Open Transformation", "Transformation", "OK"},
    };
    for (const Case &c : cases) {
        if (c.button) {
            ChooseMenu(c.menu, c.item);
            WaitFor(std::string("the button ") + c.button,
                    [&c](const ReadOut &r) { return r.Button(c.button).has_value(); });
            DialogsExpected = true;
            ClickButton(c.button);
        } else {
            DialogsExpected = true;
            ChooseMenu(c.menu, c.item);
        }
        WaitForDialog(c.dialog);
        AnswerDialog(c.ok);
        WaitFor(std::string(c.item) + " closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
