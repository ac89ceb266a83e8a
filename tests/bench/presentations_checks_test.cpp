// The presentations benchmark's checks against planted faults in the
// picture a presentation drew over the plain polygons.
#include "bench/presentations/presentations_checks.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

const presentations_bench::Grid kPresGrid{3, 2, 5, 4}; // 6 cells of 5 x 4 pixels
const QRgb kPresDot = qRgb(250, 0, 0);

QImage PlainCells()
{
    QImage image(15, 8, QImage::Format_RGB32);
    image.fill(qRgb(230, 230, 230));
    return image;
}

// A mark (dot or block pixel) at the middle of every cell.
QImage MarkedCells(QRgb colour = qRgb(250, 0, 0))
{
    QImage image = PlainCells();
    for (int r = 0; r < kPresGrid.rows; ++r)
        for (int c = 0; c < kPresGrid.columns; ++c)
            image.setPixel(c * kPresGrid.cellWidth + 2, r * kPresGrid.cellHeight + 2, colour);
    return image;
}

TEST(PresentationsChecks, TheTrueDrawingsPass)
{
    bench::Verdict v =
        presentations_bench::CheckBlocks(MarkedCells(qRgb(0, 0, 0)), PlainCells(), kPresGrid, 6, 6);
    EXPECT_TRUE(v.passed) << v.why;
    v = presentations_bench::CheckDots(MarkedCells(), PlainCells(), kPresGrid, kPresDot, 6, 0.05);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(PresentationsChecks, TheGridIsLookedForAtItsOffset)
{
    // The marks drawn 4 pixels lower than the grid the check is told of:
    // the top row's cells are unmarked unless the grid starts there too.
    QImage lower(15, 12, QImage::Format_RGB32);
    lower.fill(qRgb(230, 230, 230));
    const QImage plain = lower;
    for (int r = 0; r < kPresGrid.rows; ++r)
        for (int c = 0; c < kPresGrid.columns; ++c)
            lower.setPixel(c * kPresGrid.cellWidth + 2, 4 + r * kPresGrid.cellHeight + 2, qRgb(0, 0, 0));
    presentations_bench::Grid atOffset = kPresGrid;
    atOffset.top = 4;
    EXPECT_TRUE(presentations_bench::CheckBlocks(lower, plain, atOffset, 6, 6).passed);
    EXPECT_FALSE(presentations_bench::CheckBlocks(lower, plain, kPresGrid, 6, 6).passed);
    atOffset.top = 5; // the grid would leave the picture
    EXPECT_FALSE(presentations_bench::CheckBlocks(lower, plain, atOffset, 6, 6).passed);
}

TEST(PresentationsChecks, PlantedFaultsInBlocksFail)
{
    QImage skipped = MarkedCells(qRgb(0, 0, 0)); // one polygon's block not drawn
    skipped.setPixel(7, 6, qRgb(230, 230, 230));
    struct Planted {
        const char *fault;
        QImage picture;
        int64_t drawn;
    };
    const Planted planted[] = {
        {"a block drawn but its rectangle not stored", MarkedCells(qRgb(0, 0, 0)), 5},
        {"a rectangle stored but nothing drawn", skipped, 6},
        {"nothing drawn at all", PlainCells(), 6},
        {"a picture of another size", MarkedCells(qRgb(0, 0, 0)).copy(0, 0, 10, 8), 6},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(presentations_bench::CheckBlocks(p.picture, PlainCells(), kPresGrid, p.drawn, 6).passed)
            << p.fault;
}

TEST(PresentationsChecks, PlantedFaultsInDotsFail)
{
    QImage clustered = PlainCells(); // as many dots, all in one cell
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            clustered.setPixel(x, y, kPresDot);
    QImage lost = MarkedCells(); // a dot lost
    lost.setPixel(2, 2, qRgb(230, 230, 230));
    QImage offColour = MarkedCells(); // a dot in another red
    offColour.setPixel(2, 2, qRgb(249, 0, 0));
    struct Planted {
        const char *fault;
        QImage picture, plain;
    };
    const Planted planted[] = {
        {"every dot in one polygon", clustered, PlainCells()},
        {"a dot lost", lost, PlainCells()},
        {"a dot in another colour", offColour, PlainCells()},
        {"the plain picture drawn with the dots", MarkedCells(), MarkedCells()},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(presentations_bench::CheckDots(p.picture, p.plain, kPresGrid, kPresDot, 6, 0.05).passed)
            << p.fault;
}

} // namespace
