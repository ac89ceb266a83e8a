// Degree, unit and MGRS texts read and written the same when LC_NUMERIC
// wants a decimal comma (the GUI takes the locale from the user's
// environment): a point in the text is a point, never the end of the number.
#include "engine/kernel/number_format.h"
#include "engine/view/viewrecord/mgrs.h"
#include "engine/view/viewrecord/unit_text.h"
#include "tests/engine/view/viewrecord/view_support.h"
#include "tests/support/comma_locale.h"

#include <cctype>
#include <cmath>
#include <string>

namespace {

// Thousandths of an arc second per degree.
constexpr double kMilliArcSeconds = 3600000.0;

TEST(NumbersUnderACommaLocale, DegreeTextsKeepTheirFractionOfASecond)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    struct Case {
        const char *text;
        int32_t value; // thousandths of an arc second
    } cases[] = {
        // 51 degrees 30 minutes 12.49 seconds: 12 seconds alone is 15 m off.
        {"51\xB0"
         "30'12.49\"",
         (51 * 3600 + 30 * 60) * 1000 + 12490},
        {"-0\xB0"
         "0'0.5\"",
         -500},
        {"12\xB0"
         "30'45.5",
         (12 * 3600 + 30 * 60) * 1000 + 45500},
    };
    for (const Case &c : cases) {
        int32_t value = 0;
        ASSERT_EQ(PM_TextToDegreesValue(&value, kMilliArcSeconds, c.text), 1) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // A degree value written as text reads back as itself.
    char text[200] = {};
    PM_DegreesToText(51.503469, text);
    int32_t back = 0;
    ASSERT_EQ(PM_TextToDegreesValue(&back, kMilliArcSeconds, text), 1);
    EXPECT_NEAR(back, 51.503469 * kMilliArcSeconds, 10) << text;
}

// The degree and minute fields of a degree text are split at the same
// characters whatever the locale's character classes: an ordinal indicator
// typed for a degree sign is no letter, though a Latin-1 locale's isalnum
// takes it for one.
TEST(NumbersUnderACommaLocale, DegreeFieldsSplitAlikeInEveryLocale)
{
    struct Case {
        const char *text;
        int32_t value; // thousandths of an arc second
    } cases[] = {
        {"45 \xBA 30'", (45 * 3600 + 30 * 60) * 1000},
        {"10 \xAA 6'", (10 * 3600 + 6 * 60) * 1000},
        {"51\xB0 15'", (51 * 3600 + 15 * 60) * 1000},
        {"3 d 20'", 3 * 3600 * 1000}, // a letter still ends the degrees' run
    };
    const auto check = [&](const char *locale) {
        for (const Case &c : cases) {
            int32_t value = 0;
            ASSERT_EQ(PM_TextToDegreesValue(&value, kMilliArcSeconds, c.text), 1) << c.text;
            EXPECT_EQ(value, c.value) << c.text << " under " << locale;
        }
    };
    check("C");
    const ScopedLocale latin1({LC_CTYPE}, "de_DE", "ISO-8859-1");
    if (!latin1.active())
        GTEST_SKIP() << kNoLatin1Locale;
    ASSERT_NE(std::isalnum(0xBA), 0) << "the locale's classes are Latin-1's";
    check("de_DE.ISO-8859-1");
}

TEST(NumbersUnderACommaLocale, MeasuresWriteTheDecimalTheyAreAskedFor)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    ScopedView v;
    struct Case {
        int unit;
        double value;
        char decimal;
        const char *text;
    } cases[] = {
        {20, 1500000.0, '.', "           1.50 km\xB2"},
        {4, 123.45, ',', "         123,45 m"},
        {4, 0.5, '.', "           0.50 m"},
    };
    for (const Case &c : cases) {
        char text[200] = {};
        ASSERT_EQ(PM_MeasureToTextIn(v.get(), c.unit, c.value, c.decimal, text), 1);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(NumbersUnderACommaLocale, MgrsReferencesReadBackToTheirMetres)
{
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    const std::string ref = "33UXP0193940322";
    double latitude = 0, longitude = 0, northing = 0, easting = 0;
    int zone = 0;
    ASSERT_EQ(MGRS_to_UTM(&ref, &latitude, &longitude, &northing, &easting, &zone), 1);
    EXPECT_EQ(zone, 33);
    EXPECT_EQ(easting, 601939.0);
    EXPECT_EQ(northing, 5340322.0);
    std::string out;
    const MAP_COORDPT p{int32_t(easting), int32_t(northing)};
    UTM_to_MGRS_with_LongLat(latitude, longitude, &zone, &p, 5, &out);
    EXPECT_EQ(out, ref);
}

} // namespace
