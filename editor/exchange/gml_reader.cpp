/*
 * Turns a GML map file into TOSFeature records, with coordinates in whole centimetres and
 * descriptive names as small numbers. Read and ReadMemory first look for the product's mark
 * element in the opening bytes; Scan then runs TGmlScan over the byte tokenizer, or over Qt's
 * reader when the tokenizer is not used or declines the document before its first tag. The scan
 * follows element depth, gathers the text of the elements in its tables and hands it to
 * TOSGMLParser at their end tags. A finished feature goes to OnFeature or, without one, into
 * Features. Only the collection's end tag makes a read succeed; a fault sets Error and empties
 * Features.
 */
#include "editor/exchange/gml_reader.h"

#include "editor/exchange/text_fold.h"
#include "editor/exchange/xml_pull.h"

#include "platform/file.h"
#include "platform/guarded_mapping.h"
#include "platform/text_codec.h"
#include "platform/ascii_case.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- Descriptive group and term tables ---

constexpr unsigned Low5(char c) { return unsigned(uint8_t(c)) & 31u; }

// A key of a text: the rule's byte (c[0] for groups, c[3] for terms) and
// the length, then, for texts longer than ten bytes, their eleventh byte.
// A byte beyond the text counts as the "<" that ends it.
constexpr unsigned KeyOf(std::string_view c, size_t first)
{
    const auto at = [&](size_t i) { return i < c.size() ? c[i] : '<'; };
    // Keeping five bits makes upper and lower case alike. "Rail" with first 0 gives 18 for the R
    // plus 32 * 4 for the length, 146.
    unsigned key = Low5(at(first)) + 32u * unsigned(c.size());
    // The eleventh byte parts long names that agree so far: as terms, "Bottom Of Slope" and
    // "Bottom Of Cliff" both reach 500 (15 bytes, fourth byte t), then become 4019 by the S and
    // 4003 by the C.
    if (c.size() > 10)
        key = key * 8 + Low5(c[10]);
    return key;
}

// One entry of a number table. Where name is set the key is worked out from it and the 0 written
// beside it is ignored; where name is null the key is used as it stands.
struct TSlot {
    int number;
    unsigned key;
    const char *name;
};

// The published descriptive group names, by the number their slot gives;
// slots given by their key alone hold names this reader does not spell.
constexpr TSlot kGroupSlots[] = {
    {1, 193, nullptr},
    {6, 0, "Building"},
    {7, 0, "Buildings Or Structure"},
    {8, 0, "Built Environment"},
    {9, 1940, nullptr},
    {26, 4149, nullptr},
    {31, 0, "General Feature"},
    {32, 0, "General Surface"},
    {33, 0, "Glasshouse"},
    {36, 3668, nullptr},
    {37, 0, "Historic Interest"},
    {41, 0, "Inland Water"},
    {42, 4438, nullptr},
    {56, 0, "Landform"},
    {61, 269, nullptr},
    {71, 9072, nullptr},
    {72, 0, "Natural Environment"},
    {73, 334, nullptr},
    {74, 4734, nullptr},
    {81, 0, "Path"},
    {82, 0, "Political Or Administrative"},
    {91, 0, "Road Or Track"},
    {92, 0, "Roadside"},
    {93, 3487, nullptr},
    {94, 6302, nullptr},
    {95, 0, "Rail"},
    {101, 0, "Structure"},
    {106, 0, "Terrain And Height"},
    {107, 0, "Tidal Water"},
    {111, 0, "Unclassified"},
};

// A key may stand in more than one slot: 207 is at 1 and at 12. The search's starting slot, taken
// from the initial letter, decides between them, so moving an entry across letter blocks changes
// what a text resolves to.
constexpr TSlot kTermSlots[] = {
    {1, 207, nullptr},
    {2, 165, nullptr},
    {3, 0, "Archway"},
    {4, 320, nullptr},
    {11, 0, "Bench Mark"},
    {12, 207, nullptr},
    {13, 0, "Bottom Of Slope"},
    {14, 0, "Bottom Of Cliff"},
    {15, 0, "Boundary Post Or Stone"},
    {16, 5489, nullptr},
    {17, 0, "Boulders"},
    {18, 0, "Boulders (Scattered)"},
    {19, 0, "Buffer"},
    {21, 0, "Coniferous Trees"},
    {22, 0, "Coniferous Trees (Scattered)"},
    {23, 0, "Culvert"},
    {24, 272, nullptr},
    {25, 4760, nullptr},
    {26, 0, "County"},
    {27, 0, "Cliff"},
    {28, 0, "Coppice Or Osiers"},
    {31, 265, nullptr},
    {32, 0, "Direction Of Flow"},
    {33, 0, "District"},
    {34, 0, "Disused Feature"},
    {41, 0, "Electoral"},
    {51, 0, "Foreshore"},
    {52, 178, nullptr},
    {71, 0, "Heath"},
    {81, 0, "Inferred Property Closing Link"},
    {111, 3085, nullptr},
    {112, 3880, nullptr},
    {121, 0, "Multi Surface"},
    {122, 335, nullptr},
    {123, 0, "Mean Low Water (Springs)"},
    {124, 0, "Mean High Water (Springs)"},
    {125, 0, "Marsh Reeds Or Saltmarsh"},
    {126, 271, nullptr},
    {131, 0, "Nonconiferous Trees"},
    {132, 0, "Nonconiferous Trees (Scattered)"},
    {133, 0, "Narrow Gauge"},
    {134, 5319, nullptr},
    {141, 0, "Outline"},
    {142, 0, "Overhead Construction"},
    {143, 0, "Orchard"},
    {151, 0, "Polygon Closing Link"},
    {152, 204, nullptr},
    {153, 0, "Pylon"},
    {154, 0, "Parish"},
    {155, 3425, nullptr},
    {156, 0, "Positioned Nonconiferous Tree"},
    {157, 0, "Positioned Coniferous Tree"},
    {158, 0, "Positioned Boulder"},
    {159, 5425, nullptr},
    {160, 8369, nullptr},
    {161, 8881, nullptr},
    {162, 3453, nullptr},
    {171, 132, nullptr},
    {172, 0, "Road Name Or Classification"},
    {173, 0, "Ridge Or Rock Line"},
    {174, 0, "Rough Grassland"},
    {175, 0, "Rock (Scattered)"},
    {176, 0, "Rock"},
    {177, 4389, nullptr},
    {181, 0, "Spot Height"},
    {182, 0, "Structure"},
    {183, 5233, nullptr},
    {184, 0, "Slope"},
    {185, 0, "Step"},
    {186, 4154, nullptr},
    {187, 0, "Scrub"},
    {188, 0, "Switch"},
    {189, 0, "Scree"},
    {191, 0, "Track"},
    {192, 0, "Tunnel Edge"},
    {193, 0, "Top Of Cliff"},
    {194, 0, "Top Of Slope"},
    {195, 0, "Triangulation Point Or Pillar"},
    {196, 334, nullptr},
    {197, 0, "Traffic Calming"},
    {201, 0, "Unmade Path Alignment"},
    {202, 0, "Upper Level Of Communication"},
};

