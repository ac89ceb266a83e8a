#include "editor/exchange/skw_remote.h"

#include "editor/shell/support/file_routines.h"

#include "platform/text_codec.h"

#include <QProgressBar>

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char *kDeviceLibrary = "Skerrow Connect";

std::string Lower(const std::string &text) { return ToWindows1252(FromWindows1252(text).toLower()); }

// The entries of a local folder: files or sub-folders, in the order of the
// bytes of their names. The names stay the file system's bytes: the
// datastore names a set's files by the set's own Windows-1252 text, which
// a decoding into Unicode would turn into other letters.
std::vector<std::string> LocalEntries(const std::string &folder, bool folders)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::file_status status = it->symlink_status(ec);
        if (ec || std::filesystem::is_symlink(status))
            continue;
        if (folders ? std::filesystem::is_directory(status) : std::filesystem::is_regular_file(status))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TSKWRemote::TSKWRemote(TRapiBinding &binding) : binding_(binding), link_(binding)
{
    link_.OnProgress = [this](TCeRapi &, int percent, bool &) {
        if (ProgressBar)
            ProgressBar->setValue(percent);
    };
}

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
    DeviceFolders.push_back("\\Skerrow Database\\");
    return connected;
}

bool TSKWRemote::DeviceHasDatabase(const std::string &setName)
{
    if (!IsConnected())
        return false;
    ListDeviceFolders();
    const std::string wanted = Lower(setName + ".gdb");
    for (const std::string &folder : DeviceFolders) {
        std::string name;
        bool found = false;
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
    for (const std::string &name : LocalEntries(folder, false))
        if (BelongsToSet(name, setName) && Lower(name).ends_with(".gdb"))
            last = CopyFile(folder + name, store + "\\" + name);
    return last;
}

bool TSKWRemote::CopyRasterFolders(const std::string &setName, const std::string &localFolder)
{
    std::string folder = localFolder;
    AddBackslash(folder);
    bool copied = false;
    for (const std::string &name : LocalEntries(folder, true))
        if (BelongsToSet(name, setName))
            copied = CopyFolder(folder + name) > 0 || copied;
    return copied;
}

int64_t TSKWRemote::CopyFolder(const std::string &localFolder)
{
    std::string folder = localFolder;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string folderName = folder.substr(folder.find_last_of('/') + 1);
    const std::string store = PreferredStorePath();
    if (store.empty() || folderName.empty())
        return 0;
    const std::string deviceFolder = store + "\\" + folderName + "\\";
    link_.CreateFolder(store + "\\" + folderName); // no harm when it is there
    int64_t total = 0;
    for (const std::string &name : LocalEntries(folder, false)) {
        if (name.find('.', 1) == std::string::npos)
            continue;
        const std::string local = folder + "/" + name;
        if (FileSizeOf(local) >= 0 && !link_.FileExists(deviceFolder + name))
            total += CopyFile(local, deviceFolder + name);
    }
    return total;
}

bool TSKWRemote::Invoke(const std::string &function, const std::string &input, std::string &output)
{
    output.clear();
    if (!IsConnected())
        return false;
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
    return !store.empty() && Invoke("AddMapDatabase", store + "\\" + setName + ".gdb", output);
}

bool TSKWRemote::CopiedWhole(const std::string &localFile) const
{
    return std::find(shortCopies_.begin(), shortCopies_.end(), localFile) == shortCopies_.end();
}
