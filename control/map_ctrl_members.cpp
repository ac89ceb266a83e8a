// The members of IMap that the control runs itself: opening and saving,
// properties, coordinate conversion, units, zoom, import and export.
#include "control/automation/krt_projection.h"
#include "control/krt_geometry.h"
#include "control/map_ctrl.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/polygon/buffer/buffer_commands.h"
#include "engine/window/converters/converter_service.h"
#include "control/variant_values.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/mgrs.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/wndres.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/module.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "engine/window/image_export/image_export.h"
#include "engine/window/image_export/map_image_render.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

MAP_COORDRECT MapRectOf(const KrtRect &r) { return {r.left, r.top, r.right, r.bottom}; }
void Store(KrtRect &r, int32_t a, int32_t b, int32_t c, int32_t d)
{
    r.left = a;
    r.top = b;
    r.right = c;
    r.bottom = d;
}
void Store(KrtRect &r, const MAP_COORDRECT &m) { Store(r, m.x1, m.y1, m.x2, m.y2); }
void Store(KrtRect &r, const RECT &w) { Store(r, w.left, w.top, w.right, w.bottom); }

// The conversions between the window's, the map's and the world's
// coordinates: the point (or rectangle) `from` names goes through the display
// view's conversion into the one `to` names. 0 without both or a view.
template <class In, class Out>
int32_t ConvertPoint(const _WNDRES *wnd, IDispatch *from, IDispatch *to,
                     int32_t (*convert)(const PresentationManager *, const In *, Out *, int32_t))
{
    KrtPoint *in = AsKrtPoint(from);
    KrtPoint *out = AsKrtPoint(to);
    const PresentationManager *view = wnd ? wnd->displayView : nullptr;
    if (!in || !out || !view)
        return 0;
    const In p{in->x, in->y};
    Out q{};
    convert(view, &p, &q, 1);
    out->x = q.x;
    out->y = q.y;
    return 1;
}

template <class In, class Out>
int32_t ConvertRect(const _WNDRES *wnd, IDispatch *from, IDispatch *to,
                    int (*convert)(const PresentationManager *, const In *, Out *))
{
    KrtRect *in = AsKrtRect(from);
    KrtRect *out = AsKrtRect(to);
    const PresentationManager *view = wnd ? wnd->displayView : nullptr;
    if (!in || !out || !view)
        return 0;
    const In r{in->left, in->top, in->right, in->bottom};
    Out q{};
    convert(view, &r, &q);
    Store(*out, q);
    return 1;
}

// The unit that UnitsGet and UnitsSet name: 1 the base, 2 the transformed,
// 3 the length and 4 the area unit; null for any other.
int32_t *UnitField(ProjectionTag &p, int32_t which)
{
    static constexpr int32_t ProjectionTag::*kUnits[] = {
        &ProjectionTag::baseUnit, &ProjectionTag::transformedUnit, &ProjectionTag::lengthUnit,
        &ProjectionTag::areaUnit};
    return which >= 1 && which <= 4 ? &(p.*kUnits[which - 1]) : nullptr;
}

using Mpd4FileOpen = int (*)(HWND, const char *, OBJHANDLE *, int);

