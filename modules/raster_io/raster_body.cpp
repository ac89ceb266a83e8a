#include "modules/raster_io/raster_body.h"

#include "modules/raster_io/format_checks.h"
#include "modules/raster_io/world_file.h"
#include "platform/global_memory.h"
#include "platform/stretch_dib.h"
#include "platform/text_codec.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Not thread-local: the module is unloaded after each call, and the leak
// checker cannot walk the thread-local block of an unloaded module. One
// thread calls a window's converters at a time (the window stops its
// drawing thread before it reads rasters itself).
std::string lastError;

int fail(const std::string &text)
{
    lastError = text;
    return 0;
}

std::string quoted(const char *fileName) { return "\"" + PathToWindows1252(fileName) + "\""; }

// The header's field for a resolution that StatedResolution let through;
// the bound again, so that rounding cannot carry it past the field's range.
LONG pixelsPerMetre(double dotsPerInch)
{
    return LONG(std::min(dotsPerInch / 0.0254 + 0.5, kMaxPixelsPerMetre));
}

// Bytes of a row of Qt's picture in the format (rows 32-bit aligned).
int64_t qtRowBytes(int64_t width, QImage::Format format)
{
    return (width * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
}

// The depth the engine keeps a picture of Qt's format at, before its
// colour table is known: one bit for two colours, 8 for a colour table or
// grey, else 24. A table of at most 16 colours packs into 4 bits later.
int keptBitCount(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return 8;
    default:
        return 24;
    }
}

// Whether the engine's rows can be made where Qt decoded the picture: each
// pixel written at or before where it was read.
bool convertsInPlace(QImage::Format format)
{
    return keptBitCount(format) < 24 || format == QImage::Format_RGB888 ||
           QImage::toPixelFormat(format).bitsPerPixel() >= 24;
}

// What reading the picture holds at its peak, in bytes: the block of rows,
// which Qt decodes into where it can (else Qt's picture beside it, and a
// second of Qt's for a reader that tells no format, as the GIF reader keeps
// one to build its frame), the decoder's own buffers and the file's bytes.
struct ReadCost {
    QImage::Format decoded;
    int bitCount;
    bool inPlace;
    int64_t blockBytes;
    uint64_t heldBytes;
};

ReadCost readCost(QImage::Format decoded, QSize size, uint64_t decoderBytes, uint64_t fileBytes)
{
    ReadCost c{};
    c.decoded = decoded;
    c.inPlace = decoded != QImage::Format_Invalid && convertsInPlace(decoded);
    c.bitCount = decoded == QImage::Format_Invalid ? 24 : keptBitCount(decoded);
    const int64_t rows = DibRowBytes(size.width(), c.bitCount) * size.height();
    const int64_t qt =
        qtRowBytes(size.width(), decoded == QImage::Format_Invalid ? QImage::Format_ARGB32 : decoded) *
        size.height();
    c.blockBytes = c.inPlace ? std::max(rows, qt) : rows;
    c.heldBytes =
        uint64_t(c.inPlace ? c.blockBytes : rows + qt * (decoded == QImage::Format_Invalid ? 2 : 1)) +
        decoderBytes + fileBytes;
    return c;
}

