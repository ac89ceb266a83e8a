/*
 * Checks the printing layer against fake printers, from choosing a printer to the finished PDF.
 * The early tests cover the data passed between the parts: the names block, the capability lists
 * and the default printer. The later ones create a printer context, run StartDoc, StartPage,
 * EndPage and EndDoc in that order, then read the PDF back to compare page count, size and pixels.
 * The printer list and the dialog hook are process-wide state, so they are reset after use. Blocks
 * and contexts returned to a test are released by that test.
 */
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/print_dc.h"
#include "platform/print_dialog.h"
#include "platform/printers.h"
#include "platform/profile.h"
#include "platform/region.h"

#include "temp_folders.h"
#include "tests/support/pdf_tools.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 150 dpi printer with an A4 sheet of 1240 x 1754 pixels, a printing
// offset of (50, 60) and a printable area of 1100 x 1600 pixels.
FakePrinter offsetPrinter(const QString &pdf)
{
    FakePrinter p;
    p.device = "Offset printer";
    // The port is the path of the PDF that a job on this printer writes, which is how the tests
    // find their output.
    p.port = pdf.toStdString();
    // The three paper lists run in parallel: index 1 is code 8, "A3", 2970 x 4200. Sizes are in
    // tenths of a millimetre, so A4's 2100 is 210 mm, or 1240 pixels at 150 dpi.
    p.paperCodes = {9, 8, 1};
    p.paperNames = {"A4", "A3", "Letter"};
    p.paperSizes = {{2100, 2970}, {2970, 4200}, {2159, 2794}};
    p.offset = {50, 60};
    p.printable = {1100, 1600};
    return p;
}

// Gives a test its own temporary folder for output. The fake printers live outside the fixture and
// would leak into the next test, so TearDown removes them. nullopt differs from an empty list: it
// brings back the normal printers, while an empty list means that there are none.
class Printers : public ::testing::Test {
protected:
    void TearDown() override { SetFakePrinters(std::nullopt); }
    QString pdf(const char *name) const { return dir.path() + "/" + name; }
    TempProfileFolder profile;
    QTemporaryDir dir;
};

// Copies the whole block, embedded zero bytes included, because the length comes from GlobalSize
// and not from a terminator. A block that can't be locked gives an empty string.
std::string lockedText(HGLOBAL block)
{
    const char *p = static_cast<const char *>(GlobalLock(block));
    std::string s = p ? std::string(p, GlobalSize(block)) : std::string();
    GlobalUnlock(block);
    return s;
}

TEST_F(Printers, DevNamesBlockRoundTripsAndRejectsDamagedOffsets)
{
    HGLOBAL block = CreateDevNamesBlock("drv", "Device", "/tmp/out.pdf", true);
    PrinterNames names;
    ASSERT_TRUE(ReadDevNamesBlock(block, &names));
    EXPECT_EQ(names.driver, "drv");
    EXPECT_EQ(names.device, "Device");
    EXPECT_EQ(names.port, "/tmp/out.pdf");
    EXPECT_TRUE(names.isDefault);

    // Damage: an offset past the end, one into the header, a name without
    // its terminator.
    const size_t size = GlobalSize(block);
    struct Case {
        uint16_t offset;
        // An offset equal to size is the first byte past the block, and 2 lies inside the DEVNAMES
        // header, which is four 16-bit fields long. The third case leaves the offsets alone and
        // overwrites the last byte, so the last name runs to the end of the block unterminated.
        bool cutTerminator;
    } cases[] = {{uint16_t(size), false}, {uint16_t(2), false}, {0, true}};
    for (const Case &c : cases) {
        HGLOBAL damaged = GlobalAlloc(GHND, size);
        auto *d = static_cast<char *>(GlobalLock(damaged));
        std::memcpy(d, lockedText(block).data(), size);
        if (c.cutTerminator)
            d[size - 1] = 'x';
        else
            reinterpret_cast<DEVNAMES *>(d)->wDeviceOffset = c.offset;
        GlobalUnlock(damaged);
        // Filled beforehand so that a rejected block can be seen to leave the caller's device name
        // alone.
        PrinterNames out{"keep", "keep", "keep", false};
        EXPECT_FALSE(ReadDevNamesBlock(damaged, &out));
        EXPECT_EQ(out.device, "keep");
        GlobalFree(damaged);
    }
    EXPECT_FALSE(ReadDevNamesBlock(0, &names));
    GlobalFree(block);
}

