// Golden images of the dot density, pie chart, scaled symbol and text
// presentations, drawn by the map window's painter: random and regular dots
// with their fixed seed and a polygon cut by the window's edge; graduated,
// exploded and labelled pies; symbols; texts in three alignments. The
// drawings match the committed PNGs exactly outside the rectangles of
// their texts (fonts may differ between machines), and their own pixels
// are checked besides.
//
// To rewrite the images after an intended change of the drawing, run the
// test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNGs before committing them.
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/dc.h"
#include "platform/palette.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/view/unit_view.h"
#include "tests/engine/editing/whole_window_paint.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/golden_image.h"
#include "test_paths.h"

#include <QImage>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int W = 200, H = 150;
constexpr COLORREF kDots = RGB(200, 0, 0);
const std::string kDisplay = std::string(MAP_TEST_DATA_DIR) + "/display/";

class KindsGolden : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        MapLibraryStartup();
        AttachedPresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUnitView(rec, window, W, H);
    }
    void TearDown() override
    {
        ClipboardContent::Clear();
        AttachedPresentationWindowTest::TearDown();
    }
    OBJHANDLE polygon(std::vector<MAP_COORDPT> pts, const char *id)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polygon_Create(window, &h, pts.data(), int32_t(pts.size()), 0), 1);
        EXPECT_EQ(map_object_id_Set(window, h, id, "", 0, 0, 0), 1);
        return h;
    }
    OBJHANDLE square(int x, int y, int size, const char *id)
    {
        return polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, id);
    }
    OBJHANDLE descr(uint16_t type, std::vector<int32_t> valueColumns)
    {
        const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_NONE, "golden");
        for (int32_t c : valueColumns)
            FillPresCol(rec.kernel, CreatePresCol(rec.kernel, d), c, ("c" + std::to_string(c)).c_str(), 0,
                        LINK_CLIPBOARD, "Clipboard", 0);
        ReDefPresentation(window, d, type);
        return d;
    }
    QImage paint() { return PaintWholeWindow(rec, W, H); }
    // The window rectangle of a presentation object's stored rectangle,
    // widened by two pixels.
    QRect windowRectOf(OBJHANDLE present)
    {
        PresentRecord r;
        EXPECT_TRUE(PresentRead(rec.kernel, present, &r));
        const MAP_COORDPT corners[2] = {{r.bound[0], r.bound[1]}, {r.bound[2], r.bound[3]}};
        POINT w[2];
        PM_MapToWindow(rec.displayView, corners, w, 2);
        return QRect(QPoint(std::min(w[0].x, w[1].x), std::min(w[0].y, w[1].y)),
                     QPoint(std::max(w[0].x, w[1].x), std::max(w[0].y, w[1].y)))
            .adjusted(-2, -2, 2, 2);
    }
    // The window rectangle of a map rectangle.
    QRect win(int x1, int y1, int x2, int y2) const
    {
        const MAP_COORDPT corners[2] = {{x1, y1}, {x2, y2}};
        POINT w[2];
        PM_MapToWindow(rec.displayView, corners, w, 2);
        return QRect(QPoint(std::min(w[0].x, w[1].x), std::min(w[0].y, w[1].y)),
                     QPoint(std::max(w[0].x, w[1].x), std::max(w[0].y, w[1].y)));
    }
    static int count(const QImage &image, const QRect &area, QRgb colour)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.valid(x, y) && image.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(KindsGolden, DotDensity)
{
    square(10, 80, 50, "RANDOM");
    square(80, 80, 50, "REGULAR");
    square(150, 10, 100, "CUT"); // its right half lies beyond the window's clip rectangle
    rec.displayView->clipFlag = 1;
    rec.displayView->clipRect = MAP_COORDRECT{0, 0, W, H};
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("RANDOM\t120\r\nREGULAR\t64\r\nCUT\t400\r\n"));
    const OBJHANDLE random = descr(PRES_DOTS, {1});
    DotDensityBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, random, PRES_DOTS, &b));
    b.colour = kDots;
    b.valuePerDot = 1;
    PresBlockWrite(rec.kernel, random, PRES_DOTS, b);
    ASSERT_EQ(MakePresentation(window, random), 3);
    // The regular one draws its own presentation on its own square.
    const OBJHANDLE regularPresent =
        GetPresentOfObject(rec.kernel, FindOBJectByIDText(window, "REGULAR", nullptr), random);
    ASSERT_NE(regularPresent, 0u);
    const OBJHANDLE regular = descr(PRES_DOTS, {1});
    b.flags = 0; // regular intervals
    PresBlockWrite(rec.kernel, regular, PRES_DOTS, b);
    ASSERT_TRUE(ClipboardContent::PutText("REGULAR\t64\r\n"));
    ASSERT_EQ(MakePresentation(window, regular), 1);
    // Only the regular presentation on that square: the random one's value
    // there is taken away.
    const double none = 0;
    PresDataWrite(rec.kernel, regularPresent, CLASS_PRESENT, 0, &none, sizeof none);

    const QImage image = paint();
    const QRgb dot = qRgb(200, 0, 0);
    const int randomDots = count(image, win(10, 80, 60, 130), dot);
    EXPECT_LE(randomDots, 120) << "one pixel per dot inside the random square";
    EXPECT_GT(randomDots, 100) << "few random dots fall on one pixel";
    EXPECT_EQ(count(image, win(80, 80, 130, 130), dot), 64) << "an 8 x 8 grid in the regular square";
    // The cut square shows the share of its dots that its visible half
    // holds, all of them where they can be seen.
    const int visible = count(image, win(150, 10, 199, 110), dot);
    EXPECT_GT(visible, 180);
    EXPECT_LE(visible, 200);
    // A repaint draws the same dots.
    EXPECT_EQ(paint(), image);
    ExpectGoldenImage(image, kDisplay + "golden_dots.png");
}

