// The operation driver: one internal operation over a list of working rings,
// in internal units.
#pragma once

#include <vector>

#include "engine/polygon/engine_operation.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/lpoint.h"

class EnginePolygonList;

// Runs the internal operation code on the rings; on return the list holds
// the result rings (group A). Parameters are scaled for the run and put back
// on every path; an engine error passes out with the list's rings intact.
void RunEngineOperation(EnginePolygonList *list, int operation);
// The same for a region operation (a Boolean one or the correction) whose
// result the entry rounds itself: the result rings, every node kept, go to
// rings in map units, and the list keeps the input. False when nothing ran
// (an empty list or an unknown operation): the list is the result then.
bool RunEngineOperationToRings(EnginePolygonList *list, int operation, ResultRings *rings);
