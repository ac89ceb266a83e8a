// The editor's clipboard of map objects: Cut, Copy Object, Copy, Paste and
// Paste Here between maps and within one, with layers matched or made,
// identifiers and the look of their labels, one undo step each; and the
// tools that move or copy the selection to the active layer.
#include "editor/tools/tool_order.h"
#include "tools_fixture.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/tools/copy_paste_tool.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <map>

namespace {

constexpr uint8_t kCut = 52, kCopyObjects = 53, kCopy = 54, kPaste = 55, kPasteHere = 56, kPasteToNew = 57;
constexpr uint8_t kMoveToLayer = 68, kCopyToLayer = 69;

} // namespace

TEST(CopyPasteWithoutMap, NothingIsEnabledAndNothingHappens)
{
    TToolMgr mgr(Catalogue(), ToolCreationOrder());
    for (uint8_t id :
         {kCut, kCopyObjects, kCopy, kPaste, kPasteHere, kPasteToNew, kMoveToLayer, kCopyToLayer}) {
        EXPECT_FALSE(mgr.GetState(id)) << int(id);
        EXPECT_TRUE(mgr.ToolClick(nullptr, id)) << int(id);
    }
}

class CopyPasteTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (IsSkipped())
            return;
        if (IsFake())
            GTEST_SKIP() << "copying between maps is checked on the real control";
        // Nothing on the clipboard: each case copies what it pastes.
        QGuiApplication::clipboard()->clear();
        tool = dynamic_cast<TCopyPasteTool *>(mgr->FindTool(kCopyObjects));
        ASSERT_NE(tool, nullptr);
        // The layer the material lies on in the first map.
        roads = map->NewLayer("Roads", 300);
        const IKrtLayer l = roads.Layer();
        l.PutTransparency(40);
        roads.PutLayer(l);
    }
    // A second map, made like the first.
    std::unique_ptr<TPMap> NewMap()
    {
        tabs.push_back(std::make_unique<QWidget>());
        tabs.back()->resize(400, 300);
        auto m = std::make_unique<TPMap>(tabs.back().get(), ClassOf(GetParam()));
        m->Control().UnitsSet(1, kUnitCentimetre);
        m->Control().UnitsSet(2, kUnitCentimetre);
        m->SetPageScale(2500.0);
        return m;
    }
    // The objects of a map that are not identifier labels, page or groups'
    // members counted once.
    static std::vector<IKrtObject> Shapes(TPMap &m)
    {
        std::vector<IKrtObject> found;
        TMapEnumerator all(m.Control().MapObjects());
        while (const IKrtObject o = all.Next()) {
            const int32_t t = o.ObjectType();
            if (t == otPolyline || t == otPolygon || t == otGroup ||
                (t == otText && !o.Text().IsDerivedFromID()))
                found.push_back(o);
        }
        return found;
    }
    static int32_t LayerCount(TPMap &m) { return m.Control().MapLayers().Count(); }
    IKrtObject SquareOnRoads(int32_t x, int32_t y)
    {
        return Poly({{x, y}, {x + 100, y}, {x + 100, y + 60}}, false, roads);
    }

    TCopyPasteTool *tool = nullptr;
    IKrtObject roads;
    std::vector<std::unique_ptr<QWidget>> tabs;
};

TEST_P(CopyPasteTest, StatesFollowTheSelectionAndTheCopiedMaterial)
{
    const IKrtObject square = SquareOnRoads(0, 0);
    for (uint8_t id : {kCut, kCopyObjects, kCopy, kPaste, kPasteHere, kPasteToNew})
        EXPECT_FALSE(mgr->GetState(id)) << int(id);
    square.PutIsSelected(true);
    for (uint8_t id : {kCut, kCopyObjects, kCopy, kMoveToLayer, kCopyToLayer})
        EXPECT_TRUE(mgr->GetState(id)) << int(id);
    EXPECT_FALSE(mgr->GetState(kPaste));
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopy));
    for (uint8_t id : {kPaste, kPasteHere})
        EXPECT_TRUE(mgr->GetState(id)) << int(id);
    // Pasting into a new map is not settled: the command stays disabled
    // while something is copied, never enabled and silent.
    EXPECT_FALSE(mgr->GetState(kPasteToNew));
}

