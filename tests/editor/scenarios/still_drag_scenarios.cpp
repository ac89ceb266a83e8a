// Drags that move nothing: the node tool pressed on a polygon's vertex and
// let go there, or pressed, moved away and brought back before the
// release; the slide tool armed and the box clicked with Shift held. So
// closing the program asks nothing about saving and the document stays as
// it was.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

namespace {

// The polygon, a box of 40 by 30 km, in a frame of lines that sets the view.
const std::vector<QPoint> kBox = {{60000, 40000}, {100000, 40000}, {100000, 70000}, {60000, 70000}};
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};

class StillDrags : public VelkastScenario {
protected:
    // The box in its frame, written to the file name given; the program
    // started on it, the box shown. Its rectangle on the screen; the
    // screenshot that shows it, in `shot`.
    QRect OpenBox(const QString &name, QString *file, Document *before, QImage *shot = nullptr)
    {
        *file = MakeDocument(name, [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, kFrame, false);
            AddFigure(map, layer, kBox, true);
        });
        *before = ReadDocument(*file);
        EXPECT_TRUE(before->opened);
        EXPECT_EQ(before->Count(otPolygon), 1);
        Start({*file});
        const QRect area = Current().Map().adjusted(2, 2, -16, -16);
        QRect shown;
        const QImage opened = WaitForScreen("opened", "the box filled", [&](const QImage &screen) {
            shown = BoundsOf(screen, kFill, area);
            return shown.width() > 20 && shown.height() > 20;
        });
        if (shot)
            *shot = opened;
        return shown;
    }
};

TEST_F(StillDrags, AVertexPressedAndLetGoWhereItWasLeavesTheMapUnchanged)
{
    QString file;
    Document before;
    QImage unselected;
    const QRect shown = OpenBox("vertex.mpd", &file, &before, &unselected);
    ASSERT_FALSE(HasFailure());
    ChooseTool("Drag node to new position");
    Click(shown.center());
    WaitFor("the box selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    // The north-east vertex, once its mark is drawn: the pixels about it
    // change.
    const QPoint vertex(shown.right(), shown.top());
    WaitForChangeAround("selected", "the vertex's mark drawn", vertex, unselected);
    // Pressed and let go on the vertex.
    Click(vertex);
    // Pressed, dragged away, brought back and let go.
    MoveTo(vertex);
    Press();
    MoveTo(vertex + QPoint(40, 30));
    MoveTo(vertex + QPoint(60, -20));
    MoveTo(vertex);
    Release();
    Screenshot("after");
    EXPECT_FALSE(Quit()) << "a vertex let go where it was is no change to save";
    EXPECT_EQ(ReadDocument(file), before);
}

// The box selected, the slide tool chosen, and a click on the box with
// Shift held: the tool takes the drag, which never moves.
TEST_F(StillDrags, ASlideThatNeverMovesLeavesTheMapUnchanged)
{
    QString file;
    Document before;
    const QRect shown = OpenBox("slide.mpd", &file, &before);
    ASSERT_FALSE(HasFailure());
    Click(shown.center());
    WaitFor("the box selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Objects", "Slide object");
    MoveTo(shown.center());
    HoldShift();
    Click(shown.center());
    LetShiftGo();
    MoveTo(shown.center() + QPoint(4, 4));
    Screenshot("after");
    EXPECT_FALSE(Quit()) << "a slide that moved nothing is no change to save";
    EXPECT_EQ(ReadDocument(file), before);
}

// The move tool pressed on the box, dragged away and brought back before the
// release; then, nothing selected, a polygon begun with two clicks and
// dropped by the right button. Neither is a change: closing asks nothing and
// the document stays as it was.
TEST_F(StillDrags, AMoveBroughtBackAndAFigureDroppedByTheRightButtonLeaveTheMapUnchanged)
{
    QString file;
    Document before;
    const QRect shown = OpenBox("move.mpd", &file, &before);
    ASSERT_FALSE(HasFailure());
    ChooseTool("Move Object");
    Click(shown.center());
    WaitFor("the box selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    MoveTo(shown.center());
    Press();
    MoveTo(shown.center() + QPoint(40, 30));
    MoveTo(shown.center() + QPoint(-30, 20));
    MoveTo(shown.center());
    Release();
    Deselect();
    const QRect map = Current().Map();
    const QPoint a = map.topLeft() + QPoint(30, 30), b = a + QPoint(60, 0);
    ChooseTool("Draw a polygon");
    Click(a);
    Click(b);
    MoveTo(b + QPoint(0, 50));
    Click(b + QPoint(0, 50), 3);
    WaitFor("the polygon tool let go", [](const ReadOut &r) {
        return r.Button("Draw a polygon").has_value() && !r.Button("Draw a polygon")->checked;
    });
    Screenshot("after");
    EXPECT_FALSE(Quit()) << "a move brought back and a dropped figure are no change to save";
    EXPECT_EQ(ReadDocument(file), before);
}

// A line across the box, its first edge off the box: the node tool pressed on
// the line's end vertex shows the areas of the two parts the line would cut
// the box into; let go where it was pressed, the areas go, and the map is as
// it was.
TEST_F(StillDrags, AVertexClickedOnACuttingLineTakesThePartsAreasAway)
{
    const QString file = MakeDocument("parts.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, kFrame, false);
        AddFigure(map, layer, kBox, true);
        AddFigure(map, layer, {{30000, 55000}, {50000, 55000}, {130000, 55000}}, false);
    });
    const Document before = ReadDocument(file);
    ASSERT_TRUE(before.opened);
    Start({file});
    // The frame's lines run through 0 and 160 km across and 0 and 110 km up.
    const FramedView view = WaitForFramedFill(QSize(160000, 110000), 60);
    ASSERT_FALSE(HasFailure());
    const QRect shown = view.fill;
    const int lineY = view.At(0, 55000).y();
    // The box's halves above and below the line, clear of its edges and of
    // the line: only the fill shows there unless an area is written on it.
    const auto plain = [&](const QImage &screen) {
        for (const QRect half :
             {QRect(QPoint(shown.left() + 4, shown.top() + 4), QPoint(shown.right() - 4, lineY - 6)),
              QRect(QPoint(shown.left() + 4, lineY + 6), QPoint(shown.right() - 4, shown.bottom() - 4))})
            if (CountNear(screen, kFill, half) != half.width() * half.height())
                return false;
        return true;
    };
    ASSERT_TRUE(plain(view.shot));
    // The line alone chosen with a box around it.
    Drag(view.At(25000, 58000), view.At(135000, 52000));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseTool("Drag node to new position");
    const QPoint vertex = view.At(30000, 55000);
    WaitForChangeAround("selected", "the end vertex's mark drawn", vertex, view.shot);
    MoveTo(vertex);
    Press();
    WaitForScreen("pressed", "the parts' areas written on the box",
                  [&](const QImage &shot) { return !plain(shot); });
    Release();
    WaitForScreen("released", "the parts' areas gone", plain);
    EXPECT_FALSE(Quit()) << "a vertex clicked is no change to save";
    EXPECT_EQ(ReadDocument(file), before);
}

} // namespace
