// Shapefiles in and out, each judged against what GDAL's ogrinfo reads
// from the same file: rings nested by containment depth (an island in a
// hole is a polygon of its own), holes written as parts of their own that
// GEOS calls valid, groups written as one record with their identifier,
// records without a shape counted and reported,
// descriptions cut short reported as cut identifiers are, coordinates read
// one way for a whole file as its .prj says, exports that carry their
// coordinate system in a .prj, and the outside shapefiles and parcel
// deliveries imported feature by feature as ogrinfo reads them.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/parcel_import.h"
#include "editor/exchange/shp_export.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_import.h"
#include "editor/exchange/shp_prj.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/paths.h"
#include "tests/support/comma_locale.h"
#include "tests/support/outside_data.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// One polygon as its rings' vertex counts (without the closing vertex):
// the outer ring's, then its holes' in ascending order.
using RingPolygon = std::vector<int>;
// A feature's polygons, sorted.
using RingShape = std::vector<RingPolygon>;

RingPolygon RingPolygonOf(int outer, std::vector<int> holes)
{
    std::sort(holes.begin(), holes.end());
    holes.insert(holes.begin(), outer);
    return holes;
}

// The polygons of a POLYGON or MULTIPOLYGON text of ogrinfo.
RingShape RingShapeOfWkt(const std::string &wkt)
{
    const bool multi = wkt.rfind("MULTIPOLYGON", 0) == 0;
    const int polygonDepth = multi ? 2 : 1;
    RingShape shape;
    std::vector<int> rings;
    int depth = 0;
    int points = 0;
    for (const char c : wkt) {
        if (c == '(') {
            ++depth;
            if (depth == polygonDepth)
                rings.clear();
            if (depth == polygonDepth + 1)
                points = 1;
        } else if (c == ')') {
            if (depth == polygonDepth + 1)
                rings.push_back(points - 1);
            if (depth == polygonDepth && !rings.empty())
                shape.push_back(RingPolygonOf(rings[0], std::vector<int>(rings.begin() + 1, rings.end())));
            --depth;
        } else if (c == ',' && depth == polygonDepth + 1) {
            ++points;
        }
    }
    std::sort(shape.begin(), shape.end());
    return shape;
}

// What ogrinfo reads from a polygon file: each feature's polygons by the
// value of the column (or by the feature number when column is empty).
std::map<std::string, RingShape> OgrRingShapes(const std::string &file, const std::string &column)
{
    const std::string printed = RunTool({"ogrinfo", "-ro", "-al", file});
    std::map<std::string, RingShape> shapes;
    std::istringstream lines(printed);
    std::string line;
    std::string key;
    int feature = -1;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            ++feature;
            key = std::to_string(feature);
            shapes[key];
        } else if (!column.empty() && line.rfind("  " + column + " (String) = ", 0) == 0) {
            const RingShape moved = shapes[key];
            shapes.erase(key);
            key = line.substr(line.find(" = ") + 3);
            shapes[key] = moved;
        } else if (feature >= 0 &&
                   (line.rfind("  POLYGON", 0) == 0 || line.rfind("  MULTIPOLYGON", 0) == 0)) {
            shapes[key] = RingShapeOfWkt(line.substr(2));
        }
    }
    return shapes;
}

// The polygons of a map object (a polygon or a group of them), each split
// into its rings again.
RingShape RingShapeOfObject(const IKrtObject &object)
{
    RingShape shape;
    auto add = [&](const IKrtObject &polygon) {
        TPoly poly;
        FromKrtPoly(poly, polygon.Poly());
        TPolys rings;
        rings.Add(poly);
        rings.SplitHoles();
        std::vector<int> holes;
        for (int i = 1; i < rings.Count(); ++i)
            holes.push_back(rings.Get(i)->Count());
        shape.push_back(RingPolygonOf(rings.Get(0)->Count(), holes));
    };
    if (object.ObjectType() == otGroup) {
        TMapEnumerator members(object.Group().Objects());
        while (const IKrtObject m = members.Next())
            if (m.ObjectType() == otPolygon)
                add(m);
    } else if (object.ObjectType() == otPolygon) {
        add(object);
    }
    std::sort(shape.begin(), shape.end());
    return shape;
}

std::string RingShapeText(const RingShape &shape)
{
    std::string text;
    for (const RingPolygon &p : shape) {
        text += "[";
        for (size_t i = 0; i < p.size(); ++i)
            text += (i ? "," : "") + std::to_string(p[i]);
        text += "]";
    }
    return text;
}

// GEOS's verdict on every feature of the file, through GDAL's SQLite
// dialect: the number of valid and of invalid geometries.
std::pair<int, int> GeosValidity(const std::string &file)
{
    const std::string layer = QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString();
    const std::string printed = RunTool({"ogrinfo", "-ro", "-q", "-dialect", "sqlite", "-sql",
                                         "SELECT ST_IsValid(geometry) AS v FROM \"" + layer + "\"", file});
    std::pair<int, int> counts{0, 0};
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("v (Integer) = 1") != std::string::npos)
            ++counts.first;
        else if (line.find("v (Integer) = ") != std::string::npos)
            ++counts.second;
    }
    return counts;
}

bool OgrinfoMissing() { return RunTool({"ogrinfo", "--version"}).rfind("<", 0) == 0; }

std::string ExchangeCase(const std::string &name) { return OutsideData("exchange-cases/shp/" + name); }

// --- Nesting by depth ---

struct RingCase {
    const char *name;
    // Squares (x, y, side) in the order of the file.
    std::vector<std::array<int32_t, 3>> rings;
    RingShape expected;
};

