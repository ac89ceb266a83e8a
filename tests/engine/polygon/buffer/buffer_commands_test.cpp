/*
 * Runs the buffer commands on a window's map and checks the zones they make, along with the
 * selection, undo steps, progress messages and message boxes. A run leaves its new zones as the
 * selection, so the tests read them back through selected() and must select the source objects
 * again before another run. map_create_buffer2 takes all its settings as arguments, while
 * map_create_buffer and map_create_buffer_single ask through a modal dialog, which a hook
 * installed beforehand answers. Areas with straight sides and square corners are compared exactly,
 * and discs within a tolerance.
 */
#include "engine/polygon/buffer/buffer_commands.h"

#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/grouping.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/buffer/buffering_dialog.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"
#include "tests/engine/polygon/polygon_command_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class BufferCommandsTest : public PolygonCommandTest {
protected:
    // The runs of the progress: each must go from (9, -1) to (1, -2).
    int progressRuns() const
    {
        // The count alone does not prove the order: the expectations in the loop fail the test
        // when a run starts inside another, when a message arrives outside a run, or when the last
        // run is left open.
        int runs = 0;
        bool open = false;
        for (const auto &[kind, value] : progress()) {
            // A start is recognised by kind and value together, an end by its value whatever its
            // kind. Anything else counts as a step within a run and must carry MAPN_KIND_RUNNING.
            if (kind == MAPN_KIND_BUFFER && value == MAPN_PROGRESS_START) {
                EXPECT_FALSE(open);
                open = true;
                ++runs;
            } else if (value == MAPN_PROGRESS_END) {
                EXPECT_TRUE(open);
                open = false;
            } else {
                EXPECT_TRUE(open);
                EXPECT_EQ(kind, WPARAM(MAPN_KIND_RUNNING));
            }
        }
        EXPECT_FALSE(open);
        return runs;
    }
    OBJHANDLE text(MAP_COORDPT anchor)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_text_Create(window, &h, "label", &anchor, "Arial", 10, 0, 0, 0, 0, 0, 0), 1);
        return h;
    }
    OBJHANDLE square(int32_t x, int32_t y, int32_t side)
    {
        // The given point is the corner with the smallest coordinates, so square(0, 0, 100) covers
        // 0 to 100 on both axes.
        return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    }
    void setSetting(const char *name, uint32_t value)
    {
        // A failed assertion here leaves only this helper; the calling test goes on with the
        // setting unwritten.
        ASSERT_EQ(rec.settingsKey->SetValue("Settings", name, &value, 0), 1);
    }
};

TEST_F(BufferCommandsTest, ZonesAreNewSelectedPolygonsOfOneUndoStep)
{
    const OBJHANDLE sq = square(0, 0, 100);
    const OBJHANDLE line = polyline({{500, 0}, {700, 0}});
    const OBJHANDLE label = text({1000, 1000});
    select({sq, line, label});
    // Taken with the objects already selected and no zone made yet, this is the state that a
    // single undo must bring back byte for byte.
    const std::vector<char> before = saved();
    const int steps = Undo_KernelUndoStepsCount(kernel());
    // Forgets the messages caused by drawing and selecting, so that the MAPN_SELCOUNT looked for
    // below has to come from the buffer run.
    received.clear();

    ASSERT_EQ(map_create_buffer2(window, 10, 10, mc_EndingsNo, mc_CornerSharped, mc_BufferOuter, 15,
                                 mc_CalculationDefault),
              1);
    EXPECT_FALSE(WaitCursor::Showing());
    const std::vector<OBJHANDLE> zones = selected();
    ASSERT_EQ(zones.size(), 3u);
    std::vector<double> areas;
    for (OBJHANDLE z : zones) {
        EXPECT_EQ(GetOBJectClassID(kernel(), z), CLASS_POLYGON);
        areas.push_back(area(z));
    }
    // The disc around the text comes first, then the grown square and the
    // rectangle around the line.
    EXPECT_NEAR(areas[0], 3.1416 * 100, 20);
    // The side grows by 10 at both ends, from 100 to 120, and the sharp corners keep the zone an
    // exact square.
    EXPECT_EQ(areas[1], 120.0 * 120);
    // Without endings the zone is exactly as long as the line, 200, and reaches 10 to each side of
    // it.
    EXPECT_EQ(areas[2], 20.0 * 200);
    // The buffered objects stay.
    EXPECT_EQ(points(sq), (Ring{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    EXPECT_EQ(progressRuns(), 2);
    EXPECT_FALSE(receivedOf(MAPN_SELCOUNT).empty());
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel(), 0, 1), UNDO_CODE_BUFFERING);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);

    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(saved(), before);
}

