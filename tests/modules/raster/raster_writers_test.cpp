// The image writers of the converter modules: each file reads back in Qt
// and in gdalinfo at its size, with the pixels written.
#include "tests/modules/raster/raster_modules.h"

#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/registry.h"
#include "tests/editor/shell/support/file_helpers.h"
#include "tests/support/temp_settings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using CreateFileFn = int (*)(const char *, HBITMAP);
using CreateJpgFn = int (*)(const char *, HBITMAP, int);
using PngSaveFn = int (*)(const char *, int, int, int, int, const uint8_t *, int, int);
using PngAllocFn = int (*)(HGLOBAL *, uint32_t *, int, int, int, int, const uint8_t *, int, int);

// A picture of a few flat colours (kept exactly by GIF and nearly by JPEG).
QRgb ColourAt(int x, int y)
{
    // Squares of 8 by 8 pixels take the four colours in turn. Pixel (9, 9) gives 1 + 2 * 1 = 3,
    // the near white; pixel (36, 20) gives 4 + 2 * 2 = 8, which wraps to 0, the red.
    static const QRgb colours[] = {qRgb(200, 30, 30), qRgb(20, 160, 40), qRgb(30, 40, 220),
                                   qRgb(250, 250, 250)};
    return colours[(x / 8 + 2 * (y / 8)) % 4];
}

// Draws the ColourAt picture into a fresh bitmap for each test and offers a temporary folder for
// the output. Tests export the bitmap, or rows built from the same ColourAt, so CheckFile can
// compare a file with the function itself and needs no reference image.
class RasterWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        bitmap = CreateBitmapOfSize(kWidth, kHeight);
        const HDC dc = CreateCompatibleDC(0);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb c = ColourAt(x, y);
                SetPixel(dc, x, y, RGB(qRed(c), qGreen(c), qBlue(c)));
            }
        // The bitmap has to leave the DC before the DC goes: GDI lets a bitmap be selected into
        // one DC at a time, and the writers are handed this same bitmap later.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    void TearDown() override { DeleteObject(bitmap); }

    // The entry points take plain char paths, so the name is turned into the local 8-bit encoding.
    // The Qt side of the tests builds the same path as a QString instead.
    std::string Local(const char *name) const
    {
        return (dir.path() + "/" + name).toLocal8Bit().toStdString();
    }

    // Reads the file in Qt and in gdalinfo: both at the picture's size; the
    // largest difference of a colour channel from the picture (with inner
    // set, only inside the flat squares, away from the colour edges that
    // JPEG smears).
    int CheckFile(const char *name, bool inner = false)
    {
        const QString path = dir.path() + "/" + name;
        const QImage back(path);
        EXPECT_EQ(back.size(), QSize(kWidth, kHeight)) << name;
        const GdalInfo g = RunGdalInfo(path);
        EXPECT_TRUE(g.ok) << name;
        EXPECT_EQ(g.width, kWidth) << name;
        EXPECT_EQ(g.height, kHeight) << name;
        int worst = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                // Colours change where x or y is a multiple of 8, so only offsets 2 to 5 in each
                // square are compared, two pixels away from every edge. For x this keeps 2 to 5,
                // 10 to 13 and so on.
                if (inner && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5))
                    continue;
                const QRgb a = back.pixel(x, y), b = ColourAt(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // An image that can't be read has no pixels to compare and would score a perfect 0. It
        // returns 256 instead, one more than two channels can differ by, so the callers' limits
        // fail.
        return back.isNull() ? 256 : worst;
    }

    // Neither side is a multiple of 8, so the last squares are cut off, and a 24-bit row of 37
    // pixels (111 bytes) needs a byte of padding. Code that mixes up the sides or forgets the
    // padding shows up in the pixels.
    static constexpr int kWidth = 37, kHeight = 21;
    TempSettingsFolders settings;
    QTemporaryDir dir;
    HBITMAP bitmap = 0;
};

