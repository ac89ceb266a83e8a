/*
 * Splits UTF-8 XML held in memory into tokens, one for each call of Next, checking form and
 * resolving namespaces on the way. Next reads the prolog once, then picks a reader by the bytes at
 * pos_; comments and processing instructions are checked and dropped. The scanners move a local
 * pointer, and pos_ follows when a construct is complete. Names, values and text are views into
 * the caller's data, or into reused buffers where something had to be decoded. The stacks open_
 * and bindings_ follow the nesting, and the first fault ends the reading for good.
 */
#include "editor/exchange/xml_pull.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

// Resolve gives this for the prefix "xml" without a declaration; StartTag compares declared values
// with both constants.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Byte classes: a byte of a table stops the fast loop that reads over it.
enum : uint8_t {
    // Each class is a bit of its own, so one lookup serves a byte of several classes: "<" stops
    // text and attribute values but not the loop over CDATA.
    kStopText = 1,
    kStopAttribute = 2,
    kStopChar = 4,
    kNameStart = 8,
    kNameChar = 16,
    kAttributeNameEnd = 32
};

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        // Forbidden control characters and all bytes from 0x80 stop the content loops, so that
        // CheckChar sees them; plain ASCII is passed without a call.
        if (control || c >= 0x80)
            k |= kStopText | kStopAttribute | kStopChar;
        // "]" stops text for the sake of "]]>", and "\r" because line ends are turned into "\n".
        if (c == '<' || c == '&' || c == ']' || c == '\r')
            k |= kStopText;
        // Both quotes stop the loop, as the table cannot know which one opened the value; StartTag
        // steps over the other.
        if (c == '<' || c == '&' || c == '"' || c == '\'' || c == '\t' || c == '\n' || c == '\r')
            k |= kStopAttribute;
        // Bytes from 0x80 are let in provisionally: ScanName then decodes the character and looks
        // it up in kNameRanges.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80)
            k |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            k |= kNameChar;
        // Qt's reader ends an attribute name at these and takes any other
        // character into it.
        if (c == 0 ||
            std::string_view(" \t\r\n&#'\"<>[]=%/;?!^|,()+*").find(char(c)) != std::string_view::npos)
            k |= kAttributeNameEnd;
        t[size_t(c)] = k;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kClass = MakeClasses();

