// The grid-line, raster relocation and viewer tools on a map of the real
// control: grid plans, the grid layers as one step, the selection file and
// the web link at the launch hook, KML pasted as one step, and a raster
// pointed at its moved file.
#include "tests/editor/exchange/exchange_fixture.h"

#include "tests/editor/shell/map/page_fixture.h"
#include "tests/editor/shell/support/message_hook.h"
#include "tests/editor/shell/support/scoped_variable.h"
#include "tests/editor/shell/tools/tools_fixture.h"

#include "editor/tools/grid_web_tools.h"
#include "editor/exchange/kml_file.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/shell_routines.h"

#include "platform/file_dialog.h"

#include <QClipboard>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int32_t kOSGB = 61;

TEST(GridPlan, SnapsOutwardInSixtyFourBitsAndCountsTheLines)
{
    struct Case {
        TBounds view;
        bool fits;
        int64_t minX, minY, maxX, maxY, lines;
    };
    const Case cases[] = {
        // 1 km lines at x 100000 to 400000 and y 600000 to 900000; 100 m
        // lines every 10000 over the same area.
        {{{125000, 655000}, {347500, 872500}}, true, 100000, 600000, 400000, 900000, 4 + 4 + 31 + 31},
        {{{-150000, -50}, {-100000, 50}}, true, -200000, -100000, -100000, 100000, 2 + 3 + 11 + 21},
        {{{100000, 100000}, {100000, 100000}}, true, 100000, 100000, 100000, 100000, 4},
        {{{INT32_MAX - 5, 0}, {INT32_MAX, 10}}, false, 0, 0, 0, 0, 0},
        {{{INT32_MIN, 0}, {INT32_MIN + 5, 10}}, false, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const std::optional<TGridPlan> plan = TOSGridTool::Plan(c.view);
        ASSERT_EQ(plan.has_value(), c.fits) << c.view.Min.x;
        if (!plan)
            continue;
        EXPECT_EQ(plan->MinX, c.minX);
        EXPECT_EQ(plan->MinY, c.minY);
        EXPECT_EQ(plan->MaxX, c.maxX);
        EXPECT_EQ(plan->MaxY, c.maxY);
        EXPECT_EQ(plan->Lines, c.lines) << c.view.Min.x;
    }
    // A country-wide view asks for far too many.
    EXPECT_GT(TOSGridTool::Plan({{0, 0}, {70000000, 130000000}})->Lines, TOSGridTool::kMaxLines);
}

TEST(WebViewers, FragmentsAndClipboardKML)
{
    EXPECT_EQ(TGoogleMapTool::Fragment(51.5, -0.12), "#51.500000,-0.120000");
    EXPECT_EQ(TGoogleMapTool::Fragment(-33.25, 151.0), "#-33.250000,151.000000");
    // An exact half of the sixth decimal (1/128 and 3/128) goes to the even
    // neighbour, as in every fixed number the editor writes.
    EXPECT_EQ(TGoogleMapTool::Fragment(0.0078125, -0.0234375), "#0.007812,-0.023438");
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    EXPECT_TRUE(TGooglePasteTool::IsKMLText(decl + "<kml xmlns=\"x\"><Document/></kml>"));
    EXPECT_TRUE(
        TGooglePasteTool::IsKMLText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"x\">"));
    EXPECT_FALSE(TGooglePasteTool::IsKMLText("<kml xmlns=\"x\"><Document/></kml>" + std::string(40, ' ')));
    EXPECT_FALSE(TGooglePasteTool::IsKMLText(decl + "<kml"));
    EXPECT_FALSE(TGooglePasteTool::IsKMLText(""));
}

