/*
 * Exercises the layer-group calls one at a time on a small document: a root group with three
 * layers, to which each test adds the groups it needs. The tests nest and fill groups through the
 * calls themselves and then read the membership links back, often in exact order. Where a test
 * needs a state outside the usual rules, such as a layer with several parents, it writes the links
 * directly. The calls that change the tree answer 1 when done and 0 when refused, apart from the
 * reset, which answers 0 even when it links a layer.
 */
#include "docmodel_fixture.h"

#include <cstring>

using namespace docmodeltest;

namespace {

class LayerGroupsTest : public DocModelTest {
protected:
    // The root is read before any layer is added, which shows that a new document has it already.
    // The reset then links l1 and l2 behind layer0, the order the tests compare against.
    void SetUp() override
    {
        DocModelTest::SetUp();
        root = LG_RootGet(kernel, all);
        ASSERT_NE(root, 0u);
        l1 = CreateLayerOBJect(kernel, layers, 1, "one");
        l2 = CreateLayerOBJect(kernel, layers, 2, "two");
        ResetLayerGroups(&record);
    }

    OBJHANDLE root = 0, l1 = 0, l2 = 0;
};

TEST_F(LayerGroupsTest, NewDocumentHasTheRootWithItsLayers)
{
    EXPECT_EQ(GroupFlagsGet(kernel, root), GROUPF_LAYERGROUP | GROUPF_LGROOT);
    char name[8] = {};
    uint32_t length = 0;
    EXPECT_EQ(GroupNameGet(kernel, root, &length, name, sizeof name), 1);
    EXPECT_STREQ(name, "Root");
    EXPECT_EQ(GroupParentGet(kernel, root), aspect);
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{layer0, l1, l2}));
    EXPECT_EQ(map_LG_RootGet(&record), root);
    EXPECT_EQ(LG_CreateRoot(kernel, layer0), root);
    EXPECT_EQ(LG_IsRoot(kernel, root), 1);
    EXPECT_EQ(LG_IsLayerGroup(kernel, root), 1);

    // Reset links new layers and answers 0 all the same.
    const OBJHANDLE l3 = CreateLayerOBJect(kernel, layers, 3, "three");
    EXPECT_EQ(ResetLayerGroups(kernel, all), 0);
    EXPECT_EQ(GroupParentGet(kernel, l3), root);
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER).size(), 4u);
    // Reset leaves layers that have a parent where they are.
    EXPECT_EQ(ResetLayerGroups(kernel, all), 0);
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER).size(), 4u);
}

TEST_F(LayerGroupsTest, CreateTakesMembersSetLeavesThemUnderAnAncestor)
{
    const OBJHANDLE members[] = {l1, l2};
    OBJHANDLE g = 0;
    ASSERT_EQ(map_LG_Create(&record, "roads", &g, members, 2, 0), 1);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(GroupParentGet(kernel, g), root);
    EXPECT_EQ(targets(g, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{l1, l2}));
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{layer0, g}));

    // A nested layer group: set leaves layers of its ancestors in place.
    OBJHANDLE inner = 0;
    ASSERT_EQ(map_LG_Create(&record, "minor", &inner, nullptr, 0, 0), 1);
    // The chain is now inner, g, root: l1 and l2 hang on one ancestor of inner and layer0 on the
    // other.
    ASSERT_EQ(ParentGroupSet(kernel, inner, g), 1);
    // Leaving every member where it is still counts as success, so the 1 does not tell whether
    // anything moved.
    EXPECT_EQ(map_LG_Set(&record, nullptr, inner, members, 2, 0), 1);
    EXPECT_TRUE(targets(inner, REF_GROUP_MEMBER).empty());
    const OBJHANDLE fromRoot[] = {layer0};
    EXPECT_EQ(map_LG_Set(&record, "minor roads", inner, fromRoot, 1, 0), 1);
    EXPECT_EQ(GroupParentGet(kernel, layer0), root); // the root is an ancestor too

    // Forced, the members move.
    EXPECT_EQ(LG_SetInt(&record, nullptr, inner, members, 2, 0, 1), 1);
    EXPECT_EQ(targets(inner, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{l1, l2}));

    // Objects that are neither layers nor layer groups are skipped, and so
    // is a member that would contain the group.
    const OBJHANDLE odd[] = {makeObject(layer0), root, g};
    // Taking g would put inner above its own parent and close a loop, and root lies further up the
    // same chain. Skipping all three handles still answers 1.
    EXPECT_EQ(LG_SetInt(kernel, nullptr, inner, odd, 3, 0, 1), 1);
    EXPECT_EQ(targets(inner, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{l1, l2}));
    EXPECT_EQ(GroupParentGet(kernel, g), root);
}

