/*
 * Turns tree records into map outlines and adds them to the tree layers. Draw converts a surveyed
 * position to map units and passes it to DrawAt, which builds the stem, canopy, root protection
 * and shadow polygons before adding any of them. A TTreeDrawing travels through these calls and
 * keeps the grid system, the layers found and the stems waiting for labels, so one instance can
 * serve many trees. With deferred labels, LabelDeferred must run after the trees are drawn and
 * while their records still exist. Lengths on the map are hundredths of a metre.
 */
#include "editor/tools/tree_data.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/tpmap.h"

#include <chrono>
#include <cmath>

namespace {

using geometry::CheckedCoord;
using geometry::RoundCoord;

// The canopy's profile: angle offsets (radians) from the start angle and
// radius factors, in drawing order; the last two close the outline between
// the full turn and the first point.
struct ProfilePoint {
    float angle;
    // Multiplies the distance to the canopy's ellipse, after CanopyPoint has damped it; below 1
    // the point falls inside, above 1 outside.
    float factor;
};
constexpr ProfilePoint kProfile[] = {
    {0.245f, 0.915f}, {0.322f, 0.949f}, {0.395f, 0.977f}, {0.464f, 0.99f},  {0.588f, 1.0f},
    {0.695f, 0.999f}, {0.785f, 0.996f}, {0.829f, 0.978f}, {0.876f, 0.952f}, {0.927f, 0.974f},
    {0.983f, 0.99f},  {1.107f, 1.011f}, {1.249f, 1.018f}, {1.406f, 1.011f}, {1.571f, 0.996f},
    {1.736f, 0.997f}, {1.893f, 0.997f}, {2.034f, 0.996f}, {2.159f, 0.993f}, {2.266f, 0.992f},
    {2.356f, 0.984f}, {2.447f, 0.942f}, {2.554f, 0.96f},  {2.678f, 0.979f}, {2.82f, 0.988f},
    {2.976f, 0.99f},  {3.058f, 0.99f},  {3.142f, 0.992f}, {3.225f, 0.993f}, {3.307f, 1.001f},
    {3.463f, 1.001f}, {3.605f, 0.995f}, {3.67f, 0.99f},   {3.73f, 0.981f},  {3.836f, 0.956f},
    {3.927f, 0.973f}, {4.018f, 0.984f}, {4.124f, 0.997f}, {4.249f, 0.997f}, {4.391f, 0.99f},
    {4.547f, 0.979f}, {4.629f, 0.963f}, {4.712f, 0.942f}, {4.796f, 0.977f}, {4.878f, 0.99f},
    {5.034f, 1.004f}, {5.176f, 1.001f}, {5.3f, 0.99f},    {5.407f, 0.956f}, {5.498f, 0.979f},
    {5.588f, 0.997f}, {5.695f, 1.004f}, {5.82f, 1.004f},  {5.961f, 0.995f}, {6.118f, 0.99f},
    {6.2f, 0.979f},   {6.283f, 0.977f}, {0.083f, 0.963f}, {0.165f, 0.953f},
};
static_assert(std::size(kProfile) == 59);

// The largest root protection area, square metres (a radius of 15 m).
constexpr double kMaxRPAArea = 706.858;
// Radians per step of the shadow's arc; the ten steps in Sector add up to 2.3567, about 135
// degrees.
constexpr double kShadowStep = 0.23567;

// The sum is formed in 64 bits so that it cannot wrap before CheckedCoord tests it against the
// map's range.
TPoint Offset(int32_t x, int32_t y, const TPoint &by)
{
    return {CheckedCoord(int64_t(x) + by.x), CheckedCoord(int64_t(y) + by.y)};
}

} // namespace

TTreeRandom::TTreeRandom()
    : engine_(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() ^
                       std::chrono::system_clock::now().time_since_epoch().count()))
{
}

