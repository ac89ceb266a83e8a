/*
 * Copies a control poly's points and closed flag into a TGeomPoly, gathering everything in locals
 * first so that a failed read never reaches Load.
 */
#include "editor/shell/map/geom_poly_exchange.h"

#include <vector>

void FromKrtPoly(TGeomPoly &poly, const IKrtPoly &krtPoly)
{
    const bool closed = !krtPoly.IsPolyline();
    const IKrtPoints points = krtPoly.Points();
    const int32_t count = points.Count();
    std::vector<TGeomPoint> read;
    read.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; i++) {
        const IKrtPoint p = points.Item(i);
        read.push_back({p.x(), p.y()});
    }
    poly.Load(closed, read);
}