// The window of characters 39 to 47 counts characters: accented letters
// (two bytes each) ahead of the root element neither push it out of the
// window nor pull an earlier one into it.
TEST(WebViewers, ClipboardKMLCountsCharactersNotBytes)
{
    const std::string e = "\xC3\xA9"; // e acute, two bytes
    struct Case {
        std::string text;
        bool kml;
    };
    const Case cases[] = {
        // A byte-order mark, the declaration and CR LF: "<kml " at
        // characters 42 to 46 (bytes 44 to 48).
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"x\"><Document/></kml>",
         true},
        // A comment of 36 characters, six of them accented, then CR LF:
        // "<kml " at characters 39 to 43 (bytes 45 to 49).
        {"<!-- Caf" + e + " " + e + e + e + e + e +
             " route, Dyfed ... -->\r\n<kml xmlns=\"x\"><Document/></kml>",
         true},
        // A comment of 30 characters, eight accented: "<kml " at characters
        // 32 to 36, before the window (bytes 40 to 44, inside it).
        {"<!-- " + e + e + e + e + e + e + e + e + " ............ -->\n<kml xmlns=\"x\"><Document/></kml>",
         false},
        // A declaration line ending in a comment with accents, 40
        // characters: "<kml " at characters 43 to 47 (bytes 46 to 50).
        {"<?xml version=\"1.0\"?><!-- N\xC3\xAEmes, " + e + "t" + e + " -->\r\n<kml xmlns=\"x\"></kml>",
         true},
        // 46 characters in 48 bytes are too few.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml " + e + e, false},
    };
    for (const Case &c : cases) {
        // The sizes the cases are built on.
        ASSERT_GT(c.text.size(), size_t(47)) << c.text;
        EXPECT_EQ(TGooglePasteTool::IsKMLText(c.text), c.kml) << c.text;
    }
}

class GridWebTools : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (IsSkipped())
            return;
        if (IsFake())
            GTEST_SKIP() << "the tools are checked on the real control";
        map->SetGridSystem(kOSGB);
        old = SetShellLaunchHook([this](const ShellLaunch &l) {
            launches.push_back(l.arguments.empty() ? l.program : l.arguments.back());
            return true;
        });
    }
    void TearDown() override
    {
        SetShellLaunchHook(old);
        ToolsTest::TearDown();
    }
    template <class Tool>
    Tool &Find(uint8_t id)
    {
        return dynamic_cast<Tool &>(*mgr->FindTool(id));
    }
    int32_t ObjectsOn(const std::string &layer) const
    {
        const IKrtObject l = map->GetLayerByName(layer);
        return l ? map->GetLayerObjects(l).Count() : -1;
    }

    ShellLaunchHook old;
    std::vector<std::string> launches;
};

TEST_P(GridWebTools, GridLinesAreTwoLayersInOneStep)
{
    MessageRecorder answers(IDNO);
    TOSGridTool &tool = Find<TOSGridTool>(kOSGridToolId);
    const IKrtObject furniture = map->NewGroup();
    {
        const IKrtGroup g = furniture.Group();
        g.PutName("Map Furniture");
        furniture.PutGroup(g);
        map->GetRootGroup().Group().Objects().Add(furniture.Group());
    }
    const int32_t layers = map->Control().MapLayers().Count();
    ASSERT_TRUE(tool.DrawGrid({{125000, 655000}, {347500, 872500}}));
    EXPECT_EQ(ObjectsOn("1km Grid Lines"), 8);
    EXPECT_EQ(ObjectsOn("100m Grid Lines"), 62);
    // Thin lines in the layers' own colours, both layers in the furniture.
    const std::pair<const char *, int32_t> styles[] = {{"1km Grid Lines", 0xC08000},
                                                       {"100m Grid Lines", 0xC0C0C0}};
    for (const auto &[name, colour] : styles) {
        const IKrtObject layer = map->GetLayerByName(name);
        ASSERT_TRUE(layer) << name;
        const IKrtLineStyle line = layer.Layer().LineStyle();
        EXPECT_EQ(line.Color(), colour) << name;
        EXPECT_EQ(line.Style(), 0) << name;
        EXPECT_EQ(line.Width(), 1) << name;
        EXPECT_FALSE(line.WidthInUnits()) << name;
        EXPECT_GE(layer.Layer().Number(), 100) << name;
        EXPECT_EQ(layer.Layer().Theme().Name(), "Map Furniture") << name;
    }
    // The kilometre lines span the view snapped outward to whole kilometres.
    using Ends = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<Ends> drawn, wanted;
    TMapEnumerator kilometres(map->GetLayerObjects(map->GetLayerByName("1km Grid Lines")));
    while (const IKrtObject o = kilometres.Next()) {
        const TPoly poly = PolyOf(o);
        EXPECT_TRUE(o.Poly().IsPolyline());
        Ends ends;
        for (const TPoint &p : poly.Points.Items())
            ends.emplace_back(p.x, p.y);
        drawn.push_back(ends);
    }
    for (int32_t x = 100000; x <= 400000; x += 100000)
        wanted.push_back({{x, 600000}, {x, 900000}});
    for (int32_t y = 600000; y <= 900000; y += 100000)
        wanted.push_back({{100000, y}, {400000, y}});
    std::sort(drawn.begin(), drawn.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(drawn, wanted);
    EXPECT_EQ(map->NextUndoCode, TOSGridTool::kUndoCode);
    // A second use adds two more layers.
    ASSERT_TRUE(tool.DrawGrid({{125000, 655000}, {347500, 872500}}));
    EXPECT_EQ(map->Control().MapLayers().Count(), layers + 4);
    map->SetCommand(mCmdUndo);
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(map->Control().MapLayers().Count(), layers);

    // A view too large changes nothing and says so.
    const int32_t objects = map->Control().MapObjects().Count();
    EXPECT_FALSE(tool.DrawGrid({{0, 0}, {70000000, 130000000}}));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("too large for grid lines"), std::string::npos);
    EXPECT_EQ(map->Control().MapObjects().Count(), objects);
    EXPECT_EQ(map->Control().MapLayers().Count(), layers);
}

