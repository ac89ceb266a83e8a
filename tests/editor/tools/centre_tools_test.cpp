// The page centring tools, the reflection of the selection and the cut of
// the map to a stencil, each one undo step that Undo takes back byte for
// byte, with GEOS as the reference of the stencil cut.
#include "editing_fixture.h"
#include "tests/support/map_groups.h"

#include "editor/tools/centre_tools.h"

#include <algorithm>
#include <climits>
#include <map>

namespace {

// Drives editor tools through mgr->ToolClick and judges each click by its effect on the map. A
// typical test builds shapes, selects some, notes the saved bytes, a summary or the next undo
// code, clicks, and compares. Where a click changed the document, one Undo must then restore the
// noted state; where it was refused or had nothing to do, the state must already match. The
// snapshots have to be taken after the shapes are drawn and before the click. The parameterised
// fixtures run once for each control kind, and IsFake() leaves out what the fake control cannot
// show.
class CentreTest : public EditingTest {};

TEST_P(CentreTest, CentrePageMovesThePageCentreToTheViewOrTheSelection)
{
    // The odd corners 3001 and 2001 make the rounding visible: the exact middle is (2000.5,
    // 1500.5), but halving each edge by itself gives 500 + 1500 = 2000 and 500 + 1000 = 1500.
    const IKrtObject polygon = Poly({{1000, 1000}, {3001, 1000}, {3001, 2001}, {1000, 2001}}, false);
    struct Case {
        uint8_t id;
        bool select;
        bool moves;
    };
    const Case cases[] = {
        {kCentrePageToolId, false, true},
        {kCentreSelectionToolId, true, true},
        {kCentreSelectionToolId, false, false},
    };
    // The polygon stays in the map for all three cases; only the selection differs, so the last
    // case shows the selection tool disabled by an empty selection and not by an empty map.
    for (const Case &c : cases) {
        DeselectAll();
        if (c.select)
            Select(polygon);
        EXPECT_EQ(mgr->GetState(c.id), c.moves) << int(c.id);
        // The page starts far from both centres.
        const IKrtPage page = map->GetPage();
        // Without this reset the second case would start from the page the first had placed, and a
        // tool that did nothing could pass if the two centres lay close together.
        page.PutOriginX(-900000);
        page.PutOriginY(700000);
        map->SetPage(page);
        const std::pair<int32_t, int32_t> start = map->PageCentre();
        // Read before the click, because the tool ends by showing the whole page, which can shift
        // the view away from the centre the page was meant to take.
        const TPoint view = map->ViewCentre();
        const std::vector<int32_t> selected = SelectedHandles();
        const std::string before = SavedSelecting(selected);
        const int32_t code = map->NextUndoCode;
        // Cleared after the snapshot and just before the click, so that the mark read below can
        // only come from the click.
        map->SetModified(false);
        // ToolClick returns true for the disabled case as well, so its result does not tell
        // whether the page moved; the centre, the mark and the undo code do.
        EXPECT_TRUE(mgr->ToolClick(nullptr, c.id));
        const std::pair<int32_t, int32_t> centre = map->PageCentre();
        EXPECT_EQ(map->IsModified(), c.moves) << "a moved page is saved with the document";
        if (!c.moves) {
            EXPECT_EQ(centre, start);
            EXPECT_EQ(map->NextUndoCode, code);
            continue;
        }
        // 1000 div 2 + 3001 div 2, 1000 div 2 + 2001 div 2.
        const std::pair<int32_t, int32_t> expected =
            c.id == kCentrePageToolId ? std::make_pair(view.x, view.y) : std::make_pair(2000, 1500);
        // The page's extents are halved with div both ways: within a unit.
        EXPECT_NEAR(centre.first, expected.first, 1) << int(c.id);
        EXPECT_NEAR(centre.second, expected.second, 1) << int(c.id);
        EXPECT_EQ(map->Command, 433) << "the whole page is shown";
        if (IsFake())
            continue; // the fake control keeps no page in its history
        EXPECT_EQ(map->NextUndoCode, 280);
        // Only the selection tool is clicked twice, as its target stays put while the first click
        // changes the view that the other tool centres on.
        if (c.id == kCentreSelectionToolId) {
            // Again: the page is centred on the selection already, and no
            // step or mark is left.
            const int32_t steps = map->Control().UndoRedo().GetLong("UndoItemsCount");
            const std::string centred = SavedSelecting(selected);
            map->SetModified(false);
            EXPECT_TRUE(mgr->ToolClick(nullptr, c.id));
            EXPECT_FALSE(map->IsModified());
            EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
            EXPECT_TRUE(SameBytes(SavedSelecting(selected), centred));
        }
        // A single Undo reaches the start only if the repeated click left no step of its own;
        // otherwise it would stop at the page already centred.
        Undo();
        EXPECT_EQ(map->PageCentre(), start);
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before)) << int(c.id);
    }
}

