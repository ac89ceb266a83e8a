#include "engine/kernel/settings.h"

#include "platform/module.h"
#include "platform/profile.h"
#include "tests/support/temp_settings.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string profileValue(const char *section, const char *key, const std::string &file)
{
    char buf[256];
    GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file.c_str());
    return buf;
}

TEST(Settings, RegistryHelpersKeepTypes)
{
    TempSettingsFolders folders;
    int i = 77;
    EXPECT_EQ(m_RegValueGet("Projections", "x", &i), 0);
    HKEY k = 0;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Projections", 0, KEY_READ, &k),
              ERROR_SUCCESS)
        << "a getter does not create the key";
    EXPECT_EQ(i, 77);

    ASSERT_EQ(m_RegValueSet("Projections", "name", "tm.so"), 1);
    char text[16];
    ASSERT_EQ(m_RegValueGet("Projections", "name", text, sizeof text), 1);
    EXPECT_STREQ(text, "tm.so");
    EXPECT_EQ(m_RegValueGet("Projections", "name", text, 5), 0) << "6 bytes do not fit 5";

    struct Case {
        double stored;
        int asInt;
    } cases[] = {{2.75, 2}, {-2.75, -2}, {1e300, INT32_MAX}};
    for (const Case &c : cases) {
        ASSERT_EQ(m_RegValueSet("S", "d", c.stored), 1);
        ASSERT_EQ(m_RegValueGet("S", "d", &i), 1);
        EXPECT_EQ(i, c.asInt) << c.stored;
    }
    ASSERT_EQ(m_RegValueSet("S", "u", -1), 1);
    double d = 0;
    ASSERT_EQ(m_RegValueGet("S", "u", &d), 1);
    EXPECT_EQ(d, 4294967295.0) << "a DWORD reads as unsigned";
    EXPECT_EQ(m_RegValueGet("Projections", "name", &d), 0) << "a text is not a number";

    const unsigned char raw[3] = {1, 2, 3};
    ASSERT_EQ(m_RegValueSet("S", "raw", raw, 3), 1);
    unsigned char back[3] = {};
    ASSERT_EQ(m_RegValueGet("S", "raw", back, 3, 1), 1);
    EXPECT_EQ(std::memcmp(raw, back, 3), 0);
    EXPECT_EQ(m_RegValueGet("S", "raw", back, 2, 1), 0);

    const std::string tooLong(120, 'k');
    EXPECT_EQ(m_RegValueSet(tooLong.c_str(), "v", 1), 0) << "paths over 128 characters are refused";
}

TEST(Settings, StringHelpersStayInsideTheirBuffers)
{
    TempSettingsFolders folders;
    ASSERT_TRUE(RegStringSet("Text", "Font", "Arial"));
    char out[4];
    ASSERT_EQ(RegStringGet("Text", "Font", out, sizeof out), 1);
    EXPECT_STREQ(out, "Ari");
    char full[64];
    ASSERT_EQ(RegStringGet("Text", "Font", full, sizeof full), 1);
    EXPECT_STREQ(full, "Arial") << "a value stored without terminator still ends";

    ASSERT_EQ(m_RegValueSet("Converters\\Imports", "a", 1), 1);
    ASSERT_EQ(m_RegValueSet("Converters\\Exports", "a", 1), 1);
    char name[8];
    ASSERT_EQ(RegKeyGet("Converters", 0, name, sizeof name), 1);
    EXPECT_STREQ(name, "Exports");
    EXPECT_EQ(RegKeyGet("Converters", 2, name, sizeof name), 0);
    EXPECT_EQ(RegKeyDel("Converters", "Exports"), 1);
    EXPECT_EQ(RegKeyDel("Converters", "Exports"), 0);
}

// A text that does not fit whole with its terminator is not read: the caller
// keeps its default rather than a text cut by one character. A text stored
// without its zero ("Arial", 5 bytes) needs 6 bytes as much as one stored with
// it.
TEST(Settings, TextGettersReadOnlyWholeTexts)
{
    TempSettingsFolders folders;
    ASSERT_TRUE(RegStringSet("Text", "Bare", "Arial"));
    ASSERT_EQ(m_RegValueSet("Text", "Ended", "Arial"), 1);
    const SettingsRegKey key;
    struct Case {
        const char *name;
        DWORD size;
        int read;
    } cases[] = {
        {"Bare", 5, 0}, {"Bare", 6, 1}, {"Bare", 64, 1}, {"Ended", 5, 0}, {"Ended", 6, 1},
    };
    for (const Case &c : cases) {
        for (int settingsKey = 0; settingsKey < 2; ++settingsKey) {
            char buffer[64];
            std::memset(buffer, '#', sizeof buffer);
            const int result = settingsKey ? SettingsStringGet(&key, "Text", c.name, buffer, c.size)
                                           : m_RegValueGet("Text", c.name, buffer, c.size);
            SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.size) +
                         (settingsKey ? " through the settings key" : " through the engine key"));
            EXPECT_EQ(result, c.read);
            if (c.read)
                EXPECT_STREQ(buffer, "Arial");
            else
                EXPECT_EQ(std::string(buffer, c.size), std::string(c.size, '#'))
                    << "the buffer is left alone";
        }
    }
}

