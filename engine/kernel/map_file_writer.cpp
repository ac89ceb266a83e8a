/*
 * Writes a map, or only its selection, as one stream of records, either to a disk file or to a
 * memory file for the clipboard. Both public paths pick a kernel, build a header and hand them to
 * the same stream writer, which emits the header, the document records, the object records and an
 * end record. The first pass may find that the kernel's counters were misleading; the caller must
 * then throw away the partial output and run a second pass that walks every slot. Progress start
 * and end marks bracket the writing, and a result without object records counts as unsuccessful.
 */
#include "engine/kernel/bank.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_file_image.h"
#include "engine/kernel/map_file_internal.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/page_setup_block.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/references.h"
#include "engine/kernel/upper_boxes.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/window_record.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Owns only the temporary kernel built from a selection. The window's own kernel is used through a
// plain pointer and must never be put in a KernelPtr, which would delete the open document.
struct KernelDeleter {
    void operator()(OBJectKernel *k) const { KernelDelete(k); }
};
using KernelPtr = std::unique_ptr<OBJectKernel, KernelDeleter>;

constexpr const char *kFilterFallback = "Map file (*.mpd)|*.mpd||";
constexpr UINT kFilterStringId = 715;
// A name typed without an extension names a map document.
constexpr const char *kMapExtension = "mpd";

// File and clipboard streams share the layout and differ only in word8 and word12. The value
// initialisation leaves the other fields zero, so extra stays zero unless the page command fills
// it.
MapFileHeader makeHeader(bool clipboard)
{
    MapFileHeader h{};
    h.letter = 'O';
    h.word4 = 1;
    h.word8 = clipboard ? 1 : 2;
    h.word12 = clipboard ? 1 : 2;
    h.word16 = -1;
    h.word20 = -1;
    return h;
}

bool writeRecordHead(FileStream &out, uint8_t kind, uint32_t length, uint32_t tag)
{
    MapRecordHead head{};
    head.kind = kind;
    head.length = length;
    head.tag = tag;
    return out.Write(&head, sizeof head);
}

// The 96-byte page-setup block of the window, when it has one.
bool pageSetupOf(const _WNDRES *rec, uint8_t (&out)[MAPDOC_PAGESETUP_SIZE])
{
    // A block smaller than the record is treated as absent, which keeps the fixed-size copy below
    // inside the global memory.
    if (!rec || !rec->pageSetup || GlobalSize(rec->pageSetup) < MAPDOC_PAGESETUP_SIZE)
        return false;
    const void *p = GlobalLock(rec->pageSetup);
    if (!p)
        return false;
    std::memcpy(out, p, MAPDOC_PAGESETUP_SIZE);
    GlobalUnlock(rec->pageSetup);
    return true;
}

void progress(HWND window, LPARAM value)
{
    if (window)
        SendMessageA(window, MAPN_PROGRESS, MAPN_KIND_WRITING, value);
}

// The kernel's counters said nothing was hidden, but a hidden block was met.
constexpr int64_t kWriteAgain = -2;

