// Legends on a printed page: a page with a legend of every kind printed
// through the PDF printer is one page of the paper's size, and each
// legend's area on it matches the screen painter's drawing of the page at
// the printer's scale and resolution.
#include "tests/engine/editing/display_fixture.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/references.h"
#include "engine/presentation/legend/legend.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/printing/print_map.h"
#include "engine/window/engine_startup.h"
#include "engine/editing/window_level/view_window.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/printers.h"
#include "tests/engine/presentation/legend/legend_kinds.h"
#include "tests/engine/window/printing/pdf_page.h"
#include "tests/support/pdf_tools.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

class LegendPrintTest : public DisplayTest {
protected:
    static constexpr int kPageW = 2100, kPageH = 2970; // world units: tenths of a millimetre

    void SetUp() override
    {
        // The legends' kinds are drawn by the presentation floor: the whole
        // engine is started, as the first map window would start it.
        startFrom(EngineStartup());
        DisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClientSize(window, 420, 594);
        PresentationManager *v = rec.displayView;
        v->scale = 0.2;
        v->inverseScale = 5;
        v->worldRect = MAP_COORDRECT{0, 0, kPageW, kPageH};
        v->displayRect = RECT{0, 0, 420, 594};
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text);
            return IDOK;
        });
        UsePdfPrinterPage(rec, window, (dir.path() + "/legends.pdf").toStdString(), MAP_COORDPT{0, 0},
                          MAP_COORDPT{kPageW, kPageH});
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetFakePrinters(std::nullopt);
        DisplayTest::TearDown();
    }

    // The page drawn by the screen's painter at the printer's scale, and the
    // legends' rectangles in its pixels.
    QImage reference(const std::vector<OBJHANDLE> &legends, std::vector<QRect> *areas,
                     std::vector<LegendExtent> *texts)
    {
        QImage image(1240, 1754, QImage::Format_RGB32);
        image.fill(Qt::white);
        const HDC rdc = CreateImageDC(&image);
        PresentationManager copy{};
        PdfPageView(rec, window, &copy);
        PresentationManager *screen = rec.displayView;
        rec.displayView = &copy;
        OnDstrPaint(&rec, rdc, &copy.displayRect, 0);
        for (OBJHANDLE l : legends) {
            LegendRecord r{};
            RECT w{};
            LegendRead(rec.kernel, l, &r);
            LegendWindowRect(window, r, &w);
            areas->push_back(QRect(QPoint(w.left, w.top), QPoint(w.right - 1, w.bottom - 1)));
            QImage scratch(image.size(), QImage::Format_RGB32);
            const HDC sdc = CreateImageDC(&scratch);
            texts->push_back(LegendDrawn(window, sdc, l));
            DeleteDC(sdc);
        }
        rec.displayView = screen;
        PM_Destructor(&copy);
        DeleteDC(rdc);
        return image;
    }

    QTemporaryDir dir;
    std::vector<std::string> messages;
};

bool inText(const LegendExtent &e, int x, int y)
{
    for (const LegendText &t : e.texts)
        if (x >= t.rect.left - 1 && x <= t.rect.right && y >= t.rect.top - 1 && y <= t.rect.bottom)
            return true;
    return false;
}

// The share of pixels of a in the area, outside the texts, that no shift of
// at most one pixel explains. Blending: a pixel is explained when it lies
// within the greys of b around it (a blend of them, as the renderer's
// scaling to the rounded sheet makes); otherwise when b has a pixel of like
// grey around it. Texts are left out: the printer's fonts are smoothed, the
// screen's are not.
double shareDiffering(const QImage &a, const QImage &b, const QRect &area, const LegendExtent &texts,
                      bool blending)
{
    int differing = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (inText(texts, x, y))
                continue;
            ++total;
            const int g = qGray(a.pixel(x, y));
            int low = 255, high = 0;
            bool like = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    if (!b.rect().contains(q))
                        continue;
                    const int h = qGray(b.pixel(q));
                    low = std::min(low, h);
                    high = std::max(high, h);
                    like = like || std::abs(h - g) < 64;
                }
            differing += blending ? (g < low - 16 || g > high + 16) : !like;
        }
    return total ? double(differing) / total : 0;
}

