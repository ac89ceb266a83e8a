// The ring steps of the graphs: merging collinear chains, numbering and
// flagging collected rings, and the helpers of band building.
#include "engine/polygon/engine_operation.h"
#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/polygon_logical.h"
#include "polygon_test_support.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using RingStepsTest = EngineTest;

int LinkCount(Graph *graph) { return graph->GetLinkList()->count(); }

} // namespace

TEST_F(RingStepsTest, CombineLinksMergesOnlyChainsThatRunThroughTwoLinkNodes)
{
    const double grid = GetEngineParameters().internalGrid;
    {
        // A triangle with one more node on its long side.
        Graph graph;
        AddRing(&graph, {{0, 0}, {0, 10}, {10, 0}, {5, 0}});
        EXPECT_EQ(graph.CombineLinks(grid), 1);
        EXPECT_EQ(LinkCount(&graph), 3);
        EXPECT_NE(FindLink(&graph, 10, 0, 0, 0), nullptr);
    }
    {
        // Where a second ring meets the bottom edge's middle node, three
        // links and more meet: the chain is not merged across it.
        Graph graph;
        AddRing(&graph, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}});
        std::vector<Node *> square = NodesOf(&graph);
        Node *middle = nullptr;
        for (Node *n : square)
            if (n->Equal(LPoint(5 * GetEngineParameters().InternalScale(), 0), 1.0))
                middle = n;
        ASSERT_NE(middle, nullptr);
        const double scale = GetEngineParameters().InternalScale();
        Node *below = new Node(4 * scale, -5 * scale), *side = new Node(6 * scale, -5 * scale);
        graph.AddLink(middle, below);
        graph.AddLink(below, side);
        graph.AddLink(side, middle);
        EXPECT_EQ(graph.CombineLinks(grid), 0);
        EXPECT_EQ(LinkCount(&graph), 8);
    }
    {
        // Two collinear links pointing at their shared node stay two.
        Graph graph;
        const double scale = GetEngineParameters().InternalScale();
        Node *a = new Node(0.0, 0.0), *m = new Node(5 * scale, 0.0), *b = new Node(10 * scale, 0.0);
        Node *top = new Node(5 * scale, 10 * scale);
        graph.AddLink(a, m);
        graph.AddLink(b, m);
        graph.AddLink(top, a);
        graph.AddLink(top, b);
        EXPECT_EQ(graph.CombineLinks(grid), 0);
        EXPECT_EQ(LinkCount(&graph), 4);
    }
}

TEST_F(RingStepsTest, ALinkWithinTheToleranceCollapsesOntoItsBeginNode)
{
    // A square whose corner (10, 0) has a second node one internal unit off
    // in x and in y: the link between them is of zero length within 1.0.
    const double scale = GetEngineParameters().InternalScale();
    struct Case {
        const char *what;
        double tolerance;
        bool combine;
        int result, links;
    } cases[] = {
        {"deleted within the tolerance", 1.0, false, 1, 4},
        {"kept beyond the tolerance", 0.5, false, 0, 5},
        {"collapsed by the chain merge too", 1.0, true, 1, 4},
    };
    for (const Case &c : cases) {
        Graph graph;
        Node *a = new Node(0.0, 0.0), *b = new Node(0.0, 10 * scale), *c2 = new Node(10 * scale, 10 * scale);
        Node *d = new Node(10 * scale, 0.0), *e = new Node(10 * scale + 1, 1.0);
        // The short link comes first, so the chain merge meets it before it
        // could take it into the right side's chain.
        graph.AddLink(d, e);
        graph.AddLink(a, b);
        graph.AddLink(b, c2);
        graph.AddLink(c2, d);
        graph.AddLink(e, a);
        const int result = c.combine ? graph.CombineLinks(c.tolerance) : graph.DeleteZeroLinks(c.tolerance);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(LinkCount(&graph), c.links) << c.what;
        if (c.result) {
            // The begin node stays where it was and takes over the end's link.
            Link *closing = FindLink(&graph, 10, 0, 0, 0);
            ASSERT_NE(closing, nullptr) << c.what;
            EXPECT_EQ(closing->GetBeginNode(), d) << c.what;
            EXPECT_EQ(d->GetX(), 10 * scale) << c.what;
            EXPECT_EQ(d->GetY(), 0.0) << c.what;
            EXPECT_EQ(c.combine ? graph.CombineLinks(c.tolerance) : graph.DeleteZeroLinks(c.tolerance), 0)
                << c.what << ": nothing is left to collapse";
        }
    }
}