TEST_F(BufferCommandsTest, NegativeSizeBuffersPolygonsInwardOnly)
{
    const OBJHANDLE sq = square(0, 0, 200);
    const OBJHANDLE line = polyline({{500, 0}, {700, 0}});
    const OBJHANDLE label = text({1000, 1000});
    select({sq, line, label});
    // A negative size shrinks polygons even with mc_BufferOuter: 200 - 2 x 50 leaves a side of
    // 100. The line and the text have no inside, so three selected objects give one zone.
    ASSERT_EQ(map_create_buffer2(window, -50, 10, 0, 0, mc_BufferOuter, 15, 0), 1);
    const std::vector<OBJHANDLE> zones = selected();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(area(zones[0]), 100.0 * 100);
}

TEST_F(BufferCommandsTest, GroupsAreSearchedAndIdentifierlessTextsBuffered)
{
    const OBJHANDLE a = square(0, 0, 100);
    const OBJHANDLE b = polyline({{500, 0}, {700, 0}});
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, std::vector<OBJHANDLE>{a, b}.data(), 2, 0), 1);
    select({group});
    ASSERT_EQ(map_create_buffer2(window, 10, 10, 0, 0, mc_BufferBoth, 15, mc_CalculationEx), 1);
    // The zones belong to the square and the line found inside the group; the group itself adds
    // none.
    EXPECT_EQ(selected().size(), 2u);
}

// The code and name texts an identifier shows belong to it and get no zone;
// a text of the user's own gets its disc, also from inside a group.
TEST_F(BufferCommandsTest, TextsShowingAnIdentifierAreNotBuffered)
{
    const OBJHANDLE line = polyline({{0, 0}, {200, 0}});
    const OBJHANDLE own = text({1000, 1000});
    int error = 0;
    // Gives the line an identifier with the code "A1" and the name "Oak"; the two texts that show
    // them are fetched below.
    const OBJHANDLE id = SetID(kernel(), 0, 0, 0, window, line, "A1", "Oak", 1, 1, &error, 0);
    ASSERT_NE(id, 0u);
    OBJHANDLE codeText = 0, nameText = 0;
    GetIDOBJs(kernel(), id, nullptr, nullptr, nullptr, nullptr, nullptr, &codeText, &nameText);
    ASSERT_NE(codeText, 0u);
    ASSERT_NE(nameText, 0u);

    struct Known {
        const char *name;
        OBJHANDLE object;
        int idText;
    };
    // The last two rows are the counterparts: a text without an identifier and an object that has
    // one but is not a text must both give 0.
    for (const Known &k : {Known{"code text", codeText, 1}, Known{"name text", nameText, 1},
                           Known{"own text", own, 0}, Known{"the line itself", line, 0}})
        EXPECT_EQ(DoesTextContainId(kernel(), k.object), k.idText) << k.name;

    // Only identifier texts: the run goes through and makes nothing.
    select({codeText, nameText});
    const int steps = Undo_KernelUndoStepsCount(kernel());
    // A selection with nothing to buffer still counts as a successful run, unlike an empty
    // selection, which returns 0. It ends with nothing selected and adds no undo step.
    EXPECT_EQ(map_create_buffer2(window, 10, 10, 0, 0, mc_BufferOuter, 15, 0), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);

    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, std::vector<OBJHANDLE>{line, own}.data(), 2, 0), 1);
    // The group brings in the line and the user's own text, so the identifier's two texts are the
    // only objects here that must be left out.
    select({group, codeText, nameText});
    ASSERT_EQ(map_create_buffer2(window, 10, 10, 0, 0, mc_BufferOuter, 15, 0), 1);
    const std::vector<OBJHANDLE> zones = selected();
    ASSERT_EQ(zones.size(), 2u) << "one disc for the own text and the line's zone";
    // The disc first, about the own text's anchor; then the line's rectangle.
    for (const MAP_COORDPT &p : points(zones[0]))
        EXPECT_NEAR(std::hypot(p.x - 1000.0, p.y - 1000.0), 10, 1.0);
    EXPECT_EQ(area(zones[1]), 20.0 * 200);
}

