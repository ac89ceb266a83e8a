// The Text tab's values and how they go to and from text objects, the tab
// itself (built offscreen) placing, editing and relocating texts, and the
// lining up of texts on one easting.
#include "tab_fixture.h"

#include "editor/tools/text_tools.h"
#include "platform/colour_dialog.h"
#include "tests/support/map_groups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>

namespace {

TEST(TextSettings, AnglesAndEscapementsConvertBothWays)
{
    const std::pair<int32_t, int32_t> toEscapement[] = {{90, 0},     {0, 900},  {360, 900}, {180, 2700},
                                                        {270, 1800}, {30, 600}, {120, 3300}};
    for (auto [angle, escapement] : toEscapement)
        EXPECT_EQ(TTextSettings::EscapementOfAngle(angle), escapement) << angle;
    const std::pair<int32_t, int32_t> toAngle[] = {{2700, 180}, {0, 90},     {900, 0},     {1800, 270},
                                                   {3599, 91},  {-900, 180}, {-1, 90},     {3600, 90},
                                                   {4500, 0},   {36000, 90}, {-35990, 89}, {5400, 270}};
    for (auto [escapement, angle] : toAngle) {
        const int32_t shown = TTextSettings::AngleOfEscapement(escapement);
        EXPECT_EQ(shown, angle) << escapement;
        EXPECT_GE(shown, 0);
        EXPECT_LE(shown, 359);
    }
}

TEST(TextSettings, ContentStyleAndPosition)
{
    TTextSettings s;
    s.Lines = {"A", "B"};
    EXPECT_EQ(s.Content(), "A\nB");
    EXPECT_EQ(TTextSettings::SplitContent("A\r\nB\nC"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(TTextSettings::SplitContent(""), std::vector<std::string>{""});
    EXPECT_EQ(TTextSettings::TrimEnd("A\nB \t\r\n\n"), "A\nB");
    EXPECT_EQ(TTextSettings::TrimEnd(" \n"), "");

    const struct {
        const char *easting, *northing;
        bool valid;
        int32_t x, y;
    } positions[] = {
        {"12.34", "-5", true, 1234, -500}, {" 0.5 ", "7", true, 50, 700},  {"-", "1", false, 0, 0},
        {".", "1", false, 0, 0},           {"2,5", "1", false, 0, 0},      {"1", "", false, 0, 0},
        {"1e3", "1", false, 0, 0},         {"30000000", "0", false, 0, 0},
    };
    for (const auto &c : positions) {
        s.Easting = c.easting;
        s.Northing = c.northing;
        const auto p = s.Position();
        EXPECT_EQ(p.has_value(), c.valid) << c.easting << " " << c.northing;
        if (p && c.valid) {
            EXPECT_EQ(p->first, c.x);
            EXPECT_EQ(p->second, c.y);
        }
    }
}

class TextTest : public TabTest<TTextTool, kTextToolId> {
protected:
    void TearDown() override
    {
        SetColourDialogHook({});
        TabTest::TearDown();
    }
    TTextTool &Tool() { return TheTool(); }
    void Click(uint8_t id)
    {
        TToolBtn *b = Tool().TabButton(id);
        ASSERT_NE(b, nullptr) << int(id);
        if (b->isCheckable())
            b->setChecked(!b->isChecked() || (id >= 80 && id <= 85));
        mgr->ToolClick(b, id);
    }
    // A text with settings unlike the tab's, made whole before it is added
    // so that the map's bounds hold it from the start.
    IKrtObject Label(const std::string &content, int32_t x, int32_t y)
    {
        const IKrtText t = IKrtText::New();
        t.PutText(content);
        const IKrtPoint p = IKrtPoint::New();
        p.Putx(x);
        p.Puty(y);
        t.PutPosition(p);
        t.PutFont(IStdFont::Of("Arial", 20));
        t.PutSize(20);
        t.PutLockTo(0);
        t.PutHorizontalAlignment(2);
        t.PutVerticalAlignment(4);
        t.PutColor(0x0000FF);
        return map->AddText(t, IKrtObject());
    }
};

TEST_P(TextTest, AClickPlacesTheMemosTextThereAndNoLineStarts)
{
    Tool().Memo()->setPlainText("A\nB");
    EXPECT_TRUE(mgr->GetState(kAddTextId));
    Tool().Memo()->clear();
    EXPECT_FALSE(mgr->GetState(kAddTextId)) << "nothing to place";
    Tool().Memo()->setPlainText("A\nB");
    Tool().AngleBox()->setValue(0);
    Click(kAddTextId);
    EXPECT_TRUE(Tool().Active());
    EXPECT_TRUE(Tool().TabButton(kAddTextId)->Latched());
    const size_t lines = OfType(*map, otPolyline).size();
    map->MouseEvent(1234, -567, 513, 0);
    map->MouseEvent(1234, -567, 514, 0);
    EXPECT_FALSE(Tool().Active()) << "one text per click of the button";
    EXPECT_FALSE(Tool().TabButton(kAddTextId)->Latched());
    const std::vector<IKrtObject> texts = OfType(*map, otText);
    ASSERT_EQ(texts.size(), 1u);
    const IKrtText t = texts[0].Text();
    EXPECT_EQ(t.Text(), "A\nB");
    EXPECT_EQ(t.Position().x(), 1234);
    EXPECT_EQ(t.Position().y(), -567);
    EXPECT_EQ(t.Escapement(), 900);
    EXPECT_EQ(t.HorizontalAlignment(), 1);
    EXPECT_EQ(t.VerticalAlignment(), 1);
    EXPECT_EQ(OfType(*map, otPolyline).size(), lines) << "no polyline was drawn";
    map->MouseEvent(0, 0, 513, 0);
    EXPECT_EQ(OfType(*map, otText).size(), 1u) << "the next click places nothing";
}

// While "Add Text to Map ..." waits for its click, the tab's own buttons
// keep it waiting and down, and placing the text lets it up; another tool's
// button disarms the tool and lets it up too.
TEST_P(TextTest, AddTextStaysDownExactlyWhileItWaits)
{
    Tool().Memo()->setPlainText("A");
    Click(kAddTextId);
    Click(kBoldId);
    EXPECT_TRUE(Tool().Active());
    EXPECT_TRUE(Tool().TabButton(kAddTextId)->Latched());
    map->MouseEvent(100, 100, 513, 0);
    map->MouseEvent(100, 100, 514, 0);
    EXPECT_FALSE(Tool().Active());
    EXPECT_FALSE(Tool().TabButton(kAddTextId)->Latched());
    const size_t texts = OfType(*map, otText).size();

    Click(kAddTextId);
    ASSERT_TRUE(Tool().Active());
    ASSERT_TRUE(Tool().TabButton(kAddTextId)->Latched());
    // The title box's Delete Template, which the text tool sees first.
    mgr->ToolClick(nullptr, 102);
    EXPECT_FALSE(Tool().Active());
    EXPECT_FALSE(Tool().TabButton(kAddTextId)->Latched());
    map->MouseEvent(200, 200, 513, 0);
    map->MouseEvent(200, 200, 514, 0);
    EXPECT_EQ(OfType(*map, otText).size(), texts) << "a disarmed tool places nothing";
}

// A right click on the map lets "Add Text to Map ..." up and ends its wait,
// as another command chosen meanwhile (a map tool) does: the next left
// click places no text.
TEST_P(TextTest, ARightClickOrAnotherCommandEndsTheWaitForThePlacingClick)
{
    Tool().Memo()->setPlainText("A");
    const struct {
        const char *what;
        std::function<void()> end;
    } cases[] = {
        {"a right click", [&] { map->MouseEvent(300, 300, 516, 0); }},
        {"the polygon command", [&] { mgr->ToolClick(nullptr, 170); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Click(kAddTextId);
        ASSERT_TRUE(Tool().Active()) << "the drawing cursor's command does not end the wait";
        c.end();
        EXPECT_FALSE(Tool().Active());
        EXPECT_FALSE(Tool().TabButton(kAddTextId)->Latched());
        const size_t texts = OfType(*map, otText).size();
        map->MouseEvent(200, 200, 513, 0);
        map->MouseEvent(200, 200, 514, 0);
        EXPECT_EQ(OfType(*map, otText).size(), texts) << "no text placed";
    }
    // Armed again, the click places the text.
    Click(kAddTextId);
    map->MouseEvent(400, 400, 513, 0);
    EXPECT_EQ(OfType(*map, otText).size(), 1u);
}

// Another document made current while "Add Text to Map ..." waits ends the
// wait: the button comes up, the first document gets its Deselect command
// back in place of the drawing command, and a click in either places no
// text.
TEST_P(TextTest, AnotherDocumentEndsTheWaitForThePlacingClick)
{
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    Tool().Memo()->setPlainText("A");
    Click(kAddTextId);
    ASSERT_TRUE(Tool().Active());
    ASSERT_EQ(map->Command, ToolIdToCommand(169)) << "the drawing command, for the cursor";
    mgr->SetMap(&other);
    EXPECT_FALSE(Tool().Active());
    EXPECT_FALSE(Tool().TabButton(kAddTextId)->Latched());
    EXPECT_EQ(map->Command, ToolIdToCommand(223)) << "the first document's Deselect back";
    other.MouseEvent(200, 200, 513, 0);
    EXPECT_TRUE(OfType(other, otText).empty()) << "a text placed in the other document";
    mgr->SetMap(map.get());
    map->MouseEvent(200, 200, 513, 0);
    EXPECT_TRUE(OfType(*map, otText).empty()) << "a text placed in the first document";
}

TEST_P(TextTest, ASelectedTextFillsTheTabAndItsEditsAreStoredWithLineFeeds)
{
    const IKrtObject label = Label("First", 1000, 2000);
    const IKrtText t = label.Text();
    t.PutEscapement(2700);
    label.PutText(t);
    Select(label);
    map->SelectionChanged(1);
    EXPECT_EQ(Tool().Memo()->toPlainText().toStdString(), "First");
    EXPECT_EQ(Tool().AngleBox()->value(), 180);
    EXPECT_EQ(Tool().EastingBox()->text().toStdString(), "10.00");
    EXPECT_EQ(Tool().NorthingBox()->text().toStdString(), "20.00");
    EXPECT_EQ(Tool().SizeBox()->value(), 20);
    EXPECT_TRUE(Tool().TabButton(82)->isChecked());
    EXPECT_TRUE(Tool().TabButton(85)->isChecked());

    Tool().Memo()->setPlainText("One\nTwo  \n\n");
    const IKrtText after = OfType(*map, otText)[0].Text();
    EXPECT_EQ(after.Text(), "One\nTwo") << "LF only, trailing blanks and breaks gone";
    EXPECT_EQ(after.Size(), 20);
    EXPECT_EQ(map->NextUndoCode, 4);

    DeselectAll();
    map->SelectionChanged(0);
    EXPECT_TRUE(Tool().Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(Tool().EastingBox()->text().isEmpty());
}

// A selected symbol (one character of the symbol font) is not shown in the
// content box, which stays empty: a style, alignment or colour given to it
// keeps its character, where the empty box's text would have wiped it.
TEST_P(TextTest, ASymbolKeepsItsCharacterWhenTheTabChangesIt)
{
    const IKrtText t = IKrtText::New();
    t.PutText("J");
    const IKrtPoint p = IKrtPoint::New();
    p.Putx(1000);
    p.Puty(2000);
    t.PutPosition(p);
    t.PutFont(IStdFont::Of("Wingdings", 20));
    t.PutSize(20);
    const IKrtObject symbol = map->AddText(t, IKrtObject());
    ASSERT_TRUE(map->IsSymbolText(symbol));
    Select(symbol);
    map->SelectionChanged(1);
    ASSERT_TRUE(Tool().Memo()->toPlainText().isEmpty()) << "a symbol is not loaded into the tab";
    for (const uint8_t id : {uint8_t(80), uint8_t(kBoldId), uint8_t(83)}) {
        Click(id);
        EXPECT_EQ(OfType(*map, otText)[0].Text().Text(), "J") << int(id);
    }
    EXPECT_EQ(OfType(*map, otText)[0].Text().HorizontalAlignment(), 0) << "the alignment still given";
}

TEST_P(TextTest, ChangingOnlyTheColourKeepsSizeLockAndAlignment)
{
    const IKrtObject label = Label("Keep", 0, 0);
    Select(label);
    map->SelectionChanged(1);
    struct Case {
        std::optional<int32_t> answer;
        int32_t colour;
    };
    const Case cases[] = {{0x00FF00, 0x00FF00}, {std::nullopt, 0x00FF00}, {0x123456, 0x123456}};
    // The dialog opens with the box's colour, and the custom colours the
    // user left in it come back at the next opening, a cancelled one too.
    int32_t boxColour = OfType(*map, otText)[0].Text().Color();
    std::optional<COLORREF> leftCustom;
    COLORREF nextCustom = 0x010203;
    for (const Case &c : cases) {
        int asked = 0;
        SetColourDialogHook([&](ColourDialogRequest &request) -> std::optional<COLORREF> {
            ++asked;
            EXPECT_EQ(request.initial, COLORREF(boxColour));
            if (leftCustom) {
                EXPECT_EQ(request.custom[5], *leftCustom);
            }
            request.custom[5] = nextCustom;
            leftCustom = nextCustom;
            nextCustom += 0x010101;
            if (!c.answer)
                return std::nullopt;
            return COLORREF(*c.answer);
        });
        Tool().ColourClick();
        EXPECT_EQ(asked, 1);
        const IKrtText t = OfType(*map, otText)[0].Text();
        EXPECT_EQ(t.Color(), c.colour);
        boxColour = t.Color();
        EXPECT_EQ(t.Size(), 20);
        EXPECT_EQ(t.LockTo(), 0);
        EXPECT_EQ(t.HorizontalAlignment(), 2);
        EXPECT_EQ(t.VerticalAlignment(), 4);
        EXPECT_EQ(t.Text(), "Keep");
    }
}

// The colour dialog cancelled leaves the selected texts, the undo list and
// the modified mark as they were, whatever colour the box shows; chosen, its
// colour goes to every selected text in one step.
TEST_P(TextTest, ACancelledColourDialogLeavesTheSelectedTextsAlone)
{
    const IKrtObject a = Label("Alpha", 0, 0);
    const IKrtObject b = Label("Beta", 500, 0);
    const IKrtText bt = b.Text();
    bt.PutColor(0x00FF00);
    b.PutText(bt);
    // One text loaded puts its colour in the box; then both are selected.
    Select(a);
    map->SelectionChanged(1);
    Select(b);
    map->SelectionChanged(2);
    struct Case {
        const char *what;
        std::optional<int32_t> answer;
        int32_t a, b;
        bool changes;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, 0x0000FF, 0x00FF00, false},
        {"chosen", 0x123456, 0x123456, 0x123456, true},
        {"cancelled after a choice", std::nullopt, 0x123456, 0x123456, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetColourDialogHook([&](ColourDialogRequest &) -> std::optional<COLORREF> {
            if (!c.answer)
                return std::nullopt;
            return COLORREF(*c.answer);
        });
        const std::string before = SavedBytes();
        map->SetModified(false);
        map->NextUndoCode = 0;
        Tool().ColourClick();
        EXPECT_EQ(a.Text().Color(), c.a);
        EXPECT_EQ(b.Text().Color(), c.b);
        EXPECT_EQ(map->IsModified(), c.changes);
        EXPECT_EQ(map->NextUndoCode, c.changes ? 4 : 0) << "one step \"Draw Text\" or none";
        if (!c.changes)
            EXPECT_TRUE(SameBytes(SavedBytes(), before));
        EXPECT_EQ(a.Text().Text(), "Alpha");
        EXPECT_EQ(b.Text().Text(), "Beta");
    }
}

TEST_P(TextTest, TwoSelectedTextsKeepTheirContentButTakeStyleAndAlignment)
{
    const IKrtObject a = Label("Alpha", 0, 0);
    const IKrtObject b = Label("Beta", 500, 0);
    Select(a);
    Select(b);
    map->SelectionChanged(2);
    Tool().Memo()->setPlainText("Gamma");
    Click(80);
    Click(kBoldId);
    std::multiset<std::string> contents;
    for (const IKrtObject &o : OfType(*map, otText)) {
        const IKrtText t = o.Text();
        contents.insert(t.Text());
        EXPECT_EQ(t.HorizontalAlignment(), 0);
        if (!IsFake()) { // the fake's texts keep no font style
            EXPECT_TRUE(t.Font().Bold());
        }
        EXPECT_EQ(t.Size(), 20);
    }
    EXPECT_EQ(contents, (std::multiset<std::string>{"Alpha", "Beta"}));
}

// A group chosen as a whole stands for its texts at every depth: they take
// the tab's style and are lined up, each keeping its content and its group.
TEST_P(TextTest, TheTextsOfAGroupChosenAsAWholeTakeStyleAndLineUpInTheirGroups)
{
    const IKrtObject a = Label("Alpha", 1000, 0);
    const IKrtObject b = Label("Beta", 1500, 300);
    const IKrtObject c = Label("Gamma", 700, 600);
    const IKrtObject line = Poly({{0, 0}, {100, 0}}, true);
    const IKrtObject inner = AddNamedGroup(*map, "Inner", {b, c});
    const IKrtObject outer = AddNamedGroup(*map, "Outer", {a, inner, line});
    ASSERT_TRUE(inner && outer);
    DeselectAll();
    Select(outer);
    map->SelectionChanged(1);
    Tool().Memo()->setPlainText("Other");
    Click(80);
    EXPECT_TRUE(mgr->GetState(kJustifyTextId));
    EXPECT_TRUE(mgr->ToolClick(nullptr, kJustifyTextId));
    std::multiset<std::string> contents;
    for (const IKrtObject &o : {a, b, c}) {
        const IKrtText t = o.Text();
        contents.insert(t.Text());
        EXPECT_EQ(t.HorizontalAlignment(), 0) << t.Text();
        EXPECT_EQ(t.Position().x(), 700) << t.Text();
    }
    EXPECT_EQ(contents, (std::multiset<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(a.hGroup(), outer.hObject());
    EXPECT_EQ(b.hGroup(), inner.hObject());
    EXPECT_EQ(c.hGroup(), inner.hObject());
    EXPECT_EQ(inner.hGroup(), outer.hObject());
    EXPECT_EQ(line.hGroup(), outer.hObject());

    // The one text of a group chosen as a whole takes the style, but not
    // the content box, which shows no text then.
    const IKrtObject solo = Label("Solo", 0, 2000);
    const IKrtObject alone = AddNamedGroup(*map, "Alone", {solo});
    DeselectAll();
    Select(alone);
    map->SelectionChanged(1);
    EXPECT_FALSE(mgr->GetState(kJustifyTextId)) << "one text is lined up already";
    Tool().Memo()->setPlainText("Other");
    Click(81);
    EXPECT_EQ(solo.Text().Text(), "Solo");
    EXPECT_EQ(solo.Text().HorizontalAlignment(), 1);
}

TEST_P(TextTest, RelocateMovesOnlyTheFirstTextAndKeepsItsIdentifiersAndGroup)
{
    const IKrtObject label = Label("Here", 1000, 1000);
    const IKrtObject other = Poly({{0, 0}, {100, 100}}, true);
    label.PutPrimaryID("T1");
    label.PutSecondaryID("Name");
    const IKrtObject group = AddNamedGroup(*map, "Signs", {label});
    Select(label);
    map->SelectionChanged(1);
    Select(other);
    const std::vector<int32_t> selected = SelectedHandles();
    const std::string before = SavedSelecting(selected);

    for (const char *bad : {"-", ".", "2,5", ""}) {
        Tool().EastingBox()->setText(bad);
        Tool().NorthingBox()->setText("12");
        EXPECT_FALSE(mgr->GetState(kRelocateTextId)) << bad;
    }
    Tool().EastingBox()->setText("25.5");
    Tool().NorthingBox()->setText("-3");
    ASSERT_TRUE(mgr->GetState(kRelocateTextId));
    mgr->ToolClick(Tool().TabButton(kRelocateTextId), kRelocateTextId);

    EXPECT_EQ(map->NextUndoCode, 17);
    const IKrtObject moved = map->FindObject("T1");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.Text().Position().x(), 2550);
    EXPECT_EQ(moved.Text().Position().y(), -300);
    EXPECT_EQ(moved.SecondaryID(), "Name");
    EXPECT_EQ(moved.hGroup(), group.hObject());
    EXPECT_EQ(OfType(*map, otText).size(), 1u);
    EXPECT_EQ(OfType(*map, otPolyline).size(), 1u) << "the rest of the selection stays";
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
}

// An identifier label selected alone and relocated moves to the typed
// position and stays its object's label, where a copy of it was a plain
// text and the object lost its label; Undo puts it back.
TEST_P(TextTest, ARelocatedIdentifierLabelStaysItsObjectsLabel)
{
    const IKrtObject line = Poly({{0, 0}, {10000, 0}}, true);
    map->Idents.AssignID(line, "L1", true);
    const IKrtObject label = map->Idents.PrimaryLabel(line);
    ASSERT_TRUE(label);
    const IKrtPoint was = label.Text().Position();
    const std::pair<int32_t, int32_t> before(was.x(), was.y());
    Select(label);
    map->SelectionChanged(1);
    Tool().EastingBox()->setText("25.5");
    Tool().NorthingBox()->setText("-3");
    ASSERT_TRUE(mgr->GetState(kRelocateTextId));
    mgr->ToolClick(Tool().TabButton(kRelocateTextId), kRelocateTextId);
    const IKrtObject moved = map->Idents.PrimaryLabel(line);
    ASSERT_TRUE(moved) << "the line lost its label";
    EXPECT_TRUE(moved.Text().IsDerivedFromID());
    EXPECT_EQ(moved.Text().Position().x(), 2550);
    EXPECT_EQ(moved.Text().Position().y(), -300);
    EXPECT_EQ(OfType(*map, otText).size(), 1u) << "no plain copy beside it";
    if (IsFake())
        return;
    EXPECT_EQ(map->NextUndoCode, 17);
    Undo();
    const IKrtObject back = map->Idents.PrimaryLabel(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::make_pair(back.Text().Position().x(), back.Text().Position().y()), before);
}

// Relocating a text from one end of the coordinates to the other is a shift
// wider than 32 bits: the text, a plain one or an identifier label, arrives
// at the typed position.
TEST_P(TextTest, RelocateAcrossTheWholeRangeArrivesAtTheTypedPosition)
{
    struct Case {
        const char *what;
        bool label;
        int32_t x, y;                   // where the text stands
        const char *easting, *northing; // where it goes, in hundredths
        int32_t toX, toY;
    };
    const Case cases[] = {
        {"a text, left to right", false, -2000000000, 0, "20000000", "0", 2000000000, 0},
        {"a text, top to bottom", false, 0, 2000000000, "0", "-20000000", 0, -2000000000},
        {"a label, right to left", true, 2000000000, 0, "-20000000", "0", -2000000000, 0},
        {"a label, bottom to top", true, 0, -2000000000, "0", "20000000", 0, 2000000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const IKrtObject &o : OfType(*map, otText))
            map->DeleteObject(o);
        for (const IKrtObject &o : OfType(*map, otPolyline))
            map->DeleteObject(o);
        IKrtObject line;
        IKrtObject text;
        if (c.label) {
            line = Poly({{c.x, c.y}, {c.x + 100, c.y}}, true);
            map->Idents.AssignID(line, "L1", true);
            text = map->Idents.PrimaryLabel(line);
            ASSERT_TRUE(text);
        } else {
            text = Label("Far", c.x, c.y);
            text.PutPrimaryID("T1");
        }
        const IKrtPoint was = text.Text().Position();
        ASSERT_GT(std::abs(int64_t(c.toX) - was.x()) + std::abs(int64_t(c.toY) - was.y()), int64_t(INT32_MAX))
            << "the way is wider than 32 bits";
        DeselectAll();
        Select(text);
        map->SelectionChanged(1);
        Tool().EastingBox()->setText(c.easting);
        Tool().NorthingBox()->setText(c.northing);
        ASSERT_TRUE(mgr->GetState(kRelocateTextId));
        mgr->ToolClick(Tool().TabButton(kRelocateTextId), kRelocateTextId);
        const IKrtObject moved = c.label ? map->Idents.PrimaryLabel(line) : map->FindObject("T1");
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved.Text().Position().x(), c.toX);
        EXPECT_EQ(moved.Text().Position().y(), c.toY);
    }
}

TEST_P(TextTest, JustifyLinesTheTextsUpOnTheSmallestEasting)
{
    Select(Label("a", 1000, 0));
    Select(Label("b", 1500, 300));
    Select(Label("c", 900, 600));
    EXPECT_TRUE(mgr->GetState(kJustifyTextId));
    const std::vector<int32_t> selected = SelectedHandles();
    const std::string before = SavedSelecting(selected);
    EXPECT_TRUE(mgr->ToolClick(nullptr, kJustifyTextId));
    std::multiset<std::pair<int32_t, int32_t>> at;
    for (const IKrtObject &o : OfType(*map, otText))
        at.emplace(o.Text().Position().x(), o.Text().Position().y());
    EXPECT_EQ(at, (std::multiset<std::pair<int32_t, int32_t>>{{900, 0}, {900, 300}, {900, 600}}));
    EXPECT_EQ(map->NextUndoCode, 17);
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));

    DeselectAll();
    Select(OfType(*map, otText)[0]);
    EXPECT_FALSE(mgr->GetState(kJustifyTextId)) << "one text is lined up already";
}

// Every change the tab makes to the map is a change to save.
TEST_P(TextTest, EveryChangeOfTheTabMarksTheDocumentModified)
{
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"text placed",
         [&] {
             Tool().Memo()->setPlainText("New");
             Click(kAddTextId);
             map->MouseEvent(100, 100, 513, 0);
             map->MouseEvent(100, 100, 514, 0);
         }},
        {"content edited",
         [&] {
             DeselectAll();
             Select(OfType(*map, otText)[0]);
             map->SelectionChanged(1);
             map->SetModified(false);
             Tool().Memo()->setPlainText("Edited");
         }},
        {"alignment clicked", [&] { Click(80); }},
        {"style clicked", [&] { Click(kBoldId); }},
        {"size changed", [&] { Tool().SizeBox()->setValue(Tool().SizeBox()->value() + 1); }},
        {"angle changed", [&] { Tool().AngleBox()->setValue(0); }},
        {"relocated",
         [&] {
             Tool().EastingBox()->setText("5");
             Tool().NorthingBox()->setText("6");
             mgr->ToolClick(Tool().TabButton(kRelocateTextId), kRelocateTextId);
         }},
        {"justified",
         [&] {
             Select(Label("b", 1500, 300));
             Select(OfType(*map, otText)[0]);
             mgr->ToolClick(nullptr, kJustifyTextId);
         }},
    };
    for (const Step &step : steps) {
        map->SetModified(false);
        step.act();
        EXPECT_TRUE(map->IsModified()) << step.what;
    }
}

// A click that gives the selected text what it already has (an alignment
// button already down) changes nothing: no undo step, no modified mark, the
// same document; so do Justify of texts already lined up and Relocate Text
// to the position the text has. A new setting is one step. A relocation
// refused because the text would leave the coordinates says so.
TEST_P(TextTest, SettingsTheTextsAlreadyHaveLeaveNoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control marks every write";
    const IKrtObject a = Label("Alpha", 0, 0);
    const IKrtObject b = Label("Beta", 0, 500);
    const IKrtObject line = Poly({{0, 1000}, {10000, 1000}}, true);
    map->Idents.AssignID(line, "L1", true);
    const IKrtObject label = map->Idents.PrimaryLabel(line);
    ASSERT_TRUE(label);
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const auto RelocateTo = [&](const char *easting, const char *northing) {
        Tool().EastingBox()->setText(easting);
        Tool().NorthingBox()->setText(northing);
        mgr->ToolClick(Tool().TabButton(kRelocateTextId), kRelocateTextId);
    };
    struct Step {
        const char *what;
        std::vector<IKrtObject> selected;
        std::function<void()> act;
        bool changes;
        bool refused;
    };
    const Step cases[] = {
        {"right alignment already down", {a}, [&] { Click(82); }, false, false},
        {"bottom alignment already down", {a}, [&] { Click(85); }, false, false},
        {"a new alignment", {a}, [&] { Click(80); }, true, false},
        {"texts already lined up", {a, b}, [&] { mgr->ToolClick(nullptr, kJustifyTextId); }, false, false},
        {"Relocate Text to where the text stands", {b}, [&] { RelocateTo("0.00", "5.00"); }, false, false},
        // Placed at the first easting, the text's box (right-aligned, the
        // label's centred) would reach past it: refused.
        {"Relocate Text past the coordinates", {b}, [&] { RelocateTo("-21474836.48", "5.00"); }, false, true},
        {"Relocate an identifier label past the coordinates",
         {label},
         [&] { RelocateTo("-21474836.48", "10.00"); },
         false,
         true},
        {"Relocate Text elsewhere", {b}, [&] { RelocateTo("0.00", "5.01"); }, true, false},
    };
    for (const Step &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        for (const IKrtObject &o : c.selected)
            Select(o);
        map->SelectionChanged(int32_t(c.selected.size()));
        const std::string before = SavedBytes();
        const int32_t count = steps();
        map->SetModified(false);
        MessageRecorder boxes;
        c.act();
        ASSERT_EQ(boxes.texts.size(), c.refused ? 1u : 0u);
        if (c.refused)
            EXPECT_NE(boxes.texts[0].find("coordinate range"), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(map->IsModified(), c.changes);
        EXPECT_EQ(steps(), count + (c.changes ? 1 : 0));
        if (!c.changes)
            EXPECT_TRUE(SameBytes(SavedBytes(), before));
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, TextTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
