// Transverse Mercator on the GRS80 ellipsoid by the series of the national
// mapping agency's published method (meridional arc in n, n², n³; the terms
// I to VI forward and VII to XIIA back).
#pragma once

// One projection: true origin and central meridian in degrees, the scale
// on the central meridian, false easting and northing in metres.
struct TTMParams {
    double OriginLatitude;
    double CentralMeridian;
    double Scale;
    double FalseEasting;
    double FalseNorthing;
};

inline constexpr double kGRS80A = 6378137.0;
inline constexpr double kGRS80B = 6356752.3141;

// The National Grid's projection (before the node shift) and Irish
// Transverse Mercator.
inline constexpr TTMParams kOSGBProjection{49.0, -2.0, 0.9996012717, 400000.0, -100000.0};
inline constexpr TTMParams kITMProjection{53.5, -8.0, 0.99982, 600000.0, 750000.0};
// The UTM projection of a zone (1-60); the northern form also south of the
// equator.
TTMParams UTMProjection(int zone);

// Latitude and longitude (degrees) to easting and northing (metres); false
// for a non-finite position, a latitude beyond 90 degrees either way, a
// longitude beyond 360, or one more than 60 degrees away from the central
// meridian, where the series no longer hold.
bool LatLonToTM(const TTMParams &p, double latitude, double longitude, double &easting, double &northing);
// Back; false for a non-finite position or when the meridian arc does not
// settle within a bounded number of steps (positions far off the grid).
bool TMToLatLon(const TTMParams &p, double easting, double northing, double &latitude, double &longitude);