// The engine's row of pixels from Qt's row y of the picture: src is that
// row's bytes, dst may lie at or before them.
void convertRow(const QImage &image, int y, const uint8_t *src, uint8_t *dst, int bitCount, int64_t rowBytes)
{
    const int w = image.width();
    switch (image.format()) {
    case QImage::Format_Mono:
        std::memmove(dst, src, size_t((w + 7) / 8));
        break;
    case QImage::Format_MonoLSB:
        for (int i = 0; i < (w + 7) / 8; ++i) {
            uint8_t b = src[i], r = 0;
            for (int k = 0; k < 8; ++k, b >>= 1)
                r = uint8_t(r << 1 | (b & 1));
            dst[i] = r;
        }
        break;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        if (bitCount == 8) {
            std::memmove(dst, src, size_t(w));
        } else if (bitCount == 4) {
            for (int x = 0; x < w; x += 2)
                dst[x / 2] = uint8_t((src[x] & 15) << 4 | (x + 1 < w ? src[x + 1] & 15 : 0));
        } else {
            for (int x = 0; x < w; x += 8) {
                uint8_t b = 0;
                for (int k = 0; k < 8; ++k)
                    b = uint8_t(b << 1 | (x + k < w ? src[x + k] & 1 : 0));
                dst[x / 8] = b;
            }
        }
        break;
    case QImage::Format_Grayscale16:
        for (int x = 0; x < w; ++x) {
            uint16_t v;
            std::memcpy(&v, src + 2 * x, 2);
            dst[x] = uint8_t(v >> 8);
        }
        break;
    case QImage::Format_RGB888:
        for (int x = 0; x < w; ++x) {
            const uint8_t r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
            dst[3 * x] = b;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = r;
        }
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        // Transparent parts on white.
        const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
        const bool alpha = image.format() != QImage::Format_RGB32;
        for (int x = 0; x < w; ++x) {
            QRgb c;
            std::memcpy(&c, src + 4 * x, 4);
            const int a = alpha ? qAlpha(c) : 255;
            const auto onWhite = [&](int v) {
                return uint8_t(premultiplied ? v + 255 - a : (v * a + 255 * (255 - a) + 127) / 255);
            };
            dst[3 * x] = onWhite(qBlue(c));
            dst[3 * x + 1] = onWhite(qGreen(c));
            dst[3 * x + 2] = onWhite(qRed(c));
        }
        break;
    }
    default:
        // Other formats of 24 bits or more, through Qt's reading of a pixel
        // (unpremultiplied), laid on white.
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            const int a = qAlpha(c);
            const auto onWhite = [&](int v) { return uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
            dst[3 * x] = onWhite(qBlue(c));
            dst[3 * x + 1] = onWhite(qGreen(c));
            dst[3 * x + 2] = onWhite(qRed(c));
        }
    }
    // The row's padding, and the bits past its last pixel, are zero.
    const int64_t used = (int64_t(w) * bitCount + 7) / 8;
    if (bitCount < 8 && w * bitCount % 8)
        dst[used - 1] &= uint8_t(0xFF << (8 - w * bitCount % 8));
    std::memset(dst + used, 0, size_t(rowBytes - used));
}

// The colour table the engine's header takes for the picture: its own, a
// grey ramp for grey, none for 24 bits.
QList<QRgb> colourTable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        if (image.colorCount() > 0)
            return image.colorTable();
        [[fallthrough]];
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: {
        QList<QRgb> grey;
        const int levels =
            image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ? 2 : 256;
        for (int i = 0; i < levels; ++i)
            grey.push_back(qRgb(i * 255 / (levels - 1), i * 255 / (levels - 1), i * 255 / (levels - 1)));
        return grey;
    }
    default:
        return {};
    }
}

int bitCountOf(const QImage &image, const QList<QRgb> &table)
{
    if (table.isEmpty())
        return 24;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return 1;
    if (image.format() != QImage::Format_Indexed8)
        return 8;
    return table.size() <= 2 ? 1 : table.size() <= 16 ? 4 : 8;
}

std::vector<uint8_t> headerBytes(QSize size, int bitCount, const QList<QRgb> &table,
                                 const std::optional<DotsPerInch> &dpi)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = size.width();
    h.biHeight = size.height();
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibRowBytes(size.width(), bitCount) * size.height());
    if (dpi) {
        h.biXPelsPerMeter = pixelsPerMetre(dpi->x);
        h.biYPelsPerMeter = pixelsPerMetre(dpi->y);
    }
    h.biClrUsed = DWORD(table.size());
    std::vector<uint8_t> header(40 + 4 * size_t(table.size()));
    std::memcpy(header.data(), &h, 40);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const RGBQUAD q{BYTE(qBlue(table[i])), BYTE(qGreen(table[i])), BYTE(qRed(table[i])), 0};
        std::memcpy(header.data() + 40 + 4 * i, &q, 4);
    }
    return header;
}

HGLOBAL blockOf(const void *data, size_t bytes)
{
    const HGLOBAL mem = GlobalAlloc(GHND, bytes);
    if (mem && data) {
        std::memcpy(GlobalLock(mem), data, bytes);
        GlobalUnlock(mem);
    }
    return mem;
}

