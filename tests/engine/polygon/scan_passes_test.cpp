#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/polygon/line.h"
#include "engine/polygon/scan_beam.h"
#include "polygon_test_support.h"

namespace {

using ScanPassTest = EngineTest;

int NodeCount(Graph *graph) { return static_cast<int>(NodesOf(graph).size()); }

int LinkCount(Graph *graph) { return graph->GetLinkList()->count(); }

Node *NodeAt(Graph *graph, double x, double y)
{
    const double scale = GetEngineParameters().InternalScale();
    const LPoint p(x * scale, y * scale);
    Node *found = nullptr;
    for (Node *n : NodesOf(graph))
        if (n->Equal(p, 1.0)) {
            EXPECT_EQ(found, nullptr) << "two nodes at " << x << "," << y;
            found = n;
        }
    return found;
}

// Whether every link is in the lists of both its nodes and every node
// lists only links that use it.
bool Consistent(Graph *graph)
{
    DL_Iter<Link *> iter(graph->GetLinkList());
    while (iter.iterate()) {
        Link *link = iter.item();
        for (Node *n : {link->GetBeginNode(), link->GetEndNode()}) {
            const NodeLinks &at = n->Links();
            if (std::find(at.begin(), at.end(), link) == at.end())
                return false;
            for (Link *other : at)
                if (other->GetBeginNode() != n && other->GetEndNode() != n)
                    return false;
        }
    }
    return true;
}

uint32_t InsideFlags(Link *link) { return (link->FlagWord() >> 3) & 0xF; }
constexpr uint32_t A_LEFT = 1, A_RIGHT = 2, B_LEFT = 4, B_RIGHT = 8;

} // namespace

TEST_F(ScanPassTest, OverlappingSquaresAreSplitAndFlagged)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10), 0);
    AddRing(&graph, Square(5, 5, 15, 15), 1);
    graph.Intersect();

    // The two crossings become nodes shared by four links each.
    EXPECT_EQ(NodeCount(&graph), 10);
    EXPECT_EQ(LinkCount(&graph), 12);
    ASSERT_TRUE(Consistent(&graph));
    for (auto [x, y] : {MapPoint{10, 5}, MapPoint{5, 10}}) {
        Node *crossing = NodeAt(&graph, x, y);
        ASSERT_NE(crossing, nullptr);
        EXPECT_EQ(crossing->Links().count(), 4);
        const double scale = GetEngineParameters().InternalScale();
        EXPECT_EQ(crossing->GetX(), x * scale);
        EXPECT_EQ(crossing->GetY(), y * scale);
    }
    // Every piece keeps its group.
    Link *topA = FindLink(&graph, 5, 10, 10, 10);
    Link *leftB = FindLink(&graph, 5, 10, 5, 15);
    ASSERT_TRUE(topA && leftB);
    EXPECT_EQ(topA->_group, 0u);
    EXPECT_EQ(leftB->_group, 1u);

    // The node merge uses _double as its own mark.
    graph.ResetMarks();
    graph.ScanPass(ScanMode::GROUP_FLAGS);
    struct Expect {
        double x0, y0, x1, y1;
        uint32_t inside;
    };
    const Expect expected[] = {
        {5, 15, 15, 15, B_RIGHT},                    // B's top edge
        {5, 10, 10, 10, A_RIGHT | B_LEFT | B_RIGHT}, // A's top edge inside B
        {0, 10, 5, 10, A_RIGHT},
        {10, 0, 0, 0, A_RIGHT}, // A's bottom edge runs to smaller x
        {0, 0, 0, 10, A_RIGHT},
        {10, 10, 10, 5, A_RIGHT | B_LEFT | B_RIGHT}, // A's right edge inside B
        {10, 5, 10, 0, A_RIGHT},
        {15, 5, 10, 5, B_RIGHT},
        {10, 5, 5, 5, A_LEFT | A_RIGHT | B_RIGHT},
        {5, 5, 5, 10, A_LEFT | A_RIGHT | B_RIGHT},
    };
    for (const Expect &e : expected) {
        Link *link = FindLink(&graph, e.x0, e.y0, e.x1, e.y1);
        ASSERT_NE(link, nullptr) << e.x0 << "," << e.y0 << " -> " << e.x1 << "," << e.y1;
        EXPECT_EQ(InsideFlags(link), e.inside) << e.x0 << "," << e.y0 << " -> " << e.x1 << "," << e.y1;
        EXPECT_EQ(link->_double, 0u);
    }
}

TEST_F(ScanPassTest, ARingDrawnTheOtherWayHasNoInside)
{
    Graph graph;
    AddRing(&graph, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
    graph.ScanPass(ScanMode::GROUP_FLAGS);
    DL_Iter<Link *> iter(graph.GetLinkList());
    while (iter.iterate())
        EXPECT_EQ(InsideFlags(iter.item()), 0u);
}

TEST_F(ScanPassTest, SharedEdgesAndTouchingCornersGiveOneNode)
{
    struct Case {
        const char *name;
        std::vector<MapPoint> b;
        int nodes, links;
        std::vector<MapPoint> shared;
    };
    const Case cases[] = {
        {"shared edge", Square(10, 0, 20, 10), 6, 8, {{10, 0}, {10, 10}}},
        {"touching corner", Square(10, 10, 20, 20), 7, 8, {{10, 10}}},
        // B's left edge overlaps half of A's right edge: both are split.
        {"partly shared edge", Square(10, 5, 20, 15), 8, 10, {{10, 5}, {10, 10}}},
        // A corner of B on the middle of A's top edge.
        {"corner on an edge", {{5, 10}, {3, 14}, {7, 14}}, 7, 8, {{5, 10}}},
    };
    for (const Case &c : cases) {
        Graph graph;
        AddRing(&graph, Square(0, 0, 10, 10), 0);
        AddRing(&graph, c.b, 1);
        graph.Intersect();
        EXPECT_EQ(NodeCount(&graph), c.nodes) << c.name;
        EXPECT_EQ(LinkCount(&graph), c.links) << c.name;
        EXPECT_TRUE(Consistent(&graph)) << c.name;
        for (auto [x, y] : c.shared) {
            Node *node = NodeAt(&graph, x, y);
            ASSERT_NE(node, nullptr) << c.name;
            EXPECT_EQ(node->Links().count(), 4) << c.name;
        }
    }
}

// Counts the rounds of crossing passes by their first phase report.
struct RoundCounter : EngineStatusHandler {
    int *rounds;
    explicit RoundCounter(int *counter) : rounds(counter) {}
    void Status(const char *text) override
    {
        if (std::string(text) == "Node to Link 0")
            (*rounds)++;
    }
};

TEST_F(ScanPassTest, CrossingsAtOneSpotMergeWithoutAnotherRound)
{
    // A and B share their left edge; C's edges cross it, each once per copy.
    // The two crossings made at each spot merge where they are: nothing moved,
    // so one round of passes is enough.
    int rounds = 0;
    EngineHandlerScope counting(new EngineErrorHandler, new RoundCounter(&rounds));
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10), 0);
    AddRing(&graph, Square(0, 0, 10, 10), 1);
    AddRing(&graph, Square(-5, 3, 5, 7), 0);
    graph.Intersect();
    EXPECT_EQ(rounds, 1);
    ASSERT_TRUE(Consistent(&graph));
    for (auto [x, y] : {MapPoint{0, 3}, MapPoint{0, 7}}) {
        Node *crossing = NodeAt(&graph, x, y);
        ASSERT_NE(crossing, nullptr);
        EXPECT_EQ(crossing->Links().count(), 6);
    }
}

