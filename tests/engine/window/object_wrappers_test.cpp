/*
 * Checks the queries on a window's document and the wrappers that reach it through a window
 * handle, using a small document built by hand. The fixture makes the chain they depend on: the
 * window's user data points to the record, and the record names the kernel, the root object and
 * the window. Queries are given the record and wrappers the window, while many results are
 * confirmed by asking the kernel directly. The order in which a test makes, links and selects
 * objects decides the order it expects back. The last test breaks the chain at one link after
 * another and expects failure values.
 */
#include "engine/editing/window_level/object_wrappers.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "engine/window/window_queries.h"
#include "platform/diagnostics.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "tests/support/graph_classes_in_place.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A headless map window whose record holds a new document: layer 0 with
// polylines, polygons and a text, a group in the active aspect, a selection.
class WindowObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes are installed before the kernel and its root objects are made. The macro is
        // needed because a fatal failure inside install would otherwise only leave that function,
        // and SetUp would go on.
        ASSERT_NO_FATAL_FAILURE(classes_.install([](const MessageBoxRequest &) { return IDOK; }));
        kernel = KernelNew();
        ASSERT_NE(kernel, nullptr);
        window = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        all = CreateRootOBJects(kernel, 0, &layers, &groups, &undo, &selList, &idsList);
        ASSERT_NE(all, 0u);
        record.kernel = kernel;
        record.rootObject = all;
        // Without this the record would count as detached and the wrappers would refuse the
        // window, as the last test shows.
        record.hWnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<intptr_t>(&record));
        layer = FirstReference(kernel, layers, REF_LAYER_MEMBER, nullptr);
        aspect = GetActiveAspect(kernel, groups);
        ASSERT_NE(layer, 0u);
        ASSERT_NE(aspect, 0u);
    }

    // Takes things down in the reverse order of SetUp: the window goes first, as its user data
    // still leads to the record and the kernel, and the classes are put back only after the kernel
    // is gone.
    void TearDown() override
    {
        DestroyWindow(window);
        KernelDelete(kernel);
        classes_.restore();
    }

    // Makes an object and, if a holder is given, links it there; without one the object is in the
    // kernel but nothing refers to it. EXPECT is used because ASSERT can't stand in a function
    // that returns a value.
    OBJHANDLE make(uint16_t cls, OBJHANDLE holder = 0, uint16_t id = REF_LAYER_MEMBER)
    {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        if (holder)
            link(holder, id, h);
        return h;
    }

    // Adds a reference from holder to target. The tests count on -1 for both positions to keep the
    // order of the calls, so the first object linked is the first one listed.
    void link(OBJHANDLE holder, uint16_t id, OBJHANDLE target)
    {
        ASSERT_NE(InsertRefInPos(kernel, holder, id, target, -1, -1), OBJ_INVALID);
    }

    void select(OBJHANDLE h) { link(selList, REF_SELECTED, h); }

    // Collects objects by handing each answer back as the next starting point, from 0 until 0
    // comes back. The limit ends a walk that goes round in circles, so that it fails the
    // comparison instead of hanging the test.
    std::vector<OBJHANDLE> walk(ObjTypeMask mask)
    {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h = GetNextHandle(&record, 0, mask); h; h = GetNextHandle(&record, h, mask)) {
            out.push_back(h);
            if (out.size() > 1000)
                break;
        }
        return out;
    }

    OBJectKernel *kernel = nullptr;
    HWND window = 0;
    _WNDRES record;
    OBJHANDLE all = 0, layers = 0, groups = 0, undo = 0, selList = 0, idsList = 0;
    OBJHANDLE layer = 0, aspect = 0;

private:
    GraphClassesInPlace classes_;
};

// ---------------------------------------------------------------------------
// Queries

