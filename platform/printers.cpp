/*
 * Finds out which printers there are, works out the sheet each one prints on, and packs names and
 * settings into global memory blocks for callers. Lookups by name go through AllPrinters, which
 * builds a new list of descriptions on each call: the fake printers alone when a list is
 * installed, otherwise Qt's printers followed by the built-in PDF printer. The fake list is the
 * only state kept here, and one mutex guards it. The block functions unlock what they create and
 * hand it over, so the caller frees it.
 */
#include "platform/printers.h"

#include "platform/global_memory.h"
#include "platform/printer_devices.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <cstdlib>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::mutex &fakeMutex()
{
    static std::mutex m;
    return m;
}

// An empty optional means the real printers are in use; a list with no entries means a machine
// without printers. Hold fakeMutex for as long as the reference is used.
std::optional<std::vector<FakePrinter>> &fakePrinters()
{
    static std::optional<std::vector<FakePrinter>> list;
    return list;
}

// The papers the built-in PDF printer offers, in this order.
constexpr QPageSize::PageSizeId kPdfPapers[] = {
    QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid, QPageSize::Executive,
    QPageSize::A3,     QPageSize::A4,    QPageSize::A5,      QPageSize::B5,
};

// Rounds instead of truncating, since a product that falls just short of a whole number would lose
// a tenth: 215.9 mm must give 2159.
POINT tenthsOfMillimetre(const QPageSize &size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return POINT{LONG(std::lround(mm.width() * 10)), LONG(std::lround(mm.height() * 10))};
}

// The three lists grow together or not at all, so one index means the same paper in each.
void addQtPaper(printing::PrinterDescription &d, const QPageSize &size)
{
    const int code = size.windowsId();
    // dmPaperSize is a signed 16-bit field, hence the upper limit. DMPAPER_USER is kept out
    // because GeometryFor reads it as a custom size given by width and length.
    if (code <= 0 || code > 0x7FFF || code == DMPAPER_USER)
        return; // the device mode can only name papers that have a code
    d.paperCodes.push_back(WORD(code));
    d.paperNames.push_back(size.name().toStdString());
    d.paperSizes.push_back(tenthsOfMillimetre(size));
}

// The sheet and printable area stay zero here; GeometryFor works them out from the paper. Paper
// and orientation keep the description's defaults, A4 portrait.
printing::PrinterDescription pdfPrinter()
{
    printing::PrinterDescription d;
    d.kind = printing::PrinterKind::Pdf;
    d.device = kPdfPrinterName;
    d.driver = kPdfPrinterDriver;
    d.port = kPdfPrinterPort;
    for (QPageSize::PageSizeId id : kPdfPapers)
        addQtPaper(d, QPageSize(id));
    d.dpi = 300;
    return d;
}

// The paper lists are copied as they are, even when their lengths differ.
printing::PrinterDescription fromFake(const FakePrinter &f)
{
    printing::PrinterDescription d;
    d.kind = printing::PrinterKind::Fake;
    d.device = f.device;
    d.driver = f.driver;
    d.port = f.port;
    d.paperCodes = f.paperCodes;
    d.paperNames = f.paperNames;
    d.paperSizes = f.paperSizes;
    d.dpi = f.dpi;
    d.sheet = f.sheet;
    d.offset = f.offset;
    d.printable = f.printable;
    d.copies = f.copies;
    d.canClip = f.canClip;
    d.refusesContext = f.refusesContext;
    d.stopsAtPage = f.stopsAtPage;
    d.isDefault = f.isDefault;
    d.paperSize = f.paperSize;
    d.orientation = f.orientation;
    return d;
}

// The built-in PDF printer is always there: on a machine without a default
// printer of its own it is the default, so that printing works from the
// first start without any set-up.
void makePdfDefaultWhenNoneIs(std::vector<printing::PrinterDescription> &printers)
{
    // A default among the machine's own printers wins; the PDF printer only fills the gap.
    const bool anyDefault = std::any_of(printers.begin(), printers.end(),
                                        [](const printing::PrinterDescription &d) { return d.isDefault; });
    if (anyDefault)
        return;
    for (printing::PrinterDescription &d : printers)
        if (d.kind == printing::PrinterKind::Pdf)
            d.isDefault = true;
}

// MAP_SYSTEM_PRINTERS=0 leaves the machine's printers out (the tests set
// it: nothing they check may depend on the machine they run on).
bool systemPrintersLeftOut()
{
    // Only the exact text "0" counts; an unset or empty variable, or any other value, keeps the
    // system's printers.
    const char *system = std::getenv("MAP_SYSTEM_PRINTERS");
    return system && std::string(system) == "0";
}

} // namespace

