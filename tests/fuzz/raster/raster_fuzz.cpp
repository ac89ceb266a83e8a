// libFuzzer target of the raster converters' readers: the first byte picks
// the format (PNG, JPEG, TIFF, GIF or BMP, as the modules name them), the
// other bytes are written as the image file and read into the two blocks
// the engine takes, with the header checks and the world file beside it.
// A success gives a header and rows of the size the header states; a
// failure gives no block and a reason. The limits are the modules' own: a
// picture whose read would hold more than they allow is refused.
#include "modules/raster_io/format_checks.h"
#include "modules/raster_io/raster_body.h"
#include "platform/global_memory.h"
#include "platform/stretch_dib.h"
#include "platform/world_file.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

const RasterFormat kRasterFuzzFormats[] = {
    {"png", "PNG", PngIsComplete}, {"jpeg", "JPEG", JpegIsComplete}, {"tiff", "TIFF", nullptr},
    {"gif", "GIF", GifIsComplete}, {"bmp", "BMP", BmpIsComplete},
};
const char *const kRasterFuzzExtensions[] = {"png", "jpg", "tif", "gif", "bmp"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::filesystem::path folder = FuzzFolder("raster_fuzz");
    if (size < 1)
        return 0;
    const size_t kind = data[0] % 5;
    const std::string path = (folder / (std::string("image.") + kRasterFuzzExtensions[kind])).string();
    PutBytes(path, data + 1, size - 1);
    // A world file beside it, read when the image is.
    static const char world[] = "0.5\n0\n0\n-0.5\n530000.25\n180000.25\n";
    PutBytes((folder / ("image." + WorldFileExtensions(kRasterFuzzExtensions[kind]).front())).string(),
             reinterpret_cast<const uint8_t *>(world), sizeof world - 1);

    (void)JpegIsComplete(path);
    (void)PngIsComplete(path);
    (void)GifIsComplete(path);
    (void)BmpIsComplete(path);
    (void)StatedSize(path);
    (void)StatedResolution(path);
    const std::string tiffProblem = TiffHeaderProblem(path);

    HGLOBAL header = 0, bits = 0;
    RasterBodyParams params{};
    const int read = ReadRasterBody(kRasterFuzzFormats[kind], path.c_str(), &header, &bits, &params);
    if (!read) {
        check(header == 0 && bits == 0);
        check(*RasterLastError() != '\0');
        return 0;
    }
    check(tiffProblem.empty());
    check(header != 0 && bits != 0);
    check(GlobalSize(header) >= 40);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, GlobalLock(header), 40);
    GlobalUnlock(header);
    check(h.biSize == 40 && h.biWidth > 0 && h.biHeight > 0);
    check(int64_t(h.biWidth) * h.biHeight <= kMaxRasterPixels);
    check(h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24);
    check(GlobalSize(header) == 40 + 4 * size_t(h.biClrUsed));
    check(GlobalSize(bits) == size_t(DibRowBytes(h.biWidth, h.biBitCount)) * size_t(h.biHeight));
    check(GlobalSize(bits) <= size_t(kMaxRasterBytes));
    check(params.d[0] == 0.5 && params.d[6] == 530000);
    GlobalFree(header);
    GlobalFree(bits);
    return 0;
}
