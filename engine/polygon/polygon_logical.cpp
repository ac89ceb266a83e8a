#include "engine/polygon/polygon_logical.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <new>
#include <span>
#include <vector>

#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/gds_error.h"
#include "engine/polygon/graph_list.h"
#include "engine/polygon/kept_blocks.h"
#include "engine/polygon/operation_driver.h"
#include "engine/polygon/outline_rings.h"
#include "engine/polygon/region_sweep.h"
#include "engine/polygon/result_rounding.h"
#include "engine/polygon/result_simplicity.h"
#include "engine/polygon/snap_region.h"

PlgOpResult &PlgOpResult::operator=(const PlgOpResult &other)
{
    polygons = other.polygons;
    points = other.points;
    totalPoints = other.totalPoints;
    numPolygons = other.numPolygons;
    return *this;
}

void DeletePlgOpResult(PlgOpResult *result)
{
    if (!result)
        return;
    delete[] result->polygons;
    delete[] result->points;
    delete result;
}

namespace {

bool IsOperation(int operation) { return operation >= PLG_UNION && operation <= PLG_MAKE_RING; }

int InternalCode(int operation)
{
    switch (operation) {
    case PLG_UNION:
        return OP_UNION;
    case PLG_INTERSECTION:
        return OP_INTERSECTION;
    case PLG_EXCLUSIVE_OR:
        return OP_EXCLUSIVE_OR;
    case PLG_A_MINUS_B:
        return OP_A_MINUS_B;
    case PLG_B_MINUS_A:
        return OP_B_MINUS_A;
    case PLG_CORRECTION:
        return OP_CORRECTION;
    case PLG_SMOOTHEN:
        return OP_SMOOTHEN;
    default:
        return OP_MAKE_RING;
    }
}

PlgOpResult *EmptyResult() { return new PlgOpResult{nullptr, nullptr, 0, 0}; }

// Half away from zero, held to the 32-bit range (a grown ring near the
// limits of the map's coordinates would otherwise wrap round).
int32_t RoundToLong(double v)
{
    const double r = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(r, lo, hi));
}

bool SamePoint(const PlgList &a, const PlgList &b) { return a.x == b.x && a.y == b.y; }

// Points that rounding made equal to their neighbour go; a ring left
// without three distinct points or without area is no polygon.
bool KeepRoundedRing(std::vector<PlgList> &ring)
{
    std::vector<PlgList> kept;
    for (const PlgList &p : ring)
        if (kept.empty() || !SamePoint(kept.back(), p))
            kept.push_back(p);
    while (kept.size() > 1 && SamePoint(kept.back(), kept.front()))
        kept.pop_back();
    ring = std::move(kept);
    if (ring.size() < 3)
        return false;
    std::vector<std::pair<int32_t, int32_t>> distinct;
    for (const PlgList &p : ring)
        distinct.emplace_back(p.x, p.y);
    std::sort(distinct.begin(), distinct.end());
    if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3)
        return false;
    __int128 twiceArea = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const PlgList &a = ring[i];
        const PlgList &b = ring[(i + 1) % ring.size()];
        twiceArea += static_cast<__int128>(a.x) * b.y - static_cast<__int128>(b.x) * a.y;
    }
    return twiceArea != 0;
}

// How the rings of a list become map coordinates.
enum class Rounding {
    COPY,     // every point rounded, nothing dropped (no operation ran)
    FILTERED, // rounded rings without repeated points or area dropped
    VALID,    // rounded keeping topology: a valid polygon set
};

