// The ranges page and the attribute-set, interval and hatch dialogs, run
// offscreen with a hook working their controls as a user would; and the
// placement of the wizard's dialogs.
#include "engine/kernel/settings.h"
#include "engine/presentation/attr_set_models.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/ranges_dialogs.h"
#include "engine/view/dialogs/colour_chooser.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/identified_square.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the dialogs without a user. The modal dialog hook looks up the answer scripted for a
// dialog's template id and runs it on the live dialog; its return value becomes the dialog's
// result. Message boxes are recorded and answered with OK. A test fills `answers`, calls the
// function that opens the dialog, then checks `opened`, `messages` and the data.
class RangesDialogsTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        ASSERT_TRUE(attr.ok());
        SetModalDialogHook([this](QDialog &dialog, int id) {
            // Counts before looking for an answer, so a dialog that no test expected still shows
            // up in `opened`.
            ++opened[id];
            const auto it = answers.find(id);
            // A dialog without a scripted answer is cancelled, so erasing an entry from `answers`
            // is how a test presses Cancel.
            return it == answers.end() ? IDCANCEL : it->second(dialog);
        });
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are cleared before it is destroyed; a dialog
        // opened later would otherwise call into a dead object.
        SetModalDialogHook({});
        SetMessageBoxHook({});
        AttachedPresentationWindowTest::TearDown();
    }
    // The ASSERT leaves only this helper, not the answer that called it. Qt's click() does nothing
    // on a greyed button, so a test that depends on the press has to check its effect.
    static void click(QDialog &dialog, int id)
    {
        auto *b = DialogItemAs<QPushButton>(&dialog, id);
        ASSERT_TRUE(b) << id;
        b->click();
    }
    static void type(QDialog &dialog, int id, const char *text)
    {
        auto *e = DialogItemAs<QLineEdit>(&dialog, id);
        ASSERT_TRUE(e) << id;
        e->setText(QString::fromLatin1(text));
        // setText does not emit textEdited, so it is sent by hand; without it, code that reacts to
        // a user's typing would not run.
        Q_EMIT e->textEdited(e->text());
    }

    // The attribute set dialog's answer that names a new set and suggests
    // `count` intervals from 0 to 10.
    static std::function<int(QDialog &)> suggestedSet(const char *name, const char *count)
    {
        // Keeps the two pointers and not copies of the texts. The callers pass string literals,
        // which outlive the stored answer.
        return [name, count](QDialog &d) {
            type(d, kAttrName, name);
            type(d, kAttrCount, count);
            type(d, kAttrFrom, "0");
            type(d, kAttrTo, "10");
            click(d, kAttrSuggestIntervals);
            return IDOK;
        };
    }
    // A ranges set of one interval, 0 to 5, shown with one decimal.
    static RangeSet oneIntervalToFive()
    {
        RangeSet set;
        set.record.type = PRES_RANGES;
        set.header.decimals = 1;
        // Zeroed, so the lower bound is 0 and only the upper one needs setting.
        RangeInterval one{};
        one.upper = 5;
        set.intervals = {one};
        set.header.count = 1;
        set.header.to = 5;
        return set;
    }

    // Keeps the set file that the ranges page reads and writes in a directory of this test. With
    // no file there, the page starts from the built-in set.
    TempAttributeDir attr;
    // Keyed by template id. A test may replace an entry between two runs of the same dialog.
    std::map<int, std::function<int(QDialog &)>> answers;
    // Reading a missing id with [] adds it as 0, so checking that a dialog did not open needs no
    // special case.
    std::map<int, int> opened;
    std::vector<std::string> messages;
};

TEST_F(RangesDialogsTest, HatchChoosesAndClears)
{
    answers[kHatchTemplate] = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Hatch Brush"));
        // The button at offset n stands for hatch style n, so this press gives style 2.
        click(d, kHatchFirstButton + 2);
        return IDOK;
    };
    int32_t style = -1;
    EXPECT_EQ(HatchDlgRun(nullptr, 0xFF, &style), 1);
    EXPECT_EQ(style, 2);
    answers[kHatchTemplate] = [](QDialog &d) {
        click(d, kHatchFirstButton + 2); // the chosen one again: none
        return IDOK;
    };
    // Pressing the chosen sample takes the choice back, and the style becomes -1, for no hatch.
    EXPECT_EQ(HatchDlgRun(nullptr, 0xFF, &style), 1);
    EXPECT_EQ(style, -1);
    style = 4;
    answers.erase(kHatchTemplate);
    // With the answer erased the hook cancels: the call returns 2 and the style passed in is left
    // alone.
    EXPECT_EQ(HatchDlgRun(nullptr, 0xFF, &style), 2);
    EXPECT_EQ(style, 4);
}

// ENTER on a hatch sample confirms the dialog with the choice as it
// stands; only a press of the sample changes the choice.
TEST_F(RangesDialogsTest, EnterOnAHatchSampleConfirmsTheChoice)
{
    int answer = 0;
    answers[kHatchTemplate] = [&](QDialog &d) {
        d.show();
        // This is the sample of style 0, while the dialog starts with style 3. Had ENTER pressed
        // the focused button, as Qt's auto-default buttons do, the style would come back as 0.
        auto *sample = DialogItemAs<QPushButton>(&d, kHatchFirstButton);
        sample->setFocus();
        QTest::keyClick(sample, Qt::Key_Return);
        // The key itself ends the dialog, so the answer is read from it instead of being made up
        // by the test.
        answer = d.result();
        d.hide();
        return answer;
    };
    int32_t style = 3;
    EXPECT_EQ(HatchDlgRun(nullptr, 0xFF, &style), 1);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(style, 3);
}

