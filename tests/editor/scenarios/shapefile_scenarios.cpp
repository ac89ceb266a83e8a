// Shapefiles as a person imports them: File, Import, Import Shapefile, the
// file typed into the file dialog, the import dialog answered with Import
// and the map cleaner that follows closed; the shapes and the point markers
// are drawn and saved with the map.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <vector>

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
        ChooseImport("Import Shapefile", shp);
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
    // The map shows the shapes: dark pixels of their lines inside the map
    // window.
    const QRect client = Current().Map().adjusted(2, 2, -16, -16);
    const auto darkIn = [&client](const QImage &shot) {
        std::vector<QPoint> dark;
        for (int y = client.top(); y <= client.bottom(); ++y)
            for (int x = client.left(); x <= client.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 96)
                    dark.push_back(QPoint(x, y));
        return dark;
    };
    // The markers are told from the shapes by this screen: all the shapes
    // are on it, from the first to the last, 430 by 100 m.
    const QImage shapes = WaitForScreen("shapes", "the shapes drawn", [&](const QImage &shot) {
        const std::vector<QPoint> dark = darkIn(shot);
        QRect bounds;
        for (const QPoint &p : dark)
            bounds |= QRect(p, QSize(1, 1));
        return dark.size() > 200 && bounds.height() > 20 &&
               std::abs(double(bounds.width()) / bounds.height() - 4.3) < 0.1;
    });
    Import(points);
    // The markers: dark pixels that were not there before, and only about
    // the two points (5 and 15 m inside the 100 m square, 3 m markers).
    WaitForScreen("imported", "the markers drawn", [&](const QImage &shot) {
        QRect markers;
        int count = 0;
        for (const QPoint &p : darkIn(shot))
            if (qGray(shapes.pixel(p)) >= 96) {
                markers |= QRect(p, QSize(1, 1));
                ++count;
            }
        return count >= 6 && markers.width() < 60 && markers.height() < 60;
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