TEST(ShpRings, NestByContainmentDepth)
{
    const RingCase cases[] = {
        // An island in a hole, with a hole of its own: two polygons.
        {"stack", {{0, 0, 100}, {10, 10, 80}, {20, 20, 60}, {30, 30, 40}}, {{4, 4}, {4, 4}}},
        {"stack shuffled", {{30, 30, 40}, {0, 0, 100}, {20, 20, 60}, {10, 10, 80}}, {{4, 4}, {4, 4}}},
        {"island without hole", {{0, 0, 100}, {10, 10, 80}, {20, 20, 60}}, {{4}, {4, 4}}},
        {"five deep",
         {{0, 0, 100}, {10, 10, 80}, {20, 20, 60}, {30, 30, 40}, {40, 40, 20}},
         {{4}, {4, 4}, {4, 4}}},
        {"two holes", {{0, 0, 100}, {10, 10, 20}, {60, 60, 20}}, {{4, 4, 4}}},
        {"two apart", {{0, 0, 100}, {200, 0, 100}}, {{4}, {4}}},
    };
    for (const RingCase &c : cases) {
        std::vector<TPoly> rings;
        for (const auto &[x, y, side] : c.rings)
            rings.push_back(
                GeometryFactory().Rectangle(x * 100, y * 100, (x + side) * 100, (y + side) * 100));
        RingShape shape;
        for (const TPoly &poly : TShpImportModel::NestRings(rings)) {
            TPolys split;
            split.Add(poly);
            split.SplitHoles();
            std::vector<int> holes;
            for (int i = 1; i < split.Count(); ++i)
                holes.push_back(split.Get(i)->Count());
            shape.push_back(RingPolygonOf(split.Get(0)->Count(), holes));
        }
        std::sort(shape.begin(), shape.end());
        RingShape expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RingShapeText(shape), RingShapeText(expected)) << c.name;
    }
}

// Twice the signed area of a written ring: negative when clockwise.
double RingTwiceArea(const std::vector<TShpCoord> &ring)
{
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return sum;
}

// The editor's polygon with holes bridged into its ring goes out as one
// record of separate closed rings: outer clockwise, holes anticlockwise.
TEST(ShpRings, APolygonsHolesAreWrittenAsPartsOfTheirOwn)
{
    TPoly poly = GeometryFactory().Rectangle(0, 0, 10000, 10000);
    poly.AddHole(GeometryFactory().Rectangle(1000, 1000, 3000, 3000));
    poly.AddHole(GeometryFactory().Rectangle(6000, 6000, 8000, 8000));
    TShpFile shp;
    ASSERT_TRUE(shp.AddPoly(poly));
    const TShpRec &rec = *shp.GetRecord(0);
    ASSERT_EQ(rec.PartCount(), 3);
    EXPECT_LT(RingTwiceArea(rec.Parts[0].Items), 0) << "outer ring clockwise";
    for (int k = 0; k < rec.PartCount(); ++k) {
        const auto &ring = rec.Parts[size_t(k)].Items;
        ASSERT_EQ(ring.size(), 5u) << k;
        EXPECT_EQ(ring.front().x, ring.back().x) << k;
        EXPECT_EQ(ring.front().y, ring.back().y) << k;
        if (k > 0) {
            EXPECT_GT(RingTwiceArea(ring), 0) << "hole " << k << " anticlockwise";
        }
    }
    EXPECT_NEAR(-RingTwiceArea(rec.Parts[0].Items) / 2, 10000, 1e-9);
    // Several points in one record are refused: a point record holds one.
    TShpFile points;
    TPoly a, b;
    a.AddXY(1, 2);
    b.AddXY(3, 4);
    EXPECT_FALSE(points.AddPolygons({a, b}));
    EXPECT_EQ(points.Count(), 0);
}

class ShpRingsMap : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        if (OgrinfoMissing())
            GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    }
    bool Import(const std::string &file, const TShpImportOptions &options)
    {
        model.Activate(file);
        return model.Import(*map, options);
    }

    TShpImportModel model;
};

