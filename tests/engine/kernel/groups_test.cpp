/*
 * Tests the tree of groups and aspects kept below a groups root, through member links going down
 * and parent links going up. Aspects are created, sorted, found and activated by name; groups are
 * named, nested, and made from or dissolved into the selection list. Most tests make a call and
 * then read the links back with the fixture's helpers, so the order of members matters as well as
 * their presence. Refusals must leave the tree as it was. UnGroup does not delete the group: the
 * tests do so before they read the members' new parents.
 */
#include "docmodel_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_rect.h"
#include "platform/message_box.h"

#include <cstring>

using namespace docmodeltest;

namespace {

class GroupsTest : public DocModelTest {
protected:
    std::string aspectName(OBJHANDLE a)
    {
        // The name field has a fixed width, so the copy goes into a zeroed buffer one byte longer,
        // which ends the string even if the field is full.
        char n[ASPECT_NAME_SIZE + 1] = {};
        std::memcpy(n, OBJectLock(kernel, a) + offsetof(Aspect, name), ASPECT_NAME_SIZE);
        return n;
    }

    std::vector<std::string> aspectNames()
    {
        // The names come in the order of the root's member links, which lets the tests check
        // sorting and position.
        std::vector<std::string> out;
        for (OBJHANDLE a : targets(groups, REF_GROUP_MEMBER))
            out.push_back(aspectName(a));
        return out;
    }
};

TEST_F(GroupsTest, NewRootHasThePermanentAspectActive)
{
    const OBJHANDLE root = CreateGroupsRoot(kernel);
    ASSERT_NE(root, 0u);
    const OBJHANDLE permanent = GetActiveAspect(kernel, root);
    ASSERT_NE(permanent, 0u);
    EXPECT_EQ(aspectName(permanent), "$Permanent");
    // Creating an aspect under a name already present hands back the existing one, and the root
    // keeps its single member.
    EXPECT_EQ(AspectCreate(kernel, root, "$Permanent"), permanent);
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER).size(), 1u);
    // The document's own root, with its link to AllOBJects before the aspect.
    EXPECT_EQ(aspectName(aspect), "$Permanent");
}

TEST_F(GroupsTest, AspectsSortByNameAndTheActiveOneStays)
{
    const OBJHANDLE zeta = AspectCreate(kernel, groups, "Zeta");
    const OBJHANDLE beta = AspectCreate(kernel, groups, "Beta");
    EXPECT_EQ(aspectNames(), (std::vector<std::string>{"$Permanent", "Beta", "Zeta"}));
    EXPECT_EQ(AspectActivate(kernel, groups, "Zeta"), zeta);
    // "Alpha" sorts ahead of "Zeta" and pushes it one place down. The active aspect has to follow
    // the object, not the place in the list, or "Beta" would now be active.
    AspectCreate(kernel, groups, "Alpha"); // inserted before the active aspect
    EXPECT_EQ(GetActiveAspect(kernel, groups), zeta);

    // A failed activation returns 0 and leaves the former aspect active.
    EXPECT_EQ(AspectActivate(kernel, groups, "Missing"), 0u);
    EXPECT_EQ(GetActiveAspect(kernel, groups), zeta);
    EXPECT_EQ(AspectFind(kernel, groups, "Beta"), beta);
    EXPECT_EQ(AspectFind(kernel, groups, "beta"), 0u);

    // Removing an aspect before the active one keeps it; removing the active
    // one leaves none active.
    RemoveReference(kernel, groups, REF_GROUP_MEMBER, beta);
    EXPECT_EQ(GetActiveAspect(kernel, groups), zeta);
    RemoveReference(kernel, groups, REF_GROUP_MEMBER, zeta);
    EXPECT_EQ(GetActiveAspect(kernel, groups), 0u);

    // Long names are cut to the field, for creation and look-up alike.
    const OBJHANDLE longOne = AspectCreate(kernel, groups, "an aspect with a long name");
    // Nineteen characters remain. If the look-up did not cut the name the same way, the second
    // creation would miss this aspect and add a duplicate.
    EXPECT_EQ(aspectName(longOne), "an aspect with a lo");
    EXPECT_EQ(AspectCreate(kernel, groups, "an aspect with a long name"), longOne);
}

