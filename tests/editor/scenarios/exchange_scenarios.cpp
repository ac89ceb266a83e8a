// KML, GML and land parcels as a person imports them into a map on the
// National Grid: File, Import, the import's menu item, the file typed into
// the file dialog and the import dialog answered; a screenshot after each
// import, and the saved map read back: every import's objects on the
// layers it makes.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <map>

namespace {

constexpr int32_t kOSGB = 61;

class ExchangeImports : public VelkastScenario {
protected:
    // Runs a fixture script (or a tool) into the scenario's data folder.
    void Run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.start(program, arguments);
        ASSERT_TRUE(p.waitForFinished(kGuardMs)) << program.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QString Data() const { return Dir() + "/data"; }
    // Writes the text as the named file of the data folder; its path.
    QString WriteData(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(Data());
        const QString path = Data() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_EQ(f.write(text), text.size()) << path.toStdString();
        return path;
    }

    // The editor started on a map on the National Grid, the KML file
    // imported into it through the File menu; the map's file. With a
    // report, the import's report showing it is waited for and closed.
    QString StartAndImportKml(const QString &kml, const QString &report = {})
    {
        const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
            map.SetGridSystem(kOSGB);
            AddRoadsLayer(map);
        });
        Start({file});
        ChooseImport("Import KML data ...", kml);
        WaitForDialog("Ready ...");
        AnswerDialog("Import");
        if (!report.isEmpty()) {
            WaitForDialog(report);
            AnswerDialog("OK");
        }
        CloseCleaner();
        Screenshot("kml");
        return file;
    }

    // Objects per layer of the saved document.
    std::map<QString, int> PerLayer(const QString &file)
    {
        const Document saved = ReadDocument(file);
        EXPECT_TRUE(saved.opened);
        std::map<QString, int> counts;
        for (const DocumentObject &o : saved.objects)
            ++counts[o.layer];
        return counts;
    }
};

