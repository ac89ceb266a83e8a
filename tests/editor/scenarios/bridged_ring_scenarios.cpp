// A polygon with a hole, stored as one ring joined to its hole by a bridge
// (the bridge's outer end and the hole's start each stand twice in the
// ring): the node tool drags the bridge's outer end away, and the saved
// document holds the vertex moved at both places, the bridge shut.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

namespace {

// A box of 40 by 30 km with a hole of 10 by 10 km, bridged from the box's
// south-west corner, in a frame of lines that sets the view.
const std::vector<QPoint> kRing = {{60000, 40000},  {75000, 50000}, {85000, 50000}, {85000, 60000},
                                   {75000, 60000},  {75000, 50000}, {60000, 40000}, {60000, 70000},
                                   {100000, 70000}, {100000, 40000}};
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};

class BridgedRing : public VelkastScenario {
protected:
    // The document of the frame and the box.
    QString MakeBridged()
    {
        return MakeDocument("bridged.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, kFrame, false);
            AddFigure(map, layer, kRing, true);
        });
    }
    // With the node tool of that hint chosen, the box selected by a click on
    // its fill west of the hole; the screen once the mark of the box's
    // south-west corner, the bridge's outer end, is drawn. The corner's
    // place goes to vertex.
    QImage SelectAtTheBridgesEnd(const QString &tool, QPoint *vertex)
    {
        const QRect area = Current().Map().adjusted(2, 2, -16, -16);
        QRect box;
        QRect *shown = &box;
        const QImage unselected = WaitForScreen("opened", "the box filled", [&](const QImage &screen) {
            *shown = BoundsOf(screen, kFill, area);
            return shown->width() > 20 && shown->height() > 20;
        });
        ChooseTool(tool);
        Click(QPoint(shown->left() + shown->width() / 8, shown->center().y()));
        WaitFor("the box selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        *vertex = QPoint(shown->left(), shown->bottom());
        const QRect about = Around(*vertex);
        const QImage plain = unselected.copy(about);
        return WaitForScreen("selected", "the vertex's mark drawn",
                             [&](const QImage &shot) { return shot.copy(about) != plain; });
    }
    static QRect Around(QPoint p) { return {p - QPoint(4, 4), p + QPoint(4, 4)}; }
};

TEST_F(BridgedRing, DraggingTheBridgesEndMovesItAtBothPlaces)
{
    const QString file = MakeBridged();
    const Document before = ReadDocument(file);
    ASSERT_TRUE(before.opened);
    ASSERT_EQ(before.Count(otPolygon), 1);
    Start({file});
    QPoint vertex;
    SelectAtTheBridgesEnd("Drag node to new position", &vertex);
    MoveTo(vertex);
    Press();
    MoveTo(vertex + QPoint(-15, 10));
    MoveTo(vertex + QPoint(-30, 20));
    Release();
    Screenshot("dragged");
    SaveDocument(file);
    const Document after = ReadDocument(file);
    ASSERT_TRUE(after.opened);
    const DocumentObject *ring = nullptr;
    for (const DocumentObject &o : after.objects)
        if (o.type == otPolygon)
            ring = &o;
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->points.size(), kRing.size());
    EXPECT_NE(ring->points[0], kRing[0]) << "the vertex moved";
    EXPECT_EQ(ring->points[6], ring->points[0]) << "the bridge's outer end moved at both places";
    for (size_t i = 1; i < kRing.size(); ++i)
        if (i != 6)
            EXPECT_EQ(ring->points[i], kRing[i]) << i;
    Quit();
}

// The Delete node tool on the bridge's outer end: no one place of that
// vertex can go alone (taking the first away cut a notch into the box and
// kept the vertex), so the click is refused and the document stays as it
// was: closing asks nothing, the file keeps its bytes.
TEST_F(BridgedRing, DeletingTheBridgesEndIsRefused)
{
    const QString file = MakeBridged();
    const QByteArray saved = FileBytes(file);
    Start({file});
    QPoint vertex;
    const QImage marked = SelectAtTheBridgesEnd("Delete node from line", &vertex);
    const ReadOut ready = Current();
    Click(vertex);
    WaitFor("the click taken", [&](const ReadOut &r) { return r.Releases() > ready.Releases(); });
    // The mark stays: the vertex is where it was.
    const QRect about = Around(vertex);
    WaitForScreen("clicked", "the vertex's mark still drawn",
                  [&](const QImage &shot) { return shot.copy(about) == marked.copy(about); });
    EXPECT_FALSE(Quit()) << "closing asked to save after a refused node deletion";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
