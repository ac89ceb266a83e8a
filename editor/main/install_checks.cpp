/*
 * Brings a map document into the state the editor expects and helps to find its missing raster
 * files. Run goes through the layers and the grid system first, then the page outline, and ends
 * with the rasters, where the user may be asked questions. Each step works directly on the shared
 * map. The only state kept between steps is a flag that is set when the user picks a new file for
 * a raster, and RunInstallationChecks returns it.
 */
#include "editor/main/install_checks.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <cstdio>
#include <filesystem>
#include <vector>

// A hex escape takes in every hex digit that follows, so the byte ends here only because 'P' is
// not one. CheckPenParking recognises the layer by this byte.
const char *const kPenParkingName = "Pen\xA0Parking";

namespace {

constexpr int32_t kDoNotRemoveLayer = 130816;
constexpr int32_t kMaxLineStyle = 17;

bool IsFile(const std::string &path)
{
    // The error_code overload returns false on a file system error instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string WithSlash(std::string folder)
{
    // An empty folder stays empty. A slash added to it would name the root folder, and RasterFound
    // could no longer tell that the place is not set.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

// Chooses by the two low bytes of the number; the higher bits are ignored, and the caller passes
// only numbers above 65535. For example, 130816 is 0x1FF00, which gives h = 255 and l = 0 and is
// accepted. 0x20801 gives h = 8 and l = 1, the raster case.
TSpecialLayerAction DecideSpecialLayer(int32_t number)
{
    using A = TSpecialLayerAction;
    const int h = (number >> 8) & 255;
    const int l = number & 255;
    switch (h) {
    // Sector 3, slot 2 is 65536 + 3 x 16 + 2 = 65586, or 0x10032, so h is 0. Sectors 0 to 15 with
    // slots 0 to 15 fill exactly this range.
    case 0:
        // The sector layers (65536 + sector x 16 + slot) hold the document's
        // hidden values: they stay.
        return A::Accept;
    case 1:
    case 2:
        return l == 0 ? A::Remove : A::Renumber;
    case 4:
    case 6:
    case 7:
    case 13:
    case 14:
    case 32:
    case 254:
        return A::Accept;
    case 8:
        return l == 0 ? A::Remove : l == 1 ? A::RenameRaster : A::Renumber;
    case 16:
        return l == 0 ? A::Accept : A::Renumber;
    case 18:
        return l <= 24 ? A::Accept : A::Renumber;
    case 20:
        return l <= 2 ? A::Accept : A::Renumber;
    case 255:
        return l == 0 || l == 255 ? A::Accept : A::Renumber;
    default:
        return A::Renumber;
    }
}

void TInstallChecks::Run()
{
    CheckMapContents();
    SetupPageOutline();
    RasterCheck();
}

void TInstallChecks::CheckMapContents()
{
    CheckPenParking();
    CheckSpecialLayers();
    CheckGridSystem();
    ClampLineStyles();
}

// Looks for the layer in three stages: the layer with the reserved number if its name holds the
// no-break space, then layer 0 converted to take its place, then a new layer. False means that
// even creating one failed.
bool TInstallChecks::CheckPenParking()
{
    IKrtObject pen = map_.GetLayerByNumber(kPenParkingLayer);
    bool found = pen && pen.Layer().Name().find('\xA0') != std::string::npos;
    if (found && pen.PrimaryID().empty())
        pen.PutPrimaryID("_Unknown");
    if (!found) {
        // Some other layer holds the reserved number and must give it up before layer 0 or a new
        // layer can take it.
        if (pen)
            map_.RenumberLayer(pen);
        if (const IKrtObject zero = map_.GetLayerByNumber(0)) {
            const IKrtLayer l = zero.Layer();
            l.PutNumber(kPenParkingLayer);
            l.PutName(kPenParkingName);
            zero.PutLayer(l);
            zero.PutPrimaryID("_KRT GORM");
            pen = zero;
            found = true;
        }
    }
    if (!found) {
        pen = map_.NewLayer(kPenParkingName, kPenParkingLayer);
        found = bool(pen);
    }
    // The order is set on every run, also for a layer that was already right.
    if (found)
        map_.SetLayerOrder(pen, 0);
    return found;
}

void TInstallChecks::CheckSpecialLayers()
{
    Global().TraceEntry("CheckSpecialLayers()");
    // Created before the snapshot, so this layer goes through the loop like the others;
    // DecideSpecialLayer accepts its number.
    if (!map_.GetLayerByNumber(kDoNotRemoveLayer))
        map_.NewLayer("_Do_Not_Remove", kDoNotRemoveLayer);
    // Deletion waits until the loop is over, so no layer is removed while the others are still
    // being examined.
    std::vector<IKrtObject> removals;
    const std::vector<IKrtObject> layers = CollectionSnapshot(map_.Control().MapLayers());
    for (const IKrtObject &o : layers) {
        const IKrtLayer l = o.Layer();
        std::string name = l.Name();
        // A layer named "_" is removed whatever its number, so this test comes before the one that
        // skips ordinary numbers.
        if (name == "_") {
            removals.push_back(o);
            continue;
        }
        const int32_t number = l.Number();
        if (number <= 65535)
            continue;
        const TSpecialLayerAction action = DecideSpecialLayer(number);
        const char *what = " : Accepted";
        switch (action) {
        case TSpecialLayerAction::Accept:
            break;
        case TSpecialLayerAction::Remove:
            removals.push_back(o);
            what = " : Removed";
            break;
        case TSpecialLayerAction::RenameRaster:
            l.PutName("Raster Layer");
            o.PutLayer(l);
            // A raster layer gets its new name and is then renumbered as well.
            [[fallthrough]];
        case TSpecialLayerAction::Renumber:
            map_.RenumberLayer(o);
            what = " : Renumbered";
            break;
        }
        char hex[16];
        // Eight hex digits and the terminating null fit in the buffer; 130816 is traced as
        // "0001FF00". The trace shows the number and name from before any change.
        std::snprintf(hex, sizeof hex, "%08X", unsigned(number));
        Global().TraceNote(std::string(hex) + " " + name + what);
    }
    for (const IKrtObject &o : removals)
        map_.DeleteObject(o);
    Global().TraceExit("CheckSpecialLayers()");
}

void TInstallChecks::CheckGridSystem()
{
    int32_t byDefault = Global().SettingsKey().GetInteger("Default Grid ID", kGridOSGB);
    // A stored value that names no grid system (the grid dialog writes none
    // such) would be kept in a "_Grid ID" layer that names none either, and
    // every opening would add another: the default grid stands for it.
    if (byDefault < kGridNone || byDefault > kGridITM)
        byDefault = kGridOSGB;
    // A blank map has no extent to judge by and takes the default.
    int32_t grid = byDefault;
    if (!map_.IsBlank()) {
        const int32_t left = map_.Control().MapObjects().BoundingRectangle().left();
        // A left edge below 100000, such as 50000, selects grid 0; 250000 keeps the default.
        if (left < 100000)
            grid = 0;
        // A left edge of exactly 0 is not trusted as it stands. The default comes back, and only a
        // polyline or polygon whose own left edge is below 100000 turns it to 0 again.
        if (left == 0) {
            grid = byDefault;
            ForEachObject(map_.Control().MapObjects(), [&](const IKrtObject &o) {
                const int32_t type = o.ObjectType();
                if ((type == otPolyline || type == otPolygon) && o.BoundingRectangle().left() < 100000)
                    grid = 0;
                return true;
            });
        }
    }
    // The grid worked out above is used only when the map reports 255; a grid system already set
    // is kept.
    if (map_.GridSystem() == 255)
        map_.SetGridSystem(grid);
}

void TInstallChecks::ClampLayerLineStyle(const IKrtObject &layer)
{
    const IKrtLayer l = layer.Layer();
    const IKrtLineStyle style = l.LineStyle();
    // Style 20 becomes 17, while 17 and below stay. The layer is written back only when its style
    // changed.
    if (style.Style() > kMaxLineStyle) {
        style.PutStyle(kMaxLineStyle);
        l.PutLineStyle(style);
        layer.PutLayer(l);
    }
}

void TInstallChecks::ClampLineStyles()
{
    // A fresh snapshot is taken, so the layers removed or added by the earlier steps are accounted
    // for.
    const std::vector<IKrtObject> layers = CollectionSnapshot(map_.Control().MapLayers());
    for (const IKrtObject &o : layers)
        ClampLayerLineStyle(o);
}

void TInstallChecks::SetupPageOutline()
{
    const IKrtObject page = map_.GetLayerByNumber(kPageOutlineLayer);
    if (!page)
        return;
    const IKrtLayer l = page.Layer();
    const IKrtLineStyle style = l.LineStyle();
    // These values are set whatever the layer had before, so a style or name given to it earlier
    // does not outlast the check.
    style.PutColor(255);
    style.PutWidth(2);
    style.PutStyle(0);
    l.PutLineStyle(style);
    l.PutNoFillColor(true);
    l.PutName("Page Outline");
    page.PutLayer(l);
}

void TInstallChecks::RasterCheck()
{
    Global().TraceEntry("RasterCheck()");
    // The rasters are collected first, so the walk over the map's objects has ended before any
    // file is replaced or the user is asked.
    std::vector<IKrtObject> rasters;
    ForEachObject(map_.Control().MapObjects(), [&](const IKrtObject &o) {
        // A picture fetched from a web map server has an address, not a file.
        if (o.ObjectType() == otRaster && o.Raster().FileName().find("://") == std::string::npos)
            rasters.push_back(o);
        return true;
    });
    for (const IKrtObject &r : rasters) {
        if (RasterFound(r))
            continue;
        const std::string name = r.Raster().FileName();
        if (AskYesNo("The raster file \"" + PathToWindows1252(name) +
                     "\" has been deleted, moved or renamed.\r\r Do you want to search for it?"))
            RasterReload(r);
        else
            Global().TraceNote("Search declined");
    }
    Global().TraceExit("RasterCheck()");
}

// Tries the stored folder, then the "RasterLib" folder, then the folder of the map. With
// "/old/a.tif" stored and "/lib" as the library folder, the second try is "/lib/a.tif". A file
// found this way does not set userChanged_, since the user chose nothing.
bool TInstallChecks::RasterFound(const IKrtObject &raster)
{
    const TTraceSteps trace("RasterFound()");
    const std::string stored = raster.Raster().FileName();
    const std::string name = ExtractFileName(stored);
    bool found = false;
    const std::string places[] = {ExtractFilePath(stored),
                                  WithSlash(Global().AppKey().GetString("RasterLib", "")),
                                  map_.FileName.empty() ? std::string() : ExtractFilePath(map_.FileName)};
    for (int i = 0; i < 3 && !found; ++i) {
        // An empty folder is skipped except in the first place, where it means that the stored
        // name has no folder and is tried as it stands.
        if (i > 0 && places[i].empty())
            continue;
        const std::string path = places[i] + name;
        Global().TraceNote(std::to_string(i + 1) + ". Trying - " + path);
        if (IsFile(path)) {
            // In the first place the stored path already works, so nothing is replaced. Elsewhere
            // the raster counts as found only if the replacement succeeds; otherwise the next
            // place is tried.
            found = i == 0 || ReplaceRaster(raster, path);
        }
    }
    Global().TraceNote(found ? "Raster located" : "Raster not found");
    return found;
}

void TInstallChecks::RasterReload(const IKrtObject &raster)
{
    const TTraceSteps trace("RasterReload()");
    FileDialogRequest request;
    request.initialPath = ExtractFilePath(raster.Raster().FileName());
    request.filters = ParseFileFilter(
        "BitMap files (*.bmp, *.tif, *.jpg, *.png)|*.bmp;*.tif;*.jpg;*.png|All files (*.*)|*.*");
    request.flags = OFN_FILEMUSTEXIST;
    const auto chosen = ShowOpenFileDialog(request);
    // The flag is set only after a successful replacement. A cancelled dialog or a failed
    // replacement leaves the raster as it was and the flag unchanged.
    if (chosen && IsFile(*chosen) && ReplaceRaster(raster, *chosen))
        userChanged_ = true;
    Global().TraceNote("Reloading : " + chosen.value_or(std::string()));
}

bool TInstallChecks::ReplaceRaster(const IKrtObject &raster, const std::string &fileName)
{
    return bool(map_.ReplaceRasterFile(raster, fileName));
}

bool RunInstallationChecks(TPMap &map)
{
    TInstallChecks checks(map);
    checks.Run();
    return checks.UserChanged();
}
