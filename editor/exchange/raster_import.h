// What the raster import dialog does, without its controls: which file of a
// TIFF and its BMP twin is imported, what placement the file will get, and
// the import of one file or a batch into a map as one undo step, each
// raster placed by its world file (".pgw", ".pngw", ".wld", ".tfw" ...), else by the placement
// a TIFF carries in its own GeoTIFF tags, else, on an OSGB map, by an OS
// tile name. A world file decides over the tags; when the two disagree the
// report says so and which was used. Extensions, the twin and the world
// files are found whatever their case; the path itself is kept as it is.
#pragma once

#include "editor/shell/geo/world_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IKrtObject;
class TImportReport;
class TPMap;

struct TRasterPlacement {
    int32_t OriginX = 0, OriginY = 0, Width = 0, Height = 0;
};

class TRasterImportModel {
public:
    static constexpr int32_t kUndoCode = 42;
    static constexpr size_t kLongestName = 125;

    // One file as it will be imported: the BMP twin of a TIFF in its place,
    // and the dialog's two message lines.
    struct TPreview {
        std::string File;
        std::string Line1, Line2;
        bool Substituted = false;
        bool Placeable = false; // the "Do not geo-reference" box shows
    };
    static TPreview Prepare(const std::string &file);

    // The world file beside the raster by the platform's one rule
    // (FindWorldFileOf: the short and long forms of the raster's own
    // extension, ".wld", then ".tfw" and ".jgw"); empty for none.
    static std::string WorldFileOf(const std::string &raster);
    // The tile a file name gives on an OSGB map (grid 61); false for other
    // grids and names.
    static bool PlaceByTile(const std::string &file, int grid, TRasterPlacement &placement);
    // The pixels along a side of size map units at resolution pixels per
    // inch and scale: the nearest whole count, an exact half to the even
    // one; 0 when that is no count (negative, too large, not finite).
    static int64_t PixelCount(double size, double resolution, double scale);
    // The placement of an image of columns x rows pixels by a world file
    // that read; false for rotated images, pixel sizes that are zero, of
    // the wrong sign or not finite, and placements beyond the map's range.
    // On an ITM map (grid 62) Irish Grid positions are moved to ITM.
    static bool PlaceByWorldFile(const TWorldFile &world, int64_t columns, int64_t rows, int grid,
                                 TRasterPlacement &placement, bool *relocated = nullptr);

    // Imports the files in order as one undo step; each file is announced
    // (starting) before it is read and its progress reported after it. The
    // number of rasters added. The import ends with
    // one report (LastReport) of the rasters added and, by kind, of what it
    // left out: files it could not take and placements it refused.
    int Import(TPMap &map, const std::vector<std::string> &files, bool noGeoReference,
               const std::function<void(int done, int added)> &progress = {},
               const std::function<void(const std::string &file)> &starting = {});

    std::string LastReport;
    bool LastReportWorthShowing = false;

private:
    IKrtObject LoadBitmap(TPMap &map, const std::string &file);
    void GeoReference(TPMap &map, const IKrtObject &object, const std::string &file, TImportReport &report);
};
