#include "editor/exchange/shp_file.h"

#include "editor/shell/support/bin_reader.h"
#include "editor/shell/support/bin_writer.h"
#include "editor/shell/support/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;
constexpr int64_t kHeaderBytes = 100;
constexpr int64_t kRecordHeaderBytes = 8;
// Content lengths are 32-bit counts of 16-bit words.
constexpr int64_t kLargestContentWords = 0x7fffffff;

uint32_t Swap(uint32_t v) { return __builtin_bswap32(v); }

int32_t BigEndian(int32_t v) { return int32_t(Swap(uint32_t(v))); }

bool IsPointType(int32_t t) { return t == 1 || t == 11 || t == 21; }
bool IsPolyType(int32_t t) { return t == 3 || t == 5 || t == 13 || t == 15 || t == 23 || t == 25; }
bool IsMultiPointType(int32_t t) { return t == 8 || t == 18 || t == 28; }
bool IsZType(int32_t t) { return t == 11 || t == 13 || t == 15 || t == 18; }

// Reads a big-endian 32-bit value.
bool ReadBigEndian(TBinReader &reader, int32_t &value)
{
    int32_t raw = 0;
    if (!reader.ReadInteger(raw))
        return false;
    value = BigEndian(raw);
    return true;
}

} // namespace

// --- Bounds ---

void TShpBounds::Extend(const TShpCoord &c)
{
    if (c.x < Min.x)
        Min.x = c.x;
    if (c.y < Min.y)
        Min.y = c.y;
    if (c.x > Max.x)
        Max.x = c.x;
    if (c.y > Max.y)
        Max.y = c.y;
}

void TShpBounds::Union(const TShpBounds &other)
{
    Extend(other.Min);
    Extend(other.Max);
}

// --- Records ---

int TShpRec::PointCount() const
{
    int n = 0;
    for (const TShpCoords &part : Parts)
        n += part.Count();
    return n;
}

int32_t TShpRec::ContentLengthOf() const
{
    switch (ShapeType) {
    case 0:
        return 2;
    case 1:
        return 10;
    default:
        return 22 + 2 * PartCount() + 8 * PointCount();
    }
}

// --- File ---

TShpFile::TShpFile() = default;
TShpFile::~TShpFile() = default;

void TShpFile::Clear()
{
    records_.clear();
    offsets_.clear();
    Unconverted = 0;
    ShapeType = -1;
    Box = TShpBounds();
}

TShpRec *TShpFile::GetRecord(int i) { return i >= 0 && i < Count() ? records_[size_t(i)].get() : nullptr; }

const TShpRec *TShpFile::GetRecord(int i) const
{
    return i >= 0 && i < Count() ? records_[size_t(i)].get() : nullptr;
}

void TShpFile::DeleteRecord(int i)
{
    if (i >= 0 && i < Count())
        records_.erase(records_.begin() + i);
}

void TShpFile::SetCoordMode(uint8_t mode)
{
    if (records_.empty())
        coordMode_ = mode;
}

std::string TShpFile::ErrorText() const { return ErrorText(Error); }

