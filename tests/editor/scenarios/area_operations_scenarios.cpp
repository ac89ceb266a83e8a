// The area operations of the Tools menu as a person uses them: two
// overlapping squares selected with a box, then Combine areas, Overlapped
// area or Border area. The saved document holds the new polygons beside
// the two squares (the editor's options keep the operands), in one undo
// step that takes them away again.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <algorithm>
#include <vector>

namespace {

class AreaOperations : public VelkastScenario {
protected:
    // Two squares at the corners of the view (area 1 each: a side of 10,000
    // units is 1 square kilometre), which stay out of a box over the middle,
    // and two squares of area 4 in the middle that overlap by a square of
    // area 1: A (110,000, 100,000)-(130,000, 120,000) and B shifted by
    // 10,000 both ways.
    QString SquaresDocument()
    {
        return MakeDocument("areas.mpd", [](TPMap &map) {
            const IKrtObject roads = AddRoadsLayer(map);
            AddFigure(map, roads, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
            AddFigure(map, roads, {{240000, 220000}, {250000, 220000}, {250000, 230000}, {240000, 230000}},
                      true);
            AddFigure(map, roads, {{110000, 100000}, {130000, 100000}, {130000, 120000}, {110000, 120000}},
                      true);
            AddFigure(map, roads, {{120000, 110000}, {140000, 110000}, {140000, 130000}, {120000, 130000}},
                      true);
        });
    }

    // The areas of the saved document's polygons, smallest first.
    static std::vector<double> Areas(const QString &file)
    {
        std::vector<double> found;
        EXPECT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otPolygon)
                found.push_back(o.Area());
        }));
        std::sort(found.begin(), found.end());
        return found;
    }

    static void ExpectAreas(const std::vector<double> &found, const std::vector<double> &expected)
    {
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); i++)
            EXPECT_NEAR(found[i], expected[i], 1e-9) << i;
    }

    // Opens the document, selects the two middle squares with a box, runs
    // the Tools menu's item and checks its undo step; the document saved
    // after the operation, and again after Undo.
    void RunOnTheMiddle(const QString &item, const QString &step, const std::vector<double> &after)
    {
        const QString file = SquaresDocument();
        ExpectAreas(Areas(file), {1, 1, 4, 4});
        Start({file});
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
        WaitFor("the two middle squares selected",
                [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
        ChooseMenu("Tools", item);
        ExpectUndo(step);
        Screenshot(item);
        SaveDocument(file);
        ExpectAreas(Areas(file), after);
        ChooseMenu("Edit", "Undo " + step);
        SaveDocument(file);
        ExpectAreas(Areas(file), {1, 1, 4, 4});
    }
};

TEST_F(AreaOperations, CombineAreasMakesTheUnionOfTheSelectedSquares)
{
    RunOnTheMiddle("Combine areas", "Combine Areas", {1, 1, 4, 4, 7});
}

TEST_F(AreaOperations, OverlappedAreaMakesTheirCommonSquare)
{
    RunOnTheMiddle("Overlapped area", "Overlapped Areas", {1, 1, 1, 4, 4});
}

// Exclusive or: what lies in one square only, the two L-shaped rests.
TEST_F(AreaOperations, BorderAreaMakesWhatLiesInOneSquareOnly)
{
    RunOnTheMiddle("Border area", "Border Areas", {1, 1, 3, 3, 4, 4});
}

// Excluded area takes the selected square first: with A alone selected it
// becomes the tool, and a click on a corner of B (the tool finds the second
// square by a drawn vertex near the click) makes A less B, an L of area 3.
TEST_F(AreaOperations, ExcludedAreaTakesTheClickedSquareFromTheSelectedOne)
{
    const QString file = SquaresDocument();
    Start({file});
    const QRect map = Current().Map();
    const QRect middle(map.left() + map.width() / 4, map.top() + map.height() / 4, map.width() / 2,
                       map.height() / 2);
    QRect both;
    WaitForScreen("opened", "the two middle squares", [&](const QImage &shot) {
        both = BoundsOf(shot, kLine, middle);
        return both.width() > 30 && both.height() > 30;
    });
    // On the screen A takes the lower left two thirds of the squares'
    // bounds, B the upper right two thirds; B's upper right corner is the
    // middle of the outline's corner there.
    const QPoint inA(both.left() + both.width() / 6, both.bottom() - both.height() / 6);
    const QPoint cornerOfB(both.right() - 1, both.top() + 1);
    Click(inA);
    WaitFor("A selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Tools", "Excluded area");
    Click(cornerOfB);
    ExpectUndo("Exclude Areas");
    SaveDocument(file);
    ExpectAreas(Areas(file), {1, 1, 3, 4, 4});
}

} // namespace
