// Why the last paste or copy on this thread did nothing: the engine's
// clipboard calls report it here and the command that called them shows it.
#pragma once

#include "engine/map_export.h"

struct FailureReport;

// The box that tells the user; empty when there is nothing to tell.
MAP_EXPORT const FailureReport &ClipboardFailure();
// Replaces the report; an empty one clears it (each paste and copy starts so).
void ReportClipboardFailure(FailureReport report);