int32_t HeldToMap(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::vector<std::vector<LPoint>> ListRings(EnginePolygonList *list)
{
    std::vector<std::vector<LPoint>> rings;
    DL_Iter<EnginePolygon *> iter(list);
    while (iter.iterate()) {
        std::vector<LPoint> ring;
        DL_Iter<LPoint *> points(&iter.item()->points);
        while (points.iterate())
            ring.push_back(*points.item());
        rings.push_back(std::move(ring));
    }
    return rings;
}

// A result set of rings given as their points one after another and the
// number of points of each.
PlgOpResult *PackedResult(std::span<const PlgList> points, std::span<const int32_t> counts)
{
    if (points.empty())
        return EmptyResult();
    auto polygons = std::make_unique<PlgListWithNumPoints[]>(counts.size());
    int32_t next = 0;
    for (size_t i = 0; i < counts.size(); i++) {
        polygons[i] = {next, counts[i]};
        next += counts[i];
    }
    auto packed = std::make_unique<PlgList[]>(points.size());
    std::copy(points.begin(), points.end(), packed.get());
    PlgOpResult *result = EmptyResult();
    result->polygons = polygons.release();
    result->points = packed.release();
    result->totalPoints = static_cast<int32_t>(points.size());
    result->numPolygons = static_cast<int32_t>(counts.size());
    return result;
}

using RingTaker = std::function<void(std::span<const GridPoint>)>;

// The rings a rounding hands over, gathered in kept memory and copied once,
// into the result's own arrays; null when round answers false. The
// rounding gives back about as many points as it takes.
template <class Round>
PlgOpResult *RoundedResult(std::pmr::memory_resource *memory, size_t points, Round round)
{
    std::pmr::vector<PlgList> packed(memory);
    packed.reserve(points + points / 8);
    std::pmr::vector<int32_t> counts(memory);
    const RingTaker take = [&](std::span<const GridPoint> ring) {
        for (const GridPoint &p : ring)
            packed.push_back({HeldToMap(p.x), HeldToMap(p.y)});
        counts.push_back(static_cast<int32_t>(ring.size()));
    };
    if (!round(take))
        return nullptr;
    return PackedResult(packed, counts);
}

// The rings rounded keeping their topology: a valid polygon set.
template <class Rings>
PlgOpResult *ValidResult(const Rings &rings)
{
    KeptArena arena;
    const std::pmr::vector<std::span<const LPoint>> spans(rings.begin(), rings.end(), arena.Memory());
    size_t total = 0;
    for (std::span<const LPoint> ring : spans)
        total += ring.size();
    return RoundedResult(arena.Memory(), total, [&](const RingTaker &take) {
        RoundResultRings(spans, take);
        return true;
    });
}

PlgOpResult *PackedResult(const std::vector<std::vector<PlgList>> &rings)
{
    size_t total = 0;
    for (const auto &ring : rings)
        total += ring.size();
    if (total == 0)
        return EmptyResult();
    auto polygons = std::make_unique<PlgListWithNumPoints[]>(rings.size());
    auto points = std::make_unique<PlgList[]>(total);
    int32_t next = 0;
    for (size_t i = 0; i < rings.size(); i++) {
        polygons[i].firstPoint = next;
        polygons[i].numPoints = static_cast<int32_t>(rings[i].size());
        for (const PlgList &p : rings[i])
            points[next++] = p;
    }
    PlgOpResult *result = EmptyResult();
    result->polygons = polygons.release();
    result->points = points.release();
    result->totalPoints = static_cast<int32_t>(total);
    result->numPolygons = static_cast<int32_t>(rings.size());
    return result;
}

// The Boolean operations and the correction give regions and come out
// valid; smoothing and ring making keep their rings as they are made (they
// may overlap one another), rounded and filtered.
Rounding RoundingFor(int operation)
{
    if (!IsOperation(operation))
        return Rounding::COPY;
    return operation <= PLG_CORRECTION ? Rounding::VALID : Rounding::FILTERED;
}

PlgOpResult *BuildResult(EnginePolygonList *list, Rounding rounding)
{
    if (rounding == Rounding::VALID)
        return ValidResult(ListRings(list));
    std::vector<std::vector<PlgList>> rings;
    for (const std::vector<LPoint> &points : ListRings(list)) {
        std::vector<PlgList> ring;
        ring.reserve(points.size());
        for (const LPoint &p : points)
            ring.push_back({RoundToLong(p.GetX()), RoundToLong(p.GetY())});
        if (rounding == Rounding::COPY || KeepRoundedRing(ring))
            rings.push_back(std::move(ring));
    }
    return PackedResult(rings);
}

// Runs the operation on the list's rings and builds the result (of an
// operation that gives no region: those go by RegionResult).
PlgOpResult *OperationResult(EnginePolygonList *list, int operation)
{
    const Rounding rounding = RoundingFor(operation);
    if (IsOperation(operation))
        RunEngineOperation(list, InternalCode(operation));
    return BuildResult(list, rounding);
}

// The ring without repeated points and without spikes (a point at which
// the ring turns straight back along itself): neither adds to the region,
// and a spike would leave a zero-width tail that the graph operations do
// not take apart reliably.
void WithoutSpikes(const PlgList *points, int32_t count, std::vector<PlgList> *out)
{
    std::vector<PlgList> &kept = *out;
    kept.clear();
    auto turnsBack = [](const PlgList &a, const PlgList &b, const PlgList &c) {
        const int64_t ux = int64_t(a.x) - b.x, uy = int64_t(a.y) - b.y;
        const int64_t wx = int64_t(c.x) - b.x, wy = int64_t(c.y) - b.y;
        using Wide = __int128;
        return Wide(ux) * wy - Wide(uy) * wx == 0 && Wide(ux) * wx + Wide(uy) * wy > 0;
    };
    auto settle = [&] {
        while (kept.size() >= 2 && SamePoint(kept[kept.size() - 1], kept[kept.size() - 2]))
            kept.pop_back();
        while (kept.size() >= 3 && turnsBack(kept[kept.size() - 3], kept[kept.size() - 2], kept.back())) {
            kept.erase(kept.end() - 2);
            while (kept.size() >= 2 && SamePoint(kept[kept.size() - 1], kept[kept.size() - 2]))
                kept.pop_back();
        }
    };
    for (int32_t i = 0; i < count; i++) {
        kept.push_back(points[i]);
        settle();
    }
    // Where the ring closes: the last point against the first, the first
    // against its neighbours.
    for (bool changed = true; changed && kept.size() >= 3;) {
        changed = false;
        const size_t n = kept.size();
        if (SamePoint(kept[n - 1], kept[0]) || turnsBack(kept[n - 2], kept[n - 1], kept[0])) {
            kept.pop_back();
            changed = true;
        } else if (turnsBack(kept[n - 1], kept[0], kept[1])) {
            kept.erase(kept.begin());
            changed = true;
        }
    }
}

void AppendRing(EnginePolygonList *list, const PlgList *points, int32_t count, int group, bool skipShort)
{
    if (skipShort && count < 3)
        return;
    auto ring = std::make_unique<EnginePolygon>();
    ring->group = group;
    for (int32_t i = 0; i < count; i++)
        ring->points.insend(new LPoint(points[i].x, points[i].y));
    list->insend(ring.release());
}

// A ring of an entry's set, and its group.
struct EntryRing {
    const PlgList *points;
    int32_t count;
    int group;
};

// Adds the set's rings to rings; false when the set's counts would read
// beyond its arrays.
bool GatherSet(const PlgOpResult *set, int group, std::vector<EntryRing> *rings)
{
    if (!set || set->numPolygons <= 0)
        return true;
    if (!set->polygons)
        return false;
    int64_t used = 0;
    for (int32_t i = 0; i < set->numPolygons; i++)
        used += std::max(set->polygons[i].numPoints, 0);
    if (used > std::max(set->totalPoints, 0) || (used > 0 && !set->points))
        return false;
    int64_t start = 0;
    for (int32_t i = 0; i < set->numPolygons; i++) {
        const int32_t count = std::max(set->polygons[i].numPoints, 0);
        rings->push_back({set->points + start, count, group});
        start += count;
    }
    return true;
}

// The rule of a Boolean operation for the sweep; false for the others.
bool SweepRule(int operation, RegionRule *rule)
{
    switch (operation) {
    case PLG_UNION:
        *rule = RegionRule::UNION;
        return true;
    case PLG_INTERSECTION:
        *rule = RegionRule::INTERSECTION;
        return true;
    case PLG_EXCLUSIVE_OR:
        *rule = RegionRule::EXCLUSIVE_OR;
        return true;
    case PLG_A_MINUS_B:
        *rule = RegionRule::A_MINUS_B;
        return true;
    case PLG_B_MINUS_A:
        *rule = RegionRule::B_MINUS_A;
        return true;
    default:
        return false;
    }
}

// The way of the Boolean operations on this thread.
thread_local BooleanWay tWay = BooleanWay::AUTOMATIC;

// The region sweep visits every edge its line cuts at each vertex height;
// snap rounding follows only the neighbours of each change, but at a cost
// of its own several times a region sweep's visit. Where the line cuts
// more edges than this many times the edges' count and its logarithm
// (long edges across many others, as in stars of 10^5 spikes), snap
// rounding takes the operation.
constexpr double kSweepCutsPerEdgeLog = 256;

bool SweepPays(const SweepCost &cost)
{
    if (cost.edges == 0)
        return true;
    const double logEdges = std::log2(double(cost.edges) + 2);
    return double(cost.cuts) <= kSweepCutsPerEdgeLog * logEdges * double(cost.edges);
}

// The region of the rings, rounded, each ring handed to take; false when
// the graphs are to take them (then take was never called). The region
// sweep goes first where its line cuts few enough edges; its rounding
// traces the faces of its boundary, which on rings that cross themselves
// in fine tangles can leave edges across one another or along one
// another. Its traced rings go on to have their holes bridged only once a
// sweep over their edges has found them meeting only at their ends (the
// bridges, exact, keep that); where they do not, where the
// region sweep lost its order, or where it declined (its line would cut
// too many edges), snap rounding of the whole linework takes the
// operation. The graphs take only coordinates beyond snap rounding's
// exact range.
bool SweptRings(std::span<const SweepRing> rings, RegionRule rule, const RingTaker &take)
{
    if (tWay == BooleanWay::GRAPHS)
        return false;
    EngineStatus("Performing Boolean Operation");
    if (tWay == BooleanWay::AUTOMATIC) {
        KeptArena arena;
        std::pmr::vector<ResultSegment> boundary(arena.Memory());
        const SweepOutcome outcome = SweepRegionBoundary(rings, rule, SweepPays, &boundary);
        if (outcome == SweepOutcome::DONE) {
            const RingsCheck simple = [&](std::span<const GridPoint> points, std::span<const size_t> sizes,
                                          std::span<const uint32_t> asked, std::span<PointCeiling> ceilings) {
                return RoundedRingsAreSimple(points, sizes, arena.Memory(), asked, ceilings, true);
            };
            if (RoundResultSegments(boundary, take, simple))
                return true;
        }
    }
    return SnapRoundRegion(rings, rule, take) == SweepOutcome::DONE;
}

// The rings without spikes, their points one after another in points;
// rings left with fewer than three points take no part.
void CleanRings(std::span<const EntryRing> rings, std::pmr::vector<LPoint> *points,
                std::pmr::vector<SweepRing> *cleaned)
{
    size_t total = 0;
    for (const EntryRing &ring : rings)
        total += size_t(ring.count);
    // (The spans below point into points: it is sized once.)
    points->reserve(total);
    std::vector<PlgList> kept;
    for (const EntryRing &ring : rings) {
        WithoutSpikes(ring.points, ring.count, &kept);
        if (kept.size() < 3)
            continue;
        const size_t first = points->size();
        for (const PlgList &p : kept)
            points->emplace_back(p.x, p.y);
        cleaned->push_back({std::span<const LPoint>(points->data() + first, kept.size()), ring.group});
    }
}

// The correction and ring making take each ring's own region by the sweep
// and build their bands around its outlines; a ring the sweep cannot take
// (a coordinate beyond its range, reachable only with a correction
// distance far beyond the map's range) ends the operation with the
// engine's error.
[[noreturn]] void BeyondTheSweep() { EngineError("beyond the range of the region sweep", "Correction"); }

// The grid of a ring's own region, in parts of a map unit: a 1024th, and
// coarser only where the ring (measured from the origin it is swept
// around) reaches so far that it would leave the sweep's range. A face of
// the ring thinner than the grid vanishes from its outlines, and with it
// the whole disc the correction would grow around it: the grid is kept far
// below the map's unit.
double OutlineScale(std::span<const LPoint> ring, const LPoint &origin)
{
    double extent = 0;
    for (const LPoint &p : ring)
        extent = std::max({extent, std::fabs(p.GetX() - origin.GetX()), std::fabs(p.GetY() - origin.GetY())});
    double scale = 1024;
    while (scale > 1 && extent * scale > 0x1p32)
        scale /= 2;
    return scale;
}

// The whole point nearest the middle of the ring's box: the ring is swept
// around it, so that the grid depends on the ring's size and not on where
// it lies in the plane (a small ring near the plane's edge gets the same
// fine grid as one near zero).
LPoint OutlineOrigin(std::span<const LPoint> ring)
{
    double lowX = ring.front().GetX(), highX = lowX, lowY = ring.front().GetY(), highY = lowY;
    for (const LPoint &p : ring) {
        lowX = std::min(lowX, p.GetX());
        highX = std::max(highX, p.GetX());
        lowY = std::min(lowY, p.GetY());
        highY = std::max(highY, p.GetY());
    }
    return LPoint(std::floor(lowX / 2 + highX / 2), std::floor(lowY / 2 + highY / 2));
}

// The outlines of the ring's own region (the union of the ring alone, by
// the winding rule), in map units: outer rings clockwise, holes counter-
// clockwise, without bridges.
std::vector<std::vector<LPoint>> OwnOutlines(std::span<const LPoint> ring)
{
    EngineStatus("Extract simple graphs");
    const LPoint origin = OutlineOrigin(ring);
    const double scale = OutlineScale(ring, origin);
    std::vector<LPoint> scaled;
    scaled.reserve(ring.size());
    for (const LPoint &p : ring)
        scaled.emplace_back((p.GetX() - origin.GetX()) * scale, (p.GetY() - origin.GetY()) * scale);
    const SweepRing own[] = {{scaled, 0}};
    std::vector<GridRing> region;
    if (!SweptRings(own, RegionRule::UNION,
                    [&](std::span<const GridPoint> r) { region.emplace_back(r.begin(), r.end()); }))
        BeyondTheSweep();
    std::vector<std::vector<LPoint>> outlines;
    for (const GridRing &outline : OutlineRings(region)) {
        std::vector<LPoint> &points = outlines.emplace_back();
        points.reserve(outline.size());
        for (const GridPoint &p : outline)
            points.emplace_back(double(p.x) / scale + origin.GetX(), double(p.y) / scale + origin.GetY());
    }
    return outlines;
}

// The band pieces around the outlines, in map units, every node kept.
std::vector<std::vector<LPoint>> BandPieces(const std::vector<std::vector<LPoint>> &outlines)
{
    std::vector<std::vector<LPoint>> pieces;
    BuildBandPieces(outlines, [&](GraphList *graphs) {
        ResultRings rings;
        ConvertGraphsToRings(graphs, &rings);
        for (const auto &ring : rings)
            pieces.emplace_back(ring.begin(), ring.end());
    });
    return pieces;
}

// The correction of every ring by correctionDistance, all united: each
// ring's own region is taken by the sweep, the ring construction builds
// band pieces around its outlines, and the sweep unites the ring as it was
// (group A) with the pieces (group B), or takes them away from it when the
// distance is not above zero. Where several rings were corrected, a last
// sweep unites their results.
// The rings a sweep hands over, cut back to the map's 32-bit plane where
// they grew beyond it (each point held to the plane on its own, the part
// beyond an edge would pile up along it: repeated points, rings running
// along one another). False when the sweep could not take the rings.
bool WithinMapPlane(const std::function<bool(const RingTaker &)> &sweep, const RingTaker &take)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    std::vector<GridRing> rings;
    bool beyond = false;
    const bool swept = sweep([&](std::span<const GridPoint> ring) {
        for (const GridPoint &p : ring)
            beyond |= p.x < kLow || p.x > kHigh || p.y < kLow || p.y > kHigh;
        rings.emplace_back(ring.begin(), ring.end());
    });
    if (!swept)
        return false;
    if (!beyond) {
        for (const GridRing &ring : rings)
            take(ring);
        return true;
    }
    std::vector<std::vector<LPoint>> points;
    for (const GridRing &ring : rings) {
        std::vector<LPoint> &ringPoints = points.emplace_back();
        for (const GridPoint &p : ring)
            ringPoints.emplace_back(double(p.x), double(p.y));
    }
    const double low = double(kLow), high = double(kHigh);
    const LPoint plane[] = {{low, low}, {low, high}, {high, high}, {high, low}};
    std::vector<SweepRing> both;
    for (const std::vector<LPoint> &ring : points)
        both.push_back({ring, 0});
    both.push_back({plane, 1});
    return SweptRings(both, RegionRule::INTERSECTION, take);
}