// The cast comes before the indexing because char may be signed, and byte 0xC3 would then be a
// negative index.
inline uint8_t ClassOf(char c) { return kClass[uint8_t(c)]; }

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The code point of the UTF-8 sequence at p: its length, 0 for a damaged
// sequence, -1 for one that the data's end cuts.
int DecodeUtf8(const char *p, const char *e, uint32_t &cp)
{
    const auto b = [&](ptrdiff_t i) { return uint32_t(uint8_t(p[i])); };
    const uint32_t lead = b(0);
    int n;
    // Limits for the second byte alone. They refuse overlong forms (E0 needs at least A0, F0 at
    // least 90) and code points above 0x10FFFF (F4 allows at most 8F).
    uint32_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // Checked before each byte is read, so -1 means that all bytes present fit and more are
        // needed; a wrong byte before the end gives 0.
        if (p + i >= e)
            return -1;
        const uint32_t c = b(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
        // Each following byte adds six bits: C3 A9 starts with 0x03, then (0x03 << 6) | 0x29 gives
        // 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

bool IsXmlChar(uint32_t cp)
{
    // Leaves out the surrogates, U+FFFE, U+FFFF and the control characters other than tab, line
    // feed and carriage return.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The characters beyond ASCII of names, as the character classes of the
// first editions of XML 1.0 (and Qt's reader with them) have them: 1 for
// the letters and ideographs that may start a name, 2 for the digits,
// combining characters and extenders that may follow. Ranges in order.
struct TNameRange {
    uint32_t first;
    // Inclusive; a single character has first equal to last.
    uint32_t last;
    uint8_t kind;
};

constexpr TNameRange kNameRanges[] = {
    {0x00B7, 0x00B7, 2}, {0x00C0, 0x00D6, 1}, {0x00D8, 0x00F6, 1}, {0x00F8, 0x0131, 1}, {0x0134, 0x013E, 1},
    {0x0141, 0x0148, 1}, {0x014A, 0x017E, 1}, {0x0180, 0x01C3, 1}, {0x01CD, 0x01F0, 1}, {0x01F4, 0x01F5, 1},
    {0x01FA, 0x0217, 1}, {0x0250, 0x02A8, 1}, {0x02BB, 0x02C1, 1}, {0x02D0, 0x02D1, 2}, {0x0300, 0x0345, 2},
    {0x0360, 0x0361, 2}, {0x0386, 0x0386, 1}, {0x0387, 0x0387, 2}, {0x0388, 0x038A, 1}, {0x038C, 0x038C, 1},
    {0x038E, 0x03A1, 1}, {0x03A3, 0x03CE, 1}, {0x03D0, 0x03D6, 1}, {0x03DA, 0x03DA, 1}, {0x03DC, 0x03DC, 1},
    {0x03DE, 0x03DE, 1}, {0x03E0, 0x03E0, 1}, {0x03E2, 0x03F3, 1}, {0x0401, 0x040C, 1}, {0x040E, 0x044F, 1},
    {0x0451, 0x045C, 1}, {0x045E, 0x0481, 1}, {0x0483, 0x0486, 2}, {0x0490, 0x04C4, 1}, {0x04C7, 0x04C8, 1},
    {0x04CB, 0x04CC, 1}, {0x04D0, 0x04EB, 1}, {0x04EE, 0x04F5, 1}, {0x04F8, 0x04F9, 1}, {0x0531, 0x0556, 1},
    {0x0559, 0x0559, 1}, {0x0561, 0x0586, 1}, {0x0591, 0x05A1, 2}, {0x05A3, 0x05B9, 2}, {0x05BB, 0x05BD, 2},
    {0x05BF, 0x05BF, 2}, {0x05C1, 0x05C2, 2}, {0x05C4, 0x05C4, 2}, {0x05D0, 0x05EA, 1}, {0x05F0, 0x05F2, 1},
    {0x0621, 0x063A, 1}, {0x0640, 0x0640, 2}, {0x0641, 0x064A, 1}, {0x064B, 0x0652, 2}, {0x0660, 0x0669, 2},
    {0x0670, 0x0670, 2}, {0x0671, 0x06B7, 1}, {0x06BA, 0x06BE, 1}, {0x06C0, 0x06CE, 1}, {0x06D0, 0x06D3, 1},
    {0x06D5, 0x06D5, 1}, {0x06D6, 0x06E4, 2}, {0x06E5, 0x06E6, 1}, {0x06E7, 0x06E8, 2}, {0x06EA, 0x06ED, 2},
    {0x06F0, 0x06F9, 2}, {0x0901, 0x0903, 2}, {0x0905, 0x0939, 1}, {0x093C, 0x093C, 2}, {0x093D, 0x093D, 1},
    {0x093E, 0x094D, 2}, {0x0951, 0x0954, 2}, {0x0958, 0x0961, 1}, {0x0962, 0x0963, 2}, {0x0966, 0x096F, 2},
    {0x0981, 0x0983, 2}, {0x0985, 0x098C, 1}, {0x098F, 0x0990, 1}, {0x0993, 0x09A8, 1}, {0x09AA, 0x09B0, 1},
    {0x09B2, 0x09B2, 1}, {0x09B6, 0x09B9, 1}, {0x09BC, 0x09BC, 2}, {0x09BE, 0x09C4, 2}, {0x09C7, 0x09C8, 2},
    {0x09CB, 0x09CD, 2}, {0x09D7, 0x09D7, 2}, {0x09DC, 0x09DD, 1}, {0x09DF, 0x09E1, 1}, {0x09E2, 0x09E3, 2},
    {0x09E6, 0x09EF, 2}, {0x09F0, 0x09F1, 1}, {0x0A02, 0x0A02, 2}, {0x0A05, 0x0A0A, 1}, {0x0A0F, 0x0A10, 1},
    {0x0A13, 0x0A28, 1}, {0x0A2A, 0x0A30, 1}, {0x0A32, 0x0A33, 1}, {0x0A35, 0x0A36, 1}, {0x0A38, 0x0A39, 1},
    {0x0A3C, 0x0A3C, 2}, {0x0A3E, 0x0A42, 2}, {0x0A47, 0x0A48, 2}, {0x0A4B, 0x0A4D, 2}, {0x0A59, 0x0A5C, 1},
    {0x0A5E, 0x0A5E, 1}, {0x0A66, 0x0A71, 2}, {0x0A72, 0x0A74, 1}, {0x0A81, 0x0A83, 2}, {0x0A85, 0x0A8B, 1},
    {0x0A8D, 0x0A8D, 1}, {0x0A8F, 0x0A91, 1}, {0x0A93, 0x0AA8, 1}, {0x0AAA, 0x0AB0, 1}, {0x0AB2, 0x0AB3, 1},
    {0x0AB5, 0x0AB9, 1}, {0x0ABC, 0x0ABC, 2}, {0x0ABD, 0x0ABD, 1}, {0x0ABE, 0x0AC5, 2}, {0x0AC7, 0x0AC9, 2},
    {0x0ACB, 0x0ACD, 2}, {0x0AE0, 0x0AE0, 1}, {0x0AE6, 0x0AEF, 2}, {0x0B01, 0x0B03, 2}, {0x0B05, 0x0B0C, 1},
    {0x0B0F, 0x0B10, 1}, {0x0B13, 0x0B28, 1}, {0x0B2A, 0x0B30, 1}, {0x0B32, 0x0B33, 1}, {0x0B36, 0x0B39, 1},
    {0x0B3C, 0x0B3C, 2}, {0x0B3D, 0x0B3D, 1}, {0x0B3E, 0x0B43, 2}, {0x0B47, 0x0B48, 2}, {0x0B4B, 0x0B4D, 2},
    {0x0B56, 0x0B57, 2}, {0x0B5C, 0x0B5D, 1}, {0x0B5F, 0x0B61, 1}, {0x0B66, 0x0B6F, 2}, {0x0B82, 0x0B83, 2},
    {0x0B85, 0x0B8A, 1}, {0x0B8E, 0x0B90, 1}, {0x0B92, 0x0B95, 1}, {0x0B99, 0x0B9A, 1}, {0x0B9C, 0x0B9C, 1},
    {0x0B9E, 0x0B9F, 1}, {0x0BA3, 0x0BA4, 1}, {0x0BA8, 0x0BAA, 1}, {0x0BAE, 0x0BB5, 1}, {0x0BB7, 0x0BB9, 1},
    {0x0BBE, 0x0BC2, 2}, {0x0BC6, 0x0BC8, 2}, {0x0BCA, 0x0BCD, 2}, {0x0BD7, 0x0BD7, 2}, {0x0BE7, 0x0BEF, 2},
    {0x0C01, 0x0C03, 2}, {0x0C05, 0x0C0C, 1}, {0x0C0E, 0x0C10, 1}, {0x0C12, 0x0C28, 1}, {0x0C2A, 0x0C33, 1},
    {0x0C35, 0x0C39, 1}, {0x0C3E, 0x0C44, 2}, {0x0C46, 0x0C48, 2}, {0x0C4A, 0x0C4D, 2}, {0x0C55, 0x0C56, 2},
    {0x0C60, 0x0C61, 1}, {0x0C66, 0x0C6F, 2}, {0x0C82, 0x0C83, 2}, {0x0C85, 0x0C8C, 1}, {0x0C8E, 0x0C90, 1},
    {0x0C92, 0x0CA8, 1}, {0x0CAA, 0x0CB3, 1}, {0x0CB5, 0x0CB9, 1}, {0x0CBE, 0x0CC4, 2}, {0x0CC6, 0x0CC8, 2},
    {0x0CCA, 0x0CCD, 2}, {0x0CD5, 0x0CD6, 2}, {0x0CDE, 0x0CDE, 1}, {0x0CE0, 0x0CE1, 1}, {0x0CE6, 0x0CEF, 2},
    {0x0D02, 0x0D03, 2}, {0x0D05, 0x0D0C, 1}, {0x0D0E, 0x0D10, 1}, {0x0D12, 0x0D28, 1}, {0x0D2A, 0x0D39, 1},
    {0x0D3E, 0x0D43, 2}, {0x0D46, 0x0D48, 2}, {0x0D4A, 0x0D4D, 2}, {0x0D57, 0x0D57, 2}, {0x0D60, 0x0D61, 1},
    {0x0D66, 0x0D6F, 2}, {0x0E01, 0x0E2E, 1}, {0x0E30, 0x0E30, 1}, {0x0E31, 0x0E31, 2}, {0x0E32, 0x0E33, 1},
    {0x0E34, 0x0E3A, 2}, {0x0E40, 0x0E45, 1}, {0x0E46, 0x0E4E, 2}, {0x0E50, 0x0E59, 2}, {0x0E81, 0x0E82, 1},
    {0x0E84, 0x0E84, 1}, {0x0E87, 0x0E88, 1}, {0x0E8A, 0x0E8A, 1}, {0x0E8D, 0x0E8D, 1}, {0x0E94, 0x0E97, 1},
    {0x0E99, 0x0E9F, 1}, {0x0EA1, 0x0EA3, 1}, {0x0EA5, 0x0EA5, 1}, {0x0EA7, 0x0EA7, 1}, {0x0EAA, 0x0EAB, 1},
    {0x0EAD, 0x0EAE, 1}, {0x0EB0, 0x0EB0, 1}, {0x0EB1, 0x0EB1, 2}, {0x0EB2, 0x0EB3, 1}, {0x0EB4, 0x0EB9, 2},
    {0x0EBB, 0x0EBC, 2}, {0x0EBD, 0x0EBD, 1}, {0x0EC0, 0x0EC4, 1}, {0x0EC6, 0x0EC6, 2}, {0x0EC8, 0x0ECD, 2},
    {0x0ED0, 0x0ED9, 2}, {0x0F18, 0x0F19, 2}, {0x0F20, 0x0F29, 2}, {0x0F35, 0x0F35, 2}, {0x0F37, 0x0F37, 2},
    {0x0F39, 0x0F39, 2}, {0x0F3E, 0x0F3F, 2}, {0x0F40, 0x0F47, 1}, {0x0F49, 0x0F69, 1}, {0x0F71, 0x0F84, 2},
    {0x0F86, 0x0F8B, 2}, {0x0F90, 0x0F95, 2}, {0x0F97, 0x0F97, 2}, {0x0F99, 0x0FAD, 2}, {0x0FB1, 0x0FB7, 2},
    {0x0FB9, 0x0FB9, 2}, {0x10A0, 0x10C5, 1}, {0x10D0, 0x10F6, 1}, {0x1100, 0x1100, 1}, {0x1102, 0x1103, 1},
    {0x1105, 0x1107, 1}, {0x1109, 0x1109, 1}, {0x110B, 0x110C, 1}, {0x110E, 0x1112, 1}, {0x113C, 0x113C, 1},
    {0x113E, 0x113E, 1}, {0x1140, 0x1140, 1}, {0x114C, 0x114C, 1}, {0x114E, 0x114E, 1}, {0x1150, 0x1150, 1},
    {0x1154, 0x1155, 1}, {0x1159, 0x1159, 1}, {0x115F, 0x1161, 1}, {0x1163, 0x1163, 1}, {0x1165, 0x1165, 1},
    {0x1167, 0x1167, 1}, {0x1169, 0x1169, 1}, {0x116D, 0x116E, 1}, {0x1172, 0x1173, 1}, {0x1175, 0x1175, 1},
    {0x119E, 0x119E, 1}, {0x11A8, 0x11A8, 1}, {0x11AB, 0x11AB, 1}, {0x11AE, 0x11AF, 1}, {0x11B7, 0x11B8, 1},
    {0x11BA, 0x11BA, 1}, {0x11BC, 0x11C2, 1}, {0x11EB, 0x11EB, 1}, {0x11F0, 0x11F0, 1}, {0x11F9, 0x11F9, 1},
    {0x1E00, 0x1E9B, 1}, {0x1EA0, 0x1EF9, 1}, {0x1F00, 0x1F15, 1}, {0x1F18, 0x1F1D, 1}, {0x1F20, 0x1F45, 1},
    {0x1F48, 0x1F4D, 1}, {0x1F50, 0x1F57, 1}, {0x1F59, 0x1F59, 1}, {0x1F5B, 0x1F5B, 1}, {0x1F5D, 0x1F5D, 1},
    {0x1F5F, 0x1F7D, 1}, {0x1F80, 0x1FB4, 1}, {0x1FB6, 0x1FBC, 1}, {0x1FBE, 0x1FBE, 1}, {0x1FC2, 0x1FC4, 1},
    {0x1FC6, 0x1FCC, 1}, {0x1FD0, 0x1FD3, 1}, {0x1FD6, 0x1FDB, 1}, {0x1FE0, 0x1FEC, 1}, {0x1FF2, 0x1FF4, 1},
    {0x1FF6, 0x1FFC, 1}, {0x20D0, 0x20DC, 2}, {0x20E1, 0x20E1, 2}, {0x2126, 0x2126, 1}, {0x212A, 0x212B, 1},
    {0x212E, 0x212E, 1}, {0x2180, 0x2182, 1}, {0x3005, 0x3005, 2}, {0x3007, 0x3007, 1}, {0x3021, 0x3029, 1},
    {0x302A, 0x302F, 2}, {0x3031, 0x3035, 2}, {0x3041, 0x3094, 1}, {0x3099, 0x309A, 2}, {0x309D, 0x309E, 2},
    {0x30A1, 0x30FA, 1}, {0x30FC, 0x30FE, 2}, {0x3105, 0x312C, 1}, {0x4E00, 0x9FA5, 1}, {0xAC00, 0xD7A3, 1},
};

uint8_t NameKind(uint32_t c)
{
    // Finds the first range that starts after c, so only the range before it can hold c; this
    // needs the table sorted and free of overlaps. For 0xD7 that range ends at 0xD6, and the
    // result is 0.
    const auto *r = std::upper_bound(std::begin(kNameRanges), std::end(kNameRanges), c,
                                     [](uint32_t v, const TNameRange &range) { return v < range.first; });
    if (r == std::begin(kNameRanges) || c > (r - 1)->last)
        return 0;
    return (r - 1)->kind;
}

bool IsNameStart(uint32_t c) { return NameKind(c) == 1; }

bool IsNameChar(uint32_t c) { return NameKind(c) != 0; }

// Does not check cp itself; Entity asks IsXmlChar first. 0x20AC takes the third branch and gives
// E2 82 AC.
void AppendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool StartsWith(const char *p, const char *e, std::string_view s)
{
    // The length is compared first so that memcmp stays within the data.
    return size_t(e - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// The data ends inside s's first bytes: a cut, not a fault.
bool CutInside(const char *p, const char *e, std::string_view s)
{
    // With no bytes left this is true for any s that is not empty, so callers treat the bare end
    // of the data as a cut as well.
    return size_t(e - p) < s.size() && std::memcmp(p, s.data(), size_t(e - p)) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, independent of the locale, which is enough for "xml" and the
    // encoding names.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Bounds what a message takes from the document, since names have no length limit here.
std::string Shown(std::string_view name) { return std::string(name.substr(0, 80)); }

} // namespace

// The data is not copied: it must outlive the reader and the views taken from it.
TXmlPullReader::TXmlPullReader(std::string_view data)
    : begin_(data.data()), end_(data.data() + data.size()), pos_(data.data())
{
}

TXmlPullReader::~TXmlPullReader() = default;

// Compares the name as written, prefix included. The pointer leads into attributes_, which the
// next start tag clears, so it must not be kept past that.
const TXmlAttribute *TXmlPullReader::Attribute(std::string_view qualifiedName) const
{
    for (const TXmlAttribute &a : attributes_)
        if (a.QualifiedName == qualifiedName)
            return &a;
    return nullptr;
}

// Compares resolved names, whatever prefix the document uses. An attribute without a prefix has an
// empty namespace, even below a default one, and is found with an empty namespaceUri.
const TXmlAttribute *TXmlPullReader::Attribute(std::string_view namespaceUri, std::string_view name) const
{
    for (const TXmlAttribute &a : attributes_)
        if (a.Name == name && a.NamespaceUri == namespaceUri)
            return &a;
    return nullptr;
}

// Counts from the beginning of the data on each call, so the cost grows with the position. After a
// fault it gives the place of the fault, not where reading stood.
int64_t TXmlPullReader::LineNumber() const
{
    const char *at = faultAt_ ? faultAt_ : pos_;
    int64_t line = 1;
    for (const char *p = begin_; p < at; ++p)
        line += *p == '\n' || (*p == '\r' && (p + 1 == end_ || p[1] != '\n'));
    return line;
}

int64_t TXmlPullReader::ColumnNumber() const
{
    const char *at = faultAt_ ? faultAt_ : pos_;
    const char *start = at;
    while (start > begin_ && start[-1] != '\n' && start[-1] != '\r')
        --start;
    // Columns start at 0 and count UTF-16 units: C3 A9 adds 1, because its second byte is a
    // continuation, and a four-byte character adds 2.
    int64_t column = 0;
    for (const char *p = start; p < at; ++p) {
        const uint8_t c = uint8_t(*p);
        column += (c & 0xC0) != 0x80; // a character of two UTF-16 units counts twice
        column += c >= 0xF0;
    }
    return column;
}

// Keeps the first fault: a caller that fails again on its way out cannot replace the reason or the
// place. The return value lets token methods write "return Fail(...)".
TXmlPullReader::Token TXmlPullReader::Fail(const char *at, std::string reason)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::NotWellFormed;
        faultAt_ = at;
        error_ = std::move(reason);
    }
    return Token::Invalid;
}

// Kept apart from Fail so that truncated data can be told from data that is wrong.
TXmlPullReader::Token TXmlPullReader::Cut(const char *at)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::Premature;
        faultAt_ = at;
        error_ = "the document ends too early";
    }
    return Token::Invalid;
}

// For documents that may be well-formed but that this reader does not take: another encoding or
// XML version, or a DOCTYPE.
TXmlPullReader::Token TXmlPullReader::Unsupported(const char *at, std::string reason)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::Unsupported;
        faultAt_ = at;
        error_ = std::move(reason);
    }
    return Token::Invalid;
}