TEST_F(WindowObjectsTest, CountsAndListsByTypeSelectionAndGroup)
{
    // The order of making differs on purpose from the order of linking and selecting: inner is
    // made before group but is its member, and text is made before both but selected last. area2
    // can be reached from the selection only through two levels of groups.
    const OBJHANDLE line1 = make(CLASS_POLYLINE, layer);
    const OBJHANDLE area1 = make(CLASS_POLYGON, layer);
    const OBJHANDLE text = make(CLASS_TEXT, layer);
    const OBJHANDLE line2 = make(CLASS_POLYLINE, layer);
    const OBJHANDLE area2 = make(CLASS_POLYGON, layer);
    const OBJHANDLE inner = make(CLASS_GROUP);
    const OBJHANDLE group = make(CLASS_GROUP, aspect, REF_GROUP_MEMBER);
    link(group, REF_GROUP_MEMBER, line2);
    link(group, REF_GROUP_MEMBER, inner);
    link(inner, REF_GROUP_MEMBER, area2);
    select(area1);
    select(group);
    select(text);
    // A new document's layer 0 sits under the layer-group root, a Group too.
    const OBJHANDLE layerGroups = LG_RootGet(kernel, all);
    ASSERT_NE(layerGroups, 0u);

    // Without a selection bit objects come in the order they were made. 0x1000 keeps only what is
    // selected itself, so 0x1003 gives area1 but not line2, which is merely in a selected group.
    // 0x2000 goes into groups as well: for 0x2003 the selection gives area1, then group, which is
    // no line or polygon and is passed over, then its members line2 and, through inner, area2;
    // text does not match.
    struct Case {
        ObjTypeMask mask;
        std::vector<OBJHANDLE> expected;
    } cases[] = {
        {0x0003, {line1, area1, line2, area2}},
        {0x0001, {line1, line2}},
        {0x0004, {text}},
        {0x0400, {layerGroups, inner, group}},
        {0x1003, {area1}},
        {0x1004, {text}},
        {0x1400, {group}},
        // selection order: each selected group followed by its members
        {0x2003, {area1, line2, area2}},
        {0x2C00, {area1, group, line2, inner, area2, text}},
        {0x0000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask);
        EXPECT_EQ(walk(c.mask), c.expected);
        EXPECT_EQ(GetHandlesList(&record, c.mask), c.expected) << "the list in one pass";
        EXPECT_EQ(GetHandlesCount(&record, c.mask), int32_t(c.expected.size()));
    }
    EXPECT_TRUE(GetHandlesList(nullptr, OTM_ANY).empty());
    _WNDRES noKernel;
    EXPECT_TRUE(GetHandlesList(&noKernel, OTM_ANY | OTM_SELECTED).empty());
    // The seven objects made above, the layer-group root and layer 0 make nine; the other root
    // objects are not counted.
    EXPECT_EQ(GetHandlesCount(&record, OTM_ANY), 9) << "layer 0 counts as a Layer";
    EXPECT_EQ(GetHandlesCountSel(&record, 0x0003), 0) << "no selection bit";
    // Continuing after an object that only a selected group reaches.
    EXPECT_EQ(GetNextHandleSel(&record, line2, 0x2003), area2);
    // Only text follows in the selection, and the mask leaves texts out.
    EXPECT_EQ(GetNextHandleSel(&record, area2, 0x2003), 0u);
    EXPECT_EQ(GetNextHandleSel(&record, line1, 0x2003), 0u) << "not selected";
    EXPECT_EQ(GetNextHandle(&record, group, OTM_ANY), 0u) << "after the last object";

    CMapObjArr members;
    // A value that must be gone afterwards: the members replace the array's contents and are not
    // added to them.
    members.Add(12345);
    // Counts direct members only, line2 and inner; area2 inside inner is left out. The count is
    // given without an array too.
    EXPECT_EQ(GetGroup(&record, group, nullptr), 2);
    EXPECT_EQ(GetGroup(&record, group, &members), 2);
    EXPECT_EQ(members.GetSize(), 2);
    EXPECT_EQ(members[0], line2);
    EXPECT_EQ(members[1], inner);
    EXPECT_EQ(members.GetGrowBy(), 100);
    CMapObjArr untouched;
    untouched.Add(7);
    EXPECT_EQ(GetGroup(&record, line1, &untouched), 0);
    EXPECT_EQ(untouched.GetSize(), 1) << "no members: the array is left alone";
}

TEST_F(WindowObjectsTest, ObjectsOfAClassAppendToTheArray)
{
    const OBJHANDLE a = make(CLASS_POLYGON, layer);
    const OBJHANDLE b = make(CLASS_POLYGON, layer);
    make(CLASS_POLYLINE, layer);
    CMapObjArr found;
    EXPECT_EQ(GetObjectsType(&record, CLASS_POLYGON, &found), 2);
    // The answer is the size of the array after the call, not the number found this time: two
    // polygons added to the two already there give 4. Without an array, as below, it is the number
    // found.
    EXPECT_EQ(GetObjectsType(&record, CLASS_POLYGON, &found), 4);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], b);
    EXPECT_EQ(found[2], a);
    EXPECT_EQ(GetObjectsType(&record, CLASS_POLYGON, nullptr), 2);
    // Class 0 stands for every class.
    EXPECT_EQ(GetObjectsType(&record, 0, nullptr), int32_t(KernelGetHandlesCount(kernel)));
}

