// A golden image of a ranges presentation: a solid, a hatched and an
// unfilled polygon (its value in no interval), a polyline and a text in
// their class colours, drawn by the map window's painter. Besides the
// committed "golden_ranges.png", the classes' own pixels are checked.
//
// To rewrite the golden image after an intended change of the drawing, run
// the test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNG before committing it.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/dc.h"
#include "test_paths.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/view/unit_view.h"
#include "tests/engine/editing/whole_window_paint.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/golden_image.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int W = 160, H = 120;
constexpr COLORREF kRed = RGB(220, 0, 0), kBlue = RGB(0, 0, 200), kGreen = RGB(0, 160, 0);

QRgb rgbOf(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

class RangesGolden : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        MapLibraryStartup();
        AttachedPresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUnitView(rec, window, W, H);
    }
    OBJHANDLE withId(OBJHANDLE h, const char *id)
    {
        EXPECT_EQ(map_object_id_Set(window, h, id, "", 0, 0, 0), 1);
        return h;
    }
    OBJHANDLE square(int x, int y, const char *id)
    {
        MAP_COORDPT pts[4] = {{x, y}, {x + 40, y}, {x + 40, y + 40}, {x, y + 40}};
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polygon_Create(window, &h, pts, 4, 0), 1);
        return withId(h, id);
    }
    // The window pixel of a map point.
    QPoint at(int x, int y) const
    {
        MAP_COORDPT p{x, y};
        POINT w{};
        PM_MapToWindow(rec.displayView, &p, &w, 1);
        return QPoint(w.x, w.y);
    }
    // A ranges presentation of the values pasted on the clipboard, in the
    // classes given up to `to`.
    OBJHANDLE clipboardRanges(const char *name, int to, const std::vector<RangeInterval> &classes)
    {
        const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_RANGES, name);
        FillPresCol(rec.kernel, CreatePresCol(rec.kernel, d), 1, "value", 0, LINK_CLIPBOARD, "Clipboard", 0);
        RangeHeader h{};
        h.to = to;
        EXPECT_TRUE(RangeBlockWrite(rec.kernel, d, h, classes));
        return d;
    }
    TempAttributeDir attr;
};

TEST_F(RangesGolden, ClassesDrawInTheirColours)
{
    square(10, 60, "SOLID");
    square(60, 60, "HATCH");
    square(110, 60, "NONE");
    MAP_COORDPT line[2] = {{10, 30}, {150, 30}};
    OBJHANDLE l = 0;
    ASSERT_EQ(map_polyline_Create(window, &l, line, 2, 0), 1);
    withId(l, "LINE");
    OBJHANDLE t = 0;
    const MAP_COORDPT origin{20, 20};
    map_text_CreateEx(window, &t, "Ranges", &origin, "Liberation Sans", 10, 0, RGB(0, 0, 0), 0, 0,
                      TEXT_LOCK_SCREEN, 0, 0, 0);
    ASSERT_NE(t, 0u);
    withId(t, "TEXT");

    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("SOLID\t1\r\nHATCH\t15\r\nNONE\t99\r\nLINE\t25\r\nTEXT\t25\r\n"));
    const OBJHANDLE d = clipboardRanges(
        "classes", 30,
        {{0, 10, kRed, kHatchSolid, {}, 0}, {10, 20, kBlue, 4, {}, 0}, {20, 30, kGreen, kHatchSolid, {}, 0}});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(MakePresentation(window, d), 5);

    const QImage image = PaintWholeWindow(rec, W, H);

    // The classes' own pixels.
    EXPECT_EQ(image.pixel(at(30, 80)), rgbOf(kRed)) << "solid class";
    EXPECT_EQ(image.pixel(at(130, 80)), 0xFFFFFFFFu) << "a value in no interval leaves the polygon unfilled";
    EXPECT_EQ(image.pixel(at(80, 30)), rgbOf(kGreen)) << "the polyline in its class colour";
    int blue = 0, white = 0;
    for (int y = 62; y < 98; ++y)
        for (int x = 62; x < 98; ++x) {
            const QRgb p = image.pixel(at(x, y));
            blue += p == rgbOf(kBlue);
            white += p == 0xFFFFFFFFu;
        }
    EXPECT_GT(blue, 50) << "hatched class: lines in its colour";
    EXPECT_GT(white, 50) << "hatched class: gaps between them";
    int green = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            green += image.pixel(x, y) == rgbOf(kGreen);
    EXPECT_GT(green, 141 + 10) << "the text's ink in its class colour, besides the line's";

    // Outside the text's band the drawing matches exactly; fonts may differ
    // between machines.
    const int textY = at(0, 20).y();
    ExpectGoldenImage(image, std::string(MAP_TEST_DATA_DIR) + "/display/golden_ranges.png",
                      {QRect(QPoint(0, textY - 3), QPoint(99, textY + 23))});
}

// The painters ask for every polygon whether "Pres_Layer" is there and
// shown; a pass keeps the answer, and the next pass must see the layer
// hidden, shown, renamed or named again in between. A value on the bound
// between two classes takes the lower one in every pass.
TEST_F(RangesGolden, ClassesFollowTheLayerFromPassToPass)
{
    square(10, 60, "LOW");
    square(60, 60, "BOUND");
    square(110, 60, "HIGH");
    const QPoint centres[3] = {at(30, 80), at(80, 80), at(130, 80)};
    // The polygons as drawn without the presentation.
    const QImage bare = PaintWholeWindow(rec, W, H);
    QRgb plain[3];
    for (int k = 0; k < 3; ++k)
        plain[k] = bare.pixel(centres[k]);
    for (const QRgb p : plain)
        ASSERT_TRUE(p != rgbOf(kRed) && p != rgbOf(kBlue));

    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("LOW\t3\r\nBOUND\t10\r\nHIGH\t15\r\n"));
    const OBJHANDLE d = clipboardRanges(
        "bounds", 20, {{0, 10, kRed, kHatchSolid, {}, 0}, {10, 20, kBlue, kHatchSolid, {}, 0}});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(MakePresentation(window, d), 3);
    const OBJHANDLE layer = FindLayer(rec.kernel, GetRootOBJect(window, CLASS_LAYERS), -1, kPresLayerName);
    ASSERT_NE(layer, 0u);
    const auto change = [&](const char *name, uint8_t visible) {
        Layer l;
        std::memcpy(&l, OBJectLock(rec.kernel, layer), sizeof l);
        std::memset(l.name, 0, sizeof l.name);
        std::strcpy(l.name, name);
        l.visible = visible;
        std::memcpy(OBJectLock(rec.kernel, layer), &l, sizeof l);
    };
    const struct {
        const char *step, *name;
        uint8_t visible;
        bool classes;
    } steps[] = {
        {"as made", kPresLayerName, 1, true},     {"hidden", kPresLayerName, 0, false},
        {"shown", kPresLayerName, 1, true},       {"renamed", "Other", 1, false},
        {"named again", kPresLayerName, 1, true}, {"hidden and renamed", "Other", 0, false},
        {"both again", kPresLayerName, 1, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        change(s.name, s.visible);
        const QImage image = PaintWholeWindow(rec, W, H);
        const QRgb want[3] = {s.classes ? rgbOf(kRed) : plain[0], s.classes ? rgbOf(kRed) : plain[1],
                              s.classes ? rgbOf(kBlue) : plain[2]};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(image.pixel(centres[k]), want[k]) << k;
    }
}

} // namespace
