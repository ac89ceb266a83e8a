// Comparing and printing map rectangles and points with heights in test
// expectations; one definition for every fixture that a test program may
// bring together.
#pragma once

#include "engine/kernel/coords.h"

#include <ostream>

inline bool operator==(const MAP_COORDRECT &a, const MAP_COORDRECT &b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

inline std::ostream &operator<<(std::ostream &os, const MAP_COORDRECT &r)
{
    return os << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}

inline bool operator==(const MAP3D_COORDPT &a, const MAP3D_COORDPT &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline std::ostream &operator<<(std::ostream &os, const MAP3D_COORDPT &p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
