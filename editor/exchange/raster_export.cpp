/*
 * Turns the raster export dialog's choices into stored settings and a converter call. CheckValues
 * screens the text of the boxes, SetRegistryValues writes the accepted numbers under the
 * converters' keys, and Export passes the map control a file name and a converter name. Export
 * takes neither width nor item choice, so the settings have to be written before it runs. A format
 * number is an index into Formats(), so the order of that table and the constants kDIB to kJPG
 * must stay in step.
 */
#include "editor/exchange/raster_export.h"

#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "platform/ascii_case.h"

#include <cctype>
#include <charconv>

namespace {

// A whole number, blanks around it allowed.
bool WholeNumber(const std::string &text, int64_t &value)
{
    // Only spaces are trimmed: " 4800 " gives b = 1 and e = 4, and "4800" is parsed. A text such
    // as "48x" fails because the parse ends before last.
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    const char *first = text.data() + b;
    const char *last = text.data() + e + 1;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

} // namespace

const std::vector<TRasterFormat> &TRasterExportModel::Formats()
{
    static const std::vector<TRasterFormat> formats = {
        {"BMP (*.bmp) file", "DIB", "BMP files (*.bmp)|*.bmp", "bmp"},
        {"TIFF (*.tif) file", "TIFF", "TIFF files (*.tif)|*.tif", "tif"},
        {"PNG (*.png) file", "PNG", "PNG files (*.png)|*.png", "png"},
        {"JPEG (*.jpg) file", "JPG", "JPEG files (*.jpg)|*.jpg", "jpg"},
    };
    return formats;
}

std::string TRasterExportModel::ExportsKey(const std::string &formatName)
{
    return "\\Software\\KRT\\GORM 8.0\\Converters\\Exports\\" + formatName;
}

std::string TRasterExportModel::CheckValues(const std::string &width, const std::string &quality,
                                            bool qualityShown)
{
    int64_t q = 0, w = 0;
    // Quality is checked first, so its message wins when both boxes are wrong.
    if (qualityShown && (!WholeNumber(quality, q) || q < 10 || q > 100))
        return "\"Quality\" value must be a whole number between 10 and 100.";
    // 100 is refused and 101 passes; the upper bound keeps the width within an int32_t.
    if (!WholeNumber(width, w) || w <= 100 || w > 2147483646)
        return "\"Width\" value must be a whole number greater than 100.";
    return {};
}

bool TRasterExportModel::SetRegistryValues(int format, int items, int32_t width, bool lzw, int32_t quality)
{
    const TTraceSteps trace("TfrmExportRaster.SetRegistryValues()");
    const std::string name = Formats()[size_t(format)].Name;
    const TRegLink dib(HKEY_CURRENT_USER, ExportsKey("DIB"));
    bool stored = dib.WriteInteger("Export all objects", items);
    // The write stands left of && so that it still happens after an earlier one has failed.
    stored = dib.WriteInteger("Size of exported bitmap", width) && stored;
    if (format == kPNG) {
        const TRegLink png(HKEY_CURRENT_USER, ExportsKey("PNG"));
        stored = png.WriteInteger("Export all objects", items) && stored;
        stored = png.WriteInteger("Size of exported bitmap", width) && stored;
    } else if (format == kTIFF) {
        stored = TRegLink(HKEY_CURRENT_USER, ExportsKey("TIFF")).WriteInteger("lzw", lzw ? 1 : 0) && stored;
    } else if (format == kJPG) {
        stored = TRegLink(HKEY_CURRENT_USER, ExportsKey("JPG")).WriteInteger("Quality", quality) && stored;
    }
    Global().TraceText("Export all objects = " + std::to_string(items));
    Global().TraceText("Size of exported bitmap = " + std::to_string(width));
    Global().TraceText("FileType = " + name);
    return stored;
}

std::string TRasterExportModel::TargetFile(const std::string &file, int format)
{
    // The image formats' extensions, each with the format it names.
    static const struct {
        const char *Extension;
        int Format;
    } known[] = {{"bmp", kDIB}, {"tif", kTIFF}, {"tiff", kTIFF},
                 {"png", kPNG}, {"jpg", kJPG},  {"jpeg", kJPG}};
    const std::string &own = Formats()[size_t(format)].Extension;
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot counts only after at least one character of the file name: "/maps.v2/plan" and
    // "/a/.png" both count as having no extension.
    const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!named)
        return file + "." + own;
    const std::string extension = AsciiFolded(file.substr(dot + 1));
    for (const auto &k : known) {
        if (extension != k.Extension)
            continue;
        // The dot is kept and only the extension changes: "plan.tif" exported as PNG becomes
        // "plan.png".
        return k.Format == format ? file : file.substr(0, dot + 1) + own;
    }
    // An unknown extension is taken as part of the name: "plan.v2" becomes "plan.v2.png".
    return file + "." + own;
}

int32_t TRasterExportModel::Export(TPMap &map, const std::string &file, int format)
{
    const std::string target = TargetFile(file, format);
    if (target != file)
        Global().TraceText("Export file = " + target);
    const int32_t result = map.ExportFile(target, Formats()[size_t(format)].Name);
    if (result > 0)
        Global().TraceError("<TPMap.Export> returned " + std::to_string(result));
    return result;
}
