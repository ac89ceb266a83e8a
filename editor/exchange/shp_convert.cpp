// Shapefile parts to and from the editor's polys, through the grid library.
#include "editor/exchange/shp_file.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geometry/poly.h"

#include <memory>

bool TShpCoords::ToPoly(int32_t shapeType, TPoly &poly) const
{
    poly = TPoly(shapeType % 10 == 5);
    TCoordinator coordinator(GridId);
    size_t count = Items.size();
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
    if (mode == 2 && !geo) {
        own = std::make_unique<TGeoLib>();
        geo = own.get();
    }
    for (int i = 0; i < poly.Count(); ++i) {
        const TPoint &p = poly.Get(i);
        switch (mode) {
        case 1:
            Items.push_back({double(p.x), double(p.y)});
            break;
        case 2: {
            double latitude = 0;
            double longitude = 0;
            if (!geo->GridToLatLon(GridId, p.x / 100.0, p.y / 100.0, latitude, longitude))
                return false;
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

bool TShpRec::GetPoly(int i, TPoly &poly) const
{
    if (i < 0 || i >= PartCount())
        return false;
    return Parts[size_t(i)].ToPoly(ShapeType, poly);
}

int32_t TShpFile::ShapeTypeOf(const TPoly &poly)
{
    if (poly.Count() == 1)
        return 1;
    if (poly.Count() == 2 || !poly.Closed)
        return 3;
    return 5;
}

bool TShpFile::AddPoly(const TPoly &poly)
{
    const int32_t type = ShapeTypeOf(poly);
    if (ShapeType >= 0 && type != ShapeType)
        return false;
    TPoly shape = poly;
    if (type == 5) {
        shape.SetClockwise(true);
        shape.AddPoint(shape.Get(0));
    }
    TShpCoords part;
    part.GridId = GridId;
    part.GeoLib = GeoLib;
    if (!part.FromPoly(shape, coordMode_))
        return false;
    return AddRecord(type, std::move(part));
}
