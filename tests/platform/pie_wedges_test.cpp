/*
 * Checks that PieWedges, which draws a list of wedges in one call, leaves the same pixels as one
 * Pie call per wedge with a solid brush of the wedge's colour. Two canvases start from the same
 * pattern and the same pen, raster operation and clip region; one gets the single call, the other
 * the separate pies, and the images are compared. A table covers chosen shapes, and a seeded
 * random run covers many small charts. Further tests cover refused input and SinCosAll, whose
 * results must equal those of std::cos and std::sin.
 */
#include "platform/address_sanitizer.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/palette.h"
#include "platform/region.h"
#include "platform/sines.h"
#include "tests/support/canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A wedge by its radials' angles in degrees (counter-clockwise on the
// screen from three o'clock); a start equal to the end gives the whole pie.
struct Spec {
    // Angles need not lie within one turn: 250 to 370 ends at ten degrees.
    double from, to;
};

// The point at `length` from the centre of the box in the direction of
// `degrees`.
POINT radial(const RECT &box, double degrees, double length)
{
    // The edges become double before they are added, so odd sums keep their half: a box from 10 to
    // 51 has its centre at 30.5.
    const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    const double a = degrees * 3.141592653589793 / 180;
    // The sine is subtracted because y grows downwards on the canvas, which makes growing angles
    // turn counter-clockwise.
    return POINT{LONG(std::lround(cx + length * std::cos(a))), LONG(std::lround(cy - length * std::sin(a)))};
}

std::vector<Spec> equalSlices(int n)
{
    std::vector<Spec> s;
    // The end of slice k and the start of slice k + 1 come from the same expression, so neighbours
    // share exactly the same radial point.
    for (int k = 0; k < n; ++k)
        s.push_back({360.0 * k / n, 360.0 * (k + 1) / n});
    return s;
}

// Fills the canvas with a pattern, so that a pixel left as it was differs
// from one drawn over.
void pattern(Canvas &c)
{
    for (int y = 0; y < c.image.height(); ++y)
        for (int x = 0; x < c.image.width(); ++x)
            c.image.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF));
}

// Where two images first differ, for the failure message.
std::string firstDifference(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return "none";
}

// The contexts' set-ups under which wedges are drawn.
struct Look {
    const char *name;
    // PS_NULL draws no outline, which leaves the fills alone to be compared, with no border to
    // hide their edges.
    int penStyle, penWidth;
    // The raster operation shows how often a pixel is painted. Under R2_XORPEN a second pass with
    // the same colour restores the old value, and under R2_NOT each pass inverts again, so
    // overlaps and shared borders must be painted as many times as separate pies would paint them.
    int rop;
    bool clip;
};

// The wedges' colours: plain ones and palette indexes.
const COLORREF kColours[] = {RGB(200, 0, 0), PALETTEINDEX(9), RGB(0, 0, 220), RGB(250, 200, 0),
                             PALETTEINDEX(30)};

// Holds the helpers that turn angles into wedges and run one comparison. It keeps no state between
// tests.
class PieWedgesTest : public ::testing::Test {
protected:
    // For a box 41 wide and 33 high the length is 41 * 0.75 + 3 = 33.75, well past the rim, which
    // is at most 20.5 from the centre.
    std::vector<PieWedge> wedges(const RECT &box, const std::vector<Spec> &specs) const
    {
        // Radials reach past the rim, as callers' points on the rim may.
        const double length = std::max(box.right - box.left, box.bottom - box.top) * 0.75 + 3;
        std::vector<PieWedge> w;
        for (size_t i = 0; i < specs.size(); ++i) {
            const POINT start = radial(box, specs[i].from, length);
            const POINT end = specs[i].from == specs[i].to ? start : radial(box, specs[i].to, length);
            // The colours repeat after the fifth wedge, so long lists reuse them and mix plain
            // colours with palette indexes.
            w.push_back(PieWedge{start, end, kColours[i % std::size(kColours)]});
        }
        return w;
    }