TEST(Settings, SettingsKeyKeepsTheDefaultOnMissingOrWrongType)
{
    TempSettingsFolders folders;
    SettingsRegKey key;
    uint32_t v = 5;
    EXPECT_EQ(key.GetValue("Settings", "Missing", &v, 0), 0);
    EXPECT_EQ(v, 5u);
    ASSERT_TRUE(RegStringSet("Settings", "Text", "12"));
    EXPECT_EQ(key.GetValue("Settings", "Text", &v, 0), 0);
    EXPECT_EQ(v, 5u);
    double d = 1.5;
    ASSERT_EQ(key.SetValue("Settings", "D", &d, 1), 1);
    double back = 0;
    ASSERT_EQ(key.GetValue("Settings", "D", &back, 1), 1);
    EXPECT_EQ(back, 1.5);
    EXPECT_EQ(key.GetValue("Settings", "D", &v, 0), 0) << "binary is not a DWORD";

    ASSERT_EQ(m_RegValueSet("Settings", "Size", "274 mm"), 1);
    char small[4];
    EXPECT_EQ(SettingsStringGet(&key, "Settings", "Size", small, sizeof small), 0);
    std::string any;
    ASSERT_EQ(SettingsStringGet(&key, "Settings", "Size", nullptr, 0, &any), 1);
    EXPECT_EQ(any, "274 mm");
}