TEST_F(LayerGroupsTest, GetReportsNameAndMembers)
{
    const OBJHANDLE members[] = {l1, l2};
    OBJHANDLE g = 0;
    ASSERT_EQ(map_LG_Create(&record, "abc", &g, members, 2, 0), 1);

    uint32_t length = 0;
    int32_t count = -1;
    // Null buffers of size 0 are allowed and give only the sizes: 3 characters without an ending
    // zero, and 2 members.
    EXPECT_EQ(map_LG_Get(&record, g, &length, nullptr, 0, &count, nullptr, 0), 1);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(count, 2);

    // The buffer has room for the 3 letters and no ending zero, so the text is compared by length
    // and not as a C string.
    char buf[3] = {'#', '#', '#'};
    OBJHANDLE out[1] = {};
    count = -1;
    EXPECT_EQ(map_LG_Get(&record, g, &length, buf, 3, &count, out, 1), 1);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(out[0], l1);
    // The count is the number of members the group has, not of those written: out took 1 of 2.
    EXPECT_EQ(count, 2);

    // An ordinary group is not a layer group.
    const OBJHANDLE plain = makeGroup(aspect, {});
    EXPECT_EQ(map_LG_Set(&record, "x", plain, members, 2, 0), 0);
    EXPECT_EQ(map_LG_Get(&record, plain, &length, buf, 3, &count, out, 1), 0);
}

TEST_F(LayerGroupsTest, TreeChecks)
{
    const OBJHANDLE empty = makeGroup(aspect, {});
    const OBJHANDLE withLine = makeGroup(aspect, {makeObject(layer0)});
    const OBJHANDLE withLayer = makeGroup(aspect, {});
    ASSERT_EQ(InsertRefInPos(kernel, withLayer, REF_GROUP_MEMBER, CreateLayerOBJect(kernel, 0, 9, ""), -1,
                             -1) != OBJ_INVALID,
              true);
    // An empty group passes as a layer tree, one polyline is enough to fail it, and a single layer
    // passes on its own.
    EXPECT_EQ(LG_CheckIfLGTree(kernel, empty), 1);
    EXPECT_EQ(LG_CheckIfLGTree(kernel, withLine), 0);
    EXPECT_EQ(LG_CheckIfLGTree(kernel, withLayer), 1);
    EXPECT_EQ(LG_CheckIfLGTree(kernel, l1), 1);

    EXPECT_EQ(LG_SetGroupTreeAsLG(kernel, withLine), 0);
    EXPECT_EQ(LG_IsLayerGroup(kernel, withLine), 0);
    EXPECT_EQ(LG_SetGroupTreeAsLG(kernel, withLayer), 1);
    EXPECT_EQ(LG_IsLayerGroup(kernel, withLayer), 1);

    EXPECT_EQ(LG_SetGroupAsLG(kernel, all, empty), 1);
    EXPECT_EQ(LG_IsLayerGroup(kernel, empty), 1);
    // Flagging also moves the group, from the first aspect to the layer-group root. A layer is
    // refused by this call although it passes the tree check above.
    EXPECT_EQ(GroupParentGet(kernel, empty), root);
    EXPECT_EQ(LG_SetGroupAsLG(kernel, all, l1), 0);
}

