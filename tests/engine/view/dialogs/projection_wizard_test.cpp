/*
 * Runs the projection wizard without a user. Each page it opens arrives in the modal dialog hook,
 * where a scripted step reads or fills controls, clicks a button and returns the page's result,
 * and the wizard chooses its next page from that. The outcome is then read from the stored
 * schemes, the caller's name buffer, the ids of the pages shown and the recorded message boxes.
 * Steps are handed out by position and not by page id, so a script must follow the exact order of
 * pages. A few checks call the scheme store or the wizard's model directly.
 */
#include "projection_fixture.h"
#include "tests/support/dialog_focus_support.h"

#include "engine/kernel/settings.h"
#include "engine/view/dialogs/coordinate_system_dialog.h"
#include "engine/view/dialogs/projection_wizard.h"
#include "engine/view/dialogs/wizard_place.h"
#include "platform/wait_cursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <cstring>

namespace {

// Dialog id of the page that lists the schemes. In the page sequences below, 169 is the datum
// shift step and 170 the first projection step.
constexpr int kChoice = 168;

// Replaces the base's answers by dialog id with answers by order, because one run can show the
// same page several times and each showing needs its own reaction.
class ProjectionWizardTest : public ProjectionDialogTest {
protected:
    // Answers the pages in turn: each entry sees the page and ends it.
    void script(std::vector<std::function<int(QDialog &)>> steps)
    {
        // The platform runs a copy of the hook: the position is kept here.
        next = 0;
        // The steps are captured by value, since the parameter is gone when the pages open. What a
        // step itself captures by reference must live until the wizard returns.
        SetModalDialogHook([this, steps](QDialog &d, int id) {
            shown.push_back(id);
            // A page beyond the script is cancelled, so a wizard that shows more pages than
            // expected comes to an end instead of waiting for input.
            if (next >= steps.size())
                return IDCANCEL;
            // The position moves on before the step runs, so a dialog opened from inside a step
            // takes the step after it.
            return steps[next++](d);
        });
    }

    size_t next = 0;

    // Reads a list box or a combo box by the same id: the cast that does not fit gives null and
    // adds nothing. The order is that of the rows, so an index into the result is also a row
    // number.
    static std::vector<std::string> listOf(QDialog &d, int id)
    {
        std::vector<std::string> out;
        if (auto *list = DialogItemAs<QListWidget>(&d, id))
            for (int i = 0; i < list->count(); ++i)
                out.push_back(list->item(i)->text().toStdString());
        if (auto *combo = DialogItemAs<QComboBox>(&d, id))
            for (int i = 0; i < combo->count(); ++i)
                out.push_back(combo->itemText(i).toStdString());
        return out;
    }

    static std::string text(QDialog &d, int id) { return DialogItemAs<QLabel>(&d, id)->text().toStdString(); }

