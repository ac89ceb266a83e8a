// The identifier dialog as a person meets it: opened from the Office menu
// with nothing selected (the list of the document's identifiers) and on a
// selected figure (that figure's identifier). Its texts show whole; OK
// without a change, and Escape after a code was typed, leave the document
// as it was saved, so that closing does not ask; a code given with OK is a
// change that closing asks to save.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QRegularExpression>

#include <string>

namespace {

class IdentifierDialog : public VelkastScenario {
protected:
    // The saved document with one filled figure; Start shows it whole.
    QString FigureDocument()
    {
        return MakeDocument("ids.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}, true);
        });
    }

    // The saved document with one filled figure whose identifier is "A1",
    // its code shown on the map or not.
    QString NamedFigureDocument(const QString &name, bool codeShown)
    {
        return MakeDocument(name, [codeShown](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            const IKrtObject figure =
                AddFigure(map, layer, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}, true);
            map.Idents.Build();
            map.Idents.SetID(figure, "A1", codeShown);
        });
    }

    // The Office menu (office mode, Pause) and the figure drawn.
    QRect OfficeModeAndFigure()
    {
        Key("Pause");
        WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
        const QRect map = Current().Map();
        QRect shown;
        WaitForScreen("drawn", "the figure", [&](const QImage &shot) {
            shown = BoundsOf(shot, kFill, map);
            return shown.width() > 40 && shown.height() > 40;
        });
        return shown;
    }

    void SelectFigure(const QRect &shown)
    {
        Click(shown.center());
        WaitFor("the figure selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    }

    // Opens the dialog from the menu; returns the read-out that shows it.
    ReadOut OpenDialog(const QString &caption)
    {
        DialogsExpected = true;
        ChooseMenu("Office", "ID Dialogue");
        return WaitForDialog(caption);
    }

    // Starts on the document, saves it as the program saves it and opens
    // the list of identifiers (nothing selected); gives the saved bytes.
    QByteArray StartSavedWithList(const QString &file)
    {
        Start({file});
        OfficeModeAndFigure();
        SaveDocument(file);
        const QByteArray saved = FileBytes(file);
        EXPECT_FALSE(saved.isEmpty());
        OpenDialog("Identification");
        return saved;
    }

    // Chooses the list's last item and goes back to the code field, which
    // shows that item's code.
    void ChooseLastItem(const QString &code)
    {
        Key("Tab");
        Key("Tab");
        Key("End");
        Key("shift+Tab");
        Key("shift+Tab");
        WaitFor("the chosen code in its field", [&code](const ReadOut &r) { return r.FocusText() == code; });
    }

    // A saved document's bytes but for the time of the save, which every
    // save writes into the document.
    static QString WithoutTime(const QByteArray &bytes)
    {
        static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d : Version"));
        return QString::fromLatin1(bytes).replace(time, QStringLiteral("hh:mm:ss : Version"));
    }

    void WaitClosed()
    {
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
};

TEST_F(IdentifierDialog, ConfirmedUnchangedOrEscapedLeavesTheDocumentAsSaved)
{
    const QString file = FigureDocument();
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    const QRect figure = OfficeModeAndFigure();

    // Each form confirmed as it came, its texts whole: nothing selected,
    // the list of identifiers; on the figure, which has no identifier, its
    // own with the fields empty.
    struct Form {
        const char *caption, *screen;
        bool onFigure;
    };
    for (const Form &form :
         {Form{"Identification", "list", false}, Form{"Identification (Object)", "object", true}}) {
        if (form.onFigure)
            SelectFigure(figure);
        const ReadOut shown = OpenDialog(form.caption);
        ASSERT_FALSE(HasFatalFailure()) << form.caption;
        EXPECT_EQ(shown.Cuts(), "") << form.caption;
        Screenshot(form.screen);
        AnswerDialog("OK");
        WaitClosed();
    }

    // A code typed and then left with Escape.
    OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    Type("A1");
    Key("Escape");
    WaitClosed();

    EXPECT_FALSE(Quit()) << "closing asked to save a document the dialog did not change";
    EXPECT_EQ(FileBytes(file), saved);
}

TEST_F(IdentifierDialog, ACodeGivenWithOkMakesClosingAsk)
{
    const QString file = FigureDocument();
    Start({file});
    SelectFigure(OfficeModeAndFigure());
    OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    // The code field has the focus when the dialog opens.
    Type("A1");
    Key("Return");
    WaitClosed();

    // With nothing selected, the new identifier chosen in the list and
    // confirmed selects the figure that carries it, and the program learns
    // the new count.
    Key("Escape");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    OpenDialog("Identification");
    ASSERT_FALSE(HasFatalFailure());
    Key("Tab");
    Key("Tab");
    Key("End"); // "A1" sorts after "_Unknown"
    Key("Return");
    WaitClosed();
    WaitFor("the figure selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });

    EXPECT_TRUE(Quit()) << "closing did not ask to save the figure's new identifier";
}

// An identifier given with its code shown on the map is one step of the
// history: Undo from the Edit menu's key gives back the document as it was
// saved before the step, Redo the document as saved with it, and a document
// taken back by Undo after its save makes closing ask.
TEST_F(IdentifierDialog, UndoAndRedoOfTheStepGiveBackTheDocumentsAsSaved)
{
    const QString file = FigureDocument();
    Start({file});
    // The document keeps its selection and the dialog's text options, which
    // no step records: the figure is chosen and "Include primary ID" ticked
    // (OK with no code gives no identifier) before the first save.
    SelectFigure(OfficeModeAndFigure());
    const ReadOut shown = OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    const auto showCode = shown.DialogButton("Include primary ID");
    ASSERT_TRUE(showCode.has_value());
    Click(showCode->rect.center());
    Key("Return");
    WaitClosed();
    SaveDocument(file);
    const QByteArray before = FileBytes(file);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(ReadDocument(file).Count(otText), 0);

    // The box starts ticked as the document keeps it.
    OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    Type("A1");
    Key("Return");
    WaitClosed();
    SaveDocument(file);
    const QByteArray with = FileBytes(file);
    EXPECT_EQ(ReadDocument(file).Count(otText), 1) << "the code shown on the map";

    Key("ctrl+z");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), before), "") << "Undo left the document changed";
    Key("ctrl+y");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), with), "") << "Redo did not give the step back whole";

    Key("ctrl+z");
    EXPECT_TRUE(Quit()) << "closing did not ask to save the document Undo changed";
}

