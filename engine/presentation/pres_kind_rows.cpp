/*
 * Turns a presentation column into places in two ways. Keyed rows go straight through
 * PresReadKeyPlaces, which looks up each key's map object. Rows with x and y are read by
 * PresReadXYRows, turned into points by PresGeoPoints and joined with them again by PresXYPlaces,
 * which pairs row and point by index.
 */
#include "engine/presentation/pres_kind_rows.h"

#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/pres_records.h"

#include <utility>

bool PresReadKeyRows(HWND window, OBJHANDLE column, std::vector<PresKeyRow> *rows)
{
    rows->clear();
    char *keys = nullptr, *values = nullptr;
    const int32_t count = ReadColKeysValues(window, column, &keys, &values);
    const bool ok = keys && values;
    // Success rests on both lists being there; the count is not tested.
    if (ok) {
        const std::vector<std::string_view> k = PresRowsSplit(keys, count);
        const std::vector<std::string_view> v = PresRowsSplit(values, count);
        // Stops at the shorter list: 5 keys and 3 values give 3 rows. The strings are copied
        // because the views point into buffers freed below.
        for (size_t i = 0; i < k.size() && i < v.size(); ++i)
            rows->push_back({std::string(k[i]), std::string(v[i])});
    }
    // Reached on failure too, when one list may have been read and the other not.
    PresRowsFree(keys);
    PresRowsFree(values);
    return ok;
}

bool PresReadXYRows(HWND window, OBJHANDLE column, std::vector<PresXYRow> *rows)
{
    rows->clear();
    char *x = nullptr, *y = nullptr, *values = nullptr;
    // The values come before y in this call, unlike the order used elsewhere here.
    const int32_t count = ReadColXYValues(window, column, &x, &values, &y);
    const bool ok = x && y && values;
    if (ok) {
        const std::vector<std::string_view> vx = PresRowsSplit(x, count);
        const std::vector<std::string_view> vy = PresRowsSplit(y, count);
        const std::vector<std::string_view> vv = PresRowsSplit(values, count);
        for (size_t i = 0; i < vx.size() && i < vy.size() && i < vv.size(); ++i)
            rows->push_back({std::string(vx[i]), std::string(vy[i]), std::string(vv[i])});
    }
    PresRowsFree(x);
    PresRowsFree(y);
    PresRowsFree(values);
    return ok;
}

bool PresReadKeyPlaces(HWND window, OBJHANDLE column, bool anchors, PresValueCheck takes,
                       std::vector<PresPlace> *places)
{
    places->clear();
    std::vector<PresKeyRow> rows;
    if (!PresReadKeyRows(window, column, &rows))
        return false;
    OBJectKernel *kernel = PresKernelOf(window);
    for (PresKeyRow &row : rows) {
        if (row.key.empty() || (takes && !takes(row.value)))
            continue;
        PresPlace p;
        p.object = PresObjectOfKey(window, row.key);
        if (!p.object)
            continue;
        // Without anchors the place keeps its zero anchor. Rows with the same key each give a
        // place of their own.
        if (anchors)
            ObjectAnchorPoint(kernel, p.object, &p.anchor);
        p.value = std::move(row.value);
        places->push_back(std::move(p));
    }
    return true;
}

std::vector<MAP_COORDPT> PresGeoPoints(HWND window, const std::vector<PresXYRow> &rows,
                                       const std::string &scheme)
{
    const _WNDRES *rec = GetWndRes(window);
    std::vector<MAP_COORDPT> points;
    points.reserve(rows.size());
    // Even a row with empty texts gets a point; skipping it would shift later points onto the
    // wrong rows in PresXYPlaces.
    for (const PresXYRow &row : rows)
        points.push_back(ParseGeoCoordinate(row.x.c_str(), row.y.c_str(), rec ? rec->decimalChar : '.'));
    if (!scheme.empty() && !points.empty())
        ProjGeoPoints(window, points.data(), int32_t(points.size()), scheme.c_str());
    return points;
}

std::vector<PresPlace> PresXYPlaces(const std::vector<PresXYRow> &rows, std::span<const MAP_COORDPT> points,
                                    PresValueCheck takes)
{
    std::vector<PresPlace> places;
    for (size_t i = 0; i < rows.size() && i < points.size(); ++i) {
        // Tests the row, not its point, and skips both together, so the pairing by index holds.
        if (rows[i].x.empty() || (takes && !takes(rows[i].value)))
            continue;
        PresPlace p;
        p.anchor = points[i];
        p.value = rows[i].value;
        places.push_back(std::move(p));
    }
    return places;
}
