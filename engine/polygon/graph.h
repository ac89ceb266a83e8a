// The working form of polygon rings in the Boolean engine: links between
// nodes. A graph owns its links; the links own their nodes jointly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/polygon/dl_list.h"

class GraphList;
class Line;
class Link;
class Node;

// The ways a node can be near a link for the node-to-link sweeps: straight
// above or below it (the upright sweep finds it) or straight beside it (the
// sweep over the graph turned a quarter finds it).
enum NearSense : int { NEAR_IN_Y = 1, NEAR_IN_X = 2 };

// The jobs of one sweep of the scan beam over a graph.
enum class ScanMode : int {
    NODE_TO_LINK = 0,   // split links at nodes lying on them
    LINK_CROSSINGS = 1, // split crossing links at a new common node
    GROUP_FLAGS = 2,    // inside flags of both groups on each side of a link
    HOLE_LINKING = 3,   // bridge every hole ring to the ring around it
};

class Graph {
public:
    Graph();
    ~Graph() noexcept(false);
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    DL_List<Link *> *GetLinkList() const { return _linklist; }
    uint32_t GetReserved() const { return _reserved; }

    void AddLink(Link *link);
    void AddLink(Node *begin, Node *end);
    void TakeOver(Graph *other);
    void SetGroup(int group);
    void SetNumber(int number);
    void ResetFlags();
    void ResetMarks();
    void Reverse();

    // Operation marks.
    void SetOperationFlags();
    void RemoveInlinks();
    void DeleteUnmarkedLinks(int operation);

    // One left-to-right sweep of a scan beam; the number of beam steps that
    // reported a change (hole linking counts the holes it registered). The
    // sweep takes the links unmarked at its start; with keepMarks it leaves
    // the marks as the caller set them instead of clearing them all. With
    // inOrder the caller knows the links stand in the sweep's order already:
    // they are not sorted again (the marks are cleared all the same).
    int ScanPass(ScanMode mode, bool keepMarks = false, bool inOrder = false);
    // Merges nodes closer than the point tolerance; the number of merges.
    int JoinCloseNodes(int *moved = nullptr);
    // Removes links whose begin node is their end node; 1 when any went.
    int RemoveNullLinks();
    // Turns every node about the origin by -90 degrees (plus90 0) or +90.
    void Rotate(int plus90);
    // Makes every crossing and every touching point a node; the number of
    // merges of the last close-node merge. inOrder, when given, tells whether
    // that merge moved nothing: the links are left in the sweeps' order.
    int Intersect(bool *inOrder = nullptr);
    // A sense of those asked (NearSense bits) in which some node may lie
    // within distance of a link it does not end, straight above or below it
    // or straight beside it; 0 only when no node is near in any of them
    // (with a margin for the sweeps' rounding).
    int NodesNearLinks(double distance, int senses);
    // Every pair of a node and a link it may lie near in some of the senses
    // asked, as the same screen finds them; false when there are more than
    // limit pairs or the graph could not be screened (then the sweeps must
    // look at every link). Given only, the pairs of those links are added to
    // the pairs there.
    struct NearPair {
        Link *link;
        Node *node;
        int senses;
    };
    bool NearNodesAndLinks(double distance, int senses, size_t limit, std::vector<NearPair> *pairs,
                           const std::vector<Link *> *only = nullptr);
    // The node-to-link sweeps, upright and over the graph turned a quarter,
    // splitting links at nodes within distance of them: each is left out
    // without a node near a link in its sense, and runs over only the links
    // about such nodes while their pairs number at most one in localShare
    // of the links. The splits, their pieces and the order of the links and
    // of each node's links once sorted are the same either way.
    void NodeToLinkSweeps(double distance, size_t localShare = 8);
    // Planar, on the grid, flagged for both groups, marked for every
    // operation, doubles and inner links gone.
    void Prepare();
    // Whether any node moved.
    bool RoundToGrid(double grid);

    // Link simplification.
    int DeleteZeroLinks(double tolerance);
    int CombineLinks(double tolerance);

    // Ring collection.
    void ExtractSimples(int operation, int forOperation);
    Node *NextStartNode(DL_Iter<Link *> *iter);
    void CollectGraph(Node *start, int operation, int forOperation, int graphNumber);
    void Split(GraphList *out);

    // The operation step and orientation.
    void PerformOperation(int operation, GraphList *result);
    int MakeClockWise();

    int Smoothen(double deviation);

    // Correction and ring making; this graph is emptied.
    void Correction(GraphList *result, double factor);
    void MakeRing(GraphList *result, double width);

    // Ring construction around the links and its arcs. Pieces smaller than
    // three widths are united with the piece before them by the graphs'
    // union unless uniteSmallPieces is false: a caller that takes the
    // pieces' union by the sweep anyway keeps every piece as it is built.
    void CreateRing(DL_List<Graph *> *out, double width, bool uniteSmallPieces = true);
    void CreateArc(Node *centre, Node *from, Node *to, double radius, int clockwise, double deviation);
    void CreateArcAtLine(Node *centre, Line *line, Node *to, double radius, double deviation);
    void OrientRing();
    bool IsSmall(double size);

private:
    void FullNodeToLinkSweep(NearSense sense);
    // The sweep of one sense over the links of the pairs in that sense and
    // the links of their nodes; false when it cannot run (a node begins no
    // link), before any change. The links it split and their new pieces are
    // added to changed.
    bool LocalNodeToLinkSweep(const std::vector<NearPair> &pairs, NearSense sense,
                              std::vector<Link *> *changed);

    uint32_t _reserved = 0;
    DL_List<Link *> *_linklist;
};

// Link orders for DL_Iter::mergesort (1: first before second, -1 after, 0
// equal keys, which keep their order). Plain comparisons, no tolerance.
int ByBeginNodeX(Link *a, Link *b);
int ByBeginNodeY(Link *a, Link *b);
int ByLength(Link *a, Link *b);
int ByTopThenLeft(Link *a, Link *b);
int ByGraphNumber(Link *a, Link *b);
// Sorts in the same orders by keys taken once per link (large graphs).
// Both can clear marks on the way, sparing the step that follows a walk over
// every link of its own.
enum class ClearMarks { NONE, MARK, MARK_AND_DOUBLE };
void SortByBeginNodeX(DL_Iter<Link *> *iter, ClearMarks clear = ClearMarks::NONE);
void SortByTopThenLeft(DL_Iter<Link *> *iter, ClearMarks clear = ClearMarks::NONE);
void SortByGraphNumber(DL_Iter<Link *> *iter);
// Clears the marks as those sorts do, without sorting.
void ClearLinkMarks(DL_List<Link *> *list, ClearMarks clear);
