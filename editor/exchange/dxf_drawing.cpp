/*
 * Turns the group codes and values of a DXF file into layers of outlines, placed blocks, texts and
 * points, and those into whole map coordinates. A segment's groups are fed one at a time to an
 * object made from its first name, until the object declines one. The drawing then takes the
 * finished objects in file order, and a block has to be added before its inserts, because an
 * insert is expanded as soon as it arrives. Running totals and a refusal flag, shared by the check
 * beforehand and the expansion itself, bound what the inserts may produce. Prepare comes last and
 * can be run again with another scale, since it leaves the drawing's own items as they are. The
 * layer rules are read from a separate text file and do not touch the drawing.
 */
#include "editor/exchange/dxf_drawing.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Arcs and circles: each segment spans at most 2 arccos 0.99 (about 16.2
// degrees); bulges at most 2 arccos 0.995 (about 11.5 degrees).
const double kArcStep = 2 * std::acos(0.99);
const double kBulgeStep = 2 * std::acos(0.995);
// Vertices of spline frames, meshes and fitted curves are not drawn.
constexpr int32_t kSkippedVertexFlags = 0xD6;

// Decides which groups TakeDefault has to be able to read as numbers. Codes outside these ranges,
// such as names and layer references, are kept as text whatever they hold.
bool IsNumberCode(int code)
{
    return (code >= 10 && code <= 59) || (code >= 60 && code <= 79) || (code >= 90 && code <= 99) ||
           (code >= 210 && code <= 239);
}

// On failure the message is what tells a bad file from an object that has simply ended: both make
// TakeGroup return false, and only the first leaves the error filled.
bool NumberOf(const TDXFGroup &group, double &value, std::string &error)
{
    if (DXFNumber(group.Value, value))
        return true;
    error = "Line " + std::to_string(group.Line) + " of the file holds \"" + group.Value +
            "\" where a number is expected.";
    return false;
}

