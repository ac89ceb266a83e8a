/*
 * Keeps a link's two node pointers in step with the link lists of those nodes, derives the
 * operation bits from the inside flags, and judges how links turn around a shared node.
 * Construction enters the link at both nodes; Detach, ReplaceNode and MergeNodes take it out
 * again, and only Detach deletes a node left without links. The four inside flags must be set
 * before SetOperationFlags reads them. TurnOrder rests on three calls of SideOf, which measures
 * against the engine's line accuracy.
 */
#include "engine/polygon/link.h"

#include <array>

#include "engine/polygon/engine_operation.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/line.h"
#include "engine/polygon/node.h"

Link::Link() { ResetFlags(); }

Link::Link(int graphnum, Node *begin, Node *end) : _graphnum(graphnum), _beginnode(begin), _endnode(end)
{
    // The flag bits have no initialisers of their own, so every constructor has to clear them.
    ResetFlags();
    _beginnode->AttachLink(this);
    _endnode->AttachLink(this);
}

Link::Link(Node *begin, Node *end) : Link(0, begin, end) {}

Link::~Link() noexcept(false) { Detach(); }

void Link::Detach()
{
    // A link from a node to itself is in that node's list twice; the node
    // goes only once both entries are gone.
    if (_beginnode) {
        Node *node = _beginnode;
        // With the pointer cleared, a second Detach, such as the destructor's after an explicit
        // call, finds nothing to do.
        _beginnode = nullptr;
        node->DetachLink(this);
        if (node->Links().empty() && node != _endnode)
            delete node;
    }
    if (_endnode) {
        Node *node = _endnode;
        _endnode = nullptr;
        node->DetachLink(this);
        if (node->Links().empty())
            delete node;
    }
}

void Link::ResetFlags()
{
    _mark = _hole = _top_hole = 0;
    _a_left = _a_right = _b_left = _b_right = 0;
    _double = _union = _a_minus_b = _b_minus_a = _intersect = _exor = 0;
    _group = 0;
}

namespace {

// The operation bits of a link for each of the 16 settings of its inside
// flags: set where the region differs on the two sides.
struct OperationBits {
    bool unite, intersect, exor, aMinusB, bMinusA;
};

constexpr std::array<OperationBits, 16> kOperationBits = [] {
    std::array<OperationBits, 16> table{};
    for (unsigned flags = 0; flags < 16; flags++) {
        // The bit order must match the index built in SetOperationFlags. Flags 6 mean A on the
        // right and B on the left: union, intersection and exclusive or are equal on both sides
        // and stay unset, while both differences are set.
        const bool al = flags & 1, ar = flags & 2, bl = flags & 4, br = flags & 8;
        table[flags] = {(al || bl) != (ar || br), (al && bl) != (ar && br), (al != bl) != (ar != br),
                        (al && !bl) != (ar && !br), (bl && !al) != (br && !ar)};
    }
    return table;
}();

} // namespace

void Link::SetOperationFlags()
{
    // Every link of a graph passes here: a table look-up, not five formulas.
    const OperationBits &bits = kOperationBits[_a_left | _a_right << 1 | _b_left << 2 | _b_right << 3];
    _union = bits.unite;
    _intersect = bits.intersect;
    _exor = bits.exor;
    _a_minus_b = bits.aMinusB;
    _b_minus_a = bits.bMinusA;
}

uint32_t Link::FlagWord() const
{
    // The position in this array is the bit number: _mark is bit 0, _double bit 7, _group bit 13.
    const uint32_t bits[] = {_mark,   _hole,  _top_hole,  _a_left,    _a_right,   _b_left, _b_right,
                             _double, _union, _a_minus_b, _b_minus_a, _intersect, _exor,   _group};
    uint32_t word = 0;
    for (int i = 0; i < 14; i++)
        word |= bits[i] << i;
    return word;
}

Node *Link::GetLowNode() const { return _beginnode->GetY() < _endnode->GetY() ? _beginnode : _endnode; }

Node *Link::GetHighNode() const { return _beginnode->GetY() > _endnode->GetY() ? _beginnode : _endnode; }

bool Link::IsVertical() const { return _beginnode->GetX() == _endnode->GetX(); }

// Looks only at the first and last entry of the node's list, so it suits nodes with two links,
// where it gives the other one. A link alone at the node gets itself back, and one between others
// gets null.
Link *Link::NextAt(Node *node) const
{
    const NodeLinks &links = node->Links();
    if (links.empty())
        return nullptr;
    Link *first = links.first();
    Link *last = links.last();
    if (first == this)
        return last;
    if (last == this)
        return first;
    return nullptr;
}

