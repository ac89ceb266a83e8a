// The map control's own dialogs as a person reaches them in the editor: a
// macro of the Macros tab gives the control's command (the settings sheet,
// the Page Setup and the list of steps to undo). Each shows its texts whole;
// closed unchanged it leaves the saved document as it was; the list of steps
// takes back exactly the steps chosen.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class ControlDialogs : public MacrosTabScenario {
protected:
    // A blank document's Default Settings sheet, on its GPS page (four pages
    // to the right), and the projection wizard of its "Select Projection".
    ReadOut OpenProjectionWizardOfTheGpsPage()
    {
        Start({BlankDocument()});
        const ReadOut tab = OpenMacrosTab();
        RunControlCommand(tab, 45, "Default Settings");
        for (int page = 1; page <= 4; ++page)
            Key("ctrl+Tab");
        const ReadOut gps = WaitFor(
            "the GPS page", [](const ReadOut &r) { return r.DialogButton("Select Projection").has_value(); });
        return ClickOpeningDialog(gps.DialogButton("Select Projection")->rect.center(), 1,
                                  "Which projection?");
    }
    // The Default Settings sheet, on its Copy page (two pages to the right).
    ReadOut OpenCopyPage(const ReadOut &tab)
    {
        RunControlCommand(tab, 45, "Default Settings");
        Key("ctrl+Tab");
        Key("ctrl+Tab");
        return WaitFor("the Copy page",
                       [](const ReadOut &r) { return r.DialogButton("Inches").has_value(); });
    }
    // From the Copy page's tab bar to its first field, the bitmap width at
    // 1000, and 5000 typed over it.
    void TypeLargeBitmapWidth()
    {
        Key("Tab");
        WaitFor("the bitmap width in focus", [](const ReadOut &r) { return r.FocusText() == "1000"; });
        Key("ctrl+a");
        Type("5000");
        WaitFor("5000 typed", [](const ReadOut &r) { return r.FocusText() == "5000"; });
    }
    // Writes a macro of the one control command, chooses it in the tab and
    // runs it; waits for the dialog whose text or caption holds `dialog`.
    ReadOut RunControlCommand(const ReadOut &tab, int command, const QString &dialog)
    {
        const QString macro = Dir() + QStringLiteral("/command%1.mac").arg(++macros_);
        WriteMacro(macro, QStringLiteral("ocx(%1)\n").arg(command).toLatin1());
        LoadAndRunMacro(tab, macro, true);
        return WaitForDialog(dialog);
    }

    void WaitClosed(const std::string &what)
    {
        WaitFor(what + " closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    }

    // In the Layers dialog shown: Add Layer, then OK until it closes. Add
    // Layer keeps the dialog open and leaves the new line's number in the
    // number field; OK while that field has the focus applies it and keeps
    // the dialog, a second OK closes it. A screenshot of the dialog before
    // OK when named.
    void AddLayerAndConfirm(const ReadOut &layers, const char *screenshot = nullptr)
    {
        const int64_t pressed = Current().Releases();
        Click(layers.DialogButton("Add Layer")->rect.center());
        WaitFor("Add Layer pressed", [pressed](const ReadOut &r) { return r.Releases() > pressed; });
        if (screenshot)
            Screenshot(screenshot);
        const QPoint ok = layers.DialogButton("OK")->rect.center();
        for (int click = 0; click < 2 && !Current().Dialogs().empty(); ++click) {
            const int64_t released = Current().Releases();
            Click(ok);
            WaitFor("the click on OK taken",
                    [released](const ReadOut &r) { return r.Releases() > released; });
        }
        WaitClosed("the Layers dialog");
    }

    // A blank document, saved; the editor started on it and the Layers
    // dialog opened from the Macros tab with the keyboard on it.
    struct LayersOnBlank {
        QString file;
        QByteArray saved;
        ReadOut layers;
    };
    LayersOnBlank OpenLayersOnBlankDocument()
    {
        LayersOnBlank opened{BlankDocument(), {}, {}};
        opened.saved = FileBytes(opened.file);
        Start({opened.file});
        opened.layers = RunControlCommand(OpenMacrosTab(), 28, "Layers");
        KeyboardTo("QDialog");
        return opened;
    }

    // Escape on the Layers dialog: closing then asks nothing and the file
    // keeps its saved bytes.
    void EscapeLayersAndQuit(const LayersOnBlank &opened)
    {
        Key("Escape");
        WaitClosed("the Layers dialog");
        DialogsExpected = false;
        EXPECT_FALSE(Quit()) << "closing asked to save after the Layers dialog was left by Escape";
        EXPECT_EQ(FileBytes(opened.file), opened.saved);
    }

    // Enter on the Layers dialog with `typed` in the focused field: the
    // message comes over the dialog, which stays open; the message's OK
    // gives the dialog back with the typed text in the field.
    void EnterIsRefused(const QString &message, const QString &typed, const std::string &field)
    {
        Key("Return");
        const ReadOut told = WaitForDialog(message);
        EXPECT_EQ(told.Dialogs().size(), 2u) << "the Layers dialog closed under the message";
        KeyboardTo("QMessageBox");
        Key("Return"); // the message's OK
        WaitFor("the message answered, the typed " + field + " kept",
                [&typed](const ReadOut &r) { return r.Dialogs().size() == 1 && r.FocusText() == typed; });
    }

    int macros_ = 0;
};

// The settings sheet (each of its five pages), the Page Setup and the empty
// list of steps: texts whole; OK, Escape and Cancel leave the document
// unasked and with its bytes.
TEST_F(ControlDialogs, ClosedUnchangedTheyLeaveTheSavedDocumentAsItWas)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    const ReadOut tab = OpenMacrosTab();

    // The sheet: each page shown in turn (Ctrl+Tab), then OK.
    const ReadOut sheet = RunControlCommand(tab, 45, "Default Settings");
    EXPECT_EQ(sheet.Cuts(), "") << "General";
    // Each page by a label of its own.
    const std::pair<const char *, const char *> pages[] = {
        {"Selection", "Co&lor:"}, {"Copy", "in pixels."}, {"Measures", "UTM Zone"}, {"GPS", "Port Number:"}};
    for (const auto &[page, label] : pages) {
        Key("ctrl+Tab");
        const QString text = label;
        const ReadOut shown = WaitFor(std::string("the ") + page + " page", [&text](const ReadOut &r) {
            for (const ReadOut::Dialog &d : r.Dialogs())
                if (d.title.contains("Default Settings") && d.text.contains(text))
                    return true;
            return false;
        });
        EXPECT_EQ(shown.Cuts(), "") << page;
    }
    AnswerDialog("OK");
    WaitClosed("the sheet");

    // Each dialog opened and left by a key or a button; its texts checked
    // where asked.
    const struct {
        int command;
        const char *dialog, *closed, *leave;
        bool key, texts;
    } visits[] = {
        // The sheet opened again: Escape.
        {45, "Default Settings", "the sheet", "Escape", true, false},
        {29, "Page Setup", "the Page Setup", "OK", false, true},
        {29, "Page Setup", "the Page Setup", "Cancel", false, false},
        // Nothing to undo: the list opens empty, reading "Cancel"; Return
        // and Escape take nothing back.
        {60, "Undo List", "the Undo List", "Return", true, true},
        {60, "Undo List", "the Undo List", "Escape", true, false},
    };
    for (const auto &visit : visits) {
        const ReadOut shown = RunControlCommand(tab, visit.command, visit.dialog);
        if (visit.texts)
            EXPECT_EQ(shown.Cuts(), "") << visit.dialog;
        if (visit.key)
            Key(visit.leave);
        else
            AnswerDialog(visit.leave);
        WaitClosed(visit.closed);
    }

    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the dialogs left alone";
    EXPECT_EQ(FileBytes(file), saved);
}