    // A step that looks at nothing and only clicks one button.
    static std::function<int(QDialog &)> press(int id)
    {
        return [id](QDialog &d) { return click(d, id); };
    }
};

TEST_F(ProjectionWizardTest, SchemesAreStoredReadAndDeleted)
{
    ProjectionScheme s = DefaultProjectionScheme();
    EXPECT_EQ(s.fromRow, kDatumWgs84);
    EXPECT_GT(s.toRow, 0);
    s.name = "Test";
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Test"});
    ProjectionScheme back;
    // Filled beforehand to show that reading overwrites a field with a stored empty text instead
    // of leaving it as it was.
    back.setup2 = "kept";
    ASSERT_TRUE(ReadProjectionScheme("Test", back));
    EXPECT_EQ(back.fromDatum, "WGS-84");
    EXPECT_EQ(back.projection1, "Universal Transverse Mercator (UTM)");
    EXPECT_EQ(back.setup1, "zone=32");
    EXPECT_EQ(back.setup2, "") << "stored empty";
    EXPECT_FALSE(ReadProjectionScheme("Absent", back));

    // Three names that are refused: an empty one, one with the backslash that separates registry
    // keys, and one of 100 characters, which is too long.
    for (const std::string &bad : {std::string(), std::string("a\\b"), std::string(100, 'n')}) {
        ProjectionScheme b = s;
        b.name = bad;
        EXPECT_EQ(StoreProjectionScheme(b), 0) << "'" << bad << "'";
    }
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Test"}) << "nothing else written";
    EXPECT_TRUE(DeleteProjectionScheme("Test"));
    EXPECT_TRUE(StoredSchemeNames().empty());
    EXPECT_FALSE(DeleteProjectionScheme(""));
}

// The scheme choice sorts as a sorted list box does: a Windows-1252 name
// with an accented first letter stands with its base letter.
TEST_F(ProjectionWizardTest, SchemeChoiceSortsAccentedNamesWithTheirLetters)
{
    // By byte value 0xC4 and 0xF6 come after 'Z' (0x5A), so a plain string sort would put both
    // names last. The hex escapes end where they should because q and s are not hex digits.
    for (const char *name : {"Zeta", "\xC4quator", "Azimut", "\xF6stlich", "Ost"}) {
        ProjectionScheme s = DefaultProjectionScheme();
        s.name = name;
        ASSERT_EQ(StoreProjectionScheme(s), 1) << name;
    }
    ProjectionDialogContext ctx;
    // The model is asked directly, without a page, as the order is settled before the list is
    // filled.
    std::vector<std::string> entries = ProjectionWizardModel(ctx).ChoiceEntries();
    entries.erase(entries.begin()); // the entry for no scheme
    // Base letters decide first: A-q comes before A-z, and "Ost" comes before the longer name that
    // begins with the same three letters.
    EXPECT_EQ(entries, (std::vector<std::string>{"\xC4quator", "Azimut", "Ost", "\xF6stlich", "Zeta"}));
    for (const char *name : {"Zeta", "\xC4quator", "Azimut", "\xF6stlich", "Ost"})
        EXPECT_TRUE(DeleteProjectionScheme(name)) << name;
}

TEST_F(ProjectionWizardTest, NewOnTheDefaultSchemeStoresItUnderANewName)
{
    std::vector<std::string> entries, step2, step3;
    std::string fromShown, toShown, info1236, nameShown;
    bool editOnDefault = false;
    script({
        [&](QDialog &d) {
            // Copied out while the page is open, since the controls belong to the dialog and are
            // checked after the wizard has returned.
            entries = listOf(d, 1198);
            EXPECT_FALSE(DialogItem(&d, 1227)->isVisibleTo(&d)) << "standing alone: no Next";
            EXPECT_FALSE(DialogItem(&d, 1228)->isVisibleTo(&d));
            auto *list = DialogItemAs<QListWidget>(&d, 1198);
            // The position in entries is the row in the list, because listOf keeps the row order.
            list->setCurrentRow(
                int(std::find(entries.begin(), entries.end(), "Default Scheme") - entries.begin()));
            editOnDefault = DialogItem(&d, 1195)->isEnabled();
            EXPECT_EQ(text(d, 1246), "Datum shift ");
            return click(d, 1195); // Edit on the default: nothing
        },
        [&](QDialog &d) { return click(d, 1194); }, // New
        [&](QDialog &d) {
            // New starts from the scheme that was chosen, so the datum lists open on the values of
            // the default scheme.
            fromShown = DialogItemAs<QComboBox>(&d, 1203)->currentText().toStdString();
            toShown = DialogItemAs<QComboBox>(&d, 1204)->currentText().toStdString();
            info1236 = text(d, 1236);
            return click(d, 1227);
        },
        [&](QDialog &d) {
            step2 = listOf(d, 1233);
            return click(d, 1227);
        },
        [&](QDialog &d) {
            step3 = listOf(d, 1233);
            return click(d, 1227);
        },
        [&](QDialog &d) {
            // The suggested name is the chosen scheme's with "_1" added. It is left as it is, to
            // see it stored under that name.
            nameShown = DialogItemAs<QLineEdit>(&d, 1235)->text().toStdString();
            EXPECT_FALSE(DialogItem(&d, 1227)->isEnabled());
            return click(d, 1231); // Finish
        },
    });
    // The buffer works both ways: it names the scheme to choose at the start and takes the name of
    // the finished one.
    char name[128] = "";
    // The last argument is 0 for a wizard standing alone and 1 for an embedded one. The result is
    // 0 when finished and -1 when cancelled.
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"< None >", "Default Scheme"}));
    EXPECT_TRUE(editOnDefault);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kChoice), 2)
        << "Edit on the default showed the page again";
    EXPECT_EQ(fromShown, "WGS-84");
    EXPECT_EQ(toShown, "European_1950");
    EXPECT_EQ(info1236, "Step 1, Datum Shift : ");
    // The first projection step offers the four modules that the fixture registered, after the
    // entry for no module.
    EXPECT_EQ(step2, (std::vector<std::string>{"< VOID >", "Datum Shift Test", "No Inversion Test",
                                               "Dansk Cartesian Test", "Spheric To Cartesian Test"}));
    EXPECT_EQ(step3, (std::vector<std::string>{"< VOID >", "Dansk Cartesian Test"}))
        << "only cartesian input with Dansk in the name";
    EXPECT_EQ(nameShown, "Default Scheme_1");
    EXPECT_STREQ(name, "Default Scheme_1");
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Default Scheme_1"});
    ProjectionScheme stored;
    ASSERT_TRUE(ReadProjectionScheme("Default Scheme_1", stored));
    EXPECT_EQ(stored.fromDatum, "WGS-84");
    EXPECT_EQ(stored.toDatum, "European_1950");
    EXPECT_EQ(stored.projection1, " < No Projection >") << "the UTM module is not installed here";
}

