// The sweep driver of the graph and the steps that make a graph planar:
// node merging, rotation and the node-to-link and crossing sweeps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/graph.h"
#include "engine/polygon/link.h"
#include "engine/polygon/node.h"
#include "engine/polygon/scan_beam.h"

namespace {

// The sweep takes the links in list order, and each one leads to reads of
// the link, its nodes and their links, which lie all over memory. Asked
// for some links ahead (the link first, then its nodes, then where the
// nodes hold their links: the node's next cache line, or the heap for a
// node with many) those reads overlap instead of waiting one after
// another. Links are only ever added at the head of the list while a sweep
// runs, behind it, so the cursors ahead stay valid.
class SweepPrefetch {
public:
    explicit SweepPrefetch(const DL_List<Link *> *list)
        : _root(list->rootnode()), _links(_root->_next), _nodes(_root->_next), _lists(_root->_next)
    {
        for (int i = 0; i < kListsAhead; i++)
            Advance(&_lists);
        for (int i = 0; i < kNodesAhead; i++)
            Advance(&_nodes);
        for (int i = 0; i < kLinksAhead; i++)
            Advance(&_links);
    }

    // The sweep moved on by one link.
    void Step()
    {
        if (Advance(&_links))
            __builtin_prefetch(_links->_item);
        if (Advance(&_nodes)) {
            __builtin_prefetch(_nodes->_item->GetBeginNode());
            __builtin_prefetch(_nodes->_item->GetEndNode());
        }
        if (Advance(&_lists)) {
            const Link *link = _lists->_item;
            for (const Node *node : {link->GetBeginNode(), link->GetEndNode()})
                __builtin_prefetch(node->Links().storage());
        }
    }

private:
    static constexpr int kListsAhead = 8;
    static constexpr int kNodesAhead = 16;
    static constexpr int kLinksAhead = 24;

    // False once past the last link.
    bool Advance(const DL_Node<Link *> **cursor) const
    {
        if (*cursor != _root)
            *cursor = (*cursor)->_next;
        return *cursor != _root;
    }

    const DL_Node<Link *> *_root;
    const DL_Node<Link *> *_links;
    const DL_Node<Link *> *_nodes;
    const DL_Node<Link *> *_lists;
};

// Orders pointers by address, only so that repeats come together. Nodes
// lie in a few pool chunks, so their addresses differ in a few bytes only:
// a counting sort on each of those bytes beats a comparison sort on the
// hundreds of thousands of nodes of a large graph. other has room for as
// many; the sorted nodes end up in one of the two, which is returned.
Node **SortByAddress(Node **nodes, Node **other, size_t count)
{
    if (count < 2)
        return nodes;
    uintptr_t all = ~uintptr_t(0);
    uintptr_t any = 0;
    for (size_t i = 0; i < count; i++) {
        const auto address = reinterpret_cast<uintptr_t>(nodes[i]);
        all &= address;
        any |= address;
    }
    const uintptr_t varying = all ^ any;
    for (unsigned shift = 0; shift < 8 * sizeof(uintptr_t); shift += 8) {
        if (((varying >> shift) & 0xff) == 0)
            continue;
        size_t start[257] = {};
        for (size_t i = 0; i < count; i++)
            start[((reinterpret_cast<uintptr_t>(nodes[i]) >> shift) & 0xff) + 1]++;
        for (int digit = 0; digit < 256; digit++)
            start[digit + 1] += start[digit];
        for (size_t i = 0; i < count; i++)
            other[start[(reinterpret_cast<uintptr_t>(nodes[i]) >> shift) & 0xff]++] = nodes[i];
        std::swap(nodes, other);
    }
    return nodes;
}

} // namespace

int Graph::ScanPass(ScanMode mode, bool keepMarks, bool inOrder)
{
    DL_Iter<Link *> iter(_linklist);
    // The flag sweep finds the doubles anew.
    const ClearMarks clear = keepMarks                       ? ClearMarks::NONE
                             : mode == ScanMode::GROUP_FLAGS ? ClearMarks::MARK_AND_DOUBLE
                                                             : ClearMarks::MARK;
    if (inOrder)
        ClearLinkMarks(_linklist, clear);
    else
        SortByBeginNodeX(&iter, clear);

    int count = 0;
    ScanBeam beam(mode);
    iter.tohead();
    SweepPrefetch prefetch(_linklist);
    while (!iter.attail()) {
        Node *node = iter.item()->GetBeginNode();
        if (beam.FindNew(mode, &iter))
            count++;
        while (!iter.hitroot() && iter.item()->GetBeginNode() == node) {
            iter++;
            prefetch.Step();
        }
        if (iter.hitroot())
            break;
        beam.SetSameX(iter.item()->GetBeginNode());
        if (beam.RemoveOld(mode, &iter))
            count++;
    }
    return count;
}

