// The control benchmark's checks against planted faults in Invoke's answer
// and in the picture a zoom left on the window.
#include "bench/control/control_checks.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A white window with a few black strokes of a map.
QImage WindowWithMap()
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int x = 3; x < 27; ++x)
        image.setPixel(x, 10, qRgb(0, 0, 0));
    for (int y = 2; y < 18; ++y)
        image.setPixel(15, y, qRgb(0, 0, 0));
    return image;
}

TEST(ControlChecks, TheSameAnswerAndPicturePass)
{
    EXPECT_TRUE(control_bench::CheckAnswer(3, 3).passed);
    const bench::Verdict v = control_bench::CheckPicture(WindowWithMap(), WindowWithMap(), 0, 10);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(ControlChecks, PlantedFaultsFail)
{
    EXPECT_FALSE(control_bench::CheckAnswer(0, 3).passed);
    QImage stale = WindowWithMap(); // a stroke of the view before the zoom left over
    stale.setPixel(1, 1, qRgb(0, 0, 0));
    QImage blank(30, 20, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    struct Planted {
        const char *fault;
        QImage shown, engine;
    };
    const Planted planted[] = {
        {"a pixel of the old view left", stale, WindowWithMap()},
        {"the paint not finished", blank, WindowWithMap()},
        {"both sides painted nothing", blank, blank},
        {"a window of another size", WindowWithMap().copy(0, 0, 29, 20), WindowWithMap()},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(control_bench::CheckPicture(p.shown, p.engine, 0, 10).passed) << p.fault;
}

} // namespace
