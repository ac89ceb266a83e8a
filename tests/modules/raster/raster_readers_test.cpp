// The raster converters read what Qt reads: small images made here in each
// format, with world files beside them, and files that must be refused.
#include "tests/modules/raster/raster_modules.h"

#include "modules/raster_io/format_checks.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/text_codec.h"
#include "tests/support/outside_data.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include <cstring>
#include <functional>

namespace {

// How one format is named in four places: the converter module's file name, Qt's format name, the
// image extension and the world file's extension. The first two differ for JPEG ("jpg" and "jpeg")
// and BMP ("dib" and "bmp"), so neither can stand in for the other.
struct Format {
    const char *module;
    const char *qt;
    const char *ext;
    const char *world;
};
// The order matters: tests below pick PNG, TIFF and BMP by index 0, 2 and 4, and the resolution
// test uses all five positions. Add new formats at the end.
const Format kFormats[] = {
    {"png", "png", "png", "pgw"}, {"jpg", "jpeg", "jpg", "jgw"}, {"tiff", "tiff", "tif", "tfw"},
    {"gif", "gif", "gif", "gfw"}, {"dib", "bmp", "bmp", "bpw"},
};

using CreateGifFn = int (*)(const char *, HBITMAP);

// A bitmap of the platform layer holding the picture.
HBITMAP BitmapOf(const QImage &picture)
{
    // The caller owns the returned bitmap and must delete it, as Save does once the GIF is
    // written.
    const HBITMAP b = CreateBitmapOfSize(picture.width(), picture.height());
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // pixel() resolves an index through the colour table, so indexed pictures pass through
            // here as well as RGB ones. Alpha is dropped.
            const QRgb c = picture.pixel(x, y);
            SetPixel(dc, x, y, RGB(qRed(c), qGreen(c), qBlue(c)));
        }
    // The bitmap is taken out of the device context before the context goes, so that it is handed
    // back selected nowhere and the caller can delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

// Writes the picture in the format: through Qt, or for GIF (which Qt cannot
// write) through the GIF module's writer.
bool Save(const QImage &picture, const QString &path, const Format &f)
{
    // JPEG gets a stated quality of 90; -1 leaves the others to Qt's default. JPEG loses detail
    // even so, which is why the tests compare with the file as Qt reads it back, not with the
    // source picture.
    if (std::strcmp(f.qt, "gif") != 0)
        return picture.save(path, f.qt, f.qt == std::string("jpeg") ? 90 : -1);
    ConverterModule gif("gif");
    const HBITMAP b = BitmapOf(picture);
    const int ok = gif.Entry<CreateGifFn>("CreateGIFFile")(path.toLocal8Bit().constData(), b);
    DeleteObject(b);
    return ok == 1;
}

// A fixed picture, the same in each run: pixel (2, 3) is red 38, green 105 and blue 2 * 3 * 7 + 40
// = 82. The three channels follow different rules, so swapped channels, rows or columns show up as
// wrong pixels.
QImage Colourful(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 19 % 256, y * 35 % 256, (x * y * 7 + 40) % 256));
    return img;
}

// Green is 255 - i, so no two table entries are equal as long as there are at most 256 colours,
// which is also what an 8-bit index can address. Entry 10, for example, is (114, 245, 50). With
// two colours the index rule comes down to (x + y) % 2, a chessboard.
QImage Indexed(int w, int h, int colours)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.push_back(qRgb(i * 37 % 256, 255 - i, i * 5 % 256));
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x * 3 + y * 7) % colours));
    return img;
}

// Each test gets its own temporary folder, removed with the fixture, so files of the same name in
// different tests don't meet. Path gives the name for Qt; Local gives the same name in the local
// 8-bit encoding, for the modules' char pointers.
class RasterReaders : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir.path() + "/" + name; }
    std::string Local(const QString &name) const { return Path(name).toLocal8Bit().toStdString(); }
    QTemporaryDir dir;
};

// The sizes are compared first, so that no pixel is asked for outside the smaller picture. An
// ASSERT here leaves only this helper: the first difference is reported once, and the calling test
// goes on. The mask leaves alpha out.
void ExpectSamePixels(const QImage &got, const QImage &qt, const std::string &what)
{
    ASSERT_EQ(got.size(), qt.size()) << what;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            ASSERT_EQ(got.pixel(x, y) & 0xFFFFFF, qt.pixel(x, y) & 0xFFFFFF)
                << what << " at " << x << "," << y;
}

