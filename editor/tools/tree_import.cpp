/*
 * Checks a delimited text file, maps its columns to the survey fields and turns its lines into
 * tree records. ScanFile has to come first: it settles the delimiter, the header flag, the sample
 * rows and the column count that the later steps rely on, and it clears earlier column choices.
 * Columns then come from RecogniseFormat, ApplyUserSetup or SetColumn and rest in columns_ as
 * 1-based numbers, 0 meaning none. CheckColumns tells whether the choice is enough, and ImportData
 * reads the file again, routing cells through FieldOfColumn to the conversion of their field.
 */
#include "editor/tools/tree_import.h"

#include "editor/exchange/survey_defn.h"
#include "editor/exchange/text_lines.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

// Indexed by TTreeField, so both orders must change together. SaveSetup also writes its digits in
// this order, so moving a field would make layouts already remembered apply to the wrong fields.
const char *const kTreeFieldKeys[kTreeFieldCount] = {"Ident",    "X",         "Y",       "Radius1",
                                                     "Radius2",  "Radius3",   "Radius4", "Stems",
                                                     "Diameter", "Retention", "Height",  "Desc"};

namespace {

// The part of the first line that is checked, and the longest first line
// (the text reader's first block).
constexpr size_t kFirstLineChecked = 256;
constexpr size_t kLongestFirstLine = 4094;
// The columns a saved layout can name (two hexadecimal digits).
constexpr int kMaxSetupColumn = 255;

// A number of the survey clamped to lo ... hi; 0 (clamped) when the text is
// no number. A number too long for a double still counts by its sign and
// size: a huge value is the bound it passes, a tiny one is 0.
double ClampedNumber(const std::string &text, double lo, double hi)
{
    double v = 0;
    // Text that ValidFloat refuses but IsNumeric accepts is judged by the digits before its point:
    // a 1 followed by 400 zeros becomes hi, and the same with a minus sign becomes lo.
    if (!ValidFloat(text, v) && IsNumeric(text)) {
        const size_t point = text.find('.');
        const std::string whole = text.substr(0, point);
        if (whole.find_first_of("123456789") != std::string::npos)
            v = text[0] == '-' ? lo : hi;
    }
    return std::clamp(v, lo, hi);
}

// A whole number of the survey clamped to lo ... hi (halves to even).
int32_t ClampedWhole(const std::string &text, int32_t lo, int32_t hi)
{
    // Clamping before rounding keeps the result within int32_t whatever the text holds. In the
    // default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(ClampedNumber(text, lo, hi)));
}

// The number of stem diameter columns the Diameter field reads.
int DiameterColumns(bool bs2005) { return bs2005 ? 1 : 5; }

} // namespace

bool TTreeImportModel::ScanFile(const std::string &fileName)
{
    fileName_ = fileName;
    sample_.clear();
    columnCount_ = 0;
    header_ = false;
    ClearColumns();
    // The message is set before the checks, so every early return below leaves it in place; only a
    // file that passes them all clears it.
    error_ = "The file \"" + PathToWindows1252(fileName) +
             "\" is not a valid Tree Survey file.\r\rThe file must be an ASCII file with recognised column "
             "separators (commas, tabs or semicolons).";
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName, lines) || lines.empty() || lines.front().size() > kLongestFirstLine)
        return false;
    const std::string first = lines.front().substr(0, kFirstLineChecked);
    // Bytes above 'z' are refused as well, so an accented letter or a brace within the checked
    // part rejects the file. Later lines are not checked this way.
    for (unsigned char c : first)
        if (c != '\t' && (c < ' ' || c > 'z'))
            return false;
    // The order of the tests decides when several separators occur: "1,5;2,5" is split at the
    // semicolon into "1,5" and "2,5", and a tab goes before both.
    if (first.find('\t') != std::string::npos)
        delimiter_ = '\t';
    else if (first.find(';') != std::string::npos)
        delimiter_ = ';';
    else if (first.find(',') != std::string::npos)
        delimiter_ = ',';
    else
        return false;
    const auto letters = std::count_if(first.begin(), first.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    // More than half of the checked characters must be letters. "Ident,X,Y" has 7 letters in 9
    // characters and is a header; "T1,5.2,3.1" has 1 in 10 and is a record.
    header_ = size_t(letters) > first.size() / 2;
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        sample_.push_back(TParser::Tokens(lines[i], delimiter_));
        columnCount_ = std::max(columnCount_, int(sample_.back().size()));
    }
    error_.clear();
    return true;
}

void TTreeImportModel::ReadFormats(const TSurveyDefns &templates)
{
    // Titles and lines are copied, so the formats stay usable after the templates are gone.
    Formats.clear();
    for (int i = 0; i < templates.Count(); ++i)
        for (const TSurveyFormat *f : templates.Item(i)->ItemsOf<TSurveyFormat>())
            Formats.push_back({f->Title, f->Lines});
}

