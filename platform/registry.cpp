/*
 * Emulates the Windows registry with three in-memory key trees, each stored in a text file of its
 * own. A public call takes the one lock, resolves its handle to a root and a key, works on the
 * tree and, after a change, writes that root's whole file again. Trees are loaded at first use and
 * dropped when the configured folder changes. Opened handles share ownership of their key, so a
 * deleted key stays in memory, marked as deleted, until its handles are closed. A counter of
 * changes lets other code notice that something may differ.
 */
#include "platform/registry.h"
#include "platform/registry_changes.h"

#include "platform/ascii_case.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The data is kept as raw bytes with its type number; nothing here interprets it or adds a final
// zero.
struct Value {
    std::string name;
    DWORD type;
    std::string data;
};

// The name keeps the spelling it was created with, while the map is keyed by the folded one. That
// makes lookups ignore case and lets enumeration return the original spelling.
struct Key {
    std::string name;
    std::vector<Value> values;                           // creation order
    std::map<std::string, std::shared_ptr<Key>> subkeys; // by folded name
    bool deleted = false;

    // The pointer is valid until a value is added or removed. A null result means there is no such
    // value; the unnamed value is found under the empty name.
    Value *find(std::string_view valueName)
    {
        for (Value &v : values)
            if (EqualNoCase(v.name, valueName))
                return &v;
        return nullptr;
    }
};

// The tree is null until FindRoot loads it, so code should reach a root through FindRoot and not
// through the array.
struct Root {
    HKEY hkey;
    const char *fileName;
    std::shared_ptr<Key> tree;
    // The tree holds changes its file does not (the last save failed).
    bool unsaved = false;
};

// The root travels with the key because a key does not know its parent, and a save needs to know
// which file to write.
struct Handle {
    HKEY root;
    std::shared_ptr<Key> key;
};

struct Registry {
    std::mutex mutex;
    std::string folder; // the folder the trees were loaded from
    Root roots[3] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT.reg", nullptr},
                     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER.reg", nullptr},
                     {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE.reg", nullptr}};
    std::unordered_map<HKEY, Handle> handles;
    HKEY next = 1;
    uint64_t changes = 0; // counts writes and changes of folder
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Read from the environment at each call, which is what allows FollowFolder to notice a change
// while the program runs.
std::string CurrentFolder()
{
    const QByteArray env = qgetenv("MAP_REGISTRY_DIR");
    if (!env.isEmpty())
        return env.toStdString();
    return (QDir::homePath() + "/.config/map-editor/registry").toStdString();
}

// Names and data go into the file percent-encoded, so that any byte survives
// and every field is one word.
std::string Encode(std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    // The leading '=' keeps an empty string from vanishing: it is written as "=", which still
    // reads back as one word. "My Maps" becomes "=My%20Maps".
    std::string r = "=";
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += char(c);
        }
    }
    return r;
}

// The reverse of Encode. It fails on a missing '=', a cut-off escape or a digit outside 0-9 and
// A-F; *out may then hold part of the text, so callers must check the result.
bool Decode(std::string_view s, std::string *out)
{
    if (s.empty() || s[0] != '=')
        return false;
    out->clear();
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '%') {
            *out += s[i];
            continue;
        }
        // Two digits must follow the percent sign. In "=%41" they are 4 and 1, giving 4 * 16 + 1 =
        // 65, the letter A.
        if (i + 2 >= s.size())
            return false;
        auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int hi = digit(s[i + 1]), lo = digit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        *out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Writes a K line with the key's full path, then its V lines, then the subkeys. The order matters:
// a V line names no key and belongs to the K line before it.
void Write(const Key &key, const std::string &path, std::ostringstream &os)
{
    os << "K " << Encode(path) << '\n';
    for (const Value &v : key.values)
        os << "V " << v.type << ' ' << Encode(v.name) << ' ' << Encode(v.data) << '\n';
    for (const auto &[folded, sub] : key.subkeys)
        Write(*sub, path.empty() ? sub->name : path + '\\' + sub->name, os);
}

