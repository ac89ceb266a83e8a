// Legends for the automation objects: a KrtLegend written into a new or an
// existing engine legend, and an engine legend read back as a KrtLegend.
#include "control/automation/engine_bridge.h"
#include "control/automation/krt_legend.h"
#include "control/map_ctrl.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/legend/legend.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kStyleBold = 2;
constexpr uint16_t kStyleItalic = 4;

void writeFont(LOGFONTA &f, const FontDescription &d)
{
    if (!d.face.empty()) {
        std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
        std::memcpy(f.lfFaceName, d.face.data(), std::min(d.face.size(), sizeof f.lfFaceName - 1));
    }
    if (d.size != 0)
        f.lfHeight = d.size;
    if (d.charSet != 0)
        f.lfCharSet = uint8_t(d.charSet);
    // Cleared style bits leave the weight and the italic byte as they were.
    if (d.style & kStyleBold)
        f.lfWeight = FW_BOLD;
    if (d.style & kStyleItalic)
        f.lfItalic = 255;
}

FontDescription readFont(const LOGFONTA &f)
{
    FontDescription d;
    d.face = std::string(f.lfFaceName, strnlen(f.lfFaceName, sizeof f.lfFaceName));
    d.size = f.lfHeight;
    d.charSet = int16_t(f.lfCharSet);
    d.style = uint16_t((f.lfWeight == FW_BOLD ? kStyleBold : 0) | (f.lfItalic > 254 ? kStyleItalic : 0));
    return d;
}

// The pie legend types by name, exactly as written; any other text is 2.
int pieTypeOf(const std::string &name)
{
    if (name == "WithNames")
        return LEGEND_PIE_NAMES;
    if (name == "WithMinMax")
        return LEGEND_PIE_CIRCLES;
    if (name == "WithoutColors")
        return LEGEND_PIE_MINMAX;
    return LEGEND_PIE_SECTORS;
}

} // namespace

int CMapCtrl::WriteLegend(OBJHANDLE handle, const KrtLegend &legend)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    LegendRecord r;
    if (!LegendRead(kernel, handle, &r))
        return 0;
    LegendTitleSet(r, legend.title.substr(0, kLegendTitleSize - 1));
    writeFont(r.titleFont, legend.titleFont);
    r.titleColour = legend.titleColor;
    writeFont(r.itemFont, legend.itemFont);
    r.itemColour = legend.itemColor;
    r.options = uint16_t((legend.include ? 3 : 0) | (legend.continuous ? LEGEND_CONTINUOUS : 0));
    r.options = uint16_t(r.options + 8 * pieTypeOf(legend.pieLegendType));
    LegendWrite(kernel, handle, r);
    LegendBR(m_hWnd, handle);
    return 1;
}

OBJHANDLE CMapCtrl::CreateDefaultLegend(KrtLegend &legend)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    // A legend explains a presentation: without one in the map, nothing is
    // made.
    if (!kernel || !legend.hPresentation ||
        GetOBJectClassID(kernel, legend.hPresentation) != CLASS_PRESDESCR ||
        !IsOBJectInDocument(kernel, legend.hPresentation))
        return 0;
    // A presentation read as another map's (or as that of a document this
    // control has closed since) is not the one of this map with its number.
    if (legend.presentationMap.bound() && legend.presentationMap.control() != this)
        return 0;
    StopDrawingThread();
    const OBJHANDLE h = CreateOBJect(kernel, CLASS_LEGEND);
    if (!h)
        return 0;
    legend.hObject = h;
    legend.map = MapLink(this);
    legend.presentationMap = MapLink(this);
    DefaultLegend(m_hWnd, h, legend.hPresentation, MAP_COORDPT{legend.x, legend.y});
    WriteLegend(h, legend);
    Undo_AddNew(kernel, h);
    Undo_SetNewStep(m_hWnd, kernel, kUndoLegendCreate);
    InvalidateObject(*this, h);
    return h;
}

bool CMapCtrl::LegendStandsAsItIs(const KrtLegend &legend)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    // A deleted legend (kept hidden for undo) is not there to stand: the
    // write refuses it.
    if (!kernel || GetOBJectClassID(kernel, legend.hObject) != CLASS_LEGEND ||
        !IsOBJectInDocument(kernel, legend.hObject))
        return false;
    // What the legend reads now, the options it does not give back at
    // their defaults: a copy read back and given back unchanged equals it,
    // and leaves the options the legend has (which a copy cannot carry)
    // alone.
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(ReadLegend(legend.hObject));
    const auto *now = static_cast<const KrtLegend *>(read.get());
    return now && now->title == legend.title && now->titleFont == legend.titleFont &&
           now->titleColor == legend.titleColor && now->itemFont == legend.itemFont &&
           now->itemColor == legend.itemColor && now->include == legend.include &&
           now->continuous == legend.continuous && now->pieLegendType == legend.pieLegendType;
}

OBJHANDLE CMapCtrl::UpdateLegend(const KrtLegend &legend)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    // A legend deleted (kept hidden for undo) is gone to a host: nothing is
    // written into it.
    if (!kernel || GetOBJectClassID(kernel, legend.hObject) != CLASS_LEGEND ||
        !IsOBJectInDocument(kernel, legend.hObject))
        return 0;
    StopDrawingThread();
    InvalidateObject(*this, legend.hObject);
    // Inside a host's undo step the legend's change is part of it; outside
    // one, no record is left for the next step to pick up.
    if (m_pWndRes->undoEnabled == 0)
        Undo_ChangeObject(kernel, legend.hObject);
    WriteLegend(legend.hObject, legend);
    InvalidateObject(*this, legend.hObject);
    return legend.hObject;
}

IDispatch *CMapCtrl::ReadLegend(OBJHANDLE handle)
{
    OBJectKernel *kernel = m_pWndRes ? m_pWndRes->kernel : nullptr;
    LegendRecord r;
    if (!LegendRead(kernel, handle, &r))
        return nullptr;
    auto *legend = new KrtLegend;
    legend->hObject = handle;
    legend->map = MapLink(this);
    legend->hPresentation = GetPresFromLegend(kernel, handle);
    legend->presentationMap = MapLink(this);
    legend->x = std::min(r.bound[0], r.bound[2]);
    legend->y = std::max(r.bound[1], r.bound[3]);
    legend->title = LegendTitle(r);
    legend->titleFont = readFont(r.titleFont);
    legend->titleColor = r.titleColour;
    legend->itemFont = readFont(r.itemFont);
    legend->itemColor = r.itemColour;
    return legend;
}
