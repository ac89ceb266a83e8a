// Legends: number and row texts, the record's defaults, layout and moving,
// and the ranges and grid keys.
#include "tests/engine/presentation/legend/legend_fixture.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/layers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/settings.h"
#include "engine/presentation/legend/legend_source.h"
#include "engine/presentation/legend/legend_wizard.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/view/text/text_object.h"
#include "platform/font.h"
#include "platform/profile.h"
#include "platform/window_dc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

constexpr COLORREF kRed = RGB(220, 0, 0), kBlue = RGB(0, 0, 200), kGreen = RGB(0, 160, 0);

class LegendNumbers : public LegendTest {
protected:
    void TearDown() override
    {
        WriteProfileStringA("intl", nullptr, nullptr);
        FormatProfileRead();
        LegendTest::TearDown();
    }
};

TEST_F(LegendNumbers, ValueTextsFollowDigitsAndSeparator)
{
    struct Case {
        const char *digits; // null: absent
        char separator;
        double value;
        const char *expected;
    };
    const Case cases[] = {
        {"0", '.', 1234.5678, "1235"},
        {"2", '.', 1234.5678, "1234.57"},
        {"3", '.', 1234.5678, "1234.568"},
        {nullptr, '.', 1234.5678, "1234.57"},
        {"0", ',', 0.5, "0"},
        {"2", ',', 1234.5678, "1234,57"},
        {"3", ',', -0.25, "-0,250"},
        {nullptr, ',', 7, "7,00"},
        {"12", '.', 1.5, "1.50"},
        {"-1", ',', 1.5, "1,50"},
    };
    for (const Case &c : cases) {
        WriteProfileStringA("intl", "iDigits", c.digits);
        FormatProfileRead();
        rec.decimalChar = c.separator;
        char text[64];
        EXPECT_EQ(LegendNumberFormat(window, text, sizeof text, c.value), int(std::strlen(c.expected)));
        EXPECT_STREQ(text, c.expected) << (c.digits ? c.digits : "absent") << " " << c.separator;
    }
    char tiny[3] = "xy";
    EXPECT_EQ(LegendNumberFormat(window, tiny, sizeof tiny, 1234.0), 0) << "does not fit";
    EXPECT_STREQ(tiny, "");
    EXPECT_FALSE(LegendNumberText(window, 1e300).empty()) << "large values print whole";
}