TEST_F(ProjectionWizardTest, NewOnNoneTakesTheNameTypedAndTheModulesChosen)
{
    script({
        press(1194),
        press(1227),
        [](QDialog &d) {
            auto *list = DialogItemAs<QComboBox>(&d, 1233);
            // Found by its text, so the test does not depend on the order in which the modules are
            // listed.
            list->setCurrentIndex(list->findText("Datum Shift Test"));
            EXPECT_TRUE(DialogItem(&d, 1207)->isEnabled());
            // Setup leaves the page open. The text it produces is stored with the scheme and
            // checked below as setup1.
            DialogItemAs<QPushButton>(&d, 1207)->click(); // Setup
            EXPECT_EQ(DialogItemAs<QLabel>(&d, 1240)->text(), "Datum Shift Test");
            return click(d, 1227);
        },
        [](QDialog &d) {
            auto *list = DialogItemAs<QComboBox>(&d, 1233);
            // Row 0 is the entry for no module, so row 1 is the first real one, "Dansk Cartesian
            // Test".
            list->setCurrentIndex(1);
            return click(d, 1227);
        },
        [](QDialog &d) {
            DialogItemAs<QLineEdit>(&d, 1235)->setText("My Scheme");
            // The label follows the edit field as soon as the text changes, before Finish.
            EXPECT_EQ(DialogItemAs<QLabel>(&d, 1244)->text(), "My Scheme");
            return click(d, 1231);
        },
    });
    // Starting on the entry for no scheme makes New begin with an empty scheme instead of a copy,
    // so the name has to be typed.
    char name[128] = "< None >";
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_STREQ(name, "My Scheme");
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"My Scheme"}) << "< None > is never stored";
    ProjectionScheme s;
    ASSERT_TRUE(ReadProjectionScheme("My Scheme", s));
    EXPECT_EQ(s.projection1, "Datum Shift Test");
    EXPECT_EQ(s.setup1, "after setup");
    EXPECT_EQ(s.projection2, "Dansk Cartesian Test");
    EXPECT_EQ(s.fromDatum, "<None>") << "step 1 takes the table's name of row 0";
}

// A finished scheme that the settings file cannot keep (its folder cannot be
// made) is said so, naming the scheme; the wizard still hands the name back.
TEST_F(ProjectionWizardTest, ASchemeTheSettingsCannotKeepIsSaidSo)
{
    // A plain file stands where a folder would be needed. Nothing can be created below it,
    // whatever rights the process has, so saving the settings fails reliably.
    const QString blocked = folders.path() + "/a file";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setenv("MAP_REGISTRY_DIR", (blocked + "/registry").toLocal8Bit().constData(), 1);
    // Through the four pages to the name, finished.
    const auto finishAs = [this](const char *scheme) {
        // Five pages: New on the choice, Next on the datum shift and on both projections, then the
        // name and Finish.
        script({
            press(1194),
            press(1227),
            press(1227),
            press(1227),
            [scheme](QDialog &d) {
                DialogItemAs<QLineEdit>(&d, 1235)->setText(scheme);
                return click(d, 1231);
            },
        });
    };
    finishAs("Kept Nowhere");
    char name[128] = "< None >";
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_STREQ(name, "Kept Nowhere");
    // An assertion and not an expectation, because boxes[0] is read next and must exist.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The projection scheme \"Kept Nowhere\" could not be written to the settings file: the "
              "next start will not know it.");
    EXPECT_EQ(boxes[0].caption, "Projection Wizard");

    // Where the settings can be written, nothing is said.
    setenv("MAP_REGISTRY_DIR", (folders.path() + "/registry").toLocal8Bit().constData(), 1);
    boxes.clear();
    finishAs("Kept");
    // The first run left "Kept Nowhere" in the buffer. Without the reset the second run would
    // start from that name instead of from no scheme.
    std::strcpy(name, "< None >");
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Kept"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectionWizardTest, CancelInAStepStoresNothingAndBackReturnsToTheChoice)
{
    // New opens 169, Back returns to 168, New opens 169 again, Next leads to 170, and Cancel there
    // ends the whole wizard.
    script({press(1194), press(1228), press(1194), press(1227), press(IDCANCEL)});
    char name[128] = "";
    EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
    EXPECT_TRUE(StoredSchemeNames().empty());
    EXPECT_EQ(shown, (std::vector<int>{168, 169, 168, 169, 170}));
}

