#include "engine/kernel/settings.h"

#include "engine/kernel/kernel_types.h"
#include "engine/kernel/number_format.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/leading_number.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The engine path with a subkey after one backslash; empty when the whole
// path would not fit its 128-character limit (the subkey is refused rather
// than cut, which would name another key).
std::string enginePath(const char *subkey)
{
    std::string path = GORM_REG_PATH;
    if (subkey && *subkey) {
        path += '\\';
        path += subkey;
    }
    return path.size() < GORM_REG_PATH_MAX ? path : std::string();
}

// Keys are closed on every path out.
struct Key {
    HKEY h = 0;
    ~Key()
    {
        if (h)
            RegCloseKey(h);
    }
};

bool openKey(HKEY root, const std::string &path, Key &key)
{
    return !path.empty() && RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key.h) == ERROR_SUCCESS;
}

bool createKey(HKEY root, const std::string &path, Key &key)
{
    return !path.empty() && RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &key.h, nullptr) == ERROR_SUCCESS;
}

int setValue(const char *subkey, const char *name, DWORD type, const void *data, DWORD length)
{
    Key key;
    if (!createKey(HKEY_CURRENT_USER, enginePath(subkey), key))
        return 0;
    return RegSetValueExA(key.h, name, 0, type, static_cast<const BYTE *>(data), length) == ERROR_SUCCESS;
}

// A value's type and bytes, read whole from an open key.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

std::optional<Value> readValue(HKEY key, const char *name)
{
    Value v;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.bytes.resize(size);
    if (size && RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.bytes.resize(size);
    return v;
}

// The same from a subkey of the engine key, opened without creating it.
std::optional<Value> readEngineValue(const char *subkey, const char *name)
{
    Key key;
    if (!openKey(HKEY_CURRENT_USER, enginePath(subkey), key))
        return std::nullopt;
    return readValue(key.h, name);
}

// A section of a settings key, created when missing.
bool createSectionKey(const SettingsRegKey &settings, const char *section, Key &key)
{
    return createKey(settings.root, settings.path + "\\" + (section ? section : ""), key);
}

// A value of a section of a settings key.
std::optional<Value> readSettingsValue(const SettingsRegKey &settings, const char *section, const char *name)
{
    Key key;
    if (!createSectionKey(settings, section, key))
        return std::nullopt;
    return readValue(key.h, name);
}

// Up to n bytes of a value into a variable; bytes past the value stay zero.
template <typename T>
T fromBytes(const std::vector<BYTE> &bytes)
{
    T v{};
    std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
    return v;
}

// A number of the engine key stored as a DWORD, taken as it is, or as the
// bytes of a double, taken through fromDouble; 0 when there is none.
template <typename T, typename FromDouble>
int readNumber(const char *subkey, const char *name, T *value, FromDouble fromDouble)
{
    if (!value)
        return 0;
    const std::optional<Value> v = readEngineValue(subkey, name);
    if (!v)
        return 0;
    if (v->type == REG_DWORD) {
        *value = T(fromBytes<uint32_t>(v->bytes));
        return 1;
    }
    if (v->type != REG_BINARY)
        return 0;
    *value = fromDouble(fromBytes<double>(v->bytes));
    return 1;
}

// The length of a stored text: up to its first zero or the end of its bytes.
size_t textLength(const std::vector<BYTE> &bytes, size_t limit)
{
    const auto end = bytes.begin() + ptrdiff_t(std::min(bytes.size(), limit));
    return size_t(std::find(bytes.begin(), end, 0) - bytes.begin());
}

// Copies a text (ended by its first zero or by its bytes) into a buffer of
// the given size, cut to fit with a terminator.
void copyText(const std::vector<BYTE> &bytes, size_t limit, char *out, size_t outSize)
{
    const size_t n = std::min(textLength(bytes, limit), outSize - 1);
    std::memcpy(out, bytes.data(), n);
    out[n] = 0;
}

// Whether a stored text and its terminator fit a buffer whole: a text stored
// without its zero may fill the buffer to the last byte, and cutting its last
// character would hand the caller another text as if it had been read.
bool textFits(const std::vector<BYTE> &bytes, size_t bufferSize)
{
    return bytes.size() <= bufferSize && textLength(bytes, bytes.size()) < bufferSize;
}

} // namespace

int m_RegValueSet(const char *subkey, const char *name, const char *text)
{
    if (!text)
        return 0;
    return setValue(subkey, name, REG_SZ, text, DWORD(std::strlen(text) + 1));
}

