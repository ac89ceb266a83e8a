// The operation driver: one internal operation over a list of working rings,
// in internal units.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/polygon/engine_operation.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/lpoint.h"

class EnginePolygonList;

// Runs the internal operation code on the rings; on return the list holds
// the result rings (group A). Parameters are scaled for the run and put back
// on every path; an engine error passes out with the list's rings intact.
void RunEngineOperation(EnginePolygonList *list, int operation);
// A region operation (a Boolean one or the correction) whose result the
// entry rounds itself, on the graphs that makeGraphs puts in the list it is
// given (in internal units, which hold while it runs): the result rings,
// every node kept, go to rings in map units. False when nothing ran (no
// graphs, or an unknown operation).
bool RunEngineOperationToRings(const std::function<void(GraphList *)> &makeGraphs, int operation,
                               ResultRings *rings);
// The band pieces that the ring construction builds, at the distance
// correctionDistance (its size), around each outline ring given in map
// units (a ring of fewer than three points gets none); every piece
// clockwise, handed to deliver as graphs in internal units, which hold
// while it runs. Small pieces are not united with their neighbours: the
// caller takes the pieces' union.
void BuildBandPieces(std::span<const std::vector<LPoint>> outlines,
                     const std::function<void(GraphList *)> &deliver);