// Saves four kinds of picture in each format and reads every file twice, through the module and
// through Qt. Qt's reading is the reference, so what a format loses on saving counts against
// neither.
TEST_F(RasterReaders, EachReaderGivesThePixelsQtReads)
{
    struct Picture {
        const char *name;
        QImage image;
        int pngBits; // the bit count a PNG of it keeps
    };
    const Picture pictures[] = {
        {"colour", Colourful(13, 7), 24},
        {"two", Indexed(13, 7, 2), 1},
        {"sixteen", Indexed(9, 5, 16), 4},
        {"many", Indexed(21, 6, 200), 8},
    };
    for (const Format &f : kFormats) {
        ConverterModule m(f.module);
        ASSERT_TRUE(m.Loaded()) << f.module;
        for (const Picture &p : pictures) {
            const std::string what = std::string(f.module) + " " + p.name;
            const QString name = QString("%1.%2").arg(p.name, f.ext);
            ASSERT_TRUE(Save(p.image, Path(name), f)) << what;
            HGLOBAL header = 0, bits = 0;
            // Counted before the read and compared after DecodeAndFree: a block that the module
            // allocates besides the two it returns would leave the count higher.
            const size_t blocks = GlobalBlockCount();
            ASSERT_EQ(m.Read(Local(name), &header, &bits), 1) << what << ": " << m.LastError();
            EXPECT_EQ(m.LastError(), "");
            const QImage qt(Path(name), f.qt);
            const DecodedBlocks d = DecodeAndFree(header, bits);
            EXPECT_EQ(GlobalBlockCount(), blocks);
            ExpectSamePixels(d.image, qt, what);
            // What Qt found in the file decides what is expected, not the picture that was saved:
            // a JPEG of an indexed picture, for one, comes back without a table and must then give
            // 24-bit rows.
            if (qt.format() == QImage::Format_Indexed8 || qt.format() == QImage::Format_Mono) {
                EXPECT_LE(d.bitCount, 8) << what << ": a colour table is kept";
                EXPECT_EQ(d.colours, qt.colorCount()) << what;
            } else {
                EXPECT_EQ(d.bitCount, 24) << what;
            }
            // Only PNG is held to an exact depth here. For the other formats with a colour table,
            // 8 bits or fewer will do.
            if (std::strcmp(f.module, "png") == 0) {
                EXPECT_EQ(d.bitCount, p.pngBits) << what;
            }
        }
    }
}

// A picture keeps the depth it is stored at where the engine's rows have
// it: one bit, a small colour table in four, grey in eight with a grey
// table (16-bit grey rounded to eight), colour in 24; odd widths leave the
// rows' padding zero.
TEST_F(RasterReaders, PicturesKeepTheirStoredDepth)
{
    // Expectations for PNG and TIFF stand side by side, because the same picture can be stored at
    // different depths: twelve colours take 4 bits in the PNG and 8 in the TIFF.
    struct Case {
        const char *name;
        QImage image;
        int bitCount; // a TIFF palette has 2^bits entries: 256 for twelve colours
        int colours;
        int tiffBitCount;
        int tiffColours;
    };
    // 37 pixels of one bit fill 5 bytes of an 8-byte row, which leaves 3 bytes of padding to
    // check.
    QImage mono(37, 5, QImage::Format_Mono);
    mono.setColorTable({qRgb(10, 20, 30), qRgb(250, 240, 230)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x)
            mono.setPixel(x, y, uint((x + y) % 3 == 0));
    QImage grey8(37, 5, QImage::Format_Grayscale8), grey16(35, 3, QImage::Format_Grayscale16);
    // The cast wraps on purpose-built values: x = 36, y = 4 gives 304, stored as 48. Neighbouring
    // pixels still differ by 7, so a shifted row is noticed.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x)
            grey8.scanLine(y)[x] = uchar(x * 7 + y * 13);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 35; ++x) {
            // The largest value, at x = 34 and y = 2, is 65436, so nothing wraps and the greys
            // span almost the whole 16-bit range. The bytes are copied in the machine's own order,
            // as Qt keeps this format in memory.
            const uint16_t v = uint16_t(x * 1871 + y * 911);
            std::memcpy(grey16.scanLine(y) + 2 * x, &v, 2);
        }
    const Case cases[] = {
        {"mono", mono, 1, 2, 1, 2},
        {"grey", grey8, 8, 256, 8, 256},
        {"grey16", grey16, 8, 256, 8, 256},
        {"twelve", Indexed(33, 4, 12), 4, 12, 8, 256},
        {"colour", Colourful(31, 3), 24, 0, 24, 0},
    };
    for (const char *module : {"png", "tiff"}) {
        ConverterModule m(module);
        const Format &f = std::strcmp(module, "png") == 0 ? kFormats[0] : kFormats[2];
        const bool tiff = std::strcmp(module, "tiff") == 0;
        for (const Case &c : cases) {
            const int bitCount = tiff ? c.tiffBitCount : c.bitCount,
                      colours = tiff ? c.tiffColours : c.colours;
            const std::string what = std::string(module) + " " + c.name;
            const QString name = QString("depth-%1.%2").arg(c.name, f.ext);
            ASSERT_TRUE(c.image.save(Path(name), f.qt)) << what;
            HGLOBAL header = 0, bits = 0;
            const int limit = QImageReader::allocationLimit();
            ASSERT_EQ(m.Read(Local(name), &header, &bits), 1) << what << ": " << m.LastError();
            // Qt's limit holds for the process: the read leaves it as it was.
            EXPECT_EQ(QImageReader::allocationLimit(), limit) << what;
            // The padding of every row is zero.
            const int64_t rowBytes = (int64_t(c.image.width()) * bitCount + 31) / 32 * 4;
            // Bytes of a row that hold pixels; the row itself is rounded up to a multiple of 4.
            // For 33 pixels of 4 bits that is 17 of 20 bytes, for 31 pixels of 24 bits 93 of 96.
            // Only whole padding bytes are checked, not spare bits in the last byte used.
            const int64_t used = (int64_t(c.image.width()) * bitCount + 7) / 8;
            // The raw rows have to be looked at before DecodeAndFree, which frees the block and
            // returns only the picture.
            const auto *rows = static_cast<const uint8_t *>(GlobalLock(bits));
            ASSERT_EQ(GlobalSize(bits), size_t(rowBytes * c.image.height())) << what;
            for (int y = 0; y < c.image.height(); ++y)
                for (int64_t i = used; i < rowBytes; ++i)
                    EXPECT_EQ(rows[y * rowBytes + i], 0) << what << " row " << y;
            GlobalUnlock(bits);
            const DecodedBlocks d = DecodeAndFree(header, bits);
            EXPECT_EQ(d.bitCount, bitCount) << what;
            EXPECT_EQ(d.colours, colours) << what;
            const QImage qt(Path(name), f.qt);
            ASSERT_EQ(d.image.size(), qt.size()) << what;
            for (int y = 0; y < qt.height(); ++y)
                for (int x = 0; x < qt.width(); ++x) {
                    // The sum of 3 lets a grey be one level off, since that moves all three
                    // channels by 1. This leaves room for 16-bit grey being rounded to 8 bits in
                    // two different ways; two levels off would sum to 6 and fail.
                    const QRgb a = d.image.pixel(x, y), b = qt.pixel(x, y);
                    ASSERT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                  std::abs(qBlue(a) - qBlue(b)),
                              3)
                        << what << " at " << x << "," << y;
                }
        }
    }
}

