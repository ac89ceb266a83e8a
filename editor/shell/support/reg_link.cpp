/*
 * Reads and writes registry values through short-lived keys. A TRegLink holds just a root and a
 * path; each operation opens an OpenKey in the mode it needs, and the key closes when the
 * operation returns. SetHive and SetKey check the link and show a message, but a bad link is still
 * stored. TWindowsReg fixes the link to one key, while TCOMRegistration moves it from key to key
 * during construction and keeps the results in fields.
 */
#include "editor/shell/support/reg_link.h"

#include "editor/shell/support/messages.h"
#include "platform/text_codec.h"

#include <QString>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

// The platform's paths carry no leading backslash.
std::string PlatformPath(const std::string &key)
{
    // "\Software\X" becomes "Software\X". When there are backslashes alone, the search gives npos,
    // which min brings down to the size, so the result is empty and substr stays in range.
    return key.substr(std::min(key.find_first_not_of('\\'), key.size()));
}

// An open key, closed when it goes.
class OpenKey {
public:
    ~OpenKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    enum Mode { Read, Change, Create };
    // Create makes a missing key, while Read and Change fail on one. Call it once per object: a
    // second successful Open would overwrite the handle without closing the first.
    bool Open(HKEY hive, const std::string &path, Mode mode)
    {
        const std::string sub = PlatformPath(path);
        if (mode == Create)
            return RegCreateKeyExA(hive, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, &key_, nullptr) == ERROR_SUCCESS;
        return RegOpenKeyExA(hive, sub.c_str(), 0, mode == Read ? KEY_READ : KEY_ALL_ACCESS, &key_) ==
               ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

private:
    // Stays 0 until an open succeeds, which tells the destructor whether there is a key to close.
    // A copy would close the same handle twice, so pass the object by reference.
    HKEY key_ = 0;
};

std::string AccountFullName()
{
    // The entry lies in storage that a later getpwuid call may overwrite, so its texts are copied
    // into strings at once.
    const passwd *pw = getpwuid(getuid());
    if (!pw)
        return {};
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    // The full name is the part before the first comma: "Full Name,Room 2" gives "Full Name".
    // Without a comma find gives npos and the whole text stays. An empty result falls back to the
    // login name.
    gecos = gecos.substr(0, gecos.find(','));
    const std::string name = gecos.empty() ? std::string(pw->pw_name ? pw->pw_name : "") : gecos;
    return ToWindows1252(QString::fromLocal8Bit(name.c_str()));
}

} // namespace

TRegLink::TRegLink(HKEY hive, std::string key)
{
    // The key is still empty here, so SetHive checks nothing and the link is checked once, in
    // SetKey. A hive of 0 skips that check too.
    SetHive(hive);
    SetKey(std::move(key));
}

void TRegLink::SetHive(HKEY hive)
{
    hive_ = hive;
    if (!key_.empty())
        Validate();
}

void TRegLink::SetKey(std::string key)
{
    key_ = std::move(key);
    if (hive_ != 0)
        Validate();
}

void TRegLink::Validate() const
{
    // The roots are consecutive numbers, so a range test covers them. The empty test must come
    // before front() and back(), which need at least one character.
    if (hive_ < HKEY_CLASSES_ROOT || hive_ > HKEY_DYN_DATA)
        InfoMessage("Hive value out of range.");
    else if (key_.empty())
        InfoMessage("Key has not been initialised.");
    else if (key_.front() != '\\')
        InfoMessage("Key does not begin with \"\\\".");
    else if (key_.back() == '\\')
        InfoMessage("Key must not end with \"\\\" (Win95).");
}

bool TRegLink::WriteString(const std::string &name, const std::string &value) const
{
    OpenKey key;
    // Create mode lets the first write to a new key succeed.
    if (!key.Open(hive_, key_, OpenKey::Create))
        return false;
    // A value the registry could not keep is no write: the caller hears so.
    return RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

bool TRegLink::WriteInteger(const std::string &name, int32_t value) const
{
    OpenKey key;
    if (!key.Open(hive_, key_, OpenKey::Create))
        return false;
    // The bits are kept as they are: -1 is stored as 0xFFFFFFFF, and ReadInteger turns it back
    // into -1.
    const DWORD data = DWORD(value);
    return RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

bool TRegLink::ReadString(const std::string &name, std::string &value, const std::string &defaultValue) const
{
    // The default goes in first, so each early return below leaves it in place. True means that
    // the key opened, not that the value was found.
    value = defaultValue;
    OpenKey key;
    if (!key.Open(hive_, key_, OpenKey::Read))
        return false;
    DWORD type = 0, size = 0;
    // This first query has no buffer and fetches just the type and the size in bytes; the second
    // one fills a buffer of that size.
    if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return true;
    std::string data(size, '\0');
    if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                         &size) != ERROR_SUCCESS)
        return true;
    data.resize(size);
    // The stored size normally counts the closing NUL, so the text is cut at the first one: four
    // bytes "abc\0" give "abc". Data without a NUL is taken whole.
    value = data.substr(0, data.find('\0'));
    return true;
}

