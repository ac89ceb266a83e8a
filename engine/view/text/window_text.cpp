/*
 * Creates text objects in a window's active layer, changes their attributes and reads them back.
 * The creating and changing entry points pack their parameters into one Attributes value, and both
 * routes end in applyAttributes; creating first puts an empty text into the layer. There the
 * record is copied out, edited and stored, then the string and anchor are set, and the map height
 * comes last because it depends on the stored size and the flags. The old and new rectangles are
 * then invalidated together. Reading works on a copy of the record and fills whichever outputs the
 * caller supplied.
 */
#include "engine/view/text/window_text.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"

#include <algorithm>
#include <cstring>

namespace {

// One byte of the field is held back so that a stored name always ends in a zero.
constexpr size_t kFaceLimit = sizeof(TextObjectData::faceName) - 1;

OBJectKernel *kernelOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec ? rec->kernel : nullptr;
}

// A new, empty text in the window's active layer; 0 when there is none.
OBJHANDLE createInActiveLayer(HWND window)
{
    OBJectKernel *kernel = kernelOf(window);
    const OBJHANDLE root = GetRootOBJect(window, CLASS_LAYERS);
    const OBJHANDLE layer = kernel && root ? GetActiveLayer(kernel, root) : 0;
    if (!layer)
        return 0;
    const OBJHANDLE text = CreateOBJect(kernel, CLASS_TEXT);
    if (!text)
        return 0;
    // A text that could not be attached to the layer is deleted again, so a failure leaves no
    // object behind that belongs to no layer.
    if (InsertLayerRef(kernel, text, layer) == OBJ_INVALID) {
        OBJectDelete(kernel, text);
        return 0;
    }
    return text;
}

void storeFace(TextObjectData &d, const char *face)
{
    // Clearing the whole field first ends the name and removes the tail of a longer one: "Arial"
    // over "Courier New" would otherwise read "Arialer New".
    std::memset(d.faceName, 0, sizeof d.faceName);
    std::memcpy(d.faceName, face, strnlen(face, kFaceLimit));
}

// A null string, anchor or face leaves the stored one alone, and so does a size of 0 or less.
// `extended` selects the rules for style and colour; charSet and ownColour count only when it is
// set.
struct Attributes {
    const char *string;
    const MAP_COORDPT *anchor;
    const char *face;
    int32_t size;
    int style;
    COLORREF colour;
    int rotation;
    uint16_t flags;
    bool extended;
    uint8_t charSet;
    int ownColour;
};

// Writes the attributes into the text and recomputes its rectangle; 0 when
// there is no such text.
int applyAttributes(HWND window, OBJHANDLE text, const Attributes &a)
{
    OBJectKernel *kernel = kernelOf(window);
    // A discarded text is kept for its undo as it was: nothing is written
    // into it.
    char *p = text && IsOBJectInDocument(kernel, text) ? TextObjectLock(kernel, text) : nullptr;
    if (!p)
        return 0;
    TextObjectData d = TextRecordLoad(p);
    const TextObjectData before = d;
    // Taken before anything is written, since the area the text leaves has to be repainted too.
    const _COORDRECT stood = ObjectBoundRect(kernel, text);
    if (a.face)
        storeFace(d, a.face);
    // The field holds 16 bits, so larger sizes are capped: 40000 is stored as 32767.
    if (a.size > 0)
        d.size = int16_t(std::min<int32_t>(a.size, INT16_MAX));
    // Style 0 is a real value in the extended form and clears the style; in the plain form it
    // means "leave as it is".
    if (a.extended ? a.style >= 0 : a.style > 0)
        d.style = uint16_t(a.style);
    if (a.extended) {
        d.ownColor = a.colour;
        d.colorMode = a.ownColour;
        d.charSet = a.charSet;
    } else if (a.colour == 0xFFFFFFFFu) {
        d.colorMode = 0; // the layer's colour
    } else {
        d.ownColor = a.colour;
        d.colorMode = 1;
    }
    d.rotation = a.rotation;
    d.flags = a.flags;
    // The copy goes back before the string and anchor are set; stored after them, it would bring
    // back the values loaded at the start.
    TextRecordStore(p, d);
    if (a.string)
        TextObjectTextSet(kernel, text, a.string);
    if (a.anchor) {
        TextObjectPositionSet(kernel, text, a.anchor->x, a.anchor->y);
        if ((p = TextObjectLock(kernel, text)))
            StoreField(p, offsetof(TextObjectData, selected), *a.anchor);
    }
    if (a.extended && (p = TextObjectLock(kernel, text))) {
        // Read from the record rather than from `a`, so a call that gives no size still gets a
        // height for its new flags.
        const int16_t size = LoadField<int16_t>(p, offsetof(TextObjectData, size));
        // A map-locked text is sized by its height in map units; its size in
        // points only follows from that height, rounded to whole points at
        // the page's scale. Given back unchanged under the same lock, the
        // size keeps the height it came from rather than the rounded one.
        constexpr uint16_t kLockBits = TEXT_LOCK_MAP | TEXT_LOCK_SCREEN;
        // Both lock bits are compared because TextHeightInMap tests the screen lock first: a text
        // carrying both is not sized by its map height.
        const bool keepsMapHeight = before.mapHeight != 0 && size == before.size &&
                                    (before.flags & kLockBits) == TEXT_LOCK_MAP &&
                                    (a.flags & kLockBits) == TEXT_LOCK_MAP;
        if (size != 0 && !keepsMapHeight) {
            // Without a unit bit in the flags this returns the size itself. A result of 0, as when
            // points cannot be converted for lack of a page scale, is stored as well;
            // TextHeightInMap derives the height later for a map-locked text.
            const int32_t height = TextHeightToWindow(window, size, a.flags);
            if ((p = TextObjectLock(kernel, text)))
                StoreField(p, offsetof(TextObjectData, mapHeight), height);
        }
    }
    TextObjectRecalcRect(window, text);
    InvalidateGraphChange(window, stood, ObjectBoundRect(kernel, text));
    return 1;
}

