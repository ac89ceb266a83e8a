/*
 * These tests change a window's selection list through kernel calls and messages, then compare
 * what three sources say about it: the ordered links returned by selected(), the flag bits on the
 * objects, and the current object the list reports. GF_SELECTED marks an object the list links to,
 * while GF_DRAWNSELECTED marks the leaves that appear selected, either directly or through a
 * selected group above them. Tests that need a hierarchy start with makeNest(), and the list must
 * be changed before the flags or the current object are read, since both follow from it.
 */
#include "docmodel_fixture.h"

#include <cstring>

using namespace docmodeltest;

namespace {

class SelectionListTest : public DocModelTest {
protected:
    // obj in g2 in g1 under the aspect, all on layer 0.
    void makeNest()
    {
        // Built from the inside out, because makeGroup takes its members as existing handles; g2
        // gets parent 0 and hangs under g1 only once g1 is made. A second call overwrites the
        // three handles, so a caller that repeats it must delete the earlier objects first.
        obj = makeObject(layer0);
        g2 = makeGroup(0, {obj});
        g1 = makeGroup(aspect, {g2});
    }

    OBJHANDLE current()
    {
        // The fifth argument picks the answer: 0 asks for the current object, 1 for the one before
        // it.
        const LRESULT r = SendOBJectMessage(kernel, 0, selList, 0, GRM_GETSELECTED, 0, 0);
        // With nothing selected the answer can be negative (the list keeps -1 then), so both zero
        // and negative answers become 0, which tests can compare as "no object".
        return r > 0 ? OBJHANDLE(r) : 0;
    }

    OBJHANDLE obj = 0, g1 = 0, g2 = 0;
};

TEST_F(SelectionListTest, SelectNextGroupLevelCyclesOutermostToObject)
{
    makeNest();
    const _COORDPT pt{3, 4};
    // Five steps over three levels show the wrap: after obj the cycle returns to g1. The object
    // passed in is obj each time, so the next level is worked out from what is selected at the
    // moment.
    const OBJHANDLE expected[] = {g1, g2, obj, g1, g2};
    for (OBJHANDLE e : expected) {
        EXPECT_EQ(SelectNextGroupLevel(kernel, selList, obj, &pt), e);
        // Each step replaces the level selected before it rather than adding to it.
        EXPECT_EQ(selected(), std::vector<OBJHANDLE>{e});
    }
    // The list remembers the object and where it was picked.
    _COORDPT got{};
    // The last step selected g2, yet the answer is obj: the current object is the one picked, not
    // the group selected on its behalf.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETSELECTED, 0, LPARAM(&got)), LRESULT(obj));
    EXPECT_EQ(got.x, 3);
    EXPECT_EQ(got.y, 4);
}

TEST_F(SelectionListTest, SetSelectionSelectsExactlyTheHandles)
{
    makeNest();
    const OBJHANDLE other = makeObject(layer0);
    const OBJHANDLE one[] = {obj};
    EXPECT_EQ(SetSelection(window, one, 1, 0, 1), 1u);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{obj});

    const OBJHANDLE group[] = {g2};
    // With 0 as the fourth argument the old selection is dropped first, so g2 takes the place of
    // obj.
    EXPECT_EQ(SetSelection(window, group, 1, 0, 0), 1u);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{g2});

    // Added in array order; null and bad handles are passed over. Selecting
    // obj takes its selected group out.
    const OBJHANDLE more[] = {0, other, 0x7FFFFF00, obj};
    EXPECT_EQ(SetSelection(window, more, 4, 1, 0), 2u);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{other, obj}));
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 2);

    // An empty group is skipped.
    const OBJHANDLE empty[] = {makeGroup(aspect, {})};
    // Zero handles are accepted, but the old selection has been dropped all the same, which leaves
    // the list empty.
    EXPECT_EQ(SetSelection(window, empty, 1, 0, 0), 0u);
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 0);
}

