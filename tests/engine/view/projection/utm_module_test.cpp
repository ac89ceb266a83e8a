// The engine's UTM series and the "utm" module on WGS-84 against cs2cs
// (tests/data/projection/make_utm_wgs84.sh): to a millimetre both ways up to
// 30 degrees from the central meridian, at every latitude; farther
// positions, and the grid points of such positions, are refused.
#include "engine/kernel/coords.h"
#include "engine/view/projection/utm_series.h"
#include "platform/module.h"
#include "tests/engine/view/projection/fixture_table.h"
#include "tests/engine/view/projection/module_sandbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

// Holds utm::Forward and utm::Inverse, called directly, and the GiveLoLa entry of utm.so, called
// through the module loader, to the same tables. The fixture loads the module before each test and
// frees it afterwards. One test wants close agreement up to the 30 degree limit; the other two
// want refusals, beyond that limit and for input that is no position. The series works in radians
// and returns whether it converted. The entry gives degrees, takes a zone that is negative in the
// south and returns nothing, so its refusals show only as outputs left untouched.
constexpr double kRadian = M_PI / 180.0;
// A millimetre of latitude is about 9e-9 degree.
constexpr double kMillimetreOfLatitude = 9e-9;

using GiveLoLaEntry = void (*)(const MAP_COORDPT *, double *, double *, int);

// A table row: the zone is negative in the south.
struct UtmPoint {
    // Positive once read: ReadUtmTable moves the sign into south, so "-31" becomes zone 31 with
    // south set.
    int zone;
    bool south;
    GridRow row;
};

std::vector<UtmPoint> ReadUtmTable(const char *name)
{
    std::vector<UtmPoint> points;
    for (const GridRow &r : ReadGridTable(name)) {
        const int signedZone = std::stoi(r.grid);
        points.push_back({std::abs(signedZone), signedZone < 0, r});
    }
    return points;
}

// The longitude difference as an angle, whatever turns lie between.
double LongitudeGap(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

class UtmModule : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA((sandbox_.modulesFolder() + "utm.so").c_str());
        // A failure here skips the test body but not TearDown, which therefore checks module_
        // before freeing it.
        ASSERT_NE(module_, HMODULE(0));
        giveLoLa = reinterpret_cast<GiveLoLaEntry>(GetProcAddress(module_, "GiveLoLa"));
        ASSERT_NE(giveLoLa, nullptr);
    }
    void TearDown() override
    {
        if (module_)
            FreeLibrary(module_);
    }

    // Points into the loaded module, so it must not be called after TearDown.
    GiveLoLaEntry giveLoLa = nullptr;

private:
    ModuleSandbox sandbox_;
    HMODULE module_ = 0;
};

} // namespace