TEST_F(GroupsTest, AspectFindSurvivesAnotherCollationOrder)
{
    AspectCreate(kernel, groups, "B");
    AspectCreate(kernel, groups, "C");
    const OBJHANDLE d = AspectCreate(kernel, groups, "D");
    // Renamed in place, as a document sorted by another collation reads.
    std::memcpy(OBJectLock(kernel, d) + offsetof(Aspect, name), "A", 2);
    ASSERT_EQ(aspectNames(), (std::vector<std::string>{"$Permanent", "B", "C", "A"}));
    // A search that relied on the sort order would give up at "B", the first name greater than
    // "A". The creation below would then add a second "A".
    EXPECT_EQ(AspectFind(kernel, groups, "A"), d);
    const size_t before = targets(groups, REF_GROUP_MEMBER).size();
    EXPECT_EQ(AspectCreate(kernel, groups, "A"), d);
    EXPECT_EQ(targets(groups, REF_GROUP_MEMBER).size(), before);
}

TEST_F(GroupsTest, CompareAspects)
{
    const OBJHANDLE a = AspectCreate(kernel, groups, "a");
    const OBJHANDLE b = AspectCreate(kernel, groups, "b");
    const OBJHANDLE obj = CreateOBJect(kernel, CLASS_POLYLINE);
    EXPECT_LT(CompareAspects(kernel, 0, a, 0, b), 0);
    EXPECT_GT(CompareAspects(kernel, 0, b, 0, a), 0);
    EXPECT_EQ(CompareAspects(kernel, 0, a, 0, a), 0);
    // An aspect ranks after an object of another class, whichever side it is passed on. Two
    // objects that are not aspects are ordered by their handles.
    EXPECT_EQ(CompareAspects(kernel, 0, a, 0, obj), 1);
    EXPECT_EQ(CompareAspects(kernel, 0, obj, 0, a), -1);
    EXPECT_EQ(CompareAspects(kernel, 0, obj, 0, all), obj > all ? 1 : -1);
}

TEST_F(GroupsTest, GroupNames)
{
    const OBJHANDLE g = GroupCreate(&record, "forest");
    ASSERT_NE(g, 0u);
    EXPECT_EQ(targets(aspect, REF_GROUP_MEMBER).back(), g);

    uint32_t length = 0;
    char exact[6];
    // The filler shows which bytes are written: six characters fill the buffer exactly, and below,
    // a limit of 3 must leave the fourth byte as '#'.
    std::memset(exact, '#', sizeof exact);
    EXPECT_EQ(GroupNameGet(kernel, g, &length, exact, 6), 1);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(exact, 6), "forest"); // no room: no zero byte
    length = 0;
    // Without a buffer the call serves to ask for the length alone.
    EXPECT_EQ(GroupNameGet(kernel, g, &length, nullptr, 0), 1);
    EXPECT_EQ(length, 6u);
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GroupNameGet(kernel, g, nullptr, small, 3), 1);
    EXPECT_EQ(std::string(small, 4), "for#");

    EXPECT_EQ(GrupNameSet(kernel, g, "oak"), 1);
    // The stored name includes its zero byte, 3 + 1 for "oak", while the reported length leaves it
    // out. The data has also shrunk from the longer "forest".
    EXPECT_EQ(DataSpaceSize(kernel, g), 4u);
    char buf[16];
    EXPECT_EQ(GroupNameGet(kernel, g, &length, buf, sizeof buf), 1);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(buf, "oak");
    EXPECT_EQ(GrupNameSet(kernel, g, ""), 1);
    EXPECT_EQ(GroupNameGet(kernel, g, &length, buf, sizeof buf), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(buf, "");

    const OBJHANDLE unnamed = GroupCreate(&record, nullptr);
    // A group without a name has no data at all. A null name is refused for it, unlike the empty
    // name, which was accepted above.
    EXPECT_EQ(DataSpaceSize(kernel, unnamed), 0u);
    EXPECT_EQ(GrupNameSet(kernel, unnamed, nullptr), 0);
    EXPECT_EQ(GrupNameSet(kernel, aspect, "x"), 0);
    EXPECT_EQ(GroupNameGet(kernel, aspect, &length, buf, sizeof buf), 0);
}