// Keeps every phase report in order.
struct PhaseRecorder : EngineStatusHandler {
    std::vector<std::string> *phases;
    explicit PhaseRecorder(std::vector<std::string> *out) : phases(out) {}
    void Status(const char *text) override { phases->emplace_back(text); }
};

TEST_F(ScanPassTest, PreparationReportsEveryPhaseWhicheverWayItsSweepsGo)
{
    // Every graph's preparation reports the same phases, also where a sweep
    // is left out or runs over a few links only.
    struct Case {
        const char *name;
        std::vector<MapPoint> second;
    };
    const Case cases[] = {
        {"crossing squares, no node near a link", Square(5, 5, 15, 15)},
        {"a node just above a link", {{5, 10.05}, {4, 14}, {6, 14}}},
        {"a node beside an upright link", {{10.05, 5}, {14, 6}, {14, 4}}},
    };
    const std::vector<std::string> expected = {
        "Intersection",          "Node to Node",        "Node to Link 0", "Rotate -90",
        "Node to Link -90",      "Rotate +90",          "intersect",      "Node to Node",
        "Set group A/B Flags",   "Set operation Flags", "Remove doubles", "Remove inlinks",
        "Finished prepare graph"};
    for (const Case &c : cases) {
        std::vector<std::string> phases;
        EngineHandlerScope recording(new EngineErrorHandler, new PhaseRecorder(&phases));
        Graph graph;
        AddRing(&graph, Square(0, 0, 10, 10), 0);
        AddRing(&graph, c.second, 1);
        graph.Prepare();
        EXPECT_EQ(phases, expected) << c.name;
        EXPECT_TRUE(Consistent(&graph)) << c.name;
    }
}

TEST_F(ScanPassTest, ASharedEdgeIsFlaggedOnceAsADouble)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10), 0);
    AddRing(&graph, Square(10, 0, 20, 10), 1);
    graph.Intersect();
    graph.ResetMarks();
    graph.ScanPass(ScanMode::GROUP_FLAGS);
    Link *aRight = FindLink(&graph, 10, 10, 10, 0);
    Link *bLeft = FindLink(&graph, 10, 0, 10, 10);
    ASSERT_TRUE(aRight && bLeft);
    EXPECT_EQ(aRight->_double + bLeft->_double, 1u);
    Link *kept = aRight->_double ? bLeft : aRight;
    // The kept link tells of both regions: A on one side, B on the other.
    const uint32_t inside = InsideFlags(kept);
    EXPECT_TRUE(inside == (A_LEFT | B_RIGHT) || inside == (A_RIGHT | B_LEFT)) << inside;

    // The preparation deletes the double: the shared edge stays as one link
    // (it bounds the differences and the exclusive or), the other six edges
    // as they were.
    Graph prepared;
    AddRing(&prepared, Square(0, 0, 10, 10), 0);
    AddRing(&prepared, Square(10, 0, 20, 10), 1);
    prepared.Prepare();
    EXPECT_EQ(LinkCount(&prepared), 7);
    EXPECT_EQ(NodeCount(&prepared), 6);
    Node *bottom = NodeAt(&prepared, 10, 0), *top = NodeAt(&prepared, 10, 10);
    ASSERT_TRUE(bottom && top);
    const std::vector<Link *> links = LinksOf(&prepared);
    EXPECT_EQ(std::count_if(links.begin(), links.end(),
                            [&](Link *l) {
                                return (l->GetBeginNode() == bottom && l->GetEndNode() == top) ||
                                       (l->GetBeginNode() == top && l->GetEndNode() == bottom);
                            }),
              1);
    EXPECT_TRUE(Consistent(&prepared));
}

TEST_F(ScanPassTest, ANodeJustAboveALinkSplitsIt)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10), 0);
    // 0.05 map units above the middle of A's top edge.
    AddRing(&graph, {{5, 10.05}, {4, 14}, {6, 14}}, 1);
    graph.ScanPass(ScanMode::NODE_TO_LINK);
    Node *tip = NodeAt(&graph, 5, 10.05);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetY(), 10.05 * 10000);
    Link *first = FindLink(&graph, 0, 10, 5, 10.05);
    Link *second = FindLink(&graph, 5, 10.05, 10, 10);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetEndNode(), tip);
    EXPECT_EQ(second->GetBeginNode(), tip);
    EXPECT_EQ(second->_mark, 1u);
    EXPECT_EQ(tip->Links().count(), 4);
}

TEST_F(ScanPassTest, ANodeBesideAVerticalLinkNeedsTheTurnedPass)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10), 0);
    AddRing(&graph, {{10.05, 5}, {14, 6}, {14, 4}}, 1);
    graph.ScanPass(ScanMode::NODE_TO_LINK);
    EXPECT_EQ(LinkCount(&graph), 7);
    graph.Rotate(0);
    graph.ScanPass(ScanMode::NODE_TO_LINK);
    graph.Rotate(1);
    EXPECT_EQ(LinkCount(&graph), 8);
    Node *tip = NodeAt(&graph, 10.05, 5);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Links().count(), 4);
    // Turning back restores coordinates exactly.
    EXPECT_EQ(tip->GetX(), 10.05 * 10000);
    EXPECT_EQ(NodeAt(&graph, 10, 10)->GetX(), 100000.0);
}

