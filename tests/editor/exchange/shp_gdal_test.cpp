// Shapefiles in and out, each judged against what GDAL's ogrinfo reads
// from the same file: rings nested by containment depth (an island in a
// hole is a polygon of its own), holes written as parts of their own that
// GEOS calls valid, groups written as one record with their identifier,
// records without a shape counted and reported, and
// descriptions cut short reported as cut identifiers are.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/parcel_import.h"
#include "editor/exchange/shp_export.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_import.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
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

std::string ExchangeCase(const std::string &name)
{
    return std::string(MAP_TEST_DATA_DIR) + "/../../../shared/data/exchange-cases/shp/" + name;
}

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
    const char *message; // the one message shown
};

// Records without a shape are valid null shapes: left out and counted; a
// file without records imports nothing and says so, without calling it a
// failure.
TEST_P(ShpRingsMap, NullShapesAndEmptyFilesAreNoFailure)
{
    const NullCase cases[] = {
        {"nullparts.shp", true, 2, "2 records of 4 hold no shape (a null shape) and were not imported."},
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
        EXPECT_EQ(answers.texts[0], c.message) << c.file;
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
    for (const DescriptionCase &c : cases) {
        MessageRecorder answers(IDNO);
        map->SetGridSystem(c.grid);
        TShpImportOptions options;
        options.FirstAutoID = c.grid == 12 ? "K1" : "D1";
        options.DescrColumn = 1;
        ASSERT_TRUE(Import(c.file, options)) << c.file;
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
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, ShpRingsMap, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
