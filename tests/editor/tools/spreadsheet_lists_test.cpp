// Areas in acres as descriptions, and the layer and identifier lists that
// go to a spreadsheet: the lines as written, read back by an outside CSV
// reader with commas, quotes and line breaks in names.
#include "editing_fixture.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/tools/spreadsheet_lists.h"
#include "tests/editor/shell/support/csv_reader_py.h"
#include "tests/support/map_groups.h"

#include <algorithm>

namespace {

// Tests the conversion of descriptions to acres, and the layer and identifier lists, against a map
// that each test fills itself. Tools are found by id through the manager, and some are also run by
// a click to cover the command's route. A launch hook stands in for opening the spreadsheet and
// notes the file in opened, so a test can tell whether a list was handed on. Written lists are
// then read back by Python's csv module, which checks the quoting independently of the code that
// wrote it.
class SpreadsheetListsTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The hook captures this, so TearDown must put the old one back before the fixture goes; a
        // later launch would otherwise write to a destroyed object. Returning true reports the
        // launch as done.
        old_ = SetShellLaunchHook([this](const ShellLaunch &l) {
            // The file to open is the last argument. A launch without arguments is still recorded,
            // as an empty string, so it cannot pass for no launch.
            opened.push_back(l.arguments.empty() ? std::string() : l.arguments.back());
            return true;
        });
    }
    void TearDown() override
    {
        SetShellLaunchHook(old_);
        EditingTest::TearDown();
    }
    template <class Tool>
    Tool &ToolOf(uint8_t id)
    {
        // The cast gives null when the id belongs to a tool of another type, so this checks the
        // pairing of id and class as well as finding the tool.
        Tool *tool = dynamic_cast<Tool *>(mgr->FindTool(id));
        EXPECT_NE(tool, nullptr) << int(id);
        return *tool;
    }
    // Rows as Python's csv module reads the file.
    std::vector<std::vector<std::string>> ReadBack(const std::string &file)
    {
        std::string error;
        auto rows = ReadCsvWithPython(file, error);
        EXPECT_TRUE(error.empty()) << error;
        return rows;
    }
    std::string File(const char *name) { return dir.filePath(name).toStdString(); }

    std::vector<std::string> opened;

private:
    ShellLaunchHook old_;
};

TEST(AreaUnitTest, HectaresPerUnitAndAcresText)
{
    EXPECT_DOUBLE_EQ(HectaresPerAreaUnit(29), 1.0);
    EXPECT_DOUBLE_EQ(HectaresPerAreaUnit(19), 0.0001);
    EXPECT_NEAR(HectaresPerAreaUnit(30), 1 / 2.471054, 1e-6);
    EXPECT_NEAR(HectaresPerAreaUnit(20), 100.0, 1e-9); // square kilometres
    // Zero marks a number that is no area unit, so a caller must test for it before using the
    // factor.
    for (int32_t notArea : {0, 3, 15, 32, -1})
        EXPECT_EQ(HectaresPerAreaUnit(notArea), 0) << notArea;
    // 2 x 2.471054 = 4.942108, cut to two decimals; zero keeps its decimals too.
    EXPECT_EQ(AcresText(2), "4.94");
    EXPECT_EQ(AcresText(0), "0.00");
}

TEST_P(SpreadsheetListsTest, TheThreeToolsAreAlwaysEnabledAndOwnTheirIds)
{
    for (uint8_t id : {kHaToAcreToolId, kLayerDataToolId, kIDListToolId})
        EXPECT_TRUE(mgr->GetState(id)) << int(id);
}

TEST_P(SpreadsheetListsTest, TwoHectaresBecome494AcresWhateverTheAreaUnit)
{
    // 100 m by 200 m in centimetres: 2 ha.
    const IKrtObject field = Poly({{0, 0}, {10000, 0}, {10000, 20000}, {0, 20000}}, false);
    const IKrtObject hidden = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    ASSERT_TRUE(map->Idents.SetID(field, "F1", true));
    ASSERT_TRUE(map->Idents.SetDescription(field, "old", true));
    ASSERT_TRUE(map->Idents.SetID(hidden, "F2", true));
    // The last argument is false, so this description has no text label. Its square is 1 ha and
    // would read 2.47 if it were converted by mistake.
    ASSERT_TRUE(map->Idents.SetDescription(hidden, "kept", false));
    auto &tool = ToolOf<THaToAcreTool>(kHaToAcreToolId);
    {
        MessageRecorder no(IDNO);
        tool.Convert();
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], "This tool will change the \"Description\" value of EVERY object that has a "
                               "\"Description\" text label.\r\rThe new value will be the object's area in "
                               "acres. The text label will also be updated.");
        // The low four bits of a message box type hold the button set; the mask drops the icon and
        // default button flags.
        EXPECT_EQ(no.requests[0].type & 0xF, MB_YESNO);
        EXPECT_EQ(field.SecondaryID(), "old") << "No changes nothing";
    }
    // The same field measures 2, about 4.94 or 20000 in these units. Taking the raw number for
    // hectares would pass in the first round only.
    for (int32_t unit : {29, 30, 19}) {
        map->Control().UnitsSet(4, unit);
        // The round before left 4.94 here; without the reset a conversion that did nothing would
        // pass.
        field.PutSecondaryID("old");
        // Cleared after the description is reset, so that only the tool's own change can set it
        // again.
        map->SetModified(false);
        MessageRecorder yes(IDYES);
        EXPECT_TRUE(mgr->ToolClick(nullptr, kHaToAcreToolId));
        EXPECT_TRUE(map->IsModified()) << "the new descriptions are a change to save";
        EXPECT_EQ(yes.texts.size(), 1u);
        EXPECT_EQ(field.SecondaryID(), "4.94") << unit;
        EXPECT_EQ(hidden.SecondaryID(), "kept") << "a description without a label stays";
    }
}

