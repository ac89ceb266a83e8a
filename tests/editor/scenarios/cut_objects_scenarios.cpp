// Cut object as a person uses it: lines selected with a box and cut from
// the Draw menu; the saved document shows what the cut kept.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

class CutObjects : public VelkastScenario {
protected:
    // Gives a map being made BlankDocument's layer with a small square at
    // two corners of the view, (0, 0)-(10000, 10000) and (240000,
    // 220000)-(250000, 230000), which set the view and stay out of a box
    // over its middle; returns the layer.
    static IKrtObject AddRoadsLayerWithCornerSquares(TPMap &map)
    {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true);
        AddFigure(map, roads, {{240000, 220000}, {250000, 220000}, {250000, 230000}, {240000, 230000}}, true);
        return roads;
    }
    // A map with the corner squares, a group inside a group holding two
    // squares side by side in the middle, and a line across both squares.
    QString NestedGroupDocument(const char *name)
    {
        return MakeDocument(name, [](TPMap &map) {
            const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
            const IKrtObject left = AddFigure(
                map, roads, {{105000, 105000}, {115000, 105000}, {115000, 115000}, {105000, 115000}}, true);
            const IKrtObject right = AddFigure(
                map, roads, {{125000, 105000}, {135000, 105000}, {135000, 115000}, {125000, 115000}}, true);
            AddFigure(map, roads, {{100000, 110000}, {140000, 110000}}, false);
            const IKrtObject inner = map.NewGroup();
            map.AddToGroup(left, inner);
            map.AddToGroup(right, inner);
            const IKrtObject outer = map.NewGroup();
            outer.Group().Objects().Add(inner.Group());
        });
    }
    // The groups of the saved document (the layers' root group among them)
    // and how many hold nothing, and the number of polygons.
    static int Groups(const QString &saved, int *empty, int *polygons)
    {
        int found = 0;
        *empty = *polygons = 0;
        ForEachObject(saved, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otPolygon)
                ++*polygons;
            if (o.ObjectType() != otGroup)
                return;
            ++found;
            if (o.Group().Objects().Count() == 0)
                ++*empty;
        });
        return found;
    }
    // Opens the document, selects what a box over the middle half of the
    // map holds (count objects, as the status bar tells: what), cuts them
    // with Cut object and saves the document.
    void CutTheMiddleAndSave(const QString &file, const char *what, int count)
    {
        Start({file});
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
        const QString selected = QString("(%1)").arg(count);
        WaitFor(what, [&](const ReadOut &r) { return r.Status(1).endsWith(selected); });
        ChooseMenu("Draw", "Cut object");
        ExpectUndo("Cut Objects");
        SaveDocument(file);
    }
    // The document's polylines as the engine reads them, one "x,y,z ..."
    // line each (sorted), after giving each point the height x / 100 when
    // asked: the control's automation knows no heights.
    std::vector<std::string> LineHeights(const QString &file, bool give = false)
    {
        QStringList arguments{file};
        if (give)
            arguments << "give";
        const QString printed = RunEngineTool(LINE_HEIGHTS_PROGRAM, arguments);
        std::vector<std::string> lines;
        for (const QString &line : printed.split('\n', Qt::SkipEmptyParts))
            lines.push_back(line.toStdString());
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The primary identifiers of the saved document's polylines, and how
    // many polylines it holds.
    static std::vector<std::string> PolylineIdentifiers(const QString &file, int *polylines)
    {
        std::vector<std::string> ids;
        *polylines = 0;
        ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() != otPolyline)
                return;
            ++*polylines;
            if (!o.PrimaryID().empty())
                ids.push_back(o.PrimaryID());
        });
        return ids;
    }
    // A layer "Hidden" made the active one, hidden and locked.
    static void AddHiddenLockedActiveLayer(TPMap &map)
    {
        const IKrtObject hidden = map.NewLayer("Hidden", 101);
        map.SetActiveLayer(hidden);
        const IKrtLayer look = hidden.Layer();
        look.PutVisible(false);
        look.PutSelectable(false);
        hidden.PutLayer(look);
    }
    // How many polygons the saved document holds, and how many of them
    // cover the point (x, y) as the map fills them (even-odd): "<n>
    // polygons, <m> over the <where>".
    static std::string PolygonsOver(const QString &file, double x, double y, const std::string &where)
    {
        int count = 0, over = 0;
        ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() != otPolygon)
                return;
            ++count;
            const IKrtPoints points = o.Poly().Points();
            std::vector<QPoint> ring;
            for (int32_t i = 0; i < points.Count(); ++i) {
                const IKrtPoint q = points.Item(i);
                ring.emplace_back(q.x(), q.y());
            }
            bool inside = false;
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const QPoint &a = ring[j], &b = ring[i];
                if ((a.y() > y) != (b.y() > y) &&
                    x < a.x() + (y - a.y()) * (double(b.x()) - a.x()) / (double(b.y()) - a.y()))
                    inside = !inside;
            }
            over += inside;
        });
        return std::to_string(count) + " polygons, " + std::to_string(over) + " over the " + where;
    }
    // Where map points show on the screen, fixed by the two small squares
    // at the corners, (0, 0)-(10000, 10000) and (240000, 220000)-(250000,
    // 230000), once the opened document shows them.
    std::function<QPoint(double, double)> MapPointsByCornerSquares()
    {
        const QRect map = Current().Map();
        QRect low, high;
        WaitForScreen("opened", "the corner squares", [&](const QImage &shot) {
            low =
                BoundsOf(shot, kLine, QRect(map.left(), map.center().y(), map.width() / 4, map.height() / 2));
            high = BoundsOf(
                shot, kLine,
                QRect(map.left() + map.width() * 3 / 4, map.top(), map.width() / 4, map.height() / 4));
            return low.width() > 2 && high.width() > 2;
        });
        return [low, high](double x, double y) {
            return QPoint(
                int(std::lround(low.left() + 1 + x * (high.right() - 1 - low.left() - 1) / 250000.0)),
                int(std::lround(low.bottom() - 1 - y * (low.bottom() - 1 - high.top() - 1) / 230000.0)));
        };
    }
    // That layer's visible, selectable and active states, as a map holds them.
    static std::string HiddenLayerStates(TPMap &map)
    {
        const IKrtObject layer = map.GetLayerByName("Hidden");
        return std::string(layer.Layer().Visible() ? "visible" : "hidden") +
               (layer.Layer().Selectable() ? " selectable" : " locked") +
               (map.GetActiveLayer().Layer().Name() == "Hidden" ? " active" : " not active");
    }
};

