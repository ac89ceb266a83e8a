// Commands that change the document in several places are each one step of
// the Edit menu: its Undo item names the step, one Undo gives back the
// document as it was saved before the command and one Redo as it was saved
// after it. Checked from the saved files.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

// Runs editor commands that touch several parts of a document and checks from saved files that
// each makes a single undo step. Each test prepares a document, starts the program on it and
// passes ExpectOneStep the expected caption and a lambda that works the menus, buttons or dialogs.
// The helper saves around that lambda, then undoes and redoes once, saving and comparing after
// each. The lambda must return only when its change has taken effect, because the next save
// becomes the "after" state.
class OneStepCommands : public VelkastScenario {
protected:
    // Saves the document before and after the command, presses Ctrl+Z,
    // chooses Redo, and checks the saved files against those two.
    void ExpectOneStep(const QString &file, const QString &caption, const std::function<void()> &command)
    {
        // The baseline comes from the same SaveDocument as the later files, not from the file as
        // the test prepared it, so like is compared with like.
        SaveDocument(file);
        // Each save writes to the same path, so the bytes are kept in memory before the next one
        // replaces them.
        const QByteArray before = FileBytes(file);
        command();
        ExpectUndo(caption);
        SaveDocument(file);
        const QByteArray after = FileBytes(file);
        // Without a real change the two comparisons below would pass for a command that did
        // nothing, so the helper stops here.
        ASSERT_NE(SavedDifference(before, after), "") << "the command changed the document";
        Key("ctrl+z");
        ExpectRedo(caption);
        SaveDocument(file);
        EXPECT_EQ(SavedDifference(FileBytes(file), before), "") << "one Undo brings the document back";
        // The menu text is built from the caption: "Layer Removal" gives "Redo Layer Removal".
        ChooseMenu("Edit", "Redo " + caption);
        ExpectUndo(caption);
        SaveDocument(file);
        EXPECT_EQ(SavedDifference(FileBytes(file), after), "") << "one Redo does it again";
    }
};

TEST_F(OneStepCommands, PurgeEmptyLayersIsOneStep)
{
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        // The figure keeps Roads from being empty, while the three layers below get nothing, so
        // the purge has several layers to remove in one step.
        AddFigure(map, AddRoadsLayer(map), {{0, 0}, {20000, 0}, {20000, 20000}}, true);
        for (const char *name : {"Empty North", "Empty South", "Empty West"})
            map.NewLayer(name, map.NextLayerNumber());
    });
    Start({file});
    // The Office menu shows in the office mode (Pause).
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ExpectOneStep(file, "Layer Removal", [this] {
        DialogsExpected = true;
        ChooseMenu("Office", "Purge Empty Layers");
        WaitForDialog("layers will be removed.");
        AnswerDialog("Yes");
        // The answer must have closed the question before DialogsExpected drops and the helper
        // goes on to save.
        WaitFor("the question answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    });
}

TEST_F(OneStepCommands, ANewPageScaleInTheOptionsIsOneStep)
{
    const QString file = MakeDocument("plan.mpd", [](TPMap &map) {
        AddRoadsLayer(map);
        // Starts at a scale other than the 5000 typed later; an equal one would leave the document
        // unchanged and fail the helper's difference check.
        map.SetPageScale(2500);
    });
    Start({file});
    ExpectOneStep(file, "Fit to Page", [this] {
        DialogsExpected = true;
        ChooseMenu("File", "Page Setup");
        const ReadOut r = WaitForDialog("Orvane Options");
        ASSERT_TRUE(r.DialogCombo("cboScale").has_value()) << r.Text().toStdString();
        Click(r.DialogCombo("cboScale")->rect.center());
        // Selects the old scale so that the typed digits replace it instead of joining it.
        Key("ctrl+a");
        Type("5000");
        WaitFor("the scale typed", [](const ReadOut &now) {
            const auto scale = now.DialogCombo("cboScale");
            return scale && scale->text == "5000";
        });
        AnswerDialog("Ok");
        WaitFor("the dialog gone", [](const ReadOut &now) { return now.Dialogs().empty(); });
        DialogsExpected = false;
    });
}

TEST_F(OneStepCommands, LinkingADataFileIsOneStep)
{
    const QString file = BlankDocument();
    // Deep enough that the link takes a layer for each of several folders.
    const QString folder = Dir() + "/survey/2026/wells";
    // Opening a QFile for writing creates no folders, so the whole path has to exist first.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = folder + "/wells.csv";
    QFile csv(data);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("x,y,Depth\r\n20,20,40\r\n");
    // Closing flushes the text to disk before the program reads it.
    csv.close();
    Start({file});
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "Data");
    WaitFor("the Data tab",
            [](const ReadOut &r) { return r.Button("Link to data source file").has_value(); });
    ExpectOneStep(file, "Data Link", [&] {
        DialogsExpected = true;
        ClickButton("Link to data source file");
        TypeIntoFileDialog("File &name", data);
        WaitForDialog("Link to Data File");
        AnswerDialog("Go");
        // Closed dialogs alone do not show that the link is made; the enabled disconnect button
        // does.
        WaitFor("the file linked", [](const ReadOut &r) {
            const auto unlink = r.Button("Disconnect data file");
            return r.Dialogs().empty() && unlink && unlink->enabled;
        });
        DialogsExpected = false;
    });
}

TEST_F(OneStepCommands, ALayerPropertiesApplyIsOneStep)
{
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        AddFigure(map, AddRoadsLayer(map), {{0, 0}, {20000, 0}, {20000, 20000}}, true);
    });
    Start({file});
    ExpectOneStep(file, "Change Layer", [this] {
        const std::optional<QPoint> roads = Current().LayerRowAt("Roads");
        ASSERT_TRUE(roads.has_value());
        DialogsExpected = true;
        Click(*roads, 3);
        WaitFor("the list's menu", [](const ReadOut &out) { return out.Item("Properties").has_value(); });
        ClickItem("Properties");
        const ReadOut shown = WaitForDialog("Edit Layer Properties");
        // The name and the number: two fields written.
        ASSERT_TRUE(shown.DialogEdit("txtName").has_value()) << shown.Text().toStdString();
        TypeInto(shown.DialogEdit("txtName")->rect.center(), "Streets");
        TypeInto(shown.DialogEdit("txtNumber")->rect.center(), "77");
        AnswerDialog("Ok");
        WaitFor("the dialog closed", [](const ReadOut &out) { return out.Dialogs().empty(); });
        DialogsExpected = false;
        // The new name in the layer list shows that the edit has reached the program before the
        // helper saves.
        WaitFor("the renamed layer listed",
                [](const ReadOut &out) { return out.LayerRowAt("Streets").has_value(); });
    });
}

TEST_F(OneStepCommands, MakingAllLayersInvisibleIsOneStep)
{
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        AddFigure(map, AddRoadsLayer(map), {{0, 0}, {20000, 0}, {20000, 20000}}, true);
        for (const char *name : {"Rivers", "Woods"})
            map.NewLayer(name, map.NextLayerNumber());
    });
    Start({file});
    // One click changes several layers. Were each its own step, a single Ctrl+Z would bring back
    // only the last, and the file would still differ from the first save.
    ExpectOneStep(file, "Change Layer", [this] { ClickButton("Make all layers invisible"); });
}

} // namespace
