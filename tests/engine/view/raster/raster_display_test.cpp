// Drawing rasters: lazy loading, the raster cache and its count, the folder
// of rasters named in the settings, the crossed frame of a missing image,
// and picture-server rasters fetched for the view.
#include "tests/engine/view/raster/raster_fixture.h"

#include "engine/view/projection/projection_manager.h"
#include "engine/view/projection/projection_module.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "tests/engine/view/raster/picture_server.h"
#include "platform/print_dc.h"
#include "tests/support/http_test_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

#include <thread>
#include <vector>

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);

class RasterDisplayTest : public GreenRasterTest {};

TEST_F(RasterDisplayTest, DrawingLoadsTheImageAndStretchesItIntoPlace)
{
    // Window pixels 100..200 across and 100..200 down.
    const OBJHANDLE h = makeRaster(green, "PNG", {10000, 10000, 20000, 20000});
    EXPECT_FALSE(loaded(h));
    ASSERT_EQ(draw(h), 1);
    EXPECT_TRUE(loaded(h));
    EXPECT_EQ(rec.rasterLoaded, 1);
    const QImage s = surface();
    EXPECT_TRUE(isColour(s.pixel(150, 150), qRgb(0, 200, 0)));
    EXPECT_FALSE(isColour(s.pixel(250, 150), qRgb(0, 200, 0)));
    // The colour table of an indexed image is put back after drawing.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 0)});
    indexed.fill(1);
    const OBJHANDLE i = makeRaster(writeImage("indexed.png", indexed), "PNG", {25000, 10000, 30000, 15000});
    ASSERT_EQ(draw(i), 1);
    const HGLOBAL header = RasterObjectHeaderBlock(kernel, i);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(header));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[40 + 4 * 1 + 0], 0);   // blue of yellow
    EXPECT_EQ(p[40 + 4 * 1 + 2], 255); // red of yellow
    GlobalUnlock(header);
    EXPECT_TRUE(isColour(surface().pixel(275, 175), qRgb(255, 255, 0)));
}

TEST_F(RasterDisplayTest, AMissingFileIsDrawnAsACrossedFrame)
{
    const OBJHANDLE h = makeRaster(imagePath("nowhere.png"), "PNG", {10000, 10000, 20000, 20000});
    ASSERT_EQ(draw(h), 1);
    EXPECT_FALSE(loaded(h));
    EXPECT_EQ(rec.rasterLoaded, 0);
    const QImage s = surface();
    EXPECT_TRUE(isColour(s.pixel(100, 150), kRed)); // left edge
    EXPECT_TRUE(isColour(s.pixel(150, 100), kRed)); // top edge
    EXPECT_TRUE(isColour(s.pixel(150, 150), kRed)); // where the diagonals cross
    EXPECT_TRUE(isColour(s.pixel(130, 130), kRed));
    EXPECT_FALSE(isColour(s.pixel(130, 150), kRed));

    // A half image (a header without pixels) whose file is gone goes too.
    HGLOBAL header = 0;
    ASSERT_EQ(RasterImportByConverter(green.c_str(), "PNG", &header, nullptr, nullptr, nullptr), 1);
    const OBJHANDLE half = makeRaster(imagePath("gone.png"), "PNG", {0, 0, 5000, 5000});
    ASSERT_EQ(RasterObjectSetImages(kernel, half, header, 0), 1);
    ASSERT_EQ(draw(half), 1);
    EXPECT_EQ(RasterObjectHeaderBlock(kernel, half), 0u);
    EXPECT_EQ(RasterImageCount(kernel), 0u);

    // A loaded image without a visible frame draws no frame.
    const OBJHANDLE g = makeRaster(green, "PNG", {25000, 10000, 35000, 20000});
    ASSERT_EQ(draw(g), 1);
    EXPECT_FALSE(isColour(surface().pixel(250, 150), kRed));
}

