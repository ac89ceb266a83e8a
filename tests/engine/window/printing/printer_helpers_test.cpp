/*
 * Exercises the printer helpers against fake printers: the standard paper table and paper lists,
 * the sheet measured through a device context, the default page set-up, the default printer entry
 * and the choice dialog. A test typically changes a FakePrinter, installs it, then passes a names
 * block holding driver, device and port. Papers and resolution come from the installed printer,
 * not from that block, so a changed printer must be installed again to take effect. The fixture
 * owns the global blocks given to keep and frees them in TearDown, where the fake printers go too.
 * Paper sizes and margins are in tenths of a millimetre.
 */
#include "engine/window/printing/printer_helpers.h"

#include "engine/editing/window_level/page.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/visible_error.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/print_dialog.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "tests/support/temp_settings.h"

#include <QComboBox>
#include <QDialog>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The three paper vectors run in parallel: index 1 is number 9, A4, 2100 x 2970. The sheet agrees
// with it at 150 dots an inch, since 1240 * 254 / 150 = 2099.7 tenths of a millimetre. It is
// returned by value, so a test can change its own printer freely.
FakePrinter a4Printer()
{
    FakePrinter p;
    p.device = "Office";
    p.driver = "fake";
    p.port = "/tmp/office.pdf";
    p.paperCodes = {1, 9, 8};
    p.paperNames = {"Letter", "A4", "A3"};
    p.paperSizes = {{2159, 2794}, {2100, 2970}, {2970, 4200}};
    p.dpi = 150;
    p.sheet = {1240, 1754};
    p.offset = {30, 40};
    p.printable = {1180, 1674};
    return p;
}

class PrinterHelpers : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetFakePrinters(std::nullopt);
        for (HGLOBAL h : blocks)
            GlobalFree(h);
    }
    void install(const FakePrinter &p) { SetFakePrinters(std::vector<FakePrinter>{p}); }
    // Builds a new block from the printer's present names and hands it to the fixture, so it can
    // be called inside an argument list without a leak.
    HGLOBAL names(const FakePrinter &p)
    {
        return keep(CreateDevNamesBlock(p.driver.c_str(), p.device.c_str(), p.port.c_str(), false));
    }
    // GHND gives zeroed memory, so the fields other than paper and orientation are 0. The block is
    // unlocked again because TearDown has to free it.
    HGLOBAL mode(int16_t paper, int16_t orientation)
    {
        HGLOBAL h = keep(GlobalAlloc(GHND, sizeof(DEVMODEA)));
        auto *m = static_cast<DEVMODEA *>(GlobalLock(h));
        m->dmPaperSize = paper;
        m->dmOrientation = orientation;
        GlobalUnlock(h);
        return h;
    }
    HGLOBAL keep(HGLOBAL h)
    {
        blocks.push_back(h);
        return h;
    }
    // Copies the record out while the block is locked, so callers hold no pointer into global
    // memory. The block must be at least sizeof(VPSetup) long.
    VPSetup readBlock(HGLOBAL h)
    {
        VPSetup v;
        std::memcpy(&v, GlobalLock(h), sizeof v);
        GlobalUnlock(h);
        return v;
    }
    TempSettingsFolders folders;
    std::vector<HGLOBAL> blocks;
};

TEST_F(PrinterHelpers, StandardPaperTable)
{
    // Code 24 is known but has no size: the result is 1 with 0 x 0, so the size alone does not
    // tell whether a code was found. In the names, the blank after \xBD ends the hex escape, which
    // would go on through following hex digits.
    struct Case {
        int code;
        const char *name;
        POINT size;
        int result;
    } cases[] = {
        {1, "Letter, 8\xBD x 11 in.", {2159, 2794}, 1},
        {2, "Letter Small, 8\xBD x 11 in.", {2154, 2794}, 1},
        {9, "A4, 210 x 297 mm", {2100, 2970}, 1},
        {24, "C size sheet", {0, 0}, 1},
        {41, "German Legal Fanfold 8 \xBD x 13 in.", {2159, 3302}, 1},
        {42, "", {0, 0}, 0},
        {0, "", {0, 0}, 0},
        {-5, "", {0, 0}, 0},
    };
    for (const Case &c : cases) {
        // Both outputs start with other values, so the rows with result 0 prove that an unknown
        // code empties the name and zeroes the size.
        char name[64] = "junk";
        POINT size{9, 9};
        EXPECT_EQ(PaperNameAndSizeGet(c.code, name, &size), c.result) << c.code;
        EXPECT_STREQ(name, c.name) << c.code;
        EXPECT_EQ(size.x, c.size.x) << c.code;
        EXPECT_EQ(size.y, c.size.y) << c.code;
    }
    // Both outputs may be left out; the result alone tells whether the code is in the table.
    EXPECT_EQ(PaperNameAndSizeGet(9, nullptr, nullptr), 1);
}

