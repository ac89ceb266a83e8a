/*
 * Turns a device-names block into answers about its printer: its names, the papers on offer, the
 * sheet and printable area, and a starting page set-up. Paper lists come from DeviceCapabilitiesA
 * by device and port name, while sheet sizes are measured on a device context, either the caller's
 * or one made for the call. VP_Default joins the two routes: it looks a paper up by number when it
 * has a device mode and measures the sheet when it has none. Lengths come out in tenths of a
 * millimetre, and a result of 0 means failure.
 */
#include "engine/window/printing/printer_helpers.h"

#include "engine/editing/window_level/page.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/visible_error.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/print_dc.h"
#include "platform/print_dialog.h"
#include "platform/profile.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The size is width by height in tenths of a millimetre, so 8.5 inches, or 215.9 mm, is stored as
// 2159. A paper's place in the table is its code less one, so rows cannot be reordered or dropped.
struct StandardPaper {
    const char *name;
    POINT size;
};

// Paper codes 1 to 41 (Windows-1252 names; 0xBD is the half sign).
constexpr StandardPaper kStandardPapers[] = {
    {"Letter, 8\xBD x 11 in.", {2159, 2794}},
    {"Letter Small, 8\xBD x 11 in.", {2154, 2794}},
    {"Tabloid, 11 x 17 in.", {2794, 4318}},
    {"Ledger, 17 x 11 in.", {4318, 2794}},
    {"Legal, 8\xBD x 14 in.", {2159, 3556}},
    {"Statement, 5\xBD x 8\xBD in.", {1397, 2159}},
    {"Executive, 7\xBD x 10\xBD in.", {1841, 2667}},
    {"A3, 297 x 420 mm", {2970, 4200}},
    {"A4, 210 x 297 mm", {2100, 2970}},
    {"A4 Small, 210 x 297 mm", {2100, 2970}},
    {"A5, 148 x 210 mm", {1480, 2100}},
    {"B4, 250 x 354 mm", {2500, 3540}},
    {"B5, 182 x 257 mm", {1820, 2570}},
    {"Folio, 8\xBD x 13 in.", {2159, 3302}},
    {"Quatro, 215 x 275 mm", {2150, 2750}},
    {"10 x 14 in.", {2540, 3556}},
    {"11 x 17 in.", {2794, 4318}},
    {"Note 8\xBD x 11 in.", {2159, 2794}},
    {"Envelope #9, 3 7/8 x 8 7/8 in.", {984, 2254}},
    {"Envelope #10 4 1/8 x 9 \xBD in.", {1048, 2413}},
    {"Envelope #11 4 \xBD x 10 3/8 in.", {1143, 2635}},
    {"Envelope #12 4 \xBD x 11 in.", {1143, 2794}},
    {"Envelope #14 5 x 11 \xBD in.", {1270, 2921}},
    {"C size sheet", {0, 0}},
    {"D size sheet", {0, 0}},
    {"E size sheet", {0, 0}},
    {"Envelope DL, 110 x 220 mm", {1100, 2200}},
    {"Envelope C5, 162 x 229 mm", {1620, 2290}},
    {"Envelope C3, 324 x 458 mm", {3240, 4580}},
    {"Envelope C4, 229 x 324 mm", {2290, 3240}},
    {"Envelope C6, 114 x 162 mm", {1140, 1620}},
    {"Envelope C65, 114 x 229 mm", {1140, 2290}},
    {"Envelope B4, 250 x 353 mm", {2500, 3530}},
    {"Envelope B5, 176 x 250 mm", {1760, 2500}},
    {"Envelope B6, 176 x 125 mm", {1760, 1250}},
    {"Envelope, 110 x 230 mm", {1100, 2300}},
    {"Envelope Monarch 3 7/8 x 7 \xBD in.", {984, 1905}},
    {"Envelope 3 5/8 x 6 \xBD in.", {920, 1651}},
    {"U.S. Standard Fanfold 14 7/8 x 11 in.", {3778, 2794}},
    {"German Standard Fanfold 8 \xBD x 12 in.", {2159, 3048}},
    {"German Legal Fanfold 8 \xBD x 13 in.", {2159, 3302}},
};
// Catches a row lost or added, which would give the codes after it the wrong paper.
static_assert(std::size(kStandardPapers) == 41);

