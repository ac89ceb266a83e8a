// dBase III tables (.dbf): one row of values per shape of a shapefile.
// Values are held as Windows-1252 text, the editor's own; a table is read
// as Windows-1252 unless a .cpg beside it names UTF-8, and is written as
// Windows-1252 with a .cpg that says so. A deleted row keeps its place and
// holds no values, so that every later row stays with its shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TdBaseField {
public:
    explicit TdBaseField(std::string name = "Untitled") : Name(std::move(name)) {}
    // The longest value's length (numeric columns with decimals first get
    // their decimals, then are right-aligned to it); -1 until computed.
    int Width();

    std::vector<std::string> Values;
    std::string Name;
    char Type = 'C';
    int FieldWidth = -1;
    int Decimals = 0;
};

class TdBaseTable {
public:
    // The widest column the one-byte width holds, and the record buffer.
    static constexpr int kMaxWidth = 254;
    static constexpr int kRecordBuffer = 4096;

    TdBaseTable();
    ~TdBaseTable();
    TdBaseTable(const TdBaseTable &) = delete;
    TdBaseTable &operator=(const TdBaseTable &) = delete;

    TdBaseField &AddField(const std::string &name);
    // Null out of range.
    TdBaseField *Field(int i);
    const TdBaseField *Field(int i) const;
    int FieldCount() const { return int(fields_.size()); }
    void Clear();

    // Frees the fields and reads the file's header and, unless headerOnly,
    // every row. The record count, or -1 when the file does not exist. A
    // header that fails a check reads no rows; Reason then tells why.
    int64_t Load(bool headerOnly);
    // The header and no more than the first rows (deleted ones count; every
    // row for a negative count), as Load reads them: what a sample of the
    // table needs, without a pass over a large file. A table shorter than
    // its header says is told in Reason all the same.
    int64_t LoadFirstRows(int64_t rows);
    // Computes the widths, drops empty columns and writes the file with a
    // .cpg beside it. False with Reason set when nothing could be written or
    // the writing failed (nothing is written when no column or row remains,
    // which is not a failure: Written() tells).
    bool Save();
    bool Written() const { return written_; }

    // Whether row i was deleted in the file (it holds empty values).
    bool IsDeleted(int64_t row) const;
    // Whether row i is a live row of the table.
    bool HasRow(int64_t row) const { return row >= 0 && row < RowCount() && !IsDeleted(row); }
    int64_t RowCount() const;

    std::string FileName;
    std::string Reason;
    int64_t RecordCount = 0;
    int RecordLength = 0;
    int HeaderLength = 0;
    bool Utf8 = false;

private:
    // Keeps the reason; False.
    bool Refuse(std::string reason)
    {
        Reason = std::move(reason);
        return false;
    }
    bool ReadHeader(class QFile &file, int64_t fileSize, bool &versionAccepted);

    std::vector<std::unique_ptr<TdBaseField>> fields_;
    std::vector<bool> deleted_;
    bool written_ = false;
};
