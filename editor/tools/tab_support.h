// What the measuring tabs share: the map's mouse events they react to,
// rounding and the 32-bit range of map coordinates, and the objects of a
// collection taken at once.
#pragma once

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include <QPointer>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Nearest integer, an exact half to the even one.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Every object of a collection in its order, taken before any is changed or
// deleted.
inline std::vector<IKrtObject> ObjectsOf(const IKrtObjects &collection)
{
    std::vector<IKrtObject> all;
    ForEachObject(collection, [&](const IKrtObject &o) {
        all.push_back(o);
        return true;
    });
    return all;
}
