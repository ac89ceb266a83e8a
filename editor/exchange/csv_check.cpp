// The CSV file's check, sample, saved format and rows: what the import
// reads before it touches a map.
#include "editor/exchange/csv_import.h"

#include "editor/exchange/import_report.h"
#include "editor/exchange/text_lines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/paths.h"
#include "platform/hex_digit.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kCheckedBytes = 256;

// Whether each cell of a line, split at the separator outside double
// quotes, is written in quotes.
std::vector<bool> CsvQuotedCells(const std::string &line, char separator)
{
    std::vector<bool> quoted;
    bool inQuotes = false;
    bool startOfCell = true;
    for (char c : line) {
        if (startOfCell && c != ' ' && c != '\t') {
            quoted.push_back(c == '"');
            startOfCell = false;
        }
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes) {
            if (startOfCell)
                quoted.push_back(false);
            startOfCell = true;
        }
    }
    if (startOfCell)
        quoted.push_back(false);
    return quoted;
}

// A number as a CSV cell writes it ("." whatever the locale).
bool CsvIsNumber(const std::string &cell)
{
    bool ok = false;
    QString::fromStdString(cell).trimmed().toDouble(&ok);
    return ok;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Whether the bytes are UTF-8 throughout.
bool CsvIsUtf8(const std::string &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    // The decoding runs when its result is taken as a string.
    [[maybe_unused]] const QString text =
        decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

} // namespace

bool TCSVImportModel::ReadLines(const std::string &fileName, std::vector<std::string> &lines)
{
    if (!ReadTextLines(fileName, lines))
        return false;
    const bool marked = !lines.empty() && lines.front().starts_with(kUtf8Mark);
    if (marked)
        lines.front().erase(0, 3);
    // A file written in UTF-8 (behind its mark, or whose letters beyond
    // ASCII all form UTF-8 sequences, which Windows-1252 text beyond ASCII
    // next to never does) is read by its letters: taken byte by byte,
    // "München" would come into the map as "MÃ¼nchen".
    bool beyondAscii = false;
    for (const std::string &line : lines) {
        if (std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
            beyondAscii = true;
            if (!CsvIsUtf8(line))
                return true;
        }
    }
    if (marked || beyondAscii)
        for (std::string &line : lines)
            line = ToWindows1252(QString::fromUtf8(line.data(), qsizetype(line.size())));
    return true;
}

bool TCSVImportModel::GuessHeader(const std::string &first, const std::string &second, char separator)
{
    const size_t letters = size_t(std::count_if(
        first.begin(), first.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }));
    if (letters * 2 > first.size())
        return true;
    if (second.find_first_not_of(" \t") == std::string::npos)
        return false;
    // Names, not values: every cell of the first line is quoted or no
    // number, while the second line has a plain number.
    const std::vector<std::string> names = SplitRow(first, separator);
    const std::vector<bool> quoted = CsvQuotedCells(first, separator);
    for (size_t i = 0; i < names.size(); ++i)
        if (CsvIsNumber(names[i]) && !(i < quoted.size() && quoted[i]))
            return false;
    const std::vector<std::string> values = SplitRow(second, separator);
    const std::vector<bool> valuesQuoted = CsvQuotedCells(second, separator);
    for (size_t i = 0; i < values.size(); ++i)
        if (CsvIsNumber(values[i]) && !(i < valuesQuoted.size() && valuesQuoted[i]))
            return true;
    return false;
}

std::vector<std::string> TCSVImportModel::SplitRow(const std::string &line, char separator)
{
    return TParser::Tokens(line, separator);
}

bool TCSVImportModel::RowValues(const std::string &line, char separator, const TCSVColumns &columns,
                                TCSVRow &row)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return false;
    const std::vector<std::string> cells = SplitRow(line, separator);
    auto cell = [&](TCSVColumn which) -> std::string {
        const int c = columns[which];
        return c >= 1 && size_t(c) <= cells.size() ? cells[size_t(c - 1)] : std::string();
    };
    row = TCSVRow();
    // A cell is a number when all of it is one: "531200,5" (a decimal
    // comma) or "12 m" is no position, where its leading digits or a 0 would
    // put the point somewhere the file does not say.
    const auto read = [](const std::string &text, double &value) {
        TParser number;
        number.SetText(text);
        if (!number.Next() || !number.IsNumber())
            return false;
        value = number.Value();
        return !number.Next();
    };
    row.XText = cell(ccEasting);
    row.YText = cell(ccNorthing);
    row.Positioned = read(row.XText, row.X) && read(row.YText, row.Y);
    row.Identifier = cell(ccIdent);
    row.Description = cell(ccDescr);
    row.Category = cell(ccCategory);
    return true;
}

