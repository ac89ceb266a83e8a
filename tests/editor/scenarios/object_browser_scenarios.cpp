// The object browser as a person reaches it: Diagnostics on a shortcut of
// their own. Its texts show whole, its commands that need a chosen line are
// greyed while none is chosen, following a reference and going back light
// and grey "Go Back...", the tree below an object shows and gives way to
// the references again, Close ends it, and looking changes nothing: closing
// the program does not ask to save.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QRegularExpression>

#include <algorithm>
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

// The tree below the layers: chosen in the layers' references, "Tree"
// shows the layers with the objects each holds; a branch chosen shows
// that object above; "Ref.List" brings the references back and takes the
// tree's step off the path, so "Go Back..." returns to the document's
// root, not to the layers again.
TEST_F(ObjectBrowser, TheTreeBelowTheLayersAndBackAlongThePath)
{
    OpenBrowser(MakeFigureDocument("browse-tree.mpd"));
    constexpr int kReferences = 124, kTree = 104;
    const auto atRoot = [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains("4020: <AllOBJects>");
    };
    const ReadOut root = WaitFor("the browser on the document's root", [&](const ReadOut &r) {
        return atRoot(r) && r.DialogButton("Go To ...").has_value() &&
               r.DialogListRows(kReferences).size() > 1;
    });
    // Keys choose a line: End then Home leaves the first one chosen.
    const auto choose = [this](int row) {
        Key("End");
        Key("Home");
        for (int i = 0; i < row; ++i)
            Key("Down");
    };
    // A radio button takes a click on its mark or caption, not on the
    // room its box gives it beyond them.
    const auto radio = [](const ReadOut &r, const char *caption) {
        const QRect place = r.DialogButton(caption)->rect;
        return QPoint(place.left() + 6, place.center().y());
    };
    const auto enabled = [](const ReadOut &r, const char *button) {
        const auto b = r.DialogButton(button);
        return b && b->enabled;
    };
    const QStringList roots = root.DialogListRows(kReferences);
    const auto layersRow =
        std::find_if(roots.begin(), roots.end(), [](const QString &t) { return t.contains("<Layers>"); });
    ASSERT_NE(layersRow, roots.end()) << roots.join(" | ").toStdString();
    const QString layersHandle = layersRow->section(' ', -1);
    choose(int(layersRow - roots.begin()));
    WaitFor("Go To ... enabled", [&](const ReadOut &r) { return enabled(r, "Go To ..."); });
    Click(root.DialogButton("Go To ...")->rect.center());
    const ReadOut layers = WaitFor("the layers in the browser", [&](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains("<Layers>") &&
               r.DialogListRows(kReferences).size() > 1 && enabled(r, "Go Back...");
    });

    // The first layer chosen, "Tree" shows the tree below the layers.
    const QStringList refs = layers.DialogListRows(kReferences);
    const auto layerRow = std::find_if(
        refs.begin(), refs.end(), [](const QString &t) { return t.contains("<Layer>") && t.contains("->"); });
    ASSERT_NE(layerRow, refs.end()) << refs.join(" | ").toStdString();
    choose(int(layerRow - refs.begin()));
    WaitFor("Tree enabled", [&](const ReadOut &r) { return enabled(r, "Tree"); });
    Click(radio(layers, "Tree"));
    const ReadOut tree = WaitFor("the tree below the layers", [&](const ReadOut &r) {
        return r.DialogListRows(kTree).size() > 2 && r.DialogListRows(kReferences).isEmpty();
    });
    // The root line, then a branch per layer ("*--" for the last child),
    // each layer's objects indented below it.
    const QStringList lines = tree.DialogListRows(kTree);
    EXPECT_EQ(lines.value(0), "[" + layersHandle + "]");
    const QRegularExpression branch(R"(^(  [| ]  )*  [|*]--\[[0-9A-F]{8}\]$)");
    for (const QString &line : lines.mid(1))
        EXPECT_TRUE(branch.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("  *--["); }), 1)
        << lines.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString &l) { return l.contains("  *--[") && l.indexOf('[') > 6; }))
        << "no object below a layer: " << lines.join(" | ").toStdString();
    EXPECT_FALSE(enabled(tree, "Go To ...") || enabled(tree, "Go Back..."));

    // The last line chosen shows its object above.
    const QString last = lines.last().section('[', 1).chopped(1);
    Key("End");
    WaitFor("the last node shown above", [&](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains(last + " (");
    });

    // Back to the references: the layers again, one step on the path.
    Click(radio(tree, "Ref.List"));
    const ReadOut back = WaitFor("the layers' references again", [&](const ReadOut &r) {
        return r.DialogListRows(kReferences) == refs && r.DialogListRows(kTree).isEmpty() &&
               r.Dialogs().size() == 1 && r.Dialogs()[0].text.contains("<Layers>") &&
               enabled(r, "Go Back...");
    });
    Click(back.DialogButton("Go Back...")->rect.center());
    WaitFor("the document's root again, the path empty",
            [&](const ReadOut &r) { return atRoot(r) && !enabled(r, "Go Back..."); });
    AnswerDialog("Close");
    WaitFor("the browser closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the browser only showed";
}

} // namespace
