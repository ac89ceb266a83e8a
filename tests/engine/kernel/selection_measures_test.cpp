/*
 * Checks the running area and length totals that a window record keeps for its selected objects.
 * The fixture lends the record a view pointer, because measuring is refused for a window without
 * one. A test turns on calcSelArea or calcSelLength, changes the selection, a group or a bound
 * rectangle, and then reads selArea and selLength. Totals carry over from step to step inside a
 * test, so an expected number often includes what earlier steps added.
 */
#include "docmodel_fixture.h"
#include "engine/kernel/selection_measures.h"
#include "engine/kernel/unimplemented.h"

#include <cstddef>

namespace {

using docmodeltest::DocModelTest;

class SelectionMeasures : public DocModelTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the view set below is what the test body finds in
        // the record.
        DocModelTest::SetUp();
        record.displayView = view;
    }
    void TearDown() override
    {
        // The view is taken away first, so that the base's clean-up runs on a window without one.
        record.displayView = nullptr;
        DocModelTest::TearDown();
    }

    OBJHANDLE square(int32_t side)
    {
        // Side 10 measures 100 in area and 40 in length: the edge from the fourth corner back to
        // the first counts although no point repeats it.
        const OBJHANDLE h = makePointSet(CLASS_POLYGON, {{0, 0}, {side, 0}, {side, side}, {0, side}});
        putOn(layer0, h);
        return h;
    }
    // An object measured by its bound rectangle.
    OBJHANDLE legend(const _COORDRECT &r)
    {
        const OBJHANDLE h = CreateOBJect(kernel, CLASS_LEGEND);
        SendOBJectMessage(kernel, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        putOn(layer0, h);
        return h;
    }

    // The kernel only asks whether the window has its view record; it never
    // reads the record, which lives on a floor above.
    std::max_align_t viewStandIn{};
    // Nothing may be called through this pointer: there are only aligned bytes behind it, no
    // constructed PresentationManager.
    PresentationManager *view = reinterpret_cast<PresentationManager *>(&viewStandIn);
};

TEST_F(SelectionMeasures, SelectingAndDeselectingFollowTheSwitches)
{
    struct Case {
        int32_t areaOn, lengthOn;
        double area, length; // after selecting the square of side 10
    };
    // The switches work independently: with {1, 0} the square adds 100 to the area and leaves the
    // length at 0.
    const Case cases[] = {{1, 1, 100, 40}, {1, 0, 100, 0}, {0, 1, 0, 40}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        const OBJHANDLE s = square(10);
        record.calcSelArea = c.areaOn;
        record.calcSelLength = c.lengthOn;
        record.selArea = record.selLength = 0;
        const uint32_t changes = ChangeCounterValue();
        AddToSelectionWithoutRemoving(kernel, selList, s);
        EXPECT_DOUBLE_EQ(record.selArea, c.area) << c.areaOn << c.lengthOn;
        EXPECT_DOUBLE_EQ(record.selLength, c.length) << c.areaOn << c.lengthOn;
        EXPECT_GT(ChangeCounterValue(), changes) << "every selection change is counted";
        // The switches still stand as they did when the square was added, so just what went in
        // comes out again.
        RemoveReference(kernel, selList, REF_SELECTED, s);
        EXPECT_EQ(record.selArea, 0.0);
        EXPECT_EQ(record.selLength, 0.0);
    }
}