// Each record's polygons and their rings as GDAL reads them: the island in
// the hole and the island's own hole are kept.
TEST_P(ShpRingsMap, ImportKeepsEveryRingAsGdalReadsIt)
{
    MessageRecorder answers(IDNO);
    TShpImportOptions options;
    options.IdentColumn = 0;
    ASSERT_TRUE(Import(ShapeFixture("stacks.shp"), options));
    const auto gdal = OgrRingShapes(ShapeFixture("stacks.shp"), "Name");
    ASSERT_EQ(gdal.size(), 3u);
    auto objects = ById();
    for (const auto &[name, shape] : gdal) {
        ASSERT_EQ(objects.count(name), 1u) << name;
        EXPECT_EQ(RingShapeText(RingShapeOfObject(objects[name])), RingShapeText(shape)) << name;
    }
    // 100 m square less the 80 m hole, plus the 60 m island less its 40 m
    // hole: 0.56 ha over the two polygons of the group.
    EXPECT_EQ(objects["S1"].ObjectType(), otGroup);
    double hectares = 0;
    TMapEnumerator members(objects["S1"].Group().Objects());
    while (const IKrtObject m = members.Next())
        hectares += m.Area();
    EXPECT_NEAR(hectares, 0.56, 1e-9);

    // The outside file GDAL reads as two polygons of 26 vertices.
    const std::string stacks = ExchangeCase("Stacks.shp");
    if (!QFileInfo::exists(QString::fromStdString(stacks)))
        return;
    TShpImportModel outside;
    outside.Activate(stacks);
    TShpImportOptions numbered;
    numbered.FirstAutoID = "OUT1";
    ASSERT_TRUE(outside.Import(*map, numbered));
    const auto read = OgrRingShapes(stacks, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(RingShapeText(RingShapeOfObject(ById()["OUT1"])), RingShapeText(read.begin()->second));
}

// The land-parcel import nests rings the same way.
TEST_P(ShpRingsMap, ParcelImportNestsRingsAsGdalReadsThem)
{
    MessageRecorder answers(IDNO);
    map->SetGridSystem(61);
    TRPAImportModel parcels;
    parcels.UnpackFolder = dir.filePath("Unzip").toStdString();
    ASSERT_TRUE(parcels.Run(*map, ShapeFixture("stacks.shp"))) << parcels.Status;
    const auto gdal = OgrRingShapes(ShapeFixture("stacks.shp"), "");
    auto objects = ById();
    for (const auto &[feature, shape] : gdal) {
        char id[16];
        std::snprintf(id, sizeof id, "%04d", std::stoi(feature) + 1);
        ASSERT_EQ(objects.count(id), 1u) << id;
        EXPECT_EQ(RingShapeText(RingShapeOfObject(objects[id])), RingShapeText(shape)) << id;
    }
}

// Holes go out as parts of their own: GDAL reads the inner rings, GEOS
// calls every polygon valid, and each record holds the rings of its source
// feature; a group with an identifier (an island in a hole) is one record
// that keeps the identifier.
TEST_P(ShpRingsMap, ExportWritesHolesAsRingsThatGeosCallsValid)
{
    struct ExportCase {
        std::string file;
        std::string column; // identifiers; empty for automatic ones
    };
    std::vector<ExportCase> cases = {{ShapeFixture("stacks.shp"), "Name"}};
    if (QFileInfo::exists(QString::fromStdString(ExchangeCase("poly_holes.shp"))))
        cases.push_back({ExchangeCase("poly_holes.shp"), ""});
    for (const ExportCase &c : cases) {
        MessageRecorder answers(IDNO);
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->Control().UnitsSet(1, kUnitCentimetre);
        map->Control().UnitsSet(2, kUnitCentimetre);
        TShpImportOptions options;
        if (c.column.empty())
            options.FirstAutoID = "H1";
        else
            options.IdentColumn = 0;
        ASSERT_TRUE(Import(c.file, options)) << c.file;
        TShpExportModel exporter;
        exporter.Items = TShpExportModel::kPolygons;
        const std::string out = Path("out.shp");
        ASSERT_TRUE(exporter.Export(*map, out)) << c.file;

        // The source's features by identifier: the column's value or H1,
        // H2 ... in file order.
        std::map<std::string, RingShape> source;
        for (const auto &[key, shape] : OgrRingShapes(c.file, c.column))
            source[c.column.empty() ? "H" + std::to_string(std::stoi(key) + 1) : key] = shape;
        const auto written = OgrRingShapes(out, "Ident");
        ASSERT_EQ(written.size(), source.size()) << c.file;
        int holes = 0;
        for (const auto &[id, shape] : source) {
            ASSERT_EQ(written.count(id), 1u) << c.file << " " << id;
            EXPECT_EQ(RingShapeText(written.at(id)), RingShapeText(shape)) << c.file << " " << id;
            for (const RingPolygon &p : shape)
                holes += int(p.size()) - 1;
        }
        EXPECT_GT(holes, 0) << c.file;
        const auto [valid, invalid] = GeosValidity(out);
        EXPECT_EQ(invalid, 0) << c.file;
        EXPECT_EQ(valid, int(written.size())) << c.file;
    }
}

struct NullCase {
    const char *file;
    bool imported;
    int drawn;           // polygons drawn
    const char *message; // how the one message shown begins
};

// Records without a shape are valid null shapes: left out and counted; a
// file without records imports nothing and says so, without calling it a
// failure.
TEST_P(ShpRingsMap, NullShapesAndEmptyFilesAreNoFailure)
{
    const NullCase cases[] = {
        {"nullparts.shp", true, 2,
         "Imported from nullparts.shp: 2 objects.\r\rLeft out or cut short:\r  2 null shapes: records "
         "without a shape."},
        {"empty.shp", false, 0, "The file empty.shp holds no shapes.\r\rNothing has been imported."},
    };
    for (const NullCase &c : cases) {
        MessageRecorder answers(IDNO);
        const int32_t objects = map->Control().MapObjects().Count();
        const int32_t layers = map->Control().MapLayers().Count();
        TShpImportOptions options;
        options.NewLayer = false;
        EXPECT_EQ(Import(ShapeFixture(c.file), options), c.imported) << c.file;
        ASSERT_EQ(answers.texts.size(), 1u)
            << c.file << ": " << (answers.texts.empty() ? "" : answers.texts[0]);
        EXPECT_EQ(answers.texts[0].rfind(c.message, 0), 0u) << c.file << ": " << answers.texts[0];
        EXPECT_EQ(answers.texts[0].find("failed"), std::string::npos) << c.file;
        EXPECT_EQ(map->Control().MapObjects().Count(), objects + c.drawn) << c.file;
        EXPECT_EQ(map->Control().MapLayers().Count(), layers) << c.file;
        // GDAL reads as many polygons from the file.
        int polygons = 0;
        for (const auto &[k, shape] : OgrRingShapes(ShapeFixture(c.file), ""))
            polygons += int(shape.size());
        EXPECT_EQ(polygons, c.drawn) << c.file;
    }
}

// A description longer than the map keeps is reported as a cut identifier
// is: asked about while the import runs and listed in the report.
TEST_P(ShpRingsMap, DescriptionsCutShortAreReported)
{
    struct DescriptionCase {
        std::string file;
        int grid;
    };
    std::vector<DescriptionCase> cases = {{ShapeFixture("stacks.shp"), 61}};
    // Lines of the outside file in degrees with long descriptions, on the
    // map of their UTM zone.
    if (QFileInfo::exists(QString::fromStdString(ExchangeCase("kml_paths.shp"))))
        cases.push_back({ExchangeCase("kml_paths.shp"), 12});
    for (const DescriptionCase &c : cases) {
        MessageRecorder answers(IDNO);
        // A map of its own for each grid.
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->SetGridSystem(c.grid);
        TShpImportOptions options;
        options.FirstAutoID = c.grid == 12 ? "K1" : "D1";
        options.DescrColumn = 1;
        ASSERT_TRUE(Import(c.file, options))
            << c.file << ": " << (answers.texts.empty() ? "" : answers.texts.back());
        // What GDAL reads from the description column, by record.
        std::vector<std::string> values;
        {
            std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", c.file}));
            std::string line;
            while (std::getline(lines, line)) {
                const std::string name = c.grid == 12 ? "  descriptio (String) = " : "  Descr (String) = ";
                if (line.rfind(name, 0) == 0)
                    values.push_back(line.substr(name.size()));
            }
        }
        const auto objects = ById();
        int cut = 0;
        std::vector<std::string> expectedLines;
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string id = (c.grid == 12 ? "K" : "D") + std::to_string(i + 1);
            ASSERT_EQ(objects.count(id), 1u) << c.file << " " << id;
            const std::string kept = objects.at(id).SecondaryID();
            EXPECT_EQ(values[i].rfind(kept, 0), 0u) << c.file << ": " << kept;
            if (kept.size() < values[i].size()) {
                ++cut;
                char item[16];
                std::snprintf(item, sizeof item, "%05d", int(i + 1));
                expectedLines.push_back(std::string("  ") + item + " : Description \"" + values[i] +
                                        "\" (too long) was cut to \"" + kept + "\"");
            }
        }
        EXPECT_GT(cut, 0) << c.file;
        // Asked once (the answer No stops further questions of the kind),
        // then the report offered.
        int asked = 0;
        for (const std::string &text : answers.texts)
            asked += text.find("(too long) has been cut to") != std::string::npos ? 1 : 0;
        EXPECT_EQ(asked, 1) << c.file;
        const std::vector<std::string> report = map->Idents.Logger.ReportLines("today");
        std::vector<std::string> reported;
        for (const std::string &line : report)
            if (line.find("Description \"") != std::string::npos)
                reported.push_back(line);
        EXPECT_EQ(reported, expectedLines) << c.file;
        // The import's report counts them.
        EXPECT_NE(model.LastReport.find("  " + std::to_string(cut) +
                                        (cut == 1 ? " description cut short" : " descriptions cut short")),
                  std::string::npos)
            << model.LastReport;
    }
}

