// A host's step dropped instead of ended (a long import the user cancelled):
// what the step made is taken back down to the saved bytes, and the history
// holds neither a step to undo for it nor one to redo.
#include "object_model_fixture.h"

#include "control/automation/krt_layer.h"
#include "engine/kernel/undo.h"

#include <QTemporaryDir>

namespace {

TEST_F(ObjectModelTest, ADroppedStepLeavesTheDocumentAndItsHistoryAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto undo = Property("UndoRedo");
    // Objects added as a host adds them: typed copies given to the map's
    // collection, each recorded in the open step.
    const auto addCopy = [&](IDispatch *copy) {
        return Long(On(Property("MapObjects").get(), "Add", {VariantFromDispatch(copy)}));
    };
    struct Case {
        const char *name;
        bool earlierStep; // a step closed before: it stays to be undone
    } cases[] = {{"a fresh history", false}, {"after a step", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        On(undo.get(), "Clear");
        if (c.earlierStep) {
            On(undo.get(), "BeginStep");
            ASSERT_NE(addCopy(NewPoly({{0, 0}, {40, 0}}, true).get()), 0);
            On(undo.get(), "EndStep", {VariantFromShort(3)});
        }
        const QByteArray before = SavedInto(dir.path(), "before");
        const int32_t undoBefore = Long(On(undo.get(), "UndoItemsCount"));
        const int32_t layersBefore = Long(On(Property("MapLayers").get(), "Count"));

        // As an import does: a layer of its own, then its shapes.
        On(undo.get(), "BeginStep");
        auto layer = ComPtr<KrtLayer>::Adopt(new KrtLayer);
        layer->SetName("parcels");
        ASSERT_NE(addCopy(layer.get()), 0);
        ASSERT_NE(addCopy(NewPoly({{0, 0}, {100, 0}, {100, 100}, {0, 100}}).get()), 0);
        ASSERT_NE(addCopy(NewPoly({{200, 0}, {300, 0}, {300, 100}}).get()), 0);
        On(undo.get(), "DropStep");

        EXPECT_EQ(ctl->wndRes()->undoEnabled, 1) << "the step is closed";
        EXPECT_EQ(Long(On(Property("MapLayers").get(), "Count")), layersBefore);
        EXPECT_TRUE(SavedInto(dir.path(), "dropped") == before) << "the document as it was";
        EXPECT_EQ(Long(On(undo.get(), "UndoItemsCount")), undoBefore);
        EXPECT_EQ(Long(On(undo.get(), "RedoItemsCount")), 0);
        EXPECT_EQ(Undo_HasUndoStep(ctl->wndRes()->kernel), c.earlierStep);

        // Without an open step there is nothing to drop: the history stays.
        On(undo.get(), "DropStep");
        EXPECT_EQ(Long(On(undo.get(), "UndoItemsCount")), undoBefore);
    }
}

} // namespace
