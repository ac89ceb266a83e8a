/*
 * Keeps one report for each thread, so a report stored on one is not seen on another.
 */
#include "engine/window/clipboard/clipboard_failure.h"

#include "engine/kernel/failure_report.h"

namespace {

thread_local FailureReport clipboardFailure;

} // namespace

const FailureReport &ClipboardFailure() { return clipboardFailure; }

void ReportClipboardFailure(FailureReport report) { clipboardFailure = std::move(report); }
