/*
 * Converts points, rectangles, vectors and point lists between map, world and window coordinates.
 * World to window is a scale and an offset with y turned over; map to world runs through the
 * view's projection module, or is a plain copy when none is loaded. The rectangle functions build
 * on the point functions, taking two corners where the conversion is linear and 28 samples where a
 * projection can bend the sides. The buffer functions chain projection, clipping, splitting at
 * bridges and scaling, and use the view's own worldPoints and clippedPoints as scratch space, so
 * calls on one view must not overlap. A stage may return fewer or more points than it was given,
 * and later stages use its count.
 */
#include "engine/view/viewrecord/view_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Null until PM_SetPointListClipper is called; while it is null, lists are not clipped even when a
// view's clipFlag is set.
PointListClipProc g_clipper = nullptr;

// Holds a sum at the 32-bit limits instead of letting it wrap: 2147483648 becomes 2147483647, not
// a large negative coordinate.
inline int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The module handle alone decides whether Forward and Backward are called; without it, map and
// world coordinates are the same numbers.
bool HasModule(const PresentationManager *view) { return view->projection.hLib != 0; }

// Room for n items, and n items written.
void SizeFor(Buffer *b, int32_t n)
{
    // A negative count is treated as 0. The write position is set at once, so the buffer counts as
    // holding n items before the caller has filled them in.
    const uint32_t count = uint32_t(std::max(n, 0));
    BufferSetSize(b, count);
    BufferSetItemPosWrite(b, count);
}

void OnePart(Buffer *parts, int32_t n)
{
    // A parts buffer holds pairs of start index and point count, while its valid number counts
    // pairs: 5 points give the items 0 and 5 and a valid number of 1.
    SizeFor(parts, 2);
    BufferItemsLock p(parts);
    p.as<int32_t>()[0] = 0;
    p.as<int32_t>()[1] = n;
    BufferSetValidNumber(parts, 1);
}

bool Equal(const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; }

// Every directed segment of a point list, sorted, so that the bridge test of
// each segment (is it walked back elsewhere?) is a search, not a walk over
// the whole list: rings of 10^5 window points are split in n log n.
class SegmentIndex {
public:
    SegmentIndex(const MAP_COORDPT *points, int32_t n)
    {
        // A segment is stored under the index of its end point, so k runs from 1 and a list of n
        // points gives n - 1 segments.
        for (int32_t k = 1; k < n; ++k)
            segments_.push_back({points[k - 1], points[k], k});
        std::sort(segments_.begin(), segments_.end(), Less);
    }
    // Whether the segment from point i to point i + 1 is walked back by a
    // segment ending at a point other than i.
    bool WalkedBack(const MAP_COORDPT *points, int32_t i) const
    {
        // Looks up the reversed segment. In the list A, B, A the segment at 0 is walked back by
        // the one ending at 2, so it counts; for the segment at 1 the only match ends at 1, which
        // is i itself, so it does not.
        const Segment back{points[i + 1], points[i], 0};
        auto [first, last] = std::equal_range(segments_.begin(), segments_.end(), back, Less);
        return std::any_of(first, last, [i](const Segment &s) { return s.end != i; });
    }

private:
    struct Segment {
        MAP_COORDPT from, to;
        int32_t end;
    };
    // Leaves out the end index, so that equal_range finds every copy of a segment wherever it
    // occurs in the list.
    static bool Less(const Segment &a, const Segment &b)
    {
        return std::tie(a.from.x, a.from.y, a.to.x, a.to.y) < std::tie(b.from.x, b.from.y, b.to.x, b.to.y);
    }
    std::vector<Segment> segments_;
};

