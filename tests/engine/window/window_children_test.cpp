/*
 * Checks the functions that put objects into layers, groups, aspects and the selection of a map
 * window, and those that read these links back. The tests build a small document with the
 * fixture's make(), call a function with the window handle, and compare the member lists that
 * children() reads from the kernel in link order, so result codes and stored links are judged
 * apart. A result of 1 often means that the container was accepted, even when entries of the list
 * were skipped. The stale-handle test goes further and compares the flags and links of the whole
 * document before and after a call.
 */
#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "tests/engine/window/window_functions_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

using WindowChildrenTest = WindowFunctionsTest;

TEST_F(WindowChildrenTest, TypesOfObjects)
{
    // The expected type is a number of its own and not the class id. CLASS_EXTRA gives 0, the same
    // answer as handle 0.
    const struct {
        uint16_t cls;
        int type;
    } cases[] = {{CLASS_POLYLINE, 1}, {CLASS_POLYGON, 2}, {CLASS_TEXT, 3},
                 {CLASS_LEGEND, 4},   {CLASS_BITMAP, 5},  {CLASS_NAIL, 7},
                 {CLASS_LAYER, 17},   {CLASS_GROUP, 33},  {CLASS_EXTRA, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(map_object_type_Get(window, make(c.cls)), c.type) << std::hex << c.cls;
    EXPECT_EQ(map_object_type_Get(window, layers), 0) << "the Layers root";
    EXPECT_EQ(map_object_type_Get(window, 0), 0);
    EXPECT_EQ(map_object_type_Get(HWND(0), layer), 0);
}

TEST_F(WindowChildrenTest, AddRefusesListsIntoLayersAndKeepsPlaces)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYLINE, layer);
    const OBJHANDLE group = make(CLASS_GROUP);
    OBJHANDLE other = 0;
    other = CreateLayerOBJect(kernel, layers, -1, "Other");
    // c starts in the other layer, so adding it to the first one must also take it out of there.
    const OBJHANDLE c = make(CLASS_TEXT, other);
    // The list names b before a, with a group and a 0 between them. The result a, b, c shows that
    // members already there are not reordered to match the list, and that unusable entries do not
    // stop the ones after them.
    const OBJHANDLE add[] = {b, group, 0, a, c};
    ASSERT_EQ(CHILDREN_Add(window, layer, add, 5, 0, 0), 1);
    EXPECT_EQ(children(layer, REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{a, b, c}))
        << "the group is left out, a and b keep their places, c comes last";
    EXPECT_TRUE(children(other, REF_LAYER_MEMBER).empty()) << "c left its layer";

    // Replace empties the layer first.
    ASSERT_EQ(CHILDREN_Add(window, layer, &c, 1, 1, 0), 1);
    // c was itself a member when the layer was emptied, so this also shows that an object of the
    // new list comes back.
    EXPECT_EQ(children(layer, REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{c}));

    // Groups take groups and plain objects, never themselves or their parents.
    const OBJHANDLE inner = make(CLASS_GROUP);
    // Two of the four entries cannot go in: layer has the wrong class and group is the container
    // itself. The call still answers 1, because such entries are skipped and not reported.
    const OBJHANDLE intoGroup[] = {inner, a, layer, group};
    ASSERT_EQ(CHILDREN_Add(window, group, intoGroup, 4, 0, 0), 1);
    EXPECT_EQ(children(group, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{inner, a}));
    // group already holds inner, so this link would close a ring. The answer 1 speaks for the
    // container; the empty member list shows that the entry was left out.
    EXPECT_EQ(CHILDREN_Add(window, inner, &group, 1, 0, 0), 1);
    EXPECT_TRUE(children(inner, REF_GROUP_MEMBER).empty()) << "no loop of groups";

    // Aspects take groups only; other containers nothing.
    const OBJHANDLE intoAspect[] = {a, group};
    ASSERT_EQ(CHILDREN_Add(window, aspect, intoAspect, 2, 0, 0), 1);
    // Looking at the last member keeps the check valid whether or not the new document's aspect
    // came with groups of its own.
    EXPECT_EQ(children(aspect, REF_GROUP_MEMBER).back(), group);
    // From here on the container is at fault (the Layers root, a plain object, 0) or the window is
    // missing, and that is what turns the answer into 0.
    EXPECT_EQ(CHILDREN_Add(window, layers, &a, 1, 0, 0), 0);
    EXPECT_EQ(CHILDREN_Add(window, a, &b, 1, 0, 0), 0);
    EXPECT_EQ(CHILDREN_Add(window, 0, &b, 1, 0, 0), 0);
    EXPECT_EQ(CHILDREN_Add(HWND(0), layer, &b, 1, 0, 0), 0);
}

