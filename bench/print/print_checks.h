// What the print benchmark compares: the printed PDF's page, rendered by
// poppler, against the display pass's picture of the same map. The two
// are drawn at other resolutions by other rasterisers (the page at the
// printer's 150 dpi, its hatches and pens in the printer's pixels), so
// they are compared cell by cell: the map is cut into a grid of cells and
// each cell's mean colour on the page must be near the display's.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace print_bench {

// The mean red, green and blue of each of columns x rows cells of area,
// row by row from the top; empty when area does not lie within the picture.
inline std::vector<std::array<double, 3>> CellMeans(const QImage &picture, const QRect &area, int columns,
                                                    int rows)
{
    std::vector<std::array<double, 3>> means;
    if (picture.isNull() || area.isEmpty() || !picture.rect().contains(area) || columns <= 0 || rows <= 0)
        return means;
    const QImage x = picture.convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int left = area.left() + area.width() * c / columns,
                      right = area.left() + area.width() * (c + 1) / columns,
                      top = area.top() + area.height() * r / rows,
                      bottom = area.top() + area.height() * (r + 1) / rows;
            std::array<double, 3> sum{0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(y));
                for (int col = left; col < right; ++col) {
                    sum[0] += qRed(p[col]);
                    sum[1] += qGreen(p[col]);
                    sum[2] += qBlue(p[col]);
                }
            }
            const double n = std::max(1, (right - left) * (bottom - top));
            means.push_back({sum[0] / n, sum[1] / n, sum[2] / n});
        }
    return means;
}

// The cells whose mean colours differ by more than `tolerance` in a channel.
inline int64_t DifferingCells(const std::vector<std::array<double, 3>> &a,
                              const std::vector<std::array<double, 3>> &b, double tolerance)
{
    if (a.size() != b.size())
        return -1;
    int64_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::fabs(a[i][0] - b[i][0]) > tolerance || std::fabs(a[i][1] - b[i][1]) > tolerance ||
                     std::fabs(a[i][2] - b[i][2]) > tolerance;
    return differing;
}

// Where the display's picture (width x height pixels, one map unit a pixel)
// lies on a page of pageWidth x pageHeight pixels whose width spans the
// same map width and whose bottom edge is the map's bottom.
inline QRect MapOnPage(int pageWidth, int pageHeight, int width, int height)
{
    const int mapHeight = width > 0 ? int(std::lround(double(height) * pageWidth / width)) : 0;
    return QRect(0, pageHeight - mapHeight, pageWidth, mapHeight);
}

// What the printer wrote: the PDF's pages, its first page's size in points
// and that page rendered.
struct Printed {
    int pages = 0;
    double widthPoints = 0, heightPoints = 0;
    QImage page;
};

// One page of the paper's size (in points, to a point); the display pass
// drew the map (at least `leastInked` of its pixels not white); and of
// the columns x rows cells of the map, at most `allowedShare` differ
// between the page and the display by more than `tolerance` in a mean
// channel.
inline bench::Verdict CheckPrinted(const Printed &printed, const QImage &display, double paperWidthPoints,
                                   double paperHeightPoints, int columns, int rows, double tolerance,
                                   double allowedShare, double leastInked)
{
    bench::Checker c;
    c.Equal("PDF pages", printed.pages, 1);
    c.Near("the page's width in points", printed.widthPoints, paperWidthPoints, 1);
    c.Near("the page's height in points", printed.heightPoints, paperHeightPoints, 1);
    c.True("the page could not be rendered", !printed.page.isNull());
    c.True("the display pass drew no picture", !display.isNull());
    if (!c.Passed())
        return c.Result();
    const double pixels = double(display.width()) * display.height();
    c.AtMost("the display's white pixels (share)", 1 - double(InkedPixels(display)) / pixels, 1 - leastInked);
    const QRect onPage =
        MapOnPage(printed.page.width(), printed.page.height(), display.width(), display.height());
    const std::vector<std::array<double, 3>> page = CellMeans(printed.page, onPage, columns, rows),
                                             shown = CellMeans(display, display.rect(), columns, rows);
    c.True("the map does not fit on the page", !page.empty() && page.size() == shown.size());
    if (!c.Passed())
        return c.Result();
    c.AtMost("cells whose colour on the page differs from the display's (share)",
             double(DifferingCells(page, shown, tolerance)) / double(shown.size()), allowedShare);
    return c.Result();
}

} // namespace print_bench