class ReflectTest : public EditingTest {};

// The mirror line is the far edge of the selection's box: going east x becomes 2 * maxX - x, going
// north y becomes 2 * maxY - y. With the polygon, maxX is 3000, so the line's 1000 goes to 5000
// and 2500 to 3500. With the line and text, maxX is 2500, so 1000 goes to 4000 and 2500 stays.
TEST_P(ReflectTest, MirrorImagesLieBeyondTheEastOrNorthEdgeOfTheSelection)
{
    struct Case {
        uint8_t id;
        bool withText; // a text instead of the polygon
        std::vector<TPoint> lineImage;
    };
    // The line (1000, 1200)-(2500, 3000) with the polygon's box 1000..3000
    // (both ways), or alone under a small text at its middle.
    const Case cases[] = {
        {kReflectEastToolId, false, {{5000, 1200}, {3500, 3000}}},
        {kReflectNorthToolId, false, {{1000, 4800}, {2500, 3000}}},
        {kReflectEastToolId, true, {{4000, 1200}, {2500, 3000}}},
        {kReflectNorthToolId, true, {{1000, 4800}, {2500, 3000}}},
    };
    for (const Case &c : cases) {
        // Undo takes away the images but not the shapes drawn for the case, so these are deleted
        // here; the exact counts of lines, polygons and texts below depend on it.
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() == otPolygon || o.ObjectType() == otPolyline || o.ObjectType() == otText)
                map->DeleteObject(o);
        const IKrtObject line = Poly({{1000, 1200}, {2500, 3000}}, true);
        DeselectAll();
        Select(line);
        int32_t polygonHandle = 0;
        if (c.withText) {
            // The text lies inside the line's box, so it leaves the mirror edge where the line
            // alone would put it.
            Select(Text("t", 1700, 2000));
        } else {
            const IKrtObject polygon = Poly({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 2000}}, false);
            polygonHandle = polygon.hObject();
            Select(polygon);
        }
        EXPECT_TRUE(mgr->GetState(c.id));
        const std::multiset<std::string> summary = Summary(*map);
        const std::vector<int32_t> selected = SelectedHandles();
        const std::string before = SavedSelecting(selected);
        // The handle tells original from image later, so the test does not depend on the order in
        // which the map lists its objects.
        const int32_t lineHandle = line.hObject();
        EXPECT_TRUE(mgr->ToolClick(nullptr, c.id));
        EXPECT_EQ(map->NextUndoCode, 18);
        const std::vector<IKrtObject> lines = OfType(*map, otPolyline);
        ASSERT_EQ(lines.size(), 2u);
        const IKrtObject lineImage = lines[0].hObject() == lineHandle ? lines[1] : lines[0];
        // The vertices are compared in order, so the image must also run in the same direction as
        // its original: first vertex from first vertex.
        EXPECT_EQ(Vertices(lineImage), c.lineImage) << int(c.id);
        EXPECT_EQ(lineImage.hLayer(), line.hLayer());
        EXPECT_EQ(OfType(*map, otText).size(), c.withText ? 1u : 0u) << "texts are not reflected";
        const std::vector<IKrtObject> polygons = OfType(*map, otPolygon);
        if (!c.withText) {
            ASSERT_EQ(polygons.size(), 2u);
            const IKrtObject image = polygons[0].hObject() == polygonHandle ? polygons[1] : polygons[0];
            // The image shares the edge at 3000 with the original and reaches 5000, the mirror of
            // 1000. Only the box is checked here, not the order of the corners.
            const TBounds b = TBounds::FromPoly(PolyOf(image));
            if (c.id == kReflectEastToolId)
                EXPECT_EQ(std::make_pair(b.Min.x, b.Max.x), std::make_pair(3000, 5000));
            else
                EXPECT_EQ(std::make_pair(b.Min.y, b.Max.y), std::make_pair(3000, 5000));
        }
        Undo();
        EXPECT_EQ(Summary(*map), summary) << "one Undo takes every image away";
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
    }
}

