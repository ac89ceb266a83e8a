/*
 * Checks the registry link and the classes built on it, against a registry kept in files below the
 * fixture's folder. A link is a hive and a key path; its reads fall back to a default and do not
 * create keys, while writes do and report whether the value was really stored. The tests write
 * through one link and read through another, or use the platform's registry calls directly where
 * the link cannot produce the state needed. The last test loads a real library and lets it
 * register itself before looking it up.
 */
#include "editor/shell/support/reg_link.h"

#include "message_hook.h"
#include "support_fixture.h"
#include "test_paths.h"

#include "editor/shell/support/paths.h"
#include "platform/automation_unknown.h"
#include "platform/module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

namespace {

using RegLinkTest = SupportTest;

const char *const kSettings = "\\Software\\KRT\\GORM 8.0\\Settings";

TEST_F(RegLinkTest, LinkRulesShowTheFirstBrokenOne)
{
    struct Case {
        HKEY hive;
        const char *key;
        const char *message; // null: none
    };
    // The hive is checked before the key, so a row broken in both ways names only the hive.
    // 0x7FFFFFFF and 0x80000007 lie just outside the valid range, which runs from
    // HKEY_CLASSES_ROOT to HKEY_DYN_DATA.
    const Case cases[] = {
        {HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\ORVPro", nullptr},
        {HKEY_CLASSES_ROOT, "\\CLSID", nullptr},
        {HKEY_DYN_DATA, "\\Config", nullptr},
        {HKEY_CURRENT_USER, "Software\\Vorn Technology", "Key does not begin with \"\\\"."},
        {HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\", "Key must not end with \"\\\" (Win95)."},
        {HKEY_CURRENT_USER, "", "Key has not been initialised."},
        {0x80000007, "\\Software", "Hive value out of range."},
        {0x7FFFFFFF, "", "Hive value out of range."},
        {0x80000009, "Software\\", "Hive value out of range."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        MessageRecorder boxes;
        // Setting the hive alone shows nothing, so this link gives at most one message, raised
        // when the key follows.
        TRegLink link;
        link.SetHive(c.hive);
        link.SetKey(c.key);
        // Set the other way round, the check runs when the hive comes,
        // except for an empty key, which is not set yet.
        TRegLink reversed;
        reversed.SetKey(c.key);
        reversed.SetHive(c.hive);
        std::vector<std::string> expected;
        if (c.message) {
            expected.push_back(c.message);
            // The reversed link adds a second, equal message, but only for a key that is not
            // empty: an empty key followed by a hive still counts as not set, so those rows expect
            // one message.
            if (c.key[0] != '\0')
                expected.push_back(c.message);
        }
        EXPECT_EQ(boxes.texts, expected);
        for (const MessageBoxRequest &r : boxes.requests)
            EXPECT_EQ(r.type & MB_ICONINFORMATION, MB_ICONINFORMATION);
    }
}

TEST_F(RegLinkTest, ReadsWhatItWroteWhateverTheCaseAndLeadingBackslash)
{
    MessageRecorder boxes;
    const TRegLink upper(HKEY_CURRENT_USER, kSettings);
    ASSERT_TRUE(upper.WriteString("FaceName", "Arial"));
    // A negative number has to survive the unsigned 32-bit form in which the registry keeps
    // integers.
    ASSERT_TRUE(upper.WriteInteger("Size", -12));

    const TRegLink lower(HKEY_CURRENT_USER, "\\software\\krt\\Gorm 8.0\\SETTINGS");
    EXPECT_EQ(lower.GetString("facename", "none"), "Arial");
    EXPECT_EQ(lower.GetInteger("SIZE", 0), -12);
    // Names are found in any case but are listed in the spelling they were written with.
    EXPECT_EQ(lower.ValueNames(), (std::vector<std::string>{"FaceName", "Size"}));

    // The platform's own path without the leading backslash is the same key.
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(RegLinkTest, WrongTypesAndMissingValuesGiveTheDefault)
{
    const TRegLink link(HKEY_CURRENT_USER, kSettings);
    ASSERT_TRUE(link.WriteInteger("Number", 7));
    ASSERT_TRUE(link.WriteString("Text", "12"));
    HKEY key = 0;
    // The link writes only texts and integers, so the values of other types are planted through
    // the platform's own calls.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Settings", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const BYTE two[2] = {1, 2};
    RegSetValueExA(key, "Short", 0, REG_BINARY, two, 2);
    RegSetValueExA(key, "Nothing", 0, REG_NONE, nullptr, 0);
    RegCloseKey(key);

    std::string text;
    // True means only that the key was opened. A value that is missing or of another type still
    // gives true, with the default in the output, so a caller cannot use the result to tell
    // whether the value exists.
    EXPECT_TRUE(link.ReadString("Number", text, "default"));
    EXPECT_EQ(text, "default");
    int32_t number = 0;
    // None of these is converted: not the text "12", not two raw bytes, not a value without data.
    for (const char *name : {"Text", "Short", "Nothing", "Missing"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(link.ReadInteger(name, number, 44));
        EXPECT_EQ(number, 44);
    }
    EXPECT_EQ(link.GetString("Missing", "d"), "d");
    // Nothing was changed by the reads.
    EXPECT_EQ(link.GetInteger("Number", 0), 7);
    EXPECT_EQ(link.GetString("Text", ""), "12");
}

TEST_F(RegLinkTest, MissingKeysAreNotCreatedByReadsOrDeletes)
{
    const TRegLink link(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\Missing");
    std::string text = "x";
    // A missing key gives false, but the output still receives the default and does not keep its
    // old "x".
    EXPECT_FALSE(link.ReadString("A", text, "dflt"));
    EXPECT_EQ(text, "dflt");
    int32_t number = 0;
    EXPECT_FALSE(link.ReadInteger("A", number, 3));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(link.ValueNames().empty());
    EXPECT_FALSE(link.DeleteValue("A"));
    EXPECT_FALSE(link.DeleteKey());
    // This check comes last, to show that none of the reads and deletes above created the key.
    EXPECT_FALSE(link.KeyExists());

    // A root the platform does not keep never opens.
    const TRegLink users(HKEY_USERS, "\\Software");
    EXPECT_FALSE(users.WriteInteger("A", 1));
    EXPECT_EQ(users.GetInteger("A", 9), 9);
}

// A registry whose file cannot be written keeps nothing: each write says
// so instead of reporting a value stored that is gone at the next start.
TEST_F(RegLinkTest, AWriteTheRegistryCannotKeepIsReportedFailed)
{
    const TRegLink link(HKEY_CURRENT_USER, kSettings);
    // This first write succeeds and creates the hive's file, which has to exist before it can be
    // swapped for a folder.
    ASSERT_TRUE(link.WriteInteger("Kept", 1));
    const QString file = QString::fromStdString(root() + "/registry/HKEY_CURRENT_USER.reg");
    ASSERT_TRUE(QFileInfo(file).isFile());
    // A folder in the file's place: the key still opens, no write lands.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    struct Case {
        const char *what;
        std::function<bool()> write;
    };
    // New values and a change to a stored one are tried for both types of write, since each has to
    // notice that the file cannot be saved.
    const Case cases[] = {
        {"a new text", [&] { return link.WriteString("Text", "a"); }},
        {"a new number", [&] { return link.WriteInteger("Number", 2); }},
        {"a changed number", [&] { return link.WriteInteger("Kept", 5); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key still opens, so a successful open proves nothing about the write; its own result
        // has to be checked.
        EXPECT_TRUE(link.KeyExists());
        EXPECT_FALSE(c.write());
    }
    EXPECT_TRUE(QFileInfo(file).isDir()) << "nothing written in its place";
}

TEST_F(RegLinkTest, DeleteKeyTakesEverythingBelow)
{
    const TRegLink top(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\ORVPro");
    // This key lies two levels below the one deleted, and its parent "Recent" was never written by
    // itself, so the removal has to go down the whole tree.
    const TRegLink sub(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\ORVPro\\Recent\\Deep");
    const TRegLink sibling(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\Other");
    ASSERT_TRUE(top.WriteInteger("Debug", 1));
    ASSERT_TRUE(sub.WriteString("File0", "/a.mpd"));
    ASSERT_TRUE(sibling.WriteString("Keep", "yes"));

    EXPECT_TRUE(sub.DeleteValue("File0"));
    // Deleting a value that is already gone reports false.
    EXPECT_FALSE(sub.DeleteValue("File0"));
    EXPECT_TRUE(top.DeleteKey());
    EXPECT_FALSE(top.KeyExists());
    EXPECT_FALSE(sub.KeyExists());
    // A neighbour under the same parent must survive, so removal starts at the link's own key and
    // not above it.
    EXPECT_EQ(sibling.GetString("Keep", ""), "yes");
}

TEST_F(RegLinkTest, WindowsRegGivesTheAccountAsOwner)
{
    TWindowsReg windows;
    // Nothing is stored yet, so the owner comes from a fallback that is never empty here, while
    // the organisation simply stays empty. A stored owner then takes precedence over the fallback.
    EXPECT_FALSE(windows.RegisteredOwner().empty());
    EXPECT_EQ(windows.RegisteredOrganisation(), "");
    ASSERT_TRUE(windows.WriteString("RegisteredOwner", "Ann Other"));
    EXPECT_EQ(windows.RegisteredOwner(), "Ann Other");
}

TEST_F(RegLinkTest, UnknownProgIdIsNotRegistered)
{
    MessageRecorder boxes;
    // The list holds plain TCOMRegistration objects, so the two derived classes are copied down to
    // their base and only the state kept there, such as the ProgID, takes part.
    for (const TCOMRegistration &reg :
         {TCOMRegistration("No.Such.Class"), TCOMRegistration(TSKWRegistration()),
          TCOMRegistration(TXceedRegistration())}) {
        SCOPED_TRACE(reg.ProgID());
        EXPECT_FALSE(reg.Registered());
        // A missing class id reads "Not Found" without brackets, while the other fields have them.
        // Code that compares these texts has to use the right form.
        EXPECT_EQ(reg.CLSID(), "Not Found");
        EXPECT_EQ(reg.ClassProgID(), "[Not Found]");
        EXPECT_EQ(reg.InprocServer(), "[Not Found]");
        EXPECT_EQ(reg.Version(), "[Not Found]");
        EXPECT_EQ(reg.TypeLib(), "[Not Found]");
        EXPECT_EQ(reg.Hive(), HKEY_CLASSES_ROOT);
    }
    EXPECT_EQ(TSKWRegistration().ProgID(), "SkerrowExgAuto.DataStore");
    EXPECT_EQ(TXceedRegistration().ProgID(), "XceedSoftware.XceedZip.4");
    // Looking up an unknown class is an ordinary outcome and must not show a box.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(RegLinkTest, TheControlRegistersItselfAndIsFound)
{
    const std::string library = std::string(MAP_MODULES_DIR) + "/../libKrtMap.so";
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(module, HMODULE(0)) << library;
    using Register = HRESULT (*)();
    // The function is looked up by name and cast, so its type has to match the library's exactly.
    // It may be called only while the module is loaded.
    auto reg = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);

    // ProgIDs are found in any case.
    for (const char *progId : {"KRTMAP.MapCtrl.1", "krtmap.mapctrl.1"}) {
        SCOPED_TRACE(progId);
        const TCOMRegistration control(progId);
        EXPECT_TRUE(control.Registered());
        // Class ids are hexadecimal, so the case of their letters does not matter.
        EXPECT_TRUE(SameTextIgnoringCase(control.CLSID(), "{2CD73567-4AC1-11D1-85D5-00A0245717F8}"))
            << control.CLSID();
        // The stored spelling comes back, even when the lookup used small letters.
        EXPECT_EQ(control.ClassProgID(), "KRTMAP.MapCtrl.1");
        // The path built above contains "/../", so both sides are resolved to their canonical form
        // before they are compared.
        EXPECT_EQ(QFileInfo(QString::fromStdString(control.InprocServer())).canonicalFilePath(),
                  QFileInfo(QString::fromStdString(library)).canonicalFilePath());
        EXPECT_EQ(control.Version(), "2.7");
        EXPECT_TRUE(SameTextIgnoringCase(control.TypeLib(), "{2CD73564-4AC1-11D1-85D5-00A0245717F8}"))
            << control.TypeLib();
        // The link is left at the last key it read.
        EXPECT_EQ(control.Key(), "\\CLSID\\" + control.CLSID() + "\\TypeLib");
    }
    FreeLibrary(module);
}

} // namespace
