/*
 * Tests the arc calculators at two levels: plain geometry on angles, circles and vertex buffers,
 * then polygons and polylines created in a map window. The buffer tests pass an Output to a
 * calculator, read the entries back and judge them by distance from a centre and by the turn
 * between neighbours. Fixed cases pin exact vertices and refusals, while seeded random rounds
 * cover sizes up to the ends of the 32-bit plane. Entries are whole numbers, so most comparisons
 * allow for rounding. The last test uses the editing fixture and counts objects to show that a
 * refused call leaves none behind.
 */
#include "engine/polygon/arcs/arcs.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/object_store.h"
#include "tests/engine/editing/editing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <string>
#include <vector>

namespace {

// Fills the whole buffer before a call, so a guard that no longer holds this value has been
// written to.
constexpr int32_t kSentinel = 0x5A5A5A5A;

double Distance(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// The calculators' output with a guard entry on either side.
struct Output {
    // An entry is x, y or x, y, z as 32-bit integers, and two entries are added for the guards.
    // With n = 10 and heights that is 12 * 3 = 36 integers. stride must stay declared before data,
    // because members are initialised in declaration order and data's size uses it.
    explicit Output(uint32_t n, bool heights) : stride(heights ? 3 : 2), data((n + 2) * stride, kSentinel) {}
    // Skips the front guard, so entry 0 for the calculator is element 2 or 3 of data. The
    // accessors add the same one entry to their index.
    void *entries() { return data.data() + stride; }
    int32_t x(uint32_t i) const { return data[(i + 1) * stride]; }
    int32_t y(uint32_t i) const { return data[(i + 1) * stride + 1]; }
    // Valid only for an Output made with heights; with a stride of 2 this would read the next
    // entry's x.
    int32_t z(uint32_t i) const { return data[(i + 1) * stride + 2]; }
    // n must be the count given to the constructor, not the count written: the rear guard sits
    // behind the full capacity, at entry n + 1 of data.
    bool guardsIntact(uint32_t n) const
    {
        for (size_t k = 0; k < stride; ++k)
            if (data[k] != kSentinel || data[(n + 1) * stride + k] != kSentinel)
                return false;
        return true;
    }
    size_t stride;
    std::vector<int32_t> data;
};

} // namespace

TEST(ArcGeometry, AnglesSweepsAndCircles)
{
    // A sweep runs counter-clockwise from the first angle to the second, so 350 to 10 crosses 0
    // and gives 20, while 10 to 350 gives 340. Equal angles give 0, not a full turn.
    EXPECT_DOUBLE_EQ(AngleSweep(350, 10), 20);
    EXPECT_DOUBLE_EQ(AngleSweep(10, 350), 340);
    EXPECT_DOUBLE_EQ(AngleSweep(-90, 90), 180);
    EXPECT_DOUBLE_EQ(AngleSweep(45, 45), 0);
    // The middle argument is the one tested: going up from 0 to 180 passes 90 but not 270.
    EXPECT_EQ(AngleIsBetween(0, 90, 180), 1);
    EXPECT_EQ(AngleIsBetween(0, 270, 180), 0);
    // Exactly half a turn still counts as minor.
    EXPECT_EQ(AngleSweepIsMinor(0, 180), 1);
    EXPECT_EQ(AngleSweepIsMinor(0, 181), 0);

    ArcCircle c{};
    ASSERT_TRUE(CircleFrom3Points(100, 0, 0, 100, -100, 0, &c));
    EXPECT_NEAR(c.cx, 0, 1e-9);
    EXPECT_NEAR(c.cy, 0, 1e-9);
    EXPECT_NEAR(c.r, 100, 1e-9);
    EXPECT_FALSE(CircleFrom3Points(0, 0, 50, 50, 100, 100, &c)); // collinear
    EXPECT_FALSE(CircleFrom3Points(5, 5, 5, 5, 5, 5, &c));       // coinciding

    double degrees = 0;
    // Angles are in degrees, counter-clockwise from the positive x axis, so the point straight
    // above the centre is at 90. A radius of zero or less is refused below.
    EXPECT_TRUE(AngleOfPointOnCircle({0, 0, 100}, 0, 100, &degrees));
    EXPECT_NEAR(degrees, 90, 1e-4);
    EXPECT_TRUE(AngleOfPointOnCircle({0, 0, 100}, -100, 0, &degrees));
    EXPECT_NEAR(degrees, 180, 1e-4);
    EXPECT_FALSE(AngleOfPointOnCircle({0, 0, 0}, 1, 1, &degrees));
    EXPECT_FALSE(AngleOfPointOnCircle({0, 0, -5}, 1, 1, &degrees));

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Half the chord equals the radius here, so both centres fall together on the chord's middle,
    // (5, 0). A radius of 4 cannot span the chord of 10 and is refused.
    ASSERT_TRUE(CircleCentresFrom2PointsAndRadius(0, 0, 10, 0, 5, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 5);
    EXPECT_EQ(y2, 0);
    EXPECT_FALSE(CircleCentresFrom2PointsAndRadius(0, 0, 10, 0, 4, &x1, &y1, &x2, &y2));
    // Half the chord is 5, so the centres lie sqrt(169 - 25) = 12 to either side of its middle, at
    // x = 12 and x = -12. Their order is left open.
    ASSERT_TRUE(CircleCentresFrom2PointsAndRadius(0, 0, 0, 10, 13, &x1, &y1, &x2, &y2));
    EXPECT_NEAR(Distance(0, 0, x1, y1), 13, 1e-9);
    EXPECT_NEAR(Distance(0, 10, x2, y2), 13, 1e-9);
    EXPECT_NE(x1, x2);
}

TEST(ArcGeometry, ThreePointArcsRunThroughTheirPoints)
{
    struct Case {
        const char *name;
        double x2, y2;
        int whole, heights;
        uint32_t n;
    };
    // From (100, 0) to (0, 100) on the circle of radius 100 round the origin,
    // through a point on the short or on the long way.
    const std::vector<Case> cases = {
        {"counter-clockwise quarter", 70.710678, 70.710678, 0, 0, 10},
        {"clockwise three quarters", -70.710678, -70.710678, 0, 0, 30},
        {"with heights", 70.710678, 70.710678, 0, 1, 10},
        {"whole circle", 70.710678, 70.710678, 1, 0, 40},
        {"whole circle with heights", 70.710678, 70.710678, 1, 1, 40},
        {"whole circle, the middle point just after the first", 99.995, 1, 1, 1, 12},
        {"two entries", 70.710678, 70.710678, 0, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Output out(c.n, c.heights);
        uint32_t written = 0;
        ASSERT_EQ(m_GetArcFrom3Points(100, 0, 10, c.x2, c.y2, 20, 0, 100, 30, c.n, c.heights, out.entries(),
                                      c.whole, &written),
                  1);
        EXPECT_TRUE(out.guardsIntact(c.n));
        ASSERT_GE(written, 2u);
        // Fewer than n entries are allowed, because neighbours that round to the same vertex are
        // written once.
        EXPECT_LE(written, c.n);
        EXPECT_EQ(out.x(0), 100);
        EXPECT_EQ(out.y(0), 0);
        for (uint32_t i = 0; i < written; ++i)
            EXPECT_NEAR(Distance(out.x(i), out.y(i), 0, 0), 100, 1.0) << "entry " << i;
        // An open arc must end exactly on the third point, without a rounding allowance. A whole
        // circle passes that point and goes on, so its last entry is not checked here.
        if (!c.whole) {
            EXPECT_EQ(out.x(written - 1), 0);
            EXPECT_EQ(out.y(written - 1), 100);
            // The short way stays in the first quadrant, the long way not.
            if (written > 2) {
                // The entry after the start shows the direction. Counter-clockwise it has y above
                // 0; clockwise, with 30 entries over 270 degrees, it lies about 9 degrees below
                // the x axis.
                EXPECT_EQ(out.x(1) > 0 && out.y(1) > 0, c.x2 > 0);
            }
        }
        if (c.heights) {
            EXPECT_EQ(out.z(0), 10);
            // A whole circle comes back to the first point and so to its height of 10; an open arc
            // ends on the third point's 30.
            EXPECT_EQ(out.z(written - 1), c.whole ? 10 : 30);
        }
    }
}

// A whole circle through three points runs from the first point the way
// the points turn, through the second to the third and on round to the
// first, with and without heights alike; each part gets entries in
// proportion to its sweep, so the steps are even.
TEST(ArcGeometry, WholeCirclesTurnTheWayOfTheirPoints)
{
    struct Case {
        const char *name;
        double x2, y2;
        int sign; // +1 counter-clockwise
    };
    // From (100, 0) to (0, 100) on the circle of radius 100 round the origin.
    const std::vector<Case> cases = {
        {"counter-clockwise", 70.710678, 70.710678, 1},
        {"clockwise", -70.710678, -70.710678, -1},
    };
    const uint32_t n = 40;
    for (const Case &c : cases)
        for (const int heights : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (heights ? " with heights" : ""));
            Output out(n, heights);
            uint32_t written = 0;
            ASSERT_EQ(m_GetArcFrom3Points(100, 0, 10, c.x2, c.y2, 20, 0, 100, 30, n, heights, out.entries(),
                                          1, &written),
                      1);
            ASSERT_EQ(written, n);
            EXPECT_TRUE(out.guardsIntact(n));
            // The two -1 values mean the point has not been met yet. smallest and largest start at
            // the far ends so that the first step replaces both.
            double total = 0, smallest = 360, largest = 0, atSecond = -1, atThird = -1;
            for (uint32_t i = 1; i < written; ++i) {
                // The turn between neighbours in degrees, multiplied by the expected sign so that
                // a correct step is positive in both cases. atan2 jumps by 360 at the negative x
                // axis, which the next lines undo: 179 to -179 reads as -358 and becomes 2.
                double step = (std::atan2(out.y(i), out.x(i)) - std::atan2(out.y(i - 1), out.x(i - 1))) *
                              180 / M_PI * c.sign;
                if (step < -180)
                    step += 360;
                else if (step > 180)
                    step -= 360;
                EXPECT_GT(step, 0) << "entry " << i << " turns the other way";
                total += step;
                smallest = std::min(smallest, step);
                largest = std::max(largest, step);
                // The second point has fractional coordinates and no entry can equal it, so a
                // distance below 2 counts as reaching it. The third is whole and is compared
                // exactly.
                if (atSecond < 0 && Distance(out.x(i), out.y(i), c.x2, c.y2) < 2)
                    atSecond = total;
                if (atThird < 0 && out.x(i) == 0 && out.y(i) == 100)
                    atThird = total;
            }
            EXPECT_NEAR(total, 360, 1);
            EXPECT_GT(atThird, 0) << "the third point is an entry";
            // Without heights the second point need not be an entry. With heights it must be one,
            // met before the third.
            if (heights) {
                EXPECT_GT(atSecond, 0) << "the second point is an entry";
                EXPECT_LT(atSecond, atThird);
            }
            // The three parts differ in sweep, 45, 45 and 270 degrees counter-clockwise, so
            // sharing the entries equally among them would make some steps far longer than others
            // and fail here.
            EXPECT_LT(largest, 2 * smallest) << "uneven steps";
        }

    // Random points on circles of every size: the whole circle turns one
    // way, the way of the points, once round.
    std::mt19937 rng(187);
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const double r = 50 + double(rng() % 100000);
        const double t[3] = {turn(rng), turn(rng), turn(rng)};
        double x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            // Rounding first gives the calculator whole points it can return exactly. It also
            // shifts the circle slightly, which is why the centre is computed again from the
            // rounded points below.
            x[i] = std::round(r * std::cos(t[i]));
            y[i] = std::round(r * std::sin(t[i]));
        }
        const uint32_t count = 8 + uint32_t(rng() % 200);
        const int heights = int(rng() % 2);
        Output out(count, heights);
        uint32_t written = 0;
        if (!m_GetArcFrom3Points(x[0], y[0], 0, x[1], y[1], 0, x[2], y[2], 0, count, heights, out.entries(),
                                 1, &written))
            continue; // on one line after rounding
        ++checked;
        EXPECT_TRUE(out.guardsIntact(count));
        ArcCircle c{};
        ASSERT_TRUE(CircleFrom3Points(x[0], y[0], x[1], y[1], x[2], y[2], &c));
        const auto angle = [&](double px, double py) { return std::atan2(py - c.cy, px - c.cx); };
        // Counter-clockwise sweep in radians, from 0 up to but not including a full turn. fmod
        // keeps the sign of its first operand, hence the correction for negative results.
        const auto ccw = [](double from, double to) {
            const double d = std::fmod(to - from, 2 * M_PI);
            return d < 0 ? d + 2 * M_PI : d;
        };
        const double a1 = angle(x[0], y[0]);
        // Going counter-clockwise from the first point, meeting the second no later than the third
        // means the points turn that way. At 0, 90 and 180 degrees the sign is 1; at 0, 270 and
        // 180 it is -1.
        const int sign = ccw(a1, angle(x[1], y[1])) <= ccw(a1, angle(x[2], y[2])) ? 1 : -1;
        double total = 0;
        for (uint32_t i = 1; i < written; ++i) {
            double step = angle(out.x(i), out.y(i)) - angle(out.x(i - 1), out.y(i - 1));
            step = sign * (step <= -M_PI ? step + 2 * M_PI : step > M_PI ? step - 2 * M_PI : step);
            EXPECT_GE(step, -1e-9) << "entry " << i << " turns back";
            total += step;
        }
        // Rounding a vertex turns it by roughly 1 / r radians, so small circles get more room:
        // 0.09 at a radius of 50, barely over 0.01 at 100000.
        EXPECT_NEAR(total, 2 * M_PI, 0.01 + 4.0 / r);
    }
    // Refused rounds are skipped, so this keeps the test from passing on a calculator that refuses
    // nearly everything.
    EXPECT_GT(checked, 250);
}

