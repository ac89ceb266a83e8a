/*
 * Reads typed angles into signed degrees and turns positions into grid metres. LatLonToGrid
 * settles the region first, then either projects to the National Grid and passes the result
 * through TOSTN02::Apply, or projects to UTM. The region and the UTM zone are kept between calls,
 * so the grid a point gets can depend on the points converted before it. The node file is read at
 * the first National Grid conversion, not at construction.
 */
#include "editor/shell/geo/geodesy.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/transverse_mercator.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"
#include "platform/ascii_case.h"

#include <cctype>
#include <cmath>

namespace {

// Longer runs of digits are refused rather than overflowing.
constexpr size_t kLongestRun = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double ParseDegrees(const std::string &text)
{
    std::string t = TrimWhite(text);
    for (char &c : t)
        c = AsciiUpper(c);
    if (t.empty())
        return kNoDegrees;
    const double sign = t[0] == '-' || t[0] == 'S' || t[0] == 'W' ? -1.0 : 1.0;
    size_t pos = std::string("-ENSW").find(t[0]) != std::string::npos ? 1 : 0;
    double numbers[3] = {0, 0, 0};
    bool digits = false;
    int thousandths = 0;
    for (int field = 0; field < 3 && pos < t.size(); ++field) {
        while (pos < t.size() && !IsDigit(t[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < t.size() && IsDigit(t[pos]))
            numbers[field] = numbers[field] * 10 + (t[pos++] - '0');
        if (pos - start > kLongestRun)
            return kNoDegrees;
        // Tells a typed "0" from a text without digits; both leave the numbers at zero.
        digits = digits || pos > start;
        if (field == 2 && pos < t.size() && t[pos] == '.') {
            // Thousandths: the first three characters after the point,
            // padded with "0"; a character that is no digit ends them.
            ++pos;
            // Three rounds whatever was typed, so ".5" becomes 500 and ".0456" becomes 45.
            for (int k = 0; k < 3; ++k) {
                const bool digit = pos < t.size() && IsDigit(t[pos]);
                thousandths = thousandths * 10 + (digit ? t[pos] - '0' : 0);
                if (digit)
                    ++pos;
            }
        }
    }
    if (!digits)
        return kNoDegrees;
    // "W0 7 39.5" gives -(0 + 7/60 + 39/3600 + 500/3600000), about -0.127639.
    return sign * (numbers[0] + numbers[1] / 60.0 + numbers[2] / 3600.0 + thousandths / 3600000.0);
}

bool TGeoRect::Holds(double latitude, double longitude) const
{
    return latitude >= SouthWest.Latitude && latitude <= NorthEast.Latitude &&
           longitude >= SouthWest.Longitude && longitude <= NorthEast.Longitude;
}

bool TOSTN02::Apply(double &easting, double &northing)
{
    // Set before reading, so a file that fails is not opened again for each point.
    if (!Loaded) {
        Loaded = true;
        if (!FileName.empty()) {
            nodes_ = ReadOSTN02(FileName);
            Complete = nodes_.Complete();
            if (!Complete)
                nodes_ = {};
        }
    }
    TOffsets shift;
    if (Complete && cache_.Lookup(nodes_, OSTN02KeyOf(easting, northing), shift)) {
        easting += shift.East / 1000.0;
        northing += shift.North / 1000.0;
        return true;
    }
    // Reached without a complete file and also for a node the file lacks; easting and northing are
    // still unshifted in both cases.
    return TOSGBCorrection::ApplyCoarse(easting, northing, false);
}

TGeodesy::TGeodesy(const std::string &gridFile) : Shifts(gridFile) {}

int TGeodesy::Region(double latitude, double longitude) const
{
    // Tested first because the world rectangle contains the British one and would otherwise claim
    // its points.
    if (Britain.Holds(latitude, longitude))
        return 1;
    if (World.Holds(latitude, longitude))
        return 3;
    return 0;
}

int TGeodesy::Zone(double latitude, double longitude)
{
    // Written as a negated range so that a latitude that is not a number is refused too.
    if (!(latitude > -80 && latitude < 84) || !std::isfinite(longitude))
        return 0;
    return TGeoLib::UTMZone(longitude);
}

bool TGeodesy::LatLonToGrid(double latitude, double longitude, double &easting, double &northing)
{
    easting = -1;
    northing = -1;
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return false;
    // A region the position does not fit is decided again from it, so the
    // first point outside Britain is converted too.
    if (RegionId == 1 && !Britain.Holds(latitude, longitude))
        RegionId = 0;
    if (RegionId == 3 && !World.Holds(latitude, longitude))
        RegionId = 0;
    // A region that still fits is not chosen again: after a UTM point, one inside Britain stays in
    // UTM, since the world rectangle holds it as well.
    if (RegionId == 0)
        RegionId = uint8_t(Region(latitude, longitude));
    double e = -1, n = -1;
    if (RegionId == 1) {
        if (!LatLonToTM(kOSGBProjection, latitude, longitude, e, n))
            return false;
        if (!Shifts.Apply(e, n)) {
            ++Unshifted;
            const std::string text = UnshiftedPositionText(e, n);
            // Told once; repeats go to the trace as errors (a problem line
            // would call up the "unusual error" box for each).
            if (reportedUnshifted_) {
                Global().TraceError(text);
            } else {
                reportedUnshifted_ = true;
                ErrorMessage(text);
            }
        }
    } else if (RegionId == 3) {
        // The first point's zone serves later ones, keeping them on one grid: after a point at 5.9
        // east (zone 31), one at 6.1 east is also projected in zone 31.
        if (UTMZone == 0)
            UTMZone = Zone(latitude, longitude);
        if (UTMZone > 0 && !LatLonToTM(UTMProjection(UTMZone), latitude, longitude, e, n))
            return false;
    }
    easting = e;
    northing = n;
    return easting != -1 && northing != -1;
}