TEST_P(ReflectTest, AnImagePastTheCoordinateRangeAddsNothingAndIsTold)
{
    // Mirrored about INT32_MAX - 10, this line's own left end would already land at INT32_MAX +
    // 4980, just past the range.
    const IKrtObject near = Poly({{INT32_MAX - 5000, 0}, {INT32_MAX - 10, 0}}, true);
    // Its image would lie at 2 * 2147483637 + 2000000000 = 6294967274. Cut to 32 bits that is
    // 1999999978, which looks like a valid coordinate, so the range has to be judged in wider
    // arithmetic.
    const IKrtObject far = Poly({{-2000000000, 0}, {-2000000000, 100}}, true);
    // The same trap for y: 2 * 2147483646 + 2147483643 = 6442450935 would wrap to 2147483639,
    // again within the range.
    const IKrtObject top = Poly({{0, INT32_MAX - 1}, {0, INT32_MIN + 5}}, true);
    struct Case {
        IKrtObject a, b;
        uint8_t id;
    };
    // The second case has a single line; its empty IKrtObject tests false below and is not
    // selected.
    const Case cases[] = {{near, far, kReflectEastToolId}, {top, IKrtObject(), kReflectNorthToolId}};
    for (const Case &c : cases) {
        DeselectAll();
        Select(c.a);
        if (c.b)
            Select(c.b);
        const std::multiset<std::string> summary = Summary(*map);
        const int32_t code = map->NextUndoCode;
        // A fresh recorder for each case starts with no texts, so the count of one belongs to this
        // click alone.
        MessageRecorder boxes;
        EXPECT_TRUE(mgr->ToolClick(nullptr, c.id));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("range"), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(Summary(*map), summary);
        EXPECT_EQ(map->NextUndoCode, code);
    }
}

// A group chosen as a whole gives the images of its lines and polygons at
// every depth, in one step; the group and its members stay as they were.
TEST_P(ReflectTest, TheShapesOfAGroupChosenAsAWholeAreReflectedAndTheGroupsStay)
{
    const IKrtObject line = Poly({{1000, 1200}, {2500, 3000}}, true);
    const IKrtObject polygon = Poly({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 2000}}, false);
    const IKrtObject text = Text("t", 1700, 2000);
    // The inner group must exist before the outer one can take it as a member; the polygon thus
    // sits two levels down.
    const IKrtObject inner = AddNamedGroup(*map, "Inner", {polygon, text});
    const IKrtObject outer = AddNamedGroup(*map, "Outer", {line, inner});
    ASSERT_TRUE(inner && outer);
    DeselectAll();
    Select(outer);
    const std::multiset<std::string> summary = Summary(*map);
    const std::string before = SavedSelecting({outer.hObject()});
    EXPECT_TRUE(mgr->GetState(kReflectEastToolId));
    EXPECT_TRUE(mgr->ToolClick(nullptr, kReflectEastToolId));
    EXPECT_EQ(map->NextUndoCode, 18);
    const std::vector<IKrtObject> lines = OfType(*map, otPolyline);
    ASSERT_EQ(lines.size(), 2u);
    const IKrtObject lineImage = lines[0].hObject() == line.hObject() ? lines[1] : lines[0];
    // The mirror edge comes from the polygon two levels down, at x = 3000. Taken from the line's
    // own edge at 2500, the image would start at 4000 instead of 5000.
    EXPECT_EQ(Vertices(lineImage), (std::vector<TPoint>{{5000, 1200}, {3500, 3000}}));
    const std::vector<IKrtObject> polygons = OfType(*map, otPolygon);
    ASSERT_EQ(polygons.size(), 2u);
    const IKrtObject image = polygons[0].hObject() == polygon.hObject() ? polygons[1] : polygons[0];
    const TBounds b = TBounds::FromPoly(PolyOf(image));
    EXPECT_EQ(std::make_pair(b.Min.x, b.Max.x), std::make_pair(3000, 5000));
    EXPECT_EQ(OfType(*map, otText).size(), 1u) << "texts are not reflected";
    // The links to the parents are checked one by one, so a reflection that flattened or regrouped
    // the originals would fail even with the right images.
    EXPECT_EQ(line.hGroup(), outer.hObject());
    EXPECT_EQ(inner.hGroup(), outer.hObject());
    EXPECT_EQ(polygon.hGroup(), inner.hObject());
    EXPECT_EQ(text.hGroup(), inner.hObject());
    Undo();
    EXPECT_EQ(Summary(*map), summary) << "one Undo takes every image away";
    EXPECT_TRUE(SameBytes(SavedSelecting({outer.hObject()}), before));
}

