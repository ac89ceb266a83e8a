// The map operations of the wrapper: thin compositions of the control's
// members. Views read from a map object (Layer, Text, Raster, Group) are
// copies, so every change below is written back through the object.
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"

#include "editor/shell/support/paths.h"
#include "editor/shell/support/text_routines.h"
#include "platform/registry.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

namespace {

// Rounds to the nearest integer, an exact half to the even neighbour; a
// value past the 32-bit integers holds at the nearer end of them, and one
// that is not a number gives 0 (a conversion of either is undefined).
int32_t RoundEven(double v)
{
    if (std::isnan(v))
        return 0;
    // An exact half goes to the even neighbour under the default rounding mode: 2.5 gives 2 and
    // 3.5 gives 4.
    const double r = std::nearbyint(v);
    // Both limits are tested while the value is still a double, so the cast at the end only meets
    // values that fit.
    if (r >= double(INT32_MAX))
        return INT32_MAX;
    if (r <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(r);
}

// Tenths of a degree as a text's escapement keeps them: an angle past the
// 32-bit integers comes to the same direction by whole turns; one that is
// not a finite number is no turn.
int32_t EscapementOf(double degrees)
{
    double tenths = degrees * 10;
    // The test is written negated so that a value that is not a number enters the branch too. For
    // 300000000 degrees the tenths are 3000000000, and the remainder by 3600 is 1200, which is 120
    // degrees. An infinite angle turns into not-a-number here, and RoundEven makes that 0.
    if (!(std::fabs(tenths) < double(INT32_MAX)))
        tenths = std::fmod(tenths, 3600.0);
    return RoundEven(tenths);
}

constexpr int kSectorBase = 65536;
// The face of symbol texts.
constexpr std::string_view kSymbolFont = "Wingdings";
constexpr int kLinkSector = 1;
// SetLinkPath keeps the number of path parts in slot 0 and leaves slots 1 and 2 empty.
constexpr int kLinkFirstSlot = 3;
constexpr int kLinkSlots = 13; // slots 3 to 15

// A sector owns sixteen consecutive layer numbers, so sector 1, slot 3 is 65536 + 16 + 3 = 65555.
// A slot of 16 or more would land on a number of the next sector.
int32_t SectorLayerNumber(int sector, int slot) { return kSectorBase + sector * 16 + slot; }

// The new object put on the layer where both are given; the object as it
// was. The map makes it in the active layer: when that is the layer asked
// for, it stays (a move costs the map a step of its own).
IKrtObject OnLayer(IKrtObject object, const IKrtObject &layer)
{
    if (object && layer) {
        const int32_t target = layer.hObject();
        if (object.hLayer() != target)
            object.PuthLayer(target);
    }
    return object;
}

// A new text object of the text, locked to its position (x, y).
IKrtText TextAt(const std::string &text, int32_t x, int32_t y)
{
    const IKrtText t = IKrtText::New();
    t.PutText(text);
    const IKrtPoint at = IKrtPoint::New();
    at.Putx(x);
    at.Puty(y);
    t.PutPosition(at);
    t.PutLockTo(1);
    return t;
}

} // namespace

// Gives the first layer in the map's order that the predicate accepts, or an empty object. The
// layer view handed over may itself be empty, which is why the callers' predicates test it before
// reading from it.
IKrtObject TPMap::FirstLayer(const std::function<bool(const IKrtLayer &)> &match) const
{
    IKrtObject found;
    ForEachObject(control_.MapLayers(), [&](const IKrtObject &o) {
        if (match(o.Layer()))
            found = o;
        // The callback's answer says whether to go on, so the walk ends at the first match.
        return found.IsNone();
    });
    return found;
}

// --- Objects -----------------------------------------------------------------------

IKrtObject TPMap::AddObject(const KrtDispatch &object)
{
    const TTraceScope trace("TPMap.AddObject()");
    const IKrtObjects objects = control_.MapObjects();
    const int32_t handle = objects.Add(object);
    // Add answers with a handle, and one that is not positive means the map did not take the
    // object. The result is fetched from the map by that handle, so later changes reach the placed
    // object and not the view passed in.
    return handle > 0 ? objects.Item(handle) : IKrtObject();
}

IKrtObject TPMap::AddPoly(const IKrtPoly &poly, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddPoly()");
    return OnLayer(AddObject(poly), layer);
}

IKrtObject TPMap::AddText(const IKrtText &text, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddText()");
    return OnLayer(AddObject(text), layer);
}

IKrtObject TPMap::NewText(const std::string &text, int32_t x, int32_t y, const TFontSpec *font,
                          const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.NewText()");
    const IKrtText t = TextAt(text, x, y);
    // Without a font only the size is set, to 8, and the face and colour stay as the new text
    // object has them.
    if (font) {
        t.PutFont(IStdFont::Of(font->Name, font->Size));
        t.PutSize(font->Size);
        t.PutColor(font->Color);
    } else {
        t.PutSize(8);
    }
    // Turned off in both cases, so that the text shows its own colour and not that of its layer.
    t.PutUseLayerColor(false);
    return AddText(t, layer);
}

IKrtObject TPMap::NewSymbol(char character, int32_t x, int32_t y, int32_t size, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.NewSymbol()");
    const IKrtText t = TextAt(std::string(1, character), x, y);
    // A size below 1 is raised to 1, for the font and for the text alike, so that the two agree.
    t.PutFont(IStdFont::Of(kSymbolFont, std::max(size, 1)));
    t.PutSize(std::max(size, 1));
    t.PutHorizontalAlignment(1);
    t.PutVerticalAlignment(1);
    t.PutUseLayerColor(true);
    return AddText(t, layer);
}

bool TPMap::IsSymbolText(const IKrtObject &object) const
{
    const TTraceScope trace("TPMap.IsSymbolText()");
    if (object.IsNone() || object.ObjectType() != otText)
        return false;
    const IKrtText t = object.Text();
    // Exactly one byte in exactly this face counts. A longer text in the symbol face is an
    // ordinary text, as NewSymbol makes texts of a single character.
    return t.Text().size() == 1 && t.Font().Name() == kSymbolFont;
}

IKrtObject TPMap::NewGroup() { return AddObject(IKrtGroup::New()); }

// Copies polylines, polygons and texts by adding the object's view as a new object. Any other type
// gives an empty object and leaves the map as it was; rasters go through CopyRaster.
IKrtObject TPMap::CopyObject(const IKrtObject &object)
{
    const TTraceScope trace("TPMap.CopyObject()");
    if (object.IsNone())
        return {};
    IKrtObject copy;
    switch (object.ObjectType()) {
    case otPolyline:
    case otPolygon:
        copy = AddObject(object.Poly());
        break;
    case otText:
        copy = AddObject(object.Text());
        break;
    default:
        return {};
    }
    // A new object arrives in the active layer, so the copy is moved to the layer of its original.
    if (copy)
        copy.PuthLayer(object.hLayer());
    return copy;
}

IKrtObject TPMap::CopyRaster(const IKrtObject &raster)
{
    const TTraceScope trace("TPMap.CopyRaster()");
    if (raster.IsNone() || raster.ObjectType() != otRaster)
        return {};
    const IKrtRaster source = raster.Raster();
    const IKrtRaster r = IKrtRaster::New();
    // Only the file name goes into the new raster, and AddRaster works out the format afresh.
    r.PutFileName(source.FileName());
    IKrtObject copy = AddRaster(r);
    if (copy) {
        // The place and size are written once the raster is in the map. They go into a copy of its
        // view, so without the PutRaster below they would be lost.
        const IKrtRaster placed = copy.Raster();
        placed.PutOriginX(source.OriginX());
        placed.PutOriginY(source.OriginY());
        placed.PutWidth(source.Width());
        placed.PutHeight(source.Height());
        copy.PutRaster(placed);
    }
    return copy;
}

IKrtObject TPMap::AddRaster(const IKrtRaster &raster)
{
    const TTraceScope trace("TPMap.AddRaster()");
    // The control decides whether the file matches a format: the first one
    // it accepts wins; TIFF is tried only for ".tif" files.
    std::vector<int32_t> formats = {0, 3, 1};
    // For a ".tif" file, in upper or lower case, the order becomes 2, 0, 3, 1. The extension
    // ".tiff" does not match, so such a file is tried as 0, 3 and 1.
    if (SameTextIgnoringCase(ExtractFileExt(raster.FileName()), ".tif"))
        formats.insert(formats.begin(), 2);
    const IKrtObjects objects = control_.MapObjects();
    // Cleared at the start so that the reason left at the end belongs to this call and not to an
    // earlier raster.
    rasterRefusal_.clear();
    for (int32_t format : formats) {
        raster.PutFileFormat(format);
        int32_t handle = 0;
        try {
            handle = objects.Add(raster);
        } catch (const ControlException &e) {
            handle = 0; // a format the control cannot read the file with
            // The file's own converter tells why; the others that it is
            // not theirs.
            if (rasterRefusal_.empty() && e.text().find("\" is not a ") == std::string::npos)
                rasterRefusal_ = e.text();
        }
        if (handle > 0) {
            // An earlier format may have left its reason here although this one worked, so a
            // success leaves no reason behind.
            rasterRefusal_.clear();
            control_.PutIsModified(true);
            return objects.Item(handle);
        }
    }
    return {};
}

IKrtObject TPMap::AddRasterOnLayer(const IKrtRaster &raster, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddRasterOnLayer()");
    return OnLayer(AddRaster(raster), layer);
}

// Puts another file in a raster's place. The new raster is added before the old one is deleted, so
// a file the control refuses leaves the old raster and its labels untouched.
IKrtObject TPMap::ReplaceRasterFile(const IKrtObject &raster, const std::string &fileName)
{
    const TTraceScope trace("TPMap.ReplaceRasterFile()");
    if (raster.IsNone() || raster.ObjectType() != otRaster)
        return {};
    // The view is a copy of the old raster's, so what is not overwritten here goes along to the
    // new one. The two resolutions are zeroed because they belonged to the old file.
    const IKrtRaster q = raster.Raster();
    q.PutFileName(fileName);
    q.PutDouble("ResolutionX", 0);
    q.PutDouble("ResolutionY", 0);
    // Read before the old raster goes, and its labels with it.
    const TCarriedIdentifier identifiers[2] = {TCarriedIdentifier::Of(*this, raster, true),
                                               TCarriedIdentifier::Of(*this, raster, false)};
    const IKrtObject made = AddRasterOnLayer(q, GetObject(raster.hLayer()));
    if (!made)
        return {};
    // The old raster and its labels must be gone before the identifiers are given out again, since
    // the map holds each identifier once.
    DeleteObject(raster);
    for (const TCarriedIdentifier &c : identifiers)
        c.DropOldLabel(*this);
    identifiers[0].GiveTo(*this, made, true);
    identifiers[1].GiveTo(*this, made, false);
    return made;
}

// Removes an object and tells whether it went. An empty object, one of no type and the page are
// refused with false, and a layer is passed on to DeleteLayer.
bool TPMap::DeleteObject(const IKrtObject &object)
{
    const TTraceScope trace("TPMap.DeleteObject()");
    if (object.IsNone())
        return false;
    const int32_t type = object.ObjectType();
    if (type == otNone || type == otPage)
        return false;
    if (type == otLayer)
        return DeleteLayer(object);
    // The handle is read before the removal, as it is needed afterwards to ask the map what became
    // of the object.
    const int32_t handle = object.hObject();
    const IKrtObjects objects = control_.MapObjects();
    objects.Remove(handle);
    // Remove answers 0 whatever happened: the object went when its handle
    // reads as no object.
    return objects.Item(handle).ObjectType() == otNone;
}

IKrtObject TPMap::GetObject(int32_t handle) const
{
    const TTraceScope trace("TPMap.GetObject()");
    // A handle of 0 or below gives an empty object without asking the map. The handle of a removed
    // object may still give one whose type is otNone, so a caller that must know looks at the
    // type, as GetIdentifierTexts does.
    return handle > 0 ? control_.MapObjects().Item(handle) : IKrtObject();
}

IKrtObject TPMap::FindObject(const std::string &identifier) const
{
    const TTraceScope trace("TPMap.FindObject()");
    IKrtObject o = control_.MapObjects().Item(identifier);
    // The lookup may answer with an object of type otNone. It is turned into an empty one, so
    // callers need a single test.
    return o && o.ObjectType() != otNone ? o : IKrtObject();
}

void TPMap::ZoomToObject(const IKrtObject &object, int steps)
{
    const TTraceScope trace("TPMap.ZoomToObject()");
    // The box is read once and serves every zoom call. With steps at 0 or below only the first
    // zoom, the one passing true, is made.
    const IKrtRect r = object.BoundingRectangle();
    control_.Zoom(r, true);
    for (int i = 0; i < steps; ++i)
        control_.Zoom(r, false);
}

bool TPMap::IsBlank() const
{
    const TTraceScope trace("TPMap.IsBlank()");
    bool blank = true;
    ForEachObject(control_.MapObjects(), [&](const IKrtObject &o) {
        const int32_t t = o.ObjectType();
        // Only polylines, polygons and texts count as content, so a map with just layers, groups
        // or rasters is blank, and so is one without objects. The walk stops at the first object
        // that counts.
        blank = t != otPolyline && t != otPolygon && t != otText;
        return blank;
    });
    return blank;
}

bool TPMap::InMapBounds(int32_t x, int32_t y) const
{
    const TTraceScope trace("TPMap.InMapBounds()");
    const IKrtRect r = control_.MapObjects().BoundingRectangle();
    // A point on an edge is inside. Top is taken as the smaller y and bottom as the larger one.
    return r.left() <= x && x <= r.right() && r.top() <= y && y <= r.bottom();
}

// --- Layers ------------------------------------------------------------------------

int32_t TPMap::NextLayerNumber() const
{
    const TTraceScope trace("TPMap.NextLayerNumber()");
    // R is the smallest number from 100 not seen yet; numbers above it wait
    // in a sorted set until R reaches them.
    int64_t r = 100;
    std::set<int64_t> above;
    ForEachObject(control_.MapLayers(), [&](const IKrtObject &o) {
        const int64_t n = o.Layer().Number();
        // One pass is enough whatever order the layers come in. With 101, 100 and 103, the 101
        // waits in the set, 100 moves r to 101 and the waiting 101 moves it on to 102, while 103
        // stays above, so the answer is 102. Numbers below 100 and repeated ones change nothing.
        if (n == r) {
            ++r;
            while (above.erase(r))
                ++r;
        } else if (n > r) {
            above.insert(n);
        }
        return true;
    });
    // Counting in 64 bits lets r step past the largest 32-bit number without overflow, and the
    // result is held at that number.
    return int32_t(std::min<int64_t>(r, INT32_MAX));
}

// Adds the layer first and then writes its number through a fresh view. The number asked for is a
// wish: a caller that depends on it must read it back from the returned layer.
IKrtObject TPMap::DoAddLayer(const IKrtLayer &layer, int32_t number)
{
    const TTraceScope trace("TPMap.DoAddLayer()");
    // The map refuses a number another layer holds: such a number, or none,
    // is replaced by the next free one before the layer is written.
    if (number < 1 || LayerNumberTaken(number))
        number = NextLayerNumber();
    IKrtObject o = AddObject(layer);
    if (o.IsNone())
        return {};
    const IKrtLayer l = o.Layer();
    l.PutNumber(number);
    o.PutLayer(l);
    SetLayerArgs(o);
    // Fired last, so that listeners find the layer with its final number and settings.
    FireEvent(meContentChanged);
    return o;
}

IKrtObject TPMap::NewLayer(const std::string &name, int32_t number)
{
    const TTraceScope trace("TPMap.NewLayer()");
    const IKrtLayer l = IKrtLayer::New();
    l.PutName(name);
    return DoAddLayer(l, number);
}

IKrtObject TPMap::NewLayerAt(const std::string &name, int32_t order)
{
    const TTraceScope trace("TPMap.NewLayerAt()");
    const IKrtLayer l = IKrtLayer::New();
    l.PutName(name);
    // The order is set on the view before the layer is added, so it reaches the map together with
    // the name.
    l.PutOrder(order);
    return DoAddLayer(l, NextLayerNumber());
}

int32_t TPMap::RenumberLayer(const IKrtObject &object)
{
    const TTraceScope trace("TPMap.RenumberLayer()");
    if (object.IsNone() || object.ObjectType() != otLayer)
        return -1;
    // The layer's present number counts as taken, so a sole layer numbered 100 becomes 101.
    const int32_t number = NextLayerNumber();
    const IKrtLayer l = object.Layer();
    l.PutNumber(number);
    object.PutLayer(l);
    return number;
}

int32_t TPMap::SetLayerOrder(const IKrtObject &object, int32_t order)
{
    const TTraceScope trace("TPMap.SetLayerOrder()");
    if (object.IsNone() || object.ObjectType() != otLayer)
        return -1;
    const IKrtLayer l = object.Layer();
    l.PutOrder(order);
    object.PutLayer(l);
    // Read again from the map, so the caller learns the order the layer really holds, which may
    // differ from the one asked for.
    return object.Layer().Order();
}

IKrtObject TPMap::GetActiveLayer() const
{
    const TTraceScope trace("TPMap.GetActiveLayer()");
    return FirstLayer([](const IKrtLayer &l) { return l && l.Active(); });
}

void TPMap::SetActiveLayer(const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.SetActiveLayer()");
    if (layer.IsNone() || IsPageOutlineLayer(layer))
        return;
    const IKrtLayer l = layer.Layer();
    // An active layer is also made visible and selectable. These changes sit in a copy of the
    // view, so the early return for a private name below leaves the map's layer as it was.
    l.PutVisible(true);
    l.PutSelectable(true);
    l.PutActive(true);
    const std::string name = l.Name();
    if (!name.empty() && name[0] == '_') {
        // Private layers never become active.
        if (OnMessage)
            OnMessage(*this, "Attempt to make " + name + " ACTIVE");
        return;
    }
    layer.PutLayer(l);
    FireEvent(meActiveLayerChanged);
}

IKrtObject TPMap::GetLayerByNumber(int32_t number) const
{
    const TTraceScope trace("TPMap.GetLayerByNumber()");
    return FirstLayer([number](const IKrtLayer &l) { return l && l.Number() == number; });
}

bool TPMap::LayerNumberTaken(int32_t number, const IKrtObject &layer) const
{
    const IKrtObject holder = GetLayerByNumber(number);
    // With a layer given, that layer does not count as a holder, so it may keep its own number.
    // Without one, any holder makes the number taken.
    return holder && (!layer || holder.hObject() != layer.hObject());
}

IKrtObject TPMap::GetLayerByName(const std::string &name) const
{
    const TTraceScope trace("TPMap.GetLayerByName()");
    return FirstLayer([&name](const IKrtLayer &l) { return l && l.Name() == name; });
}

std::string TPMap::LayerName(int32_t layerHandle) const
{
    const TTraceScope trace("TPMap.LayerName()");
    const IKrtObject o = control_.MapLayers().Item(layerHandle);
    // A handle that leads to no object, or to one that is no layer, gives an empty name.
    return o && o.ObjectType() == otLayer ? o.Layer().Name() : std::string();
}

IKrtObjects TPMap::GetLayerObjects(const IKrtObject &layer) const { return layer.Layer().Objects(); }

void TPMap::SetLayerSelectable(const IKrtObject &layer, bool selectable)
{
    const TTraceScope trace("TPMap.SetLayerSelectable()");
    const IKrtLayer l = layer.Layer();
    l.PutSelectable(selectable);
    layer.PutLayer(l);
}

void TPMap::SetLayerLineStyle(const IKrtObject &layer, int32_t style, int32_t width, int32_t colour,
                              int32_t unitFlag)
{
    const TTraceScope trace("TPMap.SetLayerLineStyle()");
    const IKrtLayer l = layer.Layer();
    // The line style is a copy inside a copy: it has to go back into the layer view, and the view
    // into the layer, or the change is lost.
    const IKrtLineStyle s = l.LineStyle();
    s.PutStyle(style);
    s.PutWidth(width);
    s.PutColor(colour);
    // A flag of 1 turns the width in units off, and any other value turns it on.
    s.PutWidthInUnits(unitFlag != 1);
    l.PutLineStyle(s);
    layer.PutLayer(l);
}

void TPMap::SetLayerFill(const IKrtObject &layer, uint32_t colourWithAlpha, int32_t hatch, int32_t fillFlag)
{
    const TTraceScope trace("TPMap.SetLayerFill()");
    const IKrtLayer l = layer.Layer();
    // The lower three bytes are the colour and the top byte is the alpha, which must be cut off
    // before the value is stored as a colour.
    l.PutFillColor(int32_t(colourWithAlpha & 0xFFFFFF));
    // An alpha of 255 gives 100.0008, rounded to 100, and 128 gives 50.2, rounded to 50.
    l.PutTransparency(RoundEven((colourWithAlpha >> 24) * 0.39216)); // the alpha byte as a percentage
    l.PutFillHatch(hatch);
    l.PutNoFillColor(fillFlag != 1);
    layer.PutLayer(l);
}

bool TPMap::IsPageOutlineLayer(const IKrtObject &object) const
{
    const TTraceScope trace("TPMap.IsPageOutlineLayer()");
    return object && object.ObjectType() == otLayer && object.Layer().Number() == kPageOutlineLayer;
}

bool TPMap::IsPenParkingLayer(const IKrtObject &object) const
{
    const TTraceScope trace("TPMap.IsPenParkingLayer()");
    return object && object.ObjectType() == otLayer && object.Layer().Number() == kPenParkingLayer;
}

// Counts the empty layers and deletes them only when asked to. The count returned is that of the
// layers found, with or without the deletion.
int TPMap::PurgeEmptyLayers(bool remove)
{
    const TTraceScope trace("TPMap.PurgeEmptyLayers()");
    // The layers are gathered first and deleted after the walk, so that the list is not changed
    // while it is being walked.
    std::vector<IKrtObject> empty;
    ForEachObject(control_.MapLayers(), [&](const IKrtObject &o) {
        const IKrtLayer l = o.Layer();
        const int32_t n = l.Number();
        const std::string name = l.Name();
        // Layers with a leading underscore stay although they hold no objects. The sector layers
        // keep their value in an identifier and the "_Grid ID" layer keeps it in its number, so
        // deleting them would lose the link path and the grid.
        if (n != kPageOutlineLayer && n != kPenParkingLayer && (name.empty() || name[0] != '_') &&
            l.Objects().Count() == 0)
            empty.push_back(o);
        return true;
    });
    if (remove) {
        // Declared ahead of the loop so that it spans all the deletions and ends after the last
        // one.
        const THeldEvent held(*this, meObjectsRemoved, true);
        for (const IKrtObject &o : empty)
            DeleteLayer(o);
    }
    return int(empty.size());
}

int32_t TPMap::GridSystem() const
{
    const TTraceScope trace("TPMap.GridSystem()");
    int32_t grid = 255;
    ForEachObject(control_.MapLayers(), [&](const IKrtObject &o) {
        const int32_t n = o.Layer().Number();
        // The numbers 130560 to 130815 are the grid layers, since 510 * 256 = 130560. A layer
        // numbered 130602 names grid 42. Where several layers match, the last one visited decides,
        // and without a match the answer is 255.
        if (n >= 0 && n / 256 == 510)
            grid = n & 0xFF;
        return true;
    });
    return grid;
}

void TPMap::SetGridSystem(int32_t gridId)
{
    const TTraceScope trace("TPMap.SetGridSystem()");
    // The layer keeps the id in its low byte, 255 being "unset": another
    // number would make a "_Grid ID" layer that names no grid, and the map
    // would still have none.
    if ((GridSystem() & 0xFF) != 255 || gridId < 0 || gridId > 254)
        return;
    // A grid can be set once: a map that already names one returned above. The leading underscore
    // also keeps the layer from becoming active and from being purged.
    if (const IKrtObject layer = NewLayer("_Grid ID", 130560 + gridId))
        SetLayerSelectable(layer, false);
}

// Links the two in both directions: the layer joins the theme's objects, and the layer's own view
// names the theme. Each view is written back to its object, so leaving out either half would leave
// the link one-sided.
bool TPMap::AddLayerToTheme(const IKrtObject &theme, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddLayerToTheme()");
    const IKrtGroup group = theme.Group();
    group.Objects().Add(layer.Layer());
    theme.PutGroup(group);
    const IKrtLayer l = layer.Layer();
    l.PutTheme(group);
    layer.PutLayer(l);
    return true;
}

// --- Groups ------------------------------------------------------------------------

IKrtObject TPMap::GetRootGroup() const
{
    const TTraceScope trace("TPMap.GetRootGroup()");
    IKrtObject root;
    ForEachObject(control_.MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otGroup && o.Group().Name() == "Root")
            root = o;
        // Ends the walk at the first group of that name.
        return root.IsNone();
    });
    return root;
}

