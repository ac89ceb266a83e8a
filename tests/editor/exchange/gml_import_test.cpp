// The GML import on a map of the real control: the rules' layers and
// themes, the filters, the page put back and one undo step; refused files
// and rules leave the map, its layers, its page and its undo history.
#include "exchange_fixture.h"
#include "exchange_map_test.h"
#include "gml_outside.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/gml_forms.h"
#include "editor/exchange/gml_import.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/global.h"

#include "platform/file_dialog.h"
#include "tests/support/outside_data.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <set>

namespace {

constexpr int32_t kOSGB = 61;

class GMLImport : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        map->SetGridSystem(kOSGB);
        model.RulesFolder = std::string(MAP_SOURCE_DIR) + "/resources/gml";
    }

    struct State {
        int32_t objects;
        int32_t layers;
        int32_t undo;
        int32_t redo;
        bool portrait;
        double scale;
        bool operator==(const State &) const = default;
    };
    // The dialog opened on a file of the fixtures, shown as the import
    // command shows it.
    void Open(TfrmImportGML &form, const std::string &file)
    {
        form.Model.RulesFolder = model.RulesFolder;
        form.Map = map.get();
        form.FileName = file;
        form.FormActivate();
        form.show();
        QApplication::processEvents();
    }

    State Now() const
    {
        const IKrtPage page = map->GetPage();
        return {map->Control().MapObjects().Count(),
                map->Control().MapLayers().Count(),
                map->NextUndoCode,
                map->NextRedoCode,
                page.IsPortrait(),
                page.Scale()};
    }
    // Objects per layer name, empty layers included.
    std::map<std::string, int> PerLayer() const
    {
        std::map<std::string, int> counts;
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            counts[l.Layer().Name()] = map->GetLayerObjects(l).Count();
        return counts;
    }
    std::multiset<std::string> Themes() const
    {
        std::multiset<std::string> names;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otGroup && o.Group().Name() != "Root")
                names.insert(o.Group().Name());
        return names;
    }
    bool Import(const std::string &name, bool fastTrack = false)
    {
        return model.Activate(GmlFixture(name), map.get()) && model.Import(*map, fastTrack);
    }

    TGMLImportModel model;
};

TEST_P(GMLImport, MasterMapMakesTheRulesLayersAndThemesInOneStep)
{
    MessageRecorder answers(IDNO);
    // The page is portrait before; the import turns it while it draws.
    IKrtPage page = map->GetPage();
    page.PutIsPortrait(true);
    map->SetPage(page);
    const State before = Now();
    const auto layersBefore = PerLayer();
    bool imported = false;
    const std::vector<std::string> traced = TraceLinesOf([&] { imported = Import("mastermap.gml"); });
    ASSERT_TRUE(imported) << model.Status << (answers.texts.empty() ? "" : answers.texts[0]);
    // The trace names the drawing into the map, and the themes' lookup
    // within the layers' making.
    for (const char *line : {"Entry : ImportGML.DrawMap()", "Exit  : ImportGML.DrawMap()",
                             "ImportGML.ListThemes()", "Exit  : ImportGML.MakeLayers()"})
        EXPECT_TRUE(HasLineEnding(traced, line)) << line;
    // What was left out is told, by kind and count, with the codes and the
    // reason.
    const std::string report = "Imported from mastermap.gml: 4 objects.\r\r"
                               "Left out or cut short:\r"
                               "  1 point: points and symbols are not drawn (feature code 10197).\r"
                               "  1 symbol: no layer rule for the feature code (feature code 10091).";
    EXPECT_EQ(model.LeftOut, report);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], report);
    EXPECT_EQ(model.Status, "Finished");
    auto layers = PerLayer();
    EXPECT_EQ(layers["Buildings"], 1);
    EXPECT_EQ(layers["Lines"], 1);
    EXPECT_EQ(layers["Boundaries"], 1);
    EXPECT_EQ(layers["Names"], 1);
    // Rule layers that received nothing are not left behind.
    EXPECT_EQ(layers.count("Water"), 0u);
    EXPECT_EQ(layers.count("Heights"), 0u); // its spot height is not drawn
    EXPECT_EQ(model.Drawn, 4);
    EXPECT_EQ(model.Unassigned, 1); // the symbol has no rule
    EXPECT_EQ(Themes(), (std::multiset<std::string>{"Administrative", "Names", "Topography"}));
    EXPECT_EQ(map->NextUndoCode, TGMLImportModel::kUndoCode);
    EXPECT_TRUE(map->GetPage().IsPortrait());
    EXPECT_EQ(map->GetPage().Scale(), before.scale);

    // The building keeps its hole; the text is decoded, sized and aligned.
    TMapEnumerator all(map->Control().MapObjects());
    int texts = 0;
    while (const IKrtObject o = all.Next()) {
        if (o.ObjectType() == otPolygon) {
            EXPECT_NEAR(o.Area(), 0.0096, 1e-9) << "100 m2 less a 4 m2 hole, in hectares";
        }
        if (o.ObjectType() != otText || o.Text().IsDerivedFromID() || map->IsSymbolText(o))
            continue;
        const IKrtText t = o.Text();
        EXPECT_EQ(t.Text(), "Fish and Chips 'R' Us & more");
        EXPECT_EQ(t.HorizontalAlignment(), 1);
        EXPECT_EQ(t.VerticalAlignment(), 1);
        EXPECT_EQ(t.Escapement(), 900);
        EXPECT_EQ(t.Position().x(), 53120700);
        ++texts;
    }
    EXPECT_EQ(texts, 1);

    // A second import reuses the layers and the themes.
    ASSERT_TRUE(Import("mastermap.gml"));
    layers = PerLayer();
    EXPECT_EQ(layers["Buildings"], 2);
    EXPECT_EQ(Themes(), (std::multiset<std::string>{"Administrative", "Names", "Topography"}));

    // Each import is one step.
    map->SetCommand(mCmdUndo);
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(PerLayer(), layersBefore);
    EXPECT_EQ(Now().objects, before.objects);
}

