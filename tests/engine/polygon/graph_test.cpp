/*
 * Builds small graphs by hand and checks the list, flag and ordering operations that the polygon
 * passes rest on, without running a sweep. The inside flags on both sides of a link decide its
 * operation bits, and those bits then decide which links survive pruning, so the flag tests run
 * these steps in that order on one graph. Links are compared by pointer, which shows whether an
 * operation kept the same objects. The comparators are checked on loose links that belong to no
 * graph.
 */
#include <vector>

#include "engine/polygon/engine_operation.h"
#include "polygon_test_support.h"

namespace {

using GraphTest = EngineTest;

} // namespace

TEST_F(GraphTest, NewGraphAndDeletionOfSharedNodes)
{
    auto *graph = new Graph;
    EXPECT_EQ(graph->GetReserved(), 0u);
    EXPECT_TRUE(graph->GetLinkList()->empty());
    Node *a = new Node(0, 0), *b = new Node(10, 0);
    graph->AddLink(a, b);
    // The second link runs the opposite way between the same two nodes, so each node is shared by
    // two links when the graph is deleted and must still be freed just once.
    graph->AddLink(new Link(b, a));
    EXPECT_EQ(a->Links().count(), 2);
    delete graph; // both links and both nodes go (the leak check sees the rest)
}

TEST_F(GraphTest, TakeOverAppendsInOrder)
{
    Graph graph, other, empty;
    AddRing(&graph, Square(0, 0, 1, 1));
    AddRing(&other, {{5, 5}, {6, 6}, {7, 5}});
    const std::vector<Link *> before = LinksOf(&graph);
    // The pointers are taken before the move, since the source list is empty afterwards; comparing
    // them later proves that the links themselves moved, in order, and were not copied.
    const std::vector<Link *> moved = LinksOf(&other);
    graph.TakeOver(&empty);
    EXPECT_EQ(LinksOf(&graph), before);
    graph.TakeOver(&other);
    EXPECT_TRUE(other.GetLinkList()->empty());
    std::vector<Link *> expected = before;
    expected.insert(expected.end(), moved.begin(), moved.end());
    EXPECT_EQ(LinksOf(&graph), expected);
    EXPECT_EQ(ReportOf([&] { graph.TakeOver(&graph); }),
              "DL_Iter<Dtype>::takeover(DL_List*)same list not allowed");
    // The refused self-takeover must leave the list as it was: 4 links of the square plus 3 of the
    // triangle.
    EXPECT_EQ(graph.GetLinkList()->count(), 7);
}

TEST_F(GraphTest, BulkFlagOperations)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 1, 1));
    // Only the lowest bit of the group number shows up in the link: 3 reads back as 1, and 2
    // further down reads back as 0.
    graph.SetGroup(3);
    graph.SetNumber(42);
    for (Link *l : LinksOf(&graph)) {
        EXPECT_EQ(l->_group, 1u);
        EXPECT_EQ(l->_graphnum, 42);
    }
    graph.SetGroup(2);
    for (Link *l : LinksOf(&graph))
        EXPECT_EQ(l->_group, 0u);

    Link *first = LinksOf(&graph)[0];
    Node *begin = first->GetBeginNode();
    first->_mark = first->_double = first->_a_left = first->_b_right = first->_union = 1;
    first->_exor = first->_hole = 1;
    graph.ResetMarks();
    // Seven flags were set and five bits remain, so ResetMarks drops two and must leave the others
    // untouched.
    EXPECT_EQ(first->FlagWord(), (1u << 1) | (1u << 3) | (1u << 6) | (1u << 8) | (1u << 12));
    graph.Reverse();
    EXPECT_EQ(first->GetEndNode(), begin);
    EXPECT_EQ(first->_a_left, 1u); // flags stay with the old direction
    graph.Reverse();
    EXPECT_EQ(first->GetBeginNode(), begin);
    graph.ResetFlags();
    EXPECT_EQ(first->FlagWord(), 0u);
    EXPECT_EQ(first->_graphnum, 42);
}

