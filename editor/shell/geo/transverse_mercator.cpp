#include "editor/shell/geo/transverse_mercator.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kN = (kGRS80A - kGRS80B) / (kGRS80A + kGRS80B);
constexpr double kE2 = (kGRS80A * kGRS80A - kGRS80B * kGRS80B) / (kGRS80A * kGRS80A);
// The meridian arc's coefficients in n.
constexpr double kN2 = kN * kN;
constexpr double kN3 = kN2 * kN;
constexpr double kMa = 1 + kN + 1.25 * kN2 + 1.25 * kN3;
constexpr double kMb = 3 * kN + 3 * kN2 + 21.0 / 8.0 * kN3;
constexpr double kMc = 15.0 / 8.0 * kN2 + 15.0 / 8.0 * kN3;
constexpr double kMd = 35.0 / 24.0 * kN3;
// The inverse's meridian arc is settled to this (metres), in at most so
// many steps.
constexpr double kArcTolerance = 0.001;
constexpr int kArcSteps = 40;

// The meridian arc from the true origin's latitude to phi (radians).
double MeridianArc(double bF0, double phi, double phi0)
{
    const double d = phi - phi0;
    const double s = phi + phi0;
    // The multiple angles from the single ones.
    const double sd = std::sin(d), cd = std::cos(d), cs = std::cos(s);
    const double sin2d = 2 * sd * cd, cos2s = 2 * cs * cs - 1;
    const double sin3d = sd * (3 - 4 * sd * sd), cos3s = cs * (4 * cs * cs - 3);
    return bF0 * (kMa * d - kMb * sd * cs + kMc * sin2d * cos2s - kMd * sin3d * cos3s);
}

} // namespace

TTMParams UTMProjection(int zone) { return {0.0, 6.0 * zone - 183.0, 0.9996, 500000.0, 0.0}; }

bool LatLonToTM(const TTMParams &p, double latitude, double longitude, double &easting, double &northing)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
        std::fabs(longitude) > 360.0)
        return false;
    double dl = std::remainder(longitude - p.CentralMeridian, 360.0);
    if (std::fabs(dl) > 60.0)
        return false;
    const double aF0 = kGRS80A * p.Scale;
    const double bF0 = kGRS80B * p.Scale;
    const double phi = latitude * kRad;
    const double phi0 = p.OriginLatitude * kRad;
    dl *= kRad;
    const double s = std::sin(phi), c = std::cos(phi), t = s / c;
    const double t2 = t * t, t4 = t2 * t2;
    const double w = 1 - kE2 * s * s;
    const double nu = aF0 / std::sqrt(w);
    const double rho = aF0 * (1 - kE2) / (w * std::sqrt(w));
    const double eta2 = nu / rho - 1;
    const double m = MeridianArc(bF0, phi, phi0);
    const double c3 = c * c * c, c5 = c3 * c * c;
    const double i = m + p.FalseNorthing;
    const double ii = nu / 2 * s * c;
    const double iii = nu / 24 * s * c3 * (5 - t2 + 9 * eta2);
    const double iiia = nu / 720 * s * c5 * (61 - 58 * t2 + t4);
    const double iv = nu * c;
    const double v = nu / 6 * c3 * (nu / rho - t2);
    const double vi = nu / 120 * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
    const double l2 = dl * dl;
    northing = i + l2 * (ii + l2 * (iii + l2 * iiia));
    easting = p.FalseEasting + dl * (iv + l2 * (v + l2 * vi));
    return std::isfinite(easting) && std::isfinite(northing);
}

bool TMToLatLon(const TTMParams &p, double easting, double northing, double &latitude, double &longitude)
{
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return false;
    const double aF0 = kGRS80A * p.Scale;
    const double bF0 = kGRS80B * p.Scale;
    const double phi0 = p.OriginLatitude * kRad;
    const double dn = northing - p.FalseNorthing;
    double phi = dn / aF0 + phi0;
    double m = MeridianArc(bF0, phi, phi0);
    int steps = 0;
    while (std::fabs(dn - m) >= kArcTolerance) {
        if (++steps > kArcSteps || !std::isfinite(m))
            return false;
        phi += (dn - m) / aF0;
        m = MeridianArc(bF0, phi, phi0);
    }
    // A last step makes the arc's remainder far smaller than the tolerance.
    phi += (dn - m) / aF0;
    if (std::fabs(phi) >= std::numbers::pi / 2)
        return false;
    const double s = std::sin(phi), c = std::cos(phi), t = s / c;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double w = 1 - kE2 * s * s;
    const double nu = aF0 / std::sqrt(w);
    const double rho = aF0 * (1 - kE2) / (w * std::sqrt(w));
    const double eta2 = nu / rho - 1;
    const double sec = 1 / c;
    const double nu3 = nu * nu * nu, nu5 = nu3 * nu * nu, nu7 = nu5 * nu * nu;
    const double vii = t / (2 * rho * nu);
    const double viii = t / (24 * rho * nu3) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
    const double ix = t / (720 * rho * nu5) * (61 + 90 * t2 + 45 * t4);
    const double x = sec / nu;
    const double xi = sec / (6 * nu3) * (nu / rho + 2 * t2);
    const double xii = sec / (120 * nu5) * (5 + 28 * t2 + 24 * t4);
    const double xiia = sec / (5040 * nu7) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);
    const double de = easting - p.FalseEasting;
    const double e2 = de * de;
    latitude = (phi - e2 * (vii - e2 * (viii - e2 * ix))) / kRad;
    longitude = p.CentralMeridian + de * (x - e2 * (xi - e2 * (xii - e2 * xiia))) / kRad;
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0;
}
