// The grid page's rules (counts and cell sizes following each other, the
// warning of a high resolution, corrected option fields) and its dialogs
// worked through the modal-dialog hook: options, Next> to the ranges page
// and back, Finish and Cancel.
#include "engine/presentation/grid/grid_wizard.h"

#include "engine/presentation/grid/grid_cells.h"

#include "engine/kernel/selection_list.h"

#include "engine/presentation/ranges_dialogs.h"
#include "engine/view/projection/projection_manager.h"
#include "platform/registry.h"
#include "platform/modal_dialog.h"
#include "tests/engine/presentation/grid/grid_fixture.h"
#include "tests/support/caption_fit.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/label_mnemonics.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

GridPageModel PageOver(int64_t width, int64_t height)
{
    GridPageModel m;
    m.width = width;
    m.height = height;
    m.dx = m.dy = 10;
    m.countsFromExtent();
    return m;
}

// One press of an up-down beside a number field: the text typed first (null:
// as the dialog shows it), the arrow (+1 up, -1 down) and the text shown
// after it. The field counts as edited when the press changed it.
struct UpDownStep {
    int field, upDown;
    const char *start;
    int arrow;
    const char *shown;
};

// Presses each up-down in turn; false when a control is missing. What was
// typed stays marked as typed.
bool PressUpDowns(QDialog &dialog, const std::vector<UpDownStep> &steps)
{
    for (const UpDownStep &step : steps) {
        SCOPED_TRACE(step.shown);
        auto *field = DialogItemAs<QLineEdit>(&dialog, step.field);
        auto *upDown = DialogItemAs<QScrollBar>(&dialog, step.upDown);
        EXPECT_TRUE(field && upDown);
        if (!field || !upDown)
            return false;
        if (step.start)
            field->setText(step.start);
        field->setModified(false);
        upDown->setValue(step.arrow > 0 ? upDown->minimum() : upDown->maximum());
        EXPECT_EQ(field->text(), step.shown);
        EXPECT_EQ(field->isModified(), !step.start || std::string(step.start) != step.shown);
        if (step.start)
            field->setModified(true);
    }
    return true;
}

TEST(GridPage, CountsAndSpacingFollowEachOther)
{
    GridPageModel m = PageOver(1000, 500);
    EXPECT_EQ(m.columns, 100);
    EXPECT_EQ(m.rows, 50);
    EXPECT_EQ(m.ColumnsEdited("40"), "");
    EXPECT_EQ(m.dx, 25.0);
    EXPECT_EQ(m.DyEdited("30"), "");
    EXPECT_EQ(m.rows, 16);
    m.decimal = ',';
    EXPECT_EQ(m.DxEdited("12,5"), "");
    EXPECT_EQ(m.columns, 80);
    EXPECT_EQ(m.DyEdited(" 25 "), "");
    EXPECT_EQ(m.rows, 20);
    EXPECT_EQ(m.DyEdited("30"), "");
    // Refused: the value stays, the message names the field.
    struct Bad {
        std::string (GridPageModel::*edit)(const std::string &);
        const char *text;
        const char *field;
    } bad[] = {{&GridPageModel::DxEdited, "0", "Dx"},
               {&GridPageModel::DxEdited, "-1", "Dx"},
               {&GridPageModel::DxEdited, "nan", "Dx"},
               {&GridPageModel::DxEdited, "abc", "Dx"},
               {&GridPageModel::DyEdited, "0", "Dy"},
               {&GridPageModel::DxEdited, "0,00001", "Dx"},
               {&GridPageModel::ColumnsEdited, "0", "X"},
               {&GridPageModel::ColumnsEdited, "2000000", "X"},
               {&GridPageModel::RowsEdited, "-3", "Y"},
               {&GridPageModel::RowsEdited, "seven", "Y"},
               // Typing slips are no spacing, not their leading digits.
               {&GridPageModel::DxEdited, "12x", "Dx"},
               {&GridPageModel::DyEdited, "12,5,0", "Dy"},
               {&GridPageModel::DxEdited, "1 2", "Dx"},
               {&GridPageModel::DyEdited, "", "Dy"}};
    for (const Bad &b : bad) {
        const GridPageModel before = m;
        const std::string message = (m.*b.edit)(b.text);
        EXPECT_NE(message.find(std::string("in ") + b.field + "."), std::string::npos)
            << b.text << ": " << message;
        EXPECT_EQ(m.columns, before.columns) << b.text;
        EXPECT_EQ(m.rows, before.rows) << b.text;
        EXPECT_EQ(m.dx, before.dx) << b.text;
        EXPECT_EQ(m.dy, before.dy) << b.text;
    }
    // Apply to: the counts follow the new extent, or go to 0 without one.
    m.collect = [](int32_t applyTo, int64_t *w, int64_t *h) {
        *w = 200;
        *h = 100;
        return applyTo != 2;
    };
    m.ApplyToChanged(1);
    EXPECT_EQ(m.columns, 16); // 200 / 12.5
    EXPECT_EQ(m.rows, 3);     // 100 / 30
    m.ApplyToChanged(2);
    EXPECT_EQ(m.columns, 0);
    EXPECT_EQ(m.dx, 0.0);
    bool horizontal = false;
    EXPECT_EQ(m.SpacingUnset(&horizontal), GridSpacingMessage(true));
    EXPECT_TRUE(horizontal);
    // Back over an area: the spacings set aside return, and the counts
    // follow them, not a spacing of 0.
    m.ApplyToChanged(0);
    EXPECT_EQ(m.dx, 12.5);
    EXPECT_EQ(m.dy, 30.0);
    EXPECT_EQ(m.columns, 16);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.SpacingUnset(&horizontal), "");
    // A spacing typed over the empty area is the one taken back over an area.
    m.ApplyToChanged(2);
    EXPECT_EQ(m.DyEdited("25"), "");
    EXPECT_EQ(m.SpacingUnset(&horizontal), GridSpacingMessage(true));
    m.ApplyToChanged(1);
    EXPECT_EQ(m.dx, 12.5);
    EXPECT_EQ(m.dy, 25.0);
    EXPECT_EQ(m.rows, 4);
}

