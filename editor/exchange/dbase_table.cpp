/*
 * Reads and writes dBase III tables as columns of text, one value per row in each field. Loading
 * checks the header, builds the fields from its descriptors, then reads the rows in blocks and
 * cuts each record at the field widths. Saving goes the other way: every field first computes its
 * width, and header, records and end mark are put together in memory before one write. Both
 * directions share the fields and the deleted-row marks, and failures leave their text in Reason.
 */
#include "editor/exchange/dbase_table.h"

#include "editor/exchange/shp_file.h"

#include "editor/shell/support/paths.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr uint8_t kVersion = 3;
// Ends the list of field descriptors, directly before the first record of a table written here.
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr int kDescriptorBytes = 32;
// A descriptor has 11 bytes for the name; keeping to 10 leaves a zero byte to end it.
constexpr int kMaxNameLength = 10;

// Low byte first, as the file stores it: the bytes 0x81 0x00 give 129.
uint16_t Word(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }

// The code page a .cpg beside the table names: UTF-8 or not.
bool NamesUtf8(const std::string &tableName)
{
    // No .cpg, or one that cannot be opened, means Windows-1252. Case and surrounding blanks in
    // its text do not matter.
    const std::string cpg = FindCompanion(tableName, "cpg");
    if (cpg.empty())
        return false;
    QFile file(QString::fromStdString(cpg));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLatin1(file.read(64)).trimmed().toUpper();
    return text == "UTF-8" || text == "UTF8" || text == "65001";
}

} // namespace

// Changes Values in place, so it must run before the records are laid out: Save copies each value
// at its full length and relies on none being longer than FieldWidth. A result of 0 means that
// every value is empty.
int TdBaseField::Width()
{
    if (Type == 'N' && Decimals > 0) {
        for (std::string &v : Values) {
            if (v.empty())
                continue;
            // With two decimals "12" becomes "12." and then "12.00"; "1.234" stays as it is, since
            // digits are only added. Empty values get no point, so a missing number does not turn
            // into one.
            size_t point = v.find('.');
            if (point == std::string::npos) {
                v += '.';
                point = v.size() - 1;
            }
            while (int(v.size() - point - 1) < Decimals)
                v += '0';
        }
    }
    size_t width = 0;
    for (std::string &v : Values) {
        // The one-byte width holds at most 254: longer values are cut.
        if (v.size() > size_t(TdBaseTable::kMaxWidth))
            v.resize(size_t(TdBaseTable::kMaxWidth));
        width = std::max(width, v.size());
    }
    // Numbers are right-aligned with leading blanks: beside "12.00" the value "5.00" becomes "
    // 5.00". An empty number becomes all blanks.
    if (Type == 'N')
        for (std::string &v : Values)
            if (v.size() < width)
                v.insert(0, width - v.size(), ' ');
    FieldWidth = int(width);
    return FieldWidth;
}

TdBaseTable::TdBaseTable() = default;
TdBaseTable::~TdBaseTable() = default;

// The reference stays good while more fields are added, because each field is held by its own
// pointer. It ends when the field is dropped by Clear, a load or Save.
TdBaseField &TdBaseTable::AddField(const std::string &name)
{
    fields_.push_back(std::make_unique<TdBaseField>(name));
    return *fields_.back();
}

TdBaseField *TdBaseTable::Field(int i)
{
    return i >= 0 && i < FieldCount() ? fields_[size_t(i)].get() : nullptr;
}

const TdBaseField *TdBaseTable::Field(int i) const
{
    return i >= 0 && i < FieldCount() ? fields_[size_t(i)].get() : nullptr;
}

void TdBaseTable::Clear()
{
    fields_.clear();
    deleted_.clear();
}

// The marks are filled by loading alone, so a table built with AddField has no deleted rows; a row
// out of range is not deleted either.
bool TdBaseTable::IsDeleted(int64_t row) const
{
    return row >= 0 && row < int64_t(deleted_.size()) && deleted_[size_t(row)];
}

// The first field stands for the whole table: loading gives every field a value for every row,
// deleted rows included.
int64_t TdBaseTable::RowCount() const { return fields_.empty() ? 0 : int64_t(fields_[0]->Values.size()); }

