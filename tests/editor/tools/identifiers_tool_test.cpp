// The Identifiers tab: identifier and description edits, check box states
// and search computed without widgets; identifiers given, labels shown,
// objects found and identifiers removed through the tab (offscreen), each
// change one undo step that Undo takes back byte for byte.
#include "tab_fixture.h"
#include "list_clicks.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/reg_link.h"
#include "editor/tools/identifiers_tool.h"
#include "tests/editor/tools/texts_beyond_ascii.h"

#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QImage>
#include <algorithm>
#include <functional>

#include <iterator>
#include <vector>

namespace {

TEST(IdentEdits, EditsStatesSearchAndTexts)
{
    const std::pair<std::string, std::string> ids[] = {
        {"_ABC", "ABC"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
        {"_ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
        {"A_B", "A_B"},
        // No private identifier left behind by a doubled "_".
        {"__B", "B"},
        {"___", ""},
        {"__ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
        // The document's Windows-1252: one byte a character, whatever its value.
        {"\xA3\xE9"
         "ABCDEFGHIJKLM",
         "\xA3\xE9"
         "ABCDEFGHIJ"},
        {"ABCDEFGHIJK\xA3XY", "ABCDEFGHIJK\xA3"},
        {"_ABCDEFGHIJ\x96\x80Z", "ABCDEFGHIJ\x96\x80"},
        {"", ""},
    };
    for (const auto &[typed, kept] : ids)
        EXPECT_EQ(TIdentEdits::Identifier(typed), kept) << typed;
    EXPECT_EQ(TIdentEdits::Description(std::string(40, 'd')), std::string(31, 'd'));
    EXPECT_EQ(TIdentEdits::Description("short"), "short");
    EXPECT_EQ(TIdentEdits::Description(std::string(30, 'd') + "\x92\x92"), std::string(30, 'd') + "\x92");

    EXPECT_EQ(TIdentEdits::CheckState({}), 0);
    EXPECT_EQ(TIdentEdits::CheckState({true, true}), 1);
    EXPECT_EQ(TIdentEdits::CheckState({false, false}), 0);
    EXPECT_EQ(TIdentEdits::CheckState({true, false, true}), 2);

    const std::vector<std::string> items = {"XY1", "ABC", "ab2"};
    EXPECT_EQ(TIdentEdits::Find(items, "ab"), 1);
    EXPECT_EQ(TIdentEdits::Find(items, "AB2"), 2);
    // Letters beyond ASCII in either case, each found only by its own
    // letter (the document's Windows-1252 texts).
    const std::vector<std::string> accented = {"\xC9TANG 1",
                                               "\xE9"
                                               "cole 2",
                                               "\xF1"
                                               "and\xFA 3"};
    EXPECT_EQ(TIdentEdits::Find(accented, "\xE9t"), 0);
    EXPECT_EQ(TIdentEdits::Find(accented, "\xC9"
                                          "CO"),
              1);
    EXPECT_EQ(TIdentEdits::Find(accented, "\xD1"), 2);
    EXPECT_EQ(TIdentEdits::Find(accented, "\xE0"), -1);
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

// A click on the list item already chosen shows its object again, in place
// of edits not applied, as a click on another item does.
TEST_P(IdentifiersTest, AClickOnTheChosenItemShowsItAgainInPlaceOfEditsNotApplied)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    a.PutPrimaryID("PLOT1");
    a.PutSecondaryID("Meadow");
    mgr->RefreshUITools();
    tab->show();
    ASSERT_EQ(Tool().List()->count(), 1);
    ClickListItem(Tool().List(), 0);
    ASSERT_EQ(Tool().IdEdit()->text().toStdString(), "PLOT1");
    Type(Tool().IdEdit(), "PLOT9");
    Type(Tool().DescriptionEdit(), "Pasture");
    ASSERT_TRUE(mgr->GetState(kApplyIdsId));
    ClickListItem(Tool().List(), 0);
    EXPECT_EQ(Tool().IdEdit()->text().toStdString(), "PLOT1");
    EXPECT_EQ(Tool().DescriptionEdit()->text().toStdString(), "Meadow");
    EXPECT_FALSE(mgr->GetState(kApplyIdsId)) << "nothing is pending";
    EXPECT_EQ(a.PrimaryID(), "PLOT1");
}

// One object selected on the map, a list item chosen and let go again: the
// edits open empty for the object on the map, and what is typed there goes
// to it, not to the item's object.
TEST_P(IdentifiersTest, AListItemLetGoLeavesTheEditsToTheObjectSelectedOnTheMap)
{
    const IKrtObject plot = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    plot.PutPrimaryID("PLOT1");
    const IKrtObject field = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    mgr->RefreshUITools();
    tab->show();
    Choose(field);
    ASSERT_EQ(Tool().List()->count(), 1);
    ClickListItem(Tool().List(), 0);
    ASSERT_EQ(Tool().IdEdit()->text().toStdString(), "PLOT1");
    ClickListItem(Tool().List(), 0, Qt::ControlModifier);
    ASSERT_TRUE(Tool().List()->selectedItems().isEmpty());
    ASSERT_FALSE(Tool().IdEdit()->isReadOnly());
    ASSERT_TRUE(Tool().IdEdit()->text().isEmpty());
    Type(Tool().IdEdit(), "FIELD2");
    EXPECT_TRUE(Tool().ShowId()->isChecked()) << "a new identifier's label shows, as preferred";
    mgr->ToolClick(nullptr, kApplyIdsId);
    EXPECT_EQ(field.PrimaryID(), "FIELD2");
    EXPECT_EQ(plot.PrimaryID(), "PLOT1");
}

TEST_P(IdentifiersTest, AnIdentifierIsGivenInOneStepAndATakenOneGetsAVariant)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject b = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    mgr->RefreshUITools();
    // Shut while nothing is chosen, the boxes show the button face; open to
    // typing they are white again.
    auto face = [](QLineEdit *e) { return ShownAt(e, e->width() - 6, e->height() / 2); };
    EXPECT_TRUE(Tool().IdEdit()->isReadOnly());
    EXPECT_EQ(face(Tool().IdEdit()), ButtonFace());
    Choose(a);
    EXPECT_FALSE(Tool().IdEdit()->isReadOnly());
    EXPECT_EQ(face(Tool().IdEdit()), QApplication::palette().color(QPalette::Base));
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

    // Typed again as it stands, the identifier changes nothing: no step,
    // no modified mark.
    map->SetModified(false);
    Choose(a);
    Type(Tool().IdEdit(), "PLOT7");
    const auto steps = [&] { return IsFake() ? 0 : map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t stepsBefore = steps();
    mgr->ToolClick(nullptr, kApplyIdsId);
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(steps(), stepsBefore);

    Choose(b);
    Type(Tool().IdEdit(), "PLOT7");
    MessageRecorder boxes;
    mgr->ToolClick(nullptr, kApplyIdsId);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], TIdentEdits::AlreadyExists("PLOT7", "PLOT7/1"));
    EXPECT_EQ(b.PrimaryID(), "PLOT7/1");
}

// The trace tells who asked for the selection to be shown again: the map,
// the list (a click on an item) or the tool itself (Cancel).
TEST_P(IdentifiersTest, ShowingTheSelectionTracesWhoAsked)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    a.PutPrimaryID("ASK1");
    mgr->RefreshUITools();
    const struct {
        const char *asker;
        std::function<void()> act;
    } cases[] = {
        {"TPMap", [&] { Choose(a); }},
        {"QListWidget", [&] { SelectItems({"ASK1"}); }},
        {"TIdentifiersTool", [&] { mgr->ToolClick(nullptr, kCancelIdsId); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asker);
        TraceLog log;
        c.act();
        const std::string line = std::string("TIdentifiersTool.SelectionChanged(") + c.asker + ")";
        EXPECT_TRUE(log.Has(line));
        for (const std::string &other : {"TPMap", "QListWidget", "TIdentifiersTool"})
            if (other != c.asker) {
                EXPECT_FALSE(log.Has("TIdentifiersTool.SelectionChanged(" + other + ")"));
            }
    }
}

TEST_P(IdentifiersTest, TextsKeepTheDocumentsWindowsCharacters)
{
    // The document's texts are Windows-1252: the tab shows them as their
    // characters, and what is typed (identifier, description, search)
    // reaches the document in the same bytes. The last identifier is as
    // long as one may be: it is cut by characters, not by the bytes of
    // another encoding.
    std::vector<TextBeyondAscii> cases(std::begin(kTextsBeyondAscii), std::end(kTextsBeyondAscii));
    cases.push_back({"ABCDEFGHIJK\xE9", "ABCDEFGHIJK\u00e9"});
    const IKrtObject other = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    map->Idents.AssignID(other, "ZZ", false);
    int32_t x = 2000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const QString shown = QString::fromUtf8(c.shown);
        const IKrtObject o = Poly({{x, 0}, {x + 1000, 0}, {x + 1000, 1000}}, false);
        x += 2000;
        mgr->RefreshUITools();
        Choose(o);
        Type(Tool().IdEdit(), c.shown);
        Type(Tool().DescriptionEdit(), std::string("Lower ") + c.shown);
        EXPECT_EQ(Tool().IdEdit()->text(), shown);
        mgr->ToolClick(nullptr, kApplyIdsId);
        EXPECT_EQ(o.PrimaryID(), c.stored);
        EXPECT_EQ(o.SecondaryID(), std::string("Lower ") + c.stored);
        EXPECT_EQ(Tool().List()->findItems(shown, Qt::MatchExactly).size(), 1);

        Choose(other);
        Type(Tool().SearchEdit(), c.shown);
        EXPECT_TRUE(o.IsSelected()) << "the typed search";
        EXPECT_FALSE(other.IsSelected());
        Choose(other);
        Tool().Search(c.stored);
        EXPECT_TRUE(o.IsSelected()) << "a search for the document's text";
    }
    // A letter beyond ASCII finds only items beginning with it ("\xE9" is
    // no item's first letter), and one that is not an ASCII letter counts
    // once towards the identifier's 12 characters.
    Choose(other);
    Tool().Search("\xE9");
    EXPECT_TRUE(other.IsSelected());
    Type(Tool().IdEdit(), "ABCDEFGHIJK\u00a3X");
    EXPECT_EQ(Tool().IdEdit()->text(), QString::fromUtf8("ABCDEFGHIJK\u00a3"));
    // A text stored by the document is shown as it stands.
    const IKrtObject given = Poly({{x, 0}, {x + 1000, 0}, {x + 1000, 1000}}, false);
    map->Idents.AssignID(given, "Cr\xE8me", false);
    map->Idents.SetDescription(given, "Upper \x96 meadow", false);
    mgr->RefreshUITools();
    Choose(given);
    SelectItems({"Cr\u00e8me"});
    EXPECT_EQ(Tool().IdEdit()->text(), QString::fromUtf8("Cr\u00e8me"));
    EXPECT_EQ(Tool().DescriptionEdit()->text(), QString::fromUtf8("Upper \u2013 meadow"));
}

// Labels shown for a batch and identifiers removed change the document:
// it is marked modified, so that closing it asks to save them.
TEST_P(IdentifiersTest, BatchLabelsAndRemovalMarkTheDocumentModified)
{
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    map->Idents.AssignID(a, "MOD1", false);
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    MessageRecorder answers(IDYES);
    const Step steps[] = {
        {"labels shown",
         [&] {
             Tool().ShowId()->click();
             mgr->ToolClick(nullptr, kApplyIdsId);
         }},
        {"identifiers removed", [&] { mgr->ToolClick(nullptr, kRemoveIdsId); }},
    };
    for (const Step &step : steps) {
        mgr->RefreshUITools();
        SelectItems({"MOD1"});
        map->SetModified(false);
        step.act();
        EXPECT_TRUE(map->IsModified()) << step.what;
    }
    EXPECT_EQ(a.PrimaryID(), "");
}

// The label boxes ticked back to the labels' own state, Apply changes
// nothing: no step, no modified mark. A label shown for real is a step, and
// so is a shown label made again in the tab's other size.
TEST_P(IdentifiersTest, LabelBoxesClickedBackToTheLabelsStateChangeNothing)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject b = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    map->Idents.AssignID(a, "SHOWN", true);
    map->Idents.AssignID(b, "HIDDEN", false);
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *item;
        int clicks;
        bool changes;
    } cases[] = {
        {"SHOWN", 2, false},
        {"HIDDEN", 2, false},
        {"HIDDEN", 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " clicked " + std::to_string(c.clicks));
        mgr->RefreshUITools();
        ASSERT_EQ(Tool().SizeEdit()->value(), map->GetTextFont(map->Idents.PrimaryLabel(a)).Size)
            << "the tab shows the labels' size";
        SelectItems({c.item});
        for (int i = 0; i < c.clicks; ++i)
            Tool().ShowId()->click();
        const int32_t before = steps();
        map->SetModified(false);
        mgr->ToolClick(nullptr, kApplyIdsId);
        EXPECT_EQ(map->IsModified(), c.changes);
        EXPECT_EQ(steps(), before + (c.changes ? 1 : 0));
    }
    EXPECT_GT(b.GetHPrimaryID(), 0) << "the last Apply showed the label";

    mgr->RefreshUITools();
    SelectItems({"SHOWN"});
    const int32_t size = Tool().SizeEdit()->value() + 6;
    Tool().SizeEdit()->setValue(size);
    Tool().ShowId()->click();
    Tool().ShowId()->click();
    const int32_t before = steps();
    map->SetModified(false);
    mgr->ToolClick(nullptr, kApplyIdsId);
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(steps(), before + 1);
    ASSERT_TRUE(map->Idents.PrimaryLabel(a));
    EXPECT_EQ(map->GetTextFont(map->Idents.PrimaryLabel(a)).Size, size) << "made again in the tab's size";
}

