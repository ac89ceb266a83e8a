// Shapefile parts to and from the editor's polys, through the grid library.
#include "editor/exchange/shp_file.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geometry/poly.h"

#include <algorithm>
#include <memory>

// Turns one part into a poly of map points. Polygon types are 5, 15 and 25 (plain, with Z, with
// M), so the last digit tells whether the poly is closed. After a false result the poly holds just
// the points before the one that failed.
bool TShpCoords::ToPoly(int32_t shapeType, TPoly &poly, TCoordinator *shared) const
{
    poly = TPoly(shapeType % 10 == 5);
    TCoordinator own(GridId);
    // With a shared coordinator the parts of a file are converted alike, for example by one that
    // ObserveAll has shown the coordinates to.
    TCoordinator &coordinator = shared ? *shared : own;
    size_t count = Items.size();
    // A shapefile ring repeats its first point at the end, a closed TPoly does not: five stored
    // corners of a square become four points. AddPolygons puts the repeat back when it writes.
    if (poly.Closed && count > 1 && Items.front().x == Items.back().x && Items.front().y == Items.back().y)
        --count;
    poly.Points.Items().reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (!coordinator.Convert(Items[i].x, Items[i].y))
            return false;
        poly.AddXY(coordinator.X, coordinator.Y);
    }
    return true;
}

bool TShpCoords::FromPoly(const TPoly &poly, uint8_t mode)
{
    Items.clear();
    Items.reserve(size_t(poly.Count()));
    std::unique_ptr<TGeoLib> own;
    TGeoLib *geo = GeoLib;
    // Only mode 2 needs the grid library. One made here lasts for this call alone.
    if (mode == 2 && !geo) {
        own = std::make_unique<TGeoLib>();
        geo = own.get();
    }
    for (int i = 0; i < poly.Count(); ++i) {
        const TPoint &p = poly.Get(i);
        // Mode 1 keeps map units, mode 2 gives degrees, and the others give metres, so that an x
        // of 43000050 becomes 430000.5.
        switch (mode) {
        case 1:
            Items.push_back({double(p.x), double(p.y)});
            break;
        case 2: {
            double latitude = 0;
            double longitude = 0;
            if (!geo->GridToLatLon(GridId, p.x / 100.0, p.y / 100.0, latitude, longitude))
                return false;
            // Longitude is the x of a shapefile point and latitude its y, the reverse of the order
            // in which GridToLatLon returns them.
            Items.push_back({longitude, latitude});
            break;
        }
        default:
            Items.push_back({p.x / 100.0, p.y / 100.0});
            break;
        }
    }
    return true;
}

bool TShpRec::GetPoly(int i, TPoly &poly, TCoordinator *coordinator) const
{
    if (i < 0 || i >= PartCount())
        return false;
    return Parts[size_t(i)].ToPoly(ShapeType, poly, coordinator);
}

void TShpFile::ObserveAll(TCoordinator &coordinator) const
{
    for (const auto &rec : records_)
        for (const TShpCoords &part : rec->Parts)
            for (const TShpCoord &c : part.Items)
                coordinator.Observe(c.x, c.y);
}

// The boxes are scaled with the points, which spares working them out again. The factor has to be
// positive for Min to stay the smaller corner.
void TShpFile::Scale(double factor)
{
    auto scale = [factor](TShpCoord &c) {
        c.x *= factor;
        c.y *= factor;
    };
    for (auto &rec : records_) {
        for (TShpCoords &part : rec->Parts)
            for (TShpCoord &c : part.Items)
                scale(c);
        scale(rec->Box.Min);
        scale(rec->Box.Max);
    }
    scale(Box.Min);
    scale(Box.Max);
}

// The shapefile codes for point (1), polyline (3) and polygon (5). A closed poly of two points
// encloses nothing and counts as a line.
int32_t TShpFile::ShapeTypeOf(const TPoly &poly)
{
    if (poly.Count() == 1)
        return 1;
    if (poly.Count() == 2 || !poly.Closed)
        return 3;
    return 5;
}

