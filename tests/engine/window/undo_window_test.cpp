/*
 * Checks the undo calls made through a window: what they do to the history, which notifications
 * they send, and when they mark the document modified. The fixture builds steps on layer0 and then
 * clears the recorded messages, so a test sees what its own calls sent; tests clear them again
 * between calls. A hook replaces the list dialog, records what was offered and answers with a
 * preset number. Further tests tie a pending selection copy to a history position and check that
 * pasting is disabled once that state is gone.
 */
#include "engine/window/undo_window.h"

#include "engine/kernel/undo.h"
#include "platform/clipboard.h"
#include "tests/engine/kernel/docmodel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using Message = docmodeltest::WindowMessage;

// Keeps the three notifications these tests compare and drops the rest, so other messages cannot
// upset an exact comparison. Order and repeats are preserved, and the tests rely on both.
std::vector<std::tuple<UINT, WPARAM, LPARAM>> asTuples(const std::vector<Message> &messages)
{
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> out;
    for (const Message &m : messages)
        if (m.msg == MAPN_UNDOREDOSTATE || m.msg == MAPN_UNDOREDOCAPTION || m.msg == MAPN_PASTESTATE)
            out.emplace_back(m.msg, m.wParam, m.lParam);
    return out;
}

constexpr UINT kState = MAPN_UNDOREDOSTATE;
constexpr UINT kCaption = MAPN_UNDOREDOCAPTION;

class UndoWindowTest : public docmodeltest::DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        record.undoEnabled = 1;
        // A step list call ends up here instead of in the dialog, and chosen becomes the number of
        // steps to run. The lambda holds this, so TearDown has to remove it before the fixture
        // goes.
        CUndoRedoListDlg::SetHook([this](const CUndoRedoListDlg &dlg) {
            shownMode = dlg.Mode();
            shownSteps = dlg.Steps();
            return chosen;
        });
    }
    void TearDown() override
    {
        CUndoRedoListDlg::SetHook({});
        // The saved selection a copy keeps; the window record's teardown is
        // not the fixture's.
        std::free(record.selCopy);
        record.selCopy = nullptr;
        DocModelTest::TearDown();
    }

    // n steps that each add one polyline, with codes 2, 3, 4 ...
    std::vector<OBJHANDLE> steps(int n)
    {
        // Handles come back in creation order, so out[0] belongs to the step with code 2. EXPECT
        // is used because a fatal ASSERT cannot return from a function that has a result.
        std::vector<OBJHANDLE> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(makeObject(layer0));
            EXPECT_EQ(Undo_AddNew(kernel, out.back()), 1);
            EXPECT_EQ(Undo_SetNewStep(window, kernel, uint16_t(2 + i)), 1);
        }
        windowMessages.clear();
        return out;
    }

    auto messages() { return asTuples(windowMessages); }

    int chosen = 0;
    int shownMode = -1;
    std::vector<std::string> shownSteps;
};

TEST_F(UndoWindowTest, UndoAndRedoNotifyCaptionsThenStatesAndSetTheModifiedFlag)
{
    // These steps have codes 2 and 3. After one undo, 2 is next to undo and 3 next to redo, and
    // the captions carry those codes. No state message for Undo is expected then, as one step is
    // still left to undo.
    steps(2);
    record.flags = 0;
    ASSERT_EQ(map_Undo(window), 1);
    using T = std::tuple<UINT, WPARAM, LPARAM>;
    EXPECT_EQ(messages(),
              (std::vector<T>{
                  {kCaption, MAPN_UNDO, 2}, {kCaption, MAPN_REDO, 3}, {kState, MAPN_ENABLE, MAPN_REDO}}));
    EXPECT_TRUE(record.flags & WNDRES_MODIFIED);

    windowMessages.clear();
    ASSERT_EQ(map_Undo(window), 1);
    EXPECT_EQ(messages(), (std::vector<T>{{kCaption, MAPN_UNDO, 0},
                                          {kCaption, MAPN_REDO, 2},
                                          {kState, MAPN_ENABLE, MAPN_REDO},
                                          {kState, MAPN_DISABLE, MAPN_UNDO}}));

    windowMessages.clear();
    EXPECT_EQ(map_Undo(window), 0);
    EXPECT_TRUE(messages().empty()) << "nothing undone, nothing sent";

    // Five are asked for and two exist, so the result is 2. The messages come once for the whole
    // run and describe its end: 3 is next to undo, nothing is left to redo.
    ASSERT_EQ(map_Redo_N_Times(window, 5), 2);
    EXPECT_EQ(messages(), (std::vector<T>{{kCaption, MAPN_UNDO, 3},
                                          {kCaption, MAPN_REDO, 0},
                                          {kState, MAPN_ENABLE, MAPN_UNDO},
                                          {kState, MAPN_DISABLE, MAPN_REDO}}));
}