TEST_F(KindsGolden, Pies)
{
    // A view of a hundred map units to the pixel, so that labels of a few
    // points come out some pixels high on the window's page.
    constexpr int M = 100;
    PresentationManager *v = rec.displayView;
    v->scale = 1.0 / M;
    v->inverseScale = M;
    v->worldRect = MAP_COORDRECT{0, 0, W * M, H * M};
    square(0, 0, 60 * M, "SMALL");
    square(60 * M, 40 * M, 60 * M, "BIG");
    square(130 * M, 60 * M, 60 * M, "EXPLODED");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("SMALL\t1\t1\r\nBIG\t3\t5\r\nEXPLODED\t2\t2\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2});
    ASSERT_EQ(MakePresentation(window, d), 3);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    b.flags = PIE_GRADUATED | PIE_EXPLODED | PIE_VALUES;
    b.labelColour = RGB(0, 0, 200);
    // Radii of 25 and 10 pixels: centimetres on the page at the window's
    // page scale.
    const double k =
        100.0 / FindUnitInfo(rec.displayView->projection.transformedUnit)->factor * PageZoomFactorGet(window);
    ASSERT_GT(k, 0);
    b.rHi = 25 * M * k;
    b.rLo = 10 * M * k;
    // Labels about 12 pixels high.
    b.labelFont.lfHeight =
        LONG(std::lround(12 * 1000.0 / TextHeightToWindow(window, 1000, TEXT_UNITS_POINTS_TO_PIXELS)));
    ASSERT_GT(TextHeightToWindow(window, b.labelFont.lfHeight, TEXT_UNITS_POINTS_TO_PIXELS), 6)
        << k << " " << b.labelFont.lfHeight << " "
        << TextHeightToWindow(window, 1000, TEXT_UNITS_POINTS_TO_PIXELS);
    PresBlockWrite(rec.kernel, d, PRES_PIE, b);
    PieColumnStyle s;
    ASSERT_TRUE(PresDataRead(rec.kernel, C_GetNth(rec.kernel, d, 0), CLASS_PRESDESCRCOL, 0, &s, sizeof s));
    s.explode = 0.3;
    PresDataWrite(rec.kernel, C_GetNth(rec.kernel, d, 0), CLASS_PRESDESCRCOL, 0, &s, sizeof s);

    const QImage image = paint();
    COLORREF first = 0, second = 0;
    PaletteIndexColour(32, &first);
    PaletteIndexColour(31, &second);
    const QRgb c1 = qRgb(GetRValue(first), GetGValue(first), GetBValue(first));
    const QRgb c2 = qRgb(GetRValue(second), GetGValue(second), GetBValue(second));
    const QRect smallArea = win(0, 0, 60 * M, 60 * M), bigArea = win(60 * M, 40 * M, 120 * M, 100 * M);
    const int small = count(image, smallArea, c1) + count(image, smallArea, c2);
    const int big = count(image, bigArea, c1) + count(image, bigArea, c2);
    EXPECT_GT(small, 0);
    EXPECT_GT(big, small) << "graduated: the larger total, the larger pie";
    // Labels: the value texts lie within the rectangles the pies stored.
    std::vector<QRect> stored;
    for (OBJHANDLE p : PresReferenced(rec.kernel, d, REF_PRES_RESULT))
        stored.push_back(windowRectOf(p));
    const QRgb label = qRgb(0, 0, 200);
    int inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (image.pixel(x, y) != label)
                continue;
            bool within = false;
            for (const QRect &r : stored)
                within = within || r.contains(x, y);
            EXPECT_TRUE(within) << x << "," << y;
            inside += within;
        }
    EXPECT_GT(inside, 10);
    // Without values the pies match exactly everywhere.
    b.flags = PIE_GRADUATED | PIE_EXPLODED;
    PresBlockWrite(rec.kernel, d, PRES_PIE, b);
    ExpectGoldenImage(paint(), kDisplay + "golden_pies.png");
    // A column's new colour shows on the next pass.
    const QRgb green = qRgb(0, 200, 0);
    ASSERT_EQ(count(paint(), bigArea, green), 0);
    s.colour = RGB(0, 200, 0);
    PresDataWrite(rec.kernel, C_GetNth(rec.kernel, d, 0), CLASS_PRESDESCRCOL, 0, &s, sizeof s);
    const QImage recoloured = paint();
    EXPECT_GT(count(recoloured, smallArea, green) + count(recoloured, bigArea, green), 0);
}