// In tenths of a millimetre: 12.7 mm, or half an inch.
constexpr int32_t kMinimumMargin = 127;
constexpr size_t kNameField = 64; // the fixed name fields, terminator included

// Whether every name fits a fixed name field whole.
bool fitFields(std::initializer_list<const std::string *> names)
{
    // Strictly less, to leave room for the terminator: 63 characters pass, 64 do not.
    return std::all_of(names.begin(), names.end(),
                       [](const std::string *n) { return n->size() < kNameField; });
}

// The target needs 64 bytes for a name of full length. Bytes after the terminator keep their old
// content, so a caller that wants a zeroed field clears it first. A null target is skipped, which
// lets callers pass optional buffers straight through.
void copyName(char *to, const std::string &from)
{
    if (!to)
        return;
    const size_t n = std::min<size_t>(from.size(), 63);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// The device and port of the block, or of the scratch record without one.
bool printerOf(HGLOBAL devNames, const _STATICS *statics, std::string *device, std::string *port)
{
    // A block, when given, decides alone: if it cannot be read, the record is not tried instead.
    if (devNames) {
        PrinterNames names;
        if (!ReadDevNamesBlock(devNames, &names))
            return false;
        *device = names.device;
        *port = names.port;
        return true;
    }
    if (!statics)
        return false;
    *device = std::string(statics->deviceName, strnlen(statics->deviceName, 64));
    *port = std::string(statics->portName, strnlen(statics->portName, 64));
    return true;
}

std::vector<WORD> paperNumbers(const std::string &device, const std::string &port)
{
    // Without an output buffer the call returns just the count; the second call fills an array of
    // that length.
    const int n = DeviceCapabilitiesA(device.c_str(), port.c_str(), DC_PAPERS, nullptr, nullptr);
    if (n < 1)
        return {};
    std::vector<WORD> numbers(static_cast<size_t>(n));
    const int got = DeviceCapabilitiesA(device.c_str(), port.c_str(), DC_PAPERS,
                                        reinterpret_cast<char *>(numbers.data()), nullptr);
    // The second call can answer differently from the first. An error of -1 becomes an empty list,
    // and a count above n is held to the entries there is room for.
    numbers.resize(size_t(std::clamp(got, 0, n)));
    return numbers;
}

// Runs f with a context: the one given, or one made for the block and
// deleted afterwards. 0 when there is neither.
template <class F>
int withContext(HDC dc, HGLOBAL devNames, F f)
{
    // A context passed in stays the caller's and is not deleted here.
    if (dc)
        return f(dc);
    const HDC made = PrinterDCCreate(devNames, 0);
    if (!made)
        return 0;
    // f must not keep the context, which is gone once it returns.
    const int result = f(made);
    DeleteDC(made);
    return result;
}

// Pixels to tenths of a millimetre at the context's resolution; the A4
// default for a resolution below 1.
LONG tenths(LONG pixels, int dpi, LONG fallback)
{
    // An inch is 254 tenths of a millimetre: 4960 pixels at 600 dpi give 4960 * 254 / 600 = 2099,
    // the fraction dropped. The product is taken in 64 bits, since a 32-bit one would overflow
    // above about 8.45 million pixels.
    return dpi < 1 ? fallback : LONG(int64_t(pixels) * 254 / dpi);
}

} // namespace

// An unreadable block returns 0 before a buffer is touched, unlike a name that is too long.
int PrinterNamesGet(HGLOBAL devNames, char *device, char *port, char *driver)
{
    PrinterNames names;
    if (!ReadDevNamesBlock(devNames, &names))
        return 0;
    // A name cut to fit would name another printer or another file.
    const std::string none;
    // An output not asked for is checked as an empty name, so a long port does not fail a caller
    // who wants the device alone.
    if (!fitFields(
            {device ? &names.device : &none, port ? &names.port : &none, driver ? &names.driver : &none})) {
        copyName(device, none);
        copyName(port, none);
        copyName(driver, none);
        return 0;
    }
    copyName(device, names.device);
    copyName(port, names.port);
    copyName(driver, names.driver);
    return 1;
}

