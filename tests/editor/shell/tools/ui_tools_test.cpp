// Tools with a tab of their own: attaching tabs, activation, refreshes, the
// enabled state of their buttons, tool-tab buttons and the layout aid.
#include "editor/tools/tool_order.h"
#include "tools_fixture.h"

#include "tests/editor/shell/support/message_hook.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <string>

namespace {

// A manager with two tools with tabs (ids 75 and 86) after its own tools.
struct UIManager {
    // The manager must exist before the tools, since each tool is constructed with a reference to
    // it.
    UIManager() : mgr(Catalogue(), ToolCreationOrder())
    {
        auto a = std::make_unique<RecordingUITool>(mgr, 75);
        auto b = std::make_unique<RecordingUITool>(mgr, 86);
        // The plain pointers are taken before the moves below empty the unique_ptrs. The manager's
        // list then owns the tools, so the pointers hold as long as the manager does.
        text = a.get();
        identifiers = b.get();
        mgr.Tools().Add(std::move(a));
        mgr.Tools().Add(std::move(b));
    }
    TToolMgr mgr;
    RecordingUITool *text;
    RecordingUITool *identifiers;
};

} // namespace

TEST(UITools, RefreshBeforeTheControlsAreBuiltShowsTheErrorBox)
{
    UIManager m;
    // The recorder has to be in place before the refresh, so that the box's text lands in its
    // list.
    MessageRecorder boxes;
    m.text->Refresh();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "System Error : \rAttempt to refresh unconstructed UI.");
    EXPECT_FALSE(m.text->UIBuilt()) << "changes nothing";

    // Building directly, without an activation, is enough to make a refresh legal.
    m.text->BuildUI();
    m.text->Refresh();
    EXPECT_EQ(boxes.texts.size(), 1u) << "no box once built";
}

