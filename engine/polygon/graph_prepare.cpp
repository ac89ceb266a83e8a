// Preparing a graph of two polygon sets for a Boolean operation.
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/graph.h"
#include "engine/polygon/graph_link_walks.h"

void Graph::Prepare()
{
    EngineStatus("Intersection");
    bool inOrder = false;
    Intersect(&inOrder);
    const bool moved = RoundToGrid(GetEngineParameters().internalGrid);
    // Nodes closer than the grid but not merged (the correction lowers the
    // point tolerance below it) can land on one grid point: the links between
    // them have no length left and no line, so they collapse here. Where the
    // merge left no two nodes on one place (it merges every two there when it
    // has a tolerance) and the rounding moved none, there is no such link.
    if (moved || !inOrder || !(GetEngineParameters().pointTolerance > 0))
        inOrder = !DeleteZeroLinks(0.0) && inOrder && !moved;
    EngineStatus("Set group A/B Flags");
    // It clears the marks. The links stand in its order still when nothing
    // moved or collapsed since the merge sorted them.
    ScanPass(ScanMode::GROUP_FLAGS, false, inOrder);
    EngineStatus("Set operation Flags");
    // Doubles go, and links with the same region on both sides for every
    // operation (inner links): one walk for the three steps, which reports
    // the phases of all three first.
    EngineStatus("Remove doubles");
    EngineStatus("Remove inlinks");
    DeleteLinksWhere(_linklist, [](Link *link) {
        if (link->_double)
            return true;
        link->SetOperationFlags();
        return !link->AnyOperationFlag();
    });
    EngineStatus("Finished prepare graph");
}

bool Graph::RoundToGrid(double grid)
{
    auto round = [grid](double v) { return std::floor((v + grid * 0.5) / grid) * grid; };
    // The bits of the node's place that changed (-0.0 made 0.0 counts).
    auto roundNode = [&](Node *node) {
        const double x = node->GetX(), y = node->GetY();
        const double roundX = round(x), roundY = round(y);
        node->SetX(roundX);
        node->SetY(roundY);
        return (std::bit_cast<uint64_t>(x) ^ std::bit_cast<uint64_t>(roundX)) |
               (std::bit_cast<uint64_t>(y) ^ std::bit_cast<uint64_t>(roundY));
    };
    // Once a node moved, the rest are rounded without looking.
    DL_Iter<Link *> iter(_linklist);
    LinkPrefetch prefetch(_linklist);
    while (iter.iterate()) {
        prefetch.Step();
        const uint64_t changed =
            roundNode(iter.item()->GetBeginNode()) | roundNode(iter.item()->GetEndNode());
        if (changed != 0)
            break;
    }
    if (iter.hitroot())
        return false;
    while (iter.iterate()) {
        prefetch.Step();
        roundNode(iter.item()->GetBeginNode());
        roundNode(iter.item()->GetEndNode());
    }
    return true;
}