TEST_F(RingStepsTest, AnOpenCollinearChainBecomesOneLinkBetweenItsEnds)
{
    // Ends with a single link each: the chain's first node must outlive the
    // link that started the chain, to carry the replacing link.
    const double scale = GetEngineParameters().InternalScale();
    Graph graph;
    Node *a = new Node(5 * scale, scale), *b = new Node(10 * scale, scale), *c = new Node(15 * scale, scale);
    Node *d = new Node(20 * scale, scale);
    graph.AddLink(a, b);
    graph.AddLink(b, c);
    graph.AddLink(c, d);
    ASSERT_EQ(graph.CombineLinks(GetEngineParameters().internalGrid), 1);
    ASSERT_EQ(LinkCount(&graph), 1);
    Link *merged = LinksOf(&graph)[0];
    EXPECT_EQ(merged->GetBeginNode(), a);
    EXPECT_EQ(merged->GetEndNode(), d);
    EXPECT_NE(FindLink(&graph, 5, 1, 20, 1), nullptr) << "both ends keep their places";
    EXPECT_EQ(a->Links().count(), 1);
    EXPECT_EQ(d->Links().count(), 1);
    EXPECT_EQ(graph.CombineLinks(GetEngineParameters().internalGrid), 0);
}

TEST_F(RingStepsTest, AMergedChainCarriesTheFirstGroupAndItsStartersNumber)
{
    Graph graph;
    AddRing(&graph, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}}, 1);
    // The list's first link, off the chain, is of the other group: the merged
    // link takes the group of the list's first link, not of its own chain.
    LinksOf(&graph)[0]->_group = 0;
    // Number the links; the chain along the bottom starts at (10, 0).
    int number = 1;
    for (Link *link : LinksOf(&graph))
        link->_graphnum = number++;
    Link *starter = FindLink(&graph, 10, 0, 5, 0);
    ASSERT_NE(starter, nullptr);
    const int startNumber = starter->_graphnum;
    ASSERT_EQ(graph.CombineLinks(GetEngineParameters().internalGrid), 1);
    Link *merged = FindLink(&graph, 10, 0, 0, 0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->_graphnum, startNumber);
    EXPECT_EQ(merged->_group, 0u);
}

TEST_F(RingStepsTest, CollectedRingsAreNumberedFromTheTopThenFromTheRight)
{
    struct Case {
        const char *name;
        std::vector<MapPoint> first, second;
        MapPoint numberOneTop; // the top-left corner of ring number 1
    } cases[] = {
        {"the higher first", Square(0, 0, 10, 10), Square(20, 0, 30, 20), {20, 20}},
        {"equal tops: the right one first", Square(0, 0, 10, 10), Square(20, 0, 30, 10), {20, 10}},
    };
    for (const Case &c : cases) {
        Graph graph;
        AddRing(&graph, c.first);
        AddRing(&graph, c.second);
        graph.ExtractSimples(OP_UNION, 0);
        Link *top = FindLink(&graph, c.numberOneTop.first, c.numberOneTop.second, c.numberOneTop.first + 10,
                             c.numberOneTop.second);
        ASSERT_NE(top, nullptr) << c.name;
        EXPECT_EQ(top->_graphnum, 1) << c.name;
        for (Link *link : LinksOf(&graph))
            EXPECT_TRUE(link->_graphnum == 1 || link->_graphnum == 2) << c.name;
    }
}

TEST_F(RingStepsTest, AHoleRingIsFlaggedOnEveryLinkAndOnItsTopLinkAsTheTop)
{
    // A clockwise square with nothing inside: under the union the region
    // below its top link is outside when the square is drawn the other way,
    // so flag the insides as a hole's would be (inside on the top side).
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10));
    for (Link *link : LinksOf(&graph)) {
        link->_union = 1;
        link->_a_left = 1; // inside on the left of a clockwise ring: around it
    }
    graph.ExtractSimples(OP_UNION, 1);
    int tops = 0;
    for (Link *link : LinksOf(&graph)) {
        EXPECT_EQ(link->_hole, 1u);
        tops += link->_top_hole;
    }
    EXPECT_EQ(tops, 1);
    Link *top = nullptr;
    for (Link *link : LinksOf(&graph))
        if (link->_top_hole)
            top = link;
    ASSERT_NE(top, nullptr);
    const double scale = GetEngineParameters().InternalScale();
    EXPECT_EQ(top->GetBeginNode()->GetY(), 10 * scale);
    EXPECT_EQ(top->GetEndNode()->GetY(), 10 * scale);
    // The top link of a hole runs to smaller x.
    EXPECT_GT(top->GetBeginNode()->GetX(), top->GetEndNode()->GetX());

    // Collected again as plain rings: the hole bits go, the top bit stays.
    graph.ExtractSimples(OP_UNION, 0);
    for (Link *link : LinksOf(&graph))
        EXPECT_EQ(link->_hole, 0u);
    EXPECT_EQ(top->_top_hole, 1u);
}

