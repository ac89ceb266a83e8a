// Legends of every kind: golden images of their drawings, the key sizes of
// each kind, and the pie, symbol and text keys' own rules and bad values.
//
// To rewrite the golden images after an intended change of the drawing, run
// the test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNGs (tests/data/legend/) before committing them. The drawings must match
// exactly outside their texts' rectangles; fonts may differ between
// machines.
#include "tests/engine/presentation/legend/legend_fixture.h"

#include "engine/view/text/text_object.h"
#include "engine/kernel/undo.h"
#include "platform/window.h"
#include "platform/window_dc.h"
#include "tests/engine/presentation/legend/legend_kinds.h"
#include "tests/support/golden_image.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

constexpr int kGoldenW = 260, kGoldenH = 220;

class LegendKindsTest : public LegendTest {
protected:
    OBJHANDLE legendOf(OBJHANDLE d, uint16_t options, int x = 10, int y = 10)
    {
        const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
        DefaultLegend(window, l, d, mapAt(x, y));
        LegendRecord r = record(l);
        const LOGFONTA pieFont = r.itemFont;
        const COLORREF pieColour = r.itemColour;
        SetLegendFonts(r, 10, 8);
        if (r.kind == PRES_PIE) { // a pie legend's items keep the pie's font
            r.itemFont = pieFont;
            r.itemColour = pieColour;
        }
        r.options = options;
        EXPECT_TRUE(LegendWrite(kernel, l, r));
        LegendBR(window, l);
        return l;
    }
    // The legend drawn alone, and what it drew.
    QImage drawn(OBJHANDLE l, LegendExtent *e)
    {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        *e = LegendDrawn(window, dc, l);
        DeleteDC(dc);
        return image;
    }
    int s8() const { return TextHeightToWindow(window, 8, TEXT_UNITS_POINTS_TO_PIXELS); }
};

// The legend's text rectangles, a pixel wider to the left and above.
std::vector<QRect> textRects(const LegendExtent &e)
{
    std::vector<QRect> rects;
    for (const LegendText &t : e.texts)
        rects.push_back(QRect(QPoint(t.rect.left - 1, t.rect.top - 1), QPoint(t.rect.right, t.rect.bottom)));
    return rects;
}

TEST_F(LegendKindsTest, GoldenImages)
{
    const RangeInterval hatched = LegendTestInterval(10, 20, RGB(0, 0, 200), "", HS_DIAGCROSS);
    struct Case {
        const char *name;
        std::function<OBJHANDLE()> make;
        uint16_t options;
    };
    auto pie = [this](PieSpec p) { return [this, p] { return MakePie(kernel, p); }; };
    PieSpec area;
    area.areaTrue = true;
    PieSpec one;
    one.columns = 1;
    std::vector<Case> cases = {
        {"dots_value", [this] { return MakeDots(kernel); }, LEGEND_INCLUDE},
        {"dots_plain", [this] { return MakeDots(kernel); }, 0},
        {"ranges_plain", [this] { return MakeRanges(kernel); }, LEGEND_INCLUDE},
        {"ranges_continuous", [this] { return MakeRanges(kernel); }, LEGEND_INCLUDE | LEGEND_CONTINUOUS},
        {"ranges_texts", [this] { return MakeRanges(kernel); }, LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT},
        {"ranges_hatched",
         [&, this] {
             return MakeRanges(kernel, {LegendTestInterval(0, 10, RGB(220, 0, 0)), hatched}, 0);
         },
         LEGEND_INCLUDE},
        {"grid", [this] { return MakeGrid(kernel); }, LEGEND_INCLUDE},
        {"pie_one_column", pie(one), 8 * LEGEND_PIE_SECTORS},
        {"symbols", [this] { return MakeSymbols(kernel); }, LEGEND_INCLUDE},
        {"symbols_area",
         [this] {
             return MakeSymbols(kernel, {24, 12, true, 800, 50});
         },
         LEGEND_INCLUDE},
        {"texts_left", [this] { return MakeTexts(kernel, TEXTS_LEFT); }, 0},
        {"texts_centre", [this] { return MakeTexts(kernel, TEXTS_CENTRE); }, 0},
        {"texts_right", [this] { return MakeTexts(kernel, TEXTS_RIGHT); }, 0},
    };
    const char *pieNames[4] = {"pie_t0", "pie_t1", "pie_t2", "pie_t3"};
    const char *areaNames[4] = {"pie_area_t0", "pie_area_t1", "pie_area_t2", "pie_area_t3"};
    for (uint16_t t = 0; t < 4; ++t) {
        cases.push_back({pieNames[t], pie(PieSpec{}), uint16_t(LEGEND_INCLUDE + 8 * t)});
        cases.push_back({areaNames[t], pie(area), uint16_t(LEGEND_INCLUDE + 8 * t)});
    }
    for (const Case &c : cases) {
        const OBJHANDLE l = legendOf(c.make(), c.options);
        LegendExtent e;
        const QImage whole = drawn(l, &e);
        const QImage image = whole.copy(0, 0, kGoldenW, kGoldenH);
        int inked = 0;
        for (int y = 0; y < kGoldenH; ++y)
            for (int x = 0; x < kGoldenW; ++x)
                inked += image.pixel(x, y) != 0xFFFFFFFFu;
        EXPECT_GT(inked, 20) << c.name << ": drawn";
        EXPECT_GT(e.keyHeight, 0) << c.name << ": with its key";
        const std::string golden = std::string(MAP_TEST_DATA_DIR) + "/legend/golden_" + c.name + ".png";
        SCOPED_TRACE(c.name);
        ExpectGoldenImage(image, golden, textRects(e));
    }
}