// Selected: the corners go into the vertex bitmap (out again with 0x20)
// and the four marks are inverted just inside the corners.
// A file name or format that fills its field to the last byte, unterminated
// (a document damaged or written elsewhere): the display reads no more than
// the field holds, so the name is not run on into the format and further.
TEST_F(RasterDisplayTest, NamesThatFillTheirFieldsEndThere)
{
    const std::string dir = imagePath("");
    ASSERT_LT(dir.size() + 8, sizeof(RasterObjectData::fileName));
    const std::string name =
        dir + std::string(sizeof(RasterObjectData::fileName) - dir.size() - 4, 'n') + ".png";
    ASSERT_EQ(name.size(), sizeof(RasterObjectData::fileName));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(green), QString::fromStdString(name)));

    const OBJHANDLE h = makeRaster(green, "PNG", {10000, 10000, 20000, 20000});
    RasterObjectData d = data(h);
    std::memcpy(d.fileName, name.data(), sizeof d.fileName); // no room for the end
    RasterRecordStore(RasterObjectLock(kernel, h), d);
    ASSERT_EQ(draw(h), 1);
    EXPECT_TRUE(loaded(h));
    EXPECT_TRUE(isColour(surface().pixel(150, 150), qRgb(0, 200, 0)));

    // A format that fills its field, and the bytes behind it too: no
    // converter has such a name, and nothing past the record is read.
    const OBJHANDLE f = makeRaster(green, "PNG", {25000, 10000, 35000, 20000});
    d = data(f);
    std::memset(d.formatName, 'P', sizeof d.formatName);
    d.scale = int32_t(0x50505050);
    std::memset(d.reserved244, 'P', sizeof d.reserved244);
    RasterRecordStore(RasterObjectLock(kernel, f), d);
    ASSERT_EQ(draw(f), 1);
    EXPECT_FALSE(loaded(f));
}

TEST_F(RasterDisplayTest, SelectionMarksAndVertexBits)
{
    const OBJHANDLE h = makeRaster(green, "PNG", {10000, 10000, 20000, 20000});
    ASSERT_EQ(draw(h), 1);
    const QImage before = surface();
    ASSERT_EQ(draw(h, RASTER_MODE_VERTICES | 0x0008), 1);
    for (const POINT c : {POINT{100, 100}, POINT{200, 100}, POINT{100, 200}}) {
        EXPECT_EQ(VertexBitmapTest(&rec, c.x, c.y), 1) << c.x << "," << c.y;
    }
    EXPECT_EQ(VertexBitmapTest(&rec, 150, 150), 0);
    const QImage marked = surface();
    EXPECT_NE(marked.pixel(103, 103), before.pixel(103, 103)); // top-left mark
    EXPECT_NE(marked.pixel(195, 195), before.pixel(195, 195)); // bottom-right mark
    EXPECT_EQ(marked.pixel(150, 150), before.pixel(150, 150));
    ASSERT_EQ(draw(h, RASTER_MODE_VERTICES | RASTER_MODE_UNSET_VERTICES), 1);
    EXPECT_EQ(VertexBitmapTest(&rec, 100, 100), 0);
}

