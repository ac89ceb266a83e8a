/*
 * Checks the registry calls against a store kept in files such as HKEY_CURRENT_USER.reg, in the
 * folder that MAP_REGISTRY_DIR names. The fixture points the variable at a fresh temporary folder
 * for each test. To see what reached the disk rather than what is held in memory, a test closes
 * its handles, points the variable at an empty folder, makes a call there, and then switches back.
 * Other tests watch the files directly, or write a damaged one by hand.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// GoogleTest builds a new fixture object for each test, so dir_ starts out empty each time. It is
// destroyed after TearDown, which removes the folder once the variable no longer names it.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("MAP_REGISTRY_DIR", dir_.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { unsetenv("MAP_REGISTRY_DIR"); }
    QTemporaryDir dir_;
};

// Creates or opens a key and hands the caller a handle to close. A failure is recorded but does
// not stop the test, since ASSERT macros cannot be used in a function that returns a value.
HKEY Create(HKEY root, const char *path, DWORD *disposition = nullptr)
{
    HKEY key = 0;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

} // namespace

TEST_F(RegistryTest, TypedValuesSurviveAReload)
{
    DWORD disposition = 0;
    // The missing parents are created on the way, and the trailing backslash adds no further
    // level: the key is found below without it.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const DWORD number = 0xDEADBEEF;
    // This text and the binary data hold bytes that a file of lines with % escapes has to encode
    // to get them back: a newline, spaces, a NUL, '%' and values above 127.
    const char text[] = "caf\xE9 with spaces\n";
    const BYTE binary[] = {0, 1, 255, '%', ' '};
    // With the NUL the compiler adds, this is "a", NUL, "b c", NUL, NUL: 7 bytes, ending in the
    // double NUL that closes a REG_MULTI_SZ list.
    const char multi[] = "a\0b c\0";
    EXPECT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Binary", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExA(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(multi), sizeof multi),
        ERROR_SUCCESS);
    // An empty name is the key's default value. It is stored here with no data at all, and still
    // has to take its place in the enumeration below.
    EXPECT_EQ(RegSetValueExA(key, "", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);

    // Another folder, then back: the values come from the file.
    QTemporaryDir other;
    setenv("MAP_REGISTRY_DIR", other.path().toLocal8Bit().constData(), 1);
    // This call is what lets the store meet the empty folder; with nothing between the two setenv
    // calls the change could pass unseen. Not finding the key shows that the values in memory were
    // dropped.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    setenv("MAP_REGISTRY_DIR", dir_.path().toLocal8Bit().constData(), 1);

    // The path is spelled in other cases than at its creation, so this also checks that lookup
    // ignores case after a reload.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\krt\\GORM 8.0", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 4, readNumber = 0;
    EXPECT_EQ(RegQueryValueExA(key, "number", nullptr, &type, reinterpret_cast<BYTE *>(&readNumber), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(readNumber, number);
    char buffer[64];
    size = 3;
    // With room for 3 bytes the call fails but sets size to the 18 bytes needed, the closing NUL
    // included. The next query passes that size on unchanged, so it fits exactly.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, text);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "Binary", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof binary);
    EXPECT_EQ(std::memcmp(buffer, binary, sizeof binary), 0);
    // Values enumerate in creation order.
    const char *order[] = {"Number", "Text", "Binary", "Multi", ""};
    for (DWORD i = 0; i < 5; ++i) {
        char name[32];
        // The length is the buffer's size going in and the name's length coming out, so it has to
        // be set again for each value.
        DWORD length = sizeof name;
        EXPECT_EQ(RegEnumValueA(key, i, name, &length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_STREQ(name, order[i]);
    }
    char name[32];
    DWORD length = sizeof name;
    // Five values have the indexes 0 to 4, so 5 is the first one past the end, which is how a
    // caller's loop knows to stop.
    EXPECT_EQ(RegEnumValueA(key, 5, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, TheFileIsWrittenAgainOnlyForAChange)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\KRT\\Same");
    const DWORD one = 1, two = 2;
    const auto set = [&](DWORD type, const DWORD &value) {
        return RegSetValueExA(key, "Value", 0, type, reinterpret_cast<const BYTE *>(&value), 4);
    };
    ASSERT_EQ(set(REG_DWORD, one), ERROR_SUCCESS);
    // A mark in place of the file shows whether it was written since.
    const std::string file = dir_.filePath("HKEY_CURRENT_USER.reg").toStdString();
    // Overwrites the file without the store knowing. A call that skips writing leaves the mark in
    // place, and one that writes replaces it.
    const auto mark = [&] { std::ofstream(file, std::ios::trunc) << "mark\n"; };
    const auto marked = [&] {
        // A missing or empty file also counts as not marked, because getline then fails.
        std::ifstream in(file);
        std::string line;
        return std::getline(in, line) && line == "mark";
    };
    mark();
    EXPECT_EQ(set(REG_DWORD, one), ERROR_SUCCESS);
    EXPECT_TRUE(marked()) << "written again for the same value";
    // The four bytes are the same as before and only the type differs, so comparing the data alone
    // would miss this change.
    EXPECT_EQ(set(REG_BINARY, one), ERROR_SUCCESS);
    EXPECT_FALSE(marked()) << "not written for the same bytes as another type";
    // The write just before replaced the mark, so it is needed again for the next check.
    mark();
    EXPECT_EQ(set(REG_BINARY, two), ERROR_SUCCESS);
    EXPECT_FALSE(marked()) << "not written for another value";
    RegCloseKey(key);
}

// A value set again as it stands, while the file lacks a change that could
// not be written, is no success: the file may lack that very value.
TEST_F(RegistryTest, TheSameValueSetWhileTheFileLacksAChangeIsWrittenAgain)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\KRT\\Same");
    const DWORD one = 1, two = 2;
    const auto set = [&](const DWORD &value) {
        return RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
    };
    ASSERT_EQ(set(one), ERROR_SUCCESS);
    // A folder where the file should be: nothing can be written.
    const QString file = dir_.filePath("HKEY_CURRENT_USER.reg");
    // The file has to go first, since a folder cannot be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
    EXPECT_EQ(set(two), ERROR_CANTWRITE);
    EXPECT_EQ(set(two), ERROR_CANTWRITE) << "the same value again, still not on disk";
    // Once the file can be written, the same value writes it.
    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_EQ(set(two), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo(file).isFile());
    RegCloseKey(key);

    // What the next start reads: another folder, then back.
    QTemporaryDir other;
    setenv("MAP_REGISTRY_DIR", other.path().toLocal8Bit().constData(), 1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Same", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    setenv("MAP_REGISTRY_DIR", dir_.path().toLocal8Bit().constData(), 1);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Same", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, two);
    RegCloseKey(key);
}

TEST_F(RegistryTest, OpenDoesNotCreateAndDeleteKeepsParents)
{
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    HKEY a = Create(HKEY_LOCAL_MACHINE, "Software\\A\\B");
    HKEY c = Create(HKEY_LOCAL_MACHINE, "Software\\A\\C");
    DWORD disposition = 0;
    // Opens a second handle to the same key under another case and closes it at once; the first
    // handle, a, stays open for the checks below.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "software\\a\\b", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &parent), ERROR_SUCCESS);
    char name[16];
    DWORD length = sizeof name;
    // Index 1 is the second subkey, C, which was created after B.
    EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\A"), ERROR_ACCESS_DENIED); // has subkeys
    // The path is relative to the handle given, so this deletes Software\A\B. It has no subkeys,
    // unlike A above.
    EXPECT_EQ(RegDeleteKeyA(parent, "B"), ERROR_SUCCESS);
    DWORD v = 1;
    // The handle a outlives its key. Setting a value through it reports the deletion instead of
    // bringing the key back, and the handle is still closed at the end.
    EXPECT_EQ(RegSetValueExA(a, "x", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExA(c, "x", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4), ERROR_SUCCESS);
    // Value names ignore case too: "X" removes "x", and a second attempt finds nothing.
    EXPECT_EQ(RegDeleteValueA(c, "X"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(c, "X"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(12345678), ERROR_INVALID_HANDLE);
    for (HKEY k : {a, c, parent})
        RegCloseKey(k);
    // All keys here were made under HKEY_LOCAL_MACHINE, so the same path under another root must
    // still be missing.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeleteTreeTakesEveryKeyBelowAndKeepsTheRest)
{
    // The tree is Software with A and Kept below it, and A holds B\C and D. This handle to the
    // deepest key stays open across the deletion.
    HKEY deep = Create(HKEY_LOCAL_MACHINE, "Software\\A\\B\\C");
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\A\\D"));
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    const DWORD v = 7;
    ASSERT_EQ(RegSetValueExA(deep, "x", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4), ERROR_SUCCESS);
    HKEY software = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);

    // Bad requests change nothing.
    EXPECT_EQ(RegDeleteTreeA(software, ""), ERROR_ACCESS_DENIED);
    // A null path is refused like the empty one, so neither can take Software itself, with Kept in
    // it.
    EXPECT_EQ(RegDeleteTreeA(software, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeA(software, "Missing\\A"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(12345678, "A"), ERROR_INVALID_HANDLE);

    EXPECT_EQ(RegDeleteTreeA(software, "a"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(deep, "x", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4),
              ERROR_KEY_DELETED)
        << "a handle open below the deleted key";
    EXPECT_EQ(RegDeleteTreeA(software, "A"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(deep);
    RegCloseKey(software);

    // The file holds the change: another folder, then back.
    QTemporaryDir other;
    setenv("MAP_REGISTRY_DIR", other.path().toLocal8Bit().constData(), 1);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    setenv("MAP_REGISTRY_DIR", dir_.path().toLocal8Bit().constData(), 1);
    // The deepest key is looked up as well as A, so that an entry left in the file for a lower key
    // would show.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A\\B\\C", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedFileLinesAreSkipped)
{
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // registry reads it.
        std::ofstream f(dir_.path().toStdString() + "/HKEY_CURRENT_USER.reg");
        // A K line names a key and the V lines after it give its values as type, name and data.
        // Type 4 is REG_DWORD, and its bytes 01 00 00 00 are 1 in little-endian order. The other V
        // lines lack their fields or hold "%G0", which is no hex escape; each is dropped whole, so
        // "bad" is not found rather than empty.
        f << "K =Soft\nV 4 =good =%01%00%00%00\nV 1 broken\ngarbage line\nV 1 =bad =%G0\n";
    }
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Soft", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "good", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(RegQueryValueExA(key, "bad", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, RemovingTheLastKeyLeavesNoFile)
{
    const auto files = [this] { return QDir(dir_.path()).entryList(QDir::Files); };
    // Makes two keys, Some.Class and CLSID below it. They are deleted from the bottom up, because
    // a key with subkeys is refused, and the file goes only with the second.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, "Some.Class\\CLSID"));
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Some.Class\\CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(files().size(), 1) << "a key is left";
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Some.Class"), ERROR_SUCCESS);
    EXPECT_TRUE(files().isEmpty()) << "the folder is as it was before the first key";
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Some.Class", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}
