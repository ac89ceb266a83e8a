// "RAPI.DLL": the ten entry points of the device link over the emulated
// device of platform/rapi.h. One device, one connection for the process;
// every call checks that the device's folder is still there, so a device
// taken away mid-copy fails the next write.
#include "modules/rapi/device_paths.h"

#include "platform/event.h"
#include "platform/rapi.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <locale>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// C linkage keeps the plain names, by which a loader can look the entry points up.
#define RAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An open file; its address is the handle the caller gets, valid while it is in Link::files.
struct DeviceFile {
    int fd = -1;
};

// A search in progress: the listing is taken whole at the start, so later changes in the folder do
// not show. next is the index of the entry to hand out next.
struct DeviceFind {
    std::vector<DeviceEntry> entries;
    size_t next = 0;
};

// The state of the connection and the handles given out. Its destructor closes and frees whatever
// callers left open.
struct Link {
    ~Link()
    {
        if (event)
            CloseEventHandle(event);
        for (DeviceFile *f : files) {
            close(f->fd);
            delete f;
        }
        for (DeviceFind *f : finds)
            delete f;
    }
    // Held while handles are added, looked up or removed, and while the connection is set up or
    // ended.
    std::mutex mutex;
    // Owned here, not by the caller who receives it from CeRapiInitEx; the next init or the uninit
    // closes it.
    HANDLE event = nullptr;
    bool connected = false;
    // Membership is the test of a handle: the address is looked up before it is dereferenced, so a
    // stale or foreign handle fails instead of being followed.
    std::set<DeviceFile *> files;
    std::set<DeviceFind *> finds;
};

// Built at the first call; C++ makes that first construction happen once even when threads race.
Link &TheLink()
{
    static Link link; // goes with the module
    return link;
}

// An unset variable and an empty one read alike.
std::string Variable(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// The device's root folder while the device is there and connected.
std::optional<std::string> Root()
{
    const std::string root = Variable(kDeviceFolderVariable);
    struct stat st {};
    if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return root;
}

std::optional<std::string> ConnectedRoot()
{
    if (!TheLink().connected)
        return std::nullopt;
    return Root();
}

// Nothing when there is no connection, no path, or a path that DevicePathToLocal refuses; callers
// treat the three alike.
std::optional<std::string> LocalOf(const WCHAR *path, bool mask = false)
{
    const std::optional<std::string> root = ConnectedRoot();
    if (!root || !path)
        return std::nullopt;
    return DevicePathToLocal(*root, DeviceTextToUtf8(path, 32768), mask);
}

// The name must be shorter than MAX_PATH units, as ListDeviceFolder ensures; the closing zero is
// left by the memset, not copied.
void Fill(const DeviceEntry &e, CE_FIND_DATA *data)
{
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = e.attributes;
    // 100-nanosecond steps since 1601.
    const uint64_t stamp = (uint64_t(e.modified) + 11644473600ull) * 10000000ull;
    // The 64-bit stamp is split into low and high halves. A modified time of 0 gives
    // 116444736000000000, that is high 0x019DB1DE and low 0xD53E8000.
    data->ftLastWriteTime = {DWORD(stamp), DWORD(stamp >> 32)};
    data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime;
    data->nFileSizeHigh = DWORD(e.size >> 32);
    data->nFileSizeLow = DWORD(e.size);
    const std::u16string name = Utf8ToDeviceText(e.name);
    std::memcpy(data->cFileName, name.data(), name.size() * sizeof(WCHAR));
}

// The log named by the variable wins; otherwise the log lies in the device's own folder.
bool AppendToLog(const std::string &root, const std::string &line)
{
    std::string log = Variable(kDeviceLogVariable);
    if (log.empty())
        log = root + "/" + kDeviceLogName;
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out.imbue(std::locale::classic());
    out << line << '\n';
    // Flushed before the stream is tested, since a full disk may show only when the buffer is
    // written out.
    out.flush();
    return bool(out);
}

// Hands text back as zero-terminated UTF-16 in a calloc block that passes to the caller. The size
// is in bytes with the zero counted: "\Skerrow Database" has 17 units, so 36 bytes. A caller that
// gives no place for the output still gets S_OK.
HRESULT Answer(const std::string &text, DWORD *outputSize, BYTE **output)
{
    if (!outputSize || !output)
        return S_OK;
    const std::u16string wide = Utf8ToDeviceText(text);
    const size_t bytes = (wide.size() + 1) * sizeof(WCHAR);
    auto *block = static_cast<BYTE *>(std::calloc(1, bytes));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, wide.data(), wide.size() * sizeof(WCHAR));
    *output = block;
    *outputSize = DWORD(bytes);
    return S_OK;
}

} // namespace