TEST_F(CutObjects, ALineThatNoOtherLineCrossesKeepsItsIdentifier)
{
    // Two crossing lines and one apart with an identifier in the middle of
    // the view; two polygons at the edges set the view and stay out of the
    // box.
    const QString file = MakeDocument("cut.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{100000, 110000}, {130000, 110000}}, false);
        AddFigure(map, roads, {{115000, 100000}, {115000, 120000}}, false);
        const IKrtObject apart = AddFigure(map, roads, {{140000, 105000}, {145000, 125000}}, false);
        apart.SetPrimaryIDEx("APART", false);
    });
    int polylines = 0;
    ASSERT_EQ(PolylineIdentifiers(file, &polylines), std::vector<std::string>{"APART"});
    ASSERT_EQ(polylines, 3);

    CutTheMiddleAndSave(file, "the three lines selected", 3);
    // The crossing lines are four pieces; the line apart is still the
    // object it was, identifier and all.
    EXPECT_EQ(PolylineIdentifiers(file, &polylines), std::vector<std::string>{"APART"});
    EXPECT_EQ(polylines, 5);
    Screenshot("cut");
}

// The lines cut while the active layer is another one, hidden and locked:
// the pieces go into the lines' layer, and the active layer is active
// again afterwards as it was, still hidden and locked.
TEST_F(CutObjects, AHiddenActiveLayerStaysHiddenAcrossACut)
{
    const QString file = MakeDocument("hidden.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{100000, 110000}, {130000, 110000}}, false);
        AddFigure(map, roads, {{115000, 100000}, {115000, 120000}}, false);
        AddHiddenLockedActiveLayer(map);
    });
    // The hidden layer's visible, selectable and active states as saved.
    const auto hiddenLayer = [](const QString &saved) {
        std::string states;
        ForEachObject(saved, [&](TPMap &map, const IKrtObject &) { states = HiddenLayerStates(map); });
        return states;
    };
    ASSERT_EQ(hiddenLayer(file), "hidden locked active");

    CutTheMiddleAndSave(file, "the two lines selected", 2);
    int polylines = 0;
    PolylineIdentifiers(file, &polylines);
    EXPECT_EQ(polylines, 4);
    EXPECT_EQ(hiddenLayer(file), "hidden locked active");
}

