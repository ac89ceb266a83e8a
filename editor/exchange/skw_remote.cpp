/*
 * Finds and fills the map set folders of a hand-held device. Each transfer first asks the device
 * library for its preferred store, which also tests the connection, so an empty path stops it
 * before anything is sent. The local folder is then listed, entries are matched to the set by
 * name, and matching files go out through one copying step that notes short copies. Those notes
 * pile up across transfers until StartTransfer clears them, so it has to be called before a
 * transfer whose result CopiedWhole is to judge.
 */
#include "editor/exchange/skw_remote.h"

#include "editor/shell/support/file_routines.h"

#include "platform/text_codec.h"

#include <QProgressBar>

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char *kDeviceLibrary = "Skerrow Connect";

// Folding goes through Unicode, so accented Windows-1252 letters lose their case too: byte C4
// becomes E4.
std::string Lower(const std::string &text) { return ToWindows1252(FromWindows1252(text).toLower()); }

// A local name as text of the set names (Windows-1252): a name in the file
// system's UTF-8 by its letters; any other name (the datastore names a
// set's files by the set's Windows-1252 bytes) by its bytes as they are.
std::string NameText(const std::string &native)
{
    const QByteArray bytes = QByteArray::fromStdString(native);
    const QString letters = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to replacement characters, so encoding them again
    // gives other bytes and the name is kept as it was. A lone DF byte before an "e" is such a
    // case.
    return letters.toUtf8() == bytes ? ToWindows1252(letters) : native;
}

struct LocalEntry {
    std::string native; // the file system's bytes, for the local path
    std::string text;   // for the comparison with a set's name and on the device
};

// The entries of a local folder: files or sub-folders, in the order of the
// bytes of their names.
std::vector<LocalEntry> LocalEntries(const std::string &folder, bool folders)
{
    std::vector<LocalEntry> entries;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list. An entry whose status fails is skipped,
    // and the next increment resets the error code, so the loop goes on.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::file_status status = it->symlink_status(ec);
        if (ec || std::filesystem::is_symlink(status))
            continue;
        if (folders ? std::filesystem::is_directory(status) : std::filesystem::is_regular_file(status)) {
            const std::string native = it->path().filename().string();
            entries.push_back({native, NameText(native)});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const LocalEntry &a, const LocalEntry &b) { return a.native < b.native; });
    return entries;
}

} // namespace

TSKWRemote::TSKWRemote(TRapiBinding &binding) : binding_(binding), link_(binding)
{
    // ProgressBar is a guarded pointer, so a bar destroyed in the meantime reads as null and the
    // percentage is dropped.
    link_.OnProgress = [this](TCeRapi &, int percent, bool &) {
        if (ProgressBar)
            ProgressBar->setValue(percent);
    };
}

// "\Storage Card" gives "\Storage Card\Skerrow Database\", while "/home/maps/" gives
// "/home/maps/Skerrow Database/". An empty base counts as a local root.
std::string TSKWRemote::DatabaseFolder(const std::string &base)
{
    const char separator = !base.empty() && base[0] == '\\' ? '\\' : '/';
    std::string folder = base;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += separator;
    return folder + "Skerrow Database" + separator;
}

bool TSKWRemote::BelongsToSet(const std::string &fileName, const std::string &setName)
{
    // The size test comes first because the character just after the set's name is read. For the
    // set "Town", "town.gdb" and "Town Trees.gdb" match, but "Township.gdb" does not.
    return fileName.size() > setName.size() && Lower(fileName.substr(0, setName.size())) == Lower(setName) &&
           (fileName[setName.size()] == '.' || fileName[setName.size()] == ' ');
}

bool TSKWRemote::IsConnected()
{
    TCeRapi link(binding_);
    return link.CheckConnection();
}

bool TSKWRemote::ListDeviceFolders()
{
    DeviceFolders.clear();
    const bool connected = IsConnected();
    if (connected) {
        std::string name;
        uint32_t attributes = 0, size = 0;
        std::vector<std::string> cards;
        // An empty name ends the search. Windows CE marks a storage card in the root by the
        // directory and temporary attributes together. The names are gathered first, so that
        // folders are created after the search is closed.
        for (link_.FindFirstEx("\\*.*", name, attributes, size); !name.empty();
             link_.FindNextEx(name, attributes, size))
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_TEMPORARY))
                cards.push_back(name);
        link_.FindClose();
        for (const std::string &card : cards) {
            const std::string folder = DatabaseFolder("\\" + card);
            DeviceFolders.push_back(folder);
            link_.CreateFolder(folder.substr(0, folder.size() - 1)); // no harm when it is there
        }
    }
    // Added without a connection as well, so the list is not empty after a call.
    DeviceFolders.push_back("\\Skerrow Database\\");
    return connected;
}

