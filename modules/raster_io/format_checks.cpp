/*
 * Reads the headers of image files directly from their bytes, to tell whether a file is whole,
 * what size and resolution it states, whether a TIFF is of a kind that can be read, and how much
 * memory a decoder may need. Each public function maps the file afresh, picks the format by its
 * first bytes where it serves several, and hands pointer and length to a walker. The walkers check
 * each offset against the length before reading, since the numbers in a file may claim anything.
 * Nothing is decoded and no state is shared between calls.
 */
#include "modules/raster_io/format_checks.h"

#include "modules/raster_io/raster_body.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The bytes of a file, mapped for reading; empty when it cannot be.
class FileBytes {
public:
    // The mapping belongs to file_ and ends with it, so pointers from data() must not outlive this
    // object.
    explicit FileBytes(const std::string &path) : file_(QString::fromLocal8Bit(path.c_str()))
    {
        if (file_.open(QIODevice::ReadOnly) && file_.size() > 0) {
            size_ = size_t(file_.size());
            data_ = file_.map(0, file_.size());
        }
    }
    const uint8_t *data() const { return data_; }
    // Zero when the mapping failed, even though the file has bytes; the length checks of the
    // callers thus also keep them from a null data().
    size_t size() const { return data_ ? size_ : 0; }

private:
    QFile file_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

uint32_t be32(const uint8_t *p)
{
    // Widened before the shift: a byte of 0x80 or more shifted by 24 as an int would run into the
    // sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// The bytes that, after 0xFF, do not end a scan's coded data: 0x00 marks a literal 0xFF, 0xD0 to
// 0xD7 are restart marks within the data, and another 0xFF is fill.
bool isRestartOrStuffing(uint8_t m) { return m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0xFF; }

// What a JPEG's frame header and scans tell of the decoder's memory.
struct JpegFrame {
    bool found = false;
    unsigned marker = 0, components = 0, scans = 0;
};

// Walks the segments of a JPEG file: true when the end-of-image mark comes
// after the scans. The JFIF density goes to dpi, the frame to frame, when
// asked.
bool walkJpeg(const uint8_t *p, size_t n, std::optional<DotsPerInch> *dpi, JpegFrame *frame = nullptr)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 1 < n) {
        if (p[i] != 0xFF) { // stray bytes between segments: the decoder skips them too
            ++i;
            continue;
        }
        const uint8_t m = p[i + 1];
        // Fill before a marker: only one byte is passed, since the second 0xFF may be the one that
        // starts the marker.
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0xD9)
            return true;
        // These markers stand alone, with no length after them.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return false;
        // The length counts its own two bytes but not the marker, so less than 2 is damage and the
        // next segment begins at i + 2 + length.
        const size_t length = be16(p + i + 2);
        if (length < 2 || i + 2 + length > n)
            return false;
        if (dpi && m == 0xE0 && length >= 16 && std::memcmp(p + i + 4, "JFIF\0", 5) == 0) {
            const uint8_t units = p[i + 11];
            const double x = be16(p + i + 12), y = be16(p + i + 14);
            // Unit 1 is dots per inch and 2 dots per centimetre: 118 per centimetre becomes
            // 299.72. Unit 0 gives only the pixel's proportions, so dpi stays unset.
            if ((units == 1 || units == 2) && x > 0 && y > 0)
                *dpi = units == 1 ? DotsPerInch{x, y} : DotsPerInch{x * 2.54, y * 2.54};
        }
        // 0xC0 to 0xCF are frame headers except 0xC4, 0xC8 and 0xCC, which are tables or reserved.
        // The first frame counts; a length of 8 makes sure that the component count at i + 9 is
        // inside the segment.
        if (frame && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && !frame->found &&
            length >= 8) {
            frame->found = true;
            frame->marker = m;
            frame->components = p[i + 9];
        }
        if (frame && m == 0xDA)
            ++frame->scans;
        i += 2 + length;
        if (m == 0xDA) { // the scan's coded data runs to the next true marker
            // Stops on the marker without passing it, so the outer loop sees it next: another
            // scan, a table, or the end mark. Data that runs to the end of the file means it was
            // cut short.
            while (i + 1 < n && !(p[i] == 0xFF && !isRestartOrStuffing(p[i + 1])))
                ++i;
            if (i + 1 >= n)
                return false;
        }
    }
    return false;
}