TEST_F(SelectionListTest, FlagsFollowTheSelection)
{
    makeNest();
    const OBJHANDLE leaf2 = makeObject(layer0);
    // g2 now holds two leaves, so the marks must reach both of them from g1, two levels up.
    PutInGroup(kernel, leaf2, g2);
    const OBJHANDLE single = makeObject(layer0);

    SelectNextGroupLevel(kernel, selList, obj, nullptr); // g1
    AddToSelectionWithoutRemoving(kernel, selList, single);
    EXPECT_TRUE(graphFlags(g1) & GF_SELECTED);
    EXPECT_FALSE(graphFlags(g1) & GF_DRAWNSELECTED); // a list is not drawn itself
    for (OBJHANDLE leaf : {obj, leaf2, single})
        EXPECT_TRUE(graphFlags(leaf) & GF_DRAWNSELECTED) << leaf;
    // obj is drawn as selected only through g1; the list has no link to it, so the other bit stays
    // off.
    EXPECT_FALSE(graphFlags(obj) & GF_SELECTED);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{g1, single}));

    // Clearing empties the list but keeps the list itself, and its handle comes back as the
    // result.
    EXPECT_EQ(SelListClear(kernel, selList), selList);
    EXPECT_TRUE(selected().empty());
    for (OBJHANDLE h : {g1, obj, leaf2, single})
        EXPECT_EQ(graphFlags(h) & (GF_SELECTED | GF_DRAWNSELECTED), 0) << h;
    EXPECT_EQ(current(), 0u);
}

// Selecting a group's member takes the group out of the selection; the
// members selected before stay drawn as selected, and so does everything
// below a selected member group.
TEST_F(SelectionListTest, MembersStillSelectedStayDrawnWhenTheirGroupGoes)
{
    makeNest();
    const OBJHANDLE leaf2 = makeObject(layer0);
    PutInGroup(kernel, leaf2, g1);
    // g2 and leaf2 are both direct members of g1, so selecting the second does not push out the
    // first.
    const OBJHANDLE members[] = {g2, leaf2};
    EXPECT_EQ(SetSelection(window, members, 2, 0, 0), 2u);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{g2, leaf2}));
    for (OBJHANDLE leaf : {obj, leaf2})
        EXPECT_TRUE(graphFlags(leaf) & GF_DRAWNSELECTED) << leaf;
    EXPECT_FALSE(graphFlags(g1) & GF_SELECTED);

    SelListClear(kernel, selList);
    // These leaves sit at different depths, leaf2 in g1 and obj in g2. Each is linked directly, so
    // each carries both bits.
    const OBJHANDLE leaves[] = {leaf2, obj};
    EXPECT_EQ(SetSelection(window, leaves, 2, 0, 0), 2u);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{leaf2, obj}));
    for (OBJHANDLE leaf : {obj, leaf2})
        EXPECT_EQ(graphFlags(leaf) & (GF_SELECTED | GF_DRAWNSELECTED), GF_SELECTED | GF_DRAWNSELECTED)
            << leaf;

    // Without the selection nothing stays marked.
    SelListClear(kernel, selList);
    for (OBJHANDLE h : {g1, g2, obj, leaf2})
        EXPECT_EQ(graphFlags(h) & (GF_SELECTED | GF_DRAWNSELECTED), 0) << h;
}

