#include "editor/shell/geometry/points_tree.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The index of the nearest point by exact squared distance, the first on
// ties.
size_t BruteNearest(const std::vector<TPoint> &points, const TPoint &to)
{
    size_t best = 0;
    __int128 bestDistance = -1;
    for (size_t i = 0; i < points.size(); i++) {
        const __int128 dx = int64_t(points[i].x) - to.x, dy = int64_t(points[i].y) - to.y;
        const __int128 d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

TEST(PointsTreeTest, EmptyTreeAndCount)
{
    TPointsTree tree;
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Nearest({0, 0}), nullptr);
    int data[3] = {};
    tree.Add({-5, 3}, &data[0]);
    tree.Add({7, -2}, &data[1]);
    tree.Add({-5, 3}, &data[2]);
    EXPECT_EQ(tree.Count(), 3); // points with negative x count too
    // The first of two equal points wins.
    EXPECT_EQ(tree.Nearest({-4, 3})->Data, &data[0]);
    EXPECT_EQ(tree.Nearest({100, -2})->Data, &data[1]);
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

TEST(PointsTreeTest, FirstCandidateAndFarBranches)
{
    TPointsTree tree;
    int a = 0, b = 0, c = 0;
    tree.Add({10, 10}, &a);
    tree.Add({1000, 10}, &b);
    tree.Add({9, 900}, &c);
    EXPECT_EQ(tree.Nearest({11, 11})->Data, &a);
    // The nearest point lies across a split from the descent's path.
    EXPECT_EQ(tree.Nearest({12, 880})->Data, &c);
    EXPECT_EQ(tree.Nearest({600, 10})->Data, &b);
}

TEST(PointsTreeTest, NearestAgreesWithBruteForce)
{
    const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    struct Case {
        unsigned seed;
        int count;
        int32_t low, high;
    };
    for (const Case &c :
         {Case{1, 1, -10, 10}, Case{2, 50, -20, 20}, Case{3, 2000, -100000, 100000}, Case{4, 3000, -50, 50},
          Case{5, 1000, bottom, top}, Case{6, 5000, 65000000, 65001000}}) {
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<int32_t> coordinate(c.low, c.high);
        std::vector<TPoint> points;
        std::vector<int> ids;
        for (int i = 0; i < c.count; i++) {
            // Every fifth point repeats an earlier one.
            if (i % 5 == 4)
                points.push_back(points[size_t(i) / 2]);
            else
                points.emplace_back(coordinate(random), coordinate(random));
        }
        ids.resize(points.size());
        TPointsTree tree;
        for (size_t i = 0; i < points.size(); i++) {
            ids[i] = int(i);
            tree.Add(points[i], &ids[i]);
        }
        EXPECT_EQ(tree.Count(), c.count);
        for (int q = 0; q < 300; q++) {
            const TPoint to(coordinate(random), coordinate(random));
            const TPointsTreeNode *found = tree.Nearest(to);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*static_cast<int *>(found->Data), int(BruteNearest(points, to)))
                << "seed " << c.seed << " query " << to.x << "," << to.y;
        }
    }
}

// Points at the same distance from the position in different directions:
// the first added wins whichever side of the splits it lies on, also after
// the tree was cleared and filled again in another order; far differences
// (the whole 32-bit range on one axis) still bound the far sides.
TEST(PointsTreeTest, TiesAcrossSplitsAndRefilling)
{
    const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    struct Case {
        const char *name;
        std::vector<TPoint> points;
        TPoint to;
        int first; // the index of the point expected
    };
    const Case cases[] = {
        {"four around a centre", {{10, 5}, {0, 5}, {5, 10}, {5, 0}}, {5, 5}, 0},
        {"four around, the last first", {{5, 0}, {5, 10}, {0, 5}, {10, 5}}, {5, 5}, 0},
        {"diagonals", {{8, 8}, {2, 2}, {2, 8}, {8, 2}}, {5, 5}, 0},
        {"nearer one added last", {{8, 8}, {2, 2}, {2, 8}, {8, 2}, {5, 7}}, {5, 5}, 4},
        {"across the root's split", {{1, 3}, {-1, 3}, {3, 3}}, {0, 3}, 0},
        {"ends of the range", {{top, 0}, {bottom, 0}, {0, top}, {0, bottom}}, {0, 0}, 0},
        {"far corners", {{bottom, bottom}, {top, top}, {bottom, top}}, {bottom, top - 1}, 2},
        {"the whole width apart", {{top, top}, {bottom, bottom}}, {bottom, bottom + 1}, 1},
    };
    TPointsTree tree;
    for (const Case &c : cases) {
        for (const bool reversedFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversedFirst ? ", refilled" : ""));
            std::vector<int> ids(c.points.size());
            if (reversedFirst) {
                // Fill in the other order, then clear and fill again: the
                // first filling must leave nothing behind.
                tree.Clear();
                for (size_t i = c.points.size(); i-- > 0;)
                    tree.Add(c.points[i], &ids[i]);
            }
            tree.Clear();
            for (size_t i = 0; i < c.points.size(); i++) {
                ids[i] = int(i);
                tree.Add(c.points[i], &ids[i]);
            }
            ASSERT_EQ(tree.Count(), int(c.points.size()));
            const TPointsTreeNode *found = tree.Nearest(c.to);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*static_cast<const int *>(found->Data), c.first);
            EXPECT_EQ(*static_cast<const int *>(found->Data), int(BruteNearest(c.points, c.to)));
        }
    }
}

// A cleared tree forgets its points and branches: the first filling put
// points left of the root's split (negative x) and one exactly at the
// position asked about; the second has fewer points, all to the right.
TEST(PointsTreeTest, ClearForgetsEveryBranch)
{
    std::vector<int> ids(40);
    for (int i = 0; i < 40; i++)
        ids[size_t(i)] = i;
    TPointsTree tree;
    for (int i = 0; i < 40; i++)
        tree.Add(i < 20 ? TPoint(i * 10, i) : TPoint(-i * 10, -i), &ids[size_t(i)]);
    tree.Add({-7, -7}, &ids[39]);
    EXPECT_EQ(*static_cast<const int *>(tree.Nearest({-7, -7})->Data), 39);
    tree.Clear();
    const std::vector<TPoint> again = {{50, 50}, {3, 40}, {60, -5}};
    for (size_t i = 0; i < again.size(); i++)
        tree.Add(again[i], &ids[i]);
    EXPECT_EQ(tree.Count(), 3);
    for (const TPoint &to : {TPoint(-7, -7), TPoint(-400, -40), TPoint(55, 45), TPoint(0, 0)})
        EXPECT_EQ(*static_cast<const int *>(tree.Nearest(to)->Data), int(BruteNearest(again, to)))
            << to.x << "," << to.y;
}

TEST(PointsTreeTest, SortedInputMakesADeepTreeWithoutTrouble)
{
    TPointsTree tree;
    std::vector<int> ids(10000);
    for (int i = 0; i < 10000; i++) {
        ids[size_t(i)] = i;
        tree.Add({i, i}, &ids[size_t(i)]);
    }
    EXPECT_EQ(tree.Count(), 10000);
    EXPECT_EQ(*static_cast<int *>(tree.Nearest({7000, 7001})->Data), 7000);
}

} // namespace