// The position of an ogrinfo line "  POINT (x y)", read with a point
// whatever the locale.
std::optional<std::pair<double, double>> OgrPointOf(const std::string &line)
{
    static const std::string prefix = "  POINT (";
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    const char *p = line.data() + prefix.size(), *end = line.data() + line.size();
    double x = 0, y = 0;
    auto [afterX, ex] = std::from_chars(p, end, x);
    if (ex != std::errc() || afterX == end || *afterX != ' ')
        return std::nullopt;
    auto [afterY, ey] = std::from_chars(afterX + 1, end, y);
    if (ey != std::errc() || afterY == end || *afterY != ')')
        return std::nullopt;
    return std::pair{x, y};
}

// The points GDAL reads from a file, by the value of a field.
std::map<std::string, std::pair<double, double>> OgrPoints(const std::string &file, const std::string &field)
{
    std::map<std::string, std::pair<double, double>> points;
    std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", file}));
    std::string line, key;
    const std::string name = "  " + field + " (String) = ";
    while (std::getline(lines, line)) {
        if (line.rfind(name, 0) == 0)
            key = line.substr(name.size());
        if (const auto point = OgrPointOf(line))
            points[key] = *point;
    }
    return points;
}

// A file's coordinates are read one way for the whole file: degrees that
// reach beyond the map's UTM zone are converted in that zone as GDAL
// projects them; a unit of feet in the .prj is converted to metres; a
// system that is not the map's grid is named in the report. No question is
// asked when some positions lie in the grid's area.
TEST_P(ShpRingsMap, AFilesCoordinatesAreReadOneWayAsItsPrjSays)
{
    struct SystemCase {
        std::string file;
        int grid;
        std::string reference; // GDAL's projection of the file to the grid, or empty for the file as it is
        double factor;         // the reference's numbers in metres
        double tolerance;      // map units
        std::vector<std::string> reported;
        std::vector<std::string> notReported;
    };
    const std::string projected = Path("utm31.shp");
    ASSERT_EQ(RunTool({"ogr2ogr", "-t_srs", "EPSG:32631", projected, ShapeFixture("degrees.shp")}), "");
    const std::vector<SystemCase> cases = {
        {ShapeFixture("degrees.shp"), 31, projected, 1.0, 50, {"3 of 5 lie outside"}, {".prj"}},
        {ShapeFixture("bngfeet.shp"),
         61,
         "",
         0.3048006096012192,
         1,
         {"US survey foot", "converted to metres"},
         {"not the map's grid"}},
    };
    for (const SystemCase &c : cases) {
        MessageRecorder answers(IDNO);
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->SetGridSystem(c.grid);
        TShpImportOptions options;
        options.IdentColumn = 0;
        ASSERT_TRUE(Import(c.file, options)) << c.file;
        for (const std::string &text : answers.texts)
            EXPECT_EQ(text.find("does not look consistent"), std::string::npos) << c.file;
        // The markers' positions by identifier.
        std::map<std::string, std::pair<int32_t, int32_t>> placed;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otText && !o.PrimaryID().empty())
                placed[o.PrimaryID()] = {o.Text().Position().x(), o.Text().Position().y()};
        const auto reference = OgrPoints(c.reference.empty() ? c.file : c.reference, "Name");
        ASSERT_FALSE(reference.empty()) << c.file;
        for (const auto &[id, at] : reference) {
            ASSERT_EQ(placed.count(id), 1u) << c.file << " " << id;
            EXPECT_NEAR(placed[id].first, at.first * c.factor * 100, c.tolerance) << c.file << " " << id;
            EXPECT_NEAR(placed[id].second, at.second * c.factor * 100, c.tolerance) << c.file << " " << id;
        }
        for (const std::string &part : c.reported)
            EXPECT_NE(model.LastReport.find(part), std::string::npos) << c.file << ": " << model.LastReport;
        for (const std::string &part : c.notReported)
            EXPECT_EQ(model.LastReport.find(part), std::string::npos) << c.file << ": " << model.LastReport;
        EXPECT_NE(model.LastReport.find("Imported from " + ExtractFileName(c.file) + ": " +
                                        std::to_string(reference.size()) + " objects."),
                  std::string::npos)
            << model.LastReport;
    }

    // A system that is none of the map's: its feet become metres, and the
    // report names it.
    {
        MessageRecorder answers(IDNO);
        map->SetGridSystem(61);
        TShpImportOptions options;
        options.FirstAutoID = "T1";
        ASSERT_TRUE(Import(ShapeFixture("texasfeet.shp"), options));
        TPoly poly;
        FromKrtPoly(poly, ById().at("T1").Poly());
        int32_t minX = INT32_MAX, minY = INT32_MAX;
        for (int i = 0; i < poly.Count(); ++i) {
            minX = std::min(minX, poly.Get(i).x);
            minY = std::min(minY, poly.Get(i).y);
        }
        EXPECT_NEAR(minX, 3115000 * 0.3048006096012192 * 100, 1);
        EXPECT_NEAR(minY, 13891000 * 0.3048006096012192 * 100, 1);
        EXPECT_NE(model.LastReport.find("NAD_1983_StatePlane_Texas_South_Central"), std::string::npos)
            << model.LastReport;
        EXPECT_NE(model.LastReport.find("not the map's grid (OSGB)"), std::string::npos) << model.LastReport;
        ASSERT_FALSE(answers.texts.empty());
        EXPECT_EQ(answers.texts.back(), model.LastReport);
    }

    // Degrees of another datum (OSGB 1936) are taken as WGS 84's, where GDAL
    // puts them when told they are, some hundred metres from where it puts
    // them on their own datum: the report says so.
    {
        MessageRecorder answers(IDNO);
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->SetGridSystem(61);
        TShpImportOptions options;
        options.IdentColumn = 0;
        ASSERT_TRUE(Import(ShapeFixture("osgbdegrees.shp"), options));
        const std::string asWgs84 = Path("osgb_as_wgs84.shp"), onOwnDatum = Path("osgb_own.shp");
        ASSERT_EQ(RunTool({"ogr2ogr", "-s_srs", "EPSG:4326", "-t_srs", "EPSG:27700", asWgs84,
                           ShapeFixture("osgbdegrees.shp")}),
                  "");
        ASSERT_EQ(RunTool({"ogr2ogr", "-t_srs", "EPSG:27700", onOwnDatum, ShapeFixture("osgbdegrees.shp")}),
                  "");
        const auto taken = OgrPoints(asWgs84, "Name"), own = OgrPoints(onOwnDatum, "Name");
        ASSERT_EQ(taken.size(), 2u);
        std::map<std::string, std::pair<int32_t, int32_t>> placed;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otText && !o.PrimaryID().empty())
                placed[o.PrimaryID()] = {o.Text().Position().x(), o.Text().Position().y()};
        for (const auto &[id, at] : taken) {
            ASSERT_EQ(placed.count(id), 1u) << id;
            // Within 10 m of GDAL's WGS 84 (its datum shift without the
            // national grid's corrections), over 50 m from the true place.
            EXPECT_NEAR(placed[id].first, at.first * 100, 1000) << id;
            EXPECT_NEAR(placed[id].second, at.second * 100, 1000) << id;
            EXPECT_GT(std::hypot(placed[id].first - own.at(id).first * 100,
                                 placed[id].second - own.at(id).second * 100),
                      5000)
                << id;
        }
        EXPECT_NE(
            model.LastReport.find("degrees of the datum \"D_OSGB_1936\": they were taken as WGS 84 degrees"),
            std::string::npos)
            << model.LastReport;
    }

    // The outside file of places over the world on a UTM 31 map: every
    // point that the zone's projection reaches comes in, none at degree
    // values, and what it cannot reach is named.
    const std::string gnis = ExchangeCase("gnis_pop.shp");
    if (!QFileInfo::exists(QString::fromStdString(gnis)))
        return;
    MessageRecorder answers(IDNO);
    map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
    map->SetGridSystem(31);
    TShpImportOptions numbered;
    numbered.FirstAutoID = "G1";
    ASSERT_TRUE(Import(gnis, numbered));
    const std::string projectedGnis = Path("gnis31.shp");
    ASSERT_EQ(RunTool({"ogr2ogr", "-t_srs", "EPSG:32631", projectedGnis, gnis}), "");
    std::vector<std::pair<double, double>> gdal;
    {
        std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", projectedGnis}));
        std::string line;
        while (std::getline(lines, line)) {
            if (const auto point = OgrPointOf(line))
                gdal.push_back(*point);
        }
    }
    ASSERT_EQ(gdal.size(), 20u);
    int within = 0;
    TMapEnumerator all(map->Control().MapObjects());
    std::map<std::string, std::pair<int32_t, int32_t>> placed;
    while (const IKrtObject o = all.Next())
        if (o.ObjectType() == otText && !o.PrimaryID().empty())
            placed[o.PrimaryID()] = {o.Text().Position().x(), o.Text().Position().y()};
    for (size_t i = 0; i < gdal.size(); ++i) {
        const std::string id = "G" + std::to_string(i + 1);
        if (!placed.count(id))
            continue;
        // Within 10 km of GDAL's projection (the series drift far from the
        // zone), never at the degree values.
        EXPECT_NEAR(placed[id].first, gdal[i].first * 100, 1e6) << id;
        EXPECT_NEAR(placed[id].second, gdal[i].second * 100, 1e6) << id;
        ++within;
    }
    // More than the 6 of the zone itself; the rest named in the report.
    EXPECT_GT(within, 6) << model.LastReport;
    if (within < 20) {
        EXPECT_NE(model.LastReport.find(std::to_string(20 - within) + " record"), std::string::npos)
            << model.LastReport;
        EXPECT_NE(model.LastReport.find("beyond the grid"), std::string::npos) << model.LastReport;
    }
}

