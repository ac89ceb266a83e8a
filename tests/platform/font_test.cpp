/*
 * Checks how fonts are created, selected, measured and drawn, mostly by reading pixels back from
 * small canvases. A LOGFONTA from Description becomes a handle, the handle is selected into a
 * canvas's context, and the colours, background mode and alignment set there shape the text that
 * follows. Expected positions mostly come from measuring the same text first, or from Qt drawing
 * the same description, so they follow the metrics of the installed face. A font has to be
 * selected before its text is measured, and swapped out again before it can be deleted.
 */
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/font_object.h"
#include "platform/symbol_font.h"
#include "tests/support/canvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

LOGFONTA Description(LONG height, const char *face = "Arial", LONG escapement = 0)
{
    // Zeroing the whole structure terminates the face name, since at most LF_FACESIZE - 1 bytes
    // are copied, and gives unused bytes a known value for the memcmp of descriptions below.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage &image)
{
    // A null rectangle united with a pixel is that pixel, so an all-white image gives an empty
    // result. QRect's right() and bottom() name the last pixel inside, not the one after it, which
    // the edge checks below rely on.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(Font, CreateAndGetObjectGiveTheDescriptionBack)
{
    LOGFONTA lf = Description(-20, "Times New Roman", 450);
    lf.lfItalic = 1;
    lf.lfCharSet = 204;
    const HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, 0u);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    // Without a buffer the call answers the size that a full description needs.
    EXPECT_EQ(GetObjectA(font, 0, nullptr), int(sizeof(LOGFONTA)));
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(font, sizeof back, &back), int(sizeof back));
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
    // A short buffer gets only what fits; a pen is not a font.
    LONG height = 0;
    // lfHeight is the first member of LOGFONTA, so a buffer of one LONG receives just the height.
    EXPECT_EQ(GetObjectA(font, sizeof height, &height), int(sizeof height));
    EXPECT_EQ(height, -20);
    EXPECT_EQ(GetObjectA(CreatePen(PS_SOLID, 1, 0), sizeof back, &back), 0);
    EXPECT_EQ(CreateFontIndirectA(nullptr), 0u);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), 0);
}

TEST(Font, UnterminatedFaceNameIsCut)
{
    LOGFONTA lf = Description(-12);
    // All LF_FACESIZE bytes are filled and no terminator is left; the last one has to give way to
    // it.
    std::memset(lf.lfFaceName, 'x', LF_FACESIZE);
    LOGFONTA back{};
    GetObjectA(CreateFontIndirectA(&lf), sizeof back, &back);
    EXPECT_EQ(strnlen(back.lfFaceName, LF_FACESIZE), size_t(LF_FACESIZE - 1));
}

TEST(Font, SelectingAFontGivesBackThePreviousAndKeepsItAlive)
{
    Canvas c(10, 10);
    LOGFONTA lf = Description(-30);
    const HFONT font = CreateFontIndirectA(&lf);
    const HGDIOBJ old = SelectObject(c.dc, font);
    // A fresh context holds the system font, and that is what the first selection gives back.
    EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
    EXPECT_FALSE(DeleteObject(font)) << "selected";
    // Selecting the old font releases the new one, so the deletion refused a moment ago now
    // succeeds.
    EXPECT_EQ(SelectObject(c.dc, old), font);
    EXPECT_TRUE(DeleteObject(font));
}

TEST(Font, ExtentFollowsTheHeightKindAndTheText)
{
    Canvas c(4, 4);
    // A negative height is the character height, a positive one the cell.
    for (LONG h : {-40, 40, 64}) {
        LOGFONTA lf = Description(h);
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(c.dc, font);
        SIZE one{}, two{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "Wide", 4, &one));
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "WideWide", 8, &two));
        // Exactly double means that advances simply add up: nothing is gained or lost where the
        // two words join.
        EXPECT_EQ(two.cx, 2 * one.cx) << h;
        EXPECT_EQ(two.cy, one.cy);
        if (h > 0)
            EXPECT_NEAR(one.cy, h, 1) << "cell height";
        else
            EXPECT_GT(one.cy, -h) << "cell above the character height";
        SIZE none{};
        // A text of length 0 has no width but still the full line height.
        EXPECT_TRUE(GetTextExtentPoint32A(c.dc, "", 0, &none));
        EXPECT_EQ(none.cx, 0);
        EXPECT_EQ(none.cy, one.cy);
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
    SIZE s{};
    // A length of -1 is refused here, whereas DrawTextA takes it as "up to the terminator".
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc, "x", -1, &s));
    EXPECT_FALSE(GetTextExtentPoint32A(0, "x", 1, &s));
}

