// Surveyed trees drawn by the tree survey rules: the canopy outline on its
// profile, the root protection area with GEOS as the reference of its
// area, the shadow sector, the stem with its labels on both controls, and a
// tree that does not fit the map's units leaving nothing behind.
#include "editing_fixture.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/tools/tree_data.h"

#include <cmath>
#include <map>
#include <geos_c.h>

#include <gtest/gtest.h>

namespace {

double Distance(const TPoint &a, int32_t x, int32_t y)
{
    return std::hypot(double(a.x) - x, double(a.y) - y);
}

// GEOS's area of the polygon, in square map units.
double GeosArea(const TPoly &poly)
{
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx, unsigned(poly.Count() + 1), 2);
    for (int i = 0; i <= poly.Count(); ++i) {
        const TPoint &p = poly.Get(i % poly.Count());
        GEOSCoordSeq_setXY_r(ctx, seq, unsigned(i), p.x, p.y);
    }
    GEOSGeometry *ring = GEOSGeom_createLinearRing_r(ctx, seq);
    GEOSGeometry *polygon = GEOSGeom_createPolygon_r(ctx, ring, nullptr, 0);
    double area = -1;
    GEOSArea_r(ctx, polygon, &area);
    GEOSGeom_destroy_r(ctx, polygon);
    GEOS_finish_r(ctx);
    return area;
}

