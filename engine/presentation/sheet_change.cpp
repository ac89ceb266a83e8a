/*
 * Answers a change in a data source by actualizing the presentations that read from it, and keeps
 * a short log of the calls. A source is either a conversation of the spreadsheet link or one
 * column of a data sheet; both are reduced to an item number that readsFrom compares with the
 * columns' records. The log is shared between threads under its own mutex, and readers get a copy
 * of it.
 */
#include "engine/presentation/sheet_change.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_failure.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"

#include <cstring>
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

// One matching column is enough, so a presentation with three columns on the same conversation is
// still actualized once per call. A sheet's handle is compared in 32 bits, the width at which the
// column record is matched.
bool readsFrom(OBJectKernel *kernel, OBJHANDLE descr, WPARAM sheet, uint32_t item)
{
    for (int32_t i = 0, n = C_Count(kernel, descr); i < n; ++i) {
        PresColumnRecord c;
        if (!PresColumnRead(kernel, C_GetNth(kernel, descr, i), &c))
            continue;
        if (sheet == 0 && c.linkType == LINK_DDE && c.conversation == item)
            return true;
        if (sheet != 0 && c.linkType == LINK_SHEET && c.link == uint32_t(sheet) &&
            uint32_t(c.valueColumn) == item)
            return true;
    }
    return false;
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
    const _WNDRES *rec = GetWndRes(window);
    if (!rec)
        return 0;
    SheetChangeCall call{window, wParam, lParam, std::this_thread::get_id(), {}};
    OBJectKernel *kernel = rec->kernel;
    // A sheet's change names the column in the record it points to; a
    // sheet that sends none, or a window that is no sheet, changed nothing
    // we can name.
    const bool known = wParam == 0 || (lParam != 0 && PresIsSheetWindow(HWND(wParam)));
    if (kernel && known) {
        uint32_t item = uint32_t(lParam);
        if (wParam != 0) {
            SheetChangeRecord r;
            std::memcpy(&r, reinterpret_cast<const void *>(lParam), sizeof r);
            item = uint32_t(r.column);
        }
        const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
        for (int32_t i = 0, n = P_Count(kernel, list); i < n; ++i) {
            const OBJHANDLE d = P_GetNth(kernel, list, i);
            if (readsFrom(kernel, d, wParam, item)) {
                FailureReport failure;
                ActualizePresentation(window, d, &failure);
                ShowPresNoticeFailure(kernel, window, failure);
                call.actualized.push_back(d);
            }
        }
    }
    // The lock is taken only after the actualizing. The mutex is not recursive, so a change
    // reported from within that work could not be logged if it were held; such an inner call is
    // logged before the outer one.
    std::lock_guard lock(callsMutex());
    std::vector<SheetChangeCall> &c = calls();
    // The last calls only: a sheet that changes all day must not grow this.
    if (c.size() >= kSheetChangeCallsKept)
        c.erase(c.begin());
    c.push_back(std::move(call));
    return 1;
}