TEST_F(LayerGroupsTest, ParentGroupSetRefusesCycles)
{
    OBJHANDLE a = 0, b = 0;
    ASSERT_EQ(map_LG_Create(&record, "a", &a, nullptr, 0, 0), 1);
    ASSERT_EQ(map_LG_Create(&record, "b", &b, nullptr, 0, 0), 1);
    EXPECT_EQ(ParentGroupSet(kernel, b, a), 1);
    EXPECT_EQ(ParentGroupSet(kernel, b, a), 1); // already there
    EXPECT_EQ(ParentGroupSet(kernel, a, b), 0); // under its own member
    EXPECT_EQ(ParentGroupSet(kernel, a, a), 0);
    EXPECT_EQ(GroupParentGet(kernel, a), root);

    // A layer group goes only under layer groups; 0 means the root.
    const OBJHANDLE plain = makeGroup(aspect, {});
    EXPECT_EQ(ParentGroupSet(kernel, b, plain), 0);
    EXPECT_EQ(ParentGroupSet(kernel, b, 0), 1);
    EXPECT_EQ(GroupParentGet(kernel, b), root);

    // An ordinary group joins a layer group only with a layer tree, and is
    // flagged as one; 0 means the first aspect.
    const OBJHANDLE withLine = makeGroup(aspect, {makeObject(layer0)});
    EXPECT_EQ(ParentGroupSet(kernel, withLine, a), 0);
    EXPECT_EQ(ParentGroupSet(kernel, plain, a), 1);
    EXPECT_EQ(LG_IsLayerGroup(kernel, plain), 1);
    const OBJHANDLE plain2 = makeGroup(makeGroup(aspect, {}), {});
    EXPECT_EQ(ParentGroupSet(kernel, plain2, 0), 1);
    EXPECT_EQ(GroupParentGet(kernel, plain2), aspect);
}

// What a member falls back to depends on it and on the group it leaves: a layer from a layer group
// goes to the layer-group root, a layer from an ordinary group ends with no parent, and an
// ordinary group goes to the first aspect.
TEST_F(LayerGroupsTest, DisconnectRehomesMembers)
{
    const OBJHANDLE members[] = {l1};
    OBJHANDLE lg = 0;
    ASSERT_EQ(map_LG_Create(&record, "lg", &lg, members, 1, 0), 1);
    EXPECT_EQ(DisconnectMemberGroup(kernel, lg, l1), 1);
    EXPECT_EQ(GroupParentGet(kernel, l1), root);
    EXPECT_EQ(DisconnectMemberGroup(kernel, lg, l1), 0); // no longer a member

    const OBJHANDLE inner = makeGroup(0, {});
    const OBJHANDLE plain = makeGroup(aspect, {inner});
    // l2 hangs on the root since SetUp; adding it to plain and then cutting the root's link makes
    // plain the one group that holds it.
    ASSERT_EQ(InsertRefInPos(kernel, plain, REF_GROUP_MEMBER, l2, -1, -1) != OBJ_INVALID, true);
    RemoveReference(kernel, root, REF_GROUP_MEMBER, l2);
    EXPECT_EQ(DisconnectMemberGroup(kernel, plain, l2), 1);
    EXPECT_EQ(GroupParentGet(kernel, l2), 0u);
    EXPECT_EQ(DisconnectMemberGroup(kernel, plain, inner), 1);
    EXPECT_EQ(GroupParentGet(kernel, inner), aspect);
}

TEST_F(LayerGroupsTest, DeleteFromTreeRemovesEveryLink)
{
    OBJHANDLE a = 0, b = 0;
    ASSERT_EQ(map_LG_Create(&record, "a", &a, nullptr, 0, 0), 1);
    ASSERT_EQ(map_LG_Create(&record, "b", &b, nullptr, 0, 0), 1);
    ParentGroupSet(kernel, b, a);
    // Linking by hand passes by the one-parent rule: l1 now hangs on root, a and b at once, and a
    // single call must clear all three links while b stays under a.
    InsertRefInPos(kernel, a, REF_GROUP_MEMBER, l1, -1, -1);
    InsertRefInPos(kernel, b, REF_GROUP_MEMBER, l1, -1, -1);
    EXPECT_EQ(DeleteFromLGTree(kernel, root, l1), 1);
    EXPECT_EQ(GroupParentGet(kernel, l1), 0u);
    EXPECT_EQ(targets(a, REF_GROUP_MEMBER), std::vector<OBJHANDLE>{b});
}

