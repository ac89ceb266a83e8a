// The DXF import against GDAL's reading of the same files: LWPOLYLINE groups
// in any order, coordinates in an entity's own coordinate system (extrusion
// directions), inserts that would expand past the drawing's budget, files
// cut off before their end, drawings whose header holds no extent, and files
// whose entities are all of types the import does not take. Each fixture is
// a small DXF text written by the test (the table beside each case says what
// it holds); ogrinfo (GDAL 3.6) reads the same file as the judge, and the
// cases that need it are skipped when it is missing. The outside files of
// the exchange cases are read where they are present.
#include "exchange_fixture.h"

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_import.h"
#include "editor/exchange/dxf_reader.h"
#include "tests/support/outside_data.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using TFaultPairs = std::vector<std::pair<int, std::string>>;

std::string FaultDxfText(const TFaultPairs &pairs)
{
    std::string text;
    for (const auto &[code, value] : pairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

// A drawing of a header, blocks and entities (each may be empty).
TFaultPairs FaultDrawing(const TFaultPairs &entities, const TFaultPairs &blocks = {},
                         const TFaultPairs &header = {})
{
    // Always a header section, if empty: GDAL takes a file for DXF by it.
    TFaultPairs all = {{0, "SECTION"}, {2, "HEADER"}};
    all.insert(all.end(), header.begin(), header.end());
    all.push_back({0, "ENDSEC"});
    if (!blocks.empty()) {
        all.insert(all.end(), {{0, "SECTION"}, {2, "BLOCKS"}});
        all.insert(all.end(), blocks.begin(), blocks.end());
        all.push_back({0, "ENDSEC"});
    }
    all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return all;
}

struct TXY {
    double x = 0, y = 0;
};

// What ogrinfo reads of a file: each feature's sub-classes and its points
// (x and y; z dropped), in file order; Failed when it could not open the
// file, Errors when it reported errors while reading.
struct TGdalRead {
    bool Ran = false, Failed = false, Errors = false;
    std::vector<std::string> Classes, Layers;
    std::string Output;
    std::vector<std::vector<TXY>> Points;
};

bool OgrinfoPresent() { return !QStandardPaths::findExecutable("ogrinfo").isEmpty(); }

TGdalRead GdalRead(const std::string &file)
{
    TGdalRead read;
    QProcess process;
    process.start("ogrinfo", {"-ro", "-al", QString::fromStdString(file)});
    if (!process.waitForFinished(120000))
        return read;
    read.Ran = true;
    const std::string out = process.readAllStandardOutput().toStdString();
    read.Output = out;
    const std::string err = process.readAllStandardError().toStdString();
    read.Failed = process.exitCode() != 0 || out.find("FAILURE") != std::string::npos;
    read.Errors = err.find("ERROR") != std::string::npos;
    std::istringstream in(out);
    std::string line, classes, layer;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        line = line.substr(at);
        if (line.rfind("Layer (String) = ", 0) == 0) {
            layer = line.substr(17);
            continue;
        }
        if (line.rfind("SubClasses (String) = ", 0) == 0) {
            classes = line.substr(22);
            continue;
        }
        static const char *const kinds[] = {"POINT", "LINESTRING", "POLYGON", "MULTILINESTRING"};
        if (std::none_of(std::begin(kinds), std::end(kinds),
                         [&](const char *k) { return line.rfind(k, 0) == 0; }))
            continue;
        const bool z = line.find(" Z ") != std::string::npos;
        std::string coords = line.substr(line.find('('));
        std::replace_if(
            coords.begin(), coords.end(), [](char c) { return c == ',' || c == '(' || c == ')'; }, ' ');
        std::istringstream numbers(coords);
        std::vector<double> values;
        for (double v; numbers >> v;)
            values.push_back(v);
        const size_t stride = z ? 3 : 2;
        std::vector<TXY> points;
        for (size_t i = 0; i + 1 < values.size(); i += stride)
            points.push_back({values[i], values[i + 1]});
        read.Classes.push_back(classes);
        read.Layers.push_back(layer);
        read.Points.push_back(std::move(points));
        classes.clear();
    }
    return read;
}

class DxfAgainstGdal : public ::testing::Test {
protected:
    std::string WriteCase(const std::string &text, const std::string &name = "case.dxf")
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The drawing of the file built the way the import builds it; empty
    // error when it was.
    static std::string BuildFrom(const std::string &file, TDXFDrawing &drawing)
    {
        TDXFReader reader;
        reader.Read(file);
        if (!reader.Error.empty())
            return reader.Error;
        std::vector<std::unique_ptr<TDXFObject>> objects;
        for (const TDXFSegment &s : reader.Segments) {
            std::string error;
            objects.push_back(BuildDXFObject(s, error));
            if (!error.empty())
                return error;
        }
        drawing.AddChecked(objects);
        return drawing.Error;
    }
    // Every item's points in file order of one drawing layer, in drawing
    // units (to the map unit at a scale of 100: metres in centimetres): a
    // closed outline ends on its first point again, as GDAL gives it; a
    // group gives one entry per outline; a text or point its position.
    static std::vector<std::vector<TXY>> Ours(TDXFDrawing &drawing, size_t layer = 0)
    {
        EXPECT_TRUE(drawing.Prepare(100, 1, false)) << drawing.Error;
        std::vector<std::vector<TXY>> all;
        for (const TDXFMapItem &m : drawing.Layers[layer].MapItems) {
            if (m.Kind == TDXFItem::diText) {
                all.push_back({{m.Text.X / 100.0, m.Text.Y / 100.0}});
                continue;
            }
            if (m.Kind == TDXFItem::diPoint) {
                all.push_back({{m.X / 100.0, m.Y / 100.0}});
                continue;
            }
            for (const TPoly &poly : m.Polys) {
                std::vector<TXY> points;
                for (int i = 0; i < poly.Count(); ++i)
                    points.push_back({poly.Get(i).x / 100.0, poly.Get(i).y / 100.0});
                if (poly.Closed && poly.Count() > 0)
                    points.push_back(points.front());
                all.push_back(std::move(points));
            }
        }
        return all;
    }
    QTemporaryDir dir;
};

bool NearXY(const TXY &a, const TXY &b, double tolerance)
{
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

std::string XYText(const TXY &p) { return "(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")"; }

// How a case's points are compared with GDAL's: every point in order, the
// two ends (arcs run either way), or the middle of the bounding boxes
// (circles, which GDAL draws with more points).
enum class TCompare { Path, Ends, Middle };

TXY BoxMiddle(const std::vector<TXY> &points)
{
    TXY lo = points.front(), hi = points.front();
    for (const TXY &p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
}

void ComparePoints(const std::vector<TXY> &ours, const std::vector<TXY> &theirs, TCompare how,
                   double tolerance, const std::string &what)
{
    ASSERT_FALSE(ours.empty()) << what;
    ASSERT_FALSE(theirs.empty()) << what;
    switch (how) {
    case TCompare::Path:
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_TRUE(NearXY(ours[i], theirs[i], tolerance))
                << what << ", point " << i << ": ours " << XYText(ours[i]) << ", GDAL's "
                << XYText(theirs[i]);
        break;
    case TCompare::Ends: {
        const bool same =
            NearXY(ours.front(), theirs.front(), tolerance) && NearXY(ours.back(), theirs.back(), tolerance);
        const bool turned =
            NearXY(ours.front(), theirs.back(), tolerance) && NearXY(ours.back(), theirs.front(), tolerance);
        EXPECT_TRUE(same || turned) << what << ": ours " << XYText(ours.front()) << "-" << XYText(ours.back())
                                    << ", GDAL's " << XYText(theirs.front()) << "-" << XYText(theirs.back());
        break;
    }
    case TCompare::Middle:
        EXPECT_TRUE(NearXY(BoxMiddle(ours), BoxMiddle(theirs), tolerance))
            << what << ": ours " << XYText(BoxMiddle(ours)) << ", GDAL's " << XYText(BoxMiddle(theirs));
        break;
    }
}

const TFaultPairs kDown = {{210, "0.0"}, {220, "0.0"}, {230, "-1.0"}};
const TFaultPairs kTilted = {{210, "0.2"}, {220, "0.4"}, {230, "0.894427191"}};

TFaultPairs Joined(std::initializer_list<TFaultPairs> parts)
{
    TFaultPairs all;
    for (const TFaultPairs &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// LWPOLYLINE groups in any order and entities in their own coordinate
// systems, each case one entity (or one insert of a one-entity block): our
// points against GDAL's, and, without GDAL, the points the arbitrary axis
// algorithm gives by hand.
TEST_F(DxfAgainstGdal, EntitiesInTheirOwnCoordinateSystemsLieWhereGdalPutsThem)
{
    const TFaultPairs triangle = {{10, "1"}, {20, "1"}, {10, "2"}, {20, "1"}, {10, "1"}, {20, "2"}};
    const TFaultPairs lineBlock = {{0, "BLOCK"}, {2, "B"},  {10, "0"}, {20, "0"}, {0, "LINE"},  {8, "0"},
                                   {10, "1"},    {20, "0"}, {11, "2"}, {21, "1"}, {0, "ENDBLK"}};
    const TFaultPairs lwBlock = Joined(
        {{{0, "BLOCK"}, {2, "C"}, {10, "0"}, {20, "0"}, {0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}},
         triangle,
         {{0, "ENDBLK"}}});
    struct Case {
        const char *what;
        TFaultPairs entities, blocks;
        TCompare how;
        std::vector<TXY> expected; // without GDAL: the points by hand
    };
    const std::vector<Case> cases = {
        {"a closed LWPOLYLINE whose 70 follows its 90",
         Joined({{{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}}, triangle}),
         {},
         TCompare::Path,
         {{1, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {"a closed LWPOLYLINE whose 70 comes after its vertices",
         Joined({{{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}}, triangle, {{70, "1"}}}),
         {},
         TCompare::Path,
         {{1, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {"a closed LWPOLYLINE inside a block, 70 after 90",
         {{0, "INSERT"}, {8, "0"}, {2, "C"}, {10, "10"}, {20, "0"}},
         lwBlock,
         TCompare::Path,
         {{11, 1}, {12, 1}, {11, 2}, {11, 1}}},
        {"an LWPOLYLINE seen from below (extrusion 0,0,-1)",
         Joined({{{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}}, triangle, kDown}),
         {},
         TCompare::Path,
         {{-1, 1}, {-2, 1}, {-1, 2}, {-1, 1}}},
        {"an LWPOLYLINE on a tilted plane at elevation 5",
         Joined({{{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "0"}, {38, "5"}}, triangle, kTilted}),
         {},
         TCompare::Path,
         {}},
        {"a 2D POLYLINE seen from below",
         Joined(
             {{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "0"}},
              kDown,
              {{0, "VERTEX"}, {8, "0"}, {10, "3"}, {20, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "5"}, {20, "2"}},
              {{0, "SEQEND"}, {8, "0"}}}),
         {},
         TCompare::Path,
         {{-3, 1}, {-5, 2}}},
        {"a CIRCLE seen from below",
         Joined({{{0, "CIRCLE"}, {8, "0"}, {10, "4"}, {20, "4"}, {40, "2"}}, kDown}),
         {},
         TCompare::Middle,
         {{-4, 4}}},
        {"an ARC seen from below",
         Joined({{{0, "ARC"}, {8, "0"}, {10, "2.5"}, {20, "2.5"}, {40, "1"}, {50, "0"}, {51, "90"}}, kDown}),
         {},
         TCompare::Ends,
         {{-3.5, 2.5}, {-2.5, 3.5}}},
        {"an ARC on a tilted plane",
         Joined(
             {{{0, "ARC"}, {8, "0"}, {10, "10"}, {20, "20"}, {30, "3"}, {40, "4"}, {50, "30"}, {51, "200"}},
              kTilted}),
         {},
         TCompare::Ends,
         {}},
        {"a TEXT seen from below",
         Joined({{{0, "TEXT"}, {8, "0"}, {10, "7"}, {20, "7"}, {40, "1"}, {1, "Text"}}, kDown}),
         {},
         TCompare::Path,
         {{-7, 7}}},
        {"a TEXT on a tilted plane",
         Joined({{{0, "TEXT"}, {8, "0"}, {10, "320000"}, {20, "5815015"}, {40, "1"}, {1, "T"}}, kTilted}),
         {},
         TCompare::Path,
         {}},
        {"an INSERT seen from below",
         Joined({{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "10"}, {20, "0"}}, kDown}),
         lineBlock,
         TCompare::Path,
         {{-11, 0}, {-12, 1}}},
        {"a rotated INSERT on a tilted plane",
         Joined({{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "10"}, {20, "5"}, {30, "2"}, {50, "30"}}, kTilted}),
         lineBlock,
         TCompare::Path,
         {}},
    };
    const bool gdal = OgrinfoPresent();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = WriteCase(FaultDxfText(FaultDrawing(c.entities, c.blocks)));
        TDXFDrawing drawing;
        ASSERT_EQ(BuildFrom(file, drawing), "");
        const std::vector<std::vector<TXY>> ours = Ours(drawing);
        ASSERT_EQ(ours.size(), 1u);
        if (gdal) {
            const TGdalRead theirs = GdalRead(file);
            ASSERT_TRUE(theirs.Ran && !theirs.Failed && !theirs.Errors);
            ASSERT_EQ(theirs.Points.size(), 1u);
            ComparePoints(ours[0], theirs.Points[0], c.how, 0.011, c.what);
        }
        if (!c.expected.empty())
            ComparePoints(ours[0], c.expected, c.how == TCompare::Middle ? TCompare::Middle : c.how, 0.011,
                          std::string(c.what) + " (by hand)");
    }
    if (!gdal)
        GTEST_SKIP() << "ogrinfo is missing: only the points by hand were compared";
}

// The exchange cases of entities in their own coordinate systems, where
// present: every entity the import takes against GDAL's feature of it, in
// file order, by its two ends.
TEST_F(DxfAgainstGdal, OutsideDrawingsOfRotatedPlanesAgreeWithGdal)
{
    const std::string folder = OutsideDataFolder() + "exchange-cases/dxf/";
    if (!OgrinfoPresent() || OutsideData("exchange-cases/dxf/ocs2wcs1.dxf").empty())
        GTEST_SKIP() << "ogrinfo or the exchange cases are missing";
    // The sub-classes of the entities the import takes, as GDAL names them.
    auto taken = [](const std::string &classes) {
        for (const char *c : {"AcDbEllipse", "AcDbFace", "AcDbTrace", "AcDbHatch", "AcDbSpline", "AcDbMText",
                              "AcDbPolyFaceMesh", "AcDbPolygonMesh"})
            if (classes.find(c) != std::string::npos)
                return false;
        return true;
    };
    for (const char *name : {"ocs2wcs1.dxf", "ocs2wcs2.dxf", "LWPOLYLINE-OCS.dxf", "ocs2wcs3.dxf"}) {
        SCOPED_TRACE(name);
        TDXFDrawing drawing;
        ASSERT_EQ(BuildFrom(folder + name, drawing), "");
        const TGdalRead read = GdalRead(folder + name);
        ASSERT_TRUE(read.Ran && !read.Failed);
        // GDAL's features by the drawing layer that holds ours: a layer
        // missing from the layer table is the "Default" one.
        std::map<std::string, std::vector<std::vector<TXY>>> theirs;
        size_t compared = 0;
        for (size_t i = 0; i < read.Points.size(); ++i) {
            if (!taken(read.Classes[i]))
                continue;
            const bool listed =
                std::any_of(drawing.Layers.begin(), drawing.Layers.end(),
                            [&](const TDXFDrawingLayer &l) { return l.Name == read.Layers[i]; });
            theirs[listed ? read.Layers[i] : "Default"].push_back(read.Points[i]);
        }
        for (size_t layer = 0; layer < drawing.Layers.size(); ++layer) {
            const std::string &layerName = drawing.Layers[layer].Name;
            const std::vector<std::vector<TXY>> ours = Ours(drawing, layer);
            ASSERT_EQ(ours.size(), theirs[layerName].size()) << layerName;
            for (size_t i = 0; i < ours.size(); ++i)
                ComparePoints(ours[i], theirs[layerName][i], TCompare::Ends, 0.011,
                              std::string(name) + " " + layerName + " #" + std::to_string(i));
            compared += ours.size();
        }
        EXPECT_GT(compared, 0u);
    }
}

// Inserts past the budget are refused before they are expanded, naming the
// block; below it they are expanded.
TEST_F(DxfAgainstGdal, InsertsPastTheBudgetAreRefusedBeforeTheyExpand)
{
    TFaultPairs block = {{0, "BLOCK"}, {2, "MANY"}, {10, "0"}, {20, "0"}};
    for (int i = 0; i < 30; ++i)
        block.insert(block.end(),
                     {{0, "LINE"}, {8, "0"}, {10, std::to_string(i)}, {20, "0"}, {11, "0"}, {21, "1"}});
    block.push_back({0, "ENDBLK"});
    TFaultPairs inserts;
    for (int i = 0; i < 40; ++i)
        inserts.insert(inserts.end(),
                       {{0, "INSERT"}, {8, "0"}, {2, "MANY"}, {10, std::to_string(i)}, {20, "0"}});
    const std::string file = WriteCase(FaultDxfText(FaultDrawing(inserts, block)));
    struct Case {
        uint64_t entities, points;
        bool refused;
    };
    // 40 inserts of 30 lines: 1200 entities of 2400 points.
    for (const Case &c : std::vector<Case>{{1200, 2400, false}, {1199, 100000, true}, {100000, 2399, true}}) {
        SCOPED_TRACE(std::to_string(c.entities) + " entities, " + std::to_string(c.points) + " points");
        TDXFDrawing drawing;
        drawing.EntityBudget = c.entities;
        drawing.PointBudget = c.points;
        const std::string error = BuildFrom(file, drawing);
        if (!c.refused) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(drawing.ItemCount(), 40u);
            size_t lines = 0;
            for (const TDXFItem &item : drawing.Layers[0].Items)
                lines += item.Group.Lists.size();
            EXPECT_EQ(lines, 1200u);
            continue;
        }
        EXPECT_NE(error.find("too large to import"), std::string::npos) << error;
        EXPECT_NE(error.find("\"MANY\""), std::string::npos) << error;
        EXPECT_EQ(drawing.ItemCount(), 0u);
    }
    // Added one by one, without the check first, the drawing stops at the
    // budget and lets go of what it expanded.
    TDXFReader reader;
    ASSERT_GT(reader.Read(file), 0);
    TDXFDrawing drawing;
    drawing.EntityBudget = 600;
    for (const TDXFSegment &s : reader.Segments) {
        std::string error;
        drawing.Add(BuildDXFObject(s, error));
    }
    EXPECT_TRUE(drawing.Refused());
    EXPECT_EQ(drawing.ItemCount(), 0u);
    // A block of 3000 lines inserted 8000 times, with the drawing's own
    // budget: refused before a single insert is expanded.
    TFaultPairs dense = {{0, "BLOCK"}, {2, "DENSE"}, {10, "0"}, {20, "0"}};
    for (int i = 0; i < 3000; ++i)
        dense.insert(dense.end(), {{0, "LINE"}, {10, std::to_string(i)}, {20, "0"}, {11, "0"}, {21, "1"}});
    dense.push_back({0, "ENDBLK"});
    TFaultPairs denseInserts;
    for (int i = 0; i < 8000; ++i)
        denseInserts.insert(denseInserts.end(),
                            {{0, "INSERT"}, {2, "DENSE"}, {10, std::to_string(i)}, {20, "0"}});
    TDXFDrawing big;
    const std::string refusal =
        BuildFrom(WriteCase(FaultDxfText(FaultDrawing(denseInserts, dense)), "big.dxf"), big);
    EXPECT_NE(refusal.find("too large to import"), std::string::npos) << refusal;
    EXPECT_EQ(big.ItemCount(), 0u);
    if (OgrinfoPresent()) {
        // GDAL expands the same inserts: a feature of 30 lines (60
        // points) for each.
        const TGdalRead theirs = GdalRead(file);
        ASSERT_EQ(theirs.Points.size(), 40u);
        for (const std::vector<TXY> &feature : theirs.Points)
            EXPECT_EQ(feature.size(), 60u);
    }
}

// A block of circles inserted the given number of times.
std::string CircleInserts(int circles, int inserts)
{
    TFaultPairs block = {{0, "BLOCK"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}};
    for (int i = 0; i < circles; ++i)
        block.insert(block.end(), {{0, "CIRCLE"}, {8, "0"}, {10, std::to_string(i)}, {20, "0"}, {40, "1"}});
    block.push_back({0, "ENDBLK"});
    TFaultPairs entities;
    for (int i = 0; i < inserts; ++i)
        entities.insert(entities.end(),
                        {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, std::to_string(i)}, {20, "0"}});
    return FaultDxfText(FaultDrawing(entities, block));
}

// The budget bounds the memory (and with it the time) the inserts take,
// not their entities alone: a small file of inserts of a block of 1000
// circles, within the entity and point counts, reads up to the byte budget
// and is refused past it, at once, before any insert is expanded. The peak
// memory of reading and converting the largest such drawing stays within
// bounds, and so does that of the fuzzed file of 333 such inserts.
TEST_F(DxfAgainstGdal, TheBudgetBoundsTheMemoryInsertsTake)
{
    // What one insert of the block expands to, from the drawing itself.
    TDXFDrawing one;
    ASSERT_EQ(BuildFrom(WriteCase(CircleInserts(1000, 1), "one.dxf"), one), "");
    uint64_t entities = 0, points = 0;
    for (const TDXFItem &item : one.Layers[0].Items)
        for (const TDXFVertices &list : item.Group.Lists) {
            ++entities;
            points += list.Points.size();
        }
    ASSERT_EQ(entities, 1000u);
    const uint64_t perInsert = TDXFDrawing::ExpandedBytes(entities, points);
    const int most = int(TDXFDrawing().ByteBudget / perInsert);
    ASSERT_LT(uint64_t(most) * entities, TDXFDrawing().EntityBudget);
    ASSERT_LT(uint64_t(most) * points, TDXFDrawing().PointBudget);

    for (const int inserts : {most, most + 1}) {
        SCOPED_TRACE(std::to_string(inserts) + " inserts");
        const std::string file = WriteCase(CircleInserts(1000, inserts), "circles.dxf");
        ASSERT_LT(std::filesystem::file_size(file), 1000000u);
        const long before = PeakKiB();
        TDXFDrawing drawing;
        const std::string error = BuildFrom(file, drawing);
        if (inserts > most) {
            EXPECT_NE(error.find("too large to import"), std::string::npos) << error;
            EXPECT_NE(error.find("MB of memory"), std::string::npos) << error;
            EXPECT_EQ(drawing.ItemCount(), 0u);
            EXPECT_LT(PeakKiB() - before, 50L * 1024);
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(drawing.ItemCount(), size_t(inserts));
        ASSERT_TRUE(drawing.Prepare(100, 1, false)) << drawing.Error;
        EXPECT_LT(PeakKiB() - before, 300L * 1000);
    }

    const std::string fuzzed = OutsideData("fuzz-cases/dxf_insert_within_budget_333x1000_circles_35k.dxf");
    if (fuzzed.empty())
        GTEST_SKIP() << "the fuzz cases are not at hand";
    const long before = PeakKiB();
    TDXFDrawing drawing;
    const std::string error = BuildFrom(fuzzed, drawing);
    EXPECT_NE(error.find("too large to import"), std::string::npos) << error;
    EXPECT_NE(error.find("\"B\""), std::string::npos) << error;
    EXPECT_EQ(drawing.ItemCount(), 0u);
    EXPECT_LT(PeakKiB() - before, 300L * 1000);
}

// Files whose last section is not closed (cut off, or ended by the
// end-of-file mark before the section's end) are damaged: GDAL reports
// errors on them yet reads every entity complete before the cut, and so does
// the import, which says what was cut. The entity open at a cut may have
// lost groups and is left out; the end-of-file mark ends the last one.
TEST_F(DxfAgainstGdal, FilesCutBeforeTheirEndKeepWhatIsComplete)
{
    const TFaultPairs header = {{9, "$ACADVER"}, {1, "AC1015"},  {9, "$EXTMIN"}, {10, "0"}, {20, "0"},
                                {30, "0"},       {9, "$EXTMAX"}, {10, "9"},      {20, "9"}, {30, "0"}};
    TFaultPairs entities;
    for (int i = 0; i < 4; ++i)
        entities.insert(entities.end(),
                        {{0, "LINE"}, {8, "A"}, {10, std::to_string(i)}, {20, "0"}, {11, "9"}, {21, "9"}});
    const std::string whole = FaultDxfText(FaultDrawing(entities, {}, header));
    auto cutAfter = [&](const std::string &mark) { return whole.substr(0, whole.find(mark) + mark.size()); };
    const std::string lastEndsec = "0\nENDSEC\n0\nEOF\n";
    struct Case {
        const char *what;
        std::string text;
        size_t lines;        // the lines imported
        const char *section; // the section named as not closed; null when none is
    };
    const std::vector<Case> cases = {
        {"whole", whole, 4, nullptr},
        {"without its EOF after the last ENDSEC", whole.substr(0, whole.rfind("0\nEOF")), 4, nullptr},
        {"the last section ended by EOF alone", whole.substr(0, whole.rfind(lastEndsec)) + "0\nEOF\n", 4,
         "ENTITIES"},
        {"cut between two entities", cutAfter("10\n1\n20\n0\n11\n9\n21\n9\n"), 1, "ENTITIES"},
        {"cut inside an entity", cutAfter("10\n2\n20\n0\n"), 2, "ENTITIES"},
        {"cut inside a group", cutAfter("10\n2\n20\n0\n11\n"), 2, "ENTITIES"},
        {"cut inside the header", cutAfter("$EXTMIN\n"), 0, "HEADER"},
    };
    const bool gdal = OgrinfoPresent();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = WriteCase(c.text);
        TDXFImportModel model;
        const bool readable = model.Activate(file);
        EXPECT_EQ(readable, c.lines > 0);
        size_t lines = 0;
        for (const TDXFSegment &segment : model.Reader.Segments)
            lines += !segment.empty() && segment[0].Key == dxfkey::LINE;
        EXPECT_EQ(lines, c.lines);
        const bool cut = c.section != nullptr;
        const std::string said = readable ? model.Skipped() : model.Reason();
        EXPECT_EQ(said.find("damaged") != std::string::npos, cut) << said;
        if (cut) {
            EXPECT_NE(said.find(std::string("its ") + c.section + " section"), std::string::npos) << said;
            const auto named =
                std::find_if(model.Reader.Warnings.begin(), model.Reader.Warnings.end(),
                             [](const TDXFWarning &w) { return w.Message == "Unclosed section"; });
            ASSERT_NE(named, model.Reader.Warnings.end());
            EXPECT_EQ(named->Name, c.section);
        }
        if (gdal) {
            const TGdalRead theirs = GdalRead(file);
            ASSERT_TRUE(theirs.Ran);
            EXPECT_EQ(theirs.Errors, cut);
            if (!theirs.Failed) {
                EXPECT_EQ(theirs.Points.size(), c.lines) << "GDAL's features";
            }
        }
    }
}

// The size shown comes from the header's extent, or from the drawing's
// items when the header holds the unset defaults or none.
TEST_F(DxfAgainstGdal, UnsetHeaderExtentsGiveWayToTheDrawingsOwn)
{
    const TFaultPairs entities = {
        {0, "LINE"}, {8, "A"},    {10, "100"},   {20, "200"}, {11, "2100"}, {21, "1700"}, {0, "CIRCLE"},
        {8, "A"},    {10, "0"},   {20, "200"},   {40, "50"},  {0, "TEXT"},  {8, "A"},     {1, "T"},
        {10, "-50"}, {20, "150"}, {0, "INSERT"}, {8, "A"},    {2, "NONE"},  {10, "9e9"},  {20, "0"}};
    struct Case {
        const char *what;
        TFaultPairs header;
        double width, height;
    };
    const std::vector<Case> cases = {
        {"the unset defaults",
         {{9, "$EXTMIN"}, {10, "1e+20"}, {20, "1e+20"}, {9, "$EXTMAX"}, {10, "-1e+20"}, {20, "-1e+20"}},
         2150,
         1550},
        {"no extent in the header", {{9, "$ACADVER"}, {1, "AC1015"}}, 2150, 1550},
        {"an extent beyond any map",
         {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "1e+18"}, {20, "1e+18"}},
         2150,
         1550},
        {"a real extent",
         {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "2000"}, {20, "1500"}},
         2000,
         1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDXFImportModel model;
        ASSERT_TRUE(model.Activate(WriteCase(FaultDxfText(FaultDrawing(entities, {}, c.header)))));
        // The circle's points reach 50 left of its centre; the insert of a
        // missing block draws nothing and counts for nothing.
        EXPECT_NEAR(model.ExtentWidth(), c.width, 1e-6);
        EXPECT_NEAR(model.ExtentHeight(), c.height, 0.5);
        EXPECT_EQ(TDXFImportModel::SizeText(model.ExtentWidth(), std::round(model.ExtentHeight()), 100),
                  c.width == 2000 ? "2.00 kms by 1.50 kms" : "2.15 kms by 1.55 kms");
    }
}

// A file whose entities are all of types the import does not take says
// which and how many, as GDAL counts them; one with some it takes is
// readable and names the rest.
TEST_F(DxfAgainstGdal, EntitiesOfTypesNotTakenAreNamedAndCounted)
{
    const TFaultPairs mtext = {{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "Hi"}};
    const TFaultPairs ellipse = {{0, "ELLIPSE"}, {8, "0"},  {10, "0"},
                                 {20, "0"},      {11, "2"}, {21, "0"},
                                 {40, "0.5"},    {41, "0"}, {42, "6.283185307179586"}};
    const TFaultPairs line = {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    // A block that holds a line, a text and an insert of another block: the
    // text and the nested insert are not drawn at its inserts.
    const TFaultPairs blocks = Joined({{{0, "BLOCK"}, {2, "INNER"}, {10, "0"}, {20, "0"}},
                                       line,
                                       {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}},
                                       line,
                                       {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "Label"}},
                                       {{0, "INSERT"}, {8, "0"}, {2, "INNER"}, {10, "5"}, {20, "5"}},
                                       {{0, "ENDBLK"}}});
    struct Case {
        const char *what;
        TFaultPairs entities, blocks;
        bool readable;
        const char *said;
        size_t gdalFeatures;
        const char *gdalText; // a text GDAL shows that the import leaves out
    };
    const std::vector<Case> cases = {
        {"two MTEXT and an ELLIPSE",
         Joined({mtext, ellipse, mtext}),
         {},
         false,
         "3 entities are of a type the import does not take: 1 ELLIPSE, 2 MTEXT.",
         3,
         "Hi"},
        {"a LINE and an MTEXT",
         Joined({line, mtext}),
         {},
         true,
         "1 entity is of a type the import does not take: 1 MTEXT.",
         2,
         "Hi"},
        {"an insert of a block with a text and a nested insert",
         {{0, "INSERT"}, {8, "0"}, {2, "OUTER"}, {10, "100"}, {20, "0"}},
         blocks,
         true,
         "Blocks hold 2 entities that their inserts leave out: 1 INSERT, 1 TEXT.",
         0,
         "Label"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = WriteCase(FaultDxfText(FaultDrawing(c.entities, c.blocks)));
        TDXFImportModel model;
        EXPECT_EQ(model.Activate(file), c.readable);
        const std::string said = c.readable ? model.Skipped() : model.Reason();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (!c.readable) {
            EXPECT_EQ(said.find("The file holds no drawing."), std::string::npos) << said;
        }
        if (OgrinfoPresent()) {
            const TGdalRead theirs = GdalRead(file);
            if (c.gdalFeatures) {
                EXPECT_EQ(theirs.Points.size(), c.gdalFeatures);
            }
            EXPECT_NE(theirs.Output.find("Text (String) = " + std::string(c.gdalText)), std::string::npos)
                << theirs.Output;
        }
    }
}

} // namespace
