/*
 * Makes an object from a ProgID or class id in steps: name to class id, class id to library path,
 * library to its entry point, entry point to class object, class object to instance. System
 * classes are asked first, and the registry only when they have no answer. Registry answers and
 * loaded libraries are kept for the whole process, each table behind its own mutex. No such mutex
 * is held while a key is read or a library's entry point is called.
 */
#include "platform/automation_creation.h"

#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "platform/system_classes.h"

#include <dlfcn.h>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct LoadedServer {
    void *handle;
    DllGetClassObjectFunction getClassObject;
};

struct Servers {
    std::mutex mutex;
    std::map<std::string, LoadedServer> byPath;
};

Servers &servers()
{
    static Servers s;
    return s;
}

// Reads a key's default value in two queries, one for type and size and one for the text. Anything
// but REG_SZ fails, and *out is written only on success.
bool ReadDefault(const std::string &keyPath, std::string *out)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    LONG e = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (e == ERROR_SUCCESS && type == REG_SZ)
        e = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS || type != REG_SZ)
        return false;
    data.resize(std::min<size_t>(size, data.size()));
    // A terminator stored with the text is counted in its size: "abc" read as 4 bytes is cut to
    // length 3.
    while (!data.empty() && data.back() == '\0')
        data.pop_back();
    *out = data;
    return true;
}

// The lock stays held through dlopen, so two threads asking for one path cannot both load it. Only
// complete servers enter the table, so a failed load is tried again on the next call.
HRESULT Load(const std::string &path, LoadedServer *out)
{
    Servers &s = servers();
    std::lock_guard lock(s.mutex);
    if (auto it = s.byPath.find(path); it != s.byPath.end()) {
        *out = it->second;
        return S_OK;
    }
    // RTLD_NOW makes an unresolved symbol fail here and not in a later call. RTLD_NODELETE keeps
    // the code mapped even after the dlclose below.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    LoadedServer server{handle,
                        reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"))};
    if (!server.getClassObject) {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    s.byPath[path] = server;
    *out = server;
    return S_OK;
}

// What the registry said, kept while it stays unchanged: a host that makes
// many small objects (a point, a poly for each shape it draws) would
// otherwise read the same keys for each one. Any write to the registry, or
// a change of its folder, drops the answers; an answer read while the
// registry changed is not kept. A host uses a handful of classes: a short
// list searched in order.
template <typename Key, typename Value>
class RegistryAnswers {
public:
    // The kept answer, or the registry's change count to hand to Keep.
    template <typename Asked>
    std::optional<Value> Find(const Asked &key, uint64_t *changes)
    {
        std::lock_guard lock(mutex_);
        *changes = Follow();
        for (const auto &[k, value] : answers_)
            if (k == key)
                return value;
        return std::nullopt;
    }
    template <typename Asked>
    void Keep(const Asked &key, const Value &value, uint64_t changes)
    {
        std::lock_guard lock(mutex_);
        // Example: Find reported count 7 and a write made it 8 while the caller read the key; 8
        // differs from 7, so the possibly stale answer is dropped. Two threads that missed
        // together may both append the key, and Find returns the first.
        if (Follow() == changes)
            answers_.emplace_back(Key(key), value);
    }

private:
    // Call with mutex_ held, as it may clear answers_.
    uint64_t Follow()
    {
        const uint64_t changes = RegChangeCount();
        if (changes != changes_) {
            changes_ = changes;
            answers_.clear();
        }
        return changes;
    }
    std::mutex mutex_;
    uint64_t changes_ = 0;
    std::vector<std::pair<Key, Value>> answers_;
};

// A ProgID's class, and a class's server library.
RegistryAnswers<std::string, CLSID> &classesOfProgIds()
{
    static RegistryAnswers<std::string, CLSID> answers;
    return answers;
}
RegistryAnswers<CLSID, std::string> &serversOfClasses()
{
    static RegistryAnswers<CLSID, std::string> answers;
    return answers;
}

} // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID *out)
{
    if (!out)
        return E_POINTER;
    if (SystemClassFromProgId(progId, out))
        return S_OK;
    // A backslash would let the name reach into a subkey of some other key.
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return CO_E_CLASSSTRING;
    uint64_t changes = 0;
    if (const std::optional<CLSID> kept = classesOfProgIds().Find(progId, &changes)) {
        *out = *kept;
        return S_OK;
    }
    std::string text;
    if (!ReadDefault(std::string(progId) + "\\CLSID", &text))
        return CO_E_CLASSSTRING;
    const std::optional<GUID> clsid = GuidFromString(text);
    if (!clsid)
        return CO_E_CLASSSTRING;
    // Failures are not kept, so an unregistered name is read again each time. The text is kept as
    // spelled: another casing takes a second entry.
    classesOfProgIds().Keep(progId, *clsid, changes);
    *out = *clsid;
    return S_OK;
}

HRESULT CoGetClassObject(const CLSID &clsid, const IID &iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Any other failure is final too: the registry is not tried for a class the system knows.
    if (HRESULT hr = SystemClassObject(clsid, iid, out); hr != CLASS_E_CLASSNOTAVAILABLE)
        return hr;
    std::string path;
    uint64_t changes = 0;
    if (std::optional<std::string> kept = serversOfClasses().Find(clsid, &changes)) {
        path = std::move(*kept);
    } else {
        if (!ReadDefault("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", &path) || path.empty())
            return REGDB_E_CLASSNOTREG;
        serversOfClasses().Keep(clsid, path, changes);
    }
    LoadedServer server{};
    if (HRESULT hr = Load(path, &server); FAILED(hr))
        return hr;
    return server.getClassObject(&clsid, &iid, out);
}

HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, const IID &iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPtr<IClassFactory> factory;
    if (HRESULT hr = CoGetClassObject(clsid, IClassFactory::kIid, factory.putVoid()); FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, out);
}

HRESULT CreateObject(std::string_view progIdOrClsid, const IID &iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CLSID clsid{};
    // An opening brace selects the class id form, and a malformed one fails without being tried as
    // a ProgID.
    if (!progIdOrClsid.empty() && progIdOrClsid.front() == '{') {
        const std::optional<GUID> g = GuidFromString(progIdOrClsid);
        if (!g)
            return CO_E_CLASSSTRING;
        clsid = *g;
    } else if (HRESULT hr = CLSIDFromProgID(progIdOrClsid, &clsid); FAILED(hr)) {
        return hr;
    }
    return CoCreateInstance(clsid, nullptr, iid, out);
}
