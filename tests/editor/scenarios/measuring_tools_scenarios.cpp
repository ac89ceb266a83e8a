// The measuring tools and the map cleaner as a person uses them: a box of
// typed size with both dimension labels, a line of the tab's length and
// bearing and circles of a typed radius and number of segments drawn from
// the Shapes tab by clicks on the map, and the map cleaner started from the Tools menu over a
// document with a faulty polygon and a duplicate line, its summary read
// from its window. Each is checked in the saved document and seen in a
// screenshot.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QFile>

#include <cmath>

namespace {

class MeasuringTools : public VelkastScenario {
protected:
    // The Shapes tab opened; the rectangle of the tab's controls, from its
    // two buttons 242 pixels below its top (editor/tools/shapes_tool.cpp).
    QRect OpenShapesTab()
    {
        ClickButton("Draw measured lines, boxes and circles");
        const ReadOut tab = WaitFor("the Shapes tab", [](const ReadOut &r) {
            return r.Button("Click map to draw shape").has_value() &&
                   r.Button("Centre shape on selection").has_value();
        });
        const QRect draw = tab.Button("Click map to draw shape")->rect;
        const QRect centre = tab.Button("Centre shape on selection")->rect;
        const int left = centre.left() - 8;
        return QRect(left, draw.top() - 242, draw.right() + 1 - left + 8, 242);
    }
    // Types into the Dimensions box's first or second edit.
    void TypeDimension(const QRect &tab, bool second, const QString &text)
    {
        Click(QPoint(tab.right() - 52, tab.top() + (second ? 207 : 175)));
        Key("ctrl+a");
        Type(text);
        WaitFor("the dimension typed", [&text](const ReadOut &r) { return r.FocusText() == text; });
    }
    // Arms Draw Shape and clicks the map (the program takes the two in
    // turn); the document saved then.
    Document DrawAt(const QString &file, QPoint at, int polylines, int polygons)
    {
        ClickButton("Click map to draw shape");
        Click(at);
        SaveDocument(file);
        const Document saved = ReadDocument(file);
        EXPECT_EQ(saved.Count(otPolyline), polylines);
        EXPECT_EQ(saved.Count(otPolygon), polygons);
        return saved;
    }
};

TEST_F(MeasuringTools, DrawsABoxOfTypedSizeWithBothDimensionLabels)
{
    const QString file = BlankDocument();
    Start({file});
    // The tab's layout (editor/tools/shapes_tool.cpp): the shape radios on
    // top, the options below them.
    const QRect tab = OpenShapesTab();
    const int left = tab.left(), top = tab.top(), width = tab.width();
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

TEST_F(MeasuringTools, DrawsALineOfTheTabsLengthAndBearingAndCirclesOfTypedSegments)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect tab = OpenShapesTab();
    // "Line" is chosen at first: 25 m at bearing 90, eastwards from the click.
    const Document lined = DrawAt(file, MapPoint(150, 200), 1, 0);
    for (const DocumentObject &o : lined.objects)
        if (o.type == otPolyline) {
            ASSERT_EQ(o.points.size(), 2u);
            EXPECT_EQ(o.points[1] - o.points[0], QPoint(2500, 0));
        }
    // A bearing of 0 draws it northwards.
    TypeDimension(tab, true, "0");
    const Document north = DrawAt(file, MapPoint(450, 300), 2, 0);
    int northwards = 0;
    for (const DocumentObject &o : north.objects)
        northwards +=
            o.type == otPolyline && o.points.size() == 2 && o.points[1] - o.points[0] == QPoint(0, 2500);
    EXPECT_EQ(northwards, 1);

    // "Circle": radius 25 m; 24 segments, then 12 typed.
    Click(QPoint(tab.left() + 8 + 2 * (tab.width() - 16) / 3 + 10, tab.top() + 30));
    const auto circles = [](const Document &d) {
        std::vector<DocumentObject> found;
        for (const DocumentObject &o : d.objects)
            if (o.type == otPolygon)
                found.push_back(o);
        return found;
    };
    const auto checkCircle = [](const DocumentObject &c, size_t segments) {
        ASSERT_EQ(c.points.size(), segments);
        QPointF centre;
        for (const QPoint &p : c.points)
            centre += QPointF(p) / double(segments);
        for (const QPoint &p : c.points)
            EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), 2500.0, 1.5);
        EXPECT_NEAR(c.points[0].y(), centre.y(), 1.0) << "it starts east of the centre";
        EXPECT_GT(c.points[0].x(), centre.x());
    };
    const std::vector<DocumentObject> first = circles(DrawAt(file, MapPoint(300, 450), 2, 1));
    ASSERT_EQ(first.size(), 1u);
    checkCircle(first[0], 24);
    TypeDimension(tab, true, "12");
    const std::vector<DocumentObject> both = circles(DrawAt(file, MapPoint(600, 450), 2, 2));
    ASSERT_EQ(both.size(), 2u);
    checkCircle(both[0].points.size() == 12 ? both[0] : both[1], 12);
    Screenshot("lines-and-circles");
}

