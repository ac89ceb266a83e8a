/*
 * Gives the raster tests independent ways to look at results: a checksum over bytes, a decoder for
 * a bitmap passed as a header block and a bits block, and a run of gdalinfo. The decoder turns the
 * blocks into a QImage and frees them, while the gdalinfo run fills a struct from the program's
 * JSON output. The helpers share no state and can be called in whatever order a test needs.
 */
#include "tests/modules/raster/raster_modules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstring>

// Bit-by-bit CRC-32 with the reflected polynomial, as zlib and PNG use it. With n of 0 the loop is
// skipped and the result is 0.
uint32_t Crc32(const char *p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= uint8_t(p[i]);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Takes over both blocks: they are unlocked and freed on every path, so the caller must not use
// them afterwards.
DecodedBlocks DecodeAndFree(HGLOBAL header, HGLOBAL bits)
{
    DecodedBlocks d;
    const auto *h = static_cast<const uint8_t *>(GlobalLock(header));
    const auto *p = static_cast<const uint8_t *>(GlobalLock(bits));
    if (h && p) {
        int32_t width, height, used, xpm, ypm;
        uint16_t count;
        std::memcpy(&width, h + 4, 4);
        std::memcpy(&height, h + 8, 4);
        std::memcpy(&count, h + 14, 2);
        std::memcpy(&xpm, h + 24, 4);
        std::memcpy(&ypm, h + 28, 4);
        std::memcpy(&used, h + 32, 4);
        d.bitCount = count;
        d.colours = used;
        d.xPelsPerMeter = xpm;
        d.yPelsPerMeter = ypm;
        d.image = QImage(width, height, QImage::Format_RGB32);
        // Rows are padded to 4 bytes: 37 pixels of 24 bits are 888 bits, giving 112 bytes.
        const int64_t row = (int64_t(width) * count + 31) / 32 * 4;
        if (GlobalSize(bits) < size_t(row * height) || GlobalSize(header) < size_t(40 + 4 * used)) {
            ADD_FAILURE() << "blocks shorter than their header";
            d.image = QImage();
        } else {
            for (int y = 0; y < height; ++y) {
                const uint8_t *r = p + (height - 1 - y) * row;
                for (int x = 0; x < width; ++x) {
                    QRgb c;
                    if (count == 24) {
                        c = qRgb(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
                    } else {
                        const int perByte = 8 / count;
                        // The leftmost pixel sits in the high bits: with 4 bits a pixel, x = 1
                        // shifts by 0 and takes the low half.
                        const int index =
                            (r[x / perByte] >> (8 - count * (x % perByte + 1))) & ((1 << count) - 1);
                        const uint8_t *q = h + 40 + 4 * index;
                        c = index < used ? qRgb(q[2], q[1], q[0]) : qRgb(0, 0, 0);
                    }
                    d.image.setPixel(x, y, c);
                }
            }
        }
    }
    if (h)
        GlobalUnlock(header);
    if (p)
        GlobalUnlock(bits);
    GlobalFree(header);
    GlobalFree(bits);
    return d;
}

GdalInfo RunGdalInfo(const QString &path)
{
    GdalInfo g;
    QProcess gdal;
    gdal.start("gdalinfo", {"-json", path});
    // A run that fails or times out returns early, with ok as the struct sets it by default.
    if (!gdal.waitForFinished(30000) || gdal.exitCode() != 0)
        return g;
    const QJsonObject o = QJsonDocument::fromJson(gdal.readAllStandardOutput()).object();
    const QJsonArray size = o["size"].toArray();
    g.ok = size.size() == 2;
    g.width = size.at(0).toInt();
    g.height = size.at(1).toInt();
    const QJsonObject corners = o["cornerCoordinates"].toObject();
    if (o.contains("geoTransform") && corners.contains("upperLeft")) {
        g.hasCorners = true;
        g.upperLeft[0] = corners["upperLeft"].toArray().at(0).toDouble();
        g.upperLeft[1] = corners["upperLeft"].toArray().at(1).toDouble();
        g.lowerRight[0] = corners["lowerRight"].toArray().at(0).toDouble();
        g.lowerRight[1] = corners["lowerRight"].toArray().at(1).toDouble();
    }
    g.compression =
        o["metadata"].toObject()["IMAGE_STRUCTURE"].toObject()["COMPRESSION"].toString().toStdString();
    return g;
}