PlgOpResult *SweptCorrection(std::span<const SweepRing> rings, std::pmr::memory_resource *memory,
                             size_t total)
{
    const RegionRule rule =
        GetEngineParameters().correctionDistance > 0 ? RegionRule::UNION : RegionRule::A_MINUS_B;
    // Each ring's corrected region, as the sweep hands it over: rings
    // clockwise, holes bridged, so that their winding counts add up to the
    // region and nothing more.
    std::vector<std::vector<LPoint>> corrected;
    for (const SweepRing &ring : rings) {
        const std::vector<std::vector<LPoint>> pieces = BandPieces(OwnOutlines(ring.points));
        std::vector<SweepRing> both = {{ring.points, 0}};
        for (const std::vector<LPoint> &piece : pieces)
            if (piece.size() >= 3)
                both.push_back({piece, 1});
        EngineStatus("Add/Substract rings");
        if (rings.size() == 1) {
            PlgOpResult *result = RoundedResult(memory, total, [&](const RingTaker &take) {
                return WithinMapPlane([&](const RingTaker &gather) { return SweptRings(both, rule, gather); },
                                      take);
            });
            if (!result)
                BeyondTheSweep();
            return result;
        }
        if (!SweptRings(both, rule, [&](std::span<const GridPoint> r) {
                std::vector<LPoint> &points = corrected.emplace_back();
                for (const GridPoint &p : r)
                    points.emplace_back(double(p.x), double(p.y));
            }))
            BeyondTheSweep();
    }
    std::vector<SweepRing> all;
    for (const std::vector<LPoint> &ring : corrected)
        all.push_back({ring, 0});
    PlgOpResult *result = RoundedResult(memory, total, [&](const RingTaker &take) {
        return WithinMapPlane(
            [&](const RingTaker &gather) { return SweptRings(all, RegionRule::UNION, gather); }, take);
    });
    if (!result)
        BeyondTheSweep();
    return result;
}