// Random arcs through three points, small and reaching the plane's ends:
// every entry lies on the circle, the arc starts on the first point, turns
// one way only, passes the middle point on its way and ends on the third.
TEST(ArcGeometry, RandomThreePointArcsTurnOneWayThroughTheMiddlePoint)
{
    // The fixed seed gives the same numbers on each run, so a failing round can be found again by
    // its trace. An added or removed draw changes the rounds after it.
    std::mt19937 rng(4187);
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    int checked = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool far = round % 3 == 0;
        const double r = far ? 1e6 + double(rng() % 1000000000) : 50 + double(rng() % 5000);
        // A far centre is limited so that the whole circle stays on the plane: with r = 1e9 it
        // lies within 1147482900 of 0, and the rim within 2147482900. For near circles the cast to
        // int comes before the subtraction, because the unsigned remainder would wrap below zero.
        const double cx =
            far ? (rng() % 2 ? 1.0 : -1.0) * (2147483000.0 - r - 100) * double(rng() % 1000) / 1000
                : double(int(rng() % 20000) - 10000);
        const double cy =
            far ? (rng() % 2 ? 1.0 : -1.0) * (2147483000.0 - r - 100) * double(rng() % 1000) / 1000
                : double(int(rng() % 20000) - 10000);
        double a[3] = {turn(rng), turn(rng), turn(rng)};
        const auto at = [&](double t) {
            return std::pair{std::round(cx + r * std::cos(t)), std::round(cy + r * std::sin(t))};
        };
        const auto [x1, y1] = at(a[0]);
        const auto [x2, y2] = at(a[1]);
        const auto [x3, y3] = at(a[2]);
        const uint32_t n = 3 + uint32_t(rng() % 300);
        const int heights = int(rng() % 2);
        Output out(n, heights);
        uint32_t written = 0;
        const int done =
            m_GetArcFrom3Points(x1, y1, 5, x2, y2, -70, x3, y3, 900, n, heights, out.entries(), 0, &written);
        // Checked before the refusal is looked at, so a refused call must leave the guards alone
        // too.
        EXPECT_TRUE(out.guardsIntact(n));
        if (!done)
            continue; // three points on one line after rounding
        ++checked;
        ASSERT_GE(written, 2u);
        ASSERT_LE(written, n);
        // The circle the calculator found (through the rounded points).
        ArcCircle c{};
        ASSERT_TRUE(CircleFrom3Points(x1, y1, x2, y2, x3, y3, &c));
        // The points were rounded and lie within 32 bits, so the casts lose nothing and the ends
        // can be compared exactly.
        EXPECT_EQ(out.x(0), int32_t(x1));
        EXPECT_EQ(out.y(0), int32_t(y1));
        EXPECT_EQ(out.x(written - 1), int32_t(x3));
        EXPECT_EQ(out.y(written - 1), int32_t(y3));
        // One way round: the turn from each entry to the next has the sign
        // of the turn from the first point through the middle one to the
        // last, and all the turns add up to less than a full circle.
        const auto angle = [&](double x, double y) { return std::atan2(y - c.cy, x - c.cx); };
        // Brings the difference of two atan2 results into the half turn either side of 0. Such a
        // difference is never beyond a full turn, so one correction is enough.
        const auto wrapped = [](double d) { return d <= -M_PI ? d + 2 * M_PI : d > M_PI ? d - 2 * M_PI : d; };
        // Sweep in the direction of sign, from 0 to below a full turn. From 0 to 270 degrees it is
        // 270 with sign 1 and 90 with sign -1.
        const auto sweepTo = [&](double from, double to, int sign) {
            double d = std::fmod(sign * (to - from), 2 * M_PI);
            return d < 0 ? d + 2 * M_PI : d;
        };
        const double t1 = angle(x1, y1), t2 = angle(x2, y2), t3 = angle(x3, y3);
        const int sign = sweepTo(t1, t2, 1) <= sweepTo(t1, t3, 1) ? 1 : -1;
        double total = 0;
        for (uint32_t i = 0; i < written; ++i) {
            // The allowance of 1 covers rounding both coordinates, at most about 0.71 together;
            // the second term covers floating-point error, which grows with the radius.
            EXPECT_NEAR(Distance(out.x(i), out.y(i), c.cx, c.cy), c.r, 1.0 + c.r * 1e-12) << "entry " << i;
            if (i == 0)
                continue;
            EXPECT_FALSE(out.x(i) == out.x(i - 1) && out.y(i) == out.y(i - 1)) << "entry " << i;
            const double step = wrapped(angle(out.x(i), out.y(i)) - angle(out.x(i - 1), out.y(i - 1)));
            EXPECT_GE(sign * step, -1e-6) << "entry " << i << " turns back";
            total += sign * step;
        }
        // The steps must add up to the sweep from the first point to the third in the chosen
        // direction. An arc that took the other way round, or went round once more, would miss
        // this sum.
        EXPECT_NEAR(total, sweepTo(t1, t3, sign), 1e-6 + 2.0 / c.r);
        EXPECT_LE(sweepTo(t1, t2, sign), sweepTo(t1, t3, sign) + 1e-9) << "the middle point is on the way";
        if (heights) {
            EXPECT_EQ(out.z(0), 5);
            EXPECT_EQ(out.z(written - 1), 900);
        }
    }
    EXPECT_GT(checked, 500);
}

