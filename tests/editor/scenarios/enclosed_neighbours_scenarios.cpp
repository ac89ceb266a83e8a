// Select Enclosed and Select Neighbours of the Objects menu as a person uses
// them: a large square clicked, then the command; the selection becomes
// what lies inside the square, or what touches or crosses its outline, and
// Delete Object shows which objects those were in the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <vector>

namespace {

class EnclosedAndNeighbours : public VelkastScenario {
protected:
    // Map units the document's objects span, from the origin.
    static constexpr int kWidth = 250000;
    static constexpr int kHeight = 230000;

    // Two corner squares that frame the view and stay out of everything;
    // the large square (80,000 to 160,000 both ways) with a small square
    // and a line inside it; a square against its right edge and a line
    // through that edge, which touch it.
    QString AroundDocument()
    {
        return MakeDocument("around.mpd", [](TPMap &map) {
            const IKrtObject roads = AddRoadsLayer(map);
            AddFigure(map, roads, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
            AddFigure(map, roads, {{240000, 220000}, {kWidth, 220000}, {kWidth, kHeight}, {240000, kHeight}},
                      true);
            AddFigure(map, roads, {{80000, 80000}, {160000, 80000}, {160000, 160000}, {80000, 160000}}, true);
            AddFigure(map, roads, {{100000, 100000}, {110000, 100000}, {110000, 110000}, {100000, 110000}},
                      true);
            AddFigure(map, roads, {{120000, 130000}, {140000, 130000}}, false);
            AddFigure(map, roads, {{160000, 100000}, {180000, 100000}, {180000, 120000}, {160000, 120000}},
                      true);
            AddFigure(map, roads, {{150000, 140000}, {200000, 140000}}, false);
        });
    }

    // Opens the document, clicks inside the large square away from what it
    // holds, runs the Objects menu's item, waits for the selection of that
    // many objects, deletes them and saves.
    Document SelectAroundAndDelete(const QString &item, int selected)
    {
        const QString file = AroundDocument();
        const Document before = ReadDocument(file);
        EXPECT_EQ(before.Count(otPolygon), 5);
        EXPECT_EQ(before.Count(otPolyline), 2);
        Start({file});
        const QRect map = Current().Map();
        // Where the objects show: the corner squares mark both ends.
        QRect all;
        WaitForScreen("opened", "the objects from corner to corner", [&](const QImage &shot) {
            all = BoundsOf(shot, kLine, map);
            return all.width() > 100 && all.height() > 100;
        });
        const QPoint inLarge(all.left() + all.width() * 90000 / kWidth,
                             all.bottom() - all.height() * 150000 / kHeight);
        Click(inLarge);
        WaitFor("the large square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        ChooseMenu("Objects", item);
        const QString count = QString("(%1)").arg(selected);
        WaitFor("what " + item.toStdString() + " found selected",
                [&count](const ReadOut &r) { return r.Status(1).endsWith(count); });
        ChooseMenu("Objects", "Delete Object");
        ExpectUndo("Delete");
        SaveDocument(file);
        return ReadDocument(file);
    }
};

// The small square and the line inside go; the large square, the square
// against it, the line through its edge and the corners stay.
TEST_F(EnclosedAndNeighbours, SelectEnclosedTakesWhatLiesInsideTheSquare)
{
    const Document after = SelectAroundAndDelete("Select Enclosed", 2);
    EXPECT_EQ(after.Count(otPolygon), 4);
    ASSERT_EQ(after.Count(otPolyline), 1);
    for (const DocumentObject &o : after.objects)
        if (o.type == otPolyline)
            EXPECT_EQ(o.points, (std::vector<QPoint>{{150000, 140000}, {200000, 140000}}));
        else
            EXPECT_NE(o.points.front(), QPoint(100000, 100000)) << "the small square is left";
}

// The square against the right edge and the line through it go; what lies
// inside stays, and so do the large square and the corners.
TEST_F(EnclosedAndNeighbours, SelectNeighboursTakesWhatTouchesTheSquaresOutline)
{
    const Document after = SelectAroundAndDelete("Select Neighbours", 2);
    EXPECT_EQ(after.Count(otPolygon), 4);
    ASSERT_EQ(after.Count(otPolyline), 1);
    for (const DocumentObject &o : after.objects)
        if (o.type == otPolyline)
            EXPECT_EQ(o.points, (std::vector<QPoint>{{120000, 130000}, {140000, 130000}}));
        else
            EXPECT_NE(o.points.front(), QPoint(160000, 100000)) << "the square against the edge is left";
}

} // namespace
