// Golden images of the tree drawing, drawn by the real control with a fixed
// seed and exported from it as pictures: a stem, the canopies of the five
// retention categories on their layers, a root protection area, a shadow
// and the legend block of the shipped template. The pictures match the
// committed PNGs of tests/data/trees exactly outside the rectangles of
// texts (fonts may differ between machines, so there only the amount of
// ink is compared), and the layers' colours are checked in them besides.
//
// To rewrite the images after an intended change of the drawing, run the
// test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNGs before committing them.
#include "editing_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/tools/tree_data.h"
#include "editor/tools/tree_legend.h"
#include "editor/tools/trees_tool.h"
#include "tests/support/golden_image.h"

#include "test_paths.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The exported pictures' larger side, pixels.
constexpr int kSide = 480;
// Far from the page's outline, which the export would draw too.
constexpr int32_t kX = 5000000, kY = 5000000;

QRgb RgbOf(int32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

class TreeGoldens : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        // The tree layers, made by the tree tool as the user's first tree
        // makes them.
        TTreesTool tool(*mgr, kTreesToolId);
        tool.SetMap(map.get());
        ASSERT_TRUE(tool.EnsureLayers());
    }

    // A tree at (x, y) map units with the canopy's start angles of a
    // fixed seed.
    TTreeData Tree(int32_t category, double radius, int32_t diameter, double height)
    {
        TTreeData t;
        t.Random = &random;
        t.Category = category;
        t.StemDiameter = diameter;
        t.Height = height;
        if (radius > 0)
            t.SetRadii(radius, radius * 0.75, radius, radius * 0.75);
        return t;
    }

    // The control's picture of the map rectangle, kSide pixels on its
    // larger side, and where a map rectangle lies in it.
    struct Picture {
        QImage image;
        int32_t left = 0, top = 0;
        double pixelsPerUnit = 0;
        QRect PixelsOf(const IKrtRect &r) const
        {
            const auto px = [&](int32_t x) { return int((x - left) * pixelsPerUnit); };
            const auto py = [&](int32_t y) { return int((top - y) * pixelsPerUnit); };
            return QRect(QPoint(px(std::min(r.left(), r.right())), py(std::max(r.top(), r.bottom()))),
                         QPoint(px(std::max(r.left(), r.right())), py(std::min(r.top(), r.bottom()))));
        }
    };
    Picture Export(int32_t left, int32_t bottom, int32_t right, int32_t top)
    {
        const IKrtRect r = IKrtRect::New();
        r.Putleft(left);
        r.Putright(right);
        r.Puttop(bottom);
        r.Putbottom(top);
        const KrtDispatch options(KrtDispatch::Create("KrtLib.KrtExportParameters"));
        const std::string path = dir.path().toStdString() + "/picture" + std::to_string(++pictures) + ".png";
        map->Control().Call("ExportRasterRect", {VariantFromDispatch(r.get()), VariantFromString(path),
                                                 VariantFromShort(kSide), VariantFromShort(kSide),
                                                 VariantFromShort(3), VariantFromDispatch(options.get())});
        Picture p;
        p.image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        p.left = left;
        p.top = top;
        p.pixelsPerUnit = double(kSide) / std::max(right - left, top - bottom);
        return p;
    }
    static int Count(const QImage &image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }
    // The rectangles of texts in the picture: the caption the export
    // writes in its lower right corner, and the map's texts.
    std::vector<QRect> Texts(const Picture &p) const
    {
        const QImage &image = p.image;
        std::vector<QRect> texts = {QRect(QPoint(image.width() - 100, image.height() - 24),
                                          QPoint(image.width() - 1, image.height() - 1))};
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otText)
                texts.push_back(p.PixelsOf(o.BoundingRectangle()).adjusted(-3, -3, 3, 3));
        return texts;
    }
    static std::string Golden(const std::string &name)
    {
        return std::string(MAP_TEST_DATA_DIR) + "/trees/" + name + ".png";
    }

    TTreeRandom random{11};
    int pictures = 0;
};

