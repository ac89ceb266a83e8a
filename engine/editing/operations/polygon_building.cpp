#include "engine/editing/operations/polygon_building.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/polygon/polygon_logical.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

uint64_t KeyOf(MAP_COORDPT p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); }

CVector2D VectorOf(MAP_COORDPT p)
{
    CVector2D v;
    v.SetFromPoint(p);
    return v;
}

// The angle at b from segment a-b to segment b-c.
double TurnAt(MAP_COORDPT a, MAP_COORDPT b, MAP_COORDPT c)
{
    const CVector2D vb = VectorOf(b);
    return vb.Subtract(VectorOf(a)).AngleTo(VectorOf(c).Subtract(vb));
}

double InnerTurning(const std::vector<MAP_COORDPT> &p)
{
    double sum = 0.0;
    for (size_t i = 1; i + 1 < p.size(); ++i)
        sum += TurnAt(p[i - 1], p[i], p[i + 1]);
    return sum;
}

// The angle from X's last segment to Y's first one.
double JoinAngle(const CPolylineObj &x, const CPolylineObj &y)
{
    const size_t n = x.points.size();
    return TurnAt(x.points[n - 2], x.points[n - 1], y.points[1]);
}

uint64_t HashPoints(const std::vector<MAP_COORDPT> &p, bool reversed)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < p.size(); ++i) {
        h ^= KeyOf(p[reversed ? p.size() - 1 - i : i]);
        h *= 1099511628211ull;
    }
    return h;
}

struct Bounds {
    int32_t x1, y1, x2, y2;
    bool inside(const Bounds &o) const { return x1 >= o.x1 && y1 >= o.y1 && x2 <= o.x2 && y2 <= o.y2; }
};

Bounds BoundsOf(const std::vector<MAP_COORDPT> &ring)
{
    Bounds b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const MAP_COORDPT &p : ring) {
        b.x1 = std::min(b.x1, p.x);
        b.y1 = std::min(b.y1, p.y);
        b.x2 = std::max(b.x2, p.x);
        b.y2 = std::max(b.y2, p.y);
    }
    return b;
}

std::vector<PlgList> AsPlgList(const std::vector<MAP_COORDPT> &ring)
{
    std::vector<PlgList> out(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        out[i].x = ring[i].x;
        out[i].y = ring[i].y;
    }
    return out;
}

// The faces accepted so far, and the test that refuses a new ring that
// overlaps one of them.
class FaceSet {
public:
    bool Overlaps(const std::vector<MAP_COORDPT> &ring)
    {
        const Bounds bounds = BoundsOf(ring);
        // Only faces whose rectangle lies inside the ring's can overlap it:
        // those with a left edge between the ring's left and right.
        vertices_.clear();
        PreparedRing prepared; // made at the first vertex asked about
        for (auto it = byLeft_.lower_bound(bounds.x1); it != byLeft_.end() && it->first <= bounds.x2; ++it) {
            const Face &face = faces_[it->second];
            if (!face.bounds.inside(bounds))
                continue;
            if (vertices_.empty())
                for (const MAP_COORDPT &p : ring)
                    vertices_.insert(KeyOf(p));
            bool outside = false;
            for (const MAP_COORDPT &v : face.ring) {
                if (vertices_.count(KeyOf(v)))
                    continue;
                if (prepared.Empty())
                    prepared = PreparedRing(ring.data(), uint32_t(ring.size()));
                if (prepared.Contains(v))
                    return true;
                outside = true;
            }
            if (outside)
                continue;
            // Every vertex is shared: only the area tells.
            const std::vector<PlgList> a = AsPlgList(ring), b = AsPlgList(face.ring);
            PlgOpResult *common = main_polygon_logical(a.data(), int32_t(a.size()), b.data(),
                                                       int32_t(b.size()), PLG_INTERSECTION);
            const bool overlap = common->numPolygons > 0;
            DeletePlgOpResult(common);
            if (overlap)
                return true;
        }
        return false;
    }
    void Add(const std::vector<MAP_COORDPT> &ring)
    {
        faces_.push_back({ring, BoundsOf(ring)});
        byLeft_.emplace(faces_.back().bounds.x1, faces_.size() - 1);
    }

private:
    struct Face {
        std::vector<MAP_COORDPT> ring;
        Bounds bounds;
    };
    std::vector<Face> faces_;
    std::multimap<int32_t, size_t> byLeft_;
    std::unordered_set<uint64_t> vertices_;
};

// A closing point equal to the first goes; fewer than three distinct points
// make no ring.
bool RingFromPath(std::vector<MAP_COORDPT> &ring)
{
    if (ring.size() > 1 && CoordPtEqual(ring.front(), ring.back()))
        ring.pop_back();
    std::unordered_set<uint64_t> distinct;
    for (const MAP_COORDPT &p : ring)
        distinct.insert(KeyOf(p));
    return distinct.size() >= 3;
}

