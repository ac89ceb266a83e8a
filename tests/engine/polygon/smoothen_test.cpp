// Smoothing one ring graph: short links, straight-through nodes, spikes and
// small zigzags go; a ring of three links and long chords stay.
#include <random>

#include "engine/polygon/graph_list.h"
#include "polygon_test_support.h"

namespace {

using SmoothenTest = EngineTest;

// Smooths until the graph reports no change, as the graph list does; the
// number of calls that changed it.
int SmoothUntilSettled(Graph *graph)
{
    int changes = 0;
    while (graph->GetLinkList()->count() >= 3 && graph->Smoothen(GetEngineParameters().smoothenDeviation))
        if (++changes > 100)
            break;
    return changes;
}

bool HasNodeAt(Graph *graph, double x, double y)
{
    const double scale = GetEngineParameters().InternalScale();
    const LPoint at(x * scale, y * scale);
    for (Node *node : NodesOf(graph))
        if (node->Equal(at, 1.0))
            return true;
    return false;
}

// Every node has its two links, one in and one out: still one closed ring.
bool IsOneRing(Graph *graph)
{
    for (Node *node : NodesOf(graph)) {
        if (node->Links().count() != 2)
            return false;
        int begins = 0;
        for (Link *link : node->Links())
            begins += link->GetBeginNode() == node;
        if (begins != 1)
            return false;
    }
    return true;
}

} // namespace

TEST_F(SmoothenTest, RingsLoseWhatDoesNotShapeThem)
{
    // With the load values: deviation 1 map unit, longest chord 1000.
    struct Case {
        const char *name;
        std::vector<MapPoint> ring;
        int links;     // after smoothing until settled
        MapPoint gone; // a node that must be gone (or stay, when kept)
        bool kept;
    } cases[] = {
        {"a triangle", {{0, 0}, {0, 10}, {10, 0}}, 3, {0, 10}, true},
        {"a node in the middle of a side", {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}, 4, {0, 5}, false},
        {"a repeated corner", {{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}}, 4, {0, 10}, true},
        {"a spike whose tip comes back",
         {{0, 0}, {0, 10}, {5, 10}, {5, 30}, {5.5, 10}, {10, 10}, {10, 0}},
         4,
         {5, 30},
         false},
        {"a zigzag within the deviation",
         {{0, 0}, {0, 10}, {5, 10.5}, {10, 10}, {10, 0}},
         4,
         {5, 10.5},
         false},
        {"a zigzag on a chord longer than the longest",
         {{0, 0}, {0, 10}, {1000, 10.5}, {2000, 10}, {2000, 0}},
         5,
         {1000, 10.5},
         true},
    };
    for (const Case &c : cases) {
        Graph graph;
        AddRing(&graph, c.ring);
        const int changes = SmoothUntilSettled(&graph);
        EXPECT_EQ(graph.GetLinkList()->count(), c.links) << c.name;
        EXPECT_EQ(changes > 0, int(c.ring.size()) != c.links) << c.name;
        EXPECT_EQ(HasNodeAt(&graph, c.gone.first, c.gone.second), c.kept) << c.name;
        EXPECT_TRUE(IsOneRing(&graph)) << c.name;
        // Settled: one more call finds nothing.
        EXPECT_EQ(graph.Smoothen(GetEngineParameters().smoothenDeviation), 0) << c.name;
    }
}

// Of two nodes that could each go, the one nearer its chord goes; the other
// then lies too far off its new chord to follow.
TEST_F(SmoothenTest, OfTwoCandidatesTheNodeNearerItsChordGoes)
{
    Graph graph;
    // On the link from B = (10, 11) to E = (20, 10.6): B lies 0.70 off the
    // chord (0, 10)-(20, 10.6), E 0.60 off the chord (10, 11)-(30, 9). With
    // E gone, B lies 1.33 off the chord (0, 10)-(30, 9).
    AddRing(&graph, {{0, 0}, {0, 10}, {10, 11}, {20, 10.6}, {30, 9}, {30, 0}});
    EXPECT_EQ(SmoothUntilSettled(&graph), 1);
    EXPECT_FALSE(HasNodeAt(&graph, 20, 10.6));
    EXPECT_TRUE(HasNodeAt(&graph, 10, 11));
    EXPECT_EQ(graph.GetLinkList()->count(), 5);
    EXPECT_TRUE(IsOneRing(&graph));
}

