/*
 * Writes and removes the registry keys that describe classes and type libraries. The helpers at
 * the top each open and close their own key and report plain success or failure, which the four
 * public functions gather in ok. Registering stops at the first failed write and leaves the keys
 * already written, while unregistering carries on after a failure to remove as much as it can.
 * Keys that another class or library could have taken over are read back and compared before they
 * are deleted.
 */
#include "platform/automation_registration.h"

#include "platform/registry.h"

#include <QFileInfo>

namespace {

// Sets the default value (empty name) or a named string value of a key
// below HKEY_CLASSES_ROOT, creating the key.
bool SetString(const std::string &keyPath, const char *valueName, const std::string &text)
{
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes its terminator, so a text of 3 characters is written as
    // 4 bytes. A null valueName means the key's default value.
    const LONG e = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                  DWORD(text.size() + 1));
    RegCloseKey(key);
    return e == ERROR_SUCCESS;
}

// Serves the keys whose mere presence is the mark, such as Insertable and Control. A key that
// already exists is opened instead, so registering again succeeds.
bool CreateKey(const std::string &keyPath)
{
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string GetDefault(const std::string &keyPath)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char buf[512] = {};
    // One byte less than the buffer is offered, so the last byte stays zero and ends the string
    // even if the stored value has no terminator. A value longer than 511 bytes fails to read and
    // gives an empty string.
    DWORD size = sizeof buf - 1, type = 0;
    const LONG e = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(key);
    return e == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

// Removes a key with everything below it. True when it is gone (or was
// never there).
bool DeleteTree(const std::string &keyPath)
{
    const LONG e = RegDeleteTreeA(HKEY_CLASSES_ROOT, keyPath.c_str());
    // A missing key counts as success, which lets unregistering be repeated.
    return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND;
}

// Removes a key that holds neither values nor subkeys.
void DeleteIfEmpty(const std::string &keyPath)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char name[256];
    DWORD length = sizeof name;
    const bool hasKey =
        RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    // The enumeration call overwrites length with the length of the name it found, so it must be
    // set again before the next call.
    length = sizeof name;
    const bool hasValue =
        RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!hasKey && !hasValue)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, keyPath.c_str());
}

std::string TypeName(const ClassInfo &info) { return info.typeName.empty() ? info.className : info.typeName; }

} // namespace