// Random two-point arcs, small and reaching the plane's ends: the arc
// starts and ends on its points, and every entry lies at the radius from
// one centre.
TEST(ArcGeometry, RandomTwoPointArcsStartAndEndOnTheirPoints)
{
    std::mt19937 rng(41872);
    int checked = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool far = round % 3 == 0;
        const double span = far ? 1e3 + double(rng() % 1000000000) : 10 + double(rng() % 5000);
        // Leaves two spans and 10 units before the plane's end, one for the second point and one
        // for the bulge. With a span of 1e9 the start stays within 147482990 of 0. Near arcs start
        // at the origin.
        const double base = far ? 2147483000.0 - 2 * span - 10 : 0;
        const double x1 = (rng() % 2 ? 1 : -1) * base * double(rng() % 1000) / 1000,
                     y1 = (rng() % 2 ? 1 : -1) * base * double(rng() % 1000) / 1000;
        const double t = double(rng() % 6283) / 1000;
        const double x2 = std::round(x1 + span * std::cos(t)), y2 = std::round(y1 + span * std::sin(t));
        // Measured after the second point is rounded, because the radius must be at least half of
        // the chord that is really used.
        const double chord = std::hypot(x2 - x1, y2 - y1);
        // The size runs from 0.51 to about 5.5 chords, so it stays above the half chord even after
        // rounding. The random sign picks the side on which the arc bulges.
        const double radius = (rng() % 2 ? 1 : -1) * chord * (0.51 + double(rng() % 1000) / 200);
        const uint32_t n = 2 + uint32_t(rng() % 200);
        Output out(n, false);
        uint32_t written = 0;
        const int done = m_GetArcFrom2PointsAndRad(std::round(x1), std::round(y1), 0, x2, y2, 0, radius, n, 0,
                                                   out.entries(), &written);
        EXPECT_TRUE(out.guardsIntact(n));
        // A radius of half the chord or more always gives a circle.
        EXPECT_EQ(done, 1) << "span " << span << " radius " << radius << " chord " << chord << " at " << x1
                           << " " << y1;
        if (!done)
            continue;
        ++checked;
        ASSERT_GE(written, 2u);
        EXPECT_NEAR(out.x(0), std::round(x1), 1) << "span " << span;
        EXPECT_NEAR(out.y(0), std::round(y1), 1) << "span " << span;
        EXPECT_NEAR(out.x(written - 1), x2, 1) << "span " << span;
        EXPECT_NEAR(out.y(written - 1), y2, 1) << "span " << span;
    }
    EXPECT_GT(checked, 500);
}

