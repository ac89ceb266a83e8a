// The Selection page of the engine settings: values from the record and then
// the registry, what apply stores, and how the record reads it back.
#include "tests/engine/window/window_fixture.h"

#include "engine/kernel/settings.h"
#include "engine/view/dialogs/line_style_picker.h"
#include "engine/view/dialogs/colour_chooser.h"
#include "engine/window/settings/selection_page.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Drives the Selection page, and in places its bare model, against the test's registry and map
// record. A test sets record fields or stored numbers, builds the page, changes controls found by
// their ids and calls Apply, then compares the registry with the record's fields. The order
// matters: a page shows its starting values as soon as it is built, so whatever it should show
// must be stored before that. The colour chooser is answered through the modal dialog hook, which
// counts its runs.
class SelectionSettingsTest : public AttachedMapWindowTest {
protected:
    void TearDown() override
    {
        // The hook set by answerColour captures this and must not outlive the test.
        SetModalDialogHook({});
        AttachedMapWindowTest::TearDown();
    }
    int32_t storedNumber(const char *name)
    {
        // A missing value leaves this number in place, so -12345 in a test means that nothing is
        // stored under the name.
        int32_t v = -12345;
        rec.settingsKey->GetValue("Settings", name, &v, 0);
        return v;
    }
    void storeNumber(const char *name, int32_t v) { rec.settingsKey->SetValue("Settings", name, &v, 0); }
    // Answers the colour chooser with the colour (or cancels it).
    void answerColour(QColor colour, int result)
    {
        SetModalDialogHook([this, colour, result](QDialog &dialog, int templateId) {
            ++chooserRuns;
            EXPECT_EQ(templateId, kColourChooserTemplate);
            auto *chooser = dialog.findChild<QColorDialog *>();
            EXPECT_NE(chooser, nullptr);
            // EXPECT_NE does not stop the lambda, and an ASSERT cannot be used in one that returns
            // a value, so the pointer is tested again.
            if (chooser)
                chooser->setCurrentColor(colour);
            return result;
        });
    }
    static void release(QWidget *w, QPoint at)
    {
        // Only the release is sent, without a press before it; the point is in the widget's own
        // coordinates and may lie outside it.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
    int chooserRuns = 0;
};

TEST_F(SelectionSettingsTest, StartsFromTheRecordThenTheStoredValues)
{
    rec.selLineColor = RGB(1, 2, 3);
    rec.selLineWidth = 5;
    rec.selLineStyle = 7;
    rec.selLineFlags = 0x01 | 0x02; // units, corner
    rec.gui->pickRadius = 4;
    rec.gui->noSelectionCursor = 1;
    storeNumber("Selected Line Width", 9);
    // The record's flags leave the ending bit 0x04 clear, so the second ending expected below can
    // come only from this stored 2.
    storeNumber("Selected Line Ending", 2);
    SelectionSettingsModel m(&rec);
    EXPECT_EQ(m.colour, RGB(1, 2, 3));
    EXPECT_EQ(m.style, 7);
    EXPECT_EQ(m.StyleIndex(), 7) << "the picker's items are the styles in order";
    EXPECT_EQ(m.width, 9) << "the stored width wins over the record's";
    EXPECT_EQ(m.widthRadio, SelectionSettingsModel::kUnits);
    EXPECT_EQ(m.cornerRadio, SelectionSettingsModel::kCornerSecond);
    EXPECT_EQ(m.endingRadio, SelectionSettingsModel::kEndingSecond);
    EXPECT_EQ(m.radius, 4);
    // The two settings are opposites: noSelectionCursor 1 in the record means changeCursor 0 in
    // the model.
    EXPECT_EQ(m.changeCursor, 0);
    EXPECT_FALSE(m.modified);
}

TEST_F(SelectionSettingsTest, RadiosStoreTheirOffsetAndTheRecordReadsItsFlags)
{
    // The number stored for a radio is not the flag it sets in the record: the units radio stores
    // 4 and sets bit 0x01, the second ending stores 2 and sets 0x04, the second corner stores 1
    // and sets 0x02.
    const struct {
        int radio;
        const char *value;
        int32_t stored;
        uint8_t flag;
    } cases[] = {
        {SelectionSettingsModel::kUnits, "Selected Line Width Units", 4, 0x01},
        {SelectionSettingsModel::kEndingSecond, "Selected Line Ending", 2, 0x04},
        {SelectionSettingsModel::kCornerSecond, "Selected Line Corner", 1, 0x02},
    };
    for (const auto &c : cases) {
        // A new page each round, so that modified is raised by this round's click and not left
        // over from the one before.
        CSelSettings page(&rec);
        auto *radio = DialogItemAs<QRadioButton>(&page, c.radio);
        ASSERT_NE(radio, nullptr) << c.radio;
        radio->click();
        EXPECT_TRUE(page.model().modified);
        page.Apply();
        EXPECT_EQ(storedNumber(c.value), c.stored) << c.value;
        EXPECT_TRUE(rec.selLineFlags & c.flag) << c.value;
    }
    // And back to the first radios: the flags clear.
    CSelSettings page(&rec);
    for (int id : {SelectionSettingsModel::kPixels, SelectionSettingsModel::kEndingFirst,
                   SelectionSettingsModel::kCornerFirst})
        DialogItemAs<QRadioButton>(&page, id)->click();
    page.Apply();
    EXPECT_EQ(storedNumber("Selected Line Width Units"), 0);
    // Compared as a whole, so all three bits have to be clear again after the one Apply.
    EXPECT_EQ(rec.selLineFlags, 0);
}

TEST_F(SelectionSettingsTest, EndingAndCornerRadiosShowTheirPictures)
{
    // These radios have no text: each pair must show two different pictures.
    CSelSettings page(&rec);
    // Draws the icon at the size the radio uses. A missing radio gives a null image, which the
    // isNull checks below report.
    const auto image = [&page](int id) {
        auto *radio = DialogItemAs<QRadioButton>(&page, id);
        return radio ? radio->icon().pixmap(radio->iconSize()).toImage() : QImage();
    };
    const std::pair<int, int> pairs[] = {
        {SelectionSettingsModel::kEndingFirst, SelectionSettingsModel::kEndingSecond},
        {SelectionSettingsModel::kCornerFirst, SelectionSettingsModel::kCornerSecond},
    };
    for (const auto &[first, second] : pairs) {
        const QImage a = image(first), b = image(second);
        ASSERT_FALSE(a.isNull()) << first;
        ASSERT_FALSE(b.isNull()) << second;
        EXPECT_NE(a, b) << first << " and " << second << " look alike";
        // Compares a point on the left half at mid height with the top right corner. In a 40 by 16
        // picture these are (10, 8) and (39, 0); equal colours there would mean that no line is
        // drawn at that point.
        EXPECT_NE(a.pixelColor(a.width() / 4, a.height() / 2), a.pixelColor(a.width() - 1, 0))
            << first << " shows no line";
    }
    EXPECT_TRUE(DialogItemAs<QRadioButton>(&page, SelectionSettingsModel::kPixels)->icon().isNull());
}

TEST_F(SelectionSettingsTest, LabelsNameTheirControls)
{
    // A label shows its "&" as a mnemonic only when it has a buddy;
    // without one the ampersand is printed.
    CSelSettings page(&rec);
    const struct {
        const char *label;
        int control;
    } cases[] = {{"Co&lor:", 1056}, {"&Style:", 1030}, {"&Width:", 1063}, {"&Radius:", 1055}};
    for (const auto &c : cases) {
        const QLabel *found = nullptr;
        // text() returns the label with its ampersand, so the table's strings are compared with
        // the ampersand in them.
        for (const QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == QString::fromLatin1(c.label))
                found = label;
        ASSERT_NE(found, nullptr) << c.label;
        EXPECT_EQ(found->buddy(), DialogItem(&page, c.control)) << c.label;
    }
}

TEST_F(SelectionSettingsTest, PageControlsReachTheRecordOnApply)
{
    CSelSettings page(&rec);
    page.resize(300, 400);
    auto *width = DialogItemAs<QSpinBox>(&page, 1063);
    auto *radius = DialogItemAs<QSpinBox>(&page, 1055);
    auto *picker = DialogItemAs<CLineStylePicker>(&page, 1030);
    auto *swatch = DialogItemAs<ColourSwatch>(&page, 1056);
    // The pointers are used without further checks from here on; 1033 and 1053 only have to exist.
    ASSERT_TRUE(width && radius && picker && swatch && DialogItem(&page, 1033) && DialogItem(&page, 1053));
    EXPECT_EQ(width->maximum(), 32767);
    EXPECT_EQ(radius->maximum(), 10);
    width->setValue(40);
    // One above the maximum: the spin box fits it to 10, the radius expected in the registry and
    // in pickRadius below.
    radius->setValue(11);
    picker->setCurrentIndex(5);
    // Called by hand after the index is set in code, to stand for the user's pick.
    picker->OnSelchange();
    DialogItemAs<QCheckBox>(&page, 1052)->setChecked(false);
    // Clearing this box ends as noSelectionCursor 1, while clearing 1052 ends as showSelectedNodes
    // 0.
    DialogItemAs<QCheckBox>(&page, 1051)->setChecked(false);

    // Fixes which points hit the swatch: (5, 5) lies inside 40 by 16, (100, 100) outside.
    swatch->resize(40, 16);
    // The chooser is given the new colour here too, but a cancel must leave swatch and model as
    // they were. This is the first of the two counted runs.
    answerColour(QColor(10, 20, 30), IDCANCEL);
    release(swatch, {5, 5});
    EXPECT_EQ(swatch->Colour(), page.model().colour);
    answerColour(QColor(10, 20, 30), IDOK);
    release(swatch, {100, 100}); // outside: no chooser
    EXPECT_EQ(chooserRuns, 1) << "a release outside the swatch opens nothing";
    release(swatch, {5, 5});
    EXPECT_EQ(chooserRuns, 2);
    EXPECT_EQ(swatch->Colour(), RGB(10, 20, 30));

    page.Apply();
    EXPECT_EQ(storedNumber("Selected Line Width"), 40);
    EXPECT_EQ(storedNumber("Sensible Region Radius"), 10);
    EXPECT_EQ(storedNumber("Selected Line Style"), 5) << "the style picked, as the picker shows it";
    EXPECT_EQ(storedNumber("Selected Line Color"), int32_t(RGB(10, 20, 30)));
    EXPECT_EQ(rec.selLineColor, RGB(10, 20, 30));
    EXPECT_EQ(rec.selLineWidth, 40);
    EXPECT_EQ(rec.selLineStyle, 5);
    EXPECT_EQ(rec.showSelectedNodes, 0);
    EXPECT_EQ(rec.gui->pickRadius, 10);
    EXPECT_EQ(rec.gui->noSelectionCursor, 1);
}

// The picker shows the style the selection is drawn with, and OK without a
// change keeps it: no shift by one at each apply. Every style can be
// picked, the solid style 0 among them; a stored number that is no style
// shows none and is kept until a style is picked.
TEST_F(SelectionSettingsTest, ThePickerShowsAndStoresTheDrawnStyle)
{
    // The picker takes 0 to 73 as styles; 74 and -3 lie just past either end or below it, so they
    // show -1 and are still kept.
    const struct {
        int32_t stored; // -12345: missing, the record's default 1
        long shown;
        int32_t kept;
    } cases[] = {{-12345, 1, 1}, {0, 0, 0}, {5, 5, 5}, {73, 73, 73}, {74, -1, 74}, {-3, -1, -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // The missing case has to stay first: nothing removes the stored value between rounds, and
        // each round ends by storing 0.
        if (c.stored != -12345)
            storeNumber("Selected Line Style", c.stored);
        // Brings the record in line with the registry before the page is built from it.
        WndRes_InitFromRegistry(&rec, 0);
        CSelSettings page(&rec);
        auto *picker = DialogItemAs<CLineStylePicker>(&page, 1030);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetStyle(), c.shown);
        DialogItemAs<QCheckBox>(&page, 1052)->toggle(); // a change elsewhere on the page
        // The second Apply starts from the result of the first, so a style that moved with each
        // one would show: 5 must still be 5 after both.
        for (int apply = 0; apply < 2; ++apply) {
            page.Apply();
            EXPECT_EQ(storedNumber("Selected Line Style"), c.kept) << "apply " << apply;
            EXPECT_EQ(rec.selLineStyle, c.kept);
        }
        // Picking also has to work from the state where no style is shown, as in the rounds for 74
        // and -3.
        picker->setCurrentIndex(0);
        picker->OnSelchange();
        page.Apply();
        EXPECT_EQ(storedNumber("Selected Line Style"), 0);
        EXPECT_EQ(rec.selLineStyle, 0) << "the solid style";
    }
}

// Stored values beyond the page's ranges are shown fitted to them; applying
// a change of another control writes them back as they were, and only a
// value the user changed is written as changed.
TEST_F(SelectionSettingsTest, ValuesLeftAsShownKeepWhatWasStored)
{
    struct Case {
        int32_t width, radius, style;
    };
    // Each row leaves the ranges: 40000 and 25 are shown as 32767 and 10, -4 and -1 both as 0,
    // INT32_MAX as 32767 and INT32_MIN as 0. None of the three style numbers is a style.
    const Case cases[] = {{40000, 25, 90}, {-4, -1, -2}, {INT32_MAX, INT32_MIN, 75}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.radius << " " << c.style);
        storeNumber("Selected Line Width", c.width);
        storeNumber("Sensible Region Radius", c.radius);
        storeNumber("Selected Line Style", c.style);
        {
            CSelSettings page(&rec);
            EXPECT_EQ(DialogItemAs<QSpinBox>(&page, 1063)->value(), std::clamp(c.width, 0, 32767));
            EXPECT_EQ(DialogItemAs<QSpinBox>(&page, 1055)->value(), std::clamp(c.radius, 0, 10));
            DialogItemAs<QRadioButton>(&page, SelectionSettingsModel::kUnits)->click();
            page.Apply();
            EXPECT_EQ(storedNumber("Selected Line Width"), c.width);
            EXPECT_EQ(storedNumber("Sensible Region Radius"), c.radius);
            EXPECT_EQ(storedNumber("Selected Line Style"), c.style);
            EXPECT_EQ(storedNumber("Selected Line Width Units"), 4) << "the change itself is written";
        }
        CSelSettings page(&rec);
        // 7 and 3 differ from every fitted value shown, so each call is a real change to its spin
        // box; the style is left alone and must keep its odd number.
        DialogItemAs<QSpinBox>(&page, 1063)->setValue(7);
        DialogItemAs<QSpinBox>(&page, 1055)->setValue(3);
        page.Apply();
        EXPECT_EQ(storedNumber("Selected Line Width"), 7);
        EXPECT_EQ(storedNumber("Sensible Region Radius"), 3);
        EXPECT_EQ(storedNumber("Selected Line Style"), c.style);
    }
}

TEST_F(SelectionSettingsTest, WithoutARecordNothingIsWritten)
{
    SelectionSettingsModel m(nullptr);
    // A negative width is raised to 0 even without a record.
    m.SetWidth(-5);
    EXPECT_EQ(m.width, 0);
    // An id that is none of the page's radios is refused.
    EXPECT_FALSE(m.SetRadio(1234));
    m.Apply(); // no key: nothing happens
    // Read through the fixture's own record, where this test has stored no width.
    EXPECT_EQ(storedNumber("Selected Line Width"), -12345);
}

} // namespace
