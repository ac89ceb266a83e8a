#include "engine/window/window_rasters.h"

#include "engine/kernel/coords.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_view.h"
#include "engine/kernel/put_if_asked.h"
#include "platform/dispatch_exception.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

bool given(int32_t v) { return v != RASTER_NOT_GIVEN; }

// The images read for a new raster, freed unless handed over.
struct Images {
    HGLOBAL header = 0;
    HGLOBAL pixels = 0;
    Images() = default;
    Images(const Images &) = delete;
    Images &operator=(const Images &) = delete;
    ~Images()
    {
        for (const HGLOBAL block : {header, pixels})
            if (block)
                GlobalFree(block);
    }
    int32_t width() const { return headerWord(4); }
    int32_t height() const
    {
        const int32_t h = headerWord(8);
        return h < 0 ? -h : h;
    }

private:
    int32_t headerWord(size_t at) const
    {
        const auto *p = static_cast<const char *>(GlobalLock(header));
        if (!p)
            return 0;
        const int32_t v = LoadField<int32_t>(p, at);
        GlobalUnlock(header);
        return v;
    }
};

struct Window {
    _WNDRES *rec = nullptr;
    OBJectKernel *kernel = nullptr;
    int unit = 0; // the unit of the stored coordinates
};

Window windowOf(HWND window)
{
    Window w;
    w.rec = GetWndRes(window);
    w.kernel = w.rec ? w.rec->kernel : nullptr;
    if (w.rec && w.rec->displayView)
        // The placement is in stored coordinates, and the raster's reader,
        // its dialog and its drawing size it by their unit: sized by the
        // shown unit, a raster read and written back unchanged would move.
        w.unit = w.rec->displayView->projection.baseUnit;
    return w;
}

