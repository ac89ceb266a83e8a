#include "engine/view/projection/projection_manager.h"

#include "engine/view/projection/unit_table.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *kDummyText = "ProjMan_DUMMY:\n this function should not be called\n it is called "
                                   "because a proper function\n was not found";
constexpr const char *kBindWarning = "error loading function from projection dll";
constexpr const char *kNoModuleName = "can't find module name";

// Calls f(slot, entry name) for the record's ten entry slots.
template <class F>
void ForEachEntry(ProjectionTag &tag, F f)
{
    const char *const *n = kProjectionEntryNames;
    f(tag.Forward, n[0]);
    f(tag.Backward, n[1]);
    f(tag.Setup, n[2]);
    f(tag.Constructor, n[3]);
    f(tag.Destructor, n[4]);
    f(tag.Identify, n[5]);
    f(tag.SetForwardScale, n[6]);
    f(tag.SetBackwardScale, n[7]);
    f(tag.GetProjInfo, n[8]);
    f(tag.StringBasedSetup, n[9]);
}

// One placeholder per entry signature, so that a call through a slot never
// goes to a function of another signature.
template <class R, class... A>
void SetPlaceholder(R (*&slot)(A...))
{
    slot = [](A...) { return R(ProjMan_dummy()); };
}

template <typename Proc>
bool Bind(HMODULE lib, const char *name, Proc *slot)
{
    FARPROC p = GetProcAddress(lib, name);
    if (!p)
        return false;
    *slot = reinterpret_cast<Proc>(p);
    return true;
}

// Binds the ten entries of the record's module; false when one is missing.
bool BindsEveryEntry(ProjectionTag *tag)
{
    bool all = true;
    ForEachEntry(*tag, [&](auto &slot, const char *name) { all &= Bind(tag->hLib, name, &slot); });
    return all;
}

std::string BareFileName(const std::string &path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The file name each loaded module was loaded by, so that a copy reloads the
// same module by name (a module's own path may be longer than any buffer).
class LoadedModuleNames {
public:
    void Remember(HMODULE lib, const std::string &fileName)
    {
        std::lock_guard lock(mutex_);
        names_[lib] = fileName;
    }
    std::string Find(HMODULE lib)
    {
        std::lock_guard lock(mutex_);
        const auto it = names_.find(lib);
        return it == names_.end() ? std::string() : it->second;
    }

private:
    std::mutex mutex_;
    std::map<HMODULE, std::string> names_;
};

LoadedModuleNames &ModuleNames()
{
    static LoadedModuleNames names;
    return names;
}

// Loads a module by its bare file name from the modules folder into the
// record, but only when it is registered and binds all ten entries: a module
// that lacks one is freed again and the record is left as it was, with a
// warning when asked for.
int LoadModuleByName(const std::string &name, ProjectionTag *tag, bool warn = true)
{
    if (!IsRegisteredProjectionModule(name))
        return 0;
    const HMODULE lib = LoadLibraryA((ProjectionModulesFolder() + name).c_str());
    if (!lib)
        return 0;
    ProjectionTag bound{};
    ProjMan_InitProjection(&bound);
    bound.hLib = lib;
    if (!(warn ? ProjMan_SetProjectionDynamicFunctions(&bound) : BindsEveryEntry(&bound))) {
        FreeLibrary(lib);
        return 0;
    }
    ModuleNames().Remember(lib, name);
    ProjMan_FreeProjection(tag);
    // The bound module's entries under the record's own systems and units.
    CopyCoordinateSystems(bound, *tag);
    *tag = bound;
    tag->hInstanceData = tag->Constructor();
    return 1;
}

// Whether the record's Forward slot holds its module's Backward entry.
bool ConvertsExchanged(const ProjectionTag &tag)
{
    if (!tag.hLib)
        return false;
    const FARPROC backward = GetProcAddress(tag.hLib, kProjectionEntryNames[1]);
    return backward && reinterpret_cast<FARPROC>(tag.Forward) == backward;
}

// Opens the "Projections" key under the current user, else the machine.
HKEY OpenProjectionsKey()
{
    const std::string path = std::string(kEngineSettingsKey) + "\\" + kProjectionsSubkey;
    HKEY key = 0;
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
            return key;
    return 0;
}

// The registered module file names, in the order of the key's values.
std::vector<std::string> RegisteredModules()
{
    std::vector<std::string> names;
    const HKEY key = OpenProjectionsKey();
    if (!key)
        return names;
    for (DWORD i = 0;; ++i) {
        char valueName[128];
        DWORD nameLength = sizeof valueName;
        DWORD type = 0;
        BYTE data[261];
        DWORD dataSize = 260;
        const LONG e = RegEnumValueA(key, i, valueName, &nameLength, nullptr, &type, data, &dataSize);
        if (e == ERROR_NO_MORE_ITEMS || e == ERROR_INVALID_HANDLE || e == ERROR_KEY_DELETED)
            break;
        if (e != ERROR_SUCCESS || type != REG_SZ)
            continue; // too long, or not a string
        data[dataSize] = 0;
        const std::string file(reinterpret_cast<const char *>(data));
        if (IsPlainModuleName(file))
            names.push_back(file);
    }
    RegCloseKey(key);
    return names;
}

} // namespace