HRESULT RegisterClassKeys(const ClassRegistration &reg, const std::string &modulePath)
{
    if (!reg.table || reg.table->info().clsid == GUID_NULL)
        return E_INVALIDARG;
    const ClassInfo &info = reg.table->info();
    const std::string clsid = GuidToString(info.clsid);
    const std::string base = "CLSID\\" + clsid;
    // The first failure makes ok false, and each later block tests it before writing anything
    // more.
    bool ok =
        SetString(base, nullptr, TypeName(info)) && SetString(base + "\\InprocServer32", nullptr, modulePath);
    if (ok && !reg.threadingModel.empty())
        ok = SetString(base + "\\InprocServer32", "ThreadingModel", reg.threadingModel);
    // The link goes both ways: the class key names the ProgID, and the ProgID key leads back
    // through its CLSID subkey. Unregistering relies on that second link to tell whose ProgID it
    // is.
    if (ok && !info.progId.empty())
        ok = SetString(base + "\\ProgID", nullptr, info.progId) &&
             SetString(info.progId, nullptr, TypeName(info)) &&
             SetString(info.progId + "\\CLSID", nullptr, clsid);
    if (ok && reg.insertable) {
        ok = CreateKey(base + "\\Insertable");
        if (ok && !info.progId.empty())
            ok = CreateKey(info.progId + "\\Insertable");
    }
    // The type library and version are written for controls only; for other classes those fields
    // have no effect here.
    if (ok && reg.control) {
        ok = CreateKey(base + "\\Control") && SetString(base + "\\MiscStatus", nullptr, "0") &&
             SetString(base + "\\MiscStatus\\1", nullptr, std::to_string(reg.miscStatus));
        // Zero is a valid resource number, so only a negative one leaves the key out. Number 101
        // in /opt/a.so gives the text "/opt/a.so, 101".
        if (ok && reg.toolboxBitmap >= 0)
            ok = SetString(base + "\\ToolboxBitmap32", nullptr,
                           modulePath + ", " + std::to_string(reg.toolboxBitmap));
        if (ok && !(reg.typeLib == GUID_NULL))
            ok = SetString(base + "\\TypeLib", nullptr, GuidToString(reg.typeLib));
        if (ok && !reg.version.empty())
            ok = SetString(base + "\\Version", nullptr, reg.version);
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClassKeys(const ClassRegistration &reg)
{
    if (!reg.table || reg.table->info().clsid == GUID_NULL)
        return E_INVALIDARG;
    const ClassInfo &info = reg.table->info();
    const std::string clsid = GuidToString(info.clsid);
    // This takes every subkey with it, whichever options the class was registered with. In the
    // later removal, the delete stands before "&& ok" so that it runs even when this one failed.
    bool ok = DeleteTree("CLSID\\" + clsid);
    // Another class may have taken the ProgID since: leave it to that one.
    if (!info.progId.empty() && FoldName(GetDefault(info.progId + "\\CLSID")) == FoldName(clsid))
        ok = DeleteTree(info.progId) && ok;
    DeleteIfEmpty("CLSID");
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterTypeLibKeys(const TypeLibRegistration &lib, const std::string &modulePath)
{
    if (lib.libid == GUID_NULL || lib.version.empty())
        return E_INVALIDARG;
    const std::string libid = GuidToString(lib.libid);
    const std::string base = "TypeLib\\" + libid + "\\" + lib.version;
    // The help folder is the one that holds the module: /opt/app/lib.so gives /opt/app. A relative
    // path is resolved against the current directory.
    const std::string folder = QFileInfo(QString::fromStdString(modulePath)).absolutePath().toStdString();
    bool ok = SetString(base, nullptr, lib.helpString) &&
              SetString(base + "\\0\\linux", nullptr, modulePath) &&
              SetString(base + "\\FLAGS", nullptr, "0") && SetString(base + "\\HELPDIR", nullptr, folder);
    for (const MemberTable *table : lib.classes) {
        if (!ok)
            break;
        const ClassInfo &info = table->info();
        // A class without a dispatch interface id has no key under Interface, and the removal
        // skips it by the same test.
        if (info.dispatchIid == GUID_NULL)
            continue;
        const std::string key = "Interface\\" + GuidToString(info.dispatchIid);
        ok = SetString(key, nullptr, info.interfaceName.empty() ? info.className : info.interfaceName) &&
             SetString(key + "\\TypeLib", nullptr, libid) &&
             SetString(key + "\\TypeLib", "Version", lib.version);
    }
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLibKeys(const TypeLibRegistration &lib)
{
    if (lib.libid == GUID_NULL || lib.version.empty())
        return E_INVALIDARG;
    const std::string libid = GuidToString(lib.libid);
    bool ok = true;
    for (const MemberTable *table : lib.classes) {
        const ClassInfo &info = table->info();
        if (info.dispatchIid == GUID_NULL)
            continue;
        const std::string key = "Interface\\" + GuidToString(info.dispatchIid);
        // An interface key that now names another library is left alone. Both sides are folded, so
        // a difference in the case of the hex digits does not matter.
        if (FoldName(GetDefault(key + "\\TypeLib")) == FoldName(libid))
            ok = DeleteTree(key) && ok;
    }
    ok = DeleteTree("TypeLib\\" + libid + "\\" + lib.version) && ok;
    // These run from the inside out: the library's key can be empty only after its version is
    // gone, and TypeLib only after the library's key is. Another version still registered keeps
    // both in place.
    DeleteIfEmpty("TypeLib\\" + libid);
    DeleteIfEmpty("TypeLib");
    DeleteIfEmpty("Interface");
    return ok ? S_OK : SELFREG_E_TYPELIB;
}
