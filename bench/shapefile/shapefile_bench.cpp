// The shapefile readers and writers against GDAL's C API on the same set:
// 10^5 polygons of 4 to 64 vertices with four columns of values.
// - read: every part as a poly of map units and every value of the table,
//   against GDAL reading every ring's points and every field as text; both
//   must give the same number of vertices, the same sum of coordinates and
//   the same values; ratio ours / GDAL, target at most 1.0;
// - write: the .shp, .shx and .dbf of the polygons, against GDAL writing
//   the same features; both sets must read back alike (vertices, sum of
//   coordinates, values); ratio ours / GDAL, target at most 1.0.
#include "bench/support/bench_check.h"
#include "bench/support/bench_times.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"
#include "editor/shell/geometry/poly.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 100000;

struct Feature {
    std::vector<TShpCoord> ring; // closed: the first point again at the end
    std::string values[4];
};

// Rings round random centres in a national grid's extent, clockwise, with
// coordinates of whole centimetres, and their four values.
const std::vector<Feature> &Features()
{
    static const std::vector<Feature> features = [] {
        std::mt19937 random(46);
        std::uniform_int_distribution<int> vertices(4, 64), centre(100000, 600000), radius(20, 400);
        std::vector<Feature> out(kPolygons);
        for (int i = 0; i < kPolygons; ++i) {
            Feature &f = out[size_t(i)];
            const int n = vertices(random);
            const double cx = centre(random), cy = centre(random) + 100000, r = radius(random);
            for (int k = 0; k < n; ++k) {
                const double a = -2 * M_PI * k / n;
                f.ring.push_back({std::round((cx + r * std::cos(a)) * 100) / 100,
                                  std::round((cy + r * std::sin(a)) * 100) / 100});
            }
            f.ring.push_back(f.ring.front());
            char serial[16];
            std::snprintf(serial, sizeof serial, "%05d", i);
            f.values[0] = serial;
            f.values[1] = "P" + std::to_string(i % 977);
            f.values[2] = "Parcel " + std::to_string(i * 7 % 1000);
            f.values[3] = std::to_string(n);
        }
        return out;
    }();
    return features;
}

const char *const kFields[4] = {"Serial", "Ident", "Descr", "Symbol"};

// What a reading gave: vertices (without closing ones), the sum of all
// coordinates in metres and a running check of every value.
struct Totals {
    double vertices = 0;
    double sum = 0;
    double values = 0;
    double valueLength = 0;
};

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::string PathOf(const std::string &name)
{
    return Folder().filePath(QString::fromStdString(name)).toStdString();
}

// --- Writing ---

void WriteOurs(const std::string &name)
{
    TShpFile shp;
    for (const Feature &f : Features()) {
        TShpCoords part;
        part.Items = f.ring;
        shp.AddRecord(5, std::move(part));
    }
    shp.SaveToFile(name);
    shp.WriteIndex();
    TdBaseTable table;
    table.FileName = name.substr(0, name.size() - 4) + ".dbf";
    for (int c = 0; c < 4; ++c) {
        TdBaseField &field = table.AddField(kFields[c]);
        field.Values.reserve(Features().size());
        for (const Feature &f : Features())
            field.Values.push_back(f.values[c]);
    }
    table.Save();
}