TEST_F(GroupsTest, GroupsNestAndRefuseToContainThemselves)
{
    const OBJHANDLE obj = makeObject(layer0);
    // Made without a parent and then handed to g1, which gives the chain obj, g2, g1, aspect.
    const OBJHANDLE g2 = makeGroup(0, {obj});
    const OBJHANDLE g1 = makeGroup(aspect, {g2});
    EXPECT_EQ(GroupParentGet(kernel, obj), g2);
    EXPECT_EQ(GroupParentGet(kernel, g2), g1);

    // A result of 1 means that the second object is the first one or lies below it, so linking
    // would close a cycle. Here obj is below g1 by way of g2.
    EXPECT_EQ(CheckGroup(kernel, g1, obj), 1);
    EXPECT_EQ(CheckGroup(kernel, g1, g1), 1);
    EXPECT_EQ(CheckGroup(kernel, obj, g1), 0);

    EXPECT_EQ(PutInGroup(kernel, g1, g2), 0); // into its own member
    EXPECT_EQ(PutInGroup(kernel, g1, g1), 0);
    EXPECT_EQ(PutInGroup(kernel, obj, layer0), 0); // not a group or aspect
    EXPECT_EQ(PutInGroup(kernel, aspect, g1), 0);
    // The refused calls above have not disturbed the existing parent link.
    EXPECT_EQ(GroupParentGet(kernel, g1), aspect);

    // Putting a member where it already is succeeds without adding a second link. The move that
    // follows takes obj out of g2 and appends it behind g2 in g1.
    EXPECT_EQ(PutInGroup(kernel, obj, g2), 1); // already there
    EXPECT_EQ(targets(g2, REF_GROUP_MEMBER), std::vector<OBJHANDLE>{obj});
    EXPECT_EQ(PutInGroup(kernel, obj, g1), 1); // moved up
    EXPECT_EQ(targets(g2, REF_GROUP_MEMBER), std::vector<OBJHANDLE>{});
    EXPECT_EQ(targets(g1, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{g2, obj}));
}

TEST_F(GroupsTest, CycleInADamagedTreeIsRefused)
{
    const OBJHANDLE a = makeGroup(0, {});
    const OBJHANDLE b = makeGroup(a, {});
    // A damaged document: a a member of its own member b.
    ASSERT_NE(InsertRefInPos(kernel, b, REF_GROUP_MEMBER, a, -1, -1), OBJ_INVALID);
    const OBJHANDLE c = makeGroup(aspect, {});
    // The climb from b never ends at c: linking under b is refused, not looped.
    EXPECT_EQ(CheckGroup(kernel, c, b), 1);
    EXPECT_EQ(PutInGroup(kernel, c, b), 0);
    EXPECT_EQ(GroupParentGet(kernel, c), aspect);
    // Attributes climb the parents and stop.
    GraphDispl rec{};
    EXPECT_EQ(SendOBJectMessage(kernel, 0, b, 0, GRM_GETATTRIBUTES, 1, LPARAM(&rec)), 0);
    // Selecting inside the cycle ends too.
    const OBJHANDLE obj = makeObject(layer0);
    ASSERT_NE(InsertRefInPos(kernel, a, REF_GROUP_MEMBER, obj, -1, -1), OBJ_INVALID);
    // The climb from obj goes to a, b and a again, so it has no top to reach. The check asks only
    // that the call returns with some object.
    EXPECT_NE(SelectNextGroupLevel(kernel, selList, obj, nullptr), 0u);
}