// Walks the chunks of a PNG file: true when IEND is reached whole.
bool walkPng(const uint8_t *p, size_t n, std::optional<DotsPerInch> *dpi)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 || std::memcmp(p, signature, 8) != 0)
        return false;
    size_t i = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum.
    while (i + 12 <= n) {
        const size_t length = be32(p + i);
        // The loop condition keeps n - i - 12 from wrapping below zero.
        if (length > n - i - 12)
            return false;
        const uint8_t *type = p + i + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        // The unit byte at i + 16 must be 1, pixels per metre; otherwise the values are only a
        // ratio. 11811 per metre gives 299.9994 dots per inch.
        if (dpi && std::memcmp(type, "pHYs", 4) == 0 && length >= 9 && p[i + 16] == 1) {
            const double x = be32(p + i + 8), y = be32(p + i + 12);
            if (x > 0 && y > 0)
                *dpi = DotsPerInch{x * 0.0254, y * 0.0254};
        }
        i += 12 + length;
    }
    return false;
}

std::optional<DotsPerInch> bmpResolution(const uint8_t *p, size_t n)
{
    // 46 bytes reach to the end of the vertical resolution at offset 42.
    if (n < 46 || p[0] != 'B' || p[1] != 'M')
        return std::nullopt;
    uint32_t headerSize;
    int32_t x, y;
    std::memcpy(&headerSize, p + 14, 4);
    std::memcpy(&x, p + 38, 4);
    std::memcpy(&y, p + 42, 4);
    // A header under 40 bytes is of an older kind without these fields, and zero or less states no
    // resolution.
    if (headerSize < 40 || x <= 0 || y <= 0)
        return std::nullopt;
    return DotsPerInch{x * 0.0254, y * 0.0254};
}

// Follows the first directory of a classic TIFF; a BigTIFF (version 43) gets no answer here.
std::optional<DotsPerInch> tiffResolution(const uint8_t *p, size_t n)
{
    if (n < 8)
        return std::nullopt;
    const bool little = p[0] == 'I' && p[1] == 'I';
    if (!little && !(p[0] == 'M' && p[1] == 'M'))
        return std::nullopt;
    // Neither reader checks bounds; every use must first make sure that its bytes lie within n.
    auto u16 = [&](size_t at) -> uint32_t {
        return little ? uint32_t(p[at] | p[at + 1] << 8) : be16(p + at);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                            uint32_t(p[at + 3]) << 24
                      : be32(p + at);
    };
    if (u16(2) != 42)
        return std::nullopt;
    const size_t ifd = u32(4);
    if (ifd + 2 > n)
        return std::nullopt;
    const size_t count = u16(ifd);
    double x = 0, y = 0;
    uint32_t unit = 2; // inches unless told
    for (size_t k = 0; k < count; ++k) {
        // Entries of 12 bytes follow the two-byte count, so the second begins at ifd + 14.
        const size_t e = ifd + 2 + 12 * k;
        if (e + 12 > n)
            return std::nullopt;
        const uint32_t tag = u16(e), type = u16(e + 2);
        // The resolutions are fractions stored elsewhere in the file, numerator first: 3000 over
        // 10 is 300. A zero denominator becomes 0, which counts as not stated below.
        if ((tag == 282 || tag == 283) && type == 5) {
            const size_t at = u32(e + 8);
            if (at + 8 > n)
                return std::nullopt;
            const uint32_t num = u32(at), den = u32(at + 4);
            (tag == 282 ? x : y) = den ? double(num) / den : 0;
        } else if (tag == 296 && type == 3) {
            // A 16-bit value fills the first two bytes of the value field in either byte order, so
            // it is not read as 32 bits.
            unit = u16(e + 8);
        }
    }
    // Unit 1 means no absolute unit; unit 3 is the centimetre.
    if (x <= 0 || y <= 0 || unit == 1)
        return std::nullopt;
    return unit == 3 ? DotsPerInch{x * 2.54, y * 2.54} : DotsPerInch{x, y};
}

