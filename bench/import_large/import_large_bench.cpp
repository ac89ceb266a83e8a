// The shapefile import of 10^5 parcels (polygons of 4 to 16 vertices, every
// tenth with a hole, and a table of two columns) into a map of the real
// control through the import dialog, as the File menu runs it: the
// dialog's activation (the table's sample), then its Import with the
// dialog's first choices (a new layer, no identifiers), which draws every
// shape in one undo step with the progress bar moving; against
// GDAL's ogr2ogr (its library function, GDALVectorTranslate) converting the
// same file into another shapefile. The two run side by side in each round
// and the ratio is the median of the rounds' ratios of wall time; the
// import is taken back by Undo outside the timed part. Outside the timed
// part the map is compared with what GDAL reads from the file: the number
// of polygons on the new layer, and the outer rings of a few parcels
// without a hole vertex for vertex. Target: the import takes at most 3
// times ogr2ogr's conversion.
// The file is made once by tests/data/shapefile/make_parcels.py and ogr2ogr.
// Run: build/<config>/bench/import_large/import_large (IMPORT_BENCH_COUNT
// sets another number of parcels).
#include "bench/support/bench_check.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_timing.h"
#include "editor/exchange/shp_forms.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kParcels =
    std::getenv("IMPORT_BENCH_COUNT") ? std::atoi(std::getenv("IMPORT_BENCH_COUNT")) : 100000;

double g_ratio = 0;

// A program run to its end; false when it failed.
bool RunProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program.toLocal8Bit().constData(),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The parcels' file, made once; empty when it could not be made.
std::string MakeParcels(const QString &folder)
{
    const QString csv = folder + "/parcels.csv";
    const QString shp = folder + "/parcels.shp";
    if (!RunProgram("python3", {QString(MAP_TEST_DATA_DIR) + "/shapefile/make_parcels.py",
                                QString::number(kParcels), csv}) ||
        !RunProgram("ogr2ogr", {"-f", "ESRI Shapefile", "-oo", "KEEP_GEOM_COLUMNS=NO", shp, csv}))
        return {};
    return shp.toStdString();
}

// ogr2ogr's conversion of the file into another shapefile.
bool Ogr2ogr(const std::string &from, const std::string &to)
{
    GDALDatasetH source =
        GDALOpenEx(from.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!source)
        return false;
    char *argv[] = {const_cast<char *>("-f"), const_cast<char *>("ESRI Shapefile"), nullptr};
    GDALVectorTranslateOptions *options = GDALVectorTranslateOptionsNew(argv, nullptr);
    int failed = 0;
    GDALDatasetH written = GDALVectorTranslate(to.c_str(), nullptr, 1, &source, options, &failed);
    GDALVectorTranslateOptionsFree(options);
    const bool ok = written && !failed;
    if (written)
        GDALClose(written);
    GDALClose(source);
    return ok;
}

using Ring = std::vector<std::pair<int32_t, int32_t>>;

// What GDAL reads from the file: the number of features and the sorted
// outer ring (map units, without the closing vertex) of each feature asked
// for.
struct GdalReading {
    int64_t features = -1;
    std::vector<Ring> rings;
};

GdalReading ReadWithGdal(const std::string &file, const std::vector<int> &fids)
{
    GdalReading reading;
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return reading;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    reading.features = OGR_L_GetFeatureCount(layer, TRUE);
    for (int fid : fids) {
        Ring ring;
        if (OGRFeatureH feature = OGR_L_GetFeature(layer, fid)) {
            OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
            OGRGeometryH outer = polygon ? OGR_G_GetGeometryRef(polygon, 0) : nullptr;
            for (int k = 0; outer && k + 1 < OGR_G_GetPointCount(outer); ++k)
                ring.emplace_back(int32_t(std::lround(OGR_G_GetX(outer, k) * 100)),
                                  int32_t(std::lround(OGR_G_GetY(outer, k) * 100)));
            OGR_F_Destroy(feature);
        }
        std::sort(ring.begin(), ring.end());
        reading.rings.push_back(std::move(ring));
    }
    GDALClose(ds);
    return reading;
}

struct Fixture : BenchEditorMap {
    QTemporaryDir folder;
    std::string file;
    std::unique_ptr<TfrmImportSHP> form;

