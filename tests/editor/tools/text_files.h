// Small text files written for a test, and messages looked through.
#pragma once

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

// Writes the bytes as a file of that name in the folder; its path.
inline std::string WriteText(const QTemporaryDir &dir, const std::string &name, const std::string &bytes)
{
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Whether one of the texts holds the part.
inline bool AnyHolds(const std::vector<std::string> &texts, const std::string &part)
{
    for (const std::string &t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}