TEST(GridPage, HighResolutionWarningAndOptionCorrections)
{
    struct Size {
        int64_t width, height;
        bool warn;
    } sizes[] = {{2010, 2000, true}, {2000, 2000, false}, {2000, 2010, true}, {100, 100, false}};
    for (const Size &s : sizes)
        EXPECT_EQ(PageOver(s.width, s.height).HighResolution(), s.warn) << s.width << " x " << s.height;

    struct Field {
        bool (*rule)(std::string *);
        const char *text;
        bool accepted;
        const char *after;
    } fields[] = {{CorrectPower, "3", true, "3"},        {CorrectPower, "0", true, "0"},
                  {CorrectPower, "-1", false, "1"},      {CorrectPower, "x", false, "1"},
                  {CorrectPower, "6", false, "5"},       {CorrectNeighbours, "25", true, "25"},
                  {CorrectNeighbours, "-2", false, "1"}, {CorrectNeighbours, "", false, "1"}};
    for (const Field &f : fields) {
        std::string text = f.text;
        EXPECT_EQ(f.rule(&text), f.accepted) << f.text;
        EXPECT_EQ(text, f.after) << f.text;
    }
}

class GridWizardTest : public GridPresTest {
protected:
    // A grid descriptor with its defaults over the clipboard's samples.
    OBJHANDLE defaultedGrid()
    {
        EXPECT_TRUE(ClipboardContent::PutText(kSamples));
        const OBJHANDLE d = gridDescr();
        GridDefaults(window, d);
        return d;
    }
    // The grid's wizard run with Acquire and then Finish pressed on the
    // grid's page; what the wizard returns.
    int acquireAndFinish(OBJHANDLE d)
    {
        SetModalDialogHook([](QDialog &dialog, int id) {
            if (id == kGridPageTemplate) {
                DialogItemAs<QPushButton>(&dialog, kGridAcquire)->click();
                DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
            }
            return dialog.result();
        });
        const int r = GridWizard(window, d);
        SetModalDialogHook({});
        return r;
    }
    void TearDown() override
    {
        SetModalDialogHook({});
        GridPresTest::TearDown();
    }
};

TEST_F(GridWizardTest, OptionDialogsTakeTheirFields)
{
    SetModalDialogHook([](QDialog &dialog, int id) {
        if (id == kKrigingOptionsTemplate)
            DialogItemAs<QComboBox>(&dialog, kKrigingModelList)->setCurrentIndex(2);
        if (id == kDistanceOptionsTemplate) {
            DialogItemAs<QRadioButton>(&dialog, kDuplicatesFirst + 3)->setChecked(true);
            DialogItemAs<QRadioButton>(&dialog, kLimitedPoints)->setChecked(true);
            DialogItemAs<QLineEdit>(&dialog, kNeighboursEdit)->setText("12");
            DialogItemAs<QLineEdit>(&dialog, kPowerEdit)->setText("9"); // corrected to 5
        }
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    int32_t model = 0, limit = 0, power = 2, duplicates = 0;
    EXPECT_EQ(KrigingOptionsRun(nullptr, &model), 1);
    EXPECT_EQ(model, GRID_VARIOGRAM_SPHERICAL);
    EXPECT_EQ(DistanceOptionsRun(nullptr, &limit, &power, &duplicates), 1);
    EXPECT_EQ(limit, 12);
    EXPECT_EQ(power, 5);
    EXPECT_EQ(duplicates, GRID_DUPLICATES_SUM);
    // All data points: no limit. Cancel keeps everything.
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QRadioButton>(&dialog, kAllPoints)->setChecked(true);
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    EXPECT_EQ(DistanceOptionsRun(nullptr, &limit, &power, &duplicates), 1);
    EXPECT_EQ(limit, 0);
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QPushButton>(&dialog, IDCANCEL)->click();
        return dialog.result();
    });
    EXPECT_EQ(KrigingOptionsRun(nullptr, &model), 2);
    EXPECT_EQ(model, GRID_VARIOGRAM_SPHERICAL);
}

// Enter in a field is the page's Finish (its OK), taking what was typed,
// and the options dialogs' OK: no other button of theirs is pressed.
TEST_F(GridWizardTest, EnterInAFieldFinishesThePageAndConfirmsTheOptions)
{
    ClipboardContent clip;
    const OBJHANDLE d = defaultedGrid();
    std::vector<int> pages;
    const auto enterIn = [](QDialog &dialog, int field, const char *text) {
        dialog.show();
        // Shown, no caption of the page is cut short or prints its
        // ampersand.
        const QStringList cut = CaptionsCutShort(dialog), printing = LabelsPrintingTheirAmpersand(dialog);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(printing.isEmpty()) << printing.join(QStringLiteral(", ")).toStdString();
        auto *edit = DialogItemAs<QLineEdit>(&dialog, field);
        EXPECT_NE(edit, nullptr) << field;
        if (edit) {
            edit->setFocus();
            edit->setText(QString::fromLatin1(text));
            edit->setModified(true);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        return id == kGridPageTemplate ? enterIn(dialog, kGridDx, "20") : WIZ_CANCEL;
    });
    EXPECT_EQ(GridWizard(window, d), WIZ_FINISH);
    EXPECT_EQ(pages, std::vector<int>{kGridPageTemplate});
    EXPECT_DOUBLE_EQ(GridEngineFind(window, d)->dx, 20.0);

    SetModalDialogHook([&](QDialog &dialog, int) { return enterIn(dialog, kNeighboursEdit, "7"); });
    int32_t limit = 3, power = 2, duplicates = 0;
    EXPECT_EQ(DistanceOptionsRun(nullptr, &limit, &power, &duplicates), 1);
    EXPECT_EQ(limit, 7);
}

