// Regions combined by CombineRgn, and regions as the clip of raster
// contexts: every drawing call keeps to the clip, pixel for pixel.
#include "platform/alpha_fill.h"
#include "platform/bitblt.h"
#include "platform/dc.h"
#include "platform/dc_pixels.h"
#include "platform/font.h"
#include "platform/region.h"
#include "platform/stretch_dib.h"
#include "tests/support/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Which pixels of a w x h surface the region holds, as rows of '#' and '.'.
std::string RegionArt(HRGN region, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            s += PtInRegion(region, x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(Regions, CombineModesByTheirPixels)
{
    // A = (0,0)-(6,4), B = (3,2)-(8,6), on an 8 x 6 surface.
    struct Case {
        int mode;
        int kind;
        std::string art;
    };
    const Case cases[] = {
        {RGN_OR, COMPLEXREGION,
         Rows({"######..", "######..", "########", "########", "...#####", "...#####"})},
        {RGN_AND, COMPLEXREGION,
         Rows({"........", "........", "...###..", "...###..", "........", "........"})},
        {RGN_XOR, COMPLEXREGION,
         Rows({"######..", "######..", "###...##", "###...##", "...#####", "...#####"})},
        {RGN_DIFF, COMPLEXREGION,
         Rows({"######..", "######..", "###.....", "###.....", "........", "........"})},
        {RGN_COPY, SIMPLEREGION,
         Rows({"######..", "######..", "######..", "######..", "........", "........"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const HRGN a = CreateRectRgn(0, 0, 6, 4), b = CreateRectRgn(3, 2, 8, 6);
        const HRGN dest = CreateRectRgn(0, 0, 1, 1);
        EXPECT_EQ(CombineRgn(dest, a, b, c.mode), c.kind);
        // The result stands on its own: the sources may go.
        DeleteObject(a);
        DeleteObject(b);
        EXPECT_EQ(RegionArt(dest, 8, 6), c.art);
        // Painting gives the same pixels as the point test.
        Canvas canvas(8, 6);
        SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(PaintRgn(canvas.dc, dest));
        EXPECT_EQ(canvas.Art(), c.art);
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(dest);
    }
}

TEST(Regions, UnionsOfManyPolygonsHoldEachOfThemAndNothingBetween)
{
    // Forty small squares joined one after another into one region, as the
    // blanking of many area polygons is: every square's pixels, nothing
    // between them.
    HRGN joined = 0;
    for (int k = 0; k < 40; ++k) {
        const POINT square[] = {{k * 5, 0}, {k * 5 + 3, 0}, {k * 5 + 3, 3}, {k * 5, 3}};
        const HRGN one = CreatePolygonRgn(square, 4, WINDING);
        if (!joined) {
            joined = one;
            continue;
        }
        EXPECT_EQ(CombineRgn(joined, joined, one, RGN_OR), COMPLEXREGION);
        DeleteObject(one);
    }
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(PtInRegion(joined, x, 1), x % 5 < 3) << x;
    EXPECT_FALSE(PtInRegion(joined, 1, 3));
    EXPECT_FALSE(PtInRegion(joined, 198, 1)) << "the last square ends at 197";
    DeleteObject(joined);
}

TEST(Regions, BadHandlesAndModesLeaveTheDestinationAsItWas)
{
    const HRGN a = CreateRectRgn(0, 0, 2, 2), dest = CreateRectRgn(4, 4, 6, 6);
    EXPECT_EQ(CombineRgn(dest, a, 0, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(dest, a, a, 9), RGN_ERROR);
    EXPECT_EQ(CombineRgn(0, a, a, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(dest, 0, a, RGN_COPY), RGN_ERROR);
    EXPECT_TRUE(PtInRegion(dest, 5, 5));
    EXPECT_FALSE(PtInRegion(dest, 1, 1));
    EXPECT_FALSE(PtInRegion(0, 1, 1));
    // Copying needs no second region.
    EXPECT_EQ(CombineRgn(dest, a, 0, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(dest, 1, 1));
    DeleteObject(a);
    DeleteObject(dest);
}

// --- Clip regions on raster contexts ---

// The clip of the drawing tests: two triangles joined, a gap between them.
HRGN TwoTriangles()
{
    const POINT left[] = {{0, 0}, {14, 0}, {0, 20}}, right[] = {{26, 20}, {40, 20}, {40, 0}};
    const HRGN a = CreatePolygonRgn(left, 3, WINDING), b = CreatePolygonRgn(right, 3, WINDING);
    CombineRgn(a, a, b, RGN_OR);
    DeleteObject(b);
    return a;
}

// Rows of large letters over the whole canvas, in both ways of drawing
// text: the transparent background's and the opaque one's.
void DrawText(HDC dc, int mode)
{
    LOGFONTA f{};
    f.lfHeight = -18;
    std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "DejaVu Sans");
    const HFONT font = CreateFontIndirectA(&f);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, mode);
    SetBkColor(dc, RGB(0, 0, 0));
    for (int y = -6; y < 20; y += 8) {
        TextOutA(dc, 0, y, "MMMMMM", 6);
        RECT r{0, y + 4, 40, y + 24};
        DrawTextA(dc, "MMMMMM", -1, &r, DT_LEFT);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

// Each drawing call of the raster contexts, over the whole 40 x 20 canvas.
struct Drawing {
    const char *name;
    std::function<void(HDC)> draw;
};

std::vector<Drawing> Drawings()
{
    return {
        {"Rectangle",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             Rectangle(dc, -1, -1, 41, 21);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
         }},
        {"hatched Polygon",
         [](HDC dc) {
             const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
             SelectObject(dc, hatch);
             const POINT all[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
             Polygon(dc, all, 4);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
             DeleteObject(hatch);
         }},
        {"one-pixel lines",
         [](HDC dc) {
             for (int y = 0; y < 20; ++y) {
                 MoveToEx(dc, 0, y, nullptr);
                 LineTo(dc, 40, y);
             }
         }},
        {"wide lines",
         [](HDC dc) {
             const HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
             SelectObject(dc, wide);
             for (int y = 0; y < 20; y += 4) {
                 MoveToEx(dc, 0, y, nullptr);
                 LineTo(dc, 40, y);
             }
             SelectObject(dc, GetStockObject(BLACK_PEN));
             DeleteObject(wide);
         }},
        {"SetPixel",
         [](HDC dc) {
             for (int y = 0; y < 20; ++y)
                 for (int x = 0; x < 40; ++x)
                     SetPixel(dc, x, y, RGB(0, 0, 0));
         }},
        {"translucent fill",
         [](HDC dc) {
             const POINT all[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
             FillPolygonAlpha(dc, all, 4, RGB(0, 0, 0), 200);
         }},
        {"PaintRgn",
         [](HDC dc) {
             const HRGN all = CreateRectRgn(0, 0, 40, 20);
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             PaintRgn(dc, all);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
             DeleteObject(all);
         }},
        {"BitBlt",
         [](HDC dc) {
             QImage black(40, 20, QImage::Format_RGB32);
             black.fill(0xFF000000u);
             const HDC source = CreateImageDC(&black);
             BitBlt(dc, 0, 0, 40, 20, source, 0, 0, SRCCOPY);
             DeleteDC(source);
         }},
        {"StretchDIBits",
         [](HDC dc) {
             BITMAPINFO info{};
             info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
             const uint32_t black[4] = {0, 0, 0, 0};
             StretchDIBits(dc, 0, 0, 40, 20, 0, 0, 2, 2, black, &info, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"SetPixels",
         [](HDC dc) {
             std::vector<POINT> all;
             for (int y = 0; y < 20; ++y)
                 for (int x = 0; x < 40; ++x)
                     all.push_back(POINT{x, y});
             SetPixels(dc, all.data(), int(all.size()), RGB(0, 0, 0));
         }},
        {"text on its background", [](HDC dc) { DrawText(dc, OPAQUE); }},
        {"text alone", [](HDC dc) { DrawText(dc, TRANSPARENT); }},
    };
}

// The pixels that changed and where: inside the clip, outside it.
struct Changed {
    int inside = 0;
    int outside = 0;
};

Changed ChangedPixels(const Canvas &canvas, HRGN clip)
{
    Changed c;
    for (int y = 0; y < canvas.image.height(); ++y)
        for (int x = 0; x < canvas.image.width(); ++x)
            if ((canvas.image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++(PtInRegion(clip, x, y) ? c.inside : c.outside);
    return c;
}

TEST(ClipRegions, EveryDrawingCallKeepsToTheClip)
{
    const HRGN clip = TwoTriangles();
    for (const Drawing &d : Drawings()) {
        SCOPED_TRACE(d.name);
        Canvas canvas(40, 20);
        EXPECT_EQ(SelectClipRgn(canvas.dc, clip), COMPLEXREGION);
        d.draw(canvas.dc);
        const Changed clipped = ChangedPixels(canvas, clip);
        EXPECT_EQ(clipped.outside, 0) << canvas.Art();
        EXPECT_GT(clipped.inside, 20) << canvas.Art();
        // Without the clip the same call reaches the gap too.
        EXPECT_EQ(SelectClipRgn(canvas.dc, 0), NULLREGION);
        d.draw(canvas.dc);
        EXPECT_GT(ChangedPixels(canvas, clip).outside, 20) << canvas.Art();
    }
    DeleteObject(clip);
}

TEST(ClipRegions, TheClipIsACopyThatFollowsTheTargetsSize)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    HRGN clip = TwoTriangles();
    SelectClipRgn(dc, clip);
    // Deleting or changing the region after selecting it changes nothing.
    const HRGN everything = CreateRectRgn(0, 0, 100, 100);
    CombineRgn(clip, everything, 0, RGN_COPY);
    DeleteObject(clip);
    // Read back as it was selected.
    const HRGN read = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, read), 1);
    EXPECT_TRUE(PtInRegion(read, 2, 2));
    EXPECT_FALSE(PtInRegion(read, 20, 10));
    // A larger target: the clip is worked out again at its size.
    image = QImage(80, 40, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 81, 41);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ((image.pixel(x, y) & 0xFFFFFF) == 0, bool(PtInRegion(read, x, y))) << x << "," << y;
    // Bad calls leave the clip as it was.
    EXPECT_EQ(SelectClipRgn(dc, 999999), RGN_ERROR);
    EXPECT_EQ(SelectClipRgn(0, read), RGN_ERROR);
    EXPECT_EQ(GetClipRgn(dc, 999999), -1);
    EXPECT_EQ(GetClipRgn(0, read), -1);
    const HRGN again = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, again), 1);
    EXPECT_FALSE(PtInRegion(again, 20, 10));
    // Without a clip the region given stays as it was.
    SelectClipRgn(dc, 0);
    EXPECT_EQ(GetClipRgn(dc, everything), 0);
    EXPECT_TRUE(PtInRegion(everything, 20, 10));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteDC(dc);
    for (HRGN r : {everything, read, again})
        DeleteObject(r);
}

} // namespace
