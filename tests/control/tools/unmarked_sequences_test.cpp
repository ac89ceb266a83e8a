// Random sequences of a user's hand over the tools, with the document read
// after every step: a step that leaves the map unmarked must leave every
// object of the map as it was (its class, points and rectangle), so that
// closing without saving loses nothing. (The saved bytes also hold the
// selection's state, which a click changes without marking the map.) A
// ring bridged to its hole must keep its bridge shut. The map holds a polygon with a hole (a ring bridged to its hole), a line, a
// triangle and a line at the far end of the plane that a drag may try to
// carry off it.
#include "tools_fixture.h"

#include "engine/kernel/object_classes.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"

#include <random>
#include <sstream>

namespace {

class UnmarkedSequences : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
        SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetModalDialogHook({});
        ToolsTest::TearDown();
    }

    // Each object of the frame's layer (where the tools draw) by handle:
    // its class, rectangle and points, as text.
    std::string Document()
    {
        std::ostringstream out;
        const OBJHANDLE layer = map_object_layer_Get(hwnd(), frame);
        int32_t count = 0;
        map_layer_Get(hwnd(), layer, &count, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        std::vector<OBJHANDLE> members(size_t(std::max(count, 0)));
        int32_t got = 0;
        if (count > 0)
            map_layer_Get(hwnd(), layer, &got, members.data(), count, nullptr, nullptr, 0, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
        std::sort(members.begin(), members.end());
        for (OBJHANDLE h : members) {
            const uint16_t cls = GetOBJectClassID(kernel(), h);
            MAP_COORDRECT r{};
            SendOBJectMessage(kernel(), 0, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
            out << h << ":" << cls << " [" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << "]";
            if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE)
                for (const MAP_COORDPT &p : PointsOf(h))
                    out << " " << p.x << "," << p.y;
            out << "\n";
        }
        return out.str();
    }
};

TEST_F(UnmarkedSequences, AnUnmarkedStepLeavesEveryObject)
{
    const std::vector<MAP_COORDPT> holed = {{200, 200}, {300, 300}, {400, 300}, {400, 400}, {300, 400},
                                            {300, 300}, {200, 200}, {200, 500}, {500, 500}, {500, 200}};
    OBJHANDLE h = 0;
    ASSERT_EQ(map_polygon_Create(editing(), &h, holed.data(), int32_t(holed.size()), 0), 1);
    Polyline({{550, 100}, {700, 300}, {900, 100}});
    Polygon({{600, 400}, {800, 400}, {700, 600}});
    constexpr int32_t kEnd = 2147483647;
    const OBJHANDLE far = Polyline({{kEnd - 40, kEnd - 40}, {kEnd - 5, kEnd - 20}});
    Show();
    const std::vector<MAP_COORDPT> aims = {{200, 200}, {300, 300}, {400, 400}, {500, 500}, {550, 100},
                                           {700, 300}, {900, 100}, {600, 400}, {700, 600}, {350, 250}};

    // The view stays as it is (all objects would take in the far line and
    // leave the others a dot).
    const int32_t commands[] = {mCmdDeselect, mCmdPolyline,        mCmdPolygon,       mCmdRectangle,
                                mCmdArrow,    mCmdNodeDrag,        mCmdNodePlane,     mCmdObjectMove,
                                mCmdNodeCut,  mCmdNodeJoin,        mCmdDeselectTool,  mCmdUndo,
                                mCmdRedo,     mCmdDeselectObjects, mCmdObjectDiscard, mCmdObjectMove,
                                mCmdNodeDrag, mCmdNodeDrag};
    const Qt::Key keys[] = {Qt::Key_X, Qt::Key_Y, Qt::Key_F, Qt::Key_Control, Qt::Key_Shift};

    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<std::string> trail;
        bool held[std::size(keys)] = {};
        // Each seed starts from a whole bridged ring.
        if (IsOBJectInDocument(kernel(), h))
            map_objects_Delete(editing(), &h, 1, 0);
        ASSERT_EQ(map_polygon_Create(editing(), &h, holed.data(), int32_t(holed.size()), 0), 1);
        Show();
        ctl->SetIsModified(false);
        std::string last = Document();
        for (int step = 0; step < 200; ++step) {
            QPoint at;
            if (pick(2) == 0) {
                const MAP_COORDPT v = aims[size_t(pick(int(aims.size())))];
                at = W(v.x, v.y) + QPoint(pick(3) - 1, pick(3) - 1);
            } else {
                at = W(pick(1000), pick(750));
            }
            std::ostringstream what;
            const int hand = pick(100);
            if (hand < 10) {
                const int32_t id = commands[pick(int(std::size(commands)))];
                what << "Command(" << id << ")";
                ctl->Command(id);
            } else if (hand < 14) {
                // The far line joins the selection (Shift adds).
                what << "select the far line too";
                map_selection_Set(editing(), &far, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 0, 0);
            } else if (hand < 26) {
                what << "press " << at.x() << "," << at.y();
                Move(at);
                Press(at);
            } else if (hand < 40) {
                what << "release " << at.x() << "," << at.y();
                Release(at);
            } else if (hand < 60) {
                what << "move " << at.x() << "," << at.y();
                Move(at, pick(2) ? Qt::LeftButton : Qt::NoButton);
            } else if (hand < 78) {
                what << "click " << at.x() << "," << at.y();
                Click(at);
            } else if (hand < 86) {
                // Half of the drags take the ring's bridge ends.
                const MAP_COORDPT v = aims[size_t(pick(2) ? pick(2) : pick(int(aims.size())))];
                what << "drag from " << v.x << "," << v.y << " to " << at.x() << "," << at.y();
                Drag(W(v.x, v.y), at, 1 + pick(4));
            } else if (hand < 92) {
                what << "double click " << at.x() << "," << at.y();
                DoubleClick(at);
            } else if (hand < 94) {
                what << "right click " << at.x() << "," << at.y();
                Click(at, Qt::RightButton);
            } else {
                const int k = pick(int(std::size(keys)));
                held[k] = !held[k];
                what << (held[k] ? "key down " : "key up ") << int(keys[k]);
                Key(keys[k], held[k]);
            }
            HandlePendingInput();
            what << " (tool " << ctl->CurrentTool() << ", state " << ctl->OperationState() << ")";
            trail.push_back(what.str());
            // Between operations only: a drag under way has changed nothing
            // yet.
            if (ctl->OperationState() != 0)
                continue;
            // The ring bridged to its hole keeps its bridge shut while it
            // keeps its points: the outer end and the hole's start each
            // stand at two places.
            if (IsOBJectInDocument(kernel(), h) && GetOBJectClassID(kernel(), h) == CLASS_POLYGON) {
                const std::vector<MAP_COORDPT> p = PointsOf(h);
                if (p.size() == holed.size() &&
                    (p[0].x != p[6].x || p[0].y != p[6].y || p[1].x != p[5].x || p[1].y != p[5].y)) {
                    std::string steps;
                    for (size_t i = trail.size() > 12 ? trail.size() - 12 : 0; i < trail.size(); ++i)
                        steps += "\n  " + trail[i];
                    ADD_FAILURE() << "seed " << seed << ", step " << step << ": the bridge opened" << steps;
                    return;
                }
            }
            const bool marked = ctl->GetIsModified();
            std::string now = Document();
            if (!marked && now != last) {
                std::string steps;
                for (size_t i = trail.size() > 12 ? trail.size() - 12 : 0; i < trail.size(); ++i)
                    steps += "\n  " + trail[i];
                ADD_FAILURE() << "seed " << seed << ", step " << step
                              << ": the document changed with the map unmarked:\n"
                              << last << "->\n"
                              << now << steps;
                return;
            }
            ctl->SetIsModified(false);
            last = std::move(now);
        }
        for (size_t k = 0; k < std::size(keys); ++k)
            if (held[k])
                Key(keys[k], false);
        Release(W(500, 500));
        ctl->Command(mCmdDeselect);
        HandlePendingInput();
    }
}

} // namespace