bool TdBaseTable::ReadHeader(QFile &file, int64_t fileSize, bool &versionAccepted)
{
    unsigned char head[32];
    if (file.read(reinterpret_cast<char *>(head), 32) != 32)
        return Refuse("The table is too short to be a dBase table");
    if (head[0] != kVersion)
        return Refuse("The table is not a dBase III table (version " + std::to_string(head[0]) + ")");
    // From here on the header's own row count is taken over, and the caller returns it even if a
    // later check fails.
    versionAccepted = true;
    uint32_t count = 0;
    std::memcpy(&count, head + 4, 4);
    RecordCount = int64_t(count);
    HeaderLength = Word(head + 8);
    RecordLength = Word(head + 10);
    // The header is 32 bytes, 32 for each field and the terminator: a length of 129 gives 128 / 32
    // - 1 = 3 fields.
    const int fieldCount = (HeaderLength - 1) / kDescriptorBytes - 1;
    if (fieldCount <= 0 || HeaderLength > fileSize)
        return Refuse("The table's header is damaged");
    if (RecordLength >= kRecordBuffer)
        return Refuse("The table's records are too long");
    // Starts at 1 for the deletion mark before each record's values: fields of 10 and 5 bytes need
    // a record length of 16.
    int sum = 1;
    for (int i = 0; i < fieldCount; ++i) {
        unsigned char d[kDescriptorBytes];
        if (file.read(reinterpret_cast<char *>(d), kDescriptorBytes) != kDescriptorBytes)
            return Refuse("The table's header is damaged");
        // The name may fill all 11 bytes without a zero, so the length is bounded.
        const size_t n = strnlen(reinterpret_cast<const char *>(d), 11);
        std::string name(reinterpret_cast<const char *>(d), n);
        if (Utf8)
            name = ToWindows1252(QString::fromUtf8(name.data(), qsizetype(name.size())));
        TdBaseField &field = AddField(name);
        field.Type = char(d[11]);
        field.FieldWidth = d[16];
        field.Decimals = d[17];
        sum += d[16];
    }
    char terminator = 0;
    if (!file.getChar(&terminator) || uint8_t(terminator) != kTerminator) {
        Clear();
        Reason = "The table's header is damaged";
        return false;
    }
    // Rows are cut by adding up the widths, so a sum that differs from the record length would
    // shift values into the wrong fields.
    if (sum != RecordLength) {
        Clear();
        Reason = "The table's field widths do not match its record length";
        return false;
    }
    return true;
}

int64_t TdBaseTable::Load(bool headerOnly) { return LoadFirstRows(headerOnly ? 0 : -1); }

int64_t TdBaseTable::LoadFirstRows(int64_t limit)
{
    Clear();
    Reason.clear();
    // Kept for a file that exists but cannot be opened: the result is then the count from before
    // this call.
    const int64_t before = RecordCount;
    QFile file(QString::fromStdString(FileName));
    if (FileName.empty() || !QFileInfo(file).isFile()) {
        Reason = "There is no table file";
        return -1;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Reason = "The table file cannot be read";
        return before;
    }
    // Must be known before the header is read, since field names are converted as well as values.
    Utf8 = NamesUtf8(FileName);
    const int64_t fileSize = file.size();
    bool versionAccepted = false;
    if (!ReadHeader(file, fileSize, versionAccepted))
        return versionAccepted ? RecordCount : before;
    if (limit == 0)
        return RecordCount;
    // Rows start where the header says, and no more are read than the file
    // holds.
    const int64_t available = RecordLength > 0 ? (fileSize - HeaderLength) / RecordLength : 0;
    // The header's count is held against the file's size, and a partial last row is dropped: with
    // a header of 129 bytes, records of 16 and a file of 300, 171 / 16 leaves 10 rows.
    const int64_t whole = std::clamp<int64_t>(available, 0, RecordCount);
    const int64_t rows = limit < 0 ? whole : std::min(whole, limit);
    if (!file.seek(HeaderLength))
        return RecordCount;
    for (auto &f : fields_)
        f->Values.reserve(size_t(rows));
    deleted_.reserve(size_t(rows));
    std::vector<char> block(size_t(RecordLength) * 1024);
    int64_t done = 0;
    while (done < rows) {
        const int64_t batch = std::min<int64_t>(1024, rows - done);
        const int64_t bytes = batch * RecordLength;
        // A short read drops its whole batch; the batches before it stay, and Reason tells of the
        // missing rows.
        if (file.read(block.data(), bytes) != bytes)
            break;
        for (int64_t r = 0; r < batch; ++r) {
            const char *rec = block.data() + r * RecordLength;
            // A blank marks a live row; any other byte counts as deleted.
            const bool live = rec[0] == ' ';
            deleted_.push_back(!live);
            int offset = 1;
            for (auto &f : fields_) {
                if (live) {
                    // Some writers pad a value with zero bytes: it ends at
                    // the first, as a C string does (a padded empty value is
                    // empty, not a run of zero bytes).
                    std::string_view raw(rec + offset, size_t(f->FieldWidth));
                    raw = raw.substr(0, raw.find('\0'));
                    std::string value = StripBlanks(raw);
                    // Converted only after the cut, because field widths count the file's bytes,
                    // not characters.
                    if (Utf8)
                        value = ToWindows1252(QString::fromUtf8(value.data(), qsizetype(value.size())));
                    f->Values.push_back(std::move(value));
                } else {
                    // An empty value in every field keeps the later rows at their index.
                    f->Values.emplace_back();
                }
                offset += f->FieldWidth;
            }
        }
        done += batch;
    }
    if (done < rows || whole < RecordCount)
        Reason = "The table holds fewer rows than its header says";
    return RecordCount;
}