TEST_P(GridWebTools, SelectionGoesToTheViewersThroughTheLaunchHook)
{
    MessageRecorder answers(IDNO);
    // A square centred on 51.5 N, 0.12 W, and a text.
    TGeoLib geo;
    double e = 0, n = 0;
    ASSERT_TRUE(geo.LatLonToGrid(kOSGB, -0.12, 51.5, e, n));
    const int32_t cx = int32_t(std::lround(e * 100)), cy = int32_t(std::lround(n * 100));
    Poly({{cx - 1000, cy - 1000}, {cx + 1000, cy - 1000}, {cx + 1000, cy + 1000}, {cx - 1000, cy + 1000}},
         false)
        .PutIsSelected(true);
    const IKrtObject label = map->NewText("Fish & Chips \xA3"
                                          "5",
                                          cx, cy, nullptr, map->GetActiveLayer());
    label.PutIsSelected(true);
    map->UpdateSelectionTypes();

    bool owned = false;
    EXPECT_TRUE(mgr->FindTool(kGlobeViewerToolId)->GetState(kGlobeViewerToolId, owned));
    mgr->ToolClick(nullptr, kGlobeViewerToolId);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], TGoogleEarthTool::SelectionFileName());
    EXPECT_EQ(RunTool({"xmllint", "--noout", launches[0]}), "");
    TKMLFile kml;
    ASSERT_TRUE(kml.LoadFromFile(launches[0])) << kml.Root.Error;
    const std::string text = ReadFile(launches[0]);
    EXPECT_NE(text.find("<name>Fish &amp; Chips \xC2\xA3"
                        "5</name>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<name>Polygon 2</name>"), std::string::npos) << text;

    // The web link goes to the square's centre alone; without the link
    // page's address: a message and no launch.
    label.PutIsSelected(false);
    map->UpdateSelectionTypes();
    mgr->ToolClick(nullptr, kWebMapToolId);
    EXPECT_EQ(launches.size(), 1u);
    ASSERT_FALSE(answers.texts.empty());
    EXPECT_NE(answers.texts.back().find(TGoogleMapTool::kLinkValue), std::string::npos);
    Global().AppKey().WriteString(TGoogleMapTool::kLinkValue, "https://support.example/orvane/map.html");
    mgr->ToolClick(nullptr, kWebMapToolId);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1], "https://support.example/orvane/map.html#51.500000,-0.120000");
}