// Adds an edge's segments to the ring at the end each touches. False, with
// the ring unchanged, when neither end of the edge meets the ring.
bool JoinEdgeOntoRing(std::deque<MAP_COORDPT> &ring, const std::vector<MAP_COORDPT> &edge)
{
    auto joinSegment = [&ring](MAP_COORDPT a, MAP_COORDPT b) {
        if (CoordPtEqual(a, ring.front()) || CoordPtEqual(b, ring.front()))
            ring.push_front(CoordPtEqual(a, ring.front()) ? b : a);
        else if (CoordPtEqual(a, ring.back()) || CoordPtEqual(b, ring.back()))
            ring.push_back(CoordPtEqual(a, ring.back()) ? b : a);
    };
    const MAP_COORDPT first = edge.front(), last = edge.back();
    if (CoordPtEqual(first, ring.back()) || CoordPtEqual(first, ring.front())) {
        for (size_t i = 0; i + 1 < edge.size(); ++i)
            joinSegment(edge[i], edge[i + 1]);
        return true;
    }
    if (CoordPtEqual(last, ring.back()) || CoordPtEqual(last, ring.front())) {
        for (size_t i = edge.size() - 1; i > 0; --i)
            joinSegment(edge[i], edge[i - 1]);
        return true;
    }
    return false;
}

// The path search from a start edge, with its shared abort flag, on an
// explicit stack. One tracer serves every start of a run: its node counts
// return to zero after each trace.
class RingTracer {
public:
    explicit RingTracer(CPolylineList &edges) : edges_(edges), touching_(edges.nodeCount(), 0) {}

    // True with the ring's points (closing point kept) and the edges used;
    // concatenated is false when an edge could not be joined on.
    bool Trace(int32_t start, std::vector<MAP_COORDPT> &ring, std::vector<int32_t> &used, bool &concatenated)
    {
        start_ = start;
        startNode_ = edges_[size_t(start)].firstNode;
        startInner_ = edges_[size_t(start)].innerTurning();
        abort_ = false;
        stack_.clear();
        pool_.clear();
        ring_.clear();
        concatenated = true;
        State state = Enter(start, 0.0, used);
        while (!stack_.empty()) {
            Frame &f = stack_.back();
            const int32_t x = f.edge;
            if (state == State::Success) {
                if (!JoinEdgeOntoRing(ring_, edges_[size_t(x)].points))
                    concatenated = false;
                ++edges_[size_t(x)].useCount;
                used.push_back(x);
                Pop();
                continue;
            }
            // The sharpest turn among the neighbours left: of equal angles
            // the first in the list.
            const CPolylineObj &from = edges_[size_t(x)];
            size_t best = 0;
            double bestAngle = 0.0;
            for (size_t i = f.begin; !abort_ && i < pool_.size(); ++i) {
                if (pool_[i] < 0)
                    continue;
                const double a = JoinAngle(from, edges_[size_t(pool_[i])]);
                if (best == 0 || a < bestAngle) {
                    bestAngle = a;
                    best = i + 1;
                }
            }
            if (best == 0) {
                Pop();
                state = State::Fail;
                continue;
            }
            const int32_t y = pool_[best - 1];
            pool_[best - 1] = -1;
            CPolylineObj &next = edges_[size_t(y)];
            if (from.lastNode == next.lastNode)
                next.Reverse();
            const double turning = f.turning + JoinAngle(from, next) + next.innerTurning();
            state = Enter(y, turning, used);
        }
        ring.assign(ring_.begin(), ring_.end());
        return state == State::Success;
    }

private:
    enum class State { Pending, Success, Fail };
    struct Frame {
        int32_t edge;
        double turning;
        size_t begin; // its neighbours: pool_[begin ..] (taken ones are -1)
    };

    // Edges that start at the start point do not count for the touching
    // test.
    bool Counts(const CPolylineObj &e) const { return e.firstNode != startNode_; }

    void Mark(int32_t x, int32_t step)
    {
        CPolylineObj &e = edges_[size_t(x)];
        e.pathCount += step;
        if (Counts(e)) {
            touching_[size_t(e.firstNode)] += step;
            touching_[size_t(e.lastNode)] += step;
        }
    }

    void Pop()
    {
        Mark(stack_.back().edge, -1);
        pool_.resize(stack_.back().begin);
        stack_.pop_back();
    }

