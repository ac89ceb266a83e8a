/*
 * Shortens paths, lists, copies and clears folders, and classifies file systems, through POSIX
 * calls with Qt supplying canonical paths. ClearFolder deletes in reverse what ListFiles collects,
 * so it depends on ListInto putting a folder before its contents. CopyNewerFiles picks files by
 * date and hands them to CopyFileOver, which rules out copying a file onto itself, lets
 * ReplaceWithCopyOf move the bytes, and then carries over dates and permissions. The routines
 * share no state.
 */
#include "editor/shell/support/file_routines.h"

#include "editor/shell/support/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

bool IsRootOrEmpty(const std::string &folder)
{
    std::string trimmed = folder;
    while (!trimmed.empty() && IsPathSeparator(trimmed.back()))
        trimmed.pop_back();
    if (folder.empty())
        return true;
    if (trimmed.empty())
        return true; // "/" and the like
    // Resolving the path catches the root under another name, such as "/usr/.." or a link to "/".
    // A folder that does not exist resolves to an empty string and passes here; reading it fails
    // later.
    const QString canonical = QFileInfo(QFile::decodeName(folder.c_str())).canonicalFilePath();
    return canonical == QLatin1String("/");
}

// The names in a folder in name order, "." and ".." left out; false when it
// cannot be read.
bool FolderNames(const std::string &folder, std::vector<std::string> &names)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting makes the listing repeatable.
    std::sort(names.begin(), names.end());
    return true;
}

// The folder must end with a separator, because names are appended to it directly. A subfolder
// that cannot be read keeps its own entry but adds nothing below it.
void ListInto(const std::string &folder, std::vector<std::string> &list)
{
    std::vector<std::string> names;
    if (!FolderNames(folder, names))
        return;
    for (const std::string &name : names) {
        if (name[0] == '.')
            continue;
        const std::string path = folder + name;
        struct stat st {};
        // lstat describes a link itself, so a link to a folder takes the file branch below and the
        // recursion cannot leave the tree or run in circles.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // The entry goes in before the folder's contents, and its final separator is how
            // ClearFolder later tells a folder from a file.
            list.push_back(path + kPathSeparator);
            ListInto(path + kPathSeparator, list);
        } else {
            list.push_back(path); // files, and links of any kind as themselves
        }
    }
}

std::string CanonicalTarget(const std::string &target)
{
    const QFileInfo info(QFile::decodeName(target.c_str()));
    if (info.exists())
        return QFile::encodeName(info.canonicalFilePath()).toStdString();
    // A target that does not exist yet has no canonical path, so its folder is resolved and the
    // name put back on. The result is empty when the folder is missing too.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? std::string() : QFile::encodeName(folder + "/" + info.fileName()).toStdString();
}

} // namespace

void AddBackslash(std::string &path)
{
    // An empty path becomes "/", which is why ListFiles turns away an empty folder name before it
    // calls this.
    if (path.empty() || !IsPathSeparator(path.back()))
        path += kPathSeparator;
}

namespace {

// The cut on a string of characters: one element, one character (a byte of
// Windows-1252 text, a code point of Unicode text).
template <class Text>
Text ShortenCharacters(const Text &path, int maximum)
{
    using Char = typename Text::value_type;
    const auto isSeparator = [](Char c) { return c == Char('/') || c == Char('\\'); };
    if (maximum < 1 || path.empty())
        return {};
    size_t nameStart = path.size();
    while (nameStart > 0 && !isSeparator(path[nameStart - 1]))
        --nameStart;
    const Text name = path.substr(nameStart);
    const int nameLength = int(name.size());
    if (maximum < nameLength + 7)
        return name;
    if (int(path.size()) <= maximum)
        return path;
    // Walk the separators (positions from 1) until one lies at
    // maximum - nameLength - 3 or beyond; cut after the one before it.
    int previous = 0, current = 0;
    // Example: "/data/maps/old/north/file.mpd" at 24 has a name of 8, so the limit is 13.
    // Separators stand at 1, 6, 11, 15 and 21; the walk stops at 15 with previous at 11, giving
    // "/data/maps/.../file.mpd", 23 characters. Since previous stays below the limit, start, dots,
    // separator and name together never exceed maximum.
    for (int i = 1; i <= int(path.size()); ++i) {
        if (!isSeparator(path[size_t(i - 1)]))
            continue;
        previous = current;
        current = i;
        if (current >= maximum - nameLength - 3)
            break;
    }
    // The first separator already lies at or beyond the limit, so no leading folder can be kept.
    if (previous == 0)
        return {};
    const Char dots[] = {Char('.'), Char('.'), Char('.')};
    return path.substr(0, size_t(previous)) + Text(dots, 3) + path[size_t(previous - 1)] + name;
}

} // namespace

std::string ShortenPath(const std::string &path, int maximum) { return ShortenCharacters(path, maximum); }

QString ShortenShownPath(const QString &path, int maximum)
{
    // UTF-32 holds one code point per element, so the cut cannot split a surrogate pair as it
    // could in QString's UTF-16.
    return QString::fromStdU32String(ShortenCharacters(path.toStdU32String(), maximum));
}