// Objects that join or leave a selected group, by whatever call moves them,
// are drawn as the selection then acts on them: a newcomer with the group's
// marks, a leaver without them (unless selected itself or still under a
// selected group), and nothing drawn as selected once the selection goes.
TEST_F(SelectionListTest, MembersJoiningOrLeavingASelectedGroupAreDrawnAsTheSelectionActs)
{
    enum Move { PutInto, PutOut, Disconnect, RemoveLink, AcrossInside, GroupInto, GroupOut, SelectedOut };
    const struct {
        Move move;
        const char *name;
    } cases[] = {
        {PutInto, "an object put into the selected group"},
        {PutOut, "a member put out of the selected group"},
        {Disconnect, "a member disconnected from the selected group"},
        {RemoveLink, "a member's link taken out of the selected group"},
        {AcrossInside, "a member moved between groups below the selected one"},
        {GroupInto, "a group of two put into the selected group"},
        {GroupOut, "a member group put out of the selected group"},
        {SelectedOut, "a member selected itself put out of the selected group"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round builds its own objects and deletes them at the end, because all the rounds
        // share one kernel and one selection list.
        makeNest(); // obj in g2 in g1
        const OBJHANDLE other = makeObject(layer0);
        const OBJHANDLE loose1 = makeObject(layer0);
        const OBJHANDLE loose2 = makeObject(layer0);
        const OBJHANDLE looseGroup = makeGroup(aspect, {loose1, loose2});
        // Starts empty inside g1, as a destination that is already below the selected group.
        const OBJHANDLE inner = makeGroup(g1, {});
        SelectNextGroupLevel(kernel, selList, obj, nullptr); // selects g1
        // A failed ASSERT leaves the whole test, so later moves would not run; the trace above
        // names the move that failed.
        ASSERT_EQ(selected(), std::vector<OBJHANDLE>{g1});
        ASSERT_TRUE(graphFlags(obj) & GF_DRAWNSELECTED);

        // Each case sorts the objects it affects into those that must be drawn as selected after
        // the move and those that must not.
        std::vector<OBJHANDLE> drawn, plain;
        switch (c.move) {
        case PutInto:
            EXPECT_EQ(PutInGroup(kernel, other, g2), 1);
            drawn = {obj, other};
            break;
        case PutOut:
            // Putting a member into another group moves it, so obj leaves g2 without a separate
            // disconnect.
            EXPECT_EQ(PutInGroup(kernel, obj, aspect), 1);
            plain = {obj};
            break;
        case Disconnect:
            EXPECT_EQ(DisconnectMemberGroup(kernel, g2, obj), 1);
            plain = {obj};
            break;
        case RemoveLink:
            // This removes the bare link instead of calling a group function, and the marks must
            // still follow. OBJ_INVALID would mean that no link was removed.
            EXPECT_NE(RemoveReference(kernel, g2, REF_GROUP_MEMBER, obj), OBJ_INVALID);
            plain = {obj};
            break;
        case AcrossInside:
            // obj leaves one group under g1 and enters another under g1, so its mark must survive
            // the leaving half of the move.
            EXPECT_EQ(PutInGroup(kernel, obj, inner), 1);
            drawn = {obj};
            break;
        case GroupInto:
            EXPECT_EQ(PutInGroup(kernel, looseGroup, g1), 1);
            // looseGroup is not listed, since a group does not get the drawn mark; its two leaves
            // do.
            drawn = {obj, loose1, loose2};
            break;
        case GroupOut:
            EXPECT_EQ(PutInGroup(kernel, g2, aspect), 1);
            // The link between g2 and obj is untouched; obj loses its mark because the group above
            // it moved.
            plain = {obj};
            break;
        case SelectedOut:
            // obj is now selected twice over, by its own link and through g1. Leaving g1 ends only
            // the second, so the mark stays.
            AddToSelectionWithoutRemoving(kernel, selList, obj);
            EXPECT_EQ(PutInGroup(kernel, obj, aspect), 1);
            drawn = {obj};
            break;
        }
        for (OBJHANDLE h : drawn)
            EXPECT_TRUE(graphFlags(h) & GF_DRAWNSELECTED) << h << " is acted on as selected";
        for (OBJHANDLE h : plain)
            EXPECT_FALSE(graphFlags(h) & GF_DRAWNSELECTED) << h << " is not selected";

        // In the first case other joined after g1 was selected, so a clear that reached only the
        // original members would leave it marked.
        SelListClear(kernel, selList);
        for (OBJHANDLE h : {obj, other, loose1, loose2})
            EXPECT_EQ(graphFlags(h) & (GF_SELECTED | GF_DRAWNSELECTED), 0)
                << h << " after the selection went";
        for (OBJHANDLE h : {obj, other, loose1, loose2, looseGroup, inner, g2, g1})
            OBJectDelete(kernel, h);
    }
}

// An object under two selected groups (the outer one selected, the inner
// one added beside it) stays drawn as selected when the inner one goes.
TEST_F(SelectionListTest, AMemberStaysDrawnWhileASelectedGroupAboveHoldsIt)
{
    makeNest();
    SelectNextGroupLevel(kernel, selList, obj, nullptr); // g1
    AddToSelectionWithoutRemoving(kernel, selList, g2);
    ASSERT_EQ(selected(), (std::vector<OBJHANDLE>{g1, g2}));
    // Only the link to g2 goes. Before obj is unmarked, the groups further up must be looked at,
    // and g1 is still selected there.
    EXPECT_NE(RemoveReference(kernel, selList, REF_SELECTED, g2), OBJ_INVALID);
    EXPECT_TRUE(graphFlags(obj) & GF_DRAWNSELECTED);
    SelListClear(kernel, selList);
    EXPECT_FALSE(graphFlags(obj) & GF_DRAWNSELECTED);
}

TEST_F(SelectionListTest, OrderCountAndDuplicates)
{
    const OBJHANDLE a = makeObject(layer0), b = makeObject(layer0), c = makeObject(layer0);
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 0);
    // c goes in first so that the order of adding differs from the order of creation.
    AddToSelectionWithoutRemoving(kernel, selList, c);
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 1);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    AddToSelectionWithoutRemoving(kernel, selList, b);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{c, a, b}));
    // Three links are in the list, but the answer is 2: it tells none, one and several apart and
    // is not the length of the list.
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 2);
    EXPECT_EQ(current(), b);

    const uint16_t before = graphFlags(a);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    // Adding without removing does not look for duplicates, so a gets a second link at the end and
    // its flags do not change.
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{c, a, b, a}));
    EXPECT_EQ(graphFlags(a), before);
}

