#include "draw_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A figure drawn with a fresh context on a w by h canvas.
struct Figure {
    Figure(int style, int width, int flags, std::initializer_list<POINT> points, int w, int h, bool polygon)
        : style(style), width(width), flags(flags), points(points), w(w), h(h), polygon(polygon)
    {
    }
    int style;
    int width;
    int flags;
    std::vector<POINT> points;
    int w, h;
    bool polygon;
};

// A figure and the picture it must give.
struct Picture {
    const char *name;
    Figure figure;
    std::string rows;
};

// Below the vertex (20, 8) the turns at width 9 run down the same leg.
const std::string kTurnLeg = Rows(
    {"................#########.....", "................#########.....", "................#########.....",
     "................#########.....", "................#########.....", "................#########.....",
     "................#########.....", "................#########.....", "................#########.....",
     "................#########.....", "................#########.....", "................#########.....",
     "................#########.....", "................#########.....", "................#########....."});

const Picture kPictures[] = {
    // The walk of a segment at width 1: the LineDDA pixels, each diagonal step
    // bridged by the pixel beside it (LineSpanFull), from one step before the
    // start through the end point.
    {"WalkOfASegment",
     {0, 1, 4, {{1, 1}, {12, 4}}, 14, 6, false},
     Rows({"..............", "###...........", "..#####.......", "......#####...", "..........###.",
           ".............."})},
    // Square ends: (10, 10)-(30, 10) at width 6 runs half a width past both
    // ends; its walk covers x = 6 to 33, its span the 6 rows 7 to 12.
    {"SquareEnds",
     {0, 6, kLineSquareEnds, {{10, 10}, {30, 10}}, 40, 16, false},
     Rows({"........................................", "........................................",
           "........................................", "........................................",
           "........................................", "........................................",
           "........................................", "......############################......",
           "......############################......", "......############################......",
           "......############################......", "......############################......",
           "......############################......", "........................................",
           "........................................", "........................................"})},
    // Rounded ends: half discs of radius 3 around (10, 10) and (30, 10).
    {"RoundEnds",
     {0, 6, 0, {{10, 10}, {30, 10}}, 40, 16, false},
     Rows({"........................................", "........................................",
           "........................................", "........................................",
           "........................................", "........................................",
           "........................................", ".........######################.........",
           "........#########################.......", "........##########################......",
           ".......###########################......", "........#########################.......",
           ".........######################.........", "........................................",
           "........................................", "........................................"})},
    // A right-angle turn at width 9 with rounded corners: the outer wedge is a
    // quarter disc of radius 4 around the vertex (20, 8), flush with the outer
    // edges of both legs (rows 4 and column 24), its rim without a notch.
    {"RoundedCorner",
     {0, 9, kLineRoundedCorners, {{5, 8}, {20, 8}, {20, 25}}, 30, 28, false},
     Rows({"..............................", "..............................",
           "..............................", "..............................",
           "...###################........", "..######################......",
           ".#######################......", ".########################.....",
           ".########################.....", ".########################.....",
           ".########################.....", "..#######################.....",
           "...######################....."}) +
         kTurnLeg},
    // The same turn with polygonal corners: a square outer corner at (24, 4).
    {"PolygonalCorner",
     {0, 9, kLineSquareEnds, {{5, 8}, {20, 8}, {20, 25}}, 30, 28, false},
     Rows({"..............................", "..............................",
           "..............................", "..............................",
           "#########################.....", "#########################.....",
           "#########################.....", "#########################.....",
           "#########################.....", "#########################.....",
           "#########################.....", "#########################.....",
           "#########################....."}) +
         kTurnLeg},
    // A 2-pixel segment between two turns at width 9 is too short for its
    // polygonal corners: it is drawn to its own end and its corner is rounded.
    {"TooShortForItsCorner",
     {0, 9, kLineSquareEnds, {{5, 8}, {20, 8}, {20, 10}, {35, 10}}, 40, 18, false},
     Rows({"........................................", "........................................",
           "........................................", "........................................",
           "######################..................", "########################................",
           "########################################", "########################################",
           "########################################", "########################################",
           "########################################", "########################################",
           "########################################", ".................#######################",
           "..................######################", "........................................",
           "........................................", "........................................"})},
    // Style 1 at width 1 (dash 8, period 13): the gap that starts at x = 9 runs
    // on through the corner, and the next dash starts at (12, 2).
    {"DashAcrossCorner",
     {1, 1, kLineSquareEnds, {{2, 2}, {12, 2}, {12, 14}}, 16, 16, false},
     Rows({"................", "................", ".########...#...", "............#...", "............#...",
           "............#...", "............#...", "............#...", "............#...", "............#...",
           "................", "................", "................", "................", "................",
           "................"})},
    // Style 37 at width 8: base line of inner width 3 and a cross stamped over
    // the mark window (steps 39-41), the arms at 45 degrees.
    {"Marked37",
     {37, 8, kLineSquareEnds, {{2, 8}, {62, 8}}, 64, 16, false},
     Rows({"................................................................",
           "................................................................",
           "................................................................",
           "................................................................",
           ".......................................###......................",
           "................................###...###.......................",
           ".................................####.###.......................",
           "################################################################",
           "################################################################",
           "################################################################",
           "...................................###.###......................",
           "..................................###...###.....................",
           ".................................###............................",
           "................................................................",
           "................................................................",
           "................................................................"})},
    // Style 58 at width 8: the end arrow, a chevron pointing along the line at
    // its (square-extended) end.
    {"Arrow58",
     {58, 8, kLineSquareEnds, {{2, 8}, {40, 8}}, 44, 16, false},
     Rows({"............................................", "............................................",
           "............................................", "............................................",
           "............................................", ".....................................####...",
           "......................................#####.", "############################################",
           "############################################", "############################################",
           "........................................####", ".......................................####.",
           "......................................####..", "............................................",
           "............................................", "............................................"})},
    // Style 28: side strokes alternate left (up), right (down), left.
    {"Ticked28",
     {28, 8, kLineSquareEnds, {{2, 8}, {90, 8}}, 94, 16, false},
     Rows(
         {"..............................................................................................",
          "..............................................................................................",
          "..............................................................................................",
          "..............................................................................................",
          ".................##..................................................##.......................",
          ".................##..................................................##.......................",
          ".................##..................................................##.......................",
          "##############################################################################################",
          "##############################################################################################",
          "##############################################################################################",
          "...........................................##.................................................",
          "...........................................##.................................................",
          "...........................................##.................................................",
          "..............................................................................................",
          "..............................................................................................",
          ".............................................................................................."})},
    // Style 61: one disc per open figure, b0 = 2 steps after the walk's first
    // point.
    {"Dotted61",
     {61, 6, kLineSquareEnds, {{6, 8}, {40, 8}}, 44, 16, false},
     Rows({"............................................", "............................................",
           "............................................", "............................................",
           "............................................", "............................................",
           "...###......................................", "..##########################################",
           "..##########################################", "..#####.....................................",
           "...###......................................", "............................................",
           "............................................", "............................................",
           "............................................", "............................................"})},
    // ... and none on a polygon.
    {"Dotted61Polygon",
     {61, 6, kLineSquareEnds, {{6, 4}, {40, 4}, {40, 12}, {6, 12}}, 46, 17, true},
     Rows({"..............................................", "..............................................",
           "..............................................", "......####################################....",
           "......####################################....", "......##................................##....",
           "......##................................##....", "......##................................##....",
           "......##................................##....", "......##................................##....",
           "......##................................##....", "......####################################....",
           "......####################################....", "..............................................",
           "..............................................", "..............................................",
           ".............................................."})},
};