// Writes the whole stream; the number of object records, -1 when the output
// failed, or kWriteAgain when the stream has to be written again with every
// slot walked first.
int64_t writeStream(FileStream &out, HWND window, _WNDRES *rec, OBJectKernel *kernel,
                    const MapFileHeader &header, bool withPageSetup, bool everySlot = false)
{
    // Any failed write ends the pass at once with -1, leaving a partial stream that the caller has
    // to discard.
    BankDesc *bank = kernel->bank;
    if (!out.Write(&header, sizeof header))
        return -1;
    // The file tells the counts and numbering of what it holds, not of the
    // hidden undo copies and freed slots that the kernel also keeps.
    const MapFileImage image(kernel, everySlot);
    uint32_t bankWords[5];
    image.bankWords(bankWords);
    // The length in a record head is given separately from the data, so each size constant must
    // equal the bytes written after it; here that is five 32-bit words, 20 bytes.
    if (!writeRecordHead(out, MAPREC_DOCUMENT, MAPDOC_BANK_SIZE, MAPDOC_BANK) ||
        !out.Write(bankWords, sizeof bankWords))
        return -1;
    uint32_t objects = 0;
    OBJectClassDescrKernel classes[OBJ_MAX_CLASSES];
    image.kernelCounts(&objects, classes);
    if (!writeRecordHead(out, MAPREC_DOCUMENT, MAPDOC_KERNEL_SIZE, MAPDOC_KERNEL) ||
        !out.Write(&objects, 4) || !out.Write(classes, sizeof classes))
        return -1;
    uint8_t pageSetup[MAPDOC_PAGESETUP_SIZE];
    // A window without a usable page-setup block just gets no such record; only a failed write is
    // an error.
    if (withPageSetup && pageSetupOf(rec, pageSetup) &&
        (!writeRecordHead(out, MAPREC_DOCUMENT, MAPDOC_PAGESETUP_SIZE, MAPDOC_PAGESETUP) ||
         !out.Write(pageSetup, sizeof pageSetup)))
        return -1;
    if (rec && rec->displayView) {
        PM_InitStructTag init{};
        UpperViewProjectionGet(rec, rec->displayView, &init);
        if (!writeRecordHead(out, MAPREC_DOCUMENT, MAPDOC_VIEW_SIZE, MAPDOC_VIEW) ||
            !out.Write(&init, sizeof init))
            return -1;
    }

    // The smaller of the two bounds keeps the walk within the bank's slots. Slot 0 is skipped and
    // never written.
    const uint32_t firstFree = std::min(bank->firstFree, bank->capacity);
    std::vector<char> scratch;
    int64_t written = 0;
    int lastPercent = 0;
    for (uint32_t slot = 1; slot < firstFree; ++slot) {
        const void *block = image.block(slot, scratch);
        if (!block) {
            // A dense image expects a block in every slot. A gap means the counts already written
            // are wrong, and they can't be corrected in place, so the whole stream is given up.
            // Otherwise a gap is a hidden or freed slot and is passed over.
            if (image.dense())
                return kWriteAgain;
            continue;
        }
        const uint32_t size = static_cast<const OBJectHead *>(block)->size;
        // The tag is the renumbered handle, not the slot, so that it agrees with the counts
        // written at the start of the stream.
        if (!writeRecordHead(out, MAPREC_OBJECT, size, image.newHandle(slot)) || !out.Write(block, size))
            return -1;
        ++written;
        // Sends a message only when the whole percentage rises. With firstFree 401, slot 4 gives
        // 0.99, cut to 0, and sends nothing; slot 5 gives 1.24 and sends 1. The value stays below
        // 100, because slot is always less than firstFree.
        if (const int percent = int(double(slot) * 100.0 / double(firstFree)); percent > lastPercent) {
            lastPercent = percent;
            progress(window, percent);
        }
    }
    if (!writeRecordHead(out, MAPREC_END, 0, 0))
        return -1;
    return written;
}

void reportSaveFailure(FailureReport *failure, FileOperation operation, int error, const std::string &name)
{
    PutIfAsked(failure, {FileErrorText(operation, error, name), std::nullopt, MB_OK | MB_ICONEXCLAMATION});
}

} // namespace

// ---------------------------------------------------------------------------

int GetMapFileNameDlg(HWND window, int open, std::string *name, int *selectionOnly)
{
    if (selectionOnly)
        *selectionOnly = 0;
    char filter[256] = {};
    if (LoadStringA(MapInstance(), kFilterStringId, filter, int(sizeof filter)) <= 0)
        std::strcpy(filter, kFilterFallback);
    FileDialogRequest request;
    request.filters = ParseFileFilter(filter);
    request.flags = OFN_HIDEREADONLY;
    std::optional<std::string> chosen;
    if (open) {
        request.owner = window;
        chosen = ShowOpenFileDialog(request, kMapExtension);
    } else {
        int checked = 0;
        const _WNDRES *rec = GetWndRes(window);
        // The save dialog is a hook supplied by the box services. When none is set, chosen stays
        // empty and the call ends like a cancelled dialog, with 0.
        if (const MapSaveDialogHook &dialog = BoxServicesOf(rec ? rec->services : nullptr).mapSaveDialog)
            chosen = dialog(request, &checked);
        if (chosen && selectionOnly)
            *selectionOnly = checked ? 1 : 0;
    }
    if (!chosen || chosen->empty())
        return 0;
    if (name)
        *name = *chosen;
    return 1;
}

