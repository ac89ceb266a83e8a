/*
 * Passes a non-empty report to the show function in the kernel's box services; without a kernel or
 * function, nothing happens.
 */
#include "engine/presentation/pres_failure.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/upper_services.h"

void ShowPresNoticeFailure(OBJectKernel *kernel, HWND window, const FailureReport &report)
{
    if (!report || !kernel)
        return;
    if (const PresNoticeFailureShow &show = BoxServicesOf(&kernel->services()).presNoticeFailureShow)
        show(window, report);
}