// Spreads the entries over a table indexed by number less one. keyByte must be the byte that the
// lookup passes to KeyOf (0 for groups, 3 for terms), or the keys would not agree.
template <size_t N, size_t M>
std::array<unsigned, N> MakeTable(const TSlot (&entries)[M], size_t keyByte)
{
    // Slots without an entry stay 0. An ordinary text does not match them, because its length
    // alone adds 32 to the key for each byte.
    std::array<unsigned, N> table{};
    for (const TSlot &s : entries)
        table[size_t(s.number - 1)] = s.name ? KeyOf(s.name, keyByte) : s.key;
    return table;
}

const std::array<unsigned, 120> &GroupTable()
{
    // Built once, at the first call; the language makes that initialisation safe between threads,
    // and the table is constant afterwards.
    static const auto table = MakeTable<120>(kGroupSlots, 0);
    return table;
}

const std::array<unsigned, 210> &TermTable()
{
    static const auto table = MakeTable<210>(kTermSlots, 3);
    return table;
}

// The first equal key from the initial letter's first slot up to the last
// slot searched; the unknown number when the start lies outside the table.
template <size_t N>
int Search(const std::array<unsigned, N> &table, unsigned key, int start, int last, int unknown)
{
    // A first byte whose low five bits are 0, such as a space, gives a negative start; a late
    // letter gives one past the last slot. Both would index outside the table or search nothing.
    if (start < 0 || start > last)
        return unknown;
    // The search runs on past the initial letter's own block, so an entry may stand later than its
    // letter's first slot but not before it.
    for (int slot = start; slot <= last; ++slot)
        if (table[size_t(slot)] == key)
            return slot + 1;
    return unknown;
}

// The largest coordinate in centimetres that the map's 32 bits hold.
constexpr int64_t kMaxCentimetres = INT32_MAX;

} // namespace

// --- Boxes and features ---

void TOSBox::Extend(const TOSBox &other)
{
    // An empty box has no real corners, and feeding its limits in as points would stretch this box
    // to places that hold nothing.
    if (other.Empty())
        return;
    Extend(other.MinX, other.MinY);
    Extend(other.MaxX, other.MaxY);
}

// The comparisons include equality, so boxes that share only an edge or a corner meet. An empty
// box meets nothing, not even another empty one.
bool TOSBox::Meets(const TOSBox &other) const
{
    return !Empty() && !other.Empty() && MinX <= other.MaxX && other.MinX <= MaxX && MinY <= other.MaxY &&
           other.MinY <= MaxY;
}

// Works in a single pass and does not look again at what it has put out: "&amp;lt;" becomes
// "andlt;", not a bracket. An ampersand is spelled "and", so "Salt &amp; Pepper" gives "Salt and
// Pepper". A name that is not known is dropped together with its "&" and ";".
std::string TOSFeature::DecodeEntities(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, amp - i);
        const size_t semi = text.find(';', amp);
        // Without a semicolon anywhere after it the ampersand cannot begin an entity, so the rest
        // is kept as written.
        if (semi == std::string::npos) {
            out.append(text, amp, std::string::npos);
            break;
        }
        const std::string name = text.substr(amp + 1, semi - amp - 1);
        if (name == "apos")
            out += '\'';
        else if (name == "amp")
            out += "and";
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            uint32_t code = 0;
            // std::from_chars takes hexadecimal digits without a prefix, hence the x is stepped
            // over as well as the "#".
            const char *first = name.data() + (hex ? 2 : 1);
            const auto [end, ec] = std::from_chars(first, name.data() + name.size(), code, hex ? 16 : 10);
            // The number must fill the whole name and lie within Unicode's range; "&#65;" gives
            // "A", while "&#6z;", "&#x;" and "&#0;" add nothing.
            if (ec == std::errc() && end == name.data() + name.size() && code > 0 && code <= 0x10FFFF)
                out += FoldToWindows1252(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
        }
        i = semi + 1;
    }
    return out;
}

// Keeps up to four numbers in one word, a byte each, the first in the lowest. Starting from 0,
// packing 95 gives 0x5F and then 81 gives 0x515F. A zero byte means a free place, so a number of 0
// leaves no trace.
uint32_t PackNumber(uint32_t packed, uint32_t number)
{
    // A value above 0xFFFFFF has its top byte in use, which means all four places are taken; a
    // fifth number is ignored.
    if (packed > 0xFFFFFF)
        return packed;
    for (int shift = 0; shift < 32; shift += 8)
        if (((packed >> shift) & 0xFF) == 0)
            return packed | ((number & 0xFF) << shift);
    return packed;
}

// --- Contents ---

namespace {

// These four are the characters that XML counts as white space; a no-break space in a list is
// therefore a fault and not a separator.
bool IsWhite16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One number of a coordinate list in centimetres, from p on: an optional
// sign, whole digits, the decimal point and decimals (the first two count),
// or a number with an exponent; p is left on the first character after it.
// False for no number or one beyond the map's range.
template <class C>
bool GmlCentimetres(const C *&p, const C *e, char16_t decimal, int32_t &out)
{
    const C *start = p;
    // The sign is remembered apart from the digits, since "-0.50" has a whole part of 0 that could
    // not carry it; the result is -50.
    const bool negative = p < e && *p == u'-';
    p += (p < e && (*p == u'-' || *p == u'+')) ? 1 : 0;
    const C *first = p;
    int64_t whole = 0;
    // One digit more than the ten allowed is read, so that a number too long is noticed and not
    // split in two. Ten digits times 100 stay far inside 64 bits.
    while (p < e && unsigned(*p - u'0') < 10 && p - first < 11) {
        whole = whole * 10 + (*p - u'0');
        ++p;
    }
    const ptrdiff_t digits = p - first;
    if (digits > 10)
        return false;
    int64_t cents = whole * 100;
    ptrdiff_t decimals = 0;
    if (p < e && *p == decimal) {
        ++p;
        const C *fraction = p;
        while (p < e && unsigned(*p - u'0') < 10)
            ++p;
        decimals = p - fraction;
        // Decimals beyond the second are cut off, not rounded: "12.345" becomes 1200 + 30 + 4 =
        // 1234.
        if (decimals > 0)
            cents += (fraction[0] - u'0') * 10;
        if (decimals > 1)
            cents += fraction[1] - u'0';
    }
    // One digit on either side of the point is enough: ".5" gives 50 and "5." gives 500, but a
    // lone sign or point is no number.
    if (digits + decimals == 0)
        return false;
    if (p < e && (*p == u'e' || *p == u'E')) {
        // Rare in these files: the whole number through the library.
        ++p;
        p += (p < e && (*p == u'-' || *p == u'+')) ? 1 : 0;
        const C *exponent = p;
        while (p < e && unsigned(*p - u'0') < 10)
            ++p;
        // The limit keeps the copy below within its 64 bytes, as each character of the number
        // takes one.
        if (p == exponent || p - start > 60)
            return false;
        char text[64];
        size_t n = 0;
        // The library knows only "." as the decimal point, so the list's own character is replaced
        // while copying.
        for (const C *q = start; q < p; ++q)
            text[n++] = *q == decimal ? '.' : char(*q);
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + n, v);
        // The range is tested on the double, because converting one that does not fit to int32_t
        // is undefined.
        if (ec != std::errc() || end != text + n || !(std::abs(v) * 100 < double(kMaxCentimetres) + 1))
            return false;
        // The small push away from zero makes up for binary fractions before the cut: 0.29 * 100
        // comes out just under 29 and would otherwise be stored as 28.
        const double c = std::trunc(v * 100 + (v < 0 ? -1e-6 : 1e-6));
        if (std::abs(c) > double(kMaxCentimetres))
            return false;
        out = int32_t(c);
        return true;
    }
    // The bound is the same for both signs, 21,474,836.47 as written in the file, so negating
    // below cannot overflow.
    if (cents > kMaxCentimetres)
        return false;
    out = int32_t(negative ? -cents : cents);
    return true;
}