int PrinterNamesToStatics(HGLOBAL devNames, _STATICS *statics)
{
    if (!statics)
        return 0;
    // All three names are asked for here, so one that is too long empties all three fields of the
    // record.
    return PrinterNamesGet(devNames, statics->deviceName, statics->portName, statics->driverName);
}

int PaperListGet(PaperList *list, int parts, HGLOBAL devNames, const _STATICS *statics)
{
    std::string device, port;
    // The list is reset only after the printer's names are known, so a failure here leaves the
    // caller's old list in place.
    if (!list || !printerOf(devNames, statics, &device, &port))
        return 0;
    *list = PaperList{};
    const char *dev = device.c_str(), *prt = port.c_str();
    DeviceCapabilitiesA(dev, prt, DC_DRIVER, nullptr, nullptr);
    const int nameCount = DeviceCapabilitiesA(dev, prt, DC_PAPERNAMES, nullptr, nullptr);
    const int sizeCount = DeviceCapabilitiesA(dev, prt, DC_PAPERSIZE, nullptr, nullptr);
    const bool wantNames = parts & PAPER_LIST_NAMES, wantSizes = parts & PAPER_LIST_SIZES,
               wantNumbers = parts & PAPER_LIST_NUMBERS;

    // An error count of -1 is caught here too. With differing counts, name i and size i need not
    // belong to the same paper.
    if (nameCount < 1 || sizeCount < 1 || nameCount != sizeCount) {
        // The driver's own names are not to be trusted: the standard table.
        const std::vector<WORD> numbers = paperNumbers(device, port);
        if (numbers.empty())
            return 0;
        // A code outside the table adds an empty name and a 0 x 0 size instead of being skipped,
        // which keeps entry i of the lists on the same paper.
        for (WORD code : numbers) {
            char name[64];
            POINT size;
            PaperNameAndSizeGet(code, name, &size);
            if (wantNames)
                list->names.emplace_back(name);
            if (wantSizes)
                list->sizes.push_back(size);
        }
        if (wantNumbers)
            list->numbers = numbers;
        return int(numbers.size());
    }

    // The count is that of the first list asked for: the names, else the
    // sizes, else the numbers (a driver may offer more numbers than names).
    size_t count = wantNames || wantSizes ? size_t(nameCount) : SIZE_MAX;
    if (wantNames) {
        // Names come in fixed slots, and one that fills its slot has no terminator, hence the
        // bounded length below.
        std::vector<char> nameSlots(static_cast<size_t>(nameCount) * PAPER_NAME_SLOT, 0);
        const int got = DeviceCapabilitiesA(dev, prt, DC_PAPERNAMES, nameSlots.data(), nullptr);
        // A negative result must become 0 before the cast, or it would turn into a huge count.
        count = std::min(count, size_t(std::max(got, 0)));
        for (size_t i = 0; i < count; ++i)
            list->names.emplace_back(&nameSlots[i * PAPER_NAME_SLOT],
                                     strnlen(&nameSlots[i * PAPER_NAME_SLOT], PAPER_NAME_SLOT));
    }
    if (wantSizes) {
        std::vector<POINT> sizes(static_cast<size_t>(sizeCount));
        const int got =
            DeviceCapabilitiesA(dev, prt, DC_PAPERSIZE, reinterpret_cast<char *>(sizes.data()), nullptr);
        sizes.resize(size_t(std::clamp(got, 0, sizeCount)));
        list->sizes = std::move(sizes);
        count = std::min(count, list->sizes.size());
    }
    if (wantNumbers) {
        list->numbers = paperNumbers(device, port);
        // Numbers asked for but not delivered void the whole call, names and sizes included, so no
        // paper comes back without its number.
        if (list->numbers.empty()) {
            *list = PaperList{};
            return 0;
        }
        // With 30 names, 30 sizes and 32 numbers the count stays 30; with numbers alone asked for,
        // it drops from SIZE_MAX to 32.
        count = std::min(count, list->numbers.size());
    }
    if (count == SIZE_MAX)
        count = 0; // no list asked for
    // The lists are parallel: none is read past the shortest.
    if (wantNames)
        list->names.resize(count);
    if (wantSizes)
        list->sizes.resize(count);
    if (wantNumbers)
        list->numbers.resize(count);
    return int(count);
}

