// The dot density, pie chart, scaled symbol and text presentations: their
// numbers (dot counts and shares, pie radii and sweeps, symbol sizes, the
// lines of a text block), make and actualize over clipboard data, and bad
// input: refused values, damaged blocks, rich text that names no symbol.
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/wizard_pages.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/module_startup.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/dc.h"
#include "platform/message_box.h"
#include "platform/palette.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/identified_square.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <algorithm>
#include <cfloat>
#include <QImage>

#include <cmath>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Numbers

TEST(DotDensityNumbers, GroupSharesFollowTheAreasAndHandOutTheLostDots)
{
    const struct {
        std::vector<double> areas;
        double value, perDot;
        std::vector<double> shares; // empty: nothing distributed
    } cases[] = {
        {{1, 1, 2}, 10, 1, {3.5, 2.5, 5}}, // 2 + 2 + 5 = 9 dots: the first gets the lost one
        {{1, 1}, 10, 1, {5, 5}},
        {{1, 3}, 8, 2, {2, 6}},
        {{1, 1, 2}, 0, 1, {0, 0, 0}},
        {{1, 1, 2}, 10, 0, {}},  // a value per dot of 0
        {{1, 1, 2}, 10, -1, {}}, // or less
        {{0, 0}, 10, 1, {}},     // a group without area
        {{}, 10, 1, {}},
        {{1, 1}, 1e308, 1e-308, {}}, // a count beyond any number
    };
    for (const auto &c : cases) {
        const std::vector<double> got = DotDensityGroupShares(c.areas, c.value, c.perDot);
        ASSERT_EQ(got.size(), c.shares.size()) << c.value << " / " << c.perDot;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_DOUBLE_EQ(got[k], c.shares[k]) << k;
    }
}

TEST(DotDensityNumbers, CountIsTheValueOverThePerDotShareOfTheVisiblePart)
{
    const struct {
        double value, perDot, share;
        int64_t cap, count;
    } cases[] = {
        {1000, 10, 1.0, 1 << 20, 100},  {1000, 10, 0.5, 1 << 20, 50}, {10, 3, 1.0, 1 << 20, 3},
        {10, 1, 0.25, 1 << 20, 3},                               // 2.5 rounds up
        {10, 1, 0.0, 1 << 20, 0},       {1000, 10, 1.0, 40, 40}, // at most one per pixel
        {1e300, 1e-300, 1.0, 500, 500},                          // beyond any count: the cap
        {10, 0, 1.0, 1 << 20, 0},       {10, -2, 1.0, 1 << 20, 0},    {-10, 1, 1.0, 1 << 20, 0},
        {NAN, 1, 1.0, 1 << 20, 0},      {10, NAN, 1.0, 1 << 20, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DotDensityCount(c.value, c.perDot, c.share, c.cap), c.count)
            << c.value << " / " << c.perDot << " x " << c.share;
}

TEST(DotDensityNumbers, TheGeneratorIsTheStandardsExampleAndBelongsToOneDrawing)
{
    DotRandom a(1), b(1), c(2);
    EXPECT_EQ(a.Next(), 16838); // the first number of the C standard's example for seed 1
    b.Next();
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Next();
        EXPECT_GE(x, 0);
        EXPECT_LE(x, kDotRandomMax);
        EXPECT_EQ(x, b.Next());
        differs = differs || x != c.Next();
    }
    EXPECT_TRUE(differs);

    // Two draws at once are the next two, from any state.
    for (const uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        DotRandom one(seed), two(seed);
        for (int i = 0; i < 1000; ++i) {
            int first = -1, second = -1;
            two.NextTwo(&first, &second);
            ASSERT_EQ(first, one.Next()) << seed << " draw " << i;
            ASSERT_EQ(second, one.Next()) << seed << " draw " << i;
        }
    }
}

TEST(DotDensityNumbers, RandomOffsetsAreTheDoublesTruncatedForEveryDraw)
{
    // Extents whose products with some draws divide evenly (multiples and
    // factors of 32767 = 7 x 31 x 151), just off them, powers of two and the
    // largest an int32 rectangle has.
    std::vector<int64_t> extents = {0,           1,
                                    2,           7,
                                    16,          31,
                                    151,         217,
                                    4681,        32766,
                                    32767,       32768,
                                    65534,       65535,
                                    1000003,     32767 * 97,
                                    1 << 20,     (1 << 30) - 1,
                                    1LL << 31,   4294967294LL,
                                    4294967295LL};
    uint64_t state = 12345;
    for (int i = 0; i < 40; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        extents.push_back(int64_t(state >> 32));
    }
    for (const int64_t extent : extents) {
        int64_t wrong = 0;
        for (int draw = 0; draw <= kDotRandomMax; ++draw)
            wrong += DotRandomOffset(draw, extent) != int64_t(draw / double(kDotRandomMax) * double(extent));
        EXPECT_EQ(wrong, 0) << "extent " << extent;
    }
}

TEST(DotDensityNumbers, ScatterPlacesRegularAndRandomDotsInsideAndStaysBounded)
{
    const auto inSquare = [](const MAP_COORDPT &p) {
        return p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100;
    };
    std::vector<MAP_COORDPT> dots;
    const auto keep = [&](const MAP_COORDPT &p) { dots.push_back(p); };
    DotScatter s;
    s.placement = MAP_COORDRECT{0, 0, 100, 100};
    s.area = 10000;
    s.count = 4;
    s.random = false;
    s.seed = 7;
    // The grid of step 50 starts half a step below and left of the corner:
    // those candidates miss.
    EXPECT_EQ(DotDensityScatter(s, inSquare, keep, nullptr), 4);
    const std::set<std::pair<int, int>> grid = {{25, 25}, {75, 25}, {25, 75}, {75, 75}};
    std::set<std::pair<int, int>> got;
    for (const MAP_COORDPT &p : dots)
        got.insert({p.x, p.y});
    EXPECT_EQ(got, grid);

    // A grid that runs out of rows places the rest at random.
    dots.clear();
    s.count = 30;
    const auto leftStrip = [](const MAP_COORDPT &p) {
        return p.x >= 0 && p.x < 10 && p.y >= 0 && p.y <= 100;
    };
    EXPECT_EQ(DotDensityScatter(s, leftStrip, keep, nullptr), 30);
    for (const MAP_COORDPT &p : dots)
        EXPECT_TRUE(leftStrip(p));

    // Random dots: the same seed gives the same dots, all inside.
    std::vector<MAP_COORDPT> first, second;
    s.random = true;
    s.count = 50;
    DotDensityScatter(
        s, inSquare, [&](const MAP_COORDPT &p) { first.push_back(p); }, nullptr);
    DotDensityScatter(
        s, inSquare, [&](const MAP_COORDPT &p) { second.push_back(p); }, nullptr);
    ASSERT_EQ(first.size(), 50u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
    }

    // Nothing inside: the misses end it; a stop request ends it too.
    int asked = 0;
    s.count = 1000000;
    EXPECT_EQ(DotDensityScatter(
                  s, [&](const MAP_COORDPT &) { return ++asked, false; }, keep, nullptr),
              0);
    EXPECT_EQ(asked, kDotMaxMisses);
    asked = 0;
    int polled = 0;
    EXPECT_LT(DotDensityScatter(
                  s, [&](const MAP_COORDPT &) { return ++asked, true; }, [](const MAP_COORDPT &) {},
                  [&] { return ++polled >= 3; }),
              1000);
    EXPECT_EQ(polled, 3);
}

