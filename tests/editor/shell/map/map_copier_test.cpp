// The page copy into a new map and the cut of a map to a stencil, through
// the fake and the real control, with GEOS as the reference of the clipped
// areas and lengths.
#include "editor/shell/map/map_copier.h"
#include "tests/editor/shell/map/page_fixture.h"
#include "tests/editor/shell/support/editor_trace_log.h"
#include "tests/editor/shell/support/message_hook.h"

#include <algorithm>
#include <set>

namespace {

class CopierTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (IsSkipped())
            return;
        targetTab = std::make_unique<QWidget>();
        targetTab->resize(400, 300);
        target = std::make_unique<TPMap>(targetTab.get(), ClassOf(GetParam()));
        target->Control().UnitsSet(1, kUnitCentimetre);
        target->Control().UnitsSet(2, kUnitCentimetre);
        target->OnProgress = [this](TPMap &, int32_t operation, int32_t percent) {
            progress.emplace_back(operation, percent);
        };
    }
    void TearDown() override
    {
        target.reset();
        targetTab.reset();
        MapTest::TearDown();
    }
    IKrtObject Add(const TPoly &poly, const IKrtObject &layer) { return map->AddPolyGeometry(poly, layer); }

    std::unique_ptr<QWidget> targetTab;
    std::unique_ptr<TPMap> target;
    std::vector<std::pair<int32_t, int32_t>> progress;
    GeosRef geos;
};

class PageCopy : public CopierTest {};

