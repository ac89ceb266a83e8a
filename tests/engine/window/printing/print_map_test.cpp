#include "tests/engine/editing/display_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/printing/print_map.h"
#include "engine/window/printing/printer_helpers.h"
#include "engine/view/text/text_internal.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/view_window.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/print_dialog.h"
#include "platform/printers.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "tests/support/pdf_tools.h"
#include "tests/engine/window/picture_server_raster.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);

// 150 dpi, an A4 sheet of 1240 x 1754 pixels.
FakePrinter a4Printer(const QString &pdf, POINT offset = {0, 0}, SIZE printable = {1240, 1754})
{
    FakePrinter p;
    p.device = "Desk";
    p.port = pdf.toStdString();
    p.paperCodes = {9, 8};
    p.paperNames = {"A4", "A3"};
    p.paperSizes = {{2100, 2970}, {2970, 4200}};
    p.offset = offset;
    p.printable = printable;
    return p;
}

struct Progress {
    WPARAM kind;
    LPARAM value;
};

// A map window whose page is a sheet of paper at one world unit per tenth
// of a millimetre, with a fake printer of its own.
class PrintMapTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        SetWindowHandler(window, [this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == MAPN_PROGRESS)
                progress.push_back({w, l});
            if (msg == WM_USER + 7) {
                postedRanWhileDisabled = !IsWindowEnabled(window);
                waitCursorDuringJob = WaitCursor::Showing();
            }
            if (msg == WM_USER + 8) {
                // A repaint in the middle of the job.
                QImage probe(W, H, QImage::Format_RGB32);
                probe.fill(Qt::white);
                const HDC pdc = CreateImageDC(&probe);
                const RECT all{0, 0, W, H};
                OnDstrPaint(&rec, pdc, &all, 0);
                DeleteDC(pdc);
                repaintDrewNothing = probe.allGray() && qGray(probe.pixel(W / 2, H / 2)) == 255;
                viewDuringJob = rec.displayView;
            }
            return 0;
        });
        frame = CreateHeadlessWindow(nullptr);
        top = CreateHeadlessWindow(nullptr);
        SetParent(window, frame);
        SetParent(frame, top);
        SetWindowTextA(top, "Survey 7");
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text + "|" + r.caption);
            return IDOK;
        });
        useSetup(2100, 2970, 1, 9, {100, 100, 100, 100});
        placePage(2100, 2970);
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetModalDialogHook({});
        SetFakePrinters(std::nullopt);
        DestroyWindow(frame);
        DestroyWindow(top);
        DisplayTest::TearDown();
    }

    QString pdf(const char *name) const { return dir.path() + "/" + name; }

    void usePrinter(const FakePrinter &p)
    {
        SetFakePrinters(std::vector<FakePrinter>{p});
        GlobalFree(rec.devNames);
        GlobalFree(rec.devMode);
        rec.devNames = CreateDevNamesBlock(p.driver.c_str(), p.device.c_str(), p.port.c_str(), false);
        rec.devMode = CreateDefaultDevModeBlock(p.device.c_str());
    }
    void useSetup(int32_t w, int32_t h, int32_t orientation, int32_t number, RECT margins)
    {
        VPSetup v{};
        std::strcpy(v.paperName, "paper");
        v.paperWidth = w;
        v.paperHeight = h;
        v.orientation = orientation;
        v.paperNumber = number;
        v.leftMargin = margins.left;
        v.topMargin = margins.top;
        v.rightMargin = margins.right;
        v.bottomMargin = margins.bottom;
        std::memcpy(GlobalLock(rec.pageSetup), &v, sizeof v);
        GlobalUnlock(rec.pageSetup);
    }
    VPSetup setup()
    {
        VPSetup v;
        std::memcpy(&v, GlobalLock(rec.pageSetup), sizeof v);
        GlobalUnlock(rec.pageSetup);
        return v;
    }
    // The page's origin at (0, 0) and its extension in world units.
    void placePage(int32_t w, int32_t h)
    {
        const MAP_COORDPT origin{0, 0}, extension{w, h};
        PageSetOrgExtInWindow(window, &origin, &extension);
        PageUpdateInWindow(window);
    }
    // A filled square in world units.
    OBJHANDLE square(int32_t x, int32_t y, int32_t size, OBJHANDLE inLayer)
    {
        return polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, inLayer);
    }
    std::vector<LPARAM> progressValues(WPARAM kind) const
    {
        std::vector<LPARAM> out;
        for (const Progress &p : progress)
            if (p.kind == kind)
                out.push_back(p.value);
        return out;
    }

    QTemporaryDir dir;
    HWND frame = 0, top = 0;
    std::vector<Progress> progress;
    std::vector<std::string> messages;
    bool postedRanWhileDisabled = false;
    bool waitCursorDuringJob = false;
    bool repaintDrewNothing = false;
    PresentationManager *viewDuringJob = nullptr;
};