// A refresh indexes the document's identifiers and fills the list under
// the wait cursor, and puts the cursor back.
// The list sorts as a sorted list box does: by the letters, whatever their
// case, an accented letter among its base letter; by identifier or, when
// chosen, by description.
TEST_P(IdentifiersTest, TheListSortsByTheLettersWhateverTheirCaseAndAccents)
{
    const std::pair<const char *, const char *> objects[] = {{"b2", "zeta"},
                                                             {"\xC9"
                                                              "cole",
                                                              "Alpha"},
                                                             {"B1", "\xE9t\xE9"},
                                                             {"Ecu", "Beta"},
                                                             {"a3", "delta"}};
    int32_t x = 0;
    for (const auto &[id, description] : objects) {
        const IKrtObject o = Poly({{x, 0}, {x + 1000, 0}, {x + 1000, 1000}}, false);
        map->Idents.AssignID(o, id, false);
        map->Idents.SetDescription(o, description, false);
        x += 2000;
    }
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < Tool().List()->count(); ++i)
            texts.push_back(ToWindows1252(Tool().List()->item(i)->text()));
        return texts;
    };
    mgr->RefreshUITools();
    EXPECT_EQ(shown(), (std::vector<std::string>{"a3", "B1", "b2",
                                                 "\xC9"
                                                 "cole",
                                                 "Ecu"}));
    Tool().ByDescription()->click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha", "Beta", "delta", "\xE9t\xE9", "zeta"}));
}

