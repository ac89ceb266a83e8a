/*
 * Computes the normalised equation of a line from a link's nodes or two loose points, tells where
 * points lie against it, intersects lines and gathers crossing nodes. A line made for a link
 * starts without parameters: Calculate_Y, PointOnLine and PointInLine compute them on first need.
 * The const methods cannot do that and work on _a, _b and _c as they stand, so a calculation must
 * come before them. The crossing list keeps the order of addition, and a set beside it speeds up
 * the check against doubles once the list is long.
 */
#include "engine/polygon/line.h"

#include <algorithm>
#include <cmath>

#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/link.h"
#include "engine/polygon/node.h"

Line::Line(const LPoint *begin, const LPoint *end) { SetParameters(*begin, *end); }

// The crossing list and its index stay with the original: each line deletes its own in the
// destructor, so shared pointers would be freed twice.
Line::Line(const Line &other)
    : _a(other._a), _b(other._b), _c(other._c), _link(other._link), _valid(other._valid)
{
}

void Line::DropCrossings()
{
    delete _crossings;
    _crossings = nullptr;
    delete _crossingSet;
    _crossingSet = nullptr;
}

void Line::SetParameters(const LPoint &begin, const LPoint &end)
{
    // From (0, 0) to (10, 0) this gives a = 0 and b = -10, normalised to (0, -1) with _c = 0; the
    // point (5, 3) then has distance -3, left of the link.
    double a = end.GetY() - begin.GetY();
    double b = begin.GetX() - end.GetX();
    const double length = std::sqrt(a * a + b * b);
    if (length == 0)
        EngineError("length = 0", "CalculateLineParameters");
    _a = a / length;
    _b = b / length;
    _c = -(begin.GetX() * _a + begin.GetY() * _b);
    // While this is set the methods that compute on need keep the parameters, so after a node of
    // the link moves they must be calculated again explicitly.
    _valid = 1;
}

void Line::CalculateLineParameters() { SetParameters(*_link->GetBeginNode(), *_link->GetEndNode()); }

void Line::CalculateLineParameters(const LPoint *begin, const LPoint *end) { SetParameters(*begin, *end); }

double Line::Calculate_Y(double x)
{
    if (!_valid)
        CalculateLineParameters();
    if (_a == 0)
        return _link->GetBeginNode()->GetY();
    return -(x * _a + _c) / _b;
}

double Line::Calculate_Y_from_X(double x) const
{
    if (_a == 0)
        return _link->GetBeginNode()->GetY();
    return -(x * _a + _c) / _b + 0.5;
}

void Line::Virtual_Point(LPoint *point, double distance) const
{
    // (_a, _b) points to the right of the line, hence the minus for a move to the left.
    point->SetX(point->GetX() - _a * distance);
    point->SetY(point->GetY() - _b * distance);
}

PointStatus Line::PointOnLine(const LPoint *point, double &distance, double marge)
{
    if (!_valid)
        CalculateLineParameters();
    distance = _a * point->GetX() + _b * point->GetY() + _c;
    if (distance < -marge)
        return PointStatus::LEFT_SIDE;
    if (distance > marge)
        return PointStatus::RIGHT_SIDE;
    return PointStatus::ON_LINE;
}

PointStatus Line::PointInLine(const LPoint *point, double &distance, double marge)
{
    const PointStatus status = PointOnLine(point, distance, marge);
    if (status != PointStatus::ON_LINE)
        return status;
    const Node *begin = _link->GetBeginNode();
    const Node *end = _link->GetEndNode();
    const double x = point->GetX();
    const double y = point->GetY();
    // The box around the link is widened by marge: for a link from (0, 0) to (10, 0) and marge 1,
    // (10.5, 0.5) is IN_LINK, while (12, 0) is only ON_LINE.
    if (x >= std::min(begin->GetX(), end->GetX()) - marge &&
        x <= std::max(begin->GetX(), end->GetX()) + marge &&
        y >= std::min(begin->GetY(), end->GetY()) - marge &&
        y <= std::max(begin->GetY(), end->GetY()) + marge)
        return PointStatus::IN_LINK;
    return PointStatus::ON_LINE;
}

int Line::TryIntersectionPoint(LPoint *result, const Line *other) const
{
    // For two unit normals this is the sine of the angle between the lines. Only an exact 0 counts
    // as parallel, and *result is then left untouched.
    const double det = _a * other->_b - _b * other->_a;
    if (det == 0)
        return 0;
    result->SetX((_b * other->_c - _c * other->_b) / det);
    result->SetY((_c * other->_a - _a * other->_c) / det);
    return 1;
}

void Line::IntersectionPoint(LPoint *result, const Line *other) const
{
    if (!TryIntersectionPoint(result, other))
        EngineError("colliniar lines", "line");
}

Node *Line::Intersect(Line *other)
{
    LPoint crossing;
    IntersectionPoint(&crossing, other);
    Node *node = new Node(&crossing);
    AddNewCrossing(node);
    other->AddNewCrossing(node);
    return node;
}

void Line::AddCrossing(Node *node)
{
    if (_link && (node == _link->GetBeginNode() || node == _link->GetEndNode()))
        return;
    if (!_crossings) {
        AddNewCrossing(node);
        return;
    }
    // A link crossed by many others would make the look-up quadratic.
    constexpr int kIndexedFrom = 8;
    if (_crossings->count() < kIndexedFrom) {
        DL_Iter<Node *> look(_crossings);
        if (look.has(node))
            return;
    } else {
        // Every addition goes into the index too, so an index of another size
        // than the list missed a removal: it is built anew.
        if (!_crossingSet || _crossingSet->size() != static_cast<size_t>(_crossings->count())) {
            delete _crossingSet;
            _crossingSet = new std::unordered_set<Node *>;
            DL_Iter<Node *> all(_crossings);
            while (all.iterate())
                _crossingSet->insert(all.item());
        }
        if (_crossingSet->count(node))
            return;
    }
    AddNewCrossing(node);
}

void Line::AddNewCrossing(Node *node)
{
    if (!_crossings)
        _crossings = new DL_List<Node *>;
    _crossings->insend(node);
    // List and index must keep the same size, as AddCrossing compares them. A node added twice
    // here would make the list longer for good, and each checked addition would rebuild the index.
    if (_crossingSet)
        _crossingSet->insert(node);
}

Node *Line::AddCrossing(double x, double y)
{
    // A node made here is neither of the link's nodes nor held already.
    Node *node = new Node(x, y);
    AddNewCrossing(node);
    return node;
}

bool Line::CrossingsEmpty() const { return !_crossings || _crossings->empty(); }
