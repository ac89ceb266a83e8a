// The print benchmark's check against planted faults: a page of the map
// moved, a layer left off the page, another paper, two pages, a page that
// could not be rendered, and a blank display.
#include "bench/print/print_checks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The display: 320 x 180 pixels of blocks in two colours and lines.
constexpr int kW = 320, kH = 180;
constexpr double kA4W = 841.89, kA4H = 595.28;

void DrawMap(QPainter &p, double scale, bool withBlue = true)
{
    p.scale(scale, scale);
    for (int i = 0; i < 40; ++i) {
        const QColor colour = i % 3 ? QColor(255, 160, 96) : QColor(0, 80, 160);
        if (colour.blue() == 160 && !withBlue)
            continue;
        p.fillRect((i * 37) % kW, (i * 53) % kH, 40, 30, colour);
    }
    p.setPen(QPen(Qt::black, 1));
    for (int x = 0; x < kW; x += 11)
        p.drawLine(x, 0, x, kH);
}

QImage Display()
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawMap(p, 1);
    return image;
}

// A page of 300 x 212 pixels whose width spans the display's map, its
// bottom the map's bottom; `down` moves the map down the page.
print_bench::Printed Page(int down = 0, bool withBlue = true, int pages = 1)
{
    print_bench::Printed printed;
    printed.pages = pages;
    printed.widthPoints = kA4W;
    printed.heightPoints = kA4H;
    printed.page = QImage(300, 212, QImage::Format_RGB32);
    printed.page.fill(Qt::white);
    QPainter p(&printed.page);
    const QRect on = print_bench::MapOnPage(300, 212, kW, kH);
    p.translate(0, on.top() + down);
    DrawMap(p, 300.0 / kW, withBlue);
    return printed;
}

bench::Verdict Check(const print_bench::Printed &printed, const QImage &display)
{
    return print_bench::CheckPrinted(printed, display, kA4W, kA4H, 16, 9, 20, 0.01, 0.3);
}

TEST(PrintChecks, ThePagesMapPasses)
{
    const bench::Verdict v = Check(Page(), Display());
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(PrintChecks, PlantedFaultsFail)
{
    print_bench::Printed letter = Page();
    letter.widthPoints = 792;
    letter.heightPoints = 612;
    print_bench::Printed portrait = Page();
    std::swap(portrait.widthPoints, portrait.heightPoints);
    print_bench::Printed unrendered = Page();
    unrendered.page = QImage();
    print_bench::Printed blankPage = Page();
    blankPage.page.fill(Qt::white);
    QImage blankDisplay(kW, kH, QImage::Format_RGB32);
    blankDisplay.fill(Qt::white);
    struct Planted {
        const char *fault;
        print_bench::Printed printed;
        QImage display;
    };
    const Planted planted[] = {
        {"the map moved down the page", Page(12), Display()},
        {"the blue blocks left off the page", Page(0, false), Display()},
        {"a blank page", blankPage, Display()},
        {"two pages", Page(0, true, 2), Display()},
        {"no page", Page(0, true, 0), Display()},
        {"letter paper", letter, Display()},
        {"portrait", portrait, Display()},
        {"the page not rendered", unrendered, Display()},
        {"a blank display and page", blankPage, blankDisplay},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(Check(p.printed, p.display).passed) << p.fault;
}

} // namespace