    // Draws the wedges on two canvases, together and one Pie at a time,
    // and compares them pixel for pixel.
    void expectSameAsOneByOne(const char *name, int width, int height, const RECT &box,
                              const std::vector<PieWedge> &w, const Look &look)
    {
        Canvas together(width, height), oneByOne(width, height);
        HPEN pen = CreatePen(look.penStyle, look.penWidth, RGB(0, 0, 0));
        // The clip region is the middle of the canvas: for 60 by 50 it runs from 15,10 to 45,40,
        // so it cuts through the box in most cases.
        HRGN clip = CreateRectRgn(width / 4, height / 5, width * 3 / 4, height * 4 / 5);
        // A hatched brush that no wedge uses. If PieWedges left one of its own brushes selected,
        // the check after the drawing would see another handle.
        HBRUSH own = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
        for (Canvas *c : {&together, &oneByOne}) {
            pattern(*c);
            SelectObject(c->dc, pen);
            SelectObject(c->dc, own);
            SetROP2(c->dc, look.rop);
            if (look.clip)
                SelectClipRgn(c->dc, clip);
            // A position away from the origin, so that a moved or reset one is noticed below.
            MoveToEx(c->dc, 3, 4, nullptr);
        }
        EXPECT_TRUE(
            PieWedges(together.dc, box.left, box.top, box.right, box.bottom, w.data(), int(w.size())));
        // The reference drawing keeps the order of the list, since later wedges cover earlier ones
        // where they overlap.
        for (const PieWedge &p : w) {
            HBRUSH brush = CreateSolidBrush(p.colour);
            SelectObject(oneByOne.dc, brush);
            Pie(oneByOne.dc, box.left, box.top, box.right, box.bottom, p.start.x, p.start.y, p.end.x,
                p.end.y);
            // The context gets its own brush back first, because a brush must not be deleted while
            // it is selected.
            SelectObject(oneByOne.dc, own);
            DeleteObject(brush);
        }
        EXPECT_TRUE(together.image == oneByOne.image)
            << name << " (" << look.name << "): first difference at "
            << firstDifference(together.image, oneByOne.image);
        // The context's brush and position are as they were.
        EXPECT_EQ(SelectObject(together.dc, GetStockObject(WHITE_BRUSH)), own) << name;
        // MoveToEx hands back the previous position through its last argument, which is how the
        // position is read here.
        POINT at{};
        MoveToEx(together.dc, 0, 0, &at);
        EXPECT_EQ(at.x, 3);
        EXPECT_EQ(at.y, 4);
        // Stock objects replace the shared pen and brush in both contexts before those are
        // deleted.
        for (Canvas *c : {&together, &oneByOne}) {
            SelectObject(c->dc, GetStockObject(BLACK_PEN));
            SelectObject(c->dc, GetStockObject(WHITE_BRUSH));
            SelectClipRgn(c->dc, 0);
        }
        DeleteObject(own);
        DeleteObject(clip);
        DeleteObject(pen);
    }
};

