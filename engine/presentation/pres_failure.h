// Why the last MakePresentation on this thread made nothing, when the user
// is to be told: the kinds' makes report it here and the wizard or the
// control that asked for the presentation shows it.
#pragma once

struct FailureReport;

// The box that tells the user; empty when there is nothing to tell.
const FailureReport &PresentationFailure();
// Replaces the report; an empty one clears it (each make starts so).
void ReportPresentationFailure(FailureReport report);