// The option dialog's up-downs: the power steps within 0 to 5, the number
// of neighbours within 0 to 999 and only while a limit is chosen.
TEST_F(GridWizardTest, TheOptionUpDownsStepWithinTheirRanges)
{
    const std::vector<UpDownStep> steps = {
        {kPowerEdit, kPowerUpDown, nullptr, +1, "3"},
        {kPowerEdit, kPowerUpDown, "5", +1, "5"},
        {kPowerEdit, kPowerUpDown, "0", -1, "0"},
        {kPowerEdit, kPowerUpDown, "3", +1, "4"},
        {kNeighboursEdit, kNeighboursUpDown, nullptr, -1, "11"},
        {kNeighboursEdit, kNeighboursUpDown, "999", +1, "999"},
        {kNeighboursEdit, kNeighboursUpDown, "40", +1, "41"},
    };
    bool limitFollowsChoice = false;
    SetModalDialogHook([&](QDialog &dialog, int) {
        if (!PressUpDowns(dialog, steps))
            return int(IDCANCEL);
        auto *nearUpDown = DialogItem(&dialog, kNeighboursUpDown);
        DialogItemAs<QRadioButton>(&dialog, kAllPoints)->setChecked(true);
        const bool offWithAll = !nearUpDown->isEnabled();
        DialogItemAs<QRadioButton>(&dialog, kLimitedPoints)->setChecked(true);
        limitFollowsChoice = offWithAll && nearUpDown->isEnabled();
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    int32_t limit = 12, power = 2, duplicates = 0;
    EXPECT_EQ(DistanceOptionsRun(nullptr, &limit, &power, &duplicates), 1);
    EXPECT_EQ(power, 4);
    EXPECT_EQ(limit, 41);
    EXPECT_TRUE(limitFollowsChoice);
}

TEST_F(GridWizardTest, NextGoesToTheRangesPageAndBackThenFinishSetsTheEngine)
{
    ClipboardContent clip;
    const OBJHANDLE d = defaultedGrid();
    std::vector<int> pages;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        if (id == kRangesPageTemplate) {
            DialogItemAs<QPushButton>(&dialog, WIZ_BACK)->click();
        } else if (pages.size() == 1) {
            EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridColumns)->text(), "14");
            EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridDx)->text(), "10.00");
            DialogItemAs<QComboBox>(&dialog, kGridMethod)->setCurrentIndex(1);
            auto *x = DialogItemAs<QLineEdit>(&dialog, kGridColumns);
            x->setText("7");
            x->setModified(true);
            Q_EMIT x->editingFinished();
            EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridDx)->text(), "20.00");
            DialogItemAs<QPushButton>(&dialog, kGridNext)->click();
        } else {
            DialogItemAs<QLineEdit>(&dialog, kGridName)
                ->setText(QString::fromUtf8("rain \u2013 \u20ac")); // Windows-1252 0x96 0x80
            DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        }
        return dialog.result();
    });
    EXPECT_EQ(GridWizard(window, d), WIZ_FINISH);
    EXPECT_EQ(pages, (std::vector<int>{kGridPageTemplate, kRangesPageTemplate, kGridPageTemplate}));
    const GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->method, GRID_METHOD_KRIGING);
    EXPECT_EQ(e->columns, 7);
    EXPECT_EQ(e->dx, 20.0);
    EXPECT_EQ(e->recompute, 1);
    EXPECT_EQ(block(d).columns, 7);
    EXPECT_EQ(block(d).method, GRID_METHOD_KRIGING);
    char name[128] = {};
    P_GetName(kernel(), d, name, sizeof name);
    EXPECT_STREQ(name, "rain \x96 \x80");
    char method[32] = {};
    ASSERT_TRUE(m_RegValueGet("Presentations", "Method", method, sizeof method));
    EXPECT_STREQ(method, "Kriging");
    // Made from the page's choices: kriging over 7 x 6 cells.
    ASSERT_EQ(MakePresentation(window, d), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(block(d).columns, 7);
    EXPECT_EQ(block(d).valuesPresent, 1u);
}

