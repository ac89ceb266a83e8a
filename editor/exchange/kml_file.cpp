#include "editor/exchange/kml_file.h"

#include "editor/exchange/shp_file.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/text_routines.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <unordered_map>

namespace {

const char kNamespace[] = "http://www.opengis.net/kml/2.2";

// The first two comma-separated fields of a tuple as numbers; false when
// either is missing or not a number.
bool ReadTuple(const std::string &tuple, double &x, double &y)
{
    const QStringList fields = QString::fromLatin1(tuple).trimmed().split(u',');
    if (fields.size() < 2)
        return false;
    bool okX = false, okY = false;
    x = fields[0].trimmed().toDouble(&okX);
    y = fields[1].trimmed().toDouble(&okY);
    return okX && okY && std::isfinite(x) && std::isfinite(y);
}

// Every element in document order, each with the elements that hold it,
// nearest last.
void KMLWalkWithAncestors(TXMLElement *e, std::vector<TXMLElement *> &ancestors,
                          const std::function<void(TXMLElement *, const std::vector<TXMLElement *> &)> &visit)
{
    visit(e, ancestors);
    ancestors.push_back(e);
    for (int i = 0; i < e->Count(); ++i)
        KMLWalkWithAncestors(e->Child(i), ancestors, visit);
    ancestors.pop_back();
}

// The kind of a coordinate list that is not drawn, after the geometry that
// holds it.
std::string KMLLeftOutKind(const std::vector<TXMLElement *> &ancestors)
{
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if ((*it)->Name == "Point")
            return "point";
        if ((*it)->Name == "innerBoundaryIs")
            return "inner boundary";
    }
    return "other coordinate list";
}

// The "Polygon" element whose inner boundary holds a coordinate list, null
// when the list lies in no inner boundary.
TXMLElement *KMLPolygonOfInnerBoundary(const std::vector<TXMLElement *> &ancestors)
{
    bool inner = false;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if ((*it)->Name == "innerBoundaryIs")
            inner = true;
        else if ((*it)->Name == "Polygon")
            return inner ? *it : nullptr;
    }
    return nullptr;
}

std::string KMLPlural(const std::string &kind, int count)
{
    if (count == 1)
        return kind;
    if (kind == TKMLFile::kKMLBeyondGrid)
        return "lines or polygons beyond the grid";
    if (kind == TKMLFile::kKMLFewCorners)
        return "polygons of fewer than three corners";
    if (kind == TKMLFile::kKMLOnePosition)
        return "lines of a single position";
    if (kind.ends_with("y"))
        return kind.substr(0, kind.size() - 1) + "ies";
    return kind + "s";
}

} // namespace

std::string KMLNumber(double value)
{
    QString text = QString::number(value, 'g', 15);
    return text.toStdString();
}

