// The tree tool: the tab's entries read into a tree or refused with their
// messages, the nine tree layers, a placed tree and a plotted survey each
// one undo step, and survey records that do not fit counted, not drawn.
#include "tab_fixture.h"

#include "editor/tools/trees_tool.h"

#include <array>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

TEST(TreesTool, DiameterTexts)
{
    const struct {
        const char *text;
        bool moreThanFive;
        bool valid;
        double diameter;
        const char *negative;
    } cases[] = {
        {"", false, true, 0, ""},
        {"300", false, true, 300, ""},
        {"300;400", false, true, 500, ""},
        {" 300 ; 400 ", false, true, 500, ""},
        {"200;200;200;200;200;200", false, true, std::sqrt(200.0 * 200 * 6), ""},
        {"100;200;300;400;500;601", false, true, std::sqrt(350.0 * 350 * 6), ""},
        {"250", true, true, 250, ""},
        {"250.5", true, true, 250.5, ""},
        {"", true, true, 0, ""},
        {"300;x", false, false, 0, ""},
        {"abc", false, false, 0, ""},
        {"300;;400", false, false, 0, ""},
        {"300;400", true, false, 0, ""},
        {"-300", false, false, 0, "-300"},
        {"300;-1", false, false, 0, "-1"},
        {"-250", true, false, 0, "-250"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + std::string(c.moreThanFive ? " (more than five)" : ""));
        double d = -1;
        std::string negative;
        ASSERT_EQ(TTreesTool::ReadDiameter(c.text, c.moreThanFive, d, &negative), c.valid);
        if (c.valid) {
            EXPECT_NEAR(d, c.diameter, 1e-9);
        }
        EXPECT_EQ(negative, c.negative);
    }
}

class TreesToolTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        tool = std::make_unique<TTreesTool>(*mgr, kTreesToolId);
        tool->SetMap(map.get());
        tool->Tree().Random = &random;
    }
    void TearDown() override
    {
        tool.reset();
        EditingTest::TearDown();
    }
    // The objects on each tree layer slot.
    std::map<int32_t, int> PerSlot() const
    {
        std::map<int32_t, int> slotOf, count;
        for (const TTreeLayerSpec &spec : kTreeLayers)
            if (const IKrtObject layer = tool->GetLayer(spec.Slot))
                slotOf[layer.hObject()] = spec.Slot;
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() != otLayer && slotOf.count(o.hLayer()))
                ++count[slotOf[o.hLayer()]];
        return count;
    }
    std::unique_ptr<TTreesTool> tool;
    TTreeRandom random{5};
};

TTreeEntry Entry(const std::string &ident, std::array<std::string, 4> radii, int category = 0,
                 const std::string &diameter = "", bool moreThanFive = false, int32_t stems = 6,
                 const std::string &height = "")
{
    TTreeEntry e;
    e.Ident = ident;
    for (size_t i = 0; i < 4; ++i)
        e.Radii[i] = radii[i];
    e.CategoryIndex = category;
    e.Diameter = diameter;
    e.MoreThanFiveStems = moreThanFive;
    e.StemCount = stems;
    e.Height = height;
    return e;
}

