// The slide and rotate tools: driven by the map's mouse events with Shift
// held, one undo step per drag, objects rebuilt from their starting shapes,
// groups, identifiers and labels given back, failing steps that close the
// step, and drags closed when Shift goes up off the map or the tool is
// clicked again over one left open.
#include "editing_fixture.h"
#include "tests/support/map_groups.h"

#include "editor/tools/adjust_tools.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

class AdjustTest : public EditingTest {
protected:
    TAdjustTool &Tool(uint8_t id) { return dynamic_cast<TAdjustTool &>(*mgr->FindTool(id)); }
    // Arms the tool as its button does.
    void Arm(uint8_t id)
    {
        button = Button(id);
        ASSERT_TRUE(mgr->ToolClick(button.get(), id));
        ASSERT_TRUE(Tool(id).Armed());
        ASSERT_TRUE(button->Latched());
    }
    // A drag through the points with Shift held, then a move without it.
    void Drag(uint8_t id, const std::vector<TPoint> &points)
    {
        Arm(id);
        for (const TPoint &p : points)
            Move(p.x, p.y, true);
        Move(points.back().x, points.back().y, false);
    }
    // A step that the tests' history starts with, so that "no new step" shows.
    void FirstStep()
    {
        map->BeginUndoStep();
        Poly({{-900, -900}, {-800, -900}}, true);
        map->EndUndoStep(2);
        ASSERT_EQ(map->NextUndoCode, 2);
    }
    std::unique_ptr<TToolBtn> button;
};

// The point at the angle (degrees) and distance from the centre, exact for
// multiples of 90.
TPoint At(const TPoint &c, int degrees, int32_t r)
{
    switch (((degrees % 360) + 360) % 360) {
    case 0:
        return {c.x + r, c.y};
    case 90:
        return {c.x, c.y + r};
    case 180:
        return {c.x - r, c.y};
    case 270:
        return {c.x, c.y - r};
    default:
        break;
    }
    const double a = degrees * M_PI / 180;
    return {int32_t(std::lround(c.x + r * std::cos(a))), int32_t(std::lround(c.y + r * std::sin(a)))};
}

class RotateTest : public AdjustTest {};

TEST_P(RotateTest, AFullTurnBackGivesTheExactStartingVerticesAndAQuarterTurnIsExact)
{
    // Box 0..2000 by 0..1000: centre (1000, 500).
    const IKrtObject polygon = Poly({{0, 0}, {2000, 0}, {1700, 1000}, {13, 999}}, false);
    const IKrtObject line = Poly({{100, 100}, {1900, 900}, {1250, 333}}, true);
    const std::vector<TPoint> polygonStart = Vertices(polygon), lineStart = Vertices(line);
    const TPoint c(1000, 500);
    const std::vector<std::vector<int>> turns = {
        {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 0},
        {0, 7, 200, 359, 0},
        {0, -45, -90, -170, 0},
        {0, 90, 0},
    };
    for (const std::vector<int> &path : turns) {
        DeselectAll();
        for (const IKrtObject &o : OfType(*map, otPolygon))
            Select(o);
        for (const IKrtObject &o : OfType(*map, otPolyline))
            Select(o);
        Arm(kRotateToolId);
        for (size_t i = 0; i < path.size(); ++i) {
            Move(At(c, path[i], 5000).x, At(c, path[i], 5000).y, true);
            if (i == 0) {
                ASSERT_EQ(Tool(kRotateToolId).Centre(), c);
            }
            if (path[i] == 90) {
                // A quarter turn counter-clockwise: (x, y) -> (cx - (y - cy), cy + (x - cx)).
                std::vector<TPoint> quarter;
                for (const TPoint &p : polygonStart)
                    quarter.emplace_back(c.x - (p.y - c.y), c.y + (p.x - c.x));
                ASSERT_EQ(OfType(*map, otPolygon).size(), 1u);
                EXPECT_EQ(Vertices(OfType(*map, otPolygon)[0]), quarter);
            }
        }
        Move(c.x + 5000, c.y, false);
        EXPECT_FALSE(Tool(kRotateToolId).Dragging());
        EXPECT_FALSE(button->Latched()) << "the button goes up with the drag";
        ASSERT_EQ(OfType(*map, otPolygon).size(), 1u);
        ASSERT_EQ(OfType(*map, otPolyline).size(), 1u);
        EXPECT_EQ(Vertices(OfType(*map, otPolygon)[0]), polygonStart);
        EXPECT_EQ(Vertices(OfType(*map, otPolyline)[0]), lineStart);
        EXPECT_TRUE(OfType(*map, otPolygon)[0].IsSelected());
        EXPECT_EQ(map->NextUndoCode, 38);
    }
}

