// The raster import on a map of the real control with images and world
// files made by GDAL's tools, placed where gdalinfo puts their corners, by
// OS tile names and BMP twins, as one undo step per batch; world files that
// do not place an image and images the map cannot take; and the raster
// export's checks, settings and files read by gdalinfo.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/dxf_import.h"
#include "editor/exchange/geotiff_tags.h"
#include "editor/exchange/raster_export.h"
#include "editor/exchange/raster_import.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/reg_link.h"
#include "platform/text_codec.h"
#include "tests/support/comma_locale.h"
#include "tests/support/outside_data.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// What gdalinfo reads of an image; with worldFileOnly its placement by the
// world file alone (GDAL prefers an image's own tags).
QJsonObject GdalInfo(const std::string &path, bool worldFileOnly = false)
{
    const std::string printed =
        worldFileOnly ? RunTool({"gdalinfo", "--config", "GDAL_GEOREF_SOURCES", "WORLDFILE", "-json", path})
                      : RunTool({"gdalinfo", "-json", path});
    return QJsonDocument::fromJson(QByteArray::fromStdString(printed)).object();
}

// Map units of a gdalinfo corner (metres).
std::pair<int32_t, int32_t> Corner(const QJsonObject &info, const char *name)
{
    const QJsonArray c = info.value("cornerCoordinates").toObject().value(name).toArray();
    return {int32_t(std::lround(c.at(0).toDouble() * 100)), int32_t(std::lround(c.at(1).toDouble() * 100))};
}