TEST_F(RingStepsTest, BandHelpersOrientAndMeasureRings)
{
    const double scale = GetEngineParameters().InternalScale();
    {
        Graph graph;
        AddRing(&graph, Square(0, 0, 10, 10));
        EXPECT_FALSE(graph.IsSmall(10 * scale));
        EXPECT_TRUE(graph.IsSmall(10.5 * scale));
    }
    {
        // The second link runs backwards: only it is turned.
        Graph graph;
        std::vector<Node *> n = AddRing(&graph, Square(0, 0, 10, 10));
        std::vector<Link *> links = LinksOf(&graph);
        links[1]->SetBeginNode(n[2]);
        links[1]->SetEndNode(n[1]);
        graph.OrientRing();
        for (size_t i = 0; i < links.size(); i++) {
            EXPECT_EQ(links[i]->GetBeginNode(), n[i]) << i;
            EXPECT_EQ(links[i]->GetEndNode(), n[(i + 1) % n.size()]) << i;
        }
    }
    {
        // A convex ring whose corners all continue gives one piece.
        Graph graph;
        AddRing(&graph, Square(0, 0, 100, 100));
        graph.MakeClockWise();
        GraphList pieces;
        graph.CreateRing(&pieces, 5 * scale);
        EXPECT_EQ(pieces.count(), 1);
        for (Link *link : LinksOf(&graph))
            EXPECT_EQ(link->_mark, 1u);
    }
}

