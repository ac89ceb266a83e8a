// The GUI part of the layer shows the boxes and dialogs that the core asks
// for through its presenters (message boxes, file dialogs). A program that
// shows them to a person installs them once at start-up, before the first
// box: the editor's main and the map control's module do.
#pragma once

#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <optional>
#include <string>

// A QMessageBox when a screen is there; nothing otherwise.
std::optional<int> PresentMessageBox(const MessageBoxRequest &request);
// A QFileDialog when a screen is there; nothing otherwise.
std::optional<std::string> PresentFileDialog(const FileDialogRequest &request,
                                             const std::string &defaultExtension);

// Makes the two the core's presenters.
void InstallDialogPresenters();
