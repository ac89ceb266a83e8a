// The land-parcel import on a map of the real control, with the zip server
// registered as the editor registers it: identifiers from NGC, PARCEL_ID
// or numbered, areas from the table or the parcels' own square metres,
// null shapes, holes and two-ring parcels, one undo step; hostile and
// damaged archives stop the import with their reason and change nothing,
// in the map or beside the unpack folder.
#include "exchange_fixture.h"
#include "exchange_map_test.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/parcel_forms.h"
#include "editor/exchange/parcel_import.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/shell_routines.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <map>

namespace {

constexpr int32_t kOSGB = 61;
constexpr int32_t kAcres = 30;

const std::string &Deliveries()
{
    // Removed with the program's statics at its exit.
    static QTemporaryDir dir;
    static const std::string path = [] {
        RunTool({"python3", std::string(MAP_TEST_DATA_DIR) + "/parcels/make_parcels.py",
                 dir.path().toStdString()});
        return dir.path().toStdString();
    }();
    return path;
}

class ParcelImport : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(ZipServer("DllRegisterServer"), S_OK);
        map->SetGridSystem(kOSGB);
        model.UnpackFolder = work.filePath("Unzip").toStdString();
        WriteFile(work.filePath("beside.txt").toStdString(), "kept");
    }

    // Parcels by identifier: kind and area label.
    std::map<std::string, std::pair<int32_t, std::string>> Parcels() const
    {
        std::map<std::string, std::pair<int32_t, std::string>> found;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (!o.PrimaryID().empty() && o.ObjectType() != otText)
                found[o.PrimaryID()] = {o.ObjectType(), o.SecondaryID()};
        return found;
    }
    void ExpectUnpackFolderGoneAndNeighbourKept()
    {
        EXPECT_FALSE(QDir(QString::fromStdString(model.UnpackFolder)).exists());
        EXPECT_EQ(ReadFile(work.filePath("beside.txt").toStdString()), "kept");
    }

    QTemporaryDir work;
    TRPAImportModel model;
};

using P = std::pair<int32_t, std::string>;

// A square of side metres with its lower-left corner at (x, y) metres, in
// centimetres, running clockwise or the other way.
TPoly Square(int32_t x, int32_t y, int32_t side, bool clockwise)
{
    TPoly ring(true);
    const int32_t x0 = x * 100, y0 = y * 100, s = side * 100;
    const int32_t xs[] = {x0, x0, x0 + s, x0 + s}, ys[] = {y0, y0 + s, y0 + s, y0};
    for (int i = 0; i < 4; ++i) {
        const int k = clockwise ? i : 3 - i;
        ring.AddXY(xs[k], ys[k]);
    }
    return ring;
}

// A parcel's hectares, for a table that gives none, are those of the drawn
// parcel: a hole takes its area away and a second part adds its own,
// whichever way each ring runs.
TEST(ParcelArea, HolesTakeAwayAndPartsAddWhateverTheirRingsDirection)
{
    const struct {
        const char *what;
        std::vector<TPoly> rings;
        double hectares;
    } cases[] = {
        {"one ring", {Square(0, 0, 100, true)}, 1.0},
        {"one ring running backwards", {Square(0, 0, 100, false)}, 1.0},
        {"a hole the other way", {Square(0, 0, 100, true), Square(25, 25, 50, false)}, 0.75},
        {"a hole the same way", {Square(0, 0, 100, true), Square(25, 25, 50, true)}, 0.75},
        {"a hole given first", {Square(25, 25, 50, true), Square(0, 0, 100, true)}, 0.75},
        {"two parts the same way", {Square(0, 0, 100, true), Square(200, 0, 100, true)}, 2.0},
        {"two parts either way", {Square(0, 0, 100, true), Square(200, 0, 100, false)}, 2.0},
        {"an island in a hole",
         {Square(0, 0, 100, true), Square(10, 10, 80, true), Square(30, 30, 40, true)},
         1.0 - 0.64 + 0.16},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TRPAImportModel::Hectares(c.rings), c.hectares, 1e-9) << c.what;
}