    State Enter(int32_t x, double turning, std::vector<int32_t> &used)
    {
        if (abort_)
            return State::Fail;
        Mark(x, 1);
        CPolylineObj &e = edges_[size_t(x)];
        if (e.lastNode == startNode_) {
            // Back at the start: a clockwise ring (negative total turning)
            // or a single closed edge is a face; anything else stops the
            // whole search.
            const double total = turning + JoinAngle(e, edges_[size_t(start_)]) + startInner_;
            Mark(x, -1);
            if (total < 0.0 || x == start_) {
                ring_.assign(e.points.begin(), e.points.end());
                ++e.useCount;
                used.push_back(x);
                return State::Success;
            }
            abort_ = true;
            return State::Fail;
        }
        const size_t begin = pool_.size();
        for (int32_t y : edges_.EdgesAt(e.lastNode)) {
            CPolylineObj &candidate = edges_[size_t(y)];
            if (y == x || candidate.pathCount > 0 || candidate.useCount >= 2)
                continue;
            if (candidate.firstNode != e.lastNode)
                candidate.Reverse();
            if (touching_[size_t(candidate.lastNode)] > 0)
                continue;
            pool_.push_back(y);
        }
        stack_.push_back({x, turning, begin});
        return State::Pending;
    }

    CPolylineList &edges_;
    std::vector<int32_t> touching_;
    int32_t start_ = 0;
    int32_t startNode_ = 0;
    double startInner_ = 0.0;
    bool abort_ = false;
    std::vector<Frame> stack_;
    std::vector<int32_t> pool_;
    std::deque<MAP_COORDPT> ring_;
};

// One attempt from an edge: true when a face was accepted.
bool TryRing(CPolylineList &edges, RingTracer &tracer, int32_t start,
             const std::function<bool(const std::vector<MAP_COORDPT> &)> &accept, FailureReport *failure)
{
    std::vector<MAP_COORDPT> ring;
    std::vector<int32_t> used;
    bool concatenated = true;
    if (!tracer.Trace(start, ring, used, concatenated))
        return false;
    bool accepted = false;
    if (!concatenated) {
        PutIfAsked(failure, {"Could Not Concatenate edges !!!", std::nullopt, MB_OK});
    } else if (RingFromPath(ring))
        accepted = accept(ring);
    // A ring that is refused, or incomplete, gives its edges back.
    for (int32_t e : used) {
        CPolylineObj &edge = edges[size_t(e)];
        if (accepted)
            edge.usedAlong[edge.reversed ? 1 : 0] = true;
        else
            --edge.useCount;
    }
    return accepted;
}

// A point along a segment, for sorting the splits of a line.
struct Split {
    size_t segment;
    double along;
    MAP_COORDPT point;
};

int32_t RoundCoordinate(double v) { return int32_t(std::floor(v + 0.5)); }

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The meeting points of segment i of a and segment j of b, as splits of
// both lines.
void SplitsOfPair(const std::vector<MAP_COORDPT> &a, size_t i, const std::vector<MAP_COORDPT> &b, size_t j,
                  std::vector<Split> &onA, std::vector<Split> &onB)
{
    auto along = [](MAP_COORDPT p, MAP_COORDPT q, MAP_COORDPT at) {
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        const double len2 = dx * dx + dy * dy;
        return len2 > 0 ? ((double(at.x) - p.x) * dx + (double(at.y) - p.y) * dy) / len2 : 0.0;
    };
    const MAP_COORDPT p1 = a[i], p2 = a[i + 1];
    const MAP_COORDPT q1 = b[j], q2 = b[j + 1];
    const double rx = double(p2.x) - p1.x, ry = double(p2.y) - p1.y;
    const double sx = double(q2.x) - q1.x, sy = double(q2.y) - q1.y;
    const double qpx = double(q1.x) - p1.x, qpy = double(q1.y) - p1.y;
    const double d = Cross(rx, ry, sx, sy);
    if (d != 0.0) {
        const double t = Cross(qpx, qpy, sx, sy) / d;
        const double u = Cross(qpx, qpy, rx, ry) / d;
        if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
            return;
        const MAP_COORDPT at{RoundCoordinate(p1.x + t * rx), RoundCoordinate(p1.y + t * ry)};
        onA.push_back({i, t, at});
        onB.push_back({j, u, at});
        return;
    }
    if (Cross(qpx, qpy, rx, ry) != 0.0)
        return; // parallel, apart
    // Collinear: the ends of each that lie on the other (an end lies on its
    // own segment at exactly 0 or 1).
    for (MAP_COORDPT end : {q1, q2, p1, p2}) {
        const double t = along(p1, p2, end), u = along(q1, q2, end);
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) {
            onA.push_back({i, t, end});
            onB.push_back({j, u, end});
        }
    }
}

