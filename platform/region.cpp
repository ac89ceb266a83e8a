/*
 * Keeps regions as trees of polygons joined by set operations and turns them into pixels on
 * demand. The public calls look up a region by handle and either build a new shape node, test one
 * pixel, or rasterise the tree into runs per row for painting and clipping. Shape nodes are
 * immutable and shared, so combining, copying or selecting a region passes pointers and copies no
 * geometry. Long unions are flattened before they are walked, while the other operations recurse
 * into their two operands.
 */
#include "platform/region.h"

#include "platform/dc.h"
#include "platform/gdi_objects.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace gdi {

// A polygon (rectangles are polygons made by CreateRectRgn) or the
// combination of two shapes. Shapes are shared and never changed, so a
// region combined into another or selected as a clip may go on changing or
// be deleted.
struct RegionShape {
    // Polygon nodes use points, fillMode and rectangle; the other kinds use first and second,
    // which must both be set.
    enum class Op { Polygon, And, Or, Xor, Diff };
    Op op = Op::Polygon;
    std::vector<POINT> points;
    int fillMode = ALTERNATE;
    bool rectangle = false;
    std::shared_ptr<const RegionShape> first, second;
};

} // namespace gdi

using gdi::RegionShape;

namespace {

// A change to a region replaces this pointer and leaves the old shape to its other holders. It
// must not be null, as the public calls dereference it unchecked.
struct Region : gdi::Object {
    Region() : Object(gdi::Kind::Region) {}
    std::shared_ptr<const RegionShape> shape;
};

using Runs = std::vector<std::pair<int, int>>;

// Runs sorted and joined where they meet or overlap.
void normalise(Runs &runs)
{
    std::sort(runs.begin(), runs.end());
    size_t out = 0;
    for (const auto &r : runs) {
        if (out > 0 && r.first <= runs[out - 1].second)
            runs[out - 1].second = std::max(runs[out - 1].second, r.second);
        else
            runs[out++] = r;
    }
    runs.resize(out);
}

// Decides one point from its membership in the two operands; both the run and the single-pixel
// code rely on it, so they agree. A Polygon has no operands and falls out to false.
bool keeps(RegionShape::Op op, bool a, bool b)
{
    switch (op) {
    case RegionShape::Op::And:
        return a && b;
    case RegionShape::Op::Or:
        return a || b;
    case RegionShape::Op::Xor:
        return a != b;
    case RegionShape::Op::Diff:
        return a && !b;
    case RegionShape::Op::Polygon:
        break;
    }
    return false;
}

// The runs of one row of two shapes combined by op.
Runs combineRuns(RegionShape::Op op, const Runs &a, const Runs &b)
{
    std::vector<int> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Runs *runs : {&a, &b})
        for (const auto &[l, r] : *runs) {
            edges.push_back(l);
            edges.push_back(r);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Runs out;
    size_t ia = 0, ib = 0;
    // For (0,10) Diff (4,6) the edges are 0, 4, 6, 10. The intervals from 0 and from 6 are kept
    // and the one from 4 is dropped, which gives (0,4) and (6,10).
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const int x = edges[k];
        // Since x only grows, the indexes move forward and the runs are passed over once.
        while (ia < a.size() && a[ia].second <= x)
            ++ia;
        while (ib < b.size() && b[ib].second <= x)
            ++ib;
        const bool inA = ia < a.size() && a[ia].first <= x;
        const bool inB = ib < b.size() && b[ib].first <= x;
        if (!keeps(op, inA, inB))
            continue;
        // Kept intervals that touch are joined, so the output meets the same conditions as the
        // input and can be combined again.
        if (!out.empty() && out.back().second == x)
            out.back().second = edges[k + 1];
        else
            out.emplace_back(x, edges[k + 1]);
    }
    return out;
}

// The shapes a union is made of: a region built by joining many polygons
// one after another is a long chain of unions, taken here as one union of
// all of them rather than walked link by link.
std::vector<const RegionShape *> unionOperands(const RegionShape &shape)
{
    std::vector<const RegionShape *> out, pending{&shape};
    while (!pending.empty()) {
        const RegionShape *s = pending.back();
        pending.pop_back();
        if (s->op == RegionShape::Op::Or) {
            // The second operand goes on the stack first, so the parts come out from left to
            // right: ((P or Q) or R) gives P, Q, R.
            pending.push_back(s->second.get());
            pending.push_back(s->first.get());
        } else {
            out.push_back(s);
        }
    }
    return out;
}