// PaperListGet may take either of its paths here, but both give the driver's own numbers. No
// record is passed, so a block of 0 answers 0.
int PaperIsOffered(HGLOBAL devNames, int paperNumber)
{
    PaperList list;
    if (PaperListGet(&list, PAPER_LIST_NUMBERS, devNames, nullptr) < 1)
        return 0;
    return std::find(list.numbers.begin(), list.numbers.end(), paperNumber) != list.numbers.end() ? 1 : 0;
}

// Code 9 reads index 8, A4 at 2100 x 2970. Codes 24 to 26 are known papers without a size: the
// result is 1 with 0 x 0, so a result of 1 does not promise a usable size.
int PaperNameAndSizeGet(int code, char *name, POINT *size)
{
    const bool known = code >= 1 && code <= int(std::size(kStandardPapers));
    if (name) {
        name[0] = 0;
        if (known)
            std::strcpy(name, kStandardPapers[code - 1].name);
    }
    PutIfAsked(size, known ? kStandardPapers[code - 1].size : POINT{0, 0});
    return known ? 1 : 0;
}

HDC PrinterDCCreate(HGLOBAL devNames, HGLOBAL devMode)
{
    PrinterNames names;
    if (!ReadDevNamesBlock(devNames, &names))
        return 0;
    DEVMODEA mode{};
    bool hasMode = false;
    // A device mode that is too small or cannot be locked does not stop the call: the context is
    // then made with the driver's default settings.
    if (devMode && GlobalSize(devMode) >= sizeof(DEVMODEA)) {
        if (const void *p = GlobalLock(devMode)) {
            std::memcpy(&mode, p, sizeof mode);
            GlobalUnlock(devMode);
            hasMode = true;
        }
    }
    return CreateDCA(names.driver.c_str(), names.device.c_str(), names.port.c_str(),
                     hasMode ? &mode : nullptr);
}

int PhysicalPageGet(HDC dc, HGLOBAL devNames, int *number, char *name, POINT *size)
{
    return withContext(dc, devNames, [&](HDC context) {
        POINT sheet{};
        // The outputs are written only after this succeeds, so on failure they keep what the
        // caller had.
        if (Escape(context, GETPHYSPAGESIZE, 0, nullptr, &sheet) <= 0)
            return 0;
        LONG w = tenths(sheet.x, GetDeviceCaps(context, LOGPIXELSX), 2100);
        LONG h = tenths(sheet.y, GetDeviceCaps(context, LOGPIXELSY), 2970);
        int orientation = 1;
        // A sheet of 7016 x 4960 pixels at 600 dpi becomes 2970 x 2099, is turned to 2099 x 2970
        // and reported as 2. A square sheet counts as 1.
        if (w > h) {
            std::swap(w, h);
            orientation = 2;
        }
        PutIfAsked(number, 9999);
        if (name)
            name[0] = 0;
        PutIfAsked(size, POINT{w, h});
        return orientation;
    });
}

int PrintableSizeGet(HDC dc, HGLOBAL devNames, POINT *size)
{
    return withContext(dc, devNames, [&](HDC context) {
        // For a printer HORZRES and VERTRES cover the printable area, not the sheet.
        LONG w = tenths(GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, LOGPIXELSX), 2100);
        LONG h = tenths(GetDeviceCaps(context, VERTRES), GetDeviceCaps(context, LOGPIXELSY), 2970);
        // Turned short side first like the sheet in PhysicalPageGet, so that CentredMarginsGet can
        // subtract side from side.
        if (w > h)
            std::swap(w, h);
        PutIfAsked(size, POINT{w, h});
        return 1;
    });
}

int CentredMarginsGet(HDC dc, HGLOBAL devNames, RECT *margins)
{
    return withContext(dc, devNames, [&](HDC context) {
        POINT page{}, printable{};
        // The context is handed on, so both measurements use the same one and need no block.
        if (!PhysicalPageGet(context, 0, nullptr, nullptr, &page) ||
            !PrintableSizeGet(context, 0, &printable))
            return 0;
        // A 2100 x 2970 sheet with 2000 x 2850 printable gives x = 50 and y = 60. x lies along the
        // short side even for a sheet that lies wide.
        const LONG x = (page.x - printable.x) / 2, y = (page.y - printable.y) / 2;
        // Negative margins are written too; only the result of 0 tells the caller about them.
        PutIfAsked(margins, RECT{x, y, x, y});
        return x >= 0 && y >= 0 ? 1 : 0;
    });
}

