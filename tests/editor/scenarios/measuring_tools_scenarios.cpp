// The measuring tools and the map cleaner as a person uses them: a box of
// typed size with both dimension labels, a line of the tab's length and
// bearing and circles of a typed radius and number of segments drawn from
// the Shapes tab by clicks on the map, and the map cleaner started from the Tools menu over a
// document with a faulty polygon and a duplicate line, its summary read
// from its window, its rebuild of a polygon alone in a nested group kept
// in that group and its run taken back by one Undo; a line of a group (nested or not) chosen alone by
// repeated clicks and rebuilt by Update Line or Relocate Object stays in
// its group. Each is checked in the saved document and seen in a
// screenshot.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Two lines made a group; a click on one chooses the group, a second click
// on the same line chooses that line alone (the Shapes tab offers Update
// Line for it). Update Line rebuilds it inside the group in one "Length
// Change" step, and Undo brings the document back as it was saved.
TEST_F(MeasuringTools, ALineChosenAloneInItsGroupStaysInItThroughUpdateLineAndUndo)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 200), MapPoint(550, 200)});
    DrawFigure("Draw a polyline", {MapPoint(150, 400), MapPoint(550, 400)});
    Drag(MapPoint(100, 150), MapPoint(600, 450));
    WaitFor("both lines selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");
    SaveDocument(file);
    const Document grouped = ReadDocument(file);
    ASSERT_EQ(grouped.Count(otPolyline), 2);

    // Each saved line: its points and how many members its group has (0
    // outside every group); whether the two lines share one group.
    struct Line {
        std::vector<QPoint> points;
        int members = 0;
        bool operator==(const Line &) const = default;
    };
    const auto lines = [](const QString &document, bool *shared) {
        std::vector<Line> found;
        std::vector<int32_t> groups;
        ForEachObject(document, [&](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolyline)
                return;
            Line l;
            const IKrtPoints points = o.Poly().Points();
            for (int i = 0; i < points.Count(); ++i)
                l.points.emplace_back(points.Item(i).x(), points.Item(i).y());
            if (const IKrtObject g = map.GetObject(o.hGroup()); g && g.ObjectType() == otGroup)
                l.members = g.Group().Objects().Count();
            groups.push_back(o.hGroup());
            found.push_back(l);
        });
        *shared = groups.size() == 2 && groups[0] != 0 && groups[0] == groups[1];
        return found;
    };
    bool shared = false;
    const std::vector<Line> before = lines(file, &shared);
    ASSERT_TRUE(shared) << "Make Group joined the lines";
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].members, 2);

    OpenShapesTab();
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    const auto offered = [](const ReadOut &r) {
        const auto button = r.Button("Set exact line details");
        return button && button->enabled;
    };
    // A line is picked by a vertex: the first click at its west end, the
    // second at its east end (far apart: the two make no double click).
    int64_t shown = Current().SelectionsShown();
    Click(MapPoint(150, 200));
    const ReadOut group = WaitFor("the group chosen", [shown](const ReadOut &r) {
        return r.SelectionsShown() > shown && r.Status(1).contains("(1)");
    });
    EXPECT_FALSE(offered(group)) << "Update Line offered for the whole group";
    shown = group.SelectionsShown();
    Click(MapPoint(550, 200));
    const ReadOut alone = WaitFor("the upper line chosen alone", [&](const ReadOut &r) {
        return r.SelectionsShown() > shown && offered(r);
    });
    const std::vector<QRect> length = alone.Edits("edtLineLength");
    ASSERT_EQ(length.size(), 1u);
    TypeInto(length[0].center(), "12");
    ClickButton("Set exact line details");
    ExpectUndo("Length Change");
    SaveDocument(file);
    const std::vector<Line> after = lines(file, &shared);
    EXPECT_TRUE(shared) << "the rebuilt line left its group";
    ASSERT_EQ(after.size(), 2u);
    int changed = 0;
    for (const Line &l : after) {
        EXPECT_EQ(l.members, 2);
        ASSERT_EQ(l.points.size(), 2u);
        const QPoint d = l.points[1] - l.points[0];
        if (std::find(before.begin(), before.end(), Line{l.points, 2}) == before.end()) {
            ++changed;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), 1200.0, 1.0) << "12 m in centimetres";
        }
    }
    EXPECT_EQ(changed, 1) << "the upper line alone changed";

    ChooseMenu("Edit", "Undo Length Change");
    ExpectUndo("Grouping");
    SaveDocument(file);
    std::vector<Line> undone = lines(file, &shared);
    EXPECT_TRUE(shared);
    std::vector<Line> expected = before;
    const auto order = [](const Line &a, const Line &b) {
        return std::lexicographical_compare(
            a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
            [](QPoint p, QPoint q) { return std::pair(p.x(), p.y()) < std::pair(q.x(), q.y()); });
    };
    std::sort(undone.begin(), undone.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    EXPECT_EQ(undone, expected);
    EXPECT_EQ(ReadDocument(file).Count(otText), grouped.Count(otText));
    Screenshot("group-member-updated-and-undone");
}

