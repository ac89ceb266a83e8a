// The rows of a presentation column as the kinds read them: identifier (or
// x and y) and value texts, copied out of the readers' row buffers, and the
// places they name.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <span>
#include <string>
#include <vector>

struct PresKeyRow {
    std::string key;
    std::string value;
};
struct PresXYRow {
    std::string x;
    std::string y;
    std::string value;
};

// False when a list of the column cannot be read (nothing is made then).
bool PresReadKeyRows(HWND window, OBJHANDLE column, std::vector<PresKeyRow> *rows);
bool PresReadXYRows(HWND window, OBJHANDLE column, std::vector<PresXYRow> *rows);

// A usable row at its place: the map object its identifier names (none for
// a geographic place), the anchor and the row's value text.
struct PresPlace {
    OBJHANDLE object = 0;
    MAP_COORDPT anchor{};
    std::string value;
};

// Whether a kind takes a row with this value text; null takes every row.
using PresValueCheck = bool (*)(const std::string &value);
// Takes the rows with a value text.
inline bool PresValueGiven(const std::string &value) { return !value.empty(); }

// The usable rows of a column as places: rows with an identifier that names
// a map object, anchored at its anchor point when anchors is true, whose
// value takes. False when the column's lists cannot be read.
bool PresReadKeyPlaces(HWND window, OBJHANDLE column, bool anchors, PresValueCheck takes,
                       std::vector<PresPlace> *places);

// The x/y texts of rows as map points: geographic coordinates read with the
// window's decimal character and, with a scheme name, projected through
// that scheme; one point a row.
std::vector<MAP_COORDPT> PresGeoPoints(HWND window, const std::vector<PresXYRow> &rows,
                                       const std::string &scheme);

// The usable rows as places: rows with an x text whose value takes, each at
// the point of its row index (rows beyond the points are left out).
std::vector<PresPlace> PresXYPlaces(const std::vector<PresXYRow> &rows, std::span<const MAP_COORDPT> points,
                                    PresValueCheck takes);
