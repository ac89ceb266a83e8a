// A shape's extent as the map keeps it after the transform tools change it:
// a polygon slid and turned with Shift held, then View All shows it whole
// inside the window, and the saved document holds it where it was seen.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <QProcess>
#include <algorithm>
#include <cstdlib>

namespace {

class ShapeBounds : public VelkastScenario {
protected:
    // Shift held down or let go through xdotool on the program's display.
    void ShiftKey(const char *action)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(Program().processEnvironment());
        xdotool.start("xdotool", {action, "shift"});
        ASSERT_TRUE(xdotool.waitForStarted(60000));
        ASSERT_TRUE(xdotool.waitForFinished(60000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }
    // Moves the pointer through the points with Shift held, then once more
    // without it, which ends the tool's drag.
    void ShiftDrag(const std::vector<QPoint> &points)
    {
        MoveTo(points.front() + QPoint(0, 3));
        const int64_t before = Current().Keys();
        ShiftKey("keydown");
        WaitFor("Shift pressed", [before](const ReadOut &r) { return r.Keys() > before; });
        for (const QPoint &p : points)
            MoveTo(p);
        ShiftKey("keyup");
        MoveTo(points.back() + QPoint(4, 4));
    }
    QRect SavedPolygon(const QString &file)
    {
        QRect r;
        for (const DocumentObject &o : ReadDocument(file).objects)
            if (o.type == otPolygon)
                for (const QPoint &p : o.points)
                    r |= QRect(p, QSize(1, 1));
        return r;
    }
    void Select(QPoint at)
    {
        Click(at);
        WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    }
};

TEST_F(ShapeBounds, APolygonSlidAndTurnedIsShownWholeByViewAll)
{
    const QString file = BlankDocument();
    Start({file});
    // A rectangle three times as wide as it is high.
    DrawFigure("Draw a polygon",
               {MapPoint(150, 200), MapPoint(450, 200), MapPoint(450, 300), MapPoint(150, 300)});
    SaveDocument(file);
    const QRect drawn = SavedPolygon(file);
    ASSERT_FALSE(drawn.isEmpty());
    Key("Escape");
    const QRect map = Current().Map();
    WaitForScreen("drawn", "the rectangle drawn",
                  [&](const QImage &shot) { return BoundsOf(shot, kFill, map).width() > 250; });

    // Slid 100 pixels to the right, then turned a quarter about its centre:
    // it now reaches far above and below where it was drawn.
    Select(MapPoint(300, 200));
    ChooseMenu("Objects", "Slide object");
    ShiftDrag({MapPoint(300, 250), MapPoint(350, 250), MapPoint(400, 250)});
    Key("Escape");
    ExpectUndo("Slide");
    Select(MapPoint(400, 200));
    ClickButton("Rotate object (hold down Shift)");
    ShiftDrag({MapPoint(560, 250), MapPoint(540, 180), MapPoint(400, 100)});
    Key("Escape");
    ExpectUndo("Rotate");
    SaveDocument(file);
    const QRect turned = SavedPolygon(file);
    ASSERT_GT(turned.height(), turned.width() * 2) << "a quarter turn";
    EXPECT_GT(turned.left(), drawn.left()) << "slid to the right";

    // View All fits the whole polygon into the window.
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    ChooseMenu("View", "View All");
    const double proportions = double(turned.width()) / double(turned.height());
    const QImage shot =
        WaitForScreen("view-all", "the turned polygon inside the window",
                      [&](const QImage &image) { return ShownWhole(image, map, proportions); });
    const QRect shown = BoundsOf(shot, kFill, map);
    EXPECT_GT(shown.height(), shown.width() * 2) << "upright, as turned";
    EXPECT_EQ(SavedPolygon(file), turned) << "View All changes no object";
}

} // namespace