TEST_P(TreesToolTest, EntriesAreReadOrRefused)
{
    const struct {
        const char *name;
        TTreeEntry entry;
        std::string note;
        std::string ident;
        int32_t category;
        int32_t diameter;
        int32_t stems;
        double north, east, height;
    } accepted[] = {
        {"north alone", Entry("T1", {"3", "", "", ""}), "", "T1", 1, 0, 0, 300, 0, 0},
        {"two stems", Entry("T2", {"3", "2", "", ""}, 1, "300;400", false, 6, "12"), "", "T2", 2, 500, 0, 300,
         200, 12},
        {"six stems", Entry("T3", {"3", "", "", ""}, 2, "200;200;200;200;200;200"), "", "T3", 3, 490, 0, 300,
         0, 0},
        {"eight stems", Entry("T4", {"3", "", "", ""}, 3, "250", true, 8), "", "T4", 4, 250, 8, 300, 0, 0},
        {"no category", Entry("", {"3", "", "", ""}, 4), "", "", 0, 0, 0, 300, 0, 0},
        {"underscores", Entry("__T5", {"1", "", "", ""}), "", "T5", 1, 0, 0, 100, 0, 0},
        {"fourteen letters", Entry("ABCDEFGHIJKLMN", {"1", "", "", ""}),
         "Tree identifier has been reduced to twelve characters - \"ABCDEFGHIJKL\"", "ABCDEFGHIJKL", 1, 0, 0,
         100, 0, 0},
    };
    for (const auto &c : accepted) {
        SCOPED_TRACE(c.name);
        std::string note = "stale";
        ASSERT_EQ(tool->PrepareTree(c.entry, note), "");
        EXPECT_EQ(note, c.note);
        const TTreeData &t = tool->Tree();
        EXPECT_EQ(std::tuple(t.Ident, t.HasIdent, t.Category, t.StemDiameter, t.Stems, t.BS2005),
                  std::tuple(c.ident, !c.ident.empty(), c.category, c.diameter, c.stems, false));
        EXPECT_DOUBLE_EQ(t.Radius(1), c.north);
        EXPECT_DOUBLE_EQ(t.Radius(0), c.east);
        EXPECT_DOUBLE_EQ(t.Height, c.height);
    }

    Poly({{0, 0}, {10, 0}, {10, 10}}, false).SetPrimaryIDEx("TAKEN", true);
    const struct {
        const char *name;
        TTreeEntry entry;
        std::string error;
    } refused[] = {
        {"in use", Entry("TAKEN", {"1", "", "", ""}), "Identifier \"TAKEN\" already exists."},
        {"in use after underscores", Entry("_TAKEN", {"1", "", "", ""}),
         "Identifier \"TAKEN\" already exists."},
        {"no radius", Entry("T6", {"", "0", "", ""}), "No tree spread radius has been entered."},
        {"not a number", Entry("T6", {"3", "x", "", ""}), "The value \"x\" is not a valid number."},
        {"a negative radius", Entry("T6", {"3", "-2", "", ""}), "The value \"-2\" is not a valid number."},
        {"a negative height", Entry("T6", {"3", "", "", ""}, 0, "", false, 6, "-4"),
         "The value \"-4\" is not a valid number."},
        {"a negative diameter", Entry("T6", {"3", "", "", ""}, 0, "-300"),
         "The value \"-300\" is not a valid number."},
        {"a bad diameter", Entry("T6", {"3", "", "", ""}, 0, "3;a"),
         "\"3;a\" is not a valid diameter string."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        std::string note;
        tool->Tree().Ident = "before";
        EXPECT_EQ(tool->PrepareTree(c.entry, note), c.error);
        EXPECT_EQ(tool->Tree().Ident, "before") << "a refused entry leaves the tree alone";
    }
}

TEST_P(TreesToolTest, LayersArePlacedTreesAndUndoneInOneStep)
{
    const std::string before = SavedBytes();
    ASSERT_TRUE(tool->EnsureLayers());
    for (const TTreeLayerSpec &spec : kTreeLayers) {
        SCOPED_TRACE(spec.Name);
        const IKrtObject layer = tool->GetLayer(spec.Slot);
        ASSERT_TRUE(layer);
        const IKrtLayer l = layer.Layer();
        EXPECT_EQ(l.Number(), 70144 + spec.Slot);
        EXPECT_EQ(l.Name(), spec.Name);
        EXPECT_EQ(l.LineStyle().Color(), spec.Colour);
        EXPECT_EQ(l.NoFillColor(), spec.Fill < 0);
        if (spec.Fill >= 0) {
            EXPECT_EQ(l.FillColor(), spec.Fill);
            EXPECT_EQ(l.FillHatch(), 6);
        }
        EXPECT_FALSE(l.Selectable());
    }
    EXPECT_FALSE(tool->EnsureLayers()) << "all there already";

    std::string note;
    ASSERT_EQ(tool->PrepareTree(Entry("OAK1", {"4", "", "", ""}, 0, "500", false, 6, "10"), note), "");
    const std::string layersOnly = SavedBytes();
    ASSERT_TRUE(tool->PlaceTree(5000, 6000));
    const std::map<int32_t, int> expected = {
        {tsCanopyA, 1}, {tsRPA, 1}, {tsIdents, 2}, {tsStems, 1}, {tsShadows, 1}};
    EXPECT_EQ(PerSlot(), expected);
    EXPECT_TRUE(map->FindObject("OAK1"));
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), layersOnly));
    EXPECT_FALSE(SameBytes(before, layersOnly));

    // A tree beyond the map units is not drawn and leaves no undo step.
    EXPECT_FALSE(tool->PlaceTree(2147483600, 0));
    EXPECT_TRUE(PerSlot().empty());
}

