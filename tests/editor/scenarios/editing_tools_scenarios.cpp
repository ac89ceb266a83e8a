// The editing tools as a person uses them: the selection slid and turned
// by moving the pointer with Shift held, then turned by an angle typed into
// the Transformation dialog reached by the keyboard alone, the page centred
// on the view, lines mirrored to the east, the map cut to a stencil, and
// texts written on the Text tab, placed by a click and moved to typed
// coordinates, and three texts lined up on one easting; lines carried on
// from the line just drawn; a drag about the nail refused at the plane's
// end; the nail's own menu switching what a drag does and deleting the
// nail; the Transformation dialog turning the selection about the nail,
// which keeps the angle typed. Each is checked in the saved document, most
// are seen drawn in a screenshot.
#include "tests/editor/scenarios/macros_tab.h"
#include "tests/editor/scenarios/scenario.h"
#include "tests/support/map_groups.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <QProcess>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Whether a message box on the screen holds the words; with `active`, also
// that it is the active window, so that a key goes to it.
bool MessageShown(const ReadOut &r, const QString &words, bool active = false)
{
    if (active && r.Line("active").value(0) != "QMessageBox")
        return false;
    for (const ReadOut::Dialog &d : r.Dialogs())
        if (d.exposed && d.className == "QMessageBox" && d.text.contains(words))
            return true;
    return false;
}

class EditingTools : public VelkastScenario {
protected:
    // The Text tab opened, the text typed into its content box and "Add
    // Text to Map ..." pressed: the Add button down, waiting for its click.
    // The Add button's place on the screen.
    QRect ArmAddText(const QString &text)
    {
        ClickButton("Add or modify text labels");
        const ReadOut tab = WaitFor(
            "the Text tab", [](const ReadOut &r) { return r.Button("Create new text item").has_value(); });
        // The content box fills the top of the tab, right-aligned with the
        // Add button; the position edits lie below it
        // (editor/tools/text_tools.cpp).
        const QRect add = tab.Button("Create new text item")->rect;
        Click(QPoint(add.right() - 20, add.top() - 140));
        Type(text);
        ClickButton("Create new text item");
        WaitFor("the Add button down",
                [](const ReadOut &r) { return r.Button("Create new text item")->checked; });
        return add;
    }

    // Moves the pointer through the points with Shift held, then once more
    // without it, which ends the drag.
    void ShiftDrag(const std::vector<QPoint> &points)
    {
        MoveTo(points.front() + QPoint(0, 3));
        HoldShift();
        for (const QPoint &p : points)
            MoveTo(p);
        LetShiftGo();
        MoveTo(points.back() + QPoint(4, 4));
    }
    // A square ten units wide in a document of its own, and the document's
    // saved bytes; unless they are empty, the editor started on it with the
    // square selected by a frame round the whole view.
    struct SavedDocument {
        QString file;
        QByteArray saved;
    };
    SavedDocument SmallSquareSelected(const QString &name)
    {
        const QString file = MakeDocument(name, [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{1000, 1000}, {1010, 1000}, {1010, 1010}, {1000, 1010}}, true);
        });
        const SavedDocument document{file, FileBytes(file)};
        if (document.saved.isEmpty())
            return document;
        Start({file});
        const QRect map = Current().Map();
        Drag(map.topLeft() + QPoint(5, 5), map.bottomRight() - QPoint(5, 5));
        WaitFor("the square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        return document;
    }

    static QRect Bounds(const DocumentObject &o)
    {
        QRect r;
        for (const QPoint &p : o.points)
            r |= QRect(p, QSize(1, 1));
        return r;
    }
    static std::vector<DocumentObject> OfType(const Document &d, int type)
    {
        std::vector<DocumentObject> found;
        std::copy_if(d.objects.begin(), d.objects.end(), std::back_inserter(found),
                     [type](const DocumentObject &o) { return o.type == type; });
        return found;
    }
    // The contents of the texts of a saved document.
    static std::vector<std::string> TextsIn(const QString &file)
    {
        std::vector<std::string> texts;
        ForEachObject(file, [&texts](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otText && !o.Text().IsDerivedFromID())
                texts.push_back(o.Text().Text());
        });
        return texts;
    }
    // The eastings 1000, 1500 and 900 m of three texts, as anchors.
    static std::vector<QPoint> TextAnchors() { return {{100000, 120000}, {150000, 110000}, {90000, 100000}}; }
    // Three texts at TextAnchors on the roads layer, between two polygons
    // that set the view, then what `more` makes of them.
    QString TextsDocument(const QString &name,
                          const std::function<void(TPMap &, const std::vector<IKrtObject> &)> &more = {})
    {
        return MakeDocument(name, [&more](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
            AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}},
                      true);
            std::vector<IKrtObject> texts;
            for (const QPoint &a : TextAnchors()) {
                const IKrtText t = IKrtText::New();
                t.PutText("Label " + std::to_string(a.x() / 100));
                const IKrtPoint p = IKrtPoint::New();
                p.Putx(a.x());
                p.Puty(a.y());
                t.PutPosition(p);
                t.PutFont(IStdFont::Of("Arial", 10));
                t.PutSize(10);
                t.PutHorizontalAlignment(0);
                texts.push_back(map.AddText(t, layer));
            }
            if (more)
                more(map, texts);
        });
    }
    // The document opened, a box around the middle of the view (the three
    // texts and neither polygon) chosen until the status counts `chosen`,
    // and Office > Justify Text: one "Text Move" step that puts every text
    // on the westernmost easting at its own northing, as saved.
    void JustifyTheMiddleBox(const QString &file, const QString &chosen)
    {
        Start({file});
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
        WaitFor("the texts chosen", [&chosen](const ReadOut &r) { return r.Status(1).endsWith(chosen); });
        Screenshot("selected");
        Key("Pause");
        WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
        ChooseMenu("Office", "Justify Text");
        ExpectUndo("Text Move");
        SaveDocument(file);
        const std::vector<QPoint> anchors = TextAnchors();
        const std::vector<QPoint> lined = TextPositions(file);
        ASSERT_EQ(lined.size(), anchors.size());
        for (size_t i = 0; i < lined.size(); ++i) {
            EXPECT_EQ(lined[i].x(), 90000) << "text " << i << " on the westernmost easting";
            EXPECT_EQ(lined[i].y(), anchors[i].y()) << "text " << i << " keeps its northing";
        }
        Screenshot("justified");
    }
    // The anchor points of the texts of a saved document, in collection
    // order.
    static std::vector<QPoint> TextPositions(const QString &file)
    {
        std::vector<QPoint> positions;
        ForEachObject(file, [&positions](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otText && !o.Text().IsDerivedFromID()) {
                const IKrtPoint p = o.Text().Position();
                positions.emplace_back(p.x(), p.y());
            }
        });
        return positions;
    }
    // The document saved; the bounds of its one polygon as saved.
    QRect SavedPolygonBounds(const QString &file)
    {
        SaveDocument(file);
        const std::vector<DocumentObject> polygons = OfType(ReadDocument(file), otPolygon);
        EXPECT_EQ(polygons.size(), 1u);
        return polygons.empty() ? QRect() : Bounds(polygons[0]);
    }
    // Return on the Transformation dialog, which closes it.
    void ReturnClosesTheTransformation()
    {
        Key("Return");
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }
    // Opens the Transformation dialog from the Transform tab; OK has the
    // focus, and nine Tabs reach the angle field.
    void TabToTheTransformationAngle()
    {
        OpenTransformationDialog();
        WaitFor("OK with the keyboard",
                [](const ReadOut &r) { return r.Line("focus").value(0) == "QPushButton"; });
        for (int tabs = 0; tabs < 9; ++tabs)
            Key("Tab");
        WaitFor("the angle with the keyboard", [](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == "0";
        });
    }
    // A rectangle twice as wide as it is high drawn on the map, which
    // leaves it selected; its bounds as saved.
    QRect DrawWideRectangle(const QString &file)
    {
        DrawFigure("Draw a polygon",
                   {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 300), MapPoint(200, 300)});
        return SavedPolygonBounds(file);
    }
    // The wide rectangle drawn in the document started with, chosen, and
    // the Move Object tool taken; its saved bounds.
    QRect WideRectangleToMove(const QString &file)
    {
        Start({file});
        const QRect start = DrawWideRectangle(file);
        Key("Escape");
        Click(MapPoint(300, 250));
        WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        ChooseTool("Move Object");
        return start;
    }
    // A move's drag released with X still held, then X let go: the saved
    // bounds of the rectangle moved in one step.
    QRect MoveEndedWithX(const QString &file)
    {
        Release(1);
        LetKeyGo("x");
        ExpectUndo("Move");
        return SavedPolygonBounds(file);
    }
    // A quarter turn about the centre: width and height exchanged.
    static void ExpectQuarterTurn(const QRect &before, const QRect &after)
    {
        EXPECT_NEAR(after.width(), before.height(), 2) << "width and height exchanged";
        EXPECT_NEAR(after.height(), before.width(), 2);
        EXPECT_NEAR(after.center().x(), before.center().x(), 2) << "about the centre";
        EXPECT_NEAR(after.center().y(), before.center().y(), 2);
    }
    QImage FillShown(const QString &name, const std::function<bool(const QRect &)> &condition)
    {
        const QRect map = Current().Map();
        return WaitForScreen(name, name.toStdString(),
                             [&](const QImage &shot) { return condition(BoundsOf(shot, kFill, map)); });
    }
};