class LineStylePictures : public ::testing::TestWithParam<Picture> {};

TEST_P(LineStylePictures, DrawsThePicture)
{
    const Figure &f = GetParam().figure;
    EXPECT_EQ(DrawFigure(f.style, f.width, f.flags, f.points, f.w, f.h, f.polygon), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Figures, LineStylePictures, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture> &info) { return info.param.name; });

} // namespace

namespace {

// Every corner of a polygon with polygonal corners is a mitre, the second
// one (prepared right after the corner at the first point) included.
TEST(LineStylePixels, EveryPolygonCornerIsAMitre)
{
    const std::string art = DrawFigure(0, 9, 0, {{10, 10}, {50, 10}, {50, 40}, {10, 40}}, 60, 50, true);
    for (const POINT p : {POINT{6, 6}, POINT{54, 6}, POINT{54, 44}, POINT{6, 44}})
        EXPECT_EQ(art[size_t(p.y * 61 + p.x)], '#') << p.x << ", " << p.y;
}

} // namespace

namespace {

// A half stroke reaches as far on the minus side as on the plus side: both
// take the half that lies on the normal's side. At width 9 the halves are 4
// (left) and 5 (right); a line drawn to the right has its normal on the left
// half's side, a line drawn to the left on the right half's.
struct HalfStroke {
    const char *name;
    int style; // 47 strokes on the plus side, 48 on the minus side
    bool rightwards;
    int up, down; // how far the strokes reach above and below the centre row
};

const HalfStroke kHalfStrokes[] = {
    {"PlusRightwards", 47, true, 4, 0},
    {"MinusRightwards", 48, true, 0, 4},
    {"PlusLeftwards", 47, false, 0, 5},
    {"MinusLeftwards", 48, false, 5, 0},
};

class HalfStrokes : public ::testing::TestWithParam<HalfStroke> {};

TEST_P(HalfStrokes, ReachTheSameHalfOnEitherSide)
{
    const HalfStroke &c = GetParam();
    constexpr int kW = 90, kH = 24, kRow = 12;
    const POINT a{4, kRow}, b{84, kRow};
    const std::string art =
        DrawFigure(c.style, 9, kLineSquareEnds, {c.rightwards ? a : b, c.rightwards ? b : a}, kW, kH);
    int top = kRow, bottom = kRow;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (art[size_t(y * (kW + 1) + x)] == '#') {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The base line under the strokes is 3 pixels wide: at most 2 rows off.
    EXPECT_EQ(std::max(kRow - top, 2), std::max(c.up, 2)) << art;
    EXPECT_EQ(std::max(bottom - kRow, 2), std::max(c.down, 2)) << art;
}

INSTANTIATE_TEST_SUITE_P(Width9, HalfStrokes, ::testing::ValuesIn(kHalfStrokes),
                         [](const ::testing::TestParamInfo<HalfStroke> &info) { return info.param.name; });

} // namespace

namespace {

// A rounded end is a solid half disc: the spans of its walk shrink towards
// the tip, and side by side spans of different lengths leave holes unless
// the strip between them is filled. Open lines in sixteen directions at
// even and odd widths: no pixel left white between four set neighbours,
// and nothing set beyond half the width (and the pixel the walk adds) from
// the centre line.
TEST(LineStylePixels, RoundedEndsAreSolidHalfDiscs)
{
    constexpr int kSize = 81;
    const POINT a{40, 40};
    const POINT ends[] = {{64, 40}, {62, 49}, {58, 58}, {49, 62}, {40, 64}, {31, 62}, {22, 58},
                          {18, 49}, {16, 40}, {18, 31}, {22, 22}, {31, 18}, {40, 16}, {49, 18},
                          {58, 22}, {62, 31}, {55, 66}, {26, 15}, {15, 52}, {68, 33}};
    for (const POINT b : ends)
        for (int width = 3; width <= 12; ++width) {
            const std::string art = DrawFigure(0, width, 0, {a, b}, kSize, kSize);
            const auto set = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < kSize && y < kSize && art[size_t(y * (kSize + 1) + x)] == '#';
            };
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const std::string where = "width " + std::to_string(width) + " to (" +
                                              std::to_string(b.x) + ", " + std::to_string(b.y) + ") at (" +
                                              std::to_string(x) + ", " + std::to_string(y) + ")\n" + art;
                    if (!set(x, y)) {
                        EXPECT_FALSE(set(x - 1, y) && set(x + 1, y) && set(x, y - 1) && set(x, y + 1))
                            << where;
                        continue;
                    }
                    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
                    const double ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
                    EXPECT_LE(std::sqrt(ex * ex + ey * ey), width / 2.0 + 1.5) << where;
                }
        }
}

} // namespace

