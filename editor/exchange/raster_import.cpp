/*
 * Previews a raster file for the dialog, adds one file or a batch to a map, and works out where
 * each raster lies. Import checks a file, has LoadBitmap add it, then passes the new object to
 * GeoReference, which takes one source of placement: a world file, else GeoTIFF tags, else a tile
 * name. Whichever it is ends as a TRasterPlacement in map units, a hundredth of a metre each, and
 * is written to the raster as the last step, so a refused placement leaves the raster as the map
 * put it. One TImportReport is handed down through these calls and collects what was added, left
 * out or warned about.
 */
#include "editor/exchange/raster_import.h"

#include "editor/exchange/geotiff_tags.h"
#include "editor/exchange/import_report.h"
#include "editor/exchange/shp_file.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"
#include "platform/world_file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QString>

#include <cmath>

namespace {

// Grid numbers as map.GridSystem() gives them. Tile names place a raster on the first alone, and
// positions are shifted from Irish Grid on the second alone.
constexpr int kOSGBGrid = 61;
constexpr int kITMGrid = 62;

// A folder's path is no file here, so Import reports it as missing.
bool Exists(const std::string &file) { return QFileInfo(QString::fromStdString(file)).isFile(); }

// The file name without its folder and without everything from its first
// ".".
std::string BaseName(const std::string &file)
{
    // Without a "." find gives npos and substr keeps the whole name. "SU12.v2.tif" gives "SU12",
    // so further suffixes do not hide a tile name.
    const std::string name = ExtractFileName(file);
    return name.substr(0, name.find('.'));
}

// Rounds to the nearest whole map unit, an exact half to the even one in the default rounding
// mode, and refuses what an int32_t cannot hold.
bool ToMapUnits(double v, int32_t &out)
{
    const double r = std::nearbyint(v);
    // The test must come before the cast: converting a NaN, an infinity or an out-of-range double
    // to int32_t is undefined. On false, out keeps its old value.
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
        return false;
    out = int32_t(r);
    return true;
}

// A world file whose values do not place the raster: named in the report
// with why, the raster left where the map put it.
void RasterNonStandard(const std::string &world, const std::string &why, TImportReport &report)
{
    Global().TraceError(world + " has non-standard values");
    report.LeftOut("placement by its world file", "placements by their world files",
                   why + "; the raster stays where the map put it");
    // The report takes Windows-1252, so the path is converted here, while the trace gets it as it
    // came.
    report.Warn(PathToWindows1252(world) + " contains non-standard geo-reference values.");
}

// A number of a placement in a message, with a point as the decimal
// separator.
std::string RasterNumber(double v) { return QString::number(v, 'g', 12).toStdString(); }

// Where a placement puts the image, in metres, for the report.
std::string RasterWhere(const TRasterPlacement &p)
{
    // Map units are hundredths of a metre: an OriginX of 43000050 is written as 430000.5.
    return "lower-left corner " + RasterNumber(p.OriginX / 100.0) + ", " + RasterNumber(p.OriginY / 100.0) +
           ", " + RasterNumber(p.Width / 100.0) + " by " + RasterNumber(p.Height / 100.0) + " m";
}

// The coordinate system a TIFF's tags name, for the report; empty for none.
std::string RasterTagSystem(const TGeoTiffTags &tags)
{
    return tags.Epsg ? " (its tags name the coordinate system EPSG:" + std::to_string(tags.Epsg) +
                           ", which the import takes to be the map's grid)"
                     : "";
}

// A file that starts as gzip's do.
bool RasterGzipped(const std::string &file)
{
    // A file of fewer than two bytes reads short and so compares unequal. One that cannot be
    // opened counts as not gzipped and goes on to Import's next test.
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) && f.read(2) == QByteArray("\x1f\x8b", 2);
}

