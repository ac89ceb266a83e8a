// Opening the largest picture of each kind that the raster converters
// allow (colour PNG, JPEG, TIFF and BMP, grey PNG, one-bit TIFF, GIF), as
// the engine does (the converter module's entry, both blocks), against
// GDAL's gdal_translate of the same file into raw bands. Each side runs as
// a process of its own, timed by the wall clock from its start to its
// exit, its peak memory from the system's account of it. Checked: both
// read the picture's size and the same colours at 16 places, and ours
// held at most 300 MB. Target: a ratio of at most 1.25. The pictures are made in a temporary folder (the
// TIFF and GIF through GDAL from pictures Qt writes) and deleted at the
// end; their sizes are the largest the converters' byte limit allows,
// with a margin.
//
// The same program opens one picture through a module when started with
// --open <module> <file>, printing its size and the colours at the sample
// places.
// Run: build/<config>/bench/raster_open/raster_open [--rounds=N] [--filter=TEXT]
#include "bench/raster_open/raster_open_checks.h"
#include "bench/support/bench_harness.h"
#include "platform/global_memory.h"
#include "platform/module.h"
#include "test_paths.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using raster_open_bench::Colour;
using raster_open_bench::Opened;

struct RasterBodyParams {
    double d[11];
};
using RasterBodyFn = int (*)(const char *, HGLOBAL *, HGLOBAL *, RasterBodyParams *);
using LastErrorFn = const char *(*)();

// The colour at (x, y) of the engine's picture: a bitmap header with its
// colour table, rows bottom first, padded to 4 bytes.
Colour DibColour(const uint8_t *header, const uint8_t *rows, int x, int y)
{
    int32_t width, height;
    uint16_t bits;
    std::memcpy(&width, header + 4, 4);
    std::memcpy(&height, header + 8, 4);
    std::memcpy(&bits, header + 14, 2);
    const int64_t rowBytes = (int64_t(width) * bits + 31) / 32 * 4;
    const uint8_t *row = rows + int64_t(height - 1 - y) * rowBytes;
    if (bits == 24)
        return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    const int index = bits == 8   ? row[x]
                      : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                  : (row[x / 8] >> (7 - x % 8)) & 1;
    const uint8_t *q = header + 40 + 4 * index;
    return {q[2], q[1], q[0]};
}

// --open: one picture through the module, answered on standard output.
int OpenOne(const char *module, const char *file)
{
    const HMODULE m = LoadLibraryA((std::string(MAP_MODULES_DIR) + "/" + module + ".cnv").c_str());
    const auto body = m ? reinterpret_cast<RasterBodyFn>(GetProcAddress(m, "GormRasterBody")) : nullptr;
    if (!body) {
        std::printf("error no module %s\n", module);
        return 1;
    }
    HGLOBAL header = 0, bits = 0;
    if (!body(file, &header, &bits, nullptr)) {
        const auto lastError = reinterpret_cast<LastErrorFn>(GetProcAddress(m, "GormConverterLastError"));
        std::printf("error %s\n", lastError ? lastError() : "");
        return 1;
    }
    const auto *h = static_cast<const uint8_t *>(GlobalLock(header));
    const auto *rows = static_cast<const uint8_t *>(GlobalLock(bits));
    int32_t width, height;
    std::memcpy(&width, h + 4, 4);
    std::memcpy(&height, h + 8, 4);
    std::printf("ok %d %d\n", width, height);
    for (const auto &[x, y] : raster_open_bench::SamplePlaces(width, height)) {
        const Colour c = DibColour(h, rows, x, y);
        std::printf("%d %d %d\n", c.red, c.green, c.blue);
    }
    return 0;
}

// Runs the program to its end; its standard output, the wall seconds it
// took and its peak memory. False when it could not be started or failed.
bool RunMeasured(const std::vector<std::string> &command, std::string *output, double *seconds, long *peakKiB)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char *> args;
        for (const std::string &a : command)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A picture to open, with its reference's way to raw bands.