bool TdBaseTable::Save()
{
    written_ = false;
    Reason.clear();
    // From last to first, so that erasing a column does not move those still to be checked.
    for (int i = FieldCount() - 1; i >= 0; --i)
        if (fields_[size_t(i)]->Width() <= 0)
            fields_.erase(fields_.begin() + i);
    // Success without a file: Written() stays false.
    if (fields_.empty() || fields_[0]->Values.empty())
        return true;
    int length = 1;
    for (const auto &f : fields_)
        length += f->FieldWidth;
    if (length >= kRecordBuffer)
        return Refuse("The table's rows would be longer than " + std::to_string(kRecordBuffer - 1) +
                      " characters");
    // The first remaining column sets the number of rows; a shorter column leaves blanks in its
    // missing ones.
    const size_t rows = fields_[0]->Values.size();
    const int fields = FieldCount();
    std::string out;
    out.reserve(32 + 32 * size_t(fields) + 2 + rows * size_t(length));
    unsigned char head[32] = {};
    head[0] = kVersion;
    const QDate today = QDate::currentDate();
    head[1] = uint8_t(today.year() - 1900);
    head[2] = uint8_t(today.month());
    head[3] = uint8_t(today.day());
    const uint32_t count = uint32_t(rows);
    std::memcpy(head + 4, &count, 4);
    const uint16_t headerLength = uint16_t(32 * fields + 33);
    std::memcpy(head + 8, &headerLength, 2);
    const uint16_t recordLength = uint16_t(length);
    std::memcpy(head + 10, &recordLength, 2);
    out.append(reinterpret_cast<const char *>(head), 32);
    for (const auto &f : fields_) {
        unsigned char d[kDescriptorBytes] = {};
        std::memcpy(d, f->Name.data(), std::min<size_t>(f->Name.size(), kMaxNameLength));
        d[11] = uint8_t(f->Type);
        d[16] = uint8_t(f->FieldWidth);
        d[17] = uint8_t(f->Decimals);
        out.append(reinterpret_cast<const char *>(d), kDescriptorBytes);
    }
    out.push_back(char(kTerminator));
    std::string record(size_t(length), ' ');
    for (size_t r = 0; r < rows; ++r) {
        // Blanked for each row, or a short value would keep the tail of the one before. Byte 0
        // stays blank, which marks the row live.
        std::fill(record.begin(), record.end(), ' ');
        size_t offset = 1;
        for (const auto &f : fields_) {
            if (r < f->Values.size())
                std::memcpy(record.data() + offset, f->Values[r].data(), f->Values[r].size());
            offset += size_t(f->FieldWidth);
        }
        out += record;
    }
    out.push_back(char(kEndOfFile));
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.flush())
        return Refuse("The table " + PathToWindows1252(FileName) + " cannot be written");
    file.close();
    QFile cpg(QString::fromStdString(ChangeFileExt(FileName, ".cpg")));
    if (!cpg.open(QIODevice::WriteOnly | QIODevice::Truncate) || cpg.write("1252") != 4 || !cpg.flush())
        return Refuse("The code page file beside " + PathToWindows1252(FileName) + " cannot be written");
    // Set only once both files are written; if the .cpg fails, the table is already on disk but
    // Written() is false.
    written_ = true;
    return true;
}