// Key sizes by kind, from the layout's rules.
TEST_F(LegendKindsTest, KeySizesPerKind)
{
    const int s = s8();
    ASSERT_GT(s, 5);
    const HDC dc = GetDC(window);
    // Dots: a square of s, then the value at 2s.
    {
        const OBJHANDLE l = legendOf(MakeDots(kernel), 0);
        const LegendExtent e = LegendMeasure(window, dc, l);
        EXPECT_EQ(e.keyWidth, 2 * s);
        EXPECT_EQ(e.keyHeight, s);
        LegendExtent d;
        drawn(legendOf(MakeDots(kernel), LEGEND_INCLUDE, 10, 100), &d);
        ASSERT_EQ(d.texts.size(), 2u);
        EXPECT_EQ(d.texts[1].text, "250.00");
        const LegendExtent v = LegendMeasure(window, dc, legendOf(MakeDots(kernel), LEGEND_INCLUDE, 10, 200));
        EXPECT_EQ(v.keyWidth, 2 * s + (d.texts[1].rect.right - d.texts[1].rect.left));
    }
    // Pies: R of 0.5 cm is 20 pixels; 4R wide, 2 (R + s) high and the colour
    // list's rows 3s / 2 each.
    {
        const int R = 20;
        const OBJHANDLE plain = legendOf(MakePie(kernel), 8 * LEGEND_PIE_SECTORS);
        LegendExtent e = LegendMeasure(window, dc, plain);
        EXPECT_EQ(e.keyWidth, 4 * R);
        EXPECT_EQ(e.keyHeight, 2 * (R + s));
        setOptions(plain, LEGEND_INCLUDE + 8 * LEGEND_PIE_SECTORS);
        e = LegendMeasure(window, dc, plain);
        EXPECT_EQ(e.keyHeight, 2 * (R + s) + 3 * s * 3 / 2);
    }
    // Texts: the widest name, the sum of the fonts' heights.
    {
        const OBJHANDLE l = legendOf(MakeTexts(kernel), 0);
        const LegendExtent e = LegendMeasure(window, dc, l);
        const int sum = TextHeightToWindow(window, 10, TEXT_UNITS_POINTS_TO_PIXELS) + s +
                        TextHeightToWindow(window, 12, TEXT_UNITS_POINTS_TO_PIXELS);
        EXPECT_EQ(e.keyHeight, sum);
        EXPECT_GT(e.keyWidth, e.titleWidth) << "the long column name is the widest";
        EXPECT_EQ(windowRect(l).right - windowRect(l).left, e.keyWidth);
    }
    // Symbols: two rows of the larger of the symbol and s.
    {
        const OBJHANDLE l = legendOf(MakeSymbols(kernel), LEGEND_INCLUDE);
        LegendExtent d;
        drawn(l, &d);
        ASSERT_EQ(d.texts.size(), 5u); // title, two symbols, two values
        const int symbolHeight = d.texts[1].rect.bottom - d.texts[1].rect.top;
        const LegendExtent e = LegendMeasure(window, dc, l);
        EXPECT_EQ(e.keyHeight, 2 * std::max(symbolHeight, s));
        const int symbolWidth = d.texts[1].rect.right - d.texts[1].rect.left;
        const int wider = std::max(d.texts[3].rect.right - d.texts[3].rect.left,
                                   d.texts[4].rect.right - d.texts[4].rect.left);
        EXPECT_EQ(e.keyWidth, symbolWidth + 2 + wider);
    }
    ReleaseDC(window, dc);
}

