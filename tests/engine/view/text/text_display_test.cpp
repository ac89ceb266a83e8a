/*
 * Draws texts into a window and judges them by the pixels that arrive there. A test makes a text,
 * fills an attribute record as a layer would, calls TextObjectDisplay on the fixture's context and
 * lets inkOf count one colour, or all that is not white, on the window's surface. windowBox turns
 * the text's stored bound into window pixels to compare with that ink. The view record is shared
 * state: it holds the view, the cached font and the vertex bitmap, which some tests read or change
 * directly.
 */
#include "text_fixture.h"

#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/bitblt.h"
#include "platform/system_colors.h"
#include "platform/window_dc.h"

#include <QImage>
#include <cstdlib>

namespace {

// Written without alpha, because inkOf strips the alpha byte before it compares.
constexpr QRgb kRed = 0xFF0000;

// The box encloses the counted pixels and stays a null rectangle while the count is 0, so tests
// check the count before they rely on the box.
struct Ink {
    int count = 0;
    QRect box;
};

// The pixels of the colour (or, with exact false, every pixel that is not
// white) on the window's surface.
Ink inkOf(HWND window, QRgb colour, bool exact = true)
{
    const QImage image = GetWindowSurface(window);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (exact ? p == colour : p != 0xFFFFFF) {
                ++ink.count;
                // Uniting with a null rectangle gives the other one, so the first pixel found
                // starts the box.
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    return ink;
}

class TextDisplayTest : public TextTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the window whose context is taken here is its own.
        TextTest::SetUp();
        dc = GetDC(window);
        ASSERT_NE(dc, 0u);
    }
    void TearDown() override
    {
        // The context is given back while the base fixture still stands, in the reverse order of
        // SetUp.
        ReleaseDC(window, dc);
        TextTest::TearDown();
    }

    // The window rectangle of the text's bound rectangle.
    QRect windowBox(OBJHANDLE h)
    {
        // This reads the bound stored in the object and computes nothing anew, so it is only as
        // current as the last measurement.
        const MAP_COORDRECT b = data(h).bound;
        RECT r{};
        PM_MapToWindowRect(rec.displayView, &b, &r);
        // Map y grows upwards and window y downwards, so the mapped edges can come out swapped.
        // Building the QRect from two points makes right() and bottom() return exactly the mapped
        // edges, which the vertex bitmap test needs.
        return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                     QPoint(std::max(r.left, r.right), std::max(r.top, r.bottom)));
    }

    // The default fill value means no background: the translucent test draws with it and finds
    // only red blended over white.
    GraphDispl layerColours(COLORREF line, COLORREF fill = 0xFFFFFFFFu)
    {
        GraphDispl a{};
        a.mask = GD_LINECOLOR | GD_FILLCOLOR;
        a.lineColor = line;
        a.fillColor = fill;
        return a;
    }

    HDC dc = 0;
};

TEST_F(TextDisplayTest, DrawsInsideItsRectangle)
{
    // The attributes as the drawing loop asks them of the text: its own
    // colour over the layer's.
    const OBJHANDLE h = makeText("HHH\nHH", {10000, 20000}, 10, 0);
    // The layer's line is blue, so red on the window can come only from the text's own colour.
    GraphDispl a = layerColours(RGB(0, 0, 255));
    SendOBJectMessage(kernel, 0, h, 0, GRM_GETATTRIBUTES, 1, LPARAM(&a));
    ASSERT_EQ(a.lineColor, RGB(255, 0, 0));
    // Green is used neither by the text nor by the layer, so finding it again afterwards shows
    // that the drawing restored the context.
    SetTextColor(dc, RGB(0, 255, 0));
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    const Ink red = inkOf(window, kRed);
    ASSERT_GT(red.count, 50);
    const QRect box = windowBox(h).adjusted(-2, -2, 2, 2);
    EXPECT_TRUE(box.contains(red.box))
        << red.box.x() << "," << red.box.y() << " " << red.box.width() << "x" << red.box.height();
    // Equal counts mean that each pixel that is not white is pure red: no background and no
    // blended edges.
    EXPECT_EQ(inkOf(window, 0xFFFFFF, false).count, red.count) << "transparent background, one colour";
    // One line is 35 pixels high, so red ink taller than that must reach into the second line.
    EXPECT_GT(red.box.height(), 35) << "two lines of 35 pixels";
    EXPECT_EQ(GetTextColor(dc), RGB(0, 255, 0)) << "the context's colours come back";
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
}