TEST(KindDrawingObjects, KeptOnesAreSharedByDescriptionAndThoseInUseOutliveMakingRoom)
{
    EXPECT_EQ(PresKeptBrush(RGB(1, 2, 3)), PresKeptBrush(RGB(1, 2, 3)));
    EXPECT_NE(PresKeptBrush(RGB(1, 2, 3)), PresKeptBrush(RGB(3, 2, 1)));
    EXPECT_EQ(GetObjectType(PresKeptBrush(RGB(1, 2, 3))), OBJ_BRUSH);

    LOGFONTA base{};
    base.lfHeight = 12;
    std::strcpy(base.lfFaceName, "Arial");
    LOGFONTA trailing = base; // the same face with leftovers past its end
    std::memcpy(trailing.lfFaceName + 6, "junk", 4);
    LOGFONTA taller = base, other = base;
    taller.lfHeight = 13;
    std::strcpy(other.lfFaceName, "Courier");
    const HFONT font = PresKeptFont(base);
    EXPECT_EQ(PresKeptFont(trailing), font);
    EXPECT_NE(PresKeptFont(taller), font);
    EXPECT_NE(PresKeptFont(other), font);
    LOGFONTA described{};
    ASSERT_EQ(GetObjectA(font, sizeof described, &described), int(sizeof described));
    EXPECT_EQ(described.lfHeight, 12);
    EXPECT_STREQ(described.lfFaceName, "Arial");

    // Many colours make room over and over: each brush handed out is alive,
    // and so is one selected into a context meanwhile.
    QImage image(2, 2, QImage::Format_RGB32);
    const HDC dc = CreateImageDC(&image);
    const HBRUSH held = PresKeptBrush(RGB(9, 9, 9));
    const HGDIOBJ old = SelectObject(dc, held);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(GetObjectType(PresKeptBrush(RGB(i % 256, i / 256, 7))), OBJ_BRUSH) << i;
    EXPECT_EQ(GetObjectType(held), OBJ_BRUSH);
    EXPECT_EQ(SelectObject(dc, old), held);
    image.fill(0xFFFFFFFFu);
    SelectObject(dc, PresKeptBrush(RGB(0, 0, 200)));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 200));
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST(PieNumbers, RadiiFollowTheFlagsAndStayBounded)
{
    const struct {
        uint16_t flags;
        double total, high, low;
        int64_t radius;
    } cases[] = {
        {0, 5, 100, 1, 1000},                               // not graduated: the high radius
        {PIE_AREA_TRUE, 5, 100, 1, 1000},                   // whatever area true says
        {PIE_GRADUATED, 50, 50, 50, 200},                   // equal totals: the low radius
        {PIE_GRADUATED, 100, 100, 0, 1000},                 // the high total: the high radius
        {PIE_GRADUATED, 50, 100, 0, 600},                   // halfway
        {PIE_GRADUATED | PIE_AREA_TRUE, 100, 100, 0, 1000}, // value high: the high radius
        {PIE_GRADUATED | PIE_AREA_TRUE, 25, 100, 0, 500},   // a quarter: half the radius
        {PIE_GRADUATED | PIE_AREA_TRUE, 25, 0, 0, -1},      // value high 0
        {PIE_GRADUATED, 0, 100, 0, 200},                    // a total of 0 has its radius
        {0, -3, 100, 0, 1000},                              // or less
        {PIE_GRADUATED, -30, 100, 0, -1},                   // unless it falls below 0
        {PIE_GRADUATED | PIE_AREA_TRUE, 0, 100, 0, 0},      // area true: none at 0
        {PIE_GRADUATED | PIE_AREA_TRUE, -3, 100, 0, -1},    // and no root below
        {PIE_GRADUATED, NAN, 100, 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PieRadius(c.flags, c.total, c.high, c.low, 1000.0, 200.0), c.radius)
            << c.flags << " " << c.total;
    EXPECT_EQ(PieRadius(0, 1, 1, 1, 1e12, 0), -1); // beyond the coordinates
}

TEST(PieNumbers, SlicesWithoutLabelsAreTheSameSlicesWithTheirLabelsAtTheCentre)
{
    const struct {
        std::vector<double> values;
        bool exploded;
    } cases[] = {
        {{1, 3}, false}, {{2, 1, 1, 1}, false}, {{0, 5, 0.5, 7}, false}, {{4}, false}, {{1, 2, 3}, true},
    };
    const std::vector<double> explode{0.5, 0, 0.25, 1};
    for (const auto &c : cases) {
        double total = 0;
        for (double v : c.values)
            total += v;
        double e1 = -1, e2 = -1;
        const std::vector<PieSlice> with = PieSlices(c.values, total, 40, 100, 60, explode, c.exploded, &e1);
        const std::vector<PieSlice> without =
            PieSlices(c.values, total, 40, 100, 60, explode, c.exploded, &e2, false);
        ASSERT_EQ(with.size(), without.size());
        EXPECT_EQ(e1, e2);
        for (size_t i = 0; i < with.size(); ++i) {
            const PieSlice &a = with[i], &b = without[i];
            EXPECT_EQ(std::tie(a.column, a.full, a.drawn, a.sweep, a.dx, a.dy, a.start.x, a.start.y, a.end.x,
                               a.end.y),
                      std::tie(b.column, b.full, b.drawn, b.sweep, b.dx, b.dy, b.start.x, b.start.y, b.end.x,
                               b.end.y))
                << i;
            // Exploded slices place their middles all the same.
            const POINT label = c.exploded || a.full ? a.label : POINT{100, 60};
            EXPECT_EQ(b.label.x, label.x) << i;
            EXPECT_EQ(b.label.y, label.y) << i;
        }
    }
}

TEST(PieNumbers, SlicesRunCounterClockwiseFromThreeOClock)
{
    double emax = -1;
    std::vector<PieSlice> s = PieSlices({1, 3}, 4, 50, 100, 100, {}, false, &emax);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].sweep, 1.57, 1e-9);
    EXPECT_NEAR(s[1].sweep, 4.71, 1e-9);
    EXPECT_EQ(s[0].start.x, 150);
    EXPECT_EQ(s[0].start.y, 100);
    EXPECT_EQ(s[0].end.x, 100); // twelve o'clock
    EXPECT_EQ(s[0].end.y, 50);
    EXPECT_EQ(s[1].start.x, s[0].end.x);
    EXPECT_EQ(s[1].start.y, s[0].end.y);
    EXPECT_LT(s[0].label.y, 100); // the middle of the first slice is above the centre
    EXPECT_EQ(emax, 0.0);

    // Columns of 0 or less get no slice; one equal to the total fills the pie.
    s = PieSlices({0, -2, 6, 1}, 5, 40, 0, 0, {}, false, nullptr);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].column, 2);
    s = PieSlices({0, 7, 3}, 7, 40, 10, 20, {}, false, nullptr);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].full);
    EXPECT_EQ(s[0].label.x, 10);
    EXPECT_EQ(s[0].label.y, 20);

    // Exploded slices move outward along their middle; a tiny slice whose
    // ends meet is not drawn, a nearly full one is.
    s = PieSlices({1, 1}, 2, 100, 0, 0, {0.5, 0.0}, true, &emax);
    EXPECT_EQ(emax, 0.5);
    EXPECT_EQ(s[0].dx, int(100 * std::cos(-1.57) * 0.5));
    EXPECT_EQ(s[0].dy, int(100 * std::sin(-1.57) * 0.5));
    s = PieSlices({50, 0.0001, 50}, 100.0001, 20, 100, 100, {}, false, nullptr);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0].drawn);
    EXPECT_FALSE(s[1].drawn);
    EXPECT_EQ(s[1].start.x, s[1].end.x);
    s = PieSlices({100, 0.001}, 100.001, 20, 100, 100, {}, false, nullptr);
    EXPECT_TRUE(s[0].drawn);
}

TEST(PieNumbers, SlicesOfManyPiesTakeTheLibrarysSinesAndCosines)
{
    // Pies of like values share their angles, which are kept between pies;
    // so many pies of other values that the kept ones are replaced again
    // and again, in turn with the first ones, must each end their slices
    // where the library's cosine and sine of the angle put them.
    constexpr double kTurn = 6.28;
    constexpr int r = 1000000, cx = 5, cy = -7;
    const auto check = [&](const std::vector<double> &values) {
        double total = 0;
        for (double v : values)
            total += v;
        const std::vector<PieSlice> s = PieSlices(values, total, r, cx, cy, {}, false, nullptr, true);
        ASSERT_EQ(s.size(), values.size());
        double theta = 0;
        for (size_t k = 0; k < s.size(); ++k) {
            const double a = values[k] * kTurn / total, middle = theta - a / 2;
            theta -= a;
            EXPECT_EQ(s[k].end.x, LONG(cx + r * std::cos(theta))) << values[k] << " of " << total;
            EXPECT_EQ(s[k].end.y, LONG(cy + r * std::sin(theta))) << values[k] << " of " << total;
            EXPECT_EQ(s[k].label.x, LONG(cx + r * std::cos(middle))) << values[k] << " of " << total;
            EXPECT_EQ(s[k].label.y, LONG(cy + r * std::sin(middle))) << values[k] << " of " << total;
        }
    };
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= 400; ++i) {
            check({1, 2, 3});
            check({double(i), 1.5, double(i % 7 + 1), 0.25 * i});
        }
}

TEST(PieDrawing, SlicesDrawnTogetherAreTheSlicesDrawnOneByOne)
{
    // Each drawn slice as a pie of its own in its (exploded) box, a full one
    // as an ellipse, over a patterned image.
    const auto oneByOne = [](HDC dc, const std::vector<PieSlice> &slices, int r, int cx, int cy,
                             const std::vector<COLORREF> &colours) {
        const HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        for (const PieSlice &s : slices) {
            if (!s.drawn || size_t(s.column) >= colours.size())
                continue;
            SelectObject(dc, PresKeptBrush(colours[size_t(s.column)]));
            if (s.full)
                Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
            else
                Pie(dc, cx + s.dx - r + 1, cy + s.dy - r + 1, cx + s.dx + r + 1, cy + s.dy + r + 1, s.start.x,
                    s.start.y, s.end.x, s.end.y);
        }
        SelectObject(dc, old);
    };
    std::vector<double> many, manyExplode;
    for (int k = 1; k <= 32; ++k) {
        many.push_back(k);
        manyExplode.push_back((k % 5) * 0.1);
    }
    const struct {
        const char *name;
        std::vector<double> values, explode;
        bool exploded;
        int r, cx, cy;
    } cases[] = {
        {"one column: a full pie", {5}, {}, false, 20, 60, 45},
        {"a slice, then a column equal to the total", {1, 2, -1}, {}, false, 20, 60, 45},
        {"a nearly full slice whose radials coincide", {100, 0.001}, {}, false, 20, 60, 45},
        {"thirty-two slices", many, {}, false, 40, 60, 45},
        {"thirty-two slices pulled apart", many, manyExplode, true, 25, 60, 45},
        {"columns of 0 or less skipped", {0, 3, 0, 2, -1, 4}, {}, false, 30, 60, 45},
        {"pulled apart", {1, 2, 3}, {0.5, 0.0, 0.25}, true, 20, 60, 45},
        {"exploded without fractions", {1, 2, 3}, {0, 0, 0}, true, 20, 60, 45},
        {"radius 0", {1, 2, 3}, {}, false, 0, 60, 45},
        {"radius 1", {1, 2, 3}, {}, false, 1, 60, 45},
        {"radius 2", {1, 1, 1, 1}, {}, false, 2, 60, 45},
        {"a huge radius", {1, 1, 2}, {}, false, 5000, 60, 45},
        {"clipped by the left and top edges", {1, 2, 3}, {}, false, 30, -5, 8},
        {"clipped by the right and bottom edges", {3, 1, 2}, {}, false, 30, 115, 85},
    };
    for (const auto &c : cases) {
        double total = 0;
        for (double v : c.values)
            total += v;
        std::vector<COLORREF> colours;
        for (size_t k = 0; k < c.values.size(); ++k)
            colours.push_back(k % 2 ? PALETTEINDEX(WORD(32 - k)) : RGB(40 * k % 256, 255 - 7 * k, 90));
        const std::vector<PieSlice> slices =
            PieSlices(c.values, total, c.r, c.cx, c.cy, c.explode, c.exploded, nullptr);
        QImage together(120, 90, QImage::Format_RGB32), single(120, 90, QImage::Format_RGB32);
        for (QImage *image : {&together, &single})
            for (int y = 0; y < image->height(); ++y)
                for (int x = 0; x < image->width(); ++x)
                    image->setPixel(x, y, qRgb(x * 2, y * 2, 128));
        HDC a = CreateImageDC(&together), b = CreateImageDC(&single);
        PieSlicesDraw(a, slices, c.r, c.cx, c.cy, colours);
        oneByOne(b, slices, c.r, c.cx, c.cy, colours);
        DeleteDC(a);
        DeleteDC(b);
        EXPECT_TRUE(together == single) << c.name;
    }
}

TEST(SymbolNumbers, SizesRunBetweenMinAndMaxOrByArea)
{
    SymbolsBlock b{};
    b.sizeMax = 32;
    b.sizeMin = 16;
    const struct {
        uint16_t flags;
        double high, low, value;
        int64_t size;
    } cases[] = {
        {0, 5, 5, 5, 16},   // all values equal: size min
        {0, 10, 0, 10, 32}, // value high: size max
        {0, 10, 0, 5, 24},  // halfway
        {SYMBOLS_AREA_TRUE, 100, 0, 100, 32},
        {SYMBOLS_AREA_TRUE, 100, 0, 25, 16}, // a quarter: half of size max
        {SYMBOLS_AREA_TRUE, 0, 0, 25, -1},   // value high 0
        {SYMBOLS_AREA_TRUE, 100, 0, -4, -1}, // a negative value
        {0, 10, 0, NAN, -1},
        // values across the whole range of doubles: no overflow to nothing
        {0, DBL_MAX, -DBL_MAX, DBL_MAX, 32},
        {0, DBL_MAX, -DBL_MAX, -DBL_MAX, 16},
        {0, 1e308, -1e308, 0, 24},
        {0, 1e308, -1e308, 5e307, 28},
    };
    for (const auto &c : cases) {
        b.flags = c.flags;
        b.valueHigh = c.high;
        b.valueLow = c.low;
        EXPECT_EQ(SymbolPointSize(b, c.value), c.size) << c.flags << " " << c.value;
    }
}