// A group of the theme's name is the theme wherever it sits: one inside
// another group is taken, not made a second time.
TEST_P(GMLImport, AThemeInsideAnotherGroupIsTaken)
{
    MessageRecorder answers(IDNO);
    const auto named = [&](const char *name) {
        IKrtGroup g = IKrtGroup::New();
        g.PutName(name);
        return map->AddObject(g);
    };
    const IKrtObject outer = named("Outer");
    const IKrtObject topography = named("Topography");
    ASSERT_FALSE(outer.IsNone());
    ASSERT_FALSE(topography.IsNone());
    map->AddToGroup(topography, outer);
    ASSERT_TRUE(map->FindGroup("Topography").IsNone()) << "the group is no member of the root group";
    ASSERT_TRUE(Import("mastermap.gml")) << model.Status;
    EXPECT_EQ(Themes(), (std::multiset<std::string>{"Administrative", "Names", "Outer", "Topography"}));
    // The rule layers of that theme joined the group found.
    const IKrtObject buildings = map->GetLayerByNumber(1);
    ASSERT_FALSE(buildings.IsNone());
    EXPECT_EQ(buildings.Layer().Theme().Name(), "Topography");
    bool held = false;
    ForEachObject(topography.Group().Objects(), [&](const IKrtObject &o) {
        held = held || o.hObject() == buildings.hObject();
        return !held;
    });
    EXPECT_TRUE(held);
}

TEST_P(GMLImport, Filters)
{
    MessageRecorder answers(IDNO);
    // Fast track: codes up to 10059 (but 10056) and every text are dropped.
    ASSERT_TRUE(Import("mastermap.gml", true));
    EXPECT_EQ(model.Drawn, 1); // the boundary (the spot height passes but is not drawn)
    EXPECT_EQ(PerLayer()["Boundaries"], 1);
    EXPECT_EQ(PerLayer().count("Heights"), 0u);
    EXPECT_EQ(PerLayer().count("Buildings"), 0u);
    // What the filter kept out is noted, not reported as lost.
    EXPECT_NE(model.LeftOut.find("3 features were outside the filters chosen."), std::string::npos)
        << model.LeftOut;

    // The bounds of one selected polygon: features whose boxes meet them.
    model.Activate(GmlFixture("mastermap.gml"), map.get());
    TOSBox box;
    box.Extend(53120000, 18120000);
    box.Extend(53121000, 18121000);
    model.Bounds = box;
    ASSERT_TRUE(model.Import(*map, false));
    EXPECT_EQ(model.Drawn, 3); // the building, the line touching it and the text
    EXPECT_EQ(PerLayer()["Boundaries"], 1);
}

