// The Delete node tool as a person uses it: a click on a polygon's fill
// selects it and shows its vertices, a click on a vertex takes that vertex
// away in one "Node Delete" step. A triangle has no vertex to spare: the
// click is refused and the document stays as it was.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <vector>

namespace {

// A frame of lines through 0 and 160 km across and 0 and 110 km up, which
// sets the view; a pentagon (a box with its lower edge bent down to a
// point) and a triangle beside it.
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};
const std::vector<QPoint> kPentagon = {
    {40000, 40000}, {60000, 25000}, {80000, 40000}, {80000, 70000}, {40000, 70000}};
const std::vector<QPoint> kTriangle = {{100000, 40000}, {140000, 40000}, {120000, 70000}};

class NodeDelete : public VelkastScenario {
protected:
    QString Shapes()
    {
        return MakeDocument("shapes.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, kFrame, false);
            AddFigure(map, layer, kPentagon, true);
            AddFigure(map, layer, kTriangle, true);
        });
    }

    // With Delete node chosen, selects the polygon by a click on its fill at
    // inside and clicks its vertex at vertex (map units) once its mark shows.
    void DeleteVertex(QPoint inside, QPoint vertex)
    {
        const FramedView view = WaitForFramedFill(QSize(160000, 110000), 40);
        ASSERT_FALSE(HasFailure());
        ChooseTool("Delete node from line");
        Click(view.At(inside.x(), inside.y()));
        WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        const QPoint at = view.At(vertex.x(), vertex.y());
        WaitForChangeAround("selected", "the vertex's mark drawn", at, view.shot);
        const ReadOut ready = Current();
        Click(at);
        WaitFor("the click taken", [&](const ReadOut &r) { return r.Releases() > ready.Releases(); });
    }

    // The saved document's polygons, each by its points.
    std::vector<std::vector<QPoint>> Polygons(const QString &file) const
    {
        std::vector<std::vector<QPoint>> found;
        for (const DocumentObject &o : ReadDocument(file).objects)
            if (o.type == otPolygon)
                found.push_back(o.points);
        return found;
    }
};

TEST_F(NodeDelete, AClickOnAVertexTakesItAwayInOneStep)
{
    const QString file = Shapes();
    ASSERT_EQ(Polygons(file), (std::vector<std::vector<QPoint>>{kPentagon, kTriangle}));
    Start({file});
    DeleteVertex(QPoint(60000, 55000), kPentagon[1]);
    ExpectUndo("Node Delete");
    SaveDocument(file);
    const std::vector<QPoint> box = {kPentagon[0], kPentagon[2], kPentagon[3], kPentagon[4]};
    EXPECT_EQ(Polygons(file), (std::vector<std::vector<QPoint>>{box, kTriangle}));

    ChooseMenu("Edit", "Undo Node Delete");
    SaveDocument(file);
    EXPECT_EQ(Polygons(file), (std::vector<std::vector<QPoint>>{kPentagon, kTriangle}));
}

TEST_F(NodeDelete, ATrianglesVertexIsRefusedAndTheDocumentStaysAsSaved)
{
    const QString file = Shapes();
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    DeleteVertex(QPoint(120000, 50000), kTriangle[2]);
    const ReadOut edit = OpenMenu("Edit");
    ASSERT_TRUE(edit.Item("Undo").has_value());
    EXPECT_FALSE(edit.Item("Undo")->enabled) << edit.Item("Undo")->text.toStdString();
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    EXPECT_FALSE(Quit()) << "closing asked to save after a refused node deletion";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
