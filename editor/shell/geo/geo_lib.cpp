#include "editor/shell/geo/geo_lib.h"

#include "editor/shell/geo/transverse_mercator.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// The coarse National Grid shifts (metres) at nodes 350 km apart, rows from
// the south, three nodes a row.
constexpr double kCoarseStep = 350000.0;
constexpr int kCoarseColumns = 3;
constexpr int kCoarseRows = 5;
constexpr double kCoarseEast[kCoarseRows][kCoarseColumns] = {
    {92, 96, 102}, {89, 96, 105}, {85, 97, 108}, {93, 99, 106}, {99, 104, 107}};
constexpr double kCoarseNorth[kCoarseRows][kCoarseColumns] = {
    {-82, -80, -82}, {-75, -75, -78}, {-58, -62, -62}, {-47, -52, -54}, {-44, -49, -52}};

// The Irish Grid to ITM shifts (metres) at nodes 50 km apart, the first row
// at northing 15 km.
constexpr double kIrishStep = 50000.0;
constexpr double kIrishNorthStart = 15000.0;
constexpr int kIrishColumns = 9;
constexpr int kIrishRows = 10;
constexpr double kIrishEast[kIrishRows][kIrishColumns] = {
    {-7.0, -18.0, -28.95, -39.2, -49.0, -60.0, -71.0, -83.0, -93.0},
    {-6.4, -17.34, -28.34, -39.0, -49.53, -60.33, -71.0, -83.0, -93.0},
    {-6.2, -16.98, -27.98, -38.8, -49.55, -60.37, -71.38, -83.0, -93.0},
    {-6.0, -16.8, -27.8, -38.63, -49.49, -60.39, -71.37, -82.5, -93.0},
    {-6.0, -16.7, -27.69, -38.48, -49.35, -60.24, -71.11, -82.0, -93.0},
    {-7.0, -17.06, -27.57, -38.29, -49.12, -59.96, -70.7, -81.5, -93.0},
    {-6.0, -16.84, -27.33, -38.03, -48.81, -59.58, -70.23, -80.9, -90.0},
    {-5.5, -16.15, -26.89, -37.5, -48.41, -59.13, -69.82, -80.5, -91.0},
    {-2.94, -14.77, -26.14, -37.5, -47.92, -58.66, -69.56, -80.82, -91.0},
    {-3.0, -14.0, -25.0, -36.0, -47.0, -58.2, -69.5, -80.0, -91.0}};
constexpr double kIrishNorth[kIrishRows][kIrishColumns] = {
    {73.5, 74.0, 74.8, 74.6, 74.5, 74.3, 74.2, 74.1, 74.0},
    {63.6, 63.79, 63.89, 63.77, 63.6, 63.5, 63.4, 63.2, 63.1},
    {53.4, 53.26, 53.06, 52.86, 52.68, 52.55, 52.47, 52.4, 53.5},
    {42.9, 42.6, 42.29, 42.02, 41.82, 41.65, 41.45, 41.3, 41.0},
    {32.5, 31.9, 31.56, 31.25, 31.01, 30.79, 30.53, 30.3, 30.1},
    {21.5, 21.19, 20.84, 20.54, 20.25, 19.97, 19.69, 19.45, 19.2},
    {10.4, 10.23, 10.1, 9.85, 9.53, 9.2, 8.91, 8.6, 8.4},
    {-1.64, -0.93, -0.7, -0.8, -1.16, -1.55, -1.83, -1.84, -1.85},
    {-13.99, -12.32, -11.57, -11.3, -11.82, -12.26, -12.55, -12.41, -12.0},
    {-22.0, -22.0, -22.0, -22.0, -22.4, -22.95, -23.3, -23.2, -23.0}};

// Outlines (longitude, latitude) that choose a grid.
constexpr double kBritain[][2] = {{-7.234, 49.737}, {-0.427, 50.244}, {2.516, 51.375},
                                  {-0.396, 61.257}, {-9.278, 57.546}, {-4.882, 54.491}};
constexpr double kIreland[][2] = {
    {-6.56, 55.64}, {-11.501, 55.268}, {-10.687, 50.872}, {-6.4, 51.457}, {-4.95, 54.49}};