TEST_F(WindowChildrenTest, GetCopiesToCapacityAndCountsAll)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYLINE, layer);
    const OBJHANDLE group = make(CLASS_GROUP);
    const OBJHANDLE members[] = {a, b};
    CHILDREN_Add(window, group, members, 2, 0, 0);
    CHILDREN_Add(window, aspect, &group, 1, 0, 0);

    int32_t count = -1;
    OBJHANDLE out[2] = {};
    // There are two results: count receives the full number of members, the return value the
    // number copied. Without an array nothing can be copied, so they are 2 and 0.
    EXPECT_EQ(CHILDREN_Get(window, layer, &count, nullptr, 10, 0), 0) << "null array with a capacity";
    EXPECT_EQ(count, 2);
    // With room for one of two members, out[1] must keep its initial 0, which shows that nothing
    // is written past the capacity.
    EXPECT_EQ(CHILDREN_Get(window, layer, &count, out, 1, 0), 1);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], 0u);
    // out has two slots for two members, so the huge capacity stays in bounds here; the copy has
    // to end at the member count.
    EXPECT_EQ(CHILDREN_Get(window, layer, nullptr, out, 0x7FFFFFFF, 0), 2) << "capacity beyond the count";
    EXPECT_EQ(CHILDREN_Get(window, a, &count, out, 2, 0), 0);

    OBJHANDLE groupsOut[4] = {};
    int32_t groupsCount = 0;
    // Return value and count agree when the four slots took every group, and the next line relies
    // on that when it uses the count as an index. The group was added last, so it is expected in
    // the last filled slot.
    EXPECT_EQ(map_groups_Get(window, &groupsCount, groupsOut, 4), groupsCount);
    EXPECT_EQ(groupsOut[groupsCount - 1], group);
    EXPECT_EQ(map_group_Get(window, group, &count, out, 2, 1), 2);
    // layer has two members as well, yet this reader answers 0 for a container that is not a
    // group.
    EXPECT_EQ(map_group_Get(window, layer, &count, out, 2, 1), 0);
}