TEST_F(WindowObjectsTest, LayersAndIdentifiers)
{
    const OBJHANDLE second = CreateLayerOBJect(kernel, layers, 2, "Two");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(GetLayersCount(&record), 2);
    EXPECT_EQ(GetNextLayer(&record, 0), layer);
    EXPECT_EQ(GetNextLayer(&record, layer), second);
    EXPECT_EQ(GetNextLayer(&record, second), 0u);
    // The same answer as after the last layer, so a caller can't tell a wrong handle from the end
    // of the list.
    EXPECT_EQ(GetNextLayer(&record, all), 0u) << "not a layer of the root";

    EXPECT_EQ(GetIDsCount(&record), 0);
    // The object counts because it is linked into the identifier list of the document.
    make(CLASS_ID, idsList, REF_IDLIST_MEMBER);
    EXPECT_EQ(GetIDsCount(&record), 1);
}

// ---------------------------------------------------------------------------
// Wrappers

TEST_F(WindowObjectsTest, WrappersRunTheKernelOperationsOfTheWindow)
{
    // The new object has no holder yet; the insertion below links it to the layer and also gives
    // it the reference back, which is then read from the object's side.
    const OBJHANDLE object = CreateOBJectWnd(window, CLASS_POLYLINE);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, object), CLASS_POLYLINE);
    EXPECT_NE(InsertReferenceWnd(window, layer, REF_LAYER_MEMBER, object), OBJ_INVALID);
    int32_t pos = -1;
    EXPECT_EQ(FirstReferenceWnd(window, object, REF_LAYER_BACK, &pos), layer);
    EXPECT_EQ(pos, 0);
    EXPECT_NE(RemoveReferenceWnd(window, layer, REF_LAYER_MEMBER, object), OBJ_INVALID);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, object, 0), 0u) << "the partner went too";
    EXPECT_EQ(BankSetDelStackWnd(window), 1);

    const OBJHANDLE second = CreateLayerOBJect(kernel, layers, 4, "Four");
    EXPECT_EQ(SetActiveLayer(window, second), 1);
    EXPECT_EQ(GetActiveLayer(kernel, layers), second);
    EXPECT_EQ(SetActiveLayer(window, object), 0) << "not a layer of the root";
    // A refused call leaves the earlier choice in place.
    EXPECT_EQ(GetActiveLayer(kernel, layers), second);

    EXPECT_EQ(GetActiveAspectWnd(window), aspect);
    const OBJHANDLE group = CreateGroupWnd(window);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel, group), CLASS_GROUP);
    // The new group is linked both ways: it names the aspect as its parent, and the aspect lists
    // it as its last member.
    EXPECT_EQ(FirstReference(kernel, group, REF_GROUP_PARENT, nullptr), aspect);
    int32_t last = -1;
    EXPECT_EQ(LastReference(kernel, aspect, REF_GROUP_MEMBER, &last), group);
}

