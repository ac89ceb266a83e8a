// Mobile GIS folders and device transfer over the emulated device: the
// candidate folders with storage cards, the set's files by name, rasters
// already on the device, copies equal to the staged files, registration,
// and a copy cut short that is reported.
#include "device_fixture.h"
#include "exchange_fixture.h"

#include "editor/exchange/skw_remote.h"

#include <gtest/gtest.h>

namespace {

TEST(SKWRemoteNames, DatabaseFoldersAndTheFilesOfASet)
{
    const std::pair<std::string, std::string> folders[] = {
        {"\\Card", "\\Card\\Skerrow Database\\"},
        {"\\Card\\", "\\Card\\Skerrow Database\\"},
        {"\\", "\\Skerrow Database\\"},
        {"/home/me/state", "/home/me/state/Skerrow Database/"},
        {"/home/me/state/", "/home/me/state/Skerrow Database/"},
    };
    for (const auto &[base, folder] : folders)
        EXPECT_EQ(TSKWRemote::DatabaseFolder(base), folder) << base;
    struct Case {
        const char *file;
        bool belongs;
    };
    const Case cases[] = {
        {"Farm Plan.gdb", true},     {"Farm Plan Trees.gdb", true}, {"farm plan.GDB", true},
        {"Farm Plans.gdb", false},   {"Farm Plan", false},          {"Farm Pla.gdb", false},
        {"Farm Plan Rasters", true}, {"Other.gdb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSKWRemote::BelongsToSet(c.file, "Farm Plan"), c.belongs) << c.file;
}

class SKWRemoteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TRapiBinding::Shared().Loaded()); }
    std::string Staged(const std::string &name) const { return (device.Local() / name).string(); }
    void Stage(const std::string &name, const std::string &bytes) const
    {
        EmulatedDevice::WriteFile(Staged(name), bytes);
    }
    // cmp of a staged file and its device copy: empty when equal.
    std::string Compare(const std::string &staged, const std::string &onDevice) const
    {
        return RunTool({"cmp", Staged(staged), (device.root / onDevice).string()});
    }

    EmulatedDevice device;
    TSKWRemote remote;
};

TEST_F(SKWRemoteTest, TwoStorageCardsGiveThreeFolders)
{
    device.AddStorageCard("SD Card");
    device.AddStorageCard("CF Card");
    device.Write("Plain/x.txt", "");
    EXPECT_TRUE(remote.ListDeviceFolders());
    const std::vector<std::string> expected{"\\CF Card\\Skerrow Database\\", "\\SD Card\\Skerrow Database\\",
                                            "\\Skerrow Database\\"};
    EXPECT_EQ(remote.DeviceFolders, expected);
    EXPECT_TRUE(device.Has("CF Card/Skerrow Database"));
    EXPECT_TRUE(device.Has("SD Card/Skerrow Database"));
    EXPECT_FALSE(device.Has("Plain/Skerrow Database"));

    device.Write("SD Card/Skerrow Database/FARM.GDB", "x");
    EXPECT_TRUE(remote.DeviceHasDatabase("Farm"));
    EXPECT_FALSE(remote.DeviceHasDatabase("Far"));
    EXPECT_EQ(remote.PreferredStorePath(), "\\CF Card\\Skerrow Database");

    // Without a device only the main memory's folder is named.
    EmulatedDevice::SetState("none");
    EXPECT_FALSE(remote.ListDeviceFolders());
    EXPECT_EQ(remote.DeviceFolders, std::vector<std::string>{"\\Skerrow Database\\"});
    EXPECT_FALSE(remote.DeviceHasDatabase("Farm"));
    EXPECT_EQ(remote.PreferredStorePath(), "");
    EXPECT_EQ(remote.CopyDatabases("Farm", device.Local().string()), 0);
    EmulatedDevice::SetState("");
}