// The alphabet of the 100-km squares: no I.
constexpr char kLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
constexpr int64_t k100Km = 10000000; // map units
constexpr int64_t k500Km = 50000000;

// The cell of a table of nodes `step` apart from `start` that holds the
// position with all four corners, and the position's place in it (0-1);
// false outside.
bool TableCell(double east, double north, double step, double northStart, int columns, int rows, int &i,
               int &j, double &u, double &v)
{
    if (!std::isfinite(east) || !std::isfinite(north))
        return false;
    const double fi = std::floor(east / step);
    const double fj = std::floor((north - northStart) / step);
    if (fi < 0 || fj < 0 || fi > columns - 2 || fj > rows - 2)
        return false;
    i = int(fi);
    j = int(fj);
    u = (east - step * i) / step;
    v = (north - northStart - step * j) / step;
    return true;
}

template <size_t R, size_t C>
double Bilinear(const double (&t)[R][C], int i, int j, double u, double v)
{
    const double s00 = t[j][i], s10 = t[j][i + 1], s01 = t[j + 1][i], s11 = t[j + 1][i + 1];
    return s00 + v * (s01 - s00) + u * (s10 - s00) + u * v * (s00 - s10 + s11 - s01);
}

bool AllDigits(const std::string &text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ZeroPadded(int64_t value, size_t width)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

} // namespace

// --- The National Grid's node shifts ---

TOSGBCorrection::TOSGBCorrection(const std::string &fileName)
{
    if (fileName.empty())
        return;
    nodes_ = ReadOSTN02(fileName);
    loaded_ = nodes_.Complete();
    if (!loaded_) {
        Global().TraceNote(
            "OSTN02 data not used (" +
            (nodes_.Error.empty() ? std::to_string(nodes_.Records) + " records" : nodes_.Error) +
            "): coarse correction");
        nodes_ = {};
    }
}

bool TOSGBCorrection::ApplyGrid(double &easting, double &northing, bool inverse)
{
    TOffsets shift;
    if (!cache_.Lookup(nodes_, OSTN02KeyOf(easting, northing), shift))
        return false;
    const double sign = inverse ? -1.0 : 1.0;
    easting += sign * shift.East / 1000.0;
    northing += sign * shift.North / 1000.0;
    return true;
}

bool TOSGBCorrection::ApplyCoarse(double &easting, double &northing, bool inverse)
{
    int i = 0, j = 0;
    double u = 0, v = 0;
    if (!TableCell(easting, northing, kCoarseStep, 0.0, kCoarseColumns, kCoarseRows, i, j, u, v))
        return false;
    const double sign = inverse ? -1.0 : 1.0;
    const double de = Bilinear(kCoarseEast, i, j, u, v);
    const double dn = Bilinear(kCoarseNorth, i, j, u, v);
    easting += sign * de;
    northing += sign * dn;
    return true;
}

bool TOSGBCorrection::Apply(double &easting, double &northing, bool inverse)
{
    if (loaded_) {
        if (ApplyGrid(easting, northing, inverse))
            return true;
        if (missing_++ == 0)
            firstMissing_ = OSTN02KeyOf(easting, northing);
    }
    if (ApplyCoarse(easting, northing, inverse))
        return true;
    if (std::isfinite(easting) && std::isfinite(northing))
        ++unshifted_;
    return false;
}

std::string UnshiftedPositionText(double easting, double northing)
{
    return "No National Grid shift is known at easting " + FormatFixed(easting, 0) + " m, northing " +
           FormatFixed(northing, 0) + " m: the position is converted without it and may be about 100 m out.";
}

// --- The library ---

TGeoLib::TGeoLib(const std::string &ostn02File) : correction_(ostn02File) {}

std::string TGeoLib::GridShortName(int grid)
{
    if (grid == kGridNone)
        return {};
    if (grid >= 1 && grid <= 60)
        return "UTM" + std::to_string(grid);
    if (grid == kGridOSGB)
        return "OSGB";
    if (grid == kGridITM)
        return "ITM";
    return "Grid?";
}