// A raster's corners where gdalinfo puts the image's corners (by its world
// file alone when worldFileOnly).
void ExpectPlacedAsGdal(const IKrtRaster &r, const std::string &file, bool worldFileOnly)
{
    const QJsonObject info = GdalInfo(file, worldFileOnly);
    const auto lowerLeft = Corner(info, "lowerLeft");
    const auto upperRight = Corner(info, "upperRight");
    EXPECT_EQ(r.OriginX(), lowerLeft.first);
    EXPECT_EQ(r.OriginY(), lowerLeft.second);
    EXPECT_EQ(r.OriginX() + r.Width(), upperRight.first);
    EXPECT_EQ(r.OriginY() + r.Height(), upperRight.second);
}

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The GeoTIFF images of tests/data/geotiff (make_fixtures.sh says how they
// were made).
std::string GeoTiffFixture(const std::string &name)
{
    return std::string(MAP_TEST_DATA_DIR) + "/geotiff/" + name;
}

// The geotransform gdalinfo reads of an image (GDAL's own order: the tags
// first); empty when it reads none.
std::vector<double> GdalGeoTransform(const std::string &path)
{
    std::vector<double> gt;
    for (const QJsonValue v : GdalInfo(path).value("geoTransform").toArray())
        gt.push_back(v.toDouble());
    return gt;
}

TEST(RasterPlacement, WorldFilesPlaceOrRefuse)
{
    struct Case {
        const char *what;
        TWorldFile world;
        int64_t columns, rows;
        bool placed;
        TRasterPlacement expected;
    };
    auto wf = [](double a, double d, double b, double e, double c, double f) {
        TWorldFile w;
        w.A = a, w.D = d, w.B = b, w.E = e, w.C = c, w.F = f;
        return w;
    };
    const std::vector<Case> cases = {
        {"the 100 x 100 case", wf(0.5, 0, 0, -0.5, 10.25, 59.75), 100, 100, true, {1000, 1000, 5000, 5000}},
        {"a rotated image", wf(0.5, 0.1, 0, -0.5, 10.25, 59.75), 100, 100, false, {}},
        {"a zero pixel size", wf(0, 0, 0, -0.5, 10.25, 59.75), 100, 100, false, {}},
        {"a south-up image", wf(0.5, 0, 0, 0.5, 10.25, 59.75), 100, 100, false, {}},
        {"beyond the map's range", wf(1000, 0, 0, -1000, 1e6, 1e6), 100000, 10, false, {}},
        {"no pixels", wf(0.5, 0, 0, -0.5, 10.25, 59.75), 0, 100, false, {}},
    };
    for (const Case &c : cases) {
        TRasterPlacement p;
        EXPECT_EQ(TRasterImportModel::PlaceByWorldFile(c.world, c.columns, c.rows, 61, p), c.placed)
            << c.what;
        if (c.placed) {
            EXPECT_EQ(p.OriginX, c.expected.OriginX) << c.what;
            EXPECT_EQ(p.OriginY, c.expected.OriginY) << c.what;
            EXPECT_EQ(p.Width, c.expected.Width) << c.what;
            EXPECT_EQ(p.Height, c.expected.Height) << c.what;
        }
    }
    // On an ITM map an Irish Grid position moves by the grids' difference.
    TRasterPlacement irish, itm;
    bool relocated = false;
    const TWorldFile world = wf(1, 0, 0, -1, 300000.5, 250000.5);
    ASSERT_TRUE(TRasterImportModel::PlaceByWorldFile(world, 10, 10, 61, irish));
    ASSERT_TRUE(TRasterImportModel::PlaceByWorldFile(world, 10, 10, 62, itm, &relocated));
    EXPECT_TRUE(relocated);
    double e = 300000.5, n = 250000.5;
    ASSERT_TRUE(TGeoLib::IrishGridToITM(e, n));
    EXPECT_EQ(itm.OriginX, std::lround((e - 0.5) * 100));
    EXPECT_EQ(itm.OriginX - irish.OriginX, std::lround((e - 300000.5) * 100));
}

TEST(RasterPlacement, PixelCountsRoundHalvesToEven)
{
    // 635 and 889 map units at 1 pixel an inch and scale 100 are 2.5 and 3.5
    // pixels exactly.
    const struct {
        double size, resolution, scale;
        int64_t count;
    } cases[] = {
        {635, 1, 100, 2},
        {889, 1, 100, 4},
        {254, 300, 100, 300},
        {761, 1, 100, 3},
        // No count: negative, beyond 64 bits, not finite.
        {-635, 1, 100, 0},
        {1e300, 1e300, 1, 0},
        {1, 1, 1e-320, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRasterImportModel::PixelCount(c.size, c.resolution, c.scale), c.count)
            << c.size << " " << c.resolution << " " << c.scale;
}

TEST(RasterPlacement, TileNamesPlaceOnlyOnOSGBMaps)
{
    TRasterPlacement p;
    ASSERT_TRUE(TRasterImportModel::PlaceByTile("/data/SU1234.TIF", 61, p));
    int32_t x = 0, y = 0, size = 0;
    ASSERT_TRUE(TGeoLib::ParseTileName("SU1234", x, y, size));
    EXPECT_EQ(p.OriginX, x);
    EXPECT_EQ(p.OriginY, y);
    EXPECT_EQ(p.Width, 100000); // one kilometre
    EXPECT_EQ(p.Height, 100000);
    EXPECT_FALSE(TRasterImportModel::PlaceByTile("/data/su1234.tif", 30, p));
    EXPECT_FALSE(TRasterImportModel::PlaceByTile("/data/photo.tif", 61, p));
}

// The placement tags of TIFF files in each form GDAL writes them, read as
// gdalinfo reads them: the six numbers of its geotransform.
TEST(GeoTiffTags, ThePlacementOfTheTagsIsGdals)
{
    struct Case {
        std::string file;
        TGeoTiffTags::Kind kind;
        int epsg;
    };
    const std::vector<Case> cases = {
        {GeoTiffFixture("tags_only.tif"), TGeoTiffTags::Kind::Placed, 26711},
        {GeoTiffFixture("tags_big_endian.tif"), TGeoTiffTags::Kind::Placed, 26711},
        {GeoTiffFixture("tags_bigtiff.tif"), TGeoTiffTags::Kind::Placed, 26711},
        {GeoTiffFixture("tags_pixel_is_point.tif"), TGeoTiffTags::Kind::Placed, 26711},
        {GeoTiffFixture("tags_turned.tif"), TGeoTiffTags::Kind::Placed, 26711},
        // GDAL names no coordinate system by code for control points.
        {GeoTiffFixture("tags_control_points.tif"), TGeoTiffTags::Kind::Unusable, 0},
        // Three bands and no coordinate system.
        {std::string(MAP_TEST_DATA_DIR) + "/raster_seeds/rgb.tif", TGeoTiffTags::Kind::Placed, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string &path = c.file;
        const TGeoTiffTags tags = ReadGeoTiffTags(path);
        ASSERT_EQ(tags.Found, c.kind) << tags.Why;
        EXPECT_EQ(tags.Epsg, c.epsg);
        const std::vector<double> gt = GdalGeoTransform(path);
        if (c.kind != TGeoTiffTags::Kind::Placed) {
            EXPECT_NE(tags.Why.find("control points"), std::string::npos) << tags.Why;
            continue;
        }
        ASSERT_EQ(gt.size(), 6u) << RunTool({"gdalinfo", path});
        const TWorldFile &w = tags.World;
        const double ours[6] = {w.C - w.A / 2 - w.B / 2, w.A, w.B, w.F - w.D / 2 - w.E / 2, w.D, w.E};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(ours[i], gt[size_t(i)], 1e-6) << "term " << i;
    }
    // Images without the tags, and files that are no TIFF.
    for (const std::string &path :
         {GeoTiffFixture("no_tags.tif"), std::string(MAP_TEST_DATA_DIR) + "/raster_seeds/rgb.png",
          GeoTiffFixture("make_fixtures.sh"), GeoTiffFixture("missing.tif")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ReadGeoTiffTags(path).Found, TGeoTiffTags::Kind::None);
    }
}

// A damaged TIFF is read within its bytes: cut short anywhere, or with its
// offsets and counts overwritten, it gives no placement or the one it
// holds, never another, and the reader stays inside the file.
TEST(GeoTiffTags, DamagedFilesGiveNoOtherPlacement)
{
    QTemporaryDir dir;
    const std::string damaged = dir.path().toStdString() + "/damaged.tif";
    for (const char *name : {"tags_only.tif", "tags_big_endian.tif", "tags_bigtiff.tif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(GeoTiffFixture(name));
        const TGeoTiffTags whole = ReadGeoTiffTags(GeoTiffFixture(name));
        ASSERT_EQ(whole.Found, TGeoTiffTags::Kind::Placed);
        auto check = [&](const std::string &text, const std::string &what) {
            WriteText(damaged, text);
            const TGeoTiffTags t = ReadGeoTiffTags(damaged);
            if (t.Found == TGeoTiffTags::Kind::Placed) {
                EXPECT_EQ(t.World.C, whole.World.C) << what;
                EXPECT_EQ(t.World.F, whole.World.F) << what;
                EXPECT_EQ(t.World.A, whole.World.A) << what;
                EXPECT_EQ(t.World.E, whole.World.E) << what;
            } else if (t.Found == TGeoTiffTags::Kind::Unusable) {
                EXPECT_FALSE(t.Why.empty()) << what;
            }
            return t.Found;
        };
        int cut = 0;
        for (size_t n = 0; n < bytes.size(); ++n)
            cut += check(bytes.substr(0, n), "cut at " + std::to_string(n)) != TGeoTiffTags::Kind::Placed;
        // Cut before its tags' values it gives no placement.
        EXPECT_GT(cut, 8);
        // The directory's offset and its count of entries far beyond the
        // file are refused with a reason.
        const bool big = bytes[0] == 'M', bigTiff = bytes[2] == 43 || bytes[3] == 43;
        const size_t at = bigTiff ? 8 : 4, width = bigTiff ? 8 : 4;
        size_t directory = 0;
        for (size_t i = 0; i < width; ++i)
            directory |= size_t(uint8_t(bytes[at + (big ? i : width - 1 - i)])) << (8 * (width - 1 - i));
        ASSERT_LT(directory, bytes.size());
        std::string far = bytes;
        far.replace(at, width, width, char(0xff));
        EXPECT_EQ(check(far, "directory offset"), TGeoTiffTags::Kind::Unusable);
        std::string many = bytes;
        many.replace(directory, bigTiff ? 8 : 2, bigTiff ? 8 : 2, char(0xff));
        EXPECT_EQ(check(many, "entry count"), TGeoTiffTags::Kind::Unusable);
        // Every byte set to 0xff in turn: what is read stays finite, and
        // what is refused says why.
        for (size_t i = 0; i < bytes.size(); ++i) {
            std::string b = bytes;
            b[i] = char(0xff);
            WriteText(damaged, b);
            const TGeoTiffTags t = ReadGeoTiffTags(damaged);
            if (t.Found == TGeoTiffTags::Kind::Placed) {
                EXPECT_TRUE(std::isfinite(t.World.C) && std::isfinite(t.World.F) &&
                            std::isfinite(t.World.A) && std::isfinite(t.World.E))
                    << i;
            } else if (t.Found == TGeoTiffTags::Kind::Unusable) {
                EXPECT_FALSE(t.Why.empty()) << i;
            }
        }
    }
}

class RasterFiles : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(RasterFiles, PreviewFindsTwinsAndWorldFilesWhateverTheirCase)
{
    WriteText(Path("Scan.TIF"), "x");
    WriteText(Path("Scan.Bmp"), "x");
    WriteText(Path("Scan.TFW"), "1\n0\n0\n-1\n0\n0\n");
    const TRasterImportModel::TPreview twin = TRasterImportModel::Prepare(Path("Scan.TIF"));
    EXPECT_EQ(twin.File, Path("Scan.Bmp"));
    EXPECT_TRUE(twin.Substituted);
    EXPECT_NE(twin.Line2.find("A bitmap (*.bmp) file has been found"), std::string::npos);
    // The world file goes with the name, not with the TIFF's extension.
    EXPECT_EQ(TRasterImportModel::WorldFileOf(Path("Scan.TIF")), Path("Scan.TFW"));
    WriteText(Path("su1234.tif"), "x");
    const TRasterImportModel::TPreview tile = TRasterImportModel::Prepare(Path("su1234.tif"));
    EXPECT_FALSE(tile.Substituted);
    EXPECT_TRUE(tile.Placeable);
    EXPECT_NE(tile.Line1.find("recognised as an OSGB tile"), std::string::npos);
    EXPECT_NE(tile.Line2.find("can be converted to bitmap"), std::string::npos);
    // A TIFF that carries its placement in its own tags.
    const TRasterImportModel::TPreview tags = TRasterImportModel::Prepare(GeoTiffFixture("tags_only.tif"));
    EXPECT_TRUE(tags.Placeable);
    EXPECT_NE(tags.Line1.find("found in this file's own GeoTIFF tags"), std::string::npos) << tags.Line1;
    WriteText(Path("photo.png"), "x");
    const TRasterImportModel::TPreview none = TRasterImportModel::Prepare(Path("photo.png"));
    EXPECT_FALSE(none.Placeable);
    EXPECT_EQ(none.Line1,
              "No geo-referencing data has been found for this file. It will not be geo-referenced.");
}

class RasterImport : public ExchangeMapTest {
protected:
    // An image of GDAL's with its world file: upper left (x, y) metres,
    // pixels of the size given; a TIFF carries the placement in its own
    // tags too unless ownTags is false.
    std::string Image(const std::string &name, double x, double y, double pixel, int w = 100, int h = 100,
                      bool ownTags = true)
    {
        const std::string source = Path("source_" + name + ".tif");
        RunTool({"gdal_create", "-of", "GTiff", "-outsize", std::to_string(w), std::to_string(h), "-bands",
                 "3", "-burn", "200", "-ot", "Byte", "-a_ullr", std::to_string(x), std::to_string(y),
                 std::to_string(x + w * pixel), std::to_string(y - h * pixel), source});
        const std::string file = Path(name);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") {
            RunTool({"gdal_translate", "-q", "-of", "JPEG", "-co", "WORLDFILE=YES", source, file});
            QFile::rename(QString::fromStdString(Path(name.substr(0, name.size() - 4) + ".wld")),
                          QString::fromStdString(Path(name.substr(0, name.size() - 4) + ".jgw")));
        } else {
            RunTool({"gdal_translate", "-q", "-of", "GTiff", "-co", "TFW=YES", "-co",
                     ownTags ? "PROFILE=GDALGeoTIFF" : "PROFILE=BASELINE", source, file});
        }
        QFile::remove(QString::fromStdString(source));
        return file;
    }
    std::vector<IKrtObject> Rasters() const
    {
        std::vector<IKrtObject> found;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otRaster)
                found.push_back(o);
        return found;
    }
    TRasterImportModel model;
};

TEST_P(RasterImport, WorldFilesPlaceImagesWhereGdalPutsTheirCorners)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    const std::string tif = Image("plan.tif", 10, 60, 0.5);
    const std::string jpg = Image("photo.jpg", 400000.25, 200100.75, 1.25, 80, 40);
    // With them outside images with world files whose numbers end in
    // commas; one of them also carries a placement of its own in its
    // GeoTIFF tags, which GDAL prefers: the world file decides, each is
    // placed where GDAL puts it by its world file alone, and the report
    // tells of the tags that say otherwise.
    std::vector<std::string> files = {tif, jpg};
    for (const char *name : {"byte_nogeoref.tif", "byte_inconsistent_georef.tif"})
        if (const std::string outside = OutsideData(std::string("exchange-cases/raster/") + name);
            !outside.empty())
            files.push_back(outside);
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const size_t shown = answers.texts.size();
        ASSERT_EQ(model.Import(*map, {file}, false), 1) << (answers.texts.empty() ? "" : answers.texts[0]);
        ExpectPlacedAsGdal(Rasters().back().Raster(), file, true);
        if (file.find("inconsistent") == std::string::npos) {
            EXPECT_EQ(answers.texts.size(), shown) << answers.texts.back();
            continue;
        }
        // The tags' own corners are GDAL's by its default order.
        ASSERT_EQ(answers.texts.size(), shown + 1);
        const QJsonObject own = GdalInfo(file);
        const std::string tagsCorner =
            "lower-left corner " +
            QString::number(Corner(own, "lowerLeft").first / 100.0, 'g', 12).toStdString() + ", " +
            QString::number(Corner(own, "lowerLeft").second / 100.0, 'g', 12).toStdString();
        for (const std::string &line :
             {std::string(
                  "byte_inconsistent_georef.tif carries a placement of its own in its GeoTIFF tags (its tags "
                  "name the coordinate system EPSG:26711"),
              std::string("differs from its world file"),
              std::string("the world file's placement (lower-left corner 99.5, 180.5, 20 by 20 m)"),
              ") was used, not the tags' (" + tagsCorner})
            EXPECT_NE(answers.texts.back().find(line), std::string::npos) << line << "\n"
                                                                          << answers.texts.back();
    }
    const IKrtRaster plan = Rasters().front().Raster();
    EXPECT_EQ(plan.OriginX(), 1000);
    EXPECT_EQ(plan.Width(), 5000);
    // The path as chosen, not lower-cased.
    EXPECT_EQ(plan.FileName(), tif);
}

