#include "engine/polygon/buffer/buffer_outline.h"

#include "tests/engine/polygon/geos_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Points = std::vector<MAP_COORDPT>;

RingSet Rings(const BufferResult &r) { return r.set ? RingsOf(r.set) : RingSet{}; }

struct Zone {
    BufferResult result;
    explicit Zone(BufferResult r) : result(r) {}
    ~Zone() { DeletePlgOpResult(result.set); }
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;
};

BufferParameters Params(int64_t size, int32_t circleSegments, int corners, int endings,
                        int type = mc_BufferOuter, int64_t times = 15)
{
    BufferParameters p;
    p.size = size;
    p.segments = circleSegments - 1;
    p.corners = corners;
    p.endings = endings;
    p.type = type;
    p.times = times;
    return p;
}

GEOSGeometry *GeosLine(const Geos &geos, const Points &points, bool polygon)
{
    const size_t n = points.size() + (polygon ? 1 : 0);
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos.ctx(), uint32_t(n), 2);
    for (size_t i = 0; i < n; ++i) {
        const MAP_COORDPT &p = points[i % points.size()];
        GEOSCoordSeq_setXY_r(geos.ctx(), seq, uint32_t(i), p.x, p.y);
    }
    if (!polygon)
        return GEOSGeom_createLineString_r(geos.ctx(), seq);
    return GEOSGeom_createPolygon_r(geos.ctx(), GEOSGeom_createLinearRing_r(geos.ctx(), seq), nullptr, 0);
}

// GEOS's buffer of the same line with the matching styles.
GEOSGeometry *GeosBuffer(const Geos &geos, const Points &points, bool polygon, double width,
                         const BufferParameters &p)
{
    GeosGeometry line(geos, GeosLine(geos, points, polygon));
    const int caps[] = {GEOSBUF_CAP_FLAT, GEOSBUF_CAP_SQUARE, GEOSBUF_CAP_ROUND};
    return GEOSBufferWithStyle_r(geos.ctx(), line.get(), width, p.segments + 1, caps[p.endings],
                                 p.corners == mc_CornerRounded ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE,
                                 double(p.times));
}

// The arc deviation of k points to the half turn, plus rounding.
double Tolerance(const BufferParameters &p)
{
    const double pi = 3.141592653589793;
    return 2 * double(p.size) * (1 - std::cos(pi / (2.0 * (p.segments + 1)))) + 2.0;
}

// The zones of both calculations for the same input, each as a GEOS region,
// handed to `check` (the default calculation's first) once both are made.
template <typename Check>
void WithBothZones(const Geos &geos, const Points &points, bool polygon, const BufferParameters &p,
                   const std::string &what, Check check)
{
    Zone standard(DefaultBufferOutline(points, polygon, p));
    Zone extended(ExtendedBufferOutline(points, polygon, p));
    ASSERT_EQ(standard.result.outcome, BufferOutcome::Made) << what;
    ASSERT_EQ(extended.result.outcome, BufferOutcome::Made) << what;
    GeosGeometry a(geos, geos.Region(Rings(standard.result)));
    GeosGeometry b(geos, geos.Region(Rings(extended.result)));
    check(a.get(), b.get());
}

struct ShapeCase {
    const char *name;
    Points points;
    bool polygon;
};

const ShapeCase kShapes[] = {
    {"straight", {{0, 0}, {300, 0}}, false},
    {"collinear", {{0, 0}, {150, 0}, {300, 0}}, false},
    {"right angle", {{0, 0}, {300, 0}, {300, 300}}, false},
    {"zigzag", {{0, 0}, {200, 150}, {400, 0}, {600, 180}, {650, -200}}, false},
    {"diagonal", {{-500, 1000}, {-100, 1333}, {250, 1100}, {700, 1900}}, false},
    // Lines that cross themselves: the zone has holes or overlapping laps.
    {"loop", {{0, 0}, {600, 0}, {600, 400}, {300, 400}, {300, -300}}, false},
    {"tight loop", {{0, 0}, {300, 0}, {300, 60}, {240, 60}, {240, -200}}, false},
    {"knot",
     {{0, 0}, {500, 40}, {520, 400}, {200, 380}, {260, -150}, {700, -120}, {650, 300}, {-100, 250}},
     false},
    {"square", {{0, 0}, {400, 0}, {400, 400}, {0, 400}}, true},
    {"concave", {{0, 0}, {600, 0}, {600, 200}, {200, 200}, {200, 600}, {0, 600}}, true},
    {"triangle", {{0, 0}, {900, 100}, {300, 700}}, true},
};