namespace printing {

std::vector<PrinterDescription> AllPrinters()
{
    {
        // Held while the list is copied, so that SetFakePrinters on another thread cannot replace
        // it halfway. The block ends before Qt is asked, so the lock is not held during system
        // queries.
        std::lock_guard lock(fakeMutex());
        // Fake printers are returned without the PDF printer and without choosing a default, so a
        // list in which none is the default stays that way.
        if (fakePrinters()) {
            std::vector<PrinterDescription> out;
            for (const FakePrinter &f : *fakePrinters())
                out.push_back(fromFake(f));
            return out;
        }
    }
    std::vector<PrinterDescription> out;
    if (systemPrintersLeftOut()) {
        out.push_back(pdfPrinter());
        makePdfDefaultWhenNoneIs(out);
        return out;
    }
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        PrinterDescription d;
        d.kind = PrinterKind::System;
        d.device = info.printerName().toStdString();
        d.driver = info.makeAndModel().isEmpty() ? std::string("system") : info.makeAndModel().toStdString();
        // A printer without a location uses its own name as port, so the port is not left empty.
        d.port = info.location().isEmpty() ? d.device : info.location().toStdString();
        for (const QPageSize &size : info.supportedPageSizes())
            addQtPaper(d, size);
        d.dpi = 300;
        d.isDefault = info.printerName() == systemDefault;
        const int code = info.defaultPageSize().windowsId();
        // A default paper without a usable code leaves the description at A4.
        if (code > 0 && code < DMPAPER_USER)
            d.paperSize = int16_t(code);
        out.push_back(std::move(d));
    }
    out.push_back(pdfPrinter());
    makePdfDefaultWhenNoneIs(out);
    return out;
}

void LoadSystemPrinterSupport()
{
    // The name is dropped; the call is made for the loading it causes. With the system's printers
    // left out, AllPrinters does not ask Qt, so there is nothing to prepare.
    if (!systemPrintersLeftOut())
        QPrinterInfo::defaultPrinterName();
}

// The name must match exactly, including case, and the first match wins. A null or empty name
// finds nothing.
std::optional<PrinterDescription> FindPrinter(const char *device)
{
    if (!device || !*device)
        return std::nullopt;
    for (PrinterDescription &d : AllPrinters())
        if (d.device == device)
            return std::move(d);
    return std::nullopt;
}

// Letter at 300 dpi gives a sheet of 2550 by 3300 pixels, and in landscape 3300 by 2550.
PrinterGeometry GeometryFor(const PrinterDescription &printer, const DEVMODEA *devMode)
{
    PrinterGeometry g;
    g.dpi = printer.dpi;
    g.canClip = printer.canClip;
    // A fake printer keeps its own sheet whatever paper or orientation the device mode asks for.
    if (printer.kind == PrinterKind::Fake) {
        g.sheet = printer.sheet;
        g.offset = printer.offset;
        g.printable = printer.printable;
        return g;
    }
    // Qt's printers and the PDF printer: the device mode's paper, turned as
    // it says, printable to the edges.
    const int16_t code = devMode ? devMode->dmPaperSize : printer.paperSize;
    // A4 remains when the code is zero or negative, or is one Qt has no paper for.
    QPageSize size(QPageSize::A4);
    // A custom paper needs both sides above zero. The fields hold tenths of a millimetre, so a
    // width of 1000 becomes 100.0 mm.
    if (code == DMPAPER_USER && devMode && devMode->dmPaperWidth > 0 && devMode->dmPaperLength > 0)
        size = QPageSize(QSizeF(devMode->dmPaperWidth / 10.0, devMode->dmPaperLength / 10.0),
                         QPageSize::Millimeter);
    else if (code > 0 && QPageSize::id(int(code)) != QPageSize::Custom)
        size = QPageSize(QPageSize::id(int(code)));
    const bool landscape = (devMode ? devMode->dmOrientation : printer.orientation) == DMORIENT_LANDSCAPE;
    QSize px = size.sizePixels(g.dpi);
    if (landscape)
        px.transpose();
    // The page size is stored unturned with the landscape flag beside it, while the sheet in
    // pixels is already turned; turning the sheet again would undo it.
    g.pageSize = size;
    g.landscape = landscape;
    g.sheet = SIZE{px.width(), px.height()};
    g.offset = POINT{0, 0};
    g.printable = g.sheet;
    return g;
}

} // namespace printing

