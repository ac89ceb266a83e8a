// The export benchmark's check against planted faults: pixels changed
// beyond the share allowed, a picture of another size or one that could
// not be read, and a blank map.
#include "bench/export/export_checks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kW = 100, kH = 80;

QImage Map()
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, kW, kH * 3 / 4, QColor(96, 160, 255));
    p.setPen(Qt::black);
    for (int x = 0; x < kW; x += 7)
        p.drawLine(x, 0, kW - x, kH - 1);
    return image;
}

TEST(ExportChecks, TheSamePicturesPass)
{
    const bench::Verdict v = export_bench::CheckPictures(Map(), Map(), kW, kH, 0.5, 0.005);
    EXPECT_TRUE(v.passed) << v.why;
    // A few pixels (within the share) may differ.
    QImage few = Map();
    few.setPixel(3, 3, qRgb(1, 2, 3));
    EXPECT_TRUE(export_bench::CheckPictures(few, Map(), kW, kH, 0.5, 0.005).passed);
}

TEST(ExportChecks, PlantedFaultsFail)
{
    QImage band = Map();
    {
        QPainter p(&band);
        p.fillRect(0, 40, kW, 2, Qt::red); // 2.5 % of the pixels
    }
    QImage shifted(kW, kH, QImage::Format_RGB32);
    shifted.fill(Qt::white);
    {
        QPainter p(&shifted);
        p.drawImage(1, 0, Map());
    }
    QImage channel = Map();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            channel.setPixel(x, y, channel.pixel(x, y) ^ 0x000001u); // blue off by one everywhere
    QImage white(kW, kH, QImage::Format_RGB32);
    white.fill(Qt::white);
    struct Planted {
        const char *fault;
        QImage ours, reference;
    };
    const Planted planted[] = {
        {"a band of pixels changed", band, Map()},
        {"the map moved by a pixel", shifted, Map()},
        {"every blue off by one", channel, Map()},
        {"our file unreadable", QImage(), Map()},
        {"the reference's file unreadable", Map(), QImage()},
        {"our picture a column narrower", Map().copy(0, 0, kW - 1, kH), Map()},
        {"both blank", white, white},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(export_bench::CheckPictures(p.ours, p.reference, kW, kH, 0.5, 0.005).passed) << p.fault;
    // Both of another size than the export asked for.
    EXPECT_FALSE(export_bench::CheckPictures(Map(), Map(), kW + 1, kH, 0.5, 0.005).passed);
}

} // namespace
