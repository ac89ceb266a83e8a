/*
 * Reads, checks and writes title box templates as plain text lines of the form
 * KEYWORD=field|field, and works out the geometry of a scale bar. Library bytes are cut into Items
 * at their TITLE lines and sorted by name; the lines stay raw text, so a malformed template still
 * loads and is saved again. Only ParseTemplate interprets the lines, turning them into elements up
 * to the first bad one. Writing goes back from Items to bytes, with breaks inside a line encoded
 * so that one line stays one line. The unit conversions and the scale bar depend on their
 * arguments alone.
 */
#include "editor/tools/title_templates.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"
#include "platform/file.h"
#include "platform/hex_digit.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Page lengths beyond this (a kilometre of paper) are no template's.
constexpr double kMaxPageValue = 1e7;

// Strips spaces and tabs only; other control characters stay. The result is a view into the
// caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The fields after "=": separated by "|", the last running to the end.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    const size_t eq = line.find('=');
    // No "=" gives no fields at all, while "KEY=" gives one empty field. A caller that has seen
    // the "=" may therefore use the first field without a size check.
    if (eq == std::string_view::npos)
        return fields;
    std::string_view rest = line.substr(eq + 1);
    // Every bar separates, so "TEXT=A|1|2" gives "A", "1", "2", and a trailing bar adds an empty
    // last field.
    for (;;) {
        const size_t bar = rest.find('|');
        fields.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    return fields;
}

bool PageNumber(std::string_view field, double &v)
{
    // The finite check matters beside the range check because a comparison with NaN alone is no
    // dependable filter; the limit keeps later scaling within reasonable numbers.
    return ParseDecimal(TrimBlanks(field), v) && std::isfinite(v) && std::fabs(v) <= kMaxPageValue;
}

// Plain digits with an optional sign, within 32 bits.
bool WholeNumber(std::string_view field, int32_t &v)
{
    field = TrimBlanks(field);
    bool negative = false;
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    // At most ten digits, leading zeros included, so the 64-bit sum below cannot overflow before
    // the 32-bit range is tested.
    if (field.empty() || field.size() > 10)
        return false;
    int64_t n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    n = negative ? -n : n;
    // Tested after the sign is applied, since -2147483648 is allowed but 2147483648 is not. On
    // failure v keeps its old value.
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    v = int32_t(n);
    return true;
}

// A colour: decimal, or "$" and up to eight hexadecimal digits.
bool ColourNumber(std::string_view field, int32_t &v)
{
    field = TrimBlanks(field);
    if (field.empty() || field.front() != '$')
        return WholeNumber(field, v);
    field.remove_prefix(1);
    // Eight hexadecimal digits fill exactly 32 bits. The bits are kept as they are, so "$FFFFFFFF"
    // becomes -1.
    if (field.empty() || field.size() > 8)
        return false;
    uint32_t n = 0;
    for (char c : field) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        n = n << 4 | uint32_t(d);
    }
    v = int32_t(n);
    return true;
}

// Makes a line fit for a message: cut after 60 characters, control characters shown as "?". The
// unsigned cast keeps letters above 127 from counting as negative and being replaced.
std::string Quoted(std::string_view line)
{
    std::string q;
    for (char c : line.substr(0, 60))
        q += static_cast<unsigned char>(c) < 32 ? '?' : c;
    if (line.size() > 60)
        q += "...";
    return "\"" + q + "\"";
}

} // namespace

// Gives the part before the first "=" trimmed and in capitals, so " title =X" matches TITLE.
// Without "=" the result is empty.
std::string TemplateKeyword(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    return UpperAscii(std::string(TrimBlanks(line.substr(0, eq))));
}

// A TITLE line with no name returns an empty string, not nullopt, and so still starts a template
// in the library.
std::optional<std::string> TemplateTitleName(std::string_view line)
{
    if (TemplateKeyword(line) != "TITLE")
        return std::nullopt;
    const std::vector<std::string_view> f = Fields(line);
    return std::string(TrimBlanks(f.empty() ? std::string_view() : f[0]));
}

std::string EncodeBreaks(std::string text)
{
    // A break as the text editor ends lines (CR LF) is one break, and a CR
    // alone is one too: the library's reader ends its lines at either, so
    // none may stay inside a template line.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the CR of a CR LF pair leaves its LF to make the single mark: "a\r\nb\rc"
        // becomes a, mark, b, mark, c.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i] == '\r' || text[i] == '\n' ? '\x07' : text[i];
    }
    return out;
}

