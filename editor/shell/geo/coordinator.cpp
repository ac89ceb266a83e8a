#include "editor/shell/geo/coordinator.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/support/messages.h"

#include <algorithm>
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

namespace {

constexpr const char *kCoordinatorMismatchQuestion =
    "The data does not look consistent with the grid system defined for this map "
    "document.\r\rDo you want to import it anyway?";

bool CoordinatorGeoReferenced(int grid) { return grid >= 1 && grid <= kGridITM; }

// The coordinates positions were taken in, as the import report names
// them: a map without a grid layer (255) has no grid chosen yet, and an id
// the library does not know names no grid at all.
std::string CoordinatorGridWording(int grid)
{
    if (grid == kGridNone)
        return "the map's plain coordinates";
    if (grid == kGridUnset)
        return "the map's coordinates, as no grid system has been chosen for this map";
    if (grid > kGridITM)
        return "the map's coordinates, in a grid system this program does not know";
    return TGeoLib::GridShortName(grid);
}

} // namespace

void TCoordinator::Observe(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    minX_ = Observed == 0 ? x : std::min(minX_, x);
    minY_ = Observed == 0 ? y : std::min(minY_, y);
    ++Observed;
    const bool degrees = x >= -180 && x <= 180 && y >= -90 && y <= 90;
    allDegrees_ = allDegrees_ && degrees;
    if (degrees && CoordinatorGeoReferenced(Grid) && TGeoLib::SuggestGrid(Grid, y, x) == Grid)
        ++Fitting;
}

bool TCoordinator::Decide(THint hint, bool ask)
{
    Decision.clear();
    Mismatch = false;
    if (Observed == 0)
        return true;
    const std::string grid = CoordinatorGridWording(Grid);
    const bool degrees = allDegrees_ && hint != kHintProjected;
    if (degrees && CoordinatorGeoReferenced(Grid) && (hint == kHintDegrees || Fitting > 0)) {
        Kind = kLatLon;
        Decision = "Positions were read as longitude and latitude and converted to " + grid + ".";
        if (Fitting < Observed)
            Decision += " " + std::to_string(Observed - Fitting) + " of " + std::to_string(Observed) +
                        " lie outside that grid's area and were converted in it all the same.";
    } else if (Grid == kGridOSGB && minX_ > 800000 && hint != kHintProjected) {
        Kind = kMapUnits;
        Decision = "Positions were read as centimetres of " + grid + ".";
    } else {
        Kind = kMetres;
        Decision = "Positions were read as metres of " + grid + ".";
        if (allDegrees_ && hint == kHintDegrees)
            Decision = "Positions are longitude and latitude, which a map without a grid system cannot "
                       "convert: they were taken as metres.";
    }
    // Numbers that are plainly grid metres, or degrees of which some lie in
    // the grid's area, need no question.
    if ((minX_ > 1000 && minY_ > 1000) || Fitting > 0 || hint == kHintProjected)
        return true;
    Mismatch = true;
    if (!ask)
        return true;
    return AskYesNo(kCoordinatorMismatchQuestion);
}

bool TCoordinator::CheckSample(double x, double y)
{
    if (x > 1000 && y > 1000)
        return true;
    const bool fits = TGeoLib::SuggestGrid(kGridUnset, y, x) == Grid;
    Mismatch = !fits;
    if (fits)
        return true;
    return AskYesNo(kCoordinatorMismatchQuestion);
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