// Asking for 32 bits takes exactly one output of the engine per call, so a seeded sequence
// advances by one step for each canopy.
double TTreeRandom::Next() { return std::generate_canonical<double, 32>(engine_); }

// One sequence is shared by all records without a generator of their own, so the order of drawing
// decides which start angle a tree gets.
TTreeRandom &TreeRandom()
{
    static TTreeRandom random;
    return random;
}

TTreeData::TTreeData() = default;

void TTreeData::SetRadii(double south, double west, double north, double east)
{
    SetRadius(3, south);
    SetRadius(2, west);
    SetRadius(1, north);
    SetRadius(0, east);
}

void TTreeData::SetRadius(int direction, double metres)
{
    // Any other direction is ignored and leaves the normalised flag as it was.
    if (direction < 0 || direction > 3)
        return;
    radii_[size_t(direction)] = metres * 100;
    normalised_ = false;
}

// With east 4 m, north 6 m and the others 0, west and south become 500 units. If no radius is
// positive the mean is 0 and the zeros stay. Filled values are not marked as such: after a later
// SetRadius they count as given ones.
void TTreeData::Normalise()
{
    double sum = 0;
    int given = 0;
    for (int i = 0; i < 4; ++i)
        if (radii_[i] > 0) {
            sum += radii_[i];
            ++given;
        }
    const double mean = given ? sum / given : 0;
    for (int i = 0; i < 4; ++i)
        if (radii_[i] == 0)
            radii_[i] = mean;
    radii_[4] = radii_[0];
    normalised_ = true;
}

// Finds where the ray at angle t meets a quarter ellipse whose half-axes are the two radii of that
// quadrant, then scales by the damped factor. With east 300, north 400, t = π/4 and f = 1, x is
// 300 × 400 / √(400² + 300²) = 240, and y is the same. The radii must be normalised first, as a
// pair of zeros would divide by zero.
TPoint TTreeData::CanopyPoint(double t, double f) const
{
    // Damping moves the factor towards 1: at 0.4, a factor of 0.915 becomes 0.949; at 1 the
    // outline would be the plain ellipse.
    const double g = f + (1 - f) * Damping;
    // The start angle plus a profile angle can exceed a full turn, so the quadrant is taken modulo
    // 4.
    const int q = int(std::trunc(t / (M_PI / 2))) % 4;
    const double tanT = std::tan(t);
    const double east = radii_[0], north = radii_[1], west = radii_[2], south = radii_[3];
    // Close to the vertical the tangent grows without bound, so the point is put straight on the
    // north or south axis.
    if (std::fabs(tanT) > 100) {
        return {0, q < 2 ? RoundCoord(g * north) : -RoundCoord(g * south)};
    }
    const double a = (q == 0 || q == 3) ? east : west;
    const double b = q < 2 ? north : south;
    double x = g * std::sqrt(a * a * b * b / (b * b + tanT * tanT * a * a));
    if (q == 1 || q == 2)
        x = -x;
    return {RoundCoord(x), RoundCoord(tanT * x)};
}

TPoly TTreeData::StemPoly() const
{
    // The diameter is in millimetres and the radius in map units: 500 mm gives 25. Stems up to 400
    // mm all get 20, which is also where the formula starts.
    const int32_t radius = StemDiameter > 400 ? RoundCoord(StemDiameter / 20.0) : 20;
    return GeometryFactory().Circle(MapX, MapY, radius, 12);
}

std::optional<TPoly> TTreeData::CanopyPoly()
{
    if (!normalised_)
        Normalise();
    if (radii_[0] + radii_[1] + radii_[2] + radii_[3] <= 0)
        return std::nullopt;
    // Drawn only once a canopy is certain, so a tree without one uses up no random number.
    const double start = (Random ? *Random : TreeRandom()).Next() * 2 * M_PI;
    TPoly poly(true);
    for (const ProfilePoint &p : kProfile)
        poly.AddPoint(Offset(MapX, MapY, CanopyPoint(start + double(p.angle), double(p.factor))));
    return poly;
}

