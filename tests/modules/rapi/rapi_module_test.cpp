// The emulated device: device paths that stay below its folder, listings
// with storage cards, and the entry points of "RAPI.DLL" loaded by name,
// with the device's states and the device library's answers and log.
#include "modules/rapi/device_paths.h"

#include "platform/event.h"
#include "platform/module.h"
#include "platform/rapi.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Tests an emulated handheld device whose storage is a temporary folder on the host. The first
// tests call the path and listing functions directly; the others load the library by name, bind
// its entry points and drive them as a client would. In those, environment variables choose the
// device folder, its state and its log, Init opens the connection, and the calls that follow use
// device paths in UTF-16. Results are then compared with what is really on disk, for which this
// helper, creating missing parent folders, and ReadText write and read files behind the library's
// back.
void WriteText(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A device path is either mapped to a local path below the root or refused with nullopt. Refusal
// is by form, not by where the path would end up: "\a\.\x" stays inside the root and is refused
// all the same.
TEST(DevicePaths, StayBelowTheDeviceFolder)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directories(root + "/real");
    // The link points to a folder inside the root, yet paths through it or to it are refused,
    // while the same folder under its real name is accepted.
    fs::create_symlink(root + "/real", root + "/link");
    struct Case {
        std::string path;
        // Whether wildcards are allowed. Even then they may stand only in the last part:
        // "\a\*.gdb" passes with a mask, "\a*\b.gdb" does not.
        bool mask;
        std::optional<std::string> local; // relative to the root
    };
    // Both kinds of slash separate parts, and repeated or trailing ones vanish, so "\\a//b\"
    // becomes "/a/b". The target need not exist: of the accepted paths only the folder "real" was
    // created.
    const Case cases[] = {
        {"\\Skerrow Database\\A.gdb", false, "/Skerrow Database/A.gdb"},
        {"\\\\a//b\\", false, "/a/b"},
        {"\\a\\*.gdb", true, "/a/*.gdb"},
        {"\\a\\*.gdb", false, std::nullopt},
        {"\\a*\\b.gdb", true, std::nullopt},
        {"\\..\\x", false, std::nullopt},
        {"\\a\\..\\..\\x", false, std::nullopt},
        {"\\a\\.\\x", false, std::nullopt},
        {"C:\\x", false, std::nullopt},
        {"\\a\\b:c", false, std::nullopt},
        {"\\a\\b\tc", false, std::nullopt},
        {"\\link\\x", false, std::nullopt},
        {"\\link", false, std::nullopt},
        {"\\real\\x", false, "/real/x"},
        {"", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<std::string> local = DevicePathToLocal(root, c.path, c.mask);
        // An assertion rather than an expectation, since the lines below read c.local and may do
        // so only when both sides agree that there is a path.
        ASSERT_EQ(local.has_value(), c.local.has_value()) << c.path;
        if (local) {
            EXPECT_EQ(*local, root + *c.local) << c.path;
        }
    }
}

// The cards are created in the order B, A but must be listed A, B, so the listing is sorted by
// name and does not depend on the order of the file system.
TEST(DevicePaths, ListingsMarkStorageCardsAndLeaveLinksOut)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    WriteText(root / "Card B" / kStorageCardMarker, "");
    WriteText(root / "Card A" / kStorageCardMarker, "");
    fs::create_directories(root / "Plain");
    WriteText(root / "Notes.TXT", "12345");
    fs::create_symlink(root / "Notes.TXT", root / "Linked.txt");
    // Five things lie in the folder and four are listed, as the link is left out. The mask "*.*"
    // also matches names without a dot, such as "Plain".
    const std::vector<DeviceEntry> all = ListDeviceFolder(root.string(), "*.*");
    ASSERT_EQ(all.size(), 4u);
    // A folder that holds the marker file is a storage card, told from a plain folder by the added
    // temporary attribute.
    const std::pair<std::string, DWORD> expected[] = {
        {"Card A", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY},
        {"Card B", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY},
        {"Notes.TXT", FILE_ATTRIBUTE_ARCHIVE},
        {"Plain", FILE_ATTRIBUTE_DIRECTORY},
    };
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, expected[i].first);
        EXPECT_EQ(all[i].attributes, expected[i].second) << all[i].name;
    }
    EXPECT_EQ(all[2].size, 5u);
    // Masks ignore case, so "*.txt" finds "Notes.TXT", and the name comes back as it is spelt on
    // disk.
    const std::vector<DeviceEntry> texts = ListDeviceFolder(root.string(), "*.txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].name, "Notes.TXT");
    EXPECT_TRUE(ListDeviceFolder(root.string(), "*.gdb").empty());
    EXPECT_TRUE(ListDeviceFolder((root / "Missing").string(), "*").empty());
    // The first card by name wins, and the database folder need not exist on it yet. Without a
    // card the path lies at the device's own root.
    EXPECT_EQ(PreferredStorePath(root.string()), "\\Card A\\Skerrow Database");
    EXPECT_EQ(PreferredStorePath((root / "Plain").string()), "\\Skerrow Database");
}