// Images that carry their placement in their own GeoTIFF tags, in each
// form a TIFF holds it: placed where gdalinfo puts their corners when no
// world file is beside them, with a note; with one, the world file decides,
// and the report tells when the tags say otherwise; tags that give no
// placement are reported and the raster stays where the map put it.
TEST_P(RasterImport, GeoTiffTagsPlaceImagesWithoutWorldFilesAndDisagreementsAreTold)
{
    map->SetGridSystem(61);
    struct Case {
        const char *file;
        bool worldFileOnly;              // placed by the world file, as gdalinfo reads it alone
        std::vector<std::string> report; // lines of the report; empty: none shown
    };
    const std::vector<Case> placed = {
        {"tags_only.tif", false, {}},
        {"tags_big_endian.tif", false, {}},
        {"tags_bigtiff.tif", false, {}},
        {"tags_pixel_is_point.tif", false, {}},
        {"tags_world_agree.tif", false, {}},
        {"tags_world_differ.tif",
         true,
         {"tags_world_differ.tif carries a placement of its own in its GeoTIFF tags (its tags name the "
          "coordinate "
          "system EPSG:26711",
          "the world file's placement (lower-left corner 100, -400, 1200 by 600 m) was used, not the tags' "
          "(lower-left corner 440720, 3750720, 1200 by 600 m)."}},
    };
    for (const Case &c : placed) {
        SCOPED_TRACE(c.file);
        const std::string path = GeoTiffFixture(c.file);
        MessageRecorder answers(IDOK);
        ASSERT_EQ(model.Import(*map, {path}, false), 1) << model.LastReport;
        ExpectPlacedAsGdal(Rasters().back().Raster(), path, c.worldFileOnly);
        if (c.report.empty()) {
            EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
            // Placed by the tags, it says so beside the count.
            if (!c.worldFileOnly && TRasterImportModel::WorldFileOf(path).empty()) {
                EXPECT_NE(
                    model.LastReport.find(std::string(c.file) +
                                          " was placed by its own GeoTIFF tags (its tags name the coordinate "
                                          "system EPSG:26711, which the import takes to be the map's grid): "
                                          "lower-left corner 440720, 3750720, 1200 by 600 m."),
                    std::string::npos)
                    << model.LastReport;
            }
            continue;
        }
        ASSERT_EQ(answers.texts.size(), 1u);
        for (const std::string &line : c.report)
            EXPECT_NE(answers.texts[0].find(line), std::string::npos) << line << "\n" << answers.texts[0];
    }

    struct Refused {
        const char *file;
        const char *why;
    };
    const std::vector<Refused> refused = {
        {"tags_turned.tif", "the tags turn the image"},
        {"tags_control_points.tif", "control points without a pixel scale"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.file);
        const std::string path = GeoTiffFixture(c.file);
        ASSERT_EQ(model.Import(*map, {path}, true), 1);
        const IKrtRaster unplaced = Rasters().back().Raster();
        MessageRecorder answers(IDOK);
        ASSERT_EQ(model.Import(*map, {path}, false), 1);
        const IKrtRaster r = Rasters().back().Raster();
        EXPECT_EQ(r.OriginX(), unplaced.OriginX());
        EXPECT_EQ(r.OriginY(), unplaced.OriginY());
        EXPECT_EQ(r.Width(), unplaced.Width());
        ASSERT_EQ(answers.texts.size(), 1u);
        for (const std::string &line :
             {std::string("\r  1 placement by its GeoTIFF tags: "), std::string(c.why),
              std::string("the raster stays where the map put it")})
            EXPECT_NE(answers.texts[0].find(line), std::string::npos) << line << "\n" << answers.texts[0];
    }
}

