// What a map window does when a sheet it reads from changed: its
// presentations that read from the sheet are actualized. Until the
// presentation kinds' actualize steps exist, the calls are recorded so
// that the roads leading here can be followed.
#pragma once

#include "platform/types.h"

#include <thread>
#include <vector>

struct SheetChangeCall {
    HWND window;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

// The most recent calls, at most this many.
inline constexpr size_t kSheetChangeCallsKept = 256;
std::vector<SheetChangeCall> PresSheetChangeCalls();
void PresSheetChangeCallsClear();

extern "C" {

// 1 when the window has a record.
int PresOnSheetChange(HWND window, WPARAM wParam, LPARAM lParam);

} // extern "C"
