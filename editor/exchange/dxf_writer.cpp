/*
 * Turns the chosen layers of a map into the text of an ASCII DXF drawing. Write walks the map's
 * objects twice: first for the layer names, colours and extents, because the header and the layer
 * table stand before the entities in the file, then for the entities themselves. The names
 * gathered first decide in the second walk which objects are written and under which layer name.
 * All groups collect in one string in memory, and only the finished string is saved. AddLayer has
 * to be called before Write, which does nothing with an empty list.
 */
#include "editor/exchange/dxf_writer.h"

#include "editor/exchange/dxf_reader.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/file_progress.h"
#include "platform/file.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace {

// One entry of the LTYPE table, its numbers kept as text so that they are written exactly as they
// stand. Positive elements are strokes and negative ones gaps. The count must match the elements,
// and the length is their sum without signs: 1.2 + 0.4 + 0.4 + 0.4 gives the 2.4 of LINE_3.
struct TLineType {
    const char *name;
    int count;
    const char *length;
    std::vector<const char *> elements;
};

// The position in this table is the map's line style number. Write builds the name of a layer's
// line type from that number, and its loop and table count expect four entries, so order, names
// and number must change together.
const TLineType kLineTypes[] = {
    {"LINE_0", 0, "0.0", {}},
    {"LINE_1", 2, "3.0", {"2.0", "-1.0"}},
    {"LINE_2", 2, "1.5", {"1.0", "-0.5"}},
    {"LINE_3", 4, "2.4", {"1.2", "-0.4", "0.4", "-0.4"}},
};

// Groups of two lines each ended by CR LF; empty values are written too, so
// that the pairs stay in step.
class TGroupText {
public:
    void Add(int code, const std::string &value)
    {
        // The value must hold no line break, or every later pair would be read out of step; Write
        // replaces the breaks in map texts before they get here.
        text += "  " + std::to_string(code) + "\r\n" + value + "\r\n";
        ++count;
    }
    std::string text;
    int64_t count = 0;
};

