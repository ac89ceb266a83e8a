// A DXF drawing, a raster image with its world file and a CSV point list as
// a person imports them into one map: File, Import, the file typed into the
// file dialog, the import dialog answered, the map cleaner that follows
// closed, a screenshot after each; the saved document read back holds the
// drawing's layers, the raster where its world file puts it and the points.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"

#include "platform/registry.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

class DrawingRasterPointImports : public VelkastScenario {
protected:
    // A raster without a world file imported by Import, once the dialog
    // says it found no placing data and shows its Import button.
    void ImportUnplacedRaster(const QString &png)
    {
        ChooseImport("Import Raster ...", png);
        WaitForDialog("No geo-referencing data has been found");
        const ReadOut ready = WaitFor("the Import button",
                                      [](const ReadOut &r) { return r.DialogButton("Import").has_value(); });
        Click(ready.DialogButton("Import")->rect.center());
    }
    // File, Export, "Export DXF file ..." exported with the dialog as it
    // opens, to the file typed into the file dialog.
    void ExportDxfAsItOpens(const QString &dxf)
    {
        ChooseFileSubmenuItem("Export", "Export DXF file ...");
        WaitForDialog("Export DXF ...");
        AnswerDialog("Export ...");
        TypeIntoFileDialog("File &name", dxf);
        WaitFor("the export done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    }
    // File, Import and the item; then the file typed into the file dialog.
    void ChooseImport(const QString &item, const QString &file)
    {
        OpenMenu("File");
        ClickItem("Import");
        const ReadOut imports =
            WaitFor("the Import submenu", [&](const ReadOut &r) { return r.Item(item).has_value(); });
        ASSERT_TRUE(imports.Item(item)->enabled) << item.toStdString();
        DialogsExpected = true;
        ClickItem(item);
        TypeIntoFileDialog("File &name", file);
    }
    // The CSV columns' format the import remembers from an earlier file, as
    // the program stores it.
    static void RememberCsvFormat(const char *format)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro\\Settings", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "CSVFormat", 0, REG_SZ, reinterpret_cast<const BYTE *>(format),
                       DWORD(strlen(format) + 1));
        RegCloseKey(key);
    }
    // Writes the bytes into a new file at the path, its folder made first.
    static bool WriteDataFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size();
    }
    // A document in the grid's metres with the roads layer.
    QString MetreDocument(const QString &name)
    {
        return MakeDocument(name, [](TPMap &map) {
            map.SetGridSystem(61);
            AddRoadsLayer(map);
        });
    }
    // The CSV import of the file chosen, up to its dialog of columns.
    void ChooseCsvImport(const QString &csv)
    {
        ChooseImport("Import CSV file ...", csv);
        WaitForDialog("Drag and drop columns from the grid");
    }
    void WaitPointsImported()
    {
        WaitFor("the points imported", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    // The map cleaner after a good import finds nothing to mend.
    void CloseCleaner()
    {
        WaitForDialog("No errors found");
        AnswerDialog("Close");
        WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
};

TEST_F(DrawingRasterPointImports, ADrawingARasterAndPointsThroughTheFileMenu)
{
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/drawing.dxf";
    ASSERT_TRUE(QFile::copy(QString(MAP_TEST_DATA_DIR) + "/dxf/drawing.dxf", dxf));
    // A light green image of 100 x 100 pixels placed by its world file from
    // (10, 10) to (60, 60) metres.
    const QString png = Dir() + "/data/Plan.PNG";
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(100, 220, 100));
    ASSERT_TRUE(image.save(png, "PNG"));
    {
        QFile world(Dir() + "/data/Plan.TFW");
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        world.write("0.5\r\n0\r\n0\r\n-0.5\r\n10.25\r\n59.75\r\n");
    }
    const QString csv = Dir() + "/data/sites.csv";
    ASSERT_TRUE(WriteDataFile(csv, "Name,Easting,Northing\r\nWell,1020.5,1030.25\r\nGate,1040,1045\r\n"));
    // The format remembered from an earlier file of three columns: names,
    // eastings, northings.
    RememberCsvFormat("030102030000");

    const QString file = MetreDocument("exchange.mpd");
    Start({file});

    // The drawing: its kind and size shown, imported in metres; the
    // clean-up of empty layers takes the document's empty active layer away.
    ChooseImport("Import DXF file ...", dxf);
    WaitForDialog("CAD Application File");
    AnswerDialog("Import");
    // The import's report names what the drawing leaves out: its one line
    // in paper space.
    WaitForDialog("1 entity in paper space");
    AnswerDialog("OK");
    CloseCleaner();
    // The walls in their layer's red.
    WaitForScreen("dxf", "the drawing shown", [&](const QImage &shot) {
        return CountNear(shot, qRgb(255, 0, 0), Current().Map().adjusted(2, 2, -16, -16)) > 20;
    });

    // The raster, placed by its world file on the layer made active
    // after the clean-up; shown beside the drawing.
    ChooseImport("Import Raster ...", png);
    WaitForDialog("Geo-referencing data has been found");
    // The dialog stays with its lines as they were; Finish shows when done.
    const ReadOut ready =
        WaitFor("the Import button", [](const ReadOut &r) { return r.DialogButton("Import").has_value(); });
    Click(ready.DialogButton("Import")->rect.center());
    AnswerDialog("Finish");
    CloseCleaner();
    WaitForScreen("raster", "the raster shown", [&](const QImage &shot) {
        const QRect map = Current().Map().adjusted(2, 2, -16, -16);
        return CountNear(shot, qRgb(100, 220, 100), map) > 50;
    });

    // The points, their columns as remembered.
    ChooseCsvImport(csv);
    AnswerDialog("Import");
    WaitPointsImported();
    Screenshot("csv");

    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    int walls = 0, arcs = 0, texts = 0, points = 0;
    for (const DocumentObject &o : saved.objects) {
        walls += o.layer == "walls";
        arcs += o.layer == "arcs" && o.type == otPolyline;
        texts += o.layer == "texts" && o.type == otText;
        points += o.layer == "sites" && o.type == otText;
    }
    // The raster is on the pen-parking layer, which the document's objects
    // leave out: looked for on every layer, its layer shown.
    int rasters = 0;
    QRect raster;
    bool shownLayer = false;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() != otRaster)
            return;
        ++rasters;
        const IKrtRect b = o.BoundingRectangle();
        raster = QRect(QPoint(b.left(), b.top()), QPoint(b.right(), b.bottom()));
        const IKrtObject layer = map.GetObject(o.hLayer());
        shownLayer = layer && map.IsPenParkingLayer(layer) && layer.Layer().Visible();
    }));
    EXPECT_EQ(walls, 3); // a line and two polylines; the paper-space line is left out
    EXPECT_EQ(arcs, 3);
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(points, 2);
    ASSERT_EQ(rasters, 1);
    EXPECT_TRUE(shownLayer);
    EXPECT_EQ(raster.left(), 1000);
    EXPECT_EQ(raster.right(), 6000);
    EXPECT_EQ(std::min(raster.top(), raster.bottom()), 1000);
    EXPECT_EQ(std::max(raster.top(), raster.bottom()), 6000);
}