bool TSKWRemote::DeviceHasDatabase(const std::string &setName)
{
    if (!IsConnected())
        return false;
    // This refills DeviceFolders and creates missing database folders on the cards, so the query
    // has effects on the device.
    ListDeviceFolders();
    const std::string wanted = Lower(setName + ".gdb");
    for (const std::string &folder : DeviceFolders) {
        std::string name;
        bool found = false;
        // FindNext still runs once after a match and overwrites the name, which is why the result
        // is kept in its own flag.
        for (link_.FindFirst(folder + "*.*", name); !name.empty() && !found; link_.FindNext(name))
            found = Lower(name) == wanted;
        link_.FindClose();
        if (found)
            return true;
    }
    return false;
}

int64_t TSKWRemote::CopyFile(const std::string &localFile, const std::string &deviceFile)
{
    const int64_t copied = link_.CopyToDevice(localFile, deviceFile);
    // The path is noted exactly as the caller built it, and CopiedWhole compares it as plain text,
    // so it must be asked with the same spelling.
    if (copied != FileSizeOf(localFile))
        shortCopies_.push_back(localFile);
    return copied;
}

int64_t TSKWRemote::CopyDatabases(const std::string &setName, const std::string &localFolder)
{
    const std::string store = PreferredStorePath();
    if (store.empty())
        return 0;
    link_.CreateFolder(store);
    std::string folder = localFolder;
    AddBackslash(folder);
    int64_t last = 0;
    // Files go in byte order, and a blank sorts before a dot: "Town Trees.gdb" is sent before
    // "Town.gdb", so here the result is the size copied of the set's own file.
    for (const LocalEntry &e : LocalEntries(folder, false))
        if (BelongsToSet(e.text, setName) && Lower(e.text).ends_with(".gdb"))
            last = CopyFile(folder + e.native, store + "\\" + e.text);
    return last;
}

bool TSKWRemote::CopyRasterFolders(const std::string &setName, const std::string &localFolder)
{
    std::string folder = localFolder;
    AddBackslash(folder);
    bool copied = false;
    for (const LocalEntry &e : LocalEntries(folder, true))
        if (BelongsToSet(e.text, setName))
            copied = CopyFolder(folder + e.native) > 0 || copied;
    return copied;
}

int64_t TSKWRemote::CopyFolder(const std::string &localFolder)
{
    std::string folder = localFolder;
    // Trailing separators must go, or the text after the last "/" would be empty and nothing would
    // be copied.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string folderName = NameText(folder.substr(folder.find_last_of('/') + 1));
    const std::string store = PreferredStorePath();
    if (store.empty() || folderName.empty())
        return 0;
    const std::string deviceFolder = store + "\\" + folderName + "\\";
    // The device makes one folder at a time: the store first, which a
    // device without a card may not hold yet (no harm when it is there).
    link_.CreateFolder(store);
    link_.CreateFolder(store + "\\" + folderName);
    int64_t total = 0;
    for (const LocalEntry &e : LocalEntries(folder, false)) {
        // The search starts at the second character, so "a1.tif" passes while ".cache" and
        // "readme" do not.
        if (e.text.find('.', 1) == std::string::npos)
            continue;
        const std::string local = folder + "/" + e.native;
        if (FileSizeOf(local) >= 0 && !link_.FileExists(deviceFolder + e.text))
            total += CopyFile(local, deviceFolder + e.text);
    }
    // Zero also results when the device holds all the files already.
    return total;
}

bool TSKWRemote::Invoke(const std::string &function, const std::string &input, std::string &output)
{
    output.clear();
    if (!IsConnected())
        return false;
    // The link's own Invoke takes the output before the input, the reverse of this method's order.
    return link_.Invoke(kDeviceLibrary, function, output, input);
}

std::string TSKWRemote::PreferredStorePath()
{
    std::string path;
    return Invoke("GetPreferredStorePath", "", path) ? path : std::string();
}

bool TSKWRemote::NewMapView(const std::string &setName)
{
    std::string output;
    return Invoke("NewMapView", setName, output);
}

bool TSKWRemote::AddMapDatabase(const std::string &setName)
{
    const std::string store = PreferredStorePath();
    std::string output;
    // The store is asked for again here, so the path matches the one CopyDatabases wrote to as
    // long as the device's preference has not changed in between.
    return !store.empty() && Invoke("AddMapDatabase", store + "\\" + setName + ".gdb", output);
}

bool TSKWRemote::CopiedWhole(const std::string &localFile) const
{
    // A file that was never sent gives true as well, since just the short copies are noted.
    return std::find(shortCopies_.begin(), shortCopies_.end(), localFile) == shortCopies_.end();
}