// OK in the dialog without touching a bound keeps it exact, though the
// field shows it rounded to the set's decimals, and though it shows more
// digits than a bound can be typed with (a quantile bound of data values
// near the largest double).
TEST_F(RangesDialogsTest, IntervalOkWithoutChangeKeepsTheBounds)
{
    struct Case {
        double lower, upper;
        QString shownLower;
    };
    const Case cases[] = {
        {2.5, 3.75, QStringLiteral("2")},
        {-1e308, 1e308, QString::fromStdString(RangeFormat(-1e308, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upper);
        RangeInterval iv{};
        iv.lower = c.lower;
        iv.upper = c.upper;
        // The reference to `c` holds because the dialog runs and ends inside the same round of the
        // loop.
        answers[kIntervalTemplate] = [&c](QDialog &d) {
            EXPECT_EQ(DialogItemAs<QLineEdit>(&d, kAttrFrom)->text(), c.shownLower);
            return IDOK;
        };
        ASSERT_EQ(EditIntervalDlgRun(nullptr, &iv, 0), 1);
        EXPECT_EQ(iv.lower, c.lower);
        EXPECT_EQ(iv.upper, c.upper);
    }
}

TEST_F(RangesDialogsTest, IntervalEditsAndRefusesBadNumbers)
{
    RangeInterval iv{};
    iv.lower = 1;
    iv.upper = 2;
    answers[kIntervalTemplate] = [](QDialog &d) {
        EXPECT_EQ(DialogItemAs<QLineEdit>(&d, kAttrFrom)->text(), QStringLiteral("1.0"));
        type(d, kAttrFrom, "0.5");
        type(d, kIntervalLegend, "small");
        return IDOK;
    };
    ASSERT_EQ(EditIntervalDlgRun(nullptr, &iv, 1), 1);
    EXPECT_EQ(iv.lower, 0.5);
    EXPECT_STREQ(iv.legend, "small");
    // Second run on the interval changed by the first. The answer says OK, but the upper bound
    // cannot be read, so the call returns 2 and the interval stays as it was.
    answers[kIntervalTemplate] = [](QDialog &d) {
        type(d, kAttrTo, "lots");
        return IDOK;
    };
    EXPECT_EQ(EditIntervalDlgRun(nullptr, &iv, 1), 2);
    EXPECT_EQ(iv.upper, 2);
    // Just one message for both runs: the first, with sound numbers, gave none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("upper"), std::string::npos);
}

// OK with a bound that is no number keeps the interval dialog open with
// all that was typed, the refused field taking the focus with its text
// selected; the bound put right, OK takes every field.
TEST_F(RangesDialogsTest, ARefusedBoundKeepsTheIntervalDialogOpenWithWhatWasTyped)
{
    struct Case {
        int refused;
        const char *lower, *upper;
    };
    // One slip in each bound, and an empty field, which is no number either.
    const Case cases[] = {{kAttrFrom, "low", "7"}, {kAttrTo, "0.5", "high"}, {kAttrFrom, "", "7"}};
    for (const Case &c : cases) {
        RangeInterval iv{};
        iv.lower = 1;
        iv.upper = 2;
        messages.clear();
        bool openAfterRefusal = false, focused = false;
        QString selected;
        answers[kIntervalTemplate] = [&](QDialog &d) {
            d.show();
            type(d, kAttrFrom, c.lower);
            type(d, kAttrTo, c.upper);
            type(d, kIntervalLegend, "kept");
            // Presses the dialog's own OK button instead of returning IDOK, so the check runs
            // while the dialog is open and the answer can look at what it leaves behind.
            click(d, IDOK);
            // The result is still 0, which is neither IDOK nor IDCANCEL, so the dialog has not
            // been ended.
            openAfterRefusal = d.result() == 0;
            auto *field = DialogItemAs<QLineEdit>(&d, c.refused);
            focused = d.focusWidget() == field;
            selected = field->selectedText();
            EXPECT_EQ(DialogItemAs<QLineEdit>(&d, kIntervalLegend)->text(), QStringLiteral("kept"));
            // Only the refused field is typed again. The other bound and the legend must come from
            // the first typing.
            type(d, c.refused, "3");
            click(d, IDOK);
            const int answer = d.result();
            d.hide();
            return answer;
        };
        ASSERT_EQ(EditIntervalDlgRun(nullptr, &iv, 1), 1) << c.lower << " " << c.upper;
        EXPECT_TRUE(openAfterRefusal) << c.lower << " " << c.upper;
        EXPECT_TRUE(focused) << c.lower << " " << c.upper;
        EXPECT_EQ(selected.toStdString(), c.refused == kAttrFrom ? c.lower : c.upper);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.refused == kAttrFrom ? "The lower value is not a number."
                                                      : "The upper value is not a number.");
        // For the first case "low" is replaced by 3 and the 7 is kept; for the second 0.5 is kept
        // and "high" is replaced by 3.
        EXPECT_EQ(iv.lower, c.refused == kAttrFrom ? 3 : 0.5);
        EXPECT_EQ(iv.upper, c.refused == kAttrTo ? 3 : 7);
        EXPECT_STREQ(iv.legend, "kept");
    }
}

TEST_F(RangesDialogsTest, AttributeSetDialogSuggestsAndColours)
{
    RangeSet set;
    set.record.type = PRES_RANGES;
    set.header.decimals = 2;
    answers[kColourChooserTemplate] = [](QDialog &d) {
        auto *chooser = d.findChild<QColorDialog *>();
        EXPECT_TRUE(chooser);
        // EXPECT_TRUE does not stop the answer, so the pointer is tested again before it is used.
        if (chooser)
            chooser->setCurrentColor(QColor(1, 2, 3));
        return IDOK;
    };
    answers[kAttrSetTemplate] = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Attribute Set"));
        // With no count typed and no interval chosen, neither command has anything to work on.
        EXPECT_FALSE(DialogItem(&d, kAttrSuggestIntervals)->isEnabled());
        EXPECT_FALSE(DialogItem(&d, kAttrRemove)->isEnabled());
        type(d, kAttrName, "income");
        type(d, kAttrCount, "4");
        // The bounds are given the wrong way round on purpose. Four intervals between 100 and 0
        // are 25 wide and start at the end typed first, so the first row is 75 to 100.
        type(d, kAttrFrom, "100");
        type(d, kAttrTo, "0");
        EXPECT_TRUE(DialogItem(&d, kAttrSuggestIntervals)->isEnabled());
        click(d, kAttrSuggestIntervals);
        auto *list = DialogItemAs<QListWidget>(&d, kAttrList);
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("75.00 - 100.00;"));
        list->setCurrentRow(1);
        EXPECT_TRUE(DialogItem(&d, kAttrColour)->isEnabled());
        click(d, kAttrColour);
        return IDOK;
    };
    ASSERT_EQ(AttrSetDlgRun(nullptr, window, 0, &set, 3), 1);
    EXPECT_STREQ(set.record.name, "income");
    ASSERT_EQ(set.intervals.size(), 4u);
    EXPECT_EQ(set.intervals[0].lower, 75);
    // COLORREF keeps red in the lowest byte, so red 1, green 2, blue 3 is 0x030201. Row 1 was the
    // chosen one, hence interval 1.
    EXPECT_EQ(set.intervals[1].colour, COLORREF(0x030201));
    EXPECT_EQ(opened[kColourChooserTemplate], 1);
}

