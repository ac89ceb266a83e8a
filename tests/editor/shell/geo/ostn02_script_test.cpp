// The script that makes the program's node file from the agency's published
// node shifts: on a synthetic OSTN02 text it writes the records the program
// reads as complete; a text with one node too few writes nothing and fails.
// From OSTN15's shift tables (read from the shared data, skipped when
// absent) it writes a file with which the program reproduces the agency's
// test points as closely as its method, the shift of the cell's south-west
// node without interpolation, allows.
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/ostn02_file.h"
#include "ostn_fixture.h"

#include "test_paths.h"
#include "tests/support/outside_data.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace so = synthetic_ostn;

// The nodes of the synthetic file as the agency's text, after some nodes
// outside the transformation (flag 0); one fewer when asked.
void WriteNodeText(const std::string &file, bool oneShort)
{
    std::ofstream out(file);
    out << "Point_ID,ETRS89_Easting,ETRS89_Northing,ETRS89_OSGB36_EShift,ETRS89_OSGB36_NShift,"
           "ETRS89_ODN_HeightShift,Height_Datum_Flag\n";
    size_t written = 0, id = 0;
    // Nodes outside the transformation: left out.
    for (int32_t e = 0; e <= kOSTN02MaxEastKm; e += 97)
        out << ++id << "," << e * 1000 << ",1000000,0.000,0.000,0.000,0\n";
    const size_t wanted = kOSTN02CompleteRecords - (oneShort ? 1 : 0);
    for (int32_t n = 0; written < wanted; ++n)
        for (int32_t e = 0; e <= kOSTN02MaxEastKm && written < wanted; ++e) {
            char line[128];
            std::snprintf(line, sizeof line, "%zu,%d,%d,%.3f,%.3f,47.000,1\n", ++id, e * 1000, n * 1000,
                          so::EastMm(e, n) / 1000.0, so::NorthMm(e, n) / 1000.0);
            out << line;
            ++written;
        }
}

// Runs the script on a node text of the synthetic nodes (one short when
// asked), in a folder of its own; the exit code, -1 when it did not end.
struct ScriptRun {
    explicit ScriptRun(bool oneShort)
    {
        WriteNodeText(text, oneShort);
        const QString script = QString(MAP_SOURCE_DIR) + "/resources/ostn02/make_node_file.py";
        QProcess p;
        p.start("python3", {script, QString::fromStdString(text), QString::fromStdString(made)});
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
            code = p.exitCode();
    }
    QTemporaryDir dir;
    const std::string text = dir.filePath("nodes.txt").toStdString();
    const std::string made = dir.filePath("OSTN02.dat").toStdString();
    int code = -1;
};

TEST(Ostn02Script, WritesTheRecordsTheProgramReadsAsComplete)
{
    const ScriptRun run(false);
    ASSERT_EQ(run.code, 0);
    const TOSTN02Nodes nodes = ReadOSTN02(run.made);
    EXPECT_EQ(nodes.Records, kOSTN02CompleteRecords);
    EXPECT_TRUE(nodes.Complete());
    for (auto [e, n] : {std::pair{0, 0}, {651, 313}, {700, 440}}) {
        const int at = nodes.Find(e + 65536 * n);
        ASSERT_GE(at, 0);
        EXPECT_EQ(nodes.Shifts[size_t(at)].East, so::EastMm(e, n));
        EXPECT_EQ(nodes.Shifts[size_t(at)].North, so::NorthMm(e, n));
    }
    // The same bytes as the synthetic file written directly.
    std::ifstream in(run.made, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == so::Bytes());
}

TEST(Ostn02Script, ANodeTooFewWritesNothing)
{
    const ScriptRun run(true);
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(std::filesystem::exists(run.made));
}

// The folder of the OSTN15 shift tables and the agency's test points.
const std::string kOstn15Data = OutsideDataFolder() + "ostn15/";

// The comma-separated rows of one of the agency's test files by point name.
std::map<std::string, std::vector<std::string>> TestPoints(const std::string &name)
{
    std::map<std::string, std::vector<std::string>> rows;
    std::ifstream in(kOstn15Data + name);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TP", 0) != 0)
            continue;
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        rows.emplace(fields[0], fields);
    }
    return rows;
}

