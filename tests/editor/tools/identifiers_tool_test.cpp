// The Identifiers tab: identifier and description edits, check box states
// and search computed without widgets; identifiers given, labels shown,
// objects found and identifiers removed through the tab (offscreen), each
// change one undo step that Undo takes back byte for byte.
#include "tab_fixture.h"

#include "editor/tools/identifiers_tool.h"

namespace {

TEST(IdentEdits, EditsStatesSearchAndTexts)
{
    const std::pair<std::string, std::string> ids[] = {
        {"_ABC", "ABC"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
        {"_ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
        {"A_B", "A_B"},
        {"\u00a3\u00e9ABCDEFGHIJKLM", "\u00a3\u00e9ABCDEFGHIJ"}, // characters, not bytes
        {"", ""},
    };
    for (const auto &[typed, kept] : ids)
        EXPECT_EQ(TIdentEdits::Identifier(typed), kept) << typed;
    EXPECT_EQ(TIdentEdits::Description(std::string(40, 'd')), std::string(31, 'd'));
    EXPECT_EQ(TIdentEdits::Description("short"), "short");

    EXPECT_EQ(TIdentEdits::CheckState({}), 0);
    EXPECT_EQ(TIdentEdits::CheckState({true, true}), 1);
    EXPECT_EQ(TIdentEdits::CheckState({false, false}), 0);
    EXPECT_EQ(TIdentEdits::CheckState({true, false, true}), 2);

    const std::vector<std::string> items = {"XY1", "ABC", "ab2"};
    EXPECT_EQ(TIdentEdits::Find(items, "ab"), 1);
    EXPECT_EQ(TIdentEdits::Find(items, "AB2"), 2);
    EXPECT_EQ(TIdentEdits::Find(items, ""), -1);
    EXPECT_EQ(TIdentEdits::Find(items, "q"), -1);

    EXPECT_EQ(TIdentEdits::AlreadyExists("PLOT", "PLOT/1"),
              "The identifier \"PLOT\" already exists.\r\r\"PLOT/1\" has been used instead.");
    EXPECT_EQ(TIdentEdits::RemoveQuestion(1),
              "Are you sure that you want to remove the identifier for this object?");
    EXPECT_EQ(TIdentEdits::RemoveQuestion(3),
              "Are you sure that you want to remove the identifiers for these 3 objects?");
}

class IdentifiersTest : public TabTest<TIdentifiersTool, kIdentifiersToolId> {
protected:
    TIdentifiersTool &Tool() { return TheTool(); }
    void Choose(const IKrtObject &o)
    {
        DeselectAll();
        Select(o);
        map->FireEvent(meSelectionChanged);
    }
    void SelectItems(const std::vector<std::string> &texts)
    {
        QListWidget *list = Tool().List();
        list->clearSelection();
        for (const std::string &t : texts)
            for (QListWidgetItem *item : list->findItems(QString::fromStdString(t), Qt::MatchExactly))
                item->setSelected(true);
    }
};

TEST_P(IdentifiersTest, AnIdentifierIsGivenInOneStepAndATakenOneGetsAVariant)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject b = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    mgr->RefreshUITools();
    Choose(a);
    const std::string before = SavedSelecting({a.hObject()});
    Select(a);
    Type(Tool().IdEdit(), "_PLOT7EXTRALONGID");
    EXPECT_EQ(Tool().IdEdit()->text().toStdString(), "PLOT7EXTRALO");
    Type(Tool().IdEdit(), "PLOT7");
    EXPECT_TRUE(mgr->GetState(kApplyIdsId));
    mgr->ToolClick(nullptr, kApplyIdsId);
    EXPECT_EQ(a.PrimaryID(), "PLOT7");
    EXPECT_EQ(Tool().List()->findItems("PLOT7", Qt::MatchExactly).size(), 1);
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 15);
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting({a.hObject()}), before));
        Choose(a);
        Type(Tool().IdEdit(), "PLOT7");
        mgr->ToolClick(nullptr, kApplyIdsId);
    }

    Choose(b);
    Type(Tool().IdEdit(), "PLOT7");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kApplyIdsId);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], TIdentEdits::AlreadyExists("PLOT7", "PLOT7/1"));
    EXPECT_EQ(b.PrimaryID(), "PLOT7/1");
}

TEST_P(IdentifiersTest, AGreyBoxOverThreeItemsLeavesIdentifierLabelsAsTheyAre)
{
    std::vector<IKrtObject> objects;
    for (int i = 0; i < 3; ++i) {
        const IKrtObject o = Poly({{i * 3000, 0}, {i * 3000 + 1000, 0}, {i * 3000 + 1000, 1000}}, false);
        map->Idents.AssignID(o, "AB" + std::to_string(i), i < 2);
        map->Idents.SetDescription(o, "Desc " + std::to_string(i), false);
        objects.push_back(o);
    }
    mgr->RefreshUITools();
    SelectItems({"AB0", "AB1", "AB2"});
    EXPECT_EQ(Tool().ShowId()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Tool().ShowDescription()->checkState(), Qt::Unchecked);
    const std::vector<int32_t> none;
    const std::string before = SavedSelecting(none);
    SelectItems({"AB0", "AB1", "AB2"});
    Tool().ShowDescription()->click();
    EXPECT_EQ(Tool().Pending(), TIdentEdits::DescriptionLabelChanged);
    mgr->ToolClick(nullptr, kApplyIdsId);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(objects[size_t(i)].GetHSecondaryID(), 0) << i;
        EXPECT_EQ(objects[size_t(i)].GetHPrimaryID() > 0, i < 2) << i;
    }
    if (!IsFake()) {
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting(none), before));
    }
}

TEST_P(IdentifiersTest, SearchSelectsAndZoomsAndRemovalAsksWithoutTheOldWarning)
{
    const IKrtObject x = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject ab = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    map->Idents.AssignID(x, "XY9", false);
    map->Idents.AssignID(ab, "ABC12", false);
    mgr->RefreshUITools();
    Type(Tool().SearchEdit(), "ab");
    ASSERT_EQ(Tool().List()->selectedItems().size(), 1);
    EXPECT_EQ(Tool().List()->selectedItems().front()->text().toStdString(), "ABC12");
    EXPECT_TRUE(ab.IsSelected());
    EXPECT_EQ(map->Command, 434) << "the selection is shown";

    const std::vector<int32_t> none;
    const std::string before = SavedSelecting(none);
    SelectItems({"ABC12"});
    MessageRecorder boxes(IDYES);
    ASSERT_TRUE(mgr->GetState(kRemoveIdsId));
    mgr->ToolClick(nullptr, kRemoveIdsId);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].find("cannot be undone"), std::string::npos);
    EXPECT_EQ(ab.PrimaryID(), "");
    EXPECT_EQ(x.PrimaryID(), "XY9");
    EXPECT_TRUE(Tool().List()->findItems("ABC12", Qt::MatchExactly).isEmpty());
    if (!IsFake()) {
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting(none), before));
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, IdentifiersTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
