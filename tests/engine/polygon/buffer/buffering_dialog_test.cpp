/*
 * Follows CBufferingDlg from the stored settings to the screen and back. Initialize fills the
 * dialog's values from the named entries under "Settings", OnOK takes the size and segments as
 * text, checks them and writes the settings, and DoModal does the same through live Qt controls.
 * Tests that need those controls install a modal dialog hook, which works on the open QDialog and
 * whose return value becomes DoModal's result. Message boxes are caught by the fixture, so a
 * refusal shows up as a recorded text. ParseDialogInteger, the number reader, is also tested on
 * its own.
 */
#include "engine/polygon/buffer/buffering_dialog.h"

#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/dialog_owner_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Adds to the editing fixture, which supplies the record and the map window, a message box hook
// that records instead of waiting for a user.
class BufferingDialogTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The message box hook captures this fixture, so both hooks are taken out before the base
        // class tears down what they may refer to.
        SetMessageBoxHook({});
        SetModalDialogHook({});
        EditingTest::TearDown();
    }
    // ASSERT_EQ leaves only this helper when it fails; the calling test runs on with the value
    // unset.
    void store(const char *name, uint32_t value)
    {
        ASSERT_EQ(rec.settingsKey->SetValue("Settings", name, &value, 0), 1);
    }
    // Reads a setting back as signed: a size of -40 is kept as 4294967256 and comes out as -40.
    // When the name is missing it returns false and leaves *value as it was.
    bool stored(const char *name, int32_t *value)
    {
        uint32_t v = 0;
        if (!rec.settingsKey->GetValue("Settings", name, &v, 0))
            return false;
        *value = int32_t(v);
        return true;
    }
    // Texts of the message boxes in the order shown. Tests that go through several cases clear it
    // in between, so that each case sees just its own.
    std::vector<std::string> messages;
};

TEST_F(BufferingDialogTest, EmptySettingsShowTheDefaults)
{
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    EXPECT_EQ(dlg.sizeEdit, 10);
    EXPECT_EQ(dlg.segmentsEdit, 10);
    EXPECT_EQ(dlg.endingsType, 0);
    EXPECT_EQ(dlg.cornersType, 0);
    EXPECT_EQ(dlg.calculationType, 0);
    EXPECT_EQ(dlg.times, 15);
    EXPECT_EQ(dlg.bothSides, 0);
    EXPECT_EQ(dlg.unitText.back(), '.');
}

// Every value differs from its default, so a setting that was not read cannot pass by luck; the
// segments are the exception, where a stored 0 has to come out as 10.
TEST_F(BufferingDialogTest, StoredValuesAreShownAndZeroSegmentsShowTen)
{
    store("Buffering - Buffer size", uint32_t(-40));
    store("Buffering - Circle segments", 0);
    store("Buffering - Endings type", 2);
    store("Buffering - Corners type", 1);
    store("Buffering - Calculation type", 1);
    // The spelling and the trailing space belong to the stored name: changing either would look up
    // another setting.
    store("Buffering - Times buffer when lines nearly pararell ", 4);
    store("Buffering - Calculate both side of polygon", 1);
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    EXPECT_EQ(dlg.sizeEdit, -40);
    EXPECT_EQ(dlg.segmentsEdit, 10);
    EXPECT_EQ(dlg.endingsType, 2);
    EXPECT_EQ(dlg.cornersType, 1);
    EXPECT_EQ(dlg.calculationType, 1);
    EXPECT_EQ(dlg.times, 4);
    EXPECT_EQ(dlg.bothSides, 1);
}

// A stored choice that no run takes (a damaged or foreign value) reads as
// missing, so that OK does not end in a run that silently makes nothing;
// the calculation type above all, which no control shows for mending.
TEST_F(BufferingDialogTest, StoredChoicesOutsideTheirRangesReadAsMissing)
{
    // The first row is one past the highest accepted choice of each setting (2, 1 and 1). The
    // second reads as -1 when signed, and the third holds the two ends of the signed range. The
    // last row has the highest accepted choices, which must come through unchanged.
    struct Case {
        uint32_t endings, corners, calculation;
        int32_t shownEndings, shownCorners, shownCalculation;
    } cases[] = {
        {3, 2, 2, 0, 0, 0},
        {uint32_t(-1), uint32_t(-1), uint32_t(-1), 0, 0, 0},
        {0x80000000u, 0x7FFFFFFFu, 5, 0, 0, 0},
        {2, 1, 1, 2, 1, 1},
    };
    for (const Case &c : cases) {
        store("Buffering - Endings type", c.endings);
        store("Buffering - Corners type", c.corners);
        store("Buffering - Calculation type", c.calculation);
        CBufferingDlg dlg;
        dlg.Initialize(&rec);
        EXPECT_EQ(dlg.endingsType, c.shownEndings) << c.endings;
        EXPECT_EQ(dlg.cornersType, c.shownCorners) << c.corners;
        EXPECT_EQ(dlg.calculationType, c.shownCalculation) << c.calculation;
        // OK stores what the run takes.
        ASSERT_TRUE(dlg.OnOK("10", "10"));
        int32_t v = -7;
        EXPECT_TRUE(stored("Buffering - Calculation type", &v));
        EXPECT_EQ(v, c.shownCalculation);
    }
}

