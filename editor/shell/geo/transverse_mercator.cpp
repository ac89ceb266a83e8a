#include "editor/shell/geo/transverse_mercator.h"

#include "platform/transverse_mercator.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

tmerc::Projection MakeEditorTMProjection(const TTMParams &p)
{
    constexpr tmerc::Ellipsoid ellipsoid{kGRS80A, 1.0 - kGRS80B / kGRS80A};
    return tmerc::Projection(tmerc::Grid{ellipsoid, p.OriginLatitude, p.CentralMeridian, p.Scale,
                                         p.FalseEasting, p.FalseNorthing});
}

// The projection of a grid, set up once: its series' coefficients and its
// origin's ordinate cost more than projecting a point. Callers convert
// run after run of positions on one or two grids, so each thread keeps the
// last few grids it used, compared by their bits.
const tmerc::Projection &EditorTMProjection(const TTMParams &p)
{
    struct TCachedTM {
        TTMParams params;
        tmerc::Projection projection;
    };
    constexpr int kCachedTMs = 4;
    thread_local std::optional<TCachedTM> cached[kCachedTMs];
    thread_local int nextTM = 0;
    for (const std::optional<TCachedTM> &c : cached)
        if (c && std::memcmp(&c->params, &p, sizeof p) == 0)
            return c->projection;
    std::optional<TCachedTM> &slot = cached[nextTM];
    nextTM = (nextTM + 1) % kCachedTMs;
    slot.emplace(TCachedTM{p, MakeEditorTMProjection(p)});
    return slot->projection;
}

} // namespace

TTMParams UTMProjection(int zone) { return {0.0, 6.0 * zone - 183.0, 0.9996, 500000.0, 0.0}; }

bool LatLonToTM(const TTMParams &p, double latitude, double longitude, double &easting, double &northing)
{
    // A longitude beyond a whole turn is no angle anyone typed: its
    // remainder would be rounding.
    if (!(std::fabs(longitude) <= 360.0))
        return false;
    double e = 0, n = 0;
    if (!EditorTMProjection(p).ForwardChecked(latitude, longitude, &e, &n))
        return false;
    easting = e;
    northing = n;
    return true;
}

bool TMToLatLon(const TTMParams &p, double easting, double northing, double &latitude, double &longitude)
{
    double lat = 0, lon = 0;
    if (!EditorTMProjection(p).InverseChecked(easting, northing, &lat, &lon))
        return false;
    latitude = lat;
    longitude = lon;
    return true;
}