// Calls meet(i, j) for every segment i of a and j of b whose rectangles
// touch; with b null, for the pairs i < j of a's own segments. A sweep from
// left to right over the rectangles: a line of many thousand points, taken
// pair by pair, kept the window waiting for minutes.
template <class Meet>
void ForTouchingSegments(const std::vector<MAP_COORDPT> &a, const std::vector<MAP_COORDPT> *b, Meet meet)
{
    struct Box {
        int32_t x1, x2, y1, y2;
        size_t index;
        int side;
    };
    std::vector<Box> boxes;
    const auto add = [&boxes](const std::vector<MAP_COORDPT> &line, int side) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const MAP_COORDPT p = line[i], q = line[i + 1];
            boxes.push_back(
                {std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y), i, side});
        }
    };
    add(a, 0);
    if (b)
        add(*b, 1);
    std::sort(boxes.begin(), boxes.end(), [](const Box &l, const Box &r) {
        return l.x1 != r.x1 ? l.x1 < r.x1 : l.side != r.side ? l.side < r.side : l.index < r.index;
    });
    // The boxes met so far whose right edge the sweep has not passed, by side.
    std::vector<Box> open[2];
    for (const Box &box : boxes) {
        std::vector<Box> &others = open[b ? 1 - box.side : 0];
        for (size_t k = 0; k < others.size();) {
            const Box &other = others[k];
            if (other.x2 < box.x1) {
                others[k] = others.back();
                others.pop_back();
                continue;
            }
            if (other.y1 <= box.y2 && box.y1 <= other.y2) {
                if (!b)
                    meet(std::min(other.index, box.index), std::max(other.index, box.index));
                else if (box.side == 0)
                    meet(box.index, other.index);
                else
                    meet(other.index, box.index);
            }
            ++k;
        }
        open[b ? box.side : 0].push_back(box);
    }
}

// Takes away the parts of the line (the first lineParts pieces; the rest
// are the outline's) that bound no region of the polygon: again and again
// those that end where no other piece does (a line that stops inside the
// polygon, or runs on past a crossing of its own), then those that do not
// reach the outline through other parts (a loop standing alone inside,
// which would be a hole the pieces cannot have). The face search of
// FindRings, led into such parts, lost the faces around them: a square cut
// by a line that stopped inside it came back as a sliver of 637 units.
void TrimLooseEnds(std::vector<std::vector<MAP_COORDPT>> &pieces, size_t lineParts)
{
    std::map<uint64_t, int> ends;
    for (const std::vector<MAP_COORDPT> &p : pieces) {
        ++ends[KeyOf(p.front())];
        ++ends[KeyOf(p.back())];
    }
    std::vector<bool> gone(pieces.size(), false);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (size_t i = 0; i < lineParts; ++i) {
            const uint64_t a = KeyOf(pieces[i].front()), b = KeyOf(pieces[i].back());
            // A loop closed at a point that no other piece reaches ends
            // there too.
            if (gone[i] || (ends[a] > (a == b ? 2 : 1) && ends[b] > (a == b ? 2 : 1)))
                continue;
            gone[i] = true;
            --ends[a];
            --ends[b];
            trimmed = true;
        }
    }
    // What reaches the outline: from its ends, through the parts kept.
    std::map<uint64_t, std::vector<size_t>> at;
    for (size_t i = 0; i < lineParts; ++i)
        if (!gone[i]) {
            at[KeyOf(pieces[i].front())].push_back(i);
            at[KeyOf(pieces[i].back())].push_back(i);
        }
    std::vector<bool> reached(lineParts, false);
    std::vector<uint64_t> open;
    for (size_t i = lineParts; i < pieces.size(); ++i) {
        open.push_back(KeyOf(pieces[i].front()));
        open.push_back(KeyOf(pieces[i].back()));
    }
    while (!open.empty()) {
        const uint64_t node = open.back();
        open.pop_back();
        const auto it = at.find(node);
        if (it == at.end())
            continue;
        for (const size_t i : it->second)
            if (!reached[i]) {
                reached[i] = true;
                open.push_back(KeyOf(pieces[i].front()));
                open.push_back(KeyOf(pieces[i].back()));
            }
        at.erase(it);
    }
    size_t kept = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (i >= lineParts || (!gone[i] && reached[i])) {
            if (kept != i)
                pieces[kept] = std::move(pieces[i]);
            ++kept;
        }
    pieces.resize(kept);
}