int64_t FileSizeOf(const std::string &file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

AtomicSave ReplaceWithCopyOf(const std::string &source, const std::string &target, const std::string &keepAs)
{
    File in;
    if (!in.Open(source, File::Mode::Read))
        return {AtomicSave::Open, SystemErrorText(in.Error())};
    // A map document can be large: it goes over in pieces, not held whole.
    std::vector<char> piece(1 << 20);
    AtomicSave saved = SaveFileAtomically(
        target,
        [&](File &out) {
            // Read gives 0 at the end of the file and also on an error, so the loop's end alone
            // does not prove a full copy; the error check after it decides.
            for (size_t n; (n = in.Read(piece.data(), piece.size())) > 0;)
                if (!out.Write(piece.data(), n))
                    return false;
            return in.Error() == 0;
        },
        keepAs);
    if (!saved && in.Error() != 0)
        saved.reason = SystemErrorText(in.Error()); // the source failed, not the target
    return saved;
}

bool CopyFileOver(const std::string &source, const std::string &target)
{
    struct stat from {};
    if (source.empty() || target.empty() || ::stat(source.c_str(), &from) != 0 || S_ISDIR(from.st_mode))
        return false;
    // The same file by another path, or through a link: opening the target
    // for writing would empty the source.
    struct stat to {};
    // Device and inode together identify a file, whatever path or link leads to it.
    if (::stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return true;
    const QString canonicalSource = QFileInfo(QFile::decodeName(source.c_str())).canonicalFilePath();
    if (QFile::encodeName(canonicalSource).toStdString() == CanonicalTarget(target))
        return true;

    if (!ReplaceWithCopyOf(source, target))
        return false;
    // The dates were read before the copy. With the source's modification time on the target,
    // CopyNewerFiles finds the two equal next time and does not copy again.
    const timespec times[2] = {from.st_atim, from.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type. A failure
    // here returns false although the new contents are already in place.
    return ::chmod(target.c_str(), from.st_mode & 07777) == 0;
}

bool ListFiles(const std::string &folder, std::vector<std::string> &list)
{
    if (IsRootOrEmpty(folder))
        return false;
    std::string top = folder;
    AddBackslash(top);
    std::vector<std::string> names;
    // ListInto returns silently when a folder cannot be read, so this first reading is what
    // separates an unreadable folder from an empty one.
    if (!FolderNames(top, names))
        return false;
    ListInto(top, list);
    return true;
}

bool ClearFolder(const std::string &folder)
{
    std::vector<std::string> list;
    if (!ListFiles(folder, list))
        return false;
    // rmdir takes only empty folders, so contents must go first: "a/", "a/x", "b" is deleted as
    // "b", "a/x", "a/". Names beginning with "." are not listed, so a subfolder holding one stops
    // the run with false.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        const bool isFolder = IsPathSeparator(entry->back());
        if ((isFolder ? ::rmdir(entry->c_str()) : ::unlink(entry->c_str())) != 0)
            return false;
    }
    return true;
}

bool CopyNewerFiles(const std::string &sourceFolder, const std::string &targetFolder)
{
    std::vector<std::string> names;
    if (sourceFolder.empty() || targetFolder.empty() || !FolderNames(sourceFolder, names))
        return false;
    bool copied = false;
    for (const std::string &name : names) {
        const std::string source = PathJoin(sourceFolder, name);
        const std::string target = PathJoin(targetFolder, name);
        struct stat from {
        }, to{};
        // stat follows links, so a link to a plain file is copied as that file's contents.
        if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode))
            continue;
        const bool missing = ::stat(target.c_str(), &to) != 0;
        // Nanoseconds count only when the seconds are equal: 100 s 5 ns is older than 100 s 9 ns.
        // Equal times are not older.
        const bool older =
            !missing &&
            (to.st_mtim.tv_sec < from.st_mtim.tv_sec ||
             (to.st_mtim.tv_sec == from.st_mtim.tv_sec && to.st_mtim.tv_nsec < from.st_mtim.tv_nsec));
        if ((missing || older) && CopyFileOver(source, target))
            copied = true;
    }
    return copied;
}

unsigned DriveTypeOfFileSystem(int64_t type)
{
    // f_type may be a signed type, where a number such as 0xFF534D42 turns negative; keeping the
    // low 32 bits makes it match its case either way.
    switch (uint32_t(type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x65735546: // FUSE (sshfs and other remote mounts)
        return DRIVE_REMOTE;
    case 0x9660:     // ISO 9660
    case 0x15013346: // UDF
        return DRIVE_CDROM;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return DRIVE_RAMDISK;
    case 0x4D44:     // FAT
    case 0x2011BAB0: // exFAT
        return DRIVE_REMOVABLE;
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x794C7630: // overlay
    case 0x2FC12FC1: // ZFS
    case 0xF2F52010: // F2FS
    case 0x3153464A: // JFS
    case 0x52654973: // ReiserFS
    case 0x5346544E: // NTFS
    case 0x7366746E: // NTFS3
    case 0x73717368: // SquashFS
        return DRIVE_FIXED;
    default:
        return DRIVE_UNKNOWN;
    }
}

unsigned DriveType(const std::string &path)
{
    struct statfs fs {};
    // Any statfs failure ends here, not just a path that does not exist.
    if (path.empty() || ::statfs(path.c_str(), &fs) != 0)
        return DRIVE_NO_ROOT_DIR;
    return DriveTypeOfFileSystem(int64_t(fs.f_type));
}
