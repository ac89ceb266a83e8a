/*
 * Turns the text of a map interchange file and its attribute file into a MifDocument, and writes
 * such a document back as text. ParseMif cuts the text into tokens, moves one Reader over them
 * through the header and then feature by feature (an object followed by its style clauses), and
 * finally joins the attribute rows to the features by position. Parsing functions return false
 * once a message naming the place is stored in the shared error string, so the first failure ends
 * the parse. WriteMif and WriteMid walk the same feature list, which keeps objects and rows in
 * step. Coordinates are kept as read, with the file's unit stored beside them as metres per unit.
 */
#include "modules/miff/mif_format.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// One piece of the text, with the line it starts on for error messages. The quoted flag separates
// the text "(" or "Data" in quotes from the bracket or keyword spelled alike.
struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

// Keywords in any case of their ASCII letters, whatever the locale.
bool sameWord(const std::string &a, const char *b) { return EqualNoCase(a, b); }

// Words, numbers and quoted strings; parentheses and commas are tokens of
// their own. A quote inside a string is written twice.
bool tokenize(const std::string &text, std::vector<Token> *tokens, std::string *error)
{
    // Lines are counted from 1, inside quoted texts too, so that later messages still point at the
    // right place.
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')' || c == ',') {
            tokens->push_back({std::string(1, c), false, line});
            ++i;
        } else if (c == '"') {
            std::string s;
            // The line of the opening quote is kept because line moves on when the text runs over
            // several lines; an unclosed text is reported where it began.
            const int start = line;
            for (++i;; ++i) {
                if (i >= text.size()) {
                    *error = "line " + std::to_string(start) + ": a text is not closed";
                    return false;
                }
                if (text[i] == '"') {
                    // Two quotes in a row stand for one: "a""b" becomes a"b. A single quote ends
                    // the text, so this pair has to be looked for first.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        s += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n')
                    ++line;
                s += text[i];
            }
            tokens->push_back({s, true, start});
        } else {
            // A bracket, comma or quote ends a word without a space before it: Char(20) gives the
            // four tokens Char, (, 20 and ). The branches above have ruled these characters out
            // for the first one, so the loop takes at least one character and the outer loop moves
            // on.
            const size_t start = i;
            // The cast is needed because isspace is undefined for the negative values that bytes
            // above 127 have where char is signed.
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '(' &&
                   text[i] != ')' && text[i] != ',' && text[i] != '"')
                ++i;
            tokens->push_back({text.substr(start, i - start), false, line});
        }
    }
    return true;
}

// A cursor over the tokens. It holds references to the token list and the error string, so both
// must outlive it. Reading methods step past what they accept and return false through fail
// otherwise.
class Reader {
public:
    Reader(const std::vector<Token> &tokens, size_t pos, std::string *error)
        : t_(tokens), pos_(pos), error_(error)
    {
    }

    bool atEnd() const { return pos_ >= t_.size(); }
    // Needs a token to be there: callers test atEnd first or come from a successful peekWord.
    const Token &peek() const { return t_[pos_]; }
    // Tests for the end itself, and a quoted text does not match, so a text that happens to spell
    // a keyword is not taken for one.
    bool peekWord(const char *w) const { return !atEnd() && !peek().quoted && sameWord(peek().text, w); }
    size_t pos() const { return pos_; }
    // The subtraction is unsigned: a skip past the end would wrap it to a huge number and defeat
    // the size checks built on it. Hence the atEnd tests before skip.
    size_t left() const { return t_.size() - pos_; }
    void skip() { ++pos_; }