namespace {

// One link of the close-node merge, in the order of its begin node at the
// start: x ascending, y descending. A column of nodes on one x (the
// corners and crossings of upright edges) is a run of equal x.
struct CloseNodeEntry {
    Link *link;
    double x, y;    // the begin node's place at the start
    uint32_t run;   // the first entry of this entry's run of equal x
    uint32_t after; // one past the last entry of that run
};

// Whether no two of the sorted entries lie on different places closer than
// tolerance in both x and y: in the order, each x is the one before or at
// least tolerance beyond it, and in a run of one x each y is the one before
// or at least tolerance below it. (NaN fails.)
bool PlacesApart(const CloseNodeEntry *entries, uint32_t count, double tolerance)
{
    for (uint32_t k = 1; k < count; k++) {
        const CloseNodeEntry &a = entries[k - 1], &b = entries[k];
        if (b.x == a.x ? !(b.y == a.y || a.y - b.y >= tolerance) : !(b.x - a.x >= tolerance))
            return false;
    }
    return true;
}

// The merge walk over entries of one place: each link's begin node, unless
// merged already, takes in the other nodes there in their order.
int MergeOnOnePlace(const CloseNodeEntry *first, const CloseNodeEntry *last)
{
    int merges = 0;
    for (const CloseNodeEntry *e = first; e != last; e++) {
        Link *link = e->link;
        if (link->_double)
            continue;
        link->_double = 1;
        Node *keep = link->GetBeginNode();
        for (const CloseNodeEntry *f = e + 1; f != last; f++) {
            Link *other = f->link;
            Node *node = other->GetBeginNode();
            if (other->_double || node == keep)
                continue;
            other->_double = 1;
            keep->AbsorbNode(node);
            merges++;
        }
    }
    return merges;
}

} // namespace

