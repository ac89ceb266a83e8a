// The node tool with two boxes selected: a vertex of the second box dragged
// to a new place, then the midpoint mark of one of its edges dragged out,
// which inserts a vertex into that box (not into the first one selected).
// Checked from the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

namespace {

// Two boxes side by side, in a frame of lines that sets the view.
const std::vector<QPoint> kWest = {{20000, 40000}, {60000, 40000}, {60000, 70000}, {20000, 70000}};
const std::vector<QPoint> kEast = {{100000, 40000}, {140000, 40000}, {140000, 70000}, {100000, 70000}};
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};

class NodeDrags : public VelkastScenario {};

TEST_F(NodeDrags, AMidpointOfTheDraggedBoxInsertsItsVertexWithTwoBoxesSelected)
{
    const QString file = MakeDocument("boxes.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, kFrame, false);
        AddFigure(map, layer, kWest, true);
        AddFigure(map, layer, kEast, true);
    });
    const Document before = ReadDocument(file);
    ASSERT_EQ(before.Count(otPolygon), 2);
    Start({file});
    const QRect map = Current().Map().adjusted(2, 2, -16, -16);
    const QRect westHalf(map.topLeft(), QSize(map.width() / 2, map.height()));
    const QRect eastHalf(QPoint(map.left() + map.width() / 2, map.top()), map.bottomRight());
    QRect west, east;
    WaitForScreen("opened", "both boxes filled", [&](const QImage &screen) {
        west = BoundsOf(screen, kFill, westHalf);
        east = BoundsOf(screen, kFill, eastHalf);
        return west.width() > 20 && west.height() > 20 && east.width() > 20 && east.height() > 20;
    });
    // Both boxes in one box selection (the frame reaches past it).
    const QRect both = west.united(east);
    Drag(both.topLeft() - QPoint(10, 10), both.bottomRight() + QPoint(10, 10));
    WaitFor("both boxes selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });

    ChooseTool("Drag node to new position");
    // The east box's north-east vertex dragged up and to the left.
    const QPoint vertex(east.right(), east.top());
    const QPoint moved = vertex + QPoint(-20, -25);
    MoveTo(vertex);
    Press();
    MoveTo(vertex + QPoint(-10, -12));
    MoveTo(moved);
    Release();
    WaitFor("the vertex moved", [](const ReadOut &r) { return !r.Busy(); });
    Screenshot("vertex moved");
    // The midpoint mark of the edge from the moved vertex to the north-west
    // corner, dragged down: a new vertex of the east box.
    const QPoint mid((moved.x() + east.left()) / 2, (moved.y() + east.top()) / 2);
    MoveTo(mid);
    Press();
    MoveTo(mid + QPoint(0, 10));
    MoveTo(mid + QPoint(0, 20));
    Release();
    Screenshot("vertex inserted");
    SaveDocument(file);

    // The west box as the document had it; the east one with one vertex
    // more than it had.
    const auto box = [](const Document &d, bool westBox) {
        for (const DocumentObject &o : d.objects)
            if (o.type == otPolygon && !o.points.empty() && (o.points.front().x() < 80000) == westBox)
                return o;
        return DocumentObject{};
    };
    const Document saved = ReadDocument(file);
    ASSERT_EQ(saved.Count(otPolygon), 2);
    EXPECT_EQ(box(saved, true), box(before, true)) << "the west box is as it was";
    EXPECT_EQ(box(saved, false).points.size(), box(before, false).points.size() + 1)
        << "the east box gained the dragged-out vertex";
}

} // namespace
