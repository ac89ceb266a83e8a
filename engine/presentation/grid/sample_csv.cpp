#include "engine/presentation/grid/sample_csv.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <cstdio>

bool SampleCsvWrite(const std::string &path, std::string *error)
{
    // The new file is written beside the one it replaces and takes its
    // place only once it is whole: a write that fails (a full disk) leaves
    // the file the user chose to replace as it was, and nothing beside it.
    const AtomicSave saved = SaveFileAtomically(path, [](File &file) {
        // The lines are gathered in a buffer and written in large pieces;
        // the bytes are those of one write per field.
        std::string buffer = "code; country; inhabitants per square km\n";
        buffer.reserve(1 << 16);
        char field[48];
        for (int r = 0; r < kSampleCsvRows; ++r) {
            const int n = std::snprintf(field, sizeof field, "C%dR%d;C%dR%d;C%dR%d\n", 0, r, 1, r, 2, r);
            buffer.append(field, size_t(n));
            if (buffer.size() >= (1 << 16) - 64) {
                if (!file.Write(buffer.data(), buffer.size()))
                    return false;
                buffer.clear();
            }
        }
        return file.Write(buffer.data(), buffer.size());
    });
    if (!saved)
        PutIfAsked(error, saved.reason);
    return bool(saved);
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
