// The sweep of the outside exchange cases (the shared "exchange-cases"
// folder, where present; every test here skips without it): each file there
// has a check that imports it and compares with what ogrinfo or gdalinfo
// reads, or sees it refused with a message. The checks of most files live
// with their format's tests, which name the file; the drawings and the
// image that no other test reads are checked here.
#include "exchange_fixture.h"
#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_import.h"
#include "editor/exchange/dxf_reader.h"
#include "editor/exchange/kml_file.h"
#include "editor/exchange/raster_import.h"
#include "tests/support/outside_data.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kExchangeCases = OutsideDataFolder() + "exchange-cases/";

bool ExchangeCasesPresent() { return !OutsideData("exchange-cases/README.md").empty(); }

// Each file of the folder and the test source that checks it against GDAL
// (or sees it refused): the source names the file.
struct TCaseCheck {
    const char *file;
    const char *source; // under tests/editor/exchange
};
const std::vector<TCaseCheck> kCaseChecks = {
    {"csv/testnumheader1.csv", "csv_test.cpp"},
    {"csv/testquoteheader1.csv", "csv_test.cpp"},
    {"dxf/3d.dxf", "exchange_cases_test.cpp"},
    {"dxf/LWPOLYLINE-OCS.dxf", "dxf_faults_test.cpp"},
    {"dxf/additional-entities.dxf", "exchange_cases_test.cpp"},
    {"dxf/block-basepoint.dxf", "dxf_test.cpp"},
    {"dxf/block-insert-order.dxf", "dxf_test.cpp"},
    {"dxf/frozen-off.dxf", "dxf_test.cpp"},
    {"dxf/lwpolyline_smooth.dxf", "exchange_cases_test.cpp"},
    {"dxf/mtext-ocs-reduced.dxf", "exchange_cases_test.cpp"},
    {"dxf/ocs2wcs1.dxf", "dxf_faults_test.cpp"},
    {"dxf/ocs2wcs2.dxf", "dxf_faults_test.cpp"},
    {"dxf/ocs2wcs3.dxf", "dxf_faults_test.cpp"},
    {"dxf/polyline_smooth.dxf", "exchange_cases_test.cpp"},
    {"dxf/text-block-transform.dxf", "dxf_test.cpp"},
    {"dxf/text-fancy.dxf", "exchange_cases_test.cpp"},
    // GDAL's schema files beside the GML files it reads with them.
    {"gml/bom.gfs", "gml_import_test.cpp"},
    {"gml/bom.gml", "gml_import_test.cpp"},
    {"gml/osmm-topo-small.gfs", "gml_import_test.cpp"},
    {"gml/osmm-topo-small.gml", "gml_import_test.cpp"},
    {"kml/samples.kml", "kml_file_test.cpp"},
    {"kml/samples_bom.kml", "kml_file_test.cpp"},
    {"kml/samples_nodecl.kml", "kml_file_test.cpp"},
    {"kml/geometries.kml", "exchange_cases_test.cpp"},
    {"parcel/gjmultipoly_parcels.zip", "shp_gdal_test.cpp"},
    {"parcel/testpoly_parcels.zip", "shp_gdal_test.cpp"},
    {"raster/byte_inconsistent_georef.tfw", "raster_test.cpp"},
    {"raster/byte_inconsistent_georef.tif", "raster_test.cpp"},
    {"raster/byte_nogeoref.tfw", "raster_test.cpp"},
    {"raster/byte_nogeoref.tif", "raster_test.cpp"},
    {"raster/geos_vrtwarp_bilevel_10848x10848.tif.gz", "exchange_cases_test.cpp"},
    {"shp/Stacks.dbf", "shp_gdal_test.cpp"},
    {"shp/Stacks.prj", "shp_gdal_test.cpp"},
    {"shp/Stacks.shp", "shp_gdal_test.cpp"},
    {"shp/Stacks.shx", "shp_gdal_test.cpp"},
    {"shp/gjmultipoly.dbf", "shp_gdal_test.cpp"},
    {"shp/gjmultipoly.shp", "shp_gdal_test.cpp"},
    {"shp/gjmultipoly.shx", "shp_gdal_test.cpp"},
    {"shp/gnis_pop.dbf", "shp_gdal_test.cpp"},
    {"shp/gnis_pop.prj", "shp_gdal_test.cpp"},
    {"shp/gnis_pop.shp", "shp_gdal_test.cpp"},
    {"shp/gnis_pop.shx", "shp_gdal_test.cpp"},
    {"shp/kml_paths.dbf", "shp_gdal_test.cpp"},
    {"shp/kml_paths.prj", "shp_gdal_test.cpp"},
    {"shp/kml_paths.shp", "shp_gdal_test.cpp"},
    {"shp/kml_paths.shx", "shp_gdal_test.cpp"},
    {"shp/poly_holes.dbf", "shp_gdal_test.cpp"},
    {"shp/poly_holes.prj", "shp_gdal_test.cpp"},
    {"shp/poly_holes.shp", "shp_gdal_test.cpp"},
    {"shp/poly_holes.shx", "shp_gdal_test.cpp"},
    {"shp/test3356.shp", "shp_gdal_test.cpp"},
    {"shp/test3356.shx", "shp_gdal_test.cpp"},
    {"shp/testpoly.dbf", "shp_gdal_test.cpp"},
    {"shp/testpoly.shp", "shp_gdal_test.cpp"},
    {"shp/testpoly.shx", "shp_gdal_test.cpp"},
};

