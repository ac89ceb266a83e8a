// The DXF reader against GDAL's DXF driver through its C API on the same
// drawing of 10^5 entities that the benchmark writes: lines, bulged
// polylines, arcs, circles, texts and inserts of a block. Ours reads the
// file, builds every object, sorts them into the drawing (blocks expanded
// at their inserts) and turns every item into map units; GDAL reads every
// feature and its geometry's points. Both must give the same number of
// items with the same first and last points (to a micrometre, whatever
// the order), and every point of every item on the other side's item
// (dxf_checks.h: curves are stepped into chords differently), before the
// ratio ours / GDAL counts; target at most 1.0.
#include "bench/dxf/dxf_checks.h"
#include "bench/support/bench_harness.h"

#include <gdal.h>
#include <ogr_api.h>

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_reader.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kEntities = 100000;

using dxf_bench::Seen;

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The drawing, written once: entities on four layers at random places in a
// few kilometres, in metres.
const std::string &Drawing()
{
    static const std::string file = [] {
        const std::string path = Folder().path().toStdString() + "/bench.dxf";
        FILE *f = std::fopen(path.c_str(), "wb");
        auto group = [f](int code, const std::string &value) {
            std::fprintf(f, "%3d\n%s\n", code, value.c_str());
        };
        auto number = [&](int code, double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", v);
            group(code, text);
        };
        group(0, "SECTION");
        group(2, "TABLES");
        group(0, "TABLE");
        group(2, "LAYER");
        for (const char *name : {"walls", "roads", "marks", "names"}) {
            group(0, "LAYER");
            group(2, name);
            group(70, "0");
            group(62, "1");
            group(6, "CONTINUOUS");
        }
        group(0, "ENDTAB");
        group(0, "ENDSEC");
        group(0, "SECTION");
        group(2, "BLOCKS");
        group(0, "BLOCK");
        group(8, "0");
        group(2, "TREE");
        group(70, "0");
        number(10, 0);
        number(20, 0);
        group(0, "LINE");
        group(8, "0");
        number(10, 0);
        number(20, 0);
        number(11, 2.5);
        number(21, 1.5);
        group(0, "ENDBLK");
        group(0, "ENDSEC");
        group(0, "SECTION");
        group(2, "ENTITIES");
        std::mt19937 random(48);
        std::uniform_real_distribution<double> place(1000, 5000), size(1, 50), angle(0, 360);
        const char *layers[] = {"walls", "roads", "marks", "names"};
        for (int i = 0; i < kEntities; ++i) {
            const char *layer = layers[i % 4];
            const double x = place(random), y = place(random);
            switch (i % 10) {
            case 0:
            case 1:
            case 2:
                group(0, "LINE");
                group(8, layer);
                number(10, x);
                number(20, y);
                number(11, x + size(random));
                number(21, y - size(random));
                break;
            case 3:
            case 4:
                group(0, "LWPOLYLINE");
                group(8, layer);
                group(90, "5");
                group(70, "0");
                for (int k = 0; k < 5; ++k) {
                    number(10, x + 10 * k);
                    number(20, y + (k % 2) * 7);
                    if (k % 2 == 0)
                        number(42, k == 2 ? -0.5 : 0.75);
                }
                break;
            case 5: {
                group(0, "ARC");
                group(8, layer);
                number(10, x);
                number(20, y);
                number(40, size(random));
                const double a = std::round(angle(random));
                number(50, a);
                number(51, a + 10 + std::round(angle(random) / 2));
                break;
            }
            case 6:
                group(0, "CIRCLE");
                group(8, layer);
                number(10, x);
                number(20, y);
                number(40, size(random));
                break;
            case 7:
            case 8:
                group(0, "TEXT");
                group(8, layer);
                number(10, x);
                number(20, y);
                number(40, 2.5);
                group(1, "Label " + std::to_string(i));
                break;
            default:
                group(0, "INSERT");
                group(8, layer);
                group(2, "TREE");
                number(10, x);
                number(20, y);
                number(41, 2);
                number(42, 2);
                number(50, std::round(angle(random)));
                break;
            }
        }
        group(0, "ENDSEC");
        group(0, "EOF");
        std::fclose(f);
        return path;
    }();
    return file;
}