int m_RegValueSet(const char *subkey, const char *name, double value)
{
    return setValue(subkey, name, REG_BINARY, &value, sizeof value);
}

int m_RegValueSet(const char *subkey, const char *name, int value)
{
    const uint32_t v = uint32_t(value);
    return setValue(subkey, name, REG_DWORD, &v, sizeof v);
}

int m_RegValueSet(const char *subkey, const char *name, const void *bytes, DWORD length)
{
    if (!bytes && length)
        return 0;
    return setValue(subkey, name, REG_NONE, bytes, length);
}

int m_RegValueGet(const char *subkey, const char *name, char *buffer, DWORD bufferSize)
{
    if (!buffer || bufferSize == 0)
        return 0;
    const std::optional<Value> v = readEngineValue(subkey, name);
    if (!v || v->type != REG_SZ || !textFits(v->bytes, bufferSize))
        return 0;
    // A stored text need not end with a zero: end it here.
    copyText(v->bytes, v->bytes.size(), buffer, bufferSize);
    return 1;
}

int m_RegValueGet(const char *subkey, const char *name, double *value)
{
    // Only the first 8 bytes of a longer value make the double.
    return readNumber(subkey, name, value, [](double d) { return d; });
}

int m_RegValueGet(const char *subkey, const char *name, int *value)
{
    // Out-of-range doubles saturate rather than overflow the conversion.
    return readNumber(subkey, name, value, [](double d) {
        if (!(d > -2147483649.0 && d < 2147483648.0))
            return d > 0 ? INT32_MAX : INT32_MIN;
        return int(d);
    });
}

int m_RegValueGet(const char *subkey, const char *name, void *buffer, DWORD bufferSize, int)
{
    if (!buffer)
        return 0;
    const std::optional<Value> v = readEngineValue(subkey, name);
    if (!v || v->bytes.size() > bufferSize)
        return 0;
    std::memcpy(buffer, v->bytes.data(), v->bytes.size());
    return 1;
}

int RegStringGet(const char *subkey, const char *name, char *out, DWORD outSize)
{
    if (!out || outSize == 0)
        return 0;
    const std::optional<Value> v = readEngineValue(subkey, name);
    if (!v)
        return 0;
    copyText(v->bytes, 260, out, outSize);
    return 1;
}

bool RegStringSet(const char *subkey, const char *name, const char *text)
{
    if (!text)
        return false;
    return setValue(subkey, name, REG_SZ, text, DWORD(std::strlen(text))) != 0;
}

int RegKeyGet(const char *subkey, DWORD index, char *out, DWORD outSize)
{
    if (!out || outSize == 0)
        return 0;
    Key key;
    if (!openKey(HKEY_CURRENT_USER, enginePath(subkey), key))
        return 0;
    char name[257];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key.h, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    const size_t n = std::min<size_t>({size_t(length), size_t(256), size_t(outSize - 1)});
    std::memcpy(out, name, n);
    out[n] = 0;
    return 1;
}

int RegKeyDel(const char *subkey, const char *name)
{
    if (!name || !*name)
        return 0;
    Key key;
    if (!openKey(HKEY_CURRENT_USER, enginePath(subkey), key))
        return 0;
    return RegDeleteKeyA(key.h, name) == ERROR_SUCCESS;
}

int SettingsRegKey::GetValue(const char *section, const char *name, void *value, int isDouble) const
{
    if (!value)
        return 0;
    const std::optional<Value> v = readSettingsValue(*this, section, name);
    if (!v || v->type != (isDouble ? REG_BINARY : REG_DWORD))
        return 0;
    // A value of the right type but another size is read only as far as the
    // variable goes.
    const auto d = fromBytes<std::array<BYTE, 8>>(v->bytes);
    std::memcpy(value, d.data(), isDouble ? 8 : 4);
    return 1;
}

int SettingsRegKey::SetValue(const char *section, const char *name, const void *value, int isDouble) const
{
    if (!value)
        return 0;
    Key key;
    if (!createSectionKey(*this, section, key))
        return 0;
    return RegSetValueExA(key.h, name, 0, isDouble ? REG_BINARY : REG_DWORD, static_cast<const BYTE *>(value),
                          isDouble ? 8 : 4) == ERROR_SUCCESS;
}