// Needs p before end_. Moves p past one whole character on success; on false the fault is already
// set, so callers just return.
bool TXmlPullReader::CheckChar(const char *&p)
{
    const uint8_t c = uint8_t(*p);
    if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            Fail(p, "the character " + std::to_string(c) + " is not allowed in XML");
            return false;
        }
        ++p;
        return true;
    }
    uint32_t cp = 0;
    const int n = DecodeUtf8(p, end_, cp);
    if (n < 0) {
        Cut(p);
        return false;
    }
    // Sound UTF-8 is not enough: EF BF BF decodes to U+FFFF, which IsXmlChar refuses.
    if (n == 0 || !IsXmlChar(cp)) {
        Fail(p, "the bytes are not UTF-8 characters that XML allows");
        return false;
    }
    p += n;
    return true;
}

// Leaves p on the first byte after the name. On success that byte exists, so callers may read *p
// without testing for the end.
bool TXmlPullReader::ScanName(const char *&p, std::string_view &name)
{
    const char *start = p;
    bool first = true;
    while (p < end_) {
        const uint8_t k = ClassOf(*p);
        if (!(k & (first ? kNameStart : kNameChar)))
            break;
        if (uint8_t(*p) < 0x80) {
            ++p;
        } else {
            uint32_t cp = 0;
            const int n = DecodeUtf8(p, end_, cp);
            if (n < 0) {
                Cut(p);
                return false;
            }
            if (n == 0 || !(first ? IsNameStart(cp) : IsNameChar(cp))) {
                Fail(p, "a name holds a character that XML names do not allow");
                return false;
            }
            p += n;
        }
        first = false;
    }
    // A name that touches the end may go on in what was cut off, so it is not accepted. Testing
    // this before "first" makes an empty rest a cut and not a missing name.
    if (p == end_) {
        Cut(p);
        return false;
    }
    if (first) {
        Fail(p, "a name was expected");
        return false;
    }
    name = {start, size_t(p - start)};
    return true;
}