TEST_F(EditingTools, SlidesAndRotatesTheSelectionWithShiftHeld)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect start = DrawWideRectangle(file);
    Key("Escape");
    // The slide is measured from the rectangle shown whole: twice as wide
    // as it is high.
    const QRect shownBefore =
        BoundsOf(FillShown("drawn",
                           [](const QRect &r) {
                               return r.width() > 150 && std::abs(r.width() - 2 * r.height()) <= 8;
                           }),
                 kFill, Current().Map());
    Click(MapPoint(300, 200));
    WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });

    // Slide: 120 pixels to the right, in three moves.
    ChooseMenu("Objects", "Slide object");
    ShiftDrag({MapPoint(300, 250), MapPoint(340, 250), MapPoint(380, 250), MapPoint(420, 250)});
    Key("Escape");
    FillShown("slid", [&](const QRect &r) { return std::abs(r.left() - (shownBefore.left() + 120)) <= 3; });
    ExpectUndo("Slide");
    SaveDocument(file);
    const Document slid = ReadDocument(file);
    ASSERT_EQ(slid.Count(otPolygon), 1) << "the original went, its copy moved";
    const QRect moved = Bounds(OfType(slid, otPolygon)[0]);
    EXPECT_EQ(moved.size(), start.size());
    EXPECT_GT(moved.left(), start.left());
    EXPECT_EQ(moved.top(), start.top()) << "a move along the screen's x only";

    // Rotate: a quarter turn counter-clockwise about the rectangle's centre.
    Click(MapPoint(420, 200));
    WaitFor("the rectangle selected again", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ClickButton("Rotate object (hold down Shift)");
    ShiftDrag({MapPoint(520, 250), MapPoint(500, 180), MapPoint(420, 150)});
    Key("Escape");
    FillShown("rotated", [](const QRect &r) { return r.height() > r.width() * 3 / 2; });
    ExpectUndo("Rotate");
    ExpectQuarterTurn(moved, SavedPolygonBounds(file));
}

// A group inside a selected group slid with the mouse: the polygon it holds
// moves with the rest and comes back in a group inside the outer one,
// where the drag used to delete it with the originals and never make it
// again.
TEST_F(EditingTools, SlidingAGroupMovesTheGroupInsideItWithItsPolygon)
{
    const QString file = MakeDocument("nested-slide.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject square =
            AddFigure(map, layer, {{1000, 1000}, {1006, 1000}, {1006, 1006}, {1000, 1006}}, true);
        const IKrtObject line = AddFigure(map, layer, {{1000, 1008}, {1010, 1008}}, false);
        const IKrtObject inner = AddNamedGroup(map, "Inner", {square});
        AddNamedGroup(map, "Outer", {line, inner});
    });
    // The polygons' leftmost x and, for each, the names of its group and of
    // the group around that, as saved.
    struct Saved {
        std::vector<int> left;
        std::vector<std::pair<std::string, std::string>> groups;
    };
    const auto saved = [](const QString &document) {
        Saved s;
        ForEachObject(document, [&s](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolygon)
                return;
            int left = INT32_MAX;
            const IKrtPoints points = o.Poly().Points();
            for (int i = 0; i < points.Count(); ++i)
                left = std::min(left, points.Item(i).x());
            s.left.push_back(left);
            const IKrtObject group = map.GetObject(o.hGroup());
            const IKrtObject around = group ? map.GetObject(group.hGroup()) : IKrtObject();
            s.groups.emplace_back(group ? group.Group().Name() : "", around ? around.Group().Name() : "");
        });
        return s;
    };
    const Saved before = saved(file);
    ASSERT_EQ(before.left, std::vector<int>{1000});
    ASSERT_EQ(before.groups[0], std::make_pair(std::string("Inner"), std::string("Outer")));
    Start({file});
    const QRect map = Current().Map();
    Drag(map.topLeft() + QPoint(5, 5), map.bottomRight() - QPoint(5, 5));
    WaitFor("the outer group selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });

    ChooseMenu("Objects", "Slide object");
    const QPoint middle = map.center();
    ShiftDrag({middle, middle + QPoint(40, 0), middle + QPoint(80, 0)});
    Key("Escape");
    ExpectUndo("Slide");
    SaveDocument(file);
    const Saved after = saved(file);
    ASSERT_EQ(after.left.size(), 1u) << "the polygon of the inner group is kept, once";
    EXPECT_GT(after.left[0], 1000) << "and moved east with the rest";
    EXPECT_EQ(after.groups[0], before.groups[0]) << "in its group, inside the outer one";
}