// A file none of whose features reaches the map is no import: the user is
// told what was left out and why, and the map keeps its layers.
// An area's closing position, which repeats its first, is no corner of its
// own; a ring its file leaves open keeps its last corner (an outer ring and
// a hole alike), and three corners left open make an area too.
TEST_P(GMLImport, ARingLeftOpenKeepsItsLastCornerAndAHoleTooSmallIsReported)
{
    const auto ring = [](const char *side, std::vector<const char *> tuples) {
        std::string text = std::string("<gml:") + side + "><gml:LinearRing><gml:coordinates>";
        for (size_t i = 0; i < tuples.size(); ++i)
            text += std::string(i ? " " : "") + tuples[i];
        return text + "</gml:coordinates></gml:LinearRing></gml:" + side + ">";
    };
    const std::vector<const char *> square = {"531200,181200", "531210,181200", "531210,181210",
                                              "531200,181210"};
    std::vector<const char *> closedSquare = square;
    closedSquare.push_back(square[0]);
    const std::vector<const char *> hole = {"531202,181202", "531204,181202", "531204,181204",
                                            "531202,181204"};
    // A hole of fewer than three corners cannot stand: the area comes in
    // without it, and the report says a part was left out.
    const std::string fewPoints =
        "1 line or polygon of too few points: a line needs two points, a polygon three.";
    const struct {
        std::string polygon;
        double hectares;
        std::string leftOut;
    } cases[] = {
        {ring("outerBoundaryIs", closedSquare), 0.01, ""},
        {ring("outerBoundaryIs", square), 0.01, ""},
        {ring("outerBoundaryIs", square) + ring("innerBoundaryIs", hole), 0.0096, ""},
        {ring("outerBoundaryIs", {"531200,181200", "531210,181200", "531210,181210"}), 0.005, ""},
        {ring("outerBoundaryIs", square) +
             ring("innerBoundaryIs", {"531202,181202", "531204,181202", "531202,181202"}),
         0.01, fewPoints},
        {ring("outerBoundaryIs", square) + ring("innerBoundaryIs", {"531202,181202"}) +
             ring("innerBoundaryIs", hole),
         0.0096, fewPoints},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const std::string file = dir.filePath("area.gml").toStdString();
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(
            "<?xml version='1.0' encoding='UTF-8'?>\n"
            "<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
            "xmlns:gml='http://www.opengis.net/gml' fid='GDS-1'>\n"
            "<osgb:queryTime>2009-07-30T10:06:51</osgb:queryTime>\n"
            "<osgb:topographicMember><osgb:TopographicArea fid='osgb1000000347615645'>"
            "<osgb:featureCode>10021</osgb:featureCode>"
            "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup>"
            "<osgb:polygon><gml:Polygon>" +
            c.polygon +
            "</gml:Polygon></osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n"
            "</osgb:FeatureCollection>\n"));
        out.close();
        MessageRecorder answers(IDNO);
        ASSERT_TRUE(model.Activate(file, map.get()) && model.Import(*map, false)) << c.polygon;
        EXPECT_EQ(model.Drawn, 1) << c.polygon;
        // The one polygon of the map is the area drawn (each case is undone).
        TMapEnumerator all(map->Control().MapObjects());
        IKrtObject last;
        int polygons = 0;
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otPolygon) {
                last = o;
                ++polygons;
            }
        ASSERT_EQ(polygons, 1) << c.polygon;
        EXPECT_NEAR(last.Area(), c.hectares, 1e-9) << c.polygon;
        if (c.leftOut.empty())
            EXPECT_EQ(model.LeftOut, "") << c.polygon;
        else
            EXPECT_NE(model.LeftOut.find(c.leftOut), std::string::npos) << model.LeftOut;
        map->SetCommand(mCmdUndo);
    }
}

TEST_P(GMLImport, AFileOfFeaturesLeftOutIsNoImport)
{
    MessageRecorder answers(IDNO);
    map->SetModified(false);
    const State before = Now();
    EXPECT_FALSE(Import("unassigned.gml"));
    EXPECT_EQ(model.Drawn, 0);
    EXPECT_EQ(model.Unassigned, 3);
    EXPECT_EQ(model.Status, "Nothing was imported");
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("Nothing of this file was drawn"), std::string::npos) << answers.texts[0];
    EXPECT_NE(answers.texts[0].find("2 texts: no layer rule for the feature code (feature code 10092)."),
              std::string::npos)
        << answers.texts[0];
    EXPECT_NE(answers.texts[0].find("1 symbol: no layer rule for the feature code (feature code 10091)."),
              std::string::npos)
        << answers.texts[0];
    EXPECT_EQ(Now().layers, before.layers);
    EXPECT_EQ(Now().objects, before.objects);
    // No undo step and nothing to save: the page is as it was too.
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(map->IsModified());
}