// Takes far more than ScanName does, following Qt's reader. It reads *p at once, so the caller
// must have ruled out the end of the data.
bool TXmlPullReader::ScanAttributeName(const char *&p, std::string_view &name)
{
    const char *start = p;
    // Qt's reader starts no name with a control character, a digit, "-" or
    // ".", but one with "^".
    if (uint8_t(*p) < 0x20 || (*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
        Fail(p, "an attribute name was expected");
        return false;
    }
    // "^" is among the bytes that end a name, so a leading one has to be passed before the loop.
    p += *p == '^' ? 1 : 0;
    while (p < end_ && !(ClassOf(*p) & kAttributeNameEnd)) {
        if (uint8_t(*p) < 0x80) {
            ++p;
            continue;
        }
        uint32_t cp = 0;
        const int n = DecodeUtf8(p, end_, cp);
        if (n < 0) {
            Cut(p);
            return false;
        }
        if (n == 0 || (p == start && !IsXmlChar(cp))) {
            Fail(p, "the bytes are not UTF-8 characters that XML allows");
            return false;
        }
        p += n;
    }
    if (p == end_) {
        Cut(p);
        return false;
    }
    // Either the first byte already ended the name, as in a tag with "=" where a name should be,
    // or a zero byte stopped it.
    if (p == start || *p == '\0') {
        Fail(p, "an attribute name was expected");
        return false;
    }
    name = {start, size_t(p - start)};
    return true;
}

// Expects p on "&". On success it appends the character to out and leaves p after the ";"; most
// faults are placed at the "&", where the reference starts.
bool TXmlPullReader::Entity(const char *&p, std::string &out)
{
    const char *amp = p++;
    if (p < end_ && *p == '#') {
        ++p;
        const bool hex = p < end_ && *p == 'x';
        p += hex ? 1 : 0;
        uint32_t cp = 0;
        const char *digits = p;
        for (; p < end_; ++p) {
            const char c = *p;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            // The cap is one above the last code point. It keeps a long row of digits from
            // wrapping round to a legal value, and IsXmlChar then refuses it. "&#x41;" goes 4,
            // then 4 * 16 + 1 = 65, which is "A".
            cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + uint32_t(d), 0x110000);
        }
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (p == digits || *p != ';') {
            Fail(amp, "a character reference is not of the form &#n; or &#xn;");
            return false;
        }
        if (!IsXmlChar(cp)) {
            Fail(amp, "a character reference gives a character that XML does not allow");
            return false;
        }
        ++p;
        // Added as it is, without white space handling: in an attribute value "&#10;" stays a line
        // feed, while a raw line feed becomes a space.
        AppendUtf8(out, cp);
        return true;
    }
    std::string_view name;
    if (!ScanName(p, name))
        return false;
    if (*p != ';') {
        Fail(amp, "an entity reference does not end with \";\"");
        return false;
    }
    ++p;
    // These five are predefined by XML. Others would need a DOCTYPE, which Next refuses, so any
    // other name is an error.
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "apos")
        out += '\'';
    else if (name == "quot")
        out += '"';
    else {
        Fail(amp, "the entity \"" + Shown(name) + "\" is not declared");
        return false;
    }
    return true;
}

