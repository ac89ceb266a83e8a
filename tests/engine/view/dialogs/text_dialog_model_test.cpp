#include "engine/view/dialogs/text_dialog_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextDialogModelTest, ListSelectionsFollowTheFlagsWordAndOkRebuildsIt)
{
    struct Case {
        uint16_t flags;
        int horz, vert, lock;
    } cases[] = {
        {0x00, 0, 0, 0}, {0x01, 1, 0, 0}, {0x02, 2, 0, 0}, {0x03, 2, 0, 0}, {0x04, 0, 1, 0},
        {0x08, 0, 2, 0}, {0x10, 0, 0, 1}, {0x20, 0, 0, 2}, {0x35, 1, 1, 2},
    };
    for (const Case &c : cases) {
        TextDialogModel m;
        m.flags = c.flags;
        EXPECT_EQ(m.HorzIndex(), c.horz) << c.flags;
        EXPECT_EQ(m.VertIndex(), c.vert) << c.flags;
        EXPECT_EQ(m.LockIndex(), c.lock) << c.flags;
    }
    TextDialogModel m;
    m.flags = 0xFF00;
    m.Accept("abc", 2, 1, 1, "12abc", "-7");
    EXPECT_EQ(m.flags, 0x16) << "rebuilt from the three selections alone";
    EXPECT_EQ(m.data.x, 12) << "read as atol reads";
    EXPECT_EQ(m.data.y, -7);
    m.Accept(std::string(3000, 'x'), 0, 0, 0, "", "not a number");
    EXPECT_EQ(m.text.size(), kTextDialogMaxText);
    EXPECT_EQ(m.data.x, 0);
    EXPECT_EQ(m.data.y, 0);
    // Past the anchor's 32-bit range the leading number stops at its end
    // instead of keeping its low bits ("4294967301" is not 5).
    const struct {
        const char *text;
        int32_t value;
    } held[] = {{"4294967301x", INT32_MAX}, {"-4294967301x", INT32_MIN}, {"  99999999999 px", INT32_MAX}};
    for (const auto &h : held) {
        m.Accept("abc", 0, 0, 0, h.text, h.text);
        EXPECT_EQ(m.data.x, h.value) << h.text;
    }
}

