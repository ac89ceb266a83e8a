// Holds a map event for a scope and releases it on every road out.
#pragma once

#include "editor/shell/map/tpmap.h"

class THeldEvent {
public:
    THeldEvent(TPMap &map, int number) : map_(map) { map_.HoldEvent(number); }
    ~THeldEvent() { map_.HoldEvent(0); }
    THeldEvent(const THeldEvent &) = delete;
    THeldEvent &operator=(const THeldEvent &) = delete;

private:
    TPMap &map_;
};