bool TTreeImportModel::RecogniseFormat()
{
    if (sample_.empty())
        return false;
    const std::vector<std::string> &row = sample_.front();
    for (const TTreeFormat &format : Formats) {
        const std::string title = Windows1252Upper(format.Title);
        // The title is compared without regard to case, whereas the column headers below must
        // match their cells exactly.
        if (std::none_of(row.begin(), row.end(),
                         [&](const std::string &cell) { return Windows1252Upper(cell) == title; }))
            continue;
        for (int field = 0; field < kTreeFieldCount; ++field) {
            const std::string key = AsciiFolded(kTreeFieldKeys[field]) + "=";
            std::string value;
            for (const std::string &line : format.Lines)
                if (AsciiFolded(line.substr(0, key.size())) == key) {
                    value = line.substr(key.size());
                    break;
                }
            int column = 0;
            // The loop runs on after a match, so of two equal header cells the rightmost is taken.
            // A header that the row lacks gives column 0, although its text is still kept for the
            // box.
            for (size_t c = 0; c < row.size(); ++c)
                if (!value.empty() && row[c] == value)
                    column = int(c) + 1;
            columns_[size_t(field)] = column;
            texts_[size_t(field)] = value;
        }
        return true;
    }
    return false;
}

std::string TTreeImportModel::HeaderText(int column) const
{
    if (column <= 0)
        return {};
    // A header row may leave a column without a name: the box shows its
    // number rather than nothing.
    if (header_ && !sample_.empty() && size_t(column) <= sample_.front().size() &&
        !sample_.front()[size_t(column) - 1].empty())
        return sample_.front()[size_t(column) - 1];
    return "Column " + std::to_string(column);
}

void TTreeImportModel::SetColumn(int field, int column)
{
    if (field < 0 || field >= kTreeFieldCount)
        return;
    // There is no upper limit here; DropColumn and ApplyUserSetup compare the column with the
    // column count before they call.
    columns_[size_t(field)] = std::max(column, 0);
    texts_[size_t(field)] = HeaderText(column);
}

void TTreeImportModel::ClearColumns()
{
    columns_.fill(0);
    texts_.fill({});
}

// Makes 26 digits, 13 pairs, in field order. With 5 columns, X in column 2 and Y in column 3, the
// value starts "05000203" and the other pairs are "00".
std::string TTreeImportModel::SaveSetup() const
{
    if (columnCount_ > kMaxSetupColumn)
        return {};
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", unsigned(columnCount_));
    std::string value = digits;
    for (int column : columns_) {
        if (column > kMaxSetupColumn)
            return {};
        std::snprintf(digits, sizeof digits, "%02X", unsigned(column));
        value += digits;
    }
    return value;
}