TEST_F(ExchangeImports, KMLGMLAndZippedParcelsThroughTheFileMenu)
{
    QDir().mkpath(Data());
    // KML written by an outside tool: a line and a polygon in London.
    const QString json = Data() + "/in.geojson";
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Strand"},
 "geometry":{"type":"LineString","coordinates":[[-0.125,51.505],[-0.115,51.51]]}},
{"type":"Feature","properties":{"name":"Square"},
 "geometry":{"type":"Polygon","coordinates":[[[-0.13,51.5],[-0.12,51.5],[-0.12,51.505],[-0.13,51.505],[-0.13,51.5]]]}}]})");
    f.close();
    const QString kml = Data() + "/london.kml";
    Run("ogr2ogr", {"-f", "KML", kml, json});
    Run("python3", {QString(MAP_TEST_DATA_DIR) + "/gml/make_fixtures.py", Data()});
    Run("python3", {QString(MAP_TEST_DATA_DIR) + "/parcels/make_parcels.py", Data()});

    const QString file = StartAndImportKml(kml);

    ChooseImport("Import OS GML data ...", Data() + "/mastermap.gml");
    WaitForDialog("MasterMap file ready ...");
    AnswerDialog("Import");
    WaitForDialog("Finished");
    AnswerDialog("Finish");
    CloseCleaner();
    Screenshot("gml");

    ChooseImport("Import RPA file ...", Data() + "/ngc.zip");
    WaitForDialog("3 field boundaries have been added to the map.");
    AnswerDialog("Ok");
    WaitFor("the parcel import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    Screenshot("parcels");

    SaveDocument(file);
    std::map<QString, int> layers = PerLayer(file);
    EXPECT_EQ(layers["london.kml"], 2);
    EXPECT_EQ(layers["Buildings"], 1);
    EXPECT_EQ(layers["Lines"], 1);
    EXPECT_EQ(layers["Boundaries"], 1);
    EXPECT_EQ(layers["Names"], 1);
    // Four rings of three parcels (one of two rings), labelled.
    EXPECT_EQ(layers["RPA Boundaries"], 4);
    EXPECT_EQ(layers["RPA Identifiers"], 3);
    EXPECT_EQ(layers["RPA Field Areas"], 3);
    // The unpack folder is gone.
    QDirIterator folders(Dir(), {"Unzip"}, QDir::Dirs, QDirIterator::Subdirectories);
    EXPECT_FALSE(folders.hasNext()) << folders.next().toStdString();

    // A delivery of points draws nothing on the layers that stand: the
    // document stays as it was and Undo still takes the parcels back.
    const QByteArray withParcels = FileBytes(file);
    DialogsExpected = true;
    ChooseImport("Import RPA file ...", Data() + "/points/points.shp");
    WaitForDialog("This RPA file contains unexpected shapes.");
    AnswerDialog("OK");
    WaitForDialog("No field boundaries have been added to the map.");
    AnswerDialog("Ok");
    WaitFor("the points import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), withParcels), "");
    Key("ctrl+z");
    SaveDocument(file);
    layers = PerLayer(file);
    EXPECT_EQ(layers["RPA Boundaries"], 0) << "Undo took back an empty step, not the parcels";
    EXPECT_EQ(layers["RPA Field Areas"], 0);
}

TEST_F(ExchangeImports, AKmlFileNamedBeyondAsciiMakesALayerOfItsName)
{
    // The layer takes the file's name with its letters, as the document
    // spells them; the name is typed into the file dialog.
    QDir().mkpath(Data());
    const QString kml = Data() + QString::fromUtf8("/Caf\u00e9.kml");
    QFile f(kml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><name>Square</name>
<Polygon><outerBoundaryIs><LinearRing><coordinates>-0.13,51.5 -0.12,51.5 -0.12,51.505 -0.13,51.505 -0.13,51.5</coordinates></LinearRing></outerBoundaryIs></Polygon>
</Placemark></Document></kml>)");
    f.close();
    const QString file = StartAndImportKml(kml);
    SaveDocument(file);
    const std::map<QString, int> layers = PerLayer(file);
    EXPECT_EQ(layers, (std::map<QString, int>{{QString::fromUtf8("Caf\u00e9.kml"), 1}}));
}

// A polygon whose file leaves its ring open (no closing tuple) comes into
// the map with every corner it names.
TEST_F(ExchangeImports, AKmlRingLeftOpenKeepsItsLastCorner)
{
    const QString kml = WriteData("open.kml", R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><name>Square</name>
<Polygon><outerBoundaryIs><LinearRing><coordinates>-0.13,51.5 -0.12,51.5 -0.12,51.505 -0.13,51.505</coordinates></LinearRing></outerBoundaryIs></Polygon>
</Placemark></Document></kml>)");
    const QString file = StartAndImportKml(kml);
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(saved.objects[0].type, int(otPolygon));
    EXPECT_EQ(saved.objects[0].points.size(), 4u);
}

// A polygon of two corners, which the map takes as no polygon, is left out
// and named; the polygon after it comes in as it stands.
TEST_F(ExchangeImports, AKmlPolygonOfTwoCornersIsLeftOutAndTheRestComesIn)
{
    const QString kml = WriteData("flat.kml", R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Flat</name><Polygon><outerBoundaryIs><LinearRing><coordinates>-0.13,51.5 -0.12,51.5 -0.13,51.5</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
<Placemark><name>Square</name><Polygon><outerBoundaryIs><LinearRing><coordinates>-0.13,51.5 -0.12,51.5 -0.12,51.505 -0.13,51.505 -0.13,51.5</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
</Document></kml>)");
    const QString file = StartAndImportKml(kml, "1 polygon of fewer than three corners");
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(saved.objects[0].type, int(otPolygon));
    EXPECT_EQ(saved.objects[0].points.size(), 4u);
    EXPECT_EQ(saved.objects[0].layer, "flat.kml");
}

// A parcel of two corners, and a hole of two in another, are left out and
// named in the report; the other parcels come in with their labels.
TEST_F(ExchangeImports, AParcelOfTwoCornersIsLeftOutAndTheRestComesIn)
{
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) { map.SetGridSystem(kOSGB); });
    Start({file});
    ChooseImport("Import RPA file ...", QString(MAP_TEST_DATA_DIR) + "/shapefile/fewcorners.shp");
    WaitForDialog("2 lines or polygons of too few points");
    WaitForDialog("2 field boundaries have been added to the map.");
    AnswerDialog("Ok");
    WaitFor("the parcel import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    SaveDocument(file);
    std::map<QString, int> layers = PerLayer(file);
    EXPECT_EQ(layers["RPA Boundaries"], 2);
    EXPECT_EQ(layers["RPA Identifiers"], 2);
    EXPECT_EQ(layers["RPA Field Areas"], 2);
}