// Two lines grouped, that group and a third line grouped again: clicks on
// one line's vertices step from the outer group to the inner one and then
// to the line alone. Relocate Object moves that line in one "Object Edit"
// step, and it stays in the inner group inside the outer one; Undo puts it
// back where it was.
TEST_F(MeasuringTools, RelocateObjectKeepsALineOfANestedGroupInItsPlace)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 200), MapPoint(550, 200)});
    DrawFigure("Draw a polyline", {MapPoint(150, 300), MapPoint(550, 300)});
    Drag(MapPoint(100, 150), MapPoint(600, 350));
    WaitFor("the two upper lines selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");
    DrawFigure("Draw a polyline", {MapPoint(150, 450), MapPoint(550, 450)});
    Drag(MapPoint(100, 150), MapPoint(600, 500));
    WaitFor("the group and the third line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");
    SaveDocument(file);

    // Each saved line's first point and the member counts of its group and
    // of the group around that (0 for none).
    struct Line {
        QPoint first;
        int group = 0, around = 0;
        bool operator==(const Line &) const = default;
    };
    const auto lines = [](const QString &document) {
        std::vector<Line> found;
        ForEachObject(document, [&](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolyline)
                return;
            Line l;
            l.first = QPoint(o.Poly().Points().Item(0).x(), o.Poly().Points().Item(0).y());
            const IKrtObject g = map.GetObject(o.hGroup());
            if (g && g.ObjectType() == otGroup) {
                l.group = g.Group().Objects().Count();
                const IKrtObject a = map.GetObject(g.hGroup());
                if (a && a.ObjectType() == otGroup)
                    l.around = a.Group().Objects().Count();
            }
            found.push_back(l);
        });
        std::sort(found.begin(), found.end(), [](const Line &a, const Line &b) {
            return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
        });
        return found;
    };
    const std::vector<Line> before = lines(file);
    ASSERT_EQ(before.size(), 3u);
    // Map y grows northwards: the upper lines come last.
    ASSERT_EQ(before[0].group, 2) << "the third line in the outer group";
    ASSERT_EQ(before[0].around, 0);
    ASSERT_EQ(before[2].group, 2) << "the upper line in the inner group";
    ASSERT_EQ(before[2].around, 2) << "inside the outer one";

    OpenShapesTab();
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    const auto alone = [](const ReadOut &r) {
        const auto button = r.Button("Set exact line details");
        return button && button->enabled;
    };
    // Outer group, then inner group, then the line: each click at the
    // other end of the line (no two make a double click).
    const QPoint ends[] = {MapPoint(150, 200), MapPoint(550, 200)};
    for (const QPoint end : ends) {
        const int64_t shown = Current().SelectionsShown();
        Click(end);
        const ReadOut chosen = WaitFor("a group chosen", [shown](const ReadOut &r) {
            return r.SelectionsShown() > shown && r.Status(1).contains("(1)");
        });
        EXPECT_FALSE(alone(chosen)) << "Update Line offered for a group";
    }
    const int64_t shown = Current().SelectionsShown();
    Click(MapPoint(150, 200));
    WaitFor("the upper line chosen alone",
            [&](const ReadOut &r) { return r.SelectionsShown() > shown && alone(r); });
    // Its west vertex picked (near it, not on the last click).
    Click(MapPoint(160, 200));
    const ReadOut picked = WaitFor("its vertex picked", [](const ReadOut &r) {
        const auto button = r.Button("Move whole object to new position");
        return button && button->enabled;
    });
    const std::vector<QRect> easting = picked.Edits("edtEasting");
    const std::vector<QRect> northing = picked.Edits("edtNorthing");
    ASSERT_EQ(easting.size(), 1u);
    ASSERT_EQ(northing.size(), 1u);
    TypeInto(easting[0].center(), "1000");
    TypeInto(northing[0].center(), "1000");
    ClickButton("Move whole object to new position");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    const std::vector<Line> moved = lines(file);
    ASSERT_EQ(moved.size(), 3u);
    const auto at = std::ranges::find(moved, QPoint(100000, 100000), &Line::first);
    ASSERT_NE(at, moved.end()) << "the line moved to 1000 m, 1000 m";
    EXPECT_EQ(at->group, 2) << "the moved line left its group";
    EXPECT_EQ(at->around, 2) << "its group left the outer one";

    ChooseMenu("Edit", "Undo Object Edit");
    ExpectUndo("Grouping");
    SaveDocument(file);
    EXPECT_EQ(lines(file), before);
    Screenshot("nested-group-member-relocated-and-undone");
}