// Suggest Intervals with a typed bound that is no number, or a count out of
// range, refuses it: a box says why, the field takes the focus with its text
// chosen, and the intervals stay as they were.
TEST_F(RangesDialogsTest, SuggestIntervalsRefusesATypedSlipAndPutsTheFocusOnIt)
{
    struct Case {
        const char *count, *from, *to;
        int refused;
        const char *message;
    };
    // 70000 is past the 65,535 intervals that the file can count. The other cases give a sound
    // count and one bad bound each, so the focus must go to that bound's field.
    const Case cases[] = {
        {"70000", "0", "9", kAttrCount, kIntervalCountText},
        {"3", "1,5x", "9", kAttrFrom, kBoundsText},
        {"3", "", "9", kAttrFrom, kBoundsText},
        {"3", "0", "nine", kAttrTo, kBoundsText},
        {"3", "0", "", kAttrTo, kBoundsText},
    };
    for (const Case &c : cases) {
        RangeSet set = oneIntervalToFive();
        messages.clear();
        bool focused = false;
        QString selected;
        // Starts at a value no list can have, so the check below fails if the answer never ran.
        int rows = -1;
        answers[kAttrSetTemplate] = [&](QDialog &d) {
            d.show();
            type(d, kAttrCount, c.count);
            type(d, kAttrFrom, c.from);
            type(d, kAttrTo, c.to);
            click(d, kAttrSuggestIntervals);
            auto *field = DialogItemAs<QLineEdit>(&d, c.refused);
            focused = d.focusWidget() == field;
            selected = field->selectedText();
            rows = DialogItemAs<QListWidget>(&d, kAttrList)->count();
            d.hide();
            return IDCANCEL;
        };
        EXPECT_EQ(AttrSetDlgRun(nullptr, window, 0, &set, 3), 2) << c.count << " " << c.from << " " << c.to;
        ASSERT_EQ(messages.size(), 1u) << c.count << " " << c.from << " " << c.to;
        EXPECT_EQ(messages[0], c.message);
        EXPECT_TRUE(focused) << c.count << " " << c.from << " " << c.to;
        EXPECT_EQ(selected, QString::fromLatin1(c.refused == kAttrCount  ? c.count
                                                : c.refused == kAttrFrom ? c.from
                                                                         : c.to));
        EXPECT_EQ(rows, 1) << "the intervals stay";
        // The dialog was cancelled, so the set given in must still hold its single interval.
        EXPECT_EQ(set.intervals.size(), 1u);
    }
}

// A count that is no number ("3x" is not 3) greys Suggest Intervals.
TEST_F(RangesDialogsTest, ACountThatIsNoNumberGreysSuggestIntervals)
{
    const struct {
        const char *count;
        // A space after the number is accepted. "0" is a number, but there is nothing to suggest
        // for it, so the button stays greyed as for text.
        bool enabled;
    } cases[] = {{"3", true}, {"3 ", true}, {"3x", false}, {"2,5", false}, {"", false}, {"0", false}};
    for (const auto &c : cases) {
        RangeSet set;
        set.record.type = PRES_RANGES;
        // Starts as the opposite of what is expected, so a case whose answer never ran fails.
        bool enabled = !c.enabled;
        answers[kAttrSetTemplate] = [&](QDialog &d) {
            type(d, kAttrCount, c.count);
            enabled = DialogItem(&d, kAttrSuggestIntervals)->isEnabled();
            return IDCANCEL;
        };
        EXPECT_EQ(AttrSetDlgRun(nullptr, window, 0, &set, 3), 2);
        EXPECT_EQ(enabled, c.enabled) << c.count;
    }
}

// ENTER in any field of the attribute-set dialog confirms it, as its OK
// button does; it does not press the first command button of the dialog.
TEST_F(RangesDialogsTest, EnterInAFieldOfTheAttributeSetDialogConfirmsIt)
{
    for (const int field : {kAttrName, kAttrCount, kAttrFrom, kAttrTo}) {
        RangeSet set = oneIntervalToFive();
        int answer = 0;
        int rows = 0;
        answers[kAttrSetTemplate] = [&](QDialog &d) {
            d.show();
            // A valid count enables Suggest Intervals. If ENTER pressed that button, the list
            // would go from 1 row to 3, which the row count after the key would show.
            type(d, kAttrCount, "3");
            auto *edit = DialogItemAs<QLineEdit>(&d, field);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            answer = d.result();
            rows = DialogItemAs<QListWidget>(&d, kAttrList)->count();
            d.hide();
            return answer;
        };
        EXPECT_EQ(AttrSetDlgRun(nullptr, window, 0, &set, 3), 1) << field;
        EXPECT_EQ(answer, IDOK) << field;
        EXPECT_EQ(rows, 1) << field << ": no intervals were suggested";
        EXPECT_EQ(set.intervals.size(), 1u) << field;
    }
}

