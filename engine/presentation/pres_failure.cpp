#include "engine/presentation/pres_failure.h"

#include "engine/kernel/failure_report.h"

#include <utility>

namespace {

thread_local FailureReport presentationFailure;

PresNoticeFailureShow &noticeFailureShow()
{
    static PresNoticeFailureShow show;
    return show;
}

} // namespace

const FailureReport &PresentationFailure() { return presentationFailure; }

void ReportPresentationFailure(FailureReport report) { presentationFailure = std::move(report); }

PresNoticeFailureShow SetPresNoticeFailureShow(PresNoticeFailureShow show)
{
    return std::exchange(noticeFailureShow(), std::move(show));
}

void ShowPresNoticeFailure(HWND window, const FailureReport &report)
{
    if (report && noticeFailureShow())
        noticeFailureShow()(window, report);
}
