// The tree tool: the tab's entries read into a tree or refused with their
// messages, the nine tree layers, a placed tree and a plotted survey each
// one undo step, and survey records that do not fit counted, not drawn.
#include "layer_list_removal.h"
#include "tab_fixture.h"

#include "tests/editor/exchange/exchange_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"
#include "editor/tools/tree_import_form.h"
#include "editor/tools/tab_support.h"
#include "editor/tools/tree_legend.h"
#include "editor/tools/trees_tool.h"

#include "platform/file_dialog.h"
#include "platform/modal_dialog.h"

#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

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
        {"300.4;400", false, true, 500, ""},
        {"299.5;400.5", false, true, 500, ""},
        {"2.5", false, true, 2, ""},
        {".6;0.4", false, true, 1, ""},
        {"250", true, true, 250, ""},
        {"250.5", true, true, 250.5, ""},
        {"", true, true, 0, ""},
        {"300;x", false, false, 0, ""},
        {"abc", false, false, 0, ""},
        {"300;;400", false, false, 0, ""},
        {"300;400", true, false, 0, ""},
        {"300;4.0.0", false, false, 0, ""},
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

TTreeEntry WithLabelSize(TTreeEntry e, int32_t size)
{
    e.LabelSize = size;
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
        {"two stems", WithLabelSize(Entry("T2", {"3", "2", "", ""}, 1, "300;400", false, 6, "12"), 14), "",
         "T2", 2, 500, 0, 300, 200, 12},
        {"six stems", Entry("T3", {"3", "", "", ""}, 2, "200;200;200;200;200;200"), "", "T3", 3, 490, 0, 300,
         0, 0},
        {"eight stems", Entry("T4", {"3", "", "", ""}, 3, "250", true, 8), "", "T4", 4, 250, 8, 300, 0, 0},
        {"no category", Entry("", {"3", "", "", ""}, 4), "", "", 0, 0, 0, 300, 0, 0},
        {"underscores", Entry("__T5", {"1", "", "", ""}), "", "T5", 1, 0, 0, 100, 0, 0},
        {"fourteen letters", Entry("ABCDEFGHIJKLMN", {"1", "", "", ""}),
         "Tree identifier has been reduced to twelve characters - \"ABCDEFGHIJKL\"", "ABCDEFGHIJKL", 1, 0, 0,
         100, 0, 0},
    };
    // The font for new identifier labels: set by a tree prepared with an
    // identifier, left as it was by one without.
    const TRegLink textKey(HKEY_CURRENT_USER, "\\Software\\KRT\\Gorm 8.0\\Text");
    auto storedFont = [&] {
        return std::pair(textKey.GetString("FaceName", ""), textKey.GetInteger("Size", 0));
    };
    for (const auto &c : accepted) {
        SCOPED_TRACE(c.name);
        StoreTextFont("Courier New", 30);
        std::string note = "stale";
        ASSERT_EQ(tool->PrepareTree(c.entry, note), "");
        EXPECT_EQ(note, c.note);
        const TTreeData &t = tool->Tree();
        EXPECT_EQ(std::tuple(t.Ident, t.HasIdent, t.Category, t.StemDiameter, t.Stems, t.BS2005),
                  std::tuple(c.ident, !c.ident.empty(), c.category, c.diameter, c.stems, false));
        EXPECT_DOUBLE_EQ(t.Radius(1), c.north);
        EXPECT_DOUBLE_EQ(t.Radius(0), c.east);
        EXPECT_DOUBLE_EQ(t.Height, c.height);
        EXPECT_EQ(storedFont(), c.ident.empty() ? std::pair(std::string("Courier New"), 30)
                                                : std::pair(std::string("Arial"), c.entry.LabelSize));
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
        StoreTextFont("Courier New", 30);
        EXPECT_EQ(tool->PrepareTree(c.entry, note), c.error);
        EXPECT_EQ(tool->Tree().Ident, "before") << "a refused entry leaves the tree alone";
        EXPECT_EQ(storedFont(), std::pair(std::string("Courier New"), 30))
            << "a refused entry leaves the label font alone";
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
    const int32_t steps = IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount");
    EXPECT_FALSE(tool->PlaceTree(2147483600, 0));
    EXPECT_TRUE(PerSlot().empty());
    if (!IsFake())
        EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
}