TEST_P(IdentifiersTest, TheListIsFilledUnderTheWaitCursor)
{
    for (int i = 0; i < 3; ++i)
        map->Idents.AssignID(Poly({{i * 2000, 0}, {i * 2000 + 1000, 0}, {i * 2000 + 1000, 1000}}, false),
                             "W" + std::to_string(i), false);
    mgr->RefreshUITools();
    std::vector<bool> waiting;
    QObject::connect(Tool().List()->model(), &QAbstractItemModel::rowsInserted, Tool().List(),
                     [&] { waiting.push_back(WaitCursor::Showing()); });
    mgr->RefreshUITools();
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), true), 3);
    EXPECT_FALSE(WaitCursor::Showing());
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

// A "_" typed at the front of an identifier goes, and the caret stays at
// the front: the next character typed lands there, not after the first one.
TEST_P(IdentifiersTest, AnUnderscoreTypedAtTheFrontLeavesTheCaretThere)
{
    const IKrtObject field = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    mgr->RefreshUITools();
    tab->show();
    Choose(field);
    QLineEdit *edit = Tool().IdEdit();
    Type(edit, "AB");
    const auto typeAt = [edit](int caret, const char *text) {
        edit->setCursorPosition(caret);
        edit->insert(text);
        Q_EMIT edit->textEdited(edit->text());
    };
    const struct {
        int caret;
        const char *typed;
        const char *shown;
        int after;
    } steps[] = {{0, "_", "AB", 0}, {0, "C", "CAB", 1}, {1, "_", "C_AB", 2}, {0, "__", "C_AB", 0}};
    for (const auto &step : steps) {
        typeAt(step.caret, step.typed);
        EXPECT_EQ(edit->text().toStdString(), step.shown) << step.typed << " at " << step.caret;
        EXPECT_EQ(edit->cursorPosition(), step.after) << step.typed << " at " << step.caret;
    }
}