// Both calculations of every shape with every ending and corner style
// against GEOS: the outlines lie within the arc deviation of each other.
TEST(BufferOutline, MatchesGeosForEveryStyle)
{
    Geos geos;
    for (const ShapeCase &shape : kShapes)
        for (int calculation : {mc_CalculationDefault, mc_CalculationEx})
            for (int corners : {mc_CornerSharped, mc_CornerRounded})
                for (int endings : {mc_EndingsNo, mc_EndingsSquared, mc_EndingsRounded}) {
                    if (shape.polygon && endings != mc_EndingsNo)
                        continue;
                    const BufferParameters p = Params(40, 12, corners, endings, mc_BufferBoth, 15);
                    Zone zone(calculation == mc_CalculationEx
                                  ? ExtendedBufferOutline(shape.points, shape.polygon, p)
                                  : DefaultBufferOutline(shape.points, shape.polygon, p));
                    const std::string what = std::string(shape.name) + " calc " +
                                             std::to_string(calculation) + " corners " +
                                             std::to_string(corners) + " endings " + std::to_string(endings);
                    ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << what;
                    GeosGeometry ours(geos, geos.Region(Rings(zone.result)));
                    GEOSGeometry *expected = nullptr;
                    if (shape.polygon) {
                        // The band on both sides: grown less shrunk.
                        GeosGeometry grown(geos, GeosBuffer(geos, shape.points, true, 40, p));
                        GeosGeometry shrunk(geos, GeosBuffer(geos, shape.points, true, -40, p));
                        expected = GEOSDifference_r(geos.ctx(), grown.get(), shrunk.get());
                    } else {
                        expected = GeosBuffer(geos, shape.points, false, 40, p);
                    }
                    GeosGeometry reference(geos, expected);
                    EXPECT_LE(geos.Hausdorff(ours.get(), reference.get()), Tolerance(p)) << what;
                    EXPECT_NEAR(geos.Area(ours.get()), geos.Area(reference.get()),
                                0.02 * geos.Area(reference.get()))
                        << what;
                }
}

// Lines that turn straight back on themselves, ending within and beyond the
// stretch they came along, or going on after the turn: with round corners
// both calculations give GEOS's zone; with sharp ones the cap is a tip
// reaching s x m beyond the turning point (GEOS bevels it), on the line.
TEST(BufferOutline, TurnsBackMatchGeosAndSharpTipsReachTheLimit)
{
    const ShapeCase shapes[] = {
        {"turn back within", {{0, 0}, {300, 0}, {100, 0}}, false},
        {"turn back beyond", {{0, 0}, {300, 0}, {-200, 0}}, false},
        {"turn back and on", {{0, 0}, {300, 0}, {-200, 0}, {-200, 300}}, false},
        {"upright turn back", {{0, 0}, {0, 300}, {0, -100}, {250, -100}}, false},
    };
    Geos geos;
    for (const ShapeCase &shape : shapes)
        for (int calculation : {mc_CalculationDefault, mc_CalculationEx})
            for (int endings : {mc_EndingsNo, mc_EndingsSquared, mc_EndingsRounded}) {
                const std::string what = std::string(shape.name) + " calc " + std::to_string(calculation) +
                                         " endings " + std::to_string(endings);
                const auto outline = [&](const BufferParameters &p) {
                    return calculation == mc_CalculationEx ? ExtendedBufferOutline(shape.points, false, p)
                                                           : DefaultBufferOutline(shape.points, false, p);
                };
                const BufferParameters round = Params(40, 12, mc_CornerRounded, endings, mc_BufferBoth, 15);
                Zone zone(outline(round));
                ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << what;
                GeosGeometry ours(geos, geos.Region(Rings(zone.result)));
                GeosGeometry reference(geos, GeosBuffer(geos, shape.points, false, 40, round));
                EXPECT_LE(geos.Hausdorff(ours.get(), reference.get()), Tolerance(round)) << what;
                EXPECT_NEAR(geos.Area(ours.get()), geos.Area(reference.get()),
                            0.02 * geos.Area(reference.get()))
                    << what;

                Zone sharp(outline(Params(40, 12, mc_CornerSharped, endings, mc_BufferBoth, 3)));
                ASSERT_EQ(sharp.result.outcome, BufferOutcome::Made) << what;
                const MAP_COORDPT v = shape.points[1], r = shape.points[0];
                const int dx = v.x > r.x ? 1 : v.x < r.x ? -1 : 0, dy = v.y > r.y ? 1 : v.y < r.y ? -1 : 0;
                const MAP_COORDPT tip{v.x + dx * 120, v.y + dy * 120};
                double reach = 0;
                bool tipFound = false;
                for (const auto &ring : Rings(sharp.result))
                    for (const auto &q : ring) {
                        reach = std::max(reach, double(q.x - v.x) * dx + double(q.y - v.y) * dy);
                        tipFound = tipFound || (q.x == tip.x && q.y == tip.y);
                    }
                EXPECT_TRUE(tipFound) << what;
                EXPECT_EQ(reach, 120.0) << what;
            }
}