TEST_F(TextDisplayTest, OwnColourOnInfoBackgroundUnlessSelectable)
{
    // Colour mode 2 on a layer that cannot be selected: the own colour on
    // the tooltip background. On a selectable layer the attribute record's
    // line colour replaces the own colour.
    const OBJHANDLE h = makeText("HH", {10000, 20000}, 10, 0, 0, 2, RGB(255, 0, 0));
    const OBJHANDLE layer = GetOBJectLayer(kernel, h);
    // The switch is on the layer, not on the text; the same text and the same attribute record are
    // drawn before and after it is changed.
    SendOBJectMessage(kernel, 0, layer, 0, GRM_SETSELECTABLE, 0, 0);
    GraphDispl a = layerColours(RGB(0, 0, 255));
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    const COLORREF info = GetSysColor(COLOR_INFOBK);
    // A COLORREF keeps red in its low byte and a QRgb keeps it in the third, so the colour is put
    // together again channel by channel.
    const Ink background =
        inkOf(window, QRgb(GetRValue(info)) << 16 | QRgb(GetGValue(info)) << 8 | GetBValue(info));
    const Ink red = inkOf(window, kRed);
    EXPECT_GT(red.count, 0);
    EXPECT_TRUE(background.box.contains(red.box)) << "opaque background behind the text";
    EXPECT_EQ(inkOf(window, 0x0000FF).count, 0);

    SendOBJectMessage(kernel, 0, layer, 0, GRM_SETSELECTABLE, 1, 0);
    // Nothing in this test clears the surface between the two drawings, so the check is only that
    // blue now appears.
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    EXPECT_GT(inkOf(window, 0x0000FF).count, 0);
}

TEST_F(TextDisplayTest, LayerColourAndOpaqueFill)
{
    // Colour mode 0 takes both colours from the layer's record, and a real fill colour there turns
    // on the background.
    const OBJHANDLE h = makeText("HH", {10000, 20000}, 10, 0, 0, 0);
    GraphDispl a = layerColours(RGB(255, 0, 0), RGB(0, 0, 0));
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    const Ink black = inkOf(window, 0x000000);
    EXPECT_GT(black.count, 0) << "the fill colour behind the text";
    EXPECT_GT(inkOf(window, kRed).count, 0);
    EXPECT_TRUE(black.box.contains(inkOf(window, kRed).box));
}

TEST_F(TextDisplayTest, RotatedLinesStackAcross)
{
    // Rotation 900 is a quarter turn, so the lines run up the window and the second stands beside
    // the first.
    const OBJHANDLE h = makeText("HHHH\nHHHH", {20000, 5000}, 10, 0, 900);
    GraphDispl a = layerColours(RGB(255, 0, 0));
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    const Ink red = inkOf(window, kRed);
    ASSERT_GT(red.count, 0);
    EXPECT_GT(red.box.height(), red.box.width()) << "runs up";
    EXPECT_TRUE(windowBox(h).adjusted(-3, -3, 3, 3).contains(red.box));
    // A single line is about 35 pixels across when turned, so more than 50 needs both lines.
    EXPECT_GT(red.box.width(), 50) << "two lines side by side";
}

TEST_F(TextDisplayTest, TinyScreenTextIsMeasuredButNotDrawn)
{
    const OBJHANDLE h = makeText("HH", {10000, 20000}, 2, TEXT_LOCK_SCREEN);
    TextObjectData d = data(h);
    // The bound is emptied first, so the height of 200 found below must have been written by the
    // display call.
    d.bound = {0, 0, 0, 0};
    store(h, d);
    GraphDispl a = layerColours(0);
    // The result is 0 because nothing was drawn, yet the bound has been measured again. A caller
    // cannot take 0 to mean that the object is unchanged.
    EXPECT_EQ(TextObjectDisplay(window, dc, h, TEXT_DISPLAY_MARKS, &a, 0), 0);
    EXPECT_EQ(inkOf(window, 0xFFFFFF, false).count, 0) << "no text and no marks";
    EXPECT_EQ(data(h).bound.y2 - data(h).bound.y1, 200) << "2 pixels of 100 map units";
    EXPECT_EQ(TextObjectDisplay(window, 0, h, 0, &a, 0), 0) << "no context";
}