// Refusals show no box: they report the engine's string of the reason (none
// without a string table that has it) for the caller to show.
TEST_F(GroupsTest, MakeGroupRefusalsShowNothingAndReportWhy)
{
    const OBJHANDLE a = makeObject(layer0);
    const OBJHANDLE b = makeObject(layer0);
    makeGroup(aspect, {b});
    AddToSelectionWithoutRemoving(kernel, selList, a);
    // The report starts with old text, so the refusal has to clear it even when it has no reason
    // to give.
    FailureReport failure{"left from before", std::nullopt, 0};
    EXPECT_EQ(MakeGroup(kernel, groups, selList, 0, &failure), 0u);
    EXPECT_FALSE(failure) << "the built-in strings have no reason";

    // Supplies texts for ids 107 to 109 only. The trailing line feed is there to be dropped from
    // the report.
    auto previous = SetGraphStringSource([](int id, std::string &text) {
        text = "reason " + std::to_string(id) + "\n";
        return id >= 107 && id <= 109;
    });
    EXPECT_EQ(MakeGroup(kernel, groups, selList, 0, &failure), 0u);
    EXPECT_EQ(failure.text, "reason 107") << "control characters are left out";
    EXPECT_EQ(failure.caption, "");
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONSTOP));
    // The selection now holds a, which has no parent, and b, which sits in a group. Members of one
    // new group must share their parent, so the reason changes from 107 to 108.
    AddToSelectionWithoutRemoving(kernel, selList, b); // b has another parent
    EXPECT_EQ(MakeGroup(kernel, groups, selList, 0, &failure), 0u);
    EXPECT_EQ(failure.text, "reason 108");
    EXPECT_EQ(UnGroup(kernel, a, selList, 0, &failure), 0u);
    EXPECT_EQ(failure.text, "reason 109");
    // A success also clears the report, here of the reason 109 left by ungrouping an object that
    // is no group.
    EXPECT_NE(UnGroup(kernel, GroupParentGet(kernel, b), selList, 0, &failure), 0u);
    EXPECT_FALSE(failure);
    SetGraphStringSource(previous);

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(GroupParentGet(kernel, a), 0u);
}