// A line that turns straight back onto its own start (or onto a stretch it
// runs along later) keeps the cap of its turn: the thinning of the default
// calculation measures points against the chords between the ones it
// keeps, and every point of such a fold lies on one.
TEST(BufferOutline, ThinningKeepsTheCapsOfTurnsBack)
{
    const Points folds[] = {
        {{100, 0}, {100, 300}, {100, 200}, {100, 0}, {100, 400}, {0, 400}},
        {{0, 0}, {400, 0}, {-150, 0}, {-150, 0}, {500, 0}, {500, 200}},
    };
    Geos geos;
    for (const Points &fold : folds)
        for (int calculation : {mc_CalculationDefault, mc_CalculationEx})
            for (int endings : {mc_EndingsNo, mc_EndingsSquared}) {
                const BufferParameters p = Params(60, 16, mc_CornerRounded, endings, mc_BufferBoth, 15);
                Zone zone(calculation == mc_CalculationEx ? ExtendedBufferOutline(fold, false, p)
                                                          : DefaultBufferOutline(fold, false, p));
                const std::string what = "fold from (" + std::to_string(fold[0].x) + ", " +
                                         std::to_string(fold[0].y) + ") calc " + std::to_string(calculation) +
                                         " endings " + std::to_string(endings);
                ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << what;
                GeosGeometry ours(geos, geos.Region(Rings(zone.result)));
                GeosGeometry reference(geos, GeosBuffer(geos, fold, false, 60, p));
                EXPECT_LE(geos.Hausdorff(ours.get(), reference.get()), Tolerance(p)) << what;
                EXPECT_NEAR(geos.Area(ours.get()), geos.Area(reference.get()),
                            0.01 * geos.Area(reference.get()))
                    << what;
            }
}

// A line that turns back nearly along itself (not exactly: its turns are a
// few hundredths of a degree off straight back) has every point of the fold
// within a unit of the chord between the ends of the stretch, yet each turn
// puts a cap (or, with sharp corners, a tip at the mitre limit) beyond the
// ends of that chord. The default calculation's thinning keeps such points,
// so that it gives the extended calculation's zone, which thins nothing.
TEST(BufferOutline, ThinningKeepsTheCapsAndTipsOfNearTurnsBack)
{
    struct Fold {
        const char *name;
        Points points;
        int64_t size;
    } folds[] = {
        {"out, back past the start's cap, out again",
         {{0, 0}, {293, 154}, {378, 199}, {517, 272}, {276, 145}, {510, 268}, {632, 332}},
         500},
        {"back and forth before a bend",
         {{-251, 63}, {24, 287}, {172, 178}, {87, 240}, {343, 52}, {392, 16}},
         60},
        {"polygon with a near fold",
         {{24, 287}, {172, 178}, {87, 240}, {343, 52}, {392, 16}, {392, 400}, {24, 400}},
         60},
    };
    Geos geos;
    for (const Fold &fold : folds) {
        const bool polygon = fold.name[0] == 'p';
        for (int corners : {mc_CornerRounded, mc_CornerSharped})
            for (int endings : {mc_EndingsNo, mc_EndingsRounded}) {
                const BufferParameters p = Params(fold.size, 16, corners, endings, mc_BufferBoth, 15);
                const std::string what = std::string(fold.name) + ", corners " + std::to_string(corners) +
                                         ", endings " + std::to_string(endings);
                ASSERT_NO_FATAL_FAILURE(WithBothZones(
                    geos, fold.points, polygon, p, what, [&](const GEOSGeometry *a, const GEOSGeometry *b) {
                        // (Both rounded to whole units, the default piece by
                        // piece: the thin tips may differ by a few units
                        // along their axes.)
                        EXPECT_LE(geos.Hausdorff(a, b), 3.0) << what;
                        if (corners == mc_CornerRounded && !polygon) {
                            GeosGeometry reference(
                                geos, GeosBuffer(geos, fold.points, false, double(fold.size), p));
                            EXPECT_LE(geos.Hausdorff(a, reference.get()), Tolerance(p)) << what;
                        }
                    }));
            }
    }
}

