// Universal Transverse Mercator on a given ellipsoid, by the transverse
// Mercator of platform/transverse_mercator.h (the tree's one series): grid
// references are computed with it on WGS-84, and the "utm" module answers
// with it. Positions more than 30 degrees from a zone's central meridian,
// where the series no longer hold to a millimetre, are refused both ways.
#pragma once

#include "platform/transverse_mercator.h"

namespace utm {

using Ellipsoid = tmerc::Ellipsoid;
inline constexpr Ellipsoid kInternational = tmerc::kInternational;
inline constexpr Ellipsoid kWgs84 = tmerc::kWgs84;

inline constexpr double kScale = 0.9996;
inline constexpr double kFalseEasting = 500000.0;
inline constexpr double kFalseNorthingSouth = 10000000.0;

// Longitude of the zone's central meridian, degrees.
inline constexpr double CentralMeridianDegrees(int zone) { return 6.0 * zone - 183.0; }

// Latitude and longitude (radians) to grid metres in the zone (1 to 60);
// south of the equator the northing carries the false northing. False,
// nothing written, for another zone, a position that is not finite or lies
// beyond a pole, or one more than 30 degrees from the central meridian.
[[nodiscard]] bool Forward(double latitude, double longitude, int zone, double *easting, double *northing,
                           const Ellipsoid &ellipsoid);

// Grid metres of the zone and hemisphere to latitude and longitude
// (radians, the longitude within -pi..pi). False, nothing written, for
// another zone or a grid point whose position the forward series refuse.
[[nodiscard]] bool Inverse(double easting, double northing, int zone, bool south, double *latitude,
                           double *longitude, const Ellipsoid &ellipsoid);

} // namespace utm
