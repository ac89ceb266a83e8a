// Smoothing one ring graph: short links, straight-through nodes, spikes and
// small zigzags go; a ring of three links and long chords stay.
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
