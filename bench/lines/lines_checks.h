// What the lines benchmark compares: the renderer's one-pixel solid lines
// against QPainter's aliased ones, and that each other style drew.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace lines_bench {

// The renderer draws its one-pixel lines 4-connected and QPainter
// 8-connected, and they may round a half-way coordinate differently, so a
// black pixel matches when the other picture has one within a pixel: at
// most `allowedShare` of all black pixels may be unmatched. Two blank
// pictures fail.
inline bench::Verdict CheckSolid(const QImage &ours, const QImage &qt, double allowedShare)
{
    bench::Checker c;
    const int64_t unmatched = UnmatchedPixels(ours, qt, 1);
    if (unmatched < 0) {
        c.Fail("the pictures differ in size");
        return c.Result();
    }
    const int64_t inked = InkedPixels(ours) + InkedPixels(qt);
    c.True("neither picture drew a line", inked > 0);
    if (inked > 0)
        c.AtMost("black pixels with none of the other picture's within a pixel, of all black ones",
                 double(unmatched) / double(inked), allowedShare);
    return c.Result();
}

// A style without a reference: it inked at least `least` pixels.
inline bench::Verdict CheckDrew(const QImage &picture, int64_t least)
{
    bench::Checker c;
    const int64_t inked = InkedPixels(picture);
    c.True("the style inked " + std::to_string(inked) + " pixels, fewer than " + std::to_string(least),
           inked >= least);
    return c.Result();
}

} // namespace lines_bench