// The 28 sample points of a rectangle: corners, then six inner points on
// each side pair. The steps are integer for map and world rectangles.
void RectSamples(const MAP_COORDRECT &r, MAP_COORDPT out[28], bool doubleSteps)
{
    const int64_t w = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
    // Integer steps drop the remainder of the division once, before multiplying; double steps
    // truncate after it. For a side of 100 from 0, the sixth sample is at 6 x 14 = 84 in integers
    // and at 85 in doubles. A side shorter than 7 has an integer step of 0, so its inner samples
    // fall on the first corner.
    auto step = [&](int32_t lo, int64_t size, int k) -> int32_t {
        if (doubleSteps)
            return Saturate(lo + int64_t(k * (double(size) * (1.0 / 7.0))));
        return Saturate(lo + k * (size / 7));
    };
    int i = 0;
    out[i++] = {r.x1, r.y1};
    out[i++] = {r.x1, r.y2};
    out[i++] = {r.x2, r.y1};
    out[i++] = {r.x2, r.y2};
    for (int k = 1; k <= 6; ++k) {
        out[i++] = {step(r.x1, w, k), r.y1};
        out[i++] = {step(r.x1, w, k), r.y2};
    }
    for (int k = 1; k <= 6; ++k) {
        out[i++] = {r.x1, step(r.y1, h, k)};
        out[i++] = {r.x2, step(r.y1, h, k)};
    }
}

MAP_COORDRECT BoundOf(const MAP_COORDPT *pts, int32_t n)
{
    MAP_COORDRECT r;
    WorldRectInit(&r);
    LineToWorldRect(&r, pts, n);
    return r;
}

// The rectangle with corners a and b through a point conversion, made
// negative.
template <class From, class To, class Rect>
int ConvertedCorners(int32_t (*convert)(const PresentationManager *, const From *, To *, int32_t),
                     const PresentationManager *view, From a, From b, Rect *out)
{
    // Two corners are enough because the conversions passed in scale each axis by itself, so a
    // rectangle stays a rectangle. The y axis turns over between world and window, which is why
    // the result has to be put in order afterwards.
    const From corners[2] = {a, b};
    To pts[2];
    convert(view, corners, pts, 2);
    *out = Rect{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    RectMakeNegative(out);
    return 2;
}

// The bound of a rectangle's samples through a projection direction.
int SampledBound(int32_t (*convert)(const PresentationManager *, const MAP_COORDPT *, MAP_COORDPT *, int32_t),
                 const PresentationManager *view, const MAP_COORDRECT *in, MAP_COORDRECT *out)
{
    if (!HasModule(view)) {
        *out = *in;
        return 2;
    }
    MAP_COORDPT samples[28];
    RectSamples(*in, samples, false);
    // A projected side can bow out beyond its corners, which is why points along the sides are
    // converted too. The conversion runs in place, and the clamp keeps a module's count within the
    // array.
    const int32_t m = std::clamp(convert(view, samples, samples, 28), 0, 28);
    // Samples the module leaves out stand in the other system and bound
    // nothing; with none converted the rectangle stays as given (ordered),
    // not the empty one, which has no place or size.
    if (m == 0) {
        // The samples are computed again because the in-place conversion may have overwritten
        // them.
        RectSamples(*in, samples, false);
        *out = BoundOf(samples, 28);
        return 2;
    }
    *out = BoundOf(samples, m);
    return 2;
}

} // namespace

// Adds a half and truncates, so 2.4 gives 2 and 2.5 gives 3. The fast loop of PM_WorldToWindow
// repeats this arithmetic and has to be changed along with it.
int32_t PM_Round(double v)
{
    // NaN becomes 0 rather than undefined behaviour.
    const double c = std::clamp(v + 0.5, -2147483648.0, 2147483647.0);
    // Comparisons with NaN are false, so std::clamp lets one through; c == c is false for NaN
    // alone.
    return c == c ? int32_t(c) : 0;
}