IKrtObject TPMap::FindGroup(const std::string &name) const
{
    const TTraceScope trace("TPMap.FindGroup()");
    const IKrtObject root = GetRootGroup();
    // The root stands for its own name. Where the map has no root, the empty object is returned
    // whatever name was asked for.
    if (name == "Root" || root.IsNone())
        return root;
    IKrtObject found;
    // Only the direct members of the root are searched, so a group nested deeper is not found.
    ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otGroup && o.Group().Name() == name)
            found = o;
        return found.IsNone();
    });
    return found;
}

IKrtObjects TPMap::GetGroupObjects(const IKrtObject &group) const { return group.Group().Objects(); }

void TPMap::AddToGroup(const IKrtObject &object, const IKrtObject &group)
{
    const TTraceScope trace("TPMap.AddToGroup()");
    // The group's collection is given the view that fits the object's type, not the map object
    // itself. KrtDispatch can hold any of these views.
    KrtDispatch view;
    switch (object.ObjectType()) {
    case otPolyline:
    case otPolygon:
        view = object.Poly();
        break;
    case otText:
        view = object.Text();
        break;
    case otLayer:
        view = object.Layer();
        break;
    case otRaster:
        view = object.Raster();
        break;
    case otGroup:
        view = object.Group();
        break;
    default:
        // A type without a view here is passed over silently, and the caller gets no sign of it.
        return;
    }
    group.Group().Objects().Add(view);
}