// A rectangle and a line made a group, that group and a second line made a
// group around it. Clicks on the rectangle choose the outer group, then
// the inner one alone; the inner group slid with the mouse comes back in
// the outer group, and Undo gives the groups back as they were.
TEST_F(EditingTools, AGroupChosenInsideAnotherIsSlidBackIntoIt)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 250), MapPoint(150, 250)});
    DrawFigure("Draw a polyline", {MapPoint(150, 300), MapPoint(300, 300)});
    Drag(MapPoint(100, 100), MapPoint(350, 330));
    WaitFor("the rectangle and the first line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");
    DrawFigure("Draw a polyline", {MapPoint(150, 450), MapPoint(550, 450)});
    Drag(MapPoint(100, 100), MapPoint(600, 500));
    WaitFor("the group and the second line selected",
            [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    ChooseMenu("Objects", "Make Group");
    ExpectUndo("Grouping");
    SaveDocument(file);

    // The saved rectangle's leftmost x, the member counts of its group and
    // of the group around that (0 for none).
    struct Saved {
        int left = INT32_MAX, group = 0, around = 0;
        bool operator==(const Saved &) const = default;
    };
    const auto saved = [](const QString &document) {
        Saved s;
        ForEachObject(document, [&s](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolygon)
                return;
            const IKrtPoints points = o.Poly().Points();
            for (int i = 0; i < points.Count(); ++i)
                s.left = std::min(s.left, points.Item(i).x());
            const IKrtObject g = map.GetObject(o.hGroup());
            if (g && g.ObjectType() == otGroup) {
                s.group = g.Group().Objects().Count();
                const IKrtObject a = map.GetObject(g.hGroup());
                if (a && a.ObjectType() == otGroup)
                    s.around = a.Group().Objects().Count();
            }
        });
        return s;
    };
    const Saved before = saved(file);
    ASSERT_EQ(before.group, 2);
    ASSERT_EQ(before.around, 2);

    Key("Escape");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    // The outer group, then the inner one: clicks far enough apart to make
    // no double click.
    for (const QPoint at : {MapPoint(170, 170), MapPoint(280, 230)}) {
        const int64_t shown = Current().SelectionsShown();
        Click(at);
        WaitFor("a group chosen", [shown](const ReadOut &r) {
            return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)");
        });
    }
    ChooseMenu("Objects", "Slide object");
    ShiftDrag({MapPoint(225, 200), MapPoint(265, 200), MapPoint(305, 200)});
    Key("Escape");
    ExpectUndo("Slide");
    SaveDocument(file);
    const Saved after = saved(file);
    EXPECT_GT(after.left, before.left) << "the rectangle moved east";
    EXPECT_EQ(after.group, 2);
    EXPECT_EQ(after.around, 2) << "the inner group left the outer one";

    ChooseMenu("Edit", "Undo Slide");
    ExpectUndo("Grouping");
    SaveDocument(file);
    EXPECT_EQ(saved(file), before);
    Screenshot("inner-group-slid-and-undone");
}

// X pressed part way through a drag of the Move Object tool holds the
// selection's x where the drag stood then: the rest of the drag moves it
// up or down only.
TEST_F(EditingTools, XPressedDuringAMoveHoldsTheSelectionsX)
{
    const QString file = BlankDocument();
    const QRect start = WideRectangleToMove(file);
    MoveTo(MapPoint(300, 250));
    Press(1);
    MoveTo(MapPoint(320, 250));
    MoveTo(MapPoint(340, 250));
    HoldKey("x");
    for (const QPoint p : {MapPoint(380, 280), MapPoint(420, 310), MapPoint(460, 320)})
        MoveTo(p);
    const QRect moved = MoveEndedWithX(file);
    // The rectangle is 200 pixels wide and 100 high on the screen: 40
    // pixels right (not 160), 70 up or down.
    EXPECT_EQ(moved.size(), start.size());
    EXPECT_NEAR(double(moved.left() - start.left()) / start.width(), 40.0 / 200, 0.02);
    EXPECT_NEAR(std::abs(double(moved.top() - start.top())) / start.height(), 70.0 / 100, 0.04);
}

// X held before the press holds the selection's x from the start, also
// when the press takes the keyboard from the layer list to the map: the
// rectangle moves up or down only.
TEST_F(EditingTools, XHeldAsThePressTakesTheKeysFromTheLayerListHoldsTheSelectionsX)
{
    const QString file = BlankDocument();
    const QRect start = WideRectangleToMove(file);
    const ReadOut r = Current();
    const std::optional<QPoint> row = r.LayerRowAt("Page Outline");
    ASSERT_TRUE(row.has_value()) << r.Text().toStdString();
    Click(*row);
    WaitFor("the layer list has the keys",
            [](const ReadOut &out) { return out.Line("focus").value(0) == "QAbstractScrollArea"; });
    HoldKey("x");
    MoveTo(MapPoint(300, 250));
    Press(1);
    for (const QPoint p : {MapPoint(340, 280), MapPoint(380, 310), MapPoint(420, 320)})
        MoveTo(p);
    const QRect moved = MoveEndedWithX(file);
    EXPECT_EQ(moved.size(), start.size());
    EXPECT_EQ(moved.left(), start.left()) << "moved sideways with X held";
    EXPECT_NEAR(std::abs(double(moved.top() - start.top())) / start.height(), 70.0 / 100, 0.04);
}

// The Transformation dialog ("Advanced ..." on the Transform tab) taken by
// the keyboard alone: OK has the focus when it opens, and Tab walks the
// fields as they are laid out, so the ninth Tab reaches the angle (after
// Cancel, Help, the centre's two fields, the scale switch and its two
// fields, and the rotation switch); 90 typed there and Return turn the
// selected rectangle a quarter about its centre.
TEST_F(EditingTools, TheTransformationDialogTakesAnAngleTypedAfterNineTabs)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect start = DrawWideRectangle(file);

    TabToTheTransformationAngle();
    Type("90");
    WaitFor("the angle typed", [](const ReadOut &r) { return r.FocusText() == "90"; });
    ReturnClosesTheTransformation();
    ExpectUndo("Transformation");
    ExpectQuarterTurn(start, SavedPolygonBounds(file));
}

// A slip typed in the Transformation dialog's angle ("9O") and Return: the
// dialog says the angle is no number and, once the message is answered,
// stays on the field with the slip selected, so 90 typed over it and Return
// turn the rectangle; nothing moved before.
TEST_F(EditingTools, TheTransformationDialogRefusesASlipAndStaysOnTheField)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect start = DrawWideRectangle(file);

    TabToTheTransformationAngle();
    Type("9O");
    WaitFor("the slip typed", [](const ReadOut &r) { return r.FocusText() == "9O"; });
    Key("Return");
    // The message, shown and active, so that the key goes to it.
    WaitFor("the refusal",
            [](const ReadOut &r) { return MessageShown(r, "\"Angle\" is not a number.", true); });
    Key("Return"); // the message's OK
    WaitFor("back on the angle", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == "9O";
    });
    Type("90");
    WaitFor("the angle typed over the slip", [](const ReadOut &r) { return r.FocusText() == "90"; });
    ReturnClosesTheTransformation();
    ExpectUndo("Transformation");
    ExpectQuarterTurn(start, SavedPolygonBounds(file));
}

// A turn too small to move any corner of the selected square once
// rounded to map units (a hundredth of a degree about its centre), typed
// into the Transformation dialog and confirmed: nothing changed, so
// closing does not ask to save and the file keeps its bytes.
TEST_F(EditingTools, ATurnThatMovesNoCornerLeavesTheDocumentAsSaved)
{
    const auto [file, saved] = SmallSquareSelected("small.mpd");
    ASSERT_FALSE(saved.isEmpty());

    TabToTheTransformationAngle();
    Type("0.01");
    WaitFor("the angle typed", [](const ReadOut &r) { return r.FocusText() == "0.01"; });
    ReturnClosesTheTransformation();
    EXPECT_FALSE(Quit()) << "closing asked to save a square that did not move";
    EXPECT_EQ(FileBytes(file), saved);
}

// A scale typed into the Transformation dialog that would carry the
// selected square off the map's coordinates (a billion times its width
// about its centre): OK says so and keeps the dialog, Escape leaves it,
// and nothing changed, so closing does not ask to save and the file keeps
// its bytes.
TEST_F(EditingTools, AScaleThatWouldLeaveTheCoordinatesIsRefusedAndChangesNothing)
{
    const auto [file, saved] = SmallSquareSelected("far.mpd");
    ASSERT_FALSE(saved.isEmpty());

    // Nine Tabs reach the angle; three back reach the scale's x.
    TabToTheTransformationAngle();
    for (int back = 0; back < 3; ++back)
        Key("shift+Tab");
    WaitFor("the scale's x with the keyboard",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == "1"; });
    Type("1000000000");
    WaitFor("the scale typed", [](const ReadOut &r) { return r.FocusText() == "1000000000"; });
    Key("Return");
    WaitFor("the refusal", [](const ReadOut &r) {
        return MessageShown(r, "they would leave the map's coordinate range.", true);
    });
    Key("Return"); // the message's OK
    WaitFor("back in the dialog", [](const ReadOut &r) {
        return r.Dialogs().size() == 1 && r.Line("active").value(0) != "QMessageBox";
    });
    Key("Escape");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a square that did not change";
    EXPECT_EQ(FileBytes(file), saved);
}

