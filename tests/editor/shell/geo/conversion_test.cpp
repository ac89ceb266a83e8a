// Conversions between latitude and longitude and grid metres against the
// outside references of tests/data/grids (cs2cs), the Irish Grid table,
// the coarse National Grid table and degree texts.
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/transverse_mercator.h"

#include "test_paths.h"
#include "tests/support/comma_locale.h"
#include "editor/shell/geo/geodesy.h"
#include "platform/transverse_mercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The lines of a fixture without its comment lines.
std::vector<std::string> FixtureLines(const std::string &name)
{
    // A file that can't be opened gives an empty list rather than an error, so each caller asserts
    // the number of lines before its loop; otherwise the loop would check nothing and pass.
    std::ifstream in(std::string(MAP_TEST_DATA_DIR) + "/grids/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Fixture lines number their grids as TGeoLib does: 61 is OSGB, 62 is ITM, and any other number
// goes unchecked to UTMProjection as a zone.
TTMParams ProjectionOf(int grid)
{
    return grid == 61 ? kOSGBProjection : grid == 62 ? kITMProjection : UTMProjection(grid);
}

// Checks a fixture line "grid lat lon easting northing" both ways to a
// millimetre; gives the grid and the distance from its central meridian
// (degrees).
std::pair<int, double> ExpectForwardAndBackToAMillimetre(const std::string &line)
{
    std::istringstream s(line);
    int grid = 0;
    double lat = 0, lon = 0, e = 0, n = 0;
    // The function returns a value, so it can't use the ASSERT macros, which need a void function.
    // After a line that fails to parse it carries on and reports further failures for the same
    // line.
    EXPECT_TRUE(s >> grid >> lat >> lon >> e >> n) << line;
    const TTMParams p = ProjectionOf(grid);
    double ce = 0, cn = 0;
    EXPECT_TRUE(LatLonToTM(p, lat, lon, ce, cn)) << line;
    EXPECT_NEAR(ce, e, 0.001) << line;
    EXPECT_NEAR(cn, n, 0.001) << line;
    double clat = 0, clon = 0;
    // The way back starts from the reference metres, not from ce and cn, so a forward error can't
    // be cancelled by an equal inverse error.
    EXPECT_TRUE(TMToLatLon(p, e, n, clat, clon)) << line;
    // A millimetre is about 9e-9 degree of latitude.
    EXPECT_NEAR(clat, lat, 9e-9) << line;
    // The remainder brings the difference into -180 to 180, so 180 and -180 count as the same
    // meridian. Dividing by the cosine keeps the tolerance at about a millimetre on the ground as
    // meridians converge: at latitude 60 it doubles to 1.8e-8 degree.
    EXPECT_NEAR(std::remainder(clon - lon, 360.0), 0, 9e-9 / std::cos(lat * std::numbers::pi / 180)) << line;
    // Wrapped as well: longitude 179 seen from zone 1's meridian, -177, is 356 degrees away by
    // subtraction but 4 degrees in fact.
    return {grid, std::fabs(std::remainder(lon - p.CentralMeridian, 360.0))};
}

TEST(TransverseMercator, ForwardAndBackMatchCs2csToAMillimetre)
{
    const std::vector<std::string> lines = FixtureLines("tm_points.txt");
    ASSERT_EQ(lines.size(), 40u + 40u + 60u * 4u);
    std::set<int> grids;
    for (const std::string &line : lines)
        grids.insert(ExpectForwardAndBackToAMillimetre(line).first);
    EXPECT_EQ(grids.size(), 62u) << "Britain, Ireland and all 60 zones";
}

// Over the whole range accepted, 30 degrees either side of the central
// meridian, to a millimetre both ways; beyond it positions and the grid
// points of such positions are refused.
TEST(TransverseMercator, MatchesCs2csToAMillimetreOverTheWholeRangeAndRefusesBeyond)
{
    const std::vector<std::string> lines = FixtureLines("tm_wide.txt");
    ASSERT_EQ(lines.size(), 30u + 30u + 6u * 20u);
    double widest = 0;
    for (const std::string &line : lines)
        widest = std::max(widest, ExpectForwardAndBackToAMillimetre(line).second);
    // Keeps the fixture honest: without a point this far out, the test would pass without having
    // tried the edge of the range.
    EXPECT_GT(widest, 29.0);
    EXPECT_EQ(tmerc::kMaxLongitudeDifference, 30.0);
    const std::vector<std::string> far = FixtureLines("tm_far.txt");
    ASSERT_EQ(far.size(), 40u);
    for (const std::string &line : far) {
        std::istringstream s(line);
        int grid = 0;
        double lat = 0, lon = 0, e = 0, n = 0;
        ASSERT_TRUE(s >> grid >> lat >> lon >> e >> n) << line;
        // Distinct starting values show whether a refused call wrote to its outputs; callers may
        // rely on their variables staying as they were.
        double ce = 7, cn = 8, clat = 9, clon = 10;
        EXPECT_FALSE(LatLonToTM(ProjectionOf(grid), lat, lon, ce, cn)) << line;
        EXPECT_FALSE(TMToLatLon(ProjectionOf(grid), e, n, clat, clon)) << line;
        EXPECT_EQ(ce, 7);
        EXPECT_EQ(clat, 9);
    }
    // Just either side of the edge.
    double e = 0, n = 0;
    // Zone 31 has its central meridian at 3 E, so these longitudes lie a thousandth of a degree
    // inside or outside the limit of 30.
    EXPECT_TRUE(LatLonToTM(UTMProjection(31), 10, 3 + 29.999, e, n));
    EXPECT_FALSE(LatLonToTM(UTMProjection(31), 10, 3 + 30.001, e, n));
    EXPECT_FALSE(LatLonToTM(UTMProjection(31), 10, 3 - 30.001, e, n));
}

TEST(TransverseMercator, TheWorkedExampleOnGRS80)
{
    double e = 0, n = 0;
    // Position and result are written out here, so this check doesn't depend on the fixture files
    // being readable.
    ASSERT_TRUE(LatLonToTM(kOSGBProjection, 52.658007833, 1.716073973, e, n));
    EXPECT_NEAR(e, 651307.003, 0.001);
    EXPECT_NEAR(n, 313255.686, 0.001);
}

TEST(TransverseMercator, NonFiniteAndFarPositionsAreRefused)
{
    double e = 5, n = 6;
    // Only the first element names std::pair because the list takes its type from it. The finite
    // cases matter too: 91 is beyond the pole, and 100 E is 102 degrees from the meridian at 2 W.
    for (auto [lat, lon] :
         {std::pair{kNaN, 0.0}, {0.0, kNaN}, {kInf, 0.0}, {0.0, -kInf}, {91.0, 0.0}, {0.0, 100.0}})
        EXPECT_FALSE(LatLonToTM(kOSGBProjection, lat, lon, e, n)) << lat << " " << lon;
    // The values 1e300 and 1e12 are finite, so a test for NaN and infinity alone would let them
    // through.
    for (auto [x, y] :
         {std::pair{kNaN, 0.0}, {0.0, kNaN}, {kInf, 0.0}, {0.0, -kInf}, {1e300, 1e300}, {0.0, 1e12}})
        EXPECT_FALSE(TMToLatLon(kOSGBProjection, x, y, e, n)) << x << " " << y;
}

// The projections are set up once per grid and kept for the next calls:
// calls on more grids than are kept, in any order, each give exactly what
// the grid's own projection gives.
TEST(TransverseMercator, EachCallUsesItsOwnGridWhateverCameBefore)
{
    // The UTM entries differ only in their central meridian, and the last entry is a grid without
    // a number, so a kept projection must be matched by its parameters.
    const TTMParams grids[] = {kOSGBProjection,
                               kITMProjection,
                               UTMProjection(29),
                               UTMProjection(30),
                               UTMProjection(31),
                               UTMProjection(60),
                               {52.0, -1.0, 0.9999, 0.0, 0.0}};
    // The flattening is derived from the two axes as 1 - b/a. The comparisons below are exact, so
    // a rounded constant in its place could make them fail in the last digits.
    constexpr tmerc::Ellipsoid kEditorEllipsoid{kGRS80A, 1.0 - kGRS80B / kGRS80A};
    // A fixed seed makes the calls repeat from run to run, so the call number in a failure message
    // can be reproduced.
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> pick(0, std::size(grids) - 1);
    std::uniform_real_distribution<double> latitude(40, 60), offset(-10, 10);
    for (int i = 0; i < 3000; ++i) {
        const TTMParams &g = grids[pick(random)];
        const tmerc::Projection own({kEditorEllipsoid, g.OriginLatitude, g.CentralMeridian, g.Scale,
                                     g.FalseEasting, g.FalseNorthing});
        // On zone 60, with its meridian at 177, the offset can reach longitude 187, so longitudes
        // past 180 are passed on without being wrapped first.
        const double lat = latitude(random), lon = g.CentralMeridian + offset(random);
        double e = 0, n = 0, ownE = 0, ownN = 0;
        ASSERT_TRUE(LatLonToTM(g, lat, lon, e, n));
        ASSERT_TRUE(own.ForwardChecked(lat, lon, &ownE, &ownN));
        // Equality is exact on purpose: the same arithmetic on the same parameters gives the same
        // bits, while a tolerance could hide the use of a slightly different grid.
        ASSERT_EQ(e, ownE) << "call " << i << " on the grid of meridian " << g.CentralMeridian;
        ASSERT_EQ(n, ownN) << "call " << i << " on the grid of meridian " << g.CentralMeridian;
        double backLat = 0, backLon = 0, ownLat = 0, ownLon = 0;
        ASSERT_TRUE(TMToLatLon(g, e, n, backLat, backLon));
        ASSERT_TRUE(own.InverseChecked(e, n, &ownLat, &ownLon));
        ASSERT_EQ(backLat, ownLat) << "call " << i;
        ASSERT_EQ(backLon, ownLon) << "call " << i;
    }
}

TEST(GridConversion, UTMUsesTheMeridianOfTheGridNotOfThePosition)
{
    TGeoLib geo;
    // 1 degree east of zone 30's edge lies in zone 31 but is asked in 30.
    double e = 0, n = 0;
    // Mind the argument order: LatLonToGrid takes longitude before latitude, whereas LatLonToTM
    // takes latitude first and GridToLatLon gives latitude first.
    ASSERT_TRUE(geo.LatLonToGrid(30, 1.0, 50.0, e, n));
    double re = 0, rn = 0;
    ASSERT_TRUE(LatLonToTM(UTMProjection(30), 50.0, 1.0, re, rn));
    EXPECT_DOUBLE_EQ(e, re);
    EXPECT_DOUBLE_EQ(n, rn);
    // Four degrees at latitude 50 are roughly 286 km, added to the false easting of 500000. Had
    // zone 31 been used, the point would lie west of its meridian and the easting would be below
    // 500000.
    EXPECT_GT(e, 700000) << "east of zone 30's central meridian by 4 degrees";
    double lat = 0, lon = 0;
    ASSERT_TRUE(geo.GridToLatLon(30, e, n, lat, lon));
    EXPECT_NEAR(lat, 50.0, 1e-8);
    EXPECT_NEAR(lon, 1.0, 1e-8);
}

TEST(GridConversion, GridIdsOutsideTheGridsComputeNothing)
{
    TGeoLib geo;
    // 0 and 63 are the neighbours of the valid range 1 to 62. -1 and 1000 don't fit in a byte and
    // would become 255 and 232 if the id were narrowed.
    for (int grid : {0, 63, 255, -1, 1000}) {
        double e = 7, n = 8, lat = 9, lon = 10;
        EXPECT_FALSE(geo.LatLonToGrid(grid, -2.0, 52.0, e, n)) << grid;
        EXPECT_FALSE(geo.GridToLatLon(grid, 400000, 300000, lat, lon)) << grid;
        EXPECT_EQ(e, 7);
        EXPECT_EQ(n, 8);
        EXPECT_EQ(lat, 9);
        EXPECT_EQ(lon, 10);
        TGeoPos pos{5, 1, 2};
        EXPECT_FALSE(geo.GridToGeoPos(grid, 400000, 300000, pos));
        EXPECT_EQ(pos.Grid, 5);
    }
    // One UTM zone and both national grids, so bad numbers are tried on each kind of grid.
    for (int grid : {1, 61, 62}) {
        double lat = 9, lon = 10;
        EXPECT_FALSE(geo.GridToLatLon(grid, kNaN, 1, lat, lon));
        EXPECT_FALSE(geo.GridToLatLon(grid, 1, kInf, lat, lon));
        double e = 7, n = 8;
        EXPECT_FALSE(geo.LatLonToGrid(grid, kNaN, 52, e, n));
        EXPECT_EQ(lat, 9);
        EXPECT_EQ(e, 7);
    }
}

TEST(GridConversion, TheCoarseNationalGridShiftAndItsInverse)
{
    // Without a node file: about +95 m east and -73 m north at 300 km, 400 km.
    double e = 300000, n = 400000;
    // The shift is applied in place. With false it runs in the direction that follows LatLonToTM
    // on the way from latitude and longitude to National Grid metres.
    ASSERT_TRUE(TOSGBCorrection::ApplyCoarse(e, n, false));
    EXPECT_NEAR(e - 300000, 95.04, 0.01);
    EXPECT_NEAR(n - 400000, -73.06, 0.01);
    // OSGB grid to latitude and longitude and back gives the grid point.
    TGeoLib geo;
    double lat = 0, lon = 0;
    ASSERT_TRUE(geo.GridToLatLon(61, 530000, 180000, lat, lon));
    double be = 0, bn = 0;
    ASSERT_TRUE(geo.LatLonToGrid(61, lon, lat, be, bn));
    EXPECT_NEAR(be, 530000, 0.05) << "the table is smooth within a few centimetres";
    EXPECT_NEAR(bn, 180000, 0.05);
    // A round trip would also succeed if both directions were wrong alike, so the position itself
    // is pinned roughly; 0.01 degree is about 1.1 km of latitude.
    EXPECT_NEAR(lat, 51.5, 0.01);
    EXPECT_NEAR(lon, -0.12, 0.01);
}

TEST(GridConversion, TheCoarseTableLeavesPositionsWithoutFourCornersUnchanged)
{
    // Eastings from 700000 and northings from 1400000 are refused, as are negative ones. The -1
    // cases catch a cell index that is truncated towards zero, which would put them in cell 0.
    const std::pair<double, double> outside[] = {
        {-1, 100000},      {100000, -1},   {700000, 100000}, {1049999, 100000}, {100000, 1400000},
        {100000, 1749999}, {kNaN, 100000}, {100000, kInf},   {-349999, 100000},
    };
    for (auto [e0, n0] : outside) {
        double e = e0, n = n0;
        EXPECT_FALSE(TOSGBCorrection::ApplyCoarse(e, n, false)) << e0 << " " << n0;
        // NaN is unequal even to itself, so EXPECT_EQ can't show that it was left alone; for the
        // non-finite pairs only the refusal is checked.
        if (std::isfinite(e0) && std::isfinite(n0)) {
            EXPECT_EQ(e, e0);
            EXPECT_EQ(n, n0);
        }
    }
    // The last cells with all four corners are corrected.
    for (auto [e0, n0] : {std::pair{699999.0, 1399999.0}, {0.0, 0.0}}) {
        double e = e0, n = n0;
        EXPECT_TRUE(TOSGBCorrection::ApplyCoarse(e, n, true));
        // A true result must come with an actual shift; its size is not checked here.
        EXPECT_NE(e, e0);
    }
}

TEST(IrishGrid, MatchesCs2csWithinTwoMetresAcrossIreland)
{
    const std::vector<std::string> lines = FixtureLines("irish_itm.txt");
    ASSERT_GE(lines.size(), 50u);
    int checked = 0;
    for (const std::string &line : lines) {
        std::istringstream s(line);
        double e = 0, n = 0, ie = 0, in = 0;
        ASSERT_TRUE(s >> e >> n >> ie >> in) << line;
        double lat = 0, lon = 0;
        // The place is taken from the reference ITM point, not from the converted one, so an error
        // in the table can't remove its own line from the check.
        ASSERT_TRUE(TMToLatLon(kITMProjection, ie, in, lat, lon));
        if (TGeoLib::SuggestGrid(62, lat, lon) != 62)
            continue; // the table is made for the island
        ++checked;
        double ce = e, cn = n;
        ASSERT_TRUE(TGeoLib::IrishGridToITM(ce, cn)) << line;
        EXPECT_NEAR(ce, ie, 2.0) << line;
        EXPECT_NEAR(cn, in, 2.0) << line;
    }
    // Without this floor, a SuggestGrid that never answered 62 would skip every line and the test
    // would pass.
    EXPECT_GE(checked, 20);
}

TEST(IrishGrid, PositionsWithoutFourCornersAreRefusedAndUnchanged)
{
    const std::pair<double, double> outside[] = {{-1, 100000},    {400000, 100000}, {449999, 100000},
                                                 {100000, 14999}, {100000, 465000}, {100000, 514999},
                                                 {kNaN, 100000},  {100000, -kInf}};
    for (auto [e0, n0] : outside) {
        double e = e0, n = n0;
        EXPECT_FALSE(TGeoLib::IrishGridToITM(e, n)) << e0 << " " << n0;
        if (std::isfinite(e0) && std::isfinite(n0)) {
            EXPECT_EQ(e, e0);
            EXPECT_EQ(n, n0);
        }
    }
    // One metre less than the refused 400000 and 465000, in both directions at once.
    double e = 399999, n = 464999;
    EXPECT_TRUE(TGeoLib::IrishGridToITM(e, n)) << "the last whole cell";
}

// --- Degree texts ---

// A DMS text of the library as seconds of arc (sign from its hemisphere).
double ArcSeconds(const std::string &text)
{
    int d = 0, m = 0;
    double s = 0;
    char hemisphere = 0;
    // The degree sign is the single byte B0, not UTF-8. sscanf counts conversions only, so the 4
    // doesn't prove that the closing quote mark is there.
    EXPECT_EQ(std::sscanf(text.c_str(), "%c%d\xB0 %d' %lf\"", &hemisphere, &d, &m, &s), 4) << text;
    // For example W1° 30' 0.000" gives -(3600 + 1800) = -5400.
    return (hemisphere == 'S' || hemisphere == 'W' ? -1 : 1) * (d * 3600.0 + m * 60.0 + s);
}

// GeoConvert's "16d33'46.794\"N" as seconds of arc.
double GeoConvertSeconds(const std::string &text)
{
    int d = 0, m = 0;
    double s = 0;
    char hemisphere = 0;
    // Here the hemisphere comes last, so a count of 4 also proves the marks before it. The example
    // above gives 57600 + 1980 + 46.794 = 59626.794.
    EXPECT_EQ(std::sscanf(text.c_str(), "%dd%d'%lf\"%c", &d, &m, &s, &hemisphere), 4) << text;
    return (hemisphere == 'S' || hemisphere == 'W' ? -1 : 1) * (d * 3600.0 + m * 60.0 + s);
}

TEST(DegreeTexts, GeoPosTextAgreesWithGeoConvertToAThousandthOfASecond)
{
    const std::vector<std::string> lines = FixtureLines("dms.txt");
    ASSERT_GE(lines.size(), 40u);
    for (const std::string &line : lines) {
        std::istringstream s(line);
        double lat = 0, lon = 0;
        std::string dLat, dLon;
        ASSERT_TRUE(s >> lat >> lon >> dLat >> dLon) << line;
        const std::string text = TGeoLib::GeoPosText({61, lat, lon});
        const size_t colon = text.find(" : ");
        ASSERT_NE(colon, std::string::npos) << text;
        // Both texts are rounded to a thousandth, so they may differ by one in the last digit; the
        // extra 0.0000001 absorbs the binary error of the subtraction.
        EXPECT_NEAR(ArcSeconds(text.substr(0, colon)), GeoConvertSeconds(dLat), 0.0010001) << text;
        EXPECT_NEAR(ArcSeconds(text.substr(colon + 3)), GeoConvertSeconds(dLon), 0.0010001) << text;
        EXPECT_EQ(text[0], lat > 0 ? 'N' : 'S');
        EXPECT_EQ(text[colon + 3], lon > 0 ? 'E' : 'W');
    }
}

TEST(DegreeTexts, SecondsThatRoundToSixtyCarry)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {51.5, "51\xB0 30' 0.000\""},         {-3.388460, "3\xB0 23' 18.456\""},
        {10.0 - 1e-9, "10\xB0 0' 0.000\""},                                           // 9° 59' 59.9999964"
        {-0.999999999, "1\xB0 0' 0.000\""},   {1.0 / 60 - 1e-10, "0\xB0 1' 0.000\""}, // 0° 0' 59.99999964"
        {59.9999999999, "60\xB0 0' 0.000\""},
    };
    for (const Case &c : cases) {
        double d = 0, m = 0, s = 0;
        TGeoLib::DegToDMS(c.value, d, m, s);
        // DMSText takes seconds, minutes, degrees, the reverse of DegToDMS's outputs. It also
        // writes no sign: -3.388460 gives 3°, and the hemisphere letter of GeoPosText carries the
        // sign instead.
        EXPECT_EQ(TGeoLib::DMSText(s, m, d), c.text) << c.value;
    }
    // The seconds are rounded once, as their fixed text rounds them: an
    // exact half to the even thousandth, a value just below a half down,
    // and a carry only when the text would read 60.000.
    const struct {
        // 0.0625 and 0.1875 are exact in binary, hence true halves: they go to the even 0.062 and
        // 0.188. 59.9995 is stored slightly below the half and stays 59.999; multiplying by 1000
        // before rounding could lose that difference and carry wrongly.
        double seconds, minutes, degrees;
        const char *text;
    } seconds[] = {
        {0.0625, 0, 0, "0\xB0 0' 0.062\""},     {0.1875, 0, 0, "0\xB0 0' 0.188\""},
        {1.0005, 0, 0, "0\xB0 0' 1.000\""},     {59.9995, 59, 9, "9\xB0 59' 59.999\""},
        {59.99951, 59, 9, "10\xB0 0' 0.000\""},
    };
    for (const auto &c : seconds)
        EXPECT_EQ(TGeoLib::DMSText(c.seconds, c.minutes, c.degrees), c.text) << c.seconds;
    // A value that is not a number gives an empty text, and one such coordinate empties the whole
    // position text.
    EXPECT_EQ(TGeoLib::DMSText(kNaN, 0, 0), "");
    EXPECT_EQ(TGeoLib::GeoPosText({61, kNaN, 0}), "");
    EXPECT_EQ(TGeoLib::GeoPosText({61, 52.0, 1.0}), "N52\xB0 0' 0.000\" : E1\xB0 0' 0.000\"");
    EXPECT_EQ(TGeoLib::GeoPosText({61, -52.0, -1.0}), "S52\xB0 0' 0.000\" : W1\xB0 0' 0.000\"");
}