struct Picture {
    std::string name, module, file;
    bool expandPalette = false; // GDAL's bands are the palette's indices
    bool oneBit = false;        // GDAL's band holds 0 and 1
    int tolerance = 0;
};

// The reference's raw bands of the picture (ENVI: band after band), read
// back at the sample places.
Opened ReadReference(const Picture &p, const std::string &raw, int width, int height)
{
    Opened o;
    std::ifstream in(raw, std::ios::binary);
    const auto bytes = int64_t(std::filesystem::file_size(raw));
    const int64_t plane = int64_t(width) * height;
    const int bands = plane > 0 ? int(bytes / plane) : 0;
    if (bands != 1 && bands != 3) {
        o.error = "the raw bands of " + raw + " are not 1 or 3 of the picture's size";
        return o;
    }
    o.ok = true;
    o.width = width;
    o.height = height;
    for (const auto &[x, y] : raster_open_bench::SamplePlaces(width, height)) {
        int v[3] = {0, 0, 0};
        for (int b = 0; b < bands; ++b) {
            in.seekg(b * plane + int64_t(y) * width + x);
            v[b] = in.get();
        }
        if (bands == 1)
            v[1] = v[2] = v[0];
        if (p.oneBit)
            for (int &part : v)
                part *= 255;
        o.samples.push_back({v[0], v[1], v[2]});
    }
    return o;
}

Opened ParseOurs(const std::string &output)
{
    Opened o;
    std::istringstream in(output);
    std::string word;
    in >> word;
    if (word != "ok") {
        o.error = output;
        return o;
    }
    o.ok = bool(in >> o.width >> o.height);
    Colour c;
    while (in >> c.red >> c.green >> c.blue)
        o.samples.push_back(c);
    return o;
}

// A picture of smooth colours and sharp lines, so that neither side can
// skip work on flat runs.
QImage Painted(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255 / width) ^ (y % 7 == 0 ? 0x55 : 0), g = (y * 255 / height),
                      b = (x + y) % 256;
            if (format == QImage::Format_RGB888) {
                row[3 * x] = uchar(r), row[3 * x + 1] = uchar(g), row[3 * x + 2] = uchar(b);
            } else {
                row[x] = uchar(format == QImage::Format_Indexed8 ? (r / 16) * 16 + g / 16 : (r + g + b) / 3);
            }
        }
    }
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgb((i / 16) * 17, (i % 16) * 17, 128));
        image.setColorTable(table);
    }
    return image;
}