// Cut and Copy reach the system clipboard, where other programs read the
// objects' text; once another program's text took its place, Paste makes a
// text object of it (its first 20 characters) instead of pasting the
// editor's own copy.
TEST_P(CopyPasteTest, CopiesReachTheSystemClipboardAndPasteTakesWhatIsThereNow)
{
    auto pastedTexts = [&] {
        int n = 0;
        for (const IKrtObject &o : Shapes(*map))
            n += o.ObjectType() == otText && o.Text().Text() == "A text of another pr";
        return n;
    };
    int texts = 0;
    for (const uint8_t copyId : {kCopy, kCopyObjects, kCut}) {
        SCOPED_TRACE(int(copyId));
        QGuiApplication::clipboard()->clear();
        map->RunCommand(400); // nothing selected
        const size_t before = Shapes(*map).size();
        SquareOnRoads(500, 700).PutIsSelected(true);
        ASSERT_TRUE(mgr->ToolClick(nullptr, copyId));
        EXPECT_TRUE(tool->ClipboardHoldsOwnCopy());
        EXPECT_EQ(Shapes(*map).size(), copyId == kCut ? before : before + 1);
        // Read as another program reads it; a cut object is described as
        // it was.
        const QString text = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(text.startsWith("ObjClass:Polygon;")) << text.toStdString();
        EXPECT_TRUE(text.contains("Points: 500:700,600:700,600:760")) << text.toStdString();
        EXPECT_TRUE(ClipboardHoldsMapObjects());

        QGuiApplication::clipboard()->setText("A text of another program");
        EXPECT_FALSE(tool->ClipboardHoldsOwnCopy());
        EXPECT_TRUE(mgr->GetState(kPaste));
        const size_t copied = Shapes(*map).size();
        ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
        EXPECT_EQ(Shapes(*map).size(), copied + 1) << "the text alone, not the editor's copy";
        EXPECT_EQ(pastedTexts(), ++texts);
    }
}

TEST_P(CopyPasteTest, PastesMatchOrMakeLayersAsTheCopyAsks)
{
    struct Case {
        const char *what;
        uint8_t copyId;
        bool sameMap;
        bool targetHasLayer;
        int newLayers;
        bool onRoadsNumber; // the pasted object lies on a layer numbered 300
    };
    const Case cases[] = {
        {"with layers, made last", kCopy, false, false, 1, true},
        {"with layers, matched by number", kCopy, false, true, 0, true},
        {"without layers", kCopyObjects, false, false, 0, false},
        {"with layers, the same map", kCopy, true, true, 0, true},
    };
    SquareOnRoads(0, 0).PutIsSelected(true);
    for (const Case &c : cases) {
        std::unique_ptr<TPMap> other = NewMap();
        TPMap &target = c.sameMap ? *map : *other;
        if (!c.sameMap && c.targetHasLayer)
            target.NewLayer("Elsewhere", 300);
        mgr->SetMap(map.get());
        ASSERT_TRUE(mgr->ToolClick(nullptr, c.copyId)) << c.what;
        mgr->SetMap(&target);
        const int32_t layers = LayerCount(target);
        const size_t shapes = Shapes(target).size();
        {
            // The layer step tells of the source's layers and of the one
            // layer that the copied square lies on.
            TraceLog log;
            ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste)) << c.what;
            const bool withLayers = c.copyId == kCopy;
            EXPECT_EQ(log.Has("Ordered Handles = " + std::to_string(LayerCount(*map))), withLayers) << c.what;
            EXPECT_EQ(log.Has("Selection Handles = 1"), withLayers) << c.what;
        }
        EXPECT_EQ(LayerCount(target), layers + c.newLayers) << c.what;
        ASSERT_EQ(Shapes(target).size(), shapes + 1) << c.what;
        const IKrtObject pasted = Shapes(target).back();
        EXPECT_TRUE(pasted.IsSelected()) << c.what;
        const IKrtObject layer = target.GetObject(pasted.hLayer());
        ASSERT_TRUE(layer) << c.what;
        EXPECT_EQ(layer.Layer().Number() == 300, c.onRoadsNumber) << c.what;
        if (c.newLayers) {
            EXPECT_EQ(layer.Layer().Transparency(), 40) << c.what;
            // Last in the order, below only the page outline that the
            // control keeps on top.
            TMapEnumerator all(target.Control().MapLayers());
            while (const IKrtObject l = all.Next()) {
                if (!target.IsPageOutlineLayer(l)) {
                    EXPECT_LE(l.Layer().Order(), layer.Layer().Order()) << c.what << " " << l.Layer().Name();
                }
            }
        }
        EXPECT_EQ(target.NextUndoCode, 7) << c.what; // "Paste"
        mgr->SetMap(map.get());
    }
}

