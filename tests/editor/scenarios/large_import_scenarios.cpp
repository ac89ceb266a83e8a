// A large shapefile as a person imports it: File, Import, Import Shapefile,
// the file typed into the file dialog and the import dialog answered with
// Import; its progress bar moves while the parcels are drawn, and Cancel
// stops the import and leaves the map as it was: the document saved
// afterwards holds what it held before. The file (10^4 parcels of up to 200
// vertices) is made by tests/data/shapefile/make_parcels.py and ogr2ogr.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <optional>
#include <utility>

namespace {

class LargeImport : public VelkastScenario {
protected:
    // The parcels' .shp in the scenario's folder; empty when it could not
    // be made.
    QString MakeParcels()
    {
        QDir(Dir()).mkpath("data");
        const QString csv = Dir() + "/data/parcels.csv";
        const QString shp = Dir() + "/data/parcels.shp";
        QProcess script;
        script.start("python3",
                     {QString(MAP_TEST_DATA_DIR) + "/shapefile/make_parcels.py", "10000", csv, "200"});
        if (!script.waitForFinished(-1) || script.exitCode() != 0)
            return {};
        QProcess ogr2ogr;
        ogr2ogr.start("ogr2ogr", {"-f", "ESRI Shapefile", "-oo", "KEEP_GEOM_COLUMNS=NO", shp, csv});
        if (!ogr2ogr.waitForFinished(-1) || ogr2ogr.exitCode() != 0)
            return {};
        return shp;
    }

    // The progress bar of the import dialog: its value and maximum.
    static std::optional<std::pair<int, int>> Progress(const ReadOut &r)
    {
        const QStringList line = r.Line("dprogress");
        if (line.size() < 2)
            return std::nullopt;
        return std::pair(line[0].toInt(), line[1].toInt());
    }
};

TEST_F(LargeImport, TheProgressBarMovesAndCancelLeavesTheMapAsItWas)
{
    const QString shp = MakeParcels();
    if (shp.isEmpty())
        GTEST_SKIP() << "python3 or GDAL's ogr2ogr is missing";
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{40000, 60000}, {60000, 60000}, {60000, 70000}}, true);
        AddFigure(map, roads, {{190000, 150000}, {210000, 160000}}, false);
    });
    const Document before = ReadDocument(file);
    ASSERT_TRUE(before.opened);
    ASSERT_EQ(before.objects.size(), 2u);
    Start({file});

    const ReadOut fileMenu = OpenMenu("File");
    Click(fileMenu.Item("Import")->rect.center());
    const ReadOut imports = WaitFor("the Import submenu",
                                    [](const ReadOut &r) { return r.Item("Import Shapefile").has_value(); });
    DialogsExpected = true;
    Click(imports.Item("Import Shapefile")->rect.center());
    TypeIntoFileDialog("File &name", shp);
    const ReadOut dialog = WaitForDialog("Select marker symbol style");
    // The pointer rests on Cancel while Return presses the default button,
    // Import: the drawing takes about a second, and Cancel is then one
    // click away.
    const QPoint cancel = dialog.DialogButton("Cancel")->rect.center();
    MoveTo(cancel);
    Key("Return");
    // The bar shows and moves: some of the parcels are drawn, not all.
    WaitFor("the progress bar moving", [](const ReadOut &r) {
        const auto p = Progress(r);
        return p && p->second == 10000 && p->first > 0 && p->first < p->second;
    });
    Click(cancel);
    WaitFor("the import dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });

    // The map as it was: saved under another name, it holds what the
    // document held before.
    const QString after = Dir() + "/after.mpd";
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", after);
    WaitUntil("the map saved", [&] { return QFileInfo(after).size() > 0; });
    DialogsExpected = false;
    const Document saved = ReadDocument(after);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.objects.size(), 2u);
    EXPECT_EQ(saved, before);
}

} // namespace
