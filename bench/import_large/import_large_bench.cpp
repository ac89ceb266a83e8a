// The shapefile import of 10^5 parcels (polygons of 4 to 16 vertices, every
// tenth with a hole, and a table of two columns) into a map of the real
// control through the import dialog, as the File menu runs it: the
// dialog's activation (the table's sample), then its Import with the
// dialog's first choices (a new layer, no identifiers), which draws every
// shape in one undo step with the progress bar moving; against GDAL's
// ogr2ogr (its library function, GDALVectorTranslate) converting the same
// file into another shapefile. The two alternate round by round, timed by
// the wall clock (what the user waits); the import is taken back by Undo
// before each run of ours, outside the clock. Checked before the ratio
// (import_large_checks.h): the map holds as many parcels and holes as OGR
// reads from ogr2ogr's conversion, the same sum of areas and the same
// rings point for point (a hash of each ring's points in order). Target:
// at most 3 times ogr2ogr's time. Beside the table: the peak memory of one
// import and of one conversion above the start of each, each measured in a
// process of its own (bench_memory.h) on the same file.
// The file is made once by tests/data/shapefile/make_parcels.py and ogr2ogr.
// Run: build/<config>/bench/import_large/import_large [--rounds=N]
// (IMPORT_BENCH_COUNT sets another number of parcels).
#include "bench/import_large/import_large_checks.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_memory.h"
#include "editor/exchange/shp_forms.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const int kParcels =
    std::getenv("IMPORT_BENCH_COUNT") ? std::atoi(std::getenv("IMPORT_BENCH_COUNT")) : 100000;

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

// What OGR reads from a file of parcels: every feature's rings in map
// units (the metres of the file times 100, rounded) and its area.
import_large_bench::Parcels ReadWithOgr(const std::string &file)
{
    import_large_bench::Parcels parcels;
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return parcels;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
        if (polygon && wkbFlatten(OGR_G_GetGeometryType(polygon)) == wkbPolygon) {
            ++parcels.polygons;
            parcels.area += OGR_G_Area(polygon);
            for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
                std::vector<int32_t> xy;
                for (int k = 0; k < OGR_G_GetPointCount(ring); ++k) {
                    xy.push_back(int32_t(std::lround(OGR_G_GetX(ring, k) * 100)));
                    xy.push_back(int32_t(std::lround(OGR_G_GetY(ring, k) * 100)));
                }
                parcels.AddRing(std::move(xy), r > 0);
            }
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return parcels;
}

struct Fixture : BenchEditorMap {
    QTemporaryDir folder;
    std::string file;
    std::unique_ptr<TfrmImportSHP> form;

    // The file given, or one made in the fixture's folder.
    explicit Fixture(const std::string &given = {}) : BenchEditorMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        map->SetGridSystem(61);
        file = given.empty() ? MakeParcels(folder.path()) : given;
        form = std::make_unique<TfrmImportSHP>();
        form->Map = map.get();
        form->FileName = file;
    }
    ~Fixture()
    {
        form.reset();
        map.reset();
    }

    // Every polygon of the map (it holds nothing else), its holes taken
    // out of the ring they were joined into.
    import_large_bench::Parcels Imported() const
    {
        import_large_bench::Parcels parcels;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next()) {
            if (o.ObjectType() != otPolygon)
                continue;
            ++parcels.polygons;
            TPoly poly;
            FromKrtPoly(poly, o.Poly());
            const auto ringOf = [](const TPoly &ring) {
                std::vector<int32_t> xy;
                for (int k = 0; k < ring.Count(); ++k) {
                    xy.push_back(ring.Get(k).x);
                    xy.push_back(ring.Get(k).y);
                }
                return xy;
            };
            while (const std::optional<TPoly> hole = poly.SplitHole()) {
                std::vector<int32_t> xy = ringOf(*hole);
                parcels.area -= import_large_bench::RingArea(xy);
                parcels.AddRing(std::move(xy), true);
            }
            std::vector<int32_t> xy = ringOf(poly);
            parcels.area += import_large_bench::RingArea(xy);
            parcels.AddRing(std::move(xy), false);
        }
        return parcels;
    }
};

// The child of a peak measure: one import of the file through the dialog,
// or one conversion of it by ogr2ogr into the folder.
int PeakChild(const std::string &side, const std::string &file)
{
    Fixture f(file);
    if (!f.registered)
        return 1;
    if (side == "import")
        return bench::PrintPeakRise([&] {
            f.form->FormActivate();
            f.form->ImportClick();
            return f.form->result() == QDialog::Accepted;
        });
    const std::string to = f.folder.path().toStdString() + "/ogr";
    QDir().mkpath(QString::fromStdString(to));
    return bench::PrintPeakRise([&] { return Ogr2ogr(file, to + "/parcels.shp"); });
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    GDALAllRegister();
    if (argc == 4 && std::string_view(argv[1]) == "--peak-of")
        return PeakChild(argv[2], argv[3]);
    bench::Harness harness("import_large: the import's wall time / ogr2ogr's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = std::to_string(kParcels) + " parcels: import through the dialog / ogr2ogr";
    std::string peakLine;
    if (!harness.Wanted(name))
        return harness.Finish();
    {
        Fixture f;
        if (!f.registered || f.file.empty()) {
            harness.Fail(name, "no map control or no file");
        } else {
            const QString converted = f.folder.path() + "/ogr";
            const std::string convertedFile = converted.toStdString() + "/parcels.shp";
            bool imported = false, accepted = true, conversionOk = true;
            bench::Case c{name,
                          [&] {
                              f.form->FormActivate();
                              f.form->ImportClick();
                              imported = true;
                              accepted = f.form->result() == QDialog::Accepted && accepted;
                          },
                          [&] { conversionOk = Ogr2ogr(f.file, convertedFile) && conversionOk; },
                          [&] {
                              if (!conversionOk)
                                  return bench::Verdict{false, "ogr2ogr failed"};
                              return import_large_bench::CheckImport(f.Imported(), ReadWithOgr(convertedFile),
                                                                     kParcels, accepted);
                          },
                          0,
                          bench::Clock::Wall};
            // The import is taken back, and the conversion's folder made
            // afresh, before each run of its side.
            c.prepareOurs = [&] {
                if (imported)
                    f.map->RunCommand(mCmdUndo);
                imported = false;
            };
            c.prepareReference = [&] {
                QDir(converted).removeRecursively();
                QDir().mkpath(converted);
            };
            c.minRunSeconds = 0;
            c.rounds = 5; // a run of each side takes seconds
            c.target = 3;
            harness.Run(c);
            const std::string self = bench::SelfProgram();
            peakLine =
                bench::PeakLine("one import", bench::ChildPeakRiseKiB({self, "--peak-of", "import", f.file}),
                                "ogr2ogr", bench::ChildPeakRiseKiB({self, "--peak-of", "ogr2ogr", f.file}));
        }
    } // the map goes before the application object
    const int status = harness.Finish();
    if (!peakLine.empty())
        std::printf("%s\n", peakLine.c_str());
    return status;
}