// Describes a list fault with up to 40 characters around it, starting at most 20 before the place
// where parsing stopped. at must point into text. The result is false whatever happens, so that
// callers can write it after "||".
bool GmlListFault(std::u16string_view text, const char16_t *at, std::string &error)
{
    const size_t offset = size_t(at - text.data());
    const size_t from = offset > 20 ? offset - 20 : 0;
    const std::u16string_view near = text.substr(from, 40);
    error = "The coordinate list is damaged or holds a number beyond the map's range near \"" +
            ToWindows1252(QString::fromUtf16(near.data(), qsizetype(near.size()))) + "\"";
    return false;
}

// The list parsers over UTF-16 or UTF-8 text; false at the first fault,
// which the UTF-16 caller describes.
template <class C>
bool CoordinateList(std::basic_string_view<C> text, const TOSTupleFormat &format, TOSCoords &coords,
                    const C *&p)
{
    p = text.data();
    const C *const e = p + text.size();
    // A separator that is white space is matched by any run of white space, not by its exact
    // character; the others must appear as given, with white space allowed around them.
    const bool csWhite = IsWhite16(format.Cs);
    const bool tsWhite = IsWhite16(format.Ts);
    // A tuple takes some twenty characters.
    coords.Points.reserve(coords.Points.size() + text.size() / 16 + 1);
    int32_t values[3] = {0, 0, 0};
    int count = 0;
    while (p < e && IsWhite16(*p))
        ++p;
    while (p < e) {
        // The count is tested first, since a fourth number would be written past the end of
        // values.
        if (count == 3 || !GmlCentimetres(p, e, format.Decimal, values[count]))
            return false;
        ++count;
        // The separator after the number: cs, ts, white space standing for
        // either, or the end.
        const C *after = p;
        // Comparing p with after later tells whether white space stood here, which is what lets it
        // act as a separator.
        while (p < e && IsWhite16(*p))
            ++p;
        bool tupleEnds;
        if (p == e) {
            tupleEnds = true;
        } else if (!csWhite && *p == format.Cs) {
            tupleEnds = false;
            ++p;
        } else if (!tsWhite && *p == format.Ts) {
            tupleEnds = true;
            // With cs "," and ts white space, "1.5,2 3,4" takes the cs branch after 1.5 and the
            // white space branch after 2, which gives the points (150, 200) and (300, 400).
            ++p;
        } else if (p != after && csWhite && !(tsWhite && count >= 2)) {
            // When both separators are white space nothing marks the end of a tuple, so it ends
            // after two numbers: "1 2 3 4" is two points. Lists with three numbers need a visible
            // separator.
            tupleEnds = false;
        } else if (p != after && tsWhite) {
            tupleEnds = true;
        } else {
            return false;
        }
        // Skipping here lets a list end in a tuple separator or in white space without a further
        // number being expected.
        while (p < e && IsWhite16(*p))
            ++p;
        if (!tupleEnds)
            continue;
        // A tuple needs both an x and a y; a single number before a tuple separator is a fault.
        if (count < 2)
            return false;
        // A third number, a height, has to be readable but is not kept.
        coords.Add(values[0], values[1]);
        count = 0;
    }
    // Numbers left over mean that the text ended right after a coordinate separator, as in "1,2,".
    // An empty text leaves none and is accepted with no points added.
    if (count != 0)
        return false;
    return true;
}

// Groups a plain run of numbers by dimension and keeps the first two of each group: "1 2 3 4 5 6"
// with dimension 3 gives (100, 200) and (400, 500). dimension must be 2 or 3, as values has room
// for three; both callers check it beforehand.
template <class C>
bool PositionList(std::basic_string_view<C> text, int dimension, TOSCoords &coords, const C *&p)
{
    p = text.data();
    const C *const e = p + text.size();
    int32_t values[3] = {0, 0, 0};
    int count = 0;
    while (p < e && IsWhite16(*p))
        ++p;
    while (p < e) {
        // Only white space may follow a number, so a list with commas is refused here and not read
        // as something else.
        if (!GmlCentimetres(p, e, u'.', values[count]) || (p < e && !IsWhite16(*p)))
            return false;
        if (++count == dimension) {
            coords.Add(values[0], values[1]);
            count = 0;
        }
        while (p < e && IsWhite16(*p))
            ++p;
    }
    // An incomplete last group is a fault: four numbers of dimension 3 leave one over, which hints
    // at a wrong dimension or a cut list.
    if (count != 0)
        return false;
    return true;
}

} // namespace

bool TOSGMLParser::ParseCoordinates(std::u16string_view text, const TOSTupleFormat &format, TOSCoords &coords,
                                    std::string &error)
{
    const char16_t *p = nullptr;
    return CoordinateList(text, format, coords, p) || GmlListFault(text, p, error);
}

bool TOSGMLParser::ParseCoordinates(std::string_view text, const TOSTupleFormat &format, TOSCoords &coords,
                                    std::string &error)
{
    // Separators beyond ASCII are single UTF-16 characters; a fault is
    // described as in the UTF-16 text.
    const char *p = nullptr;
    // The caller's list may already hold points, so its length and box are noted in order to undo
    // a parse that fails half way.
    const size_t held = coords.Points.size();
    const TOSBox box = coords.Box;
    // The direct road compares bytes, so it is taken only if the three format characters are
    // single bytes in UTF-8.
    if (format.Decimal < 0x80 && format.Cs < 0x80 && format.Ts < 0x80 &&
        CoordinateList(text, format, coords, p))
        return true;
    // The points of the failed attempt must go before the second parse, which starts again at the
    // beginning of the text and would add them twice. The box is put back with them, as it was
    // stretched by the same points.
    coords.Points.resize(held);
    coords.Box = box;
    return ParseCoordinates(QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String(), format,
                            coords, error);
}

bool TOSGMLParser::ParsePositions(std::u16string_view text, int dimension, TOSCoords &coords,
                                  std::string &error)
{
    // Dimensions from the file arrive unchecked; anything else would overrun the three numbers
    // kept per position.
    if (dimension < 2 || dimension > 3) {
        error = "The positions have " + std::to_string(dimension) + " numbers each; 2 or 3 are read";
        return false;
    }
    const char16_t *p = nullptr;
    return PositionList(text, dimension, coords, p) || GmlListFault(text, p, error);
}