TEST_P(RotateTest, OneQuarterTurnStepAddsNineHundredToATextsEscapement)
{
    struct Case {
        int32_t escapement;
        std::vector<int> path; // pointer angles after the start at 0
        int32_t expected;      // modulo 3600
        TPoint position;       // where the text at (16000, 5000) ends
    };
    const Case cases[] = {
        {0, {90}, 900, {10000, 11000}},     {450, {90}, 1350, {10000, 11000}},
        {0, {90, 180}, 1800, {4000, 5000}}, {900, {-90}, 0, {10000, -1000}},
        {0, {270, 360}, 0, {16000, 5000}},
    };
    for (const Case &c : cases) {
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otText || o.ObjectType() == otPolygon)
                map->DeleteObject(o);
        // The box of the polygon holds the text's box: the centre is its own.
        const IKrtObject polygon = Poly({{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, false);
        const IKrtObject text = Text("A", 16000, 5000);
        const IKrtText t = text.Text();
        t.PutEscapement(c.escapement);
        text.PutText(t);
        DeselectAll();
        Select(polygon);
        Select(text);
        const TPoint centre(10000, 5000);
        Arm(kRotateToolId);
        Move(centre.x + 30000, centre.y, true);
        ASSERT_EQ(Tool(kRotateToolId).Centre(), centre);
        for (int degrees : c.path)
            Move(At(centre, degrees, 30000).x, At(centre, degrees, 30000).y, true);
        Move(0, 0, false);
        const std::vector<IKrtObject> texts = OfType(*map, otText);
        ASSERT_EQ(texts.size(), 1u);
        const IKrtText after = texts[0].Text();
        EXPECT_EQ(((after.Escapement() % 3600) + 3600) % 3600, c.expected) << c.escapement;
        EXPECT_EQ(after.Position().x(), c.position.x);
        EXPECT_EQ(after.Position().y(), c.position.y);
        EXPECT_EQ(after.Text(), "A");
    }
}

TEST_P(RotateTest, ShiftLetGoAwayFromTheMapEndsTheTurnAsOneStep)
{
    // The pointer leaves the map for the Edit menu and Shift goes up there:
    // the map sees no event without Shift, yet the step must close, or the
    // menu would still offer the step before it and Undo would do nothing.
    constexpr int32_t kLeftDown = 513, kMove = 512;
    struct Case {
        const char *what;
        bool buttonHeld; // dragged with the left button down, let go off the map
    };
    const Case cases[] = {{"pointer moved", false}, {"button held", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const IKrtObject &o : OfType(*map, otPolygon))
            map->DeleteObject(o);
        FirstStep();
        const IKrtObject polygon = Poly({{0, 0}, {2000, 0}, {1700, 1000}, {13, 999}}, false);
        const std::vector<TPoint> start = Vertices(polygon);
        DeselectAll();
        Select(polygon);
        const std::multiset<std::string> before = Summary(*map);
        const int32_t previous = map->NextUndoCode;
        const int32_t flags = c.buttonHeld ? 1 | 4 : 4;
        const TPoint centre(1000, 500);
        Arm(kRotateToolId);
        if (c.buttonHeld)
            map->MouseEvent(centre.x + 5000, centre.y, kLeftDown, flags);
        for (int degrees : {0, 45, 90})
            map->MouseEvent(At(centre, degrees, 5000).x, At(centre, degrees, 5000).y, kMove, flags);
        ASSERT_TRUE(Tool(kRotateToolId).Dragging());

        QObject elsewhere;
        QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(&elsewhere, &shiftUp);
        QCoreApplication::processEvents();
        if (c.buttonHeld) {
            EXPECT_TRUE(Tool(kRotateToolId).FinishPending()) << "the button is still down";
            QMouseEvent buttonUp(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&elsewhere, &buttonUp);
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(Tool(kRotateToolId).Dragging());
        EXPECT_FALSE(Tool(kRotateToolId).FinishPending());
        EXPECT_FALSE(button->Latched());
        EXPECT_EQ(map->NextUndoCode, 38) << "the step is closed and named";
        ASSERT_EQ(OfType(*map, otPolygon).size(), 1u);
        std::vector<TPoint> quarter;
        for (const TPoint &p : start)
            quarter.emplace_back(centre.x - (p.y - centre.y), centre.y + (p.x - centre.x));
        EXPECT_EQ(Vertices(OfType(*map, otPolygon)[0]), quarter);
        Undo();
        EXPECT_EQ(map->NextUndoCode, previous);
        EXPECT_EQ(Summary(*map), before) << "one Undo gives the start back";
    }
}

TEST_P(RotateTest, APressOffTheMapWithShiftStillHeldClosesTheTurnFirst)
{
    // Shift still held, the user clicks the Edit menu: the turn is over and
    // its step closed before the menu's Undo can act.
    FirstStep();
    const IKrtObject polygon = Poly({{0, 0}, {2000, 0}, {1700, 1000}, {13, 999}}, false);
    DeselectAll();
    Select(polygon);
    const std::multiset<std::string> before = Summary(*map);
    const int32_t previous = map->NextUndoCode;
    const TPoint c(1000, 500);
    Arm(kRotateToolId);
    for (int degrees : {0, 45, 90})
        Move(At(c, degrees, 5000).x, At(c, degrees, 5000).y, true);
    QWidget menu;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(&menu, &press);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Tool(kRotateToolId).Dragging());
    EXPECT_EQ(map->NextUndoCode, 38);
    Undo();
    EXPECT_EQ(map->NextUndoCode, previous);
    EXPECT_EQ(Summary(*map), before);
}

TEST_P(RotateTest, ClickingTheToolOverATurnLeftOpenClosesItFirst)
{
    // A turn whose end the tool never saw (Shift let go off the map before
    // the program watched for it) must not be copied a second time by the
    // next: each turn is a step of its own, and no object is left twice.
    FirstStep();
    const IKrtObject polygon = Poly({{0, 0}, {2000, 0}, {1700, 1000}, {13, 999}}, false);
    const std::vector<TPoint> start = Vertices(polygon);
    const TPoint c(1000, 500);
    DeselectAll();
    Select(polygon);
    const std::vector<int32_t> selected = SelectedHandles();
    const std::string before = SavedSelecting(selected);
    const int32_t previous = map->NextUndoCode;
    Arm(kRotateToolId);
    for (int degrees : {0, 45, 90})
        Move(At(c, degrees, 5000).x, At(c, degrees, 5000).y, true);
    ASSERT_TRUE(Tool(kRotateToolId).Dragging());
    Arm(kRotateToolId);
    EXPECT_FALSE(Tool(kRotateToolId).Dragging());
    EXPECT_EQ(map->NextUndoCode, 38) << "the first turn closed";
    ASSERT_EQ(OfType(*map, otPolygon).size(), 1u);
    Move(c.x, c.y + 5000, true);
    Move(c.x - 5000, c.y, true);
    Move(c.x - 5000, c.y, false);
    const std::vector<IKrtObject> polygons = OfType(*map, otPolygon);
    ASSERT_EQ(polygons.size(), 1u) << "no copy left behind";
    std::vector<TPoint> half;
    for (const TPoint &p : start)
        half.emplace_back(2 * c.x - p.x, 2 * c.y - p.y);
    EXPECT_EQ(Vertices(polygons[0]), half) << "two quarter turns";
    Undo();
    ASSERT_EQ(OfType(*map, otPolygon).size(), 1u);
    std::vector<TPoint> quarter;
    for (const TPoint &p : start)
        quarter.emplace_back(c.x - (p.y - c.y), c.y + (p.x - c.x));
    EXPECT_EQ(Vertices(OfType(*map, otPolygon)[0]), quarter) << "one Undo takes back the second turn only";
    EXPECT_EQ(map->NextUndoCode, 38);
    Undo();
    EXPECT_EQ(map->NextUndoCode, previous);
    EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
}

class SlideTest : public AdjustTest {};

TEST_P(SlideTest, ASlidGroupComesBackAsOneGroupWithItsNameIdentifiersAndLabels)
{
    const IKrtObject labels = map->NewLayer("Labels", 300);
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    const IKrtObject line = Poly({{0, 0}, {400, 900}}, true);
    const IKrtObject loose = Poly({{3000, 3000}, {3500, 3100}}, true);
    const IKrtObject group = AddNamedGroup(*map, "Trees", {polygon, line});
    ASSERT_TRUE(group);
    group.PutPrimaryID("G1");
    group.PutSecondaryID("G2");
    polygon.SetPrimaryIDEx("P1", true);
    line.PutSecondaryID("S7");
    loose.SetPrimaryIDEx("L1", true);
    const auto [label, none] = map->GetIdentifierTexts(polygon);
    ASSERT_TRUE(label);
    label.PuthLayer(labels.hObject());
    const std::vector<TPoint> polygonStart = Vertices(polygon), looseStart = Vertices(loose);
    const int32_t members = group.Group().Objects().Count(); // the label joined the group
    DeselectAll();
    Select(group);
    Select(loose);

    Drag(kSlideToolId, {{10, 10}, {200, -100}, {510, -290}});

    EXPECT_EQ(map->NextUndoCode, 37);
    std::vector<IKrtObject> groups = OfType(*map, otGroup);
    std::erase_if(groups, [&](const IKrtObject &o) { return o.hObject() == map->GetRootGroup().hObject(); });
    ASSERT_EQ(groups.size(), 1u) << ::testing::PrintToString(Summary(*map));
    const IKrtObject moved = groups[0];
    EXPECT_EQ(moved.Group().Name(), "Trees");
    EXPECT_EQ(moved.PrimaryID(), "G1");
    EXPECT_EQ(moved.SecondaryID(), "G2");
    EXPECT_EQ(moved.Group().Objects().Count(), members);
    EXPECT_TRUE(moved.IsSelected());
    auto shifted = [](std::vector<TPoint> points) {
        for (TPoint &p : points)
            p = {p.x + 500, p.y - 300};
        return points;
    };
    const IKrtObject p1 = map->FindObject("P1");
    ASSERT_TRUE(p1);
    EXPECT_EQ(Vertices(p1), shifted(polygonStart));
    EXPECT_EQ(p1.hGroup(), moved.hObject());
    const auto [p1Label, p1None] = map->GetIdentifierTexts(p1);
    ASSERT_TRUE(p1Label) << "the label is shown again";
    EXPECT_EQ(p1Label.hLayer(), labels.hObject()) << "on its own layer";
    const IKrtObject l1 = map->FindObject("L1");
    ASSERT_TRUE(l1);
    EXPECT_EQ(Vertices(l1), shifted(looseStart));
    EXPECT_EQ(l1.hGroup(), 0);
    EXPECT_TRUE(l1.IsSelected());
    int withS7 = 0;
    for (const IKrtObject &o : OfType(*map, otPolyline))
        withS7 += o.SecondaryID() == "S7" ? 1 : 0;
    EXPECT_EQ(withS7, 1);
    EXPECT_EQ(OfType(*map, otPolygon).size(), 1u) << "no original is left behind";
}

// A group may hold groups and pictures: a drag of the outer group moves
// what they hold with it and gives back the groups inside it, where the
// objects below the first level were discarded with the originals and
// never made again.
TEST_P(SlideTest, AGroupInsideTheDraggedGroupComesBackInsideItWithItsMembers)
{
    struct Case {
        uint8_t id;
        TPoint from, to; // the drag, about the box's centre (1000, 500)
        TPoint corner;   // where the inner polygon's corner (2000, 0) goes
    };
    const Case cases[] = {{kSlideToolId, {10, 10}, {510, -290}, {2500, -300}},
                          {kRotateToolId, {3000, 500}, {1000, 2500}, {1500, 1500}}};
    for (const Case &c : cases) {
        // Each case on groups of its own, beside those the last case gave
        // back.
        const std::string id = "IN" + std::to_string(c.id);
        const size_t polygons = OfType(*map, otPolygon).size() + 1;
        const size_t lines = OfType(*map, otPolyline).size() + 1;
        const IKrtObject line = Poly({{0, 0}, {0, 1000}}, true);
        const IKrtObject polygon = Poly({{2000, 0}, {2000, 1000}, {1000, 1000}}, false);
        polygon.PutPrimaryID(id);
        const IKrtObject outer = AddNamedGroup(*map, "Outer");
        const IKrtObject inner = AddNamedGroup(*map, "Inner");
        ASSERT_TRUE(outer && inner);
        inner.PutPrimaryID("G-" + id);
        map->AddToGroup(polygon, inner);
        map->AddToGroup(line, outer);
        map->AddToGroup(inner, outer);
        ASSERT_EQ(inner.hGroup(), outer.hObject());
        DeselectAll();
        Select(outer);

        Drag(c.id, {c.from, c.to});

        EXPECT_EQ(map->NextUndoCode, c.id == kSlideToolId ? 37 : 38);
        const IKrtObject moved = map->FindObject(id);
        ASSERT_TRUE(moved) << int(c.id) << " the inner group's polygon is kept";
        EXPECT_EQ(Vertices(moved).front(), c.corner) << int(c.id);
        EXPECT_EQ(OfType(*map, otPolygon).size(), polygons) << int(c.id);
        EXPECT_EQ(OfType(*map, otPolyline).size(), lines) << int(c.id);
        const IKrtObject innerAgain = map->GetObject(moved.hGroup());
        ASSERT_TRUE(innerAgain) << int(c.id);
        EXPECT_EQ(innerAgain.Group().Name(), "Inner") << int(c.id);
        EXPECT_EQ(innerAgain.PrimaryID(), "G-" + id) << int(c.id);
        const IKrtObject outerAgain = map->GetObject(innerAgain.hGroup());
        ASSERT_TRUE(outerAgain) << int(c.id) << " the inner group stays in the outer one";
        EXPECT_EQ(outerAgain.Group().Name(), "Outer") << int(c.id);
        EXPECT_TRUE(outerAgain.IsSelected()) << int(c.id);
        EXPECT_EQ(OfType(*map, otPolyline).back().hGroup(), outerAgain.hObject()) << int(c.id);
        // One Undo gives the groups as they were.
        Undo();
        const IKrtObject back = map->FindObject(id);
        ASSERT_TRUE(back) << int(c.id);
        EXPECT_EQ(Vertices(back).front(), TPoint(2000, 0)) << int(c.id);
    }
}

// A group inside another, chosen on its own and dragged, comes back in the
// group around it, in one step that Undo takes back whole.
TEST_P(SlideTest, AGroupChosenInsideAnotherComesBackInsideIt)
{
    const IKrtObject line = Poly({{0, 0}, {0, 1000}}, true);
    const IKrtObject polygon = Poly({{2000, 0}, {2000, 1000}, {1000, 1000}}, false);
    polygon.PutPrimaryID("P9");
    const IKrtObject outer = AddNamedGroup(*map, "Outer", {line});
    const IKrtObject inner = AddNamedGroup(*map, "Inner", {polygon});
    ASSERT_TRUE(outer && inner);
    map->AddToGroup(inner, outer);
    ASSERT_EQ(inner.hGroup(), outer.hObject());
    const std::string before = SavedSelecting({inner.hObject()});

    Drag(kSlideToolId, {{10, 10}, {510, -290}});

    const IKrtObject moved = map->FindObject("P9");
    ASSERT_TRUE(moved);
    EXPECT_EQ(Vertices(moved).front(), TPoint(2500, -300));
    const IKrtObject innerAgain = map->GetObject(moved.hGroup());
    ASSERT_TRUE(innerAgain && innerAgain.ObjectType() == otGroup);
    EXPECT_EQ(innerAgain.Group().Name(), "Inner");
    EXPECT_EQ(innerAgain.hGroup(), outer.hObject()) << "the group left the one around it";
    EXPECT_EQ(outer.Group().Objects().Count(), 2) << "the group around it lost or gained a member";
    EXPECT_EQ(line.hGroup(), outer.hObject());
    if (!IsFake()) {
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting({inner.hObject()}), before));
    }
}

