// The shapefile export on a map of the real control, read back by GDAL's
// ogrinfo and, for latitude and longitude, checked against cs2cs.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/shp_export.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_forms.h"

#include "platform/file_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <map>
#include <optional>
#include <sstream>

namespace {

class ShpExport : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        // A polygon drawn anticlockwise and open, a line and a text.
        polygon = Poly({{45000000, 20000000}, {45010000, 20000000}, {45010000, 20005000}}, false);
        line = Poly({{45020000, 20000000}, {45030050, 20001025}}, true);
        const IKrtText t = IKrtText::New();
        t.PutText("\xA3 caf\xE9");
        const IKrtPoint at = IKrtPoint::New();
        at.Putx(45040000);
        at.Puty(20002000);
        t.PutPosition(at);
        text = map->AddText(t, {});
        map->Idents.SetID(polygon, "A1", false);
        map->Idents.SetDescription(polygon, "Cr\xE8me", false);
        map->Idents.SetID(line, "_hidden", false);
    }
    std::string Info(const std::string &file) { return RunTool({"ogrinfo", "-al", file}); }

    IKrtObject polygon, line, text;
};

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_P(ShpExport, AllTypesWritesThreeSetsThatGdalReadsBack)
{
    MessageRecorder answers;
    TShpExportModel model;
    model.Activate(*map);
    EXPECT_EQ(model.Source, TShpExportModel::kWholeMap);
    EXPECT_EQ(model.Items, TShpExportModel::kAllTypes);
    const std::string name = dir.filePath("map.shp").toStdString();
    ASSERT_TRUE(model.Export(*map, name));
    EXPECT_TRUE(answers.texts.empty());

    const std::string texts = Info(dir.filePath("map (Texts).shp").toStdString());
    EXPECT_TRUE(Has(texts, "Geometry: Point")) << texts;
    EXPECT_TRUE(Has(texts, "Feature Count: 1")) << texts;
    EXPECT_TRUE(Has(texts, "POINT (450400 200020)")) << texts;
    EXPECT_TRUE(Has(texts, "Symbol (String) = \xC2\xA3 caf\xC3\xA9")) << texts;
    EXPECT_TRUE(Has(texts, "Serial (String) = 00000")) << texts;

    const std::string lines = Info(dir.filePath("map (Lines).shp").toStdString());
    EXPECT_TRUE(Has(lines, "Geometry: Line String")) << lines;
    EXPECT_TRUE(Has(lines, "LINESTRING (450200 200000,450300.5 200010.25)")) << lines;
    EXPECT_TRUE(Has(lines, "Extent: (450200.000000, 200000.000000) - (450300.500000, 200010.250000)"))
        << lines;
    // An identifier beginning with "_" is written blank; the empty
    // "Symbol" column is left out.
    EXPECT_TRUE(Has(lines, "Ident (String) = (null)") || Has(lines, "Ident (String) =  ")) << lines;
    EXPECT_FALSE(Has(lines, "Symbol")) << lines;

    const std::string polygons = Info(dir.filePath("map (Polygons).shp").toStdString());
    EXPECT_TRUE(Has(polygons, "Geometry: Polygon")) << polygons;
    EXPECT_TRUE(Has(polygons, "Ident (String) = A1")) << polygons;
    EXPECT_TRUE(Has(polygons, "Descr (String) = Cr\xC3\xA8me")) << polygons;
    // Closed and clockwise: the first point again at the end.
    TShpFile back;
    ASSERT_TRUE(back.LoadFromFile(dir.filePath("map (Polygons).shp").toStdString()));
    ASSERT_EQ(back.Count(), 1);
    const auto &ring = back.GetRecord(0)->Parts[0].Items;
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.front().x, ring.back().x);
    EXPECT_EQ(ring.front().y, ring.back().y);
    double twiceArea = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twiceArea += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    EXPECT_LT(twiceArea, 0) << "clockwise";
    EXPECT_TRUE(Has(RunTool({"ogrinfo", "-al", "-so", dir.filePath("map (Polygons).shp").toStdString()}),
                    "Extent: (450000.000000, 200000.000000) - (450100.000000, 200050.000000)"));
}