// The trace line of an added raster gives its resolutions as numbers are
// written everywhere, with a point whatever the locale: under a decimal
// comma they read back as the raster's own.
TEST_P(RasterImport, TheAddedRastersResolutionsAreTracedWithAPoint)
{
    MessageRecorder answers(IDOK);
    const ScopedLocale comma({LC_NUMERIC});
    if (!comma.active())
        GTEST_SKIP() << kNoCommaLocale;
    for (const int dotsPerMetre : {11811, 3780}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        const std::string file = Path("dots" + std::to_string(dotsPerMetre) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(file)));
        int added = 0;
        const std::vector<std::string> traced =
            TraceLinesOf([&] { added = model.Import(*map, {file}, true); });
        ASSERT_EQ(added, 1) << file;
        const IKrtRaster raster = Rasters().back().Raster();
        const std::string head = "Pass 1 : ResX/Y = ";
        const auto line = std::find_if(traced.begin(), traced.end(), [&](const std::string &l) {
            return l.find(head) != std::string::npos;
        });
        ASSERT_NE(line, traced.end()) << file;
        const QStringList numbers =
            QString::fromStdString(line->substr(line->find(head) + head.size())).trimmed().split(u'/');
        ASSERT_EQ(numbers.size(), 2) << *line;
        bool okX = false, okY = false;
        EXPECT_NEAR(numbers[0].toDouble(&okX), raster.ResolutionX(), 1e-9 * raster.ResolutionX()) << *line;
        EXPECT_NEAR(numbers[1].toDouble(&okY), raster.ResolutionY(), 1e-9 * raster.ResolutionY()) << *line;
        EXPECT_TRUE(okX && okY) << *line;
    }
}