// Each writer is called through its module's exported entry and the file is read back. JPEG gets a
// tolerance, while GIF and TIFF must give back the exact pixels.
TEST_F(RasterWriters, JpegGifAndTiffFilesOfABitmap)
{
    ConverterModule jpg("jpg"), gif("gif"), tiff("tiff");
    auto createJpg = jpg.Entry<CreateJpgFn>("CreateJPGFile");
    auto createGif = gif.Entry<CreateFileFn>("CreateGIFFile");
    auto createTiff = tiff.Entry<CreateFileFn>("CreateTIFFFile");
    ASSERT_TRUE(createJpg && createGif && createTiff);

    ASSERT_EQ(createJpg(Local("best.jpg").c_str(), bitmap, 100), 1) << jpg.LastError();
    EXPECT_LE(CheckFile("best.jpg", true), 8) << "lossy, but near";
    ASSERT_EQ(createJpg(Local("small.jpg").c_str(), bitmap, -5), 1) << "quality taken to 1";
    // Both files hold the same picture, so a smaller file shows that the quality argument reached
    // the encoder and that -5 wasn't treated as a high quality.
    EXPECT_LT(QFileInfo(dir.path() + "/small.jpg").size(), QFileInfo(dir.path() + "/best.jpg").size());

    ASSERT_EQ(createGif(Local("a.gif").c_str(), bitmap), 1) << gif.LastError();
    // Four flat colours fit easily in a GIF's table of 256, so no channel may differ at all.
    EXPECT_EQ(CheckFile("a.gif"), 0);
    ASSERT_EQ(createTiff(Local("a.tif").c_str(), bitmap), 1) << tiff.LastError();
    EXPECT_EQ(CheckFile("a.tif"), 0);
}

// The cases depend on their order. The registry value stays from one case to the next, so the case
// without a value must come first, and each later one overwrites what the one before it wrote.
TEST_F(RasterWriters, TiffCompressionFollowsTheLzwSetting)
{
    ConverterModule tiff("tiff");
    auto createTiff = tiff.Entry<CreateFileFn>("CreateTIFFFile");
    struct Case {
        const char *file;
        int setting; // -1: no value
        const char *compression;
        const char *text = nullptr; // the value as a text instead
    };
    // A text's number is past 32 bits: it is not 0, whatever its low bits.
    const Case cases[] = {{"default.tif", -1, "LZW"},
                          {"lzw.tif", 1, "LZW"},
                          {"plain.tif", 0, ""},
                          {"text.tif", 0, "LZW", "4294967296"},
                          {"textoff.tif", 0, "", "0"}};
    for (const Case &k : cases) {
        // A text takes precedence over the number: the setting of 0 in the two text cases is not
        // written anywhere. The same value name is stored as REG_SZ here and as REG_DWORD below,
        // so both types are covered.
        if (k.text) {
            HKEY key = 0;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Converters\\Exports\\TIFF",
                                      0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            // The size of a REG_SZ value counts its closing zero, hence the + 1.
            RegSetValueExA(key, "lzw", 0, REG_SZ, reinterpret_cast<const BYTE *>(k.text),
                           DWORD(strlen(k.text) + 1));
            RegCloseKey(key);
        } else if (k.setting >= 0) {
            HKEY key = 0;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Converters\\Exports\\TIFF",
                                      0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const DWORD v = DWORD(k.setting);
            RegSetValueExA(key, "lzw", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4);
            RegCloseKey(key);
        }
        // The module was loaded before the first value was written, so these expectations hold
        // only if the setting is looked up again at each export.
        ASSERT_EQ(createTiff(Local(k.file).c_str(), bitmap), 1) << k.file;
        EXPECT_EQ(CheckFile(k.file), 0) << k.file;
        // The pixels are the same with or without LZW, so CheckFile can't tell the cases apart;
        // the compression gdalinfo reports does. For a file without one, the JSON has no such
        // member and the string comes out empty.
        EXPECT_EQ(RunGdalInfo(dir.path() + "/" + k.file).compression, k.compression) << k.file;
    }
}