// A raster whose frame lies at the ends of the window's 32-bit range (a
// view zoomed in near the plane's edge) takes the places of its cross and
// marks without passing the range, and nothing of them lands in the window.
TEST_F(RasterDisplayTest, AFrameAtTheEndsOfTheWindowRangeStaysInRange)
{
    setView({0, 0, 200, 150}, 2);
    const MAP_COORDRECT places[] = {{INT32_MIN, 0, INT32_MIN + 10, 100},
                                    {INT32_MAX - 10, 0, INT32_MAX, 100},
                                    {0, INT32_MIN, 100, INT32_MIN + 10},
                                    {0, INT32_MAX - 10, 100, INT32_MAX}};
    for (const MAP_COORDRECT &at : places) {
        SCOPED_TRACE(testing::Message() << at.x1 << "," << at.y1);
        const OBJHANDLE h = makeRaster(imagePath("nowhere.png"), "PNG", at, 1, 1);
        ASSERT_EQ(draw(h, RASTER_MODE_VERTICES | 0x0008), 1);
        const QImage after = surface();
        int inked = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                inked += (after.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(inked, 0);
    }
}

TEST_F(RasterDisplayTest, WithTheCacheOffAnInvisibleRasterIsNeverLoaded)
{
    const OBJHANDLE h = makeRaster(green, "PNG", {0, 0, 10000, 10000}, 0);
    draw(h);
    EXPECT_FALSE(loaded(h));
    RastersManagement(&rec, 1);
    draw(h);
    EXPECT_TRUE(loaded(h));
}

// Limit 8, keep 3: nine rasters loaded and a tenth to draw.
TEST_F(RasterDisplayTest, TheCacheDropsRastersOutsideTheViewFirst)
{
    struct Case {
        int outside;
        int countAfter;
        std::vector<bool> keptBefore; // of the nine, after the tenth is drawn
    };
    const Case cases[] = {
        {0, 4, {false, false, false, false, false, false, true, true, true}},
        {2, 8, {false, false, true, true, true, true, true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outside);
        ResetRasters(window, 0);
        RastersManagement(&rec, 1);
        std::vector<OBJHANDLE> rasters;
        for (int i = 0; i < 10; ++i) {
            const int32_t x = i < c.outside ? 100000 + i * 1000 : i * 1000;
            rasters.push_back(makeRaster(green, "PNG", {x, 0, x + 500, 500}));
        }
        for (int i = 0; i < 9; ++i)
            draw(rasters[size_t(i)]);
        ASSERT_EQ(rec.rasterLoaded, 9);
        draw(rasters[9]);
        EXPECT_TRUE(loaded(rasters[9]));
        EXPECT_EQ(rec.rasterLoaded, c.countAfter);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(loaded(rasters[size_t(i)]), c.keptBefore[size_t(i)]) << i;
        for (OBJHANDLE h : rasters)
            OBJectDelete(kernel, h);
        EXPECT_EQ(RasterLoadedCount(window), 0);
    }
}

TEST_F(RasterDisplayTest, ResetRastersDropsEveryImageAndCountsThem)
{
    const OBJHANDLE a = makeRaster(green, "PNG", {0, 0, 1000, 1000});
    const OBJHANDLE b = makeRaster(green, "PNG", {2000, 0, 3000, 1000});
    makeRaster(imagePath("nowhere.png"), "PNG", {4000, 0, 5000, 1000});
    draw(a);
    draw(b);
    ASSERT_EQ(rec.rasterLoaded, 2);
    EXPECT_EQ(ResetRasters(window, 0), 2);
    EXPECT_EQ(rec.rasterLoaded, 0);
    EXPECT_FALSE(loaded(a));
    EXPECT_EQ(RasterImageCount(kernel), 0u);
}

TEST_F(RasterDisplayTest, TheRasterDirectoryAndItsSubfoldersAreSearchedWithTheCacheOn)
{
    const QString folder = QString::fromStdString(imagePath("rasters"));
    writeImage("rasters/ab/abc.png", SolidImage(4, 4, qRgb(0, 0, 200)));
    writeImage("rasters/direct.png", SolidImage(4, 4, qRgb(0, 0, 200)));
    ASSERT_EQ(m_RegValueSet("Settings", "RasterDirectory", folder.toLocal8Bit().constData()), 1);
    const OBJHANDLE sub = makeRaster("C:\\maps\\old\\abc.png", "PNG", {0, 0, 1000, 1000});
    const OBJHANDLE direct = makeRaster("/elsewhere/direct.png", "PNG", {0, 0, 1000, 1000});
    draw(sub);
    EXPECT_FALSE(loaded(sub)); // the cache is off: only the stored path
    RastersManagement(&rec, 1);
    draw(sub);
    draw(direct);
    EXPECT_TRUE(loaded(sub));
    EXPECT_TRUE(loaded(direct));
    // Only files count: a folder of the name is no candidate.
    QDir().mkpath(folder + "/xy/xyz.png");
    const OBJHANDLE dir = makeRaster("/elsewhere/xyz.png", "PNG", {0, 0, 1000, 1000});
    draw(dir);
    EXPECT_FALSE(loaded(dir));
}

// Picture-server rasters against a server on the loopback address, through
// the stand-in client of the test modules, which asks for the bounds and
// size the engine hands it.
class PictureServerRasterTest : public RasterDisplayTest {
protected:
    void SetUp() override
    {
        RasterDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        if (useStandIn)
            useModuleFolder({"wms"});
        ASSERT_GT(server.port(), 0);
        // The map in angles: 36000 units to the degree.
        rec.displayView->projection.baseKind = CS_SPHERIC;
        rec.displayView->projection.baseUnit = 6;
    }

    MAP_COORDRECT clientMap()
    {
        RECT client{};
        GetClientRect(window, &client);
        MAP_COORDRECT m{};
        PM_WindowToMapRect(rec.displayView, &client, &m);
        return m;
    }

    bool useStandIn = true;
    PictureServer server{qRgb(0, 0, 255)};
};

// The same through the "wms.cnv" this build makes, when it makes one.
class BuiltPictureServerModuleTest : public PictureServerRasterTest {
protected:
    void SetUp() override
    {
        useStandIn = false;
        PictureServerRasterTest::SetUp();
    }
};

TEST_F(PictureServerRasterTest, ThePictureIsFetchedForTheViewAndAgainAfterAZoom)
{
    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    ASSERT_EQ(draw(h), 1);
    ASSERT_TRUE(loaded(h));
    EXPECT_EQ(bound(h), clientMap());
    ASSERT_EQ(server.requests().size(), 1u);
    const QUrlQuery first = server.requests()[0];
    EXPECT_EQ(first.queryItemValue("WIDTH"), "400");
    EXPECT_EQ(first.queryItemValue("HEIGHT"), "300");
    const QStringList box = first.queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[0].toDouble(), 0.0, 1e-4);
    EXPECT_NEAR(box[2].toDouble(), 40000 / 36000.0, 1e-4);
    EXPECT_NEAR(box[3].toDouble(), 30000 / 36000.0, 1e-4);
    EXPECT_TRUE(isColour(surface().pixel(200, 150), qRgb(0, 0, 255)));

    // The same view keeps the picture.
    draw(h);
    EXPECT_EQ(server.requests().size(), 1u);

    // Zoomed in, the picture is fetched anew for the new view.
    setView({10000, 10000, 30000, 25000}, 0.02);
    draw(h);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(bound(h), clientMap());
    const QStringList box2 = server.requests()[1].queryItemValue("BBOX").split(',');
    ASSERT_EQ(box2.size(), 4);
    EXPECT_NEAR(box2[0].toDouble(), 10000 / 36000.0, 1e-4);
    EXPECT_NEAR(box2[1].toDouble(), 10000 / 36000.0, 1e-4);
    EXPECT_TRUE(loaded(h));
}

// A map without angles (plain metres, no projection, or a projection that
// gives none) asks for the fixed area 11.6 E 55.6 N to 11.7 E 55.7 N, in a
// picture of the view's shape; the raster covers the view.
void ExpectFixedArea(const std::vector<QUrlQuery> &asked)
{
    ASSERT_EQ(asked.size(), 1u);
    const QStringList box = asked[0].queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4) << asked[0].toString().toStdString();
    const double expected[4] = {11.6, 55.6, 11.7, 55.7};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i].toDouble(), expected[i], 1e-9) << i;
    EXPECT_EQ(asked[0].queryItemValue("WIDTH"), "400");
    EXPECT_EQ(asked[0].queryItemValue("HEIGHT"), "300");
}