int Graph::JoinCloseNodes(int *moved)
{
    const double tolerance = GetEngineParameters().pointTolerance;
    int merges = 0;
    int moves = 0;
    {
        DL_Iter<Link *> sorter(_linklist);
        SortByBeginNodeX(&sorter, ClearMarks::MARK_AND_DOUBLE);
    }
    const auto count = static_cast<uint32_t>(_linklist->count());
    // The sort is done with its scratch memory: the entries and the marks of
    // the runs live there instead of in fresh pages on every call.
    static_assert(std::is_trivially_copyable_v<CloseNodeEntry> &&
                  alignof(CloseNodeEntry) <= alignof(std::max_align_t));
    auto *entries = static_cast<CloseNodeEntry *>(
        dl_list_detail::ThreadSortScratch().Get(count * (sizeof(CloseNodeEntry) + 1) + 1));
    char *runShifted = reinterpret_cast<char *>(entries + count);
    std::fill(runShifted, runShifted + count, char(0));
    {
        const DL_Node<Link *> *root = _linklist->rootnode();
        uint32_t k = 0;
        for (const DL_Node<Link *> *n = root->_next; n != root; n = n->_next)
            entries[k++].link = n->_item;
    }
    // The nodes lie all over memory: asked for some links ahead, their reads
    // overlap instead of waiting one after another.
    constexpr uint32_t kLinksAhead = 16, kNodesAhead = 8;
    for (uint32_t k = 0; k < count; k++) {
        if (k + kLinksAhead < count)
            __builtin_prefetch(entries[k + kLinksAhead].link);
        if (k + kNodesAhead < count)
            __builtin_prefetch(entries[k + kNodesAhead].link->GetBeginNode());
        const Node *node = entries[k].link->GetBeginNode();
        entries[k].x = node->GetX();
        entries[k].y = node->GetY();
    }
    // Where the places of the nodes are all equal or at least the tolerance
    // apart in x or in y, only nodes on one place can merge (without a
    // tolerance, none): they stand together in the order, and nothing moves.
    if (tolerance > 0 && PlacesApart(entries, count, tolerance)) {
        for (uint32_t i = 0; i < count;) {
            uint32_t end = i + 1;
            while (end < count && entries[end].x == entries[i].x && entries[end].y == entries[i].y)
                end++;
            merges += MergeOnOnePlace(entries + i, entries + end);
            i = end;
        }
        RemoveNullLinks();
        if (moved)
            *moved = 0;
        return merges;
    }
    for (uint32_t i = 0; i < count;) {
        uint32_t end = i + 1;
        while (end < count && entries[end].x == entries[i].x)
            end++;
        for (uint32_t k = i; k < end; k++) {
            entries[k].run = i;
            entries[k].after = end;
        }
        i = end;
    }
    // A link whose begin node was absorbed from another place starts at the
    // absorbing node now, away from its place in the order; a run holding
    // such a link is walked link by link. The others still stand where they
    // were sorted, which lets a walk pass over the parts of a run beyond the
    // tolerance in y.
    auto markShifted = [&](const Node *absorbed) {
        const double ax = absorbed->GetX(), ay = absorbed->GetY();
        auto k = static_cast<uint32_t>(
            std::lower_bound(entries, entries + count, std::pair(ax, ay),
                             [](const CloseNodeEntry &e, const std::pair<double, double> &p) {
                                 return e.x < p.first || (e.x == p.first && e.y > p.second);
                             }) -
            entries);
        for (; k < count && entries[k].x == ax && entries[k].y == ay; k++)
            if (entries[k].link->GetBeginNode() == absorbed)
                runShifted[entries[k].run] = 1;
    };

    for (uint32_t i = 0; i < count; i++) {
        if (i + kLinksAhead < count)
            __builtin_prefetch(entries[i + kLinksAhead].link);
        Link *link = entries[i].link;
        if (link->_double)
            continue;
        link->_double = 1;
        Node *keep = link->GetBeginNode();
        const double kx = keep->GetX(), ky = keep->GetY();
        // Whether the walk ends here; merges the entry's node when close.
        auto visit = [&](uint32_t j) {
            Link *other = entries[j].link;
            if (other->_double)
                return false;
            Node *node = other->GetBeginNode();
            // Sorted by x: nothing further on can be close.
            if (DoubleAbs(kx - node->GetX()) >= tolerance)
                return true;
            if (DoubleAbs(ky - node->GetY()) < tolerance && node != keep) {
                other->_double = 1;
                // A node absorbed where it stood leaves its links in order.
                if (node->GetX() != kx || node->GetY() != ky) {
                    moves++;
                    markShifted(node);
                }
                keep->AbsorbNode(node);
                merges++;
            }
            return false;
        };
        for (uint32_t j = i + 1; j < count;) {
            const CloseNodeEntry &e = entries[j];
            if (runShifted[e.run] || !(DoubleAbs(kx - e.x) < tolerance)) {
                if (visit(j))
                    break;
                j++;
                continue;
            }
            // A run in its sorted order within the tolerance in x: only its
            // links within the tolerance in y can merge, and none ends the walk.
            auto above = [&](const CloseNodeEntry &f) {
                return f.y > ky && DoubleAbs(ky - f.y) >= tolerance;
            };
            j = static_cast<uint32_t>(std::partition_point(entries + j, entries + e.after, above) - entries);
            const uint32_t after = e.after;
            for (; j < after; j++) {
                const double y = entries[j].y;
                if (y < ky && DoubleAbs(ky - y) >= tolerance)
                    break;
                visit(j);
            }
            j = after;
        }
    }
    RemoveNullLinks();
    if (moved)
        *moved = moves;
    return merges;
}

int Graph::RemoveNullLinks()
{
    int removed = 0;
    DL_Iter<Link *> iter(_linklist);
    iter.tohead();
    while (!iter.hitroot()) {
        Link *link = iter.item();
        if (link->GetBeginNode() != link->GetEndNode()) {
            iter++;
            continue;
        }
        Node *node = link->GetBeginNode();
        link->MergeNodes(node);
        iter.remove();
        delete link;
        // Nothing else reaches a node whose only link was a null link.
        if (node->Links().empty())
            delete node;
        removed = 1;
    }
    return removed;
}

namespace {

// Turns each node once about the origin by -90 degrees (plus90 0) or +90;
// exact, as the turn only swaps and negates the coordinates.
void RotateNodes(Node *const *nodes, Node *const *end, int plus90)
{
    const double f = plus90 == 0 ? -1.0 : 1.0;
    for (Node *const *node = nodes; node != end; node++) {
        const double x = (*node)->GetX();
        const double y = (*node)->GetY();
        (*node)->SetX(-y * f);
        (*node)->SetY(x * f);
    }
}

} // namespace

