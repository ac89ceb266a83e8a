// Selection measures through the control: a known square in the document's
// units, and the totals following the selection through delete, undo, redo
// and a document opened again.
#include "control_fixture.h"

#include "engine/kernel/map_file.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/window_selection.h"

#include <QTemporaryDir>

namespace {

// Checks the control's length and area totals against a square of known size, with the units set
// before each test. The tests change the selection directly, through commands, or by opening a
// saved file, and then read the totals with no recalculating call between, so the totals must keep
// up by themselves.
class SelectionMeasures : public ControlTest {
protected:
    // The base set-up comes first because the unit calls need the control it makes.
    void SetUp() override
    {
        ControlTest::SetUp();
        // Map units of centimetres; lengths in metres, areas in hectares.
        for (auto [which, unit] : {std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 4}, std::pair{4, 29}})
            ctl->UnitsSet(which, unit);
    }
    // A square of 200 m a side.
    OBJHANDLE Square() { return Polygon({{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}}); }
    int32_t Selected()
    {
        // Starting at -1 keeps a call that never writes the count from passing as an empty
        // selection.
        int32_t count = -1;
        map_selection_Get(hwnd(), &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        return count;
    }
    void ExpectMeasures(double metres, double hectares, const char *when)
    {
        EXPECT_NEAR(ctl->GetObjectLength(0), metres, 1e-9) << when;
        EXPECT_NEAR(ctl->GetObjectArea(0), hectares, 1e-9) << when;
    }
};

TEST_F(SelectionMeasures, ASquareInCentimetresMeasuresInMetresAndHectaresThroughDeleteUndoAndRedo)
{
    const OBJHANDLE p = Square();
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    // Four sides of 20000 cm make 80000 cm, or 800 m; 200 m by 200 m is 40000 square metres, or 4
    // hectares.
    ExpectMeasures(800, 4, "selected");
    ASSERT_EQ(ctl->Command(mCmdObjectDiscard), 1);
    ExpectMeasures(0, 0, "deleted");
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    // Undo must bring back the selection with the object, as nothing selects it again here.
    ASSERT_EQ(Selected(), 1);
    ExpectMeasures(800, 4, "undone");
    ASSERT_EQ(ctl->Command(mCmdRedo), 1);
    ASSERT_EQ(Selected(), 0);
    ExpectMeasures(0, 0, "redone");
}

TEST_F(SelectionMeasures, ADocumentOpenedAgainMeasuresItsSelection)
{
    const OBJHANDLE p = Square();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string plain = (dir.path() + "/square.mpd").toStdString();
    // This copy has to be written before the square is selected, since a saved document carries
    // its selection.
    ASSERT_EQ(MapSave(hwnd(), plain.c_str()), 1);
    // Saved with the square selected: the document keeps its selection.
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    const std::string selected = (dir.path() + "/selected.mpd").toStdString();
    ASSERT_EQ(MapSave(hwnd(), selected.c_str()), 1);

    ASSERT_EQ(Call("Open", {VariantFromString(plain)}).lVal, 1);
    EXPECT_EQ(ctl->UnitsGet(1), 3) << "the document keeps its units";
    ExpectMeasures(0, 0, "opened without a selection");
    // The handle from before the save is used again, so the reopened document must give the square
    // the same one.
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    ASSERT_EQ(Selected(), 1);
    ExpectMeasures(800, 4, "opened again and selected");

    ASSERT_EQ(Call("Open", {VariantFromString(selected)}).lVal, 1);
    ASSERT_EQ(Selected(), 1);
    ExpectMeasures(800, 4, "opened with its selection");
    // Opened while the totals stand at 800 and 4, so zeros show that the previous document's
    // measures were dropped.
    ASSERT_EQ(Call("Open", {VariantFromString(plain)}).lVal, 1);
    ExpectMeasures(0, 0, "another document opened");
}

} // namespace