// The runs of every row of the shape on a width x height surface.
std::vector<Runs> rasterise(const RegionShape &shape, int width, int height)
{
    std::vector<Runs> rows(size_t(std::max(height, 0)));
    if (shape.op == RegionShape::Op::Polygon || shape.op == RegionShape::Op::Or) {
        for (const RegionShape *part : unionOperands(shape)) {
            if (part->op == RegionShape::Op::Polygon) {
                // Parts simply add their runs, overlapping or not; normalise merges them once at
                // the end. The callback does not check y, so it relies on rows within the surface.
                gdi::ScanPolygon(part->points.data(), int(part->points.size()), part->fillMode, width, height,
                                 [&rows](int y, int xa, int xb) { rows[size_t(y)].emplace_back(xa, xb); });
                continue;
            }
            const std::vector<Runs> more = rasterise(*part, width, height);
            for (size_t y = 0; y < rows.size(); ++y)
                rows[y].insert(rows[y].end(), more[y].begin(), more[y].end());
        }
        for (Runs &r : rows)
            normalise(r);
        return rows;
    }
    const std::vector<Runs> a = rasterise(*shape.first, width, height);
    const std::vector<Runs> b = rasterise(*shape.second, width, height);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = combineRuns(shape.op, a[y], b[y]);
    return rows;
}

// Whether the pixel belongs to the shape: the shape seen from the pixel, on
// a surface of that one pixel.
bool containsPixel(const RegionShape &shape, int x, int y)
{
    if (shape.op == RegionShape::Op::Or) {
        const std::vector<const RegionShape *> parts = unionOperands(shape);
        return std::any_of(parts.begin(), parts.end(),
                           [x, y](const RegionShape *part) { return containsPixel(*part, x, y); });
    }
    if (shape.op != RegionShape::Op::Polygon)
        return keeps(shape.op, containsPixel(*shape.first, x, y), containsPixel(*shape.second, x, y));
    // The shape is moved so that the pixel lands on (0, 0) of a 1 x 1 surface: for pixel (12, 5) a
    // corner at (10, 5) becomes (-2, 0). The copy is needed because shapes are shared.
    std::vector<POINT> moved(shape.points);
    for (POINT &p : moved) {
        p.x = LONG(int64_t(p.x) - x);
        p.y = LONG(int64_t(p.y) - y);
    }
    bool inside = false;
    gdi::ScanPolygon(moved.data(), int(moved.size()), shape.fillMode, 1, 1,
                     [&inside](int, int, int) { inside = true; });
    return inside;
}

struct Box {
    RECT r;
    bool empty() const { return r.left >= r.right || r.top >= r.bottom; }
};

// The box of two boxes together.
Box unite(const Box &a, const Box &b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {RECT{std::min(a.r.left, b.r.left), std::min(a.r.top, b.r.top), std::max(a.r.right, b.r.right),
                 std::max(a.r.bottom, b.r.bottom)}};
}

// Needs at least one point in a polygon, which both creating functions guarantee.
Box boxOf(const RegionShape &shape)
{
    if (shape.op == RegionShape::Op::Or) {
        Box out{RECT{0, 0, 0, 0}};
        for (const RegionShape *part : unionOperands(shape))
            out = unite(out, boxOf(*part));
        return out;
    }
    if (shape.op == RegionShape::Op::Polygon) {
        RECT b{shape.points[0].x, shape.points[0].y, shape.points[0].x, shape.points[0].y};
        for (const POINT &p : shape.points) {
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
        return {b};
    }
    const Box a = boxOf(*shape.first), b = boxOf(*shape.second);
    switch (shape.op) {
    case RegionShape::Op::And:
        // Operands that lie apart cross over here: spans 0 to 10 and 20 to 30 give left 20 and
        // right 10, which counts as empty.
        return {RECT{std::max(a.r.left, b.r.left), std::max(a.r.top, b.r.top), std::min(a.r.right, b.r.right),
                     std::min(a.r.bottom, b.r.bottom)}};
    case RegionShape::Op::Diff:
        return a;
    default: // exclusive or: within the union's box
        return unite(a, b);
    }
}

// Emptiness is tested first, so a rectangle of zero width is a NULLREGION. The rectangle flag is
// set by CreateRectRgn alone; two rectangles that intersect in a rectangle are still a
// COMPLEXREGION.
int kindOf(const RegionShape &shape)
{
    if (boxOf(shape).empty())
        return NULLREGION;
    return shape.rectangle ? SIMPLEREGION : COMPLEXREGION;
}

Region *findRegion(HRGN region) { return gdi::FindAs<Region>(region, gdi::Kind::Region); }

// The object is handed over to the GDI object table and stays there until DeleteObject.
HRGN newRegion(std::shared_ptr<const RegionShape> shape)
{
    auto *r = new Region;
    r->shape = std::move(shape);
    return gdi::Add(r);
}

} // namespace

