#include "control/automation/engine_bridge.h"

#include "control/automation/geometry_class_ids.h"
#include "control/automation/krt_group.h"
#include "control/automation/krt_layer.h"
#include "control/automation/krt_legend.h"
#include "control/automation/krt_objects.h"
#include "control/automation/krt_poly.h"
#include "control/automation/krt_presentation.h"
#include "control/automation/krt_raster.h"
#include "control/automation/krt_text.h"
#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/map_ctrl.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/window/window_rasters.h"
#include "platform/dispatch_exception.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Undo operation codes of the steps the bridge closes.
constexpr uint16_t kStepCreatePolygon = 2;
constexpr uint16_t kStepCreatePolyline = 3;
constexpr uint16_t kStepCreateText = 4;
constexpr uint16_t kStepCreateLayer = 8;
constexpr uint16_t kStepCreateGroup = 9;
constexpr uint16_t kStepCreateRaster = 11;
constexpr uint16_t kStepDeleteLayer = 102;
constexpr uint16_t kStepChangeLayer = 261;

// The dispatch interface of presentations, which a foreign object may offer.
constexpr IID kIKrtPresentationIid = {
    0xE5B7CB21, 0x0A98, 0x11D2, {0x9C, 0x61, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};

constexpr MAP_COORDRECT kEmptyBound{2147483647, 2147483647, -2147483647, -2147483647};

constexpr const char *kRasterFormats[] = {"DIB", "JPG", "TIFF", "PNG", "GIF"};

const char *RasterFormatName(int32_t format)
{
    return format >= 0 && format < int32_t(std::size(kRasterFormats)) ? kRasterFormats[format] : "";
}

int32_t RasterFormatNumber(const char *name)
{
    for (size_t i = 0; i < std::size(kRasterFormats); ++i)
        if (std::strcmp(name, kRasterFormats[i]) == 0)
            return int32_t(i);
    return -1;
}

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
bool InCoordinateRange(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The engine's raster errors keep their numbers and texts at the automation
// boundary.
template <class F>
auto PassRasterErrors(F &&call)
{
    try {
        return call();
    } catch (const DispatchException &e) {
        throw AutomationException(e.Number(), e.Text());
    }
}

// A poly's point count must fit its kind; checked before anything changes.
void CheckPointCount(const KrtPoly &poly)
{
    const int32_t n = poly.points().count();
    if (poly.isPolyline && n <= 1)
        throw AutomationException(kErrorRefusedGeometry, "Polyline must have more than one point");
    if (!poly.isPolyline && n <= 2)
        throw AutomationException(kErrorRefusedGeometry, "Polygon must have more than two points");
}

MAP_COORDRECT BoundOf(OBJectKernel *kernel, OBJHANDLE object)
{
    MAP_COORDRECT r = kEmptyBound;
    if (kernel && object)
        SendOBJectMessage(kernel, 0, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

void InvalidateRect(CMapCtrl &control, const MAP_COORDRECT &r)
{
    if (r.x1 <= r.x2 && r.y1 <= r.y2)
        InvalidateGraphRect(control.hwnd(), &r, 1);
}

// Records a new object and closes its undo step.
void RecordCreation(CMapCtrl &control, OBJHANDLE object, uint16_t step)
{
    OBJectKernel *kernel = control.wndRes()->kernel;
    Undo_AddNew(kernel, object);
    Undo_SetNewStep(control.hwnd(), kernel, step);
    MarkMapModified(control);
}

// The type-0 path: an object that is not one of the typed classes. Foreign
// objects are told about in a message box; nothing is created.
void RefuseUntyped(CMapCtrl &control, IDispatch *object)
{
    if (!object || IsLibraryObject(object))
        return;
    ComPtr<IDispatch> dispatch;
    if (FAILED(object->QueryInterface(IDispatch::kIid, dispatch.putVoid())) || !dispatch) {
        MessageBoxA(control.hwnd(), "Object does not support IDispatch!", "KrtMap warning", MB_OK);
    } else if (IsLibraryObject(dispatch.get())) {
        return;
    }
    ComPtr<IDispatch> presentation;
    if (FAILED(object->QueryInterface(kIKrtPresentationIid, presentation.putVoid())) || !presentation)
        return;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant value, text;
    std::string name;
    if (SUCCEEDED(presentation->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, none, &value, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && text.vt == VT_BSTR)
        name = BstrToWindows1252(text.bstrVal);
    MessageBoxA(control.hwnd(), "Object is KrtPresentation - but IUnknown interface is not supported now",
                name.c_str(), MB_OK);
}

OBJHANDLE CreatePoly(CMapCtrl &control, KrtPoly &poly)
{
    CheckPointCount(poly);
    control.StopForHostWrite();
    poly.map = MapLink(&control);
    const std::vector<MAP_COORDPT> &points = poly.points().points();
    OBJHANDLE h = 0;
    if (poly.isPolyline)
        map_polyline_Create(control.hwnd(), &h, points.data(), int32_t(points.size()), 0);
    else
        map_polygon_Create(control.hwnd(), &h, points.data(), int32_t(points.size()), 0);
    if (!h)
        return 0;
    poly.hObject = h;
    poly.hLayer = control.GetObjectLayer(h);
    InvalidateObject(control, h);
    RecordCreation(control, h, poly.isPolyline ? kStepCreatePolyline : kStepCreatePolygon);
    return h;
}

OBJHANDLE CreateText(CMapCtrl &control, KrtText &text)
{
    text.map = MapLink();
    control.StopForHostWrite();
    // A size of 0 or less stands for the font description's size, and a
    // description without one for its own default: a text of no size is
    // invisible.
    const int32_t size = text.size > 0        ? text.size
                         : text.font.size > 0 ? text.font.size
                                              : FontDescription{}.size;
    const bool ownFace = !text.faceName.empty();
    const std::string &face = ownFace ? text.faceName : text.font.face;
    const int style = ownFace ? text.fontStyle : text.font.style;
    const uint8_t charSet = uint8_t(ownFace ? text.charSet : text.font.charSet);
    const MAP_COORDPT anchor{text.x, text.y};
    OBJHANDLE h = 0;
    map_text_CreateEx(control.hwnd(), &h, text.text.c_str(), &anchor, face.c_str(), size, style, text.color,
                      text.escapement, text.rotation, text.flags, 0, charSet, text.ownColour);
    if (!h)
        return 0;
    text.hObject = h;
    text.map = MapLink(&control);
    text.hLayer = control.GetObjectLayer(h);
    InvalidateObject(control, h);
    RecordCreation(control, h, kStepCreateText);
    return h;
}

bool ReadRasterInto(CMapCtrl &control, OBJHANDLE h, KrtRaster &raster);

// The engine and the map file keep a raster's scale 1:N as a whole number:
// the nearest one, at least 1 for any positive scale (a scale of 0.5 is not
// cut to 0, which would mean "no scale"); 0 or less and NaN stay 0, which
// the engine answers as it documents.
int32_t StoredRasterScale(double scale)
{
    if (!(scale > 0))
        return 0;
    return std::max(1, truncToInt32(std::nearbyint(scale)));
}

// A size given at creation that an update would refuse: a negative one
// would place the raster inside out (never drawn nor found, yet saved).
// Refused with the update's reasons before anything is made.
void CheckRasterSize(const KrtRaster &raster)
{
    std::string reasons;
    if (raster.height != RASTER_NOT_GIVEN && raster.height < 0)
        reasons += "The raster height must be >= 0\n";
    if (raster.width != RASTER_NOT_GIVEN && raster.width < 0)
        reasons += "The raster width must be >= 0\n";
    if (!reasons.empty())
        throw AutomationException(kErrorRasterSettings, reasons);
}

OBJHANDLE CreateRaster(CMapCtrl &control, KrtRaster &raster)
{
    CheckRasterSize(raster);
    control.StopForHostWrite();
    raster.map = MapLink(&control);
    OBJHANDLE h = 0;
    PassRasterErrors([&] {
        return map_raster_Create(control.hwnd(), &h, raster.fileName.c_str(),
                                 RasterFormatName(raster.fileFormat), raster.originX, raster.originY,
                                 raster.width, raster.height, uint32_t(StoredRasterScale(raster.rasterScale)),
                                 raster.resolutionX, raster.resolutionY, raster.frameVisible,
                                 raster.imageVisible, raster.clipMode);
    });
    if (!h)
        return 0;
    raster.hObject = h;
    raster.hLayer = control.GetObjectLayer(h);
    // The object describes the placement the engine chose from the image,
    // so that it can be written back as it stands.
    ReadRasterInto(control, h, raster);
    InvalidateObject(control, h);
    RecordCreation(control, h, kStepCreateRaster);
    return h;
}

int32_t FillValue(const KrtLayer &layer)
{
    return int32_t((layer.fillColor & 0x00FFFFFFu) | (uint32_t(layer.fillPattern) << 24));
}

OBJHANDLE CreateLayer(CMapCtrl &control, KrtLayer &layer)
{
    control.StopForHostWrite();
    // The layer belongs to this map from now on, whatever map it was read from.
    layer.map = MapLink(&control);
    const KrtLineStyle &line = layer.lineStyle();
    OBJHANDLE h = 0;
    map_layer_Create(control.hwnd(), &h, nullptr, 0, layer.number, layer.name.c_str(), line.color,
                     FillValue(layer), line.style, line.width, layer.flags, line.flags, 0);
    if (!h)
        return 0;
    _WNDRES *record = control.wndRes();
    if (layer.number < 0) {
        int32_t number = layer.number;
        map_layer_Get(control.hwnd(), h, nullptr, nullptr, 0, &number, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        layer.number = number;
        LayerZoomSet(record->kernel, h, layer.visibleFromScale, layer.visibleToScale);
    }
    layer.hObject = h;
    LayerPlaceSet(record, h, layer.order, 0);
    RecordCreation(control, h, kStepCreateLayer);
    return h;
}

OBJHANDLE CreateGroup(CMapCtrl &control, KrtGroup &group)
{
    control.StopForHostWrite();
    // A group read from another map (or from a document this control has
    // closed since) has its parent there: written back here, that number
    // would put the new group into whatever group of this map has it.
    if (group.map.bound() && group.map.control() != &control)
        group.parent = 0;
    group.map = MapLink(&control);
    const OBJHANDLE h = GroupCreate(control.wndRes(), group.name.c_str());
    if (!h)
        return 0;
    group.hObject = h;
    RecordCreation(control, h, kStepCreateGroup);
    return h;
}

IDispatch *ReadText(CMapCtrl &control, OBJHANDLE h);
IDispatch *ReadLayer(CMapCtrl &control, OBJHANDLE h);
IDispatch *ReadGroup(CMapCtrl &control, OBJHANDLE h);

// Whether the engine's object already has the points the copy holds, as a
// polyline or a polygon as the copy says.
bool PolyStandsAsItIs(CMapCtrl &control, const KrtPoly &poly)
{
    const OBJHANDLE h = poly.hObject;
    if (!h ||
        GetOBJectClassID(control.wndRes()->kernel, h) != (poly.isPolyline ? CLASS_POLYLINE : CLASS_POLYGON))
        return false;
    auto read = poly.isPolyline ? map_polyline_Get : map_polygon_Get;
    int32_t total = 0;
    read(control.hwnd(), h, &total, nullptr, 0);
    const std::vector<MAP_COORDPT> &wanted = poly.points().points();
    if (total < 0 || size_t(total) != wanted.size())
        return false;
    std::vector<MAP_COORDPT> points(wanted.size());
    if (read(control.hwnd(), h, &total, points.data(), int32_t(points.size())) != int32_t(points.size()))
        return false;
    return std::equal(points.begin(), points.end(), wanted.begin(),
                      [](const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; });
}

// Whether the engine's text already is what the copy would write.
bool TextStandsAsItIs(CMapCtrl &control, const KrtText &text)
{
    if (!text.hObject)
        return false;
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(ReadText(control, text.hObject));
    const auto *now = static_cast<const KrtText *>(read.get());
    return now && now->text == text.text && now->x == text.x && now->y == text.y &&
           now->font.face == text.font.face && now->font.size == text.font.size &&
           now->font.style == text.font.style && uint8_t(now->font.charSet) == uint8_t(text.font.charSet) &&
           now->color == text.color && now->escapement == text.escapement && text.rotation == 0 &&
           now->flags == text.flags && now->ownColour == text.ownColour;
}

OBJHANDLE UpdatePoly(CMapCtrl &control, KrtPoly &poly)
{
    CheckPointCount(poly);
    // The points the object has already: nothing to write, no change to
    // save.
    if (PolyStandsAsItIs(control, poly)) {
        poly.map = MapLink(&control);
        poly.hLayer = control.GetObjectLayer(poly.hObject);
        return poly.hObject;
    }
    control.StopForHostWrite();
    poly.map = MapLink(&control);
    OBJHANDLE h = poly.hObject;
    // Where the object stands is repainted only once the write is taken: a
    // refused one changes nothing on the map.
    const MAP_COORDRECT was = BoundOf(control.wndRes()->kernel, h);
    // Inside a host's undo step the points' change is part of it.
    if (control.wndRes()->undoEnabled == 0 && h &&
        IsPointSetClass(GetOBJectClassID(control.wndRes()->kernel, h)))
        Undo_ChangeObject(control.wndRes()->kernel, h);
    const std::vector<MAP_COORDPT> &points = poly.points().points();
    if (!Poly_Set(control.hwnd(), &h, points.data(), int32_t(points.size()), 0,
                  poly.isPolyline ? CLASS_POLYLINE : CLASS_POLYGON))
        return 0;
    if (h) {
        const bool made = poly.hObject == 0;
        poly.hObject = h;
        poly.hLayer = control.GetObjectLayer(h);
        InvalidateRect(control, was);
        InvalidateRect(control, poly.points().bound);
        InvalidateObject(control, h);
        // A copy never added named no object: the engine made one for it,
        // which is recorded as the creation it is, so that Undo takes it
        // back.
        if (made)
            RecordCreation(control, h, poly.isPolyline ? kStepCreatePolyline : kStepCreatePolygon);
        else
            MarkMapModified(control);
    }
    return h;
}

OBJHANDLE UpdateText(CMapCtrl &control, KrtText &text)
{
    // The text as the engine has it already: nothing to write.
    if (TextStandsAsItIs(control, text))
        return text.hObject;
    // The text as the engine keeps it now. A copy the engine takes as it
    // stands, but keeps otherwise (a face longer than its field, a
    // rotation it does not keep), given again writes nothing new: the map
    // is marked only when the text the engine keeps changed.
    ComPtr<IDispatch> before = ComPtr<IDispatch>::Adopt(ReadText(control, text.hObject));
    control.StopForHostWrite();
    // A refused write changes nothing on the map: the old place is
    // repainted only with the new.
    const MAP_COORDRECT was = BoundOf(control.wndRes()->kernel, text.hObject);
    // Inside a host's undo step the text's change is part of it; a refused
    // one (a handle that names no text) takes its entry back.
    OBJectKernel *kernel = control.wndRes()->kernel;
    const int recordsBefore = Undo_GetPositionCurStep(kernel);
    if (control.wndRes()->undoEnabled == 0 && text.hObject)
        Undo_ChangeObject(kernel, text.hObject);
    const MAP_COORDPT anchor{text.x, text.y};
    if (!map_text_SetEx(control.hwnd(), text.hObject, text.text.c_str(), &anchor, text.font.face.c_str(),
                        text.font.size, text.font.style, text.color, text.escapement, text.rotation,
                        text.flags, 0, uint8_t(text.font.charSet), text.ownColour)) {
        Undo_DropSince(kernel, recordsBefore);
        return 0;
    }
    InvalidateRect(control, was);
    InvalidateObject(control, text.hObject);
    if (!before || !TextStandsAsItIs(control, *static_cast<const KrtText *>(before.get())))
        MarkMapModified(control);
    return text.hObject;
}

// Whether the engine's raster already has the placement and the record the
// copy would write.
bool RasterStandsAsItIs(CMapCtrl &control, const KrtRaster &raster)
{
    if (!raster.hObject)
        return false;
    ComPtr<KrtRaster> now = ComPtr<KrtRaster>::Adopt(new KrtRaster);
    return ReadRasterInto(control, raster.hObject, *now.get()) && now->fileName == raster.fileName &&
           now->fileFormat == raster.fileFormat && now->originX == raster.originX &&
           now->originY == raster.originY && now->width == raster.width && now->height == raster.height &&
           StoredRasterScale(now->rasterScale) == StoredRasterScale(raster.rasterScale) &&
           now->resolutionX == raster.resolutionX && now->resolutionY == raster.resolutionY &&
           now->frameVisible == raster.frameVisible && now->imageVisible == raster.imageVisible &&
           now->clipMode == raster.clipMode;
}

OBJHANDLE UpdateRaster(CMapCtrl &control, KrtRaster &raster)
{
    // The raster as the engine has it already: nothing to write.
    if (RasterStandsAsItIs(control, raster)) {
        raster.map = MapLink(&control);
        return raster.hObject;
    }
    control.StopForHostWrite();
    raster.map = MapLink(&control);
    const OBJHANDLE h = raster.hObject;
    // Repainted where it stood only once the write is taken.
    const MAP_COORDRECT was = BoundOf(control.wndRes()->kernel, h);
    // Inside a host's undo step the raster's placement is part of it. A
    // refused update (a raster past the coordinates' end, settings the
    // engine does not take) takes its entry back: the host's step keeps no
    // change of a raster that stayed as it was.
    OBJectKernel *kernel = control.wndRes()->kernel;
    const int recordsBefore = Undo_GetPositionCurStep(kernel);
    if (control.wndRes()->undoEnabled == 0 && h)
        Undo_ChangeObject(kernel, h);
    int done = 0;
    try {
        // The engine's setter takes the height before the width.
        done = PassRasterErrors([&] {
            return Raster_Set(control.hwnd(), h, raster.fileName.c_str(), RasterFormatName(raster.fileFormat),
                              raster.originX, raster.originY, raster.height, raster.width,
                              StoredRasterScale(raster.rasterScale), raster.resolutionX, raster.resolutionY,
                              raster.frameVisible, raster.imageVisible, raster.clipMode);
        });
    } catch (...) {
        Undo_DropSince(kernel, recordsBefore);
        throw;
    }
    if (!done || !h) {
        Undo_DropSince(kernel, recordsBefore);
        return 0;
    }
    raster.hLayer = control.GetObjectLayer(h);
    InvalidateRect(control, was);
    InvalidateObject(control, h);
    MarkMapModified(control);
    return h;
}

// Whether two read-backs of a layer hold the same values.
bool SameLayer(KrtLayer &a, KrtLayer &b)
{
    const KrtLineStyle &la = a.lineStyle(), &lb = b.lineStyle();
    return a.number == b.number && a.name == b.name && a.flags == b.flags && a.fillColor == b.fillColor &&
           a.fillPattern == b.fillPattern && a.transparency == b.transparency && a.order == b.order &&
           a.visibleFromScale == b.visibleFromScale && a.visibleToScale == b.visibleToScale &&
           la.color == lb.color && la.style == lb.style && la.width == lb.width && la.flags == lb.flags;
}

OBJHANDLE UpdateLayer(CMapCtrl &control, KrtLayer &layer)
{
    _WNDRES *record = control.wndRes();
    OBJectKernel *kernel = record->kernel;
    const HWND window = control.hwnd();
    const OBJHANDLE h = layer.hObject;
    if (!h || GetOBJectClassID(kernel, h) != CLASS_LAYER)
        return 0;
    int32_t oldNumber = 0, oldFill = 0, oldStyle = 0, oldWidth = 0;
    COLORREF oldColour = 0;
    uint16_t oldFlags = 0, oldLineFlags = 0;
    char oldName[49] = {};
    map_layer_Get(window, h, nullptr, nullptr, 0, &oldNumber, oldName, sizeof oldName, &oldColour, &oldFill,
                  &oldStyle, &oldWidth, &oldFlags, &oldLineFlags);
    const int32_t oldPlace = LayerPlaceGet(record, h);
    double oldFrom = 0, oldTo = 0;
    LayerZoomGet(kernel, h, &oldFrom, &oldTo);
    const KrtLineStyle &line = layer.lineStyle();
    const int32_t fill = (layer.flags & KrtLayer::kNoFillColor) ? -1 : FillValue(layer);
    const bool lookChanged = line.color != oldColour || fill != oldFill || line.style != oldStyle ||
                             line.width != oldWidth || line.flags != oldLineFlags ||
                             (layer.order >= 0 && layer.order != oldPlace);
    const bool rangeChanged = layer.visibleFromScale != oldFrom || layer.visibleToScale != oldTo;
    bool modified = lookChanged || layer.flags != oldFlags || rangeChanged || layer.name != oldName;
    // The page layer keeps its number and name.
    const bool pageLayer = oldNumber == INT32_MAX;
    // A layer given as it stands changes nothing: no step, no mark.
    if (!modified && (pageLayer || layer.number == oldNumber) &&
        LayerTrnsparencyGet(kernel, h) == layer.transparency)
        return h;

    // The layer as the engine keeps it now: a copy it takes but keeps
    // otherwise (an active layer given as not active, keep bits, a style
    // beyond a byte) may change nothing, and then leaves no step and no
    // mark.
    ComPtr<IDispatch> was = ComPtr<IDispatch>::Adopt(ReadLayer(control, h));
    const int recordsBefore = Undo_GetPositionCurStep(kernel);
    control.StopForHostWrite();
    Undo_ChangeObject(kernel, h);
    if ((layer.flags & KrtLayer::kActive) && !(oldFlags & KrtLayer::kActive))
        Undo_ChangeObject(kernel, GetRootOBJect(window, CLASS_LAYERS));

    const double scale = control.view() ? control.view()->scaleDenominator : 0.0;
    constexpr uint16_t kDrawnFlags = KrtLayer::kVisible | KrtLayer::kPreview | KrtLayer::kNoFillColor;
    bool repaint = lookChanged || ((layer.flags ^ oldFlags) & kDrawnFlags) != 0 ||
                   IsLayerSclVisible(oldFrom, oldTo, scale) !=
                       IsLayerSclVisible(layer.visibleFromScale, layer.visibleToScale, scale);
    const bool staysHidden = !(oldFlags & KrtLayer::kVisible) && !(layer.flags & KrtLayer::kVisible);

    // A number another layer holds refuses the whole update: nothing is
    // written (the name and the look given with it neither), the records
    // taken go unused and the host is answered 0.
    if (!map_layer_Set(window, h, nullptr, 0, pageLayer ? oldNumber : layer.number,
                       pageLayer ? nullptr : layer.name.c_str(), line.color, fill, line.style, line.width,
                       layer.flags, line.flags, 1, 0)) {
        Undo_DropSince(kernel, recordsBefore);
        return 0;
    }
    LayerZoomSet(kernel, h, layer.visibleFromScale, layer.visibleToScale);
    if (LayerTrnsparencyGet(kernel, h) != layer.transparency) {
        LayerTrnsparencySet(kernel, h, layer.transparency);
        repaint = modified = true;
    }
    int32_t number = layer.number;
    map_layer_Get(window, h, nullptr, nullptr, 0, &number, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
    layer.number = number;
    LayerPlaceSet(record, h, layer.order, 1);
    if (number != oldNumber)
        modified = true;
    ComPtr<IDispatch> now = ComPtr<IDispatch>::Adopt(ReadLayer(control, h));
    if (was && now && SameLayer(*static_cast<KrtLayer *>(was.get()), *static_cast<KrtLayer *>(now.get()))) {
        // Nothing the engine keeps changed: the records taken go unused.
        Undo_DropSince(kernel, recordsBefore);
        return h;
    }

    if (modified)
        MarkMapModified(control);
    if (repaint && !staysHidden)
        InvalidateObject(control, h);
    Undo_SetNewStep(window, kernel, kStepChangeLayer);
    return h;
}

OBJHANDLE UpdateGroup(CMapCtrl &control, KrtGroup &group)
{
    OBJectKernel *kernel = control.wndRes()->kernel;
    if (!group.hObject || GetOBJectClassID(kernel, group.hObject) != CLASS_GROUP)
        return 0;
    const OBJHANDLE h = group.hObject;
    ComPtr<IDispatch> was = ComPtr<IDispatch>::Adopt(ReadGroup(control, h));
    const auto *before = static_cast<const KrtGroup *>(was.get());
    // "Root" names the layer-group root, by which the editor finds the top of
    // its theme tree: no theme takes that name, as in the editor's own
    // rename (a theme so named could never be renamed or removed in the
    // layer list again). The name is not written; the parent still is.
    std::string name = group.name;
    if (before && name == LAYER_GROUP_ROOT_NAME && LG_IsLayerGroup(kernel, h) && LG_RootGet(kernel, h) != h)
        name = before->name;
    // The name and the parent the group has already: nothing to write.
    if (before && before->name == name && before->parent == group.parent)
        return h;
    // The group's copy is kept for undo before its name changes, and so are
    // the member lists a new parent re-links; inside a host's step they are
    // part of it, else they close a step of their own.
    const OBJHANDLE oldParent = before ? before->parent : 0;
    const int recordsBefore = Undo_GetPositionCurStep(kernel);
    control.StopForHostWrite();
    Undo_ChangeObject(kernel, h);
    if (group.parent != oldParent) {
        if (oldParent)
            Undo_ChangeObject(kernel, oldParent);
        if (group.parent)
            Undo_ChangeObject(kernel, group.parent);
    }
    GrupNameSet(kernel, h, name.c_str());
    ParentGroupSet(kernel, h, group.parent);
    ComPtr<IDispatch> now = ComPtr<IDispatch>::Adopt(ReadGroup(control, h));
    const auto *after = static_cast<const KrtGroup *>(now.get());
    if (before && after && before->name == after->name && before->parent == after->parent) {
        // The engine kept nothing new (a parent it refused): no step, no mark.
        Undo_DropSince(kernel, recordsBefore);
        return h;
    }
    MarkMapModified(control);
    Undo_SetNewStep(control.hwnd(), kernel, kStepChangeLayer);
    return h;
}

IDispatch *ReadPoly(CMapCtrl &control, OBJHANDLE h, bool polyline)
{
    const HWND window = control.hwnd();
    auto read = polyline ? map_polyline_Get : map_polygon_Get;
    int32_t total = 0;
    read(window, h, &total, nullptr, 0);
    std::vector<MAP_COORDPT> points(size_t(std::max(total, 0)));
    const int32_t copied = read(window, h, &total, points.data(), int32_t(points.size()));
    points.resize(size_t(std::clamp(copied, 0, int32_t(points.size()))));
    auto *poly = new KrtPoly;
    poly->map = MapLink(&control);
    poly->hObject = h;
    poly->hLayer = control.GetObjectLayer(h);
    poly->isPolyline = polyline;
    poly->points().Assign(std::move(points));
    return poly;
}

IDispatch *ReadText(CMapCtrl &control, OBJHANDLE h)
{
    uint32_t length = 0;
    char buffer[2048] = {};
    char face[32] = {};
    MAP_COORDPT anchor{0, 0};
    int32_t size = 0;
    int style = 0, angle = 0, unused = 0, ownColour = 0;
    COLORREF colour = 0;
    uint16_t flags = 0;
    uint8_t charSet = 0;
    // The engine keeps one angle, the escapement; the second angle output is
    // always 0.
    if (!map_text_GetEx(control.hwnd(), h, &length, buffer, sizeof buffer, &anchor, face, sizeof face, &size,
                        &style, &colour, &angle, &unused, &flags, &charSet, &ownColour))
        return nullptr;
    buffer[sizeof buffer - 1] = 0;
    face[sizeof face - 1] = 0;
    auto *text = new KrtText;
    text->map = MapLink(&control);
    text->hObject = h;
    text->hLayer = control.GetObjectLayer(h);
    text->text = buffer;
    text->x = anchor.x;
    text->y = anchor.y;
    text->size = size;
    text->font = {size, face, uint16_t(style), int16_t(charSet)};
    // The individual font fields read what the engine keeps too: a host
    // that reads FontName of a text in the map gets its face, not "".
    text->faceName = face;
    text->fontStyle = uint16_t(style);
    text->charSet = int16_t(charSet);
    text->color = colour;
    text->escapement = angle;
    text->rotation = 0;
    text->flags = flags;
    text->ownColour = ownColour;
    return text;
}

// The raster's placement and record as the engine keeps them; false for
// what is not a raster.
bool ReadRasterInto(CMapCtrl &control, OBJHANDLE h, KrtRaster &raster)
{
    OBJectKernel *kernel = control.wndRes()->kernel;
    const char *locked = RasterObjectLock(kernel, h);
    if (!locked)
        return false;
    const RasterObjectData data = RasterRecordLoad(locked);
    const MAP_COORDRECT bound = BoundOf(kernel, h);
    raster.originX = bound.x1;
    raster.originY = bound.y1;
    raster.width = Saturate(int64_t(bound.x2) - bound.x1);
    raster.height = Saturate(int64_t(bound.y2) - bound.y1);
    raster.rasterScale = data.scale;
    raster.frameVisible = data.frameVisible != 0;
    raster.imageVisible = data.imageVisible != 0;
    raster.clipMode = data.clippingMode != 0;
    raster.fileName.assign(data.fileName, strnlen(data.fileName, sizeof data.fileName));
    const std::string format(data.formatName, strnlen(data.formatName, sizeof data.formatName));
    raster.fileFormat = RasterFormatNumber(format.c_str());
    int32_t pixelsX = 0, pixelsY = 0;
    if (RasterObjectPixelSize(kernel, h, &pixelsX, &pixelsY)) {
        const int unit = control.view() ? control.view()->projection.baseUnit : 0;
        const long scale = data.scale > 0 ? data.scale : RASTER_DEFAULT_SCALE;
        auto resolution = [&](int32_t pixels, int32_t size) {
            const double r = size > 0 ? ResOrDim(unit, pixels, size, 1, scale) : 0.0;
            return std::isfinite(r) && r > 0.0 ? r : 0.0;
        };
        raster.resolutionX = resolution(pixelsX, raster.width);
        raster.resolutionY = resolution(pixelsY, raster.height);
    }
    return true;
}

IDispatch *ReadRaster(CMapCtrl &control, OBJHANDLE h)
{
    auto *raster = new KrtRaster;
    if (!ReadRasterInto(control, h, *raster)) {
        raster->Release();
        return nullptr;
    }
    raster->map = MapLink(&control);
    raster->hObject = h;
    raster->hLayer = control.GetObjectLayer(h);
    return raster;
}

IDispatch *ReadLayer(CMapCtrl &control, OBJHANDLE h)
{
    _WNDRES *record = control.wndRes();
    int32_t number = 0, fill = 0, style = 0, width = 0;
    COLORREF colour = 0;
    uint16_t flags = 0, lineFlags = 0;
    char name[256] = {};
    if (GetOBJectClassID(record->kernel, h) != CLASS_LAYER)
        return nullptr;
    map_layer_Get(control.hwnd(), h, nullptr, nullptr, 0, &number, name, sizeof name, &colour, &fill, &style,
                  &width, &flags, &lineFlags);
    auto *layer = new KrtLayer;
    layer->map = MapLink(&control);
    layer->hObject = h;
    layer->number = number;
    layer->name = name;
    KrtLineStyle &line = layer->lineStyle();
    line.color = colour;
    line.style = style;
    line.width = width;
    line.flags = lineFlags;
    layer->flags = flags;
    layer->fillColor = uint32_t(fill) & 0x00FFFFFFu;
    const int32_t pattern = int32_t((uint32_t(fill) >> 24) & 0xFF);
    layer->fillPattern = pattern == 0xFF ? 0 : pattern;
    LayerZoomGet(record->kernel, h, &layer->visibleFromScale, &layer->visibleToScale);
    layer->order = LayerPlaceGet(record, h);
    layer->transparency = LayerTrnsparencyGet(record->kernel, h);
    return layer;
}

IDispatch *ReadGroup(CMapCtrl &control, OBJHANDLE h)
{
    OBJectKernel *kernel = control.wndRes()->kernel;
    auto *group = new KrtGroup;
    group->map = MapLink(&control);
    group->hObject = h;
    group->hLayer = 0;
    uint32_t length = 0;
    if (GroupNameGet(kernel, h, &length, nullptr, 0) && length > 0) {
        std::vector<char> buffer(size_t(length) + 2, '\0');
        GroupNameGet(kernel, h, &length, buffer.data(), uint32_t(buffer.size()));
        group->name = buffer.data();
    }
    group->parent = map_object_group_Get(control.hwnd(), h);
    return group;
}

bool HasMap(CMapCtrl &control) { return control.wndRes() && control.wndRes()->kernel; }

} // namespace

int AutomationObjectType(IDispatch *object)
{
    if (LibraryObjectAs<KrtPoly>(object))
        return kObjectTypePolyline;
    if (LibraryObjectAs<KrtText>(object))
        return kObjectTypeText;
    if (LibraryObjectAs<KrtLegend>(object))
        return kObjectTypeLegend;
    if (LibraryObjectAs<KrtRaster>(object))
        return kObjectTypeRaster;
    if (LibraryObjectAs<KrtPresentation>(object))
        return kObjectTypePresentation;
    if (LibraryObjectAs<KrtLayer>(object))
        return kObjectTypeLayer;
    if (LibraryObjectAs<KrtGroup>(object))
        return kObjectTypeGroup;
    return kObjectTypeNone;
}

OBJHANDLE AutomationObjectHandle(IDispatch *object)
{
    if (auto *o = LibraryObjectAs<KrtPoly>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtText>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtLegend>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtRaster>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtPresentation>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtLayer>(object))
        return o->hObject;
    if (auto *o = LibraryObjectAs<KrtGroup>(object))
        return o->hObject;
    return 0;
}

bool OfAnotherMap(CMapCtrl &control, IDispatch *object)
{
    const MapLink *link = nullptr;
    if (auto *o = LibraryObjectAs<KrtPoly>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtText>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtRaster>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtLayer>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtGroup>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtLegend>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtPresentation>(object))
        link = &o->map;
    else if (auto *o = LibraryObjectAs<KrtObject>(object))
        link = &o->map();
    return link && link->bound() && link->control() != &control;
}

OBJHANDLE KrtObjectFromAutomation(CMapCtrl &control, IDispatch *object)
{
    if (!HasMap(control))
        return 0;
    if (auto *poly = LibraryObjectAs<KrtPoly>(object))
        return CreatePoly(control, *poly);
    if (auto *text = LibraryObjectAs<KrtText>(object))
        return CreateText(control, *text);
    if (auto *raster = LibraryObjectAs<KrtRaster>(object))
        return CreateRaster(control, *raster);
    if (auto *layer = LibraryObjectAs<KrtLayer>(object))
        return CreateLayer(control, *layer);
    if (auto *group = LibraryObjectAs<KrtGroup>(object))
        return CreateGroup(control, *group);
    if (auto *legend = LibraryObjectAs<KrtLegend>(object)) {
        const OBJHANDLE h = control.CreateDefaultLegend(*legend);
        if (h)
            MarkMapModified(control);
        return h;
    }
    if (LibraryObjectAs<KrtPresentation>(object))
        return CreateEnginePresentation(control, object);
    if (AutomationObjectType(object) == kObjectTypeNone)
        RefuseUntyped(control, object);
    return 0;
}

OBJHANDLE KrtObjectUpdateEngine(CMapCtrl &control, IDispatch *object)
{
    if (!HasMap(control))
        return 0;
    // A copy read from another map names an object of that map: written
    // here, it would overwrite whatever object of this map has the number.
    if (OfAnotherMap(control, object))
        model::ThrowBadOleType();
    // An object the user discarded stays in the store, hidden, for undo: to
    // a host it is gone, and a copy of it writes nothing into it.
    OBJectKernel *kernel = control.wndRes()->kernel;
    if (const OBJHANDLE named = AutomationObjectHandle(object);
        named && GetOBJectClassID(kernel, named) && !IsOBJectInDocument(kernel, named))
        return 0;
    if (auto *poly = LibraryObjectAs<KrtPoly>(object))
        return UpdatePoly(control, *poly);
    if (auto *text = LibraryObjectAs<KrtText>(object))
        return UpdateText(control, *text);
    if (auto *raster = LibraryObjectAs<KrtRaster>(object))
        return UpdateRaster(control, *raster);
    if (auto *layer = LibraryObjectAs<KrtLayer>(object))
        return UpdateLayer(control, *layer);
    if (auto *group = LibraryObjectAs<KrtGroup>(object))
        return UpdateGroup(control, *group);
    if (auto *legend = LibraryObjectAs<KrtLegend>(object)) {
        // The legend as it reads already: nothing to write, no change to
        // save.
        if (control.LegendStandsAsItIs(*legend))
            return legend->hObject;
        // A copy that writes the same record (its options from the copy's
        // defaults among them) changes nothing either.
        LegendRecord before{}, after{};
        const bool had = LegendRead(control.wndRes()->kernel, legend->hObject, &before);
        const OBJHANDLE h = control.UpdateLegend(*legend);
        if (h && !(had && LegendRead(control.wndRes()->kernel, h, &after) &&
                   std::memcmp(&before, &after, sizeof before) == 0))
            MarkMapModified(control);
        return h;
    }
    if (LibraryObjectAs<KrtPresentation>(object))
        return UpdateEnginePresentation(control, object);
    return 0;
}

IDispatch *KrtObjectReadEngine(CMapCtrl &control, OBJHANDLE object)
{
    if (!HasMap(control) || !object)
        return nullptr;
    switch (control.GetObjectType(object)) {
    case kObjectTypePolyline:
        return ReadPoly(control, object, true);
    case kObjectTypePolygon:
        return ReadPoly(control, object, false);
    case kObjectTypeText:
        return ReadText(control, object);
    case kObjectTypeRaster:
        return ReadRaster(control, object);
    case kObjectTypeLayer:
        return ReadLayer(control, object);
    case kObjectTypeGroup:
        return ReadGroup(control, object);
    case kObjectTypeLegend:
        return control.ReadLegend(object);
    case kObjectTypePresentation:
        return ReadEnginePresentation(control, object);
    default:
        return nullptr;
    }
}

int KrtObjectDeleteEngine(CMapCtrl &control, OBJHANDLE object)
{
    // Only map objects: a number that names a root or an internal object of
    // the store deletes nothing.
    if (!HasMap(control) || !object)
        return 0;
    const int type = control.GetObjectType(object);
    if (type == kObjectTypeNone)
        return 0;
    OBJectKernel *kernel = control.wndRes()->kernel;
    // The layer groups' root holds every layer: deleting it would empty the
    // map, so it stays.
    if (type == kObjectTypeGroup && LG_RootGet(kernel, object) == object)
        return 0;
    // The page layer, the page and its nail stay too, and a group holding
    // one of them: without them the map has no page to set up, print or
    // show.
    if (HoldsPageObject(kernel, object))
        return 0;
    control.StopForHostWrite();
    const MAP_COORDRECT old = BoundOf(kernel, object);
    if (type == kObjectTypeLayer) {
        Undo_DeleteTree(kernel, object);
        Undo_SetNewStep(control.hwnd(), kernel, kStepDeleteLayer);
    } else if (type == kObjectTypePresentation && control.wndRes()->undoEnabled != 0) {
        // What the engine keeps for a presentation besides its objects goes
        // with it: its spreadsheet conversations and a grid's computation.
        DisconnectPresColumns(kernel, object);
        GridEngineRelease(kernel, object);
        map_objects_Delete(control.hwnd(), &object, 1, 0);
    } else if (control.wndRes()->undoEnabled == 0) {
        // Inside a host's undo step the object can come back with the step.
        Undo_DeleteTree2(kernel, object, REF_FILTER_FORWARD);
    } else {
        map_objects_Delete(control.hwnd(), &object, 1, 0);
    }
    MarkMapModified(control);
    InvalidateRect(control, old);
    return 0;
}

int KrtObjectMoveEngine(CMapCtrl &control, OBJHANDLE object, int32_t dx, int32_t dy)
{
    if (!HasMap(control) || !object)
        return 0;
    OBJectKernel *kernel = control.wndRes()->kernel;
    // A deleted object (kept hidden for Undo, or gone) is on no map: moving
    // it would change what Undo gives back, and record it in a host's step.
    if (IsOBJectDeleted(kernel, object) || IsUndoneObj(kernel, object))
        return 0;
    // A shift that carries a point past the coordinate range would pile the
    // object's points up at the edge, a shape no move back restores: the
    // object stays where it is.
    if (const MAP_COORDRECT r = BoundOf(kernel, object);
        r.x1 <= r.x2 && r.y1 <= r.y2 &&
        !(InCoordinateRange(int64_t(r.x1) + dx) && InCoordinateRange(int64_t(r.x2) + dx) &&
          InCoordinateRange(int64_t(r.y1) + dy) && InCoordinateRange(int64_t(r.y2) + dy)))
        return 0;
    control.StopForHostWrite();
    InvalidateObject(control, object);
    int moved = 0;
    if (control.wndRes()->undoEnabled == 0) {
        // Inside a host's undo step each object the move changes (a list's
        // members one by one) is part of it.
        if (const uint16_t cls = GetOBJectClassID(kernel, object); cls && (dx || dy))
            moved = ObjectMove(kernel, object, dx, dy, cls, 1) ? 1 : 0;
    } else {
        moved = map_objects_Move(control.hwnd(), &object, 1, dx, dy, 1);
    }
    InvalidateObject(control, object);
    if (moved)
        MarkMapModified(control);
    return moved;
}

int InvalidateObject(CMapCtrl &control, OBJHANDLE object)
{
    if (HasMap(control) && object)
        InvalidateRect(control, BoundOf(control.wndRes()->kernel, object));
    return 0;
}

int MoveObjectToLayer(CMapCtrl &control, OBJHANDLE object, OBJHANDLE layer)
{
    if (!HasMap(control) || !object || DiscardedObject(control, object))
        return 0;
    // Only an object of the map that a layer can hold moves: a layer, a
    // group or a handle naming nothing is left alone, and the map unmarked.
    const uint16_t cls = GetOBJectClassID(control.wndRes()->kernel, object);
    if (!cls || IsListClass(cls))
        return 0;
    // An object given the layer it is in (layer 0 being the active layer)
    // stays as it is: nothing moves and the map has no change to save.
    const OBJHANDLE target = layer ? layer : control.GetObjectLayer(0);
    const OBJHANDLE current = map_object_layer_Get(control.hwnd(), object);
    if (current == target)
        return 1;
    // The page layer holds the page and its nail alone: the page taken out
    // of it is lost to the map (no page to set up, print or show), and an
    // object put into it is hidden with it.
    OBJectKernel *kernel = control.wndRes()->kernel;
    if (IsPageLayer(kernel, current) || IsPageLayer(kernel, target))
        return 0;
    control.StopForHostWrite();
    const int done = map_layer_Set(control.hwnd(), layer, &object, 1, -1, nullptr, 0xFFFFFFFF, -1, -1, -1,
                                   LDF_OWN_STATE, LAYER_FLAGS_KEEP, 0, 0);
    if (done)
        MarkMapModified(control);
    return done;
}

bool DiscardedObject(CMapCtrl &control, OBJHANDLE object)
{
    OBJectKernel *kernel = control.wndRes() ? control.wndRes()->kernel : nullptr;
    return kernel && object && GetOBJectClassID(kernel, object) && !IsOBJectInDocument(kernel, object);
}

void MarkMapModified(CMapCtrl &control)
{
    if (control.wndRes())
        control.wndRes()->flags |= WNDRES_MODIFIED;
}
