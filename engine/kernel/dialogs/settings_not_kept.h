// The box that tells the user that values a dialog took could not be
// written to the settings file: this run has them, the next start will not.
// Every engine dialog that writes settings on the user's command says it
// with this one text, once per command however many values failed.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

inline constexpr const char *kSettingsNotKept =
    "The settings could not be written to the settings file: the next start will not know them.";

// Shows the box over the owner when kept is false; returns kept.
MAP_EXPORT bool TellIfSettingsNotKept(bool kept, HWND owner, const char *caption);