TEST_F(BufferingDialogTest, OkChecksTheFieldsAndStoresAllSeven)
{
    // Accepted rows include the upper limits, 10000000 and 1000, and spaces around a number.
    // Refused rows tell two messages apart: a number outside the range gets the text with the
    // limits, while text that is no 32-bit integer gets the plain one. That is why 9999999999999
    // is answered like "ten" and not like 1001.
    struct Case {
        const char *size, *segments;
        bool accepted;
        const char *message;
    } cases[] = {
        {"-25", "12", true, nullptr},
        {" 10000000 ", "1000", true, nullptr},
        {"10", "1001", false, "Please enter an integer between 1 and 1000."},
        {"10", "0", false, "Please enter an integer between 1 and 1000."},
        {"10000001", "10", false, "Please enter an integer between -10000000 and 10000000."},
        {"-10000001", "10", false, "Please enter an integer between -10000000 and 10000000."},
        {"", "10", false, "Please enter an integer."},
        {"ten", "10", false, "Please enter an integer."},
        {"10", "9999999999999", false, "Please enter an integer."},
        {"1.5", "10", false, "Please enter an integer."},
    };
    for (const Case &c : cases) {
        CBufferingDlg dlg;
        dlg.Initialize(&rec);
        // A refusal must change nothing, even when just one field is wrong: with "10" and "1001"
        // the size is valid, yet bufferSize has to stay as it was.
        const int32_t sizeBefore = dlg.bufferSize;
        messages.clear();
        EXPECT_EQ(dlg.OnOK(c.size, c.segments), c.accepted) << c.size << " " << c.segments;
        if (c.accepted) {
            EXPECT_TRUE(messages.empty());
            int32_t v = 0;
            EXPECT_TRUE(stored("Buffering - Buffer size", &v));
            // std::stoi skips the leading space and stops at the trailing one, so " 10000000 "
            // gives the same 10000000 the dialog should have stored.
            EXPECT_EQ(v, std::stoi(c.size));
            EXPECT_TRUE(stored("Buffering - Circle segments", &v));
            EXPECT_EQ(v, std::stoi(c.segments));
            // The never-shown values are written back with their names.
            EXPECT_TRUE(stored("Buffering - Times buffer when lines nearly pararell ", &v));
            EXPECT_EQ(v, 15);
            // The same name without its trailing space must not exist, which shows that the value
            // was written under the exact name.
            EXPECT_FALSE(stored("Buffering - Times buffer when lines nearly pararell", &v));
            EXPECT_TRUE(stored("Buffering - Calculate both side of polygon", &v));
            EXPECT_TRUE(stored("Buffering - Calculation type", &v));
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.size << " " << c.segments;
            EXPECT_EQ(dlg.bufferSize, sizeBefore);
        }
    }
}

// The size's unit is the map's: the short suffix, or for an angle, which
// has none, the angle's name.
TEST_F(BufferingDialogTest, TheUnitTextIsTheMapUnits)
{
    const std::pair<int, std::string> cases[] = {
        {3, " cm."}, {4, " m."}, {5, " km."}, {6, " 1/10  Second."}, {7, " 1/100 Second."},
    };
    for (const auto &[unit, text] : cases) {
        // The unit has to be set before Initialize, which makes the text from it. Spaces are
        // compared too: unit 6 has two before "Second.", unit 7 has one.
        rec.displayView->projection.baseUnit = unit;
        CBufferingDlg dlg;
        dlg.Initialize(&rec);
        EXPECT_EQ(dlg.unitText, text) << unit;
    }
}