TEST_F(PieWedgesTest, DrawnTogetherTheyLeaveWhatPiesDrawnOneByOneLeave)
{
    // The table leans on the edges of the input: no wedges, equal radials at the start, middle and
    // end of the list, boxes of no width or a few pixels, boxes far larger than the canvas or
    // partly off it, and a list of 300.
    const struct {
        const char *name;
        int width, height;
        RECT box;
        std::vector<Spec> specs;
    } cases[] = {
        {"one wedge", 60, 50, {10, 8, 51, 41}, {{0, 90}}},
        {"a chart of four", 60, 50, {10, 8, 51, 41}, {{0, 90}, {90, 200}, {200, 300}, {300, 359.6}}},
        {"thirty-two slices", 90, 80, {5, 4, 86, 77}, equalSlices(32)},
        {"no wedges", 20, 20, {2, 2, 18, 18}, {}},
        {"coinciding radials: a whole pie between others",
         60,
         50,
         {10, 8, 51, 41},
         {{0, 120}, {45, 45}, {200, 300}}},
        {"a whole pie first", 40, 40, {5, 5, 36, 36}, {{30, 30}, {0, 90}, {180, 270}}},
        {"a whole pie last", 40, 40, {5, 5, 36, 36}, {{0, 90}, {180, 270}, {300, 300}}},
        {"overlapping wedges in any order",
         50,
         50,
         {4, 4, 47, 45},
         {{0, 180}, {90, 270}, {45, 60}, {350, 10}}},
        {"a one-pixel box", 10, 10, {4, 4, 5, 5}, {{0, 90}, {90, 300}}},
        {"a two-pixel box", 10, 10, {4, 4, 6, 6}, {{0, 90}, {90, 300}, {300, 359}}},
        {"a three-pixel box", 10, 10, {3, 3, 6, 6}, {{0, 120}, {120, 240}, {240, 359}}},
        {"an empty box", 10, 10, {4, 4, 4, 9}, {{0, 120}}},
        {"a huge box",
         70,
         60,
         {-200000, -150000, 200000, 150000},
         {{0, 100}, {100, 181}, {181, 275}, {275, 359}}},
        {"clipped by the left and top edges", 60, 50, {-20, -15, 30, 25}, {{0, 70}, {70, 200}, {200, 359}}},
        {"clipped by the right and bottom edges",
         60,
         50,
         {35, 30, 90, 80},
         {{10, 140}, {140, 250}, {250, 370}}},
        {"more wedges than one walk holds", 90, 90, {2, 2, 88, 88}, equalSlices(300)},
    };
    // The last look joins no pen, inversion and clipping: the wedge's colour plays no part there,
    // only how many times each pixel inside the clip region was filled.
    const Look looks[] = {
        {"one-pixel pen", PS_SOLID, 1, R2_COPYPEN, false},  {"no pen", PS_NULL, 1, R2_COPYPEN, false},
        {"wide dashed pen", PS_DASH, 3, R2_COPYPEN, false}, {"clip region", PS_SOLID, 1, R2_COPYPEN, true},
        {"exclusive-or", PS_SOLID, 1, R2_XORPEN, false},    {"inverted", PS_NULL, 1, R2_NOT, true},
    };
    for (const auto &c : cases)
        for (const Look &look : looks)
            expectSameAsOneByOne(c.name, c.width, c.height, c.box, wedges(c.box, c.specs), look);
}