// A fully transparent black pixel must come out white and an opaque one unchanged: 0xC80A14 is
// (200, 10, 20). The rest checks that a null slot is accepted and that no block is made for it.
TEST_F(RasterReaders, OnlyOneSlotOrNoneAndTransparentPixelsOnWhite)
{
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));
    img.setPixel(1, 1, qRgba(200, 10, 20, 255));
    ASSERT_TRUE(img.save(Path("alpha.png"), "png"));
    ConverterModule m("png");
    HGLOBAL header = 0, bits = 0;
    ASSERT_EQ(m.Read(Local("alpha.png"), &header, &bits), 1);
    const DecodedBlocks d = DecodeAndFree(header, bits);
    EXPECT_EQ(d.image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d.image.pixel(1, 1) & 0xFFFFFF, 0xC80A14u);

    const size_t blocks = GlobalBlockCount();
    // The old handle was freed by DecodeAndFree, so it is cleared before the slot is used again.
    header = 0;
    ASSERT_EQ(m.Read(Local("alpha.png"), &header, nullptr), 1);
    // 40 bytes are the bitmap info header alone: this picture is expected without a colour table
    // behind it.
    EXPECT_EQ(GlobalSize(header), 40u);
    GlobalFree(header);
    EXPECT_EQ(m.Read(Local("alpha.png"), nullptr, nullptr), 1) << "a check of the file alone";
    EXPECT_EQ(GlobalBlockCount(), blocks);
}

// Checks the placement twice, against numbers worked out by hand and against gdalinfo, which
// therefore has to be runnable where the test runs.
TEST_F(RasterReaders, WorldFilesPlaceTheImageAsGdalDoes)
{
    for (const Format &f : kFormats) {
        const std::string what = f.module;
        const QString name = QString("placed.%1").arg(f.ext);
        ASSERT_TRUE(Save(Colourful(20, 10), Path(name), f)) << what;
        QFile world(Path(QString("placed.%1").arg(f.world)));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        // The six lines are the pixel width, two rotation terms, the pixel height (negative, as
        // rows run downwards) and the centre of the first pixel. Half a pixel outwards gives the
        // corner: 1000.25 - 1.25 = 999 and 2000.75 + 0.75 = 2001.5. The 20 x 10 picture then ends
        // at 999 + 20 * 2.5 = 1049 and 2001.5 - 10 * 1.5 = 1986.5.
        world.write("2.5\n0\n0\n-1.5\n1000.25\n2000.75\n");
        world.close();
        ConverterModule m(f.module);
        RasterBodyParams p = FreshParams();
        ASSERT_EQ(m.Read(Local(name), nullptr, nullptr, &p), 1) << what;
        EXPECT_DOUBLE_EQ(p.d[0], 2.5) << what;
        // The pixel height is reported as a positive size although the world file states it as
        // negative.
        EXPECT_DOUBLE_EQ(p.d[1], 1.5) << what;
        EXPECT_DOUBLE_EQ(p.d[6], 999.0) << what << ": the corner, not the first pixel's centre";
        EXPECT_DOUBLE_EQ(p.d[7], 2001.5) << what;
        EXPECT_DOUBLE_EQ(p.d[3], 1049.0) << what;
        EXPECT_DOUBLE_EQ(p.d[4], 1986.5) << what;
        const GdalInfo g = RunGdalInfo(Path(name));
        ASSERT_TRUE(g.ok && g.hasCorners) << what << ": gdalinfo";
        EXPECT_DOUBLE_EQ(p.d[6], g.upperLeft[0]) << what;
        EXPECT_DOUBLE_EQ(p.d[7], g.upperLeft[1]) << what;
        EXPECT_DOUBLE_EQ(p.d[3], g.lowerRight[0]) << what;
        EXPECT_DOUBLE_EQ(p.d[4], g.lowerRight[1]) << what;
    }
}