RAPI_EXPORT HRESULT CeRapiInitEx(RAPIINIT *init)
{
    if (!init || init->cbSize != sizeof(RAPIINIT))
        return E_INVALIDARG;
    Link &link = TheLink();
    std::lock_guard lock(link.mutex);
    // Dropped first, so that an init that fails leaves no earlier connection standing.
    link.connected = false;
    const std::string state = Variable(kDeviceStateVariable);
    if (state == "none" || !Root())
        return HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);
    if (link.event)
        CloseEventHandle(link.event);
    // Manual reset and not signalled at first: once set, it stays set for every wait on it.
    link.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    init->heRapiInit = link.event;
    init->hrRapiInit = S_OK;
    // In the "timeout" state the call succeeds but the event is never set and the link stays
    // unconnected, so a caller's wait runs out.
    if (state != "timeout") {
        link.connected = true;
        SetEvent(link.event);
    }
    return S_OK;
}

RAPI_EXPORT HRESULT CeRapiUninit()
{
    Link &link = TheLink();
    std::lock_guard lock(link.mutex);
    // Files and searches stay registered and can still be closed, but writes fail from here on
    // because ConnectedRoot finds no connection.
    link.connected = false;
    if (link.event)
        CloseEventHandle(link.event);
    link.event = nullptr;
    return S_OK;
}

RAPI_EXPORT HANDLE CeCreateFile(const WCHAR *name, DWORD access, DWORD /*share*/, void * /*security*/,
                                DWORD creation, DWORD /*attributes*/, HANDLE /*templateFile*/)
{
    const std::optional<std::string> local = LocalOf(name);
    if (!local)
        return INVALID_HANDLE_VALUE;
    // DevicePathToLocal has already looked for links; O_NOFOLLOW makes the open itself fail if the
    // last part is one by then.
    int flags = O_NOFOLLOW | O_CLOEXEC;
    const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
    // A request for neither reading nor writing opens the file for reading.
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case 1:
        flags |= O_CREAT | O_EXCL;
        break; // CREATE_NEW
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case 4:
        flags |= O_CREAT;
        break; // OPEN_ALWAYS
    case 5:
        flags |= O_TRUNC;
        break; // TRUNCATE_EXISTING
    default:
        return INVALID_HANDLE_VALUE;
    }
    const int fd = open(local->c_str(), flags, 0644);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    struct stat st {};
    // Tested on the open descriptor, so it concerns the very file that was opened. A folder can be
    // opened for reading and is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto *file = new DeviceFile{fd};
    Link &link = TheLink();
    std::lock_guard lock(link.mutex);
    link.files.insert(file);
    return file;
}

RAPI_EXPORT BOOL CeWriteFile(HANDLE handle, const void *buffer, DWORD count, DWORD *written,
                             void * /*overlapped*/)
{
    if (written)
        *written = 0;
    Link &link = TheLink();
    auto *file = static_cast<DeviceFile *>(handle);
    {
        std::lock_guard lock(link.mutex);
        if (!link.files.count(file))
            return FALSE;
    }
    if (!ConnectedRoot() || (count > 0 && !buffer))
        return FALSE;
    const auto *bytes = static_cast<const char *>(buffer);
    DWORD done = 0;
    // write may take fewer bytes than asked, so the rest is offered again. After a failure
    // *written tells how much arrived, and the result is FALSE.
    while (done < count) {
        const ssize_t n = ::write(file->fd, bytes + done, count - done);
        if (n <= 0)
            break;
        done += DWORD(n);
    }
    if (written)
        *written = done;
    return done == count;
}

