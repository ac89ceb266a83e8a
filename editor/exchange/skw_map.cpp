/*
 * Writes a map into a map set of an automation datastore: TSKWLink opens the store and hands out
 * new sets, TSKWMap fills one. Write sets the extent and then walks the map's objects twice, first
 * to make a feature class for the layer and object kinds in use, then to add the objects to those
 * classes. The two walks meet in ClassKey, the code a class is created under and found by.
 * Datastore failures arrive as exceptions, which Guarded turns into a False result with LastError
 * set; Save is a separate call after Write.
 */
#include "editor/exchange/skw_map.h"

#include "editor/exchange/skw_calls.h"

#include "editor/shell/geometry/geom_poly.h"
#include "editor/shell/map/geom_poly_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/text_routines.h"

#include "platform/file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

using namespace skwcalls;

// The mobile GIS's unit code of map coordinates, and its set settings.
constexpr int32_t kUnitCode = 3;

// Feature and scheme geometry codes.
constexpr int32_t kClassLines = 1, kClassAreas = 8, kClassTexts = 4, kClassRasters = 20;
constexpr int32_t kFeatureText = 1, kFeatureLine = 2, kFeaturePolygon = 5, kFeatureRaster = 0;

struct TRGB {
    int r, g, b;
};
// The position matters: NearestColour returns a place in this table counted from 1, and that
// number is written as the datastore's colour index.
constexpr TRGB kPalette[16] = {{0, 0, 0},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0},
                               {128, 0, 0}, {255, 255, 0},   {128, 128, 0},   {0, 255, 0},
                               {0, 128, 0}, {0, 255, 255},   {0, 128, 128},   {0, 0, 255},
                               {0, 0, 128}, {255, 0, 255},   {128, 0, 128},   {255, 255, 255}};

} // namespace

// --- TSKWLink ------------------------------------------------------------------

TSKWLink::TSKWLink(const std::string &dataFolder)
{
    // The member is set after Open has succeeded, so a store_ that holds something is an open
    // store; the other methods and the destructor rely on that. A failure leaves it empty, with
    // the reason in LastError.
    try {
        KrtDispatch store(KrtDispatch::Create(kSKWDataStoreProgId));
        store.Call("Open", {S(dataFolder)});
        store_ = store;
    } catch (const std::exception &e) {
        LastError = e.what();
        Global().TraceError("SKWLink : " + LastError);
    }
}

TSKWLink::~TSKWLink()
{
    // An exception that left the destructor would end the program, so a failing Close is
    // swallowed. The store closes here, so a set from NewSet has to be written and saved while the
    // link still exists.
    if (store_) {
        try {
            store_.Call("Close");
        } catch (const std::exception &) {
            // Closing a store that failed mid-write: nothing more to do.
        }
    }
}

// False also when the store is not open or the question itself fails, and LastError is not touched
// then.
bool TSKWLink::HasSet(const std::string &name) const
{
    if (!store_)
        return false;
    try {
        return VariantBool(store_.Call("MapSetExists", {S(name)}));
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<TSKWMap> TSKWLink::NewSet(const std::string &name)
{
    if (!store_)
        return nullptr;
    // Refused here because the TSKWMap constructor takes up an existing set of that name and would
    // add to it.
    if (HasSet(name)) {
        LastError = "The map set \"" + name + "\" already exists.";
        return nullptr;
    }
    try {
        return std::make_unique<TSKWMap>(store_, name);
    } catch (const std::exception &e) {
        LastError = e.what();
        return nullptr;
    }
}

// --- TSKWMap -------------------------------------------------------------------

TSKWMap::TSKWMap(const KrtDispatch &dataStore, const std::string &name) : store_(dataStore)
{
    // The units are set on a new set alone; one that was found keeps its own. When creation fails,
    // the exception leaves the constructor and NewSet catches it.
    mapSet_ = Obj(store_.Call("FindMapSet", {S(name)}));
    if (mapSet_.IsNone()) {
        mapSet_ = Made(store_, "CreateMapSet", {S(name), S(name)});
        mapSet_.PutLong("CoordinateUnits", kUnitCode);
        mapSet_.PutLong("DisplayUnits", kUnitCode);
    }
}

// Runs a step and turns its exception into False. What the step had already written to the
// datastore is not taken back here.
bool TSKWMap::Guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        LastError = e.what();
        Global().TraceError("SKWMap : " + LastError);
        return false;
    }
}