TEST_P(RasterImport, TileNamesTwinsAndABatchAreOneUndoStep)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    // A tile without a world file or placement tags of its own.
    const std::string tile = Image("su1234.tif", 0, 100, 1, 100, 100, false);
    QFile::remove(QString::fromStdString(Path("su1234.tfw")));
    const std::string other = Image("Other.TIF", 5000, 6000, 2);
    const std::string third = Image("third.tif", 100, 200, 1);
    const State before = Now();
    std::vector<std::pair<int, int>> steps;
    ASSERT_EQ(model.Import(*map, {tile, other, third}, false,
                           [&](int done, int added) {
                               steps.push_back({done, added});
                           }),
              3);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
    const std::vector<IKrtObject> rasters = Rasters();
    ASSERT_EQ(rasters.size(), 3u);
    int32_t x = 0, y = 0, size = 0;
    ASSERT_TRUE(TGeoLib::ParseTileName("su1234", x, y, size));
    EXPECT_EQ(rasters[0].Raster().OriginX(), x);
    EXPECT_EQ(rasters[0].Raster().OriginY(), y);
    EXPECT_EQ(rasters[0].Raster().Width(), size);
    EXPECT_EQ(rasters[1].Raster().OriginX(), 500000);
    EXPECT_EQ(map->NextUndoCode, TRasterImportModel::kUndoCode);
    map->SetCommand(459);
    EXPECT_EQ(Now().objects, before.objects);

    // Not placed by its name on a UTM map.
    map->SetGridSystem(30);
    QDir(dir.path()).mkdir("utm");
    const std::string utmTile = Path("utm/su1234.tif");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tile), QString::fromStdString(utmTile)));
    ASSERT_EQ(model.Import(*map, {utmTile}, true), 1);
    const IKrtRaster unplaced = Rasters().back().Raster();
    ASSERT_EQ(model.Import(*map, {utmTile}, false), 1);
    const IKrtRaster utm = Rasters().back().Raster();
    EXPECT_EQ(utm.OriginX(), unplaced.OriginX());
    EXPECT_EQ(utm.Width(), unplaced.Width());
    EXPECT_NE(utm.Width(), size);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];

    // A TIFF's BMP twin is imported in its place.
    RunTool({"gdal_translate", "-q", "-of", "BMP", third, Path("third.bmp")});
    const TRasterImportModel::TPreview preview = TRasterImportModel::Prepare(third);
    ASSERT_TRUE(preview.Substituted);
    ASSERT_EQ(model.Import(*map, {preview.File}, false), 1)
        << (answers.texts.empty() ? "" : answers.texts.back());
    const std::vector<IKrtObject> now = Rasters();
    EXPECT_EQ(std::count_if(now.begin(), now.end(),
                            [&](const IKrtObject &o) { return o.Raster().FileName() == Path("third.bmp"); }),
              1);
}

