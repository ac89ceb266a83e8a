// The ranges presentation: map objects coloured and hatched by the
// interval their data value falls in. A ranges presentation object hangs
// on each matched polygon, polyline and text (and on each member of a
// matched group) and carries the value and the class; the painters take
// the class through PresRangesObjectStyle.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/range_sets.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

struct GraphDispl;

// The data space of a ranges presentation object.
struct RangesPresentData {
    double value;
    COLORREF colour; // kRangeColourNone: in no interval
    int32_t hatch;
};
static_assert(sizeof(RangesPresentData) == 16);

inline constexpr char kPresLayerName[] = "Pres_Layer";

// The rows of the presentation's first column that name an object: the
// object (identifier code first, then name) and the value read with the
// window's decimal character. Rows with an empty text are skipped; an
// object that several rows name comes once, with its last row's value.
struct RangesRow {
    OBJHANDLE object;
    double value;
};
std::vector<RangesRow> RangesMatchedRows(HWND window, OBJHANDLE presentation, bool *columnHasRows);

bool RangesPresentRead(OBJectKernel *kernel, OBJHANDLE present, RangesPresentData *out);

extern "C" {

// A ranges presentation object for the map object (a polygon, polyline or
// text) with the value classified by the presentation's intervals, on
// "Pres_Layer" when that layer exists; 0 when none was made.
OBJHANDLE RangesAddPresent(HWND window, OBJHANDLE presentation, OBJHANDLE object, double value);
void RangesSelfAdjust(HWND window, OBJHANDLE presentation);
void RangesMake(HWND window, OBJHANDLE presentation);
void RangesRefresh(HWND window, OBJHANDLE presentation);
void RangesActualize(HWND window, OBJHANDLE presentation);
// The presentation's values sorted ascending in a malloc'ed array the
// caller frees; the count. Null and 0 without values.
int32_t CollectPresValues(HWND window, OBJHANDLE presentation, double **values);
MAP_EXPORT int PresRangesObjectStyle(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record);

} // extern "C"

// CollectPresValues as a vector.
std::vector<double> PresValuesSorted(HWND window, OBJHANDLE presentation);