TEST_P(ShpExport, LatitudeAndLongitudeOnAUtmMapAgreeWithCs2cs)
{
    MessageRecorder answers;
    map->SetGridSystem(30);
    TShpExportModel model;
    model.Items = TShpExportModel::kLines;
    model.Coordinates = TShpExportModel::kLatLon;
    const std::string name = dir.filePath("ll.shp").toStdString();
    ASSERT_TRUE(model.Export(*map, name));
    TShpFile back;
    ASSERT_TRUE(back.LoadFromFile(name));
    ASSERT_EQ(back.Count(), 1);
    const auto &pts = back.GetRecord(0)->Parts[0].Items;
    ASSERT_EQ(pts.size(), 2u);
    QProcess cs2cs;
    cs2cs.start("cs2cs", {"-f", "%.10f", "EPSG:32630", "EPSG:4326"});
    cs2cs.write("450200 200000\n450300.5 200010.25\n");
    cs2cs.closeWriteChannel();
    ASSERT_TRUE(cs2cs.waitForFinished(60000));
    std::istringstream out(cs2cs.readAllStandardOutput().toStdString());
    for (const TShpCoord &p : pts) {
        double lat = 0, lon = 0, h = 0;
        out >> lat >> lon >> h;
        EXPECT_NEAR(p.y, lat, 1e-7);
        EXPECT_NEAR(p.x, lon, 1e-7);
    }
}

