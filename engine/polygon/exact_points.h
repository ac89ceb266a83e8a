// Exact predicates on segments with integer ends and on the points where
// they cross, which are rational: numerators and a common positive
// denominator in 128 bits. Products of two such numbers take 256 bits;
// only their comparison is needed, so only that is computed.
#pragma once

#include <cmath>
#include <cstdint>

using Int128 = __int128;
using UInt128 = unsigned __int128;

// A point (x / d, y / d), d > 0; the segments' ends have d = 1. The
// quotients in doubles (within a few units of 2^-53 of themselves) decide
// most comparisons before the exact numbers are looked at.
struct ExactPoint {
    Int128 x = 0, y = 0, d = 1;
    double fx = 0, fy = 0;
    static ExactPoint Whole(int64_t x, int64_t y) { return {x, y, 1, double(x), double(y)}; }
    static ExactPoint Quotient(Int128 x, Int128 y, Int128 d)
    {
        if (x % d == 0 && y % d == 0)
            return Whole(int64_t(x / d), int64_t(y / d));
        return {x, y, d, double(x) / double(d), double(y) / double(d)};
    }
};

// Integer ends, a before b in (x, y) order.
struct IntSegment {
    int64_t ax = 0, ay = 0, bx = 0, by = 0;
};

namespace exact {

inline int Sign(Int128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

inline UInt128 Magnitude(Int128 v) { return v < 0 ? UInt128(0) - UInt128(v) : UInt128(v); }

// The 256-bit product of two magnitudes, as its high and low halves.
struct Wide {
    UInt128 hi, lo;
};

inline Wide Multiply(UInt128 a, UInt128 b)
{
    const uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64), b0 = uint64_t(b), b1 = uint64_t(b >> 64);
    const UInt128 p00 = UInt128(a0) * b0, p01 = UInt128(a0) * b1, p10 = UInt128(a1) * b0,
                  p11 = UInt128(a1) * b1;
    const UInt128 middle = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | uint64_t(p00)};
}

// The sign of a * b - c * d, exactly.
inline int CompareProducts(Int128 a, Int128 b, Int128 c, Int128 d)
{
    const int left = Sign(a) * Sign(b), right = Sign(c) * Sign(d);
    if (left != right)
        return left < right ? -1 : 1;
    if (left == 0)
        return 0;
    const Wide p = Multiply(Magnitude(a), Magnitude(b)), q = Multiply(Magnitude(c), Magnitude(d));
    const int magnitude = p.hi != q.hi ? (p.hi < q.hi ? -1 : 1) : p.lo != q.lo ? (p.lo < q.lo ? -1 : 1) : 0;
    return left > 0 ? magnitude : -magnitude;
}

// The order of two quotients, by their doubles where they lie apart.
inline int CompareQuotients(double f, double g, Int128 a, Int128 b, Int128 c, Int128 d)
{
    const double margin = 0x1p-48 * (std::fabs(f) + std::fabs(g) + 1);
    if (f < g - margin)
        return -1;
    if (f > g + margin)
        return 1;
    return CompareProducts(a, b, c, d);
}

// Order of points by x, then y.
inline int Compare(const ExactPoint &p, const ExactPoint &q)
{
    if (p.d == 1 && q.d == 1)
        return p.x != q.x ? (p.x < q.x ? -1 : 1) : p.y != q.y ? (p.y < q.y ? -1 : 1) : 0;
    const int x = CompareQuotients(p.fx, q.fx, p.x, q.d, q.x, p.d);
    return x != 0 ? x : CompareQuotients(p.fy, q.fy, p.y, q.d, q.y, p.d);
}

