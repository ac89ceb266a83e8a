#include "engine/window/layer_table.h"

#include "platform/global_memory.h"
#include "platform/module.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kFirstRecords = 400, kGrowRecords = 100;
constexpr size_t kLineChunk = 255; // a longer line is read as several lines

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

File openFile(const std::string &path) { return File(std::fopen(path.c_str(), "r"), std::fclose); }

std::vector<std::string> searchFolders()
{
    std::vector<std::string> folders;
    if (QCoreApplication::instance())
        folders.push_back(QCoreApplication::applicationDirPath().toStdString());
    folders.push_back(ModuleFolderOf(reinterpret_cast<const void *>(&ReadKMSIni)));
    if (const char *path = std::getenv("PATH"))
        for (const QByteArray &folder : QByteArray(path).split(':'))
            if (!folder.isEmpty()) // an empty element would be the current folder
                folders.push_back(folder.toStdString());
    return folders;
}

File searchFile(const std::string &name)
{
    if (name.empty())
        return File(nullptr, std::fclose);
    for (const std::string &folder : searchFolders()) {
        if (folder.empty() || folder[0] != '/')
            continue;
        if (File f = openFile(folder + '/' + name))
            return f;
    }
    return File(nullptr, std::fclose);
}

File findTable(const char *fileName)
{
    const std::string name = fileName;
    const bool hasFolder = name.find_first_of("/\\") != std::string::npos;
    if (!hasFolder)
        return searchFile(name);
    if (name[0] == '/')
        if (File f = openFile(name))
            return f;
    return searchFile(name.substr(name.find_last_of("/\\") + 1));
}

// Reads up to kLineChunk characters of a line (without its end); false at the
// end of the file.
bool readLine(FILE *f, std::string &line)
{
    line.clear();
    int c;
    while (line.size() < kLineChunk && (c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            return true;
        line.push_back(char(c));
    }
    // A read error (a folder opened as a file) ends the file as well.
    return !line.empty() || (!std::feof(f) && !std::ferror(f));
}

// The eleven fields of an entry line, each starting after blanks and tabs
// and ending at ';' or the line's end; false when a field other than the
// last does not end with ';'.
bool splitFields(const std::string &line, std::string fields[11])
{
    size_t at = 0;
    for (int i = 0; i < 11; ++i) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const size_t end = line.find_first_of(std::string(";\r\n\0", 4), at);
        fields[i] = line.substr(at, (end == std::string::npos ? line.size() : end) - at);
        const bool semicolon = end != std::string::npos && line[end] == ';';
        if (i < 10 && !semicolon)
            return false;
        at = end == std::string::npos ? line.size() : end + 1;
    }
    return true;
}

// Blanks and control characters; the letters of the upper half of the
// single-byte code page (an "é" ending a name) are text, whatever the C
// library's locale says of them.
bool blankOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F || c == 0xA0; }

// Copies at most size - 1 characters and removes trailing non-graphic ones.
void copyName(char *to, size_t size, const std::string &from)
{
    std::string s = from.substr(0, size - 1);
    while (!s.empty() && blankOrControl(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::memset(to, 0, size);
    std::memcpy(to, s.data(), s.size());
}

// The leading decimal text of a field as a number, as atoi reads it, but
// held at the ends of the 32-bit range: past them the C library's atoi
// here keeps the low bits, so a number 4294967301 would read as layer 5.
int32_t leadingNumber(const std::string &field)
{
    const long long n = std::strtoll(field.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

int32_t parseColour(const std::string &field)
{
    if (leadingNumber(field) == -1)
        return -1;
    std::string s = field;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    if (s.size() != 6)
        return -1;
    uint32_t rgb[3];
    // Six hexadecimal digits, nothing else: strtoul alone would also take
    // a sign or blanks inside a pair.
    for (const char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return -1;
    for (int i = 0; i < 3; ++i) {
        const char pair[3] = {s[size_t(2 * i)], s[size_t(2 * i + 1)], 0};
        rgb[i] = uint32_t(std::strtoul(pair, nullptr, 16));
    }
    return int32_t(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
}

bool parseEntry(const std::string &line, KMSIniEntry &e)
{
    std::string f[11];
    if (!splitFields(line, f))
        return false;
    e = KMSIniEntry{};
    e.number = leadingNumber(f[0]);
    if (e.number == 0)
        return false;
    copyName(e.shortName, sizeof e.shortName, f[1]);
    copyName(e.longName, sizeof e.longName, f[2]);
    e.colour = parseColour(f[3]);
    e.value1 = leadingNumber(f[4]);
    e.value2 = leadingNumber(f[5]); // stored in 32 bits
    e.kind = (f[6] == "P" || f[6] == "p") ? 0 : 1;
    e.colour2 = parseColour(f[7]);
    e.code[0] = f[8].empty() ? 0 : f[8][0];
    e.value3 = leadingNumber(f[9]);
    copyName(e.text, sizeof e.text, f[10]);
    e.used = 0;
    return true;
}

} // namespace

HGLOBAL ReadKMSIni(const char *fileName, unsigned *count)
{
    if (!fileName || !count)
        return 0;
    File f = findTable(fileName);
    if (!f)
        return 0;
    std::string line;
    bool section = false;
    while (!section && readLine(f.get(), line))
        section = line.compare(0, 8, "[Layers]") == 0;
    if (!section)
        return 0;
    size_t capacity = kFirstRecords, used = 0;
    HGLOBAL block = GlobalAlloc(GHND, capacity * sizeof(KMSIniEntry));
    if (!block)
        return 0;
    KMSIniEntry entry;
    while (readLine(f.get(), line)) {
        if (!parseEntry(line, entry))
            continue;
        if (used == capacity) {
            const HGLOBAL grown = GlobalReAlloc(block, (capacity + kGrowRecords) * sizeof(KMSIniEntry), GHND);
            if (!grown) {
                GlobalFree(block);
                return 0;
            }
            block = grown;
            capacity += kGrowRecords;
        }
        auto *records = static_cast<KMSIniEntry *>(GlobalLock(block));
        records[used++] = entry;
        GlobalUnlock(block);
    }
    *count = unsigned(used);
    return block;
}

int FindKMSEntry(unsigned number, KMSIniEntry *table, KMSIniEntry *out, unsigned count, int mark)
{
    if (!table || !count || !out)
        return 0;
    for (unsigned i = 0; i < count; ++i)
        if (unsigned(table[i].number) == number) {
            *out = table[i];
            if (mark)
                table[i].used = 1;
            return 1;
        }
    return 0;
}

KMSIniEntry *FindKMSEntryShort2(const char *shortName, KMSIniEntry *table, unsigned count, int mark)
{
    if (!shortName || !*shortName || !table || !count)
        return nullptr;
    for (unsigned i = 0; i < count; ++i)
        if (std::strncmp(table[i].shortName, shortName, sizeof table[i].shortName) == 0 &&
            std::strlen(shortName) < sizeof table[i].shortName) {
            if (mark)
                table[i].used = 1;
            return &table[i];
        }
    return nullptr;
}

int FindKMSEntryShort(const char *shortName, KMSIniEntry *table, KMSIniEntry *out, unsigned count, int mark)
{
    if (!out)
        return 0;
    KMSIniEntry *found = FindKMSEntryShort2(shortName, table, count, 0);
    if (!found)
        return 0;
    *out = *found;
    if (mark)
        found->used = 1;
    return 1;
}