TEST_F(RangesDialogsTest, IntervalRowsShowTheirColoursAndHatches)
{
    RangeSet set;
    set.record.type = PRES_RANGES;
    set.header.decimals = 1;
    RangeInterval red{}, blue{};
    red.upper = 1;
    red.colour = RGB(255, 0, 0);
    // -1 draws no hatch lines, so this row's sample is solid.
    red.hatch = -1;
    blue.lower = 1;
    blue.upper = 2;
    blue.colour = RGB(0, 0, 255);
    blue.hatch = 4; // cross
    set.intervals = {red, blue};
    set.header.count = 2;
    answers[kAttrSetTemplate] = [](QDialog &d) {
        d.show();
        auto *list = DialogItemAs<QListWidget>(&d, kAttrList);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("1.0 - 2.0;"));
        const QRect rows[2] = {list->visualItemRect(list->item(0)), list->visualItemRect(list->item(1))};
        QFont smaller = list->font();
        smaller.setPointSizeF(smaller.pointSizeF() - 3);
        const int fontHeight = QFontMetrics(smaller).height();
        // The second term takes over for small fonts: a height of 12 gives 18 against 14, a height
        // of 6 gives 6 against 8.
        EXPECT_EQ(rows[0].height(), std::max(2 * fontHeight - 6, fontHeight + 2))
            << "twice the smaller font's height less 6";
        // Draws the viewport alone, so that the rectangles from visualItemRect can be used as
        // positions in the image.
        auto shot = [list] { return list->viewport()->grab().toImage(); };
        // Counts the pixels of one colour within `area`, edges included. The masks leave out the
        // alpha byte, so only red, green and blue are compared.
        auto count = [](const QImage &image, const QRect &area, QRgb colour) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
            return n;
        };
        QImage image = shot();
        // Each row in its colour at its right end; the hatched sample shows
        // white between its lines, the solid one none.
        const QPoint redEnd(rows[0].right() - 2, rows[0].center().y());
        EXPECT_EQ(image.pixel(redEnd) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(image.pixel(rows[1].right() - 2, rows[1].center().y()) & 0xFFFFFF, 0x0000FFu);
        // A patch of 8 by 4 pixels inside the sample at the row's left, small enough to stay off
        // the sample's border.
        const QRect sample0(rows[0].left() + 4, rows[0].center().y() - 2, 8, 4);
        const QRect sample1(rows[1].left() + 4, rows[1].center().y() - 2, 8, 4);
        EXPECT_EQ(count(image, sample0, qRgb(255, 255, 255)), 0);
        EXPECT_GT(count(image, sample1, qRgb(255, 255, 255)), 0);
        EXPECT_GT(count(image, sample1, qRgb(0, 0, 255)), 0);
        // A chosen row is inverted, but for its top 3 pixels.
        list->setCurrentRow(0);
        image = shot();
        // Red 0xFF0000 inverted is 0x00FFFF. The pixel checked next lies 1 below the row's top,
        // within the 3 that are left out, and so stays red.
        EXPECT_EQ(image.pixel(redEnd) & 0xFFFFFF, 0x00FFFFu);
        EXPECT_EQ(image.pixel(redEnd.x(), rows[0].top() + 1) & 0xFFFFFF, 0xFF0000u);
        d.hide();
        return IDCANCEL;
    };
    EXPECT_EQ(AttrSetDlgRun(nullptr, window, 0, &set, 3), 2);
    EXPECT_EQ(opened[kAttrSetTemplate], 1);
}

TEST_F(RangesDialogsTest, RangesPageMakesANewSetAndFinishes)
{
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    answers[kAttrSetTemplate] = suggestedSet("two", "2");
    answers[kRangesPageTemplate] = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Presentation Wizard - Ranges"));
        auto *sets = DialogItemAs<QListWidget>(&d, kRangesSetList);
        // No file has been written, so the page lists the built-in set alone; the asterisk marks
        // it as the default.
        EXPECT_EQ(sets->count(), 1);
        EXPECT_EQ(sets->item(0)->text(), QStringLiteral("*  gray64"));
        // Opens the attribute set dialog inside this answer. The hook runs the "two" answer for it
        // before the click returns, so the new row can be checked at once.
        click(d, kRangesNew);
        EXPECT_EQ(sets->count(), 2);
        sets->setCurrentRow(1);
        // Makes the second set the default; the asterisk must then stand before its name.
        DialogItemAs<QAbstractButton>(&d, kRangesUseDefault)->click();
        EXPECT_EQ(sets->item(1)->text(), QStringLiteral("*  two"));
        type(d, kRangesName, "people by class");
        return WIZ_FINISH;
    };
    ASSERT_EQ(RangesWizard(window, pres), WIZ_FINISH);
    RangeHeader h;
    std::vector<RangeInterval> iv;
    ASSERT_TRUE(RangeBlockRead(rec.kernel, pres, &h, &iv));
    ASSERT_EQ(iv.size(), 2u);
    // Two intervals from 0 to 10 are 5 wide, so the second ends at 10.
    EXPECT_EQ(iv[1].upper, 10);
    char name[130];
    P_GetName(rec.kernel, pres, name, sizeof name);
    EXPECT_STREQ(name, "people by class");
    // The sets were written.
    std::vector<RangeSet> sets;
    const AttrLoadResult r = AttrSetsLoadFrom(rec.kernel, "");
    EXPECT_EQ(r.fault, AttrFileFault::None);
    // The built-in set was written along with the new one, so from now on the file stands in its
    // place.
    EXPECT_EQ(AttrSetsOfList(rec.kernel, r.list).size(), 2u);
    AttrSetsFree(rec.kernel, r.list);

    // Cancel changes nothing.
    answers.erase(kRangesPageTemplate);
    EXPECT_EQ(RangesWizard(window, pres), WIZ_CANCEL);
    ASSERT_TRUE(RangeBlockRead(rec.kernel, pres, &h, &iv));
    EXPECT_EQ(iv.size(), 2u);
}