TEST_F(PrinterHelpers, PaperListTakesTheDriversListsOrTheTable)
{
    // The driver's names and sizes agree: its own lists.
    FakePrinter p = a4Printer();
    install(p);
    PaperList list;
    const int all = PAPER_LIST_NAMES | PAPER_LIST_SIZES | PAPER_LIST_NUMBERS;
    ASSERT_EQ(PaperListGet(&list, all, names(p), nullptr), 3);
    EXPECT_EQ(list.names[1], "A4");
    EXPECT_EQ(list.sizes[2].y, 4200);
    EXPECT_EQ(list.numbers[2], 8);

    // 10 names but 9 sizes: names and sizes of the 10 numbers from the table.
    p.paperCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 42};
    p.paperNames.assign(10, "driver name");
    p.paperSizes.assign(9, POINT{1, 1});
    install(p);
    // The count follows the ten numbers, and entry i is looked up by the number at i: index 8
    // holds number 9, A4, and index 7 holds number 8, which is 2970 wide.
    ASSERT_EQ(PaperListGet(&list, all, names(p), nullptr), 10);
    EXPECT_EQ(list.names[8], "A4, 210 x 297 mm");
    EXPECT_EQ(list.sizes[7].x, 2970);
    EXPECT_EQ(list.names[9], ""); // an unknown code: empty, 0 x 0
    EXPECT_EQ(list.sizes[9].x, 0);

    // Names and sizes agree but the numbers are fewer: no list is read past
    // the shortest.
    p = a4Printer();
    p.paperCodes = {1, 9};
    install(p);
    // The same list is filled anew: its ten entries shrink to the least of 2 numbers, 3 names and
    // 3 sizes.
    ASSERT_EQ(PaperListGet(&list, all, names(p), nullptr), 2);
    EXPECT_EQ(list.names.size(), 2u);
    EXPECT_EQ(list.sizes.size(), 2u);
    // Only the lists asked for limit the count, so without the numbers the three names come back.
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_NAMES, names(p), nullptr), 3);

    // More numbers than names and sizes: the numbers alone are all of the
    // printer's numbers, and each of its papers is offered.
    p = a4Printer();
    p.paperCodes = {1, 9, 8, 11, 5};
    install(p);
    ASSERT_EQ(PaperListGet(&list, PAPER_LIST_NUMBERS, names(p), nullptr), 5);
    EXPECT_EQ(list.numbers.back(), 5);
    // Number 5 stands at index 4, past the three names and sizes, so a check that cut the numbers
    // to the length of the other lists would miss it.
    EXPECT_EQ(PaperIsOffered(names(p), 5), 1);
    EXPECT_EQ(PaperIsOffered(names(p), 11), 1);
    // Asked for together with the sizes, the five numbers are cut to three, so that each returned
    // number has its size.
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_SIZES | PAPER_LIST_NUMBERS, names(p), nullptr), 3);
    EXPECT_EQ(list.numbers.size(), 3u);

    // Numbers asked of a printer that has none; unknown printer; the
    // scratch record names the printer when there is no block.
    p.paperCodes = {};
    install(p);
    EXPECT_EQ(PaperListGet(&list, all, names(p), nullptr), 0);
    // The missing numbers do no harm here, since they were not asked for.
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_SIZES, names(p), nullptr), 3);
    _STATICS statics{};
    std::strcpy(statics.deviceName, "Office");
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_SIZES, 0, &statics), 3);
    std::strcpy(statics.deviceName, "Nobody");
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_SIZES, 0, &statics), 0);
    EXPECT_EQ(PaperListGet(&list, PAPER_LIST_SIZES, 0, nullptr), 0);
}

