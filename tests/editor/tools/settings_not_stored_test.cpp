// Settings the editor writes on the user's command, against a registry whose
// file cannot be written: each writer says it failed, the value is there at
// the next start once the file can be written, and a tab's command says so
// in one box.
#include "tab_fixture.h"

#include "editor/exchange/raster_export.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"
#include "editor/tools/schedule_tool.h"
#include "tests/editor/shell/support/message_hook.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

// A registry folder of the test's own, and one where nothing can be
// written (a file stands where its folder would be made).
class RegistryFolders {
public:
    RegistryFolders() : saved_(qgetenv("MAP_REGISTRY_DIR"))
    {
        QFile file(dir_.path() + "/a file");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        UseKept();
    }
    ~RegistryFolders() { qputenv("MAP_REGISTRY_DIR", saved_); }
    void UseKept() const { qputenv("MAP_REGISTRY_DIR", (dir_.path() + "/registry").toUtf8()); }
    void UseBlocked() const { qputenv("MAP_REGISTRY_DIR", (dir_.path() + "/a file/registry").toUtf8()); }
    // What the next start reads: the registry loads the kept file afresh.
    void RestartOnKept() const
    {
        UseBlocked();
        TRegLink(HKEY_CURRENT_USER, "\\Software").KeyExists(); // the registry follows the folder
        UseKept();
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

int32_t Stored(const std::string &key, const std::string &name)
{
    return TRegLink(HKEY_CURRENT_USER, key).GetInteger(name, -1);
}

const std::string kExports = "\\Software\\KRT\\GORM 8.0\\Converters\\Exports\\";

TEST(SettingsNotStored, EachWriterSaysWhetherTheRegistryKeptItsValues)
{
    const RegistryFolders folders;
    const struct {
        const char *what;
        std::function<bool(int32_t)> write;
        std::function<int32_t()> read;
    } writers[] = {
        {"raster export, PNG",
         [](int32_t v) {
             return TRasterExportModel::SetRegistryValues(TRasterExportModel::kPNG, 1, v, false, 50);
         },
         [] { return Stored(kExports + "PNG", "Size of exported bitmap"); }},
        {"raster export, TIFF",
         [](int32_t v) {
             return TRasterExportModel::SetRegistryValues(TRasterExportModel::kTIFF, 1, v, true, 50);
         },
         [] { return Stored(kExports + "DIB", "Size of exported bitmap"); }},
        {"raster export, JPEG",
         [](int32_t v) {
             return TRasterExportModel::SetRegistryValues(TRasterExportModel::kJPG, 1, 500, false, v);
         },
         [] { return Stored(kExports + "JPG", "Quality"); }},
        {"text font", [](int32_t v) { return StoreTextFont("Arial", v); },
         [] { return Stored("\\Software\\KRT\\GORM 8.0\\Text", "Size"); }},
        {"option", [](int32_t v) { return Global().SetOption(v % 31, true); },
         [] { return int32_t(Global().SettingsKey().GetInteger("Options", 0)); }},
    };
    int32_t value = 201;
    for (const auto &w : writers) {
        folders.UseBlocked();
        EXPECT_FALSE(w.write(value)) << w.what;
        folders.UseKept();
        EXPECT_TRUE(w.write(value + 1)) << w.what;
        const int32_t written = w.read();
        folders.RestartOnKept();
        EXPECT_EQ(w.read(), written) << w.what;
        if (std::string(w.what) != "option")
            EXPECT_EQ(written, value + 1) << w.what;
        else
            EXPECT_NE(written & (1 << ((value + 1) % 31)), 0) << w.what;
        value += 10;
    }
}

class ScheduleColumnsTest : public TabTest<TScheduleTool, kScheduleToolId> {};

// Ticking a column box takes the column; a registry that cannot keep it says
// so once, and says nothing where it can.
TEST_P(ScheduleColumnsTest, AColumnTheRegistryCannotKeepIsTold)
{
    const RegistryFolders folders;
    MessageRecorder boxes;
    for (const bool blocked : {true, false}) {
        boxes.texts.clear();
        if (blocked)
            folders.UseBlocked();
        else
            folders.UseKept();
        QCheckBox *box = TheTool().ColumnBox(3);
        box->click();
        EXPECT_EQ(TheTool().Columns().back() == "OS Tile", box->isChecked()) << blocked;
        EXPECT_EQ(boxes.texts,
                  blocked ? std::vector<std::string>{kSettingsNotStored} : std::vector<std::string>{})
            << blocked;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, ScheduleColumnsTest, ::testing::Values(ControlKind::Fake), KindName);

} // namespace
