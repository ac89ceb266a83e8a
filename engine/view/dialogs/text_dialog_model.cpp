/*
 * Converts between what the text dialogs show and what a text or the settings store: font heights
 * in points or pixels, style and flag bits, typed numbers, and the face name in rich text. The
 * dialog fills its controls from a TextDialogModel, reports changes into its mask and hands the
 * control values back through Accept on OK. DlgText and ReDefTextObj then apply the model, the
 * latter passing on to the selected texts just what the mask names. In the model lfHeight is in
 * points; pixels exist only between FontForDialog and FontDialogClosed.
 */
#include "engine/view/dialogs/text_dialog_model.h"

#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "platform/clipboard.h"
#include "platform/decimal_number.h"
#include "platform/global_memory.h"
#include "platform/hex_digit.h"
#include "platform/leading_number.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kSection = "Text";

// Null both for a window without a record and for a record without settings; the callers treat the
// two alike.
const SettingsRegKey *settingsOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec ? rec->settingsKey : nullptr;
}

} // namespace

// Bytes behind the terminator keep their old content, so compare faces as strings and not as whole
// arrays.
void SetLogFontFace(LOGFONTA &font, std::string_view face)
{
    const size_t n = std::min(face.size(), sizeof font.lfFaceName - 1);
    std::memcpy(font.lfFaceName, face.data(), n);
    font.lfFaceName[n] = 0;
}

// Only a weight of exactly FW_BOLD counts as bold. Bold, italic and underlined gives 2, then 6,
// then 6 | 8 = 14.
int TextStyleFromFont(const LOGFONTA &font)
{
    int style = font.lfWeight == FW_BOLD ? 2 : 0;
    if (font.lfItalic)
        style = style ? 6 : 4;
    if (font.lfUnderline)
        style |= 8;
    if (font.lfStrikeOut)
        style |= 16;
    return style;
}

// Bold and italic are tested as separate bits, so 6 sets both. Weights other than normal and bold
// do not survive a round trip through the style.
void FontFromTextStyle(LOGFONTA &font, int style)
{
    font.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style & 4) ? 1 : 0;
    font.lfUnderline = (style & 8) ? 1 : 0;
    font.lfStrikeOut = (style & 16) ? 1 : 0;
}

// The product is formed in 64 bits so that a large size cannot overflow before the division. 12
// points at 96 dpi give 1152 / 72 = 16, returned as -16.
LONG FontHeightFromPoints(LONG points, int dpi) { return -LONG(int64_t(points) * dpi / 72); }

// Adding 0.5 before the cast rounds a negative height to the nearest point: -16 at 96 dpi gives
// 12.5, cut to 12.
LONG FontPointsFromHeight(LONG height, int dpi)
{
    if (dpi <= 0)
        return 0;
    return LONG(double(height) * -72.0 / dpi + 0.5);
}

LONG FontPointsFromDialog(LONG height, LONG givenPoints, int dpi)
{
    return height == FontHeightFromPoints(givenPoints, dpi) ? givenPoints : FontPointsFromHeight(height, dpi);
}

std::string RtfFaceName(const char *text, size_t length)
{
    const std::string_view all(text ? text : "", text ? length : 0);
    // The block may be larger than its text, so the search ends at the first NUL as well as at the
    // given length.
    const std::string_view rtf = all.substr(0, all.find('\0'));
    const size_t word = rtf.find("fcharset");
    if (word == std::string_view::npos)
        return "Arial";
    // The name follows the character set's number after a blank; word
    // processors put more of the font's description between them (control
    // words such as \fprq2, groups such as {\*\panose ...}), which is no
    // part of the name.
    size_t i = word + std::strlen("fcharset");
    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
        ++i;
    bool separated = false;
    while (i < rtf.size()) {
        if (rtf[i] == ' ') {
            ++i;
            // Without a blank, control word or group after the number there is no proof that a
            // name starts here, and the fallback is returned.
            separated = true;
        } else if (rtf[i] == '\\' && i + 1 < rtf.size() &&
                   std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
            ++i;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                ++i;
            while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i]))))
                ++i;
            separated = true;
        } else if (rtf[i] == '{') {
            // Counts nested braces up to the one that closes the group. An unclosed group runs to
            // the end of the text, which then yields "Arial".
            for (int depth = 0; i < rtf.size(); ++i) {
                depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            if (i < rtf.size())
                ++i;
            separated = true;
        } else {
            // A backslash before a non-letter also ends the skipping, so a name that begins with
            // an escaped character is kept.
            break;
        }
    }
    if (!separated || i >= rtf.size())
        return "Arial"; // no name follows

    // The name runs to the semicolon that ends the font's entry, or to a
    // group that follows it (the alternative name of \falt); characters
    // outside ASCII come as \'hh, the byte of the Windows-1252 text, and
    // the RTF specials as \\, \{ and \}.
    const auto hex = [&](size_t at) { return at < rtf.size() ? HexDigit(rtf[at]) : -1; };
    std::string name;
    while (i < rtf.size() && rtf[i] != ';' && rtf[i] != '{' && rtf[i] != '}') {
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : 0;
        if (rtf[i] == '\\' && next == '\'' && hex(i + 2) >= 0 && hex(i + 3) >= 0) {
            // Two hex digits make one byte: \'e9 becomes 14 * 16 + 9 = 233. An incomplete escape
            // falls through to the last branch and is copied as it stands.
            name += char(hex(i + 2) * 16 + hex(i + 3));
            i += 4;
        } else if (rtf[i] == '\\' && (next == '\\' || next == '{' || next == '}')) {
            name += next;
            i += 2;
        } else {
            name += rtf[i++];
        }
    }
    return name;
}