TEST_P(TreeGoldens, TreeKindsDrawnByTheControl)
{
    const QRgb black = RgbOf(0);
    // Each case draws at its own place, far from the others, around
    // (x, y); the map rectangle around its drawing is given relative to
    // that place (left, bottom, right, top).
    const struct Case {
        const char *name;
        std::function<void(int32_t x, int32_t y)> draw;
        int32_t rect[4];
        // Colours the picture must show.
        std::vector<QRgb> colours;
    } cases[] = {
        {"stem",
         [this](int32_t x, int32_t y) {
             // A bare stem, and one with its identifier and category
             // labels at a scale where they are about its size.
             ASSERT_TRUE(Tree(0, 0, 0, 0).DrawAt(*map, x, y));
             map->SetPageScale(250);
             StoreTextFont("Arial", 8); // as the tab does for its label size
             TTreeData t = Tree(1, 0, 0, 0);
             t.HasIdent = true;
             t.Ident = "T1";
             ASSERT_TRUE(t.DrawAt(*map, x + 200, y));
         },
         {-100, -250, 400, 150},
         {black}},
        {"canopies",
         [this](int32_t x, int32_t y) {
             for (int32_t category = 0; category <= 4; ++category)
                 ASSERT_TRUE(Tree(category, 4, 0, 0).DrawAt(*map, x + category * 1000, y));
         },
         {-500, -900, 4500, 500},
         {black, RgbOf(65280), RgbOf(16711680), RgbOf(5987163), RgbOf(127)}},
        {"rpa",
         [this](int32_t x, int32_t y) { ASSERT_TRUE(Tree(1, 0, 500, 0).DrawAt(*map, x, y)); },
         {-700, -1000, 700, 700},
         {black, RgbOf(10526880), RgbOf(12632256)}},
        {"shadow",
         [this](int32_t x, int32_t y) { ASSERT_TRUE(Tree(1, 0, 0, 10).DrawAt(*map, x, y)); },
         {-1100, -500, 1100, 1100},
         {black, RgbOf(8421504)}},
    };
    int32_t x = kX;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        x += 100000;
        random.Seed(11);
        c.draw(x, kY);
        const Picture p = Export(x + c.rect[0], kY + c.rect[1], x + c.rect[2], kY + c.rect[3]);
        ASSERT_FALSE(p.image.isNull());
        for (const QRgb colour : c.colours)
            EXPECT_GT(Count(p.image, colour), 10) << std::hex << colour;
        ExpectGoldenImage(p.image, Golden(c.name), Texts(p), TextInk::Compared);
    }
}

TEST_P(TreeGoldens, TheLegendBlockDrawnByTheControl)
{
    std::vector<TTreeLegendTemplate> templates;
    ASSERT_TRUE(ReadTreeLegendTemplates(std::string(MAP_SOURCE_DIR) + "/resources/trees/Tree Legends.txt",
                                        templates));
    ASSERT_FALSE(templates.empty());
    map->SetPageScale(1250);
    // The legend stands in the page's corner within its margins: margins
    // of their own, not the printer's (a printer that an earlier document
    // of the process chose gives other ones than none at all).
    {
        const IKrtPage page = map->GetPage();
        for (auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                         &IKrtPage::PutMarginBottom})
            (page.*put)(100);
        map->SetPage(page);
    }
    TTreeLegend legend;
    legend.Map = map.get();
    legend.Random = &random;
    legend.Heading = "Tree survey";
    ASSERT_GT(legend.Draw(templates[0].Lines), 20);
    const int32_t x = legend.OriginX, y = legend.OriginY;
    const Picture p = Export(x - 100, y - 900, x + legend.BoxWidth + 100, y + legend.BoxHeight + 100);
    ASSERT_FALSE(p.image.isNull());
    const std::vector<QRect> texts = Texts(p);
    EXPECT_EQ(texts.size(), 12u) << "the caption, the heading, eight texts and the scale bar's two";
    for (const QRgb colour :
         {RgbOf(65280), RgbOf(16711680), RgbOf(5987163), RgbOf(127), RgbOf(10526880), RgbOf(8421504)})
        EXPECT_GT(Count(p.image, colour), 10) << std::hex << colour;
    ExpectGoldenImage(p.image, Golden("legend"), texts, TextInk::Compared);
}

// Only the real control draws pictures.
INSTANTIATE_TEST_SUITE_P(Controls, TreeGoldens, ::testing::Values(ControlKind::Real), KindName);

} // namespace