// Checks each character passed and leaves p just after the stop string.
bool TXmlPullReader::SkipUntil(std::string_view stop, const char *&p)
{
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopChar) && *p != stop[0])
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p == stop[0]) {
            // The data may end inside the stop string, as with a final "-" of "--"; that is a cut.
            if (CutInside(p, end_, stop)) {
                Cut(end_);
                return false;
            }
            if (StartsWith(p, end_, stop)) {
                p += stop.size();
                return true;
            }
            ++p;
            continue;
        }
        if (!CheckChar(p))
            return false;
    }
}

bool TXmlPullReader::Comment()
{
    // Next has matched the four bytes "<!--". The search is for "--" and not "-->", because XML
    // forbids "--" inside a comment; "--->" therefore fails as well.
    const char *p = pos_ + 4;
    if (!SkipUntil("--", p))
        return false;
    if (p == end_) {
        Cut(p);
        return false;
    }
    if (*p != '>') {
        Fail(p - 2, "\"--\" inside a comment");
        return false;
    }
    pos_ = p + 1;
    return true;
}

bool TXmlPullReader::ProcessingInstruction()
{
    const char *p = pos_ + 2;
    std::string_view target;
    if (!ScanName(p, target))
        return false;
    // A real declaration was consumed by Prolog, so one that arrives here stands too late. The
    // name is reserved in any mix of capitals.
    if (EqualsNoCase(target, "xml")) {
        Fail(pos_, "the XML declaration is not at the start of the document");
        return false;
    }
    if (target.find(':') != std::string_view::npos) {
        Fail(pos_, "a processing instruction's target holds \":\"");
        return false;
    }
    // ScanName left at least one byte here. If that byte is a final "?", it may begin "?>" and
    // counts as a cut.
    if (!StartsWith(p, end_, "?>") && !IsSpace(*p)) {
        if (CutInside(p, end_, "?>")) {
            Cut(end_);
            return false;
        }
        Fail(p, "a processing instruction's target is not followed by white space");
        return false;
    }
    if (!SkipUntil("?>", p))
        return false;
    pos_ = p;
    return true;
}

