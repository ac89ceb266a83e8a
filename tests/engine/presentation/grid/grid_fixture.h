// A map window of 160 x 120 pixels at one map unit per pixel with two
// squares, registry settings for inverse distance on 10 x 10 cells without
// blanking, messages caught, and grid descriptors over clipboard samples.
#pragma once

#include "engine/kernel/dialogs/processing_dlg.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/geometry/point_set.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/dc.h"
#include "platform/message_box.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/view/unit_view.h"
#include "tests/engine/editing/whole_window_paint.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QImage>

#include <string>

inline constexpr int W = 160, H = 120;
inline constexpr char kSamples[] = "20\t20\t1\r\n60\t60\t5\r\n100\t20\t2\r\n140\t60\t4\r\n80\t40\t3\r\n";

class GridPresTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        MapLibraryStartup();
        AttachedPresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        rec.undoEnabled = 1;
        SetUnitView(rec, window, W, H);
        m_RegValueSet("Presentations", "Method", "InverseDistance");
        m_RegValueSet("Presentations", "m_dDX", 10.0);
        m_RegValueSet("Presentations", "m_dDY", 10.0);
        m_RegValueSet("Presentations", "minNeighbours", 0);
        m_RegValueSet("Presentations", "Dist_power", 2);
        m_RegValueSet("Presentations", "Show All", 0);
        oldBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r.text);
            return IDOK;
        });
        a = square(10, 10, 60);
        b = square(90, 10, 60);
    }
    void TearDown() override
    {
        SetGridProgressObserver({});
        SetMessageBoxHook(oldBox);
        ClipboardContent::Clear();
        AttachedPresentationWindowTest::TearDown();
    }
    OBJectKernel *kernel() const { return rec.kernel; }
    OBJHANDLE square(int x, int y, int size)
    {
        MAP_COORDPT pts[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polygon_Create(window, &h, pts, 4, 0), 1);
        return h;
    }
    // A grid descriptor over clipboard columns 0 (x), 1 (y) and 2 (value)
    // with three colour classes.
    OBJHANDLE gridDescr()
    {
        const OBJHANDLE d = CreatePresDescr(kernel(), PRES_GRID, "grid");
        FillPresCol(kernel(), CreatePresCol(kernel(), d), 2, "value", 0, LINK_CLIPBOARD, "Clipboard", 0);
        RangeHeader h{};
        const std::vector<RangeInterval> classes = {{0, 0, kRed, kHatchSolid, {}, 0},
                                                    {0, 0, kGreen, kHatchSolid, {}, 0},
                                                    {0, 0, kBlue, kHatchSolid, {}, 0}};
        EXPECT_TRUE(RangeBlockWrite(kernel(), d, h, classes));
        return d;
    }
    // A grid made by the presentation driver over the samples put on the
    // clipboard (which the caller holds); 0 when that failed.
    OBJHANDLE madeGrid()
    {
        const OBJHANDLE d = ClipboardContent::PutText(kSamples) ? gridDescr() : 0;
        return d && MakePresentation(window, d) == 1 ? d : 0;
    }
    GridTypeBlock block(OBJHANDLE d)
    {
        GridTypeBlock b{};
        EXPECT_TRUE(GridBlockRead(kernel(), d, &b));
        return b;
    }
    // A made grid (as madeGrid) that paints its cells outside the polygons
    // too; 0 when making it failed.
    OBJHANDLE madeGridShowingAll()
    {
        const OBJHANDLE d = madeGrid();
        if (!d)
            return 0;
        GridTypeBlock all = block(d);
        all.showAll = 1;
        return GridBlockWrite(kernel(), d, all) ? d : 0;
    }
    QImage paint() { return PaintWholeWindow(rec, W, H); }
    QPoint at(int x, int y) const
    {
        MAP_COORDPT p{x, y};
        POINT w{};
        PM_MapToWindow(rec.displayView, &p, &w, 1);
        return QPoint(w.x, w.y);
    }
    static QRgb rgbOf(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
    // The class colour of a value under the self-adjusting classes.
    static COLORREF colourOf(double v, double lo, double hi)
    {
        const COLORREF colours[3] = {kRed, kGreen, kBlue};
        const int k = std::min(2, int((v - lo) * 3 / (hi - lo)));
        return colours[k];
    }
    // Waits for the grid's reaction to a changed polygon, which runs once
    // the kernel's message has returned.
    bool waitFor(const std::function<bool()> &done)
    {
        for (int guard = 0; guard < 10000 && !done(); ++guard)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return done();
    }

    static constexpr COLORREF kRed = RGB(220, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 200);
    TempAttributeDir attr;
    MessageBoxHook oldBox;
    std::vector<std::string> messages;
    OBJHANDLE a = 0, b = 0;
};