// A CSV file written in UTF-8 behind its mark, as spreadsheets write it: the
// dialog takes it, and the saved points carry their names' letters (the
// identifier and the category layer), not the UTF-8 bytes.
TEST_F(DrawingRasterPointImports, AUtf8CsvFileKeepsItsNamesLetters)
{
    const QString csv = Dir() + "/data/orte.csv";
    ASSERT_TRUE(WriteDataFile(csv, "\xEF\xBB\xBFName,Easting,Northing,Kind\r\n"
                                   "M\xC3\xBCnchen,1020.5,1030.25,\xC3\x89glise\r\n"));
    RememberCsvFormat("040102030004");
    const QString file = MetreDocument("utf8.mpd");
    Start({file});

    ChooseCsvImport(csv);
    AnswerDialog("Import");
    WaitPointsImported();
    SaveDocument(file);

    std::vector<std::pair<std::string, std::string>> named;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() == otText && !o.PrimaryID().empty())
            named.emplace_back(o.PrimaryID(), map.LayerName(o.hLayer()));
    }));
    const std::vector<std::pair<std::string, std::string>> expected = {{"M\xFCnchen", "\xC9glise"}};
    EXPECT_EQ(named, expected);
}

// Identifiers that clash or run long, as the CSV import meets them: each
// kind is told as it comes, until the user asks to hear no more of it (the
// later duplicate is still made unique, unasked); the import's report and
// the log count the problems at the end, and the points keep the
// identifiers made of theirs. One Undo
// takes every point back.
TEST_F(DrawingRasterPointImports, ClashingAndLongIdentifiersAreToldMadeUniqueAndCut)
{
    const QString csv = Dir() + "/data/wells.csv";
    ASSERT_TRUE(WriteDataFile(csv, "Name,Easting,Northing\r\n"
                                   "Well,1020,1030\r\n"
                                   "Well,1040,1045\r\n"
                                   "ABCDEFGHIJKLMNO,1060,1050\r\n"
                                   "Well,1080,1055\r\n"));
    RememberCsvFormat("030102030000");
    const QString file = MetreDocument("wells.mpd");
    Start({file});

    ChooseCsvImport(csv);
    AnswerDialog("Import");
    WaitForDialog("Identifier \"Well\" (duplicate) has been changed to \"Well/1\".");
    AnswerDialog("No");
    WaitForDialog("Identifier \"ABCDEFGHIJKLMNO\" (too long) has been changed to \"ABCDEFGHIJKL\".");
    AnswerDialog("Yes");
    // The import's report counts them; then the log offers its details.
    const std::vector<ReadOut::Dialog> shown = WaitForDialog("Imported from wells.csv: 4 objects.").Dialogs();
    ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](const ReadOut::Dialog &d) {
        return d.text.contains("1 identifier cut short: longer than 12 characters.") &&
               d.text.contains("2 identifiers that other objects had were made unique.");
    }));
    AnswerDialog("OK");
    WaitForDialog("3 problems were found.");
    AnswerDialog("No");
    WaitPointsImported();
    ExpectUndo("CSV Import");
    SaveDocument(file);

    const auto identifiers = [&] {
        std::multiset<std::string> ids;
        EXPECT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otText && !o.PrimaryID().empty())
                ids.insert(o.PrimaryID());
        }));
        return ids;
    };
    EXPECT_EQ(identifiers(), (std::multiset<std::string>{"ABCDEFGHIJKL", "Well", "Well/1", "Well/2"}));

    Key("ctrl+z");
    SaveDocument(file);
    EXPECT_TRUE(identifiers().empty()) << "one Undo takes the four points back";
}

