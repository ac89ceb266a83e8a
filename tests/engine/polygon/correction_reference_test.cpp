// Correction and ring making against GEOS's buffer with round joins, and
// the graph steps they are made of.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/line.h"
#include "geos_reference.h"
#include "polygon_test_support.h"

namespace {

// The largest gap between an arc and its chords as the arc builder makes
// them: segments of at most 2 acos((r - d) / r), but never more than six
// segments per arc, so that a turn of angle t may deviate by up to
// r (1 - cos(t / 12)).
double ArcDeviationBound(double radius, double deviation, double largestTurn)
{
    return std::max(deviation, radius * (1 - std::cos(largestTurn / 12)));
}

struct CorrectionCase {
    const char *name;
    IntRing ring;
    double distance;
    double largestTurn; // largest outer turn of the ring, radians
};

class CorrectionReferenceTest : public ::testing::TestWithParam<CorrectionCase> {};

} // namespace

TEST_P(CorrectionReferenceTest, GrownRingStaysWithinTheArcDeviationOfTheBuffer)
{
    const CorrectionCase &c = GetParam();
    const EngineParameters saved = GetEngineParameters();
    GetEngineParameters().correctionDistance = c.distance;
    PlgSet a({c.ring});
    PlgOpStatus status;
    PlgOpResult *result = main_polygon_logical(a.get(), nullptr, PLG_CORRECTION, &status);
    GetEngineParameters() = saved;
    ASSERT_EQ(status, PLG_OP_OK);
    const RingSet ours = RingsOf(result);
    DeletePlgOpResult(result);
    ASSERT_FALSE(ours.empty());

    Geos geos;
    GeosGeometry input(geos, geos.Region({c.ring}));
    GEOSBufferParams *params = GEOSBufferParams_create_r(geos.ctx());
    GEOSBufferParams_setQuadrantSegments_r(geos.ctx(), params, 256);
    GEOSBufferParams_setJoinStyle_r(geos.ctx(), params, GEOSBUF_JOIN_ROUND);
    GeosGeometry expected(geos, GEOSBufferWithParams_r(geos.ctx(), input.get(), params, c.distance));
    GEOSBufferParams_destroy_r(geos.ctx(), params);
    GeosGeometry actual(geos, geos.Region(ours));
    // Chords inside the arcs, plus rounding the result to whole map units.
    const double bound =
        ArcDeviationBound(std::fabs(c.distance), saved.correctionDeviation, c.largestTurn) + 0.75;
    EXPECT_LE(geos.Hausdorff(actual.get(), expected.get()), bound) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rings, CorrectionReferenceTest,
    ::testing::Values(
        CorrectionCase{"SquareGrown", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 20, M_PI / 2},
        CorrectionCase{
            "LShapeGrown", {{0, 0}, {0, 200}, {100, 200}, {100, 100}, {200, 100}, {200, 0}}, 30, M_PI / 2},
        CorrectionCase{"TriangleGrown", {{0, 0}, {100, 300}, {200, 0}}, 15, 2.5},
        CorrectionCase{"SquareShrunk", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, -20, M_PI / 2},
        CorrectionCase{"DefaultDistance", {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}, 500, M_PI / 2}),
    [](const ::testing::TestParamInfo<CorrectionCase> &info) { return std::string(info.param.name); });

using RingGraphTest = EngineTest;

// The link from (x0, y0) to (x1, y1) in internal units, or null.
Link *FindLinkAt(Graph *graph, double x0, double y0, double x1, double y1)
{
    DL_Iter<Link *> iter(graph->GetLinkList());
    while (iter.iterate()) {
        Link *link = iter.item();
        if (link->GetBeginNode()->Equal(LPoint(x0, y0), 1e-9) &&
            link->GetEndNode()->Equal(LPoint(x1, y1), 1e-9))
            return link;
    }
    return nullptr;
}

