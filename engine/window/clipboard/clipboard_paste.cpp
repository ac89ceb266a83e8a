/*
 * Turns clipboard contents into map objects. The paste commands take the clipboard through
 * ClipboardHold and call the single pastes with clipboardOpen 1, so one hold spans the
 * availability check and the reading; called with 0, a single paste opens the clipboard itself.
 * Reasons for failure travel up in the optional report, and map_edit_Paste is the one entry that
 * shows its own. Text and bitmaps end in finishPaste as one undo step, while native objects and
 * "Map" data reset the undo history instead.
 */
#include "engine/window/clipboard/clipboard_paste.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/unimplemented.h"
#include "engine/kernel/window_access.h"
#include "engine/view/raster/converter_entries.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/clipboard/clipboard_copy.h"
#include "engine/window/clipboard/clipboard_images.h"
#include "engine/window/clipboard/map_clip_data.h"
#include "engine/window/clipboard/paste_choice_dialog.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/window/undo_window.h"
#include "engine/window/window_rasters.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/editing/window_level/window_view.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Fills the caller's report and shows nothing itself, so no message box appears while the
// clipboard is held.
void inform(FailureReport *failure, const char *text)
{
    PutIfAsked(failure, {text, "Information !", MB_OK | MB_ICONINFORMATION});
}

// Holds the clipboard for one paste unless the caller already does.
class ClipboardHold {
public:
    // mine_ is true only when this object has to open the clipboard. A paste called by
    // DstrEditPaste gets alreadyOpen true, so its hold leaves the closing to the outer one.
    ClipboardHold(HWND window, bool alreadyOpen, FailureReport *failure) : mine_(!alreadyOpen)
    {
        // The short circuit keeps OpenClipboard from being called when the caller already holds
        // the clipboard.
        ok_ = alreadyOpen || OpenClipboard(window);
        if (!ok_)
            inform(failure, "Another window has the clipboard open.!\n");
    }
    ~ClipboardHold()
    {
        if (ok_ && mine_)
            CloseClipboard();
    }
    // A copy would close the clipboard a second time, perhaps after another window had opened it.
    ClipboardHold(const ClipboardHold &) = delete;
    ClipboardHold &operator=(const ClipboardHold &) = delete;
    explicit operator bool() const { return ok_; }

private:
    bool mine_;
    bool ok_ = false;
};

// The native format's id when the held clipboard has objects in it; 0,
// after telling the user the given reason, when the format cannot be
// registered or the clipboard has none.
UINT nativeObjectsFormat(FailureReport *failure, const char *unregistered, const char *absent)
{
    // Registering a name that is already registered returns the existing id, so this also serves
    // as the lookup.
    const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat);
    if (!native) {
        inform(failure, unregistered);
        return 0;
    }
    if (!IsClipboardFormatAvailable(native)) {
        inform(failure, absent);
        return 0;
    }
    return native;
}

// The point a paste at the view goes to: the top-left corner of the
// display view's visible world rectangle.
MAP_COORDPT viewCorner(const MapDoc &doc)
{
    const PresentationManager *view = doc.rec->displayView;
    if (!view)
        return {0, 0};
    const MAP_COORDRECT &r = view->worldRect;
    // The corners may come in either order. World y grows upwards, so the top left is the smaller
    // x with the larger y: corners (500, 200) and (100, 900) give (100, 900).
    return {std::min(r.x1, r.x2), std::max(r.y1, r.y2)};
}

