// Random sequences of a user's hand over the tools: commands, presses,
// moves, releases, double and right clicks, the axis and trace keys. After
// every step the control must stand in a state it can stand in: a known
// operation state, the mouse held only while an operation runs, no undo
// records left outside a closed step, a new step only with the map marked,
// a selection of objects that are in the document, and (for the first
// seeds) the map marked only when the saved document changed.
#include "tools_fixture.h"

#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/kernel/object_classes.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/mouse_capture.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

#include <random>
#include <sstream>

namespace {

// Drives the control with 40 seeded runs of 200 random steps and checks its state after each step.
// The loop picks a point and one action of the hand, lets pending input run, then gives Broken the
// undo step count from before the action; an empty text means that all rules hold. Vertices
// supplies real corners, so that presses often hit something. The dialog hook returns
// dialogAnswer, which the loop draws anew before each action. The first broken rule ends the test
// and prints up to twelve of the latest steps.
class RandomSequences : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        SetMessageBoxHook([](const MessageBoxRequest &) { return IDCANCEL; });
        SetModalDialogHook([this](QDialog &, int) { return dialogAnswer; });
    }
    int dialogAnswer = IDCANCEL;
    void TearDown() override
    {
        // The dialog hook holds a pointer to this fixture, so it must be taken out before the
        // fixture is destroyed.
        SetMessageBoxHook({});
        SetModalDialogHook({});
        ToolsTest::TearDown();
    }

    // The objects of the document whose vertices a hand may aim at.
    std::vector<MAP_COORDPT> Vertices()
    {
        std::vector<MAP_COORDPT> all;
        int32_t count = 0;
        // The first call passes no buffer and yields only the count; the second, below, fills a
        // buffer of that size. Only the layer that holds frame is read, so objects on other layers
        // are never aimed at.
        map_layer_Get(hwnd(), map_object_layer_Get(hwnd(), frame), &count, nullptr, 0, nullptr, nullptr, 0,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::vector<OBJHANDLE> members(size_t(std::max(count, 0)));
        int32_t got = 0;
        if (count > 0)
            map_layer_Get(hwnd(), map_object_layer_Get(hwnd(), frame), &got, members.data(), count, nullptr,
                          nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (OBJHANDLE h : members) {
            const uint16_t cls = GetOBJectClassID(kernel(), h);
            if (cls != CLASS_POLYGON && cls != CLASS_POLYLINE)
                continue;
            for (const MAP_COORDPT &p : PointsOf(h))
                all.push_back(p);
        }
        return all;
    }

    // What must hold between two steps of the hand; the text names what
    // does not.
    std::string Broken(int32_t stepsBefore, bool undoCommand)
    {
        std::ostringstream out;
        const int32_t state = ctl->OperationState();
        // A state missing from this list, such as 3 or 7, is reported as broken, so a new
        // operation state has to be added here before random steps may reach it.
        static const int32_t known[] = {0, 1, 2, 6, 8, 9, 10, 11, 12, 13, 14};
        if (std::find(std::begin(known), std::end(known), state) == std::end(known))
            out << "operation state " << state << "; ";
        // Only this direction is checked: an operation running without the mouse held passes.
        if (state == 0 && GetCapture() == hwnd())
            out << "the mouse held with no operation running; ";
        // Every record belongs to a closed step while the host holds none
        // open.
        const int position = Undo_GetPositionCurStep(kernel());
        // The last record must be the one that closes the current step. A position of 7 with a
        // step index of 5 is reported, while a negative position is passed over before the step is
        // looked up.
        if (ctl->wndRes()->undoEnabled == 1 && position >= 0 && Undo_CurrentStep(kernel()).index != position)
            out << "undo records after the last step; ";
        // Undo and redo are let off. Where the loop does not clear the flag before each step, a
        // mark left by an earlier step satisfies this rule too.
        if (!undoCommand && Steps() > stepsBefore && !(ctl->wndRes()->flags & WNDRES_MODIFIED))
            out << "a new undo step with the map not marked; ";
        int32_t count = 0;
        map_selection_Get(hwnd(), &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        std::vector<OBJHANDLE> selected(size_t(std::max(count, 0)));
        int32_t got = 0;
        if (count > 0)
            map_selection_Get(hwnd(), &got, selected.data(), count, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, 0);
        // A discard, a cut or an undo can take an object out of the document, and its handle must
        // then leave the selection as well.
        for (OBJHANDLE h : selected)
            if (!IsOBJectInDocument(kernel(), h))
                out << "selected object " << h << " not in the document; ";
        return out.str();
    }
};

TEST_F(RandomSequences, EveryStepLeavesTheControlWhole)
{
    Polygon({{200, 200}, {400, 200}, {400, 400}, {200, 400}});
    Polyline({{500, 100}, {700, 300}, {900, 100}});
    Polygon({{600, 400}, {800, 400}, {700, 600}});
    Show();

    // Commands are picked by index, so adding, removing or moving an entry changes the sequence
    // that every seed plays.
    const int32_t commands[] = {mCmdDeselect,
                                mCmdZoomIn,
                                mCmdZoomOut,
                                mCmdPolyline,
                                mCmdPolygon,
                                mCmdRectangle,
                                mCmdArrow,
                                mCmdNodeDrag,
                                mCmdNodePlane,
                                mCmdObjectMove,
                                mCmdPan,
                                mCmdNail,
                                mCmdExtended1,
                                mCmdDeselectTool,
                                mCmdUndo,
                                mCmdRedo,
                                mCmdNodeCut,
                                mCmdNodeJoin,
                                mCmdViewAllObjects,
                                mCmdDeselectObjects,
                                mCmdPolygonUnion,
                                mCmdPolygonIntersection,
                                mCmdMultiselectionGroup,
                                mCmdMultiselectionUngroup,
                                mCmdObjectDiscard,
                                mCmdConvertPolygon,
                                mCmdText,
                                mCmdCircle,
                                mCmdLegend,
                                mCmdObjectCopy,
                                mCmdObjectCut,
                                mCmdObjectPaste,
                                mCmdFitPage,
                                mCmdCentrePage,
                                mCmdSelectEnclosed,
                                mCmdSelectNeighbours,
                                mCmdMultiselectionMoveToLayer,
                                mCmdViewPage};
    const Qt::Key keys[] = {Qt::Key_X, Qt::Key_Y, Qt::Key_F, Qt::Key_Control, Qt::Key_Shift};

    // For the first seeds the document is saved after every step as well:
    // a step that marks the map must have changed it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath("step.mpd");
    // The document carries over from seed to seed, so a failure at seed 7 depends on what seeds 1
    // to 6 left behind and may not show when that seed runs alone.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const bool checkBytes = seed <= 10;
        QByteArray last = checkBytes ? SavedTo(saved) : QByteArray();
        std::mt19937 random(seed);
        // Gives 0 to n - 1, and n must be above zero. The plain remainder avoids the standard
        // distributions, whose results differ between libraries for the same seed.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<std::string> trail;
        bool held[std::size(keys)] = {};
        for (int step = 0; step < 200; ++step) {
            // Now and then the point is a vertex of an object, else anywhere
            // near the map.
            QPoint at;
            const std::vector<MAP_COORDPT> vertices = Vertices();
            // The test for an empty list also keeps pick from dividing by zero below. With
            // vertices at hand, about one step in three aims at one.
            if (!vertices.empty() && pick(3) == 0) {
                const MAP_COORDPT v = vertices[size_t(pick(int(vertices.size())))];
                at = W(v.x, v.y);
            } else {
                // x runs from -50 to 1049 and y from -50 to 799, so some points fall at negative
                // map coordinates.
                at = W(pick(1100) - 50, pick(850) - 50);
            }
            const int32_t before = Steps();
            if (checkBytes)
                ctl->wndRes()->flags &= ~WNDRES_MODIFIED;
            bool undoCommand = false;
            std::ostringstream what;
            // Drawn on every step, whether or not a dialog opens, so the numbers that follow do
            // not depend on it.
            dialogAnswer = pick(2) ? IDOK : IDCANCEL;
            // Out of 100: 12 commands, 12 presses, 12 releases, 20 moves, 20 clicks, 9 double
            // clicks, 3 right clicks and 12 key changes.
            const int hand = pick(100);
            if (hand < 12) {
                const int32_t id = commands[pick(int(std::size(commands)))];
                undoCommand = id == mCmdUndo || id == mCmdRedo;
                what << "Command(" << id << ")";
                ctl->Command(id);
            } else if (hand < 24) {
                what << "press " << at.x() << "," << at.y();
                Move(at);
                Press(at);
            } else if (hand < 36) {
                what << "release " << at.x() << "," << at.y();
                // Nothing pairs this with a press: a release may come with no button down, and a
                // press may follow another press.
                Release(at);
            } else if (hand < 56) {
                what << "move " << at.x() << "," << at.y();
                Move(at, pick(2) ? Qt::LeftButton : Qt::NoButton);
            } else if (hand < 76) {
                what << "click " << at.x() << "," << at.y();
                Click(at);
            } else if (hand < 85) {
                what << "double click " << at.x() << "," << at.y();
                DoubleClick(at);
            } else if (hand < 88) {
                what << "right click " << at.x() << "," << at.y();
                Click(at, Qt::RightButton);
            } else {
                const int k = pick(int(std::size(keys)));
                // Each key alternates between down and up, and held remembers which ones must be
                // let go when the seed ends.
                held[k] = !held[k];
                what << (held[k] ? "key down " : "key up ") << int(keys[k]);
                Key(keys[k], held[k]);
            }
            HandlePendingInput();
            what << " (tool " << ctl->CurrentTool() << ", state " << ctl->OperationState() << ", steps "
                 << Steps() << ")";
            trail.push_back(what.str());
            std::string broken = Broken(before, undoCommand);
            if (checkBytes) {
                // The flag is read before the save, so nothing the save does to it can count.
                const bool marked = (ctl->wndRes()->flags & WNDRES_MODIFIED) != 0;
                QByteArray now = SavedTo(saved);
                // Only a mark without a change is reported here; a change without a mark passes
                // this test.
                if (marked && !undoCommand && SavedMapDifference(last, now).empty())
                    broken += "the map marked with the saved document unchanged; ";
                last = std::move(now);
            }
            if (!broken.empty()) {
                std::string steps;
                for (size_t i = trail.size() > 12 ? trail.size() - 12 : 0; i < trail.size(); ++i)
                    steps += "\n  " + trail[i];
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << broken << steps;
                return;
            }
        }
        // Keys still down, a running drag or a chosen tool would leak into the next seed, so all
        // are ended here, and the control must then be idle.
        for (size_t k = 0; k < std::size(keys); ++k)
            if (held[k])
                Key(keys[k], false);
        Release(W(500, 500));
        ctl->Command(mCmdDeselect);
        HandlePendingInput();
        ASSERT_EQ(ctl->OperationState(), 0) << "seed " << seed;
    }
}

} // namespace