// Two placements that differ by more than a map unit at an edge.
bool RasterPlacementsDiffer(const TRasterPlacement &a, const TRasterPlacement &b)
{
    // The two placements were rounded separately, so a difference of 1 is taken as none: 100
    // against 101 agrees, 100 against 102 does not.
    auto off = [](int64_t x, int64_t y) { return x - y > 1 || y - x > 1; };
    // The far edges are compared rather than the sizes, and summed in 64 bits because an origin
    // plus a size could overflow an int32_t.
    return off(a.OriginX, b.OriginX) || off(a.OriginY, b.OriginY) ||
           off(int64_t(a.OriginX) + a.Width, int64_t(b.OriginX) + b.Width) ||
           off(int64_t(a.OriginY) + a.Height, int64_t(b.OriginY) + b.Height);
}

} // namespace

// Only looks at files and changes no map. The tests for a placement run in the order GeoReference
// uses, world file, tags, tile name; keep the two in step, or the dialog announces a source that
// the import does not use.
TRasterImportModel::TPreview TRasterImportModel::Prepare(const std::string &file)
{
    TPreview p;
    p.File = file;
    if (HasExtension(file, ".tif")) {
        const std::string twin = FindCompanion(file, "bmp");
        if (!twin.empty()) {
            // From here on p.File is the bitmap, so the world file, tags and tile name below are
            // looked up for the twin and not for the TIFF the user chose.
            p.File = twin;
            p.Substituted = true;
            p.Line2 = "A bitmap (*.bmp) file has been found that matches this TIFF file and will be used in "
                      "preference.";
            Global().TraceText("BMP file substituted for TIFF");
        } else {
            p.Line2 = "TIFF files (*.tif) can be converted to bitmap (*.bmp) files. BMP files are larger but "
                      "import "
                      "much more quickly and reliably.";
        }
    }
    // Serves only to receive what ParseTileName writes. The preview needs to know whether the name
    // parses, not where the tile lies.
    TRasterPlacement tile;
    if (!WorldFileOf(p.File).empty()) {
        p.Line1 =
            "Geo-referencing data has been found for this file and this will be used to position the raster. "
            "Tick the box below to cancel this action.";
        p.Placeable = true;
    } else if (ReadGeoTiffTags(p.File).Found == TGeoTiffTags::Kind::Placed) {
        p.Line1 =
            "Geo-referencing data has been found in this file's own GeoTIFF tags and this will be used to "
            "position the raster. Tick the box below to cancel this action.";
        p.Placeable = true;
    } else if (TGeoLib::ParseTileName(BaseName(p.File), tile.OriginX, tile.OriginY, tile.Width)) {
        p.Line1 = "This file is recognised as an OSGB tile and the raster will be positioned automatically. "
                  "Tick the "
                  "box below to cancel this action.";
        p.Placeable = true;
    } else {
        p.Line1 = "No geo-referencing data has been found for this file. It will not be geo-referenced.";
    }
    return p;
}

std::string TRasterImportModel::WorldFileOf(const std::string &raster) { return FindWorldFileOf(raster); }

bool TRasterImportModel::PlaceByTile(const std::string &file, int grid, TRasterPlacement &placement)
{
    // Tile names are OSGB references; on a map of another grid the same numbers would put the
    // raster somewhere else.
    if (grid != kOSGBGrid)
        return false;
    int32_t x = 0, y = 0, size = 0;
    if (!TGeoLib::ParseTileName(BaseName(file), x, y, size))
        return false;
    // A tile is square, so its one size is both width and height.
    placement = {x, y, size, size};
    return true;
}

// The size over the scale is centimetres on paper, over 2.54 is inches, and times the resolution
// is pixels. 254000 units at scale 10000 are 25.4 cm or 10 inches, which at 100 pixels per inch
// make 1000 pixels.
int64_t TRasterImportModel::PixelCount(double size, double resolution, double scale)
{
    const double n = std::nearbyint(size * resolution / (scale * 2.54));
    // A scale of 0 gives an infinity or a NaN, which isfinite turns into 0. The upper bound lies
    // just under the largest int64_t, so the cast is always defined.
    return std::isfinite(n) && n >= 0 && n < 9.2e18 ? int64_t(n) : 0;
}

