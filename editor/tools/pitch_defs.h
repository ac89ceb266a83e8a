// Sport pitch definitions: the file "Pitches.txt" of pitch kinds, each a
// title line followed by definition lines of named values (dimensions the
// user may change within limits, points computed from them, and lines
// through those points), the pitch model compiled from them and the pitch
// drawn into a map as one group.
//
// A definition line is normalised (blanks removed, lower case, cut at the
// first ";"). Expressions have "+", "-" and "*" without precedence,
// numbers with a point as the decimal separator whatever the locale, and
// names of other entries. Problems (undefined names, a name defined
// through itself, numbers that are no numbers or too large for map units,
// points missing from a line) are collected with the file line they come
// from, for one message; evaluation goes on with 0.
#pragma once

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TPMap;

// The longest line read and the largest file; longer lines are left out
// with a message, a larger file is not read.
inline constexpr size_t kMaxPitchLine = 1024;
inline constexpr int64_t kMaxPitchFile = 4 * 1024 * 1024;

// The pitch's units: metres, yards, feet, centimetres.
enum TPitchUnits : int32_t { puMetres = 0, puYards = 1, puFeet = 2, puCentimetres = 3 };
// Line styles of a pitch's lines.
enum TPitchStyle : int32_t { psNone = 0, psSolid = 1, psDashed = 2 };

struct TPitchLimits {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A polyline of a pitch in map units relative to the pitch centre.
class TPitchLine : public TPoly {
public:
    using TPoly::TPoly;
    int32_t Style = psNone;
};

// One normalised definition line "name=value" with the line of the file it
// came from (0 when it was not read from a file).
struct TPitchEntry {
    std::string Name;
    std::string Value;
    int Line = 0;
    std::unique_ptr<TPoint> Point;     // point entries
    std::unique_ptr<TPitchLine> Lines; // line entries
};

// The lines of a text as the pitch file reader sees them: split at LF, CR
// LF or CR, each trimmed of blanks and control bytes. A line longer than
// kMaxPitchLine is returned empty with a message naming it; a text holding
// a zero byte is no text (one message, no lines).
std::vector<std::string> SplitPitchLines(std::string_view text, std::vector<std::string> &errors);
// The title of a title line: at least 8 characters, "title" in any case
// and an "=" from the sixth character on; the text after that "=", at most
// 99 characters, trimmed. Nothing for other lines and for an empty title.
std::optional<std::string> PitchTitle(std::string_view line);
// A definition line normalised ("name=value"): blanks removed, lower case,
// cut at the first ";", trimmed; nothing for a line that is no definition
// (fewer than 3 characters, no "=" between its first and last character,
// or no name or "=" left after the cut).
std::optional<std::string> NormalisePitchLine(std::string_view line);

class TPitch {
public:
    // Centimetres per unit of each of the units.
    static double UnitFactor(int32_t units);

    // Removes every entry; the compiled values are reset.
    void Clear();
    // Adds a normalised entry; line is the file line it came from.
    void Add(const std::string &entry, int line);
    int Count() const { return int(entries_.size()); }
    const TPitchEntry &Entry(int i) const { return entries_.at(size_t(i)); }

    // Reads the entries in order: units, style, limits, the z caption,
    // points and lines; then fills in the limits not given (the minimum
    // of z too, which the up-down of a pitch without limits needs).
    void Compile();
    // The value of the first entry of the name; 0 for "z" when undefined.
    double Value(const std::string &name);
    double Evaluate(std::string_view expression);
    // The expression's value times the unit factor and the document's map
    // units in a centimetre, rounded to map units; 0, with a message, when
    // it does not fit in them.
    int32_t ToMap(std::string_view expression);
    // The document's map units in a centimetre (1 for the editor's
    // centimetre documents, 0.01 for one kept in metres); the points and
    // lines are compiled again when it changes.
    void SetMapUnitsPerCentimetre(double unitsPerCentimetre);

    double Length() { return 2 * Value("x"); }
    double Width() { return 2 * Value("y"); }
    double Extra() { return Value("z"); }
    // Set x to v / 2, y to v / 2 and z to v, when the entry exists, and
    // recompile.
    void SetLength(double v) { SetEntry("x", v / 2); }
    void SetWidth(double v) { SetEntry("y", v / 2); }
    void SetExtra(double v) { SetEntry("z", v); }

    // The closed rectangle of the half sizes x and y about the centre.
    TPitchLine Outline();
    // The line entries' polylines, in entry order.
    std::vector<const TPitchLine *> Lines() const;
    // Draws the pitch centred at (x, y): a new group with the outline on
    // the outline layer and each line on the solid layer (style solid) or
    // the dashed layer. Nothing is drawn, and the problem is noted, when a
    // coordinate would leave the map's range.
    // Whether the pitch centred at (x, y) lies within the map's range (the
    // problem is noted when not).
    bool Fits(int32_t x, int32_t y) { return Placed(x, y).has_value(); }
    IKrtObject Draw(TPMap &map, int32_t x, int32_t y, const IKrtObject &outlineLayer,
                    const IKrtObject &solidLayer, const IKrtObject &dashedLayer);

    // The problems met since they were last taken, each once, in order.
    std::vector<std::string> TakeErrors();
    const std::vector<std::string> &Errors() const { return errors_; }

    int32_t Units = puMetres;
    TPitchLimits Maximum;
    TPitchLimits Minimum{-1, -1, -1};
    std::string ExtraCaption;
    int32_t Style = psNone;

private:
    // The outline and the lines of two points or more moved to (x, y);
    // nothing when a coordinate leaves the map's range.
    std::optional<std::vector<TPitchLine>> Placed(int32_t x, int32_t y);
    void Error(const std::string &text);
    void SetEntry(const std::string &name, double value);
    void Changed();
    void ReadLimits(TPitchEntry &entry);
    void ReadPoint(TPitchEntry &entry);
    void ReadLine(TPitchEntry &entry);
    // The arguments from the first "(" on, separated by "," and ended by
    // ")"; a missing ")" is noted.
    std::vector<std::string> Arguments(const TPitchEntry &entry);
    const TPitchEntry *Find(const std::string &name) const;

    std::vector<TPitchEntry> entries_;
    std::unordered_map<std::string, size_t> index_; // first entry of each name
    // Values worked out since the entries last changed, and the names
    // being worked out, which a name defined through itself meets again.
    std::unordered_map<std::string, double> values_;
    std::vector<std::string> evaluating_;
    int line_ = 0; // the file line of the entry being compiled
    // A value did not fit in map units since the last compile.
    bool tooLarge_ = false;
    double mapUnitsPerCentimetre_ = 1;
    std::vector<std::string> errors_;
};

// The pitch library: the names of the pitches in a file and the one chosen.
class TPitches {
public:
    // Remembers the file and lists the titles of its title lines, sorted
    // without regard to case, each name once. A missing file gives no
    // names and no message; a damaged one gives its problems in Errors.
    const std::vector<std::string> &LoadNames(const std::string &fileName);
    // Reads the pitch of that exact title from the file into Pitch and
    // compiles it; True when it has entries.
    bool Select(const std::string &name);

    std::string FileName;
    std::vector<std::string> Names;
    TPitch Pitch;
    std::string Title;
    // Problems of the file itself (not a text, too large, lines too long,
    // no pitch in it).
    std::vector<std::string> Errors;

private:
    bool ReadLines(std::vector<std::string> &lines);
};
