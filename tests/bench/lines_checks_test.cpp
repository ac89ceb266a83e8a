// The lines benchmark's checks against planted faults in the pictures of
// the lines.
#include "bench/lines/lines_checks.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A diagonal drawn 8-connected, as QPainter draws it.
QImage Diagonal(int shiftX = 0)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int i = 2; i < 18; ++i)
        image.setPixel(i + shiftX, i, qRgb(0, 0, 0));
    return image;
}

TEST(LinesChecks, TheSameLineDrawnOtherwiseWithinAPixelPasses)
{
    EXPECT_TRUE(lines_bench::CheckSolid(Diagonal(), Diagonal(), 0.003).passed);
    QImage fourConnected = Diagonal(); // the steps filled in, as the renderer draws it
    for (int i = 2; i < 17; ++i)
        fourConnected.setPixel(i + 1, i, qRgb(0, 0, 0));
    const bench::Verdict v = lines_bench::CheckSolid(fourConnected, Diagonal(), 0.003);
    EXPECT_TRUE(v.passed) << v.why;
    EXPECT_TRUE(lines_bench::CheckDrew(Diagonal(), 16).passed);
}

TEST(LinesChecks, PlantedFaultsFail)
{
    QImage blank(20, 20, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    QImage shortened = Diagonal(); // the line's last half missing
    for (int i = 10; i < 18; ++i)
        shortened.setPixel(i, i, qRgb(255, 255, 255));
    struct Planted {
        const char *fault;
        QImage ours, qt;
    };
    const Planted planted[] = {
        {"the line drawn two pixels off", Diagonal(2), Diagonal()},
        {"half the line missing", shortened, Diagonal()},
        {"no line drawn", blank, Diagonal()},
        {"neither side drew", blank, blank},
        {"a picture of another size", Diagonal().copy(0, 0, 19, 20), Diagonal()},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(lines_bench::CheckSolid(p.ours, p.qt, 0.003).passed) << p.fault;
    EXPECT_FALSE(lines_bench::CheckDrew(blank, 16).passed);
    EXPECT_FALSE(lines_bench::CheckDrew(shortened, 16).passed);
}

} // namespace