TEST_F(TextDisplayTest, TranslucentLayerBlendsTheColour)
{
    const OBJHANDLE h = makeText("HHH", {10000, 20000}, 10, 0, 0, 2);
    GraphDispl a = layerColours(RGB(255, 0, 0));
    // Transparency 50 gives opacity 127. Red over white then keeps red at 255, while green falls
    // to 255 * (255 - 127) / 255 = 128.
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 50), 1);
    const Ink any = inkOf(window, 0xFFFFFF, false);
    ASSERT_GT(any.count, 0);
    const QImage image = GetWindowSurface(window);
    int blended = 0;
    for (int y = any.box.top(); y <= any.box.bottom(); ++y)
        for (int x = any.box.left(); x <= any.box.right(); ++x) {
            const QRgb q = image.pixel(x, y);
            // White pixels inside the box are gaps between the strokes and say nothing about the
            // blend.
            if ((q & 0xFFFFFF) == 0xFFFFFF)
                continue;
            ASSERT_EQ(qRed(q), 255) << "red over white, no background";
            EXPECT_NEAR(qGreen(q), 128, 2);
            ++blended;
        }
    EXPECT_GT(blended, 0);
}

TEST(TextOpacity, ComesFromTheLayerTransparencyAndWraps)
{
    struct Case {
        int transparency, opacity;
    };
    // The values fit 255 * (100 - t) / 100, cut toward zero and kept to 8 bits. For t = 1 that is
    // 252.45, so 252; for 150 it is -127, which wraps to 129; for -20 it is 306, which wraps to
    // 50.
    for (const Case c : {Case{0, 255}, Case{1, 252}, Case{50, 127}, Case{100, 0}, Case{150, 129},
                         Case{200, 1}, Case{-20, 50}})
        EXPECT_EQ(TextOpacityFromTransparency(c.transparency), c.opacity) << c.transparency;
}

// The view record holds a single font. Asking for the same description returns it, and asking for
// another deletes it, so a font handle must not be kept across a request for a different text.
TEST_F(TextDisplayTest, FontCacheKeepsOneFontPerDescription)
{
    const OBJHANDLE a = makeText("a", {0, 0}, 10, 0);
    const OBJHANDLE b = makeText("b", {0, 0}, 10, 0);
    const OBJHANDLE turned = makeText("c", {0, 0}, 10, 0, 450);
    const HFONT first = TextObjectFontGet(window, TextObjectLock(kernel, a));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(rec.textFont, first);
    EXPECT_EQ(TextObjectFontGet(window, TextObjectLock(kernel, b)), first) << "same description";
    const HFONT second = TextObjectFontGet(window, TextObjectLock(kernel, turned));
    EXPECT_NE(second, first);
    // A type of 0 is the answer for a handle that no longer names a drawing object.
    EXPECT_EQ(GetObjectType(first), 0u) << "the replaced font is deleted";
    EXPECT_EQ(rec.textFont, second);
    // The face name compares case-sensitively.
    TextObjectData d = data(b);
    std::strcpy(d.faceName, "arial");
    store(b, d);
    const HFONT third = TextObjectFontGet(window, TextObjectLock(kernel, b));
    EXPECT_NE(third, second);
    LOGFONTA lf{};
    GetObjectA(third, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "arial");
    EXPECT_EQ(lf.lfHeight, 35);
}

TEST_F(TextDisplayTest, LongFaceNameIsCutForTheFont)
{
    const OBJHANDLE h = makeText("a", {0, 0}, 10, 0);
    TextObjectData d = data(h);
    // 63 letters and the terminator fill the text's name field. The font description has room for
    // 32 characters, so 31 letters remain beside its terminator.
    std::memset(d.faceName, 'F', 63);
    d.faceName[63] = 0;
    store(h, d);
    LOGFONTA lf{};
    GetObjectA(TextObjectFontGet(window, TextObjectLock(kernel, h)), sizeof lf, &lf);
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
}

