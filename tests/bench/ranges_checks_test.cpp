// The ranges benchmark's check against planted faults in the picture of the
// polygons coloured by class.
#include "bench/ranges/ranges_checks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<QRgb> kRangeClasses = {qRgb(200, 40, 40), qRgb(40, 160, 40)};

// Two cells of 4 x 4 pixels, one of each class, each with a black outline
// and a 2 x 2 inside of its class colour.
QImage TwoCells()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int k = 0; k < 2; ++k)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                image.setPixel(4 * k + x, y, kRangeClasses[size_t(k)]);
    return image;
}

TEST(RangesChecks, TheSamePictureShowingEveryClassPasses)
{
    const bench::Verdict v = ranges_bench::CheckPictures(TwoCells(), TwoCells(), kRangeClasses, 4);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(RangesChecks, PlantedFaultsFail)
{
    QImage grey = TwoCells(); // a polygon left in the layer's grey
    for (int y = 1; y < 3; ++y)
        for (int x = 5; x < 7; ++x)
            grey.setPixel(x, y, qRgb(128, 128, 128));
    QImage oneOff = TwoCells(); // one pixel off by one in a channel
    oneOff.setPixel(1, 1, qRgb(201, 40, 40));
    QImage swapped = TwoCells(); // the classes' colours swapped
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 7; ++x)
            if (x != 3 && x != 4)
                swapped.setPixel(x, y, kRangeClasses[x < 4 ? 1 : 0]);
    const QImage smaller = TwoCells().copy(0, 0, 8, 3);
    struct Planted {
        const char *fault;
        QImage ranges;
    };
    const Planted planted[] = {
        {"a polygon left grey", grey},
        {"a pixel off by one", oneOff},
        {"the classes' colours swapped", swapped},
        {"a picture of another size", smaller},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(ranges_bench::CheckPictures(p.ranges, TwoCells(), kRangeClasses, 4).passed) << p.fault;
    // Both sides drew nothing: the same pixels, but no class shows.
    QImage blank(8, 4, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    EXPECT_FALSE(ranges_bench::CheckPictures(blank, blank, kRangeClasses, 4).passed);
}

} // namespace