// A world file gives the centre of the top left pixel (C, F) and the size of a pixel, with e
// negative as rows run southwards; a placement wants the lower left corner. With a = 2, e = -2, C
// = 430001, F = 119999 and 500 by 500 pixels, h is -100000, x is 43000000, y is 12000000 - 100000
// = 11900000 and w is 100000.
bool TRasterImportModel::PlaceByWorldFile(const TWorldFile &world, int64_t columns, int64_t rows, int grid,
                                          TRasterPlacement &placement, bool *relocated)
{
    double left = 0, top = 0, a = 0, e = 0;
    // Counts of 0 or less mean the image's size is not known, and then its extent on the ground
    // cannot be worked out.
    if (!world.Placement(left, top, a, e) || columns <= 0 || rows <= 0)
        return false;
    // Copies, because the shift to ITM below changes them in place and world is const.
    double c = world.C, f = world.F;
    if (relocated)
        *relocated = false;
    if (grid == kITMGrid) {
        const double oc = c, of = f;
        TGeoLib::IrishGridToITM(c, f);
        // Whether the position moved is told by comparing it with the copies taken before the
        // call. GeoReference uses this for its trace line.
        if (relocated)
            *relocated = oc != c || of != f;
    }
    int32_t h = 0, x = 0, y = 0, w = 0;
    // The order matters: h has to be converted before y, which adds it to the top edge to come
    // down to the bottom one. Half a pixel is taken off first, from the pixel's centre to its
    // outer corner.
    const bool ok = ToMapUnits(double(rows) * e * 100, h) && ToMapUnits((c - a / 2) * 100, x) &&
                    ToMapUnits((f - e / 2) * 100 + h, y) && ToMapUnits(double(columns) * a * 100, w) &&
                    h < 0 && w > 0 && int64_t(x) + w <= 2147483647 && int64_t(y) - h <= 2147483647;
    if (!ok)
        return false;
    // h is negative by now, so the height is its opposite.
    placement = {x, y, w, -h};
    return true;
}

// Adds the file to the map as a raster and returns the new object. When the control throws, the
// error is traced and an empty object comes back, so Import can report this file and go on with
// the next.
IKrtObject TRasterImportModel::LoadBitmap(TPMap &map, const std::string &file)
{
    const TTraceSteps trace("ImportRaster.LoadBitmap()");
    Global().TraceText(file);
    const WaitCursor wait;
    IKrtRaster raster = IKrtRaster::New();
    raster.PutFileName(file);
    raster.PutClipMode(true);
    IKrtObject added;
    try {
        added = map.AddRasterOnLayer(raster, {});
    } catch (const ControlException &e) {
        Global().TraceError("AddRaster : " + e.text());
    }
    if (added) {
        const IKrtRaster r = added.Raster();
        // The resolutions with a point whatever the locale, as numbers are
        // written everywhere (std::to_string prints six decimals in the
        // locale's own way).
        Global().TraceText("Pass 1 : ResX/Y = " + RasterNumber(r.ResolutionX()) + "/" +
                           RasterNumber(r.ResolutionY()));
    }
    return added;
}