// A world file that can't be used must not spoil the image: the read still succeeds and the record
// keeps the values from FreshParams.
TEST_F(RasterReaders, WorldFileVariantsAndRotatedOnes)
{
    struct Case {
        const char *file;
        const char *text;
        bool placed;
    };
    // The first two rows check the general extension and an upper-case one. The last two have text
    // in place of a number and a pixel width of zero. For the good ones, the centre (10.5, 20.5)
    // with pixels of size 1 puts the corner at (10, 21).
    const Case cases[] = {
        {"a.wld", "1\n0\n0\n-1\n10.5\n20.5\n", true},      {"a.PGW", "1\n0\n0\n-1\n10.5\n20.5\n", true},
        {"a.pgw", "1\n0.2\n0.1\n-1\n10.5\n20.5\n", false}, // rotated
        {"a.pgw", "1\n0\n0\n-1\n10.5\n", false},           // five numbers
        {"a.pgw", "1\n0\n0\nabc\n10.5\n20.5\n", false},    {"a.pgw", "0\n0\n0\n-1\n10.5\n20.5\n", false},
    };
    ASSERT_TRUE(Colourful(4, 4).save(Path("a.png"), "png"));
    ConverterModule m("png");
    for (const Case &k : cases) {
        QFile world(Path(k.file));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        world.write(k.text);
        world.close();
        RasterBodyParams p = FreshParams();
        ASSERT_EQ(m.Read(Local("a.png"), nullptr, nullptr, &p), 1) << k.file;
        if (k.placed) {
            EXPECT_DOUBLE_EQ(p.d[6], 10.0) << k.file;
            EXPECT_DOUBLE_EQ(p.d[7], 21.0) << k.file;
        } else {
            EXPECT_EQ(p.d[6], std::numeric_limits<double>::max()) << k.file << " " << k.text;
            EXPECT_EQ(p.d[0], 0.0) << k.file;
        }
        // The image stays while the world files change, so each one is removed again. Otherwise a
        // good file from an earlier row could place the image in a row that expects no placement.
        QFile::remove(Path(k.file));
    }
}

// The resolution is checked in both places it is reported: in dots per inch in the record, and in
// pixels per metre in the bitmap header.
TEST_F(RasterReaders, DotsPerInchComeFromTheImage)
{
    QImage img = Colourful(5, 5);
    img.setDotsPerMeterX(11811); // 300 dpi
    img.setDotsPerMeterY(5906);  // 150 dpi
    struct Case {
        const Format &f;
        double x, y; // 0: none stated
    };
    // GIF is the one format here for which no resolution is expected: the record then keeps its
    // maximum value and the header holds 0.
    const Case cases[] = {
        {kFormats[0], 300, 150}, {kFormats[1], 300, 150}, {kFormats[2], 300, 150},
        {kFormats[3], 0, 0},     {kFormats[4], 300, 150},
    };
    for (const Case &k : cases) {
        const QString name = QString("dpi.%1").arg(k.f.ext);
        ASSERT_TRUE(Save(img, Path(name), k.f));
        ConverterModule m(k.f.module);
        RasterBodyParams p = FreshParams();
        HGLOBAL header = 0, bits = 0;
        ASSERT_EQ(m.Read(Local(name), &header, &bits, &p), 1) << k.f.module;
        const DecodedBlocks d = DecodeAndFree(header, bits);
        if (k.x == 0) {
            EXPECT_EQ(p.d[9], std::numeric_limits<double>::max()) << k.f.module;
            EXPECT_EQ(d.xPelsPerMeter, 0) << k.f.module;
        } else {
            // 11811 per metre is 299.9994 per inch and 5906 is 150.01, so exact equality can't be
            // asked for. The tolerance of 20 per metre below is the same half dot per inch in the
            // other unit.
            EXPECT_NEAR(p.d[9], k.x, 0.5) << k.f.module;
            EXPECT_NEAR(p.d[10], k.y, 0.5) << k.f.module;
            EXPECT_NEAR(d.xPelsPerMeter, k.x / 0.0254, 20) << k.f.module;
        }
    }
}

