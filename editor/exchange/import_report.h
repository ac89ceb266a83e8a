// The one report at the end of an import: how many objects came in, what
// the file held that was left out (by kind, with counts and the reason) and
// the notes of decisions taken on the way (how coordinates were read, a
// coordinate system or unit the import did not follow). Every import of
// the editor gathers its report in one of these and shows it once, after
// its undo step has closed.
//
//   TImportReport report("roads.shp");
//   report.Imported(n);
//   report.LeftOut("null shape", "null shapes", "records without a shape", 2);
//   report.Warn("The .prj names ...");   // shown
//   report.Note("Positions were read as metres of OSGB.");  // shown only beside others
//   report.Finish();   // traced always; shown when anything was left out or warned of
#pragma once

#include <string>
#include <vector>

class TIDLogger;

class TImportReport {
public:
    explicit TImportReport(std::string source = {}) : Source(std::move(source)) {}

    // A file's name without its folder as the report (and a layer named
    // after the file) spells it: the file system's letters in the
    // document's Windows-1252.
    static std::string FileSource(const std::string &path);

    // Counts objects that came into the map.
    void Imported(int count = 1) { importedCount_ += count; }
    // Counts what was left out: entries of the same kind and reason add up.
    void LeftOut(const std::string &singular, const std::string &plural, const std::string &reason,
                 int count = 1);
    // Counts lines and polygon rings left out for too few points (a line
    // needs two, a ring three), under one wording for every import.
    void FewPointParts(int count);
    // The identifier problems of the batch the logger kept, by kind: empty
    // identifiers, duplicates renamed, identifiers and descriptions cut
    // short (the identifier report lists them one by one).
    void IdentifierProblems(const TIDLogger &logger);
    // A line that the user should see even when nothing was left out.
    void Warn(const std::string &line);
    // A line that goes with the report but alone does not make it shown.
    void Note(const std::string &line);

    int ImportedCount() const { return importedCount_; }
    // How many of that kind were left out (any reason).
    int LeftOutCount(const std::string &singular) const;
    int LeftOutTotal() const;
    // Whether Finish shows the report: something was left out or warned of.
    bool WorthShowing() const { return LeftOutTotal() > 0 || !warnings_.empty(); }

    // The report's text, its lines joined by CR:
    //   "Imported from <source>: <n> object(s)."
    //   "Left out:" and one line per kind: "  <n> <kind>: <reason>."
    //   then the warnings and notes, a line each.
    std::string Text() const;
    // Traces the text and, when it is worth showing and show is true, shows
    // it in an information box; the text. A dialog with a place of its own
    // for the report (a status area) passes false and shows the text there.
    std::string Finish(bool show = true) const;

    std::string Source;

private:
    struct Entry {
        std::string singular, plural, reason;
        int count = 0;
    };
    int importedCount_ = 0;
    std::vector<Entry> leftOut_;
    std::vector<std::string> warnings_;
    std::vector<std::string> notes_;
};