TEST_F(WindowChildrenTest, IdentifiedObjectsStandForTheirIdentifiers)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYGON, layer);
    ASSERT_NE(SetID(kernel, 0, 0, 0, window, a, "A1", "Alpha", 0, 0, nullptr, 0), 0u);
    ASSERT_NE(SetID(kernel, 0, 0, 0, window, b, "B2", "Beta", 0, 0, nullptr, 0), 0u);
    int32_t count = 0;
    OBJHANDLE out[1] = {};
    // Unlike CHILDREN_Get, this function returns the total and not the number copied: 2, though
    // out has room for one. With a null array it returns 0 further down.
    EXPECT_EQ(map_identified_Get(window, &count, out, 1), 2);
    EXPECT_EQ(count, 2);
    // Either object may come first; the order is not part of what is tested.
    EXPECT_TRUE(out[0] == a || out[0] == b);
    EXPECT_EQ(map_identified_Get(window, &count, nullptr, 0), 0);
    EXPECT_EQ(map_id_Search(window, "B2", "Beta"), b);

    // Identifier texts are cut to size - 2 characters.
    const struct {
        int32_t size;
        const char *text;
    } cuts[] = {{5, "A1"}, {3, "A"}, {2, ""}, {1, ""}};
    // a gets a seven-character identifier in place of its first one, longer than what the sizes
    // above can keep.
    ASSERT_NE(SetID(kernel, 0, 0, 0, window, a, "ABCDEFG", "Alpha", 0, 0, nullptr, 0), 0u);
    for (const auto &c : cuts) {
        char code[8];
        // The 'x' filling is a mark: code[size] is the first byte beyond the size given and must
        // still hold it after the call.
        std::memset(code, 'x', sizeof code);
        EXPECT_EQ(map_object_id_Get(window, a, code, c.size, nullptr, 0, nullptr, nullptr), 1);
        // Size 5 keeps three characters, "ABC", and size 3 keeps "A". Sizes 2 and 1 both give an
        // empty string; the condition keeps size - 2 from going negative for 1.
        EXPECT_STREQ(code, std::string("ABCDEFG").substr(0, c.size >= 2 ? c.size - 2 : 0).c_str());
        EXPECT_EQ(code[c.size], 'x');
    }
    char name[40];
    OBJHANDLE t1 = 1, t2 = 1;
    EXPECT_EQ(map_object_id_Get(window, a, nullptr, 0, name, sizeof name, &t1, &t2), 1);
    EXPECT_STREQ(name, "Alpha");
    // name still holds "Alpha" from the call above, so finding it empty afterwards proves the
    // clearing. The new polygon has no identifier, hence the 0.
    EXPECT_EQ(map_object_id_Get(window, make(CLASS_POLYGON, layer), name, sizeof name, nullptr, 0, nullptr,
                                nullptr),
              0);
    EXPECT_STREQ(name, "") << "buffers are cleared first";
}

TEST_F(WindowChildrenTest, GroupsAreMadeFilledAndDissolved)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYLINE, layer);
    // The 7 is a stale value: a refused creation must overwrite it with 0, so that the caller
    // cannot take it for a group.
    OBJHANDLE group = 7;
    EXPECT_EQ(map_group_Create(window, &group, nullptr, 0, 0), 0);
    EXPECT_EQ(group, 0u);
    const OBJHANDLE members[] = {a, b};
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(map_object_group_Get(window, a), group);
    EXPECT_EQ(children(aspect, REF_GROUP_MEMBER).back(), group);

    const OBJHANDLE c = make(CLASS_TEXT, layer);
    // The 1 after the count asks for a replace, so c takes the place of a and b. Asking a for its
    // group then gives 0, which shows that the way back from the member is gone too.
    EXPECT_EQ(map_group_Set(window, group, &c, 1, 1, 0), 1);
    EXPECT_EQ(children(group, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{c}));
    EXPECT_EQ(map_object_group_Get(window, a), 0u);
    EXPECT_EQ(map_group_Set(window, a, &c, 1, 0, 0), 0) << "not a group";

    // The list names the member and not the group: the function finds the group from c and takes c
    // out of it.
    EXPECT_EQ(map_objects_Ungroup(window, &c, 1, 0), 1);
    EXPECT_TRUE(children(group, REF_GROUP_MEMBER).empty());
    EXPECT_EQ(map_objects_Ungroup(window, nullptr, 1, 0), 0);
    EXPECT_EQ(map_objects_Ungroup(HWND(0), &c, 1, 0), 0);
}