// Empty parts are skipped, so leading, trailing and doubled backslashes do no harm:
// "\Software\\Maps\" gives "Software" and "Maps". An empty path gives no parts, which callers take
// as the key itself.
std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A file that cannot be opened gives an empty tree, the normal state of a root that has no keys
// yet.
std::shared_ptr<Key> Load(const std::string &file)
{
    auto tree = std::make_shared<Key>();
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        return tree;
    std::istringstream is(f.readAll().toStdString());
    // The classic locale keeps the type numbers free of digit grouping, whatever the global locale
    // is.
    is.imbue(std::locale::classic());
    std::string line;
    std::shared_ptr<Key> current = tree;
    while (std::getline(is, line)) {
        std::istringstream ls(line);
        ls.imbue(std::locale::classic());
        std::string tag;
        ls >> tag;
        if (tag == "K") {
            std::string enc, path;
            ls >> enc;
            if (!Decode(enc, &path))
                continue;
            // Paths are absolute within the root, so the walk starts again from the top. Missing
            // levels are made on the way, so a key can be read even if its parents have no line of
            // their own.
            current = tree;
            for (const std::string &part : SplitPath(path)) {
                auto &slot = current->subkeys[AsciiFolded(part)];
                if (!slot) {
                    slot = std::make_shared<Key>();
                    slot->name = part;
                }
                current = slot;
            }
        } else if (tag == "V") {
            DWORD type = 0;
            std::string encName, encData;
            ls >> type >> encName >> encData;
            Value v{{}, type, {}};
            // A value whose name is already in the key is dropped, so the first of two duplicates
            // counts.
            if (Decode(encName, &v.name) && Decode(encData, &v.data) && !current->find(v.name))
                current->values.push_back(std::move(v));
        }
    }
    return tree;
}

// Called with the mutex held: a change of MAP_REGISTRY_DIR starts from the
// files of the new folder.
void FollowFolder(Registry &r)
{
    const std::string folder = CurrentFolder();
    // The stored folder starts out empty, so the first call counts as a change as well.
    if (folder != r.folder) {
        r.folder = folder;
        ++r.changes;
        for (Root &root : r.roots) {
            root.tree = nullptr;
            root.unsaved = false;
        }
    }
}

// Null for a number that is not a root, which Resolve uses to tell roots from opened keys. The
// folder is checked before the tree, so that a tree from the former folder is not returned.
Root *FindRoot(Registry &r, HKEY hkey)
{
    FollowFolder(r);
    for (Root &root : r.roots)
        if (root.hkey == hkey) {
            if (!root.tree)
                root.tree = Load(r.folder + "/" + root.fileName);
            return &root;
        }
    return nullptr;
}

bool SaveTree(Registry &r, Root *root);

bool Save(Registry &r, HKEY rootKey)
{
    Root *root = FindRoot(r, rootKey);
    if (!root)
        return false;
    // A failed save does not undo the change in memory. The mark makes the next RegSetValueExA
    // write the file even if its value is the same as before.
    root->unsaved = !SaveTree(r, root);
    return !root->unsaved;
}

bool SaveTree(Registry &r, Root *root)
{
    // The tree has changed whether or not the file can be written.
    ++r.changes;
    // An empty root keeps no file: removing the last key leaves the folder
    // as it was before the first one was made.
    const QString path = QString::fromStdString(r.folder + "/" + root->fileName);
    // Having no file is success here; otherwise the result tells whether the file could be
    // removed.
    if (root->tree->values.empty() && root->tree->subkeys.empty())
        return !QFile::exists(path) || QFile::remove(path);
    std::ostringstream os;
    os.imbue(std::locale::classic()); // the value types are written as numbers
    Write(*root->tree, "", os);
    QDir().mkpath(QString::fromStdString(r.folder));
    // QSaveFile replaces the old file at commit, so a failed write leaves the former contents.
    // Write errors show up in the result of commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string text = os.str();
    f.write(text.data(), qint64(text.size()));
    return f.commit();
}

// The key behind a handle (a root or an opened key), with its root.
LONG Resolve(Registry &r, HKEY hkey, Handle *out)
{
    if (Root *root = FindRoot(r, hkey)) {
        *out = Handle{hkey, root->tree};
        return ERROR_SUCCESS;
    }
    auto it = r.handles.find(hkey);
    if (it == r.handles.end())
        return ERROR_INVALID_HANDLE;
    // The handle still owns the key, so reading the mark is valid even though the key has left the
    // tree.
    if (it->second.key->deleted)
        return ERROR_KEY_DELETED;
    *out = it->second;
    return ERROR_SUCCESS;
}