// Returns 1 after saving the whole document, 2 after saving the selection and 0 otherwise. A
// cancelled dialog or a window without a kernel returns 0 with no failure text.
int MapSaveReporting(HWND window, const char *fileName, int selectionOnly, FailureReport *failure)
{
    PutIfAsked(failure, {});
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    std::string name = fileName ? fileName : "";
    if (name.empty()) {
        int selection = selectionOnly;
        if (!GetMapFileNameDlg(window, 0, &name, &selection))
            return 0;
        // The dialog's check box replaces the caller's choice, so it must be read before the
        // kernel is picked.
        selectionOnly = selection;
    }

    File file;
    if (!file.Open(name, File::Mode::ReplaceAtomic)) {
        reportSaveFailure(failure, FileOperation::Create, file.Error(), name);
        return 0;
    }
    progress(window, MAPN_PROGRESS_START);
    progress(window, 0);
    // If no kernel comes back for the selection, written keeps its -1 and the save is reported as
    // a failed write.
    KernelPtr selection(selectionOnly ? KernFromSel(window) : nullptr);
    OBJectKernel *kernel = selectionOnly ? selection.get() : rec->kernel;
    int64_t written = -1;
    if (kernel)
        written = writeStream(file, window, rec, kernel, makeHeader(false), true);
    // The partial output is abandoned and the file reopened, so the second pass starts from an
    // empty file. A second kWriteAgain is negative too and ends as a failure.
    if (written == kWriteAgain) {
        file.Abandon();
        written = file.Open(name, File::Mode::ReplaceAtomic)
                      ? writeStream(file, window, rec, kernel, makeHeader(false), true, true)
                      : -1;
    }
    // Nothing replaces the old file unless the new one is whole and on disk.
    const bool ok = written > 0 && file.Commit();
    // Taken before Abandon, so that the report does not depend on what abandoning does to the
    // error state.
    const int error = file.Error();
    if (!ok)
        file.Abandon();
    progress(window, MAPN_PROGRESS_END);
    if (!ok) {
        // Zero objects with no file error gives 0 without a report: there was nothing to save, and
        // the old file stays.
        if (written < 0 || error)
            reportSaveFailure(failure, FileOperation::Write, error, name);
        return 0;
    }
    // Saving a selection leaves the rest of the document unsaved, so only a full save clears the
    // flag.
    if (!selectionOnly)
        rec->flags &= uint16_t(~WNDRES_MODIFIED);
    MapFileSetWindowFileName(rec, name);
    return selectionOnly ? 2 : 1;
}

int MapSaveInt(HWND window, const char *fileName, int selectionOnly)
{
    return MapSaveReporting(window, fileName, selectionOnly, nullptr);
}

int MapSave(HWND window, const char *fileName) { return MapSaveInt(window, fileName, 0); }

int MapSaveSelection(HWND window, const char *fileName) { return MapSaveInt(window, fileName, 1); }

int MapSaveToClipboard(HWND window, MemoryFile &file, int command)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    progress(window, MAPN_PROGRESS_START);
    progress(window, 0);
    // Cut and copy write the selection; other commands, the page command included, write the whole
    // document.
    const bool selectionOnly = command == MAPCLIP_CUT || command == MAPCLIP_COPY;
    KernelPtr selection(selectionOnly ? KernFromSel(window) : nullptr);
    OBJectKernel *kernel = selectionOnly ? selection.get() : rec->kernel;
    MapFileHeader header = makeHeader(true);
    if (command == MAPCLIP_PAGE) {
        uint8_t setup[MAPDOC_PAGESETUP_SIZE];
        if (!pageSetupOf(rec, setup)) {
            progress(window, MAPN_PROGRESS_END);
            return 0;
        }
        // Five bytes, so the terminating zero is copied too.
        std::memcpy(header.extra, "page", 5);
        if (const OBJHANDLE page = MapFilePageObject(window, rec->kernel)) {
            const char *fixed = OBJectLock(rec->kernel, page);
            const OBJectHead *head = HeadLock(rec->kernel, page);
            // The copy takes bytes 44 to 75 after the object's head. It runs only if refOffset
            // shows that the fixed part reaches that far; otherwise these header bytes stay zero.
            if (head->refOffset >= OBJ_HEAD_SIZE + 44 + 32)
                std::memcpy(header.extra + MAPFILE_PAGE_RECTS, fixed + 44, 32);
        }
        // The margins the page set-up works with: a block never set, or one
        // that lost a paper side, stands for the default ones, not its zeros.
        VPSetup block;
        std::memcpy(&block, setup, sizeof block);
        POINT paper{};
        RECT margins{};
        VPSetupPaperAndMargins(block, &paper, &margins);
        const int32_t words[4] = {margins.left, margins.top, margins.right, margins.bottom};
        std::memcpy(header.extra + MAPFILE_PAGE_MARGINS, words, sizeof words);
    }
    int64_t written = kernel ? writeStream(file, window, rec, kernel, header, false) : -1;
    // The second pass goes to a fresh memory file, which then replaces the caller's, so no bytes
    // of the first attempt remain.
    if (written == kWriteAgain) {
        MemoryFile again;
        written = writeStream(again, window, rec, kernel, header, false, true);
        file = std::move(again);
    }
    progress(window, MAPN_PROGRESS_END);
    // Copying leaves the modified flag alone: the document is not saved.
    if (written <= 0)
        return 0;
    return selectionOnly ? 2 : 1;
}
