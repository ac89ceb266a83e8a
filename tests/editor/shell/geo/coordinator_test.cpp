// The converter of incoming coordinates and the geodesy unit's degree texts
// and regions.
#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geo/geodesy.h"
#include "editor/shell/geo/transverse_mercator.h"

#include "tests/editor/shell/support/message_hook.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Coordinator, SamplesOfGridCoordinatesPassWithoutAsking)
{
    MessageRecorder asked(IDNO);
    TCoordinator c(62);
    EXPECT_TRUE(c.CheckSample(450000, 200000));
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_FALSE(c.Mismatch);
}

TEST(Coordinator, ALatitudeAndLongitudeSampleIsCheckedAgainstTheGrid)
{
    struct Case {
        int grid;
        double x, y;
        int answer;
        bool result, asked;
    };
    const Case cases[] = {
        {61, -1.5, 52.0, IDNO, true, false}, // England on an OSGB document
        {62, -1.5, 52.0, IDNO, false, true}, // ... on an ITM document: asked, No
        {62, -1.5, 52.0, IDYES, true, true}, // ... Yes
        {62, -6.26, 53.35, IDNO, true, false}, {31, 2.0, 47.0, IDNO, true, false},
        {30, 2.0, 47.0, IDNO, false, true},    {0, -1.5, 52.0, IDNO, false, true},
    };
    for (const Case &k : cases) {
        MessageRecorder asked(k.answer);
        TCoordinator c(k.grid);
        EXPECT_EQ(c.CheckSample(k.x, k.y), k.result) << k.grid << " " << k.x;
        EXPECT_EQ(!asked.texts.empty(), k.asked) << k.grid << " " << k.x;
        EXPECT_EQ(c.Mismatch, k.asked);
        if (k.asked) {
            EXPECT_EQ(asked.texts[0],
                      "The data does not look consistent with the grid system defined for this "
                      "map document.\r\rDo you want to import it anyway?");
        }
    }
}