TEST(SymbolNumbers, RichTextGivesTheSymbolOrNothing)
{
    const struct {
        std::string rtf;
        bool read;
        int code;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset2 Wingdings;}}\pard\f0\fs20 J\par})", true, 'J'},
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Wingdings;}}\f0\'6c\par})", true, 0x6C},
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Wingdings;}}\f0\'B5\par})", true, 0xB5}, // upper case too
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Wingdings;}}\f0\'zz\par})", false, 0},
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Wingdings;}}\f0\'6)", false, 0},
        {R"(no braces at all 'ab)", false, 0},
        {R"(})", false, 0},
        {R"({\rtf1{\f0}\f0\'})", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        uint8_t code = 0x99;
        EXPECT_EQ(RtfSymbolCode(c.rtf, &code), c.read) << c.rtf;
        EXPECT_EQ(code, c.read ? c.code : 0x99) << c.rtf;
    }
    // A megabyte without a group ends quickly and reads nothing.
    const std::string big(1 << 20, 'x');
    uint8_t code = 0x99;
    EXPECT_FALSE(RtfSymbolCode(big, &code));
    EXPECT_EQ(code, 0x99);
}

TEST(TextNumbers, LinesAlignOnTheWidestLinesBox)
{
    const struct {
        int alignment, x;
        unsigned align;
    } cases[] = {
        {TEXTS_LEFT, 100 - 25, TA_LEFT},
        {TEXTS_CENTRE, 100, TA_CENTER},
        {TEXTS_RIGHT, 100 + 25, TA_RIGHT},
        {7, 100 - 25, TA_LEFT}, // an alignment the page does not offer: left
    };
    for (const auto &c : cases) {
        const TextsLayout l = TextsLineLayout(c.alignment, 100, 51);
        EXPECT_EQ(l.x, c.x) << c.alignment;
        EXPECT_EQ(l.align, c.align) << c.alignment;
    }
}

// ---------------------------------------------------------------------------
// Make, actualize and display in a map window

class KindsTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            said.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(previousBox);
        ClipboardContent::Clear();
        AttachedPresentationWindowTest::TearDown();
    }
    OBJectKernel *kernel() const { return rec.kernel; }

    // The value of the object's symbol in the scaled symbol presentation.
    double symbolValue(OBJHANDLE object, OBJHANDLE d)
    {
        SymbolPresentData data{};
        EXPECT_TRUE(PresDataRead(kernel(), GetPresentOfObject(kernel(), object, d), CLASS_PRESENT, 0, &data,
                                 sizeof data));
        return data.value;
    }
    // A view of one map unit to the pixel; the factor from a pie's radius
    // in page centimetres to map units (0 when the page has no scale).
    double oneUnitToThePixel()
    {
        PresentationManager *v = rec.displayView;
        v->scale = 1.0;
        v->inverseScale = 1.0;
        v->worldRect = MAP_COORDRECT{0, 0, 400, 300};
        const tagUnitInfo *unit = FindUnitInfo(v->projection.transformedUnit);
        return unit ? 100.0 / unit->factor * PageZoomFactorGet(window) : 0.0;
    }
    // A view of a hundred map units to the pixel: points are some pixels
    // high on the window's page.
    void hundredUnitsToThePixel()
    {
        PresentationManager *v = rec.displayView;
        v->scale = 0.01;
        v->inverseScale = 100;
        v->worldRect = MAP_COORDRECT{0, 0, 40000, 30000};
        v->displayRect = RECT{0, 0, 400, 300};
        v->clipFlag = 0;
    }
    // The text presentation made over a square "A" with the texts "one",
    // "two" and "three", its block drawn alone: the window corners of the
    // rectangle it takes, and its anchor.
    struct DrawnBlock {
        POINT corners[2];
        POINT anchor;
    };
    DrawnBlock drawnTextBlock(OBJHANDLE d)
    {
        DrawnBlock drawn{};
        const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
        ClipboardContent clip;
        EXPECT_TRUE(ClipboardContent::PutText("A\tone\ttwo\tthree\r\n"));
        EXPECT_EQ(MakePresentation(window, d), 1);
        const OBJHANDLE p = GetPresentOfObject(kernel(), a, d);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        PresTextDisplay(window, dc, p, 0);
        DeleteDC(dc);
        PresentRecord r;
        EXPECT_TRUE(PresentRead(kernel(), p, &r));
        const MAP_COORDPT corners[2] = {{r.bound[0], r.bound[1]}, {r.bound[2], r.bound[3]}};
        PM_MapToWindow(rec.displayView, corners, drawn.corners, 2);
        MAP_COORDPT anchor{};
        PresDataRead(kernel(), p, CLASS_PRESENT, 0, &anchor, sizeof anchor);
        PM_MapToWindow(rec.displayView, &anchor, &drawn.anchor, 1);
        return drawn;
    }

    // A descriptor of the kind over clipboard columns: key column 0 and one
    // value column per entry of values.
    OBJHANDLE descr(uint16_t type, std::vector<int32_t> valueColumns)
    {
        const OBJHANDLE d = CreatePresDescr(kernel(), PRES_NONE, "kind");
        for (int32_t v : valueColumns)
            FillPresCol(kernel(), CreatePresCol(kernel(), d), v, ("c" + std::to_string(v)).c_str(), 0,
                        LINK_CLIPBOARD, "Clipboard", 0);
        ReDefPresentation(window, d, type);
        return d;
    }
    // The topics page's Delete on its one item of that text.
    void deleteOnTopicsPage(const char *text)
    {
        TopicsPage page(window);
        QTreeWidget tree;
        page.Fill(&tree, 0);
        const QList<QTreeWidgetItem *> items =
            tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << text;
        ASSERT_TRUE(page.Delete({items[0]})) << text;
    }
    std::vector<OBJHANDLE> presents(OBJHANDLE d) const
    {
        return PresReferenced(kernel(), d, REF_PRES_RESULT);
    }
    double dotValue(OBJHANDLE polygon, OBJHANDLE d) const
    {
        double v = -1;
        PresDataRead(kernel(), GetPresentOfObject(kernel(), polygon, d), CLASS_PRESENT, 0, &v, sizeof v);
        return v;
    }
    OBJHANDLE box(int32_t x, int32_t w, int32_t h, const char *id)
    {
        MAP_COORDPT pts[4] = {{x, 0}, {x + w, 0}, {x + w, h}, {x, h}};
        OBJHANDLE o = 0;
        EXPECT_EQ(map_polygon_Create(window, &o, pts, 4, 0), 1);
        if (id) {
            EXPECT_EQ(map_object_id_Set(window, o, id, "", 0, 0, 0), 1);
        }
        return o;
    }

    void textBlocksInAPassAsAlone(int blockCount, const std::function<std::string(int, int)> &textOf,
                                  const COLORREF *secondColour);

    MessageBoxHook previousBox;
    std::vector<std::string> said;
};

TEST_F(KindsTest, OnlyGridsPiesSymbolsAndTextsDrawTheirObjectsAndOnlyDotsAndRangesGoWithThePolygon)
{
    // The display pass leaves out the objects that draw nothing of their
    // own, and the polygon painter looks for the ranges' look and draws dots
    // only when one of the polygon's presentation objects is of that kind.
    const OBJHANDLE polygon = IdentifiedSquare(window, 0, "A");
    const struct {
        uint16_t type;
        bool drawnAlone;
    } cases[] = {
        {PRES_DOTS, false}, {PRES_RANGES, false}, {PRES_GRID, true},
        {PRES_PIE, true},   {PRES_SYMBOLS, true}, {PRES_TEXT, true},
    };
    // The kind an object draws as is its record's type.
    const OBJHANDLE d = descr(PRES_PIE, {1});
    std::vector<std::pair<uint16_t, OBJHANDLE>> made;
    for (const auto &c : cases) {
        const OBJHANDLE p = CreatePresentObject(kernel(), d);
        ASSERT_NE(p, 0u) << c.type;
        PresentRecord r;
        ASSERT_TRUE(PresentRead(kernel(), p, &r));
        r.type = c.type;
        ASSERT_TRUE(PresentWrite(kernel(), p, r));
        EXPECT_EQ(PresObjectDrawnAlone(kernel(), p), c.drawnAlone) << c.type;
        made.emplace_back(c.type, p);
    }
    EXPECT_FALSE(PresObjectDrawnAlone(kernel(), polygon)) << "no presentation object";
    EXPECT_FALSE(PresObjectDrawnAlone(kernel(), 0));

    // The polygon's objects are walked in reference order past those of
    // other kinds.
    const auto carried = [&] {
        const PresKindsCarried k = PresKindsOf(kernel(), polygon);
        return std::pair(k.dots, k.ranges);
    };
    EXPECT_EQ(carried(), std::pair(false, false)) << "no presentation at all";
    for (const auto &[type, p] : made)
        if (type != PRES_DOTS && type != PRES_RANGES)
            ASSERT_NE(InsertRefInPos(kernel(), polygon, REF_PRES_OBJECT, p, -1, -1), 0u) << type;
    EXPECT_EQ(carried(), std::pair(false, false)) << "the kinds drawn on their own";
    ASSERT_NE(InsertRefInPos(kernel(), polygon, REF_PRES_OBJECT, made[1].second, -1, -1), 0u);
    EXPECT_EQ(carried(), std::pair(false, true)) << "ranges last";
    ASSERT_NE(InsertRefInPos(kernel(), polygon, REF_PRES_OBJECT, made[0].second, -1, -1), 0u);
    EXPECT_EQ(carried(), std::pair(true, true)) << "and dots";
    EXPECT_EQ(PresKindsOf(kernel(), made[0].second).dots, false) << "an object without presentation objects";
}

TEST_F(KindsTest, DotDensityMakeSumsNamesSharesGroupsAndSkipsTheRest)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 200, "B");
    IdentifiedSquare(window, 400, "C");
    const OBJHANDLE g1 = box(600, 10, 10, nullptr), g2 = box(700, 10, 10, nullptr),
                    g3 = box(800, 10, 20, nullptr);
    OBJHANDLE group = 0;
    const OBJHANDLE members[3] = {g1, g2, g3};
    ASSERT_EQ(map_group_Create(window, &group, members, 3, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, group, "G", "", 0, 0, 0), 1);
    ClipboardContent clip;
    ASSERT_TRUE(
        ClipboardContent::PutText("A\t7\r\nA\t3\r\nB\t-4\r\nC\tabc\r\nNOBODY\t5\r\n\t9\r\nG\t10\r\n"));
    const OBJHANDLE d = descr(PRES_DOTS, {1});
    DotDensityBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_DOTS, &blk));
    EXPECT_EQ(blk.flags, DOTS_RANDOM);
    EXPECT_EQ(blk.dotSize, 1);
    EXPECT_EQ(blk.valuePerDot, 1.0);
    EXPECT_GT(MakePresentation(window, d), 0);
    EXPECT_EQ(dotValue(a, d), 10.0); // a place named twice sums
    EXPECT_EQ(dotValue(b, d), 0.0);  // a negative value counts as 0, the object still gets one
    EXPECT_EQ(dotValue(g1, d), 3.5); // areas 1:1:2 of 10, one per dot
    EXPECT_EQ(dotValue(g2, d), 2.5);
    EXPECT_EQ(dotValue(g3, d), 5.0);
    EXPECT_EQ(presents(d).size(), 6u);
    PresentRecord r;
    ASSERT_TRUE(PresentRead(kernel(), GetPresentOfObject(kernel(), a, d), &r));
    EXPECT_EQ(r.type, PRES_DOTS);
    EXPECT_EQ(r.bound[2], 100);

    // Actualize refreshes values and makes nothing new.
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t2\r\nNEW\t4\r\n"));
    ActualizePresentation(window, d);
    EXPECT_EQ(dotValue(a, d), 1.0);
    EXPECT_EQ(dotValue(b, d), 2.0);
    EXPECT_EQ(dotValue(g1, d), 0.0);
    EXPECT_EQ(presents(d).size(), 6u);
}

