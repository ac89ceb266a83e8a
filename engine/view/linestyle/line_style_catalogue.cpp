// The catalogue of the numbered line styles: family, pattern callback, side
// routines, pattern word and the rules that turn a width into span halves
// and pattern breakpoints.
#include "engine/view/linestyle/line_style_internal.h"

#include "platform/dc.h"
#include "platform/gdi_objects.h"

#include <algorithm>
#include <cmath>

namespace linestyle {
namespace {

// Picks the rule in setupPattern that turns a style's factors into breakpoints. It is separate
// from the callback: styles 16 and 17 both run LineProcTwoInterval but take their numbers from P2
// and P4.
enum class Group : uint8_t {
    None,
    P1,
    P2,
    P3,
    P4,
    P5,
    D1,
    D2,
    D3,
    D4,
    M1,
    M2,
    E1,
    E2,
    E3,
    T1,
    T2,
    T3,
    L1,
    L2
};

// One row of kStyles. The rows are found by position and filled in member order, so neither the
// rows nor these members can be moved without changing what a style number draws.
struct StyleRow {
    LINEDDAPROC proc;
    // A bit value: 1 marks the plain dash styles, and 16 or 32 the multi-line ones, which setWidth
    // tests together as `family & 48`.
    uint8_t family;
    Group group;
    // Multipliers whose meaning depends on the group. Most scale the line width, but D4 and T2 use
    // the first one unscaled. Slots a group does not read hold 1.
    double f[5];
    Sides sides;
    uint8_t sideToggle;
    // Merged by OR into the context's word in LineStyleContextInit, so bits that setWidth has
    // already put there survive.
    uint16_t patternWord;
    // Nonzero changes the width rules in setWidth: an odd width is then split into two equal
    // fractional halves instead of being shifted by half a pixel.
    uint8_t markClass;
    uint16_t ellipseSize;
    uint16_t parallel;
};

using S = Sides;
using G = Group;
constexpr S N = S::None;

// clang-format off
const StyleRow kStyles[74] = {
    /* 0 */ {LineProcSolid, 1, G::None, {1, 1, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 1 */ {LineProcOneInterval, 1, G::P1, {8, 13, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 2 */ {LineProcOneInterval, 1, G::P1, {2, 3, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 3 */ {LineProcTwoInterval, 1, G::P2, {2, 1.6, 7.4, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 4 */ {LineProcThreeInterval, 1, G::P3, {4.8, 1.6, 1.8, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 5 */ {LineProcOneInterval, 1, G::P1, {1, 3, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 6 */ {LineProcOneInterval, 1, G::P1, {1.5, 2, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 7 */ {LineProcOneInterval, 1, G::P1, {2.5, 4, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 8 */ {LineProcOneInterval, 1, G::P1, {4, 5.2, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /* 9 */ {LineProcOneInterval, 1, G::P1, {6, 7.2, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*10 */ {LineProcOneInterval, 1, G::P1, {1, 5, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*11 */ {LineProcOneInterval, 1, G::P1, {2.4, 4.8, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*12 */ {LineProcOneInterval, 1, G::P1, {4, 8, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*13 */ {LineProcOneInterval, 1, G::P1, {6, 12, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*14 */ {LineProcTwoInterval, 1, G::P2, {4, 2.4, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*15 */ {LineProcTwoInterval, 1, G::P2, {6, 1.2, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*16 */ {LineProcTwoInterval, 1, G::P2, {6, 0.8, 2.4, 1, 1}, N, 0, 0, 0, 0, 0},
    /*17 */ {LineProcTwoInterval, 1, G::P4, {9.6, 1.6, 2.4, 1, 1}, N, 0, 0, 0, 0, 0},
    /*18 */ {LineProcThreeInterval, 1, G::P4, {9.6, 1.6, 2, 1, 1}, N, 0, 0, 0, 0, 0},
    /*19 */ {LineProcFourInterval, 1, G::P4, {9.6, 1.6, 2, 1, 1}, N, 0, 0, 0, 0, 0},
    /*20 */ {LineProcThreeInterval, 1, G::P3, {4, 2.4, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*21 */ {LineProcFourInterval, 1, G::P5, {4, 2.4, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*22 */ {LineProcTwoInterval, 1, G::P2, {4, 0.8, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*23 */ {LineProcThreeInterval, 1, G::P3, {4, 0.8, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*24 */ {LineProcFourInterval, 1, G::P5, {4, 1.2, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*25 */ {LineProcLVOne, 2, G::D1, {2.4, 1, 0.4, 1, 1}, S::FullFull, 1, 0, 0, 0, 0},
    /*26 */ {LineProcLVOne, 2, G::D1, {4, 1, 0.4, 1, 1}, S::FullFull, 1, 0, 0, 0, 0},
    /*27 */ {LineProcLVOne, 2, G::D1, {6, 1, 0.4, 1, 1}, S::FullFull, 1, 0, 0, 0, 0},
    /*28 */ {LineProcLVOne, 2, G::D1, {2.4, 1, 0.4, 1, 1}, S::PlusMinus, 1, 0, 0, 0, 0},
    /*29 */ {LineProcLVl2, 4, G::D2, {1.6, 1, 0.3, 1, 0.8}, S::PlusMinus, 0, 0, 0, 0, 0},
    /*30 */ {LineProcLVl2, 2, G::D2, {2.4, 1, 0.3, 1, 3.6}, S::FullFull, 0, 0, 0, 0, 0},
    /*31 */ {LineProcLlVl, 2, G::D3, {2, 1, 1.6, 1, 1}, S::FullFull, 1, 0, 0, 0, 0},
    /*32 */ {LineProcIntervalPerpendTwo, 2, G::D4, {1.6, 1, 0.3, 1, 1.6}, S::FullFull, 0, 0, 0, 0, 0},
    /*33 */ {LineProcLlVl, 2, G::D3, {2, 1, 1.6, 1, 1}, S::PlusMinus, 1, 0, 0, 0, 0},
    /*34 */ {LineProcIntervalPerpendTwo, 4, G::D4, {1.6, 1, 0.3, 1, 1.6}, S::PlusMinus, 0, 0, 0, 0, 0},
    /*35 */ {LineProcIntervalPerpendTwo, 2, G::D4, {-1, 1, 2.4, 1, 1.2}, S::FullFull, 0, 0, 0, 0, 0},
    /*36 */ {LineProcIntervalPerpendTwo, 2, G::D4, {-1, 1, 4, 1, 1.6}, S::FullFull, 0, 0, 0, 0, 0},
    /*37 */ {LineProcLCrossArrow, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 13, 4, 0, 0},
    /*38 */ {LineProcLlCross, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 12, 4, 0, 0},
    /*39 */ {LineProcLlPlus, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 0, 4, 0, 0},
    /*40 */ {LineProcLsEllipse, 2, G::E2, {1.6, 2, 1, 1, 1}, N, 0, 0, 0, 1, 0},
    /*41 */ {LineProcLsEllipse, 2, G::E2, {1.6, 2, 1.6, 1, 1}, N, 0, 0, 0, 2, 0},
    /*42 */ {LineProcLsEllipse, 2, G::E2, {1.6, 2, 1.6, 1, 1}, N, 0, 0, 0, 3, 0},
    /*43 */ {LineProcLsEllipse, 2, G::E2, {1.6, 2, 1.6, 1, 1}, N, 0, 0, 0, 4, 0},
    /*44 */ {LineProcLsEllipse, 2, G::E3, {6, 1, 1, 1, 1}, N, 0, 0, 0, 5, 0},
    /*45 */ {LineProcPerpendOnly, 2, G::T1, {0.4, 1, 0.1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*46 */ {LineProcLsVOne, 2, G::T2, {0, 1, 0.4, 0.6, 1}, N, 0, 0, 0, 0, 0},
    /*47 */ {LineProcLV, 2, G::T1, {0.4, 1, 0.1, 1, 1}, S::PlusMinus, 0, 0, 0, 0, 0},
    /*48 */ {LineProcLV, 2, G::T1, {0.4, 1, 0.1, 1, 1}, S::MinusPlus, 0, 0, 0, 0, 0},
    /*49 */ {LineProcLV, 2, G::T1, {0.8, 1, 0.1, 1, 1}, S::PlusMinus, 0, 0, 0, 0, 0},
    /*50 */ {LineProcLV, 2, G::T1, {0.8, 1, 0.1, 1, 1}, S::MinusPlus, 0, 0, 0, 0, 0},
    /*51 */ {LineProcLlVDouble, 2, G::T3, {1.6, 1, 0.3, 1.6, 1}, S::PlusMinus, 0, 0, 0, 0, 0},
    /*52 */ {LineProcLlVDouble, 2, G::T3, {1.6, 1, 0.3, 1.6, 1}, S::MinusPlus, 0, 0, 0, 0, 0},
    /*53 */ {LineProcLCrossArrow, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 5, 2, 0, 0},
    /*54 */ {LineProcLCrossArrow, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 9, 2, 0, 0},
    /*55 */ {LineProcLCrossArrow, 2, G::M1, {3.5, 1, 1, 1, 1}, N, 1, 3, 2, 0, 0},
    /*56 */ {LineProcLCrossArrow, 8, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 4, 2, 0, 0},
    /*57 */ {LineProcLCrossArrow, 8, G::M1, {3.5, 1, 1, 1, 1}, N, 0, 8, 2, 0, 0},
    /*58 */ {LineProcSolidArrow, 2, G::M2, {1, 1, 1, 1, 1}, N, 0, 4, 4, 0, 0},
    /*59 */ {LineProcSolidArrow, 2, G::M2, {1, 1, 1, 1, 1}, N, 0, 8, 2, 0, 0},
    /*60 */ {LineProcSolidArrow, 2, G::M2, {1, 1, 1, 1, 1}, N, 0, 24, 4, 0, 0},
    /*61 */ {LineProcSolidEllipse, 2, G::E1, {1, 1, 1, 1, 1}, N, 0, 0, 0, 0, 0},
    /*62 */ {LineProcTripleCentral, 16, G::None, {1, 1, 1, 1, 1}, N, 0, 0x2010, 0, 0, 0},
    /*63 */ {LineProcTripleCentral, 32, G::None, {1, 1, 1, 1, 1}, N, 0, 0x2020, 0, 0, 0},
    /*64 */ {LineProcTripleCentral, 16, G::None, {1, 1, 1, 1, 1}, N, 0, 0x2010, 0, 0, 3},
    /*65 */ {LineProcTripleCentral, 32, G::None, {1, 1, 1, 1, 1}, N, 0, 0x2020, 0, 0, 3},
    /*66 */ {LineProcTripleCentral, 16, G::None, {1, 1, 1, 1, 1}, N, 0, 0x2010, 0, 0, 2},
    /*67 */ {LineProcTripleCentral, 16, G::L1, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 4},
    /*68 */ {LineProcTripleCentral, 16, G::L1, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 2},
    /*69 */ {LineProcTripleCentral, 16, G::L1, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 2},
    /*70 */ {LineProcTripleCentral, 16, G::L2, {8, 1, 1, 1, 1}, N, 1, 0x3010, 0, 0, 2},
    /*71 */ {LineProcTripleCentral, 16, G::L1, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 4},
    /*72 */ {LineProcTripleCentral, 16, G::L2, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 10},
    /*73 */ {LineProcTripleCentral, 16, G::L2, {8, 1, 1, 1, 1}, N, 0, 0x3010, 0, 0, 12},
};
// clang-format on

// Numbers outside 0-73 answer as style 0 does (the lookups take the low 16
// bits; negative numbers are outside too).
const StyleRow &rowOrSolid(int style) { return style >= 0 && style < 74 ? kStyles[style] : kStyles[0]; }

// Short form of Trunc that keeps the breakpoint formulas below readable.
int t(double v) { return Trunc(v); }

} // namespace

Sides StyleSides(int style) { return rowOrSolid(style).sides; }

} // namespace linestyle

using namespace linestyle;

uint8_t LineStyleFamilyFlags(int style) { return rowOrSolid(style).family; }

uint16_t LineStyleParallelCount(int style) { return rowOrSolid(style).parallel; }

// Written as a range rather than read from the table. It has to agree with the rows whose family
// is 16 or 32, since setWidth goes by the family and LineStyleContextInit by this answer.
uint16_t LineStyleIsMultiLine(int style) { return style >= 62 && style <= 73 ? 1 : 0; }

// Lists the styles whose rows have PlusMinus or MinusPlus sides, so a change to a row's sides
// needs the same change here.
bool LineStyleHasAsymmetricSides(int style)
{
    return style == 28 || style == 29 || style == 33 || style == 34 || (style >= 47 && style <= 52);
}

bool LineStyleHasSideMarks(int style)
{
    return (style >= 25 && style <= 36) || style == 39 || (style >= 45 && style <= 52);
}

uint8_t LineStyleMarkClass(int style) { return rowOrSolid(style).markClass; }

// Tells an unknown number apart from style 0, which the table lookups cannot do because they
// answer both with row 0.
int LineStyleIsValid(int style) { return style >= 0 && style <= 73 ? 1 : 0; }

// Kind 0 gives 1 or 3, kind 1 gives 4 to 7, and any other kind gives 4, 5 or 7. Style 5 is kept
// out of the plain set although its family is 1, so it gets 3 and 6 where style 6 gets 1 and 4.
int LineStyleSampleWidth(int style, int kind)
{
    const bool plain = (style >= 0 && style <= 4) || (style >= 6 && style <= 24);
    const bool narrowMulti = style == 62 || style == 64 || (style >= 66 && style <= 73);
    const bool wideMulti = style == 63 || style == 65;
    if (kind == 0)
        return plain ? 1 : 3;
    if (kind == 1)
        return plain ? 4 : narrowMulti ? 5 : wideMulti ? 7 : 6;
    return narrowMulti ? 5 : wideMulti ? 7 : 4;
}

// For a slot the style's group does not use, and for a number outside the table, these five
// lookups answer 1.
double LineStylePatternFactor1(int style) { return rowOrSolid(style).f[0]; }
double LineStylePatternFactor2(int style) { return rowOrSolid(style).f[1]; }
double LineStylePatternFactor3(int style) { return rowOrSolid(style).f[2]; }
double LineStylePatternFactor4(int style) { return rowOrSolid(style).f[3]; }
double LineStylePatternFactor5(int style) { return rowOrSolid(style).f[4]; }

namespace {

int setupPattern(LineStyleContext *ctx, int style);

// The width rules; answers the highest pattern number (0 for width 0).
int setWidth(LineStyleContext *ctx, int style, int width, int endsAndCorners)
{
    uint16_t s = uint16_t(style);
    // Only the low 16 bits count, so a negative width becomes a large one here.
    // LineStyleContextInit turns negative widths into 0 before it calls.
    const int W = std::min(width & 0xFFFF, kMaxWidth);
    // Captures s by reference, so running it again after s has changed refreshes the style and the
    // parallel count together.
    auto start = [&] {
        ctx->parallelCount = LineStyleParallelCount(s);
        ctx->style = s;
        ctx->requestedWidth = W;
        ctx->spanProc = LineSpanFull;
        ctx->spanProcEx = LineSpanInner;
        ctx->step = 0;
        ctx->nextGeometryReady = false;
    };
    start();
    // Leaves before a brush or pen is made, so a zero-width context owns no GDI objects. The
    // answer 0 also ends the width search in LineStyleContextInit at once.
    if (W == 0)
        return 0;
    uint8_t family = LineStyleFamilyFlags(s);
    // Sets exactly one end flag. Multi-line families get no corner flag, while the others get
    // either round or polygon corners. It reads family when it runs, so a change of family needs a
    // new call.
    auto setShape = [&] {
        const uint16_t ends = (endsAndCorners & kLineSquareEnds) ? kShapeSquareEnds : kShapeRoundEnds;
        if (family & 48)
            ctx->shapeFlags = kShapeMultiLine | kShapeAlways | ends;
        else
            ctx->shapeFlags =
                kShapeAlways | ends |
                ((endsAndCorners & kLineRoundedCorners) ? kShapeRoundCorners : kShapePolygonCorners);
    };
    setShape();

    const uint8_t markClass = LineStyleMarkClass(s);
    int K = 1;
    // K is the inner width, at least 1. For W = 10 it is 3 for mark and side styles (1 + 10/4), 1
    // for plain dashes and 6 for multi-line styles (1 + 10/2).
    if (markClass != 0) {
        K = 1 + W / 4;
    } else if (family == 1) {
        K = 1;
    } else if (family & 48) {
        const bool wide = family == 32;
        // Family 32 needs 5 pixels and family 16 needs 3. Below that, patternWord keeps 0x20 or
        // 0x10 as a trace of the family that was asked for.
        if (W >= (wide ? 5 : 3)) {
            K = 1 + W / 2;
        } else {
            // Too narrow for its parallel lines: drawn as style 0.
            ctx->patternWord = wide ? 0x20 : 0x10;
            // From here on the line is style 0 in full. Both lambdas must run again, or the
            // context would keep the old parallel count and the multi-line shape flag.
            // LineStyleContextInit later reads ctx->style, so it picks row 0's callback too.
            s = 0;
            start();
            family = 1;
            setShape();
            K = 1;
        }
    } else {
        K = 1 + W / 4;
    }
    ctx->width = W;
    ctx->innerWidth = K;
    ctx->innerHalfWidth = K / 2.0;
    ctx->halfWidth = W / 2.0;

    ctx->leftHalf = ctx->rightHalf = W / 2.0;
    // When the outer and inner widths are both odd, whole-pixel halves replace the fractional
    // ones, from W = 9 up. With W = 9 and K = 3 the halves become 4 and 5 instead of 4.5 each, and
    // their sum stays W.
    if (W % 2 == 1 && markClass == 0 && family != 1 && K % 2 == 1 && W / 2.0 > 2.6) {
        ctx->leftHalf = W / 2.0 - 0.5;
        ctx->rightHalf = W / 2.0 + 0.5;
    }
    if (family != 1) {
        ctx->innerLeftHalf = ctx->innerRightHalf = K / 2.0;
        // The same split for the inner width: K = 3 gives 1 and 2.
        if (K % 2 == 1 && markClass == 0) {
            ctx->innerLeftHalf = K / 2.0 - 0.5;
            ctx->innerRightHalf = K / 2.0 + 0.5;
        }
        // Below 4 pixels K is 1 for the side styles, and the split above leaves 0 on the left.
        // Raising it to 0.1 keeps the left ratio above zero, and makes the rounded-up inner width
        // c in setupPattern 2 instead of 1.
        if (W < 4) {
            if (ctx->innerLeftHalf <= 0)
                ctx->innerLeftHalf = 0.1;
            if (ctx->innerRightHalf <= 0)
                ctx->innerRightHalf = 0.1;
        }
        if (family & 48) {
            // With W = 10 and K = 6 the ratio is 3/40 = 0.075 for family 16. For family 32 it is
            // 3/60 = 0.05, and the inset is 0.475.
            ctx->parallelRatio = (K / 2.0) / (W * (family == 32 ? 6.0 : 4.0));
            if (family == 32)
                ctx->parallelInset = 0.5 - ctx->parallelRatio * 0.5;
        } else {
            // The inner halves as shares of the whole width. W = 10 with inner halves 1 and 2
            // gives 0.1 and 0.2.
            const double w = ctx->leftHalf + ctx->rightHalf;
            ctx->innerLeftRatio = ctx->innerLeftHalf / w;
            ctx->innerRightRatio = ctx->innerRightHalf / w;
        }
    }

    // The context's own brush and one-pixel pen, selected for its drawing.
    ctx->brush = CreateSolidBrush(ctx->color);
    ctx->pen = CreatePen(PS_SOLID, 1, ctx->color);
    // SelectObject hands back what was selected before, and LineStyleContextRelease needs that to
    // restore the device context. These handles are overwritten without a look, so a context that
    // already holds objects must be released before its width is set again.
    ctx->oldBrush = SelectObject(ctx->dc, ctx->brush);
    ctx->oldPen = SelectObject(ctx->dc, ctx->pen);

    // Has to follow the width fields, which the pattern rules read. For M1 styles it also replaces
    // ctx->width with the length of the mark.
    const int highest = setupPattern(ctx, s);

    // Square ends leave all four squares at their earlier values. Plain dashes have no inner
    // halves, so their inner squares are not set either.
    if (ctx->shapeFlags & kShapeRoundEnds) {
        ctx->rightHalfSquared = ctx->rightHalf * ctx->rightHalf;
        ctx->leftHalfSquared = ctx->leftHalf * ctx->leftHalf;
        if (family != 1) {
            ctx->innerRightHalfSquared = ctx->innerRightHalf * ctx->innerRightHalf;
            ctx->innerLeftHalfSquared = ctx->innerLeftHalf * ctx->innerLeftHalf;
        }
    }
    return highest;
}

} // namespace

// Sets widths, flags, GDI objects and pattern, but not the line callback, side toggle or pattern
// word of the row. The highest pattern number is dropped, so a caller does not learn that the
// 16-bit fields overflowed.
void LineStyleSetWidth(LineStyleContext *ctx, int style, int width, int endsAndCorners)
{
    setWidth(ctx, style, width, endsAndCorners);
}

namespace {

// The pattern rules; answers the highest number they gave, so that a caller
// can tell whether the 16-bit fields kept them.
int setupPattern(LineStyleContext *ctx, int style)
{
    const StyleRow &r = rowOrSolid(uint16_t(style));
    const double *f = r.f;
    const int W = ctx->width;
    // Whole and inner width rounded up to full pixels. Plain dashes scale by S, most other groups
    // by W and c.
    const int S = int(std::ceil(ctx->leftHalf + ctx->rightHalf));
    const int c = int(std::ceil(ctx->innerLeftHalf + ctx->innerRightHalf));
    int b[9] = {};
    int P = 0;
    int highest = 0;
    // "b + 2 if c <= 1, else t(b + f * c)", the step of every stroke window.
    auto strokeEnd = [&](int from, double factor) { return c <= 1 ? from + 2 : t(from + factor * c); };
    // The entries of b are mostly running totals of steps, each built on an earlier one, and P is
    // the length of one repeat. Rules with a fixed 2 or 3 for thin lines keep an interval from
    // shrinking to a step or nothing.
    switch (r.group) {
    case Group::None:
        break;
    case Group::P1:
        b[0] = t(f[0] * S);
        P = t(f[1] * S);
        break;
    // Long interval, gap, short interval, then the same gap again. Style 14 at width 5 gives 20,
    // 32, 37 and a period of 37 + 12 + 1 = 50.
    case Group::P2:
        b[0] = t(f[0] * S);
        b[1] = b[0] + (S <= 1 ? 3 : t(f[1] * S));
        b[2] = b[1] + (S <= 1 ? 2 : t(f[2] * S));
        P = b[2] + (b[1] - b[0]) + 1;
        break;
    // As P2, but the gap and short interval are repeated once. Style 20 at width 5 gives 20, 32,
    // 37, 49, 54 and a period of 67. Style 4 closes with an interval of the line width instead of
    // the gap.
    case Group::P3:
        b[0] = t(f[0] * S);
        b[1] = b[0] + (S <= 2 ? 3 : t(f[1] * S));
        b[2] = b[1] + (S <= 1 ? 2 : t(f[2] * S));
        b[3] = b[2] + (b[1] - b[0]);
        b[4] = b[3] + (b[2] - b[1]);
        P = style == 4 ? b[4] + 1 + (S <= 1 ? 2 : t(S)) : b[4] + (b[1] - b[0]) + 1;
        break;
    // One rule for three lengths: style 17 stops after one gap and short interval, 18 after two
    // and 19 after three. At width 10 style 18 gives 96, 112, 132, 148, 168, and the closing gap
    // makes the period 185.
    case Group::P4:
        b[0] = t(f[0] * S);
        b[1] = b[0] + (S <= 2 ? 3 : t(f[1] * S));
        b[2] = b[1] + (S <= 1 ? 3 : t(f[2] * S));
        P = b[2];
        if (style != 17) {
            b[3] = b[2] + (b[1] - b[0]);
            b[4] = b[3] + (b[2] - b[1]);
            P = b[4];
        }
        if (style == 19) {
            b[5] = b[4] + (b[1] - b[0]);
            b[6] = b[5] + (b[2] - b[1]);
            P = b[6];
        }
        P += (b[1] - b[0]) + 1;
        break;
    case Group::P5:
        b[0] = t(f[0] * S);
        b[1] = b[0] + (S <= 1 ? 3 : t(f[1] * S));
        b[2] = b[1] + (S <= 1 ? 2 : t(f[2] * S));
        b[3] = b[2] + (b[1] - b[0]);
        // Style 21 repeats its first short interval, while style 24 takes the length from the
        // fourth factor, with 3 steps on a one-pixel line.
        b[4] = b[3] + (style == 21 ? b[2] - b[1] : (S <= 1 ? 3 : t(f[3] * S)));
        b[5] = b[4] + (b[1] - b[0]);
        b[6] = b[5] + (b[2] - b[1]);
        P = b[6] + (b[1] - b[0]) + 1;
        break;
    // One stroke window as long as the inner width. Style 25 at width 10 has c = 3, so the window
    // runs from 24 to 27 and the period is 27 + 4 + 1 = 32.
    case Group::D1:
        b[0] = t(f[0] * W);
        b[1] = strokeEnd(b[0], f[1]);
        P = t(b[1] + f[2] * W + 1);
        break;
    // Two stroke windows with a narrow space between. Style 30 at width 10 gives 24, 27, 30, 33
    // and a period of 70.
    case Group::D2:
        b[0] = t(f[0] * W);
        b[1] = strokeEnd(b[0], f[1]);
        b[2] = b[1] + (W <= 4 ? 2 : t(f[2] * W));
        b[3] = strokeEnd(b[2], f[3]);
        P = t(b[3] + f[4] * W + 1);
        break;
    case Group::D3:
        b[0] = t(f[0] * W);
        b[1] = strokeEnd(b[0], f[1]);
        // Adds the first interval's length again after the stroke. Style 31 at width 10 gives 20,
        // 23, 43 and a period of 60.
        b[2] = b[0] + b[1];
        P = t(b[2] + f[2] * W + 1);
        break;
    case Group::D4:
        // Not scaled by the width. A factor of -1 puts the first break before step 0, where the
        // walk starts, so the pattern opens with the stroke. Style 35 at width 10 gives -1, 2, 26,
        // 29, 28 and a period of 41.
        b[0] = t(f[0]);
        b[1] = strokeEnd(b[0], f[1]);
        b[2] = b[1] + (style == 32 && W <= 4 ? 2 : t(f[2] * W));
        b[3] = strokeEnd(b[2], f[3]);
        b[4] = b[0] + b[3];
        P = t(b[4] + f[4] * W + 1);
        break;
    case Group::M1:
    case Group::M2: {
        // M is the mark's length and E the part on either side of the inner width, rounded up so
        // that both sides are equal. The minimums keep a mark on a one-pixel line.
        const int M = std::max(W, 2);
        const int E = std::max(1, int(std::ceil((M - c) / 2.0)));
        // Solid arrows have no repeat here: P stays 0, and -1 in both inner fields stands for no
        // inner window.
        if (r.group == Group::M2) {
            b[0] = t(f[0] * E);
            ctx->markInnerStart = ctx->markInnerEnd = -1;
            break;
        }
        b[0] = t(f[0] * M);
        // At width 10, with c = 3 and E = 4, the mark starts at 45, its inner window is 49 to 51,
        // it ends at 55 and the period is 65.
        const int mC = b[0] + M, mA = mC + E, mB = mA + c - 1, mD = mB + E;
        ctx->markStart = int16_t(mC);
        ctx->markInnerStart = int16_t(mA);
        ctx->markInnerEnd = int16_t(mB);
        ctx->markEnd = int16_t(mD);
        P = mD + M;
        // Rounding E up can lengthen the mark: 10 becomes 55 - 45 + 1 = 11. The halves and
        // requestedWidth still follow the width that was asked for.
        ctx->width = mD - mC + 1;
        // The mark fields are not in b, so their largest value is entered by hand for the overflow
        // check.
        highest = mD;
        break;
    }
    case Group::E1:
    case Group::E2:
    case Group::E3: {
        // Radius and rest add up to W - 1, leaving one pixel for the centre: 4 and 5 for width 10,
        // 4 and 4 for width 9.
        const int rr = (W + 1) / 2;
        ctx->ellipseRadius = int16_t(rr - 1);
        ctx->ellipseRest = int16_t(W - rr);
        b[0] = ctx->ellipseRadius;
        if (r.group == Group::E3) {
            P = t(f[0] * W) + b[0] + 1;
        } else if (r.group == Group::E2) {
            // Room for the rest of one disc, a space and the radius of the next. At width 10 style
            // 41 gets 5 + 16 + 4 - 1 = 24, and the dash then ends at 44.
            b[1] = ctx->ellipseRest + (W <= 1 ? 3 : t(f[0] * W)) + b[0] - 1;
            b[2] = W <= 1 ? b[1] + 3 : t(b[1] + f[1] * W);
            const int x = W <= 1 ? 3 : t(f[2] * W);
            const int dash = b[2] - b[1];
            int last = 2;
            // Adds one more space and dash for style 41, two for 42 and three for 43, which fills
            // b up to its last entry. Style 41 at width 10 continues with 60 and 80 and has a
            // period of 97; style 40 skips the loop.
            for (int k = 41; k <= style && k <= 43; ++k) {
                b[last + 1] = b[last] + x;
                b[last + 2] = b[last + 1] + dash;
                last += 2;
            }
            P = style == 40 ? b[2] + 1 + (W <= 1 ? 3 : t(f[3] * W)) : b[last] + x + 1;
        }
        break;
    }
    case Group::T1:
        b[0] = W < 4 ? 2 : t(f[0] * W);
        b[1] = strokeEnd(b[0], f[1]);
        P = t(b[1] + f[2] * W + 1);
        break;
    case Group::T2:
        // The factor is 0, so this is -1 and the pattern starts inside the stroke. Style 46 at
        // width 10 gives -1, 2, 6 and a period of 13.
        b[0] = t(f[0]) - 1;
        b[1] = strokeEnd(b[0], f[1]);
        b[2] = b[1] + (W < 5 ? 3 : t(f[2] * W));
        P = b[2] + 1 + (W < 4 ? 3 : t(f[3] * W));
        break;
    case Group::T3:
        b[0] = t(f[0] * W);
        b[1] = strokeEnd(b[0], f[1]);
        b[2] = b[1] + (W <= 4 ? 2 : t(f[2] * W));
        b[3] = c <= 1 ? b[2] + 2 : t(b[2] + c);
        // Repeats the first interval's length after the second stroke. Style 51 at width 10 gives
        // 16, 19, 22, 25, 41 and a period of 58.
        b[4] = b[0] + b[3];
        P = b[4] + t(f[3] * W) + 1;
        break;
    case Group::L1:
    case Group::L2: {
        // Scales with the inner width, not the line width. K = 6 gives q = 0.75, a break at 6 and
        // a period of 7 for L1 or 12 for L2; an inner width up to 4 uses q = 1, so the break is 8.
        double q = ctx->innerWidth / 8.0;
        if (q <= 0.5)
            q = 1.0;
        b[0] = t(f[0] * q);
        P = r.group == Group::L1 ? b[0] + 1 : 2 * b[0];
        // Full 32-bit copies, unlike breaks and period, which are cut to 16 bits below.
        ctx->breakLong = b[0];
        ctx->periodLong = P;
        break;
    }
    }
    // The casts can wrap, so highest is taken from the int values; that is what lets
    // LineStyleContextInit notice the overflow.
    for (int i = 0; i < 9; ++i) {
        ctx->breaks[i] = int16_t(b[i]);
        highest = std::max(highest, b[i]);
    }
    ctx->period = int16_t(P);
    return std::max(highest, P);
}

} // namespace

// Needs the widths that LineStyleSetWidth leaves in the context. A repeated call for an M1 style
// starts from the mark length stored in ctx->width, not from the requested width.
void LineStylePatternSetup(LineStyleContext *ctx, int style) { setupPattern(ctx, style); }

// Overwrites the whole record without reading it, so the memory need not be prepared, but a
// context still holding a brush and pen must be released first.
void LineStyleContextInit(LineStyleContext *ctx, int style, HDC dc, COLORREF color, int width,
                          int endsAndCorners)
{
    uint16_t s = uint16_t(style);
    int w = width < 0 ? 0 : std::min(width & 0xFFFF, kMaxWidth); // a negative width draws nothing
    // An unknown style becomes a one-pixel solid line, whatever width was passed. Only the low 16
    // bits of the style are checked, so 65537 counts as style 1.
    if (s >= 74) {
        s = 0;
        w = 1;
    }
    // The pattern numbers are 16-bit: the longest patterns (styles 18, 19,
    // 21 and 43) pass 32,767 steps below the widest width taken, and a
    // wrapped number draws dashes at random. Such a line is drawn at the
    // widest width whose pattern fits, still in its style.
    // The numbers grow about in proportion to the width: the first narrower
    // try is that proportion, then the widest that fits is closed in on
    // between widths known to fit and known not to.
    int fitting = 0, tooWide = 0;
    // Style 19 at width 1900 needs 41801 steps, so the next try is 1900 * 32767 / 41801 = 1489,
    // which fits with 32757. Halving between 1489 and 1900 then shows that 1490 is too wide.
    for (;;) {
        *ctx = LineStyleContext{};
        ctx->color = color;
        ctx->dc = dc;
        ctx->endsAndCorners = uint8_t(endsAndCorners);
        const int highest = setWidth(ctx, s, w, endsAndCorners & 0xFF);
        // The loop is left only from this branch, so the context ends up built for a width that
        // fits, or for width 1 or 0.
        if (highest <= INT16_MAX || w <= 1) {
            fitting = w;
            if (tooWide == 0 || fitting + 1 >= tooWide)
                break;
            w = fitting + (tooWide - fitting) / 2;
        } else {
            tooWide = w;
            // When the two bounds are neighbours, the midpoint is the fitting width again, and one
            // more turn rebuilds the context for it. Without a fitting width yet, w - 1 makes sure
            // the next try is narrower.
            w = fitting ? fitting + (tooWide - fitting) / 2
                        : std::min(w - 1, int(int64_t(w) * INT16_MAX / highest));
        }
        // The next turn clears the record, so the brush and pen of this try must be given back now
        // or their handles would be lost.
        LineStyleContextRelease(ctx);
    }
    // Looked up by ctx->style, not s, because a multi-line style that was too narrow has become
    // style 0 by now.
    const StyleRow &r = rowOrSolid(ctx->style);
    ctx->lineProc = r.proc;
    RestoreSpans(ctx);
    ctx->sideToggle = r.sideToggle;
    ctx->patternWord |= r.patternWord;
    ctx->ellipseSize = r.ellipseSize;
    ctx->multiLineProc = LineStyleIsMultiLine(ctx->style) ? MultiLineProcStraight : nullptr;
    // Copied after the OR above, so it holds the complete starting word.
    ctx->patternWordInit = ctx->patternWord;
}

// Puts the old objects back before deleting the new ones, because GDI does not delete a brush or
// pen that is still selected. Zero handles are skipped and all four are cleared, so a second call
// does nothing.
void LineStyleContextRelease(LineStyleContext *ctx)
{
    if (ctx->oldBrush)
        SelectObject(ctx->dc, ctx->oldBrush);
    if (ctx->brush)
        DeleteObject(ctx->brush);
    if (ctx->oldPen)
        SelectObject(ctx->dc, ctx->oldPen);
    if (ctx->pen)
        DeleteObject(ctx->pen);
    ctx->oldBrush = ctx->brush = 0;
    ctx->oldPen = ctx->pen = 0;
}