// The first tree placed makes the tree layers inside its own step: one
// Undo gives the document back as it was, and a tree that does not fit the
// map's units leaves neither layers nor a modified mark behind.
TEST_P(TreesToolTest, APlacedTreeMakesItsLayersInItsOwnStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    const std::string before = SavedBytes();
    ASSERT_FALSE(map->IsModified());
    std::string note;
    ASSERT_EQ(tool->PrepareTree(Entry("", {"4", "", "", ""}), note), "");
    EXPECT_FALSE(tool->PlaceTree(2147483600, 0));
    EXPECT_FALSE(tool->GetLayer(tsStems)) << "a refused tree makes no layers";
    EXPECT_FALSE(map->IsModified());
    EXPECT_TRUE(SameBytes(SavedBytes(), before));

    ASSERT_TRUE(tool->PlaceTree(5000, 6000));
    EXPECT_TRUE(tool->GetLayer(tsStems));
    EXPECT_TRUE(map->IsModified());
    Undo();
    EXPECT_FALSE(tool->GetLayer(tsStems)) << "the layers went with the tree";
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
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

// A survey's labels go on after all of its outlines, yet each stem gets
// its own identifier and category in the survey's order: the first of two
// equal identifiers keeps it, the problems are logged for the right
// records and the identifiers layer holds the labels tree by tree.
TEST_P(TreesToolTest, SurveyLabelsFollowTheirTreesInOrder)
{
    TTreeSurvey survey;
    const struct {
        const char *ident;
        double x;
        int32_t category;
    } records[] = {{"E1", 100, 1}, {"E2", 110, 2}, {"FAR", 1e11, 2}, {"E1", 120, 3}, {"", 130, 4}};
    TTreeData common;
    common.Random = &random;
    common.HasIdent = true;
    common.Northing = 200;
    common.SetRadius(0, 2);
    for (const auto &r : records) {
        TTreeData &t = *survey.Add() = common;
        t.Ident = r.ident;
        t.Easting = r.x;
        t.Category = r.category;
    }
    EXPECT_EQ(tool->ProcessTreeSurvey(survey, 2), 1);
    const IKrtObject stems = tool->GetLayer(tsStems);
    const IKrtObject idents = tool->GetLayer(tsIdents);
    ASSERT_TRUE(stems && idents);
    // The stems in drawing order, each with its identifier and category
    // and its identifier's label on the identifiers layer.
    std::vector<std::pair<std::string, std::string>> labelled;
    ForEachObject(map->GetLayerObjects(stems), [&](const IKrtObject &o) {
        labelled.emplace_back(o.PrimaryID(), o.SecondaryID());
        if (const IKrtObject label = map->Idents.PrimaryLabel(o)) {
            EXPECT_EQ(label.hLayer(), idents.hObject());
            EXPECT_EQ(label.Text().Text(), o.PrimaryID());
        } else {
            EXPECT_EQ(o.PrimaryID(), "") << "a stem with an identifier has its label";
        }
        return true;
    });
    ASSERT_EQ(labelled.size(), 4u);
    const std::string renamed = labelled[2].first;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"E1", "A"}, {"E2", "B"}, {renamed, "C"}, {"", "U"}};
    EXPECT_EQ(labelled, expected);
    EXPECT_NE(renamed, "E1");
    EXPECT_EQ(renamed.rfind("E1", 0), 0u) << "the second E1 keeps its start";
    // The labels' texts tree by tree.
    std::vector<std::string> texts;
    ForEachObject(map->GetLayerObjects(idents), [&](const IKrtObject &o) {
        texts.push_back(o.Text().Text());
        return true;
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"E1", "A", "E2", "B", renamed, "C", "U"}));
    // The duplicate is the third record labelled, the empty identifier the
    // fourth: the far record, not drawn, is no item of the log.
    const TIDLogger &log = map->Idents.Logger;
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Get(0), TIDLogger::kDuplicate + 3 * 16);
    EXPECT_EQ(log.Get(1), TIDLogger::kEmpty + 4 * 16);
    EXPECT_EQ(log.Texts, (std::vector<std::string>{renamed + "|E1", "|"}));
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
    EXPECT_TRUE(mgr->GetState(kImportTreesId));
    // Draw Legend wants a template to draw.
    TheTool().LegendFile = dir.path().toStdString() + "/none.txt";
    TheTool().LoadTemplates();
    EXPECT_FALSE(mgr->GetState(kTreeLegendId));
    TheTool().LegendFile = std::string(MAP_SOURCE_DIR) + "/resources/trees/Tree Legends.txt";
    TheTool().LoadTemplates();
    EXPECT_TRUE(mgr->GetState(kTreeLegendId));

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

    // The label size's typed text and its arrows give their own hints.
    const auto *typedSize = TheTool().LabelSizeEdit->findChild<QLineEdit *>();
    ASSERT_NE(typedSize, nullptr);
    EXPECT_EQ(typedSize->toolTip(), "Set label text size");
    EXPECT_EQ(TheTool().LabelSizeEdit->toolTip(), "Change size for all Tree Labels");

    TheTool().MoreStemsCheck->click();
    EXPECT_TRUE(TheTool().StemCountEdit->isVisibleTo(tab.get()));
    // The stem count takes no typing; its arrows step it.
    QSpinBox *count = TheTool().StemCountEdit;
    auto *typedCount = count->findChild<QLineEdit *>();
    ASSERT_NE(typedCount, nullptr);
    typedCount->selectAll();
    QKeyEvent nine(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
    QApplication::sendEvent(count, &nine);
    EXPECT_EQ(count->value(), 6);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(count, &up);
    EXPECT_EQ(count->value(), 7);
    TheTool().MoreStemsCheck->click();
    EXPECT_FALSE(TheTool().StemCountEdit->isVisibleTo(tab.get()));
}