// The outside reader's feature classes as the map shows them: areas, lines
// (boundary lines among them), markers (points and symbols) and texts.
std::string GmlDrawnGroup(const std::string &featureClass)
{
    if (featureClass == "TopographicArea")
        return "areas";
    if (featureClass == "TopographicLine" || featureClass == "BoundaryLine")
        return "lines";
    if (featureClass == "TopographicPoint" || featureClass == "CartographicSymbol")
        return "markers";
    return "texts";
}

// Whether the map's vertices (metres) stand for the outside reader's
// feature to a map unit: a line vertex by vertex, an area's vertices each
// on one of its rings, a marker or a text at its point.
bool GmlSameShape(const std::string &group, const std::vector<double> &outside,
                  const std::vector<double> &ours)
{
    const auto near = [](double a, double b) { return std::abs(a - b) <= 0.0101; };
    if (ours.size() < 2 || outside.size() < 2)
        return false;
    if (group == "lines") {
        if (ours.size() != outside.size())
            return false;
        for (size_t i = 0; i < ours.size(); ++i)
            if (!near(ours[i], outside[i]))
                return false;
        return true;
    }
    if (group == "areas") {
        for (size_t i = 0; i + 1 < ours.size(); i += 2) {
            bool found = false;
            for (size_t k = 0; k + 1 < outside.size() && !found; k += 2)
                found = near(ours[i], outside[k]) && near(ours[i + 1], outside[k + 1]);
            if (!found)
                return false;
        }
        return ours.size() >= 6;
    }
    return near(ours[0], outside[0]) && near(ours[1], outside[1]);
}

// A file of every kind drawn as the outside reader reads it: each feature
// class the import draws (areas, lines, texts) drawn whole, every feature
// at its place to a map unit; points and symbols, which the import does not
// draw, and what no rule places told by kind and count.
TEST_P(GMLImport, EveryKindIsDrawnWhereTheOutsideReaderReadsIt)
{
    struct Case {
        std::string file;
        std::map<std::string, int> layers;
        std::vector<std::string> report; // lines of the report
    };
    // The delivered files; empty paths when they are not at hand.
    auto shared = [](const char *name) { return OutsideData(std::string("exchange-cases/gml/") + name); };
    const Case cases[] = {
        {GmlFixture("kinds.gml"),
         {{"Boundaries", 2}, {"Heights", 1}, {"Names", 2}},
         {"  2 points: points and symbols are not drawn (feature code 10197).",
          "  2 symbols: points and symbols are not drawn (feature codes 10066, 10165).",
          "  1 symbol: no layer rule for the feature code (feature code 10091)."}},
        {shared("osmm-topo-small.gml"),
         {{"Boundaries", 4}, {"Names", 10}, {"Lines", 2}, {"General Surfaces", 1}},
         {"  16 points: points and symbols are not drawn", "  5 symbols: points and symbols are not drawn"}},
        {shared("bom.gml"), {{"Heights", 2}, {"Names", 1}}, {}},
    };
    int done = 0;
    for (const Case &c : cases) {
        if (!QFileInfo::exists(QString::fromStdString(c.file)))
            continue; // a delivered file not at hand
        SCOPED_TRACE(c.file);
        MessageRecorder answers(IDNO);
        std::set<int32_t> before;
        {
            TMapEnumerator all(map->Control().MapObjects());
            while (const IKrtObject o = all.Next())
                before.insert(o.hObject());
        }
        const auto layersBefore = PerLayer();
        ASSERT_TRUE(model.Activate(c.file, map.get()) && model.Import(*map, false))
            << model.Status << (answers.texts.empty() ? "" : answers.texts[0]);

        std::map<std::string, std::vector<std::vector<double>>> ours;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next()) {
            if (before.count(o.hObject()) ||
                (o.ObjectType() != otPolygon && o.ObjectType() != otPolyline && o.ObjectType() != otText))
                continue;
            std::vector<double> v;
            if (o.ObjectType() == otText) {
                if (o.Text().IsDerivedFromID())
                    continue;
                v = {o.Text().Position().x() / 100.0, o.Text().Position().y() / 100.0};
                ours[map->IsSymbolText(o) ? "markers" : "texts"].push_back(v);
                continue;
            }
            const IKrtPoints points = o.Poly().Points();
            for (int32_t i = 0; i < points.Count(); ++i) {
                v.push_back(points.Item(i).x() / 100.0);
                v.push_back(points.Item(i).y() / 100.0);
            }
            ours[o.ObjectType() == otPolygon ? "areas" : "lines"].push_back(v);
        }

        std::map<std::string, std::vector<std::vector<double>>> outside;
        int total = 0;
        for (const auto &[featureClass, features] : GmlOutsideFeatures(c.file)) {
            auto &list = outside[GmlDrawnGroup(featureClass)];
            list.insert(list.end(), features.begin(), features.end());
            total += int(features.size());
        }
        ASSERT_GT(total, 0);
        const int markers = int(outside["markers"].size());
        EXPECT_EQ(model.Drawn + markers, total);
        for (const auto &[group, features] : outside) {
            SCOPED_TRACE(group);
            const int leftOut = group == "markers" ? markers : 0;
            ASSERT_EQ(int(ours[group].size()), int(features.size()) - leftOut);
            // Each object drawn stands for one feature of the outside reader.
            std::vector<bool> used(features.size(), false);
            for (const std::vector<double> &drawn : ours[group]) {
                bool matched = false;
                for (size_t k = 0; k < features.size() && !matched; ++k)
                    if (!used[k] && GmlSameShape(group, features[k], drawn))
                        used[k] = matched = true;
                EXPECT_TRUE(matched) << "an object at " << drawn[0] << ", " << drawn[1];
            }
        }
        auto layers = PerLayer();
        for (const auto &[name, count] : c.layers)
            EXPECT_EQ(layers[name] - (layersBefore.count(name) ? layersBefore.at(name) : 0), count) << name;
        for (const std::string &line : c.report)
            EXPECT_NE(model.LeftOut.find(line), std::string::npos) << model.LeftOut;
        if (c.report.empty()) {
            EXPECT_TRUE(model.LeftOut.empty()) << model.LeftOut;
            EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
        }
        ++done;
    }
    EXPECT_GT(done, 0);
}