bool TOSGMLParser::ParsePositions(std::string_view text, int dimension, TOSCoords &coords, std::string &error)
{
    const char *p = nullptr;
    const size_t held = coords.Points.size();
    const TOSBox box = coords.Box;
    // A dimension out of range skips the fast road and reaches the UTF-16 version, which holds the
    // wording for both refusals.
    if (dimension >= 2 && dimension <= 3 && PositionList(text, dimension, coords, p))
        return true;
    coords.Points.resize(held);
    coords.Box = box;
    return ParsePositions(QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String(), dimension,
                          coords, error);
}

// Finds the number of a descriptive group by key, starting at five slots per initial letter.
// "Rail" starts at index 85 (R is 18, 18 * 5 - 5), looks for key 146, finds it at index 94 and
// returns 95. Only the key is compared, not the spelling.
int TOSGMLParser::GroupNumber(std::string_view text)
{
    if (text.empty())
        return kUnknownGroup;
    const int start = int(Low5(text[0])) * 5 - 5;
    return Search(GroupTable(), KeyOf(text, 0), start, 118, kUnknownGroup);
}

// As for groups, but with ten slots per letter and the fourth byte in the key. "Step" starts at
// index 180, looks for 16 + 32 * 4 = 144 and returns 185. Terms that share an initial often share
// more than that, hence the later byte.
int TOSGMLParser::TermNumber(std::string_view text)
{
    if (text.empty())
        return kUnknownTerm;
    const int start = int(Low5(text[0])) * 10 - 10;
    return Search(TermTable(), KeyOf(text, 3), start, 208, kUnknownTerm);
}

// --- Files ---

bool TOSGMLFile::IsMineText(std::string_view head, bool vectorMap)
{
    // Both callers are held to the same window, so a document in memory is recognised exactly when
    // the same bytes in a file would be.
    head = head.substr(0, 2048);
    // The mark element under any prefix (or none).
    const std::string_view mark = vectorMap ? "tileExtent" : "queryTime";
    for (size_t at = head.find(mark); at != std::string_view::npos; at = head.find(mark, at + 1)) {
        const size_t after = at + mark.size();
        // The name has to end here, otherwise a longer element name that merely begins with the
        // mark would count.
        if (after >= head.size() || (head[after] != '>' && head[after] != ' ' && head[after] != '/'))
            continue;
        // Steps back over a prefix to the "<": from "queryTime" in "<osgb:queryTime>" over the
        // colon and "osgb". An end tag stops at its "/" and a mention in plain text finds no
        // bracket, so neither counts.
        size_t start = at;
        if (start > 0 && head[start - 1] == ':') {
            --start;
            while (start > 0 && (IsAsciiLetterOrDigit(head[start - 1]) || head[start - 1] == '_' ||
                                 head[start - 1] == '-' || head[start - 1] == '.'))
                --start;
        }
        if (start > 0 && head[start - 1] == '<')
            return true;
    }
    return false;
}

// Judges the file by its first 2048 bytes alone; a file that cannot be opened is simply not
// recognised, without setting Error.
bool TOSGMLFile::IsMine() const
{
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string head(2048, '\0');
    size_t got = 0;
    // A read may deliver less than asked or be interrupted by a signal, so it is repeated until
    // the buffer is full or nothing more comes. A shorter file is judged by what it has.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    head.resize(got);
    return IsMineText(head, vectorMap_);
}

namespace {

// Elements are matched by namespace and local name, so the scan works whatever prefix a file binds
// to these addresses.
constexpr std::string_view kOsgbNamespace("http://www.ordnancesurvey.co.uk/xml/namespaces/osgb");
constexpr std::string_view kGmlNamespace("http://www.opengis.net/gml");
constexpr std::string_view kGml32Namespace("http://www.opengis.net/gml/3.2");

// What the reader does at an element.
enum class TGmlAct : uint8_t {
    None,
    Start,
    Code,
    Group,
    Term,
    Coordinates,
    PosList,
    Pos,
    Text,
    Height,
    Anchor,
    Orientation,
    Collection
};

// Links an element name to what the scan does there. kind matters for Start alone; the other
// entries keep its default, which is not read.
struct TGmlElement {
    std::string_view name;
    TGmlAct act;
    TOSKind kind = TOSKind::Line;
};

// The elements of the osgb namespace each product acts on.
constexpr TGmlElement kMasterMapElements[] = {
    {"BoundaryLine", TGmlAct::Start, TOSKind::Boundary},
    {"TopographicLine", TGmlAct::Start, TOSKind::Line},
    {"TopographicPoint", TGmlAct::Start, TOSKind::Point},
    {"TopographicArea", TGmlAct::Start, TOSKind::Area},
    {"CartographicSymbol", TGmlAct::Start, TOSKind::Symbol},
    {"CartographicText", TGmlAct::Start, TOSKind::Text},
    {"featureCode", TGmlAct::Code},
    {"descriptiveGroup", TGmlAct::Group},
    {"descriptiveTerm", TGmlAct::Term},
    {"textString", TGmlAct::Text},
    {"height", TGmlAct::Height},
    {"anchorPosition", TGmlAct::Anchor},
    {"orientation", TGmlAct::Orientation},
    {"FeatureCollection", TGmlAct::Collection},
};

// Here the member element wrapped around a feature opens it. There are no group or term entries,
// so features of this product keep the Groups and Terms of a fresh TOSFeature.
constexpr TGmlElement kVectorMapElements[] = {
    {"textMember", TGmlAct::Start, TOSKind::Text},
    {"lineMember", TGmlAct::Start, TOSKind::Line},
    {"roadCLineMember", TGmlAct::Start, TOSKind::Line},
    {"areaMember", TGmlAct::Start, TOSKind::Area},
    {"pointMember", TGmlAct::Start, TOSKind::Point},
    {"featureCode", TGmlAct::Code},
    {"textString", TGmlAct::Text},
    {"height", TGmlAct::Height},
    {"anchorPosition", TGmlAct::Anchor},
    {"orientation", TGmlAct::Orientation},
    {"FeatureCollection", TGmlAct::Collection},
};

// Shared by both products and matched in either GML namespace.
constexpr TGmlElement kGmlElements[] = {
    {"coordinates", TGmlAct::Coordinates},
    {"posList", TGmlAct::PosList},
    {"pos", TGmlAct::Pos},
};

// Names are compared exactly, case included. A null result means that the scan takes no action of
// its own there, yet it still looks at the elements inside.
template <size_t N>
const TGmlElement *FindGmlElement(const TGmlElement (&table)[N], std::string_view name)
{
    for (const TGmlElement &e : table)
        if (e.name == name)
            return &e;
    return nullptr;
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Tells whether the bytes can be used without conversion: ASCII is the same in UTF-8 and
// Windows-1252. True for empty text.
bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// The length of UTF-8 text in UTF-16 characters.
size_t Utf16Length(std::string_view text)
{
    size_t n = 0;
    // Counts the bytes that begin a character, and those from 0xF0 twice, since four-byte
    // characters need a surrogate pair in UTF-16. An accented letter of two bytes counts 1.
    for (char c : text)
        n += size_t((uint8_t(c) & 0xC0) != 0x80) + size_t(uint8_t(c) >= 0xF0);
    return n;
}

// A whole number of an attribute as QString::toInt reads it: 0 when it
// is none.
int AttributeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size())
        return value;
    // Forms that std::from_chars does not take whole, such as a leading plus sign or spaces, are
    // left to Qt.
    return FromUtf8(text).toInt();
}