TEST_F(PictureServerRasterTest, AMapWithoutAnglesAsksForTheFixedArea)
{
    struct Case {
        const char *name;
        int baseKind, baseUnit, transformedKind;
    };
    const Case cases[] = {
        {"plain metres", CS_CARTESIAN, 4, CS_CARTESIAN},
        {"metres with an angular system but no projection loaded", CS_CARTESIAN, 4, CS_SPHERIC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProjectionTag &t = rec.displayView->projection;
        t.baseKind = c.baseKind;
        t.baseUnit = c.baseUnit;
        t.transformedKind = c.transformedKind;
        t.transformedUnit = 8;
        const size_t before = server.requests().size();
        const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
        ASSERT_EQ(draw(h), 1);
        ASSERT_TRUE(loaded(h));
        EXPECT_EQ(bound(h), clientMap());
        const std::vector<QUrlQuery> all = server.requests();
        ASSERT_GE(all.size(), before);
        ExpectFixedArea({all.begin() + std::ptrdiff_t(before), all.end()});
        EXPECT_TRUE(isColour(surface().pixel(200, 150), qRgb(0, 0, 255)));
        // The same view keeps the picture.
        draw(h);
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

// A job (a print, an exported image) draws the raster in its own view, which
// the raster's rectangle then holds: when the job ends the rectangle is the
// screen's view again and the job's picture goes, so that the screen's next
// paint, partial ones too, draws it and fetches the screen's picture.
TEST_F(PictureServerRasterTest, AfterAJobInAnotherViewTheRasterFollowsTheScreenAgain)
{
    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    ASSERT_EQ(draw(h), 1);
    ASSERT_EQ(bound(h), clientMap());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(RastersFollowScreenView(window), 0) << "already in the screen's view";
    EXPECT_TRUE(loaded(h));

    PresentationManager *screen = rec.displayView;
    PresentationManager job{};
    PM_Copy(&job, screen);
    job.worldRect = {200000, 200000, 240000, 230000};
    rec.displayView = &job;
    draw(h, 0, 1);
    rec.displayView = screen;
    PM_Destructor(&job);
    ASSERT_EQ(server.requests().size(), 2u);
    ASSERT_NE(bound(h), clientMap()) << "the job's view";

    EXPECT_EQ(RastersFollowScreenView(window), 1);
    EXPECT_EQ(bound(h), clientMap());
    EXPECT_FALSE(loaded(h)) << "the job's picture";
    EXPECT_EQ(RastersFollowScreenView(window), 0);
    ASSERT_EQ(draw(h), 1);
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(loaded(h));
    EXPECT_EQ(bound(h), clientMap());
    const QStringList box = server.requests()[2].queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[0].toDouble(), 0.0, 1e-4) << "the screen's picture";
}

// On paper the picture covers the job's whole view, the sheet, in the
// sheet's pixels, as off the screen: not the window's client area seen
// through the job's view, which is a corner of the sheet.
TEST_F(PictureServerRasterTest, OnPaperThePictureCoversTheWholeSheet)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    FakePrinter printer;
    printer.device = "Sheet";
    printer.port = (out.path() + "/sheet.pdf").toStdString();
    printer.paperCodes = {9};
    printer.paperNames = {"A4"};
    printer.paperSizes = {{2100, 2970}};
    SetFakePrinters(std::vector<FakePrinter>{printer});
    const HDC dc = CreateDCA("fake", "Sheet", nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    DOCINFOA info{sizeof(DOCINFOA), "sheet", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);

    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    PresentationManager *screen = rec.displayView;
    PresentationManager job{};
    PM_Copy(&job, screen);
    job.displayRect = {0, 0, 1240, 1754};
    job.worldRect = {0, 0, 124000, 175400}; // 100 units to the sheet's pixel
    job.scale = 0.01;
    job.inverseScale = 100;
    rec.displayView = &job;
    GraphDispl a{};
    const int drawn = RasterObjectDisplay(0, window, dc, h, RASTER_MODE_FRAME_PASS, &a);
    MAP_COORDRECT sheet{};
    PM_WorldToMapRect(&job, &job.worldRect, &sheet);
    const MAP_COORDRECT during = bound(h);
    rec.displayView = screen;
    PM_Destructor(&job);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    SetFakePrinters(std::nullopt);

    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(during, sheet);
    ASSERT_EQ(server.requests().size(), 1u);
    const QUrlQuery asked = server.requests()[0];
    EXPECT_EQ(asked.queryItemValue("WIDTH"), "1240");
    EXPECT_EQ(asked.queryItemValue("HEIGHT"), "1754");
    const QStringList box = asked.queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[0].toDouble(), 0.0, 1e-4);
    EXPECT_NEAR(box[1].toDouble(), 0.0, 1e-4);
    EXPECT_NEAR(box[2].toDouble(), 124000 / 36000.0, 1e-4);
    EXPECT_NEAR(box[3].toDouble(), 175400 / 36000.0, 1e-4);
}

// A drawing thread does not change the store nor tell the window's owner:
// the raster's new bounds wait for the window's own thread.
TEST_F(PictureServerRasterTest, BoundsSetByADrawingOnAnotherThreadAreQueuedForTheWindowsThread)
{
    rec.displayView->projection.baseKind = CS_CARTESIAN;
    rec.displayView->projection.baseUnit = 4;
    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    const MAP_COORDRECT before = bound(h);
    ASSERT_NE(before, clientMap());
    int result = 0;
    std::thread drawing([&] { result = draw(h); });
    drawing.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bound(h), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(bound(h), clientMap());
}

// A map in metres of a grid: the view's corners go through the window's
// projection, and the picture is asked for in degrees.
TEST_F(PictureServerRasterTest, AProjectedMapAsksForItsViewInDegrees)
{
    ASSERT_EQ(m_RegValueSet("Projections", "tm", "tm.so"), 1);
    ProjectionTag &t = rec.displayView->projection;
    ASSERT_EQ(ProjMan_LoadProjection("tm.so", &t), 1);
    t.baseKind = CS_CARTESIAN;
    t.baseUnit = 4; // metres of the grid
    t.baseDatum = 0;
    t.transformedKind = CS_SPHERIC;
    t.transformedUnit = 8; // thousandths of a second
    t.transformedDatum = 0;
    ProjMan_UpdateScales(&t, ProjMan_SetBackwardAndForwardFunctions(&t));
    ASSERT_EQ(t.StringBasedSetup(t.hInstanceData, "UTM 33N"), 1);
    // The view shows 15 E 50 N and a little more: 40000 x 30000 thousandths
    // of a second.
    setView({54000000, 180000000, 54040000, 180030000}, 0.01);

    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    ASSERT_EQ(draw(h), 1);
    ASSERT_TRUE(loaded(h));
    EXPECT_EQ(bound(h), clientMap());
    EXPECT_GT(bound(h).x1, 400000); // grid metres, not degrees
    ASSERT_EQ(server.requests().size(), 1u);
    const QStringList box = server.requests()[0].queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[0].toDouble(), 15.0, 1e-4);
    EXPECT_NEAR(box[1].toDouble(), 50.0, 1e-4);
    EXPECT_NEAR(box[2].toDouble(), 15.0 + 40000 / 3600000.0, 1e-4);
    EXPECT_NEAR(box[3].toDouble(), 50.0 + 30000 / 3600000.0, 1e-4);
}