TEST_F(KindsTest, DotDensityGroupWithoutValuePerDotDistributesNothing)
{
    const OBJHANDLE g1 = box(0, 10, 10, nullptr), g2 = box(100, 10, 10, nullptr);
    OBJHANDLE group = 0;
    const OBJHANDLE members[2] = {g1, g2};
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, group, "G", "", 0, 0, 0), 1);
    IdentifiedSquare(window, 300, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("G\t10\r\nA\t5\r\n"));
    const OBJHANDLE d = descr(PRES_DOTS, {1});
    DotDensityBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_DOTS, &blk));
    blk.valuePerDot = 0;
    PresBlockWrite(kernel(), d, PRES_DOTS, blk);
    EXPECT_EQ(MakePresentation(window, d), 1); // only the polygon named itself
    EXPECT_EQ(GetPresentOfObject(kernel(), g1, d), 0u);
}

TEST_F(KindsTest, DotDensityActualizeRepaintsAPolygonWhoseValueWentToNothing)
{
    // Dots of a value that is now 0, or whose row is gone, are taken off
    // the screen; the same 0 again repaints nothing.
    IdentifiedSquare(window, 0, "A");
    IdentifiedSquare(window, 200, "Z");
    const struct {
        const char *clipboard;
        bool repainted;
    } steps[] = {{"A\t0\r\nZ\t0\r\n", true},
                 {"A\t0\r\nZ\t0\r\n", false},
                 {"A\t4\r\nZ\t0\r\n", true},
                 {"Z\t0\r\n", true}, // A's row gone
                 {"Z\t0\r\n", false}};
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t5\r\nZ\t0\r\n"));
    const OBJHANDLE d = descr(PRES_DOTS, {1});
    ASSERT_EQ(MakePresentation(window, d), 2);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.clipboard);
        ASSERT_TRUE(ClipboardContent::PutText(s.clipboard));
        ValidateRect(window, nullptr);
        ActualizePresentation(window, d);
        RECT r{};
        EXPECT_EQ(GetUpdateRect(window, &r, FALSE) != 0, s.repainted);
    }
}

// Data that cannot be read (nothing on the clipboard) ends an actualize of
// dots or pies before it changes anything: the places keep their values and
// the map is not marked; data read again sets them afresh.
TEST_F(KindsTest, DotsAndPiesWhoseDataCannotBeReadKeepTheirValues)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 200, "B");
    const struct {
        uint16_t type;
        std::vector<int32_t> columns;
    } kinds[] = {{PRES_DOTS, {1}}, {PRES_PIE, {1}}, {PRES_PIE, {1, 2}}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(testing::Message() << kind.type << " over " << kind.columns.size() << " column(s)");
        ClipboardContent clip;
        ASSERT_TRUE(ClipboardContent::PutText("A\t4\t5\r\nB\t6\t7\r\n"));
        const OBJHANDLE d = descr(kind.type, kind.columns);
        ASSERT_EQ(MakePresentation(window, d), 2);
        const auto values = [&](OBJHANDLE o) {
            if (kind.type == PRES_DOTS)
                return std::vector<double>{dotValue(o, d)};
            MAP_COORDPT anchor;
            std::vector<double> v;
            EXPECT_TRUE(PiePresentRead(kernel(), GetPresentOfObject(kernel(), o, d), &anchor, &v));
            return v;
        };
        const std::vector<double> madeA = values(a), madeB = values(b);
        ASSERT_EQ(madeA.front(), 4.0);
        ASSERT_EQ(madeB.front(), 6.0);

        ClipboardContent::Clear();
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        ActualizePresentation(window, d);
        EXPECT_EQ(values(a), madeA);
        EXPECT_EQ(values(b), madeB);
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);

        ASSERT_TRUE(ClipboardContent::PutText("A\t1\t2\r\n"));
        ActualizePresentation(window, d);
        EXPECT_EQ(values(a).front(), 1.0);
        EXPECT_EQ(values(b).front(), 0.0) << "a place the data no longer names";
        EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
    }
}

TEST_F(KindsTest, PieMakeKeepsColumnsTotalsAndExtremes)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\t3\r\nB\t2\t-1\r\nA\t1\t0\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2});
    PieBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    EXPECT_EQ(blk.flags, PIE_GRADUATED);
    EXPECT_EQ(blk.rHi, 0.5);
    EXPECT_EQ(blk.labelFont.lfHeight, 12);
    EXPECT_STREQ(blk.labelFont.lfFaceName, "Arial");
    for (int k = 0; k < 2; ++k) {
        PieColumnStyle s;
        ASSERT_TRUE(PresDataRead(kernel(), C_GetNth(kernel(), d, k), CLASS_PRESDESCRCOL, 0, &s, sizeof s));
        EXPECT_EQ(s.colour, PALETTEINDEX(WORD(32 - k))); // the stored value is the index
        EXPECT_EQ(s.explode, 0.0);
    }
    EXPECT_EQ(MakePresentation(window, d), 2);
    MAP_COORDPT anchor;
    std::vector<double> values;
    ASSERT_TRUE(PiePresentRead(kernel(), GetPresentOfObject(kernel(), a, d), &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{2, 3}));
    EXPECT_EQ(anchor.x, 50);
    EXPECT_EQ(anchor.y, 50);
    ASSERT_TRUE(PiePresentRead(kernel(), GetPresentOfObject(kernel(), b, d), &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{2, -1}));
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    EXPECT_EQ(blk.valueHigh, 5.0);
    EXPECT_EQ(blk.valueLow, 1.0);

    // Unchanged data marks nothing; a changed value marks its pie.
    ActualizePresentation(window, d);
    for (OBJHANDLE p : presents(d)) {
        PresentRecord r;
        ASSERT_TRUE(PresentRead(kernel(), p, &r));
        EXPECT_EQ(r.changed, 0u);
    }
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\t3\r\nB\t4\t-1\r\n"));
    ActualizePresentation(window, d);
    ASSERT_TRUE(PiePresentRead(kernel(), GetPresentOfObject(kernel(), a, d), &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{1, 3}));
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    EXPECT_EQ(blk.valueHigh, 4.0);
    EXPECT_EQ(blk.valueLow, 3.0);
}

// A presentation the user discarded (kept hidden for undo) is neither made
// again, nor brought up to date with new data, nor are its objects moved:
// the map is not marked, and undoing the discard brings it back as it was.
TEST_F(KindsTest, DiscardedPresentationsAreNeitherMadeActualizedNorMoved)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    IdentifiedSquare(window, 200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\t3\r\nB\t2\t-1\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2});
    ASSERT_EQ(MakePresentation(window, d), 2);
    const std::vector<OBJHANDLE> made = presents(d);
    const OBJHANDLE pie = GetPresentOfObject(kernel(), a, d);
    MAP_COORDPT anchor;
    std::vector<double> values;
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchor, &values));
    PresentRecord record{};
    ASSERT_TRUE(PresentRead(kernel(), pie, &record));

    rec.undoEnabled = 1;
    ASSERT_NE(DeletePresentation(kernel(), d), 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    const int steps = Undo_KernelUndoStepsCount(kernel());
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    ASSERT_TRUE(ClipboardContent::PutText("A\t5\t6\r\nB\t7\t8\r\n"));
    EXPECT_EQ(MakePresentation(window, d), 0);
    ActualizePresentation(window, d);
    EXPECT_EQ(PresObjectMove(kernel(), pie, 1000, 1000), 0);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "the map is not marked modified";
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_EQ(GetOBJectClassID(kernel(), d), CLASS_PRESDESCR) << "the discarded descriptor is kept for undo";

    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(presents(d), made);
    MAP_COORDPT anchorBack;
    std::vector<double> valuesBack;
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchorBack, &valuesBack));
    EXPECT_EQ(anchorBack.x, anchor.x);
    EXPECT_EQ(anchorBack.y, anchor.y);
    EXPECT_EQ(valuesBack, values);
    PresentRecord recordBack{};
    ASSERT_TRUE(PresentRead(kernel(), pie, &recordBack));
    EXPECT_EQ(std::memcmp(&recordBack, &record, sizeof record), 0) << "the rectangle is where it was";
}

// Deleting a middle column in the topics page and undoing it gives each pie
// back the values of its own columns.
TEST_F(KindsTest, UndoingAColumnsDeletionGivesThePiesTheirValuesBack)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\t2\t3\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2, 3});
    rec.undoEnabled = 1;
    ASSERT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE pie = GetPresentOfObject(kernel(), a, d);
    MAP_COORDPT anchor;
    std::vector<double> values;
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchor, &values));
    ASSERT_EQ(values, (std::vector<double>{1, 2, 3}));

    deleteOnTopicsPage("c2");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(C_Count(kernel(), d), 2);
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{1, 3})) << "the pie of the columns left";

    ASSERT_EQ(Undo_Undo(kernel()), 1);
    ASSERT_EQ(C_Count(kernel(), d), 3);
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3})) << "each column's value back in its place";
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    ASSERT_EQ(C_Count(kernel(), d), 2);
    ASSERT_TRUE(PiePresentRead(kernel(), pie, &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{1, 3}));
}