TEST_P(RasterImport, WorldFilesThatDoNotPlaceLeaveTheRasterAndSaySo)
{
    map->SetGridSystem(61);
    const std::string file = Image("plan.tif", 10, 60, 0.5);
    const std::string world = Path("plan.tfw");
    struct Case {
        const char *what;
        std::string text;
        const char *why; // the report's reason
    };
    const std::vector<Case> cases = {
        {"rotated", "0.5\n0.1\n0\n-0.5\n10.25\n59.75\n", "turns the image"},
        {"text", "0.5\n0\nzero\n-0.5\n10.25\n59.75\n", "does not hold six numbers"},
        {"five lines", "0.5\n0\n0\n-0.5\n10.25\n", "does not hold six numbers"},
        {"a zero pixel size", "0\n0\n0\n-0.5\n10.25\n59.75\n", "zero or of the wrong sign"},
    };
    // Where the control puts the image unplaced.
    ASSERT_EQ(model.Import(*map, {file}, true), 1);
    const IKrtRaster unplaced = Rasters().back().Raster();
    for (const Case &c : cases) {
        Write(c.text, "plan.tfw");
        MessageRecorder answers(IDOK);
        ASSERT_EQ(model.Import(*map, {file}, false), 1) << c.what;
        // One report: the raster came in, its placement was left out, and
        // why.
        ASSERT_EQ(answers.texts.size(), 1u) << c.what;
        const std::string &report = answers.texts[0];
        EXPECT_EQ(report, model.LastReport) << c.what;
        EXPECT_NE(report.find("Imported from plan.tif: 1 object."), std::string::npos) << report;
        EXPECT_NE(report.find("\r  1 placement by its world file: "), std::string::npos) << report;
        EXPECT_NE(report.find(c.why), std::string::npos) << report;
        EXPECT_NE(report.find("\r" + world + " contains non-standard geo-reference values."),
                  std::string::npos)
            << report;
        const IKrtRaster r = Rasters().back().Raster();
        EXPECT_EQ(r.OriginX(), unplaced.OriginX()) << c.what;
        EXPECT_EQ(r.Width(), unplaced.Width()) << c.what;
    }
}

TEST_P(RasterImport, TheReportSpellsNamesBeyondAsciiInWindows1252)
{
    // The report box shows Windows-1252: a world file and an image named
    // with an a-umlaut are named with it there, not with its UTF-8 bytes.
    map->SetGridSystem(61);
    const std::string file = Image("pl\xC3\xA4n.tif", 10, 60, 0.5);
    const std::string world = Write("0.5\n0.1\n0\n-0.5\n10.25\n59.75\n", "pl\xC3\xA4n.tfw");
    MessageRecorder answers(IDOK);
    ASSERT_EQ(model.Import(*map, {file}, false), 1);
    ASSERT_EQ(answers.texts.size(), 1u);
    const std::string &report = answers.texts[0];
    const std::string worldShown = PathToWindows1252(world);
    ASSERT_NE(worldShown.find("pl\xE4n.tfw"), std::string::npos);
    for (const std::string &line :
         {std::string("Imported from pl\xE4n.tif: 1 object."),
          "\r" + worldShown + " contains non-standard geo-reference values.",
          // The image's own tags are named by its file.
          std::string("\rpl\xE4n.tif also carries a placement of its own in its GeoTIFF tags")})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(report.find("\xC3\xA4"), std::string::npos) << report;
}

TEST_P(RasterImport, FilesTheMapCannotTakeChangeNothing)
{
    const std::string broken = Write("not an image at all", "broken.png");
    const std::string longName = Path(std::string(130, 'a') + ".png");
    // An image packed by gzip, as images are handed round.
    const std::string packed = Path("packed.tif");
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(GeoTiffFixture("tags_only.tif")), QString::fromStdString(packed)));
    RunTool({"gzip", packed});
    ASSERT_TRUE(QFile::exists(QString::fromStdString(packed + ".gz")));
    const State before = Now();
    MessageRecorder answers(IDOK);
    EXPECT_EQ(model.Import(*map, {broken, longName, Path("missing.png"), packed + ".gz"}, false), 0);
    // One report at the end names each file left out, the missing one
    // too.
    ASSERT_EQ(answers.texts.size(), 1u);
    const std::string &report = answers.texts[0];
    for (const char *line :
         {"Imported from 4 files: 0 objects.", "\r  1 file that is no image: ",
          "\r  1 file with a name too long: ", "\r  1 missing file: not found.",
          "broken.png\" is not an image", "more than 125 characters long",
          "\r  1 compressed file: compressed with gzip",
          "packed.tif.gz\" is compressed with gzip: unpack it, then import the image inside."})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(Now(), before);
}

// An image that reads as one but that the map cannot add as a raster (no
// converter for its format) is named in the report, and the map is as it
// was: no empty step to undo, no modified mark.
TEST_P(RasterImport, AnImageTheMapCannotAddLeavesNoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control takes every image";
    const std::string ppm = Path("plain.ppm");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(ppm), "PPM"));
    map->BeginUndoStep();
    map->NewLayer("Before", 0);
    map->EndUndoStep(28);
    const State before = Now();
    const int32_t steps = map->Control().UndoRedo().GetLong("UndoItemsCount");
    map->SetModified(false);
    MessageRecorder answers(IDOK);
    EXPECT_EQ(model.Import(*map, {ppm}, false), 0);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("could not be added to the map as a raster image"), std::string::npos)
        << answers.texts[0];
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
    EXPECT_FALSE(map->IsModified());
}

TEST(RasterExportRules, ChecksOfWidthAndQuality)
{
    struct Case {
        const char *width, *quality;
        bool jpeg;
        const char *message;
    };
    const char *width = "\"Width\" value must be a whole number greater than 100.";
    const char *quality = "\"Quality\" value must be a whole number between 10 and 100.";
    for (const Case &c :
         {Case{"100", "100", false, width}, Case{"101", "100", false, ""}, Case{"4800", "9", false, ""},
          Case{"4800", "9", true, quality}, Case{"4800", "101", true, quality}, Case{"4800", "10", true, ""},
          Case{"12.5", "50", false, width}, Case{"", "50", false, width}, Case{"50", "5", true, quality}}) {
        EXPECT_EQ(TRasterExportModel::CheckValues(c.width, c.quality, c.jpeg), c.message)
            << c.width << " " << c.quality << " " << c.jpeg;
    }
}