TEST_P(GMLImport, VectorMap)
{
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Activate(GmlFixture("vectormap.gml"), map.get()));
    EXPECT_EQ(model.Status, "VectorMap file ready ...");
    ASSERT_TRUE(model.Import(*map, false));
    EXPECT_EQ(model.RulesName(), "VectorMap.ini");
    auto layers = PerLayer();
    EXPECT_EQ(layers["Areas"], 1);
    EXPECT_EQ(layers["Roads"], 1);
    EXPECT_EQ(layers["Lines"], 1);
    EXPECT_EQ(layers["Names"], 1);
    EXPECT_EQ(model.Unassigned, 1); // the point has no rule
}

// A rule's key is the number of the layer it makes, and a layer of that
// number already in the map takes the features: the two products' rules
// keep their keys apart, so that VectorMap imported after MasterMap draws
// on its own layers, not on MasterMap's of the same numbers. Every member
// of the file is drawn or reported, as many as ogrinfo reads.
TEST_P(GMLImport, VectorMapAfterMasterMapKeepsItsOwnLayers)
{
    std::map<int32_t, std::string> keys;
    for (const char *name : {"MasterMap.ini", "VectorMap.ini"}) {
        TOSGMLLayers rules(std::string(MAP_SOURCE_DIR) + "/resources/gml/" + name);
        ASSERT_TRUE(rules.ReadRules()) << rules.Error;
        for (const TOSGMLLayerParms &rule : rules.Layers) {
            const auto [at, added] = keys.emplace(rule.Key, std::string(name) + " " + rule.Name);
            EXPECT_TRUE(added) << name << " " << rule.Name << " has the key of " << at->second;
        }
    }

    MessageRecorder answers(IDNO);
    ASSERT_TRUE(Import("mastermap.gml"));
    const auto masterMap = PerLayer();
    ASSERT_TRUE(Import("vectormap.gml")) << model.Status;
    auto layers = PerLayer();
    for (const char *name : {"Buildings", "Boundaries"})
        EXPECT_EQ(layers[name], masterMap.at(name)) << name;
    EXPECT_EQ(layers["Areas"], 1);
    EXPECT_EQ(layers["Roads"], 1);
    // MasterMap's names and VectorMap's are layers of their own.
    int names = 0, lines = 0;
    TMapEnumerator all(map->Control().MapLayers());
    while (const IKrtObject l = all.Next()) {
        const std::string name = l.Layer().Name();
        names += name == "Names" ? map->GetLayerObjects(l).Count() : 0;
        lines += name == "Lines" ? 1 : 0;
    }
    EXPECT_EQ(names, 2);
    EXPECT_EQ(lines, 2);

    // ogrinfo reads each member of the file by its feature code.
    const std::string outside =
        RunTool({"ogrinfo", "-ro", "-oo", "WRITE_GFS=NO", "-al", "-q", GmlFixture("vectormap.gml")});
    int members = 0;
    for (size_t at = outside.find("OGRFeature(featureCode)"); at != std::string::npos;
         at = outside.find("OGRFeature(featureCode)", at + 1))
        ++members;
    ASSERT_GT(members, 0) << outside;
    EXPECT_EQ(model.Drawn + model.Unassigned, members);
    EXPECT_EQ(model.Drawn, 4);
}