// With no set matching the presentation and none marked as default, no set
// is selected on opening. The list given the focus makes its first line
// current; that chooses nothing: Edit and Remove stay greyed, and Finish
// leaves the presentation's classification as it was. A selected line is
// the choice.
TEST_F(RangesDialogsTest, AFocusedSetListChoosesNoSet)
{
    RangeSet first = AttrSetGray64();
    // The built-in set is marked as default, and a default set would be selected on opening.
    first.record.columnWord = 0;
    RangeSet second = first;
    std::strcpy(second.record.name, "two");
    // Cuts the copy to 0..1 and 1..2, and the next line stretches the second to 1..10. The count
    // left in the header does not matter, because the writer goes by the vector.
    second.intervals.resize(2);
    second.intervals[1].upper = 10;
    std::string why;
    ASSERT_TRUE(AttrSetsWriteFile({first, second}, "", &why)) << why;
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    RangeHeader h{};
    std::vector<RangeInterval> before;
    // The new presentation has no intervals, so it matches neither set. That is what keeps the
    // page from selecting one.
    RangeBlockRead(rec.kernel, pres, &h, &before);
    ASSERT_TRUE(before.empty());

    struct Case {
        const char *what;
        int select; // the line selected after the focus; -1 none
        size_t intervals;
    } cases[] = {{"focus only", -1, 0}, {"the second line selected", 1, 2}};
    // Both rounds use the same presentation. The second can start from no intervals only because
    // the first left it unchanged.
    for (const Case &c : cases) {
        answers[kRangesPageTemplate] = [&c](QDialog &d) {
            auto *sets = DialogItemAs<QListWidget>(&d, kRangesSetList);
            auto *edit = DialogItemAs<QPushButton>(&d, kRangesEdit);
            auto *remove = DialogItemAs<QPushButton>(&d, kRangesRemove);
            auto *info = DialogItemAs<QLabel>(&d, kRangesInfo);
            EXPECT_TRUE(sets && edit && remove && info) << c.what;
            if (!(sets && edit && remove && info))
                return IDCANCEL;
            EXPECT_TRUE(sets->selectedItems().isEmpty()) << c.what;
            // The event is sent straight to the list, so the test does not depend on the window
            // system making the offscreen dialog active.
            QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(sets, &focus);
            EXPECT_EQ(sets->currentRow(), 0) << "the focused list has a current line";
            EXPECT_TRUE(sets->selectedItems().isEmpty()) << c.what;
            EXPECT_FALSE(edit->isEnabled()) << c.what;
            EXPECT_FALSE(remove->isEnabled()) << c.what;
            EXPECT_EQ(info->text(), QString()) << c.what;
            if (c.select >= 0) {
                // Selects the line itself. Edit, Remove and the information text follow the
                // selection, not the current line.
                sets->item(c.select)->setSelected(true);
                EXPECT_TRUE(edit->isEnabled()) << c.what;
                EXPECT_TRUE(remove->isEnabled()) << c.what;
                EXPECT_NE(info->text(), QString()) << c.what;
            }
            return WIZ_FINISH;
        };
        ASSERT_EQ(RangesWizard(window, pres), WIZ_FINISH) << c.what;
        std::vector<RangeInterval> after;
        RangeBlockRead(rec.kernel, pres, &h, &after);
        EXPECT_EQ(after.size(), c.intervals) << c.what;
    }
}

// An existing ranges presentation whose page is finished as shown, its set
// opened with Edit and confirmed with OK or left with Cancel first: the
// presentation's name and intervals keep their bytes, bounds shown rounded
// among them.
TEST_F(RangesDialogsTest, APageFinishedAsShownKeepsThePresentation)
{
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    // A third of 10 has no finite decimal form, so a bound taken back from its shown text would
    // differ from the one stored.
    answers[kAttrSetTemplate] = suggestedSet("thirds", "3");
    answers[kRangesPageTemplate] = [](QDialog &d) {
        click(d, kRangesNew);
        DialogItemAs<QListWidget>(&d, kRangesSetList)->setCurrentRow(1);
        return WIZ_FINISH;
    };
    ASSERT_EQ(RangesWizard(window, pres), WIZ_FINISH);
    // Joins the name with the raw bytes of the header and the intervals, so a bound that changes
    // in its last bit alone is noticed. The interval count is kept apart for a plain check.
    const auto state = [&] {
        RangeHeader h{};
        std::vector<RangeInterval> iv;
        EXPECT_TRUE(RangeBlockRead(rec.kernel, pres, &h, &iv));
        char name[130] = {};
        P_GetName(rec.kernel, pres, name, sizeof name);
        std::string bytes(name);
        bytes.append(reinterpret_cast<const char *>(&h), sizeof h);
        for (const RangeInterval &i : iv)
            bytes.append(reinterpret_cast<const char *>(&i), sizeof i);
        return std::make_pair(iv.size(), bytes);
    };
    const auto before = state();
    ASSERT_EQ(before.first, 3u);
    for (const int setAnswer : {IDOK, IDCANCEL}) {
        // The New command above opened the set dialog once; cleared so the check below counts Edit
        // alone.
        opened.clear();
        answers[kAttrSetTemplate] = [setAnswer](QDialog &) { return setAnswer; };
        answers[kRangesPageTemplate] = [](QDialog &d) {
            // Nothing is selected here first. The page has to select the set that matches the
            // presentation on opening, or Edit would be greyed and the set dialog would not open.
            click(d, kRangesEdit);
            return WIZ_FINISH;
        };
        EXPECT_EQ(RangesWizard(window, pres), WIZ_FINISH) << setAnswer;
        EXPECT_EQ(opened[kAttrSetTemplate], 1) << setAnswer;
        EXPECT_TRUE(state() == before) << "the set's dialog ended with " << setAnswer;
        EXPECT_EQ(messages, std::vector<std::string>{}) << setAnswer;
    }
}

// ENTER in the name field finishes the page with the name typed, as
// Finish does; it does not open the selected set's editor.
TEST_F(RangesDialogsTest, EnterInTheNameFieldFinishesThePage)
{
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    answers[kRangesPageTemplate] = [](QDialog &d) {
        d.show();
        QApplication::setActiveWindow(&d);
        auto *name = DialogItemAs<QLineEdit>(&d, kRangesName);
        if (!name)
            return IDCANCEL;
        name->setFocus();
        name->setText(QStringLiteral("by class"));
        QTest::keyClick(name, Qt::Key_Return);
        // A page still open after the key was not finished by it.
        const int result = d.isVisible() ? IDCANCEL : d.result();
        d.hide();
        return result;
    };
    EXPECT_EQ(RangesWizard(window, pres), WIZ_FINISH);
    // No answer is set for the set dialog, but the hook would still have counted it, had ENTER
    // pressed Edit.
    EXPECT_EQ(opened[kAttrSetTemplate], 0);
    char name[130];
    P_GetName(rec.kernel, pres, name, sizeof name);
    EXPECT_STREQ(name, "by class");
}