// The bounded faces of a connected plane graph whose edges are the pieces
// (polylines meeting only at their ends), each a ring running
// counter-clockwise (y up) without its closing point. The pieces from
// lineParts on are the outline's. Each face is walked keeping it on the
// left: at every node the walk leaves by the edge next clockwise from the
// one it came along. The outer face runs clockwise and is left out, as are
// faces of no area. A piece the outline runs both ways and the line does
// not run (a bridge to a hole) parts nothing: faces on its two sides are
// one face, walked without it; and a face the outline leaves outside (a
// hole's inside) is no piece.
std::vector<std::vector<MAP_COORDPT>> PlaneFaces(const std::vector<std::vector<MAP_COORDPT>> &pieces,
                                                 size_t lineParts)
{
    // Half-edge 2e runs along piece e, 2e + 1 back along it. A piece the
    // same as another (either way round) is one edge.
    std::vector<const std::vector<MAP_COORDPT> *> edges;
    std::vector<bool> bridge, outsideLeft;
    {
        const auto less = [](const std::vector<MAP_COORDPT> &a, const std::vector<MAP_COORDPT> &b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](MAP_COORDPT p, MAP_COORDPT q) { return KeyOf(p) < KeyOf(q); });
        };
        // Each piece as it was first seen: its edge, how often the outline
        // runs it that way less how often the other way, whether the outline
        // runs it at all, and whether the line does.
        struct Seen {
            size_t edge;
            int net;
            bool outline;
            bool line;
        };
        std::map<std::vector<MAP_COORDPT>, Seen, decltype(less)> seen(less);
        for (size_t i = 0; i < pieces.size(); ++i) {
            const std::vector<MAP_COORDPT> &p = pieces[i];
            if (p.size() < 2)
                continue;
            auto it = seen.find(p);
            int way = 1;
            if (it == seen.end()) {
                it = seen.find(std::vector<MAP_COORDPT>(p.rbegin(), p.rend()));
                way = -1;
            }
            if (it == seen.end()) {
                it = seen.emplace(p, Seen{edges.size(), 0, false, false}).first;
                edges.push_back(&p);
                way = 1;
            }
            if (i < lineParts) {
                it->second.line = true;
            } else {
                it->second.net += way;
                it->second.outline = true;
            }
        }
        // The outline runs clockwise when its area is negative; then the
        // polygon lies right of the way it runs.
        __int128 outlineTwice = 0;
        for (size_t i = lineParts; i < pieces.size(); ++i)
            for (size_t k = 1; k < pieces[i].size(); ++k)
                outlineTwice += __int128(pieces[i][k - 1].x) * pieces[i][k].y -
                                __int128(pieces[i][k].x) * pieces[i][k - 1].y;
        const int rightIsInside = outlineTwice < 0 ? 1 : -1;
        bridge.assign(edges.size(), false);
        outsideLeft.assign(2 * edges.size(), false);
        for (const auto &[piece, s] : seen) {
            bridge[s.edge] = s.outline && !s.line && s.net == 0;
            // Run more often one way than the other, the outline has the
            // polygon on one side of the piece only.
            if (s.net != 0) {
                const bool alongHasOutsideLeft = (s.net > 0) == (rightIsInside > 0);
                outsideLeft[2 * s.edge + (alongHasOutsideLeft ? 0 : 1)] = true;
            }
        }
    }
    const auto from = [&](size_t h) { return h % 2 ? edges[h / 2]->back() : edges[h / 2]->front(); };
    // The direction in which a half-edge leaves its node.
    const auto leaving = [&](size_t h) {
        const std::vector<MAP_COORDPT> &p = *edges[h / 2];
        const MAP_COORDPT a = h % 2 ? p[p.size() - 1] : p[0], b = h % 2 ? p[p.size() - 2] : p[1];
        return std::pair<int64_t, int64_t>{int64_t(b.x) - a.x, int64_t(b.y) - a.y};
    };
    // Counter-clockwise from the east, exactly: by half-plane, then by the
    // cross product.
    const auto before = [&](size_t g, size_t h) {
        const auto [gx, gy] = leaving(g);
        const auto [hx, hy] = leaving(h);
        const bool gUpper = gy > 0 || (gy == 0 && gx > 0), hUpper = hy > 0 || (hy == 0 && hx > 0);
        if (gUpper != hUpper)
            return gUpper;
        const __int128 cross = __int128(gx) * hy - __int128(gy) * hx;
        return cross > 0 || (cross == 0 && g < h);
    };
    std::vector<bool> removed(edges.size(), false);
    struct Face {
        std::vector<MAP_COORDPT> ring;
        __int128 twice = 0;
        bool outside = false;
    };
    std::vector<size_t> faceOf(2 * edges.size(), SIZE_MAX);
    // Every face of the edges not removed; faceOf names each half-edge's.
    const auto walk = [&] {
        std::map<uint64_t, std::vector<size_t>> around;
        for (size_t h = 0; h < 2 * edges.size(); ++h)
            if (!removed[h / 2])
                around[KeyOf(from(h))].push_back(h);
        std::vector<size_t> place(2 * edges.size());
        for (auto &[node, out] : around) {
            std::sort(out.begin(), out.end(), before);
            for (size_t k = 0; k < out.size(); ++k)
                place[out[k]] = k;
        }
        std::vector<Face> faces;
        std::fill(faceOf.begin(), faceOf.end(), SIZE_MAX);
        for (size_t start = 0; start < faceOf.size(); ++start) {
            if (removed[start / 2] || faceOf[start] != SIZE_MAX)
                continue;
            Face face;
            size_t h = start;
            while (faceOf[h] == SIZE_MAX) {
                faceOf[h] = faces.size();
                face.outside = face.outside || outsideLeft[h];
                const std::vector<MAP_COORDPT> &p = *edges[h / 2];
                // Each half-edge's points but its last, which the next one
                // starts with.
                if (h % 2)
                    face.ring.insert(face.ring.end(), p.rbegin(), p.rend() - 1);
                else
                    face.ring.insert(face.ring.end(), p.begin(), p.end() - 1);
                // At its end, the half-edge back along it leaves the node;
                // the walk goes on by the one before that, counter-clockwise.
                const size_t twin = h ^ 1;
                const std::vector<size_t> &out = around[KeyOf(from(twin))];
                h = out[(place[twin] + out.size() - 1) % out.size()];
            }
            for (size_t i = 0; i < face.ring.size(); ++i) {
                const MAP_COORDPT a = face.ring[i], b = face.ring[(i + 1) % face.ring.size()];
                face.twice += __int128(a.x) * b.y - __int128(b.x) * a.y;
            }
            faces.push_back(std::move(face));
        }
        return faces;
    };
    std::vector<Face> faces = walk();
    // Bridges between two bounded faces go, each joining faces not joined
    // yet: the bridges taken form no cycle across the faces, so the graph
    // stays connected and one more walk gives the joined faces.
    std::vector<size_t> root(faces.size());
    std::iota(root.begin(), root.end(), size_t(0));
    const auto find = [&](size_t f) {
        while (root[f] != f)
            f = root[f] = root[root[f]];
        return f;
    };
    bool joined = false;
    for (size_t e = 0; e < edges.size(); ++e) {
        if (!bridge[e])
            continue;
        const size_t f = faceOf[2 * e], g = faceOf[2 * e + 1];
        if (faces[f].twice <= 0 || faces[g].twice <= 0 || faces[f].outside || faces[g].outside ||
            find(f) == find(g))
            continue;
        root[find(f)] = find(g);
        removed[e] = true;
        joined = true;
    }
    if (joined)
        faces = walk();
    std::vector<std::vector<MAP_COORDPT>> result;
    for (Face &face : faces)
        if (face.twice > 0 && !face.outside && face.ring.size() >= 3)
            result.push_back(std::move(face.ring));
    return result;
}

