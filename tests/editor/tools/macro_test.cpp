// Macros: lines as loaded (accepted, normalised or rejected), and runs on
// the fake and the real control: layers made and styled, selections, the
// wait on a driven clock, and the events let go after every run, also one
// stopped by an argument that is not a whole number.
#include "tab_fixture.h"
#include "tests/support/map_groups.h"
#include "tests/editor/shell/geometry/geos_support.h"

#include "editor/exchange/gml_import.h"
#include "editor/tools/macro_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/tools/map_cleaner.h"
#include "test_paths.h"
#include "text_files.h"

#include "platform/file_dialog.h"

#include <QApplication>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <fstream>

namespace {

TEST(MacroLinesTest, LinesAreAcceptedNormalisedOrRejected)
{
    struct Case {
        const char *line;
        bool comment;
        bool parses;
        const char *normalised; // when it parses
        bool known;             // Add accepts it
    };
    const Case cases[] = {
        {"", true, false, "", false},
        {"   ", true, false, "", false},
        {"  ! setlayer(1)", true, true, "!setlayer(1)", false},
        {"  SetLayer ( Roads (main) )  trailing", false, true, "SetLayer(Roads (main))", true},
        {"clearselection()", false, true, "clearselection()", true},
        {"setlayer", false, false, "", false},
        {"(setlayer)", false, false, "", false},
        {"setlayer)(", false, false, "", false},
        {"colour(FF)", false, true, "colour(FF)", false},
        {"wait(10", false, false, "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TMacro::IsComment(c.line), c.comment) << c.line;
        std::string normalised;
        const bool parses = TMacro::ParseLine(c.line, normalised);
        if (c.comment)
            continue;
        EXPECT_EQ(parses, c.parses) << c.line;
        if (!parses)
            continue;
        EXPECT_EQ(normalised, c.normalised);
        TMacro m;
        EXPECT_EQ(m.Add(normalised) >= 0, c.known) << c.line;
        EXPECT_EQ(m.Count(), c.known ? 1 : 0);
    }
    EXPECT_EQ(TMacro::Commands().size(), 27u);
    EXPECT_TRUE(std::is_sorted(TMacro::Commands().begin(), TMacro::Commands().end()));
    EXPECT_EQ(TMacro::CommandOf("SetLayer(Roads (main))"), "setlayer");
    EXPECT_EQ(TMacro::ArgumentOf("SetLayer(Roads (main))"), "Roads (main)");
    const std::pair<const char *, int32_t> colours[] = {{"400000FF", 0x400000FF},
                                                        {"80FF0000", int32_t(0x80FF0000u)},
                                                        {"ff", 255},
                                                        {"", -1},
                                                        {"12G", -1},
                                                        {"123456789", -1},
                                                        {"$12", -1}};
    for (const auto &[text, value] : colours)
        EXPECT_EQ(TMacro::HexValue(text), value) << text;
}

class MacroTest : public EditingTest {
protected:
    void Load(const std::vector<const char *> &lines)
    {
        macro = std::make_unique<TMacro>();
        for (const char *line : lines) {
            std::string normalised;
            ASSERT_TRUE(TMacro::ParseLine(line, normalised)) << line;
            ASSERT_GE(macro->Add(normalised), 0) << line;
        }
        macro->Map = map.get();
        macro->ToolMgr = mgr.get();
    }
    std::unique_ptr<TMacro> macro;
};

TEST_P(MacroTest, SetLayerFindsOrMakesTheCurrentLayerAndStylesIt)
{
    Load({"setlayer(7)", "setlayername(Rivers)", "setlayerfill(400000FF)", "setlayerline(00FF00)",
          "setlayer(0)", "setlayerfill(80FF0000)", "setlayer(Fields)", "setactivelayer(Fields)"});
    ASSERT_FALSE(map->GetLayerByNumber(7));
    EXPECT_TRUE(macro->Run());
    const IKrtObject seven = map->GetLayerByNumber(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven.Layer().Name(), "Rivers");
    EXPECT_EQ(seven.Layer().FillColor(), 0x0000FF);
    EXPECT_EQ(seven.Layer().Transparency(), 25);
    EXPECT_FALSE(seven.Layer().NoFillColor());
    // The line: solid, one pixel wide whatever the map's units.
    const IKrtLineStyle line = seven.Layer().LineStyle();
    EXPECT_EQ(line.Color(), 0x00FF00);
    EXPECT_EQ(line.Style(), 0);
    EXPECT_EQ(line.Width(), 1);
    EXPECT_FALSE(line.WidthInUnits());
    const IKrtObject zero = map->GetLayerByName("New Layer");
    ASSERT_TRUE(zero) << "setlayer(0) looks for a layer named 0 and makes one";
    EXPECT_GE(zero.Layer().Number(), 100);
    EXPECT_TRUE(zero.Layer().NoFillColor()) << "a negative colour switches the fill off";
    const IKrtObject fields = map->GetLayerByName("Fields");
    ASSERT_TRUE(fields);
    EXPECT_EQ(map->GetActiveLayer().hObject(), fields.hObject());
    // A second run finds layer 7 and makes nothing new.
    const int32_t layers = map->Control().MapLayers().Count();
    Load({"setlayer(7)", "setlayername(Streams)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(map->Control().MapLayers().Count(), layers);
    EXPECT_EQ(map->GetLayerByNumber(7).Layer().Name(), "Streams");
}

TEST_P(MacroTest, AStoppedRunStillLetsTheEventsGoAndNamesItsLine)
{
    EventLog log;
    log.HearAll(*map);
    struct Case {
        std::vector<const char *> lines;
        bool completes;
    };
    const Case cases[] = {
        {{"selectall()", "setlayer(Roads)"}, true},
        {{"clearselection()", "setlayer(2.5)", "setlayer(Never)"}, false},
        {{"selectall()", "ocx(99999999999)"}, false},
        {{"selectall()", "ocx(-1)"}, false},
    };
    for (const Case &c : cases) {
        Load(c.lines);
        std::vector<std::string> progress;
        macro->OnProgress = [&](TMacro &, const std::string &text, int) { progress.push_back(text); };
        log.events.clear();
        MessageRecorder messages;
        EXPECT_EQ(macro->Run(), c.completes) << c.lines[1];
        EXPECT_EQ(messages.texts.size(), c.completes ? 0u : 1u);
        if (!c.completes) {
            EXPECT_NE(messages.texts[0].find(std::string("line 2 \"") + c.lines[1]), std::string::npos)
                << messages.texts[0];
        }
        EXPECT_FALSE(map->GetLayerByName("Never"));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), "** Finished **");
        // The events are heard afterwards, each time they fire.
        log.events.clear();
        map->FireEvent(meSelectionChanged);
        map->FireEvent(meContentChanged);
        EXPECT_EQ(log.events, (std::vector<int>{meSelectionChanged, meContentChanged})) << c.lines[1];
    }
}

// Each line is traced, and a trace line lets pending messages run: the
// document closed there (its tab's close glyph) ends the run before its
// next line, which acts on no map, and the macro forgets the map.
TEST_P(MacroTest, AMapClosedWhileALineIsTracedEndsTheRun)
{
    Load({"setlayer(First)", "setlayer(Second)", "setlayer(Third)"});
    TraceLog trace;
    bool closed = false, looking = false;
    Global().Tracer()->Model().SetMessagePump([&] {
        // The look-up writes trace lines of its own.
        if (closed || looking)
            return;
        looking = true;
        if (map->GetLayerByName("First")) {
            closed = true;
            map->Closing();
        }
        looking = false;
    });
    const bool done = macro->Run();
    Global().Tracer()->Model().SetMessagePump({});
    EXPECT_TRUE(closed);
    EXPECT_FALSE(done);
    EXPECT_FALSE(map->GetLayerByName("Second")) << "a line ran on the closed map";
    EXPECT_FALSE(map->GetLayerByName("Third"));
    EXPECT_EQ(macro->Map, nullptr);
    EXPECT_TRUE(trace.Has("Macro stopped: its map was closed"));
    // A map given again runs again.
    macro->Map = map.get();
    EXPECT_TRUE(macro->Run());
    EXPECT_TRUE(map->GetLayerByName("Third"));
}

TEST_P(MacroTest, OcxRunsTheControlCommandFromFourHundred)
{
    const IKrtObject a = Square(0, 0, true);
    map->UpdateSelectionTypes();
    ASSERT_TRUE(a.IsSelected());
    Load({"ocx(soon)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_TRUE(a.IsSelected()) << "a word is no command";
    Load({"ocx(0)"}); // 400: deselect all
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(a.IsSelected());
}

// The ids a tool manager offers, each taken by the one tool it holds.
std::vector<uint8_t> &OfferedIds()
{
    static std::vector<uint8_t> ids;
    return ids;
}

class IdRecorder : public TORVTool {
public:
    using TORVTool::TORVTool;
    void ToolClick(QObject *, uint8_t id, bool &handled) override
    {
        OfferedIds().push_back(id);
        handled = true;
    }
};

TEST_P(MacroTest, ToolWordsClickTheirTools)
{
    const TToolEntry order[] = {{0, [](TToolMgr &m, uint8_t id) -> std::unique_ptr<TORVTool> {
                                     return std::make_unique<IdRecorder>(m, id);
                                 }}};
    TToolMgr recorder(Catalogue(), order);
    Load({"delete()", "cut()", "paste()", "viewall()", "centrepage()", "DELETE ( ) later"});
    macro->ToolMgr = &recorder;
    OfferedIds().clear();
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(OfferedIds(), (std::vector<uint8_t>{185, 52, 55, 198, 70, 185}));
}

TEST_P(MacroTest, SelectionWordsSelectByTypeIdentifierAndLayer)
{
    const IKrtObject ponds = map->NewLayer("Ponds", 120);
    const IKrtObject line = Square(0, 0, false);
    line.PutPrimaryID("L");
    const IKrtObject area = Square(200, 0, false, true);
    const IKrtObject pond = Poly({{400, 0}, {500, 0}, {500, 100}}, false, ponds);
    const IKrtObject label = Text("Mill", 50, 50);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath("r.png");
    ASSERT_TRUE(image.save(path));
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(path.toStdString());
    r.PutWidth(800);
    const IKrtObject picture = map->AddRaster(r);
    ASSERT_TRUE(picture);
    struct Case {
        std::vector<const char *> lines;
        bool line, area, pond, label, picture; // selected afterwards
    };
    // Each case starts with the picture alone selected.
    const Case cases[] = {
        {{"selectall()"}, true, true, true, true, false},
        {{"clearselection()", "selectid(L)"}, true, false, false, false, false},
        {{"selectid(L)", "selectid(missing)"}, true, false, false, false, true},
        {{"selectlayerobjects(Ponds)"}, false, false, true, false, true},
        {{"selectlayerobjects(120)"}, false, false, true, false, true},
        {{"setlayer(Ponds)", "selectlayerobjects(Nowhere)"}, false, false, true, false, true},
        {{"setlayer(Ponds)", "selectlayerobjects()"}, false, false, true, false, true},
    };
    for (const Case &c : cases) {
        DeselectAll();
        Select(picture);
        Load(c.lines);
        EXPECT_TRUE(macro->Run());
        const std::string lines = c.lines.front() + std::string(" ") + c.lines.back();
        EXPECT_EQ(line.IsSelected(), c.line) << lines;
        EXPECT_EQ(area.IsSelected(), c.area) << lines;
        EXPECT_EQ(pond.IsSelected(), c.pond) << lines;
        EXPECT_EQ(label.IsSelected(), c.label) << lines;
        EXPECT_EQ(picture.IsSelected(), c.picture) << lines;
    }
}

TEST_P(MacroTest, WaitPollsTheClockForAtMostFiveSeconds)
{
    int64_t now = 0;
    int64_t polls = 0;
    const MacroClock old = SetMacroClock([&] {
        ++polls;
        return now += 10;
    });
    const std::pair<const char *, int64_t> cases[] = {
        {"wait(10)", 5000}, {"wait(2)", 2000}, {"wait(-1)", 0}, {"wait(0)", 0}, {"wait(soon)", 0}};
    for (const auto &[line, ms] : cases) {
        Load({line});
        const int64_t start = now;
        EXPECT_TRUE(macro->Run());
        EXPECT_GE(now - start, ms) << line;
        EXPECT_LE(now - start, ms + 20) << line;
    }
    SetMacroClock(old);
    EXPECT_GT(polls, 0);
}

TEST_P(MacroTest, AreasInsideAStencilAreSelectedAboveTheFilter)
{
    const IKrtObject roads = map->NewLayer("Roads", 101);
    // Map units are centimetres: 1000 square is 100 m².
    const IKrtObject stencil = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    stencil.PutPrimaryID("S");
    const IKrtObject small = Poly({{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}}, false, roads);
    const IKrtObject large = Poly({{2000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}}, false);
    const IKrtObject across =
        Poly({{9000, 9000}, {12000, 9000}, {12000, 12000}, {9000, 12000}}, false, roads);
    struct Case {
        std::vector<const char *> lines;
        bool small, large, across;
    };
    const Case cases[] = {
        {{"selectareasinside(S)"}, true, true, false},
        {{"filterareasbelow(100)", "selectareasinside(S)"}, false, true, false},
        {{"filterareasbelow(99.5)", "selectareasinside(S)"}, true, true, false},
        {{"setlayer(Roads)", "selectlayerareasinside(S)"}, true, false, false},
        {{"selectareasinside(missing)"}, false, false, false},
    };
    for (const Case &c : cases) {
        DeselectAll();
        Load(c.lines);
        EXPECT_TRUE(macro->Run());
        EXPECT_EQ(small.IsSelected(), c.small) << c.lines.back();
        EXPECT_EQ(large.IsSelected(), c.large) << c.lines.back();
        EXPECT_EQ(across.IsSelected(), c.across) << c.lines.back();
    }
    // The selection goes to a layer, moved or copied.
    DeselectAll();
    Select(large);
    Load({"copyselectionto(101)"});
    const int32_t before = map->Control().MapObjects().Count();
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(map->Control().MapObjects().Count(), before + 1);
    EXPECT_NE(large.hLayer(), roads.hObject());
    Load({"moveselectionto(Roads)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(large.hLayer(), roads.hObject());
}

TEST_P(MacroTest, WithoutACurrentLayerTheLayerVariantSelectsNoArea)
{
    // The real control keeps one layer active whatever is asked of it; the
    // fake lets a map be without one, as a layer setlayer could not make
    // leaves the macro without a current layer.
    if (!IsFake())
        GTEST_SKIP() << "the real control always keeps a layer active";
    const IKrtObject stencil = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    stencil.PutPrimaryID("S");
    const IKrtObject small = Poly({{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}}, false);
    const IKrtObject large = Poly({{2000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}}, false);
    ForEachObject(map->Control().MapLayers(), [](const IKrtObject &layer) {
        const IKrtLayer l = layer.Layer();
        l.PutActive(false);
        layer.PutLayer(l);
        return true;
    });
    ASSERT_FALSE(map->GetActiveLayer());
    // No polygon lies on the missing layer: those selected before are
    // deselected, so that the delete after it removes nothing the macro did
    // not choose.
    Select(small);
    Select(large);
    Load({"selectlayerareasinside(S)", "delete()"});
    const int32_t objects = map->Control().MapObjects().Count();
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(small.IsSelected());
    EXPECT_FALSE(large.IsSelected());
    EXPECT_EQ(map->Control().MapObjects().Count(), objects);
}

TEST_P(MacroTest, AreaSelectionsAgreeWithGeos)
{
    // An L-shaped stencil, so that polygons in its notch lie outside it, and
    // random polygons on two layers around it; no vertex on a stencil edge,
    // where containment is a matter of convention.
    GeosRef geos;
    const IKrtObject parks = map->NewLayer("Parks", 102);
    const std::vector<TPoint> l = {{0, 0},         {40000, 0},     {40000, 20000},
                                   {20000, 20000}, {20000, 40000}, {0, 40000}};
    TPoly stencilPoly(true);
    for (const TPoint &p : l)
        stencilPoly.AddXY(p.x, p.y);
    map->AddPolyGeometry(stencilPoly, IKrtObject()).PutPrimaryID("S");
    GEOSGeometry *stencil = geos.Polygon(stencilPoly);
    struct Candidate {
        IKrtObject object;
        bool inside;
        double squareMetres;
        bool parks;
    };
    std::vector<Candidate> candidates;
    std::mt19937 rng(52);
    std::uniform_int_distribution<int32_t> centre(-6000, 46000), radius(150, 6000), corners(3, 6);
    for (int i = 0; i < 80; ++i) {
        const int32_t cx = centre(rng), cy = centre(rng), r = radius(rng);
        const int n = corners(rng);
        TPoly poly(true);
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            int32_t x = cx + int32_t(std::lround(r * std::cos(a))),
                    y = cy + int32_t(std::lround(r * std::sin(a)));
            x += x % 1000 == 0 ? 1 : 0;
            y += y % 1000 == 0 ? 1 : 0;
            poly.AddXY(x, y);
        }
        const bool onParks = i % 2 == 1;
        const IKrtObject o = map->AddPolyGeometry(poly, onParks ? parks : IKrtObject());
        ASSERT_TRUE(o);
        bool inside = true;
        for (const TPoint &p : poly.Points.Items())
            inside = inside && geos.Contains(stencil, p.x, p.y);
        GEOSGeometry *g = geos.Polygon(poly);
        candidates.push_back({o, inside, geos.Area(g) / 10000, onParks});
        GEOSGeom_destroy_r(geos.ctx(), g);
    }
    GEOSGeom_destroy_r(geos.ctx(), stencil);
    const struct {
        std::vector<const char *> lines;
        double minArea;
        bool parksOnly;
    } cases[] = {
        {{"selectareasinside(S)"}, 0, false},
        {{"filterareasbelow(250)", "selectareasinside(S)"}, 250, false},
        {{"filterareasbelow(1200.5)", "selectareasinside(S)"}, 1200.5, false},
        {{"setlayer(Parks)", "selectlayerareasinside(S)"}, 0, true},
        {{"setlayer(102)", "filterareasbelow(250)", "selectlayerareasinside(S)"}, 250, true},
    };
    int chosen = 0, left = 0;
    for (const auto &c : cases) {
        DeselectAll();
        Load(c.lines);
        EXPECT_TRUE(macro->Run());
        for (const Candidate &k : candidates) {
            const bool expected = k.inside && k.squareMetres > c.minArea && (!c.parksOnly || k.parks);
            EXPECT_EQ(k.object.IsSelected(), expected) << c.lines.back() << " above " << c.minArea << ": "
                                                       << k.squareMetres << " m², inside " << k.inside;
            (expected ? chosen : left) += 1;
        }
    }
    EXPECT_GT(chosen, 10) << "the fixture selects some";
    EXPECT_GT(left, 10) << "and leaves some";
}

TEST_P(MacroTest, CutStencilClipsTheMapToThePolygon)
{
    // A line across the stencil keeps its part inside; a polygon across it
    // keeps the part GEOS finds in both.
    GeosRef geos;
    const IKrtObject stencil = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    stencil.PutPrimaryID("S");
    Poly({{-5000, 5000}, {15000, 5000}}, true);
    Poly({{5000, 5000}, {15000, 5000}, {15000, 15000}, {5000, 15000}}, false);
    Poly({{20000, 20000}, {30000, 20000}}, true);
    const struct {
        const char *line;
        bool clips;
    } cases[] = {{"cutstencil(missing)", false}, {"cutstencil()", false}, {"cutstencil(S)", true}};
    for (const auto &c : cases) {
        const size_t before = ObjectsOf(*map).size();
        DeselectAll();
        Load({c.line});
        EXPECT_TRUE(macro->Run());
        if (!c.clips) {
            EXPECT_EQ(ObjectsOf(*map).size(), before) << c.line;
            continue;
        }
        const std::vector<IKrtObject> lines = ::OfType(*map, otPolyline);
        ASSERT_EQ(lines.size(), 1u) << "the line outside went";
        const IKrtRect r = lines[0].BoundingRectangle();
        EXPECT_EQ(std::min(r.left(), r.right()), 0);
        EXPECT_EQ(std::max(r.left(), r.right()), 10000);
        double area = 0;
        for (const IKrtObject &o : ::OfType(*map, otPolygon))
            if (o.PrimaryID() != "S")
                area += std::fabs(PolyOf(o).Area());
        TPoly a(true), b(true);
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}})
            a.AddXY(x, y);
        for (auto [x, y] :
             std::vector<std::pair<int, int>>{{5000, 5000}, {15000, 5000}, {15000, 15000}, {5000, 15000}})
            b.AddXY(x, y);
        GEOSGeometry *ga = geos.Polygon(a), *gb = geos.Polygon(b);
        GEOSGeometry *both = GEOSIntersection_r(geos.ctx(), ga, gb);
        EXPECT_NEAR(area, geos.Area(both) / 10000, 0.01);
        for (GEOSGeometry *g : {ga, gb, both})
            GEOSGeom_destroy_r(geos.ctx(), g);
    }
}

// A macro's cut to a stencil is one step under the caption of the stencil
// tool's cut: one Undo brings back every object it cut or removed, and the
// step before stays. A stencil that holds the whole map cuts nothing and
// leaves no step.
TEST_P(MacroTest, CutStencilIsUndoneInOneStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    const IKrtObject stencil = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    stencil.PutPrimaryID("S");
    const IKrtObject whole =
        Poly({{-90000, -90000}, {90000, -90000}, {90000, 90000}, {-90000, 90000}}, false);
    whole.PutPrimaryID("W");
    Poly({{-5000, 5000}, {15000, 5000}}, true);
    Poly({{20000, 20000}, {30000, 20000}}, true);
    map->BeginUndoStep();
    const IKrtObject before = Poly({{0, 500}, {1000, 500}}, true);
    map->EndUndoStep(28);
    const std::string saved = SavedBytes();
    map->SetModified(false);
    Load({"cutstencil(W)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(map->IsModified()) << "a stencil around everything cuts nothing";
    EXPECT_EQ(map->NextUndoCode, 28);
    Load({"cutstencil(S)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_TRUE(map->IsModified());
    EXPECT_FALSE(SameBytes(SavedBytes(), saved)) << "the map was cut";
    EXPECT_EQ(map->NextUndoCode, 6);
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), saved)) << "one Undo brings every object back";
    EXPECT_NE(before.ObjectType(), otNone) << "the step before stays";
    EXPECT_EQ(map->NextUndoCode, 28);
}

// A macro's move, copy and new layer are each a step of their own, undone
// by the next Undo under its own caption; the step before stays.
TEST_P(MacroTest, MovesCopiesAndNewLayersAreUndoneOneLineAtATime)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    const IKrtObject b = map->NewLayer("B", 101);
    const struct {
        const char *line;
        int32_t code;
    } cases[] = {
        {"moveselectionto(B)", 25}, {"copyselectionto(B)", 26}, {"setlayer(Z)", 44}, {"setlayer(70)", 44}};
    int n = 0;
    for (const auto &c : cases) {
        const IKrtObject l = Poly({{0, 0}, {1000, 0}}, true);
        const std::string id = "L" + std::to_string(++n);
        l.PutPrimaryID(id);
        map->BeginUndoStep();
        const IKrtObject m = Poly({{0, 500}, {1000, 500}}, true);
        map->EndUndoStep(28);
        const std::string before = SavedSelecting({l.hObject()});
        map->SetModified(false);
        const std::string select = "selectid(" + id + ")";
        Load({select.c_str(), c.line});
        EXPECT_TRUE(macro->Run());
        EXPECT_TRUE(map->IsModified()) << c.line;
        EXPECT_EQ(map->NextUndoCode, c.code) << c.line;
        EXPECT_FALSE(SameBytes(SavedSelecting({l.hObject()}), before)) << c.line;
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting({l.hObject()}), before)) << c.line;
        EXPECT_NE(m.ObjectType(), otNone) << c.line << ": the step before stays";
        EXPECT_EQ(map->NextUndoCode, 28) << c.line;
    }
    // A move to the layer the selection is on changes nothing: no step.
    const IKrtObject l = Poly({{0, 0}, {1000, 0}}, true, b);
    l.PutPrimaryID("OnB");
    map->BeginUndoStep();
    Poly({{0, 500}, {1000, 500}}, true);
    map->EndUndoStep(28);
    DeselectAll();
    map->SetModified(false);
    Load({"selectid(OnB)", "moveselectionto(B)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(map->NextUndoCode, 28);
}

// A group chosen as a whole goes to the layer with every member at every
// depth, and its groups stay as they were: the layer holds no group, so the
// group itself cannot be put there. A copy takes the lines and polygons of
// every depth; in one step, undone at once.
TEST_P(MacroTest, AGroupChosenAsAWholeMovesOrCopiesItsMembersAndKeepsItsGroups)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    const IKrtObject start = map->GetActiveLayer();
    ASSERT_TRUE(start);
    const IKrtObject b = map->NewLayer("B", 101);
    const IKrtObject c = map->NewLayer("C", 102);
    const IKrtObject line = Poly({{0, 0}, {1000, 0}}, true, start);
    const IKrtObject square = Poly({{0, 0}, {500, 0}, {500, 500}, {0, 500}}, false, start);
    const IKrtObject text = Text("T", 100, 100, start);
    const IKrtObject inner = AddNamedGroup(*map, "Inner", {square, text});
    const IKrtObject outer = AddNamedGroup(*map, "Outer", {line, inner});
    ASSERT_TRUE(inner && outer);
    const auto onLayer = [&](const IKrtObject &layer) {
        std::vector<int32_t> types;
        ForEachObject(map->GetLayerObjects(layer), [&](const IKrtObject &o) {
            types.push_back(o.ObjectType());
            return true;
        });
        std::sort(types.begin(), types.end());
        return types;
    };
    const auto groupsKept = [&] {
        EXPECT_EQ(line.hGroup(), outer.hObject());
        EXPECT_EQ(inner.hGroup(), outer.hObject());
        EXPECT_EQ(square.hGroup(), inner.hObject());
        EXPECT_EQ(text.hGroup(), inner.hObject());
        EXPECT_EQ(inner.Group().Name(), "Inner");
        EXPECT_EQ(outer.Group().Name(), "Outer");
    };
    const std::vector<int32_t> all = {otPolyline, otPolygon, otText};

    map->BeginUndoStep();
    Poly({{0, 5000}, {1000, 5000}}, true, start);
    map->EndUndoStep(28);
    DeselectAll();
    Select(outer);
    Load({"moveselectionto(B)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(onLayer(b), all);
    groupsKept();
    EXPECT_EQ(map->NextUndoCode, 25);
    Undo();
    EXPECT_EQ(onLayer(b), std::vector<int32_t>{});
    EXPECT_EQ(line.hLayer(), start.hObject());
    EXPECT_EQ(square.hLayer(), start.hObject());
    EXPECT_EQ(text.hLayer(), start.hObject());
    EXPECT_EQ(map->NextUndoCode, 28);
    groupsKept();

    DeselectAll();
    Select(outer);
    Load({"copyselectionto(C)"});
    EXPECT_TRUE(macro->Run());
    // The line and the polygon are copied onto C, the text moved there.
    EXPECT_EQ(onLayer(c), all);
    EXPECT_EQ(line.hLayer(), start.hObject());
    EXPECT_EQ(square.hLayer(), start.hObject());
    EXPECT_EQ(text.hLayer(), c.hObject());
    groupsKept();
    EXPECT_EQ(map->NextUndoCode, 26);
}

// A macro's new theme and its changes of a layer are steps under the
// editor's captions ("Add Theme", "Change Layer"), undone one line at a
// time; the step before stays, and a line that changes nothing leaves none.
TEST_P(MacroTest, ThemesAndLayerChangesAreUndoneOneLineAtATime)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    map->NewLayer("B", 101);
    const struct {
        const char *line;
        int32_t code;
    } cases[] = {{"settheme(Parks)", 45},
                 {"setlayername(Lakes)", 261},
                 {"setlayerline(00FF00)", 261},
                 {"setlayerfill(400000FF)", 261}};
    for (const auto &c : cases) {
        map->BeginUndoStep();
        const IKrtObject m = Poly({{0, 500}, {1000, 500}}, true);
        map->EndUndoStep(28);
        const std::string before = SavedBytes();
        map->SetModified(false);
        Load({"setlayer(B)", c.line});
        EXPECT_TRUE(macro->Run());
        EXPECT_TRUE(map->IsModified()) << c.line;
        EXPECT_EQ(map->NextUndoCode, c.code) << c.line;
        Undo();
        EXPECT_TRUE(SameBytes(SavedBytes(), before)) << c.line;
        EXPECT_NE(m.ObjectType(), otNone) << c.line << ": the step before stays";
        EXPECT_EQ(map->NextUndoCode, 28) << c.line;
    }
    // The name the layer has already: no step.
    map->SetModified(false);
    Load({"setlayer(B)", "setlayername(B)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(map->NextUndoCode, 28);
}

class MacroTabTest : public TabTest<TMacroTool, kMacroToolId> {
protected:
    std::string Write(const char *name, const std::string &bytes)
    {
        const std::string file = dir.filePath(name).toStdString();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    QPushButton *RunButton() { return tab->findChild<QPushButton *>("btnRunMacro"); }
};

TEST_P(MacroTabTest, LoadedLinesAreListedMarkedAndRunFromTheTab)
{
    ASSERT_NE(RunButton(), nullptr);
    EXPECT_FALSE(RunButton()->isEnabled()) << "nothing loaded";
    // The file's name and the status are only read: both boxes show the
    // button face.
    for (const char *name : {"edtMacroFile", "edtMacroStatus"}) {
        auto *box = tab->findChild<QLineEdit *>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(ShownAt(box, box->width() - 6, box->height() / 2), ButtonFace()) << name;
    }
    struct Case {
        std::string bytes;
        std::vector<bool> marked;
        bool runs;
    };
    const Case cases[] = {
        {"! only a comment\n\n!another\n", {false, false, false}, false},
        {"setlayer(Water)\r\nSETLAYERFILL( 400000FF ) x\r\nnobrackets\r\n(setlayer)\r\nfly(away)\r\n",
         {false, false, true, true, true},
         true},
        {std::string("set\0layer(A)\n", 14), {}, false},
        {"", {}, false},
        {"setlayer(One)", {false}, true},
        {"setlayer(A)\rbad\r", {false, true}, true},
    };
    for (const Case &c : cases) {
        MessageRecorder messages;
        TheTool().LoadMacro(Write("m.txt", c.bytes));
        EXPECT_EQ(messages.texts.size(), c.bytes.find('\0') != std::string::npos ? 1u : 0u) << c.bytes;
        std::vector<bool> marked;
        for (const auto &[line, m] : TheTool().Listed())
            marked.push_back(m);
        EXPECT_EQ(marked, c.marked) << c.bytes;
        EXPECT_EQ(RunButton()->isEnabled(), c.runs) << c.bytes;
        const auto *list = tab->findChild<QListWidget *>("lstMacro");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), int(c.marked.size()));
    }
    // A macro file is written in the documents' Windows-1252: its dashes and
    // quotes show as themselves, not as control characters.
    TheTool().LoadMacro(Write("m.txt", "setlayer(Roads \x96 \x93old\x94)\n"));
    const auto *shown = tab->findChild<QListWidget *>("lstMacro");
    ASSERT_EQ(shown->count(), 1);
    EXPECT_EQ(shown->item(0)->text(), QString::fromUtf8("setlayer(Roads \u2013 \u201cold\u201d)"));
    TheTool().LoadMacro(Write("m.txt", cases[1].bytes));
    RunButton()->click();
    const IKrtObject water = map->GetLayerByName("Water");
    ASSERT_TRUE(water);
    EXPECT_EQ(water.Layer().FillColor(), 0x0000FF);
    EXPECT_EQ(tab->findChild<QLineEdit *>("edtMacroStatus")->text().toStdString(), "** Finished **");
}

TEST_P(MacroTabTest, FilesThatCannotBeReadAreNamedInTheirLetters)
{
    // The file system spells the folder in UTF-8; the message box reads
    // Windows-1252, where the letter is one byte.
    const AccentedFolder folder = MakeAccentedFolder(dir);
    const std::string binary = folder.native + "/bin.mac";
    std::ofstream(binary, std::ios::binary) << std::string("set\0layer(A)\n", 14);
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {folder.native + "/none.mac", "Cannot open the macro file \"" + folder.shown + "/none.mac\"."},
        {binary, "The macro file \"" + folder.shown + "/bin.mac\" is not a text file."},
    };
    for (const auto &c : cases) {
        MessageRecorder messages;
        TheTool().LoadMacro(c.file);
        ASSERT_EQ(messages.texts.size(), 1u) << c.message;
        EXPECT_EQ(messages.texts[0], c.message);
        EXPECT_TRUE(TheTool().Listed().empty()) << c.message;
    }
}

TEST_P(MacroTabTest, BrowseLoadsTheChosenFileAndRemembersItsFolder)
{
    const std::string file = Write("colour.mac", "setlayer(Grass)\n");
    std::vector<FileDialogRequest> asked;
    std::optional<std::string> answer = file;
    const FileDialogHook old = SetFileDialogHook([&](const FileDialogRequest &r) {
        asked.push_back(r);
        return answer;
    });
    TheTool().Browse();
    answer.reset();
    TheTool().Browse();
    SetFileDialogHook(old);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].initialPath, dir.path().toStdString()) << "the chosen file's folder";
    ASSERT_NE(TheTool().Macro(), nullptr) << "a cancel keeps the loaded macro";
    EXPECT_EQ(TheTool().Macro()->Count(), 1);
    EXPECT_TRUE(TheTool().Execute());
    EXPECT_TRUE(map->GetLayerByName("Grass"));
}