// The selection dragged with the Move Object tool while a nail stands on
// the page (placed by the control's nail command, run from a macro), where
// the drag would carry one of the squares off the map's coordinates: the
// refusal is said, no step is added, and the document saved afterwards is
// the one saved before (the nail, saved with it, keeps what it held before
// the press).
class NailDrag : public MacrosTabScenario {
protected:
    // A square from the origin, side units wide, and a far square from low
    // to high on both axes.
    QString TwoSquares(const QString &name, int side, int low, int high)
    {
        return MakeDocument(name, [=](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{0, 0}, {side, 0}, {side, side}, {0, side}}, true);
            AddFigure(map, layer, {{low, low}, {high, low}, {high, high}, {low, high}}, true);
        });
    }
    struct Nailed {
        QRect map;
        QPoint from; // on the far square
        QByteArray saved;
    };
    // The document opened and viewed whole, the control's nail placed in
    // the middle of the view (its nail command, run from a macro), the far
    // square (which fills the top right of the view) selected by a click at
    // the share of the view's width given, and the document saved.
    Nailed NailPlacedAndFarSquareSelected(const QString &file, int acrossPercent)
    {
        Start({file});
        const ReadOut tab = OpenMacrosTab();
        const QString macro = Dir() + "/nail.mac";
        WriteMacro(macro, "ocx(25)\n"); // the control's nail
        LoadAndRunMacro(tab, macro);
        ChooseMenu("View", "View All");
        const QRect map = Current().Map();
        Click(map.center());
        ExpectUndo("Add Nail");
        ClickButton("Deselect tool and objects");
        const QPoint from =
            map.topLeft() + QPoint(map.width() * acrossPercent / 100, map.height() * 20 / 100);
        Click(from);
        WaitFor("the far square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        SaveDocument(file);
        const QByteArray saved = FileBytes(file);
        EXPECT_FALSE(saved.isEmpty());
        return {map, from, saved};
    }
    // The two squares a short way apart, kSquareSide wide.
    static constexpr int kSquareSide = 100000;
    QString NearSquares(const QString &name)
    {
        return TwoSquares(name, kSquareSide, kSquareSide * 3 / 2, kSquareSide * 5 / 2);
    }
    // The nail's menu, opened by the right button on the nail (at the
    // middle of the view) with the map-dragging tool chosen: whether
    // "Rotation Free" and "Scalling Free" are ticked.
    std::pair<bool, bool> OpenNailMenu(const QRect &map, const std::string &when)
    {
        ChooseTool("Drag map within window");
        Click(map.center(), 3);
        const ReadOut r = WaitFor("the nail's menu " + when, [](const ReadOut &r) {
            return r.Item("Rotation Free") && r.Item("Scalling Free") && r.Item("Delete");
        });
        return std::pair{r.Item("Rotation Free")->checked, r.Item("Scalling Free")->checked};
    }
    void PickNailItem(const QString &item)
    {
        ClickItem(item);
        WaitFor("the nail's menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    }
    // The Transformation dialog opened from the Transform tab.
    ReadOut OpenTransformation()
    {
        OpenTransformationDialog();
        return WaitFor("its fields", [](const ReadOut &r) {
            return r.DialogEdit("1005") && r.DialogEdit("1001") && r.DialogEdit("1007");
        });
    }
    // The corners of the square away from the origin, as saved.
    std::vector<QPoint> FarSquareCorners(const QString &file)
    {
        SaveDocument(file);
        for (const DocumentObject &o : ReadDocument(file).objects)
            if (o.type == otPolygon &&
                std::find(o.points.begin(), o.points.end(), QPoint(0, 0)) == o.points.end())
                return o.points;
        return {};
    }
    // Only the nail's step stands, and saved again the document is as it
    // was saved before.
    void ExpectNailAloneAndSavedAsBefore(const QString &file, const QByteArray &saved)
    {
        ExpectUndo("Add Nail");
        SaveDocument(file);
        EXPECT_EQ(SavedDifference(saved, FileBytes(file)), "");
    }
};

TEST_F(NailDrag, ADragRefusedBesideTheNailLeavesTheDocumentAsSaved)
{
    constexpr int kEnd = 2147483647;
    constexpr int kSide = 900000000;
    const QString file = TwoSquares("nail.mpd", kSide, kEnd - kSide, kEnd - 10);
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 74);
    ASSERT_FALSE(saved.isEmpty());

    // Dragged outwards from the nail: turned and scaled about it, the
    // square would pass the end.
    ChooseTool("Move Object");
    DialogsExpected = true;
    Drag(from, from + QPoint(120, -60));
    WaitFor("the refusal",
            [](const ReadOut &r) { return MessageShown(r, "they would leave the map's coordinate range."); });
    Key("Return");
    WaitFor("the message closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectNailAloneAndSavedAsBefore(file, saved);
}

// A drag of the Move Object tool about the nail (the nail turns and scales
// the selection) cancelled with the right button before the left one is let
// go: nothing moves, no step is added, and the document saved afterwards is
// the one saved before (the nail, saved with it, keeps what the press found
// in it rather than the drag's angle and scale).
TEST_F(NailDrag, ADragCancelledWithTheRightButtonLeavesTheDocumentAsSaved)
{
    const QString file = NearSquares("cancel.mpd");
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 80);
    ASSERT_FALSE(saved.isEmpty());
    // Towards the top left of the view, where nothing lies.
    const QPoint to = map.topLeft() + QPoint(map.width() * 20 / 100, map.height() * 15 / 100);
    ChooseTool("Move Object");
    MoveTo(from);
    Press(1);
    for (int i = 1; i <= 6; ++i)
        MoveTo(from + (to - from) * i / 6);
    Press(3);
    Release(3);
    Release(1);
    ExpectNailAloneAndSavedAsBefore(file, saved);
}

// The nail's own menu, opened by the right button on the nail while a tool
// is chosen (the press lets the tool go and keeps the selection): it ticks
// the switches as they stand and each pick turns one over. With both off a
// drag of the selection only moves it; with scaling alone on it scales the
// square about the nail without turning it; once "Delete" has taken the
// nail away a drag only moves again.
TEST_F(NailDrag, TheNailsMenuSwitchesWhatADragDoesAndDeletesTheNail)
{
    const QString file = NearSquares("menu.mpd");
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 80);
    ASSERT_FALSE(saved.isEmpty());
    const QPoint nail = map.center();
    const auto openMenu = [this, view = map](const std::string &when) { return OpenNailMenu(view, when); };
    const auto pick = [&](const QString &item) { PickNailItem(item); };
    // The far square as saved: its corners' extremes, each corner checked to
    // stand on them (a turned square's would not).
    struct Extent {
        int left = 0, bottom = 0, right = 0, top = 0;
        int Width() const { return right - left; }
        int Height() const { return top - bottom; }
    };
    const auto farSquare = [&] {
        SaveDocument(file);
        Extent far;
        int found = 0;
        for (const DocumentObject &o : ReadDocument(file).objects) {
            if (o.type != otPolygon || o.points.empty())
                continue;
            const auto [xLow, xHigh] = std::minmax_element(o.points.begin(), o.points.end(),
                                                           [](QPoint a, QPoint b) { return a.x() < b.x(); });
            const auto [yLow, yHigh] = std::minmax_element(o.points.begin(), o.points.end(),
                                                           [](QPoint a, QPoint b) { return a.y() < b.y(); });
            if (xLow->x() <= kSquareSide)
                continue; // the square at the origin
            ++found;
            far = {xLow->x(), yLow->y(), xHigh->x(), yHigh->y()};
            EXPECT_EQ(o.points.size(), 4u);
            for (const QPoint &p : o.points)
                EXPECT_TRUE((p.x() == far.left || p.x() == far.right) &&
                            (p.y() == far.bottom || p.y() == far.top))
                    << "turned: " << p.x() << "," << p.y();
        }
        EXPECT_EQ(found, 1);
        return far;
    };

    EXPECT_EQ(openMenu("at first"), std::pair(true, true));
    pick("Rotation Free");
    EXPECT_EQ(openMenu("with rotation off"), std::pair(false, true));
    pick("Scalling Free");
    // Both off: the drag moves the square as it is.
    const QPoint moved = from + QPoint(-30, 20);
    ChooseTool("Move Object");
    Drag(from, moved);
    ExpectUndo("Move");
    const Extent afterMove = farSquare();
    EXPECT_EQ(afterMove.Width(), kSquareSide);
    EXPECT_EQ(afterMove.Height(), kSquareSide);
    EXPECT_NE(afterMove.left, kSquareSide * 3 / 2) << "moved";

    // Scaling alone: dragged outwards from the nail, the square grows about
    // it and keeps its sides on the axes.
    EXPECT_EQ(openMenu("with both off"), std::pair(false, false));
    pick("Scalling Free");
    const QPoint outwards = moved + (moved - nail) / 4;
    ChooseTool("Move Object");
    Drag(moved, outwards);
    ExpectUndo("Nail Operation");
    const Extent afterScale = farSquare();
    EXPECT_GT(afterScale.Width(), kSquareSide * 11 / 10) << "scaled";
    EXPECT_NEAR(afterScale.Height(), afterScale.Width(), 2) << "scaled alike along both axes";

    // Deleted: the same kind of drag only moves.
    EXPECT_EQ(openMenu("with scaling on"), std::pair(false, true));
    pick("Delete");
    ChooseTool("Move Object");
    Drag(outwards, outwards + (outwards - nail) / 4);
    ExpectUndo("Move");
    const Extent afterDelete = farSquare();
    EXPECT_EQ(afterDelete.Width(), afterScale.Width()) << "no nail: moved, not scaled";
    EXPECT_EQ(afterDelete.Height(), afterScale.Height());
    EXPECT_NE(afterDelete.left, afterScale.left) << "moved";
}

