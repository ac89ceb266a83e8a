// The OSTN02 node file: one reader for the grid library and the geodesy
// unit, on a synthetic complete file made in a temporary folder, and on
// damaged files.
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/geodesy.h"
#include "editor/shell/geo/transverse_mercator.h"
#include "ostn_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/tracer_form.h"
#include "tests/editor/shell/support/editor_trace_log.h"
#include "tests/editor/shell/support/message_hook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace so = synthetic_ostn;

// One complete synthetic file for the whole program.
class Ostn02 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        file = dir->filePath("OSTN02.dat").toStdString();
        ASSERT_TRUE(so::Write(file, so::Bytes()));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // A file of these bytes in the folder.
    static std::string Make(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        const std::string path = dir->filePath(QString::fromStdString(name)).toStdString();
        EXPECT_TRUE(so::Write(path, bytes));
        return path;
    }
    static inline QTemporaryDir *dir = nullptr;
    static inline std::string file;
};

TEST_F(Ostn02, TheCompleteFileGivesEveryNodeItsKeyAndBiasedShifts)
{
    const TOSTN02Nodes nodes = ReadOSTN02(file);
    ASSERT_TRUE(nodes.Error.empty()) << nodes.Error;
    EXPECT_TRUE(nodes.Complete());
    EXPECT_EQ(nodes.Keys.size(), kOSTN02CompleteRecords);
    EXPECT_TRUE(std::is_sorted(nodes.Keys.begin(), nodes.Keys.end()));
    for (auto [e, n] : {std::pair{0, 0}, {700, 0}, {651, 313}, {3, 440}, {656, 441}}) {
        const int at = nodes.Find(e + 65536 * n);
        ASSERT_GE(at, 0) << e << " " << n;
        EXPECT_EQ(nodes.Shifts[size_t(at)].East, so::EastMm(e, n));
        EXPECT_EQ(nodes.Shifts[size_t(at)].North, so::NorthMm(e, n));
    }
    EXPECT_EQ(nodes.Find(657 + 65536 * 441), -1) << "past the file's last node";
    // The biases: a stored 0 is +86.275 m east and -81.603 m north.
    const auto low = OSTN02Record(5, 0, 0);
    const TOSTN02Nodes zero = ParseOSTN02({low.begin(), low.end()});
    ASSERT_EQ(zero.Shifts.size(), 1u);
    EXPECT_EQ(zero.Shifts[0].East, 86275);
    EXPECT_EQ(zero.Shifts[0].North, -81603);
    const auto top = OSTN02Record(5, 65535, 65535);
    const TOSTN02Nodes high = ParseOSTN02({top.begin(), top.end()});
    EXPECT_EQ(high.Shifts[0].East, 65535 + 86275);
    EXPECT_EQ(high.Shifts[0].North, 65535 - 81603);
}

TEST_F(Ostn02, RecordsAreLittleEndianWhateverTheHost)
{
    const std::vector<unsigned char> bytes = {0x8B, 0x02, 0x39, 0x01, 0x34, 0x12, 0xCD, 0xAB};
    const TOSTN02Nodes nodes = ParseOSTN02(bytes);
    ASSERT_EQ(nodes.Keys.size(), 1u);
    EXPECT_EQ(nodes.Keys[0], 651 + 65536 * 313);
    EXPECT_EQ(nodes.Shifts[0].East, 0x1234 + 86275);
    EXPECT_EQ(nodes.Shifts[0].North, 0xABCD - 81603);
}

