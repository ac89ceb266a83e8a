/*
 * Turns polygons and polylines into chains of linked edges that can be offset, freed of loops and
 * read back as points. OffsetChain moves a chain's edges and joins neighbours again where their
 * lines meet; the loop removers drop the edges between two that cross, and GetPoly joins once more
 * and gives the points. The list owns the edges while links and chain starts only point at them,
 * so links are mended before an edge is freed. Crossing tests rely on bounds that follow every
 * change of an edge's ends.
 */
#include "editor/shell/geometry/edges.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

using geometry::RoundCoord;
using geometry::Wide;

TEdge::TEdge(const TPoint &a, const TPoint &b) : TLine(a, b) { UpdateBounds(); }

void TEdge::UpdateBounds()
{
    Min = {std::min(A.x, B.x), std::min(A.y, B.y)};
    Max = {std::max(A.x, B.x), std::max(A.y, B.y)};
}

// A zero-length edge counts as steep too, which gives Offset a fixed direction for it; otherwise
// the height must exceed 1e9 times the width.
bool TEdge::IsSteep() const
{
    const double dx = std::fabs(double(int64_t(B.x) - A.x)), dy = std::fabs(double(int64_t(B.y) - A.y));
    return (dx == 0 && dy == 0) || dx * 1e9 < dy;
}

// The sign of a cross product: with y upwards, 1 is left of the way from A to B, -1 right, 0 on
// the line. Products of two coordinate differences can pass 64 bits, hence Wide.
int TEdge::Side(const TPoint &point) const
{
    const Wide c = Wide(int64_t(B.x) - A.x) * (int64_t(point.y) - A.y) -
                   Wide(int64_t(point.x) - A.x) * (int64_t(B.y) - A.y);
    return c == 0 ? 0 : c > 0 ? 1 : -1;
}

// Meets the full lines, also beyond the edges' ends, which JoinNext needs to close gaps; parallel
// lines give none. t is the share of the way from A to B: (0,0)-(10,0) with (4,-5)-(4,5) has h =
// 100, n = 40, t = 0.4 and meets at (4,0).
std::optional<TPoint> TEdge::Intersection(const TEdge &other) const
{
    const TPoint &a1 = A, &a2 = B, &b1 = other.A, &b2 = other.B;
    const Wide h = Wide(int64_t(a2.x) - a1.x) * (int64_t(b2.y) - b1.y) -
                   Wide(int64_t(a2.y) - a1.y) * (int64_t(b2.x) - b1.x);
    if (h == 0)
        return std::nullopt;
    const Wide n = Wide(int64_t(a1.y) - b1.y) * (int64_t(b2.x) - b1.x) -
                   Wide(int64_t(a1.x) - b1.x) * (int64_t(b2.y) - b1.y);
    const long double t = static_cast<long double>(n) / static_cast<long double>(h);
    return TPoint(RoundCoord(double(a1.x + t * (static_cast<long double>(a2.x) - a1.x))),
                  RoundCoord(double(a1.y + t * (static_cast<long double>(a2.y) - a1.y))));
}

bool TEdge::Crosses(const TEdge &other) const
{
    if (Min.x > other.Max.x || other.Min.x > Max.x || Min.y > other.Max.y || other.Min.y > Max.y)
        return false;
    // An end on the other edge's line has side 0, which differs from 1 and -1, so edges that
    // merely touch can count as crossing; collinear ones that overlap do not.
    return Side(other.A) != Side(other.B) && other.Side(A) != other.Side(B);
}

bool TEdge::SharesEndpoint(const TEdge &other) const
{
    return A == other.A || A == other.B || B == other.A || B == other.B;
}

void TEdge::SetStart(const TPoint &point)
{
    A = point;
    UpdateBounds();
}

void TEdge::SetEnd(const TPoint &point)
{
    B = point;
    UpdateBounds();
}

double TEdge::Angle() const
{
    const int64_t dx = int64_t(B.x) - A.x, dy = int64_t(B.y) - A.y;
    if (dx == 0)
        return B.y > A.y ? M_PI / 2 : -M_PI / 2;
    return std::atan2(double(dy), double(dx));
}

void TEdge::JoinNext()
{
    if (!Next || Next->A == B)
        return;
    // The meeting point may lie beyond either end, so the edges can grow as well as shrink;
    // parallel lines leave the gap.
    if (const std::optional<TPoint> crossing = Intersection(*Next)) {
        SetEnd(*crossing);
        Next->SetStart(*crossing);
    }
}

void TEdge::Offset(double d)
{
    geometry::RequireFinite(d, "offset");
    double theta;
    if (IsSteep())
        theta = B.y < A.y ? M_PI / 2 + M_PI : M_PI / 2;
    else
        theta = std::atan2(double(int64_t(B.y) - A.y), double(int64_t(B.x) - A.x));
    // Both ends get the same rounded shift, to the right of the edge's direction for a positive d
    // with y upwards: (0,0)-(10,0) with d = 2 becomes (0,-2)-(10,-2).
    const double mx = std::nearbyint(d * std::sin(theta)), my = -std::nearbyint(d * std::cos(theta));
    const TPoint a(RoundCoord(A.x + mx), RoundCoord(A.y + my));
    const TPoint b(RoundCoord(B.x + mx), RoundCoord(B.y + my));
    A = a;
    B = b;
    UpdateBounds();
}