// Random charts and wedges of every kind, each drawn together and one Pie
// at a time, compared over the box and its surroundings: small boxes (those
// of map charts) most, radials on the rim as a chart places them, anywhere
// near the box, at the centre or far off; with and without the pen, in and
// partly outside the image and the clip region.
TEST_F(PieWedgesTest, RandomChartsLeaveWhatPiesDrawnOneByOneLeave)
{
    // Fewer charts under the address sanitizer, where each one takes longer.
    constexpr int kCharts = MAP_ADDRESS_SANITIZER ? 20000 : 200000;
    constexpr int kSize = 96;
    // One pair of canvases serves all charts. Only the surroundings of each box are refilled,
    // which keeps a chart's cost near the size of its box.
    Canvas together(kSize, kSize), oneByOne(kSize, kSize);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HRGN clip = CreateRectRgn(10, 12, 80, 70);
    // The fixed seed repeats the same engine output in each run, so the chart number in a failure
    // message can be found again.
    std::mt19937 random(20240611);
    // Both bounds are included, so chance(80) is true for the 80 values 0 to 79.
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto chance = [&](int percent) { return uniform(0, 99) < percent; };
    std::vector<PieWedge> w;
    for (int chart = 0; chart < kCharts; ++chart) {
        // A side up to the table's reach mostly small, sometimes beyond it
        // or not square.
        int side = chance(80) ? uniform(1, 20) : uniform(1, 72);
        const int other = chance(5) ? uniform(1, 30) : side;
        // Usually the box keeps at least two pixels from the canvas edges: a side of 72 allows 2
        // to 22. Otherwise it may hang over an edge or, at -side, lie wholly outside.
        const int left = chance(85) ? uniform(2, kSize - side - 2) : uniform(-side, kSize - 1);
        const int top = chance(85) ? uniform(2, kSize - other - 2) : uniform(-other, kSize - 1);
        const RECT box{left, top, left + side, top + other};
        const bool penOn = chance(70), clipped = chance(10), xorRop = chance(3);
        const double cx = left + side / 2.0, cy = top + other / 2.0, r = side / 2.0;
        w.clear();
        const int n = uniform(1, 8);
        // Radians in steps of a hundredth, up to about a full turn.
        double theta = uniform(0, 628) / 100.0;
        // Kept outside the loop so that the next wedge can start where this one ended.
        POINT end{};
        for (int k = 0; k < n; ++k) {
            const auto anyPoint = [&]() -> POINT {
                switch (uniform(0, 9)) {
                case 0: // far off
                    return {uniform(-1000000, 1000000), uniform(-1000000, 1000000)};
                case 1: // the box's centre, or its corner pixel
                    return {LONG(std::floor(cx)), LONG(std::floor(cy))};
                case 2:
                    return {LONG(std::lround(cx + uniform(-1, 1))), LONG(std::lround(cy + uniform(-1, 1)))};
                default: // near the box
                    return {left + uniform(-5, side + 5), top + uniform(-5, other + 5)};
                }
            };
            const auto rimPoint = [&](double a) {
                // The sine is added here, so a falling angle runs counter-clockwise on the screen.
                // Truncation drops the fraction towards zero, unlike the rounding in radial.
                return POINT{LONG(std::trunc(cx + r * std::cos(a))), LONG(std::trunc(cy + r * std::sin(a)))};
            };
            // After the first wedge, four in five start at the previous end, as neighbours in a
            // chart do; the rest start on the rim or at any point.
            POINT start = k > 0 && chance(80) ? end : chance(70) ? rimPoint(theta) : anyPoint();
            if (chance(70)) {
                // Steps of 0.01 to 3 radians: a wedge may be thinner than a pixel or nearly half
                // the pie, and the steps may add up to more than one turn, so wedges can overlap.
                theta -= uniform(1, 300) / 100.0;
                end = rimPoint(theta);
            } else {
                // An end equal to the start asks for the whole pie, here in the midst of other
                // wedges.
                end = chance(10) ? start : anyPoint();
            }
            w.push_back(PieWedge{start, end, RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255))});
        }
        // The surroundings the wedges may reach, filled alike before each
        // chart.
        const int x0 = std::max(0, left - 2), y0 = std::max(0, top - 2);
        // Two pixels around the box are included, to catch paint that spills past the rim. The
        // limits stop at the canvas because the rows below are written through raw pointers.
        const int x1 = std::min(kSize, left + side + 2), y1 = std::min(kSize, top + other + 2);
        for (Canvas *c : {&together, &oneByOne}) {
            for (int y = y0; y < y1; ++y) {
                // Rows are filled as 32-bit pixels straight in the image memory, much faster than
                // setPixel over this many charts. The chart number shifts the red part, so the
                // background differs from one chart to the next.
                auto *row = reinterpret_cast<QRgb *>(c->image.scanLine(y));
                for (int x = x0; x < x1; ++x)
                    row[x] = qRgb((x * 37 + chart) & 0xFF, (y * 53) & 0xFF, 200);
            }
            // Pen, raster operation and clip region are all set anew, since the contexts still
            // carry those of the previous chart; a region of 0 lifts the clipping.
            SelectObject(c->dc, penOn ? pen : HPEN(GetStockObject(NULL_PEN)));
            SetROP2(c->dc, xorRop ? R2_XORPEN : R2_COPYPEN);
            SelectClipRgn(c->dc, clipped ? clip : 0);
        }
        ASSERT_TRUE(
            PieWedges(together.dc, box.left, box.top, box.right, box.bottom, w.data(), int(w.size())));
        for (const PieWedge &p : w) {
            HBRUSH brush = CreateSolidBrush(p.colour);
            const HGDIOBJ old = SelectObject(oneByOne.dc, brush);
            Pie(oneByOne.dc, box.left, box.top, box.right, box.bottom, p.start.x, p.start.y, p.end.x,
                p.end.y);
            // The old brush goes back before the wedge's brush is deleted, so the context never
            // holds a deleted one.
            SelectObject(oneByOne.dc, old);
            DeleteObject(brush);
        }
        // Rows are compared as bytes, four to a pixel, only over the part that was refilled:
        // column x0 begins at byte 4 * x0.
        for (int y = y0; y < y1; ++y)
            if (x0 < x1 &&
                std::memcmp(together.image.constScanLine(y) + 4 * x0,
                            oneByOne.image.constScanLine(y) + 4 * x0, size_t(4 * (x1 - x0))) != 0) {
                // Built only on a mismatch. Together with the box and the flags, the radials give
                // what is needed to draw the failing chart by itself.
                std::string radials;
                for (const PieWedge &p : w)
                    radials += " (" + std::to_string(p.start.x) + "," + std::to_string(p.start.y) + ")-(" +
                               std::to_string(p.end.x) + "," + std::to_string(p.end.y) + ")";
                FAIL() << "chart " << chart << ": box " << left << "," << top << " " << side << "x" << other
                       << (penOn ? " pen" : " no pen") << (clipped ? " clipped" : "")
                       << (xorRop ? " xor" : "") << ", row " << y << "; radials" << radials;
            }
    }
    // The pen and the clip region are released from both contexts before they are deleted.
    for (Canvas *c : {&together, &oneByOne}) {
        SelectObject(c->dc, GetStockObject(BLACK_PEN));
        SelectClipRgn(c->dc, 0);
    }
    DeleteObject(clip);
    DeleteObject(pen);
}