// Works from the next AllPrinters call on; descriptions already handed out are copies and do not
// change.
void SetFakePrinters(std::optional<std::vector<FakePrinter>> printers)
{
    std::lock_guard lock(fakeMutex());
    fakePrinters() = std::move(printers);
}

// The header comes first, then the three names, each with its closing zero. For "pdf", "PDF" and
// "~/map.pdf" the offsets are 8, 12 and 16 and the block asks for 26 bytes. A null name is stored
// as an empty string.
HGLOBAL CreateDevNamesBlock(const char *driver, const char *device, const char *port, bool isDefault)
{
    const std::string names[3] = {driver ? driver : "", device ? device : "", port ? port : ""};
    const size_t bytes = sizeof(DEVNAMES) + names[0].size() + names[1].size() + names[2].size() + 3;
    // The offsets are 16-bit: the last name must start within their reach.
    if (bytes - names[2].size() - 1 > UINT16_MAX)
        return 0;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto *p = static_cast<char *>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    DEVNAMES header{};
    size_t at = sizeof(DEVNAMES);
    uint16_t *offsets[3] = {&header.wDriverOffset, &header.wDeviceOffset, &header.wOutputOffset};
    for (int i = 0; i < 3; ++i) {
        *offsets[i] = uint16_t(at);
        // The extra byte copies the closing zero, which ReadDevNamesBlock looks for.
        std::memcpy(p + at, names[i].c_str(), names[i].size() + 1);
        at += names[i].size() + 1;
    }
    header.wDefault = isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(p, &header, sizeof header);
    GlobalUnlock(block);
    return block;
}

// The caller's names are changed only when all three could be read; on failure they keep their old
// values.
bool ReadDevNamesBlock(HGLOBAL block, PrinterNames *names)
{
    const size_t size = GlobalSize(block);
    if (size < sizeof(DEVNAMES) || !names)
        return false;
    const auto *p = static_cast<const char *>(GlobalLock(block));
    if (!p)
        return false;
    DEVNAMES header;
    std::memcpy(&header, p, sizeof header);
    // Each name must start inside the block and end before its end.
    auto read = [&](uint16_t offset, std::string *out) {
        // An offset below the header's size would read the offsets themselves as text.
        if (offset < sizeof(DEVNAMES) || offset >= size)
            return false;
        // The search stops at the block's end: with a port at 16 in a block of 26 bytes, the zero
        // must be among the last 10.
        const void *end = std::memchr(p + offset, 0, size - offset);
        if (!end)
            return false;
        *out = std::string(p + offset, static_cast<const char *>(end));
        return true;
    };
    PrinterNames n;
    // Reads into a local first and leaves the result for later, so the block is unlocked whether
    // or not a name was bad.
    const bool ok = read(header.wDriverOffset, &n.driver) && read(header.wDeviceOffset, &n.device) &&
                    read(header.wOutputOffset, &n.port);
    n.isDefault = (header.wDefault & DN_DEFAULTPRN) != 0;
    GlobalUnlock(block);
    if (ok)
        *names = std::move(n);
    return ok;
}

namespace {

// The printer must not be null. The new block starts zeroed, so fields not set below are 0.
HGLOBAL devModeBlockOf(const printing::PrinterDescription *printer)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto *m = static_cast<DEVMODEA *>(GlobalLock(block));
    if (!m) {
        GlobalFree(block);
        return 0;
    }
    // Copies at most 31 bytes, and the zeroed last byte closes the text. A longer name is cut here
    // but stays whole in the device-names block.
    std::strncpy(m->dmDeviceName, printer->device.c_str(), sizeof m->dmDeviceName - 1);
    m->dmSpecVersion = 0x0401;
    m->dmSize = sizeof(DEVMODEA);
    m->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    m->dmOrientation = printer->orientation;
    m->dmPaperSize = printer->paperSize;
    m->dmCopies = 1;
    m->dmScale = 100;
    m->dmPrintQuality = int16_t(printer->dpi);
    m->dmYResolution = int16_t(printer->dpi);
    GlobalUnlock(block);
    return block;
}

} // namespace

HGLOBAL CreateDefaultDevModeBlock(const char *device)
{
    const std::optional<printing::PrinterDescription> printer = printing::FindPrinter(device);
    return printer ? devModeBlockOf(&*printer) : 0;
}

