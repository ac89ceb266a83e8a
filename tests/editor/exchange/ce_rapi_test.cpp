// The device link over the emulated device: block copies with progress and
// cancel, a missing local file that leaves the device copy alone, listings,
// the bounded invoke input and output, and the quiet failures without a
// device, with a device that never answers and without the module.
#include "device_fixture.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/ce_rapi.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The bytes start 3, 10, 17 and take all 256 values before they repeat, zeros among them, so a
// copy that stopped at a zero byte would show.
std::string Bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i * 7 + 3);
    return s;
}

class CeRapiTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs, so Disconnect is also
    // called on a link that never connected.
    void SetUp() override
    {
        ASSERT_TRUE(TRapiBinding::Shared().Loaded()) << "RAPI.DLL beside the test program";
        ASSERT_TRUE(link.Connect(1000));
    }
    void TearDown() override { link.Disconnect(); }

    // Copies a local file of the given bytes, keeping the progress reported.
    int64_t Copy(const std::string &bytes, const std::string &deviceFile, std::vector<int> &progress,
                 int cancelAfter = -1)
    {
        const std::string local = (device.Local() / "source.bin").string();
        EmulatedDevice::WriteFile(local, bytes);
        // The callback refers to this call's own arguments, so it is good only until Copy returns.
        // A later copy on the same link has to set OnProgress anew before it reports.
        link.OnProgress = [&](TCeRapi &, int percent, bool &cancel) {
            progress.push_back(percent);
            // The report just stored is counted, so 1 cancels at the first one. The default of -1
            // equals no count and lets the copy run through.
            cancel = int(progress.size()) == cancelAfter;
        };
        return link.CopyToDevice(local, deviceFile);
    }

    // Declared before the link, so the device is made first and is still there when the link is
    // destroyed.
    EmulatedDevice device;
    TCeRapi link;
};

TEST_F(CeRapiTest, CopiesInBlocksWithProgressAndCancel)
{
    struct Case {
        size_t size;
        int cancelAfter;
        std::vector<int> progress;
        int64_t copied;
    };
    // 10000 bytes go in blocks of 4096: 4096 is 40.96 percent, reported as 41, then 8192 gives 82
    // and the short last block 100. An empty file reports nothing. A cancel at the first report
    // keeps the block already written.
    const Case cases[] = {
        {10000, -1, {41, 82, 100}, 10000},
        {0, -1, {}, 0},
        {4096, -1, {100}, 4096},
        {10000, 1, {41}, 4096},
    };
    for (const Case &c : cases) {
        std::vector<int> progress;
        const std::string bytes = Bytes(c.size);
        EXPECT_EQ(Copy(bytes, "\\copy.bin", progress, c.cancelAfter), c.copied) << c.size;
        EXPECT_EQ(progress, c.progress) << c.size;
        // Each case writes the same device file, so the empty copy after the 10000 bytes also
        // shows that old contents are replaced.
        EXPECT_EQ(device.Read("copy.bin"), bytes.substr(0, size_t(c.copied))) << c.size;
    }
    // The last case was cancelled, so this also shows that a cancel does not count as an error.
    EXPECT_EQ(link.LastError, 0u);
}

TEST_F(CeRapiTest, AMissingLocalFileLeavesTheDeviceCopyAlone)
{
    device.Write("kept.gdb", "the device's copy");
    // The local file has to be found before the device file is created, or the copy there would be
    // lost.
    EXPECT_EQ(link.CopyToDevice((device.Local() / "missing.gdb").string(), "\\kept.gdb"), 0);
    EXPECT_EQ(link.LastError, TCeRapi::kNoLocalFile);
    EXPECT_EQ(device.Read("kept.gdb"), "the device's copy");

    // A device file that cannot be made: a refused path.
    std::vector<int> progress;
    // Copy writes the local file first, so the failure can only come from the device side.
    EXPECT_EQ(Copy("abc", "\\..\\outside.bin", progress), 0);
    EXPECT_EQ(link.LastError, TCeRapi::kNoDeviceFile);
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(std::filesystem::exists(device.root.parent_path() / "outside.bin"));
}

TEST_F(CeRapiTest, AWriteFailureEndsTheCopyShort)
{
    std::vector<int> progress;
    const std::string local = (device.Local() / "source.bin").string();
    EmulatedDevice::WriteFile(local, Bytes(10000));
    // The first block is already counted when its report arrives. The second is the one that
    // fails, which leaves 4096 bytes and the single report of 41.
    link.OnProgress = [&](TCeRapi &, int percent, bool &) {
        progress.push_back(percent);
        std::filesystem::remove_all(device.root); // the device goes away
    };
    EXPECT_EQ(link.CopyToDevice(local, "\\copy.bin"), 4096);
    EXPECT_EQ(progress, std::vector<int>{41});
}

