// A polygon with a hole as a person meets it: a shapefile of a 100 m
// square with a 50 m square hole imported through the File menu, the
// polygon selected by a click, its length read from the status bar, its
// picture looked at, and the map exported as MIF/MID, which GDAL reads back.
#include "tests/editor/scenarios/scenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace {

class PolygonHole : public VelkastScenario {
protected:
    // The shapefile of one polygon record, made by ogr2ogr from its WKT;
    // empty when GDAL is missing.
    QString MakeShapefile(const QString &name, const QString &wkt)
    {
        QDir(Dir()).mkpath("data");
        const QString csv = Dir() + "/data/" + name + ".csv";
        QFile table(csv);
        if (!table.open(QIODevice::WriteOnly))
            return {};
        table.write(("WKT,Name\n\"" + wkt + "\",square\n").toUtf8());
        table.close();
        const QString shp = Dir() + "/data/" + name + ".shp";
        QProcess ogr2ogr;
        ogr2ogr.start("ogr2ogr", {"-f", "ESRI Shapefile", shp, csv, "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                                  "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"});
        if (!ogr2ogr.waitForFinished(-1) || ogr2ogr.exitCode() != 0)
            return {};
        return shp;
    }
};

TEST_F(PolygonHole, LengthPictureAndMifExportLeaveTheBridgeOut)
{
    // 100 m square, 50 m hole 25 m in from each side: the rings measure
    // 400 + 200 m.
    const QString shp = MakeShapefile(
        "holed", "POLYGON ((530000 180000,530100 180000,530100 180100,530000 180100,530000 180000),"
                 "(530025 180025,530025 180075,530075 180075,530075 180025,530025 180025))");
    if (shp.isEmpty())
        GTEST_SKIP() << "GDAL's ogr2ogr is missing";
    const QString file = BlankDocument();
    Start({file});
    ChooseImport("Import Shapefile", shp);
    WaitForDialog("Select marker symbol style");
    AnswerDialog("Import");
    CloseCleaner();
    const QRect client = Current().Map().adjusted(2, 2, -16, -16);
    // The outer ring shown whole: black lines around the page in its middle.
    QRect outer;
    WaitForScreen("imported", "the polygon drawn", [&](const QImage &shot) {
        outer = BoundsOf(shot, qRgb(0, 0, 0), client);
        return outer.width() > 200 && std::abs(outer.width() - outer.height()) <= 2;
    });
    // A click on its left side selects it. The status bar gives its length:
    // the rings' 600 m, not the 70.7 m more of the bridge that joins the
    // hole to the outer ring, walked there and back.
    Click(QPoint(outer.left() + 1, outer.center().y()));
    const ReadOut selected = WaitForStatus(4, [](const QString &t) { return !t.isEmpty(); });
    EXPECT_EQ(selected.Status(4), "600.0 m");
    // Selected, it is drawn in the selection's colour: both rings and no
    // diagonal from the outer ring's corner to the hole's, where the
    // bridge runs. The hole is half as wide, in the middle.
    const QRect hole(outer.left() + outer.width() / 4, outer.top() + outer.height() / 4, outer.width() / 2,
                     outer.height() / 2);
    const QImage shot = WaitForScreen("selected", "the polygon drawn selected", [&](const QImage &image) {
        return CountNear(image, kSelection, QRect(outer.left(), outer.top(), 4, outer.height())) >
                   outer.height() / 2 &&
               CountNear(image, kSelection, QRect(hole.left() - 2, hole.top(), 5, hole.height())) >
                   hole.height() / 2;
    });
    int onBridge = 0;
    for (int k = 8; k < hole.left() - outer.left() - 8; ++k)
        onBridge +=
            CountNear(shot, kSelection, QRect(outer.left() + k - 1, outer.bottom() - k - 1, 3, 3)) > 0;
    EXPECT_EQ(onBridge, 0) << "the bridge is drawn";

    // File, Export, Export MIF/MID: GDAL reads one region of two rings, the
    // hole its own ring, valid as GEOS judges it.
    const QString mif = Dir() + "/data/out.mif";
    ChooseExport("Export MIF/MID", mif);
    WaitUntil("the MIF file written",
              [&] { return QFileInfo(mif).size() > 0 && Current().Dialogs().empty(); });
    DialogsExpected = false;
    QStringList polygons;
    for (const QString &line : RunTool("ogrinfo", {"-ro", "-al", "-q", mif}).split('\n'))
        if (line.trimmed().startsWith("POLYGON") || line.trimmed().startsWith("MULTIPOLYGON"))
            polygons << line.trimmed();
    ASSERT_EQ(polygons.size(), 1) << polygons.join('\n').toStdString();
    EXPECT_TRUE(polygons[0].startsWith("POLYGON ((")) << polygons[0].toStdString();
    EXPECT_EQ(polygons[0].count("),("), 1) << "two rings: " << polygons[0].toStdString();
    const QString valid =
        RunTool("ogrinfo", {"-ro", "-q", "-dialect", "sqlite", "-sql",
                            "SELECT ST_IsValid(geometry) AS valid, ST_Area(geometry) AS area "
                            "FROM out",
                            mif});
    EXPECT_TRUE(valid.contains("valid (Integer) = 1")) << valid.toStdString();
    EXPECT_TRUE(valid.contains("area (Real) = 7500")) << valid.toStdString();
}

} // namespace