// The size a new text takes when it is given none: a text starts zeroed,
// and a size of 0 draws nothing and cannot be picked.
constexpr int32_t kNewTextSize = 10;

// Returns 1 even when no text could be made, so callers learn of failure only from *out being 0.
int createText(HWND window, OBJHANDLE *out, Attributes a)
{
    if (out)
        *out = 0;
    const OBJHANDLE text = createInActiveLayer(window);
    if (!text)
        return 1;
    // Must happen before applyAttributes, which skips sizes of 0 or less and would leave the
    // zeroed one.
    if (a.size <= 0)
        a.size = kNewTextSize;
    applyAttributes(window, text, a);
    if (out)
        *out = text;
    return 1;
}

} // namespace

int map_text_Create(HWND window, OBJHANDLE *text, const char *string, const MAP_COORDPT *anchor,
                    const char *face, int32_t size, int style, COLORREF colour, int rotation, int,
                    uint16_t flags, int)
{
    return createText(window, text,
                      Attributes{string, anchor, face, size, style, colour, rotation, flags, false, 0, 0});
}

int map_text_Set(HWND window, OBJHANDLE text, const char *string, const MAP_COORDPT *anchor, const char *face,
                 int32_t size, int style, COLORREF colour, int rotation, int, uint16_t flags, int)
{
    return applyAttributes(
        window, text, Attributes{string, anchor, face, size, style, colour, rotation, flags, false, 0, 0});
}

int map_text_CreateEx(HWND window, OBJHANDLE *text, const char *string, const MAP_COORDPT *anchor,
                      const char *face, int32_t size, int style, COLORREF colour, int rotation, int,
                      uint16_t flags, int, uint8_t charSet, int ownColour)
{
    return createText(
        window, text,
        Attributes{string, anchor, face, size, style, colour, rotation, flags, true, charSet, ownColour});
}

int map_text_SetEx(HWND window, OBJHANDLE text, const char *string, const MAP_COORDPT *anchor,
                   const char *face, int32_t size, int style, COLORREF colour, int rotation, int,
                   uint16_t flags, int, uint8_t charSet, int ownColour)
{
    return applyAttributes(
        window, text,
        Attributes{string, anchor, face, size, style, colour, rotation, flags, true, charSet, ownColour});
}

int map_text_GetEx(HWND window, OBJHANDLE text, uint32_t *length, char *buffer, uint16_t bufferSize,
                   MAP_COORDPT *anchor, char *face, uint16_t faceSize, int32_t *size, int *style,
                   COLORREF *colour, int *rotation, int *escapement, uint16_t *flags, uint8_t *charSet,
                   int *ownColour)
{
    OBJectKernel *kernel = kernelOf(window);
    const char *p = text ? TextObjectLock(kernel, text) : nullptr;
    if (!p)
        return 0;
    const TextObjectData d = TextRecordLoad(p);
    // Counts the terminator, so it is at least 1. With "Hello" and a buffer of 4, *length receives
    // 6, and the buffer gets three characters and a zero.
    const uint64_t needed = uint64_t(d.textLength & 0xFFFF) + 1;
    if (length)
        *length = uint32_t(needed);
    int copied = 0;
    if (buffer && bufferSize > 0) {
        copied = int(std::min<uint64_t>(bufferSize, needed));
        TextObjectTextGet(kernel, text, buffer, copied);
        buffer[copied - 1] = 0;
    }
    if (face && faceSize > 0) {
        // The bounded scan copes with a name that fills its field, and one byte is kept for the
        // terminator: a faceSize of 6 turns "Courier" into "Couri".
        const size_t n = std::min<size_t>(strnlen(d.faceName, sizeof d.faceName), faceSize - 1u);
        std::memcpy(face, d.faceName, n);
        face[n] = 0;
    }
    if (anchor)
        *anchor = {d.anchorX, d.anchorY};
    if (size)
        *size = d.size;
    if (style)
        *style = d.style;
    if (colour)
        *colour = d.ownColor;
    if (rotation)
        *rotation = d.rotation;
    if (escapement)
        *escapement = 0; // not stored: the rotation turns the text
    if (flags)
        *flags = d.flags;
    if (charSet)
        *charSet = d.charSet;
    if (ownColour)
        *ownColour = d.colorMode == 1 ? 1 : 0;
    // Also 0 when the text exists but no buffer was given, so 0 alone does not prove the handle
    // bad.
    return copied;
}

int map_text_Get(HWND window, OBJHANDLE text, uint32_t *length, char *buffer, uint16_t bufferSize,
                 MAP_COORDPT *anchor, char *face, uint16_t faceSize, int32_t *size, int *style,
                 COLORREF *colour, int *rotation, int *escapement, uint16_t *flags)
{
    return map_text_GetEx(window, text, length, buffer, bufferSize, anchor, face, faceSize, size, style,
                          colour, rotation, escapement, flags, nullptr, nullptr);
}