TEST_F(UndoWindowTest, NTimesStopsAtTheEndOfTheHistory)
{
    const std::vector<OBJHANDLE> objects = steps(2);
    EXPECT_EQ(map_Undo_N_Times(window, 0), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(map_Undo_N_Times(window, 5), 2);
    EXPECT_TRUE(targets(layer0, REF_LAYER_MEMBER).empty());
    EXPECT_EQ(Undo_RedoStepsCount(window), 2);
    // The last argument picks the side, 0 for redo and 1 for undo, and index 0 is the step that
    // would run next. With both steps undone that is code 2, followed by 3.
    EXPECT_EQ(Undo_GetStepWithIndex(window, 0, 0), 2);
    EXPECT_EQ(Undo_GetStepWithIndex(window, 1, 0), 3);
    EXPECT_EQ(map_Redo(window), 1);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{objects[0]});
    EXPECT_EQ(Undo_UndoStepsCount(window), 1);
    EXPECT_EQ(Undo_GetStepWithIndex(window, 0, 1), 2);
    EXPECT_EQ(Undo_GetStepWithIndex(window, -1, 1), 0);
}

TEST_F(UndoWindowTest, ResetsNotifyAndDeferredResetHidesTheCaptions)
{
    steps(2);
    using T = std::tuple<UINT, WPARAM, LPARAM>;
    // The deferred reset announces an empty history but keeps the steps: the count is still 2
    // after the request is taken back below.
    ASSERT_EQ(map_UndoReset_NextT(window), 1);
    EXPECT_EQ(messages(), (std::vector<T>{{kCaption, MAPN_UNDO, 0},
                                          {kCaption, MAPN_REDO, 0},
                                          {kState, MAPN_DISABLE, MAPN_REDO},
                                          {kState, MAPN_DISABLE, MAPN_UNDO}}));
    EXPECT_EQ(Undo_IsResetNextT(kernel), 1u);
    windowMessages.clear();
    ASSERT_EQ(map_UndoReset_NextTxxx(window), 1);
    EXPECT_EQ(std::get<2>(messages()[0]), 3) << "the caption is back";
    EXPECT_EQ(Undo_UndoStepsCount(window), 2);

    windowMessages.clear();
    ASSERT_EQ(map_UndoReset(window), 1);
    // Unlike the deferred reset, this one sends an ENABLE for Undo first; the DISABLE that comes
    // last is what leaves Undo off.
    EXPECT_EQ(messages(), (std::vector<T>{{kCaption, MAPN_UNDO, 0},
                                          {kCaption, MAPN_REDO, 0},
                                          {kState, MAPN_ENABLE, MAPN_UNDO},
                                          {kState, MAPN_DISABLE, MAPN_REDO},
                                          {kState, MAPN_DISABLE, MAPN_UNDO}}));
    EXPECT_EQ(Undo_UndoStepsCount(window), 0);
}

TEST_F(UndoWindowTest, StepListsOfferTheCaptionsAndRunTheChosenSteps)
{
    steps(3);
    record.flags = 0;
    chosen = 2;
    ASSERT_EQ(Undo_UndoShowStepsList(window), 1u);
    EXPECT_EQ(shownMode, 1);
    // Newest first, codes 4, 3 and 2, the order in which undo takes them.
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Create Text", "Create Polyline", "Create Polygon"}));
    EXPECT_EQ(Undo_UndoStepsCount(window), 1);
    EXPECT_TRUE(record.flags & WNDRES_MODIFIED) << "steps taken from a list change the document";

    record.flags = 0;
    chosen = 0;
    // The 1 says that the list was offered; the cancel shows in the unchanged count and flag.
    ASSERT_EQ(Undo_RedoShowStepsList(window), 1u);
    EXPECT_EQ(shownMode, 0);
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Create Polyline", "Create Text"}));
    EXPECT_EQ(Undo_RedoStepsCount(window), 2) << "cancelled: nothing redone";
    EXPECT_FALSE(record.flags & WNDRES_MODIFIED) << "a cancelled list changes nothing";

    // The answer is cut to the two steps available, so none is left to redo.
    chosen = 99; // more than offered
    ASSERT_EQ(Undo_RedoShowStepsList(window), 1u);
    EXPECT_EQ(Undo_RedoStepsCount(window), 0);
    EXPECT_TRUE(record.flags & WNDRES_MODIFIED);
}

