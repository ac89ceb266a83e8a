// The scaled symbol presentation: one character of a symbol font at each
// place named in the data (a map object, or a geographic position taken
// through a projection scheme), its point size scaled by the place's value
// between a minimum and a maximum, linearly or area-true.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_symbols_block.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>

// The point size of a symbol for a value; -1 for none: area true with a
// value high of 0 or less or a negative value, or numbers that are not
// finite.
int64_t SymbolPointSize(const SymbolsBlock &block, double value);

// Draws a symbol as a symbol presentation draws it: the character in a
// font of the face whose cell is pixels high (DEFAULT_CHARSET), in the
// colour on a transparent background, its extent centred on the point.
// The rectangle drawn.
RECT SymbolDrawCentred(HDC dc, const char *face, uint8_t symbol, COLORREF colour, int32_t pixels,
                       POINT centre);

// The symbol a rich text copied from a character map names: the character
// after the first blank of its last group, or else the two hexadecimal
// digits after its first "'" (upper or lower case). False, with the code
// untouched, for anything else.
MAP_EXPORT bool RtfSymbolCode(std::string_view rtf, uint8_t *code);

// The block's projection scheme name; empty when the block holds none.
std::string SymbolsSchemeName(OBJectKernel *kernel, OBJHANDLE descr);
// Grows the block to hold a scheme and stores the name (cut to its field).
bool SymbolsSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, const std::string &name);

extern "C" {

void SymbolsDefault(OBJectKernel *kernel, OBJHANDLE descr);
int SymbolWizard(HWND window, OBJHANDLE descr);
void MakeSymbols(HWND window, OBJHANDLE descr);
void ActualizeSymbols(HWND window, OBJHANDLE descr);
void PresSymbolDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode);

} // extern "C"