TEST(ArcGeometry, TwoPointArcsTakeTheShortWayInTheRadiusDirection)
{
    struct Case {
        double radius;
        int32_t middleY; // of the half circle from (0, 0) to (10, 0)
    };
    // The chord of 10 and the radius of 5 make a half circle. Eleven entries give steps of 18
    // degrees, so entry 5 is its top or bottom, at y = 5 or -5.
    for (const Case &c : std::vector<Case>{{-5, -5}, {5, 5}}) {
        SCOPED_TRACE(c.radius);
        Output out(11, true);
        uint32_t written = 0;
        ASSERT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 1, 10, 0, 5, c.radius, 11, 1, out.entries(), &written), 1);
        ASSERT_EQ(written, 11u);
        EXPECT_EQ(out.x(0), 0);
        EXPECT_EQ(out.x(10), 10);
        EXPECT_EQ(out.y(5), c.middleY);
        EXPECT_EQ(out.z(0), 1);
        EXPECT_EQ(out.z(10), 5);
        EXPECT_TRUE(out.guardsIntact(11));
    }
    // A longer radius bends less, on the side the sign says.
    Output out(9, false);
    // The bulge is 100 - sqrt(100 * 100 - 50 * 50), about 13, well under the 50 of a half circle;
    // entry 4 is the middle of nine. The count argument may be left out.
    ASSERT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 0, 100, 0, 0, 100, 9, 0, out.entries()), 1);
    EXPECT_GT(out.y(4), 0);
    EXPECT_LT(out.y(4), 50);
}