TEST_F(TextDisplayTest, MarksInvertTheCrossAndMarkTheVertexBitmap)
{
    // The marks need both the vertex bitmap and the marker bitmap; without them the checks below
    // would fail for the wrong reason.
    ASSERT_NE(rec.vertexBits, nullptr);
    ASSERT_NE(MarkerBitmap(4), 0u);
    // Centring both ways puts the anchor in the middle of the text, away from the corners, so each
    // mark can be tested by itself.
    const OBJHANDLE h = makeText("HHHHHH", {10000, 20000}, 10, TEXT_ALIGN_HCENTER | TEXT_ALIGN_VCENTER);
    const QRect box = windowBox(h);
    const MAP_COORDPT anchor{10000, 20000};
    POINT w{};
    PM_MapToWindow(rec.displayView, &anchor, &w, 1);
    GraphDispl a = layerColours(RGB(255, 0, 0));
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0, &a, 0), 1);
    const QImage plain = GetWindowSurface(window);
    EXPECT_EQ(VertexBitmapTest(&rec, w.x, w.y), 0) << "no marks without the mode bits";
    // The second drawing puts the same text over itself, so differences from the plain picture
    // come from the marks.
    ASSERT_EQ(TextObjectDisplay(window, dc, h, 0x8, &a, 0), 1);
    const QImage marked = GetWindowSurface(window);
    // The cross, and nothing else of its square, is inverted over what the
    // text left at the anchor.
    for (int y = -3; y < 4; ++y)
        for (int x = -3; x < 4; ++x) {
            const QRgb before = plain.pixel(w.x + x, w.y + y) & 0xFFFFFF;
            const QRgb after = marked.pixel(w.x + x, w.y + y) & 0xFFFFFF;
            // The cross is the two diagonals of a 7 by 7 square: offset (2,-2) is inverted and
            // (2,1) is not. Inverting turns red 0xFF0000 into 0x00FFFF.
            EXPECT_EQ(after, std::abs(x) == std::abs(y) ? before ^ 0xFFFFFF : before) << x << "," << y;
        }
    EXPECT_EQ(VertexBitmapTest(&rec, box.left(), box.top()), 1);
    EXPECT_EQ(VertexBitmapTest(&rec, box.right(), box.bottom()), 1);
    EXPECT_EQ(VertexBitmapTest(&rec, w.x, w.y), 1);
    // Clearing takes the corner bits back.
    const RECT r{box.left(), box.top(), box.right(), box.bottom()};
    // The last argument 1 clears the corner bits instead of setting them. The anchor's bit is no
    // corner of this rectangle and must survive.
    RectCornersToVertexBitmap(window, dc, &r, 1);
    EXPECT_EQ(VertexBitmapTest(&rec, box.left(), box.top()), 0);
    EXPECT_EQ(VertexBitmapTest(&rec, w.x, w.y), 1);
}

// A selected text whose corners and anchor lie at the ends of the window's
// 32-bit range (a view zoomed in near the plane's edge) draws no mark there:
// the marks' places beside them are taken without passing the range.
TEST_F(TextDisplayTest, MarksAtTheEndsOfTheWindowRangeAreLeftOut)
{
    PresentationManager *v = rec.displayView;
    // The rectangle, the scale and its inverse describe one view and are set together: 2 and 0.5
    // must stay reciprocal.
    v->worldRect = {0, -150, 200, 0};
    v->scale = 2;
    v->inverseScale = 0.5;
    const MAP_COORDPT anchors[] = {{INT32_MIN, 0}, {0, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    for (const MAP_COORDPT &at : anchors) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        const OBJHANDLE h = makeText("H", at, 12, TEXT_LOCK_SCREEN | TEXT_ALIGN_RIGHT);
        POINT w{};
        PM_MapToWindow(v, &at, &w, 1);
        // Confirms that the case is really at the limit. At scale 2 an x of INT32_MIN would become
        // -4294967296, which is held at INT32_MIN; a y of INT32_MAX gets there too, because the y
        // axis is turned over.
        ASSERT_TRUE(w.x == INT32_MIN || w.y == INT32_MIN);
        GraphDispl a = layerColours(RGB(255, 0, 0));
        // The text counts as drawn, with result 1, even though none of it and none of its marks
        // reaches the window.
        EXPECT_EQ(TextObjectDisplay(window, dc, h, 0x8, &a, 0), 1);
        EXPECT_EQ(inkOf(window, 0xFFFFFF, false).count, 0) << "nothing lands in the window";
    }
}

TEST_F(TextDisplayTest, BitmapDrawStaysWithinSixteenBitCoordinates)
{
    const HBITMAP square = MarkerBitmap(4);
    ASSERT_NE(square, 0u);
    // SRCINVERT combines the square with the window by exclusive or, so drawing it twice at one
    // place restores the white surface.
    BitmapDraw(dc, square, 7, 7, 10, 10, SRCINVERT);
    const int once = inkOf(window, 0xFFFFFF, false).count;
    EXPECT_GT(once, 0);
    BitmapDraw(dc, square, 7, 7, 10, 10, SRCINVERT);
    EXPECT_EQ(inkOf(window, 0xFFFFFF, false).count, 0) << "inverted twice";
    // The surface is white again at this point, so a single stray pixel from these far places
    // would show in the final count.
    BitmapDraw(dc, square, 7, 7, 32694, 10, SRCINVERT);
    BitmapDraw(dc, square, 7, 7, -32694, 10, SRCINVERT);
    BitmapDraw(dc, square, 7, 7, 10, 32694, SRCINVERT);
    EXPECT_EQ(inkOf(window, 0xFFFFFF, false).count, 0);
}

} // namespace