// Ring making: the band pieces around the outlines of every ring's own
// region, appended to pieces in internal order (they may overlap one
// another). The rings are taken last to first, as the graphs took them.
void MakeRingPieces(std::span<const SweepRing> rings, EnginePolygonList *pieces)
{
    for (auto ring = rings.rbegin(); ring != rings.rend(); ++ring)
        BuildBandPieces(OwnOutlines(ring->points),
                        [&](GraphList *graphs) { ConvertGraphsToPolygons(graphs, pieces); });
}

// Ring making on the entry's rings: the pieces each rounded on its own.
PlgOpResult *SweptMakeRing(std::span<const EntryRing> rings)
{
    const KeptBlocksOperation keptBlocks;
    std::pmr::vector<LPoint> points;
    std::pmr::vector<SweepRing> cleaned;
    CleanRings(rings, &points, &cleaned);
    EnginePolygonList list;
    MakeRingPieces(cleaned, &list);
    return BuildResult(&list, Rounding::FILTERED);
}

// A region operation on the rings, each cleaned of spikes: a Boolean
// operation by the sweep where it pays, else (and for the correction)
// straight to graphs without a working list. Rings left with fewer than
// three points take no part.
PlgOpResult *RegionResult(std::span<const EntryRing> rings, int operation)
{
    // The cleaned rings one after another, in blocks the thread keeps
    // (fresh heap pages cost a fault each); the kept blocks learn which of
    // them this operation uses.
    const KeptBlocksOperation keptBlocks;
    size_t total = 0;
    for (const EntryRing &ring : rings)
        total += size_t(ring.count);
    KeptArena arena(total <= kKeptBlockBytes / 64);
    std::pmr::vector<LPoint> points(arena.Memory());
    std::pmr::vector<SweepRing> cleaned(arena.Memory());
    CleanRings(rings, &points, &cleaned);
    if (operation == PLG_CORRECTION && tWay != BooleanWay::GRAPHS)
        return SweptCorrection(cleaned, arena.Memory(), total);
    RegionRule rule;
    if (SweepRule(operation, &rule))
        if (PlgOpResult *swept = RoundedResult(arena.Memory(), total, [&](const RingTaker &take) {
                return SweptRings(cleaned, rule, take);
            }))
            return swept;
    ResultRings result(arena.Memory());
    auto makeGraphs = [&](GraphList *graphs) {
        for (const SweepRing &ring : cleaned) {
            auto graph = std::make_unique<Graph>();
            BuildGraphFromRing(ring.points, graph.get());
            graph->SetGroup(ring.group);
            graphs->insbegin(graph.release());
        }
    };
    if (RunEngineOperationToRings(makeGraphs, InternalCode(operation), &result))
        return ValidResult(result);
    return EmptyResult();
}