TEST(DegreeTexts, PointsWhateverTheLocale)
{
    // Made before the calls below, because the C library takes its decimal sign from the current
    // locale both when formatting and when reading numbers.
    const CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    const std::string text = TGeoLib::GeoPosText({61, 51.5 + 12.345 / 3600, -0.5});
    EXPECT_EQ(text, "N51\xB0 30' 12.345\" : W0\xB0 30' 0.000\"");
    // A reader that expected a comma would stop after the 9 and lose 0.345 second, about 0.0001
    // degree, far more than the tolerance.
    EXPECT_NEAR(ParseDegrees("52 13 9.345"), 52 + 13 / 60.0 + 9.345 / 3600, 1e-12);
}

TEST(DegreeTexts, DegToDMSSplitsTowardsZero)
{
    double d = 0, m = 0, s = 0;
    TGeoLib::DegToDMS(-3.388460, d, m, s);
    // Only the degrees carry the sign: 0.38846 * 60 = 23.3076 gives 23 minutes, and 0.3076 * 60
    // gives 18.456 seconds, both positive. For a value such as -0.5 the degrees equal zero, so the
    // hemisphere has to come from the value itself.
    EXPECT_EQ(d, -3);
    EXPECT_EQ(m, 23);
    EXPECT_NEAR(s, 18.456, 1e-6);
}

} // namespace
