// Keys held while a figure is drawn: X keeps the next point of a line on the
// last point's x (a vertical segment), Y on its y (a horizontal one); F
// lets the third corner of a rectangle go free of the right angle, so that
// the figure becomes a parallelogram on its first side.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

#include <algorithm>

namespace {

class DrawingKeys : public VelkastScenario {
protected:
    // The one figure of that type in the saved document.
    DocumentObject SavedFigure(const QString &file, int type)
    {
        SaveDocument(file);
        const Document saved = ReadDocument(file);
        EXPECT_TRUE(saved.opened);
        EXPECT_EQ(saved.Count(type), 1);
        for (const DocumentObject &o : saved.objects)
            if (o.type == type)
                return o;
        return {};
    }
};

TEST_F(DrawingKeys, XAndYHeldGiveVerticalAndHorizontalSegments)
{
    const QString file = BlankDocument();
    Start({file});
    ChooseTool("Draw a polyline");
    const int64_t shown = Current().SelectionsShown();
    Click(MapPoint(150, 150));
    HoldKey("x");
    Click(MapPoint(260, 300));
    LetKeyGo("x");
    HoldKey("y");
    Click(MapPoint(420, 230));
    LetKeyGo("y");
    DoubleClick(MapPoint(520, 420));
    WaitFor("the line selected",
            [shown](const ReadOut &r) { return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)"); });

    const DocumentObject line = SavedFigure(file, otPolyline);
    ASSERT_EQ(line.points.size(), 4u);
    const std::vector<QPoint> &p = line.points;
    EXPECT_EQ(p[1].x(), p[0].x()) << "X held: the second point under the first";
    EXPECT_NE(p[1].y(), p[0].y());
    EXPECT_EQ(p[2].y(), p[1].y()) << "Y held: the third point level with the second";
    EXPECT_NE(p[2].x(), p[1].x());
    EXPECT_NE(p[3].x(), p[2].x()) << "no key held: the last point where it was clicked";
    EXPECT_NE(p[3].y(), p[2].y());
}

TEST_F(DrawingKeys, FHeldFreesTheRectanglesThirdCorner)
{
    const QString file = BlankDocument();
    Start({file});
    ChooseTool("Draw a rectangle");
    const int64_t shown = Current().SelectionsShown();
    Click(MapPoint(150, 450));
    Click(MapPoint(350, 450));
    HoldKey("f");
    Click(MapPoint(430, 550));
    LetKeyGo("f");
    WaitFor("the figure selected",
            [shown](const ReadOut &r) { return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)"); });

    const DocumentObject figure = SavedFigure(file, otPolygon);
    ASSERT_EQ(figure.points.size(), 4u);
    // The first side runs along x; the far side is as long, shifted by the
    // free corner's run beyond the first side's end.
    std::vector<QPoint> p = figure.points;
    std::sort(p.begin(), p.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() > b.y() : a.x() < b.x(); });
    ASSERT_EQ(p[0].y(), p[1].y()) << "the first side level";
    ASSERT_EQ(p[2].y(), p[3].y()) << "the far side level";
    EXPECT_EQ(p[1].x() - p[0].x(), p[3].x() - p[2].x()) << "both sides as long";
    EXPECT_GT(p[2].x(), p[0].x()) << "the far side shifted: no right angle";
    EXPECT_GT(p[3].x(), p[1].x());
}

} // namespace
