// The measuring tools and the map cleaner as a person uses them: a box of
// typed size with both dimension labels drawn from the Shapes tab by a
// click on the map, and the map cleaner started from the Tools menu over a
// document with a faulty polygon and a duplicate line, its summary read
// from its window. Each is checked in the saved document and seen in a
// screenshot.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

class MeasuringTools : public VelkastScenario {};

TEST_F(MeasuringTools, DrawsABoxOfTypedSizeWithBothDimensionLabels)
{
    const QString file = BlankDocument();
    Start({file});
    ClickButton("Draw measured lines, boxes and circles");
    const ReadOut tab = WaitFor("the Shapes tab", [](const ReadOut &r) {
        return r.Button("Click map to draw shape").has_value() &&
               r.Button("Centre shape on selection").has_value();
    });
    // The tab's layout (editor/tools/shapes_tool.cpp): the shape radios on
    // top, the options below them, then the two buttons 242 pixels down.
    const QRect draw = tab.Button("Click map to draw shape")->rect;
    const QRect centre = tab.Button("Centre shape on selection")->rect;
    const int left = centre.left() - 8;
    const int top = draw.top() - 242;
    const int width = draw.right() + 1 - left + 8;
    Click(QPoint(left + 8 + (width - 16) / 3 + 10, top + 30));                // "Box"
    Click(QPoint(left + 8 + (width - 16) / 2 + 10, top + 48 + 20 + 24 + 10)); // "Both"
    ClickButton("Click map to draw shape");
    Click(MapPoint(200, 300));
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_EQ(saved.Count(otPolygon), 1);
    EXPECT_EQ(saved.Count(otText), 2) << "a label on the top edge and one on the right";
    for (const DocumentObject &o : saved.objects) {
        if (o.type != otPolygon)
            continue;
        ASSERT_EQ(o.points.size(), 4u);
        QRect r;
        for (const QPoint &p : o.points)
            r |= QRect(p, QSize(1, 1));
        // 25 m by 10 m in centimetres.
        EXPECT_NEAR(r.width() - 1, 2500, 1);
        EXPECT_NEAR(r.height() - 1, 1000, 1);
    }
    Screenshot("box-with-labels");
}

TEST_F(MeasuringTools, TheMapCleanerRepairsAPolygonAndRemovesADuplicate)
{
    const QString file = MakeDocument("faulty.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{0, 0}, {50000, 0}, {50000, 30000}, {0, 30000}}, true);
        // Its last point repeats the first.
        AddFigure(map, layer, {{10000, 10000}, {20000, 10000}, {20000, 20000}, {10000, 10000}}, true);
        AddFigure(map, layer, {{30000, 5000}, {45000, 25000}}, false);
        AddFigure(map, layer, {{30000, 5000}, {45000, 25000}}, false);
    });
    Start({file});
    // The cleaner's window shows as soon as the item is chosen.
    DialogsExpected = true;
    ChooseMenu("Tools", "Map Cleaner");
    WaitForDialog("1 error fixed; 1 duplicate object removed");
    Screenshot("cleaner-summary");
    AnswerDialog("Close");
    DialogsExpected = false;
    SaveDocument(file);
    const Document cleaned = ReadDocument(file);
    EXPECT_EQ(cleaned.Count(otPolygon), 2) << "the big one and the repaired one";
    EXPECT_EQ(cleaned.Count(otPolyline), 1) << "one of the two equal lines";
    for (const DocumentObject &o : cleaned.objects) {
        if (o.type == otPolygon && o.points.size() == 3) {
            EXPECT_NE(o.points.front(), o.points.back());
        }
    }
}

} // namespace