TEST_F(CeRapiTest, ListingsFoldersAndFileTests)
{
    // The placeholder shows that a search without a match clears the name and does not merely
    // leave it alone.
    std::string name = "?";
    link.FindFirst("\\*.gdb", name);
    EXPECT_EQ(name, ""); // no match: empty at once
    EXPECT_FALSE(link.FindClose());

    EXPECT_TRUE(link.CreateFolder("\\Skerrow Database"));
    device.AddStorageCard("Storage Card");
    device.Write("Skerrow Database/Farm.gdb", "12345");
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> listed;
    uint32_t attributes = 0, size = 0;
    // An empty name ends the listing but not the search, which stays open until FindClose; that is
    // why the call after the loop succeeds.
    for (link.FindFirstEx("\\*.*", name, attributes, size); !name.empty();
         link.FindNextEx(name, attributes, size))
        listed.emplace_back(name, attributes, size);
    EXPECT_TRUE(link.FindClose());
    // Only the root is listed, not Farm.gdb in its folder. The temporary attribute beside the
    // directory one tells the storage card from a plain folder.
    const std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected{
        {"Skerrow Database", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0}};
    EXPECT_EQ(listed, expected);
    link.FindFirst("\\Skerrow Database\\*.*", name);
    EXPECT_EQ(name, "Farm.gdb");
    link.FindNext(name);
    EXPECT_EQ(name, "");

    EXPECT_TRUE(link.FileExists("\\Skerrow Database\\Farm.gdb"));
    EXPECT_FALSE(link.FileExists("\\Skerrow Database\\Other.gdb"));
    // A folder of that name is there, but only files count.
    EXPECT_FALSE(link.FileExists("\\Skerrow Database"));
}

TEST_F(CeRapiTest, InvokeInputIsBoundedAndOutputReadWithinItsSize)
{
    std::string output;
    EXPECT_TRUE(link.Invoke("Skerrow Connect", "GetPreferredStorePath", output, ""));
    EXPECT_EQ(output, "\\Skerrow Database");
    EXPECT_EQ(link.LastResult, S_OK);

    MessageRecorder boxes;
    // Input of exactly the limit passes; one character more is refused with a message.
    const std::string longest(TCeRapi::kMaxInvokeInput, 'x');
    EXPECT_TRUE(link.Invoke("Skerrow Connect", "NewMapView", output, longest));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(link.Invoke("Skerrow Connect", "NewMapView", output, longest + "y"));
    ASSERT_EQ(boxes.texts, std::vector<std::string>{"<TCeRapi.Invoke> input too big."});
    // The single entry shows that the refused input never reached the device.
    EXPECT_EQ(device.Log(), "NewMapView " + longest + "\n");

    EXPECT_FALSE(link.Invoke("Skerrow Connect", "NoSuchFunction", output, ""));
    EXPECT_EQ(link.LastResult, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));

    // An output without its zero is read no further than its size.
    const char16_t unterminated[] = {u'a', u'b', u'c', u'd'};
    // The size is in bytes and a character takes two, so 6 bytes give three characters and the
    // fourth is not read.
    EXPECT_EQ(TCeRapi::OutputText(reinterpret_cast<const BYTE *>(unterminated), 6), "abc");
    const char16_t terminated[] = {u'a', 0, u'c', u'd'};
    EXPECT_EQ(TCeRapi::OutputText(reinterpret_cast<const BYTE *>(terminated), 8), "a");
    // One byte holds no whole character, so the text is empty.
    EXPECT_EQ(TCeRapi::OutputText(reinterpret_cast<const BYTE *>(terminated), 1), "");
}

TEST(CeRapiFailures, NoDeviceTimeOutAndMissingModuleFailQuietly)
{
    EmulatedDevice device;
    device.Write("Farm.gdb", "on the device");
    MessageRecorder boxes;
    TRapiBinding missing("No Such RAPI.DLL");
    EXPECT_FALSE(missing.Loaded());
    struct Case {
        const char *name;
        const char *state;
        // Held by reference, so the binding has to outlive both the case and the link made from
        // it.
        TRapiBinding &binding;
    };
    const Case cases[] = {
        {"no device", "none", TRapiBinding::Shared()},
        {"time-out", "timeout", TRapiBinding::Shared()},
        {"no module", "", missing},
    };
    for (const Case &c : cases) {
        EmulatedDevice::SetState(c.state);
        TCeRapi link(c.binding);
        // The calls below go on after the failed connect, since each has to fail by itself and
        // leave its outputs empty.
        EXPECT_FALSE(link.Connect(20)) << c.name;
        EXPECT_FALSE(link.FileExists("\\Farm.gdb")) << c.name;
        EXPECT_EQ(link.LastError, TCeRapi::kNoConnection) << c.name;
        EXPECT_FALSE(link.CreateFolder("\\Folder")) << c.name;
        std::string name = "?", output = "?";
        link.FindFirst("\\*.*", name);
        EXPECT_EQ(name, "") << c.name;
        EXPECT_FALSE(link.Invoke("Skerrow Connect", "NewMapView", output, "Farm")) << c.name;
        EXPECT_EQ(output, "") << c.name;
        const std::string local = (device.Local() / "x.gdb").string();
        EmulatedDevice::WriteFile(local, "new");
        EXPECT_EQ(link.CopyToDevice(local, "\\Farm.gdb"), 0) << c.name;
        // The local file exists, so even without a connection the copy reports the device file as
        // the cause, where FileExists reports the connection.
        EXPECT_EQ(link.LastError, TCeRapi::kNoDeviceFile) << c.name;
    }
    EmulatedDevice::SetState("");
    EXPECT_TRUE(boxes.texts.empty());
    // Still the old text and not "new": the failed copies did not touch the file.
    EXPECT_EQ(device.Read("Farm.gdb"), "on the device");
    EXPECT_FALSE(device.Has("Folder"));
    EXPECT_EQ(device.Log(), "");
}

} // namespace