bool Gdal(const std::vector<std::string> &args)
{
    std::string output;
    double seconds = 0;
    long peak = 0;
    std::vector<std::string> command = {"gdal_translate", "-q"};
    command.insert(command.end(), args.begin(), args.end());
    return RunMeasured(command, &output, &seconds, &peak);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--open") == 0) {
        QGuiApplication app(argc, argv);
        return OpenOne(argv[2], argv[3]);
    }
    bench::Harness harness("raster_open: our opening / gdal_translate's", argc, argv);
    if (harness.BadArguments())
        return 1;
    std::string folder = (std::filesystem::temp_directory_path() / "raster_open_bench.XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("raster_open bench: temporary folder");
        return 1;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    // The largest of each kind within the converters' 200 MB: Qt decodes
    // colour as 4 bytes a pixel, grey as one, one bit as a bit; a GIF is
    // held three times (Qt's frame, its picture and the rows); a BMP's
    // file counts beside its picture.
    struct Made {
        Picture picture;
        int width, height;
        QImage::Format format;
        const char *qtFormat;                  // written by Qt in this format
        std::vector<std::string> gdalCreation; // or by GDAL from Qt's PNG
    };
    const std::vector<Made> made = {
        {{"PNG colour 7000 x 7000", "png", folder + "/colour.png"},
         7000,
         7000,
         QImage::Format_RGB888,
         "png",
         {}},
        {{"PNG grey 13900 x 13900", "png", folder + "/grey.png"},
         13900,
         13900,
         QImage::Format_Grayscale8,
         "png",
         {}},
        {{"JPEG colour 6800 x 6800", "jpg", folder + "/colour.jpg", false, false, 8},
         6800,
         6800,
         QImage::Format_RGB888,
         "jpeg",
         {}},
        {{"BMP colour 5000 x 5000", "dib", folder + "/colour.bmp"},
         5000,
         5000,
         QImage::Format_RGB888,
         "bmp",
         {}},
        {{"TIFF colour 6200 x 6200", "tiff", folder + "/colour.tif"},
         6200,
         6200,
         QImage::Format_RGB888,
         nullptr,
         {"-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=16"}},
        {{"TIFF one bit 16384 x 16384", "tiff", folder + "/bits.tif", false, true},
         16384,
         16384,
         QImage::Format_Grayscale8,
         nullptr,
         {"-of", "GTiff", "-ot", "Byte", "-scale", "0", "255", "0", "1", "-co", "NBITS=1", "-co",
          "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=64"}},
        {{"GIF 4000 x 4000", "gif", folder + "/palette.gif", true},
         4000,
         4000,
         QImage::Format_Indexed8,
         nullptr,
         {"-of", "GIF"}},
    };
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        for (const Made &m : made) {
            if (!harness.Wanted(m.picture.name))
                continue;
            const QImage image = Painted(m.width, m.height, m.format);
            const QString written =
                QString::fromStdString(m.qtFormat ? m.picture.file : m.picture.file + ".png");
            bool ok = image.save(written, m.qtFormat ? m.qtFormat : "png",
                                 m.qtFormat && std::strcmp(m.qtFormat, "jpeg") == 0 ? 90 : -1);
            if (ok && !m.qtFormat) {
                std::vector<std::string> args = m.gdalCreation;
                args.push_back(written.toStdString());
                args.push_back(m.picture.file);
                ok = Gdal(args);
                std::filesystem::remove(written.toStdString());
            }
            if (!ok)
                harness.Fail(m.picture.name, "the picture could not be made");
        }
    }
    for (const Made &m : made) {
        const Picture &p = m.picture;
        if (!harness.Wanted(p.name) || !std::filesystem::exists(p.file))
            continue;
        const std::string raw = folder + "/reference.raw";
        Opened ours, reference;
        // Target: no slower than GDAL by more than a quarter.
        bench::Case c{p.name, {},
                      {},     [&] { return raster_open_bench::CheckOpened(ours, reference, p.tolerance); },
                      1.25,   bench::Clock::Wall};
        c.oursMeasured = [&] {
            std::string output;
            double seconds = 0;
            long peak = 0;
            RunMeasured({self, "--open", p.module, p.file}, &output, &seconds, &peak);
            ours = ParseOurs(output);
            ours.peakKiB = peak;
            return seconds;
        };
        c.referenceMeasured = [&] {
            std::string output;
            double seconds = 0;
            long peak = 0;
            std::vector<std::string> command = {"gdal_translate", "-q",  "-of",
                                                "ENVI",           "-co", "INTERLEAVE=BSQ"};
            if (p.expandPalette)
                command.insert(command.end(), {"-expand", "rgb"});
            command.insert(command.end(), {p.file, raw});
            const bool ok = RunMeasured(command, &output, &seconds, &peak);
            reference = Opened{};
            if (ok)
                reference = ReadReference(p, raw, m.width, m.height);
            else
                reference.error = "gdal_translate failed";
            reference.peakKiB = peak;
            return seconds;
        };
        c.minRunSeconds = 0;
        harness.Run(c);
        std::printf("%s: peak memory ours %.1f MB, gdal_translate's %.1f MB\n", p.name.c_str(),
                    double(ours.peakKiB) * 1.024e-3, double(reference.peakKiB) * 1.024e-3);
    }
    status = harness.Finish();
    std::filesystem::remove_all(folder);
    return status;
}
