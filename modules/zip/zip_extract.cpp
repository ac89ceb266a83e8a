/*
 * Unpacks a zip archive into an existing folder in two passes. The first judges all entries from
 * the central directory and writes nothing, so an archive refused there leaves the folder as it
 * was. The second makes the folders and files, keeping a list of what it created so that a failure
 * can remove it again. Sizes accepted in the first pass are enforced while the data is read in the
 * second.
 */
#include "modules/zip/zip_extract.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipx {

namespace {

// Unix file types in the high half of an entry's external attributes.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr uint32_t kDirectory = 0040000;

struct TEntry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    // The unpacked size the directory declares; the bytes really read have to match it.
    zip_uint64_t size;
};

TUnzipResult Fail(int32_t code, const std::string &reason)
{
    TUnzipResult r;
    r.code = code;
    r.reason = reason;
    return r;
}

// A name is safe when it is relative, has no "..", "." or empty part (a
// folder's trailing "/" aside), no backslash or drive and no control byte.
bool SafeName(const std::string &name)
{
    // The colon test refuses drive names such as "C:x", which do not begin with a slash.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        (name.size() > 1 && name[1] == ':'))
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127)
            return false;
    size_t start = 0;
    // "a/b/" gives the parts "a" and "b", and then start equals the length and the loop ends.
    // "a//b" gives an empty part in the middle and is refused.
    while (start < name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            if (!(part.empty() && slash == name.size()))
                return false;
        }
        start = slash + 1;
    }
    return true;
}

// Makes a folder for each "/" in relative: "a/b/c.txt" needs a and a/b, and "a/b/" needs the same
// two. Only folders created here are added to made, so those that stood before survive a
// take-back.
bool MakeFolders(const std::string &folder, const std::string &relative, std::vector<std::string> &made)
{
    size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos) {
        const std::string path = folder + "/" + relative.substr(0, at);
        if (::mkdir(path.c_str(), 0755) == 0)
            made.push_back(path);
        else if (errno != EEXIST)
            return false;
        // The path may have existed already as something else. lstat does not follow links, so a
        // link that points to a folder is refused and nothing is written through it.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        ++at;
    }
    return true;
}

} // namespace

