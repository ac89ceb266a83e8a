// A shapefile of 10^4 parcels imported as a user imports it: the table's
// sample alone read before the dialog shows, progress told per batch of
// records, the trace log written per operation (not per object) and the
// event loop run per batch, the shapes as GDAL's ogrinfo
// reads them, and a Cancel, from the model or from the dialog's button,
// that leaves the map as it was. The file is made at run time by
// tests/data/shapefile/make_parcels.py and ogr2ogr.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/shp_forms.h"
#include "editor/exchange/shp_import.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/tracer_form.h"

#include <QPushButton>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace {

constexpr int kParcels = 10000;

// The parcels' set, made once per program in a folder of its own; empty
// when python3 or ogr2ogr is missing or failed.
const std::string &ParcelsFile()
{
    static QTemporaryDir dir;
    static const std::string file = [] {
        const std::string csv = dir.path().toStdString() + "/parcels.csv";
        const std::string shp = dir.path().toStdString() + "/parcels.shp";
        const std::string script = std::string(MAP_TEST_DATA_DIR) + "/shapefile/make_parcels.py";
        if (RunTool({"python3", script, std::to_string(kParcels), csv}).rfind("<", 0) == 0)
            return std::string();
        if (RunTool({"ogr2ogr", "-f", "ESRI Shapefile", "-oo", "KEEP_GEOM_COLUMNS=NO", shp, csv})
                .rfind("<", 0) == 0)
            return std::string();
        return shp;
    }();
    return file;
}

// The outer ring's vertices of feature fid as ogrinfo reads them, in map
// units and without the closing vertex, sorted.
std::vector<std::pair<int32_t, int32_t>> OgrOuterRing(const std::string &file, int fid)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    std::istringstream lines(RunTool({"ogrinfo", "-ro", "-al", "-fid", std::to_string(fid), file}));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find("POLYGON ((");
        if (open == std::string::npos)
            continue;
        const char *p = line.data() + open + 10;
        const char *end = line.data() + line.find(')', open);
        while (p < end) {
            double x = 0, y = 0;
            auto rx = std::from_chars(p, end, x);
            if (rx.ec != std::errc() || *rx.ptr != ' ')
                return {};
            auto ry = std::from_chars(rx.ptr + 1, end, y);
            if (ry.ec != std::errc())
                return {};
            points.emplace_back(int32_t(std::lround(x * 100)), int32_t(std::lround(y * 100)));
            p = ry.ptr + (ry.ptr < end && *ry.ptr == ',' ? 1 : 0);
        }
        break;
    }
    if (points.size() > 1 && points.front() == points.back())
        points.pop_back();
    std::sort(points.begin(), points.end());
    return points;
}

class ShpLargeImport : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        if (ParcelsFile().empty())
            GTEST_SKIP() << "python3 or GDAL's ogr2ogr is missing";
        map->SetGridSystem(61);
    }

    // The polygons of the map.
    int Polygons() const
    {
        int count = 0;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            count += o.ObjectType() == otPolygon;
        return count;
    }
};

// The parcels come in as one undo step: progress is told per batch, the
// trace log gets the import's own lines and the event loop runs once per
// batch (not at every object's trace lines), and every parcel is there
// with the vertices GDAL reads.
TEST_P(ShpLargeImport, ParcelsComeInWithProgressPerBatchAndTraceLinesPerOperation)
{
    MessageRecorder answers(IDNO);
    QTemporaryDir logDir;
    Global().StartLog(logDir.path().toStdString() + "/");
    int pumps = 0;
    Global().Tracer()->Model().SetMessagePump([&pumps] { ++pumps; });
    const State before = Now();

    TShpImportModel model;
    std::vector<std::pair<int, int>> told;
    model.OnProgress = [&told](int done, int total) {
        told.emplace_back(done, total);
        return true;
    };
    model.Activate(ParcelsFile());
    // Before the dialog shows, the table's sample alone is read, not its
    // 10^4 rows.
    EXPECT_EQ(model.Table.RowCount(), 2);
    using Sample = std::vector<std::array<std::string, 3>>;
    EXPECT_EQ(model.Sample(), (Sample{{"Serial", "00000", "00001"}, {"Name", "Parcel 0", "Parcel 1"}}));
    TShpImportOptions options;
    options.IdentColumn = 0; // Serial
    const size_t linesBefore = Global().Tracer()->Model().Lines().size();
    const int pumpsBefore = pumps;
    const bool imported = model.Import(*map, options);
    const size_t lines = Global().Tracer()->Model().Lines().size() - linesBefore;
    const int pumped = pumps - pumpsBefore;
    Global().StopLog();
    ASSERT_TRUE(imported) << model.LastReport;

    // Progress: after each batch, rising, and the whole at the end.
    const int batches = kParcels / TShpImportModel::kProgressBatch;
    ASSERT_EQ(told.size(), size_t(batches));
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i], std::pair(int((i + 1) * TShpImportModel::kProgressBatch), kParcels)) << i;
    // A few dozen lines and pumps for the whole import, not several per
    // object (there are 10^4).
    EXPECT_LT(lines, 60u);
    EXPECT_LT(pumped, 60);

    // One step: the parcels' layers and every parcel with its identifier.
    EXPECT_EQ(Now().layers, before.layers + 2);
    EXPECT_EQ(map->NextUndoCode, TShpImportModel::kUndoCode);
    const std::vector<std::string> names = LayerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "parcels"), names.end());
    EXPECT_EQ(Polygons(), kParcels);
    auto objects = ById();
    ASSERT_EQ(objects.size(), size_t(kParcels));
    // Parcels without a hole have the outer ring GDAL reads, vertex for
    // vertex (every tenth parcel has a hole joined to its ring).
    for (int fid : {1, 2, 4321, 9999}) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%05d", fid);
        ASSERT_EQ(objects.count(serial), 1u) << serial;
        const IKrtObject o = objects[serial];
        EXPECT_EQ(o.ObjectType(), otPolygon) << serial;
        TPoly poly;
        FromKrtPoly(poly, o.Poly());
        std::vector<std::pair<int32_t, int32_t>> ours;
        for (int k = 0; k < poly.Count(); ++k)
            ours.emplace_back(poly.Get(k).x, poly.Get(k).y);
        std::sort(ours.begin(), ours.end());
        const auto reference = OgrOuterRing(ParcelsFile(), fid);
        ASSERT_GE(reference.size(), 4u) << serial;
        EXPECT_EQ(ours, reference) << serial;
    }
}

