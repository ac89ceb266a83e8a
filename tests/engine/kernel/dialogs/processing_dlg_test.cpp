#include "engine/kernel/dialogs/processing_dlg.h"

#include "engine/kernel/module_startup.h"
#include "platform/child_window.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ProcessingModelTest, StartsAtZeroOfAHundredAndAHundredStepsFillIt)
{
    ProcessingModel m;
    EXPECT_EQ(m.Minimum(), 0);
    EXPECT_EQ(m.Maximum(), 100);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.Step(), 1);
    EXPECT_FALSE(m.IsCancelled());
    for (int i = 0; i < 100; ++i)
        m.StepIt();
    EXPECT_EQ(m.Position(), 100);
    m.StepIt();
    EXPECT_EQ(m.Position(), 1) << "past the top the bar starts again";
}

TEST(ProcessingModelTest, PositionsArePercentagesOfTheRangeWidth)
{
    struct Case {
        int min, max, n, expected;
    } cases[] = {
        {0, 100, 37, 37},       {0, 1000, 500, 50}, // percent of the width
        {0, 300, 100, 33},                          // integer division
        {0, 7, 3, 7},                               // 42 lies above the bar's top: clamped
        {0, 40000, 40000, 100}, {10, 10, 5, 10},    // width 0: no division, the bar's bottom
        {0, 100, -5, 0},                            // below the range: clamped
    };
    for (const Case &c : cases) {
        ProcessingModel m;
        m.SetRange(c.min, c.max);
        m.SetPos(c.n);
        EXPECT_EQ(m.Position(), c.expected) << c.min << ".." << c.max << " n=" << c.n;
    }
    ProcessingModel big;
    big.SetRange(0, 100);
    big.SetPos(2000000000);
    EXPECT_EQ(big.Position(), 100) << "large positions do not overflow";

    // The ends of the int range: a percentage past 32 bits, a width past
    // 32 bits and a step that would carry the position past them stay at
    // their side of the bar.
    ProcessingModel narrow;
    narrow.SetRange(0, 1);
    narrow.SetPos(2000000000);
    EXPECT_EQ(narrow.Position(), 1) << "full, not wrapped to empty";
    narrow.SetPos(-2000000000);
    EXPECT_EQ(narrow.Position(), 0);
    ProcessingModel wide;
    wide.SetRange(INT32_MIN, INT32_MAX);
    EXPECT_EQ(wide.RangeWidth(), int64_t(UINT32_MAX));
    wide.SetPos(INT32_MAX);
    EXPECT_EQ(wide.Position(), 49) << "INT32_MAX of a width of 2^32 - 1";
    ProcessingModel stepped;
    stepped.SetStep(INT32_MAX);
    stepped.SetPos(50);
    stepped.StepIt();
    EXPECT_GE(stepped.Position(), stepped.Minimum());
    EXPECT_LE(stepped.Position(), stepped.Maximum());
}

TEST(ProcessingModelTest, BoundsAreSixteenBitWordsAndTheWidthIsKept)
{
    ProcessingModel m;
    m.SetRange(0, 70000);
    EXPECT_EQ(m.RangeWidth(), 70000);
    EXPECT_EQ(m.Maximum(), 70000 & 0xFFFF);
    m.SetStep(10);
    m.StepIt();
    EXPECT_EQ(m.Position(), 10);
}

class ProcessingDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MapLibraryStartup(), 1); }
};