// Exports carry the map's coordinate system in a .prj that GDAL names, with
// the coordinates and counts it reads back; a multipart parcel keeps its
// identifier; a map without a known system writes no .prj and takes away
// an older one.
TEST_P(ShpRingsMap, ExportsCarryTheMapsSystemInAPrj)
{
    struct PrjCase {
        int grid;
        int coordinates;
        const char *epsg;
    };
    const PrjCase cases[] = {
        {61, TShpExportModel::kGridMetres, "ID[\"EPSG\",27700]"},
        {31, TShpExportModel::kGridMetres, "ID[\"EPSG\",32631]"},
        {62, TShpExportModel::kGridMetres, "ID[\"EPSG\",2157]"},
        {61, TShpExportModel::kLatLon, "ID[\"EPSG\",4326]"},
    };
    const std::string out = Path("out.shp");
    for (const PrjCase &c : cases) {
        MessageRecorder answers(IDNO);
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->SetGridSystem(c.grid);
        TRPAImportModel parcels;
        parcels.UnpackFolder = dir.filePath("Unzip").toStdString();
        ASSERT_TRUE(parcels.Run(*map, ShapeFixture("stacks.shp"))) << parcels.Status;
        TShpExportModel exporter;
        exporter.Items = TShpExportModel::kPolygons;
        exporter.Coordinates = c.coordinates;
        ASSERT_TRUE(exporter.Export(*map, out)) << c.grid;
        const std::string summary = RunTool({"ogrinfo", "-ro", "-al", "-so", out});
        EXPECT_NE(summary.find(c.epsg), std::string::npos) << c.grid << "\n" << summary;
        EXPECT_NE(summary.find("Feature Count: 3"), std::string::npos) << summary;
        if (c.coordinates == TShpExportModel::kGridMetres) {
            EXPECT_NE(summary.find("Extent: (450000.000000, 200000.000000) - (450500.000000, 200100.000000)"),
                      std::string::npos)
                << summary;
        }
        // Every parcel, the group of two polygons among them, keeps its
        // identifier.
        std::set<std::string> idents;
        std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", out}));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("  Ident (String) = ", 0) == 0)
                idents.insert(line.substr(19));
        EXPECT_EQ(idents, (std::set<std::string>{"0001", "0002", "0003"})) << c.grid;
    }
    // No system: no .prj, and the one of the export before is gone.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(PrjName(out))));
    MessageRecorder answers(IDNO);
    map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
    map->SetGridSystem(0);
    TShpImportOptions options;
    options.FirstAutoID = "N1";
    ASSERT_TRUE(Import(ShapeFixture("stacks.shp"), options));
    TShpExportModel exporter;
    exporter.Items = TShpExportModel::kPolygons;
    ASSERT_TRUE(exporter.Export(*map, out));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(PrjName(out))));
    EXPECT_NE(RunTool({"ogrinfo", "-ro", "-al", "-so", out}).find("Feature Count: 3"), std::string::npos);
}

