// Objects put on another layer through KrtObject.hLayer inside a host's
// undo step: the step gives each object back to the layer it came from and
// takes it to the new one again, down to the saved bytes.
#include "object_model_fixture.h"

#include "engine/kernel/undo.h"
#include "tests/support/saved_map_difference.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_groups.h"

#include <QTemporaryDir>

namespace {

TEST_F(ObjectModelTest, LayerChangesInAHostsStepAreUndoneAndRedoneWithIt)
{
    const OBJHANDLE roads = AddLayer(101, "Roads");
    const OBJHANDLE rivers = AddLayer(102, "Rivers");
    const OBJHANDLE fields = AddLayer(103, "Fields");
    // The objects come from two layers, one of them a group's member; one
    // object already on the target layer stays where it is.
    const OBJHANDLE square = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE line = Polyline({{0, 0}, {40, 0}});
    const OBJHANDLE label = AddText("N", {50, 50}, "Arial");
    const OBJHANDLE member = Polyline({{200, 200}, {300, 300}});
    const OBJHANDLE already = Polyline({{500, 500}, {600, 600}});
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, &member, 1, 0), 1);
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    auto layerOf = [&](OBJHANDLE h) { return OBJHANDLE(Long(On(item(h).get(), "hLayer"))); };
    const std::vector<std::pair<OBJHANDLE, OBJHANDLE>> placed = {
        {square, roads}, {line, roads}, {label, rivers}, {member, rivers}, {already, fields}};
    for (const auto &[h, layer] : placed)
        ASSERT_EQ(PutOn(item(h).get(), "hLayer", VariantFromLong(int32_t(layer))), S_OK);
    for (const auto &[h, layer] : placed)
        ASSERT_EQ(layerOf(h), layer) << h;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto saved = [&](const char *name) { return SavedInto(dir.path(), name); };
    auto undo = Property("UndoRedo");
    On(undo.get(), "Clear");
    const QByteArray before = saved("before");
    ASSERT_EQ(Long(On(undo.get(), "UndoItemsCount")), 0);

    // As the editor's Move to Layer does: one step, code 25.
    On(undo.get(), "BeginStep");
    for (const auto &[h, layer] : placed)
        ASSERT_EQ(PutOn(item(h).get(), "hLayer", VariantFromLong(int32_t(fields))), S_OK);
    On(undo.get(), "EndStep", {VariantFromShort(25)});
    ASSERT_EQ(Long(On(undo.get(), "UndoItemsCount")), 1) << "the move is a step of its own";
    EXPECT_EQ(Undo_GetStepWithIndex(hwnd(), 0, 1), 25);
    for (const auto &[h, layer] : placed)
        EXPECT_EQ(layerOf(h), fields) << h;
    const QByteArray moved = saved("moved");
    ASSERT_NE(moved, before);

    On(undo.get(), "Undo", {VariantFromLong(1)});
    for (const auto &[h, layer] : placed)
        EXPECT_EQ(layerOf(h), layer) << "back on its old layer: " << h;
    EXPECT_TRUE(saved("undone") == before) << "Undo gives back the document as it was";
    EXPECT_EQ(Long(On(undo.get(), "RedoItemsCount")), 1);

    On(undo.get(), "Redo", {VariantFromLong(1)});
    for (const auto &[h, layer] : placed)
        EXPECT_EQ(layerOf(h), fields) << "moved again: " << h;
    EXPECT_TRUE(saved("redone") == moved) << "Redo gives the moved document";

    // And back once more: the history holds after a redo.
    On(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_TRUE(saved("undone again") == before);
}

TEST_F(ObjectModelTest, ObjectsMovedOneAtATimeKeepEachLayerOnceInTheStep)
{
    // A host moves its selection object by object: each object's block is
    // kept, and the two layers' blocks (each holding a link per member)
    // once for the whole step, not once per object.
    const OBJHANDLE from = AddLayer(101, "From");
    const OBJHANDLE to = AddLayer(102, "To");
    constexpr int kMoved = 30;
    std::vector<OBJHANDLE> lines;
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    for (int k = 0; k < kMoved; ++k) {
        lines.push_back(Polyline({{k * 10, 0}, {k * 10 + 5, 5}}));
        ASSERT_EQ(PutOn(item(lines.back()).get(), "hLayer", VariantFromLong(int32_t(from))), S_OK);
    }
    auto undo = Property("UndoRedo");
    On(undo.get(), "Clear");
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    On(undo.get(), "BeginStep");
    const int before = Undo_GetPositionCurStep(kernel);
    for (const OBJHANDLE h : lines)
        ASSERT_EQ(PutOn(item(h).get(), "hLayer", VariantFromLong(int32_t(to))), S_OK);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel) - before, kMoved + 2) << "a record per object and per layer";
    On(undo.get(), "EndStep", {VariantFromShort(25)});

    On(undo.get(), "Undo", {VariantFromLong(1)});
    for (const OBJHANDLE h : lines)
        EXPECT_EQ(OBJHANDLE(Long(On(item(h).get(), "hLayer"))), from) << h;
    int32_t count = 0;
    map_layer_Get(hwnd(), to, &count, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
    EXPECT_EQ(count, 0) << "the layer they went to is empty again";
    On(undo.get(), "Redo", {VariantFromLong(1)});
    map_layer_Get(hwnd(), to, &count, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
    EXPECT_EQ(count, kMoved);
}

// hLayer 0 names the active layer. Puts that move nothing (an object given
// 0 while on the active layer, a layer or a handle naming nothing given a
// layer) leave the map unmarked and the saved bytes as they were; an object
// on another layer given 0 goes to the active layer, and that marks.
TEST_F(ObjectModelTest, LayerPutsThatMoveNothingLeaveTheMapUnmarked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE active = ctl->GetObjectLayer(0);
    ASSERT_NE(active, 0u);
    const OBJHANDLE roads = AddLayer(101, "Roads");
    const OBJHANDLE square = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE line = Polyline({{0, 0}, {40, 0}});
    ASSERT_EQ(ctl->GetObjectLayer(square), active);
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    ASSERT_EQ(PutOn(item(line).get(), "hLayer", VariantFromLong(int32_t(roads))), S_OK);
    ASSERT_EQ(ctl->GetObjectLayer(line), roads);
    const QByteArray before = SavedInto(dir.path(), "before");
    const struct {
        const char *what;
        OBJHANDLE object, layer;
    } still[] = {
        {"on the active layer, given 0", square, 0},
        {"a layer given a layer", roads, active},
        {"a layer given 0", roads, 0},
        {"a handle naming nothing", OBJHANDLE(0xFFFFF), roads},
    };
    for (const auto &c : still) {
        ctl->SetIsModified(false);
        ASSERT_EQ(PutOn(item(c.object).get(), "hLayer", VariantFromLong(int32_t(c.layer))), S_OK) << c.what;
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << c.what;
    }
    EXPECT_EQ(ctl->GetObjectLayer(square), active);

    ctl->SetIsModified(false);
    ASSERT_EQ(PutOn(item(line).get(), "hLayer", VariantFromLong(0)), S_OK);
    EXPECT_EQ(ctl->GetObjectLayer(line), active) << "0 is the active layer";
    EXPECT_TRUE(ctl->GetIsModified());
}

} // namespace