// A name fills 128 bytes with its terminator: the page's and the set's name
// fields take no character that Finish would then drop unseen.
TEST_F(RangesDialogsTest, NameFieldsTakeOnlyWhatIsKept)
{
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    // Three characters more than the 127 that fit before the terminator. Qt's setText obeys a
    // field's length limit, so the text read back shows what the field took.
    const QString typed(130, QLatin1Char('n'));
    QString shownSet, shownPage;
    answers[kAttrSetTemplate] = [&](QDialog &d) {
        auto *name = DialogItemAs<QLineEdit>(&d, kAttrName);
        name->setText(typed);
        shownSet = name->text();
        return IDOK;
    };
    answers[kRangesPageTemplate] = [&](QDialog &d) {
        click(d, kRangesNew);
        auto *name = DialogItemAs<QLineEdit>(&d, kRangesName);
        name->setText(typed);
        shownPage = name->text();
        return WIZ_FINISH;
    };
    ASSERT_EQ(RangesWizard(window, pres), WIZ_FINISH);
    EXPECT_EQ(shownPage.size(), 127);
    // Larger than a stored name can be, so a longer one would show up here instead of being cut by
    // the buffer.
    char name[200] = {};
    P_GetName(rec.kernel, pres, name, sizeof name);
    EXPECT_EQ(std::string(name), shownPage.toStdString()) << "the page's name as shown is the name kept";

    const AttrLoadResult r = AttrSetsLoadFrom(rec.kernel, "");
    const std::vector<RangeSet> sets = AttrSetsOfList(rec.kernel, r.list);
    AttrSetsFree(rec.kernel, r.list);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(shownSet.size(), 127);
    // Index 1, since the built-in set stays first and the new one is added behind it. strnlen
    // keeps the read inside the field even if its terminator were missing.
    EXPECT_EQ(std::string(sets[1].record.name, strnlen(sets[1].record.name, sizeof sets[1].record.name)),
              shownSet.toStdString())
        << "the set's name as shown is the name written";
}

TEST_F(RangesDialogsTest, PageAndIntervalTextsAreWindowsCharacters)
{
    // Windows-1252: 0x92 a typographic apostrophe, 0x96 an en dash, 0x80
    // the euro sign.
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "Smith\x92s farms");
    answers[kRangesPageTemplate] = [](QDialog &d) {
        auto *name = DialogItemAs<QLineEdit>(&d, kRangesName);
        EXPECT_EQ(name->text().toStdString(), "Smith\u2019s farms");
        // Both characters have a single byte in Windows-1252: the dash must be kept as 0x96 and
        // the euro sign as 0x80.
        name->setText(QString::fromUtf8("Fields \u2013 \u20ac per ha"));
        return WIZ_FINISH;
    };
    ASSERT_EQ(RangesWizard(window, pres), WIZ_FINISH);
    char name[130];
    P_GetName(rec.kernel, pres, name, sizeof name);
    EXPECT_STREQ(name, "Fields \x96 \x80 per ha");

    RangeInterval iv{};
    iv.lower = 1;
    iv.upper = 2;
    // The space ends the hex escape; a digit directly behind it would be read as part of the
    // number.
    std::strcpy(iv.legend, "\x80 5");
    answers[kIntervalTemplate] = [](QDialog &d) {
        auto *legend = DialogItemAs<QLineEdit>(&d, kIntervalLegend);
        EXPECT_EQ(legend->text().toStdString(), "\u20ac 5");
        legend->setText(QString::fromUtf8("\u20ac 5 \u2013 10"));
        return IDOK;
    };
    ASSERT_EQ(EditIntervalDlgRun(nullptr, &iv, 1), 1);
    EXPECT_STREQ(iv.legend, "\x80 5 \x96 10");
}

TEST_F(RangesDialogsTest, WizardRectanglePlacesOnlyWhenSound)
{
    QDialog dialog;
    dialog.resize(200, 100);
    struct Case {
        const char *what;
        std::vector<int32_t> rect;
        bool moves;
    };
    // The four numbers are left, top, right and bottom. Only left and top are used: the dialog
    // goes to 30, 40 and keeps its 200 by 100, though the rectangle is 270 by 160.
    const Case cases[] = {{"on screen", {30, 40, 300, 200}, true},
                          {"empty", {30, 40, 30, 200}, false},
                          {"off every screen", {-90000, -90000, -80000, -80000}, false},
                          {"short", {30, 40, 300}, false},
                          {"long", {30, 40, 300, 200, 7}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the dialog back to a known place, so a case that must not move it cannot pass on
        // the position left by the case before.
        dialog.move(5, 6);
        // The value's length in bytes follows the case: 12 for "short", 16 for a whole rectangle
        // and 20 for "long". The last two cases can be told from a sound one by that length alone.
        ASSERT_EQ(m_RegValueSet("Presentations", kWizardRectValue, c.rect.data(), DWORD(c.rect.size() * 4)),
                  1);
        EXPECT_EQ(WizardWindowPlace(&dialog), c.moves ? 1 : 0);
        EXPECT_EQ(dialog.pos(), c.moves ? QPoint(c.rect[0], c.rect[1]) : QPoint(5, 6));
        EXPECT_EQ(dialog.size(), QSize(200, 100));
    }
}

} // namespace

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/wizard_pages.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/topics_click.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// Adds map objects to the dialog hooks, for tests that run the whole wizard. The squares carry
// identifiers that match the keys in the clipboard columns, which is how a row of data finds its
// object.
class WizardPagesTest : public RangesDialogsTest {
protected:
    OBJHANDLE square(int32_t x, const char *id) { return IdentifiedSquare(window, x, id); }
    OBJHANDLE presList() const { return GetRootOBJect(window, CLASS_PRESLIST); }
};

