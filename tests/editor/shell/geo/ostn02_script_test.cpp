// The script that makes the shipped node file from the agency's published
// node text: on a synthetic text it writes the records the program reads as
// complete; a text with one node too few writes nothing and fails.
#include "editor/shell/geo/ostn02_file.h"
#include "ostn_fixture.h"

#include "test_paths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
        const QString script = QString(MAP_SOURCE_DIR) + "/resources/ostn02/make_ostn02.py";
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

} // namespace