namespace {

// The profile's [windows] "device" entry, "device,driver,port", whole;
// false unless it names all three. The port is the rest without the blanks
// around it, as a new window's default printer takes it.
bool profileDefaultPrinter(std::string parts[3])
{
    char value[1025] = {};
    // The default text splits into empty parts, so a missing entry fails the last test.
    GetProfileStringA("windows", "device", ",,,", value, 1024);
    const std::string text(value);
    size_t at = 0;
    // "Office,winspool,Ne01:" splits into Office, winspool and Ne01:. The third part runs to the
    // end of the text, so a port may itself hold commas.
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', at);
        parts[i] = text.substr(at, i < 2 ? comma - at : std::string::npos);
        if (i < 2 && comma == std::string::npos)
            return false;
        at = comma + 1;
    }
    const size_t from = parts[2].find_first_not_of(" \t");
    parts[2] = from == std::string::npos ? std::string() : parts[2].substr(from);
    // An empty port needs no special case: find_last_not_of answers npos, npos + 1 wraps to 0, and
    // erasing from 0 leaves it empty.
    parts[2].erase(parts[2].find_last_not_of(" \t") + 1);
    return !parts[0].empty() && !parts[1].empty() && !parts[2].empty();
}

} // namespace

int DefaultPrinterEntryGet(PrinterEntry *entry, int makeContext)
{
    std::string parts[3];
    // Everything is checked before the entry is cleared, so a result of 0 leaves the caller's
    // entry as it was.
    if (!entry || !profileDefaultPrinter(parts) || !fitFields({&parts[0], &parts[1], &parts[2]}))
        return 0;
    *entry = PrinterEntry{};
    copyName(entry->device, parts[0]);
    copyName(entry->driver, parts[1]);
    copyName(entry->output, parts[2]);
    // CreateDCA takes the driver before the device, the reverse of the profile's order. The caller
    // owns the context and has to delete it.
    if (makeContext)
        entry->dc = CreateDCA(entry->driver, entry->device, entry->output, nullptr);
    return 1;
}

int DefaultPrinterTest(HGLOBAL devNames)
{
    PrinterNames names;
    if (!ReadDevNamesBlock(devNames, &names))
        return 0;
    // Compared whole: the entry's fixed fields cannot hold a long port.
    std::string entry[3];
    // The comparison is case-sensitive and all three names must match: the same printer on another
    // port is not the default.
    const bool isDefault = profileDefaultPrinter(entry) && names.device == entry[0] &&
                           names.driver == entry[1] && names.port == entry[2];
    auto *header = static_cast<DEVNAMES *>(GlobalLock(devNames));
    if (!header)
        return 0;
    // Cleared as well as set, so a block that named the default printer earlier does not keep a
    // stale flag.
    header->wDefault = isDefault ? 1 : 0;
    GlobalUnlock(devNames);
    return 1;
}