TEST_F(ProjectionWizardTest, ThePagesTakeInputWithoutTheBusyCursor)
{
    // Each page notes whether the busy cursor is up while it is shown.
    std::vector<bool> busy;
    // The inner function copies the id, since noting has long returned when the page opens; busy
    // is shared so that all pages add to one list.
    auto noting = [&busy](int id) {
        return [&busy, id](QDialog &d) {
            busy.push_back(WaitCursor::Showing());
            return click(d, id);
        };
    };
    script({noting(1194), noting(1227), noting(IDCANCEL)});
    char name[128] = "";
    EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
    EXPECT_EQ(shown, (std::vector<int>{168, 169, 170}));
    EXPECT_EQ(busy, (std::vector<bool>{false, false, false}));
    // Asked once more after the return: cancelling must not leave the busy cursor up.
    EXPECT_FALSE(WaitCursor::Showing());
}

TEST_F(ProjectionWizardTest, EveryPageOpensAtTheStoredWizardPosition)
{
    // Choice, datum shift, back to the choice, datum shift, projection 1:
    // each page where the stored rectangle begins; without one, where the
    // system put it.
    struct Case {
        const char *what;
        std::vector<int32_t> rect;
        bool placed;
    };
    // A full rectangle is four 32-bit numbers, 16 bytes. The damaged one has three, 12 bytes, and
    // is ignored as a whole: even its usable first pair, 60 and 70, must not place the page.
    const Case cases[] = {{"stored", {60, 70, 560, 470}, true}, {"damaged", {60, 70, 560}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_RegValueSet("Presentations", kWizardRectValue, c.rect.data(), DWORD(c.rect.size() * 4)),
                  1);
        std::vector<QPoint> places;
        auto at = [&](int button) {
            return [&places, button](QDialog &d) {
                places.push_back(d.pos());
                return click(d, button);
            };
        };
        // The list of pages grows with every run, so it is emptied for each case.
        shown.clear();
        // Five pages with two of them repeated, so a page that is opened a second time is checked
        // for its position as well.
        script({at(1194), at(1228), at(1194), at(1227), at(IDCANCEL)});
        char name[128] = "";
        EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
        EXPECT_EQ(shown, (std::vector<int>{168, 169, 168, 169, 170}));
        ASSERT_EQ(places.size(), 5u);
        for (const QPoint &p : places)
            if (c.placed)
                EXPECT_EQ(p, QPoint(60, 70));
            else
                EXPECT_NE(p, QPoint(60, 70));
    }
}

TEST_F(ProjectionWizardTest, EmbeddedTheChoicePageGoesOnOrBack)
{
    ProjectionScheme s = DefaultProjectionScheme();
    s.name = "Kept";
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    // The name passed in decides which entry is selected when the choice page opens.
    char name[128] = "Kept";
    std::vector<std::string> entries;
    script({[&](QDialog &d) {
        entries = listOf(d, 1198);
        EXPECT_EQ(DialogItemAs<QListWidget>(&d, 1198)->currentItem()->text(), "Kept");
        EXPECT_TRUE(DialogItem(&d, 1227)->isVisibleTo(&d));
        return click(d, 1227);
    }});
    // An embedded wizard hands control back to its caller: 1 goes on with the chosen scheme, 2
    // goes back. It stays on the choice page and opens none of the steps itself.
    EXPECT_EQ(ProjectionWizard(window, name, 1), 1);
    EXPECT_EQ(entries, (std::vector<std::string>{"< None >", "Kept"})) << "two entries: no default scheme";
    script({press(1228)});
    EXPECT_EQ(ProjectionWizard(window, name, 1), 2);
    // "Next >" on "< None >" finishes.
    script({[](QDialog &d) {
        // Row 0 is the entry for no scheme. There is nothing to go on with, so Next gives 0,
        // finished, and not 1.
        DialogItemAs<QListWidget>(&d, 1198)->setCurrentRow(0);
        DialogItemAs<QPushButton>(&d, 1227)->click();
        return d.result();
    }});
    EXPECT_EQ(ProjectionWizard(window, name, 1), 0);
    EXPECT_STREQ(name, "< None >");
}