    // Returns false so that callers can write "return r.fail(...)". The line is that of the
    // current token, or of the last one at the end of the file, or 0 when there are no tokens; a
    // check should therefore fail before it steps past the token it complains about.
    bool fail(const std::string &what)
    {
        const int line = atEnd() ? (t_.empty() ? 0 : t_.back().line) : peek().line;
        *error_ = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    bool number(double *v)
    {
        if (atEnd())
            return fail("the file ends inside an object");
        const std::string &s = peek().text;
        double d = 0;
        if (peek().quoted || !MifParseNumber(s, &d))
            return fail("\"" + s + "\" is not a number");
        *v = d;
        // The cursor moves only after success, so a failure names the offending token.
        ++pos_;
        return true;
    }
    // Reads a whole number from least to limit. The default of 1 refuses empty point lists, rings
    // and sections.
    bool count(size_t *n, size_t limit, double least = 1)
    {
        double d = 0;
        if (!number(&d))
            return false;
        // The range is tested while the value is still a double, since converting a negative or
        // too large one to size_t would be undefined. 2.5 fails the floor test.
        if (d < least || d != std::floor(d) || d > double(limit)) {
            // number has already stepped past the count; stepping back lets the message show it
            // and name its line.
            --pos_;
            return fail("the count " + peek().text + " is out of range");
        }
        *n = size_t(d);
        return true;
    }
    bool point(MifPoint *p) { return number(&p->x) && number(&p->y); }
    // Replaces the contents of out with n points. With 9 tokens left, 9 / 2 allows 4 points, and a
    // count of 5 is refused.
    bool points(size_t n, std::vector<MifPoint> *out)
    {
        // Every point takes two tokens: a count beyond what is left is damage,
        // found before any memory is taken for it.
        if (n > left() / 2)
            return fail("the object claims more points than the file holds");
        out->resize(n);
        for (MifPoint &p : *out)
            if (!point(&p))
                return false;
        return true;
    }
    bool text(std::string *s)
    {
        if (atEnd() || !peek().quoted)
            return fail("a quoted text is missing");
        *s = peek().text;
        ++pos_;
        return true;
    }
    // A parenthesised list of values, as (1,2,0) or ("Arial",0,10,0).
    bool group(std::vector<Token> *items)
    {
        // On success the cursor stands behind the closing bracket. Commas are dropped without
        // being checked, so (1,,2) gives two items; a null items skips the list.
        if (atEnd() || peek().text != "(" || peek().quoted)
            return fail("\"(\" is missing");
        ++pos_;
        for (;;) {
            if (atEnd())
                return fail("\")\" is missing");
            const Token &tok = peek();
            ++pos_;
            if (!tok.quoted && tok.text == ")")
                return true;
            if (!tok.quoted && tok.text == ",")
                continue;
            if (items)
                items->push_back(tok);
        }
    }

private:
    const std::vector<Token> &t_;
    size_t pos_;
    std::string *error_;
};

// Tells where one feature's style clauses end and the next object begins. Ellipse, arc and
// collection are listed although they are not read, so that ParseMif can refuse them by name
// instead of styleClauses reporting an unknown style.
bool isObjectWord(const Reader &r)
{
    for (const char *w : {"none", "point", "line", "pline", "region", "text", "rect", "roundrect", "ellipse",
                          "arc", "multipoint", "collection"})
        if (r.peekWord(w))
            return true;
    return false;
}

// One whole number of a font clause, from 0 to limit; a missing one is 0.
// The clause's tokens have been read: the message names the next line.
bool fontValue(Reader &r, const std::vector<Token> &items, size_t i, const char *what, int limit, int *out)
{
    *out = 0;
    if (i >= items.size())
        return true;
    double d = 0;
    if (items[i].quoted || !MifParseNumber(items[i].text, &d))
        return r.fail("the font " + std::string(what) + " \"" + items[i].text + "\" is not a number");
    if (d < 0 || d > limit || d != std::floor(d))
        return r.fail("the font " + std::string(what) + " " + items[i].text +
                      " is not a whole number from 0 to " + std::to_string(limit));
    *out = int(d);
    return true;
}

// Style clauses after an object; the font and angle are kept for texts.
bool styleClauses(Reader &r, MifFeature *f)
{
    // The clauses have no end mark: they run until an object word or the end of the file. An
    // unknown word is an error, because the number of tokens belonging to it cannot be told.
    while (!r.atEnd() && !isObjectWord(r)) {
        if (r.peekWord("pen") || r.peekWord("brush") || r.peekWord("symbol")) {
            r.skip();
            if (!r.group(nullptr))
                return false;
        } else if (r.peekWord("font")) {
            r.skip();
            std::vector<Token> items;
            if (!r.group(&items))
                return false;
            // The clause is read after any object, to get past it, but kept for texts alone.
            // ("Arial",1,10,255) gives the face Arial, style 1, size 10 and colour 255; values
            // left out become 0.
            if (f->kind == MifKind::Text && !items.empty()) {
                f->face = items[0].text;
                int style = 0, size = 0, colour = 0;
                if (!fontValue(r, items, 1, "style", kMifMaxFontStyle, &style) ||
                    !fontValue(r, items, 2, "size", kMifMaxFontSize, &size) ||
                    !fontValue(r, items, 3, "colour", 0xFFFFFF, &colour))
                    return false;
                // Keeps the two lowest bits of the style: 5 becomes 1. The others are accepted and
                // dropped.
                f->fontStyle = style & 3;
                f->fontSize = size;
                f->fontColour = uint32_t(colour);
            }
        } else if (r.peekWord("center")) {
            // The point is read to move past it and is not kept; the spacing and the label's point
            // are treated the same way.
            r.skip();
            MifPoint p;
            if (!r.point(&p))
                return false;
        } else if (r.peekWord("angle")) {
            r.skip();
            if (!r.number(&f->angle))
                return false;
        } else if (r.peekWord("spacing")) {
            r.skip();
            double d;
            if (!r.number(&d))
                return false;
        } else if (r.peekWord("justify")) {
            r.skip();
            if (r.atEnd())
                return r.fail("the justification is missing");
            r.skip();
        } else if (r.peekWord("label")) {
            // Label Line Simple|Arrow x y
            r.skip();
            // "Line" is an object word too. It has to be consumed here, or the loop would stop at
            // it and the rest of the label would be read as a new line object.
            if (!r.peekWord("line"))
                return r.fail("\"Line\" is missing after \"Label\"");
            r.skip();
            if (r.atEnd())
                return r.fail("the label line kind is missing");
            r.skip();
            MifPoint p;
            if (!r.point(&p))
                return false;
        } else if (r.peekWord("smooth")) {
            r.skip();
        } else {
            return r.fail("\"" + r.peek().text + "\" is not an object or a style");
        }
    }
    return true;
}

// Reads one object's geometry; the caller has checked that the current token is an object word.
// The shapes are reduced to the few kinds of MifKind: a line becomes a one-part Pline, a rectangle
// a Region with one ring.
bool object(Reader &r, MifFeature *f)
{
    const std::string word = r.peek().text;
    r.skip();
    if (sameWord(word, "none")) {
        f->kind = MifKind::None;
        return true;
    }
    if (sameWord(word, "point")) {
        f->kind = MifKind::Point;
        f->parts.resize(1);
        return r.points(1, &f->parts[0]);
    }
    // Shares the kind Point with the single point; its points all go into one part.
    if (sameWord(word, "multipoint")) {
        size_t n = 0;
        f->kind = MifKind::Point;
        f->parts.resize(1);
        return r.count(&n, kMifMaxPoints) && r.points(n, &f->parts[0]);
    }
    if (sameWord(word, "line")) {
        f->kind = MifKind::Pline;
        f->parts.resize(1);
        return r.points(2, &f->parts[0]);
    }
    if (sameWord(word, "pline")) {
        f->kind = MifKind::Pline;
        // Without "Multiple" there is one section and its point count follows directly, as in
        // "Pline 3". With it the number of sections comes first, and then a count for each.
        size_t sections = 1;
        if (r.peekWord("multiple")) {
            r.skip();
            if (!r.count(&sections, kMifMaxPoints))
                return false;
            // A section takes at least one token, its own count, so more sections than tokens left
            // is damage. Testing this before the resize keeps a wrong number from claiming a large
            // block of memory; the rings of a region are checked likewise.
            if (sections > r.left())
                return r.fail("the polyline claims more sections than the file holds");
        }
        f->parts.resize(sections);
        for (auto &part : f->parts) {
            size_t n = 0;
            if (!r.count(&n, kMifMaxPoints) || !r.points(n, &part))
                return false;
        }
        return true;
    }
    if (sameWord(word, "region")) {
        f->kind = MifKind::Region;
        size_t rings = 0;
        if (!r.count(&rings, kMifMaxPoints))
            return false;
        if (rings > r.left())
            return r.fail("the region claims more rings than the file holds");
        f->parts.resize(rings);
        for (auto &ring : f->parts) {
            size_t n = 0;
            if (!r.count(&n, kMifMaxPoints) || !r.points(n, &ring))
                return false;
            if (n < 3)
                return r.fail("a region ring has fewer than three points");
        }
        return true;
    }
    if (sameWord(word, "rect") || sameWord(word, "roundrect")) {
        f->kind = MifKind::Region;
        MifPoint a, b;
        if (!r.point(&a) || !r.point(&b))
            return false;
        // The corner radius must be read, or it would be taken for a style clause. It is not kept,
        // so the ring gets square corners.
        if (sameWord(word, "roundrect")) {
            double radius;
            if (!r.number(&radius))
                return false;
        }
        // Two opposite corners become a ring of four points, the first not repeated at the end: 0
        // 0 and 10 5 give (0,0), (10,0), (10,5), (0,5).
        f->parts = {{{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}};
        return true;
    }
    if (sameWord(word, "text")) {
        f->kind = MifKind::Text;
        f->parts.resize(1);
        f->parts[0].resize(1);
        // The order follows the file: the text, its first corner, kept as the feature's point,
        // then the opposite corner.
        return r.text(&f->text) && r.point(&f->parts[0][0]) && r.point(&f->textCorner);
    }
    return r.fail("objects of the kind \"" + word + "\" are not read");
}

} // namespace

// The index also fits a feature's values, which ParseMif checks against the number of columns.
// Case is ignored, the first of two equal names wins, and -1 means there is none.
int MifDocument::Column(const std::string &name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (sameWord(columns[i], name.c_str()))
            return int(i);
    return -1;
}

namespace {

// Metres in a unit of the format's unit names.
bool UnitMetres(const std::string &unit, double *metres)
{
    // The survey foot is 1200/3937 m, about 0.3048006, and so differs slightly from the foot of
    // 0.3048. A name not in the table leaves the caller's value alone.
    static const struct {
        const char *name;
        double metres;
    } units[] = {
        {"m", 1},         {"cm", 0.01},    {"mm", 0.001},    {"km", 1000},  {"in", 0.0254},
        {"ft", 0.3048},   {"yd", 0.9144},  {"mi", 1609.344}, {"nmi", 1852}, {"survey ft", 1200.0 / 3937.0},
        {"li", 0.201168}, {"ch", 20.1168}, {"rd", 5.0292},
    };
    for (const auto &u : units)
        if (sameWord(unit, u.name)) {
            *metres = u.metres;
            return true;
        }
    return false;
}

// Reads up to and including "Data", leaving the cursor on the first object. Clauses it does not
// use are passed over token by token, which is how "Units" is found in the middle of a coordinate
// system clause.
bool header(Reader &r, MifDocument *doc)
{
    while (!r.atEnd() && !r.peekWord("data")) {
        if (r.peekWord("delimiter")) {
            r.skip();
            std::string d;
            if (!r.text(&d))
                return false;
            if (d.size() != 1)
                return r.fail("the delimiter must be one character");
            doc->delimiter = d[0];
        } else if (r.peekWord("columns")) {
            r.skip();
            size_t n = 0;
            // Zero columns are allowed here, unlike the counts of points.
            if (!r.count(&n, 4096, 0))
                return false;
            for (size_t i = 0; i < n; ++i) {
                // "Data" in place of a name means the announced count was too large; without the
                // test the header's end would be read as a column.
                if (r.atEnd() || r.peekWord("data"))
                    return r.fail("fewer columns than announced");
                doc->columns.push_back(r.peek().text);
                r.skip();
                if (r.atEnd())
                    return r.fail("a column has no type");
                r.skip(); // the type
                // Only some types carry a size, as Char(20) or Decimal(10,2); the brackets are
                // skipped when they are there.
                if (!r.atEnd() && r.peek().text == "(" && !r.group(nullptr))
                    return false;
            }
        } else if (r.peekWord("units")) {
            r.skip();
            std::string unit;
            if (!r.text(&unit))
                return false;
            if (!UnitMetres(unit, &doc->unitMetres))
                return r.fail("the coordinates' unit \"" + unit + "\" is not known");
        } else {
            r.skip(); // version, charset, coordinate system, index, unique, transform
        }
    }
    if (r.atEnd())
        return r.fail("\"Data\" is missing: this is not an interchange file");
    r.skip();
    return true;
}

// Splits one attribute row. Delimiters inside quotes belong to the value, and a doubled quote
// there is one quote: 1,"a ""b"", c", gives the three values 1, a "b", c and an empty one.
std::vector<std::string> splitRow(const std::string &line, char delimiter)
{
    std::vector<std::string> values;
    std::string value;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            values.push_back(value);
            value.clear();
        } else {
            value += c;
        }
    }
    // The last value has no delimiter behind it. An empty line therefore gives one empty value,
    // not none.
    values.push_back(value);
    return values;
}

} // namespace

