/*
 * Turns a text file of pitch definitions into polylines and draws them on a map. TPitches first
 * lists the titles it finds, then Select reads the file again and hands the lines under one title
 * to TPitch as name=value entries. TPitch::Compile walks those entries in file order and leaves
 * points and lines ready in map units. Named values are worked out on demand by Value and
 * Evaluate, which call each other and share a cache that is emptied when entries change. Draw
 * moves copies of the compiled lines into place, so one compiled pitch can be drawn at several
 * positions.
 */
#include "editor/tools/pitch_defs.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"

#include "platform/collation.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Names nested deeper than this are taken as a fault of the file.
constexpr size_t kMaxNesting = 200;
// Problems kept at most; a badly damaged file repeats itself.
constexpr size_t kMaxErrors = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The shortest text that reads back as the value, with a point and never
// an exponent: the expressions read digits and points only, so "1e+05"
// would count as 1 followed by the name "e".
std::string NumberText(double value)
{
    char buffer[400]; // the longest fixed form of a double fits
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

// As a list sorted without regard to case orders its names: by the word
// rules of the language, any letter in either case alike ("\xC9ire" among
// the names beginning with E).
bool LessIgnoringCase(const std::string &a, const std::string &b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

// Equal apart from the case of any letter, those beyond ASCII too.
bool SameIgnoringCase(const std::string &a, const std::string &b)
{
    // Decoding comes before the comparison so that accented letters, single bytes beyond ASCII,
    // fold as letters.
    return FromWindows1252(a).compare(FromWindows1252(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Each line of the text takes exactly one place in the result, blank and rejected ones too. Select
// relies on this: index + 1 is the file line number given in messages.
std::vector<std::string> SplitPitchLines(std::string_view text, std::vector<std::string> &errors)
{
    std::vector<std::string> lines;
    if (text.find('\0') != std::string_view::npos) {
        errors.push_back("The file is not a text file: it holds binary data.");
        return lines;
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimControls(text.substr(at, end - at));
        if (line.size() > kMaxPitchLine) {
            errors.push_back("Line " + std::to_string(lines.size() + 1) + " is longer than " +
                             std::to_string(kMaxPitchLine) + " characters and was left out.");
            // The empty string holds the place of the line left out; without it the numbers of all
            // later lines would be one too low.
            lines.emplace_back();
        } else
            lines.emplace_back(line);
        at = end + 1;
        // CR LF counts as one break. In "a\r\nb" the CR is at 1, so at becomes 2, finds the LF and
        // moves on to 3; otherwise an empty line would appear between the two.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++at;
    }
    return lines;
}

std::optional<std::string> PitchTitle(std::string_view line)
{
    if (line.size() < 8 || AsciiFolded(line).find("title") == std::string::npos)
        return std::nullopt;
    // In the shortest title line, such as "title=ab", the "=" stands at index 5, so the search
    // starts there and the title is "ab".
    const size_t eq = line.find('=', 5);
    if (eq == std::string_view::npos)
        return std::nullopt;
    std::string_view title = TrimControls(line.substr(eq + 1));
    // Trimmed a second time because the cut at 99 characters can fall just behind a blank.
    title = TrimControls(title.substr(0, 99));
    if (title.empty())
        return std::nullopt;
    return std::string(title);
}

std::optional<std::string> NormalisePitchLine(std::string_view line)
{
    const size_t eq = line.find('=');
    if (line.size() < 3 || eq == std::string_view::npos || eq < 1 || eq + 1 >= line.size())
        return std::nullopt;
    std::string out;
    for (char c : line)
        if (!IsBlank(c))
            out += c;
    out = AsciiFolded(out);
    const size_t comment = out.find(';');
    if (comment != std::string::npos)
        out.erase(comment);
    out = std::string(TrimControls(out));
    // Looked for again because the cut may have taken the "=" away: "a;b=c" passes the first test
    // but is now just "a". An empty value is accepted here, so "x= ;c" gives "x=", which evaluates
    // to 0.
    const size_t at = out.find('=');
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    return out;
}

// --- TPitch ---------------------------------------------------------------------

double TPitch::UnitFactor(int32_t units)
{
    switch (units) {
    case puYards:
        return 91.44;
    case puFeet:
        return 30.48;
    case puCentimetres:
        return 1;
    default:
        return 100;
    }
}

// Problems not yet taken and the map scale survive a clear; only what belongs to the entries is
// reset.
void TPitch::Clear()
{
    entries_.clear();
    index_.clear();
    Changed();
    Units = puMetres;
    Maximum = {};
    Minimum = {-1, -1, -1};
    ExtraCaption.clear();
    Style = psNone;
    tooLarge_ = false;
}

void TPitch::Add(const std::string &entry, int line)
{
    const size_t eq = entry.find('=');
    TPitchEntry e;
    e.Name = entry.substr(0, eq);
    e.Value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
    e.Line = line;
    // emplace leaves an existing key alone, so the first entry of a name is the one Find returns.
    // A later duplicate still stands in entries_ and is still visited by Compile. The index holds
    // positions, not pointers, because the vector may move its elements as it grows.
    index_.emplace(e.Name, entries_.size());
    entries_.push_back(std::move(e));
    Changed();
}

void TPitch::Changed()
{
    values_.clear();
    evaluating_.clear();
}

const TPitchEntry *TPitch::Find(const std::string &name) const
{
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void TPitch::Error(const std::string &text)
{
    int line = line_;
    if (!evaluating_.empty())
        if (const TPitchEntry *e = Find(evaluating_.back()))
            line = e->Line;
    const std::string full = line > 0 ? "Line " + std::to_string(line) + ": " + text : text;
    if (errors_.size() < kMaxErrors && std::find(errors_.begin(), errors_.end(), full) == errors_.end())
        errors_.push_back(full);
}

std::vector<std::string> TPitch::TakeErrors()
{
    std::vector<std::string> taken;
    taken.swap(errors_);
    return taken;
}

// Looks in the cache, then evaluates the entry's text, which may call back here for other names. A
// circle is cut by giving 0 to the name met again: with x=y+1 and y=x+2, asking for x gives y =
// 0+2 = 2 and x = 2+1 = 3, along with a message.
double TPitch::Value(const std::string &name)
{
    if (const auto it = values_.find(name); it != values_.end())
        return it->second;
    if (std::find(evaluating_.begin(), evaluating_.end(), name) != evaluating_.end()) {
        Error("Variable \"" + name + "\" is defined through itself.");
        return 0;
    }
    const TPitchEntry *entry = Find(name);
    if (!entry) {
        if (name != "z")
            Error("Variable \"" + name + "\" not found.");
        return 0;
    }
    // Value and Evaluate recurse on the call stack, so a long chain of names has to end before the
    // stack does.
    if (evaluating_.size() >= kMaxNesting) {
        Error("Variable \"" + name + "\" is nested too deeply.");
        return 0;
    }
    // The name must be on the list during the evaluation and off it afterwards: the list detects
    // circles, and its last name gives Error the line number.
    evaluating_.push_back(name);
    const double value = Evaluate(entry->Value);
    evaluating_.pop_back();
    values_[name] = value;
    return value;
}

// Works strictly from left to right, so "2+3*4" is (2+3)*4 = 20. Starting from 0 with a pending
// "+" lets an expression begin with a sign: "-x" is 0 - x. The first character that is no
// operator, digit, point or letter ends the reading, and the result so far stands; an empty
// expression is 0.
double TPitch::Evaluate(std::string_view expression)
{
    double result = 0;
    char pending = '+';
    size_t i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        if (c == '+' || c == '-' || c == '*') {
            pending = c;
            ++i;
            continue;
        }
        double operand = 0;
        if (IsDigit(c) || c == '.') {
            size_t j = i;
            while (j < expression.size() && (IsDigit(expression[j]) || expression[j] == '.'))
                ++j;
            const std::string_view number = expression.substr(i, j - i);
            if (!ParseDecimal(number, operand))
                Error("\"" + std::string(number) + "\" is not a number.");
            i = j;
        } else if (IsLetter(c)) {
            size_t j = i + 1;
            // Digits and points may follow the first letter, so "p1.x" is one name. A "-" ends a
            // name, so "z-label" inside an expression reads as z minus label.
            while (j < expression.size() &&
                   (IsLetter(expression[j]) || IsDigit(expression[j]) || expression[j] == '.'))
                ++j;
            operand = Value(std::string(expression.substr(i, j - i)));
            i = j;
        } else
            break;
        if (pending == '+')
            result += operand;
        else if (pending == '-')
            result -= operand;
        else
            result *= operand;
    }
    // Value caches only what comes out of here, so the cache holds finite numbers only.
    if (!std::isfinite(result)) {
        Error("The value of \"" + std::string(expression) + "\" is too large.");
        return 0;
    }
    return result;
}

// With units of yards and one map unit to the centimetre, "50" becomes 50 * 91.44 = 4572. Units is
// the setting at the time of the call: during a compile the one read last, afterwards the one the
// compile ended with.
int32_t TPitch::ToMap(std::string_view expression)
{
    const double value = std::nearbyint(Evaluate(expression) * UnitFactor(Units) * mapUnitsPerCentimetre_);
    // The range is tested while the value is still a double, since casting one that does not fit
    // in int32_t is undefined. The flag stays set until the next compile or clear and makes Placed
    // refuse the whole pitch, because the 0 returned here would distort its shape.
    if (!geometry::FitsCoord(value)) {
        tooLarge_ = true;
        Error("\"" + std::string(expression) + "\" is too large for map units.");
        return 0;
    }
    return int32_t(value);
}

void TPitch::SetMapUnitsPerCentimetre(double unitsPerCentimetre)
{
    // Written as a negated ">" so that NaN is turned away along with zero and negative scales.
    if (!(unitsPerCentimetre > 0) || !std::isfinite(unitsPerCentimetre) ||
        unitsPerCentimetre == mapUnitsPerCentimetre_)
        return;
    mapUnitsPerCentimetre_ = unitsPerCentimetre;
    // The compiled points and lines hold finished map units, so a new scale reaches them only
    // through a compile.
    if (!entries_.empty())
        Compile();
}

// "point(x,-y)" gives "x" and "-y". Once there is a "(", at least one argument comes back, so
// "point()" gives a single empty one. The first ")" ends the list, so brackets cannot be nested,
// and when it is missing the rest of the value is taken.
std::vector<std::string> TPitch::Arguments(const TPitchEntry &entry)
{
    std::vector<std::string> args;
    const size_t open = entry.Value.find('(');
    if (open == std::string::npos) {
        Error("\"(\" missing.");
        return args;
    }
    const size_t close = entry.Value.find(')', open);
    if (close == std::string::npos)
        Error("\")\" missing.");
    const std::string inside =
        entry.Value.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    size_t at = 0;
    for (;;) {
        const size_t comma = inside.find(',', at);
        args.push_back(inside.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return args;
}

void TPitch::ReadLimits(TPitchEntry &entry)
{
    const bool maximum = (entry.Name + "=" + entry.Value).find("max") != std::string::npos;
    // An argument left out or empty keeps these starting values. With y = 34, "max=(60,,5)" gives
    // x 60, y 34 and z 5. Limits are plain numbers, not expressions.
    TPitchLimits limits{Value("x"), Value("y"), 0};
    double *fields[3] = {&limits.x, &limits.y, &limits.z};
    const std::vector<std::string> args = Arguments(entry);
    for (size_t i = 0; i < args.size() && i < 3; ++i) {
        double v = 0;
        if (ParseDecimal(args[i], v))
            *fields[i] = v;
        else if (!args[i].empty())
            Error("\"" + args[i] + "\" is not a number.");
    }
    (maximum ? Maximum : Minimum) = limits;
}

void TPitch::ReadPoint(TPitchEntry &entry)
{
    std::vector<std::string> args = Arguments(entry);
    if (args.size() < 2) {
        Error("Point \"" + entry.Name + "\" needs two values.");
        // The values missing become empty expressions, which evaluate to 0. The point is still
        // made, so lines through it do not add a second message.
        args.resize(2);
    }
    if (!entry.Point)
        entry.Point = std::make_unique<TPoint>();
    const int32_t x = ToMap(args[0]);
    const int32_t y = ToMap(args[1]);
    *entry.Point = TPoint(x, y);
}

void TPitch::ReadLine(TPitchEntry &entry)
{
    if (!entry.Lines)
        entry.Lines = std::make_unique<TPitchLine>(false);
    TPitchLine &line = *entry.Lines;
    line.Points.Clear();
    // The style is copied now, so a style entry applies to the lines after it, up to the next
    // style entry.
    line.Style = Style;
    for (const std::string &name : Arguments(entry)) {
        // The address test works because both entries are in the same vector, which does not grow
        // during a compile. A null test alone would not do: on a second compile a later point
        // still holds its position from the first.
        const TPitchEntry *point = Find(name);
        // A point is found only when it comes before the line.
        if (!point || point >= &entry || !point->Point) {
            Error("Point \"" + name + "\" not found.");
            continue;
        }
        line.AddPoint(*point->Point);
    }
    // The short line stays with its entry and is still returned by Lines; Placed leaves it out of
    // the drawing.
    if (line.Count() < 2)
        Error("Line \"" + entry.Name + "\" has fewer than two points.");
}

// One pass in file order, so units and style affect only what follows them. Named dimensions are
// different: they are looked up when used and may stand later in the file than the point that
// needs them. Since compiling starts from the texts again, it can be repeated after any change.
void TPitch::Compile()
{
    Units = puMetres;
    ExtraCaption.clear();
    Maximum = {};
    Minimum = {-1, -1, -1};
    // Every compile starts from no style, so that lines before the first
    // style line draw the same after a change of size.
    Style = psNone;
    tooLarge_ = false;
    Changed();
    for (TPitchEntry &entry : entries_) {
        line_ = entry.Line;
        if (entry.Name == "units") {
            if (entry.Value.find("yards") != std::string::npos)
                Units = puYards;
            if (entry.Value.find("feet") != std::string::npos)
                Units = puFeet;
            if (entry.Value.find("cms") != std::string::npos)
                Units = puCentimetres;
            if (entry.Value.find("yards") == std::string::npos &&
                entry.Value.find("feet") == std::string::npos && entry.Value.find("cms") == std::string::npos)
                Units = puMetres;
        } else if (entry.Name == "style") {
            Style = psNone;
            if (entry.Value.find("solid") != std::string::npos)
                Style = psSolid;
            if (entry.Value.find("dashed") != std::string::npos)
                Style = psDashed;
        } else if (entry.Name == "max" || entry.Name == "min") {
            ReadLimits(entry);
        } else if (entry.Name == "z-label") {
            // Normalising has already removed blanks and capitals, so the caption gets its capital
            // back here: "height" in quotes becomes Height. Without quotes the whole value is
            // used, and without a closing quote everything after the opening one.
            std::string caption = entry.Value;
            const size_t open = caption.find('"');
            if (open != std::string::npos) {
                const size_t close = caption.find('"', open + 1);
                caption = caption.substr(open + 1,
                                         close == std::string::npos ? std::string::npos : close - open - 1);
            }
            // The file is Windows-1252: an accented small letter has its
            // capital too.
            if (!caption.empty())
                caption[0] = Windows1252Upper(caption.substr(0, 1))[0];
            ExtraCaption = caption;
        }
        // Tested apart from the names above because points and lines are known by their value and
        // may have any name. A plain dimension matches neither and is evaluated only when
        // something asks for it.
        if (entry.Value.starts_with("point"))
            ReadPoint(entry);
        else if (entry.Value.starts_with("line"))
            ReadLine(entry);
    }
    // From here on no entry is being compiled, so a missing x or y is reported without a line
    // number instead of with that of the last entry.
    line_ = 0;
    if (Maximum.x < 0)
        Maximum.x = Value("x");
    if (Maximum.y < 0)
        Maximum.y = Value("y");
    // Minimum starts at -1 as the mark for not given, so a pitch without a min entry gets its own
    // x as the lower limit.
    if (Minimum.x < 0)
        Minimum.x = Value("x");
    if (Minimum.y < 0)
        Minimum.y = Value("y");
    // The extra dimension too, so that a pitch without limits keeps it.
    if (Minimum.z < 0)
        Minimum.z = Value("z");
}

// The number replaces the entry's text, so a formula that stood there is gone. SetLength(105)
// stores "52.5" under x, and the compile carries it into each point that depends on x. A value
// that is not finite leaves the text as it was.
void TPitch::SetEntry(const std::string &name, double value)
{
    const auto it = index_.find(name);
    if (it != index_.end() && std::isfinite(value))
        entries_[it->second].Value = NumberText(value);
    Changed();
    Compile();
}

TPitchLine TPitch::Outline()
{
    const int32_t x = ToMap("x"), y = ToMap("y");
    TPitchLine outline(true);
    outline.AddXY(-x, -y);
    outline.AddXY(x, -y);
    outline.AddXY(x, y);
    outline.AddXY(-x, y);
    return outline;
}

// The pointers lead to objects owned by the entries. They hold until Clear, but a compile refills
// the same objects with new points.
std::vector<const TPitchLine *> TPitch::Lines() const
{
    std::vector<const TPitchLine *> lines;
    for (const TPitchEntry &entry : entries_)
        if (entry.Lines)
            lines.push_back(entry.Lines.get());
    return lines;
}

std::optional<std::vector<TPitchLine>> TPitch::Placed(int32_t x, int32_t y)
{
    // The outline has to be computed before the flag is tested, because its own ToMap calls may
    // set it. It also has to come first in the list, as Draw picks its layer by index 0.
    std::vector<TPitchLine> placed{Outline()};
    if (tooLarge_) {
        Error("The pitch cannot be drawn: its sizes are too large for the map.");
        return std::nullopt;
    }
    for (const TPitchLine *line : Lines())
        if (line->Count() >= 2)
            placed.push_back(*line);
    // The moves work on copies, so an overflow halfway leaves the compiled lines untouched.
    try {
        for (TPitchLine &line : placed)
            line.MoveBy(x, y);
    } catch (const EGeometryOverflow &) {
        Error("The pitch would lie outside the map's coordinate range.");
        return std::nullopt;
    }
    return placed;
}

IKrtObject TPitch::Draw(TPMap &map, int32_t x, int32_t y, const IKrtObject &outlineLayer,
                        const IKrtObject &solidLayer, const IKrtObject &dashedLayer)
{
    // Everything is moved into place first, so that nothing is drawn when a
    // coordinate would leave the map's range.
    const std::optional<std::vector<TPitchLine>> placed = Placed(x, y);
    if (!placed)
        return {};
    const IKrtObject group = map.NewGroup();
    if (!group)
        return {};
    for (size_t i = 0; i < placed->size(); ++i) {
        const TPitchLine &line = (*placed)[i];
        // Only psSolid selects the solid layer; lines read before any style entry carry psNone and
        // go to the dashed one.
        const IKrtObject &layer = i == 0 ? outlineLayer : line.Style == psSolid ? solidLayer : dashedLayer;
        if (const IKrtObject o = map.AddPolyGeometry(line, layer))
            map.AddToGroup(o, group);
    }
    return group;
}

// --- TPitches -------------------------------------------------------------------

bool TPitches::ReadLines(std::vector<std::string> &lines)
{
    lines.clear();
    std::error_code ec;
    const std::filesystem::path path(FileName);
    if (FileName.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    // The size is asked for before reading, so an oversized file never gets into memory.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Errors.push_back(PathToWindows1252(FileName) + " cannot be read.");
        return false;
    }
    if (int64_t(size) > kMaxPitchFile) {
        Errors.push_back(PathToWindows1252(FileName) + " is larger than " +
                         std::to_string(kMaxPitchFile / (1024 * 1024)) + " MB and was not read.");
        return false;
    }
    // Binary mode keeps CR and LF as they are in the file, for SplitPitchLines to count.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        Errors.push_back(PathToWindows1252(FileName) + " cannot be read.");
        return false;
    }
    std::vector<std::string> problems;
    lines = SplitPitchLines(bytes, problems);
    for (const std::string &p : problems)
        Errors.push_back(PathToWindows1252(FileName) + ": " + p);
    return true;
}

const std::vector<std::string> &TPitches::LoadNames(const std::string &fileName)
{
    FileName = fileName;
    Names.clear();
    Errors.clear();
    std::vector<std::string> lines;
    if (!ReadLines(lines))
        return Names;
    for (const std::string &line : lines) {
        const std::optional<std::string> title = PitchTitle(line);
        if (!title)
            continue;
        // The first spelling met is the one listed. Select compares exactly, so it needs the name
        // as it stands in this list.
        if (std::any_of(Names.begin(), Names.end(),
                        [&](const std::string &name) { return SameIgnoringCase(name, *title); }))
            continue;
        Names.insert(std::upper_bound(Names.begin(), Names.end(), *title, LessIgnoringCase), *title);
    }
    if (Names.empty() && Errors.empty())
        Errors.push_back(PathToWindows1252(FileName) +
                         " holds no pitch: no line gives a title (Title = name).");
    return Names;
}

// Collects entries from the matching title line up to the next title line, so of two pitches with
// the same title the first is read. When the title is not found, Pitch is left empty and Title
// keeps its former text.
bool TPitches::Select(const std::string &name)
{
    Pitch.Clear();
    std::vector<std::string> lines;
    const std::vector<std::string> before = Errors;
    ReadLines(lines);
    Errors = before; // the file's problems were told when its names were read
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> title = PitchTitle(lines[i]);
        if (title) {
            if (inside)
                break;
            if (*title != name)
                continue;
            inside = true;
            Title = *title;
        } else if (!inside)
            continue;
        if (title) {
            // Whatever else the line holds, its entry is named title.
            std::string value;
            for (char c : AsciiFolded(*title))
                if (!IsBlank(c))
                    value += c;
            // The title is added as an entry itself, so a title with no definitions below it still
            // counts as a pitch found.
            Pitch.Add("title=" + value, int(i) + 1);
        } else if (const std::optional<std::string> entry = NormalisePitchLine(lines[i]))
            Pitch.Add(*entry, int(i) + 1);
    }
    if (Pitch.Count() == 0)
        return false;
    Pitch.Compile();
    return true;
}