// Finds for each ring the ring directly around it. Three rings one inside the other, with areas
// 100, 60 and 10, become an outer ring, a hole with parent 0, and an island with parent 1 that is
// outer again.
TNestedRings NestByDepth(std::vector<TPoly> rings)
{
    std::vector<double> areas;
    for (TPoly &ring : rings)
        areas.push_back(ring.Area());
    std::vector<size_t> order(rings.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Largest first, so a ring can only lie inside one that stands before it and whose Hole value
    // is already settled.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return areas[a] > areas[b]; });
    TNestedRings nested;
    for (size_t i : order)
        nested.Rings.push_back(std::move(rings[i]));
    const size_t n = nested.Rings.size();
    nested.Parent.assign(n, -1);
    nested.Hole.assign(n, false);
    for (size_t i = 1; i < n; ++i) {
        // Runs back from i - 1 to 0, from the smaller rings to the larger, so the first that
        // contains ring i is its nearest. The decrement inside the test keeps the unsigned j from
        // wrapping.
        for (size_t j = i; j-- > 0;) {
            if (nested.Rings[j].ContainsPoly(nested.Rings[i])) {
                nested.Parent[i] = int(j);
                nested.Hole[i] = !nested.Hole[j];
                break;
            }
        }
    }
    return nested;
}

bool TShpFile::AddPoly(const TPoly &poly) { return AddPolygons({poly}); }

// Makes one record of polys that share a shape type. False means that no record was added.
bool TShpFile::AddPolygons(const std::vector<TPoly> &polys)
{
    if (polys.empty())
        return false;
    const int32_t type = ShapeTypeOf(polys[0]);
    if (type == 1 && polys.size() != 1)
        return false;
    for (const TPoly &poly : polys)
        if (ShapeTypeOf(poly) != type)
            return false;
    // A shapefile holds a single shape type; a negative ShapeType means that none is set yet.
    if (ShapeType >= 0 && type != ShapeType)
        return false;
    std::vector<TPoly> rings;
    if (type == 5) {
        // The editor joins a hole to its ring by a doubled bridge: each ring
        // becomes a part of its own again.
        for (const TPoly &poly : polys) {
            TPolys split;
            split.Add(poly).Closed = true;
            split.SplitHoles();
            for (TPoly &ring : split.Items())
                if (ring.Count() >= 3)
                    rings.push_back(std::move(ring));
        }
        if (rings.empty())
            return false;
    } else {
        rings = polys;
    }
    std::vector<TShpCoords> parts;
    auto addPart = [&](TPoly shape) {
        TShpCoords part;
        part.GridId = GridId;
        part.GeoLib = GeoLib;
        if (!part.FromPoly(shape, coordMode_)) {
            // The callers below return at the first part that fails, so this counts records left
            // out, not parts.
            ++Unconverted;
            return false;
        }
        parts.push_back(std::move(part));
        return true;
    };
    if (type == 5) {
        // Outer rings clockwise, each followed by its holes anticlockwise.
        TNestedRings nested = NestByDepth(std::move(rings));
        const size_t n = nested.Rings.size();
        for (size_t i = 0; i < n; ++i) {
            if (nested.Hole[i])
                continue;
            // Holes come after their parent in the order by area, so the search can begin at i. An
            // island within a hole is no hole itself and gets its own turn as i.
            for (size_t k = i; k < n; ++k) {
                if (k != i && !(nested.Hole[k] && nested.Parent[k] == int(i)))
                    continue;
                TPoly ring = nested.Rings[k];
                ring.SetClockwise(k == i);
                // Closes the ring as the format wants it. This follows SetClockwise, so the point
                // repeated is the first of the final order.
                ring.AddPoint(ring.Get(0));
                if (!addPart(std::move(ring)))
                    return false;
            }
        }
    } else {
        for (TPoly &poly : rings)
            if (!addPart(std::move(poly)))
                return false;
    }
    return AddRecord(type, std::move(parts));
}
