// The small geodesy unit of the markers tool: typed degrees, and latitude
// and longitude to grid metres, choosing the National Grid inside a
// rectangle round Britain and UTM elsewhere.
#pragma once

#include "editor/shell/geo/ostn02_file.h"

#include <cstdint>
#include <string>

// The value of an impossible angle: what ParseDegrees gives for a text it
// cannot read.
inline constexpr double kNoDegrees = -200.0;

// A typed angle: an optional sign ("-", "S", "W"; "N" and "E" are
// positive), then degrees, minutes and seconds as runs of digits separated
// by anything else, the seconds with up to three decimals. kNoDegrees for
// an empty text, one without digits or with a run of digits too long to
// hold.
double ParseDegrees(const std::string &text);

struct TGeoPoint {
    double Latitude = 0;
    double Longitude = 0;
};

struct TGeoRect {
    TGeoPoint SouthWest, NorthEast;
    // Edges included.
    bool Holds(double latitude, double longitude) const;
};

// The node shifts of this unit: read the first time they are needed; a
// missing node, an incomplete or missing file gives the coarse table's
// shift (nothing outside its cells).
class TOSTN02 {
public:
    explicit TOSTN02(std::string fileName) : FileName(std::move(fileName)) {}
    // Adds the shift to grid metres (forward only); false when there is
    // none there (outside the nodes and the coarse table): the position is
    // left as it was.
    bool Apply(double &easting, double &northing);

    std::string FileName;
    bool Loaded = false;
    bool Complete = false;
    const TNodeCache &Cache() const { return cache_; }

private:
    TOSTN02Nodes nodes_;
    TNodeCache cache_;
};

class TGeodesy {
public:
    // The node file's name, empty for none.
    explicit TGeodesy(const std::string &gridFile = {});

    // 1 inside the British rectangle, else 3 inside the world one, else 0.
    int Region(double latitude, double longitude) const;
    // 0 when the latitude is not strictly between -80 and 84, else the
    // zone of the longitude.
    static int Zone(double latitude, double longitude);
    // Easting and northing in metres; true when both were computed. A
    // National Grid position without a shift is converted unshifted, and
    // the user told once (UnshiftedPositionText); later ones go to the
    // trace log.
    bool LatLonToGrid(double latitude, double longitude, double &easting, double &northing);

    uint8_t OutputSystem = 1;
    uint8_t RegionId = 1;
    int UTMZone = 0; // once found, kept for later points
    TGeoRect Britain{{49, -10}, {62, 4}};
    TGeoRect Europe{{47, 4.5}, {55, 16}};
    TGeoRect World{{-80, -180}, {84, 180}};
    TOSTN02 Shifts;
    int Unshifted = 0; // National Grid positions converted without a shift

private:
    bool reportedUnshifted_ = false;
};
