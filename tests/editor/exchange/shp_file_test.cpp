// The shapefile reader and writer on fixtures that GDAL's ogr2ogr made from
// WKT tables (tests/data/shapefile/make_fixtures.sh), on the damaged
// variants that script cuts, and on files that GDAL reads back.
#include "exchange_fixture.h"

#include "editor/exchange/shp_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

struct ReadCase {
    const char *file;
    bool opened;
    int error;
    int records;
    int shapeType;
    std::vector<std::vector<int>> partSizes; // per record
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.file; }

class ShpRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ShpRead, RecordsPartsAndErrors)
{
    const ReadCase &c = GetParam();
    TShpFile shp;
    EXPECT_EQ(shp.LoadFromFile(ShapeFixture(c.file)), c.opened);
    EXPECT_EQ(shp.Error, c.error) << shp.ErrorText();
    ASSERT_EQ(shp.Count(), c.records);
    if (c.opened) {
        EXPECT_EQ(shp.ShapeType, c.shapeType);
    }
    for (int i = 0; i < int(c.partSizes.size()); ++i) {
        const TShpRec *rec = shp.GetRecord(i);
        ASSERT_NE(rec, nullptr);
        std::vector<int> sizes;
        for (const TShpCoords &part : rec->Parts)
            sizes.push_back(part.Count());
        EXPECT_EQ(sizes, c.partSizes[size_t(i)]) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ShpRead,
    ::testing::Values(
        // An outer ring with two holes; two separate rings; one ring.
        ReadCase{"polygons.shp", true, 0, 3, 5, {{5, 5, 5}, {5, 5}, {5}}},
        // The Z and M twins read like their plain form.
        ReadCase{"polygonsz.shp", true, 0, 2, 15, {{5, 5}, {5}}},
        ReadCase{"polygonsm.shp", true, 0, 2, 25, {{5, 5}, {5}}},
        ReadCase{"lines.shp", true, 0, 2, 3, {{3}, {2, 3}}},
        // Companions in upper case are found.
        ReadCase{"points.shp", true, 0, 2, 1, {{1}, {1}}}, ReadCase{"multipoint.shp", true, 0, 1, 8, {{2}}},
        // A null shape between two lines has no part.
        ReadCase{"nulls.shp", true, 0, 3, 3, {{2}, {}, {2}}},
        // Polygon records without parts, or with one part of no points,
        // are null shapes as GDAL reads them, not damage.
        ReadCase{"nullparts.shp", true, 0, 4, 5, {{5}, {}, {}, {5}}},
        // Record numbers 1, 2, 4: three records, the third without parts.
        ReadCase{"seq124.shp", true, 3, 3, 3, {{2}, {}, {}}},
        // Starts 0, 5, 5 of ten points: two parts.
        ReadCase{"starts055.shp", true, 0, 1, 5, {{5, 5}}}, ReadCase{"notshape.shp", false, 1, 0, -1, {}},
        ReadCase{"type31.shp", false, 2, 0, -1, {}},
        // The damaged record is not kept, nor anything after it.
        ReadCase{"countpast.shp", true, 6, 0, 3, {}}, ReadCase{"startsorder.shp", true, 6, 0, 5, {}},
        ReadCase{"cutz.shp", true, 6, 0, 15, {}}, ReadCase{"badshx.shp", true, 7, 3, 5, {}},
        ReadCase{"nan.shp", true, 8, 0, 1, {}}, ReadCase{"missing.shp", false, 0, 0, -1, {}}));

TEST(ShpFile, CoordinatesAndBoxesAreThoseOfTheFile)
{
    TShpFile shp;
    ASSERT_TRUE(shp.LoadFromFile(ShapeFixture("polygons.shp")));
    const TShpRec *rec = shp.GetRecord(0);
    ASSERT_NE(rec, nullptr);
    // The first hole, as the table gives it (ogr2ogr may turn the ring).
    double minX = 1e9, minY = 1e9;
    for (const TShpCoord &c : rec->Parts[1].Items) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
    }
    EXPECT_EQ(minX, 450010);
    EXPECT_EQ(minY, 200010);
    EXPECT_EQ(shp.Box.Min.x, 450000);
    EXPECT_EQ(shp.Box.Max.x, 450430);
    EXPECT_EQ(rec->Box.Max.y, 200100);
    // A ring ends on its first vertex in the file.
    const auto &ring = rec->Parts[0].Items;
    EXPECT_EQ(ring.front().x, ring.back().x);
    EXPECT_EQ(ring.front().y, ring.back().y);
}

TEST(ShpFile, ErrorTextsNameEveryCode)
{
    EXPECT_EQ(TShpFile::ErrorText(0), "No error found");
    EXPECT_EQ(TShpFile::ErrorText(1), "This is not a shapefile");
    EXPECT_EQ(TShpFile::ErrorText(3), "Record sequence error - data may be incomplete");
    for (int code = 0; code <= shpNotFinite; ++code)
        EXPECT_NE(TShpFile::ErrorText(code), "Unknown error") << code;
}