// The settings sheet's GPS page: "Spy" opens the port monitor over the
// sheet, its texts whole; OK closes it and leaves the sheet, whose Cancel
// leaves the saved document unasked.
TEST_F(ControlDialogs, ThePortMonitorOpensOverTheSheetAndClosesWithOk)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    RunControlCommand(tab, 45, "Default Settings");
    for (int page = 1; page <= 4; ++page)
        Key("ctrl+Tab");
    const ReadOut gps =
        WaitFor("the GPS page", [](const ReadOut &r) { return r.DialogButton("Spy").has_value(); });
    Click(gps.DialogButton("Spy")->rect.center());
    const ReadOut monitor = WaitForDialog("GPS Input");
    EXPECT_EQ(monitor.Cuts(), "");
    AnswerDialog("OK");
    WaitFor("the monitor closed, the sheet left", [](const ReadOut &r) {
        const std::vector<ReadOut::Dialog> dialogs = r.Dialogs();
        return dialogs.size() == 1 && dialogs[0].title.contains("Default Settings");
    });
    AnswerDialog("Cancel");
    WaitClosed("the sheet");
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "the monitor changed the document";
}

// A projection scheme whose key cannot be deleted (another program left a
// key below it): "Delete" in the projection wizard, reached from the GPS
// page's "Select Projection", says so over the wizard, naming the scheme,
// and the scheme stays listed; the settings file keeps it.
TEST_F(ControlDialogs, AProjectionSchemeThatCannotBeDeletedIsTold)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\KRT\\Gorm 8.0\\Presentations\\Schemes\\Beta\\Notes", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Presentations\\Schemes\\Beta", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto &[name, datum] : {std::pair{"1", "WGS-84"}, std::pair{"2", "European_1950"}})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(datum),
                                 DWORD(std::strlen(datum) + 1)),
                  ERROR_SUCCESS);
    RegCloseKey(key);

    const ReadOut wizard = OpenProjectionWizardOfTheGpsPage();
    // The wizard's list (read through the sheet as well, which owns the
    // wizard's page).
    const auto schemes = [](const ReadOut &r) {
        QStringList rows = r.DialogListRows(1198);
        rows.removeDuplicates();
        return rows;
    };
    EXPECT_EQ(schemes(wizard), (QStringList{"< None >", "Beta"}));
    // The scheme chosen in the list (the page's first control, which has
    // the keyboard): its datums show in the information.
    KeyboardTo("QDialog", "Which projection?");
    WaitFor("the list with the keyboard",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QListWidget"; });
    Key("End");
    const ReadOut chosen = WaitForDialog("European_1950");
    const ReadOut told = ClickOpeningDialog(chosen.DialogButton("Delete")->rect.center(), 1,
                                            "The projection scheme \"Beta\" could not be deleted from the "
                                            "settings file.");
    bool captioned = false;
    for (const ReadOut::Dialog &d : told.Dialogs())
        captioned = captioned || (d.text.contains("could not be deleted") && d.title == "Projection Wizard");
    EXPECT_TRUE(captioned);
    KeyboardTo("QMessageBox");
    Key("Return");
    const ReadOut kept = WaitFor("the box answered", [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.className == "QMessageBox")
                return false;
        return r.DialogListRows(1198).contains("Beta");
    });
    EXPECT_EQ(schemes(kept), (QStringList{"< None >", "Beta"})) << "the scheme stays listed";
    Key("Escape"); // the wizard's Cancel
    WaitFor("the wizard closed, the sheet left", [](const ReadOut &r) {
        const std::vector<ReadOut::Dialog> dialogs = r.Dialogs();
        return dialogs.size() == 1 && dialogs[0].title.contains("Default Settings");
    });
    AnswerDialog("Cancel");
    WaitClosed("the sheet");
    DialogsExpected = false;
    Quit();
    QFile registry(Dir() + "/registry/HKEY_CURRENT_USER.reg");
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(registry.readAll().contains("Schemes\\Beta")) << "the settings file keeps the scheme";
}