// The side of a point with whole coordinates (see Side), in 64-bit
// differences and their 128-bit products where the differences fit, as
// they do within the map's range: one multiplication each.
inline int SideOfWhole(const IntSegment &s, int64_t x, int64_t y)
{
    int64_t dx, dy, ex, ey;
    const int overflows =
        int(__builtin_sub_overflow(s.bx, s.ax, &dx)) + int(__builtin_sub_overflow(s.by, s.ay, &dy)) +
        int(__builtin_sub_overflow(x, s.ax, &ex)) + int(__builtin_sub_overflow(y, s.ay, &ey));
    if (overflows != 0)
        return Sign((Int128(s.bx) - s.ax) * (Int128(y) - s.ay) - (Int128(s.by) - s.ay) * (Int128(x) - s.ax));
    return Sign(Int128(dx) * ey - Int128(dy) * ex);
}

// The side of a point with a denominator above one. From the point's
// doubles first: they, the differences and the products carry a relative
// error of a few units of 2^-53 each (well inside the bound's 2^-48), so a
// result beyond the bound has the right sign; only points that close to
// the line are decided in 256 bits.
[[gnu::noinline]] inline int SideOfQuotient(const IntSegment &s, const ExactPoint &p)
{
    const Int128 dx = Int128(s.bx) - s.ax, dy = Int128(s.by) - s.ay;
    const double x = p.fx - double(s.ax), y = p.fy - double(s.ay);
    const double fx = double(dx), fy = double(dy);
    const double det = fx * y - fy * x;
    const double scale = std::fabs(fx) * (std::fabs(y) + std::fabs(double(s.ay)) + 1) +
                         std::fabs(fy) * (std::fabs(x) + std::fabs(double(s.ax)) + 1);
    const double bound = scale * 0x1p-48;
    if (det > bound)
        return 1;
    if (det < -bound)
        return -1;
    return CompareProducts(dx, p.y - Int128(s.ay) * p.d, dy, p.x - Int128(s.ax) * p.d);
}

// Which side of the segment's line the point lies on: 1 left (above a
// segment that runs rightwards), -1 right, 0 on it. (A whole point's
// coordinates fit in 64 bits.)
inline int Side(const IntSegment &s, const ExactPoint &p)
{
    return p.d == 1 ? SideOfWhole(s, int64_t(p.x), int64_t(p.y)) : SideOfQuotient(s, p);
}

inline int Side(const IntSegment &s, int64_t x, int64_t y) { return SideOfWhole(s, x, y); }

// The turn from s's direction to t's: 1 counter-clockwise, -1 clockwise,
// 0 parallel.
inline int Turn(const IntSegment &s, const IntSegment &t)
{
    return Sign((Int128(s.bx) - s.ax) * (Int128(t.by) - t.ay) -
                (Int128(s.by) - s.ay) * (Int128(t.bx) - t.ax));
}

// Where s and t cross inside both (not at an end of either), if they do.
inline bool ProperCrossing(const IntSegment &s, const IntSegment &t, ExactPoint *at)
{
    const int s1 = Side(s, t.ax, t.ay), s2 = Side(s, t.bx, t.by);
    if (s1 * s2 >= 0)
        return false;
    const int t1 = Side(t, s.ax, s.ay), t2 = Side(t, s.bx, s.by);
    if (t1 * t2 >= 0)
        return false;
    const Int128 rx = Int128(s.bx) - s.ax, ry = Int128(s.by) - s.ay;
    const Int128 wx = Int128(t.bx) - t.ax, wy = Int128(t.by) - t.ay;
    Int128 d = rx * wy - ry * wx;
    Int128 n = (Int128(t.ax) - s.ax) * wy - (Int128(t.ay) - s.ay) * wx;
    if (d < 0) {
        d = -d;
        n = -n;
    }
    // (A crossing at a whole point is held as one, for the cheaper tests.)
    *at = ExactPoint::Quotient(Int128(s.ax) * d + rx * n, Int128(s.ay) * d + ry * n, d);
    return true;
}

// n / d rounded to the nearest integer, halves upwards (d > 0): the
// integer whose pixel [q - 1/2, q + 1/2) holds it.
inline int64_t RoundedQuotient(Int128 n, Int128 d)
{
    const Int128 twice = 2 * n + d, below = 2 * d;
    Int128 q = twice / below;
    if (twice % below != 0 && twice < 0)
        q--;
    return int64_t(q);
}

} // namespace exact