TEST(TreeData, NormalisingFillsMissingRadiiWithTheMeanOfTheOthers)
{
    const struct {
        double s, w, n, e;
        double expected[5]; // east, north, west, south, east (map units)
    } cases[] = {
        {0, 0, 4, 0, {400, 400, 400, 400, 400}},
        {4, 2, 4, 2, {200, 400, 200, 400, 200}},
        {3, 0, 0, 1, {100, 200, 200, 300, 100}},
        {0, 0, 0, 0, {0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        TTreeData t;
        t.SetRadii(c.s, c.w, c.n, c.e);
        EXPECT_FALSE(t.Normalised());
        t.Normalise();
        EXPECT_TRUE(t.Normalised());
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(t.Radius(i), c.expected[i])
                << c.s << " " << c.w << " " << c.n << " " << c.e << " @" << i;
        t.SetRadius(1, 5);
        EXPECT_FALSE(t.Normalised());
    }
}

// Points of the canopy outline: on the ellipse quarter of their quadrant,
// scaled by the damped profile factor, straight north and south where the
// tangent is steep.
TEST(TreeData, CanopyPointsLieOnTheQuarterEllipses)
{
    TTreeData t;
    t.SetRadii(4, 2, 4, 2); // an upright oval: 2 m across, 4 m up and down
    t.Normalise();
    const double g1 = 0.4 + 0.6 * 0.9; // the damped factor 0.9
    const struct {
        double angle;
        double factor;
        TPoint point;
    } cases[] = {
        {0, 1, {200, 0}},
        {M_PI / 2, 1, {0, 400}},
        {M_PI, 1, {-200, 0}},
        {3 * M_PI / 2, 1, {0, -400}},
        {M_PI / 2, 0.9, {0, int32_t(std::nearbyint(g1 * 400))}},
        {3 * M_PI / 2 + 2 * M_PI, 0.9, {0, -int32_t(std::nearbyint(g1 * 400))}},
        {2 * M_PI, 0.9, {int32_t(std::nearbyint(g1 * 200)), 0}},
    };
    for (const auto &c : cases) {
        const TPoint p = t.CanopyPoint(c.angle, c.factor);
        EXPECT_EQ(p.x, c.point.x) << c.angle;
        EXPECT_EQ(p.y, c.point.y) << c.angle;
    }
    for (double angle = 0.1; angle < 4 * M_PI; angle += 0.37) {
        const TPoint p = t.CanopyPoint(angle, 1);
        const double onEllipse = std::pow(p.x / 200.0, 2) + std::pow(p.y / 400.0, 2);
        EXPECT_NEAR(onEllipse, 1, 0.02) << angle;
        // The point lies in the direction asked (within rounding).
        EXPECT_NEAR(std::remainder(std::atan2(p.y, p.x) - angle, 2 * M_PI), 0, 0.02) << angle;
    }
}

TEST(TreeData, CanopiesFollowTheProfileAndRepeatWithTheSeed)
{
    TTreeRandom a(7), b(7), c(8);
    TTreeData t;
    t.SetRadius(1, 4); // north alone: all four radii become 4 m
    t.MapX = 1000;
    t.MapY = -500;
    t.Random = &a;
    const auto first = t.CanopyPoly();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Count(), 59);
    EXPECT_TRUE(first->Closed);
    for (int i = 0; i < first->Count(); ++i) {
        const double r = Distance(first->Get(i), 1000, -500);
        EXPECT_GE(r, (0.4 + 0.6 * 0.915) * 400 - 1) << i;
        EXPECT_LE(r, (0.4 + 0.6 * 1.018) * 400 + 1) << i;
    }
    t.Random = &b;
    EXPECT_EQ(t.CanopyPoly()->Points.Items(), first->Points.Items());
    t.Random = &c;
    EXPECT_NE(t.CanopyPoly()->Points.Items(), first->Points.Items());

    TTreeData none;
    none.Random = &a;
    EXPECT_FALSE(none.CanopyPoly());
}

// The root protection radius by the 2012 and 2005 rules, the area capped at
// a 15 m circle's, drawn as a 12-gon of the same area.
TEST(TreeData, RootProtectionAreas)
{
    const struct {
        int32_t diameter;
        int32_t stems;
        bool bs2005;
        double radius;       // metres, before the cap
        int32_t drawnRadius; // the 12-gon's circumradius, map units
    } cases[] = {
        {500, 1, false, 6.0, 614},
        {1500, 1, false, 18.0, 1535},
        {300, 8, false, 12 * std::sqrt(0.09 * 8), 1042},
        {300, 5, false, 3.6, 368},
        {300, 2, true, 3.0, 307},
        {300, 1, true, 3.6, 368},
        {26, 1, false, 0.312, 32},
        {25, 1, false, 0, 0},
        {0, 3, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.diameter) + " mm, " + std::to_string(c.stems) +
                     (c.bs2005 ? " (2005)" : ""));
        TTreeData t;
        t.StemDiameter = c.diameter;
        t.Stems = c.stems;
        t.BS2005 = c.bs2005;
        t.MapX = 300;
        t.MapY = 700;
        EXPECT_NEAR(t.RPARadius(), c.radius, 1e-9);
        const auto rpa = t.RPAPoly();
        if (c.drawnRadius == 0) {
            EXPECT_FALSE(rpa);
            continue;
        }
        ASSERT_TRUE(rpa);
        ASSERT_EQ(rpa->Count(), 12);
        EXPECT_EQ(rpa->Get(0).x, 300 + c.drawnRadius);
        EXPECT_EQ(rpa->Get(0).y, 700);
        const double area = std::min(M_PI * c.radius * c.radius, 706.858) * 1e4; // square map units
        EXPECT_NEAR(GeosArea(*rpa), area, area * 0.01 + 400);
    }
}

