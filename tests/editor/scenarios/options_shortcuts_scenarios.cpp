// The Options dialog's Shortcuts page as a person reaches it: Tab into the
// function list makes its first line current, which chooses no function. The
// keyboard stays in the list, a key pressed there is nobody's shortcut, and
// Ok stores none; a line selected is the choice.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/shortcuts.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr const char *kToolbars = "Software\\Vorn Technology\\ORVPro\\Toolbars";
constexpr uint8_t kDiagnosticsTool = 202;

class OptionsShortcuts : public VelkastScenario {
protected:
    // Whether the program left a shortcut of this name in the registry's
    // files.
    static bool StoredShortcut(const std::string &name)
    {
        RereadRegistry();
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kToolbars, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD type = 0, size = 0;
        const LONG read = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS;
    }
    // Puts a folder where the program writes the registry's file, so that
    // nothing it writes there is kept; the file's path, empty when the
    // folder could not take its place.
    QString BlockRegistryFile()
    {
        const QString file = Dir() + "/registry/HKEY_CURRENT_USER.reg";
        return QFileInfo(file).isFile() && QFile::remove(file) && QDir().mkpath(file) ? file : QString();
    }
    // In the open dialog: turns back to the last page, Shortcuts, chooses
    // the drawing tools and tabs on into the function list.
    void IntoTheFunctionList()
    {
        Key("ctrl+shift+Tab");
        const ReadOut page = WaitFor("the Shortcuts page", [](const ReadOut &r) {
            return r.DialogButton("Drawing Tools").has_value() && r.DialogButton("Clear All").has_value();
        });
        const int64_t released = page.Releases();
        Click(page.DialogButton("Drawing Tools")->rect.center());
        WaitFor("the function group chosen", [&](const ReadOut &r) {
            return r.Releases() > released && r.Line("focus").value(0) == "QRadioButton";
        });
        Key("Tab");
        // A chosen function would have sent the keyboard on to "Ok".
        WaitFor("the keyboard in the function list",
                [](const ReadOut &r) { return r.Line("focus").value(0) == "QListWidget"; });
    }
    // Opens the dialog on the Shortcuts page and chooses the first drawing
    // tool (Space in the function list); the keyboard is then on "Ok".
    void OpenWithTheFirstFunctionChosen()
    {
        ChooseMenu("Options", "Options");
        WaitForDialog("Orvane Options");
        IntoTheFunctionList();
        Key("space");
        WaitFor("the keyboard sent on to Ok",
                [](const ReadOut &r) { return r.Line("focus").value(0) == "QPushButton"; });
    }
    // Opens the dialog and turns to its Page Setup page, where Tab takes the
    // keyboard to the top margin, its first typed field, past the paper list
    // (and the greyed custom size); false when Tab reached no margin.
    bool OpenAtTheTopMargin()
    {
        ChooseMenu("Options", "Options");
        WaitForDialog("Orvane Options");
        Key("ctrl+Tab");
        WaitFor("the Page Setup page",
                [](const ReadOut &r) { return r.DialogButton("Portrait").has_value(); });
        for (int tabs = 0; tabs < 8 && Current().Line("focus").value(0) != "QLineEdit"; ++tabs) {
            const int64_t keys = Current().Keys();
            Key("Tab");
            WaitFor("the Tab taken", [&](const ReadOut &r) { return r.Keys() > keys; });
        }
        return Current().Line("focus").value(0) == "QLineEdit";
    }
};