// Values the registry cannot keep are told; the run still takes them.
TEST_F(BufferingDialogTest, SettingsTheRegistryCannotKeepAreTold)
{
    // QFile::remove returns false for a missing file, so the registry file must be on disk before
    // a folder can take its place. The 40 also differs from the -25 entered later, so the last
    // check can tell a new value from the old one.
    store("Buffering - Buffer size", 40);
    const QString file = QString::fromLocal8Bit(qgetenv("MAP_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg";
    // A folder where the registry's file should be: nothing can be written.
    ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    // A failed write is no refusal: OnOK still returns true and the dialog holds the new values,
    // with one message as the only sign.
    EXPECT_TRUE(dlg.OnOK("-25", "12"));
    EXPECT_EQ(dlg.bufferSize, -25);
    EXPECT_EQ(dlg.circleSegments, 12);
    EXPECT_EQ(messages, std::vector<std::string>{"The Buffering values could not be stored: the next "
                                                 "Buffering dialog will show the values stored before."});

    // Once the file can be written again, OK stores without a word.
    ASSERT_TRUE(QDir(file).removeRecursively());
    messages.clear();
    // The same dialog object is used again, so a failed write must not keep a later OK from
    // storing.
    EXPECT_TRUE(dlg.OnOK("-25", "12"));
    EXPECT_TRUE(messages.empty());
    int32_t v = 0;
    EXPECT_TRUE(stored("Buffering - Buffer size", &v));
    EXPECT_EQ(v, -25);
}

TEST_F(BufferingDialogTest, TheDialogShowsItsControlsAndStaysOpenOnARefusal)
{
    store("Buffering - Endings type", 1);
    store("Buffering - Corners type", 1);
    int round = 0;
    // The hook plays the user while the dialog is open: three refused attempts, then one that is
    // accepted.
    SetModalDialogHook([&](QDialog &dialog, int id) {
        EXPECT_EQ(id, kBufferingDialogId);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buffering"));
        EXPECT_TRUE(DialogItemAs<QRadioButton>(&dialog, kBufferingEndingSquaredId)->isChecked());
        EXPECT_TRUE(DialogItemAs<QRadioButton>(&dialog, kBufferingCornerRoundedId)->isChecked());
        auto *fast = DialogItemAs<QCheckBox>(&dialog, kBufferingFastId);
        EXPECT_TRUE(fast && !fast->isEnabled() && fast->isHidden());
        EXPECT_NE(DialogItemAs<QLabel>(&dialog, kBufferingUnitId), nullptr);
        auto *segments = DialogItemAs<QLineEdit>(&dialog, kBufferingSegmentsId);
        auto *ok = DialogItemAs<QPushButton>(&dialog, IDOK);
        auto *size = DialogItemAs<QLineEdit>(&dialog, kBufferingSizeId);
        // Each refusal leaves the dialog open and hands the refused field
        // the focus with its text selected.
        const struct {
            const char *size, *segments;
            QLineEdit *refused;
        } refusals[] = {{"10", "1001", segments}, {"10000001", "20", size}, {"ten", "0", segments}};
        // In the third row both fields are wrong and the segments field is the one refused, so the
        // segments are checked before the size.
        for (const auto &r : refusals) {
            size->setText(QString::fromLatin1(r.size));
            segments->setText(QString::fromLatin1(r.segments));
            // Focus is moved to OK first; otherwise a field still focused from the round before
            // could pass for one the refusal had chosen.
            ok->setFocus();
            ok->click();
            ++round;
            EXPECT_EQ(dialog.result(), 0) << r.size << " " << r.segments; // still open
            EXPECT_EQ(dialog.focusWidget(), r.refused) << r.size << " " << r.segments;
            EXPECT_EQ(r.refused->selectedText(), r.refused->text());
        }
        size->setText(QStringLiteral("10"));
        DialogItemAs<QRadioButton>(&dialog, kBufferingEndingRoundedId)->click();
        segments->setText(QStringLiteral("20"));
        ok->click();
        return dialog.result();
    });
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    EXPECT_EQ(dlg.DoModal(window), IDOK);
    // Checks inside the hook count for nothing if it never runs; three rounds prove that every
    // refusal was tried.
    EXPECT_EQ(round, 3);
    EXPECT_EQ(dlg.circleSegments, 20);
    EXPECT_EQ(dlg.endingsType, 2);
    int32_t v = 0;
    EXPECT_TRUE(stored("Buffering - Endings type", &v));
    EXPECT_EQ(v, 2);
    // One message for each refusal and none for the accepted OK.
    EXPECT_EQ(messages.size(), 3u);
}

// The radio buttons have no text: each is named by a picture of its own
// beside it (a null image when the button has none).
QImage PictureOf(QDialog &dialog, int id)
{
    auto *button = DialogItemAs<QRadioButton>(&dialog, id);
    if (!button)
        return {};
    // findChildren searches the whole dialog, so a label counts only if it has the button as its
    // buddy and sits in the same parent.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->buddy() == button && label->parentWidget() == button->parentWidget())
            return label->pixmap().toImage();
    return {};
}

TEST_F(BufferingDialogTest, EveryEndingAndCornerButtonHasItsOwnPicture)
{
    const int ids[] = {kBufferingEndingNoId, kBufferingEndingSquaredId, kBufferingEndingRoundedId,
                       kBufferingCornerSharpId, kBufferingCornerRoundedId};
    std::vector<QImage> pictures;
    // The pictures are kept as QImage values, so they can be compared after DoModal has returned.
    SetModalDialogHook([&](QDialog &dialog, int) {
        for (int id : ids)
            pictures.push_back(PictureOf(dialog, id));
        return IDCANCEL;
    });
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    EXPECT_EQ(dlg.DoModal(window), IDCANCEL);
    // Without this check a hook that never ran would leave the list empty and both loops would
    // pass without comparing anything.
    ASSERT_EQ(pictures.size(), 5u);
    for (size_t i = 0; i < pictures.size(); i++) {
        ASSERT_FALSE(pictures[i].isNull()) << ids[i];
        // Starting at i + 1 compares each pair once, ten comparisons for five pictures.
        for (size_t j = i + 1; j < pictures.size(); j++)
            EXPECT_NE(pictures[i], pictures[j]) << ids[i] << " " << ids[j];
    }
}

// Tab walks the controls in the template's order, from OK, which has the
// focus when the dialog opens, entering each group of radio buttons at its
// checked one; the unit text is the system's own
// (Windows-1252).
TEST_F(BufferingDialogTest, TabOrderFocusAndUnitText)
{
    std::vector<int> order;
    int focused = 0;
    QString unit;
    SetModalDialogHook([&](QDialog &dialog, int) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QWidget *start = dialog.focusWidget();
        // Leaving here keeps order empty and focused at 0, so the checks after DoModal fail
        // instead of the walk using a null pointer.
        if (!start)
            return IDCANCEL;
        // Each control's object name is its numeric id as text, which lets the walk be compared
        // with the id constants.
        focused = start->objectName().toInt();
        // The chain is a ring: one round from the focused control.
        QWidget *w = start;
        do {
            // The focus chain also holds widgets that Tab does not stop at. Counted are those that
            // accept Tab focus, are not hidden within the dialog and lie inside it; isAncestorOf
            // is false for the dialog itself, which leaves it out too.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dialog) && dialog.isAncestorOf(w))
                order.push_back(w->objectName().toInt());
            w = w->nextInFocusChain();
        } while (w && w != start);
        if (auto *label = DialogItemAs<QLabel>(&dialog, kBufferingUnitId))
            unit = label->text();
        return IDCANCEL;
    });
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    // Set after Initialize, which would overwrite it. Byte 0x80 is the euro sign in Windows-1252,
    // so the label must show U+20AC; read as Latin-1 it would be a control character.
    dlg.unitText = " \x80.";
    // Each group of radio buttons is one stop, at the one checked.
    dlg.endingsType = 2;
    dlg.cornersType = 1;
    EXPECT_EQ(dlg.DoModal(window), IDCANCEL);
    // Endings type 2 and corners type 1 put the stops on the two rounded buttons; the other
    // buttons of each group must not appear.
    EXPECT_EQ(order, (std::vector<int>{IDOK, IDCANCEL, kBufferingHelpId, kBufferingEndingRoundedId,
                                       kBufferingCornerRoundedId, kBufferingSizeId, kBufferingSegmentsId}));
    EXPECT_EQ(focused, IDOK);
    EXPECT_EQ(unit, QString::fromUtf8(" \u20AC."));
}

// The dialog stands over the map window that asked for it, as its owner.
TEST_F(BufferingDialogTest, TheDialogIsOwnedByTheMapWindow)
{
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    // The owner can be examined only while the dialog is open, so the helper is given the call
    // that opens it.
    EXPECT_TRUE(DialogOwnedByMapWindow(window, [&] { dlg.DoModal(window); }));
}

// Help: the button and F1 in a field both ask the map window for the
// dialog's topic.
TEST_F(BufferingDialogTest, HelpFromTheButtonAndFromF1)
{
    CBufferingDlg dlg;
    dlg.Initialize(&rec);
    // Two equal topics are expected, one from the Help button and one from F1 in the size field.
    const std::vector<LPARAM> topics =
        HelpTopicsAsked(window, kBufferingHelpId, kBufferingSizeId, [&] { dlg.DoModal(window); });
    EXPECT_EQ(topics, (std::vector<LPARAM>{kBufferingDialogId, kBufferingDialogId}));
}

TEST(BufferingDialogParse, IntegersOnly)
{
    int32_t v = 0;
    EXPECT_TRUE(ParseDialogInteger("+12", &v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(ParseDialogInteger(" -7\t", &v));
    EXPECT_EQ(v, -7);
    // The whole text must be a decimal integer: "12a" is refused rather than read as 12, and a
    // sign alone is no number. 2147483648 is one more than int32_t can hold.
    for (const char *bad : {"", " ", "+", "-", "1e3", "0x10", "12a", "2147483648"})
        EXPECT_FALSE(ParseDialogInteger(bad, &v)) << bad;
}

} // namespace