TEST(ArcGeometry, BadInputIsRefusedWithoutWritingOutside)
{
    // 647 below the largest 32-bit value, so adding 1000 leaves the plane while adding 10 does
    // not.
    const double big = 2147483000.0;
    struct Case {
        const char *name;
        double x1, y1, x2, y2, x3, y3;
        uint32_t n;
        int whole, heights;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"collinear", 0, 0, 50, 50, 100, 100, 10, 0, 0},
        {"coinciding", 5, 5, 5, 5, 5, 5, 10, 0, 0},
        {"n of 0", 100, 0, 0, 100, -100, 0, 0, 0, 0},
        {"n of 1", 100, 0, 0, 100, -100, 0, 1, 0, 0},
        {"whole circle of 2", 100, 0, 0, 100, -100, 0, 2, 1, 0},
        {"whole circle with heights of 3", 100, 0, 0, 100, -100, 0, 3, 1, 1},
        {"a circle leaving 32 bits", big + 1000, 0, big + 900, 100, big + 800, 0, 10, 0, 0},
        {"not a number", nan, 0, 0, 100, -100, 0, 10, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Output out(c.n, c.heights);
        // Starts at a value no refusal should leave, which proves that the call itself sets the
        // count to 0.
        uint32_t written = 7;
        EXPECT_EQ(m_GetArcFrom3Points(c.x1, c.y1, 0, c.x2, c.y2, 0, c.x3, c.y3, 0, c.n, c.heights,
                                      out.entries(), c.whole, &written),
                  0);
        EXPECT_EQ(written, 0u);
        EXPECT_TRUE(out.guardsIntact(c.n));
    }
    Output out(10, false);
    EXPECT_EQ(m_GetArcFrom3Points(100, 0, 0, 0, 100, 0, -100, 0, 0, 10, 0, nullptr, 0), 0);
    // In turn: a radius below half the chord, a radius of 0, two equal points, and room for a
    // single entry.
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 0, 10, 0, 0, 4, 10, 0, out.entries()), 0);
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 0, 10, 0, 0, 0, 10, 0, out.entries()), 0);
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(3, 3, 0, 3, 3, 0, 5, 10, 0, out.entries()), 0);
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 0, 10, 0, 0, 5, 1, 0, out.entries()), 0);
    Output withHeights(10, true);
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(0, 0, 0, 10, 0, 0, 5, 10, 1, withHeights.entries()), 1);
    EXPECT_TRUE(withHeights.guardsIntact(10));
    // An arc is refused when its own vertices leave the plane, not its
    // circle: a short arc of a large circle stays near its chord.
    EXPECT_EQ(m_GetArcFrom2PointsAndRad(big, 0, 0, big + 10, 0, 0, 5e9, 10, 0, out.entries()), 1);
    EXPECT_EQ(out.x(0), 2147483000);
    EXPECT_EQ(out.x(9), 2147483010);
    // Bulging right from x = 2147483400 by about 480 leaves the plane;
    // bulging left does not.
    int refused = 0;
    // The start is 247 units from the plane's end, less than the bulge. Counting refusals checks
    // that one side fails and the other works without fixing which sign bulges right.
    for (const double r : {501.0, -501.0}) {
        Output edge(10, false);
        const int done =
            m_GetArcFrom2PointsAndRad(2147483400, 0, 0, 2147483400, 1000, 0, r, 10, 0, edge.entries());
        refused += done == 0;
        EXPECT_TRUE(edge.guardsIntact(10));
    }
    EXPECT_EQ(refused, 1);
    // Room for one entry is too little for an arc, and the returned count is 0.
    EXPECT_EQ(ArcPoints({0, 0, 10}, 0, 90, out.entries(), 1, 0, 0, 0, 0), 0u);
    // Vertices that coincide are written once, and the count says so.
    EXPECT_EQ(ArcPoints({0, 0, 1}, 0, 90, out.entries(), 8, 0, 0, 0, 0), 3u);
    // Eight steps on a circle of radius 1 round to (1, 0), (1, 1) and (0, 1), so the last distinct
    // vertex is entry 2.
    EXPECT_EQ(out.x(2), 0);
    EXPECT_EQ(out.y(2), 1);
}