// The operation's result over the gathered rings: a region operation
// straight from graphs, the others through the working list.
PlgOpResult *ResultOf(std::span<const EntryRing> rings, int operation)
{
    if (RoundingFor(operation) == Rounding::VALID)
        return RegionResult(rings, operation);
    if (operation == PLG_MAKE_RING && tWay != BooleanWay::GRAPHS)
        return SweptMakeRing(rings);
    EnginePolygonList list;
    const bool isOperation = IsOperation(operation);
    for (const EntryRing &ring : rings)
        AppendRing(&list, ring.points, ring.count, ring.group, isOperation);
    return OperationResult(&list, operation);
}

// Runs the operation under fresh handlers and answers how it ended; an
// engine error leaves nothing behind (parameters, lists and handlers are
// restored or freed on the way out).
template <class Work>
PlgOpStatus Guarded(Work work)
{
    try {
        EngineHandlerScope handlers;
        const bool ok = work();
        if (!ok)
            return PLG_OP_BAD_INPUT;
        return PartialResultNoted() ? PLG_OP_PARTIAL : PLG_OP_OK;
    } catch (const GDS_Error &) {
        return PLG_OP_FAILED;
    } catch (const std::bad_alloc &) {
        return PLG_OP_FAILED;
    }
}

void DropShortRings(EnginePolygonList *list)
{
    DL_Iter<EnginePolygon *> iter(list);
    iter.tohead();
    while (!iter.hitroot()) {
        EnginePolygon *ring = iter.item();
        if (ring->points.count() < 3) {
            iter.remove();
            delete ring;
        } else {
            iter++;
        }
    }
}

