// The rows of a presentation column as the kinds read them: identifier (or
// x and y) and value texts, copied out of the readers' row buffers.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <string>
#include <vector>

struct PresKeyRow {
    std::string key;
    std::string value;
};
struct PresXYRow {
    std::string x;
    std::string y;
    std::string value;
};

// False when a list of the column cannot be read (nothing is made then).
bool PresReadKeyRows(HWND window, OBJHANDLE column, std::vector<PresKeyRow> *rows);
bool PresReadXYRows(HWND window, OBJHANDLE column, std::vector<PresXYRow> *rows);