// The groups each kind keeps, with their values where the file gives none,
// in the order of their places.
const TDXFDefault kLayerGroups[] = {{2, "Default"}, {6, "CONTINUOUS"}, {62, "0"}};
// The place in a table is the index that Number and Text take: here Number(1) and Number(2) are
// groups 10 and 20, Number(3) and Number(4) are groups 11 and 21. Inserting a group in the middle
// shifts the indexes after it, so the code reading this kind has to change with it.
const TDXFDefault kLineGroups[] = {{8, "Default"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}};
const TDXFDefault kArcGroups[] = {{8, "Default"}, {10, "0"}, {20, "0"},  {40, "1"},  {50, "0"},
                                  {51, "1"},      {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"}};
const TDXFDefault kCircleGroups[] = {{8, "Default"}, {10, "0"},  {20, "0"},  {40, "1"},
                                     {30, "0"},      {210, "0"}, {220, "0"}, {230, "1"}};
// Places used further down: 3 and 4 are the insertion point, 5 and 6 the alignment point, 7 the
// height, 8 the rotation, 11 and 12 the alignment codes, 13 and 14 the z of the two points.
const TDXFDefault kTextGroups[] = {{8, "Default"}, {1, ""},   {7, ""},   {10, "0"},  {20, "0"},  {11, "0"},
                                   {21, "0"},      {40, "2"}, {50, "0"}, {51, "0"},  {71, "0"},  {72, "0"},
                                   {73, "0"},      {30, "0"}, {31, "0"}, {210, "0"}, {220, "0"}, {230, "1"}};
const TDXFDefault kPointGroups[] = {{8, "Default"}, {10, "0"}, {20, "0"}};
const TDXFDefault kInsertGroups[] = {{8, "Default"}, {2, "No Name"}, {10, "0"},   {20, "0"},
                                     {41, "1.0"},    {42, "1.0"},    {50, "0.0"}, {30, "0"},
                                     {210, "0"},     {220, "0"},     {230, "1"}};
// Vertex coordinates have no place here; TDXFPolyLine keeps them in Vertices. Groups 30 and 38
// both serve as elevation, one for each form of polyline.
const TDXFDefault kPolyLineGroups[] = {{8, "Default"}, {70, "0"},  {90, "0"},  {30, "0"},
                                       {38, "0"},      {210, "0"}, {220, "0"}, {230, "1"}};
const TDXFDefault kBlockGroups[] = {{2, "No Name"}, {10, "0"}, {20, "0"}};

// The ends of a DXF LINE are world coordinates, so unlike arcs and circles they are not passed
// through an object coordinate system.
class TDXFLine : public TDXFObject {
public:
    TDXFLine() : TDXFObject(TDXFKind::Line, kLineGroups) {}
    int ExpandPoints(TDXFVertices &list) const override
    {
        list.Points.push_back({Number(1), Number(2), 0, 0});
        list.Points.push_back({Number(3), Number(4), 0, 0});
        return 2;
    }
};

// The outline's points from the index on, taken from the object coordinate
// system at height z to the world.
void OutlineToWorld(TDXFVertices &list, size_t from, const TDXFOcs &ocs, double z)
{
    // In the world system the height has no effect on x and y, so the points can stay as they are.
    if (ocs.World)
        return;
    for (size_t i = from; i < list.Points.size(); ++i)
        ocs.Apply(list.Points[i].x, list.Points[i].y, z);
}

// Points of an arc about (cx, cy) from the start angle over the sweep (both
// radians): n + 1 points, each the previous one rotated by sweep / n.
int AddArc(TDXFVertices &list, double cx, double cy, double radius, double start, double sweep)
{
    // Truncating and adding one keeps each segment within kArcStep: 90 degrees / 16.2 gives 5, so
    // 6 segments of 15 degrees and 7 points; a whole turn gives 23 segments and 24 points. The
    // sweep must be finite and not negative, so that n is at least 1; a sweep of 0 gives two equal
    // points.
    const int n = int(std::trunc(sweep / kArcStep)) + 1;
    const double step = sweep / n;
    const double c = std::cos(step), s = std::sin(step);
    double dx = radius * std::cos(start), dy = radius * std::sin(start);
    list.Points.push_back({cx + dx, cy + dy, 0, 0});
    for (int i = 0; i < n; ++i) {
        // Held apart from dx because the line for dy still needs the old dx.
        const double nx = dx * c - dy * s;
        dy = dx * s + dy * c;
        dx = nx;
        list.Points.push_back({cx + dx, cy + dy, 0, 0});
    }
    return n + 1;
}

class TDXFArc : public TDXFObject {
public:
    TDXFArc() : TDXFObject(TDXFKind::Arc, kArcGroups) {}
    int ExpandPoints(TDXFVertices &list) const override
    {
        const double start = Number(4), end = Number(5);
        // Sweeps beyond a turn are taken modulo a turn, so that no sweep asks
        // for endless segments; a whole turn stays one.
        double sweep = end - start;
        // An arc over the zero angle has its end below its start: 350 to 10 degrees gives -340,
        // which becomes a sweep of 20.
        if (sweep < 0)
            sweep += 360;
        if (!std::isfinite(sweep))
            sweep = 0;
        // For example, 0 to 800 degrees leaves 80. From 800 to 0 the first correction gives -440,
        // the remainder is -80, since fmod keeps the sign, and a further turn makes it 280.
        if (sweep < 0 || sweep > 360) {
            sweep = std::fmod(sweep, 360.0);
            if (sweep < 0)
                sweep += 360;
        }
        // The list may already hold points of others; only those added from here on are taken to
        // the world.
        const size_t from = list.Points.size();
        const int n = AddArc(list, Number(1), Number(2), Number(3), start * kPi / 180, sweep * kPi / 180);
        OutlineToWorld(list, from, Ocs(), Number(6));
        return n;
    }
};

class TDXFCircle : public TDXFObject {
public:
    TDXFCircle() : TDXFObject(TDXFKind::Circle, kCircleGroups) {}
    int ExpandPoints(TDXFVertices &list) const override
    {
        const size_t from = list.Points.size();
        // The last point falls on the first, but for rounding, so the ring is complete without the
        // list being marked closed.
        const int n = AddArc(list, Number(1), Number(2), Number(3), 0, 2 * kPi);
        OutlineToWorld(list, from, Ocs(), Number(4));
        return n;
    }
};

// Map units of a drawing value; false when beyond 32 bits.
bool ToMap(double value, double scale, int32_t &out)
{
    // The range is tested on the rounded double, before the cast, because converting a double that
    // does not fit int32_t is undefined behaviour. Halves go to the even neighbour in the default
    // rounding mode: 2.5 becomes 2. When the result is false, out is left untouched.
    const double v = std::nearbyint(value * scale);
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0)
        return false;
    out = int32_t(v);
    return true;
}

// A TEXT value's control codes as the letters they stand for: "%%d" the
// degree sign, "%%p" plus-minus, "%%c" the diameter (Windows-1252 has no
// diameter sign: its nearest letter, O with stroke), "%%%" a percent sign,
// "%%" and three digits the character of that number; "%%u" and "%%o"
// (underline and overline on or off) are dropped; "^J" is a new line,
// "^I" a tab, "^ " a caret; "\U+" and four hexadecimal digits the Unicode
// character ("?" where Windows-1252 has no form of it). Taken as they stand,
// "25%%dC" would come into the map as it is written, not as 25 degrees.
std::string DxfTextLetters(const std::string &text)
{
    // Works on single bytes and emits Windows-1252, so the text has to be in that encoding
    // already. A code that is not recognised falls through to the end of the loop and is copied
    // character by character.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
            char code = text[i + 2];
            // Capital letters count as well: "%%D" is read like "%%d".
            if (code >= 'A' && code <= 'Z')
                code = char(code - 'A' + 'a');
            if (code == 'd' || code == 'p' || code == 'c' || code == '%') {
                out += code == 'd' ? '\xB0' : code == 'p' ? '\xB1' : code == 'c' ? '\xD8' : '%';
                i += 2;
                continue;
            }
            if (code == 'u' || code == 'o') {
                i += 2;
                continue;
            }
            int number = 0;
            const char *first = text.data() + i + 2;
            const char *last = text.data() + std::min(text.size(), i + 5);
            // The digit test is needed because from_chars stops quietly at the first other
            // character: "%%12x" would otherwise pass as character 12. "%%065" becomes "A", while
            // "%%000" and "%%300" lie outside 1 to 255 and stay as written.
            if (last - first == 3 && std::all_of(first, last, [](char d) { return d >= '0' && d <= '9'; }) &&
                std::from_chars(first, last, number).ec == std::errc() && number > 0 && number < 256) {
                out += char(number);
                // Four here and one from the loop skip the five characters of the code.
                i += 4;
                continue;
            }
        }
        if (c == '^' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'J' || next == 'I' || next == ' ') {
                // A new line becomes two characters, carriage return and line feed, so the result
                // can be longer than the room reserved.
                out += next == 'J' ? "\r\n" : next == 'I' ? "\t" : "^";
                ++i;
                continue;
            }
        }
        // The length test guarantees that all seven characters, such as "\U+00B0", are present, so
        // the four digits can be read without running past the text.
        if (c == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+') {
            unsigned code = 0;
            const char *first = text.data() + i + 3;
            const auto [end, ec] = std::from_chars(first, first + 4, code, 16);
            // Fewer than four hexadecimal digits leave end short of first + 4, and the sequence is
            // then kept as plain text.
            if (ec == std::errc() && end == first + 4) {
                out += ToWindows1252(QString(QChar(char16_t(code))));
                i += 6;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// --- Objects ---------------------------------------------------------------

TDXFObject::TDXFObject(TDXFKind kind, std::span<const TDXFDefault> defaults) : kind_(kind)
{
    // Each group starts with its default, so places exist whether or not the file gives the group.
    // Nothing is appended later; TakeDefault overwrites in place.
    for (const auto &[code, value] : defaults)
        groups_.push_back({code, value, 0, 0});
}

// The index must be a place in the kind's table; it is not checked here. A value that cannot be
// read as a number counts as 0.
double TDXFObject::Number(size_t index) const
{
    double v = 0;
    return DXFNumber(groups_[index].Value, v) ? v : 0;
}

const std::string &TDXFObject::ValueOf(int code) const
{
    // Static, so that the reference returned for a code the kind does not keep stays valid after
    // the call.
    static const std::string empty;
    for (const TDXFGroup &g : groups_)
        if (g.Code == code)
            return g.Value;
    return empty;
}

// A layer entry carries its own name in group 2, while an entity names its layer in group 8.
const std::string &TDXFObject::LayerName() const { return ValueOf(kind_ == TDXFKind::Layer ? 2 : 8); }

TDXFOcs TDXFObject::Ocs() const
{
    double n[3] = {0, 0, 1};
    const int codes[3] = {210, 220, 230};
    for (int i = 0; i < 3; ++i) {
        const std::string &value = ValueOf(codes[i]);
        // Kinds whose table has no normal, such as lines and points, end here and are taken as
        // lying in the world system.
        if (value.empty())
            return TDXFOcs();
        // The result can be ignored: the value is either a table default or has passed the number
        // check in TakeDefault.
        DXFNumber(value, n[i]);
    }
    return TDXFOcs::Of(n[0], n[1], n[2]);
}

TDXFOcs TDXFOcs::Of(double nx, double ny, double nz)
{
    TDXFOcs ocs;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that a NaN length is caught too. A normal without a direction
    // leaves the points in the world system.
    if (!(length > 0) || !std::isfinite(length))
        return ocs;
    nx /= length, ny /= length, nz /= length;
    if (nx == 0 && ny == 0 && nz == 1)
        return ocs;
    // The arbitrary axis algorithm: the x axis is the world's y axis (when
    // the normal lies within 1/64 of the world's z axis), else its z axis,
    // crossed with the normal; the y axis is the normal crossed with x.
    double ax[3];
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        // A normal of (0, 0, -1), common for mirrored entities, gives x axis (-1, 0, 0) and y axis
        // (0, 1, 0), so the point (3, 4) comes out at (-3, 4).
        ax[0] = nz, ax[1] = 0, ax[2] = -nx;
    } else {
        ax[0] = -ny, ax[1] = nx, ax[2] = 0;
    }
    const double al = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (double &a : ax)
        a /= al;
    double ay[3] = {ny * ax[2] - nz * ax[1], nz * ax[0] - nx * ax[2], nx * ax[1] - ny * ax[0]};
    const double yl = std::sqrt(ay[0] * ay[0] + ay[1] * ay[1] + ay[2] * ay[2]);
    for (double &a : ay)
        a /= yl;
    for (int i = 0; i < 3; ++i) {
        ocs.Ax[i] = ax[i];
        ocs.Ay[i] = ay[i];
    }
    ocs.N[0] = nx, ocs.N[1] = ny, ocs.N[2] = nz;
    // Set last, once the axes and the normal are filled in, since Apply relies on them as soon as
    // World is false.
    ocs.World = false;
    return ocs;
}

void TDXFOcs::Apply(double &x, double &y, double z) const
{
    if (World)
        return;
    // The world's z is not computed, as the map is flat; the entity's own z still matters, because
    // a tilted normal moves it into x and y. Both results are formed before either input is
    // overwritten.
    const double wx = x * Ax[0] + y * Ay[0] + z * N[0];
    const double wy = x * Ax[1] + y * Ay[1] + z * N[1];
    x = wx;
    y = wy;
}

// Keeps a group only if the kind's table lists its code. Others are accepted and dropped without a
// number check, so a malformed value in an unused group does not stop the import. When a group is
// repeated, the last value stands.
bool TDXFObject::TakeDefault(const TDXFGroup &group, std::string &error)
{
    for (TDXFGroup &g : groups_) {
        if (g.Code != group.Code)
            continue;
        double v = 0;
        if (IsNumberCode(group.Code) && !NumberOf(group, v, error))
            return false;
        g.Value = group.Value;
        g.Line = group.Line;
        break;
    }
    return true;
}

bool TDXFObject::TakeGroup(const TDXFGroup &group, std::string &error)
{
    if (!TakeDefault(group, error))
        return false;
    // Group 0 starts the next entity, so it ends this one: false with an empty error means
    // finished, not failed.
    return group.Code > 0;
}

int TDXFObject::ExpandPoints(TDXFVertices &) const { return 0; }

TDXFPolyLine::TDXFPolyLine(bool lightweight)
    : TDXFObject(TDXFKind::PolyLine, kPolyLineGroups), lightweight_(lightweight)
{
}

// A polyline can span several entities of the file: a POLYLINE is followed by VERTEX entities up
// to SEQEND, all of which belong to one object. That is why VERTEX does not end it, while SEQEND
// or any other name does.
bool TDXFPolyLine::TakeGroup(const TDXFGroup &group, std::string &error)
{
    if (group.Code == 0) {
        if (group.Value == "VERTEX") {
            vertexMode_ = true;
            return true;
        }
        if (group.Value == "SEQEND")
            vertexMode_ = false;
        return false;
    }
    if (lightweight_) {
        // Each 10 starts a vertex; every other group but 20 and 42 is the
        // polyline's, before or after the vertex count.
        if (group.Code == 10 || group.Code == 20 || group.Code == 42)
            return TakeVertexGroup(group, error);
        if (group.Code == 90)
            vertexMode_ = true;
        return TakeDefault(group, error);
    }
    // Before the first VERTEX the groups are the polyline's own. Its 30 is kept as the elevation,
    // while its 10 and 20 have no place in the table and are dropped.
    if (!vertexMode_)
        return TakeDefault(group, error);
    // Other groups of a vertex, such as its layer or its z, must not reach TakeDefault, where they
    // would overwrite the polyline's own values.
    if (group.Code != 10 && group.Code != 20 && group.Code != 42 && group.Code != 70)
        return true;
    return TakeVertexGroup(group, error);
}

// Group 10 opens a vertex and the others amend the last one opened, so they count only after a 10;
// earlier ones are checked as numbers and then dropped. Group 70 arrives here only from a VERTEX,
// as an LWPOLYLINE's 70 holds the flags of the whole line.
bool TDXFPolyLine::TakeVertexGroup(const TDXFGroup &group, std::string &error)
{
    double v = 0;
    if (!NumberOf(group, v, error))
        return false;
    if (group.Code == 10) {
        Vertices.push_back({v, 0, 0, 0});
    } else if (!Vertices.empty()) {
        TDXFVertex &last = Vertices.back();
        if (group.Code == 20)
            last.y = v;
        else if (group.Code == 42)
            last.bulge = v;
        else
            last.flags = std::abs(v) < 2147483648.0 ? int32_t(v) : 0;
    }
    return true;
}

int TDXFPolyLine::ExpandPoints(TDXFVertices &list) const
{
    const size_t before = list.Points.size();
    const TDXFVertex *previous = nullptr;
    for (const TDXFVertex &vertex : Vertices) {
        // A skipped vertex does not become the previous one either, so the segment runs from the
        // last drawn vertex, with that vertex's bulge, to the next drawn one.
        if (vertex.flags & kSkippedVertexFlags)
            continue;
        // The bulge belongs to the segment that starts at its vertex and is the tangent of a
        // quarter of the arc's angle, so 1 is a half circle and 0 a straight line.
        if (previous && previous->bulge != 0) {
            // Arc points between the two: the centre lies at the radius
            // from the first point, the arc turns counter-clockwise for a
            // positive bulge.
            const double angle = 4 * std::atan(std::fabs(previous->bulge));
            const double dx = vertex.x - previous->x, dy = vertex.y - previous->y;
            const double halfChord = std::hypot(dx, dy) / 2;
            const double radius = halfChord / std::sin(angle / 2);
            // The number of points strictly between the ends. With bulge 1 from (0, 0) to (2, 0)
            // the angle is 180 degrees, the radius 1 and the centre (1, 0); 180 / 11.46 gives 15
            // points, 11.25 degrees apart, the middle one at (1, -1). A bulge of -1 puts it at (1,
            // 1).
            const int k = int(std::fabs(std::trunc(angle / kBulgeStep)));
            // A very flat arc has no points between its ends and is drawn as its chord, and so is
            // a segment whose two ends coincide, where the radius is 0.
            if (k > 0 && radius > 0 && std::isfinite(radius)) {
                const double direction = std::atan2(dy, dx) + kPi / 2 - angle / 2;
                double cx = previous->x + radius * std::cos(direction);
                double cy = previous->y + radius * std::sin(direction);
                const double sign = previous->bulge < 0 ? -1 : 1;
                if (sign < 0) {
                    // Mirrored through the chord's midpoint.
                    cx = previous->x + vertex.x - cx;
                    cy = previous->y + vertex.y - cy;
                }
                const double step = sign * angle / (k + 1);
                const double px = previous->x - cx, py = previous->y - cy;
                // Each point is turned directly from the start by its own multiple of the step, so
                // rounding does not build up. The two ends are left out: the start is already in
                // the list and the end is added below.
                for (int i = 1; i <= k; ++i) {
                    const double c = std::cos(step * i), s = std::sin(step * i);
                    list.Points.push_back({cx + px * c - py * s, cy + px * s + py * c, 0, 0});
                }
            }
        }
        list.Points.push_back({vertex.x, vertex.y, 0, 0});
        previous = &vertex;
    }
    double flags = 0;
    DXFNumber(Text(1), flags);
    // The limit keeps the value well inside the range of int64_t before the cast.
    const int64_t bits = std::fabs(flags) < 1e15 ? int64_t(flags) : 0;
    if ((bits & 1) && list.Points.size() > before)
        list.Closed = true;
    // 3D polylines (8), meshes (16) and polyface meshes (64) give world
    // points; 2D polylines lie in their coordinate system at their
    // elevation (38 of an LWPOLYLINE, the z of a POLYLINE's own point).
    if (lightweight_ || !(bits & (8 | 16 | 64)))
        OutlineToWorld(list, before, Ocs(), Number(lightweight_ ? 4 : 3));
    return int(list.Points.size() - before);
}

TDXFBlock::TDXFBlock() : TDXFObject(TDXFKind::Block, kBlockGroups) {}

bool TDXFBlock::TakeGroup(const TDXFGroup &group, std::string &error)
{
    // Until the first group 0 the groups describe the block itself: its name and base point. From
    // then on, 10 and 20 belong to entities and must not change the base point.
    if (headerMode_ && group.Code != 0)
        return TakeDefault(group, error);
    // The current entity is asked first, so a polyline can claim its VERTEX entities before the
    // block looks at the name. If it declines without an error, the same group is used below to
    // start the next entity.
    if (current_ && current_->TakeGroup(group, error))
        return true;
    if (!error.empty())
        return false;
    // A group of an entity that was left out: there is no object to take it, and the block itself
    // goes on.
    if (group.Code != 0)
        return true;
    headerMode_ = false;
    current_ = nullptr;
    if (UpperAscii(group.Value) == "ENDBLK")
        return false;
    std::unique_ptr<TDXFObject> entity = MakeDXFObject(group.Value);
    if (entity && (entity->Kind() == TDXFKind::Line || entity->Kind() == TDXFKind::Arc ||
                   entity->Kind() == TDXFKind::Circle || entity->Kind() == TDXFKind::PolyLine)) {
        // Points into the object owned by Entities. Growth of that list moves the owning pointers,
        // not the object, so this stays valid.
        current_ = entity.get();
        Entities.push_back(std::move(entity));
        return true;
    }
    // Kept out, and counted: the end of a polyline's vertices or of an
    // insert's attributes is no entity of its own, an attribute follows the
    // nested insert it belongs to, which is counted already, and an
    // attribute's definition draws nothing at an insert (the insert's own
    // attributes carry its values).
    const std::string name = UpperAscii(group.Value);
    if (name != "SEQEND" && name != "VERTEX" && name != "ATTRIB" && name != "ATTDEF")
        ++LeftOut[name];
    return true;
}

// Returns null for a name with no class here, which callers treat as nothing to import rather than
// as an error. Names are matched without regard to ASCII case.
std::unique_ptr<TDXFObject> MakeDXFObject(const std::string &name)
{
    const std::string n = UpperAscii(name);
    if (n == "LAYER")
        return std::make_unique<TDXFObject>(TDXFKind::Layer, kLayerGroups);
    if (n == "BLOCK")
        return std::make_unique<TDXFBlock>();
    if (n == "INSERT")
        return std::make_unique<TDXFObject>(TDXFKind::Insert, kInsertGroups);
    if (n == "LINE")
        return std::make_unique<TDXFLine>();
    if (n == "ARC")
        return std::make_unique<TDXFArc>();
    if (n == "CIRCLE")
        return std::make_unique<TDXFCircle>();
    // Both names give the same kind, so later code treats them alike; the flag decides how the
    // groups are read and which group is the elevation.
    if (n == "POLYLINE" || n == "LWPOLYLINE")
        return std::make_unique<TDXFPolyLine>(n == "LWPOLYLINE");
    if (n == "TEXT")
        return std::make_unique<TDXFObject>(TDXFKind::Text, kTextGroups);
    if (n == "POINT")
        return std::make_unique<TDXFObject>(TDXFKind::Point, kPointGroups);
    return nullptr;
}

// True asks for the next group, false ends the feeding. Afterwards Error tells whether the object
// is complete or failed; the object itself stays in Object either way.
bool TDXFObjectBuilder::TakeGroup(const TDXFGroup &group)
{
    if (group.Code == 0 && group.Value.rfind("AcDb", 0) == 0)
        return true;
    if (Object)
        return Object->TakeGroup(group, Error);
    if (group.Code != 0)
        return false;
    Object = MakeDXFObject(group.Value);
    return bool(Object);
}

// A null result has two meanings: with an empty error there is nothing to import from this
// segment, with a filled one the file is at fault.
std::unique_ptr<TDXFObject> BuildDXFObject(const TDXFSegment &segment, std::string &error)
{
    for (const TDXFGroup &g : segment)
        if (g.Code == 67 && g.Value == "1")
            return nullptr;
    size_t i = 0;
    // Groups ahead of the first name belong to no object, and the builder would stop at them.
    while (i < segment.size() && segment[i].Code != 0)
        ++i;
    TDXFObjectBuilder builder;
    for (; i < segment.size(); ++i)
        if (!builder.TakeGroup(segment[i]))
            break;
    if (!builder.Error.empty()) {
        error = builder.Error;
        return nullptr;
    }
    return std::move(builder.Object);
}

// --- Layer rules -----------------------------------------------------------

namespace {

// A whole number: decimal, or hexadecimal after "$".
bool RuleNumber(std::string text, int64_t &value)
{
    // The text is a copy, so it can be trimmed here. "$FF" gives 255, "-$1" gives -1, "+5" gives
    // 5.
    text = TrimWhite(text, " \t");
    if (text.empty())
        return false;
    int base = 10;
    size_t start = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        start = 1;
    }
    if (start < text.size() && text[start] == '$') {
        base = 16;
        ++start;
    }
    if (start >= text.size())
        return false;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v, base);
    // The whole text must be used up, so "12a" is refused. The sign has been dealt with above, and
    // a second one, as in "--5", fails because from_chars takes no sign for an unsigned value.
    // Magnitudes go up to 32 bits, to let unsigned colours through.
    if (ec != std::errc() || end != text.data() + text.size() || v > 0xFFFFFFFFull)
        return false;
    value = negative ? -int64_t(v) : int64_t(v);
    return true;
}

} // namespace