TEST(Font, MeasuresBelongToTheirFontAndStayRightPastTheKeptNumber)
{
    // The same bytes in other sizes and faces (the symbol face decodes them
    // to other characters), measured in turn and again, and after more
    // texts than are kept have been measured.
    const LOGFONTA fonts[] = {Description(-20), Description(-40), Description(-20, "Courier New"),
                              Description(-20, "Wingdings"), Description(20)};
    Canvas c(4, 4);
    // Each measurement makes, selects and deletes its own font, so a right answer cannot depend on
    // one handle staying alive between calls.
    const auto measured = [&](const LOGFONTA &lf, const std::string &text) {
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(c.dc, font);
        SIZE s{};
        EXPECT_TRUE(GetTextExtentPoint32A(c.dc, text.data(), int(text.size()), &s));
        SelectObject(c.dc, old);
        DeleteObject(font);
        return int(s.cx);
    };
    // The expected width comes straight from Qt, without a context. FaceText has to decode the
    // bytes first, because the symbol face turns the same bytes into other characters.
    const auto reference = [](const LOGFONTA &lf, const std::string &text) {
        return QFontMetrics(gdi::ToQFont(lf)).horizontalAdvance(gdi::FaceText(lf, text));
    };
    const std::string texts[] = {"Wide", "lnu", "Wide"};
    for (int round = 0; round < 2; ++round) {
        for (const std::string &text : texts)
            for (const LOGFONTA &lf : fonts)
                EXPECT_EQ(measured(lf, text), reference(lf, text))
                    << lf.lfFaceName << " " << lf.lfHeight << " " << text << " round " << round;
        // Round 0 ends with 10000 different texts, t0 to t9999, so that round 1 repeats its
        // comparisons after them.
        for (int i = 0; i < 10000; ++i)
            measured(fonts[round], "t" + std::to_string(i));
    }
    // These guard the test itself: if the fonts gave equal widths, a measure handed out for the
    // wrong font would go unnoticed.
    EXPECT_NE(reference(fonts[0], "Wide"), reference(fonts[1], "Wide"));
    EXPECT_NE(reference(fonts[0], "lnu"), reference(fonts[3], "lnu"));
}

TEST(Font, BoldAndWidthWidenTheText)
{
    Canvas c(4, 4);
    auto width = [&](LOGFONTA lf) {
        const HFONT f = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(c.dc, f);
        SIZE s{};
        GetTextExtentPoint32A(c.dc, "mmmmmmmmmm", 10, &s);
        SelectObject(c.dc, old);
        DeleteObject(f);
        return s.cx;
    };
    LOGFONTA plain = Description(-30), bold = plain, wide = plain;
    bold.lfWeight = FW_BOLD;
    // lfWidth asks for an average character width in pixels; left at 0, the face keeps its natural
    // proportions.
    wide.lfWidth = 40;
    EXPECT_GT(width(bold), width(plain));
    EXPECT_GT(width(wide), width(plain) * 3 / 2);
}

TEST(Font, TextOutDrawsInTheTextColourWithinTheCell)
{
    Canvas c(200, 60);
    LOGFONTA lf = Description(-30);
    const HFONT font = CreateFontIndirectA(&lf);
    SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    SIZE s{};
    GetTextExtentPoint32A(c.dc, "HELLO", 5, &s);
    ASSERT_TRUE(TextOutA(c.dc, 20, 10, "HELLO", 5));
    const QRect ink = Inked(c.image);
    ASSERT_FALSE(ink.isEmpty());
    // With the default alignment the point is the cell's top-left corner, so the measured extent
    // laid at (20, 10) must hold all the ink.
    EXPECT_TRUE(QRect(20, 10, s.cx, s.cy).contains(ink)) << ink.x() << "," << ink.y();
    EXPECT_GT(ink.width(), s.cx / 2);
    // Only the text colour: no antialiasing, no background.
    for (int y = 0; y < c.image.height(); ++y)
        for (int x = 0; x < c.image.width(); ++x) {
            // QRgb keeps red in the high byte, so the text colour reads 0xFF0000 here, while
            // COLORREF's RGB(255, 0, 0) has it in the low byte.
            const QRgb p = c.image.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0xFFFFFF || p == 0xFF0000) << x << "," << y;
        }
}

