// What a map keeps for a scope and gives up on every road out: a held map
// event, an open undo step.
#pragma once

#include "editor/shell/map/tpmap.h"

#include <cstdint>

// A held event is released at the end; with fire, it is then fired once.
class THeldEvent {
public:
    THeldEvent(TPMap &map, int number, bool fire = false) : map_(map), fired_(fire ? number : meNone)
    {
        map_.HoldEvent(number);
    }
    ~THeldEvent()
    {
        map_.HoldEvent(meNone);
        if (fired_ != meNone)
            map_.FireEvent(fired_);
    }
    THeldEvent(const THeldEvent &) = delete;
    THeldEvent &operator=(const THeldEvent &) = delete;

private:
    TPMap &map_;
    int fired_;
};

// An undo step, closed with its code.
class TUndoStep {
public:
    TUndoStep(TPMap &map, int32_t code) : map_(map), code_(code) { map_.BeginUndoStep(); }
    ~TUndoStep() { map_.EndUndoStep(code_); }
    TUndoStep(const TUndoStep &) = delete;
    TUndoStep &operator=(const TUndoStep &) = delete;

private:
    TPMap &map_;
    int32_t code_;
};

// Makes the changes one undo step of the map, closed with the code also when
// they throw (the exception goes on).
template <typename Changes>
void InUndoStep(TPMap &map, int32_t actionCode, Changes &&changes)
{
    const TUndoStep step(map, actionCode);
    changes();
}

// Makes the changes one undo step of the map when they answer true (they
// made something); otherwise no step is left behind, an Undo that would
// change nothing, and the document's modified mark is as it was. Changes
// that throw keep their step when they marked the document (the exception
// goes on). The result: whether the step was kept.
template <typename Changes>
bool InUndoStepIf(TPMap &map, int32_t actionCode, Changes &&changes)
{
    const bool wasModified = map.IsModified();
    map.SetModified(false);
    map.BeginUndoStep();
    const auto close = [&](bool keep) {
        if (keep) {
            map.EndUndoStep(actionCode);
            if (wasModified)
                map.SetModified(true);
            return true;
        }
        map.DropUndoStep();
        map.SetModified(wasModified);
        return false;
    };
    bool keep = false;
    try {
        keep = changes();
    } catch (...) {
        close(map.IsModified());
        throw;
    }
    return close(keep);
}

// Makes the changes one undo step of the map when they change it; changes
// that leave everything as it stood (each value written the same as it was)
// leave no step behind and the document's modified mark as it was. The
// map's mark tells: every change marks the document modified.
template <typename Changes>
bool InUndoStepIfChanged(TPMap &map, int32_t actionCode, Changes &&changes)
{
    return InUndoStepIf(map, actionCode, [&] {
        changes();
        return map.IsModified();
    });
}
