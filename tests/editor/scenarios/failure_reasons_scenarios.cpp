// Failures a new user meets, told with what failed and why: Find Log files
// and the globe viewer on a desktop with no program to show a folder or a
// KML file (the desktop's opener ends with its code for that), a shapefile
// the user may not read, and a GML file that is not Ordnance Survey's. The
// message box's text is judged, and the globe viewer's KML file is read.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/capability.h>
#include <sys/prctl.h>

namespace {

class FailureReasons : public VelkastScenario {
protected:
    // The text of the shown dialog that holds the words.
    QString DialogText(const QString &words)
    {
        for (const ReadOut::Dialog &d : WaitForDialog(words).Dialogs())
            if (d.text.contains(words))
                return d.text;
        return {};
    }
    void Dismiss(const QString &button)
    {
        AnswerDialog(button);
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
};

TEST_F(FailureReasons, NoProgramToShowTheLogFolderOrTheSelectionIsTold)
{
    // xdg-open as it ends when no file manager or viewer is installed.
    const QString opened = StandInOpener(3);
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{53000000, 18000000}, {53100000, 18000000}, {53100000, 18100000}}, true);
    });
    Start({file});

    DialogsExpected = true;
    ChooseMenu("Help", "Find Log files");
    const QString logs = DialogText("Unable to open the folder of the log files");
    WaitUntil("the folder asked for", [&opened] { return QFileInfo::exists(opened); });
    const QString folder = QString::fromUtf8(FileBytes(opened));
    EXPECT_TRUE(logs.contains("(" + folder + ")")) << logs.toStdString();
    EXPECT_TRUE(logs.contains("no program to show it is installed (a file manager is needed)"))
        << logs.toStdString();
    Dismiss("OK");
    QFile::remove(opened);

    // The field selected, shown in the globe viewer: the KML file is written
    // and the user told where, and that no viewer could be started.
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    DialogsExpected = true;
    ClickButton("Display selection in Google Earth");
    const QString globe = DialogText("Unable to link to Google Earth.");
    WaitUntil("the KML file asked for", [&opened] { return QFileInfo::exists(opened); });
    const QString kml = QString::fromUtf8(FileBytes(opened));
    EXPECT_TRUE(globe.contains("Check that Google Earth is installed on this PC.")) << globe.toStdString();
    EXPECT_TRUE(globe.contains("written to the file \"" + kml + "\"")) << globe.toStdString();
    EXPECT_TRUE(globe.contains("no viewer could be started: no program to show it is installed (a globe "
                               "viewer is needed)"))
        << globe.toStdString();
    EXPECT_TRUE(QString::fromUtf8(FileBytes(kml)).contains("<Placemark")) << kml.toStdString();
    Dismiss("OK");
}

TEST_F(FailureReasons, AnUnreadableShapefileAndAGmlOfAnotherKindAreToldWhy)
{
    QDir(Dir()).mkpath("data");
    // A shapefile the program may not read. The test runs as root on CI,
    // whom permissions do not stop: the programs it starts lose root's
    // right to pass them.
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    const QString shp = Dir() + "/data/locked.shp";
    {
        QFile f(shp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, '\0'));
    }
    ASSERT_TRUE(QFile::setPermissions(shp, QFileDevice::Permissions()));
    // A GML file of another kind than Ordnance Survey's.
    const QString gml = Dir() + "/data/other.gml";
    {
        QFile f(gml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml">
  <gml:featureMember><Road><name>Strand</name></Road></gml:featureMember>
</gml:FeatureCollection>
)");
    }
    const QString file = MakeDocument("grid.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        AddRoadsLayer(map);
    });
    Start({file});

    ChooseImport("Import Shapefile", shp);
    WaitForDialog("Select marker symbol style");
    AnswerDialog("Import");
    const QString locked = DialogText("File could not be processed.");
    EXPECT_TRUE(locked.contains("File import failed with the following error message :"))
        << locked.toStdString();
    EXPECT_TRUE(locked.contains("\"" + shp + "\": Permission denied.")) << locked.toStdString();
    AnswerDialog("OK");
    WaitFor("the import dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    ChooseImport("Import OS GML data ...", gml);
    const QString other = DialogText("Not a recognised GML file");
    for (const char *read : {"MasterMap", "VectorMap", "osgb:FeatureCollection", "osgb:queryTime",
                             "osgb:tileExtent", "http://www.ordnancesurvey.co.uk/xml/namespaces/osgb"})
        EXPECT_TRUE(other.contains(read)) << read << " in " << other.toStdString();
    Dismiss("Cancel");
}

} // namespace