// A step with nothing left to replay (its object taken away by a host
// outside the history, or a block recorded and left as it was) still moves
// the history and the Undo/Redo states, but leaves the modified mark as it
// was, set or not; a step that changes the document marks it.
TEST_F(UndoWindowTest, StepsThatChangeNothingLeaveTheModifiedMarkAsItWas)
{
    using T = std::tuple<UINT, WPARAM, LPARAM>;
    // Two ways to make a step that replays nothing, each run through the direct calls and through
    // the lists. Running them with the mark clear and set catches a step that sets it as well as
    // one that clears it.
    const struct {
        const char *what;
        bool removedOutsideTheHistory; // else a block kept and left alike
        bool list;                     // through the step lists
    } cases[] = {
        {"removed, Undo and Redo", true, false},
        {"removed, step lists", true, true},
        {"unchanged block, Undo and Redo", false, false},
        {"unchanged block, step lists", false, true},
    };
    for (const auto &c : cases) {
        for (const uint16_t markBefore : {uint16_t(0), WNDRES_MODIFIED}) {
            SCOPED_TRACE(std::string(c.what) + (markBefore ? ", marked before" : ", unmarked before"));
            ASSERT_EQ(Undo_Reset(kernel), 1);
            // Step 1 adds a polyline that stays; step 2 is the one tried.
            const OBJHANDLE kept = makeObject(layer0);
            ASSERT_EQ(Undo_AddNew(kernel, kept), 1);
            ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYGON), 1);
            if (c.removedOutsideTheHistory) {
                const OBJHANDLE line = makeObject(layer0, {20, 20, 30, 30});
                ASSERT_EQ(Undo_AddNew(kernel, line), 1);
                ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYLINE), 1);
                // Deleted after its step was closed, so the history still holds a step for an
                // object that is gone, as the null HeadLock confirms.
                DeleteTree(kernel, line, REF_FILTER_FORWARD);
                ASSERT_EQ(HeadLock(kernel, line), nullptr);
            } else {
                // The block is recorded and the step closed with no change in between, so the kept
                // state equals the present one.
                ASSERT_EQ(Undo_ChangeObject(kernel, kept), 1);
                ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_MOVING), 1);
            }
            const std::vector<OBJHANDLE> members = targets(layer0, REF_LAYER_MEMBER);
            record.flags = markBefore;
            windowMessages.clear();
            chosen = 1;
            // Both routes give 1 for different reasons: the list call because the list was
            // offered, map_Undo because one step was undone.
            ASSERT_EQ(c.list ? int32_t(Undo_UndoShowStepsList(window)) : map_Undo(window), 1);
            EXPECT_EQ(record.flags & WNDRES_MODIFIED, markBefore) << "undo";
            EXPECT_EQ(Undo_UndoStepsCount(window), 1);
            EXPECT_EQ(Undo_RedoStepsCount(window), 1);
            EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), members);
            const std::vector<T> sent = messages();
            EXPECT_NE(std::find(sent.begin(), sent.end(), T{kState, MAPN_ENABLE, MAPN_REDO}), sent.end())
                << "Redo is enabled all the same";

            windowMessages.clear();
            ASSERT_EQ(c.list ? int32_t(Undo_RedoShowStepsList(window)) : map_Redo(window), 1);
            EXPECT_EQ(record.flags & WNDRES_MODIFIED, markBefore) << "redo";
            EXPECT_EQ(Undo_UndoStepsCount(window), 2);
            EXPECT_EQ(Undo_RedoStepsCount(window), 0);
            const std::vector<T> again = messages();
            EXPECT_NE(std::find(again.begin(), again.end(), T{kState, MAPN_DISABLE, MAPN_REDO}), again.end());

            // Both steps back: the first takes the kept polyline away.
            chosen = 2;
            // Here the results differ: map_Undo_N_Times counts 2 steps while the list call still
            // gives 1. The run holds one step that replays nothing and one that changes the
            // document, and the latter is enough to set the mark.
            ASSERT_EQ(c.list ? int32_t(Undo_UndoShowStepsList(window)) : map_Undo_N_Times(window, 2),
                      c.list ? 1 : 2);
            EXPECT_TRUE(record.flags & WNDRES_MODIFIED);
            EXPECT_TRUE(targets(layer0, REF_LAYER_MEMBER).empty());
            record.flags = 0;
            chosen = 2;
            ASSERT_EQ(c.list ? int32_t(Undo_RedoShowStepsList(window)) : map_Redo_N_Times(window, 2),
                      c.list ? 1 : 2);
            EXPECT_TRUE(record.flags & WNDRES_MODIFIED);
            EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), members);
            // Empties the layer for the next round, whose member list would otherwise hold this
            // polyline too.
            DeleteTree(kernel, kept, REF_FILTER_FORWARD);
        }
    }
}

