// A map window for the legend tests, with a page and a screen view of known
// scales: paper 210 mm over a page 210 000 m wide (page zoom 1 : 1 000 000),
// the view showing map (0, 0)-(100 000, 75 000) in 400 x 300 pixels, one
// pixel 250 map units (metres). Ten points are 3527 map units, 14 pixels; a
// pie radius of 0.5 cm is 5000 map units, 20 pixels.
#pragma once

// First: the class table's headers use names that Qt's headers define as
// macros.
#include "tests/engine/presentation/presentation_window_fixture.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_sets.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/page.h"
#include "tests/engine/presentation/legend/legend_kinds.h"
#include "platform/dc.h"
#include "platform/global_memory.h"

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

class LegendTest : public PresentationWindowTest {
protected:
    static constexpr int W = 400, H = 300;

    void SetUp() override
    {
        MapLibraryStartup(); // the marker bitmaps of the selection marks
        PresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        attach();
        if (HasFatalFailure())
            return;
        kernel = rec.kernel;
        void *p = GlobalLock(rec.pageSetup);
        ASSERT_NE(p, nullptr);
        const int32_t paper = 2100;
        std::memcpy(static_cast<char *>(p) + 64, &paper, sizeof paper);
        GlobalUnlock(rec.pageSetup);
        const MAP_COORDPT origin{0, 0}, extension{210000, 297000};
        ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &extension), 1);
        PresentationManager *v = rec.displayView;
        PM_OnWndSize(v, window, 0, nullptr);
        v->projection.transformedUnit = 4; // metres
        v->worldRect = {0, 0, 100000, 75000};
        v->displayRect = {0, 0, W, H};
        v->scale = 1.0 / 250;
        v->inverseScale = 250;
    }

    // A legend made for the presentation with its top-left corner at the
    // window pixel (x, y); fonts of the given sizes in points, "Liberation
    // Sans" (the item font of a pie comes from its block).
    OBJHANDLE legendFor(OBJHANDLE presentation, int x, int y, int titlePoints = 10, int itemPoints = 8,
                        uint16_t options = LEGEND_INCLUDE)
    {
        const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
        EXPECT_NE(l, 0u);
        DefaultLegend(window, l, presentation, mapAt(x, y));
        LegendRecord r = record(l);
        setFont(r.titleFont, titlePoints);
        if (r.kind != PRES_PIE)
            setFont(r.itemFont, itemPoints);
        r.titleColour = RGB(0, 0, 0);
        r.options = options;
        EXPECT_TRUE(LegendWrite(kernel, l, r));
        LegendBR(window, l);
        return l;
    }
    static void setFont(LOGFONTA &f, int points)
    {
        f = LOGFONTA{};
        f.lfHeight = points;
        f.lfWeight = FW_NORMAL;
        std::strcpy(f.lfFaceName, "Liberation Sans");
    }
    LegendRecord record(OBJHANDLE l)
    {
        LegendRecord r{};
        EXPECT_TRUE(LegendRead(kernel, l, &r));
        return r;
    }
    void setOptions(OBJHANDLE l, uint16_t options)
    {
        LegendRecord r = record(l);
        r.options = options;
        ASSERT_TRUE(LegendWrite(kernel, l, r));
        LegendBR(window, l);
    }
    RECT windowRect(OBJHANDLE l)
    {
        RECT r{};
        EXPECT_TRUE(LegendWindowRect(window, record(l), &r));
        return r;
    }
    MAP_COORDPT mapAt(int x, int y) const
    {
        const POINT p{x, y};
        MAP_COORDPT m{};
        PM_WindowToMap(rec.displayView, &p, &m, 1);
        return m;
    }

    OBJHANDLE ranges(const std::vector<RangeInterval> &intervals, uint16_t decimals = 1)
    {
        const OBJHANDLE d = CreatePresDescr(kernel, PRES_RANGES, "Classes");
        RangeHeader h{};
        h.decimals = decimals;
        EXPECT_TRUE(RangeBlockWrite(kernel, d, h, intervals));
        return d;
    }
    OBJHANDLE grid(const std::vector<RangeInterval> &intervals, uint16_t decimals = 1)
    {
        return MakeGrid(kernel, intervals, decimals);
    }
    // The legend drawn alone on white.
    QImage draw(OBJHANDLE l, uint16_t flags = 0)
    {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        const HDC dc = CreateImageDC(&image);
        EXPECT_EQ(LegendDisplay(window, dc, l, flags, 0), 1);
        DeleteDC(dc);
        return image;
    }
    static int count(const QImage &image, QRgb colour, const QRect &area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.valid(x, y) && image.pixel(x, y) == colour;
        return n;
    }
    static QRgb rgbOf(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
    static RangeInterval interval(double lower, double upper, COLORREF colour, const char *text = "",
                                  int32_t hatch = kHatchSolid)
    {
        return LegendTestInterval(lower, upper, colour, text, hatch);
    }

    OBJectKernel *kernel = nullptr;
};
