// The readers' poly filled from control poly objects, free-standing and
// read from a map, on each control.
#include "editor/shell/map/geom_poly_exchange.h"
#include "map_fixture.h"

namespace {

class GeomPolyExchange : public ControlTest {
protected:
    static IKrtPoly KrtPoly(std::initializer_list<std::pair<int32_t, int32_t>> points, bool polyline)
    {
        const IKrtPoly p = IKrtPoly::New();
        for (auto [x, y] : points)
            p.Points().AddXY(x, y);
        p.PutIsPolyline(polyline);
        return p;
    }
};

TEST_P(GeomPolyExchange, ReadsPointsAndClosedStateAndMeasures)
{
    TGeomPoly poly;
    poly.AddXY(-5, -5); // replaced by the read
    FromKrtPoly(poly, KrtPoly({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false));
    ASSERT_EQ(poly.Count(), 4);
    EXPECT_TRUE(poly.Closed);
    EXPECT_EQ(poly.Points.Get(1), (TGeomPoint{0, 100}));
    EXPECT_EQ(poly.Points.Get(3), (TGeomPoint{100, 0}));
    EXPECT_FALSE(poly.Changed());
    EXPECT_EQ(poly.Length(), 400);
    EXPECT_EQ(poly.Area(), 10000);
    EXPECT_TRUE(poly.IsClockwise());
    EXPECT_EQ(poly.Bounds().Min, (TGeomPoint{0, 0}));
    EXPECT_EQ(poly.Bounds().Max, (TGeomPoint{100, 100}));

    // A polyline at national-grid positions, read from a map object.
    const IMap map = IMap::Create(ClassOf(GetParam()));
    const int32_t handle =
        map.MapObjects().Add(KrtPoly({{65000000, 120000000}, {65000300, 120000400}}, true));
    ASSERT_GT(handle, 0);
    FromKrtPoly(poly, map.MapObjects().Item(handle).Poly());
    EXPECT_FALSE(poly.Closed);
    EXPECT_EQ(poly.Count(), 2);
    EXPECT_EQ(poly.Length(), 500);
    EXPECT_EQ(poly.Area(), 0);
    EXPECT_EQ(poly.Bounds().Max, (TGeomPoint{65000300, 120000400}));

    // One point: the bounds of the poly read before do not stay.
    FromKrtPoly(poly, KrtPoly({{7, 8}}, true));
    EXPECT_EQ(poly.Count(), 1);
    EXPECT_TRUE(poly.Bounds().IsEmpty());
}

TEST_P(GeomPolyExchange, AnObjectThatIsNoPolyFailsAndLeavesThePoly)
{
    TGeomPoly poly;
    FromKrtPoly(poly, KrtPoly({{0, 0}, {30, 40}}, true));
    const IKrtGroup group = IKrtGroup::New();
    const IKrtPoly notAPoly(ComPtr<IDispatch>(group.get()));
    EXPECT_THROW(FromKrtPoly(poly, notAPoly), ControlException);
    EXPECT_EQ(poly.Count(), 2);
    EXPECT_FALSE(poly.Closed);
    EXPECT_EQ(poly.Length(), 50);
}

INSTANTIATE_TEST_SUITE_P(Controls, GeomPolyExchange, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