// A MasterMap area whose hole has two corners comes in without the hole,
// and the import dialog's report names the part left out.
TEST_F(ExchangeImports, AGmlHoleOfTwoCornersIsLeftOutAndNamed)
{
    const QString gml = WriteData("hole.gml", R"(<?xml version="1.0" encoding="UTF-8"?>
<osgb:FeatureCollection xmlns:osgb="http://www.ordnancesurvey.co.uk/xml/namespaces/osgb" xmlns:gml="http://www.opengis.net/gml" fid="GDS-1">
<osgb:queryTime>2009-07-30T10:06:51</osgb:queryTime>
<osgb:topographicMember><osgb:TopographicArea fid="osgb1000000347615645"><osgb:featureCode>10021</osgb:featureCode><osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>531200,181200 531210,181200 531210,181210 531200,181210 531200,181200</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs><gml:innerBoundaryIs><gml:LinearRing><gml:coordinates>531202,181202 531204,181202 531202,181202</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs></gml:Polygon></osgb:polygon></osgb:TopographicArea></osgb:topographicMember>
</osgb:FeatureCollection>
)");
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) { map.SetGridSystem(kOSGB); });
    Start({file});
    ChooseImport("Import OS GML data ...", gml);
    WaitForDialog("MasterMap file ready ...");
    AnswerDialog("Import");
    WaitForDialog("1 line or polygon of too few points: a line needs two points, a polygon three.");
    WaitForDialog("Finished");
    AnswerDialog("Finish");
    CloseCleaner();
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(saved.objects[0].type, int(otPolygon));
    EXPECT_EQ(saved.objects[0].points.size(), 4u) << "the outer ring alone";
    EXPECT_EQ(saved.objects[0].layer, "Buildings");
}

} // namespace

namespace {

using GridAndViewerTools = ExchangeImports;

TEST_F(GridAndViewerTools, ClipboardKMLIsPastedAsOneStepAndGridLinesCoverTheView)
{
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(kOSGB);
        AddRoadsLayer(map);
    });
    Start({file});
    const QByteArray kml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>Str\xC5\xB5nd"
        "</name><LineString><coordinates>-0.125,51.505 -0.115,51.51 -0.11,51.512</coordinates>"
        "</LineString></Placemark></Document></kml>";
    SetClipboardText(kml);
    ChooseMenu("Edit", "Paste KML data");
    ExpectUndo("Paste KML");
    Screenshot("pasted");

    // 262,143 characters are too many: nothing is pasted and a message
    // says so. The text crosses X in parts, and a transfer that the
    // program's clipboard gives up counts as no KML, which is told too.
    QByteArray flood = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>";
    flood += QByteArray(262143 - flood.size() - 17, ' ') + "</Document></kml>";
    ASSERT_EQ(flood.size(), 262143);
    SetClipboardText(flood);
    DialogsExpected = true;
    ChooseMenu("Edit", "Paste KML data");
    WaitFor("the refusal", [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.exposed && (d.text.contains("overfilled the buffer") || d.text.contains("No KML data")))
                return true;
        return false;
    });
    AnswerDialog("OK");
    WaitFor("the message gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // The grid over the view, from the Office menu (office mode: Pause).
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "OS Gridlines");
    ExpectUndo("OS Grid Lines");
    Screenshot("grid");

    SaveDocument(file);
    std::map<QString, int> layers = PerLayer(file);
    EXPECT_EQ(layers["Roads"], 1) << "the pasted line alone";
    EXPECT_GT(layers["1km Grid Lines"], 1);
    EXPECT_GT(layers["100m Grid Lines"], layers["1km Grid Lines"]);
}

// KML whose declaration line ends with a comment naming the place with
// accented letters is still told from other text by its characters 39 to
// 47, as the user sees them, and pasted as one step that Undo takes back.
TEST_F(GridAndViewerTools, ClipboardKMLAfterAnAccentedFirstLineIsPasted)
{
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(kOSGB);
        AddRoadsLayer(map);
    });
    Start({file});
    SaveDocument(file);
    const QByteArray without = FileBytes(file);
    // 40 characters (43 bytes), CR LF, then the root element at character 43.
    const QByteArray kml =
        "<?xml version=\"1.0\"?><!-- N\xC3\xAEmes, \xC3\xA9t\xC3\xA9 -->\r\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>Caf\xC3\xA9"
        "</name><LineString><coordinates>-0.125,51.505 -0.115,51.51 -0.11,51.512</coordinates>"
        "</LineString></Placemark></Document></kml>";
    ASSERT_EQ(QString::fromUtf8(kml).indexOf(u"<kml "), 42);
    SetClipboardText(kml);
    ChooseMenu("Edit", "Paste KML data");
    ExpectUndo("Paste KML");
    SaveDocument(file);
    EXPECT_EQ(PerLayer(file)["Roads"], 1) << "the pasted line";
    ChooseMenu("Edit", "Undo Paste KML");
    ExpectRedo("Paste KML");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(without, FileBytes(file)), "");
}