// With no scheme stored, the wizard of the GPS page offers the built-in
// defaults; "New ..." on them walks the four steps with their datums
// chosen, a second projection that no module offers becomes none, and
// Finish keeps the scheme under the name the last step shows, which the
// GPS page then names.
TEST_F(ControlDialogs, ANewProjectionSchemeIsKeptUnderTheNameOfItsLastStep)
{
    const ReadOut wizard = OpenProjectionWizardOfTheGpsPage();
    QStringList offered = wizard.DialogListRows(1198);
    offered.removeDuplicates();
    EXPECT_EQ(offered, (QStringList{"< None >", "Default Scheme"}));
    EXPECT_FALSE(wizard.DialogButton("Next >").has_value()) << "standing alone, the wizard goes neither on";
    EXPECT_FALSE(wizard.DialogButton("< Back").has_value()) << "nor back";
    KeyboardTo("QDialog", "Which projection?");
    WaitFor("the list with the keyboard",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QListWidget"; });
    Key("End");
    const ReadOut chosen = WaitForDialog("European_1950");

    const ReadOut step1 = ClickOpeningDialog(chosen.DialogButton("New ...")->rect.center(), 1, "Step 1 of 4");
    bool datums = false;
    for (const ReadOut::Dialog &d : step1.Dialogs())
        datums = datums || (d.title.contains("Step 1 of 4") && d.text.contains("From :WGS-84") &&
                            d.text.contains("To :European_1950"));
    EXPECT_TRUE(datums) << "the defaults' datums are chosen";
    const ReadOut step2 = ClickOpeningDialog(step1.DialogButton("Next >")->rect.center(), 1, "Step 2 of 4");
    const ReadOut step3 = ClickOpeningDialog(step2.DialogButton("Next >")->rect.center(), 1, "Step 3 of 4");
    const ReadOut step4 = ClickOpeningDialog(step3.DialogButton("Next >")->rect.center(), 1, "Step 4 of 4");
    EXPECT_TRUE(step3.DialogButton("Next >")->enabled);
    ASSERT_TRUE(step4.DialogButton("Next >").has_value());
    EXPECT_FALSE(step4.DialogButton("Next >")->enabled) << "the last step goes no further";
    ASSERT_TRUE(step4.DialogEdit("1235").has_value());
    EXPECT_EQ(step4.DialogEdit("1235")->text.toStdString(), "Default Scheme_1");
    Click(step4.DialogButton("Finish")->rect.center());
    WaitFor("the wizard closed, the GPS page naming the scheme", [](const ReadOut &r) {
        const std::vector<ReadOut::Dialog> dialogs = r.Dialogs();
        return dialogs.size() == 1 && dialogs[0].title.contains("Default Settings") &&
               dialogs[0].text.contains("Default Scheme_1");
    });
    AnswerDialog("OK");
    WaitClosed("the sheet");
    DialogsExpected = false;
    Quit();

    RereadRegistry();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                            "Software\\KRT\\Gorm 8.0\\Presentations\\Schemes\\Default Scheme_1", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS)
        << "the scheme is stored";
    const auto value = [key](const char *name) {
        char text[261] = {};
        DWORD size = sizeof text, type = 0;
        const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
        return read == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string("(none)");
    };
    EXPECT_EQ(value("1"), "WGS-84");
    EXPECT_EQ(value("2"), "European_1950");
    EXPECT_EQ(value("4"), " < No Projection >") << "no module offered for the second projection";
    EXPECT_EQ(value("Setup1"), "zone=32");
    EXPECT_EQ(value("Setup2"), "");
    RegCloseKey(key);
}

// The Copy page: a bitmap width above 3000 typed over 1000 asks whether it
// is meant ("Warning !", both lines of the question); No puts 1000 back.
TEST_F(ControlDialogs, ALargeBitmapWidthIsQuestionedAndNoPutsThePreviousBack)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    OpenCopyPage(tab);
    TypeLargeBitmapWidth();
    Key("Tab");
    const ReadOut question = WaitForDialog("Are you sure this is correct value ?");
    bool asked = false;
    for (const ReadOut::Dialog &d : question.Dialogs())
        asked = asked || (d.title == "Warning !" &&
                          d.text.contains("Warning! You set bitmap dimensions to very large value.") &&
                          d.text.contains("Are you sure this is correct value ?"));
    EXPECT_TRUE(asked) << question.Text().toStdString();
    AnswerDialog("No");
    Key("shift+Tab");
    WaitFor("1000 back in the bitmap width", [](const ReadOut &r) { return r.FocusText() == "1000"; });
    AnswerDialog("Cancel");
    WaitClosed("the sheet");
    DialogsExpected = false;
}

// The Copy page: a bitmap width of 5000 typed and confirmed with Return asks
// whether it is meant; No keeps 1000, which the sheet opened again shows.
TEST_F(ControlDialogs, ALargeWidthConfirmedWithReturnAndAnsweredNoIsNotKept)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    OpenCopyPage(tab);
    TypeLargeBitmapWidth();
    Key("Return");
    WaitForDialog("Are you sure this is correct value ?");
    AnswerDialog("No");
    WaitClosed("the sheet");

    RunControlCommand(tab, 45, "Default Settings"); // opens on the Copy page
    WaitFor("the Copy page again", [](const ReadOut &r) { return r.DialogButton("Inches").has_value(); });
    Key("Tab");
    WaitFor("the bitmap width kept as 1000", [](const ReadOut &r) { return r.FocusText() == "1000"; });
    Key("Escape");
    WaitClosed("the sheet");
    DialogsExpected = false;
}

// The Copy page in inches: the least metafile width it takes (0.39 in) is
// kept by OK, and the sheet opened again shows it in centimetres as 1, not
// the default 10.
TEST_F(ControlDialogs, TheLeastMetafileWidthInInchesIsKept)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const ReadOut copy = OpenCopyPage(tab);
    Click(copy.DialogButton("Inches")->rect.center());
    WaitFor("Inches in focus", [](const ReadOut &r) { return r.Line("focus").value(0) == "QRadioButton"; });
    // From the unit radio back past the bitmap width to the metafile width:
    // the fields come in the page's order, bitmap then metafile.
    Key("shift+Tab");
    WaitFor("the metafile width in focus", [](const ReadOut &r) { return r.FocusText() == "3.94"; });
    Key("ctrl+a");
    Type("0.39");
    WaitFor("0.39 typed", [](const ReadOut &r) { return r.FocusText() == "0.39"; });
    AnswerDialog("OK");
    WaitClosed("the sheet");

    RunControlCommand(tab, 45, "Default Settings"); // opens on the Copy page
    WaitFor("the Copy page again", [](const ReadOut &r) { return r.DialogButton("Inches").has_value(); });
    Key("Tab");
    Key("Tab");
    WaitFor("the metafile width kept as 1 cm", [](const ReadOut &r) { return r.FocusText() == "1"; });
    Key("Escape");
    WaitClosed("the sheet");
    DialogsExpected = false;
}