int HoleCount(const Geos &geos, const GEOSGeometry *region)
{
    int holes = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.ctx(), region); ++i)
        holes += GEOSGetNumInteriorRings_r(geos.ctx(), GEOSGetGeometryN_r(geos.ctx(), region, i));
    return holes;
}

// The zone is the reference within the rounding of the outlines to whole
// units (an area up to the reference's outline length), with no hole the
// reference has not and none missing.
void ExpectSameZone(const Geos &geos, const GEOSGeometry *zone, const GEOSGeometry *reference,
                    const std::string &what)
{
    double outline = 0;
    GEOSLength_r(geos.ctx(), reference, &outline);
    EXPECT_LE(geos.SymDifferenceArea(zone, reference), outline) << what;
    EXPECT_EQ(HoleCount(geos, zone), HoleCount(geos, reference)) << what;
}

// Distances at which a polygon's inner offsets cross beyond its middle:
// every point inside is within the distance of the outline, and the
// extended band must cover it as the default calculation's band does (and
// GEOS's buffer at +s, the buffer at -s being empty).
TEST(BufferOutline, ExtendedBandCoversAPolygonNarrowerThanTwiceTheDistance)
{
    Geos geos;
    const Points square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    // A right triangle of inradius 2,400.
    const Points triangle{{0, 0}, {7200, 0}, {0, 9600}};
    // A regular pentagon of inradius about 809 around (1000, 1000).
    const Points pentagon{{2000, 1000}, {1309, 1951}, {191, 1588}, {191, 412}, {1309, 49}};
    const struct {
        const char *name;
        const Points &points;
        int64_t size;
    } cases[] = {
        {"square at 300", square, 300},     {"square at 500", square, 500},
        {"square at 501", square, 501},     {"square at 600", square, 600},
        {"square at 700", square, 700},     {"square at 1000", square, 1000},
        {"square at 1100", square, 1100},   {"triangle at 2534", triangle, 2534},
        {"pentagon at 900", pentagon, 900},
    };
    for (const auto &c : cases)
        for (const bool reversed : {false, true})
            for (const int corners : {mc_CornerSharped, mc_CornerRounded}) {
                const std::string what = std::string(c.name) +
                                         (reversed ? ", clockwise" : ", anticlockwise") +
                                         (corners == mc_CornerRounded ? ", rounded" : ", sharp");
                Points points = c.points;
                if (reversed)
                    std::reverse(points.begin(), points.end());
                const BufferParameters p = Params(c.size, 12, corners, mc_EndingsNo, mc_BufferBoth, 15);
                ASSERT_NO_FATAL_FAILURE(WithBothZones(
                    geos, points, true, p, what, [&](const GEOSGeometry *theirs, const GEOSGeometry *ours) {
                        GeosGeometry grown(geos, GeosBuffer(geos, points, true, double(c.size), p));
                        GeosGeometry shrunk(geos, GeosBuffer(geos, points, true, -double(c.size), p));
                        GeosGeometry reference(geos, GEOSDifference_r(geos.ctx(), grown.get(), shrunk.get()));
                        // A square's sharp outline has nothing to round:
                        // there the zones are equal.
                        if (&c.points == &square && corners == mc_CornerSharped)
                            EXPECT_EQ(geos.SymDifferenceArea(ours, theirs), 0.0) << what;
                        ExpectSameZone(geos, ours, theirs, what);
                        ExpectSameZone(geos, ours, reference.get(), what);
                        ExpectSameZone(geos, theirs, reference.get(), what);
                    }));
            }
}

