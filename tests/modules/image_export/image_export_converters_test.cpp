// The export converters "DIB", "TIFF", "PNG" and "JPG" by name, as the
// control's ExportEx calls them, with their settings in the registry.
#include "tests/engine/window/image_export/image_fixture.h"

#include "engine/kernel/settings.h"
#include "engine/view/raster/converter_table.h"
#include "engine/window/converters/converter_service.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/message_box.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

QJsonObject gdalinfo(const std::string &path)
{
    QProcess p;
    p.start("gdalinfo", {"-json", QString::fromStdString(path)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QSize sizeOf(const QJsonObject &info)
{
    const QJsonArray size = info.value("size").toArray();
    return {size.at(0).toInt(), size.at(1).toInt()};
}

// The map units the converters add around the area on each side, so that
// pens on its edges are drawn whole: four pixels' worth, rounded up, and one.
int Margin(double longer, int width) { return int(std::ceil(4 * longer / width)) + 1; }

class ImageExportConvertersTest : public MapImageTest {
protected:
    void SetUp() override
    {
        MapImageTest::SetUp();
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        MapImageTest::TearDown();
    }
    std::string file(const char *name) const { return (dir.path() + "/" + name).toStdString(); }
    static void set(const char *format, const char *name, int value)
    {
        m_RegValueSet((std::string("Converters\\Exports\\") + format).c_str(), name, value);
    }

    QTemporaryDir dir;
    std::vector<std::string> messages;
};

TEST_F(ImageExportConvertersTest, EachFormatIsRegisteredAndWritesTheWholeMapAtTheSettingsWidth)
{
    set("DIB", "Size of exported bitmap", 320);
    struct Case {
        const char *name, *file, *driver;
    };
    for (const Case c : {Case{"DIB", "m.bmp", "BMP"}, Case{"TIFF", "m.tif", "GTiff"},
                         Case{"PNG", "m.png", "PNG"}, Case{"JPG", "m.jpg", "JPEG"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ExportServiceEx(window, c.name, file(c.file).c_str(), 0), CONVERT_DONE);
        const QJsonObject info = gdalinfo(file(c.file));
        EXPECT_EQ(info.value("driverShortName").toString(), c.driver);
        // The whole map: the line's 64 units wide, the square's 20 high,
        // with the margin.
        const QSize size = sizeOf(info);
        const int m = Margin(64, 320);
        EXPECT_EQ(size.width(), 320);
        EXPECT_NEAR(size.height(), 320.0 * (20 + 2 * m) / (64 + 2 * m), 1);
    }
    EXPECT_TRUE(messages.empty());
    ConverterTable table;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Export, &table));
    for (const char *name : {"DIB", "TIFF", "PNG", "JPG"})
        EXPECT_GE(FindConverterEntry(table, name), 0) << name;
}

TEST_F(ImageExportConvertersTest, AFormatsOwnSettingsComeBeforeTheSharedOnes)
{
    set("DIB", "Size of exported bitmap", 320);
    set("PNG", "Size of exported bitmap", 200);
    ASSERT_EQ(ExportServiceEx(window, "PNG", file("own.png").c_str(), 0), CONVERT_DONE);
    EXPECT_EQ(sizeOf(gdalinfo(file("own.png"))).width(), 200);
    ASSERT_EQ(ExportServiceEx(window, "TIFF", file("shared.tif").c_str(), 0), CONVERT_DONE);
    EXPECT_EQ(sizeOf(gdalinfo(file("shared.tif"))).width(), 320);
}

// A BMP the engine cannot create: the exporter shows the engine's reason,
// once; a PNG it cannot write gets the exporter's own.
TEST_F(ImageExportConvertersTest, AnUncreatableImageShowsOneReason)
{
    EXPECT_EQ(ExportServiceEx(window, "DIB", "/nonexistent-folder/x.bmp", 0), CONVERT_FAILED);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ERROR CREATE BMP FILE.!\n");
    messages.clear();
    EXPECT_EQ(ExportServiceEx(window, "PNG", "/nonexistent-folder/x.png", 0), CONVERT_FAILED);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The image \"/nonexistent-folder/x.png\" could not be written.");
}

TEST_F(ImageExportConvertersTest, SelectedObjectsAndThePageAreaChooseTheRectangle)
{
    set("DIB", "Size of exported bitmap", 200);
    set("DIB", "Export all objects", 1);
    ASSERT_EQ(ExportServiceEx(window, "DIB", file("sel.bmp").c_str(), 0), CONVERT_DONE);
    EXPECT_EQ(sizeOf(gdalinfo(file("sel.bmp"))), QSize(200, 200)); // the selected square
    const QImage image(QString::fromStdString(file("sel.bmp")));
    EXPECT_EQ(image.pixel(100, 100) & 0xFFFFFF, 0xFF0000u);

    // Nothing selected: nothing written, and the reason is shown.
    map_selection_Clear(window, 0);
    EXPECT_EQ(ExportServiceEx(window, "DIB", file("none.bmp").c_str(), 0), CONVERT_FAILED);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("none.bmp"))));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No objects are selected to export.");

    set("PNG", "Export all objects", 2);
    set("PNG", "Size of exported bitmap", 150);
    MAP_COORDPT origin{}, extension{};
    ASSERT_EQ(PageGetOrgExtInWindow(window, &origin, &extension), 1);
    ASSERT_EQ(ExportServiceEx(window, "PNG", file("page.png").c_str(), 0), CONVERT_DONE);
    const QSize page = sizeOf(gdalinfo(file("page.png")));
    const double w = std::abs(extension.x), h = std::abs(extension.y);
    const int m = Margin(std::max(w, h), 150);
    const double aspect = (h + 2 * m) / (w + 2 * m);
    EXPECT_EQ(page.width(), 150); // the width asked, whichever way the page stands
    EXPECT_NEAR(double(page.height()) / page.width(), aspect, 0.02);
}

