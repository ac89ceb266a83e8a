// A map window made ready to print one A4 page to a PDF file: a fake printer
// "Desk" writing to the file is the window's printer, the page set-up is A4
// portrait with margins of 10 mm, and the page covers the map rectangle
// given. PdfPageView then gives the view the printing has at a resolution
// (an A4 sheet of 1240 x 1754 pixels at 150 dpi), to find map points on the
// rendered page.
#pragma once

#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/view_window.h"
#include "platform/global_memory.h"
#include "platform/printers.h"

#include <cstring>
#include <string>
#include <vector>

inline void UsePdfPrinterPage(_WNDRES &rec, HWND window, const std::string &pdf, MAP_COORDPT origin,
                              MAP_COORDPT extension)
{
    FakePrinter p;
    p.device = "Desk";
    p.port = pdf;
    p.paperCodes = {9};
    p.paperNames = {"A4"};
    p.paperSizes = {{2100, 2970}};
    SetFakePrinters(std::vector<FakePrinter>{p});
    GlobalFree(rec.devNames);
    GlobalFree(rec.devMode);
    rec.devNames = CreateDevNamesBlock(p.driver.c_str(), p.device.c_str(), p.port.c_str(), false);
    rec.devMode = CreateDefaultDevModeBlock(p.device.c_str());
    VPSetup s{};
    std::strcpy(s.paperName, "A4");
    s.paperWidth = 2100;
    s.paperHeight = 2970;
    s.orientation = 1;
    s.paperNumber = 9;
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = 100;
    std::memcpy(GlobalLock(rec.pageSetup), &s, sizeof s);
    GlobalUnlock(rec.pageSetup);
    PageSetOrgExtInWindow(window, &origin, &extension);
    PageUpdateInWindow(window);
}

// The window's view as printing sets it for a sheet of the given pixels; the
// caller destroys it with PM_Destructor.
inline void PdfPageView(_WNDRES &rec, HWND window, PresentationManager *out, int width = 1240,
                        int height = 1754)
{
    PM_Copy(out, rec.displayView);
    const RECT paper{0, 0, width, height};
    const POINT offset{0, 0};
    PM_SetForPrint(out, window, &paper, &offset, nullptr);
}
