/*
 * Exercises the window-level view functions through their return codes and through the fields they
 * leave in the window's display view. The fixture runs the attached-window setup and then takes
 * that view out of the window record, so a test can call a function with the window handle and
 * read the outcome straight from the view.
 */
#include "engine/editing/window_level/view_window.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/page.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class ViewWindow : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        // The base setup comes first: it builds the record and attaches it to the window, and
        // displayView is read from that record.
        AttachedMapWindowTest::SetUp();
        view = rec.displayView;
    }

    // Borrowed from rec; the fixture does not release it.
    PresentationManager *view = nullptr;
};

TEST_F(ViewWindow, Version4UnitsAreRenumbered)
{
    // A missing module is reported, not fatal: the values still land.
    auto old = SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
    // The value -1 is expected to come through unchanged, while the other rows end in a different
    // number.
    struct Case {
        int given, stored;
    } cases[] = {{0, 6}, {2, 8}, {3, 1}, {7, 5}, {8, 9}, {-1, -1}};
    for (const Case &c : cases) {
        // The row's number goes into the four unit arguments, so the four fields below must agree:
        // for 0 each holds 6.
        EXPECT_EQ(PM_InitFromVer4(window, 3, c.given, 3, c.given, c.given, c.given, "", ""), 1);
        EXPECT_EQ(view->projection.baseUnit, c.stored) << c.given;
        EXPECT_EQ(view->projection.transformedUnit, c.stored) << c.given;
        EXPECT_EQ(view->projection.areaUnit, c.stored) << c.given;
        EXPECT_EQ(view->projection.lengthUnit, c.stored) << c.given;
    }
    // Puts back the hook found at the start, so later tests do not inherit the silent answer.
    SetMessageBoxHook(std::move(old));
    EXPECT_EQ(PM_InitFromVer4(0, 3, 0, 3, 0, 0, 0, "", ""), 0);
}

TEST_F(ViewWindow, ErasedBackgroundIsRecordedAndInvalidated)
{
    // Empties the pending update region, so that GetUpdateRect below reports what the erase calls
    // added.
    ValidateRect(window, nullptr);
    PM_InitErasedRect(view);
    // The rectangles do not overlap and each gives two sides of the union: left 10 and bottom 20
    // come from a, top 5 and right 60 from b.
    const RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
    EXPECT_EQ(PM_EraseBackground(window, &a), 1);
    EXPECT_EQ(PM_EraseBackground(window, &b), 1);
    EXPECT_EQ(view->erasedFlag, 1);
    EXPECT_EQ(view->erasedRect.left, 10);
    EXPECT_EQ(view->erasedRect.top, 5);
    EXPECT_EQ(view->erasedRect.right, 60);
    EXPECT_EQ(view->erasedRect.bottom, 20);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(PM_EraseBackground(window, nullptr), 0);
    EXPECT_EQ(PM_EraseBackground(0, &a), 0);
}

TEST_F(ViewWindow, DistanceSearchOnAPlainView)
{
    // The point goes in at 100 on the x axis and must come out at 1000 on the same axis.
    _COORDPT end{100, 0};
    ASSERT_EQ(ScaleSetFindPointInDistance(window, {0, 0}, &end, 1000.0), 1);
    EXPECT_NEAR(end.x, 1000, 1) << "without a projection the ground length is the plane length";
    EXPECT_EQ(end.y, 0);
    EXPECT_EQ(ScaleSetFindPointInDistance(0, {0, 0}, &end, 1.0), 0);
    EXPECT_EQ(ScaleSetFindPointInDistance(window, {0, 0}, nullptr, 1.0), 0);
}

TEST_F(ViewWindow, MeasuresUseTheWindowsDecimalCharacter)
{
    const int metre = 4;
    ASSERT_NE(FindUnitInfo(metre), nullptr);
    // Base, transformed and requested unit are the same, so no conversion changes the digits that
    // are looked for.
    view->projection.baseUnit = metre;
    view->projection.transformedUnit = metre;
    char text[200];
    rec.decimalChar = ',';
    ASSERT_EQ(PM_MeasureToText(window, view, metre, 123.45, text), 1);
    EXPECT_NE(std::string(text).find("123,45"), std::string::npos) << text;
    rec.decimalChar = '.';
    ASSERT_EQ(PM_MeasureToText(window, view, metre, 123.45, text), 1);
    EXPECT_NE(std::string(text).find("123.45"), std::string::npos) << text;
    EXPECT_EQ(PM_MeasureToText(window, view, 9999, 1.0, text), 0);
}

TEST_F(ViewWindow, PrintingNeedsAPage)
{
    const RECT target{0, 0, 1000, 1000};
    // Starting at -1 lets the last check tell that the refused multi-page call did not write it.
    int count = -1;
    // With the page in place the call succeeds, so the 0 further down comes from the missing page.
    EXPECT_EQ(PM_SetForPrint(rec.printView, window, &target, nullptr, nullptr), 1);
    // Taken off its layer, the page is no longer the window's.
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(RemoveReference(rec.kernel, GetPageLayer(window), REF_LAYER_MEMBER, page), OBJ_INVALID);
    ASSERT_EQ(PageGetFromWindow(window), 0u);
    EXPECT_EQ(PM_SetForPrint(rec.printView, window, &target, nullptr, nullptr), 0);
    EXPECT_EQ(PM_SetForMultiPagePrint(rec.printView, window, &target, &target, nullptr, 1, &count), 0);
    EXPECT_EQ(count, -1);
}

} // namespace
