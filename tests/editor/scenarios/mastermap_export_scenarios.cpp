// A MasterMap GML file and a shapefile whose polygon holds an island in its
// hole, imported as a person does (File, Import, the file typed into the
// file dialog, the import dialogs answered), then the whole map exported as
// shapefiles through File, Export; ogrinfo reads the export back: the
// features that came in, the island an outer ring of its own, every
// polygon valid.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int32_t kOSGBGrid = 61;

// One ring of a WKT geometry: whether it begins a polygon (its outer ring)
// and its bounding box in metres.
struct TWktRing {
    bool outer = false;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// The rings of a WKT polygon or multipolygon, in order: a ring opens with a
// parenthesis followed by a number, and it is a polygon's outer ring when
// another parenthesis stands right before it.
std::vector<TWktRing> WktRings(const QString &wkt)
{
    std::vector<TWktRing> rings;
    static const QRegularExpression ring("\\(([-0-9.eE ,]+)\\)");
    auto it = ring.globalMatch(wkt);
    while (it.hasNext()) {
        const auto m = it.next();
        TWktRing r;
        const qsizetype start = m.capturedStart();
        r.outer = start > 0 && wkt[start - 1] == '(';
        for (const QString &pair : m.captured(1).split(',', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.trimmed().split(' ', Qt::SkipEmptyParts);
            if (xy.size() < 2)
                continue;
            const double x = xy[0].toDouble(), y = xy[1].toDouble();
            r.minX = std::min(r.minX, x);
            r.minY = std::min(r.minY, y);
            r.maxX = std::max(r.maxX, x);
            r.maxY = std::max(r.maxY, y);
        }
        rings.push_back(r);
    }
    return rings;
}

class MasterMapExport : public VelkastScenario {
protected:
    QString Data() const { return Dir() + "/data"; }

    // What ogrinfo reads of a file: each feature's geometry as WKT.
    QStringList Geometries(const QString &file)
    {
        QStringList found;
        static const QRegularExpression geometry("^\\s+((?:MULTI)?(?:POLYGON|LINESTRING|POINT)\\b.*)$");
        for (const QString &line : RunTool("ogrinfo", {"-ro", "-al", "-q", file}).split('\n'))
            if (const auto m = geometry.match(line); m.hasMatch())
                found << m.captured(1).trimmed();
        return found;
    }
};

TEST_F(MasterMapExport, GmlAndAnIslandInAHoleImportedAndExportedAsShapefiles)
{
    QDir().mkpath(Data());
    RunTool("python3", {QString(MAP_TEST_DATA_DIR) + "/gml/make_fixtures.py", Data()});
    const QString gml = Data() + "/mastermap.gml";
    // The shapefile, written by ogr2ogr from WKT: one record of a square
    // with a square hole and a square island inside the hole, on the
    // National Grid.
    const QString csv = Data() + "/island.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("WKT,name\n\"MULTIPOLYGON(((531300 181300,531400 181300,531400 181400,531300 181400,531300 "
                "181300),(531320 181320,531320 181380,531380 181380,531380 181320,531320 181320)),((531340 "
                "181340,531360 181340,531360 181360,531340 181360,531340 181340)))\",Stack\n");
    }
    const QString shp = Data() + "/island.shp";
    RunTool("ogr2ogr", {"-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", "-nlt", "MULTIPOLYGON", "-oo",
                        "KEEP_GEOM_COLUMNS=NO", shp, csv});
    ASSERT_TRUE(QFileInfo::exists(shp));

