// The import and export converter service: map documents read from and
// written to foreign formats through the converter modules registered
// under "Converters\Imports" and "Converters\Exports", with the file dialog
// of the converters or for a converter and a file given by name.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

#include <string>

struct FailureReport;

// Result codes of ImportServiceEx and ExportServiceEx.
inline constexpr long CONVERT_DONE = 0;
inline constexpr long CONVERT_DIALOG_FAILED = 1;
inline constexpr long CONVERT_NO_NAME = 2;
inline constexpr long CONVERT_NO_FILE = 3;
inline constexpr long CONVERT_UNKNOWN = 4;
// The module could not be loaded, lacks its entry, or its entry refused.
inline constexpr long CONVERT_FAILED = 6;

// Without a report, what the user is to be told is dropped (see below).
extern "C" {
// The import dialog: 1 when the converter was called for the chosen files
// (the last call's result), 0 when cancelled or no converter is usable.
MAP_EXPORT int ImportService(HWND map, HWND sheet);
// The export dialog: the export entry's result; 0 when cancelled or no
// converter is usable.
MAP_EXPORT int ExportService(HWND map, HWND sheet);
// A converter and a file by name: the codes above. With showDialog, an
// empty name runs the dialog form and a converter with options shows them
// first. The name is compared with the registered names upper-cased.
MAP_EXPORT long ImportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog);
MAP_EXPORT long ExportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog);
}

// The same, putting into *failure (when given) why the service did nothing,
// as the box that tells the user: no converter registered, a module that
// could not be loaded, a converter name too long, and, from the dialog
// forms, a chosen converter the settings could not keep for the next dialog.
// Empty when there is nothing to tell (done, cancelled, refused by the
// converter). The caller shows it.
MAP_EXPORT int ImportService(HWND map, HWND sheet, FailureReport *failure);
MAP_EXPORT int ExportService(HWND map, HWND sheet, FailureReport *failure);
MAP_EXPORT long ImportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog,
                                FailureReport *failure);
MAP_EXPORT long ExportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog,
                                FailureReport *failure);

// One file through the module of the given full path: 1 when its import
// entry took the file. After every call of the entry the view is fitted to
// the map, and the page too when the map holds new objects;
// 0 when the module could not be loaded (*failure, when given, tells),
// lacks the entry, or its entry refused the file (an empty report).
MAP_EXPORT int ImportFileThroughConverter(HWND map, const std::string &fileName,
                                          const std::string &modulePath, HWND sheet, int *shared,
                                          FailureReport *failure);
// The export entry's result; 0 when the module cannot be loaded (*failure
// tells, as above) or lacks it.
MAP_EXPORT int ExportFileThroughConverter(HWND map, const std::string &fileName,
                                          const std::string &modulePath, HWND sheet, FailureReport *failure);
