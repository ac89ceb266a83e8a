// The dragging tools pressed and let go where they were pressed, and
// pressed, moved away and brought back before the release: nothing changes.
// No undo step, no modified mark, the saved document the same bytes.
#include "tools_fixture.h"

#include "engine/editing/tools/nail.h"
#include "engine/editing/window_level/page.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/window_rasters.h"
#include "tests/support/saved_map_difference.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

class StillDrags : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        square = Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
        line = Polyline({{600, 100}, {700, 300}, {800, 100}});
        const MAP_COORDPT anchor{250, 650};
        ASSERT_EQ(map_text_CreateEx(editing(), &text, "Still", &anchor, "Liberation Sans", 24, 0, 0, 0, 0,
                                    TEXT_LOCK_SCREEN, 0, 0, 0),
                  1);
        const QString file = dir.filePath("still.png");
        ASSERT_TRUE(WritePicture(file, 40, 20, Qt::darkGreen));
        ASSERT_EQ(map_raster_Create(editing(), &raster, file.toUtf8().constData(), "PNG", 600, 450, 200, 100,
                                    0, 0, 0, 1, 1, 0),
                  1);
        page = PageGetFromWindow(hwnd());
        ASSERT_NE(page, 0u);
        Show();
    }
    void Choose(OBJHANDLE h)
    {
        map_selection_Set(editing(), &h, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        Show();
    }
    MAP_COORDRECT Bound(OBJHANDLE h)
    {
        MAP_COORDRECT r{};
        SendOBJectMessage(kernel(), 0, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return r;
    }
    // The window point of an object's right-hand lower corner, where the
    // paint puts the mark a resize takes.
    QPoint LowerRight(OBJHANDLE h)
    {
        const MAP_COORDRECT b = Bound(h);
        RECT w{};
        EXPECT_TRUE(PM_MapToWindowRect(ctl->view(), &b, &w));
        return QPoint(w.right, w.bottom);
    }
    QPoint PageCorner()
    {
        PageRecord record{};
        EXPECT_TRUE(PageRead(kernel(), page, &record));
        return W(record.bound.x2, record.bound.y2);
    }
    // A press on the point and its release there, which picks the vertex
    // or corner the press lands on.
    void PickAt(QPoint p, int state)
    {
        Move(p);
        Press(p);
        ASSERT_EQ(ctl->OperationState(), state);
        Release(p);
        Settle();
    }
    // The map saved to a file of its own; its bytes.
    QByteArray Saved(const char *name) { return SavedTo(dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir dir;
    OBJHANDLE square = 0, line = 0, text = 0, raster = 0, page = 0;
};

TEST_F(StillDrags, APressLetGoWhereItWasChangesNothing)
{
    enum Nail { noNail, turning, scaling };
    struct Case {
        const char *what;
        int32_t tool;
        // What is selected first (0: nothing).
        std::function<OBJHANDLE()> chosen;
        // The press, in the window.
        std::function<QPoint()> at;
        int state;
        Nail nail;
        // A click first, which picks the vertex whose edges show their
        // midpoint marks.
        std::function<QPoint()> pick;
    };
    const Case cases[] = {
        {"a polygon's vertex",
         mCmdNodeDrag,
         [&] { return square; },
         [&] { return W(500, 500); },
         8,
         noNail,
         {}},
        {"a polyline's middle vertex",
         mCmdNodeDrag,
         [&] { return line; },
         [&] { return W(700, 300); },
         8,
         noNail,
         {}},
        {"a polyline's end", mCmdNodeDrag, [&] { return line; }, [&] { return W(600, 100); }, 8, noNail, {}},
        {"a polygon edge's midpoint", mCmdNodeDrag, [&] { return square; }, [&] { return W(500, 350); }, 9,
         noNail, [&] { return W(500, 500); }},
        {"a polyline edge's midpoint", mCmdNodeDrag, [&] { return line; }, [&] { return W(650, 200); }, 9,
         noNail, [&] { return W(700, 300); }},
        {"a text's corner",
         mCmdNodeDrag,
         [&] { return text; },
         [&] { return LowerRight(text); },
         11,
         noNail,
         {}},
        {"a raster's corner",
         mCmdNodeDrag,
         [&] { return raster; },
         [&] { return LowerRight(raster); },
         12,
         noNail,
         {}},
        {"a polygon moved",
         mCmdObjectMove,
         [&] { return square; },
         [&] { return W(300, 300); },
         6,
         noNail,
         {}},
        {"a polyline moved",
         mCmdObjectMove,
         [&] { return line; },
         [&] { return W(700, 300); },
         13,
         noNail,
         {}},
        {"a polygon turned about the nail",
         mCmdObjectMove,
         [&] { return square; },
         [&] { return W(450, 300); },
         6,
         turning,
         {}},
        {"a polygon scaled about the nail",
         mCmdObjectMove,
         [&] { return square; },
         [&] { return W(450, 300); },
         6,
         scaling,
         {}},
        {"the view panned",
         mCmdPan,
         [&] { return OBJHANDLE(0); },
         [&] { return W(300, 300); },
         14,
         noNail,
         {}},
        {"the page's corner",
         mCmdNodeDrag,
         [&] { return page; },
         [&] { return PageCorner(); },
         10,
         noNail,
         {}},
    };
    // The page's case is the last: its view of the whole page stays.
    for (const Case &c : cases) {
        for (const bool away : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (away ? ", moved away and back" : ", pressed and let go"));
            NailDelete(hwnd());
            if (c.nail != noNail) {
                const MAP_COORDPT centre{350, 350};
                SetNailObj2(hwnd(), &centre);
                if (c.nail == turning)
                    NailRotfree(hwnd());
                else
                    NailScalfree(hwnd());
            }
            // The page's corner is in view when the whole page is.
            if (c.state == 10)
                ASSERT_EQ(ctl->Command(mCmdViewPage), 1);
            const OBJHANDLE chosen = c.chosen();
            if (chosen) {
                Choose(chosen);
            } else {
                ASSERT_EQ(ctl->Command(mCmdDeselectObjects), 1);
                Show();
            }
            ASSERT_EQ(ctl->Command(c.tool), 1);
            if (c.pick) {
                Click(c.pick());
                Settle();
            }
            const QPoint p = c.at();
            // A press picks the vertex or corner it lands on, and the
            // picked point goes with the selection into the document: the
            // first press and release, which picks it, goes before the
            // document compared.
            PickAt(p, c.state);
            if (HasFatalFailure())
                return;
            const QByteArray before = Saved("before.map");
            ASSERT_FALSE(before.isEmpty());
            ctl->SetIsModified(false);
            const int32_t steps = Steps();
            Press(p);
            ASSERT_EQ(ctl->OperationState(), c.state);
            if (away) {
                Move(p + QPoint(30, 20), Qt::LeftButton);
                Move(p + QPoint(45, -10), Qt::LeftButton);
                Move(p, Qt::LeftButton);
            }
            Release(p);
            Settle();
            EXPECT_EQ(ctl->OperationState(), 0);
            EXPECT_EQ(Steps(), steps);
            EXPECT_FALSE(ctl->GetIsModified());
            EXPECT_EQ(SavedMapDifference(before, Saved("after.map")), "");
            ExpectCleanSurface();
        }
    }
}

} // namespace

namespace {

// Zoomed in so far that a map unit spans several pixels, a corner let go a
// pixel beside the press lands on the same map point: the text, the raster
// or the page keeps its rectangle, and nothing is recorded or marked.
TEST_F(StillDrags, ACornerLetGoOnTheSameMapPointChangesNothing)
{
    struct Case {
        const char *what;
        std::function<OBJHANDLE()> chosen;
        std::function<QPoint()> at;
        int state;
    };
    const Case cases[] = {
        {"a text's corner", [&] { return text; }, [&] { return LowerRight(text); }, 11},
        {"a raster's corner", [&] { return raster; }, [&] { return LowerRight(raster); }, 12},
        {"the page's corner", [&] { return page; }, [&] { return PageCorner(); }, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state == 10)
            ASSERT_EQ(ctl->Command(mCmdViewPage), 1);
        else
            ASSERT_EQ(ctl->Command(mCmdViewAllObjects), 1);
        Choose(c.chosen());
        // In on the corner until a unit is wider than a few pixels.
        for (int i = 0; i < 40; ++i) {
            const MAP_COORDPT corner = M(c.at());
            if (W(corner.x + 1, corner.y).x() - W(corner.x, corner.y).x() >= 6)
                break;
            const QPoint p = c.at();
            const RECT r{p.x() - 40, p.y() - 40, p.x() + 40, p.y() + 40};
            ctl->StopDrawingThread();
            ASSERT_EQ(PM_Zoom(ctl->view(), hwnd(), &r, 1), 1);
        }
        Show();
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        const QPoint p = c.at();
        PickAt(p, c.state);
        if (HasFatalFailure())
            return;
        // The release beside the press lands on the same map point.
        const auto same = [&](QPoint q) { return M(q).x == M(p).x && M(q).y == M(p).y; };
        const QPoint beside = same(p + QPoint(1, 0)) ? p + QPoint(1, 0) : p + QPoint(-1, 0);
        ASSERT_EQ(M(beside).x, M(p).x);
        ASSERT_EQ(M(beside).y, M(p).y);
        const MAP_COORDRECT bound = Bound(c.chosen());
        const QByteArray before = Saved("before.map");
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        Press(p);
        ASSERT_EQ(ctl->OperationState(), c.state);
        Move(beside, Qt::LeftButton);
        Release(beside);
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        const MAP_COORDRECT after = Bound(c.chosen());
        EXPECT_TRUE(after.x1 == bound.x1 && after.y1 == bound.y1 && after.x2 == bound.x2 &&
                    after.y2 == bound.y2)
            << after.x1 << "," << after.y1 << " " << after.x2 << "," << after.y2;
        EXPECT_EQ(Steps(), steps);
        EXPECT_FALSE(ctl->GetIsModified());
        EXPECT_EQ(SavedMapDifference(before, Saved("after.map")), "");
    }
}

} // namespace
