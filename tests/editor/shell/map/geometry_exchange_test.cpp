// The editor's geometry made into the control's objects and read back,
// through the fake and the real control, and the page's print area.
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "tests/editor/shell/map/map_fixture.h"

#include "platform/automation_exception.h"

#include <cmath>
#include <numbers>

namespace {

// Passes polys, texts, rectangles and page settings between the editor's values and a control's
// objects and compares what comes back. A poly or a text is added through the fixture's map, and
// the object the map returns is read into a second value that was given other contents beforehand,
// so a field the reader skips shows up. Rectangles are built on the control side and only read.
// BrokenFontText stands in for a control's text to make a single read fail, and the page test
// writes the page first and works out its expectations from the page read back.
class Exchange : public MapTest {};

std::vector<TPoint> PointsOf(const TPoly &poly) { return poly.Points.Items(); }

TEST_P(Exchange, PolysKeepTheirPointsAndClosedFlagThroughTheMap)
{
    struct Case {
        const char *name;
        bool closed;
        std::vector<TPoint> points;
    };
    // In the grid case 120002500 lies in a range where a float moves in steps of 8, so a
    // conversion that passes through float would change it.
    const Case cases[] = {
        {"triangle", true, {{0, 0}, {1000, 0}, {500, 800}}},
        {"open line", false, {{-50, 20}, {300, -400}, {900, 900}, {1200, 0}}},
        {"national grid", true, {{65000000, 120000000}, {65001000, 120000000}, {65001000, 120002500}}},
        {"two points", false, {{7, 7}, {9, 12}}},
    };
    for (const Case &c : cases) {
        TPoly poly(c.closed);
        for (const TPoint &p : c.points)
            poly.AddPoint(p);
        TPoly free;
        FromKrtPoly(free, ToKrtPoly(poly));
        EXPECT_EQ(PointsOf(free), c.points) << c.name;
        EXPECT_EQ(free.Closed, c.closed) << c.name;

        const IKrtObject added = map->AddPolyGeometry(poly, {});
        ASSERT_TRUE(added) << c.name;
        EXPECT_EQ(added.ObjectType(), c.closed ? otPolygon : otPolyline) << c.name;
        TPoly back(!c.closed);
        FromKrtPoly(back, added.Poly());
        EXPECT_EQ(PointsOf(back), c.points) << c.name;
        EXPECT_EQ(back.Closed, c.closed) << c.name;
    }
}

TEST_P(Exchange, TextsKeepAlignmentEscapementInTenthsAndFont)
{
    // Alignment codes the control keeps: horizontal 0-2; vertical 1
    // (centre), 3 (top) and 4 (bottom).
    struct Case {
        const char *name;
        // The high four bits are the vertical code and the low four the horizontal one: 0x42 is
        // vertical 4, bottom, with horizontal 2, right.
        uint8_t alignment;
        double degrees;
        int32_t tenths;
        TTextFont font;
    };
    const Case cases[] = {
        {"centred, level", 0x11, 0, 0, {"Arial", 12, 0x0000FF, false, false}},
        {"left top, 30 degrees", 0x30, 30, 300, {"Courier New", 20, 0x00FF00, true, false}},
        {"right bottom, -12.34 degrees", 0x42, -12.34, -123, {"Times New Roman", 9, 0x123456, false, true}},
    };
    for (const Case &c : cases) {
        TText text;
        text.x = 1500;
        text.y = -2500;
        text.Text = std::string("Label ") + c.name;
        text.Alignment = c.alignment;
        // Angle is in radians while the control counts tenths of a degree: 30 degrees goes in as
        // about 0.5236 and must read as 300.
        text.Angle = c.degrees / 180 * std::numbers::pi;
        text.Font = c.font;
        const IKrtObject added = map->AddTextGeometry(text, {});
        ASSERT_TRUE(added) << c.name;
        const IKrtText view = added.Text();
        EXPECT_EQ(view.Escapement(), c.tenths) << c.name;
        TText back;
        back.Font = {"Wingdings", 3, 7, true, true};
        FromKrtText(back, view);
        EXPECT_EQ(back.x, text.x) << c.name;
        EXPECT_EQ(back.y, text.y) << c.name;
        EXPECT_EQ(back.Text, text.Text) << c.name;
        EXPECT_EQ(int(back.Alignment), int(c.alignment)) << c.name;
        // Compared with the tenths, not with the angle put in, because the control's whole number
        // loses the rest: -12.34 degrees becomes -123 and comes back as -12.3.
        EXPECT_NEAR(back.Angle, double(c.tenths) / 1800 * std::numbers::pi, 1e-12) << c.name;
        EXPECT_EQ(back.Font.Name, c.font.Name) << c.name;
        EXPECT_EQ(back.Font.Size, c.font.Size) << c.name;
        EXPECT_EQ(back.Font.Color, c.font.Color) << c.name;
        if (!IsFake()) { // the fake control keeps a text's face and size only
            EXPECT_EQ(back.Font.Bold, c.font.Bold) << c.name;
            EXPECT_EQ(back.Font.Italic, c.font.Italic) << c.name;
        }
        EXPECT_FALSE(back.IsIdentifier) << c.name;
    }
}

TEST_P(Exchange, AnAngleThatIsNoNumberMakesNoText)
{
    TText text;
    text.Text = "x";
    const int32_t before = map->Control().MapObjects().Count();
    // The last value is finite but still has no place in the control: 1e12 radians is about 5.7e14
    // tenths of a degree, far beyond an int32_t. The conversion has to throw before it narrows.
    for (double angle : {std::nan(""), double(INFINITY), 1e12}) {
        text.Angle = angle;
        EXPECT_THROW(ToKrtText(text), EGeometryOverflow) << angle;
    }
    EXPECT_EQ(map->Control().MapObjects().Count(), before) << "nothing was added";
}

// A text whose font cannot be read: every other member answers.
class BrokenFontText : public DispatchObject {
public:
    BrokenFontText() : DispatchObject(Table()) {}
    static std::shared_ptr<const MemberTable> Table()
    {
        // Makes a property that answers a fixed number. v is captured by value because the getter
        // stays in the table after this function has returned.
        auto longValue = [](const char *name, int32_t v) {
            return MemberInfo{.name = name,
                              .kind = MemberKind::Property,
                              .type = VT_I4,
                              .get = [v](DispatchObject &, MemberCall &c) { c.SetLong(v); }};
        };
        static const auto table = std::make_shared<const MemberTable>(
            ClassInfo{.className = "BrokenFontText",
                      .interfaceName = "IKrtText",
                      .members = {
                          {.name = "Position",
                           .kind = MemberKind::Property,
                           .type = VT_DISPATCH,
                           .get =
                               [](DispatchObject &, MemberCall &c) {
                                   // p drops its own reference when the getter returns. Without
                                   // the extra one taken next, the caller would receive a pointer
                                   // to a point already destroyed.
                                   const IKrtPoint p = ToKrtPoint({11, 22});
                                   p.get()->AddRef(); // the reference the call hands over
                                   c.SetDispatch(p.get());
                               }},
                          {.name = "Font",
                           .kind = MemberKind::Property,
                           .type = VT_DISPATCH,
                           .get = [](DispatchObject &, MemberCall &) -> void {
                               // A failing call, not a null font: the reader has to survive the
                               // error and still deliver the other members.
                               throw AutomationException(1008, "no font");
                           }},
                          {.name = "Text",
                           .kind = MemberKind::Property,
                           .type = VT_BSTR,
                           .get = [](DispatchObject &, MemberCall &c) { c.SetString("read"); }},
                          {.name = "IsDerivedFromID",
                           .kind = MemberKind::Property,
                           .type = VT_BOOL,
                           .get = [](DispatchObject &, MemberCall &c) { c.SetBool(true); }},
                          longValue("HorizontalAlignment", 2),
                          longValue("VerticalAlignment", 3),
                          longValue("Escapement", 450),
                          longValue("Color", 99),
                      }});
        return table;
    }
};

TEST_P(Exchange, AFontThatCannotBeReadLeavesTheFont)
{
    TText text;
    const TTextFont before{"Verdana", 14, 0x336699, true, false};
    text.Font = before;
    const IKrtText broken(ComPtr<IDispatch>::Adopt(new BrokenFontText));
    FromKrtText(text, broken);
    EXPECT_EQ(text.x, 11);
    EXPECT_EQ(text.y, 22);
    EXPECT_EQ(text.Text, "read");
    // Vertical 3 goes into the high four bits and horizontal 2 into the low four. The escapement
    // of 450 tenths is 45 degrees, hence pi / 4 below.
    EXPECT_EQ(int(text.Alignment), 0x32);
    EXPECT_NEAR(text.Angle, std::numbers::pi / 4, 1e-12);
    EXPECT_TRUE(text.IsIdentifier);
    EXPECT_EQ(text.Font.Name, before.Name);
    EXPECT_EQ(text.Font.Size, before.Size);
    // The text reports colour 99 through a call that works, yet it must not be mixed into the old
    // font.
    EXPECT_EQ(text.Font.Color, before.Color) << "the colour belongs to the font and stays with it";
    EXPECT_EQ(text.Font.Bold, before.Bold);
}

TEST_P(Exchange, RectanglesOverlapWhenEdgesTouchAndContainOnlyWhollyInside)
{
    const TBounds box({0, 0}, {100, 50});
    struct Case {
        int32_t left, top, right, bottom;
        bool overlaps, contained;
    };
    // Borders belong to the box. A rectangle that starts at 100, 50 shares just the corner and
    // overlaps; one that starts at 101 is a unit too far; the box itself counts as contained.
    const Case cases[] = {
        {10, 10, 20, 20, true, true},    {0, 0, 100, 50, true, true},      {100, 50, 120, 60, true, false},
        {101, 0, 120, 10, false, false}, {-20, -20, -1, 60, false, false}, {-10, 10, 10, 20, true, false},
        {20, -30, 30, 0, true, false},
    };
    for (const Case &c : cases) {
        const IKrtRect r = IKrtRect::New();
        r.Putleft(c.left);
        r.Puttop(c.top);
        r.Putright(c.right);
        r.Putbottom(c.bottom);
        EXPECT_EQ(OverlapsKrtRect(box, r), c.overlaps) << c.left << "," << c.top;
        EXPECT_EQ(ContainsKrtRect(box, r), c.contained) << c.left << "," << c.top;
        const TBounds b = FromKrtRect(r);
        EXPECT_EQ(b.Min, TPoint(c.left, c.top));
        EXPECT_EQ(b.Max, TPoint(c.right, c.bottom));
    }
}

// The margins are lengths on paper: they leave out their share of the page
// in whatever unit the map is kept (on a map in angles the scale read as
// centimetres would take the whole page and more).
TEST_P(Exchange, PrintAreaLeavesOutTheMarginsScaledToMapUnits)
{
    struct Case {
        const char *what;
        int32_t unit;
    };
    const Case cases[] = {{"centimetres", kUnitCentimetre},
                          {"millimetres", 2},
                          {"hundredths of a second of arc", 6},
                          {"thousandths of a second of arc", 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        const IKrtPage page = map->GetPage();
        page.PutOriginX(10000);
        page.PutOriginY(-5000);
        page.PutMarginLeft(10);
        page.PutMarginRight(20);
        page.PutMarginTop(30);
        page.PutMarginBottom(40);
        map->SetPage(page);
        // The expectations use this second read, so they hold for what the control stored even if
        // it adjusted a value.
        const IKrtPage set = map->GetPage();
        // Held in 64 bits so that adding origin, size and margins does not overflow before the
        // result is narrowed.
        const int64_t x = set.OriginX(), y = set.OriginY(), w = set.Width(), h = set.Height();
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        const IKrtPaper paper = set.Paper();
        ASSERT_TRUE(paper);
        // The paper side that runs along the page's width: SizeX upright, SizeY when the page is
        // turned.
        const double across = set.IsPortrait() ? paper.SizeX() : paper.SizeY();
        ASSERT_GT(across, 0);
        // Map units per unit of paper. In centimetres at a scale of 1000, g is 10, so the left
        // margin of 10 takes 100 map units and the inner area starts at 10100.
        const double g = double(w) / across;
        if (c.unit == kUnitCentimetre)
            EXPECT_NEAR(g, set.Scale() / 100, set.Scale() / 100 * 1e-3) << "the scale read as centimetres";
        const TClipBox whole = map->PrintArea(false);
        EXPECT_EQ(whole.Min, TPoint(int32_t(x), int32_t(y)));
        EXPECT_EQ(whole.Max, TPoint(int32_t(x + w), int32_t(y + h)));
        const TClipBox inner = map->PrintArea(true);
        // nearbyint rounds halves to even in the default mode; the comparison is exact, so
        // PrintArea has to round the same way.
        auto scaled = [g](int32_t margin) { return int64_t(std::nearbyint(margin * g)); };
        // The origin is the lower left corner, so the bottom margin raises Min and the top margin
        // lowers Max.
        EXPECT_EQ(inner.Min,
                  TPoint(int32_t(x + scaled(set.MarginLeft())), int32_t(y + scaled(set.MarginBottom()))));
        EXPECT_EQ(inner.Max, TPoint(int32_t(x + w - scaled(set.MarginRight())),
                                    int32_t(y + h - scaled(set.MarginTop()))));
        EXPECT_LT(inner.Min.x, inner.Max.x);
        EXPECT_LT(inner.Min.y, inner.Max.y);
        const TPoint centre = map->PrintableCentre();
        // Worked out in double, where two int32_t values add without overflow; the tolerance of 1
        // leaves room for rounding to a whole point.
        EXPECT_NEAR(centre.x, (double(inner.Min.x) + inner.Max.x) / 2, 1);
        EXPECT_NEAR(centre.y, (double(inner.Min.y) + inner.Max.y) / 2, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, Exchange, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