TEST_F(ScanPassTest, TurningAQuarterMovesEveryNodeOnceAlsoTwoNodesAtOnePlace)
{
    // Two nodes at one place (not merged: the graph was never intersected)
    // whose links alternate in the list: a walk that remembered only the
    // last node it turned would turn the first of them twice.
    Graph graph;
    Node *first = new Node(10, 20), *second = new Node(10, 20);
    Node *a = new Node(30, 0), *b = new Node(30, 40), *c = new Node(-10, 0), *d = new Node(-10, 40);
    graph.AddLink(new Link(0, first, a));
    graph.AddLink(new Link(0, second, c));
    graph.AddLink(new Link(0, first, b));
    graph.AddLink(new Link(0, second, d));
    graph.AddLink(new Link(0, a, b));
    graph.AddLink(new Link(0, b, first));
    graph.AddLink(new Link(0, c, d));
    graph.AddLink(new Link(0, d, second));
    std::vector<std::pair<Node *, std::pair<double, double>>> before;
    for (Node *n : NodesOf(&graph))
        before.push_back({n, {n->GetX(), n->GetY()}});
    ASSERT_EQ(before.size(), 6u);

    // -90 degrees: (x, y) becomes (y, -x); +90 degrees brings it back.
    graph.Rotate(0);
    for (const auto &[node, at] : before) {
        EXPECT_EQ(node->GetX(), at.second);
        EXPECT_EQ(node->GetY(), -at.first);
    }
    graph.Rotate(1);
    for (const auto &[node, at] : before) {
        EXPECT_EQ(node->GetX(), at.first);
        EXPECT_EQ(node->GetY(), at.second);
    }
    EXPECT_EQ(LinkCount(&graph), 8);
}

namespace {

// Whether one node-to-link sweep splits a link: the upright one (NEAR_IN_Y)
// or the one over the graph turned a quarter (NEAR_IN_X).
bool SweepSplits(Graph *graph, int sense)
{
    const int before = LinkCount(graph);
    if (sense == NEAR_IN_Y) {
        graph->ScanPass(ScanMode::NODE_TO_LINK);
    } else {
        graph->Rotate(0);
        graph->ScanPass(ScanMode::NODE_TO_LINK);
        graph->Rotate(1);
    }
    return LinkCount(graph) > before;
}

} // namespace

TEST_F(ScanPassTest, TheNearNodeScreenFindsWhatEachNodeToLinkSweepWouldSplit)
{
    const double tolerance = GetEngineParameters().pointTolerance;
    const int both = NEAR_IN_Y | NEAR_IN_X;
    // Nodes 0.05 units off a link: above a flat one, beside an upright one,
    // beside a steep one far from the origin (50 units below or above it);
    // and a node well clear.
    struct Case {
        const char *name;
        std::vector<MapPoint> a, b;
        int near;
    };
    const Case cases[] = {
        {"above a flat link", Square(0, 0, 10, 10), {{5, 10.05}, {4, 14}, {6, 14}}, NEAR_IN_Y},
        {"beside an upright link", Square(0, 0, 10, 10), {{10.05, 5}, {14, 6}, {14, 4}}, NEAR_IN_X},
        {"beside a steep link far out",
         {{1e6, 1e6}, {1e6 + 1, 1e6 + 1000}, {1e6 + 5, 1e6}},
         {{1e6 + 0.45, 1e6 + 500}, {1e6 - 3, 1e6 + 490}, {1e6 - 3, 1e6 + 510}},
         NEAR_IN_X},
        {"clear", Square(0, 0, 10, 10), {{5, 10.5}, {4, 14}, {6, 14}}, 0},
    };
    for (const Case &c : cases) {
        for (int sense : {NEAR_IN_Y, NEAR_IN_X}) {
            Graph graph;
            AddRing(&graph, c.a, 0);
            AddRing(&graph, c.b, 1);
            EXPECT_EQ(graph.NodesNearLinks(tolerance, both), c.near) << c.name;
            EXPECT_EQ(graph.NodesNearLinks(tolerance, sense), c.near & sense) << c.name << " sense " << sense;
            EXPECT_EQ(SweepSplits(&graph, sense), (c.near & sense) != 0) << c.name << " sense " << sense;
        }
    }

    // Random rings on a 0.01 grid, crowded enough that nodes often come
    // within the tolerance of a link: wherever a sweep splits a link the
    // screen must have seen a node near it in that sweep's sense.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(0, 3000);
    std::uniform_int_distribution<int> corners(3, 6);
    int screenedOut[2] = {}, split[2] = {};
    for (int round = 0; round < 300; round++) {
        const double origin = round % 2 ? 1e6 : 0.0;
        std::vector<std::vector<MapPoint>> rings(4);
        for (std::vector<MapPoint> &ring : rings)
            for (int k = corners(random); k > 0; k--)
                ring.push_back({origin + step(random) * 0.01, origin + step(random) * 0.01});
        for (int sense : {NEAR_IN_Y, NEAR_IN_X}) {
            Graph graph;
            for (size_t ring = 0; ring < rings.size(); ring++)
                AddRing(&graph, rings[ring], int(ring & 1));
            graph.JoinCloseNodes();
            const int near = graph.NodesNearLinks(tolerance, sense);
            EXPECT_EQ(graph.NodesNearLinks(tolerance, both) == 0,
                      near == 0 && !graph.NodesNearLinks(tolerance, both ^ sense));
            const bool splits = SweepSplits(&graph, sense);
            if (!near) {
                screenedOut[sense - 1]++;
                EXPECT_FALSE(splits) << "round " << round << " sense " << sense;
            }
            split[sense - 1] += splits ? 1 : 0;
        }
    }
    for (int i = 0; i < 2; i++) {
        EXPECT_GT(screenedOut[i], 30) << i;
        EXPECT_GT(split[i], 30) << i;
    }
}