void TPMap::AddToGroupHandle(int32_t groupHandle, const IKrtObject &object)
{
    const TTraceScope trace("TPMap.AddToGroupHandle()");
    AddToGroup(object, GetObject(groupHandle));
}

int TPMap::PurgeEmptyGroups(bool remove)
{
    const TTraceScope trace("TPMap.PurgeEmptyGroups()");
    // Gathered before the deletion, as in PurgeEmptyLayers. A group that becomes empty only
    // through these deletions is not in the list and waits for the next call.
    std::vector<IKrtObject> empty;
    ForEachObject(control_.MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otGroup && o.Group().Objects().Count() == 0)
            empty.push_back(o);
        return true;
    });
    if (remove)
        for (const IKrtObject &o : empty)
            DeleteObject(o);
    return int(empty.size());
}

// --- Selection ---------------------------------------------------------------------

IKrtObjects TPMap::GetSelected() const { return control_.Selection().Objects(); }
int32_t TPMap::SelectedCount() const { return GetSelected().Count(); }
double TPMap::SelectionLength() const { return control_.Selection().Length(); }
double TPMap::SelectionArea() const { return control_.Selection().Area(); }

std::string TPMap::SelectionLayerName() const
{
    const TTraceScope trace("TPMap.SelectionLayerName()");
    std::string name;
    // A flag of its own is needed, because the first layer's name may be empty and could not be
    // told from no name yet.
    bool first = true;
    ForEachObject(GetSelected(), [&](const IKrtObject &o) {
        // Groups are passed over, so they neither give the name nor make the selection one of
        // several layers.
        if (o.ObjectType() == otGroup)
            return true;
        const std::string n = LayerName(o.hLayer());
        if (first) {
            name = n;
            // Names are compared, not handles, so two layers of one name read as a single layer.
            // One difference settles the answer and ends the walk.
            first = false;
        } else if (n != name) {
            name = "Multiple layers";
            return false;
        }
        return true;
    });
    return name;
}

