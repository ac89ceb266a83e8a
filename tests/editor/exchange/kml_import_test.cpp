// The KML import on a map of the real control: files written by an outside
// tool imported to a new and to the current layer as one undo step, and bad
// files that leave the map, its layers and its undo history as they were.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/kml_forms.h"
#include "editor/exchange/kml_import.h"
#include "editor/shell/map/krt_list.h"

#include <algorithm>

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

constexpr int32_t kZone30 = 30;

// A line and a polygon in northern Spain (UTM zone 30), as an outside tool
// writes them to KML.
std::string OutsideKML(const QTemporaryDir &dir)
{
    const std::string json = dir.filePath("in.geojson").toStdString();
    WriteFile(json, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Road & Track"},
 "geometry":{"type":"LineString","coordinates":[[-3.0,43.0],[-3.01,43.005],[-3.02,43.0]]}},
{"type":"Feature","properties":{"name":"Field"},
 "geometry":{"type":"Polygon","coordinates":[[[-3.0,43.0],[-2.99,43.0],[-2.99,43.01],[-3.0,43.01],[-3.0,43.0]]]}},
{"type":"Feature","properties":{"name":"Well"},"geometry":{"type":"Point","coordinates":[-3.0,43.0]}}]})");
    const std::string kml = dir.filePath("outside.kml").toStdString();
    RunTool({"ogr2ogr", "-f", "KML", kml, json});
    return kml;
}

class KMLImport : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (!IsSkipped())
            map->SetGridSystem(kZone30);
    }

    int32_t ObjectsOn(const IKrtObject &layer) const { return map->GetLayerObjects(layer).Count(); }

    TKMLImportModel model;
};

TEST_P(KMLImport, OutsideFileToANewLayerIsOneStep)
{
    const std::string file = OutsideKML(dir);
    ASSERT_TRUE(TKMLFile::IsKMLFile(file)) << ReadFile(file);
    MessageRecorder answers(IDNO);
    const IKrtObject active = map->GetActiveLayer();
    const State before = Now();
    ASSERT_TRUE(model.Activate(file, map.get())) << model.Status;
    EXPECT_EQ(model.Status, "Ready ...");
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    ASSERT_TRUE(model.Import(*map, true));
    // The point is named as left out when the import ends.
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0],
              "Imported from outside.kml: 2 objects.\r\rLeft out or cut short:\r  1 point: the "
              "import takes lines and polygons only.\r\rPositions were read as longitude and "
              "latitude and converted to UTM30.");
    EXPECT_EQ(model.LastReport, answers.texts[0]);
    // The line and the polygon, not the point, on a layer named after the
    // file; the former layer is active again.
    const IKrtObject layer = map->GetLayerByName("outside.kml");
    ASSERT_FALSE(layer.IsNone());
    EXPECT_EQ(ObjectsOn(layer), 2);
    EXPECT_EQ(map->GetActiveLayer().Layer().Number(), active.Layer().Number());
    EXPECT_EQ(Now().layers, before.layers + 1);
    EXPECT_EQ(map->NextUndoCode, TKMLImportModel::kUndoCode);
    int polygons = 0, lines = 0;
    TMapEnumerator all(map->GetLayerObjects(layer));
    while (const IKrtObject o = all.Next()) {
        polygons += o.ObjectType() == otPolygon;
        lines += o.ObjectType() == otPolyline;
    }
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(lines, 1);

    // One Undo takes the objects and the layer.
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(Now().objects, before.objects);
    EXPECT_EQ(Now().layers, before.layers);
}

TEST_P(KMLImport, CurrentLayerKeepsTheLayerList)
{
    const std::string file = OutsideKML(dir);
    MessageRecorder answers(IDNO);
    const IKrtObject active = map->GetActiveLayer();
    const int32_t on = ObjectsOn(active);
    const int32_t layers = Now().layers;
    ASSERT_TRUE(model.Activate(file, map.get())) << model.Status;
    ASSERT_TRUE(model.Import(*map, false));
    EXPECT_EQ(Now().layers, layers);
    EXPECT_EQ(ObjectsOn(active), on + 2);
    EXPECT_EQ(map->NextUndoCode, TKMLImportModel::kUndoCode);
}