class RasterExport : public RasterImport {};

TEST_P(RasterExport, EachFormatIsReadByGdalAtTheWidthAsked)
{
    Poly({{0, 0}, {6400, 0}, {6400, 2000}, {0, 2000}}, false);
    struct Case {
        int format;
        const char *file, *driver;
        int32_t width;
    };
    MessageRecorder answers(IDOK);
    for (const Case &c : {Case{TRasterExportModel::kDIB, "m.bmp", "BMP", 320},
                          Case{TRasterExportModel::kTIFF, "m.tif", "GTiff", 200},
                          Case{TRasterExportModel::kPNG, "m.png", "PNG", 256},
                          Case{TRasterExportModel::kJPG, "m.jpg", "JPEG", 150}}) {
        SCOPED_TRACE(c.file);
        TRasterExportModel::SetRegistryValues(c.format, TRasterExportModel::itAll, c.width, true, 80);
        ASSERT_EQ(TRasterExportModel::Export(*map, Path(c.file), c.format), 0)
            << (answers.texts.empty() ? "" : answers.texts.back());
        const QJsonObject info = GdalInfo(Path(c.file));
        EXPECT_EQ(info.value("driverShortName").toString().toStdString(), c.driver);
        EXPECT_EQ(info.value("size").toArray().at(0).toInt(), c.width);
    }
    // PNG's values are kept under both keys.
    const TRegLink png(HKEY_CURRENT_USER, TRasterExportModel::ExportsKey("PNG"));
    const TRegLink dib(HKEY_CURRENT_USER, TRasterExportModel::ExportsKey("DIB"));
    EXPECT_EQ(png.GetInteger("Size of exported bitmap", 0), 256);
    EXPECT_EQ(dib.GetInteger("Size of exported bitmap", 0), 150);
    EXPECT_EQ(png.GetInteger("Export all objects", -1), 0);
    EXPECT_EQ(TRegLink(HKEY_CURRENT_USER, TRasterExportModel::ExportsKey("JPG")).GetInteger("Quality", 0),
              80);
    EXPECT_EQ(TRegLink(HKEY_CURRENT_USER, TRasterExportModel::ExportsKey("TIFF")).GetInteger("lzw", 0), 1);
}

// The name an export writes follows the chosen format: its extension is
// kept, another image format's replaced, anything else gets the format's.
TEST(RasterExportRules, TheFilesExtensionFollowsTheChosenFormat)
{
    using M = TRasterExportModel;
    struct Case {
        const char *file;
        int chosen;
        const char *written;
    };
    for (const Case &c : {Case{"/d/a.png", M::kDIB, "/d/a.bmp"}, Case{"/d/a.PNG", M::kJPG, "/d/a.jpg"},
                          Case{"/d/a.tiff", M::kTIFF, "/d/a.tiff"}, Case{"/d/a.Jpeg", M::kJPG, "/d/a.Jpeg"},
                          Case{"/d/a.bmp", M::kTIFF, "/d/a.tif"}, Case{"/d/a.tif", M::kPNG, "/d/a.png"},
                          Case{"/d/a", M::kTIFF, "/d/a.tif"}, Case{"/d.png/a", M::kJPG, "/d.png/a.jpg"},
                          Case{"/d/a.gif", M::kPNG, "/d/a.gif.png"}, Case{"/d/.png", M::kDIB, "/d/.png.bmp"},
                          Case{"/d/a.b.JPG", M::kDIB, "/d/a.b.bmp"}})
        EXPECT_EQ(M::TargetFile(c.file, c.chosen), c.written) << c.file << " " << c.chosen;
    // A capital I is an i whatever the locale (a Turkish one's small letter
    // of it is a dotless i).
    const ScopedLocale turkish({LC_CTYPE}, "tr_TR", "ISO-8859-9");
    if (!turkish.active())
        GTEST_SKIP() << kNoTurkishLocale;
    for (const Case &c : {Case{"/d/a.TIF", M::kTIFF, "/d/a.TIF"}, Case{"/d/a.TIFF", M::kPNG, "/d/a.png"},
                          Case{"/d/a.BMP", M::kTIFF, "/d/a.tif"}})
        EXPECT_EQ(M::TargetFile(c.file, c.chosen), c.written) << c.file << " under tr_TR.ISO-8859-9";
}

