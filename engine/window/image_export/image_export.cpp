/*
 * Renders a rectangle of the map to a bitmap and saves it as an image file, or as PNG data in
 * memory. BMP is put together here, from a header made by MakeBitmapInfo and rows read back in
 * WriteBitmapFile. The other formats go to writer modules loaded for the one call: JPEG, TIFF and
 * GIF writers take the bitmap handle, while PNG takes the plain rows of BitmapRgbRows. Failure is
 * answered with 0, or an empty result from the helpers; a FailureReport is filled only when saving
 * the BMP file fails.
 */
#include "engine/window/image_export/image_export.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/window_record.h"
#include "engine/view/raster/converter_table.h"
#include "engine/window/image_export/map_image_render.h"
#include "platform/dc.h"
#include "platform/file.h"
#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/window_dc.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kDefaultJpegQuality = 90;

using CreateJPGFileFn = int (*)(const char *, HBITMAP, int);
using CreateImageFileFn = int (*)(const char *, HBITMAP);
using PNGConvertAndSaveFn = int (*)(const char *, int, int, int, int, const uint8_t *, int, int);
// The module's own parameter types: a call through a pointer of another
// function type is undefined, even where only pointer types differ.
using PNGConvertAndAllocFn = int (*)(HGLOBAL *, uint32_t *, int, int, int, int, const uint8_t *, int, int);

// A writer module loaded by its full path in the modules folder, freed with
// this object.
class WriterModule {
public:
    explicit WriterModule(const char *name)
    {
        // An unresolved path and a failed load both leave module_ at 0. entry then gives a null
        // pointer, so callers need to test only that.
        const std::string path = ResolveConverterModule(name);
        module_ = path.empty() ? 0 : LoadLibraryA(path.c_str());
    }
    ~WriterModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    // A copy would free the same library twice.
    WriterModule(const WriterModule &) = delete;
    WriterModule &operator=(const WriterModule &) = delete;