namespace {

// The links sorted by begin node as the sweeps after the node-to-link ones
// take them: each link's ends, then the far ends of its begin node's links
// in that node's order.
std::vector<double> SortedLayout(Graph *graph)
{
    DL_Iter<Link *> sorter(graph->GetLinkList());
    SortByBeginNodeX(&sorter);
    std::vector<double> layout;
    DL_Iter<Link *> iter(graph->GetLinkList());
    while (iter.iterate()) {
        const Node *b = iter.item()->GetBeginNode();
        const Node *e = iter.item()->GetEndNode();
        layout.insert(layout.end(), {b->GetX(), b->GetY(), e->GetX(), e->GetY()});
        for (Link *link : b->Links()) {
            const Node *far = link->GetOtherNode(b);
            layout.insert(layout.end(), {far->GetX(), far->GetY()});
        }
    }
    return layout;
}

} // namespace

TEST_F(ScanPassTest, NodeToLinkSweepsOverTheLinksNearNodesSplitAsSweepsOverEveryLink)
{
    // Rings on a 0.01 grid, some crowded (nodes often within the tolerance
    // of a link), some spread out (few such nodes among many links): the
    // sweeps over only the links about the near nodes leave the same links
    // in the same order as both sweeps over every link.
    const double tolerance = GetEngineParameters().pointTolerance;
    std::mt19937 random(23);
    std::uniform_int_distribution<int> corners(3, 6);
    int splitRounds = 0;
    for (int round = 0; round < 200; round++) {
        const double origin = round % 2 ? 1e6 : 0.0;
        std::uniform_int_distribution<int> step(0, round % 4 < 2 ? 3000 : 30000);
        std::vector<std::vector<MapPoint>> rings(round % 3 ? 6 : 24);
        for (std::vector<MapPoint> &ring : rings)
            for (int k = corners(random); k > 0; k--)
                ring.push_back({origin + step(random) * 0.01, origin + step(random) * 0.01});
        Graph whole, local;
        for (Graph *graph : {&whole, &local}) {
            for (size_t ring = 0; ring < rings.size(); ring++)
                AddRing(graph, rings[ring], int(ring & 1));
            graph->JoinCloseNodes();
        }
        const int before = LinkCount(&whole);
        whole.ScanPass(ScanMode::NODE_TO_LINK);
        whole.Rotate(0);
        whole.ScanPass(ScanMode::NODE_TO_LINK);
        whole.Rotate(1);
        // Every pair of a near node and a link may take the local sweeps.
        local.NodeToLinkSweeps(tolerance, 1);
        ASSERT_TRUE(Consistent(&local)) << "round " << round;
        EXPECT_EQ(SortedLayout(&local), SortedLayout(&whole)) << "round " << round;
        splitRounds += LinkCount(&whole) > before ? 1 : 0;
    }
    EXPECT_GT(splitRounds, 40);
}

TEST_F(ScanPassTest, CrossedLinksAreSplitIntoMarkedPiecesOfTheirGraph)
{
    Graph graph;
    // A long flat triangle crossed by three thin spikes of B: each of its two
    // long edges is crossed six times.
    std::vector<Node *> a = AddRing(&graph, {{0, 5}, {40, 6}, {40, 4}}, 0);
    graph.SetNumber(7);
    std::vector<Link *> original;
    {
        DL_Iter<Link *> iter(graph.GetLinkList());
        while (iter.iterate())
            original.push_back(iter.item());
    }
    for (double x : {10.0, 20.0, 30.0})
        AddRing(&graph, {{x, 0}, {x + 0.5, 10}, {x + 1, 0}}, 1);
    Link *top = FindLink(&graph, 0, 5, 40, 6);
    ASSERT_NE(top, nullptr);
    graph.ScanPass(ScanMode::LINK_CROSSINGS);

    // The link object stays and runs to the nearest crossing.
    EXPECT_EQ(top->GetBeginNode(), a[0]);
    EXPECT_GT(top->GetEndNode()->GetX(), 100000);
    EXPECT_LT(top->GetEndNode()->GetX(), 110000);
    int groupA = 0, groupB = 0;
    DL_Iter<Link *> iter(graph.GetLinkList());
    while (iter.iterate()) {
        Link *link = iter.item();
        (link->_group ? groupB : groupA)++;
        if (link->_group == 0 && std::find(original.begin(), original.end(), link) == original.end()) {
            EXPECT_EQ(link->_mark, 1u);
            EXPECT_EQ(link->_graphnum, 7);
        }
    }
    iter.Attach();
    EXPECT_EQ(groupA, 3 + 12);
    EXPECT_EQ(groupB, 9 + 12);
    EXPECT_EQ(NodeCount(&graph), 3 + 9 + 12);
    EXPECT_TRUE(Consistent(&graph));
}