// A figure's identifier renamed while its code shows on the map: the label
// takes the new code and goes to the top of its layer, and Undo gives back
// the document as it was saved before, the label's layer included.
TEST_F(IdentifierDialog, UndoOfARenamedLabelGivesBackTheDocumentAsSaved)
{
    const QString file = NamedFigureDocument("label.mpd", true);
    Start({file});
    // The figure chosen before the first save: the document keeps its
    // selection, which no step records.
    SelectFigure(OfficeModeAndFigure());
    SaveDocument(file);
    const QByteArray before = FileBytes(file);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(ReadDocument(file).Count(otText), 1) << "the code shown on the map";

    OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    WaitFor("the figure's code in its field", [](const ReadOut &r) { return r.FocusText() == "A1"; });
    Type("B2");
    Key("Return");
    WaitClosed();
    SaveDocument(file);
    EXPECT_TRUE(FileBytes(file).contains("B2\t")) << "the identifier renamed";

    Key("ctrl+z");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), before), "") << "Undo left the document changed";
}

// With nothing selected the dialog changes an identifier as soon as the
// field is left; Cancel takes every such change back, so that the document
// saved after it has the bytes it had when saved before it.
TEST_F(IdentifierDialog, AListChangeTakenBackByCancelLeavesTheDocumentAsSaved)
{
    const QString file = NamedFigureDocument("named.mpd", false);
    const QByteArray saved = StartSavedWithList(file);
    ASSERT_FALSE(HasFatalFailure());

    // The figure's identifier chosen in the list ("A1" sorts last), its
    // code typed anew, and the field left: the list shows the change.
    ChooseLastItem("A1");
    Type("B2");
    Key("Tab");
    Key("Tab");
    SetClipboardText("before the copy");
    Key("ctrl+c");
    WaitUntil("the renamed item copied from the list",
              [&] { return Clipboard("UTF8_STRING").startsWith("B2\t"); });

    // Left with Escape, and saved again: the same bytes but for the time
    // of the save.
    Key("Escape");
    WaitClosed();
    SaveDocument(file);
    EXPECT_TRUE(FileBytes(file).contains("A1\t")) << "the identifier's code as it was";
    EXPECT_EQ(WithoutTime(FileBytes(file)), WithoutTime(saved)) << "Cancel left a change in the document";
}

