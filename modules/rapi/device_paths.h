// The emulated device's file system: device paths ("\Folder\File.gdb")
// mapped below the local folder that stands for the device, and the
// listings of its folders. A path that could leave that folder is refused:
// "." and ".." parts, drive letters and other ":" names, control and
// wildcard characters, and any part that is a symbolic link.
#pragma once

#include "platform/rapi.h"

#include <optional>
#include <string>
#include <vector>

// UTF-16 to UTF-8 and back; the UTF-16 text ends at its first zero or after
// at most `limit` units.
std::string DeviceTextToUtf8(const WCHAR *text, size_t limit);
std::u16string Utf8ToDeviceText(const std::string &text);

// The local path of a device path below root; nothing when refused. A mask
// may carry "*" and "?" in its last part.
std::optional<std::string> DevicePathToLocal(const std::string &root, const std::string &devicePath,
                                             bool mask = false);

// A mask's last part matched against a name without regard to case, as the
// device does ("*.*" matches every name).
bool DeviceNameMatches(const std::string &pattern, const std::string &name);

struct DeviceEntry {
    std::string name;
    DWORD attributes = 0;
    uint64_t size = 0;
    int64_t modified = 0; // seconds since 1970
};

// The entries of a local folder that match the pattern, sorted by name:
// files and folders, links and the storage-card marker left out; folders
// holding the marker carry FILE_ATTRIBUTE_TEMPORARY.
std::vector<DeviceEntry> ListDeviceFolder(const std::string &folder, const std::string &pattern);

// The device's preferred store: "\<first storage card>\Skerrow Database",
// else "\Skerrow Database".
std::string PreferredStorePath(const std::string &root);
