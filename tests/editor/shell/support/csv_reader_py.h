// Reads a CSV file back with Python's csv module, an outside reader of the
// format: its rows, fields joined by a unit separator (0x1F) and rows by a
// record separator (0x1E), so fields may hold any other character.
#pragma once

#include <QProcess>
#include <QString>

#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> ReadCsvWithPython(const std::string &file, std::string &error)
{
    static const char *kScript = "import csv, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                                 "    rows = list(csv.reader(f))\n"
                                 "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows)"
                                 ".encode('latin-1'))\n";
    QProcess python;
    python.start("python3", {"-c", kScript, QString::fromStdString(file)});
    std::vector<std::vector<std::string>> rows;
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        error = "python3 failed: " + python.readAllStandardError().toStdString();
        return rows;
    }
    const std::string out = python.readAllStandardOutput().toStdString();
    if (out.empty())
        return rows;
    std::vector<std::string> row(1);
    for (const char c : out) {
        if (c == '\x1e') {
            rows.push_back(row);
            row.assign(1, {});
        } else if (c == '\x1f')
            row.emplace_back();
        else
            row.back() += c;
    }
    rows.push_back(row);
    return rows;
}