// Fields typed one after another and Finish pressed without leaving any of
// them (no edit taken at a loss of focus): each edit is taken, in the
// page's order, none overwritten by the taking of another.
TEST_F(GridWizardTest, EditsOfSeveralFieldsAreAllTakenAtFinish)
{
    ClipboardContent clip;
    struct Case {
        const char *what;
        std::vector<std::pair<int, const char *>> typed;
        double dx, dy;
        int32_t columns, rows;
    };
    // The fixture's extent is 140 x 60 (14 x 6 cells of 10).
    const Case cases[] = {
        {"both spacings", {{kGridDx, "20"}, {kGridDy, "15"}}, 20, 15, 7, 4},
        {"a spacing and the other count", {{kGridDx, "35"}, {kGridRows, "3"}}, 35, 20, 4, 3},
        {"both counts", {{kGridColumns, "28"}, {kGridRows, "12"}}, 5, 5, 28, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE d = defaultedGrid();
        SetModalDialogHook([&](QDialog &dialog, int) {
            for (const auto &[id, text] : c.typed) {
                auto *field = DialogItemAs<QLineEdit>(&dialog, id);
                field->setText(text);
                field->setModified(true);
            }
            DialogItemAs<QPushButton>(&dialog, IDOK)->click();
            return dialog.result();
        });
        ASSERT_EQ(GridWizard(window, d), WIZ_FINISH);
        const GridEngine *e = GridEngineFind(window, d);
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(e->dx, c.dx);
        EXPECT_DOUBLE_EQ(e->dy, c.dy);
        EXPECT_EQ(e->columns, c.columns);
        EXPECT_EQ(e->rows, c.rows);
        EXPECT_TRUE(messages.empty());
    }
}

// The up-downs beside X and Y step the counts by one within 0 to 500 and
// mark them edited, so that Finish takes the count and its spacing.
TEST_F(GridWizardTest, TheCountUpDownsStepWithinTheirRange)
{
    ClipboardContent clip;
    // The fixture's extent is 140 x 60 (14 x 6 cells of 10).
    const std::vector<UpDownStep> steps = {
        {kGridColumns, kGridColumnsUpDown, nullptr, +1, "15"},
        {kGridColumns, kGridColumnsUpDown, nullptr, -1, "14"},
        {kGridColumns, kGridColumnsUpDown, "500", +1, "500"},
        {kGridColumns, kGridColumnsUpDown, "0", -1, "0"},
        {kGridColumns, kGridColumnsUpDown, "27", +1, "28"},
        {kGridRows, kGridRowsUpDown, nullptr, -1, "5"},
        {kGridRows, kGridRowsUpDown, nullptr, -1, "4"},
    };
    const OBJHANDLE d = defaultedGrid();
    SetModalDialogHook([&](QDialog &dialog, int) {
        if (!PressUpDowns(dialog, steps))
            return int(IDCANCEL);
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    ASSERT_EQ(GridWizard(window, d), WIZ_FINISH);
    const GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->columns, 28);
    EXPECT_EQ(e->rows, 4);
    EXPECT_DOUBLE_EQ(e->dx, 5.0);
    EXPECT_DOUBLE_EQ(e->dy, 15.0);
    EXPECT_TRUE(messages.empty());
}

// The page opens on the grid's own counts: a count typed earlier comes back
// as typed, although the extent divided by its spacing falls just short of
// it, and Finish without a change leaves the grid as it was computed.
TEST_F(GridWizardTest, AReopenedPageShowsTheTypedCountsAndFinishKeepsTheGrid)
{
    ClipboardContent clip;
    const OBJHANDLE d = defaultedGrid();
    // The fixture's extent is 140 x 60: 13 columns of 140 / 13 and 29 rows
    // of 60 / 29, where 140 / (140 / 13) and 60 / (60 / 29) fall just short
    // of 13 and 29.
    SetModalDialogHook([](QDialog &dialog, int) {
        for (const auto &[id, text] : {std::pair{kGridColumns, "13"}, std::pair{kGridRows, "29"}}) {
            auto *field = DialogItemAs<QLineEdit>(&dialog, id);
            field->setText(text);
            field->setModified(true);
        }
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    ASSERT_EQ(GridWizard(window, d), WIZ_FINISH);
    ASSERT_EQ(MakePresentation(window, d), 1);
    GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->columns, 13);
    ASSERT_EQ(e->rows, 29);
    ASSERT_LT(140 / e->dx, 13.0);
    ASSERT_EQ(e->recompute, 0);
    const GridTypeBlock before = block(d);

    SetModalDialogHook([](QDialog &dialog, int) {
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridColumns)->text(), "13");
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridRows)->text(), "29");
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    ASSERT_EQ(GridWizard(window, d), WIZ_FINISH);
    EXPECT_EQ(e->columns, 13);
    EXPECT_EQ(e->rows, 29);
    EXPECT_EQ(e->recompute, 0) << "nothing changed: nothing to compute again";
    const GridTypeBlock after = block(d);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridWizardTest, CancelKeepsTheEngineAndHighResolutionWarns)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    m_RegValueSet("Presentations", "m_dDX", 0.3);
    m_RegValueSet("Presentations", "m_dDY", 0.3); // 466 x 200 cells
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QComboBox>(&dialog, kGridMethod)->setCurrentIndex(1);
        DialogItemAs<QPushButton>(&dialog, IDCANCEL)->click();
        return dialog.result();
    });
    EXPECT_EQ(GridWizard(window, d), WIZ_CANCEL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kGridHighResolution);
    EXPECT_EQ(GridEngineFind(window, d)->method, GRID_METHOD_INVERSE_DISTANCE);
    // No grid block at all: the page is not shown.
    EXPECT_EQ(GridWizard(window, CreatePresDescr(kernel(), PRES_RANGES, "r")), 0);
}

// Escape, Cancel and the close box with a number typed in a field: the
// field is neither taken nor refused (no box while the user cancels), and the
// grid keeps its cell size. Focus gone to Cancel without a click keeps the
// typed number pending, so that Finish then takes it.
TEST_F(GridWizardTest, LeavingByCancelTakesAndRefusesNoField)
{
    ClipboardContent clip;
    enum class Leave { Escape, CancelClick, CloseBox, CancelFocusThenFinish };
    struct Case {
        const char *what;
        int field;
        const char *typed;
        Leave leave;
        int result;
        double dx;
    };
    const Case cases[] = {
        {"zero spacing, Escape", kGridDx, "0", Leave::Escape, WIZ_CANCEL, 10},
        {"zero spacing, Cancel", kGridDx, "0", Leave::CancelClick, WIZ_CANCEL, 10},
        {"zero spacing, close box", kGridDx, "0", Leave::CloseBox, WIZ_CANCEL, 10},
        {"wrong count, Cancel", kGridColumns, "7x", Leave::CancelClick, WIZ_CANCEL, 10},
        {"new spacing, Escape", kGridDx, "20", Leave::Escape, WIZ_CANCEL, 10},
        {"new count, Cancel focused, then Finish", kGridColumns, "7", Leave::CancelFocusThenFinish,
         WIZ_FINISH, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE d = defaultedGrid();
        messages.clear();
        SetModalDialogHook([&](QDialog &dialog, int) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            auto *field = DialogItemAs<QLineEdit>(&dialog, c.field);
            auto *cancel = DialogItemAs<QPushButton>(&dialog, IDCANCEL);
            field->setFocus();
            EXPECT_TRUE(field->hasFocus());
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            switch (c.leave) {
            case Leave::Escape:
                QTest::keyClick(field, Qt::Key_Escape);
                break;
            case Leave::CancelClick:
                QTest::mouseClick(cancel, Qt::LeftButton);
                break;
            case Leave::CloseBox:
                dialog.close();
                break;
            case Leave::CancelFocusThenFinish:
                cancel->setFocus();
                EXPECT_TRUE(messages.empty());
                DialogItemAs<QPushButton>(&dialog, IDOK)->click();
                break;
            }
            // The focus leaving the hidden page reaches the field through
            // events already queued.
            QCoreApplication::processEvents();
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });
        EXPECT_EQ(GridWizard(window, d), c.result);
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_DOUBLE_EQ(GridEngineFind(window, d)->dx, c.dx);
    }
}

