// The rotate tool as a new user meets it: a polygon turned twenty times by
// moving the pointer round it with Shift held, at many angles and in the
// ways people hold the keys: with no button, dragged with the button down,
// Shift let go before the button, Shift pressed only after the drag began,
// Shift let go with nothing more on the map than the way to the Edit menu,
// Shift still held in the menu, and with the Move Object tool chosen
// before. Every turn must be one undo
// step named "Rotate" whose Undo gives back the saved document of before
// byte for byte and whose Redo gives back the saved document of after, with
// the polygon turned by the angle the pointer swept about the centre of its
// box, its shape kept and no copy left behind.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include <QLineF>

#include <cmath>
#include <numbers>

namespace {

// The map's units against the screen's pixels, each axis fitted by least
// squares to the corners of a figure drawn by clicks and read back.
class ScreenMapping {
public:
    ScreenMapping(const std::vector<QPoint> &screen, const std::vector<QPoint> &map)
    {
        fit(screen, map, false, ax_, bx_);
        fit(screen, map, true, ay_, by_);
    }
    QPointF ToMap(QPointF s) const { return {ax_ * s.x() + bx_, ay_ * s.y() + by_}; }
    QPoint ToScreen(QPointF m) const { return QPointF((m.x() - bx_) / ax_, (m.y() - by_) / ay_).toPoint(); }

private:
    static void fit(const std::vector<QPoint> &screen, const std::vector<QPoint> &map, bool yAxis, double &a,
                    double &b)
    {
        const auto coord = [yAxis](QPoint p) { return double(yAxis ? p.y() : p.x()); };
        const double n = double(screen.size());
        double s = 0, m = 0, ss = 0, sm = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            s += coord(screen[i]);
            m += coord(map[i]);
            ss += coord(screen[i]) * coord(screen[i]);
            sm += coord(screen[i]) * coord(map[i]);
        }
        a = (n * sm - s * m) / (n * ss - s * s);
        b = (m - a * s) / n;
    }
    double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;
};

QPointF BoxCentre(const DocumentObject &o)
{
    double left = o.points.at(0).x(), right = left, low = o.points.at(0).y(), high = low;
    for (const QPoint &p : o.points) {
        left = std::min<double>(left, p.x());
        right = std::max<double>(right, p.x());
        low = std::min<double>(low, p.y());
        high = std::max<double>(high, p.y());
    }
    return {(left + right) / 2, (low + high) / 2};
}

QPointF Mean(const DocumentObject &o)
{
    QPointF sum;
    for (const QPoint &p : o.points)
        sum += p;
    return sum / double(o.points.size());
}

// The bearing (degrees, counter-clockwise with y up) of p seen from c.
double Bearing(QPointF c, QPointF p)
{
    return std::atan2(p.y() - c.y(), p.x() - c.x()) * 180 / std::numbers::pi;
}

// The angle (degrees, counter-clockwise with y up) by which the polygon's
// first edge turned from `before` to `after`, in (-180, 180].
double Turned(const DocumentObject &before, const DocumentObject &after)
{
    const auto edge = [](const DocumentObject &o) { return Bearing(o.points.at(0), o.points.at(1)); };
    return std::remainder(edge(after) - edge(before), 360.0);
}

// The lengths of the polygon's sides.
std::vector<double> Sides(const DocumentObject &o)
{
    std::vector<double> sides;
    for (size_t i = 0; i < o.points.size(); ++i)
        sides.push_back(QLineF(o.points[i], o.points[(i + 1) % o.points.size()]).length());
    return sides;
}

class Rotation : public VelkastScenario {
protected:
    // The one polygon of a saved document.
    DocumentObject SavedPolygon(const QString &file) const
    {
        const Document d = ReadDocument(file);
        EXPECT_EQ(d.Count(otPolygon), 1) << "no copy left, nothing lost";
        for (const DocumentObject &o : d.objects)
            if (o.type == otPolygon)
                return o;
        return {};
    }
    // The saved document's bytes with the polygon selected by a click at a
    // point inside, made afresh: the history keeps no selection, so the
    // documents before a step and after its undo are compared with the
    // same one.
    QByteArray Saved(const QString &file, QPoint inside)
    {
        Deselect();
        Click(inside);
        WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        SaveDocument(file);
        return FileBytes(file);
    }
    // The point on the screen at the angle (degrees, counter-clockwise as
    // the eye sees it) and distance from the centre.
    static QPoint Around(QPoint centre, double degrees, int radius)
    {
        const double a = degrees * std::numbers::pi / 180;
        return centre +
               QPoint(int(std::lround(radius * std::cos(a))), -int(std::lround(radius * std::sin(a))));
    }
};