// A selected group's measures are taken off with what it holds when it
// leaves the selection: members that joined or left it meanwhile bring
// theirs in or take them out, so the totals come back to 0.
TEST_F(SelectionMeasures, MembersJoiningOrLeavingASelectedGroupMoveTheTotals)
{
    record.calcSelArea = 1;
    record.calcSelLength = 1;
    const OBJHANDLE kept = square(10);
    const OBJHANDLE leaving = square(20);
    const OBJHANDLE joining = square(30);
    const OBJHANDLE outer = makeGroup(aspect, {});
    // The selected outer group holds both squares only through this nested one, and they still
    // count: 100 + 400 in area, 40 + 80 in length.
    const OBJHANDLE inner = makeGroup(outer, {kept, leaving});
    SelectNextGroupLevel(kernel, selList, kept, nullptr); // the outer group
    ASSERT_EQ(selected(), std::vector<OBJHANDLE>{outer});
    EXPECT_DOUBLE_EQ(record.selArea, 100 + 400);
    EXPECT_DOUBLE_EQ(record.selLength, 40 + 80);

    // Moving the square of side 20 out to the aspect takes its 400 off at once, though the
    // selection itself has not changed.
    EXPECT_EQ(PutInGroup(kernel, leaving, aspect), 1);
    EXPECT_DOUBLE_EQ(record.selArea, 100);
    EXPECT_EQ(PutInGroup(kernel, joining, inner), 1);
    EXPECT_DOUBLE_EQ(record.selArea, 100 + 900);
    EXPECT_DOUBLE_EQ(record.selLength, 40 + 120);
    // Moved between groups that the selected one holds: counted once.
    EXPECT_EQ(PutInGroup(kernel, joining, outer), 1);
    EXPECT_DOUBLE_EQ(record.selArea, 100 + 900);

    // Taken off here are the 1000 and 160 that the group holds now; taking off the 500 it was
    // selected with would leave an area of 500 behind.
    EXPECT_NE(RemoveReference(kernel, selList, REF_SELECTED, outer), OBJ_INVALID);
    EXPECT_DOUBLE_EQ(record.selArea, 0.0);
    EXPECT_DOUBLE_EQ(record.selLength, 0.0);
}

TEST_F(SelectionMeasures, AddAnswersAndBadArguments)
{
    const OBJHANDLE s = square(10);
    record.calcSelArea = 1;
    record.calcSelLength = 1;
    // The last argument gives the direction, 1 to add and 0 to take off: the area goes to 100 and
    // back to 0 while the length stays at 40.
    EXPECT_EQ(SelectionAreaAdd(kernel, window, s, 1), 1);
    EXPECT_EQ(SelectionLengthAdd(kernel, window, s, 1), 1);
    EXPECT_EQ(SelectionAreaAdd(kernel, window, s, 0), 1);
    EXPECT_DOUBLE_EQ(record.selArea, 0.0);
    EXPECT_DOUBLE_EQ(record.selLength, 40.0);
    EXPECT_EQ(SelectionAreaAdd(kernel, 0, s, 1), 0);
    EXPECT_EQ(SelectionAreaAdd(kernel, window, 0, 1), 0);
    EXPECT_EQ(SelectionAreaAdd(nullptr, window, s, 1), 0);
    EXPECT_EQ(SelectionLengthAdd(kernel, target, s, 1), 0) << "a window without a record";
    record.calcSelArea = 0;
    EXPECT_EQ(SelectionAreaAdd(kernel, window, s, 1), 0);
    EXPECT_DOUBLE_EQ(record.selArea, 0.0);
    EXPECT_EQ(SelectionMeasuresUpdate(nullptr, window, selList, s, 1), 0);
    // Only the length is still switched on, which is enough for the answer 1: the 40 from above
    // grows by another 40.
    EXPECT_EQ(SelectionMeasuresUpdate(kernel, window, selList, s, 1), 1);
    EXPECT_DOUBLE_EQ(record.selLength, 80.0);
}

TEST_F(SelectionMeasures, RectangleChangesAddTheirAreaIn64Bits)
{
    record.calcSelArea = 1;
    struct Case {
        const char *what;
        _COORDRECT now;
        bool withOld;
        _COORDRECT old;
        double change;
    };
    // The change is the new area less the old, as in 200 - 100 = 100. 50000 x 50000 = 2500000000
    // is already past INT32_MAX, and in the last case so is the width alone, 4294967295.
    const Case cases[] = {
        {"10 x 10 grows to 10 x 20", {0, 0, 10, 20}, true, {0, 0, 10, 10}, 100},
        {"no old rectangle: the whole area", {0, 0, 10, 20}, false, {}, 200},
        {"an old rectangle without width counts 0", {0, 0, 10, 20}, true, {5, 0, 5, 10}, 200},
        {"500 m square in centimetres", {0, 0, 50000, 50000}, true, {0, 0, 10, 10}, 2499999900.0},
        {"the widest rectangle", {INT32_MIN, 0, INT32_MAX, 2}, false, {}, 2.0 * 4294967295.0},
    };
    for (const Case &c : cases) {
        const OBJHANDLE h = legend(c.now);
        record.selArea = 0;
        EXPECT_EQ(SelectionAreaRectChanged(kernel, h, c.withOld ? &c.old : nullptr), 1) << c.what;
        EXPECT_EQ(record.selArea, c.change) << c.what;
    }
    // Refused: texts, objects of no window, windows without a view.
    record.selArea = 0;
    const OBJHANDLE text = CreateOBJect(kernel, CLASS_TEXT);
    EXPECT_EQ(SelectionAreaRectChanged(kernel, text, nullptr), 0);
    OBJectKernel *other = KernelNew();
    const OBJHANDLE loose = CreateOBJect(other, CLASS_LEGEND);
    EXPECT_EQ(SelectionAreaRectChanged(other, loose, nullptr), 0);
    KernelDelete(other);
    const OBJHANDLE h = legend({0, 0, 10, 10});
    record.displayView = nullptr;
    EXPECT_EQ(SelectionAreaRectChanged(kernel, h, nullptr), 0);
    // The view is back before the next call, so that handle 0 is the only reason left for a
    // refusal.
    record.displayView = view;
    EXPECT_EQ(SelectionAreaRectChanged(kernel, 0, nullptr), 0);
    EXPECT_EQ(record.selArea, 0.0);
    // Measuring off: the object is answered, the total stays.
    record.calcSelArea = 0;
    EXPECT_EQ(SelectionAreaRectChanged(kernel, h, nullptr), 1);
    EXPECT_EQ(record.selArea, 0.0);
}

