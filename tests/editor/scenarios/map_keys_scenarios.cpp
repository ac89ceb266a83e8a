// The map's own keys, pressed in the map: the keypad's plus and minus zoom
// in and out about the middle of the map, Page Down and Home scroll as the
// scroll bar would, and Escape lets the selected objects go. None of them
// changes the document, so closing does not ask to save.
#include "tests/editor/scenarios/scenario.h"

#include <cmath>

namespace {

class MapKeys : public VelkastScenario {
protected:
    // The map point under the pointer as the status bar shows it, after the
    // pointer has left the pixel and come back to it (the status follows
    // the pointer, not the view).
    // How far apart two map points of the status bar ("<system> x : y")
    // lie, in the units it shows them in.
    static double Apart(const QString &a, const QString &b)
    {
        const auto xy = [](const QString &t) {
            const QStringList parts = t.section(' ', 1).split(':');
            return QPointF(parts.value(0).trimmed().toDouble(), parts.value(1).trimmed().toDouble());
        };
        const QPointF d = xy(a) - xy(b);
        return std::hypot(d.x(), d.y());
    }
    QString MapPointAt(QPoint p, const QString &unlike = QString())
    {
        MoveTo(p + QPoint(3, 3));
        MoveTo(p);
        return WaitFor("the pointer's map point",
                       [&](const ReadOut &r) { return !r.Status(3).isEmpty() && r.Status(3) != unlike; })
            .Status(3);
    }
};

TEST_F(MapKeys, KeypadZoomsAboutTheMiddleScrollKeysScrollAndEscapeDeselects)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).contains("(1)"); });
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);

    Key("Escape");
    WaitFor("nothing selected after Escape", [](const ReadOut &r) { return !r.Status(1).contains('('); });

    // Off the middle, the map point under the pointer changes with the
    // zoom; at the middle it stays (to a pixel's rounding); zooming out
    // again brings the view back (likewise).
    const QPoint middle = Current().Map().center();
    const QPoint aside = MapPoint(120, 90);
    const QString before = MapPointAt(aside);
    const QString middleBefore = MapPointAt(middle);
    Key("KP_Add");
    const QString zoomedIn = MapPointAt(aside, before);
    const double moved = Apart(zoomedIn, before);
    EXPECT_GT(moved, 0.0);
    EXPECT_LT(Apart(MapPointAt(middle), middleBefore), moved / 10) << "the zoom was not about the middle";
    Key("KP_Subtract");
    const QString zoomedOut = MapPointAt(aside, zoomedIn);
    EXPECT_LT(Apart(zoomedOut, before), moved / 10) << "zooming out again about the same middle";

    // Page Down shows what lies below: the point under the pointer moves;
    // Home goes back to the top.
    Key("Next");
    const QString scrolled = MapPointAt(aside, before);
    EXPECT_NE(scrolled, before);
    Key("Home");
    const QString top = MapPointAt(aside, scrolled);
    EXPECT_NE(top, scrolled);

    EXPECT_FALSE(Quit()) << "closing asked to save a document that only the keys looked at";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
