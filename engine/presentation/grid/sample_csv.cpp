#include "engine/presentation/grid/sample_csv.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool SampleCsvWrite(const std::string &path, std::string *error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        PutIfAsked(error, SystemErrorText(errno));
        return false;
    }
    // The lines are gathered in a buffer and written in large pieces; the
    // bytes are those of one write per field.
    std::string buffer = "code; country; inhabitants per square km\n";
    buffer.reserve(1 << 16);
    int failure = 0;
    char field[48];
    for (int r = 0; r < kSampleCsvRows && !failure; ++r) {
        const int n = std::snprintf(field, sizeof field, "C%dR%d;C%dR%d;C%dR%d\n", 0, r, 1, r, 2, r);
        buffer.append(field, size_t(n));
        if (buffer.size() >= (1 << 16) - 64) {
            if (!WriteAll(fd, buffer.data(), buffer.size()))
                failure = errno;
            buffer.clear();
        }
    }
    if (!failure && !WriteAll(fd, buffer.data(), buffer.size()))
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure) {
        PutIfAsked(error, SystemErrorText(failure));
        ::unlink(path.c_str());
    }
    return failure == 0;
}

extern "C" int genCSVfile(HWND window) { return genCSVfile(window, nullptr); }

int genCSVfile(HWND window, FailureReport *failure)
{
    PutIfAsked(failure, {});
    FileDialogRequest request;
    request.owner = window;
    request.initialPath = "csv_try1";
    request.filters = ParseFileFilter("CSV Files (*.csv)|*.csv||");
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    const std::optional<std::string> path = ShowSaveFileDialog(request, "csv");
    if (!path)
        return 1;
    const WaitCursor wait;
    std::string reason;
    if (!SampleCsvWrite(*path, &reason)) {
        PutIfAsked(failure, {"The file " + PathToWindows1252(*path) + " could not be written:\n" + reason,
                             std::nullopt, MB_OK | MB_ICONEXCLAMATION});
        return 0;
    }
    return 1;
}