// Qt's limit on what its readers allocate, in MB, for one read: the limit
// holds for every reader of the process, so the one before comes back.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : before_(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(before_); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int before_;
};

// Turns the rows Qt decoded top-down in the block (its rows rowBytes apart
// from the start) into the engine's rows, bottom row first.
void flipRows(uint8_t *p, int height, int64_t rowBytes)
{
    std::vector<uint8_t> spare(static_cast<size_t>(rowBytes));
    for (int y = 0; y < height / 2; ++y) {
        uint8_t *a = p + int64_t(y) * rowBytes, *b = p + int64_t(height - 1 - y) * rowBytes;
        std::memcpy(spare.data(), a, size_t(rowBytes));
        std::memcpy(a, b, size_t(rowBytes));
        std::memcpy(b, spare.data(), size_t(rowBytes));
    }
}

// The picture decoded into the two blocks. Qt's reader decodes into the
// block of rows when it keeps the format it told and the rows can be
// converted where they lie; else into a picture of its own, converted
// into a block made for the rows. 0 with the reason in lastError.
int decodeInto(QImageReader &reader, const ReadCost &cost, QSize size, const std::optional<DotsPerInch> &dpi,
               const std::string &what, HGLOBAL *header, HGLOBAL *bits)
{
    const auto noMemory = [&] { return fail("Not enough memory for the image " + what); };
    HGLOBAL rows = 0;
    QImage image;
    if (cost.inPlace) {
        if (!(rows = GlobalAlloc(GHND, size_t(cost.blockBytes))))
            return noMemory();
        image = QImage(static_cast<uchar *>(GlobalLock(rows)), size.width(), size.height(),
                       qsizetype(qtRowBytes(size.width(), cost.decoded)), cost.decoded);
    }
    const uchar *const ours = image.constBits();
    const bool read = reader.read(&image) && !image.isNull();
    const bool inBlock = read && ours && image.constBits() == ours && image.size() == size;
    if (rows && !inBlock) { // declined: the block goes before the picture is converted
        GlobalUnlock(rows);
        GlobalFree(rows);
        rows = 0;
    }
    if (!read)
        return fail(what + " cannot be read: " + reader.errorString().toStdString());
    // The header tells the rows as decoded: a reader may give a picture of
    // another size than it stated (a GIF's frame against its screen).
    const QSize decoded = image.size();
    const QList<QRgb> table = colourTable(image);
    const int bitCount = bitCountOf(image, table);
    const int64_t rowBytes = DibRowBytes(image.width(), bitCount);
    const int64_t qtRow = image.bytesPerLine();
    if (inBlock) {
        auto *p = static_cast<uint8_t *>(const_cast<uchar *>(ours));
        for (int y = 0; y < image.height(); ++y)
            convertRow(image, y, p + y * qtRow, p + y * rowBytes, bitCount, rowBytes);
        flipRows(p, image.height(), rowBytes);
        GlobalUnlock(rows);
        image = QImage(); // let go of the block before it shrinks
        if (const HGLOBAL shrunk = GlobalReAlloc(rows, size_t(rowBytes * size.height()), GMEM_MOVEABLE))
            rows = shrunk;
    } else {
        if (int64_t(decoded.width()) * decoded.height() > kMaxRasterPixels ||
            rowBytes * decoded.height() > kMaxRasterBytes)
            return fail(what + " decodes to " + std::to_string(decoded.width()) + " x " +
                        std::to_string(decoded.height()) + " pixels, more than an image may take");
        if (!(rows = GlobalAlloc(GHND, size_t(rowBytes * image.height()))))
            return noMemory();
        auto *p = static_cast<uint8_t *>(GlobalLock(rows));
        for (int y = 0; y < image.height(); ++y)
            convertRow(image, y, image.constScanLine(y), p + int64_t(image.height() - 1 - y) * rowBytes,
                       bitCount, rowBytes);
        GlobalUnlock(rows);
    }
    HGLOBAL headerBlock = 0;
    if (header) {
        const std::vector<uint8_t> h = headerBytes(decoded, bitCount, table, dpi);
        if (!(headerBlock = blockOf(h.data(), h.size()))) {
            GlobalFree(rows);
            return noMemory();
        }
    }
    if (bits)
        *bits = rows;
    else
        GlobalFree(rows);
    if (header)
        *header = headerBlock;
    return 1;
}

} // namespace

