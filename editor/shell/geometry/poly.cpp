/*
 * Measures, tests, moves and joins rings and polylines of integer points, and builds common
 * outlines. Moving, turning and scaling a poly work on a copy of its points, which replaces the
 * original only after the last point has succeeded, so an exception leaves the poly as it was.
 * Area stores its result in LastArea, and the list's sort compares those stored values. Merging
 * holes depends on the largest-first order it sets up, while splitting them ends in that order.
 */
#include "editor/shell/geometry/poly.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

using geometry::RoundCoord;
using geometry::Wide;

namespace {

// A NaN fails every > test, so in TPoly::Transform it would pass as "no turn" or "no scaling";
// both Transform methods therefore check here before computing anything.
void RequireFiniteTransform(double scaleX, double scaleY, double angle)
{
    geometry::RequireFinite(scaleX, "scale x");
    geometry::RequireFinite(scaleY, "scale y");
    geometry::RequireFinite(angle, "angle");
}

} // namespace

int TPoly::AddXY(int32_t x, int32_t y)
{
    Points.AddXY(x, y);
    Changed = true;
    return Count();
}

void TPoly::Append(const TPoly &other)
{
    const std::vector<TPoint> &from = other.Points.Items();
    size_t start = 0;
    if (!from.empty() && Points.Last() && *Points.Last() == from.front())
        start = 1;
    for (size_t i = start; i < from.size(); i++)
        AddPoint(from[i]);
}

int64_t TPoly::Length() const
{
    const std::vector<TPoint> &p = Points.Items();
    int64_t length = 0;
    for (size_t i = 1; i < p.size(); i++)
        length += p[i - 1].DistanceTo(&p[i]);
    // A closed poly of two points counts its single segment twice, there and back.
    if (Closed && p.size() > 1)
        length += p.back().DistanceTo(&p.front());
    return length;
}

double TPoly::Area()
{
    const std::vector<TPoint> &p = Points.Items();
    LastArea = 0;
    if (Closed && p.size() >= 3) {
        Wide sum = 0;
        const TPoint *prev = &p.back();
        for (const TPoint &cur : p) {
            sum += Wide(int64_t(prev->y) + cur.y) * (int64_t(cur.x) - prev->x);
            prev = &cur;
        }
        // The sum is twice the signed area, positive or negative by orientation. Dividing by 20000
        // halves it and turns square centimetres into square metres: a 100 by 100 square sums to
        // 20000 in size and gives 1.
        LastArea = std::fabs(double(sum)) / 20000;
    }
    Changed = false;
    return LastArea;
}

void TPoly::SetClockwise(bool clockwise)
{
    if (Closed && IsClockwise() != clockwise)
        Reverse();
}

void TPoly::MoveBy(int32_t dx, int32_t dy)
{
    std::vector<TPoint> moved = Points.Items();
    for (TPoint &p : moved)
        p.MoveBy(dx, dy);
    Points.Items() = std::move(moved);
}

void TPoly::RotateAbout(const TPoint &centre, double angle)
{
    geometry::RequireFinite(angle, "rotation angle");
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<TPoint> turned = Points.Items();
    for (TPoint &p : turned)
        p = p.RotatedAbout(centre, c, s);
    Points.Items() = std::move(turned);
}

void TPoly::Transform(int32_t originX, int32_t originY, int32_t dx, int32_t dy, double scaleX, double scaleY,
                      double angle)
{
    RequireFiniteTransform(scaleX, scaleY, angle);
    const TPoint origin(originX, originY);
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<TPoint> result = Points.Items();
    for (TPoint &p : result) {
        // Turn, scale and move run in this order, and each rounds to whole units before the next
        // begins. The limit of 0.035 radians is about 2 degrees; a smaller turn is skipped.
        if (std::fabs(angle) > 0.035)
            p = p.RotatedAbout(origin, c, s);
        if (std::fabs(scaleX - 1) > 0.01 || std::fabs(scaleY - 1) > 0.01)
            p = {RoundCoord(originX + scaleX * (double(p.x) - originX)),
                 RoundCoord(originY + scaleY * (double(p.y) - originY))};
        if (dx != 0 || dy != 0)
            p.MoveBy(dx, dy);
    }
    Points.Items() = std::move(result);
}