// Turns every mark into LF, so text that had CR LF or a lone CR before encoding comes back with
// LF.
std::string DecodeBreaks(std::string text)
{
    std::replace(text.begin(), text.end(), '\x07', '\n');
    return text;
}

// Stops at the first bad line. Elements of the lines before it stay in the result, so callers must
// look at the error before using them.
TTitleParse ParseTemplate(const std::string &name, const std::vector<std::string> &lines)
{
    TTitleParse result;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        // Only records the error; each use must be followed by a break out of the line loop. The
        // recorded line counts from 1, whereas an element's Line counts from 0.
        auto fail = [&](const std::string &what) {
            result.ErrorLine = int(i) + 1;
            result.Error = "Title box template \"" + name + "\", line " + std::to_string(i + 1) + " " +
                           Quoted(line) + ": " + what;
        };
        // The length and NUL checks come before the test for "=", so they also apply to lines that
        // are otherwise skipped as having no keyword.
        if (line.size() > kMaxTemplateLine) {
            fail("the line is longer than " + std::to_string(kMaxTemplateLine) + " characters.");
            break;
        }
        if (line.find('\0') != std::string::npos) {
            fail("the line holds a NUL character.");
            break;
        }
        const std::string keyword = TemplateKeyword(line);
        if (line.find('=') == std::string::npos)
            continue;
        const std::vector<std::string_view> f = Fields(line);
        TTitleElement e;
        e.Line = int(i);
        // The number of targets must equal count, because only first + count is checked against
        // the fields. Targets before a bad field are already written when it returns false.
        auto numbers = [&](size_t first, size_t count, std::initializer_list<double *> out) {
            if (f.size() < first + count)
                return false;
            size_t k = first;
            for (double *v : out)
                if (!PageNumber(f[k++], *v))
                    return false;
            return true;
        };
        if (keyword == "TITLE") {
            e.Kind = TTitleKind::Title;
            e.Name = std::string(TrimBlanks(f[0]));
        } else if (keyword == "SIZE") {
            e.Kind = TTitleKind::Size;
            if (!numbers(0, 2, {&e.X1, &e.Y1})) {
                fail("the width and height must be numbers.");
                break;
            }
            // The footer is taken only when the third field is exactly "1"; blanks around it are
            // not trimmed here. Its height is then required.
            if (f.size() > 2 && f[2] == "1") {
                e.Footer = true;
                if (f.size() < 4 || !PageNumber(f[3], e.FooterHeight)) {
                    fail("the footer height must be a number.");
                    break;
                }
            }
        } else if (keyword == "LINE") {
            e.Kind = TTitleKind::Line;
            if (!numbers(0, 4, {&e.X1, &e.Y1, &e.X2, &e.Y2})) {
                fail("a line needs four numbers.");
                break;
            }
        } else if (keyword == "FONT") {
            e.Kind = TTitleKind::Font;
            e.Name = std::string(TrimBlanks(f[0]));
            if (f.size() < 2 || !WholeNumber(f[1], e.FontSize) || e.FontSize <= 0 || e.FontSize > 1000) {
                fail("a font needs a whole size in points.");
                break;
            }
            // A missing or blank style keeps the element's default; a given one must lie from 0 to
            // 7, every sum of the three style bits.
            if (f.size() > 2 && !TrimBlanks(f[2]).empty() &&
                (!WholeNumber(f[2], e.FontStyle) || e.FontStyle < 0 || e.FontStyle > 7)) {
                fail("the font style must be a sum of 1, 2 and 4.");
                break;
            }
        } else if (keyword == "TEXT") {
            e.Kind = TTitleKind::Text;
            e.Name = DecodeBreaks(std::string(TrimBlanks(f[0])));
            if (!numbers(1, 2, {&e.X1, &e.Y1})) {
                fail("a text needs its position as two numbers.");
                break;
            }
            if (f.size() < 4 || f[3].empty()) {
                fail("a text needs its alignment.");
                break;
            }
            const char a = f[3].front();
            // A digit packs both alignments: the remainder by 3 is the horizontal one, the
            // quotient picks the vertical code 4, 1 or 3. For "5" that gives horizontal 2 and
            // vertical 1. A letter sets only the horizontal one, and any other character leaves
            // both defaults.
            if (a >= '0' && a <= '8') {
                const int d = a - '0';
                e.Horizontal = d % 3;
                e.Vertical = d / 3 == 0 ? 4 : d / 3 == 1 ? 1 : 3;
            } else if (a == 'L' || a == 'l') {
                e.Horizontal = 0;
            } else if (a == 'C' || a == 'c') {
                e.Horizontal = 1;
            } else if (a == 'R' || a == 'r') {
                e.Horizontal = 2;
            }
            // An absent or empty colour field leaves the element's Colour unset by this line; a
            // field of blanks alone is not empty and fails as a number.
            if (f.size() > 4 && !f[4].empty()) {
                int32_t colour = 0;
                if (!ColourNumber(f[4], colour)) {
                    fail("the colour must be a whole number.");
                    break;
                }
                e.Colour = colour;
            }
        } else if (keyword == "LOGO") {
            e.Kind = TTitleKind::Logo;
            if (!numbers(0, 4, {&e.X1, &e.Y1, &e.X2, &e.Y2}) || f.size() < 5) {
                fail("a logo needs four numbers and a file.");
                break;
            }
            e.Name = std::string(TrimBlanks(f[4]));
            if (e.Name.empty()) {
                fail("a logo needs a file.");
                break;
            }
        } else {
            fail("\"" + keyword.substr(0, 20) + "\" is no template keyword.");
            break;
        }
        result.Elements.push_back(std::move(e));
    }
    return result;
}