TEST_P(GMLImport, TheGridIsCheckedAtActivation)
{
    TPMap utm(tab.get(), ClassOf(GetParam()));
    utm.SetGridSystem(30);
    {
        MessageRecorder answers(IDNO);
        EXPECT_FALSE(model.Activate(GmlFixture("mastermap.gml"), &utm));
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("does not use the OSGB National Grid"), std::string::npos);
        EXPECT_FALSE(model.Import(utm, false));
    }
    MessageRecorder yes(IDYES);
    EXPECT_TRUE(model.Activate(GmlFixture("mastermap.gml"), &utm));
    MessageRecorder none(IDNO);
    // A file that is not there, and one of another kind: refused, with the
    // system's reason or with what the import reads.
    EXPECT_FALSE(model.Activate(GmlFixture("missing.gml"), map.get()));
    EXPECT_EQ(model.Status, "Not a recognised GML file. Unable to open the file \"" +
                                GmlFixture("missing.gml") + "\": No such file or directory.");
    const std::string other =
        Write("<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\"/>\n", "other.gml");
    EXPECT_FALSE(model.Activate(other, map.get()));
    EXPECT_EQ(model.Status.rfind("Not a recognised GML file. The import reads", 0), 0u) << model.Status;
    for (const char *read : {"MasterMap", "VectorMap", "osgb:FeatureCollection", "osgb:queryTime",
                             "osgb:tileExtent", "http://www.ordnancesurvey.co.uk/xml/namespaces/osgb"})
        EXPECT_NE(model.Status.find(read), std::string::npos) << read;
    EXPECT_TRUE(none.texts.empty());
}

TEST_P(GMLImport, RefusedFilesAndRulesChangeNothing)
{
    QTemporaryDir emptyRules;
    QTemporaryDir badRules;
    WriteFile(badRules.filePath("MasterMap.ini").toStdString(), "[RULEA]\n10021=1\n10019=2\n");
    struct Case {
        const char *file;
        std::string rules;
        const char *message;
    };
    const std::string source = std::string(MAP_SOURCE_DIR) + "/resources/gml";
    const Case cases[] = {
        {"cut.gml", source, "cut short"},
        {"odd_poslist.gml", source, "damaged"},
        {"digits.gml", source, "beyond the map's range"},
        {"letters.gml", source, "damaged"},
        {"mastermap.gml", emptyRules.path().toStdString(), "could not be opened"},
        {"mastermap.gml", badRules.path().toStdString(), "ascending order"},
    };
    for (const Case &c : cases) {
        const State before = Now();
        MessageRecorder answers(IDNO);
        model.RulesFolder = c.rules;
        ASSERT_TRUE(model.Activate(GmlFixture(c.file), map.get())) << c.file;
        EXPECT_FALSE(model.Import(*map, false)) << c.file;
        EXPECT_EQ(Now(), before) << c.file;
        ASSERT_EQ(answers.texts.size(), 1u) << c.file;
        EXPECT_NE(answers.texts[0].find(c.message), std::string::npos) << c.file << ": " << answers.texts[0];
    }
}

// The macro's road runs the import under its own name in the trace: the
// file on the entry line, the bare name on the exit, the import between.
TEST_P(GMLImport, TheMacroRoadIsTracedUnderItsOwnName)
{
    MessageRecorder answers(IDNO);
    const struct {
        const char *file;
        bool imports;
    } cases[] = {{"mastermap.gml", true}, {"cut.gml", false}};
    for (const auto &c : cases) {
        const std::string file = GmlFixture(c.file);
        const State before = Now();
        bool imported = !c.imports;
        const std::vector<std::string> traced =
            TraceLinesOf([&] { imported = model.ImportFile(*map, file, false); });
        EXPECT_EQ(imported, c.imports) << c.file;
        EXPECT_EQ(Now() == before, !c.imports) << c.file;
        const auto at = [&](const std::string &text) {
            for (size_t i = 0; i < traced.size(); ++i)
                if (HasLineEnding({traced[i]}, text))
                    return int(i);
            return -1;
        };
        const int entry = at("Entry : ImportGML.ImportFile(" + file + ")");
        const int reading = at("Entry : ImportGML.ImportClick()");
        const int exit = at("Exit  : ImportGML.ImportFile()");
        ASSERT_GE(entry, 0) << c.file;
        EXPECT_GT(reading, entry) << c.file;
        EXPECT_GT(exit, reading) << c.file;
    }
}

