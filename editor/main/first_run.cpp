/*
 * Checks at start that the libraries the editor depends on are registered, and repairs what is
 * missing. The two registration functions share one pattern: look up the library file recorded for
 * a class, accept it if that file exists, otherwise load the first existing candidate and call its
 * DllRegisterServer. They differ in reporting, as one shows error boxes and the other only returns
 * false. The projection function instead adds missing entries to a registry list.
 */
#include "editor/main/first_run.h"

#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"

#include "platform/automation_creation.h"
#include "platform/automation_server.h"
#include "platform/module.h"

#include <algorithm>
#include <filesystem>

std::string RegisteredServerOf(const CLSID &controlClass)
{
    const TRegLink server(HKEY_CLASSES_ROOT, "\\CLSID\\" + GuidToString(controlClass) + "\\InprocServer32");
    return server.GetString("", "");
}

TRegistrationResult EnsureControlRegistered(const CLSID &controlClass,
                                            const std::vector<std::string> &candidates)
{
    std::error_code ec;
    const std::string registered = RegisteredServerOf(controlClass);
    // A recorded path is not enough, because the library may have been moved or deleted since.
    // With ec passed, a file system error counts as "no such file" instead of throwing.
    if (!registered.empty() && std::filesystem::is_regular_file(registered, ec))
        return TRegistrationResult::AlreadyRegistered;

    const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const std::string &file) {
        return !file.empty() && std::filesystem::is_regular_file(file, ec);
    });
    // Only the first existing candidate is used. If it fails to load or register, later ones are
    // not tried.
    if (found == candidates.end()) {
        ErrorMessage("Unable to find the map control library (libKrtMap.so).");
        return TRegistrationResult::Failed;
    }
    const HMODULE library = LoadLibraryA(found->c_str());
    if (!library) {
        ErrorMessage("Unable to load the map control library (" + *found + ").");
        return TRegistrationResult::Failed;
    }
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
    // A library that does not export DllRegisterServer counts as a failed registration.
    const bool ok = registerServer && SUCCEEDED(registerServer());
    // The library stays loaded: the automation layer makes the controls
    // from it next, and unloading a Qt library mid-run is not safe.
    if (!ok) {
        ErrorMessage("Unable to register the map control (" + *found + ").");
        return TRegistrationResult::Failed;
    }
    return TRegistrationResult::Registered;
}

bool EnsureServerRegistered(const std::string &progId, const std::vector<std::string> &candidates)
{
    std::error_code ec;
    CLSID clsid{};
    // An unknown ProgID and a class whose library file is gone both fall through to the
    // candidates.
    if (SUCCEEDED(CLSIDFromProgID(progId, &clsid))) {
        const std::string registered = RegisteredServerOf(clsid);
        if (!registered.empty() && std::filesystem::is_regular_file(registered, ec))
            return true;
    }
    for (const std::string &file : candidates) {
        if (file.empty() || !std::filesystem::is_regular_file(file, ec))
            continue;
        const HMODULE library = LoadLibraryA(file.c_str());
        const auto registerServer =
            library
                ? reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"))
                : nullptr;
        // The first existing file decides the result, even when it cannot be loaded.
        return registerServer && SUCCEEDED(registerServer());
    }
    return false;
}

std::vector<std::string> EnsureProjectionModules(const std::vector<std::string> &moduleFiles)
{
    const TRegLink key(HKEY_CURRENT_USER, kProjectionsKey);
    std::vector<std::string> listed;
    for (const std::string &name : key.ValueNames()) {
        // Values of another type than text name nothing the engine loads.
        const std::string file = key.GetString(name, "");
        // The list is built from the values' data, not their names, so a module listed under some
        // other value name is not added again.
        if (!file.empty())
            listed.push_back(file);
    }
    std::vector<std::string> added;
    for (const std::string &file : moduleFiles) {
        if (file.empty() || std::find(listed.begin(), listed.end(), file) != listed.end())
            continue;
        if (key.WriteString(file, file)) {
            // Listing the new entry at once means a file given twice in moduleFiles is written
            // once. A failed write is left out of the result, and the next call tries it again.
            listed.push_back(file);
            added.push_back(file);
        }
    }
    return added;
}