TEST_F(ProjectionWizardTest, EditStoresTheChangedSchemeAndDeleteRemovesOne)
{
    ProjectionScheme s = DefaultProjectionScheme();
    s.name = "Alpha";
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    // The same values under another name, so that the edit of one scheme and the deletion of the
    // other can be told apart.
    s.name = "Beta";
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    char name[128] = "Alpha";
    script({
        press(1195),
        [](QDialog &d) {
            // The combo box lists the datums in the order of the table, so row 40 is
            // DatumNames()[40]. Finish is pressed on this first step, without going through the
            // others.
            DialogItemAs<QComboBox>(&d, 1204)->setCurrentIndex(40);
            return click(d, 1231);
        },
    });
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    ProjectionScheme alpha;
    ASSERT_TRUE(ReadProjectionScheme("Alpha", alpha));
    EXPECT_EQ(alpha.toDatum, DatumNames()[40]) << "an edit is kept under its name";

    std::vector<std::string> after;
    script({[&](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 1198);
        list->setCurrentItem(list->findItems("Beta", Qt::MatchExactly).first());
        // Delete keeps the page open, so the shortened list and the new selection are read in the
        // same step.
        DialogItemAs<QPushButton>(&d, 1196)->click();
        after = listOf(d, 1198);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_FALSE(DialogItem(&d, 1195)->isEnabled()) << "< None > cannot be edited";
        return click(d, IDCANCEL);
    }});
    // The page is left with Cancel, yet Beta stays deleted: a deletion takes effect at once and is
    // not part of what Cancel drops.
    EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
    EXPECT_EQ(after, (std::vector<std::string>{"< None >", "Alpha"}));
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Alpha"});
}

// "Delete" on a scheme whose key cannot be deleted says so over the choice
// page, naming the scheme: where the key stays (a key below it), the scheme
// stays listed, chosen and stored; where the settings file cannot be
// written, the file keeps it for the next start. Delete on the built-in
// defaults, which have no key, says nothing.
TEST_F(ProjectionWizardTest, ASchemeThatCannotBeDeletedIsSaidSo)
{
    // The file in which the settings of the current user are kept, below the folder that the tests
    // use for the registry.
    const QString registryFile = folders.path() + "/registry/HKEY_CURRENT_USER.reg";
    struct Case {
        const char *what;
        std::function<void()> block, unblock;
        bool listedAfter;
    };
    // The first case puts a key below the scheme's own, which stops the deletion itself. The
    // second puts a folder in place of the settings file, so the deletion cannot be written out.
    // Each unblock undoes exactly what its block did.
    const Case cases[] = {
        {"a key below it",
         [] { ASSERT_EQ(m_RegValueSet("Presentations\\Schemes\\Beta\\Notes", "Text", "kept"), 1); },
         [] { ASSERT_EQ(RegKeyDel("Presentations\\Schemes\\Beta", "Notes"), 1); }, true},
        {"a settings file that cannot be written",
         [&] {
             ASSERT_TRUE(QFile::remove(registryFile));
             ASSERT_TRUE(QDir().mkpath(registryFile));
         },
         [&] { ASSERT_TRUE(QDir(registryFile).removeRecursively()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectionScheme s = DefaultProjectionScheme();
        s.name = "Beta";
        ASSERT_EQ(StoreProjectionScheme(s), 1);
        // The second case removes this file, so it must have been written by now.
        ASSERT_TRUE(QFileInfo(registryFile).isFile());
        c.block();
        // Emptied after the setup, so that the one box counted below comes from the deletion.
        boxes.clear();
        std::vector<std::string> after;
        std::string chosen;
        script({[&](QDialog &d) {
            auto *list = DialogItemAs<QListWidget>(&d, 1198);
            list->setCurrentItem(list->findItems("Beta", Qt::MatchExactly).first());
            DialogItemAs<QPushButton>(&d, 1196)->click();
            // Read after the click and its message box, with the page still open, to see what the
            // user is left with.
            after = listOf(d, 1198);
            chosen = list->currentItem()->text().toStdString();
            return click(d, IDCANCEL);
        }});
        char name[128] = "";
        EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "The projection scheme \"Beta\" could not be deleted from the settings file.");
        EXPECT_EQ(boxes[0].caption, "Projection Wizard");
        if (c.listedAfter) {
            EXPECT_EQ(after, (std::vector<std::string>{"< None >", "Beta"}));
            EXPECT_EQ(chosen, "Beta") << "the scheme stays chosen";
            EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{"Beta"});
        }
        // The obstacle goes first, or the deletion that cleans up below would fail for the same
        // reason.
        c.unblock();
        ProjectionDialogContext ctx;
        ProjectionWizardModel model(ctx);
        model.ShowChoice("Beta");
        // Only a scheme that is still listed has to be deleted now. In both cases nothing may be
        // left stored, which also gives the next case an empty start.
        if (c.listedAfter)
            EXPECT_TRUE(model.DeleteChoice());
        EXPECT_TRUE(StoredSchemeNames().empty());
    }

    // The built-in defaults: nothing stored, nothing to say.
    boxes.clear();
    // The default scheme is listed here because no scheme is stored any more.
    script({[](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 1198);
        list->setCurrentItem(list->findItems("Default Scheme", Qt::MatchExactly).first());
        DialogItemAs<QPushButton>(&d, 1196)->click();
        return click(d, IDCANCEL);
    }});
    char name[128] = "";
    EXPECT_EQ(ProjectionWizard(window, name, 0), -1);
    EXPECT_TRUE(boxes.empty());
}