// The pie key: graduated circles and their values, the area flag's small
// radius, a full circle for one column, and radii that give no pie.
TEST_F(LegendKindsTest, PieRules)
{
    // A new pie legend's items take the pie's label font and colour.
    {
        const OBJHANDLE d = MakePie(kernel);
        PieBlock b{};
        std::memcpy(&b, DataSpaceBegin(OBJectLock(kernel, d)), sizeof b);
        b.labelFont = LegendTestFont(7, "Liberation Mono");
        b.labelColour = RGB(1, 2, 3);
        std::memcpy(DataSpaceBegin(OBJectLock(kernel, d)), &b, sizeof b);
        const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
        DefaultLegend(window, l, d, mapAt(300, 250));
        EXPECT_STREQ(record(l).itemFont.lfFaceName, "Liberation Mono");
        EXPECT_EQ(record(l).itemFont.lfHeight, 7);
        EXPECT_EQ(record(l).itemColour, RGB(1, 2, 3));
        EXPECT_STRNE(record(l).titleFont.lfFaceName, "Liberation Mono")
            << "the title keeps the settings' font";
    }
    const int R = 20;
    PieSpec area;
    area.areaTrue = true; // values 400 and 100: the small circle has half the radius
    const OBJHANDLE l = legendOf(MakePie(kernel, area), 8 * LEGEND_PIE_MINMAX);
    LegendExtent e;
    QImage image = drawn(l, &e);
    const RECT r = windowRect(l);
    const int cx = r.left + 2 * R, cy = r.top + e.titleLine + s8() + R;
    std::vector<std::string> labels;
    for (const LegendText &t : e.texts)
        labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Crops", "400.00", "100.00"}));
    // The small circle touches the large one at the bottom: with r = R / 2
    // its top, cy + R - 2r, is the centre.
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 100; };
    EXPECT_TRUE(dark(cx, cy - R) || dark(cx, cy - R + 1)) << "the large circle's top";
    EXPECT_TRUE(dark(cx, cy) || dark(cx, cy + 1) || dark(cx, cy - 1))
        << "the small circle's top at r = R / 2";
    EXPECT_FALSE(dark(cx, cy - R / 2)) << "nothing between them";
    EXPECT_EQ(count(image, rgbOf(RGB(230, 120, 0)), QRect(0, 0, W, H)), 0) << "type 3: no sectors";

    // One column: a whole circle in its colour.
    PieSpec one;
    one.columns = 1;
    const OBJHANDLE full = legendOf(MakePie(kernel, one), 8 * LEGEND_PIE_SECTORS, 200, 10);
    image = drawn(full, &e);
    const RECT f = windowRect(full);
    const int fx = f.left + 2 * R, fy = f.top + e.titleLine + s8() + R;
    for (const QPoint d : {QPoint(R / 2, 0), QPoint(-R / 2, 0), QPoint(0, R / 2), QPoint(0, -R / 2)})
        EXPECT_EQ(image.pixel(fx + d.x(), fy + d.y()), rgbOf(RGB(230, 120, 0))) << d.x() << " " << d.y();

    // No pie: a largest radius of 0 or below, or no value at the largest
    // under the area flag. The colour list is still drawn.
    PieSpec noRadius;
    noRadius.rHi = 0;
    PieSpec negative;
    negative.rHi = -1;
    PieSpec noValue;
    noValue.areaTrue = true;
    noValue.valueHigh = 0;
    for (const PieSpec &p : {noRadius, negative, noValue}) {
        const OBJHANDLE n = legendOf(MakePie(kernel, p), LEGEND_INCLUDE + 8 * LEGEND_PIE_CIRCLES, 10, 150);
        image = drawn(n, &e);
        const RECT w = windowRect(n);
        EXPECT_EQ(w.bottom - w.top, e.titleLine + 2 * s8() + 3 * s8() * 3 / 2) << "R = 0";
        EXPECT_EQ(count(image, rgbOf(RGB(230, 120, 0)), QRect(w.left, w.top, 2 * s8() + 1, W)),
                  (2 * s8() - 2) * (s8() - 2))
            << "the colour list's first box, inside its outline";
        EXPECT_EQ(e.texts.size(), 4u) << "the title and the three names, no values";
    }
}