// The node cut of a polygon that has too few distinct points: the polygon
// doctor asks whether to delete it. The cut works on a copy, so Yes lets
// the copy go and the polygon stays; the map is as it was, and closing asks
// nothing (the document's bytes untouched).
TEST_F(CutObjects, APolygonTooThinToCutIsAskedAboutAndTheMapStaysUnchanged)
{
    const QString file = MakeDocument("doctor.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{60000, 170000}, {190000, 170000}}, false);
        // A polygon that runs out and back along one line.
        AddFigure(map, roads, {{125000, 30000}, {125000, 90000}, {125000, 30000}}, true);
    });
    const QByteArray before = FileBytes(file);
    Start({file});
    const QRect map = Current().Map();
    // Away from the squares in the corners.
    const QRect upper(map.left() + map.width() / 6, map.top() + map.height() / 6, map.width() * 2 / 3,
                      map.height() / 3);
    const QRect lower(map.left() + map.width() / 3, map.top() + map.height() / 2, map.width() / 3,
                      map.height() / 2 - 20);
    QRect line, thin;
    WaitForScreen("opened", "the line and the thin polygon", [&](const QImage &shot) {
        line = BoundsOf(shot, kLine, upper);
        thin = BoundsOf(shot, kLine, lower);
        return line.width() > 100 && thin.height() > 40;
    });
    // The line alone chosen with a box; one line makes Cut object the tool
    // that cuts what is clicked next.
    Drag(line.topLeft() - QPoint(15, 15), line.bottomRight() + QPoint(15, 15));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Draw", "Cut object");
    DialogsExpected = true;
    // The question opens while the click is handled: its release may go to
    // the question, so the wait is for the question alone.
    ClickOpeningDialog(QPoint(thin.center().x(), thin.bottom() - 1), 1,
                       "It is not possible to shrink it to correct");
    AnswerDialog("Yes");
    WaitFor("the question answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a map that did not change";
    EXPECT_EQ(FileBytes(file), before);
}

TEST_F(CutObjects, ALineAcrossASquareCutsItInTwoAndIsCutInThree)
{
    // A square in the middle of the view and a line across it from left to
    // right; two polygons at the edges set the view and stay out of the box.
    const QString file = MakeDocument("cut-square.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{110000, 100000}, {130000, 100000}, {130000, 120000}, {110000, 120000}}, true);
        AddFigure(map, roads, {{100000, 112000}, {140000, 112000}}, false);
    });
    // The areas of the polygons, smallest first (in square kilometres: the
    // square's side is 2), and the number of polylines.
    auto areas = [](const QString &saved, int *polylines) {
        std::vector<double> found;
        *polylines = 0;
        ForEachObject(saved, [&](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otPolyline)
                ++*polylines;
            else if (o.ObjectType() == otPolygon)
                found.push_back(o.Area());
        });
        std::sort(found.begin(), found.end());
        return found;
    };
    auto expectAreas = [](const std::vector<double> &found, const std::vector<double> &expected) {
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); i++)
            EXPECT_NEAR(found[i], expected[i], 1e-9) << i;
    };
    int polylines = 0;
    expectAreas(areas(file, &polylines), {1, 1, 4});
    ASSERT_EQ(polylines, 1);

    CutTheMiddleAndSave(file, "the square and the line selected", 2);
    // The square is the part below the line and the part above it; the line
    // is the part left of the square, the part inside and the part right.
    expectAreas(areas(file, &polylines), {1, 1, 1.6, 2.4});
    EXPECT_EQ(polylines, 3);
}