// "Edit ..." leaves the built-in defaults alone, but a scheme the user
// finished under the name "Default Scheme" is a stored one like any other:
// it is edited and kept.
TEST_F(ProjectionWizardTest, EditLeavesOnlyTheBuiltInDefaultsAlone)
{
    char name[128] = "Default Scheme";
    // One script serves both runs. Its second step meets either the choice page again or the datum
    // shift step, and tells them apart by whether control 1204 exists.
    const auto editAndFinish = [&] {
        shown.clear();
        script({press(1195), [](QDialog &d) {
                    // Step 1: another datum to; the choice page: Cancel.
                    auto *to = DialogItemAs<QComboBox>(&d, 1204);
                    // The choice page has no datum list, so a null here means that Edit did not
                    // open a step.
                    if (!to)
                        return click(d, IDCANCEL);
                    to->setCurrentIndex(40);
                    return click(d, 1231);
                }});
        return ProjectionWizard(window, name, 0);
    };
    // Built in: the choice page again, which the script then cancels.
    EXPECT_EQ(editAndFinish(), -1);
    EXPECT_EQ(shown, (std::vector<int>{kChoice, kChoice}));
    EXPECT_TRUE(StoredSchemeNames().empty());

    // Stored under the name it comes with, which is the same as that of the built-in entry, so the
    // two runs differ only in whether a stored scheme exists.
    ProjectionScheme s = DefaultProjectionScheme();
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    // The result is now 0, and the datum shift step follows the choice page instead of a second
    // choice page.
    EXPECT_EQ(editAndFinish(), 0);
    EXPECT_EQ(shown, (std::vector<int>{kChoice, 169}));
    ProjectionScheme stored;
    ASSERT_TRUE(ReadProjectionScheme("Default Scheme", stored));
    EXPECT_EQ(stored.toDatum, DatumNames()[40]) << "the stored scheme edited and kept";
    EXPECT_STREQ(name, "Default Scheme");
}

TEST_F(ProjectionWizardTest, ADatumListLeftWithNothingChosenTakesItsFirstDatum)
{
    ProjectionScheme s = DefaultProjectionScheme();
    s.name = "Odd";
    // A datum that the table does not have, which leaves the list without a selection (index -1)
    // when the page opens.
    s.fromDatum = "No such datum";
    ASSERT_EQ(StoreProjectionScheme(s), 1);
    char name[128] = "Odd";
    // The starting values differ from the expected ones, so a step that did not run would be
    // noticed.
    int fromBefore = 0, fromAfter = -1, toAfter = -1;
    std::string fromText;
    script({
        press(1195),
        [&](QDialog &d) {
            auto *from = DialogItemAs<QComboBox>(&d, 1203);
            auto *to = DialogItemAs<QComboBox>(&d, 1204);
            fromBefore = from->currentIndex();
            for (QComboBox *list : {from, to}) {
                // The event is sent straight to each list, so the test does not need the page to
                // hold the real keyboard focus. sendEvent returns after the handler has run, so
                // the index can be read right away.
                QFocusEvent out(QEvent::FocusOut);
                QCoreApplication::sendEvent(list, &out);
            }
            fromAfter = from->currentIndex();
            toAfter = to->currentIndex();
            // The label has to follow the datum that was filled in, not only the list.
            fromText = text(d, 1237);
            return click(d, 1231);
        },
    });
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_EQ(fromBefore, -1) << "the stored datum is not in the table";
    EXPECT_EQ(fromAfter, 0);
    EXPECT_EQ(toAfter, s.toRow) << "a list with a datum chosen keeps it";
    EXPECT_EQ(fromText, "From :" + DatumNames()[0]);
    ProjectionScheme odd;
    ASSERT_TRUE(ReadProjectionScheme("Odd", odd));
    EXPECT_EQ(odd.fromDatum, DatumNames()[0]);
    EXPECT_EQ(odd.toDatum, s.toDatum);
}