// Keywords are read in either case of their ASCII letters whatever the
// locale: a Turkish locale's capital of 'i' is no 'I', so "unit" must not be
// read as its own capital there.
TEST(ShpPrj, SmallLetterKeywordsReadAlikeInEveryLocale)
{
    const std::string wkt = "projcs[\"x\",geogcs[\"y\",datum[\"d\",spheroid[\"s\",6378137,298.257223563]],"
                            "primem[\"Greenwich\",0],unit[\"degree\",0.0174532925199433]],"
                            "unit[\"Foot_US\",0.304800609601219]]";
    const auto check = [&](const char *locale) {
        const TPrjInfo info = ParsePrj(wkt);
        EXPECT_TRUE(info.Projected) << locale;
        EXPECT_EQ(info.UnitName, "Foot_US") << locale;
        EXPECT_NEAR(info.UnitMetres, 0.304800609601219, 1e-15) << locale;
    };
    check("C");
    const ScopedLocale turkish({LC_CTYPE}, "tr_TR", "ISO-8859-9");
    if (!turkish.active())
        GTEST_SKIP() << kNoTurkishLocale;
    check("tr_TR.ISO-8859-9");
}

// The .prj texts: what is read of a system, and what is written is read
// back as the same grid.
TEST(ShpPrj, SystemsAreReadAndWritten)
{
    struct ReadCase {
        const char *what;
        std::string wkt;
        bool geographic, projected;
        int grid;
        double unit;
    };
    const ReadCase cases[] = {
        {"degrees", PrjText(61, true), true, false, -1, 1.0},
        {"osgb", PrjText(61, false), false, true, 61, 1.0},
        {"itm", PrjText(62, false), false, true, 62, 1.0},
        {"utm 31", PrjText(31, false), false, true, 31, 1.0},
        {"utm 60", PrjText(60, false), false, true, 60, 1.0},
        {"feet", ReadFile(ShapeFixture("bngfeet.prj")), false, true, 61, 0.304800609601219},
        {"lambert", ReadFile(ShapeFixture("texasfeet.prj")), false, true, -1, 0.304800609601219},
        {"wkt2 axis words", "PROJCS[\"x\",GEOGCS[\"y\",AXIS[\"Lat\",NORTH]],UNIT[\"metre\",1]]", false, true,
         -1, 1.0},
        {"not wkt", "hello", false, false, -1, 1.0},
        {"unclosed", "PROJCS[\"x\",UNIT[\"metre\",1]", false, false, -1, 1.0},
    };
    for (const ReadCase &c : cases) {
        const TPrjInfo info = ParsePrj(c.wkt);
        EXPECT_EQ(info.Geographic, c.geographic) << c.what;
        EXPECT_EQ(info.Projected, c.projected) << c.what;
        EXPECT_EQ(info.Grid, c.grid) << c.what;
        EXPECT_NEAR(info.UnitMetres, c.unit, 1e-15) << c.what;
    }
    // Degrees on WGS 84's ellipsoid or GRS 1980's are WGS 84's; Airy's are
    // another datum's.
    struct DatumCase {
        const char *what;
        std::string wkt;
        bool wgs84;
    };
    for (const DatumCase &c :
         {DatumCase{"wgs 84", PrjText(31, true), true},
          DatumCase{"osgb 1936", ReadFile(ShapeFixture("osgbdegrees.prj")), false},
          DatumCase{"etrs 89",
                    "GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]]]",
                    true},
          DatumCase{"nad 27",
                    "GEOGCS[\"NAD27\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294."
                    "9786982]]]",
                    false},
          DatumCase{"no ellipsoid", "GEOGCS[\"x\",DATUM[\"y\"]]", true}}) {
        const TPrjInfo info = ParsePrj(c.wkt);
        EXPECT_TRUE(info.Geographic) << c.what;
        EXPECT_EQ(info.Wgs84Ellipsoid, c.wgs84) << c.what;
    }
    EXPECT_TRUE(PrjText(0, false).empty());
    EXPECT_TRUE(PrjText(0, true).empty());
    EXPECT_TRUE(PrjText(63, false).empty());
}