// The list's rings for the sweep, without repeated points: their points
// in points, the rings of three points or more in swept.
void SweepRingsOf(EnginePolygonList *list, std::vector<std::vector<LPoint>> *points,
                  std::vector<SweepRing> *swept)
{
    std::vector<int> groups;
    for (DL_Iter<EnginePolygon *> iter(list); iter.iterate();) {
        std::vector<LPoint> &ring = points->emplace_back();
        DL_Iter<LPoint *> at(&iter.item()->points);
        while (at.iterate()) {
            const LPoint &p = *at.item();
            if (ring.empty() || p.GetX() != ring.back().GetX() || p.GetY() != ring.back().GetY())
                ring.push_back(p);
        }
        while (ring.size() > 1 && ring.back().GetX() == ring[0].GetX() &&
               ring.back().GetY() == ring[0].GetY())
            ring.pop_back();
        groups.push_back(iter.item()->group);
    }
    for (size_t i = 0; i < points->size(); i++)
        if ((*points)[i].size() >= 3)
            swept->push_back({(*points)[i], groups[i]});
}

// The list's rings replaced by those of result, which it deletes.
void TakeResult(EnginePolygonList *list, PlgOpResult *result)
{
    list->DeleteAll();
    for (int32_t i = 0; i < result->numPolygons; i++) {
        auto polygon = std::make_unique<EnginePolygon>();
        const PlgListWithNumPoints &ring = result->polygons[i];
        for (int32_t k = 0; k < ring.numPoints; k++) {
            const PlgList &p = result->points[ring.firstPoint + k];
            polygon->points.insend(new LPoint(double(p.x), double(p.y)));
        }
        list->insend(polygon.release());
    }
    DeletePlgOpResult(result);
}