// A row whose position lands on the map's origin is left out, and the trace
// log names it by its cells as the file writes them, every digit kept.
TEST_F(DrawingRasterPointImports, ARowAtTheOriginIsTracedAsTheFileWritesIt)
{
    const QString csv = Dir() + "/data/tiny.csv";
    ASSERT_TRUE(WriteDataFile(csv, "East,North\r\n412000.25,134000.75\r\n0.001234567,-0.004567891\r\n"));
    RememberCsvFormat("020001020000");
    const QString file = MetreDocument("tiny.mpd");
    Start({file});

    ChooseCsvImport(csv);
    AnswerDialog("Import");
    // The tiny numbers do not look like the grid's metres: taken all the same.
    WaitForDialog("Do you want to import it anyway?");
    AnswerDialog("Yes");
    WaitForDialog("its position is no pair of numbers the map can take");
    AnswerDialog("OK");
    WaitPointsImported();

    const QString log = Dir() + "/folders/state/Vorn Technology/Orvane/Orvane.log";
    WaitUntil("the import traced",
              [&log] { return FileBytes(log).contains("Exit  : ImportCSV.ImportClick()"); });
    EXPECT_TRUE(
        FileBytes(log).contains("Invalid coordinates \"0.001234567 : -0.004567891\" have been ignored."))
        << FileBytes(log).toStdString();

    SaveDocument(file);
    int points = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        points += o.ObjectType() == otText && map.LayerName(o.hLayer()) == "tiny";
    }));
    EXPECT_EQ(points, 1);
}

// The columns of a CSV file dragged from the sample grid onto the boxes
// with the mouse, one of them a column the header leaves unnamed (its box
// shows its number): the points are drawn where the dragged columns put
// them, named and described by the columns dragged there.
TEST_F(DrawingRasterPointImports, ColumnsAreDraggedFromTheGridOntoTheBoxes)
{
    const QString csv = Dir() + "/data/wells.csv";
    ASSERT_TRUE(WriteDataFile(
        csv, "Site,,Northing,Easting\r\nWell,Old well,1030.25,1020.5\r\nGate,Iron gate,1045,1040\r\n"));
    const QString file = MetreDocument("dragged.mpd");
    Start({file});

    ChooseCsvImport(csv);
    const ReadOut shown = WaitFor("the grid and the boxes shown", [](const ReadOut &r) {
        const auto cell = r.DialogCell("sgrMain", 0, 3);
        const auto box = r.DialogEdit("txtCategory");
        return !r.Dialogs().empty() && r.Dialogs().front().exposed && cell && !cell->rect.isEmpty() && box &&
               !box->rect.isEmpty();
    });
    ASSERT_EQ(shown.DialogCell("sgrMain", 0, 1)->text, "");
    // Each column (by its header cell) onto its box, and what the box shows
    // then.
    const struct {
        int column;
        const char *box, *shows;
    } drags[] = {{3, "txtEasting", "Easting"},
                 {2, "txtNorthing", "Northing"},
                 {0, "txtIdent", "Site"},
                 {1, "txtDescr", "Column 2"}};
    for (const auto &drag : drags) {
        const ReadOut now = Current();
        DragAndDrop(now.DialogCell("sgrMain", 0, drag.column)->rect.center(),
                    now.DialogEdit(drag.box)->rect.center());
        WaitFor(std::string("the column in ") + drag.box,
                [&](const ReadOut &r) { return r.DialogEdit(drag.box)->text == drag.shows; });
    }
    EXPECT_EQ(Current().DialogEdit("txtCategory")->text, "");
    AnswerDialog("Import");
    WaitPointsImported();
    SaveDocument(file);

    std::map<std::string, std::pair<std::string, QPoint>> points;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() == otText && map.LayerName(o.hLayer()) == "wells") {
            const IKrtPoint at = o.Text().Position();
            points[o.PrimaryID()] = {o.SecondaryID(), QPoint(at.x(), at.y())};
        }
    }));
    const std::map<std::string, std::pair<std::string, QPoint>> expected = {
        {"Well", {"Old well", QPoint(102050, 103025)}}, {"Gate", {"Iron gate", QPoint(104000, 104500)}}};
    EXPECT_EQ(points, expected);
}