TEST_F(BufferCommandsTest, NothingToBufferLeavesTheMapAlone)
{
    const OBJHANDLE line = polyline({{0, 0}, {100, 0}});
    const OBJHANDLE sq = square(0, 0, 100);
    // Apart from the last two rows, which change the selection, each row spoils one value of the
    // otherwise valid set 10, 10, 0, 0, 1, 15, 0, so a refusal can be traced to that value. The
    // segment rows sit just outside the accepted range: 0 and 1001 are refused, while
    // HugeSizesAndFineArcsStillMakeZones runs with 1 and 1000.
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        int32_t size, segments, endings, corners, type, times, calculation;
    } cases[] = {
        {"size 0", {sq}, 0, 10, 0, 0, 1, 15, 0},
        {"no circle segments", {sq}, 10, 0, 0, 0, 1, 15, 0},
        {"too many circle segments", {sq}, 10, 1001, 0, 0, 1, 15, 0},
        {"endings out of range", {sq}, 10, 10, 3, 0, 1, 15, 0},
        {"corners out of range", {sq}, 10, 10, 0, -1, 1, 15, 0},
        {"type out of range", {sq}, 10, 10, 0, 0, 7, 15, 0},
        {"calculation out of range", {sq}, 10, 10, 0, 0, 1, 15, 2},
        {"empty selection", {}, 10, 10, 0, 0, 1, 15, 0},
        {"inner buffer of a polyline only", {line}, 10, 10, 0, 0, mc_BufferInner, 15, 0},
    };
    for (const Case &c : cases) {
        // The row with the empty selection never calls select(), so without this it would run on
        // the objects the previous row left selected.
        SetOfObjectsUnSelect(window, GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
        if (!c.selection.empty())
            select(c.selection);
        const std::vector<char> before = saved();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        EXPECT_EQ(map_create_buffer2(window, c.size, c.segments, c.endings, c.corners, c.type, c.times,
                                     c.calculation),
                  0)
            << c.name;
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.name;
        // This has force only for the row that starts with nothing selected, where the selection
        // must stay empty. In the other rows a refused call may keep or drop it.
        EXPECT_TRUE(selected().empty() || !c.selection.empty()) << c.name;
        // Only the selection may have gone.
        SetOfObjectsUnSelect(window, GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
        if (!c.selection.empty())
            select(c.selection);
        EXPECT_EQ(saved(), before) << c.name;
    }
}

TEST_F(BufferCommandsTest, DegenerateObjectsEndTheirProgressAndMakeNothing)
{
    // These objects pass the checks on the arguments, so the call returns 1, but no zone comes
    // out. The rows near the limit have fewer than 50 units left before the end of the 32-bit
    // range, far less than the size of 10000000.
    struct Case {
        const char *name;
        uint16_t cls;
        Ring points;
        int32_t size;
    } cases[] = {
        {"one-point polyline", CLASS_POLYLINE, {{5, 5}}, 10},
        {"all-equal polyline", CLASS_POLYLINE, {{5, 5}, {5, 5}, {5, 5}}, 10},
        {"two-point polygon", CLASS_POLYGON, {{0, 0}, {100, 0}}, 10},
        {"coordinates near the limit", CLASS_POLYLINE, {{2147483600, 0}, {2147483600, 500}}, 10000000},
        {"negative limit", CLASS_POLYLINE, {{-2147483600, 0}, {-2147483600, 500}}, -10000000},
    };
    for (const Case &c : cases)
        for (int calculation : {0, 1}) {
            const OBJHANDLE h = make(c.cls, c.points);
            select({h});
            const int steps = Undo_KernelUndoStepsCount(kernel());
            received.clear();
            EXPECT_EQ(map_create_buffer2(window, c.size, 10, 2, 1, mc_BufferBoth, 15, calculation), 1)
                << c.name;
            // Even a run that makes nothing has to send its end message, or progressRuns() would
            // find the run still open.
            EXPECT_EQ(progressRuns(), 1) << c.name;
            EXPECT_TRUE(selected().empty()) << c.name;
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.name;
        }
}

TEST_F(BufferCommandsTest, HugeSizesAndFineArcsStillMakeZones)
{
    const OBJHANDLE sq = square(0, 0, 1000);
    struct Case {
        int32_t size, segments, type;
        bool made;
    } cases[] = {
        {10000000, 10, mc_BufferOuter, true},
        {-10000000, 10, mc_BufferOuter, false}, // shrunk away
        {50, 1000, mc_BufferBoth, true},
        {50, 1, mc_BufferBoth, true},
    };
    for (const Case &c : cases) {
        // The previous round left its zone selected, or nothing at all, so the square must be
        // selected anew.
        select({sq});
        const int steps = Undo_KernelUndoStepsCount(kernel());
        EXPECT_EQ(map_create_buffer2(window, c.size, c.segments, 2, 1, c.type, 15, 0), 1);
        // Shrinking a square of side 1000 by 10000000 leaves nothing, yet the call still returns
        // 1. Only the zone count and the unchanged number of undo steps show the difference.
        EXPECT_EQ(selected().size(), c.made ? 1u : 0u) << c.size;
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + (c.made ? 1 : 0));
    }
}