// Deleting the last presentation in the topics page takes "Pres_Layer"
// along only while nothing else is on it: a polygon the user drew there
// keeps its layer, and so stays on the map and in its file.
TEST_F(KindsTest, DeletingTheLastPresentationKeepsALayerThatHoldsTheUsersObjects)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t5\r\n"));
    struct Case {
        const char *what;
        bool drawnOnPresLayer;
    };
    for (const Case &c : {Case{"nothing but the presentation", false}, Case{"a polygon of the user", true}}) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE d = descr(PRES_DOTS, {1});
        rec.undoEnabled = 1;
        ASSERT_EQ(MakePresentation(window, d), 1);
        const OBJHANDLE layers = GetRootOBJect(window, CLASS_LAYERS);
        const OBJHANDLE presLayer = PresLayerOf(window);
        ASSERT_NE(presLayer, 0u);
        const OBJHANDLE active = GetActiveLayer(kernel(), layers);
        OBJHANDLE own = 0;
        if (c.drawnOnPresLayer) {
            ASSERT_EQ(LayersActiveLayerSet(kernel(), layers, presLayer), 1);
            own = IdentifiedSquare(window, 500, "own");
            ASSERT_EQ(GetOBJectLayer(kernel(), own), presLayer);
            ASSERT_EQ(LayersActiveLayerSet(kernel(), layers, active), 1);
        }
        ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);

        deleteOnTopicsPage("kind");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(P_Count(kernel(), GetRootOBJect(window, CLASS_PRESLIST)), 0);
        EXPECT_EQ(GetPresentOfObject(kernel(), a, d), 0u);
        if (c.drawnOnPresLayer) {
            EXPECT_EQ(PresLayerOf(window), presLayer) << "the layer stays with the user's polygon";
            EXPECT_TRUE(IsOBJectInDocument(kernel(), own));
            EXPECT_EQ(GetOBJectLayer(kernel(), own), presLayer);
            std::vector<OBJHANDLE> onLayer = PresReferenced(kernel(), presLayer, REF_LAYER_MEMBER);
            EXPECT_EQ(onLayer, std::vector<OBJHANDLE>{own});
            // Undone, the presentation is back whole, on the same layer.
            ASSERT_EQ(Undo_Undo(kernel()), 1);
            EXPECT_EQ(P_Count(kernel(), GetRootOBJect(window, CLASS_PRESLIST)), 1);
            EXPECT_NE(GetPresentOfObject(kernel(), a, d), 0u);
            EXPECT_EQ(GetOBJectLayer(kernel(), GetPresentOfObject(kernel(), a, d)), presLayer);
            // Leaves the map without presentations for the next case.
            ASSERT_EQ(Undo_Redo(kernel()), 1);
            Undo_DeleteOBJect(kernel(), own);
            Undo_DeleteOBJect(kernel(), presLayer);
            ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
        } else {
            EXPECT_EQ(PresLayerOf(window), 0u) << "an empty layer goes with the last presentation";
        }
        EXPECT_EQ(PresLayerOf(window), 0u);
    }
}

TEST_F(KindsTest, PieOfNoPositiveValueDrawsNoSliceYetKeepsItsPlaceAndItsMarks)
{
    MapLibraryStartup(); // the marker bitmaps the selection marks are drawn from
    // B's only value is 0: its pie draws nothing, yet its rectangle covers
    // the radius (A's, as the pies are not graduated) and, selected, it
    // shows its marks.
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t2\r\nB\t0\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1});
    PieBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    // A map unit to the pixel, pies of 20 pixels' radius.
    const double k = oneUnitToThePixel();
    ASSERT_GT(k, 0);
    blk.flags = 0; // not graduated
    blk.rHi = 20 * k;
    PresBlockWrite(kernel(), d, PRES_PIE, blk);
    EXPECT_EQ(MakePresentation(window, d), 2);
    const OBJHANDLE pa = GetPresentOfObject(kernel(), a, d), pb = GetPresentOfObject(kernel(), b, d);
    ASSERT_NE(pa, 0u);
    ASSERT_NE(pb, 0u);
    QImage image(400, 300, QImage::Format_RGB32);
    const auto drawn = [&](OBJHANDLE p, uint16_t mode) {
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        PresObjectDisplay(window, dc, p, mode, nullptr);
        DeleteDC(dc);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != 0xFFFFFFFFu)
                    return true;
        return false;
    };
    ASSERT_TRUE(drawn(pa, 0)) << "the pie of a positive value is drawn in the image";
    EXPECT_FALSE(drawn(pb, 0)) << "no slice";
    PresentRecord ra, rb;
    ASSERT_TRUE(PresentRead(kernel(), pa, &ra));
    ASSERT_TRUE(PresentRead(kernel(), pb, &rb));
    MAP_COORDPT anchor;
    std::vector<double> values;
    ASSERT_TRUE(PiePresentRead(kernel(), pb, &anchor, &values));
    EXPECT_EQ(values, std::vector<double>{0.0});
    EXPECT_GT(rb.bound[2] - rb.bound[0], 0) << "the rectangle covers the radius";
    const int32_t radius = (rb.bound[2] - rb.bound[0]) / 2;
    for (int32_t edge : {rb.bound[0] - (anchor.x - radius), rb.bound[2] - (anchor.x + radius),
                         rb.bound[1] - (anchor.y - radius), rb.bound[3] - (anchor.y + radius)})
        EXPECT_LE(std::abs(edge), 1) << "about the anchor";
    // The two pies have one radius.
    EXPECT_EQ(rb.bound[2] - rb.bound[0], ra.bound[2] - ra.bound[0]);
    EXPECT_EQ(rb.bound[3] - rb.bound[1], ra.bound[3] - ra.bound[1]);
    EXPECT_TRUE(drawn(pb, TEXT_DISPLAY_MARKS)) << "the selection marks";
}

// A negative value counts in its pie's total and gets no slice, and it ends
// the pie's labels: A's values 2, 3, -1 and B's 2, -1, 3 give the same two
// slices, A labels both and B only the first.
TEST_F(KindsTest, PieLabelsEndAtANegativeValue)
{
    // A hundred map units to the pixel: labels of some points are some
    // pixels high; the pies stand at (160, 150) and (260, 150).
    hundredUnitsToThePixel();
    const OBJHANDLE a = box(15000, 2000, 30000, "A");
    const OBJHANDLE b = box(25000, 2000, 30000, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t2\t3\t-1\r\nB\t2\t-1\t3\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2, 3});
    const tagUnitInfo *unit = FindUnitInfo(rec.displayView->projection.transformedUnit);
    ASSERT_NE(unit, nullptr);
    const double k = 100.0 / unit->factor * PageZoomFactorGet(window);
    ASSERT_GT(k, 0);
    PieBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    blk.flags = PIE_VALUES; // not graduated: pies of one radius, 30 pixels
    blk.rHi = 3000 * k;
    blk.labelColour = RGB(255, 0, 0);
    // Labels some 12 pixels high.
    blk.labelFont.lfHeight = 1;
    while (std::abs(TextHeightToWindow(window, blk.labelFont.lfHeight, TEXT_UNITS_POINTS_TO_PIXELS)) < 12 &&
           blk.labelFont.lfHeight < 500)
        ++blk.labelFont.lfHeight;
    ASSERT_GE(std::abs(TextHeightToWindow(window, blk.labelFont.lfHeight, TEXT_UNITS_POINTS_TO_PIXELS)), 12);
    ASSERT_TRUE(PresBlockWrite(kernel(), d, PRES_PIE, blk));
    for (int c = 0; c < 3; ++c) {
        const OBJHANDLE column = C_GetNth(kernel(), d, c);
        PieColumnStyle style{0, RGB(0, 0, 255), 0.0};
        ASSERT_TRUE(PresDataWrite(kernel(), column, CLASS_PRESDESCRCOL, 0, &style, sizeof style));
    }
    EXPECT_GT(MakePresentation(window, d), 0);
    QImage image(400, 300, QImage::Format_RGB32);
    // The label colour's pixels of a pie drawn alone: above its centre
    // (where the first slice's middle is) and below it to the right (the
    // second slice's).
    struct Red {
        int above = 0, lowerRight = 0;
    };
    const auto drawn = [&](OBJHANDLE object) {
        Red red;
        const OBJHANDLE p = GetPresentOfObject(kernel(), object, d);
        MAP_COORDPT anchor{};
        EXPECT_TRUE(PresDataRead(kernel(), p, CLASS_PRESENT, 0, &anchor, sizeof anchor));
        POINT centre{};
        PM_MapToWindow(rec.displayView, &anchor, &centre, 1);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        PresObjectDisplay(window, dc, p, 0, nullptr);
        DeleteDC(dc);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qRed(px) > 150 && qGreen(px) < 100 && qBlue(px) < 100) {
                    red.above += y < centre.y - 10;
                    red.lowerRight += y > centre.y + 5 && x > centre.x + 5;
                }
            }
        return red;
    };
    const Red redA = drawn(a), redB = drawn(b);
    EXPECT_GT(redA.above, 0);
    EXPECT_GT(redB.above, 0) << "B's first value is labelled";
    EXPECT_GT(redA.lowerRight, 0) << "A's second slice is labelled";
    EXPECT_EQ(redB.lowerRight, 0) << "B's labels end at its negative value";
}

TEST_F(KindsTest, PieOfMoreColumnsThanSlicesIsRefusedWithAMessage)
{
    IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    std::string row = "A";
    for (int i = 0; i < 33; ++i)
        row += "\t1";
    ASSERT_TRUE(ClipboardContent::PutText(row + "\r\n"));
    std::vector<int32_t> columns;
    for (int i = 1; i <= 33; ++i)
        columns.push_back(i);
    const OBJHANDLE d = descr(PRES_PIE, columns);
    PieColumnStyle last;
    ASSERT_TRUE(PresDataRead(kernel(), C_GetNth(kernel(), d, 32), CLASS_PRESDESCRCOL, 0, &last, sizeof last));
    EXPECT_EQ(last.colour, 0u);
    FailureReport failure;
    EXPECT_EQ(MakePresentation(window, d, &failure), 0);
    // The make reports why; the wizard or the control shows it.
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(failure.text, kPieTooManyColumns);
    EXPECT_EQ(failure.caption, "Presentation Wizard - Pie");
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONEXCLAMATION));
    // The next make that succeeds has nothing to tell.
    const OBJHANDLE fine = descr(PRES_PIE, {1, 2});
    EXPECT_GT(MakePresentation(window, fine, &failure), 0);
    EXPECT_FALSE(failure);
}

TEST_F(KindsTest, SymbolsSumPlacesAndGeocodedRowsAtOnePointShareOneObject)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t4\r\nA\t6\r\nA\tnot a number\r\n"));
    const OBJHANDLE d = descr(PRES_SYMBOLS, {1});
    SymbolsBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_SYMBOLS, &blk));
    EXPECT_STREQ(blk.faceName, "Wingdings");
    EXPECT_EQ(blk.symbol, 'A');
    EXPECT_EQ(blk.sizeMin, 16);
    EXPECT_EQ(blk.sizeMax, 32);
    EXPECT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE p = GetPresentOfObject(kernel(), a, d);
    SymbolPresentData data;
    ASSERT_TRUE(PresDataRead(kernel(), p, CLASS_PRESENT, 0, &data, sizeof data));
    EXPECT_EQ(data.value, 10.0);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), a, REF_PRES_OBJECT), 1u);
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_SYMBOLS, &blk));
    EXPECT_EQ(blk.valueHigh, 10.0);
    EXPECT_EQ(blk.valueLow, 10.0);

    // Geocoded: x in column 0, y in column 1, values in column 2; rows
    // without an x or a value place nothing.
    ASSERT_TRUE(ClipboardContent::PutText("10\t20\t1\r\n10\t20\t2\r\n30\t40\t5\r\n\t60\t7\r\n50\t60\t\r\n"));
    const OBJHANDLE g = descr(PRES_SYMBOLS, {2});
    ASSERT_TRUE(PresBlockRead(kernel(), g, PRES_SYMBOLS, &blk));
    blk.flags = SYMBOLS_GEOCODING;
    PresBlockWrite(kernel(), g, PRES_SYMBOLS, blk);
    EXPECT_EQ(MakePresentation(window, g), 2);
}

