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
    QString MakeParcels(int count = 10000, int most = 200)
    {
        QDir(Dir()).mkpath("data");
        const QString csv = Dir() + "/data/parcels.csv";
        const QString shp = Dir() + "/data/parcels.shp";
        QProcess script;
        script.start("python3", {QString(MAP_TEST_DATA_DIR) + "/shapefile/make_parcels.py",
                                 QString::number(count), csv, QString::number(most)});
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

    // File, Import, Import Shapefile, Import pressed with the pointer on
    // Cancel, which is clicked once the bar shows some of the count drawn.
    void ImportAndCancel(const QString &shp, int count)
    {
        OpenMenu("File");
        ClickItem("Import");
        WaitFor("the Import submenu",
                [](const ReadOut &r) { return r.Item("Import Shapefile").has_value(); });
        DialogsExpected = true;
        ClickItem("Import Shapefile");
        TypeIntoFileDialog("File &name", shp);
        const ReadOut dialog = WaitForDialog("Select marker symbol style");
        const QPoint cancel = dialog.DialogButton("Cancel")->rect.center();
        MoveTo(cancel);
        Key("Return");
        WaitFor("the progress bar moving", [count](const ReadOut &r) {
            const auto p = Progress(r);
            return p && p->second == count && p->first > 0 && p->first < p->second;
        });
        Click(cancel);
        WaitFor("the import dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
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
    ImportAndCancel(shp, 10000);

    // The map as it was: saved under another name, it holds what the
    // document held before.
    const QString after = Dir() + "/after.mpd";
    DialogsExpected = true;
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", after);
    WaitUntil("the map saved", [&] { return QFileInfo(after).size() > 0; });
    DialogsExpected = false;
    const Document saved = ReadDocument(after);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.objects.size(), 2u);
    EXPECT_EQ(saved, before);
}

TEST_F(LargeImport, ACancelledImportOfAHundredThousandLeavesNoLayerAndNothingToUndoOrRedo)
{
    const QString shp = MakeParcels(100000, 8);
    if (shp.isEmpty())
        GTEST_SKIP() << "python3 or GDAL's ogr2ogr is missing";
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{40000, 60000}, {60000, 60000}, {60000, 70000}}, true);
    });
    const QByteArray bytes = FileBytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    Start({file});
    const auto layerRows = [](const ReadOut &r) {
        QStringList rows;
        for (const QStringList &row : r.Lines("layerrow"))
            rows << row.value(2);
        return rows;
    };
    const QStringList layersBefore = layerRows(Current());
    ASSERT_TRUE(layersBefore.contains("Roads")) << layersBefore.join(", ").toStdString();
    ImportAndCancel(shp, 100000);

    // The layer list as it was: no layer of the file's name, empty or not.
    const ReadOut after =
        WaitFor("the layer list shown", [&](const ReadOut &r) { return !layerRows(r).isEmpty(); });
    EXPECT_EQ(layerRows(after).join(", "), layersBefore.join(", "));
    // The Edit menu offers neither to undo nor to redo the import.
    const ReadOut edit = OpenMenu("Edit");
    ASSERT_TRUE(edit.Item("Undo").has_value() && edit.Item("Redo").has_value());
    for (const QStringList &item : edit.Lines("item"))
        EXPECT_FALSE(item.value(1).contains("Shapefile Import") && item.value(6) == "1")
            << item.join(' ').toStdString();
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    // Nothing is left to save: closing does not ask, and the file keeps
    // its bytes.
    EXPECT_FALSE(Quit()) << "closing asked to save a map the cancelled import left as it was";
    EXPECT_EQ(FileBytes(file), bytes);
}

} // namespace