TEST_P(CopyPasteTest, AClosedSourceLeavesNothingToPaste)
{
    std::unique_ptr<TPMap> source = NewMap();
    mgr->SetMap(source.get());
    const IKrtPoly p = IKrtPoly::New();
    p.Points().AddXY(0, 0);
    p.Points().AddXY(50, 50);
    p.PutIsPolyline(true);
    source->AddPoly(p, {}).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopy));
    mgr->SetMap(map.get());
    EXPECT_TRUE(mgr->GetState(kPaste));
    TraceLog log;
    source->Closing();
    EXPECT_FALSE(tool->ClipboardHoldsOwnCopy());
    EXPECT_EQ(mgr->GetState(kPaste), ClipboardHoldsPasteable())
        << "what the system clipboard still holds is what Paste would take";
    const size_t before = Shapes(*map).size();
    tool->Paste(0, 0);
    EXPECT_EQ(Shapes(*map).size(), before);
    EXPECT_TRUE(log.Has("No material to paste"));
}

TEST_P(CopyPasteTest, PasteHerePutsTheCentreOnTheClickedPoint)
{
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    const TPoint centre = tool->Source().Centre();
    EXPECT_EQ(centre.x, 1050);
    EXPECT_EQ(centre.y, 2030);
    struct Case {
        int32_t x, y;
        int32_t code;
    };
    for (const Case &c : {Case{1050, 2030, 7}, Case{5000, 7000, 8}}) {
        ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
        EXPECT_TRUE(tool->Active());
        EXPECT_EQ(map->Command, 458);
        map->MouseEvent(c.x, c.y, 513, 1);
        EXPECT_FALSE(tool->Active());
        map->MouseEvent(c.x, c.y, 514, 0);
        const TBounds box = FromKrtRect(Shapes(*map).back().BoundingRectangle());
        EXPECT_EQ(box.Min.x, c.x - 50);
        EXPECT_EQ(box.Min.y, c.y - 30);
        EXPECT_EQ(map->NextUndoCode, c.code); // "Paste", "Paste Here"
    }
}

// The control's own "Paste Here" (tool 209) marks its click for the map
// event as well, and pastes the clipboard there itself: the editor's copy
// is pasted only at a click that "Paste Here ..." waited for, so that one
// click lays down one copy.
TEST_P(CopyPasteTest, TheControlsPasteHereClickIsNotTheEditors)
{
    constexpr uint8_t kControlPasteHere = 209;
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    struct Case {
        uint8_t id;
        size_t pasted;
    };
    for (const Case c : {Case{kControlPasteHere, 0}, Case{kPasteHere, 1}, Case{kControlPasteHere, 0}}) {
        SCOPED_TRACE(int(c.id));
        const size_t before = Shapes(*map).size();
        ASSERT_TRUE(mgr->ToolClick(nullptr, c.id));
        ASSERT_EQ(map->Command, 458);
        map->MouseEvent(5000, 7000, 513, 1);
        map->MouseEvent(5000, 7000, 514, 0);
        EXPECT_EQ(Shapes(*map).size(), before + c.pasted);
    }
}