// A PNG whose world file has one of the names other programs give it (the
// short form ".pgw", the long form ".pngw", ".wld") is placed by it, as a
// TIFF by its ".tfw" is: the dialog says it found the geo-referencing data
// and the saved raster lies where the world file puts it.
TEST_F(DrawingRasterPointImports, APngIsPlacedByItsWorldFileUnderEachOfItsNames)
{
    QDir(Dir()).mkpath("data");
    const QString file = MetreDocument("png.mpd");
    Start({file});
    // Each image of 100 x 100 pixels, half a metre each, from (x, 10) to
    // (x + 50, 60) metres.
    const struct {
        const char *name;
        const char *world;
        int x; // metres
    } cases[] = {{"Plan", "pgw", 10}, {"Site", "pngw", 110}, {"Yard", "wld", 210}};
    for (const auto &c : cases) {
        const QString png = Dir() + "/data/" + c.name + ".png";
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(QColor(100, 220, 100));
        ASSERT_TRUE(image.save(png, "PNG"));
        QFile world(Dir() + "/data/" + c.name + "." + c.world);
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        world.write(QString("0.5\n0\n0\n-0.5\n%1.25\n59.75\n").arg(c.x).toLatin1());
        world.close();

        ChooseImport("Import Raster ...", png);
        WaitForDialog("Geo-referencing data has been found");
        const ReadOut ready = WaitFor("the Import button",
                                      [](const ReadOut &r) { return r.DialogButton("Import").has_value(); });
        Click(ready.DialogButton("Import")->rect.center());
        AnswerDialog("Finish");
        CloseCleaner();
    }
    SaveDocument(file);
    const std::vector<SavedRaster> rasters = SavedRasters(file);
    ASSERT_EQ(rasters.size(), std::size(cases));
    for (const auto &c : cases) {
        const auto raster = std::find_if(rasters.begin(), rasters.end(), [&c](const SavedRaster &r) {
            return QFileInfo(QString::fromStdString(r.file)).baseName() == c.name;
        });
        ASSERT_NE(raster, rasters.end()) << c.name;
        EXPECT_EQ(raster->place, QRect(QPoint(c.x * 100, 1000), QPoint(c.x * 100 + 5000, 6000))) << c.world;
    }
}

// A picture with no placement of its own imported onto a landscape page of
// 1:1250: the raster takes the page's scale, measured along the page's long
// side as the page set-up measures it, and keeps it in the saved document.
TEST_F(DrawingRasterPointImports, APictureWithoutPlacementTakesTheLandscapePagesScale)
{
    const QString file = MakeDocument("landscape.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        AddRoadsLayer(map);
        const IKrtPage page = map.GetPage();
        page.PutIsPortrait(false);
        page.PutScale(1250);
        map.SetPage(page);
    });
    const QString png = PicturePng("unplaced.png", qRgb(100, 220, 100), QSize(120, 80));
    Start({file});
    ImportUnplacedRaster(png);
    AnswerDialog("Finish");
    CloseCleaner();
    SaveDocument(file);

    bool landscape = false;
    double pageScale = 0;
    std::vector<double> rasterScales;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        const IKrtPage page = map.GetPage();
        landscape = !page.IsPortrait();
        pageScale = page.Scale();
        if (o.ObjectType() == otRaster)
            rasterScales.push_back(o.Raster().RasterScale());
    }));
    EXPECT_TRUE(landscape);
    EXPECT_NEAR(pageScale, 1250, 0.5);
    EXPECT_EQ(rasterScales, std::vector<double>{1250}) << "the page's scale, not one of its short side";
}

} // namespace