// The fields of a TIFF file's first directory that decide whether its
// pixels can be read; a field the file leaves out keeps its default.
struct TiffDirectoryFields {
    // Zero means not stated, which TiffHeaderProblem reports.
    uint64_t width = 0, height = 0;
    uint64_t samples = 1;
    uint64_t bits = 1;
    // Set when a later sample's depth is not that of the first, which is the one kept in bits.
    bool bitsDiffer = false;
    uint64_t compression = 1;
    uint64_t rowsPerStrip = UINT64_MAX; // the whole image unless told
    // Both must be non-zero for DecoderBufferBytes to count in tiles instead of strips.
    uint64_t tileWidth = 0, tileLength = 0;
};

// Reads the first directory; the reason in *problem when it cannot.
bool readTiffDirectory(const uint8_t *p, size_t n, TiffDirectoryFields *f, std::string *problem)
{
    // The caller has checked that there are 8 bytes and that they begin with "II" or "MM", so one
    // letter decides.
    const bool little = p[0] == 'I';
    // Builds a number of up to 8 bytes in the file's order: the bytes 01 00 are 1 in a
    // little-endian file and 256 in a big-endian one. Bounds are the caller's matter.
    auto get = [&](size_t at, unsigned bytes) -> uint64_t {
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i)
            v |= uint64_t(p[at + i]) << (8 * (little ? i : bytes - 1 - i));
        return v;
    };
    const uint64_t version = get(2, 2);
    const bool big = version == 43;
    if (!big && version != 42) {
        *problem = "its header is damaged (version " + std::to_string(version) + ")";
        return false;
    }
    if (big && (n < 16 || get(4, 2) != 8)) {
        *problem = "its header is damaged";
        return false;
    }
    // BigTIFF widens the entry count, the value counts and the offsets to 8 bytes, which makes an
    // entry 20 bytes instead of 12.
    const unsigned countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, offsetBytes = big ? 8 : 4;
    const uint64_t ifd = get(big ? 8 : 4, offsetBytes);
    // The order matters: n - ifd is meaningful only once ifd is known not to pass n.
    if (ifd < 8 || ifd > n || n - ifd < countBytes) {
        *problem = "its first directory lies outside the file";
        return false;
    }
    const uint64_t count = get(size_t(ifd), countBytes);
    // Divided rather than multiplied, as a count of 64 bits times the entry size could overflow
    // and seem to fit.
    if (count > (n - ifd - countBytes) / entryBytes) {
        *problem = "its first directory is cut short";
        return false;
    }
    auto typeBytes = [](uint64_t type) -> unsigned {
        switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
        case 16:
        case 17:
        case 18:
            return 8;
        default:
            return 0;
        }
    };
    for (uint64_t k = 0; k < count; ++k) {
        const size_t e = size_t(ifd + countBytes + k * entryBytes);
        const uint64_t tag = get(e, 2), type = get(e + 2, 2), values = get(e + 4, offsetBytes);
        // Other tags are passed over before any check, so damage in them does not make the file
        // unreadable.
        if (tag != 256 && tag != 257 && tag != 258 && tag != 259 && tag != 277 && tag != 278 && tag != 322 &&
            tag != 323)
            continue;
        const unsigned size = typeBytes(type);
        // Only 16-, 32- and 64-bit unsigned integers are taken, so size is 2, 4 or 8 below and
        // never a zero divisor.
        if ((type != 3 && type != 4 && type != 16) || values == 0) {
            *problem = "its tag " + std::to_string(tag) + " is damaged";
            return false;
        }
        // The values lie in the entry when they fit, else at the offset it holds.
        const size_t inEntry = e + 4 + offsetBytes;
        size_t at = inEntry;
        // Three 16-bit depths do not fit a classic entry's 4 bytes (4 / 2 = 2) and lie at an
        // offset; in a BigTIFF entry up to four fit.
        if (values > offsetBytes / size) {
            const uint64_t offset = get(inEntry, offsetBytes);
            // The first test bounds values * size by n, so the product and the subtraction in the
            // second cannot wrap.
            if (values > n / size || offset > n - values * size) {
                *problem = "its tag " + std::to_string(tag) + " points outside the file";
                return false;
            }
            at = size_t(offset);
        }
        const uint64_t first = get(at, size);
        switch (tag) {
        case 256:
            f->width = first;
            break;
        case 257:
            f->height = first;
            break;
        case 259:
            f->compression = first;
            break;
        case 277:
            f->samples = first;
            break;
        case 278:
            f->rowsPerStrip = first;
            break;
        case 322:
            f->tileWidth = first;
            break;
        case 323:
            f->tileLength = first;
            break;
        case 258:
            f->bits = first;
            // At most 64 values are compared, which bounds the work for a huge stated count.
            for (uint64_t i = 1; i < values && i < 64; ++i)
                f->bitsDiffer = f->bitsDiffer || get(at + size_t(i) * size, size) != first;
            break;
        }
    }
    return true;
}

} // namespace