bool TTreeImportModel::ApplyUserSetup(const std::string &value)
{
    // The exact length and the digit check come first, so std::stoi below cannot throw.
    if (value.size() != 2 * (kTreeFieldCount + 1) ||
        !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    std::array<int, kTreeFieldCount + 1> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = std::stoi(value.substr(2 * i, 2), nullptr, 16);
    // Every number is checked before the first SetColumn, which is what leaves the columns
    // untouched on a refusal.
    if (numbers[0] != columnCount_ ||
        std::any_of(numbers.begin() + 1, numbers.end(), [&](int c) { return c > columnCount_; }))
        return false;
    for (int field = 0; field < kTreeFieldCount; ++field)
        SetColumn(field, numbers[size_t(field) + 1]);
    return true;
}

std::string TTreeImportModel::CheckColumns() const
{
    if (Column(tfX) == 0)
        return "No Easting column has been selected.";
    if (Column(tfY) == 0)
        return "No Northing column has been selected.";
    // Asking ReadsField rather than Column matters in diameter mode: a column held only by Radius1
    // does not count there, and the message appears.
    if (!ReadsField(tfRadius1) && !ReadsField(tfRadius2) && !ReadsField(tfRadius3) && !ReadsField(tfRadius4))
        return "No radius column has been selected.";
    return {};
}

bool TTreeImportModel::ReadsField(int field) const
{
    // The canopy diameter alone defines the canopy in diameter mode: the
    // radius boxes are hidden then, and a column they hold (a remembered
    // layout's) is not read.
    if (UseDiameter && (field == tfRadius1 || field == tfRadius2 || field == tfRadius4))
        return false;
    return Column(field) > 0;
}

// When several fields hold the same column, the first in field order that is read gets it. In
// diameter mode, if Radius1 and Radius3 both hold column 4, Radius1 is passed over and the column
// goes to Radius3.
int TTreeImportModel::FieldOfColumn(int column) const
{
    for (int field = 0; field < kTreeFieldCount; ++field)
        if (columns_[size_t(field)] == column && ReadsField(field))
            return field;
    return -1;
}

double TTreeImportModel::ReadCoordinate(const std::string &text) { return ClampedNumber(text, -1e11, 1e11); }

double TTreeImportModel::ReadRadius(const std::string &text) { return ClampedNumber(text, 0.0, 100.0); }

// The lower bound is 1, so an empty or unreadable cell counts as one stem.
int32_t TTreeImportModel::ReadStems(const std::string &text) { return ClampedWhole(text, 1, 20); }

int32_t TTreeImportModel::ReadCategory(const std::string &text)
{
    // The first character alone decides, in either case: "B2" and "b" both give 2. An empty cell
    // or any other character gives 0.
    switch (text.empty() ? 0 : AsciiLower(text[0])) {
    case 'a':
        return 1;
    case 'b':
        return 2;
    case 'c':
        return 3;
    case 'u':
    case 'r':
        return 4;
    default:
        return 0;
    }
}

double TTreeImportModel::ReadHeight(const std::string &text) { return ClampedNumber(text, 0.0, 80.0); }

// Takes the square root of the summed squares: "300", "400" and an empty cell give 90000 + 160000,
// hence 500. With no stem that counts the result is 0.
int32_t TTreeImportModel::CombineStemDiameters(const std::vector<std::string> &texts)
{
    double sum = 0;
    for (const std::string &t : texts) {
        const int32_t v = ClampedWhole(t, 25, 10000);
        // Blank or unreadable cells are raised to the lower bound of 25, so that value marks them
        // as absent. A stem entered as 25 mm is left out with them.
        if (v > 25)
            sum += double(v) * v;
    }
    return int32_t(std::nearbyint(std::sqrt(sum)));
}

std::string TTreeImportModel::SkippedMessage() const
{
    if (skipped_ == 0)
        return {};
    return std::to_string(skipped_) + " of " + std::to_string(recordLines_) +
           " lines of the file give no easting or northing and were not read.";
}

bool TTreeImportModel::ImportData(TTreeSurvey &survey)
{
    survey.Clear();
    // The counters restart before the file is read, so a failed read leaves no message from an
    // earlier import.
    skipped_ = recordLines_ = 0;
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName_, lines))
        return false;
    const int k = DiameterColumns(BS2005);
    // A chosen position column that the line lacks or that holds no number.
    const auto noPosition = [this](const std::vector<std::string> &fields) {
        // ValidFloat alone decides here, so a coordinate it refuses drops the line, even one that
        // ClampedNumber would set to a bound. A field without a column passes; CheckColumns is
        // what catches that.
        for (int field : {tfX, tfY}) {
            const int c = Column(field);
            double v = 0;
            if (c > 0 && (size_t(c) > fields.size() || !ValidFloat(fields[size_t(c) - 1], v)))
                return true;
        }
        return false;
    };
    for (size_t i = header_ ? 1 : 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = TParser::Tokens(lines[i], delimiter_);
        // A line without any field is no tree.
        if (fields.empty() ||
            std::all_of(fields.begin(), fields.end(), [](const std::string &f) { return f.empty(); }))
            continue;
        ++recordLines_;
        // The position is tested before survey.Add, so a line left out never leaves a half-filled
        // record in the survey.
        if (noPosition(fields)) {
            ++skipped_;
            continue;
        }
        TTreeData &tree = *survey.Add();
        tree.BS2005 = BS2005;
        // Follows the column choice, not the cell, so a tree with an empty identifier still has it
        // set.
        tree.HasIdent = Column(tfIdent) > 0;
        for (size_t c = 1; c <= fields.size(); ++c) {
            const std::string &text = fields[c - 1];
            switch (FieldOfColumn(int(c))) {
            case tfIdent:
                tree.Ident = text;
                break;
            case tfX:
                tree.Easting = ReadCoordinate(text);
                break;
            case tfY:
                tree.Northing = ReadCoordinate(text);
                break;
            case tfRadius1:
                // The record's radius index runs anticlockwise from the east: 0 east, 1 north, 2
                // west, 3 south. The field order differs, hence the crossed numbers in these
                // cases.
                tree.SetRadius(1, ReadRadius(text));
                break;
            case tfRadius2:
                tree.SetRadius(0, ReadRadius(text));
                break;
            case tfRadius3:
                // In diameter mode this is the only radius set, to half the value: "8" gives 4.
                tree.SetRadius(3, UseDiameter ? ReadRadius(text) / 2 : ReadRadius(text));
                break;
            case tfRadius4:
                tree.SetRadius(2, ReadRadius(text));
                break;
            case tfStems:
                tree.Stems = ReadStems(text);
                break;
            case tfDiameter: {
                std::vector<std::string> diameters;
                // Reads k adjacent columns as far as the line goes. With k = 5, the field at
                // column 6 and 8 cells in the line, cells 6, 7 and 8 are combined.
                for (size_t d = c; d < c + size_t(k) && d <= fields.size(); ++d)
                    diameters.push_back(fields[d - 1]);
                tree.StemDiameter = CombineStemDiameters(diameters);
                // Moves past the columns just combined; the loop's own increment adds the last
                // step. Another field assigned to one of them is therefore not read, while with k
                // = 1 nothing is passed over.
                c += size_t(k) - 1;
                break;
            }
            case tfRetention:
                tree.Category = ReadCategory(text);
                break;
            case tfHeight:
                tree.Height = ReadHeight(text);
                break;
            case tfDesc:
                tree.Description = text;
                break;
            default:
                break;
            }
        }
    }
    return survey.Count() > 0;
}
