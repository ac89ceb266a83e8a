// The DXF benchmark's check against planted faults in what a reading gave.
#include "bench/dxf/dxf_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using dxf_bench::Ends;

dxf_bench::Seen DxfSeenOf(const std::vector<Ends> &items)
{
    dxf_bench::Seen seen;
    for (const Ends &e : items)
        seen.Add(e[0], e[1], e[2], e[3], true);
    return seen;
}

const std::vector<Ends> kDxfTruth = {
    {1000.125, 2000.5, 1012.25, 1990.0},  // a line
    {1000.125, 2000.5, 1000.125, 2000.5}, // a text at the line's start
    {3000.0, 4000.0, 3040.0, 4007.0},     // a polyline
    {4500.0, 1200.0, 4500.0, 1200.0},     // a circle (closed)
};

TEST(DxfChecks, TheTrueReadingPassesInAnyOrder)
{
    EXPECT_TRUE(dxf_bench::CheckRead(DxfSeenOf(kDxfTruth), DxfSeenOf(kDxfTruth)).passed);
    const std::vector<Ends> shuffled = {kDxfTruth[3], kDxfTruth[1], kDxfTruth[0], kDxfTruth[2]};
    const bench::Verdict v = dxf_bench::CheckRead(DxfSeenOf(shuffled), DxfSeenOf(kDxfTruth));
    EXPECT_TRUE(v.passed) << v.why;
    std::vector<Ends> rounded = kDxfTruth; // within a micrometre
    rounded[2][2] += 4e-7;
    EXPECT_TRUE(dxf_bench::CheckRead(DxfSeenOf(rounded), DxfSeenOf(kDxfTruth)).passed);
    std::vector<Ends> reversed = kDxfTruth; // an arc drawn from its other end
    reversed[2] = {kDxfTruth[2][2], kDxfTruth[2][3], kDxfTruth[2][0], kDxfTruth[2][1]};
    EXPECT_TRUE(dxf_bench::CheckRead(DxfSeenOf(reversed), DxfSeenOf(kDxfTruth)).passed);
}

TEST(DxfChecks, PlantedFaultsFail)
{
    struct Planted {
        const char *fault;
        std::vector<Ends> items;
    };
    std::vector<Ends> swapped = kDxfTruth; // x and y of a line's end swapped: same sum
    std::swap(swapped[0][2], swapped[0][3]);
    std::vector<Ends> traded = kDxfTruth; // two items trade an x: same sum, same count
    traded[2][0] += 5;
    traded[3][0] -= 5;
    std::vector<Ends> doubled = kDxfTruth; // one item twice, another lost
    doubled[3] = doubled[2];
    std::vector<Ends> moved = kDxfTruth;
    moved[1][1] += 0.001;
    std::vector<Ends> notANumber = kDxfTruth;
    notANumber[0][0] = std::nan("");
    const Planted planted[] = {
        {"an item lost", {kDxfTruth[0], kDxfTruth[1], kDxfTruth[2]}},
        {"a text's place moved by a millimetre", moved},
        {"x and y of an end swapped", swapped},
        {"two items trade part of a coordinate", traded},
        {"one item read twice, another lost", doubled},
        {"a coordinate that is not a number", notANumber},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(dxf_bench::CheckRead(DxfSeenOf(p.items), DxfSeenOf(kDxfTruth)).passed) << p.fault;
    // The counts of the timed runs alone catch a lost item and a moved sum.
    dxf_bench::Seen counted = DxfSeenOf(kDxfTruth), lost = counted;
    counted.each.clear();
    lost.each.clear();
    --lost.items;
    EXPECT_FALSE(dxf_bench::CheckRead(lost, counted).passed);
    lost = counted;
    lost.ends += 0.01 * std::fabs(counted.ends);
    EXPECT_FALSE(dxf_bench::CheckRead(lost, counted).passed);
}

// Every point of every item: a quarter circle of radius 10 about (5000,
// 5000) stepped by ours into 6 chords and by the reference into 23, a
// straight polyline and an insert of two parts.
std::vector<dxf_bench::Point> Quarter(int chords, double bulgeAt = -1, double outward = 0)
{
    std::vector<dxf_bench::Point> part;
    for (int i = 0; i <= chords; ++i) {
        const double a = 1.5707963267948966 * i / chords;
        const double r = 10 + (i == int(bulgeAt) ? outward : 0);
        part.push_back({5000 + r * std::cos(a), 5000 + r * std::sin(a)});
    }
    return part;
}

struct Drawn {
    dxf_bench::Shape quarter, polyline, insert;
};

Drawn TrueShapes(int quarterChords)
{
    return {{Quarter(quarterChords)},
            {{{3000, 4000}, {3010, 4007}, {3020, 4000}, {3030, 4007}}},
            {{{100, 100}, {105, 103}}, {{100, 100}, {100, 90}}}};
}

dxf_bench::Seen DxfShapesOf(const Drawn &d)
{
    dxf_bench::Seen seen;
    for (const dxf_bench::Shape *shape : {&d.quarter, &d.polyline, &d.insert}) {
        const dxf_bench::Point &first = shape->front().front(), &last = shape->front().back();
        seen.Add(first[0], first[1], last[0], last[1], true);
        for (const std::vector<dxf_bench::Point> &part : *shape)
            seen.AddPart() = part;
    }
    return seen;
}

TEST(DxfChecks, EveryPointOfEveryItemIsCompared)
{
    const dxf_bench::Seen reference = DxfShapesOf(TrueShapes(23));
    // Curves stepped otherwise pass.
    const bench::Verdict v = dxf_bench::CheckRead(DxfShapesOf(TrueShapes(6)), reference);
    EXPECT_TRUE(v.passed) << v.why;
    struct Planted {
        const char *fault;
        Drawn ours;
    };
    std::vector<Planted> planted;
    planted.push_back({"a point of the arc half a unit outward", TrueShapes(6)});
    planted.back().ours.quarter = {Quarter(6, 3, 0.5)};
    planted.push_back({"a corner of the polyline a millimetre off", TrueShapes(6)});
    planted.back().ours.polyline[0][2][1] += 0.001;
    planted.push_back({"the polyline's middle corners lost", TrueShapes(6)});
    planted.back().ours.polyline[0] = {{3000, 4000}, {3030, 4007}};
    planted.push_back({"the arc the other way round", TrueShapes(6)});
    planted.back().ours.quarter[0] = {}; // bulging inward: about (5010, 5010)
    for (int i = 0; i <= 6; ++i) {
        const double a = 1.5707963267948966 * i / 6;
        planted.back().ours.quarter[0].push_back({5010 - 10 * std::sin(a), 5010 - 10 * std::cos(a)});
    }
    planted.push_back({"one part of the insert lost", TrueShapes(6)});
    planted.back().ours.insert.pop_back();
    for (const Planted &p : planted) {
        const bench::Verdict fault = dxf_bench::CheckRead(DxfShapesOf(p.ours), reference);
        EXPECT_FALSE(fault.passed) << p.fault;
        EXPECT_NE(fault.why.find("items' points"), std::string::npos) << p.fault << ": " << fault.why;
    }
}

} // namespace