TEST_F(Printers, CapabilitiesAnswerEachListWithItsOwnCount)
{
    FakePrinter p = offsetPrinter(pdf("a.pdf"));
    // The lists get different lengths on purpose, 10 codes and names but 9 sizes, so an answer
    // that borrowed another list's count would show. The last name has 80 characters, more than a
    // slot holds.
    p.paperCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    p.paperNames = {"a", "b", "c", "d", "e", "f", "g", "h", "i", std::string(80, 'n')};
    p.paperSizes.assign(9, POINT{100, 200});
    p.copies = 0;
    SetFakePrinters(std::vector<FakePrinter>{p});
    const char *dev = p.device.c_str();
    EXPECT_EQ(DeviceCapabilitiesA(dev, "", DC_PAPERS, nullptr, nullptr), 10);
    EXPECT_EQ(DeviceCapabilitiesA(dev, "", DC_PAPERNAMES, nullptr, nullptr), 10);
    EXPECT_EQ(DeviceCapabilitiesA(dev, "", DC_PAPERSIZE, nullptr, nullptr), 9);
    EXPECT_EQ(DeviceCapabilitiesA(dev, "", DC_COPIES, nullptr, nullptr), 0);
    // Filled with 'x' instead of zeros, so a name written without its terminator would run on and
    // fail the comparison.
    std::vector<char> names(10 * PAPER_NAME_SLOT, 'x');
    ASSERT_EQ(DeviceCapabilitiesA(dev, "", DC_PAPERNAMES, names.data(), nullptr), 10);
    EXPECT_STREQ(&names[8 * PAPER_NAME_SLOT], "i");
    EXPECT_EQ(std::strlen(&names[9 * PAPER_NAME_SLOT]), size_t(PAPER_NAME_SLOT - 1)); // cut to its slot
    std::vector<POINT> sizes(9);
    DeviceCapabilitiesA(dev, "", DC_PAPERSIZE, reinterpret_cast<char *>(sizes.data()), nullptr);
    EXPECT_EQ(sizes[8].y, 200);
    // An unknown printer or capability answers -1, which keeps it apart from a real count of 0
    // such as the copies above.
    EXPECT_EQ(DeviceCapabilitiesA("nobody", "", DC_PAPERS, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesA(dev, "", 9999, nullptr, nullptr), -1);
}

// The paper names are handed out as the system's texts, Windows-1252, which
// the page set-up shows and stores in the document; a printer names its
// papers in Unicode.
TEST_F(Printers, PaperNamesComeOutInTheSystemsTextEncoding)
{
    struct Case {
        const char *what;
        std::string name;     // as the printer gives it, UTF-8
        std::string expected; // the slot's Windows-1252 text
    };
    // Each letter takes two bytes in UTF-8 and one in Windows-1252, so the name shrinks from 80
    // bytes to 40. It fits its slot only if it is converted before it is cut; cutting the UTF-8
    // text first would lose letters.
    const std::string longAccented = [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "\u00e9";
        return s;
    }();
    const Case cases[] = {
        {"plain", "A4", "A4"},
        {"a sign of the Latin-1 half", "A4 (210 \u00d7 297 mm)", "A4 (210 \xd7 297 mm)"},
        {"accented letters", "Enveloppe l\u00e9gale", "Enveloppe l\xe9gale"},
        {"a sign of the 0x80 row", "Kuvert \u2013 C5", "Kuvert \x96 C5"},
        {"beyond the code page", "Umschlag \u2192 C6", "Umschlag ? C6"},
        {"40 accented letters fit whole", longAccented, std::string(40, '\xe9')},
    };
    FakePrinter p = offsetPrinter(pdf("a.pdf"));
    // The standard papers go, so that slot i belongs to cases[i]. The repeated A4 code and size
    // are mere filling to keep the lists equally long.
    p.paperCodes.clear();
    p.paperNames.clear();
    p.paperSizes.clear();
    for (const Case &c : cases) {
        p.paperCodes.push_back(WORD(DMPAPER_A4));
        p.paperNames.push_back(c.name);
        p.paperSizes.push_back(POINT{2100, 2970});
    }
    SetFakePrinters(std::vector<FakePrinter>{p});
    std::vector<char> slots(std::size(cases) * PAPER_NAME_SLOT, 'x');
    ASSERT_EQ(DeviceCapabilitiesA(p.device.c_str(), "", DC_PAPERNAMES, slots.data(), nullptr),
              int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::string(&slots[i * PAPER_NAME_SLOT]), cases[i].expected) << cases[i].what;
}

TEST_F(Printers, DefaultPrinterComesFromTheProfileThenTheSystem)
{
    FakePrinter a = offsetPrinter(pdf("a.pdf")), b = offsetPrinter(pdf("b.pdf"));
    a.device = "First";
    b.device = "Second";
    b.isDefault = true;
    b.orientation = DMORIENT_LANDSCAPE;
    // The list is handed over by value, so later changes to a or b have no effect until
    // SetFakePrinters is called again.
    SetFakePrinters(std::vector<FakePrinter>{a, b});
    HGLOBAL mode = 0, names = 0;
    PrinterNames n;
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, "Second");
    auto *m = static_cast<DEVMODEA *>(GlobalLock(mode));
    EXPECT_EQ(m->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(m->dmPaperSize, DMPAPER_A4);
    GlobalUnlock(mode);
    GlobalFree(mode);
    GlobalFree(names);

    // The profile names a known printer (its port from the entry); an
    // unknown name falls back to the system's default.
    WriteProfileStringA("windows", "device", "First,fake,/tmp/elsewhere.pdf");
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, "First");
    EXPECT_EQ(n.port, "/tmp/elsewhere.pdf");
    GlobalFree(mode);
    GlobalFree(names);
    // A file port whose path holds commas is the whole rest of the entry.
    WriteProfileStringA("windows", "device", "First,fake,prints/maps, 2026/north,east.pdf");
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, "First");
    EXPECT_EQ(n.port, "prints/maps, 2026/north,east.pdf");
    GlobalFree(mode);
    GlobalFree(names);
    // Names and ports beyond ASCII are the bytes the profile holds, as the
    // printers name themselves and the PDF printer opens its port.
    a.device = "B\xC3\xBCro";
    SetFakePrinters(std::vector<FakePrinter>{a, b});
    // The port is also written with a blank before and after it, and both are gone from the
    // expected text, while blanks inside a path are kept as shown above.
    WriteProfileStringA("windows", "device", "B\xC3\xBCro,fake, prints/M\xC3\xBCller/plan.pdf ");
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, a.device);
    EXPECT_EQ(n.port, "prints/M\xC3\xBCller/plan.pdf");
    GlobalFree(mode);
    GlobalFree(names);
    a.device = "First";
    WriteProfileStringA("windows", "device", "Unknown,fake,x");
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, "Second");
    GlobalFree(mode);
    GlobalFree(names);

    // Printers without a default, and no printers at all: none.
    SetFakePrinters(std::vector<FakePrinter>{a});
    EXPECT_FALSE(GetDefaultPrinterBlocks(&mode, &names));
    SetFakePrinters(std::vector<FakePrinter>{});
    EXPECT_FALSE(GetDefaultPrinterBlocks(&mode, &names));
    // Both variables still held the handles freed above, so zero here shows that a failing call
    // clears its outputs. A caller can then free or test them without meeting a stale handle.
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(names, 0u);
}