// Every object's flags and held links (link id, target), in handle order.
std::vector<std::pair<uint16_t, std::vector<std::pair<uint16_t, OBJHANDLE>>>> linksOf(OBJectKernel *kernel)
{
    std::vector<std::pair<uint16_t, std::vector<std::pair<uint16_t, OBJHANDLE>>>> out;
    // The place in out is the handle minus 1, so two snapshots are equal when the same handles
    // carry the same flags and the same links in the same order. A change in the number of objects
    // shows as a different length.
    for (OBJHANDLE h = 1; h <= KernGiveAllObjectsAmount(kernel); ++h) {
        uint32_t n = 0;
        const OBJectRef *refs = HeldSlots(kernel, h, &n);
        std::vector<std::pair<uint16_t, OBJHANDLE>> held;
        // When HeldSlots gives null, the object is recorded with its flags and an empty list.
        for (uint32_t i = 0; refs && i < n; ++i)
            held.emplace_back(refs[i].id, refs[i].target);
        // The mask 0xFFFF takes in the 16 flag bits, so a changed flag counts as a difference just
        // as a changed link does.
        out.emplace_back(GetOBJectFlag(kernel, h, 0xFFFF), std::move(held));
    }
    return out;
}

// Objects discarded (hidden for undo, their links kept), handles never made
// and 0, handed to the members that link objects into the selection, a group
// or a layer: nothing is linked and no object's links change.
TEST_F(WindowChildrenTest, StaleHandlesAreLinkedNowhere)
{
    const OBJHANDLE live = make(CLASS_POLYGON, layer);
    const OBJHANDLE grouped = make(CLASS_POLYLINE, layer);
    const OBJHANDLE gone = make(CLASS_POLYGON, layer);
    const OBJHANDLE members[] = {grouped, gone};
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    // goneMember stays in the document while its group is discarded; after the undo it must find
    // that group again.
    const OBJHANDLE goneMember = make(CLASS_TEXT, layer);
    OBJHANDLE goneGroup = 0;
    ASSERT_EQ(map_group_Create(window, &goneGroup, &goneMember, 1, 0), 1);
    const OBJHANDLE goneLayer = CreateLayerOBJect(kernel, layers, -1, "Gone");
    ASSERT_NE(goneLayer, 0u);
    // live is selected beforehand, so a call that emptied the selection before refusing a handle
    // would show in the snapshots.
    AddToSelectionWithoutRemoving(kernel, selList, live);
    for (const OBJHANDLE h : {gone, goneGroup, goneLayer})
        ASSERT_EQ(Undo_DeleteOBJect(kernel, h), 1);
    // Closes the three deletions into one step, which the single Undo_Undo near the end takes back
    // together.
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    // Lies 1000 past the number of objects, so it names none of them.
    const OBJHANDLE never = KernGiveAllObjectsAmount(kernel) + 1000;
    // The readers that list a container's members list none of them.
    const auto listed = [&](int32_t n, const OBJHANDLE *all, OBJHANDLE h) {
        // max turns a negative count into an empty range, so that std::find does not get an end
        // that lies before its start.
        return std::find(all, all + std::max(n, 0), h) != all + std::max(n, 0);
    };
    OBJHANDLE all[16] = {};
    // The live layer is looked for too: a reader that listed nothing at all would otherwise pass
    // the checks for absence.
    EXPECT_TRUE(listed(map_layers_Get(window, nullptr, all, 16), all, layer));
    EXPECT_FALSE(listed(map_layers_Get(window, nullptr, all, 16), all, goneLayer));
    EXPECT_FALSE(listed(map_groups_Get(window, nullptr, all, 16), all, goneGroup));
    EXPECT_TRUE(listed(map_group_Get(window, group, nullptr, all, 16, 0), all, grouped));
    EXPECT_FALSE(listed(map_group_Get(window, group, nullptr, all, 16, 0), all, gone));
    EXPECT_FALSE(listed(CHILDREN_Get(window, layer, nullptr, all, 16, 0), all, gone));

    // Each member with the kind of object it links, and its result when it
    // refuses; a member for which 0 names something else leaves 0 out.
    const struct Member {
        const char *name;
        OBJHANDLE discarded;
        bool zeroIsBad;
        // Takes the handle under test with the other arguments fixed, and brings the result to an
        // int so that functions with different result types fit one table.
        std::function<int(OBJHANDLE)> call;
        // Refusal looks different from row to row: map_objects_Unselect answers 1 though it
        // skipped the handle, map_group_Set answers 0 and map_layer_predecessor_Set -1.
        int refused;
    } cases[] = {
        {"AddToSelectionWithoutRemoving", gone, true,
         [&](OBJHANDLE h) {
             AddToSelectionWithoutRemoving(kernel, selList, h);
             // The fixed 0 makes the result check trivial for this row; the comparison of links
             // alone decides it.
             return 0;
         },
         0},
        {"SetSelection", gone, true, [&](OBJHANDLE h) { return int(SetSelection(window, &h, 1, 1, 0)); }, 0},
        {"map_objects_Unselect", gone, true,
         [&](OBJHANDLE h) { return map_objects_Unselect(window, &h, 1, 0); }, 1},
        {"map_objects_Ungroup", gone, true,
         [&](OBJHANDLE h) { return map_objects_Ungroup(window, &h, 1, 0); }, 1},
        {"map_group_Set into it", goneGroup, false,
         [&](OBJHANDLE h) { return map_group_Set(window, h, &live, 1, 0, 0); }, 0},
        {"CHILDREN_Add into it", goneGroup, true,
         [&](OBJHANDLE h) { return CHILDREN_Add(window, h, &live, 1, 0, 0); }, 0},
        {"map_layer_Set moving into it", goneLayer, false,
         [&](OBJHANDLE h) {
             return map_layer_Set(window, h, &live, 1, -1, nullptr, COLORREF(-1), -1, -1, -1, LDF_OWN_STATE,
                                  0, 0, 0);
         },
         0},
        {"map_layer_predecessor_Set moving it", goneLayer, true,
         [&](OBJHANDLE h) { return map_layer_predecessor_Set(window, h, layer); }, -1},
        {"map_layer_predecessor_Set after it", goneLayer, true,
         [&](OBJHANDLE h) { return map_layer_predecessor_Set(window, layer, h); }, -1},
        {"OBJECT_Set adding it to a layer", gone, true,
         [&](OBJHANDLE h) {
             // The container is valid here, so OBJECT_Set answers with its handle although the one
             // entry is skipped; the comparison turns that into 1.
             return int(OBJECT_Set(window, 1, 0, layer, 0, 1, &h, 0, nullptr, 0, 0, 0, 0, 0, 0) == layer);
         },
         1},
        {"OBJECT_Set selecting it", gone, true,
         [&](OBJHANDLE h) {
             return int(OBJECT_Set(window, 1, 0, selList, 0, 1, &h, 0, nullptr, 0, 0, 0, 0, 0, 0) == selList);
         },
         1},
        {"OBJECT_Set into it", goneGroup, false,
         [&](OBJHANDLE h) {
             // Here the stale handle is the container itself, so the plain result is taken and
             // must be 0.
             return int(OBJECT_Set(window, 1, 0, h, 0, 1, &live, 0, nullptr, 0, 0, 0, 0, 0, 0));
         },
         0},
        {"OBJECT_Set into it as a layer", goneLayer, false,
         [&](OBJHANDLE h) {
             return int(OBJECT_Set(window, 1, 0, h, 0, 1, &live, 0, nullptr, 0, 0, 0, 0, 0, 0));
         },
         0},
    };
    for (const Member &m : cases) {
        for (const auto &[kind, h] : {std::pair{"discarded", m.discarded}, std::pair{"never made", never},
                                      std::pair{"0", OBJHANDLE(0)}}) {
            if (!h && !m.zeroIsBad)
                continue;
            const std::string what = std::string(m.name) + " with a handle " + kind;
            // A fresh snapshot for each call keeps a row that changes links from making the rows
            // after it fail as well.
            const auto before = linksOf(kernel);
            EXPECT_EQ(m.call(h), m.refused) << what;
            // Comparing inside EXPECT_TRUE keeps a failure from printing two snapshots of the
            // whole document.
            EXPECT_TRUE(linksOf(kernel) == before) << what << " changed links";
        }
    }
    // The selection clears soundly, and undo gives every discarded object
    // back with its links.
    SelListClear(kernel, selList);
    EXPECT_TRUE(children(selList, REF_SELECTED).empty());
    ASSERT_EQ(Undo_Undo(kernel), 1);
    for (const OBJHANDLE h : {gone, goneGroup, goneLayer})
        EXPECT_EQ(IsOBJectInDocument(kernel, h), 1) << h;
    // The links are asked for from the members' side. gone was discarded out of a live group,
    // goneMember stayed while its group was discarded, so either end of a link is covered.
    EXPECT_EQ(map_object_group_Get(window, gone), group);
    EXPECT_EQ(map_object_group_Get(window, goneMember), goneGroup);
}

