// How importers map incoming coordinates onto a document's grid: a sample
// is checked against the grid (asking the user when it does not fit), and
// every pair is converted to map units by one kind that holds for the whole
// import. An importer that can see all its pairs first observes them and
// decides the kind once for the file (or layer), so that pairs outside the
// grid's own area are converted as the others are; otherwise the kind is
// decided on the first conversion.
#pragma once

#include "editor/shell/geo/geo_lib.h"

#include <cstdint>
#include <string>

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

    // What a file says of its own numbers (a shapefile's .prj, KML's
    // definition): nothing, degrees of longitude and latitude, or metres
    // of a projection.
    enum THint : uint8_t { kNoHint = 0, kHintDegrees = 1, kHintProjected = 2 };
    // Takes one pair of the file into the decision (non-finite pairs are
    // passed over).
    void Observe(double x, double y);
    // Fixes the kind for every pair observed: latitude/longitude when all
    // of them are degrees and the file says so or at least one lies in the
    // grid's area (the grid must be geo-referenced); map units for National
    // Grid numbers beyond 800 km east; else metres. Asks once, as
    // CheckSample does, when no pair lies in the grid's area and the
    // numbers are not plainly grid metres; false when the user declined.
    // Nothing observed leaves the kind undecided (true). Decision then
    // says in a sentence what was decided.
    bool Decide(THint hint = kNoHint, bool ask = true);
    // Pairs observed, and those of them that lie in the grid's area read as
    // longitude and latitude.
    int Observed = 0;
    int Fitting = 0;
    std::string Decision;

    uint8_t Grid;
    uint8_t Kind = kUndecided;
    int32_t X = 0;
    int32_t Y = 0;
    bool Mismatch = false;

private:
    TGeoLib geo_;
    bool allDegrees_ = true;
    double minX_ = 0, minY_ = 0;
};
