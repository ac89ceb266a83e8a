// Small files found by fuzzing that stated costs far beyond their size or
// numbers beyond the bitmap header's fields: each is read or refused at
// once, and what the read holds at its peak is measured.
#include "tests/modules/raster/raster_modules.h"

#include <QFile>

#include <sys/resource.h>

namespace {

const std::string kFuzzCases = std::string(MAP_SHARED_DATA_DIR) + "/fuzz-cases/";

// The most the process's peak may grow while a file is read.
constexpr long kMaxPeakGrowthKiB = 300L * 1000;

long PeakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct FuzzCase {
    const char *file;
    const char *module;
    const char *refusal; // empty: read
    int width, height;
};

TEST(RasterBounds, FuzzedFilesAreReadOrRefusedWithinTheBounds)
{
    const FuzzCase cases[] = {
        {"png_phys_4294967295_per_metre.png", "png", "", 0, 0},
        {"tiff_resolution_4294967295_per_inch.tif", "tiff", "", 0, 0},
    };
    for (const FuzzCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kFuzzCases + c.file;
        if (!QFile::exists(QString::fromStdString(path)))
            GTEST_SKIP() << "the fuzz cases are not at hand: " << path;
        ConverterModule m(c.module);
        ASSERT_TRUE(m.Loaded());
        const size_t blocks = GlobalBlockCount();
        RasterBodyParams p = FreshParams();
        HGLOBAL header = 0, bits = 0;
        const long before = PeakKiB();
        const int read = m.Read(path, &header, &bits, &p);
        EXPECT_LT(PeakKiB() - before, kMaxPeakGrowthKiB);
        if (*c.refusal) {
            EXPECT_EQ(read, 0);
            EXPECT_EQ(header, 0u);
            EXPECT_EQ(bits, 0u);
            EXPECT_EQ(GlobalBlockCount(), blocks);
            EXPECT_NE(m.LastError().find(c.refusal), std::string::npos) << m.LastError();
            continue;
        }
        ASSERT_EQ(read, 1) << m.LastError();
        const DecodedBlocks d = DecodeAndFree(header, bits);
        if (c.width)
            EXPECT_EQ(d.image.size(), QSize(c.width, c.height));
        // Resolutions beyond the header's field are none.
        EXPECT_GE(d.xPelsPerMeter, 0);
        EXPECT_GE(d.yPelsPerMeter, 0);
        EXPECT_TRUE(p.d[9] == std::numeric_limits<double>::max() || p.d[9] <= 2147483647.0 * 0.0254);
    }
}

} // namespace