// A link with crossings gathered in any order is cut at them in its own
// direction, whichever way it runs: the link itself keeps its begin node and
// runs to the nearest crossing, the new pieces carry its graph number and
// group, are born marked, and no crossing list is left behind.
TEST_F(ScanPassTest, ALinkIsCutAtItsCrossingsAlongItsOwnDirection)
{
    const struct {
        const char *what;
        double x0, y0, x1, y1;
    } cases[] = {
        {"mostly along x, rightwards", 0, 0, 40, 2},
        {"mostly along x, leftwards", 40, 2, 0, 0},
        {"mostly along y, upwards", 1, 0, 3, 40},
        {"mostly along y, downwards", 3, 40, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Graph graph;
        Node *begin = new Node(c.x0, c.y0), *end = new Node(c.x1, c.y1);
        Link *link = new Link(5, begin, end);
        link->_group = 1;
        link->_mark = 0;
        graph.AddLink(link);
        Line line(link);
        line.CalculateLineParameters();
        // Added out of their order along the link.
        std::vector<Node *> along;
        for (double t : {0.25, 0.5, 0.75})
            along.push_back(new Node(c.x0 + t * (c.x1 - c.x0), c.y0 + t * (c.y1 - c.y0)));
        for (int i : {1, 2, 0})
            line.AddCrossing(along[size_t(i)]);
        {
            DL_Iter<Link *> iter(graph.GetLinkList());
            iter.tohead();
            EXPECT_EQ(line.ProcessCrossings(&iter), 1);
            EXPECT_EQ(line.ProcessCrossings(&iter), 0) << "nothing is left to cut";
        }
        EXPECT_EQ(line.GetCrossings(), nullptr);
        ASSERT_EQ(LinkCount(&graph), 4);
        EXPECT_EQ(link->GetBeginNode(), begin);
        EXPECT_EQ(link->GetEndNode(), along[0]);
        along.push_back(end);
        for (size_t i = 0; i + 1 < along.size(); i++) {
            Link *piece = nullptr;
            for (Link *l : LinksOf(&graph))
                if (l->GetBeginNode() == along[i])
                    piece = l;
            ASSERT_NE(piece, nullptr) << i;
            EXPECT_NE(piece, link);
            EXPECT_EQ(piece->GetEndNode(), along[i + 1]) << i;
            EXPECT_EQ(piece->_mark, 1u) << i;
            EXPECT_EQ(piece->_graphnum, 5) << i;
            EXPECT_EQ(piece->_group, 1u) << i;
        }
        EXPECT_EQ(end->Links().count(), 1);
        EXPECT_TRUE(Consistent(&graph));
    }
}

TEST_F(ScanPassTest, LinksJustOffLevelAreCrossedAmongLevelOnes)
{
    // Pairs of level links keep their heights and are never checked against
    // each other by the crossing sweep; a link one internal unit off level
    // must still be. B's nearly level bottom edge crosses A's top edge
    // at x 20; B's upright edges reach it or end within the point tolerance
    // of it, and each makes a node on it too.
    for (double rise : {0.00005, -0.00005, 0.01, -0.01}) {
        SCOPED_TRACE(rise);
        Graph graph;
        AddRing(&graph, Square(0, 0, 40, 10), 0);
        AddRing(&graph, {{5, 10 - rise}, {35, 10 + rise}, {35, 12}, {5, 12}}, 1);
        graph.ScanPass(ScanMode::LINK_CROSSINGS);
        EXPECT_EQ(NodeCount(&graph), 4 + 4 + 3);
        EXPECT_NE(NodeAt(&graph, 20, 10), nullptr);
        EXPECT_TRUE(Consistent(&graph));
    }
}

namespace {

// What merging close nodes should leave, worked out on the points alone: in
// the order x ascending, y descending, each node not yet absorbed takes in
// every later one closer than the tolerance in both x and y. Answers the
// merges, the merged nodes that had to move, and the places left.
struct CloseNodeOutcome {
    int merges = 0;
    int moved = 0;
    std::vector<std::pair<double, double>> places;
};

CloseNodeOutcome ExpectedCloseNodeMerge(std::vector<std::pair<double, double>> points, double tolerance)
{
    std::sort(points.begin(), points.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    CloseNodeOutcome outcome;
    std::vector<bool> absorbed(points.size(), false);
    for (size_t i = 0; i < points.size(); i++) {
        if (absorbed[i])
            continue;
        outcome.places.push_back(points[i]);
        for (size_t j = i + 1; j < points.size() && points[j].first - points[i].first < tolerance; j++) {
            if (absorbed[j] || std::abs(points[j].second - points[i].second) >= tolerance)
                continue;
            absorbed[j] = true;
            outcome.merges++;
            outcome.moved += points[j] != points[i] ? 1 : 0;
        }
    }
    std::sort(outcome.places.begin(), outcome.places.end());
    return outcome;
}

// A thin triangle with its tip at (x, y) and its base far to the right.
std::vector<MapPoint> Tip(double x, double y, double base)
{
    return {{x, y}, {x + base, y + 1}, {x + base, y - 1}};
}

} // namespace

TEST_F(ScanPassTest, CloseNodesMergeInOrderWhateverTheColumns)
{
    // Nodes in columns of one x (corners and crossings of upright edges) are
    // passed over by height, and a column that took in a moved node is walked
    // node by node: the outcome must be the plain greedy merge's either way.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(0, 40);
    std::vector<std::vector<MapPoint>> cloud;
    for (int i = 0; i < 150; i++)
        cloud.push_back(Tip(0.03 * step(random), 0.03 * step(random), 7 + 0.03 * step(random)));
    std::vector<std::vector<MapPoint>> column, nearColumns, chain, farColumns, doubledColumn, lattice;
    for (int i = 0; i < 40; i++) {
        // Each tip twice (merged where it stands, its column stays in order)
        // and close to the next (merged from elsewhere).
        doubledColumn.push_back(Tip(0, 0.06 * (i / 2), 9 + 0.5 * (i % 2)));
        // Tips 0.07 apart on one x: each close to its neighbours only.
        column.push_back(Tip(0, 0.07 * i, 9));
        // Three columns within the tolerance of each other in x.
        nearColumns.push_back(Tip(0.04 * (i % 3), 0.05 * i, 9 + 0.5 * (i % 2)));
        // Columns a unit apart, each tip well clear in y but at its repeat.
        farColumns.push_back(Tip(i % 4, 3.0 * (i / 8), 20));
        // Tips on a lattice a little wider than the tolerance, each there
        // twice: the places just clear of each other, only the repeats merge.
        lattice.push_back(Tip(0.125 * (i % 4), 0.125 * (i / 4 % 5), 8));
    }
    for (double x : {0.0, 0.06, 0.12, 0.18, 0.24})
        chain.push_back(Tip(x, x / 2, 9));
    const struct {
        const char *name;
        std::vector<std::vector<MapPoint>> rings;
    } cases[] = {
        {"one column", column},
        {"columns within the tolerance", nearColumns},
        {"a chain along x", chain},
        {"columns apart with repeated tips", farColumns},
        {"a cloud on a fine grid", cloud},
        {"a column of tips each there twice", doubledColumn},
        {"tips just clear of each other, each there twice", lattice},
        {"squares sharing corners and an edge", {Square(0, 0, 1, 1), Square(1, 0, 2, 1), Square(1, 1, 2, 2)}},
    };
    // Without a tolerance not even nodes on one place merge.
    const double kept = GetEngineParameters().pointTolerance;
    for (const double tolerance : {kept, 0.0}) {
        GetEngineParameters().pointTolerance = tolerance;
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", tolerance " << tolerance);
            Graph graph;
            for (const auto &ring : c.rings)
                AddRing(&graph, ring);
            std::vector<std::pair<double, double>> points;
            for (Node *n : NodesOf(&graph))
                points.emplace_back(n->GetX(), n->GetY());
            const CloseNodeOutcome expected = ExpectedCloseNodeMerge(points, tolerance);
            int moved = -1;
            EXPECT_EQ(graph.JoinCloseNodes(&moved), expected.merges);
            EXPECT_EQ(moved, expected.moved);
            EXPECT_TRUE(Consistent(&graph));
            std::vector<std::pair<double, double>> places;
            for (Node *n : NodesOf(&graph))
                places.emplace_back(n->GetX(), n->GetY());
            std::sort(places.begin(), places.end());
            EXPECT_EQ(places, expected.places);
        }
    }
    GetEngineParameters().pointTolerance = kept;
}