// Cancelled after its first batch, in its middle or at its last batch: the
// map keeps its objects, layers and undo history as they were. Each a test
// of its own, so that they run side by side.
class ShpCancelledImport : public ShpLargeImport {
protected:
    void CancelAt(int cancelAt, bool newLayer)
    {
        MessageRecorder answers(IDNO);
        map->SetModified(false);
        const State before = Now();
        const std::vector<std::string> layersBefore = LayerNames();
        TShpImportModel model;
        int calls = 0;
        model.OnProgress = [&](int done, int) {
            ++calls;
            return done < cancelAt;
        };
        model.Activate(ParcelsFile());
        TShpImportOptions options;
        options.NewLayer = newLayer;
        options.FirstAutoID = "A1";
        EXPECT_FALSE(model.Import(*map, options));
        EXPECT_TRUE(model.Cancelled());
        EXPECT_EQ(calls, cancelAt / TShpImportModel::kProgressBatch) << "it stops at once";
        const State after = Now();
        EXPECT_EQ(after.objects, before.objects);
        EXPECT_EQ(after.layers, before.layers);
        EXPECT_EQ(after.undo, before.undo);
        EXPECT_EQ(LayerNames(), layersBefore);
        EXPECT_TRUE(ById().empty());
        EXPECT_EQ(Polygons(), 0);
        // Nothing is left to save: closing the map does not ask.
        EXPECT_FALSE(map->IsModified());
    }
};

TEST_P(ShpCancelledImport, AfterItsFirstBatchLeavesTheMapAsItWas)
{
    CancelAt(TShpImportModel::kProgressBatch, true);
}

TEST_P(ShpCancelledImport, InItsMiddleLeavesTheMapAsItWas) { CancelAt(kParcels / 2, true); }

TEST_P(ShpCancelledImport, IntoTheCurrentLayerAtItsLastBatchLeavesTheMapAsItWas)
{
    CancelAt(kParcels - TShpImportModel::kProgressBatch, false);
}

// The dialog: its progress bar shows while the shapes are drawn, and its
// Cancel button then stops the import instead of closing the dialog at
// once; the dialog ends rejected, asks for no cleaning, and the map is as
// it was. Afterwards the same dialog imports the whole file.
TEST_P(ShpLargeImport, TheDialogsCancelStopsARunningImport)
{
    MessageRecorder answers(IDNO);
    const State before = Now();
    TfrmImportSHP form;
    form.Map = map.get();
    form.FileName = ParcelsFile();
    form.FormActivate();
    const auto step = form.Model.OnProgress;
    std::vector<int> shown;
    bool visible = true;
    form.Model.OnProgress = [&](int done, int total) {
        shown.push_back(form.Progress->value());
        visible = visible && form.Progress->isVisibleTo(&form);
        if (done == 3 * TShpImportModel::kProgressBatch)
            form.CancelButton->click();
        return step(done, total);
    };
    form.ImportClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.RunCleaner);
    EXPECT_TRUE(visible);
    // The bar stood at each batch before it: 0 when the first was told.
    EXPECT_EQ(shown,
              (std::vector<int>{0, TShpImportModel::kProgressBatch, 2 * TShpImportModel::kProgressBatch}));
    EXPECT_FALSE(form.Progress->isVisibleTo(&form));
    // The step taken back is left to redo.
    const State after = Now();
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(after.undo, before.undo);
    EXPECT_EQ(Polygons(), 0);

    form.Model.OnProgress = step;
    form.FormActivate();
    form.ImportClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.RunCleaner);
    EXPECT_EQ(Polygons(), kParcels);
}

INSTANTIATE_TEST_SUITE_P(Controls, ShpLargeImport, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, ShpCancelledImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