// A file's pairs decide one kind for all of them: degrees that reach
// beyond the grid's zone are converted in that grid as the others are, and
// the user is asked at most once.
TEST(Coordinator, AFilesPairsDecideOneKindForAllOfThem)
{
    using P = std::pair<double, double>;
    struct Case {
        const char *name;
        int grid;
        std::vector<P> pairs;
        TCoordinator::THint hint;
        int answer;
        bool result;
        int asked;
        uint8_t kind;
        int fitting;
    };
    const Case cases[] = {
        // Places of France and beyond on a UTM 31 map: the first lies in zone
        // 30, yet all are degrees and two lie in zone 31.
        {"utm31 world",
         31,
         {{-0.62, 45.13}, {2.09, 34.12}, {4.85, 46.22}, {-80.17, 8.6}},
         TCoordinator::kNoHint,
         IDNO,
         true,
         0,
         TCoordinator::kLatLon,
         2},
        // The file says degrees: none in the zone, asked once.
        {"utm31 far",
         31,
         {{-112.2, 36.1}, {-112.1, 36.0}},
         TCoordinator::kHintDegrees,
         IDYES,
         true,
         1,
         TCoordinator::kLatLon,
         0},
        {"utm31 far declined",
         31,
         {{-112.2, 36.1}, {-112.1, 36.0}},
         TCoordinator::kHintDegrees,
         IDNO,
         false,
         1,
         TCoordinator::kLatLon,
         0},
        // Grid metres pass silently.
        {"osgb metres",
         61,
         {{450000, 200000}, {450100, 200100}},
         TCoordinator::kNoHint,
         IDNO,
         true,
         0,
         TCoordinator::kMetres,
         0},
        {"osgb map units",
         61,
         {{45000000, 20000000}, {45010000, 20010000}},
         TCoordinator::kNoHint,
         IDNO,
         true,
         0,
         TCoordinator::kMapUnits,
         0},
        // Small numbers that a .prj calls projected are metres, unasked.
        {"projected small",
         31,
         {{2.0, 47.0}, {3.0, 48.0}},
         TCoordinator::kHintProjected,
         IDNO,
         true,
         0,
         TCoordinator::kMetres,
         2},
        // One pair beyond degrees makes the file metres.
        {"mixed",
         30,
         {{-1.0, 50.0}, {400.0, 50.0}},
         TCoordinator::kNoHint,
         IDNO,
         true,
         0,
         TCoordinator::kMetres,
         1},
    };
    for (const Case &k : cases) {
        MessageRecorder asked(k.answer);
        TCoordinator c(k.grid);
        for (const P &p : k.pairs)
            c.Observe(p.first, p.second);
        c.Observe(kNaN, 1.0);
        EXPECT_EQ(c.Decide(k.hint), k.result) << k.name;
        EXPECT_EQ(int(asked.texts.size()), k.asked) << k.name;
        EXPECT_EQ(c.Kind, k.kind) << k.name;
        EXPECT_EQ(c.Observed, int(k.pairs.size())) << k.name;
        EXPECT_EQ(c.Fitting, k.fitting) << k.name;
        EXPECT_FALSE(c.Decision.empty()) << k.name;
    }
    // Converted in the grid's own zone: a point one zone west of UTM 31
    // lies west of its false easting by the same projection as the others.
    TCoordinator c(31);
    c.Observe(-0.62, 45.13);
    c.Observe(4.85, 46.22);
    ASSERT_TRUE(c.Decide());
    ASSERT_TRUE(c.Convert(-0.62, 45.13));
    double e = 0, n = 0;
    TGeoLib geo;
    ASSERT_TRUE(geo.LatLonToGrid(31, -0.62, 45.13, e, n));
    EXPECT_EQ(c.X, int32_t(std::nearbyint(e * 100)));
    EXPECT_EQ(c.Y, int32_t(std::nearbyint(n * 100)));
    EXPECT_LT(c.X, 50000000 - 20000000); // more than 200 km west of 3 E
    EXPECT_NE(c.Decision.find("1 of 2 lie outside"), std::string::npos) << c.Decision;
    // Nothing observed leaves the kind to the first conversion.
    TCoordinator none(31);
    EXPECT_TRUE(none.Decide());
    EXPECT_EQ(none.Kind, TCoordinator::kUndecided);
}

// The report names the coordinates the metres were read in: a grid by its
// name, a map without a grid layer as one with no grid chosen, an id
// nothing knows as an unknown grid, never the "Grid?" of a grid's name.
TEST(Coordinator, TheReportNamesWhatMetresWereReadIn)
{
    const struct {
        int grid;
        const char *decision;
    } cases[] = {
        {61, "Positions were read as metres of OSGB."},
        {62, "Positions were read as metres of ITM."},
        {30, "Positions were read as metres of UTM30."},
        {0, "Positions were read as metres of the map's plain coordinates."},
        {255, "Positions were read as metres of the map's coordinates, as no grid system has been chosen "
              "for this map."},
        {63, "Positions were read as metres of the map's coordinates, in a grid system this program "
             "does not know."},
        {254, "Positions were read as metres of the map's coordinates, in a grid system this program "
              "does not know."},
    };
    for (const auto &k : cases) {
        MessageRecorder asked(IDYES);
        TCoordinator c(k.grid);
        c.Observe(450000, 200000);
        EXPECT_TRUE(c.Decide()) << k.grid;
        EXPECT_EQ(c.Kind, TCoordinator::kMetres) << k.grid;
        EXPECT_EQ(c.Decision, k.decision) << k.grid;
        EXPECT_TRUE(asked.texts.empty()) << k.grid;
    }
}