TEST_F(Rotation, TwentyTurnsByTheMouseAreEachOneStepThatUndoAndRedoGiveBackByteForByte)
{
    const QString file = BlankDocument();
    Start({file});
    // A quadrilateral without symmetry, about 150 pixels across.
    const std::vector<QPoint> corners = {MapPoint(250, 200), MapPoint(400, 215), MapPoint(385, 300),
                                         MapPoint(235, 290)};
    DrawFigure("Draw a polygon", corners);
    ExpectUndo("Draw Polygon");
    SaveDocument(file);
    DocumentObject shape = SavedPolygon(file);
    ASSERT_EQ(shape.points.size(), 4u);
    const ScreenMapping screen(corners, shape.points);
    QByteArray before = Saved(file, screen.ToScreen(BoxCentre(shape)));

    // The turns (degrees, counter-clockwise as seen), each from another
    // start, and the ways a user holds the keys.
    enum Way {
        Plain,      // Shift held, the pointer moved round, no button
        Dragged,    // Shift held, then the left button, let go first
        ShiftFirst, // as Dragged, but Shift let go before the button
        ShiftLate,  // the button pressed first, Shift only after a few moves
        ToTheMenu,  // Shift let go over the map, then straight to the menu
        ShiftKept,  // Shift still held when Undo is chosen in the Edit menu
    };
    struct Turn {
        double from;
        double by;
        Way way;
        bool moveTool; // the Move Object tool chosen before
    };
    const Turn turns[] = {
        {0, 90, Dragged, false},      {30, -45, ShiftFirst, false}, {200, 130, Plain, false},
        {90, -170, ShiftLate, false}, {45, 20, ToTheMenu, false},   {300, 75, Dragged, true},
        {180, -60, ShiftLate, true},  {10, 155, ShiftFirst, true},  {250, -110, ToTheMenu, true},
        {120, 33, Plain, true},       {60, -15, ShiftLate, false},  {330, 100, Dragged, false},
        {15, -135, ToTheMenu, false}, {270, 50, ShiftFirst, false}, {150, -80, ShiftLate, true},
        {80, 165, Dragged, true},     {220, -25, ShiftKept, false}, {0, 60, ShiftLate, false},
        {340, -95, ShiftKept, true},  {100, 120, ToTheMenu, false},
    };
    const char *const wayNames[] = {"plain",
                                    "dragged",
                                    "Shift let go first",
                                    "Shift pressed late",
                                    "straight to the menu",
                                    "Shift held in the menu"};
    int done = 0;
    for (const Turn &t : turns) {
        SCOPED_TRACE("turn " + std::to_string(++done) + " from " + std::to_string(t.from) + " by " +
                     std::to_string(t.by) + ", " + wayNames[t.way] +
                     (t.moveTool ? ", Move Object tool" : ""));
        const QPointF centre = BoxCentre(shape);
        const QPoint onScreen = screen.ToScreen(centre);
        if (t.moveTool) {
            ChooseTool("Move Object");
            Click(onScreen);
            WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        }
        ClickButton("Rotate object (hold down Shift)");
        const int radius = 170;
        // Steps of at most 10 degrees along the arc.
        const int steps = int(std::ceil(std::abs(t.by) / 10));
        const auto along = [&](int i) { return Around(onScreen, t.from + t.by * i / steps, radius); };
        // The tool starts at the first pointer event with Shift held: with
        // Shift pressed late, that is where the turn begins.
        const int first = t.way == ShiftLate ? std::min(2, steps - 1) : 0;
        const QPoint start = along(first);
        const QPoint end = along(steps);
        MoveTo(along(0) + QPoint(1, 0));
        if (t.way == ShiftLate) {
            Press(1);
            for (int i = 0; i <= first; ++i)
                MoveTo(along(i) + QPoint(0, 1));
        }
        HoldShift();
        MoveTo(start);
        if (t.way == Dragged || t.way == ShiftFirst)
            Press(1);
        for (int i = first + 1; i <= steps; ++i)
            MoveTo(along(i));
        switch (t.way) {
        case Plain:
            LetShiftGo();
            MoveTo(end + QPoint(1, 1));
            break;
        case Dragged:
        case ShiftLate:
            Release(1);
            LetShiftGo();
            MoveTo(end + QPoint(1, 1));
            break;
        case ShiftFirst:
            LetShiftGo();
            MoveTo(end + QPoint(1, 1));
            Release(1);
            MoveTo(end + QPoint(2, 2));
            break;
        case ToTheMenu:
            // The map sees no event without Shift: the menu is all that
            // follows.
            LetShiftGo();
            break;
        case ShiftKept:
            // Undo chosen with Shift still held takes back this turn whole,
            // not the one before.
            ChooseMenu("Edit", "Undo Rotate");
            LetShiftGo();
            EXPECT_EQ(SavedDifference(Saved(file, onScreen), before), "") << "Undo with Shift held";
            ChooseMenu("Edit", "Redo Rotate");
            break;
        }
        ExpectUndo("Rotate");
        const QByteArray after = Saved(file, onScreen);
        const DocumentObject turned = SavedPolygon(file);
        ASSERT_EQ(turned.points.size(), 4u);
        // What the pointer swept about the centre, in map units.
        const double swept =
            std::remainder(Bearing(centre, screen.ToMap(end)) - Bearing(centre, screen.ToMap(start)), 360.0);
        EXPECT_NEAR(Turned(shape, turned), swept, 1.0) << "turned by the angle swept";
        const std::vector<double> sides = Sides(shape), now = Sides(turned);
        for (size_t i = 0; i < sides.size(); ++i)
            EXPECT_NEAR(now[i], sides[i], 1.5) << "side " << i << ": the shape kept";
        // The vertices' mean turns about the centre with them.
        const QPointF mean = Mean(shape) - centre;
        const double a = swept * std::numbers::pi / 180;
        const QPointF expected = centre + QPointF(mean.x() * std::cos(a) - mean.y() * std::sin(a),
                                                  mean.x() * std::sin(a) + mean.y() * std::cos(a));
        EXPECT_LE(QLineF(Mean(turned), expected).length(), 1.5) << "about the centre of its box";

        ChooseMenu("Edit", "Undo Rotate");
        ExpectRedo("Rotate");
        EXPECT_EQ(SavedDifference(Saved(file, onScreen), before), "")
            << "one Undo gives the state before back";
        ChooseMenu("Edit", "Redo Rotate");
        ExpectUndo("Rotate");
        EXPECT_EQ(SavedDifference(Saved(file, onScreen), after), "") << "Redo gives the turned polygon back";
        if (::testing::Test::HasFailure())
            return;
        shape = turned;
        before = Saved(file, screen.ToScreen(BoxCentre(shape)));
    }
}

} // namespace