// The same square cut by a line that crosses itself inside it and ends
// inside it: the loose ends divide nothing, the rest cuts the square into
// pieces that cover it whole (the cut used to lose most of the square).
TEST_F(CutObjects, ALineCrossingItselfAndEndingInsideASquareLosesNothingOfIt)
{
    const QString file = MakeDocument("cut-tangle.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{110000, 100000}, {130000, 100000}, {130000, 120000}, {110000, 120000}}, true);
        AddFigure(map, roads,
                  {{128100, 104400}, {112000, 115640}, {132640, 116580}, {115360, 122120}, {120040, 107200}},
                  false);
    });
    CutTheMiddleAndSave(file, "the square and the line selected", 2);
    // The two polygons at the edges (1 each) and the square's pieces
    // (square kilometres: the square's side is 2).
    double total = 0;
    int polygons = 0;
    ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otPolygon) {
            total += o.Area();
            ++polygons;
        }
    });
    EXPECT_GT(polygons, 3) << "the square is cut";
    EXPECT_NEAR(total, 6.0, 1e-6);
}

// A line and a group of two squares inside another group, selected with a
// box and cut: the squares are replaced by their pieces, and the groups
// they leave without members go with them; the saved document holds no
// empty group (one that can be neither selected nor drawn).
TEST_F(CutObjects, CuttingANestedGroupLeavesNoEmptyGroup)
{
    const QString file = NestedGroupDocument("cut-nested.mpd");
    int empty = 0, polygons = 0;
    const int before = Groups(file, &empty, &polygons);
    ASSERT_GE(before, 2);
    ASSERT_EQ(empty, 0);
    ASSERT_EQ(polygons, 4);

    CutTheMiddleAndSave(file, "the group and the line selected", 2);
    // Each square is two pieces beside the two corner polygons; neither
    // group is left, empty or not.
    EXPECT_EQ(Groups(file, &empty, &polygons), before - 2);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(polygons, 6);
}

// The same nested group and line cut, then Undo and Redo: each gives back
// the saved document whole, the squares inside their groups again and then
// the pieces with no group left.
TEST_F(CutObjects, UndoOfANestedGroupsCutGivesBackTheGroupsWhole)
{
    const QString file = NestedGroupDocument("cut-nested-undo.mpd");
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the group and the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    SaveDocument(file);
    const QByteArray before = FileBytes(file);
    int empty = 0, polygons = 0;
    const int groups = Groups(file, &empty, &polygons);
    ASSERT_EQ(polygons, 4);

    ChooseMenu("Draw", "Cut object");
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    const QByteArray with = FileBytes(file);
    ASSERT_EQ(Groups(file, &empty, &polygons), groups - 2);
    ASSERT_EQ(polygons, 6);

    ChooseMenu("Edit", "Undo Cut Objects");
    ExpectRedo("Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(Groups(file, &empty, &polygons), groups);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(polygons, 4);
    EXPECT_EQ(SavedDifference(FileBytes(file), before), "") << "Undo left the document changed";

    ChooseMenu("Edit", "Redo Cut Objects");
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), with), "") << "Redo did not give the cut back whole";
    Quit();
}

