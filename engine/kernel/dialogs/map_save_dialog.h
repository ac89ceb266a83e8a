// The save dialog of map documents: the file dialog's save form, with no
// owner, extended by the "GORMSAVEDLG" template's one check box, "Save
// Selection". The map file writer asks it through its save-dialog hook,
// which the engine's start-up points here.
#pragma once

#include "platform/file_dialog.h"

#include <optional>
#include <string>

// The template has a name, not a number: the dialog hook sees this
// identifier, and the dialog's object name is the template's.
inline constexpr int kMapSaveDialogTemplateId = 0;
inline constexpr const char *kMapSaveDialogTemplate = "GORMSAVEDLG";
// The "Save Selection" check box.
inline constexpr int IDC_SAVE_SELECTION = 1163;

// Shows the dialog with the request's filters and initial name; the chosen
// full path (".mpd" added when it has no extension), or nothing when
// cancelled. *saveSelection receives 1 when the check box was ticked, else
// 0. Asks before it overwrites a file.
std::optional<std::string> RunMapSaveDialog(const FileDialogRequest &request, int *saveSelection);