int32_t PM_WorldToWindow(const PresentationManager *view, const MAP_COORDPT *world, POINT *window, int32_t n)
{
    // Window y grows downwards from the top edge y2 of the world rectangle. With x1 = 1000, y2 =
    // 5000 and a scale of 0.5, the world point (1200, 4900) becomes the pixel (100, 50).
    const double s = view->scale;
    const int64_t left = view->worldRect.x1, top = view->worldRect.y2;
    // An infinite scale times a difference of 0 is NaN, so this case goes through PM_Round, which
    // turns NaN into 0.
    if (!std::isfinite(s)) {
        for (int32_t i = 0; i < n; ++i) {
            window[i].x = PM_Round(double(int64_t(world[i].x) - left) * s);
            window[i].y = PM_Round(double(top - int64_t(world[i].y)) * s);
        }
        return std::max(n, 0);
    }
    // A finite scale gives no NaN (at worst an infinity, which the clamp
    // holds): the plain clamp keeps the loop free of branches, so the
    // compiler can vectorise it. The differences are taken in doubles: a
    // 32-bit coordinate and the 32-bit edge are exact there, and so is their
    // difference (below 2^32 in size), the very value that the 64-bit
    // integer difference converts to. The base instruction set converts
    // 32-bit integers to doubles in pairs but 64-bit ones one at a time.
    const double lo = -2147483648.0, hi = 2147483647.0;
    const double leftEdge = double(left), topEdge = double(top);
    for (int32_t i = 0; i < n; ++i) {
        const double x = (double(world[i].x) - leftEdge) * s + 0.5;
        const double y = (topEdge - double(world[i].y)) * s + 0.5;
        // The clamp has to come before the cast, as converting a double outside the range of
        // int32_t is undefined.
        window[i].x = int32_t(std::min(std::max(x, lo), hi));
        window[i].y = int32_t(std::min(std::max(y, lo), hi));
    }
    return std::max(n, 0);
}

int32_t PM_WindowToWorld(const PresentationManager *view, const POINT *window, MAP_COORDPT *world, int32_t n)
{
    const double r = view->inverseScale;
    const int64_t left = view->worldRect.x1, top = view->worldRect.y2;
    for (int32_t i = 0; i < n; ++i) {
        // The distance from the corner is rounded before the edge is added. With an inverse scale
        // of 2 and the corner (1000, 5000), pixel (100, 50) gives 1000 + 200 and 5000 - 100. It
        // relies on the stored inverseScale matching scale.
        const int32_t dx = PM_Round(window[i].x * r), dy = PM_Round(window[i].y * r);
        world[i].x = Saturate(left + dx);
        world[i].y = Saturate(top - dy);
    }
    return std::max(n, 0);
}

int32_t PM_MapToWorld(const PresentationManager *view, const MAP_COORDPT *map, MAP_COORDPT *world, int32_t n)
{
    // The count comes from the module and may be below n, so callers here clamp it before using it
    // as a length. Without a module, memmove allows the two arrays to overlap, and a call with the
    // same array twice copies nothing.
    if (HasModule(view))
        return view->projection.Forward(view->projection.hInstanceData, map, world, n);
    if (n > 0 && map != world)
        std::memmove(world, map, size_t(n) * sizeof *map);
    return std::max(n, 0);
}

int32_t PM_WorldToMap(const PresentationManager *view, const MAP_COORDPT *world, MAP_COORDPT *map, int32_t n)
{
    if (HasModule(view))
        return view->projection.Backward(view->projection.hInstanceData, world, map, n);
    if (n > 0 && map != world)
        std::memmove(map, world, size_t(n) * sizeof *map);
    return std::max(n, 0);
}

int32_t PM_MapToWindow(const PresentationManager *view, const MAP_COORDPT *map, POINT *window, int32_t n)
{
    if (!HasModule(view) || n <= 0)
        return PM_WorldToWindow(view, map, window, n);
    std::vector<MAP_COORDPT> world(static_cast<size_t>(n));
    // Only the first m points are scaled; window entries from m on keep what they held, so callers
    // must use the returned count.
    const int32_t m = std::clamp(PM_MapToWorld(view, map, world.data(), n), 0, n);
    return PM_WorldToWindow(view, world.data(), window, m);
}