bool TXmlPullReader::Prolog()
{
    const char *p = pos_;
    // The UTF-8 byte order mark is passed over and is not part of the document.
    if (StartsWith(p, end_, "\xEF\xBB\xBF"))
        p += 3;
    if (end_ - p >= 2) {
        const uint8_t a = uint8_t(p[0]), b = uint8_t(p[1]);
        // The first two pairs are UTF-16 byte order marks. A zero among the first two bytes shows
        // a wider encoding without a mark, as UTF-8 XML holds no zero byte.
        if ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || a == 0 || (a == '<' && b == 0)) {
            Unsupported(p, "the document is not in UTF-8");
            return false;
        }
    }
    pos_ = p;
    // A name character after "<?xml", as in "<?xml-stylesheet", makes it an ordinary processing
    // instruction, which is left at pos_ for Next.
    if (!StartsWith(p, end_, "<?xml") || (end_ - p > 5 && (ClassOf(p[5]) & kNameChar))) {
        // Also catches an empty document, since zero bytes count as cut inside the string.
        if (CutInside(p, end_, "<?xml ")) {
            Cut(end_);
            return false;
        }
        return true;
    }
    p += 5;
    // version, then encoding and standalone when given, in that order.
    static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
    // Index in kNames of the earliest name that may still come; 0 means that the version has not
    // been read.
    size_t next = 0;
    for (;;) {
        const char *ws = p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_ || CutInside(p, end_, "?>")) {
            Cut(end_);
            return false;
        }
        if (StartsWith(p, end_, "?>")) {
            if (next == 0) {
                Fail(p, "the XML declaration has no version");
                return false;
            }
            pos_ = p + 2;
            return true;
        }
        if (p == ws) {
            Fail(p, "white space was expected in the XML declaration");
            return false;
        }
        const char *nameStart = p;
        while (p < end_ && *p >= 'a' && *p <= 'z')
            ++p;
        const std::string_view name(nameStart, size_t(p - nameStart));
        // Passes over optional names that were left out, but not the version, hence next > 0.
        // After the version next is 1; "standalone" differs from "encoding", so next becomes 2 and
        // matches. An "encoding" after "standalone" finds next at 3 and fails.
        while (next < 3 && name != kNames[next] && next > 0)
            ++next;
        if (next == 3 || name != kNames[next]) {
            Fail(nameStart, "the XML declaration holds \"" + Shown(name) + "\" where it was not expected");
            return false;
        }
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p < end_ && *p == '=')
            ++p;
        else if (p < end_) {
            Fail(p, "\"=\" was expected in the XML declaration");
            return false;
        }
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p != '"' && *p != '\'') {
            Fail(p, "a value of the XML declaration is not quoted");
            return false;
        }
        const char quote = *p++;
        const char *value = p;
        while (p < end_ && *p != quote && (uint8_t(*p) >= 0x20 && uint8_t(*p) < 0x80) && *p != '<')
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p != quote) {
            Fail(p, "a value of the XML declaration holds a character it may not");
            return false;
        }
        const std::string_view v(value, size_t(p - value));
        ++p;
        if (next == 0 && v != "1.0") {
            Unsupported(value, "XML version " + Shown(v));
            return false;
        }
        // US-ASCII is a subset of UTF-8, so both can be read byte for byte; nothing here converts
        // another encoding.
        if (next == 1 && !EqualsNoCase(v, "UTF-8") && !EqualsNoCase(v, "US-ASCII")) {
            Unsupported(value, "the encoding " + Shown(v));
            return false;
        }
        if (next == 2 && v != "yes" && v != "no") {
            Fail(value, "standalone is neither \"yes\" nor \"no\"");
            return false;
        }
        ++next;
    }
}

// Splits a qualified name and finds its namespace. Faults are placed at pos_, which is still the
// "<" of the tag, because StartTag moves it last.
bool TXmlPullReader::Resolve(std::string_view qname, bool element, std::string_view &uri,
                             std::string_view &local)
{
    const size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
        local = qname;
        uri = {};
        // The default namespace applies to elements only. The search runs from the innermost
        // binding outwards; xmlns="" is stored with an empty value and so switches an outer
        // default off.
        if (element)
            for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
                if (b->prefix.empty()) {
                    uri = b->uri;
                    break;
                }
        return true;
    }
    const std::string_view prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    if (prefix.empty() || local.empty() || local.find(':') != std::string_view::npos) {
        Fail(pos_, "\"" + Shown(qname) + "\" is not a qualified name");
        return false;
    }
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    // Newest first, so that an inner declaration hides an outer one of the same prefix.
    for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
        if (b->prefix == prefix) {
            uri = b->uri;
            return true;
        }
    Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" is not declared");
    return false;
}