TEST(Coordinator, KindsAreDecidedOnceAndConvertToMapUnits)
{
    // Kind 1: latitude and longitude that fit the grid.
    TCoordinator osgb(61);
    ASSERT_TRUE(osgb.Convert(-0.12, 51.5));
    EXPECT_EQ(osgb.Kind, TCoordinator::kLatLon);
    TGeoLib geo;
    double e = 0, n = 0;
    ASSERT_TRUE(geo.LatLonToGrid(61, -0.12, 51.5, e, n));
    EXPECT_EQ(osgb.X, int32_t(std::nearbyint(e * 100)));
    EXPECT_EQ(osgb.Y, int32_t(std::nearbyint(n * 100)));
    // The kind holds for the whole import: metres are now read as degrees
    // and fail off the projection.
    EXPECT_FALSE(osgb.Convert(530000, 180000));
    EXPECT_EQ(osgb.X, 0);
    EXPECT_EQ(osgb.Y, 0);

    // Kind 2: metres.
    TCoordinator metres(61);
    ASSERT_TRUE(metres.Convert(530000.125, 180000.5));
    EXPECT_EQ(metres.Kind, TCoordinator::kMetres);
    EXPECT_EQ(metres.X, 53000012);
    EXPECT_EQ(metres.Y, 18000050);

    // Kind 3: map units already (OSGB, x above 800000).
    TCoordinator units(61);
    ASSERT_TRUE(units.Convert(53000012.5, 18000050.4));
    EXPECT_EQ(units.Kind, TCoordinator::kMapUnits);
    EXPECT_EQ(units.X, 53000012);
    EXPECT_EQ(units.Y, 18000050);

    // ITM documents take metres as the old Irish Grid.
    TCoordinator itm(62);
    ASSERT_TRUE(itm.Convert(200000, 250000));
    EXPECT_EQ(itm.Kind, TCoordinator::kMetres);
    double ie = 200000, in = 250000;
    ASSERT_TRUE(TGeoLib::IrishGridToITM(ie, in));
    EXPECT_EQ(itm.X, int32_t(std::nearbyint(ie * 100)));
    EXPECT_EQ(itm.Y, int32_t(std::nearbyint(in * 100)));

    // A document without grid: metres, never degrees.
    TCoordinator none(0);
    ASSERT_TRUE(none.Convert(-0.12, 51.5));
    EXPECT_EQ(none.Kind, TCoordinator::kMetres);
    EXPECT_EQ(none.X, -12);
    EXPECT_EQ(none.Y, 5150);
}

TEST(Coordinator, BadNumbersGiveFalseAndZero)
{
    for (int kind :
         {TCoordinator::kUndecided, TCoordinator::kLatLon, TCoordinator::kMetres, TCoordinator::kMapUnits})
        for (auto [x, y] :
             {std::pair{kNaN, 1.0}, {1.0, kNaN}, {kInf, 1.0}, {1.0, -kInf}, {1e300, 1.0}, {3e9, 1.0}}) {
            TCoordinator c(61);
            c.Kind = uint8_t(kind);
            c.X = 5;
            c.Y = 6;
            EXPECT_FALSE(c.Convert(x, y)) << kind << " " << x << " " << y;
            EXPECT_EQ(c.X, 0);
            EXPECT_EQ(c.Y, 0);
        }
}

// --- The geodesy unit ---

TEST(ParseDegrees, TheTypedForms)
{
    struct Case {
        const char *text;
        double degrees;
    };
    const double first = 52 + 13 / 60.0 + 9.345 / 3600;
    const Case cases[] = {
        {"52 13 9.345", first},
        {"52 : 13 : 9.345", first},
        {"  52d13'9.345\"  ", first},
        {"n52 13 9.345", first},
        {"W3 23 18.456", -(3 + 23 / 60.0 + 18.456 / 3600)},
        {"-3 23 18.456", -(3 + 23 / 60.0 + 18.456 / 3600)},
        {"S3 23 18.456", -(3 + 23 / 60.0 + 18.456 / 3600)},
        {"E3 23 18.456", 3 + 23 / 60.0 + 18.456 / 3600},
        {"N52", 52},
        {"51.5", 51 + 5 / 60.0},
        {"10 0 1.5", 10 + 1.5 / 3600},
        {"10 0 1.05x9", 10 + 1.05 / 3600},
        {"10 0 1.2345", 10 + 1.234 / 3600},
        {"10 0 1 7", 10 + 1 / 3600.0},
        {"", kNoDegrees},
        {"   ", kNoDegrees},
        {"N", kNoDegrees},
        {"abc", kNoDegrees},
        {"-", kNoDegrees},
        {"52 13 9999999999999999", kNoDegrees},
        {"99999999999999999999", kNoDegrees},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ParseDegrees(c.text), c.degrees, 1e-12) << c.text;
}

