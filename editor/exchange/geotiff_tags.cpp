/*
 * Works out where a TIFF image lies from its own tags and gives the answer as the numbers of a
 * world file. One pass leads from the byte order and version through the first directory to the
 * key directory and the placement tags. The byte order has to be set before any number is read,
 * since they all go through it. A file that is no TIFF or carries no placement gives an empty
 * result, a damaged directory or tag a reason in words.
 */
#include "editor/exchange/geotiff_tags.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint16_t kTagPixelScale = 33550;
constexpr uint16_t kTagTiePoints = 33922;
constexpr uint16_t kTagTransformation = 34264;
constexpr uint16_t kTagKeyDirectory = 34735;
constexpr uint16_t kTiffTypeShort = 3;
constexpr uint16_t kTiffTypeDouble = 12;
// Bounds of what is read: entries of a directory, keys of the key
// directory and values of one tag.
constexpr uint64_t kGeoTiffMostEntries = 65535;
constexpr uint64_t kGeoTiffMostKeys = 4096;
constexpr uint64_t kGeoTiffMostValues = 1u << 20;
constexpr uint16_t kKeyRasterType = 1025;
constexpr uint16_t kKeyGeographicType = 2048;
constexpr uint16_t kKeyProjectedType = 3072;
constexpr uint16_t kRasterPixelIsPoint = 2;

struct TGeoTiffEntry {
    uint16_t type = 0;
    uint64_t count = 0;
    std::string field; // the value field as stored: the values or their offset
};

// The file's bytes, every read checked against its size.
class TGeoTiffFile {
public:
    explicit TGeoTiffFile(const std::string &name) : file_(QString::fromStdString(name)) {}

    bool Open()
    {
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        size_ = uint64_t(std::max<qint64>(file_.size(), 0));
        return true;
    }

    // The test subtracts instead of adding, so that a huge offset or length cannot wrap: in a file
    // of 100 bytes, 20 bytes at 90 exceed the 10 that are left and the read fails. Reading nothing
    // succeeds with an empty string.
    bool Bytes(uint64_t at, uint64_t n, std::string &out)
    {
        if (at > size_ || n > size_ - at || !file_.seek(qint64(at)))
            return false;
        out.assign(size_t(n), '\0');
        return n == 0 || file_.read(out.data(), qint64(n)) == qint64(n);
    }

    // Builds the number from its most significant byte down, so the computer's own byte order
    // plays no part. The little-endian bytes 2A 00 are taken from the back and give 42. At most 8
    // bytes fit the result.
    uint64_t Unsigned(const char *p, int bytes) const
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto b = uint8_t(p[little_ ? bytes - 1 - i : i]);
            v = v << 8 | b;
        }
        return v;
    }

    double Double(const char *p) const
    {
        const uint64_t bits = Unsigned(p, 8);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    void SetLittle(bool little) { little_ = little; }

private:
    QFile file_;
    uint64_t size_ = 0;
    bool little_ = true;
};

// The values of an entry of the type wanted; nullopt when the entry is of
// another type or its values lie outside the file.
std::optional<std::string> EntryValues(TGeoTiffFile &file, const TGeoTiffEntry &e, uint16_t type,
                                       uint64_t wanted, bool bigTiff)
{
    const uint64_t unit = type == kTiffTypeDouble ? 8 : 2;
    // The cap on the count also keeps count times unit small, at most 8 MiB, so it cannot overflow
    // below.
    if (e.type != type || e.count == 0 || e.count > kGeoTiffMostValues)
        return std::nullopt;
    const uint64_t n = std::min(e.count, wanted) * unit;
    const uint64_t inlineSize = bigTiff ? 8 : 4;
    // Values that fit the field stand in it, longer ones at the offset it holds. The full count
    // decides, not the part wanted: in a classic TIFF two shorts (4 bytes) are inline and three (6
    // bytes) are not.
    if (e.count * unit <= inlineSize)
        return e.field.substr(0, size_t(n));
    std::string out;
    if (!file.Bytes(file.Unsigned(e.field.data(), int(inlineSize)), n, out))
        return std::nullopt;
    return out;
}