// The file of a small image of the format, its bytes changed by patch.
QByteArray Patched(const QByteArray &bytes, const std::function<void(QByteArray &)> &patch)
{
    // Writing to the copy detaches it from the shared data, so the caller's bytes stay as they
    // were and can be used for other cases.
    QByteArray b = bytes;
    patch(b);
    return b;
}

// High byte first, as JPEG stores its numbers. It overwrites two bytes that must already be there.
void PutBE16(QByteArray &b, qsizetype at, uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
// Low byte first, as in BMP and little-endian TIFF: 100000 is 0x000186A0 and becomes A0 86 01 00.
// The four bytes must already exist.
void PutLE32(QByteArray &b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// A PNG's pHYs chunk of x and y pixels per metre, with its CRC.
QByteArray PhysChunk(uint32_t x, uint32_t y)
{
    // The length is given because the literal begins with zero bytes, where a plain C string would
    // end. The first four bytes state 9 bytes of data: two 4-byte numbers and the unit.
    QByteArray c("\0\0\0\x09pHYs", 8);
    for (uint32_t v : {x, y})
        for (int i = 3; i >= 0; --i)
            c.append(char(v >> (8 * i)));
    c.append(char(1)); // per metre
    // A PNG chunk's CRC covers the type and the data but not the length field, hence the start at
    // byte 4: 13 of the 17 bytes so far. With the CRC the chunk has 21 bytes.
    const uint32_t crc = Crc32(c.constData() + 4, size_t(c.size() - 4));
    for (int i = 3; i >= 0; --i)
        c.append(char(crc >> (8 * i)));
    return c;
}

// A resolution beyond what the bitmap header's 32-bit field holds is no
// resolution: the picture loads as one that states none.
TEST_F(RasterReaders, ResolutionsBeyondTheHeaderFieldAreIgnored)
{
    QByteArray plain;
    {
        QBuffer out(&plain);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && Colourful(3, 2).save(&out, "png"));
    }
    // The type name stands 4 bytes into the chunk, behind the length, so the cut starts at own -
    // 4. Taking out Qt's chunk leaves the inserted one as the only resolution in the file.
    if (const qsizetype own = plain.indexOf("pHYs"); own > 0) // Qt's own: 21 bytes
        plain.remove(own - 4, 21);
    // 2147483647 is the largest value of a signed 32-bit field, and one more is already too much.
    // If one axis is too large, both are dropped, as the rows with 100 on the other axis show.
    struct Case {
        uint32_t x, y;
        bool kept;
    } const cases[] = {
        {2147483647u, 2147483647u, true},  {2147483648u, 100u, false}, {100u, 4294967295u, false},
        {4294967295u, 4294967295u, false}, {11811u, 5906u, true},
    };
    ConverterModule m("png");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        QByteArray file = plain;
        // IHDR takes 25 bytes: length 4, type 4, data 13 and CRC 4. The chunk has to come before
        // the pixel data, and here it follows IHDR directly.
        file.insert(8 + 25, PhysChunk(c.x, c.y)); // after the signature and IHDR
        QFile out(Path("phys.png"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        RasterBodyParams p = FreshParams();
        HGLOBAL header = 0, bits = 0;
        ASSERT_EQ(m.Read(Local("phys.png"), &header, &bits, &p), 1) << m.LastError();
        const DecodedBlocks d = DecodeAndFree(header, bits);
        EXPECT_EQ(d.image.size(), QSize(3, 2));
        if (c.kept) {
            // The allowed error grows with the value, about 0.012 for 11811 per metre, because a
            // fixed one would be too strict for the figures near two thousand million.
            EXPECT_NEAR(p.d[9], c.x * 0.0254, 1e-6 * c.x);
            EXPECT_NEAR(d.xPelsPerMeter, double(c.x), 1);
            EXPECT_NEAR(d.yPelsPerMeter, double(c.y), 1);
        } else {
            EXPECT_EQ(p.d[9], std::numeric_limits<double>::max());
            EXPECT_EQ(d.xPelsPerMeter, 0);
            EXPECT_EQ(d.yPelsPerMeter, 0);
        }
    }
}

// The header of a valid file rewritten to claim 100000 x 100000 pixels (or
// the largest its 16-bit fields hold).
QByteArray HugeHeader(const QByteArray &file, const std::string &format)
{
    return Patched(file, [&](QByteArray &b) {
        if (format == "png") {
            // Width and height are the first two numbers of IHDR, at bytes 16 and 20, high byte
            // first.
            for (int at : {16, 20})
                for (int i = 0; i < 4; ++i)
                    b[at + i] = char(100000u >> (8 * (3 - i)));
            // The CRC over type and data (17 bytes from byte 12) is made anew. With the old one, a
            // reader could refuse the file as damaged and the size would go untested.
            const uint32_t crc = Crc32(b.constData() + 12, 17);
            for (int i = 0; i < 4; ++i)
                b[29 + i] = char(crc >> (8 * (3 - i)));
        } else if (format == "jpg") {
            // The marker of a baseline frame. Behind its 2 bytes come a 2-byte length and a 1-byte
            // precision, so height and width stand at 5 and 7.
            const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2));
            PutBE16(b, sof + 5, 65535);
            PutBE16(b, sof + 7, 65535);
        } else if (format == "gif") {
            b[6] = b[7] = b[8] = b[9] = char(0xFF);
            const qsizetype image = b.indexOf(char(0x2C), 13);
            for (int i = 5; i <= 8; ++i)
                b[image + i] = char(0xFF);
        } else if (format == "dib") {
            PutLE32(b, 18, 100000);
            PutLE32(b, 22, 100000);
        } else if (format == "tiff") {
            // Qt writes little-endian TIFF: tags 256 and 257 in the first IFD.
            uint32_t ifd = 0;
            std::memcpy(&ifd, b.constData() + 4, 4);
            uint16_t count = 0;
            std::memcpy(&count, b.constData() + ifd, 2);
            for (int k = 0; k < count; ++k) {
                // The directory starts with a 2-byte count, followed by entries of 12 bytes: tag
                // 2, type 2, count 4, value 4.
                const qsizetype e = ifd + 2 + 12 * k;
                uint16_t tag = 0, type = 0;
                std::memcpy(&tag, b.constData() + e, 2);
                std::memcpy(&type, b.constData() + e + 2, 2);
                if (tag == 256 || tag == 257) {
                    // The type is set to a 4-byte number as well as the value, since a 2-byte one
                    // could not hold 100000.
                    b[e + 2] = 4; // LONG
                    b[e + 3] = 0;
                    PutLE32(b, e + 8, 100000);
                }
            }
        }
    });
}