// The number of an identifier: the digits after its letters
// ("osgb1000000347738391"); 0 for an identifier of another form.
bool GmlIdentifier(std::string_view value, uint64_t &id, std::string &error)
{
    id = 0;
    if (!IsAscii(value)) {
        // Letters and digits of other scripts, as Qt knows them.
        const QString text = FromUtf8(value);
        qsizetype i = 0;
        while (i < text.size() && text[i].isLetter())
            ++i;
        const QStringView digits = QStringView(text).mid(i);
        // No digits at all, or something other than digits after the letters, is not an error: the
        // identifier just stays 0. Only a number too large for 64 bits refuses the file.
        if (digits.isEmpty())
            return true;
        for (QChar c : digits)
            if (!c.isDigit() || c.unicode() > u'9')
                return true;
        bool ok = false;
        id = digits.toULongLong(&ok);
        if (!ok) {
            id = 0;
            error = "The identifier \"" + ToWindows1252(text.left(80)) + "\" is not a number within range";
            return false;
        }
        return true;
    }
    size_t i = 0;
    while (i < value.size() && ((value[i] >= 'a' && value[i] <= 'z') || (value[i] >= 'A' && value[i] <= 'Z')))
        ++i;
    const std::string_view digits = value.substr(i);
    if (digits.empty())
        return true;
    for (char c : digits)
        if (c < '0' || c > '9')
            return true;
    // The text is known to be all digits by now, so the one way to fail is a number above the
    // 64-bit range.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc()) {
        id = 0;
        error = "The identifier \"" + std::string(value.substr(0, 80)) + "\" is not a number within range";
        return false;
    }
    return true;
}

// The tokens that the scan tells apart, whichever source it reads. End stands for a fault as well
// as the end of the document; the caller asks the underlying reader which it was.
enum class TGmlToken : uint8_t { StartElement, EndElement, Characters, End };

// The byte tokenizer as the scan's source. Over a mapped file, the pages
// read are given back as the scan goes on, so that memory stays small
// however large the file is (they come back from the file if looked at
// again).
class TPullSource {
public:
    // Keeps a view of data, not a copy, so the bytes must outlive the source. mapped may be true
    // only for a file mapping: pages given back there are read from the file again, while ordinary
    // memory would lose its contents.
    TPullSource(std::string_view data, bool mapped) : xml_(data), data_(data), mapped_(mapped) {}

    TGmlToken Next()
    {
        if (mapped_ && xml_.Offset() - released_ >= kReleaseStep)
            Release();
        switch (xml_.Next()) {
        case TXmlPullReader::Token::StartElement:
            return TGmlToken::StartElement;
        case TXmlPullReader::Token::EndElement:
            return TGmlToken::EndElement;
        case TXmlPullReader::Token::Characters:
            return TGmlToken::Characters;
        default:
            return TGmlToken::End;
        }
    }
    std::string_view NamespaceUri() const { return xml_.NamespaceUri(); }
    std::string_view Name() const { return xml_.Name(); }
    std::string_view QualifiedName() const { return xml_.QualifiedName(); }
    std::string_view Attribute(std::string_view qualifiedName) const
    {
        // A missing attribute and an empty one look the same to the scan.
        const TXmlAttribute *a = xml_.Attribute(qualifiedName);
        return a ? a->Value : std::string_view();
    }
    std::string_view Attribute(std::string_view namespaceUri, std::string_view name) const
    {
        const TXmlAttribute *a = xml_.Attribute(namespaceUri, name);
        return a ? a->Value : std::string_view();
    }
    std::string_view Text() const { return xml_.Text(); }
    bool IsCData() const { return xml_.IsCData(); }
    int64_t Offset() const { return int64_t(xml_.Offset()); }
    const TXmlPullReader &Reader() const { return xml_; }

private:
    // 8 MiB, so the system call comes rarely compared with the tokens read.
    static constexpr size_t kReleaseStep = 8 << 20;

    void Release()
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<uintptr_t>(data_.data());
        // Both ends are rounded down to a page start, so the page being read is kept. With pages
        // of 4096 bytes and a mapping that starts on a page, an offset of 10,000 gives back the
        // bytes up to 8192.
        const uintptr_t from = (base + released_) / page * page;
        const uintptr_t to = (base + xml_.Offset()) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
        released_ = xml_.Offset();
    }

    TXmlPullReader xml_;
    std::string_view data_;
    bool mapped_;
    size_t released_ = 0;
};

// Qt's XML reader as the scan's source, for the documents the tokenizer
// leaves to it; its names and texts come as UTF-8 copies.
class TQtSource {
public:
    // Holds the reader by reference; it has to outlive this source.
    explicit TQtSource(QXmlStreamReader &xml) : xml_(xml) {}

    TGmlToken Next()
    {
        // Comments, processing instructions and the like fall through to the next token. atEnd is
        // also true after an error, so a fault ends the loop.
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                // The names are copied because the reader's own views hold only until it reads on.
                Names();
                attributes_ = xml_.attributes();
                return TGmlToken::StartElement;
            case QXmlStreamReader::EndElement:
                Names();
                return TGmlToken::EndElement;
            case QXmlStreamReader::Characters:
                text_ = xml_.text().toUtf8().toStdString();
                return TGmlToken::Characters;
            default:
                break;
            }
        }
        return TGmlToken::End;
    }
    std::string_view NamespaceUri() const { return uri_; }
    std::string_view Name() const { return name_; }
    std::string_view QualifiedName() const { return qname_; }
    // Returns a string of its own, where the other source returns a view. Callers therefore keep
    // the result in an auto variable before viewing it, so that the text lives long enough for
    // either source.
    std::string Attribute(std::string_view qualifiedName) const
    {
        return attributes_.value(QLatin1StringView(qualifiedName.data(), qsizetype(qualifiedName.size())))
            .toUtf8()
            .toStdString();
    }
    std::string Attribute(std::string_view namespaceUri, std::string_view name) const
    {
        return attributes_
            .value(FromUtf8(namespaceUri), QLatin1StringView(name.data(), qsizetype(name.size())))
            .toUtf8()
            .toStdString();
    }
    std::string_view Text() const { return text_; }
    bool IsCData() const { return xml_.isCDATA(); }
    // Counts characters, not bytes, while the progress compares it with the size in bytes; the
    // percentage can thus lag in a file with many multi-byte characters.
    int64_t Offset() const { return xml_.characterOffset(); }

private:
    void Names()
    {
        uri_ = xml_.namespaceUri().toUtf8().toStdString();
        name_ = xml_.name().toUtf8().toStdString();
        qname_ = xml_.qualifiedName().toUtf8().toStdString();
    }

    QXmlStreamReader &xml_;
    QXmlStreamAttributes attributes_;
    std::string uri_, name_, qname_, text_;
};

