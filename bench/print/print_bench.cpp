// Printing a map of 10^5 objects (91 % polylines in plain and styled pens,
// 9 % filled polygons) on one A4 landscape sheet of a 150 dpi printer that
// writes a PDF file, against OnDstrPaint of the same map into a 1920 x 1080
// image, in alternating rounds timed by the processor time of the process
// (ratio print / display). Checked before the ratio (print_checks.h): the
// PDF, read back by poppler's tools, has one A4 landscape page; rendered
// at the printer's 150 dpi, the part of the page that shows the display's
// map matches the display's picture cell by cell (mean colours of 32 x 18
// cells); and the display pass drew the map.
// Run: build/<config>/bench/print/print [--rounds=N]
#include "bench/support/bench_maps.h"
#include "bench/print/print_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/printing/print_map.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/printers.h"
#include "platform/window.h"
#include "tests/support/pdf_tools.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kObjects = 100000;
constexpr int kPrinterDpi = 150;
// The page and the display, cut into cells of 60 display pixels, differ
// by at most 16 in a cell's mean channel (hatches and pens of other
// pixels); 20 allows for that, while the map moved by 10 pixels on the
// page makes 3 % of the cells differ by more. At most 1 % may.
constexpr double kCellTolerance = 20;
constexpr double kAllowedCells = 0.01;

const BenchLayerLook kLineLooks[] = {
    {RGB(0, 0, 0), 0, 1, LAYER_NO_FILL},    {RGB(200, 0, 0), 1, 1, LAYER_NO_FILL},
    {RGB(0, 120, 0), 2, 1, LAYER_NO_FILL},  {RGB(0, 90, 90), 0, 2, LAYER_NO_FILL},
    {RGB(40, 40, 40), 0, 4, LAYER_NO_FILL}, {RGB(160, 80, 0), 5, 3, LAYER_NO_FILL},
    {RGB(0, 80, 160), 7, 8, LAYER_NO_FILL},
};
const BenchLayerLook kAreaLooks[] = {
    {RGB(0, 0, 0), 0, 1, 0x60A0FF},
    {RGB(0, 0, 0), 0, 1, 0x008000 | (uint32_t(4 + 1) << 24)},
};

// A map window whose page, A4 landscape without margins, covers the map.
struct Scene {
    QTemporaryDir dir;
    _WNDRES rec{};
    HWND window = 0;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    HDC dc = 0;

    Scene()
    {
        FakePrinter printer;
        printer.device = "Bench";
        printer.port = (dir.path() + "/bench.pdf").toStdString();
        printer.paperCodes = {9};
        printer.paperNames = {"A4"};
        printer.paperSizes = {{2100, 2970}};
        printer.sheet = {1754, 1240};
        printer.printable = {1754, 1240};
        SetFakePrinters(std::vector<FakePrinter>{printer});

        window = OpenBenchMapWindow(&rec, kWidth, kHeight, 1);
        GlobalFree(rec.devNames);
        GlobalFree(rec.devMode);
        rec.devNames = CreateDevNamesBlock("fake", "Bench", printer.port.c_str(), false);
        rec.devMode = CreateDefaultDevModeBlock("Bench");
        VPSetup v{};
        std::strcpy(v.paperName, "A4");
        v.paperWidth = 2100;
        v.paperHeight = 2970;
        v.paperNumber = 9;
        v.orientation = VP_ORIENT_LANDSCAPE;
        std::memcpy(GlobalLock(rec.pageSetup), &v, sizeof v);
        GlobalUnlock(rec.pageSetup);
        const MAP_COORDPT origin{0, 0}, extension{kWidth, kWidth * 2100 / 2970};
        PageSetOrgExtInWindow(window, &origin, &extension);
        PageUpdateInWindow(window);

        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWidth, kHeight}, kWidth, kHeight);
        dc = CreateImageDC(&image);
        fill();
    }
    ~Scene()
    {
        DeleteDC(dc);
        WndRes_Destructor(&rec);
        DestroyWindow(window);
        SetFakePrinters(std::nullopt);
    }

    long display()
    {
        image.fill(0xFFFFFFFFu);
        const RECT client{0, 0, kWidth, kHeight};
        return OnDstrPaint(&rec, dc, &client, 0);
    }
    void print() { PrintMap(window, 0); }
    QString pdfPath() const { return dir.path() + "/bench.pdf"; }

private:
    void fill()
    {
        OBJectKernel *k = rec.kernel;
        const BenchLayers layers = AddBenchLayers(&rec, kLineLooks, kAreaLooks);
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), step(-40, 40), radius(8, 30);
        std::vector<MAP_COORDPT> pts;
        const int polygons = kObjects / 11;
        for (int i = 0; i < kObjects - polygons; ++i) {
            const MAP_COORDPT start{x(rng), y(rng)};
            RandomWalk(pts, start, 4, [&] { return step(rng); });
            AddBenchObject(k, CLASS_POLYLINE, pts, layers.lines[size_t(i) % layers.lines.size()]);
        }
        for (int i = 0; i < polygons; ++i) {
            const int cx = x(rng), cy = y(rng), r = radius(rng);
            RingAround(pts, cx, cy, r, 6);
            AddBenchObject(k, CLASS_POLYGON, pts, layers.areas[size_t(i) % layers.areas.size()]);
        }
    }
};

// What the printer wrote, read back by poppler's tools.
print_bench::Printed ReadPrinted(const QString &path)
{
    print_bench::Printed printed;
    const PdfInfo info = ReadPdfInfo(path);
    if (!info.ok)
        return printed;
    printed.pages = info.pages;
    printed.widthPoints = info.width;
    printed.heightPoints = info.height;
    printed.page = RenderPdfPage(path, 1, kPrinterDpi);
    return printed;
}

} // namespace

int main(int argc, char **argv)
{
    // Printing writes PDF through Qt's printing, which needs a GUI
    // application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    bench::Harness harness("print: printing's processor time / the display pass's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "10^5 objects: print to a PDF page / display pass into 1920 x 1080";
    if (!harness.Wanted(name))
        return harness.Finish();
    Scene &s = KeptForTheProcess<Scene>();
    bench::Case c{name, [&s] { s.print(); }, [&s] { s.display(); },
                  [&s] {
                      // A4 landscape in points; cells of 60 display pixels.
                      return print_bench::CheckPrinted(ReadPrinted(s.pdfPath()), s.image, 841.89, 595.28, 32,
                                                       18, kCellTolerance, kAllowedCells, 0.5);
                  }};
    c.prepareOurs = [&s] { QFile::remove(s.pdfPath()); }; // each print writes the file afresh
    c.minRunSeconds = 0;
    harness.Run(c);
    return harness.Finish();
}