void TPMap::UpdateSelectionTypes()
{
    const TTraceScope trace("TPMap.UpdateSelectionTypes()");
    // The table is emptied and filled again from the current selection. Types outside the table
    // are skipped, so an unexpected type number cannot write past its end.
    selectionTypesStale_ = false;
    SelectionTypes.fill(false);
    ForEachObject(GetSelected(), [&](const IKrtObject &o) {
        const int32_t t = o.ObjectType();
        if (t >= 0 && size_t(t) < SelectionTypes.size())
            SelectionTypes[size_t(t)] = true;
        return true;
    });
}

bool TPMap::SelectionHasType(int32_t type) const
{
    const TTraceScope trace("TPMap.SelectionHasType()");
    // Answers from the table as UpdateSelectionTypes last filled it and does not look at the
    // selection itself.
    return type >= 0 && size_t(type) < SelectionTypes.size() && SelectionTypes[size_t(type)];
}

std::string TPMap::SelectionIDText() const
{
    const TTraceScope trace("TPMap.SelectionIDText()");
    std::string text;
    ForEachObject(GetSelected(), [&](const IKrtObject &o) {
        text = o.PrimaryID() + " : " + o.SecondaryID();
        // Stops after the first object, so for several selected objects the text is that of the
        // first.
        return false;
    });
    // The separator alone has three characters, so a shorter text than four means that both
    // identifiers are empty or nothing is selected.
    return text.size() < 4 ? std::string() : text;
}