// The reader's state between elements, over either source.
template <class Source>
class TGmlScan {
public:
    TGmlScan(Source &xml, TOSGMLFile &file, bool vectorMap) : xml_(xml), file_(file), vectorMap_(vectorMap)
    {
        text_.reserve(4096);
    }

    // Drives the scan and returns true only on the end tag of the feature collection; what follows
    // that tag is not read. False stands for a content fault, with file_.Error set, as well as for
    // the end of tokens, where the caller works out the reason.
    bool Run(int64_t size, const std::function<void(int)> &progress)
    {
        int64_t tokens = 0;
        int lastPercent = -1;
        for (;;) {
            const TGmlToken token = xml_.Next();
            // The clock is looked at once in 4096 tokens and reported only when the whole
            // percentage changes. A size of 0, as for data in memory, switches progress off.
            if ((++tokens & 4095) == 0 && size > 0 && progress) {
                const int percent = int(std::min<int64_t>(100, xml_.Offset() * 100 / size));
                if (percent != lastPercent)
                    progress(lastPercent = percent);
            }
            switch (token) {
            case TGmlToken::StartElement:
                ++file_.TagCount;
                // Raised before StartElement and lowered after EndElement, so both see the depth
                // of the element itself, with the root at 1.
                ++depth_;
                if (!StartElement())
                    return false;
                break;
            case TGmlToken::EndElement:
                ++file_.TagCount;
                if (!EndElement())
                    return false;
                if (done_)
                    return true;
                --depth_;
                break;
            case TGmlToken::Characters:
                // Characters can come in several pieces, around a CDATA section for instance, so
                // they are joined until the end tag. Text outside a collected element is dropped.
                if (collecting_ != TGmlAct::None) {
                    const std::string_view t = xml_.Text();
                    // UTF-8 text has at least as many bytes as UTF-16 characters, so the cheap
                    // byte count settles nearly every case and the exact count runs only past the
                    // limit.
                    if (text_.size() + t.size() > kMaxContent &&
                        Utf16Length(text_) + Utf16Length(t) > kMaxContent) {
                        file_.Error = "The file holds a text or coordinate list longer than " +
                                      std::to_string(kMaxContent) + " characters";
                        return false;
                    }
                    // Texts keep the entity of an ampersand written in
                    // the file's character data, as the drawing reads it.
                    if (collecting_ == TGmlAct::Text && !xml_.IsCData())
                        AppendEscaped(t);
                    else
                        text_.append(t);
                }
                break;
            case TGmlToken::End:
                return false;
            }
        }
    }

private:
    // In UTF-16 characters.
    static constexpr size_t kMaxContent = 16 * 1024 * 1024;

    // Writes each ampersand back as an entity: "A & B" is stored as "A &amp; B", which
    // TOSFeature::DecodeEntities turns into "A and B". A bare ampersand with a semicolon somewhere
    // later would be taken there for the start of an entity.
    void AppendEscaped(std::string_view t)
    {
        size_t from = 0;
        for (size_t at = t.find('&'); at != std::string_view::npos; at = t.find('&', from)) {
            text_.append(t.substr(from, at - from));
            text_.append("&amp;");
            from = at + 1;
        }
        text_.append(t.substr(from));
    }

    // No element has depth 0, so 0 can mean that no feature is open.
    bool Active() const { return featureDepth_ > 0; }

    // A fresh feature. The coordinate lists of the last one, when it was
    // not kept (a sink that counts only), go to the spare lists with their
    // memory, and so does the list of lists: most features of a file have
    // as many lists of about as many points as the one before.
    void ResetCurrent()
    {
        // The lists are moved out first, because assigning a fresh feature would free their
        // memory. After a feature has been moved into Features there is nothing here to save.
        std::vector<TOSCoords> lists = std::move(current_.Coords.Lists);
        for (TOSCoords &list : lists)
            if (list.Points.capacity() > 0 && spare_.size() < kMaxSpareLists)
                spare_.push_back(std::move(list));
        lists.clear();
        current_ = TOSFeature{};
        current_.Coords.Lists = std::move(lists);
    }

    // An empty list, with the memory of an earlier one when there is one.
    TOSCoords SpareCoords()
    {
        if (spare_.empty())
            return {};
        TOSCoords list = std::move(spare_.back());
        spare_.pop_back();
        list.Points.clear();
        // The box belongs to the earlier points and has to go with them, or the new list would
        // appear to reach as far as the old one.
        list.Box = TOSBox{};
        return list;
    }

    static bool IsGml(std::string_view ns) { return ns == kGmlNamespace || ns == kGml32Namespace; }

    // A one-character attribute of a coordinate list (one UTF-16 character).
    static bool OneCharacter(std::string_view v, char16_t &out)
    {
        if (v.size() == 1 && uint8_t(v[0]) < 0x80) {
            out = char16_t(v[0]);
            return true;
        }
        // An empty or missing attribute leaves the default in out and is accepted; ASCII text that
        // gets here has two or more characters and is refused. A character outside the basic plane
        // takes two UTF-16 units and is refused as well.
        if (v.empty() || IsAscii(v))
            return v.empty();
        const QString text = FromUtf8(v);
        if (text.size() == 1)
            out = text[0].unicode();
        return text.size() == 1;
    }

