// Random runs of the polyline join and of setting a line's length, with the
// invariants checked after every call: a call either leaves the document as
// it was, with no step and no modified mark, or makes one step that marks
// the map and that undo and redo take back and forth byte for byte; joined
// rings are polygons of at least three points.
#include "engine/editing/operations/line_length.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/kernel/graph_object.h"
#include "tests/engine/editing/operations/operations_fixture.h"

#include <iterator>
#include <random>

namespace {

using Points = std::vector<MAP_COORDPT>;

class LineLengthRandomTest : public OperationsTest {
protected:
    void pick(OBJHANDLE line, MAP_COORDPT at)
    {
        PointSetAccess access;
        ASSERT_TRUE(LockPointSet(kernel(), line, access));
        StoreField(access.fixed, GOH_SELPOINT, at);
    }

    // Runs the call; checks the invariants above and leaves the document
    // as the call left it.
    void check(const std::function<int()> &call)
    {
        const std::vector<char> before = saved();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        const int result = call();
        const bool marked = rec.flags & WNDRES_MODIFIED; // saving clears it
        const std::vector<char> after = saved();
        const int made = Undo_KernelUndoStepsCount(kernel()) - steps;
        ASSERT_LE(made, 1);
        if (made == 0) {
            EXPECT_EQ(after, before) << "changed without a step (result " << result << ")";
            EXPECT_FALSE(marked);
            return;
        }
        EXPECT_NE(after, before) << "a step that changed nothing";
        EXPECT_TRUE(marked);
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(saved(), before) << "undo";
        ASSERT_EQ(Undo_Redo(kernel()), 1);
        EXPECT_EQ(saved(), after) << "redo";
    }
};

// Ends on a small grid, so that many of them meet, some lines grouped, the
// plain and the bridging join in turn.
TEST_F(LineLengthRandomTest, JoinsOfRandomNetworks)
{
    std::mt19937 gen(12345);
    for (int round = 0; round < 100 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        std::vector<OBJHANDLE> lines;
        const int n = 2 + int(gen() % 6);
        for (int i = 0; i < n; ++i) {
            Points p;
            const int k = 2 + int(gen() % 3);
            for (int j = 0; j < k; ++j)
                p.push_back({int32_t(gen() % 3) * 10, int32_t(gen() % 3) * 10});
            lines.push_back(polyline(p));
        }
        std::vector<OBJHANDLE> chosen = lines;
        if (gen() % 2 && lines.size() >= 3) {
            OBJHANDLE g = 0;
            const OBJHANDLE members[2] = {lines[0], lines[1]};
            ASSERT_EQ(map_group_Create(window, &g, members, 2, 0), 1);
            chosen.assign(lines.begin() + 2, lines.end());
            chosen.insert(chosen.begin(), g);
        }
        select(chosen);
        const bool bridging = gen() % 2;
        if (bridging)
            pick(lines[0], {0, 0});
        check([&] { return bridging ? SelectedPolylinesJoinExt(window) : SelectedPolylinesJoin(window); });
        for (OBJHANDLE h : selected()) {
            const uint16_t c = GetOBJectClassID(kernel(), h);
            if (c == CLASS_POLYGON) {
                EXPECT_GE(points(h).size(), 3u);
            }
            if (c == CLASS_POLYLINE) {
                EXPECT_GE(points(h).size(), 2u);
            }
        }
    }
}

// Lines of one to five points, some far out, and lengths at the ends of
// their range.
TEST_F(LineLengthRandomTest, LengthsAtTheEndsOfTheirRange)
{
    std::mt19937 gen(777);
    const double ends[] = {1.0, 0.999, 1e-300, 2147483647.0, 4294967296.0, 1e308, -5, 3.005, 3.004999};
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        Points p;
        const int k = 1 + int(gen() % 5);
        for (int j = 0; j < k; ++j)
            p.push_back({gen() % 4 == 0 ? int32_t(gen()) : int32_t(gen() % 100), int32_t(gen() % 100)});
        const OBJHANDLE line = polyline(p);
        const double length = gen() % 3 == 0 ? ends[gen() % std::size(ends)] : double(gen() % 300) / 3.0;
        check([&] { return SetLineLength(window, line, length, 1); });
    }
}

} // namespace