int TSKWMap::NearestColour(int32_t colour)
{
    // Red is in the low byte, so 0x0000FF is pure red and gives index 4; bits above the lowest 24
    // are ignored.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int index = 6;
    int64_t best = std::numeric_limits<int64_t>::max();
    // The search stops at a squared distance of 63 or less, which is under 8 units away. The
    // palette's colours lie more than 100 units apart, so no later entry could be nearer. On a tie
    // the earlier entry stays.
    for (int i = 1; i <= 16 && best > 63; ++i) {
        const TRGB &p = kPalette[i - 1];
        const int64_t d =
            int64_t(r - p.r) * (r - p.r) + int64_t(g - p.g) * (g - p.g) + int64_t(b - p.b) * (b - p.b);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

std::string TSKWMap::TileNotCopiedText(const std::string &source, const std::string &folder,
                                       const std::error_code &error)
{
    // The system's reason comes in the locale's character set; the text is
    // Windows-1252, as the message box shows it.
    const std::string reason =
        error.category() == std::generic_category() || error.category() == std::system_category()
            ? SystemErrorText(error.value())
            : ToWindows1252(QString::fromLocal8Bit(error.message()));
    return "The raster \"" + PathToWindows1252(source) + "\" cannot be copied to \"" +
           PathToWindows1252(folder) + "\": " + reason;
}

std::string TSKWMap::ClassKey(int32_t kind, int32_t layerHandle)
{
    // The kind fills the last hex digit and the layer handle the digits before it: kind 2 on layer
    // 18 is 2 + 288 = 290, "000122". This needs kinds below 16. Unsigned arithmetic keeps a large
    // handle from overflowing a signed multiplication.
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(uint32_t(kind) + uint32_t(layerHandle) * 16u));
    return text;
}

bool TSKWMap::SetExtent(const IMap &map)
{
    return Guarded([&] {
        // A map without a bounding rectangle fails here, and Write then goes no further.
        const IKrtRect r = map.MapObjects().BoundingRectangle();
        if (r.IsNone())
            throw ControlException(-1, "The map has no extent.");
        mapSet_.Call("SetExtent", {L(kUnitCode), VariantFromDouble(r.left()), VariantFromDouble(r.top()),
                                   VariantFromDouble(r.right()), VariantFromDouble(r.bottom())});
    });
}

bool TSKWMap::Write(const IMap &map)
{
    // WriteLayers and WriteObjects read the map through this pointer, which is valid during this
    // call alone. WriteLayers comes first because it makes backdrop_ and the classes that
    // WriteObjects looks up. Guarded catches their exceptions, so the pointer is cleared after a
    // failure too.
    map_ = &map;
    const bool ok = SetExtent(map) && Guarded([&] {
                        WriteLayers();
                        WriteObjects();
                    });
    map_ = nullptr;
    return ok;
}

bool TSKWMap::Save()
{
    return Guarded([&] { mapSet_.Call("Save", {S("")}); });
}

void TSKWMap::Progress(int percent)
{
    if (ProgressBar)
        ProgressBar->setValue(percent);
    if (OnProgress)
        OnProgress(*this, percent);
}

void TSKWMap::WriteLayers()
{
    // First walk: notes which layer and kind pairs occur, so that no class is made for a pair
    // without objects, and gathers the rasters, which take a path of their own.
    std::set<std::string> keys;
    std::vector<IKrtObject> rasters;
    ForEachObject(map_->MapObjects(), [&](const IKrtObject &o) {
        const int32_t kind = o.ObjectType();
        if (kind == otPolyline || kind == otPolygon || kind == otText)
            keys.insert(ClassKey(kind, o.hLayer()));
        else if (kind == otRaster)
            rasters.push_back(o);
        return true;
    });

    backdrop_ = Made(mapSet_, "CreateDataSet", {S("Backdrop"), S("Backdrop")});
    backdrop_.PutLong("Flag", -1);
    backdropSchemes_ = Made(backdrop_, "CreateSchemeSet", {S("Backdrop"), S("Backdrop")});
    const KrtDispatch scheme = Made(backdropSchemes_, "CreateScheme", {S("Scheme")});
    // WriteClass adds its items to these two levels, so both must exist before the first class is
    // made.
    nearLevel_ = Made(scheme, "AddLevel", {VariantFromDouble(2500)});
    farLevel_ = Made(scheme, "AddLevel", {VariantFromDouble(0)});

    // Rasters are written whatever their layer is called; the name test below applies to the
    // vector and text classes.
    if (!rasters.empty())
        WriteRasters(rasters);

    ForEachObject(map_->MapLayers(), [&](const IKrtObject &l) {
        const IKrtLayer layer = l.Layer();
        // The blank test also catches an empty name, so name[0] is read where there is a
        // character. Layers skipped here get no class, and WriteObjects therefore leaves out their
        // lines, areas and texts.
        const std::string name = layer.Name();
        // The control reads an unnamed layer as a single blank.
        if (name.find_first_not_of(' ') == std::string::npos || name[0] == '_' || name[0] == '\t')
            return true;
        for (int32_t kind : {otPolyline, otPolygon, otText})
            if (keys.count(ClassKey(kind, l.hObject())))
                WriteClass(layer, l.hObject(), kind);
        return true;
    });
}

void TSKWMap::WriteClass(const IKrtLayer &layer, int32_t layerHandle, int32_t kind)
{
    // Indexed by the object type, so the order has to follow the values of the ot constants.
    static constexpr const char *kSuffix[] = {"", " - Lines", " - Areas", " - Texts", "", " - Raster"};
    const int32_t geometry = kind == otPolyline  ? kClassLines
                             : kind == otPolygon ? kClassAreas
                             : kind == otText    ? kClassTexts
                                                 : kClassRasters;
    // The layer's name serves for display, the key for finding the class again; two layers of the
    // same name stay apart by their handles.
    const KrtDispatch cls =
        Made(backdrop_, "CreateFeatureClass",
             {S(layer.Name() + kSuffix[kind]), S(ClassKey(kind, layerHandle)), L(geometry)});
    const auto field = [&](const char *name, int32_t type, int32_t setting) {
        const KrtDispatch f = Made(cls, "AddField", {S(name), S(name), L(type)});
        f.PutLong("Setting", setting);
        f.PutLong("Setting2", 0);
    };
    if (kind == otText) {
        field("Text", 1, 5);
        field("Angle", 3, 3);
    } else if (kind == otRaster) {
        field("TilePath:Pocket", 1, 5);
    }

    const KrtDispatch item = Made(backdropSchemes_, "AddItem", {L(geometry), D(cls)});
    if (kind == otPolyline || kind == otPolygon) {
        const KrtDispatch symbol(item.GetObject("Symbol"));
        const IKrtLineStyle style = layer.LineStyle();
        symbol.PutLong("ColorIndex", NearestColour(style.Color()));
        // Any line style other than 0 becomes pattern 2; the different styles are not told apart.
        symbol.PutLong("Pattern", style.Style() != 0 ? 2 : 1);
        if (kind == otPolygon) {
            // OutlineOnly overrides the layer's own fill, and without a fill no fill colour is
            // written.
            if (layer.NoFillColor() || OutlineOnly) {
                symbol.PutLong("Fill", 2);
            } else {
                symbol.PutLong("Fill", 1);
                symbol.PutLong("FillColorIndex", NearestColour(layer.FillColor()));
            }
        }
    }
    // Texts go on the level at 0 alone, lines and areas on both that one and the level at 2500.
    if (kind != otText)
        nearLevel_.Call("AddItem", {D(item)});
    farLevel_.Call("AddItem", {D(item)});
}

void TSKWMap::WriteRasters(const std::vector<IKrtObject> &rasters)
{
    namespace fs = std::filesystem;
    rasters_ = Made(mapSet_, "CreateDataSet", {S("Rasters"), S("Rasters")});
    rasters_.PutLong("Flag", -1);
    rasterSchemes_ = Made(rasters_, "CreateSchemeSet", {S("Rasters"), S("Rasters")});
    const KrtDispatch scheme = Made(rasterSchemes_, "CreateScheme", {S("Scheme")});
    const KrtDispatch level = Made(scheme, "AddLevel", {VariantFromDouble(0)});
    // One class takes the rasters of all layers, unlike the backdrop's class per layer and kind.
    const KrtDispatch cls =
        Made(rasters_, "CreateFeatureClass", {S("Rasters"), S("Rasters"), L(kClassRasters)});
    const KrtDispatch tile = Made(cls, "AddField", {S("TilePath:Pocket"), S("TilePath:Pocket"), L(1)});
    tile.PutLong("Setting", 5);
    tile.PutLong("Setting2", 0);
    const KrtDispatch item = Made(rasterSchemes_, "AddItem", {L(kClassRasters), D(cls)});
    level.Call("AddItem", {D(item)});

    // Named as the set's files are: its letters in the file system's spelling.
    const std::string folder =
        mapSet_.GetString("BaseFolder") + "/Skerrow Database/" +
        Windows1252ToPath(mapSet_.GetString("FileTitle") + " " + rasters_.GetString("Name"));
    for (const IKrtObject &o : rasters) {
        const IKrtRaster raster = o.Raster();
        const std::string source = raster.FileName();
        std::error_code ec;
        // With an error code the test does not throw, so a path that cannot be examined counts as
        // a missing image.
        if (source.empty() || !fs::is_regular_file(source, ec))
            continue; // a missing image is left out
        // A tile name is given once: a second file of the same name from
        // another folder gets a free name of its own.
        // Names are told apart as the device's file system does, without
        // the case of any letter (CAF\u00c9.png and caf\u00e9.png are one).
        const auto folded = [](const std::string &n) {
            // The folded form serves as the key in tiles_; the copied file keeps the spelling of
            // its source.
            return QFile::decodeName(QByteArray::fromStdString(n)).toCaseFolded().toStdString();
        };
        const fs::path path(source);
        std::string name = path.filename().string();
        // Ends at a free name or at the one this same source already has. With /a/tile.png in
        // place, /b/Tile.png becomes Tile_2.png, and a third such file Tile_3.png. The number is
        // put on the original stem, so suffixes do not pile up.
        for (int n = 2;; ++n) {
            const auto used = tiles_.find(folded(name));
            if (used == tiles_.end() || used->second == source)
                break;
            name = path.stem().string() + "_" + std::to_string(n) + path.extension().string();
        }
        // Has to be asked before the next line enters the name; afterwards it would be true for
        // every tile and nothing would be copied.
        const bool copied = tiles_.count(folded(name)) != 0;
        tiles_[folded(name)] = source;
        if (!copied) {
            // Its error code is overwritten by the copy, which fails by itself when the folder
            // could not be made. Unlike a missing image, a failed copy throws and ends the whole
            // Write.
            fs::create_directories(folder, ec);
            fs::copy_file(source, folder + "/" + name, fs::copy_options::overwrite_existing, ec);
            if (ec)
                throw ControlException(-1, TileNotCopiedText(source, folder, ec));
        }
        const int32_t x = raster.OriginX(), y = raster.OriginY();
        // Added in 64 bits and then clamped: an origin of 2000000000 with a width of 500000000
        // would overflow and instead ends at 2147483647.
        const int32_t right = int32_t(std::clamp<int64_t>(int64_t(x) + raster.Width(), INT32_MIN, INT32_MAX));
        const int32_t top = int32_t(std::clamp<int64_t>(int64_t(y) + raster.Height(), INT32_MIN, INT32_MAX));
        // The origin is the lower left corner; the feature takes the upper left and the lower
        // right.
        const KrtDispatch feature =
            Made(cls, "AddFeature", {L(kFeatureRaster), L(kUnitCode), Coordinates({{x, top}, {right, y}})});
        // The tile is recorded by its letters, as the device copy names it.
        feature.Call("SetValue", {S("TilePath:Pocket"), S(PathToWindows1252(name))});
    }
}

void TSKWMap::WriteObjects()
{
    const IKrtObjects objects = map_->MapObjects();
    const int32_t count = objects.Count();
    // Lookups kept by key, an empty result included, so the datastore is asked once per key and
    // not once per object.
    std::map<std::string, KrtDispatch> classes;
    int32_t number = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
    TGeomPoly poly;
    ForEachObject(objects, [&](const IKrtObject &o) {
        // Counted before the kind is tested, so objects that are left out, and rasters already
        // written, still move the progress on.
        ++number;
        const int32_t kind = o.ObjectType();
        if (kind == otPolyline || kind == otPolygon || kind == otText) {
            const std::string key = ClassKey(kind, o.hLayer());
            auto found = classes.find(key);
            if (found == classes.end())
                found = classes.emplace(key, Obj(backdrop_.Call("FindFeatureClass", {S(key)}))).first;
            const KrtDispatch &cls = found->second;
            // Empty for an object on a layer WriteLayers passed over; the object is left out
            // without an error.
            if (cls) {
                points.clear();
                if (kind == otText) {
                    const IKrtText text = o.Text();
                    const IKrtPoint at = text.Position();
                    points = {{at.x(), at.y()}, {at.x(), at.y()}};
                    const KrtDispatch feature =
                        Made(cls, "AddFeature", {L(kFeatureText), L(kUnitCode), Coordinates(points)});
                    feature.Call("SetValue", {S("Text"), S(text.Text())});
                    feature.Call("SetValue", {L(3), L(text.Escapement() / 10)});
                } else {
                    FromKrtPoly(poly, o.Poly());
                    for (const TGeomPoint &p : poly.Points.Items())
                        points.emplace_back(p.x, p.y);
                    Made(cls, "AddFeature",
                         {L(kind == otPolygon ? kFeaturePolygon : kFeatureLine), L(kUnitCode),
                          Coordinates(points)});
                }
            }
        }
        // The product is taken in 64 bits, as 30000000 objects times 100 would not fit in 32.
        if (count > 0)
            Progress(int(int64_t(number) * 100 / count));
        return true;
    });
}
