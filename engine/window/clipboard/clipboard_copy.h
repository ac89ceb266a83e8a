// Copying a map window's selection, whole map or page to the clipboard with
// delayed rendering: a copy announces the engine's formats and remembers
// what was copied (the command, a private copy of the selection list and
// the undo position); a format is rendered from the document as it stood at
// the copy when a program asks for it. Also the older copy export with the
// format "Map".
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/kernel/window_record.h"
#include "platform/types.h"

struct FailureReport;

// The registered names of the engine's clipboard formats.
inline constexpr const char *kNativeClipboardFormat = "KRT Gorm 5.0";
inline constexpr const char *kMapClipboardFormat = "Map";

// The copy commands (COPY_CUT, COPY_SELECTION, COPY_MAP, COPY_PAGE) are
// the window record's.

extern "C" {

// Starts a copy of the command's kind. 1 when done, or when nothing is
// selected for a selection copy (the clipboard is then left as it was); 0
// for an unknown command, a window without document, a clipboard another
// window holds (a cut then deletes nothing; a caller that tells the user
// why passes a report, below) or a selection copy that cannot be taken.
MAP_EXPORT long DstrEditCopy(HWND window, unsigned command);
// Renders one announced format onto the clipboard (the owner's answer to
// WM_RENDERFORMAT; reserved is not used). 1 when rendered, also for a
// format the engine does not make or an empty saved selection; 0 when there
// is no pending copy, no saved selection, the undo history cannot reach the
// copy's step or a copied object is gone. The document is always left as
// it was found. Why a text could not be had is dropped (see below).
MAP_EXPORT long DstrEditRenderCopy(HWND window, UINT format, long reserved);
// The older copy: the given objects, the selection (count 0 and no
// objects, or a count below 0xFFFFFFFF without objects) or the whole map
// (count 0xFFFFFFFF without objects); format bits 1 "Map", 2 CF_TEXT, 0
// all. Bits 4 (CF_BITMAP) and 8 (CF_METAFILEPICT) name formats no renderer
// answers, so they are not offered. 1; 0 for a window without document or
// a clipboard another window holds (with a message); a text that could not
// be had is left out, with its message.
MAP_EXPORT int map_edit_Copy(HWND window, const OBJHANDLE *objects, unsigned long count,
                             unsigned long formatBits);

} // extern "C"

// The same copy and rendering, putting into *failure (when given) the box
// that tells the user why (a clipboard another window holds, a text that
// could not be had), or an empty one; the command or the owner shows it.
MAP_EXPORT long DstrEditCopy(HWND window, unsigned command, FailureReport *failure);
MAP_EXPORT long DstrEditRenderCopy(HWND window, UINT format, long reserved, FailureReport *failure);

// The text description of an object, a group, the selection list or the
// Layers root, in a movable global block; 0 when memory runs out, with why
// in failure when given (GraphDescribe).
HGLOBAL OBJectInfoText(OBJectKernel *kernel, OBJHANDLE object, FailureReport *failure);
// Deletes the selection for a cut as one undo step (code 305). The page and
// its nail are copied but stay: they leave the selection instead. False when
// nothing was left to delete (no step is made).
bool DeleteSelectionForCut(HWND window);
// The native stream of the command in a global block; 0 when the stream
// could not be had.
HGLOBAL RenderNativeClipboardData(HWND window, int command);
