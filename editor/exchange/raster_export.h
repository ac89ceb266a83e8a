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
    // JPEG. False when one could not be kept (the others are written all the
    // same).
    static bool SetRegistryValues(int format, int items, int32_t width, bool lzw, int32_t quality);

    // The name an export of the format writes, so that its extension and
    // its bytes agree: a name with the format's extension (".tiff" and
    // ".jpeg" too, in any case) is kept; another image format's extension
    // (".bmp", ".tif", ".tiff", ".png", ".jpg", ".jpeg") is replaced by the
    // format's; any other name gets the format's extension added.
    static std::string TargetFile(const std::string &file, int format);

    // Exports the map with the format's converter to the file named by
    // TargetFile, with the world file that places the image beside it; the
    // control's result (0 when done).
    static int32_t Export(TPMap &map, const std::string &file, int format);
};
