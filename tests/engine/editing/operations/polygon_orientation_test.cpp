/*
 * Runs SetSelPolygonsClockwise and SetSelPolygonsCounterClockwise over selections and checks three
 * results together: the note returned for each polygon, the vertex order afterwards, and whether
 * an undo step was recorded. Each test builds its objects, selects them, and wraps the call in a
 * fixture helper that expects either no change or one step. The notes then go through texts(),
 * which also expects that no box has been shown so far.
 */
#include "engine/editing/operations/polygon_orientation.h"

#include "engine/editing/window_level/window_groups.h"
#include "tests/engine/editing/operations/operations_fixture.h"

namespace {

// The orientation shows no box: it returns a note for each polygon, an
// information box for its caller to show.
class PolygonOrientationTest : public OperationsTest {
protected:
    // Reduces the notes to their texts after checking the caption and style they share, so that a
    // test can compare a whole list at once.
    std::vector<std::string> texts(const std::vector<FailureReport> &notes)
    {
        // front() is evaluated only when the expectation fails, so it never runs on an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        std::vector<std::string> out;
        for (const FailureReport &n : notes) {
            EXPECT_EQ(n.caption, "Information !");
            EXPECT_EQ(n.style, MB_ICONINFORMATION);
            out.push_back(n.text);
        }
        return out;
    }
    std::vector<FailureReport> notes;
};

using Points = std::vector<MAP_COORDPT>;

TEST_F(PolygonOrientationTest, SquareIsReversedOnlyWhenNeeded)
{
    // Up, right, then down with y pointing up: the signed area is -1, which is clockwise.
    const OBJHANDLE square = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    select({square});
    expectNoChange([&] { notes = SetSelPolygonsClockwise(window); });
    EXPECT_EQ(texts(notes), std::vector<std::string>{"POLYGON IS CLOCKWISE.!\n"});

    expectOneUndoStep([&] { notes = SetSelPolygonsCounterClockwise(window); }, kUndoTransformations);
    // The whole list is reversed, so the old vertex 0 ends up last; the starting vertex is not
    // kept.
    EXPECT_EQ(points(square), (Points{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(texts(notes), std::vector<std::string>{"SETTINTG COUNTERCLOCKWISE.!\n"});
    // A caller shows the note as the box it describes.
    ShowFailure(window, notes.at(0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "SETTINTG COUNTERCLOCKWISE.!\n");
    EXPECT_EQ(boxes[0].caption, "Information !");
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].owner, window);
    boxes.clear();
}

// One note for each polygon of the selection, in its order.
TEST_F(PolygonOrientationTest, EachSelectedPolygonHasItsNote)
{
    const OBJHANDLE clockwise = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    const OBJHANDLE counter = polygon({{1, 0}, {1, 1}, {0, 1}, {0, 0}});
    // The polyline between the two polygons gets no note: three objects are selected and two notes
    // come back.
    select({clockwise, polyline({{1, 0}, {1, 1}, {0, 1}}), counter});
    EXPECT_EQ(texts(SetSelPolygonsClockwise(window)),
              (std::vector<std::string>{"POLYGON IS CLOCKWISE.!\n", "SETTING CLOCKWISTE.!\n"}));
    EXPECT_EQ(points(counter), (Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
}

TEST_F(PolygonOrientationTest, ZeroAreaCountsAsCounterClockwise)
{
    // All three points lie on y = 0, so the area is 0 and its sign favours neither direction.
    const OBJHANDLE flat = polygon({{0, 0}, {5, 0}, {10, 0}});
    select({flat});
    expectNoChange([&] { notes = SetSelPolygonsCounterClockwise(window); });
    EXPECT_EQ(texts(notes), std::vector<std::string>{"POLYGON IS COUNTERCLOCKWISE.!\n"});
    // Two runs give two reversals, so the points checked afterwards are back in their first order.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(texts(SetSelPolygonsClockwise(window)), std::vector<std::string>{"SETTING CLOCKWISTE.!\n"})
            << "reversed every time";
    EXPECT_EQ(points(flat), (Points{{0, 0}, {5, 0}, {10, 0}}));

    // A flat ring that reads the same backwards: reported as set, and
    // nothing is recorded or marked, since nothing changes.
    for (const Points &same : {Points{{0, 0}, {5, 0}, {0, 0}}, Points{{7, 7}, {7, 7}, {7, 7}}}) {
        select({polygon(same)});
        // Cleared after the polygon is made and selected, so that the flag check below speaks of
        // the orientation call alone.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        expectNoChange([&] { notes = SetSelPolygonsClockwise(window); });
        EXPECT_EQ(texts(notes), std::vector<std::string>{"SETTING CLOCKWISTE.!\n"});
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    }
}

// A polygon with heights is turned with its heights: each vertex keeps its
// own.
TEST_F(PolygonOrientationTest, ReversalKeepsTheHeights)
{
    using Points3d = std::vector<MAP3D_COORDPT>;
    const OBJHANDLE square = withHeights(CLASS_POLYGON, {{0, 0, 10}, {0, 1, 20}, {1, 1, 30}, {1, 0, -40}});
    select({square});
    expectOneStepWithHeights([&] { notes = SetSelPolygonsCounterClockwise(window); }, kUndoTransformations);
    EXPECT_EQ(texts(notes), std::vector<std::string>{"SETTINTG COUNTERCLOCKWISE.!\n"});
    EXPECT_EQ(heightPoints(square), (Points3d{{1, 0, -40}, {1, 1, 30}, {0, 1, 20}, {0, 0, 10}}));
    Z_BOUNDS range;
    InitZB(&range);
    SendOBJectMessage(kernel(), square, square, 0, GRM_GETZRANGE, 0, LPARAM(&range));
    // Reversal only reorders the heights, so the range still runs from -40 to 30.
    EXPECT_EQ(range.low, -40);
    EXPECT_EQ(range.high, 30);

    // A flat ring that reads the same backwards but for its heights is
    // turned too.
    const OBJHANDLE flat = withHeights(CLASS_POLYGON, {{0, 0, 1}, {5, 0, 2}, {0, 0, 3}});
    // In x and y this ring is a palindrome, but its heights 1, 2, 3 become 3, 2, 1, so there is a
    // change to record.
    select({flat});
    expectOneStepWithHeights([&] { notes = SetSelPolygonsClockwise(window); }, kUndoTransformations);
    EXPECT_EQ(heightPoints(flat), (Points3d{{0, 0, 3}, {5, 0, 2}, {0, 0, 1}}));
}

TEST_F(PolygonOrientationTest, GroupsEmptyPolygonsAndOtherObjectsAreLeftAlone)
{
    // Counterclockwise, so it would be turned and noted if it were selected itself; here only its
    // group is selected.
    const OBJHANDLE inGroup = polygon({{1, 0}, {1, 1}, {0, 1}, {0, 0}});
    OBJHANDLE g = 0;
    ASSERT_EQ(map_group_Create(window, &g, &inGroup, 1, 0), 1);
    const OBJHANDLE empty = ObjectCreateInActiveLayer(window, CLASS_POLYGON);
    const OBJHANDLE line = polyline({{1, 0}, {1, 1}, {0, 1}});
    for (const std::vector<OBJHANDLE> &selection :
         {std::vector<OBJHANDLE>{g}, std::vector<OBJHANDLE>{empty, line}, std::vector<OBJHANDLE>{}}) {
        select(selection);
        expectNoChange([&] { notes = SetSelPolygonsClockwise(window); });
        EXPECT_TRUE(notes.empty());
    }
    EXPECT_TRUE(boxes.empty());
    // A window of 0 gives an empty list.
    EXPECT_TRUE(SetSelPolygonsClockwise(0).empty());
}

} // namespace
