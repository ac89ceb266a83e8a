// Printing the page of a map window: on one sheet when the page's paper
// fits the printer's sheet, otherwise tiled over as many sheets as it takes;
// the printer set-up and the Page Setup dialog of the window.
#pragma once

#include "engine/map_export.h"
#include "platform/types.h"

struct FailureReport;

// Prints the window's page. With showDialog 1 the print dialog asks first
// (and may choose another printer or the selection alone); otherwise the
// job goes to the window's printer. Tiled jobs report progress kind 5,
// ended by -2 also when the job stops half-way. Without a printer or a
// printer context nothing is printed; why is shown in a message box over
// the active window.
MAP_EXPORT void PrintMap(HWND window, int showDialog);
// The printer set-up dialog for the window's printer blocks; a failure or
// warning is shown as PrintMap shows it.
MAP_EXPORT void PrinterSetup(HWND window);
// The same, putting into *failure (when given) what the user is to be told,
// and showing nothing:
// why nothing was printed, why there was no set-up dialog, or a warning of
// papers the driver did not list; empty when there is nothing. The caller
// shows it over the active window.
MAP_EXPORT void PrintMap(HWND window, int showDialog, FailureReport *failure);
MAP_EXPORT void PrinterSetup(HWND window, FailureReport *failure);
// The Page Setup dialog over a new page setup of the window (saving to the
// registry, an undo step when undo is set); nothing for a window without a
// record.
MAP_EXPORT void PageSetupShowDlg(HWND window, int undo);

// The rectangles of a print job, in printer pixels; exposed for tests.
struct PrintLayout {
    RECT paper;       // P: the page's paper, oriented
    RECT shrunkPaper; // P less 0.2 %, to choose between one sheet and tiles
    RECT sheet;       // S: the physical sheet
    RECT unprintable; // U: the unprintable margins
    RECT margins;     // M: the page's margins, at least U
    RECT tile;        // T: the printable area of one sheet
    bool oneSheet;
};
// The layout of the window's page on the printer of the context; false
// when the window has no page set-up block, or when its paper or a margin
// is more printer pixels than a job holds.
bool PrintLayoutGet(HWND window, HDC printerDC, PrintLayout *layout);
