// The control on a real X display: a host program, started here under
// Xvfb, creates it by ProgID, opens a document, zooms and finds the map on
// the X screen equal to the engine's own paint of the view.
#include "control_fixture.h"
#include "tests/support/temp_settings.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_file.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "engine/kernel/references.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/grid_block.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/editing/window_level/window_layers.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>

extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

// What a host run under its own Xvfb display printed, and how it ended.
struct HostRun {
    bool ended = false;     // within the guard
    bool succeeded = false; // ended normally with code 0
    std::string output;
};

// Runs a host program under its own Xvfb display with these arguments until
// it ends.
HostRun RunHost(const QString &xvfb, const QString &program, const QStringList &arguments)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // the X display, not offscreen
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(xvfb, QStringList{"-a", "-s", "-screen 0 800x600x24 -noreset", program} + arguments);
    HostRun run;
    run.ended = host.waitForFinished(300000);
    run.output = QString::fromLocal8Bit(host.readAll()).toStdString();
    run.succeeded = run.ended && host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0;
    return run;
}

// Tests that start a host program under their own Xvfb display; skipped
// where xvfb-run is missing.
class HostTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (HasFatalFailure())
            return;
        xvfb = QStandardPaths::findExecutable("xvfb-run");
        if (xvfb.isEmpty())
            GTEST_SKIP() << "xvfb-run is missing (scripts/setup.sh installs it)";
    }
    QString xvfb;
};

// Pixels of the image that are not white.
int InkedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    return n;
}