TEST_F(WizardPagesTest, ClipboardColumnsBecomeARangesPresentationAsOneStep)
{
    // Switched on before the wizard runs, since the test counts the undo steps it leaves.
    rec.undoEnabled = 1;
    const OBJHANDLE a = square(0, "A"), b = square(200, "B");
    ClipboardContent clip;
    // Tab-separated columns with a heading line. The keys A and B are the identifiers of the two
    // squares.
    ASSERT_TRUE(ClipboardContent::PutText("ID\tpop\r\nA\t1\r\nB\t50\r\n"));
    answers[kTopicsTemplate] = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Presentation Wizard - Which Topics ?"));
        EXPECT_FALSE(DialogItem(&d, WIZ_NEXT)->isEnabled());
        EXPECT_TRUE(clickItem(d, "pop"));
        EXPECT_TRUE(DialogItem(&d, WIZ_NEXT)->isEnabled());
        click(d, WIZ_NEXT);
        // Next ends the dialog by itself, so its result is passed on. The wizard then moves to the
        // following page, whose own answer takes over.
        return d.result();
    };
    answers[kKindTemplate] = [](QDialog &d) {
        // Every kind is offered; a new presentation starts on dot density.
        for (uint16_t t = PRES_DOTS; t <= PRES_GRID; ++t) {
            auto *kind = DialogItemAs<QPushButton>(&d, t + kKindButtonOffset);
            EXPECT_NE(kind, nullptr) << t;
            if (!kind)
                continue;
            EXPECT_TRUE(kind->isEnabled()) << t;
            EXPECT_EQ(kind->isChecked(), t == PRES_DOTS) << t;
        }
        click(d, PRES_RANGES + kKindButtonOffset);
        click(d, WIZ_NEXT);
        return d.result();
    };
    answers[kRangesPageTemplate] = [](QDialog &d) {
        click(d, WIZ_FINISH);
        return d.result();
    };
    ASSERT_EQ(PresentationWizard(window), 1);
    EXPECT_EQ(opened[kTopicsTemplate], 1);
    EXPECT_EQ(opened[kKindTemplate], 1);
    ASSERT_EQ(P_Count(rec.kernel, presList()), 1);
    const OBJHANDLE d = P_GetNth(rec.kernel, presList(), 0);
    EXPECT_EQ(P_GetId(rec.kernel, d), PRES_RANGES);
    ASSERT_NE(GetPresentOfObject(rec.kernel, a, d), 0u);
    ASSERT_NE(GetPresentOfObject(rec.kernel, b, d), 0u);
    // Self adjusting gray64 over 1 to 50: the ends get the first and last
    // greys.
    RangesPresentData da, db;
    ASSERT_TRUE(RangesPresentRead(rec.kernel, GetPresentOfObject(rec.kernel, a, d), &da));
    ASSERT_TRUE(RangesPresentRead(rec.kernel, GetPresentOfObject(rec.kernel, b, d), &db));
    // A holds the smallest value and B the largest. With the built-in bounds of 0 to 64 left as
    // they are, 50 would fall short of the last class, which starts at 63, so the two end greys
    // show that the classes were adjusted.
    EXPECT_EQ(da.colour, 0u);
    EXPECT_EQ(db.colour, COLORREF(0xFCFCFC));
    // The descriptor, its data on both squares and the layer are taken back together, so the whole
    // run of the wizard must leave a single step.
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1);
    EXPECT_EQ(Undo_KernelStepWithIndex(rec.kernel, 0, 1), kUndoPresentation);

    // A second run deletes it in the topics page: one step that undo takes
    // back with the layer.
    answers[kTopicsTemplate] = [this](QDialog &dialog) {
        EXPECT_TRUE(clickItem(dialog, "ID"));
        char name[130];
        P_GetName(rec.kernel, P_GetNth(rec.kernel, presList(), 0), name, sizeof name);
        // The topics tree lists existing presentations as well as the clipboard's columns, so a
        // presentation is chosen by its name in the same way.
        EXPECT_TRUE(clickItem(dialog, name));
        auto *tree = DialogItemAs<QTreeWidget>(&dialog, kTopicsTree);
        // The page deletes when the key is released, so only the release is sent. With the
        // presentation gone there is no page to follow, and Next turns into Finish.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(tree, &up);
        EXPECT_EQ(DialogItemAs<QPushButton>(&dialog, WIZ_NEXT)->text(), QStringLiteral("Finish"));
        click(dialog, WIZ_NEXT);
        return dialog.result();
    };
    // Clears the mark left by the first run, so that the check below can only see the one set by
    // the deletion.
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    ASSERT_EQ(PresentationWizard(window), 1);
    EXPECT_EQ(P_Count(rec.kernel, presList()), 0);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "the deletion is a change to save";
    EXPECT_EQ(FindLayer(rec.kernel, GetRootOBJect(window, CLASS_LAYERS), -1, kPresLayerName), 0u);
    // The newest step has index 0, so this is the deletion and no longer the step that made the
    // presentation.
    EXPECT_EQ(Undo_KernelStepWithIndex(rec.kernel, 0, 1), kUndoPresentationDelete);
    ASSERT_EQ(Undo_Undo(rec.kernel), 1);
    EXPECT_EQ(P_Count(rec.kernel, presList()), 1);
    EXPECT_NE(FindLayer(rec.kernel, GetRootOBJect(window, CLASS_LAYERS), -1, kPresLayerName), 0u);
}