// The nail selected by a click and deleted from its own menu: the selection
// is left empty, and the status bar says so at once.
TEST_F(NailDrag, TheSelectedNailDeletedFromItsMenuLeavesNothingSelected)
{
    const QString file = NearSquares("selected.mpd");
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 80);
    ASSERT_FALSE(saved.isEmpty());
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    // The nail stands in the middle of the view, between the squares: a
    // rectangle dragged round its icon takes it alone, as a click on it does.
    const QPoint nail = map.center();
    Drag(nail + QPoint(-20, -40), nail + QPoint(40, 20));
    WaitFor("the nail selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    OpenNailMenu(map, "on the selected nail");
    PickNailItem("Delete");
    WaitFor("the nail gone from the selection", [](const ReadOut &r) { return !r.Status(1).contains('('); });
}

// The Transformation dialog while a nail stands on the page starts from the
// nail: the angle typed turns the selected square about the nail, not about
// the square's own middle. The nail keeps the angle: once its menu has
// switched "Rotation Free" off, the dialog opens with that angle, and OK
// turns nothing.
TEST_F(NailDrag, TheTransformationDialogTurnsAboutTheNailWhichKeepsTheAngle)
{
    const QString file = NearSquares("turn.mpd");
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 80);
    ASSERT_FALSE(saved.isEmpty());
    const std::vector<QPoint> before = FarSquareCorners(file);
    ASSERT_EQ(before.size(), 4u);

    const ReadOut dialog = OpenTransformation();
    bool xRead = false, yRead = false;
    const QPointF centre(dialog.DialogEdit("1005")->text.trimmed().section(' ', 0, 0).toDouble(&xRead),
                         dialog.DialogEdit("1001")->text.trimmed().section(' ', 0, 0).toDouble(&yRead));
    ASSERT_TRUE(xRead && yRead) << dialog.DialogEdit("1005")->text.toStdString();
    // The nail stands in the middle of the view, well off the square's middle.
    EXPECT_LT(centre.x(), kSquareSide * 3 / 2) << "the centre is the nail's";
    Click(dialog.DialogEdit("1007")->rect.center());
    Key("ctrl+a");
    Type("90");
    WaitFor("the angle typed", [](const ReadOut &r) { return r.FocusText() == "90"; });
    Key("Return");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Transformation");
    const std::vector<QPoint> turned = FarSquareCorners(file);
    ASSERT_EQ(turned.size(), before.size());
    // A quarter turn against the clock about the nail.
    for (size_t i = 0; i < before.size(); ++i) {
        const QPointF d = QPointF(before[i]) - centre;
        EXPECT_NEAR(turned[i].x(), centre.x() - d.y(), 2) << i;
        EXPECT_NEAR(turned[i].y(), centre.y() + d.x(), 2) << i;
    }

    EXPECT_EQ(OpenNailMenu(map, "after the turn"), std::pair(true, true));
    PickNailItem("Rotation Free");
    OpenTransformation();
    WaitFor("the angle the nail keeps", [](const ReadOut &r) { return r.DialogEdit("1007")->text == "90"; });
    Key("Return");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_EQ(FarSquareCorners(file), turned) << "rotation off: the kept angle is not applied";
    ExpectUndo("Transformation");
}

// Lines drawn end to end: a line started on the end of the line just drawn
// carries that line on, while a line picked by a click elsewhere (on its
// first corner) keeps its end free, so a line started there is one of its
// own.
// A line carried on is one step (the editor names it by its code alone):
// Undo gives the line back its own corners, with no line of the second
// figure left, and Redo carries it on again.
TEST_F(EditingTools, UndoAndRedoOfALineCarriedOnRestoreEachLineExactly)
{
    const QString file = BlankDocument();
    Start({file});
    const QPoint a = MapPoint(150, 300), b = MapPoint(300, 300), c = MapPoint(300, 450);
    DrawFigure("Draw a polyline", {a, b});
    Deselect();
    SaveDocument(file);
    const Document first = ReadDocument(file);
    ASSERT_EQ(first.Count(otPolyline), 1);
    Click(b);
    WaitFor("the line picked at its end", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    DrawFigure("Draw a polyline", {b, c});
    ExpectUndo("Last Action (330)");
    Deselect();
    SaveDocument(file);
    const Document carried = ReadDocument(file);
    ASSERT_EQ(carried.Count(otPolyline), 1);
    ASSERT_EQ(OfType(carried, otPolyline).front().points.size(), 3u);

    ChooseMenu("Edit", "Undo Last Action (330)");
    Deselect();
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), first) << "the line as it was drawn first";
    ChooseMenu("Edit", "Redo Last Action (330)");
    Deselect();
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), carried) << "carried on again";
}

TEST_F(EditingTools, ALineCarriesOnTheOneJustDrawnButNotALinePickedElsewhere)
{
    const QString file = BlankDocument();
    Start({file});
    const QPoint a = MapPoint(150, 300), b = MapPoint(300, 300), c = MapPoint(300, 450),
                 d = MapPoint(450, 450);
    DrawFigure("Draw a polyline", {a, b});
    DrawFigure("Draw a polyline", {b, c});
    Deselect();
    Click(a);
    WaitFor("the line picked at its first corner",
            [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    DrawFigure("Draw a polyline", {c, d});
    Deselect();
    SaveDocument(file);
    std::vector<size_t> corners;
    for (const DocumentObject &o : OfType(ReadDocument(file), otPolyline))
        corners.push_back(o.points.size());
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<size_t>{2, 3}))
        << "a line carried on to three corners, and one of its own";
}