TEST(TreeData, ShadowsAndStems)
{
    TTreeData t;
    t.MapX = -100;
    t.MapY = 50;
    t.Height = 0.5;
    EXPECT_FALSE(t.ShadowPoly());
    t.Height = 10;
    const auto shadow = t.ShadowPoly();
    ASSERT_TRUE(shadow);
    ASSERT_EQ(shadow->Count(), 12);
    EXPECT_EQ(shadow->Get(0), TPoint(-100, 50));
    EXPECT_EQ(shadow->Get(1), TPoint(900, 50));
    for (int i = 2; i < 12; ++i)
        EXPECT_NEAR(Distance(shadow->Get(i), -100, 50), 1000, 2) << i;
    const TPoint &last = shadow->Get(11);
    EXPECT_NEAR(std::atan2(last.y - 50, last.x + 100), 10 * 0.23567, 0.005);

    const struct {
        int32_t diameter;
        int32_t radius;
    } stems[] = {{0, 20}, {25, 20}, {400, 20}, {401, 20}, {500, 25}, {2000, 100}};
    for (const auto &s : stems) {
        t.StemDiameter = s.diameter;
        const TPoly stem = t.StemPoly();
        ASSERT_EQ(stem.Count(), 12);
        EXPECT_EQ(stem.Get(0), TPoint(-100 + s.radius, 50)) << s.diameter;
        EXPECT_NEAR(Distance(stem.Get(3), -100, 50), s.radius, 1) << s.diameter;
    }
}

// The legend's samples: the root protection area and the shadow take the
// legend radius, whatever the stem and the height say.
TEST(TreeData, LegendSamplesTakeTheLegendRadius)
{
    TTreeRandom random(3);
    TLegendTree t;
    t.Random = &random;
    t.LegendRadius = 300;
    t.StemDiameter = 0;
    t.Height = 0;
    t.SetRadius(0, 2);
    const auto rpa = t.RPAPoly();
    ASSERT_TRUE(rpa);
    ASSERT_EQ(rpa->Count(), 12);
    EXPECT_EQ(rpa->Get(0), TPoint(300, 0));
    const auto shadow = t.ShadowPoly();
    ASSERT_TRUE(shadow);
    ASSERT_EQ(shadow->Count(), 12);
    EXPECT_EQ(shadow->Get(1), TPoint(300, 0));
    const auto canopy = t.CanopyPoly();
    ASSERT_TRUE(canopy);
    EXPECT_TRUE(t.Normalised());
    for (int i = 0; i < canopy->Count(); ++i)
        EXPECT_LE(Distance(canopy->Get(i), 0, 0), 1.02 * 200 + 1) << i;
}

class TreeDrawTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        for (int32_t slot = 0; slot <= tsShadows; ++slot)
            ASSERT_TRUE(map->NewLayer("Tree layer " + std::to_string(slot), kTreeLayerBase + slot));
    }
    // The objects on the tree layers with their slots, in document order.
    std::vector<std::pair<IKrtObject, int32_t>> TreeObjects() const
    {
        std::map<int32_t, int32_t> slotOf;
        for (int32_t slot = 0; slot <= tsShadows; ++slot)
            slotOf[map->GetLayerByNumber(kTreeLayerBase + slot).hObject()] = slot;
        std::vector<std::pair<IKrtObject, int32_t>> found;
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() != otLayer && slotOf.count(o.hLayer()))
                found.emplace_back(o, slotOf[o.hLayer()]);
        return found;
    }
    // The slots of the tree objects, in order.
    std::vector<int32_t> LayerSlots() const
    {
        std::vector<int32_t> layerSlots;
        for (const auto &[o, slot] : TreeObjects())
            layerSlots.push_back(slot);
        std::sort(layerSlots.begin(), layerSlots.end());
        return layerSlots;
    }
    TTreeRandom random{11};
};