TEST_F(ProjectionWizardTest, TheNameHandedBackFitsTheCallersField)
{
    // All three start as true, so false can only come from the button's state.
    bool finishWhenEmpty = true, finishWithBackslash = true, finishAsNone = true;
    // One more than the longest name, for the terminating null.
    char name[kSchemeNameMax + 1] = "";
    script({press(1194), press(1227), press(1227), press(1227), [&](QDialog &d) {
                auto *edit = DialogItemAs<QLineEdit>(&d, 1235);
                edit->setText("");
                finishWhenEmpty = DialogItem(&d, 1231)->isEnabled();
                edit->setText("a\\b");
                finishWithBackslash = DialogItem(&d, 1231)->isEnabled();
                // The list's entry for no scheme is no name for one: the
                // scheme finished under it was never stored.
                edit->setText("< None >");
                finishAsNone = DialogItem(&d, 1231)->isEnabled();
                // Far longer than allowed: the field cuts the text to its limit, so Finish stays
                // usable and the name fits both the key and the caller's buffer.
                edit->setText(QString(300, QLatin1Char('n')));
                return click(d, 1231);
            }});
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_FALSE(finishWhenEmpty);
    EXPECT_FALSE(finishWithBackslash);
    EXPECT_FALSE(finishAsNone);
    EXPECT_EQ(std::strlen(name), SchemeNameKeyMax()) << "the field takes no more than a key can hold";
    EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{name}) << "and the scheme is stored";
    EXPECT_LE(SchemeNameKeyMax(), kSchemeNameMax);
}

// "New ..." on a scheme whose name is as long as a key can hold makes room
// for the "_1" at the end of the name: the name field cut the longer name
// back to the old one, and finishing then wrote the new scheme over the
// old one without a word.
TEST_F(ProjectionWizardTest, NewOnTheLongestNameKeepsTheOldScheme)
{
    ProjectionScheme old = EmptyProjectionScheme();
    old.name = std::string(SchemeNameKeyMax(), 'n');
    // Both datums are the same, so the other datum given to the new scheme shows at once if it
    // lands in the old one.
    old.fromDatum = old.toDatum = "WGS-84";
    ASSERT_EQ(StoreProjectionScheme(old), 1);
    // The name page is finished without typing, so the stored name is the one that the wizard
    // suggested.
    script({press(1194),
            [](QDialog &d) {
                auto *to = DialogItemAs<QComboBox>(&d, 1204);
                to->setCurrentIndex(to->findText("European_1950"));
                return click(d, 1227);
            },
            press(1227), press(1227), press(1231)});
    char name[kSchemeNameMax + 1] = {};
    // Copied without a terminator: the buffer starts out zeroed and the name is at most
    // kSchemeNameMax long, so a null follows it.
    std::memcpy(name, old.name.data(), old.name.size());
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    const std::string made = name;
    EXPECT_NE(made, old.name);
    // The length stays at the limit: the last two letters give way to "_1", so the suffix survives
    // the cut of the name field.
    EXPECT_EQ(made.size(), SchemeNameKeyMax());
    EXPECT_EQ(made.substr(made.size() - 2), "_1");
    EXPECT_EQ(StoredSchemeNames().size(), 2u);
    ProjectionScheme kept, added;
    ASSERT_TRUE(ReadProjectionScheme(old.name, kept));
    EXPECT_EQ(kept.toDatum, "WGS-84") << "the old scheme keeps its values";
    ASSERT_TRUE(ReadProjectionScheme(made, added));
    EXPECT_EQ(added.toDatum, "European_1950");
    EXPECT_TRUE(boxes.empty());
}