// A refused entry takes the focus after its message, where the user
// corrects it; nothing waits for a placing click.
TEST_P(TreesTabTest, ARefusedEntryTakesTheFocus)
{
    Poly({{0, 0}, {10, 0}, {10, 10}}, false).SetPrimaryIDEx("TAKEN", true);
    TTreesTool &t = TheTool();
    const struct {
        const char *ident;
        std::array<const char *, 4> radii; // N, E, S, W
        const char *diameter, *height;
        QLineEdit *refused;
    } cases[] = {
        {"TAKEN", {"3", "", "", ""}, "", "", t.IdentEdit},
        {"", {"3", "x", "", ""}, "", "", t.RadiusEdits[1]},
        {"", {"3", "", "", "-2"}, "", "", t.RadiusEdits[3]},
        {"", {"", "", "", ""}, "", "", t.RadiusEdits[0]},
        {"", {"3", "", "", ""}, "3;a", "", t.DiameterEdit},
        {"", {"3", "", "", ""}, "-300", "", t.DiameterEdit},
        {"", {"3", "", "", ""}, "300", "-4", t.HeightEdit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused->objectName().toStdString());
        Type(t.IdentEdit, c.ident);
        for (size_t i = 0; i < 4; ++i)
            Type(t.RadiusEdits[i], c.radii[i]);
        Type(t.DiameterEdit, c.diameter);
        Type(t.HeightEdit, c.height);
        t.MoreStemsCheck->setFocus();
        ASSERT_EQ(tab->focusWidget(), t.MoreStemsCheck.data());
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kPlotTreeId);
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(tab->focusWidget(), c.refused);
        EXPECT_FALSE(t.Active());
    }
}

// Plot Tree asked again with an entry it refuses ends the wait the earlier
// one began: the map gets its Deselect command back in place of the line
// command taken for the cursor, and its next click places no tree.
TEST_P(TreesTabTest, ARefusedEntryEndsAnEarlierWait)
{
    Poly({{0, 0}, {10, 0}, {10, 10}}, false).SetPrimaryIDEx("TAKEN", true);
    TTreesTool &t = TheTool();
    const struct {
        const char *ident, *radius, *diameter;
    } cases[] = {{"TAKEN", "3", ""}, {"ELM2", "x", ""}, {"ELM2", "", ""}, {"ELM2", "3", "3;a"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ident) + " " + c.radius + " " + c.diameter);
        Type(t.IdentEdit, "ELM1");
        Type(t.RadiusEdits[0], "3");
        Type(t.DiameterEdit, "");
        mgr->ToolClick(nullptr, kPlotTreeId);
        ASSERT_TRUE(t.Active());
        ASSERT_EQ(map->Command, ToolIdToCommand(169));
        Type(t.IdentEdit, c.ident);
        Type(t.RadiusEdits[0], c.radius);
        Type(t.DiameterEdit, c.diameter);
        MessageRecorder boxes;
        mgr->ToolClick(nullptr, kPlotTreeId);
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_FALSE(t.Active());
        EXPECT_EQ(map->Command, ToolIdToCommand(166));
        map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
        EXPECT_FALSE(map->FindObject("ELM1")) << "the tree prepared before was placed";
    }
}

// Plot Tree waits for its placing click until another command is chosen:
// the click then belongs to that command and places no tree.
TEST_P(TreesTabTest, AnotherCommandEndsTheWaitForThePlacingClick)
{
    Type(TheTool().IdentEdit, "OAK1");
    Type(TheTool().RadiusEdits[0], "3");
    Type(TheTool().HeightEdit, "10");
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active()) << "the drawing cursor's command does not end the wait";
    map->SetCommand(ToolIdToCommand(170));
    EXPECT_FALSE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_FALSE(map->FindObject("OAK1")) << "no tree placed";
    EXPECT_EQ(map->Command, ToolIdToCommand(170)) << "the chosen command stays";

    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_TRUE(map->FindObject("OAK1")) << "armed again, the click places the tree";
}

// The labels' new size is an undo step of its own: Undo gives the old size
// back and leaves the tree; a size the labels already have makes no step.
TEST_P(TreesTabTest, TheLabelSizeIsOneUndoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    Type(TheTool().IdentEdit, "OAK1");
    Type(TheTool().RadiusEdits[0], "3");
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    ASSERT_TRUE(map->FindObject("OAK1"));
    const IKrtObject idents = TheTool().GetLayer(tsIdents);
    ASSERT_TRUE(idents);
    const auto sizes = [&] {
        std::vector<int> found;
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otText && o.hLayer() == idents.hObject())
                found.push_back(int(o.Text().Font().Size()));
        return found;
    };
    const std::vector<int> before = sizes();
    ASSERT_FALSE(before.empty());
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t count = steps();
    map->SetModified(false);
    TheTool().LabelSizeEdit->setValue(TheTool().LabelSizeEdit->value() + 4);
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(steps(), count + 1);
    EXPECT_NE(sizes(), before);
    Undo();
    EXPECT_EQ(sizes(), before) << "Undo gives the old size back";
    EXPECT_TRUE(map->FindObject("OAK1")) << "and leaves the tree";

    // The size the labels have again (the tab still shows the undone one):
    // nothing changes.
    ASSERT_EQ(std::count(before.begin(), before.end(), before.front()), std::ptrdiff_t(before.size()));
    const int32_t undone = steps();
    map->SetModified(false);
    TheTool().LabelSizeEdit->setValue(before.front());
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(steps(), undone);
}

