/*
 * Serves the Windows profile calls from INI-style text files. A read resolves the name to a path,
 * takes the process-wide lock, parses the whole file into sections and entries and copies the
 * answer into the caller's buffer; no parsed file is kept between calls. A write loads in the same
 * way, edits the parsed form and replaces the file. The integer and WIN.INI calls are thin layers
 * over the two private-profile string calls, which take the lock themselves.
 */
#include "platform/profile.h"

#include "platform/ascii_case.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Entry {
    std::string key;
    std::string value;
};

// Entries keep the file's order and may repeat a key. Lookups stop at the first match, so a later
// duplicate is carried through a save but not seen by a read.
struct Section {
    std::string name;
    std::vector<Entry> entries;
};

using Profile = std::vector<Section>;

// The regional conventions that WIN.INI's [intl] section answers when the
// file does not set them.
constexpr std::pair<const char *, const char *> kIntlDefaults[] = {
    {"iDigits", "2"},   {"iCurrDigits", "2"}, {"sDecimal", "."},  {"sThousand", " "},
    {"sDate", "/"},     {"sTime", ":"},       {"iLzero", "1"},    {"sList", ";"},
    {"iCurrency", "1"}, {"iNegCurr", "5"},    {"sCurrency", "$"},
};

// One lock covers every profile file. It is not recursive, so code that holds it must not call the
// public string functions.
std::mutex &profileMutex()
{
    static std::mutex m;
    return m;
}

// A carriage return is stripped at the end only, which lets files with CR LF line ends parse like
// those with LF. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Blank lines and lines starting with a semicolon leave no trace in the result, so a later save
// writes the file without them.
Profile parse(const QByteArray &bytes)
{
    Profile p;
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        // The last line may lack its line feed; pos then moves one past the end and the loop
        // stops.
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = trim(all.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // For "[intl]" the bracket is found at 5 and the 4 characters before it are the name.
            // Without a closing bracket the rest of the line is taken.
            const size_t close = line.find(']');
            p.push_back(Section{std::string(trim(line.substr(
                                    1, close == std::string_view::npos ? line.size() - 1 : close - 1))),
                                {}});
            continue;
        }
        if (p.empty())
            continue; // lines before the first section belong to none
        // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line without
        // one becomes a key with an empty value, and gains a '=' when saved.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            p.back().entries.push_back(Entry{std::string(line), {}});
        else
            p.back().entries.push_back(
                Entry{std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1)))});
    }
    return p;
}

QByteArray serialise(const Profile &p)
{
    QByteArray out;
    for (const Section &s : p) {
        out += '[';
        out += QByteArray::fromStdString(s.name);
        out += "]\n";
        for (const Entry &e : s.entries) {
            out += QByteArray::fromStdString(e.key);
            out += '=';
            out += QByteArray::fromStdString(e.value);
            out += '\n';
        }
    }
    return out;
}

// Looks at the last path component alone, so a WIN.INI in another folder gets the regional
// defaults too.
bool isWinIni(const std::string &path)
{
    return EqualNoCase(QFileInfo(QString::fromStdString(path)).fileName().toStdString(), "WIN.INI");
}

// A file that cannot be opened reads as an empty profile, which is how the first write to a new
// file starts.
Profile load(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    Profile p;
    if (f.open(QIODevice::ReadOnly))
        p = parse(f.readAll());
    return p;
}

bool save(const std::string &path, const Profile &p)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The result of write needs no check here: QSaveFile remembers a write error, and commit then
    // returns false and leaves the old file in place.
    f.write(serialise(p));
    return f.commit();
}