TEST_F(KindsGolden, SymbolsAndTexts)
{
    // A hundred map units to the pixel: sizes of a few points come out some
    // pixels high on the window's page.
    constexpr int M = 100;
    PresentationManager *v = rec.displayView;
    v->scale = 1.0 / M;
    v->inverseScale = M;
    v->worldRect = MAP_COORDRECT{0, 0, W * M, H * M};
    const double pixelsPerPoint = TextHeightToWindow(window, 1000, TEXT_UNITS_POINTS_TO_PIXELS) / 1000.0;
    ASSERT_GT(pixelsPerPoint, 0.5);
    square(0, 0, 60 * M, "A");
    square(70 * M, 0, 60 * M, "B");
    square(0, 80 * M, 60 * M, "L");
    square(70 * M, 80 * M, 60 * M, "C");
    square(140 * M, 80 * M, 60 * M, "R");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t4\r\n"));
    const OBJHANDLE symbols = descr(PRES_SYMBOLS, {1});
    SymbolsBlock sb;
    ASSERT_TRUE(PresBlockRead(rec.kernel, symbols, PRES_SYMBOLS, &sb));
    sb.sizeMax = int32_t(std::lround(30 / pixelsPerPoint));
    sb.sizeMin = int32_t(std::lround(15 / pixelsPerPoint));
    sb.symbol = 0x6C; // the filled circle
    PresBlockWrite(rec.kernel, symbols, PRES_SYMBOLS, sb);
    ASSERT_EQ(MakePresentation(window, symbols), 2);
    std::vector<QRect> texts;
    std::vector<OBJHANDLE> blocks;
    OBJHANDLE lastTexts = 0;
    const char *ids[3] = {"L", "C", "R"};
    for (int alignment = 0; alignment < 3; ++alignment) {
        ASSERT_TRUE(ClipboardContent::PutText(std::string(ids[alignment]) + "\tWide line\tx\r\n"));
        const OBJHANDLE d = descr(PRES_TEXT, {1, 2});
        TextsBlock t;
        ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_TEXT, &t));
        t.flags = uint16_t(alignment << 1);
        PresBlockWrite(rec.kernel, d, PRES_TEXT, t);
        for (int c = 0; c < 2; ++c) {
            TextsColumnFont f;
            ASSERT_TRUE(TextsColumnFontRead(rec.kernel, C_GetNth(rec.kernel, d, c), &f));
            f.font.lfHeight = LONG(std::lround(12 / pixelsPerPoint));
            TextsColumnFontWrite(rec.kernel, C_GetNth(rec.kernel, d, c), f);
        }
        ASSERT_EQ(MakePresentation(window, d), 1);
        blocks.push_back(
            GetPresentOfObject(rec.kernel, FindOBJectByIDText(window, ids[alignment], nullptr), d));
        lastTexts = d;
    }
    const QImage image = paint();
    for (OBJHANDLE p : PresReferenced(rec.kernel, symbols, REF_PRES_RESULT))
        texts.push_back(windowRectOf(p));
    for (OBJHANDLE p : blocks)
        texts.push_back(windowRectOf(p));
    // Each symbol and text block drew its ink inside its stored rectangle.
    for (const QRect &r : texts)
        EXPECT_GT(count(image, r, qRgb(0, 0, 0)), 5) << r.x() << "," << r.y();
    ExpectGoldenImage(image, kDisplay + "golden_symbols_texts.png", texts);
    // A column's new colour shows on the next pass.
    const QRgb green = qRgb(0, 200, 0);
    TextsColumnFont f;
    ASSERT_TRUE(TextsColumnFontRead(rec.kernel, C_GetNth(rec.kernel, lastTexts, 0), &f));
    f.colour = RGB(0, 200, 0);
    TextsColumnFontWrite(rec.kernel, C_GetNth(rec.kernel, lastTexts, 0), f);
    EXPECT_GT(count(paint(), texts.back(), green), 5);
    // A block drawn where it was drawn keeps its stored rectangle; one whose
    // stored rectangle grew gets the drawn one back on the next
    // pass, and the other blocks keep theirs.
    std::vector<OBJHANDLE> all = PresReferenced(rec.kernel, symbols, REF_PRES_RESULT);
    all.insert(all.end(), blocks.begin(), blocks.end());
    std::vector<PresentRecord> drawn(all.size());
    for (size_t k = 0; k < all.size(); ++k)
        ASSERT_TRUE(PresentRead(rec.kernel, all[k], &drawn[k]));
    for (size_t moved = 0; moved < all.size(); ++moved) {
        SCOPED_TRACE(moved);
        PresentRecord r = drawn[moved];
        r.bound[0] -= M;
        r.bound[1] -= M;
        r.bound[2] += M;
        r.bound[3] += M;
        ASSERT_TRUE(PresentWrite(rec.kernel, all[moved], r));
        paint();
        for (size_t k = 0; k < all.size(); ++k) {
            ASSERT_TRUE(PresentRead(rec.kernel, all[k], &r));
            EXPECT_EQ(std::vector<int32_t>(r.bound, r.bound + 4),
                      std::vector<int32_t>(drawn[k].bound, drawn[k].bound + 4))
                << k;
        }
    }
}