TEdge *TEdges::AddEdge(const TPoint &a, const TPoint &b, int chain)
{
    edges_.push_back(std::make_unique<TEdge>(a, b));
    edges_.back()->Chain = chain;
    return edges_.back().get();
}

void TEdges::AddPoly(const TPoly &poly)
{
    const int chain = ChainCount();
    const std::vector<TPoint> &p = poly.Points.Items();
    TEdge *first = nullptr, *last = nullptr;
    auto link = [&](const TPoint &a, const TPoint &b) {
        TEdge *edge = AddEdge(a, b, chain);
        if (last) {
            last->Next = edge;
            edge->Prev = last;
        } else {
            first = edge;
        }
        last = edge;
    };
    for (size_t i = 1; i < p.size(); i++)
        link(p[i - 1], p[i]);
    if (poly.Closed && p.size() > 1) {
        link(p.back(), p.front());
        last->Next = first;
        first->Prev = last;
    }
    // A poly of fewer than two points stores a null start, so it still takes a chain number.
    chains_.push_back(first);
}

std::vector<TEdge *> TEdges::ChainEdges(int i) const
{
    std::vector<TEdge *> chain;
    TEdge *first = ChainStart(i);
    for (TEdge *e = first; e && chain.size() < edges_.size(); e = e->Next) {
        chain.push_back(e);
        if (e->Next == first)
            break;
    }
    return chain;
}

bool TEdges::IsRing(int i) const
{
    const std::vector<TEdge *> chain = ChainEdges(i);
    return !chain.empty() && chain.back()->Next == chain.front();
}

void TEdges::JoinChain(int i)
{
    for (TEdge *e : ChainEdges(i))
        e->JoinNext();
}

TPoly TEdges::GetPoly(int i)
{
    JoinChain(i);
    const std::vector<TEdge *> chain = ChainEdges(i);
    const bool ring = !chain.empty() && chain.back()->Next == chain.front();
    TPoly poly(ring);
    if (chain.empty())
        return poly;
    poly.AddPoint(chain.front()->Start());
    // A ring's last end is its first start and is left out: four edges in a ring give four points,
    // as do three in an open chain.
    for (size_t k = 0; k + (ring ? 1 : 0) < chain.size(); k++)
        poly.AddPoint(chain[k]->End());
    return poly;
}

void TEdges::OffsetChain(int i, double d)
{
    geometry::RequireFinite(d, "offset");
    // All edges move before any is joined, or a moved edge would be joined to a neighbour still in
    // its old place.
    for (TEdge *e : ChainEdges(i))
        e->Offset(d);
    JoinChain(i);
}

// Tests each edge against the later ones in chain order. When edge 1 crosses edge 4, edges 2 and 3
// are dropped, 1 is linked to 4 and both are cut at the crossing; the shortened edge 1 is then
// tested from 5 on. The walk stops at the chain's first edge, which is thus never dropped and
// stays a valid start.
void TEdges::RemoveLoopsByPairs(int i)
{
    TEdge *first = ChainStart(i);
    if (!first)
        return;
    std::unordered_set<TEdge *> removed;
    TEdge *e = first;
    for (size_t guard = 0; e && guard < edges_.size(); guard++) {
        TEdge *f = e->Next && e->Next != first ? e->Next->Next : nullptr;
        // The edge before e in a ring shares its start and is no loop.
        while (f && f != first && f != e && f != e->Prev) {
            if (!e->Crosses(*f)) {
                f = f->Next;
                continue;
            }
            for (TEdge *g = e->Next; g != f; g = g->Next)
                removed.insert(g);
            e->Next = f;
            f->Prev = e;
            e->JoinNext();
            f = f->Next;
        }
        e = e->Next;
        if (e == first)
            break;
    }
    EraseEdges(removed);
}