// After items of mixed label states greyed the boxes, an unidentified
// object selected on the map gets two-state boxes: ticking a box again after
// unticking it shows the label, and no click greys it.
TEST_P(IdentifiersTest, BoxesGreyedForListItemsAreTwoStateForTheNextObject)
{
    const IKrtObject shown = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject hidden = Poly({{3000, 0}, {4000, 0}, {4000, 1000}}, false);
    const IKrtObject field = Poly({{6000, 0}, {7000, 0}, {7000, 1000}}, false);
    map->Idents.AssignID(shown, "AB0", true);
    map->Idents.AssignID(hidden, "AB1", false);
    map->Idents.SetDescription(shown, "Shown", true);
    mgr->RefreshUITools();
    tab->show();
    SelectItems({"AB0", "AB1"});
    ASSERT_EQ(Tool().ShowId()->checkState(), Qt::PartiallyChecked);
    ASSERT_EQ(Tool().ShowDescription()->checkState(), Qt::PartiallyChecked);
    Choose(field);
    ASSERT_TRUE(Tool().List()->selectedItems().isEmpty());
    EXPECT_EQ(Tool().ShowId()->checkState(), Qt::Unchecked);
    Type(Tool().IdEdit(), "F1");
    ASSERT_TRUE(Tool().ShowId()->isChecked()) << "a new identifier's label shows, as preferred";
    const struct {
        QCheckBox *box;
        std::vector<Qt::CheckState> clicks;
    } cases[] = {{Tool().ShowId(), {Qt::Unchecked, Qt::Checked, Qt::Unchecked}},
                 {Tool().ShowDescription(), {Qt::Checked, Qt::Unchecked, Qt::Checked}}};
    for (const auto &c : cases)
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            c.box->click();
            EXPECT_EQ(c.box->checkState(), c.clicks[i]) << c.box->text().toStdString() << " click " << i;
        }
    Tool().ShowId()->click();
    ASSERT_EQ(Tool().ShowId()->checkState(), Qt::Checked);
    mgr->ToolClick(nullptr, kApplyIdsId);
    EXPECT_EQ(field.PrimaryID(), "F1");
    EXPECT_GT(field.GetHPrimaryID(), 0) << "the ticked box shows the label";
    EXPECT_GT(shown.GetHPrimaryID(), 0);
    EXPECT_LE(hidden.GetHPrimaryID(), 0);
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