// A click on the control with its "Paste Here" waiting: the control pastes
// the clipboard, which holds the editor's copy, once, and the editor adds
// no second copy at the release.
TEST_P(CopyPasteTest, AClickForTheControlsPasteHerePastesOnce)
{
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    ASSERT_TRUE(tool->ClipboardHoldsOwnCopy());
    const size_t before = Shapes(*map).size();
    ASSERT_TRUE(mgr->ToolClick(nullptr, 209));
    // The control takes its input in turn: each message has reached the
    // wrapper once the map's mouse arguments show it.
    const auto deliver = [this](QEvent::Type type, int32_t eventId) {
        Mouse(type, Qt::LeftButton, {200, 150});
        for (int turns = 0; turns < 1000 && map->MouseArgs.EventId != eventId; ++turns)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(map->MouseArgs.EventId, eventId);
    };
    deliver(QEvent::MouseButtonPress, 513);
    deliver(QEvent::MouseButtonRelease, 514);
    EXPECT_EQ(Shapes(*map).size(), before + 1);
}

// Paste Here across the whole coordinate range: material copied near one
// end is pasted with its centre on a click near the other (a shift wider
// than 32 bits, which narrowed at once wrapped round and pasted elsewhere);
// a click that would carry a box past the range pastes nothing, and says
// so, where each object the control would not move stayed where it was
// copied.
TEST_P(CopyPasteTest, PasteHereAcrossTheWholeCoordinateRange)
{
    const struct {
        int32_t from, click;
        bool pasted;
    } cases[] = {{INT32_MIN + 10, INT32_MAX - 200, true},
                 {INT32_MAX - 300, INT32_MIN + 100, true},
                 {0, INT32_MAX - 10, false},
                 {0, INT32_MIN + 10, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.click));
        map->RunCommand(mCmdDeselect);
        const IKrtObject square = SquareOnRoads(c.from, 0);
        square.PutIsSelected(true);
        ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
        const size_t before = Shapes(*map).size();
        const int32_t code = map->NextUndoCode;
        map->SetModified(false);
        MessageRecorder boxes;
        ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
        map->MouseEvent(c.click, 30, 513, 1);
        map->MouseEvent(c.click, 30, 514, 0);
        if (c.pasted) {
            ASSERT_EQ(Shapes(*map).size(), before + 1);
            IKrtObject pasted;
            for (const IKrtObject &o : Shapes(*map))
                if (o.hObject() != square.hObject())
                    pasted = o;
            ASSERT_TRUE(pasted);
            const TBounds box = FromKrtRect(pasted.BoundingRectangle());
            EXPECT_EQ(box.Min.x, c.click - 50);
            EXPECT_EQ(box.Min.y, 0);
            EXPECT_TRUE(boxes.texts.empty());
        } else {
            EXPECT_EQ(Shapes(*map).size(), before);
            EXPECT_EQ(map->NextUndoCode, code);
            EXPECT_FALSE(map->IsModified());
            EXPECT_EQ(boxes.texts.size(), 1u);
            if (!boxes.texts.empty())
                EXPECT_NE(boxes.texts[0].find("range"), std::string::npos) << boxes.texts[0];
        }
        for (const IKrtObject &o : Shapes(*map))
            map->DeleteObject(o);
    }
}

// Another command chosen while Paste Here waits (the polygon tool) ends
// the wait: its first click is the polygon's, and nothing is pasted.
TEST_P(CopyPasteTest, AnotherCommandEndsTheWaitOfPasteHere)
{
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
    ASSERT_TRUE(tool->Active()) << "the paste-at-click command is the wait's own";
    map->SetCommand(ToolIdToCommand(170));
    EXPECT_FALSE(tool->Active());
    const size_t shapes = Shapes(*map).size();
    map->MouseEvent(5000, 7000, 513, 1);
    map->MouseEvent(5000, 7000, 514, 0);
    EXPECT_EQ(Shapes(*map).size(), shapes) << "nothing pasted";
    EXPECT_EQ(map->Command, ToolIdToCommand(170)) << "the chosen command stays";
}