// --- Texts and identifiers ---------------------------------------------------------

void TPMap::SetTextStyle(const IKrtObject &text, int32_t colour, int32_t horizontal, int32_t vertical,
                         double degrees)
{
    const TTraceScope trace("TPMap.SetTextStyle()");
    const IKrtText t = text.Text();
    t.PutColor(colour);
    t.PutHorizontalAlignment(horizontal);
    t.PutVerticalAlignment(vertical);
    // Degrees become whole tenths: 45.25 degrees is 452.5 tenths and is stored as 452.
    t.PutEscapement(EscapementOf(degrees));
    text.PutText(t);
}

TPMap::TFontSpec TPMap::GetTextFont(const IKrtObject &text) const
{
    const TTraceScope trace("TPMap.GetTextFont()");
    TFontSpec font{"Arial", 8, 0};
    try {
        const IKrtText t = text.Text();
        const IStdFont f = t.Font();
        // The three values are read before any is assigned, so a failure at the last read still
        // leaves the whole default and not a mixture.
        font = {f.Name(), f.Size(), t.Color()};
    } catch (const ControlException &) {
        // a failing read leaves the default font
    }
    return font;
}

// Takes the face and size from the first identifier label in the map and writes them to the
// registry. A map without such a label writes the defaults, Arial and 8.
void TPMap::StoreIdentifierFont()
{
    const TTraceScope trace("TPMap.StoreIdentifierFont()");
    std::string face = "Arial";
    int32_t size = 8;
    ForEachObject(control_.MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() != otText)
            return true;
        const IKrtText t = o.Text();
        if (!t.IsDerivedFromID())
            return true;
        // A label without a face or size leaves the default for them.
        if (const std::string f = t.FontName(); !f.empty())
            face = f;
        if (const int32_t s = t.Size(); s > 0)
            size = s;
        // The first label decides, even when it left a default standing.
        return false;
    });
    // Where the engine takes the font of new identifier labels.
    HKEY key = 0;
    // Where the key cannot be opened or made, nothing is written and the caller is not told.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Text", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    // The length of a REG_SZ value includes the terminating zero, hence the added 1.
    RegSetValueExA(key, "FaceName", 0, REG_SZ, reinterpret_cast<const BYTE *>(face.c_str()),
                   DWORD(face.size() + 1));
    const DWORD value = DWORD(size);
    RegSetValueExA(key, "Size", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
}