// Numbers start at 1 and stay below the root ids, because FindRoot and RegCloseKey recognise a
// root by its number.
HKEY NewHandle(Registry &r, const Handle &h)
{
    HKEY id = r.next++;
    if (id >= HKEY_CLASSES_ROOT) { // keep clear of the root ids
        r.next = 1;
        id = r.next++;
    }
    r.handles[id] = h;
    return id;
}

// Subkeys are marked too, since a handle may be open on one of them and would otherwise go on
// working on a detached tree.
void MarkDeleted(Key &key)
{
    key.deleted = true;
    for (auto &[f, sub] : key.subkeys)
        MarkDeleted(*sub);
}

// Follows the two-step Windows use: with null data the size alone is reported. For 10 bytes and a
// buffer of 4, *dataSize becomes 10, nothing is copied and ERROR_MORE_DATA is returned.
LONG CopyOut(const std::string &bytes, BYTE *data, DWORD *dataSize)
{
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD need = DWORD(bytes.size());
    if (data && *dataSize < need) {
        *dataSize = need;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, bytes.data(), need);
    *dataSize = need;
    return ERROR_SUCCESS;
}

// The length counts the final zero on the way in and leaves it out on the way back: "Maps" needs 5
// and reports 4. When the buffer is too short, the length is left as it was.
LONG CopyName(const std::string &name, char *buffer, DWORD *length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    if (*length < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Runs `body` on the key a handle names, under the registry's lock.
template <class Body>
LONG WithOpenKey(HKEY key, Body body)
{
    Registry &r = registry();
    // The lock is not recursive, so a body must use the internal helpers and not the public Reg
    // functions, which would lock again.
    std::lock_guard lock(r.mutex);
    Handle h;
    if (LONG e = Resolve(r, key, &h))
        return e;
    return body(r, h);
}

// The key reached from `key` through the path's names; null when one is missing.
std::shared_ptr<Key> Descend(std::shared_ptr<Key> key, const std::string *begin, const std::string *end)
{
    for (const std::string *part = begin; key && part != end; ++part) {
        auto it = key->subkeys.find(AsciiFolded(*part));
        key = it == key->subkeys.end() ? nullptr : it->second;
    }
    return key;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, const char *subKey, DWORD, REGSAM, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    return WithOpenKey(key, [&](Registry &r, Handle &h) -> LONG {
        const std::vector<std::string> parts = SplitPath(subKey ? subKey : "");
        h.key = Descend(h.key, parts.data(), parts.data() + parts.size());
        if (!h.key)
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(r, h);
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyExA(HKEY key, const char *subKey, DWORD, char *, DWORD, REGSAM, const void *, HKEY *result,
                     DWORD *disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    return WithOpenKey(key, [&](Registry &r, Handle &h) -> LONG {
        bool created = false;
        // Missing levels along the path are created, not just the last one; the result counts as
        // new if at least one was.
        for (const std::string &part : SplitPath(subKey ? subKey : "")) {
            auto &slot = h.key->subkeys[AsciiFolded(part)];
            if (!slot) {
                slot = std::make_shared<Key>();
                slot->name = part;
                created = true;
            }
            h.key = slot;
        }
        // Nothing is written when the whole path was there. On a failed save the caller gets no
        // handle, though the new keys stay in the tree.
        if (created && !Save(r, h.root))
            return ERROR_CANTWRITE;
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = NewHandle(r, h);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // Root ids are not in the handle table, so closing one succeeds and changes nothing.
    if (key >= HKEY_CLASSES_ROOT && key <= HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    // The handle is erased without Resolve, so one open on a deleted key can still be closed; this
    // may release the key's last owner.
    return r.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, const char *name, DWORD *, DWORD *type, BYTE *data, DWORD *dataSize)
{
    return WithOpenKey(key, [&](Registry &, Handle &h) -> LONG {
        const Value *v = h.key->find(name ? name : "");
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        // The type is set before the copy, so a caller whose buffer is too small learns it along
        // with the needed size.
        return CopyOut(v->data, data, dataSize);
    });
}

LONG RegSetValueExA(HKEY key, const char *name, DWORD, DWORD type, const BYTE *data, DWORD dataSize)
{
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    return WithOpenKey(key, [&](Registry &r, Handle &h) -> LONG {
        std::string bytes(reinterpret_cast<const char *>(data), data ? dataSize : 0);
        if (Value *v = h.key->find(name ? name : "")) {
            // The programs set many values to what they hold already at
            // each start: the file is only written again for a change, or
            // while it lacks an earlier one (the value may be one of them).
            if (v->type == type && v->data == bytes && !FindRoot(r, h.root)->unsaved)
                return ERROR_SUCCESS;
            v->type = type;
            v->data = std::move(bytes);
        } else {
            h.key->values.push_back(Value{name ? name : "", type, std::move(bytes)});
        }
        return Save(r, h.root) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, char *name, DWORD *nameLength, DWORD *, DWORD *type, BYTE *data,
                   DWORD *dataSize)
{
    return WithOpenKey(key, [&](Registry &, Handle &h) -> LONG {
        // Indexes follow creation order and close up after a deletion, so deleting while counting
        // upwards skips a value.
        if (index >= h.key->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value &v = h.key->values[index];
        if (LONG e = CopyName(v.name, name, nameLength))
            return e;
        if (type)
            *type = v.type;
        return CopyOut(v.data, data, dataSize);
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char *name, DWORD *nameLength, DWORD *, char *keyClass,
                   DWORD *classLength, void *)
{
    return WithOpenKey(key, [&](Registry &, Handle &h) -> LONG {
        if (index >= h.key->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        // Subkeys come in the order of their folded names, so a key created during an enumeration
        // can shift the indexes behind it.
        auto it = std::next(h.key->subkeys.begin(), index);
        // Keys have no class here, so an empty one is reported when the caller asks.
        if (keyClass && classLength && *classLength > 0) {
            keyClass[0] = '\0';
            *classLength = 0;
        }
        return CopyName(it->second->name, name, nameLength);
    });
}

LONG RegDeleteValueA(HKEY key, const char *name)
{
    return WithOpenKey(key, [&](Registry &r, Handle &h) -> LONG {
        auto &vals = h.key->values;
        auto it =
            std::ranges::find_if(vals, [&](const Value &v) { return EqualNoCase(v.name, name ? name : ""); });
        if (it == vals.end())
            return ERROR_FILE_NOT_FOUND;
        vals.erase(it);
        return Save(r, h.root) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

namespace {

// Deletes the subkey named by the path below the open key, with its subkeys
// when withSubkeys is set. Handles open on the deleted keys fail from then on.
LONG DeleteSubkey(HKEY key, const char *subKey, bool withSubkeys)
{
    return WithOpenKey(key, [&](Registry &r, Handle &h) -> LONG {
        const std::vector<std::string> parts = SplitPath(subKey ? subKey : "");
        if (parts.empty())
            return ERROR_ACCESS_DENIED; // a key does not delete itself through its own handle
        // Stops one name short of the end, as the last name is removed from its parent's map.
        const std::shared_ptr<Key> parent = Descend(h.key, parts.data(), parts.data() + parts.size() - 1);
        if (!parent)
            return ERROR_FILE_NOT_FOUND;
        auto it = parent->subkeys.find(AsciiFolded(parts.back()));
        if (it == parent->subkeys.end())
            return ERROR_FILE_NOT_FOUND;
        // Values do not prevent a deletion, only subkeys do. The check precedes the first change,
        // so a refusal leaves the tree whole.
        if (!withSubkeys && !it->second->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        // Must come before the erase, which may free the key if no handle holds it and leaves the
        // iterator invalid.
        MarkDeleted(*it->second);
        parent->subkeys.erase(it);
        return Save(r, h.root) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

} // namespace

LONG RegDeleteKeyA(HKEY key, const char *subKey) { return DeleteSubkey(key, subKey, false); }

LONG RegDeleteTreeA(HKEY key, const char *subKey) { return DeleteSubkey(key, subKey, true); }

// Compare two results to learn whether to read again. The count also rises for saves that fail,
// since the tree has changed by then, but not for a value set to what it already held in a saved
// tree.
uint64_t RegChangeCount()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // A change of folder counts before the next call that would load it.
    FollowFolder(r);
    return r.changes;
}
