#include "engine/presentation/pres_failure.h"

#include "engine/kernel/failure_report.h"

namespace {

thread_local FailureReport presentationFailure;

} // namespace

const FailureReport &PresentationFailure() { return presentationFailure; }

void ReportPresentationFailure(FailureReport report) { presentationFailure = std::move(report); }