// Places a raster that is already on the map. Each early return below leaves it where the map put
// it, having told the report why unless the file simply carries no placement.
void TRasterImportModel::GeoReference(TPMap &map, const IKrtObject &object, const std::string &file,
                                      TImportReport &report)
{
    const int grid = map.GridSystem();
    const std::string world = WorldFileOf(file);
    const IKrtRaster raster = object.Raster();
    // A TIFF may carry a placement of its own in its GeoTIFF tags. A world
    // file beside it decides, as it always has; the tags place the image
    // when there is none, and the report says when the two disagree.
    const TGeoTiffTags tags = ReadGeoTiffTags(file);
    // The world file's pixel sizes are of the image's own pixels: their
    // counts are read from the image. The control's placement gives them
    // only through its scale and resolution, which a document's units or a
    // scale of 0 put out; it serves when the image does not say.
    const QSize size = QImageReader(QString::fromStdString(file)).size();
    // An invalid QSize is -1 by -1, which leads to the fallback below. If that gives no count
    // either, PlaceByWorldFile refuses the placement.
    int64_t columns = size.width(), rows = size.height();
    const double scale = raster.RasterScale();
    if ((columns <= 0 || rows <= 0) && scale > 0 && std::isfinite(scale)) {
        columns = PixelCount(raster.Width(), raster.ResolutionX(), scale);
        rows = PixelCount(raster.Height(), raster.ResolutionY(), scale);
    }
    // The report is in the document's Windows-1252: the names in it too.
    const std::string name = TImportReport::FileSource(file);
    TRasterPlacement placement;
    if (!world.empty()) {
        // For the two ways a world file can fail below. The tags are not a fallback for a bad
        // world file, so the report says that they were there and passed over.
        const auto tagsNotUsed = [&] {
            if (tags.Found == TGeoTiffTags::Kind::Placed)
                report.Warn(
                    name +
                    " also carries a placement of its own in its GeoTIFF tags, which was not used: the "
                    "world file beside it decides.");
        };
        TWorldFile values;
        if (!values.Read(world)) {
            RasterNonStandard(world, "the world file does not hold six numbers", report);
            tagsNotUsed();
            return;
        }
        bool relocated = false;
        if (!PlaceByWorldFile(values, columns, rows, grid, placement, &relocated)) {
            RasterNonStandard(
                world,
                values.B != 0 || values.D != 0
                    ? "the world file turns the image (its rotation terms are not 0), which "
                      "the import does not take"
                    : "the world file's pixel sizes are zero or of the wrong sign, or it places "
                      "the image beyond the map's range",
                report);
            tagsNotUsed();
            return;
        }
        if (relocated)
            Global().TraceText("Irish Grid relocated to ITM");
        Global().TraceText("Geo-referenced by " + world);
        if (tags.Found == TGeoTiffTags::Kind::Placed) {
            TRasterPlacement own;
            // The tags go through the same calculation with the same counts and grid, the shift to
            // ITM included, so a difference found next comes from the values themselves.
            const bool ownPlaces = PlaceByWorldFile(tags.World, columns, rows, grid, own);
            // Tags that give no placement at all count as a disagreement too, and the text then
            // says what is wrong with them instead of where they point.
            if (!ownPlaces || RasterPlacementsDiffer(own, placement))
                report.Warn(name + " carries a placement of its own in its GeoTIFF tags" +
                            RasterTagSystem(tags) + " that differs from its world file " +
                            PathToWindows1252(world) + ": the world file's placement (" +
                            RasterWhere(placement) + ") was used, not the tags' (" +
                            (ownPlaces ? RasterWhere(own)
                                       : std::string("a turned image or pixel sizes of the "
                                                     "wrong sign")) +
                            ").");
        }
    } else if (tags.Found == TGeoTiffTags::Kind::Placed) {
        if (!PlaceByWorldFile(tags.World, columns, rows, grid, placement)) {
            Global().TraceError(file + " has non-standard GeoTIFF placement tags");
            report.LeftOut(
                "placement by its GeoTIFF tags", "placements by their GeoTIFF tags",
                tags.World.B != 0 || tags.World.D != 0
                    ? "the tags turn the image, which the import does not take; the raster stays "
                      "where the map put it"
                    : "the tags' pixel sizes are zero or of the wrong sign, or they place the image "
                      "beyond the map's range; the raster stays where the map put it");
            report.Warn(name + " contains non-standard geo-reference values in its GeoTIFF tags.");
            return;
        }
        Global().TraceText("Geo-referenced by the GeoTIFF tags of " + file);
        report.Note(name + " was placed by its own GeoTIFF tags" + RasterTagSystem(tags) + ": " +
                    RasterWhere(placement) + ".");
    } else {
        // Tried before the report is written, because the message for unusable tags has to say
        // whether the tile name placed the raster instead.
        const bool tile = PlaceByTile(file, grid, placement);
        if (tags.Found == TGeoTiffTags::Kind::Unusable) {
            Global().TraceError(file + " has GeoTIFF tags that give no placement: " + tags.Why);
            report.LeftOut("placement by its GeoTIFF tags", "placements by their GeoTIFF tags",
                           tags.Why + (tile ? "; it was placed by its tile name instead"
                                            : "; the raster stays where the map put it"));
        }
        // An image without world file, usable tags or tile name is no error; it stays where the
        // map put it.
        if (!tile)
            return;
        Global().TraceText("Geo-referenced as tile \"" + BaseName(file) + "\"");
    }
    // Each path without a placement has returned by now. The raster fetched at the top gets its
    // new position and size, and PutRaster hands it back to the object.
    raster.PutOriginX(placement.OriginX);
    raster.PutOriginY(placement.OriginY);
    raster.PutWidth(placement.Width);
    raster.PutHeight(placement.Height);
    object.PutRaster(raster);
}