// An operation on the list's rings by the sweep (a Boolean one, the
// correction or ring making), the list then holding the result's rings;
// false when the sweep did not take it.
bool SweptList(EnginePolygonList *list, int operation)
{
    RegionRule rule;
    const bool boolean = SweepRule(operation, &rule);
    if (!boolean &&
        (tWay == BooleanWay::GRAPHS || (operation != PLG_CORRECTION && operation != PLG_MAKE_RING)))
        return false;
    std::vector<std::vector<LPoint>> points;
    std::vector<SweepRing> swept;
    // (The iterators let go of the list before it is emptied.)
    SweepRingsOf(list, &points, &swept);
    // The list keeps its rings until the sweep has taken the operation.
    if (operation == PLG_CORRECTION) {
        KeptArena arena;
        TakeResult(list, SweptCorrection(swept, arena.Memory(), 0));
        return true;
    }
    if (operation == PLG_MAKE_RING) {
        EnginePolygonList pieces;
        MakeRingPieces(swept, &pieces);
        list->DeleteAll();
        while (!pieces.empty())
            list->insend(pieces.removehead());
        return true;
    }
    std::vector<std::unique_ptr<EnginePolygon>> result;
    if (!SweptRings(swept, rule, [&](std::span<const GridPoint> ring) {
            EnginePolygon &polygon = *result.emplace_back(std::make_unique<EnginePolygon>());
            for (const GridPoint &p : ring)
                polygon.points.insend(new LPoint(double(p.x), double(p.y)));
        }))
        return false;
    list->DeleteAll();
    for (std::unique_ptr<EnginePolygon> &polygon : result)
        list->insend(polygon.release());
    return true;
}