// The pointer leads into the vector and goes stale once a section is added or removed.
Section *findSection(Profile &p, std::string_view name)
{
    for (Section &s : p)
        if (EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

// What the file holds comes before the built-in defaults. A key present with an empty value yields
// an empty string, not nullopt, so neither the regional default nor the caller's replaces it.
std::optional<std::string> lookup(Profile &p, const std::string &path, std::string_view section,
                                  std::string_view key)
{
    if (Section *s = findSection(p, section))
        for (const Entry &e : s->entries)
            if (EqualNoCase(e.key, key))
                return e.value;
    if (isWinIni(path) && EqualNoCase(section, "intl"))
        for (auto [k, v] : kIntlDefaults)
            if (EqualNoCase(k, key))
                return std::string(v);
    return std::nullopt;
}

std::string unquote(std::string v)
{
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a text into the caller's buffer with Windows' truncation rules.
DWORD copyText(const std::string &text, char *buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the final zero: "metres" into a buffer of 4 places "met" and returns 3.
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

// Copies a list of names, each ended by a zero, plus a final zero.
DWORD copyList(const std::vector<std::string> &names, char *buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // Handled apart because the truncated case below returns size - 2, which would wrap around for
    // a size of 1.
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t used = 0;
    for (const std::string &n : names) {
        // The last byte is reserved for the list's final zero. With "ab" and "cd" and a size of 6,
        // "ab" leaves used at 3, and 3 + 2 + 1 exceeds 5; room is 2, so "c" and two zeros follow
        // and 4 is returned. A size of 7 holds both names and returns 6.
        if (used + n.size() + 1 > size - 1) {
            // Truncated: the list ends with two zeros at the end of the buffer.
            const size_t room = size - 1 - used;
            if (room > 0) {
                std::memcpy(buffer + used, n.data(), room - 1);
                buffer[used + room - 1] = 0;
            }
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + used, n.data(), n.size());
        used += n.size();
        buffer[used++] = 0;
    }
    buffer[used] = 0;
    return DWORD(used);
}

} // namespace

std::string ProfileFolder()
{
    if (const char *dir = std::getenv("MAP_PROFILE_DIR"); dir && *dir)
        return dir;
    return (QDir::homePath() + QStringLiteral("/.config/krt")).toStdString();
}

std::string ProfilePath(const char *fileName)
{
    const QString name = QString::fromLocal8Bit(fileName ? fileName : "WIN.INI");
    // A name with a slash is used as the path it is; other names are placed in the profile folder.
    if (name.contains(QLatin1Char('/')))
        return name.toStdString();
    return (QString::fromStdString(ProfileFolder()) + QLatin1Char('/') + name).toStdString();
}

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer,
                               DWORD size, const char *fileName)
{
    const std::string path = ProfilePath(fileName);
    std::lock_guard lock(profileMutex());
    Profile p = load(path);
    if (!section) {
        std::vector<std::string> names;
        for (const Section &s : p)
            names.push_back(s.name);
        return copyList(names, buffer, size);
    }
    if (!key) {
        std::vector<std::string> names;
        if (Section *s = findSection(p, section))
            for (const Entry &e : s->entries)
                names.push_back(e.key);
        return copyList(names, buffer, size);
    }
    std::optional<std::string> v = lookup(p, path, section, key);
    // Only a value from the file or the regional defaults loses its quotes; the caller's default
    // is trimmed but keeps them.
    return copyText(v ? unquote(*v) : std::string(trim(defaultValue ? defaultValue : "")), buffer, size);
}

namespace {

// An integer value is read by its leading sign and digits, as the callers'
// files have always been read ("12 pt" is 12, a word is 0). A number past
// the 32-bit range cannot stand for anything a caller asked for, so it
// yields the caller's default instead of an undefined result.
int leadingInteger(const char *text, int defaultValue)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // A text without digits, a lone sign included, is 0 and not the default.
    if (p == digits)
        return 0;
    // The number is rebuilt because from_chars accepts a minus sign but no plus: "+7" becomes "7",
    // and "-3 m" becomes "-3".
    std::string number = negative ? "-" : "";
    number.append(digits, p);
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    return error == std::errc() ? value : defaultValue;
}

} // namespace

UINT GetPrivateProfileIntA(const char *section, const char *key, int defaultValue, const char *fileName)
{
    if (!section || !key)
        return UINT(defaultValue);
    char text[128];
    // A length of 0 covers both a missing key and an empty value, so either one yields the
    // default. The lock is taken inside this call and is free again when it returns.
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0)
        return UINT(defaultValue);
    return UINT(leadingInteger(text, defaultValue));
}

BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *fileName)
{
    if (!section)
        return FALSE;
    const std::string path = ProfilePath(fileName);
    // Held from the load to the save, so that two threads writing to one file cannot lose each
    // other's change.
    std::lock_guard lock(profileMutex());
    Profile p = load(path);
    Section *s = findSection(p, section);
    if (!key) {
        if (s)
            p.erase(p.begin() + (s - p.data()));
        return save(path, p) ? TRUE : FALSE;
    }
    if (!s) {
        // Deleting a key from a section that does not exist succeeds without touching the file.
        if (!value)
            return TRUE;
        p.push_back(Section{section, {}});
        // Taken after push_back, which may have moved the sections.
        s = &p.back();
    }
    auto it = std::find_if(s->entries.begin(), s->entries.end(),
                           [key](const Entry &e) { return EqualNoCase(e.key, key); });
    // Deleting an absent key is no error; the file is still written again.
    if (!value) {
        if (it != s->entries.end())
            s->entries.erase(it);
    } else {
        // A line break inside a value would split it into lines of its own
        // on the next read.
        std::string v = value;
        std::replace_if(
            v.begin(), v.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        if (it != s->entries.end())
            it->value = v;
        else
            s->entries.push_back(Entry{key, v});
    }
    return save(path, p) ? TRUE : FALSE;
}

DWORD GetProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer,
                        DWORD size)
{
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "WIN.INI");
}

UINT GetProfileIntA(const char *section, const char *key, int defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, "WIN.INI");
}

BOOL WriteProfileStringA(const char *section, const char *key, const char *value)
{
    return WritePrivateProfileStringA(section, key, value, "WIN.INI");
}
