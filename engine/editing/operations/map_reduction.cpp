#include "engine/editing/operations/map_reduction.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_points.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Differences of integer coordinates taken in double: exact, as they stay
// within 2^33.
double Diff(int32_t a, int32_t b) { return double(a) - double(b); }

// The distance to one segment, with what depends on the segment alone
// worked out once: the workers measure many points against each segment.
struct SegmentMeasure2D {
    SegmentMeasure2D(MAP_COORDPT a, MAP_COORDPT b)
        : a(a), b(b), abx(Diff(b.x, a.x)), aby(Diff(b.y, a.y)), length2(abx * abx + aby * aby),
          length(std::sqrt(length2))
    {
    }
    double operator()(MAP_COORDPT p) const
    {
        const double apx = Diff(p.x, a.x), apy = Diff(p.y, a.y);
        const double along = apx * abx + apy * aby;
        if (along <= 0.0)
            return std::sqrt(apx * apx + apy * apy);
        if (along >= length2) { // (P - B) . (A - B) <= 0
            const double bpx = Diff(p.x, b.x), bpy = Diff(p.y, b.y);
            return std::sqrt(bpx * bpx + bpy * bpy);
        }
        // The cross product in integers (each term has 66 bits at most), so
        // that a point exactly at the threshold's distance measures as the
        // threshold itself: the product of rounded parts did not, one point
        // in ten at such a distance was taken as nearer or farther.
        const __int128 cross = __int128(int64_t(b.x) - a.x) * (int64_t(p.y) - a.y) -
                               __int128(int64_t(b.y) - a.y) * (int64_t(p.x) - a.x);
        return std::fabs(double(cross)) / length;
    }
    MAP_COORDPT a, b;
    double abx, aby, length2, length;
};

// The 3-D form has no such shortcut.
struct SegmentMeasure3D {
    SegmentMeasure3D(const MAP3D_COORDPT &a, const MAP3D_COORDPT &b) : a(a), b(b) {}
    double operator()(const MAP3D_COORDPT &p) const { return ReducePointSegmentDistance(p, a, b); }
    MAP3D_COORDPT a, b;
};

template <class Point>
struct MeasureOf;
template <>
struct MeasureOf<MAP_COORDPT> {
    using type = SegmentMeasure2D;
};
template <>
struct MeasureOf<MAP3D_COORDPT> {
    using type = SegmentMeasure3D;
};

// Drop flags of the input points (1 drop); the first and last never drop.
using DropFlags = std::vector<uint8_t>;