std::string TShpFile::FailureText() const
{
    if (Error != shpNoError)
        return ErrorText();
    std::string text = "File could not be processed.";
    if (!OpenFailure.empty()) {
        // The caller ends the text with its own full stop.
        text += " " + OpenFailure;
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string TShpFile::ErrorText(int code)
{
    switch (code) {
    case shpNoError:
        return "No error found";
    case shpNotShapefile:
        return "This is not a shapefile";
    case shpUnsupportedType:
        return "Shapecode unrecognised or not supported";
    case shpSequence:
        return "Record sequence error - data may be incomplete";
    case shpTypeMismatch:
        return "Record does not match file shapecode";
    case shpFewVertices:
        return "Some shapes contain insufficient vertices";
    case shpDamagedRecord:
        return "A record is damaged or cut short";
    case shpIndexMismatch:
        return "The index file (.shx) does not match the shapefile";
    case shpNotFinite:
        return "Some coordinates are not numbers";
    default:
        return "Unknown error";
    }
}

bool TShpFile::LoadFromFile(const std::string &name)
{
    Clear();
    Error = shpNoError;
    OpenFailure.clear();
    FileName = name;
    TBinReader reader;
    if (!reader.Open(name)) {
        OpenFailure = FileErrorText(FileOperation::Open, reader.OpenError(), name);
        return false;
    }
    if (!ReadHeader(reader))
        return false;
    int64_t offset = kHeaderBytes;
    while (Error == shpNoError && ReadRecord(reader, offset)) {
    }
    if (Error == shpNoError)
        CheckIndex();
    return true;
}

bool TShpFile::ReadHeader(TBinReader &reader)
{
    if (reader.FileSize() < kHeaderBytes)
        return Fail(shpNotShapefile);
    const auto *header = reinterpret_cast<const unsigned char *>(reader.DataPtr());
    FileCode = int32_t(uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 |
                       uint32_t(header[3]));
    if ((FileCode & 0xffff) != kFileCode)
        return Fail(shpNotShapefile);
    int32_t length = 0;
    std::memcpy(&length, header + 24, 4);
    FileLength = int64_t(uint32_t(BigEndian(length)));
    if (header[32] >= 30)
        return Fail(shpUnsupportedType);
    ShapeType = header[32];
    double box[4];
    std::memcpy(box, header + 36, sizeof box);
    Box.Min = {box[0], box[1]};
    Box.Max = {box[2], box[3]};
    return reader.Skip(kHeaderBytes);
}

bool TShpFile::ReadRecord(TBinReader &reader, int64_t &offset)
{
    // The end of the data: what is left is too short for a record header.
    if (offset + kRecordHeaderBytes > reader.FileSize())
        return false;
    int32_t number = 0;
    int32_t words = 0;
    if (!ReadBigEndian(reader, number) || !ReadBigEndian(reader, words))
        return false;
    auto rec = std::make_unique<TShpRec>();
    rec->ShapeType = ShapeType < 0 ? 0 : ShapeType;
    rec->CoordMode = coordMode_;
    rec->RecordNumber = number;
    rec->ContentLength = words;
    records_.push_back(std::move(rec));
    TShpRec &added = *records_.back();
    if (number != Count()) {
        // A sequence error: the record stays, without parts, for the caller
        // to judge.
        Error = shpSequence;
        return false;
    }
    const int64_t contentBytes = int64_t(words) * 2;
    if (words < 2 || words > kLargestContentWords ||
        offset + kRecordHeaderBytes + contentBytes > reader.FileSize()) {
        Error = shpDamagedRecord;
        records_.pop_back();
        return false;
    }
    if (!ReadContent(reader, added, contentBytes)) {
        // The record that failed is not kept: nothing after the first error.
        records_.pop_back();
        return false;
    }
    offsets_.push_back(offset / 2);
    offsets_.push_back(words);
    offset += kRecordHeaderBytes + contentBytes;
    return true;
}

bool TShpFile::ReadCoords(TBinReader &reader, std::vector<TShpCoord> &coords)
{
    // The pairs lie in the file as the list holds them: copied in pieces
    // smaller than what the reader keeps ready behind its position (the
    // record's content is known to lie within the file), then checked.
    constexpr size_t kPiece = 15 * sizeof(TShpCoord);
    static_assert(kPiece < TBinReader::kRefillMargin);
    auto *out = reinterpret_cast<char *>(coords.data());
    size_t left = coords.size() * sizeof(TShpCoord);
    while (left > 0) {
        const size_t piece = std::min(left, kPiece);
        std::memcpy(out, reader.DataPtr(), piece);
        if (!reader.Skip(int64_t(piece)))
            return Fail(shpDamagedRecord);
        out += piece;
        left -= piece;
    }
    for (const TShpCoord &c : coords) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return Fail(shpNotFinite);
    }
    return true;
}

bool TShpFile::ReadCoord(TBinReader &reader, TShpCoord &c)
{
    if (!reader.ReadPoint(c.x, c.y))
        return Fail(shpDamagedRecord);
    if (!std::isfinite(c.x) || !std::isfinite(c.y))
        return Fail(shpNotFinite);
    return true;
}

bool TShpFile::ReadContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes)
{
    int32_t type = 0;
    if (!reader.ReadInteger(type))
        return Fail(shpDamagedRecord);
    if (type != 0 && type != ShapeType)
        return Fail(shpTypeMismatch);
    rec.ShapeType = type;
    int64_t used = 4;
    if (IsPointType(type)) {
        const int64_t needed = type == 1 ? 20 : type == 21 ? 28 : 36;
        // The measure of a Z point is optional.
        const int64_t least = type == 11 ? 28 : needed;
        if (contentBytes < least)
            return Fail(shpDamagedRecord);
        TShpCoords part;
        part.GridId = GridId;
        part.GeoLib = GeoLib;
        part.Items.resize(1);
        if (!ReadCoord(reader, part.Items[0]))
            return false;
        rec.Box.Extend(part.Items[0]);
        rec.Parts.push_back(std::move(part));
        used = 20;
    } else if (IsPolyType(type)) {
        if (!ReadPolyContent(reader, rec, contentBytes))
            return false;
        return true;
    } else if (IsMultiPointType(type)) {
        if (!ReadMultiPointContent(reader, rec, contentBytes))
            return false;
        return true;
    } else if (type != 0) {
        Error = shpUnsupportedType;
        return false;
    }
    // Whatever the record holds beyond what its type needs (z and m values)
    // is passed over by its content length.
    if (!reader.Skip(contentBytes - used))
        return Fail(shpDamagedRecord);
    return true;
}

