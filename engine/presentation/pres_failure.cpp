#include "engine/presentation/pres_failure.h"

#include "engine/kernel/failure_report.h"

#include <utility>

namespace {

PresNoticeFailureShow &noticeFailureShow()
{
    static PresNoticeFailureShow show;
    return show;
}

} // namespace

PresNoticeFailureShow SetPresNoticeFailureShow(PresNoticeFailureShow show)
{
    return std::exchange(noticeFailureShow(), std::move(show));
}

void ShowPresNoticeFailure(HWND window, const FailureReport &report)
{
    if (report && noticeFailureShow())
        noticeFailureShow()(window, report);
}
