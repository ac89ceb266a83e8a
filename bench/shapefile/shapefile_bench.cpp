// The shapefile readers and writers against GDAL's C API on the same set:
// 10^5 polygons of 4 to 64 vertices with four columns of values.
// - read: every part as a poly of map units and every value of the table,
//   against GDAL reading every ring's points and every field as text; both
//   must give the same rings (first points and sums of coordinates) and the
//   same values; ratio ours / GDAL, target at most 1.0;
// - write: the .shp, .shx and .dbf of the polygons, against GDAL writing
//   the same features; both sets must read back alike through GDAL (rings
//   and values); ratio ours / GDAL, target at most 1.0.
#include "bench/shapefile/shapefile_checks.h"
#include "bench/support/bench_harness.h"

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

using shapefile_bench::Seen;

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

// `keep`: keep every ring and value for the check (outside the clock).
Seen ReadOurs(const std::string &name, bool keep)
{
    Seen t;
    TShpFile shp;
    shp.GridId = 0; // metres of no particular grid
    shp.LoadFromFile(name);
    TPoly poly;
    std::vector<double> xs, ys;
    for (int i = 0; i < shp.Count(); ++i) {
        const TShpRec &rec = *shp.GetRecord(i);
        for (int k = 0; k < rec.PartCount(); ++k) {
            rec.GetPoly(k, poly);
            xs.resize(size_t(poly.Count()));
            ys.resize(size_t(poly.Count()));
            for (int v = 0; v < poly.Count(); ++v) {
                xs[size_t(v)] = poly.Get(v).x / 100.0;
                ys[size_t(v)] = poly.Get(v).y / 100.0;
            }
            t.AddRing(i, xs.data(), ys.data(), poly.Count(), keep);
        }
    }
    TdBaseTable table;
    table.FileName = name.substr(0, name.size() - 4) + ".dbf";
    table.Load(false);
    for (int c = 0; c < table.FieldCount(); ++c) {
        int64_t row = 0;
        for (const std::string &v : table.Field(c)->Values)
            t.AddValue(row++, c, v, keep);
    }
    return t;
}

Seen ReadGdal(const std::string &name, bool keep)
{
    Seen t;
    GDALDatasetH ds = GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return t;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    const int fields = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
    std::vector<double> xs, ys;
    int64_t row = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        for (int r = 0; geometry && r < OGR_G_GetGeometryCount(geometry); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, r);
            const int n = OGR_G_GetPointCount(ring);
            xs.resize(size_t(n));
            ys.resize(size_t(n));
            OGR_G_GetPoints(ring, xs.data(), sizeof(double), ys.data(), sizeof(double), nullptr, 0);
            // Whole centimetres, as ours keeps them.
            for (int k = 0; k < n; ++k) {
                xs[size_t(k)] = std::round(xs[size_t(k)] * 100) / 100.0;
                ys[size_t(k)] = std::round(ys[size_t(k)] * 100) / 100.0;
            }
            // The closing vertex repeats the first, as a poly leaves it out.
            t.AddRing(row, xs.data(), ys.data(), n > 0 ? n - 1 : 0, keep);
        }
        for (int c = 0; c < fields; ++c)
            t.AddValue(row, c, OGR_F_GetFieldAsString(feature, c), keep);
        OGR_F_Destroy(feature);
        ++row;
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

void RemoveSet(const std::string &name)
{
    for (const char *ext : {".shp", ".shx", ".dbf", ".cpg"})
        std::remove((name.substr(0, name.size() - 4) + ext).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("shapefile: our time / GDAL's", argc, argv);
    if (harness.BadArguments())
        return 1;
    GDALAllRegister();
    const std::string &set = ReadSet(); // written before either clock starts
    Seen ours, gdal;
    harness.Run({"read: ours / GDAL", [&] { ours = ReadOurs(set, false); },
                 [&] { gdal = ReadGdal(set, false); },
                 [&] {
                     const bench::Verdict totals = shapefile_bench::CheckRead(ours, gdal);
                     if (!totals.passed)
                         return totals;
                     return shapefile_bench::CheckRead(ReadOurs(set, true), ReadGdal(set, true));
                 },
                 1.0, bench::Clock::Wall});

    // Each side writes a fresh set (the last one's files removed untimed);
    // what it wrote must read back through GDAL as the set GDAL wrote
    // first does.
    const std::string oursName = PathOf("ours.shp"), gdalName = PathOf("gdal.shp");
    bench::Case write(
        "write: ours / GDAL", [&] { WriteOurs(oursName); }, [&] { WriteGdal(gdalName); },
        [&] {
            const Seen truth = ReadGdal(set, true);
            const bench::Verdict v = shapefile_bench::CheckRead(ReadGdal(oursName, true), truth);
            if (!v.passed)
                return v;
            return shapefile_bench::CheckRead(ReadGdal(gdalName, true), truth);
        },
        1.0, bench::Clock::Wall);
    write.prepareOurs = [&] { RemoveSet(oursName); };
    write.prepareReference = [&] { RemoveSet(gdalName); };
    harness.Run(write);
    return harness.Finish();
}