// The diameter is turned from millimetres into metres: a single 300 mm stem gives 3.6 m, or 3 m
// for a multi-stemmed BS2005 record. Otherwise, above five stems the cross-sections are summed, so
// six of 100 mm give 12 × √0.06, about 2.94 m.
double TTreeData::RPARadius() const
{
    if (StemDiameter <= 25)
        return 0;
    const double d = StemDiameter / 1000.0;
    if (BS2005)
        return Stems > 1 ? 10 * d : 12 * d;
    return Stems > 5 ? 12 * std::sqrt(d * d * Stems) : 12 * d;
}

std::optional<TPoly> TTreeData::RPAPoly() const
{
    const double r = RPARadius();
    if (r <= 0)
        return std::nullopt;
    // The polygon keeps the circle's area, not its radius: 3.6 m gives about 40.7 m² and corners
    // at 368 units, and the cap puts them at 1535.
    const double area = std::min(M_PI * r * r, kMaxRPAArea);
    // A regular 12-gon of circumradius R has the area 3 R².
    const double circumradius = std::sqrt(area / 3);
    return GeometryFactory().Circle(MapX, MapY, RoundCoord(circumradius * 100), 12);
}

// A fan from the tree's position: the centre, a point due east, then ten more turned
// counter-clockwise.
TPoly TTreeData::Sector(int32_t radius) const
{
    TPoly poly(true);
    poly.AddXY(MapX, MapY);
    const double c = std::cos(kShadowStep), s = std::sin(kShadowStep);
    double dx = radius, dy = 0;
    poly.AddXY(CheckedCoord(int64_t(MapX) + radius), MapY);
    for (int i = 0; i < 10; ++i) {
        // Each step turns the already rounded offset, so rounding carries on from point to point;
        // computing the points directly from the angle could shift them by a unit.
        const double nx = std::nearbyint(c * dx - s * dy), ny = std::nearbyint(s * dx + c * dy);
        dx = nx;
        dy = ny;
        poly.AddXY(RoundCoord(MapX + dx), RoundCoord(MapY + dy));
    }
    return poly;
}

std::optional<TPoly> TTreeData::ShadowPoly() const
{
    if (Height <= 0.5)
        return std::nullopt;
    return Sector(RoundCoord(Height * 100));
}

std::string TTreeData::CategoryLetter() const
{
    switch (Category) {
    case 1:
        return "A";
    case 2:
        return "B";
    case 3:
        return "C";
    case 4:
        return BS2005 ? "R" : "U";
    default:
        return {};
    }
}

// Gives an empty object until DrawAt has set the map.
IKrtObject TTreeData::GetLayer(int32_t slot) const
{
    return map_ ? map_->GetLayerByNumber(kTreeLayerBase + slot) : IKrtObject();
}

int32_t TTreeDrawing::GridSystem()
{
    if (!grid_)
        grid_ = map_.GridSystem();
    return *grid_;
}

IKrtObject TTreeDrawing::Layer(int32_t number)
{
    const auto found = layers_.find(number);
    if (found != layers_.end())
        return found->second;
    // A failed lookup is kept too, so a layer created later is not seen by this drawing.
    return layers_.emplace(number, map_.GetLayerByNumber(number)).first->second;
}

void TTreeDrawing::ActivateIdents()
{
    if (identsActive_)
        return;
    // Writing the layer back costs the control a walk over its objects:
    // only a layer that is not active yet is made so.
    const IKrtObject layer = Layer(kTreeLayerBase + tsIdents);
    if (!layer)
        return;
    if (!layer.Layer().Active())
        map_.SetActiveLayer(layer);
    // Reached only when the layer exists.
    identsActive_ = true;
}

void TTreeDrawing::Label(TTreeData &tree, const IKrtObject &stem)
{
    if (deferring_)
        deferred_.emplace_back(&tree, stem);
    else
        tree.LabelStem(*this, stem);
}