TEST_F(PrinterHelpers, PaperOfferedAndNames)
{
    const FakePrinter p = a4Printer();
    install(p);
    const HGLOBAL n = names(p);
    EXPECT_EQ(PaperIsOffered(n, 9), 1);
    EXPECT_EQ(PaperIsOffered(n, 11), 0);
    EXPECT_EQ(PaperIsOffered(0, 9), 0);
    char device[64], port[64], driver[64];
    ASSERT_EQ(PrinterNamesGet(n, device, port, driver), 1);
    EXPECT_STREQ(device, "Office");
    EXPECT_STREQ(port, "/tmp/office.pdf");
    EXPECT_STREQ(driver, "fake");
    EXPECT_EQ(PrinterNamesGet(0, device, nullptr, nullptr), 0);
}

TEST_F(PrinterHelpers, PhysicalPagePrintableSizeAndCentredMargins)
{
    FakePrinter p = a4Printer();
    install(p);
    int number = 0;
    // Filled beforehand to show that the physical sheet, which has no paper name, empties the
    // field.
    char name[64] = "junk";
    POINT size{};
    // 1240 x 1754 pixels at 150 dpi.
    EXPECT_EQ(PhysicalPageGet(0, names(p), &number, name, &size), 1);
    EXPECT_EQ(number, 9999);
    EXPECT_STREQ(name, "");
    // 1240 * 254 / 150 = 2099.7 and 1754 * 254 / 150 = 2970.1, both cut to whole tenths; hence
    // 2099 and not the 2100 of the driver's A4.
    EXPECT_EQ(size.x, 2099);
    EXPECT_EQ(size.y, 2970);
    POINT printable{};
    EXPECT_EQ(PrintableSizeGet(0, names(p), &printable), 1);
    EXPECT_EQ(printable.x, 1998);
    RECT m{};
    EXPECT_EQ(CentredMarginsGet(0, names(p), &m), 1);
    // The printable width is 1180 * 254 / 150 = 1998.1, cut to 1998. The 101 left over is halved
    // without its remainder, which gives 50 on both sides.
    EXPECT_EQ(m.left, (2099 - 1998) / 2);
    EXPECT_EQ(m.right, m.left);

    // A landscape-shaped sheet: orientation 2, short side first.
    p.sheet = {1754, 1240};
    p.printable = {1700, 1200};
    install(p);
    // The sheet measures 2970 x 2099. Its shape is told by the result alone, because the size is
    // swapped to 2099 x 2970; a caller that ignores the result loses the orientation.
    EXPECT_EQ(PhysicalPageGet(0, names(p), nullptr, nullptr, &size), 2);
    EXPECT_EQ(size.x, 2099);
    EXPECT_EQ(size.y, 2970);
    EXPECT_EQ(PhysicalPageGet(0, 0, nullptr, nullptr, &size), 0);
}

TEST_F(PrinterHelpers, DefaultPageSetUpFromTheDeviceMode)
{
    const FakePrinter p = a4Printer();
    install(p);
    _STATICS statics{};
    HGLOBAL block = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
    ASSERT_EQ(VP_Default(block, mode(9, 2), names(p), &statics), 1);
    VPSetup v = readBlock(block);
    EXPECT_STREQ(v.paperName, "A4");
    // The size stays upright although the orientation is 2; width and height are not swapped for
    // landscape.
    EXPECT_EQ(v.paperWidth, 2100);
    EXPECT_EQ(v.paperHeight, 2970);
    EXPECT_EQ(v.orientation, 2);
    EXPECT_EQ(v.paperNumber, 9);
    EXPECT_EQ(v.leftMargin, 127);
    EXPECT_EQ(v.bottomMargin, 127);
    EXPECT_EQ(statics.deviceName[0], 0); // the scratch names are cleared

    // A paper the printer does not list leaves the block as it was.
    HGLOBAL fresh = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
    // The result is 1 although nothing was filled in. The zero width below is what GHND left, so
    // success alone does not mean that a paper was set.
    ASSERT_EQ(VP_Default(fresh, mode(11, 1), names(p), &statics), 1);
    EXPECT_EQ(readBlock(fresh).paperWidth, 0);

    // Missing or unlockable blocks.
    EXPECT_EQ(VP_Default(0, mode(9, 1), names(p), &statics), 0);
    EXPECT_EQ(VP_Default(block, mode(9, 1), 0, &statics), 0);
    // With a device mode the scratch record is required. Without one, null is accepted for it, as
    // the test of the physical sheet shows.
    EXPECT_EQ(VP_Default(block, mode(9, 1), names(p), nullptr), 0);
}

