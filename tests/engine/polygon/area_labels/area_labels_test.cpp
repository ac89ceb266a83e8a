#include "engine/polygon/area_labels/area_labels.h"

// Before any Qt header: the kernel's records have a field that Qt's
// keywords would take.
#include "tests/engine/editing/editing_fixture.h"

#include "engine/editing/window_level/window_children.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/bitblt.h"
#include "platform/child_window.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/surface_widget.h"
#include "platform/system_colors.h"
#include "platform/window_dc.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Every pixel of the rectangle has the colour.
bool Filled(const QImage &image, const RECT &r, QRgb colour)
{
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

} // namespace

TEST(AreaLabel, ShowsItsTextOverTheMapAndPutsThePixelsBackWhenItGoes)
{
    SurfaceWidget map(nullptr);
    map.resize(300, 200);
    map.show();
    const HWND window = map.handle();
    // A map surface painted all green.
    const HDC dc = GetDC(window);
    ASSERT_NE(dc, 0u);
    const HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    const HGDIOBJ old = SelectObject(dc, green);
    BitBlt(dc, 0, 0, 300, 200, 0, 0, 0, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(green);
    ReleaseDC(window, dc);

    const HWND label = AreaLabelCreate(window, 150, 100, "1234.50 m2");
    ASSERT_NE(label, 0u);
    RECT r{};
    ASSERT_TRUE(GetChildWindowRect(label, &r));
    EXPECT_NEAR((r.left + r.right) / 2.0, 150, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 100, 1);
    EXPECT_GT(r.right - r.left, r.bottom - r.top);
    QPointer<QLabel> shown = ChildWindowLabel(label);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), QString("1234.50 m2"));
    // The text stands on the tooltip background where the label is.
    const QImage with = GetWindowSurface(window);
    EXPECT_FALSE(Filled(with, r, qRgb(0, 160, 0)));
    EXPECT_EQ(with.pixel(int(r.left), int(r.top)), ToQRgb(GetSysColor(COLOR_INFOBK)));

    // Same length, inside: the same label with the new text.
    HWND updated = label;
    AreaLabelUpdate(&updated, 150, 100, "1234.75 m2");
    EXPECT_EQ(updated, label);
    EXPECT_EQ(GetChildWindowText(label), "1234.75 m2");
    // Another length: a new label; the old one is gone with its pixels.
    AreaLabelUpdate(&updated, 150, 100, "98.1 m2");
    EXPECT_NE(updated, label);
    EXPECT_FALSE(IsWindow(label));
    EXPECT_TRUE(shown.isNull());
    AreaLabelUpdate(&updated, 40, 30, "98.2 m2"); // outside: moved
    RECT moved{};
    ASSERT_TRUE(GetChildWindowRect(updated, &moved));
    EXPECT_NEAR((moved.left + moved.right) / 2.0, 40, 1);

    DestroyWindow(updated);
    EXPECT_TRUE(Filled(GetWindowSurface(window), RECT{0, 0, 300, 200}, qRgb(0, 160, 0)));
    HWND gone = updated;
    AreaLabelUpdate(&gone, 1, 1, "x"); // not a window: nothing happens
    EXPECT_EQ(gone, updated);
}