// A spacing or count the page refuses, confirmed from its field with Enter
// or left with Tab: the box comes once (the focus it takes from the field, as
// the window system gives it to the box, is no leaving of the field, and the
// Finish that Enter presses does not refuse the same text again), and the
// page stays with the focus on the field and its text chosen for correcting.
TEST_F(GridWizardTest, ARefusedFieldIsToldOnceAndKeepsTheFocus)
{
    ClipboardContent clip;
    struct Case {
        const char *what;
        int field;
        const char *typed;
        Qt::Key key;
    } const cases[] = {
        {"zero dx, Enter", kGridDx, "0", Qt::Key_Return},
        {"zero dx, Tab", kGridDx, "0", Qt::Key_Tab},
        {"negative dy, Enter", kGridDy, "-5", Qt::Key_Return},
        {"negative dy, Tab", kGridDy, "-5", Qt::Key_Tab},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE d = defaultedGrid();
        int boxes = 0;
        const MessageBoxHook before = SetMessageBoxHook([&](const MessageBoxRequest &) {
            ++boxes;
            if (QWidget *focused = QApplication::focusWidget()) {
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(focused, &out);
            }
            return IDOK;
        });
        SetModalDialogHook([&](QDialog &dialog, int id) {
            if (id != kGridPageTemplate)
                return WIZ_CANCEL;
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            auto *field = DialogItemAs<QLineEdit>(&dialog, c.field);
            if (!field) {
                ADD_FAILURE() << "no field";
                return WIZ_CANCEL;
            }
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::keyClick(QApplication::focusWidget(), c.key);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes, 1);
            EXPECT_TRUE(dialog.isVisible()) << "the page ended on a refused field";
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed));
            // Corrected, the field is taken and the page finishes.
            QTest::keyClicks(field, QStringLiteral("20"));
            QTest::keyClick(field, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes, 1);
            const int result = dialog.result();
            dialog.hide();
            return result;
        });
        EXPECT_EQ(GridWizard(window, d), WIZ_FINISH);
        SetMessageBoxHook(before);
        const GridEngine *engine = GridEngineFind(window, d);
        ASSERT_TRUE(engine);
        EXPECT_DOUBLE_EQ(c.field == kGridDx ? engine->dx : engine->dy, 20.0);
    }
}

// "Selected Objects" with nothing selected is an area without objects: the
// spacings show 0, and neither Finish, Next> nor Back ends the page with a
// spacing of 0 (the engine and the stored settings would take it). Back over
// the whole map, the spacings and counts are those of before.
TEST_F(GridWizardTest, NoSpacingOfZeroLeavesThePage)
{
    ClipboardContent clip;
    const OBJHANDLE d = defaultedGrid();
    std::vector<int> refusedBy;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        if (id != kGridPageTemplate)
            return WIZ_CANCEL;
        auto *list = DialogItemAs<QComboBox>(&dialog, kGridApplyTo);
        auto *dx = DialogItemAs<QLineEdit>(&dialog, kGridDx);
        list->setCurrentIndex(GRID_APPLY_SELECTED);
        Q_EMIT list->activated(GRID_APPLY_SELECTED);
        EXPECT_EQ(dx->text(), "0.00");
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridColumns)->text(), "0");
        for (const int button : {int(IDOK), kGridNext, kGridBack}) {
            const size_t told = messages.size();
            DialogItemAs<QPushButton>(&dialog, button)->click();
            if (dialog.result() == 0 && messages.size() == told + 1 &&
                messages.back() == GridSpacingMessage(true))
                refusedBy.push_back(button);
        }
        list->setCurrentIndex(GRID_APPLY_ENTIRE_MAP);
        Q_EMIT list->activated(GRID_APPLY_ENTIRE_MAP);
        EXPECT_EQ(dx->text(), "10.00");
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridColumns)->text(), "14");
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    EXPECT_EQ(GridWizard(window, d), WIZ_FINISH);
    SetModalDialogHook({});
    EXPECT_EQ(refusedBy, (std::vector<int>{IDOK, kGridNext, kGridBack}));
    const GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dx, 10.0);
    EXPECT_EQ(e->dy, 10.0);
    EXPECT_EQ(e->columns, 14);
    EXPECT_EQ(block(d).columns, 14);
    double stored = 0;
    ASSERT_TRUE(m_RegValueGet("Presentations", "m_dDX", &stored));
    EXPECT_EQ(stored, 10.0);
}

TEST_F(GridWizardTest, HelpIsAskedFromTheButtonAndFromF1)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    const std::vector<LPARAM> topics =
        HelpTopicsAsked(window, kGridHelp, kGridName, [&] { EXPECT_EQ(GridWizard(window, d), WIZ_CANCEL); });
    EXPECT_EQ(topics, (std::vector<LPARAM>{kGridPageTemplate, kGridPageTemplate}));
}

} // namespace