// Escape pressed on the dialog, as the keyboard sends it.
void PressEscape(QWidget &form)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
}

TEST_P(GMLImport, TheDialogImportsAndFinishes)
{
    MessageRecorder answers(IDNO);
    TfrmImportGML form;
    Open(form, GmlFixture("mastermap.gml"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.cmdImport->isEnabled());
    EXPECT_FALSE(form.cmdFinish->isEnabled());
    form.cmdImportClick();
    EXPECT_FALSE(form.cmdImport->isEnabled());
    EXPECT_FALSE(form.cmdCancel->isEnabled());
    EXPECT_TRUE(form.cmdFinish->isEnabled());
    EXPECT_TRUE(form.cmdAnother->isEnabled());
    EXPECT_EQ(PerLayer()["Buildings"], 1);
    // With Cancel greyed, Escape does not end the dialog: Finish does.
    PressEscape(form);
    EXPECT_TRUE(form.isVisible());
    // Another file: the one chosen starts the dialog again; none empties
    // the file name.
    std::optional<std::string> next = GmlFixture("vectormap.gml");
    const FileDialogHook previous = SetFileDialogHook([&](const FileDialogRequest &) { return next; });
    form.cmdAnotherClick();
    EXPECT_EQ(form.FileName, GmlFixture("vectormap.gml"));
    EXPECT_EQ(form.lblStatus->text().toStdString(), "VectorMap file ready ...");
    EXPECT_TRUE(form.cmdImport->isEnabled());
    EXPECT_FALSE(form.cmdFinish->isEnabled());
    next.reset();
    form.cmdAnotherClick();
    SetFileDialogHook(previous);
    EXPECT_TRUE(form.FileName.empty());
    form.cmdFinishClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.RunCleaner);
}