namespace {

// A polygonal corner: the spans of the two segments end on the centre line
// level with the inner join point, while the fans of the corner run to the
// point itself; the thin wedges between them are part of the line. The base
// line of a decorated style (61: solid, with one disc near its start) is
// filled by fans across its width, of slightly different directions from
// one pixel to the next. Turns of 45 and 90 degrees (no notch narrow enough
// to look like a hole).
struct CornerSeam {
    const char *name;
    int style;
    int width;
    POINT a, b, c;
};

const CornerSeam kCornerSeams[] = {
    {"Left45Width10", 0, 10, {60, 60}, {86, 75}, {115, 67}},
    {"Left90Width8", 0, 8, {60, 60}, {86, 75}, {101, 49}},
    {"BaseLineLeft45Width10", 61, 10, {60, 60}, {90, 60}, {111, 39}},
    {"BaseLineRight45Width12", 61, 12, {60, 60}, {90, 60}, {111, 81}},
};

class CornerSeams : public ::testing::TestWithParam<CornerSeam> {};

TEST_P(CornerSeams, LeaveNoHoleInside)
{
    constexpr int kSize = 121;
    const CornerSeam &c = GetParam();
    const std::string art = DrawFigure(c.style, c.width, kLineSquareEnds, {c.a, c.b, c.c}, kSize, kSize);
    const auto set = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && art[size_t(y * (kSize + 1) + x)] == '#';
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (!set(x, y))
                EXPECT_FALSE(set(x - 1, y) && set(x + 1, y) && set(x, y - 1) && set(x, y + 1))
                    << "(" << x << ", " << y << ")\n"
                    << art;
}

INSTANTIATE_TEST_SUITE_P(PolygonalCorners, CornerSeams, ::testing::ValuesIn(kCornerSeams),
                         [](const ::testing::TestParamInfo<CornerSeam> &info) { return info.param.name; });

} // namespace