namespace {

// The whole walk through the presentation wizard's kind page for a grid:
// the projection step (finished without a scheme), the grid page's Finish,
// and the grid made.
TEST_F(GridWizardTest, KindWizardWalksTheProjectionStepAndTheGridPage)
{
    ClipboardContent clip;
    const OBJHANDLE d = defaultedGrid();
    std::vector<int> pages;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        const int button = id == kGridPageTemplate ? IDOK : 1193; // the projection wizard's Finish
        if (auto *b = DialogItemAs<QPushButton>(&dialog, button))
            b->click();
        return dialog.result();
    });
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back(), kGridPageTemplate);
    EXPECT_EQ(pages.front(), 168);
    ASSERT_EQ(MakePresentation(window, d), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(block(d).valuesPresent, 1u);
    // Cancel in the projection step ends the kind page with Cancel.
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QPushButton>(&dialog, IDCANCEL)->click();
        return dialog.result();
    });
    EXPECT_EQ(PresKindWizard(window, gridDescr()), WIZ_CANCEL);
}

} // namespace

namespace {

// Samples of a lattice as clipboard rows: x, y and value in the order given.
std::string LatticeRows(const std::vector<GridSample> &samples)
{
    std::string rows;
    for (const GridSample &s : samples)
        rows += std::to_string(int(s.x)) + "\t" + std::to_string(int(s.y)) + "\t" +
                std::to_string(int(s.value)) + "\r\n";
    return rows;
}

TEST_F(GridWizardTest, LatticesAreAcquiredAlongEitherAxis)
{
    ClipboardContent clip;
    // 4 columns x 3 rows, the value of (i, j) being 1 + i + 4 j.
    std::vector<GridSample> byX, byY, downward;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            byX.push_back({20.0 + 20 * i, 20.0 + 20 * j, 1.0 + i + 4 * j});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            byY.push_back({20.0 + 20 * i, 20.0 + 20 * j, 1.0 + i + 4 * j});
    for (int j = 2; j >= 0; --j)
        for (int i = 0; i < 4; ++i)
            downward.push_back({20.0 + 20 * i, 20.0 + 20 * j, 1.0 + i + 4 * j});
    for (const auto *lattice : {&byX, &byY, &downward}) {
        ASSERT_TRUE(ClipboardContent::PutText(LatticeRows(*lattice)));
        const OBJHANDLE d = gridDescr();
        GridDefaults(window, d);
        GridEngine *e = GridEngineFind(window, d);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(GridAcquireLattice(*e, nullptr));
        EXPECT_EQ(e->columns, 4);
        EXPECT_EQ(e->rows, 3);
        EXPECT_EQ(e->dx, 20.0);
        EXPECT_EQ(e->dy, 20.0);
        EXPECT_EQ(e->extent.x1, 10);
        EXPECT_EQ(e->extent.y2, 70);
        ASSERT_EQ(e->values.size(), 12u);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e->values[size_t(j * 4 + i)], 1.0 + i + 4 * j) << i << "," << j;
        EXPECT_EQ(e->ranges.lowest, 1.0);
        EXPECT_EQ(e->ranges.highest, 12.0);
        EXPECT_EQ(e->acquired, 1);
    }
    EXPECT_TRUE(messages.empty());
    // A run of two, or fewer than three samples: "Too few columns",
    // reported for the page to show; a first pair at one place: refused
    // without a word; samples that cannot be read, runs that do not repeat
    // the first one's places, or do not fill whole runs: refused with the
    // reason, no values taken and the grid's value range kept.
    const std::string irregular =
        "The samples do not form a regular lattice: each row of samples must repeat "
        "the places of the first at equal steps, and every row must be whole.";
    struct Bad {
        const char *rows;
        std::string message;
    } bad[] = {
        {"0\t0\t1\r\n10\t0\t2\r\n50\t0\t3\r\n60\t0\t4\r\n", "Too few columns"},
        {"0\t0\t1\r\n10\t0\t2\r\n", "Too few columns"},
        {"5\t5\t1\r\n5\t5\t2\r\n9\t9\t3\r\n", ""},
        {"0\t0\t1\r\n10\t0\t2\r\n20\t0\tmany\r\n",
         "The sample in row 3 cannot be read: \"20\", \"0\", \"many\"."},
        // a sample beyond the last whole run
        {"0\t0\t1\r\n10\t0\t2\r\n20\t0\t3\r\n0\t10\t4\r\n10\t10\t5\r\n20\t10\t6\r\n0\t20\t7\r\n", irregular},
        // the second run shifted along
        {"0\t0\t1\r\n10\t0\t2\r\n20\t0\t3\r\n5\t10\t4\r\n15\t10\t5\r\n25\t10\t6\r\n", irregular},
        // a run that does not keep one place across
        {"0\t0\t1\r\n10\t0\t2\r\n20\t0\t3\r\n0\t10\t4\r\n10\t13\t5\r\n20\t10\t6\r\n", irregular},
        // runs at one place across
        {"0\t0\t1\r\n10\t0\t2\r\n20\t0\t3\r\n0\t0\t4\r\n10\t0\t5\r\n20\t0\t6\r\n", irregular},
        // runs at unequal steps across (0, 10, 30), along y first
        {"0\t0\t1\r\n0\t10\t2\r\n0\t20\t3\r\n10\t0\t4\r\n10\t10\t5\r\n10\t20\t6\r\n"
         "30\t0\t7\r\n30\t10\t8\r\n30\t20\t9\r\n",
         irregular},
    };
    for (const Bad &b : bad) {
        messages.clear();
        ASSERT_TRUE(ClipboardContent::PutText(b.rows));
        const OBJHANDLE d = gridDescr();
        GridDefaults(window, d);
        GridEngine *e = GridEngineFind(window, d);
        const int32_t columns = e->columns;
        // The range of a grid computed before.
        e->ranges.lowest = 2.0;
        e->ranges.highest = 9.0;
        FailureReport failure;
        EXPECT_FALSE(GridAcquireLattice(*e, &failure)) << b.rows;
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(failure.text, b.message) << b.rows;
        EXPECT_EQ(e->acquired, 0) << b.rows;
        EXPECT_EQ(e->columns, columns) << b.rows;
        EXPECT_EQ(e->ranges.lowest, 2.0) << b.rows;
        EXPECT_EQ(e->ranges.highest, 9.0) << b.rows;
        if (!b.message.empty()) {
            EXPECT_EQ(failure.caption, std::nullopt);
            EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONSTOP));
        }
    }
    // A lattice taken clears the report it is given.
    ASSERT_TRUE(ClipboardContent::PutText(LatticeRows(byX)));
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    FailureReport failure{"Too few columns", std::nullopt, MB_OK};
    ASSERT_TRUE(GridAcquireLattice(*GridEngineFind(window, d), &failure));
    EXPECT_FALSE(failure);
}