TEST_F(SKWRemoteTest, CopiesTheSetsFilesAndRegistersThem)
{
    device.AddStorageCard("SD Card");
    Stage("Farm Plan.gdb", std::string(9000, 'a'));
    Stage("Farm Plan Trees.gdb", std::string(5000, 'b'));
    Stage("Farm Plans.gdb", "not this set");
    Stage("Farm Plan Trees.txt", "not a map set");
    Stage("Farm Plan Rasters/tile1.jpg", std::string(6000, 'c'));
    Stage("Farm Plan Rasters/tile2.jpg", "new tile");
    Stage("Farm Plan Rasters/noextension", "left out");
    device.Write("SD Card/Skerrow Database/Farm Plan Rasters/tile2.jpg", "already there");

    EXPECT_TRUE(remote.CopyRasterFolders("Farm Plan", device.Local().string()));
    // The last file copied, in the order of the names' bytes (" " before ".").
    EXPECT_EQ(remote.CopyDatabases("Farm Plan", device.Local().string()), 9000);
    const std::string store = "SD Card/Skerrow Database/";
    EXPECT_EQ(Compare("Farm Plan.gdb", store + "Farm Plan.gdb"), "");
    EXPECT_EQ(Compare("Farm Plan Trees.gdb", store + "Farm Plan Trees.gdb"), "");
    EXPECT_EQ(Compare("Farm Plan Rasters/tile1.jpg", store + "Farm Plan Rasters/tile1.jpg"), "");
    EXPECT_EQ(device.Read(store + "Farm Plan Rasters/tile2.jpg"), "already there");
    EXPECT_FALSE(device.Has(store + "Farm Plans.gdb"));
    EXPECT_FALSE(device.Has(store + "Farm Plan Trees.txt"));
    EXPECT_FALSE(device.Has(store + "Farm Plan Rasters/noextension"));
    EXPECT_TRUE(remote.ShortCopies().empty());

    EXPECT_TRUE(remote.NewMapView("Farm Plan"));
    EXPECT_TRUE(remote.AddMapDatabase("Farm Plan Trees"));
    EXPECT_TRUE(remote.AddMapDatabase("Farm Plan"));
    EXPECT_FALSE(remote.AddMapDatabase("Farm Plans")); // not on the device
    EXPECT_EQ(device.Log(), "NewMapView Farm Plan\n"
                            "AddMapDatabase \\SD Card\\Skerrow Database\\Farm Plan Trees.gdb\n"
                            "AddMapDatabase \\SD Card\\Skerrow Database\\Farm Plan.gdb\n");
}

TEST_F(SKWRemoteTest, ACopyCutShortIsNoted)
{
    Stage("Farm.gdb", std::string(10000, 'a'));
    Stage("Farm Trees.gdb", std::string(100, 'b'));
    // The device cannot take the first file: a folder holds its name.
    std::filesystem::create_directories(device.root / "Skerrow Database/Farm.gdb");
    EXPECT_EQ(remote.CopyDatabases("Farm", device.Local().string()), 0); // "Farm.gdb" comes last
    EXPECT_FALSE(remote.CopiedWhole(Staged("Farm.gdb")));
    EXPECT_TRUE(remote.CopiedWhole(Staged("Farm Trees.gdb")));
    EXPECT_EQ(remote.ShortCopies(), std::vector<std::string>{Staged("Farm.gdb")});
}

// The datastore names a set's files by the set's Windows-1252 title, so a
// title beyond ASCII ("Caf\xE9") names them by those bytes; the device gets
// the title's letters.
TEST_F(SKWRemoteTest, ASetTitledBeyondAsciiIsCopiedFoundAndRegistered)
{
    device.AddStorageCard("SD Card");
    const std::pair<std::string, std::string> files[] = {
        {"Caf\xE9.gdb", std::string(900, 'a')},
        {"Caf\xE9 Trees.gdb", std::string(300, 'b')},
        {"Caf\xE9 Rasters/tile1.jpg", std::string(600, 'c')},
    };
    for (const auto &[name, bytes] : files)
        Stage(name, bytes);
    Stage("Cafe.gdb", "another set");
    EXPECT_EQ(remote.CopyDatabases("Caf\xE9", device.Local().string()), 900);
    EXPECT_TRUE(remote.CopyRasterFolders("Caf\xE9", device.Local().string()));
    for (const auto &[name, bytes] : files)
        EXPECT_EQ(device.Read("SD Card/Skerrow Database/Caf\xC3\xA9" + name.substr(4)), bytes) << name;
    EXPECT_FALSE(device.Has("SD Card/Skerrow Database/Cafe.gdb"));
    EXPECT_TRUE(remote.DeviceHasDatabase("CAF\xC9"));
    EXPECT_TRUE(remote.AddMapDatabase("Caf\xE9"));
    EXPECT_TRUE(remote.ShortCopies().empty());
}

} // namespace