TEST_F(HostTest, AHostUnderXvfbShowsTheEnginesPicture)
{
    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i)
        Polygon({{i * 70, i * 60}, {i * 70 + 300, i * 60}, {i * 70 + 150, i * 60 + 250}});
    Polyline({{0, 0}, {2800, 2400}});
    const QString document = dir.path() + "/host.mpd";
    ASSERT_EQ(MapSave(hwnd(), document.toLocal8Bit().constData()), 1);
    ASSERT_EQ(DllRegisterServer(), S_OK);

    const QString folder = QFileInfo(MAP_CONTROL_HOST).absolutePath();
    const QString screen = folder + "/control_host_screen.png";
    const QString engine = folder + "/control_host_engine.png";
    const HostRun host = RunHost(xvfb, MAP_CONTROL_HOST, {document, screen, engine});
    ASSERT_TRUE(host.ended) << "the host did not end";
    EXPECT_TRUE(host.succeeded) << host.output;
    EXPECT_TRUE(QFileInfo::exists(screen));
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// The legends' road in a host under Xvfb: the legend tool, a double click,
// the move tool, a KrtLegend through automation, and undoing the deletion
// of their presentation (the host checks each step).
TEST_F(HostTest, AHostUnderXvfbWorksLegends)
{
    QTemporaryDir dir;
    Polygon({{0, 0}, {3000, 0}, {3000, 2400}, {0, 2400}});
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_RANGES, "Classes");
    RangeHeader h{};
    h.decimals = 1;
    RangeInterval low{}, high{};
    low = {0, 10, RGB(200, 0, 0), kHatchSolid, {}, 0};
    high = {10, 20, RGB(0, 0, 200), kHatchSolid, {}, 0};
    ASSERT_TRUE(RangeBlockWrite(kernel, d, h, {low, high}));
    InsertRefInPos(kernel, GetRootOBJect(hwnd(), CLASS_PRESLIST), REF_PRES_DESCR, d, -1, -1);
    OBJHANDLE layer = 0; // where legends go
    ASSERT_EQ(map_layer_Create(editing(), &layer, nullptr, 0, -1, "Pres_Layer", 0, -1, 0, 1, 3, 0, 1), 1);
    const QString document = dir.path() + "/legends.mpd";
    ASSERT_EQ(MapSave(hwnd(), document.toLocal8Bit().constData()), 1);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const HostRun host = RunHost(xvfb, MAP_CONTROL_HOST, {"--legends", document});
    ASSERT_TRUE(host.ended) << "the host did not end";
    EXPECT_TRUE(host.succeeded) << host.output;
    EXPECT_NE(host.output.find("legends: 0 failed"), std::string::npos) << host.output;
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// The grid's road in a host under Xvfb: clipboard samples from xclip, the
// presentation command to the grid kind, the progress window, and then the
// screen showing the grid as the engine paints it.
TEST_F(HostTest, AHostUnderXvfbMakesAGridFromClipboardSamples)
{
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xclip is missing (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    Polygon({{0, 0}, {1400, 0}, {1400, 2400}, {0, 2400}});
    Polygon({{1600, 0}, {3000, 0}, {3000, 2400}, {1600, 2400}});
    const QString document = dir.path() + "/grid.mpd";
    ASSERT_EQ(MapSave(hwnd(), document.toLocal8Bit().constData()), 1);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const HostRun host = RunHost(
        xvfb, MAP_CONTROL_HOST, {"--grid", document, dir.path() + "/screen.png", dir.path() + "/engine.png"});
    ASSERT_TRUE(host.ended) << "the host did not end";
    EXPECT_TRUE(host.succeeded) << host.output;
    // The grid's cells are on the screen (the default classes are shades of
    // grey): far more ink than the polygons' outlines, in several shades.
    const QImage screen(dir.path() + "/screen.png");
    ASSERT_FALSE(screen.isNull()) << host.output;
    std::set<QRgb> shades;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            shades.insert(screen.pixel(x, y) & 0xFFFFFFu);
    EXPECT_GT(InkedPixels(screen), screen.width() * screen.height() / 4) << host.output;
    EXPECT_GE(shades.size(), 4u) << host.output;
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// Each kind of presentation made here, saved, and shown by the host's
// control (its drawing thread) as the engine paints the reopened document.
TEST_F(HostTest, AHostUnderXvfbShowsEachKindOfPresentationAsTheEngine)
{
    QTemporaryDir dir;
    const char *ids[] = {"P0", "P1", "P2", "P3", "P4", "P5"};
    for (int i = 0; i < 6; ++i) {
        const int32_t x = 200 + (i % 3) * 800, y = 200 + (i / 3) * 1200;
        const OBJHANDLE h = Polygon({{x, y}, {x + 600, y}, {x + 600, y + 900}, {x, y + 900}});
        ASSERT_EQ(map_object_id_Set(editing(), h, ids[i], "", 0, 0, 0), 1);
    }
    ctl->StopDrawingThread();
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("P0\t300\t2\r\nP1\t100\t5\r\nP2\t60\t1\r\n"
                                          "P3\t10\t4\r\nP4\t20\t3\r\nP5\t40\t2\r\n"));
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    for (uint16_t kind : {PRES_DOTS, PRES_PIE, PRES_SYMBOLS, PRES_TEXT}) {
        const OBJHANDLE d = CreatePresDescr(kernel, PRES_NONE, "kind");
        const int columns = kind == PRES_PIE || kind == PRES_TEXT ? 2 : 1;
        for (int c = 0; c < columns; ++c)
            FillPresCol(kernel, CreatePresCol(kernel, d), c + 1, "v", 0, LINK_CLIPBOARD, "Clipboard", 0);
        ReDefPresentation(hwnd(), d, kind);
        if (kind == PRES_DOTS) {
            DotDensityBlock b;
            ASSERT_TRUE(PresBlockRead(kernel, d, PRES_DOTS, &b));
            b.colour = RGB(200, 0, 0);
            b.dotSize = 3;
            PresBlockWrite(kernel, d, PRES_DOTS, b);
        }
        // Sizes of about a hundred map units on the document's page, so that
        // pies, symbols and texts leave room for the dots.
        const int32_t pointsPer100 = std::max(
            1, int(std::lround(100.0 * 1000 / TextHeightToWindow(hwnd(), 1000, TEXT_UNITS_POINTS_TO_MAP))));
        if (kind == PRES_PIE) {
            PieBlock b;
            ASSERT_TRUE(PresBlockRead(kernel, d, PRES_PIE, &b));
            const double k = 100.0 /
                             FindUnitInfo(ctl->wndRes()->displayView->projection.transformedUnit)->factor *
                             PageZoomFactorGet(hwnd());
            b.rHi = 150 * k;
            b.rLo = 60 * k;
            PresBlockWrite(kernel, d, PRES_PIE, b);
        } else if (kind == PRES_SYMBOLS) {
            SymbolsBlock b;
            ASSERT_TRUE(PresBlockRead(kernel, d, PRES_SYMBOLS, &b));
            b.sizeMax = 2 * pointsPer100;
            b.sizeMin = pointsPer100;
            PresBlockWrite(kernel, d, PRES_SYMBOLS, b);
        } else if (kind == PRES_TEXT) {
            for (int c = 0; c < columns; ++c) {
                TextsColumnFont f;
                ASSERT_TRUE(TextsColumnFontRead(kernel, C_GetNth(kernel, d, c), &f));
                f.font.lfHeight = pointsPer100;
                TextsColumnFontWrite(kernel, C_GetNth(kernel, d, c), f);
            }
        }
        ASSERT_EQ(MakePresentation(hwnd(), d), 6) << kind;
    }
    const QString document = dir.path() + "/kinds.mpd";
    ASSERT_EQ(MapSave(hwnd(), document.toLocal8Bit().constData()), 1);
    ASSERT_EQ(DllRegisterServer(), S_OK);

    const QString folder = QFileInfo(MAP_CONTROL_HOST).absolutePath();
    const QString screen = folder + "/control_host_kinds_screen.png";
    const QString engine = folder + "/control_host_kinds_engine.png";
    const HostRun host = RunHost(xvfb, MAP_CONTROL_HOST, {document, screen, engine});
    ASSERT_TRUE(host.ended) << "the host did not end";
    EXPECT_TRUE(host.succeeded) << host.output;
    // The engine's picture holds the dots in their colour.
    const QImage picture(engine);
    ASSERT_FALSE(picture.isNull());
    int dots = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dots += picture.pixel(x, y) == qRgb(200, 0, 0);
    EXPECT_GT(dots, 100) << host.output;
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// Pixels of the image within a tolerance of the colour.
int PixelsNear(const QImage &image, QRgb colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                 std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                 std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    return n;
}

// A host as the editor is one, linking only the platform library, makes
// each kind of presentation through automation under Xvfb; its screens,
// its read-back lines and the documents it saved are checked here.
TEST_F(HostTest, AnEditorLikeHostMakesEachKindThroughAutomation)
{
    QTemporaryDir dir;
    const char *ids[] = {"A1", "A2", "A3", "A4"};
    for (int i = 0; i < 4; ++i) {
        const int32_t x = i * 1500;
        const OBJHANDLE h = Polygon({{x, 0}, {x + 1000, 0}, {x + 1000, 1000}, {x, 1000}});
        ASSERT_EQ(map_object_id_Set(editing(), h, ids[i], "", 0, 0, 0), 1);
    }
    const QString document = dir.path() + "/squares.mpd";
    ASSERT_EQ(MapSave(hwnd(), document.toLocal8Bit().constData()), 1);
    // Pies of a few hundred map units and texts and symbols of about 250 on
    // the document's page.
    const double centimetresPerUnit =
        1.0 / FindUnitInfo(ctl->wndRes()->displayView->projection.transformedUnit)->factor *
        PageZoomFactorGet(hwnd());
    const int points = std::max(
        1, int(std::lround(250.0 * 1000 / TextHeightToWindow(hwnd(), 1000, TEXT_UNITS_POINTS_TO_MAP))));
    // The host's attribute sets go to a file of this test.
    const TempAttributeFolder attributes;
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const HostRun host = RunHost(xvfb, MAP_PRESENTATION_HOST,
                                 {document, dir.path(), QString::number(40000 * centimetresPerUnit),
                                  QString::number(20000 * centimetresPerUnit), QString::number(points)});
    ASSERT_TRUE(host.ended) << "the host did not end";
    const std::string &output = host.output;
    EXPECT_TRUE(host.succeeded) << output;
    EXPECT_NE(output.find("presentations: 0 failed"), std::string::npos) << output;
    EXPECT_EQ(DllUnregisterServer(), S_OK);

    // What each kind shows, in its own colours, and what is left once undone.
    auto shot = [&](const std::string &name) {
        return QImage(dir.path() + "/" + QString::fromStdString(name));
    };
    struct Shows {
        int kind;
        std::vector<QRgb> colours;
        int least; // pixels of each colour
    };
    const Shows shows[] = {
        {2, {qRgb(220, 0, 0)}, 100},
        {3, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)}, 1000},
        {4, {qRgb(0, 0, 200), qRgb(0, 160, 0)}, 100},
        {5, {qRgb(200, 0, 200)}, 30},
        {6, {qRgb(0, 150, 0)}, 20},
        // The grid's cells take the classes of the only attribute set, its
        // default.
        {7, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)}, 1000},
    };
    for (const Shows &s : shows) {
        SCOPED_TRACE(s.kind);
        const QImage made = shot("kind_" + std::to_string(s.kind) + ".png");
        const QImage undone = shot("kind_" + std::to_string(s.kind) + "_undone.png");
        ASSERT_FALSE(made.isNull()) << output;
        ASSERT_FALSE(undone.isNull()) << output;
        for (QRgb c : s.colours) {
            EXPECT_GE(PixelsNear(made, c), s.least) << std::hex << c;
            EXPECT_EQ(PixelsNear(undone, c), 0) << std::hex << c;
        }
    }
    // Each kind's legend adds its ink to the map.
    for (int kind = 2; kind <= 7; ++kind)
        EXPECT_GT(InkedPixels(shot("kind_" + std::to_string(kind) + "_legend.png")),
                  InkedPixels(shot("kind_" + std::to_string(kind) + "_back.png")) + 100)
            << kind;
    // The dots written back blue.
    const QImage blue = shot("kind_2_back.png");
    EXPECT_GE(PixelsNear(blue, qRgb(0, 0, 220)), 100);
    EXPECT_EQ(PixelsNear(blue, qRgb(220, 0, 0)), 0);
    // The read-back tables.
    for (const char *line :
         {"read 2 Type=2 Name=Kind 2 Color=14417920 ", "DotSize=3 DotValue=0.1 ", "Columns=ID:0,Pop:3\n",
          "read 3 Type=3 Name=Kind 3 ", "read 4 Type=4 ", "Columns=ID:0,Men:3,Women:3\n",
          "read 5 Type=5 Name=Kind 5 Color=13107400 ", "Symbol=110 ", "read 6 Type=6 ",
          "Columns=ID:0,Name:3\n", "read 7 Type=7 ", "Columns=ID:0,Value:3\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;

    // The documents saved after writing back hold the written settings.
    EXPECT_EQ(Call("Open", {VariantFromString((dir.path() + "/kind_2.mpd").toStdString())}).lVal, 1);
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    OBJHANDLE d = P_GetNth(kernel, GetRootOBJect(hwnd(), CLASS_PRESLIST), 0);
    DotDensityBlock dots{};
    ASSERT_TRUE(PresBlockRead(kernel, d, PRES_DOTS, &dots));
    EXPECT_EQ(dots.colour, RGB(0, 0, 220));
    EXPECT_EQ(dots.dotSize, 3);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, d, REF_PRES_RESULT), 4u);
    EXPECT_EQ(Call("Open", {VariantFromString((dir.path() + "/kind_7.mpd").toStdString())}).lVal, 1);
    kernel = ctl->wndRes()->kernel;
    d = P_GetNth(kernel, GetRootOBJect(hwnd(), CLASS_PRESLIST), 0);
    GridTypeBlock g{};
    ASSERT_TRUE(GridBlockRead(kernel, d, &g));
    const std::string gridLine = "Min=" + std::to_string(g.columns) + " Max=" + std::to_string(g.rows) + " ";
    const size_t at = output.find("read 7 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(output.substr(at, output.find('\n', at) - at).find(gridLine), std::string::npos) << gridLine;
    std::vector<double> values;
    ASSERT_TRUE(GridStoredValues(kernel, d, &values, nullptr));
    EXPECT_EQ(values.size(), size_t(g.columns) * size_t(g.rows));
}

} // namespace
