// The image export converters: "GormExport" writes the map, its selection
// or its page area as an image file through the engine's image export. The
// module is built once per format; IMAGE_EXPORT_NAME names the one it is
// ("DIB", "TIFF", "PNG" or "JPG").
//
// Settings, under "Converters\Exports\<name>" of the engine key, else under
// "Converters\Exports\DIB" (where the export dialog keeps them for every
// format), else their defaults:
// - "Export all objects": 0 every object (the default), 1 the selected
//   objects, 2 the page's area;
// - "Size of exported bitmap": the image's width in pixels, for tall areas
//   too (the engine renders into a square of its longer side, so a tall
//   area's square is that width scaled by its height over its width);
// - "JPG" only, "Quality": 10 to 100 (100 by default, values outside are
//   taken to the nearer end). The TIFF writer reads its own "lzw".
//
// The area is widened by a few pixels on each side, so that lines on its
// edges are drawn whole, and a world file beside the image places it: the
// image's name with the first and last letters of its extension and "w"
// (".pgw", ".tfw", ".jgw", ".bpw"), ".wld" for a name without one, holding
// metres of the map's grid (map units are centimetres).
//
// First: the kernel's headers use a name that Qt's headers define as a macro.
#include "engine/kernel/kernel_types.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/window/image_export/image_export.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_objects.h"
#include "modules/raster_io/module_export.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

#include <QImageReader>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef IMAGE_EXPORT_NAME
#error "IMAGE_EXPORT_NAME names the format the module is built for"
#endif

namespace {

constexpr const char *kName = IMAGE_EXPORT_NAME;
constexpr const char *kCaption = "Gorm Export";

enum Items { kAllObjects = 0, kSelectedObjects = 1, kPageArea = 2 };

// Not thread-local: the module is unloaded after each call, and the leak
// checker cannot walk the thread-local block of an unloaded module.
std::string lastError;

int fail(HWND map, const std::string &text)
{
    lastError = text;
    MessageBoxA(map, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

int exportType()
{
    if (std::strcmp(kName, "JPG") == 0)
        return kExportJpeg;
    if (std::strcmp(kName, "TIFF") == 0)
        return kExportTiff;
    if (std::strcmp(kName, "PNG") == 0)
        return kExportPng;
    return kExportBmp;
}

// An integer value of the key, stored as a number or as decimal text.
bool readInt(const std::string &subkey, const char *name, int *value)
{
    if (m_RegValueGet(subkey.c_str(), name, value))
        return true;
    char text[64] = {};
    if (!RegStringGet(subkey.c_str(), name, text, sizeof text) || !*text)
        return false;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    *value = int(std::clamp<long>(v, INT_MIN, INT_MAX));
    return true;
}

// The format's own value, else the one the export dialog keeps for all.
int setting(const char *name, int fallback)
{
    const std::string own = std::string("Converters\\Exports\\") + kName;
    int value = fallback;
    if (!readInt(own, name, &value))
        readInt("Converters\\Exports\\DIB", name, &value);
    return value;
}

bool boundsOf(HWND map, OBJHANDLE set, MAP_COORDRECT *rect)
{
    const _WNDRES *rec = GetWndRes(map);
    _COORDRECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    if (!rec || !set)
        return false;
    SendOBJectMessage(rec->kernel, 0, set, 0, GRM_GETBOUNDRECT, 1, LPARAM(&r));
    *rect = {r.x1, r.y1, r.x2, r.y2};
    return r.x1 < r.x2 && r.y1 < r.y2;
}

// The map rectangle the items setting names; false when it has no area.
bool areaOf(HWND map, int items, MAP_COORDRECT *rect)
{
    switch (items) {
    case kSelectedObjects:
        return boundsOf(map, GetRootOBJect(map, CLASS_SELLIST), rect);
    case kPageArea: {
        MAP_COORDPT origin{}, extension{};
        if (!PageGetFromWindow(map) || !PageGetOrgExtInWindow(map, &origin, &extension))
            return false;
        auto corner = [](int32_t a, int32_t b) {
            return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
        };
        const int32_t x2 = corner(origin.x, extension.x), y2 = corner(origin.y, extension.y);
        *rect = {std::min(origin.x, x2), std::min(origin.y, y2), std::max(origin.x, x2),
                 std::max(origin.y, y2)};
        return rect->x1 < rect->x2 && rect->y1 < rect->y2;
    }
    default:
        return map_object_boundrect_Get(map, 0, rect) && rect->x1 < rect->x2 && rect->y1 < rect->y2;
    }
}

// The side of the engine's square that gives the area the width asked: the
// width itself unless the area, as the view shows it, is taller than wide.
// A width outside the engine's range is passed on for its default.
int squareSideFor(const _WNDRES *rec, const MAP_COORDRECT &area, int width)
{
    if (width < 100 || width > 2147483646)
        return width;
    MAP_COORDRECT world{};
    if (!PM_MapToWorldRect(rec->displayView, &area, &world))
        world = area;
    const double w = std::abs(double(world.x2) - world.x1), h = std::abs(double(world.y2) - world.y1);
    if (w <= 0 || h <= w)
        return width;
    return int(std::min<double>(std::round(width * h / w), 2147483646.0));
}

constexpr double kMapUnitsPerMetre = 100;

// The area with a margin of a few pixels of an image of the given width
// around it, so that the pens of objects on its edges are not cut.
MAP_COORDRECT withMargin(const MAP_COORDRECT &area, int width)
{
    const double longer = std::max(double(area.x2) - area.x1, double(area.y2) - area.y1);
    const int pixels = width >= 100 && width <= 2147483646 ? width : 1000;
    const auto margin = int64_t(std::ceil(4 * longer / pixels)) + 1;
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clamp(area.x1 - margin), clamp(area.y1 - margin), clamp(area.x2 + margin),
            clamp(area.y2 + margin)};
}

// ".pgw" for "x.png", ".wld" for a name without an extension.
std::string worldFileName(const std::string &image)
{
    const size_t slash = image.find_last_of('/');
    const size_t dot = image.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 2 > image.size())
        return image + ".wld";
    const std::string ext = image.substr(dot + 1);
    const bool upper = ext[0] >= 'A' && ext[0] <= 'Z';
    return image.substr(0, dot + 1) + ext.front() + ext.back() + (upper ? 'W' : 'w');
}

std::string number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Writes the world file of the image written for the map area. The engine
// fits the area into its square with the proportions kept, so the pixel is
// the area's longer side over the image's pixels along it (the shorter
// side's pixel count is rounded and would give a pixel a little too large
// or small). A map point is drawn in the pixel nearest to (point - the
// area's upper-left corner) x scale, so the centre of the upper-left pixel
// is the area's upper-left corner itself.
bool writeWorldFile(const std::string &image, const MAP_COORDRECT &area)
{
    const QSize size = QImageReader(QString::fromLocal8Bit(image.c_str())).size();
    if (!size.isValid() || size.isEmpty())
        return false;
    const double areaWidth = double(area.x2) - area.x1, areaHeight = double(area.y2) - area.y1;
    const double pixel =
        (areaWidth >= areaHeight ? areaWidth / size.width() : areaHeight / size.height()) / kMapUnitsPerMetre;
    const double left = area.x1 / kMapUnitsPerMetre, top = area.y2 / kMapUnitsPerMetre;
    const std::string text =
        number(pixel) + "\n0\n0\n" + number(-pixel) + "\n" + number(left) + "\n" + number(top) + "\n";
    File file;
    return file.Open(worldFileName(image), File::Mode::ReplaceAtomic) &&
           file.Write(text.data(), text.size()) && file.Commit();
}

} // namespace

