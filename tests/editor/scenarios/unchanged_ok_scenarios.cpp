// Dialogs confirmed without a change: a saved document opened, the dialogs
// of its page, the options, the grid system, a layer's properties and the
// transformation opened and closed with OK, and the program closed. Nothing asks to save and the file keeps its bytes.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <functional>
#include <optional>
#include <string>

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
    // Each dialog opened as a person opens it, then confirmed with OK.
    const auto menu = [this](const char *title, const char *item) {
        return [this, title, item] { ChooseMenu(title, item); };
    };
    struct Case {
        const char *what;
        std::function<void()> open;
        const char *dialog, *ok;
    } cases[] = {
        {"Page Setup", menu("File", "Page Setup"), "Orvane Options", "Ok"},
        {"Options", menu("Options", "Options"), "Orvane Options", "Ok"},
        {"Grid System", menu("Options", "Grid System"), "Default Cartesian Grid System", "OK"},
        {"Layer properties",
         [this] {
             // The layer's row in the Layers list, by the list's menu.
             const ReadOut r = Current();
             const std::optional<QPoint> roads = r.LayerRowAt("Roads");
             ASSERT_TRUE(roads.has_value()) << r.Text().toStdString();
             Click(*roads, 3);
             WaitFor("the list's menu",
                     [](const ReadOut &out) { return out.Item("Properties").has_value(); });
             ClickItem("Properties");
         },
         "Edit Layer Properties", "Ok"},
        {"Transformation",
         [this] {
             DialogsExpected = false;
             OpenTransformationDialog();
         },
         "Transformation", "OK"},
    };
    for (const Case &c : cases) {
        DialogsExpected = true;
        c.open();
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        WaitForDialog(c.dialog);
        AnswerDialog(c.ok);
        WaitFor(std::string(c.what) + " closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

// The layer properties of a layer drawn 12 pixels wide, a width the dialog's
// list does not offer: a click on "Pixels :" (the unit it already has), and
// Metres then Pixels again, confirmed with OK, leave the width and the file
// as they were, and closing does not ask to save.
TEST_F(VelkastScenario, TheWidthUnitClickedBackAndForthKeepsAnUnlistedWidth)
{
    const QString file = MakeDocument("wide.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtLayer l = layer.Layer();
        const IKrtLineStyle style = l.LineStyle();
        style.PutWidthInUnits(false);
        style.PutWidth(12);
        l.PutLineStyle(style);
        layer.PutLayer(l);
        AddFigure(map, layer, {{6000, 1000}, {9000, 3000}, {7000, 8000}}, false);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    const ReadOut r = Current();
    const std::optional<QPoint> roads = r.LayerRowAt("Roads");
    ASSERT_TRUE(roads.has_value()) << r.Text().toStdString();
    DialogsExpected = true;
    Click(*roads, 3);
    WaitFor("the list's menu", [](const ReadOut &out) { return out.Item("Properties").has_value(); });
    ClickItem("Properties");
    WaitForDialog("Edit Layer Properties");
    for (const char *unit : {"Pixels :", "Metres :", "Pixels :"}) {
        const ReadOut shown =
            WaitFor(unit, [unit](const ReadOut &out) { return out.DialogButton(unit).has_value(); });
        const QRect at = shown.DialogButton(unit)->rect;
        Click(QPoint(at.left() + 6, at.center().y()));
    }
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save: the width was rewritten";
    EXPECT_EQ(FileBytes(file), saved);
}

// A layer's name edited in place and confirmed with Enter as it stands
// leaves the file as saved: closing does not ask to save.
TEST_F(VelkastScenario, ALayerNameConfirmedUnchangedInPlaceLeavesTheDocument)
{
    const QString file = MakeDocument("named.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{6000, 1000}, {9000, 3000}, {7000, 8000}}, false);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    const ReadOut r = Current();
    const std::optional<QPoint> roads = r.LayerRowAt("Roads");
    ASSERT_TRUE(roads.has_value()) << r.Text().toStdString();
    DoubleClick(*roads);
    WaitFor("the name's editor", [](const ReadOut &out) { return out.FocusText() == "Roads"; });
    Key("Return");
    WaitFor("the editor closed", [](const ReadOut &out) { return out.FocusText() != "Roads"; });
    EXPECT_FALSE(Quit()) << "closing asked to save a name confirmed as it was";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
