// Stretching a 4096 x 4096 raster into a 1920 x 1080 view, whole and zoomed
// in, at 24 bits and at 8 bits with a palette, against QPainter::drawImage of
// the same rectangles without smoothing, in alternating rounds. Outside the
// clock each stretched picture is compared with QPainter's of the same case
// (kAllowedShare below). No target: the ratios are reported.
#include "bench/raster/raster_checks.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"
#include "engine/view/dib/dib_drawing.h"
#include "platform/dc.h"
#include "platform/global_memory.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;

struct Raster {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    QImage qt; // the same picture for QPainter
};

const Raster &RasterOf(int bitCount)
{
    static Raster r24, r8;
    Raster &r = bitCount == 24 ? r24 : r8;
    if (!r.bits.empty())
        return r;
    const int colours = bitCount == 8 ? 256 : 0;
    r.info.assign(40 + 4 * colours, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = kSide;
    h.biHeight = kSide;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biClrUsed = DWORD(colours);
    std::memcpy(r.info.data(), &h, 40);
    const int64_t row = DibRowBytes(kSide, bitCount);
    r.bits.resize(size_t(row * kSide));
    if (bitCount == 8) {
        r.qt = QImage(kSide, kSide, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i) {
            table.push_back(qRgb(i, 255 - i, i * 7 % 256));
            const RGBQUAD q{BYTE(i * 7 % 256), BYTE(255 - i), BYTE(i), 0};
            std::memcpy(r.info.data() + 40 + 4 * i, &q, 4);
        }
        r.qt.setColorTable(table);
    } else {
        r.qt = QImage(kSide, kSide, QImage::Format_RGB888);
    }
    for (int y = 0; y < kSide; ++y) {
        uint8_t *dib = r.bits.data() + (kSide - 1 - y) * row;
        uchar *q = r.qt.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            if (bitCount == 8) {
                dib[x] = q[x] = uint8_t(x ^ y);
            } else {
                const uint8_t red = uint8_t(x), green = uint8_t(y), blue = uint8_t(x + y);
                dib[3 * x] = blue;
                dib[3 * x + 1] = green;
                dib[3 * x + 2] = red;
                q[3 * x] = red;
                q[3 * x + 1] = green;
                q[3 * x + 2] = blue;
            }
        }
    }
    return r;
}

// The view's destination and the raster's skipped pixels: whole, the
// picture fits the view's height; zoomed, a 480 x 270 part fills the view.
struct View {
    RECT dest;
    int skipL, skipR, skipB, skipT;
};
View ViewOf(bool zoomed)
{
    if (!zoomed)
        return {{420, 0, 1500, 1080}, 0, 0, 0, 0};
    return {{0, 0, 1920, 1080}, 1800, kSide - 1800 - 480, 1900, kSide - 1900 - 270};
}

// Both may round a few whole columns and rows of the view to the other
// side (1.5 % of the pixels at the whole view, none zoomed): at most 2 % of
// the view's pixels may differ at all.
constexpr double kAllowedShare = 0.02;

// One case: our stretch into one picture, QPainter's into another.
struct Stretch {
    int bitCount;
    View v;
    Raster r;
    QImage ours{1920, 1080, QImage::Format_RGB32}, qt{1920, 1080, QImage::Format_RGB32};
    HDC dc = 0;
    HPALETTE palette = 0, old = 0;

    Stretch(int bits, bool zoomed) : bitCount(bits), v(ViewOf(zoomed)), r(RasterOf(bits))
    {
        ours.fill(Qt::black);
        qt.fill(Qt::black);
        dc = CreateImageDC(&ours);
        SetStretchBltMode(dc, COLORONCOLOR);
        if (bitCount == 8) {
            const HGLOBAL header = GlobalAlloc(GHND, r.info.size());
            std::memcpy(GlobalLock(header), r.info.data(), r.info.size());
            GlobalUnlock(header);
            palette = CreateDIBPalette(header);
            std::memcpy(r.info.data(), GlobalLock(header), r.info.size());
            GlobalUnlock(header);
            GlobalFree(header);
            old = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
    }
    ~Stretch()
    {
        if (palette) {
            SelectPalette(dc, old, FALSE);
            DeleteObject(palette);
        }
        DeleteDC(dc);
    }
    Stretch(const Stretch &) = delete;
    Stretch &operator=(const Stretch &) = delete;

    QRect Dest() const
    {
        return {v.dest.left, v.dest.top, v.dest.right - v.dest.left, v.dest.bottom - v.dest.top};
    }
    void Ours()
    {
        DIBStretchCropped(dc, reinterpret_cast<BITMAPINFO *>(r.info.data()), r.bits.data(), v.skipL, v.skipR,
                          v.skipB, v.skipT, &v.dest, palette ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    }
    void Reference()
    {
        const QRect source(v.skipL, v.skipT, kSide - v.skipL - v.skipR, kSide - v.skipT - v.skipB);
        QPainter p(&qt);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(Dest(), r.qt, source);
    }
};

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("raster: DIBStretchCropped's time / QPainter::drawImage's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    for (const int bits : {24, 8})
        for (const bool zoomed : {false, true}) {
            const std::string name =
                std::string(bits == 24 ? "24 bits" : "8 bits") + (zoomed ? " zoomed" : " whole");
            if (!harness.Wanted(name))
                continue;
            Stretch s(bits, zoomed); // the raster made before either clock starts
            harness.Run({name, [&s] { s.Ours(); }, [&s] { s.Reference(); },
                         [&s] { return raster_bench::CheckStretched(s.ours, s.qt, s.Dest(), kAllowedShare); },
                         0});
        }
    return harness.Finish();
}