// Enter on the opened dialog runs Import, its default button, as on every
// import dialog; Import, greyed after the import, leaves Finish to end it.
TEST_P(GMLImport, EnterImports)
{
    MessageRecorder answers(IDNO);
    TfrmImportGML form;
    Open(form, GmlFixture("mastermap.gml"));
    ASSERT_TRUE(form.cmdImport->isEnabled());
    EXPECT_TRUE(form.cmdImport->isDefault());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_EQ(PerLayer()["Buildings"], 1);
    EXPECT_FALSE(form.cmdImport->isEnabled());
    EXPECT_TRUE(form.cmdFinish->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

// The window's close box (a close request, which the status lines' event
// processing delivers while the file is read and drawn) does not end the
// dialog under the running import: the import completes, the dialog stays
// open for Finish, and the result is not taken as a Cancel.
TEST_P(GMLImport, ACloseRequestDuringTheImportLeavesTheDialogOpen)
{
    MessageRecorder answers(IDNO);
    TfrmImportGML form;
    Open(form, GmlFixture("mastermap.gml"));
    ASSERT_TRUE(form.cmdImport->isEnabled());
    int requests = 0;
    QTimer::singleShot(0, &form, [&] {
        ++requests;
        form.close();
    });
    form.cmdImportClick();
    EXPECT_EQ(requests, 1) << "the close request came during the import";
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(PerLayer()["Buildings"], 1);
    EXPECT_TRUE(form.cmdFinish->isEnabled());
    form.cmdFinishClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A file deleted after it was chosen: Import does nothing but say so; the
// dialog's buttons and the map stay as they were.
TEST_P(GMLImport, AFileGoneSinceItWasChosenLeavesTheDialogAsItWas)
{
    MessageRecorder answers(IDNO);
    const std::string file = Write(ReadBytes(GmlFixture("mastermap.gml")), "gone.gml");
    TfrmImportGML form;
    form.Model.RulesFolder = model.RulesFolder;
    form.Map = map.get();
    form.FileName = file;
    form.FormActivate();
    ASSERT_TRUE(form.cmdImport->isEnabled());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    const State before = Now();
    form.cmdImportClick();
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(form.cmdImport->isEnabled());
    EXPECT_TRUE(form.cmdCancel->isEnabled());
    EXPECT_FALSE(form.cmdFinish->isEnabled());
    EXPECT_FALSE(form.cmdAnother->isEnabled());
    EXPECT_EQ(form.lblStatus->text().toStdString(),
              "Unable to open the file \"" + file + "\": No such file or directory.");
    EXPECT_TRUE(answers.texts.empty());
    // Cancel still enabled: Escape answers as Cancel.
    form.show();
    PressEscape(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// The dialog's FastTrack box, shown in office mode, is what the macro's road
// filters by: ticked and shown it counts, hidden it does not.
TEST_P(GMLImport, TheFastTrackBoxAsItLastStoodIsTheMacrosChoice)
{
    MessageRecorder answers(IDNO);
    TfrmImportGML form;
    form.Map = map.get();
    form.FileName = GmlFixture("mastermap.gml");
    const struct {
        bool office;
        bool ticked;
        bool chosen;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto &c : cases) {
        Global().SetOfficeMode(c.office);
        form.FormActivate();
        form.chkFastTrack->setChecked(c.ticked);
        EXPECT_EQ(form.FastTrack(), c.chosen) << c.office << c.ticked;
        EXPECT_EQ(TGMLImportModel::FastTrackChosen, c.chosen) << c.office << c.ticked;
    }
    // Ticked while shown, then hidden at the next showing: not chosen.
    Global().SetOfficeMode(true);
    form.FormActivate();
    form.chkFastTrack->setChecked(true);
    Global().SetOfficeMode(false);
    form.FormActivate();
    EXPECT_FALSE(TGMLImportModel::FastTrackChosen);
    TGMLImportModel::FastTrackChosen = false;
}

// The bounds filter is taken from the selection only when it is one
// polygon: its bounding rectangle then keeps out the features beyond it.
TEST_P(GMLImport, OnlyOneSelectedPolygonBoundsTheImport)
{
    MessageRecorder answers(IDNO);
    TPoly square(true);
    const std::pair<int32_t, int32_t> corners[] = {
        {53120000, 18120000}, {53121000, 18120000}, {53121000, 18121000}, {53120000, 18121000}};
    for (const auto &[x, y] : corners)
        square.AddXY(x, y);
    TPoly line(false);
    line.AddXY(53000000, 18000000);
    line.AddXY(53000100, 18000200);
    const IKrtObject polygon = map->AddPolyGeometry(square, {});
    const IKrtObject polyline = map->AddPolyGeometry(line, {});
    ASSERT_TRUE(polygon && polyline);
    const struct {
        const char *what;
        std::vector<IKrtObject> selected;
        bool bounded;
        int drawn;
    } cases[] = {
        {"one polygon", {polygon}, true, 3},
        {"a polygon and a polyline", {polygon, polyline}, false, 4},
        {"one polyline", {polyline}, false, 4},
        {"nothing", {}, false, 4},
    };
    for (const auto &c : cases) {
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            o.PutIsSelected(false);
        for (const IKrtObject &o : c.selected)
            o.PutIsSelected(true);
        map->UpdateSelectionTypes();
        ASSERT_TRUE(model.Activate(GmlFixture("mastermap.gml"), map.get())) << c.what;
        ASSERT_EQ(model.Bounds.has_value(), c.bounded) << c.what;
        if (c.bounded) {
            EXPECT_EQ(model.Bounds->MinX, 53120000) << c.what;
            EXPECT_EQ(model.Bounds->MinY, 18120000) << c.what;
            EXPECT_EQ(model.Bounds->MaxX, 53121000) << c.what;
            EXPECT_EQ(model.Bounds->MaxY, 18121000) << c.what;
        }
        ASSERT_TRUE(model.Import(*map, false)) << c.what;
        EXPECT_EQ(model.Drawn, c.drawn) << c.what;
    }
}

// The anchor position of a text gives its alignments: div 3 across, mod 3
// up (bottom 4, centre 1, top 3).
TEST(GMLTextAnchors, AnchorPositionsGiveBothAlignments)
{
    const struct {
        int32_t anchor, horizontal, vertical;
    } cases[] = {{0, 0, 4}, {1, 0, 1}, {2, 0, 3}, {3, 1, 4}, {4, 1, 1},
                 {5, 1, 3}, {6, 2, 4}, {7, 2, 1}, {8, 2, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(TGMLImportModel::HorizontalAlignment(c.anchor), c.horizontal) << c.anchor;
        EXPECT_EQ(TGMLImportModel::VerticalAlignment(c.anchor), c.vertical) << c.anchor;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, GMLImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