// Inner corners of less than a right angle beside a segment shorter than
// the distance: the inner offsets cross within both segments, but the
// offset of the one segment at the corner lies beyond the other segment's
// far end. The zone there is the one segment's rectangle alone, and both
// calculations keep it: their zone is the union of the pieces (GEOS's
// buffer, which cuts such a corner at the crossing, joined with every
// segment's rectangle).
TEST(BufferOutline, InnerCornerBesideAShortSegmentKeepsItsRectangles)
{
    Geos geos;
    const struct {
        const char *name;
        Points points;
        bool polygon;
        int64_t size;
    } cases[] = {
        {"line turning 60 degrees after a short segment", {{0, 0}, {700, 0}, {1050, 606}}, false, 1000},
        {"line turning 60 degrees before a short segment", {{0, 0}, {2000, 0}, {2350, 606}}, false, 1000},
        {"zigzag of short segments", {{0, 0}, {600, 0}, {900, 520}, {1500, 520}, {1800, 1040}}, false, 1000},
        {"star with a concave corner",
         {{6250, 5000},
          {6010, 5734},
          {5380, 6171},
          {4861, 5428},
          {4584, 5302},
          {4585, 5000},
          {4418, 4577},
          {4674, 3996},
          {5435, 3662},
          {5978, 4289}},
         true,
         2059},
    };
    for (const auto &c : cases)
        for (const int calculation : {mc_CalculationDefault, mc_CalculationEx})
            for (const bool reversed : {false, true}) {
                const std::string what = std::string(c.name) + (reversed ? ", reversed" : "") +
                                         (calculation == mc_CalculationEx ? ", extended" : ", default");
                Points points = c.points;
                if (reversed)
                    std::reverse(points.begin(), points.end());
                const BufferParameters p =
                    Params(c.size, 12, mc_CornerSharped, mc_EndingsNo, mc_BufferBoth, 15);
                Zone zone(calculation == mc_CalculationEx ? ExtendedBufferOutline(points, c.polygon, p)
                                                          : DefaultBufferOutline(points, c.polygon, p));
                ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << what;
                GeosGeometry ours(geos, geos.Region(Rings(zone.result)));
                GEOSGeometry *pieces = nullptr;
                if (c.polygon) {
                    GeosGeometry grown(geos, GeosBuffer(geos, points, true, double(c.size), p));
                    GeosGeometry shrunk(geos, GeosBuffer(geos, points, true, -double(c.size), p));
                    pieces = GEOSDifference_r(geos.ctx(), grown.get(), shrunk.get());
                } else {
                    pieces = GeosBuffer(geos, points, false, double(c.size), p);
                }
                const size_t segments = points.size() - (c.polygon ? 0 : 1);
                for (size_t i = 0; i < segments; ++i) {
                    GeosGeometry rectangle(geos,
                                           GeosBuffer(geos, {points[i], points[(i + 1) % points.size()]},
                                                      false, double(c.size), p));
                    GEOSGeometry *joined = GEOSUnion_r(geos.ctx(), pieces, rectangle.get());
                    GEOSGeom_destroy_r(geos.ctx(), pieces);
                    pieces = joined;
                }
                GeosGeometry reference(geos, pieces);
                ExpectSameZone(geos, ours.get(), reference.get(), what);
            }
}

// Random star-shaped polygons, convex and concave, at distances up to
// beyond their width: the extended band is the default calculation's zone,
// without a hole the other has not.
TEST(BufferOutline, ExtendedBandOfRandomStarsIsTheDefaultZone)
{
    Geos geos;
    std::mt19937 random(7);
    for (int n = 0; n < 300; ++n) {
        const int vertices = 3 + int(random() % 8);
        const IntRing star = RandomStar(random, 5000, 5000, vertices, 1000 + int64_t(random() % 3000));
        Points points;
        for (const IntPoint &q : star)
            points.push_back({int32_t(q.x), int32_t(q.y)});
        const int64_t size = 200 + int64_t(random() % 3000);
        for (const int corners : {mc_CornerSharped, mc_CornerRounded}) {
            const std::string what = "star " + std::to_string(n) + " at " + std::to_string(size) +
                                     (corners == mc_CornerRounded ? ", rounded" : ", sharp");
            const BufferParameters p = Params(size, 12, corners, mc_EndingsNo, mc_BufferBoth, 15);
            ASSERT_NO_FATAL_FAILURE(WithBothZones(geos, points, true, p, what,
                                                  [&](const GEOSGeometry *theirs, const GEOSGeometry *ours) {
                                                      ExpectSameZone(geos, ours, theirs, what);
                                                  }));
        }
    }
}