// The grid page's acquire button shows the refusal over the map once and
// stays in the computing mode.
TEST_F(GridWizardTest, TheGridPageShowsWhyALatticeWasRefused)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("0\t0\t1\r\n10\t0\t2\r\n50\t0\t3\r\n60\t0\t4\r\n"));
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    std::vector<HWND> owners;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        messages.push_back(r.text);
        owners.push_back(r.owner);
        EXPECT_EQ(r.caption, "Error"); // the default caption
        EXPECT_EQ(r.type, UINT(MB_OK | MB_ICONSTOP));
        return IDOK;
    });
    SetModalDialogHook([&](QDialog &dialog, int) {
        auto *acquire = DialogItemAs<QPushButton>(&dialog, kGridAcquire);
        const QString label = acquire->text();
        acquire->click();
        EXPECT_EQ(messages, std::vector<std::string>{"Too few columns"});
        EXPECT_EQ(acquire->text(), label) << "the button still acquires";
        EXPECT_TRUE(DialogItem(&dialog, kGridMethod)->isEnabled());
        DialogItemAs<QPushButton>(&dialog, IDCANCEL)->click();
        return dialog.result();
    });
    EXPECT_EQ(GridWizard(window, d), WIZ_CANCEL);
    SetMessageBoxHook(previous);
    EXPECT_EQ(messages, std::vector<std::string>{"Too few columns"});
    EXPECT_EQ(owners, std::vector<HWND>{window});
    EXPECT_EQ(GridEngineFind(window, d)->acquired, 0);
}

// A computed grid's page reopened over its samples, which form no lattice:
// Acquire is refused, and Finish keeps the grid as it was computed, its
// value range and its cells in their classes' colours.
TEST_F(GridWizardTest, ARefusedLatticeLeavesTheComputedGridAsItWas)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    const GridTypeBlock before = block(d);
    ASSERT_LT(before.ranges.lowest, before.ranges.highest);
    const QImage painted = paint();
    ASSERT_EQ(acquireAndFinish(d), WIZ_FINISH);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The samples do not form a regular lattice", 0), 0u) << messages[0];
    GridActualize(window, d); // as the wizard does after Finish
    const GridTypeBlock after = block(d);
    EXPECT_EQ(after.ranges.lowest, before.ranges.lowest);
    EXPECT_EQ(after.ranges.highest, before.ranges.highest);
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_TRUE(paint() == painted) << "the refused lattice changed the grid's picture";
}

// The samples changed since the grid was computed, and still no lattice:
// the refused Acquire does not take them as the grid's own, so the grid
// finished after it is computed again from them.
TEST_F(GridWizardTest, SamplesChangedBeforeARefusedLatticeAreComputedAtFinish)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    std::vector<double> before;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &before, nullptr));
    // The first sample's value 1 becomes 9.
    ASSERT_TRUE(
        ClipboardContent::PutText("20\t20\t9\r\n60\t60\t5\r\n100\t20\t2\r\n140\t60\t4\r\n80\t40\t3\r\n"));
    ASSERT_EQ(acquireAndFinish(d), WIZ_FINISH);
    EXPECT_EQ(messages.size(), 1u);
    GridActualize(window, d); // as the wizard does after Finish
    const GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->samples.size(), 5u);
    EXPECT_EQ(e->samples[0].value, 9.0);
    std::vector<double> after;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &after, nullptr));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the grid kept the values of the samples before";
    EXPECT_EQ(block(d).ranges.highest, *std::max_element(after.begin(), after.end()));
}

TEST_F(GridWizardTest, AnAcquiredGridIsStoredAsTakenAndStays)
{
    ClipboardContent clip;
    std::vector<GridSample> lattice;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            lattice.push_back({20.0 + 20 * i, 20.0 + 20 * j, 1.0 + i + 4 * j});
    ASSERT_TRUE(ClipboardContent::PutText(LatticeRows(lattice)));
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    SetModalDialogHook([&](QDialog &dialog, int) {
        auto *acquire = DialogItemAs<QPushButton>(&dialog, kGridAcquire);
        acquire->click();
        EXPECT_FALSE(DialogItem(&dialog, kGridColumns)->isEnabled());
        EXPECT_FALSE(DialogItem(&dialog, kGridMethod)->isEnabled());
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kGridColumns)->text(), "4");
        EXPECT_EQ(DialogItemAs<QComboBox>(&dialog, kGridApplyTo)->currentIndex(), GRID_APPLY_SAMPLED);
        EXPECT_EQ(acquire->text(), "Compute Grid");
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    ASSERT_EQ(GridWizard(window, d), WIZ_FINISH);
    ASSERT_EQ(MakePresentation(window, d), 1);
    std::vector<double> values;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, nullptr));
    ASSERT_EQ(values.size(), 12u);
    for (size_t k = 0; k < 12; ++k)
        EXPECT_EQ(values[k], 1.0 + double(k));
    // A polygon growing past it changes nothing.
    const GridTypeBlock before = block(d);
    ASSERT_EQ(ObjectMove(kernel(), b, 60, 60, CLASS_POLYGON, 0), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(block(d).columns, before.columns);
    EXPECT_EQ(block(d).extent.x2, before.extent.x2);
}

} // namespace

