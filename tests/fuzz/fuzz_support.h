// What the fuzz targets share: a check that stops the run where it fails,
// and a temporary folder of the run's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// A new folder below /tmp named from the prefix, made once per run.
inline std::filesystem::path FuzzFolder(const std::string &prefix)
{
    std::string name = "/tmp/" + prefix + "_XXXXXX";
    check(mkdtemp(name.data()) != nullptr);
    return std::filesystem::path(name);
}