// Selected objects too far from the map's grid for latitude and longitude
// have no placemark: the user is told how many were left out of the file,
// and the viewer is still given the rest.
TEST_P(GridWebTools, SelectedObjectsWithoutLatitudeAndLongitudeAreLeftOutAndTold)
{
    // 9,000 km east of the grid's origin: beyond its projection.
    for (int k = 0; k < 2; ++k)
        Poly({{900000000, 20000000}, {900010000, 20000000}, {900010000, 20005000}}, false)
            .PutIsSelected(true);
    Poly({{50000000, 20000000}, {50010000, 20000000}, {50010000, 20005000}}, false).PutIsSelected(true);
    map->UpdateSelectionTypes();
    MessageRecorder answers(IDOK);
    mgr->ToolClick(nullptr, kGlobeViewerToolId);
    ASSERT_EQ(launches.size(), 1u);
    ASSERT_EQ(answers.texts.size(), 1u);
    const std::string told = "2 objects lie too far from the area of " + TGeoLib::GridShortName(kOSGB);
    EXPECT_EQ(answers.texts[0].rfind(told, 0), 0u) << answers.texts[0];
    EXPECT_NE(answers.texts[0].find("left out of " + TGoogleEarthTool::SelectionFileName() + "."),
              std::string::npos)
        << answers.texts[0];
    const std::string text = ReadFile(launches[0]);
    size_t placemarks = 0;
    for (size_t at = text.find("<Placemark"); at != std::string::npos; at = text.find("<Placemark", at + 1))
        ++placemarks;
    EXPECT_EQ(placemarks, 1u) << text;
}