// Another document made current while Paste Here waits ends the wait: the
// first click there is that document's own command's (the polygon tool),
// not taken and switched away for a paste that belongs elsewhere.
TEST_P(CopyPasteTest, AnotherDocumentEndsTheWaitOfPasteHere)
{
    // The other document drawing polygons.
    std::unique_ptr<TPMap> other = NewMap();
    other->SetCommand(ToolIdToCommand(170));
    const size_t shapes = Shapes(*other).size();
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
    ASSERT_TRUE(tool->Active());
    mgr->SetMap(other.get());
    EXPECT_FALSE(tool->Active());
    EXPECT_EQ(map->Command, mCmdDeselect) << "the first document's Deselect back";
    other->MouseEvent(5000, 7000, 513, 1);
    other->MouseEvent(5000, 7000, 514, 0);
    EXPECT_EQ(Shapes(*other).size(), shapes) << "nothing pasted";
    EXPECT_EQ(other->Command, ToolIdToCommand(170)) << "the chosen command stays";
    // Back in the first document, a click selects and pastes nothing.
    mgr->SetMap(map.get());
    const size_t mine = Shapes(*map).size();
    map->MouseEvent(5000, 7000, 513, 1);
    map->MouseEvent(5000, 7000, 514, 0);
    EXPECT_EQ(Shapes(*map).size(), mine) << "pasted in the first document";
}

// A press in a map behind another tab (a command still working there) while
// Paste Here waits in the current one neither ends the wait nor takes that
// map's command: the waiting map's next click pastes once, and gets its
// Deselect back.
TEST_P(CopyPasteTest, APressInAMapBehindAnotherTabLeavesPasteHereWaiting)
{
    std::unique_ptr<TPMap> behind = NewMap();
    mgr->SetMap(behind.get()); // listened to, as every map once current
    behind->SetCommand(ToolIdToCommand(170));
    mgr->SetMap(map.get());
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
    ASSERT_TRUE(tool->Active());
    behind->MouseEvent(5000, 7000, 513, 1);
    behind->MouseEvent(5000, 7000, 514, 0);
    EXPECT_TRUE(tool->Active()) << "still waiting for a click here";
    EXPECT_EQ(behind->Command, ToolIdToCommand(170)) << "the other map's command stays";
    EXPECT_EQ(map->Command, 458);
    const size_t shapes = Shapes(*map).size();
    map->MouseEvent(5000, 7000, 513, 1);
    EXPECT_FALSE(tool->Active());
    map->MouseEvent(5000, 7000, 514, 0);
    EXPECT_EQ(Shapes(*map).size(), shapes + 1) << "pasted once, at the click";
}

// Another map made current while Paste runs (a tab clicked during its
// first trace line): the paste goes on into the map it began on, the other
// map gets nothing, and the tool is on the other map once it is done.
TEST_P(CopyPasteTest, ATabClickedDuringAPastePastesIntoItsOwnMap)
{
    std::unique_ptr<TPMap> other = NewMap();
    other->SetModified(false);
    const size_t others = Shapes(*other).size();
    SquareOnRoads(1000, 2000).PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    const size_t shapes = Shapes(*map).size();
    TraceLog log;
    bool switched = false;
    Global().Tracer()->Model().SetMessagePump([&] {
        if (!switched && !log.Lines().empty() &&
            log.Lines().back().find("TCopyPasteTool.Paste()") != std::string::npos) {
            switched = true;
            mgr->SetMap(other.get());
        }
    });
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
    Global().Tracer()->Model().SetMessagePump({});
    ASSERT_TRUE(switched);
    EXPECT_EQ(Shapes(*map).size(), shapes + 1) << "pasted where it was asked";
    EXPECT_EQ(Shapes(*other).size(), others) << "nothing pasted into the other map";
    EXPECT_FALSE(other->IsModified());
    EXPECT_EQ(tool->Map(), other.get()) << "the tool follows the current map afterwards";
    mgr->SetMap(map.get());
}

TEST_P(CopyPasteTest, IdentifiersAndTheLookOfTheirLabelsTravel)
{
    const IKrtObject square = SquareOnRoads(0, 0);
    ASSERT_TRUE(map->Idents.SetID(square, "R1", true));
    const IKrtObject label = map->Idents.PrimaryLabel(square);
    ASSERT_TRUE(label);
    TLabelLook look = TLabelLook::Of(label.Text());
    look.Color = 0x0000FF;
    look.X = 700;
    look.Y = 800;
    look.ApplyTo(label);
    square.PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopy));
    std::unique_ptr<TPMap> other = NewMap();
    for (TPMap *target : {other.get(), map.get()}) {
        mgr->SetMap(target);
        ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
        const IKrtObject pasted = Shapes(*target).back();
        // In its own map the identifier is taken already: a unique form.
        EXPECT_EQ(pasted.PrimaryID(), target == other.get() ? "R1" : "R1/1");
        const IKrtObject copyLabel = target->Idents.PrimaryLabel(pasted);
        ASSERT_TRUE(copyLabel);
        const TLabelLook copied = TLabelLook::Of(copyLabel.Text());
        EXPECT_EQ(copied.Color, 0x0000FF);
        EXPECT_EQ(copied.X, 700);
        EXPECT_EQ(copied.Y, 800);
    }
}