TextDlgData TextDefaultsRead(HWND window, uint16_t *flags)
{
    TextDlgData d;
    int colour = 0, size = 12, bold = 0, italic = 0, format = 0;
    std::string face = "Arial";
    if (const SettingsRegKey *key = settingsOf(window)) {
        std::string stored;
        if (SettingsStringGet(key, kSection, "FaceName", nullptr, 0, &stored) && !stored.empty())
            face = stored;
        // A size no text holds (none, below, or past the record's 16 bits)
        // is no default: the dialog would show it and the new text take
        // another.
        int storedSize = 0;
        if (key->GetValue(kSection, "Size", &storedSize, 0) && storedSize >= 1 && storedSize <= INT16_MAX)
            size = storedSize;
        key->GetValue(kSection, "Bold", &bold, 0);
        key->GetValue(kSection, "Italic", &italic, 0);
        key->GetValue(kSection, "Color", &colour, 0);
        key->GetValue(kSection, "Format", &format, 0);
    }
    SetLogFontFace(d.font, face);
    // This height is in points, unlike the negative pixels a font dialog works with.
    d.font.lfHeight = size;
    d.font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    d.font.lfItalic = italic ? 1 : 0;
    d.colour = COLORREF(colour);
    // A stored -1 stands for the layer's colour. It also leaves d.colour at CLR_INVALID, which the
    // font dialog recognises as having no colour of its own.
    d.ownColour = colour != -1 ? 1 : 0;
    if (flags)
        *flags = uint16_t(format);
    return d;
}

bool TextDefaultsWrite(HWND window, const TextDlgData &data, uint16_t flags)
{
    const SettingsRegKey *key = settingsOf(window);
    if (!key)
        return true; // a window without settings keeps none
    const char *face = data.font.lfFaceName;
    bool kept = SettingsStringSet(key, kSection, "FaceName",
                                  std::string(face, strnlen(face, sizeof data.font.lfFaceName))) != 0;
    const int style = TextStyleFromFont(data.font);
    const int size = data.font.lfHeight;
    const int bold = (style & 2) ? 1 : 0;
    const int italic = (style & 4) ? 1 : 0;
    // Writing -1 drops the text's colour, and TextDefaultsRead turns it back into ownColour 0.
    const int colour = data.ownColour ? int(data.colour) : -1;
    const int format = flags;
    for (const auto &[name, value] :
         {std::pair{"Size", &size}, std::pair{"Bold", &bold}, std::pair{"Italic", &italic},
          std::pair{"Color", &colour}, std::pair{"Format", &format}})
        kept = key->SetValue(kSection, name, value, 0) != 0 && kept;
    // SetValue stands before && kept in the loop, so an earlier failure does not keep the
    // remaining values from being written.
    return kept;
}

// ---------------------------------------------------------------------------

int TextDialogModel::HorzIndex() const { return (flags & 2) ? 2 : (flags & 1); }

// The higher bit wins when both are set: flags 0x0C select entry 2.
int TextDialogModel::VertIndex() const { return (flags & 8) ? 2 : ((flags & 4) ? 1 : 0); }

// The indexes follow the order of the dialog's list: page, map, screen. Reordering that list would
// change the meaning of the stored bits.
int TextDialogModel::LockIndex() const { return (flags & 0x20) ? 2 : ((flags & 0x10) ? 1 : 0); }

bool TextDialogModel::WholeNumberFieldValid(const std::string &text, int64_t lowest, int64_t highest)
{
    int64_t value = 0;
    return ParseWholeNumber(text, lowest, highest, value);
}