bool TShpFile::ReadPolyContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes)
{
    double box[4];
    int32_t parts = 0;
    int32_t points = 0;
    if (contentBytes < 44 || !reader.ReadDouble(box[0]) || !reader.ReadDouble(box[1]) ||
        !reader.ReadDouble(box[2]) || !reader.ReadDouble(box[3]) || !reader.ReadInteger(parts) ||
        !reader.ReadInteger(points))
        return Fail(shpDamagedRecord);
    // Every count must fit the record: 44 bytes, 4 per part, 16 per point,
    // and for z the range and one value per point.
    int64_t needed = 44 + 4 * int64_t(parts) + 16 * int64_t(points);
    if (IsZType(rec.ShapeType))
        needed += 16 + 8 * int64_t(points);
    if (parts < 0 || points < 0 || needed > contentBytes || (parts == 0 && points > 0))
        return Fail(shpDamagedRecord);
    rec.Box.Min = {box[0], box[1]};
    rec.Box.Max = {box[2], box[3]};
    // Part starts: ascending, each below the point count; a repeated start
    // opens no part. A record without points may still list parts, all
    // starting at 0: it is a null shape and keeps no part.
    std::vector<int32_t> starts;
    starts.reserve(size_t(parts));
    for (int32_t i = 0; i < parts; ++i) {
        int32_t start = 0;
        if (!reader.ReadInteger(start))
            return Fail(shpDamagedRecord);
        if (start < 0 || start > points || (start == points && points > 0) ||
            (!starts.empty() && start < starts.back()) || (starts.empty() && start != 0))
            return Fail(shpDamagedRecord);
        if (starts.empty() || start != starts.back())
            starts.push_back(start);
    }
    starts.push_back(points);
    rec.Parts.reserve(starts.size() - 1);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        if (starts[k + 1] == starts[k])
            continue;
        TShpCoords part;
        part.GridId = GridId;
        part.GeoLib = GeoLib;
        part.Items.resize(size_t(starts[k + 1] - starts[k]));
        if (!ReadCoords(reader, part.Items))
            return false;
        rec.Parts.push_back(std::move(part));
    }
    if (!reader.Skip(contentBytes - 44 - 4 * int64_t(parts) - 16 * int64_t(points)))
        return Fail(shpDamagedRecord);
    return true;
}

