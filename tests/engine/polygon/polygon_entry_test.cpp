// The Boolean entry's contract: input forms, rounding, bad input, and an
// engine left usable after an operation that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/polygon/engine_handlers.h"
#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/gds_error.h"
#include "engine/polygon/operation_driver.h"
#include "geos_reference.h"

namespace {

IntRing Rect(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

struct Outcome {
    RingSet rings;
    PlgOpStatus status;
};

Outcome RunEntry(const RingSet &a, const RingSet &b, int code)
{
    PlgSet sa(a), sb(b);
    Outcome outcome{{}, PLG_OP_FAILED};
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), code, &outcome.status);
    EXPECT_NE(result, nullptr);
    outcome.rings = RingsOf(result);
    // The layout every result keeps: consecutive rings, counts that add up.
    int32_t next = 0;
    for (int32_t i = 0; i < result->numPolygons; i++) {
        EXPECT_EQ(result->polygons[i].firstPoint, next);
        next += result->polygons[i].numPoints;
    }
    EXPECT_EQ(next, result->totalPoints);
    DeletePlgOpResult(result);
    return outcome;
}

bool ParametersAtLoadValues()
{
    const EngineParameters &p = GetEngineParameters();
    const EngineParameters load;
    return std::memcmp(&p, &load, sizeof p) == 0;
}

} // namespace

TEST(PolygonEntryTest, CodesOutsideTheOperationsCopyTheInputRingByRing)
{
    const RingSet a = {Rect(0, 0, 10, 10), {}};
    const RingSet b = {{{1, 1}, {2, 2}}};
    for (int code : {100, 109}) {
        const Outcome outcome = RunEntry(a, b, code);
        EXPECT_EQ(outcome.status, PLG_OP_OK);
        ASSERT_EQ(outcome.rings.size(), 3u) << code;
        EXPECT_EQ(outcome.rings[0].size(), 4u);
        EXPECT_EQ(outcome.rings[1].size(), 0u);
        EXPECT_EQ(outcome.rings[2][1].x, 2);
    }
    // Nothing to hand back: four zero fields.
    PlgOpResult empty{nullptr, nullptr, 0, 0};
    PlgOpResult *result = main_polygon_logical(&empty, &empty, PLG_UNION);
    EXPECT_EQ(result->polygons, nullptr);
    EXPECT_EQ(result->points, nullptr);
    EXPECT_EQ(result->numPolygons, 0);
    DeletePlgOpResult(result);
}