// The position fields take whole numbers of map units that fit the anchor,
// with blanks around them and a sign; anything else OK refuses.
TEST(TextDialogModelTest, PositionFieldsTakeWholeNumbersThatFitTheAnchor)
{
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"1500", true},         {"-1500", true},       {"+7", true},
        {"  42  ", true},       {"0", true},           {"2147483647", true},
        {"-2147483648", true},  {"2147483648", false}, {"-2147483649", false},
        {"99999999999", false}, {"", false},           {"   ", false},
        {"-", false},           {"abc", false},        {"12o45", false},
        {"12.5", false},        {"1e5", false},        {"1 500", false},
        {"--3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextDialogModel::PositionFieldValid(c.text), c.valid) << '"' << c.text << '"';

    // Degrees are kept as tenths: their whole numbers end ten times sooner.
    const struct {
        const char *text;
        bool valid;
    } degrees[] = {{"45", true},          {"-90", true},        {" 0 ", true},   {"214748364", true},
                   {"214748365", false},  {"-214748364", true}, {"45.5", false}, {"abc", false},
                   {"-214748365", false}, {"", false}};
    for (const auto &c : degrees)
        EXPECT_EQ(TextDialogModel::DegreesFieldValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST(TextDialogModelTest, StylesAndFontsConvertBothWays)
{
    struct Case {
        LONG weight;
        BYTE italic, underline, strike;
        int style;
    } cases[] = {
        {FW_NORMAL, 0, 0, 0, 0}, {FW_BOLD, 0, 0, 0, 2},   {FW_NORMAL, 1, 0, 0, 4},
        {FW_BOLD, 1, 0, 0, 6},   {FW_NORMAL, 0, 1, 0, 8}, {FW_BOLD, 1, 1, 1, 30},
    };
    for (const Case &c : cases) {
        LOGFONTA f{};
        f.lfWeight = c.weight;
        f.lfItalic = c.italic;
        f.lfUnderline = c.underline;
        f.lfStrikeOut = c.strike;
        EXPECT_EQ(TextStyleFromFont(f), c.style);
        LOGFONTA back{};
        FontFromTextStyle(back, c.style);
        EXPECT_EQ(TextStyleFromFont(back), c.style);
    }
    EXPECT_EQ(FontHeightFromPoints(12, 96), -16);
    EXPECT_EQ(FontPointsFromHeight(-16, 96), 12);
    EXPECT_EQ(FontPointsFromHeight(FontHeightFromPoints(11, 96), 96), 11) << "-14 rounds back to 11";
    EXPECT_EQ(FontPointsFromHeight(-16, 0), 0) << "no division by a zero resolution";
}

// A font dialog left on the height it was given hands back the size it was
// opened on at every resolution (11 points at 110 pixels per inch are 16
// pixels, which alone read back as 10 points); another height is read back.
TEST(TextDialogModelTest, FontDialogHeightsKeepTheSizeAtEveryResolution)
{
    for (const int dpi : {72, 96, 110, 120, 125, 144, 150, 168, 192, 220, 300}) {
        for (LONG points = 1; points <= 96; ++points) {
            const LONG height = FontHeightFromPoints(points, dpi);
            EXPECT_EQ(FontPointsFromDialog(height, points, dpi), points)
                << dpi << " dpi, " << points << " pt";
        }
        EXPECT_EQ(FontPointsFromDialog(-dpi / 3, 11, dpi), FontPointsFromHeight(-dpi / 3, dpi)) << dpi;
    }
    EXPECT_EQ(FontPointsFromHeight(FontHeightFromPoints(11, 110), 110), 10) << "the bare round trip shrinks";
    EXPECT_EQ(FontPointsFromDialog(-16, 11, 110), 11);
    EXPECT_EQ(FontPointsFromDialog(-16, 11, 0), 0) << "no division by a zero resolution";
}

TEST(TextDialogModelTest, FaceNamesAreBoundToTheirField)
{
    LOGFONTA f{};
    std::memset(f.lfFaceName, 'z', sizeof f.lfFaceName);
    SetLogFontFace(f, std::string(40, 'A'));
    EXPECT_EQ(std::string(f.lfFaceName), std::string(31, 'A'));
    SetLogFontFace(f, "");
    EXPECT_EQ(std::string(f.lfFaceName), "");
}

TEST(TextDialogModelTest, TheRichTextFaceNameIsReadWithinTheText)
{
    struct Case {
        std::string rtf;
        std::string face;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset2 Wingdings;}}\f0 J})", "Wingdings"},
        {R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial Narrow;}{\f1 Symbol;}}})", "Arial Narrow"},
        {R"({\rtf1 no font table})", "Arial"},
        {R"({\rtf1{\fonttbl{\f0\fcharset0 Cut off here)", "Cut off here"},
        {R"({\rtf1\fcharset0)", "Arial"},
        // Word processors describe the font further before its name.
        {R"({\rtf1{\fonttbl{\f0\froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}}})",
         "Times New Roman"},
        {R"({\rtf1{\fonttbl{\f0\fcharset0 \fprq2 Calibri;}}})", "Calibri"},
        {R"({\rtf1{\fonttbl{\f0\fswiss\fprq2\fcharset0 Liberation Sans;}}})", "Liberation Sans"},
        // An alternative name follows the name in a group of its own; a
        // character outside ASCII comes as the hex of its Windows-1252 byte.
        {R"({\rtf1{\fonttbl{\f0\fmodern\fcharset128\fprq1{\*\panose 02020609040205080304}MS Mincho{\*\falt \'82\'6c\'82\'72};}}})",
         "MS Mincho"},
        {R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Th\'e9orie \'C5;}}})", "Th\xE9orie \xC5"},
        {R"({\rtf1{\fonttbl{\f0\fcharset0 Odd\{Name\};}}})", "Odd{Name}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtfFaceName(c.rtf.data(), c.rtf.size()), c.face) << c.rtf;
    // The scan stops at the given length even without a terminator.
    const std::string rtf = R"(\fcharset0 Garamond;} trailing)";
    EXPECT_EQ(RtfFaceName(rtf.data(), 14), "Gar");
    EXPECT_EQ(RtfFaceName(nullptr, 5), "Arial");
}

TEST(TextDialogModelTest, TheFontDialogTakesTheFontAlwaysAndColoursOnlyOnOk)
{
    TextDialogModel m;
    SetLogFontFace(m.data.font, "Arial");
    m.data.font.lfHeight = 12;
    m.data.colour = RGB(1, 2, 3);
    m.data.ownColour = 1;
    const LOGFONTA given = m.FontForDialog(96);
    EXPECT_EQ(given.lfHeight, -16);
    m.FontDialogClosed(given, false, RGB(9, 9, 9), 0, 96);
    EXPECT_EQ(m.data.font.lfHeight, 12);
    EXPECT_EQ(m.data.colour, RGB(1, 2, 3));
    EXPECT_EQ(m.data.ownColour, 1);
    EXPECT_EQ(m.changeMask, 0);

    LOGFONTA chosen = given;
    SetLogFontFace(chosen, "Courier");
    chosen.lfHeight = -24;
    m.FontDialogClosed(chosen, true, RGB(9, 9, 9), 0, 96);
    EXPECT_EQ(m.data.font.lfHeight, 18);
    EXPECT_EQ(m.FontLabel(), "Courier 18 pt");
    EXPECT_EQ(m.data.colour, RGB(9, 9, 9));
    EXPECT_EQ(m.data.ownColour, 0);
    EXPECT_EQ(m.changeMask, TEXTDLG_FONT);

    m.data.font.lfEscapement = 459;
    EXPECT_EQ(m.OrientationDegrees(), 45);
    m.OrientationConfirmed(m.OrientationDegrees(), false);
    EXPECT_EQ(m.data.font.lfEscapement, 459) << "confirmed as shown: the tenths stay";
    EXPECT_EQ(m.changeMask, TEXTDLG_FONT | TEXTDLG_ROTATION);
    m.OrientationConfirmed(30, true);
    EXPECT_EQ(m.data.font.lfEscapement, 300);
    m.data.font.lfEscapement = -459;
    EXPECT_EQ(m.OrientationDegrees(), -45) << "truncated toward zero";
}

// The font dialog left by Cancel, or confirmed on the height it was given,
// keeps the text's size at every screen resolution, though whole pixels
// hold only some sizes in points; another height is read back in points.
TEST(TextDialogModelTest, TheFontDialogLeftOnItsHeightKeepsTheSize)
{
    for (const int dpi : {72, 96, 100, 110, 120, 133, 144})
        for (LONG size = 1; size <= 40; ++size)
            for (const bool ok : {false, true}) {
                TextDialogModel m;
                m.data.font.lfHeight = size;
                const LOGFONTA given = m.FontForDialog(dpi);
                m.FontDialogClosed(given, ok, RGB(0, 0, 0), 1, dpi);
                EXPECT_EQ(m.data.font.lfHeight, size) << size << " pt at " << dpi << " dpi, ok " << ok;
            }
    TextDialogModel m;
    m.data.font.lfHeight = 11;
    LOGFONTA chosen = m.FontForDialog(110);
    chosen.lfHeight = -31; // another size chosen
    m.FontDialogClosed(chosen, true, RGB(0, 0, 0), 1, 110);
    EXPECT_EQ(m.data.font.lfHeight, 20);
}

} // namespace