void WriteGdal(const std::string &name)
{
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH ds = GDALCreate(driver, name.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "set", nullptr, wkbPolygon, nullptr);
    for (int c = 0; c < 4; ++c) {
        OGRFieldDefnH field = OGR_Fld_Create(kFields[c], OFTString);
        OGR_Fld_SetWidth(field, c == 2 ? 12 : 5);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (const Feature &f : Features()) {
        OGRFeatureH feature = OGR_F_Create(defn);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        OGR_G_SetPointCount(ring, int(f.ring.size()));
        for (size_t k = 0; k < f.ring.size(); ++k)
            OGR_G_SetPoint_2D(ring, int(k), f.ring[k].x, f.ring[k].y);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        for (int c = 0; c < 4; ++c)
            OGR_F_SetFieldString(feature, c, f.values[c].c_str());
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::fprintf(stderr, "GDAL refused a feature\n");
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
}

// --- Reading ---

Totals ReadOurs(const std::string &name)
{
    Totals t;
    TShpFile shp;
    shp.GridId = 0; // metres of no particular grid
    shp.LoadFromFile(name);
    TPoly poly;
    for (int i = 0; i < shp.Count(); ++i) {
        const TShpRec &rec = *shp.GetRecord(i);
        for (int k = 0; k < rec.PartCount(); ++k) {
            rec.GetPoly(k, poly);
            t.vertices += poly.Count();
            for (int v = 0; v < poly.Count(); ++v)
                t.sum += (poly.Get(v).x + poly.Get(v).y) / 100.0;
        }
    }
    TdBaseTable table;
    table.FileName = name.substr(0, name.size() - 4) + ".dbf";
    table.Load(false);
    for (int c = 0; c < table.FieldCount(); ++c)
        for (const std::string &v : table.Field(c)->Values) {
            ++t.values;
            t.valueLength += double(v.size());
        }
    return t;
}

Totals ReadGdal(const std::string &name)
{
    Totals t;
    GDALDatasetH ds = GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return t;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    const int fields = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
    std::vector<double> xs, ys;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        for (int r = 0; geometry && r < OGR_G_GetGeometryCount(geometry); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, r);
            const int n = OGR_G_GetPointCount(ring);
            xs.resize(size_t(n));
            ys.resize(size_t(n));
            OGR_G_GetPoints(ring, xs.data(), sizeof(double), ys.data(), sizeof(double), nullptr, 0);
            // The closing vertex repeats the first, as a poly leaves it out.
            for (int k = 0; k + 1 < n; ++k) {
                ++t.vertices;
                t.sum += std::round(xs[size_t(k)] * 100) / 100.0 + std::round(ys[size_t(k)] * 100) / 100.0;
            }
        }
        for (int c = 0; c < fields; ++c) {
            ++t.values;
            t.valueLength += double(std::string(OGR_F_GetFieldAsString(feature, c)).size());
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return t;
}

// The set both readers read, written once by GDAL.
const std::string &ReadSet()
{
    static const std::string name = [] {
        const std::string n = PathOf("read.shp");
        WriteGdal(n);
        return n;
    }();
    return name;
}

void Compare(benchmark::State &state, const std::string &topic, const Totals &ours, const Totals &reference)
{
    CheckResult(&state, topic, "vertices", ours.vertices, reference.vertices);
    CheckResult(&state, topic, "coordinate sum", ours.sum, reference.sum, {0, 1e-12});
    CheckResult(&state, topic, "values", ours.values, reference.values);
    CheckResult(&state, topic, "value characters", ours.valueLength, reference.valueLength);
}

void OursRead(benchmark::State &state)
{
    Totals t;
    ReadSet(); // written before the timing
    for (auto _ : state)
        t = ReadOurs(ReadSet());
    Compare(state, "read", t, ReadGdal(ReadSet()));
}

void GdalRead(benchmark::State &state)
{
    Totals t;
    ReadSet();
    for (auto _ : state)
        t = ReadGdal(ReadSet());
    benchmark::DoNotOptimize(t.sum);
}

void OursWrite(benchmark::State &state)
{
    ReadSet();
    const std::string name = PathOf("ours.shp");
    for (auto _ : state)
        WriteOurs(name);
    // What we wrote reads back through GDAL as what GDAL wrote does.
    Compare(state, "write", ReadGdal(name), ReadGdal(ReadSet()));
}

void GdalWrite(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        const std::string name = PathOf("gdal" + std::to_string(n++) + ".shp");
        WriteGdal(name);
        state.PauseTiming();
        for (const char *ext : {".shp", ".shx", ".dbf", ".cpg"})
            std::remove((name.substr(0, name.size() - 4) + ext).c_str());
        state.ResumeTiming();
    }
}

BENCHMARK(OursRead)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalRead)->Unit(benchmark::kMillisecond);
BENCHMARK(OursWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    GDALAllRegister();
    return RunRatioBenchmarks(argc, argv, 24,
                              {{"read: ours / GDAL", "OursRead", "GdalRead", "read", "<= 1.0"},
                               {"write: ours / GDAL", "OursWrite", "GdalWrite", "write", "<= 1.0"}});
}
