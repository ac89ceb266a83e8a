// Cut object as a person uses it on a group: a box round a polygon and a
// line, Make Group, then a click on a vertex of the line inside the group,
// which stays chosen as a whole. The line is cut there in one "Cut Objects" step,
// its two pieces taking its place in the group; Undo brings the line back
// whole.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A frame of lines through 0 and 160 km across and 0 and 110 km up, which
// sets the view; a pentagon and a zigzag line beside it.
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};
const std::vector<QPoint> kPentagon = {
    {40000, 40000}, {60000, 25000}, {80000, 40000}, {80000, 70000}, {40000, 70000}};
const std::vector<QPoint> kZigzag = {{100000, 40000}, {120000, 70000}, {140000, 40000}};
// Above the zigzag, outside a box round the pentagon and the zigzag.
const std::vector<QPoint> kTopLine = {{100000, 90000}, {140000, 90000}};

class NodeCut : public VelkastScenario {
protected:
    QString Shapes()
    {
        return MakeDocument("cut.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, kFrame, false);
            AddFigure(map, layer, kPentagon, true);
            AddFigure(map, layer, kZigzag, false);
            AddFigure(map, layer, kTopLine, false);
        });
    }

    // The polygons and lines in the saved document's groups, each by its
    // points.
    static std::vector<std::vector<QPoint>> GroupMembers(const QString &file)
    {
        std::vector<std::vector<QPoint>> members;
        // Groups inside groups are walked too; a group the map lists besides
        // its holder is met twice, so repeats are dropped below.
        std::function<void(const IKrtObject &, int)> walk = [&](const IKrtObject &group, int depth) {
            TMapEnumerator inside(group.Group().Objects());
            for (IKrtObject m = inside.Next(); m; m = inside.Next()) {
                if (m.ObjectType() == otGroup && depth < 4)
                    walk(m, depth + 1);
                if (m.ObjectType() != otPolyline && m.ObjectType() != otPolygon)
                    continue;
                std::vector<QPoint> points;
                const IKrtPoints vertices = m.Poly().Points();
                for (int32_t i = 0; i < vertices.Count(); ++i) {
                    const IKrtPoint p = vertices.Item(i);
                    points.emplace_back(p.x(), p.y());
                }
                members.push_back(points);
            }
        };
        EXPECT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otGroup)
                walk(o, 0);
        }));
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](QPoint p, QPoint q) { return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y(); });
        });
        members.erase(std::unique(members.begin(), members.end()), members.end());
        return members;
    }
};

TEST_F(NodeCut, AVertexOfALineInAGroupChosenWholeCutsTheLineInOneStep)
{
    const QString file = Shapes();
    Start({file});
    const FramedView view = WaitForFramedFill(QSize(160000, 110000), 40);
    ASSERT_FALSE(HasFailure());
    Drag(view.At(30000, 15000), view.At(150000, 80000));
    WaitFor("the polygon and the line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    WaitFor("the group selected alone", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    SaveDocument(file);
    ASSERT_EQ(GroupMembers(file), (std::vector<std::vector<QPoint>>{kPentagon, kZigzag}));

    ChooseTool("Use one object to cut another");
    const QPoint at = view.At(kZigzag[1].x(), kZigzag[1].y());
    WaitForChangeAround("selected", "the line's middle vertex marked", at, view.shot);
    const ReadOut ready = Current();
    Click(at);
    WaitFor("the click taken", [&](const ReadOut &r) { return r.Releases() > ready.Releases(); });
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(GroupMembers(file), (std::vector<std::vector<QPoint>>{
                                      kPentagon, {kZigzag[0], kZigzag[1]}, {kZigzag[1], kZigzag[2]}}));

    ChooseMenu("Edit", "Undo Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(GroupMembers(file), (std::vector<std::vector<QPoint>>{kPentagon, kZigzag}));
}

// The group of the pentagon and the zigzag grouped again with the top line:
// the outer group is chosen as a whole, and a click on a vertex of the
// pentagon, the inner group's first member, opens it there into a line
// that stays in the inner group.
TEST_F(NodeCut, AVertexOfAPolygonInAGroupInsideAGroupChosenWholeOpensThePolygon)
{
    const QString file = Shapes();
    Start({file});
    const FramedView view = WaitForFramedFill(QSize(160000, 110000), 40);
    ASSERT_FALSE(HasFailure());
    Drag(view.At(30000, 15000), view.At(150000, 80000));
    WaitFor("the polygon and the line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    WaitFor("the group selected alone", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    Drag(view.At(30000, 15000), view.At(150000, 100000));
    WaitFor("the group and the top line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    WaitFor("the outer group selected alone", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    SaveDocument(file);
    const std::vector<std::vector<QPoint>> grouped = GroupMembers(file);
    ASSERT_EQ(grouped, (std::vector<std::vector<QPoint>>{kPentagon, kZigzag, kTopLine}));

    ChooseTool("Use one object to cut another");
    const QPoint at = view.At(kPentagon[1].x(), kPentagon[1].y());
    WaitForChangeAround("selected", "the pentagon's vertex marked", at, view.shot);
    const ReadOut ready = Current();
    Click(at);
    WaitFor("the click taken", [&](const ReadOut &r) { return r.Releases() > ready.Releases(); });
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(GroupMembers(file),
              (std::vector<std::vector<QPoint>>{
                  {kPentagon[1], kPentagon[2], kPentagon[3], kPentagon[4], kPentagon[0], kPentagon[1]},
                  kZigzag,
                  kTopLine}));

    ChooseMenu("Edit", "Undo Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(GroupMembers(file), grouped);
}

} // namespace