void Graph::Rotate(int plus90)
{
    // Every node turns once: the nodes are gathered and made unique first.
    // (The sweeps sort the links themselves.) The sorts' scratch memory holds
    // them, instead of fresh pages on every turn.
    const size_t count = static_cast<size_t>(_linklist->count());
    Node **gathered =
        static_cast<Node **>(dl_list_detail::ThreadSortScratch().Get(2 * count * sizeof(Node *) + 1));
    size_t n = 0;
    const DL_Node<Link *> *root = _linklist->rootnode();
    for (const DL_Node<Link *> *entry = root->_next; entry != root; entry = entry->_next)
        gathered[n++] = entry->_item->GetBeginNode();
    Node **nodes = SortByAddress(gathered, gathered + count, n);
    RotateNodes(nodes, std::unique(nodes, nodes + n), plus90);
}

void Graph::FullNodeToLinkSweep(NearSense sense)
{
    const bool turned = sense == NEAR_IN_X;
    if (turned) {
        EngineStatus("Rotate -90");
        Rotate(0);
        EngineStatus("Node to Link -90");
    }
    ScanPass(ScanMode::NODE_TO_LINK);
    if (turned) {
        EngineStatus("Rotate +90");
        Rotate(1);
    }
}

void Graph::NodeToLinkSweeps(double tolerance, size_t localShare)
{
    // The screen's pairs, up to a share of the graph past which a sweep over
    // every link costs less than one over the links about them.
    auto limit = [&] { return static_cast<size_t>(_linklist->count()) / localShare; };
    auto any = [](const std::vector<NearPair> &pairs, NearSense sense) {
        return std::any_of(pairs.begin(), pairs.end(), [&](const NearPair &p) { return p.senses & sense; });
    };
    std::vector<NearPair> pairs;
    std::vector<Link *> changed;
    // The turned sweep is judged on the graph the upright one leaves (its
    // splits bend links by up to the tolerance, and take nodes near links
    // off them).
    bool screened = false;
    if (NearNodesAndLinks(tolerance, NEAR_IN_Y | NEAR_IN_X, limit(), &pairs) &&
        (!any(pairs, NEAR_IN_Y) || LocalNodeToLinkSweep(pairs, NEAR_IN_Y, &changed))) {
        // Nodes stay where they are: the pairs of the links the upright
        // sweep left as they were hold, and those of the links it changed
        // are looked for anew.
        std::sort(changed.begin(), changed.end());
        std::erase_if(pairs, [&](const NearPair &p) {
            return !(p.senses & NEAR_IN_X) || std::binary_search(changed.begin(), changed.end(), p.link);
        });
        screened = changed.empty() || NearNodesAndLinks(tolerance, NEAR_IN_X, limit(), &pairs, &changed);
    } else {
        FullNodeToLinkSweep(NEAR_IN_Y);
        screened = NearNodesAndLinks(tolerance, NEAR_IN_X, limit(), &pairs);
    }
    if (!screened || (any(pairs, NEAR_IN_X) && !LocalNodeToLinkSweep(pairs, NEAR_IN_X, &changed))) {
        FullNodeToLinkSweep(NEAR_IN_X);
    } else {
        // The turned sweep was done without turning the graph, or had nothing
        // to split: its phases are reported all the same.
        EngineStatus("Rotate -90");
        EngineStatus("Node to Link -90");
        EngineStatus("Rotate +90");
    }
}