namespace {

// Fills the rectangle of the window's surface with the colour.
void FillSurface(HWND window, const RECT &r, COLORREF colour)
{
    const HDC dc = GetDC(window);
    ASSERT_NE(dc, 0u);
    const HBRUSH brush = CreateSolidBrush(colour);
    const HGDIOBJ old = SelectObject(dc, brush);
    BitBlt(dc, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top), 0, 0, 0, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// Inverts a row of the window's surface, as a rubber line drawn by
// inverting does.
void InvertRow(HWND window, int y)
{
    const HDC dc = GetDC(window);
    ASSERT_NE(dc, 0u);
    BitBlt(dc, 0, y, 300, 1, 0, 0, 0, DSTINVERT);
    ReleaseDC(window, dc);
}

} // namespace

// What the map draws under a label while the label stands is what the map
// shows when the label goes: the map drawn anew (a move's step), the text
// then painted again over it, a line inverted across the label (a drag's
// step).
TEST(AreaLabel, LeavesWhatTheMapDrewUnderItWhenItGoes)
{
    constexpr QRgb kGreen = qRgb(0, 160, 0), kBlue = qRgb(0, 0, 200);
    constexpr QRgb kInvertedGreen = qRgb(255, 95, 255);
    enum class Drawing { Nothing, Anew, AnewThenText, InvertedRow };
    const struct {
        const char *what;
        Drawing drawing;
    } cases[] = {
        {"nothing drawn", Drawing::Nothing},
        {"drawn anew", Drawing::Anew},
        {"drawn anew, the text painted again", Drawing::AnewThenText},
        {"a row inverted", Drawing::InvertedRow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceWidget map(nullptr);
        map.resize(300, 200);
        map.show();
        const HWND window = map.handle();
        FillSurface(window, RECT{0, 0, 300, 200}, RGB(0, 160, 0));
        HWND label = AreaLabelCreate(window, 150, 100, "1234.50 m2");
        ASSERT_NE(label, 0u);
        RECT r{};
        ASSERT_TRUE(GetChildWindowRect(label, &r));
        const int row = int(r.top + r.bottom) / 2;
        switch (c.drawing) {
        case Drawing::Nothing:
            break;
        case Drawing::Anew:
            FillSurface(window, RECT{0, 0, 300, 200}, RGB(0, 0, 200));
            break;
        case Drawing::AnewThenText:
            FillSurface(window, RECT{0, 0, 300, 200}, RGB(0, 0, 200));
            AreaLabelUpdate(&label, 150, 100, "1234.75 m2");
            ASSERT_EQ(GetChildWindowText(label), "1234.75 m2") << "painted again in its place";
            break;
        case Drawing::InvertedRow:
            InvertRow(window, row);
            break;
        }
        DestroyWindow(label);
        const QImage after = GetWindowSurface(window);
        const bool anew = c.drawing == Drawing::Anew || c.drawing == Drawing::AnewThenText;
        const QRgb ground = anew ? kBlue : kGreen;
        if (c.drawing == Drawing::InvertedRow) {
            EXPECT_TRUE(Filled(after, RECT{0, row, 300, row + 1}, kInvertedGreen));
            EXPECT_TRUE(Filled(after, RECT{0, 0, 300, row}, ground));
            EXPECT_TRUE(Filled(after, RECT{0, row + 1, 300, 200}, ground));
        } else {
            EXPECT_TRUE(Filled(after, RECT{0, 0, 300, 200}, ground));
        }
    }
}

namespace {

class PartsOfAreaTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        showWorld({-100, -100, 1100, 1100});
    }
    void switchOn(uint32_t value = 1)
    {
        ASSERT_EQ(
            rec.settingsKey->SetValue("Settings", "Calculate Parts of Dividing Polygon Area", &value, 0), 1);
    }
    // The label's centre on the map.
    MAP_COORDPT centre(HWND label)
    {
        RECT r{};
        EXPECT_TRUE(GetChildWindowRect(label, &r));
        const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        MAP_COORDPT m{};
        PM_WindowToMap(rec.displayView, &p, &m, 1);
        return m;
    }
    double number(HWND label) { return std::atof(GetChildWindowText(label).c_str()); }
    std::array<HWND, 3> labels{};
};

} // namespace

