/*
 * Reads coordinates and numbers from text and writes numbers as text. ParseGeoCoordinate tries its
 * notations in a fixed order and takes the first that succeeds: grid reference, degrees and
 * minutes, hemisphere letters, decimal degrees, plain integers. The degree notations end as 32-bit
 * thousandths of an arc second, while grid references and plain integers keep their own units. The
 * helpers write their result only on success, so a failed attempt leaves nothing behind for the
 * next one.
 */
#include "engine/presentation/geo_text.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/view/viewrecord/mgrs.h"
#include "platform/profile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool hasAny(std::string_view text, std::string_view chars) { return text.find_first_of(chars) != text.npos; }

// A double written in "C" form (digits, one '.', a sign first); false when
// the text does not start with one.
bool readDouble(std::string_view text, double *out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // One sign only: the reader below would take a second minus itself and
    // turn the value's sign round.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return false;
    double v = 0;
    // The fixed format stops at an exponent, so "1e5" reads as 1; text after the number is
    // ignored. "inf" and "nan" are accepted by from_chars, hence the isfinite test.
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    *out = negative ? -v : v;
    return true;
}

// Thousandths of an arc second cut toward zero; false beyond 32 bits.
bool milliToInt(double milli, int32_t *out)
{
    const double v = std::trunc(milli);
    // Written as a negated range test so that NaN fails too. The cast below is undefined for
    // values outside the range; in degrees the limit is about 596.5.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return false;
    *out = int32_t(v);
    return true;
}

// A degree value in thousandths of an arc second, false when it leaves 32 bits.
bool toMilli(double degrees, int32_t *out) { return milliToInt(degrees * kMilliArcSecondsPerDegree, out); }

// The integer at the start of the text (after blanks and a sign); 0 when
// none or beyond 32 bits.
int32_t leadingInteger(const char *text)
{
    if (!text)
        return 0;
    std::string_view s(text);
    s.remove_prefix(std::min(s.find_first_not_of(" \t"), s.size()));
    // from_chars takes a minus but no plus, so the plus is removed here. Without the second test
    // "+-5" would read as -5.
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-'))
            return 0;
    }
    int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0;
}

std::vector<std::string_view> splitFields(std::string_view text)
{
    // Empty fields are kept, so positions stay fixed: "a,,b" gives three. The views point into the
    // caller's text, which must outlive them.
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == text.npos ? text.npos : comma - start));
        if (comma == text.npos)
            return fields;
        start = comma + 1;
    }
}

// "DDDMM.mmm": the degrees before the last two digits in front of the
// point, the minutes from there on.
bool degreesMinutes(std::string_view field, double *milli)
{
    const size_t dot = field.find('.');
    if (dot == field.npos || dot < 2 || field.substr(0, dot).find_first_not_of("0123456789") != field.npos)
        return false;
    // "5130.5" has its point at 4: "51" is the degrees and "30.5" the minutes, giving 183600000 +
    // 1830000 = 185430000. With just two digits before the point the degrees stay 0.
    double whole = 0, minutes = 0;
    if (dot > 2 && !readDouble(field.substr(0, dot - 2), &whole))
        return false;
    const std::string_view m = field.substr(dot - 2);
    // Unlike readDouble, this must use up the whole field; a trailing blank or letter refuses it.
    const auto r = std::from_chars(m.data(), m.data() + m.size(), minutes, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != m.data() + m.size())
        return false;
    // In thousandths of an arc second, summed exactly where the parts are.
    *milli = minutes * (kMilliArcSecondsPerDegree / 60) + whole * kMilliArcSecondsPerDegree;
    return true;
}

// Degrees and minutes with hemisphere letters in one text.
bool parseDegreesMinutes(std::string_view x, MAP_COORDPT *out)
{
    // The fields are latitude, letter, longitude, letter: "5130.5,N,00010.25,W" gives x -615000
    // and y 185430000. Fields after the fourth are ignored.
    const std::vector<std::string_view> f = splitFields(x);
    if (f.size() < 4)
        return false;
    double lat = 0, lon = 0;
    if (!degreesMinutes(f[0], &lat) || !degreesMinutes(f[2], &lon))
        return false;
    if (!f[1].empty() && f[1][0] == 'S')
        lat = -lat;
    if (!f[3].empty() && f[3][0] == 'W')
        lon = -lon;
    int32_t la = 0, lo = 0;
    if (!milliToInt(lat, &la) || !milliToInt(lon, &lo))
        return false;
    const bool wellFormed = !f[1].empty() && (f[1][0] == 'N' || f[1][0] == 'S') && !f[3].empty() &&
                            (f[3][0] == 'E' || f[3][0] == 'W');
    // Without proper letters the values still count, as north and east unless S or W is given, but
    // a zero is then refused. With proper letters, points on the equator or the zero meridian
    // pass.
    if (!wellFormed && (la == 0 || lo == 0))
        return false;
    *out = {lo, la};
    return true;
}

// A hemisphere letter and decimal degrees in each of two texts.
bool parseHemispheres(std::string_view x, std::string_view y, MAP_COORDPT *out)
{
    // The letter picks the axis, so the two texts may come in either order. A text that is skipped
    // leaves its axis at 0.
    double vx = 0, vy = 0;
    for (const std::string_view t : {x, y}) {
        if (t.find('.') == t.npos || t.size() < 2)
            continue;
        // The number after the letter, blanks before it allowed ("N 51.5").
        std::string_view number = t.substr(1);
        number.remove_prefix(std::min(number.find_first_not_of(" \t\r\n\f\v"), number.size()));
        double v = 0;
        if (!readDouble(number, &v))
            continue;
        switch (t[0]) {
        case 'E':
            vx = v;
            break;
        case 'W':
            vx = -v;
            break;
        case 'N':
            vy = v;
            break;
        case 'S':
            vy = -v;
            break;
        default:
            break;
        }
    }
    int32_t ix = 0, iy = 0;
    // Zero stands for an axis that was not read, as when both texts name the same axis. A true
    // zero is refused with it, and the caller goes on to the next notation.
    if (!toMilli(vx, &ix) || !toMilli(vy, &iy) || ix == 0 || iy == 0)
        return false;
    *out = {ix, iy};
    return true;
}

} // namespace