MODULE_EXPORT const char *GormConverterLastError() { return lastError.c_str(); }

MODULE_EXPORT int GormExport(HWND map, const char *fileName, OBJHANDLE * /*layersRoot*/, HWND /*sheet*/)
{
    lastError.clear();
    const _WNDRES *rec = GetWndRes(map);
    if (!rec || !rec->kernel || !rec->displayView)
        return fail(map, "There is no open map to export.");
    if (!fileName || !*fileName)
        return fail(map, "No file was named for the export.");
    const int items = setting("Export all objects", kAllObjects);
    MAP_COORDRECT rect{};
    if (!areaOf(map, items, &rect))
        return fail(map, items == kSelectedObjects ? "No objects are selected to export."
                         : items == kPageArea      ? "The map has no page to export."
                                                   : "The map has no objects to export.");
    const _EXPORTPARAMS params{uint16_t(std::clamp(setting("Quality", 100), 10, 100)), 0, 0, 0};
    const int width = setting("Size of exported bitmap", 0);
    rect = withMargin(rect, width);
    const int size = squareSideFor(rec, rect, width);
    FailureReport failure;
    if (DIBFileExportRect(map, fileName, &rect, size, exportType(), &params, &failure)) {
        if (writeWorldFile(fileName, rect))
            return 1;
        return fail(map,
                    "The world file beside \"" + PathToWindows1252(fileName) + "\" could not be written.");
    }
    const std::string reason = "The image \"" + PathToWindows1252(fileName) + "\" could not be written.";
    if (exportType() == kExportBmp) {
        // The engine's own reason, when it has one, is what the user sees.
        lastError = reason;
        ShowFailure(map, failure);
        return 0;
    }
    return fail(map, reason);
}