std::string TGeoLib::GridLongName(int grid)
{
    if (grid == kGridNone)
        return "Not geo-referenced data (eg site drawings)";
    if (grid >= 1 && grid <= 60)
        return "UTM (Universal Transverse Mercator)";
    if (grid == kGridOSGB)
        return "OSGB National Grid";
    if (grid == kGridITM)
        return "Irish Transverse Mercator (2001)";
    return "Unknown cartesian grid system";
}

std::string TGeoLib::SquareLetters(int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= 7 * k100Km || y >= 13 * k100Km)
        return {};
    char first = 'S';
    if (y >= 2 * k500Km) {
        if (x >= k500Km)
            return {}; // H has no eastern neighbour
        first = 'H';
        y -= 2 * k500Km;
    } else if (y >= k500Km) {
        first = 'N';
        y -= k500Km;
    }
    if (x >= k500Km) {
        first = char(first + 1); // T, O
        x -= k500Km;
    }
    const int64_t index = x / k100Km - 5 * (y / k100Km) + 20;
    return std::string{first, kLetters[index]};
}

std::string TGeoLib::GridReference(int64_t x, int64_t y)
{
    const std::string letters = SquareLetters(x, y);
    if (letters.empty())
        return {};
    return letters + ZeroPadded((x / 10000 % 1000) * 1000 + (y / 10000 % 1000), 6);
}

std::string TGeoLib::KmDigits(int64_t v) { return ZeroPadded(v % k100Km / 100000, 2); }

std::string TGeoLib::TileName(int64_t x, int64_t y)
{
    const std::string letters = SquareLetters(x, y);
    return letters.empty() ? std::string() : letters + KmDigits(x) + KmDigits(y);
}

bool TGeoLib::IsSquare(const std::string &text)
{
    // Every square the letters are written for is read back: the grid's
    // range of 700 by 1300 km, less the squares east of the H squares.
    const std::string t = UpperAscii(text);
    if (t.size() != 2 || t[1] < 'A' || t[1] > 'Z' || t[1] == 'I')
        return false;
    const int k = int(std::string(kLetters).find(t[1]));
    const int column = k % 5;
    const int rowFromNorth = k / 5;
    switch (t[0]) {
    case 'S':
    case 'N':
        return true;
    case 'T':
    case 'O':
        return column < 2; // the grid ends 700 km east
    case 'H':
        return rowFromNorth >= 2; // and 1300 km north
    default:
        return false;
    }
}

bool TGeoLib::SquareOrigin(const std::string &text, int32_t &x, int32_t &y)
{
    if (!IsSquare(text))
        return false;
    const std::string t = UpperAscii(text);
    const int k = int(std::string(kLetters).find(t[1]));
    const int column = k % 5;
    const int row = 4 - k / 5;
    x = (t[0] == 'T' || t[0] == 'O' ? int32_t(k500Km) : 0) + int32_t(k100Km) * column;
    y = (t[0] == 'N' || t[0] == 'O' ? int32_t(k500Km)
         : t[0] == 'H'              ? int32_t(2 * k500Km)
                                    : 0) +
        int32_t(k100Km) * row;
    return true;
}

bool TGeoLib::ParseTileName(const std::string &text, int32_t &x, int32_t &y, int32_t &size)
{
    const std::string t = UpperAscii(text);
    int32_t ox = 0, oy = 0;
    if (t.size() < 2 || !SquareOrigin(t.substr(0, 2), ox, oy))
        return false;
    const std::string rest = t.substr(2);
    // Digits only reach here (AllDigits), a few at a time.
    auto number = [](std::string_view digits) {
        int32_t v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v);
        return v;
    };
    int32_t s = 0;
    if (rest.empty()) {
        s = 10000000;
    } else if (rest.size() == 4 && AllDigits(rest.substr(0, 2)) &&
               (rest.substr(2) == "NE" || rest.substr(2) == "NW" || rest.substr(2) == "SE" ||
                rest.substr(2) == "SW")) {
        const int32_t d = number(std::string_view(rest).substr(0, 2));
        ox += 1000000 * (d / 10);
        oy += 1000000 * (d % 10);
        if (rest[2] == 'N')
            oy += 500000;
        if (rest[3] == 'E')
            ox += 500000;
        s = 500000;
    } else if ((rest.size() == 2 || rest.size() == 4 || rest.size() == 6) && AllDigits(rest)) {
        // The first half of the digits counts east, the second north, in
        // squares of 10, 1 or 0.1 km.
        const size_t half = rest.size() / 2;
        s = half == 1 ? 1000000 : half == 2 ? 100000 : 10000;
        ox += s * number(std::string_view(rest).substr(0, half));
        oy += s * number(std::string_view(rest).substr(half));
    } else {
        return false;
    }
    x = ox;
    y = oy;
    size = s;
    return true;
}