TEST_F(OptionsShortcuts, TabIntoTheFunctionListChoosesNoFunction)
{
    TShortcut shiftF11;
    shiftF11.SetKey(Qt::ShiftModifier, kVkF1 + 10, 0);
    StoreShortcuts({});
    ASSERT_FALSE(StoredShortcut(shiftF11.ValueName()));
    Start({BlankDocument()});

    DialogsExpected = true;
    // Opens Options, turns to Shortcuts and tabs from the function group
    // into the function list. Opened again, the dialog gives the keyboard
    // back to "Ok", where it was; Tab takes it on to the page tabs.
    const auto tabIntoTheList = [this](bool openedAgain) {
        ChooseMenu("Options", "Options");
        WaitForDialog("Orvane Options");
        if (openedAgain) {
            Key("Tab");
            WaitFor("the keyboard on the page tabs",
                    [](const ReadOut &r) { return r.Line("focus").value(0) == "QTabBar"; });
        }
        // Backwards from the first page comes the last one, Shortcuts.
        IntoTheFunctionList();
    };
    const auto ok = [this] {
        AnswerDialog("Ok");
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    };

    tabIntoTheList(false);
    Key("shift+F11");
    ok();
    EXPECT_FALSE(StoredShortcut(shiftF11.ValueName())) << "a key pressed with no function chosen was stored";

    // Space selects the current line: that is a choice, and the same key is
    // then its shortcut.
    tabIntoTheList(true);
    Key("space");
    WaitFor("the keyboard sent on to Ok",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QPushButton"; });
    Key("shift+F11");
    ok();
    EXPECT_TRUE(StoredShortcut(shiftF11.ValueName())) << "the chosen function's shortcut";
    DialogsExpected = false;

    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

// A margin typed with a slip on the Page Setup page is refused on Apply; once
// its box is answered the keyboard is back in that margin with the slip
// chosen, so the next keys replace it; the mended margin then applies.
TEST_F(OptionsShortcuts, ARefusedMarginHasTheKeyboardBack)
{
    Start({BlankDocument()});
    DialogsExpected = true;
    ASSERT_TRUE(OpenAtTheTopMargin()) << "Tab reached no margin";
    ASSERT_FALSE(Current().FocusText().isEmpty());
    Key("ctrl+a");
    Type("1.5x");
    WaitFor("the slip typed", [](const ReadOut &r) { return r.FocusText() == "1.5x"; });
    const ReadOut page = Current();
    ASSERT_TRUE(page.DialogButton("Apply").has_value());
    Click(page.DialogButton("Apply")->rect.center());
    WaitForDialog("Page Margin values contain an invalid number.");
    AnswerDialog("OK");
    WaitFor("the keyboard back in the margin", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == "1.5x";
    });
    // The slip is chosen: what is typed now replaces it.
    Type("2.25");
    WaitFor("the margin retyped", [](const ReadOut &r) { return r.FocusText() == "2.25"; });
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

// A margin the page cannot take (longer than the paper) is refused on Ok as
// a slip is, with the keyboard back in it; left by Escape and No, the map is
// as it was, so closing asks nothing.
TEST_F(OptionsShortcuts, AMarginLongerThanThePaperIsRefused)
{
    Start({BlankDocument()});
    DialogsExpected = true;
    ASSERT_TRUE(OpenAtTheTopMargin()) << "Tab reached no margin";
    Key("ctrl+a");
    Type("400");
    WaitFor("the margin typed", [](const ReadOut &r) { return r.FocusText() == "400"; });
    AnswerDialog("Ok");
    WaitForDialog("Page Margin values contain an invalid number.");
    AnswerDialog("OK");
    WaitFor("the keyboard back in the margin", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == "400";
    });
    Key("Escape");
    WaitForDialog("Some option settings have been changed but not confirmed.");
    AnswerDialog("No");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a page the refused margin left as it was";
}

// With a function chosen on the Shortcuts page (the keyboard then on "Ok"),
// Escape leaves the dialog as on every other page: it is no shortcut key.
TEST_F(OptionsShortcuts, EscapeWithAFunctionChosenLeavesTheDialog)
{
    StoreShortcuts({});
    Start({BlankDocument()});
    DialogsExpected = true;
    OpenWithTheFirstFunctionChosen();
    Key("Escape");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

// Ctrl+Shift+1 typed for a function is stored as the key 1 with Ctrl and
// Shift, though with Shift held the key gives its symbol.
TEST_F(OptionsShortcuts, CtrlShiftDigitIsRecordedAsTheDigit)
{
    TShortcut ctrlShiftOne;
    ctrlShiftOne.Flags = kShortcutCtrl | kShortcutShift;
    ctrlShiftOne.Key = '1';
    StoreShortcuts({});
    ASSERT_FALSE(StoredShortcut(ctrlShiftOne.ValueName()));
    Start({BlankDocument()});
    DialogsExpected = true;
    OpenWithTheFirstFunctionChosen();
    Key("ctrl+shift+1");
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_TRUE(StoredShortcut(ctrlShiftOne.ValueName())) << "the chosen function's shortcut";
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

// A stored Ctrl+Shift+1 runs its command, here Diagnostics, whose browser
// opens: the key pressed with Shift gives its symbol, the shortcut names the
// key.
TEST_F(OptionsShortcuts, AStoredCtrlShiftDigitRunsItsCommand)
{
    TShortcut ctrlShiftOne;
    ctrlShiftOne.Flags = kShortcutCtrl | kShortcutShift;
    ctrlShiftOne.Key = '1';
    StoreShortcuts({{ctrlShiftOne.ValueName(), uint32_t(TfrmButtons::IndexOfTool(kDiagnosticsTool))}});
    Start({BlankDocument()});
    DialogsExpected = true;
    Key("ctrl+shift+1");
    WaitFor("the browser open", [](const ReadOut &r) {
        return r.DialogButton("Go To ...").has_value() && r.DialogButton("Close").has_value();
    });
    AnswerDialog("Close");
    WaitFor("the browser closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the browser only showed";
}

// A margin changed on the Page Setup page is saved with the map: closing
// the map afterwards asks to save it.
TEST_F(OptionsShortcuts, AMarginAppliedMarksTheMap)
{
    Start({BlankDocument()});
    DialogsExpected = true;
    ASSERT_TRUE(OpenAtTheTopMargin()) << "Tab reached no margin";
    const QString before = Current().FocusText();
    const QString margin = before == "3.25" ? "3.5" : "3.25";
    Key("ctrl+a");
    Type(margin);
    WaitFor("the margin typed", [&](const ReadOut &r) { return r.FocusText() == margin; });
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_TRUE(Quit()) << "closing did not ask to save the changed page";
}

// Keys typed inside a margin's text land where the cursor is, one after the
// other, as in any field.
TEST_F(OptionsShortcuts, KeysTypedInsideAMarginStayInPlace)
{
    Start({BlankDocument()});
    DialogsExpected = true;
    ASSERT_TRUE(OpenAtTheTopMargin()) << "Tab reached no margin";
    const QString before = Current().FocusText();
    ASSERT_GE(before.size(), 2);
    for (const char *key : {"Home", "Right"}) {
        const int64_t keys = Current().Keys();
        Key(key);
        WaitFor("the key taken", [&](const ReadOut &r) { return r.Keys() > keys; });
    }
    Type("23");
    const QString want = before.left(1) + "23" + before.mid(1);
    WaitFor("the keys typed after the first character",
            [&](const ReadOut &r) { return r.FocusText().size() == want.size(); });
    EXPECT_EQ(Current().FocusText(), want);
    // Left unconfirmed: the question, answered No, drops the change.
    Key("Escape");
    WaitForDialog("Some option settings have been changed but not confirmed.");
    AnswerDialog("No");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

// Ctrl+Shift+Home resets the application settings on Yes. With a settings
// file that cannot be written (a folder stands in its place) the user is
// told so, instead of the next start bringing every setting back unannounced.
TEST_F(OptionsShortcuts, AResetTheSettingsFileCannotTakeIsTold)
{
    Start({BlankDocument()});
    const QString registryFile = BlockRegistryFile();
    ASSERT_FALSE(registryFile.isEmpty());

    DialogsExpected = true;
    Key("ctrl+shift+Home");
    WaitForDialog("You are about to reset all application settings to their original values.");
    AnswerDialog("Yes");
    WaitForDialog("The application settings could not be reset: the settings file could not be written.");
    AnswerDialog("OK");
    WaitFor("the box answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

} // namespace

// A registry whose file cannot be written (a folder stands in its place)
// keeps nothing for the next start: Ok on a changed General page says so
// before the dialog closes, instead of closing as if the option were saved.
TEST_F(OptionsShortcuts, AnOptionTheRegistryCannotSaveIsTold)
{
    Start({BlankDocument()});
    const QString registryFile = BlockRegistryFile();
    ASSERT_FALSE(registryFile.isEmpty());
    DialogsExpected = true;
    ChooseMenu("Options", "Options");
    WaitForDialog("Orvane Options");
    const QString option = "Start new map documents with Page in Landscape orientation.";
    const ReadOut general =
        WaitFor("the General page", [&](const ReadOut &r) { return r.DialogButton(option).has_value(); });
    const int64_t released = general.Releases();
    // On its box: a check box as wide as the page takes no click beyond
    // its text.
    const QRect box = general.DialogButton(option)->rect;
    Click(QPoint(box.left() + 8, box.center().y()));
    WaitFor("the option ticked", [&](const ReadOut &r) { return r.Releases() > released; });
    AnswerDialog("Ok");
    WaitForDialog("The settings could not be saved, so Orvane will not have them at its next start.");
    AnswerDialog("OK");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}

// The same registry behind a unit chosen from the Units menu: the map takes
// the unit, and one box says that the next start will not have it.
TEST_F(OptionsShortcuts, AUnitTheRegistryCannotSaveIsTold)
{
    Start({BlankDocument()});
    const QString registryFile = Dir() + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(registryFile).isFile());
    ASSERT_TRUE(QFile::remove(registryFile));
    ASSERT_TRUE(QDir().mkpath(registryFile));
    DialogsExpected = true;
    ChooseMenu("Units", "Feet");
    const ReadOut told =
        WaitForDialog("The settings could not be saved, so Orvane will not have them at its next start.");
    int boxes = 0;
    for (const ReadOut::Dialog &d : told.Dialogs())
        boxes += d.className == "QMessageBox";
    EXPECT_EQ(boxes, 1);
    AnswerDialog("OK");
    WaitFor("the box answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    const ReadOut units = OpenMenu("Units");
    Key("Escape");
    ASSERT_TRUE(units.Item("Feet"));
    EXPECT_TRUE(units.Item("Feet")->checked) << "the map takes the unit all the same";
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
}