// A group's identifiers go with the pasted group as an object's do: as
// they were in another map, in a unique form where the map has them.
TEST_P(CopyPasteTest, AGroupsIdentifiersTravelWithItInAUniqueForm)
{
    const IKrtObject group = map->NewGroup();
    map->AddToGroup(SquareOnRoads(0, 0), group);
    ASSERT_TRUE(map->Idents.SetID(group, "G1", false));
    group.PutSecondaryID("Allotments");
    group.PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));
    std::unique_ptr<TPMap> other = NewMap();
    for (TPMap *target : {other.get(), map.get()}) {
        mgr->SetMap(target);
        ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
        std::vector<std::pair<std::string, std::string>> ids;
        TMapEnumerator all(target->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == otGroup && o.hObject() != group.hObject() &&
                o.Group().Objects().Count() == 1)
                ids.emplace_back(o.PrimaryID(), o.SecondaryID());
        ASSERT_EQ(ids.size(), 1u) << "one group pasted";
        EXPECT_EQ(ids.front().first, target == other.get() ? "G1" : "G1/1");
        EXPECT_EQ(ids.front().second, "Allotments");
        EXPECT_EQ(target->FindObject(ids.front().first).ObjectType(), otGroup)
            << "the map finds the pasted group by its identifier";
    }
}

// A group inside the selected group is pasted as a group inside the pasted
// one, with its member and its name; Move and Copy to Layer reach its
// member too. A group whose members are all left out (an identifier label
// alone) leaves no empty group behind.
TEST_P(CopyPasteTest, GroupsInsideGroupsArePastedAndTransferredWhole)
{
    const auto named = [&](const IKrtObject &group, const char *name) {
        const IKrtGroup g = group.Group();
        g.PutName(name);
        group.PutGroup(g);
    };
    const IKrtObject a = SquareOnRoads(0, 0);
    const IKrtObject b = SquareOnRoads(500, 0);
    const IKrtObject c = SquareOnRoads(900, 0);
    ASSERT_TRUE(map->Idents.SetID(c, "C1", true));
    const IKrtObject inner = map->NewGroup();
    map->AddToGroup(b, inner);
    named(inner, "Inner");
    const IKrtObject labels = map->NewGroup();
    map->AddToGroup(map->Idents.PrimaryLabel(c), labels);
    const IKrtObject outer = map->NewGroup();
    map->AddToGroup(a, outer);
    map->AddToGroup(inner, outer);
    map->AddToGroup(labels, outer);
    named(outer, "Outer");
    ASSERT_EQ(outer.Group().Objects().Count(), 3);
    outer.PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyObjects));

    std::unique_ptr<TPMap> other = NewMap();
    mgr->SetMap(other.get());
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
    // The groups of the target and what they hold.
    std::map<std::string, std::vector<int32_t>> groups;
    int empty = 0;
    TMapEnumerator all(other->Control().MapObjects());
    while (const IKrtObject o = all.Next()) {
        if (o.ObjectType() != otGroup || o.Group().Name().empty())
            continue;
        TMapEnumerator members(o.Group().Objects());
        std::vector<int32_t> &types = groups[o.Group().Name()];
        while (const IKrtObject m = members.Next())
            types.push_back(m.ObjectType());
        empty += types.empty();
    }
    ASSERT_EQ(groups.count("Outer"), 1u);
    ASSERT_EQ(groups["Outer"].size(), 2u) << "the square and the inner group";
    EXPECT_EQ(std::ranges::count(groups["Outer"], otGroup), 1);
    ASSERT_EQ(groups.count("Inner"), 1u);
    ASSERT_EQ(groups["Inner"].size(), 1u);
    EXPECT_EQ(groups["Inner"].front(), b.ObjectType());
    EXPECT_EQ(empty, 0);
    int32_t shapes = 0;
    TMapEnumerator pasted(other->Control().MapObjects());
    while (const IKrtObject o = pasted.Next())
        shapes += o.ObjectType() == a.ObjectType();
    EXPECT_EQ(shapes, 2) << "the outer square and the inner one";

    // The inner group's square moves to, and is copied onto, the active
    // layer with the outer one.
    mgr->SetMap(map.get());
    const IKrtObject target = map->NewLayer("Target", 302);
    map->SetActiveLayer(target);
    map->RunCommand(mCmdDeselect);
    outer.PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCopyToLayer));
    int32_t copies = 0;
    TMapEnumerator copied(map->GetSelected());
    while (const IKrtObject o = copied.Next())
        copies += o.ObjectType() == a.ObjectType() && o.hLayer() == target.hObject();
    EXPECT_EQ(copies, 2) << "both squares copied";
    map->RunCommand(mCmdDeselect);
    outer.PutIsSelected(true);
    ASSERT_TRUE(mgr->ToolClick(nullptr, kMoveToLayer));
    EXPECT_EQ(a.hLayer(), target.hObject());
    EXPECT_EQ(b.hLayer(), target.hObject());
}

