// The engine's internal-error boxes: the one internal error that a developer
// switch lets the user see (KernelVisibleInternalError, "Unlegal reference
// number") and the window floor's own ("WndRes_AttachToWindow: Internal
// Error lpGui=NULL", "WPFL HAS GOT NULL "). The engine's logic shows none of
// them: each box is handed, with the window it belongs over, to the way of
// showing it that the floor above entered (the window floor enters
// ShowFailure when the engine loads). With none entered, which is the
// kernel's start, nobody sees it and nothing keeps it.
#pragma once

#include "platform/types.h"

#include <functional>

struct FailureReport;

using InternalErrorBoxShow = std::function<void(HWND owner, const FailureReport &box)>;
// Enters the way (an empty one removes it); returns the one before.
InternalErrorBoxShow SetInternalErrorBoxShow(InternalErrorBoxShow show);
// Hands the box to the way entered.
void HandInternalErrorBox(HWND owner, const FailureReport &box);
