#include "platform/file.h"

#include "platform/global_memory.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The buffer of writes and of reads from large files; reads from a smaller
// file take a buffer of its size, and from a pipe or device a modest one.
constexpr size_t kBufferSize = size_t(1) << 20;
constexpr size_t kStreamBufferSize = size_t(64) << 10;

// The file that a path names, through symbolic links, so that an atomic
// save replaces the file and keeps the link.
std::string resolvedTarget(const std::string &path)
{
    char real[PATH_MAX];
    if (realpath(path.c_str(), real))
        return real;
    return path;
}

// Why a target cannot be replaced: an existing target that the user may not
// write refuses, as opening it for writing would (errno, 0 when it may be
// replaced). The rename into the folder is never a way around that.
int replaceRefusal(const std::string &target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return 0; // a new file: the folder decides
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // The effective ids decide, as they would for an open.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string SystemErrorText(int error)
{
    char text[256];
    // The GNU form returns the text, which need not be the buffer.
    const char *reason = strerror_r(error, text, sizeof text);
    if (!reason)
        return "unknown error";
    // Read in the locale's character set, not as UTF-8 or bytes: a locale
    // of another set writes its translations in that set.
    std::mbstate_t state{};
    const char *from = reason;
    std::wstring wide(std::strlen(reason) + 1, L'\0');
    const size_t length = std::mbsrtowcs(wide.data(), &from, wide.size(), &state);
    if (length == size_t(-1))
        return ToWindows1252(QString::fromLatin1(reason));
    wide.resize(length);
    return ToWindows1252(QString::fromStdWString(wide));
}

std::string FileErrorText(FileOperation operation, int error, const std::string &path)
{
    // In the order of FileOperation.
    static const char *const kWhat[] = {
        "Unable to open the file",
        "Unable to create the file",
        "An error occurred while reading the file",
        "An error occurred while writing the file",
        "An error occurred while closing the file",
    };
    return std::string(kWhat[size_t(operation)]) + " \"" + PathToWindows1252(path) +
           "\": " + SystemErrorText(error) + ".";
}

// ---------------------------------------------------------------------------
// File

File::File() = default;

File::~File() { Abandon(); }

bool File::fail(int error)
{
    error_ = error ? error : EIO;
    return false;
}

bool File::Open(const std::string &path, Mode mode)
{
    Abandon();
    error_ = 0;
    mode_ = mode;
    path_ = path;
    position_ = size_ = 0;
    bufferPos_ = bufferEnd_ = 0;
    if (path.empty())
        return fail(ENOENT);
    if (mode == Mode::Read) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return fail(errno);
        struct stat st {};
        if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd_);
            fd_ = -1;
            return fail(e);
        }
        size_ = uint64_t(st.st_size);
        // The system's own read-ahead, widened by the hint, keeps the disk
        // busy: asking it besides to fetch a window of MiB ahead made cold
        // reads slower, the reading call itself then filling the window.
        posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        // A file read whole in one call, or read from an empty file, needs
        // no buffer: reads at least the buffer's size go straight through.
        setBuffer(S_ISREG(st.st_mode) ? size_t(std::min<uint64_t>(size_, kBufferSize)) : kStreamBufferSize);
        return true;
    } else if (mode != Mode::ReplaceAtomic) {
        struct stat st {};
        // A device or a folder of the name is never deleted: the open
        // below refuses it.
        if (mode == Mode::Recreate && ::lstat(path.c_str(), &st) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlink(path.c_str());
        const int how = mode == Mode::Create ? O_TRUNC : O_EXCL;
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return fail(errno);
    } else {
        // The temporary file lies in the target's folder, so that the rename
        // is atomic; a target the user may not write is not replaced.
        // QSaveFile's file has no name until it is committed where the file
        // system allows, and replacing a file keeps its permissions.
        const std::string target = resolvedTarget(path);
        if (const int refusal = replaceRefusal(target))
            return fail(refusal);
        save_ = std::make_unique<QSaveFile>(QFile::decodeName(target.c_str()));
        errno = 0;
        if (!save_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const int e = errno ? errno : EACCES;
            save_.reset();
            return fail(e);
        }
        fd_ = save_->handle();
    }
    setBuffer(kBufferSize);
    return true;
}

void File::setBuffer(size_t bytes)
{
    if (bytes != bufferSize_) {
        // Never zero-filled: only bytes read or written into it are used.
        buffer_ = bytes ? std::make_unique_for_overwrite<char[]>(bytes) : nullptr;
        bufferSize_ = bytes;
    }
}

size_t File::Read(void *buffer, size_t count)
{
    if (fd_ < 0 || mode_ != Mode::Read) {
        fail(EBADF);
        return 0;
    }
    auto *out = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < count) {
        if (bufferPos_ < bufferEnd_) {
            const size_t n = std::min(count - done, bufferEnd_ - bufferPos_);
            std::memcpy(out + done, buffer_.get() + bufferPos_, n);
            bufferPos_ += n;
            done += n;
            continue;
        }
        // Large reads go straight into the caller's memory.
        const bool direct = count - done >= bufferSize_;
        char *into = direct ? out + done : buffer_.get();
        const size_t want = direct ? count - done : bufferSize_;
        const ssize_t got = ::read(fd_, into, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            break;
        }
        if (got == 0)
            break; // end of file
        if (direct) {
            done += size_t(got);
        } else {
            bufferPos_ = 0;
            bufferEnd_ = size_t(got);
        }
    }
    position_ += done;
    return done;
}