// The parts of a geometry text of ogrinfo: for polygons their rings'
// vertex counts (RingShapeOfWkt), for lines each line's vertex count, for
// points one part of one vertex; sorted.
RingShape OgrPartsOfWkt(const std::string &wkt)
{
    if (wkt.find("POLYGON") != std::string::npos)
        return RingShapeOfWkt(wkt);
    RingShape parts;
    int depth = 0, points = 0;
    for (const char c : wkt) {
        if (c == '(') {
            ++depth;
            points = 1;
        } else if (c == ')') {
            if (points > 0)
                parts.push_back({points});
            points = 0;
            --depth;
        } else if (c == ',' && points > 0) {
            ++points;
        }
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The parts of a map object as OgrPartsOfWkt gives a feature's.
RingShape PartsOfObject(const IKrtObject &object)
{
    if (object.ObjectType() == otPolygon ||
        (object.ObjectType() == otGroup && !RingShapeOfObject(object).empty()))
        return RingShapeOfObject(object);
    RingShape parts;
    auto add = [&](const IKrtObject &line) {
        TPoly poly;
        FromKrtPoly(poly, line.Poly());
        parts.push_back({poly.Count()});
    };
    if (object.ObjectType() == otGroup) {
        TMapEnumerator members(object.Group().Objects());
        while (const IKrtObject m = members.Next())
            add(m);
    } else if (object.ObjectType() == otPolyline) {
        add(object);
    } else if (object.ObjectType() == otText) {
        parts.push_back({1});
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// Each feature's geometry text as ogrinfo prints it, in file order (empty
// for a feature without one).
std::vector<std::string> OgrGeometries(const std::string &file)
{
    static const QRegularExpression geometry(
        R"(^  (MULTI)?(POINT|LINESTRING|POLYGON)( Z| M| ZM)? (\(|EMPTY))");
    std::vector<std::string> geometries;
    std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", file}));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0)
            geometries.emplace_back();
        else if (!geometries.empty() && geometry.match(QString::fromStdString(line)).hasMatch())
            geometries.back() = line.substr(2);
    }
    return geometries;
}

// The extent ogrinfo gives (x min, y min, x max, y max); empty when none.
std::vector<double> OgrExtent(const std::string &file)
{
    const std::string summary = RunTool({"ogrinfo", "-ro", "-al", "-so", file});
    const size_t at = summary.find("Extent: (");
    std::vector<double> numbers;
    if (at == std::string::npos)
        return numbers;
    const QString text = QString::fromStdString(summary.substr(at, summary.find('\n', at) - at));
    QRegularExpressionMatchIterator n = QRegularExpression(R"(-?[0-9]+(\.[0-9]+)?)").globalMatch(text);
    while (n.hasNext())
        numbers.push_back(n.next().captured(0).toDouble());
    return numbers;
}

// The outside shapefiles, each imported on a map of the grid its numbers
// lie in, agree with what ogrinfo reads of them: each feature is one object
// of the same parts and vertices, and the objects span the extent GDAL
// gives (in metres as the .prj says, or projected by GDAL into the map's
// UTM zone for degrees).
TEST_P(ShpRingsMap, TheOutsideShapefilesImportAsOgrinfoReadsThem)
{
    struct OutsideCase {
        const char *file;
        int grid;
        const char *projectTo; // GDAL's system of the map's grid for degrees, else empty
        double unit;           // metres in the file's unit
        // The parts of the first feature where the import differs from GDAL
        // on purpose, else empty.
        const char *firstParts = "";
        // A zip of a land-parcel delivery, through the parcel import.
        bool parcel = false;
    };
    const OutsideCase cases[] = {
        {"testpoly.shp", 0, "", 1.0},
        {"poly_holes.shp", 0, "", 1.0},
        {"Stacks.shp", 0, "", 0.3048006096012192},
        // All three rings clockwise: GDAL goes by the winding and reads
        // three polygons; the import nests by containment, and the ring
        // inside another is its hole.
        {"gjmultipoly.shp", 47, "EPSG:32647", 1.0, "[4][4,4]"},
        {"kml_paths.shp", 12, "EPSG:32612", 1.0},
        {"test3356.shp", 60, "EPSG:32660", 1.0},
        {"../parcel/testpoly_parcels.zip", 0, "", 1.0, "", true},
        {"../parcel/gjmultipoly_parcels.zip", 47, "EPSG:32647", 1.0, "[4][4,4]", true},
    };
    int tried = 0;
    for (const OutsideCase &c : cases) {
        const std::string file = ExchangeCase(c.file);
        if (!QFileInfo::exists(QString::fromStdString(file)))
            continue;
        ++tried;
        SCOPED_TRACE(c.file);
        MessageRecorder answers(IDYES);
        map = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        map->SetGridSystem(c.grid);
        // Records numbered C1, C2 ... by the shapefile import, 0001, 0002 ...
        // by the parcel import (the tables have no identifier column).
        auto idOf = [&](size_t i) {
            char id[16];
            std::snprintf(id, sizeof id, c.parcel ? "%04d" : "C%d", int(i + 1));
            return std::string(id);
        };
        if (c.parcel) {
            ASSERT_EQ(ZipServer("DllRegisterServer"), S_OK);
            TRPAImportModel parcels;
            parcels.UnpackFolder = dir.filePath("Unzip").toStdString();
            ASSERT_TRUE(parcels.Run(*map, file)) << parcels.Status;
        } else {
            TShpImportOptions options;
            options.FirstAutoID = "C1";
            ASSERT_TRUE(Import(file, options)) << (answers.texts.empty() ? "" : answers.texts.back());
        }
        const std::string read = c.parcel ? "/vsizip/" + file : file;
        const std::vector<std::string> geometries = OgrGeometries(read);
        ASSERT_FALSE(geometries.empty());
        std::map<std::string, IKrtObject> objects;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (!o.PrimaryID().empty() && (!objects.count(o.PrimaryID()) || o.ObjectType() != otText))
                objects[o.PrimaryID()] = o;
        int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
        for (size_t i = 0; i < geometries.size(); ++i) {
            const std::string id = idOf(i);
            if (geometries[i].empty() || geometries[i].find("EMPTY") != std::string::npos) {
                EXPECT_EQ(objects.count(id), 0u) << id;
                continue;
            }
            ASSERT_EQ(objects.count(id), 1u) << id << " " << geometries[i].substr(0, 80);
            EXPECT_EQ(RingShapeText(PartsOfObject(objects[id])),
                      i == 0 && *c.firstParts ? c.firstParts : RingShapeText(OgrPartsOfWkt(geometries[i])))
                << id;
            const IKrtObject &o = objects[id];
            if (o.ObjectType() == otText) {
                const int32_t x = o.Text().Position().x(), y = o.Text().Position().y();
                x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
                continue;
            }
            std::vector<IKrtObject> polys;
            if (o.ObjectType() == otGroup) {
                TMapEnumerator members(o.Group().Objects());
                while (const IKrtObject m = members.Next())
                    polys.push_back(m);
            } else {
                polys.push_back(o);
            }
            for (const IKrtObject &p : polys) {
                TPoly poly;
                FromKrtPoly(poly, p.Poly());
                for (int k = 0; k < poly.Count(); ++k) {
                    x1 = std::min(x1, poly.Get(k).x), y1 = std::min(y1, poly.Get(k).y);
                    x2 = std::max(x2, poly.Get(k).x), y2 = std::max(y2, poly.Get(k).y);
                }
            }
        }
        std::string reference = read;
        if (*c.projectTo) {
            reference =
                Path("projected_" + QFileInfo(QString(c.file)).completeBaseName().toStdString() + ".shp");
            ASSERT_EQ(RunTool({"ogr2ogr", "-s_srs", "EPSG:4326", "-t_srs", c.projectTo, reference, read}),
                      "");
        }
        const std::vector<double> extent = OgrExtent(reference);
        ASSERT_EQ(extent.size(), 4u);
        const double tolerance = *c.projectTo ? 100 : 1; // map units: 1 m after GDAL's projection, else 1 cm
        EXPECT_NEAR(x1, extent[0] * c.unit * 100, tolerance);
        EXPECT_NEAR(y1, extent[1] * c.unit * 100, tolerance);
        EXPECT_NEAR(x2, extent[2] * c.unit * 100, tolerance);
        EXPECT_NEAR(y2, extent[3] * c.unit * 100, tolerance);
    }
    if (tried == 0)
        GTEST_SKIP() << "the outside shapefiles are not here";
}

INSTANTIATE_TEST_SUITE_P(Controls, ShpRingsMap, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
