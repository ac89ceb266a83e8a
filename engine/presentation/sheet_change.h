// What a map window does when a data source it reads from changed: every
// presentation with a column that reads from the changed source is
// actualized once. The calls are kept too, so that the roads leading here
// can be followed.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <thread>
#include <vector>

struct SheetChangeCall {
    HWND window;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
    std::vector<OBJHANDLE> actualized; // the presentations, in list order
};

// The most recent calls, at most this many.
inline constexpr size_t kSheetChangeCallsKept = 256;
std::vector<SheetChangeCall> PresSheetChangeCalls();
void PresSheetChangeCallsClear();

// The record a data-sheet window points lParam to: the changed column is
// its second word.
struct SheetChangeRecord {
    int32_t row;
    int32_t column;
};

extern "C" {

// 1 when the window has a record. wParam 0: lParam is a conversation of
// the spreadsheet link; otherwise wParam is a data-sheet window and
// lParam its SheetChangeRecord (null: nothing changes).
MAP_EXPORT int PresOnSheetChange(HWND window, WPARAM wParam, LPARAM lParam);

} // extern "C"