TEST_F(ImageExportConvertersTest, ATallMapGetsTheAskedWidthNotTheAskedHeight)
{
    // The map grows taller case by case: a vertical line from the top of
    // the 64 units wide map down to the case's height.
    struct Case {
        int32_t height;
        int width;
        const char *format, *file;
    };
    for (const Case c : {Case{100, 300, "PNG", "t1.png"}, Case{257, 320, "DIB", "t2.bmp"},
                         Case{640, 150, "TIFF", "t3.tif"}, Case{999, 211, "JPG", "t4.jpg"}}) {
        SCOPED_TRACE(c.file);
        polyline({{5, 0}, {5, c.height}}, lineLayer);
        set(c.format, "Size of exported bitmap", c.width);
        ASSERT_EQ(ExportServiceEx(window, c.format, file(c.file).c_str(), 0), CONVERT_DONE);
        const QSize size = sizeOf(gdalinfo(file(c.file)));
        const int m = Margin(c.height, c.width);
        EXPECT_EQ(size.width(), c.width);
        EXPECT_NEAR(size.height(), double(c.width) * (c.height + 2 * m) / (64 + 2 * m), 1.5);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImageExportConvertersTest, JpegQualityAndTiffCompressionAreHonoured)
{
    set("DIB", "Size of exported bitmap", 400);
    set("JPG", "Quality", 10);
    ASSERT_EQ(ExportServiceEx(window, "JPG", file("low.jpg").c_str(), 0), CONVERT_DONE);
    set("JPG", "Quality", 100);
    ASSERT_EQ(ExportServiceEx(window, "JPG", file("high.jpg").c_str(), 0), CONVERT_DONE);
    EXPECT_LT(QFileInfo(QString::fromStdString(file("low.jpg"))).size(),
              QFileInfo(QString::fromStdString(file("high.jpg"))).size());

    for (const int lzw : {0, 1}) {
        set("TIFF", "lzw", lzw);
        const std::string name = file(lzw ? "lzw.tif" : "plain.tif");
        ASSERT_EQ(ExportServiceEx(window, "TIFF", name.c_str(), 0), CONVERT_DONE);
        const QJsonObject structure =
            gdalinfo(name).value("metadata").toObject().value("IMAGE_STRUCTURE").toObject();
        EXPECT_EQ(structure.value("COMPRESSION").toString() == "LZW", lzw == 1);
    }
}

TEST_F(ImageExportConvertersTest, AWorldFilePlacesTheWholeMapInMetres)
{
    set("DIB", "Size of exported bitmap", 320);
    struct Case {
        const char *name, *file, *world;
        bool lossless;
    };
    for (const Case c : {Case{"DIB", "w.bmp", "w.bpw", true}, Case{"TIFF", "w.tif", "w.tfw", true},
                         Case{"PNG", "w.PNG", "w.PGW", true}, Case{"JPG", "w.jpeg", "w.jgw", false},
                         Case{"PNG", "w", "w.wld", true}}) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(ExportServiceEx(window, c.name, file(c.file).c_str(), 0), CONVERT_DONE);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file(c.world))));
        const QJsonObject info = gdalinfo(file(c.file));
        const QJsonArray t = info.value("geoTransform").toArray();
        ASSERT_EQ(t.size(), 6) << c.world;
        const QSize size = sizeOf(info);
        // The map runs from (0, 10) to (64, 30) centimetres: the image holds
        // it with its margin, in metres, with square pixels. A map point is
        // drawn in the pixel nearest to it, so the upper-left pixel's centre
        // is the area's upper-left corner and its outer corner half a pixel
        // beyond.
        const double left = t.at(0).toDouble(), pixel = t.at(1).toDouble(), top = t.at(3).toDouble();
        const double m = Margin(64, 320) / 100.0;
        EXPECT_NEAR(pixel, (0.64 + 2 * m) / 320, 1e-12);
        EXPECT_DOUBLE_EQ(t.at(5).toDouble(), -pixel);
        EXPECT_EQ(t.at(2).toDouble(), 0);
        EXPECT_EQ(t.at(4).toDouble(), 0);
        EXPECT_NEAR(left, -m - pixel / 2, 1e-12);
        EXPECT_NEAR(top, 0.30 + m + pixel / 2, 1e-12);
        EXPECT_NEAR(top - size.height() * pixel, 0.10 - m, pixel);
        if (!c.lossless)
            continue;
        // The blue line reaches its right end (its pen a little beyond), the
        // red square its left edge, where the world file puts them.
        const QImage image(QString::fromStdString(file(c.file)));
        ASSERT_FALSE(image.isNull());
        auto row = [&](double y) { return int((top - y) / pixel); };
        int lastBlue = -1, firstRed = -1;
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, row(0.24)) & 0xFFFFFF) == 0x0000FF)
                lastBlue = x;
            if ((image.pixel(x, row(0.15)) & 0xFFFFFF) == 0xFF0000 && firstRed < 0)
                firstRed = x;
        }
        const double lineEnd = left + (lastBlue + 1) * pixel;
        EXPECT_GE(lineEnd, 0.64) << lastBlue;
        EXPECT_LE(lineEnd, 0.64 + 4 * pixel) << lastBlue;
        EXPECT_LT(lastBlue, image.width() - 1) << "the line's end is cut";
        EXPECT_NEAR(left + firstRed * pixel, 0.10, 1.5 * pixel) << firstRed;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImageExportConvertersTest, BadInputWritesNothing)
{
    EXPECT_EQ(ExportServiceEx(window, "PNG", "", 0), CONVERT_NO_FILE);
    EXPECT_EQ(ExportServiceEx(window, "PNG", "/nonexistent-folder/x.png", 0), CONVERT_FAILED);
    EXPECT_EQ(ExportServiceEx(window, "GIF", file("x.gif").c_str(), 0), CONVERT_UNKNOWN);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("x.gif"))));
}

} // namespace