// A polygon whose edge runs back along the one before it (short of that
// edge's start, or past it) gets one zone from both calculations: the cap
// beyond the turning point and the joins of its corners, no more. Mitres
// cut at the size itself show any round piece laid over a corner.
TEST(BufferOutline, PolygonsTurningBackGetOneZoneFromBothCalculations)
{
    const ShapeCase shapes[] = {
        {"back short of the start", {{0, 0}, {30000, 0}, {10000, 0}, {10000, 20000}, {0, 20000}}, true},
        {"back past the start", {{0, 0}, {30000, 0}, {-10000, 0}, {-10000, 20000}, {0, 20000}}, true},
        {"back past the start, turning left",
         {{0, 0}, {30000, 0}, {-10000, 0}, {-10000, -20000}, {0, -20000}},
         true},
    };
    Geos geos;
    for (const ShapeCase &shape : shapes)
        for (const int corners : {mc_CornerSharped, mc_CornerRounded}) {
            const std::string what =
                std::string(shape.name) + (corners == mc_CornerRounded ? ", rounded" : ", sharp");
            const BufferParameters p = Params(4000, 12, corners, mc_EndingsNo, mc_BufferBoth, 1);
            ASSERT_NO_FATAL_FAILURE(WithBothZones(
                geos, shape.points, true, p, what, [&](const GEOSGeometry *ours, const GEOSGeometry *theirs) {
                    EXPECT_LE(geos.SymDifferenceArea(ours, theirs), 1000.0) << what;
                }));
        }
}

// The polygon buffer types of the default calculation against the GEOS
// buffers at +s and -s.
TEST(BufferOutline, PolygonTypesGrowAndShrink)
{
    Geos geos;
    for (const ShapeCase &shape : kShapes) {
        if (!shape.polygon)
            continue;
        for (int corners : {mc_CornerSharped, mc_CornerRounded})
            for (int type : {mc_BufferOuter, mc_BufferInner}) {
                const BufferParameters p = Params(30, 10, corners, mc_EndingsNo, type);
                Zone zone(DefaultBufferOutline(shape.points, true, p));
                ASSERT_EQ(zone.result.outcome, BufferOutcome::Made);
                GeosGeometry ours(geos, geos.Region(Rings(zone.result)));
                GeosGeometry reference(
                    geos, GeosBuffer(geos, shape.points, true, type == mc_BufferOuter ? 30 : -30, p));
                EXPECT_LE(geos.Hausdorff(ours.get(), reference.get()), Tolerance(p))
                    << shape.name << " type " << type << " corners " << corners;
            }
    }
}

double AreaOf(const BufferResult &r) { return ClockwiseArea(Rings(r)); }

// The outline Parts' own cases, by their areas and extents.
TEST(BufferOutline, EdgeCases)
{
    const double s = 10;
    struct Case {
        const char *name;
        Points points;
        bool polygon;
        BufferParameters p;
        int calculation;
        double area; // -1: not checked
    } cases[] = {
        {"two points, no ends: one rectangle",
         {{0, 0}, {100, 0}},
         false,
         Params(10, 10, 0, mc_EndingsNo),
         0,
         2 * s * 100},
        {"two points, squared ends: longer by s each end",
         {{0, 0}, {100, 0}},
         false,
         Params(10, 10, 0, mc_EndingsSquared),
         0,
         2 * s * 120},
        {"three collinear points: no join",
         {{0, 0}, {50, 0}, {100, 0}},
         false,
         Params(10, 10, 0, mc_EndingsNo),
         0,
         2 * s * 100},
        {"right angle, sharp: square outer corner",
         {{0, 0}, {100, 0}, {100, 100}},
         false,
         Params(10, 10, mc_CornerSharped, mc_EndingsNo, mc_BufferOuter, 2),
         0,
         2 * s * 200},
        {"square grown by s",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         true,
         Params(10, 10, mc_CornerSharped, 0, mc_BufferOuter),
         0,
         120.0 * 120},
        {"square shrunk by s",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         true,
         Params(10, 10, mc_CornerSharped, 0, mc_BufferInner),
         0,
         80.0 * 80},
        {"square shrunk away",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         true,
         Params(60, 10, mc_CornerSharped, 0, mc_BufferInner),
         0,
         0},
        {"extended: two points, ring A D C B",
         {{0, 0}, {100, 0}},
         false,
         Params(10, 10, 0, mc_EndingsNo),
         1,
         2 * s * 100},
        {"extended: inner type still gives the band",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         true,
         Params(10, 10, mc_CornerSharped, 0, mc_BufferInner),
         1,
         120.0 * 120 - 80.0 * 80},
        {"text-like spike turning back",
         {{0, 0}, {100, 0}, {40, 0}},
         false,
         Params(10, 10, 1, mc_EndingsNo),
         0,
         -1},
    };
    for (const Case &c : cases) {
        Zone zone(c.calculation ? ExtendedBufferOutline(c.points, c.polygon, c.p)
                                : DefaultBufferOutline(c.points, c.polygon, c.p));
        ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << c.name;
        if (c.area >= 0)
            EXPECT_NEAR(AreaOf(zone.result), c.area, 2.0) << c.name;
        else
            EXPECT_GT(AreaOf(zone.result), 2 * s * 100) << c.name;
    }
}