TEST_P(CopyPasteTest, CutTakesASnapshotThatArrivesWhateverTheSourceDoesNext)
{
    const IKrtObject square = SquareOnRoads(0, 0);
    square.PutIsSelected(true);
    const TBounds cutBox = FromKrtRect(square.BoundingRectangle());
    const size_t before = Shapes(*map).size();
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCut));
    EXPECT_EQ(Shapes(*map).size(), before - 1);
    EXPECT_EQ(map->NextUndoCode, 6); // "Cut"
    // The source changes after the cut: a new object where the cut one was.
    SquareOnRoads(0, 0).PutIsSelected(false);
    std::unique_ptr<TPMap> other = NewMap();
    mgr->SetMap(other.get());
    const size_t empty = Shapes(*other).size();
    ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
    ASSERT_EQ(Shapes(*other).size(), empty + 1);
    const TBounds box = FromKrtRect(Shapes(*other).back().BoundingRectangle());
    EXPECT_EQ(box.Min.x, cutBox.Min.x);
    EXPECT_EQ(box.Max.y, cutBox.Max.y);
    EXPECT_EQ(Shapes(*other).back().ObjectType(), otPolygon);
}

TEST_P(CopyPasteTest, CutWithThePageSelectedDoesNothing)
{
    SquareOnRoads(0, 0).PutIsSelected(true);
    map->SelectionTypes[otPage] = true;
    const size_t before = Shapes(*map).size();
    const int32_t code = map->NextUndoCode;
    ASSERT_TRUE(mgr->ToolClick(nullptr, kCut));
    EXPECT_EQ(Shapes(*map).size(), before);
    EXPECT_EQ(map->NextUndoCode, code);
    EXPECT_FALSE(mgr->GetState(kPaste));
}

TEST_P(CopyPasteTest, LayerTransferSkipsPrivateLayersInOneStep)
{
    const IKrtObject hidden = map->NewLayer("_private", 301);
    const IKrtObject target = map->NewLayer("Target", 302);
    const IKrtObject a = SquareOnRoads(0, 0);
    const IKrtObject b = Poly({{0, 0}, {10, 10}}, true, hidden);
    for (uint8_t id : {kCopyToLayer, kMoveToLayer}) {
        map->SetActiveLayer(target);
        a.PutIsSelected(true);
        b.PutIsSelected(true);
        const size_t shapes = Shapes(*map).size();
        ASSERT_TRUE(mgr->ToolClick(nullptr, id));
        if (id == kCopyToLayer) {
            EXPECT_EQ(Shapes(*map).size(), shapes + 1);
            EXPECT_EQ(Shapes(*map).back().hLayer(), target.hObject());
            EXPECT_EQ(map->NextUndoCode, 26); // "Copy to Layer"
        } else {
            EXPECT_EQ(a.hLayer(), target.hObject());
            EXPECT_EQ(map->NextUndoCode, 25); // "Move to Layer"
        }
        EXPECT_EQ(b.hLayer(), hidden.hObject());
    }
}