TEST_P(GridWebTools, PastedKMLIsOneStepAndBadTextChangesNothing)
{
    MessageRecorder answers(IDNO);
    TGooglePasteTool &tool = Find<TGooglePasteTool>(kPasteKMLToolId);
    const std::string kml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
        "<Placemark><LineString><coordinates>-0.12,51.5 -0.121,51.501</coordinates>"
        "</LineString></Placemark></kml>";
    const int32_t before = map->Control().MapObjects().Count();
    // From the clipboard, as the Edit menu's item does.
    QGuiApplication::clipboard()->setText(QString::fromStdString(kml));
    EXPECT_TRUE(TGooglePasteTool::ClipboardHasKML());
    EXPECT_TRUE(mgr->GetState(kPasteKMLToolId));
    mgr->ToolClick(nullptr, kPasteKMLToolId);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    EXPECT_EQ(map->Control().MapObjects().Count(), before + 1);
    // Other text on the clipboard: told once, nothing pasted.
    QGuiApplication::clipboard()->setText("<kml xmlns=\"x\"><Document/></kml>" + QString(40, u' '));
    EXPECT_FALSE(TGooglePasteTool::ClipboardHasKML());
    mgr->ToolClick(nullptr, kPasteKMLToolId);
    EXPECT_EQ(answers.texts, std::vector<std::string>{"No KML data was found on the Clipboard."});
    EXPECT_EQ(map->Control().MapObjects().Count(), before + 1);
    answers.texts.clear();
    ASSERT_TRUE(tool.Paste(kml)) << (answers.texts.empty() ? "" : answers.texts[0]);
    EXPECT_EQ(map->Control().MapObjects().Count(), before + 2);
    EXPECT_EQ(map->NextUndoCode, TGooglePasteTool::kUndoCode);

    const int32_t after = map->Control().MapObjects().Count();
    const std::string padding(TGooglePasteTool::kBufferBytes - 1 - kml.size(), ' ');
    struct Case {
        std::string text;
        const char *message;
    };
    const Case cases[] = {
        {kml.substr(0, kml.size() - 6) + padding + "</kml>", "overfilled the buffer"}, // 262,143 characters
        {"<kml>" + std::string(60, ' '), "No KML data was found"},
        {kml.substr(0, kml.find("</coordinates>")) +
             " -0.122,5x.502</coordinates></LineString></Placemark></kml>",
         "could not be pasted"},
        {kml.substr(0, kml.find("<Placemark")) + "<Placemark>", "could not be read"},
        // A place marked by a point alone (as the globe viewer copies
        // one): nothing to draw, and the user is told why.
        {kml.substr(0, kml.find("<Placemark")) +
             "<Placemark><Point><coordinates>-0.12,51.5</coordinates></Point></Placemark></kml>",
         "holds no line or polygon to paste"},
    };
    ASSERT_EQ(cases[0].text.size(), TGooglePasteTool::kBufferBytes - 1);
    const auto steps = [&] { return IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    auto expectRefused = [&](const std::string &text, const char *message) {
        answers.texts.clear();
        const int32_t stepsBefore = steps();
        EXPECT_FALSE(tool.Paste(text)) << message;
        EXPECT_EQ(steps(), stepsBefore) << message;
        ASSERT_EQ(answers.texts.size(), 1u) << message;
        EXPECT_NE(answers.texts[0].find(message), std::string::npos) << answers.texts[0];
        EXPECT_EQ(map->Control().MapObjects().Count(), after) << message;
        EXPECT_EQ(map->NextUndoCode, TGooglePasteTool::kUndoCode);
    };
    for (const Case &c : cases)
        expectRefused(c.text, c.message);

    // The buffer counts characters: 262,142 of them fill it, also when two
    // of them (outside the 16-bit range) take two UTF-16 units each.
    {
        const std::string named = kml.substr(0, kml.find("<LineString>")) +
                                  "<name>\xF0\x9F\x97\xBA\xF0\x9F\x97\xBA</name>" +
                                  kml.substr(kml.find("<LineString>"));
        const size_t characters = QString::fromStdString(named).toStdU32String().size();
        const std::string full = named.substr(0, named.size() - 6) +
                                 std::string(TGooglePasteTool::kBufferBytes - 2 - characters, ' ') + "</kml>";
        ASSERT_EQ(QString::fromStdString(full).size(), qsizetype(TGooglePasteTool::kBufferBytes));
        answers.texts.clear();
        EXPECT_TRUE(tool.Paste(full)) << (answers.texts.empty() ? "" : answers.texts[0]);
        EXPECT_EQ(map->Control().MapObjects().Count(), after + 1);
        map->SetCommand(mCmdUndo);
        EXPECT_EQ(map->Control().MapObjects().Count(), after);
    }

    // A scratch file that cannot be written is told, and nothing is read
    // back from its place.
    const QString scratch = QString::fromStdString(PathJoin(Global().LocalDataFolder(), "Scratch.kml"));
    QDir(scratch).removeRecursively();
    QFile::remove(scratch);
    ASSERT_TRUE(QDir().mkpath(scratch));
    expectRefused(kml, "could not be written to the file");
    EXPECT_NE(answers.texts[0].find("Scratch.kml"), std::string::npos) << answers.texts[0];
    ASSERT_TRUE(QDir(scratch).removeRecursively());

    // The box names the file in the box's own code page, also where the
    // local data folder's name is not plain ASCII.
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    answers.texts.clear();
    {
        const ScopedVariable moved(
            kEditorFoldersVariable,
            QFile::encodeName(folders.filePath(QString::fromUtf8("F\u00e4lt"))).constData());
        ASSERT_TRUE(
            QDir().mkpath(QString::fromStdString(PathJoin(Global().LocalDataFolder(), "Scratch.kml"))));
        EXPECT_FALSE(tool.Paste(kml));
    }
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("F\xE4lt"), std::string::npos) << answers.texts[0];
    EXPECT_EQ(answers.texts[0].find("F\xC3\xA4lt"), std::string::npos) << answers.texts[0];
    EXPECT_EQ(map->Control().MapObjects().Count(), after);
}