template <class Point>
void FlagLinear(const Point *p, unsigned long n, double threshold, DropFlags &drop)
{
    unsigned long anchor = 0;
    while (anchor + 2 < n) {
        bool moved = false;
        for (unsigned long end = anchor + 2; end < n && !moved; ++end) {
            const typename MeasureOf<Point>::type distance(p[anchor], p[end]);
            for (unsigned long k = anchor + 1; k < end; ++k) {
                if (distance(p[k]) < threshold) {
                    drop[k] = 1;
                    continue;
                }
                // The corridor breaks: the last point that fitted stays and
                // becomes the next anchor.
                drop[end - 1] = 0;
                anchor = end - 1;
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }
}

// The farthest point of each range splits it until every point of a range
// lies within the threshold. Ranges wait on an explicit stack, so long lines
// do not deepen the call stack.
template <class Point>
void FlagRecursive(const Point *p, unsigned long n, double threshold, DropFlags &drop)
{
    std::vector<std::pair<unsigned long, unsigned long>> ranges{{0, n - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last <= first + 1)
            continue;
        double farthest = 0.0;
        unsigned long index = first;
        const typename MeasureOf<Point>::type distance(p[first], p[last]);
        for (unsigned long k = first + 1; k < last; ++k) {
            const double d = distance(p[k]);
            if (d > farthest) { // strictly: of equal distances the first wins
                farthest = d;
                index = k;
            }
        }
        if (farthest <= threshold) {
            for (unsigned long k = first + 1; k < last; ++k)
                drop[k] = 1;
            continue;
        }
        ranges.emplace_back(index, last);
        ranges.emplace_back(first, index);
    }
}

template <class Point>
unsigned long Reduce(const Point *in, Point *out, unsigned long count, int linear, double threshold)
{
    if (count < 3 || !in || !out)
        return 0;
    DropFlags drop(count, 0);
    if (linear)
        FlagLinear(in, count, threshold, drop);
    else if (threshold >= 0.0) // below 0 every point is farther: nothing drops
        FlagRecursive(in, count, threshold, drop);
    unsigned long written = 0;
    for (unsigned long i = 0; i + 1 < count; ++i)
        if (!drop[i])
            out[written++] = in[i];
    out[written++] = in[count - 1];
    return written;
}

// The points of a polygon or polyline without heights; false for anything
// else.
bool ReadPlainPoints(HWND window, OBJHANDLE object, std::vector<MAP_COORDPT> &points, uint16_t &classId)
{
    const MapDoc doc(window);
    classId = doc.classOf(object);
    if (classId != CLASS_POLYGON && classId != CLASS_POLYLINE)
        return false;
    // A discarded object (kept hidden for undo) is no longer the user's: the
    // object form would write into it without a record.
    if (!IsOBJectInDocument(doc.kernel, object))
        return false;
    if (map3d_is_object_3d(window, object))
        return false;
    points = PlainPoints(window, object, classId);
    return true;
}

// The whole part of the square root of v.
uint64_t WholeSquareRoot(uint64_t v)
{
    auto root = uint64_t(std::sqrt(double(v)));
    while (root > 0 && (root > UINT32_MAX || root * root > v))
        --root;
    while (root < UINT32_MAX && (root + 1) * (root + 1) <= v)
        ++root;
    return root;
}

uint32_t MinimumPoints(uint16_t classId) { return classId == CLASS_POLYGON ? 3 : 2; }

} // namespace

double ReducePointSegmentDistance(MAP_COORDPT p, MAP_COORDPT a, MAP_COORDPT b)
{
    return SegmentMeasure2D(a, b)(p);
}

double ReducePointSegmentDistance(const MAP3D_COORDPT &p, const MAP3D_COORDPT &a, const MAP3D_COORDPT &b)
{
    const double abx = Diff(b.x, a.x), aby = Diff(b.y, a.y), abz = Diff(b.z, a.z);
    const double apx = Diff(p.x, a.x), apy = Diff(p.y, a.y), apz = Diff(p.z, a.z);
    if (apx * abx + apy * aby + apz * abz <= 0.0)
        return std::sqrt(apx * apx + apy * apy + apz * apz);
    const double bpx = Diff(p.x, b.x), bpy = Diff(p.y, b.y), bpz = Diff(p.z, b.z);
    const double along = -(bpx * abx + bpy * aby + bpz * abz);
    if (along <= 0.0)
        return std::sqrt(bpx * bpx + bpy * bpy + bpz * bpz);
    // The distance from the line is |AB x AP| / |AB|. Its square is S / L
    // with S and L whole numbers: reduced to lowest terms, a distance that is
    // a fraction (a threshold typed with decimals) comes out exact, so that a
    // point at the threshold's distance is neither nearer nor farther. The
    // square of P - B less that of its projection, worked in doubles, missed
    // such points about once in a hundred.
    const __int128 dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, dz = int64_t(b.z) - a.z;
    const __int128 px = int64_t(p.x) - a.x, py = int64_t(p.y) - a.y, pz = int64_t(p.z) - a.z;
    const __int128 cx = dy * pz - dz * py, cy = dz * px - dx * pz, cz = dx * py - dy * px;
    const auto small = [](__int128 v) { return v > -(__int128(1) << 31) && v < (__int128(1) << 31); };
    if (small(cx) && small(cy) && small(cz) && small(dx) && small(dy) && small(dz)) {
        const uint64_t across = uint64_t(cx * cx + cy * cy + cz * cz);
        const uint64_t length2 = uint64_t(dx * dx + dy * dy + dz * dz);
        const uint64_t common = std::gcd(across, length2);
        const uint64_t top = across / common, bottom = length2 / common;
        const uint64_t rootTop = WholeSquareRoot(top), rootBottom = WholeSquareRoot(bottom);
        if (rootTop * rootTop == top && rootBottom * rootBottom == bottom)
            return double(rootTop) / double(rootBottom);
        return std::sqrt(double(across) / double(length2));
    }
    const double cxd = double(cx), cyd = double(cy), czd = double(cz);
    return std::sqrt((cxd * cxd + cyd * cyd + czd * czd) / (abx * abx + aby * aby + abz * abz));
}

unsigned long map_Reduce(const MAP_COORDPT *in, MAP_COORDPT *out, unsigned long count, int linear,
                         double threshold)
{
    return Reduce(in, out, count, linear, threshold);
}

unsigned long map3d_Reduce(const MAP3D_COORDPT *in, MAP3D_COORDPT *out, unsigned long count, int linear,
                           double threshold)
{
    return Reduce(in, out, count, linear, threshold);
}

int map_Reduce(HWND window, OBJHANDLE object, int linear, double threshold)
{
    std::vector<MAP_COORDPT> points;
    uint16_t classId = 0;
    if (!ReadPlainPoints(window, object, points, classId))
        return 0;
    std::vector<MAP_COORDPT> reduced(points.size());
    const unsigned long n = map_Reduce(points.data(), reduced.data(), points.size(), linear, threshold);
    if (n == points.size() || n < MinimumPoints(classId))
        return 0;
    auto set = classId == CLASS_POLYGON ? map_polygon_Set : map_polyline_Set;
    return set(window, object, reduced.data(), int32_t(n), 0) ? 1 : 0;
}

int map_Reduce(HWND window, OBJHANDLE object, MAP_COORDPT *out, long *count, int linear, double threshold)
{
    std::vector<MAP_COORDPT> points;
    uint16_t classId = 0;
    const bool read = ReadPlainPoints(window, object, points, classId);
    unsigned long n = 0;
    if (read && out)
        n = map_Reduce(points.data(), out, points.size(), linear, threshold);
    if (count)
        *count = long(n);
    return read && n != 0 && n != points.size() && n >= MinimumPoints(classId) ? 1 : 0;
}