// A null mid reads the objects without attributes. The document is emptied first and filled as the
// parse goes on, so after a failure it may hold part of the file.
bool ParseMif(const std::string &mif, const std::string *mid, MifDocument *doc, std::string *error)
{
    *doc = MifDocument{};
    std::vector<Token> tokens;
    if (!tokenize(mif, &tokens, error))
        return false;
    Reader r(tokens, 0, error);
    if (!header(r, doc))
        return false;
    while (!r.atEnd()) {
        // Tested before object steps past the word, so that the message names the line of the
        // object itself.
        if (r.peekWord("ellipse") || r.peekWord("arc") || r.peekWord("collection"))
            return r.fail("objects of the kind \"" + r.peek().text + "\" are not read");
        if (!isObjectWord(r))
            return r.fail("\"" + r.peek().text + "\" is not an object");
        MifFeature f;
        if (!object(r, &f) || !styleClauses(r, &f))
            return false;
        doc->features.push_back(std::move(f));
    }
    if (!mid)
        return true;
    std::vector<std::string> rows;
    size_t start = 0;
    // A line break at the very end adds no row, but an empty line before it does: "a\n\n" gives
    // two rows, "a" and "". Rows are cut at line breaks before quotes are looked at, so a value
    // cannot contain one.
    while (start < mid->size()) {
        size_t end = mid->find('\n', start);
        if (end == std::string::npos)
            end = mid->size();
        std::string line = mid->substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(line);
        start = end + 1;
    }
    // Objects of the kind none need a row too, since rows are matched by position. Surplus rows
    // are ignored.
    if (rows.size() < doc->features.size()) {
        *error = "the attribute file has " + std::to_string(rows.size()) + " rows for " +
                 std::to_string(doc->features.size()) + " objects";
        return false;
    }
    for (size_t i = 0; i < doc->features.size(); ++i) {
        doc->features[i].values = splitRow(rows[i], doc->delimiter);
        // A file that declares no columns is not held to a number of values.
        if (doc->features[i].values.size() != doc->columns.size() && !doc->columns.empty()) {
            *error = "row " + std::to_string(i + 1) + " of the attribute file has " +
                     std::to_string(doc->features[i].values.size()) + " values for " +
                     std::to_string(doc->columns.size()) + " columns";
            return false;
        }
    }
    return true;
}

