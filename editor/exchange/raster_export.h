// What the raster export dialog does, without its controls: the formats,
// the checks of the width and quality boxes, the settings the converters
// read from the registry, and the export through the map control's
// converter-based export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPMap;

struct TRasterFormat {
    std::string Text;   // the choice's caption
    std::string Name;   // the converter's format name
    std::string Filter; // the save dialog's filter
    std::string Extension;
};

class TRasterExportModel {
public:
    enum TItems { itAll = 0, itSelected = 1, itPage = 2 };
    static constexpr int kDIB = 0, kTIFF = 1, kPNG = 2, kJPG = 3;

    static const std::vector<TRasterFormat> &Formats();
    // The settings key of a format name.
    static std::string ExportsKey(const std::string &formatName);

    // The message that refuses the boxes' values, empty when they pass; the
    // quality counts only while it shows (JPEG).
    static std::string CheckValues(const std::string &width, const std::string &quality, bool qualityShown);

    // Writes the settings of the export: items and width under the DIB key
    // always and under the PNG key for PNG; "lzw" for TIFF, "Quality" for
    // JPEG.
    static void SetRegistryValues(int format, int items, int32_t width, bool lzw, int32_t quality);

    // The file and format an export writes: a name whose extension is one of
    // the formats' (".bmp", ".tif", ".tiff", ".png", ".jpg", ".jpeg", in any
    // case) is written in that format, whichever was chosen; another name
    // gets the chosen format's extension.
    struct TTarget {
        std::string File;
        int Format;
    };
    static TTarget Target(const std::string &file, int format);

    // Exports the map with the converter of the format the file's name says
    // (see Target), and beside the image the world file that places it; the
    // control's result (0 when done).
    static int32_t Export(TPMap &map, const std::string &file, int format);
};