// Every point where the segments of a and b meet, as splits of both lines.
void FindSplits(const std::vector<MAP_COORDPT> &a, const std::vector<MAP_COORDPT> &b, std::vector<Split> &onA,
                std::vector<Split> &onB)
{
    ForTouchingSegments(a, &b, [&](size_t i, size_t j) { SplitsOfPair(a, i, b, j, onA, onB); });
}

std::vector<std::vector<MAP_COORDPT>> SplitLine(const std::vector<MAP_COORDPT> &line,
                                                std::vector<Split> splits)
{
    std::sort(splits.begin(), splits.end(), [](const Split &a, const Split &b) {
        return a.segment != b.segment ? a.segment < b.segment : a.along < b.along;
    });
    std::vector<std::vector<MAP_COORDPT>> pieces;
    std::vector<MAP_COORDPT> current;
    auto addPoint = [&current](MAP_COORDPT p) {
        if (current.empty() || !CoordPtEqual(current.back(), p))
            current.push_back(p);
    };
    auto cut = [&](MAP_COORDPT p) {
        addPoint(p);
        if (current.size() >= 2)
            pieces.push_back(current);
        current.assign(1, p);
    };
    size_t s = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        addPoint(line[i]);
        for (; s < splits.size() && splits[s].segment == i; ++s)
            cut(splits[s].point);
    }
    if (current.size() >= 2)
        pieces.push_back(current);
    return pieces;
}

} // namespace

double CVector2D::Length() const { return std::hypot(x, y); }

double CVector2D::AngleTo(const CVector2D &other) const
{
    double d = x * other.x + y * other.y;
    double c = x * other.y - y * other.x;
    const double product = Length() * other.Length();
    if (product != 0.0) {
        d /= product;
        c /= product;
    }
    const double angle = d >= 1.0 ? 0.0 : std::acos(std::max(d, -1.0));
    return c < 0.0 ? -angle : angle;
}

void CPolylineObj::Reverse()
{
    std::reverse(points.begin(), points.end());
    std::swap(innerForward, innerBackward);
    std::swap(firstNode, lastNode);
    reversed = !reversed;
}

