// Make Group and Ungroup of the Objects menu as a person uses them: two
// squares chosen with a box become one group, the selection then that
// group alone, in one "Grouping" step; Ungroup dissolves it again and
// selects both squares, in one "Ungrouping" step; Undo brings the group
// back.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <vector>

namespace {

class Grouping : public VelkastScenario {
protected:
    // Two squares at the corners of the view, which stay out of a box over
    // the middle, and two squares side by side in the middle.
    QString SquaresDocument()
    {
        return MakeDocument("groups.mpd", [](TPMap &map) {
            const IKrtObject roads = AddRoadsLayer(map);
            AddFigure(map, roads, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
            AddFigure(map, roads, {{240000, 220000}, {250000, 220000}, {250000, 230000}, {240000, 230000}},
                      true);
            AddFigure(map, roads, {{105000, 105000}, {115000, 105000}, {115000, 115000}, {105000, 115000}},
                      true);
            AddFigure(map, roads, {{125000, 105000}, {135000, 105000}, {135000, 115000}, {125000, 115000}},
                      true);
        });
    }

    // The saved document's groups whose members are polygons only, each by
    // its number of members.
    static std::vector<int> PolygonGroups(const QString &file)
    {
        std::vector<int> sizes;
        EXPECT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() != otGroup)
                return;
            int members = 0;
            bool polygons = true;
            TMapEnumerator inside(o.Group().Objects());
            for (IKrtObject m = inside.Next(); m; m = inside.Next()) {
                ++members;
                polygons = polygons && m.ObjectType() == otPolygon;
            }
            if (members > 0 && polygons)
                sizes.push_back(members);
        }));
        return sizes;
    }

    void SelectTheMiddle()
    {
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    }
};

TEST_F(Grouping, MakeGroupJoinsTheBoxedSquaresAndUngroupPartsThemInOneStepEach)
{
    const QString file = SquaresDocument();
    ASSERT_TRUE(PolygonGroups(file).empty());
    Start({file});
    SelectTheMiddle();
    WaitFor("the two middle squares selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });

    ChooseMenu("Objects", "Make Group");
    WaitFor("the new group selected alone", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ExpectUndo("Grouping");
    SaveDocument(file);
    EXPECT_EQ(PolygonGroups(file), std::vector<int>{2});

    ChooseMenu("Objects", "Ungroup");
    WaitFor("both squares selected again", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ExpectUndo("Ungrouping");
    SaveDocument(file);
    EXPECT_TRUE(PolygonGroups(file).empty());

    ChooseMenu("Edit", "Undo Ungrouping");
    ExpectUndo("Grouping");
    SaveDocument(file);
    EXPECT_EQ(PolygonGroups(file), std::vector<int>{2});
}

// What the commands cannot do is out of reach or changes nothing: with one
// square selected neither command is offered; with the group and a corner
// square selected Ungroup is offered (a group is among them) but there is
// no single group to dissolve, so it records no step and leaves the map as
// saved: closing does not ask to save and the file keeps its bytes.
TEST_F(Grouping, WhatCannotBeGroupedOrUngroupedStaysAsItWas)
{
    const QString file = SquaresDocument();
    Start({file});
    const QRect map = Current().Map();
    const QRect middle(map.left() + map.width() / 4, map.top() + map.height() / 4, map.width() / 2,
                       map.height() / 2);
    QRect both;
    WaitForScreen("opened", "the two middle squares", [&](const QImage &shot) {
        both = BoundsOf(shot, kLine, middle);
        return both.width() > 30 && both.height() > 10;
    });
    // The left square takes the left third of the two squares' bounds.
    Click(QPoint(both.left() + both.width() / 6, both.center().y()));
    WaitFor("the left square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    const ReadOut objects = OpenMenu("Objects");
    for (const QString item : {"Make Group", "Ungroup"}) {
        ASSERT_TRUE(objects.Item(item).has_value()) << item.toStdString();
        EXPECT_FALSE(objects.Item(item)->enabled) << item.toStdString() << " offered for one square";
    }
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });

    SelectTheMiddle();
    WaitFor("the two middle squares selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    WaitFor("the new group selected alone", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());

    // A box from below the middle to the upper right corner: the group and
    // the corner square there.
    Drag(QPoint(map.left() + map.width() / 4, map.bottom() - map.height() / 4),
         QPoint(map.right() - 2, map.top() + 2));
    WaitFor("the group and a square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Ungroup");
    WaitFor("both still selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)") && !r.Busy(); });
    ExpectUndo("Grouping");
    EXPECT_FALSE(Quit()) << "closing asked to save a map that did not change";
    EXPECT_EQ(SavedDifference(saved, FileBytes(file)), "");
    EXPECT_EQ(PolygonGroups(file), std::vector<int>{2});
}

} // namespace
