// The text objects that show an identifier's code and name on the map, as
// the kernel's identifier code asks for them (entered into its services
// when the engine starts; the window floor makes them, map_text_Create).
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <cstdint>

// Gives the text its new string and, with a window, measures its rectangle
// again so that it encloses the new string. 1; 0 when it is not a text.
int IdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string);