TEST_P(PageCopy, TheNewMapHoldsThePageClippedWithLayersThemesIdentifiersAndGroups)
{
    const PageFixture f = BuildPageFixture(*map);
    target->CopyFrom(*map);
    // The copy's own progress (the control reports its saving too).
    const std::vector<std::pair<int32_t, int32_t>> copying = progress;
    CheckPageCopy(*map, *target, f, GetParam());
    // Progress as operation 2, ending at 100.
    ASSERT_FALSE(copying.empty());
    EXPECT_EQ(copying.front(), std::make_pair(2, 0));
    EXPECT_EQ(copying.back(), std::make_pair(2, 100));
    for (const auto &[operation, percent] : copying) {
        EXPECT_EQ(operation, 2);
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

// The page takes a margin only while it leaves paper between it and the
// opposite one: the source's margins, which fit together, are all taken
// whatever the new map's margins were (a top grown where the old bottom was
// large, and the other way round).
TEST_P(PageCopy, TheSourcesMarginsAreTakenWhateverTheNewMapsWere)
{
    using Put = void (IKrtPage::*)(int32_t) const;
    const auto setMargins = [](TPMap &m, int32_t top, int32_t bottom, int32_t left, int32_t right) {
        const IKrtPage page = m.GetPage();
        for (const Put put : {&IKrtPage::PutMarginTop, &IKrtPage::PutMarginBottom, &IKrtPage::PutMarginLeft,
                              &IKrtPage::PutMarginRight})
            (page.*put)(0);
        page.PutMarginTop(top);
        page.PutMarginBottom(bottom);
        page.PutMarginLeft(left);
        page.PutMarginRight(right);
        m.SetPage(page);
    };
    BuildPageFixture(*map);
    const IKrtPage paper = map->GetPage();
    const int32_t tall = paper.Paper().SizeY() * 3 / 4, wide = paper.Paper().SizeX() * 3 / 4;
    setMargins(*map, tall, 100, wide, 100);
    setMargins(*target, 100, tall, 100, wide);
    const IKrtPage asked = map->GetPage();
    ASSERT_EQ(asked.MarginTop(), tall);
    ASSERT_EQ(asked.MarginLeft(), wide);
    ASSERT_EQ(target->GetPage().MarginBottom(), tall);
    target->CopyFrom(*map);
    const IKrtPage copied = target->GetPage();
    EXPECT_EQ(copied.MarginTop(), tall);
    EXPECT_EQ(copied.MarginBottom(), 100);
    EXPECT_EQ(copied.MarginLeft(), wide);
    EXPECT_EQ(copied.MarginRight(), 100);
}

TEST_P(PageCopy, AnObjectWhoseCopyFailsStaysBehindAndTheRestAreCopied)
{
    if (!IsFake())
        GTEST_SKIP() << "needs the fake control's injected failure";
    const PageFixture f = BuildPageFixture(*map);
    // The first call on the source after the third object's progress fails:
    // the fourth object is the one left behind.
    int reports = 0;
    TMapCopier copier(*map, *target);
    copier.ClipBox = f.box;
    copier.Progress = [&](int32_t percent) {
        if (percent > 0 && ++reports == 3)
            FailNext(1001, "The object cannot be read");
    };
    const std::vector<IKrtObject> sources = ObjectsOf(*map);
    copier.CopyRect();
    int copiedPolys = int(OfType(*target, otPolygon).size() + OfType(*target, otPolyline).size());
    EXPECT_GE(copiedPolys, 4) << "the copy went on after the failing object";
    EXPECT_EQ(Summary(*map).size(), sources.size()) << "the source is as it was";
}

// Many objects failing in one copy: each is written to the trace log as an
// error, and the copy reports one problem for all of them, so the editor
// shows one "unusual error" box, not one for each object.
TEST_P(PageCopy, ObjectsWhoseCopiesFailAreTracedEachAndReportedOnce)
{
    if (!IsFake())
        GTEST_SKIP() << "needs the fake control's injected failure";
    const PageFixture f = BuildPageFixture(*map);
    const EditorTraceLog log;
    MessageRecorder boxes;
    TMapCopier copier(*map, *target);
    copier.ClipBox = f.box;
    bool copying = true;
    copier.Progress = [&](int32_t percent) {
        if (copying && percent > 0 && percent < 100)
            FailNext(1001, "The object cannot be read");
        copying = copying && percent < 100;
    };
    copier.CopyRect();
    const size_t failed = log.Errors("Copying object").size();
    EXPECT_GE(failed, 2u);
    const std::vector<std::string> reported = log.Problems("Copying failed for ");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Copying failed for " + std::to_string(failed) + " objects"),
              std::string::npos)
        << reported[0];
    EXPECT_EQ(boxes.texts.size(), 1u) << "one box for the whole copy";
}

TEST_P(PageCopy, AClipThatFailsLeavesItsObjectAndGoesOn)
{
    if (!IsFake())
        GTEST_SKIP() << "needs the fake control's injected failure";
    const IKrtObject layer = map->NewLayer("Fields", 100);
    const std::vector<TPoly> crossing = {
        MakeRing({{500, 100}, {1500, 100}, {1500, 200}, {500, 200}}),
        MakeRing({{500, 300}, {1500, 300}, {1500, 400}, {500, 400}}),
        MakeRing({{500, 500}, {1500, 500}, {1500, 600}, {500, 600}}),
    };
    for (const TPoly &p : crossing)
        Add(p, layer);
    TMapCopier copier(*map, *map);
    copier.ClipBox = TClipBox({0, 0}, {1000, 1000});
    // The object after the first polygon fails as soon as it is read.
    bool failed = false;
    copier.Progress = [&](int32_t) {
        if (!failed && OfType(*map, otPolygon).size() == crossing.size() &&
            PolyOf(OfType(*map, otPolygon).back()).Get(1).x == 1000) {
            failed = true;
            FailNext(1001, "The object cannot be read");
        }
    };
    copier.ClipRect();
    ASSERT_TRUE(failed);
    int whole = 0, clipped = 0;
    for (const IKrtObject &o : OfType(*map, otPolygon)) {
        const TPoly p = PolyOf(o);
        const TBounds b = TBounds::FromPoly(p);
        (b.Max.x == 1500 ? whole : clipped)++;
        EXPECT_EQ(o.hLayer(), layer.hObject());
    }
    EXPECT_EQ(whole, 1) << "the object that failed is as it was";
    EXPECT_EQ(clipped, 2) << "the others were clipped";
}

// The copy's numbers are the source's centimetres, so its grid system is
// the source's, whatever grid the new map took when it was made; a source
// whose grid is not decided leaves the new map's as it is. The grid is held
// by one private layer, which the copy does not duplicate.
TEST_P(PageCopy, TheNewMapTakesTheSourcesGridSystem)
{
    struct Case {
        int32_t source; // 255: the source has no grid layer
        int32_t target; // 255: the new map has none
        int32_t expected;
    };
    const Case cases[] = {{62, 61, 62}, {0, 61, 0}, {33, 62, 33}, {61, 61, 61}, {62, 255, 62}, {255, 61, 61}};
    const auto gridLayers = [](TPMap &m) {
        int count = 0;
        for (const IKrtObject &o : CollectionSnapshot(m.Control().MapLayers()))
            if (const int32_t n = o.Layer().Number(); n >= 0 && n / 256 == 130560 / 256)
                ++count;
        return count;
    };
    const auto fresh = [](std::unique_ptr<TPMap> &m, QWidget *parent) {
        m.reset();
        m = std::make_unique<TPMap>(parent, ClassOf(GetParam()));
        m->Control().UnitsSet(1, kUnitCentimetre);
        m->Control().UnitsSet(2, kUnitCentimetre);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " into " + std::to_string(c.target));
        fresh(map, tab.get());
        map->SetPageScale(2500.0);
        fresh(target, targetTab.get());
        BuildPageFixture(*map);
        if (c.source != 255)
            map->SetGridSystem(c.source);
        if (c.target != 255)
            target->SetGridSystem(c.target);
        target->CopyFrom(*map);
        EXPECT_EQ(target->GridSystem(), c.expected);
        EXPECT_EQ(gridLayers(*target), c.expected == 255 ? 0 : 1);
        EXPECT_EQ(map->GridSystem(), c.source) << "the source is as it was";
    }
}