TEST(LegendRows, RangeRowTexts)
{
    struct Case {
        int row, rows;
        uint16_t options;
        int decimals;
        const char *text;
        char decimal;
        const char *expected;
    };
    const uint16_t inc = LEGEND_INCLUDE, txt = LEGEND_INCLUDE_TEXT, cont = LEGEND_CONTINUOUS;
    const Case cases[] = {
        {0, 3, inc, 0, "", '.', "1 - 3"},
        {0, 3, inc, 1, "", '.', "1.2 - 2.6"},
        {0, 3, inc, 3, "", '.', "1.250 - 2.625"},
        {1, 3, inc, 40, "", '.', "1.250000000 - 2.625000000"}, // one digit: at most 9 decimals
        {1, 3, inc, 12, "", '.', "1.250000000 - 2.625000000"}, // typed as 12, shown as the sets show it
        {0, 3, inc | cont, 1, "", '.', "1.2"},                 // continuous: lower on the first
        {1, 3, inc | cont, 1, "", '.', ""},                    // nothing between
        {2, 3, inc | cont, 1, "", '.', "2.6"},                 // upper on the last
        {0, 1, inc | cont, 1, "", '.', "2.6"},                 // a single row: its upper bound
        {0, 3, inc | txt, 1, "low", '.', "1.2 - 2.6 : low"},
        {0, 3, txt, 1, "low", '.', "low"},
        {1, 3, inc | txt | cont, 1, "mid", '.', ""},
        {2, 3, inc | txt | cont, 1, "high", '.', "2.6 : high"},
        {0, 3, inc | txt, 1, "1.5 t.", ',', "1,2 - 2,6 : 1.5 t."}, // only the numbers take the separator
        {0, 3, 0, 1, "x", '.', ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LegendRangeRow(c.row, c.rows, c.options, 1.25, 2.625, c.decimals, c.text, c.decimal),
                  c.expected)
            << c.row << "/" << c.rows << " options " << c.options << " decimals " << c.decimals;
}

TEST_F(LegendTest, DefaultsComeFromThePresentationAndTheSettings)
{
    ASSERT_TRUE(RegStringSet(kLegendSettingsKey, "Legend - FaceName", "Liberation Serif"));
    ASSERT_TRUE(m_RegValueSet(kLegendSettingsKey, "Legend - Size", 14));
    ASSERT_TRUE(m_RegValueSet(kLegendSettingsKey, "Legend - Bold", 700));
    ASSERT_TRUE(m_RegValueSet(kLegendSettingsKey, "Legend - Color2", int(kBlue)));
    OBJHANDLE layer = 0;
    ASSERT_EQ(map_layer_Create(window, &layer, nullptr, 0, -1, kPresLayerName, 0, -1, 0, 1, 3, 0, 1), 1);
    const OBJHANDLE d = ranges({interval(0, 1, kRed)});
    const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
    DefaultLegend(window, l, d, mapAt(10, 10));
    const LegendRecord r = record(l);
    EXPECT_EQ(r.kind, PRES_RANGES);
    EXPECT_EQ(LegendTitle(r), "Classes");
    EXPECT_STREQ(r.titleFont.lfFaceName, "Liberation Serif");
    EXPECT_EQ(r.titleFont.lfHeight, 14);
    EXPECT_EQ(r.titleFont.lfWeight, 700);
    EXPECT_STREQ(r.itemFont.lfFaceName, "Liberation Serif") << "the item font defaults to the title's";
    EXPECT_EQ(r.itemFont.lfHeight, 14);
    EXPECT_EQ(r.itemColour, kBlue);
    EXPECT_EQ(r.titleColour, 0u);
    EXPECT_STREQ(r.thirdFont.lfFaceName, "Arial");
    EXPECT_EQ(r.thirdFont.lfHeight, 12);
    EXPECT_EQ(r.options, LEGEND_INCLUDE);
    EXPECT_EQ(GetPresFromLegend(kernel, l), d);
    EXPECT_EQ(GetOBJectLayer(kernel, l), layer);
    EXPECT_EQ(PresReferenced(kernel, d, REF_PRES_LEGEND), std::vector<OBJHANDLE>{l});
    const RECT w = windowRect(l);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 10);
    EXPECT_GT(w.right, w.left) << "sized by its content";
    EXPECT_GT(w.bottom, w.top);
    EXPECT_EQ(GetPresFromLegend(kernel, 0), 0u);
    EXPECT_EQ(GetPresFromLegend(kernel, d), 0u) << "not a legend";
}