// A key that did not open and a missing value both give the default here; use ReadString to tell
// them apart.
std::string TRegLink::GetString(const std::string &name, const std::string &defaultValue) const
{
    std::string value;
    ReadString(name, value, defaultValue);
    return value;
}

bool TRegLink::ReadInteger(const std::string &name, int32_t &value, int32_t defaultValue) const
{
    value = defaultValue;
    OpenKey key;
    if (!key.Open(hive_, key_, OpenKey::Read))
        return false;
    DWORD type = 0, data = 0, size = sizeof data;
    // The size goes in as the room in data and comes back as the value's length. Both type and
    // size must match before data is used.
    if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof data)
        value = int32_t(data);
    return true;
}

int32_t TRegLink::GetInteger(const std::string &name, int32_t defaultValue) const
{
    int32_t value = 0;
    ReadInteger(name, value, defaultValue);
    return value;
}

std::vector<std::string> TRegLink::ValueNames() const
{
    std::vector<std::string> names;
    OpenKey key;
    if (!key.Open(hive_, key_, OpenKey::Read))
        return names;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        // Set again on each pass, because the call replaces the buffer's size with the length of
        // the name it returns.
        DWORD length = sizeof name;
        if (RegEnumValueA(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

bool TRegLink::KeyExists() const
{
    OpenKey key;
    return key.Open(hive_, key_, OpenKey::Read);
}

bool TRegLink::DeleteKey() const
{
    // The test is made on the stripped path, so a key of "\" counts as the root as well.
    const std::string sub = PlatformPath(key_);
    // The root itself is never deleted.
    return !sub.empty() && RegDeleteTreeA(hive_, sub.c_str()) == ERROR_SUCCESS;
}

bool TRegLink::DeleteValue(const std::string &name) const
{
    OpenKey key;
    // Change mode keeps a delete from creating a missing key.
    if (!key.Open(hive_, key_, OpenKey::Change))
        return false;
    return RegDeleteValueA(key.get(), name.c_str()) == ERROR_SUCCESS;
}

TWindowsReg::TWindowsReg() : TRegLink(HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\Windows NT\\CurrentVersion")
{
}

std::string TWindowsReg::RegisteredOwner() const
{
    const std::string owner = GetString("RegisteredOwner", "");
    return owner.empty() ? AccountFullName() : owner;
}

std::string TWindowsReg::RegisteredOrganisation() const { return GetString("RegisteredOrganisation", ""); }

// The values are read once, so later changes in the registry do not show. Each read moves the
// link, so afterwards Key() is the TypeLib path.
TCOMRegistration::TCOMRegistration(std::string progId) : progId_(std::move(progId))
{
    SetHive(HKEY_CLASSES_ROOT);
    clsid_ = ReadDefault("\\" + progId_ + "\\CLSID", "Not Found");
    // The text must equal the default passed above, since it is the sign of a missing class. The
    // reads below still run, with "Not Found" in place of the class id.
    registered_ = clsid_ != "Not Found";
    classProgId_ = ReadDefault("\\CLSID\\" + clsid_ + "\\ProgID", "[Not Found]");
    inprocServer_ = ReadDefault("\\CLSID\\" + clsid_ + "\\InprocServer32", "[Not Found]");
    version_ = ReadDefault("\\CLSID\\" + clsid_ + "\\Version", "[Not Found]");
    typeLib_ = ReadDefault("\\CLSID\\" + clsid_ + "\\TypeLib", "[Not Found]");
}

std::string TCOMRegistration::ReadDefault(const std::string &key, const std::string &missing)
{
    // Replaces the link's key, and the link stays there after the read.
    SetKey(key);
    std::string value;
    ReadString("", value, missing);
    return value;
}

TSKWRegistration::TSKWRegistration() : TCOMRegistration("SkerrowExgAuto.DataStore") {}

TXceedRegistration::TXceedRegistration() : TCOMRegistration("XceedSoftware.XceedZip.4") {}