bool TPMap::IsIdentifierText(const IKrtObject &object) const
{
    const TTraceScope trace("TPMap.IsIdentifierText()");
    return object && object.ObjectType() == otText && object.Text().IsDerivedFromID();
}

std::pair<IKrtObject, IKrtObject> TPMap::GetIdentifierTexts(const IKrtObject &object) const
{
    const TTraceScope trace("TPMap.GetIdentifierTexts()");
    // A handle of 0 or below, one of a removed object and one that leads to something other than a
    // text all give an empty object.
    auto textOf = [this](int32_t handle) {
        const IKrtObject o = GetObject(handle);
        return o && o.ObjectType() == otText ? o : IKrtObject();
    };
    // The primary identifier's text comes first and the secondary one's second.
    return {textOf(object.GetHPrimaryID()), textOf(object.GetHSecondaryID())};
}

// --- Page and view -----------------------------------------------------------------

IKrtPage TPMap::GetPage() const { return control_.Page(); }

// Puts the page on the control and fires an event for each of scale and paper that changed. The
// page is read again after the change, so the comparison uses what the control holds and not what
// was asked for.
void TPMap::SetPage(const IKrtPage &page)
{
    const TTraceScope trace("TPMap.SetPage()");
    // A page without paper reads as -1, so gaining or losing the paper counts as a change as well.
    auto paperId = [](const IKrtPage &p) {
        const IKrtPaper paper = p.Paper();
        return paper ? paper.Identifier() : -1;
    };
    // The rounded scales are compared as they stand: a page can hold scales
    // past the 32-bit integers (a map in kilometres or miles).
    const IKrtPage before = control_.Page();
    // Rounding keeps tiny differences quiet: a step from 10000.2 to 10000.4 fires nothing.
    const double scaleBefore = std::nearbyint(before.Scale());
    const int32_t paperBefore = paperId(before);
    control_.PutPage(page);
    const IKrtPage after = control_.Page();
    if (std::nearbyint(after.Scale()) != scaleBefore)
        FireEvent(mePageScaleChanged);
    if (paperId(after) != paperBefore)
        FireEvent(mePaperChanged);
}

void TPMap::SetPageScale(double scale)
{
    const TTraceScope trace("TPMap.SetPageScale()");
    const IKrtPage page = control_.Page();
    page.PutScale(scale);
    // Goes through SetPage and not straight to the control, so that the scale event is fired.
    SetPage(page);
}

double TPMap::GetPageScale() const { return control_.Page().Scale(); }