// The whole text must be one finite number; on failure the value is left untouched. from_chars
// does not depend on the locale, so the decimal sign is a point everywhere.
bool MifParseNumber(const std::string &text, double *value)
{
    const char *first = text.data(), *last = text.data() + text.size();
    // from_chars does not accept a leading plus, so it is taken off here. A second sign is
    // refused, since "+-5" would otherwise pass as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    if (first == last)
        return false;
    double d = 0;
    const auto [end, ec] = std::from_chars(first, last, d);
    // The end test refuses "12abc", of which from_chars would take the 12; the finite test refuses
    // "inf" and "nan", which it accepts as numbers.
    if (ec != std::errc() || end != last || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

// Gives the shortest text that reads back as the same double, such as 0.1, and 64 characters are
// ample for it. Infinities and NaN would come out as words that MifParseNumber refuses.
std::string MifNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The reverse of reading a quoted text: a"b becomes "a""b". Line breaks become spaces because
// ParseMif ends an attribute row at a line break even inside quotes.
std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out + "\"";
}

// Decides which attribute values go without quotes. At most 11 characters pass, enough for
// -2147483648; an empty text and a lone "-" do not. splitRow reads a value the same with or
// without quotes.
bool isInteger(const std::string &s)
{
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size() || s.size() > 11)
        return false;
    return std::all_of(s.begin() + long(i), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string pointLine(const MifPoint &p) { return MifNumber(p.x) + " " + MifNumber(p.y) + "\n"; }

} // namespace

// The coordinates are written unscaled under the unit "m", whatever doc.unitMetres says, so they
// must be in metres already. The columns come from the parameter, not from doc.columns; their
// number must match the values of a feature, or ParseMif will refuse the pair of files.
std::string WriteMif(const MifDocument &doc, const std::vector<MifColumnSpec> &columns, double xmin,
                     double ymin, double xmax, double ymax)
{
    std::string out = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter " +
                      quoted(std::string(1, doc.delimiter)) + "\nCoordSys NonEarth Units \"m\" Bounds (" +
                      MifNumber(xmin) + ", " + MifNumber(ymin) + ") (" + MifNumber(xmax) + ", " +
                      MifNumber(ymax) + ")\nColumns " + std::to_string(columns.size()) + "\n";
    for (const MifColumnSpec &c : columns)
        out += "  " + c.name + " " + c.type + "\n";
    out += "Data\n\n";
    for (const MifFeature &f : doc.features) {
        // Point and Text use parts[0][0] without a test, so such a feature needs a part with at
        // least one point, as object() provides.
        switch (f.kind) {
        case MifKind::None:
            out += "none\n";
            break;
        case MifKind::Point:
            out += "Point " + MifNumber(f.parts[0][0].x) + " " + MifNumber(f.parts[0][0].y) + "\n";
            break;
        case MifKind::Pline:
            if (f.parts.size() > 1)
                out += "Pline Multiple " + std::to_string(f.parts.size()) + "\n";
            for (size_t i = 0; i < f.parts.size(); ++i) {
                // A single part puts its count on the keyword's line ("Pline 3"); several parts
                // follow the "Multiple" line with a count on a line of its own before the points.
                out += (f.parts.size() > 1 ? "  " : "Pline ") + std::to_string(f.parts[i].size()) + "\n";
                for (const MifPoint &p : f.parts[i])
                    out += pointLine(p);
            }
            out += "    Pen (1,2,0)\n";
            break;
        case MifKind::Region:
            out += "Region " + std::to_string(f.parts.size()) + "\n";
            for (const auto &ring : f.parts) {
                out += "  " + std::to_string(ring.size()) + "\n";
                for (const MifPoint &p : ring)
                    out += pointLine(p);
            }
            out += "    Pen (1,2,0)\n    Brush (1,0,16777215)\n";
            break;
        case MifKind::Text:
            // The font values stand in the order styleClauses takes them from the list: face,
            // style, size, colour.
            out += "Text\n    " + quoted(f.text) + "\n    " + MifNumber(f.parts[0][0].x) + " " +
                   MifNumber(f.parts[0][0].y) + " " + MifNumber(f.textCorner.x) + " " +
                   MifNumber(f.textCorner.y) + "\n    Font (" + quoted(f.face) + "," +
                   std::to_string(f.fontStyle) + "," + std::to_string(f.fontSize) + "," +
                   std::to_string(f.fontColour) + ")\n";
            if (f.angle != 0)
                out += "    Angle " + MifNumber(f.angle) + "\n";
            break;
        }
    }
    return out;
}

// One row per feature, in the order WriteMif uses. A feature without values still gets its empty
// line, or the rows after it would move to the wrong objects.
std::string WriteMid(const MifDocument &doc)
{
    std::string out;
    for (const MifFeature &f : doc.features) {
        for (size_t i = 0; i < f.values.size(); ++i) {
            if (i)
                out += doc.delimiter;
            out += isInteger(f.values[i]) ? f.values[i] : quoted(f.values[i]);
        }
        out += "\n";
    }
    return out;
}