RAPI_EXPORT BOOL CeCloseHandle(HANDLE handle)
{
    Link &link = TheLink();
    auto *file = static_cast<DeviceFile *>(handle);
    {
        std::lock_guard lock(link.mutex);
        // The erase is both test and removal under one lock, so of two closes of the same handle
        // only one goes on to free it.
        if (!link.files.erase(file))
            return FALSE;
    }
    // The result is passed on because some file systems report a failed write only at close.
    const bool closed = close(file->fd) == 0;
    delete file;
    return closed;
}

RAPI_EXPORT BOOL CeCreateDirectory(const WCHAR *path, void * /*security*/)
{
    const std::optional<std::string> local = LocalOf(path);
    // mkdir makes one level: it fails when the folder exists already or its parent does not.
    return local && mkdir(local->c_str(), 0755) == 0;
}

RAPI_EXPORT HANDLE CeFindFirstFile(const WCHAR *mask, CE_FIND_DATA *data)
{
    const std::optional<std::string> local = LocalOf(mask, true);
    if (!local || !data)
        return INVALID_HANDLE_VALUE;
    // The local path is cut at its last slash into the folder to list and the pattern for its
    // names.
    const size_t slash = local->find_last_of('/');
    auto find = std::make_unique<DeviceFind>();
    find->entries = ListDeviceFolder(local->substr(0, slash), local->substr(slash + 1));
    // No match is a failure with no handle, so a registered search has at least one entry and
    // entries[0] exists.
    if (find->entries.empty())
        return INVALID_HANDLE_VALUE;
    Fill(find->entries[0], data);
    find->next = 1;
    Link &link = TheLink();
    std::lock_guard lock(link.mutex);
    link.finds.insert(find.get());
    return find.release();
}

RAPI_EXPORT BOOL CeFindNextFile(HANDLE handle, CE_FIND_DATA *data)
{
    Link &link = TheLink();
    auto *find = static_cast<DeviceFind *>(handle);
    std::lock_guard lock(link.mutex);
    // data is tested before the entry is taken, so a call without it does not use one up.
    if (!link.finds.count(find) || !data || find->next >= find->entries.size())
        return FALSE;
    Fill(find->entries[find->next++], data);
    return TRUE;
}

RAPI_EXPORT BOOL CeFindClose(HANDLE handle)
{
    Link &link = TheLink();
    auto *find = static_cast<DeviceFind *>(handle);
    {
        std::lock_guard lock(link.mutex);
        if (!link.finds.erase(find))
            return FALSE;
    }
    delete find;
    return TRUE;
}

// The device library "Skerrow Connect" of the mobile GIS: its preferred
// store, and the registration of map views and map databases, which it
// records in its log.
RAPI_EXPORT HRESULT CeRapiInvoke(const WCHAR *library, const WCHAR *function, DWORD inputSize, BYTE *input,
                                 DWORD *outputSize, BYTE **output, void * /*stream*/, DWORD /*reserved*/)
{
    // Cleared before any check, so every failure below leaves the caller with no block to free.
    if (outputSize)
        *outputSize = 0;
    if (output)
        *output = nullptr;
    const std::optional<std::string> root = ConnectedRoot();
    if (!root)
        return HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);
    // The library's name is compared without regard to case; the function names below must match
    // exactly.
    if (QString::fromStdString(DeviceTextToUtf8(library, MAX_PATH))
            .compare("Skerrow Connect", Qt::CaseInsensitive) != 0)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    const std::string name = DeviceTextToUtf8(function, MAX_PATH);
    // The input is UTF-16 text whose size comes in bytes, hence the division; it need not be
    // terminated, as the size bounds it.
    const std::string text =
        input ? DeviceTextToUtf8(reinterpret_cast<const WCHAR *>(input), inputSize / sizeof(WCHAR)) : "";
    if (name == "GetPreferredStorePath")
        return Answer(PreferredStorePath(*root), outputSize, output);
    if (name == "NewMapView")
        return AppendToLog(*root, "NewMapView " + text) ? S_OK : E_FAIL;
    if (name == "AddMapDatabase") {
        // Only a map set that is on the device is registered.
        const std::optional<std::string> local = DevicePathToLocal(*root, text);
        struct stat st {};
        if (!local || stat(local->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        return AppendToLog(*root, "AddMapDatabase " + text) ? S_OK : E_FAIL;
    }
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}
