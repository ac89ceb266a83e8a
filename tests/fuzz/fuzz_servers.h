// What the fuzz targets that create automation servers share: registry and
// profile folders of the run's own, in which a server library is loaded and
// registered as the program registers its servers.
#pragma once

#include "tests/fuzz/fuzz_support.h"

#include "platform/automation_server.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

inline void RegisterServerModule(const std::filesystem::path &base, const char *module)
{
    setenv("MAP_REGISTRY_DIR", (base / "registry").c_str(), 1);
    setenv("MAP_PROFILE_DIR", (base / "profiles").c_str(), 1);
    void *library = dlopen(module, RTLD_NOW | RTLD_NODELETE);
    check(library != nullptr);
    const auto reg = reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    check(reg && SUCCEEDED(reg()));
}