// A step that changed a block marks the document when it is undone or
// redone, whatever it found.
TEST_F(UndoWindowTest, AChangedBlockMarksTheDocumentBothWays)
{
    const OBJHANDLE o = makeObject(layer0);
    // The block has to be recorded before it is altered, or the step would keep the new rectangle
    // and have nothing to restore.
    ASSERT_EQ(Undo_ChangeObject(kernel, o), 1);
    _COORDRECT moved{5, 5, 15, 15};
    SendOBJectMessage(kernel, 0, o, 0, GRM_SETBOUNDRECT, 0, LPARAM(&moved));
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_MOVING), 1);
    for (const bool undo : {true, false}) {
        record.flags = 0;
        ASSERT_EQ(undo ? map_Undo(window) : map_Redo(window), 1);
        EXPECT_TRUE(record.flags & WNDRES_MODIFIED) << (undo ? "undo" : "redo");
    }
}

TEST_F(UndoWindowTest, ANewStepAfterUndoEmptiesAClipboardCopyItCanNoLongerRender)
{
    steps(2);
    ASSERT_TRUE(OpenClipboard(window));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    ASSERT_EQ(GetClipboardOwner(), window);
    // A copy of the selection, which renders from the history at its step.
    record.copyCommand = int32_t(COPY_SELECTION);
    // This is the position after the second step. The undo below moves that step to the redo side,
    // where a new step discards it together with the state the copy needs.
    record.selCopyUndoPos = uint32_t(Undo_GetPositionCurStep(kernel));
    ASSERT_EQ(map_Undo(window), 1);
    windowMessages.clear();

    // Another holder keeps the clipboard open: the check gives up after its
    // bounded retries and still goes on.
    ASSERT_TRUE(OpenClipboard(target));
    ASSERT_EQ(Undo_AddNew(kernel, makeObject(layer0)), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 5), 1);
    CloseClipboard();
    using T = std::tuple<UINT, WPARAM, LPARAM>;
    ASSERT_FALSE(messages().empty());
    // The paste notification is sent although target held the clipboard open, and it comes ahead
    // of the new step's other messages.
    EXPECT_EQ(messages()[0], (T{MAPN_PASTESTATE, MAPN_DISABLE, MAPN_PASTE_ALL}));
}

