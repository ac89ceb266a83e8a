// Choosing figures with the mouse as a person does: a click picks one, a
// click with Ctrl held adds another or takes a chosen one back, and a click
// on the empty map leaves the choice as it stands; a dragged rectangle takes
// the figures wholly inside it, whichever way it is dragged, and with Alt
// held also those it only crosses; clicks on a grouped figure step through
// its group levels. Choosing changes nothing in the document, so closing
// does not ask to save.
#include "tests/editor/scenarios/scenario.h"

namespace {

class SelectionClicks : public VelkastScenario {
protected:
    void CtrlClick(QPoint p)
    {
        HoldKey("ctrl");
        Click(p);
        LetKeyGo("ctrl");
    }
    // Two squares side by side drawn on a blank document, none chosen, and
    // saved: what the clicks choose from.
    void TwoSquaresSaved()
    {
        const QString file = BlankDocument();
        Start({file});
        DrawFigure("Draw a polygon",
                   {MapPoint(100, 100), MapPoint(250, 100), MapPoint(250, 250), MapPoint(100, 250)});
        Deselect();
        DrawFigure("Draw a polygon",
                   {MapPoint(350, 100), MapPoint(500, 100), MapPoint(500, 250), MapPoint(350, 250)});
        Deselect();
        SaveDocument(file);
    }
    void Chosen(const char *what, const QString &count)
    {
        WaitFor(what, [&](const ReadOut &r) { return r.Status(1).endsWith(count); });
    }
};

TEST_F(SelectionClicks, CtrlAddsAndTakesBackAndTheEmptyMapKeepsTheChoice)
{
    TwoSquaresSaved();

    const QPoint a = MapPoint(175, 175), b = MapPoint(425, 175), empty = MapPoint(300, 400);
    Click(a);
    Chosen("the first figure chosen", "(1)");
    CtrlClick(b);
    Chosen("the second figure added", "(2)");
    CtrlClick(a);
    Chosen("the first figure taken back", "(1)");
    // On the screen: the first figure filled again, the second drawn as
    // chosen.
    const QRect band(MapPoint(50, 50), MapPoint(550, 300));
    WaitForScreen("second-chosen", "the second figure alone drawn as chosen", [&](const QImage &shot) {
        const QRect filled = BoundsOf(shot, kFill, band), chosen = BoundsOf(shot, kSelection, band);
        return filled.contains(a) && !filled.contains(b) && chosen.contains(b) && !chosen.contains(a);
    });
    // The empty map: the next key comes after the click has been handled.
    Click(empty);
    const int64_t keys = Current().Keys();
    Key("shift");
    const ReadOut after =
        WaitFor("the key after the click", [keys](const ReadOut &r) { return r.Keys() > keys; });
    EXPECT_TRUE(after.Status(1).endsWith("(1)")) << after.Status(1).toStdString();
    EXPECT_FALSE(Quit()) << "closing asked to save a document that only a choice changed";
}

TEST_F(SelectionClicks, ARectangleTakesTheFiguresWhollyInsideItWhicheverWayItIsDragged)
{
    TwoSquaresSaved();

    const QPoint a = MapPoint(175, 175), b = MapPoint(425, 175);
    const QRect band(MapPoint(50, 50), MapPoint(550, 300));
    const auto chosenAlone = [&](const char *name, const char *what, QPoint chosen, QPoint other) {
        WaitForScreen(name, what, [&](const QImage &shot) {
            const QRect filled = BoundsOf(shot, kFill, band), marked = BoundsOf(shot, kSelection, band);
            return filled.contains(other) && !filled.contains(chosen) && marked.contains(chosen) &&
                   !marked.contains(other);
        });
    };
    // Around the first figure and into the second one's left part: the
    // second one only crosses the rectangle and stays unchosen.
    Drag(MapPoint(60, 60), MapPoint(400, 300));
    Chosen("the figure inside the rectangle", "(1)");
    chosenAlone("inside-only", "the first figure alone drawn as chosen", a, b);

    // From the bottom right to the top left, around the second one.
    Deselect();
    Drag(MapPoint(540, 300), MapPoint(300, 60));
    Chosen("the second figure, dragged the other way", "(1)");
    chosenAlone("right-to-left", "the second figure alone drawn as chosen", b, a);

    // Pressed away from the last press: a second press there would be a
    // double click.
    Drag(MapPoint(60, 300), MapPoint(540, 60));
    Chosen("both figures inside a rectangle around them", "(2)");
    EXPECT_FALSE(Quit()) << "closing asked to save a document that only a choice changed";
}

// With Alt held as the rectangle is let go, it also takes the figures it
// only crosses; without Alt the same rectangle takes only the figure wholly
// inside it again. (Alt goes down after the press: the window manager takes
// a press with Alt for moving windows.)
TEST_F(SelectionClicks, WithAltARectangleAlsoTakesTheFiguresItCrosses)
{
    TwoSquaresSaved();

    const QPoint from = MapPoint(60, 60), to = MapPoint(400, 300);
    MoveTo(from);
    Press();
    for (int i = 1; i <= 6; ++i)
        MoveTo(from + (to - from) * i / 6);
    HoldKey("alt");
    Release();
    LetKeyGo("alt");
    Chosen("the figure inside and the one crossing the rectangle", "(2)");
    const QRect band(MapPoint(50, 50), MapPoint(550, 300));
    const QPoint a = MapPoint(175, 175), b = MapPoint(425, 175);
    WaitForScreen("alt-crossing", "both figures drawn as chosen", [&](const QImage &shot) {
        const QRect marked = BoundsOf(shot, kSelection, band);
        return marked.contains(a) && marked.contains(b);
    });

    // Pressed away from the last press: a second press there would be a
    // double click.
    Drag(MapPoint(60, 300), MapPoint(400, 60));
    Chosen("the figure inside the rectangle alone, Alt let go", "(1)");
    EXPECT_FALSE(Quit()) << "closing asked to save a document that only a choice changed";
}

// A figure in the group "INNER", itself in the group "OUTER": each click on
// the figure chooses the next level, the outer group first, then the inner
// one, then the figure, then the outer group again. The identifier panel
// names what is chosen.
TEST_F(SelectionClicks, ClicksOnAGroupedFigureStepThroughItsGroupLevels)
{
    const QString file = MakeDocument("levels.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject plot = AddFigure(
            map, layer, {{100000, 100000}, {200000, 100000}, {200000, 200000}, {100000, 200000}}, true);
        plot.PutPrimaryID("PLOT");
        const IKrtObject inner = map.NewGroup();
        inner.PutPrimaryID("INNER");
        map.AddToGroup(plot, inner);
        const IKrtObject outer = map.NewGroup();
        outer.PutPrimaryID("OUTER");
        map.AddToGroup(inner, outer);
    });
    Start({file});

    const QPoint centre = Current().Map().center();
    // Each click lands apart from the last, so that no two make a double
    // click.
    const std::pair<QPoint, QString> steps[] = {{centre, "OUTER"},
                                                {centre + QPoint(30, 0), "INNER"},
                                                {centre + QPoint(30, 30), "PLOT"},
                                                {centre + QPoint(0, 30), "OUTER"}};
    for (const auto &step : steps) {
        const QString id = step.second;
        Click(step.first);
        const ReadOut shown = WaitFor(id.toStdString() + " chosen",
                                      [id](const ReadOut &r) { return r.Status(2).startsWith(id + " :"); });
        EXPECT_TRUE(shown.Status(1).endsWith("(1)")) << shown.Status(1).toStdString();
    }
    EXPECT_FALSE(Quit()) << "closing asked to save a document that only a choice changed";
}

} // namespace