std::string TCSVImportModel::BaseName(const std::string &fileName)
{
    const std::string name = TImportReport::FileSource(fileName);
    const size_t dot = name.find('.');
    // Only blanks before the point would name the layer by blanks: one
    // blank is the name of a layer the layer list purges.
    if (dot == std::string::npos || name.find_first_not_of(' ') >= dot)
        return name;
    return name.substr(0, dot);
}

bool TCSVImportModel::Activate(const std::string &fileName, bool show)
{
    fileName_ = fileName;
    refusal_.clear();
    sample_.clear();
    columns_ = 0;
    header_ = false;
    Records.clear();

    // The first line of the first bytes: before its CR or LF, or all of them.
    std::string first;
    QFile file(QString::fromStdString(fileName));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(qint64(kCheckedBytes));
        first.assign(bytes.constData(), size_t(bytes.size()));
        // A UTF-8 file's mark is no letter of its first line.
        if (first.starts_with(kUtf8Mark))
            first.erase(0, 3);
        first = first.substr(0, first.find_first_of("\r\n"));
    }
    bool valid = !first.empty();
    for (char c : first)
        valid = valid && ((uint8_t(c) >= 0x20 && uint8_t(c) <= 0x7A) || c == '\t');
    if (valid) {
        separator_ = first.find('\t') != std::string::npos  ? '\t'
                     : first.find(';') != std::string::npos ? ';'
                     : first.find(',') != std::string::npos ? ','
                                                            : '\0';
        valid = separator_ != '\0';
    }
    if (!valid) {
        refusal_ = "The file \"" + PathToWindows1252(fileName) +
                   "\" is not a valid CSV format file.\r\rThe file must be an ASCII file with "
                   "recognised column separators (commas, tabs or semicolons).";
        Global().TraceError(refusal_);
        if (show)
            ErrorMessage(refusal_);
        return false;
    }
    std::vector<std::string> lines;
    ReadLines(fileName, lines);
    header_ = GuessHeader(first, lines.size() > 1 ? lines[1] : std::string(), separator_);
    headerGuess_ = header_;
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        sample_.push_back(SplitRow(lines[i], separator_));
        columns_ = std::max(columns_, int(sample_.back().size()));
    }
    for (auto &row : sample_)
        row.resize(size_t(columns_));
    return true;
}

std::string TCSVImportModel::ColumnText(int column) const
{
    if (column < 1)
        return {};
    // A header row may leave a column without a name: the box shows its
    // number rather than nothing.
    if (header_ && !sample_.empty() && size_t(column) <= sample_[0].size() &&
        !sample_[0][size_t(column - 1)].empty())
        return sample_[0][size_t(column - 1)];
    return "Column " + std::to_string(column);
}

std::string TCSVImportModel::FormatText(int columnCount, const TCSVColumns &columns)
{
    // A number cut to two digits would name another file's count or another
    // column, and the format would apply where it does not fit.
    const auto fits = [](int n) { return n >= 0 && n <= kMostColumnsKept; };
    if (!fits(columnCount) || !std::all_of(columns.begin(), columns.end(), fits))
        return {};
    char buffer[3];
    std::string text;
    std::snprintf(buffer, sizeof buffer, "%02X", unsigned(columnCount));
    text += buffer;
    for (int c : columns) {
        std::snprintf(buffer, sizeof buffer, "%02X", unsigned(c));
        text += buffer;
    }
    return text;
}

bool TCSVImportModel::ParseFormat(const std::string &text, TCSVColumns &columns) const
{
    auto hex = [&](size_t at, int &value) {
        if (at + 2 > text.size())
            return false;
        unsigned v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        value = int(v);
        return true;
    };
    int count = 0;
    if (!hex(0, count) || count != columns_ || text.size() < 12)
        return false;
    TCSVColumns parsed{};
    for (size_t i = 0; i < 5; ++i)
        if (!hex(2 + 2 * i, parsed[i]) || parsed[i] > columns_)
            return false;
    columns = parsed;
    return true;
}
