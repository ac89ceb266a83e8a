/*
 * Wraps the zone's transverse Mercator for callers that work in radians: the zone number is
 * checked, a projection is built for the call, and angles are converted to or from degrees around
 * it.
 */
#include "engine/view/projection/utm_series.h"

#include <cmath>

namespace utm {
namespace {

constexpr double kUtmDegree = M_PI / 180.0;

bool IsZone(int zone) { return zone >= 1 && zone <= 60; }

tmerc::Projection ZoneProjection(const Ellipsoid &ellipsoid, int zone, bool south)
{
    return tmerc::Projection(tmerc::UtmGrid(ellipsoid, zone, south));
}

} // namespace

bool Forward(double phi, double lambda, int zone, double *easting, double *northing,
             const Ellipsoid &ellipsoid)
{
    if (!IsZone(zone))
        return false;
    // The sign of the latitude picks the hemisphere; the equator itself counts as north, so its
    // northing is 0, not 10000000.
    return ZoneProjection(ellipsoid, zone, phi < 0)
        .ForwardChecked(phi / kUtmDegree, lambda / kUtmDegree, easting, northing);
}

bool Inverse(double easting, double northing, int zone, bool south, double *latitude, double *longitude,
             const Ellipsoid &ellipsoid)
{
    // Locals, so a refused point leaves the caller's values untouched.
    double lat, lon;
    if (!IsZone(zone) ||
        !ZoneProjection(ellipsoid, zone, south).InverseChecked(easting, northing, &lat, &lon))
        return false;
    *latitude = lat * kUtmDegree;
    *longitude = lon * kUtmDegree;
    return true;
}

} // namespace utm