// Data that cannot be read (nothing on the clipboard) ends an actualize
// before it changes anything: the symbols keep their values and sizes and
// the map is not marked; data read again sets them afresh.
TEST_F(KindsTest, SymbolsWhoseDataCannotBeReadKeepTheirValues)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 5000, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t4\r\nB\t6\r\n"));
    const OBJHANDLE d = descr(PRES_SYMBOLS, {1});
    ASSERT_EQ(MakePresentation(window, d), 2);
    const auto value = [&](OBJHANDLE o) { return symbolValue(o, d); };
    ASSERT_EQ(value(a), 4.0);
    ASSERT_EQ(value(b), 6.0);
    ClipboardContent::Clear();
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    ActualizePresentation(window, d);
    EXPECT_EQ(value(a), 4.0);
    EXPECT_EQ(value(b), 6.0);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);

    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\n"));
    ActualizePresentation(window, d);
    EXPECT_EQ(value(a), 1.0);
    EXPECT_EQ(value(b), 0.0) << "a place the data no longer names";
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
}

TEST_F(KindsTest, SymbolAndTextBlocksGrowToKeepASchemeNameBehindTheirOwnFields)
{
    const OBJHANDLE symbols = descr(PRES_SYMBOLS, {1});
    const OBJHANDLE texts = descr(PRES_TEXT, {1});
    SymbolsBlock sb;
    ASSERT_TRUE(PresBlockRead(kernel(), symbols, PRES_SYMBOLS, &sb));
    const TextsBlock tb{uint16_t(TEXTS_GEOCODING | TEXTS_RIGHT << 1)};
    ASSERT_TRUE(PresBlockWrite(kernel(), texts, PRES_TEXT, tb));
    EXPECT_EQ(SymbolsSchemeName(kernel(), symbols), "") << "a block without the room holds none";
    EXPECT_EQ(TextsSchemeName(kernel(), texts), "");

    ASSERT_TRUE(SymbolsSchemeNameSet(kernel(), symbols, "UTM zone 33"));
    ASSERT_TRUE(TextsSchemeNameSet(kernel(), texts, std::string(300, 'n')));
    EXPECT_GE(DataSpaceSize(kernel(), symbols), sizeof(SymbolsBlockWithScheme));
    EXPECT_GE(DataSpaceSize(kernel(), texts), sizeof(TextsBlockWithScheme));
    EXPECT_EQ(SymbolsSchemeName(kernel(), symbols), "UTM zone 33");
    EXPECT_EQ(TextsSchemeName(kernel(), texts), std::string(255, 'n')) << "cut to the field";
    SymbolsBlock sAfter;
    ASSERT_TRUE(PresBlockRead(kernel(), symbols, PRES_SYMBOLS, &sAfter));
    EXPECT_EQ(std::memcmp(&sAfter, &sb, sizeof sb), 0) << "the block's own fields stay";
    TextsBlock tAfter;
    ASSERT_TRUE(PresBlockRead(kernel(), texts, PRES_TEXT, &tAfter));
    EXPECT_EQ(tAfter.flags, tb.flags);

    // A shorter name replaces a longer one whole; a descriptor of another
    // kind takes none.
    ASSERT_TRUE(TextsSchemeNameSet(kernel(), texts, "short"));
    EXPECT_EQ(TextsSchemeName(kernel(), texts), "short");
    EXPECT_FALSE(SymbolsSchemeNameSet(kernel(), texts, "other"));
    EXPECT_EQ(SymbolsSchemeName(kernel(), texts), "");
    EXPECT_EQ(TextsSchemeName(kernel(), texts), "short");
}

TEST_F(KindsTest, TextsKeepOneTextPerColumnWithinTheirDataSpace)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\tfirst\tsecond\r\nA\tlater\t2nd\r\n"));
    const OBJHANDLE d = descr(PRES_TEXT, {1, 2});
    TextsColumnFont f;
    ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), d, 1), &f));
    EXPECT_EQ(f.font.lfHeight, 12);
    EXPECT_STREQ(f.font.lfFaceName, "Arial");
    EXPECT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE p = GetPresentOfObject(kernel(), a, d);
    EXPECT_EQ(PresTextsRead(kernel(), p), (std::vector<std::string>{"later", "2nd"})); // the later row's
    char text[kTextsMaxText + 1];
    PresTextGet(kernel(), p, text, 1);
    EXPECT_STREQ(text, "2nd");
    PresTextGet(kernel(), p, text, 7);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(PresTextCompare(kernel(), p, "later", 0), 0);
    EXPECT_NE(PresTextCompare(kernel(), p, "other", 0), 0);

    // Unchanged data marks nothing; a changed text is replaced.
    ActualizePresentation(window, d);
    PresentRecord r;
    ASSERT_TRUE(PresentRead(kernel(), p, &r));
    EXPECT_EQ(r.changed, 0u);
    ASSERT_TRUE(ClipboardContent::PutText("A\tlater\tthird one\r\n"));
    ActualizePresentation(window, d);
    EXPECT_EQ(PresTextsRead(kernel(), p), (std::vector<std::string>{"later", "third one"}));

    // A long text is kept at its limit; a list without its last NUL (a
    // damaged document) reads only its whole texts.
    PresTextSet(kernel(), p, std::string(1000, 'x').c_str(), 0);
    EXPECT_EQ(PresTextsRead(kernel(), p)[0].size(), kTextsMaxText);
    const uint32_t size = DataSpaceSize(kernel(), p);
    std::string filled(size - kTextsPresentListOffset, 'y');
    filled[3] = 0;
    PresDataWrite(kernel(), p, CLASS_PRESENT, kTextsPresentListOffset, filled.data(), filled.size());
    EXPECT_EQ(PresTextsRead(kernel(), p), (std::vector<std::string>{"yyy"}));
}

// A text presentation uses its first ten columns: an eleventh gets no font
// and its texts are neither kept nor drawn.
TEST_F(KindsTest, TextsLeaveAnEleventhColumnAlone)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    std::vector<int32_t> columns;
    std::string row = "A";
    std::vector<std::string> kept;
    for (int i = 1; i <= 11; ++i) {
        columns.push_back(i);
        row += "\tt" + std::to_string(i);
        if (i <= 10)
            kept.push_back("t" + std::to_string(i));
    }
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(row + "\r\n"));
    const OBJHANDLE d = descr(PRES_TEXT, columns);
    EXPECT_GE(DataSpaceSize(kernel(), C_GetNth(kernel(), d, 9)), sizeof(TextsColumnFont));
    EXPECT_LT(DataSpaceSize(kernel(), C_GetNth(kernel(), d, 10)), sizeof(TextsColumnFont));
    EXPECT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE p = GetPresentOfObject(kernel(), a, d);
    EXPECT_EQ(PresTextsRead(kernel(), p), kept);
    // The eleventh text is not set either.
    PresTextSet(kernel(), p, "t11", 10);
    EXPECT_EQ(PresTextsRead(kernel(), p), kept);

    // The block is as high as its ten lines.
    hundredUnitsToThePixel();
    const int line = TextHeightToWindow(window, 12, TEXT_UNITS_POINTS_TO_PIXELS);
    ASSERT_GT(std::abs(line), 0);
    QImage image(400, 300, QImage::Format_RGB32);
    const HDC dc = CreateImageDC(&image);
    PresTextDisplay(window, dc, p, 0);
    DeleteDC(dc);
    PresentRecord r;
    ASSERT_TRUE(PresentRead(kernel(), p, &r));
    const MAP_COORDPT corners[2] = {{r.bound[0], r.bound[1]}, {r.bound[2], r.bound[3]}};
    POINT w[2];
    PM_MapToWindow(rec.displayView, corners, w, 2);
    EXPECT_NEAR(std::abs(w[1].y - w[0].y), 10 * std::abs(line), 2);
}

// Actualize repaints a text block only when one of its texts changed: where
// it was last drawn, enlarged about its centre.
TEST_F(KindsTest, TextActualizeRepaintsOnlyBlocksWhoseTextsChanged)
{
    hundredUnitsToThePixel();
    const OBJHANDLE d = descr(PRES_TEXT, {1, 2, 3});
    const DrawnBlock drawn = drawnTextBlock(d);
    ASSERT_GT(drawn.corners[1].x - drawn.corners[0].x, 0) << "the block was drawn";
    ClipboardContent clip;
    const struct {
        const char *clipboard;
        bool repainted;
    } cases[] = {{"A\tone\ttwo\tthree\r\n", false},
                 {"A\tone\tTWO\tthree\r\n", true},
                 {"A\tone\tTWO\tthree\r\nB\tnone\tof\tthem\r\n", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clipboard);
        ASSERT_TRUE(ClipboardContent::PutText(c.clipboard));
        ValidateRect(window, nullptr);
        ActualizePresentation(window, d);
        RECT r{};
        const bool pending = GetUpdateRect(window, &r, FALSE) != 0;
        EXPECT_EQ(pending, c.repainted);
        if (pending && c.repainted) {
            // The block's part within the window (of 400 x 300 pixels).
            const auto [left, right] = std::minmax(drawn.corners[0].x, drawn.corners[1].x);
            const auto [top, bottom] = std::minmax(drawn.corners[0].y, drawn.corners[1].y);
            EXPECT_LE(r.left, std::max(left, LONG(0)));
            EXPECT_GE(r.right, std::min(right, LONG(400)));
            EXPECT_LE(r.top, std::max(top, LONG(0)));
            EXPECT_GE(r.bottom, std::min(bottom, LONG(300)));
        }
    }
}

// The column fonts of a text presentation the user deleted (kept hidden for
// its undo) take no write: the deletion undone gives them back as they were,
// and they are written again once back.
TEST_F(KindsTest, ADeletedTextPresentationsColumnFontsTakeNoWrite)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\tfirst\r\n"));
    const OBJHANDLE d = descr(PRES_TEXT, {1});
    const OBJHANDLE column = C_GetNth(kernel(), d, 0);
    TextsColumnFont before;
    ASSERT_TRUE(TextsColumnFontRead(kernel(), column, &before));
    TextsColumnFont bigger = before;
    bigger.font.lfHeight = before.font.lfHeight + 10;
    ASSERT_EQ(DeletePresentation(kernel(), d), 1);
    Undo_SetNewStep(window, kernel(), 101);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), column));
    EXPECT_FALSE(TextsColumnFontWrite(kernel(), column, bigger));
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    TextsColumnFont back;
    ASSERT_TRUE(TextsColumnFontRead(kernel(), column, &back));
    EXPECT_EQ(std::memcmp(&back, &before, sizeof back), 0) << "the column as it was deleted";
    EXPECT_TRUE(TextsColumnFontWrite(kernel(), column, bigger));
    ASSERT_TRUE(TextsColumnFontRead(kernel(), column, &back));
    EXPECT_EQ(back.font.lfHeight, bigger.font.lfHeight);
}