// Groups inside groups come into the copy inside the copies of the groups
// that held them, each with its identifier, also a group whose members are
// all groups; a member left off the page, or clipped away, takes no group
// with it, nor the groups around that group.
TEST_P(PageCopy, GroupsInsideGroupsKeepTheirNesting)
{
    const PageFixture f = BuildPageFixture(*map);
    const int32_t x0 = f.box.Min.x, y0 = f.box.Min.y;
    const auto line = [&](int32_t dx, int32_t dy) {
        return AddGeometry(*map, MakePolyline({{x0 + dx, y0 + dy}, {x0 + dx + 50, y0 + dy + 20}}), f.roads);
    };
    const auto group = [&](const std::string &id, std::initializer_list<IKrtObject> members) {
        const IKrtObject g = map->NewGroup();
        for (const IKrtObject &m : members)
            map->AddToGroup(m, g);
        g.PutPrimaryID(id);
        return g;
    };
    // Estate { Farm { two lines }, a line }, Parish { Village { a line } },
    // Far { a line off the page }.
    const IKrtObject farm = group("Farm", {line(100, 100), line(200, 100)});
    const IKrtObject estate = group("Estate", {farm, line(300, 100)});
    const IKrtObject village = group("Village", {line(400, 100)});
    group("Parish", {village});
    const IKrtObject offPage =
        AddGeometry(*map, MakePolyline({{f.box.Max.x + 1000, y0}, {f.box.Max.x + 2000, y0 + 100}}), f.roads);
    group("Far", {offPage});
    // A line across the page's corner box but outside the page: copied, then
    // clipped away, which leaves its group and the group around it empty.
    const IKrtObject corner = AddGeometry(
        *map, MakePolyline({{f.box.Max.x + 100, f.box.Max.y - 50}, {f.box.Max.x - 50, f.box.Max.y + 100}}),
        f.roads);
    group("Ward", {group("Hamlet", {corner})});
    ASSERT_EQ(farm.hGroup(), estate.hObject()) << "the source nests the groups";

    target->CopyFrom(*map);

    const auto copied = [&](const std::string &id) {
        IKrtObject found;
        for (const IKrtObject &g : OfType(*target, otGroup))
            if (g.PrimaryID() == id)
                found = g;
        return found;
    };
    struct Case {
        const char *group;
        const char *around; // "" for none
        int members;
    };
    const Case cases[] = {
        {"Farm", "Estate", 2}, {"Estate", "", 2}, {"Village", "Parish", 1}, {"Parish", "", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        const IKrtObject g = copied(c.group);
        ASSERT_TRUE(g);
        EXPECT_EQ(g.Group().Objects().Count(), c.members);
        const IKrtObject around = target->GetObject(g.hGroup());
        if (*c.around) {
            ASSERT_TRUE(around);
            EXPECT_EQ(around.PrimaryID(), c.around);
        } else {
            EXPECT_TRUE(!around || around.PrimaryID().empty()) << "at the top, not in " << around.PrimaryID();
        }
    }
    for (const char *gone : {"Far", "Hamlet", "Ward"})
        EXPECT_FALSE(copied(gone)) << gone << ": a group with nothing on the page";
}

INSTANTIATE_TEST_SUITE_P(Controls, PageCopy, ::testing::ValuesIn(ControlKinds()), KindName);

// --- The stencil cut -----------------------------------------------------------------

class Stencil : public CopierTest {};

TEST_P(Stencil, ObjectsAreCutToTheStencilPolygon)
{
    const IKrtObject layer = map->NewLayer("Fields", 100);
    const TPoly stencilPoly = MakeRing({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const IKrtObject stencil = Add(stencilPoly, layer);
    const TPoly crossingLine = MakePolyline({{-500, 500}, {500, 400}, {1500, 300}});
    Add(crossingLine, layer);
    const TPoly insidePoly = MakeRing({{100, 100}, {300, 100}, {200, 300}});
    const IKrtObject inside = Add(insidePoly, layer);
    Add(MakeRing({{-2000, -2000}, {3000, -2000}, {3000, 3000}, {-2000, 3000}}), layer);
    const TPoly slanting = MakeRing({{800, 800}, {1700, 900}, {900, 1900}});
    const IKrtObject slantingObject = Add(slanting, layer);
    slantingObject.SetPrimaryIDEx("S1", true);
    Add(MakeRing({{5000, 5000}, {6000, 5000}, {5500, 6000}}), layer);
    map->NewText("out", 1200, 500, nullptr, layer);
    map->NewText("in", 500, 500, nullptr, layer);
    // A bow-tie across the stencil's edge cannot be cut: it stays as it was.
    const TPoly bowTie = MakeRing({{900, 100}, {1100, 300}, {1100, 100}, {900, 300}});
    const IKrtObject crossed = Add(bowTie, layer);
    map->OnProgress = [this](TPMap &, int32_t operation, int32_t percent) {
        progress.emplace_back(operation, percent);
    };

    ClipMap(*map, stencil);

    // Handles of deleted objects are given again to new ones: what is left
    // is told by content.
    std::multiset<std::string> left = Summary(*map);
    auto has = [&](const IKrtObject &o, const TPoly &poly) {
        std::string points;
        for (const TPoint &p : poly.Points.Items())
            points += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        return std::any_of(left.begin(), left.end(),
                           [&](const std::string &line) { return line.ends_with(points); }) &&
               (o.IsNone() || PolyOf(o).Points.Items() == poly.Points.Items());
    };
    auto hasText = [&](const std::string &text) {
        return std::any_of(left.begin(), left.end(), [&](const std::string &line) {
            return line.starts_with("3 ") && line.ends_with(" " + text);
        });
    };
    EXPECT_TRUE(has(stencil, stencilPoly)) << "the stencil stays";
    EXPECT_TRUE(has(inside, insidePoly)) << "wholly inside: unchanged";
    EXPECT_FALSE(has({}, crossingLine));
    EXPECT_FALSE(has({}, MakeRing({{-2000, -2000}, {3000, -2000}, {3000, 3000}, {-2000, 3000}})));
    EXPECT_FALSE(has({}, slanting));
    EXPECT_FALSE(has({}, MakeRing({{5000, 5000}, {6000, 5000}, {5500, 6000}})));
    EXPECT_FALSE(hasText("out"));
    EXPECT_TRUE(hasText("in"));
    EXPECT_TRUE(has(crossed, bowTie)) << "a cut that fails leaves the object";

    // What replaced them: the line's piece inside, a copy of the stencil for
    // the polygon around it, the slanting polygon's part inside.
    const GeosPtr square(geos, geos.Polygon(stencilPoly));
    const GeosPtr lineRef(geos, geos.Line(crossingLine));
    const GeosPtr lineCut(geos, geos.Intersection(lineRef.get(), square.get()));
    TPolys pieces;
    for (const IKrtObject &o : OfType(*map, otPolyline)) {
        EXPECT_EQ(o.hLayer(), layer.hObject());
        pieces.Add(PolyOf(o));
    }
    ExpectSameLengths(pieces, geos.Parts(lineCut.get(), 1), 3);

    const GeosPtr slantRef(geos, geos.Polygon(slanting));
    const GeosPtr slantCut(geos, geos.Intersection(slantRef.get(), square.get()));
    std::vector<double> expected = {stencilPoly.Clone().Area(), stencilPoly.Clone().Area(),
                                    insidePoly.Clone().Area(), TPoly(bowTie).Area(),
                                    geos.Area(slantCut.get()) / 10000};
    std::vector<double> areas;
    std::vector<TPoly> rings;
    for (const IKrtObject &o : OfType(*map, otPolygon)) {
        rings.push_back(PolyOf(o));
        areas.push_back(rings.back().Area());
    }
    ASSERT_EQ(areas.size(), expected.size());
    std::sort(areas.begin(), areas.end());
    std::sort(expected.begin(), expected.end());
    const double bound = RoundingBound(rings, {&stencilPoly, &slanting}, 0.71);
    for (size_t i = 0; i < areas.size(); i++)
        EXPECT_NEAR(areas[i], expected[i], bound + 1e-9);

    // The piece inside kept the identifier (its label, outside the stencil,
    // went with the texts outside).
    const IKrtObject piece = map->FindObject("S1");
    ASSERT_TRUE(piece);
    EXPECT_NEAR(PolyOf(piece).Area(), geos.Area(slantCut.get()) / 10000, bound + 1e-9);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(2, 100));
}

// The pieces of a group's member take its place in the group: a parcel of
// several polygons cut by the stencil stays one group with its identifier,
// whether a member is cut, replaced by the stencil's shape or left whole;
// a member wholly outside goes.
TEST_P(Stencil, PiecesOfAGroupsMembersStayInTheGroup)
{
    const IKrtObject layer = map->NewLayer("Fields", 100);
    const IKrtObject stencil = Add(MakeRing({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}), layer);
    const IKrtObject parcel = map->NewGroup();
    ASSERT_TRUE(parcel);
    for (const TPoly &member :
         {MakeRing({{800, 800}, {1700, 900}, {900, 1900}}), MakeRing({{100, 100}, {300, 100}, {200, 300}}),
          MakeRing({{-2000, -2000}, {3000, -2000}, {3000, 3000}, {-2000, 3000}}),
          MakeRing({{5000, 5000}, {6000, 5000}, {5500, 6000}})})
        map->AddToGroup(Add(member, layer), parcel);
    parcel.SetPrimaryIDEx("P1", true);
    ASSERT_EQ(parcel.Group().Objects().Count(), 4);

    ClipMap(*map, stencil);

    const IKrtObject group = map->FindObject("P1");
    ASSERT_TRUE(group);
    EXPECT_EQ(group.Group().Objects().Count(), 3) << "the cut piece, the stencil's shape, the inside member";
    for (const IKrtObject &o : OfType(*map, otPolygon))
        if (o.hObject() != stencil.hObject())
            EXPECT_EQ(o.hGroup(), group.hObject()) << PolyOf(o).Count() << " corners";
    EXPECT_EQ(OfType(*map, otPolygon).size(), 4u);
}

TEST_P(Stencil, AStencilThatIsNoSimplePolygonChangesNothing)
{
    const IKrtObject line = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, true);
    const IKrtObject flat = Poly({{0, 0}, {500, 500}, {1000, 1000}}, false);
    const IKrtObject bowTie = Poly({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}, false);
    Poly({{5000, 5000}, {6000, 5000}, {5500, 6000}}, false);
    Poly({{100, 100}, {3000, 100}}, true);
    map->NewText("far", 9000, 9000, nullptr, {});
    const std::multiset<std::string> before = Summary(*map);
    for (const IKrtObject &stencil : {line, flat, bowTie, IKrtObject()}) {
        ClipMap(*map, stencil);
        EXPECT_EQ(Summary(*map), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, Stencil, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