// Files are judged one by one; the first test that refuses a file gives the reason reported, and
// the batch goes on. done counts each file and added only the rasters: three files of which one is
// missing end with 3 and 2.
int TRasterImportModel::Import(TPMap &map, const std::vector<std::string> &files, bool noGeoReference,
                               const std::function<void(int, int)> &progress,
                               const std::function<void(const std::string &)> &starting)
{
    int added = 0, done = 0;
    bool stepOpen = false, wasModified = false;
    // Cleared first, so an import that ends in an exception does not leave the report of the one
    // before.
    LastReport.clear();
    LastReportWorthShowing = false;
    TImportReport report(files.size() == 1 ? TImportReport::FileSource(files[0])
                                           : std::to_string(files.size()) + " files");
    try {
        for (const std::string &file : files) {
            ++done;
            if (starting)
                starting(file);
            // The limit applies to the whole string given, folder included: 125 passes, 126 does
            // not.
            if (file.size() > kLongestName) {
                report.LeftOut("file with a name too long", "files with names too long",
                               "names of more than 125 characters are not taken");
                report.Warn("The file \"" + PathToWindows1252(file) +
                            "\" cannot be imported because its name is more than 125 characters long.");
            } else if (!Exists(file)) {
                report.LeftOut("missing file", "missing files", "not found");
                // A missing file is a note, while the refusals that the user can act on are
                // warnings.
                report.Note("Not found: \"" + PathToWindows1252(file) + "\".");
            } else if (RasterGzipped(file)) {
                report.LeftOut("compressed file", "compressed files",
                               "compressed with gzip: the import reads images, not archives");
                report.Warn("The file \"" + PathToWindows1252(file) +
                            "\" is compressed with gzip: unpack it, then import the image inside.");
            } else if (!QImageReader(QString::fromStdString(file)).canRead()) {
                // An image that cannot be read is refused before the map is
                // touched, so a refused file leaves no step behind.
                report.LeftOut("file that is no image", "files that are no images",
                               "not an image format the import reads");
                report.Warn("The file \"" + PathToWindows1252(file) +
                            "\" is not an image that can be imported.");
            } else {
                // The step is opened by the first file that passes the tests and then shared by
                // the rest, so one undo takes back the batch. A batch of refused files opens none.
                // The modified mark is read before the step begins, to be put back if nothing is
                // added.
                if (!stepOpen) {
                    wasModified = map.IsModified();
                    map.BeginUndoStep();
                    stepOpen = true;
                }
                if (const IKrtObject object = LoadBitmap(map, file)) {
                    ++added;
                    report.Imported();
                    if (!noGeoReference)
                        GeoReference(map, object, file, report);
                } else {
                    report.LeftOut("image the map could not take", "images the map could not take",
                                   "the map could not add it as a raster image");
                    report.Warn("The file \"" + PathToWindows1252(file) +
                                "\" could not be added to the map as a raster image.");
                }
            }
            // Told for refused files too, so a progress bar reaches its end.
            if (progress)
                progress(done, added);
        }
    } catch (...) {
        // An exception, from the map or from a callback, must not leave the step open. It is
        // closed around the rasters added so far, and the exception goes on to the caller.
        if (stepOpen)
            map.EndUndoStep(kUndoCode);
        throw;
    }
    // Images the map could not add, every one, leave no empty step and the
    // modified mark as it was.
    if (stepOpen && added == 0) {
        map.DropUndoStep();
        map.SetModified(wasModified);
    } else if (stepOpen)
        map.EndUndoStep(kUndoCode);
    // One report at the end, after the step closed, for a single file and a
    // batch alike.
    LastReportWorthShowing = report.WorthShowing();
    LastReport = report.Finish();
    return added;
}
