// The tree survey import without its window: the check of a survey file,
// the assignment of file columns to the survey fields (by hand, from a
// saved format of a survey template or from the remembered layout), and
// the reading of every line into tree records.
#pragma once

#include "editor/tools/tree_data.h"

#include <array>
#include <string>
#include <vector>

class TSurveyDefns;

// The survey fields, in their fixed order.
enum TTreeField : int {
    tfIdent,
    tfX,
    tfY,
    tfRadius1, // north
    tfRadius2, // east
    tfRadius3, // south, or the canopy diameter
    tfRadius4, // west
    tfStems,
    tfDiameter,
    tfRetention,
    tfHeight,
    tfDesc,
    kTreeFieldCount
};

// The keys of the fields in saved formats.
extern const char *const kTreeFieldKeys[kTreeFieldCount];

// A saved column layout: its title (the header text that recognises it)
// and its lines of key=column header.
struct TTreeFormat {
    std::string Title;
    std::vector<std::string> Lines;
};

class TTreeImportModel {
public:
    // Checks the file and reads its first lines. False, with Error() set to
    // the message for the user, when it is not a tree survey file.
    bool ScanFile(const std::string &fileName);
    const std::string &Error() const { return error_; }
    char Delimiter() const { return delimiter_; }
    bool HasHeader() const { return header_; }
    // The fields of the file's first three lines.
    const std::vector<std::vector<std::string>> &Sample() const { return sample_; }
    // The largest field count of the sample.
    int ColumnCount() const { return columnCount_; }

    // The saved formats of the templates' "[Format]" sections.
    void ReadFormats(const TSurveyDefns &templates);
    std::vector<TTreeFormat> Formats;
    // Applies the first saved format whose title is a cell of the first
    // sample row; false when none is.
    bool RecogniseFormat();

    // A field's column (1-based; 0 none) and the text its box shows.
    void SetColumn(int field, int column);
    int Column(int field) const { return columns_[size_t(field)]; }
    const std::string &BoxText(int field) const { return texts_[size_t(field)]; }
    void ClearColumns();

    // The remembered layout: two upper-case hexadecimal digits of the
    // column count, then two per field. Empty when a column does not fit.
    std::string SaveSetup() const;
    // Applies a remembered layout made for a file of this column count;
    // false, and nothing changed, for any other value.
    bool ApplyUserSetup(const std::string &value);

    // The message for missing columns, or empty when the choice will do.
    std::string CheckColumns() const;
    // Reads every record line of the file into the survey; false when none
    // was read. A line whose easting or northing column is missing (cut
    // short, or swallowed by an open quote) or holds no number is no tree:
    // it is left out and counted.
    bool ImportData(TTreeSurvey &survey);
    // The record lines the last ImportData left out, and all it read.
    int SkippedLines() const { return skipped_; }
    int RecordLines() const { return recordLines_; }
    // The message for the user about the lines left out; empty for none.
    std::string SkippedMessage() const;
    // The coordinate kind of the positions: 0 geo-referenced, 3
    // centimetres, 2 metres.
    int UnitsKind() const { return GeoReferenced ? 0 : Centimetres ? 3 : 2; }

    // Conversions of one column text.
    static double ReadCoordinate(const std::string &text);
    static double ReadRadius(const std::string &text);
    static int32_t ReadStems(const std::string &text);
    static int32_t ReadCategory(const std::string &text);
    static double ReadHeight(const std::string &text);
    // The combined diameter of the stem diameters, millimetres.
    static int32_t CombineStemDiameters(const std::vector<std::string> &texts);

    bool BS2005 = false;
    bool GeoReferenced = true;
    bool Centimetres = false;
    bool UseDiameter = false;

private:
    // The field the column belongs to, or -1.
    int FieldOfColumn(int column) const;
    // Whether the field has a column that the import reads.
    bool ReadsField(int field) const;
    // A column's header cell when that holds a name, else "Column " +
    // number; empty for no column.
    std::string HeaderText(int column) const;

    std::string fileName_;
    std::string error_;
    char delimiter_ = ',';
    bool header_ = false;
    std::vector<std::vector<std::string>> sample_;
    int columnCount_ = 0;
    int skipped_ = 0;
    int recordLines_ = 0;
    std::array<int, kTreeFieldCount> columns_{};
    std::array<std::string, kTreeFieldCount> texts_{};
};
