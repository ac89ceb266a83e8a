// Macros: lines as loaded (accepted, normalised or rejected), and runs on
// the fake and the real control: layers made and styled, selections, the
// wait on a driven clock, and the events let go after every run, also one
// stopped by an argument that is not a whole number.
#include "tab_fixture.h"

#include "editor/tools/macro_tool.h"

#include "platform/file_dialog.h"

#include <QListWidget>
#include <QPushButton>
#include <fstream>

namespace {

TEST(MacroLinesTest, LinesAreAcceptedNormalisedOrRejected)
{
    struct Case {
        const char *line;
        bool comment;
        bool parses;
        const char *normalised; // when it parses
        bool known;             // Add accepts it
    };
    const Case cases[] = {
        {"", true, false, "", false},
        {"   ", true, false, "", false},
        {"  ! setlayer(1)", true, true, "!setlayer(1)", false},
        {"  SetLayer ( Roads (main) )  trailing", false, true, "SetLayer(Roads (main))", true},
        {"clearselection()", false, true, "clearselection()", true},
        {"setlayer", false, false, "", false},
        {"(setlayer)", false, false, "", false},
        {"setlayer)(", false, false, "", false},
        {"colour(FF)", false, true, "colour(FF)", false},
        {"wait(10", false, false, "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TMacro::IsComment(c.line), c.comment) << c.line;
        std::string normalised;
        const bool parses = TMacro::ParseLine(c.line, normalised);
        if (c.comment)
            continue;
        EXPECT_EQ(parses, c.parses) << c.line;
        if (!parses)
            continue;
        EXPECT_EQ(normalised, c.normalised);
        TMacro m;
        EXPECT_EQ(m.Add(normalised) >= 0, c.known) << c.line;
        EXPECT_EQ(m.Count(), c.known ? 1 : 0);
    }
    EXPECT_EQ(TMacro::Commands().size(), 27u);
    EXPECT_TRUE(std::is_sorted(TMacro::Commands().begin(), TMacro::Commands().end()));
    EXPECT_EQ(TMacro::CommandOf("SetLayer(Roads (main))"), "setlayer");
    EXPECT_EQ(TMacro::ArgumentOf("SetLayer(Roads (main))"), "Roads (main)");
    const std::pair<const char *, int32_t> colours[] = {{"400000FF", 0x400000FF},
                                                        {"80FF0000", int32_t(0x80FF0000u)},
                                                        {"ff", 255},
                                                        {"", -1},
                                                        {"12G", -1},
                                                        {"123456789", -1},
                                                        {"$12", -1}};
    for (const auto &[text, value] : colours)
        EXPECT_EQ(TMacro::HexValue(text), value) << text;
}

class MacroTest : public EditingTest {
protected:
    void Load(const std::vector<const char *> &lines)
    {
        macro = std::make_unique<TMacro>();
        for (const char *line : lines) {
            std::string normalised;
            ASSERT_TRUE(TMacro::ParseLine(line, normalised)) << line;
            ASSERT_GE(macro->Add(normalised), 0) << line;
        }
        macro->Map = map.get();
        macro->ToolMgr = mgr.get();
    }
    std::unique_ptr<TMacro> macro;
};

TEST_P(MacroTest, SetLayerFindsOrMakesTheCurrentLayerAndStylesIt)
{
    Load({"setlayer(7)", "setlayername(Rivers)", "setlayerfill(400000FF)", "setlayerline(00FF00)",
          "setlayer(0)", "setlayerfill(80FF0000)", "setlayer(Fields)", "setactivelayer(Fields)"});
    ASSERT_FALSE(map->GetLayerByNumber(7));
    EXPECT_TRUE(macro->Run());
    const IKrtObject seven = map->GetLayerByNumber(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven.Layer().Name(), "Rivers");
    EXPECT_EQ(seven.Layer().FillColor(), 0x0000FF);
    EXPECT_EQ(seven.Layer().Transparency(), 25);
    EXPECT_FALSE(seven.Layer().NoFillColor());
    const IKrtObject zero = map->GetLayerByName("New Layer");
    ASSERT_TRUE(zero) << "setlayer(0) looks for a layer named 0 and makes one";
    EXPECT_GE(zero.Layer().Number(), 100);
    EXPECT_TRUE(zero.Layer().NoFillColor()) << "a negative colour switches the fill off";
    const IKrtObject fields = map->GetLayerByName("Fields");
    ASSERT_TRUE(fields);
    EXPECT_EQ(map->GetActiveLayer().hObject(), fields.hObject());
    // A second run finds layer 7 and makes nothing new.
    const int32_t layers = map->Control().MapLayers().Count();
    Load({"setlayer(7)", "setlayername(Streams)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(map->Control().MapLayers().Count(), layers);
    EXPECT_EQ(map->GetLayerByNumber(7).Layer().Name(), "Streams");
}

TEST_P(MacroTest, AStoppedRunStillLetsTheEventsGoAndNamesItsLine)
{
    EventLog log;
    log.HearAll(*map);
    struct Case {
        std::vector<const char *> lines;
        bool completes;
    };
    const Case cases[] = {
        {{"selectall()", "setlayer(Roads)"}, true},
        {{"clearselection()", "setlayer(2.5)", "setlayer(Never)"}, false},
        {{"selectall()", "ocx(99999999999)"}, false},
        {{"selectall()", "ocx(-1)"}, false},
    };
    for (const Case &c : cases) {
        Load(c.lines);
        std::vector<std::string> progress;
        macro->OnProgress = [&](TMacro &, const std::string &text, int) { progress.push_back(text); };
        log.events.clear();
        MessageRecorder messages;
        EXPECT_EQ(macro->Run(), c.completes) << c.lines[1];
        EXPECT_EQ(messages.texts.size(), c.completes ? 0u : 1u);
        if (!c.completes) {
            EXPECT_NE(messages.texts[0].find(std::string("line 2 \"") + c.lines[1]), std::string::npos)
                << messages.texts[0];
        }
        EXPECT_FALSE(map->GetLayerByName("Never"));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), "** Finished **");
        // The events are heard afterwards, each time they fire.
        log.events.clear();
        map->FireEvent(meSelectionChanged);
        map->FireEvent(meContentChanged);
        EXPECT_EQ(log.events, (std::vector<int>{meSelectionChanged, meContentChanged})) << c.lines[1];
    }
}

TEST_P(MacroTest, OcxRunsTheControlCommandFromFourHundred)
{
    const IKrtObject a = Square(0, 0, true);
    map->UpdateSelectionTypes();
    ASSERT_TRUE(a.IsSelected());
    Load({"ocx(soon)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_TRUE(a.IsSelected()) << "a word is no command";
    Load({"ocx(0)"}); // 400: deselect all
    EXPECT_TRUE(macro->Run());
    EXPECT_FALSE(a.IsSelected());
}

TEST_P(MacroTest, WaitPollsTheClockForAtMostFiveSeconds)
{
    int64_t now = 0;
    int64_t polls = 0;
    const MacroClock old = SetMacroClock([&] {
        ++polls;
        return now += 10;
    });
    const std::pair<const char *, int64_t> cases[] = {
        {"wait(10)", 5000}, {"wait(2)", 2000}, {"wait(-1)", 0}, {"wait(0)", 0}, {"wait(soon)", 0}};
    for (const auto &[line, ms] : cases) {
        Load({line});
        const int64_t start = now;
        EXPECT_TRUE(macro->Run());
        EXPECT_GE(now - start, ms) << line;
        EXPECT_LE(now - start, ms + 20) << line;
    }
    SetMacroClock(old);
    EXPECT_GT(polls, 0);
}

TEST_P(MacroTest, AreasInsideAStencilAreSelectedAboveTheFilter)
{
    const IKrtObject roads = map->NewLayer("Roads", 101);
    // Map units are centimetres: 1000 square is 100 m².
    const IKrtObject stencil = Poly({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false);
    stencil.PutPrimaryID("S");
    const IKrtObject small = Poly({{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}}, false, roads);
    const IKrtObject large = Poly({{2000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}}, false);
    const IKrtObject across =
        Poly({{9000, 9000}, {12000, 9000}, {12000, 12000}, {9000, 12000}}, false, roads);
    struct Case {
        std::vector<const char *> lines;
        bool small, large, across;
    };
    const Case cases[] = {
        {{"selectareasinside(S)"}, true, true, false},
        {{"filterareasbelow(100)", "selectareasinside(S)"}, false, true, false},
        {{"filterareasbelow(99.5)", "selectareasinside(S)"}, true, true, false},
        {{"setlayer(Roads)", "selectlayerareasinside(S)"}, true, false, false},
        {{"selectareasinside(missing)"}, false, false, false},
    };
    for (const Case &c : cases) {
        DeselectAll();
        Load(c.lines);
        EXPECT_TRUE(macro->Run());
        EXPECT_EQ(small.IsSelected(), c.small) << c.lines.back();
        EXPECT_EQ(large.IsSelected(), c.large) << c.lines.back();
        EXPECT_EQ(across.IsSelected(), c.across) << c.lines.back();
    }
    // The selection goes to a layer, moved or copied.
    DeselectAll();
    Select(large);
    Load({"copyselectionto(101)"});
    const int32_t before = map->Control().MapObjects().Count();
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(map->Control().MapObjects().Count(), before + 1);
    EXPECT_NE(large.hLayer(), roads.hObject());
    Load({"moveselectionto(Roads)"});
    EXPECT_TRUE(macro->Run());
    EXPECT_EQ(large.hLayer(), roads.hObject());
}

class MacroTabTest : public TabTest<TMacroTool, kMacroToolId> {
protected:
    std::string Write(const char *name, const std::string &bytes)
    {
        const std::string file = dir.filePath(name).toStdString();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    QPushButton *RunButton() { return tab->findChild<QPushButton *>("btnRunMacro"); }
};

TEST_P(MacroTabTest, LoadedLinesAreListedMarkedAndRunFromTheTab)
{
    ASSERT_NE(RunButton(), nullptr);
    EXPECT_FALSE(RunButton()->isEnabled()) << "nothing loaded";
    struct Case {
        std::string bytes;
        std::vector<bool> marked;
        bool runs;
    };
    const Case cases[] = {
        {"! only a comment\n\n!another\n", {false, false, false}, false},
        {"setlayer(Water)\r\nSETLAYERFILL( 400000FF ) x\r\nnobrackets\r\n(setlayer)\r\nfly(away)\r\n",
         {false, false, true, true, true},
         true},
        {std::string("set\0layer(A)\n", 14), {}, false},
        {"", {}, false},
        {"setlayer(One)", {false}, true},
        {"setlayer(A)\rbad\r", {false, true}, true},
    };
    for (const Case &c : cases) {
        MessageRecorder messages;
        TheTool().LoadMacro(Write("m.txt", c.bytes));
        EXPECT_EQ(messages.texts.size(), c.bytes.find('\0') != std::string::npos ? 1u : 0u) << c.bytes;
        std::vector<bool> marked;
        for (const auto &[line, m] : TheTool().Listed())
            marked.push_back(m);
        EXPECT_EQ(marked, c.marked) << c.bytes;
        EXPECT_EQ(RunButton()->isEnabled(), c.runs) << c.bytes;
        const auto *list = tab->findChild<QListWidget *>("lstMacro");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), int(c.marked.size()));
    }
    TheTool().LoadMacro(Write("m.txt", cases[1].bytes));
    RunButton()->click();
    const IKrtObject water = map->GetLayerByName("Water");
    ASSERT_TRUE(water);
    EXPECT_EQ(water.Layer().FillColor(), 0x0000FF);
    EXPECT_EQ(tab->findChild<QLineEdit *>("edtMacroStatus")->text().toStdString(), "** Finished **");
}

TEST_P(MacroTabTest, BrowseLoadsTheChosenFileAndRemembersItsFolder)
{
    const std::string file = Write("colour.mac", "setlayer(Grass)\n");
    std::vector<FileDialogRequest> asked;
    std::optional<std::string> answer = file;
    const FileDialogHook old = SetFileDialogHook([&](const FileDialogRequest &r) {
        asked.push_back(r);
        return answer;
    });
    TheTool().Browse();
    answer.reset();
    TheTool().Browse();
    SetFileDialogHook(old);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].initialPath, dir.path().toStdString()) << "the chosen file's folder";
    ASSERT_NE(TheTool().Macro(), nullptr) << "a cancel keeps the loaded macro";
    EXPECT_EQ(TheTool().Macro()->Count(), 1);
    EXPECT_TRUE(TheTool().Execute());
    EXPECT_TRUE(map->GetLayerByName("Grass"));
}

INSTANTIATE_TEST_SUITE_P(Controls, MacroTabTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, MacroTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