std::string ProjectionModulesFolder()
{
    // The environment names another folder for tests and relocated installs;
    // a document never does.
    if (const char *env = std::getenv("MAP_MODULES_DIR"); env && *env) {
        std::string folder = env;
        return folder.back() == '/' ? folder : folder + '/';
    }
    // Beside the engine library; a program linked with the engine's parts
    // directly (the tests) finds the library folder next to its own.
    const std::string own = ModuleFolderOf(reinterpret_cast<const void *>(&ProjMan_LoadProjection));
    if (own.empty())
        return {};
    std::error_code ec;
    for (const char *relative : {"modules", "../lib/modules"})
        if (std::filesystem::is_directory(own + relative, ec))
            return own + relative + "/";
    return own + "modules/";
}

bool IsPlainModuleName(const std::string &name)
{
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

bool IsRegisteredProjectionModule(const std::string &fileName)
{
    if (!IsPlainModuleName(fileName))
        return false;
    const std::vector<std::string> names = RegisteredModules();
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

int ProjMan_InitProjection(ProjectionTag *tag)
{
    tag->hLib = 0;
    tag->hInstanceData = 0;
    tag->reserved[0] = tag->reserved[1] = 0;
    return ProjMan_SetInternalDynamicFunctions(tag);
}

int ProjMan_SetInternalDynamicFunctions(ProjectionTag *tag)
{
    ForEachEntry(*tag, [](auto &slot, const char *) { SetPlaceholder(slot); });
    return 1;
}

void ProjMan_SetDefaultUnits(ProjectionTag *tag)
{
    tag->baseKind = CS_CARTESIAN;
    tag->baseUnit = 4;
    tag->baseDatum = 43;
    tag->transformedKind = CS_CARTESIAN;
    tag->transformedUnit = 4;
    tag->transformedDatum = 43;
    tag->areaUnit = 20;
    tag->lengthUnit = 5;
}

int ProjMan_LoadProjection(const char *path, ProjectionTag *tag)
{
    // A path comes from a document or a dialog: only its file name counts,
    // and only a registered module in the modules folder is ever loaded.
    if (!path || !tag)
        return 0;
    return LoadModuleByName(BareFileName(path), tag);
}

std::string ProjectionModuleFileName(const ProjectionTag *tag)
{
    return tag && tag->hLib ? ModuleNames().Find(tag->hLib) : std::string();
}

bool SameProjectionModule(const ProjectionTag &a, const ProjectionTag &b)
{
    if (!a.hLib || !b.hLib)
        return !a.hLib && !b.hLib;
    if (ProjectionModuleFileName(&a) != ProjectionModuleFileName(&b))
        return false;
    if (!a.hInstanceData || !b.hInstanceData)
        return !a.hInstanceData && !b.hInstanceData;
    const size_t size = GlobalSize(a.hInstanceData);
    if (size != GlobalSize(b.hInstanceData))
        return false;
    const void *pa = GlobalLock(a.hInstanceData);
    const void *pb = GlobalLock(b.hInstanceData);
    const bool same = pa && pb && std::memcmp(pa, pb, size) == 0;
    GlobalUnlock(a.hInstanceData);
    GlobalUnlock(b.hInstanceData);
    return same;
}

int ProjMan_FreeProjection(ProjectionTag *tag)
{
    if (tag->hLib) {
        tag->Destructor(tag->hInstanceData);
        FreeLibrary(tag->hLib);
        ProjMan_InitProjection(tag);
    }
    return 1;
}

int ProjMan_SetProjectionDynamicFunctions(ProjectionTag *tag)
{
    const bool all = BindsEveryEntry(tag);
    if (!all)
        ProjMan_Warning(kBindWarning);
    return all ? 1 : 0;
}

int ProjMan_SetBackwardAndForwardFunctions(ProjectionTag *tag)
{
    if (tag->hLib)
        ProjMan_SetProjectionDynamicFunctions(tag);
    const bool baseSpheric = tag->baseKind & CS_SPHERIC;
    const bool transformedSpheric = tag->transformedKind & CS_SPHERIC;
    if (!baseSpheric && transformedSpheric) {
        std::swap(tag->Forward, tag->Backward);
        return 0;
    }
    return 1;
}

int ProjMan_UpdateScales(ProjectionTag *tag, int notExchanged)
{
    if (!tag->hLib)
        return 1;
    const tagUnitInfo *base = FindUnitInfo(tag->baseUnit);
    const tagUnitInfo *transformed = FindUnitInfo(tag->transformedUnit);
    // The forward scale is for the side before the module's Forward and the
    // backward scale for the side after it; after an exchange the two systems
    // change sides, and each datum goes with its system's unit, so that a
    // module shifting between the datums shifts the right way.
    const tagUnitInfo *forwardUnit = notExchanged ? base : transformed;
    const tagUnitInfo *backwardUnit = notExchanged ? transformed : base;
    const int32_t forwardDatum = notExchanged ? tag->baseDatum : tag->transformedDatum;
    const int32_t backwardDatum = notExchanged ? tag->transformedDatum : tag->baseDatum;
    if (forwardUnit)
        tag->SetForwardScale(tag->hInstanceData, 1.0 / forwardUnit->factor, forwardDatum);
    if (backwardUnit)
        tag->SetBackwardScale(tag->hInstanceData, backwardUnit->factor, backwardDatum);
    return 1;
}

int ProjMan_CopyProjection(ProjectionTag *destination, const ProjectionTag *source)
{
    int result = 1;
    if (!source->hLib) {
        ProjMan_FreeProjection(destination);
    } else {
        // Reloaded by the name it was loaded by, through the same checks as
        // every load, never by a path read back from the loaded module.
        const std::string name = ProjectionModuleFileName(source);
        if (name.empty()) {
            ProjMan_Warning(kNoModuleName);
            result = 0;
        } else {
            result = LoadModuleByName(name, destination);
            // The copy converts as its source does: the entries of a source
            // whose direction step exchanged them (a cartesian map shown in
            // a spheric world) are exchanged in the copy too.
            if (result && ConvertsExchanged(*source))
                std::swap(destination->Forward, destination->Backward);
            if (result && source->hInstanceData && destination->hInstanceData) {
                const void *from = GlobalLock(source->hInstanceData);
                void *to = GlobalLock(destination->hInstanceData);
                if (from && to)
                    std::memcpy(
                        to, from,
                        std::min(GlobalSize(destination->hInstanceData), GlobalSize(source->hInstanceData)));
                GlobalUnlock(source->hInstanceData);
                GlobalUnlock(destination->hInstanceData);
            }
        }
    }
    CopyCoordinateSystems(*destination, *source);
    return result;
}

int ProjMan_Setup(HWND parent, ProjectionTag *tag) { return tag->Setup(parent, tag->hInstanceData); }

int ProjMan_Identify(ProjectionTag *tag, char *buffer, int length) { return tag->Identify(buffer, length); }

int ProjMan_GetProjInfo(ProjectionTag *tag, tagProjInfo *info)
{
    return tag->GetProjInfo(tag->hInstanceData, info);
}

namespace {

// Entered once when the engine loads; warnings may come from any thread.
struct WarningHandler {
    std::mutex mutex;
    ProjectionWarningHandler handler;
};

WarningHandler &warningHandler()
{
    static WarningHandler h;
    return h;
}

} // namespace

int ProjMan_Warning(const char *text)
{
    ProjectionWarningHandler handler;
    {
        WarningHandler &h = warningHandler();
        const std::lock_guard lock(h.mutex);
        handler = h.handler;
    }
    if (handler)
        handler({text ? text : "", kProjectionWarningCaption, MB_OK});
    return 1;
}

ProjectionWarningHandler SetProjectionWarningHandler(ProjectionWarningHandler handler)
{
    WarningHandler &h = warningHandler();
    const std::lock_guard lock(h.mutex);
    return std::exchange(h.handler, std::move(handler));
}

int ProjMan_dummy()
{
    ProjMan_Warning(kDummyText);
    return 0;
}

HGLOBAL ProjMan_GetProjectionList()
{
    std::string list;
    const std::string folder = ProjectionModulesFolder();
    for (const std::string &file : RegisteredModules()) {
        ProjectionTag scratch{};
        ProjMan_InitProjection(&scratch);
        const std::string full = folder + file;
        // A registered library that is no projection module (the UTM
        // helper the grid references load is one) is only left out: the
        // list is built each time a projection is to be chosen.
        if (!LoadModuleByName(file, &scratch, false))
            continue;
        char name[261] = {};
        if (scratch.Identify(name, 260)) {
            name[260] = 0;
            list += std::string(name) + '\0' + full + '\0';
        }
        ProjMan_FreeProjection(&scratch);
    }
    if (list.empty())
        return 0;
    const HGLOBAL block = GlobalAlloc(GHND, list.size() + 1);
    if (!block)
        return 0;
    auto *p = static_cast<char *>(GlobalLock(block));
    std::memcpy(p, list.data(), list.size());
    GlobalUnlock(block);
    return block;
}
