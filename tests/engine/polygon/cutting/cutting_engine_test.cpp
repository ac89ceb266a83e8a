#include "engine/polygon/cutting/cutting_engine.h"

#include "engine/editing/handle_list.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/engine/polygon/doctor/doctor_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CuttingEngineTest : public EditingTest {
protected:
    OBJHANDLE layers() { return GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS); }

    // The layer's visible, selectable and active bits.
    uint16_t look(OBJHANDLE layer)
    {
        uint16_t flags = 0;
        map_layer_Get(window, layer, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, &flags, nullptr);
        return flags & (LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE);
    }
    // Hides and locks a layer numbered number (active stays as it is).
    void hide(OBJHANDLE layer, int32_t number, uint16_t keep)
    {
        ASSERT_EQ(map_layer_Set(window, layer, nullptr, 0, number, nullptr, 0xFFFFFFFFu, -1, -1, -1, keep,
                                LAYER_FLAGS_KEEP, 0, 0),
                  1);
        ASSERT_EQ(look(layer), keep);
    }

    // Runs a cut with zeroed out lists; the pieces come back as handles.
    int cut(OBJHANDLE object, OBJHANDLE cutter, std::vector<OBJHANDLE> *pieces = nullptr,
            uint32_t *count2 = nullptr)
    {
        HGLOBAL list1 = 0, list2 = 0;
        uint32_t n1 = 0, n2 = 0;
        OBJHANDLE o = object, c = cutter;
        const int result = CutObjectsByCutter(window, 0, &o, &c, &list1, &n1, &list2, &n2, 0);
        EXPECT_EQ(o, object);
        EXPECT_EQ(c, cutter);
        for (uint32_t i = 0; i < n1; ++i)
            if (pieces)
                pieces->push_back(HandleListAt(list1, n1, i));
        EXPECT_EQ(list1 == 0, n1 == 0);
        if (list1)
            GlobalFree(list1);
        if (list2)
            GlobalFree(list2);
        if (count2)
            *count2 = n2;
        return result;
    }
};

const std::vector<MAP_COORDPT> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

} // namespace

TEST_F(CuttingEngineTest, PiecesGoToTheCutObjectsLayerAndTheActiveLayerComesBack)
{
    const OBJHANDLE first = GetActiveLayer(kernel(), layers());
    const OBJHANDLE square = polygon(kSquare);
    const OBJHANDLE other = CreateLayerOBJect(kernel(), layers(), 7, "Other");
    ASSERT_NE(other, 0u);
    ASSERT_EQ(LayersActiveLayerSet(kernel(), layers(), other), 1);
    const OBJHANDLE line = polyline({{-10, 50}, {110, 50}});
    // The active layer hidden and locked: it comes back active, still hidden
    // and locked (a cut does not show or unlock it).
    hide(other, 7, LDF_ACTIVE);
    const size_t blocks = GlobalBlockCount();

    std::vector<OBJHANDLE> pieces;
    uint32_t count2 = 1;
    ASSERT_EQ(cut(square, line, &pieces, &count2), 1);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(count2, 0u);
    for (OBJHANDLE piece : pieces) {
        EXPECT_EQ(GetOBJectClassID(kernel(), piece), CLASS_POLYGON);
        EXPECT_EQ(GetOBJectLayer(kernel(), piece), first);
    }
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), other);
    EXPECT_EQ(look(other), LDF_ACTIVE);
    EXPECT_EQ(look(first), LDF_VISIBLE | LDF_SELECTABLE);
    // The inputs stay as they were, the pieces are selected.
    EXPECT_EQ(points(square), kSquare);
    EXPECT_EQ(GetNumberOfSelected(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST)), 2);
    // No scratch block outlives the call.
    EXPECT_EQ(GlobalBlockCount(), blocks);
}