// The page object's rectangle; a zero rectangle without a page.
MAP_COORDRECT pageRect(HWND window, OBJectKernel *kernel)
{
    _COORDRECT r{0, 0, 0, 0};
    if (const OBJHANDLE page = PageGetFromWindow(window))
        SendOBJectMessage(kernel, 0, page, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

// 1:N of the page, or fallback when the page has no scale.
int32_t pageScale(HWND window, int32_t fallback)
{
    double s = 0;
    map_page_Get(window, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &s);
    return s > 0 ? truncToInt32(1.0 / s + 0.5) : fallback;
}

// Makes a raster in the active layer with the images, names, switches,
// scale and rectangle. 0 when it cannot be made (the images are freed).
OBJHANDLE makeRaster(HWND window, const Window &w, Images &images, const char *file, const char *format,
                     int frameVisible, int imageVisible, int clipping, int32_t scale,
                     const MAP_COORDRECT &rect)
{
    const OBJHANDLE root = GetRootOBJect(window, CLASS_LAYERS);
    const OBJHANDLE layer = w.kernel && root ? GetActiveLayer(w.kernel, root) : 0;
    if (!layer)
        return 0;
    const OBJHANDLE raster = CreateOBJect(w.kernel, CLASS_BITMAP);
    char *p = RasterObjectLock(w.kernel, raster);
    if (!p) {
        if (raster)
            OBJectDelete(w.kernel, raster);
        return 0;
    }
    RasterObjectData d = RasterRecordLoad(p);
    d.frameVisible = frameVisible;
    d.imageVisible = imageVisible;
    d.clippingMode = clipping;
    d.scale = scale;
    RasterRecordStore(p, d);
    RasterObjectSetNames(w.kernel, raster, file, format);
    RasterObjectSetImages(w.kernel, raster, images.header, images.pixels);
    images.header = images.pixels = 0;
    _COORDRECT r = rect;
    SendOBJectMessage(w.kernel, 0, raster, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
    if (InsertLayerRef(w.kernel, raster, layer) == OBJ_INVALID) {
        OBJectDelete(w.kernel, raster);
        return 0;
    }
    SendOBJectMessage(w.kernel, 0, raster, 0, GRM_INVALIDATE, 0, 0);
    InvalidateGraphChange(window, kEmptyBoundRect, rect);
    RasterLoadedCount(window);
    return raster;
}

// Why a raster is refused whose far edge would pass the largest map
// coordinate: cut at the end of the coordinates, it would be narrower or
// lower than given, its image squeezed.
constexpr const char *kPastTheEnd = "The raster would reach past the largest map coordinate\n";

// v truncated towards zero. Far past the 32-bit plane (or no number) it is
// a value past it still, so that rasterRect refuses it: held at the
// plane's end, a size or corner would give a raster smaller than asked or
// at the plane's edge, and a size would read as "not given".
constexpr int64_t kPastThePlane = int64_t(1) << 40;
int64_t truncWide(double v) { return std::fabs(v) < double(kPastThePlane) ? int64_t(v) : kPastThePlane; }

// The raster's rectangle of the size at the corner; false when it would
// leave the coordinates.
bool rasterRect(int64_t left, int64_t bottom, int64_t width, int64_t height, MAP_COORDRECT *rect)
{
    const int64_t right = left + width, top = bottom + height;
    for (const int64_t v : {left, bottom, right, top})
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return false;
    *rect = {int32_t(left), int32_t(bottom), int32_t(right), int32_t(top)};
    return true;
}

// A rectangle of the size centred on the page; false as above.
bool centredOnPage(const MAP_COORDRECT &page, int64_t width, int64_t height, MAP_COORDRECT *rect)
{
    return rasterRect((int64_t(page.x2) - width + page.x1) / 2, (int64_t(page.y2) - height + page.y1) / 2,
                      width, height, rect);
}

bool refusedPastTheEnd(std::string *error)
{
    if (error)
        *error = std::string(kPastTheEnd, std::strlen(kPastTheEnd) - 1);
    return false;
}

[[noreturn]] void throwUnreadable(const std::string &reason)
{
    ThrowDispatchException(kErrorWrongFileOrFormat,
                           reason.empty() ? DispatchErrorText(kErrorWrongFileOrFormat)
                                          : DispatchErrorText(kErrorWrongFileOrFormat) + ": " + reason);
}

// A negative size given would make the raster inside out: never drawn nor
// found by a click, yet saved. Refused with the update's reasons before
// anything is loaded or made.
void refuseNegativeSize(int32_t width, int32_t height)
{
    std::string reasons;
    if (given(height) && height < 0)
        reasons += "The raster height must be >= 0\n";
    if (given(width) && width < 0)
        reasons += "The raster width must be >= 0\n";
    if (!reasons.empty())
        ThrowDispatchException(kErrorRasterSettings, reasons);
}

bool negativeSize(int32_t width, int32_t height)
{
    return (given(width) && width < 0) || (given(height) && height < 0);
}

void refuseLongNames(const char *file, const char *format)
{
    if (!RasterNamesFit(file, format))
        ThrowDispatchException(
            kErrorWrongFileOrFormat,
            DispatchErrorText(kErrorWrongFileOrFormat) +
                ": the file name may have at most 127 and the format name at most 39 characters");
}

} // namespace

int map_raster_Create(HWND window, OBJHANDLE *raster, const char *file, const char *format, int32_t x,
                      int32_t y, int32_t width, int32_t height, uint32_t scale, double xResolution,
                      double yResolution, int frameVisible, int imageVisible, int clipping)
{
    const Window w = windowOf(window);
    if (!w.kernel)
        ThrowDispatchException(kErrorWrongFileOrFormat);
    refuseLongNames(file, format);
    refuseNegativeSize(width, height);
    Images images;
    std::string unreadable;
    if (!RasterImportByConverter(file, format, &images.header, imageVisible ? &images.pixels : nullptr,
                                 nullptr, &unreadable))
        throwUnreadable(unreadable);
    const int32_t n = scale ? truncToInt32(double(scale)) : pageScale(window, RASTER_DEFAULT_SCALE);
    const int32_t pw = images.width(), ph = images.height();
    // The sides as given, or as worked out (wider than 32 bits until the
    // rectangle is checked).
    bool widthKnown = given(width), heightKnown = given(height);
    int64_t across = width, up = height;
    if (xResolution > 0) {
        if (widthKnown)
            ThrowDispatchException(kErrorBothDimensionAndResolution);
        across = truncWide(ResOrDim(w.unit, pw, xResolution, 1, n));
        widthKnown = true;
    }
    if (yResolution > 0) {
        if (heightKnown)
            ThrowDispatchException(kErrorBothDimensionAndResolution);
        up = truncWide(ResOrDim(w.unit, ph, yResolution, 1, n));
        heightKnown = true;
    }
    const MAP_COORDRECT page = pageRect(window, w.kernel);
    const double pageW = double(page.x2) - page.x1, pageH = double(page.y2) - page.y1;
    const double a = double(ph) / double(pw);
    if (!widthKnown && !heightKnown) {
        if (pageW > 0 && a <= pageH / pageW) {
            across = truncWide(pageW);
            up = truncWide(pageW * a);
        } else {
            up = truncWide(pageH);
            across = truncWide(pageH / a);
        }
    } else if (!widthKnown) {
        across = truncWide(double(up) / a);
    } else if (!heightKnown) {
        up = truncWide(double(across) * a);
    }
    if (!given(x))
        x = page.x1;
    if (!given(y))
        y = page.y1;
    MAP_COORDRECT rect;
    if (!rasterRect(x, y, across, up, &rect))
        ThrowDispatchException(kErrorRasterSettings, kPastTheEnd);
    const OBJHANDLE h =
        makeRaster(window, w, images, file, format, frameVisible, imageVisible, clipping, n, rect);
    if (!h)
        ThrowDispatchException(kErrorWrongFileOrFormat,
                               DispatchErrorText(kErrorWrongFileOrFormat) + ": the map has no active layer");
    PutIfAsked(raster, h);
    return 1;
}

int map_RasterCreate(HWND window, OBJHANDLE *raster, const char *file, const char *format, int32_t x,
                     int32_t y, int32_t width, int32_t height, int frameVisible, int imageVisible,
                     int clipping, uint32_t scale, int useGeoreference, std::string *error)
{
    const Window w = windowOf(window);
    if (!w.kernel || !RasterNamesFit(file, format) || negativeSize(width, height))
        return 0;
    RasterBodyParams geo = RasterFreshParams();
    Images images;
    if (!RasterImportByConverter(file, format, &images.header, imageVisible ? &images.pixels : nullptr,
                                 useGeoreference ? &geo : nullptr, error))
        return 0;
    const int32_t pw = images.width(), ph = images.height();
    const bool resolutionKnown = geo.d[0] != 0 && geo.d[1] != 0;
    const bool cornerKnown =
        geo.d[3] != kLargest && geo.d[4] != kLargest && geo.d[6] != kLargest && geo.d[7] != kLargest;
    const bool dpiKnown = geo.d[9] > 0 && geo.d[10] > 0 && geo.d[9] != kLargest && geo.d[10] != kLargest;
    const double dpiX = dpiKnown ? geo.d[9] : 200, dpiY = dpiKnown ? geo.d[10] : 200;

    int32_t n;
    double sizeX, sizeY;
    if (resolutionKnown) {
        sizeX = pw * geo.d[0];
        sizeY = ph * geo.d[1];
        n = truncToInt32(SclFromResDim(w.unit, pw, dpiX, sizeX, 1));
    } else {
        n = scale ? truncToInt32(double(scale)) : pageScale(window, 1);
        if (n < 1)
            n = RASTER_DEFAULT_SCALE;
        sizeX = ResOrDim(w.unit, pw, dpiX, 1, n);
        sizeY = ResOrDim(w.unit, ph, dpiY, 1, n);
    }

    MAP_COORDRECT rect;
    if (cornerKnown) {
        const int64_t left = truncWide(geo.d[6]);
        const int64_t bottom = truncWide(geo.d[7] - sizeY);
        if (!rasterRect(left, bottom, truncWide(sizeX), truncWide(sizeY), &rect))
            return refusedPastTheEnd(error);
    } else if (given(x) || given(y)) {
        // A side that is not given takes the page's corner or the image's
        // own size, not the marker value.
        const MAP_COORDRECT page = pageRect(window, w.kernel);
        const int32_t left = given(x) ? x : page.x1, bottom = given(y) ? y : page.y1;
        const int64_t across = given(width) ? width : truncWide(sizeX);
        const int64_t up = given(height) ? height : truncWide(sizeY);
        if (!rasterRect(left, bottom, across, up, &rect))
            return refusedPastTheEnd(error);
    } else if (!centredOnPage(pageRect(window, w.kernel), truncWide(sizeX), truncWide(sizeY), &rect)) {
        return refusedPastTheEnd(error);
    }
    const OBJHANDLE h =
        makeRaster(window, w, images, file, format, frameVisible, imageVisible, clipping, n, rect);
    if (!h)
        return 0;
    PutIfAsked(raster, h);
    return 1;
}

int map_RasterCreate2(HWND window, OBJHANDLE *raster, const char *file, const char *format, int32_t x,
                      int32_t y, int32_t width, int32_t height, int frameVisible, int imageVisible,
                      int clipping, uint32_t scale, int)
{
    const Window w = windowOf(window);
    if (!w.kernel || !RasterNamesFit(file, format) || negativeSize(width, height))
        return 0;
    int32_t n = scale ? truncToInt32(double(scale)) : pageScale(window, 1);
    if (n < 1)
        n = RASTER_DEFAULT_SCALE;
    const int32_t across = given(width) ? width : 0, up = given(height) ? height : 0;
    MAP_COORDRECT rect;
    if (given(x) || given(y)) {
        const MAP_COORDRECT page = pageRect(window, w.kernel);
        const int32_t left = given(x) ? x : page.x1, bottom = given(y) ? y : page.y1;
        if (!rasterRect(left, bottom, across, up, &rect))
            return 0;
    } else if (!centredOnPage(pageRect(window, w.kernel), across, up, &rect)) {
        return 0;
    }
    Images none;
    const OBJHANDLE h =
        makeRaster(window, w, none, file, format, frameVisible, imageVisible, clipping, n, rect);
    if (!h)
        return 0;
    PutIfAsked(raster, h);
    return 1;
}

int Raster_Set(HWND window, OBJHANDLE raster, const char *file, const char *format, int32_t x, int32_t y,
               int32_t height, int32_t width, int32_t scale, double xResolution, double yResolution,
               int frameVisible, int imageVisible, int clipping)
{
    const Window w = windowOf(window);
    // A discarded raster is kept, hidden, for its undo as it was.
    char *p = w.kernel && IsOBJectInDocument(w.kernel, raster) ? RasterObjectLock(w.kernel, raster) : nullptr;
    if (!p)
        return 0;
    // A raster without an image answers 0 whatever names it is given.
    int32_t pw = 0, ph = 0;
    if (!RasterObjectPixelSize(w.kernel, raster, &pw, &ph))
        return 0;
    refuseLongNames(file, format);
    const RasterObjectData old = RasterRecordLoad(p);
    const MAP_COORDRECT oldRect = old.bound;
    const int64_t w0 = int64_t(oldRect.x2) - oldRect.x1, h0 = int64_t(oldRect.y2) - oldRect.y1;
    // A side squeezed to nothing has no resolution: 0, as the raster reads
    // back, so that writing back what was read changes nothing and only a
    // resolution above 0 gives the side a size again.
    const auto oldResolution = [&](int32_t pixels, int64_t size) {
        const double r = size > 0 ? ResOrDim(w.unit, pixels, double(size), 1, old.scale) : 0.0;
        return std::isfinite(r) ? r : 0.0;
    };
    const double oldXRes = oldResolution(pw, w0);
    const double oldYRes = oldResolution(ph, h0);

    std::string errors;
    int64_t left = x, bottom = y, right = x + w0, top = y + h0;
    // The far edge of one side moved to span the pixels at a resolution.
    auto span = [&](int64_t &far, int64_t near, int32_t pixels, double resolution, int32_t n) {
        const int64_t size = truncWide(ResOrDim(w.unit, pixels, resolution, 1, n));
        if (size < 1)
            errors += "ERROR";
        else
            far = near + size;
    };
    RasterObjectData d = old;
    if (scale != old.scale) {
        if (scale <= 0) {
            errors += "The raster scale must be > 0\n";
        } else {
            d.scale = scale;
            // A side without a resolution stays as squeezed as it was.
            if (oldXRes > 0)
                span(right, left, pw, oldXRes, scale);
            if (oldYRes > 0)
                span(top, bottom, ph, oldYRes, scale);
        }
    }
    bool heightChanged = false, widthChanged = false;
    if (height != h0) {
        if (height < 0)
            errors += "The raster height must be >= 0\n";
        else
            top = bottom + height;
        heightChanged = true;
    }
    if (width != w0) {
        if (width < 0)
            errors += "The raster width must be >= 0\n";
        else
            right = left + width;
        widthChanged = true;
    }
    if (std::fabs(yResolution - oldYRes) > 0.02) {
        if (heightChanged) {
            errors += "It's not allowed to change both height and vertical resolution\n";
        } else if (yResolution > 0) {
            span(top, bottom, ph, yResolution, d.scale);
        } else {
            errors += "The raster Y resolution must be > 0\n";
        }
    }
    if (std::fabs(xResolution - oldXRes) > 0.02) {
        if (widthChanged) {
            errors += "It's not allowed to change both width and horizontal resolution\n";
        } else if (xResolution > 0) {
            span(right, left, pw, xResolution, d.scale);
        } else {
            errors += "The raster X resolution must be > 0\n";
        }
    }
    MAP_COORDRECT placed{};
    if (!rasterRect(left, bottom, right - left, top - bottom, &placed))
        errors += kPastTheEnd;
    d.frameVisible = frameVisible;
    d.imageVisible = imageVisible;
    d.clippingMode = clipping;
    RasterRecordStore(RasterObjectLock(w.kernel, raster), d);

    const bool newNames = (file && std::strncmp(file, old.fileName, sizeof old.fileName) != 0) ||
                          (format && std::strncmp(format, old.formatName, sizeof old.formatName) != 0);
    if (errors.empty() && newNames && !Raster_Set_New_Filename(window, raster, file, format))
        errors += "Wrong file name or file format";
    if (!errors.empty()) {
        if (char *q = RasterObjectLock(w.kernel, raster)) {
            RasterObjectData back = RasterRecordLoad(q);
            back.scale = old.scale;
            back.frameVisible = old.frameVisible;
            back.imageVisible = old.imageVisible;
            back.clippingMode = old.clippingMode;
            RasterRecordStore(q, back);
        }
        ThrowDispatchException(kErrorRasterSettings, errors);
    }
    _COORDRECT rect = placed;
    _COORDRECT before = oldRect;
    SendOBJectMessage(w.kernel, 0, raster, 0, GRM_SETBOUNDRECT, 0, LPARAM(&rect));
    SendOBJectMessage(w.kernel, 0, raster, 0, GRM_INVALIDATE, 0, LPARAM(&before));
    InvalidateGraphChange(window, oldRect, placed);
    return 1;
}

int Raster_Set_New_Filename(HWND window, OBJHANDLE raster, const char *file, const char *format,
                            std::string *error)
{
    const Window w = windowOf(window);
    if (!w.kernel || !IsOBJectInDocument(w.kernel, raster) || !RasterObjectLock(w.kernel, raster) || !file ||
        !format || !RasterNamesFit(file, format))
        return 0;
    const std::string module = RasterModuleInFolder(std::string(format) + ".cnv", error);
    if (module.empty())
        return 0;
    const bool hadPixels = RasterObjectPixelBlock(w.kernel, raster) != 0;
    Images images;
    if (!RasterImportByModule(module, file, &images.header, hadPixels ? &images.pixels : nullptr, nullptr,
                              error))
        return 0;
    RasterObjectSetImages(w.kernel, raster, images.header, images.pixels);
    images.header = images.pixels = 0;
    RasterObjectSetNames(w.kernel, raster, file, format);
    RasterLoadedCount(window);
    return 1;
}
