// The pictures a delayed clipboard copy offers: a bitmap of the copied set
// fitted into a square of "Copied Bitmap Width" pixels and a vector picture
// of it, each made only when asked for.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <string>

struct FailureReport;

// The bitmap (a CF_BITMAP handle) of the set for the copy command; 0 when
// none could be made.
HBITMAP ClipboardBitmapOfSet(HWND window, OBJHANDLE set, int command);
// The vector picture (a CF_ENHMETAFILE block) of the set for the copy
// command; 0 when none could be made.
HGLOBAL ClipboardPictureOfSet(HWND window, OBJHANDLE set, int command);
// Writes the bitmap as a BMP file; false when the file cannot be written,
// with the reason ("ERROR CREATE BMP FILE.!\n") in *failure (when given)
// when the user is told.
bool WriteClipboardBitmapFile(HWND window, const std::string &path, HBITMAP bitmap, FailureReport *failure);