// A run lets pending input through (its trace lines, its boxes): a macro
// loaded then takes the tab's place for the next run without freeing the one
// that runs, and a second Run is refused until the first ends.
TEST_P(MacroTabTest, AMacroLoadedOrRunDuringARunLeavesThatRunWhole)
{
    const std::string next = Write("next.mac", "setlayer(Next)\n");
    TheTool().LoadMacro(Write("first.mac", "setlayer(First)\nocx(1.5)\n"));
    std::vector<std::string> told;
    bool nestedRan = true;
    const MessageBoxHook old = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        told.push_back(r.text);
        TheTool().LoadMacro(next);
        EXPECT_FALSE(RunButton()->isEnabled()) << "Run is off during a run";
        nestedRan = TheTool().Execute();
        return IDOK;
    });
    EXPECT_FALSE(TheTool().Execute()) << "the first macro stops at its second line";
    SetMessageBoxHook(old);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("is not a valid integer value"), std::string::npos) << told[0];
    EXPECT_FALSE(nestedRan) << "no run inside a run";
    EXPECT_TRUE(map->GetLayerByName("First"));
    EXPECT_FALSE(map->GetLayerByName("Next"));
    EXPECT_TRUE(RunButton()->isEnabled()) << "Run is back when the run ends";
    ASSERT_EQ(TheTool().Macro()->Count(), 1) << "the macro loaded during the run is the tab's";
    EXPECT_TRUE(TheTool().Execute());
    EXPECT_TRUE(map->GetLayerByName("Next"));
}