void invalidateLayers(const MapDoc &doc)
{
    const OBJHANDLE layers = doc.root(CLASS_LAYERS);
    if (!layers)
        return;
    // The bound is passed by address and starts as the empty rectangle, so the redraw never gets
    // uninitialised values.
    _COORDRECT bound = kEmptyBoundRect;
    SendOBJectMessage(doc.kernel, 0, layers, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
    InvalidateGraphRect(doc.window, &bound, 1);
}

// The pasted object as one undo step of the given code, the document
// marked changed and its layers redrawn. Returns 1.
long finishPaste(const MapDoc &doc, OBJHANDLE made, int undoCode)
{
    // The object is entered in the history before the step is set. The code is 301 for a text and
    // 302 for a bitmap.
    Undo_AddNew(doc.kernel, made);
    Undo_SetNewStep(doc.window, doc.kernel, undoCode);
    doc.rec->flags |= WNDRES_MODIFIED;
    invalidateLayers(doc);
    return 1;
}

// A FileStream over a global block's bytes that reads them in place.
class GlobalBlockStream final : public FileStream {
public:
    // Keeps only the pointer, so the global block must stay locked for as long as the stream is
    // read.
    GlobalBlockStream(const char *data, size_t size) : data_(data), size_(size) {}
    size_t Read(void *buffer, size_t count) override
    {
        // Clamps to what is left: with 10 bytes and position 8, a read of 4 returns 2 and the next
        // returns 0. position_ never passes size_, so the subtraction cannot wrap.
        const size_t n = std::min(count, size_ - position_);
        std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return n;
    }
    bool Write(const void *, size_t) override { return false; }
    uint64_t Size() const override { return size_; }
    uint64_t Position() const override { return position_; }

private:
    const char *data_;
    size_t size_;
    size_t position_ = 0;
};

void nativeModuleMissing(FailureReport *failure)
{
    // The module's file name is appended to the message, so the user sees which one could not be
    // loaded.
    PutIfAsked(failure, {LoadStringMapOr(856, "No converter library loaded: ") + kNativeReaderModule,
                         LoadStringMapOr(711, "Gorm Import"), MB_OK});
}

} // namespace

int32_t PasteScaleDenominator(double pageScale)
{
    int32_t n = 1;
    if (pageScale > 0) {
        const double inverse = 1.0 / pageScale + 0.5;
        // The limit is tested before the cast, because converting a double outside the int32 range
        // is undefined. A scale of 1e-12 gives INT32_MAX.
        n = inverse >= 2147483647.0 ? INT32_MAX : int32_t(inverse);
    }
    // A scale above 2 truncates to 0 and takes the fallback: 3 gives 0.83, then 0, then 10000. A
    // scale of exactly 2 still gives 1.
    return n < 1 ? 10000 : n;
}

extern "C" {

void Enable_AllPasteButtons(HWND window)
{
    SendMessageA(window, MAPN_PASTESTATE, MAPN_ENABLE, MAPN_PASTE_ALL);
}

void Enable_PasteSpecialButton(HWND window)
{
    SendMessageA(window, MAPN_PASTESTATE, MAPN_ENABLE, MAPN_PASTE_SPECIAL);
}

void Enable_Disable_Paste_Buttons(HWND window)
{
    // The availability queries work without opening the clipboard, so the paste state can be sent
    // while another window holds it.
    const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat);
    if (native && IsClipboardFormatAvailable(native)) {
        Enable_AllPasteButtons(window);
        return;
    }
    // Everything is disabled first and Paste Special enabled after it; in the other order the
    // disabling would take it back.
    Disable_AllPasteButtons(window);
    if (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_ENHMETAFILE) ||
        IsClipboardFormatAvailable(CF_BITMAP))
        Enable_PasteSpecialButton(window);
}

long DstrEditPaste(HWND window) { return DstrEditPaste(window, nullptr); }

long GormObjects_Paste(HWND window, int clipboardOpen, MAP_COORDPT point)
{
    return GormObjects_Paste(window, clipboardOpen, point, nullptr);
}

long Text_Paste(HWND window, int clipboardOpen, MAP_COORDPT point)
{
    return Text_Paste(window, clipboardOpen, point, nullptr);
}

long Bitmap_Paste(HWND window, int clipboardOpen, MAP_COORDPT point)
{
    return Bitmap_Paste(window, clipboardOpen, point, nullptr);
}

long DstrEditPasteSpecial(HWND window) { return DstrEditPasteSpecial(window, nullptr); }

} // extern "C"

long DstrEditPaste(HWND window, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const ClipboardHold hold(window, false, failure);
    if (!hold)
        return 0;
    if (!nativeObjectsFormat(failure, "No registered clipboard format.!\n",
                             "There are no any GORM Objects in clipboard!\n"))
        return 0;
    // The result is dropped: once native data was found the answer is 1, even if the reader module
    // is missing, and the reason is then in failure. The inner call clears the report again before
    // it starts.
    GormObjects_Paste(window, 1, MAP_COORDPT{1, 1}, failure);
    return 1;
}

