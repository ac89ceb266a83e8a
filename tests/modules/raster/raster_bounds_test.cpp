// Small files that state costs far beyond their size, or numbers beyond
// the bitmap header's fields: each is read within the bounds or refused at
// once with its size in the reason, and the growth of the process's peak
// memory while it is read is measured.
#include "tests/modules/raster/raster_modules.h"
#include "platform/global_memory.h"
#include "platform/stretch_dib.h"
#include "tests/support/outside_data.h"
#include "tests/support/peak_memory.h"

#include <QBuffer>
#include <QFile>

#include <cstring>

namespace {

// The most a read may add to the process's peak memory, in KiB.
constexpr long kMaxPeakGrowthKiB = 300L * 1000;

struct Outcome {
    int read;
    long peakGrowthKiB;
    DecodedBlocks blocks; // of a read
    std::string reason;   // of a refusal
};

// Reads the file through the module; a refusal must leave no block behind.
Outcome ReadMeasured(const char *module, const std::string &path, RasterBodyParams *params = nullptr)
{
    ConverterModule m(module);
    EXPECT_TRUE(m.Loaded());
    const size_t blocks = GlobalBlockCount();
    HGLOBAL header = 0, bits = 0;
    const long before = PeakKiB();
    Outcome o{m.Read(path, &header, &bits, params), 0, {}, {}};
    o.peakGrowthKiB = PeakKiB() - before;
    if (o.read) {
        o.blocks = DecodeAndFree(header, bits);
    } else {
        EXPECT_EQ(header, 0u);
        EXPECT_EQ(bits, 0u);
        EXPECT_EQ(GlobalBlockCount(), blocks);
        o.reason = m.LastError();
    }
    return o;
}

struct FuzzCase {
    const char *file;
    const char *module;
    const char *refusal; // empty: read
};

TEST(RasterBounds, FuzzedFilesAreReadOrRefusedWithinTheBounds)
{
    const FuzzCase cases[] = {
        {"png_phys_4294967295_per_metre.png", "png", ""},
        {"tiff_resolution_4294967295_per_inch.tif", "tiff", ""},
        {"bmp_rle8_16384x16384_1080_bytes.bmp", "dib", "16384 x 16384 pixels: loading it would take 269 MB"},
        {"png_grey8_16384x16384_261k.png", "png", "16384 x 16384 pixels: loading it would take 269 MB"},
        {"tiff_rgb8_16384x16384_deflate_783k.tif", "tiff", "16384 x 16384 pixels: loading it would take"},
    };
    for (const FuzzCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = OutsideData(std::string("fuzz-cases/") + c.file);
        if (path.empty())
            GTEST_SKIP() << "the fuzz cases are not at hand";
        RasterBodyParams p = FreshParams();
        const Outcome o = ReadMeasured(c.module, path, &p);
        EXPECT_LT(o.peakGrowthKiB, kMaxPeakGrowthKiB);
        if (*c.refusal) {
            EXPECT_EQ(o.read, 0);
            EXPECT_NE(o.reason.find(c.refusal), std::string::npos) << o.reason;
            EXPECT_NE(o.reason.find("more than the 200 MB an image may take"), std::string::npos) << o.reason;
            continue;
        }
        ASSERT_EQ(o.read, 1) << o.reason;
        // A resolution beyond the header's field is none.
        EXPECT_EQ(o.blocks.xPelsPerMeter, 0);
        EXPECT_EQ(p.d[9], std::numeric_limits<double>::max());
    }
}

// The limit is on the bytes a picture takes, not its pixels alone: at the
// largest pixel count a one-bit picture reads, holding one copy of its
// rows; an 8-bit grey or a colour picture of the same pixels is refused
// from its header, before a pixel is decoded.
// A GIF (found by the fuzz target) whose picture decodes to another size
// than its screen states: the header tells the rows the block holds, never
// the stated size over a block of other rows.
TEST(RasterBounds, TheHeaderTellsTheRowsAsDecoded)
{
    ConverterModule m("gif");
    ASSERT_TRUE(m.Loaded());
    HGLOBAL header = 0, bits = 0;
    const std::string path = std::string(MAP_TEST_DATA_DIR) + "/raster_seeds/frame_off_screen.gif";
    if (!m.Read(path, &header, &bits, nullptr)) {
        EXPECT_NE(m.LastError(), "");
        EXPECT_EQ(header, 0u);
        EXPECT_EQ(bits, 0u);
        return;
    }
    ASSERT_GE(GlobalSize(header), 40u);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, GlobalLock(header), 40);
    GlobalUnlock(header);
    EXPECT_GT(h.biWidth, 0);
    EXPECT_GT(h.biHeight, 0);
    EXPECT_EQ(GlobalSize(bits), size_t(DibRowBytes(h.biWidth, h.biBitCount)) * size_t(h.biHeight));
    GlobalFree(header);
    GlobalFree(bits);
}

TEST(RasterBounds, TheLimitIsOnBytesHeld)
{
    QTemporaryDir dir;
    const std::string mono = (dir.path() + "/mono.png").toStdString();
    {
        QImage image(16384, 16384, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(1);
        for (int y = 0; y < 16384; y += 97)
            std::memset(image.scanLine(y), 0x5A, size_t(image.bytesPerLine()));
        ASSERT_TRUE(image.save(QString::fromStdString(mono), "png"));
    }
    const Outcome one = ReadMeasured("png", mono);
    ASSERT_EQ(one.read, 1) << one.reason;
    EXPECT_EQ(one.blocks.bitCount, 1);
    EXPECT_EQ(one.blocks.image.size(), QSize(16384, 16384));
    EXPECT_EQ(one.blocks.image.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu); // 0x5A: 0101...
    EXPECT_EQ(one.blocks.image.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(one.blocks.image.pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);
    // Its rows take 32 MiB; the peak holds one copy of them, not the
    // picture widened to bytes (256 MiB).
    EXPECT_LT(one.peakGrowthKiB, 80L * 1024);

    // The same pixels stated by the header of a small grey or colour PNG.
    struct Stated {
        QImage::Format format;
        int side;
        const char *reason;
    } const stated[] = {
        {QImage::Format_Grayscale8, 16384, "16384 x 16384 pixels: loading it would take 269 MB"},
        {QImage::Format_RGB32, 8000, "8000 x 8000 pixels: loading it would take 257 MB"},
    };
    for (const Stated &s : stated) {
        SCOPED_TRACE(s.side);
        QImage small(4, 4, s.format);
        small.fill(Qt::gray);
        QByteArray png;
        {
            QBuffer out(&png);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && small.save(&out, "png"));
        }
        for (int at : {16, 20})
            for (int i = 0; i < 4; ++i)
                png[at + i] = char(uint32_t(s.side) >> (8 * (3 - i)));
        const uint32_t crc = Crc32(png.constData() + 12, 17);
        for (int i = 0; i < 4; ++i)
            png[29 + i] = char(crc >> (8 * (3 - i)));
        const QString path = dir.path() + "/stated.png";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
        out.close();
        const Outcome o = ReadMeasured("png", path.toStdString());
        EXPECT_EQ(o.read, 0);
        EXPECT_LT(o.peakGrowthKiB, kMaxPeakGrowthKiB);
        EXPECT_NE(o.reason.find(s.reason), std::string::npos) << o.reason;
    }
}

} // namespace