// The Page Setup turned to landscape by its radio button and confirmed: the
// document is changed, so closing it asks to save; saved, it holds the
// turned page.
TEST_F(ControlDialogs, APageSetUpAnewIsAChangeOfTheDocument)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const ReadOut page = RunControlCommand(tab, 29, "Page Setup");
    ASSERT_TRUE(page.DialogButton("Landscape").has_value());
    Click(page.DialogButton("Landscape")->rect.center());
    AnswerDialog("OK");
    WaitClosed("the Page Setup");
    DialogsExpected = false;
    EXPECT_TRUE(Quit()) << "closing did not ask to save the turned page";
    EXPECT_EQ(FileBytes(file), saved) << "answered No: the file stays";
}

// The Page Setup's orientation icon with the keyboard on it (Shift+Tab from
// the paper list, Apply being greyed): Return is OK's, which closes the
// dialog with the page as it was, so closing the document asks nothing.
TEST_F(ControlDialogs, ReturnOnThePageSetupIconIsOk)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    RunControlCommand(tab, 29, "Page Setup");
    WaitFor("the paper list in focus",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    Key("shift+Tab");
    WaitFor("the orientation icon in focus", [](const ReadOut &r) {
        return r.Line("focus").value(0) == "QPushButton" && r.FocusText().isEmpty();
    });
    Key("Return");
    WaitClosed("the Page Setup");
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "Return on the icon changed the page";
}

// The Page Setup turned to landscape: a top margin of 20 cm leaves nothing
// of the 21 cm the page is high with its bottom margin, so leaving the box
// brings the margin back as it was.
TEST_F(ControlDialogs, ATopMarginLongerThanTheLandscapePageIsRefused)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const ReadOut page = RunControlCommand(tab, 29, "Page Setup");
    ASSERT_TRUE(page.DialogButton("Landscape").has_value());
    Click(page.DialogButton("Landscape")->rect.center());
    WaitFor("Landscape in focus",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QRadioButton"; });
    // Back past the bottom and right margins to the top margin.
    for (int i = 0; i < 3; ++i)
        Key("shift+Tab");
    const ReadOut top = WaitFor("the top margin in focus",
                                [](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit"; });
    const QString before = top.FocusText();
    ASSERT_FALSE(before.isEmpty());
    Key("ctrl+a");
    Type("20 cm");
    WaitFor("20 cm typed", [](const ReadOut &r) { return r.FocusText() == "20 cm"; });
    Key("Tab");
    WaitFor("the right margin in focus", [](const ReadOut &r) { return r.FocusText() != "20 cm"; });
    Key("shift+Tab");
    WaitFor("the top margin as it was", [&before](const ReadOut &r) {
        return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == before;
    });
    AnswerDialog("Cancel");
    WaitClosed("the Page Setup");
    DialogsExpected = false;
}

// Projection Setup opens the list of projections at once, twice over: the
// registered library that is no projection module (the grid references'
// UTM helper) is left out of the list without a warning box. Escape, and
// Return on the dialog as it opened, leave the document unasked.
TEST_F(ControlDialogs, ProjectionSetupShowsItsListWithoutAWarning)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    for (const char *key : {"Escape", "Return"}) {
        const ReadOut shown = RunControlCommand(tab, 31, "< No Projection >");
        ASSERT_EQ(shown.Dialogs().size(), 1u);
        EXPECT_EQ(shown.Dialogs().front().title, "Projections");
        EXPECT_EQ(shown.Cuts(), "");
        Key(key);
        WaitClosed("the Projections");
    }
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the dialog left alone or confirmed unchanged";
    EXPECT_EQ(FileBytes(file), saved);
}

// The base co-ordinates' picture button of Projection Setup opens the
// "Coordinate system" dialog on the document's system: cartesian, the twelve
// length units listed, "OK" on. "Spheric" lists the three angle units and
// turns "OK" off until one is chosen; Cancel then leaves the base system as
// it was. Spheric again, a unit clicked and "OK": the base system shows
// spheric in that unit, and the Projections dialog cancelled leaves the
// document unasked.
TEST_F(ControlDialogs, TheCoordinateSystemDialogSetsTheKindAndAUnitOfItsKind)
{
    static const QString kSystem = "Coordinate system";
    static const QString kProjections = "Projections";
    constexpr int kUnits = 625;
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const ReadOut projections = RunControlCommand(tab, 31, "< No Projection >");
    const std::vector<QRect> pictures = projections.DialogButtonsCaptioned("CARTESIAN");
    ASSERT_EQ(pictures.size(), 2u) << "a cartesian base and transformed system";
    // The units' list (read through the Projections dialog as well, which
    // owns the dialog).
    const auto units = [](const ReadOut &r) {
        QStringList rows = r.DialogListRows(kUnits);
        rows.removeDuplicates();
        return rows;
    };
    const QString before = projections.Dialogs().front().text;
    ASSERT_TRUE(before.contains("centimeter")) << before.toStdString();

    const auto openSystem = [&] {
        const ReadOut shown = ClickOpeningDialog(pictures.front().center(), 1, kSystem);
        const auto ok = shown.DialogButtonOf(kSystem, "OK");
        EXPECT_TRUE(ok && ok->enabled) << "the document's unit is listed and chosen";
        EXPECT_TRUE(shown.DialogButtonOf(kSystem, "CARTESIAN").has_value());
        const QStringList lengths = units(shown);
        EXPECT_EQ(lengths.size(), 12);
        EXPECT_TRUE(lengths.contains("centimeter") && lengths.contains("miles"))
            << lengths.join(", ").toStdString();
        EXPECT_FALSE(lengths.contains("1/100 Second"));
        // On its round box: a radio button takes a click on its box and caption
        // only.
        const QRect spheric = shown.DialogButtonOf(kSystem, "Spheric")->rect;
        Click(QPoint(spheric.left() + 8, spheric.center().y()));
        return WaitFor("the angle units listed", [&units](const ReadOut &r) {
            return units(r) == QStringList{"1/10  Second", "1/100 Second", "1/1000 Second"} &&
                   r.DialogButtonOf(kSystem, "SPHERIC").has_value();
        });
    };

    const ReadOut spheric = openSystem();
    const auto ok = spheric.DialogButtonOf(kSystem, "OK");
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(ok->enabled) << "a length unit is no unit of a spheric system";
    Click(spheric.DialogButtonOf(kSystem, "Cancel")->rect.center());
    const ReadOut unchanged = WaitFor("back in Projections", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs().front().title == kProjections;
    });
    EXPECT_EQ(unchanged.Dialogs().front().text, before) << "Cancel changed the base system";
    EXPECT_EQ(unchanged.DialogButtonsCaptioned("CARTESIAN").size(), 2u);

    const ReadOut again = openSystem();
    const auto unit = again.DialogListRow(kUnits, "1/100 Second");
    ASSERT_TRUE(unit.has_value());
    Click(unit->rect.center());
    const ReadOut chosen = WaitFor("OK on with an angle unit chosen", [](const ReadOut &r) {
        const auto b = r.DialogButtonOf(kSystem, "OK");
        return b && b->enabled;
    });
    Click(chosen.DialogButtonOf(kSystem, "OK")->rect.center());
    const ReadOut confirmed = WaitFor("the base system spheric", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.DialogButtonsCaptioned("SPHERIC").size() == 1;
    });
    const QString after = confirmed.Dialogs().front().text;
    EXPECT_TRUE(after.contains("Spheric") && after.contains("1/100 Second")) << after.toStdString();
    Key("Escape");
    WaitClosed("the Projections");
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document whose projection set-up was cancelled";
    EXPECT_EQ(FileBytes(file), saved);
}