// `keep`: keep every item's ends for the check (outside the clock).
Seen ReadOurs(const std::string &file, bool keep)
{
    TDXFReader reader;
    reader.Read(file);
    TDXFDrawing drawing;
    std::string error;
    for (const TDXFSegment &s : reader.Segments)
        drawing.Add(BuildDXFObject(s, error));
    drawing.Prepare(100, 1.26, false);
    Seen t;
    for (const TDXFDrawingLayer &layer : drawing.Layers) {
        for (const TDXFItem &item : layer.Items) {
            if (item.Kind == TDXFItem::diText || item.Kind == TDXFItem::diPoint) {
                const size_t x = item.Kind == TDXFItem::diText ? 3 : 1;
                const double px = item.Object->Number(x), py = item.Object->Number(x + 1);
                t.Add(px, py, px, py, keep);
                if (keep)
                    t.AddPart().push_back({px, py});
                continue;
            }
            const TDXFVertices &l = item.Kind == TDXFItem::diGroup ? item.Group.Lists[0] : item.Vertices;
            const TDXFVertex &last = l.Closed ? l.Points.front() : l.Points.back();
            t.Add(l.Points.front().x, l.Points.front().y, last.x, last.y, keep);
            if (!keep)
                continue;
            const auto addPart = [&t](const TDXFVertices &list) {
                std::vector<dxf_bench::Point> &part = t.AddPart();
                for (const TDXFVertex &v : list.Points)
                    part.push_back({v.x, v.y});
                if (list.Closed && !list.Points.empty())
                    part.push_back({list.Points.front().x, list.Points.front().y});
            };
            if (item.Kind == TDXFItem::diGroup)
                for (const TDXFVertices &list : item.Group.Lists)
                    addPart(list);
            else
                addPart(l);
        }
    }
    return t;
}

// Every part of a geometry with its points, in the last item added.
void AddParts(OGRGeometryH g, Seen &t)
{
    if (OGR_G_GetGeometryCount(g) > 0) {
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
            AddParts(OGR_G_GetGeometryRef(g, i), t);
        return;
    }
    std::vector<dxf_bench::Point> &part = t.AddPart();
    for (int i = 0; i < OGR_G_GetPointCount(g); ++i)
        part.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
}

// A geometry's first and last points (of its first part).
// (A feature without points counts as an item at 0, 0.)
void AddEnds(OGRGeometryH g, Seen &t, bool keep)
{
    const OGRGeometryH whole = g;
    while (g && OGR_G_GetGeometryCount(g) > 0)
        g = OGR_G_GetGeometryRef(g, 0);
    const int n = g ? OGR_G_GetPointCount(g) : 0;
    if (n == 0) {
        t.Add(0, 0, 0, 0, keep);
        if (keep)
            t.AddPart().push_back({0, 0});
        return;
    }
    t.Add(OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetX(g, n - 1), OGR_G_GetY(g, n - 1), keep);
    if (keep)
        AddParts(whole, t);
}

Seen ReadGdal(const std::string &file, bool keep)
{
    Seen t;
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!ds)
        return t;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        AddEnds(OGR_F_GetGeometryRef(f), t, keep);
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("dxf: our time / GDAL's", argc, argv);
    if (harness.BadArguments())
        return 1;
    GDALAllRegister();
    const std::string &file = Drawing(); // written before either clock starts
    Seen ours, gdal;
    harness.Run({"read: ours / GDAL", [&] { ours = ReadOurs(file, false); },
                 [&] { gdal = ReadGdal(file, false); },
                 [&] {
                     const bench::Verdict totals = dxf_bench::CheckRead(ours, gdal);
                     if (!totals.passed)
                         return totals;
                     return dxf_bench::CheckRead(ReadOurs(file, true), ReadGdal(file, true));
                 },
                 1.0, bench::Clock::Wall});
    return harness.Finish();
}