// A pending selection copy is emptied once the history freed the state it
// renders from, however many records the step that freed it holds, and kept
// while that state can still be given back.
TEST_F(UndoWindowTest, AClipboardCopyGoesWithTheStateItRendersFrom)
{
    // In the first case the copy is taken after step 2, an undo moves step 2 to the redo side, and
    // the new step frees it, so the copy goes. Without the undo nothing is freed and the copy
    // stays. A reset frees the steps but ends in an empty history, so a copy of that state
    // survives it.
    struct Case {
        const char *name;
        bool copyBeforeSteps; // the copy is of the empty history
        bool undoFirst;       // one step is undone before the edit
        bool resetFirst;      // map_UndoReset before the edit
        int additions;        // records of the step closed after
        bool emptied;
    };
    const Case cases[] = {
        {"a long step after an undo", false, true, false, 3, true},
        {"a short step after an undo", false, true, false, 1, true},
        {"a long step on top", false, false, false, 3, false},
        {"a reset", false, false, true, 0, true},
        {"a reset, copy of the empty history", true, false, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map_UndoReset(window);
        ASSERT_TRUE(OpenClipboard(window));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(CloseClipboard());
        ASSERT_EQ(GetClipboardOwner(), window);
        record.copyCommand = int32_t(COPY_SELECTION);
        // The position is stored beside the copy, so both must be taken at the same point in the
        // history.
        const auto copy = [&] {
            ASSERT_EQ(CopySelList(window, kernel, selList), 1);
            record.selCopyUndoPos = uint32_t(Undo_GetPositionCurStep(kernel));
        };
        if (c.copyBeforeSteps)
            copy();
        steps(2);
        if (!c.copyBeforeSteps)
            copy();
        if (c.undoFirst)
            ASSERT_EQ(map_Undo(window), 1);
        // Cleared before the reset, because in the reset cases the reset itself has to send the
        // paste message.
        windowMessages.clear();
        if (c.resetFirst)
            ASSERT_EQ(map_UndoReset(window), 1);
        for (int i = 0; i < c.additions; ++i)
            ASSERT_EQ(Undo_AddNew(kernel, makeObject(layer0)), 1);
        if (c.additions)
            ASSERT_EQ(Undo_SetNewStep(window, kernel, 5), 1);
        const auto all = messages();
        const bool pasteDisabled =
            std::count(all.begin(), all.end(),
                       std::tuple<UINT, WPARAM, LPARAM>{MAPN_PASTESTATE, MAPN_DISABLE, MAPN_PASTE_ALL}) > 0;
        EXPECT_EQ(pasteDisabled, c.emptied);
    }
}

// An open step dropped whole gives the steps to redo back, and with them
// the state a pending copy renders from: the copy stays after Redo and a
// step on top.
TEST_F(UndoWindowTest, ADroppedOpenStepKeepsAClipboardCopyOfAStepToRedo)
{
    const std::vector<OBJHANDLE> made = steps(2);
    ASSERT_TRUE(OpenClipboard(window));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    record.copyCommand = int32_t(COPY_SELECTION);
    ASSERT_EQ(CopySelList(window, kernel, selList), 1);
    record.selCopyUndoPos = uint32_t(Undo_GetPositionCurStep(kernel));
    ASSERT_EQ(map_Undo(window), 1);
    // made[0] comes from step 1, so it still exists after step 2 is undone. Recording it opens a
    // step, which sets the steps to redo aside; closing that step would free them, while dropping
    // it brings them back.
    ASSERT_EQ(Undo_ChangeObject(kernel, made[0]), 1);
    ASSERT_EQ(map_DropOpenStep(window), 1);
    // Redo returns to the position of the copy, so the step added next lies on top of it and frees
    // nothing the copy needs.
    ASSERT_EQ(map_Redo(window), 1);
    windowMessages.clear();
    ASSERT_EQ(Undo_AddNew(kernel, makeObject(layer0)), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 5), 1);
    const auto all = messages();
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         std::tuple<UINT, WPARAM, LPARAM>{MAPN_PASTESTATE, MAPN_DISABLE, MAPN_PASTE_ALL}),
              0);
}

// Dropping the open step gives back the steps it set aside to redo, and
// Redo is offered again.
TEST_F(UndoWindowTest, DroppingTheOpenStepOffersTheStepsToRedoAgain)
{
    const std::vector<OBJHANDLE> made = steps(2);
    ASSERT_EQ(map_Undo(window), 1);
    // Gives the wParam of the last message about Redo, as a later one overrides an earlier, or 0
    // if there was none.
    const auto redoState = [this] {
        WPARAM last = 0;
        for (const auto &[msg, wParam, lParam] : messages())
            if (msg == kState && lParam == MAPN_REDO)
                last = wParam;
        return last;
    };
    ASSERT_EQ(Undo_ChangeObject(kernel, made[0]), 1);
    windowMessages.clear();
    ASSERT_EQ(map_DropOpenStep(window), 1);
    EXPECT_EQ(redoState(), WPARAM(MAPN_ENABLE));
    EXPECT_TRUE(Undo_HasRedoStep(kernel));
    ASSERT_EQ(map_Redo(window), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 2);
}

TEST_F(UndoWindowTest, BadWindowsFail)
{
    // With one step to undo, a 0 from the undo calls below comes from the bad window and not from
    // an empty history.
    steps(1);
    for (HWND w : {HWND(0), target, HWND(0x7FFFFFFF)}) {
        EXPECT_EQ(map_Undo(w), 0);
        EXPECT_EQ(map_Redo(w), 0);
        EXPECT_EQ(map_Undo_N_Times(w, 3), 0);
        EXPECT_EQ(map_Redo_N_Times(w, 3), 0);
        EXPECT_EQ(map_UndoReset(w), 0);
        EXPECT_EQ(map_UndoReset_NextT(w), 0);
        EXPECT_EQ(Undo_UndoStepsCount(w), 0);
        EXPECT_EQ(Undo_GetStepWithIndex(w, 0, 1), 0);
        // The 0 sets a bad window apart from a cancelled list, which gives 1.
        EXPECT_EQ(Undo_UndoShowStepsList(w), 0u);
    }
    EXPECT_EQ(Undo_UndoStepsCount(window), 1) << "the history is untouched";
}

} // namespace