// A group that holds what the tools cannot move is not dragged: the drag
// would discard that member with the originals and has no way to move or
// turn it. The user is told once and the document stays as it was. The
// member is a raster here, which the fake control lets join a group; the
// real one keeps rasters out of groups and takes legends and presentations,
// which the tools cannot move either.
class FixedMemberTest : public AdjustTest {};

TEST_P(FixedMemberTest, AGroupHoldingARasterIsToldAndLeftAsItWas)
{
    FirstStep();
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath("site.png");
    ASSERT_TRUE(image.save(path));
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(path.toStdString());
    const IKrtObject raster = map->AddRaster(r);
    ASSERT_TRUE(raster);
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    const IKrtObject group = AddNamedGroup(*map, "Site", {polygon, raster});
    ASSERT_TRUE(group);
    ASSERT_EQ(raster.hGroup(), group.hObject());
    for (uint8_t id : {kSlideToolId, kRotateToolId}) {
        DeselectAll();
        Select(group);
        const std::string before = SavedBytes();
        const int32_t code = map->NextUndoCode;
        MessageRecorder boxes;
        Arm(id);
        Move(100, 100, true);
        Move(300, 700, true);
        Move(300, 700, false);
        ASSERT_EQ(boxes.texts.size(), 1u) << int(id) << ": told once, not at every move";
        EXPECT_NE(boxes.texts[0].find("raster"), std::string::npos) << boxes.texts[0];
        EXPECT_FALSE(Tool(id).Armed()) << int(id);
        EXPECT_FALSE(button->Latched()) << int(id);
        EXPECT_EQ(map->NextUndoCode, code) << int(id);
        EXPECT_TRUE(SameBytes(SavedBytes(), before)) << int(id);
        EXPECT_EQ(OfType(*map, otRaster).size(), 1u) << int(id);
    }
}

