/*
 * Holds a window's printer blocks locked and asks the driver about the page through a context made
 * on first use. The constructor locks and validates, the queries go through CreatePrinterDC, and
 * release undoes locks and context together. An object that failed validation answers 0 to its
 * queries. The window's blocks must outlive the object, which unlocks them but does not free them.
 */
#include "engine/window/printing/printer_type.h"

#include "engine/window/printing/printer_helpers.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/print_dc.h"

#include <utility>

CPrinterType::CPrinterType(_WNDRES *window)
{
    if (!window || !window->devNames || !window->devMode)
        return;
    devNamesHandle_ = window->devNames;
    devModeHandle_ = window->devMode;
    devNames_ = static_cast<DEVNAMES *>(GlobalLock(devNamesHandle_));
    // A block that is too small is not locked at all, so devMode_ is either null or points to at
    // least a whole DEVMODEA.
    devMode_ = GlobalSize(devModeHandle_) >= sizeof(DEVMODEA)
                   ? static_cast<DEVMODEA *>(GlobalLock(devModeHandle_))
                   : nullptr;
    // One lock may succeed where the other fails; release goes by the pointers and not by valid_,
    // so that lock is still undone.
    valid_ = devNames_ && devMode_ && ReadDevNamesBlock(devNamesHandle_, &names_);
}

CPrinterType::~CPrinterType() { release(); }

// The members have their default values first, so the release inside the assignment finds nothing
// to free.
CPrinterType::CPrinterType(CPrinterType &&other) noexcept { *this = std::move(other); }

CPrinterType &CPrinterType::operator=(CPrinterType &&other) noexcept
{
    if (this == &other)
        return *this;
    // The object's own locks and context go first; overwriting the handles would leak them.
    release();
    std::swap(names_, other.names_);
    // Emptying the source keeps its destructor from unlocking the blocks or deleting the context a
    // second time.
    valid_ = std::exchange(other.valid_, 0);
    devNamesHandle_ = std::exchange(other.devNamesHandle_, 0);
    devModeHandle_ = std::exchange(other.devModeHandle_, 0);
    devMode_ = std::exchange(other.devMode_, nullptr);
    devNames_ = std::exchange(other.devNames_, nullptr);
    printerDC_ = std::exchange(other.printerDC_, 0);
    return *this;
}

void CPrinterType::release()
{
    if (devNames_)
        GlobalUnlock(devNamesHandle_);
    if (devMode_)
        GlobalUnlock(devModeHandle_);
    if (printerDC_)
        DeleteDC(printerDC_);
    devNames_ = nullptr;
    devMode_ = nullptr;
    printerDC_ = 0;
    valid_ = 0;
}

int CPrinterType::CreatePrinterDC()
{
    if (!valid_)
        return 0;
    // A failed attempt is not remembered, so the next query tries again.
    if (!printerDC_)
        printerDC_ = CreateDCA(names_.driver.c_str(), names_.device.c_str(), names_.port.c_str(), devMode_);
    return printerDC_ ? 1 : 0;
}

int CPrinterType::GetPhisicalPrintableAreaInPixels(RECT *rect)
{
    if (!rect || !CreatePrinterDC())
        return 0;
    *rect = RECT{0, 0, GetDeviceCaps(printerDC_, HORZRES), GetDeviceCaps(printerDC_, VERTRES)};
    return 1;
}

int CPrinterType::GetPhisicalPrintableAreaInMillimeters(RECT *rect)
{
    if (!rect || !CreatePrinterDC())
        return 0;
    *rect = RECT{0, 0, GetDeviceCaps(printerDC_, HORZSIZE), GetDeviceCaps(printerDC_, VERTSIZE)};
    return 1;
}

int CPrinterType::GetPhisicalPageMarginsSizeInPixels(RECT *rect)
{
    if (!rect || !CreatePrinterDC())
        return 0;
    // A sheet 5000 pixels wide with an offset of 60 and 4860 printable leaves 5000 - 60 - 4860 =
    // 80 on the right.
    POINT page{}, offset{};
    if (Escape(printerDC_, GETPHYSPAGESIZE, 0, nullptr, &page) <= 0 ||
        Escape(printerDC_, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0)
        return 0;
    *rect = RECT{offset.x, offset.y, page.x - offset.x - GetDeviceCaps(printerDC_, HORZRES),
                 page.y - offset.y - GetDeviceCaps(printerDC_, VERTRES)};
    return 1;
}

int CPrinterType::GetPhisicalPageMarginsSizeInMillimeters(RECT *rect)
{
    RECT px;
    if (!rect || !GetPhisicalPageMarginsSizeInPixels(&px))
        return 0;
    // Pixels per millimetre from pixels per inch.
    const double perMmX = GetDeviceCaps(printerDC_, LOGPIXELSX) * 0.03937007874015748;
    const double perMmY = GetDeviceCaps(printerDC_, LOGPIXELSY) * 0.03937007874015748;
    // A resolution of 0 would otherwise be divided by below.
    if (perMmX <= 0 || perMmY <= 0)
        return 0;
    *rect = RECT{LONG(px.left / perMmX + 0.5), LONG(px.top / perMmY + 0.5), LONG(px.right / perMmX + 0.5),
                 LONG(px.bottom / perMmY + 0.5)};
    return 1;
}
