/*
 * Turns device paths into local ones and lists local folders as the device would show them. A
 * device path is split into parts, each part is checked, and the parts are joined to the root
 * while links on the way are looked for. Listings filter names through the mask matcher, and the
 * preferred store is found from such a listing by the attribute that marks a storage card. Nothing
 * is kept between calls, so each answer reflects the disk at that moment.
 */
#include "modules/rapi/device_paths.h"

#include <QString>

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

std::string DeviceTextToUtf8(const WCHAR *text, size_t limit)
{
    if (!text)
        return {};
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return QString::fromUtf16(text, qsizetype(n)).toStdString();
}

std::u16string Utf8ToDeviceText(const std::string &text)
{
    return QString::fromStdString(text).toStdU16String();
}

std::optional<std::string> DevicePathToLocal(const std::string &root, const std::string &devicePath,
                                             bool mask)
{
    if (root.empty() || devicePath.empty())
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // Empty parts are dropped, so leading, doubled and trailing separators do not count: "\A\\B\"
    // gives "A" and "B".
    const auto flush = [&]() {
        if (!part.empty())
            parts.push_back(part);
        part.clear();
    };
    for (char c : devicePath) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string &p = parts[i];
        if (p == "." || p == "..")
            return std::nullopt;
        const bool last = i + 1 == parts.size();
        for (char c : p) {
            const auto u = (unsigned char)c;
            if (u < 32 || u == 127 || c == ':' || c == '<' || c == '>' || c == '|' || c == '"')
                return std::nullopt;
            // Wildcards pass only in the last part of a mask; "\Maps\*.gdb" is taken, "\M*\a.gdb"
            // is not.
            if ((c == '*' || c == '?') && !(mask && last))
                return std::nullopt;
        }
    }
    std::string local = root;
    while (local.size() > 1 && local.back() == '/')
        local.pop_back();
    bool there = true; // below a part that is not there yet, nothing can be a link
    for (const std::string &p : parts) {
        local += "/" + p;
        struct stat st {};
        if (there && lstat(local.c_str(), &st) != 0)
            there = false;
        else if (there && S_ISLNK(st.st_mode))
            return std::nullopt;
    }
    return local;
}

bool DeviceNameMatches(const std::string &pattern, const std::string &name)
{
    // Answered before fnmatch, which would want a dot in the name for "*.*" and, with FNM_PERIOD,
    // would hide names that begin with one.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

std::vector<DeviceEntry> ListDeviceFolder(const std::string &folder, const std::string &pattern)
{
    std::vector<DeviceEntry> entries;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == kStorageCardMarker || !DeviceNameMatches(pattern, name))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat describes a link itself where stat would describe its target, so links can be left
        // out.
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        // The name and its closing zero must fit in MAX_PATH units; Fill in the RAPI module copies
        // it without a length check.
        if (Utf8ToDeviceText(name).size() >= size_t(MAX_PATH))
            continue;
        DeviceEntry entry{name, 0, 0, int64_t(st.st_mtime)};
        if (S_ISDIR(st.st_mode)) {
            entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
            struct stat marker {};
            if (lstat((path + "/" + kStorageCardMarker).c_str(), &marker) == 0 && S_ISREG(marker.st_mode))
                entry.attributes |= FILE_ATTRIBUTE_TEMPORARY;
        } else if (S_ISREG(st.st_mode)) {
            entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
            entry.size = uint64_t(st.st_size);
        } else
            continue;
        entries.push_back(entry);
    }
    closedir(dir);
    // readdir promises no order; sorting by bytes makes "the first storage card" the same one on
    // each call.
    std::sort(entries.begin(), entries.end(),
              [](const DeviceEntry &a, const DeviceEntry &b) { return a.name < b.name; });
    return entries;
}

std::string PreferredStorePath(const std::string &root)
{
    for (const DeviceEntry &e : ListDeviceFolder(root, "*"))
        if (e.attributes & FILE_ATTRIBUTE_TEMPORARY)
            return "\\" + e.name + "\\Skerrow Database";
    return "\\Skerrow Database";
}