// At a turn back the extended calculation grows only its left chain: the
// ring folds over itself and the union keeps a part of the zone, never more
// than the zone itself.
TEST(BufferOutline, ExtendedTurnBackKeepsWithinTheZone)
{
    const Points spike{{0, 0}, {100, 0}, {40, 0}};
    Zone zone(ExtendedBufferOutline(spike, false, Params(10, 10, 1, mc_EndingsNo)));
    ASSERT_EQ(zone.result.outcome, BufferOutcome::Made);
    EXPECT_GT(AreaOf(zone.result), 0);
    EXPECT_LE(AreaOf(zone.result), 2000 + 3.1416 * 100 / 2 + 2);
}

TEST(BufferOutline, MitreOfANarrowCornerIsCutAtTheLimit)
{
    // A corner of about 4 degrees: the mitre point lies some 29 s out.
    const Points narrow{{0, 0}, {1000, 0}, {0, 70}};
    for (int calculation : {0, 1}) {
        const BufferParameters p = Params(10, 10, mc_CornerSharped, mc_EndingsNo, mc_BufferOuter, 15);
        Zone zone(calculation ? ExtendedBufferOutline(narrow, false, p)
                              : DefaultBufferOutline(narrow, false, p));
        ASSERT_EQ(zone.result.outcome, BufferOutcome::Made);
        double reach = 0;
        for (const IntRing &ring : Rings(zone.result))
            for (const IntPoint &q : ring)
                if (q.x > 1000)
                    reach = std::max(reach, std::hypot(double(q.x - 1000), double(q.y)));
        EXPECT_NEAR(reach, 150, 2) << calculation;
    }
}

TEST(BufferOutline, ProgressStopsAtTheCalculationsLimit)
{
    Points line;
    for (int i = 0; i < 50; ++i)
        line.push_back({i * 100, (i % 2) * 100});
    for (int calculation : {0, 1}) {
        double last = -1;
        bool rising = true;
        const BufferProgress progress = [&](double percent) {
            rising = rising && percent >= last;
            last = percent;
        };
        const BufferParameters p = Params(10, 10, 1, 2);
        Zone zone(calculation ? ExtendedBufferOutline(line, false, p, progress)
                              : DefaultBufferOutline(line, false, p, progress));
        EXPECT_TRUE(rising);
        EXPECT_LE(last, calculation ? 90.0 + 1e-9 : 100.0 + 1e-9);
        EXPECT_GT(last, calculation ? 80.0 : 90.0);
    }
}