bool TPoly::ContainsXY(int32_t x, int32_t y) const
{
    const std::vector<TPoint> &p = Points.Items();
    if (!Closed || p.empty())
        return false;
    bool inside = false;
    const TPoint *prev = &p.back();
    for (const TPoint &cur : p) {
        // Counts the edges crossed by a ray running east from the point. One end of each edge's y
        // range is left out, so a vertex shared by two edges is not counted twice, and a
        // horizontal edge never matches, which keeps the division below from dividing by zero. For
        // a square from 0 to 100, points on the left and bottom sides count as inside, those on
        // the right and top as outside.
        if ((y >= prev->y && y < cur.y) || (y < prev->y && y >= cur.y)) {
            const double xCross = double(int64_t(cur.x) - prev->x) *
                                      (double(int64_t(y) - prev->y) / double(int64_t(cur.y) - prev->y)) +
                                  prev->x;
            if (x < xCross)
                inside = !inside;
        }
        prev = &cur;
    }
    return inside;
}

bool TPoly::ContainsPoly(const TPoly &other) const
{
    // Only the vertices are tested, not the edges between them, and an empty poly counts as
    // contained.
    for (const TPoint &p : other.Points.Items())
        if (!ContainsPoint(p))
            return false;
    return true;
}

std::optional<TPoly> TPoly::SplitHole()
{
    std::vector<TPoint> &p = Points.Items();
    const long count = long(p.size());
    for (long i = 0; i < count - 4; i++)
        for (long b = count - 1; i + 4 < b; b--) {
            // A bridge is an edge walked out from i to i + 1 and back from b - 1 to b. In A h0 h1
            // h2 h0 A B C D it is found at i = 0, b = 5: the hole becomes h0 h1 h2, and erasing
            // indices 1 to 5 leaves A B C D. The bound i + 4 < b guarantees the hole at least
            // three points.
            if (p[size_t(i)] == p[size_t(b)] && p[size_t(i + 1)] == p[size_t(b - 1)]) {
                TPoly hole(true);
                hole.Points.Items().assign(p.begin() + i + 1, p.begin() + b - 1);
                p.erase(p.begin() + i + 1, p.begin() + b + 1);
                Changed = true;
                return hole;
            }
        }
    return std::nullopt;
}

bool TPoly::UniqueXs() const
{
    std::vector<int32_t> xs;
    const std::vector<TPoint> &p = Points.Items();
    // The x values 1, 1, 2 pass because the run collapses to one entry; 1, 2, 1 fails. A run is
    // not joined across the end of the list to its start.
    for (size_t i = 0; i < p.size(); i++)
        if (i == 0 || p[i].x != p[i - 1].x)
            xs.push_back(p[i].x);
    std::sort(xs.begin(), xs.end());
    return std::adjacent_find(xs.begin(), xs.end()) == xs.end();
}

TPoly &TPolys::Add(TPoly poly)
{
    items_.push_back(std::move(poly));
    // The reference lasts only until the list next reallocates or shifts its elements.
    return items_.back();
}

void TPolys::Delete(int i)
{
    if (i < 0 || i >= Count())
        throw std::out_of_range("Poly list index out of bounds");
    items_.erase(items_.begin() + i);
}

int TPolys::CompareArea(TPoly &a, TPoly &b)
{
    const double x = a.Area(), y = b.Area();
    return x < y ? -1 : x > y ? 1 : 0;
}

void TPolys::SortByArea()
{
    // Areas are computed once up front, so the comparison can read LastArea without changing the
    // elements being sorted.
    for (TPoly &p : items_)
        p.Area();
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TPoly &a, const TPoly &b) { return a.LastArea < b.LastArea; });
}

