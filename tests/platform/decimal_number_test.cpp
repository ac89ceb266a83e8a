// The one decimal reader: what it takes and what it refuses. The readers of
// settings (blanks around) and world files (a comma after) trim their text
// and call it; the editor's support tests read with it under a locale whose
// decimal separator is a comma.
#include "platform/decimal_number.h"
#include "platform/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(DecimalNumber, WholeTextsWithAPoint)
{
    const struct {
        const char *text;
        bool read;
        double value;
    } cases[] = {
        {"2.5", true, 2.5},    {"-2.5", true, -2.5},
        {"+7", true, 7},       {".5", true, 0.5},
        {"5.", true, 5},       {"-.25e2", true, -25},
        {"2E-3", true, 0.002}, {"1e+3", true, 1000},
        {"0e999999", true, 0}, {"4e-324", true, 4.9406564584124654e-324}, // the smallest subnormal
        {"2,5", false, 0},                                                // a comma is no decimal separator
        {"", false, 0},        {" 1", false, 0},                          // blanks are the caller's to trim
        {"1 ", false, 0},      {"+", false, 0},
        {"-", false, 0},       {".", false, 0},
        {"+-5", false, 0},     {"--5", false, 0},
        {"1.2.3", false, 0},   {"1e", false, 0}, // an exponent needs digits
        {"1e+", false, 0},     {"e5", false, 0},
        {"1e5e", false, 0},    {"12.5 cm", false, 0},
        {"1,", false, 0},      {"1e400", false, 0}, // beyond a double's range either way
        {"-1e400", false, 0},  {"1e-400", false, 0},
        {"inf", false, 0},     {"nan", false, 0},
        {"0x10", false, 0},
    };
    for (const auto &c : cases) {
        double v = 99;
        EXPECT_EQ(ParseDecimal(c.text, v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text; // a refused text reads 0
    }
}

// The view's end bounds the text: nothing after it is read.
TEST(DecimalNumber, ReadsOnlyTheViewsCharacters)
{
    const char text[] = "12.75e3";
    double v = 0;
    EXPECT_TRUE(ParseDecimal(std::string_view(text, 5), v));
    EXPECT_EQ(v, 12.75);
    EXPECT_TRUE(ParseDecimal(std::string_view(text, 2), v));
    EXPECT_EQ(v, 12);
}

// A typed whole number: blanks around it and one sign, nothing else, within
// the bounds the field gives.
TEST(DecimalNumber, WholeNumbersAsAFieldTakesThem)
{
    const struct {
        const char *text;
        bool read;
        int64_t value;
    } cases[] = {
        {"1000", true, 1000},
        {"  -12 ", true, -12},
        {"+7", true, 7},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0}, // beyond the bounds
        {"1O00", false, 0},
        {"2,5", false, 0},
        {"2.5", false, 0},
        {"5abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"--5", false, 0},
        {"1 2", false, 0},
        {"0x10", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        int64_t v = 99;
        EXPECT_EQ(ParseWholeNumber(c.text, INT32_MIN, INT32_MAX, v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// A stored number is read by its leading digits, as atoi reads it, and one
// past the 32-bit range stops at its end instead of keeping its low bits.
TEST(LeadingNumberHeld, ReadsAsAtoiButStopsAtTheRangeEnds)
{
    const struct {
        const char *text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"  -7 px", -7},
        {"+5", 5},
        {"9600*", 9600},
        {"12x", 12},
        {"", 0},
        {"x12", 0},
        {"+-3", 0},
        {"-", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"4294967301", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-4294967301", INT32_MIN},
        {"00000000000000000000042", 42},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LeadingNumberHeld<int32_t>(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