TUnzipResult Unzip(const std::string &zipFile, const std::string &folder)
{
    struct stat target {};
    // A link to a folder is refused as a target too, since lstat looks at the link itself.
    if (folder.empty() || ::lstat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return Fail(kNoTarget, "The folder to unpack into does not exist");
    using TArchive = std::unique_ptr<zip_t, void (*)(zip_t *)>;
    // Used twice with different flags. zip_discard closes the archive without writing anything
    // back to it.
    const auto open = [&](int flags) {
        int error = 0;
        return TArchive(zip_open(zipFile.c_str(), ZIP_RDONLY | flags, &error), [](zip_t *z) {
            if (z)
                zip_discard(z);
        });
    };
    // The entries are judged as the directory lists them; the archive's
    // consistency (a repeated name aside, which is told as such) is checked
    // afterwards.
    TArchive archive = open(0);
    if (!archive)
        return Fail(kNotAZip, "The file is not a zip archive or is damaged");
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || uint64_t(count) > kMaxEntries)
        return Fail(kTooLarge, "The archive holds too many entries");

    // Every entry is judged from the central directory first.
    std::vector<TEntry> entries;
    std::set<std::string> names;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return Fail(kDamaged, "An entry of the archive cannot be read");
        const std::string name = st.name;
        if (!SafeName(name))
            return Fail(kUnsafeName, "The entry \"" + name + "\" would be written outside the folder");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return Fail(kEncrypted, "The entry \"" + name + "\" is encrypted");
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0)
            return Fail(kDamaged, "An entry of the archive cannot be read");
        const bool folderName = name.back() == '/';
        // The high half is a Unix mode only when the entry was made on Unix. A mode of 0120777
        // gives type 0120000, a symbolic link, and is refused; type 0 means none was recorded and
        // passes.
        if (system == ZIP_OPSYS_UNIX) {
            const uint32_t type = (attributes >> 16) & kTypeMask;
            if (type != 0 && type != kRegular && type != kDirectory)
                return Fail(kNotARegularFile, "The entry \"" + name + "\" is a link or a special file");
            if (type == kDirectory && !folderName)
                return Fail(kNotARegularFile,
                            "The entry \"" + name + "\" is a folder without a folder's name");
        }
        // Without the trailing slash "a" and "a/" share one key, so a file and a folder of the
        // same name count as repeated.
        std::string key = folderName ? name.substr(0, name.size() - 1) : name;
        if (!names.insert(key).second)
            return Fail(kRepeatedName, "The name \"" + name + "\" stands twice in the archive");
        // The size has to be known here, because both the total and the later check of the written
        // bytes rest on it.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes)
            return Fail(kTooLarge, "The entry \"" + name + "\" is larger than the unpacking allows");
        total += st.size;
        if (total > kMaxTotalBytes)
            return Fail(kTooLarge, "The archive is larger than the unpacking allows");
        entries.push_back({i, name, folderName, st.size});
    }
    if (!open(ZIP_CHECKCONS))
        return Fail(kDamaged, "The archive's directory does not agree with its entries");
    // A file may not stand where another entry needs a folder.
    for (const TEntry &e : entries)
        for (size_t at = e.name.find('/'); at != std::string::npos && at + 1 < e.name.size();
             at = e.name.find('/', at + 1))
            for (const TEntry &other : entries)
                if (!other.folder && other.name == e.name.substr(0, at))
                    return Fail(kUnsafeName, "The entry \"" + other.name + "\" is both a file and a folder");

    // Then the entries are written; a failure takes back all that was made.
    std::vector<std::string> made;
    // Goes backwards so that a folder's contents are gone before the folder. After a and a/x.txt
    // were made, the file is unlinked first; then unlink fails on a and rmdir removes it.
    const auto takeBack = [&](int32_t code, const std::string &reason) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (::unlink(it->c_str()) != 0)
                ::rmdir(it->c_str());
        return Fail(code, reason);
    };
    TUnzipResult result;
    std::vector<char> buffer(1 << 16);
    for (const TEntry &e : entries) {
        // Runs for files as well, since an archive need not list the folders its files lie in. For
        // a folder entry the trailing slash makes this call create the folder itself, so nothing
        // is left to do.
        if (!MakeFolders(folder, e.name, made))
            return takeBack(kWriteFailed, "The folder of \"" + e.name + "\" could not be made");
        if (e.folder)
            continue;
        const std::string path = folder + "/" + e.name;
        // O_EXCL makes the call fail when the name exists, so an existing file is neither
        // overwritten nor entered in made, where a take-back would delete it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return takeBack(kWriteFailed, "The file \"" + e.name + "\" could not be written");
        // Entered before any data is read, so a file left half written is removed as well.
        made.push_back(path);
        zip_file_t *in = zip_fopen_index(archive.get(), e.index, 0);
        if (!in) {
            ::close(fd);
            return takeBack(kDamaged, "The entry \"" + e.name + "\" cannot be read");
        }
        uint64_t written = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n < 0) {
                ok = false;
                break;
            }
            // The loop reads on to this 0 even when all bytes have come, because libzip compares
            // the checksum at the end of the data and reports a mismatch as a negative count.
            if (n == 0)
                break;
            written += uint64_t(n);
            // The size is tested before the write, so an entry that unpacks to more than it
            // declared stops before the excess reaches the disk. An entry of 100000 bytes arrives
            // as at most 65536 at a time.
            if (written > e.size || ::write(fd, buffer.data(), size_t(n)) != n) {
                ok = false;
                break;
            }
        }
        zip_fclose(in);
        // Some file systems report a failed write only when the file is closed.
        if (::close(fd) != 0)
            ok = false;
        // Catches an entry that ended early without a read error.
        if (!ok || written != e.size)
            return takeBack(kDamaged,
                            "The entry \"" + e.name + "\" is damaged (its checksum or size is wrong)");
        // Counts files only; folder entries have already left the loop body.
        ++result.files;
    }
    return result;
}

} // namespace zipx
