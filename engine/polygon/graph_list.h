// A list of graphs and the list-level operations of the engine: the
// Boolean operation, smoothing, correction, ring making and the steps they
// share. Also the conversions between working rings and graphs.
#pragma once

#include <memory_resource>
#include <span>
#include <vector>

#include "engine/polygon/dl_list.h"
#include "engine/polygon/graph.h"
#include "engine/polygon/lpoint.h"

struct EnginePolygon;
class EnginePolygonList;

class GraphList : public DL_List<Graph *> {
public:
    GraphList() = default;
    // Deletes every graph still held.
    ~GraphList() noexcept(false);

    void Boolean(int operation);
    void Simplify(Graph *total);
    void CombineLinks(double tolerance);
    void Smoothen(double deviation);
    void UnionAll();
    void NumberGraphs();
    void MergeInto(Graph *total);
    void Correction();
    void MakeRing();
};

void ConvertPolygonsToGraphs(EnginePolygonList *rings, GraphList *graphs);
// The graph of one ring given in map units (at least one point).
void BuildGraphFromRing(std::span<const LPoint> ring, Graph *graph);
// With keepEveryPoint the rings keep every node (the entry rounds them
// itself, keeping their topology); otherwise points that rounding makes
// redundant are dropped.
int ConvertGraphsToPolygons(GraphList *graphs, EnginePolygonList *rings, bool keepEveryPoint = false);
// Rings in map units on their way to the entry's rounding, in memory the
// caller chose (kept blocks).
using ResultRings = std::pmr::vector<std::pmr::vector<LPoint>>;
// Every graph's ring with every node, in map units, as the plain rings
// that the entry rounds keeping their topology (the same rings as
// ConvertGraphsToPolygons with keepEveryPoint, without the working list).
void ConvertGraphsToRings(GraphList *graphs, ResultRings *rings);