// An object selected twice (added without removing) stays selected when
// one of its links goes: it keeps its marks until the last one goes, so it
// is never acted on as selected while drawn as not. The same holds for an
// object that a passing list (one made to print given objects) also holds.
TEST_F(SelectionListTest, ObjectStillSelectedKeepsItsMarks)
{
    constexpr uint16_t kMarks = GF_SELECTED | GF_DRAWNSELECTED;
    const OBJHANDLE a = makeObject(layer0), b = makeObject(layer0);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    AddToSelectionWithoutRemoving(kernel, selList, b);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    ASSERT_EQ(selected(), (std::vector<OBJHANDLE>{a, b, a}));
    ASSERT_NE(RemoveReference(kernel, selList, REF_SELECTED, a), OBJ_INVALID);
    // The first matching link is the one removed: {a, b, a} becomes {b, a}.
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{b, a}));
    EXPECT_EQ(graphFlags(a) & kMarks, kMarks);
    ASSERT_NE(RemoveReference(kernel, selList, REF_SELECTED, a), OBJ_INVALID);
    EXPECT_EQ(graphFlags(a) & kMarks, 0);
    EXPECT_EQ(graphFlags(b) & kMarks, kMarks);

    // A second list, filled by inserting links directly, shares b with the window's list but is
    // alone in holding a.
    const OBJHANDLE passing = CreateSelList(kernel);
    ASSERT_NE(passing, 0u);
    ASSERT_NE(InsertRefInPos(kernel, passing, REF_SELECTED, b, -1, -1), OBJ_INVALID);
    ASSERT_NE(InsertRefInPos(kernel, passing, REF_SELECTED, a, -1, -1), OBJ_INVALID);
    EXPECT_EQ(OBJectDelete(kernel, passing), 0);
    EXPECT_EQ(graphFlags(b) & kMarks, kMarks); // still in the window's list
    EXPECT_EQ(graphFlags(a) & kMarks, 0);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{b}));
}

TEST_F(SelectionListTest, RemovingTheCurrentObjectChoosesTheLastSelected)
{
    makeNest();
    const OBJHANDLE tail = makeObject(layer0);
    const OBJHANDLE x = makeObject(layer0);
    SelectNextGroupLevel(kernel, selList, obj, nullptr); // g1
    AddToSelectionWithoutRemoving(kernel, selList, tail);
    AddToSelectionWithoutRemoving(kernel, selList, x);
    ASSERT_EQ(current(), x);

    RemoveReference(kernel, selList, REF_SELECTED, x);
    EXPECT_EQ(current(), tail);
    // The removed object is remembered as the one that was current before tail.
    EXPECT_EQ(OBJHANDLE(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETSELECTED, 1, 0)), x);

    RemoveReference(kernel, selList, REF_SELECTED, tail);
    // Through the selected group to its last member, level by level.
    EXPECT_EQ(current(), obj);
    SelListClear(kernel, selList);
    EXPECT_EQ(current(), 0u);
    // obj was current just before the clear, yet the remembered object is still tail, because
    // clearing does not move obj into that place.
    EXPECT_EQ(OBJHANDLE(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETSELECTED, 1, 0)), tail);
}