void Link::Redirect(Node *node)
{
    if (node != _beginnode) {
        Node *swap = _beginnode;
        _beginnode = _endnode;
        _endnode = swap;
    }
}

// Any oldNode other than the begin node is taken for the end node. An old node left without links
// is not deleted here, unlike in Detach.
void Link::ReplaceNode(Node *oldNode, Node *newNode)
{
    if (_beginnode == oldNode) {
        oldNode->DetachLink(this);
        newNode->AttachLink(this);
        _beginnode = newNode;
    } else {
        oldNode->DetachLink(this);
        newNode->AttachLink(this);
        _endnode = newNode;
    }
}

// The link leaves both lists before the nodes are joined, and its pointers end up null, so that
// its later destruction touches neither node. keep must be one of the link's two nodes.
void Link::MergeNodes(Node *keep)
{
    _beginnode->DetachLink(this);
    _endnode->DetachLink(this);
    if (_beginnode != _endnode)
        keep->AbsorbNode(keep == _beginnode ? _endnode : _beginnode);
    _beginnode = nullptr;
    _endnode = nullptr;
}

bool Link::IsZeroLength(double marge) const { return _beginnode->Equal(*_endnode, marge); }

bool Link::BelowIsOutside(int operation) const
{
    // Walking to the right, the region below is on the right-hand side; otherwise the left flags
    // are read, for a vertical link too.
    const bool toRight = _endnode->GetX() > _beginnode->GetX();
    const bool a = toRight ? _a_right : _a_left;
    const bool b = toRight ? _b_right : _b_left;
    switch (operation) {
    case OP_INTERSECTION:
        return !(a && b);
    case OP_UNION:
        return !(a || b);
    case OP_EXCLUSIVE_OR:
        return a == b;
    case OP_A_MINUS_B:
        return !(a && !b);
    case OP_B_MINUS_A:
        return !(b && !a);
    default:
        return false;
    }
}

LinkSide Link::SideOf(Link *other)
{
    // The links must share a node: when the end node is not common, the begin node is taken as
    // shared without a check.
    Node *shared = (_endnode == other->_beginnode || _endnode == other->_endnode) ? _endnode : _beginnode;
    Node *far = shared == other->_beginnode ? other->_endnode : other->_beginnode;
    Line line(this);
    line.CalculateLineParameters();
    // The far node's distance from the line, taken from the shared node on
    // it: through the line's constant, far out in the plane (some 10^13
    // internal units) its rounding alone outgrows the accuracy, and links
    // running straight on were taken for a turn.
    const double distance =
        line.GetA() * (far->GetX() - shared->GetX()) + line.GetB() * (far->GetY() - shared->GetY());
    const double marge = GetEngineParameters().lineAccuracy;
    if (!(distance < -marge) && !(distance > marge))
        return LinkSide::ON;
    const bool right = distance > marge;
    // The distance is measured in the link's own direction. Seen from the end node the view is
    // reversed, so the sides change places: for a link from (0, 0) to (10, 0), another going on to
    // (10, -5) lies LEFT.
    if (shared == _beginnode)
        return right ? LinkSide::RIGHT : LinkSide::LEFT;
    return right ? LinkSide::LEFT : LinkSide::RIGHT;
}

// Compares how far l1 and l2 are turned clockwise from this link around the node all three share:
// RIGHT when l1 is turned further, LEFT when l2 is. With this link pointing north, l1 east and l2
// north-east, p, q and the reversed r are all RIGHT, and so is the answer.
LinkSide Link::TurnOrder(Link *l1, Link *l2)
{
    const LinkSide p = SideOf(l1);
    const LinkSide q = SideOf(l2);
    // SideOf gives l2 as seen from l1; reversing it gives l1 as seen from l2, the same sense as p
    // and q.
    LinkSide r = l1->SideOf(l2);
    if (r == LinkSide::RIGHT)
        r = LinkSide::LEFT;
    else if (r == LinkSide::LEFT)
        r = LinkSide::RIGHT;

    using enum LinkSide;
    switch (p) {
    case RIGHT:
        if (q == LEFT || r == LEFT)
            return LEFT;
        if (q == ON || r == ON)
            return ON;
        return RIGHT;
    case ON:
        // ON covers both a link opposite to this one and one lying over it. With this link north
        // and l2 west, an l1 to the south makes r LEFT, so l2 is turned further; an l1 to the
        // north does not.
        if (q == LEFT)
            return r == LEFT ? LEFT : ON;
        if (q == ON)
            return ON;
        return r == RIGHT ? RIGHT : ON;
    case LEFT:
    default:
        if (q == LEFT)
            return r;
        if (q == ON)
            return r == RIGHT ? RIGHT : ON;
        return RIGHT;
    }
}