// With nothing selected, a code typed that gives the chosen identifier the
// texts of another one is refused by one "Identifier exists" box, whether
// confirmed with Return or left with Tab: the box taking the focus from the
// field is no second leaving of it. The dialog stays on the field with the
// text as typed, and Escape then leaves the document as it was saved.
TEST_F(IdentifierDialog, ATextRefusedInTheListIsToldOnceAndTheDialogStaysOnIt)
{
    const QString file = MakeDocument("two.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject west =
            AddFigure(map, layer, {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, true);
        const IKrtObject east =
            AddFigure(map, layer, {{4000, 1000}, {6000, 1000}, {6000, 3000}, {4000, 3000}}, true);
        map.Idents.Build();
        map.Idents.SetID(west, "A1", false);
        map.Idents.SetID(east, "B2", false);
    });
    const QByteArray saved = StartSavedWithList(file);
    ASSERT_FALSE(HasFatalFailure());

    // "B2" (the last item) chosen, and "A1", the other's code, typed over it.
    ChooseLastItem("B2");
    Type("A1");
    WaitFor("the code typed", [](const ReadOut &r) { return r.FocusText() == "A1"; });
    for (const char *key : {"Return", "Tab"}) {
        SCOPED_TRACE(key);
        Key(key);
        const ReadOut told = WaitForDialog("Identifier exists");
        EXPECT_EQ(told.Dialogs().size(), 2u) << "the dialog closed under the message";
        KeyboardTo("QMessageBox");
        Key("Return"); // the message's OK
        // One box: none left over the dialog, which keeps the typed code in
        // the field that has the focus.
        WaitFor("the dialog alone, on the refused code", [](const ReadOut &r) {
            const std::vector<ReadOut::Dialog> shown = r.Dialogs();
            return shown.size() == 1 && shown.front().title == "Identification" && r.FocusText() == "A1";
        });
    }
    Key("Escape");
    WaitClosed();

    SaveDocument(file);
    EXPECT_EQ(WithoutTime(FileBytes(file)), WithoutTime(saved)) << "the refused code changed the document";
}

// On a selected figure, OK with the code of another figure's identifier is
// refused by one "Identifier exists" box while the dialog is still open: the
// dialog stays on the code field with the text as typed, and Escape then
// leaves the document as it was saved.
TEST_F(IdentifierDialog, ACodeRefusedOnAFigureIsToldWithTheDialogStillOpen)
{
    const QString file = MakeDocument("pair.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject west =
            AddFigure(map, layer, {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, true);
        const IKrtObject east =
            AddFigure(map, layer, {{4000, 1000}, {6000, 1000}, {6000, 3000}, {4000, 3000}}, true);
        map.Idents.Build();
        map.Idents.SetID(west, "A1", false);
        map.Idents.SetID(east, "B2", false);
    });
    StartSavedWithList(file);
    ASSERT_FALSE(HasFatalFailure());
    // "B2" (the last item) chosen and confirmed: its figure is selected.
    ChooseLastItem("B2");
    Key("Return");
    WaitClosed();
    WaitFor("the figure selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());

    OpenDialog("Identification (Object)");
    ASSERT_FALSE(HasFatalFailure());
    WaitFor("the figure's code in its field", [](const ReadOut &r) { return r.FocusText() == "B2"; });
    Key("ctrl+a");
    Type("A1");
    WaitFor("the code typed", [](const ReadOut &r) { return r.FocusText() == "A1"; });
    Key("Return");
    const ReadOut told = WaitForDialog("Identifier exists");
    EXPECT_EQ(told.Dialogs().size(), 2u) << "the dialog closed under the message";
    KeyboardTo("QMessageBox");
    Key("Return"); // the message's OK
    WaitFor("the dialog alone, on the refused code", [](const ReadOut &r) {
        const std::vector<ReadOut::Dialog> shown = r.Dialogs();
        return shown.size() == 1 && shown.front().title == "Identification (Object)" && r.FocusText() == "A1";
    });
    Key("Escape");
    WaitClosed();

    SaveDocument(file);
    EXPECT_EQ(WithoutTime(FileBytes(file)), WithoutTime(saved)) << "the refused code changed the document";
}

// With nothing selected and two identifiers chosen, one showing its code on
// the map and one not, "Include primary ID" stands in its third state; a
// click on "Include secondary ID" applies that box alone: the identifier
// without a code label gets none.
TEST_F(IdentifierDialog, ABoxInItsThirdStateLeavesEachLabelAsItIs)
{
    const QString file = MakeDocument("labels.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject west =
            AddFigure(map, layer, {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, true);
        const IKrtObject east =
            AddFigure(map, layer, {{4000, 1000}, {6000, 1000}, {6000, 3000}, {4000, 3000}}, true);
        map.Idents.Build();
        map.Idents.SetID(west, "A1", true);
        map.Idents.SetID(east, "B2", false);
    });
    StartSavedWithList(file);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ReadDocument(file).Count(otText), 1) << "the code of A1 shown on the map";

    // Both identifiers chosen in the list, after the document's own.
    Key("Tab");
    Key("Tab");
    Key("Home");
    Key("Down");
    Key("shift+End");
    const ReadOut both = WaitFor("the boxes enabled", [](const ReadOut &r) {
        const auto box = r.DialogButton("Include secondary ID");
        return box.has_value() && box->enabled;
    });
    const auto nameBox = both.DialogButton("Include secondary ID");
    ASSERT_TRUE(nameBox.has_value());
    Click(nameBox->rect.center());
    Key("Return");
    WaitClosed();

    SaveDocument(file);
    // OK selects the two figures, which the document keeps; the labels are
    // as they were.
    EXPECT_EQ(ReadDocument(file).Count(otText), 1) << "a label given to the identifier that had none";
}

} // namespace