// The fewest digits that read back as the same number, always in plain
// decimals: the shortest form of all writes 500000 as "5e+05", and DXF
// files hold plain decimals.
std::string Shortest(double v)
{
    // Plain decimals can be long: 1e308 alone takes 309 digits. std::to_chars writes a point
    // whatever the locale.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A text as a TEXT value writes it: "%%" and "^" begin control codes
// there, so each "%" of "%%" is written "%%%" and a caret "^ ", and
// "50%%d" or "a^Jb" read back as they stand rather than as 50 degrees or
// two lines.
std::string DxfTextValue(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both signs of a pair are consumed, so "50%%d" becomes "50%%%%%%d". A single "%", also
        // one at the very end or left over from three in a row, is copied as it is.
        if (text.compare(i, 2, "%%") == 0) {
            out += "%%%%%%";
            ++i;
        } else if (text[i] == '^') {
            out += "^ ";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Used for text heights: 2.5 gives "2.500". A number too long for the buffer gives "0.000".
std::string Fixed3(double v)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.000");
}

} // namespace

void TDXFWriter::AddLayer(int32_t handle)
{
    if (handle <= 0) {
        layers_.clear();
        return;
    }
    // The order of this list does not reach the file; Write takes the layers in the map's own
    // order.
    if (std::find(layers_.begin(), layers_.end(), handle) == layers_.end())
        layers_.push_back(handle);
}

// Works byte by byte, so "Road-edge 2" becomes "Road_edge_2" and each byte outside ASCII becomes
// one "_". An empty name stays empty.
std::string TDXFWriter::SafeName(const std::string &name)
{
    std::string safe = name;
    for (char &c : safe)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            c = '_';
    if (safe.size() > 31)
        safe.resize(31);
    return safe;
}

// The list holds the upper-case forms of the names, while the name returned keeps its case: after
// "Roads", "ROADS" comes back as "ROADS_2". Each call adds to the list, so one list must serve all
// the layers of a file.
std::string TDXFWriter::UniqueName(const std::string &safe, std::vector<std::string> &given)
{
    // Safe names hold ASCII letters, digits and "_" alone.
    const auto folded = [](std::string text) {
        for (char &c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return text;
    };
    const auto taken = [&](const std::string &name) {
        return std::find(given.begin(), given.end(), folded(name)) != given.end();
    };
    std::string name = safe;
    // The suffixed name is tested as well, since a layer may really be called "Roads_2". Each try
    // starts again from the safe name, which is cut to make room: a name of 31 characters keeps 29
    // before "_2" and 28 before "_10".
    for (int n = 2; taken(name); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        name = safe.substr(0, std::min(safe.size(), 31 - suffix.size())) + suffix;
    }
    given.push_back(folded(name));
    return name;
}

// 12345 gives "123.45" and 50000000 gives "500000".
std::string TDXFWriter::Metres(int64_t mapUnits) { return Shortest(double(mapUnits) / 100.0); }

int64_t TDXFWriter::Write(const std::string &fileName)
{
    // Cleared before the early return, so that a result of 0 with an empty Error means an empty
    // list and not a failed save.
    Error.clear();
    if (layers_.empty())
        return 0;
    const IMap &control = map_.Control();
    const auto isExported = [&](int32_t handle) {
        return std::find(layers_.begin(), layers_.end(), handle) != layers_.end();
    };

    // The exported layers' names and colours, and the extents of their
    // objects.
    std::map<int32_t, std::string> names;
    // Safe name, line type name and colour number, in the map's layer order; the map of names
    // above is sorted by handle instead.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> tableLayers;
    int32_t layerCount = 0;
    {
        std::vector<std::string> given;
        TMapEnumerator layers(control.MapLayers());
        while (const IKrtObject l = layers.Next()) {
            // Counts the layers left out too, so the number written at the head of the LAYER table
            // is an upper bound for its entries.
            ++layerCount;
            if (!isExported(l.hObject()))
                continue;
            const IKrtLayer layer = l.Layer();
            // Two layers whose names read alike in the file stay apart.
            const std::string safe = UniqueName(SafeName(layer.Name()), given);
            names[l.hObject()] = safe;
            const IKrtLineStyle style = layer.LineStyle();
            // A style outside 0 to 3 takes the nearest of the four line types, so that no layer
            // refers to one the file lacks.
            tableLayers.push_back({safe,
                                   {"LINE_" + std::to_string(std::clamp(style.Style(), 0, 3)),
                                    DXFNearestColour(style.Color())}});
        }
    }
    // These stay 0 when no exported object has a rectangle, and the header then holds an extent of
    // no size at the origin.
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    int32_t objectCount = 0;
    {
        TMapEnumerator objects(control.MapObjects());
        while (const IKrtObject o = objects.Next()) {
            // Counted before the layer filter, because the entity pass moves the progress bar on
            // for every object.
            ++objectCount;
            if (!isExported(o.hLayer()))
                continue;
            const IKrtRect r = o.BoundingRectangle();
            if (!r)
                continue;
            const int64_t l = std::min(r.left(), r.right()), rr = std::max(r.left(), r.right());
            const int64_t t = std::min(r.top(), r.bottom()), b = std::max(r.top(), r.bottom());
            // The first rectangle sets the extent outright. Starting from the zeros would draw the
            // origin in: objects from 5000 to 6000 would give 0 to 6000.
            if (!any) {
                minX = l, minY = t, maxX = rr, maxY = b;
                any = true;
            } else {
                minX = std::min(minX, l), minY = std::min(minY, t);
                maxX = std::max(maxX, rr), maxY = std::max(maxY, b);
            }
        }
    }

    TGroupText out;
    out.Add(0, "SECTION");
    out.Add(2, "HEADER");
    // Code 9 names a variable, and the 10 and 20 that follow belong to it.
    out.Add(9, "$EXTMIN");
    out.Add(10, Metres(minX));
    out.Add(20, Metres(minY));
    out.Add(9, "$EXTMAX");
    out.Add(10, Metres(maxX));
    out.Add(20, Metres(maxY));
    // Code 999 is a comment in DXF, so these groups carry no drawing data, though they count in
    // the result.
    out.Add(999, "Created by Orvane Digital Map Editor");
    out.Add(999, "Orvane map editor - digital mapping for surveyors and planners");
    out.Add(999, "Support line: see the Help menu of the editor");
    out.Add(0, "ENDSEC");

    out.Add(0, "SECTION");
    out.Add(2, "TABLES");
    out.Add(0, "TABLE");
    out.Add(2, "LTYPE");
    out.Add(70, "4");
    for (int i = 0; i < 4; ++i) {
        const TLineType &lt = kLineTypes[i];
        out.Add(0, "LTYPE");
        out.Add(2, lt.name);
        out.Add(70, "0");
        out.Add(72, "65");
        out.Add(3, "LineType " + std::to_string(i));
        out.Add(73, std::to_string(lt.count));
        out.Add(40, lt.length);
        for (const char *e : lt.elements)
            out.Add(49, e);
    }
    out.Add(0, "ENDTAB");
    out.Add(0, "TABLE");
    out.Add(2, "LAYER");
    out.Add(70, std::to_string(layerCount));
    for (const auto &[name, style] : tableLayers) {
        out.Add(0, "LAYER");
        out.Add(2, name);
        out.Add(70, "0");
        out.Add(6, style.first);
        out.Add(62, std::to_string(style.second));
    }
    out.Add(0, "ENDTAB");
    out.Add(0, "TABLE");
    out.Add(2, "STYLE");
    out.Add(70, "1");
    out.Add(0, "STYLE");
    out.Add(2, "STANDARD");
    out.Add(70, "0");
    out.Add(40, "0.0");
    out.Add(41, "1.00");
    out.Add(50, "0.0");
    out.Add(71, "0");
    out.Add(42, "1.00");
    out.Add(3, "SIMPLEX.SHX");
    out.Add(4, " ");
    out.Add(0, "ENDTAB");
    out.Add(0, "ENDSEC");

    out.Add(0, "SECTION");
    out.Add(2, "ENTITIES");
    const IKrtPage page = map_.GetPage();
    const double pageScale = page ? page.Scale() : 0;
    // Turns a font size into a text height by the page's scale and orientation. At scale 1000 a
    // size of 10 gives 2.242 in portrait and 3.175 in landscape. Without a page or a positive
    // scale the factor is 0 and heights come out as "0.000".
    const double textFactor = pageScale > 0 ? pageScale / (page.IsPortrait() ? 4460.0 : 3150.0) : 0;
    int32_t visited = 0;
    TMapEnumerator objects(control.MapObjects());
    while (const IKrtObject o = objects.Next()) {
        ++visited;
        // The lookup is both the filter and the source of the layer name: only exported layers are
        // in the map.
        const auto name = names.find(o.hLayer());
        if (name != names.end()) {
            const int32_t type = o.ObjectType();
            if (type == otPolyline || type == otPolygon) {
                const IKrtPoly poly = o.Poly();
                const IKrtPoints points = poly.Points();
                const int32_t n = points.Count();
                out.Add(0, "POLYLINE");
                out.Add(8, name->second);
                out.Add(70, type == otPolygon ? "1" : "0");
                out.Add(66, "1");
                int32_t last = n;
                // The closing point of a polygon is not repeated.
                if (type == otPolygon && n > 1) {
                    // Five points whose fifth equals the first give four vertices, and the 1 under
                    // code 70 closes the ring. A lone point is kept, as it would otherwise match
                    // itself and vanish.
                    const IKrtPoint a = points.Item(0), b = points.Item(n - 1);
                    if (a.x() == b.x() && a.y() == b.y())
                        last = n - 1;
                }
                for (int32_t i = 0; i < last; ++i) {
                    const IKrtPoint p = points.Item(i);
                    out.Add(0, "VERTEX");
                    out.Add(8, name->second);
                    out.Add(10, Metres(p.x()));
                    out.Add(20, Metres(p.y()));
                }
                out.Add(0, "SEQEND");
            } else if (type == otText) {
                const IKrtText text = o.Text();
                const IKrtPoint at = text.Position();
                // A symbol keeps only its place: neither its character nor its size is written.
                if (map_.IsSymbolText(o)) {
                    out.Add(0, "POINT");
                    out.Add(8, name->second);
                    out.Add(10, Metres(at.x()));
                    out.Add(20, Metres(at.y()));
                } else {
                    std::string value = text.Text();
                    // A value must stay on one line; a CR LF pair becomes two blanks.
                    std::replace(value.begin(), value.end(), '\r', ' ');
                    std::replace(value.begin(), value.end(), '\n', ' ');
                    value = DxfTextValue(value);
                    int32_t size = 1;
                    if (const IStdFont font = text.Font())
                        size = font.Size();
                    out.Add(0, "TEXT");
                    out.Add(8, name->second);
                    out.Add(1, value);
                    out.Add(10, Metres(at.x()));
                    out.Add(20, Metres(at.y()));
                    // Escapement counts tenths of a degree: 450 is written as "45".
                    out.Add(50, Shortest(text.Escapement() / 10.0));
                    out.Add(40, Fixed3(size * textFactor));
                    const int32_t h = text.HorizontalAlignment(), v = text.VerticalAlignment();
                    // Alignment 0 with 4 needs no further groups, as it is left to the DXF
                    // defaults. Any other pair needs the second point, 11 and 21, which DXF
                    // readers then align the text to; it repeats the position.
                    if (h != 0 || v != 4) {
                        out.Add(11, Metres(at.x()));
                        out.Add(21, Metres(at.y()));
                        out.Add(72, std::to_string(h));
                        out.Add(73, v == 1 ? "2" : v == 3 ? "3" : "1");
                    }
                }
            }
        }
        // The bar follows every object; pending events run only when what
        // it shows has changed, at most once a percent.
        if (progress_ && objectCount > 0) {
            const int shown = progress_->value();
            ShowProgress(progress_, visited, objectCount);
            if (progress_->value() != shown)
                QCoreApplication::processEvents();
        }
    }
    out.Add(0, "ENDSEC");
    out.Add(0, "EOF");

    // After a failed save the result is 0 although groups were counted, and Error holds the
    // reason.
    if (const AtomicSave saved = SaveFileAtomically(fileName, out.text); !saved) {
        Error = "The file \"" + PathToWindows1252(fileName) + "\" could not be written: " + saved.reason;
        return 0;
    }
    return out.count;
}
