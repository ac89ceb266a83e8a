// A failure that an engine call reports to its caller instead of showing it:
// the message box that the user-interface code above (a dialog, a window
// command, the control) shows when the user must see it.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

#include <functional>
#include <optional>
#include <string>

struct FailureReport {
    std::string text;                   // empty: nothing to show
    std::optional<std::string> caption; // none: the box's default caption
    UINT style = 0;                     // MB_ flags of the box

    explicit operator bool() const { return !text.empty(); }
};

// How a model that a dialog drives puts a report or a question to its user:
// the dialog shows it over its window (ShowFailure), a test records it. The
// button that answered (IDOK, IDYES, IDNO).
using ReportAsk = std::function<int(const FailureReport &report)>;

// Shows the report's box over owner and returns the button that answered;
// 0 without showing anything when the report is empty.
MAP_EXPORT int ShowFailure(HWND owner, const FailureReport &report);
