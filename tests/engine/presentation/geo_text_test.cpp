// Number and coordinate texts: the cases of their rules as tables, MGRS and
// degrees-minutes positions against GeographicLib's GeoConvert (fixtures
// in tests/data/presentation/, written by their script), bad texts, and the
// same texts read while the process runs in a German LC_NUMERIC.
#include "engine/presentation/geo_text.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NumberCase {
    const char *text;
    char decimal, thousands;
    bool ok;
    double value;
};

const NumberCase kNumbers[] = {
    {"1.234,5", ',', '.', true, 1.0},
    {"1,234,5", ',', ',', true, 1234.5},
    {"-12.5 m", '.', ',', true, -12.5},
    {"  +3.25", '.', ',', true, 3.25},
    {"12 345", '.', ',', true, 12345.0},
    {"2,5", ',', ' ', true, 2.5},
    {"1,000.5", '.', ',', true, 1.0},
    {"abc", '.', ',', false, 0.0},
    {"", '.', ',', false, 0.0},
    {"-", '.', ',', false, 0.0},
    {".", '.', ',', false, 0.0},
    // A second sign makes no number, as the C reader has it: the value's
    // sign is never turned round.
    {"--5", '.', ',', false, 0.0},
    {"- -5", '.', ',', false, 0.0},
    {"+-5", '.', ',', false, 0.0},
    {"-+5", '.', ',', false, 0.0},
    {"+", '.', ',', false, 0.0},
    {",", ',', '.', false, 0.0},
    {" - ", '.', ',', false, 0.0},
    // Letters go before the reading: an exponent's letter too, so its
    // digits join the mantissa's and its sign ends the number.
    {"1e5", '.', ',', true, 15.0},
    {"2.5E-3", '.', ',', true, 2.5},
    // The C reader stops at the first character that cannot continue.
    {"1.5.2", '.', ',', true, 1.5},
    {"5-3", '.', ',', true, 5.0},
    {"-.5", '.', ',', true, -0.5},
    {"\t 7 ", '.', ',', true, 7.0},
    {"- 5", '.', ',', true, -5.0},
};