namespace {

// A drawing whose entities section the end-of-file mark ends before its
// ENDSEC, as some writers leave it: the import dialog says which section is
// not closed, both lines before the mark come in, and the report at the end
// says it again.
TEST_F(DrawingRasterPointImports, ADrawingWhoseLastSectionIsNotClosedGivesWhatIsComplete)
{
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/unclosed.dxf";
    std::ofstream(dxf.toStdString(), std::ios::binary)
        << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nLINE\n8\nwalls\n10\n1000\n20\n1000\n11\n1050\n21\n1000\n"
           "0\nLINE\n8\nwalls\n10\n1050\n20\n1000\n11\n1050\n21\n1040\n0\nEOF\n";
    ASSERT_TRUE(QFile::exists(dxf));
    const QString file = MetreDocument("unclosed.mpd");
    Start({file});

    ChooseImport("Import DXF file ...", dxf);
    WaitForDialog("its ENTITIES section (begun at line 12) is not closed");
    Screenshot("import dialog");
    AnswerDialog("Import");
    WaitForDialog("Only what is complete before that line is read.");
    AnswerDialog("OK");
    CloseCleaner();
    SaveDocument(file);

    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    // Both lines, each of two points; the file has no layer table, so they
    // land in the import's default layer.
    int lines = 0;
    for (const DocumentObject &o : saved.objects)
        lines += o.type == otPolyline && o.points.size() == 2;
    EXPECT_EQ(lines, 2);
}

// A DXF drawing whose one entity draws nothing (a text without a string)
// and a KML file of points alone, imported through the File menu into a
// saved map: each import ends with its report, and the map is as saved, so
// closing the editor does not ask to save and the file keeps its bytes.
TEST_F(DrawingRasterPointImports, ImportsThatDrawNothingLeaveTheDocumentAsSaved)
{
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/blank.dxf";
    std::ofstream(dxf.toStdString(), std::ios::binary)
        << "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\nnotes\n10\n1000\n20\n1000\n40\n2\n0\nENDSEC\n0\nEOF\n";
    const QString kml = Dir() + "/data/wells.kml";
    std::ofstream(kml.toStdString(), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>"
           "<Placemark><name>A</name><Point><coordinates>-0.12,51.5</coordinates></Point></Placemark>"
           "<Placemark><name>B</name><Point><coordinates>-0.13,51.5</coordinates></Point></Placemark>"
           "</Document></kml>\n";
    const QString file = MakeDocument("kept.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{53000000, 18000000}, {53100000, 18050000}}, false);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});

    ChooseImport("Import DXF file ...", dxf);
    EXPECT_EQ(WaitForDialog("Ready ...").Cuts(), "") << "a text of the DXF dialog cut short";
    AnswerDialog("Import");
    WaitForDialog("Nothing in the file could be drawn");
    AnswerDialog("OK");

    ChooseImport("Import KML data ...", kml);
    EXPECT_EQ(WaitForDialog("Ready ...").Cuts(), "") << "a text of the KML dialog cut short";
    AnswerDialog("Import");
    WaitForDialog("2 points");
    AnswerDialog("OK");
    WaitFor("the dialogs closed", [](const ReadOut &out) { return out.Dialogs().empty(); });

    EXPECT_FALSE(Quit()) << "closing asked to save a map the imports did not change";
    EXPECT_EQ(FileBytes(file), saved);
}

// The export dialogs and the grid system dialog as the editor shows them:
// every caption and label whole, and Escape closes each one with the map
// as saved, so closing the editor asks nothing.
TEST_F(DrawingRasterPointImports, TheExportAndGridDialogsShowTheirTextsWhole)
{
    const QString file = MakeDocument("shown.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{53000000, 18000000}, {53100000, 18050000}}, false);
    });
    const QByteArray saved = FileBytes(file);
    Start({file});
    const struct {
        const char *item;
        const char *shows;
    } exports[] = {{"Export DXF file ...", "Export DXF ..."},
                   {"Export Shapefile ...", "Export Shapefile"},
                   {"Export Raster ...", "Export data to Raster file ..."}};
    for (const auto &e : exports) {
        OpenMenu("File");
        ClickItem("Export");
        const QString item = e.item;
        WaitFor("the Export submenu", [&](const ReadOut &r) { return r.Item(item).has_value(); });
        DialogsExpected = true;
        ClickItem(item);
        EXPECT_EQ(WaitForDialog(e.shows).Cuts(), "") << e.item;
        Key("Escape");
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    DialogsExpected = true;
    ChooseMenu("Options", "Grid System");
    EXPECT_EQ(WaitForDialog("Default Cartesian Grid System").Cuts(), "");
    Key("Escape");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a map the dialogs did not change";
    EXPECT_EQ(FileBytes(file), saved);
}

// A plan on the national grid, at a corner of a 100 km square, exported as
// DXF through File, Export: every number of the file is a plain decimal,
// and GDAL reads the lines where the map has them, in metres.
TEST_F(DrawingRasterPointImports, ADxfExportWritesGridMetresAsPlainDecimals)
{
    const QString file = MakeDocument("corner.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{50000000, 20000000}, {50010000, 20000000}, {50010000, 20020000}}, false);
    });
    Start({file});
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/corner.dxf";
    ExportDxfAsItOpens(dxf);
    DialogsExpected = false;
    ASSERT_TRUE(QFileInfo::exists(dxf));

    const QByteArray raw = FileBytes(dxf);
    const QList<QByteArray> lines = raw.split('\n');
    int numbers = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        if (code < 10 || code > 59)
            continue;
        ++numbers;
        const QByteArray value = lines[i + 1].trimmed();
        EXPECT_TRUE(std::all_of(value.begin(), value.end(),
                                [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }))
            << "group " << code << ": " << value.toStdString();
    }
    EXPECT_GT(numbers, 6);
    const QString info = RunTool("ogrinfo", {"-al", "-q", dxf});
    EXPECT_TRUE(info.contains("Layer (String) = Roads")) << info.toStdString();
    EXPECT_TRUE(info.contains("LINESTRING (500000 200000,500100 200000,500100 200200)"))
        << info.toStdString();
}

// The DXF export writes the layers ticked in its list: at first the shown
// layers, so a hidden layer stays out; with every tick cleared it says so and
// stays open; "Select all layers" then takes the hidden layer too. A private
// layer ("_" first) is never offered, so it is never written.
TEST_F(DrawingRasterPointImports, ADxfExportWritesTheTickedLayersOnly)
{
    const QString file = MakeDocument("ticks.mpd", [](TPMap &map) {
        map.SetGridSystem(61);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{50000000, 20000000}, {50010000, 20000000}}, false);
        const IKrtObject hidden = map.NewLayer("Hedges", map.NextLayerNumber());
        AddFigure(map, hidden, {{50000000, 20005000}, {50010000, 20005000}}, false);
        IKrtLayer look = hidden.Layer();
        look.PutVisible(false);
        hidden.PutLayer(look);
        const IKrtObject own = map.NewLayer("_notes", map.NextLayerNumber());
        AddFigure(map, own, {{50000000, 20009000}, {50010000, 20009000}}, false);
    });
    Start({file});
    QDir(Dir()).mkpath("data");
    const auto layersIn = [this](const QString &dxf) {
        const QString info = RunTool("ogrinfo", {"-al", "-q", dxf});
        QStringList layers;
        for (const char *name : {"Roads", "Hedges", "_notes"})
            if (info.contains(QString("Layer (String) = ") + name))
                layers << name;
        // The private layer's line, under whatever name it were written.
        if (info.contains(" 200090"))
            layers << "the private line";
        return layers.join(", ").toStdString();
    };

    const QString shown = Dir() + "/data/shown.dxf";
    ExportDxfAsItOpens(shown);
    ASSERT_TRUE(QFileInfo::exists(shown));
    EXPECT_EQ(layersIn(shown), "Roads") << "the hidden layer starts unticked";

    const QString all = Dir() + "/data/all.dxf";
    ChooseFileSubmenuItem("Export", "Export DXF file ...");
    const ReadOut dialog = WaitForDialog("Export DXF ...");
    Click(dialog.DialogButton("Deselect all layers")->rect.center());
    AnswerDialog("Export ...");
    WaitForDialog("No objects have been selected for export.");
    AnswerDialog("OK");
    const ReadOut still = WaitForDialog("Export DXF ...");
    EXPECT_EQ(still.Dialogs().size(), 1u) << "no file dialog for nothing ticked";
    Click(still.DialogButton("Select all layers")->rect.center());
    AnswerDialog("Export ...");
    TypeIntoFileDialog("File &name", all);
    WaitFor("the second export done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ASSERT_TRUE(QFileInfo::exists(all));
    EXPECT_EQ(layersIn(all), "Roads, Hedges") << "never the private layer";
}