// Objects too far from the map's grid for latitude and longitude are left
// out of the set, and the user is told how many and of which file, not left
// to find fewer records than objects; with none left the set is not written
// and that is said instead of "There is nothing to export.".
TEST_P(ShpExport, ObjectsWithoutLatitudeAndLongitudeAreLeftOutAndTold)
{
    map->SetGridSystem(30);
    // 9,000 km east of the zone's meridian: beyond its projection.
    Poly({{900000000, 20000000}, {900010000, 20000000}, {900010000, 20005000}}, false);
    Poly({{900000000, 20000000}, {900010000, 20000000}, {900010000, 20005000}}, false);
    Poly({{900020000, 20000000}, {900030050, 20001025}}, true);
    map->DeleteObject(line);
    struct Case {
        int items;
        const char *file;
        int records; // -1: nothing written
        const char *told;
    };
    const Case cases[] = {
        {TShpExportModel::kPolygons, "polygons.shp", 1, "2 objects lie too far from the area of UTM30"},
        {TShpExportModel::kLines, "lines.shp", -1, "1 object lies too far from the area of UTM30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        MessageRecorder answers;
        TShpExportModel model;
        model.Items = c.items;
        model.Coordinates = TShpExportModel::kLatLon;
        const std::string name = dir.filePath(c.file).toStdString();
        ASSERT_TRUE(model.Export(*map, name));
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_EQ(answers.texts[0].rfind(c.told, 0), 0u) << answers.texts[0];
        EXPECT_TRUE(Has(answers.texts[0], "left out of " + name + ".")) << answers.texts[0];
        TShpFile back;
        EXPECT_EQ(back.LoadFromFile(name), c.records >= 0);
        if (c.records >= 0)
            EXPECT_EQ(back.Count(), c.records);
    }
}

// Latitude and longitude are asked of a map without a grid system: there
// is no projection to take them from, so the export says so once and
// writes no file of any kind, where every object would otherwise be told
// as too far from a grid that is not there. Grid metres from the same map
// are written.
TEST_P(ShpExport, LatitudeAndLongitudeOfAMapWithoutAGridAreRefused)
{
    map->SetGridSystem(0);
    ASSERT_EQ(map->GridSystem(), 0);
    const std::string name = dir.filePath("map.shp").toStdString();
    TShpExportModel model;
    model.Items = TShpExportModel::kAllTypes;
    model.Coordinates = TShpExportModel::kLatLon;
    {
        MessageRecorder answers;
        EXPECT_FALSE(model.Export(*map, name));
        EXPECT_EQ(answers.texts,
                  std::vector<std::string>{"Latitude and longitude need a map with a grid system."});
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();

    MessageRecorder answers;
    model.Coordinates = TShpExportModel::kGridMetres;
    EXPECT_TRUE(model.Export(*map, name));
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_TRUE(Has(Info(dir.filePath("map (Lines).shp").toStdString()), "Feature Count: 1"));
}

// A text longer than a dBase column holds is cut to the column's 254
// characters in the "Symbol" column; the export says how many were cut and
// in which file instead of cutting them in silence. Texts that fit are not
// told of.
TEST_P(ShpExport, TextsCutToTheColumnsWidthAreTold)
{
    for (const size_t length : {size_t(254), size_t(300)}) {
        const IKrtText t = IKrtText::New();
        t.PutText(std::string(length - 1, 'x') + "\xE9");
        const IKrtPoint at = IKrtPoint::New();
        at.Putx(45050000);
        at.Puty(20003000);
        t.PutPosition(at);
        const IKrtObject placed = map->AddText(t, {});
        ASSERT_EQ(placed.Text().Text().size(), length);
        MessageRecorder answers;
        TShpExportModel model;
        model.Items = TShpExportModel::kTexts;
        const std::string name = dir.filePath(QString("texts%1.shp").arg(length)).toStdString();
        ASSERT_TRUE(model.Export(*map, name));
        const std::string read = Info(name);
        EXPECT_TRUE(Has(read, length == 254 ? "Feature Count: 2" : "Feature Count: 3")) << read;
        if (length == 254) {
            EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
            EXPECT_TRUE(Has(read, "Symbol (String) = " + std::string(253, 'x') + "\xC3\xA9\n")) << read;
        } else {
            ASSERT_EQ(answers.texts.size(), 1u);
            EXPECT_TRUE(Has(answers.texts[0], "1 text was cut to its first 254 characters"))
                << answers.texts[0];
            EXPECT_TRUE(Has(answers.texts[0], name)) << answers.texts[0];
            EXPECT_TRUE(Has(read, "Symbol (String) = " + std::string(254, 'x') + "\n")) << read;
        }
    }
}

TEST_P(ShpExport, AnUnwritableFolderWritesNothingAndSaysWhich)
{
    MessageRecorder answers;
    TShpExportModel model;
    model.Items = TShpExportModel::kPolygons;
    const std::string name = dir.filePath("missing/sub.shp").toStdString();
    EXPECT_FALSE(model.Export(*map, name));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_TRUE(Has(answers.texts[0], name)) << answers.texts[0];
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);

    // A full disk part-way: the set is not left half written.
    FileSizeLimit limit(120);
    EXPECT_FALSE(model.Export(*map, dir.filePath("full.shp").toStdString()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

// The files beside the set are the user's: a set named like the export's
// own temporary files is neither written over nor removed; and a set that
// cannot take its place (here a folder holds the ".shx" name) fails and
// leaves every file of the older set as it was.
TEST_P(ShpExport, FilesBesideTheSetAndAnOlderSetThatCannotBeReplacedStayWhole)
{
    MessageRecorder answers;
    TShpExportModel model;
    model.Items = TShpExportModel::kPolygons;
    auto bytes = [&](const std::string &name) {
        QFile f(dir.filePath(QString::fromStdString(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    };
    const std::vector<std::string> theirs = {"map.writing.shp", "map.writing.shx", "map.writing.dbf",
                                             "map.writing.cpg", "map.writing.prj", "map.replaced.dbf"};
    for (const std::string &name : theirs)
        Write("their " + name, name);
    map->SetGridSystem(61);
    ASSERT_TRUE(model.Export(*map, dir.filePath("map.shp").toStdString()));
    ASSERT_TRUE(model.Export(*map, dir.filePath("map.shp").toStdString())) << "over the older set";
    for (const std::string &name : theirs)
        EXPECT_EQ(bytes(name), "their " + name);
    EXPECT_TRUE(Has(Info(dir.filePath("map.shp").toStdString()), "Feature Count: 1"))
        << Info(Path("map.shp"));
    EXPECT_TRUE(answers.texts.empty());

    std::map<std::string, std::string> older;
    for (const char *ext : {".shp", ".dbf", ".cpg", ".prj"}) {
        const std::string name = std::string("old") + ext;
        older[name] = Write("old " + name, name);
        older[name] = bytes(name);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("old.shx"));
    EXPECT_FALSE(model.Export(*map, dir.filePath("old.shp").toStdString()));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_TRUE(Has(answers.texts[0], "could not be written")) << answers.texts[0];
    for (const auto &[name, was] : older)
        EXPECT_EQ(bytes(name), was) << name;
    EXPECT_TRUE(QFileInfo(dir.filePath("old.shx")).isDir());
    // Nothing of the export is left behind.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left.join(' ').toStdString(),
              "map.cpg map.dbf map.prj map.replaced.dbf map.shp map.shx map.writing.cpg map.writing.dbf "
              "map.writing.prj map.writing.shp map.writing.shx old.cpg old.dbf old.prj old.shp");
}

TEST_P(ShpExport, TheDialogOpensOnTheSelectionsKindAndNothingToExportIsSaid)
{
    MessageRecorder answers;
    TfrmExportSHP form;
    form.Map = map.get();
    form.FormActivate();
    EXPECT_EQ(form.SourceChoice->checkedId(), TShpExportModel::kWholeMap);
    EXPECT_EQ(form.ItemsChoice->checkedId(), TShpExportModel::kAllTypes);
    text.PutIsSelected(true);
    form.FormActivate();
    EXPECT_EQ(form.SourceChoice->checkedId(), TShpExportModel::kSelection);
    EXPECT_EQ(form.ItemsChoice->checkedId(), TShpExportModel::kTexts);
    // The selection holds no polygon.
    form.ItemsChoice->button(TShpExportModel::kPolygons)->setChecked(true);
    EXPECT_TRUE(form.ExportTo(dir.filePath("sel.shp").toStdString()));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "There is nothing to export.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("sel.shp")));
}

// The dialog closes with OK when the save dialog was left without a file
// and when the sets were written, and with Cancel when a set could not be
// written: the main window then does not trace the export as a success.
TEST_P(ShpExport, TheDialogsResultSaysWhetherTheExportWasWritten)
{
    struct Case {
        const char *what;
        std::optional<std::string> chosen;
        int result;
    };
    const Case cases[] = {
        {"no file chosen", std::nullopt, QDialog::Accepted},
        {"written", dir.filePath("written.shp").toStdString(), QDialog::Accepted},
        {"a folder that is not there", dir.filePath("missing/map.shp").toStdString(), QDialog::Rejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder answers;
        const FileDialogHook previous =
            SetFileDialogHook([&](const FileDialogRequest &) { return c.chosen; });
        TfrmExportSHP form;
        form.Map = map.get();
        form.FormActivate();
        form.ItemsChoice->button(TShpExportModel::kLines)->setChecked(true);
        form.setResult(-1);
        form.cmdExportClick();
        SetFileDialogHook(previous);
        EXPECT_EQ(form.result(), c.result);
        // Only the failed write is told.
        EXPECT_EQ(answers.texts.size(), c.result == QDialog::Rejected ? 1u : 0u);
        if (c.chosen)
            EXPECT_EQ(QFileInfo::exists(QString::fromStdString(*c.chosen)), c.result == QDialog::Accepted);
    }
}

// Tab reaches a choice's checked button; the arrow keys then move the
// check through the choice, so the keyboard reaches every source.
void PressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST_P(ShpExport, TheArrowKeysReachEverySource)
{
    TfrmExportSHP form;
    form.Map = map.get();
    text.PutIsSelected(true);
    form.FormActivate();
    form.show();
    QApplication::setActiveWindow(&form);
    QAbstractButton *selection = form.SourceChoice->button(TShpExportModel::kSelection);
    ASSERT_TRUE(selection->isChecked());
    QWidget *start = form.focusWidget();
    ASSERT_TRUE(start);
    QWidget *w = start;
    int steps = 0;
    while (w != selection && steps++ < 20) {
        PressKey(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        ASSERT_TRUE(w);
    }
    ASSERT_EQ(w, selection) << "Tab reaches the checked source";
    PressKey(selection, Qt::Key_Down);
    EXPECT_EQ(form.SourceChoice->checkedId(), TShpExportModel::kLayer);
    EXPECT_EQ(QApplication::focusWidget(), form.SourceChoice->button(TShpExportModel::kLayer));
    PressKey(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(form.SourceChoice->checkedId(), TShpExportModel::kWholeMap);
    PressKey(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(form.SourceChoice->checkedId(), TShpExportModel::kLayer);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Controls, ShpExport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