    // What the outside reader reads of the two files.
    std::map<QString, int> gmlClasses;
    {
        QString current;
        static const QRegularExpression head("^OGRFeature\\((\\w+)\\):");
        for (const QString &line : RunTool("ogrinfo", {"-ro", "-al", "-q", gml}).split('\n'))
            if (const auto m = head.match(line); m.hasMatch())
                ++gmlClasses[m.captured(1)];
    }
    ASSERT_EQ(gmlClasses["TopographicArea"], 1);
    const QStringList source = Geometries(shp);
    ASSERT_EQ(source.size(), 1);
    int sourceOuter = 0, sourceHoles = 0;
    for (const TWktRing &r : WktRings(source[0]))
        ++(r.outer ? sourceOuter : sourceHoles);
    ASSERT_EQ(sourceOuter, 2);
    ASSERT_EQ(sourceHoles, 1);

    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(kOSGBGrid);
        AddRoadsLayer(map);
    });
    Start({file});

    ChooseImport("Import OS GML data ...", gml);
    WaitForDialog("MasterMap file ready ...");
    AnswerDialog("Import");
    // The spot height (points are not drawn) and the symbol no rule places
    // are told in the dialog; the rest is drawn.
    const ReadOut done = WaitForDialog("Finished");
    bool toldPoint = false, toldSymbol = false;
    for (const ReadOut::Dialog &d : done.Dialogs()) {
        toldPoint = toldPoint || d.text.contains("1 point: points and symbols are not drawn");
        toldSymbol = toldSymbol || d.text.contains("1 symbol: no layer rule for the feature code");
    }
    EXPECT_TRUE(toldPoint && toldSymbol) << "the dialog tells what was left out";
    AnswerDialog("Finish");
    CloseCleaner();
    Screenshot("gml");

    ChooseImport("Import Shapefile", shp);
    WaitForDialog("Select marker symbol style");
    AnswerDialog("Import");
    CloseCleaner();
    Screenshot("shapefile");

    // File, Export, Export Shapefile: the whole map, every kind, in metres
    // of the grid.
    OpenMenu("File");
    ClickItem("Export");
    const ReadOut exports = WaitFor(
        "the Export submenu", [](const ReadOut &r) { return r.Item("Export Shapefile ...").has_value(); });
    ASSERT_TRUE(exports.Item("Export Shapefile ...")->enabled);
    DialogsExpected = true;
    ClickItem("Export Shapefile ...");
    WaitForDialog("Export Shapefile");
    for (const QString &choice : {QString("Whole Map"), QString("All Types")}) {
        const ReadOut r = WaitFor("the choice " + choice.toStdString(),
                                  [&](const ReadOut &now) { return now.DialogButton(choice).has_value(); });
        Click(r.DialogButton(choice)->rect.center());
    }
    AnswerDialog("Export ...");
    const QString out = Data() + "/out.shp";
    TypeIntoFileDialog("File &name", out);
    const QString polygons = Data() + "/out (Polygons).shp";
    const QString lines = Data() + "/out (Lines).shp";
    const QString texts = Data() + "/out (Texts).shp";
    WaitUntil("the three sets written", [&] {
        return QFileInfo::exists(polygons) && QFileInfo::exists(lines) && QFileInfo::exists(texts) &&
               Current().Dialogs().empty();
    });
    DialogsExpected = false;

    // The same counts: the area and the shapefile's two polygons (the
    // island is a polygon of its own), the line and the boundary line, the
    // text (the spot height and the symbol were told).
    const QStringList gotPolygons = Geometries(polygons);
    EXPECT_EQ(gotPolygons.size(), gmlClasses["TopographicArea"] + sourceOuter);
    EXPECT_EQ(Geometries(lines).size(), gmlClasses["TopographicLine"] + gmlClasses["BoundaryLine"]);
    const QStringList gotTexts = Geometries(texts);
    EXPECT_EQ(gotTexts.size(), gmlClasses["CartographicText"]);
    // Rings: every outer ring and hole of both files, the island an outer
    // ring where it was.
    int outer = 0, holes = 0;
    bool island = false;
    for (const QString &wkt : gotPolygons)
        for (const TWktRing &r : WktRings(wkt)) {
            ++(r.outer ? outer : holes);
            island =
                island || (r.outer && std::abs(r.minX - 531340) < 0.01 && std::abs(r.maxX - 531360) < 0.01 &&
                           std::abs(r.minY - 181340) < 0.01 && std::abs(r.maxY - 181360) < 0.01);
        }
    EXPECT_EQ(outer, 1 + sourceOuter);
    EXPECT_EQ(holes, 1 + sourceHoles); // the building's hole and the square's
    EXPECT_TRUE(island) << gotPolygons.join('\n').toStdString();
    // The text at its place, to a map unit.
    for (const auto &[x, y] : {std::pair{531207.0, 181207.0}}) {
        bool found = false;
        for (const QString &wkt : gotTexts) {
            const QStringList n =
                QString(wkt).remove("POINT").remove('(').remove(')').split(' ', Qt::SkipEmptyParts);
            found = found || (n.size() >= 2 && std::abs(n[0].toDouble() - x) <= 0.01 &&
                              std::abs(n[1].toDouble() - y) <= 0.01);
        }
        EXPECT_TRUE(found) << x << ", " << y << " in " << gotTexts.join(' ').toStdString();
    }
    // Valid as GEOS judges them.
    const QString valid =
        RunTool("ogrinfo", {"-ro", "-q", "-dialect", "sqlite", "-sql",
                            "SELECT ST_IsValid(geometry) AS valid FROM \"out (Polygons)\"", polygons});
    EXPECT_EQ(valid.count(QRegularExpression("valid \\(Integer\\) = 1")), gotPolygons.size())
        << valid.toStdString();
    EXPECT_FALSE(valid.contains("valid (Integer) = 0")) << valid.toStdString();
}

} // namespace
