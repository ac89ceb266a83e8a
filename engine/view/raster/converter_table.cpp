/*
 * Builds the list of import or export converters from the registry. The built-in converters whose
 * modules are present are registered first; then the values under the kind's key are split into
 * description, pattern and module name, and a value becomes an entry only when its module is
 * found, loads and exports the wanted function. The entries keep no module loaded. The remaining
 * functions turn a finished table into a dialog filter, search it by name, and store the name that
 * the next build marks as current.
 */
#include "engine/view/raster/converter_table.h"

#include "engine/kernel/settings.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/raster/converter_entries.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cctype>

namespace {

std::string keyOf(const char *subkey) { return std::string(GORM_REG_PATH) + "\\" + subkey; }

// A value's text whatever its length; empty when it is missing or not text.
std::string readText(HKEY key, const char *name)
{
    // The first query only learns type and size; the second fills a buffer of that size, and fails
    // to an empty text if the value has grown in between.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::string text(size, '\0');
    if (size && RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size) !=
                    ERROR_SUCCESS)
        return {};
    text.resize(std::min<size_t>(size, text.size()));
    // The stored size usually counts the terminating zero: "PNG" comes back as 4 bytes and is cut
    // to 3 here.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

// Value number index: its name and text, the buffers grown until they fit.
bool enumValue(HKEY key, DWORD index, std::string *name, std::string *data, DWORD *type)
{
    std::vector<char> nameBuf(256);
    std::vector<BYTE> dataBuf(1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Set again on each attempt, because the call overwrites both lengths.
        DWORD nameLen = DWORD(nameBuf.size());
        DWORD dataLen = DWORD(dataBuf.size());
        const LONG r =
            RegEnumValueA(key, index, nameBuf.data(), &nameLen, nullptr, type, dataBuf.data(), &dataLen);
        // The result does not tell which buffer was too small, so both grow: the name from 256 to
        // 1024, the data from 1024 to at least 4096.
        if (r == ERROR_MORE_DATA) {
            nameBuf.resize(nameBuf.size() * 4);
            dataBuf.resize(std::max<size_t>(dataBuf.size() * 4, dataLen + 1));
            continue;
        }
        if (r != ERROR_SUCCESS)
            return false;
        name->assign(nameBuf.data(), std::min<size_t>(nameLen, nameBuf.size()));
        const auto *bytes = reinterpret_cast<const char *>(dataBuf.data());
        const size_t n = std::min<size_t>(dataLen, dataBuf.size());
        data->assign(bytes, std::find(bytes, bytes + n, '\0'));
        return true;
    }
    return false;
}

std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size();
    // isspace is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// One converter to register: name and value become the registry value's name and data, while
// module is the file that must exist first. It repeats the last field of value, so the two have to
// be changed together.
struct BuiltIn {
    ConverterKind kind;
    const char *name;
    const char *value;
    const char *module;
};

// The converters whose modules are built with the engine.
constexpr BuiltIn kBuiltIns[] = {
    {ConverterKind::Import, "MPD5", "Map documents (*.mpd),*.mpd,mpd5.cnv", "mpd5.cnv"},
    {ConverterKind::Import, "MIFF", "Interchange files (*.mif),*.mif,miff.cnv", "miff.cnv"},
    {ConverterKind::Export, "MIFF", "Interchange files (*.mif),*.mif,miff.cnv", "miff.cnv"},
    // Raster images, read through GormRasterBody (placing rasters, browsing).
    // The value's fields are split at "," "|" and ";": one pattern each.
    {ConverterKind::Import, "PNG", "PNG images (*.png),*.png,png.cnv", "png.cnv"},
    {ConverterKind::Import, "JPG", "JPEG images (*.jpg),*.jpg,jpg.cnv", "jpg.cnv"},
    {ConverterKind::Import, "TIFF", "TIFF images (*.tif),*.tif,tiff.cnv", "tiff.cnv"},
    {ConverterKind::Import, "GIF", "GIF images (*.gif),*.gif,gif.cnv", "gif.cnv"},
    {ConverterKind::Import, "DIB", "Bitmaps (*.bmp),*.bmp,dib.cnv", "dib.cnv"},
    // The image export converters, writing the map through the image export.
    {ConverterKind::Export, "DIB", "BMP files (*.bmp),*.bmp,dibexp.cnv", "dibexp.cnv"},
    {ConverterKind::Export, "TIFF", "TIFF files (*.tif),*.tif,tiffexp.cnv", "tiffexp.cnv"},
    {ConverterKind::Export, "PNG", "PNG files (*.png),*.png,pngexp.cnv", "pngexp.cnv"},
    {ConverterKind::Export, "JPG", "JPEG files (*.jpg),*.jpg,jpgexp.cnv", "jpgexp.cnv"},
};

} // namespace

const char *ConvertersKeyPath(ConverterKind kind)
{
    return kind == ConverterKind::Import ? "Converters\\Imports" : "Converters\\Exports";
}

// These values lie in the "Converters" key itself, beside the two subkeys, so they are not
// enumerated as converters.
const char *CurrentConverterValue(ConverterKind kind)
{
    return kind == ConverterKind::Import ? "Current Import" : "Current Export";
}

const char *ConverterMainEntry(ConverterKind kind)
{
    return kind == ConverterKind::Import ? kGormImportEntry : kGormExportEntry;
}

