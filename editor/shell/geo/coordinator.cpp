#include "editor/shell/geo/coordinator.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/support/messages.h"

#include <cmath>
#include <limits>

namespace {

// Rounds to the nearest map unit (a half to the even one); false beyond 32
// bits or for a non-finite value.
bool ToMapUnit(double value, int32_t &out)
{
    const double r = std::nearbyint(value);
    if (!geometry::FitsCoord(r))
        return false;
    out = int32_t(r);
    return true;
}

} // namespace

bool TCoordinator::CheckSample(double x, double y)
{
    if (x > 1000 && y > 1000)
        return true;
    const bool fits = TGeoLib::SuggestGrid(kGridUnset, y, x) == Grid;
    Mismatch = !fits;
    if (fits)
        return true;
    return AskYesNo("The data does not look consistent with the grid system defined for this map "
                    "document.\r\rDo you want to import it anyway?");
}

void TCoordinator::Classify(double x, double y)
{
    if (Grid != kGridNone && TGeoLib::SuggestGrid(Grid, y, x) == Grid)
        Kind = kLatLon;
    else if (Grid == kGridOSGB && x > 800000)
        Kind = kMapUnits;
    else
        Kind = kMetres;
}

bool TCoordinator::Convert(double x, double y)
{
    X = 0;
    Y = 0;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (Kind == kUndecided)
        Classify(x, y);
    double cx = x, cy = y;
    switch (Kind) {
    case kLatLon:
        if (!geo_.LatLonToGrid(Grid, x, y, cx, cy))
            return false;
        cx *= 100;
        cy *= 100;
        break;
    case kMetres:
        if (Grid == kGridITM)
            TGeoLib::IrishGridToITM(cx, cy);
        cx *= 100;
        cy *= 100;
        break;
    default:
        break;
    }
    int32_t ix = 0, iy = 0;
    if (!ToMapUnit(cx, ix) || !ToMapUnit(cy, iy))
        return false;
    X = ix;
    Y = iy;
    return true;
}