// A polygon's inner boundary comes into the map as its hole: the polygon
// covers its outer ring's area less the hole's, beside the same ring
// without a hole, and one Undo takes both.
TEST_P(KMLImport, InnerBoundariesAreTheMapPolygonsHoles)
{
    const std::string json = dir.filePath("holed.geojson").toStdString();
    WriteFile(json, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yard"},
 "geometry":{"type":"Polygon","coordinates":[[[-3.0,43.0],[-2.98,43.0],[-2.98,43.02],[-3.0,43.02],[-3.0,43.0]],
  [[-2.995,43.005],[-2.993,43.005],[-2.993,43.007],[-2.995,43.007],[-2.995,43.005]]]}},
{"type":"Feature","properties":{"name":"Field"},
 "geometry":{"type":"Polygon","coordinates":[[[-3.0,43.0],[-2.98,43.0],[-2.98,43.02],[-3.0,43.02],[-3.0,43.0]]]}}]})");
    const std::string file = dir.filePath("holed.kml").toStdString();
    RunTool({"ogr2ogr", "-f", "KML", file, json});
    MessageRecorder answers(IDNO);
    const State before = Now();
    ASSERT_TRUE(model.Activate(file, map.get())) << model.Status;
    ASSERT_TRUE(model.Import(*map, true));
    EXPECT_NE(model.LastReport.find("2 objects"), std::string::npos) << model.LastReport;
    EXPECT_EQ(model.LastReport.find("Left out"), std::string::npos) << model.LastReport;
    const IKrtObject layer = map->GetLayerByName("holed.kml");
    ASSERT_FALSE(layer.IsNone());
    std::vector<double> areas;
    TMapEnumerator all(map->GetLayerObjects(layer));
    while (const IKrtObject o = all.Next()) {
        ASSERT_EQ(o.ObjectType(), otPolygon);
        areas.push_back(o.Area());
    }
    ASSERT_EQ(areas.size(), 2u);
    std::sort(areas.begin(), areas.end());
    ASSERT_GT(areas[1], 0);
    // The hole is a hundredth of the ring in degrees, and nearly so in
    // metres over two kilometres.
    EXPECT_NEAR(areas[0] / areas[1], 0.99, 1e-4) << areas[0] << " " << areas[1];
    map->SetCommand(mCmdUndo);
    EXPECT_EQ(Now().objects, before.objects);
    EXPECT_EQ(Now().layers, before.layers);

    // An inner boundary with no outer one to cut is named with its reason.
    const std::string stray = dir.filePath("stray.kml").toStdString();
    WriteFile(stray,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>"
              "<Placemark><LineString><coordinates>-3,43 -2.99,43</coordinates></LineString></Placemark>"
              "<Placemark><Polygon><innerBoundaryIs><LinearRing><coordinates>-2.995,43.005 -2.993,43.005 "
              "-2.993,43.007 -2.995,43.005</coordinates></LinearRing></innerBoundaryIs></Polygon></Placemark>"
              "</Document></kml>");
    ASSERT_TRUE(model.Activate(stray, map.get())) << model.Status;
    ASSERT_TRUE(model.Import(*map, false));
    EXPECT_NE(model.LastReport.find("1 object."), std::string::npos) << model.LastReport;
    EXPECT_NE(
        model.LastReport.find("1 inner boundary: outside the outer boundary of its polygon, or without one."),
        std::string::npos)
        << model.LastReport;
}