int TGeoLib::UTMZone(double longitude)
{
    // Beyond a half turn there is no zone (and the whole degrees might not
    // fit an int).
    if (!std::isfinite(longitude) || longitude < -180 || longitude > 180)
        return 0;
    // 180 degrees east is 180 west: the meridian where zone 1 begins.
    return int(std::trunc(longitude + 180.0)) / 6 % 60 + 1;
}

bool TGeoLib::InPolygon(const double (*outline)[2], int count, double latitude, double longitude)
{
    bool inside = false;
    for (int k = 0, prev = count - 1; k < count; prev = k++) {
        const double lon0 = outline[prev][0], lat0 = outline[prev][1];
        const double lon1 = outline[k][0], lat1 = outline[k][1];
        if ((latitude >= lat0 && latitude < lat1) || (latitude < lat0 && latitude >= lat1)) {
            const double at = lon0 + (latitude - lat0) * (lon1 - lon0) / (lat1 - lat0);
            if (at > longitude)
                inside = !inside;
        }
    }
    return inside;
}

int TGeoLib::SuggestGrid(int grid, double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return 0;
    const bool britain = InPolygon(kBritain, int(std::size(kBritain)), latitude, longitude);
    const bool ireland = InPolygon(kIreland, int(std::size(kIreland)), latitude, longitude);
    if (grid == kGridUnset) {
        int suggestion = 0;
        if (britain)
            suggestion = kGridOSGB;
        if (ireland)
            suggestion = kGridITM;
        if (suggestion == 0 && longitude > -180 && longitude < 180 && latitude > -80 && latitude < 84)
            suggestion = UTMZone(longitude);
        return suggestion;
    }
    if ((grid == kGridOSGB && britain) || (grid == kGridITM && ireland) ||
        (grid >= 1 && grid <= 60 && grid == UTMZone(longitude)))
        return grid;
    return 0;
}

bool TGeoLib::LatLonToGrid(int grid, double longitude, double latitude, double &easting, double &northing)
{
    double e = 0, n = 0;
    if (grid == kGridOSGB) {
        if (!LatLonToTM(kOSGBProjection, latitude, longitude, e, n))
            return false;
        const int before = correction_.MissingCount(), unshifted = correction_.UnshiftedCount();
        const double projectedE = e, projectedN = n;
        correction_.Apply(e, n, false);
        ReportShift(before, unshifted, projectedE, projectedN);
    } else if (grid == kGridITM) {
        if (!LatLonToTM(kITMProjection, latitude, longitude, e, n))
            return false;
    } else if (grid >= 1 && grid <= 60) {
        if (!LatLonToTM(UTMProjection(grid), latitude, longitude, e, n))
            return false;
    } else {
        return false;
    }
    easting = e;
    northing = n;
    return true;
}

bool TGeoLib::GridToLatLonRaw(int grid, double easting, double northing, double &latitude, double &longitude)
{
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return false;
    if (grid == kGridOSGB) {
        correction_.Apply(easting, northing, true);
        return TMToLatLon(kOSGBProjection, easting, northing, latitude, longitude);
    }
    if (grid == kGridITM)
        return TMToLatLon(kITMProjection, easting, northing, latitude, longitude);
    if (grid >= 1 && grid <= 60)
        return TMToLatLon(UTMProjection(grid), easting, northing, latitude, longitude);
    return false;
}

bool TGeoLib::GridToLatLon(int grid, double easting, double northing, double &latitude, double &longitude)
{
    if (grid < 1 || grid > kGridITM)
        return false;
    const int before = correction_.MissingCount(), unshifted = correction_.UnshiftedCount();
    double lat = 0, lon = 0;
    const bool done = GridToLatLonRaw(grid, easting, northing, lat, lon);
    // A position the projection refused was not converted at all: no box
    // says that it was converted without a shift.
    if (!done)
        return false;
    ReportShift(before, unshifted, easting, northing);
    latitude = lat;
    longitude = lon;
    return true;
}