// KML whose positions lie off the map's grid: the user is asked once, and
// the answer decides. (Positions beyond the grid shift's area are also told
// so when converted.)
TEST_P(GridWebTools, PastedKMLOffTheGridIsAskedAboutOnce)
{
    TGooglePasteTool &tool = Find<TGooglePasteTool>(kPasteKMLToolId);
    const std::string kml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
        "<Placemark><LineString><coordinates>2.35,48.85 2.36,48.86</coordinates>"
        "</LineString></Placemark></kml>";
    for (const int answer : {IDNO, IDYES}) {
        MessageRecorder answers(answer);
        const int32_t before = map->Control().MapObjects().Count();
        EXPECT_EQ(tool.Paste(kml), answer == IDYES) << answer;
        std::string told;
        int questions = 0;
        for (const std::string &text : answers.texts) {
            told += "[" + text + "]";
            questions += text.find("Do you want to import it anyway?") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(questions, 1) << answer << told;
        EXPECT_EQ(map->Control().MapObjects().Count(), before + (answer == IDYES ? 1 : 0)) << answer;
    }
}

// What a layer's rasters say of their files and places.
struct TRasterPlace {
    std::string file;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TRasterPlace &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TRasterPlace &p)
{
    return out << p.file << " at " << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

TEST_P(GridWebTools, ARasterPointedAtItsMovedFileIsOneStepThatUndoTakesBack)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("old.png"), moved = dir.filePath("moved.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(first));
    // The moved file is another shape: the new object takes the place the
    // control gives it, which Undo must put back.
    QImage wide(32, 8, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(moved));
    const QString text = dir.filePath("notes.png");
    {
        QFile notes(text);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("no picture here\n") > 0);
    }
    const IKrtObject layer = map->NewLayer("Pictures", 0);
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(first.toStdString());
    r.PutOriginX(500000);
    r.PutOriginY(200000);
    r.PutWidth(8000);
    ASSERT_TRUE(map->AddRasterOnLayer(r, layer));
    const auto places = [&] {
        std::vector<TRasterPlace> found;
        TMapEnumerator all(map->GetLayerObjects(layer));
        while (const IKrtObject o = all.Next()) {
            const IKrtRaster p = o.Raster();
            found.push_back({p.FileName(), p.OriginX(), p.OriginY(), p.Width(), p.Height()});
        }
        return found;
    };
    const auto selectTheRaster = [&] {
        map->Control().Command(mCmdDeselect);
        TMapEnumerator all(map->GetLayerObjects(layer));
        while (const IKrtObject o = all.Next())
            o.PutIsSelected(true);
        map->UpdateSelectionTypes();
    };
    const std::vector<TRasterPlace> before = places();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].file, first.toStdString());
    const int32_t codeBefore = map->NextUndoCode;

    // A cancelled dialog, a file that is not there, one that is no picture,
    // a picture of a format the map does not take and one whose data the
    // map cannot read leave the raster as it was and record no step: Undo still offers the step before. The user
    // is told of the files that were there.
    const QString portable = dir.filePath("portable.ppm");
    ASSERT_TRUE(picture.save(portable, "PPM"));
    // A picture's signature over data that is none: taken for a picture by
    // its first bytes, refused by the map when it reads it.
    const QString broken = dir.filePath("broken.png");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    }
    std::optional<std::string> answer;
    std::string asked;
    const FileDialogHook previous = SetFileDialogHook([&](const FileDialogRequest &request) {
        asked = request.initialPath;
        return answer;
    });
    struct Refused {
        std::optional<std::string> answer;
        size_t told;
    };
    for (const Refused &refused :
         {Refused{std::nullopt, 0}, Refused{dir.filePath("gone.png").toStdString(), 0},
          Refused{text.toStdString(), 1}, Refused{portable.toStdString(), 1},
          Refused{broken.toStdString(), 1}}) {
        const std::string name = refused.answer.value_or("cancelled");
        MessageRecorder told(IDOK);
        selectTheRaster();
        answer = refused.answer;
        {
            // The trace names the old file and the dialog's answer, which
            // is the name it opened with when it was cancelled (a file
            // that is not there the dialog does not take).
            TraceLog trace;
            mgr->ToolClick(nullptr, kLocateRasterToolId);
            const bool taken = refused.answer && QFileInfo::exists(QString::fromStdString(*refused.answer));
            EXPECT_TRUE(trace.Has("Original : " + first.toStdString())) << name;
            EXPECT_TRUE(trace.Has("Reloaded : " + (taken ? *refused.answer : first.toStdString()))) << name;
        }
        EXPECT_EQ(asked, first.toStdString());
        EXPECT_EQ(places(), before) << name;
        EXPECT_EQ(map->NextUndoCode, codeBefore) << name;
        ASSERT_EQ(told.texts.size(), refused.told) << name;
        if (refused.told) {
            EXPECT_NE(told.texts[0].find("could not be read as a raster image"), std::string::npos) << name;
        }
    }
    EXPECT_TRUE(TLocateRasterTool::IsRasterPicture(first.toStdString()));
    EXPECT_FALSE(TLocateRasterTool::IsRasterPicture(portable.toStdString()));

    selectTheRaster();
    bool owned = false;
    EXPECT_TRUE(mgr->FindTool(kLocateRasterToolId)->GetState(kLocateRasterToolId, owned));
    answer = moved.toStdString();
    mgr->ToolClick(nullptr, kLocateRasterToolId);
    const std::vector<TRasterPlace> after = places();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].file, moved.toStdString());
    EXPECT_NE(after[0], before[0]) << "the wider picture gets another place";
    EXPECT_EQ(map->NextUndoCode, TLocateRasterTool::kUndoCode);

    // Undo gives the old object back with its file and place, Redo the
    // relocated one, each whole.
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(places(), before);
    EXPECT_EQ(map->NextUndoCode, codeBefore);
    map->SetCommand(mCmdRedo);
    EXPECT_EQ(places(), after);
    EXPECT_EQ(map->NextUndoCode, TLocateRasterTool::kUndoCode);

    // A file the control cannot read as a picture: the user is told, and the
    // raster keeps its file and place.
    MessageRecorder answers(IDOK);
    selectTheRaster();
    answer = text.toStdString();
    mgr->ToolClick(nullptr, kLocateRasterToolId);
    SetFileDialogHook(previous);
    EXPECT_EQ(places(), after);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("could not be read as a raster image"), std::string::npos)
        << answers.texts[0];
    // The refused file left no step of its own: one Undo takes the
    // relocation back.
    EXPECT_EQ(map->NextUndoCode, TLocateRasterTool::kUndoCode);
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(places(), before);
    EXPECT_EQ(map->NextUndoCode, codeBefore);
}

