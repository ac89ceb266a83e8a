#include "editor/shell/geometry/geom_poly.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <algorithm>

TGeomPoint *TGeomPoints::First()
{
    cursor_ = 0;
    return Next();
}

TGeomPoint *TGeomPoints::Next()
{
    if (cursor_ >= items_.size())
        return nullptr;
    return &items_[cursor_++];
}

void TGeomBounds::Include(int32_t x, int32_t y)
{
    Min = {std::min(Min.x, x), std::min(Min.y, y)};
    Max = {std::max(Max.x, x), std::max(Max.y, y)};
}

int TGeomPoly::AddPoint(const TGeomPoint &point)
{
    Points.Add(point);
    changed_ = true;
    return Points.Count();
}

const TGeomBounds &TGeomPoly::Bounds()
{
    if (changed_)
        Recompute();
    return bounds_;
}

void TGeomPoly::Load(bool closed, const std::vector<TGeomPoint> &points)
{
    Points.Clear();
    for (const TGeomPoint &p : points)
        Points.Add(p);
    Closed = closed;
    bounds_.Reset();
    changed_ = true;
    Recompute();
}

void TGeomPoly::Recompute()
{
    length_ = 0;
    area_ = 0;
    const std::vector<TGeomPoint> &p = Points.Items();
    if (p.size() < 2)
        return;
    TGeomPoint previous = Closed ? p.back() : p.front();
    int64_t length = 0;
    geometry::Wide twiceArea = 0;
    TGeomBounds bounds;
    for (const TGeomPoint &current : p) {
        const int64_t dx = int64_t(current.x) - previous.x, dy = int64_t(current.y) - previous.y;
        length += geometry::RoundedHypot(dx, dy);
        // (x_cur - x_prev) * (y_prev + y_cur): positive sums go clockwise.
        twiceArea += geometry::Wide(dx) * (int64_t(previous.y) + current.y);
        bounds.Include(current.x, current.y);
        previous = current;
    }
    length_ = double(length);
    // A closed poly of two points has no area and so does not turn
    // clockwise, whatever the poly held before.
    if (Closed)
        clockwise_ = p.size() >= 3 && twiceArea > 0;
    if (Closed && p.size() >= 3)
        area_ = double(twiceArea < 0 ? -twiceArea : twiceArea) / 2;
    bounds_ = bounds;
    changed_ = false;
}
