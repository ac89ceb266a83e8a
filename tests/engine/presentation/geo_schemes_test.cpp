// Geographic positions taken through a projection scheme into the map's
// unit, against GeoConvert's UTM coordinates (tests/data/presentation).
#include "engine/kernel/settings.h"
#include "engine/presentation/geo_text.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/projection/projection_module.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/registry.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include "test_paths.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes geographic positions through ProjGeoPoints and ProjGeoPointsEx under schemes that the
// tests write to the registry, and compares the results with tabulated grid coordinates. The
// fixture first registers the projection module and sets the map's kind and unit; scheme() then
// stores a projection and its setup under a name, and the conversion finds them by that name.
// Points are changed in place: longitude in x and latitude in y, in thousandths of an arc second,
// become easting and northing in centimetres. Schemes that cannot be used must leave the points as
// they were.
constexpr char kTm[] = "Transverse Mercator (UTM, BNG, ITM)";

class GeoSchemesTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        // Set before the base fixture starts, so that nothing it brings up runs without the
        // variable; the view settings below have to wait until it has run, as they go through its
        // record.
        setenv("MAP_MODULES_DIR", MAP_MODULES_DIR, 1);
        AttachedPresentationWindowTest::SetUp();
        HKEY key = 0;
        const std::string path = std::string(kEngineSettingsKey) + "\\" + kProjectionsSubkey;
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        const char module[] = "tm.so";
        // The size counts the terminating NUL, as REG_SZ data should: 6 bytes for "tm.so".
        RegSetValueExA(key, "tm", 0, REG_SZ, reinterpret_cast<const BYTE *>(module), sizeof module);
        RegCloseKey(key);
        // A map in centimetres of a grid.
        rec.displayView->projection.transformedKind = CS_CARTESIAN;
        rec.displayView->projection.transformedUnit = 3;
    }
    void TearDown() override
    {
        // The base goes first, so the modules directory stays set while it shuts down.
        AttachedPresentationWindowTest::TearDown();
        unsetenv("MAP_MODULES_DIR");
    }
    // Stores a scheme's two projection steps; by default the second is the entry for no
    // projection. Writing the same name again replaces these three values, but the datum values
    // "1" and "2" are not touched here.
    static void scheme(const char *name, const char *projection1, const char *setup1,
                       const char *projection2 = " < No Projection >")
    {
        const std::string key = std::string("Presentations\\Schemes\\") + name;
        m_RegValueSet(key.c_str(), "3", projection1);
        m_RegValueSet(key.c_str(), "Setup1", setup1);
        m_RegValueSet(key.c_str(), "4", projection2);
    }
};

TEST_F(GeoSchemesTest, UtmSchemesAgreeWithGeoConvert)
{
    std::ifstream in(MAP_TEST_DATA_DIR "/presentation/geo_utm.tsv");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string setup;
        double lat, lon, easting, northing;
        f >> setup >> lat >> lon >> easting >> northing;
        // The stream splits fields at blanks, so the table writes a setup such as "UTM 30N" with
        // an underscore, which is turned back here.
        for (char &c : setup)
            if (c == '_')
                c = ' ';
        scheme("S", kTm, setup.c_str());
        // A degree is 3600000 units, so 0.125 degrees west is -450000. The same position stands
        // twice to show that the second point of an array is converted like the first.
        MAP_COORDPT p[2] = {{int32_t(std::lround(lon * 3600000)), int32_t(std::lround(lat * 3600000))},
                            {int32_t(std::lround(lon * 3600000)), int32_t(std::lround(lat * 3600000))}};
        ProjGeoPoints(window, p, 2, "S");
        for (const MAP_COORDPT &q : p) {
            EXPECT_NEAR(q.x, easting * 100, 1) << line;
            EXPECT_NEAR(q.y, northing * 100, 1) << line;
        }
        // Both steps forward give the same; backward brings the position back.
        MAP_COORDPT r{p[0].x, p[0].y};
        // Direction 0 starts from the projected centimetres and returns to degrees; direction 1
        // then projects again. Whole-number rounding on each way is why the checks allow a unit or
        // two.
        ProjGeoPointsEx(window, &r, 1, "S", 0);
        EXPECT_NEAR(r.x, lon * 3600000, 2) << line;
        EXPECT_NEAR(r.y, lat * 3600000, 2) << line;
        ProjGeoPointsEx(window, &r, 1, "S", 1);
        EXPECT_NEAR(r.x, p[0].x, 1) << line;
        EXPECT_NEAR(r.y, p[0].y, 1) << line;
        ++cases;
    }
    // Without the count, an empty or shortened table would pass with nothing compared.
    EXPECT_EQ(cases, 6);
}

TEST_F(GeoSchemesTest, MissingSchemesAndModulesLeaveThePointsAlone)
{
    scheme("Elsewhere", "A module nobody installed", "UTM 30N");
    scheme("Empty", "", "");
    const MAP_COORDPT start{-450000, 185400000};
    // In turn: a projection with no registered module, a scheme with empty entries, a name without
    // a key, and an empty name.
    for (const char *name : {"Elsewhere", "Empty", "NoSuchScheme", ""}) {
        MAP_COORDPT p = start;
        ProjGeoPoints(window, &p, 1, name);
        EXPECT_EQ(p.x, start.x) << name;
        EXPECT_EQ(p.y, start.y) << name;
    }
    MAP_COORDPT p = start;
    ProjGeoPoints(window, &p, 1, nullptr);
    // A null name and a null point array must both be tolerated, even with a count of 1.
    ProjGeoPoints(window, nullptr, 1, "Empty");
    EXPECT_EQ(p.x, start.x);
}

} // namespace

namespace {

TEST_F(GeoSchemesTest, DatumsOfASchemeShiftThePositionsAndStayTheSchemes)
{
    std::ifstream in(MAP_TEST_DATA_DIR "/presentation/geo_datum.tsv");
    ASSERT_TRUE(in);
    const std::string key = "Presentations\\Schemes\\OS";
    scheme("OS", kTm, "UTM 30N");
    m_RegValueSet(key.c_str(), "1", "Ordnance_Survey_of_Gr._Britain_'36");
    m_RegValueSet(key.c_str(), "2", "WGS-84");
    // Two different numbers, so that a conversion which left the scheme's datums in the view, or
    // swapped the two, would show in the last checks.
    rec.displayView->projection.baseDatum = 3;
    rec.displayView->projection.transformedDatum = 4;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        double lat, lon, easting, northing;
        f >> lat >> lon >> easting >> northing;
        MAP_COORDPT p{int32_t(std::lround(lon * 3600000)), int32_t(std::lround(lat * 3600000))};
        ProjGeoPoints(window, &p, 1, "OS");
        EXPECT_NEAR(p.x, easting * 100, 2) << line;
        EXPECT_NEAR(p.y, northing * 100, 2) << line;
        ++cases;
    }
    EXPECT_EQ(cases, 4);
    // The map's own projection keeps its datums.
    EXPECT_EQ(rec.displayView->projection.baseDatum, 3);
    EXPECT_EQ(rec.displayView->projection.transformedDatum, 4);
}

} // namespace
