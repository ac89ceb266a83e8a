/*
 * Splits, joins and edits path strings without touching the file system. The searches accept both
 * separators, while whatever is added is kPathSeparator. ChangeFileExt and HasExtension build on
 * ExtractFileExt, so the three agree on what an extension is.
 */
#include "editor/shell/support/paths.h"

#include <algorithm>

namespace {

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// Changes A to Z alone, whatever the locale; bytes of accented letters pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    if (path.empty())
        return parts;
    // The empty first part marks an absolute path. Further leading separators add nothing, so
    // "//a" gives "", "a".
    if (IsPathSeparator(path.front()))
        parts.emplace_back();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end]))
            ++end;
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string JoinPath(const std::vector<std::string> &parts)
{
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += kPathSeparator;
        path += parts[i];
    }
    // A path of the empty first part alone is the root.
    if (parts.size() == 1 && parts[0].empty())
        path = std::string(1, kPathSeparator);
    return path;
}

std::string NativePath(std::string_view path)
{
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', kPathSeparator);
    return native;
}

std::string PathJoin(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string path(folder);
    if (!IsPathSeparator(path.back()))
        path += kPathSeparator;
    // Leading separators of name are dropped so that an absolute name still lands below folder:
    // "/a" and "/b" give "/a/b". With an empty folder the name was returned above with its
    // separators kept.
    while (!name.empty() && IsPathSeparator(name.front()))
        name.remove_prefix(1);
    path += name;
    return path;
}

// An empty path comes back as "/", which is the root and not the current folder.
std::string IncludeTrailingSeparator(std::string_view path)
{
    std::string result(path);
    if (result.empty() || !IsPathSeparator(result.back()))
        result += kPathSeparator;
    return result;
}

std::string ExtractFileName(std::string_view path)
{
    const size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFilePath(std::string_view path)
{
    const size_t sep = LastSeparator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtractFileExt(std::string_view path)
{
    const size_t sep = LastSeparator(path);
    const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const size_t dot = path.rfind('.');
    // A point before the file name belongs to a folder: in "a.b/c" the name starts at 4 and the
    // point is at 1, so there is no extension. A name such as ".cfg" is all extension.
    if (dot == std::string_view::npos || dot < nameStart)
        return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    const std::string old = ExtractFileExt(path);
    // The extension is the tail of path, so cutting its length is enough: "a/b.tif" has 7
    // characters, less 4 leaves "a/b".
    std::string result(path.substr(0, path.size() - old.size()));
    result += ext;
    return result;
}

bool HasExtension(std::string_view path, std::string_view ext)
{
    return SameTextIgnoringCase(ExtractFileExt(path), ext);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}