// Only the transformed system changed in Projection Setup (its unit made
// metres) and confirmed: the document is changed, the view keeps the new
// unit, and so does the document saved and opened again.
TEST_F(ControlDialogs, ATransformedUnitConfirmedInProjectionSetupIsKeptByTheDocument)
{
    static const QString kSystem = "Coordinate system";
    constexpr int kUnits = 625;
    const QString file = BlankDocument();
    // The long name of the saved document's transformed unit.
    const auto transformedUnit = [&file] {
        std::string unit;
        EXPECT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &) {
            unit = map.Control().UnitStringGet(map.Control().UnitsGet(2), false);
        }));
        return unit;
    };
    const std::string before = transformedUnit();
    ASSERT_NE(before, "meter");
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const ReadOut projections = RunControlCommand(tab, 31, "< No Projection >");
    const std::vector<QRect> pictures = projections.DialogButtonsCaptioned("CARTESIAN");
    ASSERT_EQ(pictures.size(), 2u);
    const ReadOut system = ClickOpeningDialog(pictures.back().center(), 1, kSystem);
    const auto metres = system.DialogListRow(kUnits, "meter");
    ASSERT_TRUE(metres.has_value()) << system.DialogListRows(kUnits).join(", ").toStdString();
    Click(metres->rect.center());
    const ReadOut chosen = WaitFor("metres chosen", [](const ReadOut &r) {
        const auto ok = r.DialogButtonOf(kSystem, "OK");
        return ok && ok->enabled;
    });
    Click(chosen.DialogButtonOf(kSystem, "OK")->rect.center());
    const ReadOut shown = WaitFor("back in Projections", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Dialogs().front().title == "Projections";
    });
    EXPECT_TRUE(shown.Dialogs().front().text.contains("meter")) << shown.Dialogs().front().text.toStdString();
    Key("Return");
    WaitClosed("the Projections");
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_EQ(transformedUnit(), "meter") << "the saved document keeps the unit chosen";
}

// Two polygons drawn: the list offers both, most recent first; Escape takes
// nothing back, Return the most recent step alone, which Redo then offers
// and the Redo List gives again.
TEST_F(ControlDialogs, TheListOfStepsTakesBackTheStepsChosen)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(100, 100), MapPoint(200, 100), MapPoint(200, 200)});
    DrawFigure("Draw a polygon", {MapPoint(300, 100), MapPoint(400, 100), MapPoint(400, 200)});
    const ReadOut tab = OpenMacrosTab();

    const ReadOut list = RunControlCommand(tab, 60, "Undo List");
    EXPECT_EQ(list.Cuts(), "");
    Key("Escape");
    WaitClosed("the Undo List");
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 2) << "Escape took a step back";

    RunControlCommand(tab, 60, "Undo List");
    Key("Return");
    WaitClosed("the Undo List");
    DialogsExpected = false;
    ExpectRedo("Draw Polygon");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 1) << "Return takes back the most recent step alone";

    // The list of steps to redo gives it again.
    const ReadOut redo = RunControlCommand(tab, 62, "Redo List");
    EXPECT_EQ(redo.Cuts(), "");
    Key("Return");
    WaitClosed("the Redo List");
    DialogsExpected = false;
    ExpectUndo("Draw Polygon");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 2) << "Return on the Redo List gives the step again";
}