int32_t PM_WindowToMap(const PresentationManager *view, const POINT *window, MAP_COORDPT *map, int32_t n)
{
    if (!HasModule(view) || n <= 0)
        return PM_WindowToWorld(view, window, map, n);
    std::vector<MAP_COORDPT> world(static_cast<size_t>(n));
    PM_WindowToWorld(view, window, world.data(), n);
    return PM_WorldToMap(view, world.data(), map, n);
}

int PM_WorldToWindowRect(const PresentationManager *view, const MAP_COORDRECT *world, RECT *window)
{
    return ConvertedCorners(PM_WorldToWindow, view, MAP_COORDPT{world->x1, world->y1},
                            MAP_COORDPT{world->x2, world->y2}, window);
}

int PM_WindowToWorldRect(const PresentationManager *view, const RECT *window, MAP_COORDRECT *world)
{
    return ConvertedCorners(PM_WindowToWorld, view, POINT{window->left, window->top},
                            POINT{window->right, window->bottom}, world);
}

int PM_MapToWorldRect(const PresentationManager *view, const MAP_COORDRECT *map, MAP_COORDRECT *world)
{
    return SampledBound(PM_MapToWorld, view, map, world);
}

void PM_MapRectSamples(const MAP_COORDRECT *map, MAP_COORDPT samples[28])
{
    RectSamples(*map, samples, false);
}

int PM_WorldToMapRect(const PresentationManager *view, const MAP_COORDRECT *world, MAP_COORDRECT *map)
{
    return SampledBound(PM_WorldToMap, view, world, map);
}

int PM_WindowToMapRect(const PresentationManager *view, const RECT *window, MAP_COORDRECT *map)
{
    if (!HasModule(view))
        return ConvertedCorners(PM_WindowToMap, view, POINT{window->left, window->top},
                                POINT{window->right, window->bottom}, map);
    MAP_COORDRECT asRect;
    RectToWorldRect(window, &asRect);
    MAP_COORDPT samples[28];
    // Takes the double steps, which spread the samples better over window rectangles, whose sides
    // may be only a few pixels long. The array is used again below for the converted points.
    RectSamples(asRect, samples, true);
    POINT windowSamples[28];
    for (int i = 0; i < 28; ++i)
        windowSamples[i] = POINT{samples[i].x, samples[i].y};
    const int32_t m = std::clamp(PM_WindowToMap(view, windowSamples, samples, 28), 0, 28);
    *map = BoundOf(samples, m);
    return 2;
}

int PM_MapToWindowRect(const PresentationManager *view, const MAP_COORDRECT *map, RECT *window)
{
    if (!HasModule(view))
        return ConvertedCorners(PM_MapToWindow, view, MAP_COORDPT{map->x1, map->y1},
                                MAP_COORDPT{map->x2, map->y2}, window);
    MAP_COORDRECT world;
    // The bending happens in the projection alone, so the sampled bound is taken in world
    // coordinates and its two corners then suffice for the linear step to the window.
    PM_MapToWorldRect(view, map, &world);
    return PM_WorldToWindowRect(view, &world, window);
}

MAP_COORDPT PM_MapVectorToWorldVectorFromRect(const PresentationManager *view, const MAP_COORDRECT *rect,
                                              int32_t dx, int32_t dy)
{
    // A projection turns and stretches a vector differently from place to place, so the vector is
    // attached to the centre of the rectangle, both ends are converted and their difference is
    // returned. For a rectangle from (0, 0) to (100, 200) and the vector (10, 0), the ends are
    // (50, 100) and (60, 100).
    const int32_t cx = int32_t((int64_t(rect->x1) + rect->x2) / 2),
                  cy = int32_t((int64_t(rect->y1) + rect->y2) / 2);
    MAP_COORDPT pts[2] = {{cx, cy}, {Saturate(int64_t(cx) + dx), Saturate(int64_t(cy) + dy)}};
    PM_MapToWorld(view, pts, pts, 2);
    return MAP_COORDPT{Saturate(int64_t(pts[1].x) - pts[0].x), Saturate(int64_t(pts[1].y) - pts[0].y)};
}