bool TGeoLib::GridToGeoPos(int grid, double easting, double northing, TGeoPos &pos)
{
    double lat = 0, lon = 0;
    if (!GridToLatLon(grid, easting, northing, lat, lon))
        return false;
    pos = {uint8_t(grid), lat, lon};
    return true;
}

void TGeoLib::ReportShift(int missingBefore, int unshiftedBefore, double easting, double northing)
{
    // A position that no table shifts was also no node of the file: it is
    // told once, as unshifted, and the key it had not goes to the trace.
    // Repeats are trace errors, not problems: a problem line calls up the
    // "unusual error" box, which would stand for every position again.
    if (correction_.UnshiftedCount() != unshiftedBefore) {
        if (correction_.MissingCount() != missingBefore)
            Global().TraceError("OSTN02 key not found : " + std::to_string(OSTN02KeyOf(easting, northing)));
        ReportUnshifted(easting, northing);
        return;
    }
    if (correction_.MissingCount() != missingBefore)
        ReportMissingNode(easting, northing);
}

void TGeoLib::ReportMissingNode(double easting, double northing)
{
    const std::string text = "OSTN02 key not found : " + std::to_string(OSTN02KeyOf(easting, northing));
    if (reported_) {
        Global().TraceError(text);
        return;
    }
    reported_ = true;
    ErrorMessage(text);
}

void TGeoLib::ReportUnshifted(double easting, double northing)
{
    const std::string text = UnshiftedPositionText(easting, northing);
    if (reportedUnshifted_) {
        Global().TraceError(text);
        return;
    }
    reportedUnshifted_ = true;
    ErrorMessage(text);
}

bool TGeoLib::IrishGridToITM(double &easting, double &northing)
{
    int i = 0, j = 0;
    double u = 0, v = 0;
    if (!TableCell(easting, northing, kIrishStep, kIrishNorthStart, kIrishColumns, kIrishRows, i, j, u, v))
        return false;
    const double de = Bilinear(kIrishEast, i, j, u, v);
    const double dn = Bilinear(kIrishNorth, i, j, u, v);
    easting += de + 400000.0;
    northing += dn + 500000.0;
    return true;
}

void TGeoLib::DegToDMS(double value, double &degrees, double &minutes, double &seconds)
{
    degrees = std::trunc(value);
    const double f = std::fabs(value) - std::trunc(std::fabs(value));
    minutes = std::trunc(f * 60.0);
    const double m = f * 60.0;
    seconds = (m - std::trunc(m)) * 60.0;
}

std::string TGeoLib::DMSText(double seconds, double minutes, double degrees)
{
    if (!std::isfinite(seconds) || !std::isfinite(minutes) || !std::isfinite(degrees))
        return {};
    // The seconds as the fixed format rounds them to thousandths (an exact
    // half to the even neighbour); a text that reads 60.000 carries into the
    // minutes. Rounding the number first rounded twice: 1.0005, which lies
    // just below the half, came out 1.001.
    std::string secondsText = FormatFixed(seconds, 3);
    double s = 0;
    std::from_chars(secondsText.data(), secondsText.data() + secondsText.size(), s);
    double m = minutes;
    double d = std::fabs(degrees);
    if (s >= 60.0) {
        secondsText = FormatFixed(s - 60.0, 3);
        m += 1;
    }
    if (m >= 60.0) {
        m -= 60.0;
        d += 1;
    }
    return FormatFixed(d, 0) + "\xB0 " + FormatFixed(m, 0) + "' " + secondsText + "\"";
}

std::string TGeoLib::GeoPosText(const TGeoPos &pos)
{
    if (!std::isfinite(pos.Latitude) || !std::isfinite(pos.Longitude))
        return {};
    double d = 0, m = 0, s = 0;
    DegToDMS(pos.Latitude, d, m, s);
    std::string text = (pos.Latitude > 0 ? "N" : "S") + DMSText(s, m, d) + " : ";
    DegToDMS(pos.Longitude, d, m, s);
    return text + (pos.Longitude > 0 ? "E" : "W") + DMSText(s, m, d);
}