TEST_P(SlideTest, NothingToMoveOpensNoStepAndTheToolStaysArmed)
{
    FirstStep();
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    polygon.SetPrimaryIDEx("P1", true);
    const IKrtObject label = map->GetIdentifierTexts(polygon).first;
    ASSERT_TRUE(label);
    map->BeginUndoStep();
    map->EndUndoStep(2);
    struct Case {
        const char *what;
        std::vector<IKrtObject> selected;
    };
    const Case cases[] = {{"nothing", {}}, {"only a label", {label}}};
    for (const Case &c : cases) {
        for (uint8_t id : {kSlideToolId, kRotateToolId}) {
            DeselectAll();
            for (const IKrtObject &o : c.selected)
                Select(o);
            const std::string before = SavedBytes();
            const int32_t code = map->NextUndoCode;
            Arm(id);
            Move(100, 100, true);
            Move(300, 300, true);
            EXPECT_FALSE(Tool(id).Dragging()) << c.what;
            EXPECT_TRUE(Tool(id).Armed()) << c.what;
            Move(300, 300, false);
            EXPECT_EQ(map->NextUndoCode, code) << c.what;
            EXPECT_TRUE(SameBytes(SavedBytes(), before)) << c.what;
        }
    }
}

// Shift held over the map without a move that moves anything (a still
// pointer, a click with Shift, a move along the line through the rotation's
// centre), then let go: no copies, no undo step, no change to save.
TEST_P(SlideTest, ADragThatMovesNothingLeavesTheDocumentAsItWas)
{
    constexpr int32_t kLeftDown = 513, kLeftUp = 514;
    FirstStep();
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    const IKrtObject line = Poly({{0, 0}, {400, 900}}, true);
    // Drawn once, as the map on the screen is: what a paint works out and
    // keeps is in the document before as after.
    map->Control().Command(mCmdViewRefresh);
    QCoreApplication::processEvents();
    struct Case {
        const char *what;
        uint8_t tool;
        bool click;
        std::vector<TPoint> path;
    };
    // The selection's box is 0..1000 by 0..900: its centre is (500, 450).
    const Case cases[] = {
        {"slide, a still pointer", kSlideToolId, false, {{300, 300}, {300, 300}}},
        {"slide, a click", kSlideToolId, true, {{300, 300}}},
        {"rotate, a still pointer", kRotateToolId, false, {{900, 450}, {900, 450}}},
        {"rotate, a click", kRotateToolId, true, {{900, 450}}},
        {"rotate, along the ray from the centre",
         kRotateToolId,
         false,
         {{900, 450}, {1500, 450}, {3000, 450}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        Select(polygon);
        Select(line);
        const std::vector<int32_t> selected = SelectedHandles();
        const std::string before = SavedSelecting(selected);
        map->SetModified(false);
        const int32_t code = map->NextUndoCode;
        Arm(c.tool);
        const TPoint at = c.path.front();
        if (c.click) {
            map->MouseEvent(at.x, at.y, kLeftDown, 1 | 4);
            map->MouseEvent(at.x, at.y, kLeftUp, 4);
        } else {
            for (const TPoint &p : c.path)
                Move(p.x, p.y, true);
        }
        EXPECT_TRUE(Tool(c.tool).Dragging());
        Move(c.path.back().x, c.path.back().y, false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Tool(c.tool).Dragging());
        EXPECT_FALSE(button->Latched()) << "the button goes up with the drag";
        EXPECT_EQ(map->NextUndoCode, code);
        EXPECT_FALSE(map->IsModified());
        EXPECT_EQ(SelectedHandles(), selected) << "the same objects, still selected";
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
    }
}

TEST_P(SlideTest, EnabledOnlyForASelectionWithoutPageOrRaster)
{
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    struct Case {
        bool select;
        int32_t alsoType; // a type the selection is said to hold besides
        bool enabled;
    };
    const Case cases[] = {{false, 0, false}, {true, 0, true}, {true, otPage, false}, {true, otRaster, false}};
    for (const Case &c : cases) {
        DeselectAll();
        if (c.select)
            Select(polygon);
        if (c.alsoType)
            map->SelectionTypes[size_t(c.alsoType)] = true;
        for (uint8_t id : {kSlideToolId, kRotateToolId})
            EXPECT_EQ(mgr->GetState(id), c.enabled) << int(id) << " " << c.alsoType;
    }
}

TEST_P(SlideTest, UndoAfterADragGivesTheSavedDocumentBackByteForByte)
{
    const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
    const IKrtObject line = Poly({{0, 0}, {400, 900}}, true);
    polygon.SetPrimaryIDEx("P1", true);
    const IKrtObject text = Text("Label", 500, 400);
    const IKrtObject group = AddNamedGroup(*map, "Pair", {line, text});
    for (uint8_t id : {kSlideToolId, kRotateToolId}) {
        DeselectAll();
        Select(polygon);
        Select(group);
        const std::vector<int32_t> selected = SelectedHandles();
        const std::string before = SavedSelecting(selected);
        const std::multiset<std::string> summary = Summary(*map);
        Drag(id, {{5000, 400}, {4000, 3000}, {-2000, 1000}});
        ASSERT_NE(Summary(*map), summary) << int(id);
        Undo();
        EXPECT_EQ(Summary(*map), summary) << int(id);
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before)) << int(id);
    }
}