TEST_P(MacroTabTest, ImportGmlTakesTheFirstMatchingFileOfTheFolder)
{
    // The imports tell in a box what they leave out (the fixture's point
    // and symbol); the test maps are not on the National Grid, and the
    // question whether to go on all the same is answered yes.
    MessageRecorder messages(IDYES);
    QProcess make;
    make.start("python3",
               QStringList{QString(MAP_TEST_DATA_DIR) + "/gml/make_fixtures.py", dir.filePath("gml")});
    ASSERT_TRUE(make.waitForFinished(-1) && make.exitCode() == 0) << "the GML fixtures";
    const std::string folder = dir.filePath("gml").toStdString();
    ASSERT_TRUE(QFile::copy(dir.filePath("gml/mastermap.gml"), dir.filePath("gml/Farm [2].gml")));
    // A macro file is Windows-1252: the folder and the name are written in
    // its letters, whatever the file system's spelling.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromUtf8("gml/P\u00e9tanque"))));
    ASSERT_TRUE(QFile::copy(dir.filePath("gml/mastermap.gml"),
                            dir.filePath(QString::fromUtf8("gml/P\u00e9tanque/Caf\u00e9.gml"))));
    const struct {
        std::string macro;
        bool imports;
    } cases[] = {
        {"gmlfolder(" + folder + "/missing)\nimportgml(mastermap)\n", false},
        {"importgml(mastermap)\n", false},
        {"gmlfolder(" + folder + ")\nimportgml(nothing like it)\n", false},
        // "mastermap.gml" comes before "mastermap_refill.gml".
        {"gmlfolder(" + folder + ")\nimportgml(master)\n", true},
    };
    for (const auto &c : cases) {
        const size_t before = ObjectsOf(*map).size();
        TheTool().LoadMacro(Write("gml.mac", c.macro));
        ASSERT_TRUE(TheTool().Execute());
        EXPECT_EQ(ObjectsOf(*map).size() > before, c.imports) << c.macro;
    }
    EXPECT_TRUE(std::any_of(messages.texts.begin(), messages.texts.end(), [](const std::string &t) {
        return t.find("Left out or cut short:") != std::string::npos;
    })) << "the macro's import tells what it left out";
    // What the import dialog's model makes of the same file, on a map of its
    // own.
    TPMap direct(tab.get(), ClassOf(GetParam()));
    direct.Control().UnitsSet(1, kUnitCentimetre);
    direct.Control().UnitsSet(2, kUnitCentimetre);
    const size_t empty = ObjectsOf(direct).size();
    TGMLImportModel model;
    ASSERT_TRUE(model.Activate(folder + "/mastermap.gml", &direct));
    model.Import(direct, false);
    std::multiset<int32_t> types, directTypes;
    for (const IKrtObject &o : ObjectsOf(*map))
        if (o.ObjectType() != otLayer)
            types.insert(o.ObjectType());
    for (const IKrtObject &o : ObjectsOf(direct))
        if (o.ObjectType() != otLayer)
            directTypes.insert(o.ObjectType());
    EXPECT_GT(ObjectsOf(direct).size(), empty);
    EXPECT_EQ(types, directTypes) << "the macro imported that file as the dialog does";

    // With the import dialog's FastTrack box ticked, the macro's import
    // filters as the dialog does: the boundary is drawn, the building and
    // the texts are not.
    {
        TPMap fast(tab.get(), ClassOf(GetParam()));
        fast.Control().UnitsSet(1, kUnitCentimetre);
        fast.Control().UnitsSet(2, kUnitCentimetre);
        ASSERT_NE(TheTool().Macro(), nullptr);
        ASSERT_TRUE(TheTool().Macro()->ImportGml);
        for (const bool chosen : {true, false}) {
            TGMLImportModel::FastTrackChosen = chosen;
            TheTool().Macro()->ImportGml(fast, folder + "/mastermap.gml");
            TGMLImportModel::FastTrackChosen = false;
            const IKrtObject buildings = fast.GetLayerByName("Buildings");
            EXPECT_EQ(!buildings || fast.GetLayerObjects(buildings).Count() == 0, chosen) << chosen;
            const IKrtObject boundaries = fast.GetLayerByName("Boundaries");
            EXPECT_TRUE(boundaries && fast.GetLayerObjects(boundaries).Count() > 0) << chosen;
        }
    }

    // The name's brackets are letters, and the case is not looked at.
    for (const auto &[macro, imports] :
         {std::pair{"importgml(farm [3])\n", false}, {"importgml(farm [2])\n", true}}) {
        const size_t before = ObjectsOf(*map).size();
        TheTool().LoadMacro(Write("gml.mac", "gmlfolder(" + folder + ")\n" + macro));
        ASSERT_TRUE(TheTool().Execute());
        EXPECT_EQ(ObjectsOf(*map).size() > before, imports) << macro;
    }
    // The folder and the name as a Windows-1252 macro file writes them.
    const size_t before = ObjectsOf(*map).size();
    TheTool().LoadMacro(Write("gml.mac", "gmlfolder(" + folder + "/P\xE9tanque)\nimportgml(caf\xE9)\n"));
    ASSERT_TRUE(TheTool().Execute());
    EXPECT_GT(ObjectsOf(*map).size(), before);
}

TEST_P(MacroTabTest, CleanOpensTheCleanerWhichRunsOnTheMap)
{
    map->NewText("", 5, 5, nullptr, IKrtObject());
    ASSERT_EQ(OfType(otText).size(), 1u);
    TheTool().LoadMacro(Write("clean.mac", "clean()\n"));
    ASSERT_TRUE(TheTool().Execute());
    TfrmCleaner *cleaner = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = dynamic_cast<TfrmCleaner *>(w); c && c->isVisible())
            cleaner = c;
    ASSERT_NE(cleaner, nullptr) << "shown without waiting";
    bool finished = false;
    cleaner->OnFinished = [&](TfrmCleaner &) { finished = true; };
    // The run is queued once the window is up; it ends with the hook.
    for (int guard = 0; !finished && guard < 100000; ++guard)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 100);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(OfType(otText).empty()) << "the empty text is cleaned away";
    cleaner->close();
}

INSTANTIATE_TEST_SUITE_P(Controls, MacroTabTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, MacroTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
