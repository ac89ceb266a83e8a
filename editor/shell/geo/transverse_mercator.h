// Transverse Mercator on the editor's ellipsoid (a = 6378137,
// b = 6356752.3141) for the National Grid, Irish Transverse Mercator and the
// UTM zones. The arithmetic is the platform's, which the engine and the
// projection modules use too (Krüger's series to the sixth power of the
// third flattening, platform/transverse_mercator.h): exact to far below a
// millimetre wherever a point is accepted.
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
static_assert(sizeof(TTMParams) == 5 * sizeof(double), "compared by its bytes: no padding");

inline constexpr double kGRS80A = 6378137.0;
inline constexpr double kGRS80B = 6356752.3141;

// The National Grid's projection (before the node shift) and Irish
// Transverse Mercator.
inline constexpr TTMParams kOSGBProjection{49.0, -2.0, 0.9996012717, 400000.0, -100000.0};
inline constexpr TTMParams kITMProjection{53.5, -8.0, 0.99982, 600000.0, 750000.0};
// The UTM projection of a zone (1-60); the northern form also south of the
// equator.
TTMParams UTMProjection(int zone);

// Latitude and longitude (degrees) to easting and northing (metres); false,
// nothing given, for a non-finite position, a latitude beyond 90 degrees
// either way, a longitude beyond 360 either way, or one (taken modulo 360)
// more than tmerc::kMaxLongitudeDifference degrees from the central meridian.
bool LatLonToTM(const TTMParams &p, double latitude, double longitude, double &easting, double &northing);
// Back; false, nothing given, for a non-finite grid point or one whose
// position lies beyond that range (or that does not project back onto
// itself). The longitude comes back within -180 .. 180.
bool TMToLatLon(const TTMParams &p, double easting, double northing, double &latitude, double &longitude);