TEST_F(SelectionListTest, DeletingSelectedObjectsLeavesTheListConsistent)
{
    makeNest();
    const OBJHANDLE other = makeObject(layer0);
    SelectNextGroupLevel(kernel, selList, obj, nullptr); // g1
    AddToSelectionWithoutRemoving(kernel, selList, other);
    // Deleting the object also takes its link out of the list, with no separate removal.
    OBJectDelete(kernel, other);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{g1});
    EXPECT_EQ(current(), obj); // through g1 to its last leaf
    OBJectDelete(kernel, g1);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(GetNumberOfSelected(kernel, selList), 0);
    // obj was drawn only because of g1, so its mark has to go along with the group.
    EXPECT_EQ(graphFlags(obj) & GF_DRAWNSELECTED, 0);
}

TEST_F(SelectionListTest, NotificationsCarryTheWholeHandle)
{
    ASSERT_EQ(map_notification_Set(window, target, kNotifyMessage), 0u) << "no previous target";
    // Fill the store until handles pass 16 bits.
    OBJHANDLE big = 0;
    // The bound of 0x11000 (69632) is above the 65536 values that fit in 16 bits, and it keeps the
    // loop finite if handles do not grow; the assertion after it catches that case.
    for (int i = 0; i < 0x11000 && big <= 0xFFFF; ++i)
        big = CreateOBJect(kernel, CLASS_EXTRA);
    ASSERT_GT(big, 0xFFFFu);
    const OBJHANDLE object = makeObject(layer0);
    // A handle such as 0x10005 cut to 16 bits would read as 5, so only an object above 0xFFFF can
    // show a loss.
    ASSERT_GT(object, 0xFFFFu);
    // Drops whatever was sent while the objects were being made.
    notifications.clear();

    SelectNextGroupLevel(kernel, selList, object, nullptr);
    SelListClear(kernel, selList);
    std::vector<WindowMessage> selection;
    for (const WindowMessage &m : notifications)
        if (m.wParam == MAPNC_SELECTION)
            selection.push_back(m);
    // One message comes from selecting and one from clearing, and both name the same object.
    ASSERT_EQ(selection.size(), 2u);
    for (const WindowMessage &m : selection) {
        EXPECT_EQ(m.msg, kNotifyMessage);
        EXPECT_EQ(OBJHANDLE(m.lParam), object);
    }
    // The list keeps the whole handle as its current object.
    SelectNextGroupLevel(kernel, selList, object, nullptr);
    EXPECT_EQ(current(), object);
}

TEST_F(SelectionListTest, MeasuresFollowTheSelectionAndClearSetsThemToZero)
{
    const OBJHANDLE poly = CreateOBJect(kernel, CLASS_POLYGON);
    const _COORDPT pts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ASSERT_EQ(TransferOBJectData(kernel, poly, const_cast<_COORDPT *>(pts), sizeof pts, 1), sizeof pts);
    // The points alone are not enough: the polygon keeps its point count in a field of its own,
    // which must match the four points stored.
    StoreField<uint32_t>(OBJectLock(kernel, poly), PS_COUNT, 4);
    InsertLayerRef(kernel, poly, layer0);

    // Turned on before the add, because the area is updated as the selection changes.
    record.calcSelArea = 1;
    AddToSelectionWithoutRemoving(kernel, selList, poly);
    // The square is 10 by 10, which gives 100.
    EXPECT_DOUBLE_EQ(record.selArea, 100.0);
    RemoveReference(kernel, selList, REF_SELECTED, poly);
    EXPECT_DOUBLE_EQ(record.selArea, 0.0);

    AddToSelectionWithoutRemoving(kernel, selList, poly);
    // A planted value shows that clearing writes zero: subtracting the polygon's 100 would give
    // -45, and leaving the field alone would give 55.
    record.selArea = 55;
    SelListClear(kernel, selList);
    EXPECT_EQ(record.selArea, 0.0);
    // Clearing resets the result but not the setting that asks for it.
    EXPECT_EQ(record.calcSelArea, 1);
}