// The DXF dialog is made once and reused. Each showing fits the drawing it
// shows as the first showing in a fresh editor does, and lies on the screen:
// a drawing of lines after one of points is not left with the room of the
// marker group, nor with the height the warnings list (debug mode:
// "Warnings ...") gave the dialog; one after a drawing whose long status
// line widened the dialog is not left that wide; and that drawing after a
// narrower one is not placed for the narrower dialog, past the screen's
// edge.
TEST_F(DrawingRasterPointImports, TheReusedDxfDialogFitsEachDrawingAsAFreshOne)
{
    QDir(Dir()).mkpath("data");
    // Each drawing has something the import does not take: a warning.
    auto drawing = [&](const QString &name, const char *entities, const char *end) {
        const QString path = Dir() + "/data/" + name;
        std::ofstream(path.toStdString(), std::ios::binary) << "0\nSECTION\n2\nENTITIES\n"
                                                            << entities << end << "0\nEOF\n";
        return path;
    };
    const char *line = "0\nLINE\n8\n0\n10\n1000\n20\n1000\n11\n1050\n21\n1000\n";
    const char *hatch = "0\nHATCH\n8\n0\n0\nENDSEC\n";
    const QString lines = drawing("lines.dxf", line, hatch);
    const QString dots = drawing("dots.dxf", "0\nPOINT\n8\n0\n10\n1000\n20\n1000\n", hatch);
    // Its entities section is not closed, which the status line tells at
    // length.
    const QString open = drawing("open.dxf", line, "");
    // Debug mode is open to this user and toggled by Ctrl+7.
    char name[8];
    std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '7');
    StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(2))}});
    OpenDebugAccess();
    const QString file = MetreDocument("sizes.mpd");
    const QRect screen(0, 0, TestXDisplay::kWidth, TestXDisplay::kHeight);

    // The dialog's size as the X server has it once it shows the drawing,
    // which must lie on the screen; with warnings, "Warnings ..." then shows
    // them. Cancel ends it.
    auto shown = [&](const QString &dxf, bool warnings) {
        ChooseImport("Import DXF file ...", dxf);
        const ReadOut ready = WaitFor("the dialog shown", [](const ReadOut &r) {
            const auto cancel = r.DialogButton("Cancel");
            return r.Dialogs().size() == 1 && r.Dialogs()[0].exposed && cancel && cancel->enabled &&
                   r.DialogButton("Warnings ...").has_value();
        });
        const QString title = ready.Dialogs()[0].title;
        const QRect place = WindowGeometry(title);
        EXPECT_TRUE(screen.contains(place))
            << QFileInfo(dxf).fileName().toStdString() << " at " << place.x() << ", " << place.y() << ", "
            << place.width() << " by " << place.height();
        if (warnings) {
            Click(ready.DialogButton("Warnings ...")->rect.center());
            WaitUntil("the warnings shown", [&] {
                return Current().DialogButton("Hide ...").has_value() &&
                       WindowGeometry(title).height() > place.height();
            });
        }
        AnswerDialog("Cancel");
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        return std::pair(place.width(), place.height());
    };
    // The first showing in a fresh editor of each drawing; the editor then
    // goes on with the drawing of lines.
    std::map<QString, std::pair<int, int>> fresh;
    for (const QString &dxf : {dots, open, lines}) {
        Start({file});
        Key("ctrl+7");
        fresh[dxf] = shown(dxf, false);
        DialogsExpected = false;
        if (dxf != lines)
            EXPECT_FALSE(Quit()) << "closing asked to save a map the cancelled imports did not change";
    }
    ASSERT_GT(fresh[dots].second, fresh[lines].second);
    ASSERT_GT(fresh[open].first, fresh[lines].first);
    const struct {
        const QString &dxf;
        bool warnings;
    } showings[] = {{dots, false},  {lines, false}, {dots, true},  {lines, false}, {open, false},
                    {lines, false}, {dots, true},   {open, false}, {dots, false}};
    for (size_t i = 0; i < std::size(showings); ++i)
        EXPECT_EQ(shown(showings[i].dxf, showings[i].warnings), fresh[showings[i].dxf])
            << "showing " << i << ": " << QFileInfo(showings[i].dxf).fileName().toStdString();
    DialogsExpected = false;
}

