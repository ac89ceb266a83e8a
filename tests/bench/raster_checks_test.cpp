// The raster benchmark's check against planted faults in a stretched
// picture.
#include "bench/raster/raster_checks.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 40 x 20 picture whose 20 x 20 view in the middle holds a gradient.
QImage StretchedView()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 12, (x + y) * 4));
    return image;
}

const QRect kView(10, 0, 20, 20);

TEST(RasterChecks, TheSamePictureAndAFewRoundedPixelsPass)
{
    EXPECT_TRUE(raster_bench::CheckStretched(StretchedView(), StretchedView(), kView, 0.02).passed);
    QImage rounded = StretchedView(); // 8 of 400 pixels (2 %) took a neighbour's colour
    for (int y = 0; y < 8; ++y)
        rounded.setPixel(15, y, rounded.pixel(16, y));
    QImage outside = StretchedView(); // beyond the view: not looked at
    outside.setPixel(2, 2, qRgb(255, 255, 255));
    EXPECT_TRUE(raster_bench::CheckStretched(rounded, StretchedView(), kView, 0.02).passed);
    EXPECT_TRUE(raster_bench::CheckStretched(outside, StretchedView(), kView, 0.02).passed);
}

TEST(RasterChecks, PlantedFaultsFail)
{
    QImage shifted(40, 20, QImage::Format_RGB32); // the view a pixel to the right
    shifted.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 11; x < 31; ++x)
            shifted.setPixel(x, y, qRgb((x - 1) * 8, y * 12, (x - 1 + y) * 4));
    QImage blank(40, 20, QImage::Format_RGB32);
    blank.fill(qRgb(0, 0, 0));
    QImage lostRows = StretchedView(); // the view's last rows not drawn
    for (int y = 18; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            lostRows.setPixel(x, y, qRgb(0, 0, 0));
    struct Planted {
        const char *fault;
        QImage ours;
    };
    const Planted planted[] = {
        {"the view a pixel to the right", shifted},
        {"nothing stretched", blank},
        {"the last two rows not drawn", lostRows},
        {"a picture of another size", StretchedView().copy(0, 0, 40, 19)},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(raster_bench::CheckStretched(p.ours, StretchedView(), kView, 0.02).passed) << p.fault;
}

} // namespace