// Key sizes of the ranges and grid keys, against the layout's rule: rows
// s + s / 2 apart (s when continuous), a width of 3s and the widest text.
TEST_F(LegendTest, RangesAndGridKeySizes)
{
    const std::vector<RangeInterval> three = {interval(0, 10, kRed, "low"), interval(10, 20, kBlue),
                                              interval(20, 30, kGreen, "high")};
    const int s = TextHeightToWindow(window, 8, TEXT_UNITS_POINTS_TO_PIXELS);
    ASSERT_GT(s, 5);
    const HDC dc = GetDC(window);
    LOGFONTA f{};
    setFont(f, 0);
    f.lfHeight = -s;
    const HFONT font = CreateFontIndirectA(&f);
    const HGDIOBJ old = SelectObject(dc, font);
    auto width = [&](const std::string &t) {
        SIZE e{};
        GetTextExtentPoint32A(dc, t.data(), int(t.size()), &e);
        return int(e.cx);
    };
    struct Case {
        bool grid;
        uint16_t options;
        int keyWidth, keyHeight;
    };
    const Case cases[] = {
        {false, LEGEND_INCLUDE, 3 * s + width("20.0 - 30.0"), 3 * (s + s / 2)},
        {true, LEGEND_INCLUDE, 3 * s + width("20.0 - 30.0"), 3 * (s + s / 2)},
        {false, LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT, 3 * s + width("20.0 - 30.0 : high"), 3 * (s + s / 2)},
        {false, LEGEND_INCLUDE | LEGEND_CONTINUOUS, 3 * s + width("30.0"), 3 * s},
        {true, LEGEND_INCLUDE_TEXT, 3 * s + width("high"), 3 * (s + s / 2)},
        {false, 0, 3 * s, 3 * (s + s / 2)},
    };
    for (const Case &c : cases) {
        const OBJHANDLE d = c.grid ? grid(three) : ranges(three);
        const OBJHANDLE l = legendFor(d, 20, 20, 0, 8, c.options); // no title: the key alone
        const LegendExtent e = LegendMeasure(window, dc, l);
        EXPECT_EQ(e.keyWidth, c.keyWidth) << c.grid << " " << c.options;
        EXPECT_EQ(e.keyHeight, c.keyHeight) << c.grid << " " << c.options;
        const RECT w = windowRect(l);
        EXPECT_EQ(w.right - w.left, c.keyWidth) << "LegendBR sizes the rectangle by the key";
        EXPECT_EQ(w.bottom - w.top, c.keyHeight);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(window, dc);
}

// The title sets the width when it is wider than the key, and is centred
// over a wider key.
TEST_F(LegendTest, TitleWidthAndCentring)
{
    const OBJHANDLE narrowKey = ranges({interval(0, 1, kRed)});
    P_SetName(kernel, narrowKey, "A title much wider than its key");
    const OBJHANDLE l = legendFor(narrowKey, 10, 10, 10, 8, 0);
    const LegendExtent e = LegendMeasure(window, GetDC(window), l);
    ASSERT_GT(e.titleWidth, e.keyWidth);
    EXPECT_EQ(windowRect(l).right - windowRect(l).left, e.titleWidth);

    const OBJHANDLE wideKey = ranges({interval(0, 123456789, kRed, "a long class text")});
    P_SetName(kernel, wideKey, "T");
    const OBJHANDLE m = legendFor(wideKey, 10, 100, 10, 8, LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT);
    const RECT r = windowRect(m);
    const QImage image = draw(m);
    const LegendExtent f = LegendMeasure(window, GetDC(window), m);
    ASSERT_LT(f.titleWidth, f.keyWidth);
    int left = W, right = -1;
    for (int y = r.top; y < r.top + f.titleLine - 1; ++y) // the first box starts a pixel above its row
        for (int x = r.left; x < r.right; ++x)
            if (image.pixel(x, y) != 0xFFFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "the title is drawn";
    const int middle = (r.left + r.right) / 2;
    EXPECT_NEAR((left + right) / 2, middle, 3) << "centred over the key";
}

// The grid's intervals come from behind its 224-byte block: the boxes show
// the intervals' colours and no more rows than intervals.
TEST_F(LegendTest, GridIntervalsBehindItsBlock)
{
    const OBJHANDLE d = grid({interval(0, 1, kRed), interval(1, 2, kBlue)});
    const OBJHANDLE l = legendFor(d, 20, 20, 0, 8, LEGEND_INCLUDE);
    const int s = TextHeightToWindow(window, 8, TEXT_UNITS_POINTS_TO_PIXELS);
    const QImage image = draw(l);
    const RECT r = windowRect(l);
    EXPECT_EQ(image.pixel(r.left + s, r.top + s / 2), rgbOf(kRed));
    EXPECT_EQ(image.pixel(r.left + s, r.top + (s + s / 2) + s / 2), rgbOf(kBlue));
    EXPECT_EQ(r.bottom - r.top, 2 * (s + s / 2));
}

// Boxes: outlined and s + s / 2 apart, or unframed and adjoining when
// continuous; a hatched class shows its lines and the ground between.
TEST_F(LegendTest, RangesBoxes)
{
    const OBJHANDLE d = ranges({interval(0, 1, kRed), interval(1, 2, kBlue, "", HS_CROSS)});
    const OBJHANDLE l = legendFor(d, 20, 20, 0, 8, 0);
    const int s = TextHeightToWindow(window, 8, TEXT_UNITS_POINTS_TO_PIXELS);
    const RECT r = windowRect(l);
    QImage image = draw(l);
    const QRgb black = qRgb(0, 0, 0), white = 0xFFFFFFFFu;
    EXPECT_EQ(image.pixel(r.left, r.top + s / 2), black) << "outline";
    EXPECT_EQ(image.pixel(r.left + 2 * s - 1, r.top + s / 2), black);
    EXPECT_EQ(image.pixel(r.left + s, r.top - 1), black) << "from one pixel above the row";
    EXPECT_EQ(count(image, rgbOf(kRed), QRect(r.left + 1, r.top, 2 * s - 2, s - 1)), (2 * s - 2) * (s - 1));
    const QRect hatched(r.left + 1, r.top + s + s / 2, 2 * s - 2, s - 1);
    EXPECT_GT(count(image, rgbOf(kBlue), hatched), 0);
    EXPECT_GT(count(image, white, hatched), 0);

    setOptions(l, LEGEND_CONTINUOUS);
    image = draw(l);
    // The next row's box starts on the first one's last line.
    const QRect first(r.left, r.top - 1, 2 * s, s);
    EXPECT_EQ(count(image, rgbOf(kRed), first), 2 * s * s) << "no outline when continuous";
    EXPECT_EQ(count(image, black, QRect(r.left, r.top - 1, 2 * s, 2 * s + 1)), 0);
}

// Bad input: no presentation, a kind that is not the presentation's, an
// interval count beyond the block, an unterminated title, no item size.
TEST_F(LegendTest, DamagedLegendsDrawWhatTheyHold)
{
    const OBJHANDLE d = ranges({interval(0, 1, kRed), interval(1, 2, kBlue)});
    const int s = TextHeightToWindow(window, 8, TEXT_UNITS_POINTS_TO_PIXELS);

    const OBJHANDLE alone = legendFor(0, 20, 20, 10, 8);
    EXPECT_EQ(record(alone).kind, 0);
    LegendRecord r = record(alone);
    LegendTitleSet(r, "Alone");
    LegendWrite(kernel, alone, r);
    LegendBR(window, alone);
    const LegendExtent titleOnly = LegendMeasure(window, GetDC(window), alone);
    EXPECT_GT(titleOnly.titleWidth, 0);
    EXPECT_EQ(titleOnly.keyHeight, 0) << "no presentation: the title only";
    EXPECT_GT(count(draw(alone), qRgb(0, 0, 0), QRect(0, 0, W, H)), 0) << "and the title is drawn";

    const OBJHANDLE other = legendFor(d, 20, 100);
    r = record(other);
    r.kind = PRES_PIE;
    LegendWrite(kernel, other, r);
    EXPECT_EQ(LegendMeasure(window, GetDC(window), other).keyHeight, 0) << "kind differs: the title only";
    EXPECT_EQ(count(draw(other), rgbOf(kRed), QRect(0, 0, W, H)), 0);

    // A count of 5 over a block that holds two intervals: two rows.
    RangeHeader h{};
    ASSERT_TRUE(RangeHeaderRead(kernel, d, &h));
    h.count = 5;
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, d)), &h, sizeof h);
    const OBJHANDLE counted = legendFor(d, 200, 20, 0, 8, 0);
    EXPECT_EQ(LegendMeasure(window, GetDC(window), counted).keyHeight, 2 * (s + s / 2));

    r = record(counted);
    std::memset(r.title, 'M', sizeof r.title); // no terminator
    LegendWrite(kernel, counted, r);
    EXPECT_EQ(LegendTitle(r), std::string(128, 'M'));

    // A face found nowhere is drawn in a face that stands in for it.
    const OBJHANDLE faceless = legendFor(d, 20, 200, 10, 8);
    r = record(faceless);
    std::strcpy(r.titleFont.lfFaceName, "No Such Face At All");
    LegendWrite(kernel, faceless, r);
    LegendBR(window, faceless);
    const LegendExtent substituted = LegendMeasure(window, GetDC(window), faceless);
    EXPECT_GT(substituted.titleWidth, 0);
    const RECT fr = windowRect(faceless);
    EXPECT_GT(count(draw(faceless), qRgb(0, 0, 0),
                    QRect(fr.left, fr.top, fr.right - fr.left, substituted.titleLine)),
              0);

    const OBJHANDLE sizeless = legendFor(d, 200, 150, 10, 0);
    EXPECT_EQ(LegendMeasure(window, GetDC(window), sizeless).keyHeight, 0) << "no item size: no ranges key";
    const OBJHANDLE negative = legendFor(d, 200, 200, -4, -3);
    const LegendExtent none = LegendMeasure(window, GetDC(window), negative);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
    EXPECT_EQ(LegendDisplay(window, 0, negative, 0, 0), 0) << "no context";
    EXPECT_EQ(LegendDisplay(window, GetDC(window), 0, 0, 0), 0) << "no legend";
    LegendBR(window, 0); // nothing for a null handle
}

