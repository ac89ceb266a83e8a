// The map cleaner cancelled after a large import, as a person does it:
// File, Import, Import Shapefile of 10^5 parcels (of up to 48 vertices),
// Import in its dialog; the
// map cleaner that follows starts its scan with its progress bar moving,
// and Cancel, or Escape, stops it. Nothing the cleaner would change is changed: the
// parcels' file holds exact copies of some parcels, which a whole run
// removes, and the map saved afterwards holds every parcel GDAL reads from
// the file besides what the document held before; the window answers at
// once. The file is made by tests/data/shapefile/make_parcels.py and
// ogr2ogr, with the copies appended to the CSV between the two.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int kCancelParcels = 100000;
// Parcels given a second, identical record in the file.
constexpr int kCancelCopies = 50;
// The most vertices of a parcel: enough that the scan, which reads every
// vertex, lasts a few seconds, and a click on Cancel meets it under way.
constexpr int kCancelMostVertices = 48;

class CleanerCancel : public VelkastScenario {
protected:
    // The parcels' .shp in the scenario's folder; empty when it could not
    // be made.
    QString MakeParcelsWithCopies()
    {
        QDir(Dir()).mkpath("data");
        const QString csv = Dir() + "/data/parcels.csv";
        const QString shp = Dir() + "/data/parcels.shp";
        QProcess script;
        script.start("python3", {QString(MAP_TEST_DATA_DIR) + "/shapefile/make_parcels.py",
                                 QString::number(kCancelParcels - kCancelCopies), csv,
                                 QString::number(kCancelMostVertices)});
        if (!script.waitForFinished(-1) || script.exitCode() != 0)
            return {};
        // The first parcels' lines again at the end of the CSV.
        QFile file(csv);
        if (!file.open(QIODevice::ReadWrite))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.size() < kCancelCopies + 1)
            return {};
        if (!file.seek(file.size()) || (!lines.last().isEmpty() && file.write("\n") != 1))
            return {};
        for (int i = 1; i <= kCancelCopies; ++i)
            file.write(lines[i] + "\n");
        file.close();
        QProcess ogr2ogr;
        ogr2ogr.start("ogr2ogr", {"-f", "ESRI Shapefile", "-oo", "KEEP_GEOM_COLUMNS=NO", shp, csv});
        if (!ogr2ogr.waitForFinished(-1) || ogr2ogr.exitCode() != 0)
            return {};
        return shp;
    }

    // The number of features GDAL reads from the file; -1 when it cannot.
    static int FeatureCount(const QString &shp)
    {
        QProcess ogrinfo;
        ogrinfo.start("ogrinfo", {"-ro", "-al", "-so", shp});
        if (!ogrinfo.waitForFinished(-1) || ogrinfo.exitCode() != 0)
            return -1;
        static const QRegularExpression count(R"(Feature Count: (\d+))");
        const QRegularExpressionMatch m = count.match(QString::fromUtf8(ogrinfo.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    void CancelledScanLeavesTheMap(const std::function<void(const ReadOut &)> &cancel);

    static std::optional<std::pair<int, int>> CleanerProgress(const ReadOut &r)
    {
        bool cleaner = false;
        for (const ReadOut::Dialog &d : r.Dialogs())
            cleaner = cleaner || d.title == "Map Cleaner";
        const QStringList line = r.Line("dprogress");
        if (!cleaner || line.size() < 2)
            return std::nullopt;
        return std::pair(line[0].toInt(), line[1].toInt());
    }
};

// Imports the parcels, cancels the cleaner's scan under way by cancel (given
// the screen as it stood) and checks that the map is as imported and the
// window answers.
void CleanerCancel::CancelledScanLeavesTheMap(const std::function<void(const ReadOut &)> &cancel)
{
    const QString shp = MakeParcelsWithCopies();
    if (shp.isEmpty())
        GTEST_SKIP() << "python3 or GDAL's ogr2ogr is missing";
    const int parcels = FeatureCount(shp);
    ASSERT_EQ(parcels, kCancelParcels) << "the parcels as GDAL reads them";
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{40000, 60000}, {60000, 60000}, {60000, 70000}}, true);
        AddFigure(map, roads, {{190000, 150000}, {210000, 160000}}, false);
    });
    Start({file});

    ChooseImport("Import Shapefile ...", shp);
    WaitForDialog("Select marker symbol style");
    Key("Return");
    // The scan's progress shows (the window takes messages while it runs),
    // in a window placed where the user sees it, with its Cancel.
    const ReadOut scanning = WaitFor("the cleaner's scan under way", [](const ReadOut &r) {
        const auto p = CleanerProgress(r);
        return p && p->first > 0 && p->first < p->second && r.DialogButton("Cancel").has_value();
    });
    cancel(scanning);
    WaitFor("the cleaner gone", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });

    // The window answers: a menu opens and closes.
    const ReadOut edit = OpenMenu("Edit");
    EXPECT_TRUE(edit.Item("Undo").has_value()) << edit.Text().toStdString();
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });

    // Saved under another name: the two objects of before and every
    // parcel, the copies among them.
    const QString after = Dir() + "/after.mpd";
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", after);
    WaitUntil("the map saved", [&] { return QFileInfo(after).size() > 0 && Current().Dialogs().empty(); });
    DialogsExpected = false;
    const Document saved = ReadDocument(after);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(int(saved.objects.size()), 2 + parcels) << "nothing removed by the cancelled cleaner";
    EXPECT_EQ(saved.Count(otPolygon), 1 + parcels);
}

TEST_F(CleanerCancel, ACancelledScanAfterALargeImportLeavesTheMapAndTheWindowAnswers)
{
    CancelledScanLeavesTheMap([this](const ReadOut &r) { Click(r.DialogButton("Cancel")->rect.center()); });
}

// Escape during the scan answers as Cancel does.
TEST_F(CleanerCancel, EscapeDuringTheScanLeavesTheMapAsCancelDoes)
{
    CancelledScanLeavesTheMap([this](const ReadOut &) { Key("Escape"); });
}

} // namespace
