/*
 * Checks creating, reading, changing, searching and reordering layers, and how the page layer and
 * the undo steps behave under these calls. The tests change layers through the window-level
 * functions and read the outcome back through map_layer_Get, GetOBJectLayer or the member lists;
 * the undo test also compares saved map files. Several argument values mean "leave as it is": -1
 * for number, style and width, 0xFFFFFFFF for the colour and LAYER_FLAGS_KEEP for the layer flags.
 * Tests of a host's step depend on order: undoEnabled goes to 0, the changes are made, it goes
 * back to 1, and Undo_SetNewStep closes the step.
 */
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/undo.h"
#include "tests/engine/window/window_functions_fixture.h"
#include "tests/support/saved_map_difference.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

using WindowLayersTest = WindowFunctionsTest;

// Makes a layer with no members and no look of its own. The EXPECT does not end the test, so after
// a failed creation the caller gets what the call left in l; tests that cannot go on without the
// layer assert the handle themselves.
OBJHANDLE newLayer(HWND window, int32_t number, const char *name,
                   uint16_t display = LDF_VISIBLE | LDF_SELECTABLE)
{
    OBJHANDLE l = 0;
    EXPECT_EQ(map_layer_Create(window, &l, nullptr, 0, number, name, 0xFFFFFFFF, -1, -1, -1, display,
                               LAYER_FLAGS_KEEP, 0),
              1);
    return l;
}