// A printer named with an empty name: the page is still set up, but the
// scratch names are kept and a system-modal box without caption says so.
TEST_F(PrinterHelpers, DefaultPageSetUpWithAnEmptyNameShowsTheBoxAndKeepsTheScratchNames)
{
    const FakePrinter p = a4Printer();
    install(p);
    std::vector<FailureReport> boxes;
    // The hook collects the reports in boxes in place of showing them. The former hook is kept to
    // be put back at the end, since the lambda refers to a local variable of this test.
    const InternalErrorBoxShow previous =
        SetInternalErrorBoxShow([&](HWND, const FailureReport &r) { boxes.push_back(r); });
    struct Case {
        const char *what, *driver, *port;
        int boxes;
    } cases[] = {
        {"all names", "fake", "prints/office.pdf", 0},
        {"no port", "fake", "", 1},
        {"no driver", "", "prints/office.pdf", 1},
    };
    for (const Case &c : cases) {
        boxes.clear();
        _STATICS statics{};
        HGLOBAL block = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
        // In none of the rows is the port the installed printer's own, and A3 is still found, so
        // the papers do not depend on the port.
        HGLOBAL n = keep(CreateDevNamesBlock(c.driver, p.device.c_str(), c.port, false));
        EXPECT_EQ(VP_Default(block, mode(8, 1), n, &statics), 1) << c.what;
        EXPECT_STREQ(readBlock(block).paperName, "A3") << c.what;
        // This must be an ASSERT, because the lines below read boxes[0].
        ASSERT_EQ(int(boxes.size()), c.boxes) << c.what;
        if (c.boxes) {
            EXPECT_EQ(boxes[0].text, "WPFL HAS GOT NULL ");
            EXPECT_FALSE(boxes[0].caption.has_value());
            EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_SYSTEMMODAL));
            EXPECT_STREQ(statics.deviceName, "Office") << c.what << ": kept, not cleared";
            EXPECT_STREQ(statics.portName, c.port) << c.what;
        } else {
            EXPECT_EQ(statics.deviceName[0], 0) << c.what;
            EXPECT_EQ(statics.portName[0], 0) << c.what;
            EXPECT_EQ(statics.driverName[0], 0) << c.what;
        }
    }
    SetInternalErrorBoxShow(previous);
}

TEST_F(PrinterHelpers, DefaultPageSetUpFromThePhysicalSheet)
{
    FakePrinter p = a4Printer();
    p.sheet = {1754, 1240}; // landscape-shaped, 6 pixels of margin at the sides
    // 1742 pixels are 2949 tenths, so the long side leaves (2970 - 2949) / 2 = 10; 1000 pixels are
    // 1693, so the short side leaves (2099 - 1693) / 2 = 203.
    p.printable = {1742, 1000};
    install(p);
    HGLOBAL block = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
    // With 0 for the device mode, the page is taken from the sheet and not from the printer's
    // paper list.
    ASSERT_EQ(VP_Default(block, 0, names(p), nullptr), 1);
    const VPSetup v = readBlock(block);
    EXPECT_EQ(v.paperNumber, 9999);
    EXPECT_EQ(v.orientation, 2);
    EXPECT_EQ(v.paperWidth, 2099);
    EXPECT_EQ(v.paperHeight, 2970);
    // Centred margins of the upright sheet: 203 at the sides, 10 (raised to
    // 127) at top and bottom; turned for landscape.
    EXPECT_EQ(v.leftMargin, 127);
    EXPECT_EQ(v.topMargin, 203);
    EXPECT_EQ(v.rightMargin, 127);
    EXPECT_EQ(v.bottomMargin, 203);

    // Without a device context the sheet cannot be measured, so the set-up returns 0.
    p.refusesContext = true;
    install(p);
    HGLOBAL other = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
    EXPECT_EQ(VP_Default(other, 0, names(p), nullptr), 0);
}

