// What the fuzz targets share: a check that stops the run where it fails,
// a temporary folder of the run's own, and the input written as a file.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Writes the bytes as the file at path, replacing what it held.
inline void PutBytes(const std::filesystem::path &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}