bool TShpFile::ReadMultiPointContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes)
{
    double box[4];
    int32_t points = 0;
    if (contentBytes < 40 || !reader.ReadDouble(box[0]) || !reader.ReadDouble(box[1]) ||
        !reader.ReadDouble(box[2]) || !reader.ReadDouble(box[3]) || !reader.ReadInteger(points))
        return Fail(shpDamagedRecord);
    int64_t needed = 40 + 16 * int64_t(points);
    if (IsZType(rec.ShapeType))
        needed += 16 + 8 * int64_t(points);
    if (points < 0 || needed > contentBytes)
        return Fail(shpDamagedRecord);
    rec.Box.Min = {box[0], box[1]};
    rec.Box.Max = {box[2], box[3]};
    TShpCoords part;
    part.GridId = GridId;
    part.GeoLib = GeoLib;
    part.Items.resize(size_t(points));
    if (!ReadCoords(reader, part.Items))
        return false;
    rec.Parts.push_back(std::move(part));
    if (!reader.Skip(contentBytes - 40 - 16 * int64_t(points)))
        return Fail(shpDamagedRecord);
    return true;
}

void TShpFile::CheckIndex()
{
    const std::string index = FindCompanion(FileName, "shx");
    if (index.empty())
        return;
    TBinReader reader;
    if (!reader.Open(index)) {
        Error = shpIndexMismatch;
        return;
    }
    const int64_t entries = int64_t(records_.size());
    if (reader.FileSize() != kHeaderBytes + 8 * entries) {
        Error = shpIndexMismatch;
        return;
    }
    const auto *header = reinterpret_cast<const unsigned char *>(reader.DataPtr());
    int32_t code = 0;
    int32_t length = 0;
    std::memcpy(&code, header, 4);
    std::memcpy(&length, header + 24, 4);
    if ((BigEndian(code) & 0xffff) != kFileCode || int64_t(uint32_t(BigEndian(length))) != 50 + 4 * entries) {
        Error = shpIndexMismatch;
        return;
    }
    reader.Skip(kHeaderBytes);
    for (size_t i = 0; i < offsets_.size(); i += 2) {
        int32_t offset = 0;
        int32_t words = 0;
        if (!ReadBigEndian(reader, offset) || !ReadBigEndian(reader, words) || offset != offsets_[i] ||
            words != offsets_[i + 1]) {
            Error = shpIndexMismatch;
            return;
        }
    }
}

bool TShpFile::AddRecord(int32_t shapeType, TShpCoords part)
{
    std::vector<TShpCoords> parts;
    parts.push_back(std::move(part));
    return AddRecord(shapeType, std::move(parts));
}

bool TShpFile::AddRecord(int32_t shapeType, std::vector<TShpCoords> parts)
{
    if (ShapeType < 0)
        ShapeType = shapeType;
    else if (shapeType != ShapeType)
        return false;
    auto rec = std::make_unique<TShpRec>();
    rec->ShapeType = shapeType;
    rec->CoordMode = coordMode_;
    rec->RecordNumber = Count() + 1;
    for (TShpCoords &part : parts) {
        part.GridId = GridId;
        part.GeoLib = GeoLib;
        rec->Parts.push_back(std::move(part));
    }
    rec->ContentLength = rec->ContentLengthOf();
    records_.push_back(std::move(rec));
    return true;
}

void TShpFile::ComputeBounds()
{
    Box = TShpBounds();
    for (auto &rec : records_) {
        for (const TShpCoords &part : rec->Parts)
            for (const TShpCoord &c : part.Items)
                rec->Box.Extend(c);
        Box.Union(rec->Box);
    }
    if (records_.empty())
        Box = TShpBounds{{0, 0}, {0, 0}};
}

