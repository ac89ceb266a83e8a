/*
 * Runs the map window record through its life: filled with views, object store, buffers and system
 * handles, then bound to a window, and at the end emptied. Binding needs a filled record, because
 * it reads the settings through the key and hands the root object to the window. The settings read
 * goes into the record, its pick record and the display view, and it can be repeated later with a
 * repaint of the selection. Freeing takes apart what filling and later use put into the same
 * fields.
 */
#include "engine/view/viewrecord/window_record_life.h"

#include "engine/kernel/buffer.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/gui_helpers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/visible_error.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/event.h"
#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/global_memory.h"
#include "platform/leading_number.h"
#include "platform/printers.h"
#include "platform/profile.h"
#include "platform/system_colors.h"
#include "platform/window.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Entry i is the item size for rec->drawBuffers[i], so the order here and the order of the buffers
// must change together.
constexpr uint32_t kDrawBufferItemSizes[5] = {8, 8, 4, 4, 8};

char firstCharOfIntl(const char *key, const char *fallback)
{
    // Room for one character and its terminator: a longer profile value is cut to its first
    // character, and an empty one gives 0.
    char text[2] = {};
    GetProfileStringA("intl", key, fallback, text, sizeof text);
    return text[0];
}

// ---------------------------------------------------------------------------
// Settings

uint32_t dwordSetting(const SettingsRegKey *key, const char *name, uint32_t fallback, bool storeDefault)
{
    uint32_t v = fallback;
    // The default is stored only when the read fails, so a value already present is not
    // overwritten.
    if (!key->GetValue("Settings", name, &v, 0) && storeDefault)
        key->SetValue("Settings", name, &fallback, 0);
    return v;
}

// One of the two screen-size texts: "<number> mm".
int32_t displaySizeSetting(const SettingsRegKey *key, const char *name, int32_t fallback)
{
    std::string text;
    const bool found = SettingsStringGet(key, "Settings", name, nullptr, 0, &text) != 0;
    // Parsed as long long so that the range test comes before the narrowing to int32_t. With
    // fallback 274, "300 mm" stays as it is, "300" gives 300 and is rewritten as "300 mm", and "12
    // mm" is below 30, so 274 is returned and "274 mm" stored.
    const long long number = found ? LeadingNumberHeld<long long>(text) : 0;
    const bool valid = found && number >= 30 && number <= 10000000;
    const int32_t value = valid ? int32_t(number) : fallback;
    // A value out of range, or one without its unit, is written back repaired.
    if (!valid || text.find("mm") == std::string::npos)
        SettingsStringSet(key, "Settings", name, std::to_string(value) + " mm");
    return value;
}

} // namespace

// The record is overwritten without releasing anything, so it must not own resources on entry.
int WndResFill(_WNDRES *rec, const EngineServiceParts &services)
{
    if (!rec)
        return 0;
    *rec = _WNDRES{};
    // Only the address is kept.
    rec->services = &services;
    rec->showSelectedNodes = 1;
    rec->undoEnabled = 1;

    rec->displayView = new PresentationManager{};
    rec->printView = new PresentationManager{};
    PM_Constructor(rec->displayView);
    PM_Constructor(rec->printView);

    rec->kernel = KernelNew(services);
    for (int i = 0; i < 5; ++i) {
        rec->drawBuffers[i] = new Buffer{};
        BufferInit(rec->drawBuffers[i], 0, kDrawBufferItemSizes[i], 10);
    }
    // The root objects live in the store just created, which is why the kernel comes first.
    rec->rootObject = CreateRootOBJects(rec->kernel, 0, nullptr, nullptr, nullptr, nullptr, nullptr);

    rec->decimalChar = firstCharOfIntl("sDecimal", ".");
    rec->thousandChar = firstCharOfIntl("sThousand", " ");

    // The default printer, asked without a dialog; none leaves both blocks 0.
    if (!GetDefaultPrinterBlocks(&rec->devMode, &rec->devNames))
        rec->devMode = rec->devNames = 0;
    rec->statics = new _STATICS{};
    // Manual reset and initially unsignalled: once set, the event stays signalled for every waiter
    // until it is reset explicitly.
    rec->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    rec->windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    rec->settingsKey = new SettingsRegKey{};
    rec->rasterLimit = 8;
    rec->rasterKeep = 3;
    return 1;
}