TEST_F(BuiltPictureServerModuleTest, ThePictureIsFetchedAnewAfterAZoom)
{
    if (!QFile::exists(QString(MAP_MODULES_DIR) + "/wms.cnv"))
        GTEST_SKIP() << "this build makes no wms.cnv";
    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    ASSERT_EQ(draw(h), 1);
    ASSERT_TRUE(loaded(h));
    EXPECT_EQ(bound(h), clientMap());
    EXPECT_TRUE(isColour(surface().pixel(200, 150), qRgb(0, 0, 255)));
    draw(h);
    EXPECT_EQ(server.requests().size(), 1u);
    setView({10000, 10000, 30000, 25000}, 0.02);
    draw(h);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(bound(h), clientMap());
    EXPECT_TRUE(loaded(h));
    // Each request asks for the view it was made for.
    const std::vector<QUrlQuery> asked = server.requests();
    ASSERT_EQ(asked.size(), 2u);
    for (const QUrlQuery &q : asked) {
        EXPECT_EQ(q.queryItemValue("BBOX").split(',').size(), 4) << q.toString().toStdString();
        EXPECT_GT(q.queryItemValue("WIDTH").toInt(), 0);
        EXPECT_GT(q.queryItemValue("HEIGHT").toInt(), 0);
        EXPECT_EQ(q.queryItemValue("LAYERS"), "test") << "the stored parameters are kept";
    }
    EXPECT_NE(asked[0].queryItemValue("BBOX"), asked[1].queryItemValue("BBOX"));
}