// An Ordnance Survey drawing imported with the user's own layer rules, whose
// fill colour is written as the signed number a program holding colours in
// an int writes: the rule's layer is made with that fill and its alpha as
// the layer's transparency, and the drawing lands on it.
TEST_F(DrawingRasterPointImports, ARuleWithASignedFillColourStylesItsLayer)
{
    const QString rules = Dir() + "/folders/common/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(rules));
    {
        QFile f(rules + "/OS DXF.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // $80FFFFFF: white, alpha 128.
        f.write("; own rules\r\nG8010000;2001;Land-Line Buildings;255;0;0;-2130706433\r\n");
    }
    QDir(Dir()).mkpath("data");
    const QString dxf = Dir() + "/data/landline.dxf";
    std::ofstream(dxf.toStdString(), std::ios::binary)
        << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nG8010000\n70\n0\n62\n7\n6\nCONTINUOUS\n"
           "0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nG8010000\n70\n1\n90\n4\n"
           "10\n10\n20\n10\n10\n60\n20\n10\n10\n60\n20\n60\n10\n10\n20\n60\n0\nENDSEC\n0\nEOF\n";
    const QString file = MetreDocument("landline.mpd");
    Start({file});

    ChooseImport("Import DXF file ...", dxf);
    WaitForDialog("OSGB Land-Line");
    AnswerDialog("Import");
    CloseCleaner();

    SaveDocument(file);
    int onRuleLayer = 0;
    int32_t fill = -1, transparency = -1, number = 0;
    bool noFill = true;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        const IKrtObject layer = map.GetObject(o.hLayer());
        if (!layer || layer.Layer().Name() != "Land-Line Buildings")
            return;
        ++onRuleLayer;
        const IKrtLayer l = layer.Layer();
        number = l.Number();
        fill = l.FillColor();
        transparency = l.Transparency();
        noFill = l.NoFillColor();
    }));
    EXPECT_EQ(onRuleLayer, 1);
    EXPECT_EQ(number, 2001);
    EXPECT_EQ(fill, 0xFFFFFF);
    EXPECT_EQ(transparency, 50); // 128 x 0.39216
    EXPECT_FALSE(noFill);
}

