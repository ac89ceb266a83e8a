#include "engine/presentation/sheet_change.h"

#include "engine/kernel/window_record.h"

#include <mutex>

namespace {

std::mutex &callsMutex()
{
    static std::mutex m;
    return m;
}

std::vector<SheetChangeCall> &calls()
{
    static std::vector<SheetChangeCall> c;
    return c;
}

} // namespace

std::vector<SheetChangeCall> PresSheetChangeCalls()
{
    std::lock_guard lock(callsMutex());
    return calls();
}

void PresSheetChangeCallsClear()
{
    std::lock_guard lock(callsMutex());
    calls().clear();
}

extern "C" int PresOnSheetChange(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (!GetWndRes(window))
        return 0;
    std::lock_guard lock(callsMutex());
    std::vector<SheetChangeCall> &c = calls();
    // The last calls only: a sheet that changes all day must not grow this.
    if (c.size() >= kSheetChangeCallsKept)
        c.erase(c.begin());
    c.push_back({window, wParam, lParam, std::this_thread::get_id()});
    return 1;
}
