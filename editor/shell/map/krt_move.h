// Moving a control object by a shift wider than 32 bits: from one end of the
// coordinates to the other is nearly twice what the control's Move takes.
#pragma once

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_control.h"

#include <cstdint>

// Moves the object by (dx, dy); false, and the object stays, when its
// rectangle would leave the coordinates. A shift that does not fit 32 bits
// is made in two halves, each of which does: narrowed at once it wrapped
// round and the object went the other way, or nowhere.
inline bool MoveKrtObjectBy(const IKrtObject &object, int64_t dx, int64_t dy)
{
    const TBounds b = FromKrtRect(object.BoundingRectangle());
    for (const int64_t x : {int64_t(b.Min.x) + dx, int64_t(b.Max.x) + dx})
        if (!geometry::FitsCoord(double(x)))
            return false;
    for (const int64_t y : {int64_t(b.Min.y) + dy, int64_t(b.Max.y) + dy})
        if (!geometry::FitsCoord(double(y)))
            return false;
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(dx) || !fits(dy)) {
        const int64_t hx = dx / 2, hy = dy / 2;
        object.Move(int32_t(hx), int32_t(hy));
        dx -= hx;
        dy -= hy;
    }
    object.Move(int32_t(dx), int32_t(dy));
    return true;
}