// The reason a TIFF cannot be read, as the tail of a sentence. Empty when no problem is found, but
// also when the file is too short or does not begin as a TIFF.
std::string TiffHeaderProblem(const std::string &path)
{
    const FileBytes file(path);
    const uint8_t *p = file.data();
    const size_t n = file.size();
    if (n < 8 || !((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M')))
        return {};
    TiffDirectoryFields f;
    std::string problem;
    if (!readTiffDirectory(p, n, &f, &problem))
        return problem;
    if (f.samples == 0 || f.samples > kTiffMaxSamples)
        return "it has " + std::to_string(f.samples) + " samples per pixel; 1 to " +
               std::to_string(kTiffMaxSamples) + " can be read";
    if (f.bitsDiffer)
        return "its samples have differing bit depths";
    if (f.bits != 1 && f.bits != 2 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 32)
        return "it has " + std::to_string(f.bits) + " bits per sample; 1, 2, 4, 8, 16 or 32 can be read";
    if (f.width == 0 || f.height == 0)
        return "it states no width or height";
    // Each side is bounded first, so the product stays below 2^62 and cannot overflow.
    if (f.width > uint64_t(INT32_MAX) || f.height > uint64_t(INT32_MAX) ||
        f.width * f.height > uint64_t(kMaxRasterPixels))
        return "it has " + std::to_string(f.width) + " x " + std::to_string(f.height) +
               " pixels, more than can be loaded";
    return {};
}

// An estimate of the decoder's working memory, not of the finished picture. Zero means no
// estimate: other formats, an unreadable TIFF directory, or a JPEG of one sequential scan.
uint64_t DecoderBufferBytes(const std::string &path)
{
    const FileBytes file(path);
    const uint8_t *p = file.data();
    const size_t n = file.size();
    const std::optional<StatedDimensions> stated = StatedSize(path);
    // In doubles: the fields may claim sizes whose products pass 64 bits.
    double bytes = 0;
    if (n >= 8 && ((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M'))) {
        TiffDirectoryFields f;
        std::string problem;
        if (!readTiffDirectory(p, n, &f, &problem))
            return 0;
        // One strip or tile decoded, at its samples or as 32-bit pixels,
        // whichever the reader's way through it takes.
        const double pixelBytes = std::max(double(f.samples) * double(f.bits) / 8, 4.0);
        // Rows per strip are cut to the height, which also tames the default of "all rows". For
        // 10000 pixels across, 16 rows per strip and three 8-bit samples, 4 bytes a pixel win over
        // 3 and the strip takes 640000 bytes.
        const double pixels = f.tileWidth && f.tileLength
                                  ? double(f.tileWidth) * double(f.tileLength)
                                  : double(f.width) * double(std::min(f.rowsPerStrip, f.height));
        bytes = pixels * pixelBytes;
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8 && stated) {
        // A progressive or multi-scan JPEG keeps every coefficient (16 bits)
        // of every component until its last scan.
        JpegFrame frame;
        walkJpeg(p, n, nullptr, &frame);
        // 0xC0 and 0xC1 are the sequential Huffman frames. The 15 added to each side leaves room
        // for rounding up to blocks of 16: 4000 x 3000 with three components gives 4015 * 3015 * 3
        // * 2 = 72631350 bytes.
        if (frame.found && ((frame.marker != 0xC0 && frame.marker != 0xC1) || frame.scans > 1))
            bytes = double(stated->width + 15) * double(stated->height + 15) * frame.components * 2;
    }
    // Capped because converting a double beyond the range of uint64_t is undefined.
    return bytes >= 1e18 ? uint64_t(1e18) : uint64_t(bytes);
}

bool JpegIsComplete(const std::string &path)
{
    const FileBytes f(path);
    return walkJpeg(f.data(), f.size(), nullptr);
}

bool PngIsComplete(const std::string &path)
{
    const FileBytes f(path);
    return walkPng(f.data(), f.size(), nullptr);
}

bool GifIsComplete(const std::string &path)
{
    const FileBytes f(path);
    size_t n = f.size();
    // Zero padding after the end is tolerated; the last byte before it must be the trailer 0x3B.
    // The header and screen descriptor alone take 13 bytes, so a whole file is longer.
    while (n > 0 && f.data()[n - 1] == 0)
        --n;
    return n > 13 && f.data()[n - 1] == 0x3B;
}

bool BmpIsComplete(const std::string &path)
{
    const FileBytes f(path);
    const uint8_t *p = f.data();
    const size_t n = f.size();
    if (n < 54 || p[0] != 'B' || p[1] != 'M')
        return false;
    uint32_t offset, headerSize, compression;
    int32_t width, height;
    uint16_t bitCount;
    std::memcpy(&offset, p + 10, 4);
    std::memcpy(&headerSize, p + 14, 4);
    std::memcpy(&width, p + 18, 4);
    std::memcpy(&height, p + 22, 4);
    std::memcpy(&bitCount, p + 28, 2);
    std::memcpy(&compression, p + 30, 4);
    if (headerSize < 40 || (compression != 0 && compression != 3))
        return true; // run-length rows: the reader finds their end itself
    // A negative height means rows stored top first. It is widened before the sign is turned, as
    // the lowest 32-bit value has no positive counterpart.
    const int64_t rows = height < 0 ? -int64_t(height) : height;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives
    // 16 bytes.
    const int64_t rowBytes = (int64_t(width < 0 ? 0 : width) * bitCount + 31) / 32 * 4;
    // Rows times their size can pass 64 bits for a header's largest
    // values: compare against what the file holds after the offset instead.
    const int64_t available = int64_t(n) - int64_t(offset);
    // An offset past the end makes available negative and the file incomplete; rows is tested
    // first to keep zero out of the division.
    return available >= 0 && (rows == 0 || rowBytes <= available / rows);
}

// The size as the header states it, neither checked for sense nor against the data; nothing when
// the format is not recognized or the header is too short.
std::optional<StatedDimensions> StatedSize(const std::string &path)
{
    const FileBytes f(path);
    const uint8_t *p = f.data();
    const size_t n = f.size();
    // IHDR must be the first chunk, so its name is at 12 and the big-endian width and height
    // follow at 16 and 20.
    if (n >= 24 && p[0] == 0x89 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return StatedDimensions{be32(p + 16), be32(p + 20)};
    if (n >= 10 && std::memcmp(p, "GIF", 3) == 0)
        return StatedDimensions{p[6] | p[7] << 8, p[8] | p[9] << 8};
    if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        int32_t w, h;
        std::memcpy(&w, p + 18, 4);
        std::memcpy(&h, p + 22, 4);
        return StatedDimensions{w, h < 0 ? -int64_t(h) : h};
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // The first start-of-frame segment (baseline, progressive and the rest).
        size_t i = 2;
        while (i + 9 < n && p[i] == 0xFF) {
            const uint8_t m = p[i + 1];
            const size_t length = be16(p + i + 2);
            // After the length and one byte of sample precision the height comes first, at i + 5,
            // then the width at i + 7.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
                return StatedDimensions{be16(p + i + 7), be16(p + i + 5)};
            // The frame header precedes the first scan, so past a scan's start there is none to
            // look for; a length below 2 is damage.
            if (m == 0xDA || length < 2)
                break;
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::optional<DotsPerInch> StatedResolution(const std::string &path)
{
    const FileBytes f(path);
    const uint8_t *p = f.data();
    const size_t n = f.size();
    std::optional<DotsPerInch> dpi;
    // One or two leading bytes choose the walker, which checks the signature in full itself. A
    // walker may have set dpi even when the file proves incomplete, and that value is still used.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8)
        walkJpeg(p, n, &dpi);
    else if (n >= 8 && p[0] == 0x89)
        walkPng(p, n, &dpi);
    else if (n >= 2 && p[0] == 'B')
        dpi = bmpResolution(p, n);
    else
        dpi = tiffResolution(p, n);
    const double finest = kMaxPixelsPerMetre * 0.0254;
    // Written as the negation of "in range", so that a value that is not a number is turned away
    // too. Both directions must pass; one bad value drops the pair.
    if (dpi && !(dpi->x > 0 && dpi->x <= finest && dpi->y > 0 && dpi->y <= finest))
        return std::nullopt;
    return dpi;
}
