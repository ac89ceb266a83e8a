// The raster opening benchmark's checks against planted faults in what a
// side read.
#include "bench/raster_open/raster_open_checks.h"

#include <gtest/gtest.h>

namespace {

using raster_open_bench::Opened;

// Builds a successful reading whose colours follow from the sample places: at (300, 10) the sample
// is 44, 10, 54, each value taken modulo 256. Places a pixel apart differ in colour, so a sample
// read from the wrong place shows.
Opened Read(int width, int height)
{
    Opened o;
    o.ok = true;
    o.width = width;
    o.height = height;
    for (const auto &[x, y] : raster_open_bench::SamplePlaces(width, height))
        o.samples.push_back({x % 256, y % 256, (x + y) % 256});
    o.peakKiB = 100 * 1000;
    return o;
}

TEST(RasterOpenChecks, OnlyTheSamePictureWithinTheMemoryPasses)
{
    const Opened truth = Read(700, 500);
    EXPECT_TRUE(raster_open_bench::CheckOpened(truth, truth, 0).passed);
    Opened near = truth;
    // The green differs by exactly the tolerance of 3 passed below, so the bound is inclusive.
    near.samples[5].green += 3;
    EXPECT_TRUE(raster_open_bench::CheckOpened(near, truth, 3).passed) << "within the lossy tolerance";
    struct Planted {
        const char *fault;
        Opened ours;
    };
    std::vector<Planted> planted;
    planted.push_back({"ours refused it", Opened{}});
    planted.push_back({"one row short", Read(700, 499)});
    planted.push_back({"a column short", Read(699, 500)});
    Opened colour = truth;
    // Flipping the lowest bit changes blue by exactly one, whether it was odd or even, which a
    // tolerance of 0 must not let through.
    colour.samples[3].blue ^= 1;
    planted.push_back({"a colour off by one", colour});
    Opened flipped = truth;
    // The same colours are still present, so only a comparison sample by sample finds this. It
    // needs at least 13 samples.
    std::swap(flipped.samples[0], flipped.samples[12]); // upside down
    planted.push_back({"the rows upside down", flipped});
    Opened fewer = truth;
    fewer.samples.pop_back();
    planted.push_back({"a sample missing", fewer});
    Opened heavy = truth;
    heavy.peakKiB = raster_open_bench::kMaxPeakKiB + 1;
    planted.push_back({"a peak past the bound", heavy});
    for (const Planted &p : planted)
        EXPECT_FALSE(raster_open_bench::CheckOpened(p.ours, truth, 0).passed) << p.fault;
    // Ours is complete here, but without a reading by the reference there is nothing to hold it
    // against.
    Opened refused;
    refused.error = "gdal_translate failed";
    EXPECT_FALSE(raster_open_bench::CheckOpened(truth, refused, 0).passed) << "the reference failed";
}

} // namespace
