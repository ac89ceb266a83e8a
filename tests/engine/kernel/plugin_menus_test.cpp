#include "engine/kernel/plugin_menus.h"

#include "platform/menu.h"
#include "platform/profile.h"
#include "test_paths.h"
#include "tests/support/temp_settings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The profile names plug-ins by bare names of links in the test's folder,
// made the current one, as the key holds at most 128 characters: the
// temporary folder's own path may be long.
class PlugIns : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(folders_.path().toStdString());
        for (const char *kind : {"five", "greedy", "none", "nocommand", "behind"}) {
            const QString target =
                QStringLiteral(MAP_MODULES_DIR "/test_plugins/libtest_plugin_%1.so").arg(kind);
            ASSERT_TRUE(QFile::exists(target)) << target.toStdString();
            ASSERT_TRUE(QFile::link(target, folders_.path() + "/" + kind + ".so"));
        }
        menu_ = CreatePopupMenu();
    }
    void TearDown() override
    {
        PlugInMenusFree();
        DestroyMenu(menu_);
        std::filesystem::current_path(cwd_);
    }

    void name(std::initializer_list<const char *> kinds)
    {
        std::string list;
        for (const char *k : kinds)
            list += (list.empty() ? "" : ",") + std::string(k) + ".so";
        ASSERT_LE(list.size(), 128u);
        WriteProfileStringA("GORM", "DLLS", list.c_str());
    }

    TempSettingsFolders folders_;
    std::filesystem::path cwd_;
    HMENU menu_ = 0;
};

TEST_F(PlugIns, EachTakesTheIdsAfterThePreviousOne)
{
    name({"five", "greedy"});
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 1099) << "the greedy one is cut to the range";
    EXPECT_EQ(PlugInMenusCount(), 2);
    EXPECT_EQ(PlugInCommandCount(), 100);
    ASSERT_EQ(GetMenuItemCount(menu_), 6);
    EXPECT_EQ(GetMenuItemID(menu_, 0), 1005u) << "the second plug-in inserted at the same position";
    EXPECT_EQ(GetMenuItemID(menu_, 1), 1000u);

    EXPECT_EQ(PlugInMenusCommand(0, 1003), 101003);
    EXPECT_EQ(PlugInMenusCommand(0, 1099), 101099);
    EXPECT_EQ(PlugInMenusCommand(0, 999), 0);
    EXPECT_EQ(PlugInMenusCommand(0, 1100), 0);
}

// Blanks around a name are not part of it, and an empty name between two
// commas names nothing.
TEST_F(PlugIns, NamesAreTakenWithoutTheBlanksAroundThem)
{
    WriteProfileStringA("GORM", "DLLS", "five.so , ,\tgreedy.so");
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 1099);
    EXPECT_EQ(PlugInMenusCount(), 2);
}

TEST_F(PlugIns, BrokenAndEmptyPlugInsAreSkipped)
{
    name({"missing", "nocommand", "none", "five"});
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 1004);
    EXPECT_EQ(PlugInMenusCount(), 1);
    EXPECT_EQ(GetMenuItemCount(menu_), 5) << "a plug-in without DLL_Command is not asked to add items";

    WriteProfileStringA("GORM", "DLLS", "");
    PlugInMenusFree();
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 999);

    // An answer below the range it was given adds nothing either: the next
    // plug-in still starts at the range's first id, not after that answer.
    PlugInMenusFree();
    name({"behind", "five"});
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 1004);
    EXPECT_EQ(PlugInMenusCount(), 1);
    EXPECT_EQ(PlugInCommandCount(), 5);
    EXPECT_EQ(PlugInMenusCommand(0, 1000), 101000);
    EXPECT_EQ(PlugInMenusCommand(0, 6), 0);
}

// Past 128 characters the list is cut; a name cut short is not loaded, even
// when the cut name is that of another library.
TEST_F(PlugIns, ANameCutByTheListsLimitIsNotLoaded)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(MAP_MODULES_DIR "/test_plugins/libtest_plugin_greedy.so"),
                            folders_.path() + "/five.s"));
    const struct {
        std::string list;
        int last;
    } cases[] = {
        {std::string(121, ',') + "five.so", 1004}, // 128 characters: whole
        {std::string(122, ',') + "five.so", 999},  // cut to "five.s"
        {"five.so" + std::string(121, ',') + "five.so", 1004},
        {"five.so" + std::string(200, ','), 1004},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list.size());
        WriteProfileStringA("GORM", "DLLS", c.list.c_str());
        EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), c.last);
        PlugInMenusFree();
    }
}

TEST_F(PlugIns, FreeingResetsTheCommandMap)
{
    name({"five"});
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1099), 1004);
    EXPECT_EQ(PlugInMenusFree(), 1);
    EXPECT_EQ(PlugInMenusCount(), 0);
    EXPECT_EQ(PlugInCommandCount(), 0);
    EXPECT_EQ(PlugInMenusCommand(0, 1000), 0);
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 2000, 2099), 2004);
    EXPECT_EQ(PlugInCommandCount(), 5);
}

TEST_F(PlugIns, TableAndCommandMapAreBounded)
{
    {
        name({"five", "five", "five", "five", "five", "five", "five", "five", "five", "five", "five"});
        const int last = PlugInMenusLoad(menu_, 0, 1000, 1099);
        EXPECT_EQ(last, 1049) << "ten rows, the eleventh is not loaded";
        EXPECT_EQ(PlugInMenusCount(), PLUGIN_MAX_LIBRARIES);
        PlugInMenusFree();
    }

    name({"greedy", "five"});
    EXPECT_EQ(PlugInMenusLoad(menu_, 0, 1000, 1299), 1099) << "no more ids than the command map holds";
    EXPECT_EQ(PlugInCommandCount(), PLUGIN_MAX_COMMANDS);
    EXPECT_EQ(PlugInMenusCount(), 1);
}

} // namespace
