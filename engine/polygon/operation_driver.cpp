#include "engine/polygon/operation_driver.h"

#include <memory>

#include "engine/polygon/dl_list.h"
#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/kept_blocks.h"

namespace {

bool KnownOperation(int operation)
{
    return (operation >= OP_INTERSECTION && operation <= OP_CORRECTION) || operation == OP_SMOOTHEN;
}

} // namespace

namespace {

// Runs work with the parameters in internal units and the graphs' memory
// kept; answers what work answers.
template <class Work>
bool InGraphUnits(Work work)
{
    InternalUnitsScope units;
    // List nodes freed while the graphs work, and the sorts' scratch memory,
    // are kept for reuse, also by the next operation: its first touch of
    // fresh heap memory would cost a page fault per page. Both are bounded:
    // the held nodes by their count, the scratch, once the graphs are gone
    // (also when an error ends the operation), by its size.
    KeepListNodes();
    // The thread's kept blocks learn which of them this operation uses.
    StartKeptBlocksOperation();
    struct TrimScratchOnExit {
        ~TrimScratchOnExit() { TrimSortScratch(); }
    } trimScratch;
    return work();
}

// The internal operation on the graphs, replacing them by its result.
void RunOnGraphList(GraphList *graphs, int operation)
{
    switch (operation) {
    case OP_MAKE_RING:
        graphs->MakeRing();
        break;
    case OP_CORRECTION:
        graphs->Correction();
        break;
    case OP_SMOOTHEN:
        graphs->Smoothen(GetEngineParameters().smoothenDeviation);
        break;
    default:
        graphs->Boolean(operation);
        break;
    }
}

// Runs the operation on the graphs that make gives and hands the result
// graphs to deliver; false when nothing ran (no graphs, or an unknown
// operation).
template <class Make, class Deliver>
bool RunOnGraphs(bool any, Make make, int operation, Deliver deliver)
{
    if (!any)
        return false;
    if (!KnownOperation(operation)) {
        EngineWarning("Wrong operation", "Command Error");
        return false;
    }
    return InGraphUnits([&] {
        GraphList graphs;
        make(&graphs);
        if (graphs.empty())
            return false;
        RunOnGraphList(&graphs, operation);
        deliver(&graphs);
        return true;
    });
}

} // namespace

void RunEngineOperation(EnginePolygonList *list, int operation)
{
    auto make = [&](GraphList *graphs) { ConvertPolygonsToGraphs(list, graphs); };
    RunOnGraphs(!list->empty(), make, operation, [&](GraphList *graphs) {
        list->DeleteAll();
        // The regions (Boolean results and corrections) are rounded to map
        // units by the entry keeping their topology, from every node.
        ConvertGraphsToPolygons(graphs, list, operation != OP_MAKE_RING && operation != OP_SMOOTHEN);
    });
}

bool RunEngineOperationToRings(const std::function<void(GraphList *)> &makeGraphs, int operation,
                               ResultRings *rings)
{
    return RunOnGraphs(true, makeGraphs, operation,
                       [&](GraphList *graphs) { ConvertGraphsToRings(graphs, rings); });
}

void BuildBandPieces(std::span<const std::vector<LPoint>> outlines,
                     const std::function<void(GraphList *)> &deliver)
{
    InGraphUnits([&] {
        EngineStatus("Create rings");
        const double width = DoubleAbs(GetEngineParameters().correctionDistance);
        GraphList pieces;
        for (const std::vector<LPoint> &outline : outlines) {
            if (outline.size() < 3)
                continue;
            Graph graph;
            BuildGraphFromRing(outline, &graph);
            graph.MakeClockWise();
            GraphList own;
            graph.CreateRing(&own, width, false);
            while (!own.empty()) {
                std::unique_ptr<Graph> piece(own.removehead());
                piece->MakeClockWise();
                pieces.insend(piece.release());
            }
        }
        deliver(&pieces);
        return true;
    });
}
