// The editor's message boxes: each shows its text through the platform's
// message box (which tests answer through its hook) and returns the answer.
// Texts are Windows-1252.
#pragma once

#include <string>

// The error box of settings taken that the registry could not keep on disk:
// the program will not have them at its next start. One box per command,
// however many values failed.
inline constexpr const char *kSettingsNotStored =
    "The settings could not be saved, so Orvane will not have them at its next start.";

void InfoMessage(const std::string &text);
void ErrorMessage(const std::string &text);
// True for Yes.
bool AskYesNo(const std::string &text);
// IDYES, IDNO or IDCANCEL.
int AskYesNoCancel(const std::string &text);
// Shows the box of kSettingsNotStored when stored is false; returns stored.
bool TellIfSettingsNotStored(bool stored);