TEST_P(SpreadsheetListsTest, NoAcresWhenAnotherMapBecameCurrentAtTheCommandOrItsQuestion)
{
    // The question and the command's trace line let pending events run;
    // another map made current then is handed to every tool. The answer
    // was given for the map asked about, and the command for the map it
    // came for: neither is turned onto the other map.
    const IKrtObject field = Poly({{0, 0}, {10000, 0}, {10000, 20000}, {0, 20000}}, false);
    ASSERT_TRUE(map->Idents.SetID(field, "F1", true));
    ASSERT_TRUE(map->Idents.SetDescription(field, "old", true));
    map->Control().UnitsSet(4, 29);
    QWidget otherTab;
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(4, 29);
    other.SetModified(false);
    auto &tool = ToolOf<THaToAcreTool>(kHaToAcreToolId);
    {
        SCOPED_TRACE("during the question");
        const auto old = SetMessageBoxHook([&](const MessageBoxRequest &) {
            mgr->SetMap(&other);
            return IDYES;
        });
        tool.Convert();
        SetMessageBoxHook(old);
        EXPECT_EQ(field.SecondaryID(), "old");
        EXPECT_FALSE(other.IsModified());
        mgr->SetMap(map.get());
    }
    {
        SCOPED_TRACE("at the command's trace line");
        const TraceLog log;
        Global().Tracer()->Model().SetMessagePump([] { QCoreApplication::processEvents(); });
        MessageRecorder yes(IDYES);
        // A queued call is only posted here. It runs when the trace line inside ToolClick pumps
        // events, so the map changes after the command has started.
        QMetaObject::invokeMethod(
            qApp, [&] { mgr->SetMap(&other); }, Qt::QueuedConnection);
        EXPECT_TRUE(mgr->ToolClick(nullptr, kHaToAcreToolId)) << "taken, and dropped";
        EXPECT_TRUE(yes.texts.empty());
        EXPECT_EQ(field.SecondaryID(), "old");
        EXPECT_FALSE(other.IsModified());
        EXPECT_TRUE(
            log.Has("+++ Ignored, the map changed : " + Catalogue().ToolCaption(kHaToAcreToolId) + " +++"));
        // The other map is a local and is destroyed before TearDown runs, so the manager must be
        // given the fixture's map again first.
        mgr->SetMap(map.get());
    }
    // With no other map, Yes converts.
    MessageRecorder yes(IDYES);
    tool.Convert();
    EXPECT_EQ(field.SecondaryID(), "4.94");
}

// The new descriptions are one undo step, which Undo takes back alone;
// descriptions that already give the acres leave none.
TEST_P(SpreadsheetListsTest, TheAcresAreOneUndoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    const IKrtObject field = Poly({{0, 0}, {10000, 0}, {10000, 20000}, {0, 20000}}, false);
    ASSERT_TRUE(map->Idents.SetID(field, "F1", true));
    ASSERT_TRUE(map->Idents.SetDescription(field, "old", true));
    // A step before, which Undo must leave.
    IKrtObject drawn;
    InUndoStep(*map, 10, [&] { drawn = Poly({{0, 0}, {500, 500}}, true); });
    ASSERT_TRUE(drawn);
    // Counted with the drawn line included, so an Undo that went one step too far would lower it.
    const size_t polylines = OfType(*map, otPolyline).size();
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t before = steps();
    {
        MessageRecorder yes(IDYES);
        ASSERT_TRUE(mgr->ToolClick(nullptr, kHaToAcreToolId));
    }
    EXPECT_EQ(field.SecondaryID(), "4.94");
    EXPECT_EQ(steps(), before + 1);
    Undo();
    EXPECT_EQ(field.SecondaryID(), "old") << "Undo gives the old description back";
    EXPECT_EQ(OfType(*map, otPolyline).size(), polylines) << "and leaves the step before";

    field.PutSecondaryID("4.94");
    // Counted after the description is written directly, so a step left by that write is not
    // blamed on the tool.
    const int32_t settled = steps();
    map->SetModified(false);
    {
        MessageRecorder yes(IDYES);
        ASSERT_TRUE(mgr->ToolClick(nullptr, kHaToAcreToolId));
    }
    EXPECT_FALSE(map->IsModified()) << "the acres already there";
    EXPECT_EQ(steps(), settled);
}

