#include "platform/dc.h"
#include "platform/dc_pixels.h"
#include "platform/line_dda.h"
#include "platform/palette.h"
#include "tests/support/canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(DeviceContext, LineToDrawsTheLineDDAPixelsWithoutTheEnd)
{
    Canvas c(8, 4);
    MoveToEx(c.dc, 0, 0, nullptr);
    EXPECT_TRUE(LineTo(c.dc, 6, 2));
    EXPECT_EQ(c.Art(), Rows({"##......", "..###...", ".....#..", "........"}));
    POINT p{};
    MoveToEx(c.dc, 0, 0, &p); // hands back the position the line left
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 2);
    // The same pixels as the LineDDA walk, for any direction.
    for (auto [x2, y2] : std::vector<std::pair<int, int>>{{7, 3}, {0, 3}, {7, 0}, {3, 3}, {1, 3}}) {
        Canvas d(8, 4), e(8, 4);
        MoveToEx(d.dc, 4, 1, nullptr);
        LineTo(d.dc, x2, y2);
        WalkLineDDA(4, 1, x2, y2, [&](int x, int y) { SetPixel(e.dc, x, y, 0); });
        EXPECT_EQ(d.Art(), e.Art()) << x2 << "," << y2;
    }
}

TEST(DeviceContext, RasterOperationsApplyToPensButNotToSetPixel)
{
    struct Case {
        int rop;
        QRgb before, after;
    };
    // Pen black (0x000000) over the given pixel.
    const Case cases[] = {
        {R2_COPYPEN, 0xFFFFFF, 0x000000},    {R2_NOP, 0x123456, 0x123456},
        {R2_BLACK, 0xFFFFFF, 0x000000},      {R2_WHITE, 0x000000, 0xFFFFFF},
        {R2_NOT, 0x00FF00, 0xFF00FF},        {R2_XORPEN, 0x00FF00, 0x00FF00},
        {R2_NOTCOPYPEN, 0x00FF00, 0xFFFFFF}, {R2_MERGEPEN, 0x00FF00, 0x00FF00},
        {R2_MASKPEN, 0x00FF00, 0x000000},    {R2_NOTXORPEN, 0x00FF00, 0xFF00FF},
    };
    for (const Case &k : cases) {
        Canvas c(3, 1);
        c.image.fill(0xFF000000u | k.before);
        EXPECT_EQ(SetROP2(c.dc, k.rop), R2_COPYPEN);
        EXPECT_EQ(GetROP2(c.dc), k.rop);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 2, 0);
        EXPECT_EQ(c.image.pixel(0, 0) & 0xFFFFFF, k.after) << k.rop;
        EXPECT_EQ(c.image.pixel(2, 0) & 0xFFFFFF, k.before) << "end pixel left out";
        EXPECT_EQ(SetPixel(c.dc, 2, 0, kRed), kRed);
        EXPECT_EQ(GetPixel(c.dc, 2, 0), kRed) << "SetPixel ignores the ROP";
    }
    // XOR with a red pen twice gives the picture back.
    Canvas c(5, 5);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(c.dc, red);
    SetROP2(c.dc, R2_XORPEN);
    const std::string before = c.Art();
    for (int i = 0; i < 2; ++i) {
        MoveToEx(c.dc, 0, 4, nullptr);
        LineTo(c.dc, 4, 0);
    }
    EXPECT_EQ(c.Art(), before);
    EXPECT_EQ(SetROP2(c.dc, 0), 0) << "bad code refused";
    EXPECT_EQ(GetROP2(c.dc), R2_XORPEN);
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(red));
}

TEST(DeviceContext, SetPixelsSetsWhatSetPixelSetsPointByPoint)
{
    // Inside, on the edges, outside on every side, and one point twice.
    const std::vector<POINT> points{{0, 0}, {3, 1}, {4, 2}, {-1, 1}, {5, 0}, {2, -1}, {2, 3}, {1, 2}, {3, 1}};
    Canvas one(5, 3), many(5, 3);
    for (Canvas *c : {&one, &many})
        SetROP2(c->dc, R2_NOT);
    for (const POINT &p : points)
        SetPixel(one.dc, p.x, p.y, kRed);
    EXPECT_TRUE(SetPixels(many.dc, points.data(), int(points.size()), kRed));
    EXPECT_EQ(many.Art(), one.Art());
    EXPECT_EQ(many.Art(), Rows({"r....", "...r.", ".r..r"}));
    EXPECT_FALSE(SetPixels(999999, points.data(), int(points.size()), kRed));
    EXPECT_TRUE(SetPixels(many.dc, nullptr, 4, kRed)) << "no points: nothing drawn";
    EXPECT_EQ(many.Art(), one.Art());
}

