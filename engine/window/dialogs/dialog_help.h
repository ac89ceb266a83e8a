// F1 in the engine's dialogs: the framework's help command, which asks for
// the dialog's help as its Help button does.
#pragma once

#include "platform/types.h"

#include <cstdint>

class QKeyEvent;

// When the key is F1 without a modifier: asks the map window for the help
// topic and accepts the event; true then. False for any other key.
bool AskHelpOnF1(QKeyEvent *event, HWND window, int32_t topic);