// A file of points alone passes its sample check but draws nothing: no
// layer is made for it on either choice, the map is not marked modified
// and no undo step is left; the report names the points left out.
TEST_P(KMLImport, AFileOfPointsOnlyChangesNothing)
{
    const std::string file = dir.filePath("wells.kml").toStdString();
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>"
                    "<Placemark><name>A</name><Point><coordinates>-3,43</coordinates></Point></Placemark>"
                    "<Placemark><name>B</name><Point><coordinates>-3.01,43</coordinates></Point></Placemark>"
                    "</Document></kml>");
    for (const bool newLayer : {true, false}) {
        map->SetModified(false);
        const State before = Now();
        MessageRecorder answers(IDNO);
        ASSERT_TRUE(model.Activate(file, map.get())) << model.Status;
        EXPECT_TRUE(model.Import(*map, newLayer));
        EXPECT_EQ(Now(), before) << "new layer " << newLayer;
        EXPECT_FALSE(map->GetLayerByName("wells.kml")) << "new layer " << newLayer;
        EXPECT_FALSE(map->IsModified()) << "new layer " << newLayer;
        EXPECT_NE(model.LastReport.find("0 objects"), std::string::npos) << model.LastReport;
        EXPECT_NE(model.LastReport.find("2 points"), std::string::npos) << model.LastReport;
    }
}

TEST_P(KMLImport, BadFilesChangeNothingAndSayWhy)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string deep = decl + "<kml>";
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    struct Case {
        const char *what;
        std::string text;
        bool activates;
        const char *status;
        const char *message;
    };
    const Case cases[] = {
        {"text ahead of the markup", "KML: <kml><Document/></kml>", false,
         "##  This is not a valid KML file  ##", ""},
        {"nested a million deep", deep, false, "##  This is not a valid KML file  ##", "256 levels"},
        {"a letter in a coordinate",
         decl + "<kml><Placemark><LineString><coordinates>-3,43 -3.01,43 -3.02,4B</coordinates>"
                "</LineString></Placemark></kml>",
         true, "Ready ...", "-3.02,4B"},
        {"no coordinates", decl + "<kml><Placemark><name>x</name></Placemark></kml>", false,
         "##  File data does not match Grid System  ##", "valid coordinate string"},
        {"a coordinate off the map",
         decl + "<kml><Placemark><LineString><coordinates>1e300,1e300 1e300,1e300 1e300,1e300</coordinates>"
                "</LineString></Placemark></kml>",
         true, "Ready ...", "outside the map's range"},
    };
    for (const Case &c : cases) {
        const std::string file = dir.filePath("bad.kml").toStdString();
        WriteFile(file, c.text);
        const State before = Now();
        MessageRecorder answers(IDNO);
        EXPECT_EQ(model.Activate(file, map.get()), c.activates) << c.what;
        EXPECT_EQ(model.Status, c.status) << c.what;
        EXPECT_FALSE(model.Import(*map, true)) << c.what;
        EXPECT_EQ(Now(), before) << c.what;
        std::string said;
        for (const std::string &t : answers.texts)
            said += t + "\n";
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        if (*c.message) {
            EXPECT_FALSE(said.empty()) << c.what;
        }
    }
}

TEST_P(KMLImport, TheDialogEnablesImportOnlyForAFittingFile)
{
    MessageRecorder answers(IDNO);
    TfrmImportKML form;
    form.Map = map.get();
    form.FileName = OutsideKML(dir);
    form.FormActivate();
    EXPECT_TRUE(form.cmdImport->isEnabled());
    EXPECT_EQ(form.rdoLayer->checkedId(), 1);
    EXPECT_EQ(form.lblStatus->text().toStdString(), "Ready ...");
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    form.cmdImportClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ObjectsOn(map->GetLayerByName("outside.kml")), 2);

    form.FileName = dir.filePath("none.kml").toStdString();
    form.FormActivate();
    EXPECT_FALSE(form.cmdImport->isEnabled());
    EXPECT_EQ(form.lblStatus->text().toStdString(), "##  This is not a valid KML file  ##");
}