TEST_F(PrinterHelpers, DefaultPrinterEntryAndTest)
{
    const FakePrinter p = a4Printer();
    install(p);
    PrinterEntry entry{};
    // Device, driver and port must all be there. The failing rows lack the port, the device, the
    // driver, and in the last one have a port of white space only.
    const struct {
        const char *value;
        int result;
    } cases[] = {{"Office,fake,/tmp/office.pdf", 1},
                 {"Office,fake", 0},
                 {",,,", 0},
                 {"Office,,x", 0},
                 {"Office,fake, \t", 0}};
    for (const auto &c : cases) {
        WriteProfileStringA("windows", "device", c.value);
        EXPECT_EQ(DefaultPrinterEntryGet(&entry, 0), c.result) << c.value;
    }
    WriteProfileStringA("windows", "device", "Office,fake,/tmp/office.pdf");
    // With 1 as the second argument the entry also carries a device context, which the caller has
    // to delete.
    ASSERT_EQ(DefaultPrinterEntryGet(&entry, 1), 1);
    EXPECT_STREQ(entry.device, "Office");
    EXPECT_STREQ(entry.driver, "fake");
    EXPECT_STREQ(entry.output, "/tmp/office.pdf");
    EXPECT_NE(entry.dc, 0u);
    DeleteDC(entry.dc);

    const HGLOBAL n = names(p);
    // The answer is written into the names block itself: it was made with the flag false and now
    // reads true.
    ASSERT_EQ(DefaultPrinterTest(n), 1);
    PrinterNames read;
    ReadDevNamesBlock(n, &read);
    EXPECT_TRUE(read.isDefault);
    WriteProfileStringA("windows", "device", "Office,fake,/tmp/other.pdf");
    // Device and driver still agree; the different port alone clears the flag again.
    DefaultPrinterTest(n);
    ReadDevNamesBlock(n, &read);
    EXPECT_FALSE(read.isDefault);

    // A port whose path holds commas, written after a blank: the entry, the
    // default printer of a new window and the test all take the whole rest
    // of the value without the blank.
    const char *const port = "prints/maps, 2026/office,copy.pdf";
    WriteProfileStringA("windows", "device", (std::string("Office,fake, ") + port).c_str());
    ASSERT_EQ(DefaultPrinterEntryGet(&entry, 0), 1);
    EXPECT_STREQ(entry.output, port);
    HGLOBAL mode = 0, windowNames = 0;
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &windowNames));
    // The two new blocks belong to the caller, so they are handed to the fixture like the others.
    keep(mode);
    keep(windowNames);
    ReadDevNamesBlock(windowNames, &read);
    EXPECT_EQ(read.port, port);
    ASSERT_EQ(DefaultPrinterTest(windowNames), 1);
    ReadDevNamesBlock(windowNames, &read);
    EXPECT_TRUE(read.isDefault);
}