TEST_F(RingGraphTest, ArcSegmentsFollowTheDeviationUpToSix)
{
    struct Case {
        double from, to; // angles
        int clockwise;
        double deviation;
        int links;
    } cases[] = {
        {0, M_PI / 2, 0, 1, 2}, // a quarter turn at radius 10: 2 segments
        {0, M_PI, 0, 1, 4},     // a half turn: 4
        {0.1, 6.0, 1, 1, 1},    // clockwise the short way: 0.38, one segment
        {0, M_PI / 2, 0, 0, 1}, // no deviation allowed: one link
        {0, 6.0, 0, 0.01, 6},   // far more wanted than six: six
    };
    for (const Case &c : cases) {
        Graph graph;
        Node *centre = new Node(0.0, 0.0);
        Node *from = new Node(10 * std::cos(c.from), 10 * std::sin(c.from));
        Node *to = new Node(10 * std::cos(c.to), 10 * std::sin(c.to));
        graph.CreateArc(centre, from, to, 10, c.clockwise, c.deviation);
        EXPECT_EQ(graph.GetLinkList()->count(), c.links) << c.from << " " << c.to;
        for (Node *n : NodesOf(&graph))
            EXPECT_NEAR(std::hypot(n->GetX(), n->GetY()), 10, 1e-9);
        delete centre;
    }
}

// A graph without links gives nothing to either step, and no error.
TEST_F(RingGraphTest, AGraphWithoutLinksGivesNoRings)
{
    for (const bool correction : {true, false}) {
        SCOPED_TRACE(correction);
        Graph graph;
        GraphList result;
        EXPECT_EQ(ReportOf([&] {
                      if (correction)
                          graph.Correction(&result, 50000);
                      else
                          graph.MakeRing(&result, 50000);
                  }),
                  "");
        EXPECT_TRUE(result.empty());
        EXPECT_TRUE(graph.GetLinkList()->empty());
    }
}

// A ring that reaches its hole over a bridge: the bridge goes with the
// outline, and the band is built along the outer ring and along the hole,
// every piece clockwise; the graph itself is used up.
TEST_F(RingGraphTest, RingMakingBandsTheOuterRingAndTheHole)
{
    Graph graph;
    AddRing(&graph, {{50, 0},
                     {0, 0},
                     {0, 100},
                     {100, 100},
                     {100, 0},
                     {50, 0},
                     {50, 40},
                     {60, 40},
                     {60, 60},
                     {40, 60},
                     {40, 40},
                     {50, 40}});
    const double scale = GetEngineParameters().InternalScale();
    GraphList result;
    graph.MakeRing(&result, 2 * scale);
    EXPECT_TRUE(graph.GetLinkList()->empty());
    ASSERT_FALSE(result.empty());
    int nearHole = 0, nearOuter = 0;
    DL_Iter<Graph *> iter(&result);
    while (iter.iterate()) {
        EXPECT_EQ(iter.item()->MakeClockWise(), 0);
        for (Node *node : NodesOf(iter.item())) {
            const double x = node->GetX() / scale, y = node->GetY() / scale;
            // Every band node lies within the width of an outline ring.
            const bool hole = x > 37.9 && x < 62.1 && y > 37.9 && y < 62.1 &&
                              !(x > 42.1 && x < 57.9 && y > 42.1 && y < 57.9);
            const bool outer = (x > -2.1 && x < 102.1 && y > -2.1 && y < 102.1) &&
                               !(x > 2.1 && x < 97.9 && y > 2.1 && y < 97.9);
            EXPECT_TRUE(hole || outer) << x << " " << y;
            nearHole += hole;
            nearOuter += outer;
        }
    }
    EXPECT_GE(nearHole, 8);
    EXPECT_GE(nearOuter, 8);
}

TEST_F(RingGraphTest, CorrectionRestoresThePointTolerance)
{
    for (double factor : {50000.0, 50.0, 200000.0, -50000.0}) {
        Graph graph;
        AddRing(&graph, Square(0, 0, 100, 100));
        GraphList result;
        const double before = GetEngineParameters().pointTolerance;
        EXPECT_EQ(ReportOf([&] { graph.Correction(&result, factor); }), "") << factor;
        EXPECT_EQ(GetEngineParameters().pointTolerance, before);
        EXPECT_FALSE(result.empty()) << factor;
    }
}