int32_t PM_bMapToWorld(PresentationManager *view, Buffer *source, Buffer *destination, int32_t n)
{
    BufferSetType(destination, BufferGetType(source));
    // The destination is sized for n before its items are locked. When the module converts fewer
    // points, that size stays, and only the returned count tells how many are valid.
    SizeFor(destination, n);
    if (n <= 0)
        return 0;
    BufferItemsLock s(source), d(destination);
    return PM_MapToWorld(view, s.as<MAP_COORDPT>(), d.as<MAP_COORDPT>(), n);
}

int32_t PM_bWorldToWindow(PresentationManager *view, Buffer *source, Buffer *destination, Buffer *parts,
                          int32_t n)
{
    Buffer *points = source;
    if (view->clipFlag && g_clipper) {
        n = g_clipper(view, source, n, &view->clippedPoints, parts);
        points = &view->clippedPoints;
    } else {
        OnePart(parts, n);
    }
    // Sized after clipping, because the clipper returns its own number of points, and that is the
    // number converted below.
    SizeFor(destination, n);
    if (n <= 0)
        return 0;
    BufferItemsLock s(points), d(destination);
    return PM_WorldToWindow(view, s.as<MAP_COORDPT>(), d.as<POINT>(), n);
}

int32_t PM_bMapToWindow(PresentationManager *view, Buffer *source, Buffer *destination, Buffer *parts,
                        Buffer *runs, int32_t n, uint16_t classId, int *bridgeFlag)
{
    Buffer *points = source;
    if (HasModule(view) && n > 0) {
        SizeFor(&view->worldPoints, n);
        // These locks end with the block, before the clipper is given worldPoints as its source.
        BufferItemsLock s(source), w(&view->worldPoints);
        n = std::clamp(PM_MapToWorld(view, s.as<MAP_COORDPT>(), w.as<MAP_COORDPT>(), n), 0, n);
        BufferSetType(&view->worldPoints, BufferGetType(source));
        points = &view->worldPoints;
    }
    if (view->clipFlag && g_clipper) {
        n = g_clipper(view, points, n, &view->clippedPoints, parts);
        points = &view->clippedPoints;
    } else {
        OnePart(parts, n);
    }
    // The flag is a request on entry and an answer on return: 1 when a bridge was found, 0 when
    // not or when the class is not the polygon class. Splitting changes the parts but not the
    // points, so n stays valid.
    if (bridgeFlag && *bridgeFlag) {
        BufferItemsLock p(points);
        *bridgeFlag = PM_SplitPartsAtBridges(classId, parts, runs, p.as<MAP_COORDPT>(), n, nullptr);
    }
    SizeFor(destination, n);
    if (n <= 0)
        return 0;
    BufferItemsLock s(points), d(destination);
    return PM_WorldToWindow(view, s.as<MAP_COORDPT>(), d.as<POINT>(), n);
}

int32_t PM_PointsToWindow(PresentationManager *view, const MAP_COORDPT *map, Buffer *destination,
                          Buffer *parts, Buffer *runs, Buffer *closing, int32_t n, uint16_t classId,
                          int *bridgeFlag)
{
    const MAP_COORDPT *points = map;
    if (HasModule(view) && n > 0) {
        SizeFor(&view->worldPoints, n);
        BufferItemsLock w(&view->worldPoints);
        n = std::clamp(PM_MapToWorld(view, map, w.as<MAP_COORDPT>(), n), 0, n);
        points = w.as<MAP_COORDPT>(); // the scratch buffer stays locked while the view owns it
    }
    // This path does not clip, whatever clipFlag says, so the list starts as one part.
    OnePart(parts, n);
    int32_t count = n;
    // Without this branch the flag keeps the value it came with. With it, the first point is
    // repeated at the end, so a ring of 4 points gives 5 window points and the result is n + 1.
    if (classId == kPolygonClassId && bridgeFlag && *bridgeFlag && closing && n > 0) {
        *bridgeFlag = PM_SplitPartsAtBridges(classId, parts, runs, points, n, closing);
        points = static_cast<const MAP_COORDPT *>(BufferGetPointer(closing));
        count = n + 1;
    }
    SizeFor(destination, count);
    if (count <= 0)
        return 0;
    BufferItemsLock d(destination);
    return PM_WorldToWindow(view, points, d.as<POINT>(), count);
}