TEST_P(SpreadsheetListsTest, TheLayerListReplacesCommasInNamesAndReadsBack)
{
    const IKrtObject roads = map->NewLayer("Roads, minor", 101);
    ASSERT_TRUE(roads);
    map->SetLayerFill(roads, 0x0000FF, 0, 1); // red, blue byte first
    const IKrtObject water = map->NewLayer("Water \"deep\"", 102);
    const IKrtObject theme = AddThemeGroup(*map, "Transport, \"main\"\nroads");
    ASSERT_TRUE(theme);
    map->AddLayerToTheme(theme, roads);

    auto &tool = ToolOf<TLayerDataTool>(kLayerDataToolId);
    const std::vector<std::string> lines = tool.LayerLines();
    // The comma in the layer name becomes a space beside the one already there, hence two spaces.
    // The theme keeps its comma and line break: the field is quoted and its inner quotes are
    // doubled.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Roads  minor,101,0000FF,\"Transport, \"\"main\"\"\nroads\""),
        lines.end());
    const std::string file = File("layers.csv");
    ASSERT_TRUE(tool.ListLayers(file));
    ASSERT_EQ(opened, std::vector<std::string>{file});
    const auto rows = ReadBack(file);
    // The theme's line break lies inside quotes, so the reader must still find one row for each
    // line.
    ASSERT_EQ(rows.size(), lines.size());
    std::vector<std::string> names;
    for (const auto &row : rows) {
        // A layer without a theme, such as the water one, must still give four fields.
        ASSERT_EQ(row.size(), 4u) << row[0];
        names.push_back(row[0]);
        if (row[0] == "Roads  minor") {
            EXPECT_EQ(row, (std::vector<std::string>{"Roads  minor", "101", "0000FF",
                                                     "Transport, \"main\"\nroads"}));
        }
        if (row[0] == "Water \"deep\"") {
            EXPECT_EQ(row[1], "102");
        }
    }
    // The checks in the loop run only for names that are found; this fails if the water layer is
    // missing altogether.
    EXPECT_NE(std::find(names.begin(), names.end(), "Water \"deep\""), names.end());
    EXPECT_TRUE(water);
}

TEST_P(SpreadsheetListsTest, TheIdentifierListLeavesOutPrivateIdentifiersAndReadsBack)
{
    struct Case {
        const char *primary;
        const char *secondary;
        bool listed;
    };
    // A leading underscore keeps an identifier off the list, while an empty description stays as
    // an empty second field. Unlike a layer name, "A,1" must come back with its comma.
    const Case cases[] = {
        {"A,1", "Field, \"north\"", true},
        {"B2", "two\r\nlines", true},
        {"_hidden", "private", false},
        {"C3", "", true},
    };
    int32_t x = 0;
    for (const Case &c : cases) {
        const IKrtObject o = Poly({{x, 0}, {x + 100, 0}, {x + 100, 100}}, false);
        x += 1000;
        o.PutPrimaryID(c.primary);
        o.PutSecondaryID(c.secondary);
    }
    auto &tool = ToolOf<TIDListTool>(kIDListToolId);
    const std::string file = File("ids.csv");
    ASSERT_TRUE(tool.ListIDs(file));
    ASSERT_EQ(opened, std::vector<std::string>{file});
    const auto rows = ReadBack(file);
    std::vector<std::vector<std::string>> expected;
    for (const Case &c : cases)
        if (c.listed)
            expected.push_back({c.primary, c.secondary});
    // Compares the order as well: rows follow the order in which the objects were made.
    EXPECT_EQ(rows, expected);
}

TEST_P(SpreadsheetListsTest, AListThatCannotBeWrittenIsToldAndNothingOpens)
{
    const std::string file = File("Scratch.csv");
    // A directory under the list's own name makes the file impossible to open for writing.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
    MessageRecorder messages;
    EXPECT_FALSE(ToolOf<TLayerDataTool>(kLayerDataToolId).ListLayers(file));
    EXPECT_FALSE(ToolOf<TIDListTool>(kIDListToolId).ListIDs(file));
    // One message for each of the two failed lists.
    EXPECT_EQ(messages.texts.size(), 2u);
    EXPECT_TRUE(opened.empty());
    // The failed attempts must not have removed or replaced what stood under that name.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isDir());
}

INSTANTIATE_TEST_SUITE_P(Controls, SpreadsheetListsTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