// Two lines made a group and one of them deleted: the group is left with
// one line. That line chosen alone (a click chooses the group, a second the
// line) and rebuilt by Update Line stays in the group, which keeps being
// the document's one group; Undo gives the document back as it was.
TEST_F(MeasuringTools, TheLastLineOfAGroupStaysInItThroughUpdateLineAndUndo)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 200), MapPoint(550, 200)});
    DrawFigure("Draw a polyline", {MapPoint(150, 400), MapPoint(550, 400)});
    Drag(MapPoint(100, 150), MapPoint(600, 450));
    WaitFor("both lines selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");

    OpenShapesTab();
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    const auto offered = [](const ReadOut &r) {
        const auto button = r.Button("Set exact line details");
        return button && button->enabled;
    };
    // A line is chosen alone by two clicks at its two ends (far apart: the
    // two make no double click).
    const auto chooseAlone = [&](int y) {
        int64_t shown = Current().SelectionsShown();
        Click(MapPoint(150, y));
        const ReadOut group = WaitFor("the group chosen", [shown](const ReadOut &r) {
            return r.SelectionsShown() > shown && r.Status(1).contains("(1)");
        });
        shown = group.SelectionsShown();
        Click(MapPoint(550, y));
        return WaitFor("a line chosen alone",
                       [&](const ReadOut &r) { return r.SelectionsShown() > shown && offered(r); });
    };
    chooseAlone(400);
    ChooseMenu("Objects", "Delete Object");
    ExpectUndo("Delete");
    SaveDocument(file);

    // The saved line's points, its group's member count (0 outside every
    // group) and the number of groups in the document.
    struct Saved {
        std::vector<QPoint> points;
        int members = 0, groups = 0;
        bool operator==(const Saved &) const = default;
    };
    const auto saved = [](const QString &document) {
        Saved s;
        ForEachObject(document, [&](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() == otGroup)
                ++s.groups;
            if (o.ObjectType() != otPolyline)
                return;
            const IKrtPoints points = o.Poly().Points();
            for (int i = 0; i < points.Count(); ++i)
                s.points.emplace_back(points.Item(i).x(), points.Item(i).y());
            if (const IKrtObject g = map.GetObject(o.hGroup()); g && g.ObjectType() == otGroup)
                s.members = g.Group().Objects().Count();
        });
        return s;
    };
    const Saved before = saved(file);
    ASSERT_EQ(before.points.size(), 2u) << "one line of two points left";
    ASSERT_EQ(before.members, 1) << "the group kept its last line";

    const ReadOut alone = chooseAlone(200);
    const std::vector<QRect> length = alone.Edits("edtLineLength");
    ASSERT_EQ(length.size(), 1u);
    TypeInto(length[0].center(), "12");
    ClickButton("Set exact line details");
    ExpectUndo("Length Change");
    SaveDocument(file);
    const Saved after = saved(file);
    ASSERT_EQ(after.points.size(), 2u);
    const QPoint d = after.points[1] - after.points[0];
    EXPECT_NEAR(std::hypot(d.x(), d.y()), 1200.0, 1.0) << "12 m in centimetres";
    EXPECT_EQ(after.members, 1) << "the rebuilt line left its group";
    EXPECT_EQ(after.groups, before.groups) << "a group lost or added";

    ChooseMenu("Edit", "Undo Length Change");
    ExpectUndo("Delete");
    SaveDocument(file);
    EXPECT_EQ(saved(file), before);
    Screenshot("last-group-member-updated-and-undone");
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