// For each format, six bad files, a folder, a missing file with an accented name, an empty path
// and a null path must all give 0. For the six files it is also checked that handles, block count
// and georeference stay untouched.
TEST_F(RasterReaders, BadFilesAreRefusedWithAReasonAndNothingAllocated)
{
    QByteArray random(1000, 0);
    // The fixed seed gives the same thousand bytes in each run, so a failure can be repeated.
    QRandomGenerator gen(7);
    for (char &c : random)
        c = char(gen.bounded(256));
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.png"));
    for (const Format &f : kFormats) {
        const std::string module = f.module;
        ASSERT_TRUE(Save(Colourful(64, 48), Path(QString("good.%1").arg(f.ext)), f));
        QFile good(Path(QString("good.%1").arg(f.ext)));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        good.close();
        // Another format's file under this format's extension.
        const Format &other = module == "png" ? kFormats[4] : kFormats[0];
        ASSERT_TRUE(Save(Colourful(8, 8), Path(QString("renamed.%1").arg(f.ext)), other));

        struct Case {
            const char *what;
            // Null and empty differ here: QByteArray() is null and nothing is written, while
            // QByteArray("") is empty but not null and makes a file of zero bytes.
            QByteArray content; // written unless null
            const char *reason; // a word of the message
        };
        // "missing" has no file at all, and the file for "renamed" was already saved above under
        // the same naming rule, so both have null content. A reason equal to the extension means
        // that no particular word is expected.
        const Case cases[] = {
            {"missing", QByteArray(), "does not exist"},
            {"empty", QByteArray(""), "empty"},
            {"random", random, f.ext},
            {"truncated", bytes.left(bytes.size() * 6 / 10), f.ext},
            {"huge", HugeHeader(bytes, module), "pixels"},
            {"renamed", QByteArray(), f.ext},
        };
        ConverterModule m(f.module);
        for (const Case &k : cases) {
            const QString name = QString("%1.%2").arg(k.what, f.ext);
            if (!k.content.isNull()) {
                QFile out(Path(name));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(k.content);
            }
            const size_t blocks = GlobalBlockCount();
            HGLOBAL header = 0, bits = 0;
            RasterBodyParams p = FreshParams();
            EXPECT_EQ(m.Read(Local(name), &header, &bits, &p), 0) << module << " " << k.what;
            EXPECT_EQ(header, 0u);
            EXPECT_EQ(bits, 0u);
            GlobalFree(header); // after a wrong success, not to hide the failure under leaks
            GlobalFree(bits);
            header = bits = 0;
            EXPECT_EQ(GlobalBlockCount(), blocks) << module << " " << k.what;
            // A refused file must leave the record as the caller prepared it.
            EXPECT_EQ(p.d[6], std::numeric_limits<double>::max());
            const std::string reason = m.LastError();
            // Where the reason is the extension, the search is for an empty string, which is found
            // in any message; for those cases the check below, that there is a message, is what
            // counts.
            EXPECT_NE(reason.find(std::string(k.reason) == f.ext ? "" : k.reason), std::string::npos)
                << module << " " << k.what << ": " << reason;
            EXPECT_FALSE(reason.empty()) << module << " " << k.what;
        }
        HGLOBAL header = 0, bits = 0;
        EXPECT_EQ(m.Read(Local("folder.png"), &header, &bits), 0);
        EXPECT_NE(m.LastError().find("folder"), std::string::npos) << m.LastError();
        // The name is told in Windows-1252, as the message box reads it.
        const QString accented = QString::fromUtf8("P\u00e9tanque.%1").arg(f.ext);
        EXPECT_EQ(m.Read(Local(accented), &header, &bits), 0);
        // The whole message is compared, not a part, so both the wording and the encoding of the
        // path are fixed by this line.
        EXPECT_EQ(m.LastError(), "The image file \"" + ToWindows1252(Path(accented)) + "\" does not exist");
        EXPECT_EQ(m.Read("", &header, &bits), 0);
        // The entry is called directly because Read takes a std::string, which can't be made from
        // a null pointer.
        auto body = m.Entry<RasterBodyFn>("GormRasterBody");
        EXPECT_EQ(body(nullptr, &header, &bits, nullptr), 0);
        EXPECT_EQ(header, 0u);
    }
}