bool Graph::LocalNodeToLinkSweep(const std::vector<NearPair> &pairs, NearSense sense,
                                 std::vector<Link *> *changed)
{
    const bool turned = sense == NEAR_IN_X;
    // The sweep splits a link only at a node the screen finds near it, and
    // only the records of links near some node can hold a node's place in
    // the beam's order between it and such a link (the beam is in order of
    // height at every step). So a sweep over the links near a node and all
    // the links of the nodes near one finds the very same splits, in the
    // same order along each link, as a sweep over every link. Its pieces go
    // to the head of the list newest first, as the whole sweep leaves them:
    // the sorts that follow are stable, and their equal keys keep that
    // order.
    std::vector<Link *> links;
    for (const NearPair &pair : pairs) {
        if (!(pair.senses & sense))
            continue;
        links.push_back(pair.link);
        links.insert(links.end(), pair.node->Links().begin(), pair.node->Links().end());
    }
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    // The sweep steps from node to node along the begin nodes of its list:
    // every end of those links has to begin one. A link that only does that
    // stays marked, and the sweep passes over it as over a link gone by.
    std::vector<Node *> met;
    met.reserve(2 * links.size());
    for (Link *link : links) {
        met.push_back(link->GetBeginNode());
        met.push_back(link->GetEndNode());
    }
    std::sort(met.begin(), met.end());
    met.erase(std::unique(met.begin(), met.end()), met.end());
    std::vector<Link *> stepping;
    for (Node *node : met) {
        bool begins = false;
        Link *first = nullptr;
        for (Link *link : node->Links()) {
            if (link->GetBeginNode() != node)
                continue;
            if (!first)
                first = link;
            if (std::binary_search(links.begin(), links.end(), link)) {
                begins = true;
                break;
            }
        }
        if (begins)
            continue;
        if (!first)
            return false;
        stepping.push_back(first);
    }
    std::sort(stepping.begin(), stepping.end());
    for (Node *node : met)
        for (Link *link : node->Links())
            link->_mark = 1;
    for (Link *link : links)
        link->_mark = 0;
    // The links in the list's order (for nodes on one place the order
    // decides which the sweep meets first).
    DL_List<Link *> part;
    const DL_Node<Link *> *root = _linklist->rootnode();
    for (const DL_Node<Link *> *entry = root->_next; entry != root; entry = entry->_next)
        if (std::binary_search(links.begin(), links.end(), entry->_item) ||
            std::binary_search(stepping.begin(), stepping.end(), entry->_item))
            part.insend(entry->_item);
    if (turned)
        RotateNodes(met.data(), met.data() + met.size(), 0);
    // A link split keeps its begin node and ends at the first split.
    std::vector<Node *> ends;
    ends.reserve(links.size());
    for (Link *link : links)
        ends.push_back(link->GetEndNode());
    // The sweep runs on the part as this graph's list; the list comes back
    // with the new pieces at its head, also when the sweep fails.
    struct PartAsList {
        Graph *graph;
        DL_List<Link *> *whole;
        DL_List<Link *> *part;
        size_t before;
        std::vector<Link *> *pieces;
        ~PartAsList()
        {
            graph->_linklist = whole;
            const size_t added = static_cast<size_t>(part->count()) - before;
            const size_t first = pieces->size();
            const DL_Node<Link *> *root = part->rootnode();
            const DL_Node<Link *> *entry = root->_next;
            for (size_t i = 0; i < added; i++, entry = entry->_next)
                pieces->push_back(entry->_item);
            for (size_t i = pieces->size(); i-- > first;)
                whole->insbegin((*pieces)[i]);
            part->remove_all();
        }
    };
    {
        PartAsList restore{this, _linklist, &part, static_cast<size_t>(part.count()), changed};
        _linklist = &part;
        ScanPass(ScanMode::NODE_TO_LINK, true);
    }
    if (turned)
        RotateNodes(met.data(), met.data() + met.size(), 1);
    for (size_t i = 0; i < links.size(); i++)
        if (links[i]->GetEndNode() != ends[i])
            changed->push_back(links[i]);
    return true;
}

int Graph::Intersect(bool *inOrder)
{
    if (inOrder)
        *inOrder = false;
    EngineStatus("Node to Node");
    int merges = JoinCloseNodes();
    // A merge moves the absorbed node by up to the tolerance, and its links
    // swing with it: they can come to cross a link that passed close by, or
    // to overlap a collinear neighbour. The flag sweep reads every link's
    // sides from its neighbour in the beam, so one such crossing gives wrong
    // inside flags to the links below it. The passes therefore run again
    // while the closing merge moved something; the nodes made in a further
    // round lie close to the moved ones and mostly merge away at once. Nodes
    // merged where they already were (crossings made twice at one spot by
    // overlapping links) move nothing and need no further round.
    constexpr int kMaxRounds = 8;
    for (int round = 0; round < kMaxRounds; round++) {
        if (_linklist->count() < 3)
            return merges;
        EngineStatus("Node to Link 0");
        // Without a node near a link in a sweep's sense that sweep splits
        // nothing, and the sweeps after it sort the links as they would after
        // it (the sorts are stable, and links of one begin node keep their
        // order in both turns of the graph): it is left out. With few such
        // nodes it runs over the links about them only.
        const double tolerance = GetEngineParameters().pointTolerance;
        NodeToLinkSweeps(tolerance);
        EngineStatus("intersect");
        ScanPass(ScanMode::LINK_CROSSINGS);
        EngineStatus("Node to Node");
        int moved = 0;
        merges = JoinCloseNodes(&moved);
        if (moved == 0) {
            // The merge sorted the links, and nodes it merged stood on one place.
            if (inOrder)
                *inOrder = true;
            return merges;
        }
    }
    // The last merge still moved nodes: links may cross or pass within the
    // tolerance of nodes they were not split at, and the flags read from the
    // beam can be wrong there (a result boundary with open ends). The
    // operation goes on with what it has, and tells that its result is not
    // complete.
    NotePartialResult();
    return merges;
}