// A smallest radius or value far above the largest (a script sets them) on
// a large pie: the small circle is bounded and the layout is the one of a
// pie of that largest radius (the sanitizer build stops on a conversion out
// of the int range).
TEST_F(LegendKindsTest, PieSmallRadiusFarAboveTheLargest)
{
    for (const bool areaTrue : {false, true}) {
        PieSpec plain;
        plain.rHi = 2000;
        plain.areaTrue = areaTrue;
        PieSpec far = plain;
        far.rLo = plain.rHi * 1e9;
        far.valueLow = plain.valueHigh * 1e15;
        const OBJHANDLE a = legendOf(MakePie(kernel, plain), LEGEND_INCLUDE + 8 * LEGEND_PIE_CIRCLES);
        const OBJHANDLE b = legendOf(MakePie(kernel, far), LEGEND_INCLUDE + 8 * LEGEND_PIE_CIRCLES);
        LegendExtent e;
        drawn(b, &e);
        const RECT ra = windowRect(a), rb = windowRect(b);
        EXPECT_GT(ra.bottom - ra.top, 4000) << areaTrue << ": a large pie";
        EXPECT_EQ(rb.right - rb.left, ra.right - ra.left) << areaTrue;
        EXPECT_EQ(rb.bottom - rb.top, ra.bottom - ra.top) << areaTrue;
    }
}

// Symbols: the area flag draws the small symbol at half the largest size
// and labels it a quarter of the largest value; sizes of 0 leave the
// symbols out.
TEST_F(LegendKindsTest, SymbolRules)
{
    const OBJHANDLE plain = legendOf(MakeSymbols(kernel, {24, 12, false, 800, 50}), LEGEND_INCLUDE);
    const OBJHANDLE area = legendOf(MakeSymbols(kernel, {24, 12, true, 800, 50}), LEGEND_INCLUDE, 150, 10);
    LegendExtent p, a;
    drawn(plain, &p);
    drawn(area, &a);
    ASSERT_EQ(p.texts.size(), 5u);
    ASSERT_EQ(a.texts.size(), 5u);
    EXPECT_EQ(p.texts[3].text, "800.00");
    EXPECT_EQ(p.texts[4].text, "50.00");
    EXPECT_EQ(a.texts[4].text, "200.00") << "half the size stands for a quarter of the value";
    const int large = a.texts[1].rect.bottom - a.texts[1].rect.top;
    const int small = a.texts[2].rect.bottom - a.texts[2].rect.top;
    EXPECT_NEAR(small * 2, large, 3);
    // The rectangle follows what was drawn.
    const RECT w = windowRect(area);
    EXPECT_EQ(w.right - w.left, LegendMeasure(window, GetDC(window), area).Width());

    const OBJHANDLE none = legendOf(MakeSymbols(kernel, {0, -3, false, 1, 1}), 0, 10, 150);
    const LegendExtent n = LegendMeasure(window, GetDC(window), none);
    EXPECT_EQ(n.keyWidth, 2) << "no symbols: nothing but the gap";
    LegendExtent nd;
    drawn(none, &nd);
    EXPECT_EQ(nd.texts.size(), 1u) << "the title only";
}