// The built module asks a plain-metres map's picture for the fixed area too,
// in place of the bounds the stored address held.
TEST_F(BuiltPictureServerModuleTest, AMapInPlainMetresAsksForTheFixedArea)
{
    if (!QFile::exists(QString(MAP_MODULES_DIR) + "/wms.cnv"))
        GTEST_SKIP() << "this build makes no wms.cnv";
    rec.displayView->projection.baseKind = CS_CARTESIAN;
    rec.displayView->projection.baseUnit = 4;
    const OBJHANDLE h = makeRaster(server.base(), "WMS", {0, 0, 1, 1});
    ASSERT_EQ(draw(h), 1);
    ASSERT_TRUE(loaded(h));
    EXPECT_EQ(bound(h), clientMap());
    ExpectFixedArea(server.requests());
    EXPECT_EQ(server.requests()[0].queryItemValue("LAYERS"), "test") << "the stored parameters are kept";
    EXPECT_TRUE(isColour(surface().pixel(200, 150), qRgb(0, 0, 255)));
}

// The built "wms.cnv" over HTTPS: a server with a certificate of its own,
// trusted through MAP_CA_FILE, serves the picture the drawing shows.
TEST_F(BuiltPictureServerModuleTest, ThePictureComesOverHttps)
{
    if (!QFile::exists(QString(MAP_MODULES_DIR) + "/wms.cnv"))
        GTEST_SKIP() << "this build makes no wms.cnv";
    QTemporaryDir folder;
    QString certificate, key;
    ASSERT_TRUE(folder.isValid() && HttpTestServer::MakeCertificate(folder.path(), &certificate, &key));
    HttpTestServer::Options options;
    options.certificate = certificate;
    options.key = key;
    options.colour = QStringLiteral("FF8000");
    HttpTestServer secure(options);
    ASSERT_TRUE(secure.Running());
    setenv("MAP_CA_FILE", certificate.toLocal8Bit().constData(), 1);
    const OBJHANDLE h = makeRaster(secure.Url("/wms?LAYERS=test&FORMAT=image/png"), "WMS", {0, 0, 1, 1});
    const int drawn = draw(h);
    unsetenv("MAP_CA_FILE");
    ASSERT_EQ(drawn, 1);
    ASSERT_TRUE(loaded(h));
    EXPECT_TRUE(isColour(surface().pixel(200, 150), qRgb(0xFF, 0x80, 0x00)));
    const QStringList asked = secure.Requests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("WIDTH=400"))) << asked[0].toStdString();
}

} // namespace
