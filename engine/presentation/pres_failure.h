// How a presentation's failure met while following a notice reaches the
// user: the makes and actualizes hand theirs to their caller, which shows it.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "engine/kernel/upper_boxes.h"
#include "platform/types.h"

struct FailureReport;

// A failure met while following a notice (a polygon's new rectangle, a
// sheet's changed cells) has no command of the user waiting for it: it goes
// to the box of the store's record of services
// (EngineBoxServices::presNoticeFailureShow, ShowFailure when the engine
// started). A store without one shows it to nobody: it stays only where it
// was reported. A report that is empty is not handed on.
void ShowPresNoticeFailure(OBJectKernel *kernel, HWND window, const FailureReport &report);