bool TShpFile::WriteHeader(TBinWriter &writer, int64_t lengthWords)
{
    bool ok = writer.WriteLongWord(Swap(uint32_t(kFileCode)));
    ok = ok && writer.WriteZeros(20);
    ok = ok && writer.WriteLongWord(Swap(uint32_t(lengthWords)));
    ok = ok && writer.WriteInteger(kVersion);
    ok = ok && writer.WriteInteger(ShapeType < 0 ? 0 : ShapeType);
    ok = ok && writer.WriteDouble(Box.Min.x) && writer.WriteDouble(Box.Min.y);
    ok = ok && writer.WriteDouble(Box.Max.x) && writer.WriteDouble(Box.Max.y);
    return ok && writer.WriteZeros(32);
}

bool TShpFile::SaveToFile(const std::string &name)
{
    ComputeBounds();
    int64_t words = kHeaderBytes / 2;
    for (const auto &rec : records_)
        words += 4 + rec->ContentLengthOf();
    // The length field holds 32 bits of 16-bit words.
    if (words > 0x7fffffff) {
        FileName.clear();
        return false;
    }
    FileLength = words;
    TBinWriter writer;
    if (!writer.Open(name, true)) {
        FileName.clear();
        return false;
    }
    FileName = name;
    bool ok = WriteHeader(writer, words);
    for (size_t i = 0; ok && i < records_.size(); ++i) {
        const TShpRec &rec = *records_[i];
        ok = writer.WriteLongWord(Swap(uint32_t(i + 1))) &&
             writer.WriteLongWord(Swap(uint32_t(rec.ContentLengthOf())));
        ok = ok && writer.WriteInteger(rec.ShapeType);
        if (!ok)
            break;
        if (rec.ShapeType == 1) {
            const TShpCoord c =
                rec.Parts.empty() || rec.Parts[0].Items.empty() ? TShpCoord{} : rec.Parts[0].Items[0];
            ok = writer.WriteDouble(c.x) && writer.WriteDouble(c.y);
        } else if (rec.ShapeType != 0) {
            ok = writer.WriteDouble(rec.Box.Min.x) && writer.WriteDouble(rec.Box.Min.y) &&
                 writer.WriteDouble(rec.Box.Max.x) && writer.WriteDouble(rec.Box.Max.y) &&
                 writer.WriteInteger(rec.PartCount()) && writer.WriteInteger(rec.PointCount());
            int32_t start = 0;
            for (const TShpCoords &part : rec.Parts) {
                ok = ok && writer.WriteInteger(start);
                start += part.Count();
            }
            for (const TShpCoords &part : rec.Parts)
                for (const TShpCoord &c : part.Items)
                    ok = ok && writer.WriteDouble(c.x) && writer.WriteDouble(c.y);
        }
    }
    ok = ok && writer.Flush();
    if (!ok)
        FileName.clear();
    return ok;
}

std::string TShpFile::IndexName(const std::string &shpName) { return ChangeFileExt(shpName, ".shx"); }

bool TShpFile::WriteIndex()
{
    if (FileName.empty() || !QFileInfo(QString::fromStdString(FileName)).isFile())
        return false;
    const int64_t count = Count();
    TBinWriter writer;
    if (!writer.Open(IndexName(FileName), true))
        return false;
    bool ok = WriteHeader(writer, 50 + 4 * count);
    int64_t offset = 50;
    for (const auto &rec : records_) {
        const int32_t words = rec->ContentLengthOf();
        ok =
            ok && writer.WriteLongWord(Swap(uint32_t(offset))) && writer.WriteLongWord(Swap(uint32_t(words)));
        offset += words + 4;
    }
    return ok && writer.Flush();
}

std::string FindCompanion(const std::string &name, const std::string &extension)
{
    const QFileInfo info(QString::fromStdString(name));
    const QString base = info.completeBaseName();
    const QDir folder = info.dir();
    const QString wanted = base + "." + QString::fromStdString(extension);
    // The exact name first, then any case of the extension alone: the base
    // name is the one the .shp has.
    if (QFileInfo(folder.filePath(wanted)).isFile())
        return folder.filePath(wanted).toStdString();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.size() == wanted.size() && entry.startsWith(base) &&
            entry.mid(base.size()).compare(wanted.mid(base.size()), Qt::CaseInsensitive) == 0)
            return folder.filePath(entry).toStdString();
    return {};
}