TEST(Font, OpaqueBackgroundFillsTheCell)
{
    Canvas c(120, 60);
    LOGFONTA lf = Description(-20);
    SelectObject(c.dc, CreateFontIndirectA(&lf));
    // The background must not be white, or Inked could not tell the filled cell from the canvas.
    SetBkColor(c.dc, RGB(0, 0, 0));
    SetTextColor(c.dc, RGB(255, 0, 0));
    SIZE s{};
    GetTextExtentPoint32A(c.dc, "ab", 2, &s);
    TextOutA(c.dc, 5, 7, "ab", 2);
    EXPECT_EQ(Inked(c.image), QRect(5, 7, s.cx, s.cy));
    EXPECT_EQ(GetPixel(c.dc, 5, 7), RGB(0, 0, 0));
}

TEST(Font, EscapementTurnsTheTextCounterClockwise)
{
    // At 90 degrees the text runs upwards from the point, and the cell's top
    // edge lies on the point's column, the glyphs to its right.
    Canvas c(80, 200);
    // lfEscapement counts tenths of a degree, so 900 is a quarter turn. The text starts at y = 180
    // because it needs the room above.
    LOGFONTA lf = Description(-24, "Arial", 900);
    SelectObject(c.dc, CreateFontIndirectA(&lf));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 20, 180, "HHHHHH", 6);
    const QRect ink = Inked(c.image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), ink.width() * 2) << "runs vertically";
    EXPECT_LE(ink.bottom(), 180);
    EXPECT_LT(ink.top(), 100);
    EXPECT_GE(ink.left(), 20);
}

TEST(Font, TranslucentTextBlendsAndIgnoresTheBackground)
{
    Canvas c(120, 60);
    LOGFONTA lf = Description(-30, "Arial", 900); // the escapement is left aside
    SelectObject(c.dc, CreateFontIndirectA(&lf));
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 255, 0));
    // The angle passed here decides the direction, not the font's 900, so the text must lie flat.
    ASSERT_TRUE(DrawTranslucentRotatedText(c.dc, 10, 10, "MMMM", RGB(0, 0, 0), 128, 0.0));
    const QRect ink = Inked(c.image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.width(), ink.height()) << "horizontal";
    // Half black over white, and nothing of the background colour.
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QRgb p = c.image.pixel(x, y);
            if ((p & 0xFFFFFF) == 0xFFFFFF)
                continue;
            // Black at alpha 128 leaves 127 / 255 of the white, which is 127. Had the green
            // background been drawn, green and red would differ.
            ASSERT_NEAR(qRed(p), 127, 2) << x << "," << y;
            ASSERT_EQ(qGreen(p), qRed(p));
        }
    // Turned by 90 degrees counter-clockwise it runs upwards.
    Canvas d(60, 160);
    SelectObject(d.dc, CreateFontIndirectA(&lf));
    // This angle is in whole degrees, unlike lfEscapement: 90.0 turns the text as far as 900 does
    // there.
    DrawTranslucentRotatedText(d.dc, 10, 150, "MMMM", RGB(0, 0, 0), 255, 90.0);
    const QRect up = Inked(d.image);
    EXPECT_GT(up.height(), up.width());
    EXPECT_LE(up.bottom(), 150);
    // Alpha 0 leaves the image as it was.
    Canvas e(60, 60);
    DrawTranslucentRotatedText(e.dc, 0, 0, "MMMM", RGB(0, 0, 0), 0, 0.0);
    EXPECT_EQ(e.Count(), 0);
}

} // namespace