TEST_F(KindsTest, GeocodedTextsHoldEveryColumnsTextAtTheirPoint)
{
    // x in column 0, y in column 1, the texts in columns 2 and 3. A row
    // without an x places nothing; a row without a text still places the
    // others; a point named twice keeps the later row's texts.
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("10\t20\tTen\tA\r\n"
                                          "\t5\tskipped\tB\r\n"
                                          "30\t40\t\tC\r\n"
                                          "50\t60\tfirst\tD\r\n"
                                          "50\t60\tlater\tE\r\n"));
    const OBJHANDLE d = descr(PRES_TEXT, {2, 3});
    TextsBlock b;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_TEXT, &b));
    b.flags = TEXTS_GEOCODING;
    ASSERT_TRUE(PresBlockWrite(kernel(), d, PRES_TEXT, b));
    MakePresentation(window, d);
    std::set<std::vector<std::string>> held;
    std::set<std::pair<int32_t, int32_t>> anchors;
    for (const OBJHANDLE p : presents(d)) {
        held.insert(PresTextsRead(kernel(), p));
        MAP_COORDPT at{};
        ASSERT_TRUE(PresDataRead(kernel(), p, CLASS_PRESENT, 0, &at, sizeof at));
        anchors.insert({at.x, at.y});
    }
    EXPECT_EQ(held, (std::set<std::vector<std::string>>{{"Ten", "A"}, {"", "C"}, {"later", "E"}}));
    EXPECT_EQ(anchors.size(), 3u);
    EXPECT_EQ(presents(d).size(), 3u);
}

TEST_F(KindsTest, TextDefaultsRepeatDownTheColumnsAndBlocksStackTheirLines)
{
    PresSettingDwordSet(window, "Text - TextSize1", 20);
    PresSettingDwordSet(window, "Text - TextColor2", int32_t(RGB(0, 0, 255)));
    const OBJHANDLE d = descr(PRES_TEXT, {1, 2, 3});
    const struct {
        int column;
        LONG size;
        COLORREF colour;
    } cases[] = {{0, 20, 0}, {1, 20, RGB(0, 0, 255)}, {2, 20, RGB(0, 0, 255)}};
    for (const auto &c : cases) {
        TextsColumnFont f;
        ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), d, c.column), &f));
        EXPECT_EQ(f.font.lfHeight, c.size) << c.column;
        EXPECT_EQ(f.colour, c.colour) << c.column;
    }
    // Lines of 10, 12 and 14 points: the block is as high as their pixel
    // heights together, centred on the anchor. A view of a hundred map units
    // to the pixel makes them some pixels high on the window's page.
    hundredUnitsToThePixel();
    const LONG points[3] = {10, 12, 14};
    int32_t total = 0;
    for (int k = 0; k < 3; ++k) {
        TextsColumnFont f;
        TextsColumnFontRead(kernel(), C_GetNth(kernel(), d, k), &f);
        f.font.lfHeight = points[k];
        TextsColumnFontWrite(kernel(), C_GetNth(kernel(), d, k), f);
        total += TextHeightToWindow(window, points[k], TEXT_UNITS_POINTS_TO_PIXELS);
    }
    ASSERT_GT(total, 30);
    const DrawnBlock drawn = drawnTextBlock(d);
    const POINT *w = drawn.corners;
    EXPECT_NEAR(std::abs(w[1].y - w[0].y), total, 2);
    EXPECT_NEAR((w[0].y + w[1].y) / 2.0, drawn.anchor.y, 1.5);
}

// Sizes below zero (a script or a settings value may give them) ask for a
// font of that many points without its leading, drawn as high downward as
// the size without its sign: each line moves the next one down by that
// height, and the block stays centred on its anchor within its rectangle.
TEST_F(KindsTest, TextLinesOfSizesBelowZeroStackDownwardWithinTheirBlock)
{
    const OBJHANDLE d = descr(PRES_TEXT, {1, 2, 3});
    hundredUnitsToThePixel();
    const LONG points[3] = {-10, 12, -14};
    int32_t total = 0;
    for (int k = 0; k < 3; ++k) {
        TextsColumnFont f;
        ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), d, k), &f));
        f.font.lfHeight = points[k];
        ASSERT_TRUE(TextsColumnFontWrite(kernel(), C_GetNth(kernel(), d, k), f));
        total += std::abs(TextHeightToWindow(window, points[k], TEXT_UNITS_POINTS_TO_PIXELS));
    }
    ASSERT_GT(total, 30);
    const DrawnBlock drawn = drawnTextBlock(d);
    const POINT *w = drawn.corners;
    EXPECT_NEAR(std::abs(w[1].y - w[0].y), total, 2);
    EXPECT_NEAR((w[0].y + w[1].y) / 2.0, drawn.anchor.y, 1.5);
}

// Lines whose sizes pass any font (a script may set two thousand million
// points) are as high as their font is drawn, the largest there is: the
// block's rectangle is the three lines' height, not one over the map.
TEST_F(KindsTest, TextLinesBeyondAnyFontAreAsHighAsTheLargestFont)
{
    const OBJHANDLE d = descr(PRES_TEXT, {1, 2, 3});
    hundredUnitsToThePixel();
    for (int k = 0; k < 3; ++k) {
        TextsColumnFont f;
        ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), d, k), &f));
        f.font.lfHeight = INT32_MAX;
        ASSERT_TRUE(TextsColumnFontWrite(kernel(), C_GetNth(kernel(), d, k), f));
    }
    const DrawnBlock drawn = drawnTextBlock(d);
    EXPECT_NEAR(std::abs(int64_t(drawn.corners[1].y) - drawn.corners[0].y), 3 * kFontPixelsMax, 2);
}

// Blocks of two text presentations in other sizes, faces and colours stand
// in the layer in turn (block i of presentation i % 2, its lines' texts
// textOf(i, line), four blocks to a row); the display pass keeps what it worked out for one
// presentation while it draws its blocks, and must draw each block as it is
// drawn alone. A hundred map units to the pixel make points some pixels
// high on the window's page. secondColour: the colour of each
// presentation's second line, else its first line's.
void KindsTest::textBlocksInAPassAsAlone(int blockCount, const std::function<std::string(int, int)> &textOf,
                                         const COLORREF *secondColour)
{
    constexpr int W = 240, H = 120;
    SetClientSize(window, W, H);
    PresentationManager *v = rec.displayView;
    v->scale = 0.01;
    v->inverseScale = 100;
    v->worldRect = MAP_COORDRECT{0, 0, 100 * W, 100 * H};
    v->displayRect = RECT{0, 0, W, H};
    v->clipFlag = 0;
    v->scaleDenominator = 5000;
    VertexBitmapResize(&rec, RECT{0, 0, W, H});
    OBJHANDLE layer = 0;
    ASSERT_EQ(map_layer_Create(window, &layer, nullptr, 0, -1, "Pres_Layer", 0, -1, 0, 1, 3, 0, 1), 1);
    const struct {
        const char *face;
        LONG points;
        COLORREF colour;
    } looks[2] = {{"Arial", 4, RGB(200, 0, 0)}, {"Courier New", 6, RGB(0, 0, 200)}};
    OBJHANDLE descrs[2];
    for (int d = 0; d < 2; ++d) {
        descrs[d] = descr(PRES_TEXT, {1, 2});
        for (int c = 0; c < 2; ++c) {
            TextsColumnFont f;
            ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), descrs[d], c), &f));
            std::memset(f.font.lfFaceName, 0, sizeof f.font.lfFaceName);
            std::strcpy(f.font.lfFaceName, looks[d].face);
            f.font.lfHeight = looks[d].points + 2 * c;
            f.colour = c == 1 && secondColour ? secondColour[d] : looks[d].colour;
            ASSERT_TRUE(TextsColumnFontWrite(kernel(), C_GetNth(kernel(), descrs[d], c), f));
        }
        ASSERT_TRUE(InsertRefInPos(kernel(), GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descrs[d],
                                   -1, -1));
    }
    std::vector<OBJHANDLE> blocks;
    for (int i = 0; i < blockCount; ++i) {
        const MAP_COORDPT anchor{100 * (40 + 50 * (i % 4)), 100 * (20 + 15 * (i % 3) + 50 * (i / 4))};
        const OBJHANDLE p = PresAnchoredPresent(window, descrs[i % 2], 0, anchor, true);
        ASSERT_NE(p, 0u);
        PresTextAppend(kernel(), p, textOf(i, 0).c_str(), 0);
        PresTextAppend(kernel(), p, textOf(i, 1).c_str(), 1);
        blocks.push_back(p);
    }
    const RECT client{0, 0, W, H};
    QImage pass(W, H, QImage::Format_RGB32), alone(W, H, QImage::Format_RGB32);
    pass.fill(0xFFFFFFFFu);
    alone.fill(0xFFFFFFFFu);
    const HDC passDc = CreateImageDC(&pass), aloneDc = CreateImageDC(&alone);
    EXPECT_NE(OnDstrPaint(&rec, passDc, &client, 0), -1);
    // The context's own font, colour and alignment come back after each
    // block.
    LOGFONTA ownLook{};
    ownLook.lfHeight = 9;
    const HFONT own = CreateFontIndirectA(&ownLook);
    const HGDIOBJ before = SelectObject(aloneDc, own);
    SetTextColor(aloneDc, RGB(1, 2, 3));
    SetTextAlign(aloneDc, TA_BASELINE);
    for (const OBJHANDLE p : blocks) {
        PresTextDisplay(window, aloneDc, p, 0x1000);
        EXPECT_EQ(GetTextColor(aloneDc), RGB(1, 2, 3));
        EXPECT_EQ(GetTextAlign(aloneDc), UINT(TA_BASELINE));
    }
    EXPECT_EQ(SelectObject(aloneDc, before), HGDIOBJ(own));
    DeleteObject(own);
    DeleteDC(passDc);
    DeleteDC(aloneDc);
    // The pass draws the page's frame besides: the lines' colours are
    // compared.
    const auto inked = [](const QImage &image, COLORREF colour) {
        std::vector<std::pair<int, int>> at;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)))
                    at.emplace_back(x, y);
        return at;
    };
    for (int d = 0; d < 2; ++d)
        for (const COLORREF colour : {looks[d].colour, secondColour ? secondColour[d] : looks[d].colour}) {
            EXPECT_GT(inked(alone, colour).size(), 20u) << looks[d].face;
            EXPECT_EQ(inked(pass, colour), inked(alone, colour)) << looks[d].face;
        }
    // Each block is as wide as its widest line in its own columns' fonts.
    QImage scratch(4, 4, QImage::Format_RGB32);
    const HDC measure = CreateImageDC(&scratch);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<std::string> texts = PresTextsRead(kernel(), blocks[i]);
        int widest = 0;
        for (int c = 0; c < 2; ++c) {
            TextsColumnFont f;
            ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), descrs[i % 2], c), &f));
            f.font.lfHeight = TextHeightToWindow(window, f.font.lfHeight, TEXT_UNITS_POINTS_TO_PIXELS);
            f.font.lfCharSet = DEFAULT_CHARSET;
            const HFONT font = CreateFontIndirectA(&f.font);
            const HGDIOBJ old = SelectObject(measure, font);
            SIZE extent{};
            GetTextExtentPoint32A(measure, texts[size_t(c)].c_str(), int(texts[size_t(c)].size()), &extent);
            widest = std::max(widest, int(extent.cx));
            SelectObject(measure, old);
            DeleteObject(font);
        }
        PresentRecord r;
        ASSERT_TRUE(PresentRead(kernel(), blocks[i], &r));
        const MAP_COORDPT corners[2] = {{r.bound[0], r.bound[1]}, {r.bound[2], r.bound[3]}};
        POINT w[2];
        PM_MapToWindow(rec.displayView, corners, w, 2);
        EXPECT_EQ(std::abs(w[1].x - w[0].x), widest) << i;
    }
    DeleteDC(measure);
}