int32_t TPMap::PageRelativeSize(double value) const
{
    const TTraceScope trace("TPMap.PageRelativeSize()");
    const IKrtPage page = control_.Page();
    const double scale = page.Scale();
    // Written negated so that a scale that is not a number is caught along with zero and negative
    // ones, before the division.
    if (!(scale > 0))
        return 1;
    // A size past the largest a text holds comes back as that largest, for
    // the caller to refuse; converted, it would wrap round.
    const double size = value * (page.IsPortrait() ? 4460 : 3150) / scale;
    // A value of 100 at scale 10000 gives 44.6 on a portrait page, returned as 45, and 31.5 on a
    // landscape one, returned as 32. The upper limit is tested before the conversion.
    if (std::isnan(size) || size >= double(INT32_MAX))
        return INT32_MAX;
    return size < 1 ? 1 : RoundEven(size);
}

int TPMap::PageASize() const
{
    const TTraceScope trace("TPMap.PageASize()");
    const IKrtPage page = control_.Page();
    const double scale = page.Scale();
    if (!(scale > 0))
        return 0;
    const double longer = std::max(page.Width(), page.Height());
    // The paper's long side in millimetres, an exact half to the even
    // neighbour (180.5 mm is still an A6 side).
    const int64_t d = std::llrint(longer / scale * 10);
    // Starts at A6 and goes one size larger for each limit the long side exceeds, the limits
    // growing by about the square root of 2: 180, 255, 361 and so on. A side of 297 mm passes 180
    // and 255 but not 361, so the answer is 4. The loop stops at 0, which therefore also stands
    // for anything larger than A0.
    int size = 6;
    int64_t limit = 180;
    while (d > limit && size >= 1) {
        limit = std::llrint(double(limit) * 1.4142);
        --size;
    }
    return size;
}

void TPMap::CentrePage(int32_t x, int32_t y)
{
    const TTraceScope trace("TPMap.CentrePage()");
    const IKrtPage page = control_.Page();
    // In 64 bits: a centre near the coordinate limits must not wrap.
    page.PutOriginX(int32_t(std::clamp<int64_t>(int64_t(x) - page.Width() / 2, INT32_MIN, INT32_MAX)));
    page.PutOriginY(int32_t(std::clamp<int64_t>(int64_t(y) - page.Height() / 2, INT32_MIN, INT32_MAX)));
    // Only the origin changes, neither scale nor paper, so the page goes straight to the control
    // without the events of SetPage.
    control_.PutPage(page);
}