TEST_F(RasterWriters, PngFromRowsToAFileAndToMemory)
{
    // Rows of red, green, blue, bottom row first, padded to 4 bytes.
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    // The stride is (111 + 3) / 4 * 4 = 112, which leaves one padding byte a row. It keeps the
    // fill 0xEE, which is no channel value of the picture, so padding read as a pixel would be
    // noticed.
    std::vector<uint8_t> rows(size_t(stride) * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The picture's top row goes last in memory: y = 0 starts at 20 * 112 = 2240, and y =
            // 20 starts at 0.
            uint8_t *p = rows.data() + (kHeight - 1 - y) * stride + 3 * x;
            const QRgb c = ColourAt(x, y);
            p[0] = uint8_t(qRed(c));
            p[1] = uint8_t(qGreen(c));
            p[2] = uint8_t(qBlue(c));
        }
    ConverterModule png("png");
    auto save = png.Entry<PngSaveFn>("PNGConvertAndSave");
    auto alloc = png.Entry<PngAllocFn>("PNGConvertAndAlloc");
    ASSERT_TRUE(save && alloc);

    ASSERT_EQ(save(Local("rgb.png").c_str(), kWidth, kHeight, stride, 8, rows.data(), 0, 0), 1)
        << png.LastError();
    EXPECT_EQ(CheckFile("rgb.png"), 0);
    // Same rows, but with the last two arguments 1 and 3 the file must come back as a picture with
    // a colour table. Its four colours fit the table, so the pixels are still exact.
    ASSERT_EQ(save(Local("table.png").c_str(), kWidth, kHeight, stride, 8, rows.data(), 1, 3), 1);
    EXPECT_EQ(CheckFile("table.png"), 0);
    EXPECT_EQ(QImage(dir.path() + "/table.png").format(), QImage::Format_Indexed8);
    ASSERT_EQ(save(Local("stored.png").c_str(), kWidth, kHeight, stride, 8, rows.data(), -1, 1), 1);
    EXPECT_EQ(CheckFile("stored.png"), 0);
    EXPECT_GT(QFileInfo(dir.path() + "/stored.png").size(), QFileInfo(dir.path() + "/rgb.png").size())
        << "level 1: no compression";

    HGLOBAL block = 0;
    uint32_t size = 0;
    ASSERT_EQ(alloc(&block, &size, kWidth, kHeight, stride, 8, rows.data(), 0, 2), 1);
    ASSERT_NE(block, 0u);
    // The size handed back must be the block's own size, since the caller has nothing else to tell
    // how many bytes to read.
    EXPECT_EQ(GlobalSize(block), size);
    // fromData decodes the whole picture here, so the block can be unlocked and freed before the
    // pixels are looked at. The block belongs to the caller once the call succeeds.
    const QImage fromMemory =
        QImage::fromData(static_cast<const uchar *>(GlobalLock(block)), int(size), "png");
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_EQ(fromMemory.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(fromMemory.pixel(9, 9), ColourAt(9, 9));
    // The far corner, in the picture's last row and column, is stored in the first row in memory.
    // It catches a picture flipped or cut short that the sample at (9, 9) could miss.
    EXPECT_EQ(fromMemory.pixel(36, 20), ColourAt(36, 20));
}

// Each case breaks one argument and must return 0, leave a message in its module, and leave
// neither a file nor a global memory block behind.
TEST_F(RasterWriters, BadArgumentsWriteNothingAndSayWhy)
{
    ConverterModule png("png"), jpg("jpg"), gif("gif"), tiff("tiff");
    auto save = png.Entry<PngSaveFn>("PNGConvertAndSave");
    auto alloc = png.Entry<PngAllocFn>("PNGConvertAndAlloc");
    // 48 bytes are exactly four rows of 4 pixels at 3 bytes each, so the png cases start from a
    // valid 4 by 4 picture. The short row case asks for 5 pixels, which need 15 bytes, with a
    // stride of only 12.
    const std::vector<uint8_t> rows(12 * 4, 0);
    struct Case {
        const char *what;
        // The calls are stored as lambdas and run later in the loop. They capture by reference, so
        // the modules, rows and block declared above must outlive the table.
        std::function<int()> call;
        const ConverterModule &module;
    };
    const std::string missingFolder = Local("no/such/folder/x");
    HGLOBAL block = 0;
    uint32_t size = 0;
    const Case cases[] = {
        {"jpeg of no bitmap",
         [&] { return jpg.Entry<CreateJpgFn>("CreateJPGFile")(Local("x.jpg").c_str(), 0, 90); }, jpg},
        {"gif of a freed bitmap",
         [&] { return gif.Entry<CreateFileFn>("CreateGIFFile")(Local("x.gif").c_str(), 0xDEAD); }, gif},
        {"tiff into a missing folder",
         [&] { return tiff.Entry<CreateFileFn>("CreateTIFFFile")((missingFolder + ".tif").c_str(), bitmap); },
         tiff},
        {"gif into a missing folder",
         [&] { return gif.Entry<CreateFileFn>("CreateGIFFile")((missingFolder + ".gif").c_str(), bitmap); },
         gif},
        {"png of 16-bit channels",
         [&] { return save(Local("x.png").c_str(), 4, 4, 12, 16, rows.data(), 0, 0); }, png},
        {"png rows too short", [&] { return save(Local("x.png").c_str(), 5, 4, 12, 8, rows.data(), 0, 0); },
         png},
        {"png without rows", [&] { return save(Local("x.png").c_str(), 4, 4, 12, 8, nullptr, 0, 0); }, png},
        {"png of an unknown mode",
         [&] { return save(Local("x.png").c_str(), 4, 4, 12, 8, rows.data(), 7, 0); }, png},
        {"png without a name", [&] { return save("", 4, 4, 12, 8, rows.data(), 0, 0); }, png},
        {"png block without a place", [&] { return alloc(nullptr, &size, 4, 4, 12, 8, rows.data(), 0, 0); },
         png},
        {"png block of no picture", [&] { return alloc(&block, &size, 0, 4, 12, 8, rows.data(), 0, 0); },
         png},
    };
    // Counted before the first call, so a block that a refused call allocates and doesn't free
    // changes the count compared after the loop.
    const size_t blocks = GlobalBlockCount();
    for (const Case &k : cases) {
        EXPECT_EQ(k.call(), 0) << k.what;
        EXPECT_FALSE(k.module.LastError().empty()) << k.what;
    }
    // The handle is still the 0 it started with, so a caller that frees whatever it was given has
    // nothing to free.
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no file left behind";
}

// An export over a file of the same name replaces it only once the new file
// is whole: a write that fails (a full disk) or a picture refused keeps the
// old file as it was, and leaves nothing beside it.
TEST_F(RasterWriters, AFailedWriteKeepsTheFileItWouldReplace)
{
    ConverterModule png("png"), jpg("jpg"), gif("gif"), tiff("tiff");
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    const std::vector<uint8_t> rows(size_t(stride) * kHeight, 0x80);
    auto save = png.Entry<PngSaveFn>("PNGConvertAndSave");
    // Each case is one export over an existing file. The same lambda is run for the failing write
    // and, unless refused, once more with room, so both runs differ only in the space allowed.
    struct Case {
        const char *name;
        std::function<int(const char *)> write;
        bool refused; // refused before any byte is written (no full disk needed)
        const ConverterModule &module;
    };
    const Case cases[] = {
        {"old.jpg", [&](const char *f) { return jpg.Entry<CreateJpgFn>("CreateJPGFile")(f, bitmap, 90); },
         false, jpg},
        {"old.tif", [&](const char *f) { return tiff.Entry<CreateFileFn>("CreateTIFFFile")(f, bitmap); },
         false, tiff},
        {"old.gif", [&](const char *f) { return gif.Entry<CreateFileFn>("CreateGIFFile")(f, bitmap); }, false,
         gif},
        {"old.png", [&](const char *f) { return save(f, kWidth, kHeight, stride, 8, rows.data(), 0, 0); },
         false, png},
        {"mode.png", [&](const char *f) { return save(f, kWidth, kHeight, stride, 8, rows.data(), 7, 0); },
         true, png},
    };
    const std::string old = "the picture exported before";
    for (const Case &c : cases) {
        const std::string path = Local(c.name);
        WriteFile(path, old);
        // Starts at a value that is neither the failure 0 nor the success 1, so only a real return
        // value can pass.
        int result = -1;
        if (c.refused) {
            // Runs with no limit in place, so a result of 0 here comes from the refusal and not
            // from a lack of room.
            result = c.write(path.c_str());
        } else {
            // The old text is 27 bytes, so the limit is 28: far too little for these pictures. The
            // limit object lives in this block only, because the repeated export below needs room
            // again.
            const FileSizeLimit full(rlim_t(old.size()) + 1);
            result = c.write(path.c_str());
        }
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_FALSE(c.module.LastError().empty()) << c.name;
        EXPECT_EQ(ReadFile(path), old) << c.name << ": the old file is lost";
        // And with room, the export replaces it.
        ASSERT_EQ(c.refused ? 1 : c.write(path.c_str()), 1) << c.name << " " << c.module.LastError();
        // The result is longer than the old text, so the file's contents really changed after the
        // successful call.
        if (!c.refused)
            EXPECT_GT(SizeOf(path), qint64(old.size())) << c.name;
    }
    // One file for each case and no more. Hidden files are listed too, so a temporary file whose
    // name starts with a dot would also be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)))
        << "nothing left beside the files";
}

} // namespace