TEST_F(UtmModule, MatchesCs2csToAMillimetreUpTo30DegreesFromTheMeridian)
{
    const std::vector<UtmPoint> points = ReadUtmTable("utm_wgs84_wide.txt");
    // The exact count makes a table that is cut short or only partly read fail here instead of
    // passing on fewer points.
    ASSERT_EQ(points.size(), 8u * 16u + 9u);
    double widest = 0, highest = 0;
    std::set<int> zones;
    int southern = 0;
    for (const UtmPoint &p : points) {
        const GridRow &r = p.row;
        SCOPED_TRACE(r.grid + " " + std::to_string(r.latitude) + " " + std::to_string(r.longitude));
        // Taken across the date line where needed: zone 1 has its meridian at -177, so longitude
        // 179 differs by -356 degrees, which is a gap of 4.
        const double gap = LongitudeGap(r.longitude, utm::CentralMeridianDegrees(p.zone));
        widest = std::max(widest, gap);
        highest = std::max(highest, std::fabs(r.latitude));
        zones.insert(p.zone);
        southern += p.south;
        // The longitude's tolerance widens towards the poles, where a
        // millimetre spans more of it.
        const double longitudeTolerance = kMillimetreOfLatitude / std::cos(r.latitude * kRadian);

        double e = 0, n = 0;
        ASSERT_TRUE(utm::Forward(r.latitude * kRadian, r.longitude * kRadian, p.zone, &e, &n, utm::kWgs84));
        EXPECT_NEAR(e, r.easting, 0.001);
        EXPECT_NEAR(n, r.northing, 0.001);

        double lat = 0, lon = 0;
        ASSERT_TRUE(utm::Inverse(r.easting, r.northing, p.zone, p.south, &lat, &lon, utm::kWgs84));
        EXPECT_NEAR(lat / kRadian, r.latitude, kMillimetreOfLatitude);
        EXPECT_LE(LongitudeGap(lon / kRadian, r.longitude), longitudeTolerance);
        // The gap above ignores whole turns, so this separately holds the longitude to half a turn
        // either way.
        EXPECT_LE(std::fabs(lon), M_PI);

        // The module takes the whole metres the table holds.
        const MAP_COORDPT metres{int32_t(r.easting), int32_t(r.northing)};
        // No latitude or longitude can be 1000, so an entry that wrote nothing would fail the
        // comparisons below.
        double moduleLat = 1000, moduleLon = 1000;
        giveLoLa(&metres, &moduleLat, &moduleLon, p.south ? -p.zone : p.zone);
        EXPECT_NEAR(moduleLat, r.latitude, kMillimetreOfLatitude);
        EXPECT_LE(LongitudeGap(moduleLon, r.longitude), longitudeTolerance);
    }
    // These four checks are about the table: it must reach almost to the limit and to a pole, hold
    // the zones on both sides of the date line, and have enough southern rows.
    EXPECT_GT(widest, 29.99);
    EXPECT_GT(highest, 89.99);
    EXPECT_TRUE(zones.count(1) && zones.count(60));
    EXPECT_GT(southern, 30);

    // The poles themselves, on any meridian (cs2cs: 9997964.9431 m).
    for (double longitude : {3.0, 3.0 + 100.0, 3.0 - 179.0}) {
        // All meridians meet at a pole, so longitudes 100 and 179 degrees from the meridian are
        // accepted here and give the meridian's own easting.
        double e = 0, n = 0;
        ASSERT_TRUE(utm::Forward(M_PI / 2, longitude * kRadian, 31, &e, &n, utm::kWgs84));
        EXPECT_NEAR(e, 500000.0, 0.001);
        EXPECT_NEAR(n, 9997964.9431, 0.001);
        // Forward is given no hemisphere and takes it from the latitude's sign: the south pole
        // counts from 10000000, which leaves 2035.0569 m.
        ASSERT_TRUE(utm::Forward(-M_PI / 2, longitude * kRadian, 31, &e, &n, utm::kWgs84));
        EXPECT_NEAR(n, 10000000.0 - 9997964.9431, 0.001);
    }
}

TEST_F(UtmModule, RefusesPositionsAndGridPointsFartherThan30DegreesFromTheMeridian)
{
    const std::vector<UtmPoint> points = ReadUtmTable("utm_wgs84_far.txt");
    ASSERT_GE(points.size(), 30u);
    for (const UtmPoint &p : points) {
        const GridRow &r = p.row;
        SCOPED_TRACE(r.grid + " " + std::to_string(r.latitude) + " " + std::to_string(r.longitude));
        ASSERT_GT(LongitudeGap(r.longitude, utm::CentralMeridianDegrees(p.zone)), 30.0);
        // A different value in each output shows that a refusal writes none of them, and which one
        // was written if it does.
        double e = 7, n = 8, lat = 9, lon = 10;
        EXPECT_FALSE(utm::Forward(r.latitude * kRadian, r.longitude * kRadian, p.zone, &e, &n, utm::kWgs84));
        EXPECT_FALSE(utm::Inverse(r.easting, r.northing, p.zone, p.south, &lat, &lon, utm::kWgs84));
        const MAP_COORDPT metres{int32_t(r.easting), int32_t(r.northing)};
        // lat and lon still hold 9 and 10 from the refused Inverse, so the checks below cover both
        // calls.
        giveLoLa(&metres, &lat, &lon, p.south ? -p.zone : p.zone);
        EXPECT_EQ(e, 7);
        EXPECT_EQ(n, 8);
        EXPECT_EQ(lat, 9);
        EXPECT_EQ(lon, 10);
    }

    // Just either side of the edge, east and west of zone 31's meridian.
    double e = 0, n = 0;
    // Zone 31's meridian is at 3 degrees, so the western pair is -26.999 and -27.001, the eastern
    // one 32.999 and 33.001.
    for (double side : {-1.0, 1.0}) {
        EXPECT_TRUE(utm::Forward(10 * kRadian, (3 + side * 29.999) * kRadian, 31, &e, &n, utm::kWgs84));
        EXPECT_FALSE(utm::Forward(10 * kRadian, (3 + side * 30.001) * kRadian, 31, &e, &n, utm::kWgs84));
    }
}