// --- Library ----------------------------------------------------------------------

void TTitleLibrary::Read(const std::string &path, const std::function<void(const std::string &)> &onTitle)
{
    // Cleared before the file is opened, so a file that cannot be opened leaves an empty library
    // and no error.
    Items.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ReadBytes(bytes.str(), onTitle);
}

void TTitleLibrary::ReadBytes(std::string_view bytes, const std::function<void(const std::string &)> &onTitle)
{
    Items.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        // Either character ends a line, so CR LF yields an extra empty line, which is skipped
        // below. NULs at the ends survive the trimming, which lets ParseTemplate report them.
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        // Blanks and control characters at both ends go, as a line reader
        // trims them.
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ' && line.front() != '\0')
            line.remove_prefix(1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ' && line.back() != '\0')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // The TITLE line is kept as the template's first line as well as giving its name. Lines
        // ahead of the first title belong to no template and are dropped, so a rewrite loses them.
        if (const std::optional<std::string> name = TemplateTitleName(line)) {
            if (onTitle)
                onTitle(*name);
            Items.push_back({*name, {std::string(line)}});
        } else if (!Items.empty()) {
            Items.back().Lines.emplace_back(line);
        }
    }
    // Sorted by byte value, capitals before small letters, after onTitle has been called in file
    // order. Templates of equal name keep their file order.
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TTemplate &a, const TTemplate &b) { return a.Name < b.Name; });
}

// Only Lines are written, not Name. A template must therefore carry its own TITLE line, or its
// lines would join the preceding template at the next read. The blank line after each template is
// skipped on reading.
std::string TTitleLibrary::Bytes() const
{
    std::string out;
    for (const TTemplate &t : Items) {
        for (const std::string &line : t.Lines)
            out += EncodeBreaks(line) + "\r\n";
        out += " \r\n";
    }
    return out;
}

bool TTitleLibrary::Write(const std::string &path, std::string &error) const
{
    // The library replaced stays beside it as "Titles.old".
    const std::string old = (std::filesystem::path(path).parent_path() / "Titles.old").string();
    // Sets error only when the save stops before Done, with a message for the stage it stopped at.
    const AtomicSave saved = SaveFileAtomically(path, Bytes(), old);
    switch (saved.stage) {
    case AtomicSave::Done:
        return true;
    case AtomicSave::Open:
        error = "The Template Library \"" + PathToWindows1252(path) +
                "\" cannot be written: " + saved.reason + ".";
        break;
    case AtomicSave::Write:
        error = "The Template Library \"" + PathToWindows1252(path) +
                "\" could not be written whole; it is left as it was.";
        break;
    case AtomicSave::Replace:
        error = "The Template Library \"" + PathToWindows1252(path) +
                "\" cannot be replaced: " + saved.reason + ".";
        break;
    }
    return false;
}

