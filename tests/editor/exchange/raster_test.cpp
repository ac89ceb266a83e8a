// The raster import on a map of the real control with images and world
// files made by GDAL's tools, placed where gdalinfo puts their corners, by
// OS tile names and BMP twins, as one undo step per batch; world files that
// do not place an image and images the map cannot take; and the raster
// export's checks, settings and files read by gdalinfo.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/dxf_import.h"
#include "editor/exchange/raster_export.h"
#include "editor/exchange/raster_import.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/reg_link.h"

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

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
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
    WriteText(Path("photo.png"), "x");
    const TRasterImportModel::TPreview none = TRasterImportModel::Prepare(Path("photo.png"));
    EXPECT_FALSE(none.Placeable);
    EXPECT_EQ(none.Line1,
              "No geo-referencing data has been found for this file. It will not be geo-referenced.");
}

class RasterImport : public ExchangeMapTest {
protected:
    // An image of GDAL's with its world file: upper left (x, y) metres,
    // pixels of the size given.
    std::string Image(const std::string &name, double x, double y, double pixel, int w = 100, int h = 100)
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
            RunTool({"gdal_translate", "-q", "-of", "GTiff", "-co", "TFW=YES", source, file});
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
    // GeoTIFF tags, which GDAL prefers and the import does not read: each is
    // placed where GDAL puts it by its world file alone.
    std::vector<std::string> files = {tif, jpg};
    const std::string outside =
        std::string(MAP_TEST_DATA_DIR) + "/../../../shared/data/exchange-cases/raster/";
    for (const char *name : {"byte_nogeoref.tif", "byte_inconsistent_georef.tif"})
        if (QFile::exists(QString::fromStdString(outside + name)))
            files.push_back(outside + name);
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(model.Import(*map, {file}, false), 1) << (answers.texts.empty() ? "" : answers.texts[0]);
        const IKrtRaster r = Rasters().back().Raster();
        const QJsonObject info = GdalInfo(file, true);
        const auto lowerLeft = Corner(info, "lowerLeft");
        const auto upperRight = Corner(info, "upperRight");
        EXPECT_EQ(r.OriginX(), lowerLeft.first);
        EXPECT_EQ(r.OriginY(), lowerLeft.second);
        EXPECT_EQ(r.OriginX() + r.Width(), upperRight.first);
        EXPECT_EQ(r.OriginY() + r.Height(), upperRight.second);
    }
    EXPECT_TRUE(answers.texts.empty());
    const IKrtRaster plan = Rasters().front().Raster();
    EXPECT_EQ(plan.OriginX(), 1000);
    EXPECT_EQ(plan.Width(), 5000);
    // The path as chosen, not lower-cased.
    EXPECT_EQ(plan.FileName(), tif);
}

TEST_P(RasterImport, TileNamesTwinsAndABatchAreOneUndoStep)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    const std::string tile = Image("su1234.tif", 0, 100, 1);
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

TEST_P(RasterImport, FilesTheMapCannotTakeChangeNothing)
{
    const std::string broken = Write("not an image at all", "broken.png");
    const std::string longName = Path(std::string(130, 'a') + ".png");
    const State before = Now();
    MessageRecorder answers(IDOK);
    EXPECT_EQ(model.Import(*map, {broken, longName, Path("missing.png")}, false), 0);
    // One report at the end names each file left out, the missing one
    // too.
    ASSERT_EQ(answers.texts.size(), 1u);
    const std::string &report = answers.texts[0];
    for (const char *line : {"Imported from 3 files: 0 objects.", "\r  1 file that is no image: ",
                             "\r  1 file with a name too long: ", "\r  1 missing file: not found.",
                             "broken.png\" is not an image", "more than 125 characters long"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(Now(), before);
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