TEST_P(ParcelImport, ZippedNGCDeliveryIsOneStepWithItsLabels)
{
    MessageRecorder answers(IDNO);
    const State before = Now();
    ASSERT_TRUE(model.Run(*map, Deliveries() + "/ngc.zip")) << model.Status;
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    EXPECT_EQ(model.Status, "3 field boundaries have been added to the map.");
    // The report below the status names the null shape left out.
    EXPECT_TRUE(model.LastReportWorthShowing);
    EXPECT_NE(model.LastReport.find(": 3 objects.\r\rLeft out or cut short:\r  1 null shape: "
                                    "records without a shape."),
              std::string::npos)
        << model.LastReport;
    EXPECT_TRUE(model.IdentifiersFromNGC);
    // The NGC's last four characters; the null shape stands for no parcel
    // and the parcel after it keeps its own labels.
    const std::map<std::string, P> want = {
        {"5678", {otPolygon, "1.00ha"}}, {"0001", {otPolygon, "2.50ha"}}, {"0002", {otGroup, "0.75ha"}}};
    EXPECT_EQ(Parcels(), want);
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(map->GetLayerByNumber(TRPAImportModel::kLayerBase + n).IsNone());
    EXPECT_EQ(map->GetLayerByNumber(TRPAImportModel::kLayerBase).Layer().Name(), "RPA Boundaries");
    // The parcels' layer is left active, not the labels' layers.
    EXPECT_EQ(map->GetActiveLayer().hObject(), map->GetLayerByNumber(TRPAImportModel::kLayerBase).hObject());
    EXPECT_EQ(map->NextUndoCode, TRPAImportModel::kUndoCode);
    ExpectUnpackFolderGoneAndNeighbourKept();

    // The holed parcel is one polygon of 3 ha.
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next())
        if (o.PrimaryID() == "0001" && o.ObjectType() == otPolygon) {
            EXPECT_NEAR(o.Area(), 3.0, 1e-9);
        }

    // A second import reuses the three layers.
    const int32_t layers = Now().layers;
    ASSERT_TRUE(model.Run(*map, Deliveries() + "/ngc.zip"));
    EXPECT_EQ(Now().layers, layers);

    map->SetCommand(mCmdUndo);
    map->SetCommand(mCmdUndo);
    int32_t shapes = 0;
    TMapEnumerator rest(map->Control().MapObjects());
    while (const IKrtObject o = rest.Next())
        shapes += !(o.ObjectType() == otText && o.Text().IsDerivedFromID());
    EXPECT_EQ(shapes, before.objects);
    EXPECT_EQ(Now().layers, before.layers);
}

TEST_P(ParcelImport, ParcelIdsAndNumberedParcelsWithHectaresWhateverTheUnits)
{
    MessageRecorder answers(IDNO);
    map->SetUnits(kAcres);
    bool imported = false;
    const std::vector<std::string> traced =
        TraceLinesOf([&] { imported = model.Run(*map, Deliveries() + "/parcel/parcels.shp"); });
    ASSERT_TRUE(imported) << model.Status;
    EXPECT_TRUE(HasLineEnding(traced, "ImportRPA.MakeLabels()"));
    EXPECT_FALSE(model.IdentifiersFromNGC);
    EXPECT_EQ(Parcels(),
              (std::map<std::string, P>{{"P-1", {otPolygon, "1.00ha"}}, {"P-2", {otPolygon, "3.00ha"}}}));

    TRPAImportModel numbered;
    numbered.UnpackFolder = work.filePath("Unzip2").toStdString();
    ASSERT_TRUE(numbered.Run(*map, Deliveries() + "/neither.zip")) << numbered.Status;
    auto parcels = Parcels();
    EXPECT_EQ(parcels["0001"], (P{otPolygon, "1.00ha"}));
    EXPECT_EQ(parcels["0002"], (P{otGroup, "2.00ha"}));
}