// A port may be a file deep in a user's folders: names stay whole where they
// are kept whole, and fixed 64-character fields refuse them rather than cut.
TEST_F(PrinterHelpers, LongPortsStayWholeOrAreRefused)
{
    // Only named, never written: the printer is a fake one.
    const std::string folder =
        (std::filesystem::temp_directory_path() /
         "maps of firstname.lastname/Documents/Projects/Survey of the northern district")
            .string();
    FakePrinter p = a4Printer();
    p.port = folder + "/2026.v2/office.pdf";
    // A 64-character field holds 63 characters and the closing zero. A shorter port would fit and
    // leave the refusals below untested.
    ASSERT_GT(p.port.size(), 63u);
    install(p);
    const HGLOBAL n = names(p);
    PrinterNames read;
    ASSERT_TRUE(ReadDevNamesBlock(n, &read));
    EXPECT_EQ(read.port, p.port);

    char device[64] = "x", port[64] = "x", driver[64] = "x";
    EXPECT_EQ(PrinterNamesGet(n, device, port, driver), 0) << "a cut port would be another file";
    // One name that does not fit empties all three fields, though Office and fake would fit, so
    // the caller is not left with part of an answer.
    EXPECT_STREQ(device, "");
    EXPECT_STREQ(port, "");
    EXPECT_STREQ(driver, "");
    // A null field is not checked for length, so the same block succeeds once the port is not
    // asked for.
    ASSERT_EQ(PrinterNamesGet(n, device, nullptr, driver), 1);
    EXPECT_STREQ(device, "Office");

    // The page set-up of a new window still comes from the printer's papers.
    _STATICS statics{};
    HGLOBAL block = keep(GlobalAlloc(GHND, sizeof(VPSetup)));
    ASSERT_EQ(VP_Default(block, mode(9, 1), n, &statics), 1);
    EXPECT_STREQ(readBlock(block).paperName, "A4");
    EXPECT_EQ(readBlock(block).paperWidth, 2100);

    // The default printer: the entry's fields cannot hold the port, the
    // test compares it whole (two ports alike in their first 63 characters).
    PrinterEntry entry{};
    WriteProfileStringA("windows", "device", ("Office,fake," + p.port).c_str());
    EXPECT_EQ(DefaultPrinterEntryGet(&entry, 0), 0);
    ASSERT_EQ(DefaultPrinterTest(n), 1);
    ReadDevNamesBlock(n, &read);
    EXPECT_TRUE(read.isDefault);
    // The two paths part only at v2 and v3. The folder below the temporary directory has 77
    // characters by itself, so a comparison of 63 would take both for one port.
    WriteProfileStringA("windows", "device", ("Office,fake," + folder + "/2026.v3/office.pdf").c_str());
    DefaultPrinterTest(n);
    ReadDevNamesBlock(n, &read);
    EXPECT_FALSE(read.isDefault);
}

TEST_F(PrinterHelpers, ChoosePrinterReturnsTheDialogsBlocks)
{
    FakePrinter a = a4Printer(), b = a4Printer();
    b.device = "Plotter";
    SetFakePrinters(std::vector<FakePrinter>{a, b});
    HWND owner = CreateHeadlessWindow(nullptr);
    // These two are not given to keep: ChoosePrinter takes their addresses and can put other
    // blocks in them, so the handles are freed at the end by the values they hold then.
    HGLOBAL m = CreateDefaultDevModeBlock("Office");
    HGLOBAL n = CreateDevNamesBlock("fake", "Office", "/tmp/office.pdf", false);
    EXPECT_EQ(ChoosePrinter(0, &m, &n), 0);
    EXPECT_EQ(ChoosePrinter(owner, nullptr, &n), 0);
    // The hook answers in place of a user, so no dialog waits for input; Cancel has to come back
    // as 0.
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    EXPECT_EQ(ChoosePrinter(owner, &m, &n), 0);
    SetModalDialogHook([](QDialog &d, int templateId) {
        EXPECT_EQ(templateId, PRNSETUPDLGORD);
        // Index 1 is the second installed printer, Plotter, while both blocks still name Office.
        DialogItemAs<QComboBox>(&d, kPrinterListId)->setCurrentIndex(1);
        return IDOK;
    });
    ASSERT_EQ(ChoosePrinter(owner, &m, &n), 1);
    PrinterNames read;
    ASSERT_TRUE(ReadDevNamesBlock(n, &read));
    EXPECT_EQ(read.device, "Plotter");
    // Clears the hook, which is shared state that later tests would otherwise meet.
    SetModalDialogHook({});
    GlobalFree(m);
    GlobalFree(n);
    DestroyWindow(owner);
}

} // namespace