// Every file of the folder is in the table, and the source the table names
// for it names the file (its name without the extension, as the shapefile
// tests name the set of files).
TEST(ExchangeCases, EveryOutsideFileHasItsCheck)
{
    if (!ExchangeCasesPresent())
        GTEST_SKIP() << "the exchange cases are missing";
    std::map<std::string, const TCaseCheck *> table;
    for (const TCaseCheck &c : kCaseChecks)
        table[c.file] = &c;
    const QDir root(QString::fromStdString(kExchangeCases));
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const std::string file = root.relativeFilePath(it.next()).toStdString();
        if (file == "README.md")
            continue;
        ++files;
        const auto found = table.find(file);
        ASSERT_NE(found, table.end()) << file << " has no check: add it to a test and to this table";
        if (!found->second->source)
            continue;
        const std::string source =
            ReadBytes(std::string(MAP_SOURCE_DIR) + "/tests/editor/exchange/" + found->second->source);
        const std::string name = QFileInfo(QString::fromStdString(file)).fileName().toStdString();
        const std::string stem = name.substr(0, name.find('.'));
        EXPECT_NE(source.find(stem), std::string::npos) << found->second->source << " does not name " << file;
    }
    EXPECT_EQ(files, int(kCaseChecks.size()));
}

// What ogrinfo reads of a drawing: each feature's sub-class list, or for a
// drawing that has none (of the oldest version) its geometry's type.
std::vector<std::string> GdalSubClasses(const std::string &file)
{
    std::vector<std::string> classes;
    const std::string info = RunTool({"ogrinfo", "-ro", "-al", "-q", file});
    static const QRegularExpression subClasses("^  SubClasses \\(String\\) = (\\S+)$");
    static const QRegularExpression geometry("^  ([A-Z]+)[ (]");
    bool named = true;
    for (const QString &line : QString::fromStdString(info).split('\n')) {
        if (line.startsWith("OGRFeature(")) {
            classes.emplace_back();
            named = false;
        } else if (classes.empty() || named) {
            continue;
        } else if (const auto m = subClasses.match(line); m.hasMatch()) {
            classes.back() = m.captured(1).toStdString();
            named = true;
        } else if (const auto g = geometry.match(line); g.hasMatch() && classes.back().empty()) {
            classes.back() = g.captured(1).toStdString();
        }
    }
    return classes;
}