bool KMLAddPlacemark(TXMLElement *document, const TPoly *poly, uint8_t grid, const std::string &name)
{
    if (!document || !poly || poly->Count() == 0)
        return false;
    // Every vertex is converted before the placemark is made.
    TGeoLib geo;
    const auto tuple = [&](const TPoint &p, std::string &out) {
        double latitude = 0, longitude = 0;
        if (!geo.GridToLatLon(grid, p.x / 100.0, p.y / 100.0, latitude, longitude) ||
            !std::isfinite(latitude) || !std::isfinite(longitude))
            return false;
        out = KMLNumber(longitude) + "," + KMLNumber(latitude);
        return true;
    };
    const bool point = !name.empty();
    if (point) {
        std::string at;
        if (!tuple(poly->Get(0), at))
            return false;
        TXMLElement *placemark = document->AddChild("Placemark");
        placemark->AddChildValue("name", name);
        placemark->AddChildValue("styleUrl", "#Defaults");
        placemark->AddChild("Point")->AddChildValue("coordinates", at);
        return true;
    }
    // A ring's or a line's tuples; a ring closes on its first vertex.
    const auto tuples = [&](const TPoly &part, bool ring, std::vector<std::string> &out) {
        out.clear();
        for (int i = 0; i < part.Count(); ++i) {
            std::string t;
            if (!tuple(part.Get(i), t))
                return false;
            out.push_back(std::move(t));
        }
        if (ring && !out.empty())
            out.push_back(out.front());
        return true;
    };
    // The editor joins a polygon's holes (and further islands) to its ring
    // by doubled bridges: each ring is written as a boundary of its own, the
    // holes as inner boundaries of the ring that holds them, so that a
    // reader gets the holes rather than one ring running out along each
    // bridge and back.
    std::vector<TPoly> rings;
    if (poly->Closed) {
        TPolys split;
        split.Add(*poly).Closed = true;
        split.SplitHoles();
        for (TPoly &ring : split.Items())
            if (ring.Count() >= 3)
                rings.push_back(std::move(ring));
    }
    struct TPolygonRings {
        std::vector<std::string> outer;
        std::vector<std::vector<std::string>> inner;
    };
    std::vector<TPolygonRings> polygons;
    std::vector<std::string> line;
    if (rings.size() > 1) {
        const TNestedRings nested = NestByDepth(std::move(rings));
        std::vector<int> polygonOf(nested.Rings.size(), -1);
        for (size_t i = 0; i < nested.Rings.size(); ++i) {
            if (nested.Hole[i])
                continue;
            polygonOf[i] = int(polygons.size());
            polygons.emplace_back();
            if (!tuples(nested.Rings[i], true, polygons.back().outer))
                return false;
        }
        for (size_t i = 0; i < nested.Rings.size(); ++i) {
            if (!nested.Hole[i])
                continue;
            std::vector<std::string> inner;
            if (!tuples(nested.Rings[i], true, inner))
                return false;
            polygons[size_t(polygonOf[size_t(nested.Parent[i])])].inner.push_back(std::move(inner));
        }
    } else if (!tuples(*poly, poly->Closed, line)) {
        return false;
    }

    TXMLElement *placemark = document->AddChild("Placemark");
    placemark->AddChildValue("name",
                             (poly->Closed ? "Polygon " : "Polyline ") + std::to_string(document->Count()));
    placemark->AddChildValue("styleUrl", "#Defaults");
    if (!poly->Closed) {
        placemark->AddChild("LineString")->AddChild("coordinates")->Values = std::move(line);
        return true;
    }
    if (polygons.empty()) {
        polygons.emplace_back();
        polygons.back().outer = std::move(line);
    }
    TXMLElement *holder = polygons.size() > 1 ? placemark->AddChild("MultiGeometry") : placemark;
    for (TPolygonRings &polygon : polygons) {
        TXMLElement *element = holder->AddChild("Polygon");
        element->AddChild("outerBoundaryIs")->AddChild("LinearRing")->AddChild("coordinates")->Values =
            std::move(polygon.outer);
        for (std::vector<std::string> &inner : polygon.inner)
            element->AddChild("innerBoundaryIs")->AddChild("LinearRing")->AddChild("coordinates")->Values =
                std::move(inner);
    }
    return true;
}

TKMLFile::TKMLFile()
{
    Root.AddAttribute("xmlns", kNamespace);
    Document = Root.AddChild("Document");
    TXMLElement *style = Document->AddChild("Style");
    style->AddAttribute("id", "Defaults");
    TXMLElement *line = style->AddChild("LineStyle");
    line->AddChildValue("color", "FF00D0E0");
    line->AddChildValue("width", "4");
    style->AddChild("PolyStyle")->AddChildValue("color", "00000000");
    style->AddChild("IconStyle")->AddChild("Icon")->AddChild("href");
}

bool TKMLFile::IsKMLText(const std::string &header)
{
    const bool marked = header.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string head = header.substr(marked ? 3 : 0, 255);
    const size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string::npos && head[first] == '<' && head.find("<kml") != std::string::npos;
}

