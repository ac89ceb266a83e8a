// The legends benchmark's check against planted faults in a small page:
// a legend or a key item not drawn, an item in the wrong colour, a pixel
// drawn outside the legends, a legend missing from the list, pictures of
// different sizes.
#include "bench/legends/legends_checks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QRgb kRed = qRgb(220, 0, 0), kGreen = qRgb(0, 160, 0), kBlue = qRgb(0, 0, 200);

// Polygons' colours over the page, nothing of the keys' colours.
QImage PlainPage()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 40; y += 5)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, qRgb(170, 200, 230));
    return image;
}

const std::vector<legends_bench::Legend> kLegends = {
    {"ranges", QRect(2, 2, 20, 30), {kRed, kGreen, kBlue}},
    {"dots", QRect(30, 2, 20, 10), {kRed}},
};

// The page with both legends' keys drawn: three class boxes of 4 x 4 pixels
// and a dot of 4 x 4, each in a black frame; the second box's colour and
// the dot can be changed.
QImage LegendPage(QRgb second = kGreen, bool dot = true)
{
    QImage image = PlainPage();
    QPainter p(&image);
    const auto box = [&p](int x, int y, QRgb colour) {
        p.fillRect(x, y, 4, 4, QColor::fromRgb(colour));
        p.setPen(Qt::black);
        p.drawRect(x - 1, y - 1, 5, 5);
    };
    box(4, 4, kRed);
    box(4, 12, second);
    box(4, 20, kBlue);
    if (dot)
        box(34, 4, kRed);
    return image;
}

bench::Verdict Check(const QImage &page, const std::vector<legends_bench::Legend> &legends = kLegends,
                     const QImage &plain = PlainPage())
{
    return legends_bench::CheckLegendPage(page, plain, legends, 2, 10, 16);
}

TEST(LegendsChecks, TheTruePagePasses)
{
    const bench::Verdict v = Check(LegendPage());
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(LegendsChecks, PlantedFaultsFail)
{
    QImage outside = LegendPage();
    outside.setPixel(55, 35, qRgb(0, 0, 0)); // a pixel drawn beyond every legend
    QImage polygonLost = LegendPage();
    for (int x = 0; x < 60; ++x)
        if (x < 1 || x > 50)
            polygonLost.setPixel(x, 20, qRgb(255, 255, 255));
    std::vector<legends_bench::Legend> shrunk = kLegends; // the rectangle leaves the dot out
    shrunk[1].area = QRect(40, 2, 10, 10);
    std::vector<legends_bench::Legend> beyond = kLegends; // a rectangle off the picture
    beyond[1].area = QRect(50, 2, 20, 10);
    const std::vector<legends_bench::Legend> one = {kLegends[0]};
    QImage bigger(61, 40, QImage::Format_RGB32);
    bigger.fill(qRgb(255, 255, 255));
    struct Planted {
        const char *fault;
        QImage page;
        std::vector<legends_bench::Legend> legends;
    };
    const Planted planted[] = {
        {"a legend that drew nothing", LegendPage(kGreen, false), kLegends},
        {"a class box in another colour", LegendPage(qRgb(0, 161, 0)), kLegends},
        {"a class box not drawn", LegendPage(qRgb(255, 255, 255)), kLegends},
        {"a pixel drawn outside the legends", outside, kLegends},
        {"a polygon's line lost outside the legends", polygonLost, kLegends},
        {"a legend drawn beside its rectangle", LegendPage(), shrunk},
        {"a rectangle leaving the picture", LegendPage(), beyond},
        {"a legend missing from the list", LegendPage(), one},
        {"the plain picture the page itself", PlainPage(), kLegends},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(Check(p.page, p.legends).passed) << p.fault;
    EXPECT_FALSE(Check(LegendPage(), kLegends, bigger).passed) << "pictures of different sizes";
}

} // namespace