// The bytes of one of the record's movable blocks (the page set-up, the
// printer's device mode), kept to be put back; empty without the block.
class BlockContent {
public:
    explicit BlockContent(HGLOBAL block) : block_(block)
    {
        if (const void *p = block ? GlobalLock(block) : nullptr) {
            const auto *bytes = static_cast<const char *>(p);
            bytes_.assign(bytes, bytes + GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    void PutBack() const
    {
        if (bytes_.empty() || GlobalSize(block_) != bytes_.size())
            return;
        if (void *p = GlobalLock(block_)) {
            std::memcpy(p, bytes_.data(), bytes_.size());
            GlobalUnlock(block_);
        }
    }

private:
    HGLOBAL block_;
    std::vector<char> bytes_;
};

} // namespace

// --- Opening and saving -----------------------------------------------------

void CMapCtrl::RenderPendingCopy()
{
    // A copy announced on the clipboard is rendered from the document on
    // request: before that document goes, its formats are put on the
    // clipboard, as when the window goes (a paste afterwards gives what was
    // copied, not the next document's objects under the copied handles).
    ClipboardOwnerDestroying(m_hWnd);
}

bool CMapCtrl::ReadDocument(const std::string &name, std::string *error)
{
    // The engine reads into a store of its own and installs it only when the
    // whole document was read: until then the open document stays.
    OBJectKernel *const previous = m_pWndRes->kernel;
    RenderPendingCopy();
    OBJHANDLE root = 0;
    OBJectKernel *kernel = nullptr;
    if (!ReadMapFileReporting(m_hWnd, name.c_str(), &root, &kernel, 1, error) || !kernel)
        return false;
    if (previous && previous != m_pWndRes->kernel)
        KernelDelete(previous);
    // The document just read holds nothing unsaved: the mark of the one it
    // replaces does not carry over.
    m_pWndRes->flags &= uint16_t(~WNDRES_MODIFIED);
    m_pWndRes->hWnd = 0;
    AttachWndRes(0);
    return true;
}

int32_t CMapCtrl::Open(const VARIANT &fileName)
{
    // Inside one of the control's events the operation that fired it may
    // still work on the document: it is not replaced under it.
    if (!m_pWndRes || m_firingEvents)
        return 0;
    StopDrawingThread();
    SetWaitCursor(true);
    struct EndWait {
        CMapCtrl *c;
        ~EndWait() { c->SetWaitCursor(false); }
    } endWait{this};

    std::string name;
    if (!VariantGetString(fileName, &name) || name.empty()) {
        name.clear();
        if (!GetMapFileNameDlg(m_hWnd, 1, &name, nullptr) || name.empty())
            return 0;
    }
    // A figure being drawn or an object being dragged belongs to the open
    // document: it is dropped before that document can go, never finished
    // with its points or handles in the next one.
    AbandonOperation();

    std::string refused;
    bool read = ReadDocument(name, &refused);
    // Only a file that does not begin as a document of this version can be
    // an older document: a damaged document or a file that cannot be read
    // is simply not opened.
    if (!read && refused == MAPFILE_NOT_A_DOCUMENT) {
        // The reader of older documents, beside this program or the engine.
        HMODULE converter = LoadLibraryA("mpd4.cnv");
        if (!converter) {
            char engine[256] = {};
            const DWORD length = GetMapDllFileName(engine, sizeof engine);
            std::string path(engine, length);
            const size_t slash = path.find_last_of("/\\");
            if (slash != std::string::npos)
                converter = LoadLibraryA((path.substr(0, slash + 1) + "mpd4.cnv").c_str());
        }
        // Without that reader the file is not opened; the caller, who knows
        // what the user asked for, says why.
        if (!converter)
            return -1;
        if (auto open = reinterpret_cast<Mpd4FileOpen>(GetProcAddress(converter, "MPD4FileOpen"))) {
            // It reads into an empty store, which replaces the document only
            // when it succeeds.
            OBJectKernel *const previous = m_pWndRes->kernel;
            const OBJHANDLE previousRoot = m_pWndRes->rootObject;
            OBJectKernel *fresh = KernelNew(*m_pWndRes->services);
            OBJHANDLE root =
                fresh ? CreateRootOBJects(fresh, m_hWnd, nullptr, nullptr, nullptr, nullptr, nullptr) : 0;
            if (fresh && root) {
                // The new page and the reader write the page set-up and the
                // printer's paper: a failed read gives them back too.
                const BlockContent setup(m_pWndRes->pageSetup), printer(m_pWndRes->devMode);
                m_pWndRes->kernel = fresh;
                m_pWndRes->rootObject = root;
                // The older document starts unmarked; what the reader marks
                // stays. A failed read gives the open document its mark back.
                const uint16_t flags = m_pWndRes->flags;
                m_pWndRes->flags &= uint16_t(~WNDRES_MODIFIED);
                // Every document has its page: the store is attached with
                // one before the reader runs, which places it
                // (Page_InitFromVer4).
                m_pWndRes->hWnd = 0;
                AttachWndRes(1);
                if (open(m_hWnd, name.c_str(), &m_pWndRes->rootObject, 0)) {
                    KernelDelete(previous);
                    m_pWndRes->hWnd = 0;
                    AttachWndRes(0);
                    read = true;
                } else {
                    m_pWndRes->kernel = previous;
                    m_pWndRes->rootObject = previousRoot;
                    m_pWndRes->flags = flags;
                    setup.PutBack();
                    printer.PutBack();
                    m_pWndRes->hWnd = 0;
                    AttachWndRes(0);
                }
            }
            if (!read && fresh)
                KernelDelete(fresh);
        }
        FreeLibrary(converter);
    }
    if (!read)
        return 0;
    m_strDocumentName = name;
    MapFileSetWindowFileName(m_pWndRes, name);
    // A document keeps its selection: the running measures start from it.
    RecomputeSelectionMeasures(m_hWnd);
    ViewAllObjects(0);
    ResetLayerGroups(m_pWndRes);
    FullRepaint();
    return 1;
}

int32_t CMapCtrl::OpenFile(const std::string &name)
{
    // Refused inside an event (see Open): nothing changes.
    if (m_firingEvents)
        return 0;
    const Variant v = VariantFromString(name);
    const int32_t result = Open(v);
    // A failed open keeps the document and its name.
    m_strFileName = DocumentName();
    if (result == 0)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    SetModifiedFlag();
    if (m_events)
        m_events->PropertyChanged(MapMember::FileName);
    return result;
}

const std::string &CMapCtrl::DocumentName()
{
    if (m_pWndRes) {
        const char *record = m_pWndRes->fileName;
        const std::string held(record, strnlen(record, sizeof m_pWndRes->fileName));
        if (m_strDocumentName.compare(0, sizeof m_pWndRes->fileName - 1, held) != 0)
            m_strDocumentName = held;
    }
    return m_strDocumentName;
}

std::string CMapCtrl::GetFileName()
{
    m_strFileName = DocumentName();
    return m_strFileName;
}

void CMapCtrl::SetFileName(const std::string &name) { OpenFile(name); }

int32_t CMapCtrl::Save(const VARIANT &fileName)
{
    std::string name;
    VariantGetString(fileName, &name);
    if (!m_pWndRes)
        return 0;
    StopDrawingThread();
    FailureReport failure;
    const int32_t saved = MapSaveReporting(m_hWnd, name.c_str(), 0, &failure);
    // Scripts and the user alike see why the file was not written.
    if (!saved)
        ShowFailure(m_hWnd, failure);
    else if (!name.empty())
        m_strDocumentName = name; // whole, past what the record keeps
    return saved;
}

// --- Properties ---------------------------------------------------------------

void CMapCtrl::SetOffscreenDrawing(bool on)
{
    if ((m_bOffscreenDrawing != 0) == on)
        return;
    m_bOffscreenDrawing = on ? 1 : 0;
    if (m_events)
        m_events->PropertyChanged(MapMember::OffscreenDrawing);
    SetModifiedFlag();
}

bool CMapCtrl::GetIsModified() const { return m_pWndRes && (m_pWndRes->flags & WNDRES_MODIFIED); }

void CMapCtrl::SetIsModified(bool modified)
{
    if (!m_pWndRes)
        return;
    if (modified)
        m_pWndRes->flags |= WNDRES_MODIFIED;
    else
        m_pWndRes->flags &= uint16_t(~WNDRES_MODIFIED);
    SetModifiedFlag();
    if (m_events)
        m_events->PropertyChanged(MapMember::IsModified);
}

double CMapCtrl::GetMapScale()
{
    m_dMapScale = m_pView ? m_pView->scaleDenominator : 0.0;
    return m_dMapScale;
}

void CMapCtrl::SetMapScale(double scale)
{
    if (!m_pView)
        return;
    // The scale the view has already: nothing zooms, nothing is told.
    if (scale == m_pView->scaleDenominator) {
        m_dMapScale = scale;
        return;
    }
    StopDrawingThread();
    // A scale the view refuses (none, below zero, not a number, one that
    // would show less than a few units) changes nothing either.
    if (!PM_ScaleWordToDisplaySet(m_pView, m_hWnd, scale)) {
        m_dMapScale = m_pView->scaleDenominator;
        return;
    }
    FireDisplayScaleChanged();
    FullRepaint();
    m_dMapScale = m_pView->scaleDenominator;
    SetModifiedFlag();
    if (m_events)
        m_events->PropertyChanged(MapMember::MapScale);
}

int32_t CMapCtrl::OriginReferenceX(const MAP_COORDRECT &world) const
{
    switch (m_nOriginAlignment) {
    case 3:
    case 4:
    case 5:
        return int32_t((int64_t(world.x1) + world.x2) / 2);
    case 6:
    case 7:
    case 8:
        return world.x2;
    default:
        return world.x1;
    }
}

int32_t CMapCtrl::OriginReferenceY(const MAP_COORDRECT &world) const
{
    switch (m_nOriginAlignment) {
    case 1:
    case 4:
    case 7:
        return int32_t((int64_t(world.y1) + world.y2) / 2);
    case 2:
    case 5:
    case 8:
        return world.y1;
    default:
        return world.y2;
    }
}

int32_t CMapCtrl::GetOriginX()
{
    if (m_pView)
        m_lOriginX = OriginReferenceX(m_pView->worldRect);
    return m_lOriginX;
}

int32_t CMapCtrl::GetOriginY()
{
    if (m_pView)
        m_lOriginY = OriginReferenceY(m_pView->worldRect);
    return m_lOriginY;
}

void CMapCtrl::SetOriginX(int32_t x)
{
    m_lOriginX = x;
    ApplyOrigin(true, false);
    SetModifiedFlag();
    if (m_events)
        m_events->PropertyChanged(MapMember::OriginX);
}

void CMapCtrl::SetOriginY(int32_t y)
{
    m_lOriginY = y;
    ApplyOrigin(false, true);
    SetModifiedFlag();
    if (m_events)
        m_events->PropertyChanged(MapMember::OriginY);
}

void CMapCtrl::SetOriginAlignment(int16_t alignment)
{
    if (alignment == m_nOriginAlignment)
        return;
    m_nOriginAlignment = alignment;
    ApplyOrigin(true, true);
    SetModifiedFlag();
}

void CMapCtrl::ApplyOrigin(bool alongX, bool alongY)
{
    if (!m_pView)
        return;
    StopDrawingThread();
    const MAP_COORDPT origin{m_lOriginX, m_lOriginY};
    MAP_COORDPT world{};
    PM_MapToWorld(m_pView, &origin, &world, 1);
    MAP_COORDRECT &w = m_pView->worldRect;
    MAP_COORDRECT &c = m_pView->clipRect;
    // Only the axis given moves: the other coordinate kept may be one the
    // view has left since (a zoom, a pan). An origin where the view stands
    // moves nothing and paints nothing.
    // An origin past the plane's edge moves the view up to the edge and no
    // further: the rectangle keeps its size. Each edge held at the plane's
    // end on its own would squeeze the view, at last to no width, and an
    // origin set back could not widen it again.
    const int64_t dx = alongX ? std::clamp<int64_t>(int64_t(world.x) - OriginReferenceX(w),
                                                    int64_t(INT32_MIN) - std::min(w.x1, w.x2),
                                                    int64_t(INT32_MAX) - std::max(w.x1, w.x2))
                              : 0;
    const int64_t dy = alongY ? std::clamp<int64_t>(int64_t(world.y) - OriginReferenceY(w),
                                                    int64_t(INT32_MIN) - std::min(w.y1, w.y2),
                                                    int64_t(INT32_MAX) - std::max(w.y1, w.y2))
                              : 0;
    if (dx == 0 && dy == 0)
        return;
    auto shift = [](int32_t &v, int64_t d) { v = int32_t(std::clamp<int64_t>(v + d, INT32_MIN, INT32_MAX)); };
    for (MAP_COORDRECT *r : {&w, &c}) {
        shift(r->x1, dx);
        shift(r->x2, dx);
        shift(r->y1, dy);
        shift(r->y2, dy);
    }
    PM_CalculateScrolls(m_pView, m_hWnd, 1);
    SyncScrollBars();
    FullRepaint();
}

// --- Conversions and view ---------------------------------------------------------

bool CMapCtrl::ShowScrolls(bool visible, bool redraw)
{
    if (!m_pView)
        return false;
    const int result = PM_ScrollsShow(m_pView, m_hWnd, visible ? 1 : 0, redraw ? 1 : 0);
    SyncScrollBars();
    return result != 0;
}

int32_t CMapCtrl::WindowToMap(IDispatch *windowPoint, IDispatch *mapPoint)
{
    return ConvertPoint(m_pWndRes, windowPoint, mapPoint, PM_WindowToMap);
}

int32_t CMapCtrl::MapToWindow(IDispatch *mapPoint, IDispatch *windowPoint)
{
    return ConvertPoint(m_pWndRes, mapPoint, windowPoint, PM_MapToWindow);
}

int32_t CMapCtrl::MapToWorld(IDispatch *mapPoint, IDispatch *worldPoint)
{
    return ConvertPoint(m_pWndRes, mapPoint, worldPoint, PM_MapToWorld);
}

int32_t CMapCtrl::WorldToMap(IDispatch *worldPoint, IDispatch *mapPoint)
{
    return ConvertPoint(m_pWndRes, worldPoint, mapPoint, PM_WorldToMap);
}

int32_t CMapCtrl::WindowToMapRect(IDispatch *windowRect, IDispatch *mapRect)
{
    return ConvertRect(m_pWndRes, windowRect, mapRect, PM_WindowToMapRect);
}

int32_t CMapCtrl::MapToWindowRect(IDispatch *mapRect, IDispatch *windowRect)
{
    return ConvertRect(m_pWndRes, mapRect, windowRect, PM_MapToWindowRect);
}

int32_t CMapCtrl::MapToWorldRect(IDispatch *mapRect, IDispatch *worldRect)
{
    return ConvertRect(m_pWndRes, mapRect, worldRect, PM_MapToWorldRect);
}

int32_t CMapCtrl::WorldToMapRect(IDispatch *worldRect, IDispatch *mapRect)
{
    return ConvertRect(m_pWndRes, worldRect, mapRect, PM_WorldToMapRect);
}

int32_t CMapCtrl::Zoom(IDispatch *mapRect, bool zoomIn)
{
    if (!m_pView)
        return 0;
    MAP_COORDRECT target{};
    if (KrtRect *r = AsKrtRect(mapRect))
        target = MapRectOf(*r);
    else
        WorldRectInit(&target);
    StopDrawingThread();
    PM_ZoomWorld(m_pView, m_hWnd, &target, zoomIn ? 1 : 0);
    SyncScrollBars();
    FullRepaint();
    FireDisplayScaleChanged();
    return 1;
}

void CMapCtrl::Refresh() { UpdateWindow(m_hWnd); }

// --- Units ---------------------------------------------------------------------

int32_t CMapCtrl::UnitsGet(int32_t which)
{
    const int32_t *unit = m_pView ? UnitField(m_pView->projection, which) : nullptr;
    return unit ? *unit : 0;
}

void CMapCtrl::UnitsSet(int32_t which, int32_t unit)
{
    if (!m_pView)
        return;
    StopDrawingThread();
    if (int32_t *field = UnitField(m_pView->projection, which))
        *field = unit;
}

std::string CMapCtrl::UnitStringGet(int32_t unit, int32_t shortString)
{
    char buffer[100] = {};
    ::UnitStringGet(unit, shortString, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::string CMapCtrl::PointUTMtoMGRS(int32_t x, int32_t y)
{
    if (!m_pView || !m_pWndRes)
        return {};
    std::string text;
    UTM_to_MGRS(m_pView, x, y, m_pWndRes->mgrsZone, m_pWndRes->mgrsDigits, &text);
    return text;
}

// --- Import, export, clipboard, buffers ---------------------------------------------

int32_t CMapCtrl::Import(int32_t sheetWindow)
{
    // A drag in progress ends first: it belongs to the map as it stood.
    StopForHostWrite();
    // Files taken that held no objects brought nothing: the page stays.
    const uint32_t before = m_pWndRes ? KernelGetHandlesCount(m_pWndRes->kernel) : 0u;
    FailureReport failure;
    const int imported = ImportService(m_hWnd, HWND(sheetWindow), &failure);
    ShowFailure(m_hWnd, failure);
    if (imported && (m_pWndRes ? KernelGetHandlesCount(m_pWndRes->kernel) : 0u) != before)
        FitPageToSelection();
    return 1;
}

int32_t CMapCtrl::Export(int32_t sheetWindow)
{
    FailureReport failure;
    const int32_t result = ExportService(m_hWnd, HWND(sheetWindow), &failure);
    ShowFailure(m_hWnd, failure);
    return result;
}

int32_t CMapCtrl::ExportEx(const std::string &exportName, const std::string &fileName, bool showDialog)
{
    FailureReport failure;
    const long result =
        ExportServiceEx(m_hWnd, exportName.c_str(), fileName.c_str(), showDialog ? 1 : 0, &failure);
    ShowFailure(m_hWnd, failure);
    return int32_t(result);
}

int32_t CMapCtrl::ImportEx(const std::string &importName, const std::string &fileName, bool showDialog)
{
    // In capitals as the service compares the registered names: every
    // Windows-1252 letter, not only ASCII ones.
    const std::string upper = Windows1252Upper(importName);
    StopForHostWrite();
    // The service's code goes back to the caller (0 when the file was taken),
    // so that a refused file is not reported as imported.
    // A file taken that held no objects brought nothing: the page stays
    // where it stood, with no step and no mark.
    const auto objects = [this] { return m_pWndRes ? KernelGetHandlesCount(m_pWndRes->kernel) : 0u; };
    const uint32_t before = objects();
    // The converter writes straight into the store, with no undo record:
    // what the map holds beyond the objects it held now is the converter's,
    // recorded as added. With the page fitted around them they are one
    // step: the host's when it opened one, else one of the control's own.
    OBJectKernel *const kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    std::unordered_set<OBJHANDLE> held;
    for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
        held.insert(h);
    const bool ownStep = m_pWndRes && m_pWndRes->undoEnabled;
    if (ownStep)
        m_pWndRes->undoEnabled = 0;
    // The service fits the page to what the file brought: the page as it
    // stands goes with the step, and is dropped again when nothing came.
    const int position = Undo_GetPositionCurStep(kernel);
    if (const OBJHANDLE page = kernel ? PageGetFromWindow(m_hWnd) : 0)
        Undo_ChangeObject(kernel, page);
    FailureReport failure;
    const long result =
        ImportServiceEx(m_hWnd, upper.c_str(), fileName.c_str(), showDialog ? 1 : 0, &failure);
    bool recorded = false;
    if (kernel && objects() != before)
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h))
            if (!held.contains(h))
                recorded = Undo_AddNew(kernel, h) != 0 || recorded;
    if (kernel && !recorded)
        Undo_DropSince(kernel, position);
    if (result == CONVERT_DONE && objects() != before)
        FitPageToSelection();
    if (ownStep) {
        m_pWndRes->undoEnabled = 1;
        if (recorded)
            Undo_SetNewStep(m_hWnd, kernel, UNDO_OP_PAGE_SETUP);
    }
    ShowFailure(m_hWnd, failure);
    return int32_t(result);
}

std::string CMapCtrl::CopyToClipboard(IDispatch *copyRect, int16_t pixelsX, int16_t pixelsY)
{
    KrtRect *r = AsKrtRect(copyRect);
    if (!r)
        return {};
    const int size = std::max(pixelsX, pixelsY);
    StopDrawingThread();
    SetWaitCursor(true);
    const MAP_COORDRECT area = MapRectOf(*r);
    const bool copied = ExClipBitmapPgon(m_hWnd, &area, size) != 0;
    SetWaitCursor(false);
    // The caller hears of a copy that left the clipboard as it was (held
    // open by another program, or nothing to draw).
    return copied ? std::string() : std::string("The map could not be copied to the clipboard.");
}

std::string CMapCtrl::ExportRasterRect(IDispatch *exportRect, const std::string &fileName, int16_t pixelsY,
                                       int16_t pixelsX, int16_t type, IDispatch *parameters)
{
    KrtRect *r = AsKrtRect(exportRect);
    KrtExportParameters *options = AsKrtExportParameters(parameters);
    if (fileName.empty() || !r || !options || type < kExportBmp || type > kExportGif)
        return {};
    int16_t values[4];
    options->ToEngine(values);
    const int size = std::max(pixelsY, pixelsX);
    StopDrawingThread();
    SetWaitCursor(true);
    const MAP_COORDRECT area = MapRectOf(*r);
    const _EXPORTPARAMS engine{uint16_t(values[0]), uint16_t(values[1]), uint16_t(values[2]),
                               uint16_t(values[3])};
    FailureReport failure;
    const bool written =
        DIBFileExportRect(m_hWnd, fileName.c_str(), &area, size, type, &engine, &failure) != 0;
    SetWaitCursor(false);
    if (written)
        return {};
    // The engine's box (a BMP that cannot be created) is the user's; the
    // caller hears of every export that wrote nothing, the converters' too.
    ShowFailure(m_hWnd, failure);
    return "The image \"" + PathToWindows1252(fileName) + "\" could not be written.";
}

bool CMapCtrl::Buffering(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type,
                         int32_t parallelLength, int32_t calculation, std::string *notMade)
{
    // A move of the selection in progress ends first: its release would
    // move the zones the run selects instead of what the user took.
    StopForHostWrite();
    return ::BufferSelection(m_hWnd, size, segments, endings, corners, type, parallelLength, calculation,
                             notMade) != 0;
}

// --- Close ---------------------------------------------------------------------------

int32_t CMapCtrl::Close()
{
    // Inside one of the control's events the operation that fired it may
    // still work on the record (a buffer zone reporting its progress, a
    // query walking the objects): the record is not freed under it.
    if (m_firingEvents)
        return 0;
    // The operation in progress goes with the document (see Open).
    AbandonOperation();
    StopDrawingThread();
    RenderPendingCopy();
    DestroyWndRes();
    m_pWndRes = new _WNDRES;
    WndRes_Constructor(m_pWndRes);
    m_pView = m_pWndRes->displayView;
    m_pWndRes->calcSelArea = 1;
    m_pWndRes->calcSelLength = 1;
    AttachWndRes(1);
    m_strDocumentName.clear();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    PM_OnWndSize(m_pView, m_hWnd, int(UINT(-1)), &client);
    FullRepaint();
    return 1;
}
