// The buffer benchmark's checks against planted faults: a zone not made,
// empty, of the wrong area or crossing itself; cut pieces too few, of the
// wrong area or overlapping.
#include "bench/buffer/buffer_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bench::XYRing;

// A clockwise rectangle (y up), as our zones turn.
XYRing Clockwise(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

buffer_bench::Zone Made(std::vector<XYRing> rings) { return {true, std::move(rings)}; }

TEST(BufferChecks, ZonesPassWhenMadeOfGeosAreaAndValid)
{
    const std::vector<buffer_bench::Zone> zones = {Made({Clockwise(0, 0, 100, 10)}),
                                                   Made({Clockwise(1e7, 1e7, 1e7 + 50, 1e7 + 20)})};
    const bench::Verdict v = buffer_bench::CheckZones(zones, {1000, 1001});
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(BufferChecks, PlantedFaultsInAZoneFail)
{
    const buffer_bench::Zone good = Made({Clockwise(0, 0, 100, 10)});
    struct Planted {
        const char *fault;
        buffer_bench::Zone zone;
    };
    const Planted planted[] = {
        {"not made", {false, {Clockwise(0, 0, 100, 10)}}},
        {"empty", Made({})},
        {"turned the wrong way (negative area)", Made({{{0, 0}, {100, 0}, {100, 10}, {0, 10}}})},
        {"area 1 % off", Made({Clockwise(0, 0, 101, 10)})},
        // Two overlapping outlines whose areas add up to GEOS's.
        {"overlapping rings", Made({Clockwise(0, 0, 50, 10), Clockwise(40, 0, 90, 10)})},
    };
    for (const Planted &p : planted) {
        const bench::Verdict v = buffer_bench::CheckZones({good, p.zone}, {1000, 1000});
        EXPECT_FALSE(v.passed) << p.fault;
        EXPECT_NE(v.why.find("zone 1"), std::string::npos) << p.fault << ": " << v.why;
    }
    EXPECT_FALSE(buffer_bench::CheckZones({good}, {1000, 1000}).passed) << "a zone lost";
}

TEST(BufferChecks, CutPiecesAgainstGeos)
{
    std::vector<XYRing> pieces;
    for (int i = 0; i < 200; ++i)
        pieces.push_back(Clockwise(i * 10, 0, i * 10 + 9, 100));
    EXPECT_TRUE(buffer_bench::CheckCut(pieces, 200, 200 * 900).passed);
    // One piece in 200 is within the pieces' tolerance of half a per cent.
    EXPECT_TRUE(buffer_bench::CheckCut(pieces, 201, 200 * 900).passed);
    EXPECT_FALSE(buffer_bench::CheckCut(pieces, 205, 200 * 900).passed) << "pieces lost";
    EXPECT_FALSE(buffer_bench::CheckCut(pieces, 200, 200 * 910).passed) << "area lost";
    std::vector<XYRing> overlapping = pieces;
    overlapping[1] = Clockwise(5, 0, 14, 100);
    EXPECT_FALSE(buffer_bench::CheckCut(overlapping, 200, 200 * 900).passed) << "overlapping pieces";
}

} // namespace
