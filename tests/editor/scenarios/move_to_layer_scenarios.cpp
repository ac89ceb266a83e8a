// Move to Layer as a person uses it: objects selected with a box, put on
// the active layer from the Objects menu, the move undone and redone from
// the Edit menu; each state is checked in the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <algorithm>
#include <map>

namespace {

class MoveToLayer : public VelkastScenario {
protected:
    // The layer each polygon of the saved document is on, by its first
    // point's easting.
    std::map<int, QString> PolygonLayers(const QString &file)
    {
        std::map<int, QString> layers;
        for (const DocumentObject &o : ReadDocument(file).objects)
            if (o.type == otPolygon && !o.points.empty())
                layers[o.points.front().x()] = o.layer;
        return layers;
    }
};

TEST_F(MoveToLayer, TheMoveIsOneStepThatUndoGivesBackAndRedoTakesAgain)
{
    // Two polygons on "Fields" in the middle of the view, one on "Roads"
    // (the active layer) and two on "Fields" at the edges, which set the
    // view and stay out of the box.
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        const IKrtObject fields = map.NewLayer("Fields", 101);
        AddFigure(map, fields, {{100000, 110000}, {115000, 110000}, {115000, 120000}, {100000, 120000}},
                  true);
        AddFigure(map, fields, {{125000, 110000}, {140000, 110000}, {140000, 120000}, {125000, 120000}},
                  true);
        AddFigure(map, fields, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
        AddFigure(map, fields, {{240000, 220000}, {250000, 220000}, {250000, 230000}, {240000, 230000}},
                  true);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{200000, 20000}, {210000, 20000}, {210000, 30000}, {200000, 30000}}, true);
    });
    const std::map<int, QString> before = PolygonLayers(file);
    const std::map<int, QString> expectedBefore = {
        {0, "Fields"}, {100000, "Fields"}, {125000, "Fields"}, {200000, "Roads"}, {240000, "Fields"}};
    ASSERT_EQ(before, expectedBefore);
    std::map<int, QString> expectedMoved = expectedBefore;
    expectedMoved[100000] = expectedMoved[125000] = "Roads";

    Start({file});
    // A box around the middle of the view holds the two middle polygons
    // and nothing else.
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the two middle polygons selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Move to Layer");
    ExpectUndo("Move to Layer");
    SaveDocument(file);
    EXPECT_EQ(PolygonLayers(file), expectedMoved) << "both moved to the active layer";

    ChooseMenu("Edit", "Undo Move to Layer");
    SaveDocument(file);
    EXPECT_EQ(PolygonLayers(file), expectedBefore) << "Undo puts each back on its old layer";

    ChooseMenu("Edit", "Redo Move to Layer");
    ExpectUndo("Move to Layer");
    SaveDocument(file);
    EXPECT_EQ(PolygonLayers(file), expectedMoved) << "Redo moves them again";
    Screenshot("redone");
}

// A group holding a polygon and another group (with a polygon of its own),
// selected with a box: Move to Layer puts both polygons on the active
// layer, and Copy then Paste makes the group again with the group inside
// it, both polygons pasted.
TEST_F(MoveToLayer, AGroupInsideTheSelectedGroupMovesAndIsPastedWithIt)
{
    const QString file = MakeDocument("nested.mpd", [](TPMap &map) {
        const IKrtObject fields = map.NewLayer("Fields", 101);
        const auto name = [](const IKrtObject &group, const char *text) {
            const IKrtGroup g = group.Group();
            g.PutName(text);
            group.PutGroup(g);
        };
        const IKrtObject outer = map.NewGroup();
        map.AddToGroup(AddFigure(map, fields,
                                 {{100000, 110000}, {115000, 110000}, {115000, 120000}, {100000, 120000}},
                                 true),
                       outer);
        const IKrtObject inner = map.NewGroup();
        map.AddToGroup(AddFigure(map, fields,
                                 {{125000, 110000}, {140000, 110000}, {140000, 120000}, {125000, 120000}},
                                 true),
                       inner);
        name(inner, "Inner");
        map.AddToGroup(inner, outer);
        name(outer, "Outer");
        AddFigure(map, fields, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
        AddFigure(map, fields, {{240000, 220000}, {250000, 220000}, {250000, 230000}, {240000, 230000}},
                  true);
        AddRoadsLayer(map);
    });
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the outer group selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Objects", "Move to Layer");
    ExpectUndo("Move to Layer");
    SaveDocument(file);
    std::map<int, QString> expected = {
        {0, "Fields"}, {100000, "Roads"}, {125000, "Roads"}, {240000, "Fields"}};
    EXPECT_EQ(PolygonLayers(file), expected) << "the inner group's polygon moved too";

    const int64_t copies = Current().CommandsDone();
    Key("ctrl+c");
    WaitFor("the copy done", [&](const ReadOut &r) { return r.CommandsDone() > copies && !r.Busy(); });
    Key("ctrl+v");
    ExpectUndo("Paste");
    SaveDocument(file);
    // Each group's members by type, for every group of that name.
    std::map<std::string, std::vector<std::vector<int32_t>>> groups;
    int polygons = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        polygons += o.ObjectType() == otPolygon;
        if (o.ObjectType() != otGroup || o.Group().Name().empty())
            return;
        std::vector<int32_t> members;
        TMapEnumerator all(o.Group().Objects());
        while (const IKrtObject m = all.Next())
            members.push_back(m.ObjectType());
        std::sort(members.begin(), members.end());
        groups[o.Group().Name()].push_back(members);
    }));
    using Groups = std::vector<std::vector<int32_t>>;
    EXPECT_EQ(groups["Outer"], (Groups{{otPolygon, otGroup}, {otPolygon, otGroup}}))
        << "the pasted group holds the inner one as the copied one does";
    EXPECT_EQ(groups["Inner"], (Groups{{otPolygon}, {otPolygon}}));
    EXPECT_EQ(polygons, 6) << "both polygons pasted";
    Screenshot("pasted");
}

} // namespace