bool CPolylineList::Add(const std::vector<MAP_COORDPT> &points, OBJHANDLE source)
{
    if (points.size() < 2)
        return false;
    const uint64_t shape = HashPoints(points, false) ^ HashPoints(points, true);
    const auto range = byShape_.equal_range(shape);
    for (auto it = range.first; it != range.second; ++it) {
        const std::vector<MAP_COORDPT> &other = edges_[size_t(it->second)].points;
        if (other.size() != points.size())
            continue;
        if (std::equal(other.begin(), other.end(), points.begin(), CoordPtEqual) ||
            std::equal(other.begin(), other.end(), points.rbegin(), CoordPtEqual))
            return false;
    }
    CPolylineObj edge;
    edge.points = points;
    edge.source = source;
    edge.innerForward = InnerTurning(points);
    std::vector<MAP_COORDPT> reversed(points.rbegin(), points.rend());
    edge.innerBackward = InnerTurning(reversed);
    const int32_t index = int32_t(edges_.size());
    edge.firstNode = NodeOf(points.front());
    edge.lastNode = NodeOf(points.back());
    byNode_[size_t(edge.firstNode)].push_back(index);
    if (edge.lastNode != edge.firstNode)
        byNode_[size_t(edge.lastNode)].push_back(index);
    edges_.push_back(std::move(edge));
    byShape_.emplace(shape, index);
    return true;
}

int32_t CPolylineList::NodeOf(MAP_COORDPT p)
{
    const auto [it, added] = nodes_.emplace(KeyOf(p), int32_t(byNode_.size()));
    if (added)
        byNode_.emplace_back();
    return it->second;
}

int TraceFaces(CPolylineList &edges, const std::function<bool(const std::vector<MAP_COORDPT> &)> &accept,
               FailureReport *failure, const std::function<void(size_t, size_t)> &progress)
{
    int faces = 0;
    size_t examined = 0;
    const size_t total = edges.size() * 2;
    RingTracer tracer(edges);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < edges.size(); ++i) {
            if (progress)
                progress(++examined, total);
            if (edges[i].useCount != pass)
                continue;
            // Along a way a face already runs, a trace could only find that
            // face again, which the overlap test refuses: such a way is not
            // traced again.
            if (!edges[i].usedAsItLies() && TryRing(edges, tracer, int32_t(i), accept, failure)) {
                ++faces;
                continue;
            }
            edges[i].Reverse();
            if (!edges[i].usedAsItLies() && TryRing(edges, tracer, int32_t(i), accept, failure))
                ++faces;
        }
    }
    return faces;
}

std::vector<std::vector<MAP_COORDPT>> FindFaceRings(CPolylineList &edges, FailureReport *failure)
{
    FaceSet faces;
    std::vector<std::vector<MAP_COORDPT>> out;
    TraceFaces(
        edges,
        [&](const std::vector<MAP_COORDPT> &ring) {
            if (faces.Overlaps(ring))
                return false;
            faces.Add(ring);
            out.push_back(ring);
            return true;
        },
        failure);
    return out;
}

int FindRings(HWND window, CPolylineList &edges, CMapObjArr *result, int select, int progress,
              FailureReport *failure)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    const bool report = progress && edges.size() > 0;
    if (report) {
        SendProgress(window, MAPN_KIND_POLYGONS, MAPN_PROGRESS_START);
        SendProgress(window, MAPN_KIND_RUNNING, 0);
    }
    FaceSet faces;
    TraceFaces(
        edges,
        [&](const std::vector<MAP_COORDPT> &ring) {
            if (faces.Overlaps(ring))
                return false;
            OBJHANDLE h = 0;
            if (!map_polygon_Create(window, &h, ring.data(), int32_t(ring.size()), 0) || !h)
                return false;
            faces.Add(ring);
            if (select) {
                Undo_AddNew(doc.kernel, h);
                SetSelection(window, &h, 1, 1, 0);
            }
            if (result)
                result->Add(h);
            return true;
        },
        failure,
        [&](size_t examined, size_t total) {
            if (report)
                SendProgress(window, MAPN_KIND_RUNNING, LPARAM(examined * 100 / total));
        });
    if (report)
        SendProgress(window, MAPN_KIND_RUNNING, MAPN_PROGRESS_END);
    return 1;
}

void ClosePolygons(HWND window) { ClosePolygonsReporting(window, nullptr); }