// A size typed into the label size box digit by digit is taken when the
// typing ends (Enter), as one step: the labels never pass through the size
// of its first digit, and one Undo gives them the size they had.
TEST_P(TreesTabTest, ATypedLabelSizeIsTakenWhole)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    Type(TheTool().IdentEdit, "OAK1");
    Type(TheTool().RadiusEdits[0], "3");
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    ASSERT_TRUE(map->FindObject("OAK1"));
    const IKrtObject idents = TheTool().GetLayer(tsIdents);
    ASSERT_TRUE(idents);
    const auto sizes = [&] {
        std::set<int> found;
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otText && o.hLayer() == idents.hObject())
                found.insert(int(o.Text().Font().Size()));
        return found;
    };
    const std::set<int> before = sizes();
    ASSERT_EQ(before, std::set<int>{8});
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t count = steps();
    QSpinBox *box = TheTool().LabelSizeEdit;
    auto *typed = box->findChild<QLineEdit *>();
    ASSERT_TRUE(typed);
    typed->selectAll();
    const auto press = [box](int key, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &up);
    };
    press(Qt::Key_1, "1");
    EXPECT_EQ(sizes(), before) << "the first digit alone is no size yet";
    press(Qt::Key_4, "4");
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(box->value(), 14);
    EXPECT_EQ(sizes(), std::set<int>{14});
    EXPECT_EQ(steps(), count + 1);
    Undo();
    EXPECT_EQ(sizes(), before) << "one Undo gives the size before the typing";
}

// Another document made current while Plot Tree waits ends the wait: its
// clicks are its own, and no tree (checked against the first document's
// identifiers) lands in it.
TEST_P(TreesTabTest, AnotherDocumentEndsTheWaitForThePlacingClick)
{
    Type(TheTool().IdentEdit, "OAK1");
    Type(TheTool().RadiusEdits[0], "3");
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active());
    ASSERT_EQ(map->Command, ToolIdToCommand(169)) << "the drawing command, for the cursor";
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    mgr->SetMap(&other);
    EXPECT_FALSE(TheTool().Active());
    EXPECT_EQ(map->Command, ToolIdToCommand(166)) << "the first document's Deselect back";
    other.MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_FALSE(other.FindObject("OAK1")) << "no tree placed";
    mgr->SetMap(map.get());
    EXPECT_FALSE(TheTool().Active());
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_FALSE(map->FindObject("OAK1")) << "nor in the first document";
}

TEST_P(TreesTabTest, ATypedIdentifierIsStoredInTheDocumentsCharacters)
{
    TTreeRandom random(9);
    TheTool().Tree().Random = &random;
    // Twelve characters, the last ones accented: the document's identifier
    // is Windows-1252, one byte per character.
    Type(TheTool().IdentEdit, "CH\u00caNE-\u00c9T\u00c9-01");
    Type(TheTool().RadiusEdits[0], "3");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(TheTool().Active());
    EXPECT_TRUE(boxes.texts.empty()) << "twelve characters need no cut";
    map->MouseEvent(4000, 3000, kMouseLeftDown, 0);
    EXPECT_TRUE(map->FindObject("CH\xCANE-\xC9T\xC9-01"));
}

// The legend's box layer removed in the layer list takes the other legend
// layers in the list's own undo step: one Undo gives the block back whole.
TEST_P(TreesTabTest, TheLegendBoxLayerRemovedInTheLayerListComesBackWholeWithOneUndo)
{
    map->SetPageScale(1250);
    map->NewLayer("Other", 0);
    const std::string templates = dir.path().toStdString() + "/legends.txt";
    std::ofstream(templates, std::ios::binary)
        << "TITLE=T\r\nSIZE=100|60\r\nLINE=0|50|100|50\r\nRPA=20|20|5\r\nTEXT=x|50|50\r\n";
    TheTool().LegendFile = templates;
    TheTool().LoadTemplates();
    TheTool().HeadingEdit->setText("Trees");
    ASSERT_EQ(TheTool().BuildLegend(), 5) << "box, heading, line, circle and text";
    const auto objectsPerLayer = [this] {
        std::vector<size_t> counts;
        for (int32_t type = tlBox; type <= tlText; ++type) {
            const IKrtObject layer = map->GetLayerByNumber(kTreeLayerBase + type);
            counts.push_back(layer ? ObjectsOf(map->GetLayerObjects(layer)).size() : 0);
        }
        return counts;
    };
    const std::vector<size_t> drawn = objectsPerLayer();
    ASSERT_EQ(std::accumulate(drawn.begin(), drawn.end(), size_t(0)), 5u);
    const std::string before = SavedBytes();

    ASSERT_TRUE(RemovedInLayerList(*map, "Tree Legend"));
    for (int32_t type = tlBox; type <= tlText; ++type)
        EXPECT_FALSE(map->GetLayerByNumber(kTreeLayerBase + type)) << type;
    EXPECT_EQ(map->NextUndoCode, 102);
    Undo();
    EXPECT_EQ(objectsPerLayer(), drawn);
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "one Undo gives the legend block back whole";

    // Removing another layer there leaves the block alone.
    TheTool().Legend().Extract();
    ASSERT_TRUE(RemovedInLayerList(*map, "Other"));
    EXPECT_EQ(objectsPerLayer(), drawn);
    EXPECT_EQ(TheTool().Legend().Objects().size(), 5u);
}