TEST_F(WindowChildrenTest, SelectionAddsReplacesAndKeepsItsLook)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYLINE, layer);
    // After the count come flags, colour, style, width, show-nodes, vertex mode, radius and
    // replace. This first call gives the selection a full look for the second one to build on.
    ASSERT_EQ(map_selection_Set(window, &a, 1, 3, 0x0000FF, 2, 4, 1, 0, 6, 1, 0), 1);
    // 0xFFFFFFFF and -1 keep the colour, style, width and radius that the first call set. The
    // flags go from 3 to 5, and show-nodes drops from 1 to 0, because -1 is no keep value there.
    ASSERT_EQ(map_selection_Set(window, &b, 1, 5, 0xFFFFFFFF, -1, -1, -1, 0, -1, 0, 0), 1);
    int32_t count = 0;
    OBJHANDLE out[4] = {};
    uint8_t flags = 0;
    COLORREF colour = 0;
    int32_t style = 0, width = 0, nodes = 0, cursor = -1;
    uint16_t radius = 0;
    MAP_COORDRECT bounds{};
    EXPECT_EQ(map_selection_Get(window, &count, out, 4, &flags, &colour, &style, &width, &nodes, &cursor,
                                &radius, &bounds, 0),
              2)
        << "replace 0 adds";
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(style, 2);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(nodes, 0) << "negative show-nodes is 0";
    EXPECT_EQ(radius, 6);

    // These three functions take the window record instead of the window handle and work on one
    // object at a time.
    EXPECT_EQ(map_IsInSelection(&rec, a), 1);
    EXPECT_EQ(map_RemoveFromSel(&rec, a), 1);
    EXPECT_EQ(map_IsInSelection(&rec, a), 0);
    EXPECT_EQ(map_AddToSel(&rec, a), 1);
    EXPECT_EQ(map_IsInSelection(&rec, a), 1);
    // Unselecting goes through the window handle, yet must reach the same list that
    // map_IsInSelection reads through the record.
    EXPECT_EQ(map_objects_Unselect(window, &b, 1, 0), 1);
    EXPECT_EQ(map_IsInSelection(&rec, b), 0);

    // At this point a is selected and b is not, so a result of one object, b, shows both the
    // removal and the addition.
    ASSERT_EQ(map_selection_Set(window, &b, 1, 0, 0xFFFFFFFF, -1, -1, 0, 0, -1, 1, 0), 1);
    EXPECT_EQ(map_selection_Get(window, &count, out, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0),
              1);
    EXPECT_EQ(out[0], b) << "replace 1 replaces";
    EXPECT_EQ(map_selection_Clear(window, 0), 1);
    EXPECT_EQ(map_selection_Get(window, &count, out, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0),
              0);

    EXPECT_EQ(map_IsInSelection(nullptr, a), 0);
    EXPECT_EQ(map_AddToSel(nullptr, a), 0);
    EXPECT_EQ(map_RemoveFromSel(&rec, 0), 0);
    EXPECT_EQ(map_selection_Set(HWND(0), &a, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(map_selection_Clear(HWND(0), 0), 0);
}

TEST_F(WindowChildrenTest, SelectedGroupCoversItsMembers)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYLINE, layer);
    const OBJHANDLE members[] = {a, b};
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    // The member answers 0 before the group is selected, so the 1 further down can only come from
    // the group.
    EXPECT_EQ(map_object_selection_Get(window, a), 0);
    ASSERT_EQ(map_selection_Set(window, &group, 1, 0, 0xFFFFFFFF, -1, -1, 0, 0, -1, 1, 0), 1);
    EXPECT_EQ(map_object_selection_Get(window, group), 1);
    // a was not put into the selection itself; the answer has to come by way of the group that
    // holds it.
    EXPECT_EQ(map_object_selection_Get(window, a), 1);
    // A polygon of the same layer but of no group shows that the answer does not spread to the
    // whole layer.
    EXPECT_EQ(map_object_selection_Get(window, make(CLASS_POLYGON, layer)), 0);
}

