// The text of a control that a window shows, named by its identifier, as
// SetDlgItemText sets it. The core has no controls: the GUI part puts the
// text in once the program has installed it as the setter
// (platform/dialog_presenters.h); without a setter no control is found.
#pragma once

#include "platform/types.h"

#include <functional>
#include <string>

// Puts the text into the window's control of that identifier; false when
// the window shows no such control.
using DialogItemTextSetter = std::function<bool(HWND window, int id, const std::string &text)>;

// Installs the setter (an empty one removes it); returns the previous one.
DialogItemTextSetter SetDialogItemTextSetter(DialogItemTextSetter setter);

// The text (Windows-1252) into the window's control of that identifier;
// FALSE when there is no such control.
BOOL SetDlgItemTextA(HWND window, int id, const char *text);