// A file named beyond ASCII: the layer made for it and the report spell its
// name as the document's Windows-1252 texts do, and the status lines are
// traced as they are set, "Reading ..." first.
TEST_P(KMLImport, AFileNamedBeyondAsciiNamesItsLayerInTheDocumentsLetters)
{
    const std::string file = dir.filePath(QString::fromUtf8("Caf\u00e9 \u2013 route.kml")).toStdString();
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Placemark><LineString><coordinates>"
                    "-3,43 -3.01,43.005 -3.02,43</coordinates></LineString></Placemark></kml>");
    MessageRecorder answers(IDNO);
    bool ready = false;
    const std::vector<std::string> traced = TraceLinesOf([&] { ready = model.Activate(file, map.get()); });
    ASSERT_TRUE(ready) << model.Status;
    const auto reading = std::find_if(traced.begin(), traced.end(), [](const std::string &l) {
        return l.ends_with("Status = Reading ...");
    });
    const auto readied = std::find_if(traced.begin(), traced.end(),
                                      [](const std::string &l) { return l.ends_with("Status = Ready ..."); });
    EXPECT_TRUE(reading != traced.end() && readied != traced.end() && reading < readied);
    ASSERT_TRUE(model.Import(*map, true));
    const std::string name = "Caf\xE9 \x96 route.kml";
    const IKrtObject layer = map->GetLayerByName(name);
    ASSERT_FALSE(layer.IsNone());
    EXPECT_EQ(ObjectsOn(layer), 1);
    EXPECT_TRUE(model.LastReport.starts_with("Imported from " + name + ": 1 object.")) << model.LastReport;
}

INSTANTIATE_TEST_SUITE_P(Controls, KMLImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace

namespace {

// A polygon of fewer than three corners and a line of one position, which
// the map refuses, are left out and named; the rest of the file is drawn,
// the former active layer is active again and the import is one step.
TEST_P(KMLImport, PolygonsOfTwoCornersAndLinesOfOnePositionAreLeftOutAndNamed)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>";
    const auto polygon = KmlPolygonPlacemark;
    const auto line = KmlLinePlacemark;
    const std::string good = line("-3.0,43.0 -3.01,43.005");
    const struct {
        const char *what;
        std::string body;
        int drawn;
        std::string left;
    } cases[] = {
        {"a ring closed on two corners, then a line", polygon("-3.0,43.0 -2.99,43.0 -3.0,43.0") + good, 1,
         "1 polygon of fewer than three corners: a polygon has an inside only with three corners or more."},
        {"a line, then a ring of one position", good + polygon("-3.0,43.0"), 1,
         "1 polygon of fewer than three corners: a polygon has an inside only with three corners or more."},
        {"two lines of one position and a line", line("-3.0,43.0") + good + line("-2.9,43.1"), 1,
         "2 lines of a single position: a line runs between two positions or more."},
        {"a line of one position alone", line("-3.0,43.0"), 0,
         "1 line of a single position: a line runs between two positions or more."},
    };
    for (const auto &c : cases) {
        const std::string file = dir.filePath("flat.kml").toStdString();
        WriteFile(file, head + c.body + "</Document></kml>");
        MessageRecorder answers(IDNO);
        const IKrtObject active = map->GetActiveLayer();
        const State before = Now();
        TKMLImportModel import;
        ASSERT_TRUE(import.Activate(file, map.get())) << c.what << ": " << import.Status;
        ASSERT_TRUE(import.Import(*map, true)) << c.what;
        ASSERT_EQ(answers.texts.size(), 1u) << c.what << ": " << import.LastReport;
        EXPECT_NE(answers.texts[0].find("Left out or cut short:\r  " + c.left), std::string::npos)
            << c.what << ": " << answers.texts[0];
        EXPECT_EQ(map->GetActiveLayer().Layer().Number(), active.Layer().Number()) << c.what;
        const IKrtObject layer = map->GetLayerByName("flat.kml");
        if (c.drawn == 0) {
            EXPECT_TRUE(layer.IsNone()) << c.what << ": nothing drawn makes no layer";
            EXPECT_EQ(Now().layers, before.layers) << c.what;
            continue;
        }
        ASSERT_FALSE(layer.IsNone()) << c.what;
        EXPECT_EQ(ObjectsOn(layer), c.drawn) << c.what;
        EXPECT_EQ(map->NextUndoCode, TKMLImportModel::kUndoCode) << c.what;
        map->SetCommand(mCmdUndo);
        EXPECT_TRUE(map->GetLayerByName("flat.kml").IsNone()) << c.what << ": one step takes the layer too";
    }
}

} // namespace