TEST_F(LayerGroupsTest, DeleteGroupsGathersLayersInTheRoot)
{
    const OBJHANDLE m1[] = {l1};
    const OBJHANDLE m2[] = {l2};
    OBJHANDLE a = 0, b = 0;
    ASSERT_EQ(map_LG_Create(&record, "a", &a, m1, 1, 0), 1);
    ASSERT_EQ(map_LG_Create(&record, "b", &b, m2, 1, 0), 1);
    // The tree is now root over layer0 and a, a over l1 and b, b over l2, so dissolving b has a
    // parent other than the root to hand l2 to.
    ASSERT_EQ(ParentGroupSet(kernel, b, a), 1);
    const OBJHANDLE line = makeObject(layer0);
    const OBJHANDLE plain = makeGroup(aspect, {line});

    // One group: its layers go to its parent group.
    EXPECT_EQ(DeleteGroupsFromTree(&record, b), 1);
    EXPECT_EQ(GroupParentGet(kernel, l2), a);
    EXPECT_EQ(GetOBJectClassID(kernel, b), 0);

    // The whole tree: the root gathers every layer, other groups go.
    EXPECT_EQ(DeleteGroupsFromTree(&record, groups), 1);
    EXPECT_EQ(LG_RootGet(kernel, all), root);
    for (OBJHANDLE l : {layer0, l1, l2})
        EXPECT_EQ(GroupParentGet(kernel, l), root) << l;
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER).size(), 3u);
    // plain stood in the first aspect, so its line is left with no parent instead of being handed
    // on.
    EXPECT_EQ(GroupParentGet(kernel, line), 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, plain), 0);
    EXPECT_EQ(DeleteGroupsFromTree(&record, line), 0);
}

// A group of another aspect than the first hands its objects, its inner
// groups' too, to that aspect, where they stood through it; the whole tree's
// dissolving takes the groups of the first aspect and leaves a map object
// that stands in that aspect itself.
TEST_F(LayerGroupsTest, DeleteGroupsKeepsObjectsInTheirAspect)
{
    const OBJHANDLE other = AspectCreate(kernel, groups, "Other");
    ASSERT_NE(other, 0u);
    ASSERT_NE(other, aspect);
    const OBJHANDLE line = makeObject(layer0), inside = makeObject(layer0);
    const OBJHANDLE inner = makeGroup(0, {inside});
    const OBJHANDLE g = makeGroup(other, {line, inner});

    EXPECT_EQ(DeleteGroupsFromTree(&record, g), 1);
    EXPECT_EQ(GetOBJectClassID(kernel, g), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, inner), 0);
    for (OBJHANDLE h : {line, inside})
        EXPECT_EQ(GroupParentGet(kernel, h), other) << h;
    // The order is fixed: the inner group's object comes before the outer group's own, although
    // line was listed first.
    EXPECT_EQ(targets(other, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{inside, line}));

    const OBJHANDLE loose = makeObject(layer0);
    ASSERT_EQ(PutInGroup(kernel, loose, aspect), 1);
    const OBJHANDLE plain = makeGroup(aspect, {makeObject(layer0)});
    EXPECT_EQ(DeleteGroupsFromTree(&record, aspect), 1);
    EXPECT_EQ(GetOBJectClassID(kernel, plain), 0);
    EXPECT_EQ(GetOBJectClassID(kernel, loose), CLASS_POLYLINE);
    EXPECT_EQ(GroupParentGet(kernel, loose), aspect);
}

TEST_F(LayerGroupsTest, AttachToRoot)
{
    const OBJHANDLE page = makePageLayer();
    EXPECT_EQ(LG_AttachToRoot(kernel, page), 1);
    EXPECT_EQ(GroupParentGet(kernel, page), root);
    // A repeated attach answers 1 as well, and page is still the last member.
    EXPECT_EQ(LG_AttachToRoot(kernel, page), 1);
    EXPECT_EQ(targets(root, REF_GROUP_MEMBER).back(), page);
}

} // namespace