TEST_F(PieWedgesTest, BadInputDrawsNothing)
{
    const RECT box{2, 2, 30, 30};
    std::vector<PieWedge> w = wedges(box, {{0, 90}, {90, 180}});
    Canvas c(32, 32);
    pattern(c);
    // A deep copy, so it keeps the pattern even if a call below draws on the canvas.
    const QImage before = c.image.copy();
    // Each refused call has one thing wrong and the rest valid: no context, a negative count, no
    // list for a count of two, then a deleted context.
    EXPECT_FALSE(PieWedges(0, box.left, box.top, box.right, box.bottom, w.data(), 2));
    EXPECT_FALSE(PieWedges(c.dc, box.left, box.top, box.right, box.bottom, w.data(), -1));
    EXPECT_FALSE(PieWedges(c.dc, box.left, box.top, box.right, box.bottom, nullptr, 2));
    HDC gone = CreateCompatibleDC(0);
    DeleteDC(gone);
    EXPECT_FALSE(PieWedges(gone, box.left, box.top, box.right, box.bottom, w.data(), 2));
    // An empty list is valid even as a null pointer: the call succeeds and draws nothing.
    EXPECT_TRUE(PieWedges(c.dc, box.left, box.top, box.right, box.bottom, nullptr, 0));
    EXPECT_TRUE(c.image == before) << firstDifference(c.image, before);
}

TEST(Sines, AreTheLibrarysBitForBit)
{
    // Both zeros, a tiny value, angles near quarter, half and full turns, huge ones that need a
    // careful reduction, and infinity and NaN, for which both functions give NaN.
    const double angles[] = {0.0,
                             -0.0,
                             1e-300,
                             -1.57,
                             1.5707963267948966,
                             -3.14,
                             -6.28,
                             -6.279999,
                             2.426265,
                             100.5,
                             -1e6,
                             1e22,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    constexpr int n = int(std::size(angles));
    double cosines[n], sines[n];
    SinCosAll(angles, n, cosines, sines);
    const auto same = [](double a, double b) {
        // NaN equals nothing, itself included, so it is matched by kind. The sign bit tells 0.0
        // from -0.0, which compare equal: the sine of -0.0 is -0.0.
        return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
    };
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(same(cosines[i], std::cos(angles[i]))) << angles[i];
        EXPECT_TRUE(same(sines[i], std::sin(angles[i]))) << angles[i];
    }
    // No angles: nothing written.
    double untouched[2] = {7, 7};
    // Zero and negative counts must both leave the outputs alone, so the sevens survive.
    SinCosAll(angles, 0, untouched, untouched + 1);
    SinCosAll(angles, -3, untouched, untouched + 1);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

} // namespace
