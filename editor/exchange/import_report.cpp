/*
 * Collects counts, warnings and notes while an import runs and turns them into one text at the
 * end. What was left out is kept as entries in the order first reported, and the totals and the
 * text are both worked out from that list. Finish builds the text, traces it and may show it.
 * Nothing here resets the counts, so a second import needs a report of its own.
 */
#include "editor/exchange/import_report.h"

#include "editor/shell/map/idents.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"

#include "platform/text_codec.h"

std::string TImportReport::FileSource(const std::string &path)
{
    return PathToWindows1252(ExtractFileName(path));
}

void TImportReport::LeftOut(const std::string &singular, const std::string &plural, const std::string &reason,
                            int count)
{
    // Callers can pass a count of 0 without asking first, and no entry ever starts with nothing to
    // report.
    if (count <= 0)
        return;
    for (Entry &e : leftOut_)
        if (e.singular == singular && e.reason == reason) {
            e.count += count;
            return;
        }
    leftOut_.push_back({singular, plural, reason, count});
}

void TImportReport::FewPointParts(int count)
{
    LeftOut("line or polygon of too few points", "lines or polygons of too few points",
            "a line needs two points, a polygon three", count);
}

void TImportReport::IdentifierProblems(const TIDLogger &logger)
{
    // Entries by their kind (the low four bits); an entry of two kinds at
    // once counts as neither.
    int kinds[16] = {};
    for (int i = 0; i < logger.Count(); ++i)
        ++kinds[logger.Get(i) & 15];
    const int empty = kinds[TIDLogger::kEmpty], duplicate = kinds[TIDLogger::kDuplicate];
    const int tooLong = kinds[TIDLogger::kTooLong], description = kinds[TIDLogger::kDescriptionCut];
    LeftOut("empty identifier", "empty identifiers", "no identifier was given", empty);
    LeftOut("identifier cut short", "identifiers cut short",
            "longer than " + std::to_string(TIdents::kMaxLength) + " characters", tooLong);
    LeftOut("description cut short", "descriptions cut short", "longer than the map keeps", description);
    // Renamed duplicates are a note and not a left-out entry, so alone they do not bring up the
    // report. With none, the empty string is dropped by Note.
    Note(duplicate == 0 ? std::string()
                        : std::to_string(duplicate) +
                              (duplicate == 1 ? " identifier that another object had was"
                                              : " identifiers that other objects had were") +
                              " made unique.");
}

void TImportReport::Warn(const std::string &line)
{
    if (!line.empty())
        warnings_.push_back(line);
}

void TImportReport::Note(const std::string &line)
{
    if (!line.empty())
        notes_.push_back(line);
}

int TImportReport::LeftOutCount(const std::string &singular) const
{
    int n = 0;
    // One kind may have several entries, one for each reason, so the sum runs over the whole list.
    for (const Entry &e : leftOut_)
        n += e.singular == singular ? e.count : 0;
    return n;
}

int TImportReport::LeftOutTotal() const
{
    int n = 0;
    for (const Entry &e : leftOut_)
        n += e.count;
    return n;
}

std::string TImportReport::Text() const
{
    std::string text = "Imported" + (Source.empty() ? std::string() : " from " + Source) + ": " +
                       std::to_string(importedCount_) + (importedCount_ == 1 ? " object." : " objects.");
    if (!leftOut_.empty()) {
        text += "\r\rLeft out or cut short:";
        for (const Entry &e : leftOut_)
            text += "\r  " + std::to_string(e.count) + " " + (e.count == 1 ? e.singular : e.plural) +
                    (e.reason.empty() ? std::string() : ": " + e.reason) + ".";
    }
    if (!warnings_.empty() || !notes_.empty()) {
        // This CR ends the line before; each line below brings its own, which leaves one blank
        // line between the parts.
        text += "\r";
        for (const std::string &line : warnings_)
            text += "\r" + line;
        for (const std::string &line : notes_)
            text += "\r" + line;
    }
    return text;
}

std::string TImportReport::Finish(bool show) const
{
    const std::string text = Text();
    // Traced before the test, so a report that is not shown still leaves its text in the trace.
    Global().TraceText("Import report : " + text);
    if (show && WorthShowing())
        InfoMessage(text);
    return text;
}