TEST_F(Printers, ContextAnswersTheSheetAndRefusesWhatIsNoPrinter)
{
    FakePrinter p = offsetPrinter(pdf("a.pdf"));
    // Copied from the working printer and changed only in name and refusal, so the refusal alone
    // explains the missing context.
    FakePrinter refusing = p;
    refusing.device = "Refusing";
    refusing.refusesContext = true;
    SetFakePrinters(std::vector<FakePrinter>{p, refusing});
    EXPECT_EQ(CreateDCA("fake", "Refusing", "", nullptr), 0u);
    EXPECT_EQ(CreateDCA("fake", "Nobody", "", nullptr), 0u);
    HDC dc = CreateDCA("fake", p.device.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1100);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 150);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 186); // 1100 px at 150 dpi
    EXPECT_EQ(GetDeviceCaps(dc, CLIPCAPS), CP_RECTANGLE | CP_REGION);
    POINT sheet{}, offset{};
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &sheet), 1);
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(sheet.x, 1240);
    EXPECT_EQ(sheet.y, 1754);
    EXPECT_EQ(offset.x, 50);
    EXPECT_EQ(offset.y, 60);
    EXPECT_EQ(StartPage(dc), SP_ERROR); // no document yet
    DeleteDC(dc);

    // An image context is no printer.
    QImage image(4, 4, QImage::Format_RGB32);
    HDC imageDc = CreateImageDC(&image);
    // The value 7 is a marker: an escape that answers 0 must leave the output as it was.
    POINT out{7, 7};
    EXPECT_EQ(Escape(imageDc, GETPHYSPAGESIZE, 0, nullptr, &out), 0);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(StartDocA(imageDc, nullptr), SP_ERROR);
    EXPECT_EQ(SelectClipRgn(imageDc, 0), NULLREGION); // clips act on every raster context
    EXPECT_EQ(SelectClipRgn(0, 0), RGN_ERROR);
    DeleteDC(imageDc);
}