void checkNumbers()
{
    for (const NumberCase &c : kNumbers) {
        double v = -99;
        EXPECT_EQ(ParseNumberWith(c.text, c.decimal, c.thousands, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

struct PrintCase {
    double value;
    int decimals;
    char decimal;
    const char *text;
};

const PrintCase kPrints[] = {
    {2.5, 2, ',', "2,50"},           {2.5, 0, '.', "2.500000"}, {-0.125, 1, '.', "-0.1"},
    {1234.5678, 3, ',', "1234,568"}, {7, 0, ',', "7,000000"},   {1e300, 2, '.', nullptr},
};

void checkPrints()
{
    for (const PrintCase &c : kPrints) {
        std::string text;
        const int32_t n = DoubleToString(c.value, c.decimals, c.decimal, &text);
        EXPECT_EQ(n, int32_t(text.size()));
        char buffer[128];
        EXPECT_EQ(DoubleToStringNew(c.value, c.decimals, c.decimal, buffer), n);
        EXPECT_EQ(std::string(buffer), text);
        if (c.text)
            EXPECT_EQ(text, c.text) << c.value;
        else
            EXPECT_EQ(text.size(), kNumberTextLimit) << "a long print is cut";
    }
}

struct GeoCase {
    const char *x, *y;
    char decimal;
    MAP_COORDPT want;
};

const GeoCase kGeo[] = {
    {"5130.250,N,00007.500,W", "", '.', {-450000, 185415000}},
    {"N51.5", "W0.125", '.', {-450000, 185400000}},
    {"N 51.5", "W\t0.125", '.', {-450000, 185400000}},
    {"51.5", "-0.125", '.', {185400000, -450000}},
    {"51,5", "-0,125", ',', {185400000, -450000}},
    {"120", "340", '.', {120, 340}},
    // On the equator and the prime meridian.
    {"0000.000,N,00000.000,E", "", '.', {0, 0}},
    {"0000.000,S,00130.000,E", "", '.', {5400000, 0}},
    // Bad texts: a clear answer each.
    {"", "", '.', {0, 0}},
    {"N", "N", '.', {0, 0}},
    {"5.", "5.", '.', {18000000, 18000000}},
    {"99999999999,N,1,E", "", '.', {0, 0}},
    {"N.", "", '.', {0, 0}},
    {"1.,N", "", '.', {3600000, 0}},
    {".,N,.,E", "", '.', {0, 0}},
    {"9999999999.5", "1", '.', {0, 3600000}},
    {"12abc", "x", '.', {12, 0}},
    {"N--51.5", "W--0.125", '.', {0, 0}},
    {"+-120", "340", '.', {0, 340}},
};

void checkGeo()
{
    for (const GeoCase &c : kGeo) {
        const MAP_COORDPT p = ParseGeoCoordinate(c.x, c.y, c.decimal);
        EXPECT_EQ(p.x, c.want.x) << c.x << " / " << c.y;
        EXPECT_EQ(p.y, c.want.y) << c.x << " / " << c.y;
    }
}

TEST(GeoTextTest, NumbersPrintsAndPositions)
{
    checkNumbers();
    checkPrints();
    checkGeo();
    double v = 1;
    EXPECT_FALSE(ParseNumberWith(nullptr, '.', ',', &v));
    EXPECT_EQ(v, 0.0);
    // A text longer than a printed number's limit is read whole: the
    // largest doubles print with over 300 digits, and their first 127 digits
    // would read as a number 10^180 times smaller.
    const std::string longText(300, '7');
    ASSERT_TRUE(ParseNumberWith(longText.c_str(), '.', ',', &v));
    EXPECT_EQ(v, std::stod(longText));
    char printed[400] = {};
    std::to_chars(printed, printed + sizeof printed - 1, -1.7976931348623157e308, std::chars_format::fixed,
                  2);
    ASSERT_GT(std::strlen(printed), 300u);
    ASSERT_TRUE(ParseNumberWith(printed, '.', ',', &v));
    EXPECT_EQ(v, -1.7976931348623157e308);
    // Past the largest double: no number, not a cut one.
    const std::string tooLong(400, '7');
    EXPECT_FALSE(ParseNumberWith(tooLong.c_str(), '.', ',', &v));
    EXPECT_EQ(v, 0.0);
}

TEST(GeoTextTest, RowsOfTwoColumns)
{
    const char xs[] = "N51.5\0\n120\0\n5130.250,N,00007.500,W\0\n";
    const char ys[] = "W0.125\0\n340\0\n\0\n";
    MAP_COORDPT points[3];
    ReadGeoPoints(points, xs, ys, 3, '.');
    EXPECT_EQ(points[0].x, -450000);
    EXPECT_EQ(points[0].y, 185400000);
    EXPECT_EQ(points[1].x, 120);
    EXPECT_EQ(points[1].y, 340);
    EXPECT_EQ(points[2].x, -450000);
    EXPECT_EQ(points[2].y, 185415000);
}

TEST(GeoTextTest, PositionsAgreeWithGeoConvert)
{
    std::ifstream in(MAP_TEST_DATA_DIR "/presentation/geo_cases.tsv");
    ASSERT_TRUE(in);
    std::string line;
    int mgrs = 0, dm = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind, text;
        double a, b;
        f >> kind >> text >> a >> b;
        const MAP_COORDPT p = ParseGeoCoordinate(text.c_str(), "", '.');
        if (kind == "mgrs") {
            // GeoConvert gives the square's centre, half a metre in.
            EXPECT_EQ(p.x, int32_t(std::floor(a))) << text;
            EXPECT_EQ(p.y, int32_t(std::floor(b))) << text;
            ++mgrs;
        } else {
            EXPECT_NEAR(p.y, std::trunc(a * 3600000.0), 1) << text;
            EXPECT_NEAR(p.x, std::trunc(b * 3600000.0), 1) << text;
            ++dm;
        }
    }
    EXPECT_EQ(mgrs, 8);
    EXPECT_EQ(dm, 6);
}

TEST(GeoTextTest, TheSameUnderAGermanNumericLocale)
{
    QTemporaryDir dir;
    ASSERT_EQ(QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.path() + "/de_DE.UTF-8"}), 0);
    setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    checkNumbers();
    checkPrints();
    checkGeo();
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

} // namespace