TEST_F(SelectionListTest, ListAnswersAndKeptRectangle)
{
    const OBJHANDLE a = makeObject(layer0, {1, 2, 30, 40});
    AddToSelectionWithoutRemoving(kernel, selList, a);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETVISIBLE, 0, 0), 1);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETSELECTABLE, 0, 0), 1);
    // Keeping and reading the rectangle are separate messages, and the first must come before the
    // second.
    SendOBJectMessage(kernel, 0, selList, 0, GRM_SELLIST_KEEPRECT, 0, 0);
    _COORDRECT kept{};
    SendOBJectMessage(kernel, 0, selList, 0, GRM_SELLIST_GETKEPTRECT, 0, LPARAM(&kept));
    EXPECT_EQ(kept.x1, 1);
    EXPECT_EQ(kept.y2, 40);

    // The message empties the list just as SelListClear does.
    SendOBJectMessage(kernel, 0, selList, 0, GRM_CLEARSELECTED, 0, 0);
    EXPECT_EQ(current(), 0u);

    // The window's selection look: style stored plus one, width 0 read as 1,
    // 0xFFFFFFFF not supplied.
    record.selLineColor = 0x0000FF;
    record.selLineStyle = 3;
    record.selLineWidth = 0;
    GraphDispl rec{};
    // The result is a mask of the fields that were filled in, so a caller must test a bit before
    // using its field.
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETATTRIBUTES, 1, LPARAM(&rec)),
              GD_LINECOLOR | GD_LINESTYLE | GD_LINEWIDTH | GD_FILLPATTERN);
    EXPECT_EQ(rec.lineColor, 0x0000FFu);
    EXPECT_EQ(rec.lineStyle, 2);
    EXPECT_EQ(rec.lineWidth, 1u);
    EXPECT_EQ(rec.fillPattern, 0xFFFF);
    // Style 0 has nothing left after taking off the one, and width -1 is 0xFFFFFFFF; both fields
    // therefore drop out of the mask.
    record.selLineStyle = 0;
    record.selLineWidth = -1;
    GraphDispl bare{};
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, GRM_GETATTRIBUTES, 1, LPARAM(&bare)),
              GD_LINECOLOR | GD_FILLPATTERN);

    char line[130] = {};
    EXPECT_EQ(SendOBJectMessage(kernel, 0, selList, 0, OBJM_INFOLINE, 0, LPARAM(line)), 1);
    // Nothing is current in the empty list: the field's -1 as it stands.
    EXPECT_STREQ(line, "Selected OBJect / point: \tFFFFFFFF (   -1) / (2147483647,2147483647)");
}

TEST_F(SelectionListTest, CompareSelectedOrdersByLayerThenHandle)
{
    const OBJHANDLE l5 = CreateLayerOBJect(kernel, layers, 5, "five");
    // Made before the two objects on layer 0, so that ordering by handle alone would give a
    // different result from ordering by layer.
    const OBJHANDLE onFive = makeObject(l5);
    const OBJHANDLE onZeroA = makeObject(layer0);
    const OBJHANDLE onZeroB = makeObject(layer0);
    const OBJHANDLE g = makeGroup(aspect, {});
    const OBJHANDLE h = makeGroup(aspect, {});
    EXPECT_LT(CompareSelected(kernel, 0, onZeroB, 0, onFive), 0);
    EXPECT_GT(CompareSelected(kernel, 0, onFive, 0, onZeroA), 0);
    EXPECT_LT(CompareSelected(kernel, 0, onZeroA, 0, onZeroB), 0);
    EXPECT_EQ(CompareSelected(kernel, 0, onZeroA, 0, onZeroA), 0);
    // Groups come after objects that lie on a layer, even layer 5, and the next line checks the
    // same pair the other way round.
    EXPECT_GT(CompareSelected(kernel, 0, g, 0, onFive), 0);
    EXPECT_LT(CompareSelected(kernel, 0, onFive, 0, g), 0);
    // Between two groups the handle decides; the expected sign is computed from the handles, so
    // the test does not depend on which was given the lower one.
    EXPECT_EQ(CompareSelected(kernel, 0, g, 0, h), g < h ? -1 : 1);
}

} // namespace