// A small TIFF written byte by byte: one strip (uncompressed unless told), the bit depth
// given once for every sample (as the format allows), little- or
// big-endian. The pixel bytes count up from 1.
struct TiffSpec {
    uint32_t width, height, samples, bits;
    bool bigEndian = false;
    // Changes only what the header says: HandMadeTiff still puts the directory at byte 8, so any
    // other value points away from it.
    uint32_t ifdOffset = 8; // where the header says the directory is
    uint16_t compression = 1;
};
QByteArray HandMadeTiff(const TiffSpec &t)
{
    QByteArray b;
    // Appends the low bytes of v in the file's byte order: 42 in two bytes is 2A 00 in a
    // little-endian file and 00 2A in a big-endian one.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char(v >> (8 * (t.bigEndian ? bytes - 1 - i : i))));
    };
    b.append(t.bigEndian ? "MM" : "II");
    put(42, 2);
    put(t.ifdOffset, 4);
    // Must equal the number of entry calls below, because the offset of the pixels is worked out
    // from it: 8 + 2 + 12 * 9 + 4 = 122. The calls go by rising tag number, as TIFF demands.
    const int entries = 9;
    const uint32_t data = 8 + 2 + 12 * entries + 4;
    // Formed in 64 bits: 100000 x 100000 grey pixels are 10,000,000,000 bytes. The file itself
    // gets 4096 pixel bytes at most, so a huge stated size still makes a small file.
    const uint64_t rowBytes = (uint64_t(t.width) * t.samples * t.bits + 7) / 8;
    const auto dataBytes = uint32_t(std::min<uint64_t>(rowBytes * t.height, 4096));
    put(entries, 2);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        // A 2-byte value fills the first half of the 4-byte field in either byte order, with zeros
        // after it. Written as one 4-byte number, it would land in the wrong half of a big-endian
        // file.
        if (type == 3) {
            put(value, 2);
            put(0, 2);
        } else {
            put(value, 4);
        }
    };
    entry(256, 4, t.width);
    entry(257, 4, t.height);
    entry(258, 3, t.bits);
    entry(259, 3, t.compression);
    // Three or more samples are declared as red-green-blue, fewer as grey with 0 for black.
    entry(262, 3, t.samples >= 3 ? 2 : 1);
    entry(273, 4, data);
    entry(277, 3, t.samples);
    entry(278, 4, t.height);
    entry(279, 4, dataBytes);
    // No further directory follows.
    put(0, 4);
    for (uint32_t i = 0; i < dataBytes; ++i)
        b.append(char(1 + i));
    return b;
}

// A BMP header stating the largest width, height and bit depth: the size
// its rows would take is beyond 64 bits, and the file is refused as cut
// short rather than overflowing that product.
TEST_F(RasterReaders, ABmpOfTheLargestStatedSizeIsRefused)
{
    // 54 bytes of headers and 10 bytes for pixels, all zero until set below.
    QByteArray bmp(64, '\0');
    const auto put32 = [&bmp](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 64);
    put32(10, 54);         // pixels' offset
    put32(14, 40);         // header size
    put32(18, 0x7fffffff); // width
    put32(22, 0x80000000); // height: top-down, the largest
    bmp[26] = 1;           // planes
    bmp[28] = char(0xff);  // bits per pixel, low and high byte
    bmp[29] = char(0xff);
    // Writes the buffer as it stands at the call, so it can be changed between two files. The file
    // is closed when the lambda returns, before the check opens it.
    const auto written = [this, &bmp](const QString &name) {
        QFile out(Path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bmp) == bmp.size());
        return Path(name).toStdString();
    };
    // The stated size is about 2^31 x 2^31 pixels of nearly 2^16 bits, some 2^78 bits or 2^75
    // bytes.
    EXPECT_FALSE(BmpIsComplete(written("largest.bmp")));
    // The counterpart, from the same buffer: one pixel of 24 bits needs a row of 4 bytes, and 54 +
    // 4 fits in 64. It shows that the refusal above comes from the size and not from the rest of
    // the header.
    put32(18, 1);
    put32(22, 1);
    bmp[28] = 24;
    bmp[29] = 0;
    EXPECT_TRUE(BmpIsComplete(written("one-pixel.bmp")));
}

