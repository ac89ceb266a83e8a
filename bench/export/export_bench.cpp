// PNG export of a map of 10^5 objects (polylines in plain pens and renderer
// styles, filled polygons) at 4000 x 3000 pixels through the engine's image
// export (DIBFileExportRect, type 3), against the display pass drawing the
// same map into a QImage of that size followed by QImage::save at the same
// compression (zlib's default), in alternating rounds timed by the
// processor time of the process. Checked before the ratio
// (export_checks.h): both files, read back by GDAL's raster reader, are
// 4000 x 3000, the reference's shows the map, and at most 0.5 % of the
// pixels differ between them. Target: at most 1.2 times the reference.
// Run: build/<config>/bench/export/export [--rounds=N]
#include "bench/export/export_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_maps.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/window/image_export/image_export.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <gdal.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kObjects = 100000;

const BenchLayerLook kLineLooks[] = {
    {RGB(0, 0, 0), 0, 1, LAYER_NO_FILL},    {RGB(200, 0, 0), 1, 1, LAYER_NO_FILL},
    {RGB(0, 120, 0), 0, 2, LAYER_NO_FILL},  {RGB(0, 0, 200), 0, 3, LAYER_NO_FILL},
    {RGB(160, 80, 0), 5, 3, LAYER_NO_FILL}, {RGB(0, 80, 160), 7, 8, LAYER_NO_FILL},
};
const BenchLayerLook kAreaLooks[] = {
    {RGB(0, 0, 0), 0, 1, 0x60A0FF},
    {RGB(0, 0, 0), 0, 1, 0x008000 | (uint32_t(4 + 1) << 24)},
};

// A map window whose map is 4000 x 3000 units; the display view shows it
// whole at one unit a pixel.
struct Scene {
    _WNDRES rec{};
    HWND window = 0;
    QTemporaryDir dir;
    MAP_COORDRECT all{0, 0, kWidth, kHeight};

    Scene()
    {
        window = OpenBenchMapWindow(&rec, kWidth, kHeight, 0);
        ShowBenchWorld(&rec, all, kWidth, kHeight);

        OBJectKernel *k = rec.kernel;
        const BenchLayers layers = AddBenchLayers(&rec, kLineLooks, kAreaLooks);
        std::mt19937 rng(4321);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), step(-60, 60), radius(10, 40),
            corners(4, 7);
        std::vector<MAP_COORDPT> pts;
        for (int i = 0; i < kObjects; ++i) {
            if (i % 11 == 10) {
                const int cx = x(rng), cy = y(rng), r = radius(rng), n = corners(rng);
                RingAround(pts, cx, cy, r, n);
                AddBenchObject(k, CLASS_POLYGON, pts, layers.areas[size_t(i) % layers.areas.size()]);
            } else {
                const MAP_COORDPT start{x(rng), y(rng)};
                RandomWalk(pts, start, 4, [&] { return step(rng); });
                AddBenchObject(k, CLASS_POLYLINE, pts, layers.lines[size_t(i) % layers.lines.size()]);
            }
        }
    }

    std::string path(const char *name) const { return (dir.path() + "/" + name).toStdString(); }

    // The engine's export of the whole map, 4000 pixels wide.
    int exportPng()
    {
        const _EXPORTPARAMS params{90, 0, 0, 0};
        return DIBFileExportRect(window, path("export.png").c_str(), &all, kWidth, kExportPng, &params);
    }
    // The display pass into an image, then Qt's PNG writer.
    bool paintAndSave()
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        const RECT client{0, 0, kWidth, kHeight};
        OnDstrPaint(&rec, dc, &client, 0);
        DeleteDC(dc);
        return image.save(QString::fromStdString(path("qt.png")), "PNG");
    }
};

// A PNG file read by GDAL's raster reader (its own PNG driver, not Qt's):
// red, green and blue bands, a grey band, or a band of palette indices.
// A null picture when GDAL cannot read it.
QImage ReadWithGdal(const std::string &path)
{
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds)
        return {};
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
    QImage image;
    std::vector<uint8_t> channel[3];
    bool ok = bands >= 1 && width > 0 && height > 0;
    for (int b = 0; b < (bands >= 3 ? 3 : 1) && ok; ++b) {
        channel[b].resize(size_t(width) * size_t(height));
        ok = GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Read, 0, 0, width, height, channel[b].data(),
                          width, height, GDT_Byte, 0, 0) == CE_None;
    }
    if (ok) {
        GDALColorTableH palette = bands < 3 ? GDALGetRasterColorTable(GDALGetRasterBand(ds, 1)) : nullptr;
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                if (bands >= 3) {
                    line[x] = qRgb(channel[0][i], channel[1][i], channel[2][i]);
                } else if (palette) {
                    const GDALColorEntry *e = GDALGetColorEntry(palette, channel[0][i]);
                    line[x] = e ? qRgb(e->c1, e->c2, e->c3) : qRgb(0, 0, 0);
                } else {
                    line[x] = qRgb(channel[0][i], channel[0][i], channel[0][i]);
                }
            }
        }
    }
    GDALClose(ds);
    return image;
}

// The same map drawn by the same display pass, so most pixels are equal;
// objects that cross the picture's edges, and some styled lines, come out
// a little otherwise (about 0.1 % of the pixels differ). At most 0.5 % may.
constexpr double kAllowedShare = 0.005;
// The map covers most of the picture (the polylines are dense).
constexpr double kLeastInked = 0.5;

} // namespace

int main(int argc, char **argv)
{
    // The image's caption is measured with Qt's fonts, which need a GUI
    // application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MAP_MODULES_DIR"))
        qputenv("MAP_MODULES_DIR", BENCH_MODULES_DIR);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    GDALAllRegister();
    bench::Harness harness("export: the PNG export's processor time / the display pass and Qt's PNG writer's",
                           argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "PNG of 10^5 objects at 4000 x 3000: export / display pass + QImage::save";
    if (!harness.Wanted(name))
        return harness.Finish();
    Scene &s = KeptForTheProcess<Scene>();
    bool exported = true, saved = true;
    bench::Case c{name, [&] { exported = s.exportPng() && exported; },
                  [&] { saved = s.paintAndSave() && saved; },
                  [&] {
                      if (!exported || !saved)
                          return bench::Verdict{false, !exported ? "the export failed" : "Qt could not save"};
                      return export_bench::CheckPictures(ReadWithGdal(s.path("export.png")),
                                                         ReadWithGdal(s.path("qt.png")), kWidth, kHeight,
                                                         kLeastInked, kAllowedShare);
                  }};
    // Each run writes its file afresh.
    c.prepareOurs = [&] { QFile::remove(QString::fromStdString(s.path("export.png"))); };
    c.prepareReference = [&] { QFile::remove(QString::fromStdString(s.path("qt.png"))); };
    c.rounds = 7;
    c.minRunSeconds = 0;
    c.target = 1.2;
    harness.Run(c);
    return harness.Finish();
}