// Each format's image is placed by its world file at the map's place with
// the map's pixel size: every edge of a frame is drawn in the pixel where
// gdalinfo's placement puts it, none of them cut off; the bytes are those of
// the chosen format, under its extension.
TEST_P(RasterExport, TheImageIsPlacedByItsWorldFileAtTheMapsPlaceWithItsEdgesWhole)
{
    // A frame 640 m by 200 m at 530 km east, 180 km north, as a polyline.
    Poly({{53000000, 18000000},
          {53064000, 18000000},
          {53064000, 18020000},
          {53000000, 18020000},
          {53000000, 18000000}},
         true);
    struct Case {
        int chosen;
        int width;
        const char *file, *image, *world, *driver;
    };
    MessageRecorder answers(IDOK);
    for (const Case &c : {Case{TRasterExportModel::kPNG, 320, "p.png", "p.png", "p.pgw", "PNG"},
                          Case{TRasterExportModel::kTIFF, 1000, "t.tif", "t.tif", "t.tfw", "GTiff"},
                          Case{TRasterExportModel::kDIB, 320, "b.png", "b.bmp", "b.bpw", "BMP"},
                          Case{TRasterExportModel::kJPG, 777, "j", "j.jpg", "j.jgw", "JPEG"}}) {
        SCOPED_TRACE(c.file);
        TRasterExportModel::SetRegistryValues(c.chosen, TRasterExportModel::itAll, c.width, false, 100);
        ASSERT_EQ(TRasterExportModel::Export(*map, Path(c.file), c.chosen), 0)
            << (answers.texts.empty() ? "" : answers.texts.back());
        if (std::string(c.file) != c.image) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(c.file))));
        }
        const std::string image = Path(c.image);
        ASSERT_TRUE(QFile::exists(QString::fromStdString(Path(c.world))));
        const QJsonObject info = GdalInfo(image);
        EXPECT_EQ(info.value("driverShortName").toString().toStdString(), c.driver);
        const QJsonArray t = info.value("geoTransform").toArray();
        ASSERT_EQ(t.size(), 6) << RunTool({"gdalinfo", image});
        const int width = info.value("size").toArray().at(0).toInt();
        const int height = info.value("size").toArray().at(1).toInt();
        EXPECT_EQ(width, c.width);
        const double left = t.at(0).toDouble(), pixel = t.at(1).toDouble(), top = t.at(3).toDouble();
        // Square pixels of the map's metres, the whole frame inside the
        // image with a margin of a few pixels.
        EXPECT_EQ(t.at(2).toDouble(), 0);
        EXPECT_EQ(t.at(4).toDouble(), 0);
        EXPECT_DOUBLE_EQ(t.at(5).toDouble(), -pixel);
        EXPECT_GT(pixel, 640.0 / c.width);
        EXPECT_LT(pixel, 640.0 / (c.width - 20));
        EXPECT_LT(left, 530000);
        EXPECT_GT(left, 530000 - 6 * pixel);
        EXPECT_GT(top, 180200);
        EXPECT_LT(top, 180200 + 6 * pixel);
        EXPECT_GT(left + width * pixel, 530640);
        EXPECT_LT(left + width * pixel, 530640 + 6 * pixel);
        EXPECT_LT(top - height * pixel, 180000);
        EXPECT_GT(top - height * pixel, 180000 - 6 * pixel);

        // Each edge of the frame, sought from outside the image inwards
        // along a line through its middle, is drawn in the pixel that holds
        // the edge's place by the world file (or its neighbour: the pen).
        const QImage picture(QString::fromStdString(image));
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.width(), width);
        const int row = int(std::floor((top - 180100) / pixel)),
                  column = int(std::floor((530320 - left) / pixel));
        auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
        auto firstDark = [&](int from, int to, auto isDark) {
            for (int i = from; i != to; i += from < to ? 1 : -1)
                if (isDark(i))
                    return i;
            return -1;
        };
        const int leftEdge = firstDark(0, width, [&](int x) { return dark(x, row); });
        const int rightEdge = firstDark(width - 1, -1, [&](int x) { return dark(x, row); });
        const int topEdge = firstDark(0, height, [&](int y) { return dark(column, y); });
        const int bottomEdge = firstDark(height - 1, -1, [&](int y) { return dark(column, y); });
        EXPECT_NEAR(leftEdge, std::floor((530000 - left) / pixel), 1) << "left edge";
        EXPECT_NEAR(rightEdge, std::floor((530640 - left) / pixel), 1) << "right edge";
        EXPECT_NEAR(topEdge, std::floor((top - 180200) / pixel), 1) << "top edge";
        EXPECT_NEAR(bottomEdge, std::floor((top - 180000) / pixel), 1) << "bottom edge";
        EXPECT_FALSE(dark(column, row)) << "inside";
    }
}

TEST_P(RasterImport, AfterADrawingTookTheEmptyActiveLayerARasterLandsOnTheShownParkingLayer)
{
    MessageRecorder answers(IDYES);
    map->SetGridSystem(61);
    const IKrtObject mine = map->NewLayer("Mine", map->NextLayerNumber());
    map->SetActiveLayer(mine);
    const int32_t mineNumber = mine.Layer().Number();
    // The drawing's clean-up of empty layers takes the user's active one.
    TDXFImportModel dxf;
    ASSERT_TRUE(dxf.Activate(std::string(MAP_TEST_DATA_DIR) + "/dxf/drawing.dxf"));
    dxf.RememberSymbols(*map);
    ASSERT_TRUE(dxf.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
    EXPECT_FALSE(map->GetLayerByNumber(mineNumber));
    const IKrtObject active = map->GetActiveLayer();
    ASSERT_TRUE(active);
    EXPECT_TRUE(map->IsPenParkingLayer(active));

    const std::string tif = Image("plan.tif", 10, 60, 0.5);
    ASSERT_EQ(model.Import(*map, {tif}, false), 1) << (answers.texts.empty() ? "" : answers.texts[0]);
    const IKrtObject raster = Rasters().back();
    EXPECT_EQ(raster.hLayer(), active.hObject());
    // The layer it lands on is shown at every scale, whatever the view's.
    const IKrtLayer on = map->GetObject(raster.hLayer()).Layer();
    EXPECT_TRUE(on.Visible());
    EXPECT_EQ(on.VisibleFromScale(), 0);
    EXPECT_EQ(on.VisibleToScale(), 0);
    EXPECT_EQ(raster.Raster().OriginX(), 1000);
    EXPECT_EQ(raster.Raster().Width(), 5000);
}

INSTANTIATE_TEST_SUITE_P(Controls, RasterImport, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, RasterExport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