// Works in two passes: the first collects the attributes in raw_, the second resolves names. They
// cannot be joined, because a namespace declaration may stand after the attributes that use its
// prefix.
TXmlPullReader::Token TXmlPullReader::StartTag()
{
    const char *p = pos_ + 1;
    std::string_view qname;
    if (!ScanName(p, qname))
        return Token::Invalid;
    raw_.clear();
    // Number of strings in values_ used by this tag. The strings are reused from tag to tag, so
    // views of decoded values hold only until the next start tag.
    size_t decodedValues = 0;
    bool empty = false;
    for (;;) {
        const char *ws = p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end_)
                return Cut(end_);
            if (p[1] != '>')
                return Fail(p, "\"/\" in a start tag is not followed by \">\"");
            p += 2;
            empty = true;
            break;
        }
        // Comes after the tests for ">" and "/", which need no white space before them; this
        // refuses a tag like <a b="1"c="2">.
        if (p == ws)
            return Fail(p, "white space was expected before an attribute");
        std::string_view name;
        if (!ScanAttributeName(p, name))
            return Token::Invalid;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p != '=')
            return Fail(p, "the attribute \"" + Shown(name) + "\" has no value");
        ++p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p != '"' && *p != '\'')
            return Fail(p, "the value of the attribute \"" + Shown(name) + "\" is not quoted");
        const char quote = *p++;
        const char *value = p;
        // Start of the part not yet copied. While out is null nothing has been copied, and the
        // value can stay a view into the data.
        const char *run = p;
        std::string *out = nullptr;
        int decoded = -1;
        for (;;) {
            while (p < end_ && !(ClassOf(*p) & kStopAttribute))
                ++p;
            if (p == end_)
                return Cut(p);
            const char c = *p;
            if (c == quote)
                break;
            // The other kind of quote, as the closing one was tested just before; it belongs to
            // the value.
            if (c == '"' || c == '\'') {
                ++p;
                continue;
            }
            if (c == '<')
                return Fail(p, "\"<\" in the value of the attribute \"" + Shown(name) + "\"");
            if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
                if (!out) {
                    if (values_.size() <= decodedValues)
                        values_.emplace_back();
                    // Remembered as an index, because values_ may still grow while the later
                    // attributes are read; the view is made in the second pass.
                    decoded = int(decodedValues++);
                    out = &values_[size_t(decoded)];
                    // The first special character copies everything before it, later ones only
                    // what follows run. For "a&amp;b" this stores "a", Entity adds "&", and the
                    // tail "b" is added after the loop.
                    out->assign(value, p);
                } else {
                    out->append(run, p);
                }
                if (c == '&') {
                    if (!Entity(p, *out))
                        return Token::Invalid;
                } else {
                    // White space in a value reads as spaces, a line end as one.
                    *out += ' ';
                    p += (c == '\r' && p + 1 < end_ && p[1] == '\n') ? 2 : 1;
                }
                run = p;
                continue;
            }
            if (!CheckChar(p))
                return Token::Invalid;
        }
        if (out)
            out->append(run, p);
        // A namespace declared twice on one element takes the later
        // value, as Qt's reader has it.
        for (const RawAttribute &a : raw_)
            if (a.qname == name && name != "xmlns" && name.substr(0, 6) != "xmlns:")
                return Fail(value, "the attribute \"" + Shown(name) + "\" is given twice");
        raw_.push_back({name, {value, size_t(p - value)}, decoded});
        ++p;
    }

    // Namespace declarations first: they hold for the element's own names.
    const size_t mark = bindings_.size();
    attributes_.clear();
    for (const RawAttribute &a : raw_) {
        const std::string_view v = a.decoded >= 0 ? std::string_view(values_[size_t(a.decoded)]) : a.raw;
        std::string_view prefix;
        if (a.qname == "xmlns") {
            // Neither reserved namespace may become the default. An empty value passes, as it
            // removes the default.
            if (v == kXmlNamespace || v == kXmlnsNamespace)
                return Fail(pos_, "the namespace \"" + Shown(v) + "\" cannot be the default one");
        } else if (a.qname.substr(0, 6) == "xmlns:") {
            prefix = a.qname.substr(6);
            if (prefix.empty() || prefix.find(':') != std::string_view::npos || prefix == "xmlns")
                return Fail(pos_, "\"" + Shown(a.qname) + "\" cannot be declared");
            // Unlike the default namespace, a prefix cannot be undeclared in Namespaces in XML
            // 1.0.
            if (v.empty())
                return Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" is declared empty");
            // The prefix "xml" and its namespace may be declared only with each other, and the
            // xmlns namespace with no prefix at all.
            if ((prefix == "xml") != (v == kXmlNamespace) || v == kXmlnsNamespace)
                return Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" cannot take \"" + Shown(v) +
                                      "\"");
        } else {
            attributes_.push_back({{}, {}, a.qname, v});
            continue;
        }
        Binding b{prefix, v, nullptr};
        // A decoded value lies in values_, which the next start tag overwrites, while the binding
        // lives until the element closes; so it gets its own copy. Holding the string by pointer
        // keeps its characters in place when bindings_ moves its entries, and b.uri stays valid.
        if (a.decoded >= 0) {
            b.owned = std::make_unique<std::string>(v);
            b.uri = *b.owned;
        }
        bindings_.push_back(std::move(b));
    }
    std::string_view uri, local;
    if (!Resolve(qname, true, uri, local))
        return Token::Invalid;
    for (size_t i = 0; i < attributes_.size(); ++i) {
        TXmlAttribute &a = attributes_[i];
        if (!Resolve(a.QualifiedName, false, a.NamespaceUri, a.Name))
            return Token::Invalid;
        // Equal names without a namespace were already refused by their spelling in the first
        // pass.
        if (a.NamespaceUri.empty())
            continue;
        // Two spellings can mean one attribute: p:a and q:a clash when p and q are bound to the
        // same namespace.
        for (size_t j = 0; j < i; ++j)
            if (attributes_[j].Name == a.Name && attributes_[j].NamespaceUri == a.NamespaceUri)
                return Fail(pos_, "the attribute \"" + Shown(a.QualifiedName) + "\" is given twice");
    }
    // mark is the number of bindings before this tag; Next cuts bindings_ back to it once the
    // element is over.
    open_.push_back({qname, uri, local, mark});
    qname_ = qname;
    uri_ = uri;
    local_ = local;
    rootSeen_ = true;
    // For "<a/>" the end follows as a token of its own on the next call, with the names set here
    // still in place.
    pendingEnd_ = empty;
    pos_ = p;
    return Token::StartElement;
}

TXmlPullReader::Token TXmlPullReader::EndTag()
{
    const char *p = pos_ + 2;
    std::string_view qname;
    if (!ScanName(p, qname))
        return Token::Invalid;
    while (p < end_ && IsSpace(*p))
        ++p;
    if (p == end_)
        return Cut(p);
    if (*p != '>')
        return Fail(p, "the end tag </" + Shown(qname) + "> does not end with \">\"");
    if (open_.empty())
        return Fail(pos_, "the end tag </" + Shown(qname) + "> closes no element");
    // Compared as written, prefix included: a different prefix for the same namespace does not
    // close the element.
    if (qname != open_.back().qname)
        return Fail(pos_, "the end tag </" + Shown(qname) + "> does not match the start tag <" +
                              Shown(open_.back().qname) + ">");
    const Open &top = open_.back();
    qname_ = top.qname;
    uri_ = top.uri;
    local_ = top.local;
    // The element is not removed yet, because uri_ may point into a string owned by one of its
    // bindings. Next removes it on the following call, when the caller is done with this token.
    closing_ = true;
    pos_ = p + 1;
    return Token::EndElement;
}