TEST_F(EditingTools, CentresThePageReflectsToTheEastAndCutsToAStencil)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 150), MapPoint(250, 300), MapPoint(350, 150)});
    SaveDocument(file);
    const QRect line = Bounds(OfType(ReadDocument(file), otPolyline).at(0));

    ClickButton("Move Page centre to view centre");
    ExpectUndo("Fit to Page");
    Screenshot("centred");

    // The Office menu shows in the office mode (Pause).
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    Click(MapPoint(200, 225));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseMenu("Office", "Reflect to East");
    ExpectUndo("Reflection");
    Key("Escape");
    const QRect map = Current().Map();
    WaitForScreen("reflected", "the mirror image drawn",
                  [&](const QImage &shot) { return BoundsOf(shot, kLine, map).right() > map.left() + 500; });
    SaveDocument(file);
    const std::vector<DocumentObject> lines = OfType(ReadDocument(file), otPolyline);
    ASSERT_EQ(lines.size(), 2u);
    const QRect image = Bounds(lines[0]) == line ? Bounds(lines[1]) : Bounds(lines[0]);
    EXPECT_EQ(image.left(), line.right()) << "mirrored about the east edge";
    EXPECT_EQ(image.width(), line.width());

    // A stencil over the left half of the first line: what lies outside goes.
    DrawFigure("Draw a polygon",
               {MapPoint(100, 100), MapPoint(250, 100), MapPoint(250, 350), MapPoint(100, 350)});
    ChooseMenu("Office", "Cut to Stencil");
    ExpectUndo("Cut");
    SaveDocument(file);
    const Document cut = ReadDocument(file);
    EXPECT_EQ(cut.Count(otPolygon), 1) << "the stencil stays";
    const QRect stencil = Bounds(OfType(cut, otPolygon).at(0));
    const std::vector<DocumentObject> pieces = OfType(cut, otPolyline);
    ASSERT_EQ(pieces.size(), 1u) << "the mirror image lay outside; the line's left half is left";
    for (const QPoint &p : pieces[0].points)
        EXPECT_TRUE(stencil.adjusted(-1, -1, 1, 1).contains(p)) << p.x() << "," << p.y();
    Screenshot("cut");
    // The stencil still selected: the page moves onto it.
    ChooseMenu("View", "Move Page to Selection");
    ExpectUndo("Fit to Page");
    Screenshot("page-on-selection");
}

// A line and a text above it selected together and reflected to the
// north: the line's image lies beyond the north edge of the selection's
// box, which the text sets; the text is not reflected, and the line and the
// text stay where they were.
TEST_F(EditingTools, ReflectToNorthMirrorsTheLineAboutTheSelectionsNorthEdgeAndLeavesTheText)
{
    const QPoint anchor(105000, 112000);
    const QString file = MakeDocument("reflect.mpd", [&anchor](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        // Two polygons far apart set the view; the box below leaves them out.
        AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
        AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}}, true);
        AddFigure(map, layer, {{100000, 100000}, {110000, 106000}, {120000, 100000}}, false);
        const IKrtText t = IKrtText::New();
        t.PutText("Crossing");
        const IKrtPoint p = IKrtPoint::New();
        p.Putx(anchor.x());
        p.Puty(anchor.y());
        t.PutPosition(p);
        t.PutFont(IStdFont::Of("Arial", 10));
        t.PutSize(10);
        t.PutHorizontalAlignment(0);
        map.AddText(t, layer);
    });
    const Document before = ReadDocument(file);
    ASSERT_EQ(OfType(before, otPolyline).size(), 1u);
    ASSERT_EQ(OfType(before, otText).size(), 1u);
    const QRect line = Bounds(OfType(before, otPolyline).at(0));
    const QRect text = OfType(before, otText).at(0).bounds.normalized();
    // The selection's north edge: the greater y of the line and the text.
    const int north = std::max(line.bottom(), text.bottom());
    ASSERT_GT(text.bottom(), line.bottom()) << "the text's box reaches above the line";

    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the line and the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "Reflect to North");
    ExpectUndo("Reflection");
    SaveDocument(file);
    const Document after = ReadDocument(file);
    EXPECT_EQ(after.Count(otPolygon), 2);
    EXPECT_EQ(TextPositions(file), std::vector<QPoint>{anchor}) << "one text, unmoved";
    const std::vector<DocumentObject> lines = OfType(after, otPolyline);
    ASSERT_EQ(lines.size(), 2u);
    const bool firstKept = lines[0].points == OfType(before, otPolyline).at(0).points;
    const DocumentObject &image = firstKept ? lines[1] : lines[0];
    EXPECT_EQ((firstKept ? lines[0] : lines[1]).points, OfType(before, otPolyline).at(0).points);
    ASSERT_EQ(image.points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const QPoint source = OfType(before, otPolyline).at(0).points[i];
        EXPECT_EQ(image.points[i], QPoint(source.x(), 2 * north - source.y())) << "corner " << i;
    }
    // One Undo takes the image away.
    ChooseMenu("Edit", "Undo Reflection");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolyline), 1);
}

// A group chosen as a whole, its line in a group inside it: Reflect to
// North mirrors the line, the image stands beside it, and the line stays in
// its groups.
TEST_F(EditingTools, ReflectToNorthMirrorsTheLineOfAGroupChosenAsAWhole)
{
    const QString file = MakeDocument("reflect-group.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
        AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}}, true);
        const IKrtObject line =
            AddFigure(map, layer, {{100000, 100000}, {110000, 106000}, {120000, 100000}}, false);
        const IKrtObject mark = AddFigure(map, layer, {{100000, 98000}, {120000, 98000}}, false);
        const IKrtObject inner = AddNamedGroup(map, "Inner", {line});
        AddNamedGroup(map, "Outer", {mark, inner});
    });
    const Document before = ReadDocument(file);
    ASSERT_EQ(OfType(before, otPolyline).size(), 2u);
    // Each line's points, group and the group around that.
    using Line = std::tuple<std::vector<std::pair<int, int>>, std::string, std::string>;
    const auto lines = [](const QString &document) {
        std::vector<Line> out;
        ForEachObject(document, [&out](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otPolyline)
                return;
            std::vector<std::pair<int, int>> points;
            const IKrtPoints p = o.Poly().Points();
            for (int i = 0; i < p.Count(); ++i)
                points.emplace_back(p.Item(i).x(), p.Item(i).y());
            const IKrtObject group = map.GetObject(o.hGroup());
            const IKrtObject around = group ? map.GetObject(group.hGroup()) : IKrtObject();
            out.emplace_back(points, group ? group.Group().Name() : "", around ? around.Group().Name() : "");
        });
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<Line> grouped = lines(file);
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the outer group selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    ChooseMenu("Office", "Reflect to North");
    ExpectUndo("Reflection");
    SaveDocument(file);
    // The selection's north edge is the line's top, y 106000: each line's
    // image lies above it, outside any group.
    std::vector<Line> expected = grouped;
    for (const Line &l : grouped) {
        std::vector<std::pair<int, int>> image;
        for (const auto &[x, y] : std::get<0>(l))
            image.emplace_back(x, 2 * 106000 - y);
        expected.emplace_back(image, "", "");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines(file), expected);
    ChooseMenu("Edit", "Undo Reflection");
    SaveDocument(file);
    EXPECT_EQ(lines(file), grouped);
}

