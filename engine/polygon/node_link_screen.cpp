// A quick look for nodes lying close to a link they do not end, before the
// node-to-link sweeps: on most graphs there is none, and then both sweeps,
// and the turns of the graph between them, would change nothing. The
// upright sweep meets a node straight above or below a link, the turned
// one a node straight beside it: after the upright sweep, the turned one
// runs only where a node is near in its sense.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/polygon/dl_list.h"
#include "engine/polygon/graph.h"
#include "engine/polygon/link.h"
#include "engine/polygon/node.h"

namespace {

struct ScreenSegment {
    double bx, by, ex, ey;
    const Node *begin;
    const Node *end;
    Link *link;
};

struct ScreenPoint {
    double x, y;
    Node *node;
};

struct ScreenLink {
    Link *link;
    const Node *end;
};

// Square cells over the nodes' box, about one node a cell.
class ScreenGrid {
public:
    ScreenGrid(double x0, double y0, double x1, double y1, size_t items, double least) : _x0(x0), _y0(y0)
    {
        const double w = x1 - x0, h = y1 - y0;
        const double n = double(std::max<size_t>(items, 1));
        _size = std::max({least, std::sqrt(w * h / n), std::max(w, h) / (2 * n + 8)});
        _columns = int64_t(w / _size) + 1;
        _rows = int64_t(h / _size) + 1;
        _perCell = 1.0 / _size;
    }
    int64_t CellCount() const { return _columns * _rows; }
    int64_t Column(double x) const
    {
        return std::clamp(int64_t((x - _x0) * _perCell), int64_t(0), _columns - 1);
    }
    int64_t Row(double y) const { return std::clamp(int64_t((y - _y0) * _perCell), int64_t(0), _rows - 1); }
    int64_t Cell(int64_t column, int64_t row) const { return row * _columns + column; }
    double ColumnLeft(int64_t column) const { return _x0 + double(column) * _size; }
    double Size() const { return _size; }

private:
    double _x0, _y0, _size, _perCell = 1.0;
    int64_t _columns, _rows;
};

// Whether p lies within reach of the segment, or a little beyond its ends
// (the strip along it, with square caps): length is the segment's. No
// division, and exact enough: the reach holds a margin far above the
// rounding errors of these few products.
bool WithinReach(const ScreenSegment &s, const ScreenPoint &p, double reach, double length)
{
    const double dx = s.ex - s.bx, dy = s.ey - s.by;
    const double px = p.x - s.bx, py = p.y - s.by;
    if (length == 0)
        return px * px + py * py <= reach * reach;
    const double across = dx * py - dy * px;
    const double along = dx * px + dy * py;
    const double band = reach * length;
    return DoubleAbs(across) <= band && along >= -band && along <= length * length + band;
}

// Every node near a link in one of the senses asked (NearSense bits), as
// the sweeps would meet it: found(link, node, sense) is called for each such
// pair, and the look ends when it answers true. Only the links of only are
// looked at when it is given (the nodes are all the graph's). False when
// the graph could not be screened (a coordinate that is not a number): then
// any node may be near any link.
template <class Found>
bool ForEachNodeNearLink(const DL_List<Link *> *linklist, const std::vector<Link *> *only, double distance,
                         int senses, Found found)
{
    const auto count = static_cast<size_t>(linklist->count());
    if (count < 2 || senses == 0)
        return true;
    static_assert(std::is_trivially_copyable_v<ScreenPoint> && std::is_trivially_copyable_v<ScreenLink>);
    // Every node begins a link: the begin nodes are all the nodes (some more
    // than once, which costs a repeated test only). A link of the list is
    // its begin node's point, kept for the grid, and its end node: no copy
    // of the places of both ends, which would take twice the scratch memory
    // (on a large graph fresh memory, a page fault a page).
    const size_t linkBytes = (only ? 0 : count) * sizeof(ScreenLink);
    const size_t pointBytes = count * sizeof(ScreenPoint);
    const size_t cellLimit = 2 * count + 16;
    const size_t indexBytes = (cellLimit + 1 + count) * sizeof(uint32_t);
    char *scratch =
        static_cast<char *>(dl_list_detail::ThreadSortScratch().Get(linkBytes + pointBytes + indexBytes + 1));
    auto *links = reinterpret_cast<ScreenLink *>(scratch);
    auto *points = reinterpret_cast<ScreenPoint *>(scratch + linkBytes);
    auto *start = reinterpret_cast<uint32_t *>(scratch + linkBytes + pointBytes);

    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    {
        const DL_Node<Link *> *root = linklist->rootnode();
        size_t k = 0;
        constexpr size_t kAhead = 8;
        const DL_Node<Link *> *ahead = root->_next;
        for (size_t i = 0; i < kAhead && ahead != root; i++)
            ahead = ahead->_next;
        for (const DL_Node<Link *> *n = root->_next; n != root; n = n->_next, k++) {
            if (ahead != root) {
                __builtin_prefetch(ahead->_item->GetBeginNode());
                ahead = ahead->_next;
            }
            Node *b = n->_item->GetBeginNode();
            if (!only)
                links[k] = {n->_item, n->_item->GetEndNode()};
            points[k] = {b->GetX(), b->GetY(), b};
            x0 = std::min(x0, b->GetX());
            x1 = std::max(x1, b->GetX());
            y0 = std::min(y0, b->GetY());
            y1 = std::max(y1, b->GetY());
        }
    }
    if (!(x0 <= x1 && y0 <= y1))
        return false; // not a number somewhere: let the sweeps judge
    const size_t segmentCount = only ? only->size() : count;
    // Segment i: from the link's begin node to its end node, which is read
    // some segments ahead (the nodes lie all over memory).
    constexpr size_t kEndsAhead = 8;
    auto prefetchSegment = [&](size_t i) {
        if (only) {
            __builtin_prefetch((*only)[i]->GetBeginNode());
            __builtin_prefetch((*only)[i]->GetEndNode());
        } else {
            __builtin_prefetch(links[i].end);
        }
    };
    auto segment = [&](size_t i) {
        if (only) {
            Link *link = (*only)[i];
            const Node *b = link->GetBeginNode();
            const Node *e = link->GetEndNode();
            return ScreenSegment{b->GetX(), b->GetY(), e->GetX(), e->GetY(), b, e, link};
        }
        const ScreenPoint &b = points[i];
        const Node *e = links[i].end;
        return ScreenSegment{b.x, b.y, e->GetX(), e->GetY(), b.node, e, links[i].link};
    };
    // The sweeps judge a node against a link's height (or, turned, its
    // place across) worked out from the link's line: a half unit above it
    // by design, and off by rounding that grows with the coordinates and
    // with the link's slope against the sweep. A node farther from every
    // link than the distance with that margin is met by no sweep.
    const double magnitude = std::max({DoubleAbs(x0), DoubleAbs(x1), DoubleAbs(y0), DoubleAbs(y1), 1.0});
    auto reachAt = [&](double slope) { return distance + 2.0 + 1e-11 * magnitude * (2.0 * slope + 1.0); };

    const ScreenGrid grid(x0, y0, x1, y1, count, std::max(distance, 1.0));
    const auto cells = static_cast<size_t>(grid.CellCount());
    if (cells > cellLimit)
        return false; // cannot happen with the sizes above; a guard only
    uint32_t *items = start + cells + 1;
    // Each cell's nodes by counts summed up to its end, then filled from the
    // back, which leaves start[c] at the first of cell c's.
    std::fill(start, start + cells + 1, 0u);
    auto cellOf = [&](const ScreenPoint &p) { return size_t(grid.Cell(grid.Column(p.x), grid.Row(p.y))); };
    for (size_t i = 0; i < count; i++)
        start[cellOf(points[i])]++;
    for (size_t c = 1; c < cells; c++)
        start[c] += start[c - 1];
    start[cells] = uint32_t(count);
    for (size_t i = count; i-- > 0;)
        items[--start[cellOf(points[i])]] = uint32_t(i);

    for (size_t i = 0; i < segmentCount; i++) {
        if (i + kEndsAhead < segmentCount)
            prefetchSegment(i + kEndsAhead);
        const ScreenSegment s = segment(i);
        const double dx = s.ex - s.bx, dy = s.ey - s.by;
        // A link straight up or down is never split by the upright sweep (it
        // only looks for nodes beside it), nor a flat one by the turned one.
        const bool inY = (senses & NEAR_IN_Y) && dx != 0;
        const bool inX = (senses & NEAR_IN_X) && dy != 0;
        if (!inY && !inX)
            continue;
        const double steep = dx != 0 ? DoubleAbs(dy / dx) : 0.0;
        const double flat = dy != 0 ? DoubleAbs(dx / dy) : 0.0;
        const double reachY = reachAt(steep), reachX = reachAt(flat);
        const double reach = std::max(inY ? reachY : 0.0, inX ? reachX : 0.0);
        const double minX = std::min(s.bx, s.ex) - reach, maxX = std::max(s.bx, s.ex) + reach;
        const double minY = std::min(s.by, s.ey) - reach, maxY = std::max(s.by, s.ey) + reach;
        const double slope = dx != 0 ? dy / dx : 0.0;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Which sweep meets the node: the upright one where the node lies
        // over the link's run in x and off its height by the reach, the
        // turned one likewise across.
        auto senseOf = [&](const ScreenPoint &p) {
            int sense = 0;
            if (inY && p.x >= std::min(s.bx, s.ex) && p.x <= std::max(s.bx, s.ex) &&
                DoubleAbs(s.by + (p.x - s.bx) * slope - p.y) <= reachY)
                sense |= NEAR_IN_Y;
            if (inX && p.y >= std::min(s.by, s.ey) && p.y <= std::max(s.by, s.ey) &&
                DoubleAbs(s.bx + (p.y - s.by) * (dx / dy) - p.x) <= reachX)
                sense |= NEAR_IN_X;
            return sense;
        };
        for (int64_t c = grid.Column(minX), c1 = grid.Column(maxX); c <= c1; c++) {
            // The segment's heights over the column's width (widened by the reach).
            double ya = minY, yb = maxY;
            if (dx != 0) {
                const double left = std::max(std::min(s.bx, s.ex), grid.ColumnLeft(c) - reach);
                const double right = std::min(std::max(s.bx, s.ex), grid.ColumnLeft(c) + grid.Size() + reach);
                if (left <= right) {
                    ya = s.by + (left - s.bx) * slope;
                    yb = s.by + (right - s.bx) * slope;
                    if (ya > yb)
                        std::swap(ya, yb);
                    ya -= reach;
                    yb += reach;
                }
            }
            for (int64_t r = grid.Row(ya), r1 = grid.Row(yb); r <= r1; r++) {
                const int64_t cell = grid.Cell(c, r);
                for (uint32_t k = start[cell]; k < start[cell + 1]; k++) {
                    const ScreenPoint &p = points[items[k]];
                    // One branch, mostly taken, instead of six.
                    const bool apart = (p.node == s.begin) | (p.node == s.end) | (p.x < minX) | (p.x > maxX) |
                                       (p.y < minY) | (p.y > maxY);
                    if (apart || !WithinReach(s, p, reach, length))
                        continue;
                    if (const int sense = senseOf(p); sense && found(s.link, p.node, sense))
                        return true;
                }
            }
        }
    }
    return true;
}

} // namespace

int Graph::NodesNearLinks(double distance, int senses)
{
    int near = 0;
    if (!ForEachNodeNearLink(_linklist, nullptr, distance, senses, [&](Link *, Node *, int sense) {
            near = sense;
            return true;
        }))
        return senses;
    return near;
}

bool Graph::NearNodesAndLinks(double distance, int senses, size_t limit, std::vector<NearPair> *pairs,
                              const std::vector<Link *> *only)
{
    if (!only)
        pairs->clear();
    bool within = pairs->size() <= limit;
    const bool screened = within && ForEachNodeNearLink(_linklist, only, distance, senses,
                                                        [&](Link *link, Node *node, int sense) {
                                                            pairs->push_back({link, node, sense});
                                                            within = pairs->size() <= limit;
                                                            return !within;
                                                        });
    return screened && within;
}
