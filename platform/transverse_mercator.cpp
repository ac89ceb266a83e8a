#include "platform/transverse_mercator.h"

#include <cmath>

namespace tmerc {
namespace {

constexpr double kDegree = M_PI / 180.0;

} // namespace

Projection::Projection(const Grid &grid) : grid_(grid)
{
    const double f = grid.ellipsoid.f;
    e_ = std::sqrt(f * (2 - f));
    smallE_ = f * (2 - f) <= 0.01;
    const double n = f / (2 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    n_ = n;
    A_ = grid.ellipsoid.a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    alpha_[0] = beta_[0] = 0;
    alpha_[1] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
    alpha_[2] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
    alpha_[3] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
    alpha_[4] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
    alpha_[5] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
    alpha_[6] = 212378941 * n6 / 319334400;
    beta_[1] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
    beta_[2] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
    beta_[3] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
    beta_[4] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
    beta_[5] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
    beta_[6] = 20648693 * n6 / 638668800;
    kA_ = grid.scale * A_;
    xi0_ = ConformalXi(grid.originLatitude * kDegree);
}

// sinh(e atanh(e sin(phi))) for |sin(phi)| <= 1. On the earth's ellipsoids
// (e^2 below 0.01) both functions are short power series: atanh(y) =
// y (1 + y^2/3 + y^4/5 + ...) with y^2 <= e^2 needs its terms to y^15, and
// sinh(q) = q (1 + q^2/6 + q^4/120 + ...) with q below 0.01 its terms to
// q^7: the first term left out is below a thirtieth of the last digit.
double Projection::Sigma(double sinPhi) const
{
    if (!smallE_)
        return std::sinh(e_ * std::atanh(e_ * sinPhi));
    const double y = e_ * sinPhi, z = y * y;
    const double atanhY =
        y *
        (1 + z * (1.0 / 3 +
                  z * (1.0 / 5 +
                       z * (1.0 / 7 + z * (1.0 / 9 + z * (1.0 / 11 + z * (1.0 / 13 + z * (1.0 / 15))))))));
    const double q = e_ * atanhY, w = q * q;
    return q * (1 + w * (1.0 / 6 + w * (1.0 / 120 + w * (1.0 / 5040))));
}

// The rectifying ordinate (xi) of a point on the central meridian.
double Projection::ConformalXi(double phi) const
{
    const double t = std::sinh(std::atanh(std::sin(phi)) - e_ * std::atanh(e_ * std::sin(phi)));
    const double xi1 = std::atan(t);
    double xi = xi1;
    for (int j = 1; j <= 6; ++j)
        xi += alpha_[j] * std::sin(2 * j * xi1);
    return xi;
}

double NormalizeLongitude(double longitude)
{
    // Most longitudes are in range already; remainder() is slow.
    if (longitude > -180.0 && longitude <= 180.0)
        return longitude;
    const double l = std::remainder(longitude, 360.0);
    return l == -180.0 ? 180.0 : l;
}

namespace {

// The sum of c[j] sin(2j zeta), j = 1..6, over the complex angle
// zeta = xi + i eta, given sin 2xi, cos 2xi, sinh 2eta and cosh 2eta: the
// real part is the sum of c[j] sin(2j xi) cosh(2j eta), the imaginary part
// that of c[j] cos(2j xi) sinh(2j eta). Clenshaw's recurrence in complex
// arithmetic: no sine or hyperbolic function of a multiple angle.
void TmSeriesSum(const double (&c)[7], double s2, double c2, double sh2, double ch2, double *re, double *im)
{
    // a = 2 cos 2zeta.
    const double ar = 2 * c2 * ch2, ai = -2 * s2 * sh2;
    double yr0 = 0, yi0 = 0, yr1 = 0, yi1 = 0; // y(k + 1), y(k + 2)
    for (int k = 6; k >= 1; --k) {
        const double yr = ar * yr0 - ai * yi0 - yr1 + c[k];
        const double yi = ar * yi0 + ai * yr0 - yi1;
        yr1 = yr0;
        yi1 = yi0;
        yr0 = yr;
        yi0 = yi;
    }
    // The sum is y(1) sin 2zeta.
    const double sr = s2 * ch2, si = c2 * sh2;
    *re = yr0 * sr - yi0 * si;
    *im = yr0 * si + yi0 * sr;
}

} // namespace

void Projection::Forward(double latitude, double longitude, double *easting, double *northing) const
{
    const double dl = (longitude - grid_.centralMeridian) * kDegree;
    double xi1, eta1, s2, c2, sh2, ch2;
    if (std::fabs(latitude) == 90.0) {
        // The pole: the conformal tangent below is infinite there.
        xi1 = std::copysign(M_PI / 2, latitude);
        eta1 = 0;
        s2 = 0;
        c2 = -1;
        sh2 = 0;
        ch2 = 1;
    } else {
        // The conformal tangent is t = n / cos(phi) with n below. Kept as
        // that quotient, never formed from sin(phi) alone, it stays exact
        // near the poles, where sin(phi) loses the digits that matter.
        double sphi, cphi, sdl, cdl;
        ::sincos(latitude * kDegree, &sphi, &cphi);
        ::sincos(dl, &sdl, &cdl);
        const double sigma = Sigma(sphi);
        const double n = sphi * std::sqrt(1 + sigma * sigma) - sigma;
        // xi1 = atan2(t, cos(dl)) and tanh(eta1) = sin(dl) / sqrt(1 + t^2),
        // both multiplied out by cos(phi).
        const double m = cphi * cdl;
        xi1 = std::atan2(n, m);
        const double u = sdl * cphi / std::sqrt(cphi * cphi + n * n);
        eta1 = std::atanh(u);
        // The double angles from these: sin xi1 = n / r and cos xi1 = m / r
        // with r^2 = n^2 + m^2; tanh eta1 = u.
        const double r = 1 / (n * n + m * m);
        s2 = 2 * n * m * r;
        c2 = (m - n) * (m + n) * r;
        const double w = 1 / ((1 - u) * (1 + u));
        sh2 = 2 * u * w;
        ch2 = (1 + u * u) * w;
    }
    double dxi, deta;
    TmSeriesSum(alpha_, s2, c2, sh2, ch2, &dxi, &deta);
    *easting = grid_.falseEasting + kA_ * (eta1 + deta);
    *northing = grid_.falseNorthing + kA_ * (xi1 + dxi - xi0_);
}

void Projection::Inverse(double easting, double northing, double *latitude, double *longitude) const
{
    const double xi = (northing - grid_.falseNorthing) / kA_ + xi0_;
    const double eta = (easting - grid_.falseEasting) / kA_;
    double s2, c2;
    ::sincos(2 * xi, &s2, &c2);
    const double sh2 = std::sinh(2 * eta), ch2 = std::sqrt(1 + sh2 * sh2);
    double dxi, deta;
    TmSeriesSum(beta_, s2, c2, sh2, ch2, &dxi, &deta);
    const double xi1 = xi - dxi, eta1 = eta - deta;
    double sxi1, cxi1;
    ::sincos(xi1, &sxi1, &cxi1);
    const double sheta1 = std::sinh(eta1);
    const double tau1 = sxi1 / std::sqrt(sheta1 * sheta1 + cxi1 * cxi1);
    // Newton's method for the geographic tangent whose conformal tangent is tau1.
    const double e2 = e_ * e_;
    double tau = tau1;
    for (int i = 0; i < 6; ++i) {
        const double s = std::sqrt(1 + tau * tau);
        const double sigma = Sigma(tau / s);
        const double taui = tau * std::sqrt(1 + sigma * sigma) - sigma * s;
        const double d =
            (tau1 - taui) / std::sqrt(1 + taui * taui) * (1 + (1 - e2) * tau * tau) / ((1 - e2) * s);
        tau += d;
        if (std::fabs(d) < 1e-14)
            break;
    }
    *latitude = std::atan(tau) / kDegree;
    *longitude = grid_.centralMeridian + std::atan2(sheta1, cxi1) / kDegree;
}

bool Projection::ForwardChecked(double latitude, double longitude, double *easting, double *northing) const
{
    if (!(std::fabs(latitude) <= 90.0) || !std::isfinite(longitude))
        return false;
    const double dl = NormalizeLongitude(longitude - grid_.centralMeridian);
    if (std::fabs(latitude) < 90.0 && std::fabs(dl) > kMaxLongitudeDifference)
        return false;
    double e, n;
    Forward(latitude, grid_.centralMeridian + dl, &e, &n);
    if (!std::isfinite(e) || !std::isfinite(n))
        return false;
    *easting = e;
    *northing = n;
    return true;
}

bool Projection::InverseChecked(double easting, double northing, double *latitude, double *longitude) const
{
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return false;
    // Far outside the domain the series' hyperbolic terms overflow: refuse
    // before computing. 30 degrees from the central meridian is eta 0.55 at
    // most; a pole is xi pi/2.
    const double xi = (northing - grid_.falseNorthing) / kA_ + xi0_;
    const double eta = (easting - grid_.falseEasting) / kA_;
    if (std::fabs(eta) > 0.6 || std::fabs(xi) > M_PI / 2 + 1e-9)
        return false;
    double lat, lon;
    Inverse(easting, northing, &lat, &lon);
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0)
        return false;
    if (std::fabs(lat) < 90.0 && std::fabs(lon - grid_.centralMeridian) > kMaxLongitudeDifference)
        return false;
    // The series are each other's inverse only inside the domain: a point
    // that does not project back onto itself (to a tenth of a millimetre) is
    // outside.
    double e, n;
    Forward(lat, lon, &e, &n);
    if (!(std::hypot(e - easting, n - northing) < 1e-4))
        return false;
    *latitude = lat;
    *longitude = NormalizeLongitude(lon);
    return true;
}

Grid UtmGrid(const Ellipsoid &ellipsoid, int zone, bool south)
{
    return Grid{ellipsoid, 0.0, 6.0 * zone - 183.0, 0.9996, 500000.0, south ? 10000000.0 : 0.0};
}

Grid BritishNationalGrid() { return Grid{kAiry1830, 49.0, -2.0, 0.9996012717, 400000.0, -100000.0}; }

Grid IrishTransverseMercator() { return Grid{kGrs80, 53.5, -8.0, 0.99982, 600000.0, 750000.0}; }

} // namespace tmerc