// A transfer that moves or copies nothing (the objects already on the
// active layer, or all on private layers) leaves no undo step and no
// modified mark.
TEST_P(CopyPasteTest, ATransferOfNothingLeavesNoStep)
{
    const IKrtObject hidden = map->NewLayer("_private", 301);
    const IKrtObject a = SquareOnRoads(0, 0);
    const IKrtObject b = Poly({{0, 0}, {10, 10}}, true, hidden);
    map->SetActiveLayer(roads);
    const struct {
        const char *what;
        uint8_t id;
        IKrtObject selected;
    } cases[] = {
        {"moved onto its own layer", kMoveToLayer, a},
        {"moved from a private layer", kMoveToLayer, b},
        {"copied from a private layer", kCopyToLayer, b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.selected.PutIsSelected(true);
        const size_t shapes = Shapes(*map).size();
        const int32_t steps = map->Control().UndoRedo().GetLong("UndoItemsCount");
        map->SetModified(false);
        ASSERT_TRUE(mgr->ToolClick(nullptr, c.id));
        EXPECT_EQ(Shapes(*map).size(), shapes);
        EXPECT_EQ(a.hLayer(), roads.hObject());
        EXPECT_EQ(b.hLayer(), hidden.hObject());
        if (!IsFake()) {
            EXPECT_FALSE(map->IsModified());
            EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
        }
        c.selected.PutIsSelected(false);
    }
}

// Copied material of which nothing is pasted (here an identifier label
// selected alone: labels come with their objects, never as texts) leaves no
// undo step and the modified mark as it was, by Paste and by Paste Here;
// material that pastes is one step.
TEST_P(CopyPasteTest, APasteThatMakesNothingLeavesNoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control marks every write";
    const IKrtObject square = SquareOnRoads(1000, 2000);
    ASSERT_TRUE(map->Idents.SetID(square, "R1", true));
    const IKrtObject label = map->Idents.PrimaryLabel(square);
    ASSERT_TRUE(label);
    // A group that holds another square's label and nothing else.
    const IKrtObject second = SquareOnRoads(3000, 2000);
    ASSERT_TRUE(map->Idents.SetID(second, "R2", true));
    const IKrtObject labelGroup = map->NewGroup();
    map->AddToGroup(map->Idents.PrimaryLabel(second), labelGroup);
    ASSERT_EQ(labelGroup.Group().Objects().Count(), 1);
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *what;
        IKrtObject selected;
        uint8_t copy;
        bool here;
        bool pastes;
    } cases[] = {
        {"a label alone, Copy, Paste", label, kCopy, false, false},
        {"a label alone, Copy Object, Paste", label, kCopyObjects, false, false},
        {"a label alone, Copy Object, Paste Here", label, kCopyObjects, true, false},
        {"a group of a label alone, Copy, Paste", labelGroup, kCopy, false, false},
        {"the square, Copy Object, Paste", square, kCopyObjects, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        map->RunCommand(mCmdDeselect);
        c.selected.PutIsSelected(true);
        ASSERT_TRUE(mgr->ToolClick(nullptr, c.copy));
        const size_t shapes = Shapes(*map).size();
        const int32_t count = steps();
        map->SetModified(false);
        if (c.here) {
            ASSERT_TRUE(mgr->ToolClick(nullptr, kPasteHere));
            map->MouseEvent(5000, 7000, 513, 1);
            map->MouseEvent(5000, 7000, 514, 0);
        } else {
            ASSERT_TRUE(mgr->ToolClick(nullptr, kPaste));
        }
        EXPECT_EQ(Shapes(*map).size(), shapes + (c.pastes ? 1 : 0));
        EXPECT_EQ(map->IsModified(), c.pastes);
        EXPECT_EQ(steps(), count + (c.pastes ? 1 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, CopyPasteTest, ::testing::ValuesIn(ControlKinds()), KindName);