TEST_F(GraphTest, OperationFlagsFollowTheInsideFlags)
{
    // Columns: intersection, union, exclusive or, A minus B, B minus A.
    const int table[16][5] = {
        {0, 0, 0, 0, 0}, {0, 1, 1, 0, 1}, {0, 1, 1, 0, 1}, {0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 0, 0, 0},
        {0, 0, 0, 1, 1}, {1, 0, 1, 0, 1}, {0, 1, 1, 1, 0}, {0, 0, 0, 1, 1}, {1, 1, 0, 0, 0}, {1, 0, 1, 0, 1},
        {0, 0, 0, 0, 0}, {1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {0, 0, 0, 0, 0},
    };
    Graph graph;
    std::vector<Link *> links;
    for (int row = 0; row < 16; row++) {
        Link *link = new Link(new Node(row, 0), new Node(row, 1));
        // The row number spells out the four inside flags, from A left (8) down to B right (1). An
        // operation's bit is expected where its region lies on just one side of the link. Row 6
        // has A on the right and B on the left: both differences get a bit, but union and
        // exclusive or cover both sides and intersection neither, so those three stay 0.
        link->_a_left = (row >> 3) & 1;
        link->_a_right = (row >> 2) & 1;
        link->_b_left = (row >> 1) & 1;
        link->_b_right = row & 1;
        link->_mark = link->_group = 1;
        // Stale bits from an earlier run must be cleared as well as set: row 0 expects 0 in both.
        link->_union = link->_intersect = 1; // overwritten
        graph.AddLink(link);
        links.push_back(link);
    }
    graph.SetOperationFlags();
    for (int row = 0; row < 16; row++) {
        Link *l = links[row];
        EXPECT_EQ(l->_intersect, unsigned(table[row][0])) << row;
        EXPECT_EQ(l->_union, unsigned(table[row][1])) << row;
        EXPECT_EQ(l->_exor, unsigned(table[row][2])) << row;
        EXPECT_EQ(l->_a_minus_b, unsigned(table[row][3])) << row;
        EXPECT_EQ(l->_b_minus_a, unsigned(table[row][4])) << row;
        EXPECT_EQ(l->_mark, 1u);
        EXPECT_EQ(l->_group, 1u);
    }
    // Rows with no operation bit (0, 3, 12, 15) go.
    graph.RemoveInlinks();
    EXPECT_EQ(graph.GetLinkList()->count(), 12);
    for (Link *l : LinksOf(&graph))
        EXPECT_TRUE(l->_union || l->_intersect || l->_exor || l->_a_minus_b || l->_b_minus_a);

    graph.DeleteUnmarkedLinks(OP_A_MINUS_B);
    // Rows 4, 6, 8, 9, 13 and 14 have the A minus B bit.
    EXPECT_EQ(graph.GetLinkList()->count(), 6);
    for (Link *l : LinksOf(&graph))
        EXPECT_EQ(l->_a_minus_b, 1u);
    // The six remaining links carry all five operation bits between them, so any valid operation
    // would keep some; an empty list shows that code 5 selects none.
    graph.DeleteUnmarkedLinks(5);
    EXPECT_TRUE(graph.GetLinkList()->empty());
}

TEST_F(GraphTest, DeleteUnmarkedLinksKeepsMarkedOnesAndNegativeCodesKeepNone)
{
    Graph graph;
    AddRing(&graph, Square(0, 0, 1, 1));
    for (Link *l : LinksOf(&graph))
        l->_union = 1;
    graph.DeleteUnmarkedLinks(OP_UNION);
    EXPECT_EQ(graph.GetLinkList()->count(), 4);
    // All four links still have their union bit here, so it is the negative code that empties the
    // list.
    graph.DeleteUnmarkedLinks(-1);
    EXPECT_TRUE(graph.GetLinkList()->empty());
}

TEST_F(GraphTest, LinkOrdersCompareTheirKeysWithoutTolerance)
{
    // Each pair: a link that belongs first, one that belongs after it.
    using Order = int (*)(Link *, Link *);
    const struct {
        const char *name;
        Order order;
        MapPoint firstFrom, firstTo, laterFrom, laterTo;
        bool equal; // keys equal: 0 both ways
    } cases[] = {
        {"x ascending", ByBeginNodeX, {0, 1}, {5, 5}, {1, 9}, {5, 5}, false},
        {"equal x: y descending", ByBeginNodeX, {0, 5}, {9, 9}, {0, 1}, {9, 9}, false},
        {"a hair in x decides", ByBeginNodeX, {1, 0}, {9, 9}, {1 + 1e-9, 9}, {9, 9}, false},
        {"same begin node", ByBeginNodeX, {2, 2}, {9, 0}, {2, 2}, {0, 9}, true},
        {"y descending", ByBeginNodeY, {9, 5}, {0, 0}, {0, 4}, {0, 0}, false},
        {"equal y: x ascending", ByBeginNodeY, {1, 5}, {0, 0}, {2, 5}, {0, 0}, false},
        {"shorter first", ByLength, {0, 0}, {3, 4}, {10, 10}, {10, 16}, false},
        {"equal lengths", ByLength, {0, 0}, {3, 4}, {7, 7}, {12, 7}, true},
        {"higher top first", ByTopThenLeft, {0, 0}, {0, 10}, {0, 8}, {50, 0}, false},
        {"equal tops: left end further right first", ByTopThenLeft, {5, 0}, {6, 10}, {3, 10}, {2, 0}, false},
        {"equal tops and left ends: right end further right first",
         ByTopThenLeft,
         {5, 10},
         {9, 3},
         {5, 0},
         {6, 10},
         false},
        {"equal tops and both ends", ByTopThenLeft, {5, 0}, {9, 10}, {5, 10}, {9, 3}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Link first(new Node(c.firstFrom.first, c.firstFrom.second),
                   new Node(c.firstTo.first, c.firstTo.second));
        Link later(new Node(c.laterFrom.first, c.laterFrom.second),
                   new Node(c.laterTo.first, c.laterTo.second));
        // The sign is the reverse of the strcmp convention: 1 means that the first argument
        // belongs earlier, -1 that it belongs later. Both argument orders are tried, so a
        // comparator that is not antisymmetric fails.
        EXPECT_EQ(c.order(&first, &later), c.equal ? 0 : 1);
        EXPECT_EQ(c.order(&later, &first), c.equal ? 0 : -1);
    }
    Link low(1, new Node(0, 0), new Node(1, 1)), high(7, new Node(0, 0), new Node(1, 1));
    // Lower graph numbers come first, under the same sign rule.
    EXPECT_EQ(ByGraphNumber(&low, &high), 1);
    EXPECT_EQ(ByGraphNumber(&high, &low), -1);
    EXPECT_EQ(ByGraphNumber(&low, &low), 0);
}