bool TKMLFile::IsKMLFile(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::string header(3 + 255, '\0');
    in.read(header.data(), std::streamsize(header.size()));
    header.resize(size_t(in.gcount()));
    return IsKMLText(header);
}

std::string TKMLFile::SampleCoordinate()
{
    for (TXMLElement *e : Root.Tags())
        if (AsciiFolded(e->Name) == "coordinates" && !e->Values.empty())
            return e->Values[e->Values.size() / 2];
    return {};
}

bool TKMLFile::Prepare(uint8_t grid, std::vector<TPoly> &polys, bool ask)
{
    Error.clear();
    Declined = false;
    Decision.clear();
    OutsideGrid = 0;
    polys.clear();
    LeftOut.clear();
    // The numbers of every element first: one that is not a number refuses
    // the file before any question is asked.
    using TPairs = std::vector<std::pair<double, double>>;
    struct Pending {
        bool closed = false;
        TPairs pairs;
        // The "Polygon" element of a polygon's outer ring, and the rings of
        // its inner boundaries.
        const TXMLElement *polygon = nullptr;
        std::vector<TPairs> holes;
    };
    std::vector<Pending> pending;
    std::vector<std::pair<const TXMLElement *, TPairs>> holes;
    std::string kind;
    const TXMLElement *kindElement = nullptr;
    int element = 0;
    std::map<std::string, int> leftOut;
    std::vector<TXMLElement *> ancestors;
    // A ring's tuples without the closing one, which repeats the first. A
    // ring left open by its file keeps its last tuple: that is a corner of
    // its own.
    const auto readPairs = [&](const TXMLElement *e, bool ring, TPairs &pairs, const std::string &where) {
        for (const std::string &value : e->Values) {
            double x = 0, y = 0;
            if (!ReadTuple(value, x, y)) {
                Error = "The coordinate \"" + value + "\" of " + where + " is not a pair of numbers";
                return false;
            }
            pairs.emplace_back(x, y);
        }
        if (ring && !pairs.empty() && (pairs.size() == 1 || pairs.back() == pairs.front()))
            pairs.pop_back();
        return true;
    };
    KMLWalkWithAncestors(&Root, ancestors, [&](TXMLElement *e, const std::vector<TXMLElement *> &held) {
        if (!Error.empty())
            return;
        if (e->Name == "Polygon" || e->Name == "LineString") {
            kind = e->Name;
            kindElement = e;
            return;
        }
        // An image laid on the ground: its box is no line of the map.
        if (e->Name == "GroundOverlay")
            ++leftOut["ground overlay"];
        if (e->Name != "coordinates")
            return;
        // An inner boundary is a hole of its polygon, joined to the outer
        // ring once every element is read (KML puts the outer boundary
        // first, but a reader cannot count on it).
        if (const TXMLElement *polygon = KMLPolygonOfInnerBoundary(held)) {
            if (e->Values.empty())
                return;
            TPairs ring;
            if (readPairs(e, true, ring, "an inner boundary of a polygon"))
                holes.emplace_back(polygon, std::move(ring));
            return;
        }
        if (kind.empty()) {
            if (!e->Values.empty())
                ++leftOut[KMLLeftOutKind(held)];
            return;
        }
        ++element;
        Pending item;
        item.closed = kind == "Polygon";
        if (item.closed)
            item.polygon = kindElement;
        kind.clear();
        kindElement = nullptr;
        if (!readPairs(e, item.closed, item.pairs, "line or polygon " + std::to_string(element)))
            return;
        // The map takes a polygon of three corners or more and a line of two
        // positions or more: one with fewer is left out and counted, so that
        // it neither stops the drawing of the rest nor passes in silence.
        if (!e->Values.empty() && item.pairs.size() < (item.closed ? 3u : 2u))
            ++leftOut[item.closed ? kKMLFewCorners : kKMLOnePosition];
        else
            pending.push_back(std::move(item));
    });
    if (!Error.empty())
        return false;
    std::unordered_map<const TXMLElement *, size_t> outerOf;
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].polygon && !pending[i].pairs.empty())
            outerOf.emplace(pending[i].polygon, i);
    for (auto &[polygon, ring] : holes) {
        const auto owner = outerOf.find(polygon);
        if (owner == outerOf.end() || ring.size() < 3)
            ++leftOut["inner boundary"];
        else
            pending[owner->second].holes.push_back(std::move(ring));
    }
    LeftOut = std::move(leftOut);
    // One reading of the numbers for the whole file.
    TCoordinator coordinator(grid);
    for (const Pending &item : pending) {
        for (const auto &[x, y] : item.pairs)
            coordinator.Observe(x, y);
        for (const TPairs &hole : item.holes)
            for (const auto &[x, y] : hole)
                coordinator.Observe(x, y);
    }
    if (!coordinator.Decide(TCoordinator::kHintDegrees, ask)) {
        Declined = true;
        return false;
    }
    Decision = coordinator.Decision;
    if (coordinator.Kind == TCoordinator::kLatLon)
        OutsideGrid = coordinator.Observed - coordinator.Fitting;
    // False for degrees too far from the map's grid for its projection;
    // Error set when a grid position lies outside the map's range.
    const auto convert = [&](const TPairs &pairs, TPoly &poly) {
        for (const auto &[x, y] : pairs) {
            if (!coordinator.Convert(x, y)) {
                if (coordinator.Kind != TCoordinator::kLatLon)
                    Error = "The coordinate " + KMLNumber(x) + "," + KMLNumber(y) +
                            " lies outside the map's range";
                return false;
            }
            poly.AddXY(coordinator.X, coordinator.Y);
        }
        return true;
    };
    for (const Pending &item : pending) {
        if (item.pairs.empty())
            continue;
        TPoly poly(item.closed);
        bool beyond = !convert(item.pairs, poly);
        std::vector<TPoly> rings;
        for (size_t i = 0; !beyond && i < item.holes.size(); ++i)
            beyond = !convert(item.holes[i], rings.emplace_back(true));
        if (!Error.empty()) {
            polys.clear();
            return false;
        }
        // Degrees too far from the map's grid for its projection: that
        // line or polygon is left out and counted.
        if (beyond) {
            ++LeftOut[kKMLBeyondGrid];
            continue;
        }
        // The holes are joined to the ring by doubled bridges, the way the
        // editor keeps a polygon with holes; a ring wholly outside the
        // outer one cuts nothing from it.
        std::vector<TPoly> holes;
        for (TPoly &hole : rings) {
            const auto &points = hole.Points.Items();
            if (std::any_of(points.begin(), points.end(),
                            [&](const TPoint &p) { return poly.ContainsPoint(p); }))
                holes.push_back(std::move(hole));
            else
                ++LeftOut["inner boundary"];
        }
        poly.AddHoles(holes);
        polys.push_back(std::move(poly));
    }
    return true;
}

std::string TKMLFile::KindText(const std::string &kind, int count) { return KMLPlural(kind, count); }

std::string TKMLFile::LeftOutText() const
{
    std::string list;
    for (const auto &[kind, count] : LeftOut)
        list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + KMLPlural(kind, count);
    if (list.empty())
        return {};
    return "Not imported, as the import takes lines and polygons only: " + list + ".";
}

bool TKMLFile::DrawToMap(TPMap &map)
{
    std::vector<TPoly> polys;
    if (!Prepare(uint8_t(map.GridSystem()), polys))
        return false;
    const IKrtObject layer = map.GetActiveLayer();
    bool drawn = false;
    for (const TPoly &poly : polys)
        drawn = !map.AddPolyGeometry(poly, layer).IsNone() || drawn;
    return drawn;
}