// The node cut (Cut object with one line selected, then a click on a
// square's corner) while the active layer is another one, hidden and
// locked: the square is cut in two in its own layer, and the active layer
// comes back active as it was, still hidden and locked, in the saved file.
TEST_F(CutObjects, ANodeCutLeavesAHiddenLockedActiveLayerAsItWas)
{
    const QString file = MakeDocument("node-cut-hidden.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{100000, 90000}, {140000, 90000}, {140000, 130000}, {100000, 130000}}, true);
        AddFigure(map, roads, {{120000, 60000}, {120000, 200000}}, false);
        AddHiddenLockedActiveLayer(map);
    });
    // The hidden layer's states and the number of polygons, as saved.
    const auto saved = [](const QString &document) {
        std::string states;
        int polygons = 0;
        ForEachObject(document, [&](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() == otPolygon)
                ++polygons;
            states = HiddenLayerStates(map);
        });
        return states + ", " + std::to_string(polygons) + " polygons";
    };
    ASSERT_EQ(saved(file), "hidden locked active, 3 polygons");

    Start({file});
    const QRect map = Current().Map();
    // The line alone above the square; the square's left half beside it.
    const QRect above(map.left() + map.width() * 3 / 10, map.top() + 5, map.width() * 4 / 10,
                      map.height() * 35 / 100);
    QRect line, below, square;
    WaitForScreen("opened", "the line and the square", [&](const QImage &shot) {
        line = BoundsOf(shot, kLine, above);
        if (line.width() < 2 || line.width() > 8 || line.height() < 20)
            return false;
        const int x = map.left() + map.width() * 3 / 10;
        square = BoundsOf(shot, kLine,
                          QRect(x, map.top() + map.height() * 3 / 10, line.left() - 6 - x, map.height() / 2));
        if (square.width() < 20 || square.height() < 40)
            return false;
        // The line's lower end, below the square.
        below =
            BoundsOf(shot, kLine,
                     QRect(x, square.bottom() + 6, map.width() * 4 / 10, map.bottom() - square.bottom() - 8));
        return below.height() > 10;
    });
    // A box round the whole line holds the square only in part: the line
    // alone is chosen.
    Drag(line.topLeft() - QPoint(15, 15), QPoint(line.right() + 15, below.bottom() + 15));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Draw", "Cut object");
    // The square's upper left corner, in the middle of its 3-pixel outline.
    Click(square.topLeft() + QPoint(1, 1));
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    EXPECT_EQ(saved(file), "hidden locked active, 4 polygons");
    Screenshot("node-cut");
}

// A pentagram drawn as one polygon crossing itself: the map fills its five
// arms and leaves the middle, which its outline encloses twice, empty. The
// node cut by a line across it cuts the two arms the line runs through;
// the middle becomes no polygon of its own.
TEST_F(CutObjects, ANodeCutOfAPolygonCrossingItselfGivesTheArmsItFills)
{
    const QString file = MakeDocument("node-cut-pentagram.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads,
                  {{120000, 160000}, {96480, 87640}, {158040, 132360}, {81960, 132360}, {143520, 87640}},
                  true);
        AddFigure(map, roads, {{60000, 120000}, {180000, 120000}}, false);
    });
    // How many polygons the document holds, and how many cover the
    // pentagram's middle.
    const auto saved = [](const QString &document) {
        return PolygonsOver(document, 120000, 120000, "middle");
    };
    ASSERT_EQ(saved(file), "3 polygons, 0 over the middle");

    Start({file});
    const auto at = MapPointsByCornerSquares();
    // A box round the line holds the pentagram only in part: the line alone
    // is chosen.
    Drag(at(50000, 128000), at(190000, 112000));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Draw", "Cut object");
    // The pentagram's top corner, in its outline.
    Click(at(120000, 160000) + QPoint(0, 1));
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    // Five arms, the two the line runs through cut in two, besides the
    // squares at the corners.
    EXPECT_EQ(saved(file), "9 polygons, 0 over the middle");
    Screenshot("node-cut-pentagram");
}

// A square with a hole joined to its left edge by a bridge, and a line down
// across the bridge: the node cut parts the strip left of the line from the
// rest, which keeps the hole. The bridge parts nothing, so the strip is one
// piece, and no piece covers the hole.
TEST_F(CutObjects, ANodeCutAcrossAHolesBridgeGivesOnePieceEachSide)
{
    const QString file = MakeDocument("node-cut-bridge.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads,
                  {{100000, 90000},
                   {140000, 90000},
                   {140000, 130000},
                   {100000, 130000},
                   {100000, 112000},
                   {110000, 112000},
                   {110000, 120000},
                   {130000, 120000},
                   {130000, 105000},
                   {110000, 105000},
                   {110000, 112000},
                   {100000, 112000}},
                  true);
        AddFigure(map, roads, {{105000, 60000}, {105000, 200000}}, false);
    });
    // How many polygons the document holds, and how many cover the hole.
    const auto saved = [](const QString &document) { return PolygonsOver(document, 120000, 113000, "hole"); };
    ASSERT_EQ(saved(file), "3 polygons, 0 over the hole");

    Start({file});
    const auto at = MapPointsByCornerSquares();
    // A box round the line holds the square only in part: the line alone
    // is chosen.
    Drag(at(102500, 205000), at(107500, 55000));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Draw", "Cut object");
    // The square's upper right corner, in its outline.
    Click(at(140000, 130000) + QPoint(-1, 1));
    ExpectUndo("Cut Objects");
    SaveDocument(file);
    // The strip left of the line and the rest round the hole, besides the
    // squares at the corners.
    EXPECT_EQ(saved(file), "4 polygons, 0 over the hole");
    Screenshot("node-cut-bridge");
}