// A record binds once: a non-null hWnd makes the call return 0 before anything is changed.
int WndResBind(_WNDRES *rec, HWND hwnd)
{
    if (!rec || !hwnd || rec->hWnd || !IsWindow(hwnd))
        return 0;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(rec));
    rec->hWnd = hwnd;
    // A failure here is only reported; the binding goes on without a pick record and still returns
    // 1.
    if (!rec->gui) {
        _GUI *gui = nullptr;
        if (newGUI(hwnd, &gui) && gui) {
            gui->displayOptions = 13;
            gui->noSelectionCursor = 0;
            rec->gui = gui;
        } else {
            HandInternalErrorBox(hwnd,
                                 {"WndRes_AttachToWindow: Internal Error lpGui=NULL", "MAP.DLL", MB_OK});
        }
    }
    // Comes after the pick record is made, since the pick radius and cursor setting are stored
    // there. No refresh is asked for.
    WndRes_InitFromRegistry(rec, 0);
    // The root object keeps the window so that object procedures reach it.
    SetRootOBJect(hwnd, rec->rootObject);
    return 1;
}

int WndRes_InitFromRegistry(_WNDRES *rec, int refresh)
{
    if (!rec || !rec->settingsKey)
        return 0;
    const SettingsRegKey *key = rec->settingsKey;
    // The old look is kept before the fields are overwritten, for the comparison that decides on a
    // repaint.
    const COLORREF oldColor = rec->selLineColor;
    const int32_t oldWidth = rec->selLineWidth, oldStyle = rec->selLineStyle;
    const uint8_t oldFlags = rec->selLineFlags;
    const int32_t oldNodes = rec->showSelectedNodes;

    // The fallback 255 is pure red, as a COLORREF holds red in its lowest byte.
    rec->selLineColor = dwordSetting(key, "Selected Line Color", 255, false);
    rec->selLineWidth = int32_t(dwordSetting(key, "Selected Line Width", 2, false));
    rec->selLineStyle = int32_t(dwordSetting(key, "Selected Line Style", 1, false));
    // Rebuilt from zero so that a setting switched off loses its bit. Ending and Corner at 1 with
    // Width Units at 0 give 0x04 | 0x02 = 0x06; a stored 0xFFFFFFFF reads as -1 and sets nothing.
    rec->selLineFlags = 0;
    for (const auto &[name, bit] : {std::pair{"Selected Line Width Units", 0x01},
                                    {"Selected Line Ending", 0x04},
                                    {"Selected Line Corner", 0x02}})
        if (int32_t(dwordSetting(key, name, 0, false)) > 0)
            rec->selLineFlags |= bit;
    const uint32_t radius = dwordSetting(key, "Sensible Region Radius", 2, false);
    rec->showSelectedNodes = int32_t(dwordSetting(key, "Show Selected Line Nodes", 1, false));
    const uint32_t changeCursor = dwordSetting(key, "Change Selection Cursor", 1, false);
    if (rec->gui) {
        rec->gui->pickRadius = int32_t(radius);
        // The sense is inverted: setting 0 turns the field on, any other value turns it off.
        rec->gui->noSelectionCursor = changeCursor == 0 ? 1 : 0;
    }
    rec->calcSelArea = int32_t(dwordSetting(key, "Calculate area of selected objects", 1, true));
    rec->calcSelLength = int32_t(dwordSetting(key, "Calculate length of selected objects", 1, true));
    if (rec->displayView) {
        // The view's present unit is the starting value, so a missing setting keeps it, and no
        // default is written.
        uint32_t unit = uint32_t(rec->displayView->projection.areaUnit);
        if (key->GetValue("Settings", "Area units", &unit, 0))
            rec->displayView->projection.areaUnit = int32_t(unit);
        unit = uint32_t(rec->displayView->projection.lengthUnit);
        if (key->GetValue("Settings", "Length units", &unit, 0))
            rec->displayView->projection.lengthUnit = int32_t(unit);
    }
    rec->mgrsDigits = int32_t(dwordSetting(key, "MGRS - Number Digits", 3, true));
    rec->mgrsZone = int32_t(dwordSetting(key, "MGRS - UTM Zone", 32, true));
    WndResLoadDisplaySize(rec);

    // Only the selection's look counts; a new pick radius, unit or display size causes no repaint
    // here.
    const bool lookChanged = oldColor != rec->selLineColor || oldWidth != rec->selLineWidth ||
                             oldStyle != rec->selLineStyle || oldFlags != rec->selLineFlags ||
                             oldNodes != rec->showSelectedNodes;
    if (refresh && lookChanged && rec->hWnd) {
        // The message fills the rectangle and answers 0; an empty selection
        // leaves it inverted, which invalidates nothing.
        const OBJHANDLE selList = GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_SELLIST);
        _COORDRECT bounds;
        InitBoundRect(&bounds);
        if (selList) {
            SendOBJectMessage(rec->kernel, selList, selList, 0, GRM_GETBOUNDRECT, 0,
                              reinterpret_cast<LPARAM>(&bounds));
            InvalidateGraphRect(rec->hWnd, &bounds, 1);
        }
    }
    return 1;
}

