// What the legends benchmark compares: the page drawn with its legends
// against the same page drawn without them. Outside the legends'
// rectangles the two pictures must be the same pixels; inside each
// rectangle the legend must have drawn its key in the colours of its
// presentation's items (the class boxes, the pie's sectors, the dot, the
// symbol, the text columns).
#pragma once

#include "bench/support/bench_harness.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

namespace legends_bench {

// One legend placed on the page: where it lies in the picture and the
// colours its key must show.
struct Legend {
    std::string kind;
    QRect area;
    std::vector<QRgb> keyColours;
};

// Pixels of exactly the colour (red, green and blue) within the area.
inline int64_t PixelsOfColourIn(const QImage &image, QRgb colour, const QRect &area)
{
    int64_t n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            n += (p[x] & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    }
    return n;
}

// The page with legends against the plain page: as many legends as placed,
// each within the picture; not one pixel differing outside the legends'
// rectangles (grown by a pixel for the rectangles' rounding); in each
// rectangle at least `minDrawn` pixels that differ from the plain page and,
// for every colour of its key, at least `minKey` more pixels of that colour
// than the plain page has there.
inline bench::Verdict CheckLegendPage(const QImage &withLegends, const QImage &plain,
                                      const std::vector<Legend> &legends, int64_t expectedLegends,
                                      int64_t minDrawn, int64_t minKey)
{
    bench::Checker c;
    c.Equal("legends placed", int64_t(legends.size()), expectedLegends);
    if (withLegends.size() != plain.size() || withLegends.isNull()) {
        c.Fail("the pictures differ in size");
        return c.Result();
    }
    const QImage a = withLegends.convertToFormat(QImage::Format_RGB32),
                 b = plain.convertToFormat(QImage::Format_RGB32);
    for (const Legend &l : legends)
        if (l.area.isEmpty() || !a.rect().contains(l.area)) {
            c.Fail(l.kind + " legend: its rectangle is empty or leaves the picture");
            return c.Result();
        }
    // Which pixels lie under a legend.
    std::vector<bool> covered(size_t(a.width()) * size_t(a.height()), false);
    for (const Legend &l : legends) {
        const QRect grown = l.area.adjusted(-1, -1, 1, 1).intersected(a.rect());
        for (int y = grown.top(); y <= grown.bottom(); ++y)
            for (int x = grown.left(); x <= grown.right(); ++x)
                covered[size_t(y) * size_t(a.width()) + size_t(x)] = true;
    }
    int64_t outside = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (!covered[size_t(y) * size_t(a.width()) + size_t(x)] &&
                (p[x] & 0xFFFFFFu) != (q[x] & 0xFFFFFFu)) {
                if (!outside)
                    first = QPoint(x, y);
                ++outside;
            }
    }
    if (outside)
        c.Fail("pixels differing from the plain page outside the legends: " + std::to_string(outside) +
               ", the first at (" + std::to_string(first.x()) + ", " + std::to_string(first.y()) + ")");
    for (const Legend &l : legends) {
        int64_t drawn = 0;
        for (int y = l.area.top(); y <= l.area.bottom(); ++y) {
            const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = l.area.left(); x <= l.area.right(); ++x)
                drawn += (p[x] & 0xFFFFFFu) != (q[x] & 0xFFFFFFu);
        }
        c.True(l.kind + " legend: " + std::to_string(drawn) + " pixels drawn in its rectangle, fewer than " +
                   std::to_string(minDrawn),
               drawn >= minDrawn);
        for (const QRgb colour : l.keyColours) {
            const int64_t added = PixelsOfColourIn(a, colour, l.area) - PixelsOfColourIn(b, colour, l.area);
            char name[16];
            std::snprintf(name, sizeof name, "#%06x", unsigned(colour & 0xFFFFFFu));
            c.True(l.kind + " legend: " + std::to_string(added) + " pixels of its key colour " + name +
                       ", fewer than " + std::to_string(minKey),
                   added >= minKey);
        }
    }
    return c.Result();
}

} // namespace legends_bench