// Two crossing lines with heights (a document made elsewhere; the editor
// keeps heights it reads): cut by each other, each piece keeps the heights
// of its vertices, and the crossing point takes the height of its place.
TEST_F(CutObjects, LinesWithHeightsKeepThemInTheirPieces)
{
    const QString file = MakeDocument("heights.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
        AddFigure(map, roads, {{100000, 110000}, {130000, 110000}}, false);
        AddFigure(map, roads, {{115000, 100000}, {120000, 120000}}, false);
    });
    ASSERT_EQ(LineHeights(file, true), (std::vector<std::string>{"100000,110000,1000 130000,110000,1300",
                                                                 "115000,100000,1150 120000,120000,1200"}));

    CutTheMiddleAndSave(file, "the two lines selected", 2);
    // The lines cross at (117500, 110000), which lies 1175 high on both
    // (the heights rise with x alike on both lines).
    EXPECT_EQ(LineHeights(file), (std::vector<std::string>{"100000,110000,1000 117500,110000,1175",
                                                           "115000,100000,1150 117500,110000,1175",
                                                           "117500,110000,1175 120000,120000,1200",
                                                           "117500,110000,1175 130000,110000,1300"}));
}

// Cut object over what nothing separates (lines that no line crosses, a
// square with a line along its bottom edge) changes nothing, and a cut just
// undone can still be redone afterwards.
TEST_F(CutObjects, WhatNothingSeparatesKeepsTheCutToRedo)
{
    struct Figure {
        std::vector<QPoint> points;
        bool closed;
    };
    struct Case {
        const char *what;
        std::vector<Figure> untouched; // high in the middle
        int polylines;                 // after the crossing lines' cut is redone
    };
    const Case cases[] = {
        {"the lines apart",
         {{{{100000, 150000}, {130000, 150000}}, false}, {{{100000, 160000}, {130000, 170000}}, false}},
         6},
        {"the square and the line along its bottom",
         {{{{100000, 140000}, {130000, 140000}, {130000, 170000}, {100000, 170000}}, true},
          {{{100000, 140000}, {130000, 140000}}, false}},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = MakeDocument("redo.mpd", [&](TPMap &map) {
            const IKrtObject roads = AddRoadsLayerWithCornerSquares(map);
            // Two crossing lines low in the middle.
            AddFigure(map, roads, {{100000, 80000}, {130000, 80000}}, false);
            AddFigure(map, roads, {{115000, 70000}, {115000, 95000}}, false);
            for (const Figure &f : c.untouched)
                AddFigure(map, roads, f.points, f.closed);
        });
        Start({file});
        const QRect map = Current().Map();
        const auto selectWith = [&](double top, double bottom, const char *what) {
            Drag(QPoint(map.left() + map.width() / 4, map.top() + int(map.height() * top)),
                 QPoint(map.right() - map.width() / 4, map.top() + int(map.height() * bottom)));
            WaitFor(what, [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
        };
        // The view shows y 0 to 230000 from the bottom up: the crossing
        // lines lie in its lower half, the others in its upper third.
        selectWith(0.5, 0.8, "the crossing lines selected");
        ChooseMenu("Draw", "Cut object");
        ExpectUndo("Cut Objects");
        ChooseMenu("Edit", "Undo Cut Objects");
        ExpectRedo("Cut Objects");
        selectWith(0.2, 0.4, c.what);
        ChooseMenu("Draw", "Cut object");
        ExpectRedo("Cut Objects");
        // The cut redone: the crossing lines are four pieces beside the
        // figures above, which are as they were.
        ChooseMenu("Edit", "Redo Cut Objects");
        ExpectUndo("Cut Objects");
        SaveDocument(file);
        int polylines = 0;
        PolylineIdentifiers(file, &polylines);
        EXPECT_EQ(polylines, c.polylines);
        Quit();
    }
}

} // namespace
