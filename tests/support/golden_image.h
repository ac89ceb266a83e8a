// Golden images: a drawing compared with a committed PNG pixel for pixel,
// except inside the rectangles of its texts, where fonts may render
// differently from one machine to another; there only the amount of ink
// may be compared.
//
// With MAP_UPDATE_GOLDENS=1 in the environment the drawing is written in
// place of the PNG instead (and the test reported skipped), for review
// before committing it.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <ios>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Whether the texts' ink is compared with the golden's.
enum class TextInk { Ignored, Compared };

inline bool RewritingGoldens() { return std::getenv("MAP_UPDATE_GOLDENS") != nullptr; }

// Expects the drawing to equal the golden PNG outside the text rectangles
// (inclusive of their edges); with TextInk::Compared, inside them the
// drawing has ink, about as much as the golden. At most five differing
// pixels are named.
inline void ExpectGoldenImage(const QImage &drawing, const std::string &golden,
                              const std::vector<QRect> &texts = {}, TextInk ink = TextInk::Ignored)
{
    const QImage image = drawing.convertToFormat(QImage::Format_RGB32);
    if (RewritingGoldens()) {
        ASSERT_TRUE(image.save(QString::fromStdString(golden))) << golden;
        GTEST_SKIP() << "rewrote " << golden << ": review it before committing";
    }
    const QImage expected = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden << " cannot be read";
    ASSERT_EQ(expected.size(), image.size()) << golden;
    int differing = 0, inkNow = 0, inkGolden = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb now = image.pixel(x, y), was = expected.pixel(x, y);
            if (std::any_of(texts.begin(), texts.end(), [&](const QRect &r) { return r.contains(x, y); })) {
                inkNow += (now & 0xFFFFFFu) != 0xFFFFFFu;
                inkGolden += (was & 0xFFFFFFu) != 0xFFFFFFu;
            } else if (now != was && ++differing <= 5) {
                ADD_FAILURE() << golden << ": pixel " << x << "," << y << " is " << std::hex << now
                              << " instead of " << was << std::dec;
            }
        }
    EXPECT_EQ(differing, 0) << "pixels differing from " << golden;
    if (ink == TextInk::Compared && !texts.empty()) {
        EXPECT_GT(inkNow, 0) << "the texts are drawn";
        EXPECT_NEAR(inkNow, inkGolden, inkGolden / 2 + 4)
            << "about as much ink in the texts as in " << golden;
    }
}