// The list follows the document through Redo as through Undo: an object
// whose deletion is done again leaves the list, so that no item names an
// object the user has discarded (its removal would make an empty step).
TEST_P(IdentifiersTest, RedoBringsTheListUpToDate)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    const IKrtObject gone = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject kept = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    map->Idents.AssignID(gone, "GONE1", false);
    map->Idents.AssignID(kept, "KEPT1", false);
    mgr->RefreshUITools();
    ASSERT_EQ(Tool().List()->count(), 2);
    const auto listed = [&](const char *text) {
        return !Tool().List()->findItems(text, Qt::MatchExactly).isEmpty();
    };
    Choose(gone);
    mgr->ToolClick(nullptr, 185); // Delete
    EXPECT_FALSE(listed("GONE1"));
    Undo();
    EXPECT_TRUE(listed("GONE1"));
    mgr->ToolClick(nullptr, 51); // Redo
    EXPECT_FALSE(listed("GONE1")) << "the deletion done again";
    EXPECT_TRUE(listed("KEPT1"));

    // An object another tool deleted (in its own step, which the list does
    // not hear of) is passed over by Remove IDs: no step, no modified mark.
    Undo();
    ASSERT_TRUE(listed("GONE1"));
    InUndoStep(*map, 6, [&] { map->DeleteObject(gone); });
    SelectItems({"GONE1"});
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const int32_t before = steps();
    map->SetModified(false);
    MessageRecorder answers(IDYES);
    mgr->ToolClick(nullptr, kRemoveIdsId);
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(kept.PrimaryID(), "KEPT1");
}

