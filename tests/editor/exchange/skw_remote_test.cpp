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
    Stage("Farm Plans Rasters/tile1.jpg", "another set's tile");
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
    EXPECT_FALSE(device.Has(store + "Farm Plans Rasters"));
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

// A set titled beyond ASCII ("Caf\xE9" in Windows-1252) is found by its
// title whether its local files are named by the title's bytes (as the
// datastore names them) or by its letters in UTF-8; the device gets the
// title's letters.
TEST_F(SKWRemoteTest, ASetTitledBeyondAsciiIsCopiedFoundAndRegistered)
{
    for (const std::string local : {"Caf\xE9", "Caf\xC3\xA9"}) {
        EmulatedDevice fresh;
        TSKWRemote sender;
        fresh.AddStorageCard("SD Card");
        const std::pair<std::string, std::string> files[] = {
            {".gdb", std::string(900, 'a')},
            {" Trees.gdb", std::string(300, 'b')},
            {" Rasters/tile1.jpg", std::string(600, 'c')},
        };
        for (const auto &[name, bytes] : files)
            EmulatedDevice::WriteFile(fresh.Local() / (local + name), bytes);
        EmulatedDevice::WriteFile(fresh.Local() / "Cafe.gdb", "another set");
        EXPECT_EQ(sender.CopyDatabases("Caf\xE9", fresh.Local().string()), 900) << local;
        EXPECT_TRUE(sender.CopyRasterFolders("Caf\xE9", fresh.Local().string())) << local;
        for (const auto &[name, bytes] : files)
            EXPECT_EQ(fresh.Read("SD Card/Skerrow Database/Caf\xC3\xA9" + name), bytes) << local << name;
        EXPECT_FALSE(fresh.Has("SD Card/Skerrow Database/Cafe.gdb")) << local;
        EXPECT_TRUE(sender.DeviceHasDatabase("CAF\xC9")) << local;
        EXPECT_TRUE(sender.AddMapDatabase("Caf\xE9")) << local;
        EXPECT_TRUE(sender.ShortCopies().empty()) << local;
        // Qt cannot name the files of a name that is not UTF-8 to remove
        // them with the device's folder.
        std::filesystem::remove_all(fresh.Local());
    }
}

} // namespace