TEST_F(WizardPagesTest, TopicColumnsShowTheirDetailsAndTakeTheIdentifier)
{
    ClipboardContent clip;
    // The last column is named with a typographic apostrophe (0x92 in
    // Windows-1252).
    ASSERT_TRUE(ClipboardContent::PutText("ID\tpop\tarea\tSmith\x92s\r\nA\t1\t2\t3\r\n"));
    // The page is worked directly, without the wizard or a dialog around it, so the test calls by
    // hand what clicks would.
    TopicsPage page(window);
    QTreeWidget tree;
    page.Fill(&tree, 0);
    ASSERT_EQ(page.topics.topics.size(), 1u);
    const QList<QTreeWidgetItem *> pop =
        tree.findItems(QStringLiteral("pop"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(pop.size(), 1);
    // Properties works as a switch: the first call adds the details behind the name, the second
    // takes them off again, so the item ends up with its plain name.
    page.Properties(pop[0]);
    EXPECT_TRUE(TopicsPage::ShowsDetails(pop[0]));
    EXPECT_TRUE(pop[0]->text(0).startsWith(QStringLiteral("pop  -  ")));
    page.Properties(pop[0]);
    EXPECT_EQ(pop[0]->text(0), QStringLiteral("pop"));

    // "area" becomes the identifier column: a presentation of "pop" keys on
    // it.
    const QList<QTreeWidgetItem *> area =
        tree.findItems(QStringLiteral("area"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(area.size(), 1);
    page.SetId(area[0]);
    // The columns run ID, pop, area, Smith's from firstColumn on, so "area" is at + 2 and "pop",
    // checked below, at + 1.
    EXPECT_EQ(page.topics.topics[0].idColumn, page.topics.topics[0].firstColumn + 2);
    OBJHANDLE d = 0;
    ASSERT_TRUE(page.Next({pop[0]}, &d));
    ASSERT_EQ(C_Count(rec.kernel, d), 1);
    PresColumnRecord r;
    ASSERT_TRUE(PresColumnRead(rec.kernel, C_GetNth(rec.kernel, d, 0), &r));
    EXPECT_EQ(r.valueColumn, page.topics.topics[0].firstColumn + 1);
    EXPECT_EQ(r.keyColumn, page.topics.topics[0].firstColumn + 2);
    EXPECT_EQ(r.linkType, LINK_CLIPBOARD);
    EXPECT_STREQ(r.name, "pop");
    // Next has made a presentation outside any undo step; it is removed the same way before the
    // next one is made.
    PresRemoveUnrecorded(rec.kernel, d);

    // A Windows character of a name shows as itself and is kept as its byte.
    const QList<QTreeWidgetItem *> smiths =
        tree.findItems(QString::fromUtf8("Smith\u2019s"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(smiths.size(), 1);
    ASSERT_TRUE(page.Next({smiths[0]}, &d));
    char name[130];
    P_GetName(rec.kernel, d, name, sizeof name);
    EXPECT_STREQ(name, "Smith\x92s");
    PresRemoveUnrecorded(rec.kernel, d);
}

} // namespace

#include "engine/kernel/map_file.h"

#include <QTemporaryDir>

#include <fstream>
#include <iterator>

namespace {

// Finish on the page of a made ranges presentation, with nothing changed
// on it, leaves the map as it was and unmarked, whether its classes adjust
// themselves to the data or stay as the set gives them: the set copied in
// and the actualize after it give back what the presentation held.
TEST_F(WizardPagesTest, FinishOnAnUnchangedRangesPageChangesAndMarksNothing)
{
    rec.undoEnabled = 1;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int saves = 0;
    // Saves the map under a new number on each call and returns the file's bytes. Comparing two
    // results shows a change anywhere in the map, not just in the presentation.
    const auto saved = [&] {
        const std::string file = folder.filePath(QString::number(saves++) + ".mpd").toStdString();
        EXPECT_EQ(MapSave(window, file.c_str()), 1);
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char *what;
        uint32_t flags; // of the one set in the file
        bool file;      // without it, the built-in set
    };
    const Case cases[] = {
        {"the built-in set, self adjusting", 0, false},
        {"a set of fixed classes", 0, true},
        {"a set of its own, self adjusting", RANGE_SELF_ADJUST, true},
    };
    square(0, "A");
    square(200, "B");
    ClipboardContent clip;
    // With the sets made below, 1 falls in the class from 0 to 5 and 7 in the one from 5 to 10, so
    // both classes are in use.
    ASSERT_TRUE(ClipboardContent::PutText("ID\tpop\r\nA\t1\r\nB\t7\r\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the set file of the case before; the case without a file needs the built-in
        // set.
        std::remove(attr.path.c_str());
        if (c.file) {
            RangeSet set = oneIntervalToFive();
            std::strcpy(set.record.name, "fives");
            // Marks the set as default, which is how the new presentation comes to use it without
            // a choice on the page.
            set.record.columnWord = 1;
            set.header.flags = c.flags;
            RangeInterval more{};
            more.lower = 5;
            more.upper = 10;
            more.colour = 0x00FF00;
            set.intervals.push_back(more);
            // The helper gave a count of 1 and an end of 5; both follow the interval just added.
            set.header.count = 2;
            set.header.to = 10;
            ASSERT_TRUE(AttrSetsWriteFile({set}, attr.path, nullptr));
        }
        answers[kTopicsTemplate] = [](QDialog &d) {
            EXPECT_TRUE(clickItem(d, "pop"));
            click(d, WIZ_NEXT);
            return d.result();
        };
        answers[kKindTemplate] = [](QDialog &d) {
            click(d, PRES_RANGES + kKindButtonOffset);
            click(d, WIZ_NEXT);
            return d.result();
        };
        answers[kRangesPageTemplate] = [](QDialog &d) {
            click(d, WIZ_FINISH);
            return d.result();
        };
        ASSERT_EQ(PresentationWizard(window), 1);
        ASSERT_EQ(P_Count(rec.kernel, presList()), 1);
        const OBJHANDLE d = P_GetNth(rec.kernel, presList(), 0);
        char name[130] = {};
        P_GetName(rec.kernel, d, name, sizeof name);
        const std::vector<char> before = saved();
        // Cleared after the save, so that only the second run of the wizard can set it again.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);

        answers[kTopicsTemplate] = [&name](QDialog &dialog) {
            EXPECT_TRUE(clickItem(dialog, name));
            click(dialog, WIZ_NEXT);
            return dialog.result();
        };
        // The first run opened the kind page. The counts start anew to show that the second goes
        // from the topics straight to the ranges page.
        opened.clear();
        ASSERT_EQ(PresentationWizard(window), 1);
        EXPECT_EQ(opened[kRangesPageTemplate], 1);
        EXPECT_EQ(opened[kKindTemplate], 0);
        // Read before the map is saved once more in the next check, so that saving has no part in
        // the result.
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "closing would ask to save an unchanged map";
        EXPECT_TRUE(saved() == before);

        // The next case starts without a presentation.
        DeletePresentation(rec.kernel, d);
        // Closes the deletion as a step of its own, so it does not run into what the next case
        // records.
        Undo_SetNewStep(window, rec.kernel, kUndoPresentationDelete);
        ASSERT_EQ(P_Count(rec.kernel, presList()), 0);
    }
}

} // namespace