// Undo and Redo of a legend drawn again leave the tool holding the block
// that the map shows: selecting its box selects the whole block.
TEST_P(TreesTabTest, TheLegendBlockFollowsUndoAndRedo)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    map->SetPageScale(1250);
    const std::string templates = dir.path().toStdString() + "/legends.txt";
    std::ofstream(templates, std::ios::binary)
        << "TITLE=T\r\nSIZE=100|60\r\nLINE=0|50|100|50\r\nRPA=20|20|5\r\nTEXT=x|50|50\r\n";
    TheTool().LegendFile = templates;
    TheTool().LoadTemplates();
    TheTool().HeadingEdit->setText("Trees");
    ASSERT_EQ(TheTool().BuildLegend(), 5);
    ASSERT_EQ(TheTool().BuildLegend(), 5) << "drawn again in place of the first";
    // The parts the box's selection takes along, counted on the map.
    const auto selectedWithTheBox = [this] {
        DeselectAll();
        const IKrtObject box = map->FindObject("_TreeBox");
        if (!box)
            return -1;
        box.PutIsSelected(true);
        map->FireEvent(meSelectionChanged);
        int selected = 0;
        for (int32_t type = tlBox + 1; type <= tlText; ++type)
            if (const IKrtObject layer = map->GetLayerByNumber(kTreeLayerBase + type))
                for (const IKrtObject &o : ObjectsOf(map->GetLayerObjects(layer)))
                    selected += o.IsSelected() ? 1 : 0;
        return selected;
    };
    Undo();
    EXPECT_EQ(selectedWithTheBox(), 4) << "the first block, given back by Undo";
    mgr->ToolClick(nullptr, 51); // Redo
    EXPECT_EQ(selectedWithTheBox(), 4) << "the second block, drawn again by Redo";
}

INSTANTIATE_TEST_SUITE_P(Controls, TreesTabTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace

namespace {

// A survey imported as the user does it: the file chosen, columns dropped
// in the survey dialog, Import; the plot is one undo step, and the checks
// of the survey's place ask before a far one.
class TreesImportTest : public TabTest<TTreesTool, kTreesToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        if (IsSkipped())
            return;
        oldFile = SetFileDialogHook([this](const FileDialogRequest &r) -> std::optional<std::string> {
            fileRequests.push_back(r);
            return file.empty() ? std::nullopt : std::optional<std::string>(file);
        });
        oldModal = SetModalDialogHook([this](QDialog &d, int) {
            auto *form = dynamic_cast<TfrmImportTrees *>(&d);
            if (!form)
                return int(IDCANCEL);
            for (const auto &[field, column] : drops)
                form->DropColumn(field, column);
            form->cmdImportClick();
            return form->result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
        });
        Global().SettingsKey().WriteString("TreeFormat", "00");
    }
    void TearDown() override
    {
        SetFileDialogHook(oldFile);
        SetModalDialogHook(oldModal);
        TabTest::TearDown();
    }
    std::string Write(const std::string &text, const std::string &name)
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<IKrtObject> Stems() const
    {
        std::vector<IKrtObject> found;
        if (const IKrtObject layer = TheTool().GetLayer(tsStems))
            for (const IKrtObject &o : ObjectsOf(*map))
                if (o.ObjectType() != otLayer && o.hLayer() == layer.hObject())
                    found.push_back(o);
        return found;
    }
    TTreesTool &TheTool() const { return dynamic_cast<TTreesTool &>(*mgr->FindTool(kTreesToolId)); }
    // A document of the user's on the national grid: a triangle of 100 m
    // on a layer of its own.
    void UsersDocument()
    {
        map->SetGridSystem(61);
        const IKrtObject mine = map->NewLayer("Mine", 0);
        TPoly triangle(true);
        for (const TPoint &p :
             {TPoint(41200000, 13400000), TPoint(41210000, 13400000), TPoint(41210000, 13410000)})
            triangle.AddPoint(p);
        ASSERT_TRUE(map->AddPolyGeometry(triangle, mine));
    }

    std::string file;
    std::vector<std::pair<int, int>> drops;
    std::vector<FileDialogRequest> fileRequests;
    FileDialogHook oldFile;
    ModalDialogHook oldModal;
};

TEST_P(TreesImportTest, SurveysArePlottedThroughBothDialogsInOneStep)
{
    MessageRecorder boxes(IDNO);
    map->SetGridSystem(61);
    file = Write("Ref,Easting,Northing,N,Cat,Diam\r\nT1,412000,134000,3,A,500\r\n"
                 "T2,412010,134000,2,U,300\r\nT3,412020,134005,4,,\r\n",
                 "Survey.CSV");
    drops = {{tfIdent, 0}, {tfX, 1}, {tfY, 2}, {tfRadius1, 3}, {tfRetention, 4}, {tfDiameter, 5}};
    const std::string before = SavedBytes();
    mgr->ToolClick(nullptr, kImportTreesId);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].title, "Import Tree Survey file ...");
    EXPECT_EQ(Global().AppKey().GetString("CSVLib", ""), ExtractFilePath(file));
    const std::vector<IKrtObject> stems = Stems();
    ASSERT_EQ(stems.size(), 3u) << (boxes.texts.empty() ? "" : boxes.texts.back());
    EXPECT_EQ(PolyOf(stems[0]).Get(0), TPoint(41200000 + 25, 13400000)) << "500 mm: its true radius";
    EXPECT_EQ(map->FindObject("T2").SecondaryID(), "U");
    EXPECT_EQ(TheTool().GetLayer(tsRPA).Layer().Objects().Count(), 2) << "no stem diameter, no RPA";
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "the plot is one undo step";

    // A cancelled file choice does nothing; a file without records plots
    // nothing and says so.
    file.clear();
    mgr->ToolClick(nullptr, kImportTreesId);
    file = Write("Ref,Easting,Northing,N\r\n", "empty.csv");
    boxes.texts.clear();
    mgr->ToolClick(nullptr, kImportTreesId);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "This file could not be imported.");
    EXPECT_TRUE(Stems().empty());
}