namespace {

// Adds nothing to the editing fixture, whose window, kernel and points the test below uses; it
// gives the object tests a suite name of their own.
class ArcObjectTest : public EditingTest {};

} // namespace

TEST_F(ArcObjectTest, CirclesAndArcsBecomeObjectsOfTheActiveLayer)
{
    const OBJHANDLE circle = CirclePolygonCreate(window, 1000, 2000, 100, 36);
    ASSERT_NE(circle, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel(), circle), CLASS_POLYGON);
    const std::vector<MAP_COORDPT> ring = points(circle);
    ASSERT_EQ(ring.size(), 36u);
    // The first vertex lies at angle 0, one radius to the right of the centre.
    EXPECT_EQ(ring[0], (MAP_COORDPT{1100, 2000}));
    for (const MAP_COORDPT &p : ring)
        EXPECT_NEAR(Distance(p.x, p.y, 1000, 2000), 100, 1.0);

    // 350 to 10 degrees sweeps 20 degrees through 0; the last vertex is one
    // step short of the end.
    const OBJHANDLE arc = m_ArcCreate(window, 0, 0, 1000, 350, 10, 4);
    ASSERT_NE(arc, 0u);
    EXPECT_EQ(GetOBJectClassID(kernel(), arc), CLASS_POLYLINE);
    const std::vector<MAP_COORDPT> line = points(arc);
    ASSERT_EQ(line.size(), 4u);
    // Four vertices over 20 degrees are 5 degrees apart: 350, 355, 0 and 5. The first is 1000 *
    // cos(350) = 984.8 and 1000 * sin(350) = -173.6, rounded to the nearest whole numbers.
    EXPECT_EQ(line[0], (MAP_COORDPT{985, -174}));
    EXPECT_EQ(line[2], (MAP_COORDPT{1000, 0}));
    EXPECT_EQ(line[3], (MAP_COORDPT{996, 87}));

    struct Refusal {
        const char *name;
        int32_t cx, radius;
        uint32_t n;
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    // The same rows serve both creators. In the last one the vertex at angle 0 would lie 50 units
    // past the largest 32-bit value, for the circle and the arc alike.
    for (const Refusal &r : std::vector<Refusal>{{"radius 0", 0, 0, 36},
                                                 {"negative radius", 0, -10, 36},
                                                 {"n of 2", 0, 100, 2},
                                                 {"n of 0", 0, 100, 0},
                                                 {"too many vertices", 0, 100, 0x40000000},
                                                 {"leaving 32 bits", max - 50, 100, 36}}) {
        SCOPED_TRACE(r.name);
        // Polygons and polylines are counted together, so an object left behind by either refused
        // call shows up.
        const uint32_t before = GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON) +
                                GetNumberOfOBJectsKernel(kernel(), CLASS_POLYLINE);
        EXPECT_EQ(CirclePolygonCreate(window, r.cx, 0, r.radius, r.n), 0u);
        EXPECT_EQ(m_ArcCreate(window, r.cx, 0, r.radius, 0, 90, r.n), 0u);
        EXPECT_EQ(GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON) +
                      GetNumberOfOBJectsKernel(kernel(), CLASS_POLYLINE),
                  before);
    }
    // The counterpart to the last refusal: the rightmost vertex lies 50 units inside the limit, so
    // the circle is made.
    EXPECT_NE(CirclePolygonCreate(window, max - 150, 0, 100, 36), 0u);
    EXPECT_EQ(CirclePolygonCreate(0, 0, 0, 100, 36), 0u);
    // An infinite start angle has no sweep to divide and is refused like a bad radius.
    EXPECT_EQ(m_ArcCreate(window, 0, 0, 100, std::numeric_limits<double>::infinity(), 90, 10), 0u);
}