TEST(Font, WingdingsCodesMapToTheirUnicodeCharacters)
{
    // The last case, 0x41, has no symbol and answers 0; the decoding check below shows that such a
    // code stays the character it was.
    const struct {
        BYTE code;
        char32_t unicode;
    } cases[] = {{0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x52, 0x263C}, {0x8B, 0x24FF}, {0x90, 0x277A},
                 {0xAB, 0x2605}, {0xB1, 0x2316}, {0xF4, 0x21F3}, {0xFE, 0x2611}, {0x41, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(WingdingsToUnicode(c.code), c.unicode) << int(c.code);
    EXPECT_EQ(DecodeFontText("WINGDINGS", "\x6C\x41"), QString::fromUcs4(U"\u25CFA"));
    EXPECT_EQ(DecodeFontText("Arial", "\x6C\xE9"), QString::fromUcs4(U"l\u00E9"));
}

TEST(Font, AWingdingsMarkerDrawsItsSymbolAndKeepsItsFaceName)
{
    Canvas c(80, 80);
    LOGFONTA lf = Description(-40, "Wingdings");
    const HFONT font = CreateFontIndirectA(&lf);
    LOGFONTA back{};
    GetObjectA(font, sizeof back, &back);
    // The description keeps the name that was asked for, even though another family draws the
    // symbols.
    EXPECT_STREQ(back.lfFaceName, "Wingdings");
    SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    // Code $6C is the filled circle: as wide as it is high and solid in its
    // middle, where the letter "l" of a text face would be a thin stroke.
    ASSERT_TRUE(TextOutA(c.dc, 10, 10, "\x6C", 1));
    const QRect ink = Inked(c.image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 10);
    EXPECT_NEAR(ink.width(), ink.height(), 2);
    EXPECT_EQ(c.image.pixel(ink.center()) & 0xFFFFFF, 0u);
    // A quarter of the width from the centre is half the radius of a circle, so this pixel must be
    // black too.
    EXPECT_EQ(c.image.pixel(ink.center() + QPoint(ink.width() / 4, 0)) & 0xFFFFFF, 0u);
}

TEST(Font, TextAlignPlacesThePointOnTheText)
{
    Canvas c(240, 80);
    LOGFONTA lf = Description(-24);
    SelectObject(c.dc, CreateFontIndirectA(&lf));
    SetBkMode(c.dc, TRANSPARENT);
    SIZE s{};
    GetTextExtentPoint32A(c.dc, "HHH", 3, &s);
    EXPECT_EQ(GetTextAlign(c.dc), TA_LEFT | TA_TOP);
    const struct {
        UINT align;
        int cellLeft, cellTop; // where the cell must lie for the point (120, 40)
    } cases[] = {
        {TA_LEFT | TA_TOP, 120, 40},
        {TA_CENTER | TA_TOP, 120 - s.cx / 2, 40},
        {TA_RIGHT | TA_TOP, 120 - s.cx, 40},
        {TA_LEFT | TA_BOTTOM, 120, 40 - s.cy},
    };
    for (const auto &k : cases) {
        // The canvas is shared by all cases, so the ink of the one before has to go first.
        c.image.fill(0xFFFFFFFFu);
        SetTextAlign(c.dc, k.align);
        ASSERT_TRUE(TextOutA(c.dc, 120, 40, "HHH", 3));
        const QRect ink = Inked(c.image);
        ASSERT_FALSE(ink.isEmpty()) << k.align;
        EXPECT_TRUE(QRect(k.cellLeft, k.cellTop, s.cx, s.cy).contains(ink)) << k.align;
        EXPECT_GT(ink.width(), s.cx / 2) << k.align;
    }
    // On the baseline, capitals end at the point's row.
    c.image.fill(0xFFFFFFFFu);
    SetTextAlign(c.dc, TA_BASELINE);
    TextOutA(c.dc, 120, 40, "HHH", 3);
    // The baseline lies between rows: with the point at y = 40, letters without descenders have
    // their last pixels in row 39.
    EXPECT_EQ(Inked(c.image).bottom(), 39);
    // Each call answers the previous alignment; unknown bits are refused
    // and change nothing.
    EXPECT_EQ(SetTextAlign(c.dc, TA_CENTER), TA_BASELINE);
    // 4 and 16 are single bits out of TA_CENTER (6) and TA_BASELINE (24) and name no alignment by
    // themselves.
    for (UINT bad : {1u, 4u, 16u, 0x100u})
        EXPECT_EQ(SetTextAlign(c.dc, bad), GDI_TEXTALIGN_ERROR) << bad;
    EXPECT_EQ(GetTextAlign(c.dc), TA_CENTER);
    EXPECT_EQ(SetTextAlign(0, TA_LEFT), GDI_TEXTALIGN_ERROR);
}

// The text as Qt's painter draws it with the font of the description (one-
// bit glyphs) at the cell's top-left corner, clipped to clip when given.
QImage PainterText(const LOGFONTA &lf, const char *text, QPoint cell, QSize size, COLORREF colour,
                   QRect clip = {})
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, so without this the comparison would read stray pixels.
    image.fill(0xFFFFFFFFu);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (!clip.isNull())
        p.setClipRect(clip);
    const QFont font = gdi::ToQFont(lf);
    p.setFont(font);
    p.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    // drawText places the baseline, not the top, so the ascent is added to get from the cell's
    // corner down to it.
    p.drawText(cell + QPoint(0, QFontMetrics(font).ascent()), gdi::FaceText(lf, text));
    return image;
}

TEST(Font, TextIsDrawnAsThePainterDrawsItAndAgainFromMemory)
{
    // Faces, sizes and styles, glyphs reaching out of their cells (italic,
    // descenders), a cell partly outside the image, and one drawn twice.
    struct Case {
        LONG height;
        const char *face;
        LONG weight;
        BYTE italic, underline;
        const char *text;
        QPoint at;
    };
    const Case cases[] = {
        {-6, "Arial", FW_NORMAL, 0, 0, "12", {5, 5}},
        {-13, "Times New Roman", FW_BOLD, 0, 0, "gyp Qj", {3, 2}},
        {-17, "Courier New", FW_NORMAL, 255, 1, "fly /|", {-7, 30}},
        {20, "Arial", FW_NORMAL, 255, 0, "Wide", {100, 50}},
        {-6, "Arial", FW_NORMAL, 0, 0, "12", {40, 60}},
    };
    const COLORREF colour = RGB(20, 120, 200);
    // The last case repeats the first one's font and text at another point, so whatever is kept
    // from the first drawing must not hold its position.
    for (const Case &k : cases) {
        LOGFONTA lf = Description(k.height, k.face);
        lf.lfWeight = k.weight;
        lf.lfItalic = k.italic;
        lf.lfUnderline = k.underline;
        Canvas c(120, 70);
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextColor(c.dc, colour);
        EXPECT_TRUE(TextOutA(c.dc, k.at.x(), k.at.y(), k.text, int(std::strlen(k.text))));
        const QImage expected = PainterText(lf, k.text, k.at, c.image.size(), colour);
        EXPECT_EQ(c.image, expected) << k.face << " " << k.text;
        // Two blank images would be equal as well, so the expected one must show ink.
        EXPECT_FALSE(Inked(expected).isEmpty()) << k.text;
        // DrawTextA within a rectangle that cuts the text: the painter's clip.
        c.image.fill(0xFFFFFFFFu);
        SIZE extent{};
        GetTextExtentPoint32A(c.dc, k.text, int(std::strlen(k.text)), &extent);
        // The cut falls at half the text's width. RECT leaves out its right and bottom edges while
        // a QRect built from two points includes both, hence the - 1 in the expected clip.
        RECT cut{k.at.x(), k.at.y(), k.at.x() + extent.cx / 2, k.at.y() + extent.cy};
        DrawTextA(c.dc, k.text, -1, &cut, 0);
        EXPECT_EQ(c.image,
                  PainterText(lf, k.text, k.at, c.image.size(), colour,
                              QRect(QPoint(cut.left, cut.top), QPoint(cut.right - 1, cut.bottom - 1))))
            << k.face << " " << k.text << " cut";
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
}

TEST(Font, DrawTextMeasuresAndDrawsIntoItsRectangle)
{
    Canvas c(200, 100);
    LOGFONTA lf = Description(-20);
    SelectObject(c.dc, CreateFontIndirectA(&lf));
    SetBkMode(c.dc, TRANSPARENT);
    SIZE s{};
    GetTextExtentPoint32A(c.dc, "Wide", 4, &s);

    // Measuring draws nothing and sets the right and bottom.
    RECT r{30, 20, 0, 0};
    EXPECT_EQ(DrawTextA(c.dc, "Wide", -1, &r, DT_CALCRECT), s.cy);
    EXPECT_EQ(r.right, 30 + s.cx);
    EXPECT_EQ(r.bottom, 20 + s.cy);
    EXPECT_TRUE(Inked(c.image).isEmpty());
    // Lines break at new lines; the widest line gives the width.
    RECT two{0, 0, 0, 0};
    // The carriage return and line feed together make one break: two would give a height of three
    // lines.
    EXPECT_EQ(DrawTextA(c.dc, "Wide\r\nW", -1, &two, DT_CALCRECT), 2 * s.cy);
    EXPECT_EQ(two.right, s.cx);
    // As a single line, the text is not broken at the new line, so the height is that of one line.
    EXPECT_EQ(DrawTextA(c.dc, "Wide\nW", -1, &two, DT_CALCRECT | DT_SINGLELINE), s.cy);

    // Without flags the text sits at the rectangle's top left.
    EXPECT_EQ(DrawTextA(c.dc, "Wide", 4, &r, 0), s.cy);
    QRect ink = Inked(c.image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(30, 20, s.cx, s.cy).contains(ink));
    EXPECT_LT(ink.left(), 30 + s.cx / 4);

    // Centred, right and vertically centred single lines.
    const struct {
        UINT format;
        // The box is 180 wide and 80 high, so centring leaves (180 - cx) / 2 at the left and (80 -
        // cy) / 2 above.
        QRect cell; // where the text's cell must lie within the box (10, 10)-(190, 90)
    } cases[] = {
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         QRect(10 + (180 - s.cx) / 2, 10 + (80 - s.cy) / 2, s.cx, s.cy)},
        {DT_SINGLELINE | DT_RIGHT, QRect(190 - s.cx, 10, s.cx, s.cy)},
        {DT_SINGLELINE | DT_BOTTOM, QRect(10, 90 - s.cy, s.cx, s.cy)},
    };
    for (const auto &k : cases) {
        c.image.fill(0xFFFFFFFFu);
        RECT box{10, 10, 190, 90};
        DrawTextA(c.dc, "Wide", 4, &box, k.format);
        ink = Inked(c.image);
        ASSERT_FALSE(ink.isEmpty()) << k.format;
        EXPECT_TRUE(k.cell.contains(ink)) << k.format;
    }

    // The rectangle clips, unless told not to.
    c.image.fill(0xFFFFFFFFu);
    RECT narrow{10, 10, 10 + s.cx / 2, 10 + s.cy};
    DrawTextA(c.dc, "Wide", 4, &narrow, 0);
    // The right edge itself is outside, so the last inked column must be smaller than it; with
    // DT_NOCLIP below, the same text has to reach it or pass it.
    EXPECT_LT(Inked(c.image).right(), 10 + s.cx / 2);
    c.image.fill(0xFFFFFFFFu);
    DrawTextA(c.dc, "Wide", 4, &narrow, DT_NOCLIP);
    EXPECT_GE(Inked(c.image).right(), 10 + s.cx / 2);

    // Bad calls draw nothing and answer 0.
    c.image.fill(0xFFFFFFFFu);
    RECT any{0, 0, 200, 100};
    EXPECT_EQ(DrawTextA(c.dc, "Wide", 4, nullptr, 0), 0);
    // Of the negative lengths tried here, -1 reads up to the terminator and -2 is refused.
    EXPECT_EQ(DrawTextA(c.dc, "Wide", -2, &any, 0), 0);
    EXPECT_EQ(DrawTextA(c.dc, nullptr, -1, &any, 0), 0);
    EXPECT_EQ(DrawTextA(c.dc, "Wide", 4, &any, 0x10), 0); // word breaks are not offered
    EXPECT_EQ(DrawTextA(0, "Wide", 4, &any, 0), 0);
    EXPECT_TRUE(Inked(c.image).isEmpty());
    // The refused calls must not write to the rectangle either.
    EXPECT_EQ(any.right, 200);
}

TEST(Font, FacesAreDrawnByTheirFreeSubstitutes)
{
    const struct {
        const char *face;
        const char *drawnBy;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"ARIAL", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Wingdings", "Symbola"},
        {"Liberation Serif", "Liberation Serif"},
        {"No Such Face At All", "Liberation Sans"},
        {"", "Liberation Sans"},
    };
    // Names are matched without regard to case, a substitute's own name stands for itself, and an
    // unknown face falls back to Liberation Sans.
    for (const auto &k : cases) {
        EXPECT_EQ(DrawingFamily(k.face), QString::fromLatin1(k.drawnBy)) << k.face;
        // The substitute is installed, so Qt draws with it.
        LOGFONTA lf = Description(-20, k.face);
        // QFontInfo reports the font that Qt really found rather than the one requested, so this
        // needs the Liberation families and Symbola to be installed.
        EXPECT_EQ(QFontInfo(gdi::ToQFont(lf)).family(), QString::fromLatin1(k.drawnBy)) << k.face;
    }
}