TEST_P(TreesImportTest, FarSurveysAskAndRecordsBeyondTheUnitsAreCounted)
{
    ASSERT_NO_FATAL_FAILURE(UsersDocument());
    file = Write("412050,134050,2\r\n612000,334000,2\r\n612000,334000,2\r\n", "far.csv");
    drops = {{tfX, 0}, {tfY, 1}, {tfRadius2, 2}};
    {
        MessageRecorder no(IDNO);
        mgr->ToolClick(nullptr, kImportTreesId);
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0],
                  "Data from the file lies outside the current map boundary.\r\rDo you want to continue?");
        EXPECT_TRUE(Stems().empty());
    }
    {
        MessageRecorder yes(IDYES);
        mgr->ToolClick(nullptr, kImportTreesId);
        EXPECT_EQ(Stems().size(), 3u);
    }
    // Metres given as centimetres beyond the map's units: those records
    // are left out and counted once.
    file = Write("1,1,2\r\n99999999999,1,2\r\n", "beyond.csv");
    TheTool().ImportForm().chkGeoRefData->setChecked(false);
    TheTool().ImportForm().chkGeoRefData->clicked(false);
    MessageRecorder told(IDYES);
    mgr->ToolClick(nullptr, kImportTreesId);
    TheTool().ImportForm().chkGeoRefData->setChecked(true);
    ASSERT_FALSE(told.texts.empty());
    EXPECT_EQ(told.texts.back(), "1 of 2 trees lie beyond the map's coordinates and were not drawn.");
    EXPECT_EQ(Stems().size(), 4u);

    // No tree of the survey can be drawn, onto the tree layers there: no
    // undo step, the modified mark as it was.
    file = Write("99999999999,1,2\r\n99999999999,5,2\r\n", "beyond-all.csv");
    TheTool().ImportForm().chkGeoRefData->setChecked(false);
    TheTool().ImportForm().chkGeoRefData->clicked(false);
    const int32_t steps = IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount");
    map->SetModified(false);
    told.texts.clear();
    mgr->ToolClick(nullptr, kImportTreesId);
    TheTool().ImportForm().chkGeoRefData->setChecked(true);
    ASSERT_FALSE(told.texts.empty());
    EXPECT_EQ(told.texts.back(), "2 of 2 trees lie beyond the map's coordinates and were not drawn.");
    EXPECT_EQ(Stems().size(), 4u);
    if (!IsFake()) {
        EXPECT_FALSE(map->IsModified());
        EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
    }
}

TEST_P(TreesImportTest, LatitudesAndLongitudesLieWhereCs2csPutsThem)
{
    // Points of Britain on a UTM document: the user goes on when asked.
    MessageRecorder boxes(IDYES);
    map->SetGridSystem(30);
    file = Write("Lon;Lat;R\r\n-3.1875;52.25;2\r\n-2.5;53.75;2\r\n", "lonlat.txt");
    drops = {{tfX, 0}, {tfY, 1}, {tfRadius1, 2}};
    mgr->ToolClick(nullptr, kImportTreesId);
    const std::vector<IKrtObject> stems = Stems();
    ASSERT_EQ(stems.size(), 2u) << (boxes.texts.empty() ? "" : boxes.texts.back());
    const auto units = Cs2csUtm30({{-3.1875, 52.25}, {-2.5, 53.75}});
    ASSERT_EQ(units.size(), stems.size());
    for (size_t i = 0; i < stems.size(); ++i) {
        // The stem circle's first point lies 20 units east of the tree.
        EXPECT_NEAR(PolyOf(stems[i]).Get(0).x - 20, units[i].first, 1);
        EXPECT_NEAR(PolyOf(stems[i]).Get(0).y, units[i].second, 1);
    }
}