// What the import tells when a file gives nothing: the reader's error, or,
// for a file that could not be opened, "File could not be processed."
// followed by the path and the system's reason, which the caller ends with
// its own full stop.
TEST(ShpFile, TheFailureTextSaysWhyAFileGaveNothing)
{
    QTemporaryDir dir;
    const std::string missing = dir.path().toStdString() + "/missing.shp";
    TShpFile shp;
    EXPECT_FALSE(shp.LoadFromFile(missing));
    EXPECT_EQ(shp.FailureText(), "File could not be processed. Unable to open the file \"" + missing +
                                     "\": No such file or directory");
    // A folder of a shapefile's name.
    const std::string folder = dir.path().toStdString() + "/folder.shp";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    EXPECT_FALSE(shp.LoadFromFile(folder));
    EXPECT_EQ(shp.FailureText(),
              "File could not be processed. Unable to open the file \"" + folder + "\": Is a directory");
    // A damaged file: the reader's own text, and no open failure left over.
    shp.LoadFromFile(missing);
    EXPECT_TRUE(shp.LoadFromFile(ShapeFixture("polygons.shp")));
    EXPECT_EQ(shp.OpenFailure, "");
    shp.Error = shpSequence;
    EXPECT_EQ(shp.FailureText(), "Record sequence error - data may be incomplete");
}

TShpCoords Part(std::initializer_list<TShpCoord> coords)
{
    TShpCoords part;
    part.Items = coords;
    return part;
}

TEST(ShpFile, TheFirstRecordFixesTheShapeType)
{
    TShpFile shp;
    EXPECT_TRUE(shp.AddRecord(1, Part({{1, 2}})));
    EXPECT_FALSE(shp.AddRecord(3, Part({{1, 2}, {3, 4}})));
    EXPECT_EQ(shp.Count(), 1);
    EXPECT_EQ(shp.ShapeType, 1);
}

TEST(ShpFile, IndexOffsetsAndLengthsOfWrittenPoints)
{
    QTemporaryDir dir;
    TShpFile shp;
    ASSERT_TRUE(shp.AddRecord(1, Part({{1, 2}})));
    ASSERT_TRUE(shp.AddRecord(1, Part({{3, 4}})));
    const std::string name = dir.filePath("pts.shp").toStdString();
    ASSERT_TRUE(shp.SaveToFile(name));
    ASSERT_TRUE(shp.WriteIndex());
    const std::string shx = ReadBytes(dir.filePath("pts.shx").toStdString());
    ASSERT_EQ(shx.size(), 116u);
    EXPECT_EQ(BigEndianAt(shx, 24), 58); // 50 + 4 x 2
    EXPECT_EQ(BigEndianAt(shx, 100), 50);
    EXPECT_EQ(BigEndianAt(shx, 104), 10);
    EXPECT_EQ(BigEndianAt(shx, 108), 64);
    EXPECT_EQ(BigEndianAt(shx, 112), 10);
    // Read back, the index agrees with the records.
    TShpFile back;
    ASSERT_TRUE(back.LoadFromFile(name));
    EXPECT_EQ(back.Error, 0);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetRecord(1)->Parts[0].Items[0].y, 4);
}

TEST(ShpFile, WriteIndexNeedsTheWrittenShapefile)
{
    TShpFile shp;
    EXPECT_FALSE(shp.WriteIndex());
    ASSERT_TRUE(shp.AddRecord(3, Part({{0, 0}, {1, 1}})));
    EXPECT_FALSE(shp.SaveToFile("/nonexistent-folder/x.shp"));
    EXPECT_TRUE(shp.FileName.empty());
    EXPECT_FALSE(shp.WriteIndex());
}

TEST(ShpFile, AFullDiskFailsTheWrite)
{
    QTemporaryDir dir;
    TShpFile shp;
    TShpCoords big;
    for (int i = 0; i < 2000; ++i)
        big.Items.push_back({double(i), double(i)});
    ASSERT_TRUE(shp.AddRecord(3, big));
    FileSizeLimit limit(4096);
    EXPECT_FALSE(shp.SaveToFile(dir.filePath("big.shp").toStdString()));
}

TEST(ShpFile, GdalReadsWrittenPolygonsAndLines)
{
    QTemporaryDir dir;
    for (int type : {3, 5}) {
        TShpFile shp;
        ASSERT_TRUE(shp.AddRecord(
            type, Part({{450000, 200000}, {450000, 200010}, {450010, 200010}, {450000, 200000}})));
        ASSERT_TRUE(shp.AddRecord(
            type, Part({{450100.5, 200000.25}, {450110, 200010}, {450120, 200000}, {450100.5, 200000.25}})));
        const std::string name = dir.filePath(QString("t%1.shp").arg(type)).toStdString();
        ASSERT_TRUE(shp.SaveToFile(name));
        ASSERT_TRUE(shp.WriteIndex());
        const std::string info = RunTool({"ogrinfo", "-al", "-q", name});
        EXPECT_NE(info.find(type == 5 ? "POLYGON ((450000 200000" : "LINESTRING (450000 200000"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("450100.5 200000.25"), std::string::npos) << info;
        const std::string summary = RunTool({"ogrinfo", "-al", "-so", name});
        EXPECT_NE(summary.find("Feature Count: 2"), std::string::npos) << summary;
        EXPECT_NE(summary.find("Extent: (450000.000000, 200000.000000) - (450120.000000, 200010.000000)"),
                  std::string::npos)
            << summary;
    }
}

} // namespace