    template <typename Fn>
    Fn entry(const char *name) const
    {
        // Fn has to match the exported function's real signature, since the cast hides any
        // mismatch. The pointer is good only while this object lives, so the module must stay in
        // scope during the call.
        return module_ ? reinterpret_cast<Fn>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    HMODULE module_ = 0;
};

// Sole owner of a bitmap handle, so that each early return of an export frees it. reset frees it
// sooner and zeroes the handle, which keeps the destructor from deleting it again.
class OwnedBitmap {
public:
    explicit OwnedBitmap(HBITMAP b) : bitmap_(b) {}
    ~OwnedBitmap()
    {
        if (bitmap_)
            DeleteObject(bitmap_);
    }
    OwnedBitmap(const OwnedBitmap &) = delete;
    OwnedBitmap &operator=(const OwnedBitmap &) = delete;
    HBITMAP get() const { return bitmap_; }
    void reset()
    {
        if (bitmap_)
            DeleteObject(bitmap_);
        bitmap_ = 0;
    }

private:
    HBITMAP bitmap_;
};

// Appends the value's bytes in the machine's own order, which must be little-endian for a BMP
// header. Writing field by field also avoids the padding a struct would get before the 32-bit size
// at offset 2.
template <typename T>
void put(std::vector<uint8_t> &out, T value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

void createFailed(FailureReport *failure)
{
    PutIfAsked(failure, {"ERROR CREATE BMP FILE.!\n", "Information !", MB_OK | MB_ICONEXCLAMATION});
}

} // namespace

// Describes the bitmap as an uncompressed DIB whose rows run bottom-up (positive height). An empty
// block means the handle could not be read, a side is not positive, or the file would be too
// large.
std::vector<uint8_t> MakeBitmapInfo(HWND, HBITMAP bitmap)
{
    BITMAP bm{};
    if (GetBitmapObject(bitmap, int(sizeof bm), &bm) != int(sizeof bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {};
    const int depth = bm.bmPlanes * bm.bmBitsPixel;
    // Rounds the depth up to one the file can hold: 1, 4, 8 or 24. A 16-bit or 32-bit bitmap
    // therefore becomes 24 bits with no colour table, and a depth of 8 gets 1 << 8 = 256 colours.
    const int bits = depth == 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    const int colours = bits < 24 ? 1 << bits : 0;
    const int64_t imageSize = DibRowBytes(bm.bmWidth, bits) * bm.bmHeight;
    // 54 is the 14-byte file header plus the 40-byte info header, with 4 bytes more per colour.
    // This keeps the file size that WriteBitmapFile stores in 32 bits from wrapping.
    if (imageSize > int64_t(std::numeric_limits<uint32_t>::max()) - 54 - 4 * colours)
        return {};
    // The colour table is only reserved here and stays zero; WriteBitmapFile has GetDIBits fill
    // its own copy.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * size_t(colours), 0);
    auto *h = reinterpret_cast<BITMAPINFOHEADER *>(block.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = bm.bmWidth;
    h->biHeight = bm.bmHeight;
    h->biPlanes = 1;
    h->biBitCount = WORD(bits);
    h->biCompression = BI_RGB;
    h->biSizeImage = DWORD(imageSize);
    h->biClrUsed = DWORD(colours);
    return block;
}

int WriteBitmapFile(HWND window, const char *fileName, const BITMAPINFO *info, HBITMAP bitmap, HDC dc)
{
    return WriteBitmapFile(window, fileName, info, bitmap, dc, nullptr);
}

int WriteBitmapFile(HWND, const char *fileName, const BITMAPINFO *info, HBITMAP bitmap, HDC dc,
                    FailureReport *failure)
{
    // Clears what an earlier call may have left, so a filled report belongs to this call.
    PutIfAsked(failure, {});
    if (!fileName || !*fileName || !info)
        return 0;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    const DWORD colours = h.biBitCount < 24 ? h.biClrUsed : 0;
    // GetDIBits writes the colour table: a private copy of the header takes it.
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max<DWORD>(colours, 256),
                                0);
    std::memcpy(header.data(), &h, sizeof h);
    auto *copy = reinterpret_cast<BITMAPINFO *>(header.data());
    // GetDIBits writes every byte of the rows, padding included.
    const LargeBlock bits(h.biSizeImage);
    // GetDIBits answers the number of rows it copied, so anything but the full height counts as
    // failure. These returns leave the report empty: only a failed save fills it.
    if (h.biHeight <= 0 || !bits.data() ||
        GetDIBits(dc, bitmap, 0, UINT(h.biHeight), bits.data(), copy, DIB_RGB_COLORS) != h.biHeight)
        return 0;
    // Where the pixel rows start: 54 for 24 bits, 14 + 40 + 4 * 256 = 1078 for 256 colours.
    const DWORD offset = 14 + 40 + 4 * colours;

    std::vector<uint8_t> fileHeader;
    put<uint16_t>(fileHeader, 0x4D42); // "BM"
    put<uint32_t>(fileHeader, offset + h.biSizeImage);
    put<uint16_t>(fileHeader, 0);
    put<uint16_t>(fileHeader, 0);
    put<uint32_t>(fileHeader, offset);

    // The buffer has room for at least 256 table entries, but only the colours counted in offset
    // are written; otherwise the rows would not begin where the header says.
    std::string bytes(fileHeader.begin(), fileHeader.end());
    bytes.append(reinterpret_cast<const char *>(header.data()),
                 sizeof(BITMAPINFOHEADER) + 4 * size_t(colours));
    bytes.append(reinterpret_cast<const char *>(bits.data()), h.biSizeImage);
    // A file that could not be made whole (a full disk as much as a folder
    // refusing it) is not there: the user is told either way.
    const AtomicSave saved = SaveFileAtomically(fileName, bytes);
    if (!saved)
        createFailed(failure);
    return saved ? 1 : 0;
}

RgbRows BitmapRgbRows(HWND, HBITMAP bitmap)
{
    BITMAP bm{};
    if (GetBitmapObject(bitmap, int(sizeof bm), &bm) != int(sizeof bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {};
    const int64_t rowBytes = DibRowBytes(bm.bmWidth, 24);
    // The stride is handed on as an int, so a wider row is refused before the narrowing below.
    if (rowBytes > std::numeric_limits<int>::max())
        return {};
    // Written whole at once: a large block (see large_block.h), not cleared.
    RgbRows out;
    out.block = LargeBlock(size_t(rowBytes * bm.bmHeight));
    if (!out.block.data() || !GetBitmapRgbRows(bitmap, out.block.data(), rowBytes))
        return {};
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.stride = int(rowBytes);
    return out;
}

int DIBFileExportRect(HWND window, const char *fileName, const MAP_COORDRECT *rect, int size, int type,
                      const _EXPORTPARAMS *parameters)
{
    return DIBFileExportRect(window, fileName, rect, size, type, parameters, nullptr);
}

int DIBFileExportRect(HWND window, const char *fileName, const MAP_COORDRECT *rect, int size, int type,
                      const _EXPORTPARAMS *parameters, FailureReport *failure)
{
    PutIfAsked(failure, {});
    // The switch below relies on this range check: its default case takes the one type not named
    // there, PNG.
    if (type < kExportBmp || type > kExportGif || !fileName || !*fileName)
        return 0;
    // A null parameters pointer means these defaults; the caller's record is copied whole, with no
    // defaults merged in.
    const _EXPORTPARAMS p = parameters ? *parameters : _EXPORTPARAMS{kDefaultJpegQuality, uint16_t(-1), 0, 0};
    OwnedBitmap bitmap(RenderMapRectToBitmap(window, rect, size, p.DetailsLikeInOcxWindow != 0));
    if (!bitmap.get())
        return 0;
    switch (type) {
    case kExportBmp: {
        const std::vector<uint8_t> info = MakeBitmapInfo(window, bitmap.get());
        if (info.empty())
            return 0;
        // A window without a context of its own: a memory context does.
        const HDC windowDc = GetDC(window);
        const HDC dc = windowDc ? windowDc : CreateCompatibleDC(0);
        // Each context goes back the way it was obtained: ReleaseDC for the window's, DeleteDC for
        // the memory one. The guard runs after WriteBitmapFile has finished with dc.
        const auto release = qScopeGuard([&] {
            if (windowDc)
                ReleaseDC(window, windowDc);
            else
                DeleteDC(dc);
        });
        return WriteBitmapFile(window, fileName, reinterpret_cast<const BITMAPINFO *>(info.data()),
                               bitmap.get(), dc, failure);
    }
    case kExportJpeg: {
        const WriterModule module("jpg.cnv");
        const auto write = module.entry<CreateJPGFileFn>("CreateJPGFile");
        // Whatever non-zero value the module answers becomes 1; a missing module or entry gives 0
        // without a call.
        return write && write(fileName, bitmap.get(), p.JpgCompressionDegree) ? 1 : 0;
    }
    case kExportTiff:
    case kExportGif: {
        const bool tiff = type == kExportTiff;
        const WriterModule module(tiff ? "tiff.cnv" : "gif.cnv");
        const auto write = module.entry<CreateImageFileFn>(tiff ? "CreateTIFFFile" : "CreateGIFFile");
        return write && write(fileName, bitmap.get()) ? 1 : 0;
    }
    default: {
        const RgbRows rows = BitmapRgbRows(window, bitmap.get());
        // Freed ahead of the test below and before the module loads, so the bitmap does not take
        // up memory during the encoding.
        bitmap.reset(); // the rows hold the picture now
        if (!rows.data())
            return 0;
        const WriterModule module("png.cnv");
        const auto write = module.entry<PNGConvertAndSaveFn>("PNGConvertAndSave");
        // The fields are unsigned 16-bit; the casts bring the sign back, so 65535 reaches the
        // module as -1.
        return write && write(fileName, rows.width, rows.height, rows.stride, 8, rows.data(),
                              int16_t(p.PNGExportMode), int16_t(p.PngCompressionLevel))
                   ? 1
                   : 0;
    }
    }
}

// Follows the PNG path of DIBFileExportRect but returns the module's own result, not just 0 or 1.
// value1 has to point to an HGLOBAL and value2 to a uint32_t; both stay untouched when a step
// before the call fails.
extern "C" int PNGExportRectToMemory(HWND window, void *value1, void *value2, const MAP_COORDRECT *rect,
                                     int size, int value5, int value6, uint16_t details)
{
    OwnedBitmap bitmap(RenderMapRectToBitmap(window, rect, size, details != 0));
    if (!bitmap.get())
        return 0;
    const RgbRows rows = BitmapRgbRows(window, bitmap.get());
    bitmap.reset(); // the rows hold the picture now
    if (!rows.data())
        return 0;
    const WriterModule module("png.cnv");
    const auto convert = module.entry<PNGConvertAndAllocFn>("PNGConvertAndAlloc");
    if (!convert)
        return 0;
    // Keeps a C++ exception from passing out through this C entry point to its caller.
    try {
        return convert(static_cast<HGLOBAL *>(value1), static_cast<uint32_t *>(value2), rows.width,
                       rows.height, rows.stride, 8, rows.data(), value5, value6);
    } catch (...) {
        return 0; // a module that fails during the call gives no data
    }
}