// The grid over the view taken back by Undo leaves the document as it was
// saved before, its layers too; Redo gives back the lines and both layers
// with their numbers, line styles and order.
TEST_F(ExchangeImports, GridLinesUndoneAndRedoneSaveAsWithoutAndWith)
{
    const QString file = BlankDocument();
    Start({file});
    SaveDocument(file);
    const QByteArray without = FileBytes(file);
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "OS Gridlines");
    ExpectUndo("OS Grid Lines");
    SaveDocument(file);
    const QByteArray with = FileBytes(file);
    const Document drawn = ReadDocument(file);
    ASSERT_FALSE(SavedDifference(without, with).empty()) << "the grid drew nothing";
    ChooseMenu("Edit", "Undo OS Grid Lines");
    ExpectRedo("OS Grid Lines");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(without, FileBytes(file)), "");
    ChooseMenu("Edit", "Redo OS Grid Lines");
    ExpectUndo("OS Grid Lines");
    SaveDocument(file);
    const Document redone = ReadDocument(file);
    EXPECT_EQ(redone.objects.size(), drawn.objects.size());
    EXPECT_TRUE(redone == drawn);
    const auto layers = [](const QString &f) {
        std::vector<std::string> out;
        QWidget tab;
        TPMap map(&tab);
        if (!map.Open(f.toStdString()))
            return out;
        TMapEnumerator all(map.Control().MapLayers());
        for (IKrtObject l = all.Next(); l; l = all.Next()) {
            const IKrtLayer layer = l.Layer();
            const IKrtLineStyle line = layer.LineStyle();
            out.push_back(layer.Name() + " " + std::to_string(layer.Number()) + " " +
                          std::to_string(line.Color()) + " " + std::to_string(line.Width()) + " " +
                          std::to_string(layer.Order()));
        }
        return out;
    };
    QFile::remove(file + ".with");
    QFile w(file + ".with");
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(with);
    w.close();
    // The redone objects take new handles: the same objects on the same
    // layers, not the same bytes.
    EXPECT_EQ(layers(file), layers(file + ".with"));
    EXPECT_FALSE(layers(file).empty());
}

// In a document with a "Map Furniture" group the grid's two layers join
// it; Undo takes them out of the group with the layers, leaving the
// document as it was saved before, and Redo puts them back in it.
TEST_F(GridAndViewerTools, GridLinesJoinTheMapFurnitureAndUndoTakesThemOut)
{
    const QString file = MakeDocument("furniture.mpd", [](TPMap &map) {
        map.SetGridSystem(kOSGB);
        AddRoadsLayer(map);
        const IKrtObject furniture = map.NewGroup();
        const IKrtGroup g = furniture.Group();
        g.PutName("Map Furniture");
        furniture.PutGroup(g);
        map.GetRootGroup().Group().Objects().Add(furniture.Group());
    });
    Start({file});
    SaveDocument(file);
    const QByteArray without = FileBytes(file);
    const auto themes = [](const QString &f) {
        std::map<std::string, std::string> out;
        QWidget tab;
        TPMap map(&tab);
        if (!map.Open(f.toStdString()))
            return out;
        TMapEnumerator all(map.Control().MapLayers());
        for (IKrtObject l = all.Next(); l; l = all.Next()) {
            const IKrtGroup theme = l.Layer().Theme();
            out[l.Layer().Name()] = theme.IsNone() ? std::string() : theme.Name();
        }
        return out;
    };
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "OS Gridlines");
    ExpectUndo("OS Grid Lines");
    SaveDocument(file);
    std::map<std::string, std::string> drawn = themes(file);
    EXPECT_EQ(drawn["1km Grid Lines"], "Map Furniture");
    EXPECT_EQ(drawn["100m Grid Lines"], "Map Furniture");
    EXPECT_NE(drawn["Roads"], "Map Furniture");
    ChooseMenu("Edit", "Undo OS Grid Lines");
    ExpectRedo("OS Grid Lines");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(without, FileBytes(file)), "");
    ChooseMenu("Edit", "Redo OS Grid Lines");
    ExpectUndo("OS Grid Lines");
    SaveDocument(file);
    EXPECT_EQ(themes(file), drawn);
}

} // namespace