namespace {

// The point tolerance in force when the rings are added or subtracted.
struct ToleranceAtTheOperation : EngineStatusHandler {
    double *seen;
    explicit ToleranceAtTheOperation(double *out) : seen(out) {}
    void Status(const char *text) override
    {
        if (std::string(text) == "Add/Substract rings")
            *seen = GetEngineParameters().pointTolerance;
    }
};

// The chain (0,0) -> (10,0) -> (x2,y2), its two links' lines ready for
// offsetting.
struct Chain {
    Graph graph;
    Line *l1 = nullptr, *l2 = nullptr;
    Chain(double x2, double y2)
    {
        Node *a = new Node(0.0, 0.0), *b = new Node(10.0, 0.0), *c = new Node(x2, y2);
        Link *first = new Link(0, a, b), *second = new Link(0, b, c);
        graph.AddLink(first);
        graph.AddLink(second);
        lines[0] = std::make_unique<Line>(first);
        lines[1] = std::make_unique<Line>(second);
        l1 = lines[0].get();
        l2 = lines[1].get();
        l1->CalculateLineParameters();
        l2->CalculateLineParameters();
    }
    std::unique_ptr<Line> lines[2];
};

// A band begun by its start cap from (0,1) to (0,-1), so the running nodes
// have a link.
struct CappedBand {
    Graph graph;
    Node *left = new Node(0.0, 1.0), *right = new Node(0.0, -1.0);
    CappedBand() { graph.AddLink(left, right); }
};

} // namespace

TEST_F(RingGraphTest, CorrectionLowersThePointToleranceToAHundredthOfTheFactor)
{
    // A hundredth of the factor when that is smaller, but never below 1.0.
    const struct {
        double factor, during;
    } cases[] = {{50000, 500}, {-50000, 500}, {50, 1.0}, {200000, 1000}};
    const double kept = GetEngineParameters().pointTolerance;
    GetEngineParameters().pointTolerance = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        double seen = -1;
        EngineHandlerScope watching(new EngineErrorHandler, new ToleranceAtTheOperation(&seen));
        Graph graph;
        AddRing(&graph, Square(0, 0, 100, 100));
        GraphList result;
        graph.Correction(&result, c.factor);
        EXPECT_EQ(seen, c.during);
        EXPECT_EQ(GetEngineParameters().pointTolerance, 1000);
    }
    GetEngineParameters().pointTolerance = kept;
}

TEST_F(RingGraphTest, ARightAngleTurningLeftIsCutInsideAndArcedOutside)
{
    Chain turn(10.0, 10.0);
    CappedBand band;
    ASSERT_EQ(turn.l1->OffsetCorner(turn.l2, &band.left, &band.right, 1.0, &band.graph), 1);
    EXPECT_TRUE(band.left->Equal(LPoint(9, 1), 1e-9));
    EXPECT_TRUE(band.right->Equal(LPoint(11, 0), 1e-9));
    EXPECT_NE(FindLinkAt(&band.graph, 0, -1, 10, -1), nullptr);
}

