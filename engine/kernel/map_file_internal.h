// Helpers shared by the map file's writer, reader and the selection kernel.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <string>

struct _WNDRES;

// The window's page object: the first page on its page layer; 0 none.
OBJHANDLE MapFilePageObject(HWND window, OBJectKernel *kernel);