// An Ordnance Survey drawing chosen for a map on another grid than the
// National Grid: Import asks first. No ends the dialog and draws nothing;
// the same import answered Yes draws the drawing once, on its rule's layer.
TEST_F(DrawingRasterPointImports, AnOSDrawingOnAnotherGridIsDrawnOnlyAfterYes)
{
    const QString rules = Dir() + "/folders/common/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(rules));
    ASSERT_TRUE(WriteDataFile(rules + "/OS DXF.ini", "G8010000;2001;Land-Line Buildings;255;0;0;0\r\n"));
    const QString dxf = Dir() + "/data/landline.dxf";
    ASSERT_TRUE(WriteDataFile(
        dxf, "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nG8010000\n70\n0\n62\n7\n6\n"
             "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
             "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nG8010000\n70\n1\n90\n4\n"
             "10\n10\n20\n10\n10\n60\n20\n10\n10\n60\n20\n60\n10\n10\n20\n60\n0\nENDSEC\n0\nEOF\n"));
    // A map on UTM zone 30.
    const QString file = MakeDocument("utm.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        AddRoadsLayer(map);
    });
    Start({file});

    const char *question = "This map does not use the OSGB National Grid system.";
    for (const char *answer : {"No", "Yes"}) {
        ChooseImport("Import DXF file ...", dxf);
        WaitForDialog("OSGB Land-Line");
        AnswerDialog("Import");
        WaitForDialog(question);
        AnswerDialog(answer);
        if (std::string(answer) == "No") {
            WaitFor("the import given up", [](const ReadOut &r) { return r.Dialogs().empty(); });
            DialogsExpected = false;
        }
    }
    CloseCleaner();
    ExpectUndo("DXF Import");

    SaveDocument(file);
    int onRuleLayer = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        const IKrtObject layer = map.GetObject(o.hLayer());
        if (layer && o.ObjectType() != otLayer && layer.Layer().Name() == "Land-Line Buildings")
            ++onRuleLayer;
    }));
    EXPECT_EQ(onRuleLayer, 1) << "drawn once, after Yes";
}

// "Import another file" whose file dialog is cancelled leaves the raster
// dialog done: Finish and "Import another file" still show (no Import that
// would have nothing to read), and Finish keeps the raster imported.
TEST_F(DrawingRasterPointImports, AnotherFileCancelledLeavesTheDialogDone)
{
    const QString file = MetreDocument("another.mpd");
    const QString png = PicturePng("first.png", qRgb(100, 220, 100));
    Start({file});
    ImportUnplacedRaster(png);
    WaitFor("the import done", [](const ReadOut &r) { return r.DialogButton("Finish").has_value(); });
    AnswerDialog("Import another file");
    KeyboardTo("QFileDialog", "File &name");
    Key("Escape");
    const ReadOut done = WaitFor("the file dialog gone", [](const ReadOut &r) {
        return !r.DialogButton("Open").has_value() && r.DialogButton("Finish").has_value();
    });
    EXPECT_TRUE(done.DialogButton("Import another file").has_value());
    EXPECT_FALSE(done.DialogButton("Import").has_value());
    EXPECT_FALSE(done.DialogButton("Cancel").has_value());
    AnswerDialog("Finish");
    CloseCleaner();
    SaveDocument(file);
    EXPECT_EQ(SavedRasters(file).size(), 1u);
}

// "Import another file" with three pictures chosen at once: the dialog
// offers the batch, imports every file, counts them in its second line and
// ends with its caption naming the last file read; Finish keeps them all.
TEST_F(DrawingRasterPointImports, AnotherFileChoosingABatchImportsEveryFile)
{
    const QString file = MetreDocument("batch.mpd");
    const QString png = PicturePng("first.png", qRgb(100, 220, 100));
    QStringList batch;
    for (const char *name : {"second.png", "third.png", "fourth.png"})
        batch << PicturePng(name, qRgb(220, 100, 100));
    Start({file});
    ImportUnplacedRaster(png);
    WaitFor("the import done", [](const ReadOut &r) { return r.DialogButton("Finish").has_value(); });
    AnswerDialog("Import another file");
    // The file dialog opens in the first picture's folder; several names
    // are typed quoted, as the dialog lists a choice of several.
    QString names;
    for (const QString &path : batch)
        names += (names.isEmpty() ? "\"" : " \"") + QFileInfo(path).fileName() + "\"";
    TypeIntoFileDialog("File &name", names);
    WaitForDialog("Import batch files ...");
    AnswerDialog("Import");
    const std::vector<ReadOut::Dialog> shown = WaitForDialog("Imported 3 of 3 files.").Dialogs();
    const auto importDialog = std::find_if(shown.begin(), shown.end(), [](const ReadOut::Dialog &d) {
        return d.text.contains("Imported 3 of 3 files.");
    });
    ASSERT_NE(importDialog, shown.end());
    EXPECT_EQ(importDialog->title, "Import " + batch.back());
    AnswerDialog("Finish");
    CloseCleaner();
    SaveDocument(file);
    EXPECT_EQ(SavedRasters(file).size(), 4u);
}

} // namespace