TEST_F(PartsOfAreaTest, LabelsStandInsideTheLargestPartsAndStayWhileTheyFit)
{
    polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    OBJHANDLE line = polyline({{300, -50}, {300, 1050}});
    // Off: nothing is shown.
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 0);
    EXPECT_EQ(labels, (std::array<HWND, 3>{}));

    switchOn();
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    ASSERT_NE(labels[0], 0u);
    ASSERT_NE(labels[1], 0u);
    EXPECT_EQ(labels[2], 0u);
    EXPECT_GT(centre(labels[0]).x, 300); // the larger part is on the right
    EXPECT_LT(centre(labels[1]).x, 300);
    EXPECT_NEAR(number(labels[0]) / number(labels[1]), 7.0 / 3.0, 0.01);
    const double whole = number(labels[0]) + number(labels[1]);
    EXPECT_EQ(GetChildWindowText(labels[0]).front() == ' ', false);

    // The line's end moves a little: the labels keep their place, the texts
    // follow.
    const std::array<HWND, 3> before = labels;
    const std::string text = GetChildWindowText(labels[0]);
    ASSERT_EQ(
        PointSetReplacePoints(kernel(), &line, std::vector<MAP_COORDPT>{{300, -50}, {320, 1050}}.data(), 2),
        1);
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    EXPECT_EQ(labels[0], before[0]);
    EXPECT_NE(GetChildWindowText(labels[0]), text);

    // Across into four parts: the three largest get labels; the labels that
    // no longer stand inside their parts are made anew.
    ASSERT_EQ(PointSetReplacePoints(
                  kernel(), &line,
                  std::vector<MAP_COORDPT>{{-50, 100}, {1050, 300}, {-50, 600}, {1050, 900}}.data(), 4),
              1);
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    for (HWND label : labels)
        ASSERT_NE(label, 0u);
    EXPECT_GE(number(labels[0]), number(labels[1]));
    EXPECT_GE(number(labels[1]), number(labels[2]));
    // The parts are 3, 2.5, 2.5 and 2 tenths of the square: the smallest
    // goes without a label.
    const double shares[] = {0.3, 0.25, 0.25};
    for (size_t slot = 0; slot < 3; ++slot)
        EXPECT_NEAR(number(labels[slot]) / whole, shares[slot], 0.005) << "slot " << slot;

    // A line that enters and stops: the polygon is one part.
    ASSERT_EQ(
        PointSetReplacePoints(kernel(), &line, std::vector<MAP_COORDPT>{{-50, 500}, {500, 500}}.data(), 2),
        1);
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    EXPECT_NE(labels[0], 0u);
    EXPECT_EQ(labels[1], 0u);
    EXPECT_EQ(labels[2], 0u);

    // The setting off again leaves them; no line or a line that divides
    // nothing removes them.
    switchOn(0);
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 0);
    EXPECT_TRUE(IsWindow(labels[0]));
    switchOn();
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, polyline({{2000, 2000}, {2100, 2100}}), labels.data()), 0);
    EXPECT_EQ(labels, (std::array<HWND, 3>{}));
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, 0, labels.data()), 0);
    EXPECT_EQ(labels, (std::array<HWND, 3>{}));
    // A polygon as the line, no window: refused.
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, polygon({{0, 0}, {5, 0}, {5, 5}}), labels.data()), 0);
    EXPECT_EQ(CalculatePartsOfPolygonArea(0, line, labels.data()), 0);
}

// A polygon the line only enters weighs a tenth of its area: a smaller
// polygon that the line divides wins over it and gets the labels.
TEST_F(PartsOfAreaTest, APolygonTheLineOnlyEntersWeighsATenth)
{
    switchOn();
    polygon({{0, 0}, {500, 0}, {500, 500}, {0, 500}});         // 250000, a tenth 25000
    polygon({{600, 100}, {800, 100}, {800, 300}, {600, 300}}); // 40000, divided
    const OBJHANDLE line = polyline({{250, 200}, {900, 200}});
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    ASSERT_NE(labels[0], 0u);
    ASSERT_NE(labels[1], 0u);
    EXPECT_EQ(labels[2], 0u);
    EXPECT_DOUBLE_EQ(number(labels[0]), number(labels[1]));
    for (HWND label : {labels[0], labels[1]}) {
        EXPECT_GT(centre(label).x, 600);
        EXPECT_LT(centre(label).x, 800);
    }
}

