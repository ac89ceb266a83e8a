// The editor geometry benchmark's checks against planted faults: pieces of
// the wrong area, a piece that crosses itself, pieces that overlap, and
// nearest points that differ from the scan's.
#include "bench/editor_geometry/editor_geometry_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bench::XYRing;

const XYRing kSquareA = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const XYRing kSquareB = {{200, 0}, {300, 0}, {300, 100}, {200, 100}};

TEST(EditorGeometryChecks, PiecesPassWithTheAreaAndValidOutlines)
{
    EXPECT_TRUE(editor_geometry_bench::CheckPieces({kSquareA, kSquareB}, 20000, true).passed);
    // Pieces may touch at a corner or share a side, as the pieces of a cut do.
    const XYRing corner = {{100, 100}, {150, 100}, {150, 150}, {100, 150}};
    EXPECT_TRUE(editor_geometry_bench::CheckPieces({kSquareA, corner}, 12500, true).passed);
    const XYRing beside = {{100, 0}, {200, 0}, {200, 100}, {100, 100}};
    EXPECT_TRUE(editor_geometry_bench::CheckPieces({kSquareA, beside}, 20000, true).passed);
}

TEST(EditorGeometryChecks, PlantedFaultsInThePiecesFail)
{
    struct Planted {
        const char *fault;
        std::vector<XYRing> pieces;
        double referenceArea;
        bool judgeValidity;
    };
    const Planted planted[] = {
        {"a piece lost", {kSquareA}, 20000, false},
        {"no pieces at all", {}, 0, false},
        {"a crossing point rounded far off",
         {{{0, 0}, {100, 0}, {100, 101}, {0, 100}}, kSquareB},
         20000,
         false},
        // A bow tie, whose halves' signed areas cancel: only GEOS sees it.
        {"a piece that crosses itself", {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, 0, true},
        {"overlapping pieces", {kSquareA, {{50, 0}, {150, 0}, {150, 100}, {50, 100}}}, 20000, true},
        {"a piece of two points", {kSquareA, {{0, 0}, {5, 5}}}, 10000, true},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(editor_geometry_bench::CheckPieces(p.pieces, p.referenceArea, p.judgeValidity).passed)
            << p.fault;
}

TEST(EditorGeometryChecks, NearestMustAnswerEveryQueryAsTheScan)
{
    const std::vector<size_t> scan = {4, 8, 15, 16};
    EXPECT_TRUE(editor_geometry_bench::CheckNearest(scan, scan).passed);
    EXPECT_FALSE(editor_geometry_bench::CheckNearest({4, 8, 15, 23}, scan).passed);
    EXPECT_FALSE(editor_geometry_bench::CheckNearest({4, 8, 15}, scan).passed);
}

} // namespace