TEST_F(SmoothenTest, AFlatRingFallsBelowThreeLinksAndPhaseTwoStillRuns)
{
    // A ring running out and back along one line: the first walk takes two
    // straight-through nodes away, leaving two links that lie on each other;
    // the shortest-first pass still runs and takes one of them away too.
    Graph graph;
    AddRing(&graph, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_EQ(graph.Smoothen(GetEngineParameters().smoothenDeviation), 1);
    EXPECT_EQ(graph.GetLinkList()->count(), 1);
}

// Random rings (crossing themselves, with repeated points, straight runs,
// spikes and zigzags on a fine grid) smoothed until settled stay one ring
// of two links at every node, or fall below three links; no line of a
// zero-length link is ever asked for (that would end the operation), and
// the settled ring is left alone by one more call.
TEST_F(SmoothenTest, RandomRingsSettleIntoOneRing)
{
    std::mt19937 random(20261217);
    const double deviations[] = {0, 0.5, 1, 3};
    for (int round = 0; round < 3000; round++) {
        std::uniform_int_distribution<int> size(4, 24), cell(0, round % 2 ? 6 : 40);
        // Grid steps of half an internal unit to twenty units: links at and
        // around the short length of 1.0, zigzags around the deviations.
        std::uniform_int_distribution<int> coarse(1, 4);
        const double step = (round % 3 ? 0.5 : 5.0) * coarse(random) / GetEngineParameters().InternalScale();
        std::vector<MapPoint> ring;
        for (int k = size(random); k > 0; k--)
            ring.push_back({cell(random) * step, cell(random) * step});
        const double deviation = deviations[round % 4];
        Graph graph;
        AddRing(&graph, ring);
        int calls = 0;
        try {
            while (graph.GetLinkList()->count() >= 3 && graph.Smoothen(deviation) && ++calls < 200) {
            }
        } catch (const GDS_Error &) {
            ADD_FAILURE() << "round " << round << ": the smoothing ended on an engine error";
            continue;
        }
        EXPECT_LT(calls, 200) << "round " << round;
        if (graph.GetLinkList()->count() >= 3) {
            EXPECT_TRUE(IsOneRing(&graph)) << "round " << round;
            EXPECT_EQ(graph.Smoothen(deviation), 0) << "round " << round;
        }
    }
}

// A node within the deviation of its neighbour's link: the corner moves to
// where the lines of the links on either side cross, and both nodes of the
// short link give way to it. Run either way round, the first test of the
// pair (B near the next link) or the second (E near the link before) takes
// it.
TEST_F(SmoothenTest, ANodeNearTheNextLinkGivesWayToTheCrossingOfItsNeighbours)
{
    const std::vector<MapPoint> forward = {{10, 20}, {10, 0.5}, {20, 0}, {0, 0}};
    const std::vector<MapPoint> backward(forward.rbegin(), forward.rend());
    for (const auto &ring : {forward, backward}) {
        Graph graph;
        AddRing(&graph, ring);
        EXPECT_EQ(SmoothUntilSettled(&graph), 1);
        EXPECT_EQ(graph.GetLinkList()->count(), 3);
        EXPECT_TRUE(HasNodeAt(&graph, 10, 0));
        EXPECT_FALSE(HasNodeAt(&graph, 10, 0.5));
        EXPECT_FALSE(HasNodeAt(&graph, 20, 0));
        EXPECT_TRUE(HasNodeAt(&graph, 10, 20));
        EXPECT_TRUE(IsOneRing(&graph));
    }
}

// Over a list, every ring is smoothed until it settles, just as one ring on
// its own; a ring that falls below three links is taken out and the walk
// goes on with the ring after it.
TEST_F(SmoothenTest, TheListSettlesEveryRingAndDropsTheOnesLeftTooSmall)
{
    const std::vector<std::vector<MapPoint>> rings = {
        {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}},       // a node in a side
        {{20, 0}, {30, 0}, {40, 0}, {50, 0}},               // flat: falls away
        {{0, 20}, {0, 30}, {5, 30.5}, {10, 30}, {10, 20}},  // a zigzag
        {{20, 20}, {30, 20}, {40, 20}, {50, 20}, {60, 20}}, // flat too
        {{0, 40}, {0, 50}, {10, 40}},                       // a triangle
    };
    const double deviation = GetEngineParameters().smoothenDeviation;
    GraphList graphs;
    std::vector<Graph *> kept;
    std::vector<int> settledLinks;
    for (const auto &ring : rings) {
        auto *graph = new Graph;
        AddRing(graph, ring);
        graphs.insend(graph);
        Graph alone;
        AddRing(&alone, ring);
        SmoothUntilSettled(&alone);
        if (alone.GetLinkList()->count() >= 3) {
            kept.push_back(graph);
            settledLinks.push_back(alone.GetLinkList()->count());
        }
    }
    ASSERT_EQ(kept.size(), 3u);
    graphs.Smoothen(deviation);
    std::vector<Graph *> left;
    std::vector<int> links;
    DL_Iter<Graph *> iter(&graphs);
    while (iter.iterate()) {
        left.push_back(iter.item());
        links.push_back(iter.item()->GetLinkList()->count());
        EXPECT_TRUE(IsOneRing(iter.item()));
        EXPECT_EQ(iter.item()->Smoothen(deviation), 0);
    }
    EXPECT_EQ(left, kept);
    EXPECT_EQ(links, settledLinks);
    EXPECT_EQ(links, (std::vector<int>{4, 4, 3}));
}
