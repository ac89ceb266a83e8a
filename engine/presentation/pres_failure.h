// How a presentation's failure met while following a notice reaches the
// user: the makes and actualizes hand theirs to their caller, which shows it.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

#include <functional>

struct FailureReport;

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