// Dots of several pixels: each a square of that size about a place the
// scatter gives, in the window as each place alone is taken there; random
// and regular places, a pixel and larger squares.
TEST_F(KindsGolden, DotsAreTheScatteredPlacesEachDrawnAsASquare)
{
    const std::vector<MAP_COORDPT> ring = {{20, 20}, {100, 20}, {100, 100}, {20, 100}};
    polygon(ring, "SQ");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("SQ\t30\r\n"));
    const OBJHANDLE d = descr(PRES_DOTS, {1});
    ASSERT_EQ(MakePresentation(window, d), 1);
    for (const int size : {1, 3, 4})
        for (const bool random : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (random ? " random" : " regular"));
            DotDensityBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
            b.colour = kDots;
            b.valuePerDot = 1;
            b.dotSize = uint16_t(size);
            b.flags = random ? DOTS_RANDOM : 0;
            ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_DOTS, b));
            const QImage image = paint();
            DotScatter scatter;
            scatter.placement = MAP_COORDRECT{20, 20, 100, 100};
            scatter.area = 80.0 * 80.0;
            scatter.count = 30;
            scatter.random = random;
            scatter.seed = uint32_t(d);
            std::set<std::pair<int, int>> want;
            const int64_t placed = DotDensityScatter(
                scatter,
                [&](const MAP_COORDPT &p) { return PointRingContainsPoint(ring.data(), 4, &p) != 0; },
                [&](const MAP_COORDPT &p) {
                    POINT at{};
                    PM_WorldToWindow(rec.displayView, &p, &at, 1);
                    for (int y = at.y - size / 2; y < at.y + (size + 1) / 2; ++y)
                        for (int x = at.x - size / 2; x < at.x + (size + 1) / 2; ++x)
                            want.emplace(x, y);
                },
                nullptr);
            EXPECT_EQ(placed, 30);
            std::set<std::pair<int, int>> drawn;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (image.pixel(x, y) == qRgb(GetRValue(kDots), GetGValue(kDots), GetBValue(kDots)))
                        drawn.emplace(x, y);
            EXPECT_GT(drawn.size(), size_t(20 * size * size));
            EXPECT_EQ(drawn, want);
        }
}