char ProfileThousandsChar()
{
    // Read once per process; a later change of the setting is not seen. A NUL here means no
    // thousands character to ParseNumberWith.
    static const char thousands = [] {
        char buffer[8] = {};
        GetProfileStringA("intl", "sThousand", ",", buffer, sizeof buffer);
        return buffer[0];
    }();
    return thousands;
}

bool ParseNumberWith(const char *text, char decimal, char thousands, double *out)
{
    // Set first, so that every failure leaves 0 in the result; ParseGeoCoordinate relies on this.
    PutIfAsked(out, 0.0);
    if (!text || !out)
        return false;
    std::string s(text, strnlen(text, kNumberReadLimit));
    const size_t lead = s.find_first_not_of(" \t\r\n\f\v");
    s.erase(0, lead == s.npos ? s.size() : lead);
    // With one character in both roles, only its last use is the decimal point: "1.234.567"
    // becomes "1 234.567", and the blank is dropped below, giving 1234.567.
    if (thousands && thousands == decimal) {
        const size_t last = s.rfind(decimal);
        for (size_t i = 0; last != s.npos && i < last; ++i)
            if (s[i] == decimal)
                s[i] = ' ';
    } else if (thousands) {
        const size_t cut = s.find(thousands);
        if (cut != s.npos)
            s.erase(cut);
    }
    std::string kept;
    bool digits = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9') {
            kept += c;
            digits = true;
        } else if (c == decimal) {
            kept += '.';
        } else if (c == '.' || c == '-' || c == '+') {
            kept += c;
        }
    }
    double v = 0;
    if (!digits || !readDouble(kept, &v))
        return false;
    *out = v;
    return true;
}

extern "C" {

bool ParseNumber(const char *text, char decimal, double *out)
{
    return ParseNumberWith(text, decimal, ProfileThousandsChar(), out);
}

// The buffer's size is not passed: it must hold kNumberTextLimit + 1 bytes.
int32_t DoubleToStringNew(double value, int32_t decimals, char decimal, char *buffer)
{
    std::string text;
    const int32_t n = DoubleToString(value, decimals, decimal, &text);
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return n;
}

int32_t DoubleToString(double value, int32_t decimals, char decimal, std::string *out)
{
    // Zero or negative decimals mean 6 places: 2.5 with ',' gives "2,500000". At most 100 places
    // keep the largest double, 309 digits before the point, within the 512 bytes.
    const int precision = decimals > 0 ? std::min(decimals, 100) : 6;
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
    if (text.size() > kNumberTextLimit)
        text.resize(kNumberTextLimit);
    const size_t point = text.find('.');
    if (point != text.npos) {
        if (decimal == ',')
            text[point] = ',';
        if (decimals > 0 && text.size() > point + 1 + size_t(decimals))
            text.resize(point + 1 + size_t(decimals));
    }
    PutIfAsked(out, text);
    return int32_t(text.size());
}

MAP_COORDPT ParseGeoCoordinate(const char *xText, const char *yText, char decimal)
{
    const std::string x = xText ? std::string(xText, strnlen(xText, 4096)) : std::string();
    const std::string y = yText ? std::string(yText, strnlen(yText, 4096)) : std::string();
    MAP_COORDPT p{0, 0};
    if (MGRS_IsValidString(&x)) {
        double lat, lon, northing, easting;
        int zone;
        // The bounds keep both casts within 32 bits; a failed conversion falls through to the
        // other notations.
        if (MGRS_to_UTM(&x, &lat, &lon, &northing, &easting, &zone) && std::fabs(easting) < 2147483647.0 &&
            std::fabs(northing) < 2147483647.0)
            return {int32_t(easting), int32_t(northing)};
    }
    if (hasAny(x, "EWNS") && x.find('.') != x.npos && parseDegreesMinutes(x, &p))
        return p;
    if (hasAny(x, "EWNS") && hasAny(y, "EWNS") && parseHemispheres(x, y, &p))
        return p;
    // The x text alone selects this branch. With '.' as decimal, "1.5" and "52" give 5400000 and
    // 187200000. A value that cannot be read or does not fit stays 0.
    if (decimal && x.find(decimal) != x.npos) {
        double vx = 0, vy = 0;
        ParseNumber(x.c_str(), decimal, &vx);
        ParseNumber(y.c_str(), decimal, &vy);
        int32_t ix = 0, iy = 0;
        toMilli(vx, &ix);
        toMilli(vy, &iy);
        return {ix, iy};
    }
    return {leadingInteger(x.c_str()), leadingInteger(y.c_str())};
}

void ReadGeoPoints(MAP_COORDPT *points, const char *xRows, const char *yRows, int32_t count, char decimal)
{
    if (!points || !xRows || !yRows)
        return;
    for (int32_t i = 0; i < count; ++i) {
        points[i] = ParseGeoCoordinate(xRows, yRows, decimal);
        // Each row is a text, its NUL and one separator byte, hence the 2. Both buffers must hold
        // at least count rows, since nothing here marks their end.
        xRows += std::strlen(xRows) + 2;
        yRows += std::strlen(yRows) + 2;
    }
}

} // extern "C"