TEST_P(TreesToolTest, SurveysArePlottedInOneUndoStep)
{
    TTreeSurvey survey;
    const struct {
        const char *ident;
        double x, y;
    } records[] = {{"S1", 100, 200}, {"S2", 110, 200}, {"S1", 120, 200}, {"FAR", 1e11, 200}, {"", 130, 200}};
    for (const auto &r : records) {
        TTreeData &t = *survey.Add();
        t.Random = &random;
        t.Ident = r.ident;
        t.HasIdent = true;
        t.Easting = r.x;
        t.Northing = r.y;
        t.SetRadius(0, 2);
        t.Category = 2;
    }
    const IKrtObject mine = map->NewLayer("Mine", 0);
    map->SetActiveLayer(mine);
    const std::string before = SavedBytes();
    EXPECT_EQ(tool->ProcessTreeSurvey(survey, 2), 1) << "the far record is counted, not drawn";
    // Labels: identifier and category of three stems, the category alone
    // of the stem without an identifier.
    const std::map<int32_t, int> expected = {{tsCanopyB, 4}, {tsIdents, 7}, {tsStems, 4}};
    EXPECT_EQ(PerSlot(), expected);
    EXPECT_EQ(survey.Tree(0)->MapX, 10000);
    // The second S1 was given an identifier of its own.
    std::set<std::string> idents;
    for (const IKrtObject &o : ObjectsOf(*map))
        if (o.ObjectType() == otPolygon && !o.PrimaryID().empty()) {
            idents.insert(o.PrimaryID());
            EXPECT_EQ(o.SecondaryID(), "B");
        }
    EXPECT_EQ(idents.size(), 3u);
    EXPECT_TRUE(idents.count("S1") && idents.count("S2"));
    EXPECT_EQ(map->GetActiveLayer().hObject(), mine.hObject()) << "the active layer is given back";
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "layers and trees went in one step";
}

INSTANTIATE_TEST_SUITE_P(Controls, TreesToolTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace

namespace {

// The Trees tab as the user works it: entries typed, Plot Tree clicked,
// then a click on the map places the tree; a right click stops waiting;
// refused entries tell why and wait for nothing.
class TreesTabTest : public TabTest<TTreesTool, kTreesToolId> {};

TEST_P(TreesTabTest, TypedTreesArePlacedWithAClick)
{
    TTreeRandom random(9);
    TheTool().Tree().Random = &random;
    EXPECT_TRUE(mgr->GetState(kPlotTreeId));
    EXPECT_FALSE(mgr->GetState(kTreeLegendId)) << "the tree legend is not built yet";
    EXPECT_FALSE(mgr->GetState(kImportTreesId)) << "the survey dialog is not built yet";

    MessageRecorder boxes;
    Type(TheTool().IdentEdit, "ASH7");
    Type(TheTool().RadiusEdits[0], "-3");
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The value \"-3\" is not a valid number.");
    EXPECT_FALSE(TheTool().Active());

    Type(TheTool().RadiusEdits[0], "3");
    TheTool().CategoryButtons[3]->setChecked(true);
    Type(TheTool().HeightEdit, "10");
    mgr->ToolClick(nullptr, kPlotTreeId);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_FALSE(TheTool().Active());
    const IKrtObject stem = map->FindObject("ASH7");
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem.SecondaryID(), "U");
    EXPECT_EQ(PolyOf(stem).Get(0), TPoint(4020, 3000));

    // The same identifier again is refused; a right click ends waiting.
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "Identifier \"ASH7\" already exists.");
    Type(TheTool().IdentEdit, "");
    mgr->ToolClick(nullptr, kPlotTreeId);
    EXPECT_TRUE(TheTool().Active());
    map->MouseEvent(5000, 3000, kMouseRightDown, 0);
    EXPECT_FALSE(TheTool().Active());

    TheTool().MoreStemsCheck->click();
    EXPECT_TRUE(TheTool().StemCountEdit->isVisibleTo(tab.get()));
    TheTool().MoreStemsCheck->click();
    EXPECT_FALSE(TheTool().StemCountEdit->isVisibleTo(tab.get()));
}

INSTANTIATE_TEST_SUITE_P(Controls, TreesTabTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