TEST_P(IdentifiersTest, TheLabelFontIsStoredForNewLabelsLoadedFromTheListAndSetOnSelectedLabels)
{
    // Three screen fonts other than the tab's first choice.
    QComboBox *combo = Tool().FontCombo();
    QStringList faces;
    for (int i = 0; i < combo->count() && faces.size() < 3; ++i)
        if (i != combo->currentIndex() && !combo->itemText(i).contains('['))
            faces << combo->itemText(i);
    ASSERT_EQ(faces.size(), 3);
    const IKrtObject a = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const IKrtObject b = Poly({{5000, 0}, {6000, 0}, {6000, 1000}}, false);
    mgr->RefreshUITools();

    // Apply stores the tab's font as the default of the labels made next.
    const QString chosen = faces[0];
    combo->setCurrentText(chosen);
    Tool().SizeEdit()->setValue(14);
    Choose(a);
    Type(Tool().IdEdit(), "FONTA");
    Tool().ShowId()->setChecked(true);
    mgr->ToolClick(nullptr, kApplyIdsId);
    const TRegLink text(HKEY_CURRENT_USER, "\\Software\\KRT\\GORM 8.0\\Text");
    std::string face;
    int32_t size = 0;
    EXPECT_TRUE(text.ReadString("FaceName", face, ""));
    EXPECT_TRUE(text.ReadInteger("Size", size, 0));
    EXPECT_EQ(face, chosen.toStdString());
    EXPECT_EQ(size, 14);
    const IKrtObject labelA = map->GetIdentifierTexts(a).first;
    ASSERT_TRUE(labelA);
    if (!IsFake()) {
        EXPECT_EQ(map->GetTextFont(labelA).Name, chosen.toStdString()) << "the new label took it";
    }

    // Refresh loads the font of the labels of the middle item's object:
    // with two items, the second ("FONTB"), whose only label is its
    // description's.
    map->Idents.AssignID(b, "FONTB", false);
    map->Idents.SetDescription(b, "Shown", true);
    const IKrtObject labelB = map->GetIdentifierTexts(b).second;
    ASSERT_TRUE(labelB);
    const QString other = faces[1];
    const IKrtText tb = labelB.Text();
    tb.PutFont(IStdFont::Of(other.toStdString(), 9));
    tb.PutSize(9);
    labelB.PutText(tb);
    ASSERT_EQ(map->GetTextFont(labelB).Name, other.toStdString());
    const int loadedSize = map->GetTextFont(labelB).Size;
    mgr->RefreshUITools();
    ASSERT_EQ(Tool().List()->count(), 2);
    EXPECT_EQ(combo->currentText(), other);
    EXPECT_EQ(Tool().SizeEdit()->value(), loadedSize);
    EXPECT_EQ(map->GetTextFont(labelB).Name, other.toStdString()) << "loading changes no label";

    // With the label selected, the size edit sets its size and the combo
    // its face, each in one step that Undo takes back.
    const std::vector<int32_t> selected = {labelA.hObject()};
    // The engine sizes a new label's rectangle otherwise than the control
    // sizes a text assigned to it: the comparison starts from the label
    // assigned back once as it is.
    labelA.PutText(labelA.Text());
    const std::string before = SavedSelecting(selected);
    DeselectAll();
    Select(labelA);
    Tool().SizeEdit()->setValue(8);
    EXPECT_EQ(labelA.Text().Size(), 8);
    EXPECT_EQ(map->GetTextFont(labelA).Name, chosen.toStdString()) << "the size leaves the face";
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 15);
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
        DeselectAll();
        Select(labelA);
    }
    const int32_t sizeBefore = labelA.Text().Size();
    combo->setCurrentText(faces[2]);
    EXPECT_EQ(map->GetTextFont(labelA).Name, faces[2].toStdString());
    EXPECT_EQ(labelA.Text().Size(), sizeBefore) << "the face leaves the size";
    EXPECT_NE(map->GetTextFont(labelB).Name, chosen.toStdString()) << "an unselected label stays";
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 15);
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
    }

    // A face named beyond ASCII goes into the document in its Windows-1252
    // letters and is found again in the list from them.
    const QString accented = QString::fromUtf8("Caf\u00e9 Sans");
    combo->addItem(accented);
    DeselectAll();
    Select(labelA);
    combo->setCurrentText(accented);
    EXPECT_EQ(map->GetTextFont(labelA).Name, "Caf\xE9 Sans");
    combo->setCurrentText(faces[0]);
    DeselectAll();
    mgr->RefreshUITools();
    const IKrtText tb2 = labelB.Text();
    tb2.PutFont(IStdFont::Of("Caf\xE9 Sans", 9));
    labelB.PutText(tb2);
    mgr->RefreshUITools();
    EXPECT_EQ(combo->currentText(), accented);
}