void ClosePolygonsReporting(HWND window, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc)
        return;
    WaitCursorScope wait;
    UndoStepScope step(window);
    const SelectionArea area(window);

    CPolylineList edges;
    for (OBJHANDLE h : SelectedObjects(window)) {
        if (doc.classOf(h) != CLASS_POLYLINE)
            continue;
        edges.Add(PlainPoints(window, h, CLASS_POLYLINE), h);
    }
    const int position = Undo_GetPositionCurStep(doc.kernel);
    UndoRecordSelection(window);
    SetOfObjectsUnSelect(window, doc.root(CLASS_LAYERS));

    CMapObjArr made;
    FindRings(window, edges, &made, 1, 1, failure);
    if (made.GetSize() == 0) {
        // Nothing closed: the selection comes back as it was, and no step.
        UndoDropRecordsSince(doc.kernel, position);
        return;
    }
    // Polylines used often enough go.
    const int limit = EngineSettingInt("Delete PolyLine After Polygon", 2);
    for (size_t i = 0; i < edges.size(); ++i) {
        const OBJHANDLE source = edges[i].source;
        if (edges[i].useCount < limit || !doc.is(source, CLASS_POLYLINE))
            continue;
        // A polyline alone in its group takes the group with it, and so
        // each enclosing group left empty in turn.
        UndoDeleteLeavingNoEmptyGroup(doc.kernel, source);
    }
    step.Close(kUndoConvertingToPolygons);
    area.Repaint();
}

void PolylineCutPolygon(HWND window, OBJHANDLE polygon, OBJHANDLE cutter, CMapObjArr *result, int select,
                        FailureReport *failure)
{
    const MapDoc doc(window);
    // Objects the user discarded (kept hidden for undo) are cut nowhere.
    if (!doc.is(polygon, CLASS_POLYGON) || !doc.is(cutter, CLASS_POLYLINE) ||
        !IsOBJectInDocument(doc.kernel, polygon) || !IsOBJectInDocument(doc.kernel, cutter))
        return;
    std::vector<MAP_COORDPT> outline = PlainPoints(window, polygon, CLASS_POLYGON);
    const std::vector<MAP_COORDPT> line = PlainPoints(window, cutter, CLASS_POLYLINE);
    if (outline.size() < 3 || line.size() < 2)
        return;
    const std::vector<MAP_COORDPT> ring = outline;
    outline.push_back(outline.front());

    std::vector<Split> onLine, onOutline;
    FindSplits(line, outline, onLine, onOutline);
    // The outline is split too where it comes back to a point it has passed
    // (the ends of a hole's bridge), so that a bridge is a piece of its own
    // that the faces can be joined across.
    {
        std::unordered_map<uint64_t, int> visits;
        for (const MAP_COORDPT &p : ring)
            ++visits[KeyOf(p)];
        for (size_t k = 0; k < ring.size(); ++k)
            if (visits[KeyOf(ring[k])] > 1)
                onOutline.push_back({k, 0.0, ring[k]});
    }
    // Where the line crosses itself it is split too: a loop of the line
    // inside the polygon bounds faces of its own, and a face traced over an
    // unsplit crossing would cross itself.
    ForTouchingSegments(line, nullptr, [&](size_t i, size_t j) {
        std::vector<Split> atI, atJ;
        SplitsOfPair(line, i, line, j, atI, atJ);
        // Two segments in a row meet at their common point anyway.
        const auto shared = [&](const Split &split) {
            return j == i + 1 && CoordPtEqual(split.point, line[j]);
        };
        for (const Split &split : atI)
            if (!shared(split))
                onLine.push_back({i, split.along, split.point});
        for (const Split &split : atJ)
            if (!shared(split))
                onLine.push_back({j, split.along, split.point});
    });
    // The parts of the line inside the polygon, tested at their second
    // point, or between the two points of a single segment.
    std::vector<std::vector<MAP_COORDPT>> pieces;
    const PreparedRing inside(ring.data(), uint32_t(ring.size()));
    for (std::vector<MAP_COORDPT> &piece : SplitLine(line, onLine)) {
        MAP_COORDPT probe = piece[1];
        if (piece.size() < 3)
            probe = {int32_t((int64_t(piece[0].x) + piece[1].x) / 2),
                     int32_t((int64_t(piece[0].y) + piece[1].y) / 2)};
        if (inside.Contains(probe))
            pieces.push_back(std::move(piece));
    }
    size_t lineParts = pieces.size();
    for (std::vector<MAP_COORDPT> &piece : SplitLine(outline, onOutline))
        pieces.push_back(std::move(piece));
    // The outline's pieces stay, behind the line's that are left.
    const size_t outlineParts = pieces.size() - lineParts;
    TrimLooseEnds(pieces, lineParts);
    lineParts = pieces.size() - outlineParts;
    PutIfAsked(failure, {});
    for (const std::vector<MAP_COORDPT> &face : PlaneFaces(pieces, lineParts)) {
        OBJHANDLE h = 0;
        if (!map_polygon_Create(window, &h, face.data(), int32_t(face.size()), 0) || !h)
            continue;
        if (select) {
            Undo_AddNew(doc.kernel, h);
            SetSelection(window, &h, 1, 1, 0);
        }
        if (result)
            result->Add(h);
    }
}