// A polygon whose last point repeats its first, alone in a group that is
// alone in another, beside two equal lines: the cleaner rebuilds the
// polygon in its own group and removes one line, all in one "Map Clean"
// step that Undo takes back whole.
TEST_F(MeasuringTools, TheMapCleanerKeepsARebuiltPolygonInItsNestedGroupAndUndoTakesTheRunBack)
{
    const QString file = MakeDocument("grouped.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{0, 0}, {50000, 0}, {50000, 30000}, {0, 30000}}, true);
        const IKrtObject closing =
            AddFigure(map, layer, {{10000, 10000}, {20000, 10000}, {20000, 20000}, {10000, 10000}}, true);
        const IKrtObject inner = map.NewGroup();
        map.AddToGroup(closing, inner);
        const IKrtObject outer = map.NewGroup();
        map.AddToGroup(inner, outer);
        AddFigure(map, layer, {{30000, 5000}, {45000, 25000}}, false);
        AddFigure(map, layer, {{30000, 5000}, {45000, 25000}}, false);
    });
    // Each saved polygon's points with the member counts of its group and
    // of the group around that (0 for none).
    struct Figure {
        std::vector<QPoint> points;
        int group = 0, around = 0;
        bool operator==(const Figure &) const = default;
    };
    const auto figures = [](const QString &document) {
        std::vector<Figure> found;
        ForEachObject(document, [&](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolygon)
                return;
            Figure f;
            const IKrtPoints points = o.Poly().Points();
            for (int32_t i = 0; i < points.Count(); ++i)
                f.points.emplace_back(points.Item(i).x(), points.Item(i).y());
            const IKrtObject g = map.GetObject(o.hGroup());
            if (g && g.ObjectType() == otGroup) {
                f.group = g.Group().Objects().Count();
                const IKrtObject a = map.GetObject(g.hGroup());
                if (a && a.ObjectType() == otGroup)
                    f.around = a.Group().Objects().Count();
            }
            found.push_back(f);
        });
        std::sort(found.begin(), found.end(),
                  [](const Figure &a, const Figure &b) { return a.points.size() < b.points.size(); });
        return found;
    };
    const Document before = ReadDocument(file);
    const std::vector<Figure> grouped = figures(file);
    ASSERT_EQ(grouped.size(), 2u);
    ASSERT_EQ(grouped[1].group, 1) << "the faulty polygon alone in its group";
    ASSERT_EQ(grouped[1].around, 1) << "that group alone in another";

    Start({file});
    DialogsExpected = true;
    ChooseMenu("Tools", "Map Cleaner");
    WaitForDialog("1 error fixed; 1 duplicate object removed");
    AnswerDialog("Close");
    WaitFor("the cleaner closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Map Clean");
    SaveDocument(file);
    const Document cleaned = ReadDocument(file);
    EXPECT_EQ(cleaned.Count(otPolyline), 1) << "one of the two equal lines";
    const std::vector<Figure> rebuilt = figures(file);
    ASSERT_EQ(rebuilt.size(), 2u);
    const Figure expected{{{20000, 10000}, {20000, 20000}, {10000, 10000}}, 1, 1};
    EXPECT_EQ(rebuilt[0], expected) << "rebuilt without its repeated point, in its own group";

    ChooseMenu("Edit", "Undo Map Clean");
    ExpectRedo("Map Clean");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), before) << "every object as it was";
    EXPECT_EQ(figures(file), grouped) << "and every group";
}

} // namespace
