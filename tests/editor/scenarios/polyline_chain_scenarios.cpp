// Choosing a chain of lines from the keyboard: with a line selected,
// Ctrl and the keypad's plus take in a line that goes on from its free end,
// Ctrl and the keypad's minus give the last one back, and a second plus
// takes the next line there. Choosing changes nothing in the document, so
// closing does not ask to save.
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

} // namespace
