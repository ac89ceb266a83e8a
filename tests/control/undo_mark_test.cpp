// Undo and Redo through the control's commands set the modified mark only
// when the steps they replay change the document: a step whose polyline a
// host removed outside the history (the automation's Remove) moves the
// history and the Undo/Redo states but leaves the saved document, and the
// mark, as they were; a step that still holds its object marks the map.
#include "control_fixture.h"

#include "control/automation/engine_bridge.h"
#include "engine/kernel/undo.h"
#include "engine/window/undo_window.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

namespace {

class UndoMark : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    // A polyline recorded as one "Create Polyline" step.
    OBJHANDLE CreatedPolyline(std::initializer_list<MAP_COORDPT> points)
    {
        const OBJHANDLE h = Polyline(points);
        EXPECT_EQ(Undo_AddNew(ctl->wndRes()->kernel, h), 1);
        EXPECT_EQ(Undo_SetNewStep(hwnd(), ctl->wndRes()->kernel, UNDO_OP_CREATE_POLYLINE), 1);
        return h;
    }
    QByteArray Saved() { return SavedTo(dir.filePath(QString("map%1.mpd").arg(++saves))); }
    bool Modified() const { return ctl->GetIsModified(); }

    QTemporaryDir dir;
    int saves = 0;
};

TEST_F(UndoMark, AStepWhoseObjectAHostRemovedLeavesTheMarkAndTheDocument)
{
    CreatedPolyline({{0, 0}, {1000, 1000}});
    const OBJHANDLE removed = CreatedPolyline({{2000, 0}, {3000, 1000}});
    ASSERT_EQ(Undo_UndoStepsCount(hwnd()), 2);
    EXPECT_EQ(KrtObjectDeleteEngine(*ctl, removed), 0);
    ASSERT_EQ(Undo_UndoStepsCount(hwnd()), 2) << "the removal is no step";
    const QByteArray before = Saved();
    ctl->SetIsModified(false);

    for (const int32_t command : {mCmdUndo, mCmdRedo}) {
        SCOPED_TRACE(command == mCmdUndo ? "undo" : "redo");
        ctl->Command(command);
        EXPECT_EQ(Undo_UndoStepsCount(hwnd()), command == mCmdUndo ? 1 : 2);
        EXPECT_EQ(Undo_RedoStepsCount(hwnd()), command == mCmdUndo ? 1 : 0);
        EXPECT_FALSE(Modified()) << "nothing changed, yet the map was marked";
        EXPECT_EQ(SavedMapDifference(before, Saved()), "");
    }

    // Both steps back: the first takes its polyline away.
    ctl->Command(mCmdUndo);
    ctl->Command(mCmdUndo);
    EXPECT_EQ(Undo_UndoStepsCount(hwnd()), 0);
    EXPECT_TRUE(Modified());
    EXPECT_NE(SavedMapDifference(before, Saved()), "");
}

} // namespace