TEST_F(GroupsTest, MakeGroupGathersTheSelectionAndSelectsTheGroup)
{
    const OBJHANDLE outer = makeGroup(aspect, {});
    const OBJHANDLE a = makeObject(layer0);
    const OBJHANDLE b = makeObject(layer0, {20, 20, 30, 30});
    PutInGroup(kernel, a, outer);
    PutInGroup(kernel, b, outer);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    AddToSelectionWithoutRemoving(kernel, selList, b);

    // Both objects have the same parent, so the new group takes their place below outer and
    // gathers them in selection order. The selection then holds the group instead of its members.
    const OBJHANDLE g = MakeGroup(kernel, groups, selList, undo);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(targets(g, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_EQ(GroupParentGet(kernel, g), outer);
    EXPECT_EQ(targets(outer, REF_GROUP_MEMBER), std::vector<OBJHANDLE>{g});
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{g});
    _COORDRECT r{};
    SendOBJectMessage(kernel, 0, g, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    // The group's bounds join those of its members: x starts at 0 with a and ends at 30 with b.
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.x2, 30);
}

// An object selected twice joins the group once: one member link, one
// parent link, and it counts as one object for the test of two.
TEST_F(GroupsTest, MakeGroupTakesAnObjectSelectedTwiceOnce)
{
    const OBJHANDLE a = makeObject(layer0);
    const OBJHANDLE b = makeObject(layer0, {20, 20, 30, 30});
    AddToSelectionWithoutRemoving(kernel, selList, a);
    AddToSelectionWithoutRemoving(kernel, selList, a);
    // The list itself does hold two links to a. MakeGroup has to count distinct objects, not
    // links.
    ASSERT_EQ(targets(selList, REF_SELECTED).size(), 2u);
    FailureReport failure{};
    EXPECT_EQ(MakeGroup(kernel, groups, selList, 0, &failure), 0u) << "one object is no group";
    EXPECT_EQ(GroupParentGet(kernel, a), 0u);

    AddToSelectionWithoutRemoving(kernel, selList, b);
    const OBJHANDLE g = MakeGroup(kernel, groups, selList, 0, &failure);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(targets(g, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_EQ(targets(a, REF_GROUP_PARENT), std::vector<OBJHANDLE>{g});
    // The members had no parent, so the new group goes under the aspect.
    EXPECT_EQ(GroupParentGet(kernel, g), aspect);
}

TEST_F(GroupsTest, UnGroupMovesMembersUpAndSelectsThem)
{
    const OBJHANDLE obj = makeObject(layer0);
    const OBJHANDLE inner = makeGroup(0, {makeObject(layer0)});
    const OBJHANDLE g = makeGroup(aspect, {obj, inner});

    // The result is the group itself, still in the document. Its members are already selected, but
    // it must be deleted before GroupParentGet is asked, because their first parent link leads to
    // it until then.
    EXPECT_EQ(UnGroup(kernel, g, selList, 0), g);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{obj, inner}));
    EXPECT_TRUE(graphFlags(obj) & GF_SELECTED);
    OBJectDelete(kernel, g);
    // Under an aspect: groups go to the aspect, other objects get no parent.
    EXPECT_EQ(GroupParentGet(kernel, inner), aspect);
    EXPECT_EQ(GroupParentGet(kernel, obj), 0u);

    // Under a group: every member goes to it.
    const OBJHANDLE x = makeObject(layer0);
    const OBJHANDLE mid = makeGroup(0, {x});
    const OBJHANDLE top = makeGroup(aspect, {mid});
    EXPECT_EQ(UnGroup(kernel, mid, selList, 0), mid);
    OBJectDelete(kernel, mid);
    EXPECT_EQ(GroupParentGet(kernel, x), top);

    EXPECT_EQ(UnGroup(kernel, obj, selList, 0), 0u);
    // top is a proper group, so it is the absent selection list that makes this call fail.
    EXPECT_EQ(UnGroup(kernel, top, 0, 0), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GroupsTest, GroupAttributesComeFromItsParents)
{
    const OBJHANDLE g = makeGroup(aspect, {});
    GraphDispl rec{};
    // The record arrives with a line colour already marked in its mask. The group answers with
    // that bit and leaves the colour alone, while an aspect answers 0 to the same record.
    rec.mask = GD_LINECOLOR;
    rec.lineColor = 0x123456;
    EXPECT_EQ(SendOBJectMessage(kernel, 0, g, 0, GRM_GETATTRIBUTES, 1, LPARAM(&rec)), GD_LINECOLOR);
    EXPECT_EQ(rec.lineColor, 0x123456u);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, aspect, 0, GRM_GETATTRIBUTES, 1, LPARAM(&rec)), 0);

    char line[130] = {};
    EXPECT_EQ(SendOBJectMessage(kernel, 0, g, 0, OBJM_INFOLINE, 0, LPARAM(line)), 1);
    EXPECT_NE(std::strstr(line, "<Group>"), nullptr);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, aspect, 0, OBJM_INFOLINE, 0, LPARAM(line)), 1);
    EXPECT_NE(std::strstr(line, "<Aspect>"), nullptr);
    EXPECT_EQ(SendOBJectMessage(kernel, 0, groups, 0, OBJM_INFOLINE, 0, LPARAM(line)), 1);
    EXPECT_NE(std::strstr(line, "<Groups>"), nullptr);
}

} // namespace