TEST_F(CuttingEngineTest, PairsThatSeparateNothingGiveNoPieces)
{
    const OBJHANDLE square = polygon(kSquare);
    struct Case {
        const char *name;
        OBJHANDLE object, cutter;
        int result;
    };
    const OBJHANDLE text = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    const OBJHANDLE group = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const std::vector<Case> cases = {
        {"by itself", square, square, 1},
        {"by its own outline as a polyline", square,
         polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}), 1},
        {"by a line that misses it", square, polyline({{200, 0}, {300, 50}}), 1},
        {"by a slit", square, polyline({{-10, 50}, {50, 50}}), 1},
        {"by a one-point line", square, polyline({{50, 50}}), 1},
        {"by an all-equal line", square, polyline({{50, 50}, {50, 50}}), 1},
        {"a two-point polygon", polygon({{0, 0}, {100, 100}}), polyline({{0, 100}, {100, 0}}), 1},
        {"an all-equal polygon", polygon({{5, 5}, {5, 5}, {5, 5}}), polyline({{0, 100}, {100, 0}}), 1},
        {"a group as the object", group, polyline({{-10, 50}, {110, 50}}), 1},
        {"a text as the cutter", square, text, 0},
        {"no cutter", square, 0, 0},
        {"a freed handle as the cutter", square, 0xFFFF0, 0},
        {"no object", 0, polyline({{-10, 50}, {110, 50}}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE active = GetActiveLayer(kernel(), layers());
        const std::vector<MAP_COORDPT> before = points(square);
        std::vector<OBJHANDLE> pieces;
        EXPECT_EQ(cut(c.object, c.cutter, &pieces), c.result);
        EXPECT_TRUE(pieces.empty());
        EXPECT_EQ(points(square), before);
        EXPECT_EQ(GetActiveLayer(kernel(), layers()), active);
    }
    // A pair that separates nothing still shows the object's layer, as a cut
    // does, and gives the active layer back.
    int32_t firstNumber = -1;
    const OBJHANDLE first = GetOBJectLayer(kernel(), square);
    map_layer_Get(window, first, nullptr, nullptr, 0, &firstNumber, nullptr, 0, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    const OBJHANDLE other = CreateLayerOBJect(kernel(), layers(), 7, "Other");
    ASSERT_EQ(LayersActiveLayerSet(kernel(), layers(), other), 1);
    hide(first, firstNumber, 0);
    EXPECT_EQ(cut(square, square), 1);
    EXPECT_EQ(look(first), LDF_VISIBLE | LDF_SELECTABLE);
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), other);
    // A refused cutter leaves the noted layer active, hidden and locked as
    // it was.
    hide(other, 7, LDF_ACTIVE);
    EXPECT_EQ(cut(square, text), 0);
    EXPECT_EQ(look(other), LDF_ACTIVE);
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), other);
    // Null out pointers are refused, not written.
    EXPECT_EQ(CutObjectsByCutter(window, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(CutObjectsByCutter(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(CuttingEngineTest, ALineAlongTheOutlineThatAlsoRunsAcrossItCuts)
{
    // The line follows the L's outline but draws its inner edge on across
    // the L and back: its turns are the L's, yet it separates the L into
    // its two arms.
    const OBJHANDLE ell = polygon({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
    const OBJHANDLE line =
        polyline({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {100, 100}, {100, 200}, {0, 200}});
    std::vector<OBJHANDLE> pieces;
    EXPECT_EQ(cut(ell, line, &pieces), 1);
    ASSERT_EQ(pieces.size(), 2u);
    std::vector<std::vector<MAP_COORDPT>> got;
    for (OBJHANDLE piece : pieces) {
        std::vector<MAP_COORDPT> ring = points(piece);
        // From the lowest-leftmost point, to compare the pieces as rings.
        std::rotate(ring.begin(),
                    std::min_element(ring.begin(), ring.end(),
                                     [](MAP_COORDPT a, MAP_COORDPT b) {
                                         return std::pair{a.x, a.y} < std::pair{b.x, b.y};
                                     }),
                    ring.end());
        got.push_back(ring);
    }
    std::sort(got.begin(), got.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
    // Clockwise, as every piece of a line cut is stored.
    const std::vector<std::vector<MAP_COORDPT>> arms = {{{0, 0}, {0, 100}, {100, 100}, {200, 100}, {200, 0}},
                                                        {{0, 100}, {0, 200}, {100, 200}, {100, 100}}};
    for (size_t i = 0; i < arms.size(); ++i) {
        ASSERT_EQ(got[i].size(), arms[i].size()) << "piece " << i;
        for (size_t k = 0; k < arms[i].size(); ++k) {
            EXPECT_EQ(got[i][k].x, arms[i][k].x) << "piece " << i << " point " << k;
            EXPECT_EQ(got[i][k].y, arms[i][k].y) << "piece " << i << " point " << k;
        }
    }
}

// A point set is degenerate when its points all coincide: one point, a
// run of equal points, and none at all.
TEST_F(CuttingEngineTest, DegenerateSetsAreThoseWhosePointsAllCoincide)
{
    const OBJHANDLE text = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    const struct {
        const char *name;
        OBJHANDLE object;
        int degenerate;
    } cases[] = {
        {"a polygon without points", ObjectCreateInActiveLayer(window, CLASS_POLYGON), 1},
        {"a polyline without points", ObjectCreateInActiveLayer(window, CLASS_POLYLINE), 1},
        {"a one-point polyline", polyline({{50, 50}}), 1},
        {"an all-equal polygon", polygon({{5, 5}, {5, 5}, {5, 5}}), 1},
        {"a square", polygon(kSquare), 0},
        {"a line whose last point differs", polyline({{5, 5}, {5, 5}, {6, 5}}), 0},
        {"a text", text, 0},
        {"no object", 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetOfLinesegmentDegenerate(kernel(), c.object), c.degenerate) << c.name;
}

TEST_F(CuttingEngineTest, WithoutResultListsThePiecesStayInTheMap)
{
    const OBJHANDLE square = polygon(kSquare);
    OBJHANDLE line = polyline({{-10, -10}, {110, 110}});
    OBJHANDLE object = square;
    ASSERT_EQ(CutObjectsByCutter(window, 0, &object, &line, nullptr, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(GetNumberOfSelected(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST)), 2);
}

// The polygon doctor cleans the polygon before it is cut: a spike goes
// without a question, and a polygon of two points is offered for deletion.
// Either answer leaves the polygon in the map as it was and cuts nothing.
TEST_F(CuttingEngineTest, TheDoctorCleansThePolygonBeforeTheCut)
{
    std::vector<MessageBoxRequest> boxes;
    int answer = IDNO;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return answer;
    });
    const DoctorAskedInABox doctorBox(recordServices);
    // A square with a spike from (100, 50) out to (150, 50) and back.
    const std::vector<MAP_COORDPT> spiked = {{0, 0},    {100, 0},   {100, 50}, {150, 50},
                                             {100, 50}, {100, 100}, {0, 100}};
    const OBJHANDLE square = polygon(spiked);
    std::vector<OBJHANDLE> pieces;
    ASSERT_EQ(cut(square, polyline({{50, -10}, {50, 110}}), &pieces), 1);
    ASSERT_EQ(pieces.size(), 2u);
    for (OBJHANDLE piece : pieces)
        for (const MAP_COORDPT &p : points(piece))
            EXPECT_FALSE(p.x == 150 && p.y == 50) << "the spike's tip stays out of the pieces";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(points(square), spiked);

    struct Case {
        const char *name;
        int answer;
    };
    for (const Case &c : {Case{"no", IDNO}, Case{"yes", IDYES}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        answer = c.answer;
        const std::vector<MAP_COORDPT> two = {{0, 0}, {100, 100}};
        const OBJHANDLE flat = polygon(two);
        const std::string code = std::string("K-") + c.name;
        ASSERT_EQ(map_object_id_Set(window, flat, code.c_str(), "Mill", 0, 0, 0), 1);
        pieces.clear();
        rec.flags &= ~WNDRES_MODIFIED;
        EXPECT_EQ(cut(flat, polyline({{50, -10}, {50, 110}}), &pieces), 1);
        EXPECT_TRUE(pieces.empty());
        // Only the working copy went: the map is not modified.
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Doctor");
        EXPECT_EQ(boxes[0].text.rfind("Polygon has only 2 points.", 0), 0u) << boxes[0].text;
        // The question names the user's polygon, not the working copy the
        // doctor cleans (which lies in no layer and has no identifiers).
        const std::string names = "Layer number: " + std::to_string(GetOBJectLayerNumber(kernel(), flat)) +
                                  "\nIdentifires: " + code + ",Mill\n";
        EXPECT_NE(boxes[0].text.find(names), std::string::npos) << boxes[0].text;
        EXPECT_EQ(points(flat), two);
    }
    SetMessageBoxHook(previous);
}

// The pieces of a polygon cut by a polyline are stored clockwise (negative
// area, y up) whichever way the polygon runs, as the pieces of a polygon
// cut by a polygon are; together they still cover the polygon.
TEST_F(CuttingEngineTest, PiecesOfALineCutRunClockwise)
{
    const auto area2 = [](const std::vector<MAP_COORDPT> &ring) {
        int64_t sum = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const MAP_COORDPT a = ring[i], b = ring[(i + 1) % ring.size()];
            sum += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
        }
        return sum;
    };
    const std::vector<MAP_COORDPT> notch = {{0, 0},   {100, 0},  {100, 100}, {60, 100},
                                            {50, 40}, {40, 100}, {0, 100}};
    struct Case {
        const char *name;
        std::vector<MAP_COORDPT> outline;
        std::vector<MAP_COORDPT> line;
        size_t pieces;
        int64_t onePiece = 0; // the area of one piece, when it is asked for
    };
    const Case cases[] = {
        {"counter-clockwise square", kSquare, {{-10, 50}, {110, 50}}, 2},
        {"clockwise square", {kSquare.rbegin(), kSquare.rend()}, {{50, -10}, {50, 110}}, 2},
        {"notch crossed twice", notch, {{-10, 70}, {110, 70}}, 3},
        {"clockwise notch", {notch.rbegin(), notch.rend()}, {{-10, 70}, {110, 70}}, 3},
        // A square with a hole joined to its top edge by a bridge: the line
        // across the bridge parts the strip above it from the rest, and the
        // bridge parts nothing.
        {"hole under a bridge",
         {{0, 0},
          {100, 0},
          {100, 100},
          {50, 100},
          {50, 60},
          {60, 60},
          {60, 40},
          {40, 40},
          {40, 60},
          {50, 60},
          {50, 100},
          {0, 100}},
         {{-10, 80}, {110, 80}},
         2,
         2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE shape = polygon(c.outline);
        std::vector<OBJHANDLE> pieces;
        ASSERT_EQ(cut(shape, polyline(c.line), &pieces), 1);
        ASSERT_EQ(pieces.size(), c.pieces);
        int64_t covered = 0;
        for (OBJHANDLE piece : pieces) {
            const int64_t twice = area2(points(piece));
            EXPECT_LT(twice, 0) << "a piece running counter-clockwise";
            covered -= twice;
        }
        EXPECT_EQ(covered, std::abs(area2(c.outline)));
        if (c.onePiece)
            EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](OBJHANDLE piece) {
                return area2(points(piece)) == -2 * c.onePiece;
            }));
        EXPECT_EQ(points(shape), c.outline) << "the polygon keeps its own order";
    }
}