const char *ConverterOptionsEntry(ConverterKind kind)
{
    return kind == ConverterKind::Import ? kGormImportOptionsEntry : kGormExportOptionsEntry;
}

// Empty fields are kept, so the result has at least one element. The three separators count alike:
// "A,*.a;*.b,a.cnv" gives four fields, and the third, where the table expects the module, would be
// "*.b".
std::vector<std::string> SplitConverterValue(const std::string &data)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : data) {
        if (c == ',' || c == '|' || c == ';') {
            fields.push_back(trimmed(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(trimmed(field));
    return fields;
}

// Gives the full path of a module in the modules folder, or an empty text when the name has a
// folder part or no readable file matches. The comparison ignores case, so "PNG.CNV" finds
// png.cnv; the path carries the spelling on disk, which a case-sensitive file system needs.
std::string ResolveConverterModule(const std::string &name)
{
    if (!IsPlainModuleName(name))
        return {};
    // The engine keeps all its modules in one folder.
    const std::string folder = ProjectionModulesFolder();
    if (folder.empty())
        return {};
    const QString wanted = QString::fromLocal8Bit(name.c_str());
    const QDir dir(QString::fromLocal8Bit(folder.c_str()));
    for (const QString &file : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder + file.toLocal8Bit().toStdString();
    return {};
}

void RegisterBuiltInConverters()
{
    for (const BuiltIn &b : kBuiltIns) {
        if (ResolveConverterModule(b.module).empty())
            continue;
        HKEY key = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, keyOf(ConvertersKeyPath(b.kind)).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        DWORD type = 0, size = 0;
        // Only a missing value is written, so an entry that was edited keeps its data, while a
        // deleted one returns with the next table.
        if (RegQueryValueExA(key, b.name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            RegSetValueExA(key, b.name, 0, REG_SZ, reinterpret_cast<const BYTE *>(b.value),
                           DWORD(std::char_traits<char>::length(b.value) + 1));
        RegCloseKey(key);
    }
}

bool BuildConverterTable(ConverterKind kind, ConverterTable *table, const char *entryPoint)
{
    // A caller may ask for converters with another entry point than the main one; the options flag
    // is still determined by kind.
    const char *wanted = entryPoint ? entryPoint : ConverterMainEntry(kind);
    table->entries.clear();
    table->current = 0;
    // Has to come before the key is opened: on a first run this creates the key and the values
    // read below.
    RegisterBuiltInConverters();
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyOf(ConvertersKeyPath(kind)).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    std::string current;
    if (HKEY parent = 0; RegOpenKeyExA(HKEY_CURRENT_USER, keyOf("Converters").c_str(), 0, KEY_READ,
                                       &parent) == ERROR_SUCCESS) {
        current = readText(parent, CurrentConverterValue(kind));
        RegCloseKey(parent);
    }
    std::string name, data;
    DWORD type = 0;
    for (DWORD i = 0; enumValue(key, i, &name, &data, &type); ++i) {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        const std::vector<std::string> fields = SplitConverterValue(data);
        // Description, pattern and module are required; further fields are ignored.
        if (fields.size() < 3 || name.empty() || name.size() > kMaxConverterNameLength)
            continue;
        ConverterEntry entry{name, fields[0], fields[1], fields[2], ResolveConverterModule(fields[2]), false};
        if (entry.modulePath.empty())
            continue;
        // Loaded only to look up its entry points and freed again before the entry is stored;
        // whoever runs the converter loads it by modulePath.
        const HMODULE module = LoadLibraryA(entry.modulePath.c_str());
        if (!module)
            continue;
        const bool hasMain = GetProcAddress(module, wanted) != nullptr;
        entry.hasOptions = GetProcAddress(module, ConverterOptionsEntry(kind)) != nullptr;
        FreeLibrary(module);
        if (!hasMain)
            continue;
        // Taken before the push, the size is the index this entry is about to get: with two
        // entries stored, a match gives 2. When no entry matches the stored name, current stays 0.
        if (entry.name == current)
            table->current = table->entries.size();
        table->entries.push_back(std::move(entry));
    }
    RegCloseKey(key);
    // True means the key could be read; the table may still be empty.
    return true;
}

// Description and pattern pairs in table order, closed by one more bar: a single PNG entry gives
// "PNG images (*.png)|*.png||", an empty table just "|".
std::string ConverterFilterText(const ConverterTable &table)
{
    std::string text;
    for (const ConverterEntry &e : table.entries)
        text += e.description + "|" + e.pattern + "|";
    return text + "|";
}

// Only the entry's side is put in upper case, so the name must be passed in upper case: "PNG"
// finds an entry called "png", but "png" finds nothing. Of several matches the first wins; -1
// means none.
int FindConverterEntry(const ConverterTable &table, const std::string &name)
{
    for (size_t i = 0; i < table.entries.size(); ++i)
        if (Windows1252Upper(table.entries[i].name) == name)
            return int(i);
    return -1;
}

// The name is stored without checking that such a converter exists; BuildConverterTable falls back
// to the first entry when the name it reads matches none.
bool StoreCurrentConverter(ConverterKind kind, const std::string &name)
{
    const SettingsRegKey engine;
    return SettingsStringSet(&engine, "Converters", CurrentConverterValue(kind), name) != 0;
}
