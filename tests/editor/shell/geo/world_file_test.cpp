// World files: those gdal_translate wrote for small rasters against the
// corners gdalinfo gave, and damaged ones.
#include "editor/shell/geo/world_file.h"

#include "test_paths.h"
#include "tests/support/comma_locale.h"
#include "tests/support/outside_data.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string Grids(const std::string &name) { return std::string(MAP_TEST_DATA_DIR) + "/grids/" + name; }

TEST(WorldFile, ThePlacementOfGdalsWorldFilesIsTheCornerGdalinfoGives)
{
    std::ifstream corners(Grids("corners.txt"));
    int rasters = 0;
    for (std::string line; std::getline(corners, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string name;
        double x = 0, y = 0;
        ASSERT_TRUE(s >> name >> x >> y) << line;
        ++rasters;
        TWorldFile w;
        ASSERT_TRUE(w.Read(Grids(name + ".tfw"))) << name;
        double left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(w.Placement(left, top, width, height)) << name;
        EXPECT_NEAR(left, x, 1e-6) << name;
        EXPECT_NEAR(top, y, 1e-6) << name;
        EXPECT_EQ(width, w.A);
        EXPECT_EQ(height, w.E);
    }
    EXPECT_GE(rasters, 4);
}

// Hand-written world files and what gdalinfo made of each beside a raster
// (tests/data/grids/make_fixtures.sh). Where gdalinfo places the raster
// upright the placement is its corner and pixel size; a world file that the
// reader takes whole places the last group of six, where gdalinfo takes the
// first; a line that is not a number (a comment) fails the file; rotated and
// south-up rasters are not placed by corners.
TEST(WorldFile, HandWrittenFilesAgainstGdalinfo)
{
    enum Expect { kAsGdal, kLastGroup, kNotRead, kNotPlaced };
    const std::pair<const char *, Expect> cases[] = {
        {"plain", kAsGdal},       {"crlf", kAsGdal},        {"commas", kAsGdal},
        {"twelve", kLastGroup},   {"one_line", kNotRead},   {"comment", kNotRead},
        {"five_lines", kNotRead}, {"south_up", kNotPlaced}, {"rotated", kNotPlaced},
    };
    std::ifstream table(Grids("world_cases.txt"));
    std::map<std::string, std::string> gdal;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#')
            gdal[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    ASSERT_EQ(gdal.size(), std::size(cases));
    for (auto [name, expect] : cases) {
        TWorldFile w;
        const bool read = w.Read(Grids(std::string("world_case_") + name + ".tfw"));
        double left = 0, top = 0, width = 0, height = 0;
        const bool placed = read && w.Placement(left, top, width, height);
        std::istringstream g(gdal[name]);
        double gx = 0, gy = 0, gw = 0, gh = 0;
        const bool gdalPlaced = bool(g >> gx >> gy >> gw >> gh);
        switch (expect) {
        case kAsGdal:
            ASSERT_TRUE(gdalPlaced) << name;
            ASSERT_TRUE(placed) << name;
            EXPECT_NEAR(left, gx, 1e-6) << name;
            EXPECT_NEAR(top, gy, 1e-6) << name;
            EXPECT_EQ(width, gw) << name;
            EXPECT_EQ(height, gh) << name;
            break;
        case kLastGroup:
            ASSERT_TRUE(placed) << name;
            EXPECT_TRUE(gdalPlaced) << name;
            EXPECT_EQ(left, 5000) << name;
            EXPECT_EQ(top, 7000) << name;
            EXPECT_EQ(width, 4) << name;
            break;
        case kNotRead:
            EXPECT_FALSE(read) << name;
            break;
        case kNotPlaced:
            EXPECT_TRUE(read) << name;
            EXPECT_FALSE(placed) << name;
            EXPECT_NE(gdal[name], "none") << name;
            break;
        }
    }
}

// A world file whose lines end in commas, as some writers leave them.
TEST(WorldFile, TheExchangeCaseWithCommasIsPlacedAsGdalPlacesIt)
{
    const std::string path = OutsideData("exchange-cases/raster/byte_nogeoref.tfw");
    if (path.empty())
        GTEST_SKIP() << "exchange cases absent";
    TWorldFile w;
    ASSERT_TRUE(w.Read(path));
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(w.Placement(left, top, width, height));
    // gdalinfo byte_nogeoref.tif: Origin = (99.5, 200.5), Pixel Size = (1, -1).
    EXPECT_EQ(left, 99.5);
    EXPECT_EQ(top, 200.5);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, -1);
}

class WorldFiles : public ::testing::Test {
protected:
    std::string Write(const std::string &text)
    {
        const std::string path = dir.filePath(QString("w%1.tfw").arg(++count)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(WorldFiles, TheSixFieldsInTheirOrder)
{
    TWorldFile w;
    ASSERT_TRUE(w.Read(Write("1.0\n0\n0\n-1.0\n400000.5\n200000.5\n")));
    EXPECT_EQ(w.A, 1);
    EXPECT_EQ(w.D, 0);
    EXPECT_EQ(w.B, 0);
    EXPECT_EQ(w.E, -1);
    EXPECT_EQ(w.C, 400000.5);
    EXPECT_EQ(w.F, 200000.5);
    // CR line ends, blanks round the numbers and a blank last line.
    TWorldFile cr;
    ASSERT_TRUE(cr.Read(Write(" 2.5 \r0\r0\r-2.5\r10\r20\r\r")));
    EXPECT_EQ(cr.A, 2.5);
    EXPECT_EQ(cr.F, 20);
    // A later group overwrites the first.
    TWorldFile twice;
    ASSERT_TRUE(twice.Read(Write("1\n0\n0\n-1\n5\n6\n2\n0\n0\n-2\n7\n8\n")));
    EXPECT_EQ(twice.A, 2);
    EXPECT_EQ(twice.F, 8);
}

TEST_F(WorldFiles, NumbersAreReadWithAPointWhateverTheLocale)
{
    const std::string path = Write("0.25\n0\n0\n-0.25\n1000.75\n2000.75\n");
    const CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    TWorldFile w;
    ASSERT_TRUE(w.Read(path));
    EXPECT_EQ(w.A, 0.25);
    EXPECT_EQ(w.C, 1000.75);
}

TEST_F(WorldFiles, BadFilesGiveFalse)
{
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"abc on the third line", "1.0\n0\nabc\n-1.0\n400000.5\n200000.5\n"},
        {"too few lines", "1.0\n0\n0\n-1.0\n400000.5\n"},
        {"empty", ""},
        {"only blank lines", "\n\n\n"},
        {"NaN", "nan\n0\n0\n-1\n5\n6\n"},
        {"inf", "1\n0\n0\n-1\ninf\n6\n"},
        {"a comma", "1,5\n0\n0\n-1\n5\n6\n"},
        {"seven lines", "1\n0\n0\n-1\n5\n6\n7\n"},
        {"binary", std::string("\x01\x02\x03\x00\xff", 5)},
    };
    for (const Case &c : cases) {
        TWorldFile w;
        EXPECT_FALSE(w.Read(Write(c.text))) << c.what;
    }
    // A missing file changes nothing.
    TWorldFile w;
    w.A = 3;
    EXPECT_FALSE(w.Read(dir.filePath("none.tfw").toStdString()));
    EXPECT_FALSE(w.Read(""));
    EXPECT_EQ(w.A, 3);
}

TEST_F(WorldFiles, ThePlacementRefusesRotationAndPixelsTheWrongWay)
{
    struct Case {
        const char *what;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"rotation D", "1\n0.5\n0\n-1\n5\n6\n", true}, {"rotation B", "1\n0\n-0.5\n-1\n5\n6\n", true},
        {"E not below 0", "1\n0\n0\n1\n5\n6\n", true}, {"E zero", "1\n0\n0\n0\n5\n6\n", true},
        {"A zero", "0\n0\n0\n-1\n5\n6\n", true},       {"A negative", "-1\n0\n0\n-1\n5\n6\n", true},
    };
    for (const Case &c : cases) {
        TWorldFile w;
        EXPECT_EQ(w.Read(Write(c.text)), c.read) << c.what;
        double left = 11, top = 12, width = 13, height = 14;
        EXPECT_FALSE(w.Placement(left, top, width, height)) << c.what;
        EXPECT_EQ(left, 11);
        EXPECT_EQ(top, 12);
    }
}

} // namespace
