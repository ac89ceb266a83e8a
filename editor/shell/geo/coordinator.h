// How importers map incoming coordinates onto a document's grid: a sample
// is checked against the grid (asking the user when it does not fit), and
// every pair is converted to map units by the kind decided on the first
// conversion, which holds for the whole import.
#pragma once

#include "editor/shell/geo/geo_lib.h"

#include <cstdint>

class TCoordinator {
public:
    // What the incoming numbers are.
    enum TKind : uint8_t { kUndecided = 0, kLatLon = 1, kMetres = 2, kMapUnits = 3 };

    explicit TCoordinator(int grid) : Grid(uint8_t(grid)) {}

    // True to go on with the import: grid coordinates (both above 1000)
    // pass; a longitude x and latitude y pass when the grid suggested for
    // them is the document's, else the user is asked.
    bool CheckSample(double x, double y);
    // Decides the kind from one pair (x = easting or longitude, y = northing
    // or latitude).
    void Classify(double x, double y);
    // The pair in map units into X and Y; false, and (0, 0), when it cannot
    // be converted (not finite, off the projection, beyond 32 bits).
    bool Convert(double x, double y);

    uint8_t Grid;
    uint8_t Kind = kUndecided;
    int32_t X = 0;
    int32_t Y = 0;
    bool Mismatch = false;

private:
    TGeoLib geo_;
};