// "Add Text to Map ..." armed, then the polygon tool chosen: the clicks
// draw the polygon, no text is placed at the first of them, and the Add
// button comes up.
TEST_F(EditingTools, AnotherToolChosenAfterAddTextTakesTheClicks)
{
    const QString file = BlankDocument();
    Start({file});
    ArmAddText("Hello");
    DrawFigure("Draw a polygon",
               {MapPoint(200, 150), MapPoint(400, 150), MapPoint(400, 350), MapPoint(200, 350)});
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolygon), 1) << "the polygon drawn";
    EXPECT_EQ(saved.Count(otText), 0) << "no text placed";
    Screenshot("polygon-after-add-text");
}

// "Add Text to Map ..." armed, then its content box emptied before the
// click: the click has nothing to write. No empty text (invisible, and
// found by nothing) is placed; the document stays as saved and closing
// asks nothing.
TEST_F(EditingTools, AddTextWithItsContentEmptiedPlacesNothing)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    const QRect add = ArmAddText("Hello");
    Click(QPoint(add.right() - 20, add.top() - 140));
    Key("ctrl+a");
    Key("Delete");
    WaitFor("the Add button greyed",
            [](const ReadOut &r) { return !r.Button("Create new text item")->enabled; });
    Click(MapPoint(300, 250));
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    EXPECT_FALSE(Quit()) << "closing asked to save: an empty text was placed";
    EXPECT_EQ(FileBytes(file), saved);
}

// "Add Text to Map ..." armed, then the right button pressed on the map:
// the Add button comes up and the wait ends with it, so the next left
// click on the map places no text.
TEST_F(EditingTools, TheRightButtonEndsTheWaitOfAddText)
{
    const QString file = BlankDocument();
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    ArmAddText("Hello");
    Click(MapPoint(200, 150), 3);
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    Click(MapPoint(300, 250));
    EXPECT_FALSE(Quit()) << "closing asked to save: the left click after the right one placed the text";
    EXPECT_EQ(FileBytes(file), saved);
}

// Tab in the Text tab's content box goes on to the next control, as in
// every other box of the tab: no tab character is written into the text.
TEST_F(EditingTools, TabLeavesTheTextContentBox)
{
    const QString file = BlankDocument();
    Start({file});
    ClickButton("Add or modify text labels");
    const ReadOut tab = WaitFor(
        "the Text tab", [](const ReadOut &r) { return r.Button("Create new text item").has_value(); });
    const QRect add = tab.Button("Create new text item")->rect;
    Click(QPoint(add.right() - 20, add.top() - 140));
    Type("Hello");
    Key("Tab");
    ClickButton("Create new text item");
    WaitFor("the Add button down",
            [](const ReadOut &r) { return r.Button("Create new text item")->checked; });
    Click(MapPoint(300, 250));
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    SaveDocument(file);
    EXPECT_EQ(TextsIn(file), std::vector<std::string>{"Hello"});
}

TEST_F(EditingTools, WritesATextOnTheTextTabPlacesItByAClickAndMovesIt)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect add = ArmAddText("Hello");
    Click(MapPoint(300, 250));
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    Screenshot("placed");
    SaveDocument(file);
    const Document placed = ReadDocument(file);
    ASSERT_EQ(placed.Count(otText), 1);
    EXPECT_EQ(placed.Count(otPolyline), 0) << "the click started no line";
    EXPECT_EQ(TextsIn(file), std::vector<std::string>{"Hello"});

    // Relocate: the text selected, the tab shows where it is; typed
    // coordinates in metres move it there.
    // A box around it (a second click where the first placed it could count
    // as a double click).
    Drag(MapPoint(270, 225), MapPoint(330, 275));
    WaitFor("the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    Click(QPoint(add.right() - 40, add.top() + 263));
    Key("ctrl+a");
    Type("1000");
    Click(QPoint(add.right() - 40, add.top() + 289));
    Key("ctrl+a");
    Type("2000.5");
    ClickButton("Move Text to new position");
    ExpectUndo("Text Move");
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otText), 1);
    const QRect box = OfType(moved, otText)[0].bounds.normalized();
    EXPECT_NEAR(box.center().x(), 100000, box.width() / 2 + 2) << "centred on the typed easting";
    EXPECT_NEAR(box.center().y(), 200050, box.height() / 2 + 2);
    Screenshot("moved");
}

// "Move Text to new position" with the position the tab shows for the
// selected text (where the text stands) changes nothing: closing does not
// ask to save, and the file keeps its bytes.
TEST_F(EditingTools, RelocateTextToWhereTheTextStandsLeavesTheDocumentAsSaved)
{
    const QString file = MakeDocument("text.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
        AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}}, true);
        const IKrtText t = IKrtText::New();
        t.PutText("Here");
        const IKrtPoint p = IKrtPoint::New();
        p.Putx(123456);
        p.Puty(110050);
        t.PutPosition(p);
        t.PutFont(IStdFont::Of("Arial", 10));
        t.PutSize(10);
        map.AddText(t, layer);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    ClickButton("Add or modify text labels");
    WaitFor("the Text tab",
            [](const ReadOut &r) { return r.Button("Move Text to new position").has_value(); });
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    // The tab shows where the text stands; Relocate is enabled by it.
    ClickButton("Move Text to new position");
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

// "Move Text to new position" with the first easting of the coordinates
// typed: the right-aligned text would reach past it, so it stays; the user is
// told why, closing does not ask to save, and the file keeps its bytes.
TEST_F(EditingTools, RelocateTextPastTheCoordinatesIsToldAndChangesNothing)
{
    const QString file = MakeDocument("text.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
        AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}}, true);
        const IKrtText t = IKrtText::New();
        t.PutText("Here");
        const IKrtPoint p = IKrtPoint::New();
        p.Putx(123456);
        p.Puty(110050);
        t.PutPosition(p);
        t.PutFont(IStdFont::Of("Arial", 10));
        t.PutSize(10);
        // Right-aligned: the text reaches west of where it stands.
        t.PutHorizontalAlignment(2);
        map.AddText(t, layer);
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    Start({file});
    ClickButton("Add or modify text labels");
    const ReadOut tab = WaitFor(
        "the Text tab", [](const ReadOut &r) { return r.Button("Move Text to new position").has_value(); });
    const QRect add = tab.Button("Create new text item")->rect;
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    Click(QPoint(add.right() - 40, add.top() + 263));
    Key("ctrl+a");
    // The sign as a key: typed, xdotool would take it for an option.
    Key("minus");
    Type("21474836.48");
    WaitFor("the easting typed", [](const ReadOut &r) { return r.FocusText() == "-21474836.48"; });
    DialogsExpected = true;
    ClickButton("Move Text to new position");
    WaitFor("the refusal", [](const ReadOut &r) { return MessageShown(r, "coordinate range"); });
    Key("Return");
    WaitFor("the message answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save a document nothing changed";
    EXPECT_EQ(FileBytes(file), saved);
}

