// A map window with a page and a screen view of known scales, for the text
// object tests:
// - paper 210 mm wide, page 210000 map units wide, metres: page zoom factor
//   Z = 2100 / (10000 * 210000) = 1e-6 (1 : 1 000 000);
// - the screen view shows map (0, 0)-(40000, 30000) in 400 x 300 pixels: one
//   pixel is 100 map units.
// TextTestOn<Window> makes its window with the fixture Window and lets a
// subclass attach it with a page (attachWithPage). TextTest's window is the
// view floor's (view_window_fixture.h): the page is the test's own, given to
// the view through its window services, and the page set-up block holds the
// paper width alone.
#pragma once

// First: the class table's headers use names that Qt's headers define as
// macros.
#include "tests/engine/view/view_window_fixture.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/window_dc.h"
#include "tests/support/coord_rect_ops.h"

#include <cstring>

template <class Window>
class TextTestOn : public Window {
protected:
    static constexpr int32_t kPageWidth = 210000;
    using Window::rec;
    using Window::window;

    // Binds the record to the window and gives it a page and a page set-up
    // block.
    virtual void attachWithPage() = 0;

    void SetUp() override
    {
        MapLibraryStartup(); // the marker bitmaps of the selection marks
        Window::SetUp();
        if (this->HasFatalFailure())
            return;
        attachWithPage();
        if (this->HasFatalFailure())
            return;
        kernel = rec.kernel;
        setPaperWidth(2100);
        setPageWidth(kPageWidth);
        PresentationManager *v = rec.displayView;
        PM_OnWndSize(v, window, 0, nullptr); // sizes the vertex bitmap
        v->projection.transformedUnit = 4;   // metres
        v->worldRect = {0, 0, 40000, 30000};
        v->displayRect = {0, 0, 400, 300};
        v->scale = 0.01;
        v->inverseScale = 100;
    }

    void setPaperWidth(int32_t width)
    {
        void *p = GlobalLock(rec.pageSetup);
        ASSERT_NE(p, nullptr);
        std::memcpy(static_cast<char *>(p) + 64, &width, sizeof width);
        GlobalUnlock(rec.pageSetup);
    }

    void setPageWidth(int32_t width)
    {
        const MAP_COORDPT origin{0, 0}, extension{width, width / 210 * 297};
        ASSERT_TRUE(PM_PageSetOrgExt(window, &origin, &extension));
    }

    // A text made through the window-level creation (face "Arial", own
    // colour red on a transparent background unless told otherwise).
    OBJHANDLE makeText(const char *s, MAP_COORDPT anchor, int size, uint16_t flags, int rotation = 0,
                       int colourMode = 1, COLORREF own = RGB(255, 0, 0))
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_text_CreateEx(window, &h, s, &anchor, "Arial", size, 0, own, rotation, 0, flags, 0, 0,
                                    colourMode),
                  1);
        EXPECT_NE(h, 0u);
        return h;
    }

    TextObjectData data(OBJHANDLE h)
    {
        const char *p = TextObjectLock(kernel, h);
        EXPECT_NE(p, nullptr);
        return p ? TextRecordLoad(p) : TextObjectData{};
    }

    void store(OBJHANDLE h, const TextObjectData &d) { TextRecordStore(TextObjectLock(kernel, h), d); }

    // The extent of one line in the measuring font (64 pixels, "Arial").
    SIZE measure(const char *s)
    {
        LOGFONTA lf{};
        lf.lfHeight = 64;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Arial");
        const HDC dc = CreateCompatibleDC(0);
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, s, int(std::strlen(s)), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        return size;
    }

    OBJectKernel *kernel = nullptr;
};

class TextTest : public TextTestOn<ViewWindowTest> {
protected:
    void attachWithPage() override
    {
        attach();
        rec.pageSetup = GlobalAlloc(GHND, MAPDOC_PAGESETUP_SIZE);
        ASSERT_NE(rec.pageSetup, HGLOBAL(0));
        usePage({0, 0}, {0, 0});
    }
};