TEST_F(ProcessingDlgTest, TheWindowShowsTheTextAndBarAndCancelOnlySetsTheFlag)
{
    CProcessingDlg dlg(0);
    ASSERT_NE(dlg.Window(), nullptr);
    EXPECT_TRUE(dlg.Window()->isVisible()) << "shown modeless as soon as it is built";
    EXPECT_EQ(dlg.Window()->windowTitle(), "Processing. Please wait ...");
    dlg.SetTextId(20);
    auto *text = DialogItemAs<QLabel>(dlg.Window(), CProcessingDlg::kTextId);
    auto *bar = DialogItemAs<QProgressBar>(dlg.Window(), CProcessingDlg::kProgressId);
    auto *cancel = DialogItemAs<QPushButton>(dlg.Window(), CProcessingDlg::kCancelId);
    ASSERT_TRUE(text && bar && cancel);
    EXPECT_EQ(text->text(), "Computing grid values...");
    dlg.SetRange(0, 100);
    dlg.SetStep(5);
    dlg.StepIt();
    dlg.StepIt();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(bar->maximum(), 100);

    cancel->click();
    EXPECT_EQ(dlg.IsCancelled(), 1);
    EXPECT_TRUE(dlg.Window()->isVisible()) << "the window stays until its owner destroys it";
    dlg.Window()->reject(); // Escape
    EXPECT_TRUE(dlg.Window()->isVisible());
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.Window(), nullptr);
    dlg.StepIt(); // still a model
    EXPECT_EQ(dlg.Model().Position(), 15);
}

// The window opens over the window it works for, wherever that stands, and
// is owned by it: by the widget that owns the map window's dialogs (the map
// control, which shows a window without a widget of its own), else by the
// window's widget.
TEST_F(ProcessingDlgTest, OpensCentredOnItsParentWindowAndOwnedByIt)
{
    struct Case {
        const char *what;
        void (*registerAs)(HWND, QWidget *);
    } cases[] = {
        {"the window's widget", SetWindowWidget},
        {"the owner of the window's dialogs", SetWindowDialogOwner},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HWND map = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_NE(map, 0u);
        QWidget surface;
        c.registerAs(map, &surface);
        for (const QRect place : {QRect(0, 0, 240, 120), QRect(500, 380, 300, 200)}) {
            SCOPED_TRACE(place.x());
            surface.setGeometry(place);
            surface.show();
            const QPoint centre = surface.mapToGlobal(surface.rect().center());
            CProcessingDlg dlg(map);
            ASSERT_NE(dlg.Window(), nullptr);
            EXPECT_EQ(dlg.Window()->parentWidget(), &surface);
            EXPECT_TRUE(dlg.Window()->isWindow());
            const QPoint shown = dlg.Window()->mapToGlobal(dlg.Window()->rect().center());
            // The frame, whose top-left corner the move places, may shift the
            // client by its margins.
            EXPECT_LE((shown - centre).manhattanLength(), 8) << shown.x() << "," << shown.y();
        }
        c.registerAs(map, nullptr);
        DestroyWindow(map);
    }
}

// The owner may go first (the map control closed under a running
// operation): the window goes with it and the object stays a model.
TEST_F(ProcessingDlgTest, TheWindowGoesWithAnOwnerThatGoesFirst)
{
    const HWND map = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    auto owner = std::make_unique<QWidget>();
    SetWindowDialogOwner(map, owner.get());
    CProcessingDlg dlg(map);
    ASSERT_NE(dlg.Window(), nullptr);
    owner.reset();
    EXPECT_EQ(dlg.Window(), nullptr);
    dlg.SetPos(40);
    EXPECT_EQ(dlg.Model().Position(), 40);
    dlg.PumpMessages();
    DestroyWindow(map);
}

TEST_F(ProcessingDlgTest, CancelStopsAnOperationThatPollsIt)
{
    CProcessingDlg dlg(0);
    auto *cancel = DialogItemAs<QPushButton>(dlg.Window(), CProcessingDlg::kCancelId);
    ASSERT_NE(cancel, nullptr);
    int unitsDone = 0;
    for (int unit = 0; unit < 100; ++unit) {
        if (unit == 30)
            cancel->click(); // the user, between two units of work
        dlg.PumpMessages();
        if (dlg.IsCancelled())
            break;
        ++unitsDone;
        dlg.StepIt();
    }
    EXPECT_EQ(unitsDone, 30);
    EXPECT_EQ(dlg.Model().Position(), 30);
}

} // namespace