void WndResLoadDisplaySize(_WNDRES *rec)
{
    if (!rec || !rec->settingsKey)
        return;
    // Both texts are read and repaired even when there is no display view to receive them. The
    // print view is not given these sizes.
    const int32_t x = displaySizeSetting(rec->settingsKey, "Display Size X", 274);
    const int32_t y = displaySizeSetting(rec->settingsKey, "Display Size Y", 206);
    if (rec->displayView) {
        rec->displayView->screenWidthMm = x;
        rec->displayView->screenHeightMm = y;
    }
}

int WndResFree(_WNDRES *rec)
{
    if (!rec)
        return 0;
    // Each part held goes through its own release and is then cleared.
    const auto release = [](auto &part, auto free) {
        // Clearing the field after its release means a repeated call skips it.
        if (part) {
            free(part);
            part = {};
        }
    };
    // std::ref makes the loop work on the record's own pointers; plain copies would be freed but
    // leave the fields dangling.
    for (PresentationManager *&view : {std::ref(rec->displayView), std::ref(rec->printView)})
        release(view, [](PresentationManager *v) {
            PM_Destructor(v);
            delete v;
        });
    release(rec->textFont, DeleteObject);
    release(rec->kernel, [](OBJectKernel *kernel) {
        // The undo history is reset while the kernel it works on still exists.
        Undo_Reset(kernel);
        KernelDelete(kernel);
    });
    // Just a handle into the store deleted above, so it is cleared without a release of its own.
    rec->rootObject = 0;
    release(rec->gui, deleteGUI);
    delete rec->statics;
    rec->statics = nullptr;
    VertexBitmapFree(rec);
    rec->vertexSize = 0;
    for (Buffer *&b : rec->drawBuffers)
        release(b, [](Buffer *buffer) {
            BufferDelete(buffer);
            delete buffer;
        });
    // Pointers to the fields, so that release zeroes the record's handles. The page set-up block
    // is not made by WndResFill but is owned here once set.
    for (HGLOBAL *h : {&rec->pageSetup, &rec->devMode, &rec->devNames})
        release(*h, GlobalFree);
    release(rec->stopEvent, CloseEventHandle);
    release(rec->windowBrush, DeleteObject);
    delete rec->settingsKey;
    rec->settingsKey = nullptr;
    // Released with std::free, so whoever fills selCopy must allocate it with the malloc family,
    // not with new or GlobalAlloc.
    std::free(rec->selCopy);
    rec->selCopy = nullptr;
    return 1;
}

ViewWindowServices WndResVertexBitmapServices()
{
    // Services not assigned below stay empty functions, which a caller must test before calling.
    ViewWindowServices s;
    s.resizeVertexBitmap = [](HWND hwnd, const RECT &client) {
        // The record is looked up at each call, not captured, so a window without one is passed
        // over.
        if (_WNDRES *rec = GetWndRes(hwnd))
            VertexBitmapResize(rec, client);
    };
    s.shiftVertexBitmap = [](HWND hwnd, int dx, int dy) { PointsScroll(hwnd, dx, dy); };
    return s;
}