TEST(UITools, ActivationBuildsOnceAndRefreshesEveryTime)
{
    UIManager m;
    MessageRecorder boxes;
    m.mgr.ActivateUITools(75);
    EXPECT_TRUE(m.text->Shown());
    EXPECT_FALSE(m.identifiers->Shown());
    EXPECT_EQ(m.text->builds, 1);
    EXPECT_EQ(m.text->refreshes, 1);
    EXPECT_EQ(m.identifiers->builds, 0);

    // Going to 86 and back to 75 refreshes 75 a second time but must reuse its controls.
    m.mgr.ActivateUITools(86);
    m.mgr.ActivateUITools(75);
    EXPECT_EQ(m.text->builds, 1) << "built once";
    EXPECT_EQ(m.text->refreshes, 2);
    EXPECT_EQ(m.identifiers->builds, 1);

    // Refreshing through the manager reaches only the shown tool: 75 goes from 2 to 3 while 86
    // stays at 1.
    m.mgr.RefreshUITools();
    EXPECT_EQ(m.text->refreshes, 3) << "the shown tool";
    EXPECT_EQ(m.identifiers->refreshes, 1) << "not the hidden one";
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(UITools, ARefreshWhileTheControlsAreBeingBuiltWaits)
{
    // BuildUI lets pending messages run; a refresh arriving then must not
    // find the controls missing.
    UIManager m;
    MessageRecorder boxes;
    // The queued call does not run at once; it waits for events to be processed, which the build
    // inside the activation below does.
    QMetaObject::invokeMethod(
        qApp, [&] { m.mgr.RefreshUITools(); }, Qt::QueuedConnection);
    m.mgr.ActivateUITools(75);
    EXPECT_TRUE(boxes.texts.empty());
    // The recording tool counts a call before passing it on, so 1 means that the queued request
    // and the activation together led to a single refresh.
    EXPECT_EQ(m.text->refreshes, 1);
}

TEST(UITools, AnActivationWhileTheControlsAreBeingBuiltBuildsNothingMore)
{
    // A second click on the tool while its tab builds (BuildUI lets pending
    // messages run) finds the building under way: one set of controls.
    UIManager m;
    MessageRecorder boxes;
    QMetaObject::invokeMethod(
        qApp, [&] { m.mgr.ActivateUITools(75); }, Qt::QueuedConnection);
    m.mgr.ActivateUITools(75);
    // Delivers the queued activation if the build has not already done so, since its lambda refers
    // to the local manager.
    QApplication::processEvents();
    EXPECT_EQ(m.text->builds, 1);
    EXPECT_TRUE(m.text->UIBuilt());
    EXPECT_TRUE(m.text->Shown());
    EXPECT_TRUE(boxes.texts.empty());
    // Another tool activated meanwhile hides it; the building one still ends
    // built.
    QMetaObject::invokeMethod(
        qApp, [&] { m.mgr.ActivateUITools(75); }, Qt::QueuedConnection);
    // The roles change: 86 is now under construction, and the queued activation goes to 75, whose
    // controls exist already.
    m.mgr.ActivateUITools(86);
    EXPECT_EQ(m.identifiers->builds, 1);
    EXPECT_TRUE(m.identifiers->UIBuilt());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(UITools, TabsAttachOnlyToToolsWithControls)
{
    UIManager m;
    EXPECT_TRUE(m.mgr.IsUITool(75));
    EXPECT_TRUE(m.mgr.IsUITool(86));
    EXPECT_FALSE(m.mgr.IsUITool(50)) << "undo has no tab";
    EXPECT_FALSE(m.mgr.IsUITool(0));

    // A tool without controls must refuse the tab, leave its id at 0 and leave nothing for FindTab
    // to return.
    TToolTab undoTab;
    EXPECT_EQ(m.mgr.AttachTab(50, &undoTab), nullptr);
    EXPECT_EQ(undoTab.Id, 0) << "untouched";
    EXPECT_EQ(m.mgr.FindTab(50), nullptr);

    EXPECT_EQ(m.mgr.AttachTab(75, nullptr), nullptr) << "no tab";
    EXPECT_EQ(m.text->Tab(), nullptr);

    TToolTab first;
    // A value other than 99 is set first, to show that attaching overwrites the order.
    first.Order = 2;
    EXPECT_EQ(m.mgr.AttachTab(75, &first), &first);
    EXPECT_EQ(first.Id, 75);
    EXPECT_EQ(first.Order, 99);
    EXPECT_EQ(m.text->Tab(), &first);
    EXPECT_EQ(m.identifiers->Tab(), nullptr);
    EXPECT_EQ(m.mgr.FindTab(75), &first);
    EXPECT_EQ(m.mgr.FindTab(86), nullptr);

    {
        // The inner scope destroys this tab while the first one is still alive, which is what the
        // two checks after it depend on.
        TToolTab second;
        m.mgr.AttachTab(75, &second);
        EXPECT_EQ(m.mgr.FindTab(75), &second) << "the last attached";
    }
    EXPECT_EQ(m.mgr.FindTab(75), &first) << "a tab that went is not found";
    // The manager's lookup falls back to the earlier tab, but the tool pointed at the second one
    // and is left with none.
    EXPECT_EQ(m.text->Tab(), nullptr) << "nor kept by its tool";
}

TEST(UITools, ButtonsOnTheShownTabFollowTheToolsState)
{
    UIManager m;
    TToolTab tab;
    m.mgr.AttachTab(75, &tab);
    // The tool's button sits inside a group box, so the update has to reach deeper than the tab's
    // direct children.
    auto *box = new QGroupBox(&tab);
    auto *own = new TToolBtn(box);
    own->Id = RecordingUITool::kSubButton;
    auto *foreign = new TToolBtn(&tab);
    foreign->Id = 201; // the map tool's, not this tool's
    auto *edit = new QLineEdit(box);

    // The flag is set before the activation because activating also updates the buttons. Qt
    // widgets start enabled, so a disabled button proves that the update reached it.
    m.text->subButtonEnabled = false;
    m.mgr.ActivateUITools(75);
    EXPECT_FALSE(own->isEnabled());
    EXPECT_FALSE(foreign->isEnabled()) << "asked of this tool only";
    EXPECT_TRUE(edit->isEnabled()) << "other controls are left alone";

    // Changing the flag does not touch the button by itself; UpdateButtons asks the tool again and
    // applies the answer.
    m.text->subButtonEnabled = true;
    m.text->UpdateButtons();
    EXPECT_TRUE(own->isEnabled());

    // With 86 shown, the tab of 75 is hidden, so the false flag below must not reach the button,
    // which keeps its enabled state.
    m.mgr.ActivateUITools(86);
    m.text->subButtonEnabled = false;
    m.text->UpdateButtons();
    EXPECT_TRUE(own->isEnabled()) << "a hidden tab is not updated";
}

// The fixture adds nothing of its own; a separate suite name lets the instantiation further down
// run these tests for each control kind.
class ToolTabButtonTest : public ToolsTest {};

TEST_P(ToolTabButtonTest, SetButtonShowsTheCatalogueEntryAndClicksThroughTheManager)
{
    TToolTab tab;
    // An entry with a glyph shows it (the disabled look beside it), one
    // without shows its caption.
    for (uint8_t id : {170, 13}) {
        // Each button lives for one round and leaves the tab when it is destroyed.
        TToolBtn button(&tab);
        mgr->SetButton(&button, id);
        const TToolData &data = Catalogue().ToolData(id);
        EXPECT_EQ(button.Id, id);
        EXPECT_EQ(button.toolTip().toStdString(), data.Hint);
        if (data.Glyph.isNull()) {
            EXPECT_EQ(button.text().toStdString(), data.Caption) << int(id);
            EXPECT_TRUE(button.icon().isNull()) << int(id);
        } else {
            EXPECT_FALSE(button.icon().isNull()) << int(id);
            EXPECT_FALSE(button.icon().pixmap(data.Glyph.size(), QIcon::Disabled).isNull()) << int(id);
        }
    }
    // These two checks keep the loop honest: if the catalogue changed so that both ids had a
    // glyph, or neither had, one branch above would go untested.
    ASSERT_FALSE(Catalogue().ToolData(170).Glyph.isNull()) << "both kinds were seen";
    ASSERT_TRUE(Catalogue().ToolData(13).Glyph.isNull());

    TToolBtn glyph(&tab);
    mgr->SetButton(&glyph, 170);
    // The click is handled before the call returns, so its effect can be checked at once. Id 170
    // maps to command 404, which is 170 + 234.
    glyph.click();
    EXPECT_EQ(map->Command, 404);
    EXPECT_TRUE(glyph.Latched()) << "the button was the sender";
}

TEST_P(ToolTabButtonTest, AButtonGivenTwiceClicksOnce)
{
    TToolBtn button;
    mgr->SetButton(&button, 50);
    // The second assignment has to replace the first; a leftover connection would make one click
    // send the undo command as well.
    mgr->SetButton(&button, 51);
    EventLog log;
    map->Subscribe<&EventLog::On<15>>(15, &log);
    button.click();
    EXPECT_EQ(log.commands, (std::vector<int32_t>{461})) << "redo once, no undo";
    // The log is a local that dies before the map does, so it must be taken off the map's registry
    // here.
    map->Registry.Unsubscribe(&log);
}

TEST_P(ToolTabButtonTest, ToolsThatHearTheMouseGetEveryEvent)
{
    auto owned = std::make_unique<RecordingUITool>(*mgr, 75);
    // The reference is taken before ownership moves to the manager's list.
    RecordingUITool &tool = *owned;
    mgr->Tools().Add(std::move(owned));
    // The fixture gave the manager its map before this tool was added, so the map is given again
    // to reach the new tool.
    mgr->SetMap(map.get());
    mgr->SetMap(map.get()); // given again: still heard once
    for (int32_t e : {513, 514, 516}) {
        // The arguments must be set before the event fires, because the tool reads the event id
        // from the map while handling it.
        map->SetMouseArgs(0, 0, e, 0);
        map->FireEvent(meMouse);
    }
    // A second subscription would show up here as doubled entries, such as 513 twice in a row.
    EXPECT_EQ(tool.mouseEvents, (std::vector<int32_t>{513, 514, 516}));
    EXPECT_EQ(tool.Map(), map.get());
}

// Runs each TEST_P of the suite once per control kind, with KindName supplying the name suffix.
// The plain TEST cases are not affected.
INSTANTIATE_TEST_SUITE_P(Controls, ToolTabButtonTest, ::testing::ValuesIn(ControlKinds()), KindName);

TEST(UIBuilder, PlacesControlsAgainstTheContainersEdges)
{
    struct Case {
        bool inContainer;
        int left, width, height;
        QRect expected;
    };
    // Container 300 x 200 on a tab 250 wide; controls start 50 x 20.
    const Case cases[] = {
        {true, 20, 100, 30, QRect(20, 12, 100, 30)},
        {true, 0, 100, 30, QRect(8, 12, 100, 30)},   // the margin
        {true, -100, 60, 0, QRect(200, 12, 60, 20)}, // from the right edge; height kept
        {true, -100, 0, 25, QRect(200, 12, 92, 25)}, // up to the right margin
        {true, 0, 0, 25, QRect(8, 12, 284, 25)},
        {false, 40, 100, 30, QRect(0, 12, 100, 30)}, // on the tab, at its left edge
        {false, 0, 0, -1, QRect(0, 12, 250, 20)},    // the tab's width
    };
    for (const Case &c : cases) {
        TToolTab tab;
        tab.resize(250, 400);
        QWidget container(&tab);
        container.resize(300, 200);
        // The control starts without a parent; Place gives it one, and that parent then deletes
        // it.
        auto *control = new QLineEdit;
        control->resize(50, 20);
        TUIBuilder builder(&tab);
        builder.Place(control, c.inContainer ? &container : nullptr, c.left, 12, c.width, c.height);
        EXPECT_EQ(control->geometry(), c.expected) << c.inContainer << " " << c.left << " " << c.width;
        EXPECT_EQ(control->parentWidget(), c.inContainer ? &container : static_cast<QWidget *>(&tab));
        // The tab itself is never shown, so isVisible would be false in any case; isHidden tells
        // whether the control would appear along with its tab.
        EXPECT_FALSE(control->isHidden());
        // The expected edge is x plus width, for example 20 + 100 = 120. QRect::right() would give
        // one less.
        EXPECT_EQ(TUIBuilder::RightOf(control), c.expected.x() + c.expected.width());
        EXPECT_EQ(TUIBuilder::Below(control), 12 + c.expected.height());
    }
}

TEST(UIBuilder, CaptionsSitAboveOrBesideTheirControl)
{
    TToolTab tab;
    QWidget box(&tab);
    // The edit sits in the box and not directly on the tab, so the parent check below shows that a
    // caption follows its control's parent.
    auto *edit = new QLineEdit(&box);
    edit->setGeometry(120, 60, 100, 24);
    TUIBuilder builder(&tab);

    QLabel *above = builder.AddCaption("Page Scale", edit, true);
    EXPECT_EQ(above->text(), "Page Scale :");
    EXPECT_EQ(above->parentWidget(), &box);
    // The caption shares the control's left edge and starts 16 pixels above it: 60 - 16 = 44.
    EXPECT_EQ(above->pos(), QPoint(120, 44));

    QLabel *beside = builder.AddCaption("Size", edit, false);
    EXPECT_GT(beside->width(), 0);
    // The label's width depends on the font, so the check fixes its right edge and not its x: x +
    // width must be 116.
    EXPECT_EQ(beside->x() + beside->width() + 4, 120) << "4 pixels left of the control";
    // The control's middle is at 60 + 12, and the label starts 8 above that, at 64.
    EXPECT_EQ(beside->y(), 60 + 12 - 8);

    // With no control to follow, the label goes onto the builder's tab.
    QLabel *label = builder.NewLabel("Colour");
    EXPECT_EQ(label->text(), "Colour :");
    EXPECT_EQ(label->parentWidget(), &tab);
    // The alignment is a set of flags, so only the one that matters is tested.
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
}

TEST(UITools, EveryToolTabHasItsOwnCaptionWhileMenusKeepTheCatalogues)
{
    // Every id that a tool with a tab of its own has, with its tab's caption
    // and the caption its menu items and buttons keep (null: the id has no
    // catalogue entry).
    struct Case {
        int id;
        const char *tab;
        const char *catalogue;
    };
    const Case cases[] = {
        {8, "Macros", "Run Macro ..."},
        {75, "Text", "Text labels"},
        {86, "Identifiers", "Identifiers"},
        {92, "Legend", "Layer Legend"},
        {95, "Title Box", "Title Box"},
        {103, "Shapes", "Measured Shapes"},
        {107, "Transform", "Transform ..."},
        {119, "Parallels", "Parallel Lines ..."},
        {125, "Streets", "Street Gazetteer"},
        {126, "Schedule", "Property Schedule"},
        {129, "Markers", "Spot Markers"},
        {134, "Sport Pitch", "Sports Pitches"},
        {137, "Skerrow", "Skerrow"},
        {142, "Trees", "Trees"},
        {146, "Trees", nullptr},
        {147, "Data", "Data"},
    };
    TToolMgr mgr(Catalogue(), ToolCreationOrder());
    std::map<int, std::string> expected;
    for (const Case &c : cases)
        expected[c.id] = c.tab;
    std::map<int, std::string> captions;
    // The sweep covers the whole uint8_t range, with an int counter so that it ends after 255.
    for (int id = 0; id <= 255; ++id)
        if (mgr.IsUITool(uint8_t(id)))
            captions[id] = mgr.TabCaption(uint8_t(id));
    // Comparing whole maps catches both a missing tab and an unexpected one, as well as a wrong
    // caption.
    EXPECT_EQ(captions, expected) << "every tool with a tab, and no other";
    // The same ids must keep their catalogue captions, so id 8 is "Macros" on its tab but "Run
    // Macro ..." in a menu. The row with a null caption is skipped.
    for (const Case &c : cases)
        if (c.catalogue)
            EXPECT_EQ(mgr.Buttons().ToolCaption(uint8_t(c.id)), c.catalogue) << "id " << c.id;
    // An id without a tab of its own is named as in the catalogue.
    EXPECT_EQ(mgr.TabCaption(16), "Print Page ...");
}