TEST(DeviceContext, AHandleDeletedOnAnotherThreadIsRefusedWhereItWasFoundBefore)
{
    Canvas c(2, 1);
    const HBRUSH brush = CreateSolidBrush(kRed), other = CreateSolidBrush(kRed);
    // Found here over and over, as a drawing does.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
        EXPECT_EQ(GetObjectType(other), OBJ_BRUSH);
    }
    std::thread([&] { EXPECT_TRUE(DeleteObject(brush)); }).join();
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(SelectObject(c.dc, brush), 0u) << "deleted handle refused";
    EXPECT_EQ(GetObjectType(other), OBJ_BRUSH) << "the others stay";
    EXPECT_TRUE(DeleteObject(other));
    EXPECT_EQ(GetObjectType(other), 0u);
}

TEST(DeviceContext, SelectObjectKeepsGdiStateModel)
{
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    const HGDIOBJ oldPen = SelectObject(c.dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(c.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(pen)) << "still selected";
    EXPECT_FALSE(DeleteObject(GetStockObject(NULL_PEN))) << "stock objects stay";
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(c.dc, pen), 0u) << "deleted handle refused";
    EXPECT_EQ(SelectObject(0, brush), 0u);
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(c.dc), OBJ_DC);
    // The null pen draws nothing.
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 3, 3);
    EXPECT_EQ(c.Art(), Rows({"....", "....", "....", "...."}));
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkColor(c.dc, kRed), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(c.dc), kRed);
    EXPECT_EQ(SetTextColor(c.dc, kRed), 0u);
    EXPECT_EQ(GetTextColor(c.dc), kRed);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(CreatePen(99, 1, 0), 0u);
    EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, -1, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(999999, 0, 0, 0), CLR_INVALID);
}