TEST_F(Ostn02, TheShiftIsThatOfTheSouthWestNodeOfTheCell)
{
    TOSGBCorrection correction(file);
    ASSERT_TRUE(correction.Loaded());
    struct Case {
        double e, n;
        int32_t ke, kn;
    };
    for (const Case &c : {Case{651307.003, 313255.686, 651, 313}, Case{651999.999, 313999.999, 651, 313},
                          Case{652000.0, 314000.0, 652, 314}, Case{0.5, 0.5, 0, 0}}) {
        double e = c.e, n = c.n;
        ASSERT_TRUE(correction.Apply(e, n, false));
        EXPECT_NEAR(e - c.e, so::EastMm(c.ke, c.kn) / 1000.0, 1e-9) << c.e;
        EXPECT_NEAR(n - c.n, so::NorthMm(c.ke, c.kn) / 1000.0, 1e-9) << c.n;
        // The inverse subtracts the shift looked up where it is asked.
        double ie = c.e, in = c.n;
        ASSERT_TRUE(correction.Apply(ie, in, true));
        EXPECT_NEAR(c.e - ie, so::EastMm(c.ke, c.kn) / 1000.0, 1e-9);
    }
    EXPECT_EQ(OSTN02KeyOf(651307.003, 313255.686), 651 + 65536 * 313);
    EXPECT_EQ(OSTN02KeyOf(-0.5, 10), -1);
    EXPECT_EQ(OSTN02KeyOf(701000, 10), -1);
    EXPECT_EQ(OSTN02KeyOf(std::nan(""), 10), -1);
}

TEST_F(Ostn02, TheCacheKeepsTheFourLastNodesMostRecentFirst)
{
    TOSGBCorrection correction(file);
    auto at = [&](int32_t ekm, int32_t nkm) {
        double e = ekm * 1000 + 500.0, n = nkm * 1000 + 500.0;
        correction.Apply(e, n, false);
        return ekm + 65536 * nkm;
    };
    const int32_t a = at(100, 100), b = at(101, 100), c = at(102, 100), d = at(103, 100);
    EXPECT_EQ(correction.Cache().Keys(), (std::array<int32_t, 4>{d, c, b, a}));
    // A hit changes places with the first entry.
    at(101, 100);
    EXPECT_EQ(correction.Cache().Keys(), (std::array<int32_t, 4>{b, c, d, a}));
    // A new node goes first; the others move down and the last drops out.
    const int32_t e = at(200, 200);
    EXPECT_EQ(correction.Cache().Keys(), (std::array<int32_t, 4>{e, b, c, d}));
    // A node the file lacks changes nothing in the cache.
    at(100, 1000);
    EXPECT_EQ(correction.Cache().Keys(), (std::array<int32_t, 4>{e, b, c, d}));
}

TEST_F(Ostn02, AMissingNodeOfACompleteFileGivesTheCoarseShiftAndOneReport)
{
    const EditorTraceLog log;
    TGeoLib geo(file);
    MessageRecorder boxes;
    // Scotland: past the synthetic file's rows.
    double lat = 0, lon = 0;
    ASSERT_TRUE(geo.GridToLatLon(61, 300000, 800000, lat, lon));
    double e = 0, n = 0;
    ASSERT_TRUE(geo.LatLonToGrid(61, lon, lat, e, n));
    EXPECT_NEAR(e, 300000, 0.05) << "the coarse table there and back";
    EXPECT_NEAR(n, 800000, 0.05);
    for (int i = 0; i < 50; ++i)
        geo.GridToLatLon(61, 300000 + 1000 * i, 900000, lat, lon);
    ASSERT_EQ(boxes.texts.size(), 1u) << "one report, not one per position";
    EXPECT_EQ(boxes.texts[0].rfind("OSTN02 key not found : ", 0), 0u);
    EXPECT_GT(geo.Correction().MissingCount(), 50);
    // The others are in the trace.
    EXPECT_GE(log.Errors("OSTN02 key not found : ").size(), 50u);
    // The coarse shift, not none: about 100 m from the unshifted projection.
    double te = 0, tn = 0;
    ASSERT_TRUE(LatLonToTM(kOSGBProjection, lat, lon, te, tn));
    EXPECT_GT(std::hypot(300000 + 1000 * 49 - te, 900000 - tn), 80);
}

