// A map window with its document for the editing tests (made by the editing
// floor: editing_window_fixture.h), and helpers that
// make polygons and polylines in the active layer.
#pragma once

#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/object_classes.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "tests/engine/editing/editing_window_fixture.h"
#include "tests/support/coord_rect_ops.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// A message the map window received.
struct ReceivedMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool waitCursor = false; // whether the wait cursor showed when it came
};

class EditingTest : public AttachedEditingWindowTest {
protected:
    WNDPROC windowProc() override
    {
        return [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            received.push_back({msg, wParam, lParam, WaitCursor::Showing()});
            return 0;
        };
    }
    // Makes the view show the map rectangle.
    void showWorld(MAP_COORDRECT r)
    {
        PM_OnWndSize(rec.displayView, window, 0, nullptr);
        ASSERT_NE(PM_SetWorldRect(rec.displayView, window, &r, 0), 0);
    }

    OBJectKernel *kernel() const { return rec.kernel; }

    OBJHANDLE make(uint16_t cls, const std::vector<MAP_COORDPT> &points)
    {
        OBJHANDLE h = ObjectCreateInActiveLayer(window, cls);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(PointSetReplacePoints(kernel(), &h, points.data(), uint32_t(points.size())), 1);
        return h;
    }
    OBJHANDLE polygon(const std::vector<MAP_COORDPT> &points) { return make(CLASS_POLYGON, points); }
    OBJHANDLE polyline(const std::vector<MAP_COORDPT> &points) { return make(CLASS_POLYLINE, points); }

    std::vector<MAP_COORDPT> points(OBJHANDLE h)
    {
        std::vector<MAP_COORDPT> out;
        PointSetAccess a;
        if (LockPointSet(kernel(), h, a))
            for (uint32_t i = 0; i < a.count; ++i)
                out.push_back(a.at(i));
        return out;
    }
    MAP_COORDRECT bound(OBJHANDLE h)
    {
        PointSetAccess a;
        return LockPointSet(kernel(), h, a) ? a.bound() : MAP_COORDRECT{0, 0, 0, 0};
    }
    // "" when the list's kept rectangle is the one its members (by the
    // link filter) make.
    std::string staleBound(OBJHANDLE list, uint16_t filter)
    {
        _COORDRECT want;
        InitBoundRect(&want);
        for (OBJHANDLE m : ReferenceTargets(kernel(), list, filter)) {
            _COORDRECT r{};
            SendOBJectMessage(kernel(), 0, m, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
            SumBoundRect(&want, &r);
        }
        _COORDRECT now{};
        SendOBJectMessage(kernel(), 0, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&now));
        std::ostringstream out;
        if (!(now == want))
            out << "rectangle " << now << " for " << want;
        return out.str();
    }
    // The wParam of each message of the kind received so far.
    std::vector<WPARAM> receivedOf(UINT msg) const
    {
        std::vector<WPARAM> out;
        for (const ReceivedMessage &m : received)
            if (m.msg == msg)
                out.push_back(m.wParam);
        return out;
    }

    std::vector<ReceivedMessage> received;
};

inline bool operator==(const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Linesegment &a, const Linesegment &b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline std::ostream &operator<<(std::ostream &o, const MAP_COORDPT &p)
{
    return o << "(" << p.x << "," << p.y << ")";
}
inline std::ostream &operator<<(std::ostream &o, const Linesegment &s)
{
    return o << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}
