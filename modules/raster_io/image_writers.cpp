/*
 * Turns a picture, from a platform bitmap or from raw colour rows, into an encoded image through
 * Qt's writers. BitmapPicture and PictureFromRgbRows make the QImage; a null one carries their
 * failure on to the write functions, which answer 0 for it. WritePicture encodes into memory and
 * hands the bytes to SaveImageFile, while WritePng encodes straight to the caller's device.
 * Failure texts share the one message kept by raster_body.
 */
#include "modules/raster_io/image_writers.h"

#include "modules/raster_io/raster_body.h"
#include "platform/file.h"
#include "platform/gdi_objects.h"
#include "platform/large_image.h"
#include "platform/text_codec.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <cstring>
#include <string>

namespace {

int fail(const std::string &text)
{
    SetRasterLastError(text);
    return 0;
}

int written(QImageWriter &writer, const QImage &picture, const std::string &what)
{
    if (!writer.write(picture))
        return fail("The image " + what + " cannot be written: " + writer.errorString().toStdString());
    // A finished encode clears the text of an earlier failure; SaveImageFile sets it again if the
    // save then fails.
    SetRasterLastError("");
    return 1;
}

} // namespace

QImage BitmapPicture(HBITMAP bitmap)
{
    const QImage image = GetBitmapImage(bitmap);
    if (image.isNull())
        SetRasterLastError("The picture to write is not a bitmap");
    return image;
}

int WritePicture(const char *fileName, const QImage &picture, const char *qtFormat, int quality,
                 int compression)
{
    if (!fileName || !*fileName)
        return fail("No image file was named");
    // This text replaces a reason kept earlier, whereas WritePng leaves that reason standing.
    if (picture.isNull())
        return fail("The picture to write is not a bitmap");
    // Encoded whole first: a file that cannot be written leaves the one it
    // was to replace as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!written(writer, picture, "\"" + PathToWindows1252(fileName) + "\""))
        return 0;
    return SaveImageFile(fileName, bytes);
}

int SaveImageFile(const char *fileName, const QByteArray &bytes)
{
    // The view carries its length, so zero bytes within the encoded data do not end it.
    const AtomicSave saved =
        SaveFileAtomically(fileName, std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!saved)
        return fail("The image \"" + PathToWindows1252(fileName) + "\" cannot be written: " + saved.reason);
    return 1;
}

QImage PictureFromRgbRows(int width, int height, int stride, int bitsPerChannel, const uint8_t *rows)
{
    // Widened to 64 bits so that large sides cannot overflow. Rows may be padded: a width of 5
    // needs a stride of at least 15, and 16 passes.
    if (!rows || bitsPerChannel != 8 || width <= 0 || height <= 0 ||
        int64_t(width) * height > kMaxRasterPixels || int64_t(stride) < int64_t(width) * 3) {
        SetRasterLastError("The rows to write do not describe a picture");
        return QImage();
    }
    // Written whole at once: a large block (see large_block.h).
    QImage picture = LargeImage(width, height, QImage::Format_RGB888);
    if (picture.isNull()) {
        SetRasterLastError("Not enough memory for the picture to write");
        return picture;
    }
    // The source starts at the bottom: with height 3, y = 0 takes row 2. Only the pixels are
    // copied, since the two strides may differ.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), rows + int64_t(height - 1 - y) * stride, size_t(width) * 3);
    return picture;
}

int WritePng(QIODevice *device, const char *what, const QImage &picture, int mode, int level)
{
    if (picture.isNull())
        return 0; // the reason is kept already
    if (mode < -1 || mode > 1 || level < -1 || level > 3)
        return fail("Unknown PNG mode or compression level");
    const QImage out = mode == 1 ? picture.convertToFormat(QImage::Format_Indexed8) : picture;
    QImageWriter writer(device, "png");
    // Qt's PNG writer takes the zlib level from the quality: 100 - 91 x level / 9.
    switch (level) {
    case 1:
        writer.setQuality(100); // level 0: stored
        break;
    case 2:
        // Qt divides back in whole numbers: (100 - 89) x 9 / 91 gives 1, where 90 would give 0.
        writer.setQuality(89); // level 1
        break;
    case 3:
        writer.setQuality(0); // level 9
        break;
    default:
        break;
    }
    return written(writer, out, what);
}