// The simple geometries within ogrinfo's geometries, empty ones left out.
struct TWktLeaves {
    int points = 0, lines = 0, rings = 0, polygons = 0, innerRings = 0;
};

// The parts of a bracketed list at its own depth: "(a,(b,c))" gives "a"
// and "(b,c)".
std::vector<QString> WktParts(const QString &list)
{
    std::vector<QString> parts;
    int depth = 0;
    QString part;
    for (const QChar ch : list) {
        if (ch == '(' && depth++ == 0)
            continue;
        if (ch == ')' && --depth == 0)
            break;
        if (ch == ',' && depth == 1) {
            parts.push_back(part.trimmed());
            part.clear();
            continue;
        }
        part += ch;
    }
    parts.push_back(part.trimmed());
    return parts;
}

void CountWkt(const QString &wkt, TWktLeaves &leaves)
{
    const qsizetype open = wkt.indexOf('(');
    const QString type = (open < 0 ? wkt : wkt.left(open)).trimmed();
    if (open < 0)
        return; // EMPTY
    const QString body = wkt.mid(open);
    if (type == "POINT") {
        ++leaves.points;
    } else if (type == "LINESTRING") {
        ++leaves.lines;
    } else if (type == "LINEARRING") {
        ++leaves.rings;
    } else if (type == "POLYGON") {
        ++leaves.polygons;
        leaves.innerRings += int(WktParts(body).size()) - 1;
    } else if (type == "MULTIPOINT") {
        leaves.points += int(WktParts(body).size());
    } else if (type == "MULTILINESTRING") {
        leaves.lines += int(WktParts(body).size());
    } else if (type == "MULTIPOLYGON") {
        for (const QString &polygon : WktParts(body))
            CountWkt("POLYGON " + polygon, leaves);
    } else if (type == "GEOMETRYCOLLECTION") {
        for (const QString &member : WktParts(body))
            CountWkt(member, leaves);
    }
}

// The outside file of every KML geometry, empty ones among them: its lines
// and polygons (holes too) are read as ogrinfo reads them, and what the
// import leaves (points, a ring of two points) is counted.
TEST(ExchangeCases, KmlGeometriesAreReadAsGdalReadsThem)
{
    const std::string path = kExchangeCases + "kml/geometries.kml";
    if (!QFileInfo::exists(QString::fromStdString(path)))
        GTEST_SKIP() << "the exchange cases are missing";
    TWktLeaves outside;
    static const QRegularExpression geometry("^  ([A-Z]+ ?(?:EMPTY|\\(.*\\)))$",
                                             QRegularExpression::MultilineOption);
    auto it = geometry.globalMatch(QString::fromStdString(RunTool({"ogrinfo", "-ro", "-al", "-q", path})));
    while (it.hasNext())
        CountWkt(it.next().captured(1), outside);
    ASSERT_GT(outside.polygons + outside.lines + outside.points, 0);
    TKMLFile kml;
    ASSERT_TRUE(kml.LoadFromFile(path)) << kml.Root.Error;
    MessageRecorder answers(IDYES);
    std::vector<TPoly> polys;
    ASSERT_TRUE(kml.Prepare(31, polys)) << kml.Error;
    int lines = 0, polygons = 0;
    for (const TPoly &p : polys)
        ++(p.Closed ? polygons : lines);
    EXPECT_EQ(lines, outside.lines);
    EXPECT_EQ(polygons, outside.polygons);
    // Inner rings are the polygons' holes, joined by doubled bridges.
    int holes = 0;
    for (const TPoly &p : polys) {
        TPolys split;
        split.Add(p).Closed = true;
        split.SplitHoles();
        holes += p.Closed ? split.Count() - 1 : 0;
    }
    EXPECT_EQ(holes, outside.innerRings);
    EXPECT_EQ(kml.LeftOut.count("inner boundary"), 0u);
    EXPECT_EQ(kml.LeftOut["point"], outside.points);
    // A ring of two points is no polygon.
    EXPECT_EQ(kml.LeftOut["other coordinate list"], outside.rings);
}