// A parcel of two corners, or a hole of two, is left out and reported; the
// other parcels come in with their labels.
TEST_P(ParcelImport, PartsOfTooFewCornersAreLeftOutAndTheRestImports)
{
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Run(*map, ShapeFixture("fewcorners.shp"))) << model.Status;
    EXPECT_TRUE(model.LastReportWorthShowing);
    EXPECT_NE(model.LastReport.find(": 2 objects."), std::string::npos) << model.LastReport;
    EXPECT_NE(model.LastReport.find("  2 lines or polygons of too few points: "), std::string::npos)
        << model.LastReport;
    const auto parcels = Parcels();
    EXPECT_EQ(parcels.size(), 2u);
    for (const auto &[id, parcel] : parcels)
        EXPECT_EQ(parcel.first, otPolygon) << id;
}

TEST_P(ParcelImport, RefusedDeliveriesSayWhyAndChangeNothing)
{
    struct Case {
        const char *file;
        const char *status;
    };
    const Case cases[] = {
        {"dotdot.zip", "../x.shp"},
        // The entry's name as the status shows it: its letters in
        // Windows-1252, not the archive's UTF-8 bytes.
        {"dotdot_letters.zip", "\"../Caf\xE9.shp\" would be written outside"},
        {"absolute.zip", "/x.shp"},
        {"link.zip", "link or a special file"},
        {"encrypted.zip", "encrypted"},
        {"badcrc.zip", "checksum"},
        {"huge.zip", "larger than the unpacking allows"},
        {"notzip.zip", "not a zip archive"},
        {"noshape.zip", "This file does not contain a shapefile."},
        {"good.zip", "This file does not contain a shapefile."},
    };
    for (const Case &c : cases) {
        MessageRecorder answers(IDNO);
        const State before = Now();
        EXPECT_FALSE(model.Run(*map, Deliveries() + "/" + c.file)) << c.file;
        EXPECT_EQ(model.Status.rfind("ERROR : ", 0), 0u) << c.file << ": " << model.Status;
        EXPECT_NE(model.Status.find(c.status), std::string::npos) << c.file << ": " << model.Status;
        EXPECT_EQ(Now(), before) << c.file;
        ExpectUnpackFolderGoneAndNeighbourKept();
        EXPECT_FALSE(QFileInfo::exists(work.filePath("x.shp"))) << c.file;
    }
    // A shapefile without its table.
    QTemporaryDir lone;
    QFile::copy(QString::fromStdString(Deliveries() + "/ngc/fields.shp"), lone.filePath("fields.shp"));
    EXPECT_FALSE(model.Run(*map, lone.filePath("fields.shp").toStdString()));
    EXPECT_EQ(model.Status, "ERROR : No data file (*.dbf) found for this file.");
}

TEST_P(ParcelImport, ADeliveryOfNoParcelsLeavesNoStepAndNoMark)
{
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Run(*map, Deliveries() + "/ngc.zip")) << model.Status;
    map->SetModified(false);
    // The three layers stand already: points draw nothing and change nothing.
    const State before = Now();
    answers.texts.clear();
    EXPECT_FALSE(model.Run(*map, Deliveries() + "/points/points.shp"));
    EXPECT_EQ(answers.texts, std::vector<std::string>{"This RPA file contains unexpected shapes."});
    EXPECT_EQ(model.Status, "No field boundaries have been added to the map.");
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(map->IsModified());
    // Undo takes the parcels away: no empty step stands before them.
    map->SetCommand(mCmdUndo);
    EXPECT_TRUE(Parcels().empty());
}

