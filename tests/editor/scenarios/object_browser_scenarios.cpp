// The object browser as a person reaches it: Diagnostics on a shortcut of
// their own. Its texts show whole, its commands that need a chosen line are
// greyed while none is chosen, following a reference and going back light
// and grey "Go Back...", Close ends it, and looking changes nothing: closing
// the program does not ask to save.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <cstdio>

namespace {

class ObjectBrowser : public VelkastScenario {
protected:
    // A document of one closed figure on a layer.
    QString MakeFigureDocument(const QString &name)
    {
        return MakeDocument(name, [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}, true);
        });
    }

    // Starts the program on the file and opens the browser as a person
    // does: Ctrl+1 runs Diagnostics (202).
    void OpenBrowser(const QString &file)
    {
        char key[8];
        std::snprintf(key, sizeof key, "K%03X", 2 * 256 + '1');
        StoreShortcuts({{key, uint32_t(TfrmButtons::IndexOfTool(202))}});
        Start({file});
        DialogsExpected = true;
        Key("ctrl+1");
    }
};

TEST_F(ObjectBrowser, ShowsWholeAndChangesNothing)
{
    const QString file = MakeFigureDocument("browse.mpd");
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    OpenBrowser(file);
    const ReadOut shown = WaitFor("the browser with its buttons", [](const ReadOut &r) {
        return r.DialogButton("Go To ...").has_value() && r.DialogButton("Go Back...").has_value() &&
               r.DialogButton("Close").has_value();
    });
    EXPECT_EQ(shown.Cuts(), "");
    // The references list has the focus and its first line is current, but
    // no line is chosen: "Go To ..." is greyed (no black text), as "Go
    // Back..." is.
    for (const char *button : {"Go To ...", "Go Back..."}) {
        const QRect face = shown.DialogButton(button)->rect.adjusted(3, 3, -3, -3);
        WaitForScreen("browser", std::string(button) + " greyed",
                      [&face](const QImage &shot) { return CountNear(shot, qRgb(0, 0, 0), face, 60) == 0; });
    }

    // Down chooses the second reference: "Go To ..." comes on. Following it
    // puts a step on the path, so "Go Back..." comes on; going back takes
    // the step off again.
    auto face = [&shown](const char *button) {
        return shown.DialogButton(button)->rect.adjusted(3, 3, -3, -3);
    };
    auto waitLit = [&](const char *button, bool lit) {
        const QRect f = face(button);
        const std::string what = std::string(button) + (lit ? " enabled" : " greyed again");
        WaitForScreen(QString::fromStdString("browser, " + what), what,
                      [&](const QImage &shot) { return (CountNear(shot, qRgb(0, 0, 0), f, 60) > 0) == lit; });
    };
    Key("Down");
    waitLit("Go To ...", true);
    Click(face("Go To ...").center());
    waitLit("Go Back...", true);
    Click(face("Go Back...").center());
    waitLit("Go Back...", false);
    AnswerDialog("Close");
    WaitFor("the browser closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    EXPECT_FALSE(Quit()) << "closing asked to save a document the browser only showed";
    EXPECT_EQ(FileBytes(file), saved);
}

// Followed from the document's root, the undo list (the third root) shows
// its selection line, then the graphical lines of an object that holds no
// members: its class is no list.
TEST_F(ObjectBrowser, ShowsTheUndoListsOwnLines)
{
    OpenBrowser(MakeFigureDocument("browse-undo.mpd"));
    constexpr int kInfoList = 102;
    const ReadOut shown = WaitFor("the browser on the document's root", [](const ReadOut &r) {
        return r.DialogButton("Go To ...").has_value() && r.DialogButton("Close").has_value() &&
               r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains("4020: <AllOBJects>");
    });
    Key("Down");
    Key("Down");
    const QRect goTo = shown.DialogButton("Go To ...")->rect;
    WaitForScreen("browser, third root chosen", "Go To ... enabled", [&](const QImage &shot) {
        return CountNear(shot, qRgb(0, 0, 0), goTo.adjusted(3, 3, -3, -3), 60) > 0;
    });
    Click(goTo.center());
    const ReadOut undo = WaitFor("the undo list in the browser", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains("8FFE: <Undo>") &&
               r.DialogListRows(kInfoList).size() > 5;
    });
    const QStringList rows = undo.DialogListRows(kInfoList);
    EXPECT_TRUE(rows.value(0).startsWith("Selected OBJect / point: ")) << rows.join(" | ").toStdString();
    EXPECT_EQ(rows.value(1).toStdString(), "-- GRAPHICAL OBJECT INFORMATIONS -----------");
    EXPECT_TRUE(rows.value(2).startsWith("Bound.Rect: ")) << rows.value(2).toStdString();
    EXPECT_TRUE(rows.value(3).startsWith("Graph. Flags:")) << rows.value(3).toStdString();
    EXPECT_EQ(rows.value(4).toStdString(), "")
        << "no selected-member or data-space line: " << rows.join(" | ").toStdString();
    EXPECT_EQ(rows.value(5).toStdString(), "-- KERNEL OBJECT INFORMATIONS: --");
    AnswerDialog("Close");
    WaitFor("the browser closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the browser only showed";
}

} // namespace