long GormObjects_Paste(HWND window, int clipboardOpen, MAP_COORDPT point, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc)
        return 0;
    // With clipboardOpen 0 this hold opens the clipboard and keeps it open until the function
    // returns, so the block stays valid while the reader works on it.
    const ClipboardHold hold(window, clipboardOpen != 0, failure);
    if (!hold)
        return 0;
    const UINT native =
        nativeObjectsFormat(failure, "GORM clipboard format is not registered.!\n",
                            "Clipboard was changed.\nThere are no any GORM Objects in clipboard!\n");
    if (!native)
        return 0;
    const WaitCursor wait;
    const HGLOBAL block = GetClipboardData(native);
    if (!block)
        return 0;
    const HMODULE module = LoadLibraryA((RasterModulesFolder() + kNativeReaderModule).c_str());
    if (!module) {
        nativeModuleMissing(failure);
        return 0;
    }
    long result = 0;
    if (auto entry = reinterpret_cast<GormClipbImportFn>(GetProcAddress(module, kGormClipbImportEntry))) {
        // The earlier selection is cleared before the reader runs, so the count sent at the end
        // does not include it.
        if (const OBJHANDLE layers = doc.root(CLASS_LAYERS))
            SetOfObjectsUnSelect(window, layers);
        // The reader reads the clipboard's block in place; it stays the
        // clipboard's.
        const char *bytes = static_cast<const char *>(GlobalLock(block));
        // If the lock fails the stream has size 0, and its first read returns nothing instead of
        // touching a null pointer.
        GlobalBlockStream stream(bytes, bytes ? GlobalSize(block) : 0);
        // The handle count tells whether the reader made anything, as its own result is not used.
        // With 120 handles before and after, the history stays; with 135 after, it is reset. The
        // document is looked up afresh after the call.
        const uint32_t before = KernelGetHandlesCount(doc.kernel);
        entry(window, &stream, 0, clipboardOpen, point.x, point.y);
        GlobalUnlock(block);
        // Data the reader refused, or a stream without objects, brought
        // nothing: the undo history and the modified mark stay as they were.
        // The history no longer describes the document. The store is not
        // compressed: that renumbers objects, and a handle a host or a tool
        // holds would then name another object or none.
        if (MapDoc after(window); after && KernelGetHandlesCount(after.kernel) != before) {
            map_UndoReset_NextT(window);
            Undo_Reset(after.kernel);
            after.rec->flags |= WNDRES_MODIFIED;
        }
        // Done even when no object came in, because the selection was cleared above.
        RefreshMapWindow(window);
        SendMessageA(window, MAPN_SELCOUNT, WPARAM(SelectedCount(window)), 0);
        result = 1;
    }
    // Freed only after the entry has returned, and also when the module lacks the entry; result is
    // then still 0.
    FreeLibrary(module);
    return result;
}

long Text_Paste(HWND window, int clipboardOpen, MAP_COORDPT point, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc)
        return 0;
    // The text is copied out in an inner scope, so a clipboard opened here is closed again before
    // the map is changed.
    std::string text;
    {
        const ClipboardHold hold(window, clipboardOpen != 0, failure);
        if (!hold)
            return 0;
        if (!IsClipboardFormatAvailable(CF_TEXT)) {
            inform(failure, "Clipboard was changed. There is no text!\n");
            return 0;
        }
        const HGLOBAL block = GetClipboardData(CF_TEXT);
        const char *p = block ? static_cast<const char *>(GlobalLock(block)) : nullptr;
        if (!p)
            return 0;
        // Bounded by the block's size as well as the limit, so a block without a terminating zero
        // is not read past its end. A text of 50 characters gives its first 20.
        text.assign(p, strnlen(p, std::min<size_t>(GlobalSize(block), PASTE_TEXT_LIMIT)));
        GlobalUnlock(block);
    }
    // An empty text would make a text object that shows nothing and cannot
    // be picked on the map.
    if (text.empty()) {
        inform(failure, "Clipboard was changed. There is no text!\n");
        return 0;
    }
    const MAP_COORDPT at = clipboardOpen ? viewCorner(doc) : point;
    // Starts as 0 and alone decides success, since the return value of map_text_Create is not
    // looked at.
    OBJHANDLE made = 0;
    map_text_Create(window, &made, text.c_str(), &at, "Arial", 36, 0, 0, 0, 0, 0, 0);
    if (!made)
        return 0;
    return finishPaste(doc, made, 301);
}