std::vector<double> Doubles(const TGeoTiffFile &file, const std::string &bytes)
{
    std::vector<double> v;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
        v.push_back(file.Double(bytes.data() + i));
    return v;
}

TGeoTiffTags Unusable(const std::string &why)
{
    TGeoTiffTags t;
    t.Found = TGeoTiffTags::Kind::Unusable;
    t.Why = why;
    return t;
}

} // namespace

TGeoTiffTags ReadGeoTiffTags(const std::string &name)
{
    TGeoTiffFile file(name);
    std::string head;
    if (!file.Open() || !file.Bytes(0, 8, head))
        return {};
    if (head.compare(0, 2, "II") == 0)
        file.SetLittle(true);
    else if (head.compare(0, 2, "MM") == 0)
        file.SetLittle(false);
    else
        return {};
    const uint64_t version = file.Unsigned(head.data() + 2, 2);
    const bool bigTiff = version == 43;
    if (version != 42 && !bigTiff)
        return {};
    uint64_t directory = 0;
    if (bigTiff) {
        std::string more;
        if (!file.Bytes(8, 8, more) || file.Unsigned(head.data() + 4, 2) != 8)
            return Unusable("its BigTIFF header is damaged");
        directory = file.Unsigned(more.data(), 8);
    } else {
        directory = file.Unsigned(head.data() + 4, 4);
    }
    // An entry is a tag and a type of 2 bytes each, then a count and a field of 4 bytes each, or
    // of 8 in BigTIFF: 2 + 2 + 4 + 4 = 12 and 2 + 2 + 8 + 8 = 20.
    const int countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12, fieldSize = bigTiff ? 8 : 4;
    std::string bytes;
    if (directory == 0 || !file.Bytes(directory, uint64_t(countSize), bytes))
        return Unusable("its first image directory lies outside the file");
    const uint64_t entries = file.Unsigned(bytes.data(), countSize);
    if (entries > kGeoTiffMostEntries ||
        !file.Bytes(directory + uint64_t(countSize), entries * entrySize, bytes))
        return Unusable("its first image directory is damaged");

    std::optional<TGeoTiffEntry> scale, ties, transformation, keys;
    for (uint64_t i = 0; i < entries; ++i) {
        const char *p = bytes.data() + i * entrySize;
        TGeoTiffEntry e;
        e.type = uint16_t(file.Unsigned(p + 2, 2));
        e.count = file.Unsigned(p + 4, bigTiff ? 8 : 4);
        e.field.assign(p + entrySize - fieldSize, size_t(fieldSize));
        switch (file.Unsigned(p, 2)) {
        case kTagPixelScale:
            scale = e;
            break;
        case kTagTiePoints:
            ties = e;
            break;
        case kTagTransformation:
            transformation = e;
            break;
        case kTagKeyDirectory:
            keys = e;
            break;
        default:
            break;
        }
    }
    // Keys alone place nothing, so the key directory is looked into only beside a placement tag,
    // and damage to it matters only then.
    if (!scale && !ties && !transformation)
        return {};

    // The key directory: a header of four numbers (the last the number of
    // keys), then four a key: its id, where its value lies (0: in the key
    // itself), a count and the value.
    bool pixelIsPoint = false;
    int epsg = 0;
    if (keys) {
        const std::optional<std::string> raw =
            EntryValues(file, *keys, kTiffTypeShort, 4 + 4 * kGeoTiffMostKeys, bigTiff);
        if (!raw)
            return Unusable("its GeoTIFF key directory is damaged");
        std::vector<uint16_t> k;
        for (size_t i = 0; i + 2 <= raw->size(); i += 2)
            k.push_back(uint16_t(file.Unsigned(raw->data() + i, 2)));
        // The stated number of keys is cut to those really read: 12 shorts hold the header and (12
        // - 4) / 4 = 2 keys, even when the header says 5.
        const size_t count = k.size() >= 4 ? std::min<size_t>(k[3], (k.size() - 4) / 4) : 0;
        int projected = 0, geographic = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t *key = k.data() + 4 + 4 * i;
            if (key[1] != 0)
                continue;
            if (key[0] == kKeyRasterType)
                pixelIsPoint = key[3] == kRasterPixelIsPoint;
            else if (key[0] == kKeyProjectedType && key[3] > 0 && key[3] < 32767)
                projected = key[3];
            else if (key[0] == kKeyGeographicType && key[3] > 0 && key[3] < 32767)
                geographic = key[3];
        }
        // A projected code wins over a geographic one, whatever their order in the directory.
        epsg = projected ? projected : geographic;
    }

    // As GDAL reads them: the first tie point with the pixel scale, else the
    // transformation; tie points alone are control points.
    double gt[6] = {0, 0, 0, 0, 0, 0};
    std::vector<double> s;
    if (scale) {
        const std::optional<std::string> raw = EntryValues(file, *scale, kTiffTypeDouble, 3, bigTiff);
        if (!raw)
            return Unusable("its pixel scale tag is damaged");
        s = Doubles(file, *raw);
    }
    // A scale of 0 in either direction would flatten the image, so it counts as no scale and the
    // transformation is tried next.
    if (s.size() >= 2 && s[0] != 0 && s[1] != 0 && ties) {
        const std::optional<std::string> raw = EntryValues(file, *ties, kTiffTypeDouble, 6, bigTiff);
        if (!raw || raw->size() < 48)
            return Unusable("its tie point tag is damaged");
        const std::vector<double> t = Doubles(file, *raw);
        // The tie point pairs a pixel position (t[0], t[1]) with a map position (t[3], t[4]), and
        // the image corner is counted back from there. Pixel 2, 3 at 400000, 300000 with a scale
        // of 10 puts the corner at 399980, 300030. Rows run down the map, hence the negative
        // gt[5].
        gt[0] = t[3] - t[0] * s[0];
        gt[1] = s[0];
        gt[3] = t[4] + t[1] * s[1];
        gt[5] = -s[1];
    } else if (transformation) {
        const std::optional<std::string> raw =
            EntryValues(file, *transformation, kTiffTypeDouble, 16, bigTiff);
        if (!raw || transformation->count != 16)
            return Unusable("its model transformation tag is damaged");
        const std::vector<double> m = Doubles(file, *raw);
        // The matrix is stored row by row, four numbers a row: the first row gives x, the second
        // y, and the fourth number of each is the shift.
        gt[0] = m[3];
        gt[1] = m[0];
        gt[2] = m[1];
        gt[3] = m[7];
        gt[4] = m[4];
        gt[5] = m[5];
    } else if (ties) {
        return Unusable("its tags hold control points without a pixel scale, which the import does not take");
    } else {
        return {};
    }
    // The position belongs to a pixel's centre here, so the corner moves half a pixel back: with a
    // scale of 10, from 400000, 300000 to 399995, 300005.
    if (pixelIsPoint) {
        gt[0] -= gt[1] * 0.5 + gt[2] * 0.5;
        gt[3] -= gt[4] * 0.5 + gt[5] * 0.5;
    }
    TGeoTiffTags found;
    found.Found = TGeoTiffTags::Kind::Placed;
    found.Epsg = epsg;
    found.World.A = gt[1];
    found.World.D = gt[4];
    found.World.B = gt[2];
    found.World.E = gt[5];
    // A world file wants the centre of the first pixel, not its corner. In the example above the
    // half pixel is added again, and C and F are 400000 and 300000.
    found.World.C = gt[0] + gt[1] / 2 + gt[2] / 2;
    found.World.F = gt[3] + gt[4] / 2 + gt[5] / 2;
    for (double v :
         {found.World.A, found.World.D, found.World.B, found.World.E, found.World.C, found.World.F})
        if (!std::isfinite(v))
            return Unusable("its placement tags hold numbers that are not finite");
    return found;
}