TEST_P(ReflectTest, ReflectNeedsALineOrPolygonSelected)
{
    const IKrtObject text = Text("t", 0, 0);
    const IKrtObject line = Poly({{0, 0}, {10, 10}}, true);
    struct Case {
        std::vector<IKrtObject> selected;
        bool enabled;
    };
    // A group chosen as a whole counts by what it holds at every depth.
    const IKrtObject lineInside = Poly({{20, 20}, {30, 30}}, true);
    const IKrtObject textInside = Text("u", 40, 40);
    const IKrtObject words = AddNamedGroup(*map, "Words", {textInside});
    const IKrtObject around = AddNamedGroup(*map, "Around", {AddNamedGroup(*map, "Inside", {lineInside})});
    // One line is enough to enable the tools, whatever texts are chosen beside it, and a group
    // holding only text counts as text.
    const Case cases[] = {{{}, false},      {{text}, false},       {{text, line}, true},
                          {{line}, true},   {{words}, false},      {{words, text}, false},
                          {{around}, true}, {{text, around}, true}};
    for (const Case &c : cases) {
        DeselectAll();
        for (const IKrtObject &o : c.selected)
            Select(o);
        EXPECT_EQ(mgr->GetState(kReflectEastToolId), c.enabled);
        EXPECT_EQ(mgr->GetState(kReflectNorthToolId), c.enabled);
    }
}

class StencilToolTest : public EditingTest {
protected:
    GeosRef geos;
};