long Bitmap_Paste(HWND window, int clipboardOpen, MAP_COORDPT point, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const MapDoc doc(window);
    if (!doc)
        return 0;
    // The hold spans the whole function, file dialog included, so no other window can replace the
    // bitmap while the user picks a file name.
    const ClipboardHold hold(window, clipboardOpen != 0, failure);
    if (!hold)
        return 0;
    // Tested before the dialog, so the user is not asked for a file name when there is nothing to
    // save.
    if (!IsClipboardFormatAvailable(CF_BITMAP)) {
        inform(failure, "Clipboard was changed. There is no bitmap!\n");
        return 0;
    }
    FileDialogRequest request;
    request.owner = window;
    request.initialPath = "GormBitmap";
    request.filters = ParseFileFilter("Bitmap Files (*.bmp)|*.bmp||");
    request.flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    const std::optional<std::string> file = ShowSaveFileDialog(request, "bmp");
    if (!file)
        return 1; // cancelled: nothing made
    // Asked for only after the dialog: a copying program that delays rendering then makes no
    // bitmap for a cancelled paste. The handle belongs to the clipboard and must not be deleted
    // here.
    const HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    if (!bitmap)
        return 0;
    // A raster pointing at no file would be worse than none.
    if (!WriteClipboardBitmapFile(window, *file, bitmap, failure))
        return 0;
    // Stays 0 if the page supplies no scale, which PasteScaleDenominator turns into 1.
    double pageScale = 0;
    map_page_Get(window, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pageScale);
    const int32_t n = PasteScaleDenominator(pageScale);
    const MAP_COORDPT at = clipboardOpen ? viewCorner(doc) : point;
    const int unit = doc.rec->displayView ? doc.rec->displayView->projection.transformedUnit : 0;
    const QSize size = GetBitmapImage(bitmap).size();
    // Pixels become a ground size through the resolution and the scale. At 200 dots per inch 400
    // pixels are 2 inches on the page; at 1:10000 that is 20000 inches, or 508 metres, on the
    // ground.
    const int32_t width = truncToInt32(ResOrDim(unit, size.width(), PASTE_BITMAP_DPI, 1, n));
    const int32_t height = truncToInt32(ResOrDim(unit, size.height(), PASTE_BITMAP_DPI, 1, n));
    OBJHANDLE raster = 0;
    // The point is the top edge, while the raster is created from its bottom: y 1000 with height
    // 300 gives 700. The difference is taken in 64 bits and clamped at INT32_MIN, so a point far
    // down cannot wrap round.
    const int64_t bottom = int64_t(at.y) - height;
    std::string why;
    if (!map_RasterCreate(window, &raster, file->c_str(), "DIB", at.x,
                          int32_t(std::max<int64_t>(bottom, INT32_MIN)), width, height, 0, 1, 0, uint32_t(n),
                          0, &why) ||
        !raster) {
        // No raster points at the file written for it: it goes again, and
        // the user is told why nothing was pasted.
        std::remove(file->c_str());
        // The reason given by map_RasterCreate is used when there is one, otherwise a general
        // sentence.
        const std::string text = "The bitmap cannot be pasted.\n" +
                                 (why.empty() ? std::string("The raster could not be made.") : why);
        inform(failure, text.c_str());
        return 0;
    }
    return finishPaste(doc, raster, 302);
}

long DstrEditPasteSpecial(HWND window, FailureReport *failure)
{
    PutIfAsked(failure, {});
    // Held while the dialog runs, so the formats offered are still there when the choice is
    // carried out.
    const ClipboardHold hold(window, false, failure);
    if (!hold)
        return 0;
    PasteSpecialModel model;
    const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat);
    model.objectsAvailable = native && IsClipboardFormatAvailable(native);
    model.metafileAvailable = IsClipboardFormatAvailable(CF_ENHMETAFILE);
    model.bitmapAvailable = IsClipboardFormatAvailable(CF_BITMAP);
    model.textAvailable = IsClipboardFormatAvailable(CF_TEXT);
    RunPasteSpecialDialog(window, model);
    // When pasteNow is false the code of the kind is returned and the hold ends. The later paste
    // at the clicked point has to open the clipboard itself and check the format again, as the
    // contents may have changed by then.
    switch (model.pasteKind) {
    case PasteSpecialModel::Objects:
        if (!model.pasteNow)
            return PASTE_HERE_OBJECTS;
        GormObjects_Paste(window, 1, MAP_COORDPT{1, 1}, failure);
        break;
    case PasteSpecialModel::Metafile:
        inform(failure, "ENHACED METAFILE NOT IMPLEMENTED.!\n");
        break;
    case PasteSpecialModel::Bitmap:
        if (!model.pasteNow)
            return PASTE_HERE_BITMAP;
        // The point is not used here: with clipboardOpen 1 the bitmap goes to the view's top-left
        // corner. The same holds for the text below.
        Bitmap_Paste(window, 1, MAP_COORDPT{0, 0}, failure);
        break;
    case PasteSpecialModel::Text:
        if (!model.pasteNow)
            return PASTE_HERE_TEXT;
        Text_Paste(window, 1, MAP_COORDPT{0, 0}, failure);
        break;
    default:
        break;
    }
    return PASTE_HERE_NONE;
}