class ExchangeCases : public ExchangeMapTest {};

// The drawings no other test reads, against GDAL's features by their
// sub-class: what the import draws of a kind, and the rest named in its
// report with their count. GDAL draws an array insert at each of its
// columns and rows and repeats its attributes there; the import draws it
// once and names the copies.
TEST_P(ExchangeCases, DrawingsAreDrawnOrNamedAsGdalReadsThem)
{
    if (!ExchangeCasesPresent() || RunTool({"ogrinfo", "--version"}).find("GDAL") == std::string::npos)
        GTEST_SKIP() << "the exchange cases or ogrinfo are missing";
    struct Kind {
        std::vector<const char *> subClasses; // the last of GDAL's sub-classes, or the type
        int drawn;                            // of them drawn on the map
        const char *one, *many;               // the rest in the report
    };
    struct Case {
        const char *file;
        std::vector<Kind> kinds;
    };
    const std::vector<Case> cases = {
        // A polyface mesh has no outline on the plane; the circle (a
        // cylinder for GDAL, by its thickness) is drawn as its circle.
        {"3d.dxf",
         {{{"AcDbPolyFaceMesh"}, 0, "outline of fewer than two points", "outlines of fewer than two points"},
          {{"AcDbCircle"}, 1, "", ""}}},
        {"additional-entities.dxf",
         {{{"AcDbHatch"}, 0, "HATCH entity", "HATCH entities"},
          {{"AcDbMline"}, 0, "MLINE entity", "MLINE entities"},
          {{"AcDbSpline"}, 0, "SPLINE entity", "SPLINE entities"},
          {{"AcDbHelix"}, 0, "HELIX entity", "HELIX entities"},
          {{"AcDbTrace"}, 0, "TRACE entity", "TRACE entities"},
          {{"AcDbMInsertBlock"}, 1, "further copy of an array insert", "further copies of array inserts"}}},
        // Drawings without sub-classes: GDAL's geometry types.
        {"lwpolyline_smooth.dxf", {{{"LINESTRING"}, 1, "", ""}}},
        {"polyline_smooth.dxf", {{{"LINESTRING"}, 1, "", ""}}},
        {"mtext-ocs-reduced.dxf",
         {{{"AcDbMText"}, 0, "MTEXT entity", "MTEXT entities"}, {{"AcDbText"}, 3, "", ""}}},
        // Two texts lie in blocks, which draw their lines at the inserts.
        {"text-fancy.dxf",
         {{{"AcDbBlockReference"}, 2, "", ""},
          {{"AcDbText", "AcDbMText"}, 2, "text inside a block", "texts inside blocks"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kExchangeCases + "dxf/" + c.file;
        const std::vector<std::string> classes = GdalSubClasses(path);
        ASSERT_FALSE(classes.empty());
        MessageRecorder answers(IDYES);
        TDXFImportModel model;
        ASSERT_TRUE(model.Activate(path)) << model.Reason();
        ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
        const std::string &report = model.LastReport;
        int drawn = 0;
        for (const Kind &k : c.kinds) {
            int n = 0;
            for (const std::string &list : classes) {
                const std::string last = list.substr(list.rfind(':') + 1);
                for (const char *sub : k.subClasses)
                    n += last == sub ? 1 : 0;
            }
            ASSERT_GE(n, k.drawn) << k.subClasses[0];
            drawn += k.drawn;
            const int rest = n - k.drawn;
            if (rest > 0) {
                EXPECT_NE(
                    report.find("\r  " + std::to_string(rest) + " " + (rest == 1 ? k.one : k.many) + ": "),
                    std::string::npos)
                    << k.subClasses[0] << " " << rest << "\n"
                    << report;
            }
        }
        EXPECT_NE(report.find(": " + std::to_string(drawn) + (drawn == 1 ? " object." : " objects.")),
                  std::string::npos)
            << report;
        map->SetCommand(459); // undo, for the next drawing's counts
    }
}

// An image packed by gzip, which gdalinfo reads only through its /vsigzip/
// path, is refused with a message that says what to do, and the map is
// left as it was.
TEST_P(ExchangeCases, APackedImageIsRefusedWithAMessage)
{
    const std::string path = kExchangeCases + "raster/geos_vrtwarp_bilevel_10848x10848.tif.gz";
    if (!QFileInfo::exists(QString::fromStdString(path)))
        GTEST_SKIP() << "the exchange cases are missing";
    // What is inside is an image for GDAL.
    EXPECT_NE(RunTool({"gdalinfo", "/vsigzip/" + path}).find("Size is 10848, 10848"), std::string::npos);
    const State before = Now();
    MessageRecorder answers(IDOK);
    TRasterImportModel model;
    EXPECT_EQ(model.Import(*map, {path}, false), 0);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("is compressed with gzip: unpack it, then import the image inside."),
              std::string::npos)
        << answers.texts[0];
    EXPECT_EQ(Now(), before);
}

// The distance of a point from a line of vertices.
double DistanceToLine(double x, double y, const std::vector<std::pair<double, double>> &line)
{
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const auto [ax, ay] = line[i];
        const auto [bx, by] = line[i + 1];
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

// The smoothed polylines of the outside drawings, an LWPOLYLINE of bulges
// closed by its flag and a POLYLINE of fitted vertices, against GDAL's line
// of each: the outline the import builds starts where GDAL's does, is closed
// as GDAL's is, and every vertex of it lies on GDAL's line (GDAL cuts arcs
// finer; a centimetre covers its chords).
TEST(ExchangeCases, SmoothedPolylinesRunAlongGdalsLines)
{
    for (const char *name : {"lwpolyline_smooth.dxf", "polyline_smooth.dxf"}) {
        SCOPED_TRACE(name);
        const std::string path = kExchangeCases + "dxf/" + name;
        if (!QFileInfo::exists(QString::fromStdString(path)))
            GTEST_SKIP() << "the exchange cases are missing";
        static const QRegularExpression line("^  LINESTRING(?: Z)? \\((.*)\\)$",
                                             QRegularExpression::MultilineOption);
        const auto m = line.match(QString::fromStdString(RunTool({"ogrinfo", "-ro", "-al", "-q", path})));
        ASSERT_TRUE(m.hasMatch());
        std::vector<std::pair<double, double>> theirs;
        for (const QString &vertex : m.captured(1).split(',')) {
            const QStringList xy = vertex.trimmed().split(' ');
            theirs.push_back({xy[0].toDouble(), xy[1].toDouble()});
        }
        TDXFReader reader;
        reader.Read(path);
        ASSERT_EQ(reader.Error, "");
        TDXFDrawing drawing;
        for (const TDXFSegment &s : reader.Segments) {
            std::string error;
            std::unique_ptr<TDXFObject> object = BuildDXFObject(s, error);
            ASSERT_EQ(error, "");
            drawing.Add(std::move(object));
        }
        std::vector<TDXFVertices> outlines;
        for (const TDXFDrawingLayer &layer : drawing.Layers)
            for (const TDXFItem &item : layer.Items)
                if (item.Kind == TDXFItem::diOutline)
                    outlines.push_back(item.Vertices);
        ASSERT_EQ(outlines.size(), 1u);
        const TDXFVertices &ours = outlines[0];
        ASSERT_GE(ours.Points.size(), 2u);
        EXPECT_NEAR(ours.Points[0].x, theirs[0].first, 1e-6);
        EXPECT_NEAR(ours.Points[0].y, theirs[0].second, 1e-6);
        for (size_t i = 0; i < ours.Points.size(); ++i)
            EXPECT_LT(DistanceToLine(ours.Points[i].x, ours.Points[i].y, theirs), 0.01) << i;
        EXPECT_EQ(ours.Closed, theirs.front() == theirs.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, ExchangeCases, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