// A corner the band cannot turn at its width cuts the band there; the piece
// that starts at the cut and stays smaller than three widths is united with
// the piece before it, unless the caller takes the pieces as they are.
TEST_F(RingStepsTest, ARefusedCornerCutsTheBandAndASmallPieceJoinsTheOneBefore)
{
    const double scale = GetEngineParameters().InternalScale();
    const double width = 5 * scale;
    // A square with one corner cut by an edge shorter than the width.
    const std::vector<MapPoint> ring = {{0, 0}, {0, 100}, {99, 100}, {100, 99}, {100, 0}};
    struct Outcome {
        int pieces = 0;
        std::vector<bool> small; // per piece, whether it stays below three widths
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        bool allMarked = true;
    };
    auto build = [&](bool unite) {
        Graph graph;
        AddRing(&graph, ring);
        graph.MakeClockWise();
        GraphList pieces;
        graph.CreateRing(&pieces, width, unite);
        Outcome o;
        for (Link *link : LinksOf(&graph))
            o.allMarked = o.allMarked && link->_mark == 1;
        o.pieces = pieces.count();
        DL_Iter<Graph *> each(&pieces);
        while (each.iterate()) {
            o.small.push_back(each.item()->IsSmall(3 * width));
            for (Node *n : NodesOf(each.item())) {
                o.minX = std::min(o.minX, n->GetX());
                o.minY = std::min(o.minY, n->GetY());
                o.maxX = std::max(o.maxX, n->GetX());
                o.maxY = std::max(o.maxY, n->GetY());
            }
        }
        return o;
    };
    const Outcome apart = build(false);
    const Outcome united = build(true);
    // Cut where the band enters and where it leaves the short edge: the
    // piece along that edge alone is small.
    EXPECT_EQ(apart.pieces, 3);
    EXPECT_EQ(apart.small, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(united.pieces, 2);
    EXPECT_EQ(united.small, (std::vector<bool>{false, false}));
    for (const Outcome *o : {&apart, &united}) {
        EXPECT_TRUE(o->allMarked);
        // The band reaches one width beyond the ring on every side.
        EXPECT_NEAR(o->minX, -width, 1);
        EXPECT_NEAR(o->minY, -width, 1);
        EXPECT_NEAR(o->maxX, 100 * scale + width, 1);
        EXPECT_NEAR(o->maxY, 100 * scale + width, 1);
    }
}

// Graphs back to rings: a point that repeats a neighbour, or at which the
// path turns straight back (a spike), is dropped; each point is judged once,
// against the last point kept and the next one.
TEST_F(RingStepsTest, RingsFromGraphsDropRepeatsAndSpikes)
{
    const struct {
        const char *what;
        std::vector<MapPoint> walk, kept;
    } cases[] = {
        {"a repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"a spike, then its base judged against the point before it",
         {{0, 0}, {10, 0}, {5, 0}, {5, 10}},
         {{0, 0}, {5, 0}, {5, 10}}},
        {"a right angle stays", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    };
    for (const auto &c : cases) {
        GraphList graphs;
        auto *graph = new Graph;
        graphs.insend(graph);
        AddRing(graph, c.walk);
        EnginePolygonList rings;
        EXPECT_EQ(ConvertGraphsToPolygons(&graphs, &rings), 1);
        ASSERT_EQ(rings.count(), 1) << c.what;
        std::vector<MapPoint> got;
        DL_Iter<EnginePolygon *> ring(&rings);
        ring.tohead();
        DL_Iter<LPoint *> iter(&ring.item()->points);
        while (iter.iterate())
            got.push_back({iter.item()->GetX(), iter.item()->GetY()});
        EXPECT_EQ(got, c.kept) << c.what;
    }
}

namespace {

// Keeps every warning with its header.
struct WarningRecorder : EngineErrorHandler {
    std::vector<std::pair<std::string, std::string>> *warnings;
    explicit WarningRecorder(std::vector<std::pair<std::string, std::string>> *out) : warnings(out) {}
    void Warning(const char *message, const char *header) override
    {
        warnings->emplace_back(message, header);
    }
};

} // namespace

TEST_F(RingStepsTest, AStartNodeWithoutAFreeLinkEndsTheCollectionWithItsPlace)
{
    const struct {
        int forOperation;
        const char *message;
    } cases[] = {
        {1, "no NON flat link Collectgraph for operation at      100000.000 ,      -50000.000"},
        {0, "no NON flat link Collectgraph at      100000.000 ,      -50000.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forOperation);
        Graph graph;
        const std::vector<Node *> nodes = AddRing(&graph, Square(10, -5, 20, 5));
        for (Link *link : LinksOf(&graph))
            link->_mark = 1;
        try {
            graph.CollectGraph(nodes[0], OP_UNION, c.forOperation, 1);
            ADD_FAILURE() << "no error";
        } catch (const GDS_Error &error) {
            EXPECT_STREQ(error.GetMessage(), c.message);
            EXPECT_STREQ(error.GetHeader(), "Error");
            EXPECT_EQ(error.GetDegree(), 9);
            EXPECT_EQ(error.GetFatal(), 0);
        }
    }
}

TEST_F(RingStepsTest, AnOpenChainIsCollectedWithBothWarnings)
{
    std::vector<std::pair<std::string, std::string>> warnings;
    EngineHandlerScope recording(new WarningRecorder(&warnings), new EngineStatusHandler);
    // A closed ring is no partial result.
    {
        Graph square;
        AddRing(&square, Square(20, 0, 30, 10));
        square.ExtractSimples(OP_UNION, 0);
        EXPECT_TRUE(warnings.empty());
        EXPECT_FALSE(PartialResultNoted());
    }
    Graph graph;
    const double scale = GetEngineParameters().InternalScale();
    Node *a = new Node(0.0, 10 * scale), *b = new Node(10 * scale, 10 * scale),
         *c = new Node(10 * scale, 0.0);
    graph.AddLink(a, b);
    graph.AddLink(b, c);
    graph.ExtractSimples(OP_UNION, 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"no next (endpoint != beginpoint)", "graph"}, {"probleem", "graph"}};
    EXPECT_EQ(warnings, expected);
    for (Link *link : LinksOf(&graph)) {
        EXPECT_EQ(link->_mark, 1u);
        EXPECT_EQ(link->_graphnum, 1);
    }
    // The warnings are dropped in an operation: the open chain must still
    // make the result partial, or it is handed out as a complete boundary.
    EXPECT_TRUE(PartialResultNoted());

    // An empty graph: nothing to collect, nothing told.
    warnings.clear();
    EngineHandlerScope fresh(new WarningRecorder(&warnings), new EngineStatusHandler);
    Graph empty;
    empty.ExtractSimples(OP_UNION, 1);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(PartialResultNoted());
}

namespace {

// Keeps every phase text.
struct PhaseRecorder : EngineStatusHandler {
    std::vector<std::string> *phases;
    explicit PhaseRecorder(std::vector<std::string> *out) : phases(out) {}
    void Status(const char *text) override { phases->emplace_back(text); }
};

// The points of a graph's links in list order, as begin then end, in map
// units.
std::vector<std::pair<MapPoint, MapPoint>> LinkEnds(Graph *graph)
{
    const double scale = GetEngineParameters().InternalScale();
    std::vector<std::pair<MapPoint, MapPoint>> ends;
    for (Link *link : LinksOf(graph))
        ends.push_back({{link->GetBeginNode()->GetX() / scale, link->GetBeginNode()->GetY() / scale},
                        {link->GetEndNode()->GetX() / scale, link->GetEndNode()->GetY() / scale}});
    return ends;
}

} // namespace

// Rings into graphs: one graph a ring, each put at the head of the list, a
// link from every point to the next and one back to the first; a ring
// without points ends the operation with the list's error.
TEST_F(RingStepsTest, RingsBecomeGraphsInReverseOrder)
{
    EnginePolygonList rings;
    const LPoint triangle[] = {{0, 0}, {0, 10}, {10, 0}};
    const LPoint single[] = {{7, 7}};
    AppendGroupAPolygon(&rings, triangle, 3);
    AppendGroupBPolygon(&rings, single, 1);
    GraphList graphs;
    ConvertPolygonsToGraphs(&rings, &graphs);
    ASSERT_EQ(graphs.count(), 2);
    DL_Iter<Graph *> iter(&graphs);
    iter.tohead();
    Graph *second = iter.item();
    iter++;
    Graph *first = iter.item();
    using Ends = std::vector<std::pair<MapPoint, MapPoint>>;
    EXPECT_EQ(LinkEnds(second), (Ends{{{7, 7}, {7, 7}}}));
    EXPECT_EQ(LinksOf(second)[0]->GetBeginNode(), LinksOf(second)[0]->GetEndNode());
    EXPECT_EQ(LinkEnds(first), (Ends{{{0, 0}, {0, 10}}, {{0, 10}, {10, 0}}, {{10, 0}, {0, 0}}}));
    EXPECT_EQ(LinksOf(first)[2]->GetEndNode(), LinksOf(first)[0]->GetBeginNode());
    for (Link *link : LinksOf(second))
        EXPECT_EQ(link->_group, 1u);
    for (Link *link : LinksOf(first))
        EXPECT_EQ(link->_group, 0u);

    EnginePolygonList empty;
    empty.insend(new EnginePolygon);
    GraphList none;
    EXPECT_EQ(ReportOf([&] { ConvertPolygonsToGraphs(&empty, &none); }),
              "DL_Iter<Dtype>::item()no item at current");
    EXPECT_TRUE(none.empty());
}

// The list steps at their edges: a Boolean operation of no graphs stops
// after its first phase; the union of one graph leaves it as it is (group
// included); combining links drops a graph left with two links and goes
// on with the next one.
TEST_F(RingStepsTest, GraphListStepsAtTheirEdges)
{
    {
        std::vector<std::string> phases;
        EngineHandlerScope recording(new EngineErrorHandler, new PhaseRecorder(&phases));
        GraphList graphs;
        graphs.Boolean(OP_UNION);
        EXPECT_EQ(phases, std::vector<std::string>{"Performing Boolean Operation"});
        EXPECT_TRUE(graphs.empty());
    }
    {
        GraphList graphs;
        auto *graph = new Graph;
        graphs.insend(graph);
        AddRing(graph, Square(0, 0, 10, 10), 1);
        graph->SetNumber(5);
        const std::vector<Link *> links = LinksOf(graph);
        graphs.UnionAll();
        ASSERT_EQ(graphs.count(), 1);
        DL_Iter<Graph *> iter(&graphs);
        iter.tohead();
        EXPECT_EQ(iter.item(), graph);
        EXPECT_EQ(LinksOf(graph), links);
        for (Link *link : links) {
            EXPECT_EQ(link->_group, 1u);
            EXPECT_EQ(link->_graphnum, 5);
        }
    }
    {
        GraphList graphs;
        auto *flat = new Graph, *square = new Graph, *thin = new Graph;
        graphs.insend(flat);
        graphs.insend(square);
        graphs.insend(thin);
        AddRing(flat, {{0, 0}, {5, 0}, {10, 0}});
        AddRing(square, {{20, 0}, {20, 10}, {30, 10}, {30, 5}, {30, 0}});
        // One link shorter than the tolerance (a hundredth of a unit).
        AddRing(thin, {{40, 0}, {50, 0}, {50, 0.001}});
        graphs.CombineLinks(GetEngineParameters().internalGrid);
        ASSERT_EQ(graphs.count(), 1);
        DL_Iter<Graph *> iter(&graphs);
        iter.tohead();
        EXPECT_EQ(iter.item(), square);
        EXPECT_EQ(LinkCount(square), 4);
    }
}