TEST_F(WindowChildrenTest, VertexModesClearTheVertexBitmap)
{
    // The size matches the fixture's client area, so the mark at (3, 4) lies inside the bitmap.
    VertexBitmapResize(&rec, RECT{0, 0, 400, 300});
    for (int32_t mode : {-1, 1}) {
        // The mark is set again in each round, because the last call of the round before cleared
        // it.
        ASSERT_EQ(VertexBitmapMark(&rec, 3, 4), 1);
        // With no objects and replace 0, the vertex mode is the one argument that differs between
        // this call and the next.
        ASSERT_EQ(map_selection_Set(window, nullptr, 0, 0, 0xFFFFFFFF, -1, -1, 0, 0, -1, 0, 0), 1);
        EXPECT_EQ(VertexBitmapTest(&rec, 3, 4), 1) << "mode 0 leaves it";
        ASSERT_EQ(map_selection_Set(window, nullptr, 0, 0, 0xFFFFFFFF, -1, -1, 0, mode, -1, 0, 0), 1);
        EXPECT_EQ(VertexBitmapTest(&rec, 3, 4), 0) << "mode " << mode;
    }
}

// With a notification target, moves between layers and groups and
// selection changes send their codes with the whole handle.
TEST_F(WindowChildrenTest, NotificationsCarryFullHandles)
{
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    const UINT message = 0x8123;
    // The handler holds seen by reference, so the window is destroyed at the end of the test while
    // the vector still exists. Messages with another number are ignored.
    const HWND target = CreateHeadlessWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == message)
            seen.emplace_back(w, l);
        return 0;
    });
    map_notification_Set(window, target, message);
    OBJHANDLE object = 0;
    // Makes objects until a handle no longer fits 16 bits. If the handle were packed into one
    // 16-bit word, 0x10000 would arrive as 0.
    while (object <= 0xFFFF)
        object = CreateOBJect(kernel, CLASS_POLYGON);
    ASSERT_NE(InsertLayerRef(kernel, object, layer), OBJ_INVALID);
    const OBJHANDLE other = CreateLayerOBJect(kernel, layers, -1, "Other");
    // Drops what the setup steps may have sent, so that the exact comparison sees the move alone.
    seen.clear();
    ASSERT_EQ(CHILDREN_Add(window, other, &object, 1, 0, 0), 1);
    // The order is part of the contract: the object is first reported as taken from its old layer,
    // then as put into the new one.
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, LPARAM>>{{MAPNC_TAKEN_FROM, LPARAM(object)},
                                                            {MAPNC_PUT_INTO, LPARAM(object)}}));
    seen.clear();
    ASSERT_EQ(map_selection_Set(window, &object, 1, 0, 0xFFFFFFFF, -1, -1, 0, 0, -1, 1, 0), 1);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
    // arrived.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<WPARAM, LPARAM>{MAPNC_SELECTION, LPARAM(object)}));
    // Notification is switched off before the target goes, so that the later teardown of the map
    // window has no destroyed window to send to.
    map_notification_Set(window, 0, 0);
    DestroyWindow(target);
}

} // namespace