// Called before something is replaced in the text. The first call copies from the start of the
// text, later ones only from run, and the caller then sets run behind the replaced part.
void TXmlPullReader::Decoding(const char *start, const char *run, const char *p, bool &decoding)
{
    if (!decoding) {
        textBuffer_.assign(start, p);
        decoding = true;
    } else {
        textBuffer_.append(run, p);
    }
}

// Without decoding the text is a view into the data; with it, a view of textBuffer_, which the
// next decoded text overwrites.
void TXmlPullReader::SetText(const char *start, const char *run, const char *p, bool decoding)
{
    if (decoding) {
        textBuffer_.append(run, p);
        text_ = textBuffer_;
    } else {
        text_ = {start, size_t(p - start)};
    }
}

// Reads up to the next "<". A comment, processing instruction or CDATA section in between splits
// text, so "a<!--x-->b" comes as two tokens.
TXmlPullReader::Token TXmlPullReader::TextRun()
{
    const char *p = pos_;
    const char *run = p;
    bool decoding = false;
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopText))
            ++p;
        // The end of the data is no fault here: the text is handed out, and the next call reports
        // the cut.
        if (p == end_ || *p == '<')
            break;
        const char c = *p;
        if (c == '&' || c == '\r') {
            Decoding(pos_, run, p, decoding);
            if (c == '&') {
                if (!Entity(p, textBuffer_))
                    return Token::Invalid;
            } else {
                textBuffer_ += '\n';
                p += (p + 1 < end_ && p[1] == '\n') ? 2 : 1;
            }
            run = p;
            continue;
        }
        if (c == ']') {
            // XML forbids this string in plain text; a "]" in any other place is ordinary.
            if (StartsWith(p, end_, "]]>"))
                return Fail(p, "\"]]>\" in text");
            ++p;
            continue;
        }
        if (!CheckChar(p))
            return Token::Invalid;
    }
    SetText(pos_, run, p, decoding);
    cdata_ = false;
    pos_ = p;
    return Token::Characters;
}

TXmlPullReader::Token TXmlPullReader::CData()
{
    // Skips the nine bytes of "<![CDATA[". References are not decoded in a section, so line ends
    // are the one thing that can force a copy.
    const char *start = pos_ + 9;
    const char *p = start;
    const char *run = p;
    bool decoding = false;
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopChar) && *p != ']' && *p != '\r')
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p == ']') {
            if (CutInside(p, end_, "]]>"))
                return Cut(end_);
            if (StartsWith(p, end_, "]]>"))
                break;
            // One byte at a time, so "]]]>" ends the section and leaves one "]" in its text.
            ++p;
            continue;
        }
        if (*p == '\r') {
            Decoding(start, run, p, decoding);
            textBuffer_ += '\n';
            p += (p + 1 < end_ && p[1] == '\n') ? 2 : 1;
            run = p;
            continue;
        }
        if (!CheckChar(p))
            return Token::Invalid;
    }
    SetText(start, run, p, decoding);
    cdata_ = true;
    pos_ = p + 3;
    return Token::Characters;
}

TXmlPullReader::Token TXmlPullReader::Next()
{
    // A fault is final: every further call gives Invalid and leaves the error as it was.
    if (fault_ != Fault::None)
        return Token::Invalid;
    // Finishes the end tag handed out by the last call. This must come before anything else is
    // read, so that the next names do not see the closed element's bindings.
    if (closing_) {
        bindings_.resize(open_.back().bindings);
        open_.pop_back();
        closing_ = false;
    }
    // The second token of an empty element; closing_ makes the call after it remove the element
    // like any other.
    if (pendingEnd_) {
        pendingEnd_ = false;
        closing_ = true;
        return Token::EndElement;
    }
    if (!prologDone_) {
        if (!Prolog())
            return Token::Invalid;
        prologDone_ = true;
    }
    for (;;) {
        if (open_.empty()) {
            // Outside the document element: white space, comments and
            // processing instructions only.
            while (pos_ < end_ && IsSpace(*pos_))
                ++pos_;
            // Calling again after EndDocument gives EndDocument again, as nothing here changes.
            // Without a document element the same place is a cut.
            if (pos_ == end_)
                return rootSeen_ ? Token::EndDocument : Cut(pos_);
            if (*pos_ != '<')
                return Fail(pos_, rootSeen_ ? "text after the document element"
                                            : "text before the document element");
        } else if (pos_ == end_) {
            // Elements are still open, so the end tags are missing.
            return Cut(pos_);
        }
        if (*pos_ != '<')
            return TextRun();
        if (end_ - pos_ < 2)
            return Cut(end_);
        switch (pos_[1]) {
        case '/':
            return EndTag();
        case '?':
            if (!ProcessingInstruction())
                return Token::Invalid;
            continue;
        case '!':
            if (StartsWith(pos_, end_, "<!--")) {
                if (!Comment())
                    return Token::Invalid;
                continue;
            }
            if (StartsWith(pos_, end_, "<![CDATA[")) {
                if (open_.empty())
                    return Fail(pos_, "a CDATA section outside the document element");
                return CData();
            }
            if (StartsWith(pos_, end_, "<!DOCTYPE")) {
                // Before the document element a DOCTYPE is legal XML that is not read here; later
                // on it is an error in the document.
                if (!rootSeen_)
                    return Unsupported(pos_, "a DOCTYPE");
                return Fail(pos_, "a DOCTYPE inside or after the document element");
            }
            // Reached when no construct matched in full; a rest such as "<!-" may be the beginning
            // of one and counts as a cut.
            if (CutInside(pos_, end_, "<!--") || CutInside(pos_, end_, "<![CDATA[") ||
                CutInside(pos_, end_, "<!DOCTYPE"))
                return Cut(end_);
            return Fail(pos_, "\"<!\" starts no comment, CDATA section or DOCTYPE");
        default:
            // No open element although one was seen means that the document element is closed, and
            // XML allows just one.
            if (rootSeen_ && open_.empty())
                return Fail(pos_, "a second document element");
            return StartTag();
        }
    }
}