TEST_P(SlideTest, ADragWhoseButtonComesUpAfterShiftIsOneStepWithWhatTheReleaseDid)
{
    // The user drags with the left button down (flag 1) and lets Shift go
    // first: the control moves the selection when the button comes up, and
    // that change must belong to the tool's step, not follow it as a step
    // of its own that Undo would then name.
    constexpr int32_t kLeftDown = 513, kMove = 512, kLeftUp = 514;
    for (uint8_t id : {kSlideToolId, kRotateToolId}) {
        SCOPED_TRACE(int(id));
        FirstStep();
        const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
        DeselectAll();
        Select(polygon);
        const std::multiset<std::string> before = Summary(*map);
        // The step Undo names before the drag (the fake control makes the
        // polygon's adding a step of its own).
        const int32_t previous = map->NextUndoCode;
        Arm(id);
        map->MouseEvent(500, 400, kLeftDown, 1 | 4);
        map->MouseEvent(3000, 2400, kMove, 1 | 4);
        map->MouseEvent(4000, 3000, kMove, 1 | 4);
        map->MouseEvent(4000, 3000, kMove, 1); // Shift let go, button still down
        EXPECT_TRUE(Tool(id).FinishPending());
        EXPECT_FALSE(Tool(id).Dragging());
        map->MouseEvent(4000, 3000, kLeftUp, 0);
        // What the control does with the release, before the tool finishes.
        Poly({{7000, 7000}, {7100, 7100}}, true);
        EXPECT_TRUE(Tool(id).FinishPending()) << "the release's own event does not finish it";
        QCoreApplication::processEvents();
        EXPECT_FALSE(Tool(id).FinishPending());
        EXPECT_EQ(map->NextUndoCode, id == kSlideToolId ? 37 : 38);
        EXPECT_FALSE(button->Latched());
        Undo();
        EXPECT_EQ(Summary(*map), before) << "one undo takes back the drag and the release's change";
        EXPECT_EQ(map->NextUndoCode, previous);
    }
}

