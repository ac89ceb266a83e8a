// What the presentations benchmark compares: the picture of the polygons
// with a presentation drawn over them against the plain picture of the
// same polygons.
#pragma once

#include "bench/support/bench_harness.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace presentations_bench {

// The polygons lie in a grid of cells, one polygon to a cell, whose top
// left corner is at (left, top) in the picture.
struct Grid {
    int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0, left = 0, top = 0;
};

// The cells of the grid in which the presentation's picture is the same
// as the plain one in every pixel: polygons whose presentation drew
// nothing. -1 when the pictures differ in size or do not hold the grid.
inline int64_t UnmarkedCells(const QImage &kind, const QImage &plain, const Grid &g)
{
    if (kind.size() != plain.size() || g.left < 0 || g.top < 0 ||
        g.left + g.columns * g.cellWidth > kind.width() || g.top + g.rows * g.cellHeight > kind.height())
        return -1;
    const QImage a = kind.convertToFormat(QImage::Format_RGB32),
                 b = plain.convertToFormat(QImage::Format_RGB32);
    int64_t unmarked = 0;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            bool marked = false;
            for (int y = g.top + r * g.cellHeight; y < g.top + (r + 1) * g.cellHeight && !marked; ++y) {
                const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = g.left + c * g.cellWidth; x < g.left + (c + 1) * g.cellWidth && !marked; ++x)
                    marked = (p[x] & 0xFFFFFFu) != (q[x] & 0xFFFFFFu);
            }
            unmarked += !marked;
        }
    return unmarked;
}

// Pixels of exactly `colour` (red, green and blue); the ranges benchmark
// counts its classes' colours with it too.
inline int64_t PixelsOfColour(const QImage &image, QRgb colour)
{
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    int64_t count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            count += (p[col] & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    }
    return count;
}

// Pies, symbols and texts: every polygon's presentation stored the
// rectangle it drew (`drawnBlocks` of `objects`) and marked its cell.
inline bench::Verdict CheckBlocks(const QImage &kind, const QImage &plain, const Grid &g, int64_t drawnBlocks,
                                  int64_t objects)
{
    bench::Checker c;
    c.Equal("presentation objects that stored a drawn rectangle", drawnBlocks, objects);
    const int64_t unmarked = UnmarkedCells(kind, plain, g);
    c.True("the pictures differ in size or do not hold the grid", unmarked >= 0);
    c.Equal("polygons whose cell the presentation left as the plain pass drew it", unmarked, 0);
    return c.Result();
}

// Dots: as many pixels of the dots' colour as dots to `share` (random dots
// share a pixel now and then), none in the plain picture, and a dot in
// every polygon's cell.
inline bench::Verdict CheckDots(const QImage &kind, const QImage &plain, const Grid &g, QRgb dotColour,
                                int64_t dots, double share)
{
    bench::Checker c;
    c.Near("dot pixels", double(PixelsOfColour(kind, dotColour)), double(dots), 0, share);
    c.Equal("dot-coloured pixels in the plain picture", PixelsOfColour(plain, dotColour), 0);
    const int64_t unmarked = UnmarkedCells(kind, plain, g);
    c.True("the pictures differ in size or do not hold the grid", unmarked >= 0);
    c.Equal("polygons without a dot", unmarked, 0);
    return c.Result();
}

} // namespace presentations_bench
