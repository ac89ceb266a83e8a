// Clipping of polygons and polylines to a rectangle.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/geometry/poly.h"

class TClipBox : public TBounds {
public:
    TClipBox() : TBounds({0, 0}, {1, 1}) {}
    TClipBox(const TPoint &min, const TPoint &max) : TBounds(min, max) {}

    // Side 0: x < min.x; 1: y < min.y; 2: x > max.x; 3: y > max.y.
    bool Outside(const TPoint &point, int side) const;
    // Where the segment from p to q meets the side's line, rounded.
    TPoint Intersect(const TPoint &p, const TPoint &q, int side) const;
    // The parts of the poly inside the box. A polygon gives each part of
    // its area inside the box as a ring of its own (Sutherland-Hodgman, side
    // by side, whose one ring is then taken apart where it runs along the
    // box's sides; none when nothing is inside); a polyline gives each run
    // of it inside the box, of 2 or more points.
    TPolys Clip(const TPoly &poly) const;
    // Sutherland-Hodgman's one ring of a polygon's parts inside the box,
    // joined by edges along the box's sides (empty when nothing is inside).
    TPoly SutherlandHodgman(const TPoly &ring) const;

private:
    TPolys ClipRuns(const TPoly &line) const;
};