TEST(Settings, ProfileSearchOrderAndWriteGormIni)
{
    TempSettingsFolders folders;
    QDir().mkpath(folders.path() + "/profiles");
    const std::string given = (folders.path() + "/given.ini").toStdString();
    ASSERT_TRUE(WritePrivateProfileStringA("GORM", "DLLS", "plugin.so", given.c_str()));
    char buf[64];
    EXPECT_EQ(GetOwnProfileString("GORM", "DLLS", "none", buf, sizeof buf, 0, given.c_str(), "MD"), 9);
    EXPECT_STREQ(buf, "plugin.so");
    EXPECT_EQ(GetOwnProfileString("GORM", "DLLS", "none", buf, sizeof buf, 0, given.c_str(), "T"), 4);
    EXPECT_STREQ(buf, "none");
    EXPECT_EQ(GetOwnProfileInt("GORM", "DLLS", 7, 0, given.c_str(), "D"), 0);
    EXPECT_EQ(GetOwnProfileInt("GORM", "None", 7, 0, given.c_str(), "D"), 7);
    // A stored number is read by its leading digits; one past the 32-bit
    // range stops at its end instead of keeping its low bits.
    const struct {
        const char *stored;
        int value;
    } numbers[] = {
        {"12", 12},
        {" -3 ", -3},
        {"12x", 12},
        {"4294967301", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-4294967301", INT32_MIN},
        {"-2147483648", INT32_MIN},
    };
    for (const auto &n : numbers) {
        ASSERT_TRUE(WritePrivateProfileStringA("GORM", "Number", n.stored, given.c_str()));
        EXPECT_EQ(GetOwnProfileInt("GORM", "Number", 7, 0, given.c_str(), "D"), n.value) << n.stored;
    }

    const int flags[8] = {1, 0, 1, 0, 0, 0, 4, 9};
    ASSERT_EQ(WriteGormIni(10, flags), 1);
    const int maximized = 5;
    ASSERT_EQ(WriteGormIni(22, &maximized), 1);
    ASSERT_EQ(WriteGormIni(12, reinterpret_cast<const void *>(intptr_t(3))), 1);
    const double huge = 1e300;
    ASSERT_EQ(WriteGormIni(24, &huge), 1) << "a huge number is written without overflow";
    EXPECT_EQ(WriteGormIni(4, flags), 0);
    EXPECT_EQ(WriteGormIni(30, flags), 0);
    EXPECT_EQ(WriteGormIni(19, nullptr), 0);

    // With no engine module set, the profile is the program's own INI.
    char program[4096];
    const std::string path(program, GetModuleFileNameA(0, program, sizeof program));
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string ini = (dot != std::string::npos && dot > slash ? path.substr(0, dot) : path) + ".INI";
    EXPECT_EQ(profileValue("GORM", "TOOLBOX", ini), "1");
    EXPECT_EQ(profileValue("GORM", "RecentFiles", ini), "4");
    EXPECT_EQ(profileValue("GORM APPLICATION", "Maximized", ini), "1");
    EXPECT_EQ(profileValue("GORM", "FractionDigitsNo", ini), "3");
    EXPECT_EQ(profileValue("GORM", "ReducingThreshold", ini).substr(0, 3), "100");
    QFile::remove(QString::fromStdString(ini));
}

// The module's INI file that the letter W names: in this test's own
// profile folder.
std::string moduleIniNamedByW()
{
    char program[4096];
    const std::string path(program, GetModuleFileNameA(0, program, sizeof program));
    std::string stem = path.substr(path.rfind('/') + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos)
        stem.resize(dot);
    return ProfilePath((stem + ".INI").c_str());
}

// Without a section a given file answers with the names of its sections;
// the module's own INI files are not read then.
TEST(Settings, ProfileWithoutSectionLeavesTheModuleFilesUnread)
{
    TempSettingsFolders folders;
    QDir().mkpath(folders.path() + "/profiles");
    const std::string moduleIni = moduleIniNamedByW();
    const std::string given = (folders.path() + "/given.ini").toStdString();
    ASSERT_TRUE(WritePrivateProfileStringA("Mod", "k", "m", moduleIni.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Given", "k", "g", given.c_str()));
    char buf[64];
    ASSERT_EQ(GetOwnProfileString("Mod", "k", "none", buf, sizeof buf, 0, nullptr, "WM"), 1);
    EXPECT_STREQ(buf, "m") << "with a section the module's INI answers";

    EXPECT_EQ(GetOwnProfileString(nullptr, nullptr, "none", buf, sizeof buf, 0, nullptr, "WM"), 4);
    EXPECT_STREQ(buf, "none");
    // The list of names: each ends with its zero.
    EXPECT_EQ(GetOwnProfileString(nullptr, nullptr, "none", buf, sizeof buf, 0, given.c_str(), "WMD"), 6);
    EXPECT_STREQ(buf, "Given");
    EXPECT_EQ(GetOwnProfileInt(nullptr, nullptr, 7, 0, nullptr, "WM"), 7);
    QFile::remove(QString::fromStdString(moduleIni));
}

// Where a value is written: the first source of the first letters that has
// the section; else the first of the second letters' D and G files that has
// any section; else the last source examined. The second letters name their
// sources as the first do: A, C and W alone name nothing, M the module's own
// INI files, which are only remembered. The module's INI named by W lies in
// this test's own profile folder.
TEST(Settings, WriteOwnProfileStringChoosesItsFileByTheLetters)
{
    TempSettingsFolders folders;
    QDir().mkpath(folders.path() + "/profiles");
    char program[4096];
    const std::string path(program, GetModuleFileNameA(0, program, sizeof program));
    std::string stem = path.substr(path.rfind('/') + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos)
        stem.resize(dot);
    const std::string moduleIni = ProfilePath((stem + ".INI").c_str());
    const std::string given = (folders.path() + "/given.ini").toStdString();

    struct Case {
        const char *first, *second;
        const char *givenSection; // a section the given file holds beforehand, or none
        int result;
        const char *writtenTo; // "given", "module" or none
    } cases[] = {
        {"T", "DW", nullptr, 1, "given"},  // W alone names nothing: D was the last examined
        {"T", "W", nullptr, 0, nullptr},   // nothing examined: nothing written
        {"T", "MW", nullptr, 1, "module"}, // M names the module's INI
        {"T", "MD", "Other", 1, "given"},  // a D file with any section counts
        {"D", "MW", "S", 1, "given"},      // the first letters find the section
        {"DMW", "", "Other", 1, "module"}, // no section anywhere: the last examined
        {"DM", "", "Other", 1, "given"},   // M over "DM" names no INI file
        {"WM", "WT", nullptr, 1, "module"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        QFile::remove(QString::fromStdString(given));
        QFile::remove(QString::fromStdString(moduleIni));
        if (c.givenSection)
            ASSERT_TRUE(WritePrivateProfileStringA(c.givenSection, "x", "1", given.c_str()));
        const int result = WriteOwnProfileString("S", "k", "v", 0, given.c_str(), c.first, c.second);
        EXPECT_EQ(result != 0, c.result != 0);
        const std::string target = !c.writtenTo                          ? std::string()
                                   : std::string(c.writtenTo) == "given" ? given
                                                                         : moduleIni;
        for (const std::string &file : {given, moduleIni})
            EXPECT_EQ(profileValue("S", "k", file), file == target ? "v" : "") << file;
    }
}

} // namespace
