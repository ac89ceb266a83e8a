// Comma-separated lists as spreadsheets read them: one field writer that
// quotes a field holding a comma, a quote or a line break (quotes doubled
// inside), and a file written whole through a temporary file and a rename,
// so a file that cannot be replaced keeps its old content and the failure
// is told rather than hidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The field as it stands, or quoted when it holds a comma, a double quote,
// a carriage return or a line feed.
std::string CsvField(std::string_view text);
// The fields, each through CsvField, joined by commas.
std::string CsvLine(const std::vector<std::string> &fields);

// Writes the lines, each ended by CR LF, to a temporary file in the target's
// folder that then replaces the target. True when the target now holds
// exactly these lines; otherwise the target is as it was, no temporary file
// stays and the error names the file and the reason.
bool WriteCsvFile(const std::string &file, const std::vector<std::string> &lines, std::string &error);

// Writes the lines as WriteCsvFile does and opens the file through the
// desktop; on failure a message names the file and nothing is opened.
bool WriteAndOpenCsvFile(const std::string &file, const std::vector<std::string> &lines);
