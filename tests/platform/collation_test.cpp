#include "platform/collation.h"

#include <gtest/gtest.h>

namespace {

TEST(Collation, WordSortApproximation)
{
    struct Case {
        const char *a, *b;
        int cmp, cmpi;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"apple", "Banana", -1, -1}, // letters ignore case at first
        {"a", "A", -1, 0},           // then lower before upper
        {"co-op", "coop", 1, 1},     // hyphen ignored, decides last
        {"coop", "cop", -1, -1},
        {"9", "a", -1, -1},           // digits before letters
        {"#", "0", -1, -1},           // symbols before digits
        {"e", "\xE9", -1, -1},        // e before e-acute
        {"\xE9t\xE9", "etz", -1, -1}, // but the accent decides only after the letters
        {"", "a", -1, -1},
        {nullptr, "", -1, -1},
        {nullptr, nullptr, 0, 0},
        {"Layer 10", "Layer 2", -1, -1},
        {"\x8A", "S", 1, 1},      // S caron after S
        {"\x9A", "t", -1, -1},    // s caron sorts with s
        {"\xDD", "\x9F", -1, -1}, // Y acute before Y diaeresis, as y acute before y diaeresis
        {"\xFD", "\xFF", -1, -1},
        {"\x9C", "p", -1, -1},    // the oe ligature sorts with o
        {"\x83", "g", -1, -1},    // f hook with f
        {"\xB9", "\xB2", -1, -1}, // superscript one before two
        {"\xB3", "3", 1, 1},      // a superscript after its digit
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        EXPECT_EQ(lstrcmpA(c.b, c.a), -c.cmp);
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << (c.a ? c.a : "null");
    }
}

// A capital and its small letter tie but for the case, the accented ones as
// the ASCII ones: a sorted list keeps them side by side, lower case first,
// and a look-up without case finds one by the other.
TEST(Collation, AccentedCapitalsFoldToTheirSmallLetters)
{
    struct Case {
        const char *capital, *small, *after; // 'after' sorts after both
    } cases[] = {
        {"\xC9tude", "\xE9tude", "Ezra"},   // E acute: after the plain word, before the next letter
        {"\xC4pfel", "\xE4pfel", "Apples"}, // A diaeresis
        {"\xD8st", "\xF8st", "Ota"},        // O stroke
        {"\x8Cuvre", "\x9Cuvre", "Ouvrez"}, // the OE ligature
        {"\x8Akoda", "\x9Akoda", "Skodas"}, // S caron
        {"\x8E"
         "al",
         "\x9E"
         "al",
         "Zall"},              // Z caron
        {"\x9F", "\xFF", "Z"}, // Y diaeresis
        {"CAF\xC9", "caf\xE9", "cafes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.small);
        EXPECT_EQ(lstrcmpiA(c.capital, c.small), 0);
        EXPECT_EQ(lstrcmpiA(c.small, c.capital), 0);
        EXPECT_EQ(lstrcmpA(c.small, c.capital), -1);
        EXPECT_EQ(lstrcmpA(c.capital, c.small), 1);
        for (const char *word : {c.capital, c.small}) {
            EXPECT_EQ(lstrcmpiA(word, c.after), -1) << c.after;
            EXPECT_EQ(lstrcmpA(word, c.after), -1) << c.after;
        }
    }
    // Letters without a capital in the code page stay themselves: sharp s
    // sorts with s, micro is a symbol; the multiplication sign is no
    // capital.
    EXPECT_EQ(lstrcmpiA("\xDF", "\xDF"), 0);
    EXPECT_EQ(lstrcmpiA("s\xDF", "st"), -1);
    EXPECT_NE(lstrcmpiA("\xD7", "\xF7"), 0);
}

} // namespace
