/*
 * Checks the profile (INI) calls against small files in a temporary folder. Some tests write the
 * file by hand and read it through the API, others write through the API and read the result back.
 * A TempProfileFolder comes first in each test, because the calls then give bare names such as
 * "map.ini" that must resolve inside it.
 */
#include "platform/profile.h"

#include "temp_folders.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace {

void writeFile(const QString &path, const char *text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Goes through a 256-byte buffer and returns the text up to the first NUL, so it suits single
// values but not the lists of names, which hold several NULs.
std::string get(const char *section, const char *key, const char *def, const char *file)
{
    char buf[256];
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, file);
    return buf;
}

TEST(Profile, ReadsWithWindowsSemantics)
{
    TempProfileFolder folder;
    writeFile(folder.path() + "/map.ini", "; comment\n[GORM]\nDLLS = one.so \nKey=first\nkey=second\n"
                                          "Quoted=\"  spaced  \"\n[gorm]\nkey=third\n[Empty]\n");
    struct Case {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"gorm", "dlls", "", "one.so"},       // case-insensitive, trimmed
        {"GORM", "KEY", "", "first"},         // first match wins
        {"GORM", "quoted", "", "  spaced  "}, // one pair of quotes goes
        {"GORM", "missing", " def ", "def"},  // default, trimmed
        {"Nope", "key", "d", "d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get(c.section, c.key, c.def, "map.ini"), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("GORM", "Key", 9, "map.ini"), 0u); // not a number
    EXPECT_EQ(GetPrivateProfileIntA("GORM", "none", 9, "map.ini"), 9u);

    char list[64];
    DWORD n = GetPrivateProfileStringA("GORM", nullptr, "", list, sizeof list, "map.ini");
    // A null key lists the section's keys, each ended by a NUL: 5 + 4 + 4 + 7 = 20 bytes, without
    // the closing extra NUL. Both spellings of the key are listed, though a lookup finds only the
    // first.
    EXPECT_EQ(std::string(list, n), std::string("DLLS\0Key\0key\0Quoted\0", 20));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, "map.ini");
    // The two spellings of the section stay separate here as well, and the empty section is
    // listed: 5 + 5 + 6 = 16.
    EXPECT_EQ(std::string(list, n), std::string("GORM\0gorm\0Empty\0", 16));
}

TEST(Profile, ReadsIntegersByLeadingDigitsWithinRange)
{
    TempProfileFolder folder;
    writeFile(folder.path() + "/n.ini", "[n]\nmax=2147483647\nmin=-2147483648\nabove=2147483648\n"
                                        "below=-2147483649\nhuge=99999999999999999999999\nunit=12 pt\n"
                                        "plus=+7\nneg=-5\nsign=-\n");
    // Numbers outside the signed 32-bit range give the default 9, while a lone sign counts as 0.
    // Negative results come back as their unsigned bit pattern, so -2147483648 reads as
    // 0x80000000.
    struct Case {
        const char *key;
        UINT expected;
    } cases[] = {
        {"max", 2147483647u}, {"min", 0x80000000u}, {"above", 9u},     {"below", 9u}, {"huge", 9u},
        {"unit", 12u},        {"plus", 7u},         {"neg", UINT(-5)}, {"sign", 0u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 9, "n.ini"), c.expected) << c.key;
}

TEST(Profile, TruncatesIntoSmallBuffers)
{
    TempProfileFolder folder;
    writeFile(folder.path() + "/t.ini", "[s]\nk=abcdef\nlong=x\n");
    char buf[4] = {'!', '!', '!', '!'};
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, "t.ini"), 3u);
    EXPECT_STREQ(buf, "abc");
    char list[5];
    // The full list would be "k", NUL, "long", NUL. Five bytes hold "k", NUL, "l" and the two
    // closing NULs, so the count is 5 - 2 = 3.
    EXPECT_EQ(GetPrivateProfileStringA("s", nullptr, "", list, sizeof list, "t.ini"), 3u);
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(list[4], 0);
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 0, "t.ini"), 0u);
}

TEST(Profile, WritesReplaceAddAndDelete)
{
    TempProfileFolder folder;
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "1", "w.ini"));
    // Differs from the line before only in case, so it must replace that entry. Were it appended,
    // the first match would still read "1".
    ASSERT_TRUE(WritePrivateProfileStringA("a", "X", "2", "w.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("B", "y", "line\nbreak", "w.ini"));
    EXPECT_EQ(get("A", "x", "", "w.ini"), "2");
    EXPECT_EQ(get("B", "y", "", "w.ini"), "line break") << "a value stays one line";
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, "w.ini"));
    EXPECT_EQ(get("A", "x", "gone", "w.ini"), "gone");
    ASSERT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, "w.ini"));
    EXPECT_EQ(get("B", "y", "gone", "w.ini"), "gone");
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "w.ini"));
}

TEST(Profile, WinIniIntlHasFixedDefaultsNotTheLocale)
{
    TempProfileFolder folder;
    // This locale writes decimals with a comma, so a default taken from it would differ from the
    // expected ".".
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    char buf[16];
    struct Case {
        const char *key, *expected;
    } cases[] = {
        {"sDecimal", "."}, {"sThousand", " "}, {"iDigits", "2"}, {"sList", ";"},
        {"iNegCurr", "5"}, {"sCurrency", "$"}, {"iLzero", "1"},  {"sDate", "/"},
    };
    for (const Case &c : cases) {
        GetProfileStringA("intl", c.key, "?", buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected) << c.key;
    }
    unsetenv("LC_ALL");
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    GetProfileStringA("Intl", "SDECIMAL", "?", buf, sizeof buf);
    EXPECT_STREQ(buf, ",");
    GetProfileStringA("intl", "sThousand", "?", buf, sizeof buf);
    EXPECT_STREQ(buf, " ") << "keys the file lacks keep their defaults";
}

} // namespace