// A new scheme never takes the place of a stored one unasked: "New ..."
// on a scheme whose "_1" is stored already goes on to "_2", and a name
// typed (or kept) that another stored scheme has (the settings fold ASCII
// case) asks before it replaces that scheme; "No" returns to the name.
TEST_F(ProjectionWizardTest, ANewSchemeReplacesAStoredOneOnlyWhenAskedTo)
{
    // All three point to WGS-84, so a scheme that was overwritten shows by its European_1950.
    for (const char *stored : {"Mine", "Mine_1", "Other"}) {
        ProjectionScheme s = EmptyProjectionScheme();
        s.name = stored;
        s.fromDatum = s.toDatum = "WGS-84";
        ASSERT_EQ(StoreProjectionScheme(s), 1);
    }
    const auto chooseEuropean = [](QDialog &d) {
        auto *to = DialogItemAs<QComboBox>(&d, 1204);
        to->setCurrentIndex(to->findText("European_1950"));
        return click(d, 1227);
    };
    const auto toDatumOf = [](const std::string &name) {
        ProjectionScheme s;
        EXPECT_TRUE(ReadProjectionScheme(name, s)) << name;
        return s.toDatum;
    };
    std::vector<int> answersGiven;
    // Sets the button that answers the following message boxes. The id is copied, as this function
    // has returned by then, while the lists are shared with the test. The fixture puts the earlier
    // hook back at the end.
    const auto answer = [&](int id) {
        SetMessageBoxHook([&, id](const MessageBoxRequest &r) {
            boxes.push_back(r);
            answersGiven.push_back(id);
            return id;
        });
    };

    // New on "Mine", finished on the first step: "Mine_1" is taken.
    answer(IDYES);
    // Finish on the first step skips the name page, so the user does not see the suggested name.
    // It must therefore be free already: "_1" is taken, so "_2" is used.
    script({press(1194), [](QDialog &d) {
                auto *to = DialogItemAs<QComboBox>(&d, 1204);
                to->setCurrentIndex(to->findText("European_1950"));
                return click(d, 1231);
            }});
    char name[kSchemeNameMax + 1] = "Mine";
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_STREQ(name, "Mine_2");
    // With Yes set as the answer a question would have gone through unnoticed, so the absence of a
    // box is checked on its own.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(toDatumOf("Mine_1"), "WGS-84") << "the stored scheme keeps its values";
    EXPECT_EQ(toDatumOf("Mine_2"), "European_1950");

    // A name of another stored scheme typed in the last step: "No" shows
    // the name step again, and the scheme goes under the next name typed.
    answer(IDNO);
    std::string shownAgain;
    script({press(1194), chooseEuropean, press(1227), press(1227),
            [](QDialog &d) {
                // Differs from the stored "Other" only in case, which still counts as the same
                // name.
                DialogItemAs<QLineEdit>(&d, 1235)->setText("other");
                return click(d, 1231);
            },
            [&](QDialog &d) {
                // Going back to the name page keeps what was typed, so it can be corrected instead
                // of typed anew.
                shownAgain = DialogItemAs<QLineEdit>(&d, 1235)->text().toStdString();
                DialogItemAs<QLineEdit>(&d, 1235)->setText("Yours");
                return click(d, 1231);
            }});
    std::strcpy(name, "< None >");
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    // One question for "other" and none for "Yours", which no stored scheme has.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The projection scheme \"other\" exists already. Replace it?");
    EXPECT_EQ(boxes[0].caption, "Projection Wizard");
    // The type holds other flags besides the buttons, so the Yes/No bits are masked out before the
    // comparison.
    EXPECT_EQ(boxes[0].type & MB_YESNO, UINT(MB_YESNO));
    EXPECT_EQ(shownAgain, "other");
    EXPECT_STREQ(name, "Yours");
    EXPECT_EQ(toDatumOf("Other"), "WGS-84");
    EXPECT_EQ(toDatumOf("Yours"), "European_1950");

    // "Yes" replaces it; an edited scheme finished under its own name asks
    // nothing.
    boxes.clear();
    answer(IDYES);
    script({press(1194), chooseEuropean, press(1227), press(1227), [](QDialog &d) {
                DialogItemAs<QLineEdit>(&d, 1235)->setText("Other");
                return click(d, 1231);
            }});
    std::strcpy(name, "< None >");
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(toDatumOf("Other"), "European_1950");
    boxes.clear();
    // Edit and then Finish on the first step. The scheme replaces itself under its own name, which
    // needs no question.
    script({press(1195), press(1231)});
    std::strcpy(name, "Other");
    EXPECT_EQ(ProjectionWizard(window, name, 0), 0);
    EXPECT_STREQ(name, "Other");
    EXPECT_TRUE(boxes.empty());
    // The three from the start plus "Mine_2" and "Yours". The replacement and the edit of "Other"
    // add none.
    EXPECT_EQ(StoredSchemeNames().size(), 5u);
}

} // namespace

namespace {

// Tab walks each page as it is laid out, from the control that has the
// focus when the page opens.
TEST_F(ProjectionWizardTest, TabFollowsEachPagesLayout)
{
    std::vector<std::vector<int>> rings;
    auto ringThen = [&rings](int id) {
        return [&rings, id](QDialog &d) {
            // The ring is taken before the click, because the click ends the page.
            rings.push_back(TabRingFromFocus(d));
            return click(d, id);
        };
    };
    script({ringThen(1194), ringThen(1227), ringThen(1227), ringThen(1227), ringThen(IDCANCEL)});
    char name[128] = "";
    // Embedded, because Back and Next on the choice page are hidden when the wizard stands alone
    // and would be missing from the first ring.
    EXPECT_EQ(ProjectionWizard(window, name, 1), -1);
    // The choice page with "< None >" chosen (Edit and Delete greyed), the
    // datum shift, the two projections (Setup greyed without a module) and
    // the name (Next greyed).
    const std::vector<std::vector<int>> expected{{1198, 1194, 1228, 1227, 1193, IDCANCEL, 1072},
                                                 {1203, 1204, 1228, 1227, 1231, IDCANCEL, 1072},
                                                 {1233, 1228, 1227, 1231, IDCANCEL, 1072},
                                                 {1233, 1228, 1227, 1231, IDCANCEL, 1072},
                                                 {1235, 1228, 1231, IDCANCEL, 1072}};
    // Greyed controls drop out of a ring: 1195 and 1196 are absent from the first, 1207 from the
    // two projection steps and 1227 from the last. Whole rings are compared, so order, starting
    // control and number of controls all count.
    EXPECT_EQ(rings, expected);
}

} // namespace
