// The operation driver: one internal operation over a list of working rings,
// in internal units.
#pragma once

#include <functional>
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
