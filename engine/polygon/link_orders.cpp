// The orders in which graph operations sort a link list.
#include <algorithm>
#include <utility>

#include "engine/polygon/graph.h"
#include "engine/polygon/graph_link_walks.h"
#include "engine/polygon/link.h"
#include "engine/polygon/node.h"

namespace {

// 1 when a's key comes first by the given direction, -1 after, 0 equal.
template <class T>
int Ascending(T a, T b)
{
    // Equal keys give 0, which is false, so the callers can test the result and fall through to
    // their next key.
    return a < b ? 1 : (a > b ? -1 : 0);
}
template <class T>
int Descending(T a, T b)
{
    return Ascending(b, a);
}

double SquaredLength(const Link *link)
{
    // The root is left out, since squares of lengths sort in the same order as the lengths.
    const double dx = link->GetEndNode()->GetX() - link->GetBeginNode()->GetX();
    const double dy = link->GetEndNode()->GetY() - link->GetBeginNode()->GetY();
    return dx * dx + dy * dy;
}

void Clear(Link *link, ClearMarks clear)
{
    // Both settings other than NONE clear _mark; _double goes only with MARK_AND_DOUBLE. The sorts
    // below call this from their key functions, which spares a separate walk over the list.
    if (clear != ClearMarks::NONE)
        link->_mark = 0;
    if (clear == ClearMarks::MARK_AND_DOUBLE)
        link->_double = 0;
}

} // namespace

int ByBeginNodeX(Link *a, Link *b)
{
    const Node *na = a->GetBeginNode();
    const Node *nb = b->GetBeginNode();
    if (const int order = Ascending(na->GetX(), nb->GetX()))
        return order;
    // On equal x the higher node comes first: (0, 5), then (0, 2), then (1, 9).
    return Descending(na->GetY(), nb->GetY());
}

int ByBeginNodeY(Link *a, Link *b)
{
    const Node *na = a->GetBeginNode();
    const Node *nb = b->GetBeginNode();
    // Top to bottom, and from left to right on equal y.
    if (const int order = Descending(na->GetY(), nb->GetY()))
        return order;
    return Ascending(na->GetX(), nb->GetX());
}

int ByLength(Link *a, Link *b) { return Ascending(SquaredLength(a), SquaredLength(b)); }

int ByTopThenLeft(Link *a, Link *b)
{
    const double topA = std::max(a->GetBeginNode()->GetY(), a->GetEndNode()->GetY());
    const double topB = std::max(b->GetBeginNode()->GetY(), b->GetEndNode()->GetY());
    if (const int order = Descending(topA, topB))
        return order;
    const double leftA = std::min(a->GetBeginNode()->GetX(), a->GetEndNode()->GetX());
    const double leftB = std::min(b->GetBeginNode()->GetX(), b->GetEndNode()->GetX());
    // On equal tops the link whose left end lies further right comes first, whatever the
    // function's name suggests: one spanning x from 2 to 3 goes before one from 0 to 4.
    if (const int order = Descending(leftA, leftB))
        return order;
    // Of two links from one left end, the one reaching further right: where
    // a ring touches itself at its top, the link of the vertex furthest right
    // is the one that tells which way the ring runs.
    const double rightA = std::max(a->GetBeginNode()->GetX(), a->GetEndNode()->GetX());
    const double rightB = std::max(b->GetBeginNode()->GetX(), b->GetEndNode()->GetX());
    return Descending(rightA, rightB);
}

int ByGraphNumber(Link *a, Link *b) { return Ascending(a->_graphnum, b->_graphnum); }

void SortByBeginNodeX(DL_Iter<Link *> *iter, ClearMarks clear)
{
    iter->sortitemsbykey(
        [clear](Link *link) {
            Clear(link, clear);
            const Node *node = link->GetBeginNode();
            // Pairs compare by their first part and then the second; the negated y puts higher
            // nodes first, as in ByBeginNodeX. A change to one of the two orders must be made in
            // the other as well.
            return std::pair<double, double>(node->GetX(), -node->GetY());
        },
        [](Link *link) { __builtin_prefetch(link->GetBeginNode()); });
}

void SortByTopThenLeft(DL_Iter<Link *> *iter, ClearMarks clear)
{
    iter->sortitemsbykey([clear](Link *link) {
        Clear(link, clear);
        const Node *b = link->GetBeginNode();
        const Node *e = link->GetEndNode();
        // The same three keys as in ByTopThenLeft, each negated because larger values come first
        // there. A link from (1, 5) to (3, 2) gets (-5, (-1, -3)).
        return std::pair<double, std::pair<double, double>>(
            -std::max(b->GetY(), e->GetY()),
            {-std::min(b->GetX(), e->GetX()), -std::max(b->GetX(), e->GetX())});
    });
}

void SortByGraphNumber(DL_Iter<Link *> *iter)
{
    iter->sortitemsbykey([](Link *link) { return link->_graphnum; });
}

void ClearLinkMarks(DL_List<Link *> *list, ClearMarks clear)
{
    // Clears the marks without sorting; for NONE the walk over the list is skipped altogether.
    if (clear != ClearMarks::NONE)
        ForEachLink(list, [clear](Link *link) { Clear(link, clear); });
}