// A raster with an identifier and a description, both shown: pointed at
// its moved file, the new raster keeps them, its labels where they stood,
// where it came without them; Undo gives the old raster back with them.
TEST_P(GridWebTools, ARelocatedRasterKeepsItsIdentifiers)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("old.png"), moved = dir.filePath("moved.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(first));
    ASSERT_TRUE(picture.save(moved));
    const IKrtObject layer = map->NewLayer("Pictures", 0);
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(first.toStdString());
    r.PutOriginX(500000);
    r.PutOriginY(200000);
    r.PutWidth(8000);
    const IKrtObject raster = map->AddRasterOnLayer(r, layer);
    ASSERT_TRUE(raster);
    map->Idents.AssignID(raster, "R1", true);
    raster.SetSecondaryIDEx("Site plan", true);
    const IKrtObject label = map->Idents.PrimaryLabel(raster);
    ASSERT_TRUE(label);
    const IKrtPoint at = label.Text().Position();
    const std::pair<int32_t, int32_t> labelAt(at.x(), at.y());
    map->Control().Command(mCmdDeselect);
    raster.PutIsSelected(true);
    map->UpdateSelectionTypes();
    const FileDialogHook previous = SetFileDialogHook(
        [&](const FileDialogRequest &) { return std::optional<std::string>(moved.toStdString()); });
    mgr->ToolClick(nullptr, kLocateRasterToolId);
    SetFileDialogHook(previous);
    const IKrtObject now = map->FindObject("R1");
    ASSERT_TRUE(now) << "the identifier went with the old raster";
    EXPECT_EQ(now.ObjectType(), otRaster);
    EXPECT_EQ(now.Raster().FileName(), moved.toStdString());
    EXPECT_EQ(now.SecondaryID(), "Site plan");
    const IKrtObject shown = map->Idents.PrimaryLabel(now);
    ASSERT_TRUE(shown) << "the label is shown again";
    EXPECT_EQ(std::make_pair(shown.Text().Position().x(), shown.Text().Position().y()), labelAt);
    EXPECT_TRUE(map->Idents.SecondaryLabel(now));
    map->SetCommand(mCmdUndo);
    const IKrtObject back = map->FindObject("R1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back.Raster().FileName(), first.toStdString());
    EXPECT_TRUE(map->Idents.PrimaryLabel(back));
}

INSTANTIATE_TEST_SUITE_P(Controls, GridWebTools, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