TEST_P(IdentifiersTest, TheListShowsAlternateRowsInGreenSelectedOnesInBlueAndBothTexts)
{
    for (int i = 0; i < 4; ++i) {
        const IKrtObject o = Poly({{i * 3000, 0}, {i * 3000 + 1000, 0}, {i * 3000 + 1000, 1000}}, false);
        map->Idents.AssignID(o, "ID" + std::to_string(i), false);
        map->Idents.SetDescription(o, "Desc " + std::to_string(i), false);
    }
    mgr->RefreshUITools();
    QListWidget *list = Tool().List();
    ASSERT_EQ(list->count(), 4);
    SelectItems({"ID2"});
    // The tab on the (offscreen) screen, so that the list lays its items out.
    tab->show();
    list->doItemsLayout();
    const QImage shot = list->viewport()->grab().toImage();
    const QColor window = list->palette().color(QPalette::Base);
    const QColor expected[] = {window, QColor(224, 255, 224), QColor(96, 96, 255), QColor(224, 255, 224)};
    for (int row = 0; row < 4; ++row) {
        const QRect r = list->visualItemRect(list->item(row));
        // The far right of the row holds no text.
        const QPoint at(r.right() - 2, r.center().y());
        EXPECT_EQ(shot.pixelColor(at).rgb(), expected[row].rgb()) << "row " << row;
        // Some text is drawn at the left edge and 80 pixels further.
        for (const int x : {r.left() + 4, r.left() + 84}) {
            int differing = 0;
            for (int dx = 0; dx < 30; ++dx)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    differing += shot.pixelColor(x + dx, y).rgb() != expected[row].rgb();
            EXPECT_GT(differing, 3) << "row " << row << " at " << x;
        }
    }
}

TEST_P(IdentifiersTest, TheListFollowsTheTabsSize)
{
    const QWidget *list = Tool().List();
    const int top = list->y(), left = list->x();
    tab->show();
    for (const QSize size : {QSize(300, 900), QSize(240, 500), QSize(260, top + 20)}) {
        tab->resize(size);
        EXPECT_EQ(list->geometry(), QRect(left, top, size.width() - left, size.height() - top - 8))
            << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, IdentifiersTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
