// Changes of a map made as one undo step.
#pragma once

#include "editor/shell/map/tpmap.h"

#include <cstdint>

// Makes the changes one undo step of the map, closed with the code also when
// they throw (the exception goes on).
template <typename Changes>
void InUndoStep(TPMap &map, int32_t actionCode, Changes &&changes)
{
    map.BeginUndoStep();
    try {
        changes();
    } catch (...) {
        map.EndUndoStep(actionCode);
        throw;
    }
    map.EndUndoStep(actionCode);
}