bool TextDialogModel::PositionFieldValid(const std::string &text)
{
    return WholeNumberFieldValid(text, INT32_MIN, INT32_MAX);
}

bool TextDialogModel::DegreesFieldValid(const std::string &text)
{
    // The rotation is kept in tenths of a degree.
    return WholeNumberFieldValid(text, INT32_MIN / 10, INT32_MAX / 10);
}

// Refused text reads as 0, the same as a typed 0, so check DegreesFieldValid first. The limits
// keep the later multiplication by 10 within 32 bits.
int TextDialogModel::DegreesFieldValue(const std::string &text)
{
    int64_t value = 0;
    return ParseWholeNumber(text, INT32_MIN / 10, INT32_MAX / 10, value) ? int(value) : 0;
}

// Rebuilds the flags from zero, so bits outside the three lists are dropped, and a list without a
// selection (-1) counts as entry 0. Selections 1, 2 and 1 give 1 | 8 | 0x10 = 0x19. The change
// mask is left as the dialog's handlers set it.
void TextDialogModel::Accept(const std::string &newText, int horz, int vert, int lock,
                             const std::string &xText, const std::string &yText)
{
    text = newText.substr(0, kTextDialogMaxText);
    uint16_t f = 0;
    f |= horz == 1 ? 1 : horz == 2 ? 2 : 0;
    f |= vert == 1 ? 4 : vert == 2 ? 8 : 0;
    f |= lock == 1 ? 0x10 : lock == 2 ? 0x20 : 0;
    flags = f;
    data.x = PositionFieldValue(xText);
    data.y = PositionFieldValue(yText);
}

int32_t TextDialogModel::PositionFieldValue(const std::string &text)
{
    // A whole number the field takes is read whole, however many blanks or
    // leading zeros it has; other text by the leading number of its first
    // 31 characters (a 32-character buffer), held at the anchor's range.
    int64_t value = 0;
    if (ParseWholeNumber(text, INT32_MIN, INT32_MAX, value))
        return int32_t(value);
    return LeadingNumberHeld<int32_t>(std::string_view(text).substr(0, 31));
}

std::string TextDialogModel::FontLabel() const
{
    char size[24];
    // The longest 32-bit number needs 16 bytes here with its blank, unit and terminator, so 24
    // suffice.
    std::snprintf(size, sizeof size, " %d pt", int(data.font.lfHeight));
    return std::string(data.font.lfFaceName, strnlen(data.font.lfFaceName, sizeof data.font.lfFaceName)) +
           size;
}

// Works on a copy; the model's own height stays in points.
LOGFONTA TextDialogModel::FontForDialog(int dpi) const
{
    LOGFONTA f = data.font;
    f.lfHeight = FontHeightFromPoints(data.font.lfHeight, dpi);
    return f;
}

void TextDialogModel::FontDialogClosed(const LOGFONTA &font, bool ok, COLORREF colour, int ownColour, int dpi)
{
    // The height the dialog was given, back unchanged, is the size the text
    // has.
    const LONG points = FontPointsFromDialog(font.lfHeight, data.font.lfHeight, dpi);
    // The points must be computed before this assignment, because it overwrites the size the
    // dialog was opened with.
    data.font = font;
    data.font.lfFaceName[sizeof data.font.lfFaceName - 1] = 0;
    data.font.lfHeight = points;
    // On a cancel the caller passes the given font back, so the assignments above leave the
    // model's font as it was.
    if (!ok)
        return;
    data.colour = colour;
    data.ownColour = ownColour;
    changeMask |= TEXTDLG_FONT;
}

// Rotation 455 is shown as 45; confirming 45 unedited keeps 455. The mask bit is set even then, so
// that ReDefTextObj gives the first text's rotation to every selected text.
void TextDialogModel::OrientationConfirmed(int degrees, bool edited)
{
    if (edited)
        data.font.lfEscapement = degrees * 10;
    changeMask |= TEXTDLG_ROTATION;
}

// Changes the face alone and sets no mask bit, so a face taken this way is not by itself spread to
// the other selected texts.
bool TextDialogModel::TakeClipboardFace(HWND owner)
{
    if (!OpenClipboard(owner))
        return false;
    const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
    bool read = false;
    if (IsClipboardFormatAvailable(rtf)) {
        if (const HGLOBAL h = GetClipboardData(rtf)) {
            const char *p = static_cast<const char *>(GlobalLock(h));
            if (p) {
                // The name is copied into the font while the block is locked and the clipboard
                // open; the handle belongs to the clipboard and is not freed here.
                SetLogFontFace(data.font, RtfFaceName(p, GlobalSize(h)));
                read = true;
            }
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return read;
}