    bool StartElement()
    {
        const std::string_view ns = xml_.NamespaceUri();
        const TGmlElement *e = nullptr;
        if (ns == kOsgbNamespace)
            e = vectorMap_ ? FindGmlElement(kVectorMapElements, xml_.Name())
                           : FindGmlElement(kMasterMapElements, xml_.Name());
        else if (IsGml(ns))
            e = FindGmlElement(kGmlElements, xml_.Name());
        // Done before unknown elements are left, as geometry elements that carry the dimension,
        // such as a line string, are not in the tables.
        if (Active() && IsGml(ns)) {
            // A dimension given on a geometry holds for the positions in it.
            const auto dimension = xml_.Attribute("srsDimension");
            if (!std::string_view(dimension).empty())
                dimension_ = AttributeNumber(dimension);
        }
        if (!e)
            return true;
        switch (e->act) {
        case TGmlAct::Start: {
            // A new feature while one is open replaces it.
            ResetCurrent();
            current_.Kind = e->kind;
            featureDepth_ = depth_;
            // Each feature begins with two numbers per position, so a dimension given in the one
            // before does not carry over.
            dimension_ = 2;
            posDepth_ = 0;
            if (vectorMap_)
                return true;
            // The identifier is taken from fid or, failing that, from the id attribute of either
            // GML namespace. With none of them the text is empty and Id becomes 0.
            auto id = xml_.Attribute("fid");
            if (std::string_view(id).empty())
                id = xml_.Attribute(kGmlNamespace, "id");
            if (std::string_view(id).empty())
                id = xml_.Attribute(kGml32Namespace, "id");
            return GmlIdentifier(id, current_.Id, file_.Error);
        }
        case TGmlAct::Collection:
            // Only the outermost collection counts, so the end of a nested one does not finish the
            // read.
            if (collectionDepth_ == 0)
                collectionDepth_ = depth_;
            return true;
        case TGmlAct::Text:
        case TGmlAct::Height:
        case TGmlAct::Anchor:
            // These elements can occur in other kinds of feature too; there they are passed over
            // and their text is neither collected nor checked.
            if (!Active() || current_.Kind != TOSKind::Text)
                return true;
            break;
        case TGmlAct::Orientation:
            // Symbols are turned as texts are.
            if (!Active() || (current_.Kind != TOSKind::Text && current_.Kind != TOSKind::Symbol))
                return true;
            break;
        case TGmlAct::Group:
        case TGmlAct::Term:
            if (vectorMap_)
                return true;
            break;
        case TGmlAct::Coordinates: {
            // Reset for every list, so that separators given on one do not apply to the next.
            format_ = TOSTupleFormat{};
            if (!OneCharacter(xml_.Attribute("decimal"), format_.Decimal) ||
                !OneCharacter(xml_.Attribute("cs"), format_.Cs) ||
                !OneCharacter(xml_.Attribute("ts"), format_.Ts)) {
                file_.Error =
                    "The coordinate list's decimal, cs or ts attribute is longer than one character";
                return false;
            }
            break;
        }
        case TGmlAct::PosList:
        case TGmlAct::Pos: {
            const auto dimension = xml_.Attribute("srsDimension");
            // A dimension on the element itself wins over the one that its geometry gave.
            positionDimension_ =
                std::string_view(dimension).empty() ? dimension_ : AttributeNumber(dimension);
            break;
        }
        default:
            break;
        }
        // Codes or coordinates outside a feature, such as the bounds of the whole collection, are
        // not gathered.
        if (!Active())
            return true;
        collecting_ = e->act;
        collectDepth_ = depth_;
        // Emptied, not cleared: the buffer keeps its memory for the next
        // coordinate list.
        text_.resize(0);
        return true;
    }

    // The order of the steps matters: the element's content goes into current_ first, then a
    // pending list of positions, and only then is the feature handed over. Changing it would
    // deliver features without their last part.
    bool EndElement()
    {
        // The depth is compared because elements nested in the collected one end first and must
        // not cut its text short.
        if (collecting_ != TGmlAct::None && depth_ == collectDepth_) {
            const TGmlAct act = collecting_;
            collecting_ = TGmlAct::None;
            if (!Content(act))
                return false;
        }
        if (posDepth_ > 0 && depth_ == posDepth_) {
            // The positions of one parent make one list.
            current_.Coords.Add(std::move(positions_));
            positions_ = TOSCoords{};
            posDepth_ = 0;
        }
        if (Active() && depth_ == featureDepth_) {
            featureDepth_ = 0;
            // With a sink set, Features stays empty and the feature is gone after the call except
            // for what the sink keeps. It may already have received features when a later fault
            // fails the read.
            if (file_.OnFeature)
                file_.OnFeature(current_);
            else
                file_.Features.push_back(std::move(current_));
            ResetCurrent();
        }
        // collectionDepth_ is 0 until a collection opens, which no depth equals here, so a
        // document without one cannot finish as complete.
        if (depth_ == collectionDepth_)
            done_ = true;
        return true;
    }

    // The text read as QString::toInt reads it after trimming; plain digits
    // directly.
    bool Number(int32_t &value)
    {
        std::string_view t = text_;
        while (!t.empty() &&
               (t.front() == ' ' || t.front() == '\n' || t.front() == '\t' || t.front() == '\r'))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\t' || t.back() == '\r'))
            t.remove_suffix(1);
        const bool negative = !t.empty() && t[0] == '-';
        const std::string_view digits = t.substr(negative ? 1 : 0);
        // Up to nine digits cannot exceed 32 bits (999,999,999 is below 2,147,483,647), so the
        // conversion needs no check. Longer numbers and unusual forms go through Qt.
        if (!digits.empty() && digits.size() <= 9 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            std::from_chars(t.data(), t.data() + t.size(), value);
            return true;
        }
        const QString text = FromUtf8(text_);
        const QStringView trimmed = QStringView(text).trimmed();
        bool ok = false;
        value = trimmed.toInt(&ok);
        if (!ok) {
            file_.Error = "\"" + ToWindows1252(trimmed.left(40).toString()) + "\" in <" +
                          std::string(xml_.QualifiedName()) + "> is not a whole number within range";
            return false;
        }
        return true;
    }

    // Stores the gathered text in current_ according to the element that ended. False means that
    // file_.Error has been set and the whole read stops.
    bool Content(TGmlAct act)
    {
        switch (act) {
        case TGmlAct::Code:
            return Number(current_.FeatureCode);
        case TGmlAct::Anchor:
            return Number(current_.AnchorPosition);
        case TGmlAct::Orientation:
            return Number(current_.Orientation);
        case TGmlAct::Height: {
            const QString text = FromUtf8(text_);
            const QStringView t = QStringView(text).trimmed();
            bool ok = false;
            const double v = t.toDouble(&ok);
            // Written as a negated "less than" so that "nan" is refused along with infinities and
            // huge values; what passes fits a float.
            if (!ok || !(std::abs(v) < 1e30)) {
                file_.Error = "\"" + ToWindows1252(t.left(40).toString()) + "\" is not a number";
                return false;
            }
            current_.Height = float(v);
            return true;
        }
        case TGmlAct::Text:
            current_.Text = FoldToWindows1252(FromUtf8(text_));
            return true;
        case TGmlAct::Group:
        case TGmlAct::Term: {
            const bool group = act == TGmlAct::Group;
            // The text is used untrimmed, and as its length is part of the key, white space around
            // a name changes the outcome.
            const std::string text = IsAscii(text_) ? text_ : FoldToWindows1252(FromUtf8(text_));
            const int number = group ? TOSGMLParser::GroupNumber(text) : TOSGMLParser::TermNumber(text);
            const bool unknown = number == (group ? TOSGMLParser::kUnknownGroup : TOSGMLParser::kUnknownTerm);
            auto &list = group ? file_.UnknownGroups : file_.UnknownTerms;
            // Each unknown name is listed once per read, however many features carry it.
            if (unknown && std::find(list.begin(), list.end(), text) == list.end())
                list.push_back(text);
            uint32_t &packed = group ? current_.Groups : current_.Terms;
            // An unknown name's number is packed like any other. From the fifth group or term of a
            // feature on, PackNumber leaves the word as it is.
            packed = PackNumber(packed, uint32_t(number));
            return true;
        }
        case TGmlAct::Coordinates: {
            TOSCoords coords = SpareCoords();
            if (!TOSGMLParser::ParseCoordinates(std::string_view(text_), format_, coords, file_.Error))
                return false;
            current_.Coords.Add(std::move(coords));
            return true;
        }
        case TGmlAct::PosList: {
            TOSCoords coords = SpareCoords();
            if (!TOSGMLParser::ParsePositions(std::string_view(text_), positionDimension_, coords,
                                              file_.Error))
                return false;
            current_.Coords.Add(std::move(coords));
            return true;
        }
        case TGmlAct::Pos:
            // depth_ is still that of the position element, so one less is its parent. Positions
            // at depth 7 note 6, add up in positions_, and become one list when the element at
            // depth 6 ends.
            if (posDepth_ == 0)
                posDepth_ = depth_ - 1;
            return TOSGMLParser::ParsePositions(std::string_view(text_), positionDimension_, positions_,
                                                file_.Error);
        default:
            return true;
        }
    }