// An abort procedure is a plain function pointer and can't capture anything, so the count has to
// be a global. A test sets it to 0 before installing its procedure.
int abortCalls = 0;
BOOL countingAbort(HDC, int)
{
    ++abortCalls;
    return TRUE;
}
BOOL stoppingAbort(HDC, int)
{
    ++abortCalls;
    // Answers TRUE to the first call and FALSE to the second. As the procedure is asked at a
    // page's start and again at its end, the page opens and then fails in EndPage.
    return abortCalls < 2;
}

TEST_F(Printers, PagesReachThePdfClippedAtTheirOffset)
{
    FakePrinter p = offsetPrinter(pdf("job.pdf"));
    SetFakePrinters(std::vector<FakePrinter>{p});
    HDC dc = CreateDCA("fake", p.device.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    abortCalls = 0;
    SetAbortProc(dc, countingAbort);
    DOCINFOA info{sizeof(DOCINFOA), "Survey map", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(dc, black);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // The clip kind expected for each page: one rectangle is SIMPLEREGION, no clip is NULLREGION,
    // and two separate triangles are COMPLEXREGION.
    const int kinds[] = {SIMPLEREGION, NULLREGION, COMPLEXREGION};
    for (int page = 0; page < 3; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        // Page 1: the whole printable area black, kept only inside the clip
        // (100, 200)-(300, 400); page 2 unclipped; page 3 kept inside two
        // triangles joined.
        HRGN clip = CreateRectRgn(100, 200, 300, 400);
        if (page == 2) {
            const POINT left[] = {{0, 0}, {500, 0}, {0, 800}},
                        right[] = {{1100, 1600}, {600, 1600}, {1100, 800}};
            const HRGN b = CreatePolygonRgn(right, 3, WINDING);
            DeleteObject(clip);
            clip = CreatePolygonRgn(left, 3, WINDING);
            // The result replaces the left triangle in clip, so b is no longer needed and is
            // deleted at once.
            CombineRgn(clip, clip, b, RGN_OR);
            DeleteObject(b);
        }
        // Page 2 passes 0, which removes any clip instead of setting an empty one, so the full
        // printable area gets painted.
        EXPECT_EQ(SelectClipRgn(dc, page == 1 ? 0 : clip), kinds[page]);
        // SelectClipRgn works on a copy of the region, so the handle can go before anything is
        // drawn.
        DeleteObject(clip);
        // The right and bottom edges are exclusive, and without a pen the figure is one pixel
        // smaller still. 1101 x 1601 therefore fills the 1100 x 1600 printable pixels.
        Rectangle(dc, 0, 0, 1101, 1601);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    // The context goes first, because the brush is still selected into it and a selected object
    // must not be deleted.
    DeleteDC(dc);
    DeleteObject(black);
    EXPECT_EQ(abortCalls, 6); // each page's start and end

    const PdfInfo info2 = ReadPdfInfo(pdf("job.pdf"));
    ASSERT_TRUE(info2.ok);
    EXPECT_EQ(info2.pages, 3);
    // In points, 1240 pixels at 150 dpi are 1240 / 150 * 72 = 595.2, and 1754 pixels are 841.9.
    EXPECT_NEAR(info2.width, 595.2, 1.0);
    EXPECT_NEAR(info2.height, 841.9, 1.0);
    EXPECT_EQ(info2.title, "Survey map");
    const QImage first = RenderPdfPage(pdf("job.pdf"), 1, 150);
    ASSERT_NEAR(first.width(), 1240, 1); // A4 at 150 dpi
    ASSERT_NEAR(first.height(), 1754, 1);
    // Device (x, y) is sheet (x + 50, y + 60).
    EXPECT_EQ(qGray(first.pixel(150 + 50, 300 + 60)), 0);
    // Device x 90 lies left of the clip's edge at 100, and y 410 in the next check lies below its
    // bottom at 400, so both stay white.
    EXPECT_EQ(qGray(first.pixel(90 + 50, 300 + 60)), 255);
    EXPECT_EQ(qGray(first.pixel(150 + 50, 410 + 60)), 255);
    const QImage second = RenderPdfPage(pdf("job.pdf"), 2, 150);
    // Sheet pixel (55, 65) is device (5, 5), just inside the printable corner. The far corner of
    // that area is at (50 + 1100, 60 + 1600) = (1150, 1660), so (1200, 1700) further down is
    // margin again.
    EXPECT_EQ(qGray(second.pixel(55, 65)), 0);   // printable area
    EXPECT_EQ(qGray(second.pixel(20, 20)), 255); // unprintable margin
    EXPECT_EQ(qGray(second.pixel(1200, 1700)), 255);
    const QImage third = RenderPdfPage(pdf("job.pdf"), 3, 150);
    // The left triangle holds the points where x / 500 + y / 800 is below 1. Device (100, 100)
    // gives 0.2 + 0.125 and is inside; (550, 800) gives 2.1 and is outside. The right triangle is
    // the same shape turned about the centre of the area, so (1000, 1500) is inside it.
    EXPECT_EQ(qGray(third.pixel(100 + 50, 100 + 60)), 0);    // the upper left triangle
    EXPECT_EQ(qGray(third.pixel(1000 + 50, 1500 + 60)), 0);  // the lower right one
    EXPECT_EQ(qGray(third.pixel(550 + 50, 800 + 60)), 255);  // between them
    EXPECT_EQ(qGray(third.pixel(1000 + 50, 100 + 60)), 255); // the upper right corner
}

TEST_F(Printers, AbortAndUnwritableOutputEndTheJobCleanly)
{
    FakePrinter p = offsetPrinter(pdf("aborted.pdf"));
    SetFakePrinters(std::vector<FakePrinter>{p});
    HDC dc = CreateDCA("fake", p.device.c_str(), nullptr, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "x", nullptr, nullptr, 0};
    abortCalls = 0;
    SetAbortProc(dc, stoppingAbort);
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR); // the procedure said stop
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(QFile::exists(pdf("aborted.pdf")));

    // The third field names an output file, which takes the place of the printer's port; its
    // folder doesn't exist, so the file can't be opened.
    DOCINFOA bad{sizeof(DOCINFOA), "x", "/nonexistent-folder/out.pdf", nullptr, 0};
    // The stopping procedure has used up its one TRUE and would go on answering FALSE. With it
    // removed, the errors below come from the output path alone.
    SetAbortProc(dc, nullptr);
    EXPECT_EQ(StartDocA(dc, &bad), SP_ERROR);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
}

TEST_F(Printers, BuiltInPdfPrinterTurnsThePaperAsTheDeviceModeSays)
{
    SetFakePrinters(std::nullopt);
    HGLOBAL mode = CreateDefaultDevModeBlock(kPdfPrinterName);
    ASSERT_NE(mode, 0u);
    auto *m = static_cast<DEVMODEA *>(GlobalLock(mode));
    m->dmOrientation = DMORIENT_LANDSCAPE;
    m->dmFields = 0; // honoured without the field bits
    // The context takes the orientation while the block is locked. The block is freed before the
    // document starts, so nothing later in the job may depend on m.
    HDC dc = CreateDCA(kPdfPrinterDriver, kPdfPrinterName, pdf("wide.pdf").toLocal8Bit().constData(), m);
    GlobalUnlock(mode);
    GlobalFree(mode);
    ASSERT_NE(dc, 0u);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    DOCINFOA info{sizeof(DOCINFOA), "Wide", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const PdfInfo info2 = ReadPdfInfo(pdf("wide.pdf"));
    EXPECT_EQ(info2.pages, 1);
    // A4 with its sides swapped: the long side, 841.9 points, is now the width.
    EXPECT_NEAR(info2.width, 841.9, 1.0);
    EXPECT_NEAR(info2.height, 595.3, 1.0);
}

// A machine without printers (the tests leave the machine's out): the
// built-in PDF printer is the default without any entry in the profile,
// offers the common papers, and writes its pages into the user's home
// folder.
TEST_F(Printers, WithoutPrintersThePdfPrinterIsTheDefaultAndWritesIntoTheHomeFolder)
{
    SetFakePrinters(std::nullopt);
    // A precondition of the test: were the machine's own printers listed, one of them could be the
    // default instead.
    ASSERT_STREQ(std::getenv("MAP_SYSTEM_PRINTERS"), "0");
    HGLOBAL mode = 0, names = 0;
    ASSERT_TRUE(GetDefaultPrinterBlocks(&mode, &names));
    PrinterNames n;
    ASSERT_TRUE(ReadDevNamesBlock(names, &n));
    EXPECT_EQ(n.device, kPdfPrinterName);
    EXPECT_EQ(n.driver, kPdfPrinterDriver);
    EXPECT_EQ(n.port, kPdfPrinterPort);
    EXPECT_TRUE(n.isDefault);

    // The first call has no buffer and returns the count, which sizes the buffer for the second
    // call. DC_PAPERS fills it with one WORD per paper.
    const int count = DeviceCapabilitiesA(n.device.c_str(), n.port.c_str(), DC_PAPERS, nullptr, nullptr);
    ASSERT_GT(count, 0);
    std::vector<WORD> papers(size_t(count), 0);
    DeviceCapabilitiesA(n.device.c_str(), n.port.c_str(), DC_PAPERS, reinterpret_cast<char *>(papers.data()),
                        nullptr);
    for (const int paper : {DMPAPER_A4, DMPAPER_A3, DMPAPER_LETTER})
        EXPECT_NE(std::find(papers.begin(), papers.end(), WORD(paper)), papers.end()) << "paper " << paper;

    // "~/" is the home folder, whatever the current folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.path().toLocal8Bit());
    auto *m = static_cast<DEVMODEA *>(GlobalLock(mode));
    EXPECT_EQ(m->dmPaperSize, DMPAPER_A4);
    HDC dc = CreateDCA(n.driver.c_str(), n.device.c_str(), n.port.c_str(), m);
    GlobalUnlock(mode);
    ASSERT_NE(dc, 0u);
    DOCINFOA info{sizeof(DOCINFOA), "Home", nullptr, nullptr, 0};
    // The results are kept in flags instead of being asserted on the spot. A failing ASSERT leaves
    // the test at once, and HOME would then still point to the temporary folder. The && chain also
    // stops at the first step that fails.
    const bool started = StartDocA(dc, &info) > 0 && StartPage(dc) > 0;
    const bool ended = started && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    qputenv("HOME", home);
    GlobalFree(mode);
    GlobalFree(names);
    ASSERT_TRUE(ended);
    const PdfInfo written = ReadPdfInfo(pdf("map.pdf"));
    EXPECT_EQ(written.pages, 1);
    EXPECT_NEAR(written.width, 595.3, 1.0) << "A4";
    EXPECT_NEAR(written.height, 841.9, 1.0);
}

TEST_F(Printers, PrintDialogsGoThroughTheHook)
{
    FakePrinter a = offsetPrinter(pdf("a.pdf")), b = offsetPrinter(pdf("b.pdf"));
    a.device = "First";
    a.isDefault = true;
    b.device = "Second";
    SetFakePrinters(std::vector<FakePrinter>{a, b});
    int seenTemplate = 0;
    // Stands in for the user in both dialogs. Index 1 in the printer list is "Second"; the set-up
    // dialog also gets paper and orientation, the print dialog the selection button.
    SetModalDialogHook([&](QDialog &d, int templateId) {
        seenTemplate = templateId;
        DialogItemAs<QComboBox>(&d, kPrinterListId)->setCurrentIndex(1);
        if (templateId == PRNSETUPDLGORD) {
            DialogItemAs<QComboBox>(&d, kPaperListId)->setCurrentIndex(1); // A3
            DialogItemAs<QRadioButton>(&d, kLandscapeId)->setChecked(true);
        } else {
            DialogItemAs<QRadioButton>(&d, kSelectionId)->setChecked(true);
        }
        return IDOK;
    });
    // The structure starts out zeroed, without blocks. PrintDlgA fills in hDevMode and hDevNames,
    // and the same structure is passed on to the later calls; the test owns the blocks and frees
    // them after the cancelled call.
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(seenTemplate, PRNSETUPDLGORD);
    PrinterNames n;
    ASSERT_TRUE(ReadDevNamesBlock(pd.hDevNames, &n));
    EXPECT_EQ(n.device, "Second");
    EXPECT_EQ(n.port, b.port);
    auto *m = static_cast<DEVMODEA *>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(m->dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(m->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(pd.hDevMode);

    // The print dialog keeps the blocks of the same printer, returns a
    // context and the selection choice.
    const size_t before = GlobalBlockCount();
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(seenTemplate, PRINTDLGORD);
    EXPECT_TRUE(pd.Flags & PD_SELECTION);
    EXPECT_NE(pd.hDC, 0u);
    EXPECT_EQ(GlobalBlockCount(), before); // the old blocks were freed
    m = static_cast<DEVMODEA *>(GlobalLock(pd.hDevMode));
    // The hook doesn't touch the paper this time, so A3 must have come from the block that was
    // passed in.
    EXPECT_EQ(m->dmPaperSize, DMPAPER_A3);
    GlobalUnlock(pd.hDevMode);
    DeleteDC(pd.hDC);

    // Cancel: FALSE without an error, blocks untouched.
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    const HGLOBAL keptNames = pd.hDevNames;
    EXPECT_FALSE(PrintDlgA(&pd));
    // PrintDlgA returns FALSE for a cancel and for a failure alike; the extended error tells them
    // apart, 0 for a cancel and PDERR_NODEFAULTPRN in the case below.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDevNames, keptNames);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    // No printers: an error, and the hook is never asked.
    SetFakePrinters(std::vector<FakePrinter>{});
    PRINTDLGA none{};
    none.lStructSize = sizeof none;
    EXPECT_FALSE(PrintDlgA(&none));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
    // TearDown resets the printers but not this hook, so it has to be cleared here.
    SetModalDialogHook({});
}

} // namespace
