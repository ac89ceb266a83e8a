/*
 * Offers the data sheets a host has open as topics for the presentation wizard. The host's
 * template is kept as a bare pointer in the map window's record; ReadSheetTopics fetches it from
 * there, asks each sheet's first view by message for its column names and id column, and appends
 * the answers to the caller's list.
 */
#include "engine/presentation/sheet_topics.h"

#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "platform/global_memory.h"
#include "platform/window.h"

#include <cstring>

namespace {

// The text of a block of column names, read within the block's size; the
// block is freed.
std::string takeNames(HGLOBAL block)
{
    if (!block)
        return {};
    std::string text;
    if (const char *p = static_cast<const char *>(GlobalLock(block))) {
        text.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    // The last name gets its line end too: "A\nB" becomes "A\nB\n", while an empty text stays
    // empty.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

} // namespace

void PresSetSheetTemplate(HWND window, PresSheetTemplate *sheets)
{
    if (_WNDRES *rec = GetWndRes(window))
        rec->hostDocument = sheets;
}

PresSheetTemplate *PresSheetTemplateOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    // Only PresSetSheetTemplate sets the record's host document.
    return rec ? static_cast<PresSheetTemplate *>(rec->hostDocument) : nullptr;
}

int32_t ReadSheetTopics(HWND window, PresTopicList *list)
{
    const PresSheetTemplate *sheets = PresSheetTemplateOf(window);
    if (!sheets || !list || sheets->DocumentName() != kSheetDocumentName)
        return 0;
    int32_t added = 0;
    for (const PresSheetTemplate::Document &d : sheets->OpenDocuments()) {
        // This test must come before the messages below: the reply to the first is taken as a
        // memory handle, which takeNames then locks and frees.
        if (!PresIsSheetWindow(d.firstView))
            continue;
        PresTopic t;
        t.sheet = d.firstView;
        t.name = d.title;
        t.detail = d.path;
        t.columnNames = takeNames(HGLOBAL(SendMessageA(d.firstView, SHEET_COLUMN_NAMES, 0, 0)));
        t.firstColumn = 0;
        t.idColumn = int32_t(SendMessageA(d.firstView, SHEET_ID_COLUMN, 0, 0));
        list->topics.push_back(std::move(t));
        ++added;
    }
    return added;
}