TEST(PolygonEntryTest, InputFirstPointsAreIgnored)
{
    PlgSet a({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    PlgSet b({Rect(5, 5, 25, 8)});
    PlgOpResult *first = main_polygon_logical(a.get(), b.get(), PLG_UNION);
    const RingSet proper = RingsOf(first);
    DeletePlgOpResult(first);
    for (auto &polygon : a.polygons)
        polygon.firstPoint = 0;
    PlgOpResult *zeroed = main_polygon_logical(a.get(), b.get(), PLG_UNION);
    const RingSet again = RingsOf(zeroed);
    DeletePlgOpResult(zeroed);
    ASSERT_EQ(proper.size(), again.size());
    for (size_t i = 0; i < proper.size(); i++)
        ASSERT_EQ(proper[i].size(), again[i].size());
}

TEST(PolygonEntryTest, ResultsAreRoundedHalfAwayFromZero)
{
    // Smoothing leaves the square alone; the list path lets the points carry
    // fractions, which the entry rounds.
    EnginePolygonList list;
    const LPoint points[] = {{2.5, -2.5}, {0.4, -0.4}, {-2.5, 2.5}, {10, 10}};
    AppendGroupAPolygon(&list, points, 4);
    PlgOpResult *result = PlgOpResultFromPolygonList(&list);
    ASSERT_EQ(result->totalPoints, 4);
    EXPECT_EQ(result->points[0].x, 3);
    EXPECT_EQ(result->points[0].y, -3);
    EXPECT_EQ(result->points[1].x, 0);
    EXPECT_EQ(result->points[1].y, 0);
    EXPECT_EQ(result->points[2].x, -3);
    EXPECT_EQ(result->points[2].y, 3);
    DeletePlgOpResult(result);
}

TEST(PolygonEntryTest, RoundingThatLeavesNoAreaDropsTheRing)
{
    EnginePolygonList list;
    const LPoint sliver[] = {{0, 0}, {100, 0.2}, {200, 0.1}, {100, -0.3}};
    const LPoint repeated[] = {{0, 0}, {0.2, 0}, {10, 0}, {10, 10}, {0, 10}, {0.1, 0.1}};
    AppendGroupAPolygon(&list, sliver, 4);
    AppendGroupAPolygon(&list, repeated, 6);
    PlgOpResult *result = PlgOpResultFromPolygonList(&list);
    // The sliver rounds onto one line; the square keeps its four corners once.
    ASSERT_EQ(result->numPolygons, 1);
    EXPECT_EQ(result->polygons[0].numPoints, 4);
    DeletePlgOpResult(result);
}

TEST(PolygonEntryTest, RingsOfFewerThanThreePointsAreSkippedByOperations)
{
    const Outcome outcome = RunEntry({Rect(0, 0, 10, 10), {}, {{5, 5}, {6, 6}}}, {{}}, PLG_UNION);
    EXPECT_EQ(outcome.status, PLG_OP_OK);
    ASSERT_EQ(outcome.rings.size(), 1u);
    EXPECT_DOUBLE_EQ(ClockwiseArea(outcome.rings), 100);
}

TEST(PolygonEntryTest, CountsBeyondTheArraysAreRejectedWithoutReading)
{
    PlgSet a({Rect(0, 0, 10, 10)});
    a.polygons[0].numPoints = 40; // more than the 4 points there are
    PlgOpStatus status = PLG_OP_OK;
    PlgOpResult *result = main_polygon_logical(a.get(), nullptr, PLG_UNION, &status);
    EXPECT_EQ(status, PLG_OP_BAD_INPUT);
    EXPECT_EQ(result->numPolygons, 0);
    DeletePlgOpResult(result);
    // The same input as it should be still works, and is unchanged.
    a.polygons[0].numPoints = 4;
    EXPECT_EQ(RunEntry({Rect(0, 0, 10, 10)}, {}, PLG_UNION).status, PLG_OP_OK);
    EXPECT_EQ(a.points[2].x, 10);
}

TEST(PolygonEntryTest, TheArrayFormTakesOneRingEachSide)
{
    const PlgList a[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const PlgList b[] = {{5, 5}, {5, 15}, {15, 15}, {15, 5}};
    PlgOpStatus status;
    PlgOpResult *result = main_polygon_logical(a, 4, b, 4, PLG_INTERSECTION, &status);
    EXPECT_EQ(status, PLG_OP_OK);
    EXPECT_DOUBLE_EQ(ClockwiseArea(RingsOf(result)), 25);
    DeletePlgOpResult(result);
    result = main_polygon_logical(a, 4, nullptr, 3, PLG_UNION, &status);
    EXPECT_EQ(status, PLG_OP_BAD_INPUT);
    DeletePlgOpResult(result);
}

// An engine error in the middle of an operation (an empty ring reaches the
// graph builder after the parameters were scaled) ends that operation only:
// the next one gives what a fresh engine gives.
TEST(PolygonEntryTest, AnErrorMidOperationLeavesTheEngineUsable)
{
    const RingSet a = {Rect(0, 0, 100, 100)};
    const RingSet b = {Rect(50, 50, 150, 150), Rect(20, 20, 40, 40)};
    const Outcome fresh = RunEntry(a, b, PLG_EXCLUSIVE_OR);
    ASSERT_EQ(fresh.status, PLG_OP_OK);

    EnginePolygonList list;
    const LPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    AppendGroupAPolygon(&list, square, 4);
    // Handed straight to the driver, past the entry's own checks.
    list.insend(new EnginePolygon);
    const PlgOpStatus failed = [&] {
        EngineHandlerScope handlers;
        try {
            RunEngineOperation(&list, OP_UNION);
        } catch (const GDS_Error &error) {
            EXPECT_STREQ(error.GetReportMessage(), "DL_Iter<Dtype>::item()no item at current");
            return PLG_OP_FAILED;
        }
        return PLG_OP_OK;
    }();
    EXPECT_EQ(failed, PLG_OP_FAILED);
    EXPECT_TRUE(ParametersAtLoadValues());
    EXPECT_EQ(CurrentErrorHandler(), nullptr);

    const Outcome after = RunEntry(a, b, PLG_EXCLUSIVE_OR);
    EXPECT_EQ(after.status, PLG_OP_OK);
    ASSERT_EQ(after.rings.size(), fresh.rings.size());
    for (size_t i = 0; i < fresh.rings.size(); i++) {
        ASSERT_EQ(after.rings[i].size(), fresh.rings[i].size());
        for (size_t j = 0; j < fresh.rings[i].size(); j++) {
            EXPECT_EQ(after.rings[i][j].x, fresh.rings[i][j].x);
            EXPECT_EQ(after.rings[i][j].y, fresh.rings[i][j].y);
        }
    }
}

namespace {

// Keeps every warning as "header:message;".
struct WarningLog : EngineErrorHandler {
    std::string *log;
    explicit WarningLog(std::string *out) : log(out) {}
    void Warning(const char *message, const char *header) override
    {
        *log += std::string(header) + ":" + message + ";";
    }
};

// The points of every ring of the list, in order.
std::vector<std::vector<std::pair<double, double>>> PointsOf(EnginePolygonList *list)
{
    std::vector<std::vector<std::pair<double, double>>> rings;
    DL_Iter<EnginePolygon *> ring(list);
    while (ring.iterate()) {
        auto &points = rings.emplace_back();
        DL_Iter<LPoint *> point(&ring.item()->points);
        while (point.iterate())
            points.emplace_back(point.item()->GetX(), point.item()->GetY());
    }
    return rings;
}

} // namespace

// The driver leaves an empty list alone whatever the code, refuses a code
// that names no operation with a warning and the list untouched, and after
// every operation it runs the parameters hold their load values again.
TEST(PolygonEntryTest, TheDriverSkipsEmptyListsAndRefusesWrongCodes)
{
    std::string warnings;
    EngineHandlerScope handlers(new WarningLog(&warnings), new EngineStatusHandler);
    const LPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    {
        EnginePolygonList empty;
        RunEngineOperation(&empty, 99);
        EXPECT_TRUE(empty.empty());
        EXPECT_EQ(warnings, "");
        EXPECT_TRUE(ParametersAtLoadValues());
    }
    for (int code : {7, 8, 11, 13, 99, -1}) {
        SCOPED_TRACE(code);
        warnings.clear();
        EnginePolygonList list;
        AppendGroupAPolygon(&list, square, 4);
        const auto before = PointsOf(&list);
        RunEngineOperation(&list, code);
        EXPECT_EQ(warnings, "Command Error:Wrong operation;");
        EXPECT_EQ(PointsOf(&list), before);
        EXPECT_TRUE(ParametersAtLoadValues());
    }
    // The operations themselves: a square's union and smoothing give it
    // back, ring making and correction give rings of their own.
    for (int code : {OP_UNION, OP_INTERSECTION, OP_MAKE_RING, OP_CORRECTION, OP_SMOOTHEN}) {
        SCOPED_TRACE(code);
        warnings.clear();
        EnginePolygonList list;
        AppendGroupAPolygon(&list, square, 4);
        if (code == OP_INTERSECTION)
            AppendGroupBPolygon(&list, square, 4);
        RunEngineOperation(&list, code);
        EXPECT_EQ(warnings, "");
        EXPECT_FALSE(list.empty());
        EXPECT_TRUE(ParametersAtLoadValues());
    }
}

// The driver's correction on the graphs: a positive distance unites the
// square with its band, grown by the distance on every side; a negative one
// takes the band away, shrunk by it; the parameters come back either way.
TEST(PolygonEntryTest, TheDriversCorrectionGrowsOrShrinksByTheDistance)
{
    EngineHandlerScope handlers;
    const LPoint square[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (const double distance : {5.0, -5.0}) {
        SCOPED_TRACE(distance);
        const EngineParameters saved = GetEngineParameters();
        GetEngineParameters().correctionDistance = distance;
        EnginePolygonList list;
        AppendGroupAPolygon(&list, square, 4);
        RunEngineOperation(&list, OP_CORRECTION);
        EXPECT_EQ(GetEngineParameters().correctionDistance, distance);
        GetEngineParameters() = saved;
        const auto rings = PointsOf(&list);
        ASSERT_EQ(rings.size(), 1u);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (auto [x, y] : rings[0]) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        EXPECT_NEAR(x0, -distance, 0.01);
        EXPECT_NEAR(y0, -distance, 0.01);
        EXPECT_NEAR(x1, 100 + distance, 0.01);
        EXPECT_NEAR(y1, 100 + distance, 0.01);
        // Grown, the corners are rounded: more than the four corners.
        EXPECT_EQ(rings[0].size() > 4, distance > 0);
    }
}

TEST(PolygonEntryTest, TheListFormSkipsShortRings)
{
    EnginePolygonList list;
    const LPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    AppendGroupAPolygon(&list, square, 4);
    AppendGroupBPolygon(&list, square, 2); // too short: skipped, not an error
    EXPECT_EQ(RunPolygonListOperation(&list, PLG_UNION), PLG_OP_OK);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(ParametersAtLoadValues());
}

namespace {

// The same operation on the same rings through the working-list form, whose
// result is read back from the list by PlgOpResultFromPolygonList.
RingSet RunThroughList(const RingSet &a, const RingSet &b, int code)
{
    EnginePolygonList list;
    auto append = [&list](const RingSet &rings, void (*add)(EnginePolygonList *, const LPoint *, int32_t)) {
        for (const IntRing &ring : rings) {
            std::vector<LPoint> points;
            for (const IntPoint &p : ring)
                points.emplace_back(double(p.x), double(p.y));
            add(&list, points.data(), int32_t(points.size()));
        }
    };
    append(a, AppendGroupAPolygon);
    append(b, AppendGroupBPolygon);
    EXPECT_EQ(RunPolygonListOperation(&list, code), PLG_OP_OK);
    PlgOpResult *result = PlgOpResultFromPolygonList(&list);
    RingSet rings = RingsOf(result);
    DeletePlgOpResult(result);
    return rings;
}

} // namespace

TEST(PolygonEntryTest, RegionResultsGoStraightFromTheGraphsAsTheListFormGivesThem)
{
    // The entry hands the result graphs' rings to the rounding directly; the
    // list form still goes through its working rings. Both must agree point
    // for point, on the inputs that stress the graphs: edges overlapping
    // along a line, a corner on an edge, equal rings, a result with a hole,
    // a ring crossing itself, and two crossing stars.
    std::mt19937 random(5);
    const IntRing starA = RandomStar(random, 0, 0, 60, 1000), starB = RandomStar(random, 300, 200, 60, 1000);
    const IntRing bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    constexpr double kAny = -1;
    const struct {
        const char *name;
        RingSet a, b;
        double unionArea, intersectionArea;
    } cases[] = {
        {"collinear overlapping edges", {Rect(0, 0, 10, 10)}, {Rect(5, 0, 15, 10)}, 150, 50},
        {"a corner on an edge", {Rect(0, 0, 10, 10)}, {{{10, 5}, {20, 0}, {20, 10}}}, 150, 0},
        {"coincident rings", {Rect(0, 0, 10, 10)}, {Rect(0, 0, 10, 10)}, 100, 100},
        {"a frame around a hole",
         {Rect(0, 0, 30, 10), Rect(0, 20, 30, 30)},
         {Rect(0, 0, 10, 30), Rect(20, 0, 30, 30)},
         800,
         400},
        {"a ring crossing itself", {bowTie}, {Rect(0, 0, 10, 5)}, kAny, kAny},
        {"crossing stars", {starA}, {starB}, kAny, kAny},
    };
    for (const auto &c : cases) {
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B, PLG_B_MINUS_A, PLG_EXCLUSIVE_OR}) {
            SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(code));
            const Outcome outcome = RunEntry(c.a, c.b, code);
            EXPECT_EQ(outcome.status, PLG_OP_OK);
            const RingSet listed = RunThroughList(c.a, c.b, code);
            ASSERT_EQ(outcome.rings.size(), listed.size());
            for (size_t i = 0; i < listed.size(); i++) {
                ASSERT_EQ(outcome.rings[i].size(), listed[i].size());
                for (size_t k = 0; k < listed[i].size(); k++) {
                    EXPECT_EQ(outcome.rings[i][k].x, listed[i][k].x);
                    EXPECT_EQ(outcome.rings[i][k].y, listed[i][k].y);
                }
            }
            const double expected = code == PLG_UNION          ? c.unionArea
                                    : code == PLG_INTERSECTION ? c.intersectionArea
                                                               : kAny;
            if (expected != kAny)
                EXPECT_DOUBLE_EQ(ClockwiseArea(outcome.rings), expected);
        }
    }
    // The frame's union is one ring with its hole bridged in: its area is
    // the outline's less the hole's.
    const Outcome frame = RunEntry(cases[3].a, cases[3].b, PLG_UNION);
    EXPECT_EQ(frame.rings.size(), 1u);
}

TEST(PolygonEntryTest, TheListFormCorrectsAsTheEntryDoes)
{
    // The correction takes its steps by the sweep in both forms: a square,
    // a ring crossing itself, and a tangle whose union the graphs misjudged
    // (the list form went by the graphs and came out otherwise).
    CorrectionParametersScope parameters(3, 0.1);
    const IntRing tangle = {{21, 35},  {70, 140},  {133, 259}, {217, 182}, {56, 189}, {133, 133}, {147, 126},
                            {56, 7},   {147, 273}, {126, 280}, {7, 266},   {105, 70}, {224, 196}, {84, 49},
                            {126, 14}, {266, 266}, {231, 147}, {84, 266},  {7, 70},   {119, 28},  {203, 238}};
    const struct {
        const char *name;
        RingSet rings;
    } cases[] = {
        {"square", {Rect(0, 0, 100, 100)}},
        {"bow tie", {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}},
        {"tangle", {tangle}},
        {"tangle and square", {tangle, Rect(200, 200, 300, 300)}},
    };
    for (const auto &c : cases) {
        const Outcome outcome = RunEntry(c.rings, {}, PLG_CORRECTION);
        ASSERT_EQ(outcome.status, PLG_OP_OK) << c.name;
        ASSERT_FALSE(outcome.rings.empty()) << c.name;
        const RingSet listed = RunThroughList(c.rings, {}, PLG_CORRECTION);
        ASSERT_EQ(listed.size(), outcome.rings.size()) << c.name;
        for (size_t i = 0; i < listed.size(); i++) {
            ASSERT_EQ(listed[i].size(), outcome.rings[i].size()) << c.name;
            for (size_t k = 0; k < listed[i].size(); k++) {
                EXPECT_EQ(listed[i][k].x, outcome.rings[i][k].x) << c.name;
                EXPECT_EQ(listed[i][k].y, outcome.rings[i][k].y) << c.name;
            }
        }
    }
}

// Rings without area (all points on one line, or one point repeated) make
// no region: every operation of the list form leaves no ring of them.
TEST(PolygonEntryTest, RingsWithoutAreaLeaveNothing)
{
    const RingSet flat = {
        {{0, 0}, {10, 0}, {20, 0}}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {10, 10}, {5, 5}}};
    for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_EXCLUSIVE_OR, PLG_A_MINUS_B})
        for (const RingSet &b : {RingSet{}, flat}) {
            const RingSet rings = RunThroughList(flat, b, code);
            EXPECT_TRUE(rings.empty()) << code << " " << b.size() << " rings: " << rings.size();
        }
}