int TTitleLibrary::Find(const std::string &name) const
{
    // Either case of every letter, those beyond ASCII too (the names are
    // Windows-1252 texts): "\xC9tude" is taken when "\xE9tude" is listed.
    const QString wanted = FromWindows1252(name);
    for (size_t i = 0; i < Items.size(); ++i)
        if (FromWindows1252(Items[i].Name).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Refuses an empty name or one that Find matches in either case. The new template goes to the end,
// so existing indexes hold; sorting waits for the next read.
bool TTitleLibrary::Add(const std::string &name, std::vector<std::string> lines)
{
    if (name.empty() || Find(name) >= 0)
        return false;
    Items.push_back({name, std::move(lines)});
    return true;
}

// An index out of range, such as -1 for no selection, does nothing. Indexes after the removed
// template move down by one.
void TTitleLibrary::Remove(int index)
{
    if (index >= 0 && size_t(index) < Items.size())
        Items.erase(Items.begin() + index);
}

// --- Scale bar and units ---------------------------------------------------------

double TemplateToMap(double v, double scale) { return std::nearbyint(v * scale / 100); }

// The inverse of TemplateToMap up to rounding: at scale 250, 7 becomes 18 map units and 18 returns
// 7, but at scale 40, 7 becomes 3 and returns 8. A scale that is zero, negative or NaN gives 0.
int64_t MapToTemplate(double d, double scale)
{
    if (!(scale > 0))
        return 0;
    return int64_t(std::nearbyint(d * 100 / scale));
}

std::optional<TScaleBar> ComputeScaleBar(double boxWidth, double footerHeight, int32_t x0, int32_t y0,
                                         double unitsPerCentimetre)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(unitsPerCentimetre > 0) || !std::isfinite(unitsPerCentimetre))
        return std::nullopt;
    // The bar is worked out on the box's width in centimetres.
    const double width = boxWidth / unitsPerCentimetre;
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(footerHeight))
        return std::nullopt;
    // Dividing by 103 rather than 100 leaves a margin: the bar's length in metres never exceeds
    // this value, so it takes at most about 97% of the box. The loops then bring p to 10 up to 100
    // to match the table.
    double p = width / 103;
    while (p > 100)
        p /= 10;
    while (p < 10)
        p *= 10;
    const int k = int(p);
    // Recovers the power of ten the loops took out. The ratio is 1.03 times that power, so
    // rounding the logarithm is exact. A box 20000 cm wide gives p 19.4, k 19 and e 1, hence a bar
    // of 15 * 10 = 150 metres in 3 divisions.
    const double e = std::nearbyint(std::log10(width / 100 / p));
    static const int mantissas[] = {10, 12, 15, 20, 25, 30, 40, 50, 60, 80};
    // Paired by index with the mantissas, so each division is a round 2, 5 or 10 times the power
    // of ten. Change both tables together.
    static const int divisions[] = {5, 6, 3, 4, 5, 3, 4, 5, 6, 8};
    int i = 0;
    // Picks the largest mantissa not above k; k is at least 10, so the first entry always
    // qualifies.
    for (int j = 0; j < 10; ++j)
        if (mantissas[j] <= k)
            i = j;
    TScaleBar bar;
    bar.Metres = mantissas[i] * std::pow(10.0, e);
    bar.Divisions = divisions[i];
    // Metres * 50 is half the bar in centimetres, which centres it. The right end is measured from
    // the rounded left end.
    const double x1 = x0 + std::nearbyint(boxWidth / 2 - bar.Metres * 50 * unitsPerCentimetre);
    const double x2 = x1 + std::nearbyint(bar.Metres * 100 * unitsPerCentimetre);
    const double ya = y0 + std::nearbyint(0.2 * footerHeight);
    const double yb = y0 + std::nearbyint(0.3 * footerHeight);
    // Mirrors Ya about Yb so both rows are equally high despite rounding: a footer of 100 gives
    // 20, 30 and 40 above y0.
    const double yc = 2 * yb - ya;
    const double yt = y0 + std::nearbyint(0.8 * footerHeight);
    // Checked before the casts, since converting a double outside the 32-bit range is undefined.
    for (double v : {x1, x2, ya, yb, yc, yt})
        if (v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
    bar.X1 = int32_t(x1);
    bar.X2 = int32_t(x2);
    bar.Ya = int32_t(ya);
    bar.Yb = int32_t(yb);
    bar.Yc = int32_t(yc);
    bar.YText = int32_t(yt);
    // Rounded, so Divisions * Step can miss the end: 1000 units in 3 divisions give steps of 333,
    // or 999. X2 remains the true end.
    bar.Step = int32_t(std::nearbyint((x2 - x1) / bar.Divisions));
    return bar;
}
