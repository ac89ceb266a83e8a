// A rectangle being drawn when the map is drawn anew: the wheel zooms out
// while the third corner moves, and the picture after it shows the
// rectangle as it stands, with no stray side from the move before; the
// next click still makes the rectangle. The first side keeps its end marks
// while the corner moves.
#include "tests/editor/scenarios/scenario.h"

#include <algorithm>
#include <cmath>

namespace {

class RectangleRepaint : public VelkastScenario {
protected:
    static bool Dark(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 80; }
    // The rectangle around the dark pixels of the area: the page's frame,
    // which holds everything else drawn in black.
    static QRect DarkBounds(const QImage &shot, const QRect &area)
    {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Dark(shot.pixel(x, y)))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
    // Dark pixels on the row and the rows either side of it, from x0 to x1.
    static int DarkAlong(const QImage &shot, int y, int x0, int x1)
    {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int x = x0; x <= x1; ++x)
                n += Dark(shot.pixel(x, y + dy));
        return n;
    }
    // Where a point shown in the frame `from` shows in the frame `to`.
    static QPoint Moved(QPoint p, const QRect &from, const QRect &to)
    {
        const double sx = double(to.width()) / from.width(), sy = double(to.height()) / from.height();
        return QPoint(int(std::lround(to.left() + (p.x() - from.left()) * sx)),
                      int(std::lround(to.top() + (p.y() - from.top()) * sy)));
    }
};

TEST_F(RectangleRepaint, ZoomingWhileTheThirdCornerMovesLeavesNoStraySide)
{
    Start({BlankDocument()});
    const QRect area = Current().Map().adjusted(4, 4, -20, -20);
    ChooseTool("Draw a rectangle");
    // The first side, 300 pixels long, inside the page; the third corner
    // moved along the perpendicular, then to where the wheel turns.
    const QPoint a = MapPoint(350, 450), b = MapPoint(650, 450);
    const QPoint moved = MapPoint(650, 380), turned = MapPoint(650, 300);
    Click(a);
    Click(b);
    MoveTo(moved);
    QRect page;
    WaitForScreen("drawing", "the far side at the corner moved to", [&](const QImage &shot) {
        page = DarkBounds(shot, area);
        return DarkAlong(shot, moved.y(), a.x() + 15, b.x() - 15) > 40;
    });
    ASSERT_TRUE(page.contains(QRect(a, b)));
    Wheel(turned, -1);
    QRect smaller;
    const QImage zoomed = WaitForScreen("zoomed", "the page drawn smaller", [&](const QImage &shot) {
        smaller = DarkBounds(shot, area);
        return smaller.isValid() && smaller.width() < page.width() * 7 / 10;
    });
    const QPoint a1 = Moved(a, page, smaller), b1 = Moved(b, page, smaller);
    EXPECT_GT(DarkAlong(zoomed, Moved(turned, page, smaller).y(), a1.x() + 10, b1.x() - 10), 20)
        << "the far side as it stands";
    EXPECT_EQ(DarkAlong(zoomed, Moved(moved, page, smaller).y(), a1.x() + 10, b1.x() - 10), 0)
        << "no far side of the move before";

    // The figure goes on: a click on the perpendicular makes the rectangle.
    Click(MapPoint(650, 200));
    WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
}

// Each step of the moving corner shows the first side with the marks at its
// ends, as the first picture of it did, not every other step.
TEST_F(RectangleRepaint, TheFirstSideKeepsItsEndMarksWhileTheCornerMoves)
{
    Start({BlankDocument()});
    ChooseTool("Draw a rectangle");
    const QPoint a = MapPoint(350, 450), b = MapPoint(650, 450);
    // Just below the side's ends, where no moving side passes (the corner
    // moves above the side): dark only where a mark shows.
    const auto marked = [&](const QImage &shot, QPoint end) {
        int n = 0;
        for (int dy = 1; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                n += Dark(shot.pixel(end.x() + dx, end.y() + dy));
        return n > 0;
    };
    Click(a);
    Click(b);
    int step = 0;
    for (const int y : {420, 390, 360, 330}) {
        const QPoint corner = MapPoint(650, y);
        MoveTo(corner);
        WaitForScreen(QString("step%1").arg(++step), "the far side at the corner, the side's ends marked",
                      [&](const QImage &shot) {
                          return DarkAlong(shot, corner.y(), a.x() + 15, b.x() - 15) > 40 &&
                                 marked(shot, a) && marked(shot, b);
                      });
    }
    Click(MapPoint(650, 330));
    WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
}

} // namespace