TEST_F(UtmModule, RefusesWhatIsNoPointOfAZone)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // In radians, about 28.6 degrees. As a longitude that is 25.6 degrees from zone 31's meridian,
    // inside the limit, so each case below is refused for its one odd value alone.
    const double ordinary = 0.5;
    struct Position {
        double latitude, longitude;
        int zone;
    };
    // 1.6 lies just past a quarter turn (1.5708). Zone -31 is refused because Forward, unlike the
    // module's entry, takes no signed zones.
    for (const Position &q : {Position{kNaN, ordinary, 31},
                              {ordinary, kNaN, 31},
                              {kInf, ordinary, 31},
                              {ordinary, -kInf, 31},
                              {1.6, ordinary, 31},
                              {-1.6, ordinary, 31},
                              {ordinary, ordinary, 0},
                              {ordinary, ordinary, 61},
                              {ordinary, ordinary, -31}}) {
        double e = 7, n = 8;
        EXPECT_FALSE(utm::Forward(q.latitude, q.longitude, q.zone, &e, &n, utm::kWgs84))
            << q.latitude << " " << q.longitude << " " << q.zone;
        EXPECT_EQ(e, 7);
        EXPECT_EQ(n, 8);
    }
    struct GridPoint {
        double easting, northing;
        int zone;
    };
    // The huge finite values must be refused like the infinite one, and the last two rows pair an
    // ordinary point with a zone outside 1 to 60.
    for (const GridPoint &g : {GridPoint{kNaN, 0, 31},
                               {500000, kInf, 31},
                               {1e300, 1e300, 31},
                               {500000, 1e12, 31},
                               {500000, 5000000, 0},
                               {500000, 5000000, 61}}) {
        double lat = 9, lon = 10;
        EXPECT_FALSE(utm::Inverse(g.easting, g.northing, g.zone, false, &lat, &lon, utm::kWgs84))
            << g.easting << " " << g.northing << " " << g.zone;
        EXPECT_EQ(lat, 9);
        EXPECT_EQ(lon, 10);
    }
    // The module: the ends of the coordinate range, and zones that are none.
    for (const MAP_COORDPT &m : {MAP_COORDPT{INT32_MAX, INT32_MAX},
                                 {INT32_MIN, INT32_MIN},
                                 {500000, INT32_MAX},
                                 {INT32_MIN, 5000000}})
        for (int zone : {31, -31}) {
            double lat = 9, lon = 10;
            giveLoLa(&m, &lat, &lon, zone);
            EXPECT_EQ(lat, 9) << m.x << " " << m.y << " " << zone;
            EXPECT_EQ(lon, 10);
        }
    // Lies on the central meridian well inside a zone, so only the zone number or a null pointer
    // can be the cause of a refusal below.
    const MAP_COORDPT centre{500000, 5000000};
    for (int zone : {0, 61, -61}) {
        double lat = 9, lon = 10;
        giveLoLa(&centre, &lat, &lon, zone);
        EXPECT_EQ(lat, 9) << zone;
        EXPECT_EQ(lon, 10);
    }
    // Null pointers must be survived, not just refused: a write through one would end the whole
    // test run.
    giveLoLa(nullptr, nullptr, nullptr, 31);
    double lat = 9;
    // With one output missing the other is not written either.
    giveLoLa(&centre, &lat, nullptr, 31);
    EXPECT_EQ(lat, 9);
}
