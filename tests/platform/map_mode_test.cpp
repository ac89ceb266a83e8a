/*
 * Checks how a device context turns logical points into device points under the text, anisotropic
 * and isotropic modes. Each test sets origins and extents on the fixture's context and reads their
 * effect through toDevice, which converts one point with LPtoDP.
 */
#include "platform/map_mode.h"

#include "platform/dc.h"

#include <gtest/gtest.h>

namespace {

// The mapping is state of the context, so each test gets a fresh one.
class MapModeTest : public ::testing::Test {
protected:
    void SetUp() override { dc = CreateCompatibleDC(0); }
    void TearDown() override { DeleteDC(dc); }
    POINT toDevice(POINT p)
    {
        EXPECT_TRUE(LPtoDP(dc, &p, 1));
        return p;
    }
    HDC dc = 0;
};

TEST_F(MapModeTest, TextModeMovesByTheOriginOnly)
{
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    SetWindowOrgEx(dc, 10, 20, nullptr);
    EXPECT_TRUE(SetWindowExtEx(dc, 100, 100, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, 7, 7, nullptr));
    // Only the window origin counts: 15 - 10 and 30 - 20. The extents are accepted but do not
    // scale in this mode.
    const POINT p = toDevice({15, 30});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 10);
}

TEST_F(MapModeTest, AnisotropicScalesEachAxis)
{
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowOrgEx(dc, 1000, 2000, nullptr);
    SetWindowExtEx(dc, 10000, 5000, nullptr);
    SetViewportExtEx(dc, 1181, -1181, nullptr);
    // x is (11000 - 1000) * 1181 / 10000; the negative viewport extent flips y.
    const POINT corner = toDevice({11000, 7000});
    EXPECT_EQ(corner.x, 1181);
    EXPECT_EQ(corner.y, -1181);
    const POINT mid = toDevice({6000, 4500});
    EXPECT_EQ(mid.x, 591); // 590.5 rounds away from zero
    EXPECT_EQ(mid.y, -591);
    SIZE previous{};
    EXPECT_TRUE(SetViewportExtEx(dc, 2, 2, &previous));
    EXPECT_EQ(previous.cx, 1181);
}

TEST_F(MapModeTest, IsotropicTakesTheSmallerScale)
{
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 400, -200, nullptr);
    // The axes ask for factors 4 and 2; both take 2, and y keeps its sign.
    const POINT p = toDevice({100, 100});
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, -200);
}

TEST_F(MapModeTest, BadInputIsRefusedAndChangesNothing)
{
    EXPECT_EQ(SetMapMode(dc, 3), 0);
    EXPECT_EQ(SetMapMode(0, MM_ANISOTROPIC), 0);
    SetMapMode(dc, MM_ANISOTROPIC);
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    EXPECT_FALSE(SetViewportExtEx(dc, 5, 0, nullptr));
    const POINT same = toDevice({3, -4}); // the refused extents left 1:1
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.y, -4);
    POINT p{1, 1};
    EXPECT_FALSE(LPtoDP(0, &p, 1));
    EXPECT_FALSE(LPtoDP(dc, &p, -1));
    EXPECT_FALSE(SetWindowOrgEx(0, 1, 1, nullptr));
    // Results saturate at the 32-bit limits.
    SetViewportExtEx(dc, 1000, 1000, nullptr);
    POINT far{2000000000, -2000000000};
    LPtoDP(dc, &far, 1);
    EXPECT_EQ(far.x, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(far.y, -2147483647 - 1);
}

} // namespace
