/*
 * Bridges an engine failure record to MessageBoxA, passing a null caption when none was set.
 */
#include "engine/kernel/failure_report.h"

#include "platform/message_box.h"

int ShowFailure(HWND owner, const FailureReport &report)
{
    if (!report)
        return 0;
    return MessageBoxA(owner, report.text.c_str(), report.caption ? report.caption->c_str() : nullptr,
                       report.style);
}