// Many dots in a concave ring of many edges (drawn by rows of the ring's
// spans): the places the walk of the ring accepts, pixel for pixel.
TEST_F(KindsGolden, ManyDotsInAStarAreThePlacesTheRingsWalkAccepts)
{
    std::vector<MAP_COORDPT> ring;
    for (int k = 0; k < 14; ++k) {
        const double angle = k * M_PI / 7, radius = k % 2 ? 15 : 40;
        ring.push_back({int32_t(std::lround(60 + radius * std::cos(angle))),
                        int32_t(std::lround(60 + radius * std::sin(angle)))});
    }
    ring.push_back({60, 60}); // a vertex on a spike's way in
    ring.push_back(ring.front());
    polygon(ring, "ST");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("ST\t1500\r\n"));
    const OBJHANDLE d = descr(PRES_DOTS, {1});
    ASSERT_EQ(MakePresentation(window, d), 1);
    DotDensityBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
    b.colour = kDots;
    b.valuePerDot = 1;
    b.dotSize = 1;
    b.flags = DOTS_RANDOM;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_DOTS, b));
    const QImage image = paint();
    MAP_COORDRECT bound{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const MAP_COORDPT &p : ring)
        bound = {std::min(bound.x1, p.x), std::min(bound.y1, p.y), std::max(bound.x2, p.x),
                 std::max(bound.y2, p.y)};
    DotScatter scatter;
    scatter.placement = bound;
    scatter.count = 1500;
    scatter.seed = uint32_t(d);
    std::set<std::pair<int, int>> want;
    DotDensityScatter(
        scatter,
        [&](const MAP_COORDPT &p) {
            return PointRingContainsPoint(ring.data(), uint32_t(ring.size()), &p) != 0;
        },
        [&](const MAP_COORDPT &p) {
            POINT at{};
            PM_WorldToWindow(rec.displayView, &p, &at, 1);
            want.emplace(at.x, at.y);
        },
        nullptr);
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (image.pixel(x, y) == qRgb(GetRValue(kDots), GetGValue(kDots), GetBValue(kDots)))
                drawn.emplace(x, y);
    EXPECT_GT(drawn.size(), 500u);
    EXPECT_EQ(drawn, want);
}

} // namespace