// Draw Shape clicked again with a dimension it refuses: after the message
// the map no longer has the line command taken for the cursor, so the
// clicks that follow draw no line.
TEST_F(MeasuringTools, ARefusedDimensionLeavesNoLineCommandBehind)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect tab = OpenShapesTab();
    ClickButton("Click map to draw shape");
    TypeDimension(tab, false, "x");
    ClickOpeningDialog(Current().Button("Click map to draw shape")->rect.center(), 1,
                       "is not an acceptable value for");
    AnswerDialog("OK");
    Click(MapPoint(200, 200));
    DoubleClick(MapPoint(400, 300));
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolyline), 0) << "a line drawn";
    EXPECT_EQ(saved.Count(otPolygon), 0);
}

// Draw Shape armed, then the polygon tool chosen: the clicks draw the
// polygon, and no line of the tab's is drawn at the first of them.
TEST_F(MeasuringTools, AnotherToolChosenAfterDrawShapeTakesTheClicks)
{
    const QString file = BlankDocument();
    Start({file});
    OpenShapesTab();
    ClickButton("Click map to draw shape");
    DrawFigure("Draw a polygon",
               {MapPoint(200, 150), MapPoint(400, 150), MapPoint(400, 350), MapPoint(200, 350)});
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolygon), 1) << "the polygon drawn";
    EXPECT_EQ(saved.Count(otPolyline), 0) << "no shape drawn";
    Screenshot("polygon-after-draw-shape");
}

// A line chosen on the map shows its length on the Shapes tab; Update
// Line with that length changes nothing: the saved document keeps its
// bytes and Exit asks nothing.
TEST_F(MeasuringTools, UpdateLineToTheLinesOwnLengthLeavesNothingToSave)
{
    const QString file = BlankDocument();
    Start({file});
    OpenShapesTab();
    DrawAt(file, MapPoint(150, 200), 1, 0);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    Click(MapPoint(150, 200));
    WaitFor("the line chosen", [](const ReadOut &r) { return r.Status(1).contains("(1)"); });
    WaitFor("Update Line offered for the line's length", [](const ReadOut &r) {
        const auto button = r.Button("Set exact line details");
        return button && button->enabled;
    });
    ClickButton("Set exact line details");
    EXPECT_FALSE(Quit()) << "Exit asked about saving a line set to its own length";
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

// A vertex picked on one line, then another line chosen by a click:
// Relocate Object is no longer offered, and coordinates typed then move
// neither line (the second is not moved by the first one's vertex).
TEST_F(MeasuringTools, AVertexPickedOnOneLineMovesNoOtherLine)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 200), MapPoint(550, 200)});
    DrawFigure("Draw a polyline", {MapPoint(150, 400), MapPoint(550, 400)});
    SaveDocument(file);
    const QByteArray before = FileBytes(file);
    OpenShapesTab();
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    Click(MapPoint(150, 200));
    WaitFor("the first line chosen", [](const ReadOut &r) { return r.Status(1).contains("(1)"); });
    // On the line near its first vertex (not where the first click was, which
    // would make a double click).
    Click(MapPoint(160, 200));
    WaitFor("its vertex picked", [](const ReadOut &r) {
        const auto button = r.Button("Move whole object to new position");
        return button && button->enabled;
    });
    // The second line chosen by its last vertex, far from the first line's.
    const int64_t shown = Current().SelectionsShown();
    Click(MapPoint(550, 400));
    const ReadOut chosen = WaitFor("the second line chosen", [shown](const ReadOut &r) {
        return r.SelectionsShown() > shown && r.Status(1).contains("(1)");
    });
    const std::vector<QRect> easting = chosen.Edits("edtEasting");
    const std::vector<QRect> northing = chosen.Edits("edtNorthing");
    ASSERT_EQ(easting.size(), 1u);
    ASSERT_EQ(northing.size(), 1u);
    TypeInto(easting[0].center(), "1000");
    TypeInto(northing[0].center(), "1000");
    // Read once the typing is seen, after the tab has taken in the choice.
    const ReadOut typed = Current();
    EXPECT_FALSE(typed.Button("Move whole object to new position")->enabled);
    EXPECT_FALSE(typed.Button("Move node to new position")->enabled);
    Click(typed.Button("Move whole object to new position")->rect.center());
    Screenshot("second-line-chosen");
    EXPECT_FALSE(Quit()) << "Exit asked about saving: a line was moved";
    EXPECT_EQ(FileBytes(file), before);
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
    const ReadOut summary = WaitForDialog("1 error fixed; 1 duplicate object removed");
    Screenshot("cleaner-summary");
    EXPECT_EQ(summary.Cuts(), "");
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
