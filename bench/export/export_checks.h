// What the export benchmark compares: the PNG file the engine's export
// wrote against the one Qt wrote from the display pass's picture, both
// read back by GDAL's raster reader.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace export_bench {

// Both pictures are width x height; the reference's shows the map (at
// least `leastInked` of its pixels are not white); at most `allowedShare`
// of the pixels differ in any channel.
inline bench::Verdict CheckPictures(const QImage &ours, const QImage &reference, int width, int height,
                                    double leastInked, double allowedShare)
{
    bench::Checker c;
    c.True("our file could not be read back", !ours.isNull());
    c.True("the reference's file could not be read back", !reference.isNull());
    if (!c.Passed())
        return c.Result();
    c.Equal("our picture's width", ours.width(), width).Equal("our picture's height", ours.height(), height);
    c.Equal("the reference's width", reference.width(), width)
        .Equal("the reference's height", reference.height(), height);
    if (!c.Passed())
        return c.Result();
    const double total = double(width) * height;
    c.AtMost("the reference's white pixels (share)", 1 - double(InkedPixels(reference)) / total,
             1 - leastInked);
    c.AtMost("pixels that differ from the reference's (share)",
             double(DifferingPixels(ours, reference)) / total, allowedShare);
    return c.Result();
}

} // namespace export_bench
