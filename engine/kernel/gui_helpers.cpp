/*
 * Backs small user interface tasks: cutting a path to its folder, choosing an initialisation file,
 * recognising a table in text, and making and freeing a window's GUI record. The clipboard check
 * opens the clipboard, hands its text to the table scan and closes it again; the scan asks the
 * number test about the first row's cells to tell a header from data. No state is kept between
 * calls.
 */
#include "engine/kernel/gui_helpers.h"

#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "platform/clipboard.h"
#include "platform/dialog_item_text.h"
#include "platform/file_dialog.h"
#include "platform/global_memory.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

namespace {

constexpr UINT kIniFilterString = 797;
constexpr UINT kIniTitleString = 798;
constexpr const char *kIniFilter = "Initialization files (*.ini)|*.ini|All (*.*)|*.*";
constexpr const char *kIniTitle = "Browsing the initialization file";

// Clipboard checks run while another program may hold the clipboard: try a
// few times, then give up rather than wait for it.
constexpr int kClipboardAttempts = 5;
constexpr int kClipboardIntervalMs = 20;

} // namespace

int DirFromPath(char *path)
{
    if (!path)
        return 0;
    // The separator stays: "C:\maps\a.ini" has its last one at index 7, so 8 characters remain,
    // "C:\maps\"; "C:a.ini" becomes "C:".
    const size_t cut = std::string_view(path).find_last_of("\\/:");
    const size_t length = cut == std::string_view::npos ? 0 : cut + 1;
    path[length] = 0;
    return int(length);
}

int BrowseIniFile(HWND owner, int controlId, const char *initialPath, const char *title, const char *filter,
                  char *out, int outSize)
{
    FileDialogRequest request;
    request.owner = owner;
    request.title = title && *title ? std::string(title) : LoadStringMapOr(kIniTitleString, kIniTitle);
    request.filters = ParseFileFilter(filter && *filter ? std::string(filter)
                                                        : LoadStringMapOr(kIniFilterString, kIniFilter));
    request.initialPath = initialPath ? initialPath : "";
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

    // The dialog must not leave the process in another folder.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    // Restored only when the folder could be read above; otherwise cwd holds no usable path. Doing
    // it before the cancel test covers both outcomes.
    if (!ec)
        std::filesystem::current_path(cwd, ec);
    if (!chosen)
        return 0;
    // The control shows a Windows-1252 text: the path's letters, not its
    // bytes; the buffer gets the path itself.
    if (controlId)
        SetDlgItemTextA(owner, controlId, PathToWindows1252(*chosen).c_str());
    if (out && outSize >= 1) {
        // Equal sizes fail too, because the zero byte needs room: a buffer of 260 takes a path of
        // at most 259 bytes.
        if (chosen->size() >= size_t(outSize))
            return 0;
        std::memcpy(out, chosen->c_str(), chosen->size() + 1);
    }
    return 1;
}

HWND GetMdiClientWnd() { return 0; }

int TextStartsWithNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (digit(i))
        return 1;
    // A sign counts only with a digit right behind it: "-5" passes, while "-", "- 5" and "-.5" do
    // not.
    return i < text.size() && (text[i] == '+' || text[i] == '-') && digit(i + 1) ? 1 : 0;
}

int TabTextTableScan(const char *text, size_t length, int *rows, int *columns, int *header)
{
    int rowCount = 0, columnCount = 0, cellsInRow = 0;
    bool headerRow = true, consistent = true;
    std::string cell;
    bool rowStarted = false; // the row has a character or a TAB

    auto endCell = [&] {
        // rowCount is still 0 while the first row's cells end, since endRow closes the last cell
        // before it counts the row. One number there rules out a header.
        if (rowCount == 0 && TextStartsWithNumber(cell))
            headerRow = false;
        ++cellsInRow;
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        if (rowCount == 0)
            columnCount = cellsInRow;
        else if (cellsInRow != columnCount)
            consistent = false;
        ++rowCount;
        cellsInRow = 0;
        rowStarted = false;
    };

    // Stops at the first row of another width, so the row count then covers only the rows up to
    // and including that one.
    for (size_t i = 0; text && i < length && text[i] && consistent; ++i) {
        const char c = text[i];
        if (c == '\t') {
            endCell();
            rowStarted = true;
        } else if (c == '\r') {
            // a CR LF pair ends its row at the LF
        } else if (c == '\n') {
            // Blank lines are skipped, neither counted as rows nor compared in width.
            if (rowStarted)
                endRow();
        } else {
            cell += c;
            rowStarted = true;
        }
    }
    // Ends a last row that has no line feed; after a final line feed the cell is empty and no
    // extra row is counted.
    if (consistent && !cell.empty())
        endRow();

    if (rows)
        *rows = rowCount;
    if (columns)
        *columns = columnCount;
    if (header)
        *header = rowCount > 1 && headerRow ? 1 : 0;
    // "a\tb\n1\t2" gives 2 rows, 2 columns and a header; a single column is not a table.
    return consistent && rowCount >= 1 && columnCount >= 2 ? 1 : 0;
}

int ClipboardLinkTextAvailable()
{
    // The format test needs no open clipboard, so without text it is never opened.
    if (!IsClipboardFormatAvailable(CF_TEXT) ||
        !OpenClipboardRetry(0, kClipboardAttempts, kClipboardIntervalMs))
        return 0;
    int result = 0;
    if (const HGLOBAL data = GetClipboardData(CF_TEXT)) {
        if (const char *text = static_cast<const char *>(GlobalLock(data))) {
            // GlobalSize may exceed the text's length; the scan stops at the zero byte.
            result = TabTextTableScan(text, GlobalSize(data), nullptr, nullptr, nullptr);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return result;
}

int newGUI(HWND window, _GUI **record)
{
    if (!IsWindow(window) || !record)
        return 0;
    // A failed allocation gives null here instead of throwing, and *record stays untouched.
    _GUI *gui = new (std::nothrow) _GUI{};
    if (!gui)
        return 0;
    gui->displayOptions = 0;
    ReadGormIni(0, gui);
    *record = gui;
    return 1;
}

int deleteGUI(_GUI *record)
{
    if (!record)
        return 0;
    delete record;
    return 1;
}