    Fixture() : BenchEditorMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        map->SetGridSystem(61);
        file = MakeParcels(folder.path());
        form = std::make_unique<TfrmImportSHP>();
        form->Map = map.get();
        form->FileName = file;
    }
    ~Fixture()
    {
        form.reset();
        map.reset();
    }

    // The polygons on the layer "parcels" and the sorted vertices of the
    // parcels of those record numbers (each record draws one polygon, in
    // record order).
    std::pair<int64_t, std::vector<Ring>> Imported(const std::vector<int> &fids) const
    {
        int64_t polygons = 0;
        std::vector<Ring> rings(fids.size());
        int32_t parcels = 0;
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            if (l.Layer().Name() == "parcels")
                parcels = l.hObject();
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next()) {
            if (o.ObjectType() != otPolygon || o.hLayer() != parcels)
                continue;
            const int64_t record = polygons++;
            for (size_t i = 0; i < fids.size(); ++i) {
                if (fids[i] != record)
                    continue;
                TPoly poly;
                FromKrtPoly(poly, o.Poly());
                for (int k = 0; k < poly.Count(); ++k)
                    rings[i].emplace_back(poly.Get(k).x, poly.Get(k).y);
                std::sort(rings[i].begin(), rings[i].end());
            }
        }
        return {polygons, rings};
    }
};

std::unique_ptr<Fixture> g_fixture;

void BM_ImportOverOgr2ogr(benchmark::State &state)
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    Fixture &f = *g_fixture;
    if (!f.registered || f.file.empty()) {
        state.SkipWithError("no map control or no file");
        return;
    }
    std::vector<double> ours, reference, activation;
    bool imported = true;
    int round = 0;
    std::pair<int64_t, std::vector<Ring>> result;
    const std::vector<int> fids = {1, 2, kParcels / 2 + 1, kParcels - 1};
    for (auto _ : state) {
        const std::string converted =
            f.folder.path().toStdString() + "/ogr" + std::to_string(round++) + ".shp";
        bool conversionOk = false;
        reference.push_back(SecondsOf([&] { conversionOk = Ogr2ogr(f.file, converted); }));
        CheckResult(&state, "import", "ogr2ogr failed", conversionOk ? 0 : 1, 0);
        ours.push_back(SecondsOf([&] {
            activation.push_back(SecondsOf([&] { f.form->FormActivate(); }));
            f.form->ImportClick();
        }));
        state.SetIterationTime(ours.back());
        state.PauseTiming();
        imported = imported && f.form->result() == QDialog::Accepted;
        if (round == 1)
            result = f.Imported(fids);
        f.map->RunCommand(mCmdUndo);
        state.ResumeTiming();
    }
    const GdalReading gdal = ReadWithGdal(f.file, fids);
    CheckResult(&state, "import", "imports refused", imported ? 0 : 1, 0);
    CheckResult(&state, "import", "features", double(gdal.features), kParcels);
    CheckResult(&state, "import", "polygons", double(result.first), double(gdal.features));
    for (size_t i = 0; i < fids.size(); ++i) {
        const std::string what = "parcel " + std::to_string(fids[i]);
        CheckResult(&state, "import", what + " vertices", double(result.second[i].size()),
                    double(gdal.rings[i].size()));
        CheckResult(&state, "import", what + " vertices that differ from GDAL's",
                    result.second[i] == gdal.rings[i] && !gdal.rings[i].empty() ? 0 : 1, 0);
    }
    std::printf("%d parcels: import %.0f ms (of which the dialog's activation %.0f ms), ogr2ogr %.0f ms "
                "(medians of wall time over %zu rounds)\n",
                kParcels, 1e3 * MedianOf(ours), 1e3 * MedianOf(activation), 1e3 * MedianOf(reference),
                ours.size());
    g_ratio = MedianRatioOf(ours, reference);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    GDALAllRegister();
    RunTimedByHand(argc, argv, 3, {{"BM_ImportOverOgr2ogr", BM_ImportOverOgr2ogr}});
    if (ResultsMatched({"import"}) && g_ratio > 0)
        std::printf("import of %d parcels / ogr2ogr: %.3f by wall time (target at most 3)\n", kParcels,
                    g_ratio);
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
