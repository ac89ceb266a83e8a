// The display benchmark's picture check against planted faults: a layer
// left out, drawn in another colour or far too thick, a picture of another
// size, a layer the reference does not show; and the true pictures, also
// shifted by half a pixel as another rasteriser may place them, passing.
#include "bench/display/display_checks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

constexpr int kSide = 200;

// A layer: filled rectangles or lines of one colour, placed by its seed.
struct Layer {
    QColor colour;
    bool area;
    int seed;
    int width = 1;
};

QImage Draw(const std::vector<Layer> &layers, double shift = 0, QSize size = {kSide, kSide})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(shift, shift);
    for (const Layer &layer : layers) {
        p.setPen(QPen(layer.area ? QColor(Qt::black) : layer.colour, layer.width));
        p.setBrush(layer.area ? QBrush(layer.colour) : QBrush(Qt::NoBrush));
        for (int i = 0; i < 12; ++i) {
            const int x = (i * 37 + layer.seed * 11) % (kSide - 40),
                      y = (i * 53 + layer.seed * 29) % (kSide - 40);
            if (layer.area)
                p.drawRect(x, y, 30, 20);
            else
                p.drawLine(x, y, x + 35, y + 30 - (i % 3) * 20);
        }
    }
    p.end();
    return image;
}

// Blue filled rectangles under red and green lines.
const std::vector<Layer> kTrue = {
    {QColor(96, 160, 255), true, 0}, {QColor(200, 0, 0), false, 1}, {QColor(0, 120, 0), false, 2}};

// Each layer of ours drawn alone against the true layer alone.
std::vector<display_bench::LayerPictures> Alone(const std::vector<Layer> &ours, double shift = 0)
{
    std::vector<display_bench::LayerPictures> pictures;
    for (size_t l = 0; l < kTrue.size(); ++l)
        pictures.push_back({std::to_string(l), l < ours.size() ? Draw({ours[l]}, shift) : Draw({}, shift),
                            Draw({kTrue[l]}), 0.15});
    return pictures;
}

TEST(DisplayChecks, TheTruePicturesPass)
{
    const QImage reference = Draw(kTrue);
    const bench::Verdict same = display_bench::CheckPicture(reference, reference, Alone(kTrue));
    EXPECT_TRUE(same.passed) << same.why;
    const bench::Verdict shifted =
        display_bench::CheckPicture(Draw(kTrue, 0.5), reference, Alone(kTrue, 0.5));
    EXPECT_TRUE(shifted.passed) << shifted.why;
}

TEST(DisplayChecks, PlantedFaultsInALayerFail)
{
    std::vector<Layer> recoloured = kTrue, thick = kTrue;
    recoloured[1].colour = QColor(200, 0, 100);
    thick[2].width = 9;
    std::vector<Layer> missing = kTrue;
    missing[2].colour = Qt::white; // drawn in the background's colour: nothing shows
    struct Planted {
        const char *fault;
        std::vector<Layer> ours;
    };
    const Planted planted[] = {
        {"a layer of lines left out", missing},
        {"a layer in another colour", recoloured},
        {"a layer drawn nine times as thick", thick},
    };
    // The whole picture, drawn with the layers on top of one another, may
    // hide a fault; the layers alone show it.
    const QImage reference = Draw(kTrue);
    for (const Planted &p : planted)
        EXPECT_FALSE(display_bench::CheckPicture(reference, reference, Alone(p.ours)).passed) << p.fault;
}

TEST(DisplayChecks, PlantedFaultsInTheWholePictureFail)
{
    const QImage reference = Draw(kTrue);
    std::vector<Layer> noAreas = kTrue;
    noAreas.erase(noAreas.begin());
    EXPECT_FALSE(display_bench::CheckPicture(Draw(noAreas), reference, Alone(kTrue)).passed);
    EXPECT_FALSE(
        display_bench::CheckPicture(Draw(kTrue, 0, {kSide, kSide + 1}), reference, Alone(kTrue)).passed);
}

TEST(DisplayChecks, ALayerTheReferenceDoesNotShowFailsTheCheckItself)
{
    std::vector<display_bench::LayerPictures> pictures = Alone(kTrue);
    pictures.push_back({"unseen", Draw({}), Draw({}), 0.15});
    const QImage reference = Draw(kTrue);
    EXPECT_FALSE(display_bench::CheckPicture(reference, reference, pictures).passed);
}

} // namespace