// Returns the number of rules, 0 also when the file cannot be read, or -1 with Error set when a
// rule is malformed. Earlier rules are discarded in each case.
int TDXFAliasLayers::Load(const std::string &fileName)
{
    Rules.clear();
    Error.clear();
    // Read whole: a file of one rule is as good as one of many.
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName, lines))
        return 0;
    int64_t number = 0;
    for (std::string line : lines) {
        ++number;
        line = TrimWhite(line, " \t");
        // Only lines beginning with a capital G are rules; others, such as headings or remarks,
        // are passed over but still counted for the message.
        if (line.empty() || line[0] != 'G')
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t semi = line.find(';', start);
            // Empty fields are kept, so a field's position does not depend on what the ones before
            // it hold.
            fields.push_back(
                line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        TDXFAliasLayer rule;
        int64_t layerNumber = 0, lineColour = 0, lineStyle = 0, fill = 0;
        // The order is code, layer number, layer name, line colour, line style, fill flag, fill
        // colour. Further fields are ignored. The name may be empty, but the numbers may not.
        bool ok = fields.size() >= 7 && RuleNumber(fields[1], layerNumber) &&
                  RuleNumber(fields[3], lineColour) && RuleNumber(fields[4], lineStyle) &&
                  RuleNumber(fields[6], fill);
        // The upper limit of the fill comes from RuleNumber. Its lower limit admits signed 32-bit
        // colours: -1 becomes 4294967295 in FillColour, the same bits as $FFFFFFFF.
        if (ok)
            ok = layerNumber > 0 && layerNumber <= 2147483647 && lineColour >= 0 && lineColour <= 0xFFFFFF &&
                 lineStyle >= 0 && lineStyle < 256 && fill >= -2147483648LL;
        if (!ok) {
            // One bad line discards the rules already read, so a caller does not work with half a
            // table.
            Rules.clear();
            Error =
                "Line " + std::to_string(number) + " of \"OS DXF.ini\" is not a valid layer rule:\r\r" + line;
            return -1;
        }
        rule.Code = fields[0];
        rule.LayerNumber = int32_t(layerNumber);
        rule.LayerName = fields[2];
        rule.LineColour = int32_t(lineColour);
        rule.LineStyle = int32_t(lineStyle);
        std::string flag = fields[5];
        flag.erase(std::remove(flag.begin(), flag.end(), ' '), flag.end());
        // Anything other than a plain 0 turns the fill off, an empty field included.
        rule.NoFill = flag != "0";
        // A fill whose alpha byte is 128 or more is often written as the
        // signed 32-bit number it is to a program holding colours in an int:
        // its bits are the colour.
        rule.FillColour = uint32_t(fill);
        Rules.push_back(std::move(rule));
    }
    return int(Rules.size());
}