TEST_P(ParcelImport, AnIdentifierReportThatCannotBeWrittenIsTold)
{
    // A second delivery of the same parcels finds their identifiers taken:
    // the report is asked for, and its file's place holds a folder.
    {
        MessageRecorder no(IDNO);
        ASSERT_TRUE(model.Run(*map, Deliveries() + "/ngc.zip")) << model.Status;
    }
    // An earlier report is set aside and put back afterwards.
    const std::string reportFile = TIDLogger::ReportFileName();
    const QString report = QString::fromStdString(reportFile);
    const QString aside = work.filePath("earlier report.txt");
    const bool earlier = QFileInfo(report).isFile();
    ASSERT_TRUE(!earlier || QFile::rename(report, aside));
    ASSERT_FALSE(QFileInfo::exists(report));
    ASSERT_TRUE(QDir().mkpath(report));
    std::vector<ShellLaunch> launches;
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launches.push_back(l);
        return true;
    });
    MessageRecorder yes(IDYES);
    const bool imported = model.Run(*map, Deliveries() + "/ngc.zip");
    SetShellLaunchHook(old);
    QDir(report).removeRecursively();
    if (earlier)
        QFile::rename(aside, report);
    ASSERT_TRUE(imported) << model.Status;
    ASSERT_GE(yes.texts.size(), 2u);
    EXPECT_NE(yes.texts[yes.texts.size() - 2].find("Do you want to see a detailed report?"),
              std::string::npos);
    EXPECT_EQ(yes.texts.back().rfind("The report \"" + reportFile + "\" could not be written: ", 0), 0u)
        << yes.texts.back();
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(model.Status, "3 field boundaries have been added to the map.");
}

TEST_P(ParcelImport, WithoutTheZipServerOnlyShapefilesImport)
{
    ASSERT_EQ(ZipServer("DllUnregisterServer"), S_OK);
    MessageRecorder answers(IDNO);
    const State before = Now();
    EXPECT_FALSE(model.Run(*map, Deliveries() + "/ngc.zip"));
    EXPECT_EQ(model.Status,
              "ERROR : The Unzip DLL is not registered. Only shapefile (*.shp) files can be imported.");
    EXPECT_EQ(Now(), before);
    ASSERT_EQ(ZipServer("DllRegisterServer"), S_OK);
}

TEST_P(ParcelImport, TheDialogImportsWhenShown)
{
    MessageRecorder answers(IDNO);
    TfrmImportRPA form;
    form.Model.UnpackFolder = model.UnpackFolder;
    form.Map = map.get();
    form.FileName = Deliveries() + "/ngc.zip";
    form.FormActivate();
    EXPECT_EQ(form.lblStatus->text().toStdString(), "3 field boundaries have been added to the map.");
    EXPECT_FALSE(form.RunCleaner);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    form.accept();
    EXPECT_FALSE(form.isVisible());
}

TEST(ParcelRules, AreaTextsAndFolderRemoval)
{
    EXPECT_EQ(TRPAImportModel::AreaText("2.5e+00", 9), "2.50ha");
    EXPECT_EQ(TRPAImportModel::AreaText("", 1.234), "1.23ha");
    EXPECT_EQ(TRPAImportModel::AreaText("0.75", 9), "0.75ha");
    // An area worked out is written as one given in exponent form is: an
    // exact half of a hundredth goes to the even neighbour.
    const struct {
        const char *given;
        double hectares;
        const char *text;
    } halves[] = {
        {"1.125e+00", 1.125, "1.12ha"}, {"2.5625e+00", 2.5625, "2.56ha"}, {"0.375e+00", 0.375, "0.38ha"}};
    for (const auto &h : halves) {
        EXPECT_EQ(TRPAImportModel::AreaText(h.given, 9), h.text) << h.given;
        EXPECT_EQ(TRPAImportModel::AreaText("", h.hectares), h.text) << h.hectares;
    }
    for (const char *refused : {"", "/", "relative/Unzip"})
        EXPECT_FALSE(TRPAImportModel::RemoveFolder(refused)) << refused;
    // A link inside the folder goes; what it points at stays.
    QTemporaryDir dir;
    const QString folder = dir.filePath("Unzip");
    QDir().mkpath(folder + "/sub");
    WriteFile(dir.filePath("target.txt").toStdString(), "kept");
    QFile::link(dir.filePath("target.txt"), folder + "/sub/link.txt");
    QFile::link(dir.path(), folder + "/up");
    EXPECT_TRUE(TRPAImportModel::RemoveFolder(folder.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(ReadFile(dir.filePath("target.txt").toStdString()), "kept");
}

INSTANTIATE_TEST_SUITE_P(Controls, ParcelImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