TEST_F(BufferCommandsTest, SingleBufferTakesTheFirstSelectedPolygonOrPolyline)
{
    const OBJHANDLE label = text({0, 0});
    const OBJHANDLE line = polyline({{0, 0}, {100, 0}});
    int dialogs = 0;
    // Accepts the dialog without touching its fields, so the run uses the stored settings, and
    // counts how often a dialog is opened.
    SetModalDialogHook([&](QDialog &, int) {
        ++dialogs;
        return IDOK;
    });
    // With the text listed first the command returns 0 before any dialog opens, although a line is
    // selected as well.
    select({label, line});
    EXPECT_EQ(map_create_buffer_single(window), 0);
    EXPECT_EQ(dialogs, 0);

    select({line, label});
    const int steps = Undo_KernelUndoStepsCount(kernel());
    ASSERT_EQ(map_create_buffer_single(window), 1);
    EXPECT_EQ(dialogs, 1);
    const std::vector<OBJHANDLE> zones = selected();
    ASSERT_EQ(zones.size(), 1u);
    // The stored defaults: size 10, no ending.
    EXPECT_EQ(area(zones[0]), 20.0 * 100);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
}

TEST_F(BufferCommandsTest, DialogRoadUsesTheTypedSizeAndTheStoredSwitches)
{
    const OBJHANDLE sq = square(0, 0, 200);
    select({sq});
    // Types the size and presses the real OK button, so the value goes through the dialog's own
    // handling and not straight to the command.
    SetModalDialogHook([&](QDialog &dialog, int id) {
        EXPECT_EQ(id, kBufferingDialogId);
        DialogItemAs<QLineEdit>(&dialog, kBufferingSizeId)->setText(QStringLiteral("-25"));
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    ASSERT_EQ(map_create_buffer(window), 1);
    ASSERT_EQ(selected().size(), 1u);
    // 200 - 2 x 25 leaves a side of 150.
    EXPECT_EQ(area(selected()[0]), 150.0 * 150);

    // Both sides from the stored switch: the band, whatever the sign.
    setSetting(kBufferingBothSidesSetting, 1);
    // The hook is still installed, so this run types -25 again; only the stored switch has
    // changed.
    select({sq});
    ASSERT_EQ(map_create_buffer(window), 1);
    ASSERT_EQ(selected().size(), 1u);
    // The band reaches 25 outward and 25 inward: 62500 - 22500 gives an area of 40000.
    EXPECT_EQ(area(selected()[0]), 250.0 * 250 - 150.0 * 150);

    // Cancel and a size of 0 make nothing.
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    select({sq});
    EXPECT_EQ(map_create_buffer(window), 0);
    SetModalDialogHook([&](QDialog &dialog, int) {
        DialogItemAs<QLineEdit>(&dialog, kBufferingSizeId)->setText(QStringLiteral("0"));
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    EXPECT_EQ(map_create_buffer(window), 0);
}

// The dialog roads tell the objects whose zone could not be made, once
// after the run; the zones that could be made are made. The host's road
// leaves that to its caller.
TEST_F(BufferCommandsTest, DialogRoadsTellZonesBeyondTheCoordinateRange)
{
    // The two lines end 47 and 647 units below the 32-bit maximum of 2147483647, so a zone of
    // 10000000 cannot fit around either, while the one around the square can.
    const OBJHANDLE nearEnd = polyline({{2147483600, 0}, {2147483600, 500}});
    const OBJHANDLE nearEnd2 = polyline({{2147483000, 0}, {2147483000, 500}});
    const OBJHANDLE sq = square(0, 0, 200);
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QLineEdit>(&dialog, kBufferingSizeId)->setText(QStringLiteral("10000000"));
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    const std::string one =
        "The buffer zone of 1 object was not made: it would reach beyond the range of map coordinates.";
    // The command is held as a function pointer so that one table serves both dialog commands. The
    // told column lists every box expected, in order.
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        int (*command)(HWND);
        size_t zones;
        std::vector<std::string> told;
    } cases[] = {
        {"all made", {sq}, map_create_buffer, 1, {}},
        {"one of two beyond", {nearEnd, sq}, map_create_buffer, 1, {one}},
        {"two beyond",
         {nearEnd, nearEnd2},
         map_create_buffer,
         0,
         {"The buffer zones of 2 objects were not made: they would reach beyond the range of map "
          "coordinates."}},
        {"single object beyond", {nearEnd}, map_create_buffer_single, 0, {one}},
    };
    for (const Case &c : cases) {
        boxes.clear();
        select(c.selection);
        // The command returns 1 even when no zone could be made; the user learns of the loss from
        // the message box, not from the result.
        EXPECT_EQ(c.command(window), 1) << c.name;
        EXPECT_EQ(selected().size(), c.zones) << c.name;
        std::vector<std::string> told;
        for (const MessageBoxRequest &r : boxes) {
            told.push_back(r.text);
            EXPECT_EQ(r.caption, "Buffering") << c.name;
        }
        // Comparing the whole list also catches a box too many, such as one for each object where
        // a single box with the count is expected.
        EXPECT_EQ(told, c.told) << c.name;
    }
    boxes.clear();
    select({nearEnd});
    // The same size and object as above, but passed as arguments: the call returns 1 and must show
    // no box.
    EXPECT_EQ(map_create_buffer2(window, 10000000, 10, 0, 0, mc_BufferOuter, 15, 0), 1);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