TEST_F(SelectionMeasures, InvalidatingASelectedObjectAddsItsRectangleChange)
{
    record.calcSelArea = 1;
    const OBJHANDLE h = legend({0, 0, 10, 10});
    AddToSelectionWithoutRemoving(kernel, selList, h);
    EXPECT_DOUBLE_EQ(record.selArea, 100.0);
    const _COORDRECT old{0, 0, 10, 10}, now{0, 0, 10, 20};
    // The new rectangle must be in place before the invalidate message, which brings only the old
    // one: 200 - 100 takes the total from 100 to 200.
    SendOBJectMessage(kernel, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&now));
    const uint32_t changes = ChangeCounterValue();
    SendOBJectMessage(kernel, 0, h, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    EXPECT_DOUBLE_EQ(record.selArea, 200.0);
    EXPECT_GT(ChangeCounterValue(), changes);
    // Point sets report their own changes; objects not selected none.
    const OBJHANDLE s = square(10);
    // Selecting the square brings its 100 in, for 300; the invalidate after it must add nothing
    // more.
    AddToSelectionWithoutRemoving(kernel, selList, s);
    SendOBJectMessage(kernel, 0, s, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    // If this unselected legend counted, its change would add 900 - 100 = 800.
    const OBJHANDLE loose = legend({0, 0, 30, 30});
    SendOBJectMessage(kernel, 0, loose, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    EXPECT_DOUBLE_EQ(record.selArea, 300.0);
    // Measuring off: nothing is added.
    record.calcSelArea = 0;
    // The legend still measures 200 against the old 100, so with the switch on the total would
    // reach 400.
    SendOBJectMessage(kernel, 0, h, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    EXPECT_DOUBLE_EQ(record.selArea, 300.0);
}

TEST_F(SelectionMeasures, ClearingLeavesExactlyZero)
{
    record.calcSelArea = 1;
    record.calcSelLength = 1;
    // Lengths that doubles do not hold exactly: a running sum that went up
    // and down would not come back to 0 on its own.
    for (int i = 1; i < 8; ++i) {
        const OBJHANDLE line = makePointSet(CLASS_POLYLINE, {{0, 0}, {i, 1}, {3 * i, 7}});
        putOn(layer0, line);
        AddToSelectionWithoutRemoving(kernel, selList, line);
    }
    // A closed shape of area 9, so that the area total too has something to lose.
    AddToSelectionWithoutRemoving(kernel, selList, square(3));
    EXPECT_GT(record.selLength, 0.0);
    // The zeros below are compared exactly, without the tolerance of EXPECT_DOUBLE_EQ, so any
    // rounding left over would fail.
    SelListClear(kernel, selList);
    EXPECT_EQ(record.selArea, 0.0);
    EXPECT_EQ(record.selLength, 0.0);
    EXPECT_EQ(record.calcSelArea, 1) << "the switches come back";
    EXPECT_EQ(record.calcSelLength, 1);
    SelectionMeasuresClear(0); // no window: nothing to do
}

} // namespace