TEST_P(StencilToolTest, EachLayersAreasAndLengthsAreGeosIntersectionsWithTheStencil)
{
    const IKrtObject a = map->NewLayer("A", 300);
    const IKrtObject b = map->NewLayer("B", 301);
    // A convex pentagon with slanted sides, so the crossings generally fall between whole
    // coordinates. The shapes below cover the cases: partly inside, wholly inside, wholly outside,
    // and an open line that dips out through the bottom and so leaves two pieces.
    TPoly stencilPoly(true);
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {6000, -500}, {8000, 4000}, {3000, 7000}, {-1000, 4500}})
        stencilPoly.AddXY(x, y);
    struct Shape {
        std::vector<std::pair<int32_t, int32_t>> points;
        bool closed;
        IKrtObject layer;
    };
    const std::vector<Shape> shapes = {
        {{{-3000, -3000}, {2500, -2000}, {3000, 3000}, {-2000, 2500}}, true, a},
        {{{4000, 1000}, {12000, 1000}, {12000, 9000}, {4000, 9000}}, true, a},
        {{{-5000, 2000}, {10000, 2100}}, false, a},
        {{{1000, 1000}, {2000, 1000}, {1500, 2000}}, true, b},
        {{{-2000, 6000}, {3000, -2000}, {9000, 6000}}, false, b},
        {{{20000, 20000}, {21000, 20000}, {20500, 21000}}, true, b},
    };
    // Sums are kept per layer because one shape may become several pieces. Areas are in square
    // metres and lengths in map units, to match what Area() and Length() give further down.
    std::map<int32_t, std::pair<double, double>> expected; // layer -> area (m²), length
    for (const Shape &s : shapes) {
        TPoly p(s.closed);
        for (auto [x, y] : s.points)
            p.AddXY(x, y);
        map->AddPolyGeometry(p, s.layer);
        const GeosPtr stencilRef(geos, geos.Polygon(stencilPoly));
        const GeosPtr ref(geos, s.closed ? geos.Polygon(p) : geos.Line(p));
        const GeosPtr cut(geos, geos.Intersection(ref.get(), stencilRef.get()));
        auto &e = expected[s.layer.hObject()];
        // At 100 map units to the metre, 10000 square units make one square metre: a square of 100
        // by 100 units counts as 1. Lengths are left unscaled.
        for (double v : geos.Parts(cut.get(), s.closed ? 2 : 1))
            (s.closed ? e.first : e.second) += s.closed ? v / 10000 : v;
    }
    const IKrtObject c = map->NewLayer("C", 302);
    // The stencil gets a layer of its own, for which nothing is expected, and is skipped by its
    // handle when the pieces are measured.
    const IKrtObject stencil = map->AddPolyGeometry(stencilPoly, c);
    Text("out", 30000, 30000);
    DeselectAll();
    Select(stencil);
    ASSERT_TRUE(mgr->GetState(kStencilToolId));
    std::vector<int32_t> progress;
    // Other operations may report progress too; only the values of operation 2 are kept, so the
    // first and last can be checked as its start and end marks.
    map->OnProgress = [&](TPMap &, int32_t operation, int32_t value) {
        if (operation == 2)
            progress.push_back(value);
    };
    const std::string before = SavedSelecting({stencil.hObject()});
    const std::multiset<std::string> summary = Summary(*map);
    EXPECT_TRUE(mgr->ToolClick(nullptr, kStencilToolId));
    EXPECT_EQ(map->NextUndoCode, 6);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), -1) << "the status bar shows progress";
    EXPECT_EQ(progress.back(), -2) << "and is itself again";

    std::map<int32_t, std::pair<double, double>> got;
    for (const IKrtObject &o : ObjectsOf(*map)) {
        if (o.hObject() == stencil.hObject() || (o.ObjectType() != otPolygon && o.ObjectType() != otPolyline))
            continue;
        TPoly p = PolyOf(o);
        auto &g = got[o.hLayer()];
        if (o.ObjectType() == otPolygon)
            g.first += p.Area();
        else
            g.second += double(p.Length());
    }
    // A layer that lost everything gets a zero entry from got[layer] and so fails against its
    // expected sum. The 0.1 % leaves room for cut corners rounded to whole map units.
    for (const auto &[layer, e] : expected) {
        EXPECT_NEAR(got[layer].first, e.first, e.first * 0.001 + 1e-9) << map->LayerName(layer);
        EXPECT_NEAR(got[layer].second, e.second, e.second * 0.001 + 1e-9) << map->LayerName(layer);
    }
    EXPECT_TRUE(OfType(*map, otText).empty()) << "the text outside went";
    Undo();
    EXPECT_EQ(Summary(*map), summary);
    EXPECT_TRUE(SameBytes(SavedSelecting({stencil.hObject()}), before));
}

TEST_P(StencilToolTest, AStencilThatCrossesItselfIsRefusedWithAMessage)
{
    Poly({{100, 100}, {3000, 100}}, true);
    // The first side, y = x / 2, meets the third, y = 3000 - 1.5x, at (1500, 750), so the outline
    // crosses itself.
    const IKrtObject bowTie = Poly({{0, 0}, {2000, 1000}, {2000, 0}, {0, 3000}}, false);
    const IKrtObject line = Poly({{0, 0}, {10, 10}}, true);
    struct Case {
        std::vector<IKrtObject> selected;
        bool enabled;
    };
    // The order matters: the bow tie alone comes last and is still selected when the tool is
    // clicked below. The tool is enabled for it, as the crossing is only found on the click.
    const Case cases[] = {{{line}, false}, {{bowTie, line}, false}, {{bowTie}, true}};
    for (const Case &c : cases) {
        DeselectAll();
        for (const IKrtObject &o : c.selected)
            Select(o);
        EXPECT_EQ(mgr->GetState(kStencilToolId), c.enabled);
    }
    const std::multiset<std::string> summary = Summary(*map);
    const int32_t code = map->NextUndoCode;
    MessageRecorder boxes;
    EXPECT_TRUE(mgr->ToolClick(nullptr, kStencilToolId));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The map cannot be cut to this stencil: it crosses itself.");
    EXPECT_EQ(Summary(*map), summary);
    EXPECT_EQ(map->NextUndoCode, code);
}