TEST_F(KindsTest, TextBlocksOfTwoPresentationsInTurnKeepTheirOwnFontsWithinAPass)
{
    textBlocksInAPassAsAlone(
        4, [](int i, int line) { return line == 0 ? "Ab" + std::to_string(i) : "gy"; }, nullptr);
}

TEST_F(KindsTest, TextBlocksRepeatingTheirTextsInOtherFontsAndColoursKeepTheirOwnWidthsWithinAPass)
{
    // The same texts come back in the blocks of both presentations (whose
    // fonts measure them differently) and in both lines of a block, next to
    // texts met once; each presentation's lines are of two colours.
    const COLORREF second[2] = {RGB(0, 150, 0), RGB(150, 0, 150)};
    textBlocksInAPassAsAlone(
        8,
        [](int i, int line) {
            static const char *const words[] = {"Wide", "i", "WWW"};
            return i == 5 && line == 1 ? std::string("once only") : words[(i / 2 + line) % 3];
        },
        second);
}

TEST_F(KindsTest, DrawingAtTheEdgesOfTheCoordinatesStaysBounded)
{
    // A view that puts the objects at the far ends of the window's
    // coordinates: every kind draws (or leaves out) without overflowing.
    PresentationManager *v = rec.displayView;
    v->scale = 1e6;
    v->inverseScale = 1e-6;
    v->worldRect = MAP_COORDRECT{0, 0, 1, 1};
    v->displayRect = RECT{0, 0, 400, 300};
    v->clipFlag = 0;
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 2000000, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t5\t6\r\nB\t7\t8\r\n"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    for (uint16_t type : {PRES_DOTS, PRES_PIE, PRES_SYMBOLS, PRES_TEXT}) {
        SCOPED_TRACE(type);
        const OBJHANDLE d = descr(type, {1, 2});
        if (type == PRES_PIE) {
            PieBlock pb;
            ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &pb));
            pb.flags |= PIE_EXPLODED | PIE_VALUES;
            PresBlockWrite(kernel(), d, PRES_PIE, pb);
        }
        EXPECT_EQ(MakePresentation(window, d), 2);
        for (OBJHANDLE p : presents(d))
            EXPECT_EQ(PresObjectDisplay(window, dc, p, 0, nullptr), 1);
        for (OBJHANDLE polygon : {a, b}) {
            MAP_COORDPT pts[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
            PresDotDensityDisplay(window, dc, 0, polygon, pts, 4, nullptr, 0);
        }
    }
    DeleteDC(dc);
}

TEST_F(KindsTest, DamagedBlocksMakeAndDrawNothing)
{
    IdentifiedSquare(window, 0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t5\t6\r\n"));
    for (uint16_t type : {PRES_DOTS, PRES_PIE, PRES_SYMBOLS, PRES_TEXT}) {
        SCOPED_TRACE(type);
        // A descriptor of the kind without its block, as a damaged file
        // would give it.
        const OBJHANDLE d = CreatePresDescr(kernel(), PRES_NONE, "damaged");
        FillPresCol(kernel(), CreatePresCol(kernel(), d), 1, "v", 0, LINK_CLIPBOARD, "Clipboard", 0);
        PresDescrRecord r;
        ASSERT_TRUE(PresDescrRead(kernel(), d, &r));
        r.type = type;
        PresDescrWrite(kernel(), d, r);
        MakePresentation(window, d);
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        for (OBJHANDLE p : presents(d))
            PresObjectDisplay(window, dc, p, 0, nullptr);
        DeleteDC(dc);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu);
    }
}

} // namespace

// A place named in rows whose values add up past the largest double keeps
// the largest double (of its sign): its symbol is drawn at the largest or
// smallest size like any other, where an infinite sum drew nothing and
// made the block's highest value infinite.
TEST_F(KindsTest, SymbolsWhoseSumPassesTheLargestDoubleKeepTheLargestValue)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 5000, "B");
    const OBJHANDLE c = IdentifiedSquare(window, 10000, "C");
    // The value readers drop an exponent's letter: the largest doubles come
    // as their 309 digits.
    const std::string big = "17976931348623157" + std::string(292, '0');
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t" + big + "\r\nA\t" + big + "\r\nB\t1\r\nC\t-" + big +
                                          "\r\nC\t-" + big + "\r\n"));
    const OBJHANDLE d = descr(PRES_SYMBOLS, {1});
    ASSERT_EQ(MakePresentation(window, d), 3);
    const auto value = [&](OBJHANDLE o) { return symbolValue(o, d); };
    SymbolsBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_SYMBOLS, &blk));
    EXPECT_EQ(value(a), DBL_MAX);
    EXPECT_EQ(value(c), -DBL_MAX);
    EXPECT_EQ(blk.valueHigh, DBL_MAX);
    EXPECT_EQ(blk.valueLow, -DBL_MAX);
    EXPECT_EQ(SymbolPointSize(blk, value(a)), blk.sizeMax);
    EXPECT_EQ(SymbolPointSize(blk, value(c)), blk.sizeMin);
    EXPECT_EQ(SymbolPointSize(blk, value(b)), (blk.sizeMax + blk.sizeMin) / 2);
    // The same data again changes nothing and marks nothing.
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    ActualizePresentation(window, d);
    EXPECT_EQ(value(a), DBL_MAX);
    EXPECT_EQ(value(c), -DBL_MAX);
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
}

// Pies and dot densities sum a place's rows like the scaled symbols: a sum
// past the largest double keeps the largest double of its sign, where an
// infinite value made a pie without slices, an infinite highest total and
// a polygon of no dots.
TEST_F(KindsTest, PieAndDotValuesWhoseSumPassesTheLargestDoubleKeepTheLargestValue)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 5000, "B");
    const std::string big = "17976931348623157" + std::string(292, '0');
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t" + big + "\t1\r\nA\t" + big + "\t1\r\nB\t1\t2\r\n"));
    const OBJHANDLE pie = descr(PRES_PIE, {1, 2});
    ASSERT_EQ(MakePresentation(window, pie), 2);
    MAP_COORDPT anchor;
    std::vector<double> values;
    ASSERT_TRUE(PiePresentRead(kernel(), GetPresentOfObject(kernel(), a, pie), &anchor, &values));
    EXPECT_EQ(values, (std::vector<double>{DBL_MAX, 2}));
    PieBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), pie, PRES_PIE, &blk));
    EXPECT_EQ(blk.valueHigh, DBL_MAX);
    EXPECT_EQ(blk.valueLow, 3.0);

    const OBJHANDLE dots = descr(PRES_DOTS, {1});
    EXPECT_GT(MakePresentation(window, dots), 0);
    EXPECT_EQ(dotValue(a, dots), DBL_MAX);
    EXPECT_EQ(dotValue(b, dots), 1.0);
}

// Pies whose column values come near the largest double: a total that
// passes it still gives the pie its place and its slices (two equal values
// two equal halves), and a label prints the value in full however many
// digits it has.
TEST_F(KindsTest, PiesNearTheLargestDoubleKeepTheirSlicesAndTheirLabels)
{
    const OBJHANDLE a = IdentifiedSquare(window, 0, "A");
    const OBJHANDLE b = IdentifiedSquare(window, 200, "B");
    const std::string big = "17976931348623157" + std::string(292, '0');
    const std::string googol = "1" + std::string(100, '0');
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t" + big + "\t" + big + "\r\nB\t" + googol + "\t0\r\n"));
    const OBJHANDLE d = descr(PRES_PIE, {1, 2});
    const COLORREF colours[2] = {RGB(200, 0, 0), RGB(0, 0, 200)};
    for (int k = 0; k < 2; ++k) {
        const PieColumnStyle style{0, colours[k], 0.0};
        ASSERT_TRUE(
            PresDataWrite(kernel(), C_GetNth(kernel(), d, k), CLASS_PRESDESCRCOL, 0, &style, sizeof style));
    }
    const double k = oneUnitToThePixel();
    ASSERT_GT(k, 0);
    EXPECT_EQ(MakePresentation(window, d), 2);
    PieBlock blk;
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &blk));
    EXPECT_EQ(blk.valueHigh, DBL_MAX) << "the total past the largest double keeps the largest double";
    EXPECT_EQ(blk.valueLow, 1e100);
    blk.flags = 0; // not graduated: both pies of 20 pixels' radius
    blk.rHi = 20 * k;
    PresBlockWrite(kernel(), d, PRES_PIE, blk);

    const OBJHANDLE pa = GetPresentOfObject(kernel(), a, d), pb = GetPresentOfObject(kernel(), b, d);
    QImage image(400, 300, QImage::Format_RGB32);
    const auto draw = [&](OBJHANDLE p) {
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        PresObjectDisplay(window, dc, p, 0, nullptr);
        DeleteDC(dc);
    };
    const auto count = [&](COLORREF c) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        return n;
    };
    draw(pa);
    const int first = count(colours[0]), second = count(colours[1]);
    EXPECT_GT(first, 400) << "half a pie of 20 pixels' radius";
    EXPECT_GT(second, 400);
    EXPECT_LT(std::abs(first - second), first / 5) << "two equal values, two equal halves";
    PresentRecord r;
    ASSERT_TRUE(PresentRead(kernel(), pa, &r));
    EXPECT_GE(r.bound[2] - r.bound[0], 38) << "the rectangle covers the pie";

    // B's one slice fills its pie; its label "1000...0.0" (103 characters)
    // reaches far beyond the pie on both sides.
    blk.flags = PIE_VALUES;
    PresBlockWrite(kernel(), d, PRES_PIE, blk);
    draw(pb);
    ASSERT_TRUE(PresentRead(kernel(), pb, &r));
    EXPECT_GT(r.bound[2] - r.bound[0], 200) << "the label's rectangle joins the pie's";
    EXPECT_GT(count(RGB(0, 0, 0)), 0) << "the label is drawn";
}
