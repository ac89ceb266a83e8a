// Why the last MakePresentation on this thread made nothing, when the user
// is to be told: the kinds' makes report it here and the wizard or the
// control that asked for the presentation shows it.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

#include <functional>

struct FailureReport;

// The box that tells the user; empty when there is nothing to tell.
MAP_EXPORT const FailureReport &PresentationFailure();
// Replaces the report; an empty one clears it (each make starts so).
void ReportPresentationFailure(FailureReport report);

// A failure met while following a notice (a polygon's new rectangle, a
// sheet's changed cells) has no command of the user waiting for it: the
// floor above enters how it is shown (the window floor enters ShowFailure
// when the engine loads). With nothing entered, which is the start, the
// failure is shown to nobody and stays only where it was reported.
using PresNoticeFailureShow = std::function<void(HWND window, const FailureReport &report)>;
// Enters the way (an empty one removes it); returns the one entered before.
PresNoticeFailureShow SetPresNoticeFailureShow(PresNoticeFailureShow show);
// Hands a report that is not empty to the way entered.
void ShowPresNoticeFailure(HWND window, const FailureReport &report);