// Measuring cuts the polygon into pieces that go again: the map, its undo
// history and its modified mark stay as they were.
TEST_F(PartsOfAreaTest, MeasuringLeavesTheMapAsItWas)
{
    switchOn();
    polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const OBJHANDLE line = polyline({{300, -50}, {300, 1050}});
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    const int position = Undo_GetPositionCurStep(kernel());
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    const OBJHANDLE layer = GetOBJectLayer(kernel(), line);
    int32_t before = 0, after = 0;
    CHILDREN_Get(window, layer, &before, nullptr, 0, 1);
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    ASSERT_NE(labels[0], 0u);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    CHILDREN_Get(window, layer, &after, nullptr, 0, 1);
    EXPECT_EQ(after, before);
}

// Zoomed in on a corner of a huge polygon, the parts' corners lie so far
// off the window that their window positions stand at the ends of the
// 32-bit range: a label placed about such a point keeps a rectangle of the
// text's size on the window's side of it, and the labels are measured and
// placed again without a wrapped rectangle.
TEST_F(PartsOfAreaTest, PartsFarOffTheWindowGetLabelsOfTheTextsSize)
{
    switchOn();
    showWorld({0, 0, 10, 10});
    polygon({{-2000000000, -2000000000},
             {2000000000, -2000000000},
             {2000000000, 2000000000},
             {-2000000000, 2000000000}});
    const OBJHANDLE line = polyline({{-2100000000, 5}, {2100000000, 5}});
    ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    for (int k = 0; k < 2; ++k) {
        for (HWND label : {labels[0], labels[1]}) {
            ASSERT_NE(label, 0u);
            RECT r{};
            ASSERT_TRUE(GetChildWindowRect(label, &r));
            EXPECT_GT(int64_t(r.right) - r.left, 0) << r.left << ".." << r.right;
            EXPECT_LT(int64_t(r.right) - r.left, 1000) << r.left << ".." << r.right;
            EXPECT_GT(int64_t(r.bottom) - r.top, 0) << r.top << ".." << r.bottom;
            EXPECT_LT(int64_t(r.bottom) - r.top, 1000) << r.top << ".." << r.bottom;
        }
        // Again: the labels are tested for their places and kept or made anew.
        ASSERT_EQ(CalculatePartsOfPolygonArea(window, line, labels.data()), 1);
    }
    EXPECT_EQ(CalculatePartsOfPolygonArea(window, 0, labels.data()), 0);
}

// A part's label goes to the centroid of its corners that the view shows.
// Filtered so, the corners of a simple part can run across each other (a
// bow tie whose halves almost cancel): the centroid formula then points
// far outside them, past the 32-bit range, and the label goes to the first
// corner instead, as when too few corners show.
TEST_F(PartsOfAreaTest, TheLabelOfAPartWhoseShownCornersCrossStaysOnThem)
{
    POINT at{};
    const OBJHANDLE square = polygon({{100, 100}, {500, 100}, {500, 500}, {100, 500}});
    ASSERT_TRUE(PolygonVisibleCentroid(window, square, &at));
    MAP_COORDPT m{};
    PM_WindowToMap(rec.displayView, &at, &m, 1);
    EXPECT_NEAR(m.x, 300, 2);
    EXPECT_NEAR(m.y, 300, 2);

    showWorld({0, 0, 1200000000, 1200000000});
    const MAP_COORDPT k0{100000000, 100000000};
    const OBJHANDLE bowTie = polygon({k0,
                                      {100000000, -2000000000},
                                      {2000000000, -2000000000},
                                      {2000000000, 900000000},
                                      {900000000, 900000000},
                                      {900000000, 100000000},
                                      {100000000, 900000001}});
    ASSERT_TRUE(PolygonVisibleCentroid(window, bowTie, &at));
    POINT first{};
    ASSERT_EQ(PM_MapToWindow(rec.displayView, &k0, &first, 1), 1);
    EXPECT_EQ(at.x, first.x);
    EXPECT_EQ(at.y, first.y);
}
