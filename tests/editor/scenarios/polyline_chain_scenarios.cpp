// Choosing a chain of lines from the keyboard: with a line selected,
// Ctrl and the keypad's plus take in a line that goes on from its free end,
// Ctrl and the keypad's minus give the last one back, and a second plus
// takes the next line there; with Shift too, plus takes in the nearest line
// of the layer, touching or not. Choosing changes nothing in the document,
// so closing does not ask to save.
#include "tests/editor/scenarios/scenario.h"

namespace {

class PolylineChain : public VelkastScenario {};

TEST_F(PolylineChain, KeypadPlusAndMinusWithCtrlTakeInAndGiveBackTheLinesAtTheFreeEnd)
{
    const QString file = BlankDocument();
    Start({file});
    // Three lines that meet where the first one ends; the other two are
    // drawn towards that point, so that neither carries another line on.
    const QPoint meet = MapPoint(300, 300);
    DrawFigure("Draw a polyline", {MapPoint(150, 300), meet});
    Deselect();
    DrawFigure("Draw a polyline", {MapPoint(450, 300), meet});
    Deselect();
    DrawFigure("Draw a polyline", {MapPoint(300, 150), meet});
    Deselect();
    SaveDocument(file);

    const auto selected = [this](const char *what, const QString &count) {
        WaitFor(what, [&](const ReadOut &r) { return r.Status(1).endsWith(count); });
    };
    // A line picked at the corner where the three meet: the other two go
    // on from there.
    Click(meet);
    selected("a line picked at the meeting corner", "(1)");
    Key("ctrl+KP_Add");
    selected("a line at the free end taken in", "(2)");
    Key("ctrl+KP_Subtract");
    selected("the line given back", "(1)");
    Key("ctrl+KP_Add");
    selected("the next line at the free end taken in", "(2)");
    Key("ctrl+KP_Subtract");
    selected("that line given back", "(1)");
    Key("ctrl+KP_Subtract");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });

    EXPECT_FALSE(Quit()) << "closing asked to save a document that only the selection changed";
}

// With Shift as well, plus takes in the line whose nearer end lies nearest
// to the free end, also when no line touches it there; minus gives it back.
TEST_F(PolylineChain, ShiftTakesInTheNearestLineWhereNoneTouchesTheFreeEnd)
{
    const QString file = BlankDocument();
    Start({file});
    const QPoint end = MapPoint(300, 300);
    DrawFigure("Draw a polyline", {MapPoint(150, 300), end});
    Deselect();
    // Well apart from the first line's end, so that nothing joins them.
    DrawFigure("Draw a polyline", {MapPoint(420, 300), MapPoint(520, 300)});
    Deselect();
    SaveDocument(file);

    const auto selected = [this](const char *what, const QString &count) {
        WaitFor(what, [&](const ReadOut &r) { return r.Status(1).endsWith(count); });
    };
    Click(end);
    selected("the first line picked at its end", "(1)");
    Key("ctrl+shift+KP_Add");
    selected("the line nearest to the free end taken in", "(2)");
    Key("ctrl+KP_Subtract");
    selected("that line given back", "(1)");

    EXPECT_FALSE(Quit()) << "closing asked to save a document that only the selection changed";
}

} // namespace