TEST(DeviceContext, MemoryContextDrawsIntoTheSelectedBitmap)
{
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 6, 3);
    ASSERT_NE(bmp, 0u);
    const HGDIOBJ oldBmp = SelectObject(dc, bmp);
    EXPECT_NE(oldBmp, 0u) << "a new memory context holds a bitmap of its own";
    HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, bmp), 0u) << "a bitmap is selected into one context at a time";
    EXPECT_FALSE(DeleteObject(bmp));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 6, 1);
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 0), 0u);
    SelectObject(dc, oldBmp);
    const QImage img = GetBitmapImage(bmp);
    EXPECT_EQ(img.pixel(3, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(CreateCompatibleBitmap(0, 0, 5), 0u);
    EXPECT_EQ(CreateCompatibleBitmap(0, -3, 5), 0u);
    QImage indexed(4, 4, QImage::Format_Indexed8);
    EXPECT_EQ(CreateImageDC(&indexed), 0u);
    EXPECT_EQ(CreateImageDC(nullptr), 0u);
}

TEST(DeviceContext, DrawingDoesNotReachACopyOfTheImage)
{
    Canvas c(3, 1);
    const QImage snapshot = c.image;
    SetPixel(c.dc, 0, 0, 0);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 3, 0);
    EXPECT_EQ(snapshot.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(c.image.pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST(DeviceContext, DashedPensAndBackgroundMode)
{
    Canvas c(14, 2);
    HPEN dot = CreatePen(PS_DOT, 1, 0);
    SelectObject(c.dc, dot);
    SetBkColor(c.dc, kRed);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 14, 0);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 7, 1);
    LineTo(c.dc, 14, 1); // the pattern runs on across LineTo calls
    EXPECT_EQ(c.Art(), Rows({"###rrr###rrr##", "###...###...##"}));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(DeviceContext, WidePensCoverTheirWidthAndEnds)
{
    Canvas c(9, 7);
    HPEN wide = CreatePen(PS_SOLID, 3, 0);
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, 2, 2, nullptr);
    LineTo(c.dc, 6, 2);
    HPEN two = CreatePen(PS_SOLID, 2, 0);
    SelectObject(c.dc, two);
    MoveToEx(c.dc, 1, 5, nullptr);
    LineTo(c.dc, 4, 5);
    EXPECT_EQ(c.Art(), Rows({".........", ".#######.", ".#######.", ".#######.", ".........", ".#####...",
                             ".#####..."}));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    DeleteObject(two);
}

TEST(DeviceContext, PolygonFillsOddEvenAndOutlines)
{
    // Filled with a red brush and no pen: pixels whose top-left corner is
    // inside, left and top edges in, right and bottom edges out.
    Canvas c(7, 6);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    const POINT rect[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    EXPECT_TRUE(Polygon(c.dc, rect, 4));
    EXPECT_EQ(c.Art(), Rows({".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}));

    // A self-crossing ring: the doubly covered middle stays empty.
    Canvas s(9, 6);
    SelectObject(s.dc, red);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    const POINT ring[] = {{0, 0}, {6, 0}, {6, 4}, {3, 4}, {3, 2}, {9, 2}, {9, 6}, {0, 6}};
    Polygon(s.dc, ring, 8);
    EXPECT_EQ(s.Art(), Rows({"rrrrrr...", "rrrrrr...", "rrr...rrr", "rrr...rrr", "rrrrrrrrr", "rrrrrrrrr"}));

    // With the black pen the outline closes the ring.
    Canvas o(6, 5);
    SelectObject(o.dc, red);
    const POINT tri[] = {{0, 0}, {4, 0}, {4, 4}};
    Polygon(o.dc, tri, 3);
    EXPECT_EQ(o.Art(), Rows({"#####.", ".#rr#.", "..#r#.", "...##.", "....#."}));
    EXPECT_FALSE(Polygon(o.dc, tri, 1));
    EXPECT_FALSE(Polygon(o.dc, nullptr, 3));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(o.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(red));
}

TEST(DeviceContext, RectangleAndEllipseUseAnExclusiveBox)
{
    Canvas c(8, 6);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    Rectangle(c.dc, 0, 0, 5, 4);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 5, 4, 8, 6); // the null pen leaves out the last row and column
    EXPECT_EQ(c.Art(), Rows({"#####...", "#rrr#...", "#rrr#...", "#####...", ".....rr.", "........"}));

    Canvas e(7, 7);
    SelectObject(e.dc, red);
    Ellipse(e.dc, 0, 0, 7, 7);
    EXPECT_EQ(e.Art(), Rows({"..###..", ".#rrr#.", "#rrrrr#", "#rrrrr#", "#rrrrr#", ".#rrr#.", "..###.."}));
    // Huge boxes are clipped, not walked.
    EXPECT_TRUE(Ellipse(e.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_TRUE(Rectangle(e.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(e.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

// Which of the four quarters of a 21 x 21 box a pie covers, sampled well
// inside each quarter: upper right, upper left, lower left, lower right.
std::string PieQuarters(int xr1, int yr1, int xr2, int yr2)
{
    Canvas c(21, 21);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Pie(c.dc, 0, 0, 21, 21, xr1, yr1, xr2, yr2));
    std::string quarters;
    for (QPoint p : {QPoint(15, 5), QPoint(5, 5), QPoint(5, 15), QPoint(15, 15)})
        quarters += GetPixel(c.dc, p.x(), p.y()) == kRed ? '#' : '.';
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    return quarters;
}

TEST(DeviceContext, PieRunsCounterClockwiseFromTheFirstRadial)
{
    const struct {
        int xr1, yr1, xr2, yr2;
        const char *quarters;
    } cases[] = {
        {21, 10, 10, 0, "#..."},  // three o'clock to twelve: the upper right quarter
        {10, 0, 21, 10, ".###"},  // twelve to three o'clock: three quarters
        {21, 10, 0, 10, "##.."},  // the upper half
        {0, 10, 21, 10, "..##"},  // the lower half
        {0, 10, 10, 21, "..#."},  // nine to six o'clock: the lower left quarter
        {21, 10, 21, 10, "####"}, // one radial twice: the whole pie
        {21, 10, 32, 10, "####"}, // two points of one direction: the whole pie
    };
    for (const auto &c : cases)
        EXPECT_EQ(PieQuarters(c.xr1, c.yr1, c.xr2, c.yr2), c.quarters)
            << c.xr1 << "," << c.yr1 << " " << c.xr2 << "," << c.yr2;
}

TEST(DeviceContext, PixelsOnARadialBelongToThePieOnEitherSide)
{
    // The box's centre is (10, 10); the radial towards (20, 20) runs through
    // the pixel centres (k + 0.5, k + 0.5). A thin pie starting on it and a
    // thin one ending on it both hold those pixels outward of the centre,
    // and neither holds the ones on the opposite ray.
    const struct {
        int xr1, yr1, xr2, yr2;
    } pies[] = {{20, 20, 20, 10}, {10, 20, 20, 20}};
    for (const auto &p : pies) {
        Canvas c(20, 20);
        HBRUSH red = CreateSolidBrush(kRed);
        SelectObject(c.dc, red);
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        EXPECT_TRUE(Pie(c.dc, 0, 0, 20, 20, p.xr1, p.yr1, p.xr2, p.yr2));
        for (int k = 10; k < 16; ++k)
            EXPECT_EQ(GetPixel(c.dc, k, k), kRed) << k << " from " << p.xr1 << "," << p.yr1;
        for (int k = 4; k < 9; ++k)
            EXPECT_NE(GetPixel(c.dc, k, k), kRed) << k << " from " << p.xr1 << "," << p.yr1;
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    }
}

TEST(DeviceContext, PieIsTheEllipseCutAlongItsRadials)
{
    // Without a pen, a pie and its complement cover the ellipse between
    // them, and the whole pie is the ellipse.
    Canvas ellipse(31, 25), whole(31, 25), parts(31, 25);
    HBRUSH red = CreateSolidBrush(kRed);
    for (Canvas *c : {&ellipse, &whole, &parts}) {
        SelectObject(c->dc, red);
        SelectObject(c->dc, GetStockObject(NULL_PEN));
    }
    Ellipse(ellipse.dc, 2, 1, 29, 24);
    Pie(whole.dc, 2, 1, 29, 24, 3, 3, 3, 3);
    Pie(parts.dc, 2, 1, 29, 24, 30, 2, 4, 23);
    Pie(parts.dc, 2, 1, 29, 24, 4, 23, 30, 2);
    EXPECT_EQ(whole.Art(), ellipse.Art());
    EXPECT_EQ(parts.Art(), ellipse.Art());

    // With a pen the outline follows the arc and both radials: every pen
    // pixel lies in the drawn quarter, and the quarter's inside is brush.
    Canvas q(21, 21);
    SelectObject(q.dc, red);
    Pie(q.dc, 0, 0, 21, 21, 21, 10, 10, 0);
    int pen = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (GetPixel(q.dc, x, y) == 0) {
                ++pen;
                EXPECT_TRUE(x >= 9 && y <= 11) << x << "," << y;
            }
    EXPECT_GT(pen, 20);
    EXPECT_EQ(GetPixel(q.dc, 14, 6), kRed);
    EXPECT_EQ(Pie(0, 0, 0, 9, 9, 0, 0, 9, 9), FALSE);
    // Huge boxes are clipped, not walked.
    EXPECT_TRUE(Pie(q.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 5, 0));
    for (Canvas *c : {&ellipse, &whole, &parts, &q})
        SelectObject(c->dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(DeviceContext, PaletteIndexColoursComeFromTheTable)
{
    // The first twenty entries are the default palette's.
    PALETTEENTRY defaults[20];
    ASSERT_EQ(GetPaletteEntries(GetDefaultPalette(), 0, 20, defaults), 20u);
    for (UINT i = 0; i < 20; ++i) {
        COLORREF rgb = 0xFFFFFFFF;
        ASSERT_TRUE(PaletteIndexColour(i, &rgb));
        EXPECT_EQ(rgb, RGB(defaults[i].peRed, defaults[i].peGreen, defaults[i].peBlue)) << i;
    }
    // Indexes 1 to 32 (the charts' defaults) are told apart.
    std::vector<COLORREF> seen;
    for (WORD i = 1; i <= 32; ++i) {
        const COLORREF rgb = ColorRefToRgb(PALETTEINDEX(i));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), rgb), 0) << i;
        seen.push_back(rgb);
    }
    // Beyond the table: black, and said so.
    for (WORD i : {WORD(kPaletteIndexColours), WORD(255), WORD(0xFFFF)}) {
        COLORREF rgb = 0xFFFFFF;
        EXPECT_FALSE(PaletteIndexColour(i, &rgb)) << i;
        EXPECT_EQ(rgb, 0u) << i;
        EXPECT_EQ(ColorRefToRgb(PALETTEINDEX(i)), 0u) << i;
    }
    // Other values keep their red, green and blue.
    EXPECT_EQ(ColorRefToRgb(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(ColorRefToRgb(0x02000000u | RGB(1, 2, 3)), RGB(1, 2, 3));

    // Pens, brushes, text and pixels drawn with an index take its colour.
    COLORREF slice = 0;
    PaletteIndexColour(32, &slice);
    Canvas c(6, 2);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(32));
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(13));
    SelectObject(c.dc, brush);
    SelectObject(c.dc, pen);
    Rectangle(c.dc, 0, 0, 3, 2);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 3, 0, 6, 3);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 3, 0), slice);
    EXPECT_EQ(SetPixel(c.dc, 5, 1, PALETTEINDEX(16)), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 1), RGB(0, 0, 255));
    SetTextColor(c.dc, PALETTEINDEX(16));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 255));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST(DeviceContext, DeviceCapsOfTheScreen)
{
    Canvas c(1, 1);
    for (int index : {LOGPIXELSX, LOGPIXELSY, HORZRES, VERTRES, HORZSIZE, VERTSIZE})
        EXPECT_EQ(GetDeviceCaps(c.dc, index), ScreenMetric(index)) << index;
    EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(0, HORZRES), 0);
}

} // namespace