PlgOpResult *Finish(PlgOpStatus outcome, PlgOpResult *result, PlgOpStatus *status)
{
    if (status)
        *status = outcome;
    if (outcome == PLG_OP_FAILED || outcome == PLG_OP_BAD_INPUT) {
        DeletePlgOpResult(result);
        return EmptyResult();
    }
    return result ? result : EmptyResult();
}

} // namespace

BooleanWayScope::BooleanWayScope(BooleanWay way) : _saved(tWay) { tWay = way; }

BooleanWayScope::~BooleanWayScope() { tWay = _saved; }

PlgOpResult *main_polygon_logical(const PlgOpResult *setA, const PlgOpResult *setB, int operation,
                                  PlgOpStatus *status)
{
    PlgOpResult *result = nullptr;
    const PlgOpStatus outcome = Guarded([&] {
        std::vector<EntryRing> rings;
        if (!GatherSet(setA, 0, &rings) || !GatherSet(setB, 1, &rings))
            return false;
        result = ResultOf(rings, operation);
        return true;
    });
    return Finish(outcome, result, status);
}

PlgOpResult *main_polygon_logical(const PlgList *ringA, int32_t countA, const PlgList *ringB, int32_t countB,
                                  int operation, PlgOpStatus *status)
{
    PlgOpResult *result = nullptr;
    const PlgOpStatus outcome = Guarded([&] {
        if ((countA > 0 && !ringA) || (countB > 0 && !ringB))
            return false;
        const EntryRing rings[] = {{ringA, std::max(countA, 0), 0}, {ringB, std::max(countB, 0), 1}};
        result = ResultOf(rings, operation);
        return true;
    });
    return Finish(outcome, result, status);
}

PlgOpStatus RunPolygonListOperation(EnginePolygonList *list, int operation)
{
    const PlgOpStatus outcome = Guarded([&] {
        if (IsOperation(operation)) {
            DropShortRings(list);
            if (!SweptList(list, operation))
                RunEngineOperation(list, InternalCode(operation));
        }
        return true;
    });
    if (outcome != PLG_OP_OK && outcome != PLG_OP_PARTIAL)
        list->DeleteAll();
    return outcome;
}

PlgOpResult *PlgOpResultFromPolygonList(EnginePolygonList *list)
{
    return BuildResult(list, Rounding::VALID);
}

namespace {

void AppendDoubles(EnginePolygonList *list, const LPoint *points, int32_t count, int group)
{
    auto ring = std::make_unique<EnginePolygon>();
    ring->group = group;
    for (int32_t i = 0; i < count; i++)
        ring->points.insend(new LPoint(points[i]));
    list->insend(ring.release());
}

} // namespace

void AppendGroupAPolygon(EnginePolygonList *list, const LPoint *points, int32_t count)
{
    AppendDoubles(list, points, count, 0);
}

void AppendGroupBPolygon(EnginePolygonList *list, const LPoint *points, int32_t count)
{
    AppendDoubles(list, points, count, 1);
}