std::pair<int32_t, int32_t> TPMap::PageCentre() const
{
    const IKrtPage page = control_.Page();
    // Undoes the sum of CentrePage: the same halved size is added back, so the centre set there is
    // read here unless the origin was held at a limit.
    return {int32_t(std::clamp<int64_t>(int64_t(page.OriginX()) + page.Width() / 2, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(int64_t(page.OriginY()) + page.Height() / 2, INT32_MIN, INT32_MAX))};
}

double TPMap::MapUnitsPerPixel()
{
    const TTraceScope trace("TPMap.MapUnitsPerPixel()");
    // The upper point needs an object of its own, because scratchB_ takes the lower one and both
    // are used in the result.
    const IKrtPoint top = IKrtPoint::New();
    scratchA_.Putx(50);
    scratchA_.Puty(0);
    control_.WindowToMap(scratchA_, top);
    scratchA_.Puty(1000);
    control_.WindowToMap(scratchA_, scratchB_);
    // The change in map y over 1000 pixels, divided by 1000. With y 5000 at the top and -3000
    // below, the result is -8: the sign is kept and tells which way the map's y runs.
    return (double(scratchB_.y()) - top.y()) / 1000;
}

bool TPMap::MapFocused() const
{
    // No trace lines: the main window asks this for every key before the
    // key reaches its box, and writing them lets the next keys run first.
    const QWidget *w = control_.Widget();
    return w && w->hasFocus();
}

// --- Units, undo, engine import and export -----------------------------------------

void TPMap::SetUnits(int32_t code) { control_.UnitsSet(code > 15 ? 4 : 3, code); }

std::string TPMap::LengthUnitName() const
{
    const TTraceScope trace("TPMap.LengthUnitName()");
    // Kind 3 is the one SetUnits uses for codes up to 15, and kind 4, read by AreaUnitName, the
    // one for codes above.
    return TrimWhite(control_.UnitStringGet(control_.UnitsGet(3), true));
}

std::string TPMap::AreaUnitName() const
{
    const TTraceScope trace("TPMap.AreaUnitName()");
    return TrimWhite(control_.UnitStringGet(control_.UnitsGet(4), true));
}

void TPMap::BeginUndoStep() { control_.UndoRedo().BeginStep(); }

void TPMap::EndUndoStep(int32_t actionCode) { control_.UndoRedo().EndStep(actionCode); }

void TPMap::DropUndoStep()
{
    control_.UndoRedo().DropStep();
    // Fired after the drop, so that listeners read the map as it stands then.
    FireEvent(meObjectsRemoved);
}

void TPMap::ClearUndoHistory() { control_.UndoRedo().Clear(); }

int32_t TPMap::ImportFile(const std::string &file, const std::string &formatKey)
{
    const TTraceScope trace("TPMap.ImportFile()");
    int32_t result = -1;
    try {
        result = control_.ImportEx(formatKey, file, false);
    } catch (const ControlException &) {
        result = -1;
    }
    // Fired after a failed import too, as the control may have taken in part of the file before it
    // gave up.
    FireEvent(meContentChanged);
    return result;
}

int32_t TPMap::ExportFile(const std::string &file, const std::string &formatKey)
{
    const TTraceScope trace("TPMap.ExportFile()");
    // An exception of the control passes through to the caller here, whereas ImportFile turns it
    // into -1.
    return control_.ExportEx(formatKey, file, false);
}

int32_t TPMap::Export() { return control_.Export(0); }

void TPMap::CopyProgress(int32_t percent)
{
    const TTraceScope trace("TPMap.CopyProgress()");
    // CopyFrom's copier reports through here. Without a listener the report is dropped.
    if (OnProgress)
        OnProgress(*this, 2, percent);
}

// --- Sector store ------------------------------------------------------------------

void TPMap::SetSectorValue(int sector, int slot, const std::string &text)
{
    const TTraceScope trace("TPMap.SetSectorValue()");
    const int32_t number = SectorLayerNumber(sector, slot);
    IKrtObject layer = GetLayerByNumber(number);
    char name[16];
    // Sector 1, slot 3 gives 19, hexadecimal 13, and so the name "_Sector13". The mask keeps the
    // number to two digits, so the name fits the buffer.
    std::snprintf(name, sizeof name, "_Sector%02X", unsigned(sector * 16 + slot) & 0xFFu);
    if (layer.IsNone())
        layer = NewLayer(name, number);
    if (!layer)
        return;
    // A description alone is an identifier, and the map holds each
    // identifier once: the layer's own name as its code keeps two slots of
    // the same value (a path through two folders of one name) apart.
    if (layer.PrimaryID() != name)
        layer.PutPrimaryID(name);
    layer.PutSecondaryID(text);
}

std::string TPMap::GetSectorValue(int sector, int slot) const
{
    const TTraceScope trace("TPMap.GetSectorValue()");
    const IKrtObject layer = GetLayerByNumber(SectorLayerNumber(sector, slot));
    // A slot without a layer and a slot holding an empty text read the same.
    return layer ? layer.SecondaryID() : std::string();
}

// Deletes the layers of all sixteen slots, after which each slot reads as empty.
void TPMap::ClearSector(int sector)
{
    const TTraceScope trace("TPMap.ClearSector()");
    const THeldEvent held(*this, meObjectsRemoved);
    for (int slot = 0; slot < 16; ++slot)
        if (const IKrtObject layer = GetLayerByNumber(SectorLayerNumber(sector, slot)))
            DeleteLayer(layer);
}

bool TPMap::SetLinkPath(const std::string &path)
{
    const TTraceScope trace("TPMap.SetLinkPath()");
    // An empty path, or one that names no existing file, leaves the list empty. That is how a link
    // is taken off the map.
    std::vector<std::string> parts;
    if (!path.empty() && QFileInfo(QString::fromLocal8Bit(path.c_str())).isFile())
        parts = SplitPath(path);
    // Thirteen slots: a deeper path keeps its remaining parts in the last one,
    // so that no part spills into the next sector.
    if (parts.size() > size_t(kLinkSlots)) {
        // With fifteen parts, the thirteenth, fourteenth and fifteenth are joined into index 12,
        // and the list is then cut to thirteen.
        parts[kLinkSlots - 1] = JoinPath({parts.begin() + (kLinkSlots - 1), parts.end()});
        parts.resize(kLinkSlots);
    }
    // A cut part would link another file: such a path is refused whole.
    for (const std::string &part : parts)
        if (part.size() > kSectorValueMax)
            return false;
    // The old slots serve twice: to see whether anything changes, and to restore the link if the
    // new one does not hold.
    std::string previous[16];
    for (int slot = 0; slot < 16; ++slot)
        previous[slot] = GetSectorValue(kLinkSector, slot);
    // The link the map already holds (or no link where it holds none) is
    // left as it stands: rewriting it would remake the sector's layers and
    // mark the map for nothing.
    std::string wanted[16];
    // A path of three parts wants "3" in slot 0 and the parts in slots 3, 4 and 5, with all other
    // slots empty. Something left in an unused slot makes the comparison fail and the sector is
    // written anew.
    wanted[0] = std::to_string(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        wanted[kLinkFirstSlot + int(i)] = parts[i];
    const bool holdsNone = std::all_of(std::begin(previous), std::end(previous),
                                       [](const std::string &value) { return value.empty(); });
    if (std::equal(std::begin(previous), std::end(previous), std::begin(wanted)) ||
        (parts.empty() && holdsNone))
        return true;
    // Cleared first, so that a shorter path leaves no parts of a longer one behind.
    ClearSector(kLinkSector);
    for (size_t i = 0; i < parts.size(); ++i)
        SetSectorValue(kLinkSector, kLinkFirstSlot + int(i), parts[i]);
    // The count goes in last: until it stands, GetLinkPath finds no number in slot 0 and reads no
    // parts.
    SetSectorValue(kLinkSector, 0, std::to_string(parts.size()));
    // SetSectorValue does not report failure, so the link is read back and compared as a whole
    // path.
    if (GetLinkPath() == JoinPath(parts))
        return true;
    // The map did not take every part: the link it had stays.
    ClearSector(kLinkSector);
    // Empty slots need no layer, since a missing one reads as empty as well.
    for (int slot = 0; slot < 16; ++slot)
        if (!previous[slot].empty())
            SetSectorValue(kLinkSector, slot, previous[slot]);
    return false;
}

std::string TPMap::GetLinkPath() const
{
    const TTraceScope trace("TPMap.GetLinkPath()");
    const std::string stored = GetSectorValue(kLinkSector, 0);
    int count = 0;
    try {
        size_t used = 0;
        count = std::stoi(stored, &used);
        // std::stoi stops at the first character that is no digit, so "3x" would pass as 3.
        // Comparing the length used rejects it. An empty text or a number out of range throws and
        // also ends as 0.
        if (used != stored.size())
            count = 0;
    } catch (const std::exception &) {
        count = 0;
    }
    count = std::min(count, kLinkSlots); // a damaged count never reads past the sector
    std::vector<std::string> parts;
    // A negative count makes no round, so like a count of 0 it joins an empty list.
    for (int i = 0; i < count; ++i)
        parts.push_back(GetSectorValue(kLinkSector, kLinkFirstSlot + i));
    return JoinPath(parts);
}
