// What the ranges benchmark compares: the picture of the polygons coloured
// by their classes against the plain picture of the same polygons filled
// with the same colours by their layers.
#pragma once

#include "bench/presentations/presentations_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace ranges_bench {

// The same size and every pixel the same; and the plain picture shows each
// class's colour in at least `leastPixels` pixels (a scene that drew
// nothing, or one class only, could not show a class coloured wrongly).
inline bench::Verdict CheckPictures(const QImage &ranges, const QImage &plain,
                                    const std::vector<QRgb> &classColours, int64_t leastPixels)
{
    bench::Checker c;
    const int64_t differing = DifferingPixels(ranges, plain);
    if (differing < 0) {
        c.Fail("the pictures differ in size");
        return c.Result();
    }
    c.Equal("differing pixels", differing, 0);
    for (size_t k = 0; k < classColours.size(); ++k) {
        const int64_t shown = presentations_bench::PixelsOfColour(plain, classColours[k]);
        c.True("class " + std::to_string(k) + " shows in " + std::to_string(shown) +
                   " pixels of the plain picture, fewer than " + std::to_string(leastPixels),
               shown >= leastPixels);
    }
    return c.Result();
}

} // namespace ranges_bench