// With the node file loaded, a position off every table is no node of the
// file either: one event, told in one box (the unshifted position's), not
// two. A node missing later inside the grid is still told, by its own key.
TEST_F(Ostn02, APositionOffEveryTableIsToldInOneBox)
{
    TGeoLib geo(file);
    MessageRecorder boxes;
    double lat = 0, lon = 0;
    ASSERT_TRUE(geo.GridToLatLon(61, 800000, 300000, lat, lon));
    EXPECT_EQ(geo.Correction().UnshiftedCount(), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("No National Grid shift is known at easting 800000 m", 0), 0u)
        << boxes.texts[0];
    ASSERT_TRUE(geo.GridToLatLon(61, 300500, 800500, lat, lon));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "OSTN02 key not found : " + std::to_string(300 + 65536 * 800));
}

// A position the projection refuses (thousands of kilometres east) is not
// converted at all: no box says that it was converted without a shift, and
// the one box for a position that is converted without one is still to come.
TEST_F(Ostn02, APositionTheProjectionRefusesIsNotToldAsConvertedWithoutAShift)
{
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "node file" : "coarse table");
        TGeoLib geo(withFile ? file : std::string());
        MessageRecorder boxes;
        double lat = 0, lon = 0;
        EXPECT_FALSE(geo.GridToLatLon(61, 9000000, 300000, lat, lon));
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
        ASSERT_TRUE(geo.GridToLatLon(61, 800000, 300000, lat, lon));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].rfind("No National Grid shift is known at easting 800000 m", 0), 0u)
            << boxes.texts[0];
    }
}

TEST_F(Ostn02, TheWorkedExampleWithoutTheNodeFileToAMetre)
{
    // The agency's example: ETRS89 52.658007833 N, 1.716073973 E; OSGB36
    // 651409.792, 313177.448. Without the node file the coarse table gives
    // it to about a metre.
    TGeoLib coarse;
    double e = 0, n = 0;
    ASSERT_TRUE(coarse.LatLonToGrid(61, 1.716073973, 52.658007833, e, n));
    EXPECT_NEAR(e, 651409.792, 1.0);
    EXPECT_NEAR(n, 313177.448, 1.0);
}

TEST_F(Ostn02, TheWorkedExampleWithTheRealNodeFileToADecimetre)
{
    double e = 0, n = 0;
    const char *real = std::getenv("MAP_OSTN02_FILE");
    if (!real || !std::filesystem::exists(real))
        GTEST_SKIP() << "no real node file (MAP_OSTN02_FILE names one when it is at hand)";
    TGeoLib exact(real);
    ASSERT_TRUE(exact.Correction().Loaded());
    ASSERT_TRUE(exact.LatLonToGrid(61, 1.716073973, 52.658007833, e, n));
    EXPECT_NEAR(e, 651409.792, 0.1);
    EXPECT_NEAR(n, 313177.448, 0.1);
}