// The comparison is exact, case included, and the first of several rules with one code wins. The
// pointer leads into Rules, so it must not be kept across another Load.
const TDXFAliasLayer *TDXFAliasLayers::Find(const std::string &code) const
{
    for (const TDXFAliasLayer &r : Rules)
        if (r.Code == code)
            return &r;
    return nullptr;
}

// --- The drawing -----------------------------------------------------------

void TDXFTransform::Apply(double &x, double &y) const
{
    // Scaled in the block's own axes first, then rotated, as DXF places a
    // block: a rotated insert of unequal scales keeps its shape.
    const double dx = (x - BaseX) * ScaleX, dy = (y - BaseY) * ScaleY;
    // With base (1, 0), scales 2 and 1, a quarter turn and insertion at (10, 10), the block point
    // (2, 0) becomes (2, 0) after scaling, (0, 2) after rotation and (10, 12) in the drawing.
    const double c = std::cos(Rotation), s = std::sin(Rotation);
    x = InsertX + dx * c - dy * s;
    y = InsertY + dx * s + dy * c;
    // Last, because the insertion point and the rotation are themselves given in the insert's
    // coordinate system.
    Ocs.Apply(x, y, InsertZ);
}

// Makes layer lookup independent of case for ASCII letters. Other bytes, such as accented letters,
// are unchanged and have to match exactly.
std::string DXFLayerKey(std::string name)
{
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

TDXFDrawing::TDXFDrawing()
{
    // Layer 0 exists from the start, so LayerOf has somewhere to put items whose layer is unknown.
    // The index maps a name's key to its place in Layers, and the two must be changed together.
    Layers.push_back({"Default", "STANDARD", 7, {}, {}, {}});
    index_[DXFLayerKey("Default")] = 0;
}

size_t TDXFDrawing::ItemCount() const
{
    size_t n = 0;
    for (const TDXFDrawingLayer &l : Layers)
        n += l.Items.size();
    return n;
}

TDXFDrawingLayer &TDXFDrawing::LayerOf(const std::string &name)
{
    const auto it = index_.find(DXFLayerKey(name));
    return Layers[it == index_.end() ? 0 : it->second];
}

// Takes ownership and files the object by kind. Layer entries should come before the entities that
// use them, because an entity's layer is looked up at this moment and falls back to layer 0.
void TDXFDrawing::Add(std::unique_ptr<TDXFObject> object)
{
    if (!object)
        return;
    switch (object->Kind()) {
    case TDXFKind::Layer: {
        const std::string &name = object->Text(0);
        double colour = 7;
        DXFNumber(object->Text(2), colour);
        // Clamped first so that an outsized number cannot overflow the cast.
        const int64_t number = int64_t(std::clamp(colour, -1e9, 1e9));
        const auto known = index_.find(DXFLayerKey(name));
        // The file's own entry of the layer "Default" (in any case) gives
        // the drawing's default layer its name, line type and colour; any
        // other entry met before is the layer, and a later one is ignored.
        if (known != index_.end()) {
            if (known->second == 0 && !defaultListed_) {
                defaultListed_ = true;
                Layers[0].Name = name;
                Layers[0].LineType = object->Text(1);
                Layers[0].Colour = number;
            }
            return;
        }
        // The size is read before the push, when it equals the place the new layer is about to
        // take.
        index_[DXFLayerKey(name)] = Layers.size();
        Layers.push_back({name, object->Text(1), number, {}, {}, {}});
        return;
    }
    case TDXFKind::Block:
        Blocks.emplace_back(static_cast<TDXFBlock *>(object.release()));
        return;
    case TDXFKind::Insert:
        AddInsert(*object);
        return;
    case TDXFKind::Text:
    case TDXFKind::Point: {
        TDXFItem item;
        item.Kind = object->Kind() == TDXFKind::Text ? TDXFItem::diText : TDXFItem::diPoint;
        // The layer is looked up before the object is moved away on the next line. Texts and
        // points keep their object, because Bounds and Prepare read its groups later.
        TDXFDrawingLayer &layer = LayerOf(object->LayerName());
        item.Object = std::shared_ptr<const TDXFObject>(std::move(object));
        layer.Items.push_back(std::move(item));
        return;
    }
    default: {
        TDXFItem item;
        // Lines, arcs, circles and polylines are turned into points at once, and the object is let
        // go on return. An outline with too few points is still stored; Prepare counts and skips
        // it.
        object->ExpandPoints(item.Vertices);
        LayerOf(object->LayerName()).Items.push_back(std::move(item));
        return;
    }
    }
}

// Expands a block once, in its own coordinates, and keeps the result for its further inserts. The
// block's address is the key, so a block must stay where it is while the drawing is in use.
const std::vector<TDXFVertices> &TDXFDrawing::BlockOutlines(const TDXFBlock &block)
{
    const auto found = blockOutlines_.find(&block);
    if (found != blockOutlines_.end())
        return found->second;
    std::vector<TDXFVertices> &lists = blockOutlines_[&block];
    for (const auto &entity : block.Entities) {
        TDXFVertices list;
        entity->ExpandPoints(list);
        // Entities without points are left out, which is also how CheckExpansion counts; the two
        // have to agree for its forecast to hold.
        if (!list.Points.empty())
            lists.push_back(std::move(list));
    }
    return lists;
}

namespace {

// Entities and points of a block's outlines.
void CountOutlines(const std::vector<TDXFVertices> &lists, uint64_t &entities, uint64_t &points)
{
    entities = lists.size();
    points = 0;
    for (const TDXFVertices &l : lists)
        points += l.Points.size();
}

std::string ExpansionRefusal(const std::string &block, uint64_t inserts, uint64_t entities, uint64_t points,
                             const TDXFDrawing &d)
{
    std::string bound;
    // The bounds are tested in the same order as in overBudget. Reaching the last branch means the
    // entities and points fit, so the memory must be what does not.
    if (entities > d.EntityBudget)
        bound = std::to_string(d.EntityBudget) + " entities";
    else if (points > d.PointBudget)
        bound = std::to_string(d.PointBudget) + " points";
    else
        bound = "what " + std::to_string(d.ByteBudget / 1000000) + " MB of memory holds";
    return "The drawing is too large to import: its blocks placed at their inserts come to more than " +
           bound + " (" + std::to_string(inserts) + " inserts so far, the last of block \"" + block +
           "\", make " + std::to_string(entities) + " entities of " + std::to_string(points) + " points, " +
           std::to_string((TDXFDrawing::ExpandedBytes(entities, points) + 999999) / 1000000) +
           " MB). Nothing is imported.";
}

} // namespace

bool TDXFDrawing::overBudget(uint64_t entities, uint64_t points) const
{
    // A total exactly at a budget still passes.
    return entities > EntityBudget || points > PointBudget || ExpandedBytes(entities, points) > ByteBudget;
}

// A rehearsal of Add for a whole batch: it counts what the inserts would produce without storing
// any of it. The totals are local copies that start from what earlier batches used; only a refusal
// changes the drawing.
bool TDXFDrawing::CheckExpansion(const std::vector<std::unique_ptr<TDXFObject>> &objects)
{
    // The blocks as Add finds them: the first of a name, defined before the
    // insert.
    std::map<std::string, const TDXFBlock *> blocks;
    // emplace leaves an existing name alone, so the first block of a name wins, just as in the
    // search of AddInsert.
    for (const auto &b : Blocks)
        blocks.emplace(b->Text(0), b.get());
    std::map<const TDXFBlock *, std::pair<uint64_t, uint64_t>> sizes;
    uint64_t entities = expandedEntities_, points = expandedPoints_, inserts = expandedInserts_;
    for (const auto &object : objects) {
        if (!object)
            continue;
        if (object->Kind() == TDXFKind::Block) {
            blocks.emplace(object->Text(0), static_cast<const TDXFBlock *>(object.get()));
            continue;
        }
        if (object->Kind() != TDXFKind::Insert)
            continue;
        const auto found = blocks.find(object->Text(1));
        // An insert of an unknown block adds nothing; AddInsert counts it when the objects are
        // added.
        if (found == blocks.end())
            continue;
        // Each block is measured once, however often it is placed. A block of 3 circles has 3
        // entities and 72 points, so 1000 inserts of it add 3000 and 72000.
        auto size = sizes.find(found->second);
        if (size == sizes.end()) {
            TDXFVertices probe;
            uint64_t e = 0, p = 0;
            for (const auto &entity : found->second->Entities) {
                probe.Points.clear();
                entity->ExpandPoints(probe);
                e += probe.Points.empty() ? 0 : 1;
                p += probe.Points.size();
            }
            size = sizes.emplace(found->second, std::make_pair(e, p)).first;
        }
        ++inserts;
        entities += size->second.first;
        points += size->second.second;
        if (overBudget(entities, points)) {
            Error = ExpansionRefusal(found->first, inserts, entities, points, *this);
            refused_ = true;
            return false;
        }
    }
    return true;
}

// Checks the batch before adding any of it, so a batch that is too large costs no memory for its
// expansion. The objects are moved out one by one, and told, if given, receives the number added
// so far.
bool TDXFDrawing::AddChecked(std::vector<std::unique_ptr<TDXFObject>> &objects,
                             const std::function<void(size_t added)> &told)
{
    if (!CheckExpansion(objects))
        return false;
    for (size_t i = 0; i < objects.size(); ++i) {
        Add(std::move(objects[i]));
        if (refused_)
            return false;
        if (told)
            told(i + 1);
    }
    return true;
}

void TDXFDrawing::AddInsert(const TDXFObject &insert)
{
    // Once the drawing is refused, further inserts are ignored; no method here clears the flag.
    if (refused_)
        return;
    const std::string &name = insert.Text(1);
    const TDXFBlock *block = nullptr;
    for (const auto &b : Blocks)
        if (b->Text(0) == name) {
            block = b.get();
            break;
        }
    if (!block) {
        ++MissingBlockInserts;
        return;
    }
    const std::vector<TDXFVertices> &outlines = BlockOutlines(*block);
    uint64_t entities = 0, points = 0;
    CountOutlines(outlines, entities, points);
    // Tested with the sums this insert would lead to, before the totals are changed.
    if (overBudget(expandedEntities_ + entities, expandedPoints_ + points)) {
        // Past the budget the drawing is refused whole: what was expanded
        // is let go.
        Error = ExpansionRefusal(name, expandedInserts_ + 1, expandedEntities_ + entities,
                                 expandedPoints_ + points, *this);
        refused_ = true;
        // Only the placed blocks are removed; other items stay in their layers, so it is the
        // refusal and not an empty drawing that tells the caller.
        for (TDXFDrawingLayer &layer : Layers)
            std::erase_if(layer.Items, [](const TDXFItem &i) { return i.Kind == TDXFItem::diGroup; });
        // The local outlines refers into this cache, so nothing may use it after this point.
        blockOutlines_.clear();
        return;
    }
    expandedEntities_ += entities;
    expandedPoints_ += points;
    ++expandedInserts_;
    // Counted per insert, not per block: a block that leaves out 2 entities of a kind and is
    // placed 3 times adds 6.
    for (const auto &[kind, count] : block->LeftOut)
        InsertsLeftOut[kind] += count;
    TDXFTransform t;
    t.BaseX = block->Number(1);
    t.BaseY = block->Number(2);
    t.InsertX = insert.Number(2);
    t.InsertY = insert.Number(3);
    t.ScaleX = insert.Number(4);
    t.ScaleY = insert.Number(5);
    t.Rotation = insert.Number(6) * kPi / 180;
    t.Ocs = insert.Ocs();
    t.InsertZ = insert.Number(7);
    TDXFItem item;
    item.Kind = TDXFItem::diGroup;
    // Built from the values as the file writes them, in the order block, x, y, x scale, y scale,
    // rotation. Inserts that write the same values get the same name.
    item.Group.Name = name + ";" + insert.Text(2) + ";" + insert.Text(3) + ";" + insert.Text(4) + ";" +
                      insert.Text(5) + ";" + insert.Text(6);
    // A copy, because the points are transformed in place and the cached ones must stay in block
    // coordinates for the next insert.
    item.Group.Lists = outlines;
    for (TDXFVertices &list : item.Group.Lists)
        for (TDXFVertex &v : list.Points)
            t.Apply(v.x, v.y);
    LayerOf(insert.LayerName()).Items.push_back(std::move(item));
}

// Works in drawing units, before any scaling. If no finite point is found the result is false and
// the four outputs are not written.
bool TDXFDrawing::Bounds(double &minX, double &minY, double &maxX, double &maxY) const
{
    bool any = false;
    auto take = [&](double x, double y) {
        // One infinite or NaN coordinate would spoil the whole extent, so such points are passed
        // over.
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (const TDXFDrawingLayer &layer : Layers) {
        for (const TDXFItem &item : layer.Items) {
            switch (item.Kind) {
            case TDXFItem::diOutline:
                for (const TDXFVertex &v : item.Vertices.Points)
                    take(v.x, v.y);
                break;
            case TDXFItem::diGroup:
                for (const TDXFVertices &l : item.Group.Lists)
                    for (const TDXFVertex &v : l.Points)
                        take(v.x, v.y);
                break;
            case TDXFItem::diPoint:
                take(item.Object->Number(1), item.Object->Number(2));
                break;
            case TDXFItem::diText: {
                // A text counts with its insertion point alone, neither its alignment point nor
                // the room its letters take.
                double x = item.Object->Number(3), y = item.Object->Number(4);
                item.Object->Ocs().Apply(x, y, item.Object->Number(13));
                take(x, y);
                break;
            }
            }
        }
    }
    return any;
}

// The factor Prepare multiplies text heights by. Portrait at a page scale of 1000 gives 4.46,
// landscape 3.15; a scale that is not positive and finite gives 0, which makes the text sizes 0.
double TDXFDrawing::TextFactor(bool portrait, double pageScale)
{
    if (!(pageScale > 0) || !std::isfinite(pageScale))
        return 0;
    return (portrait ? 4460.0 : 3150.0) / pageScale;
}

bool TDXFDrawing::Prepare(double scale, double textFactor, bool utf8Texts)
{
    Error.clear();
    ShortOutlines = EmptyTexts = 0;
    // Shared by the whole conversion: once false, the loops stop converting and everything is
    // discarded at the end. An unusable scale therefore takes the same way out, with the same
    // message, as coordinates out of range.
    bool ok = std::isfinite(scale) && scale > 0;
    // False has two meanings: an outline that is too short is counted and skipped while ok stays
    // true, but a coordinate out of range clears ok and fails the whole drawing.
    auto toPoly = [&](const TDXFVertices &list, TPoly &poly) {
        if (list.ItemCount() < 2) {
            ++ShortOutlines;
            return false;
        }
        // Closed when it has more than 3 items and its last is its first;
        // that last item is then not repeated.
        const bool closed = list.Closed && list.ItemCount() > 3;
        poly = TPoly(closed);
        for (const TDXFVertex &v : list.Points) {
            int32_t x = 0, y = 0;
            if (!ToMap(v.x, scale, x) || !ToMap(v.y, scale, y)) {
                ok = false;
                return false;
            }
            poly.AddXY(x, y);
        }
        // A closed list too short for a closed polygon becomes an open line that returns to its
        // start: points A and B give A, B, A.
        if (list.Closed && !closed)
            poly.AddPoint(poly.Get(0));
        return true;
    };
    // Names and texts of a UTF-8 file in the map's Windows-1252.
    const auto mapText = [utf8Texts](const std::string &text) {
        return utf8Texts ? ToWindows1252(QString::fromUtf8(text)) : text;
    };
    for (TDXFDrawingLayer &layer : Layers) {
        layer.MapItems.clear();
        layer.MapName = mapText(layer.Name);
        for (const TDXFItem &item : layer.Items) {
            if (!ok)
                break;
            TDXFMapItem m;
            m.Kind = item.Kind;
            switch (item.Kind) {
            case TDXFItem::diOutline: {
                TPoly poly;
                // The continue goes on to the next item and so passes over the push after the
                // switch.
                if (!toPoly(item.Vertices, poly))
                    continue;
                m.Polys.push_back(std::move(poly));
                break;
            }
            case TDXFItem::diGroup:
                // The group is kept with whatever outlines could be converted, even if that is
                // none.
                m.GroupName = mapText(item.Group.Name);
                for (const TDXFVertices &list : item.Group.Lists) {
                    TPoly poly;
                    if (toPoly(list, poly))
                        m.Polys.push_back(std::move(poly));
                }
                break;
            case TDXFItem::diPoint:
                ok = ToMap(item.Object->Number(1), scale, m.X) && ToMap(item.Object->Number(2), scale, m.Y);
                break;
            case TDXFItem::diText: {
                const TDXFObject &t = *item.Object;
                if (t.Text(1).empty()) {
                    ++EmptyTexts;
                    continue;
                }
                // The order matters: DxfTextLetters inserts Windows-1252 bytes, which a later
                // UTF-8 decoding would not understand.
                m.Text.Text = DxfTextLetters(mapText(t.Text(1)));
                // For example, a scale of 100, a height of 2 and a factor of 4.46 give 8.92,
                // rounded to 9.
                const double size = std::nearbyint(scale * t.Number(7) * textFactor / 100);
                if (!std::isfinite(size) || std::fabs(size) > 1e6) {
                    ok = false;
                    // Leaves only the switch; the test of ok below it keeps the unfinished item
                    // out.
                    break;
                }
                m.Text.Size = int32_t(size);
                // Positions in the text's coordinate system, taken to the
                // world; the alignment point's own x says whether there is
                // one.
                const TDXFOcs ocs = t.Ocs();
                if (t.Number(5) > 0) {
                    double x = t.Number(5), y = t.Number(6);
                    ocs.Apply(x, y, t.Number(14));
                    ok = ToMap(x, scale, m.Text.X) && ToMap(y, scale, m.Text.Y);
                    double h = 0;
                    DXFNumber(t.Text(11), h);
                    // Limited before the cast, which would be undefined for a number beyond
                    // int32_t.
                    m.Text.Horizontal = int32_t(std::clamp(h, -1e6, 1e6));
                    const std::string &v = t.Text(12);
                    // Compared as text, so only the exact values "2" and "3" are told apart;
                    // everything else gets 4, the value also used when there is no alignment
                    // point.
                    m.Text.Vertical = v == "2" ? 1 : v == "3" ? 3 : 4;
                } else {
                    double x = t.Number(3), y = t.Number(4);
                    ocs.Apply(x, y, t.Number(13));
                    ok = ToMap(x, scale, m.Text.X) && ToMap(y, scale, m.Text.Y);
                    m.Text.Horizontal = 0;
                    m.Text.Vertical = 4;
                }
                // Whole degrees with the sign kept: 725.4 becomes 5, and -450 becomes -90.
                m.Text.Degrees = std::nearbyint(std::fmod(t.Number(8), 360.0));
                break;
            }
            }
            if (ok)
                layer.MapItems.push_back(std::move(m));
        }
    }
    // All or nothing: layers converted before the failure are emptied too, so no partial map can
    // be taken from them.
    if (!ok) {
        for (TDXFDrawingLayer &layer : Layers)
            layer.MapItems.clear();
        Error =
            "The drawing does not fit the map in these units: its coordinates lie beyond the map's range.";
    }
    return ok;
}
