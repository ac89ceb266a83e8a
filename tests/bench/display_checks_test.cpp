// The display benchmark's picture check against planted faults: a layer
// left out, a layer drawn in another colour, a layer drawn far too thick,
// a picture of another size; and the true picture, shifted by half a pixel
// as another rasteriser may place it, passing.
#include "bench/display/display_checks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

constexpr int kSide = 200;

// Three layers: blue filled squares, then red and green lines over them.
struct Layer {
    QColor colour;
    bool area;
    int width = 1;
};

QImage Draw(const std::vector<Layer> &layers, double shift = 0, QSize size = {kSide, kSide})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(shift, shift);
    for (size_t l = 0; l < layers.size(); ++l) {
        const Layer &layer = layers[l];
        p.setPen(QPen(layer.area ? QColor(Qt::black) : layer.colour, layer.width));
        p.setBrush(layer.area ? QBrush(layer.colour) : QBrush(Qt::NoBrush));
        for (int i = 0; i < 12; ++i) {
            const int x = (i * 37 + int(l) * 11) % (kSide - 40), y = (i * 53 + int(l) * 29) % (kSide - 40);
            if (layer.area)
                p.drawRect(x, y, 30, 20);
            else
                p.drawLine(x, y, x + 35, y + 30 - (i % 3) * 20);
        }
    }
    p.end();
    return image;
}

const std::vector<Layer> kTrue = {
    {QColor(96, 160, 255), true}, {QColor(200, 0, 0), false}, {QColor(0, 120, 0), false}};

std::vector<display_bench::LayerInk> Inks()
{
    std::vector<display_bench::LayerInk> inks;
    for (size_t l = 0; l < kTrue.size(); ++l)
        inks.push_back({std::to_string(l), kTrue[l].colour.rgb()});
    return inks;
}

TEST(DisplayChecks, TheTruePicturePasses)
{
    const QImage reference = Draw(kTrue);
    ASSERT_GE(display_bench::InkPixels(reference, kTrue[1].colour.rgb()), display_bench::kLeastInk);
    const bench::Verdict same = display_bench::CheckPicture(reference, reference, Inks());
    EXPECT_TRUE(same.passed) << same.why;
    const bench::Verdict shifted = display_bench::CheckPicture(Draw(kTrue, 0.5), reference, Inks());
    EXPECT_TRUE(shifted.passed) << shifted.why;
}

TEST(DisplayChecks, PlantedFaultsFail)
{
    const QImage reference = Draw(kTrue);
    std::vector<Layer> missingLines = kTrue, missingAreas = kTrue, recoloured = kTrue, thick = kTrue;
    missingLines.erase(missingLines.begin() + 2);
    missingAreas[0].colour = Qt::white;
    recoloured[1].colour = QColor(200, 0, 100);
    thick[2].width = 9;
    struct Planted {
        const char *fault;
        QImage ours;
    };
    const Planted planted[] = {
        {"a layer of lines left out", Draw(missingLines)},
        {"the areas' fill left out", Draw(missingAreas)},
        {"a layer in another colour", Draw(recoloured)},
        {"a layer drawn nine times as thick", Draw(thick)},
        {"a picture of another size", Draw(kTrue, 0, {kSide, kSide + 1})},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(display_bench::CheckPicture(p.ours, reference, Inks()).passed) << p.fault;
}

TEST(DisplayChecks, ALayerTheReferenceDoesNotShowFailsTheCheckItself)
{
    std::vector<display_bench::LayerInk> inks = Inks();
    inks.push_back({"unseen", qRgb(255, 255, 0)});
    const QImage reference = Draw(kTrue);
    EXPECT_FALSE(display_bench::CheckPicture(reference, reference, inks).passed);
}

} // namespace