namespace gdi {

// Negative sizes become 0 and give no rows. The result is const and shared, so it can be kept by
// several holders.
std::shared_ptr<const ClipSpans> RasteriseRegion(const RegionShape &shape, int width, int height)
{
    auto spans = std::make_shared<ClipSpans>();
    spans->width = std::max(width, 0);
    spans->height = std::max(height, 0);
    spans->rows = rasterise(shape, spans->width, spans->height);
    return spans;
}

} // namespace gdi

HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode)
{
    if (!points || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING))
        return 0;
    auto shape = std::make_shared<RegionShape>();
    shape->points.assign(points, points + count);
    shape->fillMode = fillMode;
    return newRegion(std::move(shape));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    auto shape = std::make_shared<RegionShape>();
    shape->points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    shape->rectangle = true;
    return newRegion(std::move(shape));
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode)
{
    Region *d = findRegion(dest);
    const Region *a = findRegion(source1);
    // For RGN_COPY the first source stands in for the second, so an invalid second handle does not
    // fail the check below.
    const Region *b = mode == RGN_COPY ? a : findRegion(source2);
    if (!d || !a || !b)
        return RGN_ERROR;
    if (mode == RGN_COPY) {
        d->shape = a->shape;
        return kindOf(*d->shape);
    }
    using Op = RegionShape::Op;
    static constexpr std::pair<int, Op> kOps[] = {
        {RGN_AND, Op::And}, {RGN_OR, Op::Or}, {RGN_XOR, Op::Xor}, {RGN_DIFF, Op::Diff}};
    const auto op = std::ranges::find(kOps, mode, &std::pair<int, Op>::first);
    if (op == std::end(kOps))
        return RGN_ERROR;
    auto shape = std::make_shared<RegionShape>();
    shape->op = op->second;
    shape->first = a->shape;
    shape->second = b->shape;
    // Assigned last, when the new node already holds both operands. With dest as a source, its old
    // shape lives on as a child of the new one.
    d->shape = std::move(shape);
    return kindOf(*d->shape);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    const Region *r = findRegion(region);
    return r && containsPixel(*r->shape, x, y) ? TRUE : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN region)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    const Region *r = findRegion(region);
    if (!dc || !r)
        return FALSE;
    // A null brush, or a Begin that returns false, paints nothing and still counts as success.
    if (!dc->Begin() || dc->brushNull)
        return TRUE;
    // The runs of a row do not overlap, so a pixel shared by several parts is filled once; with a
    // raster operation such as exclusive or, a second fill would undo the first.
    const std::vector<Runs> rows = rasterise(*r->shape, dc->width, dc->height);
    for (size_t y = 0; y < rows.size(); ++y)
        for (const auto &[xa, xb] : rows[y])
            dc->FillSpan(int(y), xa, xb);
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return RGN_ERROR;
    if (!region) {
        // The shape and the spans worked out from it are dropped together; keeping the old spans
        // would go on clipping to the earlier region.
        dc->clipShape.reset();
        dc->clip.reset();
        return NULLREGION;
    }
    const Region *r = findRegion(region);
    if (!r)
        return RGN_ERROR;
    dc->clipShape = r->shape;
    dc->clip.reset(); // worked out at the next drawing call, at the target's size
    return kindOf(*r->shape);
}

int GetClipRgn(HDC hdc, HRGN region)
{
    const gdi::DeviceContext *dc = gdi::FindDC(hdc);
    Region *r = findRegion(region);
    if (!dc || !r)
        return -1;
    if (!dc->clipShape)
        return 0;
    // Shares the shape with the context. Later changes to the region replace its own pointer, so
    // the context's clip stays as it is.
    r->shape = dc->clipShape;
    return 1;
}