void TTreeDrawing::LabelDeferred()
{
    // Taken first: a failure on the way labels none of them twice.
    const std::vector<std::pair<TTreeData *, IKrtObject>> stems = std::move(deferred_);
    deferred_.clear();
    for (const auto &[tree, stem] : stems)
        tree->LabelStem(*this, stem);
}

// Relies on map_, which DrawAt sets before it hands the stem over for labelling. Without a
// category letter the secondary identifier is left alone.
void TTreeData::LabelStem(TTreeDrawing &drawing, const IKrtObject &stem)
{
    drawing.ActivateIdents();
    map_->Idents.AssignID(stem, Ident, true);
    const std::string letter = CategoryLetter();
    if (!letter.empty())
        stem.SetSecondaryIDEx(letter, true);
}

bool TTreeData::DrawAt(TPMap &map, int32_t x, int32_t y)
{
    TTreeDrawing drawing(map);
    return DrawAt(drawing, x, y);
}

bool TTreeData::DrawAt(TTreeDrawing &drawing, int32_t x, int32_t y)
{
    if (!normalised_)
        Normalise();
    TPMap &map = drawing.Map();
    map_ = &map;
    // The outlines are built around these, so they are set first; a tree refused for overflow
    // keeps the new position.
    MapX = x;
    MapY = y;
    // Every outline is worked out before any is added, so that a tree that
    // does not fit the map's units leaves nothing behind.
    TPoly stem;
    std::optional<TPoly> canopy, rpa, shadow;
    try {
        stem = StemPoly();
        canopy = CanopyPoly();
        rpa = RPAPoly();
        shadow = ShadowPoly();
    } catch (const EGeometryOverflow &) {
        return false;
    }
    const IKrtObject stemObject = map.AddPolyGeometry(stem, drawing.Layer(kTreeLayerBase + tsStems));
    if (HasIdent && stemObject)
        drawing.Label(*this, stemObject);
    if (canopy)
        map.AddPolyGeometry(*canopy, drawing.Layer(CanopyLayerNumber()));
    if (rpa)
        map.AddPolyGeometry(*rpa, drawing.Layer(RPALayerNumber()));
    if (shadow)
        map.AddPolyGeometry(*shadow, drawing.Layer(ShadowLayerNumber()));
    return true;
}

bool TTreeData::Draw(TPMap &map, int coordinateKind)
{
    TTreeDrawing drawing(map);
    return Draw(drawing, coordinateKind);
}

bool TTreeData::Draw(TTreeDrawing &drawing, int coordinateKind)
{
    TCoordinator coordinator(drawing.GridSystem());
    // Kind 0 lets the coordinator judge from the numbers; any other value is passed on unchecked.
    if (coordinateKind == 0)
        coordinator.Classify(Easting, Northing);
    else
        coordinator.Kind = uint8_t(coordinateKind);
    if (!coordinator.Convert(Easting, Northing))
        return false;
    return DrawAt(drawing, coordinator.X, coordinator.Y);
}

std::optional<TPoly> TLegendTree::CanopyPoly()
{
    Normalise();
    return TTreeData::CanopyPoly();
}

// Drawn whatever the stem diameter, and without the area cap, since the radius is already in map
// units.
std::optional<TPoly> TLegendTree::RPAPoly() const
{
    return GeometryFactory().Circle(MapX, MapY, LegendRadius, 12);
}

// The height plays no part here, so a sample has its shadow even at height 0.
std::optional<TPoly> TLegendTree::ShadowPoly() const { return Sector(LegendRadius); }

// Each record is allocated separately, so the pointer stays valid as the survey grows, until Clear
// or the survey's end.
TTreeData *TTreeSurvey::Add()
{
    trees_.push_back(std::make_unique<TTreeData>());
    return trees_.back().get();
}