// Surveys that ogr2ogr writes as CSV with each separator, imported through
// the dialog onto a national grid document: every tree's stem stands where
// ogrinfo, reading the same file, puts its point.
TEST_P(TreesImportTest, Ogr2ogrSurveysArePlottedWhereOgrinfoPutsThem)
{
    ASSERT_NO_FATAL_FAILURE(UsersDocument());
    MessageRecorder boxes(IDYES);
    const std::string source = Write(
        R"({"type":"FeatureCollection","features":[)"
        R"({"type":"Feature","properties":{"Ref":"T1","N":4,"Cat":"A"},"geometry":{"type":"Point","coordinates":[412123.25,134456.5]}},)"
        R"({"type":"Feature","properties":{"Ref":"T2","N":2.5,"Cat":"U"},"geometry":{"type":"Point","coordinates":[412140,134470.75]}},)"
        R"({"type":"Feature","properties":{"Ref":"T3","N":6,"Cat":"C"},"geometry":{"type":"Point","coordinates":[412101.5,134401.01]}}]})",
        "survey.geojson");
    drops = {{tfX, 0}, {tfY, 1}, {tfIdent, 2}, {tfRadius1, 3}, {tfRetention, 4}};
    for (const char *separator : {"COMMA", "SEMICOLON", "TAB"}) {
        SCOPED_TRACE(separator);
        file = dir.path().toStdString() + "/survey_" + separator + ".csv";
        ASSERT_EQ(Ogr2ogrCsv(source, file, separator), "");
        // ogrinfo's points of the file, by identifier.
        std::istringstream info(RunTool(
            {"ogrinfo", "-al", "-q", "-oo", "X_POSSIBLE_NAMES=X", "-oo", "Y_POSSIBLE_NAMES=Y", file}));
        std::map<std::string, std::pair<double, double>> points;
        std::string line, ref;
        while (std::getline(info, line)) {
            if (const size_t at = line.find("Ref (String) = "); at != std::string::npos)
                ref = line.substr(at + 15);
            else if (const size_t point = line.find("POINT ("); point != std::string::npos && !ref.empty())
                std::istringstream(line.substr(point + 7)) >> points[ref].first >> points[ref].second;
        }
        ASSERT_EQ(points.size(), 3u);

        mgr->ToolClick(nullptr, kImportTreesId);
        ASSERT_EQ(Stems().size(), 3u) << (boxes.texts.empty() ? "" : boxes.texts.back());
        for (const auto &[id, p] : points) {
            SCOPED_TRACE(id);
            const IKrtObject stem = map->FindObject(id);
            ASSERT_TRUE(stem);
            // The stem circle's first point lies 20 units east of the tree.
            EXPECT_EQ(PolyOf(stem).Get(0),
                      TPoint(int32_t(std::lround(p.first * 100)) + 20, int32_t(std::lround(p.second * 100))));
        }
        EXPECT_EQ(map->FindObject("T2").SecondaryID(), "U");
        Undo();
        EXPECT_TRUE(Stems().empty());
    }
}

// Damaged survey and legend files, as the user opens them on a document
// of their own: each is told in one clear message and the document stays
// as it was, its legend block included.
TEST_P(TreesImportTest, DamagedFilesAreToldAndChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(UsersDocument());
    const std::string legends = Write("TITLE=Good\r\nSIZE=100|60\r\nLINE=0|50|100|50\r\n", "good.txt");
    TheTool().LegendFile = legends;
    TheTool().LoadTemplates();
    TheTool().HeadingEdit->setText("Trees");
    ASSERT_EQ(TheTool().BuildLegend(), 3) << "the user's legend block: box, heading and line";

    const auto invalid = [](const std::string &file) {
        return "The file \"" + file +
               "\" is not a valid Tree Survey file.\r\rThe file must be an ASCII file with recognised column "
               "separators (commas, tabs or semicolons).";
    };
    const std::string notImported = "This file could not be imported.\r\r";
    const struct {
        const char *name;
        std::string text;
        bool legend;         // a legend file, else a survey
        std::string message; // {file} stands for the file's path
    } cases[] = {
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, "{invalid}"},
        {"empty", "", false, "{invalid}"},
        {"a first line of 10^5 bytes", std::string(100000, 'a') + ",b\r\n1,2\r\n", false, "{invalid}"},
        {"an open quote", "Ref,Easting,Northing,N\r\nT1,\"412000,134000,3\r\n", false,
         notImported + "1 of 1 lines of the file give no easting or northing and were not read."},
        {"bad numbers", "Ref,Easting,Northing,N\r\nT1,41x2000,134000,3\r\nT2,412000,,2\r\n", false,
         notImported + "2 of 2 lines of the file give no easting or northing and were not read."},
        {"a legend with no SIZE line", "TITLE=No size\r\nCANOPY=50|50|10|1\r\nSCALE=20\r\n", true,
         "The legend template \"No size\" has no SIZE line before its drawing."},
        {"a legend of bad numbers", "TITLE=Bad\r\nSIZE=1OO|60\r\nLINE=0|0|100|100\r\n", true,
         "The legend stops at the line \"SIZE=1OO|60\", which cannot be drawn."},
        {"a legend too large", "TITLE=Large\r\nSIZE=1e12|60\r\nLINE=0|0|100|100\r\n", true,
         "The legend stops at the line \"SIZE=1e12|60\", which cannot be drawn."},
    };
    drops = {{tfIdent, 0}, {tfX, 1}, {tfY, 2}, {tfRadius1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.text, c.legend ? "legends.txt" : "survey.csv");
        const std::string before = SavedBytes();
        MessageRecorder boxes(IDNO);
        if (c.legend) {
            TheTool().LegendFile = path;
            TheTool().LoadTemplates();
            ASSERT_EQ(TheTool().Templates.size(), 1u);
            EXPECT_EQ(TheTool().BuildLegend(), 0);
        } else {
            file = path;
            mgr->ToolClick(nullptr, kImportTreesId);
        }
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.message == "{invalid}" ? invalid(path) : c.message);
        EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "the document is as it was";
        EXPECT_EQ(TheTool().Legend().Objects().size(), 3u) << "the legend block is kept";
    }
}

