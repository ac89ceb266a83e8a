// The GUI part of the layer shows the boxes and dialogs that the core asks
// for through its presenters (message boxes, file dialogs). A program that
// shows them to a person installs them once at start-up, before the first
// box: the editor's main and the map control's module do.
#pragma once

#include "platform/dialog_item_text.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <optional>
#include <string>

// A QMessageBox when a screen is there; nothing otherwise.
std::optional<int> PresentMessageBox(const MessageBoxRequest &request);
// A QFileDialog when a screen is there; nothing otherwise.
std::optional<std::string> PresentFileDialog(const FileDialogRequest &request,
                                             const std::string &defaultExtension);

// The text into the control of that identifier on the window's widget: an
// edit field, an editable list, a label or a button; false for a window
// without widget or without such a control.
bool PresentDialogItemText(HWND window, int id, const std::string &text);

// Makes the three the core's presenters.
void InstallDialogPresenters();