namespace {

int editPaste(HWND window, unsigned formatBits, FailureReport *failure)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    // Released before the clipboard is tried, so it goes even if the paste then fails. Clearing
    // the field keeps the handle from being freed twice.
    if (doc.rec->pasteMetafile) {
        GlobalFree(doc.rec->pasteMetafile);
        doc.rec->pasteMetafile = 0;
    }
    {
        const ClipboardHold hold(window, false, failure);
        if (!hold)
            return 0;
        const UINT format = RegisterClipboardFormatA(kMapClipboardFormat);
        // Bits 0 and 3 take this branch when "Map" data is present; 2 passes it by and goes on to
        // the text check.
        if (format && IsClipboardFormatAvailable(format) && (formatBits == 0 || (formatBits & 1))) {
            const HGLOBAL block = GetClipboardData(format);
            const char *bytes = block ? static_cast<const char *>(GlobalLock(block)) : nullptr;
            std::vector<MapClipRecord> records;
            // Stands as the reason when the block is missing or cannot be locked; MapClipRead gets
            // its address to put in a closer one.
            std::string why = "The clipboard holds no map data.";
            std::vector<OBJHANDLE> made;
            const OBJHANDLE layers = doc.root(CLASS_LAYERS);
            const OBJHANDLE layer = layers ? GetActiveLayer(doc.kernel, layers) : 0;
            if (bytes && MapClipRead(bytes, GlobalSize(block), &records, &why)) {
                // Reached only when MapClipRead has accepted the data, so refused data leaves the
                // undo state and the map alone. Without an active layer made stays empty and the
                // paste fails below.
                UndoWithSelection(window);
                made = layer ? MapClipCreate(doc.kernel, layer, bytes, records) : made;
                if (made.empty())
                    why = "The objects could not be made.";
            }
            // Unlocked only now because MapClipCreate works from bytes as well as from the
            // records.
            if (bytes)
                GlobalUnlock(block);
            // An empty list covers a missing block, refused data, no active layer and objects that
            // could not be made; why tells them apart only in part.
            if (made.empty()) {
                const std::string text = "The map data on the clipboard cannot be pasted.\n" + why;
                inform(failure, text.c_str());
                return 0;
            }
            // The old bound is passed as the empty rectangle, since a new object has no earlier
            // place on the map.
            for (OBJHANDLE h : made) {
                _COORDRECT old = kEmptyBoundRect;
                SendOBJectMessage(doc.kernel, h, h, 0, GRM_INVALIDATE, 0, LPARAM(&old));
            }
            // Like the native paste, this one is not undone: the history
            // before it no longer describes the document.
            Undo_Reset(doc.kernel);
            // Sent after the reset, so the window's undo captions match the emptied history.
            Undo_SendCaptions(window, doc.kernel);
            doc.rec->flags |= WNDRES_MODIFIED;
            invalidateLayers(doc);
            return 1;
        }
    }
    // With bits 1 the call ends here, as text was not asked for; 0 and 2 go on when text is there.
    if (!IsClipboardFormatAvailable(CF_TEXT) || (formatBits != 0 && !(formatBits & 2)))
        return 0;
    return DstrEditPasteSpecial(window, -65536, nullptr, 4);
}

} // namespace

extern "C" {

// The exported paste has no command above it in this library: it shows its
// own reason, as callers of the engine's interface expect.
int map_edit_Paste(HWND window, unsigned formatBits)
{
    // The report is local and shown after editPaste has returned. Its hold has closed the
    // clipboard by then, so other programs can use it while the message is on the screen.
    FailureReport failure;
    const int pasted = editPaste(window, formatBits, &failure);
    ShowFailure(window, failure);
    return pasted;
}

} // extern "C"
