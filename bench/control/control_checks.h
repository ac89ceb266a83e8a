// What the control benchmark compares: an answer through Invoke against the
// direct call's, and the picture a threaded paint left on the window
// against the engine's paint of the same view.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace control_bench {

inline bench::Verdict CheckAnswer(int64_t throughInvoke, int64_t direct)
{
    bench::Checker c;
    c.Equal("UnitsGet's answer through Invoke", throughInvoke, direct);
    return c.Result();
}

// The same map with the same colours: at most `allowedShare` of the pixels
// may differ, and the engine's picture shows the map (at least `leastInk`
// pixels that are not white: two blank pictures would agree).
inline bench::Verdict CheckPicture(const QImage &shown, const QImage &engine, double allowedShare,
                                   int64_t leastInk)
{
    bench::Checker c;
    const int64_t differing = DifferingPixels(shown, engine);
    if (differing < 0 || engine.isNull()) {
        c.Fail("the pictures differ in size");
        return c.Result();
    }
    c.AtMost("share of the window's pixels that differ from the engine's paint",
             double(differing) / (double(engine.width()) * engine.height()), allowedShare);
    const int64_t inked = InkedPixels(engine);
    c.True("the engine's paint shows " + std::to_string(inked) + " inked pixels, fewer than " +
               std::to_string(leastInk),
           inked >= leastInk);
    return c.Result();
}

} // namespace control_bench
