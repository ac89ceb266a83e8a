// Small text files written for a test, and messages looked through.
#pragma once

#include "platform/text_codec.h"

#include <QTemporaryDir>
#include <filesystem>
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

// A folder whose name has an accented letter ("P\u00e9tanque"), made in the
// folder: its path as the file system spells it (UTF-8), and that path as a
// Windows-1252 message shows it.
struct AccentedFolder {
    std::string native;
    std::string shown;
};
inline AccentedFolder MakeAccentedFolder(const QTemporaryDir &dir)
{
    AccentedFolder folder{dir.path().toStdString() + "/P\xC3\xA9tanque",
                          ToWindows1252(dir.path()) + "/P\xE9tanque"};
    std::filesystem::create_directories(folder.native);
    return folder;
}