// Each segment of a line or of a polygon's ring adds one step of 100 / n
// (90 / n for the extended calculation), the first segment too: a ring of
// n points sends n - 1 steps, a line of n points n - 1.
TEST(BufferOutline, EverySegmentAddsItsStep)
{
    const Points square{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    const Points hook{{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}, {2000, 3000}};
    struct Case {
        const char *name;
        const Points *points;
        bool polygon;
    } cases[] = {{"square", &square, true}, {"line", &hook, false}};
    for (const Case &c : cases)
        for (int calculation : {0, 1}) {
            std::vector<double> sent;
            const BufferProgress progress = [&](double percent) { sent.push_back(percent); };
            const BufferParameters p = Params(10, 10, mc_CornerSharped, mc_EndingsNo);
            Zone zone(calculation ? ExtendedBufferOutline(*c.points, c.polygon, p, progress)
                                  : DefaultBufferOutline(*c.points, c.polygon, p, progress));
            ASSERT_EQ(zone.result.outcome, BufferOutcome::Made) << c.name;
            const size_t n = c.points->size();
            const double step = (calculation ? 90.0 : 100.0) / double(n);
            ASSERT_EQ(sent.size(), n - 1) << c.name << " " << calculation;
            for (size_t i = 0; i < sent.size(); ++i)
                EXPECT_NEAR(sent[i], step * double(i + 1), 1e-9) << c.name << " " << calculation << " " << i;
        }
}

// Bad input: a refusal, never a crash or a zone off the plane.
TEST(BufferOutline, BadInputIsRefused)
{
    const int32_t big = 2147483000;
    struct Case {
        const char *name;
        Points points;
        bool polygon;
        int64_t size;
        BufferOutcome outcome;
    } cases[] = {
        {"one point", {{5, 5}}, false, 10, BufferOutcome::TooFew},
        {"all points equal", {{5, 5}, {5, 5}, {5, 5}}, false, 10, BufferOutcome::TooFew},
        {"two-point polygon", {{0, 0}, {10, 0}}, true, 10, BufferOutcome::TooFew},
        {"polygon closed on two points", {{0, 0}, {10, 0}, {0, 0}}, true, 10, BufferOutcome::TooFew},
        {"size 0", {{0, 0}, {10, 0}}, false, 0, BufferOutcome::BadParams},
        {"near the plane's edge", {{big, 0}, {big, 1000}}, false, 10000, BufferOutcome::OffPlane},
        {"size far beyond the plane", {{0, 0}, {10, 0}}, false, int64_t(1) << 40, BufferOutcome::OffPlane},
        // (Pieces that leave the plane are never rounded into it.)
        {"polygon near the plane's edge",
         {{big, 0}, {big, 1000}, {big - 1000, 0}},
         true,
         10000,
         BufferOutcome::OffPlane},
        {"polygon near the negative edge",
         {{-big, 0}, {-big, 1000}, {1000 - big, 0}},
         true,
         10000,
         BufferOutcome::OffPlane},
    };
    for (const Case &c : cases)
        for (int calculation : {0, 1})
            for (int corners : {mc_CornerRounded, mc_CornerSharped}) {
                const BufferParameters p = Params(c.size, 10, corners, mc_EndingsRounded, mc_BufferBoth);
                Zone zone(calculation ? ExtendedBufferOutline(c.points, c.polygon, p)
                                      : DefaultBufferOutline(c.points, c.polygon, p));
                EXPECT_EQ(zone.result.outcome, c.outcome) << c.name << " calc " << calculation;
                EXPECT_EQ(zone.result.set, nullptr) << c.name;
            }
    // A text's disc beyond either edge.
    for (const MAP_COORDPT anchor : {MAP_COORDPT{big, 0}, MAP_COORDPT{0, -big}, MAP_COORDPT{-big, big}}) {
        Zone zone(TextBufferOutline(anchor, 10000, 9));
        EXPECT_EQ(zone.result.outcome, BufferOutcome::OffPlane) << anchor.x << ", " << anchor.y;
        EXPECT_EQ(zone.result.set, nullptr);
    }
}

TEST(BufferOutline, DegenerateButUsableShapesGiveZones)
{
    struct Case {
        const char *name;
        Points points;
        bool polygon;
    } cases[] = {
        {"zero-area polygon", {{0, 0}, {100, 0}, {200, 0}}, true},
        {"spike and repeats", {{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 80}, {100, 0}, {200, 0}}, false},
        {"large coordinates", {{-2000000000, -2000000000}, {2000000000, 2000000000}}, false},
    };
    for (const Case &c : cases)
        for (int calculation : {0, 1}) {
            const BufferParameters p = Params(20, 8, mc_CornerRounded, mc_EndingsRounded, mc_BufferBoth);
            Zone zone(calculation ? ExtendedBufferOutline(c.points, c.polygon, p)
                                  : DefaultBufferOutline(c.points, c.polygon, p));
            EXPECT_EQ(zone.result.outcome, BufferOutcome::Made) << c.name << " calc " << calculation;
            EXPECT_GT(AreaOf(zone.result), 0) << c.name << " calc " << calculation;
        }
}

TEST(BufferOutline, TextBufferIsADiscAroundTheAnchor)
{
    Zone zone(TextBufferOutline({1000, -500}, 50, 16));
    ASSERT_EQ(zone.result.outcome, BufferOutcome::Made);
    const RingSet rings = Rings(zone.result);
    ASSERT_EQ(rings.size(), 1u);
    for (const IntPoint &q : rings[0])
        EXPECT_NEAR(std::hypot(double(q.x - 1000), double(q.y + 500)), 50, 1.0);
    EXPECT_NEAR(ClockwiseArea(rings), 3.14159 * 2500, 0.03 * 3.14159 * 2500);
    Zone none(TextBufferOutline({0, 0}, 0, 16));
    EXPECT_EQ(none.result.outcome, BufferOutcome::BadParams);
}

} // namespace