int SettingsStringGet(const SettingsRegKey *settings, const char *section, const char *name, char *buffer,
                      DWORD bufferSize, std::string *out)
{
    if (!settings)
        return 0;
    const std::optional<Value> v = readSettingsValue(*settings, section, name);
    if (!v || v->type != REG_SZ)
        return 0;
    if (out) {
        out->assign(v->bytes.begin(), std::find(v->bytes.begin(), v->bytes.end(), 0));
        return 1;
    }
    if (!buffer || bufferSize == 0 || !textFits(v->bytes, bufferSize))
        return 0;
    copyText(v->bytes, v->bytes.size(), buffer, bufferSize);
    return 1;
}

int SettingsStringSet(const SettingsRegKey *settings, const char *section, const char *name,
                      const std::string &text)
{
    if (!settings || !name)
        return 0;
    Key key;
    if (!createSectionKey(*settings, section, key))
        return 0;
    return RegSetValueExA(key.h, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Profiles

namespace {

HMODULE g_gormModule = 0;

struct ModuleName {
    std::string folder; // with a trailing '/', may be empty
    std::string stem;   // file name without extension
};

ModuleName moduleName(HMODULE module)
{
    char path[4096];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::string p(path, n);
    while (!p.empty() && !std::isprint(static_cast<unsigned char>(p.back())))
        p.pop_back();
    const size_t slash = p.find_last_of("/\\");
    ModuleName m;
    m.folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    m.stem = slash == std::string::npos ? p : p.substr(slash + 1);
    if (const size_t dot = m.stem.rfind('.'); dot != std::string::npos)
        m.stem.resize(dot);
    return m;
}

// The module INI files of the second level, in letter order.
std::vector<std::string> moduleCandidates(HMODULE module, const char *letters)
{
    std::vector<std::string> out;
    const ModuleName m = moduleName(module);
    if (m.stem.empty())
        return out;
    for (const char *l = letters; l && *l; ++l) {
        switch (*l) {
        case 'A':
            out.push_back(m.folder + m.stem + ".INI");
            break;
        case 'C':
            out.push_back("./" + m.stem + ".INI");
            break;
        case 'W':
            out.push_back(ProfilePath((m.stem + ".INI").c_str()));
            break;
        default:
            break;
        }
    }
    return out;
}

std::string readProfile(const std::string &file, const char *section, const char *key)
{
    char buf[4096];
    const DWORD n = GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file.c_str());
    return std::string(buf, n);
}

// A profile file that a letter names, and whether it is one of the module's
// own INI files.
struct Source {
    std::string path;
    bool module;
};

// Every source the letters name, in order. M expands to the module
// candidates of the whole letter text; A, C and W name nothing at this level.
std::vector<Source> sourcesOf(HMODULE module, const char *file, const char *letters)
{
    std::vector<Source> out;
    for (const char *l = letters; l && *l; ++l) {
        switch (*l) {
        case 'D':
            if (file && *file)
                out.push_back({ProfilePath(file), false});
            break;
        case 'G':
            out.push_back({ProfilePath("WIN.INI"), false});
            break;
        case 'M':
            for (std::string &c : moduleCandidates(module, letters))
                out.push_back({std::move(c), true});
            break;
        default:
            break; // T (the task's module) is never available
        }
    }
    return out;
}

} // namespace

HMODULE GormModule() { return g_gormModule; }

void SetGormModule(HMODULE module) { g_gormModule = module; }

int GetOwnProfileString(const char *section, const char *key, const char *defaultValue, char *buffer,
                        DWORD bufferSize, HMODULE module, const char *file, const char *letters)
{
    if (!buffer || bufferSize == 0)
        return 0;
    auto put = [&](std::string_view text) {
        const size_t n = std::min<size_t>(text.size(), bufferSize - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        return int(n);
    };
    for (const Source &source : sourcesOf(module, file, letters)) {
        // Without a section the module's own INI files are not read: only a
        // given file or WIN.INI answers with its list of sections.
        if (source.module && !section)
            continue;
        if (const std::string text = readProfile(source.path, section, key); !text.empty())
            return put(text);
    }
    return put(defaultValue ? defaultValue : "");
}

int GetOwnProfileInt(const char *section, const char *key, int defaultValue, HMODULE module, const char *file,
                     const char *letters)
{
    char text[129];
    if (GetOwnProfileString(section, key, "", text, sizeof text, module, file, letters) == 0)
        return defaultValue;
    return LeadingNumberHeld<int>(text);
}

int WriteOwnProfileString(const char *section, const char *key, const char *value, HMODULE module,
                          const char *file, const char *letters, const char *secondLetters)
{
    auto hasSection = [](const std::string &source, const char *sect) {
        return !readProfile(source, sect, nullptr).empty();
    };
    // The last source examined is written when none has what is looked for.
    std::string last;
    auto write = [&](const std::string &path) {
        return WritePrivateProfileStringA(section, key, value, path.c_str());
    };
    for (const Source &source : sourcesOf(module, file, letters)) {
        last = source.path;
        if (hasSection(source.path, section))
            return write(last);
    }
    // The second letters are walked the same way, without the section: a D
    // or G file counts when it has any section; the module's own INI files
    // are only remembered.
    for (const Source &source : sourcesOf(module, file, secondLetters)) {
        last = source.path;
        if (!source.module && hasSection(source.path, nullptr))
            return write(last);
    }
    if (last.empty())
        return 0;
    return write(last);
}

namespace {

int writeGorm(const char *section, const char *key, const std::string &value)
{
    return WriteOwnProfileString(section, key, value.c_str(), GormModule(), nullptr, "CWATMD", "AT") ? 1 : 0;
}

std::string format(const char *fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// A text field of a record, cut at its size when it lacks a terminator.
std::string textAt(const void *p, size_t maxLength)
{
    const char *s = static_cast<const char *>(p);
    return std::string(s, strnlen(s, maxLength));
}

} // namespace

int WriteGormIni(uint16_t code, const void *pointer)
{
    // The codes that pass their value in place of a pointer.
    static constexpr std::pair<uint16_t, const char *> kValueKeys[] = {
        {8, "DisplayOptions"},    {9, "CursorChange"},   {11, "SelectionRange"},
        {12, "FractionDigitsNo"}, {13, "MinimizeOnUse"},
    };
    for (const auto &[c, key] : kValueKeys)
        if (c == code)
            return writeGorm("GORM", key, format("%d", int32_t(reinterpret_cast<intptr_t>(pointer))));
    if (!pointer)
        return 0;
    switch (code) {
    case 1:
        return writeGorm("GORM", "DefaultFont", textAt(pointer, 4096));
    case 2:
    case 3:
        return writeGorm("GORM", "GormProjection",
                         textAt(pointer, 64) + format(",%ld", long(LoadField<int32_t>(pointer, 64))));
    case 5:
        return writeGorm("GORM", "Legend",
                         format("%ld,%ld,%ld,%ld", long(LoadField<int32_t>(pointer, 0)),
                                long(LoadField<int32_t>(pointer, 4)), long(LoadField<int32_t>(pointer, 8)),
                                long(LoadField<int32_t>(pointer, 12))));
    case 6:
        return writeGorm("GORM", "GISPath", textAt(pointer, 4096));
    case 7:
        return writeGorm("GORM2", "ImportOptions", format("%d", LoadField<int32_t>(pointer, 0)));
    case 10: {
        static constexpr const char *kKeys[] = {"TOOLBOX",   "UNION",   "INTERSECTION", "COMPLIMENT",
                                                "POLY_JOIN", "GISInfo", "RecentFiles",  "RecentfilesNum"};
        int ok = 1;
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            const char c[2] = {char('0' + uint8_t(LoadField<int32_t>(pointer, i * 4))), 0};
            ok &= writeGorm("GORM", kKeys[i], c);
        }
        return ok;
    }
    case 19:
        return writeGorm("GORM2", "ScaleFact", CNumberFixed(LoadField<double>(pointer, 0), 3));
    case 20:
        return writeGorm("GORM2", "Units", format("%lu", (unsigned long)LoadField<uint32_t>(pointer, 0)));
    case 21:
        return writeGorm("GORM APPLICATION", "Window",
                         format("%d,%d,%d,%d", LoadField<int32_t>(pointer, 0), LoadField<int32_t>(pointer, 4),
                                LoadField<int32_t>(pointer, 8), LoadField<int32_t>(pointer, 12)));
    case 22:
        return writeGorm("GORM APPLICATION", "Maximized", LoadField<int32_t>(pointer, 0) ? "1" : "0");
    case 23: {
        static constexpr const char *kKeys[] = {"ImportOffsetX", "ImportOffsetY", "ImportOffsetZ"};
        int ok = 1;
        for (size_t i = 0; i < 3; ++i)
            ok &= writeGorm("GORM", kKeys[i], format("%ld", long(LoadField<int32_t>(pointer, i * 4))));
        return ok;
    }
    case 24:
        // A huge double is written out in full (some hundreds of digits).
        return writeGorm("GORM", "ReducingThreshold", CNumberFixed(LoadField<double>(pointer, 0), 2));
    case 25:
        return writeGorm("GORM", "ReducingMethod", textAt(pointer, 4096));
    default:
        return 0;
    }
}