// The scratch record is required with a device mode and not read without one.
int VP_Default(HGLOBAL pageSetup, HGLOBAL devMode, HGLOBAL devNames, _STATICS *statics)
{
    if (!pageSetup || !devNames || GlobalSize(pageSetup) < sizeof(VPSetup))
        return 0;
    if (devMode) {
        if (!statics || GlobalSize(devMode) < sizeof(DEVMODEA))
            return 0;
        auto *mode = static_cast<DEVMODEA *>(GlobalLock(devMode));
        if (!mode)
            return 0;
        auto *block = static_cast<VPSetup *>(GlobalLock(pageSetup));
        if (!block) {
            GlobalUnlock(devMode);
            return 0;
        }
        int result = 0;
        // Names too long for the scratch record are read from the block.
        PrinterNames whole;
        // This overwrites the names in the record, or empties them when one is too long.
        const bool inStatics = PrinterNamesToStatics(devNames, statics);
        if (inStatics || ReadDevNamesBlock(devNames, &whole)) {
            PaperList papers;
            // PaperListGet prefers a block to a record, so the block is passed as 0 when the
            // record holds the names.
            const int n = PaperListGet(&papers, PAPER_LIST_NAMES | PAPER_LIST_SIZES | PAPER_LIST_NUMBERS,
                                       inStatics ? 0 : devNames, inStatics ? statics : nullptr);
            for (int i = 0; i < n; ++i) {
                // dmPaperSize is signed and paper numbers are not: without the cast, number 40000,
                // held as -25536, would not match.
                if (papers.numbers[size_t(i)] != WORD(mode->dmPaperSize))
                    continue;
                // copyName leaves the tail of the field alone, so the old name is wiped first.
                std::memset(block->paperName, 0, sizeof block->paperName);
                copyName(block->paperName, papers.names[size_t(i)]);
                block->paperWidth = papers.sizes[size_t(i)].x;
                block->paperHeight = papers.sizes[size_t(i)].y;
                block->orientation = mode->dmOrientation;
                block->paperNumber = papers.numbers[size_t(i)];
                block->leftMargin = block->topMargin = block->rightMargin = block->bottomMargin =
                    kMinimumMargin;
                // The first match wins if the driver lists a number twice.
                break;
            }
            // The record was borrowed for the lookup. With all three names present it is cleared
            // whole, so callers cannot count on finding the names there afterwards.
            if (inStatics) {
                if (!statics->deviceName[0] || !statics->portName[0] || !statics->driverName[0])
                    HandInternalErrorBox(0, {"WPFL HAS GOT NULL ", std::nullopt, MB_OK | MB_SYSTEMMODAL});
                else
                    *statics = _STATICS{};
            }
            // Means that the printer's names could be read; it does not tell whether the paper was
            // found.
            result = 1;
        }
        GlobalUnlock(pageSetup);
        GlobalUnlock(devMode);
        return result;
    }

    auto *block = static_cast<VPSetup *>(GlobalLock(pageSetup));
    if (!block)
        return 0;
    int number = 0;
    char name[64] = {};
    POINT size{};
    // The size comes back short side first, so the width stored below is the short side even for a
    // sheet lying wide; the orientation tells the two cases apart.
    const int orientation = PhysicalPageGet(0, devNames, &number, name, &size);
    if (!orientation) {
        GlobalUnlock(pageSetup);
        return 0;
    }
    std::memset(block->paperName, 0, sizeof block->paperName);
    copyName(block->paperName, name);
    block->paperWidth = size.x;
    block->paperHeight = size.y;
    block->paperNumber = number;
    block->orientation = orientation;
    // The result of CentredMarginsGet is not needed: zeros left by a failure and negative margins
    // are both raised to the minimum below. A margin of 42 becomes 127, one of 150 stays.
    RECT m{0, 0, 0, 0};
    CentredMarginsGet(0, devNames, &m);
    for (LONG *side : {&m.left, &m.top, &m.right, &m.bottom})
        *side = std::max<LONG>(*side, kMinimumMargin);
    // The margins were measured with the short side across. For a sheet lying wide, left 150 and
    // top 200 become left 200 and top 150.
    if (orientation == 2) {
        std::swap(m.left, m.top);
        std::swap(m.right, m.bottom);
    }
    block->leftMargin = m.left;
    block->topMargin = m.top;
    block->rightMargin = m.right;
    block->bottomMargin = m.bottom;
    GlobalUnlock(pageSetup);
    return 1;
}

int ChoosePrinter(HWND owner, HGLOBAL *devMode, HGLOBAL *devNames)
{
    if (!IsWindow(owner) || !devMode || !devNames)
        return 0;
    // Refreshes the default flag before the dialog gets the block. The result is ignored, so an
    // unreadable block does not keep the dialog from opening.
    DefaultPrinterTest(*devNames);
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.hDevMode = *devMode;
    request.hDevNames = *devNames;
    request.Flags = PD_PRINTSETUP;
    // The dialog may hand back other handles, so callers must go on with the ones stored here and
    // not with copies taken earlier. On cancel or failure the caller's two variables are not
    // written.
    if (!PrintDlgA(&request))
        return 0;
    *devMode = request.hDevMode;
    *devNames = request.hDevNames;
    return 1;
}
