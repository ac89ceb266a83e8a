/*
 * Checks the wrapper that gives page measures in pixels and millimetres from a window's printer
 * blocks. The fixture installs a laser printer and a second one, Broken, that refuses a device
 * context, and makes the window's two blocks. A wrapper keeps the blocks locked while it owns
 * them, so it must be gone before they are freed; the zero GlobalFree returns in TearDown shows
 * that the locks were released.
 */
#include "engine/window/printing/printer_type.h"

#include "platform/global_memory.h"
#include "tests/engine/window/printing/fake_laser_printer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

// A copy would release the same locks a second time; a move leaves one owner.
static_assert(!std::is_copy_constructible_v<CPrinterType> && !std::is_copy_assignable_v<CPrinterType>);
static_assert(std::is_move_constructible_v<CPrinterType> && std::is_move_assignable_v<CPrinterType>);

class PrinterWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        const FakePrinter p = FakeLaserPrinter(port);
        FakePrinter refusing = p;
        refusing.device = "Broken";
        refusing.refusesContext = true;
        SetFakePrinters(std::vector<FakePrinter>{p, refusing});
        window.devNames = CreateDevNamesBlock("fake", "Laser", port.c_str(), false);
        window.devMode = CreateDefaultDevModeBlock("Laser");
    }
    void TearDown() override
    {
        // Both blocks are unlocked again, or they could not be freed.
        EXPECT_EQ(GlobalFree(window.devNames), 0u);
        EXPECT_EQ(GlobalFree(window.devMode), 0u);
        SetFakePrinters(std::nullopt);
    }
    QTemporaryDir folder;
    // Built from folder, so it must stay declared after it: members are initialised in order of
    // declaration.
    const std::string port = folder.filePath("laser.pdf").toStdString();
    _WNDRES window;
};

TEST_F(PrinterWrapper, MarginsAndPrintableArea)
{
    CPrinterType printer(&window);
    ASSERT_TRUE(printer.IsValid());
    EXPECT_STREQ(printer.DeviceName(), "Laser");
    RECT r{};
    ASSERT_EQ(printer.GetPhisicalPageMarginsSizeInPixels(&r), 1);
    // Margins and printable width add up to the sheet: 50 + 4900 + 150 = 5100 pixels, 8.5 inches
    // at 600 dpi.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 140);
    ASSERT_EQ(printer.GetPhisicalPageMarginsSizeInMillimeters(&r), 1);
    // 600 dpi: 23.62 pixels a millimetre, rounded.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.bottom, 6);
    ASSERT_EQ(printer.GetPhisicalPrintableAreaInPixels(&r), 1);
    EXPECT_EQ(r.right, 4900);
    EXPECT_EQ(r.bottom, 6400);
    // 6400 pixels are 270.9 mm and give 270: the area is cut to whole millimetres, whereas the
    // margins are rounded (60 pixels, 2.54 mm, give 3).
    ASSERT_EQ(printer.GetPhisicalPrintableAreaInMillimeters(&r), 1);
    EXPECT_EQ(r.right, 207);
    EXPECT_EQ(r.bottom, 270);
    EXPECT_EQ(printer.GetPhisicalPrintableAreaInPixels(nullptr), 0);
}

TEST_F(PrinterWrapper, WithoutBlocksOrContextEveryQueryFails)
{
    _WNDRES bare;
    CPrinterType noNames(&bare), noWindow(nullptr);
    // A window whose printer refuses a context.
    _WNDRES broken;
    broken.devNames = CreateDevNamesBlock("fake", "Broken", "", false);
    // Borrowed from the fixture's window, which goes on owning it, so only the names block is
    // freed below.
    broken.devMode = window.devMode;
    {
        // The inner scope ends this wrapper, and with it the lock, before broken.devNames is
        // freed.
        CPrinterType refused(&broken);
        // IsValid answers for the blocks only; the refused context shows first in CreatePrinterDC.
        EXPECT_TRUE(refused.IsValid());
        for (CPrinterType *p : {&noNames, &noWindow, &refused}) {
            RECT r{7, 7, 7, 7};
            EXPECT_EQ(p->CreatePrinterDC(), 0);
            EXPECT_EQ(p->GetPhisicalPrintableAreaInPixels(&r), 0);
            EXPECT_EQ(p->GetPhisicalPrintableAreaInMillimeters(&r), 0);
            EXPECT_EQ(p->GetPhisicalPageMarginsSizeInPixels(&r), 0);
            EXPECT_EQ(p->GetPhisicalPageMarginsSizeInMillimeters(&r), 0);
            EXPECT_EQ(r.left, 7);
            EXPECT_EQ(r.bottom, 7);
        }
    }
    EXPECT_FALSE(noNames.IsValid());
    EXPECT_EQ(GlobalFree(broken.devNames), 0u);
}

TEST_F(PrinterWrapper, MovingHandsOwnershipOver)
{
    CPrinterType first(&window);
    // Created before the move, so that there is a context to hand over.
    ASSERT_EQ(first.CreatePrinterDC(), 1);
    CPrinterType second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    RECT r{};
    EXPECT_EQ(first.GetPhisicalPrintableAreaInPixels(&r), 0);
    EXPECT_EQ(second.GetPhisicalPrintableAreaInPixels(&r), 1);
    CPrinterType third(nullptr);
    third = std::move(second);
    EXPECT_EQ(third.GetPhisicalPageMarginsSizeInPixels(&r), 1);
    EXPECT_EQ(r.right, 150);
    // The blocks are unlocked once, by the last owner (TearDown frees them).
}

} // namespace
