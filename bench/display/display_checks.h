// What the display benchmark compares: the display pass's picture of a
// scene against QPainter's, as a whole and layer by layer. The scene is so
// dense that the layers drawn last hide most of those below them, so the
// whole picture alone cannot see a layer left out: each layer is also
// drawn alone by both sides and compared.
#pragma once

#include "bench/support/bench_harness.h"
#include "bench/support/bench_picture.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace display_bench {

// The renderer's styles are drawn by QPainter with plain pens, hatches
// start at other origins and translucent fills stack otherwise: a pixel
// matches when the other picture has its colour (to 8 in each channel)
// within a pixel, and at most this share of the pixels of both pictures
// may be unmatched.
constexpr double kAllowedUnmatchedShare = 0.15;
constexpr int kChannelTolerance = 8;
// Fewer inked pixels than this in the reference's picture of a layer: the
// layer does not show, and the check could not see it missing.
constexpr int64_t kLeastInk = 200;

// One layer drawn alone by both sides, and the share of the inked pixels
// of both pictures that may find no pixel of their colour within a pixel
// in the other.
struct LayerPictures {
    std::string layer;
    QImage ours, reference;
    double allowedShare;
};

inline bench::Verdict CheckPicture(const QImage &ours, const QImage &reference,
                                   const std::vector<LayerPictures> &layers)
{
    bench::Checker c;
    if (ours.size() != reference.size()) {
        c.Fail("the pictures differ in size");
        return c.Result();
    }
    const double total = 2.0 * reference.width() * reference.height();
    c.AtMost("share of pixels with no pixel of the other picture's colour within a pixel",
             double(UnmatchedPixels(ours, reference, 1, kChannelTolerance)) / total, kAllowedUnmatchedShare);
    for (const LayerPictures &l : layers) {
        if (l.ours.size() != l.reference.size()) {
            c.Fail("layer " + l.layer + ": the pictures differ in size");
            continue;
        }
        const int64_t inkedOurs = InkedPixels(l.ours), inkedReference = InkedPixels(l.reference);
        if (inkedReference < kLeastInk) {
            c.Fail("layer " + l.layer + " shows only " + std::to_string(inkedReference) +
                   " inked pixels in the reference");
            continue;
        }
        const double unmatched = double(UnmatchedPixels(l.ours, l.reference, 1, kChannelTolerance));
        c.AtMost("layer " + l.layer + ": share of its inked pixels unmatched",
                 unmatched / double(inkedOurs + inkedReference), l.allowedShare);
    }
    return c.Result();
}

} // namespace display_bench