namespace {

// Samples given in degrees and a projection scheme chosen in the wizard's
// projection step: the samples are read again through the scheme, so the
// grid is laid over their map positions, and the grid is to be computed
// again.
TEST_F(GridWizardTest, TheProjectionStepReadsTheSamplesThroughTheChosenScheme)
{
    setenv("MAP_MODULES_DIR", MAP_MODULES_DIR, 1);
    HKEY key = 0;
    const std::string path = std::string(kEngineSettingsKey) + "\\" + kProjectionsSubkey;
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const char module[] = "tm.so";
    RegSetValueExA(key, "tm", 0, REG_SZ, reinterpret_cast<const BYTE *>(module), sizeof module);
    RegCloseKey(key);
    m_RegValueSet("Presentations\\Schemes\\UTM", "3", "Transverse Mercator (UTM, BNG, ITM)");
    m_RegValueSet("Presentations\\Schemes\\UTM", "Setup1", "UTM 30N");
    m_RegValueSet("Presentations\\Schemes\\UTM", "4", " < No Projection >");
    m_RegValueSet("Presentations", "LastProjectionScheme", "UTM");
    // A map in centimetres of a grid.
    rec.displayView->projection.transformedKind = CS_CARTESIAN;
    rec.displayView->projection.transformedUnit = 3;

    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("-3.0\t52.0\t1\r\n-2.9\t52.1\t2\r\n-2.8\t52.0\t3\r\n"));
    const OBJHANDLE d = gridDescr();
    GridDefaults(window, d);
    GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->positions.size(), 3u);
    EXPECT_EQ(e->positions[0].x, -3 * 3600000); // as typed: no scheme yet
    e->recompute = 0;

    SetModalDialogHook([](QDialog &dialog, int) {
        if (auto *b = DialogItemAs<QPushButton>(&dialog, 1193)) // the projection wizard's Finish
            b->click();
        return dialog.result();
    });
    ASSERT_EQ(GridProjectionStep(window, d), WIZ_FINISH);
    EXPECT_STREQ(block(d).scheme, "UTM");
    e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->positions.size(), 3u);
    // 3 degrees west on 52 north lies about 500 km east in UTM zone 30.
    EXPECT_NEAR(e->positions[0].x, 500000 * 100, 100 * 100);
    EXPECT_NEAR(e->positions[0].y, 5761000 * 100, 2000 * 100);
    EXPECT_EQ(e->samples[0].x, e->positions[0].x);
    EXPECT_EQ(e->recompute, 1);

    // The same scheme again reads nothing anew and leaves the mark.
    e->recompute = 0;
    ASSERT_EQ(GridProjectionStep(window, d), WIZ_FINISH);
    EXPECT_EQ(GridEngineFind(window, d)->recompute, 0);
    unsetenv("MAP_MODULES_DIR");
}

} // namespace

// The page's apply-to list collects the area at once: Cancel puts it back,
// and the grid keeps the area its values were computed for (block, stored
// values and picture as they were). Finish over another area of the same
// cell counts computes the grid again over it.
TEST_F(GridWizardTest, AnAreaChosenOnThePageIsCancelledOrComputed)
{
    // A third square reaching left of the first: the whole map spans 5..150
    // by 10..70, the first two squares 10..150 by 10..70, both 14 x 6 cells.
    square(5, 10, 60);
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    const auto bytes = [&] {
        const char *data = DataSpaceBegin(OBJectLock(kernel(), d));
        return std::string(data, DataSpaceSize(kernel(), d));
    };
    const std::string before = bytes();
    ASSERT_EQ(block(d).extent.x1, 5);
    ASSERT_EQ(block(d).columns, 14);
    const OBJHANDLE selection = GetRootOBJect(window, CLASS_SELLIST);
    AddToSelectionWithoutRemoving(kernel(), selection, a);
    AddToSelectionWithoutRemoving(kernel(), selection, b);
    const QImage painted = paint();
    for (const int leave : {IDCANCEL, WIZ_FINISH}) {
        SetModalDialogHook([leave](QDialog &dialog, int id) {
            if (id == kGridPageTemplate) {
                auto *list = DialogItemAs<QComboBox>(&dialog, kGridApplyTo);
                list->setCurrentIndex(GRID_APPLY_SELECTED);
                Q_EMIT list->activated(GRID_APPLY_SELECTED);
                DialogItemAs<QPushButton>(&dialog, leave)->click();
            }
            return dialog.result();
        });
        const int r = GridWizard(window, d);
        SetModalDialogHook({});
        GridEngine *e = GridEngineFind(window, d);
        ASSERT_NE(e, nullptr);
        if (leave == IDCANCEL) {
            EXPECT_EQ(r, WIZ_CANCEL);
            EXPECT_TRUE(bytes() == before) << "Cancel changed the grid's block";
            EXPECT_EQ(e->applyTo, GRID_APPLY_ENTIRE_MAP);
            EXPECT_EQ(e->extent.x1, 5);
            EXPECT_TRUE(paint() == painted) << "Cancel changed the grid's picture";
            continue;
        }
        EXPECT_EQ(r, WIZ_FINISH);
        EXPECT_TRUE(e->recompute) << "the grid keeps values of another area";
        GridActualize(window, d); // as the wizard does after Finish
        const GridTypeBlock after = block(d);
        EXPECT_EQ(after.extent.x1, 10);
        EXPECT_EQ(after.columns, 14);
        std::vector<double> values;
        std::vector<OBJHANDLE> polygons;
        ASSERT_TRUE(GridStoredValues(kernel(), d, &values, &polygons));
        EXPECT_EQ(polygons, (std::vector<OBJHANDLE>{a, b}));
        ASSERT_EQ(values.size(), 14u * 6u);
        // The first cell's centre of the new area: (15, 15).
        EXPECT_DOUBLE_EQ(values[0], InverseDistanceAll(e->samples, 15, 15, e->power));
    }
}
