/*
 * Saves bytes through QSaveFile, which collects them in a temporary file until commit() puts it in
 * the target's place. Each failure returns its stage with the system's reason. With keepAs, an
 * existing target is renamed aside just before the commit and renamed back if the commit fails.
 */
#include "platform/atomic_save.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string SystemReason() { return std::strerror(errno); }

} // namespace

AtomicSave SaveFileAtomically(const std::string &path, std::string_view bytes, const std::string &keepAs)
{
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return {AtomicSave::Open, file.errorString().toStdString()};
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return {AtomicSave::Write, reason};
    }
    const bool keep = !keepAs.empty() && QFileInfo::exists(QFile::decodeName(path.c_str()));
    if (keep) {
        if ((std::remove(keepAs.c_str()) != 0 && errno != ENOENT) ||
            std::rename(path.c_str(), keepAs.c_str()) != 0) {
            // Read before cancelWriting(), whose own system calls may change errno.
            const std::string reason = SystemReason();
            file.cancelWriting();
            return {AtomicSave::Replace, reason};
        }
    }
    if (!file.commit()) {
        const std::string reason = file.errorString().toStdString();
        if (keep)
            std::rename(keepAs.c_str(), path.c_str());
        return {AtomicSave::Replace, reason};
    }
    return {};
}