TEST(ParseDegrees, GeoConvertsTextsReadBackToANanodegree)
{
    std::ifstream in(std::string(MAP_TEST_DATA_DIR) + "/grids/dms.txt");
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        double lat = 0, lon = 0, decLat = 0, decLon = 0;
        std::string dLat, dLon, cLat, cLon;
        ASSERT_TRUE(s >> lat >> lon >> dLat >> dLon >> cLat >> cLon >> decLat >> decLon) << line;
        ++lines;
        // The hemisphere goes in front, where the unit reads it.
        for (auto [text, value] : {std::pair{dLat, decLat}, {dLon, decLon}, {cLat, decLat}, {cLon, decLon}}) {
            const std::string typed = text.back() + text.substr(0, text.size() - 1);
            EXPECT_NEAR(ParseDegrees(typed), value, 1e-9) << typed;
        }
    }
    EXPECT_GE(lines, 40);
}

TEST(Geodesy, RegionsAndTheirGrids)
{
    struct Case {
        const char *where;
        double lat, lon;
        int region, zone;
        bool national;
    };
    const Case cases[] = {
        {"Cornwall", 50.3, -5.0, 1, 0, true},
        {"Ireland", 53.3, -6.3, 1, 0, true}, // inside the British rectangle too
        {"France", 47.0, 2.0, 3, 31, false},
        {"Norway", 60.0, 10.0, 3, 32, false},
    };
    for (const Case &c : cases) {
        TGeodesy g;
        EXPECT_EQ(g.Region(c.lat, c.lon), c.region) << c.where;
        double e = 0, n = 0;
        ASSERT_TRUE(g.LatLonToGrid(c.lat, c.lon, e, n)) << c.where;
        EXPECT_EQ(g.RegionId, c.region) << c.where;
        EXPECT_EQ(g.UTMZone, c.zone) << c.where;
        double te = 0, tn = 0;
        ASSERT_TRUE(LatLonToTM(c.national ? kOSGBProjection : UTMProjection(c.zone), c.lat, c.lon, te, tn));
        if (c.national) {
            TOSGBCorrection::ApplyCoarse(te, tn, false); // no grid file: always the coarse table
        }
        EXPECT_DOUBLE_EQ(e, te) << c.where;
        EXPECT_DOUBLE_EQ(n, tn) << c.where;
    }
    // Edges are inside; the zone found first stays for later points.
    TGeodesy g;
    EXPECT_EQ(g.Region(49, -10), 1);
    EXPECT_EQ(g.Region(62, 4), 1);
    EXPECT_EQ(g.Region(-80, 180), 3);
    EXPECT_EQ(g.Region(85, 0), 0);
    double e = 0, n = 0;
    ASSERT_TRUE(g.LatLonToGrid(47.0, 2.0, e, n));
    ASSERT_TRUE(g.LatLonToGrid(47.0, 7.0, e, n));
    EXPECT_EQ(g.UTMZone, 31) << "the object keeps its zone";
    // Nowhere: nothing computed.
    TGeodesy far;
    EXPECT_FALSE(far.LatLonToGrid(85.0, 0.0, e, n));
    EXPECT_EQ(e, -1);
    EXPECT_FALSE(far.LatLonToGrid(kNaN, 0.0, e, n));
    EXPECT_FALSE(far.LatLonToGrid(0.0, kInf, e, n));
    EXPECT_EQ(TGeodesy::Zone(-80, 0), 0);
    EXPECT_EQ(TGeodesy::Zone(84, 0), 0);
    EXPECT_EQ(TGeodesy::Zone(0, -3), 30);
}

} // namespace