namespace {

// The edges of a chain in cells of a square grid over their bounding
// boxes; an edge's cells are those its box covers when it was added (an
// edge that grows is added again). Very long edges go to a list every
// query sees.
class TEdgeGrid {
public:
    // Needs at least one edge, as the extents start out inverted. The longer side gets about as
    // many cells as the square root of the edge count: 100 edges over 1000 units give a size of
    // 1000 / 10 + 1 = 101.
    TEdgeGrid(const std::vector<TEdge *> &edges)
    {
        int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
        for (const TEdge *e : edges) {
            minX = std::min<int64_t>(minX, e->Min.x);
            minY = std::min<int64_t>(minY, e->Min.y);
            maxX = std::max<int64_t>(maxX, e->Max.x);
            maxY = std::max<int64_t>(maxY, e->Max.y);
        }
        originX_ = minX;
        originY_ = minY;
        const double side = std::max<double>(double(maxX - minX), double(maxY - minY));
        const double cells = std::max(1.0, std::sqrt(double(edges.size())));
        size_ = std::max<int64_t>(1, int64_t(std::ceil(side / cells)) + 1);
        for (TEdge *e : edges)
            Add(e);
    }
    void Add(TEdge *e)
    {
        const int64_t x0 = Cell(e->Min.x, originX_), x1 = Cell(e->Max.x, originX_);
        const int64_t y0 = Cell(e->Min.y, originY_), y1 = Cell(e->Max.y, originY_);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
            long_.push_back(e);
            return;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                cells_[Key(x, y)].push_back(e);
    }
    // Calls visit for every edge kept in a cell the box covers (an edge
    // may come more than once).
    template <class Visit>
    void Query(const TEdge &e, Visit visit) const
    {
        for (TEdge *f : long_)
            visit(f);
        const int64_t x0 = Cell(e.Min.x, originX_), x1 = Cell(e.Max.x, originX_);
        const int64_t y0 = Cell(e.Min.y, originY_), y1 = Cell(e.Max.y, originY_);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
            for (const auto &[key, list] : cells_)
                for (TEdge *f : list)
                    visit(f);
            return;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                if (const auto it = cells_.find(Key(x, y)); it != cells_.end())
                    for (TEdge *f : it->second)
                        visit(f);
    }

private:
    static constexpr int64_t kMaxCells = 64;
    int64_t Cell(int64_t v, int64_t origin) const
    {
        // Rounds down on both sides of the origin, since joining can move an edge past the first
        // bounds: with size 10, -1 and -10 fall in cell -1, -11 in cell -2.
        const int64_t d = v - origin;
        return d >= 0 ? d / size_ : -((-d + size_ - 1) / size_);
    }
    static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }

    int64_t originX_ = 0, originY_ = 0, size_ = 1;
    std::unordered_map<uint64_t, std::vector<TEdge *>> cells_;
    std::vector<TEdge *> long_;
};

} // namespace

// Cuts loops as RemoveLoopsByPairs does, but takes its candidates from the grid. Edges that cross
// have overlapping boxes, so they share a cell or are on the long list, and the lowest place among
// them is the crossing a walk would reach first.
void TEdges::RemoveLoops(int i)
{
    TEdge *first = ChainStart(i);
    if (!first)
        return;
    const std::vector<TEdge *> chain = ChainEdges(i);
    const bool ring = IsRing(i);
    // Each edge's place in the chain; cuts only take edges out, so the
    // places of those left keep the chain's order.
    std::unordered_map<const TEdge *, size_t> place;
    for (size_t k = 0; k < chain.size(); ++k)
        place[chain[k]] = k;
    TEdgeGrid grid(chain);
    std::unordered_set<TEdge *> removed;
    TEdge *e = first;
    for (size_t guard = 0; e && guard < edges_.size(); guard++) {
        const size_t at = place[e];
        // The edge before the first one of a ring shares its start.
        const size_t skip = ring && e == first ? chain.size() - 1 : SIZE_MAX;
        // The next edge touches this one's end and could count as crossing, so the search starts
        // two places on.
        size_t from = at + 2;
        for (;;) {
            TEdge *best = nullptr;
            size_t bestAt = SIZE_MAX;
            grid.Query(*e, [&](TEdge *f) {
                const size_t k = place[f];
                // The grid still holds edges already cut out and can give one twice. Their
                // pointers stay valid because nothing is freed before EraseEdges at the end.
                if (k < from || k >= bestAt || k == skip || removed.count(f) || !e->Crosses(*f))
                    return;
                best = f;
                bestAt = k;
            });
            if (!best)
                break;
            for (TEdge *g = e->Next; g != best; g = g->Next)
                removed.insert(g);
            e->Next = best;
            best->Prev = e;
            e->JoinNext();
            // The join can stretch either edge into new cells; old entries may stay, as Crosses
            // looks at the present ends.
            grid.Add(e);
            grid.Add(best);
            from = bestAt + 1;
        }
        e = e->Next;
        if (e == first)
            break;
    }
    EraseEdges(removed);
}

void TEdges::EraseEdges(const std::unordered_set<TEdge *> &removed)
{
    if (!removed.empty())
        edges_.erase(
            std::remove_if(edges_.begin(), edges_.end(),
                           [&](const std::unique_ptr<TEdge> &edge) { return removed.count(edge.get()); }),
            edges_.end());
}

// The old edge keeps the first part, so a chain starting with it keeps its start: (0,0)-(10,0)
// split at (4,0) becomes (0,0)-(4,0), followed by a new (4,0)-(10,0). A point at either end
// changes nothing and gives null, which avoids a zero-length edge.
TEdge *TEdges::SplitAt(TEdge *edge, const TPoint &point)
{
    if (point == edge->Start() || point == edge->End())
        return nullptr;
    TEdge *added = AddEdge(point, edge->End(), edge->Chain);
    added->Next = edge->Next;
    added->Prev = edge;
    if (edge->Next)
        edge->Next->Prev = added;
    edge->Next = added;
    edge->SetEnd(point);
    return added;
}

void TEdges::Clear()
{
    edges_.clear();
    chains_.clear();
}