// A slide from one end of the coordinates to the other is a shift wider than
// 32 bits: the objects arrive where the pointer went, not left where they
// were or sent the other way.
TEST_P(SlideTest, ASlideAcrossTheWholeRangeArrivesWhereThePointerWent)
{
    struct Case {
        const char *what;
        TPoint corner; // of a 3000 square
        TPoint from, to;
    };
    const Case cases[] = {
        {"left to right", {-2000000000, 0}, {-1999998500, 1500}, {2000001500, 1500}},
        {"right to left", {2000000000, 0}, {2000001500, 1500}, {-1999998500, 1500}},
        {"bottom to top", {0, -2000000000}, {1500, -1999998500}, {1500, 2000001500}},
        {"top to bottom", {0, 2000000000}, {1500, 2000001500}, {1500, -1999998500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const IKrtObject &o : OfType(*map, otPolygon))
            map->DeleteObject(o);
        const TPoint k = c.corner;
        const IKrtObject polygon =
            Poly({{k.x, k.y}, {k.x + 3000, k.y}, {k.x + 3000, k.y + 3000}, {k.x, k.y + 3000}}, false);
        polygon.SetPrimaryIDEx("Far", false);
        const std::vector<TPoint> start = Vertices(polygon);
        DeselectAll();
        Select(polygon);
        Drag(kSlideToolId, {c.from, c.to});
        const IKrtObject moved = map->FindObject("Far");
        ASSERT_TRUE(moved);
        std::vector<TPoint> expected = start;
        for (TPoint &p : expected)
            p = {int32_t(int64_t(p.x) + c.to.x - c.from.x), int32_t(int64_t(p.y) + c.to.y - c.from.y)};
        EXPECT_EQ(Vertices(moved), expected);
    }
}

TEST_P(SlideTest, AStepPastTheCoordinateRangeIsToldAndClosesTheStep)
{
    struct Case {
        uint8_t id;
        std::vector<TPoint> path;
    };
    constexpr int32_t kNear = INT32_MAX - 3000;
    // The box's centre is (kNear + 1500, 1500); turning by 45 degrees takes
    // a corner 2121 from it, past the range; sliding by 5000 too.
    const Case cases[] = {
        {kSlideToolId, {{0, 0}, {10, 0}, {5010, 0}}},
        {kRotateToolId, {{kNear + 1500 + 1000, 1500}, {kNear + 1500 + 1000, 2500}}},
        {kSlideToolId, {{0, 2000}, {0, INT32_MIN}}},
    };
    for (const Case &c : cases) {
        for (const IKrtObject &o : OfType(*map, otPolygon))
            map->DeleteObject(o);
        const IKrtObject polygon =
            Poly({{kNear, 0}, {kNear + 3000, 0}, {kNear + 3000, 3000}, {kNear, 3000}}, false);
        polygon.SetPrimaryIDEx("Edge", false);
        DeselectAll();
        Select(polygon);
        const std::vector<int32_t> selected = SelectedHandles();
        const std::string before = SavedSelecting(selected);
        MessageRecorder boxes;
        Arm(c.id);
        for (const TPoint &p : c.path)
            Move(p.x, p.y, true);
        ASSERT_EQ(boxes.texts.size(), 1u) << int(c.id);
        EXPECT_NE(boxes.texts[0].find("range"), std::string::npos) << boxes.texts[0];
        EXPECT_FALSE(Tool(c.id).Busy());
        EXPECT_FALSE(Tool(c.id).Dragging());
        EXPECT_FALSE(button->Latched());
        EXPECT_EQ(map->NextUndoCode, c.id == kSlideToolId ? 37 : 38) << "the step is closed";
        ASSERT_TRUE(map->FindObject("Edge")) << "the object keeps its identifier";
        Move(0, 0, true); // the tool is no longer armed: nothing happens
        EXPECT_EQ(boxes.texts.size(), 1u);
        Undo();
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before))
            << int(c.id) << ": one Undo gives the original back";
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, RotateTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, SlideTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, FixedMemberTest, ::testing::Values(ControlKind::Fake), KindName);

} // namespace