// The handles are overwritten, not freed, so a caller that still owns blocks there must release
// them first.
bool GetDefaultPrinterBlocks(HGLOBAL *devMode, HGLOBAL *devNames)
{
    if (!devMode || !devNames)
        return false;
    *devMode = *devNames = 0;
    const std::vector<printing::PrinterDescription> printers = printing::AllPrinters();
    // The profile's choice: "device,driver,port", taken as the bytes it
    // holds (names and file ports are the system's 8-bit text, as the
    // printers name themselves and the PDF printer opens its port); the port
    // is the rest, so that a file port whose path holds a comma is written
    // where it names.
    char entry[1025] = {};
    // The fallback text has its first comma at position 0, so a missing entry fails the test for a
    // device name and the default printer is used.
    GetProfileStringA("windows", "device", ",,,", entry, sizeof entry);
    const std::string_view value(entry);
    const size_t first = value.find(',');
    const size_t second = first == std::string_view::npos ? first : value.find(',', first + 1);
    const printing::PrinterDescription *chosen = nullptr;
    std::string port;
    // In "PDF,pdf,/tmp/a,b.pdf" the commas at 3 and 7 split the entry, and the port is
    // "/tmp/a,b.pdf". The driver in between is not used; it comes from the printer found.
    if (second != std::string_view::npos && first > 0) {
        const std::string_view device = value.substr(0, first);
        for (const auto &d : printers)
            if (d.device == device)
                chosen = &d;
        std::string_view rest = value.substr(second + 1);
        const size_t from = rest.find_first_not_of(" \t");
        rest = from == std::string_view::npos ? std::string_view() : rest.substr(from);
        // For an entry of blanks alone the search finds nothing, and adding 1 wraps to 0, which
        // leaves the port empty.
        rest = rest.substr(0, rest.find_last_not_of(" \t") + 1);
        // An entry without a port takes the printer's own. The port of an unknown printer is
        // dropped, so it cannot end up with the default printer chosen below.
        if (chosen)
            port = rest.empty() ? chosen->port : std::string(rest);
    }
    if (!chosen)
        for (const auto &d : printers)
            if (d.isDefault && !chosen) {
                // Points into the list above, which must therefore live until both blocks are
                // made.
                chosen = &d;
                port = d.port;
            }
    if (!chosen)
        return false;
    *devNames = CreateDevNamesBlock(chosen->driver.c_str(), chosen->device.c_str(), port.c_str(), true);
    // From the list already asked for: asking the system again costs as much.
    *devMode = devModeBlockOf(chosen);
    // The caller gets both blocks or neither; if one could not be made, the other is given up too.
    if (!*devNames || !*devMode) {
        GlobalFree(*devNames);
        GlobalFree(*devMode);
        *devMode = *devNames = 0;
        return false;
    }
    return true;
}

// The port and device mode are ignored. The buffer's size is not passed in, so a caller first asks
// with a null output for the count and then makes room for that many items. Counts can differ
// between capabilities, so each needs its own question.
int DeviceCapabilitiesA(const char *device, const char *, WORD capability, char *output, const DEVMODEA *)
{
    const std::optional<printing::PrinterDescription> printer = printing::FindPrinter(device);
    if (!printer)
        return -1;
    switch (capability) {
    case DC_PAPERS:
        if (output)
            std::memcpy(output, printer->paperCodes.data(), printer->paperCodes.size() * sizeof(WORD));
        return int(printer->paperCodes.size());
    case DC_PAPERNAMES:
        // The printer's names are Unicode (UTF-8); the slots hold the
        // system's texts, Windows-1252, one byte a character, so that a slot
        // never ends inside a character.
        if (output)
            for (size_t i = 0; i < printer->paperNames.size(); ++i) {
                char *slot = output + i * PAPER_NAME_SLOT;
                // Clearing the slot and copying at most 63 bytes keeps a closing zero even for a
                // longer name, and leaves no old bytes behind a short one.
                std::memset(slot, 0, PAPER_NAME_SLOT);
                const std::string name = ToWindows1252(QString::fromStdString(printer->paperNames[i]));
                std::strncpy(slot, name.c_str(), PAPER_NAME_SLOT - 1);
            }
        return int(printer->paperNames.size());
    case DC_PAPERSIZE:
        if (output)
            std::memcpy(output, printer->paperSizes.data(), printer->paperSizes.size() * sizeof(POINT));
        return int(printer->paperSizes.size());
    case DC_COPIES:
        return printer->copies;
    case DC_DRIVER:
        return 0x0400;
    default:
        return -1;
    }
}