const char *RasterLastError() { return lastError.c_str(); }

void SetRasterLastError(const std::string &text) { lastError = text; }

int ReadRasterBody(const RasterFormat &format, const char *fileName, HGLOBAL *header, HGLOBAL *bits,
                   RasterBodyParams *params)
{
    lastError.clear();
    if (!fileName || !*fileName)
        return fail("No image file was named");
    const QString path = QString::fromLocal8Bit(fileName);
    const QFileInfo info(path);
    if (!info.exists())
        return fail("The image file " + quoted(fileName) + " does not exist");
    if (info.isDir())
        return fail(quoted(fileName) + " is a folder, not an image file");
    if (info.size() == 0)
        return fail("The image file " + quoted(fileName) + " is empty");

    // A TIFF's directory is checked before any reader sees the file: the
    // TIFF library sizes its buffers by what the directory claims, beyond
    // the limit the image reader sets for the picture.
    if (const std::string problem = TiffHeaderProblem(fileName); !problem.empty())
        return fail("The image " + quoted(fileName) + " cannot be loaded: " + problem);

    QImageReader reader(path, format.qtFormat);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        return fail(quoted(fileName) + " is not a " + format.title + " image");
    // The size comes from the header, before any pixel is decoded: our own
    // reading of it first, since Qt's readers decline to tell sizes beyond
    // their own limits.
    auto tooLarge = [&](long long width, long long height) {
        return fail("The image " + quoted(fileName) + " has " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels, more than the " + std::to_string(kMaxRasterPixels) +
                    " that can be loaded");
    };
    if (const std::optional<StatedDimensions> stated = StatedSize(fileName)) {
        if (stated->width < 0 || stated->height < 0)
            return fail("The " + std::string(format.title) + " image " + quoted(fileName) +
                        " is damaged: its header states a negative size");
        // Divided, not multiplied: two 32-bit sides may overflow the product.
        if (stated->width > 0 && stated->height > kMaxRasterPixels / stated->width)
            return tooLarge(stated->width, stated->height);
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail("The " + std::string(format.title) + " image " + quoted(fileName) +
                    " is damaged: its size cannot be read");
    if (int64_t(size.width()) * size.height() > kMaxRasterPixels)
        return tooLarge(size.width(), size.height());
    if (format.complete && !format.complete(fileName))
        return fail("The " + std::string(format.title) + " image " + quoted(fileName) +
                    " is cut short or damaged");

    const std::optional<DotsPerInch> dpi = StatedResolution(fileName);
    HGLOBAL headerBlock = 0, bitsBlock = 0;
    if (header || bits) {
        // What the read will hold is judged before a pixel is decoded.
        const ReadCost cost =
            readCost(reader.imageFormat(), size, DecoderBufferBytes(fileName), uint64_t(info.size()));
        if (cost.heldBytes > uint64_t(kMaxRasterBytes))
            return fail("The image " + quoted(fileName) + " has " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) + " pixels: loading it would take " +
                        std::to_string((cost.heldBytes + 999999) / 1000000) + " MB, more than the " +
                        std::to_string(kMaxRasterBytes / 1000000) + " MB an image may take");
        // Qt's limit is the process's: set for this read alone.
        const AllocationLimit limit(int(cost.heldBytes >> 20) + 1);
        if (!decodeInto(reader, cost, size, dpi,
                        "The " + std::string(format.title) + " image " + quoted(fileName),
                        header ? &headerBlock : nullptr, bits ? &bitsBlock : nullptr))
            return 0;
    }

    if (params) {
        if (const std::optional<WorldFile> w = FindWorldFile(fileName)) {
            params->d[0] = w->pixelWidth;
            params->d[1] = w->pixelHeight;
            params->d[6] = w->left;
            params->d[7] = w->top;
            params->d[3] = w->left + size.width() * w->pixelWidth;
            params->d[4] = w->top - size.height() * w->pixelHeight;
        }
        if (dpi) {
            params->d[9] = dpi->x;
            params->d[10] = dpi->y;
        }
    }
    if (header)
        *header = headerBlock;
    if (bits)
        *bits = bitsBlock;
    return 1;
}