TEST_F(WindowLayersTest, CreateTakesTheNextNumberKeepsThePageLayerLastAndJoinsTheLayerGroupRoot)
{
    // Comparing with the highest number found beforehand keeps the test independent of the layers
    // a new document comes with.
    const int32_t before = map_get_MaxLayNumber(window);
    const OBJHANDLE l = newLayer(window, -1, "Roads");
    ASSERT_NE(l, 0u);
    int32_t number = -5;
    char name[8];
    // The 0 is not a failure: the function returns the number of members copied, and this layer
    // has none. Number and name come back through the pointers.
    ASSERT_EQ(map_layer_Get(window, l, nullptr, nullptr, 0, &number, name, sizeof name, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(number, before + 1);
    EXPECT_EQ(map_get_MaxLayNumber(window), before + 1);
    EXPECT_STREQ(name, "Roads");

    int32_t count = 0;
    OBJHANDLE order[16] = {};
    const int32_t copied = map_layers_Get(window, &count, order, 16);
    // Equality shows that the 16 slots were enough; the indexes count - 1 and count - 2 below
    // depend on it.
    ASSERT_EQ(copied, count);
    EXPECT_TRUE(IsPageLayer(kernel, order[count - 1])) << "the page layer stays last";
    EXPECT_EQ(order[count - 2], l);
    EXPECT_NE(GroupParentGet(kernel, l), 0u) << "a new layer hangs under the layer-group root";

    // A taken number becomes the next free one as well.
    const OBJHANDLE again = newLayer(window, number, "Other");
    int32_t second = 0;
    map_layer_Get(window, again, nullptr, nullptr, 0, &second, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
    // number was the highest in use, so the next free one is number + 1. Creation moves on to
    // another number here, whereas map_layer_Set refuses a taken one.
    EXPECT_EQ(second, number + 1);
}

TEST_F(WindowLayersTest, LookFlagsAndNamesRoundTrip)
{
    // Sixty characters would fit the 64 bytes of the read buffer, so the cut seen below comes from
    // the layer's own field and not from reading.
    const std::string longName(60, 'n');
    OBJHANDLE l = 0;
    ASSERT_EQ(map_layer_Create(window, &l, nullptr, 0, 40, longName.c_str(), 0x123456, 0x00FF00, 3, 7,
                               LDF_VISIBLE | LDF_PREVIEW | LDF_ACTIVE, 1 | 4, 0),
              1);
    struct Read {
        int32_t number;
        char name[64];
        COLORREF colour;
        int32_t fill, style, width;
        uint16_t display, flags;
    } r{};
    map_layer_Get(window, l, nullptr, nullptr, 0, &r.number, r.name, sizeof r.name, &r.colour, &r.fill,
                  &r.style, &r.width, &r.display, &r.flags);
    EXPECT_EQ(std::strlen(r.name), LAYER_NAME_SIZE - 1) << "a long name is cut to its field";
    EXPECT_EQ(r.colour, 0x123456u);
    EXPECT_EQ(r.fill, 0x00FF00);
    EXPECT_EQ(r.style, 3);
    EXPECT_EQ(r.width, 7);
    EXPECT_EQ(r.display, LDF_VISIBLE | LDF_PREVIEW | LDF_ACTIVE);
    EXPECT_EQ(r.flags, 1 | 4);
    // Each given attribute sets its mask bit; flag bits 1 and 4 set 32 and 64.
    StoreField<uint16_t>(OBJectLock(kernel, l), offsetof(Layer, attrMask), 0);
    // The mask was set to 0 just before, so bits left by the creation cannot blur the result.
    // Number, name, style and width are not given and set nothing. Colour and fill account for 1
    // and 8, the two flag bits for 32 and 64, so the mask must be 105.
    map_layer_Set(window, l, nullptr, 0, -1, nullptr, 0x123456, 0x00FF00, -1, -1,
                  LDF_KEEP_VISIBLE | LDF_KEEP_SELECTABLE | LDF_PREVIEW, 1 | 4, 0, 0);
    EXPECT_EQ(LoadField<uint16_t>(OBJectLock(kernel, l), offsetof(Layer, attrMask)), 1 | 8 | 32 | 64);

    // No fill reads back as display bit 128; 65535 keeps the layer flags;
    // 2048 keeps visibility and selectability and clears the preview.
    ASSERT_EQ(map_layer_Set(window, l, nullptr, 0, -1, nullptr, 0xFFFFFFFF, 5, -1, -1, LDF_OWN_STATE | 0,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    // The call before set the fill to 5; this one passes -1, and reading 5 back shows that -1
    // keeps it.
    ASSERT_EQ(map_layer_Set(window, l, nullptr, 0, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    map_layer_Get(window, l, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, &r.fill, nullptr, nullptr,
                  &r.display, &r.flags);
    // The layer was created without LDF_SELECTABLE, so keeping its selectability means that the
    // bit stays absent.
    EXPECT_EQ(r.display, LDF_VISIBLE | LDF_ACTIVE) << "preview cleared, active layer as it was";
    EXPECT_EQ(r.fill, 5);
    EXPECT_EQ(r.flags, 1 | 4);
    // LDF_NO_FILL wins over the fill 9 passed with it, and the fill reads back as -1. The layer
    // flags 0 are a real value, unlike LAYER_FLAGS_KEEP, and clear both bits.
    map_layer_Set(window, l, nullptr, 0, -1, nullptr, 0xFFFFFFFF, 9, -1, -1, LDF_NO_FILL | LDF_KEEP_VISIBLE,
                  0, 0, 0);
    map_layer_Get(window, l, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, &r.fill, nullptr, nullptr,
                  &r.display, &r.flags);
    EXPECT_EQ(r.fill, -1);
    EXPECT_EQ(r.display, LDF_VISIBLE | LDF_ACTIVE | LDF_NO_FILL);
    EXPECT_EQ(r.flags, 0);
}

TEST_F(WindowLayersTest, NameBuffersOfSizesZeroToTwoStayInside)
{
    const OBJHANDLE l = newLayer(window, 7, "Water");
    // The size counts the terminating zero: 0 writes nothing, 1 leaves just the terminator, 2
    // leaves one character and the terminator. buffer[size] is the first byte beyond and must keep
    // its 'x'; with four bytes that index stays inside the array.
    for (uint16_t size : {0, 1, 2}) {
        char buffer[4] = {'x', 'x', 'x', 'x'};
        map_layer_Get(window, l, nullptr, nullptr, 0, nullptr, buffer, size, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        // For size 0 the index size - 1 would lie before the array.
        if (size > 0) {
            EXPECT_EQ(buffer[size - 1], '\0');
            EXPECT_EQ(std::strlen(buffer), size_t(size - 1));
        }
        EXPECT_EQ(buffer[size], 'x') << "size " << size;
    }
}

TEST_F(WindowLayersTest, SetWithNullTakesTheActiveLayerAndChildrenJoin)
{
    // Both objects are made without a layer, so the links found later come from the call under
    // test.
    const OBJHANDLE a = make(CLASS_POLYLINE);
    const OBJHANDLE b = make(CLASS_POLYGON);
    const OBJHANDLE objects[] = {a, b};
    // Layer handle 0 stands for the active layer, which the fixture keeps in layer. The objects
    // join in the order of the list.
    ASSERT_EQ(map_layer_Set(window, 0, objects, 2, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    int32_t count = 0;
    OBJHANDLE got[4] = {};
    EXPECT_EQ(map_layer_Get(window, layer, &count, got, 4, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
              2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    EXPECT_EQ(SendOBJectMessage(kernel, layer, layer, 0, GRM_GETFLAGS, 4, 0), 4)
        << "the layer's flag 4 is set again";
}

// The page and its nail stay in the page layer whoever asks: moved into
// another layer, made members of a new layer, or let go by a replace of the
// page layer's members; the other objects of the list still move.
TEST_F(WindowLayersTest, ThePageAndItsNailStayInThePageLayer)
{
    const OBJHANDLE pageLayer = GetPageLayer(window);
    ASSERT_NE(pageLayer, 0u);
    const OBJHANDLE page = PageCreate(kernel, pageLayer);
    ASSERT_NE(page, 0u);
    const OBJHANDLE nail = make(CLASS_NAIL, pageLayer);
    const OBJHANDLE other = make(CLASS_POLYLINE, layer);
    const OBJHANDLE target = newLayer(window, -1, "Target");
    ASSERT_NE(target, 0u);
    // The movable object stands between the two fixed ones, so a function that gave up at the
    // first refused entry would leave it behind.
    const OBJHANDLE objects[] = {page, other, nail};

    // The answer is 1 although two of the three objects stay where they are: skipping them is not
    // a failure.
    EXPECT_EQ(map_layer_Set(window, target, objects, 3, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    EXPECT_EQ(GetOBJectLayer(kernel, page), pageLayer);
    EXPECT_EQ(GetOBJectLayer(kernel, nail), pageLayer);
    EXPECT_EQ(GetOBJectLayer(kernel, other), target) << "the other objects still move";

    OBJHANDLE made = 0;
    // The same list is now given as the members of a new layer. By this time other is in target,
    // so it has to be taken from there.
    EXPECT_EQ(map_layer_Create(window, &made, objects, 3, -1, "Made", 0xFFFFFFFF, -1, -1, -1,
                               LDF_VISIBLE | LDF_SELECTABLE, LAYER_FLAGS_KEEP, 0),
              1);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(GetOBJectLayer(kernel, page), pageLayer);
    EXPECT_EQ(GetOBJectLayer(kernel, nail), pageLayer);
    EXPECT_EQ(GetOBJectLayer(kernel, other), made);

    // A replace of the page layer's members with the page alone keeps the nail.
    EXPECT_EQ(map_layer_Set(window, pageLayer, &page, 1, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 1, 0),
              1);
    // The nail is missing from the replacing list, which would otherwise mean letting it go; it
    // has to stay without being named.
    EXPECT_EQ(GetOBJectLayer(kernel, page), pageLayer);
    EXPECT_EQ(GetOBJectLayer(kernel, nail), pageLayer);
    // The window finds its page through the page layer, so a page taken off that layer would not
    // be found here.
    EXPECT_EQ(PageGetFromWindow(window), page);

    // The generic adders keep them too.
    const OBJHANDLE another = make(CLASS_POLYGON, layer);
    // The movable object is in the middle again, with page and nail in swapped places around it.
    const OBJHANDLE more[] = {nail, another, page};
    EXPECT_EQ(CHILDREN_Add(window, target, more, 3, 0, 0), 1);
    EXPECT_EQ(GetOBJectLayer(kernel, another), target);
    // OBJECT_Set answers with the handle of the container. It brings another back from target to
    // layer, while the other two entries are passed over.
    EXPECT_EQ(OBJECT_Set(window, 1, 0, layer, 0, 3, more, 0, nullptr, 0, 0, 0, 0, 0, 0), layer);
    EXPECT_EQ(GetOBJectLayer(kernel, another), layer);
    // This is a replace through the generic adder, again with the nail left out of the list.
    EXPECT_EQ(CHILDREN_Add(window, pageLayer, &page, 1, 1, 0), 1);
    for (const OBJHANDLE h : {page, nail})
        EXPECT_EQ(GetOBJectLayer(kernel, h), pageLayer) << h;
    EXPECT_EQ(PageGetFromWindow(window), page);
}

TEST_F(WindowLayersTest, SearchFindsByNumberAndName)
{
    const OBJHANDLE a = newLayer(window, 11, "Alpha");
    const OBJHANDLE b = newLayer(window, 12, "Beta");
    // The number -1 and a null name each leave that condition open. When both are given, both must
    // match, which is why 11 with "Beta" finds nothing although each exists.
    EXPECT_EQ(map_layer_Search(window, 12, nullptr), b);
    EXPECT_EQ(map_layer_Search(window, -1, "Alpha"), a);
    EXPECT_EQ(map_layer_Search(window, 11, "Beta"), 0u);
    EXPECT_EQ(map_layer_Search(window, -1, nullptr), layer) << "both open: the active layer";
    EXPECT_EQ(map_layer_Search(HWND(0), 11, nullptr), 0u);
}

// The predecessor moves the layer right after it. (An older form put it one
// place further when it stood before the predecessor: [A, L, B, P, C] gave
// [A, B, P, C, L]; that breaks the contract of the call.)
TEST_F(WindowLayersTest, PredecessorPutsTheLayerRightAfterIt)
{
    // Order without the first layer and the page layer: A L B P C.
    const OBJHANDLE A = newLayer(window, 1, "A"), L = newLayer(window, 2, "L"), B = newLayer(window, 3, "B"),
                    P = newLayer(window, 4, "P"), C = newLayer(window, 5, "C");
    const OBJHANDLE first = layer;
    // Reads the current order, checks that the page layer is at its end and cuts it off, so that
    // the expected lists name just the layers that can move.
    auto order = [&] {
        std::vector<OBJHANDLE> all = children(layers, REF_LAYER_MEMBER);
        EXPECT_TRUE(IsPageLayer(kernel, all.back()));
        all.pop_back();
        return all;
    };
    ASSERT_EQ(order(), (std::vector<OBJHANDLE>{first, A, L, B, P, C}));
    // The result is the layer's new place, counted from 0. L stood at 2 and P at 4; taking L out
    // shifts P to 3, so L belongs at 4. A place worked out before the removal would be 5, behind
    // C.
    EXPECT_EQ(map_layer_predecessor_Set(window, L, P), 4);
    EXPECT_EQ(order(), (std::vector<OBJHANDLE>{first, A, B, P, L, C}));
    // Standing after the predecessor: [first, A, P, L, B, C] with B -> A.
    EXPECT_EQ(map_layer_predecessor_Set(window, B, A), 2);
    EXPECT_EQ(order(), (std::vector<OBJHANDLE>{first, A, B, P, L, C}));
    EXPECT_EQ(map_layer_predecessor_Set(window, C, C), 5) << "its own predecessor: stays";
    // C comes from behind its predecessor this time, so taking it out does not shift first: that
    // layer stays at 0 and C lands at 1.
    EXPECT_EQ(map_layer_predecessor_Set(window, C, first), 1);
    EXPECT_EQ(order(), (std::vector<OBJHANDLE>{first, C, A, B, P, L}));
    EXPECT_EQ(GetActiveLayer(kernel, layers), first) << "the active layer stays";

    const OBJHANDLE page = children(layers, REF_LAYER_MEMBER).back();
    // The page layer can be neither the predecessor nor the layer moved, since it has to stay
    // last. Refusal is -1 because 0 is a place in the order.
    EXPECT_EQ(map_layer_predecessor_Set(window, A, page), -1);
    EXPECT_EQ(map_layer_predecessor_Set(window, page, A), -1);
    EXPECT_EQ(map_layer_predecessor_Set(window, A, make(CLASS_POLYGON, layer)), -1);
    EXPECT_EQ(map_layer_predecessor_Set(window, A, 0), -1);
    EXPECT_EQ(map_layer_predecessor_Set(HWND(0), A, B), -1);
    // The five refused calls must leave the order as the last accepted move made it.
    EXPECT_EQ(order(), (std::vector<OBJHANDLE>{first, C, A, B, P, L}));
}

TEST_F(WindowLayersTest, BadHandlesFailAndChangeNothing)
{
    const OBJHANDLE polygon = make(CLASS_POLYGON, layer);
    // The three bad handles differ in kind: an object of another class, a layer that has been
    // deleted, and a number far beyond the objects made.
    const OBJHANDLE freed = make(CLASS_LAYER);
    OBJectDelete(kernel, freed);
    for (OBJHANDLE bad : {polygon, freed, OBJHANDLE(0x7FFFFFF0)}) {
        EXPECT_EQ(map_layer_Set(window, bad, nullptr, 0, 3, "x", 1, 1, 1, 1, 0, 0, 0, 0), 0);
        EXPECT_EQ(map_layer_Get(window, bad, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
                  0);
    }
    // The 5 is a stale value that a refused creation has to overwrite with 0.
    OBJHANDLE out = 5;
    EXPECT_EQ(map_layer_Create(HWND(0), &out, nullptr, 0, 1, "x", 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(map_get_MaxLayNumber(HWND(0)), 0);
    EXPECT_EQ(map_layers_Get(HWND(0), nullptr, nullptr, 0), 0);
}

// A number the layer may not take refuses the whole call: neither the name
// given with it nor the look nor the objects to move are taken, and the
// caller is answered 0. The layer's own number renames as -1 does.
TEST_F(WindowLayersTest, ANumberTheLayerMayNotTakeWritesNothing)
{
    const OBJHANDLE roads = newLayer(window, 20, "Roads");
    const OBJHANDLE rivers = newLayer(window, 21, "Rivers");
    const OBJHANDLE line = make(CLASS_POLYLINE, layer);
    // Puts number, name and colour into one string, such as "21 Rivers" followed by the colour in
    // decimal, so that one comparison covers the three.
    const auto read = [&](OBJHANDLE l) {
        int32_t number = 0;
        char name[64] = {};
        COLORREF colour = 0;
        map_layer_Get(window, l, nullptr, nullptr, 0, &number, name, sizeof name, &colour, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        return std::to_string(number) + " " + name + " " + std::to_string(colour);
    };
    const std::string was = read(rivers);
    // Neither number is open to rivers: 20 belongs to roads and the other to the page layer.
    for (const int32_t number : {20, PAGE_LAYER_NUMBER}) {
        OBJHANDLE moved = line;
        // A new name, a colour and an object to move travel with the bad number. If the function
        // wrote any of them before checking the number, the reads below would show it.
        EXPECT_EQ(map_layer_Set(window, rivers, &moved, 1, number, "Canals", 0x123456, -1, -1, -1,
                                LDF_OWN_STATE, LAYER_FLAGS_KEEP, 0, 0),
                  0)
            << number;
        EXPECT_EQ(read(rivers), was) << number;
        EXPECT_EQ(GetOBJectLayer(kernel, line), layer) << number;
    }
    // The prefix of eight characters covers number and name and leaves out the colour, which the
    // test did not set.
    EXPECT_EQ(read(roads).substr(0, 8), "20 Roads");

    ASSERT_EQ(map_layer_Set(window, rivers, nullptr, 0, 21, "Canals", 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    EXPECT_EQ(read(rivers).substr(0, 9), "21 Canals");
    // A free number changes together with the name, which also shows that the refusals above did
    // not block later updates.
    ASSERT_EQ(map_layer_Set(window, rivers, nullptr, 0, 22, "Lakes", 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    EXPECT_EQ(read(rivers).substr(0, 8), "22 Lakes");
}

// A host's step that makes objects on the active layer and puts each on
// another layer at once, as a tool drawing a legend does: undo gives back
// the saved bytes as they were, redo those of the drawing, and the active
// layer holds none of them. Each move leaves the active layer after an
// addition to it, so that one kept block of it does not cover the step.
TEST_F(WindowLayersTest, ObjectsMadeAndMovedInAHostsStepUndoAndRedoToTheSavedBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Saves the map into the temporary folder and returns the file's bytes. They are held in
    // memory, so the states before and after the drawing can be compared with files saved later.
    const auto saved = [&](const char *name) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        EXPECT_EQ(MapSave(window, path.c_str()), 1) << name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    // line is on the active layer before the step begins and must be its one member once the drawn
    // objects have moved on.
    const OBJHANDLE line = make(CLASS_POLYLINE, layer);
    const OBJHANDLE frame = newLayer(window, -1, "Frame");
    const OBJHANDLE keys = newLayer(window, -1, "Keys");
    ASSERT_EQ(GetActiveLayer(kernel, layers), layer);
    rec.undoEnabled = 1;
    // Clears the history after the layers are made, so the drawing becomes the step that Undo_Undo
    // takes back, and both layers belong to the state it returns to.
    Undo_Reset(kernel);
    const QByteArray before = saved("before.map");

    // While this is 0, closing the step is left to the host. That is done once below, after the
    // four objects, so a single undo must remove them together.
    rec.undoEnabled = 0;
    std::vector<OBJHANDLE> made;
    // The order of targets matters later: made[0] and made[3] end on frame, made[1] and made[2] on
    // keys.
    for (const OBJHANDLE target : {frame, keys, keys, frame}) {
        const OBJHANDLE o = make(CLASS_POLYLINE, layer);
        // The object is entered in the step as new before it moves, so undo takes away the object
        // itself and not just its change of layer.
        ASSERT_EQ(Undo_AddNew(kernel, o), 1);
        ASSERT_EQ(map_layer_Set(window, target, &o, 1, -1, nullptr, 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                                LAYER_FLAGS_KEEP, 0, 0),
                  1);
        made.push_back(o);
    }
    rec.undoEnabled = 1;
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 21), 1);
    const QByteArray drawn = saved("drawn.map");
    // The lists are kept as the drawing left them, because redo must bring back the same members
    // in the same order.
    const std::vector<OBJHANDLE> onFrame = children(frame, REF_LAYER_MEMBER);
    const std::vector<OBJHANDLE> onKeys = children(keys, REF_LAYER_MEMBER);
    ASSERT_EQ(children(layer, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{line});

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(SavedMapDifference(before, saved("undone.map")), "");
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(children(layer, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{line})
        << "the drawn objects are on their own layers only";
    EXPECT_EQ(children(frame, REF_LAYER_MEMBER), onFrame);
    EXPECT_EQ(children(keys, REF_LAYER_MEMBER), onKeys);
    for (const OBJHANDLE o : made)
        EXPECT_EQ(GetOBJectLayer(kernel, o), o == made[0] || o == made[3] ? frame : keys) << o;
    EXPECT_EQ(SavedMapDifference(drawn, saved("redone.map")), "");
    // A second undo shows that redo left the history in a state from which the step can be taken
    // back again.
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(SavedMapDifference(before, saved("undone again.map")), "");
}

// Inside a host's step, an update refused for a name the page layer may not
// take keeps nothing for the step: closing it then changes nothing, and the
// steps to redo stay.
TEST_F(WindowLayersTest, ARefusedUpdateInAHostsStepLeavesRedoAsItWas)
{
    const OBJHANDLE page = PageLayerGetFromLayers(kernel, layers);
    ASSERT_NE(page, 0u);
    const OBJHANDLE line = make(CLASS_POLYLINE, layer);
    rec.undoEnabled = 1;
    Undo_Reset(kernel);
    // Prepares a step to redo: one change is recorded, closed as a step and undone. Without it the
    // last check on redo would mean nothing, so its presence is asserted.
    ASSERT_EQ(Undo_ChangeObject(kernel, line), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 21), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_TRUE(Undo_HasRedoStep(kernel));

    rec.undoEnabled = 0;
    // Read before the refused call; the same position afterwards shows that the call left no
    // record behind.
    const int recordsBefore = Undo_GetPositionCurStep(kernel);
    OBJHANDLE moved = line;
    // The number is -1 and the look is kept, so the name is what gets the call refused. The object
    // to move is refused with it.
    EXPECT_EQ(map_layer_Set(window, page, &moved, 1, -1, "Renamed", 0xFFFFFFFF, -1, -1, -1, LDF_OWN_STATE,
                            LAYER_FLAGS_KEEP, 0, 0),
              0);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), recordsBefore);
    rec.undoEnabled = 1;
    // Closing a step that holds records would drop the steps to redo. With nothing recorded, it
    // must leave them in place.
    Undo_SetNewStep(window, kernel, 22);
    EXPECT_TRUE(Undo_HasRedoStep(kernel));
    EXPECT_EQ(GetOBJectLayer(kernel, line), layer);
    char name[64] = {};
    map_layer_Get(window, page, nullptr, nullptr, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    // The page layer's name, like the layer of line above, must be what it was before the call.
    EXPECT_STREQ(name, PAGE_LAYER_NAME);
}

} // namespace
