#include "platform/pie_angle_table.h"

#include <algorithm>
#include <array>
#include <memory>

namespace gdi {

namespace {

// Whether the angle of (ax, ay) is below that of (bx, by) (doubled offsets,
// y upward, neither zero): first by the half turn each lies in, then by the
// sign of their cross product.
bool below(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    const bool ha = ay < 0 || (ay == 0 && ax < 0), hb = by < 0 || (by == 0 && bx < 0);
    return ha != hb ? hb : ax * by - ay * bx > 0;
}

} // namespace

PieAngleTable::PieAngleTable(int side) : side_(side)
{
    // Ellipse's rule, in its own arithmetic: a pixel centre is inside when
    // its scaled squared distance from the centre is at most 1.
    const double radius = double(side) / 2;
    const size_t cells = size_t(side) * size_t(side);
    std::vector<Pixel> all;
    std::vector<bool> inside(cells, false);
    for (int y = 0; y < side; ++y) {
        const double v = (y + 0.5 - radius) / radius, vv = v * v;
        for (int x = 0; x < side; ++x) {
            // The square apart from the sum, as Ellipse has it: never fused.
            const double u = (x + 0.5 - radius) / radius, uu = u * u;
            if (!(uu + vv <= 1.0))
                continue;
            inside[size_t(y) * size_t(side) + size_t(x)] = true;
            if (2 * x + 1 == side && 2 * y + 1 == side)
                hasCentre_ = true;
            else
                all.push_back(Pixel{int16_t(x), int16_t(y), {}});
        }
    }
    const auto axOf = [side](const Pixel &p) { return 2 * p.x + 1 - side; };
    const auto ayOf = [side](const Pixel &p) { return side - 1 - 2 * p.y; };
    std::stable_sort(all.begin(), all.end(), [&](const Pixel &a, const Pixel &b) {
        return below(axOf(a), ayOf(a), axOf(b), ayOf(b));
    });
    std::vector<int16_t> placeAt(cells, kOutside);
    for (size_t i = 0; i < all.size(); ++i)
        placeAt[size_t(all[i].y) * size_t(side) + size_t(all[i].x)] = int16_t(i);
    // A neighbour at the centre counts as the pixel itself: it lies in
    // every pie.
    const auto placeOf = [&](int x, int y, int16_t self) {
        if (x < 0 || y < 0 || x >= side || y >= side || !inside[size_t(y) * size_t(side) + size_t(x)])
            return kOutside;
        if (2 * x + 1 == side && 2 * y + 1 == side)
            return self;
        return placeAt[size_t(y) * size_t(side) + size_t(x)];
    };
    const auto sidesOf = [&](int x, int y, int16_t self, int16_t *s) {
        s[0] = placeOf(x - 1, y, self);
        s[1] = placeOf(x + 1, y, self);
        s[2] = placeOf(x, y - 1, self);
        s[3] = placeOf(x, y + 1, self);
    };
    for (size_t i = 0; i < all.size(); ++i)
        sidesOf(all[i].x, all[i].y, int16_t(i), all[i].side);
    if (hasCentre_)
        sidesOf(side / 2, side / 2, kOutside, centreSides_);
    for (const Pixel &p : all) {
        ax_.push_back(axOf(p));
        ay_.push_back(ayOf(p));
    }
    pixels_ = std::move(all);
    // The places of the window's corners.
    const int window = side + 1 + 2 * kMargin;
    lower_.assign(size_t(window) * size_t(window), 0);
    upper_.assign(lower_.size(), 0);
    for (int y = 0; y < window; ++y)
        for (int x = 0; x < window; ++x) {
            const int64_t ax = 2 * (x - kMargin) - side, ay = side - 2 * (y - kMargin);
            if (ax == 0 && ay == 0)
                continue;
            const size_t at = size_t(y) * size_t(window) + size_t(x);
            lower_[at] = uint16_t(search(ax, ay, false));
            upper_[at] = uint16_t(search(ax, ay, true));
        }
}

const PieAngleTable *PieAngleTable::OfSquare(int side)
{
    if (side <= 0 || side > kMaxSide)
        return nullptr;
    thread_local std::array<std::unique_ptr<PieAngleTable>, kMaxSide + 1> kept;
    std::unique_ptr<PieAngleTable> &t = kept[size_t(side)];
    if (!t)
        t = std::make_unique<PieAngleTable>(side);
    return t.get();
}

int PieAngleTable::search(int64_t ax, int64_t ay, bool upper) const
{
    const size_t n = pixels_.size();
    size_t lo = 0, count = n;
    while (count > 0) {
        const size_t half = count / 2, i = lo + half;
        const bool before = upper ? !below(ax, ay, ax_[i], ay_[i]) : below(ax_[i], ay_[i], ax, ay);
        if (before) {
            lo = i + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return int(lo);
}

int PieAngleTable::Lower(int64_t x, int64_t y) const
{
    const int64_t window = side_ + 1 + 2 * kMargin, wx = x + kMargin, wy = y + kMargin;
    if (wx >= 0 && wy >= 0 && wx < window && wy < window)
        return lower_[size_t(wy * window + wx)];
    return search(2 * x - side_, side_ - 2 * y, false);
}

int PieAngleTable::Upper(int64_t x, int64_t y) const
{
    const int64_t window = side_ + 1 + 2 * kMargin, wx = x + kMargin, wy = y + kMargin;
    if (wx >= 0 && wy >= 0 && wx < window && wy < window)
        return upper_[size_t(wy * window + wx)];
    return search(2 * x - side_, side_ - 2 * y, true);
}

bool PieAngleTable::AngleBelow(int64_t ax, int64_t ay, int64_t bx, int64_t by) const
{
    return below(2 * ax - side_, side_ - 2 * ay, 2 * bx - side_, side_ - 2 * by);
}

} // namespace gdi
