#include "editor/shell/support/csv_fields.h"

#include "editor/shell/support/messages.h"
#include "editor/shell/support/shell_routines.h"

#include <QFile>
#include <QSaveFile>

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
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
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(fields[i]);
    }
    return line;
}

bool WriteCsvFile(const std::string &file, const std::vector<std::string> &lines, std::string &error)
{
    QSaveFile out(QFile::decodeName(file.c_str()));
    // The rename replaces the target even where its folder refuses to let
    // the target itself be rewritten in place.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        error = "Cannot write \"" + file + "\": " + out.errorString().toStdString();
        return false;
    }
    for (const std::string &line : lines) {
        const std::string ended = line + "\r\n";
        if (out.write(ended.data(), qint64(ended.size())) != qint64(ended.size())) {
            error = "Cannot write \"" + file + "\": " + out.errorString().toStdString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        error = "Cannot write \"" + file + "\": " + out.errorString().toStdString();
        return false;
    }
    return true;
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
