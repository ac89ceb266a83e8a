/*
 * Builds the whole list as text in memory and saves it in one go. CsvLine joins fields that
 * CsvField has quoted where needed; WriteCsvFile takes such finished lines as they are and adds
 * only the line ends.
 */
#include "editor/shell/support/csv_fields.h"

#include "editor/shell/support/messages.h"
#include "editor/shell/support/shell_routines.h"
#include "platform/file.h"
#include "platform/text_codec.h"

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    // The three characters a"b come out as the six characters "a""b".
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string> &fields)
{
    std::string line;
    // The comma depends on the position, not on the content, so an empty field keeps its column:
    // a, nothing and b give a,,b.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(fields[i]);
    }
    return line;
}

bool WriteCsvFile(const std::string &file, const std::vector<std::string> &lines, std::string &error)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    const AtomicSave saved = SaveFileAtomically(file, text);
    if (!saved)
        error = "Cannot write \"" + PathToWindows1252(file) + "\": " + saved.reason;
    return bool(saved);
}

bool WriteAndOpenCsvFile(const std::string &file, const std::vector<std::string> &lines)
{
    std::string error;
    if (!WriteCsvFile(file, lines, error)) {
        ErrorMessage(error);
        return false;
    }
    ShellOpen(0, file);
    return true;
}
