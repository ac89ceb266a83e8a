// The readers of presentation columns: the rows of one column as texts,
// from a data-sheet window, a spreadsheet over the conversation service,
// clipboard text or automation value arrays.
//
// A row buffer is one malloc'ed block of rows: each row is its text, a NUL
// and one separator byte ('\n'), so the next row starts at the text's
// length plus 2. The caller frees it with PresRowsFree. No data is a null
// buffer; a read that found no rows gives an empty (non-null) buffer and a
// count of 0.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "platform/automation_variant.h"
#include "platform/dde.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Data-sheet window messages.
inline constexpr UINT SHEET_COLUMN_OF_NAME = 0x0400 + 1; // lParam name -> index, -1 none
inline constexpr UINT SHEET_CELL_TEXT = 0x0400 + 4;      // lParam SheetCell
inline constexpr UINT SHEET_ROW_COUNT = 0x0400 + 8;      // rows in the high 16 bits
inline constexpr UINT SHEET_ID_COLUMN = 0x0400 + 9;
inline constexpr UINT SHEET_SET_ID_COLUMN = 0x0400 + 15;
inline constexpr UINT SHEET_COLUMN_NAMES = 0x0400 + 0x33;

struct SheetCell {
    int32_t row;
    int32_t column;
    char text[256];
};
static_assert(sizeof(SheetCell) == 264);

// The longest text of a row made from an automation string (numbers keep
// every digit).
inline constexpr size_t kVariantRowLimit = 255;
// The time a spreadsheet has to answer a request.
inline constexpr DWORD kDdeRequestTimeoutMs = 1000;

MAP_EXPORT void PresRowsFree(char *rows);

// Data-sheet windows: a host registers the windows that answer the sheet
// messages; a sheet link is read only from a registered window that is
// still there (a window id read from a document may name anything).
void PresSheetWindowRegister(HWND sheet);
void PresSheetWindowUnregister(HWND sheet);
bool PresIsSheetWindow(HWND sheet);
// The rows of a buffer as views (for callers and tests).
MAP_EXPORT std::vector<std::string_view> PresRowsSplit(const char *rows, int32_t count);

// Automation value arrays: the elements stay the owner's; the table holds
// their addresses under a 32-bit id (never 0, never reused) until the
// owner unregisters them. The ids go into columns' link and column words.
MAP_EXPORT uint32_t PresValueArrayRegister(const VARIANT *const *elements, int32_t count);
MAP_EXPORT void PresValueArrayUnregister(uint32_t id);

// The rows of a CF_TEXT text: lines ended by CR LF (a lone CR or LF ends a
// line too), cells separated by tabs; the cell at the column index of each
// line (empty when the line is shorter).
char *SplitTextColumn(std::string_view text, int32_t column, int32_t *count);

extern "C" {

char *ReadSheetColumn(HWND sheet, int32_t column, int32_t *count);
char *ReadDdeColumn(HCONV conversation, int32_t column, int32_t firstRow, int32_t lastRow, int32_t *count);
char *ReadClipboardColumn(HWND window, int32_t column, int32_t *count);
MAP_EXPORT char *ReadVariantColumn(uint32_t array, int32_t *count);

int32_t ReadColKeysValues(HWND window, OBJHANDLE column, char **keys, char **values);
int32_t ReadColXYValues(HWND window, OBJHANDLE column, char **x, char **values, char **y);

} // extern "C"