bool File::Seek(uint64_t offset)
{
    if (fd_ < 0 || mode_ != Mode::Read)
        return fail(EBADF);
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0)
        return fail(errno);
    bufferPos_ = bufferEnd_ = 0;
    position_ = offset;
    return true;
}

size_t File::writeOut(const char *bytes, size_t count)
{
    size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            break;
        }
        written += size_t(n);
    }
    return written;
}

size_t File::WriteThrough(const void *buffer, size_t count)
{
    if (fd_ < 0 || mode_ == Mode::Read) {
        fail(EBADF);
        return 0;
    }
    const size_t written = writeOut(static_cast<const char *>(buffer), count);
    position_ += written;
    size_ = std::max(size_, position_);
    return written;
}

bool File::flushBuffer()
{
    const bool ok = writeOut(buffer_.get(), bufferPos_) == bufferPos_;
    bufferPos_ = 0;
    return ok;
}

bool File::Write(const void *buffer, size_t count)
{
    if (fd_ < 0 || mode_ == Mode::Read)
        return fail(EBADF);
    if (error_)
        return false; // an earlier failure already lost data
    const auto *in = static_cast<const char *>(buffer);
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, bufferSize_ - bufferPos_);
        std::memcpy(buffer_.get() + bufferPos_, in + done, n);
        bufferPos_ += n;
        done += n;
        if (bufferPos_ == bufferSize_ && !flushBuffer())
            return false;
    }
    position_ += count;
    size_ = std::max(size_, position_);
    return true;
}

uint64_t File::Size() const { return size_; }

uint64_t File::Position() const { return position_; }

bool File::Flush()
{
    if (fd_ < 0)
        return fail(EBADF);
    if (mode_ == Mode::Read)
        return true;
    if (error_ || !flushBuffer())
        return false;
    if (fsync(fd_) != 0)
        return fail(errno);
    return true;
}

bool File::Commit()
{
    if (fd_ < 0)
        return fail(EBADF);
    if (mode_ == Mode::Read) {
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    bool ok = mode_ != Mode::ReplaceAtomic ? (!error_ && flushBuffer()) : Flush();
    if (mode_ == Mode::ReplaceAtomic) {
        // The save file owns the descriptor: its commit closes it and puts
        // the file in the target's place.
        const std::string target = resolvedTarget(path_);
        fd_ = -1;
        errno = 0;
        if (ok && !save_->commit())
            ok = fail(errno);
        if (!ok) {
            save_->cancelWriting();
        } else {
            // The rename itself is durable only once the folder is.
            const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
            if (dir >= 0) {
                (void)fsync(dir);
                ::close(dir);
            }
        }
        save_.reset();
        return ok;
    }
    if (::close(fd_) != 0 && ok)
        ok = fail(errno);
    fd_ = -1;
    return ok;
}

void File::Abandon()
{
    if (save_) {
        // The unfinished file goes with the save file, which owns its
        // descriptor.
        save_->cancelWriting();
        save_.reset();
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
}

AtomicSave SaveFileAtomically(const std::string &path, std::string_view bytes, const std::string &keepAs)
{
    return SaveFileAtomically(
        path, [bytes](File &file) { return file.Write(bytes.data(), bytes.size()); }, keepAs);
}

AtomicSave SaveFileAtomically(const std::string &path, const std::function<bool(File &)> &write,
                              const std::string &keepAs)
{
    File file;
    if (!file.Open(path, File::Mode::ReplaceAtomic))
        return {AtomicSave::Open, SystemErrorText(file.Error())};
    if (!write(file))
        return {AtomicSave::Write, SystemErrorText(file.Error())};
    // A file cannot be kept under its own name (however spelt): moving the
    // kept copy's old file out of the way would delete the target itself.
    struct stat target {
    }, kept{};
    const bool keep =
        !keepAs.empty() && ::stat(path.c_str(), &target) == 0 &&
        !(::stat(keepAs.c_str(), &kept) == 0 && kept.st_dev == target.st_dev && kept.st_ino == target.st_ino);
    if (keep && ((std::remove(keepAs.c_str()) != 0 && errno != ENOENT) ||
                 std::rename(path.c_str(), keepAs.c_str()) != 0))
        return {AtomicSave::Replace, SystemErrorText(errno)};
    if (!file.Commit()) {
        if (keep)
            std::rename(keepAs.c_str(), path.c_str());
        return {AtomicSave::Replace, SystemErrorText(file.Error())};
    }
    return {};
}

// ---------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(const void *data, size_t size)
    : data_(static_cast<const char *>(data), static_cast<const char *>(data) + size)
{
}

size_t MemoryFile::Read(void *buffer, size_t count)
{
    const size_t n = position_ < data_.size() ? std::min(count, data_.size() - position_) : 0;
    if (n)
        std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryFile::Write(const void *buffer, size_t count)
{
    const auto *in = static_cast<const char *>(buffer);
    if (position_ == data_.size()) {
        data_.insert(data_.end(), in, in + count);
    } else {
        if (data_.size() < position_ + count)
            data_.resize(position_ + count);
        std::memcpy(data_.data() + position_, in, count);
    }
    position_ += count;
    return true;
}

HGLOBAL MemoryFile::DetachToGlobal() const
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, data_.size());
    if (!memory)
        return 0;
    if (!data_.empty()) {
        void *p = GlobalLock(memory);
        if (!p) {
            GlobalFree(memory);
            return 0;
        }
        std::memcpy(p, data_.data(), data_.size());
        GlobalUnlock(memory);
    }
    return memory;
}