// A chain going straight on steps both sides to the corner's offsets; a
// second link shorter than the distance leaves the corner unbuilt; a band
// starting where the chain goes straight on is capped across the chain.
TEST_F(RingGraphTest, StraightShortAndStartingCorners)
{
    {
        Chain straight(20.0, 0.0);
        CappedBand band;
        ASSERT_EQ(straight.l1->OffsetCorner(straight.l2, &band.left, &band.right, 1.0, &band.graph), 1);
        EXPECT_TRUE(band.left->Equal(LPoint(10, 1), 1e-9));
        EXPECT_TRUE(band.right->Equal(LPoint(10, -1), 1e-9));
        EXPECT_EQ(band.graph.GetLinkList()->count(), 3) << "two sides and the cap, no arc";
    }
    {
        Chain shortTurn(10.0, 0.5);
        CappedBand band;
        int turn = -1;
        EXPECT_EQ(shortTurn.l1->OffsetCornerFits(shortTurn.l2, 1.0, band.left, band.right, &turn), 0);
        EXPECT_EQ(turn, 0) << "the chain turns left";
        Node *const leftBefore = band.left;
        EXPECT_EQ(shortTurn.l1->OffsetCorner(shortTurn.l2, &band.left, &band.right, 1.0, &band.graph), 0);
        EXPECT_EQ(band.left, leftBefore);
        EXPECT_EQ(band.graph.GetLinkList()->count(), 1) << "nothing built";
    }
    {
        Chain straight(20.0, 0.0);
        Graph band;
        Node *left = nullptr, *right = nullptr;
        straight.l1->OffsetStart(straight.l2, &left, &right, 2.0, &band);
        EXPECT_TRUE(left->Equal(LPoint(10, 2), 1e-9));
        EXPECT_TRUE(right->Equal(LPoint(10, -2), 1e-9));
        EXPECT_NE(FindLinkAt(&band, 10, 2, 10, -2), nullptr) << "the cap, 2d long";
    }
}

// A band starting or ending at a turn: the cap joins the inner offset of one
// link to the outer offset of the corner, and the outer side goes round the
// corner by an arc; at the end the cap closes on the corner's offset.
TEST_F(RingGraphTest, BandsStartAndEndAtTurningCorners)
{
    struct Turn {
        const char *name;
        double y2;                         // the chain (0,0) -> (10,0) -> (10,y2)
        double startLeftX, startRightX;    // where the running nodes stand at y 0
        double capX0, capY0, capX1, capY1; // the start's cap
        double endArcX, endSide;           // the end's arc ends at (endArcX, 0), capped to (10, endSide)
    } turns[] = {
        {"turning left", 10, 9, 11, 9, 0, 10, -1, 11, 1},
        {"turning right", -10, 11, 9, 10, 1, 9, 0, 11, -1},
    };
    for (const Turn &t : turns) {
        SCOPED_TRACE(t.name);
        Chain chain(10.0, t.y2);
        {
            Graph band;
            Node *left = nullptr, *right = nullptr;
            chain.l1->OffsetStart(chain.l2, &left, &right, -1.0, &band); // the distance's size counts
            ASSERT_TRUE(left && right);
            EXPECT_TRUE(left->Equal(LPoint(t.startLeftX, 0), 1e-9));
            EXPECT_TRUE(right->Equal(LPoint(t.startRightX, 0), 1e-9));
            EXPECT_NE(FindLinkAt(&band, t.capX0, t.capY0, t.capX1, t.capY1), nullptr) << "the cap";
            EXPECT_GT(band.GetLinkList()->count(), 2) << "the cap, the side and the arc";
        }
        {
            CappedBand band;
            chain.l1->OffsetEnd(chain.l2, band.left, band.right, 1.0, &band.graph);
            EXPECT_NE(FindLinkAt(&band.graph, 0, 1, 10, 1), nullptr) << "the left side";
            EXPECT_NE(FindLinkAt(&band.graph, 0, -1, 10, -1), nullptr) << "the right side";
            EXPECT_NE(FindLinkAt(&band.graph, t.endArcX, 0, 10, t.endSide), nullptr) << "the closing cap";
        }
    }
    // Going straight on, the end caps across the chain at the corner.
    Chain straight(20.0, 0.0);
    CappedBand band;
    straight.l1->OffsetEnd(straight.l2, band.left, band.right, 1.0, &band.graph);
    EXPECT_EQ(band.graph.GetLinkList()->count(), 4);
    EXPECT_NE(FindLinkAt(&band.graph, 0, 1, 10, 1), nullptr);
    EXPECT_NE(FindLinkAt(&band.graph, 0, -1, 10, -1), nullptr);
    EXPECT_NE(FindLinkAt(&band.graph, 10, 1, 10, -1), nullptr);
}