TEST_P(TreeDrawTest, EachKindOnItsLayerWithTheStemsLabels)
{
    const struct {
        int32_t category;
        bool bs2005;
        std::string ident;
        std::string letter;
        int32_t canopySlot;
    } cases[] = {
        {4, false, "T1", "U", tsCanopyU},   {4, true, "T2", "R", tsCanopyU}, {1, false, "T3", "A", tsCanopyA},
        {0, false, "T4", "", tsCanopyNone}, {3, false, "", "C", tsCanopyC},
    };
    int drawn = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ident + c.letter);
        const size_t before = TreeObjects().size();
        TTreeData t;
        t.Random = &random;
        t.Category = c.category;
        t.BS2005 = c.bs2005;
        t.HasIdent = !c.ident.empty();
        t.Ident = c.ident;
        t.SetRadius(0, 3);
        t.StemDiameter = 500;
        t.Stems = 1;
        t.Height = 12;
        ASSERT_TRUE(t.DrawAt(*map, 10000 * ++drawn, 5000));
        const auto all = TreeObjects();
        IKrtObject stem;
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].second == tsStems)
                stem = all[i].first;
        ASSERT_TRUE(stem);
        EXPECT_EQ(stem.PrimaryID(), c.ident);
        EXPECT_EQ(stem.SecondaryID(), c.ident.empty() ? "" : c.letter);
        EXPECT_EQ(Vertices(stem).front(), TPoint(10000 * drawn + 25, 5000));
    }
    std::vector<int32_t> expected;
    for (const auto &c : cases) {
        for (int32_t slot : {int32_t(tsStems), c.canopySlot, int32_t(tsRPA), int32_t(tsShadows)})
            expected.push_back(slot);
        // The identifier's label and the category's, on the identifiers layer.
        if (!c.ident.empty())
            expected.insert(expected.end(), c.letter.empty() ? 1 : 2, int32_t(tsIdents));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LayerSlots(), expected);
    // The labels were made on the identifiers layer, which stays active.
    EXPECT_TRUE(map->GetLayerByNumber(kTreeLayerBase + tsIdents).Layer().Active());
    // Stem first, then canopy, root protection area and shadow: the first
    // tree's outlines by their handles, which a fresh map hands out in
    // turn.
    std::vector<std::pair<int32_t, int32_t>> outlines; // handle, slot
    for (const auto &[o, slot] : TreeObjects())
        if (slot != tsIdents)
            outlines.emplace_back(o.hObject(), slot);
    std::sort(outlines.begin(), outlines.end());
    ASSERT_GE(outlines.size(), 4u);
    std::vector<int32_t> firstSlots;
    for (size_t i = 0; i < 4; ++i)
        firstSlots.push_back(outlines[i].second);
    EXPECT_EQ(firstSlots, (std::vector<int32_t>{tsStems, tsCanopyU, tsRPA, tsShadows}));
}

TEST_P(TreeDrawTest, TreesThatDoNotFitTheMapLeaveNothing)
{
    const std::string before = SavedBytes();
    TTreeData t;
    t.Random = &random;
    t.SetRadius(1, 100);
    t.Height = 80;
    EXPECT_FALSE(t.DrawAt(*map, 2147483647 - 500, 0));
    EXPECT_FALSE(t.DrawAt(*map, 0, -2147483647));
    t.Easting = 1e11; // metres: beyond the map units
    t.Northing = 5;
    EXPECT_FALSE(t.Draw(*map, 2));
    EXPECT_TRUE(TreeObjects().empty());
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    // Metres and centimetres as read.
    t.Easting = 12.75;
    t.Northing = 7;
    ASSERT_TRUE(t.Draw(*map, 2));
    EXPECT_EQ(std::pair(t.MapX, t.MapY), std::pair(1275, 700));
    ASSERT_TRUE(t.Draw(*map, 3));
    EXPECT_EQ(std::pair(t.MapX, t.MapY), std::pair(13, 7));
}

INSTANTIATE_TEST_SUITE_P(Controls, TreeDrawTest, ::testing::ValuesIn(ControlKinds()), KindName);

TEST(TreeSurvey, OwnsItsRecordsInOrder)
{
    TTreeSurvey survey;
    survey.Add()->Ident = "a";
    survey.Add()->Ident = "b";
    ASSERT_EQ(survey.Count(), 2);
    EXPECT_EQ(survey.Tree(1)->Ident, "b");
    survey.Clear();
    EXPECT_EQ(survey.Count(), 0);
}

} // namespace