// Texts: rows in their own fonts, aligned within the widest name; columns
// without font data are left out.
TEST_F(LegendKindsTest, TextAlignments)
{
    std::vector<int> lefts[3];
    for (int a = 0; a < 3; ++a) {
        const OBJHANDLE l = legendOf(MakeTexts(kernel, a), 0, 10 + 120 * a, 10);
        LegendExtent e;
        drawn(l, &e);
        ASSERT_EQ(e.texts.size(), 4u);
        const RECT r = windowRect(l);
        for (size_t k = 1; k < 4; ++k)
            lefts[a].push_back(int(e.texts[k].rect.left - r.left));
        const int widest = int(e.texts[2].rect.right - e.texts[2].rect.left);
        if (a == 0) {
            EXPECT_EQ(lefts[0][0], 0) << "left";
        }
        if (a == 2) {
            EXPECT_EQ(int(e.texts[1].rect.right - r.left), widest + 1) << "right, in the box one wider";
        }
    }
    EXPECT_LT(lefts[0][0], lefts[1][0]);
    EXPECT_LT(lefts[1][0], lefts[2][0]);
    EXPECT_EQ(lefts[0][1], lefts[1][1]) << "the widest row fills the box";

    // A column whose font data is missing (a short data space) has no row.
    const OBJHANDLE d = MakeTexts(kernel);
    const OBJHANDLE column = C_GetNth(kernel, d, 1);
    ASSERT_NE(ReSizeOBJect(kernel, column, -int32_t(DataSpaceSize(kernel, column))), 0u);
    const OBJHANDLE l = legendOf(d, 0, 10, 150);
    LegendExtent e;
    drawn(l, &e);
    EXPECT_EQ(e.texts.size(), 3u);
}

} // namespace

namespace {

// A text legend drawn on another thread (the control's drawing thread)
// takes the rectangle of what it drew on the window's own thread, when that
// thread runs its events; a legend deleted meanwhile is left alone.
TEST_F(LegendKindsTest, DrawingThreadLeavesTheRectangleToTheWindowsThread)
{
    const OBJHANDLE l = legendOf(MakeTexts(kernel), 0);
    const LegendRecord sized = record(l);
    auto spoil = [&](OBJHANDLE h) {
        LegendRecord r = record(h);
        r.bound[2] = r.bound[0] + 250; // one pixel wide and high
        r.bound[1] = r.bound[3] - 250;
        EXPECT_TRUE(LegendWrite(kernel, h, r));
    };
    auto drawOnAThread = [&](OBJHANDLE h) {
        std::thread painter([&] {
            QImage image(W, H, QImage::Format_RGB32);
            image.fill(Qt::white);
            const HDC dc = CreateImageDC(&image);
            EXPECT_EQ(LegendDisplay(window, dc, h, 0, 0), 1);
            DeleteDC(dc);
        });
        painter.join();
    };
    spoil(l);
    drawOnAThread(l);
    EXPECT_EQ(record(l).bound[2], sized.bound[0] + 250) << "not changed from the drawing thread";
    QElapsedTimer guard;
    guard.start();
    while (record(l).bound[2] != sized.bound[2] && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(record(l).bound[2], sized.bound[2]) << "the window's thread set it";
    EXPECT_EQ(record(l).bound[1], sized.bound[1]);

    const OBJHANDLE gone = legendOf(MakeTexts(kernel), 0, 200, 150);
    spoil(gone);
    drawOnAThread(gone);
    Undo_DeleteOBJect(kernel, gone); // as the user deletes it: kept for undo
    Undo_SetNewStep(window, kernel, 1);
    ASSERT_FALSE(IsOBJectInDocument(kernel, gone));
    bool ran = false;
    RunOnWindowThread(window, [&ran] { ran = true; }); // queued behind the legend's
    guard.restart();
    while (!ran && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(ran);
    LegendRecord kept{};
    std::memcpy(&kept, OBJectLock(kernel, gone), sizeof kept);
    EXPECT_EQ(kept.bound[2], kept.bound[0] + 250) << "the deleted legend was left alone";
}

} // namespace
