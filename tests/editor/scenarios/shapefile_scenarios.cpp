// Shapefiles as a person imports them: File, Import, Import Shapefile, the
// file typed into the file dialog, the import dialog answered with Import
// and the map cleaner that follows closed; the shapes and the point markers
// are drawn and saved with the map.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>

namespace {

class ShapefileExchange : public VelkastScenario {
protected:
    // Copies a fixture set (every file of the base name) into the
    // scenario's folder; the .shp's path there.
    QString CopySet(const QString &base)
    {
        const QDir from(QString(MAP_TEST_DATA_DIR) + "/shapefile");
        QDir(Dir()).mkpath("data");
        for (const QString &name : from.entryList({base + ".*"}, QDir::Files))
            if (!name.endsWith(".csv"))
                QFile::copy(from.filePath(name), Dir() + "/data/" + name);
        return Dir() + "/data/" + base + ".shp";
    }

    void Import(const QString &shp)
    {
        const ReadOut fileMenu = OpenMenu("File");
        Click(fileMenu.Item("Import")->rect.center());
        const ReadOut imports = WaitFor(
            "the Import submenu", [](const ReadOut &r) { return r.Item("Import Shapefile").has_value(); });
        ASSERT_TRUE(imports.Item("Import Shapefile")->enabled);
        DialogsExpected = true;
        Click(imports.Item("Import Shapefile")->rect.center());
        TypeIntoFileDialog("File &name", shp);
        WaitForDialog("Select marker symbol style");
        AnswerDialog("Import");
        // A good import brings the map cleaner up; it finds nothing here.
        WaitForDialog("No errors found");
        AnswerDialog("Close");
        WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
};

TEST_F(ShapefileExchange, ImportsPolygonsWithHolesAndPointMarkersThroughTheFileMenu)
{
    const QString roads = CopySet("roads.main");
    const QString points = CopySet("points");
    const QString file = BlankDocument();
    Start({file});
    Import(roads);
    Import(points);
    // The map shows the shapes and the markers: dark pixels of lines and
    // symbols inside the map window.
    const QRect client = Current().Map().adjusted(2, 2, -16, -16);
    WaitForScreen("imported", "the shapes and the markers drawn", [&](const QImage &shot) {
        int dark = 0;
        const QImage area = shot.copy(client);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                dark += qGray(area.pixel(x, y)) < 96;
        return dark > 200;
    });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    // Three polygon records: one with two holes, one of two rings, one
    // plain, on the layer named after the file; two markers on the points'.
    int onRoads = 0;
    int markers = 0;
    for (const DocumentObject &o : saved.objects) {
        onRoads += o.layer == "roads" && o.type == otPolygon;
        markers += o.layer == "points" && o.type == otText;
    }
    EXPECT_EQ(onRoads, 4);
    EXPECT_EQ(markers, 2);
}

} // namespace