int PM_RLTP_CheckPoint(int32_t i, const MAP_COORDPT *points, int32_t n)
{
    // A segment without length is no bridge; it would otherwise match any repeated point in the
    // same place.
    if (i < 0 || i + 1 >= n || Equal(points[i], points[i + 1]))
        return 0;
    // Puts the same question as SegmentIndex::WalkedBack with a walk over the list; both must
    // leave out k == i in the same way to agree.
    for (int32_t k = 1; k < n; ++k)
        if (k != i && Equal(points[k], points[i]) && Equal(points[k - 1], points[i + 1]))
            return 1;
    return 0;
}

int PM_SplitPartsAtBridges(uint16_t classId, Buffer *parts, Buffer *runs, const MAP_COORDPT *points,
                           int32_t n, Buffer *closing)
{
    // For other classes nothing is written: parts, runs and closing stay as they were.
    if (classId != kPolygonClassId)
        return 0;
    if (closing && n > 0) {
        SizeFor(closing, n + 1);
        BufferItemsLock c(closing);
        std::memmove(c.as<MAP_COORDPT>(), points, size_t(n) * sizeof *points);
        c.as<MAP_COORDPT>()[n] = points[0];
        n += 1;
        BufferItemsLock p(parts);
        // Only the first pair is lengthened, so a call with a closing buffer expects a single part
        // that starts at 0, as OnePart makes it.
        p.as<int32_t>()[1] = n;
        // The closing buffer holds the list from now on; it stays locked.
        if (!BufferGetPointer(closing))
            BufferLock(closing);
        points = static_cast<const MAP_COORDPT *>(BufferGetPointer(closing));
    }
    std::vector<int32_t> out;
    bool split = false;
    const SegmentIndex index(points, n);
    // The range check comes first, since the last point has no segment after it.
    auto bridgeAt = [&](int32_t i) {
        return i >= 0 && i + 1 < n && !Equal(points[i], points[i + 1]) && index.WalkedBack(points, i);
    };
    {
        BufferItemsLock p(parts);
        const uint32_t partCount = BufferGetValidNumber(parts);
        for (uint32_t part = 0; part < partCount; ++part) {
            const int32_t s = p.as<int32_t>()[2 * part], m = p.as<int32_t>()[2 * part + 1];
            int32_t runStart = s, runLength = 0;
            for (int32_t j = 0; j < m; ++j) {
                ++runLength;
                // A bridge ends the run at its first point and starts the next at its second. An
                // outer ring A B C D A joined to a hole P Q R P and back to A has bridges at 4 and
                // 8, which gives the pairs (0, 5) and (5, 4).
                if (bridgeAt(s + j)) {
                    // A run of one point draws no line and is dropped, like the final A in that
                    // example.
                    if (runLength > 1) {
                        out.push_back(runStart);
                        out.push_back(runLength);
                    }
                    runStart = s + j + 1;
                    runLength = 0;
                    split = true;
                }
            }
            if (runLength > 1) {
                out.push_back(runStart);
                out.push_back(runLength);
            }
        }
    }
    const int32_t items = int32_t(out.size());
    // Both buffers receive the same pairs, and runs may be null. The lock on parts has ended by
    // now, as its size changes here and its old pairs were still being read in the loop above.
    for (Buffer *b : {runs, parts}) {
        if (!b)
            continue;
        SizeFor(b, items);
        if (items) {
            BufferItemsLock l(b);
            std::memcpy(l.as<int32_t>(), out.data(), out.size() * sizeof(int32_t));
        }
        BufferSetValidNumber(b, uint32_t(items / 2));
    }
    return split ? 1 : 0;
}

// Replaces the clipper for all views at once; null turns clipping off.
void PM_SetPointListClipper(PointListClipProc clipper) { g_clipper = clipper; }