// A stencil that holds the whole map cuts nothing away: no undo step, the
// modified mark as it was, the document as saved.
TEST_P(StencilToolTest, AStencilAroundEverythingLeavesTheMapAsItWas)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control marks every write";
    // All three objects lie well inside the stencil's square from -1000 to 5000, so nothing
    // touches its outline.
    Poly({{100, 100}, {3000, 100}, {2000, 2000}}, false);
    Poly({{500, 500}, {2500, 900}}, true);
    Text("in", 1500, 1500);
    const IKrtObject stencil = Poly({{-1000, -1000}, {5000, -1000}, {5000, 5000}, {-1000, 5000}}, false);
    DeselectAll();
    Select(stencil);
    ASSERT_TRUE(mgr->GetState(kStencilToolId));
    const std::string before = SavedSelecting({stencil.hObject()});
    const int32_t steps = map->Control().UndoRedo().GetLong("UndoItemsCount");
    map->SetModified(false);
    EXPECT_TRUE(mgr->ToolClick(nullptr, kStencilToolId));
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(map->Control().UndoRedo().GetLong("UndoItemsCount"), steps);
    EXPECT_TRUE(SameBytes(SavedSelecting({stencil.hObject()}), before));
}

// The page is no object to delete: the editor's Delete (185), the
// control's Cut (203) and the editor's own Cut (52) with the page selected
// beside a polygon leave the page in the map. A command that deleted the
// polygon is one step, and Undo gives back the document byte for byte.
class PageKeptTest : public EditingTest {
protected:
    // The handles of the map's objects of a type.
    std::vector<int32_t> OfType(int32_t type) const
    {
        // This member hides the OfType(*map, type) that the other tests call. It returns handles,
        // which can still be compared after a command has deleted the object.
        std::vector<int32_t> found;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (o.ObjectType() == type)
                found.push_back(o.hObject());
        return found;
    }
};

TEST_P(PageKeptTest, DeleteAndCutLeaveThePage)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control has no page object";
    const std::vector<int32_t> pages = OfType(otPage);
    ASSERT_EQ(pages.size(), 1u);
    for (const uint8_t id : {uint8_t(185), uint8_t(203), uint8_t(52)}) {
        SCOPED_TRACE(int(id));
        const IKrtObject polygon = Poly({{0, 0}, {1000, 0}, {1000, 800}}, false);
        const std::vector<int32_t> selected{pages[0], polygon.hObject()};
        // This call also makes the selection: the page and the polygon are never passed to Select,
        // and the click below acts on what is left selected here.
        const std::string before = SavedSelecting(selected);
        ASSERT_EQ(SelectedHandles().size(), 2u) << "the page is selectable";
        const int32_t code = map->NextUndoCode;
        EXPECT_TRUE(mgr->ToolClick(nullptr, id));
        EXPECT_EQ(OfType(otPage), pages);
        const std::vector<int32_t> polygons = OfType(otPolygon);
        // Looked up by handle and not by count, since the polygon of each round stays in the map,
        // restored by Undo or never deleted.
        const bool deleted = std::find(polygons.begin(), polygons.end(), polygon.hObject()) == polygons.end();
        EXPECT_EQ(deleted, id != 52) << "the editor's Cut refuses a selection with the page";
        if (deleted) {
            EXPECT_NE(map->NextUndoCode, code);
            Undo();
        }
        // Holds on both paths: after the Undo of a deletion, and with no Undo at all when the
        // command refused.
        EXPECT_TRUE(SameBytes(SavedSelecting(selected), before));
    }
}

// Each parameterised fixture needs its own line here; without one its tests are not run for any
// control kind.
INSTANTIATE_TEST_SUITE_P(Controls, CentreTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, ReflectTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, StencilToolTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, PageKeptTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