    Source &xml_;
    TOSGMLFile &file_;
    bool vectorMap_;
    // Depth of the element at hand; the other depth fields hold values of it, with 0 for none.
    int depth_ = 0;
    int featureDepth_ = 0;
    int collectionDepth_ = 0;
    bool done_ = false;
    TGmlAct collecting_ = TGmlAct::None;
    int collectDepth_ = 0;
    // UTF-8 content of the element being collected, whichever source it came from.
    std::string text_;
    TOSFeature current_;
    TOSTupleFormat format_;
    int dimension_ = 2;
    int positionDimension_ = 2;
    // Emptied coordinate lists kept for their memory.
    static constexpr size_t kMaxSpareLists = 64;
    std::vector<TOSCoords> spare_;
    // The list gathered from gml:pos elements and the depth of their parent.
    TOSCoords positions_;
    int posDepth_ = 0;
};

const char kCutShort[] =
    "The file ends before the end tag of its feature collection: it may have been cut short";

std::string NotWellFormed(int64_t line, int64_t column, const std::string &reason)
{
    return "The file is not well-formed XML (line " + std::to_string(line) + ", column " +
           std::to_string(column) + "): " + reason;
}

} // namespace

// Reads FileName from the start, forgetting the results of an earlier read. After false, Error
// tells the reason and Features is empty; features already passed to OnFeature cannot be called
// back, so a sink must be ready to discard them.
bool TOSGMLFile::Read()
{
    Features.clear();
    UnknownGroups.clear();
    UnknownTerms.clear();
    Error.clear();
    TagCount = 0;
    if (!IsMine()) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    Status("Opening file ...");
    QFile file(QString::fromStdString(FileName));
    Status("Reading file ...");
    bool ok = file.open(QIODevice::ReadOnly);
    if (!ok) {
        Error = "The file could not be opened: " + PathToWindows1252(FileName);
        Status("Closed file");
        return false;
    }
    // The bytes mapped for the tokenizer; Qt's reader reads the file when
    // they cannot be, or the tokenizer leaves the document to it.
    const int64_t size = file.size();
    // True from the outset, so that Qt's reader takes over when it was asked for, when the file is
    // empty and when the mapping fails; only a Scan over the mapped bytes clears it.
    bool handedOver = true;
    if (!QtReader && size > 0) {
        const GuardedMapping mapped(file.handle(), size_t(size));
        if (mapped.Data()) {
            madvise(const_cast<char *>(mapped.Data()), mapped.Size(), MADV_SEQUENTIAL);
            ok = Scan(std::string_view(mapped.Data(), mapped.Size()), size, true, handedOver);
            // Asked whatever the scan returned: zeros in place of lost pages could otherwise be
            // reported as bad XML, hiding the real cause.
            if (mapped.Damaged()) {
                // What was read past the damage is zeros, not the file.
                Features.clear();
                Error =
                    "The file could not be read: it was cut short or its disk failed while it was read: " +
                    FileName;
                Status("Closed file");
                return false;
            }
        }
    }
    if (handedOver) {
        // Reading through the mapping does not move the file's position, so Qt's reader starts at
        // the first byte.
        QXmlStreamReader xml(&file);
        ok = Scan(xml, size);
        // To the XML reader a failing disk looks like a document that stops early, so the device's
        // own error replaces that message.
        if (!ok && file.error() != QFileDevice::NoError)
            Error = "The file could not be read: " + ToWindows1252(file.errorString());
    }
    Status("Closed file");
    return ok;
}

// The same read over bytes the caller holds, without status messages or progress. data must stay
// in place during the call, as neither road copies it as a whole.
bool TOSGMLFile::ReadMemory(std::string_view data)
{
    Features.clear();
    UnknownGroups.clear();
    UnknownTerms.clear();
    Error.clear();
    TagCount = 0;
    if (!IsMineText(data, vectorMap_)) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    bool handedOver = true;
    if (!QtReader) {
        // Passing false for mapped keeps the source from giving back pages of memory that is not a
        // file's.
        const bool ok = Scan(data, 0, false, handedOver);
        if (!handedOver)
            return ok;
    }
    const QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
    QXmlStreamReader xml(bytes);
    return Scan(xml, 0);
}

bool TOSGMLFile::Scan(std::string_view data, int64_t size, bool mapped, bool &handedOver)
{
    // The scan refers to the source, and the fault is asked of it after the run, so it has to
    // outlive the scan.
    TPullSource source(data, mapped);
    TGmlScan<TPullSource> scan(source, *this, vectorMap_);
    handedOver = false;
    if (scan.Run(size, OnProgress))
        return true;
    const TXmlPullReader &xml = source.Reader();
    // Handing over is possible only before the first tag: no feature has been delivered yet, so
    // Qt's reader can begin again without repeating one.
    if (xml.FaultKind() == TXmlPullReader::Fault::Unsupported && TagCount == 0) {
        handedOver = true;
        return false;
    }
    // Nothing of a damaged or cut file is kept.
    Features.clear();
    // A message set by the scan about the content is more exact than the reader's state and is
    // left alone.
    if (Error.empty()) {
        if (xml.FaultKind() == TXmlPullReader::Fault::NotWellFormed)
            Error = NotWellFormed(xml.LineNumber(), xml.ColumnNumber(), xml.ErrorString());
        else
            Error = kCutShort;
    }
    return false;
}

bool TOSGMLFile::Scan(QXmlStreamReader &xml, int64_t size)
{
    TQtSource source(xml);
    TGmlScan<TQtSource> scan(source, *this, vectorMap_);
    if (scan.Run(size, OnProgress))
        return true;
    // Nothing of a damaged or cut file is kept.
    Features.clear();
    if (Error.empty()) {
        // No error at all means that the document ended properly but held no complete feature
        // collection, which is told in the same words as a cut file.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || !xml.hasError())
            Error = kCutShort;
        else
            Error = NotWellFormed(xml.lineNumber(), xml.columnNumber(), ToWindows1252(xml.errorString()));
    }
    return false;
}

// Words the refusal for the user. The file is opened only to find out whether it can be: if not,
// the system's reason is given, otherwise the text explains which files are recognised and by what
// mark.
std::string TOSGMLFile::NotRecognisedText(const std::string &fileName)
{
    std::string text = "Not a recognised GML file";
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text + ". " + FileErrorText(FileOperation::Open, errno, fileName);
    ::close(fd);
    return text +
           ". The import reads Ordnance Survey MasterMap GML (an osgb:FeatureCollection whose "
           "osgb:queryTime element lies in the file's first 2,048 bytes) and VectorMap GML (the "
           "same with osgb:tileExtent), of the namespace " +
           std::string(kOsgbNamespace) + ".";
}