TEST(Ostn02Script, OSTN15NodesReproduceTheAgencysTestPoints)
{
    const std::string east = OutsideData("ostn15/ostn15_east_shift_uint16le");
    const std::string north = OutsideData("ostn15/ostn15_north_shift_uint16le");
    if (east.empty() || north.empty())
        GTEST_SKIP() << "no OSTN15 shift tables at " << kOstn15Data;
    QTemporaryDir dir;
    const std::string made = dir.filePath("OSTN02.dat").toStdString();
    QProcess p;
    p.start("python3",
            {QString(MAP_SOURCE_DIR) + "/resources/ostn02/make_node_file.py", "--shift-tables",
             QString::fromStdString(east), QString::fromStdString(north), QString::fromStdString(made)});
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const TOSTN02Nodes nodes = ReadOSTN02(made);
    EXPECT_EQ(nodes.Records, kOSTN15CompleteRecords);
    EXPECT_TRUE(nodes.Ostn15);
    ASSERT_TRUE(nodes.Complete());
    // The south-west corner: a north shift OSTN02's offsets cannot hold.
    const int corner = nodes.Find(0);
    ASSERT_GE(corner, 0);
    EXPECT_LT(nodes.Shifts[size_t(corner)].North, kOSTN02NorthBias);

    TGeoLib geo(made);
    ASSERT_TRUE(geo.Correction().Loaded());
    // Latitude and longitude to the National Grid: TestInput_ETRStoOSGB
    // against TestOutput_ETRStoOSGB (easting, northing in fields 1 and 2).
    const auto inputs = TestPoints("OSTN15_OSGM15_TestInput_ETRStoOSGB.txt");
    const auto outputs = TestPoints("OSTN15_OSGM15_TestOutput_ETRStoOSGB.txt");
    ASSERT_EQ(inputs.size(), 40u);
    double worst = 0;
    for (const auto &[name, in] : inputs) {
        ASSERT_TRUE(outputs.count(name)) << name;
        const std::vector<std::string> &out = outputs.at(name);
        double e = 0, n = 0;
        ASSERT_TRUE(geo.LatLonToGrid(61, std::stod(in[2]), std::stod(in[1]), e, n)) << name;
        const double off = std::hypot(e - std::stod(out[1]), n - std::stod(out[2]));
        worst = std::max(worst, off);
        // The agency interpolates between the four nodes; the shift of one
        // node differs from that by 5.0 cm at the most over these points.
        EXPECT_LT(off, 0.051) << name;
    }
    EXPECT_GT(worst, 0.01) << "the node method, not the interpolation";
    EXPECT_EQ(geo.Correction().MissingCount(), 0);
    EXPECT_EQ(geo.Correction().UnshiftedCount(), 0);

    // Back: TestInput_OSGBtoETRS's grid points to TestOutput_OSGBtoETRS's
    // latitude and longitude (fields 2 and 3 of the point's RESULT row).
    std::map<std::string, std::vector<std::string>> back;
    {
        std::ifstream in(kOstn15Data + "OSTN15_OSGM15_TestOutput_OSGBtoETRS.txt");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("TP", 0) == 0) {
                std::vector<std::string> fields;
                std::stringstream cells(line);
                for (std::string cell; std::getline(cells, cell, ',');)
                    fields.push_back(cell);
                if (fields.size() > 3 && fields[1] == "RESULT")
                    back[fields[0]] = fields;
            }
    }
    const auto grid = TestPoints("OSTN15_OSGM15_TestInput_OSGBtoETRS.txt");
    ASSERT_GE(grid.size(), 30u);
    for (const auto &[name, in] : grid) {
        if (!back.count(name))
            continue; // a point the agency gives no result for
        double lat = 0, lon = 0;
        ASSERT_TRUE(geo.GridToLatLon(61, std::stod(in[1]), std::stod(in[2]), lat, lon)) << name;
        const double dn = (lat - std::stod(back[name][2])) * 111200.0;
        const double de = (lon - std::stod(back[name][3])) * 111200.0 * std::cos(lat * M_PI / 180);
        EXPECT_LT(std::hypot(de, dn), 0.06) << name;
    }
}

} // namespace