// Hand-made TIFFs with one unusual header value each, next to three plain ones that must read. A
// refusal has to name both the cause and the file, and leave no block behind.
TEST_F(RasterReaders, HeadersTheReadersCannotTakeAreRefusedBeforeDecoding)
{
    struct Case {
        const char *what;
        TiffSpec tiff;
        const char *reason; // empty: read
    };
    const Case cases[] = {
        // 28,778 samples of 8 bits in an LZW strip: the TIFF library took
        // 2.4 GB for its strip buffer for half a minute before it gave up.
        {"samples", {300, 280, 28778, 8, false, 8, 5}, "28778 samples per pixel; 1 to 4 can be read"},
        {"five samples", {2, 2, 5, 8}, "5 samples per pixel"},
        {"no samples", {2, 2, 0, 8}, "0 samples per pixel"},
        {"12 bits", {2, 2, 1, 12}, "12 bits per sample"},
        {"64 bits", {2, 2, 3, 64}, "64 bits per sample"},
        {"no width", {0, 2, 1, 8}, "no width or height"},
        {"too large", {100000, 100000, 1, 8}, "100000 x 100000 pixels"},
        {"big-endian samples", {2, 2, 60000, 8, true}, "60000 samples per pixel"},
        {"directory outside", {2, 2, 1, 8, false, 100000}, "first directory lies outside the file"},
        {"grey", {3, 2, 1, 8}, ""},
        {"red-green-blue", {2, 2, 3, 8}, ""},
        {"big-endian red-green-blue", {2, 1, 3, 8, true}, ""},
    };
    ConverterModule m("tiff");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Spaces become hyphens and each case has its own name, which the message of a refusal is
        // searched for below.
        const QString name = QString("hand-%1.tif").arg(QString(c.what).replace(' ', '-'));
        {
            QFile out(Path(name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(HandMadeTiff(c.tiff));
        }
        const size_t blocks = GlobalBlockCount();
        HGLOBAL header = 0, bits = 0;
        const int read = m.Read(Local(name), &header, &bits);
        if (!*c.reason) {
            ASSERT_EQ(read, 1) << m.LastError();
            const DecodedBlocks d = DecodeAndFree(header, bits);
            ASSERT_EQ(d.image.size(), QSize(int(c.tiff.width), int(c.tiff.height)));
            const QImage qt(Path(name), "tiff");
            ExpectSamePixels(d.image, qt, c.what);
            // The pixel bytes count from 1, so the first red-green-blue pixel is (1, 2, 3) with
            // green 2, and the first grey one is 1. This holds without relying on Qt's reading,
            // and in either byte order, as 8-bit samples have none.
            EXPECT_EQ(qGreen(d.image.pixel(0, 0)), c.tiff.samples == 3 ? 2 : 1); // bytes 1, 2, 3
            continue;
        }
        EXPECT_EQ(read, 0);
        EXPECT_EQ(header, 0u);
        EXPECT_EQ(bits, 0u);
        EXPECT_EQ(GlobalBlockCount(), blocks);
        EXPECT_NE(m.LastError().find(c.reason), std::string::npos) << m.LastError();
        EXPECT_NE(m.LastError().find(name.toStdString()), std::string::npos) << m.LastError();
    }
    // A PNG whose sides each take 32 bits: their product is no number the
    // check may form.
    ConverterModule png("png");
    ASSERT_TRUE(Save(Colourful(4, 4), Path("wide.png"), kFormats[0]));
    QFile wide(Path("wide.png"));
    ASSERT_TRUE(wide.open(QIODevice::ReadWrite));
    QByteArray bytes = wide.readAll();
    // All eight bytes become 0xFE, which makes each side 4278124286 whatever the byte order. The
    // product, about 1.83e19, is beyond a signed 64-bit number, whose largest is about 9.22e18.
    for (int at : {16, 20})
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(0xFE);
    const uint32_t crc = Crc32(bytes.constData() + 12, 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (8 * (3 - i)));
    // readAll left the position at the end; without going back, the changed bytes would be added
    // behind the old file instead of replacing it.
    wide.seek(0);
    wide.write(bytes);
    wide.close();
    HGLOBAL header = 0, bits = 0;
    EXPECT_EQ(png.Read(Local("wide.png"), &header, &bits), 0);
    EXPECT_NE(png.LastError().find("4278124286 x 4278124286 pixels"), std::string::npos) << png.LastError();

    // A TIFF that GDAL wrote, where it is at hand, still reads.
    if (const std::string outside = OutsideData("exchange-cases/raster/byte_nogeoref.tif");
        !outside.empty()) {
        EXPECT_EQ(m.Read(outside, &header, &bits), 1) << m.LastError();
        DecodeAndFree(header, bits);
    }
}

} // namespace