bool sameColour(QRgb a, QRgb b) { return a == b; }

TEST_F(LegendPrintTest, EveryKindPrintsAsTheScreenDrawsIt)
{
    OBJHANDLE presLayer = layer();
    std::vector<OBJHANDLE> legends;
    int y = 2800;
    for (const LegendKind &k : LegendKinds()) {
        const int x = legends.size() % 2 ? 1100 : 200;
        legends.push_back(PlaceLegend(window, rec.kernel, k, MAP_COORDPT{x, y}, presLayer));
        if (legends.size() % 2 == 0)
            y -= 450;
    }
    PrintMap(window, 0);
    EXPECT_TRUE(messages.empty());
    const QString pdf = dir.path() + "/legends.pdf";
    const PdfInfo info = ReadPdfInfo(pdf);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, 595.3, 1);
    EXPECT_NEAR(info.height, 841.9, 1);
    const QImage printed = RenderPdfPage(pdf, 1, 150);
    ASSERT_FALSE(printed.isNull());
    std::vector<QRect> areas;
    std::vector<LegendExtent> texts;
    const QImage expected = reference(legends, &areas, &texts);
    // The renderer may round the sheet a pixel longer.
    ASSERT_EQ(printed.width(), expected.width());
    ASSERT_LE(std::abs(printed.height() - expected.height()), 1);
    for (size_t i = 0; i < areas.size(); ++i) {
        const QRect &a = areas[i];
        ASSERT_GT(a.width(), 10) << LegendKinds()[i].name;
        EXPECT_LT(shareDiffering(printed, expected, a, texts[i], true), 0.02) << LegendKinds()[i].name;
        // And the other way: every pixel of the screen's drawing is found in
        // the print within a pixel around, as far as the smoothing keeps it.
        EXPECT_LT(shareDiffering(expected, printed, a, texts[i], false), 0.02) << LegendKinds()[i].name;
        int inked = 0;
        for (int yy = a.top(); yy <= a.bottom(); ++yy)
            for (int xx = a.left(); xx <= a.right(); ++xx)
                inked += qGray(printed.pixel(xx, yy)) < 200;
        EXPECT_GT(inked, 20) << LegendKinds()[i].name << ": printed";
    }
    // Boxes and sectors are exact: inside each area of one colour (classes,
    // dots, sectors; two pixels in from their edges, which the renderer's
    // scaling to the rounded sheet may smooth) the paper shows that colour.
    for (size_t i = 0; i < areas.size(); ++i) {
        int mismatched = 0, coloured = 0;
        const QRect &a = areas[i];
        for (int yy = a.top() + 2; yy < a.bottom() - 1; ++yy)
            for (int xx = a.left() + 2; xx < a.right() - 1; ++xx) {
                const QRgb e = expected.pixel(xx, yy);
                bool inside = qRed(e) != qGreen(e) || qGreen(e) != qBlue(e); // not grey: a fill
                for (int dy = -2; dy <= 2 && inside; ++dy)
                    for (int dx = -2; dx <= 2 && inside; ++dx)
                        inside = expected.pixel(xx + dx, yy + dy) == e;
                if (!inside || inText(texts[i], xx, yy))
                    continue;
                ++coloured;
                mismatched += !sameColour(printed.pixel(xx, yy), e);
            }
        EXPECT_EQ(mismatched, 0) << LegendKinds()[i].name << ": of " << coloured << " coloured pixels";
        if (i != 4 && i != 5) { // symbols and texts are characters
            EXPECT_GT(coloured, 20) << LegendKinds()[i].name;
        }
    }
}

} // namespace
