// What the raster benchmark compares: a stretched raster against
// QPainter's picture of the same rectangles.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>
#include <QRect>

#include <cstdint>

namespace raster_bench {

// Both sample the nearest source pixel, but where the source step puts a
// pixel's centre on a source pixel's edge they may round it to different
// sides: a few whole columns and rows of the view then differ. At most
// `allowedShare` of the pixels of `dest` may differ at all; outside it
// neither picture is looked at.
inline bench::Verdict CheckStretched(const QImage &ours, const QImage &qt, const QRect &dest,
                                     double allowedShare)
{
    bench::Checker c;
    const int64_t differing = DifferingPixels(ours, qt, 0, dest);
    if (differing < 0 || dest.isEmpty()) {
        c.Fail("the pictures differ in size or do not hold the view");
        return c.Result();
    }
    c.AtMost("share of the view's pixels that differ from QPainter's",
             double(differing) / (double(dest.width()) * dest.height()), allowedShare);
    return c.Result();
}

} // namespace raster_bench