// The style picker of the sheet's Selection page, reached by its label's
// key: it shows the stored style, so a choice by the arrow key and OK
// stores the next style and Home the first, the solid style 0; a choice
// left by Escape stores nothing; the saved document is never asked about.
TEST_F(ControlDialogs, TheSelectionStyleIsChosenByKeyAndKeptOnlyByOk)
{
    const auto storedStyle = [] {
        RereadRegistry();
        HKEY key = 0;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return -1;
        const LONG read = RegQueryValueExA(key, "Selected Line Style", nullptr, &type,
                                           reinterpret_cast<BYTE *>(&value), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS && type == REG_DWORD ? int(value) : -1;
    };
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const auto choose = [&](const char *move, const char *closing) {
        const auto onSelection = [](const ReadOut &r) {
            for (const ReadOut::Dialog &d : r.Dialogs())
                if (d.text.contains("Co&lor:"))
                    return true;
            return false;
        };
        // The sheet opens on the page it was left on.
        if (!onSelection(RunControlCommand(tab, 45, "Default Settings")))
            Key("ctrl+Tab");
        WaitFor("the Selection page", onSelection);
        Key("alt+s");
        WaitFor("the style picker has the keyboard",
                [](const ReadOut &r) { return r.Line("focus").value(0).contains("ComboBox"); });
        Key(move);
        if (std::string(closing) == "OK")
            AnswerDialog("OK");
        else
            Key(closing);
        WaitClosed("the sheet");
    };
    const int before = storedStyle();
    choose("Down", "OK");
    const int chosen = storedStyle();
    EXPECT_EQ(chosen, (before < 0 ? 1 : before) + 1) << "the style after the stored one";
    choose("Down", "Escape");
    EXPECT_EQ(storedStyle(), chosen) << "Escape keeps the stored style";
    choose("Home", "OK");
    EXPECT_EQ(storedStyle(), 0) << "the first style of the list is the solid style";
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "the settings changed the document";
    EXPECT_EQ(FileBytes(file), saved);
}

// The sheet's Measures page with the region's lengths in centimetres: the
// screen width of 274 mm reads 27.4; a width past 100 cm put in the box is
// taken back when the box is left, one within the limits is kept by OK as
// millimetres. The sheet opens again on the page it was left on, showing
// the width kept, and a screen size is no change of the document.
TEST_F(ControlDialogs, TheMeasuresPageTakesTheScreenWidthInCentimetresAndTheSheetReopensThere)
{
    ASSERT_TRUE(QDir().mkpath(Dir() + "/profiles"));
    QFile ini(Dir() + "/profiles/WIN.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[intl]\niMeasure=0\n");
    ini.close();
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();

    const auto onMeasures = [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title.contains("Default Settings") && d.text.contains("UTM Zone"))
                return r.DialogEdit("1263").has_value();
        return false;
    };
    const auto widthShows = [](const QString &text) {
        return [text](const ReadOut &r) {
            const auto edit = r.DialogEdit("1263");
            return edit && edit->text == text;
        };
    };
    RunControlCommand(tab, 45, "Default Settings");
    // General, Selection, Copy, then Measures.
    for (int page = 1; page <= 3; ++page)
        Key("ctrl+Tab");
    const ReadOut measures = WaitFor("the Measures page", onMeasures);
    EXPECT_EQ(measures.DialogEdit("1263")->text.toStdString(), "27.4") << "274 mm in centimetres";
    const QPoint width = measures.DialogEdit("1263")->rect.center();
    const auto typeWidth = [&](const QString &typed) {
        Click(width);
        WaitFor("the screen width in focus", [](const ReadOut &r) {
            const auto edit = r.DialogEdit("1263");
            return edit && r.FocusText() == edit->text;
        });
        Key("ctrl+a");
        Type(typed);
        WaitFor(typed.toStdString() + " typed",
                [&typed](const ReadOut &r) { return r.FocusText() == typed; });
        Key("Tab");
    };
    typeWidth("120");
    WaitFor("120 cm refused on leaving the box, 27.4 back", widthShows("27.4"));
    typeWidth("30");
    WaitFor("30 cm kept on leaving the box", widthShows("30"));
    AnswerDialog("OK");
    WaitClosed("the sheet");

    const ReadOut again = RunControlCommand(tab, 45, "Default Settings");
    EXPECT_TRUE(onMeasures(again)) << "the sheet opens on the page it was left on";
    WaitFor("the width kept shown", widthShows("30"));
    Key("Escape");
    WaitClosed("the sheet opened again");
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "a screen size changed the document";
    EXPECT_EQ(FileBytes(file), saved);

    RereadRegistry();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[64] = {};
    DWORD size = sizeof text, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Display Size X", nullptr, &type, reinterpret_cast<BYTE *>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(text, "300 mm");
    DWORD page = 0;
    size = sizeof page;
    EXPECT_EQ(RegQueryValueExA(key, "Active Page", nullptr, &type, reinterpret_cast<BYTE *>(&page), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(page, 3u) << "Measures, the fourth page";
    RegCloseKey(key);
}

// The Layers dialog (the control's Layers Setup): left by Escape, by Cancel
// and confirmed with OK without a change, it leaves the document unasked
// with its bytes; a layer added and confirmed is a change that close asks
// about.
TEST_F(ControlDialogs, TheLayersDialogChangesTheDocumentOnlyWhenALayerChanged)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const auto open = [&] {
        const ReadOut shown = RunControlCommand(tab, 28, "Layers");
        EXPECT_TRUE(shown.DialogButton("Add Layer").has_value()) << shown.Text().toStdString();
        EXPECT_EQ(shown.Cuts(), "") << "a text of the Layers dialog cut short";
        return shown;
    };
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"Escape", [this] { Key("Escape"); }},
        {"Cancel", [this] { AnswerDialog("Cancel"); }},
        {"OK", [this] { AnswerDialog("OK"); }},
    };
    for (const auto &[name, leave] : ways) {
        const ReadOut shown = open();
        if (std::string(name) == "OK")
            Screenshot("layers");
        leave();
        WaitClosed(std::string("the Layers dialog left by ") + name);
    }
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document the Layers dialog left alone";
    EXPECT_EQ(FileBytes(file), saved);

    Start({file});
    const ReadOut again = OpenMacrosTab();
    AddLayerAndConfirm(RunControlCommand(again, 28, "Layers"));
    DialogsExpected = false;
    EXPECT_TRUE(Quit()) << "closing did not ask to save the added layer";
    EXPECT_EQ(FileBytes(file), saved) << "answered No: the file stays";
}

// A layer deleted in the Layers dialog takes its objects out of their
// groups: a line of "Roads" alone in a group inside a group that also holds
// a line of "Rivers". After OK the inner group, left without members, is
// gone with the line; the outer one keeps the river; the saved document
// holds no empty group (one that can be neither selected nor drawn).
TEST_F(ControlDialogs, ALayerDeletedInTheLayersDialogLeavesNoEmptyGroup)
{
    const QString file = MakeDocument("grouped layers.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        const IKrtObject rivers = map.NewLayer("Rivers", 101);
        const IKrtObject road = AddFigure(map, roads, {{0, 0}, {10000, 10000}}, false);
        const IKrtObject river = AddFigure(map, rivers, {{0, 10000}, {10000, 0}}, false);
        const IKrtObject inner = map.NewGroup();
        map.AddToGroup(road, inner);
        const IKrtObject outer = map.NewGroup();
        outer.Group().Objects().Add(inner.Group());
        map.AddToGroup(river, outer);
    });
    // The groups of a saved document whose members are lines or groups
    // (the layers' own groups left out), each by its number of members.
    const auto groups = [](const QString &saved) {
        std::vector<int> sizes;
        ForEachObject(saved, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() != otGroup)
                return;
            int members = 0;
            bool mine = true;
            TMapEnumerator inside(o.Group().Objects());
            for (IKrtObject m = inside.Next(); m; m = inside.Next()) {
                ++members;
                mine = mine && (m.ObjectType() == otPolyline || m.ObjectType() == otGroup);
            }
            if (mine)
                sizes.push_back(members);
        });
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    };
    ASSERT_EQ(groups(file), (std::vector<int>{1, 2}));

    Start({file});
    const ReadOut layers = RunControlCommand(OpenMacrosTab(), 28, "Layers");
    const auto road = layers.DialogListRow(118, " 100   Roads");
    ASSERT_TRUE(road.has_value()) << layers.DialogListRows(118).join('|').toStdString();
    // The row's number and name, left of its check boxes.
    Click(QPoint(road->rect.left() + 20, road->rect.center().y()));
    WaitFor("the Roads line chosen, its number shown", [](const ReadOut &r) {
        for (const QStringList &edit : r.Lines("dedit"))
            if (edit.value(0) == "108")
                return edit.value(1) == "100";
        return false;
    });
    const int64_t pressed = Current().Releases();
    Click(layers.DialogButton("Delete")->rect.center());
    WaitFor("Delete pressed", [pressed](const ReadOut &r) { return r.Releases() > pressed; });
    const QPoint ok = layers.DialogButton("OK")->rect.center();
    for (int click = 0; click < 2 && !Current().Dialogs().empty(); ++click) {
        const int64_t released = Current().Releases();
        Click(ok);
        WaitFor("the click on OK taken", [released](const ReadOut &r) { return r.Releases() > released; });
    }
    WaitClosed("the Layers dialog");
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_EQ(groups(file), (std::vector<int>{1})) << "the outer group holds the river alone";
    int polylines = 0, empty = 0;
    ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        polylines += o.ObjectType() == otPolyline;
        empty += o.ObjectType() == otGroup && o.Group().Objects().Count() == 0;
    });
    EXPECT_EQ(polylines, 1) << "the road went with its layer";
    EXPECT_EQ(empty, 0);
}

