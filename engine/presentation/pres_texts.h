// The text presentation: the texts of up to ten data columns written as a
// block of lines at each place named in the data (a map object, or a
// geographic position taken through a projection scheme), one line per
// column in the column's font and colour, the block centred on the place
// and its lines aligned left, centred or right.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_texts_block.h"
#include "platform/types.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The texts a text presentation object holds, each at most kTextsMaxText
// characters, read within its data space.
std::vector<std::string> PresTextsRead(OBJectKernel *kernel, OBJHANDLE present);
// The same as views into bytes, which the data space is read into (a
// buffer kept by the caller keeps its room from call to call): the count
// of texts, the first ones of texts.
using TextsViews = std::array<std::string_view, kTextsMaxColumns>;
size_t PresTextViews(OBJectKernel *kernel, OBJHANDLE present, std::string *bytes, TextsViews *texts);
// The block's projection scheme name; empty when the block holds none.
std::string TextsSchemeName(OBJectKernel *kernel, OBJHANDLE descr);
bool TextsSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, const std::string &name);
// A column's font data; false for a column without it (a damaged file).
MAP_EXPORT bool TextsColumnFontRead(OBJectKernel *kernel, OBJHANDLE column, TextsColumnFont *out);
MAP_EXPORT bool TextsColumnFontWrite(OBJectKernel *kernel, OBJHANDLE column, const TextsColumnFont &in);

// How a block of lines is laid out in the window: the left of the text
// positions and the alignment given to each line, from the anchor x and the
// widest line W. An alignment other than left, centre or right is left.
struct TextsLayout {
    int x;
    unsigned align; // TA_ value
};
TextsLayout TextsLineLayout(int alignment, int anchorX, int width);

extern "C" {

void TextPresDefault(HWND window, OBJHANDLE descr);
int TextWizard(HWND window, OBJHANDLE descr);
void MakeTexts(HWND window, OBJHANDLE descr);
void ActualizeTexts(HWND window, OBJHANDLE descr);
void PresTextDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode);

// The text list of a text presentation object. Get copies the index-th
// text (at most 256 characters and a NUL; buffer of 257 bytes or more);
// Append stores it as the index-th (padding with empty texts), Set
// replaces it in a list of the descriptor's first ten columns; Compare
// compares like strncmp over at most 256 characters.
void PresTextGet(OBJectKernel *kernel, OBJHANDLE present, char *text, int32_t index);
void PresTextAppend(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index);
void PresTextSet(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index);
int PresTextCompare(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index);

} // extern "C"
