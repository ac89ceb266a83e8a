#include "draw_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

// A rounded corner's arc runs from one leg's outer edge to the other's: for
// right-angle turns in all eight directions, at odd widths no pixel stands
// out beyond the rows the horizontal leg covers or the columns the vertical
// leg covers, and at every width the rim has no notch (each row of the
// corner reaches at least as far out as the row before it, going from the
// outer edge towards the centre line).
TEST(LineStyleRoundCorners, StayFlushWithBothLegs)
{
    constexpr int kSize = 81;
    const POINT v{40, 40};
    for (const int hx : {-1, 1})
        for (const int vy : {-1, 1})
            for (const bool horizontalFirst : {true, false})
                for (int width = 3; width <= 14; ++width) {
                    const POINT h{v.x + hx * 30, v.y}, u{v.x, v.y + vy * 30};
                    const std::vector<POINT> pts =
                        horizontalFirst ? std::vector<POINT>{h, v, u} : std::vector<POINT>{u, v, h};
                    const std::string art = DrawFigure(0, width, kLineRoundedCorners, pts, kSize, kSize);
                    const auto set = [&](int x, int y) { return art[size_t(y * (kSize + 1) + x)] == '#'; };
                    std::set<int> rows, cols;
                    for (int y = 0; y < kSize; ++y)
                        if (set(v.x + hx * 15, y))
                            rows.insert(y);
                    for (int x = 0; x < kSize; ++x)
                        if (set(x, v.y + vy * 15))
                            cols.insert(x);
                    const std::string where = "width " + std::to_string(width) + " turn " +
                                              std::to_string(hx) + "," + std::to_string(vy) +
                                              (horizontalFirst ? " h-first" : " v-first") + "\n" + art;
                    ASSERT_EQ(int(rows.size()), width) << where;
                    ASSERT_EQ(int(cols.size()), width) << where;
                    for (int y = 0; y < kSize; ++y)
                        for (int x = 0; x < kSize; ++x)
                            if (set(x, y)) {
                                const bool inH = rows.count(y) && ((x - v.x) * hx >= 0 || cols.count(x));
                                const bool inV = cols.count(x) && ((y - v.y) * vy >= 0 || rows.count(y));
                                // An even width's halves differ by a pixel, and
                                // the arc's radius lies between them.
                                EXPECT_TRUE(inH || inV || width % 2 == 0)
                                    << "(" << x << ", " << y << ") " << where;
                            }
                    // The outer rows of the corner, from the horizontal leg's
                    // outer edge towards its centre line: each reaches past
                    // the vertex no less far than the one before it.
                    const int outerRow = vy > 0 ? *rows.begin() : *rows.rbegin();
                    int reach = 0;
                    for (int y = outerRow; y != v.y; y += v.y > outerRow ? 1 : -1) {
                        int r = 0;
                        for (int d = 0; d < kSize / 2; ++d)
                            if (set(v.x - hx * d, y))
                                r = d;
                        EXPECT_GE(r, reach) << "row " << y << " " << where;
                        reach = r;
                    }
                }
}

} // namespace

namespace {

double distanceToPolyline(double x, double y, const std::vector<POINT> &p)
{
    double best = 1e9;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((x - p[i].x) * dx + (y - p[i].y) * dy) / l2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(x - (p[i].x + t * dx), y - (p[i].y + t * dy)));
    }
    return best;
}

// Every single-line style draws on its line: dashes, side strokes and base
// lines of polylines with rounded corners and ends, in eight directions, at
// widths 1 to 12, stay within a few pixels of half the width from the centre line
// (the marks of styles with a mark class reach further by their shape). A
// stroke that opens a dash after the gap of the period (styles 35 and 36)
// once bridged a diagonal step from where the last dash ended and put a
// piece of base line far off the line.
TEST(LineStyleStrokes, StayOnTheLine)
{
    constexpr int kSize = 121;
    const POINT c{60, 60};
    const auto at = [&](double a) {
        return POINT{c.x + int(std::lround(35 * std::cos(a))), c.y + int(std::lround(35 * std::sin(a)))};
    };
    for (int style = 0; style <= 61; ++style) {
        const double slack = LineStyleMarkClass(style) ? 6.0 : 3.5;
        const int flags = kLineRoundedCorners;
        for (int width = 1; width <= 12; ++width)
            for (int d = 0; d < 8; ++d) {
                const double a = d * M_PI / 4;
                const std::vector<POINT> pts{at(a + 4), c, at(a), at(a + 2)};
                const std::string art = DrawFigure(style, width, flags, pts, kSize, kSize);
                double worst = 0;
                POINT where{0, 0};
                for (int y = 0; y < kSize; ++y)
                    for (int x = 0; x < kSize; ++x)
                        if (art[size_t(y * (kSize + 1) + x)] == '#') {
                            const double off = distanceToPolyline(x, y, pts) - width / 2.0;
                            if (off > worst) {
                                worst = off;
                                where = {x, y};
                            }
                        }
                EXPECT_LE(worst, slack) << "style " << style << " width " << width << " flags " << flags
                                        << " direction " << d << " at (" << where.x << ", " << where.y << ")";
            }
    }
}

} // namespace