// A document without layer 0: the Layers dialog's list starts with a line
// for it, named "New Layer" as the line Add Layer makes. Confirmed after
// Add Layer, both lines become layers, and both keep their name in the
// saved document (a layer without a name is read by the layer list as one
// blank and purged).
TEST_F(ControlDialogs, TheLayersDialogNamesTheLayerZeroLineItAdds)
{
    const QString file = MakeDocument("no zero.mpd", [](TPMap &map) {
        AddRoadsLayer(map);
        if (const IKrtObject zero = map.GetLayerByNumber(0))
            map.DeleteLayer(zero);
    });
    const auto named = [](const QByteArray &bytes) {
        int n = 0;
        for (qsizetype at = bytes.indexOf("New Layer"); at >= 0; at = bytes.indexOf("New Layer", at + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(named(FileBytes(file)), 0);
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    AddLayerAndConfirm(RunControlCommand(tab, 28, "Layers"), "layers with the zero line");
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_FALSE(Quit()) << "closing asked to save a saved document";
    EXPECT_EQ(named(FileBytes(file)), 2) << "layer 0 and the added layer, each named \"New Layer\"";
}

// The Layers dialog's list walked with the keys: each Down goes on from the
// line chosen last, also after a visit to the number field (which shows the
// chosen line's number), so three lines walked show three numbers; the
// dialog left by Escape leaves the document as saved.
TEST_F(ControlDialogs, TheLayersDialogsListIsWalkedWithTheKeys)
{
    const LayersOnBlank opened = OpenLayersOnBlankDocument();
    const ReadOut &layers = opened.layers;
    // Two lines more: each Add Layer makes a line and shows the next free
    // number in the number field.
    for (int added = 0; added < 2; ++added) {
        const QString before = Current().FocusText();
        Click(layers.DialogButton("Add Layer")->rect.center());
        WaitFor("the number after the added line",
                [before](const ReadOut &r) { return r.FocusText() != before && !r.FocusText().isEmpty(); });
    }
    const auto focusClass = [](const ReadOut &r) { return r.Line("focus").value(0); };
    // From the number field back to the list, a key there, and the number
    // of the line it chose.
    const auto chosenBy = [&](const char *key) {
        Key("shift+Tab");
        WaitFor("the list", [&](const ReadOut &r) { return focusClass(r) == "QListWidget"; });
        Key(key);
        Key("alt+n");
        return WaitFor("the number field", [&](const ReadOut &r) { return focusClass(r) == "QLineEdit"; })
            .FocusText();
    };
    const QString first = chosenBy("Home");
    const QString second = chosenBy("Down");
    const QString third = chosenBy("Down");
    EXPECT_NE(second, first) << "Down chose the first line again";
    EXPECT_NE(third, second) << "Down chose the same line again";
    EXPECT_NE(third, first) << "Down went back to the top";
    EscapeLayersAndQuit(opened);
}

// The Layers dialog's fill button with a patterned style chosen by the
// keys: it is drawn again in that style, and it outlines its sample at the
// style's narrow preview width, so the
// line and its marks stay within the sample's top rows and leave the rows
// below them white (at the wider width of the style list's own samples they
// reach two rows further). The zero line chosen at the opening has no fill
// and black lines.
TEST_F(ControlDialogs, TheLayersFillButtonOutlinesAtThePreviewWidth)
{
    const LayersOnBlank opened = OpenLayersOnBlankDocument();
    const ReadOut &layers = opened.layers;
    const std::optional<ReadOut::Control> none = layers.DialogButton("<none>");
    ASSERT_TRUE(none.has_value()) << layers.Text().toStdString();
    // The fill button: the button without a caption beside "<none>".
    QRect button;
    for (const QRect &place : layers.DialogButtonsCaptioned(""))
        if (place.top() <= none->rect.center().y() && place.bottom() >= none->rect.center().y() &&
            place.right() < none->rect.left())
            button = place;
    ASSERT_FALSE(button.isEmpty()) << layers.Text().toStdString();
    ASSERT_GE(button.width(), 40);
    ASSERT_GE(button.height(), 30);

    // Style 30: a line with marks on one side, chosen down the style list.
    Key("alt+s");
    WaitFor("the style list", [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    for (int step = 0; step < 30; ++step)
        Key("Down");

    const int top = button.top() + 5;
    const QRgb black = qRgb(0, 0, 0);
    // Pixels near black in row y of the sample, away from its two upright
    // edges and from the cross that starts 10 pixels in.
    const auto blackInRow = [&](const QImage &shot, int y) {
        const int w = button.width(), h = button.height(), row = y - button.top();
        // From row 10 the cross runs down from its two top corners, over
        // `run` columns a row.
        const double run = double(w - 21) / std::max(h - 21, 1);
        const auto onCross = [&](int x) {
            if (row < 10)
                return false;
            const double from = 10 + (row - 10) * run - 2, to = 10 + (row - 9) * run + 2;
            return (x >= from && x <= to) || (w - 1 - x >= from && w - 1 - x <= to);
        };
        int count = 0;
        for (int x = 12; x < w - 12; ++x)
            if (!onCross(x))
                count += CountNear(shot, black, QRect(button.left() + x, y, 1, 1), 40);
        return count;
    };
    // The marks of style 30 reach the fifth row of the sample, where the
    // plain line of the first style does not.
    const QImage shot = WaitForScreen("style 30", "the fill button's sample in style 30",
                                      [&](const QImage &screen) { return blackInRow(screen, top + 4) > 0; });
    EXPECT_GT(blackInRow(shot, top), 0) << "the outline's top edge shows";
    EXPECT_EQ(blackInRow(shot, top + 5), 0) << "the outline reaches past the preview width";
    EXPECT_EQ(blackInRow(shot, top + 6), 0) << "the outline reaches past the preview width";
    EscapeLayersAndQuit(opened);
}

// A line width typed wrong in the Layers dialog: Enter brings the message
// over the dialog, which stays open with the typed text in the field for
// correcting; left by Escape, the document is as it was saved.
TEST_F(ControlDialogs, TheLayersDialogRefusesAWidthTypedWrong)
{
    const LayersOnBlank opened = OpenLayersOnBlankDocument();
    // The number field by its mnemonic, then on to the name and the width.
    Key("alt+n");
    WaitFor("the number field", [](const ReadOut &r) { return r.FocusText() == "0"; });
    Key("Tab");
    Key("Tab");
    WaitFor("the width field", [](const ReadOut &r) { return r.FocusText().endsWith(" pix"); });
    Key("ctrl+a");
    Type("2,5");
    WaitFor("the width typed", [](const ReadOut &r) { return r.FocusText() == "2,5"; });
    EnterIsRefused("The line width must be a whole number from 1 to 2147483647.", "2,5", "width");
    EscapeLayersAndQuit(opened);
}

// A layer name of blanks alone typed in the Layers dialog: the editor's
// layer list would read it as one blank and purge the layer with everything
// on it. Enter brings the message over the dialog, which stays open with the
// typed text in the field; left by Escape, the document is as it was saved.
TEST_F(ControlDialogs, TheLayersDialogRefusesANameOfBlanks)
{
    const LayersOnBlank opened = OpenLayersOnBlankDocument();
    // The name field by its mnemonic; its whole text is selected on entry.
    Key("alt+m");
    Key("ctrl+a");
    Type("  ");
    WaitFor("the blanks typed", [](const ReadOut &r) { return r.FocusText() == "  "; });
    EnterIsRefused("A layer name must hold more than blanks and control characters.", "  ", "name");
    EscapeLayersAndQuit(opened);
}

// A registry whose file cannot be written (a folder stands in its place):
// OK on the settings sheet says that the next start will go without the
// settings, instead of closing as if they were kept.
TEST_F(ControlDialogs, SettingsTheRegistryCannotKeepAreTold)
{
    Start({BlankDocument()});
    const ReadOut tab = OpenMacrosTab();
    const QString registryFile = Dir() + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(registryFile).isFile());
    ASSERT_TRUE(QFile::remove(registryFile));
    ASSERT_TRUE(QDir().mkpath(registryFile));
    const ReadOut sheet = RunControlCommand(tab, 45, "Default Settings");
    // The box opens while OK is still being pressed.
    const ReadOut told = ClickOpeningDialog(
        sheet.DialogButton("OK")->rect.center(), 1,
        "The settings could not be written to the settings file: the next start will not know them.");
    bool captioned = false;
    for (const ReadOut::Dialog &d : told.Dialogs())
        captioned = captioned || (d.text.contains("could not be written") && d.title == "Default Settings");
    EXPECT_TRUE(captioned) << "the box names the sheet";
    // Return answers the box (the sheet has an OK of its own).
    Key("Return");
    WaitClosed("the sheet");
    DialogsExpected = false;
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    EXPECT_FALSE(Quit()) << "closing asked to save a document the sheet left alone";
}

// The same registry behind the OK of the Page Setup, the Reducing Points and
// the Circle dialog (the Circle tool armed, then a click on the map): each
// says once, over its own caption, that the next start will go without the values, and the
// page and the circle are made all the same.
TEST_F(ControlDialogs, PageSetupAndCircleValuesTheRegistryCannotKeepAreTold)
{
    const QString file = BlankDocument();
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const QString registryFile = Dir() + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(registryFile).isFile());
    ASSERT_TRUE(QFile::remove(registryFile));
    ASSERT_TRUE(QDir().mkpath(registryFile));
    const QString notKept =
        "The settings could not be written to the settings file: the next start will not know them.";
    const struct {
        const char *caption;
        std::function<ReadOut()> open;
    } dialogs[] = {
        {"Page Setup",
         [&] {
             const ReadOut page = RunControlCommand(tab, 29, "Page Setup");
             const int64_t released = page.Releases();
             Click(page.DialogButton("Landscape")->rect.center());
             return WaitFor("the page turned", [&](const ReadOut &r) { return r.Releases() > released; });
         }},
        {"Reducing Points", [&] { return RunControlCommand(tab, 27, "Reducing Points"); }},
        {"Circle",
         [&] {
             const QString macro = Dir() + "/circle.mac";
             WriteMacro(macro, "ocx(75)\n");
             LoadAndRunMacro(tab, macro);
             DialogsExpected = true;
             return ClickOpeningDialog(Current().Map().center(), 1, "Circle");
         }},
    };
    for (const auto &d : dialogs) {
        const ReadOut shown = d.open();
        const ReadOut told = ClickOpeningDialog(shown.DialogButton("OK")->rect.center(), 1, notKept);
        int boxes = 0;
        for (const ReadOut::Dialog &dialog : told.Dialogs())
            boxes += dialog.className == "QMessageBox" && dialog.text == notKept && dialog.title == d.caption;
        EXPECT_EQ(boxes, 1) << d.caption;
        Key("Return");
        WaitClosed(d.caption);
    }
    DialogsExpected = false;
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    // The page turned and the circle made: the document changed.
    EXPECT_TRUE(Quit()) << "closing did not ask to save the turned page and the circle";
}

} // namespace
