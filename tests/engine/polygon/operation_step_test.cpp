// Graph steps between preparation and result rings: orientation, ring
// collection, splitting, link simplification and the recovery of the
// operation step.
#include <string>
#include <vector>

#include "engine/polygon/engine_operation.h"
#include "engine/polygon/graph_list.h"
#include "polygon_test_support.h"

namespace {

using OperationStepTest = EngineTest;

void MarkAll(Graph *graph, int operation)
{
    DL_Iter<Link *> iter(graph->GetLinkList());
    while (iter.iterate()) {
        Link *link = iter.item();
        link->_union = operation == OP_UNION;
        link->_a_right = 1; // inside on the right of a clockwise ring
    }
}

} // namespace

TEST_F(OperationStepTest, MakeClockWiseReversesOnlyACounterClockwiseRing)
{
    Graph graph;
    AddRing(&graph, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(graph.MakeClockWise(), 1);
    EXPECT_NE(FindLink(&graph, 0, 10, 10, 10), nullptr);
    EXPECT_EQ(graph.MakeClockWise(), 0);
    Graph empty;
    EXPECT_EQ(empty.MakeClockWise(), 0);
}

TEST_F(OperationStepTest, SplitGroupsLinksByGraphNumberInOrder)
{
    Graph graph;
    AddRing(&graph, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    int numbers[] = {2, 1, 2, 3};
    const std::vector<Link *> before = LinksOf(&graph);
    for (size_t i = 0; i < before.size(); i++)
        before[i]->_graphnum = numbers[i];
    GraphList out;
    graph.Split(&out);
    ASSERT_EQ(out.count(), 3);
    // Ascending numbers; the two links of number 2 keep their old order.
    const std::vector<std::vector<Link *>> expected = {{before[1]}, {before[0], before[2]}, {before[3]}};
    DL_Iter<Graph *> iter(&out);
    size_t i = 0;
    while (iter.iterate())
        EXPECT_EQ(LinksOf(iter.item()), expected[i++]) << i;
    EXPECT_TRUE(graph.GetLinkList()->empty());
}

TEST_F(OperationStepTest, TwoSquaresTouchingAtACornerBecomeTwoRings)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 10, 10));
    AddRing(&graph, Square(10, 10, 20, 20), 1);
    graph.Prepare();
    GraphList out;
    graph.PerformOperation(OP_UNION, &out);
    ASSERT_EQ(out.count(), 2);
    DL_Iter<Graph *> iter(&out);
    while (iter.iterate()) {
        EXPECT_EQ(iter.item()->GetLinkList()->count(), 4);
        // Each ring owns its nodes: two links at every one.
        for (Node *node : NodesOf(iter.item()))
            EXPECT_EQ(node->Links().count(), 2);
    }
}

TEST_F(OperationStepTest, CombineLinksMergesACollinearChainOnce)
{
    Graph graph;
    AddRing(&graph, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {7.5, 0}, {5, 0}, {2.5, 0}});
    EXPECT_EQ(graph.CombineLinks(GetEngineParameters().internalGrid), 1);
    EXPECT_EQ(graph.GetLinkList()->count(), 4);
    EXPECT_EQ(graph.CombineLinks(GetEngineParameters().internalGrid), 0);
}

// A ring that cannot be followed (a link of no length at a junction makes
// the turn test fail) ends the collection; the step keeps going without
// those rings and says that its result is partial.
TEST_F(OperationStepTest, AnErrorWhileCollectingGivesAPartialResult)
{
    Graph graph;
    std::vector<Node *> nodes = AddRing(&graph, Square(0, 0, 10, 10));
    Node *twin = new Node(nodes[2]);
    graph.AddLink(nodes[2], twin);
    graph.AddLink(twin, nodes[2]);
    MarkAll(&graph, OP_UNION);
    GraphList out;
    ASSERT_FALSE(PartialResultNoted());
    graph.PerformOperation(OP_UNION, &out);
    EXPECT_TRUE(PartialResultNoted());
    EXPECT_TRUE(out.empty());
}

namespace {

// Keeps the phase reports of the operation step itself.
struct StepPhases : EngineStatusHandler {
    std::vector<std::string> *phases;
    explicit StepPhases(std::vector<std::string> *out) : phases(out) {}
    void Status(const char *text) override
    {
        const std::string phase = text;
        if (phase == "Performing Operation" || phase == "Extract simples first " ||
            phase == "Linking Holes" || phase == "extract simples last")
            phases->push_back(phase);
    }
};

} // namespace

TEST_F(OperationStepTest, OnlyALinkedHoleBringsTheSecondExtraction)
{
    const std::vector<std::string> once = {"Performing Operation", "Extract simples first ", "Linking Holes"};
    std::vector<std::string> twice = once;
    twice.push_back("extract simples last");
    struct Case {
        const char *name;
        std::vector<MapPoint> a, b;
        int operation;
        const std::vector<std::string> &phases;
        int rings;
        int links; // of all result rings together
    } cases[] = {
        {"two squares apart, united", Square(0, 0, 10, 10), Square(20, 0, 30, 10), OP_UNION, once, 2, 8},
        // The hole is bridged to its outer ring: one ring, with the bridge
        // walked both ways and the outer edge it meets split in two.
        {"a square less a square inside it", Square(0, 0, 10, 10), Square(3, 3, 6, 6), OP_A_MINUS_B, twice, 1,
         11},
        {"nothing in common", Square(0, 0, 10, 10), Square(20, 0, 30, 10), OP_INTERSECTION, once, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> phases;
        EngineHandlerScope recording(new EngineErrorHandler, new StepPhases(&phases));
        Graph graph;
        AddRing(&graph, c.a, 0);
        AddRing(&graph, c.b, 1);
        graph.Prepare();
        GraphList out;
        graph.PerformOperation(c.operation, &out);
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(out.count(), c.rings);
        int links = 0;
        DL_Iter<Graph *> iter(&out);
        while (iter.iterate())
            links += iter.item()->GetLinkList()->count();
        EXPECT_EQ(links, c.links);
        EXPECT_TRUE(graph.GetLinkList()->empty());
    }
}