// A survey of 300 columns: columns past the 255th are read where they lie,
// and "Remember this format", which has two hexadecimal digits for a
// column, says it cannot keep such a layout and keeps the one it had.
TEST_P(TreesImportTest, ColumnsPastTheRememberedRangeAreReadButNotRemembered)
{
    map->SetGridSystem(61);
    // Headers of letters only, so that the first line reads as a header.
    const auto name = [](int c) { return std::string{'C', char('a' + c / 26), char('a' + c % 26)}; };
    std::string header, record;
    for (int c = 1; c <= 300; ++c) {
        header += (c > 1 ? "," : "") + name(c);
        record += (c > 1 ? "," : "") + std::string(c == 290   ? "412000"
                                                   : c == 291 ? "134000"
                                                   : c == 292 ? "3"
                                                              : "0");
    }
    file = Write(header + "\r\n" + record + "\r\n", "wide.csv");
    Global().SettingsKey().WriteString("TreeFormat", "03010203000000000000000000");
    MessageRecorder boxes;
    TfrmImportTrees &form = TheTool().ImportForm();
    form.FileName = file;
    ASSERT_TRUE(form.FormActivate());
    EXPECT_EQ(form.Model.ColumnCount(), 300);
    form.DropColumn(tfX, 289);
    form.DropColumn(tfY, 290);
    form.DropColumn(tfRadius1, 291);
    EXPECT_EQ(form.Model.BoxText(tfX), name(290));
    form.cmdSaveSetupClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "A format of more than 255 columns cannot be remembered.");
    EXPECT_EQ(Global().SettingsKey().GetString("TreeFormat", ""), "03010203000000000000000000");
    form.cmdImportClick();
    ASSERT_EQ(form.Survey.Count(), 1);
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Easting, 412000);
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Northing, 134000);
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Radius(1), 300);
    EXPECT_EQ(boxes.texts.size(), 1u) << "nothing more to tell";
}

INSTANTIATE_TEST_SUITE_P(Controls, TreesImportTest, ::testing::ValuesIn(ControlKinds()), KindName);

// Label sizes follow the up-down control; the variant tab swaps its
// captions and its buttons place a tree with the tree tool's entries, also
// when the Trees tab was never shown.
class AusTreesTabTest : public TabTest<TAusTreesTool, kAusTreesToolId> {};

TEST_P(AusTreesTabTest, VariantButtonsUseTheTreeToolsEntries)
{
    TAusTreesTool &variant = TheTool();
    // Its buttons (Plot Tree, Import Tree Survey) are the tree tool's,
    // enabled as that tool's are; Plot Tree also wants the Trees tab's
    // entries to read.
    const auto buttonsEnabled = [this] {
        std::vector<bool> enabled;
        for (const TToolBtn *b : tab->findChildren<TToolBtn *>())
            if (b->Id == kPlotTreeId || b->Id == kImportTreesId)
                enabled.push_back(b->isEnabled());
        return enabled;
    };
    variant.UpdateButtons();
    EXPECT_EQ(buttonsEnabled(), (std::vector<bool>{false, true})) << "no Trees tab, no entries to plot";
    mgr->SetMap(nullptr);
    variant.UpdateButtons();
    EXPECT_EQ(buttonsEnabled(), (std::vector<bool>{false, false})) << "no map";
    mgr->SetMap(map.get());
    variant.UpdateButtons();
    variant.DbhCircumference->click();
    variant.TrunkCircumference->click();
    EXPECT_EQ(variant.DbhLabel->text(), "Circumference at breast ht. (cms) :");
    EXPECT_EQ(variant.TrunkLabel->text(), "Trunk circumference (cms) :");
    variant.DbhCircumference->click();
    EXPECT_EQ(variant.DbhLabel->text(), "Diameter at breast height (cms) :");

    auto &trees = dynamic_cast<TTreesTool &>(*mgr->FindTool(kTreesToolId));
    MessageRecorder boxes;
    // Without any tab of the tree tool there is nothing to read.
    mgr->ToolClick(nullptr, kPlotTreeId);
    EXPECT_FALSE(trees.Active());
    EXPECT_TRUE(boxes.texts.empty());
    // With its tab made but never shown, its entries are built and read.
    TToolTab treesTab;
    treesTab.resize(260, 700);
    ASSERT_NE(mgr->AttachTab(kTreesToolId, &treesTab), nullptr);
    variant.UpdateButtons();
    EXPECT_EQ(buttonsEnabled(), (std::vector<bool>{true, true})) << "the Trees tab made";
    mgr->ToolClick(nullptr, kPlotTreeId);
    ASSERT_TRUE(trees.UIBuilt());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "No tree spread radius has been entered.");
    Type(trees.IdentEdit, "OAK1");
    Type(trees.RadiusEdits[1], "2");
    mgr->ToolClick(nullptr, kPlotTreeId);
    EXPECT_TRUE(trees.Active());
    map->MouseEvent(3000, 3000, kMouseLeftDown, 0);
    EXPECT_FALSE(trees.Active());
    const IKrtObject stem = map->FindObject("OAK1");
    ASSERT_TRUE(stem);

    // The labels take the size set on the tab, a change of the map.
    map->SetModified(false);
    trees.LabelSizeEdit->setValue(20);
    EXPECT_TRUE(map->IsModified());
    int labels = 0;
    for (const IKrtObject &o : ObjectsOf(*map))
        if (o.ObjectType() == otText && o.hLayer() == trees.GetLayer(tsIdents).hObject()) {
            EXPECT_EQ(o.Text().Font().Size(), 20);
            ++labels;
        }
    EXPECT_EQ(labels, 2) << "identifier and category";
}

INSTANTIATE_TEST_SUITE_P(Controls, AusTreesTabTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