void TPolys::Reverse() { std::reverse(items_.begin(), items_.end()); }

void TPolys::MergeHoles()
{
    SortByArea();
    Reverse();
    // Goes from the smallest ring up, trying the next larger ones first, so a ring joins the
    // smallest one that holds it. With nested areas 100, 50 and 10, the 10 joins the 50, and that
    // joined ring then joins the 100. Erasing at i leaves the lower indices valid.
    for (int i = Count() - 1; i > 0; i--)
        for (int k = i - 1; k >= 0; k--)
            if (items_[size_t(k)].ContainsPoly(items_[size_t(i)])) {
                items_[size_t(k)].AddHole(items_[size_t(i)]);
                items_.erase(items_.begin() + i);
                break;
            }
}

void TPolys::SplitHoles()
{
    // Rings taken out are appended and reached later by this same loop, so bridges inside them are
    // split too. The element is indexed afresh each time because push_back may move the storage.
    for (size_t i = 0; i < items_.size(); i++)
        while (std::optional<TPoly> ring = items_[i].SplitHole())
            items_.push_back(std::move(*ring));
    if (items_.size() > 1) {
        SortByArea();
        Reverse();
    }
}

void TText::Transform(int32_t originX, int32_t originY, int32_t dx, int32_t dy, double scaleX, double scaleY,
                      double angle)
{
    RequireFiniteTransform(scaleX, scaleY, angle);
    const TPoint origin(originX, originY);
    TPoint anchor(RoundCoord(originX + scaleX * (double(x) - originX)),
                  RoundCoord(originY + scaleY * (double(y) - originY)));
    if (std::fabs(angle) > 0.035)
        anchor.RotateAbout(origin, angle);
    anchor.MoveBy(dx, dy);
    // All new values are worked out before any member is assigned, so an exception above leaves
    // the label unchanged.
    const int32_t size = std::max(1, RoundCoord(Font.Size * scaleX));
    x = anchor.x;
    y = anchor.y;
    Font.Size = size;
    if (std::fabs(angle) > 0.035)
        Angle += angle;
}

TPoly TGeometryFactory::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    TPoly poly(false);
    poly.AddXY(x1, y1);
    poly.AddXY(x2, y2);
    return poly;
}

TPoly TGeometryFactory::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    TPoly poly(true);
    poly.AddXY(x1, y1);
    poly.AddXY(x2, y1);
    poly.AddXY(x2, y2);
    poly.AddXY(x1, y2);
    return poly;
}

TPoly TGeometryFactory::Circle(int32_t cx, int32_t cy, int32_t radius, int n) const
{
    TPoly poly(true);
    if (n <= 0)
        return poly;
    const TPoint centre(cx, cy);
    const TPoint first(geometry::CheckedCoord(int64_t(cx) + radius), cy);
    poly.AddPoint(first);
    // Each point is turned from the first one, not from its predecessor, so rounding errors do not
    // build up round the circle.
    for (int k = 1; k < n; k++)
        poly.AddPoint(first.RotatedAbout(centre, k * 2 * M_PI / n));
    return poly;
}

TPoly TGeometryFactory::Arc(const TPoint &centre, const TPoint &start, int n, double angle) const
{
    geometry::RequireFinite(angle, "arc angle");
    TPoly poly(false);
    // With n = 36 and a quarter turn this gives 9 steps, hence 10 points. Zero steps yield the
    // start alone, and the division by count is then never reached.
    const double steps = std::nearbyint(n * angle / (2 * M_PI));
    if (steps < 0)
        return poly;
    if (steps > std::numeric_limits<int32_t>::max())
        throw EGeometryOverflow("Too many arc steps");
    const int count = int(steps);
    poly.AddPoint(start);
    TPoint p = start;
    for (int k = 0; k < count; k++) {
        p.RotateAbout(centre, angle / count);
        poly.AddPoint(p);
    }
    return poly;
}

TGeometryFactory &GeometryFactory()
{
    static TGeometryFactory factory;
    return factory;
}