TEST_F(WindowObjectsTest, GroupWrappersNeedAnActiveAspect)
{
    ASSERT_GE(RemoveReference(kernel, groups, REF_GROUP_MEMBER, aspect), 0u);
    // Taken after the aspect is unlinked and compared at the end, so a failing call that left a
    // loose group behind would show.
    const uint32_t objects = GetNumberOfOBJectsKernel(kernel, CLASS_GROUP);
    EXPECT_EQ(GetActiveAspectWnd(window), 0u);
    EXPECT_EQ(CreateGroupWnd(window), 0u);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, CLASS_GROUP), objects);
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(WindowObjectsTest, BadWindowsRecordsAndHandlesGiveFailureValues)
{
    const OBJHANDLE good = make(CLASS_POLYLINE, layer);
    const OBJHANDLE freed = make(CLASS_POLYLINE, layer);
    OBJectDelete(kernel, freed);
    // The baseline for the check near the end: none of the failing calls between may add or remove
    // an object.
    const uint32_t objects = GetNumberOfOBJectsKernel(kernel, 0);

    const HWND bare = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND detached = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    _WNDRES away; // a record detached from its window (hWnd cleared)
    // Kernel and root are valid, so only the missing hWnd can make the wrappers refuse this
    // window.
    away.kernel = kernel;
    away.rootObject = all;
    SetWindowLongPtrA(detached, GWLP_USERDATA, reinterpret_cast<intptr_t>(&away));

    struct WindowCase {
        const char *what;
        HWND hwnd;
    } windows[] = {{"window 0", 0},
                   {"not a window", 0xFFFFFFF0u},
                   {"a window with no record", bare},
                   {"a window whose record is detached", detached}};
    for (const WindowCase &w : windows) {
        SCOPED_TRACE(w.what);
        // Starts at a value other than 0, to show that the failing call writes the position.
        int32_t pos = 55;
        EXPECT_EQ(InsertReferenceWnd(w.hwnd, layer, REF_LAYER_MEMBER, good), OBJ_INVALID);
        EXPECT_EQ(RemoveReferenceWnd(w.hwnd, layer, REF_LAYER_MEMBER, good), OBJ_INVALID);
        EXPECT_EQ(FirstReferenceWnd(w.hwnd, good, 0, &pos), 0u);
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(CreateOBJectWnd(w.hwnd, CLASS_POLYLINE), 0u);
        EXPECT_EQ(BankSetDelStackWnd(w.hwnd), 0);
        EXPECT_EQ(SetActiveLayer(w.hwnd, layer), 0);
        EXPECT_EQ(GetActiveAspectWnd(w.hwnd), 0u);
        EXPECT_EQ(CreateGroupWnd(w.hwnd), 0u);
    }

    _WNDRES noKernel;
    _WNDRES noRoot;
    // Has a kernel and a window but no root object, so what is looked up through the root can't be
    // found.
    noRoot.kernel = kernel;
    noRoot.hWnd = window;
    struct RecordCase {
        const char *what;
        _WNDRES *rec;
    } records[] = {
        {"null record", nullptr}, {"record without kernel", &noKernel}, {"record without root", &noRoot}};
    for (const RecordCase &r : records) {
        SCOPED_TRACE(r.what);
        CMapObjArr arr;
        // The mask carries the selection bit 0x1000; without one the answer would be 0 for any
        // record and prove nothing.
        EXPECT_EQ(GetNextHandleSel(r.rec, 0, 0x1800), 0u);
        EXPECT_EQ(GetHandlesCountSel(r.rec, 0x1800), 0);
        EXPECT_EQ(GetLayersCount(r.rec), 0);
        EXPECT_EQ(GetNextLayer(r.rec, 0), 0u);
        EXPECT_EQ(GetIDsCount(r.rec), 0);
        // The record without root is left out here because it does have a kernel, and these calls
        // are held to failure only where that is missing.
        if (r.rec != &noRoot) {
            EXPECT_EQ(GetNextHandle(r.rec, 0, OTM_ANY), 0u);
            EXPECT_EQ(GetHandlesCount(r.rec, OTM_ANY), 0);
            EXPECT_EQ(GetGroup(r.rec, good, &arr), 0);
            EXPECT_EQ(GetObjectsType(r.rec, 0, &arr), 0);
            EXPECT_EQ(arr.GetSize(), 0);
        }
    }

    struct HandleCase {
        const char *what;
        OBJHANDLE h;
    } handles[] = {
        {"handle 0", 0}, {"freed", freed}, {"beyond the bank", 0x7FFFFFFF}, {"all ones", 0xFFFFFFFFu}};
    for (const HandleCase &c : handles) {
        SCOPED_TRACE(c.what);
        CMapObjArr arr;
        int32_t pos = 3;
        EXPECT_EQ(GetGroup(&record, c.h, &arr), 0);
        EXPECT_EQ(arr.GetSize(), 0);
        // Handle 0 is no error here but asks for the first layer; the other three give 0.
        EXPECT_EQ(GetNextLayer(&record, c.h), c.h == 0 ? layer : 0u);
        // For handle 0 this asks for the first selected object, and it gives 0 because nothing is
        // selected in this test.
        EXPECT_EQ(GetNextHandleSel(&record, c.h, 0x1800), 0u);
        // The bad handle is tried as the target first and then, in the next line, as the holder.
        EXPECT_EQ(InsertReferenceWnd(window, layer, REF_LAYER_MEMBER, c.h), OBJ_INVALID);
        EXPECT_EQ(InsertReferenceWnd(window, c.h, REF_LAYER_MEMBER, good), OBJ_INVALID);
        EXPECT_EQ(RemoveReferenceWnd(window, c.h, REF_LAYER_MEMBER, good), OBJ_INVALID);
        EXPECT_EQ(FirstReferenceWnd(window, c.h, 0, &pos), 0u);
        EXPECT_EQ(SetActiveLayer(window, c.h), 0);
    }
    EXPECT_EQ(CreateOBJectWnd(window, 0x7777), 0u) << "unregistered class";
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), objects);
    DestroyWindow(bare);
    // This window points to a record on the stack, so it has to go before the function ends.
    DestroyWindow(detached);
}

} // namespace