TEST_F(Ostn02, DamagedFilesAreRefusedAndTheCoarseTableAnswers)
{
    std::vector<unsigned char> bytes = so::Bytes();
    std::vector<unsigned char> shortOne(bytes.begin(), bytes.end() - 8);
    std::vector<unsigned char> longOne = bytes;
    const auto extra = OSTN02Record(700 + 65536 * 1250, 1, 2);
    longOne.insert(longOne.end(), extra.begin(), extra.end());
    std::vector<unsigned char> odd = bytes;
    odd.push_back(0x55); // half a record more: ignored, the rest complete
    std::vector<unsigned char> damaged = bytes;
    damaged[8 * 1000 + 3] = 0x80; // a negative key
    std::vector<unsigned char> outside = bytes;
    outside[8 * 2000] = 0xFF; // easting 0x..FF km: past the grid
    outside[8 * 2000 + 1] = 0x0F;
    std::vector<unsigned char> unsorted = bytes;
    std::swap_ranges(unsorted.begin(), unsorted.begin() + 8, unsorted.begin() + 8 * 5000);
    std::vector<unsigned char> duplicated = bytes;
    std::copy(bytes.begin() + 8 * 10, bytes.begin() + 8 * 10 + 4,
              duplicated.begin() + 8 * 11); // key 10 twice

    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
        bool complete;
        bool error;
    };
    const Case cases[] = {
        {"empty", {}, false, false},         {"short", shortOne, false, false},
        {"long", longOne, false, false},     {"odd", odd, true, false},
        {"damaged", damaged, false, true},   {"outside", outside, false, true},
        {"unsorted", unsorted, true, false}, {"duplicated", duplicated, false, false},
    };
    for (const Case &c : cases) {
        const std::string path = Make(std::string(c.name) + ".dat", c.bytes);
        const TOSTN02Nodes nodes = ReadOSTN02(path);
        EXPECT_EQ(nodes.Complete(), c.complete) << c.name;
        EXPECT_EQ(!nodes.Error.empty(), c.error) << c.name;
        EXPECT_TRUE(std::is_sorted(nodes.Keys.begin(), nodes.Keys.end())) << c.name;
        EXPECT_TRUE(std::adjacent_find(nodes.Keys.begin(), nodes.Keys.end()) == nodes.Keys.end()) << c.name;
        TOSGBCorrection correction(path);
        EXPECT_EQ(correction.Loaded(), c.complete) << c.name;
        // Not loaded: the coarse shift.
        double e = 300000, n = 400000, ce = e, cn = n;
        correction.Apply(e, n, false);
        TOSGBCorrection::ApplyCoarse(ce, cn, false);
        if (!c.complete) {
            EXPECT_EQ(e, ce) << c.name;
            EXPECT_EQ(n, cn) << c.name;
        }
    }
    // Of a duplicated key the first record is kept.
    const TOSTN02Nodes dup = ParseOSTN02(duplicated);
    const int at = dup.Find(10);
    ASSERT_GE(at, 0);
    EXPECT_EQ(dup.Shifts[size_t(at)].East, so::EastMm(10, 0));
    // The unsorted file gives the same nodes as the sorted one.
    const TOSTN02Nodes sorted = ParseOSTN02(bytes), resorted = ParseOSTN02(unsorted);
    EXPECT_EQ(sorted.Keys, resorted.Keys);
    // A missing file.
    EXPECT_FALSE(ReadOSTN02(dir->filePath("none.dat").toStdString()).Error.empty());
    EXPECT_FALSE(TOSGBCorrection(dir->filePath("none.dat").toStdString()).Loaded());
}

