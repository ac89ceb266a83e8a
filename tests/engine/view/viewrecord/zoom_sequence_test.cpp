// Random sequences of zooms, scale settings, scrolls, pans, centrings and
// window sizes, with values at the ends of the 32-bit plane: after every
// step the visible rectangle keeps an area, the clip rectangle follows it
// and the scale still fits it to the display.
#include "engine/kernel/coords.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/window.h"
#include "tests/engine/view/viewrecord/view_support.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Declared after the view in the test, so it is destroyed first, while the view still exists.
struct SizedWindow {
    HWND hwnd;
    SizedWindow(LONG w, LONG h)
    {
        hwnd = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        SetClientSize(hwnd, w, h);
    }
    ~SizedWindow() { DestroyWindow(hwnd); }
};

// A coordinate: often one at or near the plane's ends, else a middling one.
int32_t Coordinate(std::mt19937 &g)
{
    // The ends and their neighbours are where a sum or difference in 32 bits would overflow; -1, 0
    // and 1 give tiny or empty rectangles.
    static const int32_t ends[] = {INT32_MIN, INT32_MIN + 1, -1000000000,   -1,       0,
                                   1,         1000000000,    INT32_MAX - 1, INT32_MAX};
    if (g() % 4 == 0)
        return ends[g() % std::size(ends)];
    // Runs from -1000000 to 1000000. The value is widened to a signed type before the subtraction,
    // as the generator's unsigned result would wrap instead of going negative.
    return int32_t(int64_t(g() % 2000001) - 1000000);
}

std::string Show(const MAP_COORDRECT &r)
{
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

} // namespace

TEST(ZoomSequence, TheViewKeepsItsShapeThroughEverySequence)
{
    // The fixed seed repeats the same sequences in each run of a build, so the run and step in a
    // failure message can be reached again.
    std::mt19937 g(12345);
    for (int run = 0; run < 300; ++run) {
        ScopedView v;
        SizedWindow w(400 + LONG(g() % 400), 300 + LONG(g() % 300));
        // Set before the first PM_OnWndSize, which fits a new view to this rectangle; the null
        // rectangle there makes it use the window's own client area.
        v->worldRect = {0, 0, 40000, 30000};
        PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
        v->allObjectsRect = v->worldRect;
        PM_ScrollsShow(v.get(), w.hwnd, 1, 1);
        for (int step = 0; step < 60; ++step) {
            const int op = int(g() % 9);
            // The corners are unordered, so x1 may lie beyond x2 or equal it. The calls may refuse
            // such a target, hence their results are ignored and only the state of the view is
            // checked.
            MAP_COORDRECT t{Coordinate(g), Coordinate(g), Coordinate(g), Coordinate(g)};
            const MAP_COORDRECT before = v->worldRect;
            switch (op) {
            case 0:
                PM_ZoomWorld(v.get(), w.hwnd, &t, int(g() % 2));
                break;
            case 1: {
                // Not a number, infinity, a negative value and both extremes of a double must all
                // leave a finite, positive scale.
                static const double scales[] = {1e308, 1e-308, 1.0, 5000.0, 1e9, 1e15, -1.0, NAN, INFINITY};
                PM_ScaleWordToDisplaySet(v.get(), w.hwnd, scales[g() % std::size(scales)]);
                break;
            }
            case 2:
                // The remainder keeps the sign, so the pan is between -4999 and 4999 pixels;
                // INT32_MIN gives -3648.
                PM_PanMap(v.get(), w.hwnd, Coordinate(g) % 5000, Coordinate(g) % 5000);
                break;
            case 3:
                PM_ScrollWindowToPoint(v.get(), w.hwnd, MAP_COORDPT{Coordinate(g), Coordinate(g)});
                break;
            case 4:
                // Scroll codes 0 to 8, with positions from 0 to 1024 so that both ends of the
                // range occur.
                PM_OnVScroll(v.get(), w.hwnd, int(g() % 9), int(g() % 1025));
                break;
            case 5:
                PM_OnHScroll(v.get(), w.hwnd, int(g() % 9), int(g() % 1025));
                break;
            case 6:
                PM_SetWorldRect(v.get(), w.hwnd, &t, 1);
                break;
            case 7: {
                // Sides of 3 to 2002 pixels. The window itself keeps its size, so the view's
                // display rectangle may differ from the client area from here on.
                const RECT client{0, 0, LONG(3 + g() % 2000), LONG(3 + g() % 2000)};
                PM_OnWndSize(v.get(), w.hwnd, 0, &client);
                break;
            }
            default:
                PM_SetAllObjectsRect(v.get(), w.hwnd, &t);
                break;
            }
            const MAP_COORDRECT &r = v->worldRect;
            const std::string where = "run " + std::to_string(run) + ", step " + std::to_string(step) +
                                      ", operation " + std::to_string(op) + ": " + Show(before) + " to " +
                                      Show(r);
            ASSERT_LT(r.x1, r.x2) << where;
            ASSERT_LT(r.y1, r.y2) << where;
            ASSERT_TRUE(std::isfinite(v->scale) && v->scale > 0) << where;
            MAP_COORDRECT clip = r;
            WorldRectInflate(&clip, v->clipMargin, v->clipMargin);
            // Compared as text so that a failure prints both rectangles.
            ASSERT_EQ(Show(v->clipRect), Show(clip)) << where;
            // The scale fits the rectangle to the display, unless the
            // display at that scale spans more than the whole plane.
            const bool wholePlane = (r.x1 <= INT32_MIN + 1 && r.x2 >= INT32_MAX - 1) ||
                                    (r.y1 <= INT32_MIN + 1 && r.y2 >= INT32_MAX - 1);
            if (wholePlane)
                continue;
            const double dw = double(v->displayRect.right - v->displayRect.left);
            const double dh = double(v->displayRect.bottom - v->displayRect.top);
            // The tighter direction decides: 40000 by 30000 units on 400 by 300 pixels give 0.01
            // either way. The spans are taken in 64 bits because they can exceed a 32-bit integer.
            const double fit = std::min(dw / std::max(double(int64_t(r.x2) - r.x1), 1.0),
                                        dh / std::max(double(int64_t(r.y2) - r.y1), 1.0));
            // A ratio rather than a difference, so that the 5 percent means the same for tiny and
            // huge scales.
            ASSERT_NEAR(v->scale / fit, 1.0, 0.05) << where;
        }
    }
}