// A rectangle turned over (as a negative scale leaves it) is laid out and
// drawn as its normalised self.
TEST_F(LegendTest, InvertedRectangleIsNormalised)
{
    const OBJHANDLE d = ranges({interval(0, 1, kRed)});
    const OBJHANDLE l = legendFor(d, 40, 40, 0, 8, 0);
    const QImage straight = draw(l);
    LegendRecord r = record(l);
    std::swap(r.bound[0], r.bound[2]);
    std::swap(r.bound[1], r.bound[3]);
    ASSERT_TRUE(LegendWrite(kernel, l, r));
    EXPECT_EQ(draw(l), straight);
    LegendBR(window, l);
    r = record(l);
    EXPECT_LE(r.bound[0], r.bound[2]);
    EXPECT_LE(r.bound[1], r.bound[3]);
    EXPECT_EQ(draw(l), straight);
}

// A legend placed while the view shows so much of the map that its fonts
// come to no pixels cannot be measured: its rectangle stays a point, and
// takes its size at the first paint that shows it; an existing legend
// measured at such a view keeps its rectangle.
TEST_F(LegendTest, ALegendPlacedTooSmallToSeeTakesItsSizeWhenItShows)
{
    const OBJHANDLE d = ranges({interval(0, 1, kRed), interval(1, 2, kBlue)});
    const LegendRecord reference = record(legendFor(d, 40, 40));
    const OBJHANDLE sized = legendFor(d, 40, 40);
    const auto bound = [&](OBJHANDLE l) {
        const LegendRecord now = record(l);
        return std::vector<int32_t>(now.bound, now.bound + 4);
    };
    PresentationManager *v = rec.displayView;
    const auto zoom = [&](double unitsPerPixel) {
        v->scale = 1.0 / unitsPerPixel;
        v->inverseScale = unitsPerPixel;
    };
    zoom(250000); // ten points are a hundredth of a pixel
    const OBJHANDLE placed = legendFor(d, 0, 0);
    LegendRecord r = record(placed);
    ASSERT_EQ(r.bound[0], r.bound[2]) << "nothing measured: a point";
    // Placed where the reference legend's corner is at the usual view.
    r.bound[0] = r.bound[2] = reference.bound[0];
    r.bound[1] = r.bound[3] = reference.bound[3];
    ASSERT_TRUE(LegendWrite(kernel, placed, r));
    LegendBR(window, sized);
    EXPECT_EQ(bound(sized), std::vector<int32_t>(reference.bound, reference.bound + 4))
        << "kept, not shrunk to its corner";

    zoom(250);
    const QImage shown = draw(placed);
    EXPECT_GT(count(shown, rgbOf(kRed), QRect(0, 0, W, H)), 20) << "drawn at its corner";
    QElapsedTimer guard;
    guard.start();
    while (record(placed).bound[2] == record(placed).bound[0] && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(bound(placed), std::vector<int32_t>(reference.bound, reference.bound + 4))
        << "the size the legend has when measured at a view that shows it";
}

TEST_F(LegendTest, MoveShiftsTheRectangle)
{
    const OBJHANDLE l = legendFor(ranges({interval(0, 1, kRed)}), 40, 40);
    const LegendRecord before = record(l);
    EXPECT_EQ(LegendMove(kernel, l, 500, -250), 1);
    LegendRecord after = record(l);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.bound[i], before.bound[i] + (i % 2 ? -250 : 500));
    EXPECT_EQ(ObjectMove(kernel, l, -500, 250, CLASS_LEGEND, 0), 1) << "the editing move knows legends";
    after = record(l);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.bound[i], before.bound[i]);
    EXPECT_EQ(LegendMove(kernel, 0, 1, 1), 0);
    EXPECT_EQ(LegendMove(kernel, CreatePresDescr(kernel, PRES_RANGES, "x"), 1, 1), 0) << "not a legend";
    // The editing move refuses a shift past the ends of the coordinates, as
    // it does for a polygon moved with the legend; the legend's own move
    // stops there instead of wrapping round to the far side.
    LegendRecord edge = record(l);
    const int32_t at[4] = {INT32_MAX - 300, INT32_MIN + 100, INT32_MAX - 100, INT32_MIN + 300};
    std::copy(std::begin(at), std::end(at), edge.bound);
    ASSERT_TRUE(LegendWrite(kernel, l, edge));
    EXPECT_EQ(ObjectMove(kernel, l, 1000, -1000, CLASS_LEGEND, 0), 0);
    after = record(l);
    EXPECT_EQ(std::vector<int32_t>(after.bound, after.bound + 4), std::vector<int32_t>(at, at + 4));
    EXPECT_EQ(LegendMove(kernel, l, 1000, -1000), 1);
    after = record(l);
    EXPECT_EQ(std::vector<int32_t>(after.bound, after.bound + 4),
              (std::vector<int32_t>{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(LegendMove(kernel, l, -200, 50), 1);
    after = record(l);
    EXPECT_EQ(std::vector<int32_t>(after.bound, after.bound + 4),
              (std::vector<int32_t>{INT32_MAX - 200, INT32_MIN + 50, INT32_MAX - 200, INT32_MIN + 50}));
}

// A legend or a presentation the user deleted (kept hidden for its undo) is
// not there to be filled, linked or measured: the deletion undone gives both
// back as they were, and the calls work on them again.
TEST_F(LegendTest, DeletedLegendsAndPresentationsComeBackUnchanged)
{
    const OBJHANDLE d = ranges({interval(0, 1, kRed), interval(1, 2, kBlue)});
    const OBJHANDLE l = legendFor(d, 40, 40);
    // A rectangle its content does not fill, which measuring would change.
    LegendRecord shrunk = record(l);
    shrunk.bound[2] = shrunk.bound[0];
    shrunk.bound[3] = shrunk.bound[1];
    ASSERT_TRUE(LegendWrite(kernel, l, shrunk));
    const auto bytes = [this](OBJHANDLE h) {
        const LegendRecord r = record(h);
        return std::vector<char>(reinterpret_cast<const char *>(&r),
                                 reinterpret_cast<const char *>(&r) + sizeof r);
    };
    const std::vector<char> before = bytes(l);
    const OBJHANDLE other = CreatePresDescr(kernel, PRES_DOTS, "Other");

    ASSERT_TRUE(Undo_DeleteOBJect(kernel, l));
    Undo_SetNewStep(window, kernel, 1);
    ASSERT_FALSE(IsOBJectInDocument(kernel, l));
    LegendBR(window, l);
    DefaultLegend(window, l, other, mapAt(200, 200));
    EXPECT_LT(FindReference(kernel, other, REF_PRES_LEGEND, l), 0) << "no link into a deleted legend";
    LegendRecord retitled = shrunk;
    LegendTitleSet(retitled, "Written into the deleted legend");
    EXPECT_FALSE(LegendWrite(kernel, l, retitled));
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_TRUE(IsOBJectInDocument(kernel, l));
    EXPECT_TRUE(bytes(l) == before) << "the legend comes back as it was deleted";
    EXPECT_EQ(GetPresFromLegend(kernel, l), d);
    LegendBR(window, l);
    EXPECT_GT(record(l).bound[2], shrunk.bound[2]) << "measured again once it is back";

    // A deleted presentation takes no link to a new legend, which is made as
    // for no presentation at all.
    const std::vector<OBJHANDLE> legendsBefore = PresReferenced(kernel, other, REF_PRES_LEGEND);
    ASSERT_TRUE(Undo_DeleteOBJect(kernel, other));
    Undo_SetNewStep(window, kernel, 1);
    const OBJHANDLE fresh = CreateOBJect(kernel, CLASS_LEGEND);
    DefaultLegend(window, fresh, other, mapAt(100, 100));
    EXPECT_EQ(record(fresh).kind, 0);
    EXPECT_EQ(GetPresFromLegend(kernel, fresh), 0u);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(PresReferenced(kernel, other, REF_PRES_LEGEND), legendsBefore) << "the presentation as it was";
    const OBJHANDLE again = CreateOBJect(kernel, CLASS_LEGEND);
    DefaultLegend(window, again, other, mapAt(100, 100));
    EXPECT_EQ(record(again).kind, PRES_DOTS);
    EXPECT_EQ(GetPresFromLegend(kernel, again), other) << "linked once the presentation is back";
}

} // namespace

// Sizes set far beyond any font (a script may give two thousand million
// points): each kind's key, on the map and in the wizard's preview, is laid
// out at the largest font there is, the one it is drawn in, with its rows
// and boxes within the pixel coordinates.
TEST_F(LegendTest, SizesBeyondAnyFontAreLaidOutAtTheLargestFont)
{
    constexpr int32_t huge = INT32_MAX;
    for (const LegendKind &kind : LegendKinds()) {
        SCOPED_TRACE(kind.name);
        const OBJHANDLE d = kind.make(kernel);
        if (P_GetId(kernel, d) == PRES_TEXT)
            for (OBJHANDLE c : PresReferenced(kernel, d, REF_PRES_COLUMN)) {
                TextsColumnFont f{};
                ASSERT_TRUE(PresDataRead(kernel, c, CLASS_PRESDESCRCOL, 0, &f, sizeof f));
                f.font.lfHeight = huge;
                ASSERT_TRUE(PresDataWrite(kernel, c, CLASS_PRESDESCRCOL, 0, &f, sizeof f));
            }
        if (P_GetId(kernel, d) == PRES_SYMBOLS) {
            SymbolsBlock b{};
            ASSERT_TRUE(PresBlockRead(kernel, d, PRES_SYMBOLS, &b));
            b.sizeMax = b.sizeMin = huge;
            ASSERT_TRUE(PresBlockWrite(kernel, d, PRES_SYMBOLS, b));
        }
        const OBJHANDLE l = legendFor(d, 20, 20, huge, huge, kind.options);
        const LegendExtent e = LegendMeasure(window, GetDC(window), l);
        EXPECT_GT(e.Width(), 0);
        EXPECT_GT(e.Height(), 0);
        if (P_GetId(kernel, d) == PRES_RANGES) {
            const int rows = int(LegendSourceRead(kernel, d).intervals.size());
            EXPECT_EQ(e.keyHeight, rows * (kFontPixelsMax + kFontPixelsMax / 2));
        }
        if (P_GetId(kernel, d) == PRES_TEXT)
            EXPECT_EQ(e.keyHeight, 3 * kFontPixelsMax);
        draw(l);
        // The wizard's preview, with the title and then the key selected.
        LegendPageModel m(window, l);
        QImage image(240, 200, QImage::Format_RGB32);
        const HDC dc = CreateImageDC(&image);
        m.Paint(dc, 240, 200);
        m.Click(150, 200);
        m.Paint(dc, 240, 200);
        DeleteDC(dc);
    }
}

// A legend whose window rectangle lies past the ends of the pixel
// coordinates (far from a view zoomed far in) is measured, drawn and sized
// without its offsets overflowing them, and its key keeps the size a
// legend of the same fonts has in the view.
TEST_F(LegendTest, ALegendBeyondThePixelCoordinatesIsLaidOutWithinThem)
{
    PresentationManager *v = rec.displayView;
    for (const LegendKind &kind : LegendKinds()) {
        SCOPED_TRACE(kind.name);
        const OBJHANDLE d = kind.make(kernel);
        const OBJHANDLE far = legendFor(d, 390, 290, 10, 8, kind.options);
        v->scale = 3e4;
        v->inverseScale = 1 / 3e4;
        const RECT r = windowRect(far);
        EXPECT_EQ(r.top, INT32_MAX) << "the legend stands past the coordinates' end";
        const OBJHANDLE near = legendFor(d, 20, 20, 10, 8, kind.options);
        const LegendExtent a = LegendMeasure(window, GetDC(window), far);
        const LegendExtent b = LegendMeasure(window, GetDC(window), near);
        EXPECT_EQ(a.keyWidth, b.keyWidth);
        EXPECT_EQ(a.keyHeight, b.keyHeight);
        EXPECT_EQ(a.titleWidth, b.titleWidth);
        draw(far);
        LegendBR(window, far);
        v->scale = 1.0 / 250;
        v->inverseScale = 250;
    }
}
