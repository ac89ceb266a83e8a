// Numbers in the C conventions whatever LC_NUMERIC says: the kernel's
// readers and printers of plain numbers, and the engine's settings file.
#include "engine/kernel/number_format.h"
#include "engine/kernel/settings.h"

#include "platform/module.h"
#include "platform/profile.h"
#include "tests/support/comma_locale.h"
#include "tests/support/temp_settings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(NumbersUnderACommaLocale, ScanReadsWhatStrtodReadsInTheCLocale)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    struct Case {
        const char *text;
        double value;
        size_t used; // characters read
    } cases[] = {
        {"12.49", 12.49, 5}, {"  -0.5 dpi", -0.5, 6},  {"+3.", 3.0, 3},
        {".25e2x", 25.0, 5}, {"1e", 1.0, 1},  // an exponent without digits is not read
        {"2E-3", 0.002, 4},  {"1,5", 1.0, 1}, // a comma ends the number
        {"1*", 1.0, 1},      {"abc", 0.0, 0},          {".", 0.0, 0},
        {"-", 0.0, 0},       {"inf", 0.0, 0}, // only decimal forms
        {"0x10", 0.0, 1},    {"1e999", HUGE_VAL, 5},   {"-1e999", -HUGE_VAL, 6},
        {"1e-999", 0.0, 6},  {"0.0001e-330", 0.0, 11},
    };
    for (const Case &c : cases) {
        const char *end = nullptr;
        EXPECT_EQ(CNumberScan(c.text, &end), c.value) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.used) << c.text;
    }
    EXPECT_EQ(CNumberScan(nullptr), 0.0);

    double v = 7;
    EXPECT_TRUE(CNumberParse(" 12.5 ", &v));
    EXPECT_EQ(v, 12.5);
    EXPECT_TRUE(CNumberParse("\t-.5e1\r\n", &v));
    EXPECT_EQ(v, -5);
    // Beyond a double's range either way is no number, as for every reader.
    for (const char *bad : {"", " ", "12,5", "12.5 cm", "1e999", "1e-999", "nan", "1 2"}) {
        v = 7;
        EXPECT_FALSE(CNumberParse(bad, &v)) << bad;
        EXPECT_EQ(v, 7) << bad;
    }
}

TEST(NumbersUnderACommaLocale, PrintersWriteAPoint)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    EXPECT_EQ(CNumberFixed(2.5, 2), "2.50");
    EXPECT_EQ(CNumberFixed(-0.125, 2), "-0.12"); // the exact binary value rounds to even
    EXPECT_EQ(CNumberFixed(123.45, 2, 15), "         123.45");
    EXPECT_EQ(CNumberFixed(1e300, 2).size(), 304u);
    EXPECT_EQ(CNumberGeneral(1234.5, 15), "1234.5");
    EXPECT_EQ(CNumberGeneral(0.000012345, 3), "1.23e-05");
    EXPECT_EQ(CNumberGeneral(2.0, 3), "2");
    EXPECT_EQ(CNumberScientific(12346.0, 3), "1.235e+04");
    EXPECT_EQ(CNumberScientific(12346.0, 2, true), "1.23E+04");
}

// The engine's profile with no engine module set: the program's own INI.
std::string ProgramIni()
{
    char program[4096];
    const std::string path(program, GetModuleFileNameA(0, program, sizeof program));
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return (dot != std::string::npos && dot > slash ? path.substr(0, dot) : path) + ".INI";
}

TEST(NumbersUnderACommaLocale, SettingsFileNumbersHaveAPoint)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    TempSettingsFolders folders;
    const std::string ini = ProgramIni();
    const double scale = 2.5, threshold = 1.25;
    ASSERT_EQ(WriteGormIni(19, &scale), 1);
    ASSERT_EQ(WriteGormIni(24, &threshold), 1);
    char text[64];
    GetPrivateProfileStringA("GORM2", "ScaleFact", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "2.500");
    GetPrivateProfileStringA("GORM", "ReducingThreshold", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "1.25");
    QFile::remove(QString::fromStdString(ini));
}

} // namespace