TEST_F(ScanPassTest, IntersectLeavesTheLinksInTheSweepOrderWhenItSaysSo)
{
    // The flag sweep leaves out its sort on that word, so it must hold: by
    // begin node, x ascending and y descending.
    const struct {
        const char *name;
        std::vector<std::vector<MapPoint>> rings;
    } cases[] = {
        {"crossing squares", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}},
        {"squares on one edge", {Square(0, 0, 10, 10), Square(10, 2, 20, 8), Square(0, 0, 10, 10)}},
        {"a tip merged from elsewhere", {Tip(0, 0, 9), Tip(0.05, 0.05, 9), Square(-1, -3, 12, 3)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph;
        for (const auto &ring : c.rings)
            AddRing(&graph, ring);
        bool inOrder = false;
        graph.Intersect(&inOrder);
        EXPECT_TRUE(inOrder);
        std::vector<std::pair<double, double>> keys;
        DL_Iter<Link *> iter(graph.GetLinkList());
        while (iter.iterate())
            keys.emplace_back(iter.item()->GetBeginNode()->GetX(), -iter.item()->GetBeginNode()->GetY());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
}

TEST_F(ScanPassTest, RoundingToTheGridTakesHalfwayValuesUpAlsoBelowZero)
{
    // Internal coordinates on a grid of 100: a value halfway between two
    // grid lines goes to the larger one, on both sides of zero.
    const struct {
        double value, rounded;
    } cases[] = {{149.9, 100}, {150, 200}, {-150, -100}, {-150.1, -200}, {-50, 0}, {300, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Graph graph;
        Node *corner = new Node(c.value, c.value);
        Node *far = new Node(1000, 1000);
        Node *side = new Node(1000, 2000);
        graph.AddLink(new Link(0, corner, far));
        graph.AddLink(new Link(0, far, side));
        graph.AddLink(new Link(0, side, corner));
        graph.RoundToGrid(100);
        EXPECT_EQ(corner->GetX(), c.rounded);
        EXPECT_EQ(corner->GetY(), c.rounded);
    }
}

TEST_F(ScanPassTest, NullLinksGoAndTheAnswerSaysWhetherAnyWent)
{
    Graph graph;
    const std::vector<Node *> nodes = AddRing(&graph, Square(0, 0, 10, 10));
    EXPECT_EQ(graph.RemoveNullLinks(), 0);
    EXPECT_EQ(LinkCount(&graph), 4);
    // A link from a corner to itself, between the square's links in the list.
    graph.AddLink(new Link(0, nodes[1], nodes[1]));
    graph.AddLink(new Link(0, nodes[3], nodes[3]));
    ASSERT_EQ(LinkCount(&graph), 6);
    EXPECT_EQ(graph.RemoveNullLinks(), 1);
    EXPECT_EQ(LinkCount(&graph), 4);
    EXPECT_TRUE(Consistent(&graph));
    EXPECT_EQ(nodes[1]->Links().count(), 2);
    EXPECT_EQ(graph.RemoveNullLinks(), 0);
}

TEST_F(ScanPassTest, AnIntersectionThatDoesNotSettleMakesTheResultPartial)
{
    // Rings on a grid of 0.11 units, a little more than the point tolerance,
    // passing one point twice and running back along themselves: each round
    // of the intersection makes crossings in one cluster that the closing
    // merge takes in, moving nodes, and the next round makes them again.
    const double o = 1000000;
    const std::vector<MapPoint> a0 = {{o + 0.5, o + 0.72}, {o + 1.27, o + 0.61}, {o + 1.38, o + 0.72},
                                      {o + 0.5, o + 1.16}, {o + 1.27, o + 1.05}, {o + 1.05, o + 0.61}};
    const std::vector<MapPoint> a1 = {{o + 0.83, o + 1.16}, {o + 0.94, o + 0.61}, {o + 0.94, o + 0.61},
                                      {o + 1.05, o + 0.72}, {o + 1.16, o + 1.16}, {o + 1.38, o + 1.16},
                                      {o + 1.05, o + 0.83}, {o + 1.38, o + 0.83}, {o + 1.16, o + 0.61}};
    const std::vector<MapPoint> a2 = {{o + 0.5, o + 0.72},  {o + 0.61, o + 0.94}, {o + 0.5, o + 1.27},
                                      {o + 0.83, o + 0.83}, {o + 0.72, o + 0.94}, {o + 1.16, o + 0.72},
                                      {o + 0.61, o + 1.27}};
    const std::vector<MapPoint> b = {{o + 1.38, o + 0.72}, {o + 1.38, o + 1.27}, {o + 0.83, o + 0.72},
                                     {o + 1.38, o + 0.72}, {o + 1.27, o + 0.72}, {o + 1.16, o + 0.5},
                                     {o + 0.5, o + 1.27},  {o + 1.16, o + 0.94}, {o + 0.61, o + 0.83}};
    {
        EngineHandlerScope operation;
        Graph graph;
        for (const auto *ring : {&a0, &a1, &a2})
            AddRing(&graph, *ring, 0);
        AddRing(&graph, b, 1);
        graph.Intersect();
        // Left unsettled: nodes lie within the tolerance of links not split
        // at them.
        ASSERT_NE(graph.NodesNearLinks(GetEngineParameters().pointTolerance, NEAR_IN_Y | NEAR_IN_X), 0);
        EXPECT_TRUE(PartialResultNoted());
    }
    {
        // Rings whose intersection settles are no partial result.
        EngineHandlerScope operation;
        Graph graph;
        AddRing(&graph, Square(0, 0, 10, 10), 0);
        AddRing(&graph, Square(5, 5, 15, 15), 1);
        AddRing(&graph, {{2, 8}, {12, 3}, {12, 8}}, 1);
        graph.Intersect();
        EXPECT_EQ(graph.NodesNearLinks(GetEngineParameters().pointTolerance, NEAR_IN_Y | NEAR_IN_X), 0);
        EXPECT_FALSE(PartialResultNoted());
    }
}

TEST_F(ScanPassTest, AGraphOfTwoLinksIsOnlyMergedByTheIntersection)
{
    // Fewer than three links after the first merge: no node-to-link or
    // crossing pass runs (a pass would split the long link at the middle node).
    std::vector<std::string> phases;
    EngineHandlerScope recording(new EngineErrorHandler, new PhaseRecorder(&phases));
    Graph graph;
    Node *a = new Node(0, 0), *b = new Node(100000, 0), *mid = new Node(50000, 0);
    graph.AddLink(new Link(0, a, b));
    graph.AddLink(new Link(0, mid, mid));
    graph.Intersect();
    EXPECT_EQ(phases, std::vector<std::string>{"Node to Node"});
    EXPECT_EQ(LinkCount(&graph), 1);

    // The preparation of such a graph still flags and cleans it: a link there
    // and back encloses nothing, so the second is a double and the first
    // bounds no operation's result.
    phases.clear();
    Graph twoLinks;
    Node *p = new Node(0, 0), *q = new Node(100000, 0);
    twoLinks.AddLink(new Link(0, p, q));
    twoLinks.AddLink(new Link(0, q, p));
    twoLinks.Prepare();
    const std::vector<std::string> expected = {
        "Intersection",   "Node to Node",   "Set group A/B Flags",   "Set operation Flags",
        "Remove doubles", "Remove inlinks", "Finished prepare graph"};
    EXPECT_EQ(phases, expected);
    EXPECT_EQ(LinkCount(&twoLinks), 0);
}

TEST_F(ScanPassTest, RoundingToTheGridTellsWhetherANodeMoved)
{
    const double grid = GetEngineParameters().internalGrid;
    const struct {
        const char *name;
        double offX, offY;
        bool moved;
    } cases[] = {
        {"every node on the grid", 0, 0, false},
        {"one node off in x", 0.3 * grid, 0, true},
        {"one node off in y", 0, -0.2 * grid, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph;
        const std::vector<Node *> nodes = AddRing(&graph, Square(0, 0, 10, 10));
        // Two nodes off: the walk goes on rounding after the first.
        for (Node *off : {nodes[0], nodes[2]}) {
            off->SetX(off->GetX() + c.offX);
            off->SetY(off->GetY() + c.offY);
        }
        EXPECT_EQ(graph.RoundToGrid(grid), c.moved);
        for (Node *n : NodesOf(&graph)) {
            EXPECT_EQ(std::fmod(n->GetX(), grid), 0.0);
            EXPECT_EQ(std::fmod(n->GetY(), grid), 0.0);
        }
    }
}

// Two thin triangles whose tips lie apart by the given fractions of the
// tolerance (internal units, so the boundary cases are exact); their bases
// lie far from each other. Only the tips can merge: the one first in the
// order (the smaller x, on equal x the higher) must stay where it is.
TEST_F(ScanPassTest, CloseNodesMergeOnlyWhenStrictlyWithinTheToleranceBothWays)
{
    const double t = GetEngineParameters().pointTolerance;
    ASSERT_GT(t, 0.0);
    const struct {
        const char *name;
        double dx, dy; // the second tip's offset, in tolerances
        int merges;
    } cases[] = {
        {"0.9 in x, 0.5 in y", 0.9, 0.5, 1},         {"0.9 in x, 0.5 down in y", 0.9, -0.5, 1},
        {"on one x, 0.99 below", 0.0, -0.99, 1},     {"exactly the tolerance in x", 1.0, 0.5, 0},
        {"exactly the tolerance in y", 0.5, 1.0, 0}, {"exactly the tolerance below", 0.0, -1.0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph;
        auto triangle = [&](double x, double y, double base) {
            Node *tip = new Node(x, y);
            Node *up = new Node(x + base, y + 50 * t);
            Node *down = new Node(x + base, y - 50 * t);
            graph.AddLink(new Link(0, tip, up));
            graph.AddLink(new Link(0, up, down));
            graph.AddLink(new Link(0, down, tip));
            return tip;
        };
        Node *first = triangle(0, 0, 100 * t);
        Node *second = triangle(c.dx * t, c.dy * t, 300 * t);
        EXPECT_EQ(graph.JoinCloseNodes(), c.merges);
        EXPECT_TRUE(Consistent(&graph));
        EXPECT_EQ(LinkCount(&graph), 6);
        // The first tip is never moved: it keeps its place and, after a
        // merge, carries the links of both tips.
        EXPECT_EQ(first->GetX(), 0.0);
        EXPECT_EQ(first->GetY(), 0.0);
        EXPECT_EQ(first->Links().count(), c.merges ? 4 : 2);
        EXPECT_EQ(NodeCount(&graph), c.merges ? 5 : 6);
        if (!c.merges) {
            EXPECT_EQ(second->GetX(), c.dx * t);
            EXPECT_EQ(second->Links().count(), 2);
        }
    }
}

// A graph without close nodes is left as it was, but for its link order; a
// link shorter than the tolerance becomes a null link and goes, its two
// neighbours then meeting at the node that stayed.
TEST_F(ScanPassTest, CloseNodeMergeRemovesTheLinksItShrinksToNothing)
{
    {
        Graph graph;
        AddRing(&graph, Square(0, 0, 10, 10));
        std::vector<std::pair<double, double>> before;
        for (Node *n : NodesOf(&graph))
            before.emplace_back(n->GetX(), n->GetY());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(graph.JoinCloseNodes(), 0);
        EXPECT_EQ(LinkCount(&graph), 4);
        std::vector<std::pair<double, double>> after;
        for (Node *n : NodesOf(&graph))
            after.emplace_back(n->GetX(), n->GetY());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        // Sorted by begin node: x ascending, on one x y descending.
        const std::vector<Link *> links = LinksOf(&graph);
        for (size_t i = 1; i < links.size(); i++)
            EXPECT_NE(ByBeginNodeX(links[i - 1], links[i]), -1) << i;
    }
    {
        Graph graph;
        // The corner (10, 10) has a neighbour 0.05 right of it and 0.03 lower.
        AddRing(&graph, {{0, 0}, {0, 10}, {10, 10}, {10.05, 9.97}, {10, 0}});
        EXPECT_EQ(graph.JoinCloseNodes(), 1);
        EXPECT_EQ(LinkCount(&graph), 4);
        EXPECT_TRUE(Consistent(&graph));
        Node *corner = NodeAt(&graph, 10, 10);
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(corner->GetX(), 10 * GetEngineParameters().InternalScale());
        EXPECT_EQ(corner->Links().count(), 2);
        Link *in = FindLink(&graph, 0, 10, 10, 10);
        Link *out = FindLink(&graph, 10, 10, 10, 0);
        ASSERT_TRUE(in && out);
        EXPECT_EQ(in->GetEndNode(), out->GetBeginNode());
        for (Link *link : LinksOf(&graph))
            EXPECT_NE(link->GetBeginNode(), link->GetEndNode());
    }
}

// The sweep stops on the last link of the sorted list: a graph of one link
// gives the beam nothing, whatever the mode, and an empty graph is no error.
TEST_F(ScanPassTest, AScanPassOverOneLinkDoesNothing)
{
    for (const ScanMode mode :
         {ScanMode::NODE_TO_LINK, ScanMode::LINK_CROSSINGS, ScanMode::GROUP_FLAGS, ScanMode::HOLE_LINKING}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Graph graph;
        Node *a = new Node(0, 0), *b = new Node(1000, 500);
        Link *link = new Link(0, a, b);
        graph.AddLink(link);
        link->_mark = 1;
        link->_top_hole = 1;
        EXPECT_EQ(graph.ScanPass(mode), 0);
        EXPECT_EQ(LinkCount(&graph), 1);
        EXPECT_EQ(link->_mark, 0u) << "cleared, and never taken into the beam";
        EXPECT_EQ(link->_top_hole, 1u);
        EXPECT_EQ(InsideFlags(link), 0u);
        EXPECT_EQ(link->GetBeginNode(), a);
        EXPECT_EQ(link->GetEndNode(), b);

        Graph empty;
        EXPECT_EQ(empty.ScanPass(mode), 0);
        EXPECT_EQ(empty.JoinCloseNodes(), 0);
        EXPECT_EQ(LinkCount(&empty), 0);
    }
}

// A beam record's direction, slope and height at the sweep's x, and the two
// orders of the beam built on them.
TEST_F(ScanPassTest, BeamRecordsTakeDirectionSlopeAndHeightFromTheirLinks)
{
    constexpr double kSteepestDown = -std::numeric_limits<double>::max();
    const struct {
        const char *name;
        double x0, y0, x1, y1;
        int dir;
        double slope;
    } links[] = {
        {"rising to the right", 0, 0, 1000, 500, 1, 0.5},
        {"the same run backwards", 1000, 500, 0, 0, 0, 0.5},
        {"falling to the right", 0, 500, 1000, 0, 1, -0.5},
        {"level, backwards", 1000, 0, 0, 0, 0, 0.0},
        {"upright, begin above", 0, 1000, 0, 0, 1, kSteepestDown},
        {"upright, begin below", 0, 0, 0, 1000, 0, kSteepestDown},
    };
    for (const auto &l : links) {
        SCOPED_TRACE(l.name);
        Link link(new Node(l.x0, l.y0), new Node(l.x1, l.y1));
        IScanBeam record(&link);
        EXPECT_TRUE(record.IsValid()) << "parameters computed at once";
        record.Set_Direction(true);
        EXPECT_EQ(record._dir, l.dir);
        EXPECT_EQ(record.Slope(), l.slope);
        EXPECT_EQ(record.SlopeFixed(), l.slope);
    }

    // Heights: a node of the link or an upright link gives the node's own y,
    // the x of one end that end's y, elsewhere the line's y plus one half.
    Node *begin = new Node(0, 0), *end = new Node(1000, 500);
    Link sloped(begin, end);
    Node *upperEnd = new Node(0, 1000);
    Link upright(new Node(0, 0), upperEnd);
    Node elsewhere(400, 77), belowEnd(1000, 3), besideBegin(0, 9), onUpright(0, 300);
    const struct {
        Link *link;
        Node *at;
        double ysp;
    } heights[] = {
        {&sloped, begin, 0},        {&sloped, end, 500},        {&sloped, &elsewhere, 200.5},
        {&sloped, &belowEnd, 500},  {&sloped, &besideBegin, 0}, {&upright, &onUpright, 300},
        {&upright, upperEnd, 1000}, {&upright, &elsewhere, 77},
    };
    for (const auto &h : heights) {
        IScanBeam record(h.link);
        record.Calc_Ysp(h.at);
        EXPECT_DOUBLE_EQ(record._ysp, h.ysp) << h.at->GetX() << "," << h.at->GetY();
    }

    // The higher record first; at one height the beam order puts the larger
    // slope first and the crossing order the smaller, an upright one ranking
    // as the steepest downwards.
    Link up(new Node(0, 0), new Node(1000, 500));
    Link down(new Node(0, 0), new Node(1000, -500));
    Link alsoUp(new Node(0, 0), new Node(1000, 500));
    Link vertical(new Node(0, 0), new Node(0, -1000));
    IScanBeam rUp(&up), rDown(&down), rAlsoUp(&alsoUp), rVertical(&vertical);
    for (IScanBeam *r : {&rUp, &rDown, &rAlsoUp, &rVertical}) {
        r->Set_Direction(true);
        r->_ysp = 0;
    }
    EXPECT_EQ(BeamOrder(&rUp, &rDown), 1);
    EXPECT_EQ(BeamOrder(&rDown, &rUp), -1);
    EXPECT_EQ(CrossOrder(&rUp, &rDown), -1);
    EXPECT_EQ(CrossOrder(&rDown, &rUp), 1);
    EXPECT_EQ(BeamOrder(&rUp, &rAlsoUp), 0);
    EXPECT_EQ(CrossOrder(&rUp, &rAlsoUp), 0);
    EXPECT_EQ(BeamOrder(&rDown, &rVertical), 1);
    rDown._ysp = 1;
    EXPECT_EQ(BeamOrder(&rDown, &rUp), 1) << "height before slope";
    EXPECT_EQ(CrossOrder(&rDown, &rUp), 1);

    Link zero(new Node(5, 5), new Node(5, 5));
    EXPECT_EQ(ReportOf([&] { IScanBeam record(&zero); }), "length = 0");
}
