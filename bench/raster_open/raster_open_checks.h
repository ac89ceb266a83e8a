// What the raster opening benchmark compares: the size of the picture each
// side read, its colours at a few places, and the peak memory of ours.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace raster_open_bench {

// The most our opening of a picture may hold at its peak, in KiB.
inline constexpr long kMaxPeakKiB = 300L * 1000;

struct Colour {
    int red = 0, green = 0, blue = 0;
};

// What one side made of the file: its size, its colours at the sample
// places (the same for both sides), the peak memory of its process.
struct Opened {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    std::vector<Colour> samples;
    long peakKiB = 0;
};

// The sample places of a picture: a grid of 4 x 4 inside it, with its
// corners.
inline std::vector<std::pair<int, int>> SamplePlaces(int width, int height)
{
    std::vector<std::pair<int, int>> places;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            places.push_back({i * (width - 1) / 3, j * (height - 1) / 3});
    return places;
}

// tolerance: the largest difference of a colour's part (decoders of lossy
// formats round differently).
inline bench::Verdict CheckOpened(const Opened &ours, const Opened &reference, int tolerance)
{
    bench::Checker c;
    c.True("ours failed: " + ours.error, ours.ok);
    c.True("the reference failed: " + reference.error, reference.ok);
    if (!ours.ok || !reference.ok)
        return c.Result();
    c.Equal("width", ours.width, reference.width).Equal("height", ours.height, reference.height);
    c.Equal("samples", int64_t(ours.samples.size()), int64_t(reference.samples.size()));
    for (size_t i = 0; i < ours.samples.size() && i < reference.samples.size(); ++i) {
        const Colour &a = ours.samples[i], &b = reference.samples[i];
        c.AtMost("sample " + std::to_string(i) + " red", std::abs(a.red - b.red), tolerance)
            .AtMost("sample " + std::to_string(i) + " green", std::abs(a.green - b.green), tolerance)
            .AtMost("sample " + std::to_string(i) + " blue", std::abs(a.blue - b.blue), tolerance);
    }
    c.AtMost("our peak memory in KiB", double(ours.peakKiB), double(kMaxPeakKiB));
    return c.Result();
}

} // namespace raster_open_bench