// The module as the editor binds it, over a device folder of the test's own.
class RapiModule : public ::testing::Test {
protected:
    // The folder variable is set and the other two are cleared before any connection is made, so
    // values left in the environment cannot steer a test.
    void SetUp() override
    {
        module = LoadLibraryA(kRapiLibraryName);
        ASSERT_NE(module, 0u) << "RAPI.DLL is built beside the test program";
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        setenv(kDeviceFolderVariable, root.c_str(), 1);
        unsetenv(kDeviceStateVariable);
        unsetenv(kDeviceLogVariable);
        Bind("CeRapiInitEx", initEx);
        Bind("CeRapiUninit", uninit);
        Bind("CeRapiInvoke", invoke);
        Bind("CeCreateFile", createFile);
        Bind("CeWriteFile", writeFile);
        Bind("CeCloseHandle", closeHandle);
        Bind("CeCreateDirectory", createDirectory);
        Bind("CeFindFirstFile", findFirst);
        Bind("CeFindNextFile", findNext);
        Bind("CeFindClose", findClose);
    }
    // SetUp may have stopped before the entry points were bound, hence the check on uninit. It
    // runs even if the test has already ended the connection. The library is freed last because
    // the entry points lie inside it.
    void TearDown() override
    {
        if (uninit)
            uninit();
        unsetenv(kDeviceFolderVariable);
        unsetenv(kDeviceStateVariable);
        FreeLibrary(module);
    }
    // The type of the member that receives the address decides the cast, so each name must be
    // paired with the member of its own signature.
    template <class T>
    void Bind(const char *name, T &entry)
    {
        entry = reinterpret_cast<T>(GetProcAddress(module, name));
        ASSERT_NE(entry, nullptr) << name;
    }
    // InitEx, then the wait on its event: the outcome, or the wait's code.
    HRESULT Init(DWORD wait = 1000)
    {
        RAPIINIT init{};
        init.cbSize = sizeof(init);
        const HRESULT hr = initEx(&init);
        if (FAILED(hr))
            return hr;
        // Connecting has two stages: the call itself may fail at once, or it succeeds and the
        // outcome is put in hrRapiInit, which is valid only after the event is signalled. If the
        // wait runs out, the timeout code is returned in its place.
        return WaitForSingleObject(init.heRapiInit, wait) == WAIT_OBJECT_0
                   ? init.hrRapiInit
                   : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    // The result is a temporary that lives to the end of the full expression, so its c_str() may
    // be passed straight to a call but must not be kept.
    static std::u16string W(const std::string &s) { return Utf8ToDeviceText(s); }
    // Sends text to a function of a device library and returns its result code, with the answer as
    // UTF-8 in output, which is empty when no buffer came back.
    HRESULT Call(const std::string &function, const std::string &input, std::string &output,
                 const std::string &library = "Skerrow Connect")
    {
        std::u16string in = W(input);
        // The input is always sent as 128 two-byte units, the 256 bytes passed below, padded with
        // zeros. Inputs must stay shorter than 128 units, or the end is cut and no terminator
        // remains.
        in.resize(128, u'\0');
        DWORD size = 0;
        BYTE *out = nullptr;
        const HRESULT hr = invoke(W(library).c_str(), W(function).c_str(), 256,
                                  reinterpret_cast<BYTE *>(in.data()), &size, &out, nullptr, 0);
        // The size is in bytes, so it is halved to count units: an answer of 20 bytes is 10 units.
        // The buffer belongs to the caller and is released with free, which accepts null as well.
        output = out ? DeviceTextToUtf8(reinterpret_cast<const WCHAR *>(out), size / 2) : "";
        std::free(out);
        return hr;
    }

    HMODULE module = 0;
    QTemporaryDir dir;
    std::string root;
    PFN_CeRapiInitEx initEx = nullptr;
    PFN_CeRapiUninit uninit = nullptr;
    PFN_CeRapiInvoke invoke = nullptr;
    PFN_CeCreateFile createFile = nullptr;
    PFN_CeWriteFile writeFile = nullptr;
    PFN_CeCloseHandle closeHandle = nullptr;
    PFN_CeCreateDirectory createDirectory = nullptr;
    PFN_CeFindFirstFile findFirst = nullptr;
    PFN_CeFindNextFile findNext = nullptr;
    PFN_CeFindClose findClose = nullptr;
};

// The states are changed while the library stays loaded, so they must be read anew at each
// connection and not just once at loading.
TEST_F(RapiModule, DeviceStatesDecideTheConnection)
{
    EXPECT_EQ(Init(), S_OK);
    std::string out;
    EXPECT_EQ(Call("GetPreferredStorePath", "", out), S_OK);
    EXPECT_EQ(out, "\\Skerrow Database");
    uninit();
    // Once the connection ended nothing reaches the device.
    EXPECT_EQ(Call("GetPreferredStorePath", "", out), HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED));
    EXPECT_EQ(createFile(W("\\x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(root + "/x"));

    setenv(kDeviceStateVariable, "none", 1);
    EXPECT_TRUE(FAILED(Init()));
    setenv(kDeviceStateVariable, "timeout", 1);
    // In this state the call succeeds but its event is not signalled, so the wait is kept to 20
    // milliseconds. The connection never came about, and creating a folder must then fail too.
    EXPECT_EQ(Init(20), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_FALSE(createDirectory(W("\\Folder").c_str(), nullptr));
    // The state is cleared first, so that the missing folder alone accounts for the next failure.
    unsetenv(kDeviceStateVariable);
    setenv(kDeviceFolderVariable, (root + "/missing").c_str(), 1);
    EXPECT_TRUE(FAILED(Init()));
    // Init always fills in the right size, so this check calls the entry point directly.
    RAPIINIT wrongSize{};
    wrongSize.cbSize = 12345;
    EXPECT_EQ(initEx(&wrongSize), E_INVALIDARG);
}

TEST_F(RapiModule, FilesFoldersAndListings)
{
    ASSERT_EQ(Init(), S_OK);
    EXPECT_TRUE(createDirectory(W("\\Skerrow Database").c_str(), nullptr));
    EXPECT_FALSE(createDirectory(W("\\Skerrow Database").c_str(), nullptr)); // there already
    EXPECT_FALSE(createDirectory(W("\\..\\outside").c_str(), nullptr));
    // The refused path would have led to a sibling of the device folder, so that is where to look
    // for traces.
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "outside"));

    const HANDLE h = createFile(W("\\Skerrow Database\\A.gdb").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(writeFile(h, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    EXPECT_TRUE(closeHandle(h));
    EXPECT_FALSE(closeHandle(h)); // a handle closed is no longer known
    EXPECT_EQ(ReadText(root + "/Skerrow Database/A.gdb"), "abcdef");
    EXPECT_EQ(createFile(W("\\Skerrow Database\\B.gdb").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(
        createFile(W("\\Skerrow Database").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE); // a folder is no file

    WriteText(root + "/Skerrow Database/b.GDB", "12");
    WriteText(root + "/Skerrow Database/c.txt", "");
    CE_FIND_DATA data{};
    const HANDLE find = findFirst(W("\\Skerrow Database\\*.gdb").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // findFirst opens the search and also delivers the first match, so the list starts with it and
    // the loop adds the rest. Skipping data here would lose "A.gdb".
    std::vector<std::pair<std::string, DWORD>> found{
        {DeviceTextToUtf8(data.cFileName, MAX_PATH), data.nFileSizeLow}};
    while (findNext(find, &data))
        found.emplace_back(DeviceTextToUtf8(data.cFileName, MAX_PATH), data.nFileSizeLow);
    EXPECT_TRUE(findClose(find));
    // The 6 bytes are those written through the device handle above. "b.GDB" matches despite its
    // capitals, and "c.txt" is filtered out.
    const std::vector<std::pair<std::string, DWORD>> expected{{"A.gdb", 6}, {"b.GDB", 2}};
    EXPECT_EQ(found, expected);
    // A search without matches gives no handle at all, so there is nothing to close.
    EXPECT_EQ(findFirst(W("\\Skerrow Database\\*.jpg").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(RapiModule, AWriteFailsOnceTheDeviceIsGone)
{
    ASSERT_EQ(Init(), S_OK);
    const HANDLE h = createFile(W("\\A.gdb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(writeFile(h, "ab", 2, &written, nullptr));
    // On POSIX systems an open file still takes writes after it has been deleted, so the second
    // write fails only if the library checks for the device folder itself. The count must also
    // drop from 2 to 0, and the handle can still be closed.
    fs::remove_all(root);
    EXPECT_FALSE(writeFile(h, "cd", 2, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(closeHandle(h));
}

TEST_F(RapiModule, TheDeviceLibraryAnswersAndLogsRegistrations)
{
    // With a card present, the preferred path in the first case moves from the device's root to
    // the card.
    WriteText(root + "/SD Card/" + kStorageCardMarker, "");
    WriteText(root + "/SD Card/Skerrow Database/Farm.gdb", "x");
    ASSERT_EQ(Init(), S_OK);
    struct Case {
        std::string library, function, input;
        HRESULT result;
        std::string output;
    };
    // Library names ignore case. An unknown library, an unknown function and a missing database
    // each have their own code, while a path that climbs out of the device is reported just like a
    // missing file.
    const Case cases[] = {
        {"Skerrow Connect", "GetPreferredStorePath", "", S_OK, "\\SD Card\\Skerrow Database"},
        {"skerrow connect", "NewMapView", "Farm", S_OK, ""},
        {"Skerrow Connect", "AddMapDatabase", "\\SD Card\\Skerrow Database\\Farm.gdb", S_OK, ""},
        {"Skerrow Connect", "AddMapDatabase", "\\SD Card\\Skerrow Database\\Gone.gdb",
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
        {"Skerrow Connect", "AddMapDatabase", "\\..\\Farm.gdb", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
        {"Skerrow Connect", "Format", "", HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), ""},
        {"Other", "NewMapView", "x", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), ""},
    };
    for (const Case &c : cases) {
        std::string out = "?";
        EXPECT_EQ(Call(c.function, c.input, out, c.library), c.result) << c.function << " " << c.input;
        EXPECT_EQ(out, c.output) << c.function;
    }
    // Only the two registrations that succeeded are logged, in order and with device paths; the
    // path query and the failed calls leave no line.
    EXPECT_EQ(ReadText(root + "/" + kDeviceLogName),
              "NewMapView Farm\nAddMapDatabase \\SD Card\\Skerrow Database\\Farm.gdb\n");
    // The log may also be a file of the caller's choice.
    const std::string log = root + "/elsewhere.log";
    // Set while the connection is open, so the library must look the variable up after connecting.
    // The new file holds only the call made since.
    setenv(kDeviceLogVariable, log.c_str(), 1);
    std::string out;
    EXPECT_EQ(Call("NewMapView", "Second", out), S_OK);
    unsetenv(kDeviceLogVariable);
    EXPECT_EQ(ReadText(log), "NewMapView Second\n");
}

} // namespace
