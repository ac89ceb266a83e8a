// libFuzzer targets of the DXF, CSV, world-file and .prj readers, one
// chosen when built (EXCHANGE_FUZZ_KIND): 0 the DXF reader with the object
// builder, the budget check and the drawing turned into map units, 1 the
// CSV file's check, sample and rows, 2 the world-file reader with the
// placement it gives, and the same bytes as a TIFF whose GeoTIFF tags are
// read for a placement, 3 a shapefile's coordinate system file. Any bytes are
// either refused with a reason or give what they can hold: outlines of two
// points at least, rows as wide as the sample, placements inside the map's
// range.
#include "editor/exchange/csv_import.h"
#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_reader.h"
#include "editor/exchange/geotiff_tags.h"
#include "editor/exchange/raster_import.h"
#include "editor/exchange/shp_prj.h"
#include "editor/exchange/text_lines.h"
#include "editor/shell/geo/world_file.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

std::string file(const char *name, const uint8_t *data, size_t size)
{
    static const std::filesystem::path dir = FuzzFolder("exchange_fuzz");
    const std::string path = (dir / name).string();
    PutBytes(path, data, size);
    return path;
}

// As the import does: every object built, the inserts checked against the
// budgets before any is expanded, then the drawing turned into map units.
void dxf(const uint8_t *data, size_t size)
{
    TDXFReader reader;
    reader.Read(file("t.dxf", data, size));
    if (!reader.Error.empty()) {
        check(reader.Segments.empty());
        return;
    }
    std::vector<std::unique_ptr<TDXFObject>> objects;
    for (const TDXFSegment &s : reader.Segments) {
        std::string error;
        objects.push_back(BuildDXFObject(s, error));
        check(error.empty() || !objects.back());
        if (!error.empty())
            return;
    }
    reader.DetectOrigin();
    reader.UnitGuess();
    reader.ExtentWidth();
    TDXFDrawing drawing;
    if (!drawing.AddChecked(objects)) {
        // Refused whole: a reason, and no insert left expanded.
        check(drawing.Refused() && !drawing.Error.empty());
        for (const TDXFDrawingLayer &l : drawing.Layers)
            for (const TDXFItem &item : l.Items)
                check(item.Kind != TDXFItem::diGroup);
        return;
    }
    check(!drawing.Refused());
    if (!drawing.Prepare(100, 1.26, reader.Utf8Texts())) {
        check(!drawing.Error.empty());
        for (const TDXFDrawingLayer &l : drawing.Layers)
            check(l.MapItems.empty());
        return;
    }
    for (const TDXFDrawingLayer &l : drawing.Layers)
        for (const TDXFMapItem &m : l.MapItems)
            for (const TPoly &p : m.Polys)
                check(p.Count() >= 2);
}

void csv(const uint8_t *data, size_t size)
{
    TCSVImportModel model;
    if (!model.Activate(file("t.csv", data, size), false)) {
        check(!model.Refusal().empty());
        return;
    }
    const char s = model.Separator();
    check(s == '\t' || s == ';' || s == ',');
    check(model.ColumnCount() > 0);
    for (const auto &row : model.Sample())
        check(int(row.size()) == model.ColumnCount());
    const TCSVColumns columns{1, 2, 3, 4, 5};
    TCSVColumns parsed{};
    if (model.ColumnCount() >= 5 && model.ColumnCount() < 256)
        check(model.ParseFormat(TCSVImportModel::FormatText(model.ColumnCount(), columns), parsed) &&
              parsed == columns);
    std::vector<std::string> lines;
    check(ReadTextLines(model.FileName(), lines));
    for (const std::string &line : lines) {
        TCSVRow row;
        TCSVImportModel::RowValues(line, s, columns, row);
    }
}

void place(const TWorldFile &values)
{
    for (int grid : {61, 62}) {
        TRasterPlacement p;
        if (!TRasterImportModel::PlaceByWorldFile(values, 100, 80, grid, p))
            continue;
        check(p.Width > 0 && p.Height > 0);
        check(int64_t(p.OriginX) + p.Width <= INT32_MAX && int64_t(p.OriginY) + p.Height <= INT32_MAX);
    }
}

void world(const uint8_t *data, size_t size)
{
    const TGeoTiffTags tags = ReadGeoTiffTags(file("t.tif", data, size));
    check(tags.Found != TGeoTiffTags::Kind::Unusable || !tags.Why.empty());
    if (tags.Found == TGeoTiffTags::Kind::Placed)
        place(tags.World);
    TWorldFile values;
    if (values.Read(file("t.tfw", data, size)))
        place(values);
}

// The coordinate system file beside a shapefile, as the import finds and
// reads it: one of the two kinds or neither, a grid only of a projection,
// a unit of a positive length.
void prj(const uint8_t *data, size_t size)
{
    file("t.prj", data, size);
    const TPrjInfo info = ReadPrj(file("t.shp", nullptr, 0));
    check(info.Present);
    check(!(info.Geographic && info.Projected));
    check(info.Grid == -1 || (info.Projected && info.Grid >= 1 && info.Grid <= 62));
    check(info.UnitMetres > 0 && std::isfinite(info.UnitMetres));
    check(info.MetricUnit() || info.Projected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#if EXCHANGE_FUZZ_KIND == 0
    dxf(data, size);
#elif EXCHANGE_FUZZ_KIND == 1
    csv(data, size);
#elif EXCHANGE_FUZZ_KIND == 2
    world(data, size);
#else
    prj(data, size);
#endif
    return 0;
}