// The node tool on a selected text: a corner dragged onto the opposite one
// squeezes the text to nothing. The text keeps a size,
// so it is still drawn and can be picked again, and the saved document
// holds it with a size.
TEST_F(EditingTools, ATextCornerDraggedOntoTheOppositeOneKeepsTheTextVisible)
{
    const QString file = BlankDocument();
    Start({file});
    const QRect area = Current().Map().adjusted(2, 2, -16, -16);
    const QImage blank = WaitForScreen("blank", "the empty map", [](const QImage &) { return true; });
    // The pixels that differ from the empty map: the text, and while it is
    // selected its corner marks, drawn on the corners of its rectangle.
    const auto drawn = [&](const QImage &shot) {
        QRect r;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.pixel(x, y) != blank.pixel(x, y))
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    ArmAddText("WWWWWWWW");
    Click(MapPoint(300, 250));
    WaitFor("the Add button up", [](const ReadOut &r) { return !r.Button("Create new text item")->checked; });
    QRect glyphs;
    WaitForScreen("placed", "the text drawn", [&](const QImage &shot) {
        glyphs = drawn(shot);
        return glyphs.width() > 20 && glyphs.height() > 5;
    });
    ChooseTool("Drag node to new position");
    Click(glyphs.center());
    WaitFor("the text selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    QRect text;
    WaitForScreen("selected", "the selected text", [&](const QImage &shot) {
        text = drawn(shot);
        return text.width() > 20 && text.height() > 5;
    });
    // The north-west corner taken and let go on the opposite corner: the
    // drag keeps the text's proportions, so the rectangle shrinks to nothing.
    MoveTo(text.topLeft() + QPoint(1, 1));
    Press();
    MoveTo(text.center());
    MoveTo(text.bottomRight() - QPoint(1, 1));
    Release();
    Screenshot("squeezed");
    SaveDocument(file);
    int texts = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() != otText || o.Text().IsDerivedFromID())
            return;
        ++texts;
        EXPECT_GE(o.Text().Size(), 1) << "a text of size 0 draws nothing";
        const IKrtRect r = o.BoundingRectangle();
        EXPECT_NE(r.top(), r.bottom()) << "the text's rectangle collapsed to its anchor";
    }));
    EXPECT_EQ(texts, 1);
}

TEST_F(EditingTools, JustifyTextLinesTheSelectedTextsUpOnTheWesternmostEasting)
{
    const QString file = TextsDocument("texts.mpd");
    JustifyTheMiddleBox(file, "(3)");
    // One Undo puts them all back where they were.
    ChooseMenu("Edit", "Undo Text Move");
    SaveDocument(file);
    EXPECT_EQ(TextPositions(file), TextAnchors());
}

// The texts of a group chosen as a whole, one of them in a group inside it,
// are lined up by Justify Text and stay in their groups.
TEST_F(EditingTools, JustifyTextLinesUpTheTextsOfAGroupChosenAsAWhole)
{
    const QString file =
        TextsDocument("grouped-texts.mpd", [](TPMap &map, const std::vector<IKrtObject> &texts) {
            const IKrtObject inner = AddNamedGroup(map, "Inner", {texts[2]});
            AddNamedGroup(map, "Outer", {texts[0], texts[1], inner});
        });
    // Each text's group and the group around that, as saved.
    const auto groups = [](const QString &document) {
        std::vector<std::pair<std::string, std::string>> out;
        ForEachObject(document, [&out](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otText || o.Text().IsDerivedFromID())
                return;
            const IKrtObject group = map.GetObject(o.hGroup());
            const IKrtObject around = group ? map.GetObject(group.hGroup()) : IKrtObject();
            out.emplace_back(group ? group.Group().Name() : "", around ? around.Group().Name() : "");
        });
        return out;
    };
    const auto grouped = groups(file);
    ASSERT_EQ(grouped.size(), TextAnchors().size());
    JustifyTheMiddleBox(file, "(1)");
    EXPECT_EQ(groups(file), grouped) << "each text in its group";
    ChooseMenu("Edit", "Undo Text Move");
    SaveDocument(file);
    EXPECT_EQ(TextPositions(file), TextAnchors());
}

} // namespace

// A line across a box taken by its end vertex with the Move Object tool (a
// line is hit by its vertices, not along its length), moved down and held
// still: the areas into which it would divide the box show in labels, which
// draw themselves onto the map, and the map's window then paints without a
// step of the move. The moved line's dotted outline stays shown through it,
// and where a label stood before the labels moved.
TEST_F(EditingTools, AMovedLineStaysShownWhileItsAreaLabelsAppearAndMove)
{
    const QString file = MakeDocument("strip.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}}, false);
        AddFigure(map, layer, {{40000, 20000}, {120000, 20000}, {120000, 90000}, {40000, 90000}}, true);
        AddFigure(map, layer, {{20000, 55000}, {140000, 55000}}, false);
    });
    Start({file});
    // The frame's lines run through 0 and 160 km across and 0 and 110 km up.
    const FramedView view = WaitForFramedFill(QSize(160000, 110000), 80);
    ASSERT_FALSE(HasFailure());
    const QRect box = view.fill;
    // The line alone chosen with a box round it.
    Drag(view.At(15000, 58000), view.At(145000, 52000));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseTool("Move Object");
    const QPoint vertex = view.At(20000, 55000);
    WaitForChangeAround("selected", "the end vertex's mark drawn", vertex, view.shot);
    const int down = box.height() / 4;
    MoveTo(vertex);
    Press();
    MoveTo(vertex + QPoint(0, down / 2));
    MoveTo(vertex + QPoint(0, down));
    // The dotted outline inverts the box's fill where it passes.
    const QRgb inverted = qRgb(0xFF - qRed(kFill), 0xFF - qGreen(kFill), 0xFF - qBlue(kFill));
    const QRect along(box.left() + 4, vertex.y() + down - 2, box.width() - 8, 5);
    // The labels stand on the tooltip background (a light yellow).
    const QRgb labelColour = qRgb(255, 255, 222);
    WaitForScreen("labels shown", "the area labels",
                  [&](const QImage &s) { return CountNear(s, labelColour, box, 6) > 50; });
    WaitFor("the labels' paint done", [](const ReadOut &r) { return !r.Busy(); });
    const QImage shown = Screenshot("moved line under the labels");
    EXPECT_GT(CountNear(shown, inverted, along), box.width() / 6) << "the moved line's dotted outline";

    // Moved on to where the lower part's label stands and held still again:
    // the labels go to the new parts, and where the old label stood the
    // line shows as it stands now.
    const QRect lower(box.left(), along.bottom() + 4, box.width(), box.bottom() - along.bottom() - 4);
    const QRect oldLabel = BoundsOf(shown, labelColour, lower, 6);
    ASSERT_FALSE(oldLabel.isEmpty());
    const QPoint further(vertex.x(), oldLabel.center().y());
    MoveTo(further);
    const QRect lowest(box.left(), further.y() + 4, box.width(), box.bottom() - further.y() - 4);
    WaitForScreen("labels moved", "the lower label below the line", [&](const QImage &s) {
        return CountNear(s, labelColour, oldLabel, 6) < 10 && CountNear(s, labelColour, lowest, 6) > 50;
    });
    WaitFor("the labels' paint done", [](const ReadOut &r) { return !r.Busy(); });
    const QRect throughOld(oldLabel.left(), further.y() - 2, oldLabel.width(), 5);
    EXPECT_GT(CountNear(Screenshot("moved on"), inverted, throughOld), oldLabel.width() / 4)
        << "the line's dotted outline where the old label stood";
    Release();
    WaitFor("the move done", [](const ReadOut &r) { return !r.Busy(); });
    ExpectUndo("Move");
}

// A plain click on the pin of the nail's icon, above its point, chooses the
// nail, not the page under it: once the nail's menu has deleted the nail,
// nothing is left selected (the page would have stayed).
TEST_F(NailDrag, AClickOnTheNailsIconChoosesTheNail)
{
    const QString file = NearSquares("clicked.mpd");
    const auto [map, from, saved] = NailPlacedAndFarSquareSelected(file, 80);
    ASSERT_FALSE(saved.isEmpty());
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    Click(map.center() + QPoint(6, -16));
    WaitFor("the nail chosen", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    OpenNailMenu(map, "on the chosen nail");
    PickNailItem("Delete");
    WaitFor("the nail gone from the selection", [](const ReadOut &r) { return !r.Status(1).contains('('); });
}
