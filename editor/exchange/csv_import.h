// What the CSV point import dialog does, without its controls: the check of
// the file's first line (its separator and header row), the sample grid,
// the saved column format, and the import of every valid row as a marker
// symbol into a map as one undo step, on one layer or one layer per
// category, with identifiers and descriptions. Line ends may be LF, CR LF or
// CR; numbers use "." whatever the locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TImportReport;
class TPMap;

struct TCSVRec {
    std::string Identifier;
    bool HasIdentifier = false;
    std::string Description;
    std::string Category;
    bool HasCategory = false;
    int32_t X = 0, Y = 0;
};

// A row's values as the file gives them: the position's two numbers (0
// where the cell is no number) and the texts.
struct TCSVRow {
    double X = 0, Y = 0;
    // Whether both position cells hold a number, all of the cell; the cells
    // as they stand, for the trace of a row left out.
    bool Positioned = false;
    std::string XText, YText;
    std::string Identifier, Description, Category;
};

// The column boxes in the order of the saved format.
enum TCSVColumn { ccIdent = 0, ccEasting = 1, ccNorthing = 2, ccDescr = 3, ccCategory = 4 };
using TCSVColumns = std::array<int, 5>; // column numbers from 1; 0 none

class TCSVImportModel {
public:
    static constexpr int32_t kUndoCode = 32;

    // Checks the file and reads its sample; false (with the refusal shown
    // to the user when show is true) for a file that is no CSV file.
    bool Activate(const std::string &fileName, bool show = true);
    const std::string &FileName() const { return fileName_; }
    char Separator() const { return separator_; }
    // Whether the first row holds the columns' names: guessed when the file
    // is checked, and the user's to change (the import then reads from the
    // first or the second row, and the boxes show names or numbers).
    bool HeaderRow() const { return header_; }
    bool HeaderGuess() const { return headerGuess_; }
    void SetHeaderRow(bool header) { header_ = header; }
    // The guess: the first line is names when more than half its characters
    // are letters, or when each of its cells is quoted or no number while
    // the second line has a plain number.
    static bool GuessHeader(const std::string &first, const std::string &second, char separator);
    // The first three lines split into cells, every row as wide as the
    // widest.
    const std::vector<std::vector<std::string>> &Sample() const { return sample_; }
    int ColumnCount() const { return columns_; }
    // The text a box shows for a column (from 1): its header cell when that
    // holds a name, else "Column " + number.
    std::string ColumnText(int column) const;
    const std::string &Refusal() const { return refusal_; }

    // The saved format: two upper-case hex digits of the column count, then
    // two per box. Parse gives the boxes' columns when the count matches
    // this file's. Two digits hold at most 255: a count or a column beyond
    // that (or below 0) has no format text, empty.
    static constexpr int kMostColumnsKept = 255;
    static std::string FormatText(int columnCount, const TCSVColumns &columns);
    bool ParseFormat(const std::string &text, TCSVColumns &columns) const;

    // Reads, converts and draws the rows; false when nothing was drawn (the
    // user was told why, or declined). The dialog stays open then.
    bool Import(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize);

    // The layer name of a file: no folder, nothing from its first "." when
    // something but blanks comes before it.
    static std::string BaseName(const std::string &fileName);
    // The file's lines in the map's Windows-1252 (a UTF-8 file converted);
    // false when it cannot be read.
    static bool ReadLines(const std::string &fileName, std::vector<std::string> &lines);
    // A line split at the separator (double-quoted fields kept together).
    static std::vector<std::string> SplitRow(const std::string &line, char separator);
    // The values of a line by the columns; false for a blank line.
    static bool RowValues(const std::string &line, char separator, const TCSVColumns &columns, TCSVRow &row);

    std::vector<TCSVRec> Records;
    // The text of the last import's report: the rows drawn, those left out
    // and why, and how the positions were read.
    std::string LastReport;

private:
    bool ReadRows(TPMap &map, const TCSVColumns &columns, TImportReport &report);
    void Draw(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize);

    std::string fileName_;
    std::string refusal_;
    char separator_ = ',';
    bool header_ = false;
    bool headerGuess_ = false;
    int drawn_ = 0;
    int columns_ = 0;
    std::vector<std::vector<std::string>> sample_;
};