TEST_F(Ostn02, TheGeodesyUnitReadsTheSameFileOnFirstUse)
{
    TGeodesy geodesy(file);
    EXPECT_FALSE(geodesy.Shifts.Loaded);
    double e = 0, n = 0;
    ASSERT_TRUE(geodesy.LatLonToGrid(52.658007833, 1.716073973, e, n));
    EXPECT_TRUE(geodesy.Shifts.Loaded);
    EXPECT_TRUE(geodesy.Shifts.Complete);
    EXPECT_NEAR(e, 651307.003 + so::EastMm(651, 313) / 1000.0, 0.001);
    EXPECT_NEAR(n, 313255.686 + so::NorthMm(651, 313) / 1000.0, 0.001);
    // A node the file lacks: the coarse table, without a message.
    MessageRecorder boxes;
    ASSERT_TRUE(geodesy.LatLonToGrid(57.0, -3.0, e, n));
    double te = 0, tn = 0;
    ASSERT_TRUE(LatLonToTM(kOSGBProjection, 57.0, -3.0, te, tn));
    double ce = te, cn = tn;
    TOSGBCorrection::ApplyCoarse(ce, cn, false);
    EXPECT_DOUBLE_EQ(e, ce);
    EXPECT_DOUBLE_EQ(n, cn);
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace

namespace {

// Outside the coarse table's cells (east of 700 km, or west of the grid's
// origin) there is no National Grid shift at all: the position is
// converted without one, about 100 m out, and the user is told once.
TEST(NationalGridWithoutShift, IsConvertedAndTheUserToldOnce)
{
    const EditorTraceLog log;
    MessageRecorder boxes;
    TGeoLib geo;
    double e = 0, n = 0;
    // 8 degrees east: over 1000 km east of the grid's origin.
    ASSERT_TRUE(geo.LatLonToGrid(61, 8.0, 50.0, e, n));
    double te = 0, tn = 0;
    ASSERT_TRUE(LatLonToTM(kOSGBProjection, 50.0, 8.0, te, tn));
    EXPECT_EQ(e, te) << "no shift";
    EXPECT_EQ(geo.Correction().UnshiftedCount(), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("No National Grid shift is known at easting ", 0), 0u) << boxes.texts[0];
    double lat = 0, lon = 0;
    ASSERT_TRUE(geo.GridToLatLon(61, te, tn, lat, lon));
    EXPECT_NEAR(lon, 8.0, 1e-8);
    EXPECT_EQ(geo.Correction().UnshiftedCount(), 2);
    EXPECT_EQ(boxes.texts.size(), 1u) << "one report, not one per position";
    // Inside the table: a shift, and nothing to report.
    TGeoLib inside;
    ASSERT_TRUE(inside.LatLonToGrid(61, -1.5, 52.0, e, n));
    EXPECT_EQ(inside.Correction().UnshiftedCount(), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);

    // The markers' unit: inside its British rectangle but west of the grid.
    TGeodesy markers;
    ASSERT_TRUE(markers.LatLonToGrid(61.9, -10.0, e, n));
    ASSERT_TRUE(LatLonToTM(kOSGBProjection, 61.9, -10.0, te, tn));
    EXPECT_LT(te, 0);
    EXPECT_EQ(e, te);
    EXPECT_EQ(markers.Unshifted, 1);
    ASSERT_TRUE(markers.LatLonToGrid(61.8, -10.0, e, n));
    EXPECT_EQ(markers.Unshifted, 2);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1].rfind("No National Grid shift is known at easting -", 0), 0u) << boxes.texts[1];
    ASSERT_TRUE(markers.LatLonToGrid(52.0, -1.5, e, n));
    EXPECT_EQ(markers.Unshifted, 2);
    EXPECT_EQ(log.Errors("No National Grid shift is known at easting ").size(), 2u)
        << "the repeats of both units are in the trace";
}

} // namespace

namespace {

// A file with a record for every node of the grid is OSTN15, read with
// OSTN15's offsets, which hold shifts that OSTN02's cannot.
TEST(Ostn15File, ARecordForEveryNodeIsReadWithOSTN15sOffsets)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(kOSTN15CompleteRecords * kOSTN02RecordSize);
    for (int32_t n = 0; n <= kOSTN02MaxNorthKm; ++n)
        for (int32_t e = 0; e <= kOSTN02MaxEastKm; ++e) {
            const auto r = OSTN02Record(e + 65536 * n, uint16_t(e + n), uint16_t(3 * e + n));
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
    const TOSTN02Nodes nodes = ParseOSTN02(bytes);
    ASSERT_TRUE(nodes.Complete());
    EXPECT_TRUE(nodes.Ostn15);
    for (auto [e, n] : {std::pair{0, 0}, {651, 313}, {700, 1250}}) {
        const int at = nodes.Find(e + 65536 * n);
        ASSERT_GE(at, 0);
        EXPECT_EQ(nodes.Shifts[size_t(at)].East, kOSTN15EastBias + e + n);
        EXPECT_EQ(nodes.Shifts[size_t(at)].North, kOSTN15NorthBias + 3 * e + n);
    }
    EXPECT_LT(nodes.Shifts[0].East, kOSTN02EastBias) << "below what OSTN02's offsets hold";
    // One record fewer is neither table: incomplete.
    bytes.resize(bytes.size() - kOSTN02RecordSize);
    const TOSTN02Nodes shorter = ParseOSTN02(bytes);
    EXPECT_FALSE(shorter.Complete());
    EXPECT_FALSE(shorter.Ostn15);
}

} // namespace