// Pixels of a that differ from every pixel of b within one pixel around.
double shareDiffering(const QImage &a, const QImage &b, const QRect &area)
{
    int differing = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            ++total;
            const int g = qGray(a.pixel(x, y));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    near = b.rect().contains(q) && std::abs(qGray(b.pixel(q)) - g) < 48;
                }
            differing += !near;
        }
    return total ? double(differing) / total : 0;
}

TEST_F(PrintMapTest, OneSheetIsOnePageOfThePapersSizeAndMatchesTheScreenPainter)
{
    usePrinter(a4Printer(pdf("one.pdf")));
    const OBJHANDLE l = layer({RGB(0, 0, 0), 0, 3, kBlue});
    square(300, 300, 600, l);
    square(1200, 1800, 500, l);
    polyline({{100, 2800}, {2000, 200}, {1900, 2700}}, l);
    PrintMap(window, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(progress.empty()) << "one sheet sends no progress";
    const PdfInfo info = ReadPdfInfo(pdf("one.pdf"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, 595.3, 1);
    EXPECT_NEAR(info.height, 841.9, 1);
    EXPECT_EQ(info.title, "Survey 7");

    // The same view painted on the screen's painter at the printer's scale.
    const QImage printed = RenderPdfPage(pdf("one.pdf"), 1, 150);
    ASSERT_FALSE(printed.isNull());
    QImage reference(1240, 1754, QImage::Format_RGB32);
    reference.fill(Qt::white);
    const HDC rdc = CreateImageDC(&reference);
    PresentationManager copy{};
    PM_Copy(&copy, rec.displayView);
    const RECT paper{0, 0, 1240, 1754};
    const POINT offset{0, 0};
    PM_SetForPrint(&copy, window, &paper, &offset, nullptr);
    PresentationManager *screen = rec.displayView;
    rec.displayView = &copy;
    OnDstrPaint(&rec, rdc, &copy.displayRect, 0);
    rec.displayView = screen;
    PM_Destructor(&copy);
    DeleteDC(rdc);
    // Inside the page's margins (10 mm = 59 pixels).
    const QRect inside(QPoint(60, 60), QPoint(1240 - 60, 1754 - 60));
    EXPECT_LT(shareDiffering(printed, reference, inside), 0.01);
    EXPECT_LT(shareDiffering(reference, printed, inside), 0.01);
    int dark = 0;
    for (int y = inside.top(); y < inside.bottom(); y += 4)
        for (int x = inside.left(); x < inside.right(); x += 4)
            dark += qGray(printed.pixel(x, y)) < 128;
    EXPECT_GT(dark, 1000) << "the map is there";
}

TEST_F(PrintMapTest, LandscapePageOnThePdfPrinter)
{
    SetFakePrinters(std::nullopt);
    GlobalFree(rec.devNames);
    GlobalFree(rec.devMode);
    rec.devNames = CreateDevNamesBlock(kPdfPrinterDriver, kPdfPrinterName,
                                       pdf("wide.pdf").toLocal8Bit().constData(), false);
    rec.devMode = CreateDefaultDevModeBlock(kPdfPrinterName);
    useSetup(2100, 2970, 2, 9, {127, 127, 127, 127});
    PrintMap(window, 0);
    const PdfInfo info = ReadPdfInfo(pdf("wide.pdf"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, 841.9, 1);
    EXPECT_NEAR(info.height, 595.3, 1);
}

// Users keep their maps deep in folders with dots in their names: the
// output file's whole path reaches the printer, never a cut one.
TEST_F(PrintMapTest, ALongOutputPathInDottedFoldersGetsItsPdf)
{
    const QString deep = dir.path() + "/maps of firstname.lastname/Documents/Projects/Survey of the northern "
                                      "district 2026.v2/prints";
    ASSERT_TRUE(QDir().mkpath(deep));
    struct Case {
        const char *label;
        bool pdfPrinter;
        QString file;
    } cases[] = {
        {"a printer's port", false, deep + "/sheet.pdf"},
        {"the PDF printer's output", true, deep + "/wide.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_GT(c.file.size(), 128);
        if (c.pdfPrinter) {
            SetFakePrinters(std::nullopt);
            GlobalFree(rec.devNames);
            GlobalFree(rec.devMode);
            rec.devNames = CreateDevNamesBlock(kPdfPrinterDriver, kPdfPrinterName,
                                               c.file.toLocal8Bit().constData(), false);
            rec.devMode = CreateDefaultDevModeBlock(kPdfPrinterName);
        } else {
            usePrinter(a4Printer(c.file));
        }
        FailureReport failure;
        PrintMap(window, 0, &failure);
        EXPECT_FALSE(failure) << failure.text;
        const PdfInfo info = ReadPdfInfo(c.file);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.pages, 1);
    }
}

TEST_F(PrintMapTest, AnA3PageTilesOverFourA4Sheets)
{
    usePrinter(a4Printer(pdf("tiles.pdf")));
    useSetup(2970, 4200, 1, 8, {100, 100, 100, 100});
    placePage(2970, 4200);
    square(100, 100, 2700, layer({RGB(0, 0, 0), 0, 1, kBlue}));
    PrintMap(window, 0);
    EXPECT_EQ(progressValues(MAPN_KIND_PRINTING), (std::vector<LPARAM>{-1, 25, 50, 75, 100, -2}));
    EXPECT_EQ(progress.size(), 6u);
    const PdfInfo info = ReadPdfInfo(pdf("tiles.pdf"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.pages, 4);
    EXPECT_NEAR(info.width, 595.3, 1);

    // A left margin wider than a sheet: the first column lies in the
    // margin, is skipped, and still counts.
    progress.clear();
    usePrinter(a4Printer(pdf("skipped.pdf")));
    useSetup(2970, 4200, 1, 8, {2150, 100, 100, 100});
    PrintMap(window, 0);
    EXPECT_EQ(progressValues(MAPN_KIND_PRINTING), (std::vector<LPARAM>{-1, 25, 50, 75, 100, -2}));
    EXPECT_EQ(ReadPdfInfo(pdf("skipped.pdf")).pages, 2);
}

// A tiled job the printer stops half-way (the user stopped it in the
// printer's queue: the next sheet is refused) ends its progress all the
// same, says why, leaves no half-printed file and puts the window back.
TEST_F(PrintMapTest, AStoppedTiledJobStillEndsItsProgress)
{
    FakePrinter stopping = a4Printer(pdf("stopped.pdf"));
    stopping.stopsAtPage = 2;
    usePrinter(stopping);
    useSetup(2970, 4200, 1, 8, {100, 100, 100, 100});
    placePage(2970, 4200);
    square(100, 100, 2700, layer({RGB(0, 0, 0), 0, 1, kBlue}));
    PresentationManager *view = rec.displayView;
    FailureReport f;
    PrintMap(window, 0, &f);
    EXPECT_EQ(progressValues(MAPN_KIND_PRINTING), (std::vector<LPARAM>{-1, 25, 50, -2}));
    EXPECT_EQ(f.text,
              "The map could not be printed on \"Desk\" (to \"" + pdf("stopped.pdf").toStdString() + "\").");
    EXPECT_FALSE(QFile::exists(pdf("stopped.pdf")));
    EXPECT_EQ(rec.displayView, view);
    EXPECT_EQ(rec.printerOnly, 0);
    EXPECT_TRUE(IsWindowEnabled(window));
}

// The paper less 0.2 %, truncated as a whole, decides between one sheet
// and tiles: a paper of 1242 pixels (210.4 mm at 150 dpi) goes on a sheet
// of 1239 pixels, not on one of 1238.
TEST_F(PrintMapTest, APaperAFewPixelsOverTheSheetStillGoesOnOneSheet)
{
    const struct {
        LONG sheet;
        bool oneSheet;
    } cases[] = {{1242, true}, {1239, true}, {1238, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        FakePrinter p = a4Printer(pdf("narrow.pdf"), {0, 0}, {c.sheet, 1754});
        p.sheet = {c.sheet, 1754};
        usePrinter(p);
        useSetup(2104, 2970, 1, 256, {100, 100, 100, 100});
        const HDC dc = PrinterDCCreate(rec.devNames, rec.devMode);
        ASSERT_TRUE(dc != 0);
        PrintLayout l{};
        ASSERT_TRUE(PrintLayoutGet(window, dc, &l));
        DeleteDC(dc);
        EXPECT_EQ(l.paper.right, 1242);
        EXPECT_EQ(l.shrunkPaper.right, 1239);
        EXPECT_EQ(l.sheet.right, c.sheet);
        EXPECT_EQ(l.oneSheet, c.oneSheet);
    }
}

TEST_F(PrintMapTest, ClipRegionsAndMarginBandsOnAPrinterWithAnOffset)
{
    // The map covers far more than the page; the sheet shows it only inside
    // the page's margins, whether the printer clips or only the bands cover
    // the rest.
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips);
        FakePrinter p = a4Printer(pdf(clips ? "clip.pdf" : "bands.pdf"), {50, 60}, {1100, 1600});
        p.canClip = clips;
        usePrinter(p);
        if (clips)
            square(-1000, -1000, 5000, layer({RGB(0, 0, 0), 0, 1, RGB(0, 0, 0)}));
        // Margins of 20 mm (118 pixels); P = 1240 x 1754.
        useSetup(2100, 2970, 1, 9, {200, 200, 200, 200});
        PrintMap(window, 0);
        const QImage page = RenderPdfPage(pdf(clips ? "clip.pdf" : "bands.pdf"), 1, 150);
        ASSERT_FALSE(page.isNull());
        auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
        EXPECT_TRUE(dark(600, 800));
        EXPECT_TRUE(dark(119, 800));
        EXPECT_FALSE(dark(116, 800)) << "left margin";
        EXPECT_FALSE(dark(600, 116)) << "top margin";
        // Right edge: P.right - M.right + 5 on the sheet.
        EXPECT_TRUE(dark(1240 - 118 + 3, 800));
        EXPECT_FALSE(dark(1240 - 118 + 6, 800)) << "right margin";
        EXPECT_FALSE(dark(600, 1754 - 118 + 7)) << "bottom margin";
        EXPECT_FALSE(dark(20, 20)) << "unprintable";
    }
}

TEST_F(PrintMapTest, TheSelectionAloneWhenTheDialogSaysSo)
{
    usePrinter(a4Printer(pdf("sel.pdf")));
    const OBJHANDLE l = layer({RGB(0, 0, 0), 0, 1, RGB(0, 0, 0)});
    square(300, 300, 500, l);
    select(square(1200, 2000, 500, l));
    SetModalDialogHook([](QDialog &d, int templateId) {
        EXPECT_EQ(templateId, PRINTDLGORD);
        DialogItemAs<QRadioButton>(&d, kSelectionId)->setChecked(true);
        return IDOK;
    });
    PrintMap(window, 1);
    const QImage page = RenderPdfPage(pdf("sel.pdf"), 1, 150);
    ASSERT_FALSE(page.isNull());
    // Dark pixels in a world square (0.1 mm per unit, y from the bottom).
    auto darkIn = [&](int wx, int wy, int size) {
        int n = 0;
        for (int y = (2970 - wy - size) * 150 / 254 - 2; y <= (2970 - wy) * 150 / 254 + 2; ++y)
            for (int x = wx * 150 / 254 - 2; x <= (wx + size) * 150 / 254 + 2; ++x)
                n += qGray(page.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(darkIn(1200, 2000, 500), 100) << "the selected square";
    EXPECT_EQ(darkIn(300, 300, 500), 0) << "the other square";
}

// On paper a selected object looks as its layer draws it, whether the whole
// page is printed or the selection alone: neither the selection's look nor
// its marks reach the sheet.
TEST_F(PrintMapTest, SelectedObjectsPrintInTheirLayersLook)
{
    const COLORREF fill = RGB(200, 30, 160), line = RGB(20, 140, 40);
    const OBJHANDLE l = layer({line, 0, 1, fill});
    square(300, 300, 500, l);
    select(square(1200, 2000, 500, l));
    struct Case {
        const char *file;
        bool selectionAlone;
    };
    for (const Case c : {Case{"all.pdf", false}, Case{"alone.pdf", true}}) {
        SCOPED_TRACE(c.file);
        usePrinter(a4Printer(pdf(c.file)));
        SetModalDialogHook([c](QDialog &d, int) {
            DialogItemAs<QRadioButton>(&d, c.selectionAlone ? kSelectionId : kAllPagesId)->setChecked(true);
            return IDOK;
        });
        PrintMap(window, 1);
        const QImage page = RenderPdfPage(pdf(c.file), 1, 150);
        ASSERT_FALSE(page.isNull());
        // Pixels of the fill colour in a world square (0.1 mm per unit, y
        // from the bottom), its outline left out.
        auto filled = [&](int wx, int wy, int size) {
            int n = 0, all = 0;
            for (int y = (2970 - wy - size) * 150 / 254 + 3; y <= (2970 - wy) * 150 / 254 - 3; ++y)
                for (int x = wx * 150 / 254 + 3; x <= (wx + size) * 150 / 254 - 3; ++x) {
                    const QRgb p = page.pixel(x, y);
                    n += std::abs(qRed(p) - 200) + std::abs(qGreen(p) - 30) + std::abs(qBlue(p) - 160) < 40;
                    ++all;
                }
            return double(n) / all;
        };
        EXPECT_GT(filled(1200, 2000, 500), 0.98) << "the selected square in its layer's fill";
        if (c.selectionAlone)
            EXPECT_EQ(filled(300, 300, 500), 0.0) << "the other square stays off";
        else
            EXPECT_GT(filled(300, 300, 500), 0.98) << "the other square as well";
    }
}

TEST_F(PrintMapTest, TheSheetShowsTheLayersOfThePagesScale)
{
    // The page's 2100 metres lie on 210 mm of paper: 1:10,000, whatever the
    // screen shows.
    struct Case {
        COLORREF fill;
        double largest, smallest;
        bool printed;
        MAP_COORDPT at;
    };
    const Case cases[] = {
        {RGB(200, 30, 30), 0, 20000, false, {300, 300}},     // from 1:20,000 on
        {RGB(30, 200, 30), 5000, 0, false, {1200, 300}},     // up to 1:5,000
        {RGB(30, 30, 200), 20000, 10000, true, {300, 1800}}, // bounds inclusive
        {RGB(200, 200, 30), 0, 0, true, {1200, 1800}},       // no bounds
    };
    for (const Case &c : cases) {
        const OBJHANDLE l = layer({c.fill, 0, 1, c.fill});
        LayerZoomSet(rec.kernel, l, c.largest, c.smallest);
        square(c.at.x, c.at.y, 500, l);
    }
    rec.displayView->scaleDenominator = 50000;
    usePrinter(a4Printer(pdf("scales.pdf")));
    PrintMap(window, 0);
    const QImage page = RenderPdfPage(pdf("scales.pdf"), 1, 150);
    ASSERT_FALSE(page.isNull());
    for (const Case &c : cases) {
        const QRgb p = page.pixel((c.at.x + 250) * 150 / 254, (2970 - c.at.y - 250) * 150 / 254);
        const bool filled = std::abs(qRed(p) - GetRValue(c.fill)) + std::abs(qGreen(p) - GetGValue(c.fill)) +
                                std::abs(qBlue(p) - GetBValue(c.fill)) <
                            40;
        EXPECT_EQ(filled, c.printed) << "largest " << c.largest << ", smallest " << c.smallest;
    }
}

// A layer in preview shows thin unfilled outlines on the screen only: the
// sheet shows its polygons filled and outlined in the layer's width.
TEST_F(PrintMapTest, ALayerInPreviewPrintsInFull)
{
    const COLORREF fill = RGB(30, 30, 200), edge = RGB(200, 30, 30);
    const OBJHANDLE l = layer({edge, 0, 40, fill});
    StoreField<uint16_t>(OBJectLock(rec.kernel, l), offsetof(Layer, display), LAYER_DISPLAY_PREVIEW);
    square(300, 300, 1000, l);
    usePrinter(a4Printer(pdf("preview.pdf")));
    PrintMap(window, 0);
    const QImage page = RenderPdfPage(pdf("preview.pdf"), 1, 150);
    ASSERT_FALSE(page.isNull());
    const auto near = [](QRgb p, COLORREF c) {
        return std::abs(qRed(p) - GetRValue(c)) + std::abs(qGreen(p) - GetGValue(c)) +
                   std::abs(qBlue(p) - GetBValue(c)) <
               40;
    };
    EXPECT_TRUE(near(page.pixel(800 * 150 / 254, (2970 - 800) * 150 / 254), fill)) << "filled";
    // The layer's pen, 40 wide, reaches 5 pixels inside the edge at
    // x = 300, where a thin unfilled preview outline leaves white.
    EXPECT_TRUE(near(page.pixel(300 * 150 / 254 + 5, (2970 - 800) * 150 / 254), edge)) << "the layer's width";
}

TEST_F(PrintMapTest, FailuresChangeNothingAndSayWhy)
{
    // No printer.
    GlobalFree(rec.devNames);
    rec.devNames = 0;
    // The engine shows no box: it reports what the caller shows.
    FailureReport f;
    const auto said = [&f] {
        return f.text + "|" + f.caption.value_or("<default>") + "|" + std::to_string(f.style);
    };
    const std::string noPrinter = "NO INSTALED DEFAULT PRINTER\n For more information search in Windows "
                                  "Help|Information !|" +
                                  std::to_string(MB_OK | MB_ICONINFORMATION);
    PrintMap(window, 1, &f);
    EXPECT_EQ(said(), noPrinter);
    PrinterSetup(window, &f);
    EXPECT_EQ(said(), noPrinter);
    EXPECT_TRUE(messages.empty());

    // A printer that refuses a context.
    FakePrinter refusing = a4Printer(pdf("never.pdf"));
    refusing.refusesContext = true;
    usePrinter(refusing);
    PrintMap(window, 0, &f);
    EXPECT_EQ(said(), "Create DC error !|<default>|" + std::to_string(MB_OK));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(IsWindowEnabled(window));

    // Cancelling the dialog prints nothing and says nothing.
    usePrinter(a4Printer(pdf("cancelled.pdf")));
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    PrintMap(window, 1, &f);
    EXPECT_FALSE(f);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(pdf("cancelled.pdf")));

    // An unwritable file ends the job cleanly, and says so.
    PresentationManager *view = rec.displayView;
    usePrinter(a4Printer("/nonexistent-folder/x.pdf"));
    PrintMap(window, 0, &f);
    EXPECT_EQ(said(),
              "The map could not be printed on \"Desk\" (to \"/nonexistent-folder/x.pdf\").|<default>|" +
                  std::to_string(MB_OK | MB_ICONEXCLAMATION));
    // The printer's names are the system's (UTF-8); the box says them in its
    // own text, Windows-1252.
    FakePrinter accented = a4Printer(QString::fromUtf8("/nonexistent-folder/B\u00fcro.pdf"));
    accented.device = "B\u00fcro";
    usePrinter(accented);
    PrintMap(window, 0, &f);
    EXPECT_EQ(said(), "The map could not be printed on \"B\xfcro\" (to \"/nonexistent-folder/B\xfcro.pdf\")"
                      ".|<default>|" +
                          std::to_string(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(rec.displayView, view);
    EXPECT_EQ(rec.printerOnly, 0);
    EXPECT_TRUE(IsWindowEnabled(window));
}

// A job prints the sheet the page stands for: a damaged block (a side of
// its paper 0 or below) as the page reads it, the sheet of a block never
// set. A paper or margin of more printer pixels than a job holds prints
// nothing, and the user is told.
TEST_F(PrintMapTest, ADamagedOrEndlessPaperPrintsNoGarbage)
{
    FakePrinter fine = a4Printer(pdf("endless.pdf"));
    fine.dpi = 1200;
    usePrinter(fine);
    const HDC dc = PrinterDCCreate(rec.devNames, rec.devMode);
    ASSERT_TRUE(dc != 0);
    const auto layoutOf = [&](int32_t w, int32_t h, RECT margins, PrintLayout *l) {
        useSetup(w, h, 1, 256, margins);
        return PrintLayoutGet(window, dc, l);
    };
    const auto same = [](const RECT &a, const RECT &b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // The sheet a block never set stands for.
    PrintLayout sheet{};
    ASSERT_TRUE(layoutOf(2101, 2969, {127, 127, 127, 127}, &sheet));
    ASSERT_GT(sheet.paper.bottom, sheet.paper.right);
    struct Damaged {
        int32_t w, h;
    };
    for (const Damaged d : {Damaged{0, 0}, Damaged{2100, 0}, Damaged{2100, -5}, Damaged{-1, 2970}}) {
        SCOPED_TRACE(std::to_string(d.w) + " x " + std::to_string(d.h));
        PrintLayout l{};
        ASSERT_TRUE(layoutOf(d.w, d.h, {100, 100, 100, 100}, &l));
        EXPECT_TRUE(same(l.paper, sheet.paper));
        EXPECT_TRUE(same(l.margins, sheet.margins));
        EXPECT_EQ(l.oneSheet, sheet.oneSheet);
    }
    struct Endless {
        int32_t w, h;
        RECT margins;
    };
    for (const Endless e :
         {Endless{2147483647, 2970, {100, 100, 100, 100}}, Endless{2100, 2147483647, {100, 100, 100, 100}},
          Endless{2100, 2970, {100, 2147483647, 100, 100}},
          Endless{2100, 2970, {100, 100, -2147483647, 100}}}) {
        SCOPED_TRACE(std::to_string(e.w) + " x " + std::to_string(e.h));
        PrintLayout l{};
        EXPECT_FALSE(layoutOf(e.w, e.h, e.margins, &l));
    }
    DeleteDC(dc);

    // The endless paper goes to the printer: nothing is printed, and why is
    // told.
    useSetup(2147483647, 2970, 1, 256, {100, 100, 100, 100});
    FailureReport f;
    PrintMap(window, 0, &f);
    EXPECT_EQ(f.text,
              "The map could not be printed on \"Desk\" (to \"" + pdf("endless.pdf").toStdString() + "\").");
    EXPECT_FALSE(QFile::exists(pdf("endless.pdf")));
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(rec.printerOnly, 0);
}

// The pages draw a picture-server raster in the printer's view, which its
// rectangle then holds: when the job ends it stands in the screen's view
// again, so that the screen's paints, partial ones too, still draw it.
TEST_F(PrintMapTest, APictureServerRasterStandsInTheScreensViewAfterTheJob)
{
    usePrinter(a4Printer(pdf("picture.pdf")));
    const OBJHANDLE raster = UnreachablePictureRaster(window, 300, 300, 500, 500);
    ASSERT_NE(raster, 0u);
    PrintMap(window, 0);
    ASSERT_EQ(ReadPdfInfo(pdf("picture.pdf")).pages, 1);
    ExpectInTheScreensView(window, raster);
}

TEST_F(PrintMapTest, TheJobDisablesTheWindowKeepsMessagesMovingAndPutsEverythingBack)
{
    usePrinter(a4Printer(pdf("job.pdf")));
    square(300, 300, 500, layer({RGB(0, 0, 0), 0, 1, kBlue}));
    PresentationManager *view = rec.displayView;
    PostMessageA(window, WM_USER + 7, 0, 0);
    PostMessageA(window, WM_USER + 8, 0, 0);
    useSetup(2100, 2970, 1, 9999, {100, 100, 100, 100});
    ASSERT_FALSE(WaitCursor::Showing());
    PrintMap(window, 0);
    EXPECT_TRUE(postedRanWhileDisabled);
    EXPECT_TRUE(waitCursorDuringJob) << "the wait cursor shows while the pages are made";
    EXPECT_FALSE(WaitCursor::Showing()) << "and goes when the job ends";
    EXPECT_TRUE(repaintDrewNothing);
    EXPECT_NE(viewDuringJob, view) << "the job's own copy of the view";
    EXPECT_EQ(rec.displayView, view);
    EXPECT_EQ(rec.printerOnly, 0);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(setup().paperNumber, 256) << "9999 becomes the custom size";
    EXPECT_EQ(ReadPdfInfo(pdf("job.pdf")).pages, 1);
}

// A screen-locked text is measured for the view it is drawn in, so the
// pages measure it for the printer's view: when the job ends it is measured
// for the screen again, where it is found, picked and clipped.
TEST_F(PrintMapTest, ScreenLockedTextsKeepTheirScreenRectangleAfterTheJob)
{
    usePrinter(a4Printer(pdf("texts.pdf")));
    const OBJHANDLE l = layer();
    ASSERT_EQ(LayersActiveLayerSet(rec.kernel, layers, l), 1);
    OBJHANDLE text = 0;
    const MAP_COORDPT anchor{10, 30};
    ASSERT_EQ(map_text_CreateEx(window, &text, "Screen", &anchor, "Arial", 12, 0, RGB(255, 0, 0), 0, 0,
                                TEXT_LOCK_SCREEN, 0, 0, 1),
              1);
    ASSERT_NE(text, 0u);
    const MAP_COORDRECT before = TextRecordLoad(TextObjectLock(rec.kernel, text)).bound;
    ASSERT_GT(before.y2 - before.y1, 8) << "12 pixels of one world unit each";
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    PrintMap(window, 0);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "printing changes nothing";
    ASSERT_EQ(ReadPdfInfo(pdf("texts.pdf")).pages, 1);
    const MAP_COORDRECT after = TextRecordLoad(TextObjectLock(rec.kernel, text)).bound;
    EXPECT_EQ(after.x1, before.x1);
    EXPECT_EQ(after.y1, before.y1);
    EXPECT_EQ(after.x2, before.x2);
    EXPECT_EQ(after.y2, before.y2);
}

// Called in the design's own signatures, printing and the printer set-up
// have no caller to hand a failure to: they show it in a message box. A
// cancelled dialog shows nothing.
TEST_F(PrintMapTest, ThePlainFormsShowTheirBoxes)
{
    FakePrinter refusing = a4Printer(pdf("never.pdf"));
    refusing.refusesContext = true;
    const std::string noPrinter =
        "NO INSTALED DEFAULT PRINTER\n For more information search in Windows Help|Information !";
    // "Create DC error !" has no caption of its own: the box shows "Error".
    const struct {
        const char *what;
        std::optional<FakePrinter> printer; // none: the window has no printer
        int answer;                         // of the print or set-up dialog
        std::function<void()> call;
        std::vector<std::string> shown;
    } cases[] = {
        {"print, no printer", std::nullopt, IDOK, [&] { PrintMap(window, 1); }, {noPrinter}},
        {"set-up, no printer", std::nullopt, IDOK, [&] { PrinterSetup(window); }, {noPrinter}},
        {"print, no context", refusing, IDOK, [&] { PrintMap(window, 0); }, {"Create DC error !|Error"}},
        {"print, cancelled", a4Printer(pdf("cancelled.pdf")), IDCANCEL, [&] { PrintMap(window, 1); }, {}},
        {"set-up, cancelled", a4Printer(pdf("cancelled.pdf")), IDCANCEL, [&] { PrinterSetup(window); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.printer) {
            usePrinter(*c.printer);
        } else {
            GlobalFree(rec.devNames);
            rec.devNames = 0;
        }
        const int answer = c.answer;
        SetModalDialogHook([answer](QDialog &, int) { return answer; });
        messages.clear();
        c.call();
        EXPECT_EQ(messages, c.shown);
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    EXPECT_FALSE(QFile::exists(pdf("cancelled.pdf")));
    EXPECT_FALSE(QFile::exists(pdf("never.pdf")));
}

TEST_F(PrintMapTest, PrinterSetupTakesTheChosenPrinter)
{
    FakePrinter a = a4Printer(pdf("a.pdf")), b = a4Printer(pdf("b.pdf"));
    b.device = "Other";
    b.paperCodes = {8};
    b.paperNames = {"A3"};
    b.paperSizes = {{2970, 4200}};
    usePrinter(a);
    SetFakePrinters(std::vector<FakePrinter>{a, b});
    SetModalDialogHook([](QDialog &d, int templateId) {
        EXPECT_EQ(templateId, PRNSETUPDLGORD);
        DialogItemAs<QComboBox>(&d, kPrinterListId)->setCurrentIndex(1);
        return IDOK;
    });
    FailureReport failure;
    PrinterSetup(window, &failure);
    PrinterNames names;
    ASSERT_TRUE(ReadDevNamesBlock(rec.devNames, &names));
    EXPECT_EQ(names.device, "Other");
    EXPECT_EQ(setup().paperNumber, 256) << "A4 is not offered by the new printer";
    EXPECT_FALSE(failure);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintMapTest, PageSetupDialogOpensOverTheWindow)
{
    int seen = 0;
    SetModalDialogHook([&](QDialog &, int templateId) {
        seen = templateId;
        return IDCANCEL;
    });
    PageSetupShowDlg(frame, 0); // no record: nothing
    EXPECT_EQ(seen, 0);
    PageSetupShowDlg(window, 0);
    EXPECT_EQ(seen, 173);
}

} // namespace
