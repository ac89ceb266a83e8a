// The sample data file for trying presentations on many rows: a header line
// and 600,000 lines of three semicolon-separated fields, "C<column>R<row>".
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

#include <string>

struct FailureReport;

inline constexpr int kSampleCsvRows = 600000;

// Writes the file at path (created, or put in the place of the file there);
// false with the system's reason in *error when it cannot be created or
// written whole, and then the file that was there stays as it was.
bool SampleCsvWrite(const std::string &path, std::string *error);

extern "C" {
// Asks for the file in a save dialog over the window and writes it: 1 when
// written or when the dialog was cancelled, 0 when the file cannot be
// written (why is dropped; see below).
MAP_EXPORT int genCSVfile(HWND window);
}

// The same, putting into *failure (when given) the box that tells the user
// why no file was written, or an empty one after a file was written or the
// dialog cancelled; the caller shows it.
MAP_EXPORT int genCSVfile(HWND window, FailureReport *failure);
