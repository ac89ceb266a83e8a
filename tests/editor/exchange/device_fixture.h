// An emulated hand-held device for the mobile GIS tests: a temporary folder
// named to "RAPI.DLL" as the device, its state switches, and files read and
// written below it.
#pragma once

#include "platform/rapi.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class EmulatedDevice {
public:
    EmulatedDevice()
    {
        root = std::filesystem::path(dir.path().toStdString()) / "device";
        std::filesystem::create_directories(root);
        setenv(kDeviceFolderVariable, root.c_str(), 1);
        unsetenv(kDeviceStateVariable);
        unsetenv(kDeviceLogVariable);
    }
    ~EmulatedDevice()
    {
        unsetenv(kDeviceFolderVariable);
        unsetenv(kDeviceStateVariable);
    }
    EmulatedDevice(const EmulatedDevice &) = delete;
    EmulatedDevice &operator=(const EmulatedDevice &) = delete;

    // "none", "timeout", or "" for a device that answers.
    static void SetState(const char *state)
    {
        if (*state)
            setenv(kDeviceStateVariable, state, 1);
        else
            unsetenv(kDeviceStateVariable);
    }
    void AddStorageCard(const std::string &name) const { Write(name + "/" + kStorageCardMarker, ""); }
    // Writes a file below the device's root (relative path with "/").
    void Write(const std::string &relative, const std::string &bytes) const
    {
        WriteFile(root / relative, bytes);
    }
    std::string Read(const std::string &relative) const { return ReadFile(root / relative); }
    bool Has(const std::string &relative) const { return std::filesystem::exists(root / relative); }
    std::string Log() const { return Has(kDeviceLogName) ? Read(kDeviceLogName) : ""; }
    // A local folder beside the device for the test's own files.
    std::filesystem::path Local() const { return std::filesystem::path(dir.path().toStdString()) / "local"; }

    static void WriteFile(const std::filesystem::path &path, const std::string &bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir dir;
    std::filesystem::path root;
};
